// The persistent desk without a server: controls and their range, the containers' counts, the
// records (identity only, but for a plain object), and the desk interface without a desk.
#include "audio/aumanager.h"
#include "persist/PoStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// An AuCallBack carries no user pointer, so what the callback hears has to land in a
// namespace-scope list; a test clears it before it starts to listen.
std::vector<std::pair<short, double>> heard;
void Hear(short index, double value) {
    heard.emplace_back(index, value);
}

TEST(AuControl, ANewControlHoldsItsRangeAndBringsIndexesIntoIt) {
    AuControl c(0, 0.0);
    EXPECT_EQ(c.getIndex(), 0);
    EXPECT_EQ(c.getValue(), 0.0);
    EXPECT_EQ(c.getMinIndex(), 0);
    EXPECT_EQ(c.getMaxIndex(), 16383);
    EXPECT_EQ(c.callBack(), nullptr);
    heard.clear();
    c.setCallBack(Hear);
    // 20000 lies above the default maximum and is stored as 16383, -5 lies below the minimum and
    // becomes 0, and 300 passes unchanged.
    struct Step {
        short given;
        short stored;
    } steps[] = {{20000, 16383}, {-5, 0}, {300, 300}};
    for (const Step& s : steps) {
        c.setIndex(s.given);
        EXPECT_EQ(c.getIndex(), s.stored);
    }
    c.setValue(2.5); // a plain control: the value kept, the index reported unchanged
    // The callback gets the stored index, not the given one: 16383 for 20000. The last pair comes
    // from setValue, which repeats index 300 with the new value.
    EXPECT_EQ(heard, (std::vector<std::pair<short, double>>{
                         {16383, 0.0}, {0, 0.0}, {300, 0.0}, {300, 2.5}}));
    c.unsetCallBack();
    // The index still changes here, but with the callback gone the list stays at its four entries.
    c.setIndex(1);
    EXPECT_EQ(heard.size(), 4u);
}

// Builds one strip per entry, with that many plain controls of value 0, and sets no master volume.
// The master owns the strips and they own their controls, so the returned pointer frees the whole
// tree.
std::unique_ptr<AuMaster> Master(const std::vector<int>& controls) {
    auto master = std::make_unique<AuMaster>();
    for (int n : controls) {
        auto* strip = new AuStrip;
        for (int i = 0; i < n; ++i)
            strip->appendControl(new AuControl(short(i), 0));
        master->appendStrip(strip);
    }
    return master;
}

TEST(AuMaster, CountsStripsAndControls) {
    // numControls is the sum over the strips plus one for the master volume, counted even though
    // none is set: 5 + 8 + 3 + 1 = 17, and 1 for an empty master. widest is the largest strip, not
    // the sum.
    struct Case {
        std::vector<int> controls;
        long numControls, strips, widest;
    } cases[] = {
        {{5, 5}, 11, 2, 5},
        {{}, 1, 0, 0},
        {{5, 8, 3}, 17, 3, 8},
    };
    for (const Case& c : cases) {
        auto master = Master(c.controls);
        EXPECT_EQ(master->getNumControls(), c.numControls);
        // Starting at -1 shows that both results are really assigned, even for the empty master,
        // where 0 is expected.
        long strips = -1, widest = -1;
        master->getNumStripsControls(strips, widest);
        EXPECT_EQ(strips, c.strips);
        EXPECT_EQ(widest, c.widest);
        EXPECT_EQ(master->getObject(-1), nullptr);
        EXPECT_EQ(master->getObject(master->getNumObjects()), nullptr);
    }
}

// Counts the desk objects alive, to see the master delete everything it holds.
int alive = 0;
// The containers delete through AuObject pointers, so the count only falls if the virtual
// destructor is reached.
struct Counted : AuControl {
    Counted() : AuControl(0, 0) { ++alive; }
    ~Counted() override { --alive; }
};

TEST(AuMaster, DeletingTheMasterDeletesItsVolumeStripsAndControls) {
    alive = 0;
    auto* master = new AuMaster;
    for (int s = 0; s < 3; ++s) {
        auto* strip = new AuStrip;
        for (int i = 0; i < 4; ++i)
            strip->appendControl(new Counted);
        master->appendStrip(strip);
    }
    master->setMasterVolume(new Counted);
    // Three strips of four controls plus the volume; the strips themselves are not counted.
    EXPECT_EQ(alive, 13);
    delete master;
    EXPECT_EQ(alive, 0);
}

// Each call uses a fresh device and output, so a second write of the same object starts from
// nothing. The inner block ends the output before the bytes are taken from mem.
std::string Written(PoBase* o) {
    PoDeviceMemory mem(4096, 4096);
    {
        PoOutput out(mem);
        out.put(o);
    }
    return std::string(reinterpret_cast<const char*>(mem.data()), mem.size());
}

// High byte first: 600, or 0x258, becomes the bytes 0, 0, 2, 88.
std::string Word(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The length word counts the 8 bytes of magic and length as well, so a record with empty content
// says 8.
std::string Record(int classId, const std::string& content) {
    return Word(poMagicOf(classId)) + Word(uint32_t(8 + content.size())) + content;
}

// The time pair stands twice in the record. Five words make 20 bytes of content and a length of
// 28.
std::string Identity(const PoBase& o) {
    const PbUId id = o.who();
    return Record(PO_CLASS_BASE, Word(uint32_t(id.host())) + Word(uint32_t(id.seconds())) +
                                     Word(uint32_t(id.microseconds())) +
                                     Word(uint32_t(id.seconds())) +
                                     Word(uint32_t(id.microseconds())));
}

TEST(AuDeskRecords, EveryDeskObjectButAPlainOneWritesOnlyItsIdentity) {
    audioRegisterClasses();
    struct Case {
        const char* name;
        int classId;
        std::function<AuObject*()> make;
    } cases[] = {
        {"AuControl", 601,
         [] {
             // Index, name and maximum differ from the defaults on purpose: the checks after
             // reading back would fail if one of them travelled in the record.
             auto* c = new AuControl(7, 1.5);
             c->setName("x");
             c->setMaxIndex(9);
             return c;
         }},
        {"AuContainer", 602,
         [] {
             auto* c = new AuContainer;
             c->appendObject(new AuControl(1, 1));
             return c;
         }},
        {"AuMaster", 603,
         [] {
             auto* m = new AuMaster;
             m->appendStrip(new AuStrip);
             return m;
         }},
        {"AuStrip", 604,
         [] {
             auto* s = new AuStrip;
             s->appendControl(new AuControl(2, 2));
             return s;
         }},
        {"AuZozuvControl", 606, [] { return new AuZozuvControl(3, 4.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuObject* o = c.make();
        o->ref();
        EXPECT_STREQ(poClassName(c.classId), c.name);
        const std::string written = Written(o);
        // Three records nest: 28 bytes of identity, 36 with the class's own header, 44 with the
        // outer one. Anything extra written by the class would change the lengths too.
        EXPECT_EQ(written, Record(1, Record(c.classId, Identity(*o))));
        EXPECT_EQ(Written(o), written); // written twice, byte for byte the same
        PoMemoryStream s(written.data(), written.size());
        AuObject* back = nullptr;
        {
            PoInput in(s);
            in >> back;
            EXPECT_TRUE(in.ok());
        }
        ASSERT_TRUE(back);
        EXPECT_EQ(back->whatIs(), c.classId);
        EXPECT_TRUE(back->who() == o->who());
        EXPECT_STREQ(back->getName(), "");
        if (auto* control = dynamic_cast<AuControl*>(back)) {
            EXPECT_EQ(control->getIndex(), 0); // the factory's defaults
            EXPECT_EQ(control->getMaxIndex(), 16383);
        }
        // Container, master and strip each went out holding one object, or one strip, and come
        // back empty.
        if (auto* container = dynamic_cast<AuContainer*>(back)) {
            EXPECT_EQ(container->getNumObjects(), 0);
        }
        back->unref();
        o->unref();
    }
}

TEST(AuDeskRecords, APlainObjectKeepsItsNameAndDescription) {
    audioRegisterClasses();
    auto* o = new AuObject;
    o->ref();
    o->setName("desk");
    o->setDescription("the mixing desk");
    const std::string written = Written(o);
    PoMemoryStream s(written.data(), written.size());
    AuObject* back = nullptr;
    {
        PoInput in(s);
        in >> back;
    }
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->getName(), "desk");
    EXPECT_STREQ(back->getDescription(), "the mixing desk");
    EXPECT_TRUE(back->who() == o->who());
    back->unref();
    o->unref();
}

// Each isA tests its own number and passes the rest to its base, so 606, 601 and 600 are met on
// the way up and 2 is left to PoBase. The container classes are on another branch.
TEST(AuDeskRecords, AServerControlIsEveryOneOfItsClasses) {
    AuZozuvControl c(0, 0.0);
    for (int id : {606, 601, 600, 2})
        EXPECT_TRUE(c.isA(id)) << id;
    for (int id : {602, 603, 604, 605})
        EXPECT_FALSE(c.isA(id)) << id;
}

int upCalls = 0, downCalls = 0;
int Up() {
    return ++upCalls;
}
int Down() {
    return ++downCalls;
}

TEST(AuDeskInterface, WithoutADeskNumbersFindNothing) {
    // Run before a desk is installed and again after it is removed, so both states must answer
    // alike.
    auto check = [] {
        EXPECT_EQ(AuGetMinIndex(0, 0), -1);
        EXPECT_EQ(AuGetMaxIndex(0, 0), -1);
        EXPECT_EQ(AuGetNumStrips(), 0);
        EXPECT_EQ(AuGetNumControls(), 0);
        AuSetIndex(0, 0, 5); // nothing to set, nothing happens
        AuSetValue(0, 0, 1.0);
        AuRegisterCallBack(0, 0, Hear);
    };
    // A desk already installed would make the first check meaningless, so the test stops here.
    ASSERT_EQ(AuDeskMaster(), nullptr);
    check();
    AuRegisterInitCallBack(Up);
    AuRegisterUnInitCallBack(Down);
    upCalls = downCalls = 0;
    auto master = Master({3, 5});
    EXPECT_EQ(AuInitControlDesk(master.get()), 1);
    EXPECT_EQ(AuGetNumStrips(), 2);
    // The widest strip's count, not the total of 8.
    EXPECT_EQ(AuGetNumControls(), 5);
    EXPECT_EQ(AuGetMaxIndex(1, 4), 16383);
    EXPECT_EQ(AuGetMinIndex(0, 3), -1); // past the strip's controls
    EXPECT_EQ(AuGetMinIndex(2, 0), -1); // past the strips
    heard.clear();
    AuRegisterCallBack(1, 2, Hear);
    AuSetIndex(1, 2, 40);
    // The value is the 0 the control was built with, since setting the index of a plain control
    // leaves its value alone.
    EXPECT_EQ(heard, (std::vector<std::pair<short, double>>{{40, 0.0}}));
    EXPECT_EQ(AuUnInitControlDesk(), 1);
    // Removing the desk clears the registered callback but leaves the master alive: it still
    // belongs to this test's pointer.
    EXPECT_EQ(master->getStrip(1)->getControl(2)->callBack(), nullptr);
    check();
    EXPECT_EQ(upCalls, 1);
    EXPECT_EQ(downCalls, 1);
}

} // namespace
