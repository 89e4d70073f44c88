// Screen tests of the whole program: a private Xvfb, a fresh copy of the shipped installation
// directory, presses in the program's coordinates (origin bottom left) that wait for the log,
// captures of the window and waiting for log lines.
#pragma once

#include "app/apprun.h"

#include "testsupport/screencapture.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace screentest {

namespace fs = std::filesystem;

inline bool WaitFor(const fs::path& file, const std::string& text, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(file) && testsupport::ReadFile(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

inline std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

inline void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr int ExitX = 1210, ConfirmX = 1080, ButtonY = 32;

class ProgramOnScreen : public testing::Test {
protected:
    // The screen is 1280x1024 unless a test's fixture asks for another size ("1920x1200").
    explicit ProgramOnScreen(const std::string& size = "1280x1024")
        : screen(size), screenHeight(std::atoi(size.substr(size.find('x') + 1).c_str())) {}
    void SetUp() override {
        ASSERT_FALSE(screen.display().empty()) << "no private X server";
        fs::copy(testsupport::HomeSourceDir(), home.path(), fs::copy_options::recursive);
        env = {"ZINTH_HOME=" + home.path().string(), "DISPLAY=" + screen.display(),
               "ZINTH_NO_REALTIME=1", "PATH=/usr/bin:/bin", "HOME=" + home.path().string()};
    }
    // Presses and releases the mouse at a screen position given in the program's coordinates
    // (origin bottom left). The pen is polled, not event-driven, so the button stays down until
    // the program has seen the press (its pick line reaches the log) or a second has passed, so a
    // slow redraw on a loaded machine cannot swallow it; the release is left as long, since a press
    // counts only after the loop has seen the pen up.
    void Press(int x, int y) {
        const std::string d = "DISPLAY=" + screen.display() + " xdotool ";
        auto logSize = [&] {
            std::error_code ec;
            auto n = fs::file_size(home / ".log", ec);
            return ec ? 0 : n;
        };
        auto before = logSize();
        int status = 0;
        Shell(d + "mousemove " + std::to_string(x) + " " + std::to_string(1023 - y) +
                  " mousedown 1 sleep 0.15",
              &status);
        ASSERT_EQ(status, 0);
        for (int i = 0; i < 40 && logSize() == before; i++)
            Pause(50);
        Shell(d + "mouseup 1", &status);
        ASSERT_EQ(status, 0);
        Pause(600);
    }
    // What the operator sees: the program's top-level window with its GL window and overlay, as
    // a PNG file.
    fs::path Capture() {
        fs::path shot = home / ("capture" + std::to_string(++captures) + ".png");
        EXPECT_TRUE(testsupport::CaptureWindow(screen.display(), shot)) << "no window to capture";
        return shot;
    }
    // The page on the screen matches its golden picture testdata/<name> beside the test (made
    // with ZINTH_WRITE_GOLDEN=1 and checked by eye).
    void ExpectPage(const std::string& folder, const std::string& name) {
        EXPECT_TRUE(testsupport::MatchesGolden(Capture(), testsupport::SourceDir() / folder /
                                                              "testdata" / name));
    }
    // Something is drawn in the item whose bottom left corner is at (x, y) in the program's
    // coordinates (origin bottom left) and whose size is width by height: its picture is not
    // one flat colour. Checked before the item is pressed.
    bool Drawn(int x, int y, int width, int height) {
        return Drawn(Capture(), x, y, width, height);
    }
    // The same in a capture already made (several items of one picture).
    bool Drawn(const fs::path& shot, int x, int y, int width, int height) {
        // The window is one row shorter than the screen and starts one row below its top.
        const int top = (screenHeight - 2) - (y + height - 1);
        return testsupport::RegionSpread(shot, x, top, width, height) > 0.01;
    }
    // Presses, then waits for the line the press writes to the log. The pen is polled, so a
    // press that comes and goes while the program is still busy with the last one (redrawing a
    // page, writing files; slow under a sanitizer) is never seen: as an operator would, the
    // press is repeated until the program takes it.
    void PressLogged(int x, int y, const std::string& line) {
        const size_t before = Count(line);
        for (int attempt = 0; attempt < 4 && Count(line) <= before; ++attempt) {
            Press(x, y);
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (Count(line) <= before && std::chrono::steady_clock::now() < until)
                Pause(50);
        }
        ASSERT_GT(Count(line), before) << line << " not logged:\n"
                                       << testsupport::ReadFile(home / ".log");
    }
    size_t Count(const std::string& line) {
        const std::string log =
            fs::exists(home / ".log") ? testsupport::ReadFile(home / ".log") : "";
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }
    bool StartedUp() { return WaitFor(home / ".log", "Start-up complete", 30); }
    // A name typed into the file entry (what the entry held before is rubbed out first).
    void TypeName(const std::string& name) {
        const std::string d = "DISPLAY=" + screen.display() + " xdotool ";
        Shell(d + "mousemove 640 500 sleep 0.2");
        for (int i = 0; i < 12; ++i)
            Shell(d + "key BackSpace");
        Shell(d + "type --delay 60 " + name);
        Shell(d + "key Return");
    }
    // From the Main page: a numbered sequence of n frames made by ImageMagick in images/,
    // imported onto reel 1 by presses (Images, Sequence, Import, the reel, the first file); the
    // program stays on the Images page.
    void ImportSequence(int n) {
        const fs::path images = home / "images";
        fs::create_directories(images);
        for (int i = 1; i <= n; ++i) {
            const std::string k = std::to_string(i);
            Shell("/usr/bin/convert -size 720x576 -seed " + k +
                  " plasma: -depth 8 -type TrueColor " +
                  (images / ("shot_000" + k + ".sgi")).string());
        }
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 682, "[Sequence]");
        // Import waits for the destination to be picked on the reel before its press is logged.
        Press(110, 792);
        Press(640, 895); // the destination: the empty reel
        ASSERT_TRUE(WaitFor(home / ".log", "[Import]", 30)) << testsupport::ReadFile(home / ".log");
        Pause(300);
        TypeName("shot_0001"); // the first file of the sequence; the list closes
        ASSERT_TRUE(WaitFor(home / ".log",
                            std::to_string(n) + " frames imported into clip shot_ on reel 1", 20))
            << testsupport::ReadFile(home / ".log");
    }

    // Three different 720x576 pictures imported from the Main page as clip shot_ on reel 1 (it
    // shows centred on the first reel of the effect pages); back on the Main page.
    void ImportThreePictures() {
        ImportSequence(3);
        PressLogged(ExitX, ButtonY, "[Return]");
    }
    // From an edit page opened from the Effects page: its end button (labelled done), Return to
    // the Effects page and to the Main page, Exit and Confirm; the program ends with status 0.
    void LeaveAndExit(ZinthProcess& z, const std::string& done) {
        PressLogged(ExitX, ButtonY, done);
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
        PressLogged(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << testsupport::ReadFile(home / ".log");
    }
    // The spread of a part of a capture (0 for one flat colour).
    static double Spread(const fs::path& shot, const std::string& crop) {
        return std::atof(Trim(Shell("/usr/bin/convert " + shot.string() + " -crop " + crop +
                                    " -format '%[fx:standard_deviation]' info:"))
                             .c_str());
    }
    // True when two captures differ inside a part of the screen.
    static bool Differ(const fs::path& a, const fs::path& b, const std::string& crop) {
        const std::string n = Shell("/usr/bin/convert " + a.string() + " " + b.string() +
                                    " -crop " + crop + " +repage -compose difference -composite" +
                                    " -format '%[fx:maxima]' info: 2>/dev/null");
        return std::atof(n.c_str()) > 0;
    }
    // From the Main page: Exit and Confirm; the program ends with status 0.
    void ExitFromMain(ZinthProcess& z) {
        PressLogged(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << testsupport::ReadFile(home / ".log");
    }
    // From the Main page with the imported clip (ImportThreePictures): Effects, Timewarp, Edit
    // with the clip picked on the first reel and the empty reel below as the destination; the
    // program is then on the TimewarpEdit page.
    void OpenTimewarpEditOnTheImportedClip() {
        PressLogged(330, 892, "[Effects]");
        PressLogged(60, 610, "[Timewarp]");
        // Edit waits for its two picks before its press is logged: the clip, then the destination.
        PressLogged(380, 920, "[Edit]");
        Pause(500);
        PressLogged(640, 165, "[]\tReel"); // the clip
        // The destination, the empty reel below (the log folds a repeated line, so no count).
        Press(640, 265);
        Pause(1500);
    }
    // The program's log so far ("" before it is made).
    std::string Log() {
        return fs::exists(home / ".log") ? testsupport::ReadFile(home / ".log") : "";
    }
    // Waits until the log holds a line at least atLeast times.
    bool WaitForCount(const std::string& line, int seconds, size_t atLeast = 1) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Count(line) >= atLeast) return true;
            Pause(50);
        }
        return false;
    }
    // xdotool's mousemove to a position in the program's coordinates (origin bottom left), to
    // chain with other xdotool commands in one Xdotool call (clicks, drags, sleeps).
    static std::string Move(int x, int y) {
        return " mousemove " + std::to_string(x) + " " + std::to_string(1023 - y);
    }
    void Xdotool(const std::string& commands) {
        int status = 0;
        Shell("DISPLAY=" + screen.display() + " xdotool" + commands, &status);
        ASSERT_EQ(status, 0);
    }

    PrivateScreen screen;
    int screenHeight;
    testsupport::TempDir home;
    int captures = 0;
    std::vector<std::string> env;
};

} // namespace screentest
