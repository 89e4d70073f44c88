// The TDI driver over files of the TDI library: component counts the record cannot hold,
// depth, compression switches, file names that look like the standard streams, and the
// inputs the library refuses before any driver sees them (pipes, directories, palette TIFFs).
#include "imageio/imageio.h"
#include "imageio/imdriver.h"
#include "imageio/testimages.h"

#include "platform/byteorder.h"
#include "platform/sgiimage.h"
#include "tdi/image3.h"
#include "tdi/oldapi.h"
#include "tdi/tdi.h"
#include "tdi/tiled.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testimages::Frame;
using testsupport::TempDir;

namespace {

void WriteTdi(const std::string& path, int w, int h, int count) {
    int handle = ZOpenImageWrite(path.c_str(), w, h, count, TDI_PATH_FILE);
    ASSERT_GT(handle, 2000);
    std::vector<uint8_t> p(size_t(w) * 4);
    std::vector<uint32_t> z(size_t(w), 7);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * 4; ++x)
            p[size_t(x)] = uint8_t(x + y * 3);
        ASSERT_EQ(ZWriteScanLine(handle, p.data(), p.data() + w, p.data() + 2 * w, p.data() + 3 * w,
                                 count == 5 ? z.data() : nullptr),
                  0);
    }
    ASSERT_EQ(CloseImage(handle), 0);
}

// A palette TIFF of w x h one-byte indices, its colour map stored after the pixels; with
// cut, the file ends before the colour map.
std::string PaletteTiff(int w, int h, bool cut) {
    std::string f = "MM";
    auto u16 = [&](unsigned v) { f.push_back(char(v >> 8)), f.push_back(char(v)); };
    auto u32 = [&](uint32_t v) { u16(v >> 16), u16(v & 0xffff); };
    u16(42);
    u32(8);
    const int entries = 9;
    const uint32_t pixels = 8 + 2 + entries * 12 + 4, map = pixels + uint32_t(w * h);
    u16(entries);
    auto entry = [&](unsigned tag, unsigned type, uint32_t count, uint32_t value) {
        u16(tag), u16(type), u32(count);
        if (type == 3 && count == 1)
            u16(value), u16(0);
        else
            u32(value);
    };
    entry(256, 3, 1, unsigned(w));
    entry(257, 3, 1, unsigned(h));
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 3); // palette
    entry(273, 4, 1, pixels);
    entry(277, 3, 1, 1);
    entry(279, 4, 1, uint32_t(w * h));
    entry(320, 3, 3 * 256, map);
    u32(0);
    for (int i = 0; i < w * h; ++i)
        f.push_back(char(i % 7));
    if (!cut)
        for (int i = 0; i < 3 * 256; ++i)
            u16(unsigned(i * 85));
    return f;
}

} // namespace

TEST(TdiDriver, ComponentsTheRecordCannotHold) {
    TempDir dir;
    // Red, green, blue, alpha and Z: reported as RGBA, loaded without Z.
    const std::string z = (dir / "z.tdi").string(), two = (dir / "two.tdi").string();
    WriteTdi(z, 21, 5, 5);
    int type = -1, w, h, c, m, o;
    ASSERT_EQ(IM_InfoGet(z.c_str(), &type, &w, &h, &c, &m, &o, 0), 0);
    EXPECT_EQ(type, IM_FILE_TDI);
    EXPECT_EQ(c, IM_CHAN_RGBA);
    EXPECT_EQ(o, IM_ORIENT_TOPDOWN);
    testing::internal::CaptureStderr();
    IM_InfoGet(z.c_str(), &type, &w, &h, &c, &m, &o, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TDI zsize is 5 (has Z-channel)\n");
    Frame f(21, 5, 8, -1);
    ASSERT_EQ(IM_Read(z.c_str(), IM_FILE_TDI, &f.rec, 0, 0), 0);
    EXPECT_EQ(f.rec.channels, IM_CHAN_RGBA);
    // Top row of the file is the last row of the frame; alpha is the fourth plane.
    EXPECT_EQ(f.get(0, 4, 0), 0u);
    EXPECT_EQ(f.get(1, 0, 3), uint8_t(3 * 21 + 1 + 4 * 3));

    // Grey and alpha: not an image the probe offers, refused by the load.
    WriteTdi(two, 9, 4, 2);
    type = -1;
    EXPECT_EQ(IM_InfoGet(two.c_str(), &type, &w, &h, &c, &m, &o, 0), IM_ERR_UNKNOWN);
    type = IM_FILE_TDI;
    ASSERT_EQ(IM_InfoGet(two.c_str(), &type, &w, &h, &c, &m, &o, 0), 0);
    EXPECT_EQ(c, -1);
    Frame g(9, 4, 8, -1);
    EXPECT_EQ(IM_Read(two.c_str(), IM_FILE_TDI, &g.rec, 0, 0), IM_ERR_CHANNELS);
}

// Old stream files and tiled files of format 3 load through the same driver: the same lines
// written as an old file and as a version-4 file give the same frame, and the probe names the
// old file TDI.
TEST(TdiDriver, OldGenerationsLoadLikeVersion4Files) {
    TempDir dir;
    for (bool stream : {true, false})
        for (int count : {1, 3, 4}) {
            SCOPED_TRACE(std::string(stream ? "stream " : "tiled ") + std::to_string(count));
            const std::string old = (dir / "old.img").string(), v4 = (dir / "v4.tdi").string();
            const int w = 45, h = 38;
            if (stream) Force_232_Write();
            int n = OpenImageWrite_OLD_EMUL(old.c_str(), w, h, count, TDI_PATH_FILE);
            Force_300_Write();
            ASSERT_GE(n, 0);
            EXPECT_EQ(n >= 1000, !stream);
            int handle = OpenImageWrite(v4.c_str(), w, h, count, TDI_PATH_FILE);
            ASSERT_GT(handle, 2000);
            std::vector<uint8_t> p(size_t(w) * 4);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w * 4; ++x)
                    p[size_t(x)] = uint8_t(x * 5 + y * 17);
                const uint8_t* q = p.data();
                ASSERT_EQ(WriteScanLine_OLD_EMUL(n, q, q + w, q + 2 * w, q + 3 * w), 0);
                ASSERT_EQ(WriteScanLine(handle, q, q + w, q + 2 * w, q + 3 * w), 0);
            }
            ASSERT_GE(CloseImage_OLD_EMUL(n), 0);
            ASSERT_EQ(CloseImage(handle), 0);
            int type = -1, iw, ih, c, m, o;
            ASSERT_EQ(IM_InfoGet(old.c_str(), &type, &iw, &ih, &c, &m, &o, 0), 0);
            EXPECT_EQ(type, IM_FILE_TDI);
            EXPECT_EQ(iw, w);
            EXPECT_EQ(ih, h);
            Frame a(w, h, 8, -1), b(w, h, 8, -1);
            ASSERT_EQ(IM_Read(old.c_str(), IM_FILE_TDI, &a.rec, 0, 0), 0);
            ASSERT_EQ(IM_Read(v4.c_str(), IM_FILE_TDI, &b.rec, 0, 0), 0);
            EXPECT_EQ(a.rec.channels, b.rec.channels);
            EXPECT_TRUE(a.colour == b.colour);
            EXPECT_TRUE(a.alpha == b.alpha);
            // A damaged old file is refused, never half loaded into success.
            std::string bytes = testsupport::ReadFile(old);
            testsupport::WriteFile(old, bytes.substr(0, bytes.size() - (stream ? 5 : 400)));
            Frame d(w, h, 8, -1);
            EXPECT_NE(IM_Read(old.c_str(), IM_FILE_TDI, &d.rec, 0, 0), 0);
        }
}

TEST(TdiDriver, CompressionAndGreyConversion) {
    EXPECT_EQ(IM_Compress(IM_FILE_TDI, 1), 0);
    EXPECT_EQ(IM_Compress(IM_FILE_TDI, 0), 0);
    TempDir dir;
    Frame rgba(70, 66, 8, IM_CHAN_RGBA);
    for (int y = 0; y < 66; ++y)
        for (int x = 0; x < 70; ++x)
            for (int k = 0; k < 4; ++k)
                rgba.set(x, y, k, unsigned(x * 3 + y * k));
    std::string files[2];
    for (int m : {0, 1}) {
        files[m] = (dir / ("c" + std::to_string(m) + ".tdi")).string();
        rgba.rec.compress = m;
        ASSERT_EQ(IM_Write(files[m].c_str(), IM_FILE_TDI, &rgba.rec), 0);
    }
    rgba.rec.compress = 2;
    EXPECT_EQ(IM_Write(files[0].c_str(), IM_FILE_TDI, &rgba.rec), IM_ERR_COMPRESS);
    // Both files hold the same tiles (the header chunks carry the time).
    std::string a = testsupport::ReadFile(files[0]), b = testsupport::ReadFile(files[1]);
    EXPECT_EQ(a.substr(a.find("TBHD")), b.substr(b.find("TBHD")));
    int w, h, c;
    EXPECT_EQ(IsImage(files[0].c_str(), &w, &h, &c), 1);
    EXPECT_EQ(c, 4);
    // Read into a grey record: the grey value of the colour.
    Frame grey(70, 66, 8, IM_CHAN_BW);
    ASSERT_EQ(IM_Read(files[1].c_str(), IM_FILE_TDI, &grey.rec, 0, 0), 0);
    const unsigned r = rgba.get(10, 20, 0), g = rgba.get(10, 20, 1), bl = rgba.get(10, 20, 2);
    EXPECT_EQ(grey.get(10, 20, 0), unsigned(0.114 * bl + (0.299 * r + 0.587 * g)));
}

TEST(TdiDriver, NamesOfTheStandardStreamsAreFiles) {
    TempDir dir;
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    Frame out(5, 3, 8, IM_CHAN_RGB);
    out.set(4, 2, 1, 200);
    for (const char* name : {"stdout", "stdin"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(IM_Write(name, IM_FILE_TDI, &out.rec), 0);
        EXPECT_EQ(TDIImaGetVersion(name), 4);
        Frame in(5, 3, 8, -1);
        ASSERT_EQ(IM_Read(name, IM_FILE_TDI, &in.rec, 0, 0), 0);
        EXPECT_EQ(in.get(4, 2, 1), 200u);
    }
    ASSERT_EQ(::chdir(here.c_str()), 0);
}

TEST(TdiDriver, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = (dir / "pipe.tdi").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        auto start = std::chrono::steady_clock::now();
        int type = -1, w, h, c, m, o;
        EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &c, &m, &o, 0), IM_ERR_OPEN);
        ASSERT_NE(IM_ErrorSupplemental(), nullptr);
        EXPECT_NE(std::string(IM_ErrorSupplemental()).find(path), std::string::npos);
        Frame f(4, 4, 8, -1);
        for (int t = 0; t < IM_FILE_MAX; ++t)
            EXPECT_EQ(IM_Read(path.c_str(), t, &f.rec, 0, 0), IM_ERR_OPEN) << t;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// Past the front end's look at the name, every reader judges what it opened: each driver's
// own reads, the TDI library's and the SGI layer's, given a FIFO, a folder or a link to a
// device, fail at once and never wait for a writer (a name changed into a FIFO after the front
// end looked would otherwise hang the read). A reader that does wait is let go by a writer after
// a while, so the test fails rather than hangs.
TEST(TdiDriver, EveryReaderRefusesWhatIsNoRegularFileAtOnce) {
    TempDir dir;
    const std::string fifo = (dir / "pipe.tif").string(), device = (dir / "device").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
    testsupport::FifoWatch watch(fifo);
    for (const std::string& path : {fifo, dir.path().string(), device}) {
        SCOPED_TRACE(path);
        for (int t = 0; t < IM_FILE_MAX; ++t) {
            int w = 0, h = 0, c = 0, m = 0, o = 0;
            if (IM_Drivers[t].info) {
                EXPECT_NE(IM_Drivers[t].info(path.c_str(), &w, &h, &c, &m, &o, 0), 0) << t;
            }
            Frame f(4, 4, 8, -1);
            IMRect r{0, 0, 4, 4};
            if (IM_Drivers[t].load) {
                EXPECT_NE(IM_Drivers[t].load(path.c_str(), &f.rec, 0, 0, &r), 0) << t;
            }
        }
        EXPECT_EQ(TDIImaGetVersion(path.c_str()), -1);
        EXPECT_EQ(TDIImage3OpenRead(path.c_str()), nullptr);
        int w = 0, h = 0, tiles = 0;
        EXPECT_EQ(TDIImaOpenRead(path.c_str(), &w, &h, &tiles), nullptr);
        EXPECT_EQ(platform::iopen(path.c_str(), "r"), nullptr);
    }
    EXPECT_FALSE(watch.Waited()) << "a reader waited for a writer on the FIFO";
}

TEST(TiffDriver, PaletteFilesAreRefusedWholeOrCut) {
    TempDir dir;
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        const std::string path = (dir / "p.tif").string();
        testsupport::WriteFile(path, PaletteTiff(6, 4, cut));
        Frame f(6, 4, 8, -1);
        EXPECT_EQ(IM_Read(path.c_str(), IM_FILE_TIFF, &f.rec, 0, 0), IM_ERR_CHANNELS);
    }
}
