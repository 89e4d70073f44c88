// zinth on a screen of its own with the configuration naming the outside audio server: the
// program starts the simulated server itself, its console shows the audio start-up in order, and
// at Exit the server is asked to close, ends, and leaves no exchange block behind.
#include "app/screentest.h"

#include <gtest/gtest.h>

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

} // namespace
