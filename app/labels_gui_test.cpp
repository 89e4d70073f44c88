// Every page an operator reaches from Main, walked in the running program: each page's pushes to
// other pages are pressed in turn (seen drawn first), and so are the paint page's tabs and the
// pages of each in a paint session; on every page reached each item's title
// must fit the item in the font it is drawn in, as the program measures it (the list of drawn
// items gives the whole title, its width and the room the item leaves it), the titles of the
// items no press reaches (notes, value displays) as well, and no item may log or show a printf
// format of its own instead of what was pressed ("[%s]").
#include "app/painttest_gui.h"
#include "testsupport/soak/drawnlist.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The flags of an item that pushes another page and of one that pops the page it is on.
constexpr unsigned Pushes = 0x1, Pops = 0x2;
// The flag of an item whose title is cut at its left when long (a path shown by its end).
constexpr unsigned CutAtLeft = 0x80;

// A printf conversion left in a text: what a label shows or logs when nothing formatted it.
bool HoldsFormat(const std::string& text) {
    static const std::regex conversion("%[-+ #0-9.]*l?[dsfgxuc]");
    return std::regex_search(text, conversion);
}

class LabelsOnScreen : public painttest::PaintOnScreen {
protected:
    fs::path drawn;
    std::set<std::string> visited;
    std::vector<std::string> faults;
    int measured = 0;      // titles the walk found measured
    int measuredShown = 0; // of them, titles of items no press reaches

    void SetUp() override {
        PaintOnScreen::SetUp();
        drawn = home / "drawn";
        env.push_back("ZINTH_DRAWN_ITEMS=" + drawn.string());
    }
    // The list as the program wrote it last, once idle.
    soak::DrawnList List() {
        Settle();
        soak::DrawnList list;
        WaitUntil([&] {
            return fs::exists(drawn) && soak::ParseDrawnList(testsupport::ReadFile(drawn), &list);
        });
        return list;
    }
    // Presses the middle of an item after seeing it drawn there; the page it leads to.
    soak::DrawnList PressItem(const soak::DrawnItem& i) {
        EXPECT_TRUE(Drawn(i.x, i.y, i.width, i.height))
            << i.function << " \"" << i.label << "\" is not drawn";
        Press(i.x + i.width / 2, i.y + i.height / 2);
        soak::DrawnList list = List();
        // A page that opened a keypad or a text entry on its way in: closed as an operator would.
        for (int k = 0; k < 3 && (list.keypad || list.text || list.confirm); ++k) {
            Xdotool(" key Escape");
            list = List();
        }
        return list;
    }
    // Every title on the page whole in its item (a path shown by its end aside), and no press
    // that logs the item's format instead of what it shows.
    void Look(const soak::DrawnList& page) {
        for (const soak::DrawnItem& i : page.items) {
            const std::string where = page.page + ": " + i.function + " \"" + i.label + "\"";
            if (i.titleWidth >= 0) ++measured;
            if (i.titleWidth > i.titleRoom && !(i.flags & CutAtLeft))
                faults.push_back(where + " draws \"" + i.title + "\" " +
                                 std::to_string(i.titleWidth) + " wide in " +
                                 std::to_string(i.titleRoom));
            if (HoldsFormat(i.label) && i.logs == i.label)
                faults.push_back(where + " logs \"[" + i.logs + "]\" when pressed");
        }
        // The items no press reaches (notes, value displays) show their titles too.
        for (const soak::DrawnItem& i : page.shown) {
            if (i.titleWidth < 0) continue;
            ++measured;
            ++measuredShown;
            if (i.titleWidth > i.titleRoom)
                faults.push_back(page.page + ": " + i.function + " (shown only) draws \"" +
                                 i.title + "\" " + std::to_string(i.titleWidth) + " wide in " +
                                 std::to_string(i.titleRoom));
            if (HoldsFormat(i.title))
                faults.push_back(page.page + ": " + i.function + " (shown only) shows \"" +
                                 i.title + "\"");
        }
    }
    // Back on the page named, through the items an operator leaves a page with.
    bool BackTo(const std::string& name) {
        for (int step = 0; step < 6; ++step) {
            soak::DrawnList list = List();
            if (list.page == name) return true;
            // An item that pops the page, else one titled as the way out.
            const soak::DrawnItem* out = nullptr;
            for (const soak::DrawnItem& i : list.items)
                if (!out && (i.flags & Pops)) out = &i;
            for (const char* label : {"Return", "End", "Done", "Cancel"})
                for (const soak::DrawnItem& i : list.items)
                    if (!out && i.label == label) out = &i;
            if (!out) return false;
            Press(out->x + out->width / 2, out->y + out->height / 2);
        }
        return List().page == name;
    }
    // The page shown and, depth first, every page its pushes lead to.
    void Walk(const soak::DrawnList& page, int depth) {
        visited.insert(page.page);
        Look(page);
        if (depth == 0) return;
        std::vector<soak::DrawnItem> pushes;
        for (const soak::DrawnItem& i : page.items)
            if ((i.flags & Pushes) && i.width > 0) pushes.push_back(i);
        for (const soak::DrawnItem& push : pushes) {
            const soak::DrawnList next = PressItem(push);
            if (next.page != page.page && !visited.count(next.page)) Walk(next, depth - 1);
            if (!BackTo(page.page)) {
                ADD_FAILURE() << "no way back from " << List().page << " to " << page.page;
                return;
            }
        }
    }
};

TEST_F(LabelsOnScreen, EveryPageFromMainHasTitlesThatFitAndLogWhatWasPressed) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    const soak::DrawnList main = List();
    ASSERT_EQ(main.page, "Main");
    // Erase reel asks for what its press does: a clip on the reel to erase, not a front clip.
    // A press on nothing ends the pick.
    const soak::DrawnItem* erase = main.Find("EraseReel");
    ASSERT_TRUE(erase && Drawn(erase->x, erase->y, erase->width, erase->height));
    Press(erase->x + erase->width / 2, erase->y + erase->height / 2);
    std::string message;
    EXPECT_TRUE(WaitUntil([&] {
        soak::DrawnList now;
        if (soak::ParseDrawnList(testsupport::ReadFile(drawn), &now)) message = now.message;
        return message.find("Pick a clip on the reel to erase") != std::string::npos;
    })) << message;
    Press(900, 900);
    ASSERT_EQ(List().page, "Main");
    Walk(main, 3);
    // The walk went through the pages an operator meets first.
    for (const char* page : {"Main", "Effects", "Plugins", "ClipMgt", "Image"})
        EXPECT_TRUE(visited.count(page)) << page << " not reached";
    EXPECT_GT(measured, 500) << "the titles were not measured";
    EXPECT_GT(measuredShown, 30) << "the titles no press reaches were not measured";
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " titles:\n" << all;
    // A press logs what was pressed, never a format.
    EXPECT_EQ(Log().find("[%"), std::string::npos) << Log();
}

// The paint page's rows live on its tabs and their numbered pages, shown in a session only.
TEST_F(LabelsOnScreen, EveryPaintTabAndPageHasTitlesThatFit) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterPaintOnAPushedClip(2);
    int pages = 0;
    for (const char* tab :
         {"PaintPaint", "PaintGraphics", "PaintCutPaste", "PaintLibrary", "PaintSetup"}) {
        const soak::DrawnList before = List();
        const soak::DrawnItem* item = before.Find(tab);
        ASSERT_TRUE(item) << tab << " not on the page";
        const soak::DrawnList shown = PressItem(*item);
        Look(shown);
        ++pages;
        std::vector<soak::DrawnItem> numbered;
        for (const soak::DrawnItem& i : shown.items)
            if (i.function == "PaintMenuPage") numbered.push_back(i);
        for (const soak::DrawnItem& i : numbered) {
            Look(PressItem(i));
            ++pages;
        }
    }
    EXPECT_GE(pages, 10);
    EXPECT_GT(measured, 300) << "the titles were not measured";
    EXPECT_GT(measuredShown, 5) << "the titles no press reaches were not measured";
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " titles:\n" << all;
}

// The Text page opens only on a front clip with a destination, so the walk from Main never
// reaches it: its rows looked at once it shows.
TEST_F(LabelsOnScreen, TheTextPageHasTitlesThatFit) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PushClipOntoReel(2);
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 262, "[Text]");
    PressLogged(80, 922, "[Select]");
    Press(640, 265);  // the clip
    Press(1150, 265); // the destination after it
    ASSERT_TRUE(WaitForCount("TEXT : front shot", 20)) << Log();
    const soak::DrawnList page = List();
    ASSERT_EQ(page.page, "Text");
    Look(page);
    EXPECT_GT(measured, 60) << "the titles were not measured";
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " titles:\n" << all;
}

} // namespace
