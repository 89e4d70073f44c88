/*
 * Checks the depth state, the format tables and the parity rule against rows of expected values
 * worked out by hand. The depth, line width and video settings are globals that outlive a test, so
 * tests set the depth they need first, and the parity test puts its settings back. Two kinds of
 * check run in child processes: the state before any depth is set, and the calls that must stop
 * the program.
 */
#include "base/videostandard.h"
#include "frame/colordepth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The depth state is process-wide: the checks of a fresh process run in a re-executed child.
TEST(ColourDepth, EverythingIsZeroBeforeTheFirstSetDepth) {
    // The fast style would only fork, and the child would inherit any depth set by earlier tests.
    // Here the child starts the program anew and reaches this statement with untouched globals.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports its verdict through the exit code alone. The 32-bit format already has its
    // 4 bytes, since its size does not depend on the depth.
    EXPECT_EXIT(
        {
            bool ok = ClrGetBitPerChnl() == 0 && ClrGetLmt() == 0 && ClrGetRes() == 0 &&
                      _ClrBitPerChnl == 0;
            for (int fmt = 1; fmt <= 9; ++fmt)
                ok = ok && ClrGetBytePerPixel(fmt) == (fmt == CLR_FMT_INT32 ? 4 : 0);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ColourDepth, DepthStateFollowsSetDepth) {
    ClrSetDepth(8, 720);
    EXPECT_EQ(ClrGetBitPerChnl(), 8);
    EXPECT_EQ(_ClrBitPerChnl, 8);
    EXPECT_EQ(ClrGetRes(), 256);
    EXPECT_EQ(ClrGetLmt(), CLR_LMT_8);
    ClrSetDepth(12, 0);
    EXPECT_EQ(ClrGetBitPerChnl(), 12);
    EXPECT_EQ(ClrGetRes(), 4096);
    EXPECT_EQ(ClrGetLmt(), CLR_LMT_12);

    // Width 0 kept the line width of 720.
    std::vector<char> buffer(722 * 6 + 1);
    // The buffer reaches just past the farthest offset checked, so the computed addresses stay
    // inside it. Pixel (2, 1) at width 720 has index 722, at 6 bytes each for 12-bit RGB.
    char* b = buffer.data();
    EXPECT_EQ(static_cast<char*>(ClrGetPixPos(b, CLR_FMT_RGB, 2, 1)) - b, 722 * 6);
    EXPECT_EQ(static_cast<char*>(ClrGetPixel(b, CLR_FMT_RGBA, 3)) - b, 3 * 8);
    ClrSetDepth(8, 100);
    // The width of 100 has replaced 720: 5 + 2 * 100 = 205, at one byte per pixel.
    EXPECT_EQ(static_cast<char*>(ClrGetPixPos(b, CLR_FMT_MONO, 5, 2)) - b, 205);
}

TEST(ColourDepth, FormatTable) {
    struct Row {
        int fmt, channels, bytes8, bytes12;
    };
    // Format 2 keeps 4 bytes at both depths while the others double. For format 9 the bytes are
    // those of a group covering two pixels.
    const Row rows[] = {
        {1, 1, 1, 2}, {2, 1, 4, 4}, {3, 3, 3, 6}, {4, 3, 3, 6}, {5, 3, 3, 6},
        {6, 4, 4, 8}, {7, 4, 4, 8}, {8, 4, 4, 8}, {9, 4, 4, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fmt);
        ClrSetDepth(8, 0);
        EXPECT_EQ(ClrGetBytePerPixel(r.fmt), r.bytes8);
        ClrSetDepth(12, 0);
        EXPECT_EQ(ClrGetBytePerPixel(r.fmt), r.bytes12);
        EXPECT_EQ(ClrGetNbOfChnl(r.fmt), r.channels);
        EXPECT_EQ(ClrGetNbOfElements(r.fmt), r.channels);
    }
}

TEST(ColourDepth, ChannelSlotsAndOffsets) {
    struct Row {
        int fmt, selector, slot;
    };
    // Formats 1 and 2 accept even alpha and give slot 0. Alpha or all channels of a three-channel
    // format would stop the program, so those pairs are left to the death test.
    const Row rows[] = {
        {1, CLR_RED, 0},   {1, CLR_ALPHA, 0}, {2, CLR_ALL, 0},    {3, CLR_RED, 0},
        {3, CLR_GREEN, 1}, {4, CLR_BLUE, 2},  {5, CLR_COLOUR, 0}, {6, CLR_RED, 0},
        {7, CLR_GREEN, 1}, {8, CLR_BLUE, 2},  {6, CLR_ALPHA, 3},  {6, CLR_COLOUR, 0},
        {8, CLR_ALL, 0},
    };
    for (int depth : {8, 12}) {
        ClrSetDepth(depth, 0);
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << depth << " " << r.fmt << " " << r.selector);
            EXPECT_EQ(ClrGetChnlIndex(r.fmt, r.selector), r.slot);
            // A slot becomes bytes through the container size: alpha in slot 3 lies at byte 3 with
            // 8 bits and at byte 6 with 12.
            EXPECT_EQ(ClrGetChnlOffset(r.fmt, r.selector), r.slot * (depth == 8 ? 1 : 2));
        }
    }
}

TEST(ColourDepth, BufferLayouts) {
    ClrSetDepth(12, 0);
    // Starting at -1 shows that the calls really write the results.
    int first = -1, count = -1;
    EXPECT_EQ(ClrGetBufLayoutPix(CLR_FMT_RGB, 10, &first), 6);
    EXPECT_EQ(first, 60);
    // Five pixels of 4 * 2 bytes are 40 bytes, and the run starts after two pixels, at byte 16.
    EXPECT_EQ(ClrGetBufLayoutMem(CLR_FMT_RGBA, 2, 5, &first), 40);
    EXPECT_EQ(first, 16);
    // The result is the size of one element, 2 bytes. The start is 3 * 6 = 18 and the count 7 * 3
    // = 21.
    EXPECT_EQ(ClrGetBufLayoutAllChnl(CLR_FMT_RGB, 3, 7, &first, &count), 2);
    EXPECT_EQ(first, 18);
    EXPECT_EQ(count, 21);
    // The out pointers are optional.
    EXPECT_EQ(ClrGetBufLayoutMem(CLR_FMT_MONO, 2, 5, nullptr), 10);
    ClrSetDepth(8, 0);
    // Four groups of four elements make 16; the null offset is skipped while the count is still
    // written.
    EXPECT_EQ(ClrGetBufLayoutAllChnl(CLR_FMT_UYVY, 1, 4, nullptr, &count), 1);
    EXPECT_EQ(count, 16);
}

TEST(ColourDepth, CommonFormat) {
    struct Row {
        int a, b, common;
    };
    // The result is the group's code, not the input's: two HLS buffers (4, 4) give 3. A
    // three-channel format with a four-channel one gives 3 in either order.
    const Row rows[] = {
        {1, 1, 1}, {2, 2, 2}, {3, 5, 3}, {4, 4, 3}, {3, 6, 3},
        {7, 5, 3}, {5, 8, 3}, {6, 8, 6}, {8, 7, 6},
    };
    ClrSetDepth(12, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << " " << r.b);
        // Reset for each row, so that a zero left by the row before cannot pass for a written one.
        int offA = -1, offB = -1;
        EXPECT_EQ(ClrGetCommonFmt(r.a, r.b, &offA, &offB), r.common);
        // The colour channels of a four-channel pixel start at its first slot.
        EXPECT_EQ(offA, 0);
        EXPECT_EQ(offB, 0);
    }
}

TEST(ColourDepth, FloatTables) {
    // Setting 8 bits is enough for all three tables, as they are built together.
    ClrSetDepth(8, 0);
    EXPECT_EQ(_Clr8toFloat[0], 0.0f);
    EXPECT_EQ(_Clr8toFloat[255], 1.0f);
    // The expected value repeats the table's own steps, a division in double and then one rounding
    // to float, so exact equality can be asked for.
    EXPECT_EQ(_Clr8toFloat[128], static_cast<float>(128.0 / 255.0));
    EXPECT_EQ(_Clr12toFloat[4095], 1.0f);
    EXPECT_EQ(_Clr12toFloat[1000], static_cast<float>(1000.0 / 4095.0));
    EXPECT_EQ(_Clr16toFloat[65535], 1.0f);
    EXPECT_EQ(_Clr16toFloat[257], static_cast<float>(257.0 / 65535.0));
}

TEST(ColourDepth, VideoFieldParity) {
    struct Row {
        short field;
        int standard, dominance, parity;
    };
    // Fields 3 and 0 follow the rule of field 2. For field 0 under PAL with dominance 1 the steps
    // are second = 1, 1 - 1 = 0 and 0 ^ 1 = 1.
    const Row rows[] = {
        {1, VIDEO_STANDARD_NTSC, 0, 0},
        {1, VIDEO_STANDARD_NTSC, 1, 1},
        {1, VIDEO_STANDARD_PAL, 0, 1},
        {1, VIDEO_STANDARD_PAL, 1, 0},
        {2, VIDEO_STANDARD_NTSC, 0, 1},
        {2, VIDEO_STANDARD_NTSC, 1, 0},
        {2, VIDEO_STANDARD_PAL, 0, 0},
        {2, VIDEO_STANDARD_PAL, 1, 1},
        {3, VIDEO_STANDARD_NTSC, 0, 1},
        {0, VIDEO_STANDARD_PAL, 1, 1},
        {1, 2, 0, 1},
        {2, 7, 1, 1},
    };
    // Both settings are shared with the rest of the process. A failed EXPECT does not leave the
    // test, so the restore at the end is still reached.
    const int standard = VideoStandard, dominance = VideoFieldDominance;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.field << " " << r.standard << " " << r.dominance);
        VideoStandard = r.standard;
        VideoFieldDominance = r.dominance;
        EXPECT_EQ(VideoFieldParity(r.field), r.parity);
    }
    VideoStandard = standard;
    VideoFieldDominance = dominance;
}

TEST(ColourDepthDeathTest, CodesOutsideTheTablesStopTheProgram) {
    // With the fast style the child is forked at the checked statement, so it already has the
    // depth of 8 bits set below.
    GTEST_FLAG_SET(death_test_style, "fast");
    ClrSetDepth(8, 0);
    int a, b;
    // The calls are wrapped in lambdas so that none runs until its turn inside a child process.
    // The pair 9 and 9 shows that equal codes are not enough: UYVY belongs to no common layout.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"depth 10", [] { ClrSetDepth(10, 0); }},
        {"format 0", [] { ClrGetBytePerPixel(0); }},
        {"format 10", [] { ClrGetNbOfChnl(10); }},
        {"slot of UYVY", [] { ClrGetChnlIndex(CLR_FMT_UYVY, CLR_RED); }},
        {"alpha of RGB", [] { ClrGetChnlOffset(CLR_FMT_RGB, CLR_ALPHA); }},
        {"all of YUV", [] { ClrGetChnlIndex(CLR_FMT_YUV, CLR_ALL); }},
        {"selector 3", [] { ClrGetChnlIndex(CLR_FMT_RGBA, 3); }},
        {"common 3 and 1", [&] { ClrGetCommonFmt(3, 1, &a, &b); }},
        {"common 9 and 9", [&] { ClrGetCommonFmt(9, 9, &a, &b); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // The pattern asks for the source file name and the assertion text, so a crash for another
        // reason does not pass. The parent survives each death and goes on to the next case.
        EXPECT_DEATH(call(), "colordepth\\.cpp.*Assertion");
    }
}

} // namespace
