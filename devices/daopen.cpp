// The card opening sequence and the memory map's pointers.
#include "devices/daopen.h"

#include "devices/dacard.h"
#include "devices/daconfig.h"
#include "devices/daerror.h"
#include "devices/dalogic.h"
#include "devices/dastate.h"
#include "platform/cardbus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Brings the card into use: bus and address come from the configuration, the driver is opened and
// the window mapped, and the window pointers are set from the new base. host_To_Card_Open_Hardware
// goes on to revive a card that does not stop on request, load the logic for a format and write
// the deck's timing values, while mapCard ends at the pointers. Both work on dvState, and nothing
// may read the card before OpenAndMap has succeeded. hlCardAnswers shares only the configuration
// lookups and keeps its link in local variables.
constexpr const char* kOpenModule = "dvToc";
constexpr uint32_t kDefaultAddress = 0x30000000;

// The bus device path and adapter from BUS_ADAPTER: false when the key is missing (the default
// VME bus then, the adapter left as it is).
bool BusFromConfig(char* path, size_t size, int* adapter) {
    char line[256], value[256];
    // A key without a value counts as missing.
    const bool have =
        readConfigFileEntry("BUS_ADAPTER", line) == 0 && std::sscanf(line, "%*s %255s", value) == 1;
    if (!have) {
        std::snprintf(path, size, "/dev/vme/vme0a32s");
        return false;
    }
    if (std::strcmp(value, "GIO") == 0) {
        std::snprintf(path, size, "/dev/btg96");
        *adapter = 1;
    } else {
        // A value of 1 gives /dev/vme/vme1a32s; text that is no number gives adapter 0. The limit
        // of 51 keeps the path within 50 characters and its terminator.
        std::snprintf(path, std::min<size_t>(size, 51), "/dev/vme/vme%da32s", std::atoi(value));
        *adapter = 0;
    }
    return true;
}

bool ChooseBus() {
    return BusFromConfig(dvState.devicePath, sizeof dvState.devicePath, &dvState.busAdapter);
}

// The value is read as hexadecimal, with or without 0x. The warning can be turned off so that
// hlCardAnswers asks without logging it.
uint32_t ChooseAddress(bool warn) {
    char line[256];
    unsigned address = 0;
    if (readConfigFileEntry("ZUZ_ADDRESS", line) == 0 && std::sscanf(line, "%*s %x", &address) == 1)
        return address;
    if (warn) dvLogf(5, 5, "Warning: Physical Address set to default: %x\n", kDefaultAddress);
    return kDefaultAddress;
}

int OpenAndMap() {
    if (dvState.driverDescriptor >= 0) {
        hlCloseDeviceDriver(dvState.driverDescriptor);
        // Cleared before the new open, so that a failure below does not leave a closed descriptor
        // in the record.
        dvState.driverDescriptor = -1;
    }
    int fd = -1;
    if (hlOpenDeviceDriver(&fd, dvState.devicePath) != 0) return -1;
    // Stored before the mapping: if that fails, the next OpenAndMap or dvStateReset still finds
    // the descriptor and closes it.
    dvState.driverDescriptor = fd;
    return hlGetPointerToBaseAddress(fd, uint32_t(dvState.cardAddress), dvState.busAdapter,
                                     int32_t(kCardWindowBytes), &dvState.cardBase,
                                     &dvState.windowHandle, &dvState.windowLength);
}

// Must follow every mapping, since the pointers are computed from cardBase. The deck's blocks lie
// 0x4000 above the card's matching ones, and each handshake pointer has the same address as the
// command block on its side.
void SetWindowPointers() {
    volatile uint8_t* b = dvState.cardBase;
    dvState.cardCommandBlockP = b + 0x20000;
    dvState.cardControlBlockP = b + 0x20200;
    dvState.cardHandshake0P = b + 0x20000;
    dvState.cardReplyBlockP = b + 0x20100;
    dvState.cardTransferAreaP = b + 0x20400;
    dvState.cardDoorbellP = b + 0x22003;
    dvState.deckCommandBlockP = b + 0x24000;
    dvState.deckParameterBlockP = b + 0x24200;
    dvState.cardHandshake1P = b + 0x24000;
    dvState.deckReplyBlockP = b + 0x24100;
    dvState.bitmapAreaP = b + 0x24400;
    dvState.deckDoorbellP = b + 0x26003;
}

// Gives the fallback when the key is missing or no number follows it; a null report makes that
// silent.
int ConfigDecimal(const char* key, int fallback, const char* report) {
    char line[256];
    int v = 0;
    if (readConfigFileEntry(key, line) == 0 && std::sscanf(line, "%*s %d", &v) == 1) return v;
    if (report) dvReport(kDvFailed, 5, 5, kOpenModule, __LINE__, "%s", report);
    return fallback;
}
} // namespace

int host_To_Card_Open_Hardware(int cardMode, int resetOnly) {
    // The pointer is set before any step that can fail, so it is valid even after an opening that
    // returns an error.
    if (!gp) gp = &dvState;
    std::string home;
    if (dvHomeDirectory(&home) != 0) return -1;
    if (!ChooseBus()) {
        dvLogf(5, 5, "Warning.... can't locate BUS_ADAPTER entry in configfile\n");
        dvState.busAdapter = 0;
    }
    dvState.cardAddress = int32_t(ChooseAddress(true));
    dvState.cardMode = cardMode;
    const int mapped = OpenAndMap();
    if (mapped != 0) {
        dvReport(kDvFailed, 5, 5, kOpenModule, __LINE__, "%s: %i: Error mapping %s device\n",
                 kOpenModule, __LINE__, dvState.devicePath);
        return mapped;
    }
    if (resetOnly) return hlResetZuz(dvState.busAdapter);
    if (hlProbeWindow() != 0) return -1;
    dvState.zuzHome = home;
    // The revision is the second lowest byte of the first word: 0x0100 gives 1. Any value but 0 or
    // 1 is taken as 0, so hlXlxInitTables does not see a revision it refuses.
    const int revision = CardWord(0) >> 8 & 0xFF;
    dvState.cardRevision = revision == 0 || revision == 1 ? revision : 0;
    SetWindowPointers();
    int reload = 0;
    // A card that fails to stop is reset and given both executives again. The logic must then be
    // loaded completely, which reload asks for.
    if (hlStop() != 0) {
        // After a reset the format kept on the card is not relied on, so mode 3 falls back to the
        // volume's format. dvState.cardMode keeps the mode the caller gave.
        if (cardMode == 3) cardMode = 0;
        if (hlResetZuz(dvState.busAdapter) != 0)
            return dvReport(kDvFailed, 5, 5, kOpenModule, __LINE__, "Card reset failed\n");
        dvLog(5, 5, "Loading ZUZ Embedded processors...");
        const std::string sup = home + "/sup/";
        // A card that takes no executive cannot be driven: the opening fails here.
        if (hlLoadExecutive((sup + "sdamem.exe").c_str(), 0) != 0 ||
            hlLoadExecutive((sup + "zuz422.exe").c_str(), 1) != 0)
            return -1;
        dvLog(5, 5, "Done\n");
        reload = 1;
    }
    int format;
    if (cardMode >= 0 && cardMode <= 2)
        format = dvState.format;
    else if (cardMode == 3)
        format = CardWord(kCardControlBlock + 252);
    else
        return dvReport(kDvFailed, 5, 5, kOpenModule, __LINE__, "%s:%i: Invalid mode.\n",
                        kOpenModule, __LINE__);
    // The tables must be built first, because hlXlxConfigureFormat takes its file names from them.
    if (int r = hlXlxInitTables(dvState.cardRevision); r != 0) {
        dvReport(kDvFailed, 5, 5, kOpenModule, __LINE__, "Error initing Xilinxs\n");
        return r;
    }
    if (int r = hlXlxConfigureFormat(format, reload); r != 0) {
        dvReport(kDvFailed, 5, 5, kOpenModule, __LINE__, "Error Configuring Xilinx\n");
        return r;
    }
    return cardSet422Parameters();
}

int hlCardAnswers() {
    std::string home;
    if (dvHomeDirectory(&home) != 0) return 0;
    char path[sizeof dvState.devicePath];
    int adapter = 0;
    BusFromConfig(path, sizeof path, &adapter);
    const uint32_t address = ChooseAddress(false);
    // A link of its own: the library's link, mapping and transfer memory stay as they are.
    const int fd = CardBusOpen(path);
    if (fd < 0) return 0;
    CardBusWindow w;
    // Four bytes are enough to learn whether the address can be mapped.
    const bool mapped = CardBusMap(fd, address, 4, &w) == kCardBusMapped;
    CardBusUnmap(&w);
    CardBusClose(fd);
    return mapped ? 1 : 0;
}

int mapCard() {
    gp = &dvState;
    std::string home;
    if (dvHomeDirectory(&home) != 0) return -1;
    // Without a BUS_ADAPTER entry the adapter set earlier stays in force, whereas
    // host_To_Card_Open_Hardware then sets it to 0.
    const int adapter = dvState.busAdapter;
    if (!ChooseBus()) dvState.busAdapter = adapter;
    dvState.cardAddress = int32_t(ChooseAddress(true));
    if (int r = OpenAndMap(); r != 0) return r;
    if (hlProbeWindow() != 0) return -1;
    SetWindowPointers();
    return 0;
}

int cardSet422Parameters() {
    // The offsets are in bytes and are divided by 4 to index words: 84 is word 21, 92 is word 23
    // and 96 is word 24. The window must be mapped.
    volatile int32_t* deck = &CardWord(kDeckParameterBlock);
    deck[84 / 4] = ConfigDecimal("PREROLL_TIME", 5, nullptr);
    deck[96 / 4] = ConfigDecimal("RECORD_TRIGGER_ADJUSTMENT", 1,
                                 "RECORD_TRIGGER_ADJUSTMENT default of 1 being used.\n");
    deck[92 / 4] = ConfigDecimal("PLAY_TRIGGER_ADJUSTMENT", 0,
                                 "PLAY_TRIGGER_ADJUSTMENT default of 0 being used.\n");
    return 0;
}
