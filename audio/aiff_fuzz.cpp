// Fuzz target of the AIFF reader as the Audio page calls it: the input is a file, read through
// the path (the bounded open, the chunk search, the sample pieces). Whatever the bytes, a read
// ends in a sound whose samples match its frames and channels, or in a refusal that says why.
#include "audio/aiff.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file = testsupport::FuzzScratchWrite(data, size);
    if (!file) return 0;
    AiffSound sound;
    std::string why;
    const int r = AiffRead(file, &sound, &why);
    if (r == AIFF_OK) {
        if (sound.channels < 1 || sound.frames < 0 ||
            sound.samples.size() != size_t(sound.frames) * size_t(sound.channels))
            std::abort();
    } else if (why.empty()) {
        std::abort(); // a refusal always says why
    }
    return 0;
}
