// The event queue under XTest input: device codes, the character and device-code routes, the
// hot keys, exposures, held keys and buttons, and the pointer position in GL rows.
#include "display/displaytest.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace displaytest;

// KeyboardEventFunction and the numeric handlers are plain function pointers, so their lambdas
// cannot capture anything. What they record therefore lives at namespace scope, outlasts a test,
// and has to be cleared in SetUp.
std::vector<int> characters, devices, numericChars, numericDevices;
int menuDisplays = 0, exits = 0;
bool blocked = false;

class Events : public testing::Test {
protected:
    void SetUp() override {
        StartGraphics();
        PointerSettleMicroseconds = 0;
        characters.clear();
        devices.clear();
        numericChars.clear();
        numericDevices.clear();
        menuDisplays = exits = 0;
        blocked = false;
        XGraphicsForgetLatchedPresses(); // presses an earlier test made and never read
        displayHooks.keyboardInput = [](int c) { characters.push_back(c); };
        displayHooks.menuDisplay = [] { menuDisplays++; };
        displayHooks.programExit = [] { exits++; };
        displayHooks.exitBlocked = [] { return blocked; };
        KeyboardEventFunction = [](int d) { devices.push_back(d); };
        NumericInputFunction = nullptr;
        NumericEventFunction = nullptr;
        // This does not replace XGraphicsForgetLatchedPresses above: presses not read yet survive
        // a queue reset, as a case of EachPressReachesThePenOnce checks, so both calls are needed.
        qreset();
    }
    // The hooks and handlers are globals. Resetting them keeps a later test from calling this
    // test's lambdas, some of which reach locals that are gone by then.
    void TearDown() override {
        displayHooks = DisplayHooks();
        KeyboardEventFunction = nullptr;
        NumericInputFunction = nullptr;
        NumericEventFunction = nullptr;
    }
    // Both events are sent before anything is drained, so the key may already be up when the press
    // is handled. Tests that depend on a key being held call Key themselves.
    static void Tap(KeySym sym) {
        Key(sym, true);
        Key(sym, false);
    }
    // Drains until the condition holds (events may take a moment to arrive).
    template <typename F>
    static void DrainUntil(F done) {
        // Sleeps for about 200 ms at most (100 rounds of 2 ms). Running out of rounds is not
        // reported here, so the expectations after the call have to catch it.
        for (int i = 0; i < 100; i++) {
            XG_QueueCheck();
            if (done()) return;
            usleep(2000);
        }
    }
};

TEST_F(Events, LettersTakeTheCharacterRouteThenTheirDeviceCode) {
    Tap(XK_a);
    // Waiting for the device code is enough for both lists, because the character is delivered
    // before it.
    DrainUntil([] { return !devices.empty(); });
    EXPECT_EQ(characters, std::vector<int>{'a'});
    // The typed character is lower-case, but the device code is the one the key table holds under
    // the upper-case keysym XK_A.
    EXPECT_EQ(devices, std::vector<int>{11});
}

TEST_F(Events, OneCharacterKeysAndKeysWithoutCharacters) {
    struct Case {
        KeySym sym;
        int character; // -1: no character
        int device;
    } cases[] = {
        {XK_Return, '\r', 51}, {XK_Tab, '\t', 9},   {XK_BackSpace, 8, 61}, {XK_Escape, 27, 7},
        {XK_Delete, 127, 62},  {XK_Shift_L, -1, 6}, {XK_Shift_R, -1, 5},   {XK_Up, -1, 81},
        {XK_F1, -1, 146},      {XK_Next, -1, 165},  {XK_F11, -1, 156},
    };
    for (const auto& c : cases) {
        characters.clear();
        devices.clear();
        Tap(c.sym);
        // Each case yields a device code, even those that type no character, so this one condition
        // serves them all.
        DrainUntil([] { return !devices.empty(); });
        EXPECT_EQ(devices, std::vector<int>{c.device}) << XKeysymToString(c.sym);
        if (c.character < 0)
            EXPECT_TRUE(characters.empty()) << XKeysymToString(c.sym);
        else
            EXPECT_EQ(characters, std::vector<int>{c.character}) << XKeysymToString(c.sym);
    }
}

TEST_F(Events, TheNumericEditorTakesEverythingWhileActive) {
    NumericInputFunction = [](int c) { numericChars.push_back(c); };
    NumericEventFunction = [](int d) { numericDevices.push_back(d); };
    Tap(XK_7);
    Tap(XK_Shift_L);
    MoveToGL(640, 500);
    Button(1, true);
    Button(1, false);
    // Two device codes are expected, from Shift and the button. The digit is not among them: it
    // types a character and goes to NumericInputFunction alone.
    DrainUntil([] { return numericDevices.size() >= 2; });
    EXPECT_EQ(numericChars, std::vector<int>{'7'});
    EXPECT_EQ(numericDevices, (std::vector<int>{6, LEFTMOUSE}));
    EXPECT_TRUE(characters.empty());
    EXPECT_TRUE(devices.empty());
}

TEST_F(Events, ButtonsBecomeDeviceCodesAndOthersAreDropped) {
    MoveToGL(640, 500);
    // X buttons 1, 2 and 3 are left, middle and right, and become 103, 102 and 101. Button 4 has
    // no device code.
    for (unsigned b : {1u, 2u, 3u, 4u}) {
        Button(b, true);
        Button(b, false);
    }
    DrainUntil([] { return devices.size() >= 3; });
    // The wait above ends at the third code. One more drain gives a wrongly translated button 4
    // the chance to show up as a fourth.
    XG_QueueCheck();
    EXPECT_EQ(devices, (std::vector<int>{LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE}));
}

TEST_F(Events, ExposuresRedrawTheMenusOnceAtTheEnd) {
    int reel = 0;
    // The hook keeps the address of a local, which stays valid because TearDown replaces the hooks
    // before another test drains events.
    displayHooks.reelReDraw = &reel;
    Window w = static_cast<Window>(XGraphicsXWindowID(XGraphicsRegularSlot()));
    // The last argument True asks the server for an Expose event for each cleared area; the three
    // areas lie apart, at x = 0, 10 and 20.
    for (int i = 0; i < 3; i++)
        XClearArea(Input(), w, 10 * i, 0, 5, 5, True);
    Flush();
    usleep(20000);
    // Brings the exposures into the client's queue without discarding them (False), so that one
    // drain meets them together. Spread over several drains, they could cause more than one
    // redraw.
    XSync(XGraphicsGetDisplay(), False);
    XG_QueueCheck();
    EXPECT_EQ(menuDisplays, 1);
    EXPECT_EQ(reel, 1);
    XG_QueueCheck();
    EXPECT_EQ(menuDisplays, 1);
}

// With a redraw of its own for exposures (one that gives back the message line), an exposure
// takes that one alone; other redraws stay the plain page's.
TEST_F(Events, ExposuresTakeTheExposedRedrawWhereThereIsOne) {
    static int exposedDisplays;
    // The static is initialised only once per process, so it is set here for a repeated run of the
    // test.
    exposedDisplays = 0;
    displayHooks.menuDisplayExposed = [] { exposedDisplays++; };
    int toggles = 0;
    static int* toggled;
    // The hook's lambda captures nothing and reaches the local counter through this static
    // pointer.
    toggled = &toggles;
    displayHooks.ddrAutoRecordToggle = [] { ++*toggled; };
    Window w = static_cast<Window>(XGraphicsXWindowID(XGraphicsRegularSlot()));
    XClearArea(Input(), w, 0, 0, 5, 5, True);
    Flush();
    DrainUntil([&] { return exposedDisplays > 0; });
    EXPECT_EQ(exposedDisplays, 1);
    EXPECT_EQ(menuDisplays, 0);
    Tap(XK_F10);
    DrainUntil([&] { return toggles > 0; });
    EXPECT_EQ(toggles, 1);
    // The F10 redraw goes through menuDisplay even though menuDisplayExposed is set.
    EXPECT_EQ(menuDisplays, 1);
    EXPECT_EQ(exposedDisplays, 1);
}

TEST_F(Events, ShiftInsertEndsTheProgramOnlyWithoutAThirdKey) {
    // The hot keys look at the keys held while the event is drained.
    auto insertHeld = [](int wait) {
        // Insert stays down while the queue is drained, for wait rounds of about 2 ms each. Tap
        // would release it too early for a check of the held keys.
        Key(XK_Insert, true);
        for (int i = 0; i < wait; i++)
            XG_QueueCheck(), usleep(2000);
        Key(XK_Insert, false);
    };
    Key(XK_Shift_L, true);
    insertHeld(20);
    // One exit, although the key was held over 20 drains.
    EXPECT_EQ(exits, 1);
    // Blocked while the VTR video idle or the soft-edit menu is in force.
    blocked = true;
    insertHeld(5);
    EXPECT_EQ(exits, 1);
    blocked = false;
    // Shift, M and Insert: the mouse, and no exit.
    PointerDevice = -1;
    Key(XK_m, true);
    insertHeld(20);
    Key(XK_m, false);
    Key(XK_Shift_L, false);
    // PointerDevice was set to -1 beforehand, so the 0 shows that the three-key combination wrote
    // it.
    EXPECT_EQ(PointerDevice, 0);
    EXPECT_EQ(exits, 1);
    // Insert without Shift does nothing.
    insertHeld(5);
    EXPECT_EQ(exits, 1);
}

TEST_F(Events, HeldKeysAndButtons) {
    MoveToGL(640, 500);
    Button(1, true);
    // The test makes no XG_QueueCheck call between the press and this read, so getbutton cannot
    // rely on the main loop having drained the event.
    EXPECT_EQ(getbutton(LEFTMOUSE), 1);
    EXPECT_EQ(getbutton(RIGHTMOUSE), 0);
    Button(1, false);
    EXPECT_EQ(getbutton(LEFTMOUSE), 0);

    Key(XK_Shift_L, true);
    Key(XK_a, true);
    EXPECT_EQ(getbutton(11), 1);
    EXPECT_EQ(getbutton(6), 1);
    int status = XGraphicsKeyboardCheckStatus();
    // The bits from 3 up stand for other held keys: Shift with a gives 2 | 8 = 10. Below, Control
    // with space gives 1 | 1 << 21.
    EXPECT_EQ(status, KEYSTATUS_SHIFT | (1 << 3));
    Key(XK_a, false);
    Key(XK_Shift_L, false);
    Key(XK_Control_R, true);
    Key(XK_space, true);
    EXPECT_EQ(XGraphicsKeyboardCheckStatus(), KEYSTATUS_CONTROL | (1 << 21));
    Key(XK_space, false);
    Key(XK_Control_R, false);
    EXPECT_EQ(getbutton(11), 0);
    EXPECT_EQ(XGraphicsKeyboardCheckStatus(), 0);
    qreset();
}

// Each press reaches the pen exactly once, however its events and the polls interleave: the
// left button read by a run of polls, one character a poll.
std::string LeftReads(int polls) {
    std::string s;
    for (int i = 0; i < polls; i++) {
        short x, y, l, m, r;
        XGraphicsPointerMouseRead(&x, &y, &l, &m, &r);
        s += l ? '1' : '0';
    }
    return s;
}

// Counts the changes from 0 to 1, a leading 1 included: "0110100" gives 2. Two presses with no 0
// read between them count as one.
int Presses(const std::string& reads) {
    int n = 0;
    for (size_t i = 0; i < reads.size(); i++)
        n += reads[i] == '1' && (i == 0 || reads[i - 1] == '0');
    return n;
}

TEST_F(Events, EachPressReachesThePenOnce) {
    MoveToGL(640, 500);
    LeftReads(3);
    struct Case {
        const char* name;
        void (*drive)(std::string& reads);
        int presses;
    } cases[] = {
        {"held over polls",
         [](std::string& r) {
             Button(1, true);
             r += LeftReads(4);
             Button(1, false);
             r += LeftReads(3);
         },
         1},
        {"clicks between two polls",
         [](std::string& r) {
             // Each click takes two reads, one pressed and one released, so three clicks need six
             // of the ten polls: "1010100000".
             for (int i = 0; i < 3; i++)
                 Button(1, true), Button(1, false);
             r += LeftReads(10);
         },
         3},
        {"a press drained by the event queue first",
         [](std::string& r) {
             Button(1, true);
             XG_QueueCheck();
             r += LeftReads(3);
             XG_QueueCheck();
             Button(1, false);
             XG_QueueCheck();
             r += LeftReads(3);
         },
         1},
        {"a click then a held press",
         [](std::string& r) {
             // The finished click reads as "10" and the held press as 1 from then on: "10111",
             // then "000" after the release.
             Button(1, true), Button(1, false), Button(1, true);
             r += LeftReads(5);
             Button(1, false);
             r += LeftReads(3);
         },
         2},
        {"the menu editor takes the press",
         [](std::string& r) {
             Button(1, true), Button(1, false);
             short v;
             // Reading the press through the menu editor's queue uses it up, so the polls that
             // follow must find nothing.
             for (int i = 0; i < 100 && XGraphicsMenuEditQueueRead(&v) != LEFTMOUSE; i++) {
             }
             r += LeftReads(3);
         },
         0},
        {"a reset while held",
         [](std::string& r) {
             Button(1, true);
             r += LeftReads(2);
             qreset();
             r += LeftReads(2);
             Button(1, false);
             r += LeftReads(2);
         },
         1},
        {"waiting for the pen to lift leaves the next click queued",
         [](std::string& r) {
             Button(1, true), Button(1, false);
             r += LeftReads(2);
             Button(1, true), Button(1, false);
             // The second click is already over when this wait starts. It has to return without
             // reporting that click, which the next reads then deliver: "10" and "100".
             PointerWaitOff();
             r += LeftReads(3);
         },
         2},
        {"a held press, then another before the next read",
         [](std::string& r) {
             Button(1, true);
             r += LeftReads(2);
             // The button is down at the reads on both sides of this, so the string shows no gap:
             // "11", "11", "00", one press. XGraphicsPressSerial is what tells the two presses
             // apart.
             Button(1, false), Button(1, true);
             r += LeftReads(2);
             Button(1, false);
             r += LeftReads(2);
         },
         1},
        {"a reset of the queue keeps presses not read yet",
         [](std::string& r) {
             Button(1, true), Button(1, false), Button(1, true);
             qreset();
             r += LeftReads(3);
             Button(1, false);
             r += LeftReads(2);
         },
         2},
        {"forgetting drops clicks not read yet but keeps a press still held",
         [](std::string& r) {
             Button(1, true), Button(1, false), Button(1, true);
             XGraphicsForgetLatchedPresses();
             r += LeftReads(2);
             Button(1, false);
             r += LeftReads(2);
         },
         1},
    };
    for (const auto& c : cases) {
        // The main loop drains the queue between two interactions.
        XG_QueueCheck();
        std::string reads;
        c.drive(reads);
        EXPECT_EQ(Presses(reads), c.presses) << c.name << ": " << reads;
        // A final 0 shows that no press is still held or waiting, which would otherwise be counted
        // in the next case.
        EXPECT_EQ(reads.back(), '0') << c.name << ": " << reads;
    }
}

TEST_F(Events, MenuEditorQueueRead) {
    short value = 0;
    EXPECT_EQ(XGraphicsMenuEditQueueRead(&value), 0);
    // With an empty queue the call returns 0 but still writes value: it started as 0 and is now 1.
    EXPECT_EQ(value, 1);
    Tap(XK_F9);
    int got = 0;
    // Other results are passed over until the wanted code comes; the limit of 100 keeps a lost
    // event from hanging the test.
    for (int i = 0; i < 100 && got != F9KEY; i++)
        got = XGraphicsMenuEditQueueRead(&value);
    EXPECT_EQ(got, F9KEY);
    MoveToGL(640, 500);
    Button(3, true);
    Button(3, false);
    got = 0;
    for (int i = 0; i < 100 && got != RIGHTMOUSE; i++)
        got = XGraphicsMenuEditQueueRead(&value);
    EXPECT_EQ(got, RIGHTMOUSE);
}

TEST_F(Events, PointerRowsCountFromTheBottom) {
    MoveToGL(17, GraphicsMaxY);
    int x = 0, y = 0;
    XG_QueryPointer(&x, &y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, GraphicsMaxY);
    short sx, sy, l, m, r;
    XGraphicsPointerMouseRead(&sx, &sy, &l, &m, &r);
    EXPECT_EQ(sx, 17);
    // For the same pointer position, the mouse read gives a row two higher than XG_QueryPointer.
    EXPECT_EQ(sy, GraphicsMaxY + 2);
    MoveToGL(5, 0);
    XG_QueryPointer(&x, &y);
    EXPECT_EQ(y, 0);
    XG_GetMouseScreen(&x, &y);
    EXPECT_EQ(x, 5);
    // Here the row does not count from the bottom: GL row 0 comes out as GraphicsMaxY + 1, while x
    // is unchanged.
    EXPECT_EQ(y, 1 + GraphicsMaxY);
}

} // namespace
