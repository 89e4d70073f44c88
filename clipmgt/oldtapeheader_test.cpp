// The older video-tape archives' header: copies written by an independent numpy writer
// (archive/tests/videotaperef.py) decoded and read, damaged copies refused with the right
// console line, the checks against the framestore, and headers whose counts or records would
// reach past the 8000 records refused before anything is used.
#include "clipmgt/oldtapeheader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

using Frames = std::vector<std::vector<uint8_t>>;

// In one read: a header copy is some fifty frames, which a byte iterator in the unoptimised
// test code took seconds over.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// Frames the numpy writer made of a header copy, and the header's bytes beside them.
bool WriteOldHeader(const std::string& dir, int w, int h, int version, int depth,
                    const std::vector<std::string>& clips, Frames* frames,
                    std::vector<uint8_t>* bytes) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) != 0) return false;
    const std::string out = dir + "/header.raw";
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     testsupport::SourceDir() / "archive/tests/videotaperef.py",
                                     "oldheader",
                                     std::to_string(w),
                                     std::to_string(h),
                                     "3",
                                     std::to_string(version),
                                     std::to_string(depth),
                                     out};
    argv.insert(argv.end(), clips.begin(), clips.end());
    std::string log;
    EXPECT_EQ(testsupport::RunProgram(argv, &log), 0) << log;
    auto all = ReadFile(out);
    const size_t frame = size_t(w) * size_t(h) * 3;
    frames->clear();
    for (size_t at = 0; at + frame <= all.size(); at += frame)
        frames->emplace_back(all.begin() + long(at), all.begin() + long(at + frame));
    *bytes = ReadFile(out + ".bin");
    return true;
}

VideoTapeCoder::FrameSource Play(const Frames& frames, size_t& next) {
    next = 0;
    return [&frames, &next](uint8_t* into) {
        if (next >= frames.size()) return false;
        std::memcpy(into, frames[next].data(), frames[next].size());
        ++next;
        return true;
    };
}

TEST(OldTapeHeader, DecodesCopiesTheNumpyWriterMade) {
    testsupport::TempDir dir;
    struct {
        int w, h;
        size_t frames; // 5 black, the sync frame, the groups, 3 black
    } table[] = {{720, 576, 5 + 1 + 36 + 3}, {720, 486, 5 + 1 + 48 + 3}};
    for (auto& c : table) {
        Frames frames;
        std::vector<uint8_t> written;
        if (!WriteOldHeader(dir.path(), c.w, c.h, 3, 130,
                            {"1200:3:Opening titles:10:00:00:00", "1300:75:Take 2:10:01:02:03"},
                            &frames, &written))
            GTEST_SKIP() << "python3 with numpy is not installed";
        ASSERT_EQ(frames.size(), c.frames);
        std::vector<uint8_t> bytes;
        std::string log;
        size_t next;
        ASSERT_TRUE(ocmDecodeHeaderBytes(c.w, c.h, Play(frames, next), &bytes, &log)) << log;
        EXPECT_EQ(bytes, written);
        OcmArchiveHeader header;
        std::string why;
        ASSERT_TRUE(ocmParseHeader(bytes.data(), &header, &why)) << why;
        EXPECT_EQ(ocmCheckHeader(header, c.w, c.h, 130, &log), "");
        ASSERT_EQ(header.count, 2);
        EXPECT_EQ(header.clips[1].offset, 1300);
        EXPECT_EQ(header.clips[1].length, 75);
        EXPECT_STREQ(header.clips[1].name, "Take 2");
        EXPECT_EQ(std::vector<int>(header.clips[1].tc, header.clips[1].tc + 4),
                  (std::vector<int>{10, 1, 2, 3}));
    }
}

// A group before the last damaged beyond correction fails the decoding; the last group's damage
// fails its sum; no sync frame within the 61 searched: nothing to align.
TEST(OldTapeHeader, DamagedCopiesSayWhy) {
    testsupport::TempDir dir;
    const int w = 720, h = 576;
    Frames clean;
    std::vector<uint8_t> written;
    if (!WriteOldHeader(dir.path(), w, h, 3, 130, {"1200:3:A:0:0:0:0"}, &clean, &written))
        GTEST_SKIP() << "python3 with numpy is not installed";
    const size_t firstGroup = 6, at = (size_t(100) * w + 300) * 3;
    struct {
        size_t group;
        const char* log;
    } table[] = {{0, "Cannot decode archives header."}, {2, "Invalid archives header checksum."}};
    for (auto& c : table) {
        Frames frames = clean;
        // Two wrong bits in one word: bits 0 and 4 of the word at one position.
        for (size_t k : {0, 4}) {
            uint8_t* p = &frames[firstGroup + 12 * c.group + k][at];
            std::memset(p, p[0] ? 0 : 0xFF, 3);
        }
        std::vector<uint8_t> bytes;
        std::string log;
        size_t next;
        EXPECT_FALSE(ocmDecodeHeaderBytes(w, h, Play(frames, next), &bytes, &log));
        EXPECT_EQ(log, c.log);
    }
    Frames late(56, std::vector<uint8_t>(clean[0].size(), 0));
    late.insert(late.end(), clean.begin(), clean.end()); // the sync frame at index 61
    std::vector<uint8_t> bytes;
    std::string log;
    size_t next;
    EXPECT_FALSE(ocmDecodeHeaderBytes(w, h, Play(late, next), &bytes, &log));
    EXPECT_EQ(log, "Cannot align archives header frames.");
}

std::vector<uint8_t> Header(int32_t count) {
    std::vector<uint8_t> b(kOcmHeaderBytes, 0);
    auto put = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(uint32_t(v) >> (24 - 8 * i));
    };
    put(0, 3);
    put(12, 720);
    put(16, 576);
    put(20, 130);
    put(24, count);
    for (int i = 0; i < std::min(count, 8000); ++i) {
        put(44 + 140 * size_t(i), 2000 + i);
        put(48 + 140 * size_t(i), 10);
    }
    return b;
}

TEST(OldTapeHeader, RefusesCountsAndRecordsOutOfRange) {
    OcmArchiveHeader header;
    std::string why;
    ASSERT_TRUE(ocmParseHeader(Header(8000).data(), &header, &why)) << why;
    EXPECT_EQ(header.clips.size(), 8000u);
    struct {
        std::vector<uint8_t> bytes;
        const char* why;
    } table[] = {
        {Header(8001), "INVALID ARCHIVES CLIP COUNT."},
        {Header(-1), "INVALID ARCHIVES CLIP COUNT."},
    };
    for (auto& c : table) {
        EXPECT_FALSE(ocmParseHeader(c.bytes.data(), &header, &why));
        EXPECT_EQ(why, c.why);
    }
    for (size_t field : {44u + 140u, 48u + 140u}) { // the second record's offset, its length
        auto bytes = Header(3);
        bytes[field] = 0xFF;
        EXPECT_FALSE(ocmParseHeader(bytes.data(), &header, &why)) << field;
        EXPECT_EQ(why, "INVALID ARCHIVES CLIP RECORD.");
    }
    // A name that fills its 128 bytes is cut at 127 characters and terminated.
    auto bytes = Header(1);
    std::memset(&bytes[44 + 8], 'x', 128);
    ASSERT_TRUE(ocmParseHeader(bytes.data(), &header, &why));
    EXPECT_EQ(std::strlen(header.clips[0].name), 127u);
}

TEST(OldTapeHeader, ChecksAgainstTheFramestore) {
    struct {
        int version, width, height, depth;
        const char* text;
        const char* log;
    } table[] = {
        {2, 720, 576, 130, "INCOMPATIBLE ARCHIVES FORMAT VERSION.",
         "Tape format version 2 != Software format version 3"},
        {3, 640, 576, 130, "INCOMPATIBLE FRAME WIDTH.",
         "Tape frame width 640 != Framestore frame width 720"},
        {3, 720, 486, 130, "INCOMPATIBLE FRAME HEIGHT.",
         "Tape frame height 486 != Framestore frame height 576"},
        {3, 720, 576, 131, "INCOMPATIBLE FRAME DEPTH.",
         "Tape frame depth 131 != Framestore frame depth 130"},
        {3, 720, 576, 130, "", ""},
    };
    for (auto& c : table) {
        OcmArchiveHeader header;
        header.version = c.version;
        header.width = c.width;
        header.height = c.height;
        header.depth = c.depth;
        std::string log;
        EXPECT_EQ(ocmCheckHeader(header, 720, 576, 130, &log), c.text);
        EXPECT_EQ(log, c.log);
    }
}

} // namespace
