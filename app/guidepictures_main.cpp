// guide-pictures: the pictures of the operator's guide. Starts the workstation on a private X
// server with a fresh copy of the shipped installation directory, imports a short clip, and goes
// from the Main page through the shipped menus to every page the guide describes (the pages of
// Main's buttons and of the Effects page's buttons), pressing each page's button as an operator
// would. Each page's top-level window is written as <folder>/<page>.png (reduced to a palette of
// 256 colours, since the pictures are kept in the tree), and <folder>/index.txt records each
// picture's hash with the hash of the file it was taken against (the page's golden capture, else
// its menu file), so that a test can tell a picture older than its page.
//
// A page that cannot be reached or left is named, the program is started again, and the walk
// goes on with the next page; the exit status is then 1.
//   guide-pictures [folder]     (default: docs/pages of the source tree)
#include "app/guidepages.h"
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace screentest;

fs::path Folder;

class GuidePictures : public ProgramOnScreen {
protected:
    std::unique_ptr<ZinthProcess> z;
    std::string on = "Main"; // the page the program shows now

    // Presses until the line is logged, as PressLogged does, but only says whether it was.
    bool Reach(int x, int y, const std::string& line) {
        const size_t before = Count(line);
        for (int attempt = 0; attempt < 4 && Count(line) <= before; ++attempt) {
            Press(x, y);
            if (!WaitForCount(line, 3, before + 1)) WaitForIdle(home.path(), 30);
        }
        return Count(line) > before;
    }
    // The workstation started on the Main page, with a clip on reel 1 the first time.
    bool Start(bool importClip) {
        z = std::make_unique<ZinthProcess>(std::vector<std::string>{"-m"}, env);
        if (!StartedUp()) return false;
        Settle();
        if (importClip) {
            // Soft pictures, which keep the captures small, but a clip as any other.
            std::vector<std::string> frames;
            for (int i = 1; i <= 5; ++i)
                frames.push_back("-size 720x576 -seed " + std::to_string(i) +
                                 " plasma:orange-navy -blur 0x6 -depth 8 -type TrueColor");
            ImportPictures(frames);
            if (HasFatalFailure()) return false;
            if (!Reach(ExitX, ButtonY, "[Return]")) return false;
            Settle();
        }
        // A press on the clip centres its reel on it: the clip the player plays.
        if (!Reach(640, 665, "\tReel")) return false;
        Settle();
        on = "Main";
        return true;
    }
    // Whether a tenth of the window or more differs between two looks: another page, not a
    // button lit or a value redrawn.
    static bool Changed(const Shot& a, const Shot& b) {
        if (!a || !b) return false;
        if (a->width != b->width || a->height != b->height) return true;
        size_t differing = 0;
        for (size_t i = 0; i + 2 < a->rgb.size(); i += 3)
            differing += a->rgb[i] != b->rgb[i] || a->rgb[i + 1] != b->rgb[i + 1] ||
                         a->rgb[i + 2] != b->rgb[i + 2];
        return differing * 10 >= a->rgb.size() / 3;
    }
    // The page on the screen written as its picture; its line of the index.
    bool Picture(const guide::Page& page, std::string* line) {
        Settle();
        const Shot shot = Capture();
        const fs::path file = Folder / guide::PictureName(page);
        const fs::path full = home / "full.png";
        if (!shot || !testsupport::WritePicture(*shot, full)) return false;
        int status = 0;
        Shell("/usr/bin/convert '" + full.string() + "' -strip -colors 256 'PNG8:" + file.string() +
                  "'",
              &status);
        if (status != 0) return false;
        const std::string reference = guide::ReferenceOf(page);
        *line = page.name + " " + file.filename().string() + " " + guide::ContentHash(file) + " " +
                reference + " " + guide::ContentHash(testsupport::SourceDir() / reference);
        return true;
    }
    // From wherever the walk is, to the page given and its picture; back to its parent.
    bool Visit(const guide::Page& page, const std::vector<guide::Page>& pages, std::string* line) {
        if (page.parent.empty()) return Picture(page, line);
        if (on != page.parent) {
            // Only the Effects page lies between Main and a page: Main's button for it.
            for (const guide::Page& p : pages)
                if (p.name == page.parent && p.parent == "Main") {
                    if (on != "Main" ||
                        !Reach(p.x + p.width / 2, p.y + p.height / 2, "[" + p.title + "]"))
                        return false;
                    on = p.name;
                    Settle();
                }
            if (on != page.parent) return false;
        }
        // A page is drawn once most of the window has changed: the press's line in the log can
        // come before the page (the player opens its clip first).
        const Shot before = Capture();
        if (!Reach(page.x + page.width / 2, page.y + page.height / 2, "[" + page.title + "]"))
            return false;
        on = page.name;
        if (!WaitUntil([&] { return Changed(before, Capture()); }, 20)) return false;
        // A page entered through a pick is up while it waits for it; the picture is taken once
        // the pick is made (Picture waits for the program to be idle).
        if (page.pickX >= 0) Press(page.pickX, page.pickY);
        if (!Picture(page, line)) return false;
        // Every page has its Return (or Done) at the same place.
        const Shot taken = Capture();
        Press(ExitX, ButtonY);
        if (!WaitUntil([&] { return Changed(taken, Capture()); }, 20)) return false;
        Settle();
        on = page.parent;
        return true;
    }
};

TEST_F(GuidePictures, EveryPageFromMain) {
    const std::vector<guide::Page> pages =
        guide::GuidePages(testsupport::SourceDir() / "home/menu");
    ASSERT_FALSE(pages.empty()) << "no Main page in the menu files";
    fs::create_directories(Folder);
    ASSERT_TRUE(Start(true)) << "the workstation did not start:\n" << Log();
    // A page that fails keeps the line of its picture taken before.
    const std::vector<guide::IndexLine> before = guide::ReadIndex(Folder / "index.txt");
    std::string index = "# page picture picture-hash reference reference-hash (guide-pictures)\n";
    std::vector<std::string> failed;
    for (const guide::Page& page : pages) {
        std::string line;
        std::printf("%-14s %s\n", page.name.c_str(), page.title.c_str());
        std::fflush(stdout);
        if (Visit(page, pages, &line)) {
            index += line + "\n";
            continue;
        }
        failed.push_back(page.name);
        for (const guide::IndexLine& l : before)
            if (l.page == page.name)
                index += l.page + " " + l.picture + " " + l.pictureHash + " " + l.reference + " " +
                         l.referenceHash + "\n";
        ADD_FAILURE() << "the page " << page.name << " (" << page.title << ", from "
                      << (page.parent.empty() ? "the start" : page.parent)
                      << ") could not be reached, taken or left";
        // The walk goes on from a workstation started afresh, with the clip imported again
        // (a program stopped outright keeps no desktop).
        z.reset();
        if (!Start(true)) {
            ADD_FAILURE() << "the workstation did not start again:\n" << Log();
            break;
        }
    }
    testsupport::WriteFile(Folder / "index.txt", index);
    if (!failed.empty()) {
        std::string names;
        for (const std::string& f : failed)
            names += " " + f;
        std::printf("guide-pictures: pages that failed:%s\n", names.c_str());
    }
    if (z) {
        if (on != "Main") Reach(ExitX, ButtonY, "[Return]");
        Reach(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        z->wait(20);
    }
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Folder = argc > 1 ? fs::path(argv[1]) : testsupport::SourceDir() / "docs/pages";
    return RUN_ALL_TESTS();
}
