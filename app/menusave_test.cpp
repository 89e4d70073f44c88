// The menu-file writer: the shipped menu set and a set using every construct the writer knows
// are read, saved under another name and read again; both readings must fill the same tables.
// Removing a set takes its include files and nothing else, and refuses an empty name.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/program.h"

#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/testhome.h"
#include "display/xgraphics.h"
#include "edit/chvalue.h"
#include "menu/cursor.h"
#include "menu/flex.h"
#include "menu/menu.h"
#include "menu/menusave.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const char* N(const char* s) {
    return s ? s : "(null)";
}

std::string PageName(int p) {
    return p ? N(MenuList[p].name) : "-";
}

// Everything the reader fills, in one text: equal texts are equal tables.
std::string Tables() {
    std::ostringstream o;
    for (const EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
        o << v->name << "=" << *v->value << "\n";
    for (int i = 0; i < MENU_FONTS; ++i)
        if (MenuFonts[i].name) o << "font " << i << " " << MenuFonts[i].name << "\n";
    for (int i = 0; i < MENU_COLORS; ++i)
        if (MenuColors[i].name)
            o << "color " << i << " " << MenuColors[i].name << " " << MenuColors[i].defined << "\n";
    static const int counts[MENU_SHAPE_CODES] = {0, 1, 0, 4, 4, 3, 3, 6, 4,
                                                 4, 0, 2, 4, 1, 1, 1, 1, 1};
    for (int i = 0; i < MENU_BUTTONS; ++i) {
        if (!MenuButtons[i].shape) continue;
        o << "look " << i << " " << N(MenuButtons[i].name) << ":";
        for (const int16_t* p = MenuButtons[i].shape; *p; p += 1 + counts[*p]) {
            if (*p == MENU_SHAPE_DITHER) continue; // the writer leaves dithers out
            for (int k = 0; k <= counts[*p]; ++k)
                o << " " << p[k];
        }
        o << "\n";
    }
    for (int g = 0; g < MENU_GRIDS; ++g)
        for (const MenuGridLine& l : MenuGrids[g])
            if (l.x != -1 || l.y != -1) o << "grid " << g << " " << l.x << " " << l.y << "\n";
    for (int c = 1; c < CURSOR_SHAPES; ++c) {
        const CursorRecord& r = CursorData[c];
        if (!r.name) continue;
        o << "cursor " << c << " " << r.name << " " << int(r.hotX) << " " << int(r.hotY) << " "
          << int(r.requested[0]) << " " << int(r.requested[1]) << " " << int(r.requested[2]);
        for (int p = 0; p < 2; ++p)
            for (uint16_t w : r.planes[p])
                o << " " << w;
        o << "\n";
    }
    // The record after the last page holds the includes that follow it.
    for (int page = 1; page <= FlexMenuListCount; ++page) {
        const MenuRecord& m = MenuList[page];
        o << "page " << page << " " << N(m.name) << " " << m.display << " ended " << m.includeEnded
          << " includes";
        for (int i = 0; i < m.includeCount; ++i)
            o << " " << m.includes[i].name << "/" << m.includes[i].ended;
        o << "\n";
        for (int i = m.firstItem; page < FlexMenuListCount; ++i) {
            const MenuItemRecord& it = MenuItems[i];
            o << "  " << it.function->name;
            for (int l = 0; l < it.stateCount; ++l)
                o << " [" << it.labels[l] << "]";
            o << " text " << it.textX << "," << it.textY << " looks " << int(it.inactiveLook) << ","
              << int(it.activeLook) << " flags " << it.flags << " menus " << PageName(it.subMenuOn)
              << "," << PageName(it.subMenuOff) << "," << PageName(it.pushMenu) << " colours "
              << int(it.inactiveColor) << "," << int(it.activeColor) << " at " << it.x << ","
              << it.y << " size " << it.width << "," << it.height << " icon " << it.icon << " help "
              << it.help;
            if (it.flags & MENU_ITEM_OWN_VALUE) o << " own " << it.ownValue;
            o << "\n";
            if (!strcasecmp(it.function->name, "end")) break;
        }
    }
    return o.str();
}

class MenuWriter : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home / "menu");
        ErrorInit();
        GraphicsWidth = 1280;
        GraphicsHeight = 1024;
        std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", (home / "menu").c_str());
        FlexRegisterFunctions(FLEX_PROGRAM, ProgramMenuFunctions);
    }
    void TearDown() override {
        FlexRegisterFunctions(FLEX_PROGRAM, nullptr);
        MenuDirectory[0] = '\0';
        std::snprintf(FlexDefault, sizeof FlexDefault, "default");
    }
    // Reads the set called name; the tables as text, or the error raised.
    std::string Read(const char* name) {
        std::snprintf(FlexDefault, sizeof FlexDefault, "%s", name);
        EvalReset();
        int raised = Raised([] { FlexRead("menu"); });
        return raised == -1 ? Tables() : "error " + std::to_string(raised) + ": " + ERROR_Buffer;
    }
    void RoundTrip() {
        std::string first = Read("default");
        ASSERT_EQ(first.rfind("error", 0), std::string::npos) << first;
        ASSERT_EQ(Raised([] { MenuSave("copy"); }), -1) << ERROR_Buffer;
        std::string second = Read("copy");
        EXPECT_EQ(first, second);
    }
    TestHome home;
};

TEST_F(MenuWriter, TheShippedSetReadsBackIntoTheSameTables) {
    fs::copy(testsupport::HomeSourceDir() / "menu", home / "menu", fs::copy_options::recursive);
    RoundTrip();
    EXPECT_TRUE(fs::exists(home / "menu/copy.vars"));
    EXPECT_TRUE(fs::exists(home / "menu/copy.main"));
    std::string main = testsupport::ReadFile(home / "menu/copy.menu");
    EXPECT_EQ(main.rfind("# Menu : copy\n# Date : ", 0), 0u);
    EXPECT_EQ(main.substr(main.size() - 4), "end\n");
    const std::string pages = testsupport::ReadFile(home / "menu/copy.main");
    EXPECT_NE(pages.find("\tExit\n\n"), std::string::npos);
    EXPECT_NE(pages.find("\tIcon zinth\n"), std::string::npos);
}

// The shapes the program asks for by number: every CursorChange with a number in the sources
// (tests aside), besides the shapes that come from a table or a name: the ready cursor, the
// busy animation, the confirmation, the front, back and matte picks, the stroke tools' drawing
// cursor and the channel editors' key modes.
std::set<int> CursorsAskedFor() {
    std::set<int> asked = {1, 2, 3, 4, 13, 21, 22, 23, 24, 25};
    for (int mode = 0; mode < 16; ++mode)
        if (ChannelEditModeCursor(mode) > 0) asked.insert(ChannelEditModeCursor(mode));
    const fs::path root = testsupport::SourceDir();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            if (name[0] == '.' || name == "build" || name == "bench")
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if ((ext != ".cpp" && ext != ".h") || name.find("_test") != std::string::npos ||
            name.find("_gui") != std::string::npos)
            continue;
        const std::string text = testsupport::ReadFile(it->path());
        const std::string call = "CursorChange(";
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            size_t p = at + call.size();
            while (p < text.size() && text[p] == ' ')
                ++p;
            int n = 0, digits = 0;
            for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]));
                 ++p, ++digits)
                n = n * 10 + (text[p] - '0');
            while (p < text.size() && text[p] == ' ')
                ++p;
            if (digits && p < text.size() && text[p] == ')' && n > 0) asked.insert(n);
        }
    }
    return asked;
}

// Every shape the program asks for must be drawn by the shipped set, or the operator sees no
// cursor at all where it is asked for (during a capture, a confirmation, a pick, a paint tool):
// each defined, drawn in its colour, its hot spot on the picture. No two look the same, so the
// four busy frames are seen to move and no tool is taken for another.
TEST_F(MenuWriter, TheShippedSetDrawsEveryCursorTheProgramAsksFor) {
    fs::copy(testsupport::HomeSourceDir() / "menu", home / "menu", fs::copy_options::recursive);
    const std::string tables = Read("default");
    ASSERT_EQ(tables.rfind("error", 0), std::string::npos) << tables;
    const std::set<int> asked = CursorsAskedFor();
    // The scan found the sources: the viewers' pan and the keyer's sample are among them.
    ASSERT_TRUE(asked.count(14) && asked.count(10)) << asked.size();
    for (int c : asked) {
        ASSERT_LT(c, CURSOR_SHAPES);
        const CursorRecord& r = CursorData[c];
        EXPECT_TRUE(r.name) << "cursor " << c << " is asked for and not defined";
        int drawn = 0, top = -1, bottom = 32, left = 32, right = -1;
        for (int row = 0; row < 32; ++row)
            for (int column = 0; column < 32; ++column) {
                const int word = row * 2 + column / 16;
                const uint16_t bit = uint16_t(1u << (15 - column % 16));
                if (r.planes[0][word] & bit) ++drawn;
                if ((r.planes[0][word] | r.planes[1][word]) & bit) {
                    top = std::max(top, row);
                    bottom = std::min(bottom, row);
                    left = std::min(left, column);
                    right = std::max(right, column);
                }
            }
        EXPECT_GT(drawn, 0) << "cursor " << c << " draws nothing in its own colour";
        EXPECT_TRUE(r.hotX >= left && r.hotX <= right && r.hotY >= bottom && r.hotY <= top)
            << "cursor " << c << ": hot spot " << int(r.hotX) << "," << int(r.hotY)
            << " off its picture";
    }
    for (auto a = asked.begin(); a != asked.end(); ++a)
        for (auto b = std::next(a); b != asked.end(); ++b) {
            if (!CursorData[*a].name || !CursorData[*b].name) continue; // said above
            EXPECT_NE(std::memcmp(CursorData[*a].planes, CursorData[*b].planes,
                                  sizeof CursorData[*a].planes),
                      0)
                << "cursors " << *a << " and " << *b << " look the same";
        }
}

TEST_F(MenuWriter, EveryConstructReadsBack) {
    std::string vars;
    for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
        vars += std::string(v->name) + " = 1\n";
    testsupport::WriteFile(home / "menu/default.vars", vars);
    std::string rows;
    for (int r = 0; r < 32; ++r)
        rows += "{ " + std::string(r, '0') + "3" +
                std::string(31 - r, r % 2 ? '1' : '2').substr(0, 31 - r) + " }\n";
    testsupport::WriteFile(
        home / "menu/default.pages",
        "Menu Second, Reels\n"
        "\tButton A, B\n\tTitle One\n\tTitle Two\n\tDebug\n"
        "\tButton A\n\tTitle Three\n\tNoPopUp\n\tTruncateLeft\n\tHelp 7\n\tExit\n"
        "\tPopMenu\n\tConditional\n\tPushMenu Main\n\tTitle Go\n\tChangeMenu Main, 4, Second\n"
        "\tLocation 40, 50\n\tMenu Main\n"
        "\tChangeMenu , , Main\n"
        "\tTitle Slot %s\n\tDebug , 5\n"
        "\tend\n");
    testsupport::WriteFile(
        home / "menu/default.menu",
        "Red = 4\nA = 1\nB = 2\nArrow = 3\n"
        "Color 0, 0, 0, 0\nColor Red, 200, 40, 40\nColor 6, 255, 255, 255\n"
        "Font 0, fixed, 0\nFont 3, 9x15bold, 0\n"
        "Button A\n\tFont 0\n\tColor Red\n\tRectf 0, 0, -1, -1\n\tDither 3\n\tRect 0, 0, -1, -1\n"
        "\tCirc 5, 5, 3\n\tCircf 6, 6, 2\n\tTrianglef 1, 2, 3, 4, 5, 6\n\tLine 0, 0, 9, 9\n"
        "\tCanvas 2, 2, -3, -3\n\tSelect 1, 1, 2, 2\n\tAFont 1\n\tAFontNO 2\n\tPattern 1\n"
        "\tActive\n\tNameAt 4, 10\n\tName\nEnd\n"
        "Button B\n\tColor 6\n\tRectf 0, 0, -1, -1\nEnd\n"
        "GridX 0, 100\nGridX 0, 640\nGridY 0, 500\nGridY 2, 12\n"
        "Cursor Arrow, 2, 30, 255, 128, 0\n" +
            rows +
            "end\n"
            "Include vars\n"
            "Menu Main, Blank\n"
            "\tSize 120, 30\n\tLocation 10, 20\n\tButton A, B\n\tInActive Red\n\tActive 6\n"
            "\tTextAt 4, 5\n\tTitle Exit\n\tExit\n"
            "\tLocation 140, 20\n\tTitle Debug\n\tDebug\n"
            "\tButton A\n\tTitle Same looks again\n\tDebug\n"
            "\tend\n"
            "Include pages\n"
            "Menu Third, Initial\n\tTitle Last\n\tDebug\n\tend\n"
            "End\n");
    RoundTrip();
    // An own value without a first menu is a value, not a menu name.
    const int second = 2;
    int slot = -1;
    for (int i = MenuList[second].firstItem; strcasecmp(MenuItems[i].function->name, "end"); ++i)
        if (!std::strcmp(MenuItems[i].labels[0], "Slot %s")) slot = i;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(MenuItems[slot].ownValue, 5);
    EXPECT_TRUE(MenuItems[slot].flags & MENU_ITEM_OWN_VALUE);
    EXPECT_EQ(MenuItems[slot].subMenuOn, 0);
    std::string saved = testsupport::ReadFile(home / "menu/copy.menu");
    EXPECT_EQ(saved.find("Dither"), std::string::npos);
    EXPECT_NE(saved.find("\tButton A, B\n"), std::string::npos);
    EXPECT_NE(saved.find("\tButton A\n"), std::string::npos); // (A, A) after (A, B)
    EXPECT_NE(saved.find("Cursor Arrow, 2, 30, 255, 128, 0\n"), std::string::npos);
}

// Includes in a row, nested, and after the last page: each is written back into a file of its
// own, at its place, and the set reads back into the same tables and the same nesting.
TEST_F(MenuWriter, IncludesInARowAreAllWrittenBack) {
    std::string vars;
    for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
        vars += std::string(v->name) + " = 1\n";
    testsupport::WriteFile(home / "menu/default.vars", vars);
    testsupport::WriteFile(home / "menu/default.colours", "Color 3, 1, 2, 3\n");
    testsupport::WriteFile(home / "menu/default.first", "Menu First, Blank\n\tDebug\n\tend\n");
    testsupport::WriteFile(home / "menu/default.inner", "# nothing but a comment\n");
    testsupport::WriteFile(home / "menu/default.nest",
                           "Include inner\nMenu Nested, Blank\n\tend\n");
    testsupport::WriteFile(home / "menu/default.menu",
                           "Include vars\nInclude colours\nInclude first\n"
                           "Menu Main, Blank\n\tExit\n\tend\n"
                           "Include nest\n"
                           "Include colours\nInclude inner\n"
                           "End\n");
    RoundTrip();
    const std::string main = testsupport::ReadFile(home / "menu/copy.menu");
    const size_t vars1 = main.find("Include vars\n"), colours = main.find("Include colours\n"),
                 first = main.find("Include first\n");
    ASSERT_NE(first, std::string::npos) << main;
    EXPECT_LT(vars1, colours);
    EXPECT_LT(colours, first);
    EXPECT_NE(testsupport::ReadFile(home / "menu/copy.first").find("Menu First, Blank\n"),
              std::string::npos);
    EXPECT_NE(testsupport::ReadFile(home / "menu/copy.nest").find("Include inner\n"),
              std::string::npos);
    EXPECT_NE(main.find("Include colours\n\nInclude inner\n\nend\n"), std::string::npos) << main;
}

TEST_F(MenuWriter, RemovingASetTakesItsIncludesAndNothingElse) {
    for (const char* f :
         {"studio.menu", "studio.vars", "studio.main", "studiox.menu", "other.menu", ".studio"})
        testsupport::WriteFile(home / "menu" / f, "x");
    LibraryHooks.altHeld = [] { return 4; }; // Alt held: no confirmation asked
    EXPECT_EQ(Raised([] { MenuRemove("studio"); }), -1) << ERROR_Buffer;
    LibraryHooks.altHeld = nullptr;
    for (const char* gone : {"studio.menu", "studio.vars", "studio.main"})
        EXPECT_FALSE(fs::exists(home / "menu" / gone)) << gone;
    for (const char* kept : {"studiox.menu", "other.menu", ".studio"})
        EXPECT_TRUE(fs::exists(home / "menu" / kept)) << kept;

    // An empty base name would match every dot file of the directory: refused.
    for (const char* empty : {"", ".menu", "/"})
        EXPECT_EQ(Raised([empty] { MenuRemove(empty); }), 113) << empty;
    EXPECT_TRUE(fs::exists(home / "menu/.studio"));
}

} // namespace
