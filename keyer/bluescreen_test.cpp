// A blue-screen plate drawn by ImageMagick, keyed from a saved setup: the matte is byte for byte
// what a numpy script written from the keying formulas gives (RGB and the channel key on the
// plate, YUV and HLS on the operators' converted pictures), and the blend result is within one
// level of pamcomp's alpha composite (of the samples as they are: -linear).
#include <gtest/gtest.h>

#include <fstream>

#include "channel/channel.h"
#include "ip/ipcolour.h"
#include "keyer/keycurves.h"
#include "keyer/keypipeline.h"
#include "keyer/keyprocess.h"
#include "keyer/keysetup.h"
#include "keyer/keystate.h"
#include "keyer/keytest.h"
#include "testsupport/testsupport.h"

namespace {

// Keys a synthetic blue-screen plate and compares the results with independent programs,
// exchanging pictures as PNM files in a temporary directory. The fixture draws the plate before
// each test; Check then saves a key setup, loads it into a fresh record, makes the matte and has a
// Python script key the same picture with the same numbers. The blend test instead fills the
// keyer's global buffers and tables by hand, renders a frame and lets pamcomp composite the same
// front, back and alpha. W and H must match the size given to the drawing command, because the
// readers take the picture size from them.
constexpr int W = 200, H = 150;
using testsupport::RunProgram;

// Takes the last W * H * channels bytes of the file as the samples, so the header is skipped
// whatever its length or comments: for RGB that is the final 90000 bytes.
std::vector<uint8_t> ReadPnm(const std::filesystem::path& p, int channels) {
    const std::string s = testsupport::ReadFile(p);
    const size_t n = (size_t)W * H * channels;
    EXPECT_GE(s.size(), n);
    return std::vector<uint8_t>(s.end() - (long)n, s.end());
}

void WritePnm(const std::filesystem::path& p, const uint8_t* data, int channels) {
    // P6 is binary RGB and P5 binary grey; the maximum of 255 means one byte a sample.
    std::string s =
        (channels == 3 ? "P6\n" : "P5\n") + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    s.append(reinterpret_cast<const char*>(data), (size_t)W * H * channels);
    testsupport::WriteFile(p, s);
}

// The fixture owns the temporary directory and the plate, so each test starts with its own files
// and a newly drawn picture.
struct Plate : testing::Test {
    testsupport::TempDir dir;
    std::vector<uint8_t> plate;
    void SetUp() override {
        const auto ppm = dir / "plate.ppm";
        // A blue field, a skin-coloured disc of radius 45 and a bluish rectangle, with noise from
        // a fixed seed so that the plate can be repeated. A failure here is fatal, and the test
        // body is then not run.
        ASSERT_EQ(RunProgram({"/usr/bin/convert",
                              "-size",
                              "200x150",
                              "xc:rgb(25,45,190)",
                              "-fill",
                              "rgb(210,160,120)",
                              "-draw",
                              "circle 100,75 100,30",
                              "-fill",
                              "rgb(90,110,170)",
                              "-draw",
                              "rectangle 10,100 60,140",
                              "-seed",
                              "7",
                              "-attenuate",
                              "0.4",
                              "+noise",
                              "Gaussian",
                              "-depth",
                              "8",
                              ppm.string()}),
                  0);
        plate = ReadPnm(ppm, 3);
    }
    // Keys the picture with a record loaded from a saved setup; the numpy script keys the
    // picture it is given with the same numbers.
    void Check(int method, const float key[3], const char* name, const uint8_t* keyed) {
        const float tl = 18, th = 22, sl = 40, sh = 35, gain = 120, lift = -10;
        const std::string setup = (dir / "blue.key").string();
        {
            // This record lives only in the inner block: the one used for keying below gets its
            // values through the file alone, so a field lost in saving or loading shows up as a
            // different matte.
            KeyRec r;
            r->keyRange = method;
            // The channel key has no key colour or tolerances to set; it takes the softness and
            // chanMore below.
            if (method != KEY_CHANNEL) {
                KeyFlags(r, method)->keySet = 1;
                KeySpaceChannels* s = KeySpace(r, method);
                for (int l = 0; l < 3; l++) {
                    ChSetValue(s->key[l], key[l]);
                    ChSetValue(s->lowTol[l], tl), ChSetValue(s->highTol[l], th);
                    ChSetValue(s->lowSoft[l], sl), ChSetValue(s->highSoft[l], sh);
                }
            }
            ChSetValue(r->chanSoftness, 80);
            r->chanMore = 1;
            ChSetValue(r->gain, gain);
            ChSetValue(r->lift, lift);
            ASSERT_EQ(KeySaveSetup(r, setup.c_str()), 1);
        }
        KeyRec r;
        ASSERT_EQ(KeyLoadSetup(r, setup.c_str()), 1) << KeySetupErrorText();
        std::vector<uint8_t> work1(W * H * 3), work2(W * H * 3), matte(W * H * 2);
        // The keyer is given the RGB plate for every method, while the script gets the picture
        // already converted to the method's space. Equal mattes therefore also cover the keyer's
        // own conversion.
        KeyProcessMatte(r, plate.data(), work1.data(), work2.data(), matte.data(), 1, 1);
        // Only the first W * H bytes of the matte buffer are the picture compared, one byte a
        // pixel.
        WritePnm(dir / "keyer.pgm", matte.data(), 1);
        WritePnm(dir / "keyed.ppm", keyed, 3);
        // Indexed by method, so the order has to follow the values of the KEY_ constants.
        const char* names[4] = {"rgb", "yuv", "hls", "chan"};
        std::vector<std::string> argv{"/usr/bin/python3",
                                      (testsupport::SourceDir() / "keyer/tests/keyref.py").string(),
                                      (dir / "keyed.ppm").string(), names[method]};
        // The script reads its arguments by position. std::to_string writes six decimals, which
        // carries these whole numbers exactly.
        for (float v : {key[0], key[1], key[2], tl, th, sl, sh, gain, lift})
            argv.push_back(std::to_string(v));
        // The 80 repeats the softness set in the record above; the two have to change together.
        if (method == KEY_CHANNEL) argv.insert(argv.end(), {"2", "1", "80"});
        argv.push_back((dir / "numpy.pgm").string());
        std::string out;
        ASSERT_EQ(RunProgram(argv, &out), 0) << out;
        const auto ours = ReadPnm(dir / "keyer.pgm", 1), theirs = ReadPnm(dir / "numpy.pgm", 1);
        // partial counts the pixels strictly between 0 and 255. Without that check a matte of hard
        // edges could agree and leave the softness untested.
        int differ = 0, partial = 0;
        for (int i = 0; i < W * H; i++) {
            differ += ours[i] != theirs[i];
            partial += ours[i] > 0 && ours[i] < 255;
        }
        EXPECT_EQ(differ, 0) << name;
        EXPECT_GT(partial, 100) << name << ": the noise gives soft edges to compare";
    }
};

TEST_F(Plate, RgbAndChannelKeyEqualNumpy) {
    KeyEnv env(8, W, H, 0);
    const float blue[3] = {25, 45, 190};
    Check(KEY_RGB, blue, "rgb", plate.data());
    Check(KEY_CHANNEL, blue, "channel key", plate.data());
}

TEST_F(Plate, YuvAndHlsEqualNumpyOnTheConvertedPictures) {
    KeyEnv env(8, W, H, 0);
    std::vector<uint8_t> yuv(W * H * 3), hls(W * H * 3);
    IP_RGB_to_YUV_Init();
    IP_RGB_to_YUV_Buffer(plate.data(), 3, yuv.data(), 5);
    IP_RGB_to_HLS_Init();
    IP_RGB_to_HLS_Buffer(plate.data(), 3, hls.data(), 4);
    int y, u, v, h, l, s;
    // The key colour goes through the same conversion as the picture, so the key lies where the
    // plate's blue field lies in that space.
    IP_RGB_to_YUV_Pixel(25, 45, 190, &y, &u, &v);
    IP_RGB_to_HLS_Pixel(25, 45, 190, &h, &l, &s);
    const float yuvKey[3] = {(float)y, (float)u, (float)v},
                hlsKey[3] = {(float)h, (float)l, (float)s};
    Check(KEY_YUV, yuvKey, "yuv", yuv.data());
    Check(KEY_HLS, hlsKey, "hls", hls.data());
}

TEST_F(Plate, BlendResultIsPamcompsComposite) {
    KeyEnv env(8, W, H, 0);
    KeyRec r;
    r->keyRange = KEY_RGB;
    r->rgbFlags.keySet = 1;
    const float key[3] = {25, 45, 190};
    for (int l = 0; l < 3; l++) {
        ChSetValue(r->rgb.key[l], key[l]);
        ChSetValue(r->rgb.lowTol[l], 20), ChSetValue(r->rgb.highTol[l], 20);
        ChSetValue(r->rgb.lowSoft[l], 40), ChSetValue(r->rgb.highSoft[l], 40);
    }
    std::vector<uint8_t> back(W * H * 3), frontOut(W * H * 4), backOut(W * H * 4), matte(W * H * 2),
        result(W * H * 3), display(W * H * 3);
    // A ramp across in red and down in green over a constant blue: i = 201 is column 1 of row 1
    // and gives (1, 1, 90). The largest values, 199 and 149, fit a byte. A shifted or flipped
    // background would change the composite.
    for (int i = 0; i < W * H; i++)
        back[i * 3] = (uint8_t)(i % W), back[i * 3 + 1] = (uint8_t)(i / W), back[i * 3 + 2] = 90;
    // The buffers are global, so they are emptied first and no pointer from earlier work stays
    // behind. The vectors they point into have to live until the frame is rendered.
    KeyBuf = KeyBuffers{};
    // The plate serves both as the picture to key from and as the foreground to blend.
    KeyBuf.keyIn = plate.data();
    KeyBuf.rawFront = plate.data();
    KeyBuf.rawBack = back.data();
    KeyBuf.frontOut = frontOut.data();
    KeyBuf.backOut = backOut.data();
    KeyBuf.result = result.data();
    KeyBuf.display = display.data();
    KeyBindMatte(matte.data());
    KeyRun.indirect = 0;
    KeyRun.useMatteCurves = 1;
    KeyExpandToRGBA(backOut.data(), back.data(), 0, 0);
    // Only this step is handed the record; the calls after it take no arguments and work from
    // global state. The record has to be complete and the buffers bound before this point, and the
    // rendering comes last.
    KeySampleMatteCurves(r);
    KeyUpdateRangeTables();
    KeyUpdateLevelTable();
    KeyRaiseAllMarks();
    KeyRenderFrame();
    std::vector<uint8_t> alpha(W * H);
    // The alpha is the fourth byte of each RGBA front pixel, so pamcomp blends with the alpha that
    // the rendering itself put out.
    for (int i = 0; i < W * H; i++)
        alpha[i] = frontOut[i * 4 + 3];
    WritePnm(dir / "front.ppm", plate.data(), 3);
    WritePnm(dir / "back.ppm", back.data(), 3);
    WritePnm(dir / "alpha.pgm", alpha.data(), 1);
    std::string out;
    // The shell is needed for the redirection, as pamcomp writes its picture to standard output.
    // The front is named first because pamcomp lays its first picture over the second.
    ASSERT_EQ(RunProgram({"/bin/sh", "-c",
                          "/usr/bin/pamcomp -linear -alpha=" + (dir / "alpha.pgm").string() + " " +
                              (dir / "front.ppm").string() + " " + (dir / "back.ppm").string() +
                              " > " + (dir / "pam.ppm").string()},
                         &out),
              0)
        << out;
    const auto pam = ReadPnm(dir / "pam.ppm", 3);
    int worst = 0, partial = 0;
    for (int i = 0; i < W * H * 3; i++)
        worst = std::max(worst, std::abs(pam[i] - result[i]));
    for (uint8_t a : alpha)
        partial += a > 0 && a < 255;
    // One level leaves room for different rounding: a front of 210 over a back of 90 at alpha 128
    // is about 150.2, which two programs may bring to 150 or 151.
    EXPECT_LE(worst, 1);
    EXPECT_GT(partial, 100);
}

} // namespace
