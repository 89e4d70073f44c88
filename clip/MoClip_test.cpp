// The persistent clip classes: registration, round trips of every class through the streams,
// shared clips, clip pointers with and without their clip, the clip server's counts, damaged
// records, and the hooks standing empty.
#include "clip/MoClip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clip/MoAudio.h"
#include "clip/MoEdit.h"
#include "clip/cliphooks.h"
#include "clip/cliptest.h"
#include "clip/softclip.h"
#include "persist/PoStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the object by pointer, the form ReadOne reads back. The inner scope ends the PoOutput
// before the memory is copied, so the bytes are taken only once the stream is done with it.
Bytes Written(PoBase* object) {
    PoDeviceMemory mem(256, 256);
    {
        PoOutput out(mem);
        out << object;
    }
    return Bytes(mem.data(), mem.data() + mem.size());
}

// Reads one object by pointer; the caller owns the reference.
PoBase* ReadOne(const Bytes& bytes, bool* ok = nullptr) {
    PoMemoryStream s(bytes.data(), bytes.size());
    PoInput in(s);
    // Starts as null, so a read that stores nothing is answered as null.
    PoBase* o = nullptr;
    in >> o;
    // Separate from the object: a damaged stream can fail and still hand back an object, so
    // callers look at both and release what they got.
    if (ok) *ok = in.ok();
    return o;
}

using Errors = cliptest::StoreErrors;

// A new object starts with a count of zero. Held takes the first reference, so that the caller's
// later unref() brings the count back to zero and ends the object.
template <class T>
T* Held(T* object) {
    object->ref();
    return object;
}

TEST(MoClasses, RegisteredUnderTheirIdsAndNames) {
    struct Row {
        int id;
        const char* name;
    } rows[] = {{101, "MoClip"},        {102, "MoVideo"},           {103, "MoVSource"},
                {104, "Timecode"},      {105, "MoVEdit"},           {110, "MoVTW"},
                {111, "MoTrack"},       {112, "MoAudio"},           {113, "MoASource"},
                {114, "MoAFile"},       {115, "MoARecord"},         {116, "MoATone"},
                {118, "MoVSrcVirtual"}, {120, "PoPointer<MoClip>"}, {121, "MoMontage"},
                {122, "MoShot"},        {125, "MoTransition"},      {126, "MoDissolve"}};
    for (const Row& r : rows) {
        ASSERT_NE(poClassName(r.id), nullptr) << r.id;
        EXPECT_STREQ(poClassName(r.id), r.name);
        PoBase* made = poCreate(r.id);
        // For id 120 the table knows a name but poCreate makes nothing, so the row must stop here,
        // before whatIs() is called on null.
        if (r.id == 120) {
            EXPECT_EQ(made, nullptr) << "pointers are known by name only";
            continue;
        }
        ASSERT_NE(made, nullptr) << r.name;
        EXPECT_EQ(made->whatIs(), r.id);
        // Nothing has taken a reference to the new object, so it is deleted directly instead of
        // through unref().
        delete made;
    }
    // These are the gaps between 101 and 126 in the rows above. An id counts as unassigned both
    // when it has no entry and when its entry has no name; a class added under one of them has to
    // move from this list to the rows.
    for (int unassigned : {106, 107, 108, 109, 117, 119, 123, 124}) {
        const PoClassEntry* e = ClassTable::instance()->entry(unassigned);
        EXPECT_TRUE(!e || !e->name) << unassigned;
    }
}

// Each row lists the ids on the path from the object's own class up to its bases, and ids from
// other branches that must be refused. MoDissolve and MoTrack answer to 2 but not to 101: they are
// persistent objects without being clips.
TEST(MoClasses, IsAAnswersForTheWholeChain) {
    struct Row {
        PoBase* object;
        std::vector<int> is, isNot;
    } rows[] = {
        {new MoVSrcVirtual(9, 4), {118, 103, 102, 101, 2}, {105, 112, 121}},
        {new MoMontage(), {121, 105, 102, 101}, {103, 110, 112}},
        {new MoVTW(), {110, 105, 102, 101}, {103, 121}},
        {new MoAFile(), {114, 113, 112, 101}, {102, 116}},
        {new MoATone(), {116, 112, 101}, {113, 102}},
        {new MoDissolve(), {126, 125, 2}, {101}},
        {new MoTrack(), {111, 2}, {101}},
    };
    for (Row& r : rows) {
        for (int id : r.is)
            EXPECT_TRUE(r.object->isA(id)) << r.object->whatIs() << " isA " << id;
        for (int id : r.isNot)
            EXPECT_FALSE(r.object->isA(id)) << r.object->whatIs() << " isA " << id;
        // The rows hold plain pointers with no references taken. EXPECT failures do not leave the
        // loop, so each object is still deleted.
        delete r.object;
    }
}

// ---- Round trips -------------------------------------------------------------------------

void SameClip(MoClip* a, MoClip* b) {
    EXPECT_EQ(a->whatIs(), b->whatIs());
    EXPECT_EQ(a->who(), b->who());
    EXPECT_STREQ(a->getDisplayName(), b->getDisplayName());
    // getDisplayName() puts the default name in place of a missing one, so an unnamed clip and one
    // really named like the default would pass the comparison above. Comparing whether getName()
    // is null tells them apart.
    EXPECT_EQ(a->getName() == nullptr, b->getName() == nullptr);
    EXPECT_STREQ(a->getDescription(), b->getDescription());
    EXPECT_EQ(a->getCreationTime(), b->getCreationTime());
    // Must hold before the loop, which indexes both clips by a's count. A failed ASSERT returns
    // from SameClip only; the check that called it goes on.
    ASSERT_EQ(a->GetNumberInputClips(), b->GetNumberInputClips());
    for (int i = 0; i < a->GetNumberInputClips(); ++i)
        EXPECT_EQ(a->GetInputClip(i).id(), b->GetInputClip(i).id());
    // Only the number of tracks is compared; a row that sets tracks looks at their contents in its
    // own check.
    ASSERT_EQ(a->getNumberTracks(), b->getNumberTracks());
}

// One case for EveryClassRoundTrips: make builds an object that nobody references yet, and check
// gets the original first and the object read back second.
struct RoundTrip {
    const char* name;
    std::function<PoBase*()> make;
    std::function<void(PoBase*, PoBase*)> check;
};

// The order of the rows matters: DamagedRecordsAreReportedNotTrusted takes the montage by its
// index, 6. A row inserted before it shifts that index, so add new rows at the end.
std::vector<RoundTrip> RoundTrips() {
    auto clip = [](PoBase* a, PoBase* b) {
        SameClip(static_cast<MoClip*>(a), static_cast<MoClip*>(b));
    };
    return {
        {"MoClip with inputs and a track",
         [] {
             auto* c = new MoClip();
             c->rename("Opening titles", 0);
             c->setDescription("graded");
             // The constructor sets the creation time to now, so a fixed time far from it shows
             // whether the stored value was really read.
             c->setCreationTime(900000000);
             auto* in = new MoVSource();
             in->rename("plate", 0);
             c->addInputClip(in);
             // A null input still takes a place in the list: the clip has two inputs, and the
             // second must come back with an invalid id instead of being dropped.
             c->addInputClip(nullptr);
             auto* tone = new MoATone();
             // Index 0 equals the current track count, so setTrack appends. The numbers -3, 12 and
             // 1 are the slip, window and sync checked below, all different so that swapped fields
             // would show.
             c->setTrack(0, new MoTrack(tone, "dialogue", -3, 12, 1));
             return c;
         },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             auto* c = static_cast<MoClip*>(b);
             // The input was saved with its own record, so the pointer must already hold a clip
             // after the read, without a server to find it.
             ASSERT_NE(c->GetInputClip(0).held(), nullptr) << "saved with its clip";
             EXPECT_STREQ(c->GetInputClip(0).held()->getName(), "plate");
             EXPECT_FALSE(c->GetInputClip(1).id().isValid());
             MoTrack* t = c->getTrack(0);
             ASSERT_NE(t, nullptr);
             EXPECT_STREQ(t->getLabel(), "dialogue");
             EXPECT_EQ(std::vector<int>({t->slip, t->window, t->sync}),
                       std::vector<int>({-3, 12, 1}));
             ASSERT_NE(t->clip().held(), nullptr);
             EXPECT_EQ(t->clip().held()->whatIs(), MB_CLASS_ATONE);
         }},
        {"MoVideo", [] { return new MoVideo(); }, clip},
        {"MoVSource",
         [] {
             auto* s = new MoVSource();
             s->rename("Reel 4 take 2", 0);
             // Frame 10 gets label 108010, so the start becomes 108010 - 10 = 108000 in the same
             // mode, -1. The check reads those derived values, not the ones passed in.
             s->setTimecodeAt(10, Timecode(108010, -1));
             s->setFps(24);
             return s;
         },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             auto* s = static_cast<MoVSource*>(b);
             EXPECT_EQ(s->getStartTimecode().get_frames(), 108000);
             EXPECT_EQ(s->getStartTimecode().get_fcm(), -1);
             EXPECT_EQ(s->getFps(), 24);
         }},
        {"MoVSrcVirtual", [] { return new MoVSrcVirtual(9, 250); },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             auto* v = static_cast<MoVSrcVirtual*>(b);
             EXPECT_EQ(v->getFrameNumber(), 9);
             EXPECT_EQ(v->getLength(), 250);
         }},
        {"MoVEdit", [] { return new MoVEdit(); }, clip},
        {"MoVTW",
         [] {
             auto* t = new MoVTW();
             t->addInputClip(new MoVSource());
             t->setMixFactor(0.25f);
             t->setRenderMode(1);
             // A negative length has to survive, so the field must be written and read as signed.
             t->setLength(-40);
             t->setOffset(3);
             t->setSetupName("host.261217015959.123");
             return t;
         },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             auto* t = static_cast<MoVTW*>(b);
             // 0.25 has an exact binary form, so the test can ask for equality instead of a
             // tolerance.
             EXPECT_EQ(t->getMixFactor(), 0.25f);
             EXPECT_EQ(t->getRenderMode(), 1);
             EXPECT_EQ(t->getLength(), -40);
             EXPECT_EQ(t->getOffset(), 3);
             EXPECT_STREQ(t->getSetupName(), "host.261217015959.123");
         }},
        {"MoMontage of shots and a dissolve",
         [] {
             auto* m = new MoMontage();
             m->addShot(new MoShot(new MoVSource(), 0, 9));
             // First and last are both part of the shot: 5 to 24 is 24 - 5 + 1 = 20 frames, which
             // the check expects from length().
             m->addShot(new MoShot(new MoVSource(), 5, 24));
             auto* d = new MoDissolve();
             d->position = 8;
             d->length = 4;
             d->type = 1;
             d->renderMode = 1;
             d->curveName = "soft";
             d->frames = {1201, 1202, 1203, 1204};
             m->addTransition(d);
             return m;
         },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             auto* m = static_cast<MoMontage*>(b);
             ASSERT_EQ(m->getNumberShots(), 2);
             EXPECT_EQ(m->getShot(1)->getFirst(), 5);
             EXPECT_EQ(m->getShot(1)->getLast(), 24);
             EXPECT_EQ(m->getShot(1)->length(), 20);
             // The clip read back is another object with the same id, so the two shots are matched
             // by id and not by address.
             EXPECT_EQ(m->getShot(0)->clip().id(),
                       static_cast<MoMontage*>(a)->getShot(0)->clip().id());
             ASSERT_EQ(m->getNumberTransitions(), 1);
             MoTransition* d = m->getTransition(0);
             // The montage hands out a MoTransition pointer; whatIs() shows that the object behind
             // it was recreated as the derived class.
             EXPECT_EQ(d->whatIs(), MB_CLASS_DISSOLVE);
             EXPECT_EQ(std::vector<int>({d->position, d->length, d->type, d->renderMode}),
                       std::vector<int>({8, 4, 1, 1}));
             EXPECT_EQ(d->curveName, "soft");
             EXPECT_EQ(d->frames, std::vector<int32_t>({1201, 1202, 1203, 1204}));
         }},
        {"MoTransition",
         [] {
             auto* t = new MoTransition();
             t->length = 2;
             t->frames = {8, 8};
             return t;
         },
         [](PoBase*, PoBase* b) {
             // A transition is not a clip, so this check must not go through the clip lambda,
             // whose static_cast to MoClip would be invalid here.
             auto* t = static_cast<MoTransition*>(b);
             EXPECT_EQ(t->whatIs(), MB_CLASS_TRANSITION);
             EXPECT_EQ(t->frames, std::vector<int32_t>({8, 8}));
         }},
        {"MoAudio",
         [] {
             auto* a = new MoAudio();
             // Starting from the defaults and changing three values lets the check cover both
             // kinds: the changed ones, and inputRate, which keeps its default of 48000.
             AudioParams p = audioDefaultParams();
             p.channels = 1;
             p.floatMax = 0.5;
             p.rightMonitorAtten = 77;
             a->setParams(p);
             a->setSamples(48000);
             return a;
         },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             auto* x = static_cast<MoAudio*>(b);
             EXPECT_EQ(x->getParams().channels, 1);
             EXPECT_EQ(x->getParams().floatMax, 0.5);
             EXPECT_EQ(x->getParams().rightMonitorAtten, 77);
             EXPECT_EQ(x->getParams().inputRate, 48000);
             EXPECT_EQ(x->getSamples(), 48000);
         }},
        {"MoASource", [] { return new MoASource(); }, clip},
        {"MoAFile",
         [] {
             auto* f = new MoAFile();
             f->setPath("/audio/take 1.aiff");
             return f;
         },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             EXPECT_STREQ(static_cast<MoAFile*>(b)->getPath(), "/audio/take 1.aiff");
         }},
        {"MoARecord",
         [] {
             auto* r = new MoARecord();
             r->dataFrames = {4000, 4001, 4002};
             return r;
         },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             EXPECT_EQ(static_cast<MoARecord*>(b)->dataFrames,
                       std::vector<int32_t>({4000, 4001, 4002}));
         }},
        {"MoATone",
         [] {
             auto* t = new MoATone();
             t->frequency = 440.0;
             t->level = 0.25;
             return t;
         },
         [clip](PoBase* a, PoBase* b) {
             clip(a, b);
             EXPECT_EQ(static_cast<MoATone*>(b)->frequency, 440.0);
             EXPECT_EQ(static_cast<MoATone*>(b)->level, 0.25);
         }},
    };
}

// For each row the object is written, read back, compared and written again. No clip server is
// installed, so the ids in the records cannot resolve to the originals still in memory and the
// clips must come from the stream.
TEST(MoRecords, EveryClassRoundTrips) {
    for (const RoundTrip& r : RoundTrips()) {
        SCOPED_TRACE(r.name);
        PoBase* original = Held(r.make());
        Bytes bytes = Written(original);
        bool ok = false;
        PoBase* back = ReadOne(bytes, &ok);
        EXPECT_TRUE(ok);
        ASSERT_NE(back, nullptr);
        // Two live objects now carry the same id: the copy keeps the original's identity but is a
        // separate object with its own count, which is why both are released below.
        EXPECT_NE(back, original);
        EXPECT_EQ(back->whatIs(), original->whatIs());
        EXPECT_EQ(back->who(), original->who());
        r.check(original, back);
        // Written again, the copy gives the same bytes: nothing is lost or added.
        EXPECT_EQ(Written(back), bytes);
        back->unref();
        original->unref();
    }
}

// The same source is used by two shots and as an input, all within one stream. Reading must
// rebuild that sharing and not make three clips with equal ids.
TEST(MoRecords, AClipUsedTwiceComesBackAsOneObject) {
    auto* source = new MoVSource();
    source->rename("shared", 0);
    auto* m = Held(new MoMontage());
    m->addShot(new MoShot(source, 0, 4));
    m->addShot(new MoShot(source, 10, 14));
    m->addInputClip(source);
    Bytes bytes = Written(m);
    bool ok = false;
    auto* back = static_cast<MoMontage*>(ReadOne(bytes, &ok));
    EXPECT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    // A plain pointer that takes no reference, so it does not disturb the count checked below. It
    // must not be used after back is released.
    MoClip* a = back->getShot(0)->clip().held();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(back->getShot(1)->clip().held(), a);
    EXPECT_EQ(back->GetInputClip(0).held(), a);
    EXPECT_STREQ(a->getName(), "shared");
    EXPECT_EQ(a->nrefs(), 3) << "two shots and the input hold it, nothing else";
    back->unref();
    m->unref();
}

// ---- Clip pointers ----------------------------------------------------------------------

struct ServerScope {
    // Installs one server in both places: MoClipPointer uses it to resolve ids, and MoClip uses it
    // in unrefServer().
    explicit ServerScope(MoClipServer* s) {
        MoClipPointer::setServer(s);
        MoClip::setServer(s);
    }
    // Declared after the server it installs, the scope is destroyed first, so neither static is
    // left pointing at a dead server. It sets null and does not restore an earlier server, so
    // scopes must not be nested.
    ~ServerScope() {
        MoClipPointer::setServer(nullptr);
        MoClip::setServer(nullptr);
    }
};

// Writes the pointer's own record, with the clip's record inside when withObject is 1 and the id
// alone when it is 0.
Bytes SavedPointer(MoClipPointer& p, int withObject) {
    PoDeviceMemory mem(128, 128);
    {
        PoOutput out(mem);
        p.save(out, withObject);
    }
    return Bytes(mem.data(), mem.data() + mem.size());
}

// ok must not be null here, unlike in ReadOne. The pointer is declared outside the stream's scope,
// so it keeps its clip after the stream has ended.
MoClipPointer ReadPointer(const Bytes& bytes, bool* ok) {
    PoMemoryStream s(bytes.data(), bytes.size());
    MoClipPointer p;
    {
        PoInput in(s);
        in >> p;
        *ok = in.ok();
    }
    return p;
}

TEST(MoClipPointerTest, SavedWithAndWithoutItsClip) {
    auto* clip = new MoVSource();
    clip->rename("pointed at", 0);
    // This pointer holds the clip's first reference and keeps it alive through all the blocks
    // below; the expected counts include it.
    MoClipPointer p(clip);
    Bytes idOnly = SavedPointer(p, 0);
    ASSERT_EQ(idOnly.size(), 8u + 40u) << "a pointer record holding the id alone is 40 bytes";
    // The first 8 bytes come before the pointer record. The record's magic then follows with its
    // high byte first: bits 31 to 24 at offset 8, down to bits 7 to 0 at offset 11.
    EXPECT_EQ(Bytes(idOnly.begin() + 8, idOnly.begin() + 12),
              Bytes({uint8_t(poMagicOf(120) >> 24), uint8_t(poMagicOf(120) >> 16),
                     uint8_t(poMagicOf(120) >> 8), uint8_t(poMagicOf(120))}));
    Bytes withClip = SavedPointer(p, 1);
    EXPECT_GT(withClip.size(), idOnly.size());

    bool ok = false;
    {
        // Without its clip and with no server: the id alone, unresolved, and not an error.
        MoClipPointer back = ReadPointer(idOnly, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(back.id(), clip->who());
        EXPECT_EQ(back.held(), nullptr);
        EXPECT_EQ(back.get(), nullptr);
    }
    {
        // With its clip: a new clip object carrying the same id.
        MoClipPointer back = ReadPointer(withClip, &ok);
        EXPECT_TRUE(ok);
        ASSERT_NE(back.held(), nullptr);
        EXPECT_NE(back.held(), clip);
        EXPECT_EQ(back->who(), clip->who());
        EXPECT_STREQ(back->getName(), "pointed at");
        // With no server to register it, the clip read is held by this pointer alone.
        EXPECT_EQ(back->nrefs(), 1);
    }
    {
        // A server that has the clip resolves the id; the saved record is passed over.
        MoClipServer server(0);
        ServerScope scope(&server);
        server.registerObject(clip);
        MoClipPointer fromId = ReadPointer(idOnly, &ok);
        EXPECT_EQ(fromId.get(), clip);
        // held() is enough here, without get(): the read itself already found the registered clip
        // and used it in place of the record's copy.
        MoClipPointer fromRecord = ReadPointer(withClip, &ok);
        EXPECT_EQ(fromRecord.held(), clip);
        EXPECT_EQ(clip->nrefs(), 4); // p, the server and the two pointers read
        // The cast makes this an assignment from a clip pointer. Both releases leave p and the
        // server as holders, so the clip stays registered until unregisterAll().
        fromId = static_cast<MoClip*>(nullptr);
        fromRecord = static_cast<MoClip*>(nullptr);
        server.unregisterAll();
    }
    {
        // Read with a server that lacks it: the clip read is registered.
        MoClipServer server(0);
        ServerScope scope(&server);
        MoClipPointer back = ReadPointer(withClip, &ok);
        ASSERT_NE(back.held(), nullptr);
        EXPECT_EQ(server.lookup(clip->who()), back.held());
        // One reference is the pointer's and one the server's, which took the clip in while it was
        // read.
        EXPECT_EQ(back->nrefs(), 2);
        server.unregisterAll();
    }
}

// ---- The clip server --------------------------------------------------------------------

TEST(MoClipServerTest, RegistrationLookupAndUnusedClips) {
    MoClipServer server(0);
    ServerScope scope(&server);
    auto* a = new MoVSource();
    auto* b = new MoMontage();
    server.registerObject(a);
    server.registerObject(b);
    // A second registration that counted again would give 2 below, and the clip would then outlive
    // its last real user.
    server.registerObject(a); // twice: refused quietly
    server.registerObject(nullptr);
    EXPECT_EQ(a->nrefs(), 1);
    EXPECT_EQ(server.lookup(a->who()), a);
    EXPECT_EQ(server.lookup(b->who()), b);
    EXPECT_EQ(server.lookup(PbUId()), nullptr);

    // The ids are copied now because both clips end during this test, and a clip that is gone
    // cannot be asked for who().
    PbUId aId = a->who(), bId = b->who();
    {
        MoClipPointer p(aId); // resolves through the server on use
        EXPECT_EQ(p.get(), a);
        EXPECT_EQ(a->nrefs(), 2);
        // Answers the count, the server's reference and the pointer's, and changes nothing while
        // someone besides the server holds the clip.
        EXPECT_EQ(server.unregisterUnusedObject(a), 2) << "in use: stays";
        EXPECT_EQ(server.lookup(aId), a);
    }
    // The pointer's release left only the server: the clip went with it.
    EXPECT_EQ(server.lookup(aId), nullptr);

    b->ref(); // a caller's hold
    EXPECT_EQ(b->nrefs(), 2);
    // The count goes from 2 to 1 as the caller's hold is given back; the server is then the only
    // holder and unregisters the clip, which takes it to 0. b must not be used after this.
    EXPECT_EQ(b->unrefServer(), 0) << "the last user gone, the server let it go";
    EXPECT_EQ(server.lookup(bId), nullptr);

    auto* c = new MoVSource();
    server.registerObject(c);
    c->ref();
    c->ref();
    // Registration and two holds make 3, and one given back leaves 2: the server and one caller.
    // Unregistering then answers 1, and the last unref() answers 0 and ends the clip.
    EXPECT_EQ(c->unrefServer(), 2) << "still used elsewhere";
    EXPECT_EQ(server.unregisterObject(c), 1) << "answers the final count";
    EXPECT_EQ(server.unregisterObject(nullptr), 0);
    EXPECT_EQ(c->unref(), 0);

    auto* d = new MoVSource();
    server.registerObject(d);
    // The server's reference was the only one, so the clip ends inside this call and d is no
    // longer valid.
    EXPECT_EQ(server.unregisterUnusedObject(d), 0) << "only the server held it";
}

// ---- Damaged records ---------------------------------------------------------------------

// A stream of one record of class `id` whose base part is written by `base` and whose own part
// is `fields`.
Bytes Forged(int id, const std::function<void(PoOutput&)>& base,
             const std::function<void(PoOutput&)>& fields) {
    PoDeviceMemory mem(256, 256);
    {
        PoOutput out(mem);
        // The record is nested in the stream and, declared after it, is closed first. The base
        // part has to be written before the fields, as a record starts with its base class's
        // nested record.
        PoOutput rec(out, id);
        base(rec);
        fields(rec);
    }
    return Bytes(mem.data(), mem.data() + mem.size());
}

// The smallest base part, an id alone. The nested record closes when the function returns, so the
// fields written next land in the outer record.
void PoBasePart(PoOutput& rec) {
    PoOutput base(rec, PO_CLASS_BASE);
    base << PbUId();
}

void SourcePart(PoOutput& rec) {
    MoVSource s;
    PoOutput base(rec, MoVSource::kClassId);
    // The qualified call writes MoVSource's part under its own class id. With a sound base part, a
    // MoVSrcVirtual row can fail only in the fields it adds: version, frame number and length.
    s.MoVSource::write(base);
}

TEST(MoRecords, DamagedRecordsAreReportedNotTrusted) {
    PbUId stranger(5, 6, 7);
    // Each row pairs a forged stream with a piece of the message it must cause, so a record
    // refused for some other reason does not pass.
    struct Row {
        const char* name;
        Bytes bytes;
        const char* message;
    } rows[] = {
        {"unknown version", Forged(MB_CLASS_CLIP, PoBasePart, [](PoOutput& o) { o << int32_t(7); }),
         "MoClip record of version 7"},
        {"fields missing",
         Forged(MB_CLASS_VSRC_VIRTUAL, SourcePart,
                [](PoOutput& o) { o << int32_t(1) << int32_t(9); }),
         "MoVSrcVirtual record ends"},
        {"fields left over",
         Forged(MB_CLASS_VSRC_VIRTUAL, SourcePart,
                [](PoOutput& o) { o << int32_t(1) << int32_t(9) << int32_t(2) << int32_t(0); }),
         "longer than its fields"},
        {"negative virtual length",
         Forged(MB_CLASS_VSRC_VIRTUAL, SourcePart,
                [](PoOutput& o) { o << int32_t(1) << int32_t(9) << int32_t(-2); }),
         "length -2"},
        {"forged entry count",
         Forged(
             MB_CLASS_ARECORD,
             [](PoOutput& rec) {
                 MoASource s;
                 PoOutput base(rec, MoASource::kClassId);
                 // The base part is sound, so reading gets as far as the class's own fields:
                 // version 1, then a count of 0x7fffffff with a single entry behind it. The count
                 // has to be checked against the record's size before it is used.
                 s.MoASource::write(base);
             },
             [](PoOutput& o) { o << int32_t(1) << uint32_t(0x7fffffff) << int32_t(1); }),
         "entries, more than it can hold"},
        {"dangling reference to a clip",
         Forged(MB_CLASS_SHOT, PoBasePart,
                [&](PoOutput& o) {
                    // Everything in this shot is well formed except the clip it names, so the
                    // dangling reference is the only thing to report.
                    o << int32_t(1);
                    {
                        PoOutput ptr(o, MB_CLASS_CLIP_POINTER);
                        {
                            // The id part gets a scope of its own so that it is closed before the
                            // reference record begins; otherwise the reference would be nested
                            // inside it.
                            PoOutput id(ptr, PO_CLASS_POINTER);
                            id << stranger << int32_t(0);
                        }
                        // Stands where the clip's own record would be and names a clip written
                        // earlier in the stream. No record here carries the id 5, 6, 7, so it
                        // cannot be resolved.
                        PoOutput ref(ptr, PO_CLASS_REFERENCE);
                        PoOutput base(ref, PO_CLASS_BASE);
                        base << stranger;
                    }
                    o << int32_t(0) << int32_t(4);
                }),
         "which the stream does not hold"},
        {"a track that is not a track",
         Forged(MB_CLASS_CLIP, PoBasePart,
                [](PoOutput& o) {
                    o << int32_t(1);
                    PoString name("x"), description("");
                    o << static_cast<PoBase&>(name) << static_cast<PoBase&>(description);
                    // Creation time 0, no inputs and one track: the reader now expects a MoTrack
                    // by pointer and meets a MoVSource instead.
                    o << int32_t(0) << uint32_t(0) << uint32_t(1);
                    auto* notATrack = new MoVSource();
                    // The new object has a count of zero, so it is referenced around the write and
                    // the unref() afterwards ends it.
                    notATrack->ref();
                    o.put(notATrack);
                    notATrack->unref();
                }),
         "where a"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Set up before the read, so that it is there when the errors are reported.
        Errors errors;
        bool ok = true;
        PoBase* o = ReadOne(r.bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(errors.saw(r.message)) << Errors::first();
        if (o) o->unref();
    }

    // Every cut of a good stream reads without a crash, and says it is damaged.
    auto* m = Held(static_cast<MoMontage*>(RoundTrips()[6].make()));
    Bytes good = Written(m);
    // Starts with an empty stream and always stays below the full size, so each stream read here
    // is incomplete and must be reported. The step of 3 lets the cuts fall inside four-byte fields
    // as well as on their edges.
    for (size_t n = 0; n < good.size(); n += 3) {
        Errors errors;
        bool ok = true;
        Bytes cut(good.begin(), good.begin() + n);
        PoBase* o = ReadOne(cut, &ok);
        EXPECT_FALSE(ok) << "cut at " << n;
        if (o) o->unref();
    }
    m->unref();
}

TEST(MoRecords, OverlongNamesAreCutWhenRead) {
    std::string name(300, 'n'), description(2000, 'd');
    // The record is forged because rename() already cuts the name to 127 characters, so a clip
    // saved normally could not show that the reader cuts too.
    Bytes bytes = Forged(MB_CLASS_CLIP, PoBasePart, [&](PoOutput& o) {
        o << int32_t(1);
        PoString n(name.c_str()), d(description.c_str());
        o << static_cast<PoBase&>(n) << static_cast<PoBase&>(d);
        o << int32_t(0) << uint32_t(0) << uint32_t(0);
    });
    bool ok = false;
    auto* clip = static_cast<MoClip*>(ReadOne(bytes, &ok));
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(ok) << "a long name is cut, not an error";
    EXPECT_EQ(std::string(clip->getName()), std::string(127, 'n'));
    EXPECT_EQ(std::string(clip->getDescription()), std::string(1023, 'd'));
    clip->unref();
}

// ---- The hooks ---------------------------------------------------------------------------

TEST(MoClipHooks, EmptyHooksMeanNotAvailable) {
    // The hook table is global, so its contents are kept here and put back at the end for the
    // tests that follow.
    ClipHookTable saved = ClipHooks;
    ClipHooks = {};
    auto* clip = Held(new MoVSource());
    // Values other than -1, so the checks below prove that the call wrote both places; count is
    // set to 7 further down for the same reason.
    short reel = 3, pos = 4;
    EXPECT_TRUE(clip->getClipStructPtr(reel, pos) == nullptr);
    EXPECT_EQ(reel, -1);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(clip->move(2, 0), -1);
    EXPECT_EQ(clip->center(0), 0);
    EXPECT_TRUE(softGetCoordinates(clip, &reel, &pos) == nullptr);
    EXPECT_EQ(softMove(clip, 2, 0), -1);
    EXPECT_EQ(softCenter(clip, 0), 0);
    EXPECT_EQ(softRender(nullptr, 0), -1);
    int count = 7;
    EXPECT_EQ(clip->getFramesToSave(count), nullptr);
    EXPECT_EQ(count, 0);
    int frames[] = {100, 101};
    EXPECT_EQ(clip->restoreFromSavedFrames(0, -1, frames, 2), -1);
    EXPECT_EQ(clip->render(1), 0) << "a source has nothing to render";
    MoVTW tw;
    EXPECT_EQ(tw.render(1), -1) << "a timewarp cannot render without the editing module";
    MoMontage montage;
    EXPECT_EQ(montage.render(0), -1);
    MoDissolve dissolve;
    EXPECT_EQ(dissolve.recompute(1), -1);

    // Filled hooks are called and their answers passed on.
    static MoClip* seen = nullptr;
    static int renamedCalls = 0;
    ClipHooks.clipStruct = [](MoClip* c, short* r, short* p) {
        seen = c;
        *r = 5;
        *p = 2;
        // The test only asks whether this pointer is null and never looks behind it, so any
        // non-null address will do.
        return reinterpret_cast<ClipRecord*>(c);
    };
    ClipHooks.framesToSave = [](MoClip*, int* n) {
        *n = 2;
        // Allocated with new[], because getFramesToSave() gives its caller an array to keep; the
        // test frees it with delete[].
        return new int[2]{40, 41};
    };
    ClipHooks.renamed = [](MoClip*) { ++renamedCalls; };
    EXPECT_TRUE(clip->getClipStructPtr(reel, pos) != nullptr);
    EXPECT_EQ(seen, clip);
    EXPECT_EQ(reel, 5);
    EXPECT_EQ(pos, 2);
    // Cleared so that the 5 expected next must come from softGetCoordinates() and not from the
    // call before it.
    reel = pos = 0;
    EXPECT_TRUE(softGetCoordinates(clip, &reel, &pos) != nullptr);
    EXPECT_EQ(reel, 5);
    // Answers 0 only for reel 18 and position -1. The first call below gets 0 and the second, with
    // 3 and 0, gets -1, so both the arguments and the answers are seen to pass through.
    ClipHooks.move = [](MoClip*, short r, short p) { return r == 18 && p == -1 ? 0 : -1; };
    EXPECT_EQ(softMove(clip, 18, -1), 0) << "the reels' answer is passed on";
    EXPECT_EQ(softMove(clip, 3, 0), -1);
    int* saved2 = clip->getFramesToSave(count);
    ASSERT_NE(saved2, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(saved2[1], 41);
    delete[] saved2;
    // The only rename in this test, so the hook's count goes from 0 to exactly 1.
    clip->rename("new name", 0);
    EXPECT_EQ(renamedCalls, 1);
    ClipHooks = saved;
    clip->unref();
}

} // namespace
