// The archive format on a device held in memory: the check trail and its CRC, first-fit
// allocation, the header block, what a reader refuses (every bit flip, every truncation), and
// the ordering rules of writing and reading segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/archivetest.h"
#include "archive/devicedata.h"

using archivetest::MemoryDevice;

namespace {
// Runs the archive code on MemoryDevice, whose area1 bytes can be copied, altered and handed to
// another device. SmallArchive formats, fills and updates an archive and returns its raw bytes,
// which the tests for opening, bit flips and truncation then give to Archive::open. Other tests
// preset the blocks a device reports as used, or look at the locations, the block map, the flush
// count and the read order. Progress lines gather in this shared vector through Record, so a test
// that checks them clears it first.
std::vector<std::string> messages;
// Has the printf-style form that Archive::add takes for its progress lines; a text is cut at 255
// characters to fit the buffer.
void Record(const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    messages.push_back(text);
}

// A frame table of n entries that name no framestore frame (there is none here).
long* NoFrames(long n) {
    // Reference counting skips entries below 0, so a table of -1 never reaches the framestore. The
    // segment that gets the table through setFrames frees it with delete[], hence the new[] here.
    auto* f = new long[size_t(n)];
    std::fill(f, f + n, -1L);
    return f;
}

// An archive with two unnamed segments of 0 frames, written to a fresh memory device.
std::vector<uint8_t> SmallArchive(const char* name = "reel one") {
    MemoryDevice dev;
    Archive* a = Archive::format(dev, 720, 576, 130, name, "desc", "comment", 0, nullptr);
    EXPECT_NE(a, nullptr) << (const char*)Archive::status.info();
    ArchiveSeg* segs[2] = {new VideoArchiveSeg(PbUId(), "a", "", "", 1),
                           new VideoArchiveSeg(PbUId(), "b", "", "", 2)};
    EXPECT_TRUE(a->add(segs, 2, nullptr).ok());
    EXPECT_TRUE(a->update().ok());
    delete a;
    // The bytes are copied out, as the device ends with this function.
    return dev.area1;
}
} // namespace

TEST(ArchiveTrail, CrcGoldenValuesAndHeaderTrail) {
    EXPECT_EQ(ArchivingDevice::computeCrc16("123456789", 9), 0x29B1);
    // With no input the CRC is just its start value.
    EXPECT_EQ(ArchivingDevice::computeCrc16("", 0), 0xFFFF);
    // Every length and alignment against the bit-at-a-time definition.
    std::vector<uint8_t> bytes(300);
    // As 131 is odd, 256 bytes in a row all differ, so reading from a wrong offset would change
    // the data.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + 7);
    for (unsigned n = 0; n < 40; ++n) {
        // Offsets 0 to 8 go through every alignment within an 8-byte word and one step beyond; the
        // furthest byte read is 8 + 38 = 46.
        for (unsigned at = 0; at < 9; ++at) {
            uint16_t want = 0xFFFF;
            for (unsigned i = 0; i < n; ++i) {
                // The byte enters at the top of the register; each of its 8 shifts applies 0x1021
                // when a 1 bit falls out.
                want ^= uint16_t(bytes[at + i] << 8);
                for (int b = 0; b < 8; ++b)
                    want = (want & 0x8000) ? uint16_t((want << 1) ^ 0x1021) : uint16_t(want << 1);
            }
            EXPECT_EQ(ArchivingDevice::computeCrc16(bytes.data() + at, n), want) << n << "@" << at;
        }
    }
    std::vector<uint8_t> block(2048, 0x5A);
    MemoryDevice dev;
    dev.seek(AREA_HEADER, 0, IO_WRITE);
    // The last 4 of the 2048 bytes are the trail and replace the 0x5A there: version 1, then the
    // CRC, both high byte first. The CRC covers the 2044 bytes before the trail, not the version.
    dev.writeDataSeg(block.data(), 2048);
    EXPECT_EQ(dev.area1[2044], 0x00);
    EXPECT_EQ(dev.area1[2045], 0x01);
    const uint16_t crc = ArchivingDevice::computeCrc16(dev.area1.data(), 2044);
    EXPECT_EQ(dev.area1[2046], crc >> 8);
    EXPECT_EQ(dev.area1[2047], crc & 0xFF);
}

TEST(ArchiveTrail, VersionRules) {
    // Version 0 passes with a wrong CRC, while 2 and 0x8000 fail with a right one: the version
    // decides first, and only version 1 makes the CRC count.
    struct Case {
        uint16_t version;
        bool goodCrc;
        bool accepted;
    } cases[] = {{1, true, true},
                 {1, false, false},
                 {0, false, true},
                 {2, true, false},
                 {0x8000, true, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> seg(64, 7);
        // A 64-byte segment has 60 bytes of data before its trail; XOR with 1 spoils the lowest
        // bit of the CRC.
        const uint16_t crc = ArchivingDevice::computeCrc16(seg.data(), 60) ^ (c.goodCrc ? 0 : 1);
        seg[60] = uint8_t(c.version >> 8);
        seg[61] = uint8_t(c.version);
        seg[62] = uint8_t(crc >> 8);
        seg[63] = uint8_t(crc);
        MemoryDevice dev;
        dev.seek(AREA_HEADER, 0, IO_READ);
        EXPECT_EQ(dev.getDataSegTrail(seg.data(), 64) == 0, c.accepted) << c.version;
        if (!c.accepted) {
            EXPECT_EQ(ArchivingDevice::error, ERROR_CHECKSUM);
        }
    }
    // Outside area 1 before any header was read there is no version yet.
    MemoryDevice dev;
    // Segments other than the header are judged by the version the device remembers from the
    // header, so the order is to read the header first.
    dev.seek(AREA_SEGMENTS, 0, IO_READ);
    std::vector<uint8_t> seg(16, 0);
    EXPECT_EQ(dev.getDataSegTrail(seg.data(), 16), ARCH_FAIL);
}

TEST(ArchiveBAT, FirstFitSearchAndMarking) {
    ArchiveBAT empty(10);
    unsigned long p = 1;
    // Asking for 0 blocks succeeds even so, with 0x7FFFFFFF as a position that lies outside the
    // archive.
    EXPECT_TRUE(empty.findFreeBlocks(0, p).ok());
    EXPECT_EQ(p, 0x7FFFFFFFul);
    // The end of a run must stay below the total: 0 + 9 is accepted in an archive of 10 blocks, 0
    // + 10 is not.
    EXPECT_TRUE(empty.findFreeBlocks(9, p).ok());
    EXPECT_EQ(p, 0ul);
    KqStatus st = empty.findFreeBlocks(10, p);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.reason(), 103);
    EXPECT_STREQ((const char*)st.info(), "NOT ENOUGH SPACE.");

    ArchiveBAT bat(100);
    bat.setMap({1, 1, 0, 0, 1});
    struct {
        // One or two blocks fit the gap at 2. Three do not, so they go to 5, behind the last
        // entry; 94 blocks from there end at 99, still below 100, and 95 would end at 100.
        unsigned long n, at;
    } finds[] = {{1, 2}, {2, 2}, {3, 5}, {94, 5}};
    for (auto f : finds) {
        EXPECT_TRUE(bat.findFreeBlocks(f.n, p).ok()) << f.n;
        EXPECT_EQ(p, f.at) << f.n;
    }
    EXPECT_FALSE(bat.findFreeBlocks(95, p).ok());
    EXPECT_EQ(bat.map().size(), 5u); // a refusal leaves the map alone
    // Marking past the end lengthens the map, here from 5 entries to 8.
    bat.markBlocks(5, 3, 1);
    EXPECT_EQ(bat.map(), (std::vector<uint8_t>{1, 1, 0, 0, 1, 1, 1, 1}));
    // Fills the gap at 2 and 3, then frees block 0, which leaves a 0 in the map and does not
    // shorten it.
    bat.markBlocks(2, 2, 1);
    bat.markBlocks(0, 1, 0);
    EXPECT_EQ(bat.map(), (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(Archive, FormatOpenRoundTripAndFrameFormat) {
    std::vector<uint8_t> bytes = SmallArchive();
    ASSERT_GE(bytes.size(), 2048u);
    struct Case {
        // The caller's format against the archive's 720 x 576 x 130. Zeros ask for no particular
        // format, another depth is accepted, and another height is refused.
        long w, h, d;
        bool opens;
    } cases[] = {
        {0, 0, 0, true}, {720, 576, 130, true}, {720, 576, 3, true}, {720, 486, 130, false}};
    for (const Case& c : cases) {
        MemoryDevice dev;
        dev.area1 = bytes;
        Archive* a = Archive::open(dev, c.w, c.h, c.d, 1);
        EXPECT_EQ(a != nullptr, c.opens) << c.h << " " << c.d;
        if (!a) {
            EXPECT_EQ(Archive::status.reason(), 102);
            EXPECT_STREQ((const char*)Archive::status.info(), "INCOMPATIBLE ARCHIVE.");
            continue;
        }
        EXPECT_STREQ(a->getName(), "reel one");
        EXPECT_STREQ(a->getDescription(), "desc");
        EXPECT_EQ(a->getTOC()->getCount(), 2);
        EXPECT_EQ(dev.getFrameDepth(), 130); // the device takes the header's format
        // Opening by itself must not make the archive look changed.
        EXPECT_FALSE(a->isDirty());
        ArchiveSeg* s = a->getTOC()->getSegmentAt(1);
        // Lookup by id and by position must lead to the same object.
        EXPECT_EQ(a->getTOC()->getSegment(s->getId()), s);
        // ArchiveSeg::read drops the stored archive id, so opening has to link the segment to its
        // archive.
        EXPECT_EQ(s->getArchive(), a);
        delete a;
    }
    MemoryDevice dev;
    Archive* a = Archive::format(dev, 0, 0, 0, "", "", "", 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->getDisplayName(), "<untitled>");
    delete a;
}

TEST(Archive, HeaderTextsThatOverrunTheBlockAreRefused) {
    MemoryDevice dev;
    // A name of 1700 characters still leaves room in the 2048-byte block for the other fields; one
    // of 2100 is longer than the block itself.
    std::string longName(1700, 'n');
    Archive* a = Archive::format(dev, 720, 576, 130, longName.c_str(), "", "", 0, nullptr);
    EXPECT_NE(a, nullptr);
    delete a;
    std::string tooLong(2100, 'n');
    a = Archive::format(dev, 720, 576, 130, tooLong.c_str(), "", "", 0, nullptr);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(Archive::status.reason(), 101);
}

TEST(Archive, TrailVersionZeroOpensWithoutChecks) {
    std::vector<uint8_t> bytes = SmallArchive();
    // Clears both trails, version and CRC alike: the header's at 2044 to 2047 and the contents' in
    // the last 4 bytes.
    for (size_t at : {size_t(2044), bytes.size() - 4})
        std::fill(bytes.begin() + long(at), bytes.begin() + long(at) + 4, 0);
    MemoryDevice dev;
    dev.area1 = bytes;
    Archive* a = Archive::open(dev, 0, 0, 0, 1);
    ASSERT_NE(a, nullptr) << (const char*)Archive::status.info();
    EXPECT_EQ(dev.getTrailVersion(), 0);
    EXPECT_EQ(a->getTOC()->getCount(), 2);
    delete a;
}

// Every single-bit flip of the header block or the contents is refused, except a flip that
// turns the trail version to 0 (then the data are what was written); every truncation too.
TEST(Archive, EveryBitFlipAndTruncationIsRefused) {
    const std::vector<uint8_t> good = SmallArchive();
    int opened = 0;
    for (size_t byte = 0; byte < good.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            MemoryDevice dev;
            dev.area1 = good;
            // Each round starts from a new copy of the good bytes, so exactly one bit is wrong.
            dev.area1[byte] ^= uint8_t(1 << bit);
            Archive* a = Archive::open(dev, 0, 0, 0, 1);
            if (a) {
                ++opened;
                // Byte 2045 is the low byte of the header's trail version; flipping its bit 0
                // turns 1 into 0, the version without checks.
                EXPECT_TRUE(byte == 2045 && bit == 0) << byte << ":" << bit;
                delete a;
                continue;
            }
            const std::string text = (const char*)Archive::status.info();
            EXPECT_TRUE(text == "ERROR READING ARCHIVE HEADER." ||
                        text == "ERROR READING TABLE OF CONTENTS.")
                << text;
        }
    }
    EXPECT_LE(opened, 1);
    for (size_t n = 0; n < good.size(); ++n) {
        MemoryDevice dev;
        // Keeps the first n bytes, from none at all up to one short of the whole.
        dev.area1.assign(good.begin(), good.begin() + long(n));
        Archive* a = Archive::open(dev, 0, 0, 0, 1);
        EXPECT_EQ(a, nullptr) << n;
        // Normally a is null here, and deleting null does nothing.
        delete a;
    }
}

TEST(Archive, AddReordersAnnouncesAndMovesFollowers) {
    MemoryDevice dev;
    Archive* a = Archive::format(dev, 720, 576, 130, "x", "", "", 0, nullptr);
    ASSERT_NE(a, nullptr);
    auto* audio = new AudioArchiveSeg(PbUId(), "sound", "", "", 0);
    long noFrames[1] = {};
    // A null table goes with a count of 0, since no entry is then read.
    audio->setFrames(nullptr, 0, 1024);
    (void)noFrames;
    auto* video = new VideoArchiveSeg(PbUId(), "", "", "", 0);
    ArchiveSeg* segs[2] = {audio, video};
    messages.clear();
    // Formatting flushes the device too, so the counter starts anew to show what add does alone.
    dev.flushes = 0;
    ASSERT_TRUE(a->add(segs, 2, Record).ok());
    EXPECT_EQ(segs[0], video); // the caller's array is reordered
    // Numbers such as (1/1) count within video or audio, not over both, and an unnamed segment is
    // announced without quotes.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Writing video segment (1/1).", "Writing video segments.",
                            "Writing audio segment 'sound' (1/1).", "Writing audio segments."}));
    EXPECT_EQ(dev.flushes, 2);
    delete a;

    // Estimates 5, 4, 2 placed at 0, 5, 9; the first really takes 3: the others move to 3, 7.
    MemoryDevice dev2(100);
    a = Archive::format(dev2, 720, 576, 130, "x", "", "", 0, nullptr);
    std::vector<ArchiveSeg*> v;
    for (long n : {5L, 4L, 2L}) {
        auto* s = new VideoArchiveSeg(PbUId(), "", "", "", 0);
        s->setFrames(NoFrames(n), n, VideoArchiveSeg::SEQ_PLAIN);
        v.push_back(s);
    }
    // What the device reports as written for each segment, in place of the estimate. Locations
    // follow from these: 0, then 0 + 3 = 3, then 3 + 4 = 7, with the end at 9.
    dev2.used = {3, 4, 2};
    messages.clear();
    ASSERT_TRUE(a->add(v.data(), 3, nullptr).ok());
    EXPECT_EQ(v[0]->getLocation(), 0ul);
    EXPECT_EQ(v[1]->getLocation(), 3ul);
    EXPECT_EQ(v[2]->getLocation(), 7ul);
    // The trial allocation grew the map to 11 blocks; the segments hold the first 9.
    EXPECT_EQ(a->getBAT()->map(), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    delete a;
}

TEST(Archive, NothingIsWrittenWhenTheSegmentsDoNotFit) {
    // The first segment alone would fit in 10 blocks, but 4 + 6 reaches the total and is refused.
    // Room for the whole list has to be found before any segment is written.
    MemoryDevice dev(10);
    Archive* a = Archive::format(dev, 720, 576, 130, "x", "", "", 0, nullptr);
    ASSERT_NE(a, nullptr);
    std::vector<ArchiveSeg*> v;
    for (long n : {4L, 6L}) {
        auto* s = new VideoArchiveSeg(PbUId(), "", "", "", 0);
        s->setFrames(NoFrames(n), n, VideoArchiveSeg::SEQ_PLAIN);
        v.push_back(s);
    }
    KqStatus st = a->add(v.data(), 2, nullptr);
    EXPECT_EQ(st.reason(), 103);
    EXPECT_EQ(dev.flushes, 1); // only the format's update
    EXPECT_EQ(a->getTOC()->getCount(), 0);
    // The map may have entries left from the search for room; what matters is that none is marked.
    for (uint8_t b : a->getBAT()->map())
        EXPECT_EQ(b, 0);
    for (ArchiveSeg* s : v)
        delete s; // never taken by the archive: nobody holds a reference
    delete a;
}

TEST(Archive, LoadReadsInMediumOrderAndCacheGrowsBy50) {
    MemoryDevice dev(1000);
    Archive* a = Archive::format(dev, 720, 576, 130, "x", "", "", 0, nullptr);
    std::vector<ArchiveSeg*> v;
    for (long n : {40L, 10L, 25L}) {
        auto* s = new VideoArchiveSeg(PbUId(), "", "", "", 0);
        s->setFrames(NoFrames(n), n, VideoArchiveSeg::SEQ_PLAIN);
        v.push_back(s);
    }
    ASSERT_TRUE(a->add(v.data(), 3, nullptr).ok());
    ASSERT_TRUE(a->update().ok());
    delete a;
    // The second device gets only the bytes of area1, so locations, counts and device data must
    // all come from the stored contents.
    MemoryDevice back(1000);
    back.area1 = dev.area1;
    a = Archive::open(back, 0, 0, 0, 1);
    ASSERT_NE(a, nullptr);
    // Stored at 0, 40, 50; given in the order 40, 0, 50 they are read at 0, 40, 50.
    ArchiveSeg* order[3] = {a->getTOC()->getSegmentAt(1), a->getTOC()->getSegmentAt(0),
                            a->getTOC()->getSegmentAt(2)};
    ASSERT_TRUE(a->load(order, 3, nullptr).ok());
    EXPECT_EQ(back.readOrder, (std::vector<unsigned long>{0, 40, 50}));
    EXPECT_EQ(back.grabs, 3); // the header, the contents and the video pass

    ArchiveCache cache(*a);
    // The same three segments go in again and again, and repeats take up room too: 50 entries fit,
    // and the 51st raises the capacity to 100.
    for (int i = 0; i < 51; ++i)
        cache.put(a->getTOC()->getSegmentAt(i % 3));
    EXPECT_EQ(cache.capacity(), 100);
    EXPECT_EQ(cache.find(order[2]->getId()), order[2]);
    // An id that was never put gives null.
    EXPECT_EQ(cache.find(PbUId()), nullptr);
    delete a;
}
