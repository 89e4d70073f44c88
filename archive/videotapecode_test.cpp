// The video-tape coder: its words, its sets and their sums, the mark search on shifted and noisy
// pictures, and agreement with an independent numpy coder (archive/tests/videotaperef.py) and
// with a digital deck's 4:2:2 recording as ffmpeg makes it.
#include "archive/videotapecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

using Frames = std::vector<std::vector<uint8_t>>;

// Keeps the frames a coder writes (blank tail frames are kept as well: tests need few).
struct Tape {
    explicit Tape(const VideoTapeCoder& c) : bytes(c.frameBytes()) {}
    size_t bytes;
    Frames frames;
    VideoTapeCoder::FrameSink sink() {
        return [this](const uint8_t* f) { frames.emplace_back(f, f + bytes); };
    }
    // Plays the frames from `first`; ends with the tape.
    VideoTapeCoder::FrameSource play(size_t first = 0) {
        next = first;
        return [this](uint8_t* into) {
            if (next >= frames.size()) return false;
            std::memcpy(into, frames[next++].data(), bytes);
            return true;
        };
    }
    size_t next = 0;
};

// The lead, the mark and the sets of one copy (the long blank tail left off).
void WriteHead(VideoTapeCoder& c, Tape& tape, const std::vector<uint8_t>& data) {
    c.writeBlankFrames(VideoTapeCoder::kLeadFrames, tape.sink());
    c.writeAlignFrame(tape.sink());
    c.encodeBuffer(data.data(), data.size(), tape.sink());
    c.writeBlankFrames(3, tape.sink());
}

std::vector<uint8_t> Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// Moves the picture `down` rows and `right` pixels (negative: up, left), black coming in.
void Shift(std::vector<uint8_t>& f, int w, int h, int p, int down, int right) {
    std::vector<uint8_t> out(f.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sy = y - down, sx = x - right;
            if (sy < 0 || sy >= h || sx < 0 || sx >= w) continue;
            std::memcpy(&out[size_t(y * w + x) * p], &f[size_t(sy * w + sx) * p], size_t(p));
        }
    f.swap(out);
}

TEST(VideoTapeCoder, HammingWordsAndSingleBitCorrection) {
    struct {
        uint8_t byte;
        uint16_t word;
    } table[] = {{0x00, 0x000}, {0x01, 0x111}, {0x41, 0x891}, {0x80, 0xE00}, {0xFF, 0xEEF}};
    for (auto& c : table)
        EXPECT_EQ(VideoTapeCoder::encodeHamming(c.byte), c.word) << int(c.byte);
    for (int b = 0; b < 256; ++b) {
        uint16_t w = VideoTapeCoder::encodeHamming(uint8_t(b));
        ASSERT_EQ(VideoTapeCoder::decodeHamming(w), b);
        for (int k = 0; k < 12; ++k)
            ASSERT_EQ(VideoTapeCoder::decodeHamming(uint16_t(w ^ (1u << k))), b)
                << "byte " << b << " bit " << k;
    }
}

TEST(VideoTapeCoder, SetSizesFollowTheFrameGeometry) {
    struct {
        int w, h;
        size_t length;
        long sets;
    } table[] = {
        {720, 486, 321996, 1}, {720, 486, 321997, 2},  {720, 486, 0, 1},       {720, 486, 2048, 1},
        {720, 576, 384996, 1}, {720, 576, 1120044, 3}, {720, 486, 1120044, 4},
    };
    for (auto& c : table) {
        VideoTapeCoder coder(c.w, c.h, 3);
        EXPECT_EQ(coder.setBytes(), size_t((c.w - 20) * (c.h - 26) - 4));
        EXPECT_EQ(coder.setsFor(c.length), c.sets) << c.w << "x" << c.h << " " << c.length;
        EXPECT_EQ(coder.copyFrames(c.length), 12 * c.sets + 157);
        // The older layout carries as many bytes a group as the current one a set.
        EXPECT_EQ(VideoTapeCoder(c.w, c.h, 3, VideoTapeLayout::Older).setBytes(), coder.setBytes());
    }
}

// Exactly a set's bytes make 12 bit frames, one more byte 24; an empty buffer one set whose
// frames are all black (its sum, 0, encodes to black), and each decodes to what went in.
TEST(VideoTapeCoder, BuffersFillWholeSetsAndDecode) {
    VideoTapeCoder coder(720, 486, 3);
    for (size_t length : {coder.setBytes(), coder.setBytes() + 1, size_t(0)}) {
        auto data = Random(length, unsigned(length));
        Tape tape(coder);
        coder.encodeBuffer(data.data(), data.size(), tape.sink());
        long sets = length > coder.setBytes() ? 2 : 1;
        ASSERT_EQ(tape.frames.size(), size_t(12 * sets)) << length;
        if (length == 0) {
            for (auto& f : tape.frames)
                EXPECT_EQ(std::count(f.begin(), f.end(), 0), long(f.size()));
        }
        std::vector<uint8_t> back(length);
        EXPECT_TRUE(coder.decodeBuffer(back.data(), back.size(), tape.play())) << coder.failure();
        EXPECT_EQ(back, data);
    }
}

// Two wrong bits in one word decode to a wrong byte; the set's sum rejects the copy. So does a
// capture that ends before its last set, without reading past it.
TEST(VideoTapeCoder, DamageAndShortCapturesFail) {
    VideoTapeCoder coder(160, 90, 3);
    auto data = Random(coder.setBytes() + 500, 7);
    const size_t at = coder.frameBytes() / 2 + 30; // a data position of the first set
    struct {
        int first, second;
    } pairs[] = {{0, 1}, {3, 11}, {4, 8}, {9, 10}};
    for (auto& pair : pairs) {
        Tape tape(coder);
        WriteHead(coder, tape, data);
        for (int k : {pair.first, pair.second}) {
            uint8_t& px = tape.frames[4 + size_t(k)][at - at % 3];
            std::memset(&px, px ? 0 : 0xFF, 3);
        }
        std::vector<uint8_t> back(data.size());
        EXPECT_FALSE(coder.readCopy(back.data(), back.size(), tape.play()));
        EXPECT_EQ(coder.failure(), "Invalid data segment checksum.");
    }
    Tape tape(coder);
    WriteHead(coder, tape, data);
    tape.frames.resize(4 + 12 + 5); // the second set cut short
    std::vector<uint8_t> back(data.size());
    EXPECT_FALSE(coder.readCopy(back.data(), back.size(), tape.play()));
    EXPECT_EQ(coder.failure(), "Data segment ends before its last set.");
}

TEST(VideoTapeCoder, WhiteFromAWeightedSumOfHalfOrMore) {
    VideoTapeCoder coder(64, 40, 4);
    struct {
        uint8_t b0, b1, b2;
        bool white;
    } table[] = {
        {68, 204, 0, true},     {67, 204, 0, false},   // exactly 127.5, and just under
        {225, 173, 1, true},    {224, 173, 1, false},  //
        {127, 127, 127, false}, {128, 128, 128, true}, //
        {0, 0, 255, false},     {255, 255, 0, true},   // 76.2 and 178.8
    };
    std::vector<uint8_t> frame(coder.frameBytes(), 0);
    for (size_t i = 0; i < std::size(table); ++i) {
        frame[i * 4] = table[i].b0;
        frame[i * 4 + 1] = table[i].b1;
        frame[i * 4 + 2] = table[i].b2;
        frame[i * 4 + 3] = 0x5A;
    }
    coder.normalizeFrameBuffer(frame.data());
    for (size_t i = 0; i < std::size(table); ++i) {
        uint8_t want = table[i].white ? 0xFF : 0;
        EXPECT_EQ(frame[i * 4], want) << i;
        EXPECT_EQ(frame[i * 4 + 1], want) << i;
        EXPECT_EQ(frame[i * 4 + 2], want) << i;
        EXPECT_EQ(frame[i * 4 + 3], 0x5A) << "the fourth byte is left alone";
    }
}

// A picture the tape moved 5 rows down and 3 pixels left is found at row 18, column 7; the
// found origin is kept for the sets that follow, and later copies are found anew.
TEST(VideoTapeCoder, FindsShiftedAndLateCopies) {
    const int w = 720, h = 486;
    VideoTapeCoder coder(w, h, 3);
    auto data = Random(2048, 3);
    struct {
        int down, right, early;
        int row, column;
    } table[] = {{5, -3, 0, 18, 7}, {-13, 10, 0, 0, 20}, {13, -10, 0, 26, 0}, {0, 0, 3, 13, 10}};
    for (auto& c : table) {
        VideoTapeCoder reader(w, h, 3);
        Tape tape(coder);
        WriteHead(coder, tape, data);
        for (auto& f : tape.frames)
            Shift(f, w, h, 3, c.down, c.right);
        // Captured early: extra black frames in front of the copy.
        tape.frames.insert(tape.frames.begin(), size_t(c.early),
                           std::vector<uint8_t>(coder.frameBytes(), 0));
        std::vector<uint8_t> back(data.size());
        ASSERT_TRUE(reader.readCopy(back.data(), back.size(), tape.play())) << reader.failure();
        EXPECT_EQ(reader.originRow(), c.row);
        EXPECT_EQ(reader.originColumn(), c.column);
        EXPECT_EQ(back, data);
    }
    // Shifted one row further than the search reaches: not found.
    Tape tape(coder);
    WriteHead(coder, tape, data);
    for (auto& f : tape.frames)
        Shift(f, w, h, 3, 14, 0);
    std::vector<uint8_t> back(data.size());
    EXPECT_FALSE(coder.readCopy(back.data(), back.size(), tape.play()));
    EXPECT_EQ(coder.failure(), "Cannot align data segment.");
}

// The older archives' sync mark: found anywhere in rows 0 to 26 and columns 0 to 20, and from
// there the groups decode; one row or column further it is not found.
TEST(VideoTapeCoder, OlderSyncMarkSearch) {
    const int w = 180, h = 100;
    VideoTapeCoder writer(w, h, 3, VideoTapeLayout::Older);
    EXPECT_EQ(writer.markBytes().size(), 60u);
    auto data = Random(writer.setBytes() * 2 + 10, 9);
    struct {
        int row, column;
        bool found;
    } table[] = {{26, 20, true}, {0, 0, true}, {27, 20, false}, {26, 21, false}};
    for (auto& c : table) {
        writer.setOrigin(c.row, c.column);
        Tape tape(writer);
        WriteHead(writer, tape, data);
        // The sync frame comes late, after 50 black frames: still within the 61 searched.
        tape.frames.insert(tape.frames.begin(), 50, std::vector<uint8_t>(writer.frameBytes(), 0));
        VideoTapeCoder reader(w, h, 3, VideoTapeLayout::Older);
        std::vector<uint8_t> back(data.size());
        EXPECT_EQ(reader.readCopy(back.data(), back.size(), tape.play()), c.found)
            << c.row << "," << c.column << " " << reader.failure();
        if (c.found) {
            EXPECT_EQ(back, data);
        }
    }
}

// --- Outside references -------------------------------------------------------------------

std::string Reference() {
    return (testsupport::SourceDir() / "archive/tests/videotaperef.py");
}

bool HaveNumpy() {
    return testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) == 0;
}

void WriteFile(const std::string& path, const Frames& frames) {
    std::ofstream out(path, std::ios::binary);
    for (auto& f : frames)
        out.write(reinterpret_cast<const char*>(f.data()), long(f.size()));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// In one read: the tapes are tens of megabytes, which a byte iterator in the unoptimised test
// code took seconds over.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

Frames ReadFrames(const std::string& path, size_t frameBytes) {
    auto all = ReadFile(path);
    Frames frames;
    for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
        frames.emplace_back(all.begin() + long(at), all.begin() + long(at + frameBytes));
    return frames;
}

// Our frames decode in numpy to the same bytes, numpy's decode here, in both layouts.
TEST(VideoTapeCoder, AgreesWithTheNumpyCoder) {
    if (!HaveNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
    testsupport::TempDir dir;
    struct {
        int w, h;
        VideoTapeLayout layout;
        const char* name;
    } table[] = {{720, 486, VideoTapeLayout::Current, "current"},
                 {200, 120, VideoTapeLayout::Older, "older"}};
    for (auto& c : table) {
        VideoTapeCoder coder(c.w, c.h, 3, c.layout);
        auto data = Random(coder.setBytes() + 1234, unsigned(c.w));
        const std::string w = std::to_string(c.w), h = std::to_string(c.h);
        const std::string ours = dir.path() / "ours.raw", theirs = dir.path() / "theirs.raw";
        const std::string in = dir.path() / "in.bin", out = dir.path() / "out.bin";
        Tape tape(coder);
        WriteHead(coder, tape, data);
        WriteFile(ours, tape.frames);
        WriteFile(in, data);
        std::string log;
        ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", Reference(), "decode", w, h, "3",
                                           c.name, std::to_string(data.size()), ours, out},
                                          &log),
                  0)
            << log;
        EXPECT_EQ(ReadFile(out), data) << c.name;
        ASSERT_EQ(
            testsupport::RunProgram(
                {"/usr/bin/python3", Reference(), "encode", w, h, "3", c.name, in, theirs}, &log),
            0)
            << log;
        Tape played(coder);
        played.frames = ReadFrames(theirs, coder.frameBytes());
        std::vector<uint8_t> back(data.size());
        VideoTapeCoder reader(c.w, c.h, 3, c.layout);
        ASSERT_TRUE(reader.readCopy(back.data(), back.size(), played.play())) << reader.failure();
        EXPECT_EQ(back, data) << c.name;
    }
}

// Through 8-bit 4:2:2 Y'CbCr as a digital deck records it, shifted by padding and cropping and
// with noise added: byte-exact. Stronger noise breaks the first copy's sum, and the reader goes
// on to the next copy, which decodes.
TEST(VideoTapeCoder, SurvivesAVideoChain) {
    std::string version;
    if (testsupport::RunProgram({"/usr/bin/ffmpeg", "-version"}, &version) != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    const int w = 720, h = 486;
    testsupport::TempDir dir;
    VideoTapeCoder coder(w, h, 3);
    auto data = Random(coder.setBytes() + 4000, 11);
    Tape tape(coder);
    WriteHead(coder, tape, data);
    const std::string in = dir.path() / "in.raw";
    WriteFile(in, tape.frames);
    auto chain = [&](const std::string& filters, const std::string& out) {
        std::string log;
        int rc = testsupport::RunProgram(
            {"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
             std::to_string(w) + "x" + std::to_string(h), "-i", in, "-vf", filters, "-f",
             "rawvideo", "-pix_fmt", "bgr24", out},
            &log);
        EXPECT_EQ(rc, 0) << log;
        return ReadFrames(out, coder.frameBytes());
    };
    struct {
        const char* shift;
        int row, column;
    } table[] = {
        {"pad=iw+10:ih+13:10:13:black,crop=iw-10:ih-13:0:0", 26, 20}, // right and down
        {"crop=iw-10:ih-13:10:13,pad=iw+10:ih+13:0:0:black", 0, 0},   // left and up
        {"pad=iw:ih+4:0:4:black,crop=iw:ih-4:0:0", 17, 10},
    };
    for (auto& c : table) {
        const std::string filters =
            std::string(c.shift) + ",format=yuv422p,noise=c0s=24:c0f=t+u,format=bgr24";
        Tape played(coder);
        played.frames = chain(filters, dir.path() / "out.raw");
        ASSERT_EQ(played.frames.size(), tape.frames.size());
        VideoTapeCoder reader(w, h, 3);
        std::vector<uint8_t> back(data.size());
        ASSERT_TRUE(reader.readCopy(back.data(), back.size(), played.play()))
            << c.shift << ": " << reader.failure();
        EXPECT_EQ(reader.originRow(), c.row) << c.shift;
        EXPECT_EQ(reader.originColumn(), c.column) << c.shift;
        EXPECT_EQ(back, data) << c.shift;
    }
    // Heavy noise on the first copy; the second copy clean.
    Tape played(coder);
    played.frames =
        chain("format=yuv422p,noise=c0s=100:c0f=t,format=bgr24", dir.path() / "noisy.raw");
    Tape second(coder);
    WriteHead(coder, second, data);
    for (auto& f : second.frames)
        played.frames.push_back(f);
    VideoTapeCoder reader(w, h, 3);
    std::vector<uint8_t> back(data.size());
    auto source = played.play();
    EXPECT_FALSE(reader.readCopy(back.data(), back.size(), source));
    played.next = tape.frames.size();
    ASSERT_TRUE(reader.readCopy(back.data(), back.size(), source)) << reader.failure();
    EXPECT_EQ(back, data);
}

} // namespace
