// The colour page over a real framestore and the reels: a front clip processed into a new clip
// at the destination, each frame equal to what the indirect interface makes of the same record
// at that frame (keyed gain included); an empty front clip refused with its number; a setup
// saved and loaded back equal; the rows follow the tonal group.
#include "colour/colourpage.h"

#include "base/outsidefiletest.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/colourchannels.h"
#include "colour/colourindirect.h"
#include "colour/colourplain.h"
#include "colour/colourwidgets.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"

#include "colour/penscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

void Paint(uint8_t* p, int seed) {
    ClipStoreForTest::Paint(p, seed);
}

class ColourPage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        ColourInit();
    }
    static void TearDownTestSuite() {
        ColourUnInit();
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        CorrReset(ColourRecord);
    }
    static ClipRecord* MakeClip(int reel, int n, int seed) {
        return ClipStoreForTest::MakeClip(reel, n, seed);
    }
    static std::vector<uint8_t> Read(const ClipRecord* c, int i) {
        return ClipStoreForTest::Read(c, i);
    }
    static std::filesystem::path Home() { return store_->home.path(); }
    // The page's result is the core's correction of the front's frame (from 1) with the page's
    // record, and differs from the frame.
    static void ExpectTheCoresResult(const ClipRecord* front, int frame) {
        auto source = Read(front, frame - 1);
        std::vector<uint8_t> expected(FrameBufferSize);
        ColourIndirectProcessBuffer(ColourRecord, source.data(), nullptr, nullptr, expected.data(),
                                    frame);
        const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
        EXPECT_EQ(std::memcmp(ColourInfo.Result, expected.data(), bytes), 0);
        EXPECT_NE(std::memcmp(source.data(), expected.data(), bytes), 0);
    }

    static ClipStoreForTest* store_;
};
ClipStoreForTest* ColourPage::store_ = nullptr;

TEST_F(ColourPage, ProcessedFramesEqualTheIndirectOutput) {
    ClipRecord* front = MakeClip(0, 5, 3);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, -1, 0));
    ColourSetup(front);
    ASSERT_EQ(ModuleFramesNumeric.value, 5);

    // Midtone gamma through the row, and a master gain keyed from 100 at frame 1 to 160 at 5.
    ColourSetGroup(CORR_MIDTONES);
    EXPECT_EQ(ColourGamma.channel, ColourRecord->tone[CORR_MIDTONES][CORR_GAMMA][CORR_ALL]);
    ChSetValue(ColourGamma.channel, 1.4f);
    ColourSetGroup(CORR_MASTER);
    Channel* gain = ColourGain.channel;
    ChSetValue(gain, 100);
    ChKey(gain, 1, 1);
    ChSetValue(gain, 160);
    ChKey(gain, 5, 1);

    ModuleSetFrame(1);
    ModuleProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, front);
    ASSERT_EQ(out->Frames, 5);
    const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
    std::vector<uint8_t> expected(FrameBufferSize);
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        auto source = Read(front, i);
        ASSERT_EQ(ColourIndirectProcessBuffer(ColourRecord, source.data(), nullptr, nullptr,
                                              expected.data(), i + 1),
                  1);
        auto got = Read(out, i);
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), bytes), 0);
        EXPECT_NE(std::memcmp(got.data(), source.data(), bytes), 0) << "nothing was corrected";
        EXPECT_NE(out->table[i].No, front->table[i].No);
    }
    // The keyed gain differs between the ends, so the frames are not all corrected alike.
    auto first = Read(front, 0);
    std::vector<uint8_t> a(FrameBufferSize), b(FrameBufferSize);
    ColourIndirectProcessBuffer(ColourRecord, first.data(), nullptr, nullptr, a.data(), 1);
    ColourIndirectProcessBuffer(ColourRecord, first.data(), nullptr, nullptr, b.data(), 5);
    EXPECT_NE(std::memcmp(a.data(), b.data(), bytes), 0);
}

// The framestore running out mid-process: its own numbered error, and the new clip keeps the
// frames written so far, each a proper corrected frame.
TEST_F(ColourPage, AFullFramestoreKeepsThePartialClip) {
    ClipRecord* front = MakeClip(3, 5, 9);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 4, -1, 0));
    ColourSetup(front);
    ChSetValue(ColourRecord->tone[CORR_MASTER][CORR_OFFSET][CORR_ALL], 20);
    std::vector<int> hog;
    while (getNbAvailableFrames() > 2)
        hog.push_back(allocFreeFrame());
    ModuleSetFrame(1);
    static int ended = 0;
    ended = 0;
    ModuleDdr.end = [](int, int) { ++ended; };
    try {
        ColourProcess();
        ADD_FAILURE() << "processed into a full framestore";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 109);
    }
    EXPECT_EQ(ModuleProcessMode, 0); // the run is over, as after the pen
    EXPECT_EQ(ended, 1);             // and the recorder's bracket closed
    ModuleDdr.end = nullptr;
    for (int f : hog)
        decFrameRef(f);
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 2);
    std::vector<uint8_t> expected(FrameBufferSize);
    for (int i = 0; i < 2; i++) {
        auto source = Read(front, i);
        ColourIndirectProcessBuffer(ColourRecord, source.data(), nullptr, nullptr, expected.data(),
                                    i + 1);
        EXPECT_EQ(
            std::memcmp(Read(out, i).data(), expected.data(), size_t(FrameWidth) * FrameHeight * 3),
            0);
    }
}

TEST_F(ColourPage, AnEmptyFrontClipIsRefused) {
    ClipRecord* empty = ReelAllocateClip(2, 0, -1);
    for (ClipRecord* c : {empty, static_cast<ClipRecord*>(nullptr)}) {
        try {
            ColourSetup(c);
            ADD_FAILURE() << "accepted";
        } catch (const ErrorJump& j) {
            EXPECT_EQ(j.number, 532);
        }
    }
    // Process with no front clip on the page makes no clip of whatever the buffers hold.
    ClipRecord* keep = ColourInfo.Clip[0];
    ColourInfo.Clip[0] = nullptr;
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 14, -1, 0));
    const int clips = Reel[14].clips;
    try {
        ColourProcess();
        ADD_FAILURE() << "processed without a front clip";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 430);
    }
    EXPECT_EQ(Reel[14].clips, clips);
    ColourInfo.Clip[0] = keep;
}

TEST_F(ColourPage, ASavedSetupLoadsBackEqual) {
    ChSetValue(ColourRecord->tone[CORR_SHADOWS][CORR_OFFSET][CORR_ALL], 12);
    ChSetValue(ColourRecord->saturation[CORR_HIGHLIGHTS], 40);
    ColourRecord->plain.negative = 1;
    const std::string path = (Home() / "look.cc").string();
    ASSERT_EQ(ColourSaveSetup(path.c_str()), 1);
    EXPECT_STREQ(ColourSetupName, path.c_str());
    CorrRecord* saved = CorrAllocate("saved");
    CorrCopyAll(ColourRecord, saved);
    CorrReset(ColourRecord);
    EXPECT_FALSE(CorrCompareCurrentValues(ColourRecord, saved, CORR_GROUP_ALL));
    ColourSetGroup(CORR_SHADOWS);
    ASSERT_EQ(ColourLoadSetup(path.c_str()), 1);
    EXPECT_TRUE(CorrCompareCurrentValues(ColourRecord, saved, CORR_GROUP_ALL));
    EXPECT_FLOAT_EQ(ColourOffset.numeric.value, 12) << "the rows show the loaded values";
    EXPECT_EQ(ColourLoadSetup((Home() / "missing.cc").c_str()), 0);
    CorrDispose(&saved);
}

TEST_F(ColourPage, SetupNamesThatAreNoFilesAreRefusedAtOnce) {
    LibraryFileRecord* load = OutsidePageRecord(ColourMenuFunctions, "ColourLoad");
    ASSERT_NE(load, nullptr);
    OutsideExpectRefused(Home() / "outside", "correct",
                         [&](const std::string& path) { load->handler(path.c_str()); });
}

// A fake caller: the page on its record and images, reader calls on frame steps only, the writer's
// begin, per-frame (from 0) and end calls with the corrected images, the return callback with
// the frame and the setup loaded during the visit; the page's own record back afterwards.
struct FakeCaller {
    std::vector<int> reads;
    std::vector<std::vector<int>> writes; // begin, end, value
    std::vector<std::vector<uint8_t>> images;
    std::vector<std::pair<int, int>> extras; // frame, invalidate
    int returnedFrame = -1;
    std::string returnedSetup = "-";
} Caller;

int FrontReader(int frame, void* buffer) {
    Caller.reads.push_back(frame);
    Paint(static_cast<uint8_t*>(buffer), frame * 7);
    return 1;
}
void Writer(void* buffer, int begin, int end, int value) {
    Caller.writes.push_back({begin, end, value});
    if (buffer)
        Caller.images.emplace_back(static_cast<uint8_t*>(buffer),
                                   static_cast<uint8_t*>(buffer) + FrameBufferSize);
}
void Returned(int frame, const char* setup) {
    Caller.returnedFrame = frame;
    Caller.returnedSetup = setup ? setup : "(null)";
}
void Extra(int frame, void*, int invalidate) {
    Caller.extras.push_back({frame, invalidate});
}

TEST_F(ColourPage, AnIndirectCallerSeesTheProtocol) {
    Caller = {};
    CorrRecord* own = ColourRecord;
    CorrRecord* record = CorrAllocate("caller");
    ChSetValue(record->tone[CORR_MASTER][CORR_GAIN][CORR_ALL], 130);
    std::vector<uint8_t> front(FrameBufferSize), back(FrameBufferSize), work1(FrameBufferSize);
    Paint(front.data(), 2 * 7);
    const std::string setup = (Home() / "visit.cc").string();
    ASSERT_EQ(ColourIndirectSaveSetup(setup.c_str(), record), 1);

    // Front at frame 2 of 4; a back image without its reader is not used.
    ColourIndirectCall(record, front.data(), back.data(), nullptr, work1.data(), nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, FrontReader, nullptr, nullptr, Writer,
                       Returned, 2, 4, 1, 0, Extra, nullptr);
    ASSERT_EQ(ColourIndirectMode, 1);
    EXPECT_EQ(ColourRecord, record);
    EXPECT_EQ(ColourInfo.Buffer[1], nullptr);
    EXPECT_TRUE(Caller.reads.empty()) << "the front holds the current image on entry";
    ModuleSetFrame(3);
    ModuleSetFrame(2);
    EXPECT_EQ(Caller.reads, (std::vector<int>{3, 2}));
    // The extra callback: each frame step, then a changed value redraws the same frame.
    using Extras = std::vector<std::pair<int, int>>;
    ASSERT_GE(Caller.extras.size(), 2u);
    EXPECT_EQ(Extras(Caller.extras.end() - 2, Caller.extras.end()), (Extras{{3, 0}, {2, 0}}));
    const size_t extras = Caller.extras.size();
    ColourNegative = 1;
    ColourPlainToggled();
    EXPECT_EQ(Extras(Caller.extras.begin() + long(extras), Caller.extras.end()), (Extras{{2, 1}}));
    EXPECT_EQ(record->plain.negative, 1) << "the caller's record takes the change";
    ModuleBackup(&ColourInfo, 0);
    EXPECT_EQ(record->plain.negative, 0);
    // The context view draws through the extra callback.
    ColourContext = 1;
    ColourInfo.DisplayHook();
    ColourContext = 0;
    EXPECT_EQ(Caller.extras.back(), (std::pair<int, int>{2, 0}));
    ASSERT_EQ(ColourLoadSetup(setup.c_str()), 1);

    ColourProcess();
    std::vector<std::vector<int>> want = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 3}};
    EXPECT_EQ(Caller.writes, want);
    // No clip was made: the run ends with its count, not with the last progress line.
    EXPECT_STREQ(MessageBuffer, "COLOUR : 3 frames processed");
    ASSERT_EQ(Caller.images.size(), 3u);
    const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
    std::vector<uint8_t> source(FrameBufferSize), expected(FrameBufferSize);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        Paint(source.data(), (2 + i) * 7);
        ColourIndirectProcessBuffer(record, source.data(), nullptr, nullptr, expected.data(),
                                    2 + i);
        EXPECT_EQ(std::memcmp(Caller.images[size_t(i)].data(), expected.data(), bytes), 0);
    }

    ASSERT_EQ(ColourEndPage(0), 1);
    EXPECT_EQ(ColourIndirectMode, 0);
    EXPECT_EQ(Caller.returnedFrame, 4);
    EXPECT_EQ(Caller.returnedSetup, setup);
    EXPECT_EQ(ColourRecord, own);
    EXPECT_FLOAT_EQ(record->tone[CORR_MASTER][CORR_GAIN][CORR_ALL]->value, 130);
    CorrDispose(&record);
}

// A pen press stops processing after the frame in hand: the writer still gets its end call with
// the count written, then error 5; directly, the new clip keeps the frames made so far and the
// error says at which frame the run stopped.
int PenPolls = 0;

TEST_F(ColourPage, APenPressAbortsProcessing) {
    Caller = {};
    CorrRecord* record = CorrAllocate("caller");
    std::vector<uint8_t> front(FrameBufferSize), work1(FrameBufferSize);
    ColourIndirectCall(record, front.data(), nullptr, nullptr, work1.data(), nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, FrontReader, nullptr, nullptr, Writer,
                       Returned, 1, 5, 1, 0, nullptr, nullptr);
    PenPolls = 0;
    MenuDevice.penRead = [] { return ++PenPolls >= 2 ? 1 : 0; };
    const auto pressSerial = MenuDevice.pressSerial;
    MenuDevice.pressSerial = [] { return unsigned(PenPolls >= 2); }; // a new press
    try {
        ColourProcess();
        ADD_FAILURE() << "not aborted";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 5);
    }
    std::vector<std::vector<int>> want = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 2}};
    EXPECT_EQ(Caller.writes, want);
    MenuDevice.penRead = [] { return 0; };
    ColourEndPage(0);
    CorrDispose(&record);

    ClipRecord* clip = MakeClip(5, 4, 1);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 6, -1, 0));
    ColourSetup(clip);
    ModuleSetFrame(1);
    PenPolls = 0;
    MenuDevice.penRead = [] { return ++PenPolls >= 3 ? 1 : 0; };
    MenuDevice.pressSerial = [] { return unsigned(PenPolls >= 3); };
    try {
        ColourProcess();
        ADD_FAILURE() << "not aborted";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 786) << "stopped, saying at which frame";
    }
    MenuDevice.penRead = [] { return 0; };
    MenuDevice.pressSerial = pressSerial;
    EXPECT_EQ(ModuleProcessMode, 0);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 3);
}

// Cancel with backup restores the record as it came in (keys included) once confirmed; a refused
// confirmation keeps the page; without backup cancel keeps the edits.
TEST_F(ColourPage, CancelWithBackupRestoresTheRecord) {
    Caller = {};
    CorrRecord* record = CorrAllocate("caller");
    Channel* gain = record->tone[CORR_SHADOWS][CORR_GAIN][CORR_ALL];
    ChSetValue(gain, 120);
    ChKey(gain, 1, 1);
    CorrRecord* before = CorrAllocate("before");
    CorrCopyAll(record, before);
    std::vector<uint8_t> front(FrameBufferSize), work1(FrameBufferSize);
    auto call = [&](int backup) {
        ColourIndirectCall(record, front.data(), nullptr, nullptr, work1.data(), nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Writer,
                           Returned, 1, 3, 1, backup, nullptr, nullptr);
    };
    call(1);
    ChSetValue(gain, 300);
    ChKey(gain, 3, 1);
    MenuDevice.waitOn = nullptr; // no press on Confirm: refused
    EXPECT_EQ(ColourEndPage(1), 0);
    EXPECT_EQ(ColourIndirectMode, 1);
    MenuDevice.waitOn = [] { MenuConfirmPressedFlag = 1; };
    EXPECT_EQ(ColourEndPage(1), 1);
    MenuDevice.waitOn = nullptr;
    EXPECT_EQ(ColourIndirectMode, 0);
    EXPECT_EQ(Caller.returnedSetup, "(null)");
    EXPECT_TRUE(CorrCompareCurrentValues(record, before, CORR_GROUP_ALL));
    EXPECT_EQ(int(gain->keys.size()), 1);

    call(0);
    ChSetValue(gain, 300);
    EXPECT_EQ(ColourEndPage(1), 1);
    EXPECT_FLOAT_EQ(gain->value, 300);
    CorrDispose(&record);
    CorrDispose(&before);
}

// The histogram on the page: a drag of a handle keys the levels channels of the histogram's
// channel at the current frame, and the shown result is the core's for the record.
TEST_F(ColourPage, HistogramHandlesDriveTheLevelsChannels) {
    ClipRecord* front = MakeClip(7, 3, 5);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 8, -1, 0));
    ColourSetup(front);
    ModuleSetFrame(2);
    const int lmt = ClrGetLmt();
    // One level a column; rows: output 0..11, input 12..23.
    HistSetViewport(&ColourHistogram, 0, lmt, 0, 300);
    ColourHistChannel = CORR_GREEN;
    CorrPointerReader before = CorrPointerGetFunction();
    CorrPointerSetFunction(ReadPen);
    struct Drag {
        int fromX, y, toX, field, level;
    } drags[] = {
        {0, 15, 40, CORR_MIN_IN, 40},               // black point in
        {lmt, 15, 200, CORR_MAX_IN, 200},           // white point in
        {lmt, 5, lmt - 30, CORR_MAX_OUT, lmt - 30}, // white out
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.field);
        Pen = {{{d.fromX, d.y}, {(d.fromX + d.toX) / 2, d.y}, {d.toX, d.y}}};
        ColourHistogramAction();
        Channel* c = ColourRecord->hist[CORR_GREEN][d.field];
        EXPECT_FLOAT_EQ(ChGetInterpolatedValue(c, 2), float(d.level));
        EXPECT_NE(ChGetKeyFromFrame(c, 2), nullptr) << "keyed at the current frame";
    }
    CorrPointerSetFunction(before);
    ColourHistChannel = 0;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(ColourRecord->hist[CORR_MASTER][CORR_MIN_IN]), 0)
        << "other channels untouched";

    ExpectTheCoresResult(front, 2);
    // A frame change shows the record's ranges in the widget again.
    ColourHistogram.range[CORR_GREEN][HIST_MIN_IN] = 0;
    ModuleSetFrame(1);
    EXPECT_EQ(ColourHistogram.range[CORR_GREEN][HIST_MIN_IN], 40);
}

// The range rows and the curve on the page change the correction the page shows.
TEST_F(ColourPage, RangeRowsAndCurveEditTheRecord) {
    ClipRecord* front = MakeClip(9, 2, 8);
    ColourSetup(front);
    ModuleSetFrame(1);
    ColourRangeShadows.value = 20;
    ColourRangeHighlights.value = 80;
    ColourRangeSoftness.value = 5;
    ColourRangeChanged(NUMERIC_STORED);
    EXPECT_FLOAT_EQ(ColourRecord->plain.range.e, 0.2f);
    EXPECT_FLOAT_EQ(ColourRecord->plain.range.h, 0.8f);
    EXPECT_FLOAT_EQ(ColourRecord->plain.range.s, 0.05f);

    CurveEditSetViewport(&ColourCurveEditor, 0, 255, 0, 255);
    ColourCurveChannel = CORR_BLUE;
    CorrPointerReader before = CorrPointerGetFunction();
    CorrPointerSetFunction(ReadPen);
    Pen = {{{128, 128}, {128, 60}}};
    ColourCurveAction();
    CorrPointerSetFunction(before);
    const int lmt = ClrGetLmt();
    ASSERT_EQ(ColourRecord->curve[CORR_BLUE]->keys.size(), 3u);
    EXPECT_NEAR(ChGetInterpolatedValue(ColourRecord->curve[CORR_BLUE], lmt * 128.0f / 255),
                lmt * 60.0f / 255, 1.0f);
    auto source = Read(front, 0);
    std::vector<uint8_t> expected(FrameBufferSize);
    ColourIndirectProcessBuffer(ColourRecord, source.data(), nullptr, nullptr, expected.data(), 1);
    const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
    EXPECT_EQ(std::memcmp(ColourInfo.Result, expected.data(), bytes), 0);
    ColourCurveReset();
    EXPECT_EQ(ColourRecord->curve[CORR_BLUE]->keys.size(), 2u);
    ColourCurveChannel = 0;
}

// Directly with a back and a matte: every new frame is the core's correction of the front over
// the back through the matte, and the new frames carry their proxies.
TEST_F(ColourPage, BackAndMatteAndProxiesInDirectMode) {
    ClipRecord* front = MakeClip(10, 3, 11);
    ClipRecord* back = MakeClip(11, 3, 12);
    ClipRecord* matte = MakeClip(12, 2, 13); // shorter: its last frame holds
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 13, -1, 0));
    ColourSetupClips(front, back, matte);
    ChSetValue(ColourRecord->tone[CORR_MASTER][CORR_GAIN][CORR_ALL], 150);
    ModuleSetFrame(1);
    ModuleProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 3);
    const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
    std::vector<uint8_t> expected(FrameBufferSize), onlyFront(FrameBufferSize);
    std::vector<uint8_t> proxy(ProxyBufferSize), wanted(ProxyBufferSize);
    ASSERT_GT(ProxyBufferSize, 0u);
    const int scratch = allocFreeFrame();
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        auto f = Read(front, i), b = Read(back, i), m = Read(matte, std::min(i, 1));
        ColourIndirectProcessBuffer(ColourRecord, f.data(), b.data(), m.data(), expected.data(),
                                    i + 1);
        EXPECT_EQ(std::memcmp(Read(out, i).data(), expected.data(), bytes), 0);
        ColourIndirectProcessBuffer(ColourRecord, f.data(), nullptr, nullptr, onlyFront.data(),
                                    i + 1);
        EXPECT_NE(std::memcmp(expected.data(), onlyFront.data(), bytes), 0) << "back unused";
        // The proxy of the new frame is the proxy of its picture.
        WriteFrame(scratch, expected.data());
        ReadProxy(scratch, wanted.data());
        ReadProxy(out->table[i].No, proxy.data());
        EXPECT_EQ(proxy, wanted);
    }
    decFrameRef(scratch);
    ColourSetup(front); // back to the front alone
    EXPECT_EQ(ColourInfo.Clip[1], nullptr);
}

// Same: the clips of the last selection again at their frames, whatever the roles hold now.
TEST_F(ColourPage, SamePicksTheLastSelectionAgain) {
    ClipRecord* first = MakeClip(15, 2, 21);
    ClipRecord* other = MakeClip(16, 3, 22);
    ClipRecord* back = MakeClip(16, 3, 23);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 15, 0, 1));
    ASSERT_TRUE(RoleSet(ROLE_BACK, 16, 1, 0));
    ClipSetSave(&ColourClipSet);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 16, 0, 0));
    ColourSetup(other);
    auto press = [](const char* name) {
        for (MenuFunctionRecord* f = ColourMenuFunctions; f->type != MENU_TYPE_END; ++f)
            if (!std::strcmp(f->name, name)) return f->action();
        ADD_FAILURE() << name;
    };
    ColourSelectMode = 1; // with a back
    press("ColourSame");
    EXPECT_EQ(ColourInfo.Clip[0], first);
    EXPECT_EQ(ColourInfo.Clip[1], back);
    EXPECT_EQ(FrontFrame, 1);
    ColourSelectMode = 0;
    press("ColourSame");
    EXPECT_EQ(ColourInfo.Clip[1], nullptr) << "front only";
    ClipSetRecord never{};
    std::swap(never, ColourClipSet);
    try {
        press("ColourSame");
        ADD_FAILURE() << "a set never saved";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 331);
    }
    ColourClipSet = never;
}

// Undo: the record before the last change comes back; a second undo redoes it.
TEST_F(ColourPage, UndoRestoresTheRecordBeforeTheLastChange) {
    ClipRecord* front = MakeClip(17, 2, 31);
    ColourSetup(front);
    ColourSetGroup(CORR_MASTER);
    Channel* gain = ColourRecord->tone[CORR_MASTER][CORR_GAIN][CORR_ALL];
    Channel* minIn = ColourRecord->hist[CORR_ALL][CORR_MIN_IN];
    ModuleBackup(&ColourInfo, 1);
    ChSetValue(gain, 150);
    ChKey(gain, 1, 1);
    ChSetValue(minIn, 30);
    ModuleBackup(&ColourInfo, 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(gain), 100);
    EXPECT_TRUE(gain->keys.empty());
    EXPECT_FLOAT_EQ(ChGetCurrentValue(minIn), 0);
    EXPECT_FLOAT_EQ(ColourGain.numeric.value, 100) << "the row shows the undone value";
    ModuleBackup(&ColourInfo, 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(gain), 150);
    EXPECT_EQ(gain->keys.size(), 1u);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(minIn), 30);
}

// The plain settings' rows write the record (every frame alike), the result follows them, and
// undo takes a change back with the rows showing it; Reset group clears only the current group.
TEST_F(ColourPage, PlainRowsAndResetGroupEditTheRecord) {
    ClipRecord* front = MakeClip(18, 2, 33);
    ColourSetup(front);
    ModuleSetFrame(2);
    ColourSetGroup(CORR_MASTER);
    const CorrPlain& p = ColourRecord->plain;
    ColourSuppress = CORR_SUPPRESS_RED | CORR_SUPPRESS_BLUE;
    ColourMonochrome = 0;
    ColourPlainToggled();
    ColourCropOn = 1;
    ColourPlainToggled();
    EXPECT_EQ((std::vector<int>{p.cropX1, p.cropY1, p.cropX2, p.cropY2}),
              (std::vector<int>{0, 0, FrameWidth - 1, FrameHeight - 1}))
        << "crop starts as the whole frame";
    ColourCropX1.value = 3, ColourCropY1.value = 2, ColourCropX2.value = 20, ColourCropY2.value = 9;
    ColourRewire[0].value = 2, ColourRewire[2].value = 0;
    ColourPlainChanged(NUMERIC_STORED);
    EXPECT_EQ(p.suppress, CORR_SUPPRESS_RED | CORR_SUPPRESS_BLUE);
    EXPECT_EQ(p.cropOn, 1);
    EXPECT_EQ((std::vector<int>{p.cropX1, p.cropY1, p.cropX2, p.cropY2}),
              (std::vector<int>{3, 2, 20, 9}));
    EXPECT_EQ((std::vector<int>{p.rewire[0], p.rewire[1], p.rewire[2]}),
              (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(ColourCropX2.maximum, float(FrameWidth - 1)) << "the crop rows stay in the frame";
    ExpectTheCoresResult(front, 2);

    ModuleBackup(&ColourInfo, 0);
    EXPECT_EQ(p.rewire[0], 0) << "undo takes the last change back";
    EXPECT_EQ(p.cropOn, 1);
    EXPECT_FLOAT_EQ(ColourRewire[0].value, 0) << "the row shows the undone value";

    Channel* gain = ColourRecord->tone[CORR_MIDTONES][CORR_GAIN][CORR_ALL];
    Channel* master = ColourRecord->tone[CORR_MASTER][CORR_GAIN][CORR_ALL];
    ChSetValue(gain, 140);
    ChKey(gain, 1, 1);
    ChSetValue(master, 120);
    ColourSetGroup(CORR_MIDTONES);
    ColourResetGroup();
    EXPECT_FLOAT_EQ(ChGetCurrentValue(gain), 100);
    EXPECT_TRUE(gain->keys.empty());
    EXPECT_FLOAT_EQ(ChGetCurrentValue(master), 120) << "another group is left alone";
    ColourSetGroup(CORR_MASTER);
}

// The split view: columns left of the wipe from the result, the rest from the front, on every
// row; a wipe outside the frame gives one picture whole.
TEST_F(ColourPage, SplitViewTakesTheResultLeftOfTheWipe) {
    std::vector<uint8_t> result(FrameBufferSize), front(FrameBufferSize), split(FrameBufferSize);
    Paint(result.data(), 3);
    Paint(front.data(), 4);
    const size_t pixel = size_t(ClrGetBytePerPixel(CLR_FMT_RGB));
    for (int wipe : {-4, 0, 5, int(FrameWidth), FrameWidth + 9}) {
        SCOPED_TRACE(wipe);
        ColourSplitImage(result.data(), front.data(), split.data(), wipe);
        const int left = std::clamp(wipe, 0, int(FrameWidth));
        for (int y : {0, FrameHeight - 1})
            for (int x = 0; x < FrameWidth; x++) {
                const size_t at = (size_t(y) * FrameWidth + x) * pixel;
                const auto& from = x < left ? result : front;
                ASSERT_EQ(std::memcmp(split.data() + at, from.data() + at, pixel), 0)
                    << x << "," << y;
            }
    }
}

// Set key and Remove key on the current group's rows: keys at the current frame with the values
// the rows show, taken away again at that frame only; the result follows the keys.
TEST_F(ColourPage, SetKeyAndRemoveKeyActOnTheGroupsRows) {
    ClipRecord* front = MakeClip(19, 3, 35);
    ColourSetup(front);
    ColourSetGroup(CORR_HIGHLIGHTS);
    Channel* gain = ColourRecord->tone[CORR_HIGHLIGHTS][CORR_GAIN][CORR_ALL];
    Channel* gamma = ColourRecord->tone[CORR_HIGHLIGHTS][CORR_GAMMA][CORR_ALL];
    ModuleSetFrame(1);
    ColourGain.numeric.value = 150;
    ColourSetKey();
    ModuleSetFrame(3);
    ColourGain.numeric.value = 50;
    ColourSetKey();
    ASSERT_EQ(gain->keys.size(), 2u);
    EXPECT_EQ(gamma->keys.size(), 2u) << "every row of the group is keyed";
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(gain, 1), 150);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(gain, 3), 50);
    EXPECT_TRUE(ColourRecord->tone[CORR_MASTER][CORR_GAIN][CORR_ALL]->keys.empty());

    ModuleSetFrame(2);
    ColourRemoveKey(); // no key at frame 2: nothing goes
    EXPECT_EQ(gain->keys.size(), 2u);
    ModuleSetFrame(3);
    ColourRemoveKey();
    ASSERT_EQ(gain->keys.size(), 1u);
    EXPECT_FLOAT_EQ(gain->keys[0].frame, 1);
    EXPECT_FLOAT_EQ(ColourGain.numeric.value, 150) << "the row shows the value left";
    ExpectTheCoresResult(front, 3);
    ColourSetGroup(CORR_MASTER);
}

// Update mode on: a move to another frame shows the record's values there, and the picture is
// the core's at that frame. Off: the move reads the new picture but every value of the page
// stays, and the picture is corrected with those values (the core's at the frame they came
// from); processing still follows the animation frame by frame.
TEST_F(ColourPage, UpdateModeRefreshesOrKeepsThePagesValuesOnAMove) {
    ClipRecord* front = MakeClip(2, 3, 37);
    const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
    for (int update : {1, 0}) {
        SCOPED_TRACE(update);
        CorrReset(ColourRecord);
        ColourSetup(front);
        ColourSetGroup(CORR_MASTER);
        Channel* gain = ColourRecord->tone[CORR_MASTER][CORR_GAIN][CORR_ALL];
        Channel* minIn = ColourRecord->hist[CORR_ALL][CORR_MIN_IN];
        for (auto [c, f, v] :
             {std::tuple{gain, 1, 200}, {gain, 3, 100}, {minIn, 1, 40}, std::tuple{minIn, 3, 0}}) {
            ChSetValue(c, float(v));
            ChKey(c, float(f), 1);
        }
        ColourInfo.UpdateMode = update;
        ColourUpdateModeChanged();
        ASSERT_EQ(ModuleUpdateMode, update);
        ModuleSetFrame(2);
        ColourSetCurrentFrame(1, 1); // forced: the values of frame 1 whatever the mode
        ModuleSetFrame(1);
        EXPECT_FLOAT_EQ(ColourGain.numeric.value, 200);

        ModuleSetFrame(3);
        const float held = update ? 100.0f : 200.0f;
        EXPECT_FLOAT_EQ(ColourGain.numeric.value, held);
        EXPECT_FLOAT_EQ(ChGetCurrentValue(gain), held);
        EXPECT_EQ(ColourHistogram.range[0][CORR_MIN_IN], update ? 0 : 40);
        EXPECT_FLOAT_EQ(CeGetCurrentFrame(ColourInfo.Editor), 3) << "the editor moves alike";
        auto source = Read(front, 2); // the picture of frame 3 in both modes
        std::vector<uint8_t> expected(FrameBufferSize);
        ColourIndirectProcessBuffer(ColourRecord, source.data(), nullptr, nullptr, expected.data(),
                                    update ? 3 : 1);
        EXPECT_EQ(std::memcmp(ColourInfo.Result, expected.data(), bytes), 0);

        // A change at the held frame is keyed with what the page shows.
        if (!update) {
            ColourGain.numeric.value = 250;
            NumericAddress = &ColourGain;
            Module_NC_Param(NUMERIC_STORED);
            NumericAddress = nullptr;
            EXPECT_FLOAT_EQ(ChGetInterpolatedValue(gain, 3), 250);
            EXPECT_FLOAT_EQ(ChGetInterpolatedValue(gain, 1), 200);
            EXPECT_FLOAT_EQ(ChGetCurrentValue(minIn), 40) << "the other values still held";
        }

        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 2, -1, 0));
        ModuleSetFrame(1);
        ModuleProcess();
        ClipRecord* out = DestinationClipPtr;
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->Frames, 3);
        for (int i = 0; i < 3; i++) {
            auto in = Read(front, i);
            ColourIndirectProcessBuffer(ColourRecord, in.data(), nullptr, nullptr, expected.data(),
                                        i + 1);
            EXPECT_EQ(std::memcmp(Read(out, i).data(), expected.data(), bytes), 0) << i;
        }
    }
    ColourInfo.UpdateMode = 1;
    ColourUpdateModeChanged();
}

// The channel editor shows the record's own channels, the current group's: a key set there
// lands on the record at the current frame (and the picture follows it), undo takes it back
// and a second undo brings it again, Reset selected and Reset all put the group's channels to
// their defaults; a record that leaves the editor (a visit's end) is not freed by it.
TEST_F(ColourPage, TheEditorRowsActOnTheRecordsChannels) {
    ClipRecord* front = MakeClip(19, 3, 39);
    ColourSetup(front);
    ColourSetGroup(CORR_SHADOWS);
    ChannelEditorRecord* e = ColourInfo.Editor;
    ASSERT_NE(e, nullptr);
    Channel* group = ColourRecord->tone[CORR_SHADOWS][CORR_GAIN][CORR_ALL]->father->father;
    EXPECT_EQ(CeGetTopLevelChannel(e), group);
    Channel* red = ColourRecord->tone[CORR_SHADOWS][CORR_OFFSET][CORR_RED];
    Channel* sat = ColourRecord->saturation[CORR_SHADOWS];
    EXPECT_EQ(CeOwnsChannel(e, red), 0) << "the record's channels stay the record's";

    ModuleSetFrame(2);
    ChSetValue(red, 30);
    ChSetValue(sat, 40);
    ChSetSelected(red, 1);
    CeSetCurrentChannel(e, red);
    ColourChSetKey();
    ASSERT_EQ(red->keys.size(), 1u);
    EXPECT_FLOAT_EQ(red->keys[0].frame, 2);
    EXPECT_FLOAT_EQ(red->keys[0].value, 30);
    EXPECT_TRUE(sat->keys.empty()) << "only the selection is keyed";
    ExpectTheCoresResult(front, 2);

    ColourChUndo();
    EXPECT_TRUE(red->keys.empty());
    ColourChUndo();
    ASSERT_EQ(red->keys.size(), 1u);

    // Reset selected: the red offset only; Reset all: the whole group, keys and values.
    ChSetSelected(sat, 0);
    ColourChResetSelected();
    EXPECT_TRUE(red->keys.empty());
    EXPECT_FLOAT_EQ(ChGetCurrentValue(red), 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(sat), 40);
    ColourChUndo();
    EXPECT_EQ(red->keys.size(), 1u);
    ChSetValue(ColourRecord->tone[CORR_MASTER][CORR_GAIN][CORR_ALL], 120);
    ColourChResetAll();
    EXPECT_TRUE(red->keys.empty());
    EXPECT_FLOAT_EQ(ChGetCurrentValue(sat), 100);
    EXPECT_FLOAT_EQ(ColourSaturation.numeric.value, 100) << "the rows show the reset";
    EXPECT_FLOAT_EQ(ChGetCurrentValue(ColourRecord->tone[CORR_MASTER][CORR_GAIN][CORR_ALL]), 120)
        << "another group is not the editor's";

    // Interpolation of the selection; copy and paste of a channel onto another.
    ChSetValue(red, 10);
    ChKey(red, 1, 1);
    ChSetValue(red, 30);
    ChKey(red, 3, 1);
    ColourInfo.InterpType = CH_INTERP_CONSTANT;
    ColourChSetInterp();
    EXPECT_EQ(ChGetInterpType(red), CH_INTERP_CONSTANT);
    EXPECT_NE(ChGetInterpType(sat), CH_INTERP_CONSTANT);
    ColourChCopyChannel();
    CeSetCurrentChannel(e, sat);
    ColourChPasteChannel();
    EXPECT_EQ(sat->keys.size(), 2u);
    ColourChUndo();
    EXPECT_TRUE(sat->keys.empty());

    // Another record in the editor, then the page's own again: the other is the caller's.
    CorrRecord* other = CorrAllocate("other");
    CorrRecord* own = ColourRecord;
    ColourEditorShow(other);
    EXPECT_EQ(CeGetChannel(e)->child, other->root);
    ColourEditorShow(own);
    EXPECT_EQ(other->root->father, nullptr);
    EXPECT_EQ(CeGetChannel(e)->child, own->root);
    CorrDispose(&other);
    ColourInfo.InterpType = 1;
    ColourSetGroup(CORR_MASTER);
}

} // namespace
