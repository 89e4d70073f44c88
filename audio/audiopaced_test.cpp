// The local audio layer against a sink that plays in real time: a private sound server with a
// null sink (scripts/pulse-fixture), reached through ALSA's pulse plug-in; its monitor is the
// capture side, so what was played comes back through an input port.
#include "audio/audioport.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class PacedSink : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const std::string script = (testsupport::SourceDir() / "scripts/pulse-fixture").string();
        // The server lives as long as this test program.
        started_ = std::system(("ZINTH_PULSE_OWNER=" + std::to_string(getpid()) + " '" + script +
                                "' start '" + dir_->path().string() + "' >/dev/null")
                                   .c_str()) == 0;
        if (const char* old = std::getenv("ALSA_CONFIG_PATH")) old_ = old;
        setenv("ALSA_CONFIG_PATH", (dir_->path() / "asound.conf").c_str(), 1);
        ALreloadconfig();
        // A fresh sound server holds its first stream back a moment before it plays: spent
        // here, so that the tests time the pacing alone.
        if (started_) {
            if (ALport warm = ALopenport("warm", "w", nullptr)) {
                std::vector<int16_t> silence(1920 * 2 * 4, 0);
                ALwritesamps(warm, silence.data(), long(silence.size()));
                ALcloseport(warm);
            }
        }
    }
    static void TearDownTestSuite() {
        const std::string script = (testsupport::SourceDir() / "scripts/pulse-fixture").string();
        std::system(("'" + script + "' stop '" + dir_->path().string() + "'").c_str());
        if (old_.empty())
            unsetenv("ALSA_CONFIG_PATH");
        else
            setenv("ALSA_CONFIG_PATH", old_.c_str(), 1);
        ALreloadconfig();
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(started_) << "the private sound server did not start";
        ALresetparams();
        VideoFrameRate = 25.0f;
    }
    void TearDown() override {
        ALresetparams();
        VideoFrameRate = 29.97f;
    }
    static inline testsupport::TempDir* dir_ = nullptr;
    static inline bool started_ = false;
    static inline std::string old_;
};

std::vector<int16_t> SweptTone(long frames) {
    std::vector<int16_t> s(size_t(frames) * 2);
    for (long i = 0; i < frames; ++i) {
        double t = double(i) / 48000.0;
        int16_t v = int16_t(20000 * std::sin(2 * M_PI * (300 + 3000 * t) * t));
        s[size_t(2 * i)] = v;
        s[size_t(2 * i + 1)] = v;
    }
    return s;
}

TEST_F(PacedSink, PlayingTakesItsDurationPlusTheLatencyWithTheQueueHeldToThreeChunks) {
    using Clock = std::chrono::steady_clock;
    ALport port = ALopenport("paced", "w", nullptr);
    ASSERT_TRUE(port != nullptr);
    const long chunk = 1920 * 2, seconds = 3;
    const long queue = ALgetqueuesize(port);
    EXPECT_EQ(queue, 3 * chunk);
    const std::vector<int16_t> sound = SweptTone(48000 * seconds);
    long most = 0;
    // Pacing counts from the fourth write: the queue of three chunks is full before it, so
    // from its return on every write waits for a chunk to be played.
    Clock::time_point paced{};
    long pacedAt = -1, pacedLatency = 0;
    for (long at = 0; at < long(sound.size()); at += chunk) {
        ASSERT_EQ(ALwritesamps(port, sound.data() + at, chunk), 0);
        most = std::max(most, ALgetfilled(port));
        if (at == 3 * chunk) {
            paced = Clock::now();
            pacedAt = at + chunk;
            pacedLatency = ALgetlatency(port);
        }
    }
    ASSERT_GE(pacedAt, 0) << "no write ever waited: the sink does not pace";
    // What was written after that point is heard, less the queue's change, in real time.
    const double took = std::chrono::duration<double>(Clock::now() - paced).count();
    const long latency = ALgetlatency(port);
    ALcloseport(port); // plays out what is queued
    EXPECT_LE(most, queue);
    const double heard =
        double(long(sound.size()) - pacedAt - (latency - pacedLatency)) / 2 / 48000;
    EXPECT_NEAR(took, heard, 0.05)
        << "latency " << latency << " samples, paced from sample " << pacedAt;
}

// The port's word for when the queue is heard: closing a playing port plays out what is
// queued, and it returns then. A reading port, or none, has no such time.
TEST_F(PacedSink, TheHeardTimeIsWhenWhatIsQueuedHasPlayed) {
    ALport port = ALopenport("paced", "w", nullptr);
    ALport in = ALopenport("capture", "r", nullptr);
    ASSERT_TRUE(port != nullptr);
    ASSERT_TRUE(in != nullptr);
    EXPECT_EQ(ALgetheardtime(in), -1);
    EXPECT_EQ(ALgetheardtime(nullptr), -1);
    ALcloseport(in);
    const std::vector<int16_t> sound = SweptTone(48000);
    for (long at = 0; at < long(sound.size()); at += 1920 * 2)
        ASSERT_EQ(ALwritesamps(port, sound.data() + at, 1920 * 2), 0);
    const int64_t heard = ALgetheardtime(port);
    ALcloseport(port);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double late = double(int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - heard) / 1e9;
    EXPECT_NEAR(late, 0.0, 0.04) << "played out " << late << " s after the port said";
}

TEST_F(PacedSink, WhatIsPlayedComesBackThroughAnInputPort) {
    ALport out = ALopenport("play", "w", nullptr);
    ALport in = ALopenport("capture", "r", nullptr);
    ASSERT_TRUE(out != nullptr);
    ASSERT_TRUE(in != nullptr);
    const long chunk = 1920 * 2;
    const std::vector<int16_t> sound = SweptTone(12000);
    std::vector<int16_t> silence(size_t(chunk) * 4, 0), heard(size_t(chunk) * 20, 0);
    std::thread reader([&] {
        for (long at = 0; at < long(heard.size()); at += chunk)
            if (ALreadsamps(in, heard.data() + at, chunk) != 0) return;
    });
    ALwritesamps(out, silence.data(), long(silence.size()));
    for (long at = 0; at < long(sound.size()); at += chunk)
        ALwritesamps(out, sound.data() + at, chunk);
    ALwritesamps(out, silence.data(), long(silence.size()));
    reader.join();
    ALcloseport(out);
    ALcloseport(in);
    // Normalised cross-correlation of the left channel over every lag.
    auto left = [](const std::vector<int16_t>& s, long i) { return double(s[size_t(2 * i)]); };
    const long n = long(sound.size()) / 2, m = long(heard.size()) / 2;
    double energy = 0;
    for (long i = 0; i < n; ++i)
        energy += left(sound, i) * left(sound, i);
    double best = 0;
    long bestLag = -1;
    for (long lag = 0; lag + n <= m; lag += 1) {
        double dot = 0, e2 = 0;
        for (long i = 0; i < n; i += 4) {
            double h = left(heard, lag + i);
            dot += left(sound, i) * h;
            e2 += h * h;
        }
        double c = e2 > 0 ? dot / std::sqrt(energy / 4 * e2) : 0;
        if (c > best) best = c, bestLag = lag;
    }
    EXPECT_GT(best, 0.99) << "at lag " << bestLag;
    EXPECT_GE(bestLag, 0);
}

// A stream another program starts into the sink (paplay, asking no latency of its own) is heard
// on the monitor as it plays, from its first moments: an input started afresh then delivers a
// chunk at a time in real time, not nothing for a while and then sound from later on, which
// would put a recording's start that much after the sound it is meant to hold.
TEST_F(PacedSink, AStreamStartedByAnotherProgramIsHeardOnTheMonitorAsItPlays) {
    using Clock = std::chrono::steady_clock;
    const std::string server = "PULSE_SERVER=unix:" + (dir_->path() / "native").string();
    const std::vector<int16_t> tone = SweptTone(48000 * 4);
    testsupport::WriteFile(
        dir_->path() / "tone.raw",
        std::string(reinterpret_cast<const char*>(tone.data()), tone.size() * 2));
    const std::string pidFile = (dir_->path() / "paplay.pid").string();
    ASSERT_EQ(
        std::system((server +
                     " sh -c 'paplay --raw --format=s16le --rate=48000 --channels=2 "
                     "--device=zinth \"" +
                     (dir_->path() / "tone.raw").string() + "\" & echo $! > \"" + pidFile + "\"'")
                        .c_str()),
        0);
    const int player = std::atoi(testsupport::ReadFile(pidFile).c_str());
    ASSERT_GT(player, 0);
    bool playing = false;
    for (const auto until = Clock::now() + std::chrono::seconds(10);
         !playing && Clock::now() < until;) {
        FILE* p = popen((server + " pactl list short sink-inputs").c_str(), "r");
        char line[256];
        playing = p && std::fgets(line, sizeof line, p) != nullptr;
        if (p) pclose(p);
        if (!playing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ALport in = playing ? ALopenport("capture", "r", nullptr) : nullptr;
    if (!in) kill(player, SIGTERM);
    ASSERT_TRUE(playing) << "paplay's stream never reached the sound server";
    ASSERT_TRUE(in != nullptr);
    // Started afresh, as a capture does at its first picture: what the input held goes.
    ASSERT_EQ(ALdiscardinput(in), 0);
    const auto from = Clock::now();
    const long chunk = 1920 * 2, chunks = 25;
    std::vector<int16_t> heard(static_cast<size_t>(chunk), 0);
    double first = -1;
    long loud = 0;
    for (long i = 0; i < chunks; ++i) {
        ASSERT_EQ(ALreadsamps(in, heard.data(), chunk), 0);
        if (first < 0) first = std::chrono::duration<double>(Clock::now() - from).count();
        for (long k = 0; k < chunk; ++k)
            loud += std::abs(heard[size_t(k)]) > 1000;
    }
    const double took = std::chrono::duration<double>(Clock::now() - from).count();
    ALcloseport(in);
    kill(player, SIGTERM);
    EXPECT_LT(first, 0.3) << "the first chunk came " << first << " s after the input started";
    EXPECT_NEAR(took, double(chunks) / 25, 0.3) << "a second of sound took " << took << " s";
    EXPECT_GT(loud, chunk * chunks / 2) << "the tone is what was heard";
}

} // namespace
