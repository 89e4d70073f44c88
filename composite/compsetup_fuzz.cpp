// Fuzz target of the compositing page's setup reader as the page loads a setup by name: the input
// (after its first byte) is the setup file, opened the page's way; an odd first byte also puts a
// sound front correction beside it. A file that is not of the text form is read as an old binary
// setup (the bounded open). Whatever it holds, the load ends: taken whole (and saved again), or
// a numbered error with the page as it was. The page works over a small framestore of the
// run's own, as its tests do.
#include "base/error.h"
#include "base/library.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "composite/composite.h"
#include "reels/clipstoretest.h"
#include "testsupport/fuzzscratch.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string front = [] {
        // The page renders from the frame buffers: a small framestore of the run's own.
        static ClipStoreForTest* store = new ClipStoreForTest(40);
        (void)store;
        std::snprintf(CompDirectory, sizeof CompDirectory, "%s",
                      testsupport::FuzzScratchDirectory());
        CompositeInit();
        LibraryHooks.confirm = [] { return 1; };
        LibraryHooks.confirmOnly = [] { return 1; };
        return std::string(testsupport::FuzzScratchDirectory()) + "/fuzz." + CompExtension + ".f." +
               ColourExtension;
    }();
    if (size == 0) return 0;
    const std::string file =
        std::string(testsupport::FuzzScratchDirectory()) + "/fuzz." + CompExtension;
    if (!testsupport::FuzzWriteFile(file, data + 1, size - 1)) return 0;
    if (data[0] % 2) {
        CorrRecord* c = CorrAllocate("CompositorFront");
        if (!c || !ColourIndirectSaveSetup(front.c_str(), c)) std::abort();
        CorrDispose(&c);
    } else {
        unlink(front.c_str());
    }
    CompResetSettings();
    try {
        CompLoadSetup("fuzz");
    } catch (const ErrorJump&) {
        return 0;
    }
    try {
        CompSaveSetup("again");
    } catch (const ErrorJump&) {
        std::abort(); // a setup taken is one the page saves
    }
    CompDisposeCorrections();
    return 0;
}
