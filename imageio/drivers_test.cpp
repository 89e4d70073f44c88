// The format drivers: round trips through every driver, rectangles read in the right place,
// byte layouts of the formats no outside tool writes, damaged files, and writes that fail.
#include "imageio/imageio.h"
#include "imageio/imdriver.h"
#include "imageio/softpic.h"
#include "imageio/testimages.h"

#include "platform/byteorder.h"
#include "platform/sgiimage.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using testimages::Frame;
using testimages::Pattern;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

size_t IM_WaveEncode(const uint8_t* v, int n, uint8_t* out);

namespace {

struct Trip {
    int type;
    int channels;
    int compress;
    int frameBits;
    int fileBits;
};

std::string Describe(const Trip& t) {
    return std::string(IM_TypeName(t.type)) + " " + IM_ChannelName(t.channels) + " compress " +
           std::to_string(t.compress) + " frame " + std::to_string(t.frameBits) + " file " +
           std::to_string(t.fileBits);
}

// What a frame sample becomes after a write at fileBits and a read back into the same frame.
unsigned AfterTrip(unsigned v, int frameBits, int fileBits) {
    if (frameBits == 8) return v; // every format here holds at least 8 bits
    if (fileBits >= 16) return v;
    unsigned f = v >> (16 - fileBits); // the file keeps the top bits, the read replicates them
    unsigned w = 0;
    for (int shift = 16 - fileBits; shift > -fileBits; shift -= fileBits)
        w |= shift >= 0 ? f << shift : f >> -shift;
    return w & 0xffff;
}

} // namespace

TEST(Drivers, RoundTripEveryFormat) {
    std::vector<Trip> trips;
    for (int bits : {8, 12}) {
        for (int c : {0, 1})
            trips.push_back({IM_FILE_ALIAS, c, -1, bits, 0});
        trips.push_back({IM_FILE_CINEON, 1, -1, bits, 0});
        for (int c : {0, 1, 2})
            trips.push_back({IM_FILE_PIXAR, c, 0, bits, 0});
        for (int c : {0, 1, 2})
            for (int m : {0, 1}) {
                trips.push_back({IM_FILE_SGI, c, m, bits, 8});
                trips.push_back({IM_FILE_SGI, c, m, bits, 16});
            }
        for (int c : {1, 2})
            trips.push_back({IM_FILE_SOFTIMAGE, c, -1, bits, 0});
        for (int c : {0, 1, 2})
            trips.push_back({IM_FILE_TARGA, c, 0, bits, 0});
        for (int c : {0, 1, 2})
            for (int m : {0, 1, 2})
                trips.push_back({IM_FILE_TIFF, c, m, bits, 0});
        for (int c : {0, 1, 2})
            for (int m : {-1, 1})
                trips.push_back({IM_FILE_TDI, c, m, bits, 0});
        for (int c : {0, 1, 2})
            for (int fb : {8, 12, 16})
                trips.push_back({IM_FILE_WAVEFRONT, c, 1, bits, fb});
    }
    TempDir dir;
    const int W = 37, H = 23;
    for (const Trip& t : trips) {
        SCOPED_TRACE(Describe(t));
        int n = IM_NumChans(t.channels);
        Frame out(W, H, t.frameBits, t.channels);
        auto pic =
            Pattern(W, H, n, t.frameBits == 8 ? 255 : 65535, uint32_t(t.type * 7 + t.channels));
        out.put(pic);
        out.rec.compress = t.compress;
        out.rec.fileBits = t.fileBits;
        std::string file = (dir / ("f." + std::string(IM_TypeExt(t.type)))).string();
        ASSERT_EQ(IM_Write(file.c_str(), t.type, &out.rec), 0);
        int fileBits = out.rec.fileBits;

        int type = -1, w, h, c, m, o;
        ASSERT_EQ(IM_InfoGet(file.c_str(), &type, &w, &h, &c, &m, &o, 0), 0);
        EXPECT_EQ(type, t.type);
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        EXPECT_EQ(c, t.channels);

        Frame in(W, H, t.frameBits, -1);
        ASSERT_EQ(IM_Read(file.c_str(), t.type, &in.rec, 0, 0), 0);
        EXPECT_EQ(in.rec.channels, t.channels);
        int bad = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < n; ++k) {
                    unsigned want = AfterTrip(out.get(x, y, k), t.frameBits, fileBits);
                    if (in.get(x, y, k) != want && bad++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": "
                                      << in.get(x, y, k) << " != " << want;
                }

        // A rectangle lands where asked: file pixels (5..14, 3..9) at (2, 1) of a smaller frame.
        Frame part(12, 9, t.frameBits, t.channels);
        IMRect src{5, 3, 10, 7};
        ASSERT_EQ(IM_ReadRect(file.c_str(), t.type, &part.rec, 2, 1, &src), 0);
        bad = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x)
                for (int k = 0; k < n; ++k)
                    if (part.get(2 + x, 1 + y, k) != in.get(5 + x, 3 + y, k) && bad++ < 3)
                        ADD_FAILURE() << "rectangle pixel " << x << "," << y << " channel " << k;
    }
}

TEST(Drivers, GreyAndAlphaConversions) {
    TempDir dir;
    std::string file = (dir / "c.sgi").string();
    Frame rgb(2, 1, 8, IM_CHAN_RGB);
    rgb.set(0, 0, 0, 255), rgb.set(0, 0, 1, 255), rgb.set(0, 0, 2, 255);
    rgb.set(1, 0, 0, 100), rgb.set(1, 0, 1, 0), rgb.set(1, 0, 2, 0);
    ASSERT_EQ(IM_Write(file.c_str(), IM_FILE_SGI, &rgb.rec), 0);
    for (int bits : {8, 12}) {
        Frame grey(2, 1, bits, IM_CHAN_BW);
        ASSERT_EQ(IM_Read(file.c_str(), IM_FILE_SGI, &grey.rec, 0, 0), 0);
        EXPECT_EQ(grey.get(0, 0, 0), bits == 8 ? 255u : 0xffffu);
        EXPECT_EQ(grey.get(1, 0, 0), bits == 8 ? 29u : 29u * 257u); // 0.299 x 100
        Frame rgba(2, 1, bits, IM_CHAN_RGBA);
        ASSERT_EQ(IM_Read(file.c_str(), IM_FILE_SGI, &rgba.rec, 0, 0), 0);
        EXPECT_EQ(rgba.get(1, 0, 3), bits == 8 ? 255u : 4095u * 16u);
    }
}

TEST(Drivers, SgiTwelveBitsInTheLowBits) {
    TempDir dir;
    std::string file = (dir / "l.sgi").string();
    Frame f(1, 1, 12, IM_CHAN_BW);
    f.set(0, 0, 0, IM_12BitToWord(0xABC));
    f.rec.fileBits = 16;
    IM_SGISet12LSB(1);
    ASSERT_EQ(IM_Write(file.c_str(), IM_FILE_SGI, &f.rec), 0);
    platform::SgiImage* im = platform::iopen(file.c_str(), "r");
    ASSERT_NE(im, nullptr);
    uint16_t v;
    ASSERT_EQ(platform::getrow(im, &v, 0, 0), 1);
    platform::iclose(im);
    EXPECT_EQ(v, 0xABC);
    Frame back(1, 1, 12, IM_CHAN_BW), narrow(1, 1, 8, IM_CHAN_BW);
    EXPECT_EQ(IM_Read(file.c_str(), IM_FILE_SGI, &back.rec, 0, 0), 0);
    EXPECT_EQ(IM_Read(file.c_str(), IM_FILE_SGI, &narrow.rec, 0, 0), 0);
    IM_SGISet12LSB(0);
    EXPECT_EQ(back.get(0, 0, 0), IM_12BitToWord(0xABC));
    EXPECT_EQ(narrow.get(0, 0, 0), 0xABu);
}

namespace {
// Sample (x, y) of channel c of the SGI files below: gradients and noise, with runs in every
// third row so that run-length rows mix runs and literals.
unsigned SgiSample(int x, int y, int c, unsigned bpc) {
    if (y % 3 == 0 && x % 64 < 40) return 50u * unsigned(c + 1) * (bpc == 2 ? 257u : 1u);
    const unsigned v = unsigned(x * 7 + y * 13 + c * 101) ^ unsigned((x * 2654435761u) >> 20);
    return bpc == 2 ? v * 37u & 0xffff : v & 0xff;
}

// An SGI file of those samples; its rows written in a scrambled order where asked, so that a
// run-length file's coded rows lie far apart.
void WriteSgi(const std::string& file, unsigned bpc, bool rle, int w, int h, int z,
              bool scrambled) {
    platform::SgiImage* im = platform::iopen(
        file.c_str(), "w", rle ? platform::SGI_RLE(bpc) : platform::SGI_VERBATIM(bpc), 3,
        unsigned(w), unsigned(h), unsigned(z));
    ASSERT_NE(im, nullptr);
    std::vector<uint16_t> row(static_cast<size_t>(w));
    for (int k = 0; k < h * z; ++k) {
        const int r = scrambled ? int((size_t(k) * 7919) % size_t(h * z)) : k;
        const int c = r / h, y = r % h;
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = uint16_t(SgiSample(x, y, c, bpc));
        ASSERT_EQ(platform::putrow(im, row.data(), unsigned(y), unsigned(c)), w);
    }
    ASSERT_EQ(platform::iclose(im), 0);
}
} // namespace

TEST(Drivers, SgiRowsReadInChunksAsEachRowAlone) {
    // Rows come in chunks of a few dozen, each channel's in one read, and go to the frame in
    // one pass (straight from the file's bytes where nothing changes them): every sample must
    // land as the file has it, through odd widths (the vector loops' tails), chunks ragged at
    // the top, a source rectangle inside the file, a destination offset with background
    // margins, grey files spread to RGB, both depths both ways, and run-length rows together
    // or scattered through the file.
    struct Case {
        unsigned bpc;
        bool rle, scrambled;
        int width, height, channels, frameBits;
    } cases[] = {
        {1, false, false, 1037, 230, 3, 8}, {1, false, false, 301, 7, 3, 12},
        {2, false, false, 999, 150, 3, 8},  {2, false, false, 33, 400, 4, 12},
        {1, true, false, 1037, 230, 3, 8},  {1, true, true, 515, 120, 3, 8},
        {2, true, true, 257, 90, 3, 12},    {1, false, false, 777, 130, 1, 8},
        {2, true, false, 1025, 61, 1, 12},  {1, false, false, 4099, 40, 4, 8},
    };
    TempDir dir;
    const std::string file = (dir / "rows.sgi").string();
    IM_Read_BackgroundON(11, 22, 33, 44);
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message()
                     << t.bpc << " bytes, " << (t.rle ? "run-length" : "verbatim")
                     << (t.scrambled ? " scattered" : "") << ", " << t.width << "x" << t.height
                     << "x" << t.channels << " into " << t.frameBits << " bits");
        WriteSgi(file, t.bpc, t.rle, t.width, t.height, t.channels, t.scrambled);
        // Source (3, 2) onwards, less 5 columns and 3 rows; placed at (4, 1) of a frame with
        // room for margins all round.
        const IMRect source{3, 2, t.width - 5, t.height - 3};
        const int fw = source.width + 9, fh = source.height + 4;
        Frame f(fw, fh, t.frameBits, IM_CHAN_RGB);
        ASSERT_EQ(IM_ReadRect(file.c_str(), IM_FILE_SGI, &f.rec, 4, 1, &source), 0);
        const unsigned back[3] = {11, 22, 33};
        int wrong = 0;
        for (int y = 0; y < fh && wrong < 5; ++y)
            for (int x = 0; x < fw && wrong < 5; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int sx = x - 4 + source.x, sy = y - 1 + source.y;
                    unsigned want;
                    if (x < 4 || x >= 4 + source.width || y < 1 || y >= 1 + source.height) {
                        want = t.frameBits == 8 ? back[c] : IM_12BitToWord(back[c]);
                    } else {
                        const unsigned v = SgiSample(sx, sy, t.channels == 1 ? 0 : c, t.bpc);
                        want = t.frameBits == 8 ? (t.bpc == 1 ? v : v >> 8)
                                                : (t.bpc == 1 ? v << 8 | v : v);
                    }
                    if (f.get(x, y, c) != want && ++wrong <= 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": "
                                      << f.get(x, y, c) << ", not " << want;
                }
    }
    IM_Read_BackgroundOFF();
}

TEST(Drivers, SgiRowThatCannotBeReadStopsTheReadWhereItIs) {
    // A file cut short in its last channel or a run-length table pointing past the file: the
    // read stops at the first row it cannot read (row after row, channel after channel, as
    // ever; a cut in an earlier channel stops it at row 0 of the next), says which,
    // and keeps every row below it, whether the rows came in chunks or straight from bytes.
    struct Case {
        const char* what;
        unsigned bpc;
        bool rle;
        int row, channel; // the first that cannot be read
    } cases[] = {
        {"bytes cut in blue", 1, false, 97, 2},
        {"words cut in blue", 2, false, 40, 2},
        {"bytes cut in blue's first row", 1, false, 0, 2},
        {"a run-length row past the file", 1, true, 75, 1},
    };
    TempDir dir;
    const std::string file = (dir / "bad.sgi").string();
    const int w = 301, h = 150;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        WriteSgi(file, t.bpc, t.rle, w, h, 3, false);
        std::string bytes = ReadFile(file);
        const size_t r = size_t(t.channel) * h + size_t(t.row);
        if (t.rle) {
            platform::PutBE32(reinterpret_cast<uint8_t*>(bytes.data()) + 512 + 4 * r,
                              uint32_t(bytes.size() + 10));
        } else {
            bytes.resize(512 + r * w * t.bpc + 7); // the row begun, not finished
        }
        WriteFile(file, bytes);
        Frame f(w, h, 8, IM_CHAN_RGB);
        std::fill(f.colour.begin(), f.colour.end(), 0x5a5a);
        const IMRect all{0, 0, w, h};
        EXPECT_EQ(IM_ReadRect(file.c_str(), IM_FILE_SGI, &f.rec, 0, 0, &all), IM_ERR_READ);
        const std::string said = IM_ErrorSupplemental() ? IM_ErrorSupplemental() : "";
        EXPECT_EQ(said, "Could not read line " + std::to_string(t.row) + " of channel " +
                            std::to_string(t.channel) + ".");
        for (int y : {0, t.row - 1, t.row, h - 1})
            for (int c = 0; c < 3 && y >= 0; ++c) {
                const unsigned v = SgiSample(w - 1, y, c, t.bpc);
                EXPECT_EQ(f.get(w - 1, y, c), y < t.row ? (t.bpc == 1 ? v : v >> 8) : 0x5au)
                    << "row " << y << " channel " << c;
            }
    }
}

// Formats that no outside tool writes, checked against their byte tables.
TEST(Drivers, AliasAndPixarBytes) {
    TempDir dir;
    Frame row(600, 2, 8, IM_CHAN_RGB);
    for (int x = 0; x < 600; ++x)
        row.set(x, 1, 0, 9);
    std::string alias = (dir / "a.als").string();
    ASSERT_EQ(IM_Write(alias.c_str(), IM_FILE_ALIAS, &row.rec), 0);
    std::string a = ReadFile(alias);
    const std::string want =
        std::string("\x02\x58\x00\x02\x00\x00\x00\x01\x00\x18", 10) +
        std::string("\xff\x00\x00\x09\xff\x00\x00\x09\x5a\x00\x00\x09", 12) + // top row
        std::string("\xff\x00\x00\x00\xff\x00\x00\x00\x5a\x00\x00\x00", 12);
    EXPECT_EQ(a, want);
    row.rec.channels = IM_CHAN_RGBA;
    EXPECT_EQ(IM_Write(alias.c_str(), IM_FILE_ALIAS, &row.rec), IM_ERR_CHANNELS);
    EXPECT_EQ(ReadFile(alias), want); // the failed write left the file as it was

    Frame pic(100, 50, 8, IM_CHAN_RGBA);
    pic.put(Pattern(100, 50, 4));
    std::string pixar = (dir / "p.picio").string();
    ASSERT_EQ(IM_Write(pixar.c_str(), IM_FILE_PIXAR, &pic.rec), 0);
    std::string p = ReadFile(pixar);
    ASSERT_EQ(p.size(), 1024u + 100 * 4 * 50);
    EXPECT_EQ(p.substr(0, 4), std::string("\x80\xe8\x00\x00", 4));
    EXPECT_EQ(p.substr(424, 4), std::string("\x0f\x00\x02\x00", 4));
    EXPECT_EQ(p.substr(512, 4), std::string("\x00\x04\x00\x00", 4));
    // The top row comes first: its first pixel is frame row 49.
    EXPECT_EQ(uint8_t(p[1024]), pic.get(0, 49, 0));
    EXPECT_EQ(uint8_t(p[1027]), pic.get(0, 49, 3));
}

namespace {
// A Pixar header for hand-made encoded files.
std::string PixarFile(int width, int height, int format, int storage, int blockSize,
                      const std::string& data) {
    std::string h(1024, '\0');
    auto le16 = [&](int at, int v) { platform::PutLE16(&h[size_t(at)], uint16_t(v)); };
    platform::PutLE32(&h[0], 0xE880);
    le16(416, height);
    le16(418, width);
    le16(420, height);
    le16(422, width);
    le16(424, format);
    le16(426, storage);
    le16(428, blockSize);
    platform::PutLE32(&h[512], 1024);
    return h + data;
}
} // namespace

TEST(Drivers, PixarEncodedPackets) {
    TempDir dir;
    std::string file = (dir / "e.picio").string();
    // 10 grey pixels: a dump of 2 (word 0x1001), then one run (word 0x2000) of L = 7 + 1.
    std::string data("\x01\x10\x05\x06\x00\x20\x07\x09", 8);
    WriteFile(file, PixarFile(10, 1, 8, 0, 8, data));
    Frame f(10, 1, 8, IM_CHAN_RGB);
    ASSERT_EQ(IM_Read(file.c_str(), IM_FILE_PIXAR, &f.rec, 0, 0), 0);
    EXPECT_EQ(f.get(0, 0, 2), 5u);
    EXPECT_EQ(f.get(1, 0, 1), 6u);
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(f.get(x, 0, 0), 9u);
    // A run in an RGBA picture with a matte byte, after an end-of-block packet.
    std::string rgba = std::string(8, '\0') + std::string("\x00\x40\x80\x02\x0a\x0b\x0c\x00", 8);
    WriteFile(file, PixarFile(3, 1, 15, 0, 8, rgba));
    Frame g(3, 1, 8, IM_CHAN_RGBA);
    ASSERT_EQ(IM_Read(file.c_str(), IM_FILE_PIXAR, &g.rec, 0, 0), 0);
    EXPECT_EQ(g.get(2, 0, 1), 0x0bu);
    EXPECT_EQ(g.get(2, 0, 3), 0x80u);
}

TEST(Drivers, RunLengthCoders) {
    uint8_t out[400];
    std::vector<uint8_t> same(300, 7), distinct(200);
    for (int i = 0; i < 200; ++i)
        distinct[size_t(i)] = uint8_t(i);
    EXPECT_EQ(IM_WaveEncode(same.data(), 300, out), 6u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{127, 7, 127, 7, 43, 7}));
    EXPECT_EQ(IM_WaveEncode(distinct.data(), 200, out), 202u);
    EXPECT_EQ(int8_t(out[0]), -127);
    EXPECT_EQ(int8_t(out[128]), -73);

    // Softimage mixed coding, pixel values written as letters.
    struct Case {
        std::string row;
        std::vector<uint8_t> coded;
    } cases[] = {
        {"A", {0, 'A'}},
        {"AA", {129, 'A'}},
        {"AB", {1, 'A', 'B'}},
        {"AAB", {129, 'A', 0, 'B'}},
        {"ABB", {0, 'A', 129, 'B'}},
        {"ABC", {2, 'A', 'B', 'C'}},
        {std::string(127, 'Q'), {254, 'Q'}},
        {std::string(128, 'Q'), {128, 0, 128, 'Q'}},
        {std::string(300, 'Q'), {128, 1, 44, 'Q'}},
    };
    TempDir dir;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row.substr(0, 8));
        FILE* f = std::fopen((dir / "m").c_str(), "wb+");
        std::vector<uint8_t> px(k.row.begin(), k.row.end());
        uint8_t* ch[1] = {px.data()};
        ASSERT_TRUE(channelsWriteMixed(f, int(px.size()), 1, ch));
        std::fclose(f);
        std::string got = ReadFile(dir / "m");
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), k.coded);
        std::vector<uint8_t> back(px.size());
        f = std::fopen((dir / "m").c_str(), "rb");
        uint8_t* bch[1] = {back.data()};
        EXPECT_TRUE(channelsReadMixed(f, int(px.size()), 1, bch));
        std::fclose(f);
        EXPECT_EQ(back, px);
    }
}

TEST(Drivers, TargaPixelsOriginsAndRuns) {
    TempDir dir;
    auto header = [](int type, int depth, int w, int h, int desc) {
        std::string s(18, '\0');
        s[2] = char(type);
        platform::PutLE16(&s[12], uint16_t(w));
        platform::PutLE16(&s[14], uint16_t(h));
        s[16] = char(depth);
        s[17] = char(desc);
        return s;
    };
    std::string file = (dir / "t.tga").string();
    WriteFile(file, header(2, 16, 2, 1, 0) + std::string("\xff\x7f\x21\x04", 4));
    Frame f(2, 1, 8, -1);
    ASSERT_EQ(IM_Read(file.c_str(), IM_FILE_TARGA, &f.rec, 0, 0), 0);
    EXPECT_EQ(f.rec.channels, IM_CHAN_RGB);
    EXPECT_EQ(f.get(0, 0, 0), 255u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(f.get(1, 0, c), 8u);

    // 2 x 2 grey, right to left and top to bottom; the run of three crosses the row end.
    WriteFile(file, header(11, 8, 2, 2, 0x30) + std::string("\x82\x05\x00\x09", 4));
    int type = -1, w, h, c, m, o;
    ASSERT_EQ(IM_InfoGet(file.c_str(), &type, &w, &h, &c, &m, &o, 0), 0);
    EXPECT_EQ(o, 3);
    EXPECT_EQ(m, IM_COMPRESS_RLE);
    Frame g(2, 2, 8, IM_CHAN_BW);
    ASSERT_EQ(IM_Read(file.c_str(), IM_FILE_TARGA, &g.rec, 0, 0), 0);
    EXPECT_EQ(g.get(0, 1, 0), 5u);
    EXPECT_EQ(g.get(1, 1, 0), 5u);
    EXPECT_EQ(g.get(1, 0, 0), 5u); // the file's third pixel: top-down and mirrored
    EXPECT_EQ(g.get(0, 0, 0), 9u);

    WriteFile(file, header(1, 8, 2, 1, 0) + std::string(2, '\0'));
    EXPECT_EQ(IM_Read(file.c_str(), IM_FILE_TARGA, &g.rec, 0, 0), IM_ERR_COMPRESS);
}

TEST(Drivers, WavefrontActiveWindowAndSize) {
    TempDir dir;
    std::string file = (dir / "w.rla").string();
    Frame one(1, 1, 8, IM_CHAN_RGB);
    one.set(0, 0, 0, 1), one.set(0, 0, 1, 2), one.set(0, 0, 2, 3);
    ASSERT_EQ(IM_Write(file.c_str(), IM_FILE_WAVEFRONT, &one.rec), 0);
    std::string bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 756u);
    EXPECT_EQ(bytes.substr(744),
              std::string("\x00\x02\xff\x01\x00\x02\xff\x02\x00\x02\xff\x03", 12));

    // Shrink the active window to the middle pixel of a 3 x 3 picture by hand.
    Frame nine(3, 3, 8, IM_CHAN_BW);
    for (int i = 0; i < 9; ++i)
        nine.set(i % 3, i / 3, 0, unsigned(10 + i));
    ASSERT_EQ(IM_Write(file.c_str(), IM_FILE_WAVEFRONT, &nine.rec), 0);
    std::string rla = ReadFile(file);
    // One active row (window row 1), one column (1): offset table of one entry, one record.
    std::string h = rla.substr(0, 740);
    platform::PutBE16(&h[8], 1);
    platform::PutBE16(&h[10], 1);
    platform::PutBE16(&h[12], 1);
    platform::PutBE16(&h[14], 1);
    std::string table(4, '\0');
    platform::PutBE32(&table[0], 744);
    WriteFile(file, h + table + std::string("\x00\x02\xff\x2a", 4));
    Frame got(3, 3, 8, IM_CHAN_RGBA);
    ASSERT_EQ(IM_Read(file.c_str(), IM_FILE_WAVEFRONT, &got.rec, 0, 0), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(got.get(i % 3, i / 3, 0), i == 4 ? 0x2au : 0u) << i;
    EXPECT_EQ(got.get(0, 0, 3), 255u);
}

// Damaged files answer a code and never read or write out of bounds (the suite also runs under
// AddressSanitizer).
TEST(Drivers, DamagedFilesAnswerCodes) {
    TempDir dir;
    Frame pic(20, 10, 8, IM_CHAN_RGBA);
    pic.put(Pattern(20, 10, 4));
    struct Source {
        int type, channels, compress;
    } sources[] = {{IM_FILE_ALIAS, 1, 1}, {IM_FILE_CINEON, 1, 0}, {IM_FILE_PIXAR, 2, 0},
                   {IM_FILE_SGI, 2, 1},   {IM_FILE_SGI, 2, 0},    {IM_FILE_SOFTIMAGE, 2, 1},
                   {IM_FILE_TARGA, 2, 0}, {IM_FILE_TIFF, 2, 2},   {IM_FILE_WAVEFRONT, 2, 1}};
    for (const auto& s : sources) {
        SCOPED_TRACE(IM_TypeName(s.type));
        pic.rec.channels = int16_t(s.channels);
        pic.rec.compress = s.compress;
        pic.rec.fileBits = 0;
        std::string good = (dir / "good").string();
        ASSERT_EQ(IM_Write(good.c_str(), s.type, &pic.rec), 0);
        std::string name = s.type == IM_FILE_SOFTIMAGE ? good + ".pic" : good;
        std::string bytes = ReadFile(name);
        std::string cut = (dir / "cut.pic").string();
        // Every truncation is refused: the header is short or a row is missing.
        for (size_t len : {size_t(0), size_t(5), bytes.size() / 2, bytes.size() - 1}) {
            WriteFile(cut, bytes.substr(0, len));
            Frame f(20, 10, 8, -1);
            int r = IM_Read(cut.c_str(), s.type, &f.rec, 0, 0);
            EXPECT_NE(r, 0) << "truncated to " << len;
            if (len == bytes.size() - 1 && s.type != IM_FILE_TIFF) {
                EXPECT_EQ(r, IM_ERR_READ) << IM_ErrorStr(r);
            }
        }
    }
    // Specific faults with their codes.
    auto code = [&](const std::string& bytes, int type) {
        std::string f = (dir / "x.pic").string();
        WriteFile(f, bytes);
        Frame fr(20, 10, 8, -1);
        return IM_Read(f.c_str(), type, &fr.rec, 0, 0);
    };
    EXPECT_EQ(code(PixarFile(10, 1, 8, 0, 0, std::string(40, '\0')), IM_FILE_PIXAR),
              IM_ERR_INTERNAL);
    EXPECT_EQ(code(PixarFile(10, 1, 8, 1, 8, ""), IM_FILE_PIXAR), IM_ERR_BITS);
    EXPECT_EQ(code(PixarFile(10, 1, 8, 0, 4, std::string("\x05\x10\x01\x02", 4)), IM_FILE_PIXAR),
              IM_ERR_INTERNAL);
    EXPECT_EQ(code(std::string(2048, '\x01'), IM_FILE_CINEON), IM_ERR_MAGIC);
    // SGI: a run past the end of the row, a row offset past the end of the file, two channels.
    {
        Frame g(4, 1, 8, IM_CHAN_BW);
        g.rec.compress = 1;
        std::string f = (dir / "r.sgi").string();
        ASSERT_EQ(IM_Write(f.c_str(), IM_FILE_SGI, &g.rec), 0);
        std::string b = ReadFile(f);
        std::string run = b;
        run[520] = 0x05; // a run of five in a row of four
        EXPECT_EQ(code(run, IM_FILE_SGI), IM_ERR_READ);
        std::string off = b;
        platform::PutBE32(&off[512], 100000);
        EXPECT_EQ(code(off, IM_FILE_SGI), IM_ERR_READ);
        std::string two = b.substr(0, 512) + std::string(8, '\0');
        platform::PutBE16(&two[4], 3);
        platform::PutBE16(&two[10], 2);
        two[2] = 0;
        EXPECT_EQ(code(two, IM_FILE_SGI), IM_ERR_INTERNAL);
        std::string magic = b;
        magic[0] = 0x7f;
        EXPECT_EQ(code(magic, IM_FILE_SGI), IM_ERR_OPEN);
    }
    // Wavefront: a record longer than a row can need.
    {
        Frame g(4, 1, 8, IM_CHAN_BW);
        std::string f = (dir / "r.rla").string();
        ASSERT_EQ(IM_Write(f.c_str(), IM_FILE_WAVEFRONT, &g.rec), 0);
        std::string b = ReadFile(f);
        platform::PutBE16(&b[744], 0x7fff);
        EXPECT_EQ(code(b, IM_FILE_WAVEFRONT), IM_ERR_READ);
    }
}

TEST(Drivers, FailedWritesKeepTheOldFile) {
    TempDir dir;
    Frame pic(8, 8, 8, IM_CHAN_RGB);
    pic.put(Pattern(8, 8, 3));
    std::string out = (dir / "keep.sgi").string();
    ASSERT_EQ(IM_Write(out.c_str(), IM_FILE_SGI, &pic.rec), 0);
    std::string before = ReadFile(out);
    struct Fail {
        int type, channels, compress, fileBits, code;
    } fails[] = {
        {IM_FILE_SGI, 1, 2, 0, IM_ERR_COMPRESS},       {IM_FILE_TARGA, 1, 1, 0, IM_ERR_COMPRESS},
        {IM_FILE_CINEON, 2, 0, 0, IM_ERR_CHANNELS},    {IM_FILE_TIFF, 1, 0, 16, IM_ERR_BITS},
        {IM_FILE_WAVEFRONT, 1, 2, 0, IM_ERR_COMPRESS}, {IM_FILE_PIXAR, 1, 1, 0, IM_ERR_COMPRESS}};
    for (const auto& f : fails) {
        SCOPED_TRACE(IM_TypeName(f.type));
        pic.rec.channels = int16_t(f.channels);
        pic.rec.compress = f.compress;
        pic.rec.fileBits = f.fileBits;
        EXPECT_EQ(IM_Write(out.c_str(), f.type, &pic.rec), f.code);
        EXPECT_EQ(ReadFile(out), before);
    }
    // Nothing is left behind: only the one file stands in the directory.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    // A Softimage picture is written under its ".pic" name.
    pic.rec.channels = IM_CHAN_RGB;
    pic.rec.compress = -1;
    pic.rec.fileBits = 0;
    ASSERT_EQ(IM_Write((dir / "soft").c_str(), IM_FILE_SOFTIMAGE, &pic.rec), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "soft.pic"));
}

// TIFF strips are gathered and leave in large writes: a write that fails (a full device) is
// still reported, whether its strips went out plain or compressed.
TEST(Drivers, TiffWriteToAFullDeviceFails) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    Frame pic(300, 200, 8, IM_CHAN_RGB);
    pic.put(Pattern(300, 200, 3));
    for (int compress : {IM_COMPRESS_NONE, IM_COMPRESS_LZW}) {
        pic.rec.compress = compress;
        EXPECT_EQ(IM_Write("/dev/full", IM_FILE_TIFF, &pic.rec), IM_ERR_WRITE);
    }
}

TEST(Drivers, ProbingTriesTheExactNameFirst) {
    TempDir dir;
    Frame pic(4, 4, 8, IM_CHAN_RGB);
    ASSERT_EQ(IM_Write((dir / "x").c_str(), IM_FILE_SOFTIMAGE, &pic.rec), 0); // writes x.pic
    ASSERT_EQ(IM_Write((dir / "x").c_str(), IM_FILE_TARGA, &pic.rec), 0);
    int type = -1, w, h, c, m, o;
    ASSERT_EQ(IM_InfoGet((dir / "x").c_str(), &type, &w, &h, &c, &m, &o, 0), 0);
    EXPECT_EQ(type, IM_FILE_TARGA);
    type = -1;
    ASSERT_EQ(IM_InfoGet((dir / "x.pic").c_str(), &type, &w, &h, &c, &m, &o, 0), 0);
    EXPECT_EQ(type, IM_FILE_SOFTIMAGE);
    // A name with no file of its own still finds its ".pic" picture.
    type = -1;
    ASSERT_EQ(IM_Write((dir / "y").c_str(), IM_FILE_SOFTIMAGE, &pic.rec), 0);
    ASSERT_EQ(IM_InfoGet((dir / "y").c_str(), &type, &w, &h, &c, &m, &o, 0), 0);
    EXPECT_EQ(type, IM_FILE_SOFTIMAGE);
}

TEST(Drivers, InputAndOutputLuts) {
    TempDir dir;
    Frame pic(16, 4, 8, IM_CHAN_RGB);
    pic.put(Pattern(16, 4, 3));
    IMLutSet* invert = nullptr;
    ASSERT_EQ(IMLutAlloc(&invert, 1, 256), 1);
    for (int i = 0; i < 256; ++i)
        invert->tables[0][i] = uint16_t(255 - i);
    IMLutSet* tooShort = nullptr;
    ASSERT_EQ(IMLutAlloc(&tooShort, 3, 200), 1);
    for (int type : {IM_FILE_SGI, IM_FILE_TIFF, IM_FILE_TARGA, IM_FILE_ALIAS, IM_FILE_PIXAR,
                     IM_FILE_SOFTIMAGE, IM_FILE_WAVEFRONT}) {
        SCOPED_TRACE(IM_TypeName(type));
        std::string file = (dir / ("l." + std::string(IM_TypeExt(type)))).string();
        pic.rec.compress = -1;
        pic.rec.fileBits = 0;
        // Written through an inverting output LUT, read back through an inverting input LUT.
        ASSERT_EQ(IM_Write_LUT(invert), 1);
        ASSERT_EQ(IM_Write(file.c_str(), type, &pic.rec), 0);
        ASSERT_EQ(IM_Write_LUT(nullptr), 1);
        Frame plain(16, 4, 8, IM_CHAN_RGBA), mapped(16, 4, 8, IM_CHAN_RGBA);
        ASSERT_EQ(IM_Read(file.c_str(), type, &plain.rec, 0, 0), 0);
        ASSERT_EQ(IM_Read_LUT(invert), 1);
        ASSERT_EQ(IM_Read(file.c_str(), type, &mapped.rec, 0, 0), 0);
        // A set too short for the samples is ignored with its warning.
        Frame ignored(16, 4, 8, IM_CHAN_RGB);
        ASSERT_EQ(IM_Read_LUT(tooShort), 1);
        EXPECT_EQ(IM_Read(file.c_str(), type, &ignored.rec, 0, 0), IM_WARN_LUTSHORT);
        ASSERT_EQ(IM_Read_LUT(nullptr), 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(plain.get(x, y, c), 255 - pic.get(x, y, c));
                    ASSERT_EQ(mapped.get(x, y, c), pic.get(x, y, c));
                    ASSERT_EQ(ignored.get(x, y, c), plain.get(x, y, c));
                }
        // A one-table set maps colour only: the opaque alpha of a file without alpha stays.
        EXPECT_EQ(mapped.get(0, 0, 3), 255u);
        EXPECT_EQ(plain.get(0, 0, 3), 255u);
    }
    IMLutFree(&invert);
    IMLutFree(&tooShort);
}

TEST(Drivers, CineonRowsBottomToTop) {
    TempDir dir;
    std::string file = (dir / "b.cin").string();
    Frame pic(3, 2, 8, IM_CHAN_RGB);
    pic.set(0, 1, 0, 200); // top row
    pic.set(0, 0, 0, 40);  // bottom row
    ASSERT_EQ(IM_Write(file.c_str(), IM_FILE_CINEON, &pic.rec), 0);
    std::string bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 2048u + 3 * 2 * 4);
    EXPECT_EQ(platform::GetBE32(&bytes[20]), 2048u + 3 * 2 * 4);
    bytes[192] = 1; // the same lines, now said to run from the bottom
    WriteFile(file, bytes);
    int type = -1, w, h, c, m, o;
    ASSERT_EQ(IM_InfoGet(file.c_str(), &type, &w, &h, &c, &m, &o, 0), 0);
    EXPECT_EQ(type, IM_FILE_CINEON);
    EXPECT_EQ(o, 0);
    Frame got(3, 2, 8, -1);
    ASSERT_EQ(IM_Read(file.c_str(), IM_FILE_CINEON, &got.rec, 0, 0), 0);
    EXPECT_EQ(got.get(0, 0, 0), 200u);
    EXPECT_EQ(got.get(0, 1, 0), 40u);
}
