// The clip library page driven as an operator would: a clip that framepush hands to the default
// library appears in it and is loaded onto reel 3; a new library "my clips" is made and the clip
// saved into it, erased from the reels and loaded back onto reel 3; desktops saved under a name
// that exists answer the add / replace / rename question each way; the clip's library entry is
// renamed with Alt and found by that name onto reel 5; the selection is kept alone and removed;
// reel 3 goes through a file archive that is closed, opened and loaded from; the page against
// its golden picture; then the desktop across a real exit and restart (the clip comes back and
// its frames stay shielded) and a start with -r. Separately, a clip that left the reels is
// restored from a file archive's own frames, once after an erase and once after a restart.
//
// The golden picture testdata/clipmgt_page.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"
#include "audio/aiff.h"
#include "devices/tapetest.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "sim/decktest.h"
#include "sim/lineinjector.h"
#include "testsupport/peerprocess.h"
#include "testsupport/soak/faults.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

class ClipLibraryPage : public ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back("ZINTH_RUN_DIR=" + (home / "run").string());
        // Every test runs with the list of drawn items written, as a soak runs the program: the
        // list only watches, and what the page does and shows is the same with it.
        env.push_back(DrawnItemsEnv());
    }
    // The simulated data-archive card on a tape image of the test's own (with the options
    // given), the workstation configured with the file archive and the repository and its
    // device clock at the speed given; the caller starts the program.
    std::unique_ptr<testsupport::PeerProcess> StartArchiveCard(std::vector<std::string> options,
                                                               int clockSpeed) {
        fs::create_directories(home / "bus");
        std::vector<std::string> args = {(testsupport::BinDir() / "sim-archivecard").string(),
                                         "--dir",
                                         (home / "bus").string(),
                                         "--tape",
                                         (home / "tape.img").string(),
                                         "--trace",
                                         (home / "card.trace").string(),
                                         "--mode",
                                         "fast",
                                         "--tape-start",
                                         "01:00:00:00"};
        args.insert(args.end(), options.begin(), options.end());
        auto card = std::make_unique<testsupport::PeerProcess>(std::move(args));
        env.push_back("ZINTH_CARDBUS_DIR=" + (home / "bus").string());
        env.push_back("ZINTH_DEVICE_CLOCK_SPEED=" + std::to_string(clockSpeed));
        std::ofstream cfg(home / "cfg/default.cfg", std::ios::app);
        cfg << "ClipMgtDevice \"File\", \"" << (home / "clips.arc").string() << "\"\n"
            << "ClipMgtDevice \"Vazedadu\", \"KQarchives\"\n";
        return card;
    }
    // From the Main page: the clip library's "shot" loaded onto reel 3.
    void LoadShotOntoReel3(int libraryX, int selectAllX) {
        PressLogged(330, 842, "[Clip library]");
        PressLogged(libraryX, 930, "ClipMgt : library Default");
        PressLogged(libraryX, 792, "[Load from library]");
        PressLogged(640, 432 - 68 * 2, "load onto reel 3");
        PressLogged(selectAllX, 930, "[Select all]");
        PressLogged(libraryX, 746, "loaded onto reel 3");
    }
    std::string EnvLine() {
        std::string line = "env";
        for (const std::string& e : env)
            line += " '" + e + "'";
        return line;
    }
    std::string Fsvol(const std::string& args) {
        return Shell("cd " + home.path().string() + " && " + EnvLine() + " " +
                     (testsupport::BinDir() / "fsvol").string() + " " + args + " 2>&1");
    }
    // Types into the field being edited and presses the page's Enter button.
    void Type(const std::string& text) {
        Xdotool(" mousemove 640 500 type --delay 4 '" + text + "'");
        Settle(); // every key taken: a press is read ahead of keys still queued
        PressLogged(850, 500, "[Enter]");
    }
    // Rubs out what the field being edited holds, types the text and presses Enter.
    void Retype(const std::string& text) {
        std::string rubOut = " mousemove 640 500 key --delay 2";
        for (int i = 0; i < 40; ++i)
            rubOut += " BackSpace";
        Xdotool(rubOut);
        Xdotool(" type --delay 4 '" + text + "'");
        Settle();
        PressLogged(850, 500, "[Enter]");
    }
    // Presses at one place and releases at another (a pop-up list's label), then waits for the
    // line the pick logs. Each step waits for the screen instead of a fixed pause: the pen goes
    // down and the list shows (the part of the screen given changes, crop geometry, origin top
    // left) and is drawn whole (holds still); the pen moves to the label and its highlight is
    // drawn; only then is the pen lifted, on the label the list shows under it.
    void Drag(int x, int y, int x2, int y2, const std::string& line, const std::string& region) {
        const size_t before = Count(line);
        for (int attempt = 0; attempt < 3 && Count(line) <= before; ++attempt) {
            Shot last = Capture();
            Xdotool(Move(x, y) + " mousedown 1");
            EXPECT_TRUE(ShownSince(last, region))
                << "no list under the press at " << x << ", " << y;
            last = Capture();
            Xdotool(Move(x2, y2));
            EXPECT_TRUE(ShownSince(last, region)) << "no label lit at " << x2 << ", " << y2;
            Xdotool(" mouseup 1");
            if (!WaitForCount(line, 3, before + 1)) WaitForIdle(home.path(), 30);
        }
        ASSERT_GT(Count(line), before) << line << " not logged:\n"
                                       << testsupport::ReadFile(home / ".log");
    }
    // The title the page last drew in the item of the function ("" when none was drawn).
    std::string TitleOf(const std::string& function) {
        soak::DrawnList list;
        std::string title;
        WaitUntil([&] {
            if (!soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list)) return false;
            for (const soak::DrawnItem& i : list.items)
                if (i.function == function) title = i.title;
            return !title.empty();
        });
        return title;
    }
    // Picks the entry labelled label from the pop-up list of the item bound to function (drawn
    // before it is pressed): the pen goes down on the item, moves to the entry once the list
    // shows it and comes up there. An entry that acts at once and puts the item back (a save
    // mode that saves there and then) does not stay shown.
    void PickFromList(const std::string& function, const std::string& label, bool stays = true) {
        soak::DrawnList list;
        ASSERT_TRUE(soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list));
        const soak::DrawnItem* found = list.Find(function);
        ASSERT_TRUE(found) << function << " is not on the page";
        const soak::DrawnItem item = *found;
        ASSERT_TRUE(Drawn(item.x, item.y, item.width, item.height)) << function;
        // Each move is seen once the program has read the pointer a few times after it.
        auto move = [&](int x, int y, const std::string& button) {
            const long reads = session.PointerReads();
            Xdotool(Move(x, y) + button);
            WaitUntil([&] { return reads < 0 || session.PointerReads() >= reads + kSeenReads; });
        };
        move(item.x + item.width / 2, item.y + item.height / 2, " mousedown 1");
        soak::DrawnPopupRow row;
        const bool listed = WaitUntil([&] {
            soak::DrawnList open;
            if (!soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &open)) return false;
            for (const soak::DrawnPopupRow& r : open.popup)
                if (r.item == item.index && r.label == label) {
                    row = r;
                    return true;
                }
            return false;
        });
        if (listed) {
            // The list may have come down under the pen: a move within the row is still a move.
            move(row.x + row.width / 2, row.y + row.height / 2 + 3, "");
            move(row.x + row.width / 2, row.y + row.height / 2, " mouseup 1");
        } else {
            move(item.x + item.width / 2, item.y + item.height / 2, " mouseup 1");
        }
        ASSERT_TRUE(listed) << label << " not in the list of " << function;
        if (stays) {
            EXPECT_TRUE(WaitUntil([&] { return TitleOf(function) == label; }))
                << function << " shows " << TitleOf(function);
        }
    }
    // The archive device picked on its pop-up (by its label, wherever the list shows it).
    void PickDevice(const std::string& device) {
        ASSERT_TRUE(Drawn(420, 970, 170, 40)) << "no device pop-up drawn";
        if (TitleOf("ClipMgtDeviceIndex") == "Device : " + device) return;
        PickFromList("ClipMgtDeviceIndex", "Device : " + device);
    }
    // The pushed clip from the default library onto reel 3, from the Main page.
    void LoadShotOntoReel3() {
        PressLogged(330, 842, "[Clip library]");
        PressLogged(100, 930, "ClipMgt : library Default");
        PressLogged(100, 792, "[Load from library]");
        PressLogged(640, 296, "load onto reel 3");
        PressLogged(290, 930, "[Select all]");
        PressLogged(100, 746, "loaded onto reel 3");
    }
    // Formats the archive chosen, saves the clip of reel 3 to it and leaves the page; erases
    // reel 3 and opens the page again.
    // A press that starts work on a video tape, and the line logged once it is done: pressed
    // once and waited for as long as the tape takes. A press repeated meanwhile would end the
    // transfer (a pen press is the operator's abort), and a program waiting for the deck's
    // frames looks idle, which is when PressLogged presses again.
    void PressForTape(int x, int y, const std::string& line, int seconds = 90) {
        const size_t before = Count(line);
        Press(x, y);
        ASSERT_TRUE(WaitForCount(line, seconds, before + 1)) << line << " not logged:\n" << Log();
    }
    // A step that moves a video tape when `vtr`, pressed as PressForTape does; else PressLogged.
    void Step(bool vtr, int x, int y, const std::string& line) {
        if (vtr)
            PressForTape(x, y, line);
        else
            PressLogged(x, y, line);
    }
    // With `vtr` the archive is the tape in the VTR, whose catalogue is read as the page opens
    // again, before anything is pressed there.
    void SaveReel3ToTheArchiveAndErase(bool vtr = false) {
        PressLogged(692, 551, "[Format]");
        const size_t read = Count("catalogue read from the VTR");
        Step(vtr, ConfirmX, ButtonY, "formatted");
        // The page then shows the catalogue of the formatted tape, read from it again: a press
        // before that reading ends would be taken for the operator's abort of it.
        if (vtr) {
            ASSERT_TRUE(WaitForCount("catalogue read from the VTR", 90, read + 1))
                << "the formatted tape's catalogue was not read:\n"
                << Log();
        }
        PressLogged(900, 551, "[Save to archive]");
        PressLogged(640, 296, "naming Clip shot");
        Step(vtr, 850, 500, "successfully saved.");
        Press(ExitX, ButtonY);
        PressLogged(ConfirmX, ButtonY, "page left");
        PressLogged(85, 182, "[Erase reel]");
        Press(640, 305);
        PressLogged(ConfirmX, ButtonY, "[Confirm]");
        Step(vtr, 330, 842, vtr ? "catalogue read from the VTR" : "[Clip library]");
    }
    // Loads the archive's clip onto reel 1, checks its pictures there and the page against its
    // golden picture, and leaves the page.
    void LoadArchiveOntoReel1(const std::string& golden, bool vtr = false) {
        PressLogged(1045, 551, "[Load from archive]");
        PressLogged(640, 432, "load onto reel 1");
        PressLogged(290, 930, "[Select all]");
        Step(vtr, 100, 746, "loaded onto reel 1, which holds 1 clip\n");
        EXPECT_TRUE(ReelShowsShot(1)) << "the frames are not on reel 1";
        Settle();
        ExpectPage("app", golden);
        Press(ExitX, ButtonY);
        PressLogged(ConfirmX, ButtonY, "page left");
    }
    // A press with Alt held.
    void AltPressLogged(int x, int y, const std::string& line) {
        Xdotool(" keydown Alt_L");
        PressLogged(x, y, line);
        Xdotool(" keyup Alt_L");
    }
    // Saves the desktop into the current library under the name; when that name exists the
    // question is answered by a press at answerX (0: no question expected).
    void SaveDesktopAs(const std::string& name, int answerX, const std::string& done) {
        PressLogged(100, 838, "[Save desktop]");
        Retype(name);
        if (answerX) {
            ASSERT_TRUE(WaitFor(home / ".log", "Desktop " + name + " already exists", 10))
                << testsupport::ReadFile(home / ".log");
            PressLogged(answerX, 500, done);
        } else {
            ASSERT_TRUE(WaitFor(home / ".log", done, 10)) << testsupport::ReadFile(home / ".log");
        }
    }
    // Three flat PAL frames, red 60, 120 and 180 over green 100 and blue 50, handed by framepush
    // to the default library as the clip "shot" (or the name given).
    void PushShot(const std::string& name = "shot") {
        fs::create_directories(home / "imgs");
        for (int i = 1; i <= 3; ++i)
            Shell("/usr/bin/convert -size 720x576 xc:'rgb(" + std::to_string(60 * i) +
                  ",100,50)' -depth 8 " +
                  (home / ("imgs/f." + std::to_string(i) + ".sgi")).string());
        int status = 0;
        Shell("cd " + home.path().string() + " && " + EnvLine() + " " +
                  (testsupport::BinDir() / "framepush").string() + " " + name +
                  " imgs/f.%d.sgi 1 3",
              &status);
        ASSERT_EQ(status, 0);
    }
    fs::path Clips() { return home / "clips/framestore.vol/Main"; }
    // Whether the reel's strip shows the three frames PushShot makes, side by side in their
    // colours, on the clip library page (waits for the redraw up to ten seconds).
    bool ReelShowsShot(int reel) {
        return WaitUntil(
            [&] {
                const Shot shot = Capture();
                if (!shot) return false;
                for (int i = 0; i < 3; ++i) {
                    const uint8_t* p = shot->At(640 + 57 * i, 587 + 68 * (reel - 1));
                    if (std::abs(p[0] - 60 * (i + 1)) > 2 || std::abs(p[1] - 100) > 2 ||
                        std::abs(p[2] - 50) > 2)
                        return false;
                }
                return true;
            },
            10);
    }
    // Whether the reel's strip is empty: the reel's grey where a first frame would be.
    bool ReelEmpty(int reel) {
        const Shot shot = Capture();
        if (!shot) return false;
        const uint8_t* p = shot->At(640, 587 + 68 * (reel - 1));
        return std::abs(p[0] - p[1]) <= 2 && std::abs(p[1] - p[2]) <= 2 && p[0] > 100;
    }
    void ExitProgram(ZinthProcess& z) {
        PressLogged(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        EXPECT_EQ(z.wait(30), 0) << z.out() << z.err();
    }
};

TEST_F(ClipLibraryPage, LibrariesArchivesQuestionsRenameAndFindAcrossARestart) {
    // Program coordinates of the page: the two button columns, the names of the list's rows in
    // list mode (the catalogue at row 0, a blank row, its entries from row 2), the archive row,
    // the answers and the reels.
    constexpr int Col1 = 100, Col2 = 290, RowX = 600, ArchiveY = 551;
    auto rowY = [](int row) { return 937 - 25 * row; };
    auto reelY = [](int reel) { return 432 - 68 * (reel - 1); };
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ASSERT_NO_FATAL_FAILURE(PushShot());

        // The default library takes the pushed clip in; it is loaded onto reel 3.
        PressLogged(330, 842, "[Clip library]");
        PressLogged(Col1, 930, "ClipMgt : library Default");
        PressLogged(Col2, 562, "ClipMgt : list mode");
        for (const auto& e : fs::directory_iterator(Clips()))
            EXPECT_NE(e.path().extension(), ".clipseg") << e.path();
        PressLogged(Col1, 792, "[Load from library]");
        PressLogged(640, reelY(3), "load onto reel 3");
        PressLogged(Col2, 930, "[Select all]");
        PressLogged(Col1, 746, "loaded onto reel 3");

        // A new library from the pop-up's "<new>": its file, and the clip saved into it.
        Drag(Col1, 930, Col1, 970, "naming a new library", "640x400+0+0");
        Retype("my clips");
        ASSERT_TRUE(WaitFor(home / ".log", "new library my clips", 10))
            << testsupport::ReadFile(home / ".log");
        EXPECT_TRUE(fs::exists(Clips() / "my_clips.library"));
        PressLogged(Col1, 884, "[Save to library]");
        PressLogged(640, reelY(3), "naming Clip shot");
        PressLogged(850, 500, "Clip shot successfully saved.");

        // Erased from the reels (Main page); renamed in the library and found by its new name;
        // loaded back onto reel 3 from the library.
        PressLogged(ExitX, ButtonY, "page left");
        PressLogged(85, 182, "[Erase reel]");
        Press(640, 305);
        PressLogged(ConfirmX, ButtonY, "[Confirm]");
        PressLogged(330, 842, "[Clip library]");
        // The library's one entry renamed with Alt, then found by that name: it is not on the
        // desktop, so it comes from the library onto reel 5.
        AltPressLogged(RowX, rowY(2), "renaming shot");
        Retype("found me");
        ASSERT_TRUE(WaitFor(home / ".log", "ClipMgt : renamed found me", 10))
            << testsupport::ReadFile(home / ".log");
        PressLogged(Col1, 608, "[Find");
        Type("found me");
        PressLogged(640, reelY(5), "Clip found me found on reel 5 .");

        // Loaded from the library while it is on reel 5: reel 3 gets a clip of its own and the
        // one on reel 5 stays.
        PressLogged(Col1, 792, "[Load from library]");
        PressLogged(640, reelY(3), "load onto reel 3");
        PressLogged(Col2, 930, "[Select all]");
        PressLogged(Col1, 746, "loaded onto reel 3");

        // A name that exists: the question answered each way once.
        SaveDesktopAs("desk", 0, "Desktop desk successfully saved.");
        SaveDesktopAs("desk", 95, "answer 0");    // cancel: nothing added
        SaveDesktopAs("desk", 275, "answer 1");   // add: a second "desk"
        SaveDesktopAs("desk", 455, "2 replaced"); // replace: both go, one comes
        SaveDesktopAs("desk", 635, "answer 3");   // rename: the name is typed again
        Retype("desk two");
        ASSERT_TRUE(WaitFor(home / ".log", "Desktop desk two successfully saved.", 10))
            << testsupport::ReadFile(home / ".log");
        // Each save logged once.
        EXPECT_EQ(Count("Desktop desk successfully saved."), 3u);

        // Keep only the selection (one of the three entries), then remove what is left.
        PressLogged(RowX, rowY(2), " selected");
        PressLogged(Col1, 654, "[Keep]");
        PressLogged(ConfirmX, ButtonY, "kept the selection, 1 of 3 entries");
        PressLogged(Col2, 930, "[Select all]");
        PressLogged(Col1, 700, "[Remove]");
        PressLogged(ConfirmX, ButtonY, "removed, 0 entries left");
        const std::string list = Fsvol("segments " + (home / "framestore.vol").string() + " 0");
        const size_t mine = list.find("my_clips.library");
        ASSERT_NE(mine, std::string::npos) << list;
        EXPECT_EQ(list.find("shot", mine), std::string::npos) << list;

        // Reel 3 into a file archive (save mode Reel), the archive closed, opened again by the
        // load and the reel loaded onto reel 1.
        ASSERT_NO_FATAL_FAILURE(PickDevice("File"));
        PressLogged(522, ArchiveY, "[Archive");
        Type("reels.arc");
        ASSERT_TRUE(
            WaitFor(home / ".log", "ClipMgt : archive " + (home / "reels.arc").string(), 10))
            << testsupport::ReadFile(home / ".log");
        PressLogged(692, ArchiveY, "[Format]");
        PressLogged(ConfirmX, ButtonY, "formatted");
        Drag(1180, 500, 1180, 540, "[Archive : Reel]", "640x500+640+300");
        PressLogged(900, ArchiveY, "[Save to archive]");
        PressLogged(640, reelY(3), "naming Reel");
        PressLogged(850, 500, "successfully saved.");
        PressLogged(782, ArchiveY, "archive closed");
        PressLogged(1045, ArchiveY, "[Load from archive]");
        PressLogged(640, reelY(1), "load onto reel 1");
        PressLogged(Col2, 930, "[Select all]");
        // Reel 3 held the one clip loaded back from the library: it comes back with it.
        PressLogged(Col1, 746, "loaded onto reel 1, which holds ");
        EXPECT_TRUE(fs::exists(home / "reels.arc.seg"));
        EXPECT_GT(fs::file_size(home / "reels.arc.seg"), 0u);

        Settle();
        const Shot shot = Capture();
        ASSERT_TRUE(shot);
        fs::path golden = testsupport::SourceDir() / "app/testdata/clipmgt_page.png";
        if (std::getenv("ZINTH_WRITE_GOLDEN")) testsupport::WritePicture(*shot, golden, true);
        // The message line is drawn by the idle pass, sooner or later under load: the picture is
        // compared above it (the top 960 rows), in this process: a pixel differs when a channel
        // is more than a tenth apart.
        const testsupport::Picture& seen = *shot;
        testsupport::Picture expected;
        ASSERT_TRUE(testsupport::ReadPicture(golden, &expected)) << golden;
        ASSERT_EQ(seen.width, expected.width);
        ASSERT_EQ(seen.height, expected.height);
        size_t differing = 0;
        for (int y = 0; y < std::min(960, seen.height); ++y)
            for (int x = 0; x < seen.width; ++x) {
                const uint8_t *a = seen.At(x, y), *b = expected.At(x, y);
                differing += std::abs(a[0] - b[0]) > 25 || std::abs(a[1] - b[1]) > 25 ||
                             std::abs(a[2] - b[2]) > 25;
            }
        EXPECT_LE(differing, 0.005 * 1280 * 1023);

        // Leaving with the archive open asks first.
        Press(ExitX, ButtonY);
        PressLogged(ConfirmX, ButtonY, "page left");
        ExitProgram(z);
    }
    // The desktop comes back: the clip's frames are shielded by it and held by the default
    // library and the clips on reels 1, 3 and 5 (the archive's load onto reel 1 left reel 3's
    // clip where it was). (Each start writes a new log.)
    fs::remove(home / ".log");
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        const std::string info = Fsvol("info " + (home / "framestore.vol").string());
        EXPECT_NE(info.find("held: 10:4s 11:4s 12:4s"), std::string::npos) << info;
        ExitProgram(z);
    }
    // -r starts with empty reels: the saved desktop at exit holds nothing.
    fs::remove(home / ".log");
    {
        ZinthProcess z({"-m", "-r"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        const std::string info = Fsvol("info " + (home / "framestore.vol").string());
        EXPECT_NE(info.find("held: 10:1 11:1 12:1"), std::string::npos) << info;
        ExitProgram(z);
    }
    EXPECT_TRUE(fs::exists(home.path().string() + "/clips/framestore.vol/Main.bak2.tar"));
}

// A clip saved into a file archive that has left the reels (erased, or a restart with empty
// reels) comes back from the archive onto the reel picked with its three pictures, and once the
// page is left (the archive closed) the framestore holds each of its frames exactly twice, for
// the reel and for the library it came from, and no other frame. A restore followed by an exit
// ends cleanly, sanitizer builds included (a report makes the exit status non-zero).
TEST_F(ClipLibraryPage, ClipComesBackFromAFileArchiveAfterAnEraseAndAfterARestart) {
    constexpr int Col1 = 100, Col2 = 290, ArchiveY = 551;
    auto reelY = [](int reel) { return 432 - 68 * (reel - 1); };
    const std::string volume = (home / "framestore.vol").string();
    auto loadBack = [&](int reel) {
        const std::string onto = "reel " + std::to_string(reel);
        PressLogged(1045, ArchiveY, "[Load from archive]");
        PressLogged(640, reelY(reel), "load onto " + onto);
        PressLogged(Col2, 930, "[Select all]");
        PressLogged(Col1, 746, "loaded onto " + onto + ", which holds 1 clip\n");
        // The three frames side by side in the reel's strip, in the colours they were made in.
        EXPECT_TRUE(ReelShowsShot(reel)) << "the frames are not on " << onto;
        Press(ExitX, ButtonY); // the archive is open: leaving asks first
        PressLogged(ConfirmX, ButtonY, "page left");
        // Held by the library and reel's clip, shielded by the reels kept once it was loaded.
        const std::string info = Fsvol("info " + volume);
        EXPECT_NE(info.find("held: 10:2s 11:2s 12:2s\n"), std::string::npos) << info;
    };
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ASSERT_NO_FATAL_FAILURE(PushShot());
        LoadShotOntoReel3();

        ASSERT_NO_FATAL_FAILURE(PickDevice("File"));
        PressLogged(522, ArchiveY, "[Archive");
        Type("clips.arc");
        ASSERT_TRUE(
            WaitFor(home / ".log", "ClipMgt : archive " + (home / "clips.arc").string(), 10))
            << testsupport::ReadFile(home / ".log");
        SaveReel3ToTheArchiveAndErase();
        loadBack(1);
        ExitProgram(z);
    }
    fs::remove(home / ".log");
    {
        ZinthProcess z({"-m", "-r"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        PressLogged(330, 842, "[Clip library]");
        ASSERT_NO_FATAL_FAILURE(PickDevice("File"));
        PressLogged(522, ArchiveY, "[Archive");
        Type("clips.arc");
        ASSERT_TRUE(
            WaitFor(home / ".log", "ClipMgt : archive " + (home / "clips.arc").string(), 10))
            << testsupport::ReadFile(home / ".log");
        loadBack(2);
        ExitProgram(z);
    }
}

// An archive of the older layout, in which every frame is followed by 16 bytes more, opens
// with Compatible on: the clip saved to a file archive, its segments rewritten in that layout,
// comes back onto reel 1 once Compatible is picked.
TEST_F(ClipLibraryPage, AnArchiveOfTheOlderLayoutLoadsWithCompatibleOn) {
    constexpr int ArchiveY = 551;
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot());
    LoadShotOntoReel3();
    ASSERT_NO_FATAL_FAILURE(PickDevice("File"));
    PressLogged(522, ArchiveY, "[Archive");
    Type("clips.arc");
    ASSERT_TRUE(WaitFor(home / ".log", "ClipMgt : archive " + (home / "clips.arc").string(), 10))
        << testsupport::ReadFile(home / ".log");
    SaveReel3ToTheArchiveAndErase();
    // The shot's three frames, end to end: each given 16 bytes more.
    const std::string segments = testsupport::ReadFile(home / "clips.arc.seg");
    ASSERT_TRUE(!segments.empty() && segments.size() % 3 == 0) << segments.size();
    const size_t d = segments.size() / 3;
    std::string older;
    for (size_t i = 0; i < 3; ++i)
        older += segments.substr(i * d, d) + std::string(16, '\0');
    testsupport::WriteFile(home / "clips.arc.seg", older);

    // The page is drawn again once the reel is erased: its items listed anew.
    ASSERT_TRUE(WaitUntil([&] { return Listed().Find("ClipMgtCompatibilityMode") != nullptr; }))
        << "no Compatible row on the page";
    Settle();
    PressItem("ClipMgtCompatibilityMode", "[Compatible]");
    PressLogged(1045, ArchiveY, "[Load from archive]");
    PressLogged(640, 432, "load onto reel 1");
    PressLogged(290, 930, "[Select all]");
    PressLogged(100, 746, "loaded onto reel 1, which holds 1 clip\n");
    EXPECT_TRUE(ReelShowsShot(1)) << "the frames are not on reel 1";
    Press(ExitX, ButtonY);
    PressLogged(ConfirmX, ButtonY, "page left");
    ExitProgram(z);
}

// The library clip "pushed" loaded onto reel 4 and then again onto reel 3 is on both reels:
// the second load makes a clip of its own that shares the frames, the first stays. The
// framestore then holds each frame three times (the library and the two clips), and both
// clips come back after an exit and a restart.
TEST_F(ClipLibraryPage, ALibraryClipLoadedTwiceStaysOnTheFirstReelAcrossARestart) {
    constexpr int Col1 = 100, Col2 = 290;
    auto reelY = [](int reel) { return 432 - 68 * (reel - 1); };
    const std::string volume = (home / "framestore.vol").string();
    auto load = [&](int reel) {
        const std::string onto = "reel " + std::to_string(reel);
        PressLogged(Col1, 792, "[Load from library]");
        PressLogged(640, reelY(reel), "load onto " + onto);
        PressLogged(Col2, 930, "[Select all]");
        PressLogged(Col1, 746, "loaded onto " + onto + ", which holds 1 clip\n");
    };
    auto heldThrice = [&] {
        const std::string info = Fsvol("info " + volume);
        for (const char* f : {"10:3", "11:3", "12:3"})
            EXPECT_NE(info.find(f), std::string::npos) << f << " in\n" << info;
        EXPECT_EQ(info.find("10:4"), std::string::npos) << info;
    };
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ASSERT_NO_FATAL_FAILURE(PushShot("pushed"));
        PressLogged(330, 842, "[Clip library]");
        PressLogged(Col1, 930, "ClipMgt : library Default");
        EXPECT_TRUE(ReelEmpty(4) && ReelEmpty(3)) << "the reels are not empty at the start";
        load(4);
        EXPECT_TRUE(ReelShowsShot(4)) << "the first load is not on reel 4";
        EXPECT_TRUE(ReelEmpty(3));
        load(3);
        EXPECT_TRUE(ReelShowsShot(3)) << "the second load is not on reel 3";
        EXPECT_TRUE(ReelShowsShot(4)) << "the first load left reel 4";
        PressLogged(ExitX, ButtonY, "page left");
        heldThrice();
        ExitProgram(z);
    }
    fs::remove(home / ".log");
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        heldThrice();
        PressLogged(330, 842, "[Clip library]");
        EXPECT_TRUE(ReelShowsShot(4)) << "reel 4 lost its clip across the restart";
        EXPECT_TRUE(ReelShowsShot(3)) << "reel 3 lost its clip across the restart";
        PressLogged(ExitX, ButtonY, "page left");
        ExitProgram(z);
    }
}

// The library clip "dusk" loaded onto reel 3 and then again onto reel 4, the first still on
// reel 3: the second takes the name "dusk2", which the message line tells, and the reels the
// page draws hold no two clips of one name (the check the soak makes of every page); the page
// against its golden picture.
TEST_F(ClipLibraryPage, ALibraryClipLoadedBesideOneOfItsNameIsDrawnUnderANameOfItsOwn) {
    constexpr int Col1 = 100, Col2 = 290;
    auto reelY = [](int reel) { return 432 - 68 * (reel - 1); };
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot("dusk"));
    PressLogged(330, 842, "[Clip library]");
    PressLogged(Col1, 930, "ClipMgt : library Default");
    struct Load {
        int reel;
        const char* told;
    } loads[] = {{3, "Clip dusk loaded onto reel 3."}, {4, "Clip dusk2 loaded onto reel 4."}};
    for (const Load& l : loads) {
        SCOPED_TRACE(l.told);
        const std::string onto = "reel " + std::to_string(l.reel);
        PressLogged(Col1, 792, "[Load from library]");
        PressLogged(640, reelY(l.reel), "load onto " + onto);
        PressLogged(Col2, 930, "[Select all]");
        PressLogged(Col1, 746, "loaded onto " + onto + ", which holds 1 clip\n");
        EXPECT_TRUE(ReelShowsShot(l.reel)) << "the load is not on " << onto;
        EXPECT_TRUE(MessageShown(l.told));
    }
    EXPECT_TRUE(ReelShowsShot(3)) << "the first load left reel 3";
    soak::DrawnList list;
    std::vector<std::string> named;
    WaitUntil([&] {
        named.clear();
        if (!soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list)) return false;
        for (const soak::DrawnClip& c : list.clips)
            named.push_back(std::to_string(c.reel + 1) + " " + c.name);
        return named.size() == 2;
    });
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"3 dusk", "4 dusk2"}));
    const std::optional<soak::Fault> fault = soak::CheckClipNames(list.clips);
    EXPECT_FALSE(fault) << fault->detail;
    Settle();
    ExpectPage("app", "clipmgt_same_name.png");
    PressLogged(ExitX, ButtonY, "page left");
    ExitProgram(z);
}

// A clip selected in the library before Load from library is what the load puts on the reel
// picked, and the message line says so by the clip's name; Save to library asks for the clip to
// save in its own words, and its result is logged once.
TEST_F(ClipLibraryPage, ASelectionMadeBeforeTheLoadIsWhatLoadsAndTheLineSaysWhatCame) {
    constexpr int Col1 = 100, Col2 = 290, RowX = 600;
    auto rowY = [](int row) { return 937 - 25 * row; };
    auto reelY = [](int reel) { return 432 - 68 * (reel - 1); };
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot("pushed"));
    PressLogged(330, 842, "[Clip library]");
    PressLogged(Col1, 930, "ClipMgt : library Default");
    PressLogged(Col2, 562, "ClipMgt : list mode");
    EXPECT_TRUE(ReelEmpty(6));
    PressLogged(RowX, rowY(2), "pushed selected");
    PressLogged(Col1, 792, "[Load from library]");
    PressLogged(640, reelY(6), "load onto reel 6");
    PressLogged(Col1, 746, "[Load on desktop]");
    ASSERT_TRUE(WaitForCount("Clip pushed loaded onto reel 6.", 10)) << Log();
    EXPECT_TRUE(ReelShowsShot(6)) << "the selected clip is not on reel 6";
    EXPECT_TRUE(MessageShown("Clip pushed loaded onto reel 6."));

    PressLogged(Col1, 884, "[Save to library]");
    EXPECT_TRUE(MessageShown("CLIP LIBRARY : Pick the clip to save"));
    PressLogged(640, reelY(6), "naming Clip pushed");
    Retype("again");
    ASSERT_TRUE(WaitForCount("Clip again successfully saved.", 10)) << Log();
    EXPECT_TRUE(MessageShown("Clip again successfully saved."));
    Settle();
    EXPECT_EQ(Count("Clip again successfully saved."), 1u) << Log();
    PressLogged(ExitX, ButtonY, "page left");
    ExitProgram(z);
}

// The desktop saved into a library under a name: the message line says it is saved; saved
// again under that name, the line asks about it while the answers are drawn ("Desktop desk
// already exists."), and each answer that saves says so again there, under the name it saved.
TEST_F(ClipLibraryPage, TheMessageLineSaysADesktopIsSavedAndAsksWhenItsNameIsTaken) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot());
    LoadShotOntoReel3();
    SaveDesktopAs("desk", 0, "Desktop desk successfully saved.");
    EXPECT_TRUE(MessageShown("Desktop desk successfully saved."));
    const struct {
        int answerX;
        const char* logged;
        const char* retyped; // typed again after a rename
        const char* said;
    } answers[] = {
        {275, "answer 1", nullptr, "Desktop desk successfully saved."},        // add
        {635, "answer 3", "desk two", "Desktop desk two successfully saved."}, // rename
        {455, "2 replaced", nullptr, "Desktop desk successfully saved."},      // replace
    };
    for (const auto& a : answers) {
        const size_t asked = Count("Desktop desk already exists.");
        PressLogged(100, 838, "[Save desktop]");
        Retype("desk");
        ASSERT_TRUE(WaitForCount("Desktop desk already exists.", 10, asked + 1)) << Log();
        // The answers are on the page before one is pressed (the typing page stays up until
        // the page with them is drawn) ...
        int shown = 0;
        WaitUntil([&] {
            shown = 0;
            const soak::DrawnList list = Listed();
            for (const soak::DrawnItem& i : list.items)
                if (i.function == "ClipMgtAddOption" &&
                    Drawn(Capture(), i.x, i.y, i.width, i.height))
                    ++shown;
            return shown == 4;
        });
        EXPECT_EQ(shown, 4) << "the answers are not drawn";
        // ... and so is the question, on the message line the page with them has drawn.
        EXPECT_TRUE(MessageShown("Desktop desk already exists.")) << a.logged;
        if (a.answerX == 275) ExpectPage("app", "clipmgt_exists.png");
        const size_t before = Count(a.said);
        PressLogged(a.answerX, 500, a.logged);
        if (a.retyped) Retype(a.retyped);
        ASSERT_TRUE(WaitForCount(a.said, 10, before + 1)) << Log();
        EXPECT_TRUE(MessageShown(a.said)) << a.logged;
    }
    // The save mode's desktop asks first, on the message line beside its answers; answered yes,
    // the desktop is named and saved, and the line says so.
    ASSERT_NO_FATAL_FAILURE(PickFromList("ClipMgtSaveModeLibrary", "Save : Desktop", false));
    ASSERT_TRUE(WaitForCount("save current desktop?", 10)) << Log();
    EXPECT_TRUE(WaitUntil([&] { return Drawn(Capture(), 190, 480, 170, 40); }))
        << "the answers are not drawn";
    EXPECT_TRUE(MessageShown("Save current desktop?"));
    PressLogged(95, 500, "naming Desktop"); // Yes
    Retype("desk three");
    ASSERT_TRUE(WaitForCount("Desktop desk three successfully saved.", 10)) << Log();
    EXPECT_TRUE(MessageShown("Desktop desk three successfully saved."));
    PressLogged(ExitX, ButtonY, "page left");
    ExitProgram(z);
}

// The tape as the archive: the device pop-up picks "Device : Tape" (drawn before it is picked),
// the simulated drive's link is typed as the tape's name and a capacity picked; the tape is
// formatted, the clip saved to it, the reel emptied and the clip loaded back from the tape onto
// its frames, which the framestore holds as before; the page with the tape's catalogue against
// its golden picture.
TEST_F(ClipLibraryPage, AClipGoesToTapeAndComesBack) {
    constexpr int ArchiveY = 551;
    tapetest::Drive drive({"--limits", "0,1"});
    ASSERT_TRUE(drive.ready());
    const std::string volume = (home / "framestore.vol").string();
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot());
    LoadShotOntoReel3();

    ASSERT_NO_FATAL_FAILURE(PickDevice("File"));
    ASSERT_NO_FATAL_FAILURE(PickDevice("Tape"));
    ASSERT_TRUE(Drawn(400, 536, 110, 30)) << "no tape name drawn";
    PressLogged(455, ArchiveY, "[Tape");
    Type(drive.link());
    ASSERT_TRUE(WaitFor(home / ".log", "ClipMgt : tape " + drive.link(), 10)) << Log();
    ASSERT_TRUE(Drawn(515, 536, 65, 30)) << "no capacity drawn";
    Drag(547, ArchiveY, 547, 430, "[588 MB]", "120x200+480+420");
    SaveReel3ToTheArchiveAndErase();
    LoadArchiveOntoReel1("clipmgt_tape_page.png");
    // The clip's frames came back on the frames the library still holds: no frame more (and
    // shielded by the reels kept once the load was told done).
    const std::string info = Fsvol("info " + volume);
    EXPECT_NE(info.find("held: 10:2s 11:2s 12:2s\n"), std::string::npos) << info;
    // The drive saw the tape written in fixed blocks and read back.
    EXPECT_FALSE(drive.Commands(0x0A).empty());
    EXPECT_FALSE(drive.Commands(0x08).empty());
    ExitProgram(z);
}

// The tape data repository as the archive: configured, with the simulated data-archive card
// answering, it is offered in the device pop-up after the file; while it is the device the
// archive row shows its length instead of a file name. Format makes the volume, a clip saved
// to it goes to the tape, and after the reel is emptied it comes back onto a reel with its
// pictures, the frames still in the framestore taken again rather than written twice.
TEST_F(ClipLibraryPage, AClipGoesToTheTapeRepositoryAndComesBack) {
    constexpr int Col1 = 100, Col2 = 290, ArchiveY = 551;
    auto reelY = [](int reel) { return 432 - 68 * (reel - 1); };
    const auto card = StartArchiveCard({}, 1000);
    ASSERT_TRUE(card->ready());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot());
    LoadShotOntoReel3(Col1, Col2);

    // The file is the device the page opens on, its name in the archive row; the configured
    // repository is offered after it, and while it is the device the row shows its length.
    auto drawnItems = [&] { return testsupport::ReadFile(home / "drawn"); };
    ASSERT_TRUE(Drawn(420, 970, 170, 40));
    ASSERT_TRUE(Drawn(400, 536, 245, 30));
    EXPECT_NE(drawnItems().find("\tClipMgtFileDeviceName\t"), std::string::npos);
    EXPECT_EQ(drawnItems().find("\tClipMgtVazedaduDeviceLength\t"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(PickDevice("Vazedadu"));
    ASSERT_TRUE(
        WaitUntil([&] { return drawnItems().find("\tLength 34 min") != std::string::npos; }, 10))
        << drawnItems();
    EXPECT_EQ(drawnItems().find("\tClipMgtFileDeviceName\t"), std::string::npos);
    ASSERT_TRUE(Drawn(400, 536, 245, 30));
    PressLogged(692, ArchiveY, "[Format]");
    PressLogged(ConfirmX, ButtonY, "archive KQarchives formatted");
    PressLogged(900, ArchiveY, "[Save to archive]");
    PressLogged(640, reelY(3), "naming Clip shot");
    PressLogged(850, 500, "successfully saved.");
    // The naming page may still be up when the save is logged: the page compared is the one
    // the operator is left with, the library page back with its message line.
    soak::DrawnList settled;
    const bool back = WaitUntil([&] {
        settled = Listed();
        return settled.complete && !settled.text && settled.page == "ClipMgt" &&
               settled.message == "Clip shot successfully saved.";
    });
    EXPECT_TRUE(back) << "page " << settled.page << (settled.text ? " (typing)" : "")
                      << ", message \"" << settled.message << "\"";
    EXPECT_TRUE(MessageShown("Clip shot successfully saved."));
    ExpectPage("app", "clipmgt_repository.png");
    Press(ExitX, ButtonY);
    PressLogged(ConfirmX, ButtonY, "page left");

    PressLogged(85, 182, "[Erase reel]");
    Press(640, 305);
    PressLogged(ConfirmX, ButtonY, "[Confirm]");
    PressLogged(330, 842, "[Clip library]");
    PressLogged(1045, ArchiveY, "[Load from archive]");
    PressLogged(640, reelY(1), "load onto reel 1");
    PressLogged(Col2, 930, "[Select all]");
    PressLogged(Col1, 746, "loaded onto reel 1, which holds 1 clip\n");
    EXPECT_TRUE(ReelShowsShot(1)) << "the frames are not on reel 1";
    // The blocks went to the tape and were played back from it.
    const std::string trace = testsupport::ReadFile(home / "card.trace");
    EXPECT_NE(trace.find("deck record ended"), std::string::npos) << trace.substr(0, 2000);
    EXPECT_NE(trace.find("deck play delivered"), std::string::npos) << trace.substr(0, 2000);
    Press(ExitX, ButtonY);
    PressLogged(ConfirmX, ButtonY, "page left");
    const std::string info = Fsvol("info " + (home / "framestore.vol").string());
    EXPECT_NE(info.find("held: 10:2s 11:2s 12:2s\n"), std::string::npos) << info;
    ExitProgram(z);
}

// The card stops answering while a clip is saved to the repository: the page's message line
// says so (the card's silence is found within its limit, the clock ten times fast so that the
// library's own waits are longer), and once the page is left the device is closed and the card
// lock free for another program.
TEST_F(ClipLibraryPage, ACardThatGoesSilentIsNamedOnThePageAndItsLockFreedAtClose) {
    constexpr int Col1 = 100, Col2 = 290, ArchiveY = 551;
    auto reelY = [](int reel) { return 432 - 68 * (reel - 1); };
    const auto card = StartArchiveCard({"--silent-after", "2", "--silent-on-signal"}, 10);
    ASSERT_TRUE(card->ready());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot());
    LoadShotOntoReel3(Col1, Col2);
    ASSERT_TRUE(Drawn(420, 970, 170, 40)) << "no device pop-up drawn";
    ASSERT_NO_FATAL_FAILURE(PickDevice("Vazedadu"));
    ASSERT_TRUE(Drawn(400, 536, 245, 30)) << "no length drawn";
    PressLogged(692, ArchiveY, "[Format]");
    PressLogged(ConfirmX, ButtonY, "archive KQarchives formatted");

    // From here on the card takes two frames more and then answers nothing.
    kill(card->pid(), SIGUSR2);
    ASSERT_TRUE(WaitFor(home / "card.trace", "silence armed", 10));
    PressLogged(900, ArchiveY, "[Save to archive]");
    PressLogged(640, reelY(3), "naming Clip shot");
    PressLogged(850, 500, "[Enter]");
    soak::DrawnList list;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
                   list.message.find("THE CARD DOES NOT ANSWER") != std::string::npos;
        },
        30))
        << "the message line shows \"" << list.message << "\"";
    EXPECT_TRUE(Drawn(10, 10, 760, 44)) << "no message drawn";
    EXPECT_NE(testsupport::ReadFile(home / "card.trace").find("card silent after"),
              std::string::npos);
    Settle();
    ExpectPage("app", "clipmgt_repository_silent.png");

    Press(ExitX, ButtonY);
    PressLogged(ConfirmX, ButtonY, "page left");
    const std::string lock = (home / "run/.deviceLock_unit0").string();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
            const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (fd >= 0) close(fd);
            return free;
        },
        20))
        << "the card lock is still held after the page closed its device";
    ExitProgram(z);
}

} // namespace

namespace {

// The tape in the simulated deck as the archive, on a stepped frame clock that the program moves
// (so the dumps and captures go as fast as it runs): the device pop-up offers "Device : VTR"
// through board 0, the archive row then shows the tape's length, which is set; the tape is
// formatted, the clip saved to it (the VTR page shown while the deck records), the reel emptied
// and the clip loaded back from the tape; the page against its golden picture.
class VideoTapeArchive : public ClipLibraryPage {
protected:
    void StartDeck(const std::vector<std::string>& extra = {}) {
        const fs::path run = home / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        std::string why;
        // Board 2's engine runs on the real-time clock, board 0 on one the program steps.
        if (board == 0) {
            ASSERT_TRUE(clock.Open((run / "frameclock").string(), &why)) << why;
            clock.SetRate(25);
            clock.SetStepped(true);
        }
        const std::string in = board == 2 ? "vboard.in1" : "board0.in";
        const std::string out = board == 2 ? "vboard.out1" : "board0.out";
        std::vector<std::string> args{"--standard",  "pal",
                                      "--start",     "0",
                                      "--at",        "0",
                                      "--clock",     (run / "frameclock").string(),
                                      "--video-out", (run / in).string(),
                                      "--video-in",  (run / out).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        deck.emplace(args);
        ASSERT_TRUE(deck->ready());
        std::string port = deck->link();
        if (faulty) {
            // The program's port is the injector's, between it and the deck.
            port = (run / "injected").string();
            ASSERT_TRUE(injector.Start(port, deck->link(), true, "", &why)) << why;
        }
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        // The deck's timing as scripts/run writes it down: no record delay, the live picture a
        // retrace after the time reply; a second of preroll.
        std::ofstream cfg(home / "cfg/default.cfg", std::ios::app);
        cfg << (board == 2 ? "\nVideo IMPACT, SERIAL1" : "\nVideo SIRIUS")
            << "\nVtr SONY, DeckA, , , , , \"" << port << "\", LTC, 0, -1, 25, 0\n";
    }
    void TearDown() override {
        ClipLibraryPage::TearDown();
        injector.Stop();
    }
    // Occurrences of a command block in the deck's trace.
    size_t Commands(const std::string& hex) const {
        const std::string t = deck->trace(), w = simtest::Wire(hex);
        size_t n = 0;
        for (size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1))
            ++n;
        return n;
    }
    platform::FrameClock clock;
    std::optional<simtest::Deck> deck;
    bool faulty = false; // the deck's line passes through the injector
    int board = 0;       // the video board the deck is cabled to: 0, or 2
    sim::LineInjector injector;
};

TEST_F(VideoTapeArchive, AClipGoesToVideoTapeAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(StartDeck());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot());
    LoadShotOntoReel3();

    ASSERT_NO_FATAL_FAILURE(PickDevice("VTR"));
    ASSERT_EQ(TitleOf("ClipMgtDeviceIndex"), "Device : VTR");
    ASSERT_TRUE(Drawn(400, 536, 245, 30)) << "no tape length drawn";
    EXPECT_EQ(TitleOf("ClipMgtVtrDeviceLength"), "Length 34 min");
    // The page the program shows while it formats and saves, watched from beside it.
    std::atomic<bool> saving{true}, vtrPageSeen{false};
    std::thread watch([&] {
        while (saving && !vtrPageSeen) {
            soak::DrawnList list;
            if (soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
                list.page == "ClipMgtVtrDevice")
                vtrPageSeen = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    SaveReel3ToTheArchiveAndErase(true);
    saving = false;
    watch.join();
    EXPECT_TRUE(vtrPageSeen) << "the VTR page was not shown during the transfers";
    if (HasFailure()) {
        const std::string t = deck->trace();
        std::printf("%s\n%s\nDECK %s\n", z.out().c_str(), z.err().c_str(),
                    t.substr(t.size() > 3000 ? t.size() - 3000 : 0).c_str());
        return;
    }
    EXPECT_GE(Commands("20 42 62"), 3u) << "auto edits: the header, the clip, the contents";
    LoadArchiveOntoReel1("clipmgt_vtr_page.png", true);
    ExitProgram(z);
}

// The VTR chosen again as the device (its archive closed) and Load from archive pressed at once,
// while the page reads the tape's catalogue (the press ends that reading, as the operator's
// abort): once the destination is picked the tape is read again, and the clip it holds, still
// on the desktop, comes onto the reel picked on the frames it has there.
TEST_F(VideoTapeArchive, LoadFromArchivePressedWhileTheCatalogueIsReadReadsItAfterThePick) {
    ASSERT_NO_FATAL_FAILURE(StartDeck());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot());
    LoadShotOntoReel3();
    ASSERT_NO_FATAL_FAILURE(PickDevice("VTR"));
    PressLogged(692, 551, "[Format]");
    const size_t read = Count("catalogue read from the VTR");
    PressForTape(ConfirmX, ButtonY, "formatted");
    ASSERT_TRUE(WaitForCount("catalogue read from the VTR", 90, read + 1)) << Log();
    PressLogged(900, 551, "[Save to archive]");
    PressLogged(640, 296, "naming Clip shot");
    PressForTape(850, 500, "successfully saved.");
    // Another device and the VTR again: the tape's archive is closed.
    ASSERT_NO_FATAL_FAILURE(PickDevice("File"));
    ASSERT_NO_FATAL_FAILURE(PickDevice("VTR"));
    ASSERT_TRUE(WaitUntil([&] { return Listed().page == "ClipMgtVtrDevice"; }, 30));
    PressLogged(1045, 551, "[Load from archive]");
    const size_t reads = Count("catalogue read from the VTR");
    PressForTape(640, 160, "load onto reel 5");
    EXPECT_GT(Count("catalogue read from the VTR"), reads) << "the tape was not read again";
    EXPECT_EQ(Listed().page, "ClipMgt");
    PressLogged(290, 930, "[Select all]");
    PressForTape(100, 746, "loaded onto reel 5, which holds 1 clip\n");
    Settle();
    const soak::DrawnList shown = Listed();
    EXPECT_EQ(shown.page, "ClipMgt");
    const soak::DrawnClip* back = shown.ClipAt(4, 0);
    ASSERT_TRUE(back) << "no clip on reel 5";
    // Beside the clip of its name it takes a name of its own; its frames are that clip's.
    EXPECT_EQ(back->name, "shot2");
    const soak::DrawnClip* kept = shown.ClipAt(2, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(back->frameNumbers, kept->frameNumbers);
    Press(ExitX, ButtonY);
    PressLogged(ConfirmX, ButtonY, "page left");
    ExitProgram(z);
}

// The deck stops answering while a clip is loaded from the tape: the load ends in the page's
// numbered error, its text on the message line, the log naming the deck's silence; no clip comes
// onto the reel and no temporary clip is left; with the deck answering again the same load brings
// the clip back from the tape, whose archive was kept.
TEST_F(VideoTapeArchive, ADeckThatStopsAnsweringDuringALoadIsAnErrorAndTheArchiveIsKept) {
    faulty = true;
    ASSERT_NO_FATAL_FAILURE(StartDeck());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(PushShot());
    LoadShotOntoReel3();
    ASSERT_NO_FATAL_FAILURE(PickDevice("VTR"));
    SaveReel3ToTheArchiveAndErase(true);
    ASSERT_FALSE(HasFailure()) << z.out();

    injector.Arm(sim::LineInjector::DROP, sim::LineInjector::ANY, -1);
    PressLogged(1045, 551, "[Load from archive]");
    PressLogged(640, 432, "load onto reel 1");
    PressLogged(290, 930, "[Select all]");
    Press(100, 746);
    soak::DrawnList list;
    EXPECT_TRUE(WaitUntil(
        [&] {
            list = Listed();
            return list.message == "CLIP : ERROR LOADING VIDEO SEGMENTS.";
        },
        90))
        << "the message line shows \"" << list.message << "\"\n"
        << Log();
    // The log names the deck's silence.
    EXPECT_NE(Log().find("VTR : The deck does not answer"), std::string::npos) << Log();
    EXPECT_TRUE(Drawn(10, 10, 760, 44)) << "no message drawn";
    EXPECT_GT(injector.Injected(), 0);
    Settle();
    EXPECT_TRUE(ReelEmpty(1)) << "a clip came onto reel 1";
    for (const soak::DrawnClip& c : Listed().clips)
        EXPECT_NE(c.reel, 16) << "a temporary clip is left: " << c.name;

    injector.Clear();
    PressLogged(1045, 551, "[Load from archive]");
    PressLogged(640, 432, "load onto reel 1");
    PressLogged(290, 930, "[Select all]");
    PressForTape(100, 746, "loaded onto reel 1, which holds 1 clip\n");
    EXPECT_TRUE(ReelShowsShot(1)) << "the frames are not on reel 1";
    Press(ExitX, ButtonY);
    PressLogged(ConfirmX, ButtonY, "page left");
    ExitProgram(z);
}

} // namespace

namespace {

// A tape of the older archive layout in the simulated deck, its first frame two seconds before
// the page's default archive position (01:00:00:00): the numpy writer's header three times, a
// contents clip of two pictures and the two clips, as UYVY frames of the deck's tape file.
class OlderVideoTapeArchive : public VideoTapeArchive {
protected:
    static constexpr int kStart = 90000 - 50;
    void WriteTape(const fs::path& tape) {
        constexpr int W = 720, H = 576;
        const size_t rgbBytes = size_t(W) * H * 3, uyvyBytes = size_t(W) * H * 2;
        const std::string raw = (home / "header.raw").string();
        std::string log;
        ASSERT_EQ(
            testsupport::RunProgram({"/usr/bin/python3",
                                     testsupport::SourceDir() / "archive/tests/videotaperef.py",
                                     "oldheader", "720", "576", "3", "3", "130", raw,
                                     "1300:3:first:01:00:00:00", "1320:2:second:02:00:10:05"},
                                    &log),
            0)
            << log;
        const std::string header = testsupport::ReadFile(raw);
        ASSERT_GE(header.size(), rgbBytes);
        std::ofstream out(tape, std::ios::binary);
        std::vector<unsigned char> flipped(rgbBytes), uyvy(uyvyBytes);
        // A frame as the capture will find it in the framestore (bottom line first, as the GL
        // area it is read from keeps it), put on tape top line first.
        auto put = [&](int offset, const unsigned char* rgb) {
            for (int row = 0; row < H; ++row)
                std::memcpy(flipped.data() + size_t(H - 1 - row) * W * 3, rgb + size_t(row) * W * 3,
                            size_t(W) * 3);
            platform::RgbToUyvy(flipped.data(), W, H, uyvy.data());
            out.seekp(std::streamoff(50 + offset) * std::streamoff(uyvyBytes));
            out.write(reinterpret_cast<const char*>(uyvy.data()), std::streamsize(uyvyBytes));
        };
        for (int c = 0; c < 3; ++c)
            for (size_t at = 0, i = 0; at + rgbBytes <= header.size(); at += rgbBytes, ++i)
                put(c * 385 + int(i), reinterpret_cast<const unsigned char*>(header.data() + at));
        // Flat pictures: the contents' two, the first clip's three, the second's two.
        auto flat = [&](int offset, unsigned char r, unsigned char g, unsigned char b) {
            std::vector<unsigned char> rgb(rgbBytes);
            for (size_t p = 0; p < rgbBytes; p += 3) {
                rgb[p] = r;
                rgb[p + 1] = g;
                rgb[p + 2] = b;
            }
            put(offset, rgb.data());
        };
        flat(1155, 200, 60, 60);
        flat(1156, 60, 60, 200);
        for (int i = 0; i < 3; ++i)
            flat(1300 + i, 200, 60, 60);
        for (int i = 0; i < 2; ++i)
            flat(1320 + i, 60, 60, 200);
        ASSERT_TRUE(out.good());
    }
};

// Main, Clip library, Video tape archives: the contents clip loaded onto reel 2 (its destination
// picked first), the second clip picked on it with reel 3 as its destination and loaded there
// under its archived name; the page against its golden picture; then every clip into the current
// clip library.
TEST_F(OlderVideoTapeArchive, TheContentsAndAPickedClipComeOntoTheReels) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) != 0)
        GTEST_SKIP() << "python3-numpy is not installed";
    const fs::path tape = home / "old.tape";
    ASSERT_NO_FATAL_FAILURE(WriteTape(tape));
    ASSERT_NO_FATAL_FAILURE(StartDeck({"--start", std::to_string(kStart), "--at",
                                       std::to_string(kStart), "--tape", tape.string()}));
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 842, "[Clip library]");
    ASSERT_TRUE(Drawn(158, 970, 130, 40)) << "no Video tape archives button drawn";
    PressLogged(223, 990, "[Video tape archives]");
    ASSERT_TRUE(Drawn(10, 930, 340, 40)) << "no archive position drawn";
    EXPECT_EQ(TitleOf("OCMArchivingTimecodeH"), "01");
    ASSERT_TRUE(Drawn(10, 790, 330, 40)) << "no contents buttons drawn";
    PressLogged(90, 810, "[Contents to]");
    // The picks inside a choice log nothing of their own: the load after them shows them.
    Press(640, 364);
    PressForTape(260, 810, "archives contents of 2 clips on reel 2");
    ASSERT_TRUE(Drawn(10, 680, 330, 40)) << "no clip buttons drawn";
    PressLogged(90, 700, "[Choose clip]");
    // The contents clip is centred on its first picture; the second lies one picture along.
    Press(697, 364);
    Press(640, 296);
    PressForTape(260, 700, "archives clip second loaded onto reel 3");
    Settle();
    ExpectPage("app", "clipmgt_old_page.png");
    // Every clip of the archive into the current clip library, once confirmed.
    PressLogged(175, 870, "[Load archives]");
    PressForTape(ConfirmX, ButtonY, "2 archives clips loaded into the library");
    PressLogged(ExitX, ButtonY, "[Return]");
    // Back on the Clip library page, which is left for the Main page before the exit: a press
    // meant for Exit would land on the page's Return, and wait for a line that never comes.
    PressLogged(ExitX, ButtonY, "page left");
    ExitProgram(z);
}

// The same tape through video board 2, whose engine captures the header's copies, the contents
// and the clip: the older page loads them as on board 0; the Clip library's device pop-up offers
// no VTR, whose archives go through board 0 only.
TEST_F(OlderVideoTapeArchive, OnBoardTwoTheContentsAndAPickedClipComeOntoTheReels) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) != 0)
        GTEST_SKIP() << "python3-numpy is not installed";
    board = 2;
    const fs::path tape = home / "old.tape";
    ASSERT_NO_FATAL_FAILURE(WriteTape(tape));
    ASSERT_NO_FATAL_FAILURE(StartDeck({"--start", std::to_string(kStart), "--at",
                                       std::to_string(kStart), "--tape", tape.string()}));
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 842, "[Clip library]");
    ASSERT_TRUE(Drawn(420, 970, 170, 40)) << "no device pop-up drawn";
    soak::DrawnItem device;
    ASSERT_TRUE(WaitUntil([&] {
        const soak::DrawnList shown = Listed();
        const soak::DrawnItem* d = shown.Find("ClipMgtDeviceIndex");
        if (d) device = *d;
        return d != nullptr;
    })) << "no device pop-up listed";
    EXPECT_EQ(device.labels, 2) << "File and Tape only";
    ASSERT_TRUE(Drawn(158, 970, 130, 40)) << "no Video tape archives button drawn";
    PressLogged(223, 990, "[Video tape archives]");
    ASSERT_TRUE(Drawn(10, 790, 330, 40)) << "no contents buttons drawn";
    PressLogged(90, 810, "[Contents to]");
    Press(640, 364);
    PressForTape(260, 810, "archives contents of 2 clips on reel 2");
    PressLogged(90, 700, "[Choose clip]");
    Press(697, 364);
    Press(640, 296);
    PressForTape(260, 700, "archives clip second loaded onto reel 3");
    Settle();
    const soak::DrawnList list = Listed();
    const soak::DrawnClip* second = list.ClipAt(2, 0);
    ASSERT_TRUE(second) << "no clip on reel 3";
    EXPECT_EQ(second->name, "second");
    EXPECT_EQ(second->frames, 2);
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "page left");
    ExitProgram(z);
}

} // namespace

namespace {

// A walk of the video tape as the archive with a clip with sound: bars recorded over with five
// frames of the line input on the Audio page (the track's samples in a data frame) and a clip
// without; both saved to the tape, the program ended and started again, both loaded back while
// they are still on the desktop, then erased and loaded from the tape itself. The frames and the
// sound's data frame are read outside the program (fsvol) and compared with what was saved.
class VideoTapeWalk : public VideoTapeArchive {
protected:
    void SetUp() override {
        VideoTapeArchive::SetUp();
        WriteToneInput();
        SoundDeviceOnFiles();
    }
    int shotNo = 0;
    void Snap(const std::string& name) {
        Settle();
        const char* dir = std::getenv("ZINTH_WALK_SHOTS");
        if (!dir) return;
        testsupport::CaptureWindow(screen.display(), std::string(dir) + "/" +
                                                         std::to_string(++shotNo) + "-" + name +
                                                         ".png");
    }
    // The bytes of a framestore frame, read outside the program.
    std::string FrameBytes(int frame) {
        const fs::path file = home / ("frame" + std::to_string(frame) + ".raw");
        Fsvol("read " + (home / "framestore.vol").string() + " 0 " + std::to_string(frame) + " " +
              file.string());
        return testsupport::ReadFile(file);
    }
    // From the Main page: the track of the first clip of reel 1 saved from the Audio page as the
    // AIFF file audio/<name>.aiff; its samples, back on the Main page.
    std::vector<int16_t> SavedTrack(const std::string& name) {
        PressLogged(330, 892, "[Effects]");
        PressLogged(160, 562, "[Editing]");
        PressLogged(830, 672, "[Audio]");
        Settle();
        PressLogged(80, 922, "[Select]");
        // A picture of the bars on the first reel (it may hold the other clip too).
        const soak::DrawnList shown = Listed();
        int index = -1;
        for (const soak::DrawnClip& c : shown.clips)
            if (c.reel == 0 && c.name == "SMPTE bars 100") index = c.index;
        bool pressed = false;
        for (const soak::DrawnPicture& p : shown.pictures)
            if (!pressed && p.reel == 0 && p.clip == index) {
                Press(p.x + p.width / 2, p.y + p.height / 2);
                pressed = true;
            }
        EXPECT_TRUE(pressed) << "no picture of the bars on reel 1";
        Settle();
        Press(470, 772);
        Settle();
        TypeName(name);
        const fs::path file = home / "audio" / (name + ".aiff");
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(file); })) << Listed().message;
        Settle();
        for (int page = 0; page < 3; ++page) // to Editing, Effects, Main
            PressLogged(ExitX, ButtonY, "[Return]");
        AiffSound sound;
        EXPECT_EQ(AiffRead(file.c_str(), &sound), AIFF_OK) << file;
        return std::vector<int16_t>(sound.samples.begin(), sound.samples.end());
    }
    struct Saved {
        std::string name;
        std::vector<std::string> frames;
    };
    std::vector<Saved> Pictures(const soak::DrawnList& list) {
        std::vector<Saved> clips;
        for (const soak::DrawnClip& c : list.clips) {
            if (c.reel >= 17) continue;
            Saved s{c.name, {}};
            for (int f : c.frameNumbers)
                s.frames.push_back(FrameBytes(f));
            clips.push_back(s);
        }
        return clips;
    }
};

TEST_F(VideoTapeWalk, TwoClipsOneWithSoundGoToTheTapeAndComeBackAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(StartDeck());
    std::vector<Saved> before;
    std::vector<int16_t> soundBefore;
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ASSERT_NO_FATAL_FAILURE(PushShot());
        MakeBarsWithTone(10);
        PressLogged(160, 562, "[Editing]");
        PressLogged(830, 672, "[Audio]");
        Settle();
        PressLogged(80, 922, "[Select]");
        Press(640, 265);
        ASSERT_TRUE(WaitFor(home / ".log", "SMPTE bars 100", 10)) << Log();
        Settle();
        TypeValue(110, 822, "[Rec. frames 10]", "5");
        PressLogged(830, 872, "[Record]");
        Settle();
        Press(ExitX, ButtonY);
        Press(ConfirmX, ButtonY);
        ASSERT_TRUE(WaitFor(home / ".log", "Editing", 10)) << Log();
        Settle();
        PressLogged(ExitX, ButtonY, "[Return]");
        PressLogged(ExitX, ButtonY, "[Return]");
        soundBefore = SavedTrack("before");
        LoadShotOntoReel3();
        Snap("loaded");
        const soak::DrawnList list = Listed();
        before = Pictures(list);
        ASSERT_EQ(before.size(), 2u);
        ASSERT_GT(soundBefore.size(), 0u) << "the bars have no track";
        ASSERT_NO_FATAL_FAILURE(PickDevice("VTR"));
        PressLogged(692, 551, "[Format]");
        const size_t read = Count("catalogue read from the VTR");
        PressForTape(ConfirmX, ButtonY, "formatted");
        ASSERT_TRUE(WaitForCount("catalogue read from the VTR", 90, read + 1)) << Log();
        PressLogged(900, 551, "[Save to archive]");
        PressLogged(640, 296, "naming Clip shot");
        PressForTape(850, 500, "Clip shot successfully saved.");
        PressLogged(900, 551, "[Save to archive]");
        PressLogged(640, 432, "naming Clip SMPTE bars 100");
        PressForTape(850, 500, "Clip SMPTE bars 100 successfully saved.");
        Snap("saved");
        Press(ExitX, ButtonY);
        PressLogged(ConfirmX, ButtonY, "page left");
        ExitProgram(z);
    }
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Press(330, 842);
    ASSERT_TRUE(WaitUntil([&] { return Listed().page == "ClipMgt"; }));
    ASSERT_NO_FATAL_FAILURE(PickDevice("VTR"));
    // The library is shown: the tape is read once the load's destination is picked. Both clips
    // are still on the desktop: loaded onto reel 5 on the frames they hold.
    const size_t reads = Count("catalogue read from the VTR");
    PressLogged(1045, 551, "[Load from archive]");
    EXPECT_TRUE(WaitUntil([&] {
        const soak::DrawnList shown = Listed();
        return shown.message == "REELS : Pick the destination on a reel";
    })) << Listed().message;
    EXPECT_EQ(Listed().page, "ClipMgt") << "the tape is read while the destination is picked";
    PressForTape(640, 160, "load onto reel 5");
    EXPECT_GT(Count("catalogue read from the VTR"), reads);
    Snap("catalogue-after-restart");
    PressLogged(290, 930, "[Select all]");
    PressForTape(100, 746, "loaded onto reel 5, which holds 2 clips\n");
    Snap("loaded-beside");
    {
        const soak::DrawnList list = Listed();
        for (const soak::DrawnClip& c : list.clips) {
            if (c.reel != 4) continue;
            const soak::DrawnClip* kept = list.ClipAt(c.name.rfind("shot", 0) == 0 ? 2 : 0, 0);
            ASSERT_TRUE(kept) << c.name;
            if (c.frameNumbers != kept->frameNumbers)
                std::printf("WALK: %s loaded beside its clip on new frames\n", c.name.c_str());
            if (c.name.rfind("shot", 0) == 0) {
                EXPECT_EQ(c.frameNumbers, kept->frameNumbers) << c.name << ": frames written again";
            }
        }
    }
    Press(ExitX, ButtonY);
    PressLogged(ConfirmX, ButtonY, "page left");
    PressLogged(250, 182, "[Erase reels]");
    PressLogged(ConfirmX, ButtonY, "[Confirm]");
    PressForTape(330, 842, "catalogue read from the VTR");
    PressLogged(1045, 551, "[Load from archive]");
    PressForTape(640, 432, "load onto reel 1");
    PressLogged(290, 930, "[Select all]");
    PressForTape(100, 746, "loaded onto reel 1, which holds 2 clips\n", 180);
    Snap("loaded-from-tape");
    const soak::DrawnList list = Listed();
    const std::vector<Saved> after = Pictures(list);
    ASSERT_EQ(after.size(), 2u);
    size_t frames = 0;
    int worst = 0;
    for (const Saved& b : before)
        for (const Saved& a : after) {
            if (a.name != b.name) continue;
            ASSERT_EQ(a.frames.size(), b.frames.size()) << a.name;
            for (size_t k = 0; k < a.frames.size(); ++k) {
                ASSERT_EQ(a.frames[k].size(), b.frames[k].size());
                ++frames;
                for (size_t i = 0; i < a.frames[k].size(); ++i)
                    worst = std::max(worst, std::abs(int(uint8_t(a.frames[k][i])) -
                                                     int(uint8_t(b.frames[k][i]))));
            }
        }
    std::printf("WALK: %zu frames compared, largest difference %d of 255\n", frames, worst);
    EXPECT_EQ(frames, 13u);
    // The picture passes the deck's 4:2:2 cable: flat colours and bars' edges within a few steps.
    EXPECT_LE(worst, 40);
    Press(ExitX, ButtonY);
    PressLogged(ConfirmX, ButtonY, "page left");
    // The sound, as the Audio page saves the restored clip's track.
    const std::vector<int16_t> soundAfter = SavedTrack("after");
    size_t same = 0;
    for (size_t i = 0; i < std::min(soundAfter.size(), soundBefore.size()); ++i)
        same += soundAfter[i] == soundBefore[i];
    std::printf("WALK: %zu of %zu samples the same (%zu came back)\n", same, soundBefore.size(),
                soundAfter.size());
    EXPECT_EQ(soundAfter, soundBefore) << "the track came back changed";
    ExitFromMain(z);
}

} // namespace
