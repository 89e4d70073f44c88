/*
 * Exercises the integer and float rectangle operations, mostly through tables of inputs and
 * expected results. The comparison and stream operators come first so that the test macros can
 * compare rectangles and print them on failure. Several tests pass one rectangle as both source
 * and destination, or check that outputs stay untouched, because callers may depend on both.
 * Subtraction is tested twice: with fixed cases that pin the order of the pieces, and with random
 * ones that compare the covered pixels with a plain membership test.
 */
#include "frame/rect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Comparison and printing for the test's expectations (found by argument lookup).
inline bool operator==(const Rect& a, const Rect& b) {
    return isRectEqual(&a, &b);
}
// Exact comparison without tolerance, so expected values have to match to the last bit; the tables
// use whole numbers, halves and quarters.
inline bool operator==(const RectF& a, const RectF& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2 << ")";
}
inline std::ostream& operator<<(std::ostream& os, const RectF& r) {
    return os << "(" << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2 << ")";
}

namespace {

// What clipping leaves behind on a miss; as a Rect it has width and height 0.
const Rect kEmpty{0, 0, -1, -1};

TEST(Rect, SizesAndCentres) {
    Rect r{3, 0, 3, 0};
    EXPECT_EQ(getRectWidth(&r), 1);
    EXPECT_EQ(getRectSize(&r), 1);
    EXPECT_EQ(getRectWidth(&kEmpty), 0);
    EXPECT_EQ(getRectHeight(&kEmpty), 0);
    // Both axes are reversed here. Reordering gives x from 0 to 9 and y from 2 to 7, which is 10
    // by 6, or 60 pixels.
    setRect(&r, 9, 7, 0, 2);
    reorderRect(&r);
    EXPECT_EQ(r, (Rect{0, 2, 9, 7}));
    EXPECT_EQ(getRectSize(&r), 60);
    EXPECT_EQ(getRectCenterX(&r), 4.5f);
    EXPECT_EQ(getRectCenterY(&r), 4.5f);

    RectF f{4, 3, 1, 1};
    reorderRectF(&f);
    EXPECT_EQ(f, (RectF{1, 1, 4, 3}));
    EXPECT_EQ(getRectFWidth(&f), 3.0f);
    EXPECT_EQ(getRectFHeight(&f), 2.0f);
    EXPECT_EQ(getRectFCenterX(&f), 2.5f);
}

TEST(Rect, CenterRoundsHalfAwayFromZero) {
    struct Row {
        Rect rect, reference, expected;
    };
    const Row rows[] = {
        {{0, 0, 3, 3}, {0, 0, 9, 9}, {3, 3, 6, 6}},        // centre 4.5: round(3.0)
        {{0, 0, 3, 3}, {0, 0, 8, 8}, {3, 3, 6, 6}},        // centre 4.0: round(2.5) = 3
        {{5, 5, 5, 5}, {-1, -1, 0, 0}, {-1, -1, -1, -1}},  // round(-0.5) = -1
        {{0, 0, 9, 1}, {-10, 0, -6, 0}, {-13, -1, -4, 0}}, // round(-12.5) = -13
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reference);
        Rect out{};
        centerRect(&r.rect, &out, &r.reference);
        EXPECT_EQ(out, r.expected);
        // Destination may be the rectangle or the reference itself.
        Rect same = r.rect;
        centerRect(&same, &same, &r.reference);
        EXPECT_EQ(same, r.expected);
        Rect ref = r.reference;
        centerRect(&r.rect, &ref, &ref);
        EXPECT_EQ(ref, r.expected);
    }
    // The centre is 5, so half the width (2) and half the height (1) put the low corner at (3, 4).
    RectF f{0, 0, 4, 2}, ref{0, 0, 10, 10}, out{};
    centerRectF(&f, &out, &ref);
    EXPECT_EQ(out, (RectF{3, 4, 7, 6}));
    centerRectF(&f, &ref, &ref);
    EXPECT_EQ(ref, (RectF{3, 4, 7, 6}));
}

TEST(Rect, TestsAndTranslation) {
    // With inclusive corners, c starts one column past a and d one row past it, so neither shares
    // a pixel with a.
    Rect a{0, 0, 9, 9}, b{9, 9, 20, 20}, c{10, 0, 20, 9}, d{0, 10, 9, 12};
    EXPECT_EQ(isOverlapRect(&a, &b), 1); // shared corner pixel
    EXPECT_EQ(isOverlapRect(&a, &c), 0);
    EXPECT_EQ(isOverlapRect(&c, &a), 0);
    EXPECT_EQ(isOverlapRect(&a, &d), 0);
    EXPECT_EQ(isPointInRect(&a, 9, 0), 1);
    EXPECT_EQ(isPointInRect(&a, 10, 0), 0);
    EXPECT_EQ(isPointInRect(&a, 0, -1), 0);
    Rect t;
    translateRect(&a, &t, 10, -3);
    EXPECT_EQ(t, (Rect{10, -3, 19, 6}));
    EXPECT_EQ(isRectSameSize(&a, &t), 1);
    EXPECT_EQ(isRectEqual(&a, &t), 0);
    // a is 10 pixels wide and c is 11, from 10 to 20.
    EXPECT_EQ(isRectSameSize(&a, &c), 0);

    // fa and fb meet only in the point (1, 1), which still counts as an overlap.
    RectF fa{0, 0, 1, 1}, fb{1, 1, 2, 2}, fc{1.5f, 0, 2, 1};
    EXPECT_EQ(isOverlapRectF(&fa, &fb), 1);
    EXPECT_EQ(isOverlapRectF(&fa, &fc), 0);
    EXPECT_EQ(isPointInRectF(&fa, 1.0f, 0.5f), 1);
    EXPECT_EQ(isPointInRectF(&fa, 1.01f, 0.5f), 0);
    RectF ft;
    translateRectF(&fa, &ft, 0.5f, -1);
    EXPECT_EQ(ft, (RectF{0.5f, -1, 1.5f, 0}));
}

TEST(Rect, Clip) {
    Rect r{-5, -5, 5, 5}, clip{0, 0, 3, 3};
    EXPECT_EQ(clipRect(&r, &clip), 1);
    EXPECT_EQ(r, (Rect{0, 0, 3, 3}));
    // The successful clip above changed r in place, so it is set again for the miss.
    r = Rect{-5, -5, 5, 5};
    clip = Rect{10, 10, 20, 20};
    EXPECT_EQ(clipRect(&r, &clip), 0);
    EXPECT_EQ(r, kEmpty);

    // The edge at -1.5 moves all the way to 0, as clipRectF does not cut its shifts to whole
    // units.
    RectF f{-1.5f, 2, 12, 3}, fclip{0, 0, 10, 10};
    EXPECT_EQ(clipRectF(&f, &fclip), 1);
    EXPECT_EQ(f, (RectF{0, 2, 10, 3}));
    f = RectF{11, 0, 12, 1};
    EXPECT_EQ(clipRectF(&f, &fclip), 0);
    EXPECT_EQ(f, (RectF{0, 0, -1, -1}));
}

TEST(Rect, Clip3KeepsThePairedRectangleInStep) {
    struct Row {
        Rect rect, paired, clip;
        int result;
        Rect rectOut, pairedOut;
    };
    // The second row moves all four edges, by 2, 3, -3 and -4, and paired follows from (100, 200,
    // 114, 216) to (102, 203, 111, 212). The third row already lies inside clip and stays as it
    // is; the last one misses, which empties both rectangles.
    const Row rows[] = {
        {{-2, 0, 9, 9}, {0, 0, 11, 9}, {0, 0, 7, 9}, 1, {0, 0, 7, 9}, {2, 0, 9, 9}},
        {{-2, -3, 12, 13},
         {100, 200, 114, 216},
         {0, 0, 9, 9},
         1,
         {0, 0, 9, 9},
         {102, 203, 111, 212}},
        {{0, 0, 5, 5}, {1, 1, 6, 6}, {0, 0, 9, 9}, 1, {0, 0, 5, 5}, {1, 1, 6, 6}},
        {{20, 0, 25, 5}, {1, 1, 6, 6}, {0, 0, 9, 9}, 0, kEmpty, kEmpty},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rect);
        Rect rect = r.rect, paired = r.paired;
        EXPECT_EQ(clip3Rect(&rect, &paired, &r.clip), r.result);
        EXPECT_EQ(rect, r.rectOut);
        EXPECT_EQ(paired, r.pairedOut);
    }

    // The float form shifts by whole units only.
    RectF rect{-1.5f, 0, 9, 9}, paired{0, 0, 10.5f, 9}, clip{0, 0, 9, 9};
    EXPECT_EQ(clip3RectF(&rect, &paired, &clip), 1);
    // The shift of 1.5 is cut to 1, so rect keeps half a unit outside clip while paired moves by
    // exactly 1.
    EXPECT_EQ(rect, (RectF{-0.5f, 0, 9, 9}));
    EXPECT_EQ(paired, (RectF{1, 0, 10.5f, 9}));
    rect = RectF{0, 0, 11.75f, 9};
    paired = RectF{0, 0, 11.75f, 9};
    EXPECT_EQ(clip3RectF(&rect, &paired, &clip), 1);
    // 9 - 11.75 is -2.75, cut to -2, so both right edges stop at 9.75.
    EXPECT_EQ(rect, (RectF{0, 0, 9.75f, 9}));
    EXPECT_EQ(paired, (RectF{0, 0, 9.75f, 9}));
}

TEST(Rect, SubtractPieces) {
    struct Row {
        Rect a, b;
        int result;
        std::vector<Rect> pieces;
    };
    // The pieces are listed in the order subtractRect writes them: the low rows, the high rows,
    // then left and right. An empty list means b covers a, which still returns 1.
    const Row rows[] = {
        {{0, 0, 9, 9}, {3, 3, 6, 6}, 1, {{0, 0, 9, 2}, {0, 7, 9, 9}, {0, 3, 2, 6}, {7, 3, 9, 6}}},
        {{0, 0, 9, 9}, {0, 0, 9, 9}, 1, {}},
        {{0, 0, 9, 9}, {-5, -5, 20, 20}, 1, {}},
        {{0, 0, 9, 9}, {20, 20, 30, 30}, 1, {{0, 0, 9, 9}}},
        {{0, 0, 9, 9}, {10, 0, 12, 9}, 1, {{0, 0, 9, 9}}},
        {{0, 0, 9, 9}, {0, 0, 9, 4}, 1, {{0, 5, 9, 9}}},
        {{0, 0, 9, 9}, {5, 0, 9, 9}, 1, {{0, 0, 4, 9}}},
        {{0, 0, 9, 9}, {2, 4, 2, 4}, 1, {{0, 0, 9, 3}, {0, 5, 9, 9}, {0, 4, 1, 4}, {3, 4, 9, 4}}},
        // b reaching above and below a: the side pieces stay within a's rows.
        {{0, 0, 9, 9}, {3, -5, 6, 20}, 1, {{0, 0, 2, 9}, {7, 0, 9, 9}}},
        {{0, 0, 9, 9}, {3, 5, 6, 20}, 1, {{0, 0, 9, 4}, {0, 5, 2, 9}, {7, 5, 9, 9}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.b);
        Rect out[4];
        // No valid call yields -1, so a count that was never written cannot pass.
        int count = -1;
        EXPECT_EQ(subtractRect(&r.a, &r.b, out, &count), r.result);
        EXPECT_EQ(std::vector<Rect>(out, out + count), r.pieces);
    }

    // An empty a or b leaves output and count untouched.
    Rect a{0, 0, 9, 9}, out[4] = {{1, 2, 3, 4}};
    int count = 7;
    EXPECT_EQ(subtractRect(&kEmpty, &a, out, &count), 0);
    EXPECT_EQ(subtractRect(&a, &kEmpty, out, &count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(out[0], (Rect{1, 2, 3, 4}));
}

// Whatever b is, the pieces are disjoint and cover exactly a minus b.
TEST(Rect, SubtractCoversExactlyTheDifference) {
    // A fixed seed makes each run repeat the same trials with a given standard library.
    std::mt19937 rng(17);
    // The range extends past a on both sides, so b may stick out, miss a entirely or cover it.
    std::uniform_int_distribution<int> coord(-4, 13);
    const Rect a{0, 0, 9, 9};
    for (int trial = 0; trial < 2000; ++trial) {
        // Braces guarantee that the four draws happen from left to right.
        Rect b{coord(rng), coord(rng), coord(rng), coord(rng)};
        // Random corners can come out reversed, which subtractRect would treat as empty and answer
        // with 0. Once ordered, b holds at least one pixel, so the result must be 1.
        reorderRect(&b);
        Rect out[4];
        int count = -1;
        ASSERT_EQ(subtractRect(&a, &b, out, &count), 1);
        // The scan goes two pixels beyond the range of b on every side, so a piece spilling just
        // outside a is seen too.
        for (int y = -6; y <= 15; ++y)
            for (int x = -6; x <= 15; ++x) {
                // Counts the pieces that contain this pixel. A 2 would mean that pieces overlap,
                // and a 0 where want is 1 would mean a gap.
                int hits = 0;
                for (int i = 0; i < count; ++i)
                    hits += isPointInRect(&out[i], x, y);
                const int want = isPointInRect(&a, x, y) && !isPointInRect(&b, x, y);
                ASSERT_EQ(hits, want) << "b " << b << " at " << x << "," << y;
            }
    }
}

TEST(Rect, Conversions) {
    RectF f{0.2f, 0.2f, 3.8f, 3.8f};
    Rect r;
    EXPECT_EQ(*convertRectToInt(&f, &r), (Rect{1, 1, 3, 3}));
    EXPECT_EQ(*convertRectCeil(&f, &r), (Rect{0, 0, 4, 4}));
    // Negative coordinates tell floor and ceil apart from a plain cast: floor(-0.1) is -1 and
    // floor(-1.2) is -2, where a cast would give 0 and -1.
    f = RectF{-0.5f, -1.2f, 2.0f, -0.1f};
    EXPECT_EQ(*convertRectToInt(&f, &r), (Rect{0, -1, 2, -1}));
    EXPECT_EQ(*convertRectCeil(&f, &r), (Rect{-1, -2, 2, 0}));
    r = Rect{1, 1, 3, 3};
    EXPECT_EQ(*convertRectToFloat(&r, &f), (RectF{0.5f, 0.5f, 3.5f, 3.5f}));
    // A pixel rectangle survives the round trip; its cover grows by one pixel.
    Rect back;
    EXPECT_EQ(*convertRectToInt(&f, &back), (Rect{1, 1, 3, 3}));
    EXPECT_EQ(*convertRectCeil(&f, &back), (Rect{0, 0, 4, 4}));
}

TEST(Rect, Print) {
    char* text = nullptr;
    size_t len = 0;
    // open_memstream writes into a buffer it allocates itself. text and len are reliable only
    // after a flush or close, so fclose must come before the comparison, and the buffer is freed
    // afterwards.
    FILE* out = open_memstream(&text, &len);
    Rect r{0, 0, 9, 9};
    RectF f{0.5f, -1, 2, 3.25f};
    printRect(out, "a", &r);
    printRectF(out, "b", &f);
    std::fclose(out);
    EXPECT_EQ(std::string(text, len),
              "a [0,0]-[9,9]\nb [0.500000,-1.000000]-[2.000000,3.250000]\n");
    std::free(text);
}

} // namespace
