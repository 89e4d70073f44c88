// The table of contents on tape: the records' three checksums, the reserved area's size, and
// reading tapes laid out by hand (records of format-0 frames at the recorded area's start)
// through the simulated card's deck.
#include "devices/volumetest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>

namespace {

using volumetest::kVolumeFrameBytes;
using volumetest::Params;
using volumetest::Volume;

// Records hold big-endian words, so word w starts at byte 4 * w and is converted to host order
// here. The payload starts at byte 384, which makes word 96 its first word.
uint32_t Word(const uint8_t* r, int w) {
    uint32_t v;
    std::memcpy(&v, r + 4 * w, 4);
    return ntohl(v);
}

TEST(TocRecords, ChecksumsCatchWhatTheyCover) {
    uint8_t payload[512];
    volumetest::Pattern(payload, sizeof payload, 3);
    uint8_t r[kTocRecordBytes];
    tocEncodeRecord(r, payload, 2, 1, 2);
    EXPECT_EQ(tocCheckRecord(r), 0);
    EXPECT_EQ(Word(r, 4), 1u) << "check mode";
    EXPECT_EQ(Word(r, 7), 2u) << "type copy";

    // Each row flips a single bit in an otherwise good record, so one failing row points at the
    // part of the record that no sum covers. Byte 384 + 4 * 1 + 3 is 391, the low byte of payload
    // word 1.
    struct Row {
        const char* what;
        int byte;
        uint8_t bit;
    } rows[] = {
        {"odd payload word (outside the payload sum)", 384 + 4 * 1 + 3, 0x01},
        {"even payload word", 384 + 4 * 2, 0x80},
        {"record index", 4 + 3, 0x04},
        {"reserved area", 100, 0x10},
    };
    for (const Row& row : rows) {
        uint8_t bad[kTocRecordBytes];
        std::memcpy(bad, r, sizeof bad);
        bad[row.byte] ^= row.bit;
        EXPECT_EQ(tocCheckRecord(bad), -1) << row.what;
    }
    // The odd word's flip passes the payload sum alone: only the whole-record sum sees it.
    uint8_t odd[kTocRecordBytes];
    std::memcpy(odd, r, sizeof odd);
    // The payload sum steps by two and takes record words 96, 98 and so on to 222, so the flipped
    // word 97 is not in it. Word 6 holds the negated sum, which is why the total wraps to 0 even
    // for this damaged record.
    odd[384 + 4 + 3] ^= 1;
    uint32_t payloadSum = 0;
    for (int w = 0; w < 128; w += 2)
        payloadSum += Word(odd, 96 + w);
    EXPECT_EQ(payloadSum + Word(odd, 6), 0u);

    // Zero words add up to zero, so an empty record passes the check. A pass therefore does not
    // prove that a record carries anything.
    uint8_t zero[kTocRecordBytes] = {};
    EXPECT_EQ(tocCheckRecord(zero), 0) << "an empty line of the frame";
}

// computeTOCSize takes its input from the global dvVolumeHeader, so both fields have to be set
// before the call. A zero in either one gives -1 instead of a size.
TEST(TocRecords, ReservedAreaSize) {
    struct Row {
        int frames, entries, size;
    } rows[] = {{216000, 10000, 276}, {90000, 10000, 264}, {0, 10000, -1}, {90000, 0, -1}};
    for (const Row& r : rows) {
        dvVolumeHeader.tapeFrames = r.frames;
        dvVolumeHeader.maxDataBlocks = r.entries;
        EXPECT_EQ(computeTOCSize(), r.size) << r.frames << " " << r.entries;
    }
}

// A tape image with the given records from the recorded area's start (01:02:00:00 at 30
// frames a second from a tape starting at 01:00:00:00): 485 records in the first frame,
// 486 in each after.
void LayTape(const std::string& path, const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> frame(kVolumeFrameBytes, 0);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    // The two minutes between 01:00:00:00 and 01:02:00:00 are 120 * 30 = 3600 frames. Seeking
    // there in a truncated file leaves everything before it reading as zeros.
    int64_t frameNo = 3600, line = 0;
    auto flush = [&] {
        f.seekp(frameNo * kVolumeFrameBytes);
        f.write(reinterpret_cast<const char*>(frame.data()), kVolumeFrameBytes);
        std::fill(frame.begin(), frame.end(), 0);
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const int perFrame = frameNo == 3600 ? 485 : 486;
        if (line == perFrame) flush(), ++frameNo, line = 0;
        std::memcpy(frame.data() + line * kTocRecordBytes, records[i].data(), kTocRecordBytes);
        ++line;
    }
    // The last frame is written even when it is partly filled; its remaining lines stay zero and
    // read as empty records.
    flush();
}

std::vector<uint8_t> Record(const void* payload, int type, int index, int count) {
    std::vector<uint8_t> r(kTocRecordBytes);
    tocEncodeRecord(r.data(), payload, type, index, count);
    return r;
}

// A whole copy of a small volume's table: its root, its map pieces and its entries.
std::vector<std::vector<uint8_t>> Copy(const tocHeader_t& h, int pieces, int entries,
                                       int mapCountOfSecond = -1) {
    std::vector<std::vector<uint8_t>> out;
    uint8_t root[512] = {};
    tocHeaderToDisk(h, root);
    out.push_back(Record(root, 1, 0, 1));
    // Each map piece is filled with a letter of its own, so a test can tell from the map which
    // piece landed where.
    for (int j = 0; j < pieces; ++j) {
        uint8_t piece[512];
        std::memset(piece, 'a' + j, sizeof piece);
        // A mapCountOfSecond of 0 or more goes only into piece 1. Copy(h, 2, 4, 3) thus has piece
        // 0 claiming 2 pieces and piece 1 claiming 3.
        out.push_back(
            Record(piece, 2, j, j == 1 && mapCountOfSecond >= 0 ? mapCountOfSecond : pieces));
    }
    for (int j = 0; j < entries; ++j) {
        dvDataBlockEntry_t e{};
        std::snprintf(e.name, sizeof e.name, "S%d", j);
        // The first two entries are in use and the rest free, so a lookup over four entries counts
        // 2.
        e.state = j < 2 ? kEntryInUse : kEntryFree;
        e.frames = 40;
        uint8_t payload[512] = {};
        tocEntryToDisk(e, payload);
        out.push_back(Record(payload, 3, j, entries));
    }
    return out;
}

class TapeToc : public testing::Test {
protected:
    void SetUp() override {
        tocHeader_t h{};
        // At one map byte a frame, 1000 frames need two 512-byte pieces, which is why the tests
        // ask Copy for 2.
        h.tapeFrames = 1000;
        h.maxDataBlocks = 4;
        h.marker = 6;
        h.startTC = {1, 2, 0, 0};
        h.endTC = {1, 30, 0, 0};
        h.nextFreeTC = {1, 3, 0, 0};
        std::strcpy(h.volumeName, "fromtape");
        header_ = h;
    }
    // Mounts with the table taken from the tape laid out with records.
    int Mount(const std::vector<std::vector<uint8_t>>& records, int flags, const char* name) {
        // The image is in place before the simulated card starts. The -100 keeps a failed start
        // apart from the -1 of a refused mount.
        LayTape((v_.lib().dir() / "tape.img").string(), records);
        if (!v_.Start()) return -100;
        return dvMount(Params(flags, name));
    }
    Volume v_;
    tocHeader_t header_;
};

TEST_F(TapeToc, ACopyWithBadAndEmptyRecordsIsReadWhole) {
    auto records = Copy(header_, 2, 4);
    // Byte 500 lies in word 125, which is payload word 29. That is an odd word, so the
    // whole-record sum has to catch it.
    records[0][500] ^= 1; // a root that fails its sums
    // The empty record goes between map pieces 0 and 1, so the reader has to go on past it to
    // complete the map.
    records.insert(records.begin() + 2, std::vector<uint8_t>(kTocRecordBytes, 0)); // an empty line
    auto second = Copy(header_, 2, 4);
    records.insert(records.end(), second.begin(), second.end()); // the next copy mends the root
    const int h = Mount(records, kMountTocFromTape, "fromtape");
    ASSERT_GT(h, 0) << dvErrorInfo.message;
    EXPECT_GE(tocReadStats.rejected, 1);
    EXPECT_GE(tocReadStats.omitted, 1);
    EXPECT_EQ(dvVolumeHeader.tapeFrames, 1000);
    EXPECT_STREQ(dvVolumeHeader.volumeName, "fromtape");
    EXPECT_EQ(FrameMap[0], 'a');
    EXPECT_EQ(FrameMap[512], 'b') << "the second piece carries map bytes 512 on";
    dvDataBlockEntry_t* e = nullptr;
    int32_t count = 0;
    ASSERT_EQ(dvGetDBInfo(h, nullptr, &e, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(e[1].name, "S1");
    // What was read is now the repository's.
    EXPECT_TRUE(std::filesystem::exists(v_.toc("fromtape")));
    EXPECT_EQ(dvUnmount(h), 0);
}

TEST_F(TapeToc, RefusedTapesLeaveNoMountAndNoLock) {
    struct Row {
        const char* what;
        std::function<std::vector<std::vector<uint8_t>>(tocHeader_t)> tape;
        const char* message;
    } rows[] = {
        {"map pieces disagree on their count", [](tocHeader_t h) { return Copy(h, 2, 4, 3); },
         "conflicting record count for BitMap"},
        {"a root with impossible frames",
         [](tocHeader_t h) {
             // This is one more than the 216000 frames that the size test accepts; the entry count
             // in the next row is likewise one past 10000.
             h.tapeFrames = 216001;
             return Copy(h, 2, 4);
         },
         "No valid TOC root record"},
        {"a root with impossible entries",
         [](tocHeader_t h) {
             h.maxDataBlocks = 10001;
             return Copy(h, 2, 4);
         },
         "No valid TOC root record"},
        {"a missing entry",
         [](tocHeader_t h) {
             auto c = Copy(h, 2, 4);
             // The last record of a copy is entry 3, and no second copy follows to supply it.
             c.pop_back();
             return c;
         },
         "Missing DataBlock record 3"},
    };
    for (const Row& r : rows) {
        Volume v;
        LayTape((v.lib().dir() / "tape.img").string(), r.tape(header_));
        ASSERT_TRUE(v.Start());
        EXPECT_EQ(dvMount(Params(kMountTocFromTape, "fromtape")), -1) << r.what;
        EXPECT_EQ(dvState.deviceHandle, -1) << r.what;
        EXPECT_NE(testsupport::ReadFile(v.lib().home() / "repository/errorLog").find(r.message),
                  std::string::npos)
            << r.what;
        // The failed mount unmounts with the read-only flag set, so a table that was only partly
        // read leaves no repository file.
        EXPECT_FALSE(std::filesystem::exists(v.toc("fromtape"))) << r.what;
        // flock belongs to the open file, so this second open in the same process would be refused
        // if the mount still held its lock.
        const int fd = open(dvLockPath().c_str(), O_RDWR);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << r.what;
        close(fd);
    }
}

TEST_F(TapeToc, TheLabelCheckReadsOnlyTheFirstRoot) {
    // The repository knows the volume; the tape's root names another.
    ASSERT_GT(dvMount(Params(kMountCreate | kMountNoCard, "mine", 90000)), 0);
    dvUnmount(dvState.deviceHandle);
    tocHeader_t other = header_;
    std::strcpy(other.volumeName, "theirs");
    auto records = Copy(other, 2, 4, 3); // a later conflict the root-only read never meets
    EXPECT_EQ(Mount(records, kMountCheckLabel, "mine"), -1);
    // The tape's root goes to tempTOC, so both names can be compared while the repository's table
    // stays in dvVolumeHeader.
    EXPECT_STREQ(tempTOC.volumeName, "theirs");
    EXPECT_EQ(dvVolumeHeader.tapeFrames, 90000) << "the mounted header is untouched";
    EXPECT_EQ(tocReadStats.root, 1);
    EXPECT_EQ(dvState.deviceHandle, -1);
}

} // namespace
