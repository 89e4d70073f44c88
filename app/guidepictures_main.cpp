// guide-pictures: the pictures of the operator's guide. Starts the workstation on a private X
// server with a fresh copy of the shipped installation directory, imports a short clip, and goes
// from the Main page through the shipped menus to every page the guide describes (the pages of
// Main's buttons and of the Effects page's buttons), pressing each page's button as an operator
// would; the pages of the Editing and Clip library pages' buttons through those pages. The pages
// shown with an outside device (the VTR page with a deck, the Disk recorder page, which opens
// only with a recorder) come last, on a workstation started afresh with the simulated device
// named in its configuration. Each page's top-level window is written as <folder>/<page>.png
// (reduced to a palette of 256 colours, since the pictures are kept in the tree), and
// <folder>/index.txt records each picture's hash with the hash of the file it was taken against
// (the page's golden capture, else its menu file), so that a test can tell a picture older than
// its page.
//
// A page that cannot be reached or left is named, the program is started again, and the walk
// goes on with the next page; the exit status is then 1.
//   guide-pictures [folder]     (default: docs/pages of the source tree)
#include "app/guidepages.h"
#include "app/screentest.h" // with testsupport/peerprocess.h, for the simulated devices

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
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
    std::optional<testsupport::TempDir> peerDir;
    std::optional<testsupport::PeerProcess> peer; // the simulated device of a device's page
    std::vector<std::string> started;             // the program's environment as first given
    std::string shippedCfg;                       // the configuration before a device's lines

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
        if (started.empty()) started = env;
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
    // Whether a tenth of the window or more (or the share given) differs between two looks:
    // another page, not a button lit or a value redrawn.
    static bool Changed(const Shot& a, const Shot& b, double share = 0.1) {
        if (!a || !b) return false;
        if (a->width != b->width || a->height != b->height) return true;
        size_t differing = 0;
        for (size_t i = 0; i + 2 < a->rgb.size(); i += 3)
            differing += a->rgb[i] != b->rgb[i] || a->rgb[i + 1] != b->rgb[i + 1] ||
                         a->rgb[i + 2] != b->rgb[i + 2];
        return double(differing) >= share * double(a->rgb.size() / 3);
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
    static const guide::Page* Named(const std::vector<guide::Page>& pages,
                                    const std::string& name) {
        for (const guide::Page& p : pages)
            if (p.name == name) return &p;
        return nullptr;
    }
    // The pages entered from Main to reach the page named, in order (Main itself left out).
    static std::vector<const guide::Page*> Chain(const std::vector<guide::Page>& pages,
                                                 const std::string& name) {
        std::vector<const guide::Page*> chain;
        for (const guide::Page* p = Named(pages, name); p && !p->parent.empty();
             p = Named(pages, p->parent))
            chain.insert(chain.begin(), p);
        return chain;
    }
    // The page's button pressed on its parent, which the program shows: true once the page is
    // drawn, which is once most of the window has changed (the press's line in the log can come
    // before the page: the player opens its clip first). A page entered through a pick is up
    // while it waits for it; the pick is made.
    bool Enter(const guide::Page& page) {
        const Shot before = Capture();
        if (!Reach(page.x + page.width / 2, page.y + page.height / 2, "[" + page.title + "]"))
            return false;
        on = page.name;
        if (!WaitUntil([&] { return Changed(before, Capture()); }, 20)) return false;
        if (page.pickX >= 0) Press(page.pickX, page.pickY);
        Settle();
        return true;
    }
    // The page shown left for its parent: every page has its Return (or Done) at the same place.
    bool Leave(const std::vector<guide::Page>& pages) {
        const guide::Page* page = Named(pages, on);
        if (!page || page->parent.empty()) return false;
        const Shot taken = Capture();
        Press(ExitX, ButtonY);
        if (!WaitUntil([&] { return Changed(taken, Capture()); }, 20)) return false;
        Settle();
        on = page->parent;
        return true;
    }
    // From wherever the walk is to the page named: up until the page shown lies on the way to
    // it (Main always does), then down through the buttons.
    bool GoTo(const std::vector<guide::Page>& pages, const std::string& name) {
        const std::vector<const guide::Page*> chain = Chain(pages, name);
        auto at = [&] {
            return std::find_if(chain.begin(), chain.end(),
                                [&](const guide::Page* p) { return p->name == on; });
        };
        while (on != "Main" && at() == chain.end())
            if (!Leave(pages)) return false;
        for (auto next = on == "Main" ? chain.begin() : at() + 1; next != chain.end(); ++next)
            if (!Enter(**next)) return false;
        return on == name;
    }
    // From wherever the walk is, to the page given and its picture; back to its parent.
    bool Visit(const guide::Page& page, const std::vector<guide::Page>& pages, std::string* line) {
        if (page.parent.empty()) return Picture(page, line);
        if (!GoTo(pages, page.parent) || !Enter(page)) return false;
        // A device's picture comes into the middle of its page a little after the page is
        // drawn (the live video of the deck or the recorder): it is waited for, a while.
        if (!page.device.empty()) {
            const Shot entered = Capture();
            WaitUntil([&] { return Changed(entered, Capture(), 0.05); }, 10);
        }
        return Picture(page, line) && Leave(pages);
    }
    // The workstation started afresh with the simulated device a page is shown with named in
    // its configuration, on the program's frame clock, as the screen tests of those pages set
    // it up. The deck: a serial deck cued to 00:00:10:00 of its tape, cabled to board 0's input.
    // The disk recorder: the packet recorder's deck side on a pseudo-terminal, playing its
    // frames (a light grey) into video board 1's first input.
    bool StartWith(const std::string& device, const std::vector<guide::Page>& pages) {
        // A program left with Exit keeps its desktop and the clip; one stopped outright does not.
        const bool keptClip = z != nullptr;
        if (z) {
            if (on != "Main") GoTo(pages, "Main");
            Reach(ExitX, ButtonY, "[Exit]");
            Press(ConfirmX, ButtonY);
            z->wait(20);
            z.reset();
        }
        peer.reset();
        env = started;
        const fs::path run = home / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        peerDir.emplace();
        const fs::path dir = peerDir->path();
        std::vector<std::string> args;
        std::string lines;
        if (device == "deck") {
            args = {(testsupport::BinDir() / "sim-deck").string(),
                    "--link",
                    (dir / "tty").string(),
                    "--standard",
                    "pal",
                    "--at",
                    "250",
                    "--clock",
                    (run / "frameclock").string(),
                    "--video-out",
                    (run / "board0.in").string(),
                    "--video-in",
                    (run / "board0.out").string()};
            lines = "Video SIRIUS\nVtr SONY, \"Demo deck\", , , , , \"" + (dir / "tty").string() +
                    "\", LTC\n";
        } else if (device == "disk recorder") {
            fs::create_directories(dir / "frames");
            std::string grey(720 * 576 * 2, char(128));
            for (size_t i = 1; i < grey.size(); i += 2)
                grey[i] = char(180);
            for (int f : {0, 1, 2, 747, 748})
                testsupport::WriteFile(dir / "frames" / std::to_string(f), grey);
            args = {(testsupport::BinDir() / "sim-recorder").string(),
                    "--personality",
                    "a60",
                    "--frames",
                    "749",
                    "--control",
                    (dir / "control").string(),
                    "--log",
                    (dir / "log").string(),
                    "--serial",
                    (dir / "line").string(),
                    "--dir",
                    (dir / "frames").string(),
                    "--video-out",
                    (run / "vboard.in1").string(),
                    "--clock",
                    (run / "frameclock").string()};
            lines = "Video IMPACT, SERIAL1\nDdr A60, " + (dir / "line").string() + ", 0, 1, 1\n";
        } else {
            return false;
        }
        peer.emplace(args);
        if (!peer->ready()) return false;
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        const fs::path cfg = home / "cfg/default.cfg";
        if (shippedCfg.empty()) shippedCfg = testsupport::ReadFile(cfg);
        testsupport::WriteFile(cfg, shippedCfg + "\n# The guide's pictures: a simulated " + device +
                                        ".\n" + lines);
        return Start(!keptClip);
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
    // The pages that need a device last, each on a workstation started with it.
    std::vector<const guide::Page*> order;
    for (const guide::Page& page : pages)
        if (page.device.empty()) order.push_back(&page);
    for (const guide::Page& page : pages)
        if (!page.device.empty()) order.push_back(&page);
    std::string device;
    for (const guide::Page* walked : order) {
        const guide::Page& page = *walked;
        std::string line;
        std::printf("%-14s %s%s\n", page.name.c_str(), page.title.c_str(),
                    page.device.empty() ? "" : (" (with a simulated " + page.device + ")").c_str());
        std::fflush(stdout);
        bool up = true;
        if (page.device != device) {
            device = page.device;
            up = StartWith(device, pages);
            if (!up)
                ADD_FAILURE() << "the workstation did not start with a simulated " << device
                              << ":\n"
                              << Log();
        }
        if (up && Visit(page, pages, &line)) {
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
        if (!(device.empty() ? Start(true) : StartWith(device, pages))) {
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
        if (on != "Main") GoTo(pages, "Main");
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
