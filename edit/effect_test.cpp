// The effect-module frame over a real framestore and the reels: a mix of clips of 10 and 6 frames
// gives 10 frames holding the back clip's last frame; a dissolve processed into a new clip on the
// reels, its frames checked against a blend computed by numpy (within one level); the dissolve
// curve's keys and rate changes; the dissolve weights; the setup files (byte-for-byte round trip,
// refusals, truncated files, the fallback name).
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "edit/blend.h"
#include "edit/dissolve.h"
#include "edit/scurve.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "ip/ipinit.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern time_t (*DissolveFileClock)();

namespace {

class Effects : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        MixInit();
        DissolveInit();
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
    }

    static ClipRecord* MakeClip(int reel, int n, int seed) {
        return ClipStoreForTest::MakeClip(reel, n, seed);
    }
    static std::vector<uint8_t> Read(const ClipRecord* c, int i) {
        return ClipStoreForTest::Read(c, i);
    }
    // The pictures alike (the buffers' padding after the pixels aside).
    static bool Same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        return std::memcmp(a.data(), b.data(), size_t(FrameWidth) * FrameHeight * 3) == 0;
    }
    static void WritePpm(const fs::path& path, const std::vector<uint8_t>& p) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", FrameWidth, FrameHeight);
        std::fwrite(p.data(), 1, size_t(FrameWidth) * FrameHeight * 3, f);
        std::fclose(f);
    }

    // The quick mix of front over back at 50, into a new clip on reel 3.
    static void MixHalfAndHalf(ClipRecord* front, ClipRecord* back) {
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 2, -1, 0));
        MixInfo.Clip[0] = front;
        MixInfo.Clip[1] = back;
        MixInfo.FrontFrame = MixInfo.BackFrame = 0;
        MixInfo.Quick = 1;
        MixQuickValue.value = 50;
        MixOperation = 0;
        MixSetup();
    }

    static ClipStoreForTest* store_;
};
ClipStoreForTest* Effects::store_ = nullptr;

TEST_F(Effects, AMixOfTenAndSixFramesHoldsTheBackClipsLastFrame) {
    ClipRecord* front = MakeClip(0, 10, 1);
    ClipRecord* back = MakeClip(1, 6, 50);
    ASSERT_NO_FATAL_FAILURE(MixHalfAndHalf(front, back));
    ModuleProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Frames, 10);
    std::vector<uint8_t> expected(FrameBufferSize);
    for (int i : {0, 5, 6, 9}) {
        SCOPED_TRACE(i);
        auto f = Read(front, i), b = Read(back, std::min(i, 5));
        DissolveBuffers(f.data(), b.data(), expected.data(), FrameWidth, FrameHeight, 0.5f, 0.5f,
                        0);
        EXPECT_TRUE(Same(Read(out, i), expected));
    }
    // Every output frame is a newly allocated frame.
    for (int i = 0; i < 10; i++)
        for (int j = 0; j < 10; j++)
            EXPECT_NE(out->table[i].No, front->table[j].No);

    // Mix values of 100 and 0 copy the front and back clips without blending.
    MixQuickValue.value = 100;
    MixSetup();
    ModuleProcess();
    EXPECT_TRUE(Same(Read(DestinationClipPtr, 3), Read(front, 3)));
    MixQuickValue.value = 0;
    MixSetup();
    ModuleProcess();
    EXPECT_TRUE(Same(Read(DestinationClipPtr, 8), Read(back, 5)));
}

// The new clip is named after the front clip with the page's suffix and the message line says
// it was made; the pen pressed during a second run from the same front stops it with a word of
// where, and its clip, with a name of its own, keeps the frames made.
TEST_F(Effects, ANewClipIsNamedAndSaidAndAStoppedRunSaysWhere) {
    ClipRecord* front = MakeClip(0, 6, 7);
    ClipSetName(front, "f_");
    ASSERT_NO_FATAL_FAILURE(MixHalfAndHalf(front, MakeClip(1, 6, 70)));
    ModuleProcess();
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_STREQ(DestinationClipPtr->name, "f_mix");
    EXPECT_NE(std::string(MessageBuffer).find("MIX : 6 frames processed into clip f_mix on reel 3"),
              std::string::npos)
        << MessageBuffer;

    static int polls;
    polls = 0;
    MenuDevice.penRead = [] { return ++polls > 2 ? 1 : 0; };
    const auto pressSerial = MenuDevice.pressSerial;
    MenuDevice.pressSerial = [] { return unsigned(polls > 2); }; // a new press
    int raised = -1;
    try {
        ModuleProcess();
    } catch (const ErrorJump& j) {
        raised = j.number;
    }
    MenuDevice.penRead = [] { return 0; };
    MenuDevice.pressSerial = pressSerial;
    EXPECT_EQ(raised, 786);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_GT(DestinationClipPtr->Frames, 0);
    EXPECT_LT(DestinationClipPtr->Frames, 6);
    EXPECT_STREQ(DestinationClipPtr->name, "f_mix2");
    EXPECT_NE(std::string(ERROR_Buffer).find("Stopped at frame"), std::string::npos)
        << ERROR_Buffer;
    EXPECT_NE(std::string(ERROR_Buffer).find("clip f_mix2 keeps the frames made"),
              std::string::npos)
        << ERROR_Buffer;
}

// The press on Process acts when it goes down: held on through the run (no press made since) it
// does not stop it, and the run's words are on the line before the recorder closes its run,
// which naps a moment.
TEST_F(Effects, TheStartingPressHeldOnLetsTheRunEndWithItsWords) {
    ASSERT_NO_FATAL_FAILURE(MixHalfAndHalf(MakeClip(0, 6, 7), MakeClip(1, 6, 70)));
    const auto pressSerial = MenuDevice.pressSerial;
    MenuDevice.penRead = [] { return 1; };
    MenuDevice.pressSerial = [] { return 7u; };
    static std::string atEnd;
    atEnd.clear();
    ModuleDdr.end = [](int, int) { atEnd = MessageBuffer; };
    ModuleProcess();
    ModuleDdr.end = nullptr;
    MenuDevice.penRead = [] { return 0; };
    MenuDevice.pressSerial = pressSerial;
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 6);
    EXPECT_NE(atEnd.find("MIX : 6 frames processed into clip"), std::string::npos) << atEnd;
}

TEST_F(Effects, ADissolveMadeIntoAClipMatchesAnIndependentBlend) {
    if (!fs::exists("/usr/bin/python3") ||
        std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "numpy is not installed (scripts/deps/edit.txt)";
    ClipRecord* outgoing = MakeClip(3, 8, 3);
    ClipRecord* incoming = MakeClip(4, 6, 90);
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 5, -1, 0));
    const int rate = 4;
    DissolveInfo.Clip[0] = outgoing;
    DissolveInfo.Clip[1] = incoming;
    DissolveInfo.FrontFrame = 0;
    DissolveInfo.Offset[0] = 8 - rate; // the overlap: the last four outgoing frames
    DissolveInfo.BackFrame = 0;
    DissolveInfo.Offset[1] = 0;
    DissolveInfo.Quick = 0;
    DissolveOperation = 0;
    DissolveSetup(rate);
    EXPECT_EQ(ModuleFramesNumeric.value, rate);
    ModuleProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, rate);

    fs::path dir = store_->home.path() / "blend";
    fs::create_directories(dir);
    std::string args;
    for (int k = 1; k <= rate; k++) {
        const std::string n = std::to_string(k);
        WritePpm(dir / ("f" + n + ".ppm"), Read(outgoing, 8 - rate + k - 1));
        WritePpm(dir / ("b" + n + ".ppm"), Read(incoming, k - 1));
        WritePpm(dir / ("o" + n + ".ppm"), Read(out, k - 1));
        // The outgoing share of frame k of r: 1 - k / (r + 1).
        char share[32];
        std::snprintf(share, sizeof share, " %.9f", 1.0 - double(k) / (rate + 1));
        args += share;
    }
    const fs::path script = dir / "check.py";
    testsupport::WriteFile(script, R"(import sys, numpy as np
def ppm(p):
    data = open(p, 'rb').read()
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split())
    return np.frombuffer(parts[3], dtype=np.uint8).reshape(h, w, 3).astype(np.float64)
d = sys.argv[1]
worst = 0
for k, a in enumerate(map(float, sys.argv[2:]), 1):
    f, b, o = (ppm('%s/%s%d.ppm' % (d, x, k)) for x in 'fbo')
    expected = f * a + b * (1 - a)
    worst = max(worst, np.abs(o - expected).max())
print('%.3f' % worst)
sys.exit(0 if worst <= 1.0 else 1)
)");
    const std::string command =
        "/usr/bin/python3 " + script.string() + " " + dir.string() + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    char line[200] = "";
    if (!std::fgets(line, sizeof line, p)) line[0] = 0;
    const int status = pclose(p);
    EXPECT_EQ(status, 0) << "largest difference from numpy's blend: " << line;
}

TEST_F(Effects, TheDissolveCurveFollowsTheRate) {
    DissolveInfo.Clip[0] = nullptr;
    DissolveInfo.Clip[1] = nullptr;
    DissolveSetup(10);
    // Keys (0, 100) and (11, 0): frame 1 shows 90.9 % of the outgoing image, frame 10 9.1 %.
    EXPECT_NEAR(ChGetInterpolatedValue(DissolveChannels, 1), 100.0 * 10 / 11, 1e-3);
    EXPECT_NEAR(ChGetInterpolatedValue(DissolveChannels, 10), 100.0 / 11, 1e-3);
    // A key at 5.5 moves to 10.5 when the rate goes from 10 to 20; the end key to 21.
    ChSetValue(DissolveChannels, 30);
    ChKey(DissolveChannels, 5.5f, 1);
    DissolveSetRate(20);
    EXPECT_NE(ChGetKeyFromFrame(DissolveChannels, 10.5f), nullptr);
    EXPECT_NE(ChGetKeyFromFrame(DissolveChannels, 21), nullptr);
    EXPECT_NE(ChGetKeyFromFrame(DissolveChannels, 0), nullptr);
    EXPECT_EQ(ModuleFramesNumeric.value, 20);
    EXPECT_NEAR(ChGetInterpolatedValue(DissolveChannels, 10.5f), 30, 1e-3);
}

TEST_F(Effects, DissolveWeights) {
    struct Case {
        int i, n, field;
        float w1, w2;
    } cases[] = {
        {0, 1, 0, 0.5f, 0.5f}, // a one-frame dissolve without a curve: halfway
        {0, 3, 0, float((1 - std::cos(M_PI * 0.25)) / 2), float((1 - std::cos(M_PI * 0.25)) / 2)},
        {2, 3, 1, float((1 - std::cos(M_PI * 0.75)) / 2),
         float((1 - std::cos(M_PI * 3.5 / 4)) / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        float w1, w2;
        DissolveCompute(c.i, c.n, c.field, nullptr, &w1, &w2);
        EXPECT_NEAR(w1, c.w1, 2e-6);
        EXPECT_NEAR(w2, c.w2, 2e-6);
    }
    // A curve reading 100 everywhere: weight 0, the outgoing frame alone.
    Channel* flat = ChAllocate("flat");
    ChSetValue(flat, 100);
    ChKey(flat, 1, 1);
    float w1, w2;
    DissolveCompute(4, 10, 1, flat, &w1, &w2);
    EXPECT_EQ(w1, 0);
    EXPECT_EQ(w2, 0);
    ChDispose(&flat);
}

// The viewer's keys and the frame item's title: F1 to F4 show an input or the result without
// reading a frame; letters choose the editor's mode; the frame item names the shown input's own
// frame (its offset applied) or the module frame when the result is shown.
TEST_F(Effects, ViewerKeysAndTheFrameTitle) {
    ClipRecord* front = MakeClip(0, 10, 1);
    ClipRecord* back = MakeClip(1, 6, 50);
    MixInfo.Clip[0] = front;
    MixInfo.Clip[1] = back;
    MixInfo.FrontFrame = MixInfo.BackFrame = 0;
    MixInfo.Quick = 0;
    MixSetup();
    MixInfo.LastRead[1] = -1;
    ModuleKeyEvent(MODULE_KEY_F1 + 1);
    EXPECT_EQ(MixInfo.Show, 2);
    EXPECT_EQ(MixInfo.LastRead[1], -1); // nothing read
    ModuleKeyEvent(MODULE_KEY_F1 + 3);
    EXPECT_EQ(MixInfo.Show, MODULE_SHOW_RESULT);
    ModuleKeyEvent(MODULE_KEY_F1 + 2); // no third input buffer: nothing changes
    EXPECT_EQ(MixInfo.Show, MODULE_SHOW_RESULT);

    const struct {
        int c, mode;
    } letters[] = {{'a', 1}, {'D', 2}, {'s', 3},  {'B', 4},  {'u', 5}, {'X', 7},
                   {'y', 8}, {'P', 9}, {'z', 10}, {'C', 11}, {'m', 0}};
    for (const auto& l : letters) {
        EXPECT_EQ(ModuleKeyPress(l.c, 0, 0, 0), 1);
        EXPECT_EQ(ModuleEditMode, l.mode) << char(l.c);
        EXPECT_EQ(MixInfo.EditMode, l.mode);
    }
    EXPECT_EQ(ModuleKeyPress('q', 0, 0, 0), 0);
    MixInfo.SetMenu = 0; // without the animation controls letters do nothing
    EXPECT_EQ(ModuleKeyPress('a', 0, 0, 0), 0);
    EXPECT_EQ(ModuleEditMode, 0);
    MixInfo.SetMenu = 1;

    const int32_t mode = ClipDisplayMode;
    ClipDisplayMode = 0x04; // frame numbers
    char title[64];
    ModuleFrameNumeric.value = 2;
    MixInfo.Offset[1] = 3;
    MixInfo.Show = 2;
    ModuleFrameTitle(title);
    EXPECT_STREQ(title, "00005"); // the back clip's frame 3 + 2 - 1, counted from 1
    MixInfo.Show = MODULE_SHOW_RESULT;
    ModuleFrameTitle(title);
    EXPECT_STREQ(title, "       2");
    ClipDisplayMode = mode;
    MixInfo.Offset[1] = 0;
    MixInfo.Quick = 1;
    ReelErase(0);
    ReelErase(1);
}

// A frame step writes each channel's value at the frame into its client data (the page's value
// record) only for the editor's own channels: a tree the editor only shows (a record that owns
// its channels) keeps whatever its owner keeps there. Without update nothing is written.
TEST(EffectFrame, FrameStepsWriteOnlyTheEditorsOwnChannelsClientData) {
    struct Owners {
        float value;
        int guard;
    };
    for (int update : {1, 0}) {
        SCOPED_TRACE(update);
        ModuleRecord page{};
        page.Name = "TEST";
        page.Editor = CeAllocate();
        ASSERT_NE(page.Editor, nullptr);
        float own = -1;
        Owners theirs{-1, 12345};
        Channel* mine = ChAllocate("Mine");
        Channel* record = ChAllocate("Record");
        Channel* leaf = ChAllocate("Gain");
        ChSetFather(leaf, record);
        for (Channel* c : {mine, leaf}) {
            ChSetValue(c, 10);
            ChKey(c, 1, 1);
            ChSetValue(c, 30);
            ChKey(c, 3, 1);
        }
        ChSetClientData(mine, &own);
        ChSetClientData(leaf, &theirs);
        CeAddChannel(page.Editor, mine);
        ASSERT_TRUE(CeShowChannel(page.Editor, record));

        ModuleRecord* was = ModuleInfo;
        ModuleSetup(&page);
        ModuleMotion(2, update);
        EXPECT_FLOAT_EQ(own, update ? 20.0f : -1.0f);
        EXPECT_FLOAT_EQ(theirs.value, -1);
        EXPECT_EQ(theirs.guard, 12345);
        // The shown channel itself follows the frame like the page's own.
        EXPECT_FLOAT_EQ(ChGetCurrentValue(leaf), update ? 20.0f : 30.0f);
        EXPECT_FLOAT_EQ(CeGetCurrentFrame(page.Editor), 2);
        ModuleInfo = was;
        CeDispose(&page.Editor);
        EXPECT_EQ(record->father, nullptr);
        ChDispose(&record);
    }
}

class SetupFiles : public Effects {
protected:
    void SetUp() override {
        Effects::SetUp();
        std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s",
                      (store_->home.path() / "dissolve").c_str());
        std::snprintf(MixDirectory, sizeof MixDirectory, "%s",
                      (store_->home.path() / "mix").c_str());
        fs::create_directories(DissolveDirectory);
        fs::create_directories(MixDirectory);
        DissolveFileClock = [] { return time_t(1800000000); };
    }
    fs::path DissolveFile(const std::string& name) const {
        return fs::path(DissolveDirectory) / (name + ".dissolve");
    }
};

TEST_F(SetupFiles, ADissolveSetupRoundTripsByteForByte) {
    DissolveInfo.Clip[0] = DissolveInfo.Clip[1] = nullptr;
    DissolveSetup(6);
    ChSetValue(DissolveChannels, 42.5f);
    ChKey(DissolveChannels, 3, 1);
    DissolveInfo.FieldMode = 1;
    DissolveOperation = 2;
    ASSERT_STREQ(DissolveSave("curve", "", 1), "curve");
    const std::string first = testsupport::ReadFile(DissolveFile("curve"));
    EXPECT_EQ(first.rfind("DissolveFileVersion 2.0\nCreationDate ", 0), 0u) << first;

    DissolveSetup(3); // another curve, mode and type
    DissolveInfo.FieldMode = 0;
    DissolveOperation = 0;
    ASSERT_EQ(DissolveLoadChannel("curve", 1), DissolveChannels);
    EXPECT_EQ(DissolveInfo.FieldMode, 1);
    EXPECT_EQ(DissolveOperation, 2);
    EXPECT_EQ(DissolveRateNumeric.value, 6);
    EXPECT_NEAR(ChGetInterpolatedValue(DissolveChannels, 3), 42.5f, 1e-4);
    DissolveSave("again", "", 1);
    EXPECT_EQ(testsupport::ReadFile(DissolveFile("again")), first);
}

TEST_F(SetupFiles, BadFilesLoadWhatTheyCanAndReport) {
    DissolveInfo.Clip[0] = DissolveInfo.Clip[1] = nullptr;
    DissolveSetup(6);
    DissolveSave("good", "", 1);
    const std::string good = testsupport::ReadFile(DissolveFile("good"));

    // Without the version keyword nothing loads.
    testsupport::WriteFile(DissolveFile("noversion"), "Field 1\n");
    EXPECT_EQ(DissolveLoadChannel("noversion", 1), nullptr);
    // A missing file: null without a message, or the system error with report set.
    EXPECT_EQ(DissolveLoadChannel("missing", 0), nullptr);
    EXPECT_NE(Raised([] { DissolveLoadChannel("missing", 1); }), -1);
    // A keyword of the mix table ends the reading; what came before stays.
    testsupport::WriteFile(DissolveFile("other"),
                           "DissolveFileVersion 2.0\nCreationDate x\n\nOperator 1\nMixThing 3\n"
                           "Field 1\n");
    DissolveInfo.FieldMode = 0;
    EXPECT_NE(DissolveLoadChannel("other", 1), nullptr);
    EXPECT_EQ(DissolveOperation, 1);
    EXPECT_EQ(DissolveInfo.FieldMode, 0);
    // Truncated anywhere: no crash, earlier values kept, the curve stays usable.
    for (size_t cut : {size_t(10), good.size() / 2, good.size() - 8}) {
        SCOPED_TRACE(cut);
        testsupport::WriteFile(DissolveFile("cut"), good.substr(0, cut));
        DissolveLoadChannel("cut", 1);
        EXPECT_TRUE(std::isfinite(ChGetInterpolatedValue(DissolveChannels, 2)));
    }
}

TEST_F(SetupFiles, TheFallbackNameIsCheckedBeforeItIsOverwritten) {
    DissolveInfo.Clip[0] = DissolveInfo.Clip[1] = nullptr;
    DissolveSetup(6);
    testsupport::WriteFile(DissolveFile("taken"), "keep me");
    testsupport::WriteFile(DissolveFile("spare"), "keep me too");
    // No one can confirm here: the overwrite is declined, and so is the fallback's.
    EXPECT_EQ(DissolveSave("taken", "spare", 0), nullptr);
    EXPECT_EQ(testsupport::ReadFile(DissolveFile("taken")), "keep me");
    EXPECT_EQ(testsupport::ReadFile(DissolveFile("spare")), "keep me too");
    // A free fallback name is used.
    EXPECT_STREQ(DissolveSave("taken", "free", 0), "free");
    EXPECT_TRUE(fs::exists(DissolveFile("free")));
    // An empty name takes the fallback.
    EXPECT_STREQ(DissolveSave("", "other", 1), "other");
}

TEST_F(SetupFiles, AMixSetupRestoresModeOperationFramesAndCurve) {
    MixInfo.Clip[0] = MixInfo.Clip[1] = nullptr;
    MixInfo.Quick = 0;
    MixSetup();
    MixInfo.FieldMode = 1;
    MixOperation = 1;
    ModuleFramesNumeric.value = 12;
    ChSetValue(MixChannel, 20);
    ChKey(MixChannel, 5, 1);
    MixSaveFromLibrary("look");
    MixInfo.FieldMode = 0;
    MixOperation = 0;
    ModuleFramesNumeric.value = 3;
    MixResetChannel(1);
    char name[LIBRARY_PATH_SIZE] = "look";
    MixLoadFromLibrary(name);
    EXPECT_STREQ(name, "Untitled");
    EXPECT_EQ(MixInfo.FieldMode, 1);
    EXPECT_EQ(MixOperation, 1);
    EXPECT_EQ(ModuleFramesNumeric.value, 12);
    EXPECT_NEAR(ChGetInterpolatedValue(MixChannel, 5), 20, 1e-4);
}

} // namespace
