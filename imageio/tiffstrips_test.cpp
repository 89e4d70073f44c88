// TIFF strips moved without copies. Uncompressed 8-bit RGB rows are read from the file straight
// into the frame when they fill its width: held to what the row-by-row read through libtiff
// gives (the same file read into a wider frame, or its LZW twin), the same pixels and codes for
// every strip layout, orientation and rectangle, and for strips shorter than they claim. Saved
// files leave in gathered writes, the frame's rows by reference: held byte for byte to the file
// libtiff writes by itself.
#include "imageio/imageio.h"
#include "imageio/testimages.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tiffio.h>
#include <vector>

using testimages::Frame;
using testimages::Pattern;
using testimages::Picture;
using testsupport::TempDir;

namespace {

struct Layout {
    uint16_t orientation;
    uint32_t rowsPerStrip;
    uint16_t compression;
    size_t cutLastStrip; // bytes left out of the last strip's data (its count stays)
};

// Writes p (top row first) as an 8-bit RGB TIFF; bottom-up files hold the last row first.
void WriteTiff(const std::string& file, const Picture& p, const Layout& l) {
    TIFF* t = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, l.orientation);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
    const size_t row = size_t(p.width) * 3;
    const uint32_t strips = (uint32_t(p.height) + l.rowsPerStrip - 1) / l.rowsPerStrip;
    for (uint32_t s = 0; s < strips; ++s) {
        std::vector<uint8_t> data;
        for (uint32_t r = s * l.rowsPerStrip;
             r < std::min(uint32_t(p.height), (s + 1) * l.rowsPerStrip); ++r) {
            const int y = l.orientation == ORIENTATION_TOPLEFT ? int(r) : p.height - 1 - int(r);
            for (int x = 0; x < p.width; ++x)
                for (int c = 0; c < 3; ++c)
                    data.push_back(uint8_t(p.at(x, y, c)));
        }
        ASSERT_EQ(data.size() % row, 0u);
        if (s + 1 == strips && l.cutLastStrip) {
            // A last strip shorter than its rows: its count says so.
            ASSERT_GE(TIFFWriteRawStrip(t, s, data.data(), tmsize_t(data.size() - l.cutLastStrip)),
                      0);
            continue;
        }
        ASSERT_GE(TIFFWriteEncodedStrip(t, s, data.data(), tmsize_t(data.size())), 0);
    }
    TIFFClose(t);
}

struct Read {
    int code;
    std::vector<uint16_t> colour;
};

// Reads rect of the file into a frame of width frameWidth at (x, y) and keeps the pixels of
// the rectangle's own columns, so reads into frames of different widths compare.
Read ReadInto(const std::string& file, int frameWidth, int frameHeight, int x, int y,
              const IMRect& rect) {
    Frame f(frameWidth, frameHeight, 8, IM_CHAN_RGB);
    Read r;
    r.code = IM_ReadRect(file.c_str(), IM_FILE_TIFF, &f.rec, x, y, &rect);
    for (int row = 0; row < rect.height; ++row)
        for (int col = 0; col < rect.width; ++col)
            for (int c = 0; c < 3; ++c)
                r.colour.push_back(uint16_t(f.get(x + col, y + row, c)));
    return r;
}

} // namespace

TEST(TiffRead, DirectRowsEqualRowsThroughLibtiff) {
    TempDir dir;
    const int w = 53, h = 31;
    const Picture p = Pattern(w, h, 3);
    const Layout layouts[] = {
        {ORIENTATION_TOPLEFT, 1, COMPRESSION_NONE, 0},
        {ORIENTATION_TOPLEFT, 7, COMPRESSION_NONE, 0},
        {ORIENTATION_TOPLEFT, uint32_t(h), COMPRESSION_NONE, 0},
        {ORIENTATION_BOTLEFT, 1, COMPRESSION_NONE, 0},
        {ORIENTATION_BOTLEFT, 4, COMPRESSION_NONE, 0},
        {ORIENTATION_BOTLEFT, uint32_t(h), COMPRESSION_NONE, 0},
    };
    // Whole file, a band of full-width rows, a rectangle inside (x and y offsets, y from the
    // bottom), one row.
    const IMRect rects[] = {{0, 0, w, h}, {0, 9, w, 12}, {5, 3, 40, 20}, {0, h - 1, w, 1}};
    for (const Layout& l : layouts) {
        const std::string plain = (dir / "plain.tif").string();
        const std::string lzw = (dir / "lzw.tif").string();
        WriteTiff(plain, p, l);
        Layout packed = l;
        packed.compression = COMPRESSION_LZW;
        WriteTiff(lzw, p, packed);
        for (const IMRect& rect : rects) {
            SCOPED_TRACE("orientation " + std::to_string(l.orientation) + ", rows a strip " +
                         std::to_string(l.rowsPerStrip) + ", rect " + std::to_string(rect.x) + "," +
                         std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
                         std::to_string(rect.height));
            const Read direct = ReadInto(plain, rect.width, rect.height, 0, 0, rect);
            const Read margins = ReadInto(plain, rect.width + 6, rect.height + 2, 3, 1, rect);
            const Read decoded = ReadInto(lzw, rect.width, rect.height, 0, 0, rect);
            ASSERT_EQ(direct.code, 0);
            EXPECT_EQ(direct.code, margins.code);
            EXPECT_EQ(direct.colour, margins.colour);
            EXPECT_EQ(direct.colour, decoded.colour);
            // And the picture is the file's: frame rows count from the bottom.
            std::vector<uint16_t> want;
            for (int row = 0; row < rect.height; ++row)
                for (int col = 0; col < rect.width; ++col)
                    for (int c = 0; c < 3; ++c)
                        want.push_back(p.at(rect.x + col, h - 1 - rect.y - row, c));
            EXPECT_EQ(direct.colour, want);
        }
    }
}

// A strip that holds fewer bytes than its rows: read as libtiff reads it, up to the row that is
// short, with the same code; never filled from whatever follows the strip in the file.
TEST(TiffRead, ShortStripReadsAsThroughLibtiff) {
    TempDir dir;
    const int w = 20, h = 8; // strips of 5 rows and 3
    const Picture p = Pattern(w, h, 3);
    for (uint16_t orientation : {ORIENTATION_TOPLEFT, ORIENTATION_BOTLEFT})
        for (size_t cut : {size_t(1), size_t(w * 3), size_t(w * 3 + 7)}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", cut " +
                         std::to_string(cut));
            const std::string file = (dir / "short.tif").string();
            WriteTiff(file, p, {orientation, 5, COMPRESSION_NONE, cut});
            const IMRect all{0, 0, w, h};
            const Read direct = ReadInto(file, w, h, 0, 0, all);
            const Read margins = ReadInto(file, w + 2, h, 1, 0, all);
            EXPECT_EQ(direct.code, IM_ERR_READ);
            EXPECT_EQ(direct.code, margins.code);
            EXPECT_EQ(direct.colour, margins.colour);
        }
}

// The saved file is the one libtiff lays out by itself from the same rows and tags, whether the
// rows leave by reference (uncompressed) or as copies (coded), in one gathered write or several.
TEST(TiffWrite, SavedFileIsLibtiffsOwn) {
    TempDir dir;
    const struct {
        int width, height, compress;
        uint16_t tiffCompression;
    } cases[] = {
        {37, 11, IM_COMPRESS_NONE, COMPRESSION_NONE},
        {37, 11, IM_COMPRESS_LZW, COMPRESSION_LZW},
        {37, 11, IM_COMPRESS_RLE, COMPRESSION_PACKBITS},
        {1700, 1000, IM_COMPRESS_NONE, COMPRESSION_NONE}, // more than one gathered write
        {1700, 1000, IM_COMPRESS_LZW, COMPRESSION_LZW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " compress " +
                     std::to_string(c.compress));
        Frame f(c.width, c.height, 8, IM_CHAN_RGB);
        f.put(Pattern(c.width, c.height, 3));
        f.rec.compress = c.compress;
        f.rec.fileBits = 0;
        const std::string ours = (dir / "ours.tif").string(),
                          theirs = (dir / "theirs.tif").string();
        ASSERT_EQ(IM_Write(ours.c_str(), IM_FILE_TIFF, &f.rec), 0);

        TIFF* t = TIFFOpen(theirs.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(c.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(c.height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, c.tiffCompression);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
        std::vector<uint8_t> row(size_t(c.width) * 3);
        for (int y = 0; y < c.height; ++y) { // file rows from the bottom, as the frame's
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    row[size_t(x) * 3 + size_t(k)] = uint8_t(f.get(x, y, k));
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), uint32_t(y), 0), 1);
        }
        TIFFClose(t);
        const std::string a = testsupport::ReadFile(ours), b = testsupport::ReadFile(theirs);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b);
    }
}

// Rows seen in place in the mapped file are the rows the read gives, for every strip layout,
// orientation and rectangle, with the record's fields set as the read sets them; anything the
// read does not take straight from the file (coded strips, a short strip, 16-bit samples, grey
// asked of a colour file, an input LUT, the diagnostics on) is refused, for the read to do.
TEST(TiffRead, MappedRowsAreTheRowsRead) {
    TempDir dir;
    const int w = 53, h = 31;
    const Picture p = Pattern(w, h, 3);
    auto mapped = [](const std::string& file, const IMRect& rect, IMImageRecord* rec,
                     std::vector<uint16_t>* colour) {
        IMRowView view;
        if (IM_MapRect(file.c_str(), IM_FILE_TIFF, rec, &rect, &view) != 0) return false;
        EXPECT_EQ(view.rows.size(), size_t(rect.height));
        for (int row = 0; row < rect.height; ++row)
            for (int i = 0; i < rect.width * 3; ++i)
                colour->push_back(view.rows[size_t(row)][i]);
        return true;
    };
    const IMRect rects[] = {{0, 0, w, h}, {0, 9, w, 12}, {5, 3, 40, 20}, {0, h - 1, w, 1}};
    for (uint16_t orientation : {ORIENTATION_TOPLEFT, ORIENTATION_BOTLEFT})
        for (uint32_t rps : {1u, 7u, uint32_t(h)}) {
            const std::string file = (dir / "plain.tif").string();
            WriteTiff(file, p, {orientation, rps, COMPRESSION_NONE, 0});
            for (const IMRect& rect : rects) {
                SCOPED_TRACE("orientation " + std::to_string(orientation) + ", rows a strip " +
                             std::to_string(rps) + ", rect " + std::to_string(rect.x) + "," +
                             std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
                             std::to_string(rect.height));
                Frame read(rect.width, rect.height, 8, IM_CHAN_ASFILE);
                ASSERT_EQ(IM_ReadRect(file.c_str(), IM_FILE_TIFF, &read.rec, 0, 0, &rect), 0);
                IMImageRecord rec;
                rec.width = int16_t(rect.width);
                rec.height = int16_t(rect.height);
                rec.colour = nullptr;
                std::vector<uint16_t> colour;
                ASSERT_TRUE(mapped(file, rect, &rec, &colour));
                EXPECT_EQ(colour, ReadInto(file, rect.width, rect.height, 0, 0, rect).colour);
                EXPECT_EQ(rec.channels, read.rec.channels);
                EXPECT_EQ(rec.compress, read.rec.compress);
                EXPECT_EQ(rec.fileBits, read.rec.fileBits);
                EXPECT_EQ(rec.bufFmt, read.rec.bufFmt);
            }
        }

    const std::string plain = (dir / "plain.tif").string(), lzw = (dir / "lzw.tif").string(),
                      cut = (dir / "short.tif").string(), words = (dir / "words.tif").string();
    WriteTiff(plain, p, {ORIENTATION_TOPLEFT, 4, COMPRESSION_NONE, 0});
    WriteTiff(lzw, p, {ORIENTATION_TOPLEFT, 4, COMPRESSION_LZW, 0});
    WriteTiff(cut, p, {ORIENTATION_TOPLEFT, 4, COMPRESSION_NONE, 5});
    Frame deep(w, h, 12, IM_CHAN_RGB);
    deep.put(Pattern(w, h, 3, 65535));
    ASSERT_EQ(IM_Write(words.c_str(), IM_FILE_TIFF, &deep.rec), 0);
    int line = 0;
    IMLutSet* lut = nullptr;
    std::string text = "LUT: 3 256\n";
    for (int i = 0; i < 3 * 256; ++i)
        text += std::to_string(255 - i % 256) + "\n";
    testsupport::WriteFile(dir / "reverse.lut", text);
    ASSERT_EQ(IMLutGet((dir / "reverse.lut").c_str(), &lut, &line), 0);
    const IMRect all{0, 0, w, h};
    const struct {
        const char* what;
        std::string file;
        int channels, frameBits, width;
        bool lut, verbose;
    } refused[] = {
        {"coded strips", lzw, IM_CHAN_ASFILE, 8, w, false, false},
        {"a short strip", cut, IM_CHAN_ASFILE, 8, w, false, false},
        {"16-bit samples", words, IM_CHAN_ASFILE, 8, w, false, false},
        {"grey asked", plain, IM_CHAN_BW, 8, w, false, false},
        {"a 12-bit frame", plain, IM_CHAN_ASFILE, 12, w, false, false},
        {"a frame wider than the source", plain, IM_CHAN_ASFILE, 8, w + 1, false, false},
        {"an input LUT", plain, IM_CHAN_ASFILE, 8, w, true, false},
        {"the diagnostics on", plain, IM_CHAN_ASFILE, 8, w, false, true},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        IM_Read_LUT(r.lut ? lut : nullptr);
        IM_TIFFVerbose(r.verbose ? 1 : 0);
        IMImageRecord rec;
        rec.width = int16_t(r.width);
        rec.height = int16_t(h);
        rec.channels = int16_t(r.channels);
        rec.frameBits = r.frameBits;
        const IMImageRecord before = rec;
        std::vector<uint16_t> colour;
        EXPECT_FALSE(mapped(r.file, all, &rec, &colour));
        EXPECT_EQ(rec.channels, before.channels);
        EXPECT_EQ(rec.bufFmt, before.bufFmt);
        IM_Read_LUT(nullptr);
        IM_TIFFVerbose(0);
    }
    IMLutFree(&lut);
}
