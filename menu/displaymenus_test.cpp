// The graphics and pointer menu functions: registered at their places in the function list,
// placed by a menu file, and pressed through the menu engine (toggles, and the numeric items
// handed to the numeric editor with their actions).
#include "menu/displaymenus.h"
#include "menu/menutesthome.h"

#include "display/displayhooks.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "menu/menu.h"

#include <cstring>

namespace {

// Each title becomes the first label of the item after it, which is how Item() finds it. The first
// End is itself an item and closes the menu block; the second ends the reading.
const char* const Page = "Menu Main, Current\n"
                         "Title Samples\nGraphicsMultiSamples\n"
                         "Title Smooth\nMultiSample\n"
                         "Title State\nMultiSampleState\n"
                         "Title Grey %.1f\nBackgroundIntensity\n"
                         "Title Threshold %d\nPointerThreshold\n"
                         "Title Rate %d\nPointerRate\n"
                         "End\nEnd\n";

// Picked is the item under the pressed pen, with -1 for a lifted pen. These live at file scope
// because the device functions below are lambdas without captures.
int Picked = -1, Releases = 0, ReelReDraw = 0;
// Records what the menu engine hands to the numeric editor, so a test can store a value and run
// the check itself.
struct Edit {
    void* value = nullptr;
    int kind = 0;
    void (*check)() = nullptr;
} Edited;

class DisplayMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes before home.Read, because the reader looks up each item name while it
        // parses.
        GraphicsRegisterMenuFunctions();
        PointerRegisterMenuFunctions();
        ASSERT_EQ(home.Read(Page), -1) << ERROR_Buffer;
        // Saved before any entry is replaced, so TearDown can put the whole table back.
        saved = MenuDevice;
        MenuDevice.penRead = [] { return Picked >= 0 ? 1 : 0; };
        MenuDevice.pick = [] { return Picked; };
        MenuDevice.waitOff = [] { ++Releases; };
        MenuDevice.pressSerial = [] { return MenuTestPresses; };
        MenuHooks.numericInit = [](void* value, int kind, int32_t*, void (*check)(), void*, int) {
            Edited = {value, kind, check};
        };
        displayHooks.reelReDraw = &ReelReDraw;
        displayHooks.menuColor = MenuColorDisplayed;
        displayHooks.setMenuColor = MenuSetColorDisplayed;
    }
    // Hooks, registrations and bound variables are globals that outlive the fixture, so they are
    // put back for the tests that follow. The grey is recomputed after its value is restored, or
    // the displayed colour would still belong to the old value.
    void TearDown() override {
        MenuDevice = saved;
        MenuHooks.numericInit = nullptr;
        displayHooks = DisplayHooks{};
        FlexRegisterFunctions(FLEX_GRAPHICS, nullptr);
        FlexRegisterFunctions(FLEX_POINTER, nullptr);
        GraphicsMultiSampleEnable = 0;
        GraphicsMultiSamples = 0;
        BackgroundIntensity.value = 58.82353f;
        GraphicsBackgroundUpdate();
    }
    // Walks the current menu's items up to its closing End item. An unknown label fails the test
    // but returns index 0, so the caller still has a valid item to work with.
    static int Item(const char* label) {
        for (int i = MenuList[MenuCurrent].firstItem; MenuItems[i].function->type != MENU_TYPE_END;
             ++i)
            if (!std::strcmp(MenuItems[i].labels[0], label)) return i;
        ADD_FAILURE() << "no item " << label;
        return 0;
    }
    // Plays one complete press: the pen goes down on the item, the serial number moves on so that
    // the engine sees a new press, one check runs, and the pen is lifted again.
    static void Press(const char* label) {
        Picked = Item(label);
        ++MenuTestPresses;
        MenuCheck();
        Picked = -1;
    }
    MenuTestHome home;
    MenuDeviceTable saved;
};

// Checks that name, type, flags and bound variable of every row survive the trip through the menu
// file. The flags are written as plain numbers, independent of the constants used to build the
// table.
TEST_F(DisplayMenus, TheFileFindsEveryRowAtItsPlace) {
    EXPECT_EQ(FlexFunctionsList[FLEX_GRAPHICS], GraphicsMenuFunctions);
    EXPECT_EQ(FlexFunctionsList[FLEX_POINTER], PointerMenuFunctions);
    struct Case {
        const char* label;
        const char* name;
        uint32_t type, flags;
        const void* value;
    } cases[] = {
        {"Samples", "GraphicsMultiSamples", MENU_TYPE_BOOLEAN, 0, &GraphicsMultiSamples},
        {"Smooth", "MultiSample", MENU_TYPE_BOOLEAN, 0x20B, &GraphicsMultiSampleEnable},
        {"State", "MultiSampleState", MENU_TYPE_BOOLEAN, 0x213, &GraphicsMultiSampleEnable},
        {"Grey %.1f", "BackgroundIntensity", MENU_TYPE_FLOAT, 0x226, &BackgroundIntensity},
        {"Threshold %d", "PointerThreshold", MENU_TYPE_INT, 0x226, &PointerThresholdNumeric},
        {"Rate %d", "PointerRate", MENU_TYPE_INT, 0x226, &PointerRateNumeric},
    };
    for (const Case& c : cases) {
        const MenuFunctionRecord* f = MenuItems[Item(c.label)].function;
        EXPECT_STREQ(f->name, c.name);
        EXPECT_EQ(f->type, c.type) << c.name;
        EXPECT_EQ(f->flags, c.flags) << c.name;
        EXPECT_EQ(f->value, c.value) << c.name;
    }
    // The sample count item is lit while the visual has no samples.
    MenuItemRecord* samples = &MenuItems[Item("Samples")];
    // The row's match value is 0, so the item is lit at 0 samples and dark at 4.
    EXPECT_EQ(MenuComputeLit(samples), 1);
    GraphicsMultiSamples = 4;
    EXPECT_EQ(MenuComputeLit(samples), 0);
}

// Both items toggle one variable, so the press on Smooth sets it to 1 and the press on State
// brings it back to 0. Each press waits for one release, which makes two.
TEST_F(DisplayMenus, TogglesSetTheChoiceAndWaitForTheRelease) {
    Press("Smooth");
    EXPECT_EQ(GraphicsMultiSampleEnable, 1);
    Press("State");
    EXPECT_EQ(GraphicsMultiSampleEnable, 0);
    EXPECT_EQ(GraphicsMultiSampleStatel, 0); // no samples in the visual: nothing switched on
    EXPECT_EQ(Releases, 2);
}

TEST_F(DisplayMenus, NumbersGoToTheEditorWithTheirActions) {
    Press("Grey %.1f");
    EXPECT_EQ(Edited.value, &BackgroundIntensity);
    EXPECT_EQ(Edited.kind, int(MENU_TYPE_FLOAT));
    ASSERT_NE(Edited.check, nullptr);
    // 100 is the top of the scale, so the background colour, number 7, becomes full white with
    // full alpha.
    BackgroundIntensity.value = 100; // as the editor stores a new value, then calls the check
    Edited.check();
    EXPECT_EQ(MenuColors[7].displayed, 0xFFFFFFFFu);
    EXPECT_EQ(ReelReDraw, 1);

    Press("Rate %d");
    EXPECT_EQ(Edited.value, &PointerRateNumeric);
    EXPECT_EQ(Edited.kind, int(MENU_TYPE_INT));
    // The bound variable is read through an int32_t pointer, as an integer editor would do, to
    // prove that it really holds an integer and not a float.
    EXPECT_EQ(*static_cast<int32_t*>(Edited.value), 120); // an integer item reads an int
    EXPECT_EQ(Edited.check, PointerRateNC);

    Press("Threshold %d");
    EXPECT_EQ(*static_cast<int32_t*>(Edited.value), 5);
    EXPECT_EQ(Edited.check, PointerThresholdUpdate);
}

} // namespace
