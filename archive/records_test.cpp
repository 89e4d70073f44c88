// The stored records of segments and device data, byte for byte, built here from the record
// framing (tag, length, content; big-endian words) and compared with what the classes write;
// and what reading them back gives, including tables that claim more than their record holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/archivetest.h"
#include "archive/devicedata.h"
#include "persist/PoStream.h"

namespace {

using Bytes = std::string;

// Checks stored objects against byte strings put together by hand, where records nest by plain
// concatenation. Written serializes one object and strips the stream's header; ReadBack puts a
// header on again and parses, giving null when the read fails. Several tests go round that loop:
// build an object, compare its bytes, read them back and compare the values. Others feed in sizes
// or counts that do not fit, either in a handmade record or by patching a written one, and expect
// a refusal. Objects made on the heap are held by reference counts, so the tests take and drop
// references themselves.
Bytes Word(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// Seconds and microseconds appear twice: the id (11, 22, 33) becomes the words 11, 22, 33, 22, 33,
// which is 20 bytes.
Bytes Id(const PbUId& id) {
    return Word(uint32_t(id.host())) + Word(uint32_t(id.seconds())) +
           Word(uint32_t(id.microseconds())) + Word(uint32_t(id.seconds())) +
           Word(uint32_t(id.microseconds()));
}
// The length includes the tag and the length word themselves, so a record with empty content has
// length 8.
Bytes Record(int classId, const Bytes& content) {
    return Word(poMagicOf(classId)) + Word(uint32_t(8 + content.size())) + content;
}
Bytes Base(const PoBase& o) {
    return Record(PO_CLASS_BASE, Id(o.who()));
}
// What an object writes as the only object of a stream, without the stream's own header.
Bytes Written(PoBase* o) {
    PoDeviceMemory mem(4096, 4096);
    {
        PoOutput out(mem);
        out.put(o);
    }
    // The inner block has destroyed the output by now. The 8 bytes skipped are the tag and length
    // of the stream's own record.
    return Bytes(reinterpret_cast<const char*>(mem.data()) + 8, mem.size() - 8);
}

template <class T>
T* ReadBack(const Bytes& objectRecord) {
    // Class 1 is the outer record whose header Written cuts off, so bytes from Written can be
    // passed here directly.
    const Bytes stream = Record(1, objectRecord);
    PoMemoryStream s(stream.data(), stream.size());
    PoInput in(s);
    T* o = nullptr;
    in >> o;
    // A failed read can still leave an object behind. It is released here, so callers need only
    // test for null and drop one reference on success.
    if (!in.ok() && o) {
        o->unref();
        return nullptr;
    }
    return o;
}

} // namespace

TEST(DeviceDataRecords, VideoWithAndWithoutIdTable) {
    auto* v = new DeviceDataVideo();
    v->ref();
    const long frames[3] = {12, -1, 30};
    v->setNbTable(frames, 3);
    v->setEncoding(2);
    v->setSlateIndex(1);
    // The inner record 250 holds just the base; the words after it belong to 253: encoding 2, a
    // table of 3 frames, an id table of 0, frame count 3 and slate index 1. The frame -1 is stored
    // as 0xFFFFFFFF.
    const Bytes noIds = Record(253, Record(250, Base(*v)) + Word(2) + Word(3) + Word(12) +
                                        Word(0xFFFFFFFF) + Word(30) + Word(0) + Word(3) + Word(1));
    EXPECT_EQ(Written(v), noIds);
    // The id count turns from 0 to 3 and three words follow for each id, so the record grows by 36
    // bytes while the frame count and slate index stay last.
    v->setIdentities({libio::FrameId(1, 2, 3), libio::FrameId(4, 5, 6), libio::FrameId(7, 8, 9)});
    const Bytes withIds =
        Record(253, Record(250, Base(*v)) + Word(2) + Word(3) + Word(12) + Word(0xFFFFFFFF) +
                        Word(30) + Word(3) + Word(1) + Word(2) + Word(3) + Word(4) + Word(5) +
                        Word(6) + Word(7) + Word(8) + Word(9) + Word(3) + Word(1));
    EXPECT_EQ(Written(v), withIds);
    DeviceDataVideo* back = ReadBack<DeviceDataVideo>(withIds);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getNbFrames(), 3);
    EXPECT_EQ(back->nbAt(1), -1);
    EXPECT_EQ(back->idAt(2), libio::FrameId(7, 8, 9));
    EXPECT_EQ(back->getSlateIndex(), 1);
    back->unref();
    v->unref();
}

TEST(DeviceDataRecords, AudioHoldsByteSizeAndNameAfterItsTables) {
    auto* a = new DeviceDataAudio();
    a->ref();
    const long frames[2] = {40, 41};
    a->setNbTable(frames, 2);
    a->setByteSize(7000);
    // A null name is accepted and reads as empty text.
    a->setAudioFile(nullptr);
    EXPECT_STREQ(a->getAudioFile().text(), "");
    a->setAudioFile("take.aiff");
    const Bytes got = Written(a);
    // The embedded text is the last item: its own id is whatever the record carries.
    const Bytes head =
        Record(250, Base(*a)) + Word(0) + Word(2) + Word(40) + Word(41) + Word(0) + Word(7000);
    ASSERT_GT(got.size(), 8 + head.size());
    // Comparison starts after the outer tag and length, since that length also covers the embedded
    // text, whose bytes are not predicted here.
    EXPECT_EQ(got.substr(8, head.size()), head);
    DeviceDataAudio* back = ReadBack<DeviceDataAudio>(got);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getByteSize(), 7000u);
    EXPECT_STREQ(back->getAudioFile().text(), "take.aiff");
    // Unlike the video record, no frame count word stands between the id table and the byte size,
    // yet the two frames of the table are counted.
    EXPECT_EQ(back->getNbFrames(), 2);
    back->unref();
    a->unref();
}

TEST(DeviceDataRecords, SlateTableKeepsNullEntries) {
    auto* s = new DeviceDataSlate();
    s->ref();
    auto* v = new DeviceDataVideo();
    v->ref();
    v->setFrameCount(2);
    s->append(nullptr);
    s->append(v);
    // The null entry is a bare 8-byte record of class 0, and it counts towards the 2. The video
    // has empty tables but frame count 2, so its count does not need a frame table.
    const Bytes want = Record(251, Record(250, Base(*s)) + Word(2) + Record(0, "") +
                                       Record(253, Record(250, Base(*v)) + Word(0) + Word(0) +
                                                       Word(0) + Word(2) + Word(0)));
    EXPECT_EQ(Written(s), want);
    DeviceDataSlate* back = ReadBack<DeviceDataSlate>(want);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getCount(), 2);
    EXPECT_EQ(back->getEntry(0), nullptr);
    EXPECT_EQ(back->getEntry(1)->getNbFrames(), 2);
    back->unref();
    s->unref();
}

// Sizes read from a record are checked before anything is allocated for them.
TEST(DeviceDataRecords, CountsBeyondTheirRecordAreRefused) {
    auto* v = new DeviceDataVideo();
    v->ref();
    // The contents follow the 250 record, beginning with the encoding. The first claims 0x40000000
    // frames with one word behind it, the second a million ids with none. The third has
    // well-formed tables but gives 9 frames for a table of one.
    struct Case {
        const char* what;
        Bytes content;
    } cases[] = {
        {"frame table", Word(0) + Word(0x40000000) + Word(1)},
        {"id table", Word(0) + Word(0) + Word(1000000)},
        {"count beyond tables", Word(0) + Word(1) + Word(5) + Word(0) + Word(9) + Word(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBack<DeviceDataVideo>(Record(253, Record(250, Base(*v)) + c.content)),
                  nullptr)
            << c.what;
    // The base record is borrowed from the video to keep the start well formed; the slate then
    // claims 0x10000000 entries and the record ends.
    EXPECT_EQ(ReadBack<DeviceDataSlate>(Record(251, Record(250, Base(*v)) + Word(0x10000000))),
              nullptr);
    v->unref();
}

TEST(SegmentRecords, VideoAndAudioFieldOrder) {
    const PbUId id(11, 22, 33);
    auto* v = new VideoArchiveSeg(id, "clip", "note", "about", 1000);
    v->ref();
    const Bytes got = Written(v);
    // Nested: 211 { 210 { base, id, three texts, date, archive id, location, blocks, data },
    // encoding, count, sequence type }.
    const Bytes tail = Word(1000) + Id(PbUId(0L)) + Word(0x7FFFFFFF) + Word(0) + Record(0, "");
    // Searched for rather than placed at an offset, so the three texts before it need not be
    // spelled out. It covers date 1000, an empty archive id, location 0x7FFFFFFF, no blocks and
    // null device data.
    EXPECT_NE(got.find(tail), Bytes::npos);
    // The last three words are encoding 2, frame count 0 and sequence type 1; the frame count
    // patch in a later test relies on this layout.
    EXPECT_EQ(got.substr(got.size() - 12), Word(2) + Word(0) + Word(1));
    // The length is taken from the bytes under test, so this checks just that the first nested
    // record has the tag of class 210.
    EXPECT_EQ(got.substr(8, 8), Word(poMagicOf(210)) + got.substr(12, 4));
    VideoArchiveSeg* back = ReadBack<VideoArchiveSeg>(got);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getId(), id);
    EXPECT_STREQ(back->getName(), "clip");
    EXPECT_STREQ(back->getComment(), "note");
    EXPECT_STREQ(back->getDescription(), "about");
    EXPECT_EQ(back->getCreationDate(), 1000);
    EXPECT_EQ(back->getLocation(), 0x7FFFFFFFul);
    back->unref();
    v->unref();

    auto* a = new AudioArchiveSeg(id, "", "", "", 5);
    a->ref();
    // The byte size is set apart from the frames: it is kept and written although there are none.
    a->setFrames(nullptr, 0, 4096);
    a->setAudioFile("x");
    const Bytes ga = Written(a);
    // After the base record: encoding 1, frame count 0, then the byte size, then the text.
    const Bytes order = Word(1) + Word(0) + Word(4096);
    EXPECT_NE(ga.find(order), Bytes::npos);
    AudioArchiveSeg* ab = ReadBack<AudioArchiveSeg>(ga);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->getByteSize(), 4096u);
    EXPECT_STREQ(ab->getAudioFile().text(), "x");
    ab->unref();
    a->unref();
}

TEST(SegmentRecords, UnsavedSegmentsRefuseLoadAndWipe) {
    VideoArchiveSeg s;
    EXPECT_EQ(s.load(), 105);
    // The code is returned and also left in the static error, so both are checked.
    EXPECT_EQ(ArchiveSeg::error, 105);
    EXPECT_EQ(s.wipe(), 105);
    // Codes 10 and 1 both map to 101, so the mapping cannot be reversed.
    struct {
        int device, archive;
    } codes[] = {{0, 0}, {14, 109}, {10, 101}, {1, 101}};
    for (auto c : codes)
        EXPECT_EQ(ArchiveSeg::deviceError(c.device), c.archive);
}

// A frame count beyond the device data that describes the frames is refused before any table
// is allocated for it.
TEST(SegmentRecords, CountBeyondItsDeviceDataIsRefusedOnLoad) {
    archivetest::MemoryDevice dev;
    Archive* a = Archive::format(dev, 720, 576, 130, "x", "", "", 0, nullptr);
    ASSERT_NE(a, nullptr);
    auto* v = new VideoArchiveSeg(PbUId(), "clip", "", "", 0);
    v->ref();
    Bytes rec = Written(v);
    // The count is the middle one of the last three words, hence 8 bytes from the end. Replacing
    // it in place leaves the enclosing lengths valid.
    rec.replace(rec.size() - 8, 4, Word(0x40000000)); // the frame count
    VideoArchiveSeg* back = ReadBack<VideoArchiveSeg>(rec);
    ASSERT_NE(back, nullptr);
    // Parsing alone accepts the huge count; the refusal comes from load, which needs an archive to
    // be set first.
    EXPECT_EQ(back->getFrameCount(), 0x40000000);
    back->setArchive(a);
    EXPECT_EQ(back->load(), 101);
    EXPECT_EQ(back->frames(), nullptr);
    // The segment is detached and released while the archive still exists; the archive is deleted
    // last.
    back->setArchive(nullptr);
    back->unref();
    v->unref();
    delete a;
}
