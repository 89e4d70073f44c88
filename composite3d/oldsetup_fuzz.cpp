// Fuzz target for the reader of old binary 3D setups: any file is refused or read into the
// page's settings within their controls' ranges, without its companions; never an overrun.
#include "composite3d/action.h"
#include "composite3d/actionsetupfile.h"
#include "composite3d/layertest.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The pool, page and directory are function statics, built on the first call and reused, so page
// state carries over from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static layertest::Pool pool(4, 2, 8, 23);
    static ActionTotalSetupRecord* page = [] {
        ActionTotalSetupRecord* t = ActionTotalSetupAllocate(0);
        if (!t) std::abort();
        ActionEditor = t->Editor;
        ActionChannelEditor = t->ChannelEditor;
        return t;
    }();
    static const std::string dir = [] {
        char name[] = "/tmp/zinth-oldsetup-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", name);
        // rmdir removes only an empty directory, so this relies on the unlink that ends each run.
        std::atexit([] { rmdir(ActionDirectory); });
        return std::string(name);
    }();
    (void)page;
    const std::string path = dir + "/old.action";
    FILE* f = std::fopen(path.c_str(), "wb");
    // An empty input passes: fwrite returns 0, which equals size, and the loader meets an empty
    // file.
    if (!f || std::fwrite(data, 1, size, f) != size) std::abort();
    // Closing flushes the bytes to disk before the loader looks for them by name.
    std::fclose(f);
    ActionLoadAllOld("old", 0);
    ActionSettingsFromMenu(&ActionSettings);
    const ActionSettingsRecord& s = ActionSettings;
    // The load's result is ignored, so these ranges must hold after a refused file too; MaxFrames
    // 10 with CurrentFrame 11 aborts.
    if (s.MaxFrames < 1 || s.CurrentFrame < 1 || s.CurrentFrame > s.MaxFrames) std::abort();
    if (s.QuickResolution < 2 || s.QuickResolution > 50) std::abort();
    if (s.MotionBlurSamples < 1 || s.MotionBlurSamples > 50) std::abort();
    if (s.AntiAliasingLevel < 0 || s.AntiAliasingLevel > 6) std::abort();
    unlink(path.c_str());
    return 0;
}
