// Captures through the engine's subsystems on the software board: the board's raw frames go
// straight into the destination clip's own slots, the post-process turns them into the clip's
// frames and proxies in place, and a pass whose input overflows ends with what it wrote.
#include "base/videostandard.h"
#include "frame/colordepth.h"
#include "framestore/partitionmanager.h"
#include "platform/videoboardtest.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "tasks/mptest.h"
#include "video/enginegltest.h"
#include "video/engineio.h"
#include "video/enginepipe.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int AtOnce() {
    return 0;
} // the first frame is the one at the reference

class EngineCapture : public boardtest::BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        VideoStandard = VIDEO_STANDARD_PAL;
        VideoInputFormat = 9; // SERIAL1
        VideoFieldDominance = 0;
        VideoBufferX = 0;
        VideoBufferY = 0;
        ClrSetDepth(8, 0);
    }
    void TearDown() override {
        DestinationClipPtr = nullptr;
        VideoInputFormat = 6;
        BoardTest::TearDown();
    }
    ClipRecord* Destination(int n) {
        ClipRecord* c = ReelAllocateClip(0, 0, -1);
        for (int i = 0; i < n; ++i) {
            ClipAllocateFrames(c, 1);
            ClipFramePtr->No = allocFreeFrame();
        }
        DestinationClipPtr = c;
        return c;
    }
    ClipStoreForTest store{200};
    MpSession session{2};
};

TEST_F(EngineCapture, RawFramesGoIntoTheClipsSlotsAndArePostProcessedInPlace) {
    constexpr int n = 30;
    ClipRecord* clip = Destination(n);
    platform::ProgramFrameClock().SetStepped(false); // the board at video rate
    sender.Start(VideoBoardCablePath(true, 1));

    const int r = ImpactVideoCaptureSubSystemCreate(n, n, 0, AtOnce);
    ASSERT_EQ(r, 831488);
    ASSERT_EQ(ImpactVideoCaptureSubSystemStart(), 0);
    EXPECT_EQ(ImpactVideoCaptureSubSystemWait(nullptr), n);
    EXPECT_EQ(ImpactVideoCaptureSubSystemAssessCompletionStatus(), 0);
    EXPECT_EQ(ImpactVideoCaptureSubSystemDestroy(), 0);

    // The raw frames lie inside the clip's own slots, and frame k carries the first code + k.
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const libio::KQPartitionTable* pt = pm->getPartitionTable();
    DirectFromDiskFrameSource reader(r, 0, n);
    ASSERT_TRUE(reader.places.ok());
    std::vector<unsigned char> raw(static_cast<size_t>(r));
    std::vector<int> codes;
    for (int k = 0; k < n; ++k) {
        const uint32_t first = reader.places.list()[k];
        bool inside = false;
        for (int j = 0; j < n; ++j) {
            const uint32_t slot = pt->framestart + uint32_t(clip->table[j].No) * pt->frameblocksize;
            inside |= first >= slot && first < slot + pt->frameblocksize;
        }
        EXPECT_TRUE(inside) << k;
        ASSERT_EQ(BlockRead(raw.data(), first, reader.places.rawBlocks(), pt->framestepsize), 0);
        codes.push_back(boardtest::Luma(raw.data()));
    }
    for (int k = 1; k < n; ++k)
        EXPECT_EQ(codes[k], 32 + (codes[0] - 32 + k) % 180) << k;

    // The post-process in the video area of a window of the frame's size.
    EngineGlWindow window(FrameWidth, FrameHeight);
    ASSERT_TRUE(window.ok);
    ASSERT_EQ(ImpactVideoCapturePostProcessSubSystemCreate(n, r), 0);
    ASSERT_EQ(ImpactVideoCapturePostProcessSubSystemStart(), 0);
    EXPECT_EQ(ImpactVideoCapturePostProcessSubSystemWait(), 0);
    EXPECT_EQ(ImpactVideoCapturePostProcessSubSystemDestroy(), 0);
    std::vector<unsigned char> proxy(pm->getProxyBufferByteSize()), own(proxy.size()),
        stored(size_t(pt->proxyblocksize) * GetDiskBlockSize());
    for (int k : {0, 1, 17, n - 1}) {
        // A flat grey of the tape's luma: BT.601 studio range to full range.
        const int grey = std::clamp(int((codes[k] - 16) * 255.0 / 219.0 + 0.5), 0, 255);
        std::vector<uint8_t> f = ClipStoreForTest::Read(clip, k);
        int worst = 0;
        for (size_t i = 0; i < size_t(FrameWidth) * FrameHeight * 3; ++i)
            worst = std::max(worst, std::abs(int(f[i]) - grey));
        EXPECT_LE(worst, 2) << "frame " << k;
        // Its proxy is the framestore's own proxy of the frame.
        ASSERT_EQ(pm->GenerateProxyOnly(f.data(), own.data(), ProxyType), 0);
        ASSERT_EQ(BlockRead(stored.data(),
                            pt->proxystart + uint32_t(clip->table[k].No) * pt->proxyblocksize,
                            pt->proxyblocksize, pt->proxystepsize),
                  0);
        EXPECT_EQ(0, std::memcmp(stored.data(), own.data(),
                                 std::min(stored.size(), size_t(pm->getUnpackProxyByteSize()))))
            << "proxy " << k;
    }
}

} // namespace
