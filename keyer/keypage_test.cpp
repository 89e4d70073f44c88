// The keyer page over a real framestore and the reels: entry frames and undo, absent inputs,
// slips, processing a range into a new clip equal to what the processing interface makes of the
// same setup (with the recorder hook given each written frame), a pen press and a full
// framestore in mid-run, the indirect call's return, shape keys, blur limits and the time line.
#include "keyer/keypage.h"

#include "base/error.h"
#include "base/library.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "colour/colourpage.h"
#include "colour/corr.h"
#include "display/pointer.h"
#include "edit/effect.h"
#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "keyer/keypipeline.h"
#include "keyer/keyprocess.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "tasks/mpfork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

class KeyPage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        // The keyer's row spans cover the frame (the framestore sets this at start-up).
        MpSetFrameSizeFunction([](int* w, int* h) { *w = IP_FrameWidth, *h = IP_FrameHeight; });
        KeyInit();
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        // One framestore serves the suite: each test starts on empty reels, the frames of the
        // clips the last one made given back.
        ReelsClear();
        MenuDevice.penRead = [] { return 0; };
        MenuDevice.waitOff = nullptr;
        ModuleDdr = {};
        Recorded.clear();
        Began = Ended = 0;
        KeyClear(KeyPageRecord);
        RolesClear();
    }
    void TearDown() override {
        ModuleDdr = {};
        MenuDevice.penRead = nullptr;
    }
    static ClipRecord* MakeClip(int reel, int n, int seed) {
        return ClipStoreForTest::MakeClip(reel, n, seed);
    }
    static std::vector<uint8_t> Read(const ClipRecord* c, int i) {
        return ClipStoreForTest::Read(c, i);
    }
    // Front, back and matte (the key-in) on reels 0 to 2 at the given front frame (from 0); the
    // destination at the end of reel 3.
    static void Roles(ClipRecord* front, ClipRecord* back, ClipRecord* matte, int frontFrame) {
        short reel = -1, index = -1;
        for (auto [c, role, frame] :
             {std::tuple{front, ROLE_FRONT, frontFrame}, std::tuple{back, ROLE_BACK, 0},
              std::tuple{matte, ROLE_MATTE, 0}}) {
            if (!c) continue;
            ASSERT_TRUE(ReelFindClip(c, &reel, &index));
            ASSERT_TRUE(RoleSet(role, reel, index, frame));
        }
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
    }
    // An RGB key on the painted pictures' colour at the top left, wide enough to make a matte
    // with both ends in it.
    static void Key(KeyRecord* r) {
        r->keyRange = KEY_RGB;
        r->rgbFlags.keySet = 1;
        for (int c = 0; c < 3; c++) {
            ChSetValue(r->rgb.key[c], 60);
            ChSetValue(r->rgb.lowTol[c], 30), ChSetValue(r->rgb.highTol[c], 30);
            ChSetValue(r->rgb.lowSoft[c], 40), ChSetValue(r->rgb.highSoft[c], 40);
        }
    }
    static size_t Bytes() { return size_t(FrameWidth) * FrameHeight * 3; }

    static ClipStoreForTest* store_;
    static inline std::vector<std::pair<int, std::vector<uint8_t>>> Recorded;
    static inline int Began = 0, Ended = 0;
    static void InstallRecorder() {
        ModuleDdr.begin = [] {
            ++Began;
            return 1;
        };
        ModuleDdr.end = [](int, int) { ++Ended; };
        ModuleDdr.recordFrame = [](void* buffer, int frame) {
            const auto* p = static_cast<const uint8_t*>(buffer);
            Recorded.emplace_back(frame, std::vector<uint8_t>(p, p + Bytes()));
            return 1;
        };
    }
};
ClipStoreForTest* KeyPage::store_ = nullptr;

TEST_F(KeyPage, EntryTakesTheLongestClipAndTheFrontFrameAndFillsBothUndoSlots) {
    ClipRecord* front = MakeClip(0, 10, 1);
    ClipRecord* back = MakeClip(1, 25, 30);
    ClipRecord* matte = MakeClip(2, 7, 60);
    Roles(front, back, matte, 4);
    KeyPageRecord->erodeOn = 1;
    KeyEnter();
    EXPECT_EQ(KeyValues.frames.value, 25);
    EXPECT_EQ(KeyValues.frame.maximum, 25);
    EXPECT_EQ(KeyValues.frame.value, 5);
    EXPECT_EQ(KeyCurrent, KeyPageRecord);
    // The result view reads all three inputs at frame 5; at the last frame the shorter clips
    // hold their last frames.
    EXPECT_EQ(KeyLookedUp[0], front->table[4].No);
    EXPECT_EQ(KeyLookedUp[1], back->table[4].No);
    EXPECT_EQ(KeyLookedUp[2], matte->table[4].No);
    EXPECT_EQ(std::memcmp(KeyBuf.rawFront, Read(front, 4).data(), Bytes()), 0);
    KeyLast();
    EXPECT_EQ(KeyLookedUp[0], front->table[9].No);
    EXPECT_EQ(KeyLookedUp[1], back->table[24].No);
    EXPECT_EQ(KeyLookedUp[2], matte->table[6].No);

    // An undo right after entry gives the entry state back; a second undo the state before it.
    KeyPageRecord->erodeOn = 0;
    KeyPageRecord->invertOn = 1;
    KeyUndo();
    EXPECT_EQ(KeyPageRecord->erodeOn, 1);
    EXPECT_EQ(KeyPageRecord->invertOn, 0);
    KeyUndo();
    EXPECT_EQ(KeyPageRecord->erodeOn, 0);
    EXPECT_EQ(KeyPageRecord->invertOn, 1);
}

TEST_F(KeyPage, AnInputWithoutFramesIsBlackAndNeverRead) {
    ClipRecord* front = MakeClip(0, 3, 2);
    ClipRecord* empty = ReelAllocateClip(1, 0, -1);
    Roles(front, empty, nullptr, 0);
    std::memset(FrameB, 0x55, Bytes());
    KeyEnter();
    EXPECT_EQ(KeyValues.frames.value, 3);
    std::vector<uint8_t> black(Bytes(), 0);
    EXPECT_EQ(std::memcmp(KeyBuf.rawBack, black.data(), Bytes()), 0);
    // Without a matte role the key-in is absent too: black, and the key still runs.
    EXPECT_EQ(std::memcmp(KeyBuf.keyIn, black.data(), Bytes()), 0);
    KeyStepForward();
    EXPECT_EQ(KeyValues.frame.value, 2);
    KeyRenderFrame();
}

TEST_F(KeyPage, SlipsClampToTheClipAndTheKeyInSharesTheFront) {
    ClipRecord* front = MakeClip(0, 6, 3);
    Roles(front, front, front, 2);
    KeyEnter();
    EXPECT_EQ(KeyValues.frame.value, 3);
    EXPECT_EQ(KeyBuf.keyIn, KeyBuf.rawFront); // same framestore frame: not read again
    KeyStructSetSlip(KeyPageRecord, -5, 0, 100);
    KeyReadFrames();
    EXPECT_EQ(KeyLookedUp[0], front->table[0].No);
    EXPECT_EQ(KeyLookedUp[2], front->table[5].No);
    // In the back view neither the front nor the key-in is read.
    KeyShowMode(KEY_SHOW_BACK);
    EXPECT_EQ(KeyLookedUp[0], -1);
    EXPECT_EQ(KeyLookedUp[2], -1);
    EXPECT_EQ(KeyLookedUp[1], front->table[2].No);
    // Stepping wraps at both ends.
    KeyFirst();
    KeyStepBackward();
    EXPECT_EQ(KeyValues.frame.value, 6);
    KeyStepForward();
    EXPECT_EQ(KeyValues.frame.value, 1);
}

// Frames 5 to 9 of the key view: five new frames, each the grey matte the processing interface
// makes of the same record at that frame; the recorder hook gets frames 4 to 8 and the very
// pictures written.
TEST_F(KeyPage, ProcessWritesTheEnginesMattesAndRecordsWhatItWrites) {
    ClipRecord* front = MakeClip(0, 9, 5);
    Roles(front, front, front, 4);
    Key(KeyPageRecord);
    KeyPageRecord->cropOn = 1; // a crop is lifted for the run and given back afterwards
    KeyEnter();
    KeyShowMode(KEY_SHOW_KEY);
    InstallRecorder();
    KeyProcess();
    EXPECT_EQ(KeyPageRecord->cropOn, 1);
    EXPECT_EQ(KeyRun.processing, 0);
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 5);
    EXPECT_EQ(Began, 1);
    EXPECT_EQ(Ended, 1);
    ASSERT_EQ(Recorded.size(), 5u);
    std::vector<uint8_t> work1(FrameBufferSize), work2(FrameBufferSize), matte(FrameBufferSize);
    KeyPageRecord->cropOn = 0;
    bool someKeyed = false;
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        auto source = Read(front, 4 + i);
        KeyProcessMatte(KeyPageRecord, source.data(), work1.data(), work2.data(), matte.data(),
                        5 + i, 1);
        auto got = Read(out, i);
        EXPECT_EQ(std::memcmp(got.data(), work1.data(), Bytes()), 0);
        EXPECT_EQ(Recorded[size_t(i)].first, 4 + i);
        EXPECT_EQ(std::memcmp(Recorded[size_t(i)].second.data(), got.data(), Bytes()), 0);
        const long zeros = std::count(got.begin(), got.begin() + long(Bytes()), 0);
        someKeyed |= zeros > 0 && zeros < long(Bytes());
    }
    EXPECT_TRUE(someKeyed) << "the key took nothing out, or everything";
    EXPECT_EQ(KeyValues.frame.value, 9);
}

// The result view writes and records the result, not the grey matte.
TEST_F(KeyPage, TheResultViewWritesAndRecordsTheResult) {
    ClipRecord* front = MakeClip(0, 2, 8);
    ClipRecord* back = MakeClip(1, 2, 40);
    Roles(front, back, front, 0);
    Key(KeyPageRecord);
    KeyEnter();
    KeyShowMode(KEY_SHOW_RESULT);
    InstallRecorder();
    KeyProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_EQ(out->Frames, 2);
    ASSERT_EQ(Recorded.size(), 2u);
    auto last = Read(out, 1);
    EXPECT_EQ(std::memcmp(last.data(), KeyBuf.result, Bytes()), 0);
    EXPECT_EQ(std::memcmp(Recorded[1].second.data(), last.data(), Bytes()), 0);
    EXPECT_NE(std::memcmp(last.data(), Read(front, 1).data(), Bytes()), 0);
}

TEST_F(KeyPage, APenPressMidRunKeepsTheFramesDoneAndClosesTheBracket) {
    ClipRecord* front = MakeClip(0, 6, 9);
    Roles(front, front, front, 0);
    Key(KeyPageRecord);
    KeyPageRecord->cropOn = 1;
    KeyEnter();
    InstallRecorder();
    static int reads = 0;
    reads = 0;
    MenuDevice.penRead = [] { return ++reads >= 2 ? 1 : 0; };
    try {
        KeyProcess();
        ADD_FAILURE() << "the pen did not stop the run";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 786);
        EXPECT_NE(std::string(ERROR_Buffer).find("KEYER : Stopped at frame 2 of 6; clip"),
                  std::string::npos)
            << ERROR_Buffer;
    }
    EXPECT_EQ(DestinationClipPtr->Frames, 2);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(KeyRun.processing, 0);
    EXPECT_EQ(KeyPageRecord->cropOn, 1);
}

TEST_F(KeyPage, AFullFramestoreStopsWithItsErrorAndKeepsThePartialClip) {
    ClipRecord* front = MakeClip(0, 5, 11);
    Roles(front, front, front, 0);
    // A key with its colour picked, whatever key range a test before left (Reset keeps it).
    Key(KeyPageRecord);
    KeyPageRecord->cropOn = 1;
    KeyEnter();
    InstallRecorder();
    std::vector<int> hog;
    while (getNbAvailableFrames() > 2)
        hog.push_back(allocFreeFrame());
    try {
        KeyProcess();
        ADD_FAILURE() << "processed into a full framestore";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 109);
    }
    for (int f : hog)
        decFrameRef(f);
    EXPECT_EQ(DestinationClipPtr->Frames, 2);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(KeyRun.processing, 0);
    EXPECT_EQ(KeyPageRecord->cropOn, 1);
}

// Another module's record and buffers: frames through its readers, and leaving the page calls
// its return callback once with the current frame and goes back to its page.
TEST_F(KeyPage, AnIndirectCallReturnsOnceWithTheFrame) {
    KeyRecord* theirs = KeyOpen();
    std::vector<std::vector<uint8_t>> b(13, std::vector<uint8_t>(FrameBufferSize));
    static int fronts = 0, returned = 0, returnedFrame = 0;
    fronts = returned = returnedFrame = 0;
    auto reader = [](int frame, void* buffer) {
        ++fronts;
        ClipStoreForTest::Paint(static_cast<uint8_t*>(buffer), frame);
        return 1;
    };
    PushMenu(3); // the caller's page under the keyer's
    const int16_t before = MenuStackPointer;
    KeyIndirectCall(
        theirs, b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data(), b[6].data(),
        b[7].data(), b[8].data(), b[9].data(), b[10].data(), b[11].data(), b[12].data(), 3, 8,
        reader, reader, reader, [](int frame) { ++returned, returnedFrame = frame; }, 1);
    EXPECT_EQ(KeyCurrent, theirs);
    EXPECT_EQ(KeyValues.frame.value, 3);
    EXPECT_EQ(KeyValues.frames.value, 8);
    EXPECT_GT(fronts, 0);
    KeyStepForward();
    KeyEndPage(0);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(returnedFrame, 4);
    EXPECT_EQ(MenuStackPointer, before - 1);
    EXPECT_EQ(KeyIndirectMode, 0);
    // Processing does nothing while another module's record is on the page.
    KeyClose(&theirs);
}

// The buffers a caller lends are the page's only for its own call: once an indirect call has
// returned, presses that read frames are refused (the page has no clips of its own until Select
// or Same) and leave the caller's buffers alone.
TEST_F(KeyPage, ACallersBuffersServeOnlyItsOwnCall) {
    ClipRecord* front = MakeClip(0, 4, 3);
    Roles(front, front, front, 0);
    KeyRecord* theirs = KeyOpen();
    std::vector<std::vector<uint8_t>> b(13, std::vector<uint8_t>(FrameBufferSize));
    auto reader = [](int frame, void* buffer) {
        ClipStoreForTest::Paint(static_cast<uint8_t*>(buffer), frame);
        return 1;
    };
    KeyIndirectCall(
        theirs, b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data(), b[6].data(),
        b[7].data(), b[8].data(), b[9].data(), b[10].data(), b[11].data(), b[12].data(), 1, 4,
        reader, reader, reader, [](int) {}, 0);
    KeyEndPage(0);
    for (auto& buffer : b)
        std::fill(buffer.begin(), buffer.end(), uint8_t(0x5a));
    const std::vector<std::vector<uint8_t>> lent = b;
    const struct {
        const char* press;
        void (*run)();
    } presses[] = {
        {"step", [] { KeyStepForward(); }},
        {"frame typed",
         [] {
             KeyValues.frame.value = 2;
             KeyFrameAction(NUMERIC_STORED);
         }},
        {"view", [] { KeyShowMode(KEY_SHOW_FRONT); }},
        {"play", [] { KeyPlay(1); }},
        {"process", [] { KeyProcess(); }},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.press);
        EXPECT_EQ(Raised(p.run), 478);
        EXPECT_TRUE(b == lent) << "a caller's buffer was written";
    }

    // Select or Same bind the page's own buffers again.
    KeyEnter();
    EXPECT_EQ(Raised([] { KeyGoToFrame(3); }), -1);
    EXPECT_EQ(KeyLookedUp[0], front->table[2].No);
    EXPECT_EQ(std::memcmp(KeyBuf.rawFront, Read(front, 2).data(), Bytes()), 0);
    KeyClose(&theirs);
}

TEST_F(KeyPage, ShapeKeysAreNumberedInFrameOrder) {
    ClipRecord* front = MakeClip(0, 40, 1);
    Roles(front, front, front, 0);
    KeyEnter();
    KeyRecord* r = KeyPageRecord;
    auto keyAt = [&](int frame) {
        KeyValues.frame.value = frame;
        LassoSet(r->maskLasso);
        CL->Poly.Nbp = 3;
        CL->Poly.p[0] = {float(frame), 0};
        CL->Poly.p[1] = {10, 10};
        CL->Poly.p[2] = {0, 10};
        KeyMaskKeyShape();
    };
    auto shapes = [&] {
        std::vector<std::pair<int, int>> v;
        for (const ChannelKeyRecord& k : r->shapes->keys)
            v.emplace_back(int(k.frame), int(k.value));
        return v;
    };
    keyAt(10), keyAt(30), keyAt(20);
    EXPECT_EQ(shapes(), (std::vector<std::pair<int, int>>{{10, 0}, {20, 1}, {30, 2}}));
    EXPECT_EQ(r->maskLasso->Keys, 3);
    EXPECT_EQ(r->maskLasso->Key[1].Poly->p[0].x, 20);
    KeyValues.frame.value = 20;
    KeyMaskUnkeyShape();
    EXPECT_EQ(shapes(), (std::vector<std::pair<int, int>>{{10, 0}, {30, 1}}));
    EXPECT_EQ(r->maskLasso->Key[1].Poly->p[0].x, 30);
}

// The rows of the page's menu table, found by name.
MenuFunctionRecord* Row(const char* name) {
    for (MenuFunctionRecord* f = KeyMenuFunctions; f->type != MENU_TYPE_END; f++)
        if (std::strcmp(f->name, name) == 0) return f;
    return nullptr;
}

TEST_F(KeyPage, BlursStopBelowHalfTheFrame) {
    ClipRecord* front = MakeClip(0, 2, 1);
    Roles(front, front, front, 0);
    KeyEnter();
    for (auto [name, value, size] :
         {std::tuple{"KeyFilterWidth", &KeyValues.filterWidth, int(FrameWidth)},
          std::tuple{"KeyFilterHeight", &KeyValues.filterHeight, int(FrameHeight)},
          std::tuple{"KeyMatteFilterWidth", &KeyValues.matteFilterWidth, int(FrameWidth)},
          std::tuple{"KeyMaskFilterHeight", &KeyValues.maskFilterHeight, int(FrameHeight)}}) {
        SCOPED_TRACE(name);
        MenuFunctionRecord* f = Row(name);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->value, value);
        value->value = 1000;
        reinterpret_cast<void (*)(int)>(f->action)(NUMERIC_STORED);
        EXPECT_EQ(value->value, size / 2 - 1);
        value->value = 5;
        reinterpret_cast<void (*)(int)>(f->action)(NUMERIC_STORED);
        EXPECT_EQ(value->value, 5);
    }
}

TEST_F(KeyPage, RefusingHlsAtTwelveBitsPutsTheShownMethodBack) {
    ClrSetDepth(12, 0);
    KeyPageRecord->keyRange = KEY_YUV;
    KeyCurrent = KeyPageRecord;
    KeyValues.rangeMenu = KEY_HLS;
    testing::internal::CaptureStdout();
    Row("KeyRangeMenu")->action();
    testing::internal::GetCapturedStdout();
    ClrSetDepth(8, 0);
    EXPECT_EQ(KeyPageRecord->keyRange, KEY_YUV);
    EXPECT_EQ(KeyValues.rangeMenu, KEY_YUV);
}

// The front correction: the colour page runs on the keyer's frames, processes through the
// keyer's writer into a new clip at the destination, and hands the page back with the
// correction switched on.
TEST_F(KeyPage, TheFrontCorrectionProcessesIntoANewClipAndReturns) {
    ClipRecord* front = MakeClip(0, 4, 2);
    ClipRecord* back = MakeClip(1, 4, 20);
    Roles(front, back, front, 1);
    ColourInit();
    KeyEnter();
    InstallRecorder();
    KeyCallCorrectFront();
    EXPECT_EQ(KeyRun.frontCorrection, 1);
    EXPECT_EQ(ColourIndirectMode, 1);
    ChSetValue(KeyPageRecord->frontCorr->tone[CORR_MASTER][CORR_GAIN][CORR_ALL], 150);
    ColourProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Frames, 3); // frames 2 to 4
    EXPECT_EQ(Began, 1);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(Recorded.size(), 3u);
    EXPECT_NE(std::memcmp(Read(out, 0).data(), Read(front, 1).data(), Bytes()), 0);
    ASSERT_EQ(ColourEndPage(0), 1);
    EXPECT_EQ(KeyRun.frontCorrection, 0);
    EXPECT_EQ(KeyPageRecord->ccFrontOn, 1);
    EXPECT_EQ(KeyCurrent, KeyPageRecord);
    ColourUnInit();
}

// Removing a setup takes its companions and proxy; the ones a setup never had count as gone,
// so a missing proxy does not leave the mask companion behind. Unconfirmed, nothing goes.
TEST_F(KeyPage, RemovingASetupTakesItsCompanions) {
    const std::string path = (store_->home.path() / "gone.key").string();
    for (const std::string& f : {path, path + ".Mask"})
        std::fclose(std::fopen(f.c_str(), "w"));
    LibraryHooks.confirmOnly = [] { return 0; };
    try {
        KeyRemoveSetup(path.c_str());
        ADD_FAILURE() << "removed without a confirmation";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 10);
    }
    EXPECT_TRUE(std::filesystem::exists(path + ".Mask"));
    LibraryHooks.confirmOnly = [] { return 1; };
    EXPECT_EQ(KeyRemoveSetup(path.c_str()), 4);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".Mask"));
    LibraryHooks.confirmOnly = nullptr;
}

// What each poll of the pen saw: the current frame and whether the key passes were told the
// operator scrubs. The pen goes down at poll pressAt (never with -1); while it is down the
// pointer follows xs, and the pen lifts after the last x.
struct PenScript {
    static inline std::vector<std::pair<int, int>> Seen;
    static inline std::vector<short> Xs;
    static inline int PressAt = -1;
    static void Start(int pressAt, std::vector<short> xs = {}) {
        Seen.clear();
        PressAt = pressAt;
        Xs = std::move(xs);
        MenuDevice.penRead = [] {
            Seen.emplace_back(KeyValues.frame.value, KeyRun.scrub);
            if (!Xs.empty()) {
                const size_t i = Seen.size() - 1;
                if (i >= Xs.size()) return 0;
                PointerX = Xs[i];
                return 1;
            }
            return int(Seen.size()) - 1 == PressAt ? 1 : 0;
        };
    }
    static std::vector<int> Frames() {
        std::vector<int> v;
        for (auto [f, scrub] : Seen)
            v.push_back(f);
        return v;
    }
    static bool AlwaysScrubbing() {
        return std::all_of(Seen.begin(), Seen.end(), [](auto p) { return p.second == 1; });
    }
};

// Play runs to the end of the range and stops there; started at that end it begins again from
// the other; a pen press stops it where it is. Each frame shown is read.
TEST_F(KeyPage, PlayStopsAtTheEndOrAtAPress) {
    ClipRecord* front = MakeClip(0, 6, 4);
    Roles(front, front, front, 0);
    KeyEnter();
    const struct {
        int start, direction, pressAt;
        std::vector<int> polls; // the frame at each poll of the pen
    } cases[] = {
        {3, 1, -1, {3, 4, 5, 6}},
        {6, 1, -1, {1, 2, 3, 4, 5, 6}}, // from the last frame: again from the first
        {4, -1, -1, {4, 3, 2, 1}},
        {1, -1, -1, {6, 5, 4, 3, 2, 1}}, // from the first frame: again from the last
        {2, 1, 2, {2, 3, 4}},            // the pen pressed at the third poll
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " by " << c.direction);
        KeyGoToFrame(c.start);
        KeyMark.key = 0;
        PenScript::Start(c.pressAt);
        KeyPlay(c.direction);
        EXPECT_EQ(PenScript::Frames(), c.polls);
        EXPECT_TRUE(PenScript::AlwaysScrubbing());
        EXPECT_EQ(KeyRun.scrub, 0);
        EXPECT_EQ(KeyMark.key, 1) << "one full key at the end";
        const int last = c.polls.back();
        EXPECT_EQ(KeyValues.frame.value, last);
        EXPECT_EQ(KeyLookedUp[0], front->table[last - 1].No);
    }
}

// The frame follows the pen across the time line (clamped at both ends), only horizontal moves
// count, and the inputs of each frame are read.
TEST_F(KeyPage, TheTimeLineFollowsThePen) {
    ClipRecord* front = MakeClip(0, 25, 6);
    Roles(front, front, front, 0);
    KeyEnter();
    KeyMark.key = 0;
    PenScript::Start(-1, {400, 400, 50, 2000, 250});
    KeyTimeLineDrag(100, 600);
    EXPECT_EQ(PenScript::Frames(), (std::vector<int>{1, 13, 13, 1, 25, 7}));
    EXPECT_TRUE(PenScript::AlwaysScrubbing());
    EXPECT_EQ(KeyRun.scrub, 0);
    EXPECT_EQ(KeyMark.key, 1);
    EXPECT_EQ(KeyValues.frame.value, 7);
    EXPECT_EQ(KeyLookedUp[0], front->table[6].No);
}

// Previous and next key search the mask's shapes on the mask section; a key before frame 1 or
// after the range takes the range's end, no key that way leaves the frame alone.
TEST_F(KeyPage, PreviousAndNextKeyTakeTheRangesEnds) {
    ClipRecord* front = MakeClip(0, 10, 7);
    Roles(front, front, front, 0);
    KeyEnter();
    KeyRecord* r = KeyPageRecord;
    r->updateMode = 0; // the shapes' values are not the mask's here
    r->setMenu = 1, r->matteMenu = 3;
    ChClear(r->shapes);
    for (float k : {0.5f, 4.0f, 7.5f, 30.0f}) {
        ChSetValue(r->shapes, 0);
        ChKey(r->shapes, k, 1);
    }
    const struct {
        int from;
        void (*move)();
        int to;
    } cases[] = {
        {6, KeyPreviousKey, 4}, {4, KeyPreviousKey, 10}, {3, KeyPreviousKey, 10},
        {5, KeyNextKey, 7},     {8, KeyNextKey, 10},     {9, KeyNextKey, 10},
    };
    for (const auto& c : cases) {
        KeyGoToFrame(c.from);
        c.move();
        EXPECT_EQ(KeyValues.frame.value, c.to) << "from " << c.from;
        EXPECT_EQ(KeyLookedUp[0], front->table[c.to - 1].No);
    }
    ChClear(r->shapes);
    ChSetValue(r->shapes, 0);
    ChKey(r->shapes, 5, 1);
    KeyGoToFrame(8);
    KeyNextKey();
    EXPECT_EQ(KeyValues.frame.value, 8) << "no key after: unchanged";
    KeyGoToFrame(2);
    KeyPreviousKey();
    EXPECT_EQ(KeyValues.frame.value, 2) << "no key before: unchanged";
    ChClear(r->shapes);
}

// Lowering the frame count below the current frame moves the frame to the new count and reads
// it; raising the count changes only the frame's maximum.
TEST_F(KeyPage, TheFrameCountBoundsTheCurrentFrame) {
    ClipRecord* front = MakeClip(0, 10, 9);
    Roles(front, front, front, 7);
    KeyEnter();
    ASSERT_EQ(KeyValues.frame.value, 8);
    KeyValues.frames.value = 5;
    KeyFramesAction(NUMERIC_STORED);
    EXPECT_EQ(KeyValues.frame.maximum, 5);
    EXPECT_EQ(KeyValues.frame.value, 5);
    EXPECT_EQ(KeyLookedUp[0], front->table[4].No);
    KeyValues.frames.value = 9;
    KeyFramesAction(NUMERIC_STORED);
    EXPECT_EQ(KeyValues.frame.maximum, 9);
    EXPECT_EQ(KeyValues.frame.value, 5);
}

// Moving the frame takes the animated values at the new frame in update mode; without it the
// inputs are read again but every value stays as it was.
TEST_F(KeyPage, UpdateModeDecidesWhetherValuesFollowTheFrame) {
    ClipRecord* front = MakeClip(0, 6, 10);
    Roles(front, front, front, 0);
    KeyEnter();
    KeyRecord* r = KeyPageRecord;
    for (auto [frame, value] : {std::pair{1.0f, 10.0f}, {5.0f, 50.0f}}) {
        ChSetValue(r->rgb.lowTol[0], value);
        ChKey(r->rgb.lowTol[0], frame, 1);
    }
    const NumericRecord& lowTol = KeyValues.range[KEY_RGB][0][KEY_LOW_TOL];
    r->updateMode = 1;
    KeyGoToFrame(5);
    EXPECT_EQ(lowTol.value, 50);
    r->updateMode = 0;
    KeyGoToFrame(1);
    EXPECT_EQ(lowTol.value, 50);
    EXPECT_EQ(KeyLookedUp[0], front->table[0].No);
    r->updateMode = 1;
    ChClear(r->rgb.lowTol[0]);
}

// A slip typed or stepped reaches the record and reads the inputs again; while the keypad opens
// or a drag steps it reaches the record only.
TEST_F(KeyPage, SlipsReadTheInputsOnceSettled) {
    ClipRecord* front = MakeClip(0, 8, 11);
    ClipRecord* back = MakeClip(1, 8, 12);
    Roles(front, back, front, 3);
    KeyEnter();
    MenuFunctionRecord* f = Row("KeyBackSlip");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->value, &KeyValues.backSlip);
    const struct {
        int phase, slip, read; // read: the back frame looked up afterwards (from 1)
    } cases[] = {
        {NUMERIC_OPENED, 2, 4}, {NUMERIC_DRAG_STEP, 3, 4}, {NUMERIC_DRAG_END, 3, 7},
        {NUMERIC_PLUS, 4, 8},   {NUMERIC_MINUS, -2, 2},    {NUMERIC_STORED, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        KeyValues.backSlip.value = c.slip;
        reinterpret_cast<void (*)(int)>(f->action)(c.phase);
        EXPECT_EQ(KeyPageRecord->backSlip, c.slip);
        EXPECT_EQ(KeyLookedUp[1], back->table[c.read - 1].No);
    }
}

// The function keys of the viewer pick the front, back, key and result views; the key view
// after the back matte asks for the front matte again; other events change nothing.
TEST_F(KeyPage, FunctionKeysPickTheirViews) {
    ClipRecord* front = MakeClip(0, 3, 8);
    Roles(front, front, front, 0);
    KeyEnter();
    const struct {
        int event, mode;
    } cases[] = {{146, KEY_SHOW_FRONT},  {147, KEY_SHOW_BACK},   {148, KEY_SHOW_KEY},
                 {149, KEY_SHOW_RESULT}, {150, KEY_SHOW_RESULT}, {145, KEY_SHOW_RESULT}};
    for (const auto& c : cases) {
        KeyKeyboardEvent(c.event);
        EXPECT_EQ(KeyPageRecord->displayMode, c.mode) << "event " << c.event;
        EXPECT_EQ(KeyValues.showMode, c.mode);
    }
    KeyRun.showingFrontMatte = 0; // the display holds the back matte
    KeyMark.display = 0;
    KeyKeyboardEvent(148);
    EXPECT_EQ(KeyMark.display, 1);
}

TEST(KeyTimeLine, FramesAndMarker) {
    // The pointer beyond either end gives the first or the last frame.
    EXPECT_EQ(KeyTimeLineFrame(-50, 100, 600, 25), 1);
    EXPECT_EQ(KeyTimeLineFrame(100, 100, 600, 25), 1);
    EXPECT_EQ(KeyTimeLineFrame(700, 100, 600, 25), 25);
    EXPECT_EQ(KeyTimeLineFrame(2000, 100, 600, 25), 25);
    EXPECT_EQ(KeyTimeLineFrame(400, 100, 600, 25), 13);
    EXPECT_EQ(KeyTimeLineMarker(1, 25, 10, 613), 10);
    EXPECT_EQ(KeyTimeLineMarker(25, 25, 10, 613), 610);
    // One frame: the marker at the left edge (nothing to divide by).
    EXPECT_EQ(KeyTimeLineMarker(1, 1, 10, 613), 10);
}

} // namespace
