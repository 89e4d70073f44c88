// The menu engine on a real display (a private Xvfb per test process, Mesa llvmpipe): a page
// drawn and compared with its golden picture, presses sent with XTest picked by GL selection
// and dispatched, a pop-up choice followed by a press while the program is busy, and a pile of
// overlapping items picked without overflowing the hit buffer.
//
// The golden picture testdata/menu_page.ppm is the redraw of the test page below made by this
// test with ZINTH_WRITE_GOLDEN=1 (and checked by eye); a redraw matches it when at most 0.5 % of
// the pixels differ by more than 8 in a channel (the X "fixed" font may differ between machines).
#include "display/displaytest.h"

#include "display/gammaramps.h"
#include "display/pointer.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawn.h"
#include "menu/menutesthome.h"

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

int Probes = 0;
int32_t FlagValue = 0, ChoiceValue = 0;
int ConfirmAnswer = -1, ConfirmedRuns = 0;
char NameBuffer[16] = "";
std::string NameHandled;
void Probe() {
    ++Probes;
}
void Ask() {
    ConfirmAnswer = MenuCheckConfirm([] { ++ConfirmedRuns; });
}
TextFieldRecord NameField = {NameBuffer, sizeof NameBuffer, 0,
                             [](const char* text) { NameHandled = text; }};
// A pick function whose area is not its item's: the item's bottom left corner, 10 by 10.
void PickCorner() {
    glRecti(PickItem->x, PickItem->y, PickItem->x + 10, PickItem->y + 10);
}

MenuFunctionRecord GuiFunctions[] = {
    {"Probe", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, Probe, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Toggle", MENU_TYPE_BOOLEAN, MENU_FN_TITLE | MENU_FN_SET | MENU_FN_REDRAW_ITEM, &FlagValue,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"Ask", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, Ask, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Name", MENU_TYPE_TEXT, MENU_FN_TITLE | MENU_FN_EDIT, &NameField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Choice", MENU_TYPE_INT, MENU_FN_TITLE | MENU_FN_SET, &ChoiceValue, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"Corner", MENU_TYPE_BUTTON, 0, nullptr, Probe, nullptr, 0, nullptr, PickCorner, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

std::string PageText() {
    std::string s = "Color 0, 0, 0, 0\n"
                    "Color 3, 64, 64, 64\n"
                    "Color 4, 200, 40, 40\n"
                    "Color 5, 40, 200, 40\n"
                    "Color 6, 255, 255, 255\n"
                    "Font 0, fixed, 0\n"
                    "Button 1\nFont 0\nColor 4\nRectf 0, 0, -1, -1\nColor 6\nRect 0, 0, -1, -1\n"
                    "NameAt 4, 10\nActive\nName\nEnd\n"
                    "Button 2\nFont 0\nColor 5\nRectf 0, 0, -1, -1\nActive\nNameAt 4, 10\nName\n"
                    "Color 6\nCircf -10, 10, 5\nTrianglef -30, 4, -20, 4, -25, 14\n"
                    "Line 2, 2, 40, 2\nEnd\n"
                    "Menu Main, Blank\n"
                    "Size 120, 30\nButton 1, 2\nInactive 6\nActive 0\n"
                    "AbsLocation 100, 100\nTitle Go\nProbe\n"
                    "Size 60, 30\n"
                    "AbsLocation 100, 140\nTitle LabelTooLongToFit\nTruncateLeft\nProbe\n"
                    "AbsLocation 100, 180\nTitle CutAtItsEndToFit\nProbe\n"
                    "Size 120, 30\n"
                    "AbsLocation 300, 100\nTitle Flag\nToggle\n"
                    "Size 60, 60\n";
    for (int i = 0; i < 30; ++i)
        s += "AbsLocation 500, " + std::to_string(300 + i) + "\nProbe\n";
    s += "Size 120, 30\n"
         "AbsLocation 700, 100\nTitle Next\nPushMenu Second\nProbe\n"
         "AbsLocation 700, 140\nTitle Ask\nAsk\n"
         "AbsLocation 700, 180\nTitle Confirm\nConfirm\n"
         "AbsLocation 700, 220\nTitle Name\nName\n"
         "AbsLocation 700, 300\nTitle First\nTitle Second\nTitle Third\nChoice\n"
         "AbsLocation 300, 250\nCorner\n"
         "End\n"
         "Menu Second, Blank\n"
         "Size 120, 30\nButton 1, 2\nInactive 6\nActive 0\n"
         "AbsLocation 900, 100\nTitle Back\nPopMenu\nProbe\n"
         "End\n";
    return s + "End\n";
}

void ClearScreen(int) {
    glClearColor(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

constexpr int W = 640, H = 400;

std::vector<unsigned char> ReadFront() {
    std::vector<unsigned char> pixels(size_t(W) * H * 3);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

const unsigned char* At(const std::vector<unsigned char>& p, int x, int y) {
    return &p[(size_t(y) * W + x) * 3];
}

class MenuGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(displaytest::PrivateServer());
        XGraphicsOpenDisplay();
        GraphicsGammaInit();
        home = new MenuTestHome;
        FlexRegisterFunctions(FLEX_PROGRAM, GuiFunctions);
        ASSERT_EQ(home->Read(PageText()), -1) << ERROR_Buffer;
        MenuTestHome::StartGraphics();
        MenuHooks.displayScreen = ClearScreen;
    }
    static void TearDownTestSuite() {
        MenuHooks.displayScreen = nullptr;
        FlexRegisterFunctions(FLEX_PROGRAM, nullptr);
        delete home;
    }
    static int Item(int n) { return MenuList[MenuCurrent].firstItem + n; }
    static void Centre(int n, int* x, int* y) {
        const MenuItemRecord& i = MenuItems[Item(n)];
        *x = i.x + i.width / 2;
        *y = i.y + i.height / 2;
    }
    static MenuTestHome* home;
};
MenuTestHome* MenuGuiTest::home = nullptr;

TEST_F(MenuGuiTest, RedrawMatchesTheGoldenPicture) {
    MenuDisplay();
    glFinish();
    std::vector<unsigned char> p = ReadFront();
    // Displayed colours keep the top four bits of each channel: 200 shows as 192, 40 as 32.
    const unsigned char* body = At(p, 160, 105);
    EXPECT_EQ(body[0], 192);
    EXPECT_EQ(body[1], 32);
    const unsigned char* edge = At(p, 100, 100);
    EXPECT_EQ(edge[0], 240);         // white outline
    EXPECT_EQ(At(p, 50, 50)[0], 64); // background
    // Both buffers hold the same page.
    std::vector<unsigned char> back(p.size());
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, p);

    std::filesystem::path golden = testsupport::SourceDir() / "menu/testdata/menu_page.ppm";
    std::string header = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    std::string flipped;
    for (int y = H - 1; y >= 0; --y)
        flipped.append(reinterpret_cast<const char*>(At(p, 0, y)), W * 3);
    if (std::getenv("ZINTH_WRITE_GOLDEN")) testsupport::WriteFile(golden, header + flipped);
    std::string expected = testsupport::ReadFile(golden);
    ASSERT_EQ(expected.size(), header.size() + flipped.size());
    size_t differing = 0;
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        for (int c = 0; c < 3; ++c) {
            int a = uint8_t(flipped[i * 3 + c]), b = uint8_t(expected[header.size() + i * 3 + c]);
            if (std::abs(a - b) > 8) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_LE(differing, size_t(W) * H / 200) << differing << " pixels differ";
}

TEST_F(MenuGuiTest, PressesArePickedAndDispatched) {
    MenuDisplay();
    int x, y;
    Centre(0, &x, &y);
    displaytest::MoveToGL(x, y);
    PointerRead();
    EXPECT_EQ(MenuPick(), Item(0));
    displaytest::MoveToGL(20, 20);
    PointerRead();
    EXPECT_EQ(MenuPick(), -1);

    Probes = 0;
    displaytest::MoveToGL(x, y);
    displaytest::Button(1, true);
    MenuCheck();
    displaytest::Button(1, false);
    EXPECT_EQ(Probes, 1);

    // A boolean press sets the variable and redraws the item lit, on screen.
    Centre(3, &x, &y);
    displaytest::MoveToGL(x, y);
    displaytest::Button(1, true);
    MenuCheck();
    displaytest::Button(1, false);
    glFinish();
    EXPECT_EQ(FlagValue, 1);
    std::vector<unsigned char> p = ReadFront();
    EXPECT_EQ(At(p, 305, 103)[1], 192); // the lit look is green
    MenuCheck();                        // pen up: nothing
    EXPECT_EQ(FlagValue, 1);
}

// The pen at an item's centre, pressed and held.
void PressAt(int item) {
    const MenuItemRecord& i = MenuItems[item];
    displaytest::MoveToGL(i.x + i.width / 2, i.y + i.height / 2);
    displaytest::Button(1, true);
}

int Labelled(const char* label) {
    for (int i = MenuList[MenuCurrent].firstItem; MenuItems[i].function->type != MENU_TYPE_END; ++i)
        if (!std::strcmp(MenuItems[i].labels[0], label)) return i;
    return -1;
}

TEST_F(MenuGuiTest, NavigationConfirmationAndTextByPenAndKeys) {
    int main = MenuCurrent;
    MenuDisplay();
    PressAt(Labelled("Next"));
    MenuCheck();
    displaytest::Button(1, false);
    ASSERT_NE(MenuCurrent, main);
    PressAt(Labelled("Back"));
    MenuCheck();
    displaytest::Button(1, false);
    EXPECT_EQ(MenuCurrent, main);

    // The confirmation waits inside the action for the pen to be lifted and pressed again on
    // Confirm; the operator's hand is a second thread.
    int confirm = Labelled("Confirm");
    PressAt(Labelled("Ask"));
    std::thread hand([confirm] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        displaytest::Button(1, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PressAt(confirm);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        displaytest::Button(1, false);
    });
    MenuCheck();
    hand.join();
    EXPECT_EQ(ConfirmAnswer, 1);
    EXPECT_EQ(ConfirmedRuns, 1);
    EXPECT_EQ(MenuConfirmFlag, 0);
    // Outside a confirmation the Confirm item cannot be picked.
    displaytest::MoveToGL(MenuItems[confirm].x + 5, MenuItems[confirm].y + 5);
    PointerRead();
    EXPECT_EQ(MenuPick(), -1);

    // A pop-up list: pressed on the item, dragged up one row to the second label, lifted.
    int choice = Labelled("First");
    const MenuItemRecord& c = MenuItems[choice];
    PressAt(choice);
    std::thread drag([&c] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        displaytest::MoveToGL(c.x + 10, c.y + c.height + c.height / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        displaytest::Button(1, false);
    });
    MenuCheck();
    drag.join();
    EXPECT_EQ(MenuItems[choice].state, 1);
    EXPECT_EQ(ChoiceValue, 1);

    // Typing into a text item: the keys come through the X event queue.
    displayHooks.keyboardInput = [](int c) { KeyboardInput(c, 0, 0, 0); };
    PressAt(Labelled("Name"));
    MenuCheck();
    displaytest::Button(1, false);
    for (KeySym k : {XK_r, XK_e, XK_e, XK_l, XK_1}) {
        displaytest::Key(k, true);
        displaytest::Key(k, false);
    }
    QueueCheck();
    EXPECT_STREQ(NameBuffer, "reel1");
    KeyboardEditEnd();
    EXPECT_EQ(NameHandled, "reel1");
    displayHooks.keyboardInput = nullptr;
}

// Where a busy program is held up: every read of the pen calls the cursor function. Stage 1: the
// read that found the pen down on the pop-up's second row waits there until the hand has lifted
// it and pressed again (stage 2); stage 3: a later read found the pen down again.
std::atomic<int> BusyStage{0};
void HeldUpOnTheSecondRow() {
    if (BusyStage == 0 && PointerPressure > 0 && PointerY >= 330 && PointerY < 360) {
        BusyStage = 1;
        for (int i = 0; i < 1000 && BusyStage == 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (BusyStage == 2 && PointerPressure > 0) {
        BusyStage = 3;
    }
}

// A pop-up choice lifted on its second row, and the next press made on an item level with the
// third row, both before the busy program reads the pen again: the choice is the second label,
// and the next press reaches its item.
TEST_F(MenuGuiTest, APopUpChoiceAndTheNextPressMadeWhileTheProgramIsBusy) {
    MenuDisplay();
    int choice = Labelled("First");
    MenuItems[choice].state = 0;
    ChoiceValue = 0;
    Probes = 0;
    const MenuItemRecord& c = MenuItems[choice];
    BusyStage = 0;
    displayHooks.cursorFunction = HeldUpOnTheSecondRow;
    PressAt(choice);
    // The hand has a connection of its own: the program's is busy in the other thread.
    std::thread hand([&c] {
        Display* d = XOpenDisplay(nullptr);
        auto move = [d](int x, int y) {
            XTestFakeMotionEvent(d, 0, x, 1 + (GraphicsMaxY - y), CurrentTime);
            XSync(d, False);
        };
        auto button = [d](bool down) {
            XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
            XSync(d, False);
        };
        auto until = [](int stage) {
            for (int i = 0; i < 500 && BusyStage != stage; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        move(c.x + 10, c.y + c.height + c.height / 2);
        until(1);
        button(false);
        // The pile of Probe items, level with the pop-up's third row.
        move(530, c.y + 2 * c.height + c.height / 2);
        button(true);
        BusyStage = 2;
        until(3);
        button(false);
        XCloseDisplay(d);
    });
    MenuCheck(); // the pop-up
    MenuCheck(); // the next press
    hand.join();
    displayHooks.cursorFunction = nullptr;
    EXPECT_EQ(MenuItems[choice].state, 1);
    EXPECT_EQ(ChoiceValue, 1);
    EXPECT_EQ(Probes, 1) << "the press after the choice";
    MenuCheck(); // pen up: nothing
}

// The lines of the list of drawn items that start with the word given.
std::vector<std::string> ListLines(const std::string& file, const std::string& word) {
    std::vector<std::string> lines;
    std::istringstream in(testsupport::ReadFile(file));
    for (std::string l; std::getline(in, l);)
        if (l.compare(0, word.size() + 1, word + "\t") == 0) lines.push_back(l);
    return lines;
}

// The items of the list with their function, area, shown flag and label (the index and the
// label count, own value and flags left out).
std::vector<std::string> ListedAreas(const std::string& file) {
    std::vector<std::string> areas;
    for (const std::string& l : ListLines(file, "item")) {
        std::vector<std::string> f;
        std::istringstream in(l);
        for (std::string field; std::getline(in, field, '\t');)
            f.push_back(field);
        if (f.size() < 12) continue;
        areas.push_back(f[2] + " " + f[4] + "," + f[5] + " " + f[6] + "x" + f[7] + " " + f[8] +
                        " " + (f.size() > 12 ? f[12] : ""));
    }
    return areas;
}

// With ZINTH_DRAWN_ITEMS set, every redraw lists what a press reaches, where the item's own pick
// puts it: the Confirm item only while a confirmation waits, a pick smaller than its item by its
// own area, the pile of overlapping items in the walk's order (the last one wins a press); a
// pop-up list's rows while it is up. The file is replaced whole; without the setting nothing is
// written.
TEST_F(MenuGuiTest, TheListOfDrawnItemsIsWhatAPressReaches) {
    testsupport::TempDir dir;
    const std::string file = (dir / "drawn").string();
    setenv("ZINTH_DRAWN_ITEMS", file.c_str(), 1);
    ChoiceValue = 0; // the pop-up list shows its first label
    MenuDisplay();
    ASSERT_EQ(ListLines(file, "page").size(), 1u) << testsupport::ReadFile(file);
    EXPECT_EQ(ListLines(file, "page")[0].substr(0, 10), "page\tMain\t");
    std::vector<std::string> areas = ListedAreas(file);
    std::vector<std::string> expected = {
        "Probe 100,100 120x30 1 Go", "Probe 100,140 60x30 1 LabelTooLongToFit",
        "Probe 100,180 60x30 1 CutAtItsEndToFit", "Toggle 300,100 120x30 1 Flag"};
    for (int i = 0; i < 30; ++i)
        expected.push_back("Probe 500," + std::to_string(300 + i) + " 60x60 1 ");
    expected.insert(expected.end(), {"Probe 700,100 120x30 1 Next", "Ask 700,140 120x30 1 Ask",
                                     "Name 700,220 120x30 1 Name", "Choice 700,300 120x30 1 First",
                                     "Corner 300,250 10x10 0 "});
    EXPECT_EQ(areas, expected);
    EXPECT_NE(ListLines(file, "state")[0].find("confirm 0"), std::string::npos);

    // A confirmation lights the Confirm item: now a press reaches it.
    MenuConfirmFlag = 1;
    MenuUpdate(&MenuConfirmFlag, 1);
    areas = ListedAreas(file);
    EXPECT_NE(std::find(areas.begin(), areas.end(), "Confirm 700,180 120x30 1 Confirm"),
              areas.end());
    EXPECT_NE(ListLines(file, "state")[0].find("confirm 1"), std::string::npos);
    MenuConfirmFlag = 0;
    MenuDisplay();
    EXPECT_EQ(ListedAreas(file), expected);

    // The pop-up list of the three labels, the current one on the item.
    MenuItemRecord& choice = MenuItems[Labelled("First")];
    choice.state = 1;
    MenuDrawnPopup(&choice, 0);
    const std::vector<std::string> rows = ListLines(file, "popup");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("\t0\t700\t270\t120\t30\tFirst"), std::string::npos) << rows[0];
    EXPECT_NE(rows[2].find("\t2\t700\t330\t120\t30\tThird"), std::string::npos) << rows[2];
    MenuDrawnPopup(nullptr, 0);
    choice.state = 0;
    EXPECT_TRUE(ListLines(file, "popup").empty());
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));

    unsetenv("ZINTH_DRAWN_ITEMS");
    std::filesystem::remove(file);
    MenuDisplay();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A press reaches only what lies inside the window: an item across its right edge is listed by
// the part inside, one wholly above its top not at all, and both come back where they were.
TEST_F(MenuGuiTest, TheListOfDrawnItemsKeepsToTheWindow) {
    testsupport::TempDir dir;
    const std::string file = (dir / "drawn").string();
    setenv("ZINTH_DRAWN_ITEMS", file.c_str(), 1);
    MenuItemRecord& go = MenuItems[Labelled("Go")];
    MenuItemRecord& flag = MenuItems[Labelled("Flag")];
    const int16_t goX = go.x, flagY = flag.y;
    go.x = int16_t(GraphicsMaxX + 1 - 50);
    flag.y = int16_t(GraphicsMaxY + 10);
    MenuDisplay();
    std::vector<std::string> areas = ListedAreas(file);
    go.x = goX;
    flag.y = flagY;
    ASSERT_FALSE(areas.empty()) << testsupport::ReadFile(file);
    EXPECT_EQ(areas[0], "Probe " + std::to_string(GraphicsMaxX + 1 - 50) + ",100 50x30 1 Go");
    for (const std::string& a : areas)
        EXPECT_EQ(a.find("Toggle"), std::string::npos) << a;
    MenuDisplay();
    areas = ListedAreas(file);
    EXPECT_NE(std::find(areas.begin(), areas.end(), "Probe 100,100 120x30 1 Go"), areas.end());
    EXPECT_NE(std::find(areas.begin(), areas.end(), "Toggle 300,100 120x30 1 Flag"), areas.end());
    unsetenv("ZINTH_DRAWN_ITEMS");
}

// Updates that change no more than values (a timecode counting through a transfer) rewrite the
// list at most once a period; a change of what a press reaches is written at once, and the main
// loop's pass writes the rest.
TEST_F(MenuGuiTest, TheListOfDrawnItemsTakesValuesAtMostOnceAPeriod) {
    testsupport::TempDir dir;
    const std::string file = (dir / "drawn").string();
    setenv("ZINTH_DRAWN_ITEMS", file.c_str(), 1);
    MenuDisplay();
    auto draws = [&] {
        const std::vector<std::string> state = ListLines(file, "state");
        const size_t at = state.empty() ? std::string::npos : state[0].find("draws ");
        return at == std::string::npos ? -1L : std::atol(state[0].c_str() + at + 6);
    };
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const long first = draws();
    ASSERT_GE(first, 0) << testsupport::ReadFile(file);
    const auto start = std::chrono::steady_clock::now();
    int writes = 0;
    ino_t last = inode();
    for (int i = 0; i < 40; ++i) {
        MenuUpdate(&FlagValue, 1);
        const ino_t now = inode();
        writes += now != last;
        last = now;
    }
    const double periods =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 0.1;
    EXPECT_LE(writes, int(periods) + 1) << "in " << periods << " periods";
    // What a press reaches changed: written at once, with the redraws counted so far.
    MenuConfirmFlag = 1;
    MenuUpdate(&MenuConfirmFlag, 1);
    EXPECT_NE(ListLines(file, "state")[0].find("confirm 1"), std::string::npos);
    EXPECT_EQ(draws(), first + 41);
    MenuUpdate(&FlagValue, 1);
    MenuDrawnRefresh();
    EXPECT_EQ(draws(), first + 42) << "the pass left the last update unwritten";
    MenuConfirmFlag = 0;
    MenuDisplay();
    EXPECT_NE(ListLines(file, "state")[0].find("confirm 0"), std::string::npos);
    unsetenv("ZINTH_DRAWN_ITEMS");
}

TEST_F(MenuGuiTest, ThirtyOverlappingItemsPickTheLast) {
    MenuDisplay();
    displaytest::MoveToGL(530, 335);
    PointerRead();
    EXPECT_EQ(MenuPick(), Item(33));
}

} // namespace
