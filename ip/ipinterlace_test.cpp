// Fields: which rows make each field, interlacing by dominance, de-interlacing by doubling and
// averaging, field merge weights, in-place use and the split.
#include "ip/ipinterlace.h"

#include <gtest/gtest.h>

#include "base/videostandard.h"
#include "ip/iptest.h"

namespace {

// A one-channel frame whose row y holds tag + y in every pixel.
TestFrame Rows(int h, int tag, int w = 3) {
    TestFrame f(CLR_FMT_MONO, 8, w, h);
    // Tags wrap at 256: with tag 100, row 200 holds 300 - 256 = 44, so expected values need the
    // same cast to uint8_t.
    for (int y = 0; y < h; y++)
        std::memset(FrameHeaderRow(&f.fh, y), (uint8_t)(tag + y), (size_t)f.fh.rowInc);
    return f;
}

// Reads the first byte of the row, which stands for the whole row as long as its bytes are all
// equal.
uint8_t At(const TestFrame& f, int y) {
    return *FrameHeaderRow(&f.fh, y);
}

// Sets the two video globals for one scope. The old values are saved in the initialiser list,
// before the body overwrites them, and the destructor puts them back so that no setting leaks into
// the next test.
struct Video {
    int standard, dominance;
    Video(int s, int d) : standard(VideoStandard), dominance(VideoFieldDominance) {
        VideoStandard = s;
        VideoFieldDominance = d;
    }
    ~Video() {
        VideoStandard = standard;
        VideoFieldDominance = dominance;
    }
};

TEST(Interlace, DominantField) {
    // VideoFieldDominance 0 is the configured dominance 1.
    const struct {
        int standard, dominance, field;
    } cases[] = {{VIDEO_STANDARD_PAL, 0, 1},
                 {VIDEO_STANDARD_PAL, 1, 2},
                 {VIDEO_STANDARD_NTSC, 1, 1},
                 {VIDEO_STANDARD_NTSC, 0, 2}};
    for (const auto& c : cases) {
        Video v(c.standard, c.dominance);
        EXPECT_EQ(IP_DominantField(), c.field) << c.standard << " " << c.dominance;
    }
}

// Field 1 always holds the last row: rows of the same parity as h - 1 come from the dominant
// frame when field 1 dominates, from the other one otherwise.
TEST(Interlace, RowsOfEachField) {
    // An even and an odd height, then the smallest ones: with h = 1 the single row belongs to
    // field 1 and field 2 is empty.
    for (int h : {486, 575, 1, 2}) {
        for (int dominance : {0, 1}) {
            Video v(VIDEO_STANDARD_PAL, dominance);
            const int d = IP_DominantField();
            // In any given row the three tags differ, so a row left unwritten shows up as 200 + y.
            TestFrame a = Rows(h, 0), b = Rows(h, 100), out = Rows(h, 200);
            for (int procs : kProcessorCounts) {
                SplitProcs pool(procs);
                IP_Interlace_Buffer(&a.fh, &b.fh, &out.fh);
                int fromA = 0;
                for (int y = 0; y < h; y++) {
                    const bool field1 = (h - 1 - y) % 2 == 0;
                    // Frame a supplies the dominant field: field 1 rows when d is 1, the remaining
                    // rows when d is 2.
                    const bool wantA = field1 == (d == 1);
                    EXPECT_EQ(At(out, y), (uint8_t)((wantA ? 0 : 100) + y)) << h << " row " << y;
                    fromA += wantA;
                }
                // Field 1 of 575 rows is rows 0, 2, ... 574, which makes 288; field 2 has 287.
                if (h == 575 && d == 1) {
                    EXPECT_EQ(fromA, 288);
                }
            }
        }
    }
}

TEST(Interlace, IntoOneOfItsSources) {
    Video v(VIDEO_STANDARD_PAL, 0); // field 1 dominant
    TestFrame a = Rows(6, 0), b = Rows(6, 100);
    IP_Interlace_Buffer(&a.fh, &b.fh, &a.fh); // only b's field 2 (rows 0, 2, 4) comes in
    EXPECT_EQ((std::vector<int>{At(a, 0), At(a, 1), At(a, 2), At(a, 5)}),
              (std::vector<int>{100, 1, 102, 5}));
    TestFrame c = Rows(6, 0), d = Rows(6, 100);
    IP_Interlace_Buffer(&c.fh, &d.fh, &d.fh); // only c's field 1 (rows 1, 3, 5) comes in
    EXPECT_EQ((std::vector<int>{At(d, 0), At(d, 1), At(d, 4), At(d, 5)}),
              (std::vector<int>{100, 1, 104, 5}));
}

TEST(Interlace, DeInterlace) {
    // The dominance is pinned because the field argument is relative to it: here 1 keeps field 1
    // and 2 keeps field 2.
    Video v(VIDEO_STANDARD_PAL, 0); // field 1 dominant
    // Height 5, field 2, mode 1 as an example: rows 1 and 3 are kept, row 0 copies row 1, row 4
    // copies row 3, and row 2 becomes (1 + 3) / 2 = 2.
    struct Case {
        int h, field, mode;
        std::vector<int> want; // row tags of the result
    } cases[] = {
        // doubling: each kept row also fills its neighbour of the other field
        {5, 1, 0, {0, 2, 2, 4, 4}},
        {5, 2, 0, {1, 1, 1, 3, 3}}, // odd height, field 2: row 0 from row 1 as well
        {6, 1, 0, {1, 1, 3, 3, 5, 5}},
        {6, 2, 0, {0, 0, 2, 2, 4, 4}},
        // averaging: truncated means, edge rows copied
        {6, 1, 1, {1, 1, 2, 3, 4, 5}},
        {5, 1, 1, {0, 1, 2, 3, 4}},
        {5, 2, 1, {1, 1, 2, 3, 3}},
        {6, 2, 1, {0, 1, 2, 3, 4, 4}},
    };
    for (const Case& c : cases) {
        // Working in place gives the same rows, since rebuilt rows read from kept rows, which do
        // not change.
        for (bool inPlace : {false, true}) {
            // Made anew for each pass, because the in-place pass overwrites its source.
            TestFrame s = Rows(c.h, 0), d = Rows(c.h, 200);
            const TestFrame& out = inPlace ? s : d;
            IP_DeInterlace_Buffer(&s.fh, &out.fh, c.field, c.mode);
            std::vector<int> got;
            for (int y = 0; y < c.h; y++)
                got.push_back(At(out, y));
            EXPECT_EQ(got, c.want) << "h " << c.h << " field " << c.field << " mode " << c.mode;
        }
    }
}

TEST(Interlace, AveragingTruncatesAtEveryDepth) {
    Video v(VIDEO_STANDARD_PAL, 0);
    TestFrame s8 = Rows(4, 0);
    std::memset(FrameHeaderRow(&s8.fh, 1), 100, 3);
    std::memset(FrameHeaderRow(&s8.fh, 3), 101, 3);
    IP_DeInterlace_Buffer(&s8.fh, &s8.fh, 1, 1);
    // Row 2 is (100 + 101) >> 1 = 100; row 0 has no row above it and copies row 1.
    EXPECT_EQ(At(s8, 2), 100);
    EXPECT_EQ(At(s8, 0), 100);
    // 12-bit samples sit in the upper bits of 16-bit words: 1600 is 100 << 4 and 1616 is 101 << 4.
    // Averaging the raw words would give 1608, so the expected 1600 proves that truncation happens
    // on the sample value.
    TestFrame s12(CLR_FMT_RGBA, 12, 2, 4);
    for (int y : {1, 3})
        for (int i = 0; i < 8; i++)
            reinterpret_cast<uint16_t*>(FrameHeaderRow(&s12.fh, y))[i] =
                (uint16_t)(y == 1 ? 1600 : 1616);
    IP_DeInterlace_Buffer(&s12.fh, &s12.fh, 1, 1);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(FrameHeaderRow(&s12.fh, 2))[7], 1600); // (100+101)/2
}

// At 100 percent a neighbour weighs 0.25: 255 x 0.25 = 63.75 rounds to 64, and the centre keeps
// 255 - 2 x 64 = 127.
TEST(Interlace, FieldMerge) {
    struct Case {
        int percent;
        std::vector<int> want;
    } cases[] = {
        {0, {0, 0, 255, 0, 0}},
        {100, {0, 64, 127, 64, 0}},
        {150, {0, 64, 127, 64, 0}}, // clamped to 100
        {-20, {0, 0, 255, 0, 0}},   // clamped to 0
    };
    for (const Case& c : cases) {
        TestFrame s(CLR_FMT_RGB, 8, 2, 5), d(CLR_FMT_RGB, 8, 2, 5);
        std::memset(FrameHeaderRow(&s.fh, 2), 255, 6);
        IP_FieldMerge_Buffer(&s.fh, &d.fh, c.percent);
        std::vector<int> got;
        for (int y = 0; y < 5; y++)
            got.push_back(At(d, y));
        EXPECT_EQ(got, c.want) << c.percent;
    }
    // Equal rows pass unchanged at every depth, edge rows included.
    for (int depth : {8, 12, 16}) {
        TestFrame s(CLR_FMT_MONO, depth, 4, 4), d(CLR_FMT_MONO, depth, 4, 4);
        // The 0x70 bytes make words of 0x7070, whose low four bits are zero. The 12-bit kernel
        // clears those bits, so a fill such as 0x9A would not come back unchanged.
        std::fill(s.bytes.begin(), s.bytes.end(), depth == 8 ? 0x9A : 0x70);
        // At 73 percent the share is not a whole number, yet the sum is exact because the centre
        // is v minus two rounded shares: 154 gives 28 + 98 + 28.
        IP_FieldMerge_Buffer(&s.fh, &d.fh, 73);
        EXPECT_EQ(s.bytes, d.bytes) << depth;
    }
}

TEST(Interlace, SameOnEveryProcessorCount) {
    Video v(VIDEO_STANDARD_NTSC, 0);
    TestFrame s(CLR_FMT_RGBA, 12, 9, 23), t(CLR_FMT_RGBA, 12, 9, 23);
    FillRandom(s.bytes, 4);
    FillRandom(t.bytes, 5);
    std::vector<uint8_t> want[3];
    for (int procs : kProcessorCounts) {
        SplitProcs pool(procs);
        TestFrame a(CLR_FMT_RGBA, 12, 9, 23), b(CLR_FMT_RGBA, 12, 9, 23),
            c(CLR_FMT_RGBA, 12, 9, 23);
        IP_Interlace_Buffer(&s.fh, &t.fh, &a.fh);
        // Field 2 dominates here, so argument 2 keeps field 1; with 23 rows, rows 1, 3, ... 21 are
        // averaged.
        IP_DeInterlace_Buffer(&s.fh, &b.fh, 2, 1);
        IP_FieldMerge_Buffer(&s.fh, &c.fh, 60);
        const std::vector<uint8_t>* got[3] = {&a.bytes, &b.bytes, &c.bytes};
        for (int i = 0; i < 3; i++) {
            // The first processor count sets the reference, and later counts must match it byte
            // for byte.
            if (want[i].empty()) want[i] = *got[i];
            EXPECT_EQ(*got[i], want[i]) << i << " on " << procs;
        }
    }
}

TEST(InterlaceDeath, Contracts) {
    TestFrame a = Rows(4, 0), b = Rows(4, 0), c(CLR_FMT_RGB, 8, 3, 4), u(CLR_FMT_UYVY, 8, 4, 4);
    EXPECT_DEATH(IP_DeInterlace_Buffer(&a.fh, &b.fh, 1, 2), "mode == 0 \\|\\| mode == 1");
    EXPECT_DEATH(IP_CopyField(&a.fh, &b.fh, 4, 1), "srcField >= 1");
    EXPECT_DEATH(IP_CopyField(&a.fh, &c.fh, 1, 1), "s->fmt == d->fmt");
    // One frame passed twice satisfies the pair checks, so the buffer comparison is what stops it.
    EXPECT_DEATH(IP_FieldMerge_Buffer(&a.fh, &a.fh, 50), "src->buffer != dst->buffer");
    // This also passes one frame twice, but the channel class is checked before the buffers, so
    // the expected text is that of the format assertion.
    EXPECT_DEATH(IP_FieldMerge_Buffer(&u.fh, &u.fh, 50), "Assertion failed: 0");
}

} // namespace
