// Paint memory wrappers: the pool-wide copy against memcpy on one, two and all processors, the
// free that clears, and the debug table's overflow and unknown-pointer messages.
#include "paint/paintmem.h"
#include "paint/paintbuf.h"

#include "base/settings.h"
#include "frame/colordepth.h"
#include "frames/memory.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct DebugOn {
    int saved = Debug;
    DebugOn() {
        Debug = 1;
        PaintMemTraceReset();
    }
    ~DebugOn() {
        Debug = saved;
        PaintMemTraceReset();
    }
};

TEST(PaintMem, CopyEqualsMemcpyForEveryLengthOnEveryPoolSize) {
    // A 2K frame of four 16-bit channels, and the lengths around the edges of the split.
    const size_t frame2k = size_t(2048) * 1556 * 8;
    std::vector<unsigned char> src(frame2k + 64);
    std::mt19937 rng(5);
    for (auto& b : src)
        b = (unsigned char)rng();
    for (int procs : {1, 2, 0}) {
        MpSession pool(procs);
        for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(4095), frame2k}) {
            for (size_t misalign : {size_t(0), size_t(3)}) {
                std::vector<unsigned char> got(length + 64, 0xEE), want(length + 64, 0xEE);
                memcpy(want.data() + misalign, src.data() + 1, length);
                p_memcpy(got.data() + misalign, src.data() + 1, length);
                ASSERT_EQ(got, want) << "length " << length << " on " << MpProcessors()
                                     << " processors, offset " << misalign;
            }
        }
    }
}

TEST(PaintMem, BufcpyCopiesOneFrameWhateverTheBufferSizes) {
    size_t saved = FrameBufferSize;
    FrameBufferSize = 100;
    std::vector<unsigned char> a(256, 1), b(256, 2);
    PaintBuffer src{}, dst{};
    FrameHeaderInit(&src.Fh, a.data(), CLR_FMT_RGBA, 8, 8, 8);
    FrameHeaderInit(&dst.Fh, b.data(), CLR_FMT_RGBA, 8, 8, 8);
    p_bufcpy(&dst, &src);
    EXPECT_EQ(b[99], 1);
    EXPECT_EQ(b[100], 2);
    FrameBufferSize = saved;
}

TEST(PaintMem, FreeClearsTheCallersPointerAndIgnoresNull) {
    DebugOn debug;
    testing::internal::CaptureStdout();
    char* p = p_strdup("brush");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PaintMemTracedCount(), 1);
    p_free(&p);
    EXPECT_EQ(p, nullptr);
    p_free(&p);                                  // null pointer
    p_freeAddress(nullptr);                      // null address
    EXPECT_EQ(PaintMemTracedCount(), 0);
    int* grown = static_cast<int*>(p_calloc(4, sizeof(int)));
    grown = static_cast<int*>(p_realloc(grown, 4096));
    EXPECT_EQ(PaintMemTracedCount(), 1); // the old pointer left the table, the new one came in
    p_free(&grown);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(PaintMem, DebugTableNamesUnknownPointersAndOverflowsAt4096) {
    void* early = malloc(8); // allocated before the debug switch: unknown to the table
    DebugOn debug;
    testing::internal::CaptureStdout();
    p_free(&early);
    std::string unknown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(early, nullptr);
    EXPECT_EQ(unknown.rfind("ERROR: Can't find pointer 0x", 0), 0u) << unknown;

    std::vector<void*> live;
    for (int i = 0; i < PAINT_MEM_TRACE_SLOTS; i++)
        live.push_back(p_malloc(1));
    testing::internal::CaptureStdout();
    void* extra = p_malloc(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: table overflow 4096\n");
    EXPECT_NE(extra, nullptr); // handed out all the same
    EXPECT_EQ(PaintMemTracedCount(), PAINT_MEM_TRACE_SLOTS);
    testing::internal::CaptureStdout();
    for (void*& p : live)
        p_free(&p);
    p_free(&extra); // never recorded: named when freed
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("ERROR: Can't find pointer", 0), 0u) << out;
    EXPECT_EQ(PaintMemTracedCount(), 0);
}

} // namespace
