// The OMF calls over our container: samples come back as written, media are added without
// risking the earlier ones, damaged files are refused, and JPEG samples are streams that outside
// decoders read with the tables the writer was given.
#include "omf/omf.h"
#include "omf/omfjpeg.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the OMF calls end to end on files in temporary directories. Desc and Pattern build a
// descriptor and its sample bytes, WriteMedia stores them through the writing calls, and ReadAll
// brings every media back, so a test can make the expected bytes again from size and seed alone.
// The damage tests change the file's bytes between closing and reopening it. The hook declared
// here is set only in a forked child, so writes in the test process itself never run it.
extern void (*omfBeforeHeaderHook)();

namespace {

using testsupport::TempDir;

// Makes RGB bytes, three per pixel with no padding: red rises across, green rises down, and blue
// is a board of 8 x 8 squares. Width and height must be at least 2, because the ramps divide by w
// - 1 and h - 1. Only the parity of the seed counts: seeds 0 and 1 swap the blue squares, while 0
// and 2 give equal bytes.
std::vector<uint8_t> Pattern(int w, int h, int seed) {
    std::vector<uint8_t> p(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
            q[0] = uint8_t(x * 255 / (w - 1));
            q[1] = uint8_t(y * 255 / (h - 1));
            q[2] = uint8_t((x / 8 + y / 8 + seed) % 2 ? 200 : 40);
        }
    return p;
}

// Fills a 25 frames per second, 24 bit descriptor. The name field is not const because reading
// stores into it, hence the cast. The descriptor keeps only the pointer, so the name must outlive
// it.
OMFMediaDescriptor Desc(int layout, int w, int h, int jpeg, const char* name) {
    OMFMediaDescriptor d;
    d.kind = 1;
    d.layout = layout;
    d.width = short(w);
    d.height = short(h);
    d.rate = 25;
    d.bitsPerPixel = 24;
    d.compression = jpeg;
    d.name = const_cast<char*>(name);
    return d;
}

// Writes one media of `samples` samples (sample k is Pattern seeded k) to a new or existing file.
void WriteMedia(const std::string& path, bool add, OMFMediaDescriptor d, int samples) {
    omfHdl_t f = add ? omfModifyFile(path.c_str()) : omfCreateFile(path.c_str());
    // A fatal assertion leaves only this helper, and the calling test goes on. It also needs a
    // function that returns void, which is why ReadAll uses EXPECT instead.
    ASSERT_NE(f, nullptr) << omfGetErrorString(omfGetErrorCode());
    omfMediaRef_t ref = 0;
    ASSERT_EQ(omfSetMediaDesc(&ref, f, OMF_KIND_VIDEO, &d, nullptr), 0);
    // With two fields the height counts the lines of one field, so a sample holds twice as many
    // rows: 64 x 8 takes 64 * 16 * 3 = 3072 bytes.
    const int fields = d.layout == OMF_LAYOUT_TWO_FIELDS ? 2 : 1;
    for (int k = 0; k < samples; ++k) {
        std::vector<uint8_t> s = Pattern(d.width, d.height * fields, k);
        ASSERT_EQ(omfWriteSamples(f, 1, s.data(), long(s.size())), 0)
            << omfGetErrorString(omfGetErrorCode());
    }
    // The directory and the final header are written on closing, so a write is complete only once
    // this has succeeded.
    ASSERT_EQ(omfCloseFile(f), 0) << omfGetErrorString(omfGetErrorCode());
}

// Names and samples are indexed from 0, while the calls number media from 1: names[0] and
// samples[0] belong to media 1.
struct Read {
    int media = 0;
    std::vector<std::string> names;
    std::vector<std::vector<std::vector<uint8_t>>> samples; // per media, per sample
};

// Reads every sample of every media. A file that does not open is reported and gives an empty
// result, so callers check the media count before indexing.
Read ReadAll(const std::string& path) {
    Read r;
    omfHdl_t f = omfOpenFile(path.c_str());
    EXPECT_NE(f, nullptr) << omfGetErrorString(omfGetErrorCode());
    if (!f) return r;
    r.media = omfGetNumMediaObjects(f);
    for (int n = 1; n <= r.media; ++n) {
        char name[OMF_NAME_SIZE] = "";
        OMFMediaDescriptor d;
        d.name = name;
        int kind = 0;
        // Describing media n also makes it the current one, which the sample calls below work on,
        // as they take only the file handle.
        EXPECT_EQ(omfGetNthMediaDesc(f, n, &kind, &d, nullptr), 0);
        r.names.push_back(name);
        r.samples.emplace_back();
        // The size is that of the decoded RGB sample. Widening the first factor makes the whole
        // product a long.
        const long size = long(d.width) * d.height * 3 * (d.layout == 3 ? 2 : 1);
        for (int s = 1; s <= omfGetNumSamples(f); ++s) {
            std::vector<uint8_t> b(static_cast<size_t>(size));
            long got = 0;
            // Sample numbers start at 1, like media numbers.
            EXPECT_EQ(omfSetFrameNumber(f, s), 0);
            EXPECT_EQ(omfReadSamples(f, 1, b.data(), size, &got), 0)
                << omfGetErrorString(omfGetErrorCode());
            EXPECT_EQ(got, size);
            r.samples.back().push_back(b);
        }
    }
    EXPECT_EQ(omfCloseFile(f), 0);
    return r;
}

TEST(OmfContainer, RawSamplesComeBackByteEqualAndAddedMediaLeaveTheFirstReadable) {
    TempDir dir;
    const std::string path = dir / "a.omf";
    WriteMedia(path, false, Desc(1, 100, 50, 0, "first"), 3);
    WriteMedia(path, true, Desc(3, 64, 8, 0, "second"), 2);
    // A media without samples must still be listed, with its name and a count of 0.
    WriteMedia(path, true, Desc(1, 10, 10, 0, "empty"), 0);
    const Read r = ReadAll(path);
    ASSERT_EQ(r.media, 3);
    EXPECT_EQ(r.names, (std::vector<std::string>{"first", "second", "empty"}));
    ASSERT_EQ(r.samples[0].size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(r.samples[0][size_t(k)], Pattern(100, 50, k));
    ASSERT_EQ(r.samples[1].size(), 2u);
    // Two fields of 8 lines come back as one block of 16 rows.
    EXPECT_EQ(r.samples[1][1], Pattern(64, 16, 1));
    EXPECT_TRUE(r.samples[2].empty());
}

// The child dies inside omfCloseFile, after its sample is written but before the header points at
// the new directory. The old header then still leads to the old directory, so the file must read
// as before, though it has grown.
TEST(OmfContainer, AnAddKilledBeforeTheHeaderMovesLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string path = dir / "a.omf";
    WriteMedia(path, false, Desc(1, 40, 30, 0, "kept"), 2);
    const std::string before = testsupport::ReadFile(path);
    const pid_t child = fork();
    if (child == 0) {
        // Status 7 proves that the hook was reached, since a close that returned would end in
        // status 0. _exit skips destructors and exit handlers, so the child does not tear down its
        // copies of the parent's objects.
        omfBeforeHeaderHook = [] { _exit(7); };
        omfHdl_t f = omfModifyFile(path.c_str());
        OMFMediaDescriptor d = Desc(1, 40, 30, 0, "lost");
        omfSetMediaDesc(nullptr, f, OMF_KIND_VIDEO, &d, nullptr);
        std::vector<uint8_t> s = Pattern(40, 30, 9);
        omfWriteSamples(f, 1, s.data(), long(s.size()));
        omfCloseFile(f);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
    EXPECT_GT(testsupport::ReadFile(path).size(), before.size()); // the samples did go in
    const Read r = ReadAll(path);
    ASSERT_EQ(r.media, 1);
    EXPECT_EQ(r.names[0], "kept");
    EXPECT_EQ(r.samples[0][1], Pattern(40, 30, 1));
    // The next add writes over what the killed one left.
    WriteMedia(path, true, Desc(1, 8, 8, 0, "next"), 1);
    // Two media, not three: the lost one never became part of the file.
    EXPECT_EQ(ReadAll(path).media, 2);
}

// Damages a small file with one raw and one JPEG media in every header and directory byte, and
// cuts it at every length. Sample bytes are not flipped, because opening is not expected to notice
// damage there.
TEST(OmfContainer, EveryTruncationAndEveryFlippedHeaderOrDirectoryByteIsRefused) {
    TempDir dir;
    const std::string path = dir / "a.omf";
    WriteMedia(path, false, Desc(1, 6, 4, 0, "m"), 2);
    WriteMedia(path, true, Desc(3, 8, 2, 1, "j"), 1);
    const std::string good = testsupport::ReadFile(path);
    omfHdl_t f = omfOpenFile(path.c_str());
    ASSERT_NE(f, nullptr);
    omfGetNthMediaDesc(f, 1, nullptr, nullptr, nullptr);
    // Collects the highest end of any stored stream. The bytes from there to the end of the file
    // are taken as the directory.
    uint64_t end = 0, off;
    uint32_t size;
    // The loop ends when the call returns 0 for the sample after the last.
    for (int s = 1; omfGetSampleStream(f, s, 0, &off, &size); ++s)
        end = std::max(end, off + size);
    omfGetNthMediaDesc(f, 2, nullptr, nullptr, nullptr);
    for (int fl = 0; fl < 2; ++fl)
        if (omfGetSampleStream(f, 1, fl, &off, &size)) end = std::max(end, off + size);
    omfCloseFile(f);
    const std::string damaged = dir / "d.omf";
    // Refused means no handle and a code that says why. A handle that does come back is closed, so
    // the many trials do not pile up open files.
    auto refused = [&](const std::string& bytes) {
        testsupport::WriteFile(damaged, bytes);
        omfHdl_t h = omfOpenFile(damaged.c_str());
        if (h) omfCloseFile(h);
        return h == nullptr && omfGetErrorCode() != 0;
    };
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_TRUE(refused(good.substr(0, n))) << "truncated to " << n;
    std::vector<size_t> places;
    for (size_t i = 0; i < 64; ++i)
        places.push_back(i); // the header
    for (size_t i = size_t(end); i < good.size(); ++i)
        places.push_back(i); // the directory
    // Flips the lowest and the highest bit of each byte in turn, each time from a fresh copy, so
    // exactly one bit is wrong.
    for (size_t i : places)
        for (int bit : {0, 7}) {
            std::string bad = good;
            bad[i] = char(bad[i] ^ (1 << bit));
            EXPECT_TRUE(refused(bad)) << "byte " << i << " bit " << bit;
        }
    // The unchanged bytes must open, which shows that the refusals above come from the damage and
    // not from the way the file is copied.
    EXPECT_FALSE(refused(good));
}

TEST(OmfContainer, RatesDepthsAndNamesAreCheckedWhenRead) {
    TempDir dir;
    const std::string path = dir / "a.omf";
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Written as given (the writer keeps what it is handed), refused when read.
    for (const double rate : {nan, inf, -25.0, 0.0, 0.5}) {
        OMFMediaDescriptor d = Desc(1, 4, 4, 0, "m");
        d.rate = rate;
        WriteMedia(path, false, d, 1);
        EXPECT_EQ(omfOpenFile(path.c_str()), nullptr) << "rate " << rate;
        EXPECT_EQ(omfGetErrorCode(), OMF_ERR_DAMAGED) << "rate " << rate;
    }
    // Sound media have no width or height here, and the depth is what changes from one pass to the
    // next. Writing must succeed for each depth, and the refusal comes on opening.
    for (const short bits : {0, 200, 12}) {
        omfHdl_t f = omfCreateFile(path.c_str());
        ASSERT_NE(f, nullptr);
        OMFMediaDescriptor d = Desc(1, 0, 0, 0, "sound");
        d.rate = 48000;
        d.bitsPerPixel = bits;
        omfMediaRef_t ref = 0;
        ASSERT_EQ(omfSetMediaDesc(&ref, f, OMF_KIND_AUDIO, &d, nullptr), 0);
        ASSERT_EQ(omfCloseFile(f), 0);
        EXPECT_EQ(omfOpenFile(path.c_str()), nullptr) << bits << " bits";
    }
    // A media name is a name: what comes before a slash is dropped, dots alone are none.
    WriteMedia(path, false, Desc(1, 4, 4, 0, "../../../etc/passwd"), 1);
    // The literal holds a single backslash, which counts as a separator too, so the name read back
    // is "2".
    WriteMedia(path, true, Desc(1, 4, 4, 0, "take\\2"), 1);
    WriteMedia(path, true, Desc(1, 4, 4, 0, ".."), 1);
    // The name made only of dots becomes empty, but its media is still counted.
    EXPECT_EQ(ReadAll(path).names, (std::vector<std::string>{"passwd", "2", ""}));
}

TEST(OmfContainer, FailedCallsGiveACodeAndATextNamingTheCause) {
    TempDir dir;
    const std::string missing = dir / "missing.omf";
    EXPECT_EQ(omfOpenFile(missing.c_str()), nullptr);
    EXPECT_EQ(omfGetErrorCode(), OMF_ERR_OPEN);
    // The text must hold both the path and the system's reason, not just a general message.
    EXPECT_NE(std::string(omfGetErrorString(omfGetErrorCode())).find(missing + ": No such file"),
              std::string::npos);
    EXPECT_EQ(omfCreateFile(dir.path().c_str()), nullptr); // a directory
    EXPECT_EQ(omfGetErrorCode(), OMF_ERR_OPEN);
    // The file is 200 bytes long, more than the 64 header bytes, so it is turned down for its
    // content and not for being short.
    testsupport::WriteFile(dir / "text.omf", std::string(200, 'x'));
    EXPECT_EQ(omfModifyFile((dir / "text.omf").c_str()), nullptr);
    EXPECT_EQ(omfGetErrorCode(), OMF_ERR_NOT_OMF);

    const std::string path = dir / "a.omf";
    omfHdl_t w = omfCreateFile(path.c_str());
    ASSERT_NE(w, nullptr);
    OMFMediaDescriptor d = Desc(1, 4, 4, 0, "m");
    ASSERT_EQ(omfSetMediaDesc(nullptr, w, OMF_KIND_VIDEO, &d, nullptr), 0);
    uint8_t sample[48] = {};
    // A 4 x 4 RGB sample takes 4 * 4 * 3 = 48 bytes, so 47 is one too few. The full write that
    // follows shows that a refused one leaves the handle usable.
    EXPECT_EQ(omfWriteSamples(w, 1, sample, 47), OMF_ERR_SIZE);
    EXPECT_EQ(omfWriteSamples(w, 1, sample, 48), 0);
    EXPECT_EQ(omfCloseFile(w), 0);
    omfHdl_t r = omfOpenFile(path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(omfGetNthMediaDesc(r, 2, nullptr, nullptr, nullptr), OMF_ERR_NO_MEDIA);
    EXPECT_EQ(omfGetNthMediaDesc(r, 1, nullptr, nullptr, nullptr), 0);
    // The media holds one sample, so 2 is just past the end. The refusal must not move the
    // position, as the reads below still start at sample 1.
    EXPECT_EQ(omfSetFrameNumber(r, 2), OMF_ERR_SAMPLE);
    long got = 0;
    // A buffer that is too small does not use up the sample: the next call still reads it. That
    // read then moves on by itself, so a third one runs past the end.
    EXPECT_EQ(omfReadSamples(r, 1, sample, 47, &got), OMF_ERR_SIZE);
    EXPECT_EQ(omfReadSamples(r, 1, sample, 48, &got), 0);
    EXPECT_EQ(omfReadSamples(r, 1, sample, 48, &got), OMF_ERR_SAMPLE); // past the last
    // A handle opened for reading takes no new media.
    EXPECT_EQ(omfSetMediaDesc(nullptr, r, OMF_KIND_VIDEO, &d, nullptr), OMF_ERR_ARGUMENT);
    omfCloseFile(r);
}

// The quantisation tables of a JPEG stream (DQT segments), by table number, in stream order.
std::vector<std::vector<uint8_t>> QuantTables(const std::string& s) {
    std::vector<std::vector<uint8_t>> t(4);
    // Skips the two-byte start marker, which has no length field.
    size_t i = 2;
    while (i + 4 <= s.size() && uint8_t(s[i]) == 0xFF) {
        const int marker = uint8_t(s[i + 1]);
        // The length is big-endian and counts its own two bytes but not the marker, so the next
        // segment starts at i + 2 + len.
        const size_t len = size_t(uint8_t(s[i + 2])) << 8 | uint8_t(s[i + 3]);
        // One segment can hold several tables of 65 bytes: a byte with the table number in its low
        // bits, then 64 values. A length of 67 holds one table, 132 holds two.
        if (marker == 0xDB)
            for (size_t p = i + 4; p + 65 <= i + 2 + len; p += 65)
                t[size_t(s[p] & 3)].assign(s.begin() + long(p) + 1, s.begin() + long(p) + 65);
        // Coded image data follows the scan header without a length, so the walk cannot go on past
        // it.
        if (marker == 0xDA) break;
        i += 2 + len;
    }
    return t;
}

// The result is compared with djpeg's whole output file, so the header must match byte for byte,
// line breaks included.
std::string Ppm(const std::vector<uint8_t>& rgb, int w, int h) {
    return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
           std::string(rgb.begin(), rgb.end());
}

TEST(OmfJpeg, EveryStreamIsReadByOutsideDecodersWithTheTablesItWasGiven) {
    if (access("/usr/bin/djpeg", X_OK) != 0 || access("/usr/bin/ffmpeg", X_OK) != 0 ||
        access("/usr/bin/compare", X_OK) != 0)
        GTEST_SKIP() << "djpeg, ffmpeg or compare missing (scripts/install-deps)";
    TempDir dir;
    const std::string path = dir / "j.omf";
    const int w = 160, h = 64;
    OmfJpegTables t = OmfJpegStandardTables();
    // Scaling by 13/16 makes tables that differ from the standard ones, so a writer that ignored
    // them would be caught: 16 becomes 13. Integer division turns 1 into 0, which is no valid
    // divisor, so values stop at 1.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 64; ++k)
            t.quant[c][k] = uint8_t(std::max(1, t.quant[c][k] * 13 / 16));
    {
        omfHdl_t f = omfCreateFile(path.c_str());
        ASSERT_NE(f, nullptr);
        OMFMediaDescriptor d = Desc(3, w, h, 1, "jpeg");
        ASSERT_EQ(omfSetMediaDesc(nullptr, f, OMF_KIND_VIDEO, &d, nullptr), 0);
        ASSERT_EQ(omfSoftwareCodec(f, 1), 0);
        // The tables are set before the sample is written, because each stream carries them inside
        // it. 178 is 16 length counts plus 162 AC symbols, and 28 is 16 counts plus 12 DC symbols.
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(omfSetJPEGComprTables(f, c, t.quant[c], t.ac[c], t.dc[c], 64, 178, 28), 0);
        const std::vector<uint8_t> s = Pattern(w, 2 * h, 0);
        ASSERT_EQ(omfWriteSamples(f, 1, s.data(), long(s.size())), 0);
        ASSERT_EQ(omfCloseFile(f), 0);
    }
    const std::vector<uint8_t> source = Pattern(w, 2 * h, 0);
    const std::string file = testsupport::ReadFile(path);
    omfHdl_t f = omfOpenFile(path.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(omfGetNthMediaDesc(f, 1, nullptr, nullptr, nullptr), 0);
    std::vector<uint8_t> ours(source.size());
    long got = 0;
    ASSERT_EQ(omfReadSamples(f, 1, ours.data(), long(ours.size()), &got), 0);
    for (int field = 0; field < 2; ++field) {
        uint64_t off;
        uint32_t size;
        ASSERT_TRUE(omfGetSampleStream(f, 1, field, &off, &size));
        // The bytes are cut straight out of the file, so the outside decoders see exactly what is
        // stored.
        const std::string stream = file.substr(size_t(off), size);
        const auto q = QuantTables(stream);
        // Both sides are in zig-zag order, so the values compare without reordering.
        EXPECT_EQ(q[0], std::vector<uint8_t>(t.quant[0], t.quant[0] + 64));
        EXPECT_EQ(q[1], std::vector<uint8_t>(t.quant[1], t.quant[1] + 64));
        const std::string jpg = dir / ("f" + std::to_string(field) + ".jpg");
        testsupport::WriteFile(jpg, stream);
        // The fields lie one after the other in the sample, not line by line: field 0 is the first
        // half of the bytes and field 1 the second.
        const size_t half = source.size() / 2, at = size_t(field) * half;
        const std::vector<uint8_t> mine(ours.begin() + long(at), ours.begin() + long(at + half));
        // djpeg is the same library: the same pixels.
        std::string out;
        ASSERT_EQ(testsupport::RunProgram({"/usr/bin/djpeg", "-ppm", "-outfile", jpg + ".ppm", jpg},
                                          &out),
                  0)
            << out;
        EXPECT_EQ(testsupport::ReadFile(jpg + ".ppm"), Ppm(mine, w, h));
        // ffmpeg's own decoder: its IDCT and its conversion to RGB (swscale) round otherwise, by
        // up to three levels on this pattern's sharp edges.
        ASSERT_EQ(testsupport::RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", jpg, "-f",
                                           "rawvideo", "-pix_fmt", "rgb24", jpg + ".rgb"},
                                          &out),
                  0)
            << out;
        const std::string theirs = testsupport::ReadFile(jpg + ".rgb");
        // Equal sizes are required before the loop below indexes both buffers.
        ASSERT_EQ(theirs.size(), mine.size());
        int worst = 0;
        for (size_t i = 0; i < mine.size(); ++i)
            worst = std::max(worst, std::abs(int(uint8_t(theirs[i])) - int(mine[i])));
        EXPECT_LE(worst, 3) << "field " << field;
        // Against the source frame.
        const std::vector<uint8_t> src(source.begin() + long(at), source.begin() + long(at + half));
        testsupport::WriteFile(jpg + ".src.ppm", Ppm(src, w, h));
        // The exit status is not checked, as compare reports a nonzero one merely because the
        // images differ, which lossy coding makes certain.
        testsupport::RunProgram(
            {"/usr/bin/compare", "-metric", "PSNR", jpg + ".src.ppm", jpg + ".ppm", "null:"}, &out);
        // The value is in decibels, higher being closer. An error text that does not start with a
        // number converts to 0 and fails the check.
        EXPECT_GT(std::atof(out.c_str()), 30.0) << out;
    }
    omfCloseFile(f);
}

TEST(OmfJpeg, ADamagedStreamIsAnErrorNotACrash) {
    TempDir dir;
    const std::string path = dir / "j.omf";
    WriteMedia(path, false, Desc(1, 32, 16, 1, "j"), 1);
    omfHdl_t f = omfOpenFile(path.c_str());
    ASSERT_NE(f, nullptr);
    omfGetNthMediaDesc(f, 1, nullptr, nullptr, nullptr);
    uint64_t off;
    uint32_t size;
    ASSERT_TRUE(omfGetSampleStream(f, 1, 0, &off, &size));
    // The handle is released before the file is rewritten, and the offset found through it still
    // holds because the length does not change.
    omfCloseFile(f);
    std::string bytes = testsupport::ReadFile(path);
    // The two bytes of the start marker stay intact, so the stream begins like a JPEG and breaks
    // at its first segment.
    std::memset(&bytes[size_t(off) + 2], 0x55, 40); // the tables after the start marker
    testsupport::WriteFile(path, bytes);
    f = omfOpenFile(path.c_str());
    // Opening must succeed, since the header and directory are intact. The damage shows only when
    // the sample is decoded, and must then come back as a code.
    ASSERT_NE(f, nullptr);
    omfGetNthMediaDesc(f, 1, nullptr, nullptr, nullptr);
    std::vector<uint8_t> b(32 * 16 * 3);
    long got = 0;
    EXPECT_EQ(omfReadSamples(f, 1, b.data(), long(b.size()), &got), OMF_ERR_JPEG);
    EXPECT_NE(std::string(omfGetErrorString(OMF_ERR_JPEG)).find("JPEG"), std::string::npos);
    omfCloseFile(f);
}

} // namespace
