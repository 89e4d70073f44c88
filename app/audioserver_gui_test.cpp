// zinth on a screen of its own with the configuration naming the outside audio server: the
// program starts the simulated server itself, its console shows the audio start-up in order, and
// at Exit the server is asked to close, ends, and leaves no exchange block behind. And a server
// reached through a fault injector that turns its reply bad: each kind is error 233 on the
// message line, the program goes on, and the Audio page says it goes on without sound.
#include "app/screentest.h"
#include "audio/aiff.h"
#include "audio/servertest.h"
#include "testsupport/peerprocess.h"
#include "testsupport/tcpfaultproxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

TEST_F(ProgramOnScreen, WithTheAudioServerConfiguredTheProgramRunsItsServerAndEndsIt) {
    const std::string server = (testsupport::BinDir() / "sim-audioserver").string();
    fs::create_directories(home / "audiostore");
    fs::create_directories(home / "audio");
    testsupport::WriteFile(home / "audioserver.cfg",
                           "store " + (home / "audiostore").string() + "\nlog " +
                               (home / "audioserver.log").string() + "\n");
    const fs::path cfg = home / "cfg/default.cfg";
    // The later AudioDevice line is the one that counts.
    testsupport::WriteFile(cfg, testsupport::ReadFile(cfg) +
                                    "\nAudioDevice \"Zozuv\", \"48000HZ\"\nAudioServer \"" +
                                    server + "\"\n");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Settle();
    EXPECT_TRUE(fs::exists(home / "run/audioserver.exchange"));
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    ASSERT_EQ(z.wait(20), 0) << z.out() << z.err();

    const std::string said = z.out();
    const std::string stars(79, '*');
    const std::vector<std::string> inOrder = {"AUDIO      : Zozuv, at 48000HZ",
                                              "AUDIO      : Calling audio server " + server,
                                              "AUDIO      : Initialising Zozuv Engine",
                                              stars,
                                              "AUDIO      : Mounting Zozuv engine to " +
                                                  (home / "audio").string(),
                                              stars,
                                              "AUDIO      : Zozuv engine successfully initialised"};
    size_t at = 0;
    for (const std::string& line : inOrder) {
        const size_t found = said.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n--- in ---\n" << said;
        at = found + line.size();
    }
    // The server was asked to close (request kind 99, one cell) and went with the program; its
    // exchange block went too.
    const std::string log = testsupport::ReadFile(home / "audioserver.log");
    EXPECT_NE(log.find(" 0063000000000000\n< "), std::string::npos) << log;
    // The server is the last side to leave the block, so it may go a moment after the program.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(home / "run/audioserver.exchange"); }, 10));
    auto serverRuns = [&] {
        for (const auto& proc : fs::directory_iterator("/proc")) {
            std::error_code e;
            if (fs::read_symlink(proc.path() / "exe", e) == fs::path(server) &&
                testsupport::ReadFile(proc.path() / "environ")
                        .find("ZINTH_HOME=" + home.path().string()) != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(WaitUntil([&] { return !serverRuns(); }, 10));
}

TEST_F(ProgramOnScreen, ABadReplyOfTheAudioServerIsAnErrorAndTheProgramGoesOnWithoutIt) {
    using testsupport::TcpFault;
    const struct Case {
        const char* what;
        TcpFault fault;
    } cases[] = {
        // The other kinds (255 and 0 cells, silence) are the audio tests' own.
        {"a 200-cell header", {TcpFault::SET_BYTE, 0, 200}},
        {"an unsynchronised acknowledgement", {TcpFault::SET_BYTE, -7, 66}},
        {"a reply cut short", {TcpFault::CUT, 12, 0}},
    };
    env.push_back(DrawnItemsEnv());
    const fs::path cfg = home / "cfg/default.cfg";
    const std::string plain = testsupport::ReadFile(cfg);
    testsupport::WriteFile(cfg, plain + "\nAudioDevice \"Zozuv\", \"48000HZ\"\n");
    fs::create_directories(home / "audio");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir store;
        testsupport::PeerProcess server({(testsupport::BinDir() / "sim-audioserver").string(),
                                         "--port", "0", "--store", store.path().string(), "--log",
                                         (store / "requests.log").string()});
        ASSERT_TRUE(server.ready());
        testsupport::TcpFaultProxy proxy(std::atoi(server.readyWords().c_str()),
                                         audiotest::WholeReply);
        ASSERT_TRUE(proxy.ready());
        std::vector<std::string> with = env;
        with.push_back("REMOTE_SAM=127.0.0.1:" + std::to_string(proxy.port()));
        fs::remove(home / ".log");
        ZinthProcess z({"-m"}, with);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        PressLogged(330, 892, "[Effects]");
        PressLogged(160, 562, "[Editing]");
        ASSERT_TRUE(Drawn(760, 650, 140, 44)) << "the Audio button";
        PressLogged(830, 672, "[Audio]");
        Settle();
        ASSERT_TRUE(Drawn(310, 900, 140, 44)) << "Monitor";
        proxy.Arm(c.fault);
        PressLogged(380, 922, "[Monitor]");
        ASSERT_TRUE(WaitFor(home / ".log", "AUDIO : The audio server connection failed", 10))
            << Log();
        EXPECT_TRUE(proxy.applied());
        Settle();
        EXPECT_TRUE(z.running()) << z.out() << z.err();
        EXPECT_EQ(Log().find("terminate called"), std::string::npos) << Log();
        EXPECT_EQ(z.err().find("terminate called"), std::string::npos) << z.err();
        // Back on the page: it says so, and the lost server is asked nothing more.
        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(830, 672, "[Audio]");
        Settle();
        soak::DrawnList list;
        ASSERT_TRUE(WaitUntil([&] {
            return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
                   list.message.rfind("AUDIO : No audio server (", 0) == 0;
        })) << list.message;
        PressLogged(380, 922, "[Monitor]");
        Settle();
        EXPECT_EQ(proxy.bytesAfterFault(), 0);
        for (int page = 0; page < 3; ++page) // Audio, Editing, Effects
            PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
}

// The Audio page through the server: a recording made on the page shows in the waveforms (the
// store's samples), Save writes it out before the clip is given it, and Return asks once: a
// second Return is the answer no and leaves for the Editing page, the clip's own track kept.
TEST_F(ProgramOnScreen, OnTheServerARecordingShowsSavesAndIsAskedAboutOnce) {
    const std::string server = (testsupport::BinDir() / "sim-audioserver").string();
    fs::create_directories(home / "audiostore");
    fs::create_directories(home / "audio");
    // The server records from a tone: two seconds of 440 Hz at 48 kHz.
    AiffSound tone;
    tone.channels = 2;
    tone.rate = 48000;
    tone.frames = 96000;
    for (long i = 0; i < tone.frames; ++i)
        for (int c = 0; c < 2; ++c)
            tone.samples.push_back(
                int16_t(std::lround(12000 * std::sin(2 * M_PI * 440 * i / 48000.0))));
    ASSERT_EQ(AiffWrite((home / "tone.aiff").c_str(), tone), AIFF_OK);
    testsupport::WriteFile(home / "audioserver.cfg",
                           "store " + (home / "audiostore").string() + "\nlog " +
                               (home / "audioserver.log").string() + "\nsource " +
                               (home / "tone.aiff").string() + "\n");
    const fs::path cfg = home / "cfg/default.cfg";
    testsupport::WriteFile(cfg, testsupport::ReadFile(cfg) +
                                    "\nAudioDevice \"Zozuv\", \"48000HZ\"\nAudioServer \"" +
                                    server + "\"\n");
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    MakeBarsWithTone();
    SelectTheFirstReelsClipOnTheAudioPage();
    Settle();
    // The light pixels of the left waveform display (its strip; the cells are black, green, red).
    auto stripPixels = [&] {
        const Shot shot = Capture();
        int n = 0;
        for (int y = 560; y < 730 && shot; ++y)
            for (int x = 10; x < 1010; ++x) {
                const uint8_t* p = shot->At(x, (screenHeight - 2) - y);
                n += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        return n;
    };
    // Ten frames from the server's input.
    TypeValue(110, 822, "[Rec. frames 0]", "10");
    ASSERT_TRUE(Drawn(760, 850, 140, 44)) << "Record";
    PressLogged(830, 872, "[Record]");
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return stripPixels() > 400; }))
        << "the recording's waveform is not drawn: " << stripPixels() << " light pixels\n"
        << z.out();

    // Saved before Confirm: the take as an AIFF file of the audio folder.
    ASSERT_TRUE(Drawn(320, 750, 300, 44)) << "Save";
    Press(470, 772);
    Settle();
    TypeName("take");
    const fs::path saved = home / "audio/take.aiff";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(saved); }))
        << "nothing saved; the message line says: " << Listed().message << "\n"
        << z.out();
    AiffSound back;
    if (fs::exists(saved)) {
        ASSERT_EQ(AiffRead(saved.c_str(), &back), AIFF_OK);
        EXPECT_GT(back.frames, 0);
    }
    EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Audio"; })) << Listed().page;
    Settle();

    // Return asks; Return again answers no and goes to the Editing page, asked nothing more.
    Press(ExitX, ButtonY);
    EXPECT_TRUE(WaitUntil([&] {
        const soak::DrawnList list = Listed();
        return list.confirm && list.message.rfind("AUDIO : Press Confirm", 0) == 0;
    })) << Listed().message;
    Press(ExitX, ButtonY);
    EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Editing" && !Listed().confirm; }))
        << Listed().page << ": " << Listed().message;
    Settle();
    EXPECT_EQ(Log().find("No previous menu"), std::string::npos) << Log();
    for (int page = 0; page < 2; ++page) // to Effects, Main
        PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// A server with nothing on its input (no source, tone or line) keeps nothing of a recording:
// Record ends in error 227 on the message line, the frame count goes back to 0 rather than show
// a take of the frames asked for, and the waveforms stay those of the clip's own track.
TEST_F(ProgramOnScreen, OnTheServerARecordingKeptByNothingIsAnErrorAndNoTake) {
    const std::string server = (testsupport::BinDir() / "sim-audioserver").string();
    fs::create_directories(home / "audiostore");
    fs::create_directories(home / "audio");
    testsupport::WriteFile(home / "audioserver.cfg",
                           "store " + (home / "audiostore").string() + "\nlog " +
                               (home / "audioserver.log").string() + "\n");
    const fs::path cfg = home / "cfg/default.cfg";
    testsupport::WriteFile(cfg, testsupport::ReadFile(cfg) +
                                    "\nAudioDevice \"Zozuv\", \"48000HZ\"\nAudioServer \"" +
                                    server + "\"\n");
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    MakeBarsWithTone();
    SelectTheFirstReelsClipOnTheAudioPage();
    Settle();
    const Shot before = Capture();
    ASSERT_TRUE(before);
    TypeValue(110, 822, "[Rec. frames 0]", "10");
    ASSERT_TRUE(Drawn(760, 850, 140, 44)) << "Record";
    PressLogged(830, 872, "[Record]");
    EXPECT_TRUE(WaitUntil([&] {
        return Listed().message.rfind("AUDIO : The audio server kept nothing of the recording",
                                      0) == 0;
    })) << "the message line says: "
        << Listed().message << "\n"
        << z.out();
    EXPECT_NE(Listed().message.find(":AES_Capture:AES_Capture: no take"), std::string::npos)
        << Listed().message;
    Settle();
    // The waveform strip shows what it showed before the recording (the clip's own track).
    const Shot after = Capture();
    ASSERT_TRUE(after);
    int changed = 0;
    for (int y = 560; y < 730; ++y)
        for (int x = 10; x < 1010; ++x) {
            const uint8_t* p = before->At(x, (screenHeight - 2) - y);
            const uint8_t* q = after->At(x, (screenHeight - 2) - y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    EXPECT_LT(changed, 50) << "the waveforms changed after a recording that kept nothing";
    EXPECT_EQ(z.out().find("Created Recorded Soft Audio Clip"), std::string::npos) << z.out();
    for (int page = 0; page < 3; ++page) // to Editing, Effects, Main
        PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
