// The one device state record.
#include "devices/dastate.h"

#include "platform/cardbus.h"

#include <cstring>

#include <sys/mman.h>

// Holds the process's single device state record and the pointer gp to it. dvStateReset releases
// the bus descriptor and the mapped window and then returns the fields to their starting values.
dvDeviceState_t dvState;
dvDeviceState_t* gp = nullptr;

void dvStateReset() {
    // Both releases come first, because the lines below overwrite the descriptor, handle and
    // length they need.
    if (dvState.driverDescriptor >= 0) CardBusClose(dvState.driverDescriptor);
    if (dvState.windowHandle) munmap(dvState.windowHandle, size_t(dvState.windowLength));
    // Fields are set one by one: the atomic members make the record impossible to assign as a
    // whole.
    dvDeviceState_t& s = dvState;
    s.cardAddress = 0;
    s.cardBase = nullptr;
    s.driverDescriptor = -1;
    std::memset(s.devicePath, 0, sizeof s.devicePath);
    s.busAdapter = 0;
    s.windowHandle = nullptr;
    s.windowLength = 0;
    s.cardMode = s.mountMode = s.mountFlags = s.format = s.cardFrameCapacity = 0;
    s.deviceHandle = s.transferHandle = -1;
    s.openFlags = s.currentFrame = s.blockFrames = s.editFlags = 0;
    s.cardCommandBlockP = s.cardControlBlockP = s.cardHandshake0P = s.cardReplyBlockP = nullptr;
    s.cardTransferAreaP = s.cardDoorbellP = s.deckCommandBlockP = s.deckParameterBlockP = nullptr;
    s.cardHandshake1P = s.deckReplyBlockP = s.bitmapAreaP = s.deckDoorbellP = nullptr;
    s.frameSize = 0;
    s.dmaWord.store(0);
    s.dmaChild.store(-1);
    s.zuzHome.clear();
    s.framesWritten = s.errorListIndex = s.hardwareOpen = s.dmaAllocated = s.blockOpen = 0;
    s.cardRevision = s.timecodeType = 0;
    gp = nullptr;
}
