// The menu engine without a display: presses dispatched by function type, navigation and the
// page stack, confirmations, the pick log, pop-up label lists, hover and swipes. Presses come
// through the engine's device table, so a test names the item the pen lands on.
#include "menu/menutesthome.h"

#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

#include <deque>
#include <string>
#include <vector>

namespace {

std::vector<std::string> CalledFunctions;
int32_t FlagValue = 0, BitsValue = 0, IntValue = 0, CycleValue = 0;
float FloatValue = 0.0f;
char TextBuffer[8] = "old";
std::string TextHandled;
int ConfirmResult = -1;
bool KeepPage = false;

void Note(const char* what) {
    CalledFunctions.emplace_back(what);
}
void Go() {
    Note("go");
}
void GoPost() {
    Note("go post");
}
void Other() {
    Note("other");
}
void Confirmed() {
    Note(MenuConfirmFlag ? "confirmed while pending" : "confirmed");
}
void Ask() {
    ConfirmResult = MenuCheckConfirm(Confirmed);
}
void AskOnly() {
    ConfirmResult = MenuCheckConfirmOnly(Confirmed);
}
void Cond() {
    Note("cond");
    if (KeepPage) MenuConditionalFlag = 0;
}
void OnText(const char* text) {
    TextHandled = text;
}
// The time of the fake clock (microseconds), and how much of it a stepper's action takes.
int64_t FakeNow = 0, StepCost = 0;
void Stepped() {
    Note("step");
    FakeNow += StepCost;
}
void Toggled() {
    Note("toggle");
}
void Refused() {
    Note("refused");
    ErrorAbort();
}
int Notify(int reason) {
    CalledFunctions.push_back("notify " + std::to_string(reason));
    return 0;
}
TextFieldRecord TextField = {TextBuffer, sizeof TextBuffer, 0, OnText};

constexpr uint32_t T = MENU_FN_TITLE;
MenuFunctionRecord EngineFunctions[] = {
    {"Go", MENU_TYPE_BUTTON, T, nullptr, Go, GoPost, 0, nullptr, MenuPickRect, nullptr},
    {"Flag", MENU_TYPE_BOOLEAN, T | MENU_FN_SET, &FlagValue, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"Bits", MENU_TYPE_BITS, T | MENU_FN_SET, &BitsValue, nullptr, nullptr, 0x6, nullptr,
     MenuPickRect, nullptr},
    {"Choose", MENU_TYPE_INT, T | MENU_FN_SET, &IntValue, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Ratio", MENU_TYPE_FLOAT, T | MENU_FN_SET, &FloatValue, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Name", MENU_TYPE_TEXT, T | MENU_FN_EDIT, &TextField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Ask", MENU_TYPE_BUTTON, T, nullptr, Ask, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AskOnly", MENU_TYPE_BUTTON, T, nullptr, AskOnly, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Other", MENU_TYPE_BUTTON, T, nullptr, Other, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Cond", MENU_TYPE_BUTTON, T, nullptr, Cond, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Deferred", MENU_TYPE_BUTTON, T | MENU_FN_CLEAR, nullptr, Go, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Cycle", MENU_TYPE_INT, T | MENU_FN_SET, &CycleValue, nullptr, nullptr, 0, nullptr,
     MenuPickRect, Notify},
    {"BadType", 3, T, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Step", MENU_TYPE_BUTTON, T | MENU_FN_REPEAT, nullptr, Stepped, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"StepWait", MENU_TYPE_BUTTON, T | MENU_FN_REPEAT | MENU_FN_WAIT_RELEASE, nullptr, Stepped,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"StepChoice", MENU_TYPE_INT, T | MENU_FN_REPEAT | MENU_FN_SET, &IntValue, Stepped, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"Toggle", MENU_TYPE_BOOLEAN, T | MENU_FN_SET, &FlagValue, Toggled, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"Refuse", MENU_TYPE_BUTTON, T | MENU_FN_REPEAT, nullptr, Refused, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

const char* const TestSet = "Menu Main, Current\n"
                            "Title Go\nPushMenu Second\nGo\n"
                            "Title Flag\nFlag\n"
                            "Title Bits\nBits\n"
                            "Title Three\nChoose , 3\n"
                            "Title Two\nRatio , 2\n"
                            "Title Name\nName\n"
                            "Title Ask\nAsk\n"
                            "Title AskOnly\nAskOnly\n"
                            "Title Other\nOther\n"
                            "Title Confirm\nConfirm\n"
                            "Title Cancel\nCancell\n"
                            "Title A\nTitle B\nTitle C\nNoPopUp\nCycle\n"
                            "Title Cond\nConditional\nCond\n"
                            "Title Deferred\nHelp 7\nDeferred\n"
                            "Title Step\nStep\n"
                            "Title Step wait\nStepWait\n"
                            "Title Step choice\nStepChoice , 4\n"
                            "Title Toggle\nToggle\n"
                            "Title Refuse\nRefuse\n"
                            "Title Steps on\nPushMenu Second\nStep\n"
                            "End\n"
                            "Menu Bad, Blank\n"
                            "Title Bad\nBadType\n"
                            "End\n"
                            "Menu Second, Blank\n"
                            "Title Back\nPopMenu\nOther\n"
                            "Title Deeper\nPushMenu Third\nGo\n"
                            "Title Cond\nConditional\nCond\n"
                            "End\n"
                            "Menu Third, Blank\n"
                            "Title Up\nPopMenu\nOther\n"
                            "End\n"
                            "Menu Loop, Blank\n"
                            "Menu Loop\n"
                            "End\n"
                            "End\n";

// The pen: the item a press lands on, the presses still to come (each wait for a new press takes
// the next), and how often the engine waited for the pen to be lifted.
int PickedItem = -1;
std::deque<int> Coming;
int PenReleases = 0, BellsRung = 0, HeldKeys = 0;

void KeyHandler(int) {}
void IdleA() {}
void IdleB() {}
int GhostA(int) {
    return 1;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        FlexRegisterFunctions(FLEX_PROGRAM, EngineFunctions);
        ASSERT_EQ(home.Read(TestSet), -1) << ERROR_Buffer;
        saved = MenuDevice;
        MenuDevice.penRead = [] { return PickedItem >= 0 ? 1 : 0; };
        MenuDevice.waitOff = [] { ++PenReleases; };
        MenuDevice.waitOn = [] {
            PickedItem = Coming.empty() ? -1 : Coming.front();
            if (!Coming.empty()) Coming.pop_front();
            ++MenuTestPresses;
        };
        MenuDevice.pressSerial = [] { return MenuTestPresses; };
        MenuDevice.usecNow = [] { return FakeNow; };
        FakeNow = StepCost = 0;
        MenuDevice.pick = [] { return PickedItem; };
        MenuDevice.bell = [] { ++BellsRung; };
        MenuDevice.keyStatus = [] { return HeldKeys; };
        CalledFunctions.clear();
        Coming.clear();
        PenReleases = BellsRung = HeldKeys = 0;
        FlagValue = BitsValue = IntValue = CycleValue = 0;
        FloatValue = 0;
        ConfirmResult = -1;
        KeepPage = false;
        MenuStackPointer = 0;
        MenuLastItem = -1;
        MenuReprocessItem = 0;
        IdleFunction = nullptr;
        MenuGhostFunction = nullptr;
        KeyboardClear();
        MenuLogReset();
    }
    void TearDown() override {
        MenuDevice = saved;
        FlexRegisterFunctions(FLEX_PROGRAM, nullptr);
        KeyboardClear();
    }

    // The item of the current page (or of page) whose first label is label.
    static int Item(const char* label, int page = MenuCurrent) {
        for (int i = MenuList[page].firstItem; MenuItems[i].function->type != MENU_TYPE_END; ++i)
            if (!std::strcmp(MenuItems[i].labels[0], label)) return i;
        ADD_FAILURE() << "no item " << label;
        return -1;
    }
    static int Page(const char* name) {
        for (int m = 1; m < FlexMenuListCount; ++m)
            if (!std::strcmp(MenuList[m].name, name)) return m;
        return -1;
    }
    // A press on the item labelled label of the current page, through the main loop's step.
    static void Press(const char* label) {
        PickedItem = Item(label);
        ++MenuTestPresses;
        MenuCheck();
        PickedItem = -1;
    }

    // The pen put down on the item labelled label and held for ms milliseconds while the main
    // loop's step runs every pass milliseconds (after whatever time the actions took), then
    // lifted; what the presses ran is in CalledFunctions.
    static void Hold(const char* label, int ms, int pass) {
        PickedItem = Item(label);
        ++MenuTestPresses;
        for (const int64_t end = FakeNow + ms * 1000; FakeNow < end; FakeNow += pass * 1000)
            MenuCheck();
        PickedItem = -1;
        MenuCheck();
    }

    MenuTestHome home;
    MenuDeviceTable saved;
};

TEST_F(MenuTest, AButtonRunsItsActionThenNavigationThenPostAction) {
    int main = MenuCurrent;
    IdleFunction = IdleA;
    MenuGhostFunction = GhostA;
    KeyboardEventFunction = KeyHandler;
    Press("Go");
    EXPECT_EQ(CalledFunctions, (std::vector<std::string>{"go", "go post"}));
    EXPECT_EQ(MenuCurrent, Page("Second"));
    EXPECT_EQ(MenuStackPointer, 1);
    // Entering clears the idle and hover handlers; the key handler stays until replaced.
    EXPECT_EQ(IdleFunction, nullptr);
    EXPECT_EQ(MenuGhostFunction, nullptr);
    EXPECT_EQ(KeyboardEventFunction, KeyHandler);
    EXPECT_EQ(MenuReDraw, 0); // the navigation redrew the page

    IdleFunction = IdleB;
    KeyboardEventFunction = nullptr;
    Press("Deeper");
    EXPECT_EQ(MenuCurrent, Page("Third"));
    Press("Up");
    EXPECT_EQ(MenuCurrent, Page("Second"));
    EXPECT_EQ(IdleFunction, IdleB);
    Press("Back");
    EXPECT_EQ(MenuCurrent, main);
    EXPECT_EQ(IdleFunction, IdleA);
    EXPECT_EQ(MenuGhostFunction, GhostA);
    EXPECT_EQ(KeyboardEventFunction, KeyHandler);
    EXPECT_EQ(MenuStackPointer, 0);
    EXPECT_EQ(Raised([] { PushMenu(-1); }), 351);

    // Entering the current page again saves nothing but still clears and calls the hover handler.
    MenuItems[Item("Flag")].lit = 1;
    PushMenu(MenuCurrent);
    EXPECT_EQ(MenuStackPointer, 0);
    EXPECT_EQ(MenuItems[Item("Flag")].lit, 0);
    EXPECT_EQ(MenuReDraw, 1);
    KeyboardEventFunction = nullptr;
}

TEST_F(MenuTest, TheStackHoldsNineteenPages) {
    int pages[2] = {Page("Second"), Page("Third")};
    for (int i = 0; i < 19; ++i)
        PushMenu(int16_t(pages[i % 2]));
    EXPECT_EQ(MenuStackPointer, 19);
    EXPECT_EQ(Raised([&] { PushMenu(int16_t(Page("Main"))); }), 350);
    EXPECT_EQ(MenuStackPointer, 19);
    PushMenuByName("main"); // names match with case
    EXPECT_EQ(MenuStackPointer, 19);
    while (MenuStackPointer > 0)
        PushMenu(-1);
    EXPECT_EQ(MenuCurrent, Page("Main"));
    PushMenuByName("Third");
    EXPECT_EQ(MenuCurrent, Page("Third"));
}

TEST_F(MenuTest, ValueItemsChangeTheirVariables) {
    Press("Flag");
    EXPECT_EQ(FlagValue, 1);
    Press("Flag");
    EXPECT_EQ(FlagValue, 0);
    BitsValue = 0x1;
    Press("Bits");
    EXPECT_EQ(BitsValue, 0x7);
    EXPECT_EQ(MenuComputeLit(&MenuItems[Item("Bits")]), 1);
    BitsValue = 0x4;
    EXPECT_EQ(MenuComputeLit(&MenuItems[Item("Bits")]), 0);
    Press("Three");
    EXPECT_EQ(IntValue, 3);
    Press("Two");
    EXPECT_FLOAT_EQ(FloatValue, 2.0f);

    // A text field: the entry starts empty, typed characters go into the buffer, Enter hands the
    // text to the field's handler.
    Press("Name");
    EXPECT_STREQ(TextBuffer, "");
    EXPECT_EQ(KeyboardAddress, &TextField);
    EXPECT_EQ(MenuItems[Item("Name")].lit, 1);
    for (char c : std::string("abc"))
        KeyboardInput(c, 0, 0, 0);
    EXPECT_STREQ(TextBuffer, "abc");
    KeyboardEditEnd();
    EXPECT_EQ(TextHandled, "abc");
    EXPECT_EQ(MenuItems[Item("Name")].lit, 0);
    EXPECT_EQ(KeyboardInputFunction, nullptr);
}

TEST_F(MenuTest, ThreeLabelsWithoutPopUpStepOnEachPress) {
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        Press("A");
        states.push_back(CycleValue);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(CalledFunctions[0], "notify 1");
    EXPECT_EQ(CalledFunctions[1], "notify 2");
}

TEST_F(MenuTest, ConfirmationIsAnsweredByTheNextPress) {
    // Confirm pressed: the function runs once, after the confirmation was cleared.
    Coming = {Item("Confirm")};
    Press("Ask");
    EXPECT_EQ(ConfirmResult, 1);
    EXPECT_EQ(CalledFunctions, (std::vector<std::string>{"confirmed"}));
    EXPECT_EQ(MenuConfirmFlag, 0);
    EXPECT_EQ(BellsRung, 1);

    // Another button: its own work runs, the confirmation is cancelled, the answer is no.
    CalledFunctions.clear();
    Coming = {Item("Other")};
    Press("Ask");
    EXPECT_EQ(ConfirmResult, 0);
    EXPECT_EQ(CalledFunctions, (std::vector<std::string>{"other"}));
    EXPECT_EQ(MenuConfirmFlag, 0);
    EXPECT_EQ(MenuConfirmFunction, nullptr);

    // Cancel: no, and its flags wait for the pen to be lifted.
    CalledFunctions.clear();
    PenReleases = 0;
    Coming = {Item("Cancel")};
    Press("Ask");
    EXPECT_EQ(ConfirmResult, 0);
    EXPECT_TRUE(CalledFunctions.empty());
    EXPECT_GE(PenReleases, 1);

    // A press on nothing: no, after one wait.
    Coming = {-1};
    Press("Ask");
    EXPECT_EQ(ConfirmResult, 0);

    // Strict: another button does nothing; Confirm answers yes.
    Coming = {Item("Other")};
    Press("AskOnly");
    EXPECT_EQ(ConfirmResult, 0);
    EXPECT_TRUE(CalledFunctions.empty());
    Coming = {Item("Confirm")};
    Press("AskOnly");
    EXPECT_EQ(ConfirmResult, 1);
    EXPECT_EQ(CalledFunctions, (std::vector<std::string>{"confirmed"}));
}

TEST_F(MenuTest, ConditionalButtonsReturnUnlessKeptOrControlHeld) {
    int second = Page("Second");
    PushMenu(int16_t(second));
    KeepPage = true;
    Press("Cond");
    EXPECT_EQ(MenuCurrent, second);
    KeepPage = false;
    HeldKeys = 1; // Control held
    Press("Cond");
    EXPECT_EQ(MenuCurrent, second);
    HeldKeys = 0;
    Press("Cond");
    EXPECT_EQ(MenuCurrent, Page("Main"));
}

TEST_F(MenuTest, ClearingButtonInsideAnotherLoopRunsOnTheNextPass) {
    PickedItem = Item("Deferred");
    EXPECT_EQ(MenuCheckOption(), 2);
    PickedItem = -1;
    EXPECT_TRUE(CalledFunctions.empty());
    EXPECT_EQ(MenuReprocessItem, Item("Deferred"));
    MenuCheck(); // the pen is up, the waiting item is dispatched
    EXPECT_EQ(CalledFunctions, (std::vector<std::string>{"go"}));
    EXPECT_EQ(MenuReprocessItem, 0);
    // A press on nothing, then the double-pick bookkeeping.
    EXPECT_EQ(MenuCheckCommon(0), 0);
    Press("Other");
    EXPECT_EQ(MenuDoublePick, 0);
    Press("Other");
    EXPECT_EQ(MenuDoublePick, 1);
}

// A press acts once however long it is held and however fast the main loop polls; only a
// stepper acts again, once held for 400 ms, then ten times a second by the clock: a 1 s hold is
// the press and six repeats (at 400, 500 ... 900 ms), whether the loop polls every millisecond or
// every 90 ms. A stepper slower than the rate steps back to back and makes up for nothing when
// let go. A stepper that waits for the release, a radio choice and a toggle act once.
TEST_F(MenuTest, AHeldPressActsOnceAndOnlySteppersRepeatByTheClock) {
    struct Case {
        const char* label;
        int ms, pass, cost; // hold, main-loop pass, the stepper's own time (ms)
        size_t actions;
        const char* action;
    } cases[] = {
        {"Other", 30, 2, 0, 1, "other"},      {"Other", 150, 2, 0, 1, "other"},
        {"Other", 350, 2, 0, 1, "other"},     {"Other", 1000, 2, 0, 1, "other"},
        {"Toggle", 30, 2, 0, 1, "toggle"},    {"Toggle", 1000, 1, 0, 1, "toggle"},
        {"Step", 30, 2, 0, 1, "step"},        {"Step", 150, 2, 0, 1, "step"},
        {"Step", 350, 2, 0, 1, "step"},       {"Step", 399, 1, 0, 1, "step"},
        {"Step", 401, 1, 0, 2, "step"},       {"Step", 1000, 1, 0, 7, "step"},
        {"Step", 1000, 16, 0, 7, "step"},     {"Step", 1000, 90, 0, 7, "step"},
        {"Step", 2000, 2, 0, 17, "step"},     {"Step", 1000, 2, 150, 5, "step"},
        {"Step wait", 1000, 2, 0, 1, "step"}, {"Step choice", 1000, 2, 0, 1, "step"},
    };
    for (const Case& c : cases) {
        CalledFunctions.clear();
        PenReleases = 0;
        StepCost = c.cost * 1000;
        Hold(c.label, c.ms, c.pass);
        EXPECT_EQ(CalledFunctions, std::vector<std::string>(c.actions, c.action))
            << c.label << " held " << c.ms << " ms, a pass every " << c.pass << " ms, actions of "
            << c.cost << " ms";
    }
    EXPECT_EQ(FlagValue, 0); // toggled twice, once a press
    EXPECT_EQ(IntValue, 4);
    EXPECT_EQ(PenReleases, 0); // the last case: no wait, the fake pen lifts when told
}

// Presses one after another on the same stepper each act once, like presses on different items:
// whether the step between them found the pen up or not (a click's release and the next press
// made between two polls, the pointer's count of presses telling them apart).
TEST_F(MenuTest, EachOfTwoQuickPressesOnAStepperActsOnce) {
    static bool down;
    MenuDevice.penRead = [] { return down ? 1 : 0; };
    struct Case {
        const char *first, *second;
        bool liftSeen;
        std::vector<std::string> acted;
    } cases[] = {
        {"Step", "Step", true, {"step", "step"}},    {"Step", "Step", false, {"step", "step"}},
        {"Step", "Other", true, {"step", "other"}},  {"Step", "Other", false, {"step", "other"}},
        {"Other", "Step", false, {"other", "step"}},
    };
    for (const Case& c : cases) {
        CalledFunctions.clear();
        for (const char* label : {c.first, c.second}) {
            PickedItem = Item(label);
            down = true;
            ++MenuTestPresses;
            MenuCheck();
            FakeNow += 50000; // well short of a repeat
            MenuCheck();
            down = !c.liftSeen;
            if (c.liftSeen) MenuCheck();
        }
        down = false;
        MenuCheck();
        EXPECT_EQ(CalledFunctions, c.acted)
            << c.first << " then " << c.second << (c.liftSeen ? ", the lift seen" : "");
    }
}

// A press that changed the page, raised an error, took a press of its own (a confirmation's
// answer) or fell on nothing is spent until the pen lifts: what comes under the held pen is not
// pressed, nor does a stepper start when the pen slides onto it; a stepper slid off stops, also
// when the pen comes back onto it.
TEST_F(MenuTest, APressThatChangedThePageOrFailedIsSpentUntilThePenLifts) {
    static bool down;
    MenuDevice.penRead = [] { return down ? 1 : 0; };
    const int main = Page("Main"), second = Page("Second");
    struct Case {
        const char* pressed; // null: a press on nothing
        const char* slidTo;  // where the held pen goes next, on the page after the press
        bool back;           // ... and then back onto the item pressed
        const char* acted;   // what the press ran ("" nothing)
        int page;            // the page after it all
    } cases[] = {
        {"Steps on", "Back", false, "step", second}, // pushed: Back came up under the pen
        {"Go", "Deeper", false, "go", second},
        {"Refuse", "Refuse", false, "refused", main}, // a stepper whose action failed
        {"Ask", "Other", false, "other", main},       // the confirmation took the press on Other
        {"Step", "Other", true, "step", main},
        {nullptr, "Step", false, "", main},
    };
    for (const Case& c : cases) {
        const std::string what = c.pressed ? c.pressed : "nothing";
        MenuStackPointer = 0;
        MenuCurrent = int16_t(main);
        CalledFunctions.clear();
        if (what == "Ask") Coming = {Item("Other")};
        PickedItem = c.pressed ? Item(c.pressed) : -1;
        down = true;
        ++MenuTestPresses;
        Raised([] { MenuCheck(); });
        EXPECT_EQ(CalledFunctions.empty() ? "" : CalledFunctions.front(), c.acted) << what;
        const size_t acted = CalledFunctions.size();
        PickedItem = Item(c.slidTo);
        for (int pass = 0; pass < 300; ++pass) {
            if (c.back && pass == 20) PickedItem = Item(c.pressed);
            FakeNow += 5000; // 1.5 s held in all
            MenuCheck();
        }
        EXPECT_EQ(CalledFunctions.size(), acted) << what << " held, then on " << c.slidTo;
        EXPECT_EQ(MenuCurrent, c.page) << what;
        down = false;
        MenuCheck();
    }
    // Lifted and pressed again, a press acts.
    MenuStackPointer = 0;
    MenuCurrent = int16_t(main);
    CalledFunctions.clear();
    PickedItem = Item("Step");
    down = true;
    ++MenuTestPresses;
    MenuCheck();
    EXPECT_EQ(CalledFunctions, std::vector<std::string>{"step"});
    down = false;
    MenuCheck();
}

TEST_F(MenuTest, TableErrorsAndNestingLimits) {
    MenuCurrent = int16_t(Page("Bad"));
    EXPECT_EQ(Raised([] { Press("Bad"); }), 355);
    EXPECT_EQ(Raised([] { MenuDisplay(); }), 352);
    EXPECT_EQ(Raised([] {
                  MenuWalk(
                      Page("Loop"), false, [](MenuItemRecord*, void*) {}, nullptr);
              }),
              350);
}

TEST_F(MenuTest, EveryPressWritesAPickLogLine) {
    LogActive = 1;
    LogInitalise = 1;
    LogInit();
    Press("Flag");
    Press("Three");
    Press("Go");
    Press("Back");
    LogUnInit();
    LogActive = 0;
    std::string log = testsupport::ReadFile(std::filesystem::path(BaseDirectory) / ".log");
    auto at = [&](const std::string& s) { return log.find(s); };
    ASSERT_NE(at("\tMain\n"), std::string::npos) << log;
    EXPECT_NE(at("\t[Flag]\tFlag(ON)\n"), std::string::npos) << log;
    EXPECT_NE(at("\t[Three]\tChoose(3)\n"), std::string::npos) << log;
    EXPECT_NE(at("\t[Go]\tGo\n"), std::string::npos) << log;
    EXPECT_NE(at("\tSecond\n"), std::string::npos) << log;
    EXPECT_NE(at("\t[Back]\tOther\n"), std::string::npos) << log;
    EXPECT_LT(at("\tMain\n"), at("[Flag]"));
    EXPECT_LT(at("[Go]"), at("\tSecond\n"));
    EXPECT_EQ(log.find("\tMain\n", at("\tMain\n") + 1), std::string::npos); // once per page
}

TEST_F(MenuTest, RunTimeLabelLists) {
    MenuItemRecord* item = &MenuItems[Item("Other")];
    item->flags |= MENU_ITEM_UNTITLED;
    MenuAddPopup(item, "one");
    MenuAddPopup(item, "two");
    MenuAddPopup(item, "three");
    EXPECT_EQ(item->stateCount, 3);
    EXPECT_STREQ(item->labels[2], "three");
    EXPECT_EQ(item->flags & (MENU_ITEM_POPUP_LIST | MENU_ITEM_UNTITLED), MENU_ITEM_POPUP_LIST);
    MenuClearPopup(item);
    EXPECT_EQ(item->stateCount, 1);
    EXPECT_STREQ(item->labels[0], "");
    EXPECT_EQ(item->flags & (MENU_ITEM_POPUP_LIST | MENU_ITEM_UNTITLED), MENU_ITEM_UNTITLED);
}

TEST_F(MenuTest, HoverSwipesAndHelp) {
    int hovered = 0;
    static int* counter;
    counter = &hovered;
    MenuGhostFunction = [](int) { return ++*counter; };
    PointerDeltaX = PointerDeltaY = 0;
    EXPECT_EQ(MenuCheckGhost(), 0); // still pointer, no key: nothing runs
    EXPECT_EQ(hovered, 0);

    MenuSwipeYEnable = 1;
    MenuSwipeY = 0;
    PointerDeltaY = -7;
    PointerX = 100;
    PointerY = 10;
    MenuCheckGhost();
    MenuSwipeYEnable = 1; // re-armed by the page's swipe item when drawn
    PointerY = 3;
    MenuCheckGhost();
    EXPECT_EQ(MenuSwipeY, 1);
    MenuSwipeYEnable = 1;
    PointerY = 2;
    MenuCheckGhost();
    EXPECT_EQ(MenuSwipeY, 1); // still in the band: no second flip
    EXPECT_EQ(hovered, 3);    // nothing under the pen: the page's handler each time

    // An item with a notify function takes the hover call instead of the page's handler.
    CalledFunctions.clear();
    PickedItem = Item("A");
    MenuCheckGhost();
    EXPECT_EQ(CalledFunctions, (std::vector<std::string>{"notify 0"}));
    EXPECT_EQ(hovered, 3);
    PickedItem = -1;
    PointerDeltaX = PointerDeltaY = 0;
    MenuSwipeYEnable = 0;
}

TEST_F(MenuTest, HelpFollowsThePointerOncePerSubject) {
    HelpMode = 1;
    HelpSubject = 0;
    PickedItem = Item("Deferred");
    MenuCheckHelp();
    EXPECT_EQ(HelpSubject, 7);
    PickedItem = Item("Other"); // no subject: forgotten
    MenuCheckHelp();
    EXPECT_EQ(HelpSubject, 0);
    PickedItem = -1; // nothing under the pointer: kept
    HelpSubject = 5;
    MenuCheckHelp();
    EXPECT_EQ(HelpSubject, 5);
    HelpMode = 0;
    PickedItem = Item("Deferred");
    MenuCheckHelp();
    EXPECT_EQ(HelpSubject, 5);
    PickedItem = -1;
    HelpSubject = 0;
}

} // namespace

// A page's own number in a title: the label is the format only when it takes one integer; a
// label with another conversion (a menu file is text anyone may edit) never reaches printf.
TEST(MenuFormatNumber, TheLabelIsTheFormatOnlyWhenItTakesOneInteger) {
    struct Case {
        const char* label;
        const char* shown;
    } cases[] = {
        {"of %d", "of 25"}, {"%d fps", "25 fps"}, {"", "25"},   {nullptr, "25"},
        {"%s", "25"},       {"%d %d", "25"},      {"%n", "25"}, {"100%% %d", "100% 25"},
    };
    for (const Case& c : cases) {
        char buffer[200];
        EXPECT_STREQ(MenuFormatNumber(buffer, c.label, 25), c.shown)
            << (c.label ? c.label : "null");
    }
}
