// Tests of the video cable: frames sent at one end and received by their stamp at the other, the
// ring's reach, cables of another size refused, and the colour conversions at its ends.
#include "platform/videocable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

using platform::VideoCable;

namespace {

constexpr int W = 8, H = 4;

std::vector<unsigned char> Frame(int mark) {
    std::vector<unsigned char> f(W * H * 2);
    for (size_t i = 0; i < f.size(); i++)
        f[i] = static_cast<unsigned char>(mark * 7 + i);
    return f;
}

// Two mappings of one cable file, as the programs at its two ends have them.
void OpenBothEnds(const std::string& path, VideoCable& out, VideoCable& in) {
    std::string why;
    ASSERT_TRUE(out.Open(path, W, H, &why)) << why;
    ASSERT_TRUE(in.Open(path, W, H, &why)) << why;
}

TEST(VideoCable, FramesArriveByTheirStampWhileTheRingHoldsThem) {
    testsupport::TempDir dir;
    const std::string path = (dir / "cable").string();
    VideoCable out, in; // two mappings of one file, as two programs have them
    std::string why;
    ASSERT_TRUE(out.Open(path, W, H, &why)) << why;
    ASSERT_TRUE(in.Open(path, W, H, &why)) << why;
    std::vector<unsigned char> got(W * H * 2);
    uint64_t stamp = 99;
    EXPECT_FALSE(in.Receive(0, got.data())) << "nothing was sent yet";
    EXPECT_FALSE(in.ReceiveAtOrBefore(100, got.data(), &stamp));
    EXPECT_FALSE(in.LastStamp(&stamp));

    // Frames at every other count, from 100.
    for (int i = 0; i < VideoCable::kSlots + 2; i++)
        out.Send(100 + 2 * i, Frame(i).data());
    ASSERT_TRUE(in.LastStamp(&stamp));
    EXPECT_EQ(stamp, uint64_t(100 + 2 * (VideoCable::kSlots + 1)));
    struct Case {
        uint64_t ask;
        bool exact;     // Receive finds it
        int atOrBefore; // the frame ReceiveAtOrBefore gives, -1 none
    } cases[] = {
        {102, false, -1}, // overwritten by the ring: gone, and nothing older is left
        {104, true, 2},   // the oldest frame the ring holds
        {106, true, 3},   {107, false, 3}, // between two frames: the earlier one
        {118, true, 9},   {500, false, 9}, // past the last: the last
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ask);
        EXPECT_EQ(in.Receive(k.ask, got.data()), k.exact);
        if (k.exact) {
            EXPECT_EQ(got, Frame(k.atOrBefore));
        }
        const bool any = in.ReceiveAtOrBefore(k.ask, got.data(), &stamp);
        EXPECT_EQ(any, k.atOrBefore >= 0);
        if (!any) continue;
        EXPECT_EQ(stamp, uint64_t(100 + 2 * k.atOrBefore));
        EXPECT_EQ(got, Frame(k.atOrBefore));
    }
}

TEST(VideoCable, AFrameSentAgainWithItsStampReplacesTheOneBefore) {
    // A sender that moves its picture within a count (a recorder stepped between two clock
    // ticks) sends a second frame with the count's stamp: both ways of asking give the later.
    testsupport::TempDir dir;
    const std::string path = (dir / "cable").string();
    VideoCable out, in;
    std::string why;
    ASSERT_TRUE(out.Open(path, W, H, &why)) << why;
    ASSERT_TRUE(in.Open(path, W, H, &why)) << why;
    std::vector<unsigned char> got(W * H * 2);
    uint64_t stamp = 0;
    for (int wrap = 0; wrap < VideoCable::kSlots; wrap++) { // the pair at every place of the ring
        SCOPED_TRACE(wrap);
        const uint64_t at = 10 + uint64_t(wrap);
        out.Send(at, Frame(1).data());
        out.Send(at, Frame(2).data());
        ASSERT_TRUE(in.Receive(at, got.data()));
        EXPECT_EQ(got, Frame(2));
        ASSERT_TRUE(in.ReceiveAtOrBefore(at + 5, got.data(), &stamp));
        EXPECT_EQ(stamp, at);
        EXPECT_EQ(got, Frame(2));
    }
}

// A receiver waiting for a stamp: at once when the cable carried it (or a later one) already,
// the time given when nothing that late comes, and woken by the frame that brings it, from
// another mapping of the file as a peer's sends are, long before the time runs out.
// A frame's timecode word travels with it in its slot: the one received is the frame's own,
// a frame sent without one carries none, and a frame held on (none newer sent) keeps its word.
TEST(VideoCable, EachFrameCarriesItsOwnTimecode) {
    testsupport::TempDir dir;
    VideoCable out, in;
    OpenBothEnds((dir / "cable").string(), out, in);
    std::vector<unsigned char> got(W * H * 2);
    for (int i = 0; i < 4; i++)
        out.Send(10 + i, Frame(i).data(), i == 2 ? -1 : 0x00000A00 + i);
    int code = 99;
    uint64_t stamp = 0;
    ASSERT_TRUE(in.Receive(11, got.data(), &code));
    EXPECT_EQ(code, 0x0A01);
    ASSERT_TRUE(in.Receive(12, got.data(), &code));
    EXPECT_EQ(code, -1);
    // Nothing sent at 14 or 15: the frame of 13 and its word.
    ASSERT_TRUE(in.ReceiveAtOrBefore(15, got.data(), &stamp, &code));
    EXPECT_EQ(stamp, 13u);
    EXPECT_EQ(code, 0x0A03);
    EXPECT_EQ(got, Frame(3));
}

TEST(VideoCable, AWaitForAStampEndsWithTheFrameThatBringsIt) {
    testsupport::TempDir dir;
    const std::string path = (dir / "cable").string();
    VideoCable out, in;
    ASSERT_NO_FATAL_FAILURE(OpenBothEnds(path, out, in));
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    Clock::time_point t = Clock::now();
    EXPECT_FALSE(in.WaitForStamp(0, 0.05)) << "nothing was sent";
    EXPECT_GE(seconds(t), 0.04);
    out.Send(5, Frame(5).data());
    EXPECT_TRUE(in.WaitForStamp(4, 0));
    EXPECT_TRUE(in.WaitForStamp(5, 0));
    t = Clock::now();
    EXPECT_FALSE(in.WaitForStamp(6, 0.05)) << "only stamp 5 came";
    EXPECT_GE(seconds(t), 0.04);
    std::thread sender([&] {
        VideoCable peer;
        std::string why;
        if (!peer.Open(path, W, H, &why)) return;
        for (uint64_t stamp = 6; stamp <= 7; ++stamp)
            peer.Send(stamp, Frame(int(stamp)).data());
    });
    t = Clock::now();
    EXPECT_TRUE(in.WaitForStamp(7, 30));
    EXPECT_LT(seconds(t), 10) << "the send did not wake the wait";
    sender.join();
    uint64_t stamp = 0;
    ASSERT_TRUE(in.LastStamp(&stamp));
    EXPECT_EQ(stamp, 7u);
}

// A sender in step with the receiver that holds the cable: a burst of frames (a clock that
// jumps) waits for the receiver instead of overwriting frames it has not taken, so a slow
// receiver gets every one; with nobody holding the cable, after the holder lets go, or when the
// holder's process is gone, the sender never waits.
TEST(VideoCable, ASenderInStepWaitsForTheHoldersFramesAndNeverForAnAbsentOne) {
    testsupport::TempDir dir;
    const std::string path = (dir / "cable").string();
    VideoCable out, in;
    ASSERT_NO_FATAL_FAILURE(OpenBothEnds(path, out, in));
    for (uint64_t k = 0; k < 3 * VideoCable::kSlots; ++k)
        EXPECT_TRUE(out.WaitForReceiver(k, 0)) << "nobody holds the cable";

    const uint64_t from = 50, n = 4 * VideoCable::kSlots;
    in.HoldFrom(from);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        VideoCable peer;
        std::string why;
        if (!peer.Open(path, W, H, &why)) return;
        for (uint64_t k = from; k < from + n; ++k) {
            if (!peer.WaitForReceiver(k, 30)) return;
            peer.Send(k, Frame(int(k)).data());
        }
        sent = true;
    });
    std::vector<unsigned char> got(W * H * 2);
    for (uint64_t k = from; k < from + n; ++k) {
        ASSERT_TRUE(in.WaitForStamp(k, 30)) << k;
        if (k % 5 == 0) // a receiver that is slow now and then
            std::this_thread::yield();
        ASSERT_TRUE(in.Receive(k, got.data())) << "frame " << k << " was overwritten";
        EXPECT_EQ(got, Frame(int(k)));
        in.Took(k);
    }
    sender.join();
    EXPECT_TRUE(sent);
    // The ring is full of frames taken: the next may come at once.
    EXPECT_TRUE(out.WaitForReceiver(from + n, 0));
    EXPECT_FALSE(out.WaitForReceiver(from + n + VideoCable::kSlots, 0.01))
        << "a frame the holder has not asked for yet would be overwritten";
    in.Release();
    EXPECT_TRUE(out.WaitForReceiver(from + n + VideoCable::kSlots, 0));

    // A holder whose process ended without letting go.
    const pid_t child = fork();
    if (child == 0) {
        VideoCable c;
        std::string why;
        if (c.Open(path, W, H, &why)) c.HoldFrom(0);
        _exit(0); // the mapping goes, the hold stays in the file
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(out.WaitForReceiver(1000, 0)) << "the holder's process is gone";
}

TEST(VideoCable, RefusesACableOfAnotherSizeOrNoCable) {
    testsupport::TempDir dir;
    VideoCable a, b;
    std::string why;
    ASSERT_TRUE(a.Open((dir / "cable").string(), W, H, &why)) << why;
    EXPECT_FALSE(b.Open((dir / "cable").string(), W, H + 2, &why));
    EXPECT_NE(why.find("8x4 frames"), std::string::npos) << why;
    testsupport::WriteFile(dir / "junk", std::string(4096, 'j'));
    EXPECT_FALSE(b.Open((dir / "junk").string(), W, H, &why));
    EXPECT_NE(why.find("not a video cable"), std::string::npos) << why;
    EXPECT_FALSE(b.Open((dir / "odd").string(), 7, H, &why)) << "UYVY needs an even width";
    EXPECT_FALSE(b.IsOpen());
}

TEST(VideoCable, ColoursSurviveTheTripThroughUyvy) {
    struct Case {
        unsigned char r, g, b;
    } cases[] = {{0, 0, 0},   {255, 255, 255}, {128, 128, 128}, {255, 0, 0},
                 {0, 255, 0}, {0, 0, 255},     {200, 150, 30},  {16, 235, 128}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.r) << "," << int(k.g) << "," << int(k.b));
        const unsigned char rgb[6] = {k.r, k.g, k.b, k.r, k.g, k.b};
        unsigned char uyvy[4], back[6];
        platform::RgbToUyvy(rgb, 2, 1, uyvy);
        platform::UyvyToRgb(uyvy, 2, 1, back);
        for (int i = 0; i < 6; i++)
            EXPECT_LE(std::abs(back[i] - rgb[i]), 3) << i;
    }
    // Video levels: black and white at 16 and 235 in luma, grey without colour.
    const unsigned char levels[6] = {0, 0, 0, 255, 255, 255};
    unsigned char uyvy[4];
    platform::RgbToUyvy(levels, 2, 1, uyvy);
    EXPECT_EQ(uyvy[1], 16);
    EXPECT_EQ(uyvy[3], 235);
    EXPECT_EQ(uyvy[0], 128);
    EXPECT_EQ(uyvy[2], 128);
}

// Every UYVY sample triple gives the RGB of the Rec. 601 integer formulas, clamped, on both
// pixels of a pair (each with its own luma): the whole range, the clamps at both ends included.
TEST(VideoCable, EveryUyvySampleGivesTheRgbOfTheFormulas) {
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    std::vector<unsigned char> uyvy(256 * 4), rgb(256 * 6);
    int wrong = 0;
    for (int u = 0; u < 256 && wrong < 10; u++)
        for (int v = 0; v < 256 && wrong < 10; v++) {
            // A row of 256 pairs: pair y has the luma y and 255 - y.
            for (int y = 0; y < 256; y++) {
                unsigned char* q = uyvy.data() + y * 4;
                q[0] = (unsigned char)u;
                q[1] = (unsigned char)y;
                q[2] = (unsigned char)v;
                q[3] = (unsigned char)(255 - y);
            }
            platform::UyvyToRgb(uyvy.data(), 512, 1, rgb.data());
            for (int p = 0; p < 512; p++) {
                const int y = p % 2 ? 255 - p / 2 : p / 2;
                const int c = 298 * (y - 16), du = u - 128, dv = v - 128;
                const int want[3] = {clamp((c + 409 * dv + 128) >> 8),
                                     clamp((c - 100 * du - 208 * dv + 128) >> 8),
                                     clamp((c + 516 * du + 128) >> 8)};
                for (int ch = 0; ch < 3; ch++)
                    if (rgb[size_t(p) * 3 + ch] != want[ch] && ++wrong <= 10)
                        ADD_FAILURE()
                            << "y " << y << " u " << u << " v " << v << " channel " << ch << ": "
                            << int(rgb[size_t(p) * 3 + ch]) << " for " << want[ch];
            }
        }
}

} // namespace
