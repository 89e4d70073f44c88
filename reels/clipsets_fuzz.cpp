// Fuzz target of the clip-set file reader as the pages read their kept sets back in a new run:
// the input is ".clipsets" in the partition's clip directory, from which three kept sets (one
// with a mode word) are read and written back. Whatever the file holds, a set is read whole or
// not at all, and what is written back reads again as the same set.
#include "base/status.h"
#include "reels/clipsets.h"
#include "reels/roles.h"
#include "testsupport/fuzzscratch.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

ClipSetRecord sets[3];
int32_t mode = 0;
const char* const names[3] = {"composite", "mix", "plugin"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        std::snprintf(StatusDirectory, sizeof StatusDirectory, "%s",
                      testsupport::FuzzScratchDirectory());
        for (int i = 0; i < 3; ++i)
            ClipSetKeep(&sets[i], names[i], i == 1 ? &mode : nullptr);
        return true;
    }();
    (void)ready;
    const std::string file =
        std::string(testsupport::FuzzScratchDirectory()) + "/" + ClipSetsFileName;
    if (!testsupport::FuzzWriteFile(file, data, size)) return 0;
    ClipSetsForget();
    mode = 0;
    ClipSetRecord read[3];
    for (int i = 0; i < 3; ++i) {
        (void)ClipSetValid(&sets[i]);
        read[i] = sets[i];
    }
    const int32_t readMode = mode;
    for (ClipSetRecord& s : sets)
        ClipSetKeepMode(&s);
    ClipSetsForget();
    mode = 0;
    for (int i = 0; i < 3; ++i) {
        const bool valid = ClipSetValid(&sets[i]);
        if (valid != (read[i].valid != 0)) std::abort();
        if (valid && (sets[i].valid != read[i].valid ||
                      std::memcmp(sets[i].role, read[i].role, sizeof read[i].role) != 0))
            std::abort();
    }
    if (read[1].valid && mode != readMode) std::abort();
    return 0;
}
