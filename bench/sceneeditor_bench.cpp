// The scene editor's drag in a scene of 1,000 nodes: 500 axes, each the parent of a polyhedra
// list holding a cube. BM_DragSteps is one translate press of kSteps drag steps (each reads the
// pointer, moves and keys the axis, and redraws the view through the editor: handles and icon
// flags on every node, grid, geometry and icon passes, camera icons, swap); BM_BareDraws is
// kSteps bare CoDrawAll of the same scene. Their ratio less one is the editor's own share of a
// drag step (the press's single pick is spread over the steps). On a busy machine compare medians
// of interleaved runs: --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

// The test polyhedra before the X headers, whose macros clash with GoogleTest's names.
#include "geometry/geometrytest.h"

#include "scene/coAxis.h"
#include "scene/coDraw.h"
#include "scene/coEditor.h"
#include "scene/coEditorPen.h"
#include "scene/coNode.h"
#include "scene/coPHedraList.h"

#include "bench/benchgraphics.h"
#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "display/pointer.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kAxes = 500;
constexpr int kSteps = 100;

int steps = 0;
int reads = 0;

// A pen that moves at every read and lifts after kSteps steps (each step reads it twice).
void ScriptedPen(int* x, int* y, int* pressure) {
    ++reads;
    *x = 640 + reads % 7;
    *y = 512;
    *pressure = reads < 2 * kSteps + 2;
}

void Redraw(CoEditor* e, int, int swap) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CoEditorDraw(e, 2, swap);
    glFinish();
    ++steps;
}

CoEditor* Editor() {
    static CoEditor* e = nullptr;
    if (e) return e;
    BenchOpenGraphics("sceneeditor_bench");
    CoDatabaseInit();
    CoEditorSetAspectRatio(1280.0f / 1024.0f);
    e = CoEditorAllocate();
    CoEditorSetViewport(e, 0, 1279, 0, 1023);
    CoEditorCameraReset(e, 3000, 40, 1, 10000);
    CoEditorSetCamera(e, 0);
    CoEditorSetExposeCallback(e, Redraw, nullptr);
    CeSetPointerFunction(CoEditorGetChannelEditor(e), ScriptedPen);
    CoDatabase* db = CoEditorGetDatabase(e);
    // The dragged axis first, at the origin under the pen; the others on a grid around it.
    for (int i = 0; i < kAxes; ++i) {
        CoNode* axis = CoAxisAllocate(db, ("axis" + std::to_string(i)).c_str());
        const float x = i ? float((i % 25) - 12) * 80 : 0, z = i ? float(i / 25 - 10) * 80 : 0;
        CoNodeSetPosition(axis, x, 0, z, 0, 0);
        CoNode* cube = CoPHListAllocate(db, ("cube" + std::to_string(i)).c_str());
        CoPHListAddOnePolyhedron(cube, geometrytest::Cube(30));
        CoNodeAddChild(axis, cube);
    }
    CoEditorSetEditMode(e, CO_EDIT_TRANSLATE);
    CoEditorDraw(e, 2, 1); // display lists compiled before anything is timed
    return e;
}

void BM_DragSteps(benchmark::State& state) {
    CoEditor* e = Editor();
    for (auto _ : state) {
        steps = reads = 0;
        PointerX = 640; // the press, on the dragged axis in the middle of the view
        PointerY = 512;
        CoEditorHandlePointerPress(e);
        if (steps < kSteps) {
            state.SkipWithError("the press missed the axis");
            break;
        }
    }
}

void BM_BareDraws(benchmark::State& state) {
    CoEditor* e = Editor();
    CoDatabase* db = CoEditorGetDatabase(e);
    ChCameraRecord* camera = CoEditorGetCurrentCamera(e);
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            ChCameraViewport(camera);
            ChCameraSetup(camera);
            CoDrawAll(db, 0, 0, 2, 0, -1);
            glFinish();
        }
}

} // namespace

BENCHMARK(BM_DragSteps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDraws)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
