// Mounting data volumes: the mount's refusals and handles, creating a volume, the card lock
// between processes, the formats, and the table's queries; volumes known from the repository
// only (no card) unless the card is named.
#include "devices/volumetest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using volumetest::Params;
using volumetest::Volume;

// Tests share the module's globals (dvState, dvVolumeHeader, DataBlockEntries, dvErrorInfo), so a
// check reads what the latest mount in this process left there, next to the files under the
// fixture's repository directory. A test that needs an existing volume creates it with this mode,
// unmounts so that the table reaches its repository file, and mounts again with kMountNoCard
// alone. Handles are given in sequence and the latest one must be used to unmount; that unmount is
// also what releases the card lock LockFree probes.
constexpr int kNoCardCreate = kMountCreate | kMountNoCard;

// Probes by taking the lock for a moment. A separate open has its own open file description, and
// flock conflicts between descriptions even inside one process, so a lock held by this process's
// own mount is noticed too.
bool LockFree() {
    const int fd = open(dvLockPath().c_str(), O_RDWR | O_CLOEXEC);
    // A lock file that cannot be opened counts as free, which covers the time before a mount has
    // created it.
    if (fd < 0) return true;
    // Without LOCK_NB a held lock would hang the test instead of giving false. Closing the
    // descriptor gives up the probe's own lock.
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

TEST(VolumeMount, UnitOtherThanZeroChangesNothing) {
    Volume v;
    dvMountParams_t p = Params(kNoCardCreate, "tape1", 90000);
    // The rest of the parameters would create a volume, so the unit alone causes the refusal.
    p.unit = 1;
    gp = nullptr;
    EXPECT_EQ(dvMount(p), -1);
    EXPECT_EQ(gp, nullptr);
    // Neither the lock file nor the error log appears, so the unit has to be refused before
    // locking and logging begin.
    EXPECT_FALSE(fs::exists(dvLockPath()));
    EXPECT_FALSE(fs::exists(v.lib().home() / "repository/errorLog"));
}

// The count goes on after an unmount, so a handle kept from an earlier mount cannot match the
// current one.
TEST(VolumeMount, HandlesCountUpAcrossUnmounts) {
    Volume v;
    EXPECT_EQ(dvMount(Params(kNoCardCreate, "tape1", 90000)), 1);
    EXPECT_EQ(dvUnmount(1), 0);
    // Without kMountCreate the volume must come from the repository file that the first mount left
    // behind.
    EXPECT_EQ(dvMount(Params(kMountNoCard, "tape1")), 2);
    EXPECT_EQ(dvUnmount(1), -1) << "an earlier handle";
    EXPECT_EQ(dvUnmount(2), 0);
    EXPECT_TRUE(LockFree());
}

// The end lies two minutes before the tape's last frame. 90000 frames at 25 a second are 60
// minutes, so 1:00 runs to 2:00 and the end is 1:58; at 30 a second they are 50 minutes, giving
// 1:48; 216000 frames are two hours, giving 2:58.
TEST(VolumeMount, CreationLaysOutTheVolumeAt25And30FramesASecond) {
    struct Row {
        const char* format;
        int length;
        tcTimeCode_t start, end;
        int tocFrames;
    } rows[] = {
        {"DATA_625_8BIT_1", 90000, {1, 2, 0, 0}, {1, 58, 0, 0}, 264},
        {"DATA_525_8BIT_1", 90000, {1, 2, 0, 0}, {1, 48, 0, 0}, 264},
        {"DATA_525_8BIT_1", 216000, {1, 2, 0, 0}, {2, 58, 0, 0}, 276},
    };
    for (const Row& r : rows) {
        Volume v(cardtest::Config({std::string("DEFAULT_DATA_FORMAT ") + r.format}));
        ASSERT_GT(dvMount(Params(kNoCardCreate, "tape1", r.length)), 0) << dvErrorInfo.message;
        const tocHeader_t& h = dvVolumeHeader;
        auto same = [](const tcTimeCode_t& a, const tcTimeCode_t& b) {
            return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds &&
                   a.frames == b.frames;
        };
        EXPECT_TRUE(same(h.tapeStartTC, {1, 0, 0, 0})) << r.format;
        EXPECT_TRUE(same(h.startTC, r.start)) << r.format;
        EXPECT_TRUE(same(h.endTC, r.end)) << r.format;
        EXPECT_EQ(h.tocFrames, r.tocFrames);
        const int type = dvState.timecodeType;
        // Free space begins right behind the table of contents. Comparing frame counts avoids
        // carrying by hand: 264 frames at 25 a second are 10 seconds and 14 frames after 1:02.
        EXPECT_EQ(tcToFrames(h.nextFreeTC.hours, h.nextFreeTC.minutes, h.nextFreeTC.seconds,
                             h.nextFreeTC.frames, type),
                  tcToFrames(1, 2, 0, 0, type) + r.tocFrames);
        EXPECT_EQ(h.maxDataBlocks, 10000);
        // The last of the 10000 slots holds the end mark in a fresh table.
        EXPECT_EQ(DataBlockEntries[9999].state, kEntryEnd);
        // The repository file: header, frame map, entries; private to the user.
        ASSERT_TRUE(fs::exists(v.toc("tape1")));
        // One byte for each tape frame and 256 for each entry: with 90000 frames, 176 + 90000 +
        // 2560000 = 2650176 bytes.
        EXPECT_EQ(fs::file_size(v.toc("tape1")), 176u + unsigned(r.length) + 10000u * 256u);
        struct stat st;
        ASSERT_EQ(stat(v.toc("tape1").c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(v.toc("tape1").parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(dvUnmount(dvState.deviceHandle), 0);
    }
}

TEST(VolumeMount, CreateWithoutStartTimecodeFailsAndWritesNothing) {
    // The key stands without a value, so creation has no timecode to start from.
    Volume v(cardtest::Config({"START_TIMECODE"}));
    EXPECT_EQ(dvMount(Params(kNoCardCreate, "tape1", 90000)), -1);
    EXPECT_FALSE(fs::exists(v.toc("tape1")));
    EXPECT_TRUE(LockFree());
}

TEST(VolumeMount, RefusedNamesAndLengthsTouchNoFile) {
    // 64 letters leave the first 64 bytes of the name field without a terminating zero.
    const std::string longName(64, 'a');
    struct Row {
        std::string name;
        // 216001 is one more than the longest tape created in these tests, and 3600 shows that a
        // positive length can be refused too.
        int length;
    } rows[] = {{"a/b", 90000},    {"..", 90000}, {".", 90000}, {"tab\tname", 90000},
                {longName, 90000}, {"", 90000},   {"ok", 0},    {"ok", 216001},
                {"ok", 3600}};
    for (const Row& r : rows) {
        Volume v;
        dvMountParams_t p = Params(kNoCardCreate, "", r.length);
        // Copied as raw bytes, because the 64-letter name has to arrive without its terminator.
        std::memcpy(p.volumeName, r.name.data(), std::min<size_t>(r.name.size(), 64));
        EXPECT_EQ(dvMount(p), -1) << r.name << " " << r.length;
        // Plain files may appear here; a directory would mean that the refused volume had been
        // given its folder.
        for (const auto& entry : fs::directory_iterator(v.lib().home() / "repository"))
            EXPECT_FALSE(entry.is_directory()) << r.name << ": " << entry.path();
        EXPECT_TRUE(LockFree());
    }
}

TEST(VolumeMount, ASecondProcessFindsTheCardLocked) {
    Volume v;
    ASSERT_EQ(dvMount(Params(kNoCardCreate, "tape1", 90000)), 1);
    // A second mount in the same process is not stopped by its own lock and gets the next handle.
    ASSERT_EQ(dvMount(Params(kMountNoCard, "tape1")), 2);
    struct stat st;
    ASSERT_EQ(stat(dvLockPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const pid_t child = fork();
    if (child == 0) {
        // A fresh process: its mount must meet the parent's lock.
        dvVolumeResetForTest();
        const int r = dvMount(Params(kMountNoCard, "tape1"));
        // The exit status carries the child's verdict: 0 needs both the refusal and the code
        // kDvLocked. _exit skips destructors and exit handlers, so the child does not tear down
        // the fixture it shares with the parent.
        _exit(r == -1 && dvErrorInfo.code == kDvLocked ? 0 : 1);
    }
    int status = 0;
    // Waiting before the unmount guarantees that the child made its attempt while the lock was
    // held.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One unmount with the newest handle releases the lock, although two mounts were made.
    EXPECT_EQ(dvUnmount(2), 0);
    EXPECT_TRUE(LockFree());
}

TEST(VolumeMount, FrameSizesByFormat) {
    Volume v(cardtest::Config({"DEFAULT_DATA_FORMAT DATA_625_8BIT_1"}));
    ASSERT_EQ(dvMount(Params(kNoCardCreate, "tape1", 90000)), 1);
    struct Row {
        int format;
        int result;
        int32_t size;
    } rows[] = {{12, -1, 0},
                {-1, -1, 0},
                {10, 0, ParamTable[3][0] * ParamTable[3][1]},
                {0, 0, volumetest::kVolumeFrameBytes}};
    for (const Row& r : rows) {
        int32_t size = 0;
        EXPECT_EQ(dvGetFrameSize(r.format, &size), r.result) << r.format;
        EXPECT_EQ(size, r.size) << r.format;
    }
    // Forced to 0 so that the switch to 1 can be seen.
    dvState.mountMode = 0;
    int32_t size = 0;
    EXPECT_EQ(dvGetFrameSize(8, &size), 0);
    EXPECT_EQ(dvState.mountMode, 1) << "asking for the default data format switches to data";
    EXPECT_EQ(size, ParamTable[3][0] * ParamTable[3][1]);
}

TEST(VolumeMount, LookupCountsUsedEntriesAndRemovalFindsOnlyLiveOnes) {
    Volume v;
    ASSERT_EQ(dvMount(Params(kNoCardCreate, "tape1", 90000)), 1);
    // A removed entry between two live ones shows that lookups by name pass over it while the
    // count of used slots includes it.
    const int32_t states[] = {kEntryInUse, kEntryRemoved, kEntryInUse};
    const char* names[] = {"H0", "gone", "S5"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(DataBlockEntries[i].name, names[i]);
        DataBlockEntries[i].state = states[i];
        DataBlockEntries[i].frames = 10 + i;
    }
    dvDataBlockEntry_t* e = nullptr;
    int32_t count = -1;
    // A null name asks for the whole table: the pointer is its first entry and the count covers
    // removed slots too.
    ASSERT_EQ(dvGetDBInfo(1, nullptr, &e, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(e, DataBlockEntries);
    ASSERT_EQ(dvGetDBInfo(1, "S5", &e, &count), 0);
    EXPECT_EQ(e, &DataBlockEntries[2]);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dvGetDBInfo(1, "gone", &e, &count), -1);
    // The pointer is cleared on failure and does not keep the entry found by the previous call.
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(dvRemoveDataBlock(1, "gone"), -1);
    EXPECT_EQ(dvRemoveDataBlock(1, nullptr), -1);
    // Removal changes the state and leaves the slot in place, which is why the count is still 3
    // after the next mount.
    EXPECT_EQ(dvRemoveDataBlock(1, "H0"), 0);
    EXPECT_EQ(DataBlockEntries[0].state, kEntryRemoved);
    EXPECT_EQ(dvGetDBInfo(2, nullptr, &e, &count), -1) << "a handle never given";
    char* name = dvGetVolumeName(1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "tape1");
    // The name is the caller's to free.
    free(name);
    EXPECT_EQ(dvGetParam(), -1);
    EXPECT_EQ(dvSetParam(), -1);

    // The table goes to the repository at unmount and comes back whole.
    ASSERT_EQ(dvUnmount(1), 0);
    // Wiped so that the checks below can pass only with what the mount reads from the file.
    std::memset(DataBlockEntries, 0, sizeof DataBlockEntries);
    ASSERT_EQ(dvMount(Params(kMountNoCard, "tape1")), 2);
    ASSERT_EQ(dvGetDBInfo(2, nullptr, &e, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(DataBlockEntries[2].name, "S5");
    EXPECT_EQ(DataBlockEntries[2].frames, 12);
    EXPECT_EQ(DataBlockEntries[0].state, kEntryRemoved);
    EXPECT_EQ(dvUnmount(2), 0);
}

TEST(VolumeMount, ReadOnlyMountNeverWritesTheTableButReleasesTheLock) {
    Volume v;
    ASSERT_EQ(dvMount(Params(kNoCardCreate, "tape1", 90000)), 1);
    ASSERT_EQ(dvUnmount(1), 0);
    // Taken after the unmount, since that is when a writable mount stores its table.
    const std::string before = testsupport::ReadFile(v.toc("tape1"));
    ASSERT_EQ(dvMount(Params(kMountNoCard | kMountReadOnly, "tape1")), 2);
    // Alters the table in memory, so a write at unmount would make the file differ.
    DataBlockEntries[0].state = kEntryInUse;
    std::strcpy(DataBlockEntries[0].name, "H0");
    EXPECT_EQ(dvUnmount(2), 0);
    EXPECT_EQ(testsupport::ReadFile(v.toc("tape1")), before);
    EXPECT_TRUE(LockFree());
}

TEST(VolumeMount, CorruptRepositoryFilesAreRefusedAndTheLockReleased) {
    struct Row {
        const char* what;
        // The first cut leaves 5000 bytes of entries: 19 whole ones of 256 bytes and 136 bytes of
        // the twentieth.
        size_t at;     // where the file is cut or a word replaced
        uint32_t word; // big-endian word put there; 0 cuts the file
    } rows[] = {{"cut in the entries", 176 + 90000 + 5000, 0},
                {"cut in the header", 100, 0},
                {"frames beyond the largest map", 0, 216001},
                {"entries beyond the table", 8, 10001},
                {"no entries", 8, 0xFFFFFFFF}};
    for (const Row& r : rows) {
        Volume v;
        ASSERT_EQ(dvMount(Params(kNoCardCreate, "tape1", 90000)), 1);
        ASSERT_EQ(dvUnmount(1), 0);
        std::string bytes = testsupport::ReadFile(v.toc("tape1"));
        if (r.word == 0) {
            bytes.resize(r.at);
        } else {
            // The file's words are big-endian. 0xFFFFFFFF is -1 when read as a signed count, and
            // 10001 is one entry more than the table holds.
            const uint32_t be = htonl(r.word);
            std::memcpy(&bytes[r.at], &be, 4);
        }
        testsupport::WriteFile(v.toc("tape1"), bytes);
        // A value found neither in the file nor in the rows, so a refused mount that had already
        // overwritten the header would show.
        dvVolumeHeader.tapeFrames = 1234; // what was mounted stays
        EXPECT_EQ(dvMount(Params(kMountNoCard, "tape1")), -1) << r.what;
        EXPECT_EQ(dvVolumeHeader.tapeFrames, 1234) << r.what;
        EXPECT_TRUE(LockFree()) << r.what;
    }
}

TEST(VolumeMount, TheRepositoryPathFollowsTheInstallation) {
    Volume v;
    EXPECT_EQ(std::string(getRepositoryPath()), (v.lib().home() / "repository").string());
    // Without the variable the path is an empty string and creation has to fail.
    unsetenv("ZUZ_HOME");
    EXPECT_STREQ(getRepositoryPath(), "");
    EXPECT_EQ(dvMount(Params(kNoCardCreate, "tape1", 90000)), -1);
}

} // namespace
