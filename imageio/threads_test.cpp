// Reads and writes on several threads against the same calls on one: the frames read and the
// files written must come out byte for byte the same, for the formats cut into bands and for
// those that are not, through rectangles, background fills, channel conversions and LUTs.
#include "imageio/imageio.h"
#include "imageio/testimages.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using testimages::Frame;
using testimages::Pattern;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct Format {
    int type, channels, compress, frameBits, fileBits;
    int width, height;
};

std::string Describe(const Format& f) {
    return std::string(IM_TypeName(f.type)) + " " + IM_ChannelName(f.channels) + " compress " +
           std::to_string(f.compress) + " frame " + std::to_string(f.frameBits) + " file " +
           std::to_string(f.fileBits) + " " + std::to_string(f.width) + "x" +
           std::to_string(f.height);
}

// A frame whose samples hold a marker, so that a row left unwritten shows.
Frame Marked(int width, int height, int frameBits, int channels) {
    Frame f(width, height, frameBits, channels);
    std::memset(f.colour.data(), 0x5a, f.colour.size() * 2);
    std::memset(f.alpha.data(), 0x5a, f.alpha.size() * 2);
    return f;
}

void ExpectSameFrame(const Frame& a, const Frame& b) {
    EXPECT_EQ(a.rec.channels, b.rec.channels);
    EXPECT_EQ(a.rec.compress, b.rec.compress);
    EXPECT_EQ(a.rec.fileBits, b.rec.fileBits);
    EXPECT_EQ(a.rec.bufFmt, b.rec.bufFmt);
    EXPECT_TRUE(a.colour == b.colour) << "colour buffers differ";
    EXPECT_TRUE(a.alpha == b.alpha) << "alpha buffers differ";
}

// A LUT file of n channels that reverses the 8-bit range.
std::string ReverseLut(int n) {
    std::string text = "LUT: " + std::to_string(n) + " 256\n";
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < 256; ++i)
            text += std::to_string(255 - i) + "\n";
    return text;
}

class ThreadedIo : public ::testing::Test {
protected:
    void TearDown() override {
        IM_Read_BackgroundOFF();
        IMLutSet* none = nullptr;
        IM_Read_LUT(none);
        IM_Write_LUT(none);
        IM_Write_RowWait(nullptr);
    }
};

} // namespace

TEST_F(ThreadedIo, ReadsGiveTheFramesOfOneThread) {
    const Format formats[] = {
        {IM_FILE_TIFF, IM_CHAN_RGB, IM_COMPRESS_NONE, 8, 0, 61, 203},
        {IM_FILE_TIFF, IM_CHAN_RGBA, IM_COMPRESS_NONE, 8, 0, 61, 203},
        {IM_FILE_TIFF, IM_CHAN_BW, IM_COMPRESS_NONE, 8, 0, 61, 203},
        {IM_FILE_TIFF, IM_CHAN_RGB, IM_COMPRESS_NONE, 12, 16, 61, 203},
        {IM_FILE_TIFF, IM_CHAN_RGB, IM_COMPRESS_LZW, 8, 0, 61, 203}, // read whole
        {IM_FILE_SGI, IM_CHAN_RGB, IM_COMPRESS_NONE, 8, 8, 61, 203},
        {IM_FILE_SGI, IM_CHAN_RGBA, IM_COMPRESS_RLE, 12, 16, 61, 203},
        {IM_FILE_SGI, IM_CHAN_BW, IM_COMPRESS_NONE, 12, 8, 61, 203},
        {IM_FILE_TARGA, IM_CHAN_RGB, IM_COMPRESS_NONE, 8, 0, 61, 203}, // read whole
    };
    // How each file is read: the record's channels and depth, where the source lands, the
    // rectangle read, the background and an input LUT.
    struct Read {
        const char* what;
        int channels, frameBits; // of the record; frameBits 0: the file's frame depth
        int width, height, x, y; // the record and where the source lands
        IMRect source;
        bool background, lut;
    };
    const Read reads[] = {
        {"whole", IM_CHAN_ASFILE, 0, 61, 203, 0, 0, {0, 0, 61, 203}, false, false},
        {"centred in a larger frame",
         IM_CHAN_ASFILE,
         0,
         80,
         260,
         9,
         28,
         {0, 0, 61, 203},
         true,
         false},
        {"a rectangle cut by the frame",
         IM_CHAN_RGBA,
         0,
         50,
         150,
         -3,
         0,
         {4, 7, 50, 190},
         true,
         false},
        {"grey from colour, at 8 bits",
         IM_CHAN_BW,
         8,
         61,
         203,
         0,
         0,
         {0, 0, 61, 203},
         false,
         false},
        {"through a LUT", IM_CHAN_RGB, 8, 61, 203, 0, 0, {0, 0, 61, 203}, false, true},
    };
    TempDir dir;
    WriteFile(dir / "reverse3.lut", ReverseLut(3));
    for (const Format& f : formats) {
        SCOPED_TRACE(Describe(f));
        Frame pic(f.width, f.height, f.frameBits, f.channels);
        pic.put(Pattern(f.width, f.height, IM_NumChans(f.channels), f.frameBits == 8 ? 255 : 65535,
                        uint32_t(f.type + f.channels)));
        pic.rec.compress = f.compress;
        pic.rec.fileBits = f.fileBits;
        const std::string file = (dir / ("in." + std::string(IM_TypeExt(f.type)))).string();
        ASSERT_EQ(IM_Write(file.c_str(), f.type, &pic.rec), 0);
        for (const Read& r : reads) {
            SCOPED_TRACE(r.what);
            IMLutSet* lut = nullptr;
            if (r.lut) {
                int line = 0;
                ASSERT_EQ(IMLutGet((dir / "reverse3.lut").c_str(), &lut, &line), 0);
            }
            IM_Read_LUT(lut);
            IMLutFree(&lut);
            if (r.background)
                IM_Read_BackgroundON(10, 20, 30, 40);
            else
                IM_Read_BackgroundOFF();
            const int bits = r.frameBits ? r.frameBits : f.frameBits;
            Frame one = Marked(r.width, r.height, bits, r.channels);
            Frame many = Marked(r.width, r.height, bits, r.channels);
            const int a =
                IM_ReadRectThreads(file.c_str(), f.type, &one.rec, r.x, r.y, &r.source, 1);
            const int b =
                IM_ReadRectThreads(file.c_str(), f.type, &many.rec, r.x, r.y, &r.source, 7);
            EXPECT_EQ(a, b);
            // A 256-entry LUT is too short for 16-bit files: refused with a warning.
            EXPECT_TRUE(a == 0 || (r.lut && a == IM_WARN_LUTSHORT)) << a;
            ExpectSameFrame(one, many);
        }
    }
}

TEST_F(ThreadedIo, WritesGiveTheFilesOfOneThread) {
    const Format formats[] = {
        {IM_FILE_SGI, IM_CHAN_RGB, IM_COMPRESS_NONE, 8, 8, 61, 203},
        {IM_FILE_SGI, IM_CHAN_RGBA, IM_COMPRESS_NONE, 12, 16, 61, 203},
        {IM_FILE_SGI, IM_CHAN_BW, IM_COMPRESS_NONE, 12, 8, 61, 203},
        {IM_FILE_SGI, IM_CHAN_RGB, IM_COMPRESS_RLE, 8, 8, 61, 203}, // written in one go
        // Rows of a few kilobytes: several blocks to a channel, more than the threads have
        // slots for, so blocks wait for their turn to be written.
        {IM_FILE_SGI, IM_CHAN_RGBA, IM_COMPRESS_NONE, 8, 8, 2100, 500},
        {IM_FILE_SGI, IM_CHAN_RGB, IM_COMPRESS_NONE, 12, 16, 2100, 500},
        {IM_FILE_TIFF, IM_CHAN_RGB, IM_COMPRESS_NONE, 8, 0, 61, 203},
    };
    TempDir dir;
    WriteFile(dir / "reverse4.lut", ReverseLut(4));
    for (const Format& f : formats) {
        for (bool lut : {false, true}) {
            SCOPED_TRACE(Describe(f) + (lut ? " through a LUT" : ""));
            IMLutSet* set = nullptr;
            int line = 0;
            if (lut) {
                ASSERT_EQ(IMLutGet((dir / "reverse4.lut").c_str(), &set, &line), 0);
            }
            IM_Write_LUT(set);
            IMLutFree(&set);
            Frame pic(f.width, f.height, f.frameBits, f.channels);
            pic.put(Pattern(f.width, f.height, IM_NumChans(f.channels),
                            f.frameBits == 8 ? 255 : 65535, uint32_t(f.width + f.channels)));
            const std::string a = (dir / "one").string(), b = (dir / "many").string();
            // The whole frame, and a rectangle that leaves a margin on every side.
            for (IMRect rect :
                 {IMRect{0, 0, f.width, f.height}, IMRect{3, 5, f.width - 7, f.height - 11}}) {
                pic.rec.compress = f.compress;
                pic.rec.fileBits = f.fileBits;
                const int ra = IM_WriteRectThreads(a.c_str(), f.type, &pic.rec, &rect, 1);
                pic.rec.fileBits = f.fileBits;
                const int rb = IM_WriteRectThreads(b.c_str(), f.type, &pic.rec, &rect, 6);
                EXPECT_TRUE(ra == 0 || (lut && ra == IM_WARN_LUTSHORT)) << ra;
                EXPECT_EQ(rb, ra);
                EXPECT_TRUE(ReadFile(a) == ReadFile(b)) << "the files differ";
            }
        }
    }
}

namespace {
// Holds the first packer at row 0 until two later blocks of the second channel (rows up to 371)
// have been packed, so that their packers wait for ring slots when the first write fails.
std::mutex g_holdLock;
std::condition_variable g_holdChanged;
std::vector<int> g_asked;
void HoldRowZero(int row) {
    std::unique_lock<std::mutex> hold(g_holdLock);
    ++g_asked[size_t(row)];
    g_holdChanged.notify_all();
    if (row == 0 && g_asked[0] == 1)
        g_holdChanged.wait(hold, [] { return g_asked[247] >= 2 && g_asked[371] >= 2; });
}
} // namespace

TEST_F(ThreadedIo, AWriteThatFailsInTheMiddleStopsEveryPackerAndLeavesNoFile) {
    // A verbatim SGI file of 20 blocks of 124 rows on four threads (three packers, a ring of
    // six slots): while the first block is held, the others fill the ring and two packers wait
    // for slots; then the first block's write is refused (the process may write no further
    // than 4 KB: EFBIG). The save ends with the write error instead of waiting for packers that
    // wait for it, and the target is not made.
    TempDir dir;
    Frame pic(2100, 500, 8, IM_CHAN_RGBA);
    pic.put(Pattern(2100, 500, 4, 255, 7));
    pic.rec.compress = IM_COMPRESS_NONE;
    const std::string file = (dir / "cut.sgi").string();
    IMRect all{0, 0, 2100, 500};
    g_asked.assign(500, 0);
    IM_Write_RowWait(HoldRowZero);
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 4096;
    auto* xfsz = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto write = std::async(std::launch::async, [&] {
        return IM_WriteRectThreads(file.c_str(), IM_FILE_SGI, &pic.rec, &all, 4);
    });
    if (write.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the save waits for ever";
        std::_Exit(1);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, xfsz);
    EXPECT_EQ(write.get(), IM_ERR_WRITE);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ThreadedIo, FailedBandReportsAsTheWholeRead) {
    // A verbatim SGI file cut short: the whole read fails at the first missing row, and so does
    // the read in bands, with the same code and message; the rows before it are the same.
    TempDir dir;
    Frame pic(64, 200, 8, IM_CHAN_RGB);
    pic.put(Pattern(64, 200, 3));
    pic.rec.compress = IM_COMPRESS_NONE;
    const std::string file = (dir / "cut.sgi").string();
    ASSERT_EQ(IM_Write(file.c_str(), IM_FILE_SGI, &pic.rec), 0);
    std::string bytes = ReadFile(file);
    WriteFile(file, bytes.substr(0, 512 + 64 * 150 + 10)); // red rows 0-149 and a bit of 150
    Frame one = Marked(64, 200, 8, -1), many = Marked(64, 200, 8, -1);
    IMRect all{0, 0, 64, 200};
    const int a = IM_ReadRectThreads(file.c_str(), IM_FILE_SGI, &one.rec, 0, 0, &all, 1);
    const std::string messageOne = IM_ErrorSupplemental() ? IM_ErrorSupplemental() : "";
    const int b = IM_ReadRectThreads(file.c_str(), IM_FILE_SGI, &many.rec, 0, 0, &all, 5);
    const std::string messageMany = IM_ErrorSupplemental() ? IM_ErrorSupplemental() : "";
    EXPECT_EQ(a, IM_ERR_READ);
    EXPECT_EQ(b, a);
    EXPECT_EQ(messageMany, messageOne);
    EXPECT_NE(messageOne, "");
    // Row 0's green is already missing: nothing of any row was stored.
    EXPECT_EQ(one.get(0, 0, 0), 0x5au);
    EXPECT_EQ(many.get(0, 0, 0), 0x5au);
}

namespace {
// Rows made by another thread while a write runs, each only once the write asks for it (so a
// row read without asking would still hold the frame's marker): rows below `ready` are
// complete, rows below `wanted` are asked for.
std::mutex g_rowsLock;
std::condition_variable g_rowsChanged;
int g_ready = 0, g_wanted = 0;
void WaitForRow(int row) {
    std::unique_lock<std::mutex> hold(g_rowsLock);
    g_wanted = std::max(g_wanted, row + 1);
    g_rowsChanged.notify_all();
    g_rowsChanged.wait(hold, [&] { return row < g_ready; });
}
} // namespace

TEST_F(ThreadedIo, WritesWaitForRowsStillBeingMade) {
    // A picture made row by row from the bottom on another thread while it is written: every
    // format writes the finished picture, those that read rows in order as they come, the
    // others once all are in.
    const int W = 97, H = 120;
    const auto pattern = Pattern(W, H, 3);
    Frame whole(W, H, 8, IM_CHAN_RGB);
    whole.put(pattern);
    TempDir dir;
    for (int type : {IM_FILE_TIFF, IM_FILE_SGI, IM_FILE_TARGA}) {
        SCOPED_TRACE(IM_TypeName(type));
        for (int threads : {1, 4}) {
            const std::string want = (dir / "want").string(), got = (dir / "got").string();
            whole.rec.compress = IM_COMPRESS_NONE;
            IMRect all{0, 0, W, H};
            ASSERT_EQ(IM_WriteRectThreads(want.c_str(), type, &whole.rec, &all, 1), 0);
            Frame made = Marked(W, H, 8, IM_CHAN_RGB);
            made.rec.compress = IM_COMPRESS_NONE;
            g_ready = g_wanted = 0;
            std::thread maker([&] {
                for (int y = 0; y < H; ++y) {
                    std::unique_lock<std::mutex> hold(g_rowsLock);
                    g_rowsChanged.wait(hold, [&] { return y < g_wanted; });
                    const size_t at = size_t(y) * W * 3; // bytes: the frame is 8-bit
                    std::memcpy(reinterpret_cast<uint8_t*>(made.colour.data()) + at,
                                reinterpret_cast<const uint8_t*>(whole.colour.data()) + at,
                                size_t(W) * 3);
                    g_ready = y + 1;
                    g_rowsChanged.notify_all();
                }
            });
            IM_Write_RowWait(WaitForRow);
            const int r = IM_WriteRectThreads(got.c_str(), type, &made.rec, &all, threads);
            IM_Write_RowWait(nullptr);
            {
                std::lock_guard<std::mutex> hold(g_rowsLock); // rows never asked for
                g_wanted = H;
                g_rowsChanged.notify_all();
            }
            maker.join();
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(ReadFile(want) == ReadFile(got)) << threads << " threads";
        }
    }
}

// The file's size on disk when the last row is waited for.
long g_sizeAtLastRow = -1;
int g_lastRow = 0;
void NoteSizeAtLastRow(int row) {
    if (row != g_lastRow) return;
    std::error_code e;
    const auto n = std::filesystem::file_size(IM_WritingFile(), e);
    g_sizeAtLastRow = e ? -1 : long(n);
}

TEST_F(ThreadedIo, ATiffWrittenAsItsRowsAreMadeWritesThemAsItGoes) {
    // Rows still being made: those done go to the file on the way (every megabyte or so), not
    // all at the end, so that writing overlaps the making of the rest. The file is the same.
    const int W = 1024, H = 512; // 1.5 MB of pixels
    Frame whole(W, H, 8, IM_CHAN_RGB);
    whole.put(Pattern(W, H, 3));
    whole.rec.compress = IM_COMPRESS_NONE;
    TempDir dir;
    const std::string want = (dir / "want.tif").string(), got = (dir / "got.tif").string();
    IMRect all{0, 0, W, H};
    ASSERT_EQ(IM_WriteRectThreads(want.c_str(), IM_FILE_TIFF, &whole.rec, &all, 1), 0);
    g_lastRow = H - 1;
    g_sizeAtLastRow = -1;
    IM_Write_RowWait(NoteSizeAtLastRow);
    ASSERT_EQ(IM_WriteRectThreads(got.c_str(), IM_FILE_TIFF, &whole.rec, &all, 1), 0);
    IM_Write_RowWait(nullptr);
    EXPECT_GE(g_sizeAtLastRow, 1L << 20);
    EXPECT_TRUE(ReadFile(want) == ReadFile(got));
}

TEST(ThreadTree, RunsEveryBodyOnceOnThreadsOfItsOwn) {
    // Each thread starts two more: every index from 0 to count - 1 runs once, none twice, none
    // on the caller's thread, for counts that end the tree on a full and on a ragged level.
    for (int count : {0, 1, 2, 3, 6, 7, 13, 40}) {
        std::vector<std::atomic<int>> runs(size_t(count) + 1);
        std::atomic<bool> onCaller{false};
        const auto caller = std::this_thread::get_id();
        {
            IMThreadTree tree(count, [&](int k) {
                ++runs[size_t(k)];
                if (std::this_thread::get_id() == caller) onCaller = true;
            });
            EXPECT_EQ(tree.Started(), count > 0) << count;
        } // joined here
        for (int k = 0; k <= count; ++k)
            EXPECT_EQ(runs[size_t(k)].load(), k < count ? 1 : 0) << "body " << k << " of " << count;
        EXPECT_FALSE(onCaller) << count;
    }
}

namespace {
// What a copy in bands must write: the source read whole on one thread, then saved.
std::string CopiedWhole(const std::string& in, int type, const IMImageRecord& format,
                        const IMRect& source, int compress, int fileBits, const std::string& out,
                        int outType = IM_FILE_SGI) {
    Frame f(source.width, source.height, format.frameBits, format.channels);
    if (IM_ReadRect(in.c_str(), type, &f.rec, 0, 0, &source) != 0) return "read failed";
    if (compress >= -1) f.rec.compress = compress;
    f.rec.fileBits = fileBits;
    if (IM_Write(out.c_str(), outType, &f.rec) != 0) return "write failed";
    return ReadFile(out);
}

// The names in a folder: a copy that gives up leaves no temporary file behind.
std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(ThreadedIo, CopiesInBandsWriteWhatReadingWholeWrites) {
    // Inputs read in bands (uncompressed TIFF of every depth and layout, verbatim and
    // run-length SGI), wide enough that a band is a few dozen rows and the threads take many
    // bands each, ragged at the top; copied to SGI and to TIFF through channel and depth
    // changes and source rectangles, on one (TIFF), few and many threads. Where the whole
    // write refuses the record (TIFF of 16 bits from 8), so does the copy.
    struct Input {
        const char* name;
        int type, channels, frameBits, fileBits, compress, width, height;
    };
    const Input inputs[] = {
        {"rgb8.tif", IM_FILE_TIFF, IM_CHAN_RGB, 8, 0, IM_COMPRESS_NONE, 2100, 333},
        {"rgb16.tif", IM_FILE_TIFF, IM_CHAN_RGB, 12, 16, IM_COMPRESS_NONE, 1500, 301},
        {"rgba8.tif", IM_FILE_TIFF, IM_CHAN_RGBA, 8, 0, IM_COMPRESS_NONE, 301, 257},
        {"grey.tif", IM_FILE_TIFF, IM_CHAN_BW, 8, 0, IM_COMPRESS_NONE, 2100, 100},
        {"rgba16.sgi", IM_FILE_SGI, IM_CHAN_RGBA, 12, 16, IM_COMPRESS_NONE, 900, 211},
        {"rle.sgi", IM_FILE_SGI, IM_CHAN_RGB, 8, 8, IM_COMPRESS_RLE, 1800, 150},
    };
    struct Copy {
        const char* what;
        int channels, frameBits; // of the record
        int compress, fileBits;  // of the write
        bool part;               // a source rectangle inside the picture
    };
    const Copy copies[] = {
        {"as the file is", IM_CHAN_ASFILE, 8, -2, 0, false},
        {"words, 16-bit file", IM_CHAN_ASFILE, 12, -2, 16, false},
        {"words to bytes", IM_CHAN_RGB, 12, IM_COMPRESS_NONE, 8, false},
        {"grey, a rectangle", IM_CHAN_BW, 8, IM_COMPRESS_DEF, 8, true},
        {"with alpha, a rectangle", IM_CHAN_RGBA, 12, IM_COMPRESS_NONE, 16, true},
    };
    TempDir dir;
    for (const Input& in : inputs) {
        Frame pic(in.width, in.height, in.frameBits, in.channels);
        pic.put(Pattern(in.width, in.height, IM_NumChans(in.channels),
                        in.frameBits == 8 ? 255 : 65535, uint32_t(in.width + in.channels)));
        pic.rec.compress = in.compress;
        pic.rec.fileBits = in.fileBits;
        const std::string file = (dir / in.name).string();
        ASSERT_EQ(IM_Write(file.c_str(), in.type, &pic.rec), 0) << in.name;
        for (const Copy& c : copies) {
            for (int outType : {IM_FILE_SGI, IM_FILE_TIFF}) {
                // A run-length input keeps its compression unless told: not a verbatim SGI output
                // (a TIFF one is written PackBits, in bands as well).
                const bool sgi = outType == IM_FILE_SGI;
                if (sgi && in.compress == IM_COMPRESS_RLE && c.compress == -2) continue;
                SCOPED_TRACE(std::string(in.name) + ", " + c.what + " to " + IM_TypeName(outType));
                const IMRect source = c.part ? IMRect{5, 3, in.width - 12, in.height - 40}
                                             : IMRect{0, 0, in.width, in.height};
                IMImageRecord format;
                format.channels = int16_t(c.channels);
                format.frameBits = c.frameBits;
                format.width = int16_t(source.width);
                format.height = int16_t(source.height);
                const std::string want =
                    CopiedWhole(file, in.type, format, source, c.compress, c.fileBits,
                                (dir / (sgi ? "whole.sgi" : "whole.tif")).string(), outType);
                ASSERT_NE(want, "read failed");
                for (int threads : {1, 2, 3, 16}) {
                    if (sgi && threads == 1) continue;
                    const std::string out = (dir / (sgi ? "bands.sgi" : "bands.tif")).string();
                    IMImageRecord rec = format;
                    const int r =
                        IM_CopyRectThreads(file.c_str(), in.type, &rec, &source, out.c_str(),
                                           outType, c.compress, c.fileBits, threads);
                    if (want == "write failed") {
                        EXPECT_EQ(r, -1) << threads << " threads";
                        continue;
                    }
                    ASSERT_EQ(r, 0) << threads << " threads";
                    EXPECT_TRUE(ReadFile(out) == want) << threads << " threads: the files differ";
                    EXPECT_EQ(rec.colour, nullptr);
                    EXPECT_NE(rec.channels, IM_CHAN_ASFILE);
                }
            }
        }
    }
}

TEST_F(ThreadedIo, ACopyInBandsGivesUpWhereItCannotWriteWhatTheWholeReadWrites) {
    // Each case is left to the plain read and write (-1), the target untouched and nothing
    // left beside it: one thread, a run-length or unknown depth output, LUTs either way, an
    // input not read in bands, a rectangle past the file, a file cut short in the middle.
    TempDir dir;
    Frame pic(2100, 300, 8, IM_CHAN_RGB);
    pic.put(Pattern(2100, 300, 3));
    pic.rec.compress = IM_COMPRESS_NONE;
    const std::string tif = (dir / "in.tif").string(), sgi = (dir / "in.sgi").string(),
                      lzw = (dir / "lzw.tif").string(), cut = (dir / "cut.sgi").string();
    ASSERT_EQ(IM_Write(tif.c_str(), IM_FILE_TIFF, &pic.rec), 0);
    ASSERT_EQ(IM_Write(sgi.c_str(), IM_FILE_SGI, &pic.rec), 0);
    WriteFile(cut, ReadFile(sgi).substr(0, 512 + 2100 * 200)); // red rows 0-199 only
    pic.rec.compress = IM_COMPRESS_LZW;
    ASSERT_EQ(IM_Write(lzw.c_str(), IM_FILE_TIFF, &pic.rec), 0);
    WriteFile(dir / "reverse3.lut", ReverseLut(3));
    const std::string target = (dir / "out.sgi").string();
    WriteFile(target, "left as it was");
    const auto before = Names(dir.path());
    struct Case {
        const char* what;
        std::string in;
        int type, compress, fileBits, threads;
        IMRect source;
        int lut; // 0 none, 1 input, 2 output
    } cases[] = {
        {"one thread", tif, IM_FILE_TIFF, -2, 8, 1, {0, 0, 2100, 300}, 0},
        {"run-length output", tif, IM_FILE_TIFF, IM_COMPRESS_RLE, 8, 4, {0, 0, 2100, 300}, 0},
        {"ten-bit output", tif, IM_FILE_TIFF, -2, 10, 4, {0, 0, 2100, 300}, 0},
        {"an input LUT", tif, IM_FILE_TIFF, -2, 8, 4, {0, 0, 2100, 300}, 1},
        {"an output LUT", tif, IM_FILE_TIFF, -2, 8, 4, {0, 0, 2100, 300}, 2},
        {"compressed input", lzw, IM_FILE_TIFF, IM_COMPRESS_NONE, 8, 4, {0, 0, 2100, 300}, 0},
        {"past the file", sgi, IM_FILE_SGI, -2, 8, 4, {0, 10, 2100, 300}, 0},
        {"cut short", cut, IM_FILE_SGI, -2, 8, 4, {0, 0, 2100, 300}, 0},
        {"cut short, on many threads", cut, IM_FILE_SGI, -2, 8, 16, {0, 0, 2100, 300}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IMLutSet* set = nullptr;
        int line = 0;
        if (c.lut) {
            ASSERT_EQ(IMLutGet((dir / "reverse3.lut").c_str(), &set, &line), 0);
        }
        IM_Read_LUT(c.lut == 1 ? set : nullptr);
        IM_Write_LUT(c.lut == 2 ? set : nullptr);
        IMLutFree(&set);
        IMImageRecord rec;
        rec.channels = IM_CHAN_ASFILE;
        rec.width = int16_t(c.source.width);
        rec.height = int16_t(c.source.height);
        EXPECT_EQ(IM_CopyRectThreads(c.in.c_str(), c.type, &rec, &c.source, target.c_str(),
                                     IM_FILE_SGI, c.compress, c.fileBits, c.threads),
                  -1);
        EXPECT_EQ(ReadFile(target), "left as it was");
        EXPECT_EQ(Names(dir.path()), before);
        // A TIFF output gives up as well where the picture cannot be read in bands.
        if (c.lut || c.type != IM_FILE_SGI) continue;
        for (int threads : {1, c.threads}) {
            EXPECT_EQ(IM_CopyRectThreads(c.in.c_str(), c.type, &rec, &c.source, target.c_str(),
                                         IM_FILE_TIFF, c.compress, c.fileBits, threads),
                      -1);
            EXPECT_EQ(ReadFile(target), "left as it was");
            EXPECT_EQ(Names(dir.path()), before);
        }
    }
}

TEST_F(ThreadedIo, ACopyInBandsWhoseWriteFailsStopsEveryReaderAndLeavesNoFile) {
    // The process may write no further than 1 MB (EFBIG past it): the red rows fit, the first
    // green ones are refused while the other threads still read and pack. The copy gives up
    // instead of waiting for readers that wait for room, and nothing is left.
    TempDir dir;
    Frame pic(2100, 500, 8, IM_CHAN_RGBA);
    pic.put(Pattern(2100, 500, 4, 255, 3));
    pic.rec.compress = IM_COMPRESS_NONE;
    const std::string in = (dir / "in.tif").string(), out = (dir / "out.sgi").string();
    ASSERT_EQ(IM_Write(in.c_str(), IM_FILE_TIFF, &pic.rec), 0);
    const auto before = Names(dir.path());
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 1 << 20;
    auto* xfsz = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string tif = (dir / "out.tif").string();
    for (int outType : {IM_FILE_SGI, IM_FILE_TIFF})
        for (int threads : {1, 2, 5, 16}) {
            if (outType == IM_FILE_SGI && threads == 1) continue;
            auto copy = std::async(std::launch::async, [&] {
                IMImageRecord rec;
                rec.width = 2100;
                rec.height = 500;
                const IMRect all{0, 0, 2100, 500};
                return IM_CopyRectThreads(in.c_str(), IM_FILE_TIFF, &rec, &all,
                                          outType == IM_FILE_SGI ? out.c_str() : tif.c_str(),
                                          outType, -2, 8, threads);
            });
            if (copy.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
                ADD_FAILURE() << "the copy waits for ever on " << threads << " threads";
                std::_Exit(1);
            }
            EXPECT_EQ(copy.get(), -1) << IM_TypeName(outType) << ", " << threads << " threads";
        }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, xfsz);
    EXPECT_EQ(Names(dir.path()), before);
}
