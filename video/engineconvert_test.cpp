// The engine's conversions checked against ffmpeg: the GL 4:2:2-to-RGB conversion of a UYVY
// frame that ffmpeg made from an ImageMagick test image equals ffmpeg's own BT.601 limited-range
// decoding of it within 2 levels, with the rows in reverse order; the playback converter's
// packing equals ffmpeg's encoding of the same RGB frame the same way.
#include <gtest/gtest.h>
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinit.h"
#include "ip/ipuyvy.h"
#include "testsupport/testsupport.h"
#include "video/enginegltest.h"
#include "video/engineio.h"
#include "video/videosettings.h"


#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 64, H = 48;

class EngineConvert : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.ok); }
    std::string Run(const std::vector<std::string>& argv) {
        std::string out;
        EXPECT_EQ(testsupport::RunProgram(argv, &out), 0) << out;
        return out;
    }
    // A test picture as packed RGB, top row first, made by ImageMagick.
    std::string Picture() {
        const std::string ppm = (dir / "rose.ppm").string(), rgb = (dir / "rose.rgb").string();
        Run({"convert", "rose:", "-resize", std::to_string(W) + "x" + std::to_string(H) + "!",
             ppm});
        Run({"convert", ppm, "-depth", "8", "rgb:" + rgb});
        return testsupport::ReadFile(rgb);
    }
    std::string Ffmpeg(const std::string& from, const char* inFmt, const char* outFmt) {
        const std::string in = (dir / "in.raw").string(), out = (dir / "out.raw").string();
        testsupport::WriteFile(in, from);
        Run({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", inFmt, "-s",
             std::to_string(W) + "x" + std::to_string(H), "-i", in, "-sws_flags",
             "neighbor+accurate_rnd+bitexact+full_chroma_int", "-f", "rawvideo", "-pix_fmt", outFmt,
             out});
        return testsupport::ReadFile(out);
    }
    // Largest difference between a and b, b's rows taken in reverse order.
    static int Worst(const std::string& a, const std::string& b, int rowBytes) {
        int worst = 0;
        for (int y = 0; y < H; ++y)
            for (int i = 0; i < rowBytes; ++i)
                worst =
                    std::max(worst, std::abs(int(uint8_t(a[size_t(y) * rowBytes + i])) -
                                             int(uint8_t(b[size_t(H - 1 - y) * rowBytes + i]))));
        return worst;
    }
    testsupport::TempDir dir;
    EngineGlWindow window{W + 16, H + 8}; // room beside the area, at an even column inside
};

TEST_F(EngineConvert, TheGlConversionOfUyvyEqualsFfmpegsWithTheRowsReversed) {
    const std::string rgb = Picture();
    ASSERT_EQ(rgb.size(), size_t(W) * H * 3);
    const std::string uyvy = Ffmpeg(rgb, "rgb24", "uyvy422");
    ASSERT_EQ(uyvy.size(), size_t(W) * H * 2);
    const std::string reference = Ffmpeg(uyvy, "uyvy422", "rgb24");
    for (int x : {0, 8}) { // the area's left edge on an even window column
        SCOPED_TRACE(x);
        std::string out(size_t(W) * H * 3, '\0');
        yuvogl_init(x, 4, W, H);
        yuvogl(uyvy.data(), out.data(), x, 4, W, H);
        yuvogl_uninit();
        EXPECT_LE(Worst(out, reference, W * 3), 2);
    }
}

TEST_F(EngineConvert, ThePlaybackPackingEqualsFfmpegsEncodingWithTheRowsReversed) {
    ClrSetDepth(8, 0);
    IP_UYVY_Conversion_Init();
    const std::string rgb = Picture();
    const std::string reference = Ffmpeg(rgb, "rgb24", "uyvy422");
    const int16_t savedW = FrameWidth, savedH = FrameHeight, savedX = VideoBufferX,
                  savedY = VideoBufferY;
    FrameWidth = W;
    FrameHeight = H;
    VideoBufferX = 0;
    VideoBufferY = 0;
    Ring in(W * H * 3, 2), out(W * H * 2, 2);
    std::memcpy(in.slots(), rgb.data(), rgb.size());
    ASSERT_EQ(in.valid(1), 0);
    RGB_to_UYVY_RingToRingIOHandler packer(1);
    RingQueryResultStruct ri, ro;
    ASSERT_EQ(in.query_valid(&ri), 0);
    ASSERT_EQ(out.query_free(&ro), 0);
    ASSERT_EQ(packer.ready(&in, &ri, &out, &ro), 0);
    EXPECT_EQ(packer.done, 1);
    EXPECT_EQ(in.counts().nValid, 0);
    EXPECT_EQ(out.counts().nValid, 1);
    EXPECT_LE(Worst(std::string(out.slots(), size_t(W) * H * 2), reference, W * 2), 2);
    FrameWidth = savedW;
    FrameHeight = savedH;
    VideoBufferX = savedX;
    VideoBufferY = savedY;
}

} // namespace
