// Record format, writers and readers: golden bytes of the stored forms, object graphs with
// sharing and cycles, unknown classes, and bad input of every kind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "persist/PoSearchTree.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"
#include "persist/potest.h"

using potest::Be32;
using potest::Bytes;
using potest::CaptureMessages;
using potest::IdBytes;
using potest::Node;

namespace {

// Joins the parts in order into one vector, so an expected record can be spelled as header, id and
// content side by side.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each value keeps only its low 8 bits, so an entry above 0xFF would be cut silently rather than
// refused.
std::vector<uint8_t> Hex(std::initializer_list<unsigned> v) {
    std::vector<uint8_t> out;
    for (unsigned x : v)
        out.push_back(uint8_t(x));
    return out;
}

TEST(PoTag, TableOfStoredTags) {
    const struct {
        int id;
        uint32_t tag;
    } rows[] = {{0, 0x8081ADCD},    {1, 0x8082A7D6},   {2, 0x8083A1DF},   {3, 0x80849BE8},
                {4, 0x808595F1},    {9, 0x8089F89E},   {10, 0x808AF2A7},  {11, 0x808BECB0},
                {13, 0x808DE0C2},   {101, 0x80E1D6DA}, {200, 0x81C08BD5}, {600, 0x84BDC7E5},
                {16383, 0xFA89B3C4}};
    for (const auto& r : rows) {
        EXPECT_EQ(poMagicOf(r.id), r.tag) << r.id;
        EXPECT_EQ(poClassOf(r.tag), r.id) << r.id;
    }
    // Class ids fill 14 bits. Every id from 0 to 16383 must survive the trip to a tag and back,
    // while 16384 (2 to the 14th) is the first that does not and decodes to -1.
    for (int id = 0; id <= 16383; ++id)
        ASSERT_EQ(poClassOf(poMagicOf(id)), id);
    EXPECT_EQ(poClassOf(poMagicOf(16384)), -1);
    EXPECT_EQ(poClassOf(0), -1);
    // The tag of class 1 with its first byte cleared, then with its last bit flipped. Both must
    // decode to -1 instead of to a neighbouring class, because the reader relies on this to notice
    // a damaged header.
    EXPECT_EQ(poClassOf(0x0082A7D6), -1);
    EXPECT_EQ(poClassOf(0x8082A7D7), -1);
}

// The writer sits in its own scope because the outermost length is filled in by its destructor;
// the bytes are complete only after that. An outermost record of 8 bytes has no content, so get()
// finds nothing and this does not count as a fault.
TEST(PoStreamFormat, EmptyStreamIsEightBytesAndReadsNone) {
    PoDeviceMemory mem(64, 64);
    { PoOutput out(mem); }
    EXPECT_EQ(Bytes(mem), Hex({0x80, 0x82, 0xA7, 0xD6, 0, 0, 0, 8}));
    PoMemoryStream s(mem.data(), mem.size());
    PoInput in(s);
    EXPECT_EQ(in.get(), nullptr);
    EXPECT_TRUE(in.ok());
}

TEST(PoStreamFormat, StringByPointerMatchesWorkedExample) {
    auto* str = new PoString("abc");
    str->ref();
    PoDeviceMemory mem(16, 16);
    {
        PoOutput out(mem);
        out << str;
    }
    // The lengths nest. The base record is 0x1C = 28 bytes (8 of header, 20 of id), the string
    // record 0x2C = 44 (8 + 28 + 4 of text length + 4 of text with its zero), and the outermost
    // 0x34 = 52 (8 + 44). The buffer starts at 16 bytes, so it also has to grow while records are
    // open and their lengths still unfilled.
    auto expected =
        Cat({Hex({0x80, 0x82, 0xA7, 0xD6, 0,    0,    0,    0x34, 0x80, 0x8B, 0xEC, 0xB0,
                  0,    0,    0,    0x2C, 0x80, 0x83, 0xA1, 0xDF, 0,    0,    0,    0x1C}),
             IdBytes(str->who()), Hex({0, 0, 0, 3, 0x61, 0x62, 0x63, 0})});
    EXPECT_EQ(Bytes(mem), expected);
    EXPECT_EQ(str->nrefs(), 1);

    PoMemoryStream s(mem.data(), mem.size());
    PoString* back = nullptr;
    {
        PoInput in(s);
        in >> back;
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->nrefs(), 3); // the pointer's, the reader's and its table's
        EXPECT_TRUE(in.ok());
    }
    // The reader's destructor has released its own references, so the one taken by operator>> is
    // all that keeps the object alive.
    EXPECT_EQ(back->nrefs(), 1);
    EXPECT_STREQ(back->text(), "abc");
    EXPECT_EQ(back->who(), str->who());
    back->unref();
    str->unref();
}

TEST(PoStreamFormat, NullPointerAndReferenceRecords) {
    auto* str = new PoString("x");
    str->ref();
    str->ref(); // held twice: remembered by the writer
    PoString* none = nullptr;
    PoDeviceMemory mem(16, 16);
    {
        PoOutput out(mem);
        out << none << str << str;
    }
    auto bytes = Bytes(mem);
    // The outermost header, the none record, the full string (8 + 28 + 4 + 2 = 42) and the
    // reference record (8 + 28 = 36).
    ASSERT_EQ(bytes.size(), 8u + 8u + 42u + 36u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16),
              Hex({0x80, 0x81, 0xAD, 0xCD, 0, 0, 0, 8}));
    // A reference record holds nothing but a base record, and the id in it is what the reader
    // looks up to find the earlier object.
    auto reference =
        Cat({Hex({0x80, 0x84, 0x9B, 0xE8, 0, 0, 0, 0x24, 0x80, 0x83, 0xA1, 0xDF, 0, 0, 0, 0x1C}),
             IdBytes(str->who())});
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 36, bytes.end()), reference);
    EXPECT_EQ(str->nrefs(), 2); // the writer gave back what it took

    PoMemoryStream s(mem.data(), mem.size());
    PoString *a = nullptr, *b = nullptr, *c = nullptr;
    {
        PoInput in(s);
        in >> a >> b >> c;
    }
    EXPECT_EQ(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b, c);
    // One reference for each of b and c, although both name the same object. Each pointer read
    // therefore has to be released by itself.
    EXPECT_EQ(b->nrefs(), 2);
    b->unref();
    c->unref();
    str->unref();
    str->unref();
}

TEST(PoStreamBadInput, ReferenceToAnObjectNotInTheStreamIsReported) {
    // A reference record must name an object read before it; a dangling one reads as none
    // and the stream says it is damaged.
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        PoReference ref(PbUId(1, 2, 3));
        // Opening the record by hand bypasses put(), which would write a reference only for an
        // object already in the stream. Being declared last, r closes first and its length is
        // filled in before that of out.
        PoOutput r(out, PO_CLASS_REFERENCE);
        ref.write(r);
    }
    CaptureMessages msgs;
    PoMemoryStream s(mem.data(), mem.size());
    // A non-null marker that is never dereferenced. It lets the check for null below prove that
    // operator>> clears the pointer even when the read fails.
    PoString* back = reinterpret_cast<PoString*>(1);
    bool ok = true;
    {
        PoInput in(s);
        in >> back;
        ok = in.ok();
    }
    EXPECT_EQ(back, nullptr);
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgs.errors.size(), 1u);
    EXPECT_NE(msgs.errors[0].find("which the stream does not hold"), std::string::npos);
}

TEST(PoStreamFormat, ObjectHeldOnceIsWrittenInFullTwice) {
    auto* str = new PoString("once");
    str->ref();
    PoDeviceMemory mem(16, 16);
    {
        PoOutput out(mem);
        out << str << str;
    }
    // Each record takes 8 + 28 + 4 + 5 = 45 bytes. With a count of 1 the writer does not remember
    // the object, so the second write is a full record as well.
    EXPECT_EQ(mem.size(), 8u + 2 * 45u);
    PoMemoryStream s(mem.data(), mem.size());
    PoString *a = nullptr, *b = nullptr;
    {
        PoInput in(s);
        in >> a >> b;
    }
    ASSERT_TRUE(a && b);
    // Two full records make two objects even though their ids are equal. Identity is kept through
    // reference records, not by merging records that carry the same id.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->who(), b->who());
    a->unref();
    b->unref();
    str->unref();
}

TEST(PoStreamFormat, ByValueIsNeverRemembered) {
    PoString value("v");
    value.ref();
    value.ref();
    PoDeviceMemory mem(16, 16);
    {
        PoOutput out(mem);
        out << value;
        // The count of 2 would make a pointer write remember the object, but this is its first
        // write by pointer. The by-value write before it left no entry to refer to.
        PoString* p = &value;
        out << p;
    }
    EXPECT_EQ(mem.size(), 8u + 2 * 42u); // no reference record: both in full
    // The object is a local variable, so its count must come down without deleting it.
    value.unrefNoDelete();
    value.unrefNoDelete();
}

TEST(PoStreamFormat, EmptyStringAndTreeRecords) {
    PoString empty("");
    PoAvlTree tree;
    PoDeviceMemory mem(16, 16);
    {
        PoOutput out(mem);
        out << empty << tree;
    }
    auto b = Bytes(mem);
    ASSERT_EQ(b.size(), 8u + 41u + 56u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 16),
              Cat({Be32(poMagicOf(11)), Be32(41)}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8 + 36, b.begin() + 8 + 41), Hex({0, 0, 0, 0, 0}));
    // Tree: class 10 holding class 9 holding class 4 (36) holding class 2 (28), then the code.
    size_t t = 8 + 41;
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + t, b.begin() + t + 32),
              Cat({Be32(poMagicOf(10)), Be32(56), Be32(poMagicOf(9)), Be32(48), Be32(poMagicOf(4)),
                   Be32(36), Be32(poMagicOf(2)), Be32(28)}));
    EXPECT_EQ(std::vector<uint8_t>(b.end() - 4, b.end()), Be32(0));
}

// ---- Graphs -----------------------------------------------------------------------------

TEST(PoStreamGraph, SharingAndCyclesComeBackAsTheSameGraph) {
    // a -> b, c; b -> d; c -> d (shared); d -> a (cycle); e -> e (self loop).
    auto* a = new Node("a");
    auto* b = new Node("b");
    auto* c = new Node("c");
    auto* d = new Node("d");
    auto* e = new Node("e");
    // Only a and e are held by the test itself; b, c and d live through the links that point to
    // them.
    a->ref();
    e->ref();
    a->link(b);
    a->link(c);
    b->link(d);
    c->link(d);
    d->link(a);
    e->link(e);
    PoDeviceMemory mem(256, 256);
    {
        PoOutput out(mem);
        // When d reaches its link to a, the record of a is still open, so a reference is written
        // there instead of a second copy. The link from e to itself ends the same way.
        out << a << e;
    }
    PoMemoryStream s(mem.data(), mem.size());
    Node *a2 = nullptr, *e2 = nullptr;
    {
        CaptureMessages msgs;
        PoInput in(s);
        in >> a2 >> e2;
        EXPECT_TRUE(in.ok());
        EXPECT_TRUE(msgs.errors.empty());
    }
    ASSERT_TRUE(a2 && e2);
    ASSERT_EQ(a2->links.size(), 2u);
    Node* b2 = a2->links[0];
    Node* c2 = a2->links[1];
    ASSERT_TRUE(b2 && c2);
    EXPECT_EQ(b2->name, "b");
    EXPECT_EQ(c2->name, "c");
    ASSERT_EQ(b2->links.size(), 1u);
    ASSERT_EQ(c2->links.size(), 1u);
    Node* d2 = b2->links[0];
    EXPECT_EQ(d2, c2->links[0]) << "one object per shared object";
    ASSERT_EQ(d2->links.size(), 1u);
    EXPECT_EQ(d2->links[0], a2) << "the cycle closes on the object itself";
    EXPECT_EQ(e2->links[0], e2);
    EXPECT_EQ(a2->who(), a->who());
    EXPECT_EQ(d2->who(), d->who());
    // The two links from b2 and c2. A higher count would mean that the reader had kept a reference
    // after its end.
    EXPECT_EQ(d2->nrefs(), 2);
    EXPECT_EQ(a2->nrefs(), 2); // our pointer and d's link

    // Break the cycles so that every object goes.
    for (Node* n : {d, d2})
        n->clearLinks();
    for (Node* n : {e, e2})
        n->clearLinks();
    // With the links of d cleared, this is the last reference to a. Its release takes b and c
    // along, and through them d.
    a->unref();
    a2->unref();
    e->unref();
    e2->unref();
}

TEST(PoStreamGraph, CycleOfSingleHoldersStillEnds) {
    // x and y hold each other and nothing else holds them: neither is remembered by count.
    auto* x = new Node("x");
    auto* y = new Node("y");
    x->link(y);
    y->link(x);
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        // Both counts are 1, so what ends the recursion is the rule for open records: x is still
        // being written when y links back to it.
        out.put(x);
    }
    PoMemoryStream s(mem.data(), mem.size());
    Node* x2 = nullptr;
    {
        PoInput in(s);
        in >> x2;
        EXPECT_TRUE(in.ok());
    }
    ASSERT_TRUE(x2 && x2->links.size() == 1 && x2->links[0]);
    EXPECT_EQ(x2->links[0]->links[0], x2);
    // Removes the link back to x2, leaving only the reference of the test, so that the next line
    // can delete both nodes.
    x2->links[0]->clearLinks();
    x2->unref();
    y->clearLinks(); // x goes, and with it y
}

// A class this program does not know, written over a PoString base, with fields of its own.
class Unknown : public PoString {
public:
    Unknown(int id, const char* text) : PoString(text), id_(id) {}
    int whatIs() const override { return id_; }
    // The base record must come first in the content and must be closed before the fields follow.
    // The inner scope does this; without it the fields would be counted into the string's own
    // record, and a reader that knows only PoString could not tell where its part ends.
    PbError write(PoOutput& out) override {
        {
            PoOutput base(out, PO_CLASS_STRING);
            PoString::write(base);
        }
        out << 12345 << "trailing fields";
        return 0;
    }
    int id_;
};

// One more unknown level over another unknown class.
class Unknown2 : public Unknown {
public:
    Unknown2() : Unknown(902, "deep") {}
    int whatIs() const override { return 903; }
    PbError write(PoOutput& out) override {
        {
            // The class id is given as a number because whatIs() is virtual and would answer 903
            // here. The result is 903 holding 902 holding the string record, two unknown levels to
            // descend through.
            PoOutput base(out, 902);
            Unknown::write(base);
        }
        out << 1.5;
        return 0;
    }
};

TEST(PoStreamGraph, UnknownClassReadsAsNearestKnownAncestor) {
    Unknown u(901, "hello");
    Unknown2 u2;
    auto* after = new PoString("after");
    after->ref();
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        PoBase* p = &u;
        out << p;
        p = &u2;
        out << p << after;
    }
    PoMemoryStream s(mem.data(), mem.size());
    PoString *a = nullptr, *b = nullptr, *c = nullptr;
    {
        CaptureMessages msgs;
        PoInput in(s);
        in >> a >> b >> c;
        // An unknown class gives a warning and leaves the stream ok, unlike a bad tag, which is an
        // error.
        EXPECT_TRUE(in.ok());
        // One warning per unknown level: 901 for the first object, 903 and 902 for the second.
        ASSERT_EQ(msgs.warnings.size(), 3u);
        EXPECT_EQ(msgs.warnings[0], "Can't create object of class 901: unregistered class");
    }
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(a->text(), "hello");
    EXPECT_EQ(a->who(), u.who());
    // The object that comes back is a plain PoString. Its id and text survive, but its class and
    // the trailing fields do not.
    EXPECT_EQ(a->whatIs(), PO_CLASS_STRING);
    EXPECT_STREQ(b->text(), "deep");
    EXPECT_STREQ(c->text(), "after") << "the unknown fields were skipped";
    for (PoString* p : {a, b, c, after})
        p->unref();
}

// Here the object already exists, so nothing is created. The reader goes down from the 901 record
// to the string record inside it and fills target from there, its id included.
TEST(PoStreamGraph, ReadByValueDescendsToTheKnownBase) {
    Unknown u(901, "value");
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        out << u;
    }
    PoMemoryStream s(mem.data(), mem.size());
    PoString target;
    {
        PoInput in(s);
        in >> target;
    }
    EXPECT_STREQ(target.text(), "value");
    EXPECT_EQ(target.who(), u.who());
}

TEST(PoStreamReader, PartialReadsSkipToTheNextRecord) {
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        {
            PoOutput rec(out, 800);
            rec << 1 << 2 << 3;
        }
        {
            PoOutput rec(out, 801);
            rec << 7 << 'a' << 'b' << 'c';
        }
    }
    PoMemoryStream s(mem.data(), mem.size());
    PoInput in(s);
    {
        PoInput r(in);
        EXPECT_EQ(r.whatIs(), 800);
        int v = 0;
        // Only 4 of the 12 content bytes are read. The destructor of r skips the other 8, without
        // which the next nested reader would start in the middle of this record.
        r >> v;
        EXPECT_EQ(v, 1);
    }
    {
        PoInput r(in);
        EXPECT_EQ(r.whatIs(), 801);
        // One int of 4 bytes and three characters of 1 byte each.
        EXPECT_EQ(r.size(), 7);
        int v = 0;
        r >> v;
        EXPECT_EQ(v, 7);
        // A nested reader with 3 bytes left finds no record and reads nothing.
        PoInput none(r);
        EXPECT_EQ(none.whatIs(), 0);
        EXPECT_EQ(r.size(), 3);
        int missing = 99;
        r >> missing;
        EXPECT_EQ(missing, 99) << "a scalar that does not fit keeps its value";
        char ch = 0;
        r >> ch;
        // The int that did not fit consumed nothing, so the three characters are still there to be
        // read.
        EXPECT_EQ(ch, 'a');
    }
    EXPECT_TRUE(in.eof());
    // Running short inside a record is not a fault; the stream stays ok.
    EXPECT_TRUE(in.ok());
}

TEST(PoStreamReader, IdsAreReadOnlyUnderTheStandardType) {
    PoString str("t");
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        out << str;
    }
    for (PbArchiveType type : {pbArchiveType1, pbArchiveBySecondId}) {
        PoMemoryStream s(mem.data(), mem.size());
        PoString target;
        // A copy, taken before the read, of the id that target was constructed with.
        PbUId before = target.who();
        {
            PoInput in(s, type);
            in >> target;
        }
        EXPECT_EQ(target.who(), before);
        EXPECT_STREQ(target.text(), "t") << "the 20 id bytes were skipped";
    }
}

TEST(PoDeviceMemoryTest, GrowthAndFixedBuffers) {
    PoDeviceMemory small(4, 4);
    // The sizes follow from size + 2 rounded up to a multiple of 4: 10 gives 12, which is already
    // one, while 11 gives 13 and so 16.
    small.allocBuffer(10);
    EXPECT_EQ(small.allocated(), 12u);
    small.allocBuffer(11);
    EXPECT_EQ(small.allocated(), 16u);

    // Written a byte at a time, a stream grows by doubling, not by its increment each time.
    PoDeviceMemory grown(16, 16);
    std::set<unsigned> sizes;
    for (int i = 0; i < (1 << 20); ++i) {
        grown.write('x', 1);
        sizes.insert(grown.allocated());
    }
    EXPECT_EQ(grown.size(), 1u << 20);
    // Doubling from 16 bytes to 2 to the 20th takes 16 steps, so 24 leaves some room. Growth by 16
    // bytes each time would show about 65,000 different sizes.
    EXPECT_LE(sizes.size(), 24u);

    // With an increment of 0 the buffer cannot grow. Exactly 2048 bytes fit, and the next byte
    // releases the buffer.
    PoDeviceMemory fixed(2048, 0);
    fixed.write('x', 2048);
    EXPECT_TRUE(fixed.present());
    EXPECT_EQ(fixed.size(), 2048u);
    fixed.write('x', 1);
    EXPECT_FALSE(fixed.present());
    fixed.write('x', 1); // later writes do nothing
    EXPECT_EQ(fixed.size(), 0u);

    // A writer over a buffer that ran out leaves it absent rather than writing past it.
    PoDeviceMemory tight(16, 0);
    {
        // The outermost header and the string's header fill the 16 bytes, so the buffer is lost
        // while two records are open. Their destructors still run and must cope with a buffer that
        // is gone when they fill in the lengths.
        PoOutput out(tight);
        PoString s("too long for sixteen bytes");
        out << s;
    }
    EXPECT_FALSE(tight.present());
}

// ---- Bad input --------------------------------------------------------------------------

std::vector<uint8_t> ValidStream() {
    auto* a = new PoString("abc");
    auto* b = new PoString("second");
    a->ref();
    b->ref();
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        out << a << b;
    }
    a->unref();
    b->unref();
    return Bytes(mem);
}

// What one run of ReadAll saw: ok() before the reader ended, the number of non-null objects, and
// the error texts in order.
struct ReadResult {
    bool ok;
    int objects;
    std::vector<std::string> errors;
};

ReadResult ReadAll(const std::vector<uint8_t>& bytes) {
    CaptureMessages msgs;
    PoMemoryStream s(bytes.data(), bytes.size());
    ReadResult r{true, 0, {}};
    {
        PoInput in(s);
        // Four reads over a stream of at most two objects. The extra ones check that a reader at
        // its end, or after a framing fault, goes on yielding none.
        for (int i = 0; i < 4; ++i) {
            PoBase* o = nullptr;
            in >> o;
            if (o) {
                ++r.objects;
                o->unref();
            }
        }
        r.ok = in.ok();
    }
    // Copied after the reader is gone, so that errors reported by its destructor are included too.
    r.errors = msgs.errors;
    return r;
}

// Overwrites in place and never lengthens the vector, so at + 4 must not go beyond its size.
void PutBE32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    auto x = Be32(v);
    std::copy(x.begin(), x.end(), b.begin() + long(at));
}

TEST(PoStreamBadInput, EachFaultIsReportedAndNothingOverruns) {
    const auto good = ValidStream();
    ASSERT_EQ(good.size(), 8u + 44u + 47u);
    // Offsets inside a string record: tag at 0, length at 4, base tag at 8, base length at 12, id
    // at 16, text length at 36, text at 40. The edits below use them relative to first and second.
    const size_t first = 8, second = 8 + 44;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int objects;
        const char* error;
    };
    // Edits a copy, so each case differs from the good stream by its own change alone.
    auto with = [&](auto edit) {
        auto b = good;
        edit(b);
        return b;
    };
    // The object counts show how far a fault reaches. A bad record tag loses that record only (1),
    // and a bad base tag or text length still yields both objects (2). A wrong record length stops
    // the reader, so damage in the first record gives 0 and damage in the second gives 1. An
    // outermost length of 1000 does no harm until the third read runs off the end.
    const Case cases[] = {
        {"bad tag in a record", with([&](auto& b) { b[first] = 0x00; }), 1,
         "Invalid class encountered"},
        {"bad tag in a base record", with([&](auto& b) { b[first + 8] = 0x00; }), 2,
         "Invalid class encountered"},
        {"record shorter than its header", with([&](auto& b) { PutBE32At(b, first + 4, 4); }), 0,
         "Record length 4 is shorter than its header"},
        {"negative record length", with([&](auto& b) { PutBE32At(b, first + 4, 0x80000000u); }), 0,
         "shorter than its header"},
        {"record longer than its parent", with([&](auto& b) { PutBE32At(b, second + 4, 48); }), 1,
         "Record length 48 exceeds the 47 bytes left in its enclosing record"},
        {"base record longer than its object", with([&](auto& b) { PutBE32At(b, first + 12, 40); }),
         0, "Record length 40 exceeds"},
        {"outermost record shorter than a header", with([&](auto& b) { PutBE32At(b, 4, 3); }), 0,
         "Record length 3 is shorter than its header"},
        {"outermost record longer than the stream", with([&](auto& b) { PutBE32At(b, 4, 1000); }),
         2, "Persistent stream ends inside a record"},
        {"huge string length", with([&](auto& b) { PutBE32At(b, first + 36, 0xFFFFFFF0u); }), 2,
         "Text length 4294967280 exceeds the 4 bytes left in its record"},
        {"string length past its text", with([&](auto& b) { PutBE32At(b, first + 36, 4); }), 2,
         "Text of 3 bytes where its record gives 4"},
    };
    for (const auto& c : cases) {
        ReadResult r = ReadAll(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.objects, c.objects) << c.what;
        ASSERT_FALSE(r.errors.empty()) << c.what;
        // Only the first error is compared, since one fault may lead to further messages.
        EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << c.what << ": " << r.errors[0];
    }
}

TEST(PoStreamBadInput, EveryTruncationFailsCleanly) {
    const auto good = ValidStream();
    // Includes n = 0: a stream with no bytes at all is a fault, whereas a bare 8-byte outermost
    // record is not.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        ReadResult r = ReadAll(cut);
        EXPECT_FALSE(r.ok) << n;
        // Each cut takes at least the last byte of the second record, so at most the first object
        // can be complete.
        EXPECT_LE(r.objects, 1) << n;
        // Exactly one error, although ReadAll tries four reads: after the fault the reader stays
        // silent.
        ASSERT_EQ(r.errors.size(), 1u) << n;
        EXPECT_EQ(r.errors[0], "Persistent stream ends inside a record") << n;
    }
    // The same helper on the uncut stream, to show that the failures above come from the cutting.
    ReadResult whole = ReadAll(good);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.objects, 2);
}

TEST(PoStreamBadInput, AbsurdNestingIsRefusedWithoutExhaustingTheStack) {
    // 100,000 records of an unknown class, each inside the last: the reader would descend
    // into each looking for a known ancestor.
    const int depth = 100000;
    std::vector<uint8_t> b;
    b.reserve(size_t(depth) * 8 + 8);
    auto put = [&b](uint32_t v) {
        auto x = Be32(v);
        b.insert(b.end(), x.begin(), x.end());
    };
    put(poMagicOf(1));
    put(uint32_t(depth) * 8 + 8);
    for (int i = 0; i < depth; ++i) {
        put(poMagicOf(950));
        // Each length covers the record and all those inside it, from 800,000 for the first down
        // to 8 for the last. The framing is thus correct throughout, and only the depth limit can
        // refuse the stream.
        put(uint32_t(depth - i) * 8);
    }
    CaptureMessages msgs;
    PoMemoryStream s(b.data(), b.size());
    PoInput in(s);
    EXPECT_EQ(in.get(), nullptr);
    EXPECT_FALSE(in.ok());
    ASSERT_FALSE(msgs.errors.empty());
    // The number in the text is poMaxRecordDepth, so changing that constant means changing this
    // line too.
    EXPECT_EQ(msgs.errors.back(), "Records nested deeper than 1000 levels");
}

TEST(PoStreamBadInput, RecordOfAnotherClassIsRefusedByATypedPointer) {
    auto* tree = new PoAvlTree();
    tree->ref();
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        out << tree;
    }
    PoMemoryStream s(mem.data(), mem.size());
    CaptureMessages msgs;
    PoString* str = reinterpret_cast<PoString*>(1);
    {
        PoInput in(s);
        in >> str;
        EXPECT_FALSE(in.ok());
    }
    EXPECT_EQ(str, nullptr);
    ASSERT_EQ(msgs.errors.size(), 1u);
    // The match stops before the expected type's name, which comes from typeid and differs between
    // compilers.
    EXPECT_NE(msgs.errors[0].find("Object of class 10 where a"), std::string::npos);
    tree->unref();
}

TEST(PoStreamBadInput, TreeHoldingItselfIsRefused) {
    // A forged tree record that refers to itself must not make the tree hold itself.
    auto* tree = new PoAvlTree();
    tree->ref();
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        // These writers are opened by hand to forge a record that a tree would not write of
        // itself. They close in reverse order of declaration, each filling in its length before
        // the one around it.
        PoOutput avl(out, PO_CLASS_AVL_TREE);
        PoOutput st(avl, PO_CLASS_SEARCH_TREE);
        {
            PoOutput cont(st, PO_CLASS_CONTAINER);
            PoOutput base(cont, PO_CLASS_BASE);
            // The forged record carries the tree's own id. The reader knows the new tree by that
            // id before it reaches the reference further on, which therefore resolves to the tree
            // being read.
            base << tree->who();
        }
        st << 0;
        PoReference self(tree->who());
        PoOutput ref(st, PO_CLASS_REFERENCE);
        self.write(ref);
    }
    PoMemoryStream s(mem.data(), mem.size());
    PoAvlTree* back = nullptr;
    {
        PoInput in(s);
        in >> back;
    }
    ASSERT_NE(back, nullptr);
    // The tree itself is still delivered, only without the member. Had it kept a reference to
    // itself, the unref below could never bring its count to zero.
    EXPECT_TRUE(back->isEmpty());
    back->unref();
    tree->unref();
}

} // namespace
