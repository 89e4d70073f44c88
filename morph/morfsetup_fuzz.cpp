// Fuzz target of the warp and morph page's setup reader as the page loads a setup: the input is
// the setup file, opened the page's way (the bounded open) beside six sound mesh files written
// once by the page's own save. Whatever the setup holds, the load ends: taken whole (and saved
// again), or refused with the record, channels and meshes as they were, or a numbered error.
#include "base/error.h"
#include "frames/framesinit.h"
#include "morph/mesh.h"
#include "morph/morfchannels.h"
#include "morph/morfrecord.h"
#include "morph/morfsetup.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

MorfRecord* Record() {
    static MorfRecord* r = [] {
        FrameWidth = 720;
        FrameHeight = 486;
        morfFrame.value = 1;
        morfFrames.value = 100;
        MorfInitState(1024, 1024, 1, 1, 1);
        MorfRecord* made = MorfSetup = MorfCurrent = MorfAllocate();
        // The mesh files beside the scratch setup, as the page saves them.
        if (!MorfSaveFiles(made, testsupport::FuzzScratchFile())) std::abort();
        std::atexit([] {
            char name[LIBRARY_PATH_SIZE];
            for (int i = 0; i < MorfMeshCount; ++i) {
                MorfMeshFileName(testsupport::FuzzScratchFile(), i, name);
                std::remove(name);
            }
        });
        return made;
    }();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MorfRecord* r = Record();
    const char* file = testsupport::FuzzScratchWrite(data, size);
    if (!file) return 0;
    int loaded = 0;
    try {
        loaded = MorfLoadFiles(r, file, 0);
    } catch (const ErrorJump&) {
        return 0;
    }
    if (!loaded) return 0;
    const std::string again = std::string(file) + ".again";
    if (!MorfSaveFiles(r, again.c_str())) std::abort();
    std::remove(again.c_str());
    char name[LIBRARY_PATH_SIZE];
    for (int i = 0; i < MorfMeshCount; ++i) {
        MorfMeshFileName(again.c_str(), i, name);
        std::remove(name);
    }
    return 0;
}
