// Tests of the frame clock: the stepped mode's moves, the count carried across mode and rate
// changes, real-time frames at the video rates, a clock shared with another process through its
// file, and the files that are refused.
#include "platform/frameclock.h"

#include <chrono>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

using platform::FrameClock;

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST(FrameClock, SteppedMovesOnlyWhenWaitedOrStepped) {
    FrameClock c;
    c.SetStepped(true);
    const uint64_t start = c.Count();
    EXPECT_EQ(c.Count(), start) << "a stepped clock stands still on its own";
    EXPECT_EQ(c.WaitNext(), start + 1);
    EXPECT_EQ(c.WaitNext(), start + 2);
    c.Step(10);
    EXPECT_EQ(c.Count(), start + 12);
    // A request to jump when a count is reached fires once, on the wait that reaches it.
    c.StepWhen(start + 14, 100);
    EXPECT_EQ(c.WaitNext(), start + 13);
    EXPECT_EQ(c.WaitNext(), start + 114);
    EXPECT_EQ(c.WaitNext(), start + 115);
    // One already reached fires at once.
    c.StepWhen(start, 5);
    EXPECT_EQ(c.Count(), start + 120);
    // A follower waiting on a count already passed returns at once, one waiting beyond it
    // wakes when a step takes the clock there.
    EXPECT_EQ(c.WaitAbove(start), start + 120);
    std::thread stepper([&] { c.Step(3); });
    EXPECT_EQ(c.WaitAbove(start + 122), start + 123);
    stepper.join();
    EXPECT_EQ(c.WaitAbove(start + 500, 0.05), start + 123) << "the timeout returns the count";
}

TEST(FrameClock, CountNeverGoesBackAcrossModeAndRateChanges) {
    FrameClock c;
    c.SetRate(1000);
    c.WaitAbove(c.Count() + 20);
    const uint64_t before = c.Count();
    c.SetStepped(true);
    const uint64_t held = c.Count();
    EXPECT_GE(held, before);
    c.Step(50);
    c.SetStepped(false);
    EXPECT_GE(c.Count(), held + 50) << "real time goes on from the stepped count";
    const uint64_t atChange = c.Count();
    c.SetRate(25);
    EXPECT_GE(c.Count(), atChange);
    EXPECT_LE(c.Count(), atChange + 1);
    c.SetRate(0);
    c.SetRate(-3);
    EXPECT_DOUBLE_EQ(c.Rate(), 25.0) << "a rate of 0 or below is refused";
}

TEST(FrameClock, RealTimeFramesAtTheVideoRates) {
    struct Case {
        double rate;
    } cases[] = {{25.0}, {30.0}, {30000.0 / 1001.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rate);
        FrameClock c;
        c.SetRate(k.rate);
        EXPECT_NEAR(c.Rate(), k.rate, 1e-9) << "the rate is held exactly";
        // Each wait ends on the next frame, and frames come no faster than the rate.
        const uint64_t first = c.WaitNext();
        const auto t0 = std::chrono::steady_clock::now();
        uint64_t last = first;
        for (int i = 0; i < 3; i++) {
            const uint64_t n = c.WaitNext();
            EXPECT_GE(n, last + 1);
            last = n;
        }
        const double took = Seconds(std::chrono::steady_clock::now() - t0);
        // Measured from when the first wait came back, which a loaded machine may make late
        // by up to a frame.
        EXPECT_GE(took, double(last - first - 1) / k.rate);
    }
}

TEST(FrameClock, SharedWithAnotherProcessThroughItsFile) {
    testsupport::TempDir dir;
    const std::string path = (dir / "clock").string();
    FrameClock mine;
    std::string why;
    ASSERT_TRUE(mine.Open(path, &why)) << why;
    EXPECT_EQ(mine.Path(), path);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the clock file is the user's alone";
    mine.SetStepped(true);
    const uint64_t start = mine.Count();
    // The peer follows the clock: it waits for frames the program's waits make, and its own
    // handle sees the mode and count this one set.
    const pid_t child = fork();
    if (child == 0) {
        FrameClock peer;
        std::string w;
        if (!peer.Open(path, &w) || !peer.Stepped()) _exit(10);
        const uint64_t got = peer.WaitAbove(start + 2, 10.0);
        _exit(got == start + 3 ? 0 : 11);
    }
    ASSERT_GT(child, 0);
    for (int i = 0; i < 3; i++)
        mine.WaitNext();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A second handle in this process sees the same clock.
    FrameClock again;
    ASSERT_TRUE(again.Open(path, &why)) << why;
    EXPECT_EQ(again.Count(), start + 3);
    mine.Close();
    EXPECT_FALSE(mine.Stepped()) << "closed, the clock is this object's own again";
}

TEST(FrameClock, RefusesFilesThatAreNotClocks) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "short", "abc");
    testsupport::WriteFile(dir / "wrong", std::string(80, 'x'));
    FrameClock good;
    std::string why;
    ASSERT_TRUE(good.Open((dir / "good").string(), &why)) << why;
    ASSERT_EQ(symlink((dir / "good").c_str(), (dir / "link").c_str()), 0);
    mkdir((dir / "dir").c_str(), 0700);
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {{"short", "not a frame clock"},
                 {"wrong", "not a frame clock"},
                 {"link", "a symbolic link"},
                 {"dir", "directory"},
                 {"missing/clock", "No such file"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FrameClock c;
        c.SetStepped(true);
        why.clear();
        EXPECT_FALSE(c.Open((dir / k.name).string(), &why));
        EXPECT_NE(why.find(k.why), std::string::npos) << why;
        EXPECT_TRUE(c.Stepped()) << "the clock in use before stays in use";
    }
}

} // namespace
