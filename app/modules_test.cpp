// How the built modules are joined: the hand-offs between layers that only start-up can make.
#include "app/init.h"
#include "app/modules.h"

#include "display/gammaramps.h"
#include "menu/menu.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

namespace {

// The menu engine corrects its colours, cursors and icons through the display's inverse gamma
// ramps; they must be in its hands once the display is open, before the menu files are read.
TEST(Modules, OpeningTheDisplayGivesTheMenusTheInverseGammaRamps) {
    testsupport::TestDisplay();
    for (auto& ramp : MenuHooks.gammaInverse)
        ramp = nullptr;
    ModulesRegister();
    ASSERT_TRUE(InitRun(INIT_OPEN_DISPLAY));
    EXPECT_EQ(MenuHooks.gammaInverse[0], GraphicsGammaRampInverseR);
    EXPECT_EQ(MenuHooks.gammaInverse[1], GraphicsGammaRampInverseG);
    EXPECT_EQ(MenuHooks.gammaInverse[2], GraphicsGammaRampInverseB);
    InitClearHooks();
}

} // namespace
