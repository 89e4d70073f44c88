// Old-format stream files: the header's bytes, the run coder's bytes for the runs that matter
// (repeats, the 129-record continuation, full literals), round trips over several buffer
// flushes, the float code, and damaged or truncated files.
#include "tdi/gstream.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// One dynamic byte slice after a static size pair, as the image files have.
struct OneSlice {
    // The slices sit in the same object as the header that points at them, so a copied OneSlice
    // would still refer to the first object's slices. Each test path builds one in place and
    // leaves it there.
    GSlice slices[2];
    GHeader header;
    explicit OneSlice(int rle) {
        slices[0].kind = G_SLICE_STATIC;
        slices[0].type = G_SHORT;
        slices[0].count = 2;
        slices[0].code = G_CODE_RESOLUTION;
        slices[1].kind = G_SLICE_DYNAMIC;
        slices[1].type = G_BYTE;
        slices[1].count = 1;
        slices[1].code = G_CODE_INTENSITY;
        header.type = G_TYPE_IMAGE;
        header.rle = rle;
        std::snprintf(header.name, sizeof header.name, "pic");
        header.count = 2;
        header.slices = slices;
    }
};

// Writes the records one gwrite per record and returns the bytes after the header.
std::string WriteRecords(const std::string& path, int rle, const std::vector<uint8_t>& records) {
    // h is declared before the stream and outlives gclose, so the header and the slices it points
    // to stay valid for the whole life of s.
    OneSlice h(rle);
    GStream* s = gopen(path.c_str(), "w", &h.header, G_PATH_PLAIN);
    EXPECT_NE(s, nullptr);
    // Four distinct bytes make the byte order visible: the run tests expect 01 02 03 04 after the
    // header, so a short's value is stored high byte first, unlike the slice codes in the header,
    // which go low byte first.
    int16_t size[2] = {0x0102, 0x0304};
    for (uint8_t v : records) {
        // One pointer per slice, in header order. The static pair is handed over with every
        // record, yet the expected bytes hold it once, ahead of the dynamic slice's runs.
        void* values[2] = {size, &v};
        EXPECT_EQ(gwrite(values, 1, s), 1);
    }
    // The close has to come before the read: records may still sit in the stream's buffer, and the
    // header's in-progress byte is 0 only in a closed file.
    EXPECT_EQ(gclose(s), 0);
    std::string bytes = ReadFile(path);
    const size_t headerSize = 64 + 4 + 1 + 2 * 5; // "pic" and its zero, count, descriptors
    return bytes.substr(headerSize);
}

// Reads one record per call until gread returns something other than 1, and hands that last result
// back through endResult. The callers expect -1 there, which tells an orderly end of the records
// from a read that stopped for another reason.
std::vector<uint8_t> ReadBack(const std::string& path, int* endResult) {
    GStream* s = gopen(path.c_str(), "r", nullptr, G_PATH_PLAIN);
    EXPECT_NE(s, nullptr);
    std::vector<uint8_t> out;
    int16_t size[2];
    uint8_t v;
    void* values[2] = {size, &v};
    int r;
    while ((r = gread(values, 1, s)) == 1)
        out.push_back(v);
    *endResult = r;
    gclose(s);
    return out;
}

// The loop takes unsigned char because a negative char would widen to an int and print as eight
// digits. Each byte gives two digits and a space, so b needs exactly four bytes with the
// terminator: 200 becomes "c8 ".
std::string Hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x ", c);
        out += b;
    }
    return out;
}

TEST(GStream, HeaderBytesFollowTheLayout) {
    TempDir dir;
    const std::string path = (dir / "h.img").string();
    WriteRecords(path, 1, {7});
    const std::string b = ReadFile(path);
    // An assertion stops the test before the table indexes past the end. The highest offset used
    // is 78; the file should hold 79 header bytes, 4 for the size pair and 2 for the single coded
    // record, 85 in all.
    ASSERT_GE(b.size(), 80u);
    // After the name and its zero, offset 68 holds the slice count, and five-byte descriptors
    // follow at 69 and 74: kind, type, count, then the code in two bytes. 10001 is 0x2711, hence
    // 0x11 before 0x27.
    struct {
        size_t offset;
        int value;
    } const table[] = {
        {0, 0x02}, {1, 0x4A},  {2, 2},    {3, 10},    {4, 1},     {5, 0}, // closed: in progress 0
        {6, 0xFF}, {63, 0xFF}, {64, 'p'}, {66, 'c'},  {67, 0},    {68, 2},
        {69, 1},   {70, 2},    {71, 2},   {72, 0x11}, {73, 0x27}, // 10001 low byte first
        {74, 2},   {75, 1},    {76, 1},   {77, 10},   {78, 0},
    };
    for (auto& row : table)
        EXPECT_EQ(uint8_t(b[row.offset]), row.value) << "offset " << row.offset;
}

// A count byte of 1 to 127 announces that many differing values. With the high bit set, one value
// follows that repeats: 81 05 stands for three fives. When the count reaches ff, a further byte
// follows the value, 01 for 129 records and 02 for 130.
TEST(GStream, RunCodedBytesOfTheRunsThatMatter) {
    TempDir dir;
    std::vector<uint8_t> literal127, literal128;
    for (int i = 0; i < 127; ++i)
        literal127.push_back(uint8_t(i));
    literal128 = literal127;
    // The 128th value no longer fits a literal whose count byte stops at 7f, so it opens a second
    // one, 01 c8. 200 differs from the 126 before it, so no repeat begins.
    literal128.push_back(200);
    std::string lit127 = "\x7f";
    for (int i = 0; i < 127; ++i)
        lit127 += char(i);
    struct Case {
        const char* what;
        std::vector<uint8_t> records;
        std::string expected; // the size pair (once, no count byte) and the slice's runs
    } const cases[] = {
        {"one record", {9}, std::string("\x01\x02\x03\x04\x01\x09", 6)},
        {"three equal, then one more",
         {5, 5, 5, 6},
         std::string("\x01\x02\x03\x04\x81\x05\x01\x06", 8)},
        {"130 equal", std::vector<uint8_t>(130, 4), std::string("\x01\x02\x03\x04\xff\x04\x02", 7)},
        {"129 equal", std::vector<uint8_t>(129, 4), std::string("\x01\x02\x03\x04\xff\x04\x01", 7)},
        {"127 different", literal127, std::string("\x01\x02\x03\x04", 4) + lit127},
        {"128 different", literal128, std::string("\x01\x02\x03\x04", 4) + lit127 + "\x01\xc8"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / "r.img").string();
        EXPECT_EQ(Hex(WriteRecords(path, 1, c.records)), Hex(c.expected)) << c.what;
        int end = 0;
        EXPECT_EQ(ReadBack(path, &end), c.records) << c.what;
        EXPECT_EQ(end, -1) << c.what;
    }
}

TEST(GStream, RoundTripsOverManyFlushes) {
    TempDir dir;
    // The fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Long repeats, continuations past 254 and noise, in both codings, well beyond one buffer.
    std::vector<uint8_t> records;
    // About one stretch in three is a repeat of up to 700 records; the others are noise of up to
    // 40. Uncoded, 200000 one-byte records fill the 49152-byte buffer more than four times, so
    // runs and values meet buffer ends at many positions.
    while (records.size() < 200000) {
        int kind = int(rng() % 3);
        int len = kind == 0 ? int(rng() % 700) + 1 : int(rng() % 40) + 1;
        uint8_t v = uint8_t(rng());
        for (int i = 0; i < len; ++i)
            records.push_back(kind == 0 ? v : uint8_t(rng()));
    }
    for (int rle = 0; rle <= 1; ++rle) {
        const std::string path = (dir / "big.img").string();
        WriteRecords(path, rle, records);
        int end = 0;
        EXPECT_EQ(ReadBack(path, &end), records) << "rle " << rle;
        EXPECT_EQ(end, -1);
    }
}

// The expected codes fit an exponent plus 128 in the low byte and a fraction offset by 0x7FFFFF in
// the upper 24 bits. 1.0 is 0.5 times 2 to the 1st: the low byte is 0x81 and the upper part
// 0x7FFFFF + 4194303 = 0xBFFFFE. Decoding gives 0.99999976, so the code is lossy, and infinity,
// coded as 0, comes back as a tiny negative number.
TEST(GStream, FloatCode) {
    EXPECT_EQ(Float2Int(1.0f), 0xBFFFFE81u);
    EXPECT_EQ(Float2Int(0.0f), 0x7FFFFF80u);
    EXPECT_EQ(Float2Int(-1.0f), 0x3FFFFF81u);
    EXPECT_EQ(Float2Int(1.0f / 0.0f), 0u);
    EXPECT_FLOAT_EQ(Int2Float(0xBFFFFE81u), 0.99999976f);
    EXPECT_EQ(Int2Float(0x7FFFFF80u), 0.0f);
    EXPECT_FLOAT_EQ(Int2Float(0), -std::ldexp(1.0f, -128));
    // The tolerance scales with x: a fixed 1e-6 would accept zero for 1e-20 and would be far too
    // strict for 6.02e23.
    for (float x : {3.5f, -1234.25f, 1e-20f, 6.02e23f})
        EXPECT_NEAR(Int2Float(Float2Int(x)), x, std::fabs(x) * 1e-6f);
}

TEST(GStream, RefusesWhatIsNotAStreamFile) {
    TempDir dir;
    const std::string path = (dir / "x").string();
    // The literals are given explicit lengths because many contain zero bytes, at which a string
    // built from a plain literal would end.
    struct Case {
        std::string bytes;
        int status;
    } const cases[] = {
        {"", G_ERR_EMPTY},
        {std::string("\x4a\x02\x02\x0a\x00", 5), G_ERR_NOTSTANDARD}, // bytes swapped
        {std::string("\x02\x4a\x07\x0a\x00", 5), G_ERR_VERSION},     // unknown version
        {std::string("\x02\x4a\x02\x63\x00", 5), G_ERR_NOTSTANDARD}, // unknown type
        {std::string("\x02\x4a\x02\x0a\x05", 5), G_ERR_NOTSTANDARD}, // run flag 5
        {std::string("\x02\x4a\x02\x0a\x00\x01", 6), G_ERR_EOF},     // header cut short
        // A name of 33 characters without its end.
        {std::string("\x02\x4a\x02\x0a\x00\x00", 6) + std::string(58, '\xff') +
             std::string(40, 'n'),
         G_ERR_HEADER},
    };
    for (const Case& c : cases) {
        WriteFile(path, c.bytes);
        EXPECT_EQ(gopen(path.c_str(), "r", nullptr, G_PATH_PLAIN), nullptr) << Hex(c.bytes);
        EXPECT_EQ(gerrno, c.status) << Hex(c.bytes);
    }
    // The path exists at this point, so the refusal can only come from the mode.
    EXPECT_EQ(gopen(path.c_str(), "x", nullptr), nullptr);
    EXPECT_EQ(gerrno, G_ERR_MODE);
    EXPECT_EQ(gopen((dir / "none").c_str(), "r", nullptr), nullptr);
    EXPECT_EQ(gerrno, G_ERR_ACCESS);
}

TEST(GStream, VersionOneHeaderAndTheOpenLimit) {
    TempDir dir;
    const std::string path = (dir / "v1").string();
    // Five fixed bytes, the name at offset 5, one static pair, then its values.
    std::string bytes("\x02\x4a\x01\x0a\x00"
                      "ab\0"
                      "\x01"
                      "\x01\x02\x02\x11\x27"
                      "\x00\x05\x00\x06",
                      18);
    WriteFile(path, bytes);
    GStream* s = gopen(path.c_str(), "r", nullptr, G_PATH_PLAIN);
    ASSERT_NE(s, nullptr);
    // A version 1 header has no in-progress byte; its name begins where version 2 keeps that byte.
    // The stream then reports 2, which differs from the 0 of a closed version 2 file.
    EXPECT_EQ(s->header.inProgress, 2);
    EXPECT_STREQ(s->header.name, "ab");
    int16_t size[2] = {};
    void* values[1] = {size};
    EXPECT_EQ(greadStatic(values, s), 1);
    EXPECT_EQ(size[0], 5);
    EXPECT_EQ(size[1], 6);
    // s already takes one of the ten places, so the loop adds nine and the next gopen is the
    // eleventh.
    std::vector<GStream*> open{s};
    for (int i = 1; i < G_MAX_STREAMS; ++i)
        open.push_back(gopen(path.c_str(), "r", nullptr, G_PATH_PLAIN));
    for (GStream* o : open)
        EXPECT_NE(o, nullptr);
    EXPECT_EQ(gopen(path.c_str(), "r", nullptr, G_PATH_PLAIN), nullptr);
    EXPECT_EQ(gerrno, G_ERR_TOOMANY);
    for (GStream* o : open)
        gclose(o);
}

TEST(GStream, TruncatedAndFlippedFilesEndInAStatus) {
    TempDir dir;
    const std::string path = (dir / "t.img").string();
    std::vector<uint8_t> records;
    // Each group of seven holds three ones and then four changing values, so the run-coded file
    // alternates short repeats with short literals and the cuts fall inside both.
    for (int i = 0; i < 600; ++i)
        records.push_back(uint8_t(i % 7 < 3 ? 1 : i));
    for (int rle = 0; rle <= 1; ++rle) {
        WriteRecords(path, rle, records);
        const std::string whole = ReadFile(path);
        std::mt19937 rng(rle);
        // The step grows with the offset: every length up to 16 is tried, then every second one,
        // and near 400 every 26th. The start of the header is covered closely while the number of
        // files stays small.
        for (size_t cut = 0; cut < whole.size(); cut += 1 + cut / 16) {
            std::string damaged = whole.substr(0, cut);
            // About half of the longer cuts also get one flipped bit, at an offset that may lie in
            // the header as well as in the records.
            if (cut > 80 && rng() % 2) damaged[rng() % cut] ^= char(1 << (rng() % 8));
            WriteFile(path, damaged);
            GStream* s = gopen(path.c_str(), "r", nullptr, G_PATH_PLAIN);
            // A refusal to open is an accepted outcome for a damaged file.
            if (!s) continue;
            int16_t size[2];
            uint8_t line[64];
            void* values[2] = {size, line};
            int r;
            size_t n = 0;
            // Each call asks for the 64 records that line can hold. An intact file has only nine
            // full blocks, so n stops a damaged one from feeding the loop endlessly; leaving by
            // that limit keeps r at 64 and fails the check below.
            while ((r = Igread(values, 64, s)) == 64 && n < 100)
                ++n;
            EXPECT_TRUE(r == 0 || r == -1) << "cut " << cut;
            gclose(s);
        }
    }
}

// Code 105 belongs to both "normal" and "model_pos", and the earlier row wins. "int" is enough for
// "intensity" because no other word begins that way.
TEST(GStream, WordsAndNames) {
    EXPECT_STREQ(CodeToWord(105, SliceNameList), "normal");
    EXPECT_EQ(DecodeWord("int", SliceNameList), 10);
    EXPECT_EQ(DecodeWord("re", SliceNameList), -2); // red, refraction, resolution
    EXPECT_EQ(DecodeWord("", SliceNameList), -2);
    EXPECT_STREQ(LastName("/a/b/c.img"), "c.img");
    EXPECT_STREQ(GStatusText(G_ERR_EOF), "unexpected end of file");
}

} // namespace
