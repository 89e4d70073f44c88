// Test signals: the bar and block widths, the layout of the bars at 8 and 12 bits, the noise
// generator against srand48/drand48 and against a script drawing the same sequence in pixel
// order on any number of processors, and the generated clips over a real framestore (black
// frames referring to the reserved frame, bars with and without their tone).
#include "batch/testsignal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "batch/processingpage.h"
#include "clip/MoAudio.h"
#include "clip/softclip.h"
#include "clip/timecode.h"
#include "colour/colorpicker.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/softedit.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"

namespace {

// The frame size the generators use, for the life of the object.
struct Size {
    int16_t w = FrameWidth, h = FrameHeight;
    Size(int width, int height, int bits = 8) {
        FrameWidth = int16_t(width);
        FrameHeight = int16_t(height);
        ClrSetDepth(bits, 0);
        ProcessInit();
    }
    ~Size() {
        FrameWidth = w;
        FrameHeight = h;
        ClrSetDepth(8, 0);
        ProcessInit();
    }
};

TEST(TestSignal, BarWidths) {
    struct Case {
        int width, k;
        std::vector<int> widths;
    } cases[] = {
        {720, 6, {120, 120, 120, 120, 120, 120}},
        {720, 8, {90, 90, 90, 90, 90, 90, 90, 90}},
        {1000, 8, {125, 125, 125, 125, 125, 125, 125, 125}},
        {724, 8, {90, 91, 90, 91, 90, 91, 90, 91}},
    };
    for (const Case& c : cases) {
        std::vector<int> w(c.k);
        ProcessBarWidths(c.width, c.k, w.data());
        EXPECT_EQ(w, c.widths) << c.width << " / " << c.k;
    }
}

// Bottom blocks in the first quarter of the rows, the bars above; 12-bit words hold the widened
// value x 16.
TEST(TestSignal, BarsLayout) {
    for (int bits : {8, 12}) {
        Size size(720, 486, bits);
        std::vector<uint8_t> f((size_t)720 * 486 * 3 * (bits == 12 ? 2 : 1));
        auto at = [&](int x, int y, int c) {
            const size_t i = ((size_t)y * 720 + x) * 3 + c;
            return bits == 12 ? reinterpret_cast<uint16_t*>(f.data())[i] >> 4 : f[i];
        };
        const int k = bits == 12 ? 16 : 1; // 255 -> 4095, 191 -> 3067
        ProcessSmpteBars(f.data(), 3);
        EXPECT_EQ(at(0, 120, 2), bits == 12 ? (55 << 4 | 55 >> 4) : 55) << "bottom row 120";
        EXPECT_EQ(at(0, 121, 0), bits == 12 ? 3067 : 191) << "first bar row 121";
        EXPECT_EQ(at(95, 300, 2), 0) << "the yellow bar";
        EXPECT_EQ(at(125, 50, 1), bits == 12 ? 4095 : 255) << "the white block";
        ProcessPalBars(f.data(), 6);
        EXPECT_EQ(at(719, 485, 0), 0);
        EXPECT_EQ(at(100, 10, 1), bits == 12 ? (225 << 4 | 225 >> 4) : 225);
        EXPECT_EQ(at(0, 200, 0), 255 * k + (bits == 12 ? 15 : 0));
    }
}

TEST(TestSignal, TheSequenceIsDrand48s) {
    srand48(71);
    ProcessSrand48(71);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(ProcessDrand48(), drand48()) << i;
    for (uint64_t n : {0u, 1u, 2u, 1000u, 123457u}) {
        ProcessSrand48(5);
        for (uint64_t i = 0; i < n; i++)
            ProcessDrand48();
        const uint64_t stepped = ProcessLcgState();
        ProcessSrand48(5);
        EXPECT_EQ(ProcessLcgJump(ProcessLcgState(), n), stepped) << n;
    }
}

// The same frame whatever the number of processors: the draws in pixel order, as the script
// draws them; the sequence goes on after the frame as after drawing it alone.
TEST(TestSignal, NoiseIsDrawnInPixelOrder) {
    const int w = 61, h = 37;
    testsupport::TempDir dir;
    ASSERT_EQ(0, testsupport::RunProgram(
                     {"python3", (testsupport::SourceDir() / "batch/testdata/noise.py").string(),
                      dir.path().string(), "9", std::to_string(w), std::to_string(h)}));
    for (int bits : {8, 12})
        for (int kind : {0, 1}) {
            Size size(w, h, bits);
            const std::string want = testsupport::ReadFile(
                dir / ("noise_" + std::to_string(bits) + "_" + std::to_string(kind) + ".raw"));
            for (int procs : {1, 2, 0}) {
                MpSession pool(procs);
                std::vector<uint8_t> f(want.size());
                ProcessSrand48(9);
                ProcessNoise(f.data(), kind);
                EXPECT_TRUE(std::string(f.begin(), f.end()) == want)
                    << bits << " bits, kind " << kind << ", " << procs << " processors";
                const uint64_t after = ProcessLcgState();
                ProcessSrand48(9);
                for (int i = 0; i < w * h * (kind ? 3 : 1); i++)
                    ProcessDrand48();
                EXPECT_EQ(after, ProcessLcgState());
            }
        }
}

TEST(TestSignalDeath, UnknownKind) {
    Size size(4, 4);
    std::vector<uint8_t> f(48);
    EXPECT_DEATH(ProcessNoise(f.data(), 2), "0, file processing.c");
}

// The page's tables exist for 8 and 12 bits a channel only (the depth is forced here: setting
// it refuses other depths itself).
TEST(TestSignalDeath, DepthsOtherThanEightOrTwelveStopAtStartUp) {
    for (int bits : {10, 16})
        EXPECT_DEATH(
            {
                _ClrBitPerChnl = bits;
                ProcessInit();
            },
            "0, file processing.c")
            << bits << " bits";
}

class ColorFrames : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        ProcessInit();
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        ReelInstallClipHooks();
        SoftEditInstallClipHooks();
        ProcessUserInterrupt = [] { return 0; };
    }
    void TearDown() override { ReelsClear(); }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* ColorFrames::store_ = nullptr;

TEST_F(ColorFrames, BlackRefersToTheReservedFrame) {
    const int free = getNbFreeFrames();
    ClipRecord* c = ProcessDoColorFrame(100, 0, ProcessRGB{0, 0, 0}, 1, -1, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Frames, 100);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(c->table[i].No, 9);
    EXPECT_EQ(getNbFreeFrames(), free);
    EXPECT_EQ(getSoftAudioClip(c->SoftClip), nullptr) << "a solid colour has no tone";
}

TEST_F(ColorFrames, BarsShareOneFrameAndCarryTheirTone) {
    const int free = getNbFreeFrames();
    ClipRecord* silent = ProcessDoColorFrame(10, 4, ProcessRGBOf(ColorFrameColor), 1, -1, 0);
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(getNbFreeFrames(), free - 1);
    EXPECT_EQ(getFrameRef(silent->table[0].No), 10);
    EXPECT_EQ(getSoftAudioClip(silent->SoftClip), nullptr);
    ClipRecord* toned = ProcessDoColorFrame(10, 5, ProcessRGBOf(ColorFrameColor), 1, -1, 3);
    ASSERT_NE(toned, nullptr);
    MoClip* tone = getSoftAudioClip(toned->SoftClip);
    ASSERT_NE(tone, nullptr);
    EXPECT_STREQ(getSoftAudioLabel(toned->SoftClip), "1kHz Tone");
    // count x channels x rate / fps samples of two bytes.
    const int fps = toned->fps > 0 ? toned->fps : FramesPerSecondNumeric.value;
    EXPECT_EQ(static_cast<MoAudio*>(tone)->getByteSize(), 2L * (10 * 2 * 48000 / fps));
}

// Noise frames on a framestore that fills mid-run: error 109 and a clip of the frames made.
TEST_F(ColorFrames, AFullFramestoreKeepsTheNoiseFramesMade) {
    std::vector<int> taken;
    while (getNbFreeFrames() > 2)
        taken.push_back(allocFreeFrame());
    int raised = 0;
    try {
        ProcessDoColorFrame(5, 1, ProcessRGBOf(ColorFrameColor), 1, -1, 0);
    } catch (const ErrorJump& j) {
        raised = j.number;
    }
    EXPECT_EQ(raised, 109);
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0]->Frames, 2);
    for (int f : taken)
        decFrameRef(f);
}

// The 1 kHz tone of a clip of bars, written to a WAV file: sox finds its frequency within 1 %
// and the length of count frames of samples.
TEST_F(ColorFrames, TheToneMeasuresAsItsFrequencyAndLength) {
    if (!std::filesystem::exists("/usr/bin/sox")) GTEST_SKIP() << "sox is not installed";
    ClipRecord* bars = ProcessDoColorFrame(25, 3, ProcessRGBOf(ColorFrameColor), 1, -1, 3);
    ASSERT_NE(bars, nullptr);
    auto* tone = static_cast<MoAudio*>(getSoftAudioClip(bars->SoftClip));
    ASSERT_NE(tone, nullptr);
    const AudioParams& a = tone->getParams();
    ASSERT_EQ(a.width, 2);
    std::string pcm;
    std::vector<int16_t> chunk(4096);
    for (int n; (n = tone->readSamples(chunk.data(), int(chunk.size() * 2))) > 0;)
        pcm.append(reinterpret_cast<const char*>(chunk.data()), size_t(n) * 2);
    const int fps = bars->fps > 0 ? bars->fps : FramesPerSecondNumeric.value;
    const long samples = 25L * a.channels * a.inputRate / fps;
    EXPECT_EQ(long(pcm.size() / 2), samples);

    // A canonical 16-bit PCM WAV header, little-endian fields.
    std::string wav;
    auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(uint32_t(36 + pcm.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(uint16_t(a.channels));
    u32(uint32_t(a.inputRate));
    u32(uint32_t(a.inputRate * a.channels * 2));
    u16(uint16_t(a.channels * 2));
    u16(16);
    wav += "data";
    u32(uint32_t(pcm.size()));
    wav += pcm;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "tone.wav", wav);
    std::string out;
    ASSERT_EQ(
        testsupport::RunProgram({"/bin/sh", "-c", "exec /usr/bin/sox \"$0\" -n remix 1 stat 2>&1",
                                 (dir / "tone.wav").string()},
                                &out),
        0)
        << out;
    auto field = [&](const std::string& name) {
        const size_t at = out.find(name);
        EXPECT_NE(at, std::string::npos) << name << " in " << out;
        return at == std::string::npos ? 0.0 : std::atof(out.c_str() + out.find(':', at) + 1);
    };
    EXPECT_NEAR(field("Rough   frequency"), 1000.0, 10.0) << out;
    // The first channel alone (sox measures the interleaved channels as one signal).
    EXPECT_EQ(long(field("Samples read")), samples / a.channels) << out;
}

TEST_F(ColorFrames, NoiseFramesAreNewFrames) {
    const int free = getNbFreeFrames();
    ClipRecord* c = ProcessDoColorFrame(3, 2, ProcessRGBOf(ColorFrameColor), 1, -1, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Frames, 3);
    EXPECT_EQ(getNbFreeFrames(), free - 3);
    EXPECT_NE(ClipStoreForTest::Read(c, 0), ClipStoreForTest::Read(c, 1));
}

// The colour boxes through their rows: a tap takes the box's colour, also into the picker; a
// hold stores the solid colour, the picker's colour first while a colour is being picked.
TEST(ColorFrameBoxes, ATapTakesTheBoxAndAHoldStoresTheColour) {
    Size size(16, 8);
    auto row = [](const char* name) {
        for (MenuFunctionRecord* f = ProcessingMenuFunctions; f->type != MENU_TYPE_END; f++)
            if (std::string(f->name) == name) return f;
        return static_cast<MenuFunctionRecord*>(nullptr);
    };
    ASSERT_NE(row("ColorFrameColor"), nullptr);
    EXPECT_EQ(row("ColorFrameColor")->value, &ColorFrameColor);
    const MenuDeviceTable device = MenuDevice;
    const int holdMs = ProcessColorBoxHoldMs;
    ProcessColorBoxHoldMs = 20;
    static int reads;
    auto press = [&](int box, bool hold) {
        MenuFunctionRecord* f = row(("ColorFrameBox" + std::to_string(box)).c_str());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->value, &ColorFrameBox[box]);
        reads = 0;
        MenuDevice.penRead =
            hold ? +[] { return ++reads, 100; } : +[] { return ++reads > 1 ? 0 : 100; };
        PickFunction = f;
        f->action();
        PickFunction = nullptr;
    };
    auto rgb = [](ProcessColour c) { return std::vector<int>{c.r, c.g, c.b}; };

    press(5, false); // red
    EXPECT_EQ(rgb(ColorFrameColor), (std::vector<int>{255, 0, 0}));
    uint32_t w[2];
    ColorPickerGetColor(w);
    EXPECT_EQ(w[0], 255u << 16);
    EXPECT_EQ(w[1] >> 16, 0u);
    EXPECT_LE(reads, 3) << "a tap answers when the pen lifts";

    press(0, true); // white box now holds red
    EXPECT_EQ(rgb(ColorFrameBox[0]), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(ColorFrameColor), (std::vector<int>{255, 0, 0}));

    // While a colour is picked, a hold takes the picker's colour first.
    ColorPickerColour picked = {1, 2, 3, 0};
    int32_t active = 0;
    ColorPickerInit(&picked, &active, nullptr);
    ColorPickerSetColor(10u << 16 | 20u, 30u << 16);
    press(7, true);
    ColorPickerAbort();
    EXPECT_EQ(rgb(ColorFrameBox[7]), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(rgb(ColorFrameColor), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(rgb(ColorFrameBox[6]), (std::vector<int>{0, 0, 255})) << "other boxes unchanged";

    // A solid clip in the taken colour.
    ProcessColorFrameBox(2, false); // cyan
    EXPECT_EQ(rgb(ColorFrameColor), (std::vector<int>{0, 255, 255}));
    MenuDevice = device;
    ProcessColorBoxHoldMs = holdMs;
}

} // namespace
