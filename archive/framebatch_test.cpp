// Frames moved in batches: how items are cut, the order of fills and drains, a move that stops
// (a failed fill, a drain that stops, an error raised while filling), the gathering write, and
// the transfer buffers.
#include "archive/fileio.h"
#include "archive/framebatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

TEST(FrameBatch, BatchesAreNeighbouringFramesUpToTheSize) {
    const size_t frame = 1000;
    struct Case {
        std::vector<unsigned long long> offsets;
        size_t maxBytes;
        std::vector<size_t> cuts;
    } cases[] = {
        {{}, 8000, {0}},
        {{0}, 8000, {0, 1}},
        {{0, 1000, 2000, 3000}, 8000, {0, 4}},
        {{0, 1000, 2000, 3000}, 2000, {0, 2, 4}},
        {{0, 1000, 2048, 3048, 9999}, 8000, {0, 2, 4, 5}}, // a gap, then another
        {{0, 1000, 2000}, 500, {0, 1, 2, 3}},              // smaller than a frame: one each
    };
    for (const Case& c : cases) {
        std::vector<FrameBatchItem> items;
        for (unsigned long long o : c.offsets)
            items.push_back({7, o});
        EXPECT_EQ(frameBatchCut(items, frame, c.maxBytes), c.cuts) << c.maxBytes;
    }
}

// Fills and drains see every batch once, in order, each drain after its fill, on the frames
// the fill put there; a move ends at the first failed fill or stopping drain.
TEST(FrameBatch, DrainsFollowFillsInOrderAndAMoveStopsWhereAnyStepFails) {
    const size_t slot = 64;
    std::vector<size_t> cuts = {0, 3, 5, 6, 9, 12};
    for (int failAt : {-1, 0, 2, 4}) {
        for (bool failFill : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "fail at " << failAt << (failFill ? " fill" : " drain"));
            std::vector<size_t> drained;
            const bool ok = frameBatchMove(
                cuts, slot,
                [&](size_t first, size_t count, uint8_t* buffer) {
                    if (failFill && failAt >= 0 && first == cuts[size_t(failAt)]) return false;
                    for (size_t k = 0; k < count; ++k)
                        buffer[k * slot] = uint8_t(first + k);
                    return true;
                },
                [&](size_t first, size_t count, uint8_t* buffer) {
                    for (size_t k = 0; k < count; ++k)
                        EXPECT_EQ(buffer[k * slot], uint8_t(first + k));
                    drained.push_back(first);
                    return failFill || failAt < 0 || first != cuts[size_t(failAt)];
                });
            std::vector<size_t> want;
            const size_t end = failAt < 0 ? cuts.size() - 1 : size_t(failAt) + (failFill ? 0 : 1);
            for (size_t b = 0; b < end; ++b)
                want.push_back(cuts[b]);
            EXPECT_EQ(ok, failAt < 0);
            EXPECT_EQ(drained, want);
        }
    }
}

TEST(FrameBatch, AnErrorRaisedWhileFillingIsRaisedInTheCaller) {
    int drains = 0;
    EXPECT_THROW(frameBatchMove(
                     {0, 1, 2, 3}, 16,
                     [](size_t first, size_t, uint8_t*) {
                         if (first == 1) throw std::runtime_error("disk gone");
                         return true;
                     },
                     [&](size_t, size_t, uint8_t*) { return ++drains, true; }),
                 std::runtime_error);
    EXPECT_EQ(drains, 1);
}

// Frames from slots wider than themselves land end to end in the file.
TEST(FrameBatch, AGatheringWriteLaysTheFramesEndToEnd) {
    testsupport::TempDir dir;
    const std::string path = (dir / "seg").string();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const size_t frame = 5, slot = 8, count = 300; // more than one call may take
    std::vector<uint8_t> buffer(slot * count, 0xEE);
    for (size_t k = 0; k < count; ++k)
        for (size_t i = 0; i < frame; ++i)
            buffer[k * slot + i] = uint8_t(k + i);
    ASSERT_TRUE(frameBatchWrite(fd, buffer.data(), slot, frame, count, 100));
    std::vector<uint8_t> back(frame * count);
    ASSERT_EQ(pread(fd, back.data(), back.size(), 100), ssize_t(back.size()));
    for (size_t k = 0; k < count; ++k)
        for (size_t i = 0; i < frame; ++i)
            ASSERT_EQ(back[k * frame + i], uint8_t(k + i)) << k << " " << i;
    close(fd);
}

size_t MappingCount() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    size_t n = 0;
    while (std::getline(maps, line))
        ++n;
    return n;
}

// The batch buffers: aligned for direct transfers, zero, every byte usable, and given back
// whole (a cut mapping that leaves pieces behind would grow the process by a huge page a move).
TEST(FrameBatch, TransferBuffersAreAlignedZeroAndGivenBackWhole) {
    const size_t huge = size_t(2) << 20;
    for (size_t bytes : {size_t(1), size_t(4096), huge - 1, huge, huge + 1, size_t(7464960)}) {
        SCOPED_TRACE(bytes);
        auto* p = static_cast<uint8_t*>(archiveBufferAlloc(bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % huge, 0u);
        size_t nonzero = 0;
        for (size_t i = 0; i < bytes; i += 4093)
            nonzero += p[i] != 0;
        EXPECT_EQ(nonzero + p[bytes - 1], 0u);
        std::memset(p, 0xA5, bytes);
        archiveBufferFree(p, bytes);
    }
    const size_t before = MappingCount();
    for (int i = 0; i < 40; ++i)
        archiveBufferFree(archiveBufferAlloc(size_t(7464960) + size_t(i) * 4096),
                          size_t(7464960) + size_t(i) * 4096);
    EXPECT_LE(MappingCount(), before + 2);
}

} // namespace
