// The clip library page driven as an operator would: a clip that framepush hands to the default
// library appears in it, is loaded onto reel 3, saved into a new library "my clips", found by
// name and removed; its reel saved into a file archive that is closed, opened and loaded from; the
// page against its golden picture; then the desktop across a real exit and restart (the clip comes
// back on reel 3 and its frames stay shielded) and a start with -r.
//
// The golden picture testdata/clipmgt_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

namespace {

using namespace screentest;
namespace fs = std::filesystem;

class ClipLibraryPage : public ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back("ZINTH_RUN_DIR=" + (home / "run").string());
    }
    std::string EnvLine() {
        std::string line = "env";
        for (const std::string& e : env)
            line += " '" + e + "'";
        return line;
    }
    std::string Fsvol(const std::string& args) {
        return Shell("cd " + home.path().string() + " && " + EnvLine() + " " +
                     (testsupport::BinDir() / "fsvol").string() + " " + args + " 2>&1");
    }
    // Types into the field being edited and presses the page's Enter button.
    void Type(const std::string& text) {
        Shell("DISPLAY=" + screen.display() +
              " xdotool mousemove 640 500 sleep 0.3 type --delay 60 '" + text + "'");
        PressLogged(850, 500, "[Enter]");
    }
    fs::path Clips() { return home / "clips/framestore.vol/Main"; }
    void ExitProgram(ZinthProcess& z) {
        PressLogged(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        EXPECT_EQ(z.wait(30), 0) << z.out() << z.err();
    }
};

TEST_F(ClipLibraryPage, PushedClipLoadedSavedFoundRemovedAndKeptAcrossARestart) {
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        fs::create_directories(home / "imgs");
        for (int i = 1; i <= 3; ++i)
            Shell("/usr/bin/convert -size 720x576 xc:'rgb(" + std::to_string(60 * i) +
                  ",100,50)' -depth 8 " +
                  (home / ("imgs/f." + std::to_string(i) + ".sgi")).string());
        int status = 0;
        Shell("cd " + home.path().string() + " && " + EnvLine() + " " +
                  (testsupport::BinDir() / "framepush").string() + " shot imgs/f.%d.sgi 1 3",
              &status);
        ASSERT_EQ(status, 0);

        PressLogged(330, 842, "[Clip library]");
        PressLogged(100, 930, "ClipMgt : library Default"); // the clip file is taken in
        for (const auto& e : fs::directory_iterator(Clips()))
            EXPECT_NE(e.path().extension(), ".clipseg") << e.path();
        PressLogged(290, 930, "[Select all]");
        PressLogged(100, 700, "[Load]");
        PressLogged(600, 125, "loaded onto reel 3");

        // A new library: its file, and the clip saved into it from reel 3.
        PressLogged(100, 884, "[New library");
        Type("my clips");
        ASSERT_TRUE(WaitFor(home / ".log", "new library my clips", 10))
            << testsupport::ReadFile(home / ".log");
        EXPECT_TRUE(fs::exists(Clips() / "my_clips.library"));
        PressLogged(100, 838, "[Save clip]");
        PressLogged(830, 125, "shot saved in library my clips");

        // Found by name on the desktop.
        PressLogged(100, 562, "[Find");
        Type("shot");
        EXPECT_TRUE(WaitFor(home / ".log", "Clip shot found on reel 3 .", 10))
            << testsupport::ReadFile(home / ".log");

        Pause(500);
        fs::path shot = Capture();
        fs::path golden = testsupport::SourceDir() / "app/testdata/clipmgt_page.png";
        if (std::getenv("ZINTH_WRITE_GOLDEN"))
            fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
        // The message line is drawn by the idle pass, sooner or later under load: the picture is
        // compared above it.
        const std::string top = (home / "top.png").string(),
                          goldenTop = (home / "gtop.png").string();
        Shell("/usr/bin/convert " + shot.string() + " -crop 1280x960+0+0 +repage " + top);
        Shell("/usr/bin/convert " + golden.string() + " -crop 1280x960+0+0 +repage " + goldenTop);
        std::string differing =
            Shell("/usr/bin/compare -metric AE -fuzz 10% " + goldenTop + " " + top + " null: 2>&1");
        EXPECT_LE(std::atof(differing.c_str()), 0.005 * 1280 * 1023) << differing;

        // Removed from the library again.
        PressLogged(290, 930, "[Select all]");
        PressLogged(100, 654, "ClipMgt : removed");
        const std::string list = Fsvol("segments " + (home / "framestore.vol").string() + " 0");
        const size_t mine = list.find("my_clips.library");
        ASSERT_NE(mine, std::string::npos) << list;
        EXPECT_EQ(list.find("shot", mine), std::string::npos) << list;

        // Reel 3 into a file archive, the archive closed, opened again and the reel loaded.
        PressLogged(600, 551, "[Archive");
        Type("reels.arc");
        ASSERT_TRUE(
            WaitFor(home / ".log", "ClipMgt : archive " + (home / "reels.arc").string(), 10))
            << testsupport::ReadFile(home / ".log");
        PressLogged(885, 551, "formatted");
        PressLogged(100, 792, "[Save reel]");
        PressLogged(830, 125, "Reel 3 saved in archive");
        PressLogged(1045, 551, "archive closed");
        PressLogged(290, 930, "[Select all]");
        PressLogged(100, 700, "[Load]");
        PressLogged(600, 405, "loaded onto reel 1");
        EXPECT_TRUE(fs::exists(home / "reels.arc.seg"));
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitProgram(z);
    }
    // The desktop comes back: the clip's frames are shielded by it and held by the default
    // library and the reel. (Each start writes a new log.)
    fs::remove(home / ".log");
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        const std::string info = Fsvol("info " + (home / "framestore.vol").string());
        EXPECT_NE(info.find("held: 10:2s 11:2s 12:2s"), std::string::npos) << info;
        ExitProgram(z);
    }
    // -r starts with empty reels: the saved desktop at exit holds nothing.
    fs::remove(home / ".log");
    {
        ZinthProcess z({"-m", "-r"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        const std::string info = Fsvol("info " + (home / "framestore.vol").string());
        EXPECT_NE(info.find("held: 10:1 11:1 12:1"), std::string::npos) << info;
        ExitProgram(z);
    }
    EXPECT_TRUE(fs::exists(home.path().string() + "/clips/framestore.vol/Main.bak2.tar"));
}

} // namespace
