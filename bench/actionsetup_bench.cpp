// The 3D page's whole setup (settings, a scene of 1,000 nodes, 20 layers with keyers and
// corrections, the camera) saved to a file and loaded back, against the scene file of the same
// nodes written and read alone. The ratios setup_over_scene are the goal's measure (at most 2);
// each setup step should take under a second.
#include "colour/corr.h"
#include "composite3d/action.h"
#include "composite3d/actionsetupfile.h"
#include "composite3d/layertest.h"

#include "keyer/keyrecord.h"
#include "scene/coEditor.h"
#include "scene/coEditorCommands.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "testsupport/testsupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

void NoRead(int, void*) {}

struct Page {
    testsupport::TempDir dir;
    // 71 buffers: a table of 20 layers.
    layertest::Pool pool{16, 12, 8, 71};
    ActionTotalSetupRecord* setup = nullptr;
    Page() {
        ActionFrameRead = NoRead;
        std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", dir.path().c_str());
        setup = ActionTotalSetupAllocate(0);
        ActionLayers = setup->Layers;
        ActionEditor = setup->Editor;
        ActionChannelEditor = setup->ChannelEditor;
        ActionRegisterNodeTypes();
        ActionPageSettingsReset();
        Fill();
    }
    ~Page() {
        ActionLayers = pool.table;
        ActionEditor = nullptr;
        ActionChannelEditor = nullptr;
        ActionTotalSetupDispose(&setup);
    }
    void Fill() {
        for (int i = 0; i < 500; ++i)
            ActionCreateNode(ACTION_NODE_IMAGE); // an axis and its image: 1,000 nodes
        for (int i = 0; i < ActionLayers->Count; ++i) {
            layertest::MakeValid(i);
            LayerRecord& l = ActionLayers->Layers[i];
            std::snprintf(l.Front.ClipName, sizeof l.Front.ClipName, "plate%d", i);
            std::snprintf(l.Matte.ClipName, sizeof l.Matte.ClipName, "key%d", i);
            if (i % 2 == 0) l.FrontCorrect = CorrAllocate("ActionFront");
            if (i % 5 == 0) l.Keyer = KeyOpen();
        }
    }
    std::string Scene() const { return (dir.path() / "scene.nodes").string(); }
};

Page* TheSetup() {
    static std::unique_ptr<Page> page = std::make_unique<Page>();
    return page.get();
}

void BM_SetupSave(benchmark::State& state) {
    Page* p = TheSetup();
    for (auto _ : state)
        ActionSaveAll("big", 0);
    state.counters["layers"] = ActionLayers->Count;
    state.counters["nodes"] = CoDatabaseGetSize(ActionDatabase());
    (void)p;
}

void BM_SceneSave(benchmark::State& state) {
    Page* p = TheSetup();
    for (auto _ : state)
        CoNodeSaveFile(p->Scene().c_str(), CoEditorGetRoot(ActionEditor));
}

void BM_SetupLoad(benchmark::State& state) {
    Page* p = TheSetup();
    ActionSaveAll("big", 0);
    for (auto _ : state)
        if (!ActionLoadAll("big", 1)) state.SkipWithError("not loaded");
    state.counters["nodes"] = CoDatabaseGetSize(ActionDatabase());
    (void)p;
}

void BM_SceneLoad(benchmark::State& state) {
    Page* p = TheSetup();
    CoNodeSaveFile(p->Scene().c_str(), CoEditorGetRoot(ActionEditor));
    for (auto _ : state) {
        CoEditorDoDeleteAll(ActionEditor, 0);
        if (!CoNodeReadFile(p->Scene().c_str(), ActionDatabase())) state.SkipWithError("not read");
    }
}

} // namespace

BENCHMARK(BM_SetupSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
