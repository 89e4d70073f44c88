// Fuzz target of the LUT file reader as the calibration page loads a LUT for the display's gamma
// ramps: the input is the LUT file the page names, a bare list of entries or a "LUT:" header
// and its tables. Whatever it holds, the load ends in the ramps taken or a numbered error, and
// never allocates more than the file could fill.
#include "base/error.h"
#include "calibration/moncal.h"
#include "display/graphics.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = testsupport::FuzzScratchFile();
    const std::string file = name + "." + LutExtension;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !whole) return 0;
    try {
        MoncalLoadLut(name.c_str());
    } catch (const ErrorJump&) {
    }
    std::remove(file.c_str());
    return 0;
}
