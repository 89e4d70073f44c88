// The 12-bit lookup pass: every form this processor runs writes what the table says for every
// sample (low bits of the words ignored), at any length and alignment, and nothing past the
// last pixel; and a correction on the fast path stores exactly its tables' entries.
#include "colour/corrmathlookup.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "colour/colourindirect.h"
#include "colour/corrmath.h"
#include "ip/iptest.h"
#include "tasks/mptest.h"

namespace {

TEST(CorrLookup, EveryFormMatchesTheTablesAtAnyLengthAndAlignment) {
    std::mt19937 random(7);
    std::vector<uint16_t> tables(kCorrLookupEntries);
    for (int i = 0; i < 3 * 4096; i++)
        tables[size_t(i)] = uint16_t(random() & 0xFFF0);
    tables[3 * 4096] = tables[3 * 4096 + 1] = 0xABCD; // padding: never stored
    // Samples with stray low bits, and the ends of the range that index each table's first
    // and last entry (the last entry of the third table is the gathers' read next to padding).
    std::vector<uint16_t> src(3 * 300 + 8);
    for (auto& v : src)
        v = uint16_t(random());
    for (size_t i = 0; i < 24; i++)
        src[i] = i % 2 ? 0xFFFF : 0;
    constexpr uint16_t kGuard = 0x5A5A;
    for (int form = 0; form < CORR_LOOKUP_FORMS; form++) {
        if (!CorrLookupHas(form)) continue;
        for (long start : {0L, 1L, 2L, 7L})
            for (long pixels : {0L, 1L, 2L, 3L, 7L, 8L, 9L, 15L, 16L, 17L, 31L, 33L, 48L, 299L}) {
                if (start * 3 + pixels * 3 > long(src.size())) continue;
                std::vector<uint16_t> dst(size_t(pixels * 3 + 5), kGuard);
                CorrLookupWords(tables.data(), src.data() + start * 3, dst.data() + 1, pixels,
                                form);
                ASSERT_EQ(dst[0], kGuard) << form;
                for (long i = 0; i < pixels * 3; i++) {
                    const uint16_t s = src[size_t(start * 3 + i)];
                    ASSERT_EQ(dst[size_t(i + 1)], tables[size_t(i % 3 * 4096 + (s >> 4))])
                        << "form " << form << " start " << start << " pixels " << pixels
                        << " sample " << i;
                }
                for (size_t i = size_t(pixels * 3 + 1); i < dst.size(); i++)
                    ASSERT_EQ(dst[i], kGuard) << "form " << form << " wrote past the end";
            }
    }
}

// A levels and gamma correction with a different gamma per channel at 12 bits: every output
// word is the channel's table entry of the source word's top 12 bits, moved up, on one
// processor and on several.
TEST(CorrLookup, FastPathStoresTheTablesEntries) {
    ProgramDepth depth(12);
    constexpr int w = 53, h = 31;
    InitFrame(w, h);
    CorrRecord* r = CorrAllocate("Lookup");
    ChSetValue(r->hist[0][CORR_MIN_IN], 400);
    ChSetValue(r->hist[0][CORR_MAX_IN], 3700);
    ChSetValue(r->tone[0][CORR_GAMMA][1], 1.8f);
    ChSetValue(r->tone[0][CORR_GAMMA][3], 0.7f);
    std::mt19937 random(11);
    std::vector<uint16_t> src(size_t(w * h * 3)), dst(src.size());
    for (auto& v : src)
        v = uint16_t(random());
    const CorrTables& t = CorrTablesAt(r, 1);
    ASSERT_FALSE(t.general);
    ASSERT_FALSE(t.identity);
    for (int procs : {1, 4}) {
        MpSession pool(procs);
        std::fill(dst.begin(), dst.end(), 0);
        ASSERT_EQ(1, ColourIndirectProcessBuffer(r, src.data(), nullptr, nullptr, dst.data(), 1));
        for (size_t i = 0; i < src.size(); i++)
            ASSERT_EQ(dst[i], t.first[i % 3][src[i] >> 4] << 4) << i << " on " << procs;
    }
    CorrDispose(&r);
}

} // namespace
