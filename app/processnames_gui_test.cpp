// Processes that say what they made, into clips with names of their own, in the running program
// driven with XTest as an operator would: three pictures imported as clip shot on reel 1, then
// processed on the Compositing page, the Timewarp page and the Keyer page (twice from the same
// clip), and a solid colour made on the Processing page. After each, the page's message line
// says how many frames went into which clip on which reel, the log keeps it, and the first two
// reels show the new clip centred under its name: the message line and the reels are compared
// with this test's golden pictures (testdata/processnames_*.png, its own captures made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye).
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace {

using screentest::ButtonY;
using screentest::ExitX;

class ProcessNamesOnScreen : public screentest::ProgramOnScreen {
protected:
    // Where a page has its first two reels (1260 by 90 each, the first on top): their bottoms.
    struct Reels {
        int firstY, secondY;
    };
    // The page's first two reels above its message line (760 by 44 at the bottom left of every
    // effect page), cut out of captures as one picture: the names and the words the test looks
    // at, without the viewer and buttons around them. The words may come from another capture
    // (a page without reels).
    testsupport::Shot MessageAndReels(const testsupport::Shot& shot, Reels reels,
                                      testsupport::Shot words = nullptr) {
        if (!words) words = shot;
        if (!shot || !words) return nullptr;
        struct Part {
            const testsupport::Picture* from;
            int x, y, width, height;
        };
        const Part parts[] = {{shot.get(), 10, reels.firstY, 1260, 90},
                              {shot.get(), 10, reels.secondY, 1260, 90},
                              {words.get(), 10, 10, 760, 44}};
        auto out = std::make_shared<testsupport::Picture>();
        out->width = 1260;
        for (const Part& p : parts)
            out->height += p.height;
        out->rgb.assign(size_t(out->width) * size_t(out->height) * 3, 0);
        int row = 0;
        for (const Part& p : parts) {
            // The window is one row shorter than the screen and starts one row below its top.
            const int top = (screenHeight - 2) - (p.y + p.height - 1);
            for (int r = 0; r < p.height; ++r, ++row) {
                const int y = top + r;
                if (y < 0 || y >= p.from->height) continue;
                const int width = std::min(p.width, p.from->width - p.x);
                std::copy_n(p.from->At(p.x, y), size_t(width) * 3,
                            out->rgb.begin() + (size_t(row) * size_t(out->width)) * 3);
            }
        }
        return out;
    }
    // The page's reels and message line (or the words captured before) match the golden
    // picture testdata/processnames_<name>.
    void ExpectWordsAndNames(Reels reels, const std::string& name,
                             const testsupport::Shot& words = nullptr) {
        const auto golden =
            testsupport::SourceDir() / "app" / "testdata" / ("processnames_" + name);
        testsupport::Shot shot = MessageAndReels(Capture(), reels, words);
        if (!std::getenv("ZINTH_WRITE_GOLDEN"))
            WaitUntil(
                [&] {
                    shot = MessageAndReels(Capture(), reels, words);
                    return testsupport::LooksLike(shot, golden);
                },
                10);
        EXPECT_TRUE(testsupport::MatchesGolden(shot, golden));
    }
    // The page whose button on the Effects page has its bottom left corner at (x, y) (300 by
    // 44), opened once the button is drawn.
    void OpenFromEffects(int x, int y, const std::string& logged) {
        ASSERT_TRUE(Drawn(x, y, 280, 44)) << "no " << logged << " button on the Effects page";
        PressLogged(x + 150, y + 22, logged);
        Settle();
    }
    // Presses on the reels, one a role or a destination, taken in order.
    void Picks(std::initializer_list<std::pair<int, int>> points) {
        for (const auto& [x, y] : points)
            Press(x, y);
        Settle();
    }
    // The process under the button at (x, y) has said what it made (the line in the log).
    void Processed(int x, int y, const std::string& button, const std::string& said) {
        PressLogged(x, y, button);
        ASSERT_TRUE(WaitForCount(said, 60)) << Log();
        Settle();
    }
    static constexpr Reels kReels{220, 120};   // the reels of most effect pages
    static constexpr Reels kKeyReels{165, 70}; // the Keyer page's
};

TEST_F(ProcessNamesOnScreen, CompositingTimewarpKeyerAndProcessingSayWhatTheyMadeAndNameIt) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1, centred

    // Compositing: shot_ as front, back and matte, the destination at the end of the reel;
    // Process from the view, whose message line says what it made; the reels are on the
    // Compositing page.
    PressLogged(330, 892, "[Effects]");
    ASSERT_NO_FATAL_FAILURE(OpenFromEffects(10, 290, "[Compositing]"));
    ASSERT_TRUE(Drawn(10, 910, 120, 44)) << "the Compositing page is not drawn";
    PressLogged(70, 932, "[Select]");
    Picks({{640, 265}, {640, 265}, {640, 265}, {1200, 265}}); // shot_ three times, the end
    PressLogged(445, 932, "[View]");
    Settle();
    ASSERT_NO_FATAL_FAILURE(Processed(
        570, 282, "[Process]", "COMPOSITE : 3 frames processed into clip shot_comp on reel 1"));
    const testsupport::Shot words = Capture();
    PressLogged(ExitX, ButtonY, "[Controls]"); // the page with the reels
    Settle();
    ExpectWordsAndNames(kReels, "compositing.png", words);
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page

    // Timewarp: Select picks shot_ (its last frame, left of the centred shot_comp) and a
    // destination on the empty second reel, and makes the clip at once.
    ASSERT_NO_FATAL_FAILURE(OpenFromEffects(10, 590, "[Timewarp]"));
    PressLogged(80, 922, "[Select]");
    Picks({{540, 265}, {640, 165}}); // shot_, the empty second reel
    ASSERT_TRUE(WaitForCount("TIMEWARP : 30 frames processed into clip shot_tw on reel 2", 60))
        << Log();
    Settle();
    ExpectWordsAndNames(kReels, "timewarp.png");
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page

    // Keyer: shot_ as front, back and key-in, the destination at the end of the reel; Process
    // twice (from the frame picked, the last). The second clip from the same front gets a name
    // of its own.
    ASSERT_NO_FATAL_FAILURE(OpenFromEffects(10, 390, "[Keyer]"));
    ASSERT_TRUE(Drawn(10, 900, 110, 44)) << "the Keyer page is not drawn";
    PressLogged(65, 922, "[Select]");
    Picks({{540, 210}, {540, 210}, {540, 210}, {1200, 210}}); // shot_ three times, the end
    ASSERT_TRUE(Drawn(240, 900, 110, 44)) << "no Process button on the Keyer page";
    ASSERT_NO_FATAL_FAILURE(
        Processed(295, 922, "[Process]", "KEYER : 1 frame processed into clip shot_key on reel 1"));
    ASSERT_NO_FATAL_FAILURE(Processed(295, 922, "[Process]",
                                      "KEYER : 1 frame processed into clip shot_key2 on reel 1"));
    ExpectWordsAndNames(kKeyReels, "keyer.png");
    PressLogged(ExitX, ButtonY, "KeyEnd"); // to the Effects page

    // Processing: a solid colour at the end of the second reel, named for what it shows.
    ASSERT_NO_FATAL_FAILURE(OpenFromEffects(330, 540, "[Processing]"));
    ASSERT_TRUE(Drawn(10, 650, 150, 44)) << "no Color frame button";
    Picks({{85, 672}, {1200, 165}}); // Color frame, then its destination after the timewarp clip
    ASSERT_TRUE(
        WaitForCount("COLOR FRAME : 1 frame processed into clip solid colour on reel 2", 30))
        << Log();
    Settle();
    ExpectWordsAndNames(kReels, "processing.png");
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    ExitFromMain(z);
}

} // namespace
