// The library's front end, sample scaling, LUT sets and files, and the filtered resize.
#include "imageio/imageio.h"
#include "imageio/imdriver.h"
#include "imageio/testimages.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using testimages::Frame;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(ImageFront, NamesAndTexts) {
    const char* names[] = {"Alias", "Cineon", "Pixar", "Sgi",      "Softimage",
                           "Targa", "Tdi",    "Tiff",  "Wavefront"};
    // The position in this array is the type number, so the loop fixes both the names and their
    // order: reordering the IM_FILE values breaks it. The probes at 9 and -1 cover the first
    // number past each end, which answer null, not an empty string.
    for (int i = 0; i < IM_FILE_MAX; ++i)
        EXPECT_STREQ(IM_TypeName(i), names[i]);
    EXPECT_EQ(IM_TypeName(9), nullptr);
    EXPECT_EQ(IM_TypeName(-1), nullptr);
    // An empty extension is a valid answer for a known type, distinct from the null given for an
    // unknown one.
    EXPECT_STREQ(IM_TypeExt(IM_FILE_CINEON), "");
    EXPECT_STREQ(IM_TypeExt(IM_FILE_PIXAR), "picio");
    EXPECT_STREQ(IM_ChannelName(2), "RGBA");
    EXPECT_EQ(IM_NumChans(3), -1);
    EXPECT_STREQ(IM_CompressName(-1), "def");
    EXPECT_STREQ(IM_CompressDescrip(2), "Lempel-Ziv & Welch");
    EXPECT_EQ(IM_CompressName(3), nullptr);
    EXPECT_STREQ(IM_ErrorStr(0), "");
    EXPECT_STREQ(IM_ErrorStr(19), "Numbers of LUTs and channels incompatible.  LUTs ignored.");
    EXPECT_EQ(IM_ErrorStr(20), nullptr);
    EXPECT_EQ(IM_Compress(IM_FILE_TIFF, 1), IM_COMPRESS_LZW);
    EXPECT_EQ(IM_Compress(IM_FILE_SGI, 0), IM_COMPRESS_NONE);
    EXPECT_EQ(IM_Compress(IM_FILE_WAVEFRONT, 0), IM_COMPRESS_RLE);
}

TEST(ImageFront, ClippingMovesTheFilePosition) {
    IMRect dest{0, 0, 100, 100};
    int sx = -20, sy = 10;
    // The negative sx moves dest right by 20 and becomes 0, leaving 80 columns, of which the file
    // can fill 50. In y the file position stays at 10, so only 50 - 10 = 40 rows remain.
    ASSERT_EQ(IM_FileClip(&dest, 50, 50, &sx, &sy), 0);
    EXPECT_EQ(dest.x, 20);
    EXPECT_EQ(dest.y, 0);
    EXPECT_EQ(dest.width, 50);
    EXPECT_EQ(dest.height, 40);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 10);

    // A rectangle with a negative width is answered with 1, though its origin lies inside the
    // bounds.
    IMRect bad{0, 0, -1, 5}, bounds{0, 0, 10, 10};
    EXPECT_EQ(IM_RectClip(&bad, &bounds), 1);
}

TEST(ImageFront, ArgumentChecksAndProbing) {
    TempDir dir;
    WriteFile(dir / "junk", std::string(100, 'x'));
    // A type of -1 asks for a probe of the file's contents; 100 letters x match no format.
    int type = -1, w, h, c, m, o;
    EXPECT_EQ(IM_InfoGet((dir / "junk").c_str(), &type, &w, &h, &c, &m, &o, 0), IM_ERR_UNKNOWN);
    // 9 is one past the last driver, so the number itself is refused, with a different code from
    // the failed probe.
    type = 9;
    EXPECT_EQ(IM_InfoGet((dir / "junk").c_str(), &type, &w, &h, &c, &m, &o, 0), IM_ERR_FORMAT);
    EXPECT_EQ(IM_InfoGet(nullptr, &type, &w, &h, &c, &m, &o, 0), IM_ERR_ARGS);
    // Asked for by name, a driver answers for a file it cannot read with its own code.
    type = IM_FILE_TDI;
    EXPECT_EQ(IM_InfoGet((dir / "junk").c_str(), &type, &w, &h, &c, &m, &o, 0), IM_ERR_OPEN);

    Frame f(8, 8, 8, IM_CHAN_RGB);
    IMRect outside{0, 0, 4, 4};
    // Position (20, 20) lies outside the 8 x 8 frame, so nothing is left to read and the answer is
    // IM_ERR_EMPTY. At (0, 0) the next call does reach the file and fails on it instead.
    EXPECT_EQ(IM_ReadRect("x", IM_FILE_SGI, &f.rec, 20, 20, &outside), IM_ERR_EMPTY);
    EXPECT_EQ(IM_ReadRect("x", IM_FILE_TDI, &f.rec, 0, 0, &outside), IM_ERR_OPEN);
    EXPECT_EQ(IM_ReadRect("x", IM_FILE_MAX, &f.rec, 0, 0, &outside), IM_ERR_FORMAT);
    f.rec.channels = -1;
    EXPECT_EQ(IM_Write((dir / "a.sgi").c_str(), IM_FILE_SGI, &f.rec), IM_ERR_ARGS);
    // The refused record must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.sgi"));
    EXPECT_EQ(IM_ErrorSupplemental(), nullptr);
    EXPECT_EQ(IM_Read_LUT(nullptr), 1);
}

// Worked values of the sample scaling between file and frame depths.
TEST(BufferFormat, SampleScaling) {
    // A 12-bit frame keeps its value in the high bits of a 16-bit word, so 0xABCD goes to a 12-bit
    // file as 0xABC. On the way in, shallow samples are widened by repeating their bits: 8-bit
    // 0xAB becomes 0xABAB, not 0xAB00, and 10-bit 0x3FF becomes 0xFFFF, so that full scale stays
    // full scale. An 8-bit frame only shifts: 255 to 10 bits is 255 << 2 = 1020.
    struct Case {
        int frameBits, fileBits;
        bool toFrame;
        unsigned in, out;
    } cases[] = {
        {12, 8, true, 0xAB, 0xABAB},    {8, 8, true, 0xAB, 0xAB},
        {8, 16, true, 0xABCD, 0xAB},    {12, 16, true, 0xABCD, 0xABCD},
        {12, 10, true, 0x3FF, 0xFFFF},  {8, 10, true, 1020, 255},
        {12, 8, false, 0xABCD, 0xAB},   {12, 16, false, 0xABCD, 0xABCD},
        {8, 16, false, 0xAB, 0xAB00},   {8, 10, false, 255, 1020},
        {12, 10, false, 0xFFC0, 0x3FF}, {12, 12, false, 0xABCD, 0xABC},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.frameBits << " " << k.fileBits << " " << k.toFrame);
        // File samples deeper than 8 bits travel in 16-bit words, whatever their exact depth; the
        // layout and the row buffer passed below must both follow this choice.
        bool words = k.fileBits > 8;
        uint32_t w = IM_BufFmtDefineNBits(k.frameBits, k.fileBits,
                                          words ? IM_BUF_WORDS_PLANAR : IM_BUF_BYTES_PLANAR);
        Frame f(1, 1, k.frameBits, IM_CHAN_RGB);
        IMRect r{0, 0, 1, 1};
        // Both buffers are filled, but only the one matching the layout is passed on; the byte
        // copy of a wide value is cut short and goes unread.
        uint16_t fileRow[1] = {uint16_t(k.in)};
        uint8_t byteRow[1] = {uint8_t(k.in)};
        if (k.toFrame) {
            // The offset and samples per pixel are given as -1 because planar layouts index the
            // row by start + i alone.
            IM_FileToFrame(w, IM_BufFmtToFrameShiftRight(w), IM_BufFmtToFrameShiftLeft(w), 0,
                           f.rec.colour, 1, 0, r, 3, words ? static_cast<void*>(fileRow) : byteRow,
                           0, -1, -1, 0, 0);
            EXPECT_EQ(f.get(0, 0, 0), k.out);
        } else {
            f.set(0, 0, 0, k.in);
            // The rows still hold the input, so they are cleared; otherwise a conversion that
            // wrote nothing could pass where input and output are equal.
            fileRow[0] = 0;
            byteRow[0] = 0;
            IM_FrameToFile(w, IM_BufFmtToFileShiftRight(w), IM_BufFmtToFileShiftLeft(w), 0,
                           f.rec.colour, 1, r, 0, 3, words ? static_cast<void*>(fileRow) : byteRow,
                           0, 1, nullptr);
            EXPECT_EQ(words ? fileRow[0] : byteRow[0], k.out);
        }
    }
    // Through an output LUT a 12-bit frame looks its 12-bit value up.
    std::vector<uint16_t> lut(4096);
    // No entry equals its own index, so a result that skipped the table would differ from the
    // expected one.
    for (int i = 0; i < 4096; ++i)
        lut[size_t(i)] = uint16_t(i ^ 0x5a);
    uint32_t w = IM_BufFmtDefineNBits(12, 8, IM_BUF_BYTES_PLANAR);
    Frame f(1, 1, 12, IM_CHAN_RGB);
    f.set(0, 0, 0, 0xABCD);
    uint8_t out[1];
    IMRect r{0, 0, 1, 1};
    // The shifts are 0 because the table replaces them: 0xABCD >> 4 gives index 0xABC, whose entry
    // is 0xAE6, and the byte row keeps its low 8 bits, 0xE6. Shifting alone would have given 0xAB.
    IM_FrameToFile(w, 0, 0, 0, f.rec.colour, 1, r, 0, 3, out, 0, 1, lut.data());
    EXPECT_EQ(out[0], uint8_t(0xABC ^ 0x5a));
}

// A 3-sample row written in one contiguous pass holds what three strided passes of
// IM_FrameToFile write, for every pairing of frame and file depths, from an offset rectangle;
// planar rows are left to the per-sample path.
TEST(BufferFormat, RgbRowInOnePassMatchesThePerSamplePasses) {
    const int width = 37, height = 3;
    // Columns 5 to 33 of 37 and rows 1 and 2 of 3: the rectangle is narrower than the frame and
    // starts off its origin, so mixing up rectangle width and frame width, or dropping either
    // offset, changes the result.
    const IMRect rect{5, 1, 29, 2};
    for (int frameBits : {8, 12})
        for (int fileBits : {8, 10, 12, 16}) {
            SCOPED_TRACE(testing::Message() << frameBits << "-bit frame, " << fileBits
                                            << "-bit file");
            const bool words = fileBits > 8;
            const uint32_t w = IM_BufFmtDefineNBits(
                frameBits, fileBits, words ? IM_BUF_WORDS_INTERLEAVED : IM_BUF_BYTES_INTERLEAVED);
            Frame f(width, height, frameBits, IM_CHAN_RGB);
            // The unsigned products wrap, and the shift keeps the top 8 or 16 bits, filling the
            // frame's sample type. At 12 bits the low four bits are therefore in use too, and the
            // conversions have to discard or carry them alike. The pattern is the same on every
            // run.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                        f.set(x, y, c,
                              unsigned(x * 2654435761u + y * 40503u + c * 977u) >>
                                  (frameBits == 8 ? 24 : 16));
            const int right = IM_BufFmtToFileShiftRight(w), left = IM_BufFmtToFileShiftLeft(w);
            for (int j = 0; j < rect.height; ++j) {
                // The 87 samples of a row are followed by at least 8 words of filler, and got
                // starts as a copy of want, so comparing whole vectors also shows a write past the
                // end. With 8-bit files the row takes only the first 87 bytes of the same buffer.
                std::vector<uint16_t> want(3 * rect.width + 8, 0xEEEE), got = want;
                for (int c = 0; c < 3; ++c)
                    IM_FrameToFile(w, right, left, j, f.rec.colour, width, rect, c, 3,
                                   want.data(), c, 3, nullptr);
                ASSERT_TRUE(IM_FrameToFileRGB(w, right, left, j, f.rec.colour, width, rect,
                                              got.data()));
                EXPECT_EQ(got, want) << "row " << j; // the bytes beyond the row untouched too
            }
        }
    // The row is sized for all 12 samples, so a call that wrongly accepted the planar layout would
    // still stay within it.
    const uint32_t planar = IM_BufFmtDefineNBits(12, 16, IM_BUF_WORDS_PLANAR);
    Frame f(4, 1, 12, IM_CHAN_RGB);
    uint16_t row[12] = {};
    EXPECT_FALSE(IM_FrameToFileRGB(planar, 0, 0, 0, f.rec.colour, 4, IMRect{0, 0, 4, 1}, row));
}

TEST(BufferFormat, BackgroundGreyAndLutChecks) {
    for (int bits : {8, 12}) {
        Frame f(3, 1, bits, IM_CHAN_RGB);
        uint32_t w = IM_BufFmtDefineNBits(bits, 8, IM_BUF_BYTES_PLANAR);
        IMRect r{1, 0, 1, 1};
        // Only pixel 1 lies in the rectangle and takes the value 7; pixels 0 and 2 take the fill
        // value 100. Both are given on the 8-bit scale and multiplied by 16 in a 12-bit frame: 7
        // becomes 112 and 100 becomes 1600.
        IM_ConstToFrame(w, 0, f.rec.colour, 3, 1, r, 3, 7, 1, 100);
        EXPECT_EQ(f.get(0, 0, 1), bits == 8 ? 100u : 1600u);
        EXPECT_EQ(f.get(1, 0, 1), bits == 8 ? 7u : 112u);
    }
    uint16_t r[1] = {65535}, g[1] = {65535}, b[1] = {65535}, grey[1];
    IM_RowRGBtoBWShort(r, 0, 1, g, 0, 1, b, 0, 1, 1, grey, 0, 1);
    // White loses one step at 16 bits: the weighted sum in double precision falls just below 65535
    // and is truncated, not rounded. The 8-bit sum for 255 does not, so changing the order of the
    // additions or the rounding can move either result.
    EXPECT_EQ(grey[0], 65534);
    uint8_t r8[1] = {255}, g8[1] = {255}, b8[1] = {255}, grey8[1];
    IM_RowRGBtoBW(r8, 0, 1, g8, 0, 1, b8, 0, 1, 1, grey8, 0, 1);
    EXPECT_EQ(grey8[0], 255);

    IMLutSet* two = nullptr;
    // IMLutAlloc answers 1 for success, unlike the calls here that answer 0.
    ASSERT_EQ(IMLutAlloc(&two, 2, 256), 1);
    const uint16_t* luts[4];
    // Two tables cannot be spread over three channels, and the pointers come back empty so that
    // the caller goes on without LUTs.
    EXPECT_EQ(IM_MapBufsInit(two, 3, 8, luts), IM_WARN_LUTCOUNT);
    EXPECT_EQ(luts[0], nullptr);
    IMLutSet* shortSet = nullptr;
    // 255 entries are one short of the 2^8 = 256 that 8-bit samples can index.
    ASSERT_EQ(IMLutAlloc(&shortSet, 1, 255), 1);
    EXPECT_EQ(IM_MapBufsInit(shortSet, 3, 8, luts), IM_WARN_LUTSHORT);
    // More tables than channels is accepted for a single channel, which takes the first; the
    // pointer refers into the set, so the set must outlive its use.
    EXPECT_EQ(IM_MapBufsInit(two, 1, 8, luts), 0);
    EXPECT_EQ(luts[0], two->tables[0]);
    IMLutFree(&two);
    IMLutFree(&shortSet);
    EXPECT_EQ(two, nullptr);
}

TEST(LutFiles, FormsAndErrors) {
    auto numbers = [](int n, int from = 0) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += std::to_string(from + i) + "\n";
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
        int code;
        int tables, entries, lines;
    } cases[] = {
        {"bare 256", numbers(256), 0, 1, 256, 257},
        {"bare 255", numbers(255), IMLUT_EOF, 0, 0, 256},
        {"header lower case", "lut: 3 4\n" + numbers(12), 0, 3, 4, 14},
        {"comment first", "# made by hand\n\nLUT: 1 2\n5\n6\n# done\n", 0, 1, 2, 7},
        {"fourth field", "LUT: 1 2 3\n1\n2\n", IMLUT_SYNTAX, 0, 0, 1},
        {"zero channels", "LUT: 0 2\n", IMLUT_SYNTAX, 0, 0, 1},
        {"blank before newline", "LUT: 1 2 \n1\n2\n", IMLUT_SYNTAX, 0, 0, 1},
        {"number after last table", "LUT: 1 2\n1\n2\n3\n", IMLUT_SYNTAX, 0, 0, 4},
        {"empty file", "", IMLUT_EOF, 0, 0, 1},
        // A header asks for more entries than the file holds: the end found, as reading them
        // would, the lines counted to it; the least a file can hold them in still reads.
        {"header past the file", "LUT: 2147483647 2147483647\n1\n2\n", IMLUT_EOF, 0, 0, 4},
        {"header one entry past", "LUT: 1 3\n1\n2", IMLUT_EOF, 0, 0, 4},
        {"last entry without newline", "LUT: 1 2\n1\n2", 0, 1, 2, 4},
    };
    TempDir dir;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WriteFile(dir / "t.lut", k.text);
        IMLutSet* set = nullptr;
        // Starting from -1 shows that the count is also set when the read fails.
        int lines = -1;
        EXPECT_EQ(IMLutGet((dir / "t.lut").c_str(), &set, &lines), k.code);
        EXPECT_EQ(lines, k.lines);
        if (k.code == 0) {
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->channels, k.tables);
            EXPECT_EQ(set->entries, k.entries);
        } else {
            EXPECT_EQ(set, nullptr);
        }
        // This runs after failed reads too, so IMLutFree has to accept a null set.
        IMLutFree(&set);
    }
    // Values: skipped signs, trailing letters, 16-bit wrap.
    WriteFile(dir / "v.lut", "LUT: 1 3\n-5\n12abc\n# c\n70000\n7\n");
    IMLutSet* set = nullptr;
    int lines;
    ASSERT_EQ(IMLutGet((dir / "v.lut").c_str(), &set, &lines), 0);
    // The line "-5" yields no entry at all, neither -5 nor 5, so the three entries come from
    // 12abc, 70000 and 7. The second wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(set->tables[0][0], 12);
    EXPECT_EQ(set->tables[0][1], 4464);
    EXPECT_EQ(set->tables[0][2], 7);
    IMLutFree(&set);
    EXPECT_EQ(IMLutGet((dir / "none.lut").c_str(), &set, &lines), IMLUT_OPEN);
    EXPECT_STREQ(IMLutErrorStr(IMLUT_OPEN), "Cannot open LUT file");
    EXPECT_STREQ(IMLutErrorStr(9), "Unknown error for LUT");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The reader's answer for path in an address space of a gigabyte more than the process has.
static int ReadWithAGigabyteToSpare(const std::string& path) {
    // The first number in statm is the process's total size in pages. If it cannot be read, pages
    // stays 0 and the limit is a plain gigabyte.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    // The limit counts what is already mapped, so the present size is added to the gigabyte; the
    // casts keep the arithmetic in rlim_t.
    const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    const rlimit limit = {room, room};
    // The hard limit is lowered as well, which an ordinary process cannot undo, so this function
    // belongs only in a child that is about to exit. That is also why the set is not freed.
    setrlimit(RLIMIT_AS, &limit);
    IMLutSet* set = nullptr;
    int lines = 0;
    return IMLutGet(path.c_str(), &set, &lines);
}
#endif

// A few bytes of header ask for gigabytes of tables: the reader finds the file's end without
// allocating them (in a child whose address space leaves no room for them).
TEST(LutFiles, AHeaderAskingForMoreThanTheFileHoldsAllocatesNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory takes no address-space limit";
#else
    TempDir dir;
    // 4 tables of 1000000000 two-byte entries would take about 8 GB, far beyond the gigabyte to
    // spare.
    WriteFile(dir / "big.lut", "LUT: 4 1000000000\n1\n2\n");
    const std::string path = (dir / "big.lut").string();
    // The child passes the reader's code out as its exit status. _Exit skips destructors and exit
    // handlers, so the temporary directory is left for the parent to remove.
    EXPECT_EXIT(std::_Exit(ReadWithAGigabyteToSpare(path)), testing::ExitedWithCode(IMLUT_EOF), "");
#endif
}

namespace {
// The resize takes plain functions for fetching and storing rows, with no argument for context, so
// source, results and widths pass through these globals. Zoom sets them before each call.
std::vector<uint16_t> g_src;
std::vector<std::vector<uint16_t>> g_out;
int g_srcWidth = 0, g_dstWidth = 0;
std::vector<int> g_rowsAsked;
// Logs each request before copying the row, so a test can check which rows were fetched and in
// what order.
void GetTestRow(uint16_t* row, int y) {
    g_rowsAsked.push_back(y);
    std::copy_n(g_src.begin() + ptrdiff_t(y) * g_srcWidth, g_srcWidth, row);
}
// Grows the result to whatever row arrives, so rows may come in any order, and copies the samples
// instead of keeping the pointer.
void PutTestRow(uint16_t* row, int y) {
    if (g_out.size() <= size_t(y)) g_out.resize(size_t(y) + 1);
    g_out[size_t(y)].assign(row, row + g_dstWidth);
}
// Runs one resize of a single-channel picture stored row after row, sw samples to a row. The
// result is returned as a copy, while g_rowsAsked keeps this call's requests until the next one.
std::vector<std::vector<uint16_t>> Zoom(std::vector<uint16_t> src, int sw, int sh, int dw, int dh,
                                        int q, float blur = 1.0f, int top = 255) {
    g_src = std::move(src);
    g_srcWidth = sw;
    g_dstWidth = dw;
    g_out.clear();
    g_rowsAsked.clear();
    IM_FilterZoom(GetTestRow, PutTestRow, sw, sh, dw, dh, q, blur, top);
    return g_out;
}
} // namespace

TEST(FilterZoom, KernelsAndEdges) {
    // Halving with the box filter: weights of about 0.502 and 0.498 from the table, rounded.
    EXPECT_EQ(Zoom({0, 100, 200, 300}, 4, 1, 2, 1, 1, 1.0f, 4095)[0],
              (std::vector<uint16_t>{50, 250}));
    // Quality 0 picks single samples instead of averaging: pairs (10, 20) and (30, 40) give 20 and
    // 40, where a mean would give 15 and 35.
    EXPECT_EQ(Zoom({10, 20, 30, 40}, 4, 1, 2, 1, 0)[0], (std::vector<uint16_t>{20, 40}));
    auto same = Zoom({1, 2, 3, 4, 5, 6}, 3, 2, 3, 2, 1);
    EXPECT_EQ(same[0], (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(same[1], (std::vector<uint16_t>{4, 5, 6}));
    // With one source sample the filter reaches past every edge, and the result must still be
    // flat.
    auto one = Zoom({77}, 1, 1, 4, 4, 2);
    for (const auto& row : one)
        EXPECT_EQ(row, std::vector<uint16_t>(4, 77));
    // A Mitchell enlargement of a step overshoots: the rows are clamped to 0 and the top.
    auto step = Zoom({0, 0, 255, 255}, 4, 1, 16, 1, 4)[0];
    // Without the clamp a negative sum stored in an unsigned 16-bit sample would wrap to a very
    // bright value.
    EXPECT_EQ(*std::min_element(step.begin(), step.end()), 0);
    EXPECT_EQ(*std::max_element(step.begin(), step.end()), 255);
    // Every source row is fetched once and in order while filtering.
    std::vector<uint16_t> tall(100 * 3, 9);
    auto rows = Zoom(tall, 3, 100, 3, 37, 4);
    EXPECT_EQ(rows.size(), 37u);
    // An assertion, since the loop below indexes 100 entries. Output rows of a reduction from 100
    // to 37 share source rows, so fetching each once means that rows are kept until no later
    // output needs them.
    ASSERT_EQ(g_rowsAsked.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(g_rowsAsked[size_t(i)], i);
    // A flat picture stays flat only if the weights for each output sample add up to one after
    // rounding.
    for (const auto& r : rows)
        EXPECT_EQ(r, std::vector<uint16_t>(3, 9));
}
