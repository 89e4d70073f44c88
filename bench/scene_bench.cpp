// Scene files of 10,000 axes: the writer, the reader (nodes made through the registry, then
// linked), and as the peer the channel library reading the same channel and path blocks into
// one axis alone. The reader's goal is under 1 s and within 3x of the peer.
//
// Picking among 1,000 axes with the pointer on the last one (so every axis is tried), against
// one draw of the same scene; the pick's goal is within 3x of the draw. These two need an X
// server with GLX ($DISPLAY; run under xvfb-run otherwise).
#include "scene/coAxis.h"
#include "scene/coDraw.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"

#include "bench/benchgraphics.h"
#include "chanedit/camera.h"
#include "display/pointer.h"

#include "channel/channelfile.h"
#include "channel/path.h"
#include "channel/pathfile.h"
#include "channel/token.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kAxes = 10000;
CoDatabase* target = nullptr;

CoDatabase* MakeScene() {
    CoDatabaseInit();
    CoNodeIOAddMethod(
        "Axis", [](CoNode* n) { return int(n->type == CO_AXIS); },
        [] { return CoAxisAllocate(target, ""); });
    CoDatabase* db = CoDatabaseAllocate();
    for (int i = 0; i < kAxes; ++i) {
        CoNode* n = CoAxisAllocate(db, ("axis" + std::to_string(i)).c_str());
        CoAxisData* a = CoAxisGet(n);
        CoAxisSetAttribute(a, 3, float(i % 360), 1, 1);
        CoAxisSetAttribute(a, 3, float(i % 90), 1, 50);
        CoAxisSetPosition(a, float(i), 0, 0);
    }
    return db;
}

std::string SceneText(CoDatabase* db) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    CoNodeSaveHeader(out);
    CoNodeSaveFileOne(out, CoDatabaseGetRoot(db));
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

void WriteScene(benchmark::State& state) {
    CoDatabase* db = MakeScene();
    size_t bytes = 0;
    for (auto _ : state) {
        FILE* out = std::fopen("/dev/null", "w");
        CoNodeSaveHeader(out);
        CoNodeSaveFileOne(out, CoDatabaseGetRoot(db));
        bytes = size_t(std::ftell(out));
        std::fclose(out);
    }
    state.counters["axes"] = kAxes;
    (void)bytes;
    CoDatabaseDispose(&db);
}
BENCHMARK(WriteScene)->Unit(benchmark::kMillisecond);

void ReadScene(benchmark::State& state) {
    CoDatabase* db = MakeScene();
    std::string text = SceneText(db);
    CoDatabaseDispose(&db);
    for (auto _ : state) {
        target = CoDatabaseAllocate();
        FILE* in = fmemopen(text.data(), text.size(), "r");
        ChTokenBegin(in);
        float version = 0;
        CoNodeReadHeader(in, &version);
        int ok = CoNodeReadFileOne(in, target);
        std::fclose(in);
        if (!ok || CoDatabaseGetSize(target) != kAxes + 1)
            state.SkipWithError("scene did not read back");
        state.PauseTiming();
        CoDatabaseDispose(&target);
        state.ResumeTiming();
    }
}
BENCHMARK(ReadScene)->Unit(benchmark::kMillisecond);

// The peer: the same channel and path blocks read by the channel library into one axis.
void ReadChannelBlocksAlone(benchmark::State& state) {
    CoDatabase* db = MakeScene();
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    for (int i = 1; i <= kAxes; ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        ChSaveGroupAscii(out, n->channel);
        ChPathSaveOneAscii(out, CoAxisGet(n)->path);
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    CoNode* one = CoDatabaseGetNode(db, 1);
    for (auto _ : state) {
        FILE* in = fmemopen(text.data(), text.size(), "r");
        ChTokenBegin(in);
        for (int i = 0; i < kAxes; ++i)
            if (!ChReadGroupAscii(in, one->channel) ||
                !ChPathReadOneAscii(in, CoAxisGet(one)->path)) {
                state.SkipWithError("blocks did not read back");
                break;
            }
        std::fclose(in);
    }
    CoDatabaseDispose(&db);
}
BENCHMARK(ReadChannelBlocksAlone)->Unit(benchmark::kMillisecond);

constexpr int kPickAxes = 1000;

struct GLScene {
    CoDatabase* db = nullptr;
    ChCameraRecord* camera = nullptr;
    CoNode* last = nullptr;
};

// 1,000 axes on a 40 by 25 grid in a front view of 1,000 by 600 pixels, the pointer on the last.
GLScene& PickScene() {
    static GLScene s;
    if (s.db) return s;
    BenchOpenGraphics("scene_bench");
    CoDatabaseInit();
    s.db = CoDatabaseAllocate();
    s.camera = ChCameraAllocate();
    ChCameraSetViewport(s.camera, 0, 999, 0, 599);
    ChCameraSetOrtho(s.camera, 0, -5000, 5000, -3000, 3000, -1000, 1000);
    CoDatabaseSetCamera(s.db, s.camera);
    for (int i = 0; i < kPickAxes; ++i) {
        s.last = CoAxisAllocate(s.db, ("axis" + std::to_string(i)).c_str());
        CoAxisData* a = CoAxisGet(s.last);
        CoAxisSetPosition(a, float(-4800 + (i % 40) * 240), float(-2800 + (i / 40) * 230), 0);
        CoAxisSetRotation(a, 20, 30, 0);
    }
    ChCameraViewport(s.camera);
    ChCameraSetup(s.camera);
    GLdouble mv[16], pr[16], x, y, z;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    float p[3];
    CoNodeGetPosition(s.last, &p[0], &p[1], &p[2]);
    gluProject(p[0], p[1], p[2], mv, pr, vp, &x, &y, &z);
    PointerX = short(x + 0.5);
    PointerY = short(y + 0.5);
    return s;
}

void DrawAxes(benchmark::State& state) {
    GLScene& s = PickScene();
    for (auto _ : state) {
        CoDrawAll(s.db, 0, 0, 0, 0, 0);
        glFinish();
    }
    state.counters["axes"] = kPickAxes;
}
BENCHMARK(DrawAxes)->Unit(benchmark::kMillisecond);

void PickAmongAxes(benchmark::State& state) {
    GLScene& s = PickScene();
    for (auto _ : state) {
        if (CoDrawPickAll(s.db, 0, 0, 0, 0) != s.last) {
            state.SkipWithError("the pick missed the axis under the pointer");
            break;
        }
        glFinish();
    }
    state.counters["axes"] = kPickAxes;
}
BENCHMARK(PickAmongAxes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
