/*
 * Checks frame header arithmetic and the framestore depth table against literal expected values.
 * The two meet in the CodeTable test: for codes from FRAMES_DEPTH_DEFAULT up, a header built from
 * the code's format and depth must get the same row stride as the code itself. The death tests
 * then pass formats, depths and codes outside the tables and expect an assertion report from the
 * matching source file. The tests share no state, so their order does not matter.
 */
#include "frame/framehead.h"
#include "frame/framesdepth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

TEST(FrameHeader, InitFillsEveryField) {
    struct Row {
        int fmt, depth, width, height;
        int inc, rowInc;
    };
    // RGB at 8 bits and width 5 takes 15 bytes, padded to 16, while width 4 takes exactly 12.
    // INT32 keeps 4 bytes per pixel even at depth 12.
    const Row rows[] = {
        {CLR_FMT_RGB, 8, 5, 3, 3, 16},   {CLR_FMT_RGB, 8, 4, 3, 3, 12},
        {CLR_FMT_RGBA, 12, 5, 2, 8, 40}, {CLR_FMT_UYVY, 8, 5, 2, 4, 20},
        {CLR_FMT_UYVY, 12, 3, 2, 8, 24}, {CLR_FMT_MONO, 8, 5, 2, 1, 8},
        {CLR_FMT_MONO, 16, 5, 2, 2, 12}, {CLR_FMT_INT32, 12, 3, 2, 4, 12},
        {CLR_FMT_YUV, 16, 1, 1, 6, 8},   {CLR_FMT_HLSA, 8, 1, 1, 4, 4},
        {CLR_FMT_RGB, 8, 0, 0, 3, 0},
    };
    char pixels[1];
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.fmt << " " << r.depth << " " << r.width);
        FrameHeader fh;
        // A nonzero pattern in every byte makes a field that was left unset, such as outside, show
        // up as a mismatch instead of passing by chance.
        std::memset(&fh, 0x5a, sizeof fh);
        EXPECT_EQ(FrameHeaderInit(&fh, pixels, r.fmt, r.depth, r.width, r.height), &fh);
        EXPECT_EQ(fh.buffer, pixels);
        EXPECT_EQ(fh.fmt, r.fmt);
        EXPECT_EQ(fh.depth, r.depth);
        EXPECT_EQ(fh.width, r.width);
        EXPECT_EQ(fh.height, r.height);
        EXPECT_EQ(fh.inc, r.inc);
        EXPECT_EQ(fh.rowInc, r.rowInc);
        EXPECT_EQ(fh.size, r.rowInc * r.height);
        // For the 0 by 0 frame this is (0, 0, -1, -1), the same empty rectangle that clipping
        // writes.
        Rect whole{0, 0, r.width - 1, r.height - 1};
        EXPECT_TRUE(isRectEqual(&fh.active, &whole));
        EXPECT_EQ(fh.outside, 0);
    }
}

TEST(FrameHeader, PixelAddresses) {
    unsigned char pixels[64];
    FrameHeader fh;
    // Five pixels of 3 bytes pad to a stride of 16, so row 2 starts at byte 32.
    FrameHeaderInit(&fh, pixels, CLR_FMT_RGB, 8, 5, 3);
    EXPECT_EQ(FrameHeaderRow(&fh, 2), pixels + 32);
    EXPECT_EQ(FrameHeaderPixel(&fh, 4, 1), pixels + 16 + 12);
}

TEST(FramesDepth, CodeTable) {
    struct Row {
        int code, bytes, stride5, clrDepth, clrFormat, packed;
    };
    const Row rows[] = {
        {3, 3, 16, 8, CLR_FMT_RGB, 0},    {4, 4, 20, 8, CLR_FMT_RGBA, 0},
        {8, 8, 40, 12, CLR_FMT_RGB, 0},   {128, 8, 40, 12, CLR_FMT_RGB, 1},
        {129, 8, 40, 12, CLR_FMT_RGB, 1}, {130, 3, 16, 8, CLR_FMT_RGB, 0},
        {131, 4, 20, 8, CLR_FMT_RGBA, 0}, {132, 8, 40, 12, CLR_FMT_RGBA, 0},
        {133, 6, 32, 12, CLR_FMT_RGB, 1}, {134, 6, 32, 12, CLR_FMT_RGB, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(FramesDepthToMemoryBytes(r.code), r.bytes);
        EXPECT_EQ(FramesDepthToStride(5, r.code), r.stride5);
        // 720 is a multiple of 4, so no row of this width needs padding.
        EXPECT_EQ(FramesDepthToStride(720, r.code), 720 * r.bytes);
        EXPECT_EQ(FramesDepthToClrDepth(r.code), r.clrDepth);
        EXPECT_EQ(FramesDepthToClrFormat(r.code), r.clrFormat);
        EXPECT_EQ(FramesDepthIsPacked(r.code), r.packed);
        // The displayable codes hold exactly a frame header of their depth and format.
        if (r.code >= FRAMES_DEPTH_DEFAULT) {
            // Lower codes are skipped because 8, 128 and 129 spend 8 bytes on a 12-bit RGB pixel
            // where a header uses 6: at width 5 that is 40 bytes against 32.
            FrameHeader fh;
            FrameHeaderInit(&fh, nullptr, r.clrFormat, r.clrDepth, 5, 1);
            EXPECT_EQ(fh.rowInc, r.stride5);
        }
    }
    EXPECT_EQ(FramesDepthToMemoryBytes(FRAMES_DEPTH_DEFAULT), 3);
}

TEST(FramesDepthDeathTest, CodesOutsideTheTablesStopTheProgram) {
    // The fast style forks and runs the statement directly, without starting the test binary
    // again.
    GTEST_FLAG_SET(death_test_style, "fast");
    FrameHeader fh;
    const std::vector<std::pair<const char*, std::function<void()>>> frameheadCases = {
        {"format 0", [&] { FrameHeaderInit(&fh, nullptr, 0, 8, 4, 4); }},
        {"format 10", [&] { FrameHeaderInit(&fh, nullptr, 10, 12, 4, 4); }},
        {"depth 10", [&] { FrameHeaderInit(&fh, nullptr, CLR_FMT_RGB, 10, 4, 4); }},
        {"depth 0", [&] { FrameHeaderInit(&fh, nullptr, CLR_FMT_RGB, 0, 4, 4); }},
    };
    for (const auto& [name, call] : frameheadCases) {
        SCOPED_TRACE(name);
        // The pattern includes the source file name, so an assertion raised in another file would
        // not satisfy it.
        EXPECT_DEATH(call(), "framehead\\.cpp.*Assertion");
    }
    const std::vector<std::pair<const char*, std::function<void()>>> depthCases = {
        {"bytes of 0", [] { FramesDepthToMemoryBytes(0); }},
        {"stride of 135", [] { FramesDepthToStride(720, 135); }},
        {"depth of 5", [] { FramesDepthToClrDepth(5); }},
        {"format of 127", [] { FramesDepthToClrFormat(127); }},
        {"packed of -1", [] { FramesDepthIsPacked(-1); }},
    };
    for (const auto& [name, call] : depthCases) {
        SCOPED_TRACE(name);
        EXPECT_DEATH(call(), "framesdepth\\.cpp.*Assertion");
    }
}

} // namespace
