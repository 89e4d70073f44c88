// The Warp and morph page's rows under its picture as the operator works on the viewer: the
// picture's redraws (a patch drawn with the rubber band, a corner dragged, a press on empty
// space in each edit mode, the display rows' views) leave the row of Select to Comp and the row
// below it as the page drew them, each checked against the rows drawn at entry.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using screentest::Shot;

// The rows at 335 (Select ... Comp) and 290 (F off ... Fields) as crop geometry.
const std::string MorfTopRow = "1260x40+10+648", MorfSecondRow = "1260x40+10+693";

class MorfRowsOnScreen : public screentest::ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back(DrawnItemsEnv());
    }
    // The last image rectangle the page logged (window coordinates, origin bottom left).
    bool ImageRect(int* x0, int* y0, int* x1, int* y1) {
        const std::string log = Log();
        const std::string key = "interactive pass drawn, view ";
        const size_t at = log.rfind(key);
        int view = 0;
        return at != std::string::npos &&
               std::sscanf(log.c_str() + at + key.size(), "%d, image at %d %d %d %d", &view, x0, y0,
                           x1, y1) == 5;
    }
    // The rows as they were at entry.
    void ExpectRowsAsAtEntry(const char* after) {
        Settle();
        const Shot now = Capture();
        EXPECT_FALSE(Differ(entered, now, MorfTopRow)) << "the Select row changed after " << after;
        EXPECT_FALSE(Differ(entered, now, MorfSecondRow)) << "the F off row changed after " << after;
    }
    Shot entered;
};

TEST_F(MorfRowsOnScreen, TheRowsUnderThePictureStayThroughTheViewersPresses) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 190, 300, 44)) << "the Warp and morph button";
    PressLogged(480, 212, "[Warp and morph]");
    ASSERT_TRUE(Drawn(10, 335, 100, 40)) << "the Select button";
    PressLogged(60, 355, "[Select]");
    Press(640, 105);  // the clip
    Press(1150, 105); // the destination after it
    ASSERT_TRUE(WaitForCount("MORF : entered, 3 frames, clip mode 0", 20)) << Log();
    ASSERT_TRUE(WaitForCount("interactive pass drawn", 10)) << Log();
    Settle();
    entered = Capture();
    ASSERT_TRUE(Drawn(entered, 10, 335, 1260, 40)) << "no Select row at entry";
    int x0, y0, x1, y1;
    ASSERT_TRUE(ImageRect(&x0, &y0, &x1, &y1)) << Log();
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const int ax = x0 + (x1 - x0) / 4, ay = y0 + (y1 - y0) / 4;
    const int bx = x0 + 3 * (x1 - x0) / 4, by = y0 + 3 * (y1 - y0) / 4;

    Xdotool(Move(cx, cy) + " key a");
    ASSERT_TRUE(WaitForCount("MORF : edit mode 2", 10)) << Log();
    DragShown({{ax, ay}, {cx, cy}, {bx, by}});
    ASSERT_TRUE(WaitForCount("MORF : first patch drawn", 10)) << Log();
    ExpectRowsAsAtEntry("the patch drawn");

    // A press on the picture outside the patch in each edit mode.
    for (const char* key : {"m", "a", "d", "s"}) {
        Xdotool(Move(cx, cy) + " key " + key);
        Settle();
        Press(x0 + 10, y1 - 10);
        ExpectRowsAsAtEntry((std::string("a press in mode ") + key).c_str());
    }
    // A corner dragged in move mode.
    Xdotool(Move(cx, cy) + " key m");
    ASSERT_TRUE(WaitForCount("MORF : edit mode 0", 10, 2)) << Log();
    DragShown({{bx, by}, {bx + 10, by + 5}, {bx + 20, by + 10}});
    ASSERT_TRUE(WaitForCount("MORF : selection moved", 10)) << Log();
    ExpectRowsAsAtEntry("a corner dragged");
    // A box dragged with Control held.
    DragShown({{ax - 10, ay - 10}, {cx, cy}, {bx + 10, by + 10}}, {"ctrl"});
    ExpectRowsAsAtEntry("a Control box");

    // The other views, each with a press on the picture: the rows are drawn again with the view's
    // button lit, and come back as they were with Result.
    for (auto [x, title] : {std::pair{690, "[Front]"}, {1110, "[Meshes]"}, {1215, "[Comp]"}}) {
        PressLogged(x, 355, title);
        Settle();
        const Shot view = Capture();
        Press(x0 + 10, y1 - 10);
        Settle();
        EXPECT_FALSE(Differ(view, Capture(), MorfTopRow)) << "the Select row changed in " << title;
        EXPECT_FALSE(Differ(view, Capture(), MorfSecondRow)) << "the F off row changed in " << title;
    }
    PressLogged(1005, 355, "[Result]");
    ExpectRowsAsAtEntry("the views");
}

// Process pressed while Same waits for the destination is refused on the message line, the pick
// given up and no clip made; the Same after it processes.
TEST_F(MorfRowsOnScreen, ProcessWhileSamesPickWaitsMakesNoClip) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    PressLogged(480, 212, "[Warp and morph]");
    ASSERT_TRUE(Drawn(10, 335, 100, 40)) << "the Select button";
    PressLogged(60, 355, "[Select]");
    Press(640, 105);
    Press(1150, 105);
    ASSERT_TRUE(WaitForCount("MORF : entered, 3 frames, clip mode 0", 20)) << Log();
    Settle();
    PressLogged(165, 355, "[Same]");
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "the Process button";
    Press(1080, 32);
    const std::string waiting =
        "WARP : A pick is waiting: finish picking the clips (or cancel it) before Process";
    ASSERT_TRUE(WaitForCount(waiting, 10)) << Log();
    EXPECT_TRUE(MessageShown(waiting));
    Settle();
    EXPECT_EQ(Count("processed"), 0u) << Log();
    PressLogged(165, 355, "[Same]");
    Press(1150, 105);
    ASSERT_TRUE(WaitForCount("MORF : entered, 3 frames, clip mode 0", 20, 2)) << Log();
    Settle();
    PressLogged(1080, 32, "MorfProcess");
    ASSERT_TRUE(WaitForCount("MORF : processed 3 frames into clip", 30)) << Log();
    EXPECT_EQ(Count(waiting), 1u) << Log();
}

} // namespace
