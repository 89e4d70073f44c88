// The paint page's frames on a file-backed framestore: copy-on-write saves into the destination
// and mask clips, growth past the front's end, the no-clip frame, refusals that keep everything,
// and the one-level undo exchange (in a geometry world, the strokes' undo).
#include "paint/paintframes.h"

#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintbuf.h"
#include "paint/paintclipstest.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

class PaintFramesTest : public PaintClipsTest {
protected:
    // Front clip of n frames on reel 0, destination a new clip at the end of reel 1.
    static void SelectFront(int n, int mode = PAINT_FRONT_CLIP) {
        ClipStoreForTest::MakeClip(0, n, 1);
        ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
        if (mode == PAINT_FRONT_MATTE_CLIP) {
            ClipStoreForTest::MakeClip(2, n, 40);
            ASSERT_TRUE(RoleSet(ROLE_MATTE, 2, 0, 0));
        }
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
        PaintStartClips(mode);
    }
    // A stroke: a bright block in the destination (and mask) buffer.
    static void Stroke(PaintBuffer* b, int value) {
        std::memset(b->Fh.buffer, value, size_t(b->Fh.rowInc) * 8);
    }
    static std::vector<uint8_t> Pixels(const PaintBuffer* b) {
        auto* p = static_cast<const uint8_t*>(b->Fh.buffer);
        return std::vector<uint8_t>(p, p + b->Fh.size);
    }
};

TEST_F(PaintFramesTest, ClipModesSelectTheirRoles) {
    const int masks[] = {33, 35, 37, 39, 32};
    for (int m = 0; m < PAINT_CLIP_MODES; m++)
        EXPECT_EQ(PaintClipSelectMaskOf(m), masks[m]) << PaintClipModeName(m);
    EXPECT_EQ(PaintClipSelectMaskOf(5), -1);
    EXPECT_EQ(PaintClipModeName(-1), nullptr);
}

TEST_F(PaintFramesTest, PaintedFrameGetsItsOwnFrameAndTheRestStayShared) {
    SelectFront(5);
    EXPECT_EQ(PaintFramesNumeric.value, 5);
    PaintGotoFrame(2);
    const int front2 = FrontClipPtr->table[1].No;
    Stroke(PaintDestinationPBuf, 0xF0);
    CanvasModified = 1;
    const auto painted = Pixels(PaintDestinationPBuf);
    PaintStepForward();
    EXPECT_EQ(PaintFrameNumeric.value, 3);
    EXPECT_EQ(CanvasModified, 0);
    // Frame 3 is still the front's: read once, it fills the front and the destination alike.
    ASSERT_NE(PaintFrontPBuf, PaintDestinationPBuf);
    {
        const auto front3 = Pixels(PaintFrontPBuf), dest3 = Pixels(PaintDestinationPBuf);
        ASSERT_EQ(front3.size(), dest3.size());
        for (size_t i = 0; i < dest3.size(); i += 4) // alpha aside
            ASSERT_EQ(std::memcmp(&dest3[i], &front3[i], 3), 0) << i;
        EXPECT_NE(std::memcmp(dest3.data(), painted.data(), 3), 0);
    }

    ASSERT_EQ(DestinationClipAllocated, 1);
    ClipRecord* dest = DestinationClipPtr;
    ASSERT_EQ(dest->Frames, 5);
    for (int i = 0; i < 5; i++) {
        if (i == 1) continue;
        EXPECT_EQ(dest->table[i].No, FrontClipPtr->table[i].No) << i;
        EXPECT_EQ(getFrameRef(dest->table[i].No), 2) << i;
    }
    const int own = dest->table[1].No;
    EXPECT_NE(own, front2);
    EXPECT_EQ(getFrameRef(own), 1);
    EXPECT_EQ(getFrameRef(front2), 1); // the destination's share was dropped

    // Reading it back expands it to the painted picture (alpha aside).
    PaintStepBackward();
    ASSERT_EQ(PaintFrameNumeric.value, 2);
    const auto back = Pixels(PaintDestinationPBuf);
    for (size_t i = 0; i < back.size(); i += 4)
        ASSERT_EQ(std::memcmp(&back[i], &painted[i], 3), 0) << i;

    // Painting it again writes in place.
    Stroke(PaintDestinationPBuf, 0x10);
    CanvasModified = 1;
    ASSERT_EQ(PaintSaveCurrentFrame(), 1);
    EXPECT_EQ(dest->table[1].No, own);
    EXPECT_EQ(getFrameRef(own), 1);
}

TEST_F(PaintFramesTest, FramePastTheFrontsEndIsReplacedNotOverwritten) {
    SelectFront(2);
    PaintGotoFrame(2);
    PaintStepForward(); // frame 3: a new entry referencing the last picture
    ASSERT_EQ(PaintFrameNumeric.value, 3);
    ASSERT_EQ(PaintFramesNumeric.value, 3);
    ClipRecord* dest = DestinationClipPtr;
    ASSERT_EQ(dest->Frames, 3);
    const int last = FrontClipPtr->table[1].No;
    EXPECT_EQ(dest->table[2].No, last);
    EXPECT_EQ(getFrameRef(last), 3);
    const auto original = ClipStoreForTest::Read(FrontClipPtr, 1);

    Stroke(PaintDestinationPBuf, 0x77);
    CanvasModified = 1;
    ASSERT_EQ(PaintSaveCurrentFrame(), 1);
    EXPECT_NE(dest->table[2].No, last);
    EXPECT_EQ(getFrameRef(last), 2);
    EXPECT_EQ(ClipStoreForTest::Read(FrontClipPtr, 1), original);
}

TEST_F(PaintFramesTest, NoClipModePaintsOverOneWipeFrameAndReleasesItAtEnd) {
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
    WipeColor = {10, 20, 30, 0};
    PaintStartClips(PAINT_NO_CLIP);
    const int wipe = paintNoClipRefFrame;
    ASSERT_GE(wipe, 0);
    EXPECT_EQ(getFrameRef(wipe), 2);
    PaintLoadFrames();
    const auto* p = static_cast<const uint8_t*>(PaintDestinationPBuf->Fh.buffer);
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[2], 30);

    PaintStepForward(); // frame 2 shares the wipe frame
    EXPECT_EQ(DestinationClipPtr->Frames, 2);
    EXPECT_EQ(getFrameRef(wipe), 3);
    Stroke(PaintDestinationPBuf, 0xAA);
    CanvasModified = 1;
    ASSERT_EQ(PaintSaveCurrentFrame(), 1);
    EXPECT_EQ(DestinationClipPtr->table[0].No, wipe);
    EXPECT_NE(DestinationClipPtr->table[1].No, wipe);
    EXPECT_EQ(getFrameRef(wipe), 2);

    ASSERT_EQ(PaintEndClips(3, nullptr), 1);
    EXPECT_EQ(paintNoClipRefFrameAllocated, 0);
    EXPECT_EQ(getFrameRef(wipe), 1); // only the clip holds it now
}

TEST_F(PaintFramesTest, ReverseMaskStoresTheNegativeAndReadsItBack) {
    SelectFront(3, PAINT_FRONT_MATTE_CLIP);
    PaintReverseMask = 1;
    PaintGotoFrame(1);
    const int matte1 = MatteClipPtr->table[0].No;
    std::memset(PaintMaskPBuf->Fh.buffer, 0xFF, size_t(PaintMaskPBuf->Fh.size));
    MaskModified = 1;
    ASSERT_EQ(PaintSaveCurrentFrame(), 1);
    ASSERT_EQ(MaskClipAllocated, 1);
    // The live mask is untouched; the stored one is black; the matte keeps its frame.
    EXPECT_EQ(static_cast<uint8_t*>(PaintMaskPBuf->Fh.buffer)[0], 0xFF);
    const auto stored = ClipStoreForTest::Read(MaskClipPtr, 0);
    EXPECT_EQ(stored[0], 0);
    EXPECT_EQ(stored[stored.size() - 1], 0);
    EXPECT_NE(MaskClipPtr->table[0].No, matte1);
    EXPECT_EQ(getFrameRef(matte1), 1);
    EXPECT_EQ(MaskClipPtr->table[1].No, MatteClipPtr->table[1].No);
    // The destination role still names the painted clip, not the mask clip.
    EXPECT_NE(DestinationClipPtr, MaskClipPtr);

    std::memset(PaintMaskPBuf->Fh.buffer, 0x00, size_t(PaintMaskPBuf->Fh.size));
    ASSERT_EQ(PaintLoadMaskFrame(1, PaintMaskPBuf), 1);
    EXPECT_EQ(static_cast<uint8_t*>(PaintMaskPBuf->Fh.buffer)[0], 0xFF);
}

TEST_F(PaintFramesTest, SaveWithoutWorkBufferRefusesAndKeepsEverything) {
    SelectFront(2);
    PaintGotoFrame(1);
    std::vector<PaintBuffer*> held;
    while (PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME))
        held.push_back(b);
    Stroke(PaintDestinationPBuf, 0x33);
    CanvasModified = 1;
    const auto painted = Pixels(PaintDestinationPBuf);
    EXPECT_EQ(PaintSaveCurrentFrame(), 0);
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(DestinationClipAllocated, 0);
    EXPECT_EQ(Pixels(PaintDestinationPBuf), painted);
    // Stepping refuses too rather than lose the painting.
    PaintStepForward();
    EXPECT_EQ(PaintFrameNumeric.value, 1);
    EXPECT_EQ(Pixels(PaintDestinationPBuf), painted);
    // Undo refuses without exchanging.
    const auto undo = Pixels(PaintUndoPBuf);
    EXPECT_EQ(PaintUndoSwap(), 0);
    EXPECT_EQ(Pixels(PaintDestinationPBuf), painted);
    EXPECT_EQ(Pixels(PaintUndoPBuf), undo);
    for (PaintBuffer* b : held)
        PaintReleaseBuffer(b);
}

TEST_F(PaintFramesTest, FullFramestoreRefusesTheSaveAndKeepsTablesAndFlags) {
    SelectFront(2);
    PaintGotoFrame(1);
    std::vector<int> taken;
    for (int n = getNbFreeFrames(); n > 0; n--)
        taken.push_back(allocFreeFrame());
    Stroke(PaintDestinationPBuf, 0x44);
    CanvasModified = 1;
    const int front1 = FrontClipPtr->table[0].No;
    int number = 0;
    try {
        PaintSaveCurrentFrame();
    } catch (const ErrorJump& j) {
        number = j.number;
    }
    EXPECT_EQ(number, PAINT_ERR_NO_FREE_FRAME);
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(DestinationClipAllocated, 0);
    EXPECT_EQ(getFrameRef(front1), 1);
    EXPECT_EQ(PaintGetNumBufsLocked(PAINT_BUF_FRAME), 5); // the work buffer went back
    for (int f : taken)
        decFrameRef(f);
}

TEST_F(PaintFramesTest, AFailedWriteKeepsThePictureTheTablesAndTheFlags) {
    // Each step's save fails on a full disk, then succeeds once there is room: the page stays on
    // the painted frame with its picture, its flag, its table and no frame or buffer taken.
    struct Case {
        const char* what;
        int from, paintedBefore; // the page's frame; whether it has a frame of its own yet
        void (*step)();
        int to;
    };
    const Case cases[] = {
        {"a new frame, to another frame", 1, 0, [] { PaintGotoFrame(3); }, 3},
        {"in place, a step back", 2, 1, [] { PaintStepBackward(); }, 1},
        {"a new frame, a step forward", 3, 0, [] { PaintStepForward(); }, 4},
        {"in place, a step past the end", 4, 1, [] { PaintStepForward(); }, 5},
        {"in place, to the same frame", 1, 1, [] { PaintGotoFrame(1); }, 1},
    };
    SelectFront(4);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PaintGotoFrame(k.from);
        if (k.paintedBefore) {
            Stroke(PaintDestinationPBuf, 0x11);
            CanvasModified = 1;
            ASSERT_EQ(PaintSaveCurrentFrame(), 1);
        }
        Stroke(PaintDestinationPBuf, 0x60 + k.from);
        CanvasModified = 1;
        const auto painted = Pixels(PaintDestinationPBuf);
        std::vector<int> table;
        for (int i = 0; DestinationClipAllocated && i < DestinationClipPtr->Frames; i++)
            table.push_back(DestinationClipPtr->table[i].No);
        const int free = getNbFreeFrames(), frames = PaintFramesNumeric.value;
        const int locked = PaintGetNumBufsLocked(PAINT_BUF_FRAME);
        bool raised = false;
        {
            testsupport::FileSizeLimit full(1);
            try {
                k.step();
            } catch (const ErrorJump&) {
                raised = true;
            }
        }
        EXPECT_TRUE(raised);
        EXPECT_EQ(PaintFrameNumeric.value, k.from);
        EXPECT_EQ(PaintFramesNumeric.value, frames);
        EXPECT_EQ(CanvasModified, 1);
        EXPECT_TRUE(Pixels(PaintDestinationPBuf) == painted);
        EXPECT_EQ(getNbFreeFrames(), free);
        EXPECT_EQ(PaintGetNumBufsLocked(PAINT_BUF_FRAME), locked);
        for (size_t i = 0; i < table.size(); i++)
            EXPECT_EQ(DestinationClipPtr->table[i].No, table[i]) << i;

        k.step();
        EXPECT_EQ(PaintFrameNumeric.value, k.to);
        EXPECT_EQ(CanvasModified, 0);
        std::vector<uint8_t> stored(painted.size());
        PaintBuffer back = *PaintDestinationPBuf;
        back.Fh.buffer = stored.data();
        ASSERT_EQ(PaintLoadDestFrame(k.from, &back, back.Fh.fmt), 1);
        for (size_t i = 0; i < stored.size(); i += 4)
            ASSERT_EQ(std::memcmp(&stored[i], &painted[i], 3), 0) << i;
        if (k.to > frames) { // past the end: the new last frame shares the painted one
            EXPECT_EQ(DestinationClipPtr->table[k.to - 1].No,
                      DestinationClipPtr->table[k.from - 1].No);
        }
    }
}

TEST_F(PaintFramesTest, EndVariantsKeepOrDropThePaintedClips) {
    // Discard with no clip made deletes nothing; after a save it deletes the destination.
    SelectFront(2);
    PaintGotoFrame(1);
    const size_t reel1 = Clip[1].size();
    ASSERT_EQ(PaintEndClips(1, [] { return 1; }), 1);
    EXPECT_EQ(Clip[1].size(), reel1);
    ReelsClear();
    RolesClear();

    SelectFront(2);
    PaintGotoFrame(1);
    Stroke(PaintDestinationPBuf, 0x21);
    CanvasModified = 1;
    ASSERT_EQ(PaintSaveCurrentFrame(), 1);
    const int painted = DestinationClipPtr->table[0].No;
    EXPECT_EQ(PaintEndClips(1, [] { return 0; }), 0); // refused: the page stays
    EXPECT_EQ(DestinationClipAllocated, 1);
    ASSERT_EQ(PaintEndClips(1, [] { return 1; }), 1);
    EXPECT_EQ(DestinationClipAllocated, 0);
    EXPECT_EQ(getFrameRef(painted), 0);
    ReelsClear();
    RolesClear();

    // A full framestore at the end asks first; a refusal keeps the painting marked unsaved.
    SelectFront(2);
    PaintGotoFrame(1);
    std::vector<int> taken;
    for (int n = getNbFreeFrames(); n > 0; n--)
        taken.push_back(allocFreeFrame());
    Stroke(PaintDestinationPBuf, 0x22);
    CanvasModified = 1;
    EXPECT_EQ(PaintEndClips(0, [] { return 0; }), 0);
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(PaintEndClips(0, [] { return 1; }), 1);
    EXPECT_EQ(CanvasModified, 0);
    for (int f : taken)
        decFrameRef(f);
}

TEST_F(PaintFramesTest, UndoExchangesWithThePictureBeforeTheLastChange) {
    SelectFront(2);
    PaintGotoFrame(1); // settling takes the undo copies
    const auto before = Pixels(PaintDestinationPBuf);
    PaintUndo(); // right after settling: equal pictures
    EXPECT_EQ(Pixels(PaintDestinationPBuf), before);

    struct Case {
        int maskMode, both;
        bool destSwaps, maskSwaps;
    } cases[] = {
        {PAINT_MASK_OFF, 0, true, false},
        {PAINT_MASK_USE, 0, true, false},
        {PAINT_MASK_DRAW, 0, false, true},
        {PAINT_MASK_DRAW, 1, true, true},
    };
    for (const Case& c : cases) {
        MaskMode = c.maskMode;
        PaintBoth = c.both;
        PaintUpdateUndo(PaintDestinationPBuf);
        PaintUpdateMaskUndo(PaintMaskPBuf);
        const auto d0 = Pixels(PaintDestinationPBuf), m0 = Pixels(PaintMaskPBuf);
        Stroke(PaintDestinationPBuf, 0x5A);
        Stroke(PaintMaskPBuf, 0xA5);
        const auto d1 = Pixels(PaintDestinationPBuf), m1 = Pixels(PaintMaskPBuf);
        PaintUndo();
        EXPECT_EQ(Pixels(PaintDestinationPBuf), c.destSwaps ? d0 : d1) << c.maskMode << c.both;
        EXPECT_EQ(Pixels(PaintMaskPBuf), c.maskSwaps ? m0 : m1) << c.maskMode << c.both;
        PaintUndo(); // and back
        EXPECT_EQ(Pixels(PaintDestinationPBuf), d1);
        EXPECT_EQ(Pixels(PaintMaskPBuf), m1);
    }
}

// In a geometry world Undo goes to the strokes; the pictures are exchanged too only while they
// hold the last geometry change (a wipe or a tack there).
TEST_F(PaintFramesTest, UndoInAGeometryWorldGoesToTheStrokes) {
    SelectFront(2);
    PaintGotoFrame(1);
    const int menu = PaintMenu, valid = geometryUndoBufferValid;
    void (*const hook)() = PaintStrokeHook.undoGeometry;
    static int strokeUndos;
    strokeUndos = 0;
    PaintStrokeHook.undoGeometry = [] { strokeUndos++; };
    PaintMenu = PAINT_MENU_GEOMETRY;
    MaskMode = PAINT_MASK_OFF;
    PaintBoth = 0;
    PaintUpdateUndo(PaintDestinationPBuf);
    const auto d0 = Pixels(PaintDestinationPBuf);
    Stroke(PaintDestinationPBuf, 0x5A);
    const auto d1 = Pixels(PaintDestinationPBuf);
    for (int v : {0, 1}) {
        geometryUndoBufferValid = v;
        PaintUndo();
        EXPECT_EQ(Pixels(PaintDestinationPBuf), v ? d0 : d1) << "valid " << v;
        EXPECT_EQ(strokeUndos, v + 1);
    }
    PaintMenu = menu, geometryUndoBufferValid = valid;
    PaintStrokeHook.undoGeometry = hook;
}

TEST_F(PaintFramesTest, TimeLineMarkerAndScrub) {
    struct {
        int frame, frames, x;
    } marks[] = {{1, 1, 0}, {1, 5, 0}, {5, 5, 97}, {3, 5, 48}};
    for (auto m : marks)
        EXPECT_EQ(PaintTimeLineMarkerX(m.frame, m.frames, 10, 110), m.x)
            << m.frame << "/" << m.frames;
    struct {
        int x, frame;
    } scrub[] = {{0, 1}, {10, 1}, {59, 2}, {60, 3}, {109, 4}, {110, 5}, {500, 5}};
    for (auto s : scrub)
        EXPECT_EQ(PaintTimeLineFrameAt(s.x, 10, 100, 5), s.frame) << s.x;
    EXPECT_EQ(PaintTimeLineFrameAt(50, 10, 100, 1), 1);
}

} // namespace
