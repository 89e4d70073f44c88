// Scene files of 10,000 axes: the writer, the reader (nodes made through the registry, then
// linked), and as the peer the channel library reading the same channel and path blocks into
// one axis alone. The reader's goal is under 1 s and within 3x of the peer.
#include "scene/coAxis.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"

#include "channel/channelfile.h"
#include "channel/path.h"
#include "channel/pathfile.h"
#include "channel/token.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kAxes = 10000;
CoDatabase* target = nullptr;

CoDatabase* MakeScene() {
    CoDatabaseInit();
    CoNodeIOAddMethod("Axis", [](CoNode* n) { return int(n->type == CO_AXIS); },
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

} // namespace

BENCHMARK_MAIN();
