// Data blocks on a volume of the simulated card: writes appended and accounted, reads with
// the card's read-error list, the refusals, the table written on tape and read back, and the
// timecode helpers of the transfers.
#include "devices/volumetest.h"

#include "devices/dadma.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <sys/file.h>

namespace {

namespace fs = std::filesystem;
using volumetest::kVolumeFrameBytes;
using volumetest::Params;
using volumetest::Pattern;
using volumetest::Volume;

// Each test gets a fresh fixture with its own volume, but the library's state (DataBlockEntries,
// dvErrorInfo, dvState) is global. A test therefore mounts first and indexes entries by the order
// of its own writes: the first block is entry 0, the second entry 1.
class Blocks : public testing::Test {
protected:
    // Creates a volume of the given length and mounts it (with the card).
    void Mount(int length = 90000, std::vector<std::string> card = {}, int flags = 0) {
        // The asserts return from Mount alone, so after a failure here the test body still runs,
        // with handle_ as it then stands.
        ASSERT_TRUE(v_.Start(card));
        ASSERT_EQ(dvMount(Params(kMountCreate, "vol", length)), 1) << dvErrorInfo.message;
        // Handle 1 is the one the creating mount was just asserted to return. The flags given to
        // Mount apply to the second mount, which opens the volume that already exists.
        ASSERT_EQ(dvUnmount(1), 0);
        handle_ = dvMount(Params(flags, "vol"));
        ASSERT_GT(handle_, 0) << dvErrorInfo.message;
    }
    // Writes a block of n frames, frame k patterned with seed·1000 + k.
    int Write(const char* name, int n, int seed, int flags = kOpenWrite) {
        // Passing n makes the open check for room. A negative result of the open is returned as it
        // is, -2 means a refused write and -3 a failed close, so 0 alone means the block was
        // written and closed. After -2 the transfer is still open.
        const int t = dvOpen(handle_, name, 8, flags, n);
        if (t < 0) return t;
        std::vector<uint8_t> f(kVolumeFrameBytes);
        for (int k = 0; k < n; ++k) {
            Pattern(f.data(), f.size(), seed * 1000 + k);
            if (dvWrite(t, f.data()) != 0) return -2;
        }
        return dvClose(t) == 0 ? 0 : -3;
    }
    // Reads a block back and counts frames that differ from the pattern.
    int Differing(const char* name, int n, int seed) {
        // Failures come back negative (-1 open, -2 read, -3 close), so a comparison with 0 proves
        // both that every call succeeded and that every frame matched.
        const int t = dvOpen(handle_, name, 8, kOpenRead, n);
        if (t < 0) return -1;
        std::vector<uint8_t> got(kVolumeFrameBytes), want(kVolumeFrameBytes);
        int wrong = 0;
        for (int k = 0; k < n; ++k) {
            if (dvRead(t, got.data(), kVolumeFrameBytes) != 0) return -2;
            Pattern(want.data(), want.size(), seed * 1000 + k);
            // The comparison is of whole frames, so a frame counts once however many bytes differ.
            wrong += got != want;
        }
        return dvClose(t) == 0 ? wrong : -3;
    }
    int FramesOf(const tcTimeCode_t& t) {
        // The count follows the global timecode type in force at the time of the call.
        return tcToFrames(t.hours, t.minutes, t.seconds, t.frames, dvState.timecodeType);
    }
    Volume v_;
    int handle_ = -1;
};

TEST_F(Blocks, TheTableOnTapeBringsAVolumeBackWithoutItsRepositoryFile) {
    Mount(90000, {}, kMountTocOnTape);
    for (int b = 0; b < 3; ++b)
        ASSERT_EQ(Write(("S" + std::to_string(b)).c_str(), 40, b), 0) << dvErrorInfo.message;
    // Blocks follow each other a second apart.
    EXPECT_EQ(FramesOf(DataBlockEntries[1].start), FramesOf(DataBlockEntries[0].start) + 40 + 30);
    // The data frames lie on the tape image at their timecodes' offsets.
    const int64_t at = FramesOf(DataBlockEntries[2].start) - tcToFrames(1, 0, 0, 0, kTcType30) + 7;
    // Pattern 2007 is seed 2, frame 7: the eighth frame of S2, hence the + 7 in the offset, which
    // is counted from 1:00:00:00, where the tape image begins.
    std::vector<uint8_t> want(kVolumeFrameBytes);
    Pattern(want.data(), want.size(), 2007);
    const std::string tape = testsupport::ReadFile(v_.card().tape());
    // The image must hold the whole frame, or the comparison below would read past the end of the
    // string.
    ASSERT_GE(tape.size(), size_t(at + 1) * kVolumeFrameBytes);
    EXPECT_EQ(std::memcmp(tape.data() + at * kVolumeFrameBytes, want.data(), kVolumeFrameBytes), 0);

    // The file and the tape are examined after the unmount, so the checks see what it leaves
    // behind.
    ASSERT_EQ(dvUnmount(handle_), 0) << dvErrorInfo.message;
    // From outside: the repository file read by its layout (big-endian header, frame map,
    // entries) lists the three blocks, and every record of the first copy on the tape passes
    // its three checksums.
    const int64_t toc = tcToFrames(1, 2, 0, 0, kTcType30) - tcToFrames(1, 0, 0, 0, kTcType30);
    // The frame map takes one byte per frame, so the entries begin at 176 + frames: 90176 here,
    // with entry 2 at 90688. An entry is 256 bytes, with its name first, its frame count at byte
    // 64 and its state at byte 88. State 0 or -1 ends the list, 1 is printed, and any other state
    // is passed over.
    const char* reader =
        "import struct,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "frames,tocf,entries=struct.unpack('>3i',d[:12])\n"
        "name=d[104:168].split(b'\\0')[0].decode()\n"
        "at=176+frames\n"
        "used=[]\n"
        "for i in range(entries):\n"
        "  e=d[at+256*i:at+256*i+256]\n"
        "  st=struct.unpack('>i',e[88:92])[0]\n"
        "  if st in (0,-1): break\n"
        "  if st==1: "
        "used.append('%s:%d'%(e[:64].split(b'\\0')[0].decode(),struct.unpack('>i',e[64:68])[0]))\n"
        "print(name,frames,' '.join(used))\n";
    std::string out;
    ASSERT_EQ(
        testsupport::RunProgram({"/usr/bin/python3", "-c", reader, v_.toc("vol").string()}, &out),
        0);
    EXPECT_EQ(out, "vol 90000 S0:40 S1:40 S2:40\n");
    // A record is 224 big-endian words, 896 bytes, and its sums must come to zero modulo 2^32. The
    // first frame gives 485 records, its last 896 bytes being left out, and the next 22 frames
    // give 486 each. That makes 11177, of which the first 10908 are checked. A tape that ends too
    // early makes unpack fail, and the program then exits with an error.
    const char* checker =
        "import struct,sys\n"
        "f=open(sys.argv[1],'rb'); f.seek(int(sys.argv[2])); d=f.read(896*486*23)\n"
        "M=0xffffffff\n"
        "recs=[d[896*i:896*i+896] for i in range(485)]\n"
        "frame=d[896*486:]\n"
        "recs+=[frame[896*i:896*i+896] for i in range(486*22)]\n"
        "bad=0\n"
        "for r in recs[:10908]:\n"
        "  w=struct.unpack('>224I',r)\n"
        "  ok=sum(w)&M==0 and (w[5]+w[0]+w[1]+w[2])&M==0 and (w[6]+sum(w[96+j] for j in "
        "range(0,128,2)))&M==0 and w[7]==w[0]\n"
        "  bad+=not ok\n"
        "print(len(recs[:10908]),bad)\n";
    out.clear();
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", "-c", checker, v_.card().tape(),
                                       std::to_string(toc * kVolumeFrameBytes)},
                                      &out),
              0);
    EXPECT_EQ(out, "10908 0\n") << "one copy: 486 roots, 176 map pieces, 10000 entries";

    // With the file deleted and the entries in memory zeroed, the blocks listed after the next
    // mount cannot be left over from either.
    fs::remove(v_.toc("vol"));
    dvWriteTocFlag(0);
    std::memset(DataBlockEntries, 0, sizeof DataBlockEntries);
    handle_ = dvMount(Params(kMountTocFromTape, "vol"));
    ASSERT_GT(handle_, 0) << dvErrorInfo.message;
    EXPECT_EQ(tocReadStats.rejected, 0);
    dvDataBlockEntry_t* e = nullptr;
    int32_t count = 0;
    // Without a name the call gives the number of blocks; with a name, as in the silent card's
    // test, it points e at that block's entry.
    ASSERT_EQ(dvGetDBInfo(handle_, nullptr, &e, &count), 0);
    EXPECT_EQ(count, 3);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(Differing(("S" + std::to_string(b)).c_str(), 40, b), 0) << b;
    // Checked before the unmount, so it is not the unmount that brought the file back.
    EXPECT_TRUE(fs::exists(v_.toc("vol")));
    EXPECT_EQ(dvUnmount(handle_), 0);
}

TEST_F(Blocks, ReplacingKeepsTheOldBlockUntilTheNewOneIsClosed) {
    Mount();
    ASSERT_EQ(Write("H0", 3, 1), 0);
    ASSERT_EQ(Write("S1", 2, 2), 0);
    EXPECT_EQ(dvOpen(handle_, "H0", 8, kOpenWrite, 0), -1);
    EXPECT_NE(dvErrorMessage().find("Data block H0 already exists."), std::string::npos);
    // The replacement takes a new entry, number 2 after H0 and S1. Both H0 entries exist until
    // dvClose marks the old one removed.
    const int t = dvOpen(handle_, "H0", 8, kOpenWrite | kOpenReplace, 0);
    ASSERT_GT(t, 0);
    EXPECT_EQ(DataBlockEntries[0].state, kEntryInUse) << "still the one in use";
    std::vector<uint8_t> f(kVolumeFrameBytes);
    Pattern(f.data(), f.size(), 3000);
    ASSERT_EQ(dvWrite(t, f.data()), 0);
    ASSERT_EQ(dvClose(t), 0);
    EXPECT_EQ(DataBlockEntries[0].state, kEntryRemoved);
    EXPECT_EQ(DataBlockEntries[2].state, kEntryInUse);
    EXPECT_STREQ(DataBlockEntries[2].name, "H0");
    // Seed 3 gives pattern 3000 for frame 0, while the old H0 began with 1000. A match shows that
    // the lookup by name passes over the removed entry 0.
    EXPECT_EQ(Differing("H0", 1, 3), 0);
    // Differing has opened and closed a transfer since, so t is no longer the current handle.
    EXPECT_EQ(dvClose(t), -1) << "the handle of an earlier transfer";
    EXPECT_EQ(dvUnmount(handle_), 0);
}

TEST_F(Blocks, WritesStopAtTheEndOfTheTape) {
    // 240 s outside the usable area, the table's 264 frames, then room for five frames.
    Mount(7200 + 264 + 5);
    dvFreeInfo_t free;
    ASSERT_EQ(dvGetFree(handle_, &free), 0);
    EXPECT_EQ(free.freeFrames, 5);
    EXPECT_EQ(free.freeBytes, 5LL * kVolumeFrameBytes);
    // Emptied first, so that the check below shows the refused open set a code but no text.
    dvSetErrorMessage("");
    EXPECT_EQ(dvOpen(handle_, "big", 8, kOpenWrite, 6), -1);
    EXPECT_EQ(dvErrorInfo.code, kDvNoTape);
    EXPECT_STREQ(dvErrorInfo.message, "") << "no message";
    const int t = dvOpen(handle_, "S0", 8, kOpenWrite, 5);
    ASSERT_GT(t, 0);
    std::vector<uint8_t> f(kVolumeFrameBytes, 7);
    // The open accepts five frames, yet four writes go through and the fifth reports the end of
    // the tape. The close still succeeds after that refusal.
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(dvWrite(t, f.data()), 0) << k;
    EXPECT_EQ(dvWrite(t, f.data()), -1);
    EXPECT_EQ(dvErrorInfo.code, kDvNoTape);
    EXPECT_EQ(dvClose(t), 0);
    EXPECT_EQ(dvUnmount(handle_), 0);
}

TEST_F(Blocks, ReadsReportDataErrorsAndTheEndOfTheBlock) {
    Mount(90000, {"--read-error", "2"});
    ASSERT_EQ(Write("S0", 4, 5), 0);
    const int t = dvOpen(handle_, "S0", 8, kOpenRead, 4);
    ASSERT_GT(t, 0);
    std::vector<uint8_t> got(kVolumeFrameBytes), want(kVolumeFrameBytes);
    // The refused read uses up no frame: the loop below still starts with frame 0.
    EXPECT_EQ(dvRead(t, got.data(), kVolumeFrameBytes - 1), -1) << "a buffer smaller than a frame";
    EXPECT_EQ(dvSeek(t, 0), 0) << "the current frame: nothing to do";
    for (int k = 0; k < 4; ++k) {
        Pattern(want.data(), want.size(), 5000 + k);
        // Cleared before each read, so the bytes compared must come from this call. This matters
        // most for frame 2, which is delivered although the read returns -1.
        std::fill(got.begin(), got.end(), 0);
        const int r = dvRead(t, got.data(), kVolumeFrameBytes);
        if (k == 2) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(dvErrorInfo.code, kDvDataError);
        } else {
            EXPECT_EQ(r, 0) << k;
        }
        EXPECT_EQ(got, want) << "frame " << k << " delivered";
    }
    EXPECT_EQ(dvRead(t, got.data(), kVolumeFrameBytes), -1);
    EXPECT_EQ(dvErrorInfo.code, kDvReadPastEnd);
    EXPECT_EQ(dvClose(t), 0);
    EXPECT_EQ(dvUnmount(handle_), 0);
}

TEST_F(Blocks, ADeckThatNeverFinishesEndsTheCloseAndKeepsTheLastGoodTable) {
    Mount(90000, {"--never-finish"});
    // The table file as the mount left it; the failed close must not change a byte of it.
    const std::string before = testsupport::ReadFile(v_.toc("vol"));
    const int t = dvOpen(handle_, "S0", 8, kOpenWrite, 0);
    ASSERT_GT(t, 0);
    std::vector<uint8_t> f(kVolumeFrameBytes, 1);
    ASSERT_EQ(dvWrite(t, f.data()), 0);
    EXPECT_EQ(dvClose(t), -1);
    EXPECT_EQ(testsupport::ReadFile(v_.toc("vol")), before);
    EXPECT_EQ(DataBlockEntries[0].state, kEntryFree) << "a block never closed is not counted";
    // This test ends without an unmount, so it stops the DMA itself, and does so before the buffer
    // is freed.
    hlDmaKill();
    hlDmaFreeBuffer();
}

TEST_F(Blocks, ACardThatGoesSilentMidBlockEndsTheWriteKeepsTheOldBlockAndFreesTheLock) {
    // The header block's three frames go through, then the first transfer of its rewrite;
    // then the card answers nothing more.
    Mount(90000, {"--silent-after", "5"});
    // A clock ten times fast: the card's silence (a second of real time at least) is found
    // before the writer's own wait for a free buffer gives up (ten minutes of the clock).
    DevClockSetSpeed(10);
    ASSERT_EQ(Write("H0", 3, 1), 0);
    const int t = dvOpen(handle_, "H0", 8, kOpenWrite | kOpenReplace, 0);
    ASSERT_GT(t, 0);
    std::vector<uint8_t> f(kVolumeFrameBytes, 9);
    // Real time, not the device clock, which runs ten times fast. The writer's own ten-minute wait
    // would last 60 real seconds, so ending within 10 shows that the card's silence was what
    // stopped the writes.
    const auto start = std::chrono::steady_clock::now();
    int written = 0, r = 0;
    // The number of writes accepted before the failure shows is not fixed; the limit of 100 only
    // keeps the loop finite.
    while (written < 100 && (r = dvWrite(t, f.data())) == 0)
        ++written;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10);
    EXPECT_EQ(r, -1);
    EXPECT_LT(written, 100) << "the writes never failed";
    EXPECT_EQ(dvErrorInfo.code, kDvFailed);
    EXPECT_NE(dvErrorMessage().find("does not answer"), std::string::npos) << dvErrorMessage();
    EXPECT_TRUE(v_.card().awaitTrace("card silent after"));
    // The write is abandoned: its entry is free again and the old header block the one in use.
    dvAbortAccess(t);
    dvDataBlockEntry_t* e = nullptr;
    int32_t count = 0;
    ASSERT_EQ(dvGetDBInfo(handle_, "H0", &e, &count), 0);
    EXPECT_EQ(e, &DataBlockEntries[0]);
    EXPECT_EQ(DataBlockEntries[1].state, kEntryFree);
    ASSERT_EQ(dvGetDBInfo(handle_, nullptr, &e, &count), 0);
    EXPECT_EQ(count, 1);
    // The volume unmounts on a card that cannot answer, and another holder can take the lock.
    EXPECT_EQ(dvUnmount(handle_), 0) << dvErrorInfo.message;
    // A flock belongs to the open file description, so this new descriptor conflicts with a lock
    // still held elsewhere, even in the same process. LOCK_NB turns that conflict into an error
    // instead of a hang.
    const int fd = open(dvLockPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the card lock was kept";
    close(fd);
    hlDmaKill();
    hlDmaFreeBuffer();
}

TEST(BlockTimecodes, TextAndNextFreePosition) {
    struct Row {
        const char* text;
        int result;
        tcTimeCode_t tc;
    } rows[] = {{"10:20", 0, {10, 20, 0, 0}},
                {"1:2:3:4", 0, {1, 2, 3, 4}},
                {"7", 0, {7, 0, 0, 0}},
                {"x10:20", -1, {0, 0, 0, 0}},
                {"", -1, {0, 0, 0, 0}}};
    for (const Row& r : rows) {
        tcTimeCode_t tc{};
        EXPECT_EQ(strToTC(r.text, &tc), r.result) << r.text;
        // Two decimal digits per field put the whole timecode into one number: 1:2:3:4 becomes
        // 1020304.
        EXPECT_EQ(tc.hours * 1000000 + tc.minutes * 10000 + tc.seconds * 100 + tc.frames,
                  r.tc.hours * 1000000 + r.tc.minutes * 10000 + r.tc.seconds * 100 + r.tc.frames)
            << r.text;
    }
    // Nothing is mounted here, so the globals that describe the volume are set by hand, with a
    // blank frame map.
    dvState.timecodeType = kTcType30;
    dvVolumeHeader.startTC = {1, 2, 0, 0};
    dvVolumeHeader.tapeFrames = 1000;
    std::memset(FrameMap, ' ', sizeof FrameMap);
    tcTimeCode_t next;
    // Offset 10 plus 5 frames is 15, and the one-second gap adds 30: the next position is 45
    // frames after the start, or 1:02:01:15.
    ASSERT_EQ(logOffsetToTC(1, 2, 0, 10, 5, &next), 0);
    EXPECT_EQ(tcToFrames(next.hours, next.minutes, next.seconds, next.frames, kTcType30),
              tcToFrames(1, 2, 0, 0, kTcType30) + 15 + 30);
    // Index 12 lies within the five frames from offset 10, so the block needs one more frame and
    // the result moves from 45 to 46.
    FrameMap[12] = 'X'; // a frame the card passed over
    ASSERT_EQ(logOffsetToTC(1, 2, 0, 10, 5, &next), 0);
    EXPECT_EQ(tcToFrames(next.hours, next.minutes, next.seconds, next.frames, kTcType30),
              tcToFrames(1, 2, 0, 0, kTcType30) + 16 + 30);
    // 10 + 995 = 1005 exceeds the 1000 frames of the tape.
    EXPECT_EQ(logOffsetToTC(1, 2, 0, 10, 995, &next), -1) << "past the map's end";
    EXPECT_EQ(dv422Command(8), -1);
    EXPECT_EQ(dv422Command(-1), -1);
}

TEST(BlockBytes, RevisionZeroReorder) {
    std::vector<uint8_t> in(kVolumeFrameBytes), out(kVolumeFrameBytes);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t(i);
    // Within each group of eight bytes the even positions come first, then the odd ones. The last
    // two checks look at the frame's final group, to show that the reorder reaches the end.
    swapBytes(out.data(), in.data());
    const uint8_t want[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    EXPECT_EQ(std::memcmp(out.data(), want, 8), 0);
    EXPECT_EQ(out[kVolumeFrameBytes - 8], uint8_t(kVolumeFrameBytes - 8));
    EXPECT_EQ(out[kVolumeFrameBytes - 7], uint8_t(kVolumeFrameBytes - 6));
}

} // namespace
