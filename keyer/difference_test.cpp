// The difference matte: its tables (tolerance, softness, switches, gain and lift), the RGB
// matte against netpbm's difference and channel maximum, the composite against pamcomp, the YUV
// controls on their own components, and the setup files (units across depths, older versions,
// refused and damaged files that change nothing).
#include "keyer/difference.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "keyer/keytest.h"
#include "menu/menu.h"
#include "platform/byteorder.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int DiffW = 64, DiffH = 48;

struct Buffers {
    std::vector<uint16_t> b[8];
    Buffers() {
        for (auto& v : b)
            v.assign(size_t(DiffW) * DiffH * 3, 0);
        DifferenceBuf = {b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data(),
                         b[5].data(), b[6].data(), b[7].data(), nullptr};
    }
    ~Buffers() { DifferenceBuf = {}; }
    uint8_t* Bytes(int i) { return reinterpret_cast<uint8_t*>(b[i].data()); }
};

void Defaults(int space) {
    DifferenceSpace = space;
    DifferenceShow = DIFF_SHOW_RESULT;
    for (int c = 0; c < 6; c++) {
        DifferenceSwitch[c] = 1;
        DifferenceTolerance[c].value = 0;
        DifferenceSoftness[c].value = ClrGetLmt();
    }
    for (int s = 0; s < 2; s++)
        DifferenceGain[s].value = 100, DifferenceLift[s].value = 0;
}

void Build() {
    DifferenceBuildMatteTables();
    DifferenceBuildGainTable();
}

// The 8-bit matte samples (buffer 2) that are not the largest of the pixel's three table
// entries through the gain table (front in buffer 0, back in 1).
int MattesOffTheTables(Buffers& b) {
    int wrong = 0;
    for (int i = 0; i < DiffW * DiffH; i++) {
        int m = 0;
        for (int c = 0; c < 3; c++)
            m = std::max(m, DifferenceMatteEntry(c, int(b.Bytes(0)[i * 3 + c]) -
                                                        int(b.Bytes(1)[i * 3 + c])));
        for (int c = 0; c < 3; c++)
            wrong += b.Bytes(2)[i * 3 + c] != DifferenceGainEntry(m);
    }
    return wrong;
}

TEST(DifferenceTables, ToleranceSoftnessSwitchesGainAndLift) {
    KeyEnv env(8, DiffW, DiffH, 1);
    Defaults(DIFF_RGB);
    for (int c : {DIFF_G, DIFF_B})
        DifferenceSwitch[c] = 0;
    DifferenceTolerance[DIFF_R].value = 10;
    DifferenceSoftness[DIFF_R].value = 20;
    Build();
    for (auto [d, m] : {std::pair{0, 0},
                        {5, 0},
                        {10, 0},
                        {-10, 0},
                        {20, 127},
                        {-20, 127},
                        {30, 255},
                        {31, 255},
                        {255, 255}})
        EXPECT_EQ(DifferenceMatteEntry(0, d), m) << d;
    // A channel switched off never raises the matte.
    EXPECT_EQ(DifferenceMatteEntry(1, 200), 0);
    // All off: 0 before gain and lift, so a lift of 50 gives 50 everywhere.
    DifferenceSwitch[DIFF_R] = 0;
    DifferenceLift[DIFF_RGB].value = 50;
    Build();
    EXPECT_EQ(DifferenceMatteEntry(0, 200), 0);
    EXPECT_EQ(DifferenceGainEntry(0), 50);
    // Softness 0: a hard step.
    DifferenceSwitch[DIFF_R] = 1;
    DifferenceSoftness[DIFF_R].value = 0;
    DifferenceLift[DIFF_RGB].value = -10;
    DifferenceGain[DIFF_RGB].value = 200;
    Build();
    EXPECT_EQ(DifferenceMatteEntry(0, 10), 0);
    EXPECT_EQ(DifferenceMatteEntry(0, 11), 255);
    EXPECT_EQ(DifferenceGainEntry(100), 180);
    EXPECT_EQ(DifferenceGainEntry(5), 0);
    EXPECT_EQ(DifferenceGainEntry(200), 255);
    // The YUV gain and lift belong to YUV.
    DifferenceSpace = DIFF_YUV;
    Build();
    EXPECT_EQ(DifferenceGainEntry(100), 100);
}

// In YUV the converted buffer holds V, Y, U: each control acts on its own component.
TEST(DifferenceTables, YuvControlsActOnTheirOwnComponents) {
    KeyEnv env(8, DiffW, DiffH, 1);
    Defaults(DIFF_YUV);
    DifferenceSwitch[DIFF_U] = DifferenceSwitch[DIFF_V] = 0;
    DifferenceSoftness[DIFF_Y].value = 0;
    Build();
    EXPECT_EQ(DifferenceMatteEntry(1, 5), 255); // Y, the second slot
    EXPECT_EQ(DifferenceMatteEntry(0, 5), 0);   // V
    EXPECT_EQ(DifferenceMatteEntry(2, 5), 0);   // U
    Defaults(DIFF_YUV);
    DifferenceTolerance[DIFF_V].value = 40;
    DifferenceSoftness[DIFF_V].value = 0;
    Build();
    EXPECT_EQ(DifferenceMatteEntry(0, 40), 0);
    EXPECT_EQ(DifferenceMatteEntry(0, 41), 255);
    EXPECT_EQ(DifferenceMatteEntry(2, 41), 41);
}

struct Pictures : testing::Test {
    testsupport::TempDir dir;
    std::string Ppm(const uint8_t* p, int channels) {
        return std::string(channels == 3 ? "P6\n" : "P5\n") + std::to_string(DiffW) + " " +
               std::to_string(DiffH) + "\n255\n" +
               std::string(reinterpret_cast<const char*>(p), size_t(DiffW) * DiffH * channels);
    }
    std::vector<uint8_t> Pixels(const std::string& file, int channels) {
        const std::string s = testsupport::ReadFile(dir / file);
        const size_t n = size_t(DiffW) * DiffH * channels;
        EXPECT_GE(s.size(), n);
        return std::vector<uint8_t>(s.end() - long(n), s.end());
    }
    int Run(const std::string& shell) {
        return testsupport::RunProgram(
            {"/bin/sh", "-c", "cd '" + dir.path().string() + "' && " + shell});
    }
    static void Paint(uint8_t* p, int seed) {
        for (int i = 0; i < DiffW * DiffH * 3; i++)
            p[i] = uint8_t((i * 37 + seed * 101 + (i / 7) * seed) % 256);
    }
};

TEST_F(Pictures, TheRgbMatteIsTheLargestChannelDifference) {
    KeyEnv env(8, DiffW, DiffH, 2);
    Buffers b;
    Paint(b.Bytes(0), 1);
    Paint(b.Bytes(1), 2);
    Defaults(DIFF_RGB);
    Build();
    DifferenceComputeMatte();
    testsupport::WriteFile(dir / "a.ppm", Ppm(b.Bytes(0), 3));
    testsupport::WriteFile(dir / "b.ppm", Ppm(b.Bytes(1), 3));
    ASSERT_EQ(Run("pamarith -difference a.ppm b.ppm > d.ppm && "
                  "pamchannel -infile d.ppm 0 > r.pam && pamchannel -infile d.ppm 1 > g.pam && "
                  "pamchannel -infile d.ppm 2 > b.pam && pamarith -maximum r.pam g.pam > rg.pam && "
                  "pamarith -maximum rg.pam b.pam > m.pam"),
              0);
    const std::vector<uint8_t> want = Pixels("m.pam", 1);
    int differ = 0;
    for (int i = 0; i < DiffW * DiffH; i++)
        for (int c = 0; c < 3; c++)
            differ += b.Bytes(2)[i * 3 + c] != want[size_t(i)];
    EXPECT_EQ(differ, 0);
    // Gain and lift after the largest channel, the gain positive or negative.
    for (auto [gain, lift] : {std::pair{200, -10}, {-100, 300}}) {
        SCOPED_TRACE(gain);
        DifferenceGain[DIFF_RGB].value = gain;
        DifferenceLift[DIFF_RGB].value = lift;
        DifferenceTolerance[DIFF_G].value = 30;
        Build();
        DifferenceComputeMatte();
        EXPECT_EQ(MattesOffTheTables(b), 0);
    }
    Defaults(DIFF_RGB);
    Build();
    DifferenceComputeMatte();
    // The composite of the front over the background through that matte is pamcomp's.
    Paint(b.Bytes(3), 3);
    DifferenceComposite(b.Bytes(4));
    std::vector<uint8_t> alpha(size_t(DiffW) * DiffH);
    for (int i = 0; i < DiffW * DiffH; i++)
        alpha[size_t(i)] = b.Bytes(2)[i * 3];
    testsupport::WriteFile(dir / "bg.ppm", Ppm(b.Bytes(3), 3));
    testsupport::WriteFile(dir / "alpha.pgm", Ppm(alpha.data(), 1));
    ASSERT_EQ(Run("pamcomp -linear -alpha=alpha.pgm a.ppm bg.ppm > c.ppm"), 0);
    const std::vector<uint8_t> comp = Pixels("c.ppm", 3);
    int worst = 0;
    for (size_t i = 0; i < comp.size(); i++)
        worst = std::max(worst, std::abs(int(comp[i]) - int(b.Bytes(4)[i])));
    EXPECT_LE(worst, 1);
}

// The 8-bit matte is every pixel's largest table entry through the gain table, whatever the
// ramp: softness not dividing the range, a hard step, a wide ramp, switched-off channels,
// tolerances at the top, negative gains, lifts past the range; every difference appears.
TEST(DifferenceMatte, EightBitsFollowTheTablesForEveryRamp) {
    KeyEnv env(8, DiffW, DiffH, 3);
    Buffers b;
    for (int i = 0; i < DiffW * DiffH * 3; i++) {
        b.Bytes(0)[i] = uint8_t(i * 7 % 256);
        b.Bytes(1)[i] = uint8_t((i / 3) * 13 % 256);
    }
    struct Case {
        int tolerance, softness, switchG, gain, lift;
    } cases[] = {{0, 7, 1, 100, 0},    {20, 0, 1, 100, 0},      {3, 1000, 1, 100, 0},
                 {10, 3, 0, 100, 0},   {255, 40, 1, 100, 0},    {5, 11, 1, -250, 17},
                 {0, 255, 1, 33, -17}, {40, 9, 1, 10000, -9999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tolerance << " " << c.softness << " " << c.gain);
        Defaults(DIFF_RGB);
        for (int ch : {DIFF_R, DIFF_G, DIFF_B}) {
            DifferenceTolerance[ch].value = c.tolerance + ch;
            DifferenceSoftness[ch].value = c.softness * (ch + 1) / 2;
        }
        DifferenceSwitch[DIFF_G] = c.switchG;
        DifferenceGain[DIFF_RGB].value = c.gain;
        DifferenceLift[DIFF_RGB].value = c.lift;
        Build();
        DifferenceComputeMatte();
        EXPECT_EQ(MattesOffTheTables(b), 0);
    }
}

// At 12 bits the composite keeps the low bits a trip through 8 bits would lose.
TEST(DifferenceComposite, KeepsTwelveBits) {
    KeyEnv env(12, DiffW, DiffH, 1);
    Buffers b;
    for (size_t i = 0; i < b.b[0].size(); i++) {
        b.b[0][i] = uint16_t(((i * 13) % 4096) << 4);
        b.b[2][i] = uint16_t(4095 << 4);
    }
    DifferenceComposite(b.b[4].data());
    EXPECT_EQ(b.b[4], b.b[0]);
}

// ---- Setup files --------------------------------------------------------------------------------

struct Setups : testing::Test {
    TestHome home;
    testsupport::TempDir dir;
    std::string path = (dir / "s.diff").string();
    void SetUp() override {
        ErrorInit();
        MessageInit();
    }
    void TearDown() override { ClrSetDepth(8, 0); }
    static void Twelve() {
        ClrSetDepth(12, 0);
        for (int c = 0; c < 6; c++)
            DifferenceTolerance[c].maximum = 4095, DifferenceSoftness[c].maximum = 16000;
    }
    static int Raised(const std::string& p) {
        try {
            DifferenceLoadSetup(p.c_str());
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return 0;
    }
    // A file as the writer makes it, with the header's version and body fields changed.
    std::string File(float version, float tol, float soft, float lift) {
        std::string f(1220, '\0');
        platform::PutBE16(f.data(), 0xFBF2);
        platform::PutBEFloat(f.data() + 4, version);
        char* b = f.data() + 104;
        for (int c = 0; c < 6; c++) {
            platform::PutBE32(b + 4 + 4 * c, 1);
            platform::PutBEFloat(b + 28 + 4 * c, tol);
            platform::PutBEFloat(b + 52 + 4 * c, soft);
        }
        platform::PutBE32(b + 76, 100);
        platform::PutBE32(b + 80, 100);
        platform::PutBEFloat(b + 84, lift);
        platform::PutBEFloat(b + 88, lift);
        return f;
    }
};

TEST_F(Setups, UnitsCarryAcrossDepths) {
    ClrSetDepth(8, 0);
    Defaults(DIFF_RGB);
    DifferenceTolerance[DIFF_G].value = 51;
    DifferenceSoftness[DIFF_G].value = 255;
    DifferenceGain[DIFF_YUV].value = -250;
    DifferenceLift[DIFF_RGB].value = 17;
    DifferenceLift[DIFF_YUV].value = -17;
    DifferenceSwitch[DIFF_U] = 0;
    DifferenceWriteSetup(path.c_str());
    const std::string f = testsupport::ReadFile(path);
    ASSERT_EQ(f.size(), 1220u);
    EXPECT_EQ(uint8_t(f[0]), 0xFB);
    EXPECT_EQ(uint8_t(f[1]), 0xF2);
    EXPECT_FLOAT_EQ(platform::GetBEFloat(f.data() + 4), 3.6f);
    EXPECT_FLOAT_EQ(platform::GetBEFloat(f.data() + 104 + 28 + 4), 0.2f);
    EXPECT_FLOAT_EQ(platform::GetBEFloat(f.data() + 104 + 52 + 4), 1.0f);

    Defaults(DIFF_YUV);
    EXPECT_EQ(Raised(path), 0);
    EXPECT_EQ(DifferenceSpace, DIFF_RGB);
    EXPECT_EQ(DifferenceTolerance[DIFF_G].value, 51);
    EXPECT_EQ(DifferenceSoftness[DIFF_G].value, 255);
    EXPECT_EQ(DifferenceGain[DIFF_YUV].value, -250);
    EXPECT_EQ(DifferenceLift[DIFF_RGB].value, 17);
    EXPECT_EQ(DifferenceLift[DIFF_YUV].value, -17); // rounded away from zero, not toward it
    EXPECT_EQ(DifferenceSwitch[DIFF_U], 0);

    Twelve();
    EXPECT_EQ(Raised(path), 0);
    EXPECT_EQ(DifferenceTolerance[DIFF_G].value, 819);
    EXPECT_EQ(DifferenceSoftness[DIFF_G].value, 4095);
    EXPECT_EQ(DifferenceGain[DIFF_YUV].value, -250);
}

TEST_F(Setups, OlderVersionsHoldEightBitLevels) {
    testsupport::WriteFile(path, File(3.0f, 51.0f, 255.0f, -17.0f));
    ClrSetDepth(8, 0);
    EXPECT_EQ(Raised(path), 0);
    EXPECT_EQ(DifferenceTolerance[DIFF_R].value, 51);
    EXPECT_EQ(DifferenceSoftness[DIFF_R].value, 255);
    EXPECT_EQ(DifferenceLift[DIFF_RGB].value, -17);
    Twelve();
    EXPECT_EQ(Raised(path), 0);
    EXPECT_EQ(DifferenceTolerance[DIFF_R].value, 819);
    EXPECT_EQ(DifferenceSoftness[DIFF_R].value, 4095);
}

// Refused files: the numbered error, and every setting as it was.
TEST_F(Setups, RefusedFilesChangeNothing) {
    ClrSetDepth(8, 0);
    const std::string good = File(3.6f, 0.5f, 0.5f, 0.1f);
    std::string magic = good, nan = good;
    magic[1] = 0x00;
    platform::PutBEFloat(nan.data() + 104 + 52, std::nanf(""));
    const struct {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"newer version", File(3.7f, 0.5f, 0.5f, 0.1f), 501},
        {"wrong magic", magic, 500},
        {"short", good.substr(0, 700), 505},
        {"header only", good.substr(0, 104), 505},
        {"not a number", nan, 505},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults(DIFF_YUV);
        DifferenceTolerance[DIFF_B].value = 33;
        testsupport::WriteFile(path, c.bytes);
        EXPECT_EQ(Raised(path), c.error);
        EXPECT_EQ(DifferenceTolerance[DIFF_B].value, 33);
        EXPECT_EQ(DifferenceSpace, DIFF_YUV);
        EXPECT_EQ(DifferenceLift[DIFF_RGB].value, 0);
    }
    EXPECT_NE(Raised((dir / "missing.diff").string()), 0);
    // A version just below the current one reads in the current units.
    testsupport::WriteFile(path, File(3.59995f, 0.2f, 1.0f, 0));
    EXPECT_EQ(Raised(path), 0);
    EXPECT_EQ(DifferenceTolerance[DIFF_R].value, 51);
}

} // namespace

// ---- The page over the framestore ---------------------------------------------------------------

class DifferencePage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        DifferenceInit();
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        ModuleDdr = {};
        RolesClear();
        Defaults(DIFF_RGB);
        DifferenceClipMode = 0;
    }
    void TearDown() override {
        ModuleDdr = {};
        MenuDevice.penRead = nullptr;
    }
    static void Roles(ClipRecord* front, ClipRecord* back, int frontFrame) {
        short reel, index;
        ASSERT_TRUE(ReelFindClip(front, &reel, &index));
        ASSERT_TRUE(RoleSet(ROLE_FRONT, reel, index, frontFrame));
        ASSERT_TRUE(ReelFindClip(back, &reel, &index));
        ASSERT_TRUE(RoleSet(ROLE_BACK, reel, index, 0));
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
    }
    static size_t Bytes() { return size_t(FrameWidth) * FrameHeight * 3; }
    static ClipStoreForTest* store_;
    static inline std::vector<int> Recorded;
};
ClipStoreForTest* DifferencePage::store_ = nullptr;

TEST_F(DifferencePage, AClipWithoutFramesIsRefusedByName) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 3, 1);
    ClipRecord* empty = ReelAllocateClip(1, 0, -1);
    ClipSetName(empty, "plate");
    Roles(front, empty, 0);
    try {
        DifferenceStart();
        ADD_FAILURE() << "entered with an empty clean plate";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 504);
    }
}

// Roles left by another page do not bind the page's buffers: before Select or Same the frame
// presses and Process are refused with 478, and a setup load's frame read and a redraw of the
// composite do nothing (the read used to go into a buffer no entry had bound).
TEST_F(DifferencePage, FramePressesBeforeEntryAreRefused) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 3, 1);
    ClipRecord* back = ClipStoreForTest::MakeClip(1, 3, 20);
    Roles(front, back, 0);
    DifferenceBuf = {};
    DifferenceFrame.value = 1;
    DifferenceFrames.value = 3;
    DifferenceShow = DIFF_SHOW_COMP;
    DifferenceLoadFrames();
    DifferenceDrawView();
    for (void (*press)() : {+[] { DifferenceSetFrame(2); }, +[] { DifferenceProcess(); }}) {
        try {
            press();
            ADD_FAILURE() << "a press went on without the page's buffers";
        } catch (const ErrorJump& j) {
            EXPECT_EQ(j.number, 478);
        }
    }
    EXPECT_EQ(DifferenceFrame.value, 1);
    EXPECT_EQ(DestinationClipPtr, nullptr);
}

// Frames 2 to 4 of the composite view into a new clip: each the composite of that frame's
// front over black through its matte; the recorder gets frames 1 to 3 as written; a back
// shorter than the front holds its last frame.
TEST_F(DifferencePage, ProcessWritesTheShownCompositeAndHoldsTheShorterClip) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 4, 3);
    ClipRecord* back = ClipStoreForTest::MakeClip(1, 2, 20);
    Roles(front, back, 1);
    DifferenceStart();
    EXPECT_EQ(DifferenceFrame.value, 2);
    EXPECT_EQ(DifferenceFrames.value, 4);
    DifferenceShow = DIFF_SHOW_COMP;
    DifferenceTolerance[DIFF_R].value = 20;
    DifferenceBuildMatteTables();
    Recorded.clear();
    ModuleDdr.recordFrame = [](void*, int f) {
        Recorded.push_back(f);
        return 1;
    };
    DifferenceProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 3);
    EXPECT_EQ(Recorded, (std::vector<int>{1, 2, 3}));
    std::vector<uint8_t> f(FrameBufferSize), b(FrameBufferSize), m(Bytes()), c(Bytes());
    const int L = 255;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        f = ClipStoreForTest::Read(front, 1 + i);
        b = ClipStoreForTest::Read(back, 1); // the back's last frame, held
        auto got = ClipStoreForTest::Read(out, i);
        int worst = 0;
        for (size_t p = 0; p < Bytes(); p += 3) {
            int mv = 0;
            for (int k = 0; k < 3; k++)
                mv = std::max(mv, DifferenceMatteEntry(k, int(f[p + k]) - int(b[p + k])));
            mv = DifferenceGainEntry(mv);
            for (int k = 0; k < 3; k++)
                worst = std::max(worst, std::abs(int(got[p + k]) - (f[p + k] * mv + L / 2) / L));
        }
        EXPECT_EQ(worst, 0);
    }
    // A pen press stops the next run after its first frame, with the error that says where.
    DifferenceFrame.value = 1;
    MenuDevice.penRead = [] { return 1; };
    try {
        DifferenceProcess();
        ADD_FAILURE();
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 786);
    }
    EXPECT_EQ(DestinationClipPtr->Frames, 1);
}

TEST(DifferenceTimeLine, OneFrameSitsAtTheLeftEdge) {
    EXPECT_EQ(DifferenceTimeLineMarker(1, 1, 20, 620), 20);
    EXPECT_EQ(DifferenceTimeLineMarker(10, 10, 20, 620), 617);
}
