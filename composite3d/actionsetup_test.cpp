// The 3D page's setup: the settings record's defaults and copies, total setups with and without
// their parts, the page's quick step on a tiled screen, the colour pickers at 12 bits, the
// configuration line, and the refusal of a depth the page has no tables for.
#include "composite3d/action.h"
#include "composite3d/actionlinks.h"
#include "composite3d/actionpage.h"
#include "composite3d/layertest.h"

#include "base/error.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/corr.h"
#include "display/tiling.h"
#include "frame/rect.h"
#include "keyer/keyrecord.h"
#include "scene/coEditor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using layertest::Pool;

TEST(ActionSetup, SettingsDefaultsCopiesAndMenuValues) {
    Pool pool(8, 4, 8);
    ActionSettingsRecord s;
    // The record starts full of a non-zero pattern, so a field that the reset leaves alone shows
    // up as 0x5a bytes and cannot pass for a zero default.
    std::memset(&s, 0x5a, sizeof s);
    ActionSettingsReset(&s);
    EXPECT_EQ(s.Indirect, 0);
    EXPECT_EQ(s.CurrentFrame, 1);
    EXPECT_EQ(s.MaxFrames, 1); // no clips
    EXPECT_EQ(s.ZBufferMode, 1);
    EXPECT_EQ(s.PlayLockMode, 1);
    EXPECT_EQ(s.QuickResolution, 6);
    EXPECT_EQ(s.AntiAliasingLevel, 0);
    EXPECT_FLOAT_EQ(s.AntiAliasingSoftness, 1.0f);
    EXPECT_FLOAT_EQ(s.MotionBlurShutter, 1.0f);
    EXPECT_EQ(s.MotionBlurSamples, 5);

    // The longest of the back's and layer 0's clips.
    ClipRecord back{}, front{}, matte{};
    // Three different lengths make the result telling: 12 is the front's, so neither the back's 7
    // nor the matte's 3 can stand in for the maximum.
    back.Frames = 7, front.Frames = 12, matte.Frames = 3;
    ActionLayers->Back.ClipPtr = &back;
    ActionLayers->Layers[0].Front.ClipPtr = &front;
    ActionLayers->Layers[0].Matte.ClipPtr = &matte;
    ActionSettingsReset(&s);
    EXPECT_EQ(s.MaxFrames, 12);

    // These go into the record alone. The controls can show 4, 9 and 2.5 below only if
    // ActionSettingsToMenu carried them over.
    s.CurrentFrame = 4, s.QuickResolution = 9, s.AntiAliasingSoftness = 2.5f;
    ActionSettingsToMenu(&s);
    EXPECT_EQ(ActionFrame.value, 4);
    EXPECT_EQ(ActionFrames.value, 12);
    EXPECT_EQ(ActionFrame.maximum, 12);
    EXPECT_EQ(ActionQuickResolution.value, 9);
    EXPECT_FLOAT_EQ(ActionSoftnessLevel.value, 2.5f);
    // Starting from zeroes, the 4 and the 5 read back can only have come from the controls.
    ActionSettingsRecord back2{};
    ActionSettingsFromMenu(&back2);
    EXPECT_EQ(back2.CurrentFrame, 4);
    EXPECT_EQ(back2.MotionBlurSamples, 5);

    ActionSettingsRecord copy{};
    ActionSettingsCopy(&s, &copy);
    // memcmp also compares any padding, so this holds only for a copy of the record byte for byte,
    // not merely field by field.
    EXPECT_EQ(std::memcmp(&copy, &s, sizeof s), 0);
    ActionSettingsCopy(nullptr, &copy); // no source: the defaults
    EXPECT_EQ(copy.QuickResolution, 6);
    ActionSettingsCopy(&s, nullptr); // no destination: nothing
}

TEST(ActionSetup, ATotalSetupOwnsItsPartsUnlessSettingsOnly) {
    Pool pool(8, 4, 8);
    ActionTotalSetupRecord* light = ActionTotalSetupAllocate(1);
    ASSERT_NE(light, nullptr);
    EXPECT_NE(light->Settings, nullptr);
    EXPECT_EQ(light->Layers, nullptr);
    EXPECT_EQ(light->Editor, nullptr);
    EXPECT_EQ(light->ChannelEditor, nullptr);
    EXPECT_STREQ(light->Name, "");
    ActionTotalSetupDispose(&light);
    EXPECT_EQ(light, nullptr);

    // A full setup builds a layer table of its own. The current one is noted first, to prove that
    // the allocation does not leave ActionLayers pointing at the new table.
    LayerTableRecord* before = ActionLayers;
    ActionTotalSetupRecord* full = ActionTotalSetupAllocate(0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(ActionLayers, before) << "the page's table stays current";
    ASSERT_NE(full->Layers, nullptr);
    ASSERT_NE(full->Editor, nullptr);
    // The same pointer, not a second editor: the setup's channel editor is the one that belongs to
    // its scene editor.
    EXPECT_EQ(full->ChannelEditor, CoEditorGetChannelEditor(full->Editor));
    // The layers' channels hang under the editor's root.
    EXPECT_NE(full->Layers->Channel, nullptr);
    // 2000 characters are meant to overrun the name's place; the name must come out cut, with the
    // last byte left for the terminator.
    std::string longName(2000, 'n');
    ActionSetupSetName(full, longName.c_str());
    EXPECT_EQ(std::strlen(full->Name), size_t(ACTION_SETUP_NAME_SIZE - 1));
    ActionTotalSetupDispose(&full);
    EXPECT_EQ(full, nullptr);
    // The first disposal set the pointer to null, so the second call is the null case and must not
    // free anything again.
    ActionTotalSetupDispose(&full); // twice: nothing
}

TEST(ActionSetup, TwoTilesDoubleTheQuickStep) {
    Pool pool(8, 4, 8);
    // A 720 wide frame fits a 1280 wide screen in one tile but needs two on a 500 wide one. The
    // default step of 6 is then doubled to 12.
    const struct { int screenWidth, tiles, quick; } cases[] = {{1280, 1, 6}, {500, 2, 12}};
    for (const auto& c : cases) {
        // The rectangle's right and bottom edges are inclusive: 0 to 1279 makes 1280 columns,
        // hence the minus one.
        Rect screen{0, 0, c.screenWidth - 1, 1023};
        ASSERT_EQ(TileInitScreen(&screen, 720, 576, 1), 1);
        ASSERT_EQ(TileGetNbTiles(), c.tiles);
        ActionPageSettingsReset();
        EXPECT_EQ(ActionSettings.QuickResolution, c.quick) << c.tiles << " tiles";
        EXPECT_EQ(ActionQuickResolution.value, c.quick);
    }
    // The tiling is shared state that outlives the test, so the one-tile screen is set up again
    // for whatever runs next.
    Rect screen{0, 0, 1279, 1023};
    TileInitScreen(&screen, 720, 576, 1);
}

TEST(ActionSetup, PickerColoursWidenToTwelveBits) {
    // The values cover both ends and two in between. The expected results repeat the high bits
    // below: 128 becomes 128 << 4 | 128 >> 4 = 0x800 | 0x008 = 0x808, 1 becomes 0x010, and 255
    // reaches the full 4095, which a bare shift would miss at 4080.
    ActionSpecularColor[0] = 255, ActionSpecularColor[1] = 0, ActionSpecularColor[2] = 128,
    ActionSpecularColor[3] = 1;
    ActionGeomAmbientColor[0] = 255;
    // At 8 bits the colours must stay as they are, so the call at 12 below still starts from the
    // same 8-bit numbers.
    ActionWidenColours(8);
    EXPECT_EQ(ActionSpecularColor[0], 255);
    ActionWidenColours(12);
    EXPECT_EQ(ActionSpecularColor[0], 4095);
    EXPECT_EQ(ActionSpecularColor[1], 0);
    EXPECT_EQ(ActionSpecularColor[2], 0x808);
    EXPECT_EQ(ActionSpecularColor[3], 0x010);
    EXPECT_EQ(ActionGeomAmbientColor[0], 4095);
}

TEST(ActionSetupDeathTest, ADepthOtherThanEightOrTwelveStopsTheStartUp) {
    // The death test runs the call in a child process, so the stop does not end the other tests;
    // the text is matched against what the child writes to its error output.
    EXPECT_DEATH(ActionWidenColours(10), "neither 8 nor 12");
}

TEST(ActionSetup, TheConfigurationLineSetsTheDirectoriesAndExtension) {
    EXPECT_NE(ActionConfig("Action \"/tmp/scenes\", \"act\""), 0);
    EXPECT_STREQ(ActionDirectory, "/tmp/scenes");
    EXPECT_STREQ(ActionImportDirectory, "/tmp/scenes");
    EXPECT_STREQ(ActionExtension, "act");
    EXPECT_STREQ(ActionFaceExtension, "face");
    EXPECT_STREQ(ActionPolyExtension, "obj");
    // An extension that does not fit is refused whole, not cut: the "act" of the line before must
    // still be there.
    ActionConfig("Action \"/tmp/scenes\", \"an-extension-far-too-long-for-its-place\"");
    EXPECT_STREQ(ActionExtension, "act");
    EXPECT_EQ(ActionGraphicsAccumulation, 0);
    EXPECT_NE(ActionConfig("ActionAccumulation graphics"), 0);
    EXPECT_EQ(ActionGraphicsAccumulation, 1);
    ActionConfig("ActionAccumulation memory");
    EXPECT_EQ(ActionGraphicsAccumulation, 0);
    // "Actions" begins with a known keyword but is not one; a comparison of the prefix alone would
    // take it. Zero means the line was not recognised.
    EXPECT_EQ(ActionConfig("Actions x"), 0);
    // The configuration is global, so this last line replaces the values used here before other
    // tests run.
    ActionConfig("Action \"\", \"action\"");
}

} // namespace

namespace {

// The page's refusals: no current layer, the back off, the setup used from another page.
TEST(ActionRefusals, ButtonsRaiseTheirErrorsAndChangeNothing) {
    Pool pool(8, 4, 8);
    // Each row spoils one condition with arrange, then calls the button's function with press and
    // names the error expected. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    const struct {
        const char* what;
        void (*arrange)();
        void (*press)();
        int error;
    } cases[] = {
        {"load layer without one", [] { ActionLayers->Current = -1; }, ActionLoadLayerCheck, 461},
        {"load layer beyond the count", [] { ActionLayers->Current = ActionLayers->Count; },
         ActionLoadLayerCheck, 461},
        {"keyer without a layer", [] { ActionLayers->Current = -1; }, ActionKeyer, 461},
        {"front correction without a layer", [] { ActionLayers->Current = 0; }, ActionCorrectFront,
         461},
        {"back correction with the back off", [] { ActionLayers->BackMode = 0; }, ActionCorrectBack,
         458},
        {"load back while used indirectly", [] { ActionSettings.Indirect = 1; },
         ActionLoadBackCheck, 459},
        {"process while used indirectly", [] { ActionSettings.Indirect = 1; }, ActionProcess, 459},
        {"process before the clips are picked", [] { ActionPageEntered = 0; }, ActionProcess, 462},
    };
    // The rows share one pool and run in order. Indirect and BackMode are put back at the end of
    // each pass, but ActionPageEntered is not, which is why the row that clears it stands last.
    for (const auto& c : cases) {
        c.arrange();
        // No error has the number -1, so a press that raises nothing fails the comparison below.
        int raised = -1;
        try {
            c.press();
        } catch (const ErrorJump& e) {
            raised = e.number;
        }
        EXPECT_EQ(raised, c.error) << c.what;
        // A refusal has to come before anything is allocated: the first layer must still have
        // neither a correction nor a keyer.
        EXPECT_EQ(ActionLayers->Layers[0].FrontCorrect, nullptr) << c.what;
        EXPECT_EQ(ActionLayers->Layers[0].Keyer, nullptr) << c.what;
        ActionSettings.Indirect = 0;
        ActionLayers->BackMode = 1;
    }
}

} // namespace
