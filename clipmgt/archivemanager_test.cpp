// The archive manager on a Unix file over a real framestore: clips with a repeated frame, a
// reel and a desktop written in, deleted from the reels, partly overwritten, restored; the
// pixels come back byte-equal, untouched frames are reused, and the catalogue reads back equal.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/archivevolume.h"
#include "archive/filedevice.h"
#include "clip/MoClip.h"
#include "clip/MoEdit.h"
#include "clip/cliphooks.h"
#include "clipmgt/archivemanager.h"
#include "clipmgt/clipmgttest.h"
#include "edit/dissolve.h"
#include "reels/reels.h"
#include "reels/softedit.h"
#include "testsupport/testsupport.h"

namespace {

struct Line {
    std::string kind, name;
    PbUId id;
    long date;
    int depth;
    bool operator==(const Line& o) const {
        return kind == o.kind && name == o.name && id == o.id && date == o.date && depth == o.depth;
    }
};

std::vector<Line> Snapshot(ArchiveEntry* root) {
    std::vector<Line> lines;
    root->traverse(
        ArchiveEntry::TRAV_ALL,
        [](ArchiveEntry* e, void* user, int depth) {
            // The catalogue takes the archive's date when it is tied to it: only its
            // content's dates are compared.
            static_cast<std::vector<Line>*>(user)->push_back(
                Line{e->getDisplayClassName(), e->getName() ? e->getName() : "", e->getId(),
                     depth ? e->getCreationDate() : 0, depth});
        },
        &lines, 0);
    return lines;
}

class ManagerOnFile : public archivetest::VolumeFixture {
protected:
    void SetUp() override {
        archivetest::VolumeFixture::SetUp();
        desk_ = std::make_unique<clipmgttest::Desk>();
    }
    // Partitions of small frames; slates take their size.
    libio::PartitionManager* Partition(int w, int h, int depth) {
        libio::PartitionManager* pm = archivetest::VolumeFixture::Partition(w, h, depth);
        archiveHooks.videoFrameSize = [](int* width, int* height) {
            *width = getCurrentPartitionManager()->getFrameWidth();
            *height = getCurrentPartitionManager()->getFrameHeight();
        };
        return pm;
    }
    void TearDown() override {
        desk_.reset();
        archivetest::VolumeFixture::TearDown();
    }
    MoClip* Clip(const char* name, int reel, std::vector<int> frames, long created) {
        return desk_->Clip(name, reel, std::move(frames), created);
    }
    std::vector<int> FramesOf(int reel, int index) {
        ClipRecord* r = ::Clip[reel].at(size_t(index));
        std::vector<int> f;
        for (int i = 0; i < r->Frames; ++i)
            f.push_back(r->table[i].No);
        return f;
    }
    std::string Path() { return (tmp_ / "clips.arc").string(); }

    std::unique_ptr<clipmgttest::Desk> desk_;
};

TEST_F(ManagerOnFile, RoundTripRestoresPixelsReusesFramesAndKeepsTheCatalogue) {
    Partition(64, 48, 130);
    const int f1 = PatternFrame(1), f2 = PatternFrame(2), f3 = PatternFrame(3),
              f4 = PatternFrame(4);
    const std::string d1 = FrameData(f1), d2 = FrameData(f2), d3 = FrameData(f3),
                      d4 = FrameData(f4);
    Clip("repeat", 0, {f1, f2, f1}, 5000);
    MoClip* other = Clip("other", 3, {f3}, 6000);
    MoClip* loose = Clip("loose", REEL_OFF_DESKTOP, {f4}, 7000);
    for (int f : {f2, f3, f4})
        decFrameRef(f); // the clips hold them now; f1 is also held elsewhere
    EXPECT_EQ(getFrameRef(f1), 3);

    std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
    ASSERT_TRUE(dev);
    std::vector<Line> before;
    {
        ArchiveManager m(nullptr, *dev, 64, 48, 130);
        ASSERT_TRUE(m.format("clips", "the clips", "", 0).ok());
        CollectionEntry basket;
        basket.ref();
        basket.addChild(new DesktopEntry(""));
        basket.addChild(new ReelEntry(3, nullptr));
        basket.addChild(ClipEntry::create(loose, nullptr));
        ASSERT_TRUE(m.addChildren(basket).ok()) << (const char*)Archive::status.info();
        basket.unrefNoDelete();
        ASSERT_TRUE(m.updateCatalog().ok())
            << (const char*)Archive::status.info() << ArchivingDevice::errorStr;
        // Three segments: the clip on reel 3 is written once for the desktop and the reel.
        EXPECT_EQ(m.getArchive()->getTOC()->getCount(), 3);
        before = Snapshot(m.getCatalog());
        ASSERT_EQ(before.size(), 9u);
        // Sorted: the desktop, the reel, then the clip.
        EXPECT_EQ(before[1].kind, "Desktop");
        EXPECT_EQ(before[6].kind, "Reel");
        EXPECT_EQ(before[8].name, "loose");
    }
    // The frames 1, 2, 1 are stored twice, not three times.
    EXPECT_EQ(getFrameRef(f1), 3); // the archive holds no frame

    // Delete the clips; f2's slot is taken and overwritten by other content.
    ReelsClear();
    ReelErase(REEL_OFF_DESKTOP);
    EXPECT_EQ(getFrameRef(f1), 1);
    getCurrentFrameRefMap()->incRef(const_cast<int*>(&f2), 1);
    {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        auto buf = libio::test::AlignedBuffer(pm->getFrameBufferByteSize());
        libio::test::FillPattern(buf.get(), DataBytes(), 99);
        ASSERT_EQ(pm->WritePackFrame(buf.get(), f2, libio::FS_PROXY_NONE, nullptr), 0);
    }

    dev.reset(FileDevice::open(Path().c_str()));
    ArchiveManager m(nullptr, *dev, 64, 48, 130);
    ASSERT_TRUE(m.open().ok());
    EXPECT_TRUE(Snapshot(m.getCatalog()) == before);
    m.getCatalog()->setSelectedFlag(1, 0);
    ASSERT_TRUE(m.restoreSelected(5, -1, 0).ok()) << ArchivingDevice::errorStr;

    // The desktop puts its reels back; the reel entry and the loose clip go to reel 5, so
    // the clip of reel 3 ends there too.
    ASSERT_EQ(::Clip[0].size(), 1u);
    EXPECT_EQ(::Clip[3].size(), 0u);
    ASSERT_EQ(::Clip[5].size(), 2u);
    short reel = -1, pos = -1;
    ASSERT_NE(ReelClipOfObject(other, &reel, &pos), nullptr);
    EXPECT_EQ(reel, 5);
    const int onFive = pos;
    const std::vector<int> repeat = FramesOf(0, 0);
    ASSERT_EQ(repeat.size(), 3u);
    EXPECT_EQ(repeat[0], f1);        // untouched: reused
    EXPECT_EQ(repeat[2], repeat[0]); // the repeat: one frame, two references
    EXPECT_NE(repeat[1], f2);        // overwritten: a new frame
    EXPECT_EQ(FrameData(repeat[0]), d1);
    EXPECT_EQ(FrameData(repeat[1]), d2);
    EXPECT_EQ(FrameData(FramesOf(5, onFive)[0]), d3);
    EXPECT_EQ(FrameData(FramesOf(5, 1 - onFive)[0]), d4);
    // Once the archive is closed, only the clips (and whoever held f1) keep the frames.
    m.close();
    EXPECT_EQ(getFrameRef(f1), 3);
    EXPECT_EQ(getFrameRef(repeat[1]), 1);
    EXPECT_STREQ(::Clip[5][size_t(1 - onFive)]->name, "loose");
}

TEST_F(ManagerOnFile, EditedClipRestoresWithItsInputOffTheDesktop) {
    Partition(64, 48, 130);
    const int fs = PatternFrame(1), fe = PatternFrame(2);
    const std::string ds = FrameData(fs), de = FrameData(fe);
    MoClip* src = Clip("source", REEL_OFF_DESKTOP, {fs}, 100);
    MoClip* edit = Clip("edit", 0, {fe, fe}, 200);
    edit->addInputClip(src);
    decFrameRef(fs);
    decFrameRef(fe);
    std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
    ArchiveManager m(nullptr, *dev, 64, 48, 130);
    ASSERT_TRUE(m.format("edits", "", "", 0).ok());
    ASSERT_TRUE(m.add(ClipEntry::create(edit, nullptr)).ok());
    ASSERT_TRUE(m.updateCatalog().ok());
    EXPECT_EQ(m.getArchive()->getTOC()->getCount(), 2); // the edit and its input
    m.close();
    ReelsClear();
    ReelErase(REEL_OFF_DESKTOP);
    ASSERT_TRUE(m.open().ok());
    ASSERT_EQ(m.getCatalog()->getNbEntries(), 1);
    auto* e = static_cast<ClipEntry*>(m.getCatalog()->childAt(0));
    ASSERT_EQ(e->nbInputs, 1);
    EXPECT_STREQ(e->inputs[0]->getName(), "source");
    e->setSelectedFlag(1, 0);
    ASSERT_TRUE(m.restoreSelected(5, -1, 0).ok());
    short reel = -1, pos = -1;
    ASSERT_NE(ReelClipOfObject(edit, &reel, &pos), nullptr);
    EXPECT_EQ(reel, 5);
    EXPECT_EQ(FrameData(FramesOf(5, pos)[1]), de);
    ASSERT_NE(ReelClipOfObject(src, &reel, &pos), nullptr);
    EXPECT_EQ(reel, REEL_OFF_DESKTOP); // the input comes back off the desktop
    EXPECT_EQ(FrameData(FramesOf(REEL_OFF_DESKTOP, pos)[0]), ds);
}

// Edited clips read back in a session that never knew them: the timewarp and the montage come
// back as themselves, with their unique ids (the names of their setups and curves), their
// settings, and their inputs resolved to the sources restored beside them off the desktop; a
// source both edits use comes back once. Rendering the edits is the edit classes' own.
TEST_F(ManagerOnFile, EditedClipsComeBackInAnotherSessionWithTheirInputs) {
    Partition(64, 48, 130);
    const int fa = PatternFrame(1), fb = PatternFrame(2), fw = PatternFrame(3),
              fm = PatternFrame(4);
    const std::string da = FrameData(fa), db = FrameData(fb), dw = FrameData(fw),
                      dm = FrameData(fm);
    MoClip* a = Clip("shot a", REEL_OFF_DESKTOP, {fa}, 100);
    MoClip* b = Clip("shot b", REEL_OFF_DESKTOP, {fb}, 200);
    auto keep = [](MoClip* c, const char* name, std::vector<int> frames) {
        c->ref();
        c->rename(name, 0);
        c->setCreationTime(300);
        MoClip::getServer()->registerObject(c);
        EXPECT_EQ(c->restoreFromSavedFrames(0, -1, frames.data(), int(frames.size())), 0);
    };
    auto* tw = new MoVTW;
    keep(tw, "slow a", {fw, fw});
    tw->addInputClip(a);
    tw->setMixFactor(0.25f);
    tw->setLength(-2);
    tw->setSetupName(tw->who().toString());
    auto* mo = new MoMontage;
    keep(mo, "a to b", {fm});
    mo->addInputClip(a);
    mo->addInputClip(b);
    auto* shotA = new MoShot(a, 0, 0);
    auto* shotB = new MoShot(b, 0, 0);
    mo->addShot(shotA);
    mo->addShot(shotB);
    auto* mix = new MoDissolve;
    mix->length = 1;
    mix->curveName = mix->who().toString();
    mo->addTransition(mix);
    for (int f : {fa, fb, fw, fm})
        decFrameRef(f);
    const PbUId twId = tw->who(), moId = mo->who(), aId = a->who(), bId = b->who(),
                mixId = mix->who();
    {
        std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
        ArchiveManager m(nullptr, *dev, 64, 48, 130);
        ASSERT_TRUE(m.format("edits", "", "", 0).ok());
        ASSERT_TRUE(m.add(ClipEntry::create(tw, nullptr)).ok());
        ASSERT_TRUE(m.add(ClipEntry::create(mo, nullptr)).ok());
        ASSERT_TRUE(m.updateCatalog().ok()) << (const char*)Archive::status.info();
        EXPECT_EQ(m.getArchive()->getTOC()->getCount(), 4); // each clip's frames once
    }
    // Another session: no clip of this one is known any more.
    desk_.reset();
    for (PoBase* o : {static_cast<PoBase*>(tw), static_cast<PoBase*>(mo)})
        o->unref();
    desk_ = std::make_unique<clipmgttest::Desk>();

    std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
    ArchiveManager m(nullptr, *dev, 64, 48, 130);
    ASSERT_TRUE(m.open().ok());
    ASSERT_EQ(m.getCatalog()->getNbEntries(), 2);
    m.getCatalog()->setSelectedFlag(1, 0);
    ASSERT_TRUE(m.restoreSelected(5, -1, 0).ok()) << ArchivingDevice::errorStr;

    ClipEntry* entries[2] = {static_cast<ClipEntry*>(m.getCatalog()->childAt(0)),
                             static_cast<ClipEntry*>(m.getCatalog()->childAt(1))};
    if (entries[0]->getId() != twId) std::swap(entries[0], entries[1]);
    ASSERT_EQ(entries[0]->getId(), twId);
    ASSERT_EQ(entries[1]->getId(), moId);
    auto* tw2 = dynamic_cast<MoVTW*>(entries[0]->getClip());
    auto* mo2 = dynamic_cast<MoMontage*>(entries[1]->getClip());
    ASSERT_NE(tw2, nullptr);
    ASSERT_NE(mo2, nullptr);
    EXPECT_STREQ(tw2->getSetupName(), twId.toString());
    EXPECT_EQ(tw2->getMixFactor(), 0.25f);
    EXPECT_EQ(tw2->getLength(), -2);
    ASSERT_EQ(mo2->getNumberTransitions(), 1);
    EXPECT_TRUE(mo2->getTransition(0)->isA(MB_CLASS_DISSOLVE));
    EXPECT_EQ(mo2->getTransition(0)->who(), mixId);
    EXPECT_EQ(mo2->getTransition(0)->curveName, mixId.toString());

    // The inputs: entries, clips and shots all name the same restored sources.
    ASSERT_EQ(entries[0]->nbInputs, 1);
    ASSERT_EQ(entries[1]->nbInputs, 2);
    MoClip* a2 = entries[0]->inputs[0]->getClip();
    MoClip* b2 = entries[1]->inputs[1]->getClip();
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(a2->who(), aId);
    EXPECT_EQ(b2->who(), bId);
    EXPECT_EQ(entries[1]->inputs[0]->getClip(), a2);
    EXPECT_EQ(tw2->GetInputClip(0).get(), a2);
    EXPECT_EQ(mo2->GetInputClip(1).get(), b2);
    ASSERT_EQ(mo2->getNumberShots(), 2);
    EXPECT_EQ(mo2->getShot(0)->clip().get(), a2);
    EXPECT_EQ(mo2->getShot(1)->clip().get(), b2);

    // Where they are and what they hold.
    const struct {
        MoClip* clip;
        int reel;
        std::vector<std::string> frames;
    } places[] = {{tw2, 5, {dw, dw}},
                  {mo2, 5, {dm}},
                  {a2, REEL_OFF_DESKTOP, {da}},
                  {b2, REEL_OFF_DESKTOP, {db}}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.clip->getName(0));
        short reel = -1, pos = -1;
        ASSERT_NE(ReelClipOfObject(p.clip, &reel, &pos), nullptr);
        EXPECT_EQ(reel, p.reel);
        std::vector<std::string> data;
        for (int f : FramesOf(reel, pos))
            data.push_back(FrameData(f));
        EXPECT_EQ(data, p.frames);
    }
    EXPECT_EQ(::Clip[REEL_OFF_DESKTOP].size(), 2u); // the shared source once
}

// A dissolve of the test: the two frames blended byte by byte into a new frame.
void BlendFrames(int, const ClipFrameRecord* a, const ClipFrameRecord* b, float w1, float w2,
                 ClipFrameRecord* out) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const size_t bytes = libio::VolumeHeader::ComputeFrameDataSize(
        pm->getFrameWidth(), pm->getFrameHeight(), pm->getFrameDepth());
    const size_t size = pm->getFrameBufferByteSize() + pm->getPackFrameByteSize();
    auto fa = libio::test::AlignedBuffer(size), fb = libio::test::AlignedBuffer(size),
         fc = libio::test::AlignedBuffer(size);
    ASSERT_EQ(pm->ReadDataFrame(fa.get(), a->No), 0);
    ASSERT_EQ(pm->ReadDataFrame(fb.get(), b->No), 0);
    auto* pa = reinterpret_cast<uint8_t*>(fa.get());
    auto* pb = reinterpret_cast<uint8_t*>(fb.get());
    auto* pc = reinterpret_cast<uint8_t*>(fc.get());
    for (size_t i = 0; i < bytes; ++i)
        pc[i] = uint8_t(float(pa[i]) * w1 + float(pb[i]) * w2 + 0.5f);
    out->No = allocFreeFrame();
    out->flags = (a->flags | b->flags) & 0xFFFE;
    ASSERT_EQ(pm->WritePackFrame(fc.get(), out->No, libio::FS_PROXY_NONE, nullptr), 0);
}

// A montage restored in a session that never knew it is assembled on its reel at once, the
// dissolve frames still to render standing as frame 8 and queued; the background pass then
// renders them, and the montage shows what it showed when it was archived.
TEST_F(ManagerOnFile, RestoredMontageAssemblesThenRendersItsDissolveInTheBackground) {
    Partition(64, 48, 130);
    auto hooks = [] {
        SoftEditInstallClipHooks();
        ClipHooks.dissolveCompute = DissolveCompute;
        ClipHooks.dissolveRenderFrame = BlendFrames;
    };
    hooks();
    std::vector<int> fa, fb;
    for (uint32_t s : {1u, 2u, 3u})
        fa.push_back(PatternFrame(s));
    for (uint32_t s : {4u, 5u, 6u})
        fb.push_back(PatternFrame(s));
    MoClip* a = Clip("shot a", REEL_OFF_DESKTOP, fa, 100);
    MoClip* b = Clip("shot b", REEL_OFF_DESKTOP, fb, 200);
    for (int f : fa)
        decFrameRef(f);
    for (int f : fb)
        decFrameRef(f);
    // Three frames of a, a dissolve of two, one frame of b.
    MoMontage* mo = montageDissolve(a, 0, 2, b, 0, 2, 2, 0, 0, nullptr);
    ASSERT_NE(mo, nullptr);
    const PbUId moId = mo->who();
    ASSERT_EQ(mo->render(1), 0);
    mo->move(0, -1);
    short reel = -1, pos = -1;
    ASSERT_NE(ReelClipOfObject(mo, &reel, &pos), nullptr);
    ASSERT_EQ(reel, 0);
    std::vector<std::string> shown;
    for (int f : FramesOf(reel, pos))
        shown.push_back(FrameData(f));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[1], FrameData(fa[1])); // blended, not a copy
    {
        std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
        ArchiveManager m(nullptr, *dev, 64, 48, 130);
        ASSERT_TRUE(m.format("edits", "", "", 0).ok());
        ASSERT_TRUE(m.add(ClipEntry::create(mo, nullptr)).ok());
        ASSERT_TRUE(m.updateCatalog().ok()) << (const char*)Archive::status.info();
    }
    // Another session: the montage, its sources and their frames are gone.
    SoftEditTaskClear();
    desk_.reset();
    mo->unref();
    desk_ = std::make_unique<clipmgttest::Desk>();
    hooks();

    std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
    ArchiveManager m(nullptr, *dev, 64, 48, 130);
    ASSERT_TRUE(m.open().ok());
    ASSERT_EQ(m.getCatalog()->getNbEntries(), 1);
    m.getCatalog()->setSelectedFlag(1, 0);
    ASSERT_TRUE(m.restoreSelected(5, -1, 0).ok()) << ArchivingDevice::errorStr;
    auto* e = static_cast<ClipEntry*>(m.getCatalog()->childAt(0));
    ASSERT_EQ(e->getId(), moId);
    ASSERT_EQ(e->nbInputs, 2); // the sources its shots show come back off the desktop
    auto* mo2 = dynamic_cast<MoMontage*>(e->getClip());
    ASSERT_NE(mo2, nullptr);
    ASSERT_NE(ReelClipOfObject(mo2, &reel, &pos), nullptr);
    EXPECT_EQ(reel, 5);

    // Assembled at once: the shots' frames are their restored sources' own frames; the
    // dissolve's are frame 8 until the background pass, which is due.
    std::vector<int> table = FramesOf(reel, pos);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_TRUE(FrameData(table[0]) == shown[0]);
    EXPECT_TRUE(FrameData(table[3]) == shown[3]);
    EXPECT_EQ(table[1], CLIP_BLACK_FRAME);
    EXPECT_EQ(table[2], CLIP_BLACK_FRAME);
    EXPECT_TRUE(SoftEditTaskDue(SOFT_EDIT_DELAY_USEC));

    SoftEditTaskProcess();
    EXPECT_FALSE(SoftEditTaskDue(~0u));
    ASSERT_NE(ReelClipOfObject(mo2, &reel, &pos), nullptr);
    EXPECT_EQ(reel, 5);
    table = FramesOf(reel, pos);
    ASSERT_EQ(table.size(), 4u);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(table[i], CLIP_BLACK_FRAME);
        const std::string now = FrameData(table[i]);
        ASSERT_EQ(now.size(), shown[i].size());
        // The blend may round a level apart; the shots' frames are the same bytes.
        size_t off = 0;
        for (size_t k = 0; k < now.size(); ++k)
            off += std::abs(int(uint8_t(now[k])) - int(uint8_t(shown[i][k]))) > 1;
        EXPECT_EQ(off, 0u);
        if (i == 0 || i == 3) {
            EXPECT_TRUE(now == shown[i]);
        }
    }
    SoftEditTaskClear();
}

TEST_F(ManagerOnFile, RemoveKeepAndOpenTwice) {
    Partition(64, 48, 130);
    const int f1 = PatternFrame(1), f2 = PatternFrame(2);
    MoClip* a = Clip("a", 0, {f1}, 100);
    MoClip* b = Clip("b", 0, {f2}, 200);
    std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
    std::vector<std::string>& messages = clipmgttest::Messages();
    messages.clear();
    ArchiveManager m(clipmgttest::Message, *dev, 64, 48, 130);
    ASSERT_TRUE(m.format("two", "", "", 0).ok());
    ASSERT_TRUE(m.add(ClipEntry::create(a, nullptr)).ok());
    ASSERT_TRUE(m.add(ClipEntry::create(b, nullptr)).ok());
    // The same clip again is not catalogued twice.
    ASSERT_TRUE(m.add(ClipEntry::create(a, nullptr)).ok());
    EXPECT_EQ(m.getCatalog()->getNbEntries(), 2);
    // Nothing selected: remove keeps everything.
    ASSERT_TRUE(m.removeSelected().ok());
    EXPECT_EQ(m.getCatalog()->getNbEntries(), 2);
    m.getCatalog()->setSelectedFlag(0, 0);
    m.getCatalog()->childAt(0)->setSelectedFlag(1, 0);
    const PbUId kept = m.getCatalog()->childAt(1)->getId();
    ASSERT_TRUE(m.removeSelected().ok());
    ASSERT_EQ(m.getCatalog()->getNbEntries(), 1);
    EXPECT_EQ(m.getCatalog()->childAt(0)->getId(), kept);
    ASSERT_TRUE(m.updateCatalog().ok())
        << (const char*)Archive::status.info() << ArchivingDevice::errorStr;
    EXPECT_EQ(m.getArchive()->getTOC()->getCount(), 1);
    m.close();
    messages.clear();
    ASSERT_TRUE(m.open().ok());
    ASSERT_TRUE(m.open().ok());
    EXPECT_EQ(messages, (std::vector<std::string>{"Opening " + Path() + "."}));
    // A clean archive on a file is not rewritten.
    messages.clear();
    ASSERT_TRUE(m.updateCatalog().ok())
        << (const char*)Archive::status.info() << ArchivingDevice::errorStr;
    EXPECT_TRUE(messages.empty());
    // Keeping nothing empties the catalogue.
    m.getCatalog()->setSelectedFlag(0, 0);
    ASSERT_TRUE(m.keepSelected().ok());
    EXPECT_EQ(m.getCatalog()->getNbEntries(), 0);
}

// The operator's path on the page: format the archive, close it, open it again, then save a
// reel, a clip and the desktop one at a time, each followed by a catalogue update, with slates
// that cannot be pictured in these small frames. Every frame slot is overwritten afterwards, so
// what comes back can only come from the file.
TEST_F(ManagerOnFile, ArchiveReopenedAfterFormatTakesEntriesAndGivesThemBack) {
    Partition(64, 48, 130);
    // As in the program: slates take the video standard's frame size, which these frames are
    // far too small to hold.
    archiveHooks.videoFrameSize = nullptr;
    std::vector<int> f;
    std::vector<std::string> d;
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        f.push_back(PatternFrame(seed));
        d.push_back(FrameData(f.back()));
    }
    Clip("top", 0, {f[0]}, 1000);
    MoClip* first = Clip("first", 2, {f[1], f[2], f[1]}, 2000);
    MoClip* second = Clip("second", 2, {f[3]}, 3000);
    MoClip* loose = Clip("loose", REEL_OFF_DESKTOP, {f[4]}, 4000);
    for (int frame : f)
        decFrameRef(frame); // the clips hold them now

    std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
    ASSERT_TRUE(dev);
    {
        ArchiveManager m(nullptr, *dev, 64, 48, 130);
        ASSERT_TRUE(m.format("reopened", "Archive", "", 0).ok());
        ASSERT_TRUE(m.updateCatalog().ok());
    }
    // Closing the archive on the page drops its device as well.
    dev.reset(FileDevice::open(Path().c_str()));
    ASSERT_TRUE(dev);
    {
        ArchiveManager m(nullptr, *dev, 64, 48, 130);
        ASSERT_TRUE(m.open().ok());
        ASSERT_EQ(m.getCatalog()->getNbEntries(), 0);
        ArchiveEntry* entries[] = {new ReelEntry(2, nullptr), ClipEntry::create(loose, nullptr),
                                   new DesktopEntry("")};
        for (ArchiveEntry* e : entries) {
            KqStatus st = m.add(e);
            ASSERT_TRUE(st.ok()) << (const char*)st.info();
            st = m.updateCatalog();
            ASSERT_TRUE(st.ok()) << (const char*)st.info();
        }
        EXPECT_EQ(m.getCatalog()->getNbEntries(), 3);
    }

    ReelsClear();
    ReelErase(REEL_OFF_DESKTOP);
    {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        auto buf = libio::test::AlignedBuffer(pm->getFrameBufferByteSize());
        for (size_t i = 0; i < f.size(); ++i) {
            ASSERT_EQ(getFrameRef(f[i]), 0);
            getCurrentFrameRefMap()->incRef(&f[i], 1);
            libio::test::FillPattern(buf.get(), DataBytes(), uint32_t(90 + i));
            ASSERT_EQ(pm->WritePackFrame(buf.get(), f[i], libio::FS_PROXY_NONE, nullptr), 0);
        }
    }

    dev.reset(FileDevice::open(Path().c_str()));
    ArchiveManager m(nullptr, *dev, 64, 48, 130);
    ASSERT_TRUE(m.open().ok());
    CatalogEntry* root = m.getCatalog();
    ASSERT_EQ(root->getNbEntries(), 3);
    auto restore = [&](const char* kind, int reel) {
        root->setSelectedFlag(0, 0);
        for (int i = 0; i < root->getNbEntries(); ++i)
            if (std::string(root->childAt(i)->getDisplayClassName()) == kind)
                root->childAt(i)->setSelectedFlag(1, 0);
        KqStatus st = m.restoreSelected(reel, -1, 0);
        ASSERT_TRUE(st.ok()) << kind << ": " << (const char*)st.info();
    };
    auto pixels = [&](int reel, int index) {
        std::vector<std::string> out;
        for (int frame : FramesOf(reel, index))
            out.push_back(FrameData(frame));
        return out;
    };

    restore("Reel", 5);
    ASSERT_EQ(::Clip[5].size(), 2u);
    EXPECT_STREQ(::Clip[5][0]->name, "first");
    EXPECT_STREQ(::Clip[5][1]->name, "second");
    EXPECT_EQ(pixels(5, 0), (std::vector<std::string>{d[1], d[2], d[1]}));
    EXPECT_EQ(FramesOf(5, 0)[0], FramesOf(5, 0)[2]);
    EXPECT_EQ(pixels(5, 1), (std::vector<std::string>{d[3]}));

    restore("Clip", 6);
    ASSERT_EQ(::Clip[6].size(), 1u);
    EXPECT_STREQ(::Clip[6][0]->name, "loose");
    EXPECT_EQ(pixels(6, 0), (std::vector<std::string>{d[4]}));

    ReelsClear();
    restore("Desktop", 5);
    ASSERT_EQ(::Clip[0].size(), 1u);
    EXPECT_STREQ(::Clip[0][0]->name, "top");
    EXPECT_EQ(pixels(0, 0), (std::vector<std::string>{d[0]}));
    ASSERT_EQ(::Clip[2].size(), 2u);
    short reel = -1, pos = -1;
    ASSERT_NE(ReelClipOfObject(first, &reel, &pos), nullptr);
    EXPECT_EQ(reel, 2);
    EXPECT_EQ(pixels(2, pos), (std::vector<std::string>{d[1], d[2], d[1]}));
    ASSERT_NE(ReelClipOfObject(second, &reel, &pos), nullptr);
    EXPECT_EQ(pixels(2, pos), (std::vector<std::string>{d[3]}));
}

TEST_F(ManagerOnFile, OpenFailureIsStatus1002) {
    Partition(64, 48, 130);
    testsupport::WriteFile(Path(), std::string(100, 'x'));
    std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
    ASSERT_TRUE(dev);
    ArchiveManager m(nullptr, *dev, 64, 48, 130);
    KqStatus st = m.open();
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.reason(), 1002);
    EXPECT_EQ(std::string((const char*)st.info()), "COULD NOT OPEN " + Path() + ".");
    EXPECT_EQ(m.getCatalog(), nullptr);
}

} // namespace

// An add into an archive that is not open fails. A press during the writing interrupts an add: the
// add reports the interruption (the status record it returned must not be cleared by the clean-up
// that follows), the catalogue gets no entry, and the archive reopens as it was.
TEST_F(ManagerOnFile, AnInterruptedAddStaysAFailure) {
    Partition(64, 48, 130);
    const int f1 = PatternFrame(1), f2 = PatternFrame(2);
    MoClip* a = Clip("a", 0, {f1, f2}, 100);
    std::unique_ptr<FileDevice> dev(FileDevice::open(Path().c_str()));
    ASSERT_TRUE(dev);
    ArchiveManager m(nullptr, *dev, 64, 48, 130);
    // Before the archive is open nothing can go in, and the add says so.
    KqStatus closed = m.add(ClipEntry::create(a, nullptr));
    EXPECT_FALSE(closed.ok());
    EXPECT_EQ(closed.reason(), 1002);
    ASSERT_TRUE(m.format("pressed", "", "", 0).ok());
    ASSERT_TRUE(m.updateCatalog().ok());
    auto saved = archiveHooks.userInterrupt;
    archiveHooks.userInterrupt = [] { return 1; };
    KqStatus st = m.add(ClipEntry::create(a, nullptr));
    archiveHooks.userInterrupt = saved;
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.reason(), 109) << (const char*)st.info();
    EXPECT_EQ(m.getCatalog()->getNbEntries(), 0);
    // A later operation leaves the returned failure as it was.
    ASSERT_TRUE(m.updateCatalog().ok());
    EXPECT_FALSE(st.ok());
    m.close();
    ASSERT_TRUE(m.open().ok());
    EXPECT_EQ(m.getCatalog()->getNbEntries(), 0);
    // Without the press the same clip goes in.
    ASSERT_TRUE(m.add(ClipEntry::create(a, nullptr)).ok());
    EXPECT_EQ(m.getCatalog()->getNbEntries(), 1);
}
