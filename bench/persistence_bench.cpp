// Throughput of the persistent-object store: writing and reading 100,000 small objects, and
// PoAvlTree insertion and lookup of 10^6 keys against std::map (the ratio is a counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>
#include <vector>

#include "persist/PoSearchTree.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"

namespace {

constexpr int kObjects = 100000;
constexpr int kKeys = 1000000;

// Each string gets one reference on behalf of the vector, and Release drops it again. The texts
// run from "clip 0" to "clip 99999", so no two are alike.
std::vector<PoString*> MakeStrings() {
    std::vector<PoString*> v;
    v.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        auto* s = new PoString(("clip " + std::to_string(i)).c_str());
        s->ref();
        v.push_back(s);
    }
    return v;
}

// Clearing keeps the vector's capacity, so the read benchmark can refill it on every pass without
// allocating again.
void Release(std::vector<PoString*>& v) {
    for (PoString* s : v)
        s->unref();
    v.clear();
}

void BM_WriteSmallObjects(benchmark::State& state) {
    auto objects = MakeStrings();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new device for each pass: every pass writes from empty, and bytes ends as the size of
        // one pass, not a running total.
        PoDeviceMemory mem(1 << 20, 1 << 20);
        {
            // The inner scope destroys the output before the size is taken, so anything its
            // destructor still writes is counted.
            PoOutput out(mem);
            for (PoString* s : objects)
                out << s;
        }
        bytes = mem.size();
        benchmark::DoNotOptimize(mem.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    Release(objects);
}
BENCHMARK(BM_WriteSmallObjects)->Unit(benchmark::kMillisecond);

void BM_ReadSmallObjects(benchmark::State& state) {
    auto objects = MakeStrings();
    PoDeviceMemory mem(1 << 20, 1 << 20);
    {
        PoOutput out(mem);
        for (PoString* s : objects)
            out << s;
    }
    // Only the bytes in mem are needed from here on; the timed loop makes its own objects from
    // them.
    Release(objects);
    std::vector<PoString*> back;
    back.reserve(kObjects);
    for (auto _ : state) {
        // A new stream over the same bytes puts each pass back at the start.
        PoMemoryStream s(mem.data(), mem.size());
        {
            PoInput in(s);
            for (int i = 0; i < kObjects; ++i) {
                // No ref() is taken here, though Release drops one reference per pointer: the
                // count relies on >> handing one over.
                PoString* p = nullptr;
                in >> p;
                back.push_back(p);
            }
        }
        // Freeing 100,000 strings is left out of the reading time.
        state.PauseTiming();
        Release(back);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(int64_t(state.iterations() * mem.size()));
}
BENCHMARK(BM_ReadSmallObjects)->Unit(benchmark::kMillisecond);

// The fixed seed gives both containers the same keys in the same order. The first two parts span
// the whole signed range (a draw of 3000000000 becomes -1294967296), the third 0 to 999999.
struct Keys {
    Keys() {
        std::mt19937 rng(7);
        objects.reserve(kKeys);
        for (int i = 0; i < kKeys; ++i) {
            auto* o = new PoBase();
            o->setUid(PbUId(int32_t(rng()), int32_t(rng()), int32_t(rng() % 1000000)));
            o->ref();
            objects.push_back(o);
        }
    }
    ~Keys() {
        for (PoBase* o : objects)
            o->unref();
    }
    std::vector<PoBase*> objects;
};

// Built at the first call and never deleted, so the destructor does not run for it at exit. The
// benchmarks call this before their loops to keep the building of the keys out of the timing.
Keys& TheKeys() {
    static Keys* k = new Keys();
    return *k;
}

// Returns seconds for inserting every key and then finding each in insertion order. The scope
// closes before the second clock reading, so tearing down the tree is timed too, as in
// MapInsertFind.
double AvlInsertFind() {
    auto& keys = TheKeys().objects;
    auto t0 = std::chrono::steady_clock::now();
    {
        PoAvlTree tree;
        for (PoBase* o : keys)
            tree.insert(o);
        size_t found = 0;
        for (PoBase* o : keys)
            found += tree.search(o) != nullptr;
        // Using the count keeps the compiler from dropping the lookups.
        benchmark::DoNotOptimize(found);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double MapInsertFind() {
    auto& keys = TheKeys().objects;
    auto t0 = std::chrono::steady_clock::now();
    {
        std::map<PbUId, PoBase*> map;
        for (PoBase* o : keys)
            map.emplace(o->uid(), o);
        size_t found = 0;
        for (PoBase* o : keys)
            found += map.find(o->uid()) != map.end();
        benchmark::DoNotOptimize(found);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AvlInsertFind(benchmark::State& state) {
    TheKeys();
    for (auto _ : state)
        benchmark::DoNotOptimize(AvlInsertFind());
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_AvlInsertFind)->Unit(benchmark::kMillisecond);

void BM_MapInsertFind(benchmark::State& state) {
    TheKeys();
    for (auto _ : state)
        benchmark::DoNotOptimize(MapInsertFind());
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_MapInsertFind)->Unit(benchmark::kMillisecond);

// Both in one run, interleaved, so the ratio is measured under the same conditions.
void BM_AvlOverMapRatio(benchmark::State& state) {
    TheKeys();
    double avl = 0, map = 0;
    for (auto _ : state) {
        avl += AvlInsertFind();
        map += MapInsertFind();
    }
    state.counters["avl_s"] = avl / double(state.iterations());
    state.counters["map_s"] = map / double(state.iterations());
    // A ratio of summed times, not a mean of ratios: 3 s against 2 s gives 1.5, and above 1 the
    // tree is the slower.
    state.counters["avl_over_map"] = avl / map;
}
BENCHMARK(BM_AvlOverMapRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
