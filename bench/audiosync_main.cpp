// audiosync_bench: one run of sound against picture for bench/audio-sync. Starts the workstation
// on a private X server with a fresh home, the standard asked for (PAL or NTSC), the local audio
// device playing into the sound server the script started (its paced null sink) and recording
// from a file: a clip of SMPTE bars as long as asked (at most the 1000 frames the Processing
// page makes) is made on the Processing page, its track
// is recorded on the Audio page from a file of 2 ms clicks, one at the first sample of every 25th
// frame, and the clip is played once through from the Play page, from the disk or from memory,
// with Audio sync on or off. The player's picture log and the play task's sound log (the
// environment names them) land in the output folder, with the clicks' file beside them.
//
// Environment: ZINTH_SYNC_OUT (the output folder), ZINTH_SYNC_PULSE (the sound server's folder,
// as scripts/pulse-fixture start left it), ZINTH_SYNC_STANDARD (PAL or NTSC), ZINTH_SYNC_MEMORY
// and ZINTH_SYNC_AUDIOSYNC (0 or 1), ZINTH_SYNC_SECONDS (the clip's length, 40 by default).
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace screentest;

std::string Setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

class AudioSync : public ProgramOnScreen {};

// The first pair of frame f (from 1) at 48 kHz, as the player places it: 25 frames a second, or
// 30000/1001 for NTSC.
int64_t FramePair(int64_t f, bool ntsc) {
    return ntsc ? (f - 1) * 48000 * 1001 / 30000 : (f - 1) * 48000 / 25;
}

TEST_F(AudioSync, PlayOnce) {
    const fs::path out = Setting("ZINTH_SYNC_OUT", "");
    const fs::path pulse = Setting("ZINTH_SYNC_PULSE", "");
    ASSERT_FALSE(out.empty() || pulse.empty()) << "ZINTH_SYNC_OUT and ZINTH_SYNC_PULSE";
    fs::create_directories(out);
    const bool ntsc = Setting("ZINTH_SYNC_STANDARD", "PAL") == "NTSC";
    const bool memory = Setting("ZINTH_SYNC_MEMORY", "0") == "1";
    const bool sync = Setting("ZINTH_SYNC_AUDIOSYNC", "1") == "1";
    // The Processing page makes at most 1000 frames: 40 s at 25 frames a second.
    const int seconds = std::atoi(Setting("ZINTH_SYNC_SECONDS", "40").c_str());
    const int frames = std::min(1000, int(std::floor(seconds * (ntsc ? 30000.0 / 1001.0 : 25.0))));
    UseStandard(ntsc ? "NTSC" : "PAL");

    // The clicks, a second longer than the clip.
    std::vector<int16_t> clicks(size_t(48000) * (seconds + 1) * 2, 0);
    for (int f = 1; f <= frames; f += 25)
        for (int64_t p = FramePair(f, ntsc); p < FramePair(f, ntsc) + 96; ++p)
            clicks[size_t(2 * p)] = clicks[size_t(2 * p + 1)] = 20000;
    testsupport::WriteFile(
        out / "clicks.raw",
        std::string(reinterpret_cast<const char*>(clicks.data()), clicks.size() * 2));
    testsupport::WriteFile(
        home / "asound.conf",
        "pcm.syncplay { type pulse; server \"unix:" + (pulse / "native").string() +
            "\"; device \"zinth\"; }\npcm.nullpcm { type null; }\n"
            "pcm.synccapture { type file; slave.pcm \"nullpcm\"; file "
            "\"/dev/null\"; infile \"" +
            (out / "clicks.raw").string() +
            "\"; format \"raw\"; }\n"
            "pcm.!default { type asym; playback.pcm \"syncplay\"; "
            "capture.pcm \"synccapture\"; }\n");
    fs::remove(out / "picture.log");
    fs::remove(out / "sound.log");
    env.push_back("ALSA_CONFIG_PATH=" + (home / "asound.conf").string());
    env.push_back("ZINTH_PICTURE_LOG=" + (out / "picture.log").string());
    env.push_back("ZINTH_SOUND_LOG=" + (out / "sound.log").string());

    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // The bars, as many frames as the clip's seconds hold.
    MakeBarsWithTone(frames);
    // Its track: the clicks recorded on the Audio page, kept with Return and Confirm.
    PressLogged(160, 562, "[Editing]");
    PressLogged(830, 672, "[Audio]");
    Settle();
    PressLogged(80, 922, "[Select]");
    Press(640, 265);
    ASSERT_TRUE(WaitFor(home / ".log", "SMPTE bars 100", 10)) << Log();
    Settle();
    TypeValue(110, 822, "[Rec. frames", std::to_string(frames));
    // The recording reads the file as fast as it comes, redrawing as it goes: its press is
    // waited for, never repeated.
    Press(830, 872);
    ASSERT_TRUE(WaitForCount("[Record]", 300)) << Log();
    Settle(300);
    Press(ExitX, ButtonY);
    Press(ConfirmX, ButtonY);
    ASSERT_TRUE(WaitFor(home / ".log", "Editing", 30)) << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]"); // to Effects
    PressLogged(ExitX, ButtonY, "[Return]"); // to Main
    // The Play page on the clip: its source and Audio sync as asked, then Play once through.
    PressLogged(200, 892, "[Play]");
    Settle();
    if (memory) {
        Press(1045, 192);
        Settle(600);
    }
    if (sync) {
        Press(925, 132);
        Settle();
    }
    const size_t before = Count("PlayForwards");
    Press(665, 252);
    ASSERT_TRUE(WaitForCount("PlayForwards", seconds + 60, before + 1)) << Log();
    // The loop ends after the last picture: the sound's log is written once its task ends.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(out / "picture.log"); }, seconds + 60));
    Settle(120);
    PressLogged(ExitX, ButtonY, "EndPlay");
    ExitFromMain(z);
    EXPECT_TRUE(fs::exists(out / "sound.log")) << z.out() << z.err();
    testsupport::WriteFile(out / "program.out", z.out() + z.err());
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
