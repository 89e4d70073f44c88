// Pictures, masks and stamps: loads centred or cropped as the frame asks, saves of the crop
// rectangle that ImageMagick and netpbm read back equal to the buffer, files written by
// ImageMagick (8 and 16 bits, with and without run-length) loaded equal to their pixels, and
// refused files leaving the buffers as they were.
#include "strokes/strokelibtest.h"

#include "paint/paintbuf.h"
#include "paint/paintmem.h"
#include "paint/paintpainters.h"
#include "paint/paintview.h"

#include <filesystem>
#include <random>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::WriteFile;

// Pixels of an image, top row first, three or four 8-bit samples.
struct Image {
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> data;
    // Rows are stored from the top but the paint buffers count from the bottom, so y is turned
    // over: in a 50-row image, y = 0 reads stored row 49.
    uint8_t At(int x, int yFromBottom, int c) const {
        return data[(size_t(height - 1 - yFromBottom) * width + x) * channels + c];
    }
};

Image Random(int w, int h, unsigned seed) {
    Image i{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
    // A fixed seed gives the same pixels in each run, so a failure can be repeated.
    std::mt19937 g(seed);
    for (auto& v : i.data)
        v = uint8_t(g());
    return i;
}

// A PPM of the image, made into an SGI file by ImageMagick with these options.
void Make(const Image& image, const std::string& path, std::vector<std::string> options) {
    const std::string ppm = path + ".ppm";
    // P6 is the binary PPM form: a text header with width, height and maximum, then raw RGB bytes.
    // The image must therefore have three channels.
    WriteFile(ppm, "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) +
                       "\n255\n" + std::string(image.data.begin(), image.data.end()));
    std::vector<std::string> argv = {"/usr/bin/convert", ppm};
    argv.insert(argv.end(), options.begin(), options.end());
    // The prefix makes ImageMagick write SGI whatever the file is called.
    argv.push_back("sgi:" + path);
    // A failed assertion leaves only this helper; the test that called it goes on.
    ASSERT_EQ(RunProgram(argv), 0);
}

// An SGI file as ImageMagick reads it, 8 bits a sample.
Image ReadMagick(const std::string& path, int channels) {
    Image i;
    i.channels = channels;
    std::string size;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The size is asked
    // for separately, as the raw output below has no header.
    EXPECT_EQ(RunProgram({"/usr/bin/identify", "-format", "%w %h", path}, &size), 0);
    sscanf(size.c_str(), "%d %d", &i.width, &i.height);
    const std::string raw = path + ".raw";
    EXPECT_EQ(RunProgram({"/usr/bin/convert", path, "-depth", "8",
                          (channels == 4 ? "rgba:" : "rgb:") + raw}),
              0);
    const std::string bytes = ReadFile(raw);
    i.data.assign(bytes.begin(), bytes.end());
    // Catches a channel count or depth other than the one asked for.
    EXPECT_EQ(i.data.size(), size_t(i.width) * i.height * channels);
    return i;
}

// The same file as netpbm's sgitopnm reads it.
Image ReadNetpbm(const std::string& path) {
    std::string ppm;
    EXPECT_EQ(RunProgram({"/usr/bin/sgitopnm", "-quiet", path}, &ppm), 0);
    Image i;
    int max = 0, n = 0;
    // %n stores how many characters the header took. One whitespace byte follows it, so samples
    // begin at n + 1.
    sscanf(ppm.c_str(), "P6 %d %d %d%n", &i.width, &i.height, &max, &n);
    const size_t samples = size_t(i.width) * i.height * 3;
    if (max == 255) {
        i.data.assign(ppm.begin() + n + 1, ppm.end());
    } else { // 16-bit samples, big-endian, scaled to 8 bits
        const auto* p = reinterpret_cast<const uint8_t*>(ppm.data()) + n + 1;
        // Rounds to nearest: with max 65535, sample 32768 gives (32768 * 255 + 32767) / 65535 =
        // 128. The bound needs both bytes of a sample to be present, so a truncated output ends
        // early and fails the size check.
        for (size_t k = 0; k < samples && n + 1 + 2 * k + 1 < ppm.size(); k++)
            i.data.push_back(uint8_t(((p[2 * k] << 8 | p[2 * k + 1]) * 255 + max / 2) / max));
    }
    EXPECT_EQ(i.data.size(), samples);
    return i;
}

// Points the paint globals at buffers owned by the fixture, a 720 by 486 frame and its mask. Each
// test starts at 8 bits with the mask off and the crop on the whole frame.
class PaintPictures : public PaintLibraryFiles {
protected:
    std::vector<uint8_t> destMemory, maskMemory;
    PaintBuffer dest{}, mask{};
    // These initialisers run when the fixture is constructed, before SetUp changes the globals, so
    // TearDown can put the earlier values back.
    LibraryHookTable savedLibrary = LibraryHooks;
    PaintBuffer* savedDest = PaintDestinationPBuf;
    PaintBuffer* savedMask = PaintMaskPBuf;

    void SetUp() override {
        PaintLibraryFiles::SetUp();
        LibraryHooks.altHeld = [] { return 1; }; // saves replace files without asking
        Buffers(8);
        MaskMode = PAINT_MASK_OFF;
    }
    void TearDown() override {
        // The globals must stop pointing at dest and mask before the fixture is destroyed along
        // with them.
        PaintDestinationPBuf = savedDest, PaintMaskPBuf = savedMask;
        LibraryHooks = savedLibrary;
        // A stamp loaded by one test would otherwise still be there for the next.
        p_free(&stampImagePtr);
        p_free(&stampResizeImagePtr);
        stampXSize = stampYSize = 0;
        MaskMode = PAINT_MASK_OFF;
        PaintLibraryFiles::TearDown();
    }
    // May be called again within a test to change depth; this discards the pixels and resets the
    // crop.
    void Buffers(int bits) {
        Depth(bits);
        const size_t bytes = size_t(720) * 486 * 4 * (bits == 8 ? 1 : 2);
        // Different fills for picture and mask, so a write to the wrong buffer shows. The headers
        // are set up afterwards, because assign may move the memory.
        destMemory.assign(bytes, 0x11);
        maskMemory.assign(bytes, 0x22);
        FrameHeaderInit(&dest.Fh, destMemory.data(), CLR_FMT_RGBA, bits, 720, 486);
        FrameHeaderInit(&mask.Fh, maskMemory.data(), CLR_FMT_RGBA, bits, 720, 486);
        PaintDestinationPBuf = &dest, PaintMaskPBuf = &mask;
        PaintCropLeftNumeric.value = 0, PaintCropRightNumeric.value = 719;
        PaintCropBottomNumeric.value = 0, PaintCropTopNumeric.value = 485;
    }
    // Channel c of a buffer's pixel, as an 8-bit value.
    static unsigned Px(const PaintBuffer& b, int x, int y, int c) {
        const uint8_t* p = FrameHeaderRow(&b.Fh, y) + size_t(x) * b.Fh.inc;
        if (b.Fh.depth == 8) return p[c];
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        // The high byte of the word: the fill 0x1111 gives 0x11, the same as at 8 bits.
        return v >> 8;
    }
    // Left, right, bottom, top, the order of the crop lists in the tests.
    std::vector<int> Crop() const {
        return {PaintCropLeftNumeric.value, PaintCropRightNumeric.value,
                PaintCropBottomNumeric.value, PaintCropTopNumeric.value};
    }
};

TEST_F(PaintPictures, PicturesAreCentredOnTheFrame) {
    struct Case {
        int w, h;
        std::vector<int> crop; // left, right, bottom, top
        // The first pixel compared, in the image (from) and on the frame (to). One of each pair is
        // zero: a small picture is moved on the frame, a large one is cut.
        int fromX, fromY, toX, toY;
    } cases[] = {
        {640, 480, {40, 679, 3, 482}, 0, 0, 40, 3},
        {1000, 600, {0, 719, 0, 485}, 140, 57, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const Image image = Random(c.w, c.h, unsigned(c.w));
        Make(image, Path("in.sgi"), {});
        // Refilled, as the case before has painted on it.
        destMemory.assign(destMemory.size(), 0x11);
        PaintLoadPicture(Path("in.sgi").c_str());
        EXPECT_EQ(Crop(), c.crop);
        EXPECT_EQ(CanvasModified, 1);
        const int w = std::min(c.w, 720), h = std::min(c.h, 486);
        // Mismatches are counted and checked once, so a broken load gives one message instead of
        // up to a million.
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int k = 0; k < 3; k++)
                    wrong +=
                        Px(dest, c.toX + x, c.toY + y, k) != image.At(c.fromX + x, c.fromY + y, k);
        EXPECT_EQ(wrong, 0);
        // Outside the placed picture the frame is as it was.
        if (c.toX > 0) {
            EXPECT_EQ(Px(dest, 0, 0, 0), 0x11u);
        }
    }
}

TEST_F(PaintPictures, SavedCropReadsBackEqualInImageMagickAndNetpbm) {
    for (int bits : {8, 12}) {
        SCOPED_TRACE(bits);
        Buffers(bits);
        std::mt19937 g(bits);
        // Random bytes also fill the low four bits of 12-bit words, which painted samples would
        // leave at zero.
        for (auto& v : destMemory)
            v = uint8_t(g());
        // A crop of 640 by 480 off the frame's corner, so a wrong offset or size cannot go
        // unnoticed.
        PaintCropLeftNumeric.value = 40, PaintCropRightNumeric.value = 679;
        PaintCropBottomNumeric.value = 3, PaintCropTopNumeric.value = 482;
        const std::string path = Path("out" + std::to_string(bits) + ".sgi");
        PaintSavePicture(path.c_str());
        // Two independent readers, so the file is not judged by the image library that wrote it.
        const Image magick = ReadMagick(path, 3), pbm = ReadNetpbm(path);
        ASSERT_EQ(magick.width, 640);
        ASSERT_EQ(magick.height, 480);
        ASSERT_EQ(pbm.width, 640);
        int wrong = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                for (int k = 0; k < 3; k++) {
                    // Pixel (0, 0) of the file is the lower left corner of the crop, (40, 3) on
                    // the frame.
                    const unsigned want = Px(dest, 40 + x, 3 + y, k);
                    // At 12 bits the tools scale the 16-bit sample to 8 bits with rounding.
                    const int tolerance = bits == 8 ? 0 : 1;
                    // Px drops the low byte where the tools round: 4336 is 16 by Px but 4336 * 255
                    // / 65535 = 16.87, which is 17 to them.
                    wrong += std::abs(int(magick.At(x, y, k)) - int(want)) > tolerance;
                    wrong += std::abs(int(pbm.At(x, y, k)) - int(want)) > tolerance;
                }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PaintPictures, FilesWrittenByImageMagickLoadEqualToTheirPixels) {
    const Image image = Random(300, 200, 7);
    struct Case {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"8 bits, run-length", {"-depth", "8", "-compress", "RLE"}},
        {"8 bits, verbatim", {"-depth", "8", "-compress", "None"}},
        {"16 bits, run-length", {"-depth", "16", "-compress", "RLE"}},
        {"16 bits, verbatim", {"-depth", "16", "-compress", "None"}},
    };
    // Each of the four encodings is loaded at both program depths, so samples are both widened and
    // narrowed on the way in.
    for (int bits : {8, 12})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << bits << " bits");
            Buffers(bits);
            Make(image, Path("magick.sgi"), c.options);
            destMemory.assign(destMemory.size(), 0);
            PaintLoadPicture(Path("magick.sgi").c_str());
            int wrong = 0;
            // Centring puts 300 by 200 at (720 - 300) / 2 = 210 and (486 - 200) / 2 = 143.
            for (int y = 0; y < 200; y++)
                for (int x = 0; x < 300; x++)
                    for (int k = 0; k < 3; k++)
                        wrong += Px(dest, 210 + x, 143 + y, k) != image.At(x, y, k);
            EXPECT_EQ(wrong, 0);
        }
}

TEST_F(PaintPictures, MaskUseSavesTheMaskAsAlphaAndMaskDrawLoadsItBack) {
    std::mt19937 g(5);
    for (auto& v : destMemory)
        v = uint8_t(g());
    for (auto& v : maskMemory)
        v = uint8_t(g());
    // In this mode the save adds channel 0 of the mask as alpha.
    MaskMode = PAINT_MASK_USE;
    PaintSavePicture(Path("rgba.sgi").c_str());
    const Image magick = ReadMagick(Path("rgba.sgi"), 4);
    EXPECT_EQ(magick.At(10, 20, 3), Px(mask, 10, 20, 0));
    EXPECT_EQ(magick.At(10, 20, 1), Px(dest, 10, 20, 1));
    const std::vector<uint8_t> savedMask = maskMemory;
    // Cleared so that the comparison below can pass only if the load wrote the mask.
    maskMemory.assign(maskMemory.size(), 0);
    MaskMode = PAINT_MASK_DRAW;
    PaintLoadPicture(Path("rgba.sgi").c_str());
    EXPECT_EQ(MaskModified, 1);
    int wrong = 0;
    // Every seventh row and fifth column is enough here: 70 by 144 pixels. Channel 1 of the loaded
    // mask is compared with channel 0 of the saved one, which also shows that alpha was spread
    // over the channels.
    for (int y = 0; y < 486; y += 7)
        for (int x = 0; x < 720; x += 5)
            wrong += Px(mask, x, y, 1) != savedMask[(size_t(y) * 720 + x) * 4];
    EXPECT_EQ(wrong, 0);
}

TEST_F(PaintPictures, MasksTakeTheRedChannel) {
    const Image image = Random(720, 486, 3);
    Make(image, Path("m.sgi"), {});
    PaintLoadMask(Path("m.sgi").c_str());
    EXPECT_EQ(MaskModified, 1);
    EXPECT_EQ(Px(mask, 5, 6, 0), image.At(5, 6, 0));
    // The image is random in each channel, so red found in channel 2 shows that it was copied
    // there and not loaded from blue.
    EXPECT_EQ(Px(mask, 5, 6, 2), image.At(5, 6, 0));
    // Saved over the whole frame: the mask alone, grey.
    PaintSaveMask(Path("back.sgi").c_str());
    const Image back = ReadMagick(Path("back.sgi"), 3);
    // Green in the saved file equals the original red, so the mask was written as grey.
    EXPECT_EQ(back.At(5, 6, 1), image.At(5, 6, 0));
    // An RGB picture in mask-draw mode leaves the mask alone.
    MaskMode = PAINT_MASK_DRAW;
    // The RGB file has no alpha, so the load falls back to painting only the picture; the whole
    // mask memory is compared.
    const std::vector<uint8_t> before = maskMemory;
    PaintLoadPicture(Path("m.sgi").c_str());
    EXPECT_EQ(maskMemory, before);
    // A mask file must be RGB.
    ASSERT_EQ(
        RunProgram({"/usr/bin/convert", Path("m.sgi"), "-alpha", "set", "sgi:" + Path("a.sgi")}),
        0);
    // 394 is the error for a wrong channel count, raised before any pixels are read.
    EXPECT_EQ(Raised([&] { PaintLoadMask(Path("a.sgi").c_str()); }), 394);
}

TEST_F(PaintPictures, StampsAreCroppedToTheFrameAndSavedWhole) {
    const Image big = Random(1000, 600, 9);
    Make(big, Path("big.sgi"), {});
    PaintLoadStamp(Path("big.sgi").c_str());
    // 1000 by 600 is cut to the frame, and the stamp's first pixel comes from (140, 57) in the
    // image.
    ASSERT_EQ(stampXSize, 720);
    ASSERT_EQ(stampYSize, 486);
    const auto* s = static_cast<const uint8_t*>(stampImagePtr);
    EXPECT_EQ(s[0], big.At(140, 57, 0));
    EXPECT_EQ(s[3], 255); // the alpha of an RGB file is opaque
    const Image small = Random(100, 50, 10);
    Make(small, Path("small.sgi"), {});
    // Loaded over the larger stamp, so the sizes must shrink with it.
    PaintLoadStamp(Path("small.sgi").c_str());
    ASSERT_EQ(stampXSize, 100);
    ASSERT_EQ(stampYSize, 50);
    PaintSaveStamp(Path("stamp.sgi").c_str());
    // Read with four channels, because a stamp is saved with alpha even when it came from an RGB
    // file.
    const Image back = ReadMagick(Path("stamp.sgi"), 4);
    ASSERT_EQ(back.width, 100);
    int wrong = 0;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 100; x++)
            for (int k = 0; k < 3; k++)
                wrong += back.At(x, y, k) != small.At(x, y, k);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(back.At(0, 0, 3), 255);
}

TEST_F(PaintPictures, RefusedFilesLeaveTheBuffersAlone) {
    const Image image = Random(64, 32, 4);
    // Without compression the pixels follow the 512-byte SGI header directly, so the cut at 600
    // bytes leaves a good header and 88 bytes of pixels. That file fails in the pixel read, after
    // its header was accepted.
    Make(image, Path("good.sgi"), {"-compress", "None"});
    const std::string good = ReadFile(Path("good.sgi"));
    WriteFile(Path("short.sgi"), good.substr(0, 600));
    // The first two bytes are the SGI magic number, so this file is refused at once.
    WriteFile(Path("magic.sgi"), "XY" + good.substr(2));
    // A readable image with a single channel, refused for its channels and not as a damaged file.
    ASSERT_EQ(RunProgram({"/usr/bin/convert", Path("good.sgi"), "-colorspace", "Gray",
                          "sgi:" + Path("grey.sgi")}),
              0);
    const std::vector<uint8_t> before = destMemory;
    const std::vector<int> crop = Crop();
    for (const char* name : {"short.sgi", "magic.sgi", "missing.sgi", "grey.sgi"}) {
        SCOPED_TRACE(name);
        const int raised = Raised([&] { PaintLoadPicture(Path(name).c_str()); });
        // 394 is the wrong channel count; the other files, including one that was never made, give
        // the image error 390.
        EXPECT_EQ(raised, std::string(name) == "grey.sgi" ? 394 : 390);
        // The message has to name the file.
        EXPECT_NE(std::string(ERROR_Buffer).find(name), std::string::npos);
        EXPECT_EQ(destMemory, before);
        EXPECT_EQ(Crop(), crop);
    }
    // A save that fails keeps the file that was there.
    PaintSavePicture(Path("kept.sgi").c_str());
    const std::string kept = ReadFile(Path("kept.sgi"));
    // A directory with something in it takes the temporary's name. It cannot be removed or opened
    // as a file, so the second save fails before the rename.
    std::filesystem::create_directories(Path("kept.sgi.tmp/x"));
    EXPECT_GT(Raised([&] { PaintSavePicture(Path("kept.sgi").c_str()); }), 0);
    EXPECT_EQ(ReadFile(Path("kept.sgi")), kept);
}

} // namespace
