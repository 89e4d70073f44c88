// Version-4 files: the tile coder's codes, the choice of tiles and the order of bands, scan
// lines of every layout through files and pipes, 16-bit samples, depth, the tile cache's
// memory, and damaged files.
#include "tdi/image3.h"
#include "tdi/tdi.h"

#include "platform/byteorder.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::TempDir;

namespace {

// A record with a header but no file, for the coder alone.
struct CoderRecord {
    Image3Record rec;
    IffContext ctx;
    CoderRecord(uint32_t format, uint16_t w, uint16_t h) {
        rec.state = TDI_ST_HEADER;
        rec.format = format;
        rec.channels = uint16_t(TDIImage3Channels(format));
        rec.compress = 1;
        rec.tileX2 = uint16_t(w - 1);
        rec.tileY2 = uint16_t(h - 1);
        rec.current = &ctx;
        ctx.ckId = IffId("RGBA");
    }
};

std::vector<uint8_t> Noise(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(g());
    return v;
}

// Planes of a test picture: count planes of width x height, top row first.
struct Planes {
    int width, height, count;
    std::vector<std::vector<uint8_t>> p;
    std::vector<uint32_t> z;
    Planes(int w, int h, int c, unsigned seed) : width(w), height(h), count(c), p(4) {
        for (int k = 0; k < 4; ++k) {
            p[size_t(k)].resize(size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    // Smooth areas (coded) and noisy ones (raw) in one picture.
                    p[size_t(k)][size_t(y) * w + x] =
                        x < w / 2 ? uint8_t(y / 3 + k * 40)
                                  : uint8_t((x * 7919 + y * 104729 + k * 31 + seed) >> 3);
        }
        z.resize(size_t(w) * h);
        for (size_t i = 0; i < z.size(); ++i)
            z[i] = uint32_t(i * 2654435761u + seed);
    }
    const uint8_t* row(int k, int y) const { return p[size_t(k)].data() + size_t(y) * width; }
};

int WriteByLines(const std::string& path, const Planes& s, bool withZ) {
    int h = withZ ? ZOpenImageWrite(path.c_str(), s.width, s.height, s.count)
                  : OpenImageWrite(path.c_str(), s.width, s.height, s.count);
    if (h < 0) return -1;
    for (int y = 0; y < s.height; ++y) {
        int r = withZ ? ZWriteScanLine(h, s.row(0, y), s.row(1, y), s.row(2, y), s.row(3, y),
                                       s.z.data() + size_t(y) * s.width)
                      : WriteScanLine(h, s.row(0, y), s.row(1, y), s.row(2, y), s.row(3, y));
        if (r != 0) return -1;
    }
    return CloseImage(h);
}

// Reads every line back and compares with the planes the count uses.
void ExpectSameByLines(const std::string& path, const Planes& s, bool withZ) {
    int w, h, c;
    int handle =
        withZ ? ZOpenImageRead(path.c_str(), &w, &h, &c) : OpenImageRead(path.c_str(), &w, &h, &c);
    ASSERT_GT(handle, 2000);
    ASSERT_EQ(w, s.width);
    ASSERT_EQ(h, s.height);
    ASSERT_EQ(c, s.count);
    std::vector<std::vector<uint8_t>> got(4, std::vector<uint8_t>(size_t(w)));
    std::vector<uint32_t> z(static_cast<size_t>(w));
    int bad = 0;
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(withZ ? ZReadScanLine(handle, got[0].data(), got[1].data(), got[2].data(),
                                        got[3].data(), z.data())
                        : ReadScanLine(handle, got[0].data(), got[1].data(), got[2].data(),
                                       got[3].data()),
                  0)
            << "line " << y;
        for (int k = 0; k < std::min(c, 4); ++k)
            for (int x = 0; x < w; ++x)
                if (got[size_t(k)][size_t(x)] != s.row(k, y)[x] && bad++ < 3)
                    ADD_FAILURE() << "plane " << k << " at " << x << "," << y;
        if (withZ && c == 5)
            for (int x = 0; x < w; ++x)
                if (z[size_t(x)] != s.z[size_t(y) * w + x] && bad++ < 3)
                    ADD_FAILURE() << "z at " << x << "," << y;
    }
    EXPECT_EQ(CloseImage(handle), 0);
}

std::string Slurp(int fd) {
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    return out;
}

} // namespace

TEST(TileCoder, CodesOfTheRunLengthCode) {
    // A constant 64 x 64 RGBA tile: four planes of 32 runs of 128.
    {
        CoderRecord c(TDI_FMT_COLOUR | TDI_FMT_ALPHA, 64, 64);
        std::vector<uint8_t> tile(64 * 64 * 4, 0x5a);
        ASSERT_EQ(_PackImg(&c.rec, tile.data()), 256);
        for (int i = 0; i < 128; ++i) {
            EXPECT_EQ(c.rec.pixels[size_t(2 * i)], 0xff);
            EXPECT_EQ(c.rec.pixels[size_t(2 * i + 1)], 0x5a);
        }
    }
    // Inside a plane that shrinks: a b c c c d and a a b, each followed by a long run that pays
    // for the codes.
    struct Case {
        std::vector<uint8_t> values;
        std::vector<uint8_t> codes;
    } cases[] = {
        {{1, 2, 3, 3, 3, 4}, {0x01, 1, 2, 0x82, 3, 0x00, 4}},
        {{1, 1, 2}, {0x81, 1, 0x00, 2}},
    };
    for (const auto& k : cases) {
        std::vector<uint8_t> plane = k.values;
        plane.resize(64, 9);
        plane[plane.size() - 1] = 8; // ends with a literal of one
        CoderRecord c(0, 64, 1);
        int n = _PackImg(&c.rec, plane.data());
        ASSERT_GT(n, 0);
        std::vector<uint8_t> got(c.rec.pixels.begin(),
                                 c.rec.pixels.begin() + ptrdiff_t(k.codes.size()));
        EXPECT_EQ(got, k.codes);
        std::vector<uint8_t> out;
        ASSERT_EQ(TDIUnpackBody(IffId("RGBA"), 0, 1, 1, 64, c.rec.pixels.data(), uint32_t(n), &out),
                  256);
        for (size_t i = 0; i < 64; ++i) {
            EXPECT_EQ(out[i * 4 + 3], plane[i]);
            EXPECT_EQ(out[i * 4], 255); // no alpha in the file: opaque
            EXPECT_EQ(out[i * 4 + 1], plane[i]);
        }
    }
    // The same six values alone would need seven bytes: stored raw. So is noise.
    {
        CoderRecord c(0, 6, 1);
        const uint8_t six[6] = {1, 2, 3, 3, 3, 4};
        EXPECT_EQ(_PackImg(&c.rec, six), 0);
        CoderRecord d(TDI_FMT_COLOUR, 64, 64);
        auto noise = Noise(64 * 64 * 3, 1);
        EXPECT_EQ(_PackImg(&d.rec, noise.data()), 0);
        std::vector<uint8_t> out;
        ASSERT_EQ(TDIUnpackBody(IffId("RGBA"), TDI_FMT_COLOUR, 1, 3, 4096, noise.data(),
                                uint32_t(noise.size()), &out),
                  4096 * 4);
        EXPECT_EQ(out[0], 255);
        EXPECT_EQ(out[1], noise[0]);
        EXPECT_EQ(out[3], noise[2]);
    }
    // Alpha alone: A, then zero colour.
    {
        const uint8_t body[2] = {0x83, 77};
        std::vector<uint8_t> out;
        ASSERT_EQ(
            TDIUnpackBody(IffId("RGBA"), TDI_FMT_NOCOLOUR | TDI_FMT_ALPHA, 1, 1, 4, body, 2, &out),
            16);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4),
                  (std::vector<uint8_t>{77, 0, 0, 0}));
    }
}

TEST(TileCoder, CorruptBodiesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        uint32_t pixels;
    } cases[] = {
        {"repeat past the plane", {0xff, 1}, 16},
        {"literal past the body", {0x05, 1, 2}, 16},
        {"repeat without its value", {0x8f}, 16},
        {"body ends before the plane", {0x83, 1}, 16},
        {"longer than raw", std::vector<uint8_t>(40, 0), 8},
        {"far too short for its tile", {0xff, 1}, 1u << 30},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> out;
        EXPECT_EQ(TDIUnpackBody(IffId("RGBA"), 0, 1, 1, k.pixels, k.body.data(),
                                uint32_t(k.body.size()), &out),
                  TDI_ERR_CORRUPT);
        EXPECT_LT(out.size(), size_t(1) << 20);
    }
}

TEST(Image3Tiles, TilingAndBandOrder) {
    struct Case {
        uint32_t w, h;
        uint16_t tw, th;
        int count;
    } cases[] = {{720, 486, 64, 64, 96}, {5000, 10, 256, 64, 20}, {20000, 17, 2048, 16, 20},
                 {33, 33, 64, 64, 1},    {4096, 64, 64, 64, 64},  {4097, 65, 256, 64, 34}};
    for (const auto& k : cases) {
        uint16_t tw, th;
        EXPECT_EQ(_SelectTiling(k.w, k.h, &tw, &th), k.count) << k.w;
        EXPECT_EQ(tw, k.tw);
        EXPECT_EQ(th, k.th);
    }
    // The rows of a 720 x 486 picture written top-down and bottom-up: the first band, the last
    // (partial) one, and the last column 16 pixels wide.
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown);
        TempDir dir;
        const std::string path = (dir / "t.iff").string();
        Image3Record* w = TDIImage3OpenWrite(path.c_str());
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(TDIImage3WriteHeader(w, 720, 486, 3, 0), 0);
        if (topDown) TDIImage3Set(w, 9, nullptr);
        std::vector<uint8_t> line(720 * 4, 7);
        for (int y = 0; y < 486; ++y)
            ASSERT_EQ(TDIImage3WriteScanLine(w, line.data(), nullptr), 0);
        EXPECT_EQ(TDIImage3WriteScanLine(w, line.data(), nullptr), TDI_ERR_FINISHED);
        ASSERT_EQ(TDIImage3CloseWrite(w), 0);
        Image3Record* r = TDIImage3OpenRead(path.c_str());
        ASSERT_NE(r, nullptr);
        std::vector<std::array<int, 4>> rects;
        int rect[4], t;
        while ((t = TDIImage3GetTileType(r, rect)) > 0) {
            EXPECT_EQ(t, TDI_TILE_RGBA);
            rects.push_back({rect[0], rect[1], rect[2], rect[3]});
        }
        EXPECT_EQ(t, -4); // end of the tile group
        TDIImage3CloseRead(r);
        ASSERT_EQ(rects.size(), 96u);
        std::array<int, 4> first =
            topDown ? std::array<int, 4>{0, 422, 63, 485} : std::array<int, 4>{0, 0, 63, 63};
        std::array<int, 4> lastBand =
            topDown ? std::array<int, 4>{704, 0, 719, 37} : std::array<int, 4>{704, 448, 719, 485};
        EXPECT_EQ(rects.front(), first);
        EXPECT_EQ(rects.back(), lastBand);
    }
}

TEST(Image3Tiles, EveryLayoutByScanLines) {
    struct Case {
        int count;
        bool z;
        int w, h;
    } cases[] = {{1, false, 70, 65}, {2, false, 65, 70}, {3, false, 130, 129},
                 {4, false, 64, 64}, {5, true, 67, 66},  {4, false, 1, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.count << " components " << k.w << "x" << k.h);
        TempDir dir;
        const std::string path = (dir / "l.iff").string();
        Planes s(k.w, k.h, k.count, 3);
        ASSERT_EQ(WriteByLines(path, s, k.z), 0);
        int w, h, c;
        EXPECT_EQ(IsImage(path.c_str(), &w, &h, &c), 1);
        EXPECT_EQ(c, k.count);
        ExpectSameByLines(path, s, k.z);
        if (k.count == 5) {
            // The plain calls see four components and leave Z alone.
            Planes four = s;
            four.count = 4;
            ExpectSameByLines(path, four, false);
        }
    }
}

TEST(Image3Tiles, WholeImagesKeepTheirPlanes) {
    TempDir dir;
    const std::string path = (dir / "g.iff").string();
    Planes s(90, 70, 2, 5);
    // Grey and alpha: whole-image calls carry alpha in p4, scan lines in p2.
    ASSERT_EQ(PutImage(path.c_str(), 90, 70, 2, s.p[0].data(), nullptr, nullptr, s.p[1].data()), 0);
    ExpectSameByLines(path, s, false);
    int w, h, c;
    uint8_t *p1, *p2, *p3, *p4;
    ASSERT_EQ(GetImage(path.c_str(), &w, &h, &c, &p1, &p2, &p3, &p4), 0);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(p2, nullptr);
    ASSERT_NE(p4, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p1, p1 + 90 * 70), s.p[0]);
    EXPECT_EQ(std::vector<uint8_t>(p4, p4 + 90 * 70), s.p[1]);
    std::free(p1);
    std::free(p4);

    Planes z(80, 66, 5, 9);
    ASSERT_EQ(ZPutImage(path.c_str(), 80, 66, 5, z.p[0].data(), z.p[1].data(), z.p[2].data(),
                        z.p[3].data(), z.z.data()),
              0);
    ExpectSameByLines(path, z, true);
    uint32_t* zp;
    ASSERT_EQ(ZGetImage(path.c_str(), &w, &h, &c, &p1, &p2, &p3, &p4, &zp), 0);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(std::vector<uint32_t>(zp, zp + 80 * 66), z.z);
    EXPECT_EQ(std::vector<uint8_t>(p3, p3 + 80 * 66), z.p[2]);
    for (void* p : {static_cast<void*>(p1), static_cast<void*>(p2), static_cast<void*>(p3),
                    static_cast<void*>(p4), static_cast<void*>(zp)})
        std::free(p);
}

TEST(Image3Tiles, SixteenBitSamples) {
    TempDir dir;
    const std::string path = (dir / "w.iff").string();
    const int W = 70, H = 3;
    int h = OpenImageWrite(path.c_str(), W, H, 3);
    ASSERT_GT(h, 2000);
    ASSERT_EQ(SetWriteBytes(h, 2), 0);
    EXPECT_EQ(GetBytesPerComp(h), 2);
    std::vector<uint16_t> r(W), g(W), b(W);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            r[size_t(x)] = 4095, g[size_t(x)] = 16, b[size_t(x)] = uint16_t(x * 900 + y);
        ASSERT_EQ(WriteScanLine(h, r.data(), g.data(), b.data(), nullptr), 0);
    }
    ASSERT_EQ(CloseImage(h), 0);
    int w, hh, c;
    // Eight bits: bits 4 to 11 of each sample.
    int rd = OpenImageRead(path.c_str(), &w, &hh, &c);
    ASSERT_GT(rd, 2000);
    EXPECT_EQ(GetBytesPerComp(rd), 2);
    std::vector<uint8_t> r8(W), g8(W), b8(W);
    ASSERT_EQ(ReadScanLine(rd, r8.data(), g8.data(), b8.data(), nullptr), 0);
    EXPECT_EQ(r8[0], 255);
    EXPECT_EQ(g8[0], 1);
    EXPECT_EQ(b8[3], uint8_t((3 * 900 + 2) / 16));
    // Whole samples after the switch.
    SetReadFullBytes(rd, 1);
    ASSERT_EQ(ReadScanLine(rd, r.data(), g.data(), b.data(), nullptr), 0);
    EXPECT_EQ(r[0], 4095);
    EXPECT_EQ(g[5], 16);
    EXPECT_EQ(b[69], 69 * 900 + 1);
    EXPECT_EQ(CloseImage(rd), 0);
}

TEST(Image3Tiles, PipesCarryUncodedFilesWithEndMarkers) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Planes s(100, 70, 5, 11);
    std::string bytes;
    std::thread reader([&] { bytes = Slurp(fds[0]); });
    Image3Record* w = TDIImage3OpenWriteFd(fds[1], nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->compress, 0u);
    ASSERT_EQ(TDIImage3WriteHeader(w, 100, 70, 7, 0), 0);
    TDIImage3Set(w, 9, nullptr);
    std::vector<uint8_t> line(400);
    for (int y = 0; y < 70; ++y) {
        TDIImage3InterLineRGBA(4, 100, line.data(), s.row(0, y), s.row(1, y), s.row(2, y),
                               s.row(3, y));
        ASSERT_EQ(TDIImage3WriteScanLine(w, line.data(), s.z.data() + size_t(y) * 100), 0);
    }
    ASSERT_EQ(TDIImage3CloseWrite(w), 0); // ends the image group and closes the pipe
    reader.join();
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(platform::GetBE32(bytes.data() + 4), IFF_SIZE_STREAM);
    // Tile group and image group each end with both markers.
    EXPECT_EQ(bytes.substr(bytes.size() - 32, 4), "GEND");
    EXPECT_EQ(bytes.substr(bytes.size() - 24, 4), "EOVC");
    EXPECT_EQ(bytes.substr(bytes.size() - 16, 4), "GEND");
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "EOVC");
    // Colour tiles raw: 100 x 64 RGBA of the first band take their full size.
    size_t at = bytes.find("RGBA");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(platform::GetBE32(bytes.data() + at + 4), 64u * 64 * 4 + 8);

    // Saved as a file it is one whose writer never finished; read from a pipe it decodes
    // everything as it passes, bottom line first as well as top first.
    TempDir dir;
    testsupport::WriteFile(dir / "s.iff", bytes);
    int ww, hh, c;
    EXPECT_EQ(ZIsImage((dir / "s.iff").c_str(), &ww, &hh, &c), 2);
    EXPECT_EQ(c, 5);
    ExpectSameByLines((dir / "s.iff").string(), s, true);
    ASSERT_EQ(::pipe(fds), 0);
    std::thread feeder([&] {
        ::write(fds[1], bytes.data(), bytes.size());
        ::close(fds[1]);
    });
    Image3Record* r = TDIImage3OpenReadFd(fds[0], nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->linesPerBlock, 0);
    std::vector<uint8_t> got(400);
    std::vector<uint32_t> z(100);
    for (int y = 69; y >= 0; --y) { // bottom-up: line 0 is the last line written
        ASSERT_EQ(TDIImage3ReadScanLine(r, got.data(), z.data()), 0);
        EXPECT_EQ(got[3], s.row(0, y)[0]) << y;
        EXPECT_EQ(z[99], s.z[size_t(y) * 100 + 99]);
    }
    feeder.join();
    TDIImage3CloseRead(r);
}

TEST(Image3Tiles, DecodedTilesStayWithinOneBand) {
    TempDir dir;
    const std::string path = (dir / "m.iff").string();
    Planes s(300, 200, 4, 13);
    ASSERT_EQ(WriteByLines(path, s, false), 0);
    // Top-down, as written: one band of decoded tiles at most.
    int w, h, c;
    int handle = OpenImageRead(path.c_str(), &w, &h, &c);
    std::vector<std::vector<uint8_t>> got(4, std::vector<uint8_t>(300));
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(ReadScanLine(handle, got[0].data(), got[1].data(), got[2].data(), got[3].data()),
                  0);
    long peak = 0;
    TDICachedTileBytes(handle, &peak);
    EXPECT_LE(peak, 300L * 64 * 4);
    EXPECT_GT(peak, 0);
    CloseImage(handle);
    // Bottom-up on a file with a budget of a few lines: the upper bands are only indexed and
    // loaded when the reading reaches them, and passed tiles are freed.
    Image3Record* r = TDIImage3OpenRead(path.c_str());
    int32_t lines = 4;
    TDIImage3Set(r, 11, &lines);
    std::vector<uint8_t> line(1200);
    for (int y = 199; y >= 0; --y) {
        ASSERT_EQ(TDIImage3ReadScanLine(r, line.data(), nullptr), 0);
        EXPECT_EQ(line[3], s.row(0, y)[0]);
        EXPECT_EQ(line[299 * 4 + 1], s.row(2, y)[299]);
    }
    EXPECT_LE(r->cachedPeak, size_t(300) * 64 * 4);
    EXPECT_EQ(r->cachedBytes, size_t(300) * 64 * 4); // the top band, freed at the close
    TDIImage3CloseRead(r);
    // With a budget of 0 every tile is decoded when met and freed once passed.
    r = TDIImage3OpenRead(path.c_str());
    lines = 0;
    TDIImage3Set(r, 11, &lines);
    for (int y = 199; y >= 0; --y)
        ASSERT_EQ(TDIImage3ReadScanLine(r, line.data(), nullptr), 0);
    EXPECT_EQ(r->cachedPeak, size_t(300) * 200 * 4);
    EXPECT_EQ(r->cachedBytes, size_t(300) * 64 * 4);
    TDIImage3CloseRead(r);
}

TEST(Image3Tiles, DamagedFilesAnswerCodes) {
    TempDir dir;
    const std::string good = (dir / "good.iff").string();
    Planes s(100, 80, 4, 17);
    ASSERT_EQ(WriteByLines(good, s, false), 0);
    const std::string bytes = testsupport::ReadFile(good);
    const size_t tbhd = bytes.find("TBHD") + 8;
    const size_t tile = bytes.find("RGBA") + 8;
    auto patch32 = [&](size_t at, uint32_t v) {
        std::string b = bytes;
        platform::PutBE32(b.data() + at, v);
        return b;
    };
    auto patch16 = [&](size_t at, uint16_t v) {
        std::string b = bytes;
        platform::PutBE16(b.data() + at, v);
        return b;
    };
    struct Case {
        const char* name;
        std::string file;
        bool opens; // the open succeeds; the lines then fail
    } cases[] = {
        {"width 0", patch32(tbhd, 0), false},
        {"absurd width", patch32(tbhd, 0x7fffffff), false},
        {"no tile group", bytes.substr(0, bytes.find("FOR4", 4)), false},
        {"truncated in the tiles", bytes.substr(0, bytes.size() / 2), true},
        {"tile outside the picture", patch16(tile + 4, 100), true},
        {"tile upside down", patch16(tile, 90), true},
        {"tile size past the file", patch32(tile - 4, 0x7ffffff0), true},
        {"bad tile id",
         [&] {
             std::string b = bytes;
             b[tile - 8] = 'X';
             return b;
         }(),
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = (dir / "bad.iff").string();
        testsupport::WriteFile(path, k.file);
        int w, h, c;
        int handle = OpenImageRead(path.c_str(), &w, &h, &c);
        if (!k.opens) {
            EXPECT_EQ(handle, -1);
            EXPECT_NE(std::string(TDILastError()), "");
            continue;
        }
        ASSERT_GT(handle, 2000);
        std::vector<uint8_t> p(size_t(w) * 4);
        int failed = 0;
        for (int y = 0; y < h && !failed; ++y)
            failed =
                ReadScanLine(handle, p.data(), p.data() + w, p.data() + 2 * w, p.data() + 3 * w);
        EXPECT_EQ(failed, -1);
        EXPECT_EQ(CloseImage(handle), 0);
    }
}

TEST(TdiFront, HandlesAndVersions) {
    TempDir dir;
    auto put = [&](const char* name, const std::string& b) {
        testsupport::WriteFile(dir / name, b);
        return (dir / name).string();
    };
    std::string magic3("\x87\xcf\x03\x2b\0\0\0\x03", 8), magic2("\x87\xcf\x03\x2b\0\0\0\x02", 8);
    struct Case {
        std::string path;
        int version;
    } cases[] = {
        {put("a.iff", "FOR4\0\0\0\0CIMG"), 4},
        {put("b", "FOZ4...."), 4},
        {put("c.tdi", magic3), 3},
        {put("d.tdi", magic2), 2},
        {put("e.txt", "hello world"), -1},
        {put("f", "FO"), -1},
        {(dir / "missing").string(), -1},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(TDIImaGetVersion(k.path.c_str()), k.version) << k.path;
        int w, h, c;
        if (k.version < 4) {
            // Too short for any generation: refused, never half read.
            EXPECT_EQ(OpenImageRead(k.path.c_str(), &w, &h, &c), -1);
            EXPECT_EQ(IsImage(k.path.c_str(), &w, &h, &c), 0);
            EXPECT_NE(std::string(TDILastError()).find(k.path), std::string::npos);
        }
    }
    // Handles are checked: a closed, an old-style or a made-up one is refused.
    Planes s(10, 10, 3, 1);
    const std::string path = (dir / "h.iff").string();
    ASSERT_EQ(WriteByLines(path, s, false), 0);
    int w, h, c;
    int handle = OpenImageRead(path.c_str(), &w, &h, &c);
    ASSERT_GT(handle, 2000);
    EXPECT_EQ(CloseImage(handle), 0);
    std::vector<uint8_t> p(10);
    for (int bad : {handle, 5, 1000, 2000, 123456, -1}) {
        EXPECT_EQ(ReadScanLine(bad, p.data(), p.data(), p.data(), nullptr), -1) << bad;
        EXPECT_EQ(WriteScanLine(bad, p.data(), p.data(), p.data(), nullptr), -1) << bad;
        // Numbers up to 2000 belong to the old interface, whose close answers 1 for a bad one.
        EXPECT_EQ(CloseImage(bad), uint32_t(bad) <= 2000 ? 1 : -1) << bad;
        EXPECT_EQ(SetWriteBytes(bad, 2), -1);
    }
    // A reader takes no lines, a writer gives none; line height + 1 fails.
    int rd = OpenImageRead(path.c_str(), &w, &h, &c);
    EXPECT_EQ(WriteScanLine(rd, p.data(), p.data(), p.data(), nullptr), -1);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(ReadScanLine(rd, p.data(), p.data(), p.data(), nullptr), 0);
    EXPECT_EQ(ReadScanLine(rd, p.data(), p.data(), p.data(), nullptr), -1);
    CloseImage(rd);
    // The names of the standard streams are plain files when the caller says so.
    const auto cwd = std::filesystem::current_path();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    int wr = OpenImageWrite("stdout", 4, 1, 1, TDI_PATH_FILE);
    ASSERT_GT(wr, 2000);
    EXPECT_EQ(WriteScanLine(wr, p.data(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(CloseImage(wr), 0);
    EXPECT_EQ(TDIImaGetVersion("stdout"), 4);
    rd = OpenImageRead("stdout", &w, &h, &c, TDI_PATH_FILE);
    EXPECT_GT(rd, 2000);
    EXPECT_EQ(w, 4);
    CloseImage(rd);
    std::filesystem::current_path(cwd);
}
