// The operator's guide against the shipped menus: every page reached from Main and from the
// Effects page has its section in docs/guide.md with its picture, and each picture is the one
// scripts/guide-pictures took after its page last changed (its golden capture, else its menu
// file, as docs/pages/index.txt records by content, which holds on a fresh clone whatever the
// files' times). The check is tried on a small tree with each fault in turn.
#include "app/guidepages.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Guide, ThePagesAreReadFromTheShippedMenusWithTheirButtons) {
    const std::vector<guide::Page> pages =
        guide::GuidePages(testsupport::SourceDir() / "home/menu");
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front().name, "Main");
    struct Want {
        const char *name, *title, *parent;
        int x, y, width, height;
    } wants[] = {
        // A size given once holds for the buttons after it.
        {"Effects", "Effects", "Main", 270, 870, 120, 44},
        {"ClipMgt", "Clip library", "Main", 270, 820, 150, 44},
        {"Setup", "Framestore", "Main", 10, 820, 120, 44},
        {"KeyEdit", "Keyer", "Effects", 10, 390, 300, 44},
        {"ReGrain", "Grain", "Effects", 0, 0, 300, 44},
        // A row that pushes its page itself: found by the row's name.
        {"Batch", "Batch", "Effects", 330, 140, 300, 44},
        // The pages of the Editing and Clip library pages' buttons.
        {"EDL", "EDL", "Editing", 610, 650, 140, 44},
        {"Tape", "Tape", "ClipMgt", 290, 970, 120, 40},
        // A row that opens its page only with a device: found by the row's name too.
        {"DiskRecorder", "Disk recorder", "Main", 530, 770, 150, 44},
    };
    for (const Want& w : wants) {
        auto p = std::find_if(pages.begin(), pages.end(),
                              [&](const guide::Page& p) { return p.name == w.name; });
        ASSERT_NE(p, pages.end()) << w.name;
        EXPECT_EQ(p->title, w.title);
        EXPECT_EQ(p->parent, w.parent) << w.name;
        if (w.x) {
            EXPECT_EQ(p->x, w.x) << w.name;
            EXPECT_EQ(p->y, w.y) << w.name;
        }
        EXPECT_EQ(p->width, w.width) << w.name;
        EXPECT_EQ(p->height, w.height) << w.name;
    }
    // Only the page entered through a destination pick has a press to make once it is up, and
    // only the VTR and Disk recorder pages are shown with a device.
    for (const guide::Page& p : pages) {
        EXPECT_EQ(p.pickX >= 0, p.name == "Batch") << p.name;
        EXPECT_EQ(p.device, p.name == "Vtr"            ? "deck"
                            : p.name == "DiskRecorder" ? "disk recorder"
                                                       : "")
            << p.name;
    }
    // Each page once, though several buttons open some of them.
    for (size_t i = 0; i < pages.size(); ++i)
        for (size_t j = i + 1; j < pages.size(); ++j)
            EXPECT_NE(pages[i].name, pages[j].name);
}

TEST(Guide, EveryPageHasItsSectionAndAPictureNoOlderThanThePage) {
    for (const std::string& problem : guide::GuideProblems(testsupport::SourceDir()))
        ADD_FAILURE() << problem;
}

// A tree of three pages besides Main (one with a golden capture, two with their menu files as
// the reference) whose guide and pictures are complete.
class GuideTree : public testing::Test {
public:
    testsupport::TempDir source;
    void Write(const std::string& file, const std::string& text) {
        fs::create_directories((source / file).parent_path());
        testsupport::WriteFile(source / file, text);
    }
    void SetUp() override {
        Write("home/menu/default.main", "Menu Main, Reels\n"
                                        "\tButton Flat\n\tSize 120, 44\n\tLocation 10, 870\n"
                                        "\tPushMenu Alpha\n\tTitle Alpha\n\tBox\n\n"
                                        "\tLocation 270, 870\n\tPushMenu Effects\n"
                                        "\tTitle Effects\n\tBox\nend\n");
        Write("home/menu/default.alpha", "Menu Alpha, Blank\n\tLocation 1150, 10\n"
                                         "\tPopMenu\n\tTitle Return\nend\n");
        Write("home/menu/default.effects",
              "Menu Effects, Blank\n\tSize 300, 44\n\tLocation 10, 690\n\tPushMenu Beta\n"
              "\tTitle Beta\n\tBox\nend\n\nMenu Beta, Blank\nend\n");
        Write("app/testdata/main_page.png", "main golden");
        Write("app/testdata/day_keypad_effects.png", "effects golden");
        Write("docs/guide.md", "# Guide\n\n## Main\n\n![Main](pages/main.png)\n\n"
                               "## Alpha\n\n![Alpha](pages/alpha.png)\n\n"
                               "## Effects\n\n![Effects](pages/effects.png)\n\n"
                               "### Beta\n\n![Beta](pages/beta.png)\n\n## Where files go\n");
        std::string index;
        for (const guide::Page& p : guide::GuidePages(source / "home/menu")) {
            const std::string picture = guide::PictureName(p);
            Write("docs/pages/" + picture, "picture of " + p.name);
            const std::string ref = guide::ReferenceOf(p);
            index += p.name + " " + picture + " " +
                     guide::ContentHash(source / "docs/pages" / picture) + " " + ref + " " +
                     guide::ContentHash(source / ref) + "\n";
        }
        Write("docs/pages/index.txt", index);
    }
    std::string Read(const std::string& file) { return testsupport::ReadFile(source / file); }
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = Read(file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        Write(file, text.replace(at, from.size(), to));
    }
};

TEST_F(GuideTree, EachFaultIsNamedWithItsPage) {
    EXPECT_EQ(guide::GuideProblems(source.path()), std::vector<std::string>{});
    struct Case {
        const char* fault;
        std::function<void(GuideTree&)> make;
        std::string named;
    } cases[] = {
        {"an effect page without a section",
         [](GuideTree& t) { t.Replace("docs/guide.md", "### Beta\n", "Beta\n"); },
         "Beta (Beta): no section \"Beta\" in docs/guide.md"},
        {"a section without its picture",
         [](GuideTree& t) { t.Replace("docs/guide.md", "![Alpha](pages/alpha.png)", ""); },
         "Alpha (Alpha): its section does not show pages/alpha.png"},
        {"a picture missing", [](GuideTree& t) { fs::remove(t.source / "docs/pages/beta.png"); },
         "Beta (Beta): no picture docs/pages/beta.png"},
        {"a page missing from the index",
         [](GuideTree& t) {
             std::string index = t.Read("docs/pages/index.txt");
             const size_t at = index.find("Alpha ");
             t.Write("docs/pages/index.txt", index.erase(at, index.find('\n', at) + 1 - at));
         },
         "Alpha (Alpha): not in docs/pages/index.txt"},
        {"a picture replaced by hand",
         [](GuideTree& t) { t.Write("docs/pages/effects.png", "another picture"); },
         "Effects (Effects): docs/pages/effects.png is not the picture guide-pictures took"},
        {"a golden capture changed since the picture",
         [](GuideTree& t) { t.Write("app/testdata/main_page.png", "main golden, redrawn"); },
         "Main (Main): app/testdata/main_page.png changed since the picture was taken"},
        {"a menu file changed since the picture",
         [](GuideTree& t) { t.Replace("home/menu/default.alpha", "Title Return", "Title Done"); },
         "Alpha (Alpha): home/menu/default.alpha changed since the picture was taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SetUp();
        c.make(*this);
        const std::vector<std::string> problems = guide::GuideProblems(source.path());
        ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
        EXPECT_EQ(problems[0].substr(0, c.named.size()), c.named) << problems[0];
    }
}

} // namespace
