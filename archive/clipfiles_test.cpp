// Clip files and the partition map rebuild: the file's bytes as other programs write them,
// files refused whole for every kind of damage, segment paths, and a partition reopened from
// its libraries, desktop and clip files with each frame counted exactly as those files hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/archivevolume.h"
#include "archive/clipfiles.h"
#include "archive/cliplibdevice.h"
#include "archive/setaside.h"
#include "testsupport/testsupport.h"

namespace {

std::string BE32(uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A clip file's bytes: magic, name, time, count, frames.
std::string ClipBytes(uint32_t magic, const std::string& name, int32_t time, int32_t count,
                      const std::vector<int32_t>& frames) {
    std::string s = BE32(magic);
    std::string n(CLIP_FILE_NAME_BYTES, '\0');
    n.replace(0, name.size(), name);
    s += n + BE32(uint32_t(time)) + BE32(uint32_t(count));
    for (int32_t f : frames)
        s += BE32(uint32_t(f));
    return s;
}

VideoSegInfo Record(const std::string& library, const char* name, int32_t time,
                    std::vector<int32_t>& frames) {
    VideoSegInfo r = {};
    std::snprintf(r.libraryPath, sizeof r.libraryPath, "%s", library.c_str());
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.creationTime = time;
    r.nbFrames = int32_t(frames.size());
    r.frames = frames.data();
    return r;
}

TEST(ClipFile, WrittenBytesAreTheDocumentedLayoutAndReadBack) {
    testsupport::TempDir tmp;
    const std::string lib = (tmp / "my_clips.library").string();
    std::vector<int32_t> frames = {12, 11, 12, 4000};
    VideoSegInfo r = Record(lib, "shot", 1700000000, frames);
    ASSERT_EQ(writeClipFile(r), 0);
    const std::string path = lib + "@shot@1700000000.clipseg";
    EXPECT_EQ(testsupport::ReadFile(path), ClipBytes(0xAC1DC0DE, "shot", 1700000000, 4, frames));
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    VideoSegInfo* back = nullptr;
    ASSERT_EQ(readClipFile(path.c_str(), back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->libraryPath, lib.c_str());
    EXPECT_STREQ(back->name, "shot");
    EXPECT_EQ(back->creationTime, 1700000000);
    EXPECT_EQ(std::vector<int32_t>(back->frames, back->frames + back->nbFrames), frames);
    EXPECT_EQ(back->width, 0);
    EXPECT_EQ(back->description, nullptr);
    deleteVideoSegInfo(back);
    EXPECT_EQ(back, nullptr);

    // An empty clip is a valid clip file.
    std::vector<int32_t> none;
    VideoSegInfo e = Record(lib, "empty", 5, none);
    ASSERT_EQ(writeClipFile(e), 0);
    ASSERT_EQ(readClipFile((lib + "@empty@5.clipseg").c_str(), back), 0);
    EXPECT_EQ(back->nbFrames, 0);
    deleteVideoSegInfo(back);
}

TEST(ClipFile, DamagedFilesAreRefusedWhole) {
    testsupport::TempDir tmp;
    const std::string good = ClipBytes(0xAC1DC0DE, "c", 1, 2, {20, 21});
    struct Case {
        const char* what;
        std::string bytes;
        int code;
        const char* text;
    } cases[] = {
        {"bad magic", ClipBytes(0xDEADBEEF, "c", 1, 2, {20, 21}), 10,
         "Invalid clip file magic number."},
        {"short header", good.substr(0, 1000), 11,
         "Cannot read the clip file header: the file is too short."},
        {"negative count", ClipBytes(0xAC1DC0DE, "c", 1, -1, {}), 11,
         "Cannot read the clip file header: Invalid argument."},
        {"huge count", ClipBytes(0xAC1DC0DE, "c", 1, 0x7FFFFFFF, {20, 21}), 12,
         "Cannot read the clip file frame number table: the file is too short."},
        {"table cut short", good.substr(0, good.size() - 2), 12,
         "Cannot read the clip file frame number table: the file is too short."},
        {"more frames than counted", ClipBytes(0xAC1DC0DE, "c", 1, 1, {20, 21}), 12,
         "Cannot read the clip file frame number table: Invalid argument."},
    };
    for (const Case& c : cases) {
        const std::string path = (tmp / "lib.library@c@1.clipseg").string();
        testsupport::WriteFile(path, c.bytes);
        VideoSegInfo* info = nullptr;
        EXPECT_EQ(readClipFile(path.c_str(), info), c.code) << c.what;
        EXPECT_EQ(info, nullptr) << c.what;
        EXPECT_STREQ(getClipLibMgtError(c.code), c.text) << c.what;
    }
    VideoSegInfo* info = nullptr;
    EXPECT_EQ(readClipFile((tmp / "missing@c@1.clipseg").string().c_str(), info), 8);
    EXPECT_STREQ(getClipLibMgtError(8), "Cannot open the clip file: No such file or directory.");

    // A creation that fails leaves nothing behind.
    std::vector<int32_t> frames = {20};
    VideoSegInfo r = Record((tmp / "absent" / "x.library").string(), "c", 1, frames);
    EXPECT_EQ(writeClipFile(r), 7);
}

// A clip file is always a new file of its own: a link planted at its name is refused and its
// target left alone; publishing leaves no temporary behind.
TEST(ClipFile, WritersNeverFollowALinkOrLeaveATemporary) {
    testsupport::TempDir tmp;
    const std::string lib = (tmp / ".library").string();
    const std::string target = (tmp / "elsewhere").string();
    testsupport::WriteFile(target, "not a clip");
    std::vector<int32_t> frames = {20, 21};
    VideoSegInfo r = Record(lib, "shot", 42, frames);
    std::filesystem::create_symlink(target, lib + "@shot@42.clipseg");
    EXPECT_EQ(writeClipFile(r), CLIPLIB_CREATE_CLIP_FILE);
    EXPECT_EQ(testsupport::ReadFile(target), "not a clip");

    // Publishing takes the next second rather than the planted name, and leaves only its file.
    ASSERT_EQ(publishClipFile(r), 0);
    EXPECT_EQ(r.creationTime, 43);
    EXPECT_EQ(testsupport::ReadFile(target), "not a clip");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".library@shot@42.clipseg",
                                               ".library@shot@43.clipseg", "elsewhere"}));
}

TEST(ClipFile, SegmentPathsAndErrorTexts) {
    struct Case {
        const char* path;
        int rc;
        const char *library, *name, *date;
    } cases[] = {
        {"lib@name", 0, "lib", "name", ""},
        {"lib@na@me@date", 0, "lib", "na@me", "date"},
        {"/p/x.library@clip@", 0, "/p/x.library", "clip", ""},
        {"lib", 4, "", "", ""},
    };
    for (const Case& c : cases) {
        char l[1024], n[1024], d[1024];
        EXPECT_EQ(chopSegPath(c.path, l, n, d), c.rc) << c.path;
        EXPECT_STREQ(l, c.library) << c.path;
        EXPECT_STREQ(n, c.name) << c.path;
        EXPECT_STREQ(d, c.date) << c.path;
    }
    EXPECT_STREQ(getClipLibMgtError(0), "Function successful.");
    EXPECT_STREQ(getClipLibMgtError(15), "Unknown error number.");
    EXPECT_STREQ(getClipLibMgtError(-1), "Unknown error number.");
    VideoSegInfo* info = nullptr;
    EXPECT_EQ(getVideoSegInfo("nolibrary", info), 4);
    EXPECT_EQ(getVideoSegInfo("/nonexistent/x.library@clip", info), 2);
}

class MapRebuildTest : public archivetest::VolumeFixture {
protected:
    void TearDown() override {
        libio::SetPartitionMapFiller(nullptr);
        archivetest::VolumeFixture::TearDown();
    }

    // An archive file in the clip directory holding one clip per frame list.
    void Library(const std::string& name, const std::vector<std::vector<long>>& clips,
                 int desktop) {
        const std::string path = partitionDir_ + "/" + name;
        ClipLibDevice* dev = ClipLibDevice::open(path.c_str(), 1, getCurrentFrameRefMap(), desktop);
        ASSERT_NE(dev, nullptr);
        Archive* a =
            Archive::format(*dev, 64, 48, 130, name.c_str(), "Clip Library", "", 0, nullptr);
        ASSERT_NE(a, nullptr);
        int i = 0;
        for (const auto& frames : clips) {
            auto* seg = new VideoArchiveSeg(PbUId(), ("clip" + std::to_string(i)).c_str(), "",
                                            "a description", 1000 + i);
            ++i;
            auto* t = new long[frames.size()];
            std::copy(frames.begin(), frames.end(), t);
            seg->setFrames(t, long(frames.size()), VideoArchiveSeg::SEQ_CLIP);
            ArchiveSeg* segs[1] = {seg};
            ASSERT_TRUE(a->add(segs, 1, nullptr).ok()) << (const char*)Archive::status.info();
        }
        ASSERT_TRUE(a->update().ok());
        delete a;
        delete dev;
    }

    void ClipFile(const std::string& library, const char* name, std::vector<int32_t> frames) {
        VideoSegInfo r = Record(partitionDir_ + "/" + library, name, 77, frames);
        ASSERT_EQ(writeClipFile(r), 0);
    }

    // Closes the volume (the arena goes with its last user) and opens partition 0 afresh, so
    // that its map is rebuilt by the filler; answers OpenPartition's result.
    int Reopen() {
        CloseVolume();
        libio::SetPartitionMapFiller(initPartitionFrameRefMap);
        EXPECT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
        return OpenPartition(0);
    }

    // Partition 0 of 64 x 48 frames at depth 130, written to the volume so that it can be
    // reopened, with its clip directory.
    void Make() {
        Partition(64, 48, 130);
        ASSERT_EQ(WriteVolumeHeaderL(), 0);
        std::filesystem::create_directories(partitionDir_);
    }

    int Word(int f) { return getCurrentFrameRefMap()->getWord(f); }
};

TEST_F(MapRebuildTest, LibrariesReferenceDesktopShieldsClipFilesReference) {
    Make();
    const int a = PatternFrame(1), b = PatternFrame(2), c = PatternFrame(3), d = PatternFrame(4),
              e = PatternFrame(5), loose = PatternFrame(6);
    Library(".library", {{a, b}, {a}}, 0);
    Library("my_clips.library", {{b}}, 0);
    Library(".desktop", {{c, a}}, 1);
    Library(".desktop_autosave", {{e}}, 1); // not a source of the map
    ClipFile("my_clips.library", "shot", {d, e});
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(Word(a), 2 * 2 + 1); // two library entries and the desktop's shield
    EXPECT_EQ(Word(b), 2 * 2);
    EXPECT_EQ(Word(c), 1);
    EXPECT_EQ(Word(d), 2);
    EXPECT_EQ(Word(e), 2);
    EXPECT_EQ(Word(loose), 0);
    EXPECT_NE(allocFreeFrame(), a);

    // Another process sees the same map while this one keeps it, and lists the clips.
    const std::string info = libio::test::RunFsvol({"info", volume_});
    EXPECT_NE(info.find(" " + std::to_string(d) + ":1"), std::string::npos) << info;
    const std::string list = libio::test::RunFsvol({"segments", volume_, "0"});
    EXPECT_NE(list.find("LIBRARY " + partitionDir_ + "/my_clips.library"), std::string::npos)
        << list;
    EXPECT_NE(list.find("clip0                  "), std::string::npos) << list;
    EXPECT_NE(list.find("a description"), std::string::npos) << list;
    EXPECT_NE(list.find("shot                   2 frames"), std::string::npos) << list;

    // The clip of a library, found by its segment path.
    VideoSegInfo* seg = nullptr;
    ASSERT_EQ(getVideoSegInfo((partitionDir_ + "/.library@clip0").c_str(), seg), 0);
    EXPECT_EQ(std::vector<int32_t>(seg->frames, seg->frames + seg->nbFrames),
              (std::vector<int32_t>{a, b}));
    EXPECT_EQ(seg->width, 64);
    EXPECT_EQ(seg->depth, 130);
    EXPECT_STREQ(seg->description, "a description");
    deleteVideoSegInfo(seg);
    EXPECT_EQ(getVideoSegInfo((partitionDir_ + "/.library@nothere").c_str(), seg), 5);
}

TEST_F(MapRebuildTest, OnlyTheDesktopShieldsAndNothingIsReferenced) {
    Make();
    const int a = PatternFrame(1);
    Library(".desktop", {{a}}, 1);
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(Word(a), 1);
}

TEST_F(MapRebuildTest, AnUnreadableClipFileKeepsThePartitionClosedAndCountsNothing) {
    Make();
    const int a = PatternFrame(1);
    struct Case {
        const char* what;
        std::string file;
        std::string bytes;
    } cases[] = {
        {"bad magic", ".library@c@1.clipseg", ClipBytes(0, "c", 1, 1, {a})},
        {"truncated frame table", ".library@c@1.clipseg", ClipBytes(0xAC1DC0DE, "c", 1, 3, {a})},
        {"no @ in the name", "stray.clipseg", ClipBytes(0xAC1DC0DE, "c", 1, 1, {a})},
    };
    for (const Case& c : cases) {
        const std::string path = partitionDir_ + "/" + c.file;
        testsupport::WriteFile(path, c.bytes);
        EXPECT_NE(Reopen(), 0) << c.what;
        // The first opener in another process refuses it too, and says which file.
        CloseVolume();
        int rc = 0;
        const std::string out = libio::test::RunFsvol(
            {"read", volume_, "0", std::to_string(a), (tmp_ / "f").string()}, &rc);
        EXPECT_NE(rc, 0) << c.what;
        EXPECT_NE(out.find(path), std::string::npos) << c.what << ": " << out;
        ASSERT_EQ(std::remove(path.c_str()), 0);
    }
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(Word(a), 0);
}

// A clip file whose frames cannot be trusted is refused on its own: named, none of its frames
// taken, the partition open; no frame is ever counted for two clips.
TEST_F(MapRebuildTest, AForgedClipFileIsRefusedAloneAndNoFrameCountsTwice) {
    Make();
    const int a = PatternFrame(1), b = PatternFrame(2), c = PatternFrame(3), d = PatternFrame(4),
              e = PatternFrame(5), f = PatternFrame(6);
    const int total = int(getCurrentPartitionManager()->getPartitionTable()->frames);
    Library(".library", {{a, b}}, 0);
    Library(".desktop", {{f}}, 1);
    ClipFile(".library", "first", {c, d});
    struct Case {
        const char* what;
        std::vector<int32_t> frames;
        std::string why;
    } cases[] = {
        {"frame past the partition", {e, total}, "lies outside the partition"},
        {"reserved frame", {e, 9}, "frame 9 lies outside the partition"},
        {"repeated frame", {e, e}, "is listed twice"},
        {"a library's frame", {e, b}, "frame " + std::to_string(b) + " belongs to another clip"},
        {"the desktop's frame", {f}, "frame " + std::to_string(f) + " belongs to another clip"},
        {"an earlier clip file's frame", {d, e}, "belongs to another clip"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // "zz" sorts after "first": the earlier clip file keeps its frames.
        const std::string path = partitionDir_ + "/.library@zz@1.clipseg";
        testsupport::WriteFile(path,
                               ClipBytes(0xAC1DC0DE, "zz", 1, int32_t(k.frames.size()), k.frames));
        testing::internal::CaptureStderr();
        ASSERT_EQ(Reopen(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Clip file \"" + path + "\" is refused"), std::string::npos) << err;
        EXPECT_NE(err.find(k.why), std::string::npos) << err;
        EXPECT_EQ(Word(a), 2);
        EXPECT_EQ(Word(b), 2);
        EXPECT_EQ(Word(c), 2);
        EXPECT_EQ(Word(d), 2);
        EXPECT_EQ(Word(e), 0); // not taken
        EXPECT_EQ(Word(f), 1);
        std::vector<std::pair<std::string, std::string>> refused;
        EXPECT_EQ(clipFilesRefused(partitionDir_.c_str(), total, &refused), 0);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].first, path);
        ASSERT_EQ(std::remove(path.c_str()), 0);
    }
}

// What an absorption cut short leaves (the library holds the clip, its clip file is still
// there) is no forgery: it is counted as before, and the absorption deletes it.
TEST_F(MapRebuildTest, TheClipFileOfAnAbsorptionCutShortIsKept) {
    Make();
    const int a = PatternFrame(1), b = PatternFrame(2);
    Library(".library", {{a, b}}, 0); // clip0, created at 1000
    testsupport::WriteFile(partitionDir_ + "/.library@clip0@1000.clipseg",
                           ClipBytes(0xAC1DC0DE, "clip0", 1000, 2, {a, b}));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_EQ(Word(a), 4);
}

// Temporaries of clip-file writers that died are removed by the next rebuild; a live writer's
// stays.
TEST_F(MapRebuildTest, DeadWritersTemporariesGoAtTheNextRebuild) {
    Make();
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string gone = partitionDir_ + "/.clipseg-" + std::to_string(dead) + ".tmp";
    const std::string live = partitionDir_ + "/.clipseg-" + std::to_string(getpid()) + ".tmp";
    testsupport::WriteFile(gone, "half a clip file");
    testsupport::WriteFile(live, "being written");
    ASSERT_EQ(Reopen(), 0);
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(live));
}

TEST_F(MapRebuildTest, AnUnreadableLibraryOrDirectoryKeepsThePartitionClosed) {
    Make();
    testsupport::WriteFile(partitionDir_ + "/torn.library", std::string(3000, 'x'));
    EXPECT_NE(Reopen(), 0);
    std::filesystem::remove(partitionDir_ + "/torn.library");
    ASSERT_EQ(Reopen(), 0);
    // A clip directory that is not a directory cannot be scanned; one never made holds nothing.
    CloseVolume();
    std::filesystem::remove_all(partitionDir_);
    ASSERT_EQ(Reopen(), 0);
    CloseVolume();
    testsupport::WriteFile(partitionDir_, "not a directory");
    EXPECT_NE(Reopen(), 0);
}

// A damaged library costs only itself: the operator restores it from a backup of the clip
// directory or starts without it, with fsvol as with the program. Either way the damaged file
// is kept aside, unchanged, and no frame its clips may hold is given to new work: those its
// backup lists, and one it gained since the backup (written later, held by nothing else). A
// frame written before the backup that nothing holds is free again.
class DamagedFileTest : public MapRebuildTest {
protected:
    struct Frames {
        int a, b, c, gained, old;
    };
    // shots.library holding {a b} {c} when the backup is taken, then gaining a clip of one frame
    // written after it; then emptied, as a failed write leaves it.
    Frames DamagedLibrary() {
        Make();
        Frames f = {PatternFrame(1), PatternFrame(2), PatternFrame(3), 0, PatternFrame(4)};
        const libio::FrameId then(1, uint32_t(time(nullptr) - 1000), 0);
        EXPECT_EQ(getCurrentPartitionManager()->updateFrameId(f.old, then), 0);
        Library("shots.library", {{f.a, f.b}, {f.c}}, 0);
        const std::string library = partitionDir_ + "/shots.library";
        const timeval past[2] = {{time(nullptr) - 10, 0}, {time(nullptr) - 10, 0}};
        EXPECT_EQ(utimes(library.c_str(), past), 0);
        EXPECT_EQ(testsupport::RunProgram(
                      {"tar", "-C", partitionDir_, "-cf", partitionDir_ + ".bak1.tar", "."}),
                  0);
        backedUp_ = testsupport::ReadFile(library);
        f.gained = PatternFrame(5);
        std::remove(library.c_str());
        Library("shots.library", {{f.a, f.b}, {f.c}, {f.gained}}, 0);
        testsupport::WriteFile(library, "");
        EXPECT_NE(Reopen(), 0);
        CloseVolume();
        return f;
    }
    // The file set aside beside the clip directory's files: its one ".aside-" name.
    std::vector<std::string> Aside() const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(partitionDir_)) {
            const std::string n = e.path().filename().string();
            if (n.find(".aside-") != std::string::npos && n.find(".heldset") == std::string::npos)
                found.push_back(e.path().string());
        }
        return found;
    }
    // Every frame a new clip could take now.
    std::vector<int> AllFree() {
        std::vector<int> taken;
        for (int f; getNbFreeFrames() > 0 && (f = allocFreeFrame()) >= 0;)
            taken.push_back(f);
        return taken;
    }
    std::string backedUp_;
};

TEST_F(DamagedFileTest, RestoringOrStartingWithoutKeepsTheFileAndEveryFrameItMayHold) {
    struct {
        std::vector<std::string> command;
        bool restored;
    } const cases[] = {{{"set-aside"}, false}, {{"restore", "--backup", "1"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0]);
        std::filesystem::remove_all(partitionDir_);
        std::filesystem::remove(partitionDir_ + ".bak1.tar");
        const Frames f = DamagedLibrary();
        std::vector<std::string> args = {c.command[0], volume_, "0", "shots.library"};
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        int rc = -1;
        const std::string said = libio::test::RunFsvol(args, &rc);
        ASSERT_EQ(rc, 0) << said;
        EXPECT_NE(said.find("set aside as"), std::string::npos) << said;
        ASSERT_EQ(Reopen(), 0);
        const std::vector<std::string> aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testsupport::ReadFile(aside[0]), "");
        const std::string library = partitionDir_ + "/shots.library";
        EXPECT_EQ(std::filesystem::exists(library), c.restored);
        if (c.restored) {
            EXPECT_EQ(testsupport::ReadFile(library), backedUp_);
            EXPECT_GE(Word(f.a) >> 1, 2); // the library's reference and the held one
        }
        const std::vector<int> free = AllFree();
        for (int held : {f.a, f.b, f.c, f.gained})
            EXPECT_EQ(std::count(free.begin(), free.end(), held), 0) << held;
        EXPECT_EQ(std::count(free.begin(), free.end(), f.old), 1);
        CloseVolume();
    }
}

// What cannot be done leaves everything as it was: a backup without the file, a file that is
// not there; a held-frames list that cannot be read keeps the partition closed as the file did.
TEST_F(DamagedFileTest, RefusedRepairsChangeNothingAndADamagedHeldListKeepsThePartitionClosed) {
    DamagedLibrary();
    int rc = 0;
    std::string said =
        libio::test::RunFsvol({"restore", volume_, "0", "shots.library", "--backup", "2"}, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(said.find("holds no readable copy"), std::string::npos) << said;
    said = libio::test::RunFsvol({"set-aside", volume_, "0", "other.library"}, &rc);
    EXPECT_EQ(rc, 1);
    // Only the files the partition's map is built from, and only in its clip directory.
    for (const char* name : {".frameidmap", "../Archive", ".."}) {
        said = libio::test::RunFsvol({"set-aside", volume_, "0", name}, &rc);
        EXPECT_EQ(rc, 1) << name;
        EXPECT_NE(said.find("is not a library"), std::string::npos) << said;
    }
    EXPECT_TRUE(Aside().empty());
    EXPECT_EQ(testsupport::ReadFile(partitionDir_ + "/shots.library"), "");

    said = libio::test::RunFsvol({"set-aside", volume_, "0", "shots.library"}, &rc);
    ASSERT_EQ(rc, 0) << said;
    const std::string held = Aside().at(0) + ".heldset";
    std::string list = testsupport::ReadFile(held);
    testsupport::WriteFile(held, list.substr(0, list.size() - 2));
    EXPECT_NE(Reopen(), 0);
    EXPECT_STREQ(partitionRefusedFile(), held.c_str());
    CloseVolume();
    said = libio::test::RunFsvol({"check", volume_, "0"}, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(said.find("refused " + held), std::string::npos) << said;
}

// What else is known of a damaged file's frames: the desktop's auto-save copy, and the frames a
// clip file shorter than its count still lists. Without the slots' times (no recent frame is
// looked for) exactly those are kept taken; a frame no file names stays free.
TEST_F(DamagedFileTest, TheDesktopsAutoSaveCopyAndAShortClipFilesFramesStayTaken) {
    Make();
    const int a = PatternFrame(1), b = PatternFrame(2), c = PatternFrame(3),
              loose = PatternFrame(4);
    Library(".desktop_autosave", {{a}}, 1);
    struct {
        const char* file;
        std::string damaged;
        std::vector<int> kept;
    } const cases[] = {
        {".desktop", "", {a}},
        {".library@short@1.clipseg", ClipBytes(CLIP_FILE_MAGIC, "short", 1, 3, {b, c}), {b, c}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        const std::string path = partitionDir_ + "/" + k.file;
        testsupport::WriteFile(path, k.damaged);
        const int nb = int(getCurrentPartitionManager()->getPartitionTable()->frames);
        std::string how;
        EXPECT_EQ(partitionFileMayHold(partitionDir_.c_str(), k.file, nb, nullptr, &how), k.kept)
            << how;
        std::string said;
        ASSERT_EQ(setAsidePartitionFile(partitionDir_.c_str(), k.file, nb, nullptr, &said), 0)
            << said;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    ASSERT_EQ(Reopen(), 0);
    for (int f : {a, b, c})
        EXPECT_NE(Word(f), 0) << f;
    EXPECT_EQ(Word(loose), 0);
    EXPECT_EQ(Aside().size(), 2u);
}

} // namespace
