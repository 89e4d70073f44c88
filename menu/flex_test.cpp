// The menu definition reader: a test set read into the tables, every numbered error with its
// file position, the function registry and menu icons.
#include "menu/cursor.h"
#include "menu/flex.h"
#include "menu/menutesthome.h"

#include "platform/sgiimage.h"

#include <GL/gl.h>

#include <vector>

namespace {

int32_t TestValue = 0;
MenuFunctionRecord TestFunctions[] = {
    {"TestButton", MENU_TYPE_BUTTON, MENU_FN_TITLE, &TestValue, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TestHidden", MENU_TYPE_BUTTON, MENU_FN_TITLE | MENU_FN_HIDDEN, nullptr, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"Reel", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
MenuFunctionRecord Duplicates[] = {
    {"TESTBUTTON", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

class FlexTest : public ::testing::Test {
protected:
    void SetUp() override { FlexRegisterFunctions(FLEX_PROGRAM, TestFunctions); }
    void TearDown() override {
        FlexRegisterFunctions(FLEX_PROGRAM, nullptr);
        FlexRegisterFunctions(FLEX_SYSTEM, nullptr);
        FlexRegisterFunctions(FLEX_PAINT_WAITING, nullptr);
    }
    MenuTestHome home;
};

int PageNamed(const char* name) {
    for (int m = 1; m < FlexMenuListCount; ++m)
        if (!std::strcmp(MenuList[m].name, name)) return m;
    return -1;
}

// An SGI image of w x h with z channels of bpc bytes, every sample `value`.
void WriteSgi(const std::filesystem::path& path, unsigned w, unsigned h, unsigned z,
              unsigned bpc = 1, uint16_t value = 100) {
    platform::SgiImage* image =
        platform::iopen(path.c_str(), "w", platform::SGI_VERBATIM(bpc), z == 1 ? 2 : 3, w, h, z);
    ASSERT_NE(image, nullptr);
    std::vector<uint16_t> row(w);
    for (unsigned c = 0; c < z; ++c)
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x)
                row[x] = uint16_t(c == 3 ? 7 : value + c);
            platform::putrow(image, row.data(), y, c);
        }
    platform::iclose(image);
}

TEST_F(FlexTest, ReadsATestSetIntoTheTables) {
    home.Write("second", "Menu Sub, Blank\n"
                         "Title Back\n"
                         "TestButton\n"
                         "End\n");
    ASSERT_EQ(home.Read("# a comment\n"
                        "\n"
                        "Color 0, 255, 255, 255\n"
                        "Color 3, 16, 32, 48\n"
                        "Font 2, fixed, 12\n"
                        "GridX 1, 100\n"
                        "GridX 1, 5000\n"
                        "GridX 1, 200\n"
                        "Button 4\n"
                        "Rectf 0, 0, -1, -1\n"
                        "Rect 1, 1, -2, -2\n"
                        "Name\n"
                        "End\n"
                        "Cursor 5, 3, 4, 10, 20, 30\n"
                        "{ 30000000000000000000000000000001 }\n"
                        "End\n"
                        "Menu main, Current\n"
                        "Location 10, 20\n"
                        "Size 100, 30\n"
                        "Button 4, 5\n"
                        "Title Go\n"
                        "PushMenu sub\n"
                        "testbutton, 7\n"
                        "Title One\n"
                        "Title Two\n"
                        "TestButton\n"
                        "Location , 60\n"
                        "NoSuchFunction sub, 3, sub\n"
                        "TestHidden\n"
                        "Title\n"
                        "Help 12\n"
                        "TestButton , 4\n"
                        "End\n"
                        "Include second\n"
                        "End\n"),
              -1)
        << ERROR_Buffer;

    int main = PageNamed("main"), sub = PageNamed("Sub");
    ASSERT_GT(main, 0);
    ASSERT_GT(sub, 0);
    EXPECT_EQ(MenuCurrent, main);
    EXPECT_EQ(MenuList[sub].display, 2);
    ASSERT_EQ(MenuList[sub].includeCount, 1);
    EXPECT_STREQ(MenuList[sub].includes[0].name, "second");

    MenuItemRecord* items = &MenuItems[MenuList[main].firstItem];
    // Item 0: one title and a value, pushes Sub, its position, size and looks.
    EXPECT_EQ(items[0].function, &TestFunctions[0]);
    EXPECT_EQ(items[0].flags, MENU_ITEM_PUSH | MENU_ITEM_OWN_VALUE);
    EXPECT_EQ(items[0].ownValue, 7);
    EXPECT_EQ(items[0].pushMenu, sub);
    EXPECT_STREQ(items[0].labels[0], "Go");
    EXPECT_EQ(items[0].x, 10);
    EXPECT_EQ(items[0].y, 20);
    EXPECT_EQ(items[0].width, 100);
    EXPECT_EQ(items[0].inactiveLook, 4);
    EXPECT_EQ(items[0].activeLook, 5);
    // Item 1: two labels, position carried over, a value but no own-value flag (two titles).
    EXPECT_EQ(items[1].stateCount, 2);
    EXPECT_STREQ(items[1].labels[1], "Two");
    EXPECT_EQ(items[1].x, 10);
    EXPECT_EQ(items[1].ownValue, 0);
    EXPECT_EQ(items[1].flags & MENU_ITEM_OWN_VALUE, 0u);
    // Item 2: an unregistered function becomes a plain box without references; y changed only.
    EXPECT_STREQ(items[2].function->name, "Box");
    EXPECT_EQ(items[2].subMenuOn, 0);
    EXPECT_EQ(items[2].subMenuOff, 0);
    EXPECT_EQ(items[2].ownValue, 0);
    EXPECT_EQ(items[2].flags, MENU_ITEM_UNTITLED);
    EXPECT_EQ(items[2].x, 10);
    EXPECT_EQ(items[2].y, 60);
    // Item 3: hidden by its function's flag, untitled.
    EXPECT_EQ(items[3].flags, MENU_ITEM_HIDDEN | MENU_ITEM_UNTITLED);
    // Item 4: an empty Title gives one empty label and no untitled flag; help; own value.
    EXPECT_EQ(items[4].stateCount, 1);
    EXPECT_STREQ(items[4].labels[0], "");
    EXPECT_EQ(items[4].help, 12);
    EXPECT_EQ(items[4].flags, 0u);
    EXPECT_EQ(items[5].function->type, MENU_TYPE_END);

    // Button 4: Rectf is opcode 4 (never taken for Rect), then Rect, Name, End.
    const int16_t expect[] = {4, 0, 0, -1, -1, 3, 1, 1, -2, -2, 10, 0};
    for (size_t i = 0; i < sizeof expect / sizeof expect[0]; ++i)
        EXPECT_EQ(MenuButtons[4].shape[i], expect[i]) << i;
    // Colour 0 white: transparent first word, opaque second.
    EXPECT_EQ(MenuColors[0].displayed, 0xFFFFFF00u);
    EXPECT_EQ(MenuColors[0].defined, 0xFFFFFFFFu);
    EXPECT_EQ(MenuColors[3].defined, 0x102030FFu);
    EXPECT_STREQ(MenuFonts[2].name, "fixed");
    // The grid value off screen is dropped; the next fills its place.
    EXPECT_EQ(MenuGrids[1][0].x, 100);
    EXPECT_EQ(MenuGrids[1][1].x, 200);
    EXPECT_EQ(MenuGrids[1][2].x, -1);
    // The cursor's top row: pixel 0 in both planes, pixel 31 in plane 1.
    EXPECT_EQ(CursorData[5].hotX, 3);
    EXPECT_EQ(CursorData[5].requested[2], 30);
    EXPECT_EQ(CursorData[5].planes[0][62], 0x8000);
    EXPECT_EQ(CursorData[5].planes[1][62], 0x8000);
    EXPECT_EQ(CursorData[5].planes[0][63], 0x0001);
    EXPECT_EQ(CursorData[5].planes[0][60], 0);
}

TEST_F(FlexTest, MenuNamesResolveAcrossFilesAndTheLaterMainIsCurrent) {
    home.Write("later", "Menu Target, Reels\nEnd\n");
    ASSERT_EQ(home.Read("Menu Main, Current\n"
                        "TestButton Target\n"
                        "End\n"
                        "Menu MAIN, Initial\n"
                        "PushMenu main\n"
                        "TestButton\n"
                        "End\n"
                        "Include later\n"
                        "End\n"
                        "Menu Never, Current\n"),
              -1)
        << ERROR_Buffer;
    EXPECT_EQ(MenuCurrent, 2); // the later "main" block
    EXPECT_EQ(MenuItems[0].subMenuOn, 3);
    EXPECT_EQ(MenuItems[2].pushMenu, 1); // references to Main resolve to the first
    EXPECT_EQ(FlexMenuListCount, 4);     // nothing after End was read
}

struct ItemCase {
    const char* line;
    const char* on; // first menu ("" none)
    int value;
    bool own;        // MENU_ITEM_OWN_VALUE
    const char* off; // second menu ("" none)
};

const char* PageOf(uint16_t page) {
    return page ? MenuList[page].name : "";
}

// The parameters of an item line start right after the function name: a comma straight after
// it, or after a blank, gives an empty first parameter either way.
TEST_F(FlexTest, ItemLinesReadTheSameWithOrWithoutABlankBeforeTheComma) {
    const ItemCase cases[] = {
        {"TestButton, 5", "", 5, true, ""},         {"TestButton , 5", "", 5, true, ""},
        {"TestButton,5", "", 5, true, ""},          {"TestButton\t, 5", "", 5, true, ""},
        {"TestButton A, 5", "A", 5, true, ""},      {"TestButton A , 5", "A", 5, true, ""},
        {"TestButton A,5,B", "A", 5, true, "B"},    {"TestButton, , B", "", 0, false, "B"},
        {"TestButton , , B", "", 0, false, "B"},    {"TestButton,,B", "", 0, false, "B"},
        {"TestButton A", "A", 0, false, ""},        {"TestButton", "", 0, false, ""},
        {"TestButton, A * 2", "", 0, true, ""},     // A is no variable: 0, but given
        {"NoSuchFunction, 5, B", "", 0, false, ""}, // a plain box: no value, no menus
    };
    std::string text = "Menu Main, Current\n";
    for (const ItemCase& c : cases)
        text += std::string("Title t\n") + c.line + "\n";
    text += "End\nMenu A, Current\nEnd\nMenu B, Current\nEnd\nEnd\n";
    ASSERT_EQ(home.Read(text), -1) << ERROR_Buffer;
    const MenuItemRecord* items = &MenuItems[MenuList[PageNamed("Main")].firstItem];
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const ItemCase& c = cases[i];
        SCOPED_TRACE(c.line);
        EXPECT_STREQ(PageOf(items[i].subMenuOn), c.on);
        EXPECT_EQ(items[i].ownValue, c.value);
        EXPECT_EQ((items[i].flags & MENU_ITEM_OWN_VALUE) != 0, c.own);
        EXPECT_STREQ(PageOf(items[i].subMenuOff), c.off);
    }
    // One parameter too many once the comma after the name counts.
    EXPECT_EQ(home.Read("Menu Main, Current\nTestButton,A, 5, B\nEnd\nEnd\n"), 301);
    // Keywords too: the parameters start right after the keyword.
    ASSERT_EQ(home.Read("Menu Main, Current\nLocation 10, 20\nLocation, 40\nSize,30\n"
                        "TestButton\nEnd\nEnd\n"),
              -1)
        << ERROR_Buffer;
    EXPECT_EQ(MenuItems[0].x, 10);
    EXPECT_EQ(MenuItems[0].y, 40);
    EXPECT_EQ(MenuItems[0].width, 0);
    EXPECT_EQ(MenuItems[0].height, 30);
}

std::string IncludesOf(int page) {
    const MenuRecord& m = MenuList[page];
    std::string s = std::to_string(m.includeEnded);
    for (int i = 0; i < m.includeCount; ++i)
        s += std::string(" ") + m.includes[i].name + "/" + std::to_string(m.includes[i].ended);
    return s;
}

// Every include keeps its name, however many come in a row, with the files that ended after it.
TEST_F(FlexTest, IncludesInARowKeepEveryName) {
    home.Write("colours", "Color 3, 1, 2, 3\n");
    home.Write("looks", "Look = 7\n");
    home.Write("pages", "Menu A, Current\nTestButton , Look\nEnd\n");
    home.Write("inner", "# nothing but a comment\n");
    home.Write("nest", "Include inner\nMenu B, Blank\nEnd\n");
    // The test home's "Include vars" comes first: two in a row before Main.
    ASSERT_EQ(home.Read("Include colours\n"
                        "Menu Main, Current\nEnd\n"
                        "Include looks\nInclude colours\nInclude pages\n"
                        "Include nest\n"
                        "Include looks\nInclude looks\n"
                        "End\n"),
              -1)
        << ERROR_Buffer;
    EXPECT_EQ(IncludesOf(1), "0 vars/1 colours/1");
    EXPECT_EQ(IncludesOf(2), "0 looks/1 colours/1 pages/0");
    EXPECT_EQ(IncludesOf(3), "1 nest/0 inner/1");  // pages ended; nest holds inner, then B
    EXPECT_EQ(IncludesOf(4), "1 looks/1 looks/1"); // nest ended, two more after the last page
    EXPECT_STREQ(MenuList[3].name, "B");
    EXPECT_EQ(MenuColors[3].defined, 0x010203FFu);
    EXPECT_EQ(MenuItems[MenuList[2].firstItem].ownValue, 7); // looks' variable was read
}

struct ErrorCase {
    const char* name;
    int number;
    std::string text;
    int line; // of the top file (the text starts at line 2), 0: no position
    const char* lineText;
};

TEST_F(FlexTest, EveryReaderErrorNamesItsPosition) {
    std::string main = "Menu Main, Current\nEnd\n";
    std::string many;
    for (int i = 0; i < 51; ++i)
        many += "Title t\n";
    std::string grid;
    for (int i = 0; i < 51; ++i)
        grid += "GridY 0, " + std::to_string(i) + "\n";
    std::string rows = "Cursor 1, 0, 0, 0, 0, 0\n";
    for (int i = 0; i < 33; ++i)
        rows += "{ 00000000000000000000000000000000 }\n";
    const ErrorCase cases[] = {
        {"NoEnd", 52, main, 0, nullptr},
        {"TopLine", 53, "Bogus line\n", 2, "Bogus line"},
        {"Titles", 54, "Menu Main, Current\n" + many + "End\n", 53, "Title t"},
        {"ButtonLine", 55, "Button 1\nRectangle 1\n", 3, "Rectangle 1"},
        {"CursorLine", 56, "Cursor 1, 0, 0, 0, 0, 0\nrow\n", 3, "row"},
        {"GridFull", 58, grid, 52, "GridY 0, 50"},
        {"Font", 59, "Font 10, fixed, 1\n", 2, "Font 10, fixed, 1"},
        {"Color", 60, "Color 256, 1, 2, 3\n", 2, "Color 256, 1, 2, 3"},
        {"Button", 61, "Button 100\n", 2, "Button 100"},
        {"ButtonTwice", 62, "Button 1\nEnd\nButton 1\n", 4, "Button 1"},
        {"ShapeColor", 63, "Button 1\nColor 300\n", 3, "Color 300"},
        {"Cursor", 64, "Cursor 33, 0, 0, 0, 0, 0\n", 2, "Cursor 33, 0, 0, 0, 0, 0"},
        {"CursorPixel", 65, "Cursor 1, 0, 0, 0, 0, 0\n{ 0000400 }\n", 3, "{ 0000400 }"},
        {"CursorRows", 66, rows, 35, "{ 00000000000000000000000000000000 }"},
        {"Grid", 67, "GridX 13, 5\n", 2, "GridX 13, 5"},
        {"MenuName", 68, "Menu , Current\n", 2, "Menu , Current"},
        {"PushName", 68, "Menu Main, Current\nPushMenu\n", 3, "PushMenu"},
        {"DisplayMissing", 69, "Menu Main\n", 2, "Menu Main"},
        {"Display", 70, "Menu Main, Sideways\n", 2, "Menu Main, Sideways"},
        {"Reel", 73, "Menu Main, Current\nReel , 20\n", 3, "Reel , 20"},
        {"Icon", 74, "Menu Main, Current\nIcon missing\n", 3, "Icon missing"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(home.Read(c.text), c.number) << ERROR_Buffer;
        std::string path = home.Menu("menu").string();
        std::string message = ERROR_Buffer;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        if (c.line) {
            std::string position = " line " + std::to_string(c.line) + " : " + c.lineText;
            EXPECT_NE(message.find(position), std::string::npos) << message;
        }
    }
}

TEST_F(FlexTest, ErrorsOfIncludesReferencesAndLimits) {
    // Includes five deep: reported in the fourth included file at its include line.
    home.Write("a", "Include b\n");
    home.Write("b", "Include c\n");
    home.Write("c", "# c\nInclude d\n");
    home.Write("d", "\n\nInclude e\n");
    home.Write("e", "End\n");
    ASSERT_EQ(home.Read("Include a\nEnd\n"), 57);
    EXPECT_NE(std::string(ERROR_Buffer).find(home.Menu("d").string() + " line 3 : Include e"),
              std::string::npos)
        << ERROR_Buffer;

    // A name used in an included file that no menu has: the file and line of its first use.
    home.Write("inc", "Menu Other, Current\n\nTestButton Nowhere\nEnd\n");
    ASSERT_EQ(home.Read("Menu Main, Current\nEnd\nInclude inc\nEnd\n"), 77);
    EXPECT_NE(std::string(ERROR_Buffer)
                  .find("Nowhere (first used in " + home.Menu("inc").string() + " line 3)"),
              std::string::npos)
        << ERROR_Buffer;

    ASSERT_EQ(home.Read("Menu Other, Current\nEnd\nEnd\n"), 76);
    EXPECT_NE(std::string(ERROR_Buffer).find(home.Menu("menu").string()), std::string::npos);

    // The 899th menu block, and the 10,000th item.
    std::string menus;
    for (int i = 1; i <= 899; ++i)
        menus += "Menu M" + std::to_string(i) + ", Current\nEnd\n";
    ASSERT_EQ(home.Read(menus), 71);
    EXPECT_EQ(FlexMenuListCount, 900);
    std::string items = "Menu Main, Current\n";
    for (int i = 0; i < 10000; ++i)
        items += "TestButton\n";
    ASSERT_EQ(home.Read(items), 72);
    EXPECT_NE(std::string(ERROR_Buffer).find(" line 10002 : TestButton"), std::string::npos);

    // A hundredth icon.
    std::string icons = "Menu Main, Current\n";
    for (int i = 1; i <= 100; ++i) {
        WriteSgi(home.Icons() / ("i" + std::to_string(i) + ".sgi"), 1, 1, 3);
        icons += "Icon i" + std::to_string(i) + "\nTestButton\n";
    }
    ASSERT_EQ(home.Read(icons + "End\nEnd\n"), 75);
    EXPECT_EQ(FlexIconCount, 100);
}

// Faults an outside probe found in broken menu files: each refusal names the file and the line,
// shows unprintable bytes escaped, counts lines past 32,767, and refuses an include that is not
// a regular file instead of reading it for ever.
TEST_F(FlexTest, BrokenFilesAreRefusedWithTheirPlace) {
    const std::string path = home.Menu("menu").string();
    struct Case {
        const char* name;
        int number;
        std::string text;
        std::string expect; // in the message, besides the file
    } cases[] = {
        {"Parentheses", 304, "X = ((1 + 2)\n", "line 2"},
        {"Unprintable", 53, "Bogus \x01\x7f line\n", "\\x01\\x7f"},
        {"LongFile", 53, std::string(40000, '\n') + "Bogus\n", "line 40002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(home.Read(c.text), c.number) << ERROR_Buffer;
        const std::string message = ERROR_Buffer;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(c.expect), std::string::npos) << message;
        for (char ch : message)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << message;
    }
    ASSERT_EQ(mkfifo(home.Menu("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(home.Menu("folder"));
    for (const char* name : {"pipe", "folder"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(home.Read(std::string("\nInclude ") + name + "\nEnd\n"), 296) << ERROR_Buffer;
        const std::string message = ERROR_Buffer;
        EXPECT_NE(message.find(home.Menu(name).string()), std::string::npos) << message;
        EXPECT_NE(message.find(path + " line 3"), std::string::npos) << message;
    }
}

TEST_F(FlexTest, RegistryMatchesWithoutCaseAndTheEarlierTableWins) {
    FlexRegisterFunctions(FLEX_SYSTEM, Duplicates);
    testing::internal::CaptureStderr();
    FlexRegistryBuild();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Duplicate menu entry : TESTBUTTON\n");
    EXPECT_EQ(FlexRegistryLookup("testbutton"), &TestFunctions[0]);
    EXPECT_EQ(FlexRegistryLookup("box"), &MenuMenuFunctions[3]);
    EXPECT_EQ(FlexRegistryLookup("TestButton"), nullptr); // keys are lower case

    // A row still waiting for its module fills a gap but never shadows the real row, quietly.
    MenuFunctionRecord waiting[] = {
        {"TestButton", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
         nullptr},
        {"NotYet", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
        {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    };
    FlexRegisterFunctions(FLEX_SYSTEM, nullptr);
    FlexRegisterFunctions(FLEX_PAINT_WAITING, waiting);
    testing::internal::CaptureStderr();
    FlexRegistryBuild();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FlexRegistryLookup("testbutton"), &TestFunctions[0]);
    EXPECT_EQ(FlexRegistryLookup("notyet"), &waiting[1]);
    FlexRegisterFunctions(FLEX_PAINT_WAITING, nullptr);
    FlexRegistryBuild();
    FlexRegistryRelease();
    EXPECT_EQ(FlexRegistryLookup("testbutton"), nullptr);

    testing::internal::CaptureStderr();
    ASSERT_EQ(
        home.Read("Menu Main, Current\nTESTBUTTON, 5\nTitle x\nTestbutton Main, 9\nEnd\nEnd\n"), -1)
        << ERROR_Buffer;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(MenuItems[0].function, &TestFunctions[0]);
    EXPECT_EQ(MenuItems[0].ownValue, 5);
    EXPECT_EQ(MenuItems[0].flags & MENU_ITEM_OWN_VALUE, 0u); // untitled: no own value
    EXPECT_EQ(MenuItems[1].subMenuOn, 1);
    EXPECT_EQ(MenuItems[1].flags & MENU_ITEM_OWN_VALUE, MENU_ITEM_OWN_VALUE);
}

TEST_F(FlexTest, IconsAreCheckedAndCorrected) {
    uint16_t w = 0, h = 0;
    int format = 0;
    WriteSgi(home.Icons() / "rgb.sgi", 4, 2, 3);
    unsigned char* p = FlexLoadIcon((home.Icons() / "rgb.sgi").c_str(), &w, &h, &format);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(format, GL_RGB);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 101);
    EXPECT_EQ(p[2], 102);
    EXPECT_EQ(p[3], 255);
    std::free(p);

    WriteSgi(home.Icons() / "rgba.sgi", 2, 2, 4);
    p = FlexLoadIcon((home.Icons() / "rgba.sgi").c_str(), &w, &h, &format);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(format, GL_RGBA);
    EXPECT_EQ(p[4 * 3 + 3], 7);
    std::free(p);

    // Grey, 16-bit samples, too large, and not an image at all are refused.
    WriteSgi(home.Icons() / "grey.sgi", 2, 2, 1);
    WriteSgi(home.Icons() / "deep.sgi", 2, 2, 3, 2);
    WriteSgi(home.Icons() / "huge.sgi", FLEX_ICON_MAX + 1, 1, 3);
    testsupport::WriteFile(home.Icons() / "text.sgi", "not an image");
    for (const char* bad : {"grey.sgi", "deep.sgi", "huge.sgi", "text.sgi", "missing.sgi"})
        EXPECT_EQ(FlexLoadIcon((home.Icons() / bad).c_str(), &w, &h, &format), nullptr) << bad;

    ASSERT_EQ(home.Read("Menu Main, Current\nIcon grey\nTestButton\nEnd\nEnd\n"), 74);
    EXPECT_NE(std::string(ERROR_Buffer).find("grey.sgi"), std::string::npos) << ERROR_Buffer;
    // The same icon twice takes one slot.
    ASSERT_EQ(
        home.Read("Menu Main, Current\nIcon rgb\nTestButton\nIcon RGB\nTestButton\nEnd\nEnd\n"), -1)
        << ERROR_Buffer;
    EXPECT_EQ(MenuItems[0].icon, 1);
    EXPECT_EQ(MenuItems[1].icon, 1);
    EXPECT_EQ(MenuIcons[1].width, 4);
}

} // namespace
