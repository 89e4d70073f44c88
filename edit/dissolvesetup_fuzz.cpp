// Fuzz target of the dissolve and mix pages' setup readers as the pages load a setup: the input
// (after its first byte, even for a dissolve setup, odd for a mix setup) is the setup file the
// page names, opened the page's way (the bounded open). Whatever it holds, the read ends: with
// the setup loaded, refused, or a numbered error, as the page shows it.
#include "base/error.h"
#include "edit/dissolve.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        MixInit();
        DissolveInit();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const bool mix = data[0] % 2 == 1;
    // The page names a setup by its path without the extension, which the reader adds.
    const std::string name = testsupport::FuzzScratchFile();
    const std::string file = name + "." + (mix ? MixExtension : DissolveExtension);
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    const bool whole = size == 1 || std::fwrite(data + 1, 1, size - 1, f) == size - 1;
    if (std::fclose(f) != 0 || !whole) return 0;
    try {
        if (mix) {
            char buffer[1100];
            std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
            MixLoadFromLibrary(buffer);
        } else {
            (void)DissolveLoadChannel(name.c_str(), 0);
        }
    } catch (const ErrorJump&) {
    }
    std::remove(file.c_str());
    return 0;
}
