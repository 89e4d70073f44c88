// Cut-out image files: the position word, write and read back at both depths, the files as
// ImageMagick and netpbm read them and as ImageMagick writes them, the reuse of an equal paste,
// sequences with gaps and their removal, and bad files that leave the paste list alone.
#include "strokes/cutoutfile.h"

#include "platform/sgiimage.h"
#include "strokes/cutoutfiletest.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kConvert = "/usr/bin/convert";
const char* const kSgitopnm = "/usr/bin/sgitopnm";

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// An SGI file of any channel count and sample size, written by the image library.
void WriteSgi(const std::string& path, int w, int h, int z, int bpc, uint32_t dummy = 0,
              int seed = 0) {
    platform::SgiImage* im = platform::iopen(path.c_str(), "w", platform::SGI_RLE(unsigned(bpc)), 3,
                                             unsigned(w), unsigned(h), unsigned(z));
    ASSERT_NE(im, nullptr);
    im->dummy = dummy;
    std::vector<uint16_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; y++)
        for (int c = 0; c < z; c++) {
            for (int x = 0; x < w; x++)
                row[size_t(x)] = uint16_t(((x * 37 + y * 11 + c * 71 + seed * 13) & 0xff) *
                                          (bpc == 1 ? 1 : 257));
            platform::putrow(im, row.data(), unsigned(y), unsigned(c));
        }
    ASSERT_EQ(platform::iclose(im), 0);
}

} // namespace

TEST(CutoutPosition, QuarterPixelsInTheHeaderWord) {
    struct Case {
        float x, y;
        uint32_t word;
        float backX, backY;
    } cases[] = {
        {12.5f, 40.25f, 161u << 16 | 50u, 12.5f, 40.25f}, // the worked example
        {0, 0, 0, 0, 0},
        {3.3f, 7.9f, 31u << 16 | 13u, 3.25f, 7.75f}, // truncated toward zero
        {-2, -0.5f, 0, 0, 0},                        // negative positions are kept at 0
        {20000, 16383.75f, 65535u << 16 | 65535u, 16383.75f, 16383.75f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PastePositionWord(c.x, c.y), c.word) << c.x << "," << c.y;
        float x, y;
        PastePositionFromWord(c.word, &x, &y);
        EXPECT_EQ(x, c.backX);
        EXPECT_EQ(y, c.backY);
    }
}

TEST_F(PaintFilesTest, CutoutsRoundTripAtBothDepthsWithTheirPosition) {
    for (int depth : {8, 12}) {
        SCOPED_TRACE(depth);
        ClrSetDepth(depth, 0);
        PasteRecord* p = Make("logo", 7, 5, 12.5f, 40.25f, depth);
        ASSERT_NE(p, nullptr);
        const std::string path = Path("logo.sgi");
        PaintSavePasteImage(p, path.c_str());
        PasteRecord* kept = p_copyPaste(p);
        p_deleteAllPaste();
        ASSERT_EQ(PaintLoadPasteImage("logo", path.c_str(), nullptr, 0), 1);
        PasteRecord* back = p_getPasteByName("logo");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(currentPaste, back);
        EXPECT_EQ(back->x, 12.5f);
        EXPECT_EQ(back->y, 40.25f);
        EXPECT_TRUE(SamePixels(back, kept));
        EXPECT_GT(back->outlineCount, 0); // the outline is made from the alpha
        p_disposePaste(&kept);
        p_deleteAllPaste();
        // No temporary is left beside the file.
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
    ClrSetDepth(8, 0);
}

TEST_F(PaintFilesTest, ImageMagickAndNetpbmReadTheFilesAsThePastesPixels) {
    PasteRecord* p = Make("peer", 9, 6, 0, 0);
    ASSERT_NE(p, nullptr);
    const std::string path = Path("peer.sgi");
    PaintSavePasteImage(p, path.c_str());

    // ImageMagick: RGBA rows top first, so file row y is its row height - 1 - y.
    const std::string raw = Path("peer.rgba");
    ASSERT_EQ(testsupport::RunProgram({kConvert, path, "-depth", "8", "rgba:" + raw}), 0);
    const std::vector<unsigned char> rgba = ReadAll(raw);
    ASSERT_EQ(rgba.size(), size_t(9 * 6 * 4));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 9; x++)
            for (int c = 0; c < 4; c++)
                ASSERT_EQ(rgba[(size_t(5 - y) * 9 + x) * 4 + c], Level(x, y, c, 0, 8))
                    << x << "," << y << " channel " << c;

    // netpbm: the colour channels as a PPM.
    std::string ppm;
    ASSERT_EQ(testsupport::RunProgram({kSgitopnm, "-quiet", path}, &ppm), 0);
    const std::string header = "P6\n9 6\n255\n";
    ASSERT_EQ(ppm.compare(0, header.size(), header), 0) << ppm.substr(0, 20);
    ASSERT_EQ(ppm.size(), header.size() + 9 * 6 * 3);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 9; x++)
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(uint8_t(ppm[header.size() + (size_t(5 - y) * 9 + x) * 3 + c]),
                          Level(x, y, c, 0, 8));
}

TEST_F(PaintFilesTest, FilesWrittenByImageMagickLoad) {
    // A 4-channel 8-bit and a 3-channel 16-bit picture, top row first as ImageMagick takes them.
    const int w = 6, h = 4;
    std::vector<unsigned char> rgba(size_t(w) * h * 4), rgb16(size_t(w) * h * 6);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 4; c++) {
                const uint16_t v = Level(x, h - 1 - y, c, 3, 8);
                rgba[(size_t(y) * w + x) * 4 + c] = uint8_t(v);
                if (c < 3) { // big-endian 16-bit samples with a low byte of their own
                    rgb16[(size_t(y) * w + x) * 6 + c * 2] = uint8_t(v);
                    rgb16[(size_t(y) * w + x) * 6 + c * 2 + 1] = uint8_t(255 - v);
                }
            }
    WriteAll(Path("a.rgba"), rgba);
    WriteAll(Path("b.rgb"), rgb16);
    ASSERT_EQ(testsupport::RunProgram({kConvert, "-size", "6x4", "-depth", "8",
                                       "rgba:" + Path("a.rgba"), Path("im4.sgi")}),
              0);
    ASSERT_EQ(testsupport::RunProgram({kConvert, "-size", "6x4", "-depth", "16", "-endian", "MSB",
                                       "rgb:" + Path("b.rgb"), Path("im3.sgi")}),
              0);

    for (int depth : {8, 12}) {
        SCOPED_TRACE(depth);
        ClrSetDepth(depth, 0);
        ASSERT_EQ(PaintLoadPasteImage("im4", Path("im4.sgi").c_str(), nullptr, 0), 1);
        ASSERT_EQ(PaintLoadPasteImage("im3", Path("im3.sgi").c_str(), nullptr, 0), 1);
        PasteRecord* four = p_getPasteByName("im4");
        PasteRecord* three = p_getPasteByName("im3");
        ASSERT_TRUE(four && three);
        ASSERT_EQ(four->width, w);
        ASSERT_EQ(three->height, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 4; c++) {
                    const unsigned v8 = Level(x, y, c, 3, 8);
                    const unsigned char* a = FrameHeaderPixel(&four->Fh, x, y);
                    const unsigned char* b = FrameHeaderPixel(&three->Fh, x, y);
                    unsigned got4, got3;
                    if (depth == 8) {
                        got4 = a[c], got3 = b[c];
                    } else {
                        uint16_t s4, s3;
                        std::memcpy(&s4, a + 2 * c, 2);
                        std::memcpy(&s3, b + 2 * c, 2);
                        got4 = s4, got3 = s3;
                    }
                    // 8-bit file: the byte, or the byte repeated at 12 bits.
                    EXPECT_EQ(got4, depth == 8 ? v8 : v8 * 257) << x << "," << y << "," << c;
                    // 16-bit file: shifted right by 8 at 8 bits, unchanged at 12; alpha opaque.
                    const unsigned v16 = v8 << 8 | (255 - v8);
                    const unsigned want3 =
                        c == 3 ? (depth == 8 ? 255 : 65535) : (depth == 8 ? v16 >> 8 : v16);
                    EXPECT_EQ(got3, want3) << x << "," << y << "," << c;
                }
        p_deleteAllPaste();
    }
    ClrSetDepth(8, 0);
}

TEST_F(PaintFilesTest, AnEqualPasteIsReusedAndAnotherSizeGetsANameOfItsOwn) {
    PasteRecord* p = Make("logo", 8, 4, 1, 2);
    const std::string path = Path("logo.sgi");
    PaintSavePasteImage(p, path.c_str());
    Fill(p, 9); // the paste in memory now differs from the file: a reuse keeps it
    currentPaste = nullptr;
    ASSERT_EQ(PaintLoadPasteImage("logo", path.c_str(), nullptr, 0), 1);
    EXPECT_EQ(p_countPastes(pasteList), 1);
    EXPECT_EQ(currentPaste, p);
    EXPECT_EQ(FrameHeaderPixel(&p->Fh, 0, 0)[0], Level(0, 0, 0, 9, 8));

    WriteSgi(Path("wide.sgi"), 10, 4, 4, 1);
    ASSERT_EQ(PaintLoadPasteImage("logo", Path("wide.sgi").c_str(), nullptr, 0), 1);
    ASSERT_EQ(p_countPastes(pasteList), 2);
    EXPECT_STRNE(currentPaste->name, "logo");
    EXPECT_EQ(std::string(currentPaste->name).rfind("paste", 0), 0u) << currentPaste->name;

    // A 3-channel file of the same size is read anew rather than reused.
    WriteSgi(Path("three.sgi"), 8, 4, 3, 1);
    ASSERT_EQ(PaintLoadPasteImage("logo", Path("three.sgi").c_str(), nullptr, 0), 1);
    EXPECT_EQ(p_countPastes(pasteList), 3);
}

TEST_F(PaintFilesTest, AnImageLargerThanTheFrameIsReadAsItsBottomLeftPart) {
    WriteSgi(Path("big.sgi"), 100, 70, 4, 1, PastePositionWord(500, 2));
    ASSERT_EQ(PaintLoadPasteImage("big", Path("big.sgi").c_str(), nullptr, 0), 1);
    PasteRecord* p = p_getPasteByName("big");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 96);
    EXPECT_EQ(p->height, 64);
    EXPECT_EQ(p->x, 96.0f); // limited to the frame
    EXPECT_EQ(p->y, 2.0f);
    EXPECT_EQ(FrameHeaderPixel(&p->Fh, 95, 63)[2], Level(95, 63, 2, 0, 8));
}

TEST_F(PaintFilesTest, BadFilesRaiseTheirErrorAndLeaveThePasteListAlone) {
    WriteSgi(Path("good.sgi"), 8, 6, 4, 1);
    const std::vector<unsigned char> good = ReadAll(Path("good.sgi"));
    auto mutate = [&](const char* name, auto change) {
        std::vector<unsigned char> bytes = good;
        change(bytes);
        WriteAll(Path(name), bytes);
    };
    mutate("magic.sgi", [](auto& b) { b[0] = 0x12; });
    mutate("short.sgi", [](auto& b) { b.resize(b.size() - 20); });
    mutate("header.sgi", [](auto& b) { b.resize(100); });
    mutate("offset.sgi", [](auto& b) { b[512 + 4 * 3] = 0x7f; }); // a row start far past the end
    mutate("zero.sgi", [](auto& b) { b[6] = b[7] = 0; });         // width 0
    WriteSgi(Path("two.sgi"), 8, 6, 2, 1);
    WriteSgi(Path("five.sgi"), 8, 6, 5, 1);
    // A run that reaches past the end of its row: the first row of red says "127 literal".
    mutate("run.sgi", [](auto& b) {
        const uint32_t start = uint32_t(b[512] << 24 | b[513] << 16 | b[514] << 8 | b[515]);
        b[start] = 0x80 | 127;
    });

    PasteRecord* mine = Make("mine", 4, 4, 0, 0);
    struct Case {
        const char* file;
        int error; // -2: an operating-system error
    } cases[] = {
        {"magic.sgi", -2},  {"short.sgi", 395}, {"header.sgi", -2},
        {"offset.sgi", -2}, {"zero.sgi", -2},   {"two.sgi", 396},
        {"five.sgi", 396},  {"run.sgi", 395},   {"missing.sgi", -2},
    };
    for (const Case& c : cases) {
        const std::string path = Path(c.file);
        const int got = Raised([&] { PaintLoadPasteImage("x", path.c_str(), nullptr, 0); });
        if (c.error == -2)
            EXPECT_NE(got, -1) << c.file;
        else
            EXPECT_EQ(got, c.error) << c.file;
        EXPECT_NE(std::string(ErrorLastText()).find(c.file), std::string::npos)
            << c.file << ": " << ErrorLastText();
        EXPECT_EQ(p_countPastes(pasteList), 1) << c.file;
        EXPECT_EQ(currentPaste, mine) << c.file;
    }
    // In a sequence a bad member links nothing into the head.
    PasteRecord* head = PaintCreatePaste(0, 0, 0, 0, 0, 1, "smoke");
    EXPECT_EQ(Raised([&] { PaintLoadPasteImage("smoke", Path("two.sgi").c_str(), head, 0); }), 396);
    EXPECT_EQ(head->frames, nullptr);
}

TEST_F(PaintFilesTest, SequencesSaveLoadStopAtAGapAndGoWithTheirProxies) {
    PasteRecord* head = PaintCreatePaste(0, 0, 0, 0, 0, 1, "smoke");
    for (int n = 0; n < 4; n++) {
        PasteRecord* f = PaintCreatePasteSequence(head, float(n), 1, 5, 3, CLR_FMT_RGBA, n);
        ASSERT_NE(f, nullptr);
        Fill(f, n);
    }
    p_setPasteSequenceStartEnd(head, 0, 3);
    currentPaste = head;
    PaintSaveCutSeq("smoke");
    for (int n = 0; n < 4; n++)
        EXPECT_TRUE(fs::exists(Path("smoke." + std::to_string(n) + ".sgi"))) << n;
    EXPECT_FALSE(fs::exists(Path("smoke.4.sgi")));
    PasteRecord* kept = p_copyPaste(head);
    p_deleteAllPaste();

    // All four come back in order, each as it was saved.
    PaintLoadCutSeq("smoke.2");
    PasteRecord* back = p_getPasteByName("smoke");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sequence, 1);
    EXPECT_EQ(back->sequenceStart, 0);
    EXPECT_EQ(back->sequenceEnd, 3);
    EXPECT_EQ(currentPaste, back);
    int n = 0;
    for (PasteRecord *f = back->frames, *k = kept->frames; f && k; f = f->next, k = k->next, n++) {
        EXPECT_STREQ(f->name, k->name);
        EXPECT_EQ(f->x, float(n));
        EXPECT_TRUE(SamePixels(f, k)) << n;
    }
    EXPECT_EQ(n, 4);
    p_disposePaste(&kept);
    p_deleteAllPaste();

    // A gap at 2 stops the series after 1; a single file leaves the range at 0.
    fs::rename(Path("smoke.2.sgi"), Path("gap.sgi"));
    PaintLoadCutSeq("smoke");
    back = p_getPasteByName("smoke");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(p_countPastes(back->frames), 2);
    EXPECT_EQ(back->sequenceEnd, 1);
    p_deleteAllPaste();
    PaintLoadCutSeq("nothing");
    EXPECT_EQ(pasteList, nullptr);

    // Removing the sequence takes each member's proxy with it.
    for (int k : {0, 1, 3})
        WriteAll(Path("smoke." + std::to_string(k) + ".sgi.p"), {1, 2, 3});
    PaintRemoveCutSeq("smoke");
    for (int k : {0, 1})
        EXPECT_FALSE(fs::exists(Path("smoke." + std::to_string(k) + ".sgi"))) << k;
    EXPECT_FALSE(fs::exists(Path("smoke.0.sgi.p")));
    EXPECT_FALSE(fs::exists(Path("smoke.1.sgi.p")));
    EXPECT_TRUE(fs::exists(Path("smoke.3.sgi"))); // past the gap: not part of the sequence
}
