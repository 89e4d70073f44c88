// The clip library page's list as an operator sees it: four clips that framepush hands to the
// default library are shown as pictures and scrolled through with the page buttons, the bar and
// the row buttons and the slider; the first one's picture is scrubbed to its last frame; the
// list is switched to lines, an entry is selected with a press on its name, the library's entry
// is collapsed and expanded, and paging past the end leaves the list where it is. The page is
// compared with a golden picture in each mode.
//
// The golden pictures testdata/cliplist_pictures.png and testdata/cliplist_lines.png are this
// test's own captures, made with ZINTH_WRITE_GOLDEN=1 and checked by eye. They are compared
// above the message line, with the dates of the entries (the time of the push) blanked, and may
// differ in at most 0.2% of the pixels by more than 10%.
#include "app/screentest.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

class ClipList : public ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back("ZINTH_RUN_DIR=" + (home / "run").string());
    }
    // A clip of three frames of one hue growing lighter, pushed into the default library.
    void Push(const std::string& name, int hue) {
        const fs::path dir = home / ("imgs_" + name);
        fs::create_directories(dir);
        for (int i = 1; i <= 3; ++i)
            Shell("/usr/bin/convert -size 720x576 xc:'hsl(" + std::to_string(hue) + ",80%," +
                  std::to_string(20 + 20 * i) + "%)' -depth 8 -type TrueColor " +
                  (dir / ("f." + std::to_string(i) + ".sgi")).string());
        std::string line = "cd " + home.path().string() + " && env";
        for (const std::string& e : env)
            line += " '" + e + "'";
        int status = 0;
        Shell(line + " " + (testsupport::BinDir() / "framepush").string() + " " + name + " " +
                  (dir / "f.%d.sgi").string() + " 1 3",
              &status);
        ASSERT_EQ(status, 0);
    }
    // The part of a capture that is compared: above the message line, dates blanked.
    fs::path Comparable(const fs::path& shot) {
        const fs::path out = home / ("cmp_" + shot.filename().string());
        Shell("/usr/bin/convert " + shot.string() +
              " -crop 1280x960+0+0 +repage -fill black -draw 'rectangle 1020,70 1240,460' " +
              out.string());
        return out;
    }
    // Pixels of the page that differ from the golden picture by more than 10%; the page is
    // captured again while it is still being drawn.
    double Compare(const std::string& name) {
        const fs::path golden = testsupport::SourceDir() / "app/testdata" / name;
        if (std::getenv("ZINTH_WRITE_GOLDEN")) {
            Pause(2000);
            fs::copy_file(CaptureFile(), golden, fs::copy_options::overwrite_existing);
        }
        if (!fs::exists(golden)) {
            ADD_FAILURE() << golden << " is missing";
            return 1e9;
        }
        const fs::path want = Comparable(golden);
        double differing = 1e9;
        fs::path shot;
        for (int attempt = 0; attempt < 20 && differing > kTolerance; ++attempt) {
            if (attempt) Settle();
            shot = CaptureFile();
            const std::string n = Shell("/usr/bin/compare -metric AE -fuzz 10% " + want.string() +
                                        " " + Comparable(shot).string() + " null: 2>&1");
            // compare prints the count alone; anything else (a failed capture) counts as all.
            differing = n.find_first_not_of("0123456789.e+ \n") == std::string::npos && !n.empty()
                            ? std::atof(n.c_str())
                            : 1e9;
        }
        if (differing > kTolerance) {
            // Kept for a look: the scratch home goes with the test.
            const fs::path kept = fs::temp_directory_path() / ("failed_" + name);
            fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
            ADD_FAILURE() << name << ": the page differs, captured in " << kept;
        }
        return differing;
    }
    // A drag in steps of 40 pixels (program coordinates), repeated until the program logs the
    // line once more.
    void Drag(int fromX, int fromY, int toX, int toY, const std::string& line) {
        auto at = [](int x, int y) {
            return " mousemove " + std::to_string(x) + " " + std::to_string(1023 - y);
        };
        const int steps = std::max(std::abs(toX - fromX), std::abs(toY - fromY)) / 40;
        const size_t before = Count(line);
        for (int attempt = 0; attempt < 4 && Count(line) <= before; ++attempt) {
            std::string moves = at(fromX, fromY) + " mousedown 1 seen";
            for (int k = 1; k < steps; ++k)
                moves += at(fromX + (toX - fromX) * k / steps, fromY + (toY - fromY) * k / steps) +
                         " seen";
            moves += at(toX, toY) + " seen mouseup 1";
            Xdotool(moves);
            WaitForCount(line, 5, before + 1);
        }
        ASSERT_GT(Count(line), before) << line << " not logged:\n"
                                       << testsupport::ReadFile(home / ".log");
    }
    static constexpr double kTolerance = 0.002 * 1280 * 960;
};

TEST_F(ClipList, PicturesScrolledAndScrubbedThenLinesSelectedAndPagedToTheEnd) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Push("red", 0);
    Push("green", 120);
    Push("blue", 240);
    Push("yellow", 60);

    PressLogged(330, 842, "[Clip library]");
    PressLogged(100, 930, "ClipMgt : library Default"); // the clip files are taken in

    // Pictures (the first mode): the library's line at row 0, a blank row, three tiles side by
    // side from row 2 and the fourth from row 10, cut by the lower edge of the list. The page
    // buttons, the bar and the row buttons move the list by tile rows; the bell at the top.
    const int pageDown = 700, pageUp = 746, rowUp = 938, barX = 1258;
    PressLogged(290, pageDown, "ClipMgt : list from row 10");
    PressLogged(290, pageUp, "ClipMgt : list from row 2");
    PressLogged(290, pageUp, "ClipMgt : list from row 0");
    PressLogged(290, pageUp, "ClipMgt : list at its end");
    PressLogged(barX, 600, "ClipMgt : list from row 10"); // the bar below its thumb
    PressLogged(barX, rowUp, "ClipMgt : list from row 2");
    PressLogged(barX, rowUp, "ClipMgt : list from row 0");
    Drag(barX, 830, barX, 650, "ClipMgt : list from row 2"); // the slider's thumb pulled down
    PressLogged(barX, rowUp, "ClipMgt : list from row 0");

    // The first picture spans x 448 to 652 and y 704 to 863; a drag across it ends on the last
    // frame.
    Drag(452, 780, 650, 780, "ClipMgt : slate");
    EXPECT_EQ(Count("frame 3 of 3"), 1u) << testsupport::ReadFile(home / ".log");
    EXPECT_LE(Compare("cliplist_pictures.png"), kTolerance);

    // Lines: the library, a blank row and the four clips from y 875 downwards.
    PressLogged(290, 562, "ClipMgt : list mode");
    EXPECT_LE(Compare("cliplist_lines.png"), kTolerance);
    PressLogged(600, 886, " selected");
    PressLogged(412, 937, "ClipMgt : Default collapsed"); // the library's pop box
    PressLogged(412, 937, "ClipMgt : Default expanded");
    PressLogged(290, 700, "ClipMgt : list at its end"); // Page down: everything is shown

    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(30), 0) << z.out() << z.err();
}

} // namespace
