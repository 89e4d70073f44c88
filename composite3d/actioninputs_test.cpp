// The 3D page's layer inputs: which clip frame a time reads with holds, slips and clamping, the
// cache and the external reader, that nothing is read twice, that corrections and keyers mark
// inputs to be read again, and the attribute controls' keypad phases.
#include "channel/channel.h"
#include "colour/corr.h"
#include "composite3d/action.h"
#include "composite3d/actionpage.h"
#include "composite3d/layertest.h"
#include "display/pointer.h"
#include "edit/keypad.h"
#include "frames/memory.h"
#include "keyer/keytest.h"
#include "menu/menu.h"
#include "reels/reels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using layertest::Pool;

// A clip of n frames whose framestore frames are base, base + 1, ...
struct TestClip {
    ClipRecord record{};
    std::vector<ClipFrameRecord> table;
    TestClip(int n, int base) : table(size_t(std::max(n, 0))) {
        for (int i = 0; i < n; ++i)
            table[size_t(i)].No = base + i;
        record.Frames = n;
        record.table = n > 0 ? table.data() : nullptr;
    }
};

// Every framestore read of the page, with the frame number left in the buffer's first word.
std::vector<int> Reads;
void CountingRead(int frame, void* buffer) {
    Reads.push_back(frame);
    std::memcpy(buffer, &frame, sizeof frame);
}

int FirstWord(const void* buffer) {
    int v;
    std::memcpy(&v, buffer, sizeof v);
    return v;
}

class LayerInputs : public ::testing::Test {
protected:
    Pool pool{8, 4, 8};
    void (*savedRead)(int, void*) = ActionFrameRead;
    void SetUp() override {
        Reads.clear();
        ActionFrameRead = CountingRead;
        ActionFrame.value = 1;
        ActionFrames.value = 100;
        ActionAutoKeyMode = 1;
    }
    void TearDown() override {
        ActionFrameRead = savedRead;
        ActionIndirectInput = nullptr;
    }
    // Layer i on a front of n frames from base and a matte of n frames from base + 1000.
    void Record(int i, TestClip& front, TestClip& matte) {
        LayerRecord& l = ActionLayers->Layers[i];
        l.Front.ClipPtr = &front.record;
        l.Matte.ClipPtr = &matte.record;
        l.FrontMode = 1;
        l.MatteMode = 1;
    }
};

TEST_F(LayerInputs, ATimeReadsTheFrameItsHoldAndSlipName) {
    TestClip clip(10, 500);
    const struct {
        int lock, slip, t, useSlip;
        int frame; // framestore frame read
    } cases[] = {
        {-1, 0, 1, 1, 500},              // frame 1 is the first entry
        {-1, 0, 10, 1, 509},             // the last
        {-1, 0, 11, 1, 509},             // past the last: the last
        {-1, -5, 3, 1, 500},             // a slip before the first: the first
        {-1, 4, 8, 1, 509},              // past the last: the last
        {-1, 4, 3, 1, 506},              // plain slip
        {-1, 4, 3, 0, 502},              // without the slip
        {5, 2, 9, 1, 506},               // held at 5, plus the slip, whatever the time
        {5, 0, 1, 1, 504},               // held
        {-1, INT_MAX, 1, 1, 509},        // the full range reads the last, not a wrapped index
        {-1, -INT_MAX, INT_MAX, 1, 500}, // and the first
        {INT_MAX, INT_MAX, 1, 1, 509},
    };
    for (const auto& c : cases) {
        LayerClipRecord slot{};
        slot.ClipPtr = &clip.record;
        slot.Buffer = FrameA;
        slot.CurrentFrame = slot.CacheFrame = -1;
        slot.Lock = c.lock;
        slot.Slip = c.slip;
        Reads.clear();
        EXPECT_EQ(ActionClipReadFrame(nullptr, &slot, c.t, c.useSlip, nullptr), 1);
        ASSERT_EQ(Reads.size(), 1u);
        EXPECT_EQ(Reads[0], c.frame) << "lock " << c.lock << " slip " << c.slip << " t " << c.t;
        // The same frame again is not read.
        EXPECT_EQ(ActionClipReadFrame(nullptr, &slot, c.t, c.useSlip, nullptr), 0);
        EXPECT_EQ(Reads.size(), 1u);
    }
}

TEST_F(LayerInputs, TheCacheSavesTheSecondReadAndExternalFramesGoToTheCallback) {
    TestClip clip(10, 500);
    std::vector<uint8_t> cache(FrameBufferSize);
    LayerClipRecord slot{};
    slot.ClipPtr = &clip.record;
    slot.Buffer = FrameA;
    slot.CacheBuffer = cache.data();
    slot.CurrentFrame = slot.CacheFrame = slot.Lock = -1;
    ASSERT_EQ(ActionClipReadFrame(nullptr, &slot, 3, 1, nullptr), 1);
    EXPECT_EQ(slot.CacheFrame, 502);
    // Processing in place, then a correction change: the clip frame comes from the cache.
    std::memset(FrameA, 0x55, FrameByteSize);
    slot.CurrentFrame = -1;
    ASSERT_EQ(ActionClipReadFrame(nullptr, &slot, 3, 1, nullptr), 1);
    EXPECT_EQ(Reads.size(), 1u);
    EXPECT_EQ(FirstWord(FrameA), 502);
    // Another buffer asked for is the one filled and handed back.
    void* other = FrameC;
    slot.CurrentFrame = -1;
    ASSERT_EQ(ActionClipReadFrame(&other, &slot, 4, 1, nullptr), 1);
    EXPECT_EQ(other, FrameC);
    EXPECT_EQ(FirstWord(FrameC), 503);

    // External: the held frame or t, without the slip; no callback still counts as new.
    static std::vector<int> asked;
    asked.clear();
    auto callback = [](int frame, void*) { asked.push_back(frame); };
    slot.External = 1;
    slot.Slip = 7;
    EXPECT_EQ(ActionClipReadFrame(nullptr, &slot, 4, 1, callback), 1);
    slot.Lock = 2;
    EXPECT_EQ(ActionClipReadFrame(nullptr, &slot, 4, 1, callback), 1);
    EXPECT_EQ(ActionClipReadFrame(nullptr, &slot, 4, 1, nullptr), 1);
    EXPECT_EQ(asked, (std::vector<int>{4, 2}));
    EXPECT_EQ(slot.CurrentFrame, -1);
    EXPECT_EQ(Reads.size(), 2u);
}

TEST_F(LayerInputs, AClipWithoutFramesIsBlackAndNeverRead) {
    TestClip empty(0, 0), matte(5, 100);
    Record(0, empty, matte);
    LayerRecord& l = ActionLayers->Layers[0];
    std::memset(l.Front.Buffer, 0x77, FrameByteSize);
    EXPECT_EQ(ActionLayerReadFront(0, 1, 1), 1);
    EXPECT_TRUE(Reads.empty());
    const auto* p = static_cast<const uint8_t*>(l.Front.Buffer);
    EXPECT_EQ(std::count(p, p + FrameByteSize, 0), long(FrameByteSize));
    EXPECT_EQ(ActionLayerReadFront(0, 2, 1), 0); // black already
    EXPECT_EQ(ActionClipGetFrames(&l.Front), 0);

    // A page without clips has one frame.
    ActionLayers->Layers[0] = LayerRecord{};
    ActionSettingsRecord s{};
    ActionSettingsReset(&s);
    EXPECT_EQ(s.MaxFrames, 1);
}

TEST_F(LayerInputs, StepsReadEachClipFrameOnceAndNothingWhenNothingChanged) {
    std::vector<std::unique_ptr<TestClip>> clips;
    for (int i = 0; i < 4; ++i) {
        clips.push_back(std::make_unique<TestClip>(10, 100 * i));
        clips.push_back(std::make_unique<TestClip>(10, 100 * i + 50));
        Record(i, *clips[size_t(2 * i)], *clips[size_t(2 * i + 1)]);
    }
    for (int t = 1; t <= 10; ++t)
        ActionLoadFrame(t, 1);
    EXPECT_EQ(Reads.size(), 80u);
    std::sort(Reads.begin(), Reads.end());
    EXPECT_EQ(std::adjacent_find(Reads.begin(), Reads.end()), Reads.end()) << "a frame read twice";
    Reads.clear();
    ActionLoadFrame(10, 1);
    EXPECT_TRUE(Reads.empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ActionLayers->Layers[i].Loaded, 1);
}

TEST_F(LayerInputs, AHeldFrontKeepsItsFrameAndHoldsTheMatteWithIt) {
    TestClip front(20, 0), matte(20, 1000);
    Record(0, front, matte);
    ActionLayerSetCurrent(0, &ActionFrontModeValue, &ActionMatteModeValue, &ActionCropModeValue);
    ActionFrame.value = 6;
    ActionFrontModeValue = 2;
    ActionFrontModeAction();
    LayerRecord& l = ActionLayers->Layers[0];
    EXPECT_EQ(l.Front.Lock, 6);
    EXPECT_EQ(l.Matte.Lock, 6);
    l.Front.Slip = 2;
    for (int t : {1, 9, 20}) {
        l.Front.CurrentFrame = l.Matte.CurrentFrame = -1;
        Reads.clear();
        ActionLayerLoadFrame(0, t);
        EXPECT_EQ(Reads, (std::vector<int>{7, 1005})) << t;
    }
}

TEST_F(LayerInputs, AnEditedCorrectionMarksTheInputChangedAtTheSameFrame) {
    TestClip front(10, 0), matte(10, 1000);
    Record(0, front, matte);
    LayerRecord& l = ActionLayers->Layers[0];
    CorrRecord* c = CorrAllocate("ActionFront");
    ASSERT_NE(c, nullptr);
    l.FrontCorrect = c;
    ActionLayerLoadFrame(0, 3);
    Reads.clear();
    ActionLayerLoadFrame(0, 3);
    EXPECT_TRUE(Reads.empty());
    // The colour page edits the record itself; the copy keeps the values last applied.
    ActionEditedCorrection = c;
    ActionEditedCopy = CorrAllocate("temp");
    CorrCopyCurrentValues(c, ActionEditedCopy);
    EXPECT_EQ(ActionCorrectionChanged(c, 3, 3), 0);
    // A gain changed on the colour page, the frame unchanged: the front is read again, once.
    ChSetValue(c->tone[0][0][0], 1.3f);
    ActionLayerLoadFrame(0, 3);
    EXPECT_EQ(Reads.size(), 1u);
    Reads.clear();
    ActionLayerLoadFrame(0, 3);
    EXPECT_TRUE(Reads.empty());
    CorrDispose(&ActionEditedCopy);
    ActionEditedCorrection = nullptr;
    l.FrontCorrect = nullptr;
    CorrDispose(&c);
}

TEST_F(LayerInputs, ADragAppliesItsValueOnceAtItsEndAndIncrementsAtOnce) {
    TestClip front(10, 0), matte(10, 1000);
    Record(0, front, matte);
    ActionLayerSetCurrent(0, &ActionFrontModeValue, &ActionMatteModeValue, &ActionCropModeValue);
    NumericRecord& blur = ActionLayerAttributeValue[1]; // blur x, attribute 5
    const struct {
        int phase, value;
        float after;
    } steps[] = {
        {NUMERIC_OPENED, 0, 0},   {NUMERIC_DRAG_STEP, 3, 0}, {NUMERIC_DRAG_STEP, 7, 0},
        {NUMERIC_DRAG_END, 9, 9}, {NUMERIC_PLUS, 10, 10},    {NUMERIC_MINUS, 9, 9},
        {NUMERIC_UPDATED, 4, 9},  {NUMERIC_STORED, 4, 4},
    };
    for (const auto& s : steps) {
        blur.value = s.value;
        ActionLayerAttributeAction(5, s.phase);
        EXPECT_FLOAT_EQ(ActionLayerGetAttribute(0, 5), s.after) << "phase " << s.phase;
    }
    // A matte blur of -3 reads back as -3.
    ActionLayerSetAttribute(0, 7, -3, 0, 1);
    ActionRefreshLayerValues();
    EXPECT_EQ(ActionLayerAttributeValue[3].value, -3);
}

TEST_F(LayerInputs, SlipsAndModesOfTheCurrentLayerReadAgain) {
    TestClip front(10, 0), matte(10, 1000);
    Record(0, front, matte);
    ActionLayerSetCurrent(0, &ActionFrontModeValue, &ActionMatteModeValue, &ActionCropModeValue);
    ActionFrame.value = 4;
    ActionLayerLoadFrame(0, 4);
    Reads.clear();
    ActionLayerFrontSlip.value = 3;
    ActionLayerFrontSlipAction(NUMERIC_STORED);
    EXPECT_EQ(Reads, (std::vector<int>{6}));
    Reads.clear();
    ActionMatteModeValue = 0;
    ActionMatteModeAction();
    EXPECT_TRUE(Reads.empty()); // the matte off reads nothing
    EXPECT_EQ(ActionLayers->Layers[0].MatteMode, 0);
    // No current layer: nothing changes.
    ActionLayers->Current = -1;
    ActionLayerFrontSlip.value = 9;
    ActionLayerFrontSlipAction(NUMERIC_STORED);
    EXPECT_EQ(ActionLayers->Layers[0].Front.Slip, 3);
}

// The keyer works on a front and a matte of one frame: a new matte re-reads the front, but a new
// front re-reads the matte only when the matte has a correction of its own (which the keyer's
// output would otherwise overwrite uncorrected).
TEST_F(LayerInputs, AKeyerReadsTheFrontAgainForANewMatte) {
    KeyEnv env(8, 8, 4);
    std::vector<uint8_t> l(FrameBufferSize), m(FrameBufferSize), viewer(FrameBufferSize);
    void *savedL = FrameL, *savedM = FrameM, *savedViewer = ActionViewerBuffer;
    FrameL = l.data(), FrameM = m.data(), ActionViewerBuffer = viewer.data();
    TestClip front(10, 0), matte(10, 1000);
    Record(0, front, matte);
    LayerRecord& layer = ActionLayers->Layers[0];
    layer.Keyer = KeyOpen();
    ActionLayerLoadFrame(0, 1);
    const struct {
        int frontSlip, matteSlip;
        bool matteCorrection;
        std::vector<int> reads;
    } steps[] = {
        {0, 1, false, {1001, 0}}, // a new matte: the front again
        {1, 1, false, {1}},       // a new front alone
        {2, 1, true, {2, 1001}},  // ... but with a matte correction, the matte again
    };
    for (const auto& s : steps) {
        if (s.matteCorrection && !layer.MatteCorrect)
            layer.MatteCorrect = CorrAllocate("ActionMatte");
        layer.Front.Slip = s.frontSlip;
        layer.Matte.Slip = s.matteSlip;
        Reads.clear();
        ActionLayerLoadFrame(0, 1);
        EXPECT_EQ(Reads, s.reads) << "front slip " << s.frontSlip << " matte slip " << s.matteSlip;
    }
    KeyClose(&layer.Keyer);
    CorrDispose(&layer.MatteCorrect);
    FrameL = savedL, FrameM = savedM, ActionViewerBuffer = savedViewer;
}

// The time line follows the pen while it is held and ends on the frame under it; a tap let go
// before the page reads the pen again still goes to the frame tapped.
std::vector<short> HeldAt; // where the pen is at each read while held, then lifted
int PenHeldAlong() {
    if (HeldAt.empty()) return 0;
    PointerX = HeldAt.front();
    HeldAt.erase(HeldAt.begin());
    return 1;
}

TEST_F(LayerInputs, TheTimeLineGoesToTheFrameUnderThePenTappedOrDragged) {
    const MenuDeviceTable saved = MenuDevice;
    const short savedX = PointerX;
    MenuDevice.penHeld = PenHeldAlong;
    const int left = 100, width = 400;
    const struct {
        short pressedAt;
        std::vector<short> held;
        int frame;
    } cases[] = {
        {300, {}, 5},              // a tap at the middle of nine frames
        {100, {}, 1},              // at the left end
        {500, {}, 9},              // at the right end
        {110, {200, 300, 500}, 9}, // dragged to the right end
        {480, {480, 400, 300}, 5}, // dragged back to the middle
    };
    for (const auto& c : cases) {
        ActionFrames.value = 9;
        ActionFrame.value = 3;
        PointerX = c.pressedAt;
        HeldAt = c.held;
        ActionScrub(left, width);
        EXPECT_EQ(ActionFrame.value, c.frame) << "pressed at " << c.pressedAt;
        EXPECT_TRUE(HeldAt.empty());
    }
    MenuDevice = saved;
    PointerX = savedX;
}

} // namespace
