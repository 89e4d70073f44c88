// EDLs of 5,000 events, cuts and dissolves from 40 reels one after another on the record
// timeline:
//   ParseSortAndBuildClipList  the list read from its file, sorted both ways and its clip list
//                              built, as a load does (goal under 0.5 s);
//   DrawPageInRecordOrder      the cells of one page of the event table (30 rows of 8) in record
//                              order, from the page's positioning on (goal under 40 ms).
//
//   bench/edl_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "base/videostandard.h"
#include "clip/timecode.h"
#include "edl/edlapi.h"
#include "edl/edlpage.h"
#include "testsupport/testsupport.h"

#include <cstdio>
#include <string>

namespace {

std::string List(int events) {
    std::string text = "TITLE: BENCH\nFCM: NON-DROP FRAME\n";
    int record = 25 * 3600;
    char tc[4][TC_STRING_SIZE], line[200];
    for (int i = 0; i < events; ++i) {
        const int len = 20 + i % 50, src = 25 * 3600 + (i * 97) % 80000;
        TCframesString(src, FCM_25, tc[0]);
        TCframesString(src + len, FCM_25, tc[1]);
        TCframesString(record, FCM_25, tc[2]);
        TCframesString(record + len, FCM_25, tc[3]);
        const bool dissolve = i % 9 == 4;
        std::snprintf(line, sizeof line, "%03d  R%02d  V  %s %s %s %s %s\n", i % 1000, i % 40,
                      dissolve ? "D    010" : "C       ", tc[0], tc[1], tc[2], tc[3]);
        text += line;
        record += len;
    }
    return text;
}

struct Fixture {
    Fixture() {
        VideoStandard = VIDEO_STANDARD_PAL;
        testsupport::WriteFile(dir / "bench.edl", List(5000));
        EdlPageHooks.confirm = [] { return 1; };
    }
    void Load() {
        parse_edl((dir / "bench.edl").c_str());
        edl_set_sort_mode(1);
        RecordFCM = edl_get_rec_fcm();
        DeleteClipList();
        EDLBuildClipList();
    }
    testsupport::TempDir dir;
};

Fixture& TheFixture() {
    static Fixture f;
    return f;
}

void ParseSortAndBuildClipList(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        f.Load();
        benchmark::DoNotOptimize(ClipList);
    }
    state.counters["members"] = EDLClipListCount();
}
BENCHMARK(ParseSortAndBuildClipList)->Unit(benchmark::kMillisecond);

void DrawPageInRecordOrder(benchmark::State& state) {
    Fixture& f = TheFixture();
    f.Load();
    EDLCurrentPage.value = 100;
    size_t chars = 0;
    for (auto _ : state) {
        EDLRowsDrawn = EDL_ROWS;
        for (int row = 0; row < EDL_ROWS; ++row)
            for (int cell = 0; cell < 8; ++cell)
                chars += EDLCellText(cell).size();
    }
    benchmark::DoNotOptimize(chars);
}
BENCHMARK(DrawPageInRecordOrder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
