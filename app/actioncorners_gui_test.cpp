// The corner handles of a bilinear surface in the running program, driven with XTest: a
// bilinear surface added from the Render page, corner editing switched on on its page, the
// lower-left and lower-right handles found by their colours and dragged inwards (each release
// once the picture holds still); the corners keyed at the current frame (in the log) and the
// pinned image with its handles against a golden picture.
//
// The golden picture testdata/action_corner_handles.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/actionscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace actioncornersscreen {

using testsupport::Shot;

class ActionCornersOnScreen : public actionscreen::ActionPageOnScreen {
protected:
    // The centre of the cross-hair drawn in the colour given, in the program's coordinates: the
    // row of its horizontal arms and the column of its vertical ones (an arm may be cut at the
    // window's edge); (-1, -1) when there is none.
    std::pair<int, int> Handle(const Shot& shot, int r, int g, int b) {
        if (!shot) return {-1, -1};
        std::vector<int> rows(shot->height), columns(shot->width);
        for (int y = 0; y < shot->height; ++y)
            for (int x = 0; x < shot->width; ++x) {
                const uint8_t* p = shot->At(x, y);
                if (p[0] == r && p[1] == g && p[2] == b) ++rows[y], ++columns[x];
            }
        const auto row = std::max_element(rows.begin(), rows.end());
        const auto column = std::max_element(columns.begin(), columns.end());
        if (*row < 8 || *column < 8) return {-1, -1};
        return {int(column - columns.begin()), (screenHeight - 2) - int(row - rows.begin())};
    }
};

TEST_F(ActionCornersOnScreen, TwoHandlesDraggedPinTheImageAndKeyTheCorners) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenOnPictures(2));
    ASSERT_NO_FATAL_FAILURE(AddBilinearAndOpenSurfaces());
    ASSERT_TRUE(Drawn(760, 190, 120, 40)) << "no Corners switch";
    PressLogged(820, 210, "[Corners]");
    Settle();

    // Stepped to the bilinear surface: its handles come up.
    Shot before = Capture();
    for (int i = 0; i < 3 && Handle(before, 131, 175, 255).first < 0; ++i) {
        Press(195, 165); // Next node (the log folds the repeated line)
        Settle();
        before = Capture();
    }
    const auto lowerLeft = Handle(before, 131, 175, 255);
    const auto lowerRight = Handle(before, 0, 255, 255);
    ASSERT_GE(lowerLeft.first, 0) << "no lower-left handle drawn" << z.out() << z.err();
    ASSERT_GE(lowerRight.first, 0) << "no lower-right handle drawn";

    const auto [llx, lly] = lowerLeft;
    DragShown({{llx, lly}, {llx + 20, lly + 15}, {llx + 40, lly + 30}}, {});
    ASSERT_TRUE(WaitUntil([&] { return Count("corner 2 at") >= 1; }, 20)) << Log();
    Settle();
    const auto [lrx, lry] = lowerRight;
    DragShown({{lrx, lry}, {lrx - 25, lry + 10}, {lrx - 50, lry + 20}}, {});
    ASSERT_TRUE(WaitUntil([&] { return Count("corner 3 at") >= 1; }, 20)) << Log();
    Settle();
    const std::string log = Log();
    EXPECT_NE(log.find(", frame 1, keyed"), std::string::npos) << log;
    // The handles followed the pen.
    const Shot after = Capture();
    const auto moved = Handle(after, 131, 175, 255);
    EXPECT_NEAR(moved.first, llx + 40, 2);
    EXPECT_NEAR(moved.second, lly + 30, 2);
    ExpectPage("app", "action_corner_handles.png");

    PressLogged(820, 210, "[Corners]");
    BackToMainAndExit(z, 2);
}

} // namespace actioncornersscreen
