// The partition's clip libraries over a real framestore: the library table and library names,
// clip files (also written by a python script from the file layout) absorbed into their own
// library only with every frame counted once (also after the map is rebuilt), damaged clip files
// and a library that cannot be read keeping their files, the backups of the clip directory, the
// ClipMgtDevice keyword, the clip servers, library adds and absorptions killed at every step and
// at random moments, fsvol as the first opener, torn files at partition open, and saves into an
// unwritable directory or onto a full disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipmgtvolume.h"
#include "clipmgt/clipservers.h"
#include "clipmgt/desktop.h"
#include "framestore/volume_test_support.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;

class Libraries : public clipmgttest::VolumeDesk {
protected:
    void TearDown() override {
        resetDevice(ClipMgtLibraryContext);
        clipmgttest::VolumeDesk::TearDown();
    }
    // A clip file as another program leaves it: its frames keep the reference they were
    // written with, which the clip file now holds.
    std::string ClipFile(const std::string& library, const char* name, std::vector<int32_t> f) {
        VideoSegInfo r = {};
        std::snprintf(r.libraryPath, sizeof r.libraryPath, "%s", InClipDirectory(library).c_str());
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.creationTime = 1234;
        r.nbFrames = int32_t(f.size());
        r.frames = f.data();
        EXPECT_EQ(writeClipFile(r), 0);
        char path[4096];
        clipFileName(r, path, sizeof path);
        return path;
    }
    std::vector<std::string> TableNames() {
        std::vector<std::string> names;
        for (int i = 0; i < ClipMgtLibraryCount; ++i)
            names.push_back(clipMgtLibraryName(i));
        return names;
    }
};

TEST_F(Libraries, TableNamesAndTheNamesARefused) {
    for (const char* f : {"x.library", "my_clips.library", ".library", ".desktop"})
        std::ofstream(InClipDirectory(f)) << "";
    clipMgtBuildLibraryTable();
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"Default", "my clips", "x"}));
    EXPECT_EQ(std::string(clipMgtLibraryPath(0)), InClipDirectory(".library"));
    EXPECT_EQ(std::string(clipMgtLibraryPath(1)), InClipDirectory("my_clips.library"));

    struct {
        const char* typed;
        const char* cleaned;
    } cleaning[] = {{"a/b.c", "abc"},
                    {"  tab\there  ", "tabhere"},
                    {"take-2_v+1=a:b;c", "take-2_v+1=a:b;c"},
                    {"#~!@$%^&*()[{]}\\|?,<>'\"`", ""}};
    for (auto c : cleaning) {
        char name[64];
        std::snprintf(name, sizeof name, "%s", c.typed);
        clipMgtCleanName(name);
        EXPECT_STREQ(name, c.cleaned) << c.typed;
    }

    // Each refusal is error 710 and leaves the table as it was.
    for (const char* typed : {"", "$$$", "a/b", "x", "X", "my clips", "Default"}) {
        EXPECT_EQ(Raised([&] { clipMgtNewLibrary(typed); }), 710) << typed;
        EXPECT_EQ(ClipMgtLibraryCount, 3) << typed;
    }
    EXPECT_EQ(Raised([] { clipMgtRenameLibrary(0, "other"); }), 710);

    // A new library: its file is made and formatted, and it becomes the current one.
    EXPECT_EQ(clipMgtNewLibrary("  my  new "), 3);
    EXPECT_EQ(ClipMgtLibraryIndex, 3);
    bool ok;
    clipmgttest::FileFrames(InClipDirectory("my__new.library"), &ok);
    EXPECT_TRUE(ok);
    clipMgtRenameLibrary(3, "renamed");
    EXPECT_TRUE(fs::exists(InClipDirectory("renamed.library")));
    EXPECT_FALSE(fs::exists(InClipDirectory("my__new.library")));

    // The table holds at most 100 libraries.
    for (int i = ClipMgtLibraryCount; i < CLIPMGT_MAX_LIBRARIES; ++i)
        std::ofstream(InClipDirectory("lib" + std::to_string(i) + ".library")) << "";
    std::ofstream(InClipDirectory("one_too_many.library")) << "";
    clipMgtBuildLibraryTable();
    EXPECT_EQ(ClipMgtLibraryCount, CLIPMGT_MAX_LIBRARIES);
    EXPECT_EQ(Raised([] { clipMgtNewLibrary("another"); }), 710);
}

TEST_F(Libraries, ClipFilesGoIntoTheirOwnLibraryOnlyAndEveryFrameCountsOnce) {
    clipMgtBuildLibraryTable();
    const int mine = clipMgtNewLibrary("my clips");
    const int similar = clipMgtNewLibrary("my clips 2");
    const int a = frames_[0], b = frames_[1], c = frames_[2], d = frames_[3];
    const std::string shot = ClipFile("my_clips.library", "shot", {a, b});
    const std::string plate = ClipFile(".library", "plate", {c});
    const std::string other = ClipFile("my_clips_2.library", "other", {d});
    const std::string empty = ClipFile("my_clips.library", "empty", {});

    clipMgtSelectLibrary(mine);
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_TRUE(fs::exists(plate));
    EXPECT_TRUE(fs::exists(other));
    bool ok;
    EXPECT_EQ(clipmgttest::FileFrames(InClipDirectory("my_clips.library"), &ok),
              (std::multiset<int>{a, b}));
    EXPECT_EQ(Word(a), 2);
    EXPECT_EQ(Word(b), 2);

    clipMgtSelectLibrary(0);
    clipMgtSelectLibrary(similar);
    EXPECT_FALSE(fs::exists(plate));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(clipmgttest::FileFrames(InClipDirectory(".library"), &ok), (std::multiset<int>{c}));
    for (int f : {c, d})
        EXPECT_EQ(Word(f), 2) << f;
    for (int f : {a, b})
        getCurrentFrameRefMap()->incRef(&f, 1); // a reader elsewhere; dropped by the restart

    // After a restart the libraries alone hold them, once each.
    ASSERT_EQ(Reopen(), 0);
    for (int f : {a, b, c, d})
        EXPECT_EQ(Word(f), 2) << f;
    const std::string info = libio::test::RunFsvol({"info", volume_});
    EXPECT_NE(info.find(" " + std::to_string(c) + ":1"), std::string::npos) << info;
    VideoSegInfo* seg = nullptr;
    ASSERT_EQ(getVideoSegInfo((InClipDirectory("my_clips.library") + "@shot").c_str(), seg), 0);
    EXPECT_EQ(seg->nbFrames, 2);
    deleteVideoSegInfo(seg);
}

// A clip file naming a frame that another clip holds is never taken in: it is named with the
// frame, left where it is, and the clip files beside it are still taken in.
TEST_F(Libraries, AClipFileNamingAnotherClipsFrameIsRefused) {
    clipMgtBuildLibraryTable();
    const int mine = clipMgtNewLibrary("my clips");
    const int a = frames_[0], b = frames_[1], c = frames_[2];
    ClipFile(".library", "kept", {a});
    clipMgtSelectLibrary(0); // the default library now holds a
    const std::string forged = ClipFile("my_clips.library", "forged", {c, a});
    const std::string good = ClipFile("my_clips.library", "good", {b});
    EXPECT_EQ(Raised([&] { clipMgtSelectLibrary(mine); }), 710);
    EXPECT_NE(
        std::string(ERROR_Buffer).find("frame " + std::to_string(a) + " belongs to another clip"),
        std::string::npos)
        << ERROR_Buffer;
    EXPECT_NE(std::string(ERROR_Buffer).find(fs::path(forged).filename().string()),
              std::string::npos)
        << ERROR_Buffer;
    EXPECT_TRUE(fs::exists(forged));
    EXPECT_FALSE(fs::exists(good));
    bool ok;
    EXPECT_EQ(clipmgttest::FileFrames(InClipDirectory("my_clips.library"), &ok),
              (std::multiset<int>{b}));
    EXPECT_EQ(Word(a), 2);

    // After a restart the forged file still counts for nothing.
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(Word(a), 2);
    EXPECT_EQ(Word(b), 2);
    EXPECT_EQ(Word(c), 0);
}

TEST_F(Libraries, ALibraryThatCannotBeReadKeepsItsClipFilesAndTheirFrames) {
    clipMgtBuildLibraryTable();
    const int mine = clipMgtNewLibrary("my clips");
    const int a = frames_[0];
    const std::string shot = ClipFile("my_clips.library", "shot", {a});
    std::ofstream(InClipDirectory("my_clips.library"), std::ios::trunc) << "torn";
    EXPECT_EQ(Raised([&] { clipMgtSelectLibrary(mine); }), 710);
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(Word(a), 2);
    for (int r = 0; r < REEL_MAX; ++r)
        EXPECT_TRUE(Clip[r].empty()) << r;

    // A clip file naming frames outside the partition is refused whole.
    const std::string bad = ClipFile(".library", "bad", {a, 1 << 30});
    EXPECT_EQ(absorbClipFiles(clipMgtLibraryPath(0)), CLIPLIB_READ_FRAMES);
    EXPECT_TRUE(fs::exists(bad));
    EXPECT_EQ(Word(a), 2);
}

TEST_F(Libraries, ResetDeletesEveryLibraryAndClipFile) {
    for (const char* f : {".library", "x.library", "x.library@c@1.clipseg", ".desktop",
                          "y.library.aside-1", "y.library.aside-1.heldset"})
        std::ofstream(InClipDirectory(f)) << "";
    clipMgtResetClipLibraries(partitionDir_.c_str());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(partitionDir_))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // A damaged file set aside is never deleted; the frames its list kept taken are wiped.
    EXPECT_EQ(left, (std::vector<std::string>{".desktop", "y.library.aside-1"}));
    EXPECT_EQ(ClipMgtLibraryCount, 1);
}

TEST_F(Libraries, BackupsListTheClipDirectoryAndRotateOnlyAfterSuccess) {
    std::ofstream(InClipDirectory(".desktop")) << "desk";
    std::ofstream(InClipDirectory("a b.library")) << "lib";
    const std::string first = partitionDir_ + ".bak1.tar", second = partitionDir_ + ".bak2.tar";
    ASSERT_EQ(clipMgtBackupClipDirectory(partitionDir_.c_str()), 0);
    EXPECT_FALSE(fs::exists(second));
    std::string listing;
    if (FILE* p = popen(("tar -tf '" + first + "'").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p))
            listing += line;
        pclose(p);
    }
    EXPECT_NE(listing.find("./.desktop"), std::string::npos) << listing;
    EXPECT_NE(listing.find("./a b.library"), std::string::npos) << listing;
    // The libraries and desktop are private, and so are their backups.
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string firstBytes = testsupport::ReadFile(first);
    ASSERT_EQ(clipMgtBackupClipDirectory(partitionDir_.c_str()), 0);
    EXPECT_EQ(testsupport::ReadFile(second), firstBytes);

    // tar cannot write its archive: a message, and both backups stay as they were.
    const std::string one = testsupport::ReadFile(first), two = testsupport::ReadFile(second);
    fs::create_directories(first + ".new/x");
    EXPECT_EQ(clipMgtBackupClipDirectory(partitionDir_.c_str()), 1);
    EXPECT_NE(std::string(formatMsg(nullptr)).find("Problem backing up clip librarie."),
              std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(first), one);
    EXPECT_EQ(testsupport::ReadFile(second), two);
}

TEST(ClipMgtConfig, DeviceKeyword) {
    struct {
        std::vector<const char*> lines;
        int kind;
        const char* file;
        const char* tape;
    } cases[] = {
        {{}, CLIPMGT_DEVICE_TAPE, "", ""},
        {{"ClipMgtDevice \"File\", \"/arc/one\"", "ClipMgtDevice \"Tape\", \"/dev/st0\""},
         CLIPMGT_DEVICE_FILE,
         "/arc/one",
         "/dev/st0"},
        {{"ClipMgtDevice \"other\", \"x\"", "ClipMgtDevice \"vtr\", \"x\""},
         CLIPMGT_DEVICE_VTR,
         "",
         ""},
    };
    for (auto& c : cases) {
        // A fresh module state for each case is what a program start gives.
        testing::internal::CaptureStdout();
        ClipMgtFileDeviceName[0] = ClipMgtTapeDeviceName[0] = '\0';
        ClipMgtDevice = CLIPMGT_DEVICE_TAPE;
        clipMgtConfigReset();
        for (const char* line : c.lines)
            EXPECT_EQ(clipMgtConfig(line), 1) << line;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ClipMgtDevice, c.kind);
        EXPECT_STREQ(ClipMgtFileDeviceName, c.file);
        EXPECT_STREQ(ClipMgtTapeDeviceName, c.tape);
    }
    EXPECT_EQ(clipMgtConfig("ClipMgtOther \"x\""), 0);
}

class Servers : public Libraries {};

TEST_F(Servers, DesktopFirstThenLibrariesNewestByNameExactIdFirst) {
    MoClip* early = desk_->Clip("shot", 3, {frames_[0]}, 100);
    MoClip* late = desk_->Clip("shot", 7, {frames_[1]}, 200);
    DesktopClipServer desktop;
    EXPECT_EQ(desktop.find(PbUId(0L), "shot"), late);
    EXPECT_EQ(desktop.find(early->who(), "shot"), early);
    EXPECT_EQ(desktop.find(PbUId(0L), ""), nullptr);
    EXPECT_EQ(desktop.lookup(early->who()), early);
    EXPECT_EQ(ClipServer().find(early->who(), "shot"), nullptr);

    // A clip only in a library: the partition server's lookup does not search libraries, its
    // find restores the clip onto reel 18 and registers it.
    clipMgtBuildLibraryTable();
    MoClip* kept = desk_->Clip("kept", 2, {frames_[2]}, 300);
    ASSERT_EQ(clipMgtSaveClipToLibrary(kept), 0);
    const PbUId id = kept->who();
    ReelErase(2);
    PartitionClipServer server(ClipMgtLibraryContext, ClipMgtLibraryCount, ClipMgtLibraryIndex);
    MoClip::setServer(&server);
    MoClipPointer::setServer(&server);
    EXPECT_EQ(server.lookup(PbUId(1, 2, 3)), nullptr);
    MoClip* found = server.find(id, "kept");
    ASSERT_NE(found, nullptr);
    short reel, pos;
    ASSERT_NE(found->getClipStructPtr(reel, pos), nullptr);
    EXPECT_EQ(reel, REEL_OFF_DESKTOP);
    EXPECT_EQ(server.lookup(id), found);
    EXPECT_EQ(ClipMgtLibraryIndex, 0);
    ReelErase(REEL_OFF_DESKTOP);
    server.unregisterAll();
    MoClip::setServer(nullptr);
    MoClipPointer::setServer(nullptr);
}

} // namespace

namespace {

// Clips saved on the desktop and in two libraries, then the volume reopened alone as at a
// restart: every free frame is taken and written, and none of them is a frame of a saved clip,
// whose pixels stay as they were. The same run without the map filler shows the check works.
TEST_F(Libraries, NoFrameOfASavedClipIsHandedOutAfterARestart) {
    clipMgtBuildLibraryTable();
    std::vector<std::string> data;
    for (int f : frames_)
        data.push_back(FrameData(f));
    const std::vector<int> saved = {frames_[0], frames_[1], frames_[2],
                                    frames_[3], frames_[4], frames_[5]};
    desk_->Clip("on the desktop", 0, {saved[0], saved[1]}, 100);
    desk_->Clip("also", 1, {saved[2], saved[0]}, 110);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    MoClip* one = desk_->Clip("in one", 2, {saved[3], saved[4]}, 120);
    clipMgtNewLibrary("one");
    ASSERT_EQ(clipMgtSaveClipToLibrary(one), 0);
    MoClip* two = desk_->Clip("in two", 3, {saved[5]}, 130);
    clipMgtNewLibrary("two");
    ASSERT_EQ(clipMgtSaveClipToLibrary(two), 0);
    resetDevice(ClipMgtLibraryContext);

    struct {
        bool filler;
        bool reused;
    } runs[] = {{false, true}, {true, false}};
    for (auto run : runs) {
        SCOPED_TRACE(run.filler ? "with the filler" : "without the filler");
        Reopen();
        CloseVolume();
        libio::SetPartitionMapFiller(run.filler ? initPartitionFrameRefMap : nullptr);
        ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
        ASSERT_EQ(OpenPartition(0), 0);
        bool reused = false;
        std::vector<int> taken;
        for (int f = allocFreeFrame(); f >= 0; f = allocFreeFrame()) {
            taken.push_back(f);
            reused |= std::find(saved.begin(), saved.end(), f) != saved.end();
        }
        EXPECT_EQ(reused, run.reused);
        if (!run.filler) continue;
        // Every frame taken is written over; the saved clips' frames are read back (with a
        // reference of the reader's own: the desktop's are only shielded).
        libio::PartitionManager* pm = getCurrentPartitionManager();
        auto buf =
            libio::test::AlignedBuffer(pm->getFrameBufferByteSize() + pm->getPackFrameByteSize());
        libio::test::FillPattern(buf.get(), DataBytes(), 999);
        for (int f : taken)
            ASSERT_EQ(pm->WritePackFrame(buf.get(), f, libio::FS_PROXY_NONE, nullptr), 0);
        getCurrentFrameRefMap()->incRef(saved.data(), int(saved.size()));
        for (size_t i = 0; i < saved.size(); ++i)
            EXPECT_EQ(FrameData(saved[i]), data[i]) << "pixels of frame " << saved[i];
    }
}

} // namespace

namespace {

// Runs the work in a forked child with the crash point set, after `prepare` (in the child) when
// given; answers whether the child died of SIGKILL.
bool ForkKilledAt(const char* point, const std::function<void()>& work,
                  const std::function<bool()>& prepare = nullptr) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("ZINTH_CRASH_POINT", point, 1);
        if (prepare && !prepare()) _exit(4);
        try {
            work();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A library add and an absorption killed (SIGKILL, in a second process sharing the arena) at
// their commit points: the library file stays whole, the clip is always held by the library or
// by its clip file (never by neither), and its frames stay referenced after a rebuild.
TEST_F(Libraries, AddAndAbsorptionKilledNeverLoseTheClip) {
    clipMgtBuildLibraryTable();
    clipMgtNewLibrary("my clips");
    resetDevice(ClipMgtLibraryContext);
    const std::string lib = InClipDirectory("my_clips.library");
    auto killedAt = [&](const char* point, const std::function<void()>& work) {
        return ForkKilledAt(point, work);
    };
    bool ok;

    MoClip* clip = desk_->Clip("kept", 4, {frames_[6]}, 400);
    EXPECT_TRUE(killedAt("library-add", [&] { clipMgtSaveClipToLibrary(clip); }));
    EXPECT_TRUE(clipmgttest::FileFrames(lib, &ok).empty());
    EXPECT_TRUE(ok) << "the library is not whole after a killed add";

    // Killed while its library is being written: the clip file is still there.
    const std::string early = ClipFile("my_clips.library", "early", {frames_[8]});
    EXPECT_TRUE(killedAt("library-add", [&] { clipMgtSelectLibrary(1); }));
    EXPECT_TRUE(std::filesystem::exists(early));
    clipMgtSelectLibrary(1); // taken in now
    EXPECT_FALSE(std::filesystem::exists(early));
    resetDevice(ClipMgtLibraryContext);

    const std::string file = ClipFile("my_clips.library", "pushed", {frames_[7]});
    EXPECT_TRUE(killedAt("absorb-commit", [&] { clipMgtSelectLibrary(1); }));
    const std::multiset<int> held = clipmgttest::FileFrames(lib, &ok);
    ASSERT_TRUE(ok) << "the library is not whole after a killed absorption";
    EXPECT_TRUE(held.count(frames_[7]) || std::filesystem::exists(file));

    ASSERT_EQ(Reopen(), 0);
    EXPECT_GE(Word(frames_[7]), 2);
}

} // namespace

namespace {

// Clip files as another program writes them, from the documented layout alone: a python script
// writes each whole under a temporary name and renames it. `count` and `cut` spoil a file: a
// count other than the frames it holds, a file cut short after that many bytes.
struct PyClip {
    PyClip(std::string library, std::string name, std::vector<int> frames,
           std::optional<long long> count = {}, uint32_t magic = CLIP_FILE_MAGIC, int cut = -1)
        : library(std::move(library)), name(std::move(name)), frames(std::move(frames)),
          count(count), magic(magic), cut(cut) {}
    std::string library;
    std::string name;
    std::vector<int> frames;
    std::optional<long long> count; // the number of frames when not given
    uint32_t magic;
    int cut;
};

const char kClipWriter[] = R"(import json, os, struct, sys
for c in json.load(open(sys.argv[1])):
    data = struct.pack(">I", c["magic"]) + c["name"].encode().ljust(1024, b"\0")
    data += struct.pack(">ii", c["time"], c["count"])
    data += b"".join(struct.pack(">i", f) for f in c["frames"])
    if c["cut"] >= 0:
        data = data[:c["cut"]]
    with open(c["path"] + ".part", "wb") as out:
        out.write(data)
    os.rename(c["path"] + ".part", c["path"])
)";

class PythonClipFiles : public Libraries {
protected:
    // Writes the clip files with python; answers their paths.
    std::vector<std::string> Write(const std::vector<PyClip>& clips) {
        std::vector<std::string> paths;
        std::string json = "[";
        for (const PyClip& c : clips) {
            paths.push_back(InClipDirectory(c.library) + "@" + c.name + "@1500.clipseg");
            std::string frames;
            for (int f : c.frames)
                frames += (frames.empty() ? "" : ",") + std::to_string(f);
            json += std::string(json.size() > 1 ? "," : "") + "{\"path\":\"" + paths.back() +
                    "\",\"name\":\"" + c.name +
                    "\",\"time\":1500,\"magic\":" + std::to_string(c.magic) +
                    ",\"count\":" + std::to_string(c.count.value_or((long long)c.frames.size())) +
                    ",\"cut\":" + std::to_string(c.cut) + ",\"frames\":[" + frames + "]}";
        }
        json += "]";
        const std::string script = (tmp_ / "clipwriter.py").string();
        const std::string table = (tmp_ / "clips.json").string();
        testsupport::WriteFile(script, kClipWriter);
        testsupport::WriteFile(table, json);
        std::string out;
        EXPECT_EQ(testsupport::RunProgram({"/usr/bin/python3", script, table}, &out), 0) << out;
        return paths;
    }
    // What `fsvol info`, run beside this process, says holds frame f ("1", "2s", "").
    std::string Held(int f) {
        const std::string out = libio::test::RunFsvol({"info", volume_});
        const std::string key = " " + std::to_string(f) + ":";
        const size_t at = out.find(key);
        if (at == std::string::npos) return "";
        const size_t from = at + key.size();
        return out.substr(from, out.find_first_of(" \n", from) - from);
    }
};

// Each library takes in its own clip files only (the default library never those of a library
// whose name merely follows its own), every frame is then held exactly once, and still once
// after the map is rebuilt from the files.
TEST_F(PythonClipFiles, EachIsTakenIntoItsOwnLibraryOnlyAndEveryFrameIsHeldOnce) {
    clipMgtBuildLibraryTable();
    const int mine = clipMgtNewLibrary("my clips");
    const int similar = clipMgtNewLibrary("my clips 2");
    const int a = frames_[0], b = frames_[1], c = frames_[2], d = frames_[3];
    const std::vector<PyClip> clips = {{".library", "plate", {a}},
                                       {"my_clips.library", "shot", {b, c}},
                                       {"my_clips_2.library", "other", {d}},
                                       {"my_clips.library", "empty", {}}};
    const std::vector<std::string> files = Write(clips);
    struct {
        int library;
        std::vector<bool> left; // which clip files are still waiting afterwards
        std::multiset<int> holds;
    } steps[] = {{0, {false, true, true, true}, {a}},
                 {mine, {false, false, true, false}, {b, c}},
                 {similar, {false, false, false, false}, {d}}};
    for (const auto& step : steps) {
        clipMgtSelectLibrary(step.library);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(fs::exists(files[i]), step.left[i]) << clips[i].name;
        bool ok;
        EXPECT_EQ(clipmgttest::FileFrames(clipMgtLibraryPath(step.library), &ok), step.holds)
            << clipMgtLibraryName(step.library);
    }
    resetDevice(ClipMgtLibraryContext);
    for (int f : {a, b, c, d})
        EXPECT_EQ(Held(f), "1") << f;
    ASSERT_EQ(Reopen(), 0);
    for (int f : {a, b, c, d})
        EXPECT_EQ(Held(f), "1") << "after a restart, frame " << f;
}

// A damaged clip file is refused whole with error 710 and a text that says what is wrong; it
// stays where it is with its frames held, and the library is not touched.
TEST_F(PythonClipFiles, DamagedFilesAreRefusedWholeWith710) {
    clipMgtBuildLibraryTable();
    const int mine = clipMgtNewLibrary("my clips");
    resetDevice(ClipMgtLibraryContext);
    const std::string library = InClipDirectory("my_clips.library");
    const std::string before = testsupport::ReadFile(library);
    const int a = frames_[0];
    const int total = int(getCurrentPartitionManager()->getPartitionTable()->frames);
    struct Case {
        const char* what;
        PyClip clip;
        const char* says;
    } cases[] = {
        {"bad magic", {"my_clips.library", "c", {a}, {}, 0xDEADBEEF}, "magic number"},
        {"short header", {"my_clips.library", "c", {a}, {}, 0xAC1DC0DE, 1000}, "header"},
        {"negative count", {"my_clips.library", "c", {a}, -1}, "header"},
        {"huge count", {"my_clips.library", "c", {a}, 0x7FFFFFFF}, "frame number table"},
        {"more frames counted than held", {"my_clips.library", "c", {a}, 2}, "frame number table"},
        {"frame outside the partition",
         {"my_clips.library", "c", {a, total + 5}},
         "outside the partition"},
        {"reserved frame", {"my_clips.library", "c", {a, 3}}, "frame 3 lies outside"},
        {"repeated frame", {"my_clips.library", "c", {a, a}}, "is listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Write({c.clip})[0];
        EXPECT_EQ(Raised([&] { clipMgtSelectLibrary(mine); }), 710);
        EXPECT_NE(std::string(ERROR_Buffer).find(c.says), std::string::npos) << ERROR_Buffer;
        EXPECT_NE(std::string(ERROR_Buffer).find("my clips"), std::string::npos) << ERROR_Buffer;
        EXPECT_NE(std::string(ERROR_Buffer).find(fs::path(file).filename().string()),
                  std::string::npos)
            << ERROR_Buffer;
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(testsupport::ReadFile(library) == before) << "the library changed";
        EXPECT_EQ(Word(a), 2);
        fs::remove(file);
    }
}

} // namespace

namespace {

// A library add and an absorption killed with SIGKILL at each step of the library's rewrite: in
// a child that shares this process's arena (the live map stays and is checked), and alone (this
// process leaves the volume first; the child is the only one on it and dies there, and the next
// opener rebuilds the map from the files).
class LibrariesKilled : public Libraries {
protected:
    void SetUp() override {
        Libraries::SetUp();
        clipMgtBuildLibraryTable();
        clipMgtNewLibrary("my clips");
        resetDevice(ClipMgtLibraryContext);
        libio::SetPartitionMapFiller(initPartitionFrameRefMap);
    }

    bool KilledAt(const char* point, bool alone, const std::function<void()>& work) {
        if (!alone) return ForkKilledAt(point, work);
        CloseVolume();
        const bool killed = ForkKilledAt(point, work, [&] {
            return OpenVolume(volume_.c_str(), 0, 1, 0) == 0 && OpenPartition(0) == 0;
        });
        EXPECT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
        EXPECT_EQ(OpenPartition(0), 0);
        return killed;
    }

    std::string Library() { return InClipDirectory("my_clips.library"); }

    static constexpr const char* kPoints[] = {"library-add", "library-fsync", "library-rename",
                                              "library-dirsync", "library-release"};
};

TEST_F(LibrariesKilled, AnAddIsOldOrNewOnDiskAndEveryFrameItListsStaysHeld) {
    int n = 0;
    for (bool alone : {false, true})
        for (const char* point : kPoints) {
            SCOPED_TRACE(std::string(point) + (alone ? ", alone" : ", beside a helper"));
            bool ok;
            const std::multiset<int> old = clipmgttest::FileFrames(Library(), &ok);
            const int f = frames_[size_t(10 + n)];
            const std::string name = "clip " + std::to_string(n);
            ++n;
            ClipMgtLibraryIndex = 1;
            // The clip is made on the reels of the process that is killed.
            ASSERT_TRUE(KilledAt(point, alone, [&] {
                // The reference the frame was written with, if a restart dropped it.
                if (Word(f) == 0) getCurrentFrameRefMap()->incRef(&f, 1);
                clipMgtSaveClipToLibrary(desk_->Clip(name.c_str(), 4, {f, f}, 500 + n));
            }));
            const std::multiset<int> onDisk = clipmgttest::FileFrames(Library(), &ok);
            ASSERT_TRUE(ok) << "the library is not whole";
            std::multiset<int> added = old;
            added.insert({f, f});
            EXPECT_TRUE(onDisk == old || onDisk == added) << "neither the old nor the new library";
            // The live map (or the one the next opener rebuilt) holds every frame listed.
            for (int g : onDisk)
                EXPECT_GE(Word(g), 2 * int(onDisk.count(g))) << "frame " << g;
            // Rebuilt from the files alone, the counts are exactly the library's.
            ASSERT_EQ(Reopen(), 0);
            for (int g : onDisk)
                EXPECT_EQ(Word(g), 2 * int(onDisk.count(g))) << "rebuilt, frame " << g;
            if (onDisk == old) {
                EXPECT_EQ(Word(f), 0) << "rebuilt, frame " << f;
            }
        }
}

// Adds killed at random moments in a loop, beside a helper: the library on disk is always whole,
// the live map holds every frame it lists, and the map rebuilt from the files holds each exactly
// as often as the library lists it.
TEST_F(LibrariesKilled, AtRandomMomentsTheLibraryStaysWholeAndHeld) {
    std::mt19937 rng(7);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The child says when its first add is through; the kill comes at a random moment
        // after that, whatever the machine's load.
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            try {
                for (int i = 0; i < 1000; ++i) {
                    const int f = frames_[size_t(20 + i % 20)];
                    clipMgtSaveClipToLibrary(desk_->Clip(("clip " + std::to_string(i)).c_str(), 5,
                                                         {f}, 1000 * round + i));
                    if (i == 0 && write(pipeFds[1], "1", 1) != 1) _exit(4);
                }
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        close(pipeFds[1]);
        char started = 0;
        EXPECT_EQ(read(pipeFds[0], &started, 1), 1) << "the child's first add did not come through";
        close(pipeFds[0]);
        usleep(useconds_t(rng() % 20000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        bool ok;
        const std::multiset<int> onDisk = clipmgttest::FileFrames(Library(), &ok);
        ASSERT_TRUE(ok) << "the library is not whole";
        for (int g : onDisk)
            EXPECT_GE(Word(g), 2 * int(onDisk.count(g))) << "live map, frame " << g;
    }
    bool ok;
    const std::multiset<int> onDisk = clipmgttest::FileFrames(Library(), &ok);
    EXPECT_FALSE(onDisk.empty()) << "no add came through before its kill";
    ASSERT_EQ(Reopen(), 0);
    for (int g : onDisk)
        EXPECT_EQ(Word(g), 2 * int(onDisk.count(g))) << "rebuilt map, frame " << g;
}

// Killed at any step, the next absorption finishes the work: the clip file goes, the library
// lists the clip once, and each frame has exactly the library's one reference, in the map that
// lived on and in the one rebuilt from the files.
TEST_F(LibrariesKilled, AnAbsorptionIsFinishedByTheNextOneAndTakesTheClipInOnce) {
    std::vector<const char*> points(std::begin(kPoints), std::end(kPoints));
    points.push_back("absorb-commit");
    int n = 0;
    for (bool alone : {false, true})
        for (const char* point : points) {
            SCOPED_TRACE(std::string(point) + (alone ? ", alone" : ", beside a helper"));
            const int f = frames_[size_t(10 + n)];
            const std::string file =
                ClipFile("my_clips.library", ("pushed " + std::to_string(n)).c_str(), {f});
            // The clip file's own reference, as its writer leaves it (a restart dropped the
            // reference the frame was written with).
            if (Word(f) == 0) getCurrentFrameRefMap()->incRef(&f, 1);
            ++n;
            ASSERT_TRUE(KilledAt(point, alone, [&] { clipMgtSelectLibrary(1); }));
            bool ok;
            const bool written = clipmgttest::FileFrames(Library(), &ok).count(f) == 1;
            ASSERT_TRUE(ok) << "the library is not whole";
            EXPECT_TRUE(fs::exists(file));
            // What the killed process held for itself stays held in a map that lives on; the
            // next absorption changes the count only by what it does: it replaces the clip
            // file's reference by the library's, or, when the library already lists the clip,
            // only drops the file's.
            const int before = Word(f);
            clipMgtSelectLibrary(1);
            resetDevice(ClipMgtLibraryContext);
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(clipmgttest::FileFrames(Library(), &ok).count(f), 1u);
            EXPECT_EQ(Word(f), before - (written ? 2 : 0)) << "live map, frame " << f;
            ASSERT_EQ(Reopen(), 0);
            EXPECT_EQ(Word(f), 2) << "rebuilt map, frame " << f;
        }
}

} // namespace

namespace {

// With no program on the volume, fsvol is the first opener: it rebuilds the partition's map from
// the clip directory, so a loop writing every frame refuses exactly the frames of the clips
// saved on the desktop and in two libraries, and their pixels read back unchanged.
TEST_F(Libraries, FsvolAsTheFirstOpenerWritesNoFrameOfASavedClip) {
    clipMgtBuildLibraryTable();
    const std::vector<int> saved = {frames_[0], frames_[1], frames_[2], frames_[3], frames_[4]};
    desk_->Clip("on the desktop", 0, {saved[0], saved[1]}, 100);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    MoClip* one = desk_->Clip("in one", 2, {saved[2], saved[3]}, 120);
    clipMgtNewLibrary("one");
    ASSERT_EQ(clipMgtSaveClipToLibrary(one), 0);
    MoClip* two = desk_->Clip("in two", 3, {saved[4], saved[0]}, 130);
    clipMgtNewLibrary("two");
    ASSERT_EQ(clipMgtSaveClipToLibrary(two), 0);
    resetDevice(ClipMgtLibraryContext);

    auto read = [&](int f) {
        const std::string out = (tmp_ / "read.raw").string();
        int rc = 0;
        const std::string said =
            libio::test::RunFsvol({"read", volume_, "0", std::to_string(f), out}, &rc);
        EXPECT_EQ(rc, 0) << said;
        return testsupport::ReadFile(out);
    };
    std::vector<std::string> pixels;
    for (int f : saved)
        pixels.push_back(read(f));
    const std::string frame = (tmp_ / "frame.raw").string();
    testsupport::WriteFile(
        frame, std::string(getCurrentPartitionManager()->getUnpackFrameByteSize(), 'z'));
    const int last = *std::max_element(frames_.begin(), frames_.end()) + 10;
    for (int r = 0; r < REEL_MAX; ++r)
        ReelErase(r);
    CloseVolume();

    const std::string loop = "for f in $(seq 10 " + std::to_string(last) + "); do '" +
                             (testsupport::BinDir() / "fsvol").string() + "' write '" + volume_ +
                             "' 0 '" + frame +
                             "' --frame $f >/dev/null 2>&1 || echo refused $f; done";
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({"/bin/sh", "-c", loop}, &out), 0) << out;
    std::set<int> refused;
    std::istringstream lines(out);
    std::string word;
    for (int f; lines >> word >> f;)
        refused.insert(f);
    EXPECT_EQ(refused, std::set<int>(saved.begin(), saved.end())) << out;
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_TRUE(read(saved[i]) == pixels[i]) << "pixels of frame " << saved[i];
    ASSERT_EQ(Reopen(), 0);
}

// A torn desktop or library file keeps the partition closed, for the first opener in another
// process as for this one, with a message naming the file and the backups to restore it from;
// once the file is whole again the partition opens with its frames held.
TEST_F(Libraries, ATornDesktopOrLibraryKeepsThePartitionClosedAndNamesTheBackups) {
    clipMgtBuildLibraryTable();
    desk_->Clip("on the desktop", 0, {frames_[0]}, 100);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    MoClip* kept = desk_->Clip("kept", 2, {frames_[1]}, 120);
    clipMgtNewLibrary("my clips");
    ASSERT_EQ(clipMgtSaveClipToLibrary(kept), 0);
    resetDevice(ClipMgtLibraryContext);
    struct {
        std::string file;
        int frame;
        int word;
    } cases[] = {{InClipDirectory(".desktop"), frames_[0], 1},
                 {InClipDirectory("my_clips.library"), frames_[1], 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string whole = testsupport::ReadFile(c.file);
        testsupport::WriteFile(c.file, whole.substr(0, whole.size() / 2));
        EXPECT_NE(Reopen(), 0);
        CloseVolume();
        int rc = 0;
        const std::string out = libio::test::RunFsvol(
            {"read", volume_, "0", std::to_string(c.frame), (tmp_ / "f").string()}, &rc);
        EXPECT_NE(rc, 0);
        for (const std::string& named :
             {c.file, partitionDir_ + ".bak1.tar", partitionDir_ + ".bak2.tar"})
            EXPECT_NE(out.find(named), std::string::npos) << named << " not in: " << out;
        testsupport::WriteFile(c.file, whole);
        ASSERT_EQ(Reopen(), 0);
        EXPECT_EQ(Word(c.frame), c.word);
    }
}

// One damaged file (a flipped bit in the desktop, a clip file shorter than its count says, an
// empty library) keeps the partition closed; fsvol check and framepush, as first openers, name
// that file and the backups, and framepush pushes nothing.
TEST_F(Libraries, ADamagedFileIsNamedByFsvolCheckAndFramepush) {
    clipMgtBuildLibraryTable();
    desk_->Clip("on the desktop", 0, {frames_[0]}, 100);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    resetDevice(ClipMgtLibraryContext);
    const std::string clipFile = ClipFile(".library", "short", {frames_[1], frames_[2]});
    const std::string library = InClipDirectory("empty.library"); // made empty in its case
    const fs::path home = tmp_ / "home";
    fs::create_directories(home / "cfg");
    testsupport::WriteFile(home / "cfg/default.cfg",
                           "Video PAL\nFrameStore \"" + volume_ + "\", \"Archive\", 16\n");
    setenv("ZINTH_HOME", home.c_str(), 1);
    const std::string pictures = (tmp_ / "none_%04d.rgb").string();
    struct Case {
        std::string file;
        std::string (*damage)(std::string whole);
    } cases[] = {
        {InClipDirectory(".desktop"),
         [](std::string w) {
             w[w.size() / 2] = char(w[w.size() / 2] ^ 0x10);
             return w;
         }},
        {clipFile, [](std::string w) { return w.substr(0, w.size() - 4); }},
        {library, [](std::string) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string whole = c.file == library ? "" : testsupport::ReadFile(c.file);
        testsupport::WriteFile(c.file, c.damage(whole));
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        CloseVolume();
        int rc = 0;
        const std::string checked = libio::test::RunFsvol({"check", volume_, "Archive"}, &rc);
        EXPECT_EQ(rc, 1) << checked;
        std::string pushed;
        EXPECT_NE(
            testsupport::RunProgram(
                {(testsupport::BinDir() / "framepush").string(), "pushed", pictures}, &pushed),
            0);
        for (const std::string& named : {"refused " + c.file, partitionDir_ + ".bak1.tar"})
            EXPECT_NE(checked.find(named), std::string::npos) << named << " not in: " << checked;
        EXPECT_NE(pushed.find(c.file + "\""), std::string::npos) << pushed;
        EXPECT_NE(pushed.find("nothing is pushed"), std::string::npos) << pushed;
        if (c.file == library)
            fs::remove(library);
        else
            testsupport::WriteFile(c.file, whole);
        EXPECT_EQ(Reopen(), 0);
    }
    unsetenv("ZINTH_HOME");
}

// Temporaries of saves and of clip-file writers never go into a backup; a link planted where
// the backup is made is not written through.
TEST_F(Libraries, BackupsLeaveTemporariesOutAndFollowNoLink) {
    std::ofstream(InClipDirectory(".desktop")) << "desk";
    for (const char* t : {".clipseg-4242.tmp", ".desktop.tmp", ".status.tmp", ".library.new"})
        std::ofstream(InClipDirectory(t)) << "half";
    const std::string first = partitionDir_ + ".bak1.tar";
    const std::string target = (tmp_ / "elsewhere").string();
    testsupport::WriteFile(target, "not a backup");
    fs::create_symlink(target, first + ".new");
    ASSERT_EQ(clipMgtBackupClipDirectory(partitionDir_.c_str()), 0);
    EXPECT_EQ(testsupport::ReadFile(target), "not a backup");
    std::string listing;
    if (FILE* p = popen(("tar -tf '" + first + "'").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p))
            listing += line;
        pclose(p);
    }
    EXPECT_NE(listing.find("./.desktop\n"), std::string::npos) << listing;
    for (const char* t : {".tmp", ".new"})
        EXPECT_EQ(listing.find(t), std::string::npos) << listing;
}

// tar cannot write beside the clip directory (its parent is not writable): the message shows,
// and both older backups stay as they were.
TEST_F(Libraries, ABackupThatCannotBeWrittenLeavesTheOlderBackups) {
    std::ofstream(InClipDirectory(".desktop")) << "desk";
    ASSERT_EQ(clipMgtBackupClipDirectory(partitionDir_.c_str()), 0);
    ASSERT_EQ(clipMgtBackupClipDirectory(partitionDir_.c_str()), 0);
    const std::string first = partitionDir_ + ".bak1.tar", second = partitionDir_ + ".bak2.tar";
    const std::string one = testsupport::ReadFile(first), two = testsupport::ReadFile(second);
    const fs::path parent = fs::path(partitionDir_).parent_path();
    const fs::perms was = fs::status(parent).permissions();
    fs::permissions(parent, fs::perms::owner_read | fs::perms::owner_exec);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        clipmgttest::DropPermissionOverrides();
        const int rc = clipMgtBackupClipDirectory(partitionDir_.c_str());
        const bool said =
            std::string(formatMsg(nullptr)).find("Problem backing up clip librarie.") !=
            std::string::npos;
        _exit(rc == 1 && said ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    fs::permissions(parent, was);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the backup did not fail with its message";
    EXPECT_TRUE(testsupport::ReadFile(first) == one);
    EXPECT_TRUE(testsupport::ReadFile(second) == two);
    EXPECT_FALSE(fs::exists(first + ".new"));
}

// A desktop save and a library add that cannot write (the clip directory is not writable, or the
// disk is full) fail with a text that says why; the previous desktop and library stay on disk
// as they were, with their frames shielded and held.
TEST_F(Libraries, SavesThatCannotWriteKeepThePreviousDesktopAndLibrary) {
    clipMgtBuildLibraryTable();
    desk_->Clip("on the desktop", 0, {frames_[0], frames_[1]}, 100);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    MoClip* kept = desk_->Clip("kept", 2, {frames_[2]}, 120);
    const int mine = clipMgtNewLibrary("my clips");
    ASSERT_EQ(clipMgtSaveClipToLibrary(kept), 0);
    resetDevice(ClipMgtLibraryContext);
    MoClip* more = desk_->Clip("more", 3, {frames_[3], frames_[4]}, 130);
    const std::string desktopPath = clipMgtDesktopPath();
    const std::string libraryPath = InClipDirectory("my_clips.library");
    const std::string desktop = testsupport::ReadFile(desktopPath);
    const std::string library = testsupport::ReadFile(libraryPath);
    const std::vector<std::string> filesBefore = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(partitionDir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }();

    struct {
        const char* what;
        bool full;
        const char* reason;
    } limits[] = {{"an unwritable clip directory", false, "Permission denied"},
                  {"a full disk", true, "File too large"}};
    struct {
        const char* what;
        std::function<std::string()> save; // the text of the failure, or what went wrong
    } saves[] = {
        {"desktop save",
         [] {
             const int n = Raised([] { clipMgtSaveDesktop(); });
             if (n != 710) return "no error 710 but " + std::to_string(n);
             return std::string(ClipMgtMsgArea); // the text error 710 shows
         }},
        {"library add",
         [&] {
             ClipMgtLibraryIndex = mine;
             if (clipMgtSaveClipToLibrary(more) != 1) return std::string("the add succeeded");
             return std::string(formatMsg(nullptr));
         }},
    };
    const std::string report = (tmp_ / "report").string();
    for (const auto& limit : limits)
        for (const auto& save : saves) {
            SCOPED_TRACE(std::string(save.what) + " with " + limit.what);
            const fs::perms was = fs::status(partitionDir_).permissions();
            if (!limit.full)
                fs::permissions(partitionDir_, fs::perms::owner_read | fs::perms::owner_exec);
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                if (limit.full) {
                    std::signal(SIGXFSZ, SIG_IGN);
                    const rlimit small = {2048 + 512, RLIM_INFINITY};
                    setrlimit(RLIMIT_FSIZE, &small);
                } else {
                    clipmgttest::DropPermissionOverrides();
                }
                testsupport::WriteFile(report, save.save());
                _exit(0);
            }
            int status = -1;
            waitpid(pid, &status, 0);
            fs::permissions(partitionDir_, was);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const std::string said = testsupport::ReadFile(report);
            EXPECT_NE(said.find(limit.reason), std::string::npos) << said;
            if (std::string(save.what) == "desktop save")
                EXPECT_NE(said.find("THE PREVIOUS DESKTOP IS KEPT"), std::string::npos) << said;
            else
                EXPECT_NE(said.find("my clips"), std::string::npos) << said;
            EXPECT_TRUE(testsupport::ReadFile(desktopPath) == desktop) << "the desktop changed";
            EXPECT_TRUE(testsupport::ReadFile(libraryPath) == library) << "the library changed";
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(partitionDir_))
                names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, filesBefore) << "a temporary file was left";
            for (int f : {frames_[0], frames_[1]})
                EXPECT_EQ(Word(f) & 1, 1) << "desktop frame " << f << " unshielded";
            EXPECT_GE(Word(frames_[2]), 2 * 2) << "library frame unheld";
        }
}

} // namespace
