// The saved desktop over a real framestore: random desktops saved, cleared and loaded back (also
// across a rebuild of the partition's map), the undo's swap, the auto-save's timing and copy, a
// save that fails keeping the previous file, and the program killed at every step of a save and
// at random moments: the file on disk is always one whole desktop, old or new, and every one of
// its frames stays shielded in the live map and in the map rebuilt from the files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "archive/clipfiles.h"
#include "archive/cliplibdevice.h"
#include "archive/devicedata.h"
#include "base/error.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/testhome.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "clipmgt/clipmgtvolume.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/desktop.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "reels/clipnames.h"
#include "reels/reels.h"
#include "reels/softedit.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;

struct ClipState {
    std::string name;
    PbUId id;
    std::vector<int> frames;
    bool operator==(const ClipState& o) const {
        return name == o.name && id == o.id && frames == o.frames;
    }
};
struct ReelState {
    std::string name;
    long scroll;
    std::vector<ClipState> clips;
    bool operator==(const ReelState& o) const {
        return name == o.name && scroll == o.scroll && clips == o.clips;
    }
};
struct DeskState {
    std::string name;
    std::vector<ReelState> reels;
    bool operator==(const DeskState& o) const { return name == o.name && reels == o.reels; }
};

// One line per reel that holds something, for failure messages.
void PrintTo(const DeskState& s, std::ostream* os) {
    *os << "desktop \"" << s.name << "\"";
    for (size_t r = 0; r < s.reels.size(); ++r) {
        const ReelState& rs = s.reels[r];
        if (rs.clips.empty() && rs.name.empty()) continue;
        *os << "\n  reel " << r << " \"" << rs.name << "\" scroll " << rs.scroll << ":";
        for (const ClipState& c : rs.clips) {
            c_PbUId id;
            c.id.toC(&id);
            *os << " [" << c.name << " " << id.seconds << "." << id.microseconds;
            for (int f : c.frames)
                *os << " " << f;
            *os << "]";
        }
    }
}

DeskState DeskSnapshot(int reels = REEL_DESKTOP_MAX) {
    DeskState s{clipMgtDesktopName(), {}};
    for (int r = 0; r < reels; ++r) {
        ReelState rs{Reel[r].name, Clip[r].empty() ? 0 : Reel[r].scroll, {}};
        for (ClipRecord* c : Clip[r]) {
            ClipState cs{c->name, c->SoftClip ? c->SoftClip->who() : PbUId(), {}};
            for (int i = 0; i < c->Frames; ++i)
                cs.frames.push_back(c->table[i].No);
            rs.clips.push_back(cs);
        }
        s.reels.push_back(rs);
    }
    return s;
}

using clipmgttest::FileFrames;

class DesktopOnVolume : public clipmgttest::VolumeDesk {
protected:
    void SetUp() override {
        clipmgttest::VolumeDesk::SetUp();
        for (int f : frames_)
            data_.push_back(FrameData(f));
    }

    // A random desktop on the reels: named clips of repeated and shared frames on some of reels
    // 0 to 17, named and scrolled reels, clips on reels 18 and 19, and the desktop's name.
    void RandomDesk(unsigned seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        ClearAll();
        for (int k = 0; k < 6; ++k) {
            const int reel = k < 4 ? pick(REEL_DESKTOP_MAX) : REEL_DESKTOP_MAX + (k - 4);
            std::vector<int> f;
            for (int i = 0, n = 1 + pick(6); i < n; ++i)
                f.push_back(frames_[size_t(pick(int(frames_.size())))]);
            if (f.size() > 1) f.push_back(f[0]); // a repeated frame
            desk_->Clip(("clip " + std::to_string(seed) + "." + std::to_string(k)).c_str(), reel, f,
                        5000 + k);
            if (reel < REEL_DESKTOP_MAX) {
                std::snprintf(Reel[reel].name, REEL_NAME_SIZE, "reel %d of %u", reel, seed);
                Reel[reel].scroll = pick(4);
            }
        }
        clipMgtRenameDesktop(("desk " + std::to_string(seed)).c_str());
    }

    void ClearAll() {
        for (int r = 0; r < REEL_MAX; ++r) {
            ReelErase(r);
            Reel[r].name[0] = '\0';
            Reel[r].scroll = 0;
        }
        clipMgtRenameDesktop("gone");
    }

    // Every frame of the desktop file is shielded, and no other frame is.
    void ExpectShieldsAre(const std::multiset<int>& frames, const char* when) {
        for (int f : frames_)
            EXPECT_EQ(Word(f) & 1, frames.count(f) ? 1 : 0) << "frame " << f << " " << when;
    }

    std::string Desktop() { return partitionDir_ + "/.desktop"; }
    // The frames of the desktop file and of the reels kept beside it.
    std::multiset<int> DesktopAndKeptFrames() {
        bool ok;
        std::multiset<int> frames = FileFrames(Desktop(), &ok);
        EXPECT_TRUE(ok);
        if (fs::exists(clipMgtKeptDesktopPath()))
            for (int f : FileFrames(clipMgtKeptDesktopPath(), &ok))
                frames.insert(f);
        return frames;
    }

    std::vector<std::string> data_;
};

TEST_F(DesktopOnVolume, RandomDesktopsComeBackWholeAfterClearingAndAfterAMapRebuild) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        RandomDesk(seed);
        const DeskState before = DeskSnapshot();
        ASSERT_EQ(clipMgtSaveDesktop(), 0);
        EXPECT_EQ(ClipMgtUndoEnabled, 1);
        bool ok;
        const std::multiset<int> saved = FileFrames(Desktop(), &ok);
        ASSERT_TRUE(ok);
        ExpectShieldsAre(saved, "after the save");

        ClearAll();
        ASSERT_EQ(clipMgtLoadDesktop(), 0);
        EXPECT_EQ(DeskSnapshot(), before);
        EXPECT_TRUE(Clip[REEL_OFF_DESKTOP].empty() && Clip[REEL_SOFT_EDIT].empty());

        // As after a restart: the map is rebuilt from the files, the reels start empty.
        ClearAll();
        ASSERT_EQ(Reopen(), 0);
        ExpectShieldsAre(saved, "after the rebuild");
        ASSERT_EQ(clipMgtLoadDesktop(), 0);
        EXPECT_EQ(DeskSnapshot(), before);
        for (size_t i = 0; i < frames_.size(); ++i) {
            if (saved.count(frames_[i])) {
                EXPECT_EQ(FrameData(frames_[i]), data_[i]) << "pixels of frame " << frames_[i];
            }
        }
        // The test's own hold on its frames, which the rebuild does not know of.
        getCurrentFrameRefMap()->incRef(frames_.data(), int(frames_.size()));
    }
}

// A clip edited on the soft-edit page and put back is a montage of the original under the
// original's name, the original off the desktop (reel 18) as its source: a load brings the
// source back first, and the clip on the reel keeps its name, the source being no clip of the
// desktop's.
TEST_F(DesktopOnVolume, AnEditedClipKeepsItsNameBesideItsSourceOffTheDesktop) {
    ClearAll();
    const ClipHookTable saved = ClipHooks;
    ReelInstallClipHooks();
    SoftEditInstallClipHooks();
    MoClip* original = desk_->Clip("night", 3, {frames_[0], frames_[1]}, 7100);
    MoMontage* edit = montageView(original, 0, 1);
    ASSERT_NE(edit, nullptr);
    edit->render(0); // as the page does: its frames without the editing module are placeholders
    ASSERT_EQ(softMove(edit, 3, 0), 0);
    SoftClipRemoveFromDesktop(original);
    ASSERT_EQ(Clip[3].size(), 1u);
    ASSERT_STREQ(Clip[3][0]->name, "night");
    ASSERT_EQ(Clip[REEL_OFF_DESKTOP].size(), 1u) << "the source, off the desktop";
    edit->unref();
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    ClearAll();
    ASSERT_EQ(clipMgtLoadDesktop(), 0);
    ClipHooks = saved;
    ASSERT_EQ(Clip[3].size(), 1u);
    EXPECT_STREQ(Clip[3][0]->name, "night");
}

// Clips named as the pages name them, on their reel records (an import, a processed clip, a clip
// renamed twice), keep those names through a save, a cleared desktop and a load.
TEST_F(DesktopOnVolume, ClipsNamedOnTheReelsKeepTheirNamesThroughSaveAndLoad) {
    ClearAll();
    const char* names[] = {"big_ - 2595", "f_", "mix of f_"};
    for (int k = 0; k < 3; ++k) {
        MoClip* object =
            desk_->Clip("", k, {frames_[size_t(2 * k)], frames_[size_t(2 * k + 1)]}, 7000 + k);
        ClipRecord* c = ReelClipOfObject(object, nullptr, nullptr);
        ASSERT_NE(c, nullptr);
        if (k == 2) ClipSetName(c, "first name");
        ClipSetName(c, names[k]);
    }
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    ClearAll();
    ASSERT_EQ(clipMgtLoadDesktop(), 0);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(Clip[k].size(), 1u) << k;
        EXPECT_STREQ(Clip[k][0]->name, names[k]);
        ASSERT_NE(Clip[k][0]->SoftClip, nullptr);
        EXPECT_STREQ(Clip[k][0]->SoftClip->getDisplayName(), names[k]);
    }
}

TEST_F(DesktopOnVolume, UndoSwapsTheReelsWithTheSavedDesktopAndTwiceRestoresThem) {
    // With an empty desktop file the first press clears the reels and saves what they held.
    RandomDesk(7);
    const DeskState a = DeskSnapshot();
    clipMgtUndoDesktop();
    bool ok;
    FileFrames(Desktop(), &ok);
    EXPECT_TRUE(ok);
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r)
        EXPECT_TRUE(Clip[r].empty()) << r;
    clipMgtUndoDesktop();
    EXPECT_EQ(DeskSnapshot(), a);

    // A saved desktop and other reels: one press swaps, a second swaps back.
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    ReelErase(Clip[0].empty() ? 1 : 0);
    desk_->Clip("new one", 5, {frames_[30], frames_[31]}, 9000);
    const DeskState b = DeskSnapshot();
    ASSERT_FALSE(a == b);
    clipMgtUndoDesktop();
    EXPECT_EQ(DeskSnapshot(), a);
    ExpectShieldsAre(DesktopAndKeptFrames(), "after the first undo");
    clipMgtUndoDesktop();
    EXPECT_EQ(DeskSnapshot(), b);
    ExpectShieldsAre(DesktopAndKeptFrames(), "after the second undo");
    // What the second press brought back is what a start after a kill finds.
    ClearAll();
    ASSERT_EQ(Reopen(), 0);
    ASSERT_EQ(clipMgtLoadDesktop(), 0);
    EXPECT_EQ(DeskSnapshot(), b);
}

TEST_F(DesktopOnVolume, AutoSaveComesWhenTheDelayHasPassedAndLeavesAWholeCopy) {
    struct {
        int set, stored;
    } delays[] = {{-1, 150}, {301, 150}, {0, 0}, {300, 300}, {150, 150}};
    for (auto d : delays) {
        clipMgtSetAutoSaveDelay(d.set);
        EXPECT_EQ(clipMgtGetAutoSaveDelay(), d.stored) << d.set;
    }
    RandomDesk(11);
    clipMgtLoadDesktop(); // the last save time is now
    const DeskState desk = DeskSnapshot();
    Now += 149;
    clipMgtAutoSaveDesktop();
    EXPECT_FALSE(fs::exists(Desktop() + "_autosave"));
    Now += 1;
    clipMgtAutoSaveDesktop();
    ASSERT_TRUE(fs::exists(Desktop() + "_autosave"));
    EXPECT_EQ(testsupport::ReadFile(Desktop() + "_autosave"), testsupport::ReadFile(Desktop()));
    EXPECT_EQ(ClipMgtUndoEnabled, 0);
    EXPECT_EQ(DeskSnapshot(), desk);

    // The clock set back: nothing until it passes the last save and the delay again.
    fs::remove(Desktop() + "_autosave");
    Now -= 1000;
    clipMgtAutoSaveDesktop();
    Now += 1000 + 149;
    clipMgtAutoSaveDesktop();
    EXPECT_FALSE(fs::exists(Desktop() + "_autosave"));
    clipMgtSetAutoSaveDelay(0);
    Now += 100000;
    clipMgtAutoSaveDesktop();
    EXPECT_FALSE(fs::exists(Desktop() + "_autosave"));
    clipMgtSetAutoSaveDelay(150);
}

TEST_F(DesktopOnVolume, AFailedSaveKeepsThePreviousDesktopAndItsShields) {
    RandomDesk(21);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    const std::string before = testsupport::ReadFile(Desktop());
    bool ok;
    const std::multiset<int> saved = FileFrames(Desktop(), &ok);
    ReelErase(REEL_OFF_DESKTOP);
    desk_->Clip("more", 2, {frames_[35]}, 9100);
    // The new desktop cannot be written: a directory holds the temporary file's name.
    fs::create_directories(Desktop() + ".tmp/x");
    EXPECT_EQ(Raised([] { clipMgtSaveDesktop(); }), 710);
    EXPECT_NE(std::string(ERROR_Buffer).find("PREVIOUS DESKTOP IS KEPT"), std::string::npos)
        << ERROR_Buffer;
    EXPECT_EQ(testsupport::ReadFile(Desktop()), before);
    for (int f : saved)
        EXPECT_EQ(Word(f) & 1, 1) << f;
    fs::remove_all(Desktop() + ".tmp");
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    ExpectShieldsAre(FileFrames(Desktop(), &ok), "after the next save");
}

// Links planted at the desktop, its temporary and its auto-save copy: no target is written or
// emptied; a link where the desktop belongs is refused with a message and stays.
TEST_F(DesktopOnVolume, APlantedLinkIsNeverWrittenThrough) {
    RandomDesk(31);
    const std::string target = (tmp_ / "elsewhere").string();
    testsupport::WriteFile(target, "not a desktop");
    fs::create_symlink(target, Desktop() + ".tmp");
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    fs::create_symlink(target, Desktop() + "_autosave.tmp");
    clipMgtSetAutoSaveDelay(150);
    Now += 1000;
    clipMgtAutoSaveDesktop();
    EXPECT_EQ(testsupport::ReadFile(Desktop() + "_autosave"), testsupport::ReadFile(Desktop()));
    EXPECT_EQ(testsupport::ReadFile(target), "not a desktop");
    fs::remove(Desktop());
    fs::create_symlink(target, Desktop());
    EXPECT_EQ(Raised([] { clipMgtSaveDesktop(); }), 710);
    EXPECT_NE(std::string(ERROR_Buffer).find("IS NOT A FILE"), std::string::npos) << ERROR_Buffer;
    EXPECT_EQ(testsupport::ReadFile(target), "not a desktop");
    EXPECT_TRUE(fs::is_symlink(Desktop()));
}

// The save killed in a second process that shares the volume's arena; this process stays
// attached, so the live map is checked, then the map rebuilt from the files.
class DesktopKilled : public DesktopOnVolume {
protected:
    // Forks a process that saves the reels with the crash point set (or is killed after
    // `delayUs`); answers whether it died of SIGKILL.
    bool SaveKilled(const char* point, int delayUs) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (point) setenv("ZINTH_CRASH_POINT", point, 1);
            try {
                for (int i = 0; i < (point ? 1 : 1000); ++i)
                    clipMgtSaveDesktop();
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        if (!point) {
            usleep(useconds_t(delayUs));
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    void ExpectOldOrNew(const std::multiset<int>& a, const std::multiset<int>& b,
                        const std::string& what) {
        bool ok;
        const std::multiset<int> onDisk = FileFrames(Desktop(), &ok);
        ASSERT_TRUE(ok) << what << ": the desktop file is not whole";
        EXPECT_TRUE(onDisk == a || onDisk == b) << what << ": neither the old nor the new desktop";
        for (int f : onDisk)
            EXPECT_EQ(Word(f) & 1, 1) << what << ": frame " << f << " unshielded";
    }
};

TEST_F(DesktopKilled, AtEveryStepAndAtRandomMomentsTheDesktopIsOldOrNewAndShielded) {
    RandomDesk(31);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    bool ok;
    const std::multiset<int> oldFrames = FileFrames(Desktop(), &ok);
    RandomDesk(32);
    const std::multiset<int> newFrames = [&] {
        // What the new desktop lists, from a save into a copy of the directory's state.
        std::multiset<int> f;
        for (int r = 0; r < REEL_DESKTOP_MAX; ++r)
            for (ClipRecord* c : Clip[r])
                for (int i = 0; i < c->Frames; ++i)
                    f.insert(c->table[i].No);
        return f;
    }();
    for (const char* point :
         {"desktop-write", "desktop-rename", "desktop-dirsync", "desktop-shields"}) {
        ASSERT_TRUE(SaveKilled(point, 0)) << point;
        ExpectOldOrNew(oldFrames, newFrames, std::string(point) + ", live map");
    }
    std::mt19937 rng(5);
    for (int i = 0; i < 12; ++i) {
        SaveKilled(nullptr, int(rng() % 40000));
        ExpectOldOrNew(oldFrames, newFrames, "random kill " + std::to_string(i));
    }
    // Alone: the map rebuilt from the files shields the desktop on disk.
    ASSERT_EQ(Reopen(), 0);
    ExpectOldOrNew(oldFrames, newFrames, "rebuilt map");
}

// A clip announced done (the words every transfer, load and process ends with) is on disk
// before the words are: the program killed right after them comes back with it, its frames
// shielded all the while, and the undo still swaps with the desktop saved before it came.
TEST_F(DesktopKilled, AClipAnnouncedIsBackAfterAKillAndTheUndoStillSwapsWithTheSavedDesktop) {
    ClipHooks.keepDesktop = [] { clipMgtKeepDesktop(); };
    RandomDesk(41);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    const DeskState saved = DeskSnapshot();
    const std::vector<int> loaded = {frames_[1], frames_[2], frames_[3]};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ErrorSetMainPID(); // the program's main thread, as the one that announces is
        try {
            desk_->Clip("Ethernet_Load", 0, loaded, 7000);
            ClipProcessSay(0, "3 frames loaded into clip Ethernet_Load on reel 1");
        } catch (...) {
            _exit(3);
        }
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    for (int f : loaded)
        EXPECT_EQ(Word(f) & 1, 1) << "frame " << f << " of the announced clip unshielded";

    // Started again: the map rebuilt from the files, the desktop loaded.
    ClearAll();
    ASSERT_EQ(Reopen(), 0);
    ASSERT_EQ(clipMgtLoadDesktop(), 0);
    DeskState expected = saved;
    bool found = false;
    for (const ClipRecord* c : Clip[0])
        if (std::string(c->name) == "Ethernet_Load") {
            found = true;
            std::vector<int> frames;
            for (int i = 0; i < c->Frames; ++i)
                frames.push_back(c->table[i].No);
            EXPECT_EQ(frames, loaded);
        }
    EXPECT_TRUE(found) << "the announced clip was lost";
    for (int f : loaded)
        EXPECT_EQ(Word(f) & 1, 1) << "frame " << f << " unshielded after the restart";
    // The undo swaps with the desktop as saved before the clip came; the reels it brings back
    // are kept in their turn, and come back after another kill.
    clipMgtUndoDesktop();
    EXPECT_EQ(DeskSnapshot(), saved);
    ClearAll();
    ASSERT_EQ(Reopen(), 0);
    ASSERT_EQ(clipMgtLoadDesktop(), 0);
    EXPECT_EQ(DeskSnapshot(), saved);
    ClipHooks.keepDesktop = nullptr;
}

// How a path that made a clip on the reels tells the operator of it.
struct Telling {
    const char* path;
    bool raises; // told by the recovery point
    void (*tell)(ClipRecord* made);
};

void PrintTo(const Telling& t, std::ostream* os) {
    *os << t.path;
}

const Telling Tellings[] = {
    {"TheStabilizersRunStoppedByThePen", true, [](ClipRecord*) { Error(5); }},
    {"AProcessStoppedKeepingTheFramesMade", true,
     [](ClipRecord* made) { ClipProcessStopped("COMPOSITE", 2, 5, made); }},
    {"ACapturesLastLine", false, [](ClipRecord*) { MessageDisplay(454); }},
    {"ATapeLoadsWordsPostedByItsTask", false,
     [](ClipRecord* made) {
         const std::string name = made->shortName;
         std::thread task([&name] { MessageBackground(-1, 600, name.c_str()); });
         task.join();
         MessageCheck(); // the idle step
     }},
    {"ALibraryLoadToldThenTheUndoPressedTwice", false,
     [](ClipRecord* made) {
         ClipProcessSay(0, (std::string("Clip ") + made->name + " loaded onto reel 8.").c_str());
         clipMgtUndoDesktop();
         clipMgtUndoDesktop();
     }},
};

// The reels kept before whatever is told, as the program sets them up, with errors returning to
// the main loop as after start-up.
class ToldOnVolume : public DesktopOnVolume {
protected:
    void SetUp() override {
        DesktopOnVolume::SetUp();
        MessageInit(); // the words come from the home's message texts
        ClipHooks.keepDesktop = [] { clipMgtKeepDesktop(); };
        MessageBeforeTold = [](const char*, bool repeated) { clipMgtKeepBeforeTold(repeated); };
        hooks_ = ErrorHooks;
        ErrorHooks = {};
        ErrorHooks.graphicsUp = [] { return 1; };
        ErrorHooks.resetState = [](int) { ReelRemoveEmptyClips(); };
        ok_ = ErrorOk;
        ErrorOk = 1;
    }
    void TearDown() override {
        ErrorOk = ok_;
        ErrorHooks = hooks_;
        MessageBeforeTold = nullptr;
        ClipHooks.keepDesktop = nullptr;
        DesktopOnVolume::TearDown();
    }
    // The program killed and started again: the reels dropped unsaved, the map rebuilt from the
    // files, the desktop loaded.
    void KilledAndStarted() {
        ClearAll();
        ASSERT_EQ(Reopen(), 0);
        ASSERT_EQ(clipMgtLoadDesktop(), 0);
    }
    // Times the kept reels were written again since last asked.
    int Rewrites() {
        struct stat st {};
        if (stat(clipMgtKeptDesktopPath(), &st) != 0 || st.st_ino == kept_) return 0;
        kept_ = st.st_ino;
        return 1;
    }
    ErrorHandlerHooks hooks_{};
    int ok_ = 0;
    ino_t kept_ = 0;
};

class ToldOf : public ToldOnVolume, public ::testing::WithParamInterface<Telling> {};

// A clip made on the reels is on disk before the operator is told of it, whichever way the
// path that made it tells: its own words, the words of an error that says the frames made are
// kept, a capture's last line, a task's words drawn by the idle step; and the reels an undo
// brings back are kept in their turn. After a kill the clip is back with its frames.
TEST_P(ToldOf, ItIsBackAfterAKill) {
    const Telling& t = GetParam();
    RandomDesk(60);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    MessageDisplay(0, "a word before"); // the last words told are not the path's own
    const std::vector<int> frames = {frames_[20], frames_[21]};
    desk_->Clip("made", 7, frames, 7200);
    ClipRecord* made = Clip[7].back();
    ASSERT_STREQ(made->name, "made");
    if (t.raises) {
        try {
            t.tell(made);
            ADD_FAILURE() << "nothing was raised";
        } catch (const ErrorJump&) {
            ErrorHandler(); // what the main loop does with a raise
        }
    } else {
        t.tell(made);
    }
    const DeskState told = DeskSnapshot();
    ASSERT_STREQ(Clip[7].back()->name, "made");
    KilledAndStarted();
    EXPECT_EQ(DeskSnapshot(), told) << "the reels as told are not back";
    for (int f : frames)
        EXPECT_EQ(Word(f) & 1, 1) << "frame " << f << " unshielded after the restart";
}

INSTANTIATE_TEST_SUITE_P(Paths, ToldOf, ::testing::ValuesIn(Tellings),
                         [](const ::testing::TestParamInfo<Telling>& i) { return i.param.path; });

// A progress line counting on as a process's clip grows writes the kept reels for the clip's
// first frame only, not for each frame; the line that ends it keeps the clip whole.
TEST_F(ToldOnVolume, AProgressLineKeepsTheNewClipOnceAndItsEndKeepsItWhole) {
    RandomDesk(70);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    MessageDisplay(0, "a word before");
    int written = 0;
    desk_->Clip("grown", 3, {frames_[10]}, 7300);
    ClipRecord* grown = Clip[3].back();
    for (int i = 0; i < 20; ++i) {
        if (i > 0) {
            ClipAllocateFrames(grown, 1);
            grown->table[i].No = frames_[size_t(10 + i)];
            ReelFrameRefs.incRef(frames_[size_t(10 + i)]);
        }
        MessageDisplay(0, ("PROCESSING : 20 frames, " + std::to_string(i + 1) + " done").c_str());
        written += Rewrites();
    }
    EXPECT_EQ(written, 1) << "the kept reels were written as the count went on";
    MessageDisplay(0, "PROCESSING : 20 frames processed into clip grown on reel 4");
    written += Rewrites();
    EXPECT_EQ(written, 2);
    const DeskState told = DeskSnapshot();
    KilledAndStarted();
    EXPECT_EQ(DeskSnapshot(), told) << "the clip is not back whole";
}

// A capture or a load allocates its clip's frames first and writes them as they come: what is
// kept as the operator is told anything meanwhile holds only the frames written (none: no clip
// at all), so that the program killed part way comes back without a frame that was never
// written, and those frames are free again. A capture counts the frames its task has written; a
// load clears each entry's flag as it writes it, in any order, and the clip stops at the first
// frame still to load.
// Frames allocated as a capture allocates them (a restart frees those no file lists), and the
// allocation's references given back once a clip holds them.
std::vector<int> Allocated(int n) {
    std::vector<int> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(allocFreeFrame());
    return frames;
}
void Release(const std::vector<int>& frames) {
    for (int f : frames)
        decFrameRef(f);
}

TEST_F(ToldOnVolume, AClipPartWrittenWhenKilledComesBackWithTheFramesWrittenOnly) {
    desk_->Clip("before", 0, {frames_[0], frames_[1]}, 7400);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    struct Case {
        const char* what;
        int counted;             // the task's count written; -1: no task counts
        std::vector<int> toLoad; // entries still to load
        int back;                // frames of the clip after the restart; 0: no clip
    } cases[] = {
        {"a capture that has written nothing yet", 0, {}, 0},
        {"a capture four frames in", 4, {}, 4},
        {"a capture whose clip is trimmed to its count", 10, {}, 10},
        {"a load that has written none", -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {"a load six frames in", -1, {6, 7, 8, 9}, 6},
        {"a load written out of order", -1, {2, 5, 6}, 2},
        {"a capture counting past a frame still to load", 8, {3}, 3},
    };
    int told = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<int> frames = Allocated(10);
        desk_->Clip("filled", 7, frames, 7500 + told);
        Release(frames);
        ClipRecord* clip = Clip[7].back();
        std::atomic<int> written{k.counted};
        if (k.counted >= 0) ClipFillBegin(clip, &written);
        for (int i : k.toLoad)
            clip->table[i].flags |= CLIP_FRAME_TO_LOAD;
        MessageDisplay(0, ("VTR : Capturing, told " + std::to_string(++told)).c_str());
        ClipFillEnd(clip); // killed: nothing ends the fill but the restart
        KilledAndStarted();
        ASSERT_EQ(Clip[0].size(), 1u);
        EXPECT_STREQ(Clip[0][0]->name, "before");
        const ClipRecord* back = Clip[7].empty() ? nullptr : Clip[7].back();
        ASSERT_EQ(back ? back->Frames : 0, k.back);
        for (int i = 0; i < k.back; ++i)
            EXPECT_EQ(back->table[i].No, frames[size_t(i)]) << "frame " << i;
        for (int i = k.back; i < 10; ++i)
            EXPECT_EQ(Word(frames[size_t(i)]), 0) << "unwritten frame " << i << " still held";
        ReelErase(7);
    }
    // A clip that is filled and then told whole (the fill over, nothing left to load) is kept
    // whole.
    std::vector<int> frames = Allocated(10);
    desk_->Clip("whole", 7, frames, 7600);
    Release(frames);
    ClipRecord* clip = Clip[7].back();
    std::atomic<int> written{3};
    ClipFillBegin(clip, &written);
    MessageDisplay(0, "VTR : Capturing");
    written = 10;
    ClipFillEnd(clip);
    MessageDisplay(454);
    KilledAndStarted();
    ASSERT_EQ(Clip[7].size(), 1u);
    EXPECT_EQ(Clip[7][0]->Frames, 10);
    ReelErase(7);
    // So is a load's once its last frames lose their flags: its clip looks the same at a glance
    // (its length, table and end frames did not change), yet the words it ends with keep it
    // whole.
    frames = Allocated(10);
    desk_->Clip("loaded", 7, frames, 7700);
    Release(frames);
    clip = Clip[7].back();
    for (int i = 6; i < 10; ++i)
        clip->table[i].flags |= CLIP_FRAME_TO_LOAD;
    MessageDisplay(0, "TAPE : Loading");
    for (int i = 6; i < 10; ++i)
        clip->table[i].flags &= ~CLIP_FRAME_TO_LOAD;
    MessageDisplay(0, "TAPE : Clip loaded");
    KilledAndStarted();
    ASSERT_EQ(Clip[7].size(), 1u);
    EXPECT_EQ(Clip[7][0]->Frames, 10);
}

// Reels are kept only once they are the clip directory's own: before its desktop was read (a
// start, or another partition's reels) a clip announced writes nothing, and the saved desktop
// comes back whole; once read, the next clip announced is kept.
TEST_F(DesktopOnVolume, ReelsAnnouncedBeforeTheDesktopWasReadHideNothingOfIt) {
    ClipHooks.keepDesktop = [] { clipMgtKeepDesktop(); };
    RandomDesk(43);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    const DeskState saved = DeskSnapshot();
    // Another clip directory's desktop saved since: the reels are that one's.
    const std::string other = partitionDir_ + ".other";
    fs::create_directories(other);
    std::snprintf(ClipDirectory, sizeof ClipDirectory, "%s", other.c_str());
    ClearAll();
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    std::snprintf(ClipDirectory, sizeof ClipDirectory, "%s", partitionDir_.c_str());

    desk_->Clip("early", 0, {frames_[4]}, 7100);
    ClipProcessSay(0, "1 frame loaded into clip early on reel 1");
    EXPECT_FALSE(fs::exists(clipMgtKeptDesktopPath()));
    ClearAll();
    ASSERT_EQ(clipMgtLoadDesktop(), 0);
    EXPECT_EQ(DeskSnapshot(), saved);

    desk_->Clip("later", 0, {frames_[5]}, 7101);
    ClipProcessSay(0, "1 frame loaded into clip later on reel 1");
    EXPECT_TRUE(fs::exists(clipMgtKeptDesktopPath()));
    ClipHooks.keepDesktop = nullptr;
    fs::remove_all(other);
}

// What keeping the reels costs a clip announced, on a desktop of 40 clips and more: printed.
TEST_F(DesktopOnVolume, KeepingTheReelsForAnAnnouncedClipTakesLittle) {
    ClearAll();
    for (int k = 0; k < 40; ++k)
        desk_->Clip(("clip " + std::to_string(k)).c_str(), k % REEL_DESKTOP_MAX,
                    {frames_[size_t(k) % frames_.size()], frames_[size_t(k + 1) % frames_.size()]},
                    6000 + k);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    // A clip added and kept, 20 times: the least, which a loaded machine stretches least, and
    // the median.
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        desk_->Clip(("added " + std::to_string(i)).c_str(), i % REEL_DESKTOP_MAX,
                    {frames_[size_t(i) % frames_.size()]}, 7000 + i);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(clipMgtKeepDesktop(), 0);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("keeping the reels of 40 to 60 clips: least %.2f ms, median %.2f ms\n", ms.front(),
                ms[ms.size() / 2]);
    RecordProperty("keep_ms", std::to_string(ms[ms.size() / 2]));
    // About 10 ms on a quiet disk; its syncs (some 7 a keep) take what the machine's load
    // leaves them, so the bound here only catches a keep that does far more than it should.
    EXPECT_LT(ms.front(), 250.0);
    // Reels that did not change since they were kept are not written again.
    const auto kept = fs::last_write_time(clipMgtKeptDesktopPath());
    ASSERT_EQ(clipMgtKeepDesktop(), 0);
    EXPECT_EQ(fs::last_write_time(clipMgtKeptDesktopPath()), kept);
    // A save makes the desktop file current again: the kept copy goes.
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    EXPECT_FALSE(fs::exists(clipMgtKeptDesktopPath()));
}

// A desktop saved with clips of one name (an older program's, or one whose names were made
// apart on no reel): putting it back names the clips apart once, the first made keeping the
// name and each later one numbered as a new clip is, past a name another clip holds. Put back
// again, at every start after, and after a save, it names nothing anew and loses no clip.
TEST_F(DesktopOnVolume, ClipsOfOneNameAreNumberedOnceAndKeepTheirNamesAtEveryStartAfter) {
    ClearAll();
    struct Made {
        const char* name;
        int reel;
        long created;
        const char* after; // its name once the desktop is put back
    };
    const Made made[] = {
        {"A", 2, 7004, "A4"},        // made last: numbered last, on whatever reel it is
        {"A", 0, 7000, "A"},         // the first made keeps the name
        {"A", 0, 7001, "A3"},        // A2 is held by the clip on reel 1
        {"A2", 1, 7003, "A2"},       // a name of its own, kept
        {"take1", 3, 7005, "take1"}, // a name ending in a digit is numbered apart from it
        {"take1", 3, 7005, "take1_2"}, {"dusk", 4, 7006, "dusk"}, // no other clip of its name
    };
    int k = 0;
    for (const Made& m : made)
        desk_->Clip(m.name, m.reel, {frames_[size_t(k++)]}, m.created);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    // The names each clip (known by its first frame) has on the reels.
    auto names = [&] {
        std::map<int, std::string> by;
        for (int r = 0; r < REEL_MAX; ++r)
            for (const ClipRecord* c : Clip[r]) {
                EXPECT_EQ(c->Frames, 1) << c->name;
                if (c->Frames > 0) by[c->table[0].No] = c->name;
            }
        return by;
    };
    std::map<int, std::string> wanted;
    k = 0;
    for (const Made& m : made)
        wanted[frames_[size_t(k++)]] = m.after;
    // Each start: the map rebuilt from the files, new clip objects, the desktop read back.
    auto start = [&] {
        desk_.reset();
        ASSERT_EQ(Reopen(), 0);
        desk_ = std::make_unique<clipmgttest::Desk>();
        ASSERT_EQ(clipMgtLoadDesktop(), 0);
    };
    start();
    EXPECT_EQ(names(), wanted) << "at the first start";
    const DeskState first = DeskSnapshot();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        start();
        EXPECT_EQ(DeskSnapshot(), first) << "at a start after";
        // Saved (as at the end of a run) and put back on cleared reels.
        ASSERT_EQ(clipMgtSaveDesktop(), 0);
        ClearAll();
        ASSERT_EQ(clipMgtLoadDesktop(), 0);
        EXPECT_EQ(DeskSnapshot(), first) << "saved and loaded";
        ASSERT_EQ(clipMgtSaveDesktop(), 0);
    }
}

} // namespace
