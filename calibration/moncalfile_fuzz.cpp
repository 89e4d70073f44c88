// Fuzz target of the calibration files' reader as the start-up loads the one the "Gamma" keyword
// names: the input is the file, opened the page's way (the bounded open) and read into the
// gamma, gain and offset values and the measured colours, which then make the display's ramps.
// Whatever it holds, the load ends: taken, or the numbered error that stops the start-up; the
// values taken save again.
#include "base/error.h"
#include "calibration/moncal.h"
#include "calibration/moncalfile.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        std::snprintf(MoncalExtension, sizeof MoncalExtension, "monitor");
        return true;
    }();
    (void)ready;
    const std::string name = testsupport::FuzzScratchFile();
    const std::string file = name + ".monitor";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !whole) return 0;
    std::memcpy(MoncalGroups, MoncalDefaults, sizeof MoncalGroups);
    MoncalDevice = MoncalAvailableDevice = MONCAL_DTP92;
    try {
        MoncalLoadStartupFile(name.c_str());
        (void)MoncalFileText();
    } catch (const ErrorJump&) {
    }
    std::remove(file.c_str());
    return 0;
}
