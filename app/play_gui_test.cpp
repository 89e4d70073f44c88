// The playback pages from the Main page, driven on a screen of its own: the System page switches
// the clips' time stamp and returns; Play with no clip at the centre of the destination reel
// says so and stays on the Main page.
#include "app/apprun.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

class PlayPagesOnScreen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(screen.display().empty()) << "no private X server";
        fs::copy(testsupport::HomeSourceDir(), home.path(), fs::copy_options::recursive);
        env = {"ZINTH_HOME=" + home.path().string(), "DISPLAY=" + screen.display(),
               "ZINTH_NO_REALTIME=1", "PATH=/usr/bin:/bin", "HOME=" + home.path().string()};
    }
    std::string Log() {
        return fs::exists(home / ".log") ? testsupport::ReadFile(home / ".log") : "";
    }
    size_t Count(const std::string& line) {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }
    bool WaitFor(const std::string& text, int seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // A press the program logs; repeated as an operator would while the program is busy.
    void PressLogged(int x, int y, const std::string& line) {
        const size_t before = Count(line);
        const std::string d = "DISPLAY=" + screen.display() + " xdotool ";
        for (int attempt = 0; attempt < 4 && Count(line) <= before; ++attempt) {
            Shell(d + "mousemove " + std::to_string(x) + " " + std::to_string(1023 - y) +
                  " mousedown 1 sleep 0.2 mouseup 1");
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (Count(line) <= before && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_GT(Count(line), before) << line << " not logged:\n" << Log();
    }

    PrivateScreen screen;
    testsupport::TempDir home;
    std::vector<std::string> env;
};

TEST_F(PlayPagesOnScreen, SystemPageAndPlayWithoutAClip) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(WaitFor("Start-up complete", 30)) << z.out() << z.err();

    PressLogged(60, 692, "[System]");
    PressLogged(320, 900, "[Frames]");
    PressLogged(110, 900, "[No stamp]");
    PressLogged(1210, 32, "[Return]");

    PressLogged(60, 742, "[Play]");
    EXPECT_TRUE(WaitFor("no clip at the centre of the reel", 10)) << Log();
    // Still on the Main page: Exit and Confirm end the program, the player shut down.
    PressLogged(1210, 32, "[Exit]");
    Shell("DISPLAY=" + screen.display() + " xdotool mousemove 1080 991 mousedown 1 sleep 0.2 mouseup 1");
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
    EXPECT_NE(Log().find("PlayUnInit"), std::string::npos) << Log();
}

} // namespace
