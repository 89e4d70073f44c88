// The record hook around every effect page's output loop: when the current recorder records
// processed frames and auto-record is off, each rendered frame is also put on the recorder at
// window start + its index, as live video that the recorder records from its input or as a
// frame written through the transfer modules in their drivers' form (see ddr.h).
#include "video/ddr.h"

#include "base/error.h"
#include "base/message.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "platform/devclock.h"
#include "video/transfer.h"

#include <cerrno>

DdrRecordHookTable DdrRecordHooks;

namespace {

void* ConversionBuffer = nullptr;

DdrRecord* Recording() {
    if (!DdrTotal || DdrAutoRecord) return nullptr;
    DdrRecord* r = DdrCurrentRecord();
    return r && r->recordProcessed ? r : nullptr;
}

DdrRecord* Active() {
    DdrRecord* r = Recording();
    // Leaving the recorder page closes the recorder's port; the next frame to record opens it
    // again rather than sending its commands to a closed line.
    if (r && !DdrMenu) DdrOpenPort(*r);
    return r;
}

// The frame in the form the module's drivers take: UYVY, or for the page bus its own 4-byte
// pixels (a UYVY frame there would be taken as half a picture and whatever follows it). The
// buffer holds whole 4096-byte pages, which the page bus always moves.
void* Converted(TransferModule& m, void* buffer) {
    if (!ConversionBuffer)
        ConversionBuffer = MemoryMallocIO((FrameBufferSize + 4095) / 4096 * 4096);
    TransferFrameToDevice(m, buffer, ConversionBuffer);
    return ConversionBuffer;
}

} // namespace

int DdrProcessBegin() {
    DdrRecord* r = Active();
    if (!r) return 0;
    CursorOff();
    r->currentFrame = 0;
    r->recordedLength = 0;
    return 1;
}

int DdrProcessRecordFrame(void* buffer, int index) {
    DdrRecord* r = Active();
    if (!r) return 0;
    r->currentFrame = index;
    // The recorded length counts the frame once it is on the recorder: a recorder that fails
    // on this frame holds only the ones before it.
    const int reach = index >= r->recordedLength ? index + 1 : r->recordedLength;
    const int capacity = r->windowEnd - r->windowStart;
    if (capacity < reach) {
        r->recordedLength = capacity;
        MessageDisplay(54);
        DevClockSleepTicks(120);
        return 0;
    }
    CursorOff();
    const int target = r->windowStart + r->currentFrame;
    switch (r->connection) {
    case DDR_CONNECT_601:
    case DDR_CONNECT_DAC:
    case DDR_CONNECT_AIO: {
        const int board = buffer && DdrRecordHooks.recordThroughBoard
                              ? DdrRecordHooks.recordThroughBoard(buffer, target)
                              : 0;
        if (board < 0) return 0;
        if (board > 0) break;
        if (DdrRecordHooks.showOnOutput && buffer)
            DdrRecordHooks.showOnOutput(buffer);
        else if (DdrRecordHooks.frameOnOutput)
            DdrRecordHooks.frameOnOutput();
        DdrGoTo(target);
        DdrRecordFrame();
        break;
    }
    case DDR_CONNECT_SCSI:
        ScsiProcessRecord(r->port, target, Converted(ScsiModule, buffer));
        break;
    case DDR_CONNECT_ETHER:
        EthernetProcessRecord(r->port, target, Converted(EthernetModule, buffer));
        break;
    case DDR_CONNECT_GIO:
        GioProcessRecord(r->port, target, Converted(GioModule, buffer));
        break;
    default:
        ErrorUnix("Unknown Process Record configuration");
    }
    r->recordedLength = reach;
    if (DdrFirstFramePending) {
        DdrFirstFrame = float(index);
        DdrFirstFramePending = 0;
        r->inPoint = r->windowStart + index;
    }
    return 1;
}

void DdrProcessEnd(int, int) {
    // Also after a run that a failing recorder ended: no port is opened again here.
    if (!Recording()) return;
    DevClockSleepTicks(20);
    CursorOn();
}
