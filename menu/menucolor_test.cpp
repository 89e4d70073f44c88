// The menu colour table as the graphics layer sees it: the background grey written into the
// displayed colours through the display hooks, displayed colours read back, and the displayed
// colours corrected through the display's inverse gamma ramps.
#include <gtest/gtest.h>

#include <algorithm>

#include "display/displayhooks.h"
#include "display/gammaramps.h"
#include "display/graphics.h"
#include "menu/menu.h"

namespace {

class MenuColorTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 9; ++i)
            MenuColors[i].displayed = MenuColors[i].defined = 0x10203040u + uint32_t(i);
    }
    void TearDown() override {
        displayHooks.menuColor = nullptr;
        displayHooks.setMenuColor = nullptr;
        for (auto& ramp : MenuHooks.gammaInverse)
            ramp = nullptr;
        for (int i = 0; i < GRAPHICS_GAMMA_ENTRIES; ++i)
            GraphicsGammaRampR[i] = GraphicsGammaRampG[i] = GraphicsGammaRampB[i] = uint16_t(i);
        GraphicsGammaRampsInvert();
        GraphicsGammaRampsCalibrated = 0;
        BackgroundIntensity.value = 58.82353f;
        GraphicsBackgroundUpdate();
        for (MenuColorRecord& c : MenuColors)
            c = {};
    }
};

TEST_F(MenuColorTest, BackgroundGreyReachesOnlyTheDisplayedBackgroundEntries) {
    displayHooks.menuColor = MenuColorDisplayed;
    displayHooks.setMenuColor = MenuSetColorDisplayed;
    BackgroundIntensity.value = 100;
    GraphicsBackgroundUpdate();
    for (int i = 0; i < 9; ++i) {
        bool background = i == 1 || i == 2 || i == 7 || i == 8;
        EXPECT_EQ(MenuColors[i].displayed, background ? 0xFFFFFFFFu : 0x10203040u + uint32_t(i))
            << i;
        EXPECT_EQ(MenuColors[i].defined, 0x10203040u + uint32_t(i)) << i; // what the writer saves
        EXPECT_EQ(GraphicsMenuColor(i), MenuColors[i].displayed) << i;
    }
    EXPECT_EQ(GraphicsMenuColor(-1), 0u);
    EXPECT_EQ(GraphicsMenuColor(MENU_COLORS), 0u);
    MenuSetColorDisplayed(MENU_COLORS, 1); // outside the table: ignored
    MenuSetColorDisplayed(-1, 1);

    // Without the menus the background entries still answer the background grey.
    displayHooks.menuColor = nullptr;
    displayHooks.setMenuColor = nullptr;
    BackgroundIntensity.value = 58.82353f;
    GraphicsBackgroundUpdate();
    EXPECT_EQ(GraphicsMenuColor(7), 0x959595FFu);
    EXPECT_EQ(GraphicsMenuColor(3), 0u);
    EXPECT_EQ(MenuColors[7].displayed, 0xFFFFFFFFu);
}

TEST_F(MenuColorTest, DisplayedColoursGoThroughTheDisplaysInverseRamps) {
    // Red shows twice as bright, green as it is, blue inverted.
    for (int i = 0; i < GRAPHICS_GAMMA_ENTRIES; ++i) {
        GraphicsGammaRampR[i] = uint16_t(std::min(255, 2 * i));
        GraphicsGammaRampB[i] = uint16_t(255 - i);
    }
    GraphicsGammaRampsInvert();
    GraphicsGammaRampsCalibrated = 1; // as calibration leaves them: start-up keeps them
    GraphicsGammaInit();
    // Start-up hands the inverses to the menu engine once the display is open.
    MenuHooks.gammaInverse[0] = GraphicsGammaRampInverseR;
    MenuHooks.gammaInverse[1] = GraphicsGammaRampInverseG;
    MenuHooks.gammaInverse[2] = GraphicsGammaRampInverseB;
    MenuColors[5].defined = 0x80808040u;
    MenuComputeGammaCorrColors();
    // 128 red needs code 64; green stays; blue 128 needs code 127; top nibbles only.
    EXPECT_EQ(MenuColors[5].displayed, 0x40807040u);
    EXPECT_EQ(MenuColors[0].displayed, MenuColors[0].defined);
}

} // namespace
