// The Batch page in the running program, driven with XTest as an operator would: a sequence is
// imported onto reel 1, the page opens from the Effects page through the destination pick (each
// button checked drawn before it is pressed), a Negative node is added and the imported clip
// loaded into its front input, Process without an Output node says so, the page against its
// golden, Return leaves the page.
//
// The golden picture testdata/batch_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

namespace {

using screentest::ButtonY;
using screentest::ExitX;

class BatchOnScreen : public screentest::ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back(DrawnItemsEnv());
    }
};

TEST_F(BatchOnScreen, ANegativeNodeTakesTheImportedClipOnThePageEnteredThroughTheDestination) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // clip shot on reel 1
    ASSERT_TRUE(Drawn(330, 870, 300, 44)) << "the Effects button";
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 140, 300, 44)) << "the Batch button";
    PressLogged(480, 162, "[Batch]");
    Press(1150, 105); // the destination after the clip
    ASSERT_TRUE(WaitForCount("BATCH : page entered, destination reel 0", 20)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(220, 900, 200, 44)) << "the Add button";
    PressLogged(320, 922, "[Add]");
    ASSERT_TRUE(WaitForCount("BATCH : node neg1 added", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(640, 900, 200, 44)) << "the Load clip button";
    PressLogged(740, 922, "[Load clip]");
    Press(640, 105); // the clip, centred on the reel
    ASSERT_TRUE(WaitForCount("BATCH : clip shot loaded", 20)) << Log();
    Settle();
    // Without an Output node there is nothing to process: said, and no clip made.
    ASSERT_TRUE(Drawn(430, 850, 200, 44)) << "the Process button";
    PressLogged(530, 872, "[Process]");
    ASSERT_TRUE(WaitForCount("No Output node to process", 10)) << Log();
    Settle();
    ExpectPage("app", "batch_page.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(WaitForCount("BatchEnd", 10)) << Log();
}

} // namespace
