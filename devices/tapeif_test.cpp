// The tape interface by block address, the drive's faults one by one, and frames written and
// read as the data-tape store does: runs of blocks at frame × blocks per frame.
#include "devices/tapescsi.h"
#include "devices/tapetest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Frame(size_t n, int frame) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t((i * 7 + size_t(frame) * 13 + (i >> 12)) & 0xFF);
    return v;
}

TEST(TapeIf, LocatesOnlyWhenTheTapeIsElsewhere) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(tapetest::OpenFixed(&d, drive), 0u);
    EXPECT_EQ(d.currentBlock, 0);
    const std::vector<uint8_t> src = Frame(20 * 8192, 0);
    std::vector<uint8_t> back(src.size());
    ASSERT_EQ(ScsiIfWrite(&d, 0, src.data(), 20), 0u);
    EXPECT_TRUE(drive.Commands(0x2B).empty()); // at block 0 already
    EXPECT_EQ(d.currentBlock, 20);
    ASSERT_EQ(ScsiIfRead(&d, 0, back.data(), 10), 0u);
    ASSERT_EQ(ScsiIfRead(&d, 10, back.data() + 10 * 8192, 10), 0u);
    EXPECT_EQ(drive.Commands(0x2B).size(), 1u); // the second read follows on
    EXPECT_TRUE(back == src);

    // Writing 0 blocks sends no WRITE and leaves the position.
    const size_t writes = drive.Commands(0x0A).size();
    EXPECT_EQ(ScsiIfWrite(&d, 20, src.data(), 0), 0u);
    EXPECT_EQ(drive.Commands(0x0A).size(), writes);
    EXPECT_EQ(d.currentBlock, 20);

    // After a failure the position is forgotten: the next read locates, even at the block the
    // handle last knew.
    ASSERT_TRUE(drive.Fault("08@4:check=3/11/00"));
    EXPECT_EQ(ScsiIfRead(&d, 20, back.data(), 1), 0x0766u); // nothing there: end of data
    EXPECT_EQ(d.currentBlock, -1);
    const size_t locates = drive.Commands(0x2B).size();
    ASSERT_EQ(ScsiIfRead(&d, 10, back.data(), 1), 0x1861u);
    EXPECT_EQ(drive.Commands(0x2B).size(), locates + 1);
    ASSERT_EQ(ScsiIfRead(&d, 10, back.data(), 1), 0u);
    EXPECT_EQ(drive.Commands(0x2B).size(), locates + 2);
    EXPECT_EQ(d.currentBlock, 11);
    ScsiIfClose(&d, nullptr);
}

TEST(TapeIf, OpenForcesFixedBlocksAndEndsWithTheTraceOff) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ScsiIfDebugOn();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ScsiIfOpen(&d, drive.link().c_str(), 1, nullptr), 0u);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(d.fixedBlock, 1); // although type 1 sets it off
    EXPECT_EQ(ScsiIfDebugEnableFlag, 0);
    EXPECT_EQ(d.currentBlock, 0);
    ScsiIfClose(&d, nullptr);
    EXPECT_EQ(d.request, nullptr);

    // A failed open: the position is unknown, the trace is off, the handle opens again.
    ScsiIfDebugOn();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ScsiIfOpen(&d, "/nonexistent/tape", 2, nullptr), uint32_t(kScsiSOpenError));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("ScsiLibOpen: dsopen(/nonexistent/tape) returned NULL"), std::string::npos);
    EXPECT_EQ(d.currentBlock, -1);
    EXPECT_EQ(ScsiIfDebugEnableFlag, 0);
    EXPECT_EQ(ScsiIfOpen(&d, drive.link().c_str(), 2, nullptr), 0u);
    ScsiIfClose(&d, nullptr);
}

// The drive's faults one by one: the code, what the drive saw, and the handle after.
TEST(TapeIf, FaultsOneByOne) {
    using Clock = std::chrono::steady_clock;
    {
        // BUSY twice, then GOOD: two back-offs of two seconds (sped up), one success.
        tapetest::Drive drive({"--fault", "00@1:busy=2"});
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
        const auto t0 = Clock::now();
        EXPECT_EQ(ScsiReqTestUnitReady(&d), 0u);
        EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(4));
        const std::vector<std::string> log = drive.Log();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(tapetest::Outcome(log[0]), "busy");
        EXPECT_EQ(tapetest::Outcome(log[1]), "busy");
        EXPECT_EQ(tapetest::Outcome(log[2]), "good 0");
        ScsiLibClose(&d);
    }
    {
        // Endless BUSY or RESERVATION CONFLICT: given up after three attempts.
        for (const char* f : {"00@1:busy=1000", "00@1:conflict=1000"}) {
            tapetest::Drive drive({"--fault", f});
            ASSERT_TRUE(drive.ready());
            ScsiDevice d;
            ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
            EXPECT_EQ(ScsiLibTestUnitReady(&d), f[5] == 'b' ? 0x8245u : 0x8345u);
            EXPECT_EQ(drive.Log().size(), 3u);
            ScsiLibClose(&d);
        }
    }
    {
        // Silence: the time-out code, and the handle serves the next command.
        tapetest::Drive drive({"--fault", "00@1:silence"});
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
        EXPECT_EQ(ScsiReqTestUnitReady(&d), 0x803Bu);
        EXPECT_EQ(ScsiReqInquiry(&d), 0u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d.inquiryData) + 8, 5), "ZINTH");
        ScsiLibClose(&d);
    }
    {
        // A dropped link: no selection on every attempt, and on every command after, until
        // the handle is opened again.
        tapetest::Drive drive({"--fault", "00@1:drop"});
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
        EXPECT_EQ(ScsiLibTestUnitReady(&d), 0x8036u);
        EXPECT_EQ(ScsiLibInquiry(&d), 0x8036u);
        EXPECT_EQ(drive.Log().size(), 1u);
        ScsiLibClose(&d);
        ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
        EXPECT_EQ(ScsiLibTestUnitReady(&d), 0u);
        ScsiLibClose(&d);
    }
    {
        // A short read counts only what came; by block address it is a failed read (the rest
        // of the buffer never came) and the position is forgotten.
        tapetest::Drive drive({"--fault", "08@1x2:short=4096"});
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(tapetest::OpenFixed(&d, drive), 0u);
        std::vector<uint8_t> b(2 * 8192, 0);
        ASSERT_EQ(ScsiIfWrite(&d, 0, b.data(), 2), 0u);
        int received = -1;
        ASSERT_EQ(ScsiLibRewind(&d), 0u);
        EXPECT_EQ(ScsiLibReadBlock(&d, b.data(), 2, 2 * 8192, 1, &received), 0u);
        EXPECT_EQ(received, 4096);
        EXPECT_EQ(tapetest::Outcome(drive.Commands(0x08).at(0)), "short 4096");
        EXPECT_EQ(ScsiIfRead(&d, 0, b.data(), 2), uint32_t(kScsiSReadError));
        EXPECT_EQ(d.currentBlock, -1);
        EXPECT_EQ(ScsiIfRead(&d, 0, b.data(), 2), 0u) << "the next read locates and reads";
        ScsiLibClose(&d);
    }
    {
        // MEDIUM ERROR in the third command of a 5000-block read: the first two chunks are in
        // the buffer, the position is forgotten, the next read locates.
        tapetest::Drive drive({"--fault", "08@3:check=3/11/00"});
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(tapetest::OpenFixed(&d, drive, 512), 0u);
        const std::vector<uint8_t> src = Frame(5000 * 512, 4);
        ASSERT_EQ(ScsiIfWrite(&d, 0, src.data(), 5000), 0u);
        std::vector<uint8_t> back(src.size(), 0);
        EXPECT_EQ(ScsiIfRead(&d, 0, back.data(), 5000), 0x1861u);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + 4094 * 512, src.begin()));
        EXPECT_EQ(d.currentBlock, -1);
        const size_t locates = drive.Commands(0x2B).size();
        EXPECT_EQ(ScsiIfRead(&d, 4094, back.data(), 906), 0u);
        EXPECT_EQ(drive.Commands(0x2B).size(), locates + 1);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + 906 * 512, src.begin() + 4094 * 512));
        ScsiLibClose(&d);
    }
    {
        // The end of the medium: the early warning completes the write and says so; past the
        // end nothing more goes on.
        tapetest::Drive drive({"--capacity", "1048576", "--early-warning", "500000"});
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(tapetest::OpenFixed(&d, drive), 0u);
        std::vector<uint8_t> b(70 * 8192, 1);
        EXPECT_EQ(ScsiIfWrite(&d, 0, b.data(), 64), 0x0400u); // NO SENSE, end of medium near
        EXPECT_EQ(drive.Index().size(), 64u);
        EXPECT_EQ(ScsiIfWrite(&d, 64, b.data(), 70), 0x0468u); // VOLUME OVERFLOW after 64
        EXPECT_EQ(drive.Index().size(), 128u);
        EXPECT_EQ(ScsiIfWrite(&d, 128, b.data(), 1), 0x0468u);
        EXPECT_EQ(drive.Index().size(), 128u);
        ScsiLibClose(&d);
    }
}

// Frames as the data-tape store keeps them: each frame a run of 8192-byte blocks at frame ×
// blocks per frame, one command a frame.
TEST(TapeIf, FramesAsTheDataTapeStoreWritesThem) {
    constexpr size_t kFrame = 720 * 576 * 2; // a PAL frame of 4:2:2 video
    constexpr int kPerFrame = int((kFrame + 8191) / 8192);
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(tapetest::OpenFixed(&d, drive), 0u);
    std::vector<uint8_t> buffer(size_t(kPerFrame) * 8192);
    for (int f = 0; f < 100; ++f) {
        const std::vector<uint8_t> src = Frame(kFrame, f);
        std::memcpy(buffer.data(), src.data(), kFrame);
        ASSERT_EQ(ScsiIfWrite(&d, f * kPerFrame, buffer.data(), kPerFrame), 0u) << f;
    }
    EXPECT_TRUE(drive.Commands(0x2B).empty());
    for (int f = 0; f < 100; ++f) {
        ASSERT_EQ(ScsiIfRead(&d, f * kPerFrame, buffer.data(), kPerFrame), 0u) << f;
        const std::vector<uint8_t> src = Frame(kFrame, f);
        ASSERT_EQ(std::memcmp(buffer.data(), src.data(), kFrame), 0) << f;
    }
    EXPECT_EQ(drive.Commands(0x2B).size(), 1u); // one for the run

    // A fault in the middle of a second run: its code, the frames before it on the tape.
    ASSERT_TRUE(drive.Fault("0a@150:check=3/0c/00"));
    uint32_t code = 0;
    int failed = -1;
    for (int f = 0; f < 100 && !code; ++f) {
        const std::vector<uint8_t> src = Frame(kFrame, f + 1000);
        std::memcpy(buffer.data(), src.data(), kFrame);
        code = ScsiIfWrite(&d, f * kPerFrame, buffer.data(), kPerFrame);
        if (code) failed = f;
    }
    EXPECT_EQ(code, 0x1761u);
    EXPECT_EQ(failed, 49);
    EXPECT_EQ(d.currentBlock, -1);
    const std::string image = drive.ImageBytes();
    const std::vector<std::string> index = drive.Index();
    ASSERT_EQ(index.size(), size_t(49 * kPerFrame)); // the data end after the last frame
    for (const int f : {0, 25, 48}) {
        unsigned long long off = 0;
        unsigned len = 0;
        ASSERT_EQ(std::sscanf(index[size_t(f * kPerFrame)].c_str(), "block %llu %u", &off, &len),
                  2);
        const std::vector<uint8_t> src = Frame(kFrame, f + 1000);
        EXPECT_EQ(image.compare(off, kFrame, reinterpret_cast<const char*>(src.data()), kFrame), 0)
            << f;
    }
    ScsiLibClose(&d);
}

} // namespace
