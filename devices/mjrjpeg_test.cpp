// Motion JPEG against the simulated recorder and outside decoders: a recording cut into a field
// file whose fields djpeg and ffmpeg decode to the source within the coder's error, fields that
// ffmpeg coded displayed through a field file, the display stream's chunks and terminator, the
// recording's checks, the field lister, and memory streams with their end marks.
#include "devices/mjrtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using mjrtest::HandlePtr;
using mjrtest::Recorder;

// Named, not anonymous: the unity build puts the other recorder tests' sizes beside these.
namespace mjrjpegtest {

constexpr int kW = 720, kH = 576;
constexpr size_t kFrameBytes = size_t(kW) * kH * 2;

// Smooth UYVY frames that move from one frame to the next, as a camera's would.
std::string SourceFrames(int frames) {
    std::string s(kFrameBytes * size_t(frames), '\0');
    for (int i = 0; i < frames; ++i)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; x += 2) {
                uint8_t* p = reinterpret_cast<uint8_t*>(s.data()) + size_t(i) * kFrameBytes +
                             (size_t(y) * kW + size_t(x)) * 2;
                const double a = (x + 9.0 * i) / 53.0, b = (y - 5.0 * i) / 41.0;
                p[0] = uint8_t(128 + 30 * std::sin(b));
                p[2] = uint8_t(128 + 30 * std::cos(a));
                p[1] = uint8_t(110 + 60 * std::sin(a) * std::cos(b));
                p[3] = uint8_t(110 + 60 * std::sin(a + 2.0 / 53) * std::cos(b));
            }
    return s;
}

// The luma PSNR of one frame against another, in dB.
double LumaPsnr(const uint8_t* a, const uint8_t* b) {
    double se = 0;
    for (size_t i = 1; i < kFrameBytes; i += 2)
        se += double(a[i] - b[i]) * double(a[i] - b[i]);
    const double mse = se / double(kFrameBytes / 2);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

void PutBig(std::string* s, uint32_t v) {
    for (int k = 3; k >= 0; --k)
        s->push_back(char(v >> (8 * k)));
}

// A field file in the recorder's layout from a header and fields (two a frame): the header,
// each field, the frame table and the trailer.
std::string FieldFile(const std::string& header, const std::vector<std::string>& fields,
                      int width = kW, int height = kH, const char* id = "DVS100") {
    std::string f = header, table;
    for (const std::string& field : fields) {
        PutBig(&table, uint32_t(f.size()));
        PutBig(&table, uint32_t(field.size()));
        f += field;
    }
    const uint32_t tableOffset = uint32_t(f.size());
    f += table;
    std::string trailer(64, '\0');
    std::memcpy(trailer.data(), id, std::strlen(id));
    std::string words;
    for (uint32_t v : {uint32_t(width), uint32_t(height), uint32_t(fields.size() / 2), tableOffset,
                       uint32_t(header.size()), 0u})
        PutBig(&words, v);
    trailer.replace(16, words.size(), words);
    return f + trailer;
}

// A header of the given size made of a comment segment, and a field of the given size that
// begins with its fill-prefixed start of scan and ends with end of image.
std::string Header(size_t bytes) {
    std::string h = "\xFF\xD8\xFF\xFE";
    h.push_back(char((bytes - 4) >> 8));
    h.push_back(char((bytes - 4) & 0xFF));
    h.resize(bytes, 'h');
    return h;
}
std::string Field(size_t bytes) {
    std::string f = "\xFF\xFF\xFF\xDA";
    f.resize(bytes - 2, 'f');
    return f + "\xFF\xD9";
}

// Records frames from the source into a field file through the recorder.
int Record(const Recorder& r, const std::string& path, int frames) {
    HandlePtr h(r.Open());
    if (!h) return -1;
    return mjr::sv_jpeg_record_file(h.get(), path.c_str(), 0, frames, 0);
}

// Cuts each field of a field file out from the layout of its frame table and trailer, puts the
// header in front of it, decodes it with djpeg and with ffmpeg, and prints the picture's size as
// ffprobe gives it and the worst luma PSNR of each decoder against the source's rows.
const char* kCutter = R"(
import struct, subprocess, sys, os
import numpy as np
path, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(path, 'rb').read()
trailer = data[-64:]
assert trailer[:6] == b'DVS100'
width, height, frames, table, header = struct.unpack('>5I', trailer[16:36])
entries = struct.unpack('>%dI' % (4 * frames), data[table:table + 16 * frames])
src = np.fromfile(source, np.uint8).reshape(-1, height, width * 2)
def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)
worst = {'djpeg': 99.0, 'ffmpeg': 99.0}
probe = ''
for i in range(frames):
    for f in range(2):
        off, size = entries[4 * i + 2 * f], entries[4 * i + 2 * f + 1]
        pic = os.path.join(work, 'field%02d_%d.jpg' % (i, f))
        open(pic, 'wb').write(data[:header] + data[off:off + size])
        ref = src[i % len(src), f::2, 1::2]
        pgm = subprocess.run(['djpeg', '-grayscale', '-pnm', pic], capture_output=True,
                             check=True).stdout
        y = np.frombuffer(pgm[-width * height // 2:], np.uint8).reshape(height // 2, width)
        worst['djpeg'] = min(worst['djpeg'], psnr(y, ref))
        raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', pic, '-f', 'rawvideo', '-pix_fmt',
                              'yuvj422p', '-'], capture_output=True, check=True).stdout
        y = np.frombuffer(raw[:width * height // 2], np.uint8).reshape(height // 2, width)
        worst['ffmpeg'] = min(worst['ffmpeg'], psnr(y, ref))
        if not probe:
            probe = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0',
                                    '-show_entries', 'stream=width,height', '-of', 'csv=p=0',
                                    pic], capture_output=True, check=True).stdout.decode().strip()
print(frames, probe, '%.1f %.1f' % (worst['djpeg'], worst['ffmpeg']))
)";

TEST(RecorderJpeg, ARecordingDecodesWithOutsideDecoders) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    const std::string source = (r.dir() / "source.uyvy").string();
    testsupport::WriteFile(source, SourceFrames(10));
    ASSERT_TRUE(r.Set("source=" + source));
    const std::string file = (r.dir() / "take.svj").string();
    ASSERT_EQ(Record(r, file, 10), 0);
    std::string out;
    ASSERT_EQ(testsupport::RunProgram(
                  {"/usr/bin/python3", "-c", kCutter, file, source, r.dir().path().string()}, &out),
              0)
        << out;
    int frames = 0;
    char size[32] = "";
    double djpeg = 0, ffmpeg = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %31s %lf %lf", &frames, size, &djpeg, &ffmpeg), 4)
        << out;
    EXPECT_EQ(frames, 10);
    EXPECT_STREQ(size, "720,288");
    EXPECT_GE(djpeg, 35.0) << out;
    EXPECT_GE(ffmpeg, 35.0);

    // The file as the library sees it.
    mjr::SvjHandle* f = mjr::svj_open(file.c_str());
    ASSERT_TRUE(f);
    EXPECT_EQ(mjr::svj_info(f, 8), 10u);
    EXPECT_EQ(mjr::svj_info(f, 6), uint32_t(kW));
    EXPECT_EQ(mjr::svj_info(f, 7), uint32_t(kH));
    EXPECT_EQ(mjr::svj_info(f, 9), 0u);
    EXPECT_GT(mjr::svj_info(f, 2), 5u) << "the compression factor";
    EXPECT_EQ(mjr::svj_close(f), 0);
}

// Fields that ffmpeg coded, one picture each, in a field file of the recorder's layout.
const char* kAssembler = R"(
import struct, subprocess, sys, os, glob
import numpy as np
source, work, out = sys.argv[1], sys.argv[2], sys.argv[3]
width, height = 720, 576
src = np.fromfile(source, np.uint8).reshape(-1, height, width * 2)
with open(os.path.join(work, 'fields.yuv'), 'wb') as planes:
    for frame in src:
        for f in range(2):
            rows = frame[f::2]
            planes.write(rows[:, 1::2].tobytes() + rows[:, 0::4].tobytes() +
                         rows[:, 2::4].tobytes())
subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'rawvideo', '-pix_fmt', 'yuvj422p', '-s',
                '%dx%d' % (width, height // 2), '-i', os.path.join(work, 'fields.yuv'),
                '-c:v', 'mjpeg', '-q:v', '2', '-huffman', 'default', '-f', 'image2',
                os.path.join(work, 'coded%03d.jpg')], check=True)
def scan_start(b):
    at = 2
    while True:
        assert b[at] == 0xFF
        if b[at + 1] == 0xDA:
            return at
        at += 2 + (b[at + 2] << 8 | b[at + 3])
pictures = [open(p, 'rb').read() for p in sorted(glob.glob(os.path.join(work, 'coded*.jpg')))]
header = pictures[0][:scan_start(pictures[0])]
body, table = b'', b''
for p in pictures:
    assert p[:scan_start(p)] == header, 'one header serves every field'
    field = b'\xff\xff' + p[scan_start(p):]
    table += struct.pack('>2I', len(header) + len(body), len(field))
    body += field
trailer = b'DVS100' + bytes(10) + struct.pack('>6I', width, height, len(pictures) // 2,
                                              len(header) + len(body), len(header), 0)
open(out, 'wb').write(header + body + table + trailer + bytes(64 - len(trailer)))
print(len(pictures))
)";

TEST(RecorderJpeg, FieldsCodedByFfmpegAreShownThroughAFieldFile) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    const std::string source = (r.dir() / "source.uyvy").string();
    const std::string frames = SourceFrames(10);
    testsupport::WriteFile(source, frames);
    const std::string file = (r.dir() / "coded.svj").string();
    std::string out;
    ASSERT_EQ(
        testsupport::RunProgram(
            {"/usr/bin/python3", "-c", kAssembler, source, r.dir().path().string(), file}, &out),
        0)
        << out;
    ASSERT_EQ(std::atoi(out.c_str()), 20);
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    ASSERT_EQ(mjr::sv_jpeg_display_file(h.get(), file.c_str(), 0, -1, 0), 0);
    const std::string shown = r.Shown();
    ASSERT_EQ(shown.size(), frames.size()) << "ten frames shown";
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(LumaPsnr(reinterpret_cast<const uint8_t*>(shown.data()) + i * kFrameBytes,
                           reinterpret_cast<const uint8_t*>(frames.data()) + i * kFrameBytes),
                  35.0);
    }
    EXPECT_TRUE(r.Since(0, "decoding failed").empty());
}

TEST(RecorderJpeg, FieldFileChecks) {
    testsupport::TempDir dir;
    const std::string path = (dir / "f.svj").string();
    std::vector<std::string> ten;
    for (int i = 0; i < 20; ++i)
        ten.push_back(Field(1000 + size_t(i)));
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"the identifier", FieldFile(Header(600), ten), true},
        {"an identifier that only begins like it", FieldFile(Header(600), ten, kW, kH, "DVS1xy"),
         true},
        {"another identifier", FieldFile(Header(600), ten, kW, kH, "DVX100"), false},
        {"a file shorter than a trailer", "DVS100", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFile(path, c.bytes);
        testing::internal::CaptureStderr();
        mjr::SvjHandle* f = mjr::svj_open(path.c_str());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f != nullptr, c.opens) << said;
        if (f) {
            EXPECT_EQ(mjr::svj_close(f), 0);
        }
    }
    // Trailers whose sizes reach beyond the file are refused before anything is allocated.
    const std::string good = FieldFile(Header(600), ten);
    struct Damage {
        size_t at; // of the trailer's word
        uint32_t value;
    } damages[] = {{24, 0x10000000}, {28, uint32_t(good.size())}, {32, uint32_t(good.size()) + 1}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.at);
        std::string bad = good;
        const size_t w = bad.size() - 64 + d.at;
        for (int k = 0; k < 4; ++k)
            bad[w + size_t(k)] = char(d.value >> (24 - 8 * k));
        testsupport::WriteFile(path, bad);
        testing::internal::CaptureStderr();
        EXPECT_EQ(mjr::svj_open(path.c_str()), nullptr);
        testing::internal::GetCapturedStderr();
    }

    // Sizes of display streams on a ten-frame file.
    testsupport::WriteFile(path, good);
    mjr::SvjHandle* f = mjr::svj_open(path.c_str());
    ASSERT_TRUE(f);
    testing::internal::CaptureStderr();
    const int64_t all = mjr::svj_size(f, 0, 10);
    EXPECT_EQ(all, 600 + int64_t(good.size()) - 64 - 10 * 16 - 600 + 260);
    EXPECT_EQ(mjr::svj_size(f, 0, -1), all);
    EXPECT_EQ(mjr::svj_size(f, 10, 1), -1);
    EXPECT_EQ(mjr::svj_size(f, 5, 6), -1);
    EXPECT_EQ(mjr::svj_size(f, 9, 1), 600 + 1018 + 1019 + 260);
    EXPECT_EQ(mjr::svj_info(f, 3), 0u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("svj_size(): To large start frame\n"), std::string::npos);
    EXPECT_NE(said.find("svj_size(): To large endframe\n"), std::string::npos);
    EXPECT_NE(said.find("svj_info(): Illegal code 3\n"), std::string::npos);
    EXPECT_EQ(mjr::svj_close(f), 0);
    // A null field file is an error code, not the end of the process.
    testing::internal::CaptureStderr();
    EXPECT_EQ(mjr::svj_close(nullptr), mjr::kNullSvj);
    EXPECT_EQ(mjr::svj_size(nullptr, 0, 1), -1);
    EXPECT_EQ(mjr::svj_isp2host(nullptr, nullptr, 1), mjr::kNullSvj);
    testing::internal::GetCapturedStderr();
}

TEST(RecorderJpeg, DisplayStreamsInChunksWithTheTerminator) {
    // The header and the fields of each file, and the chunks its display sends.
    const size_t exact = 2 * mjr::kChunk - 600; // two fields that end the data at a boundary
    struct Case {
        const char* what;
        std::vector<std::string> fields;
        size_t chunks;
    } cases[] = {
        {"a short stream", {Field(3000), Field(3000)}, 1},
        {"a stream ending at a chunk boundary", {Field(exact / 2), Field(exact - exact / 2)}, 3},
        {"a terminator that crosses into a second chunk",
         {Field((mjr::kChunk - 700) / 2), Field((mjr::kChunk - 700) / 2)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        ASSERT_TRUE(r.ready());
        const std::string path = (r.dir() / "f.svj").string();
        testsupport::WriteFile(path, FieldFile(Header(600), c.fields));
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        const size_t mark = r.Mark();
        testing::internal::CaptureStderr();
        EXPECT_EQ(mjr::sv_jpeg_display_file(h.get(), path.c_str(), 0, 1, 0), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.Since(mark, "data out").size(), c.chunks);
        // What arrived: the header, the fields, the terminator, then the chunk's filling.
        std::string sent = Header(600);
        for (const std::string& field : c.fields)
            sent += field;
        const std::string got = r.Received();
        ASSERT_EQ(got.size(), c.chunks * mjr::kChunk);
        EXPECT_EQ(got.substr(0, sent.size()), sent);
        std::string terminator = "\xFF\xFE";
        terminator += std::string(1, '\0') + "\xFE" + std::string(252, '\0') + "\xFF\xFF\xFF\xE2";
        EXPECT_EQ(got.substr(sent.size(), 260), terminator);
        EXPECT_EQ(
            r.Since(mark, "display stream ended"),
            std::vector<std::string>{"display stream ended " + std::to_string(sent.size() + 260)});
    }
}

TEST(RecorderJpeg, DisplaySequences) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    const std::string path = (r.dir() / "take.svj").string();
    ASSERT_EQ(Record(r, path, 10), 0);
    struct Case {
        int first, count;
        const char* startAtom; // the last atom of the set-up
        bool still;
        size_t shown;
    } cases[] = {
        {0, 1, "atom 00000021 00000000", true, 1},
        {0, 2, "atom 00000010 00000000", false, 2},
        {4, -1, "atom 00000010 00000000", false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.count);
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        const size_t mark = r.Mark();
        ASSERT_EQ(mjr::sv_jpeg_display_file(h.get(), path.c_str(), c.first, c.count, 0), 0);
        const std::vector<std::string> log = r.Since(mark);
        size_t firstData = 0;
        while (firstData < log.size() && log[firstData].rfind("data out", 0) != 0)
            ++firstData;
        ASSERT_LT(firstData, log.size());
        size_t lastAtom = firstData;
        while (lastAtom > 0 && log[lastAtom].rfind("atom", 0) != 0)
            --lastAtom;
        EXPECT_EQ(log[lastAtom].rfind(c.startAtom, 0), 0u) << log[lastAtom];
        EXPECT_EQ(r.Since(mark, "still shown").size(), c.still ? 1u : 0u);
        if (c.still) {
            size_t lastData = 0, still = 0;
            for (size_t i = 0; i < log.size(); ++i) {
                if (log[i].rfind("data out", 0) == 0) lastData = i;
                if (log[i] == "still shown") still = i;
            }
            EXPECT_GT(still, lastData) << "held once the data is in";
        }
        EXPECT_EQ(r.Since(mark, "shown ").size(), c.shown);
    }
    // Refused before anything is sent.
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    const size_t mark = r.Mark();
    EXPECT_EQ(mjr::sv_jpeg_record_file(h.get(), path.c_str(), 1, 10, 0), mjr::kParam);
    EXPECT_EQ(mjr::sv_jpeg_record_file(h.get(), path.c_str(), 0, 0, 0), mjr::kParam);
    EXPECT_EQ(r.Since(mark, "block").size(), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(mjr::sv_jpeg_display_file(h.get(), path.c_str(), 10, 1, 0), mjr::kFrameRange);
    EXPECT_EQ(mjr::sv_jpeg_display_file(h.get(), (path + ".none").c_str(), 0, 1, 0), mjr::kNoOpen);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(mjr::sv_goto(h.get(), 1), 0) << "the handle is still usable";
}

TEST(RecorderJpeg, RecordingChecks) {
    struct Case {
        std::string fault;
        int result;
        const char* said;
    } cases[] = {
        {"badstart=1", mjr::kNotStream, "svj_isp2host: Not SCSIVideo JPEG file\n"},
        {"tablebeyond=1", mjr::kNotStream, "svj_isp2host: Data lost during compression"},
        {"lostac=7", mjr::kAcLost, "svj_isp2host: AC components lost during compression 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Recorder r({c.fault});
        ASSERT_TRUE(r.ready());
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        const std::string path = (r.dir() / "take.svj").string();
        testsupport::WriteFile(path, std::string(3 << 20, 'x')); // an older, longer take
        testing::internal::CaptureStderr();
        EXPECT_EQ(mjr::sv_jpeg_record_file(h.get(), path.c_str(), 0, 2, 0), c.result);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(mjr::sv_goto(h.get(), 1), 0) << "the handle is still usable";
        // Once its trailer was found, the file ends with it, whatever the checks said.
        // Before that, it holds what was received, and nothing of the older file.
        const std::string file = testsupport::ReadFile(path);
        if (c.fault == "badstart=1") {
            EXPECT_EQ(file.size(), size_t(mjr::kChunk));
        } else {
            ASSERT_GE(file.size(), 64u);
            EXPECT_EQ(file.substr(file.size() - 64, 6), "DVS100");
        }
    }
}

TEST(RecorderJpeg, TrailersWhereverTheChunksEnd) {
    // A first recording tells where its trailer ends; padding before the table then moves the
    // trailer's end to just past a chunk boundary (the trailer begins in the chunk before the
    // last), onto it (the recorder sends a chunk of filling only), and just before it.
    size_t plain = 0;
    {
        Recorder r;
        ASSERT_TRUE(r.ready());
        const std::string path = (r.dir() / "take.svj").string();
        ASSERT_EQ(Record(r, path, 2), 0);
        plain = testsupport::ReadFile(path).size();
    }
    for (size_t end : {size_t(30), size_t(0), size_t(mjr::kChunk - 10)}) {
        SCOPED_TRACE(end);
        const size_t pad = (end + 2 * mjr::kChunk - plain % mjr::kChunk) % mjr::kChunk;
        Recorder r({"recordpad=" + std::to_string(pad)});
        ASSERT_TRUE(r.ready());
        const std::string path = (r.dir() / "take.svj").string();
        ASSERT_EQ(Record(r, path, 2), 0);
        const std::string file = testsupport::ReadFile(path);
        EXPECT_EQ(file.size(), plain + pad);
        EXPECT_EQ(file.size() % mjr::kChunk, end);
        mjr::SvjHandle* f = mjr::svj_open(path.c_str());
        ASSERT_TRUE(f);
        EXPECT_EQ(mjr::svj_info(f, 8), 2u);
        EXPECT_EQ(mjr::svj_close(f), 0);
    }
}

TEST(RecorderJpeg, FieldListerAndCompressionDump) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    const std::string path = (r.dir() / "take.svj").string();
    ASSERT_EQ(Record(r, path, 3), 0);
    const std::string file = testsupport::ReadFile(path);
    mjr::SvjHandle* f = mjr::svj_open(path.c_str());
    ASSERT_TRUE(f);
    // The recorder's raw stream: with and without the display terminator behind it.
    const std::string raw = (r.dir() / "raw").string();
    std::string terminator = "\xFF\xFE";
    terminator += std::string(1, '\0') + "\xFE" + std::string(252, '\0') + "\xFF\xFF\xFF\xE2";
    for (bool marker : {false, true}) {
        SCOPED_TRACE(marker);
        testsupport::WriteFile(raw, file + (marker ? terminator + "\xFF\xFF\xFF\xDA" : ""));
        testing::internal::CaptureStdout();
        EXPECT_EQ(mjr::svj_indexate(raw.c_str(), 1), 0);
        const std::string listed = testing::internal::GetCapturedStdout();
        std::string expected;
        char line[80];
        for (int k = 0; k < 6; ++k) {
            const uint32_t start = f->table[2 * k] + 4, end = f->table[2 * k] + f->table[2 * k + 1];
            std::snprintf(line, sizeof line, "Found field start %5d:%d @ %08x\n", k / 2, k % 2,
                          start);
            expected += line;
            std::snprintf(line, sizeof line, "                  %5d:%d   %08x\n", k / 2, k % 2,
                          end);
            expected += line;
        }
        expected += marker ? "End of file reached: marker\n" : "End of file reached: read\n";
        EXPECT_EQ(listed, expected);
    }
    const std::string dump = (r.dir() / "ratios.txt").string();
    ASSERT_EQ(mjr::svj_dumpsize(f, dump.c_str()), 0);
    const std::string text = testsupport::ReadFile(dump);
    const uint32_t r0 = uint32_t(kW) * kH * 100 / f->table[1];
    char first[64];
    std::snprintf(first, sizeof first, "0 0.0\n0 %u.%02u\n", r0 / 100, r0 % 100);
    EXPECT_EQ(text.rfind(first, 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
    EXPECT_EQ(mjr::svj_dumpsize(f, (r.dir() / "no" / "such").string().c_str()), mjr::kNoCreate);
    EXPECT_EQ(mjr::svj_close(f), 0);
}

TEST(RecorderMemory, EndMarksAreRunsOfExactly252Zeros) {
    struct Case {
        std::vector<int> runs; // zeros between bytes of 1
        int wanted, found;
        int cutAfterRun; // the run the length is cut behind, -1: not cut
    } cases[] = {
        {{251, 253}, 2, 0, -1},      {{252}, 1, 1, 0},   {{252, 100, 252, 252}, 2, 2, 2},
        {{252, 252, 252}, 5, 3, -1}, {{1000}, 1, 0, -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b(50, 1);
        std::vector<int> ends;
        for (int run : c.runs) {
            b.resize(b.size() + size_t(run), 0);
            ends.push_back(int(b.size()));
            b.resize(b.size() + 40, 1);
        }
        int length = int(b.size());
        EXPECT_EQ(mjr::mem_check_for_end(b.data(), 0, &length, c.wanted), c.found);
        EXPECT_EQ(length, c.cutAfterRun < 0 ? int(b.size()) : ends[size_t(c.cutAfterRun)]);
    }
    // A run that reaches from the old data into the new is found from the new data's start.
    std::vector<uint8_t> b(1000, 1);
    std::fill(b.begin() + 400, b.begin() + 652, 0);
    int length = int(b.size());
    EXPECT_EQ(mjr::mem_check_for_end(b.data(), 600, &length, 1), 1);
    EXPECT_EQ(length, 652);
}

TEST(RecorderMemory, WritesStageIntoWholeChunks) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    ASSERT_EQ(mjr::sv_jpeg_display_mem_start(h.get(), 1, 0), 0);
    std::vector<uint8_t> small(100), big(mjr::kChunk);
    for (size_t i = 0; i < small.size(); ++i)
        small[i] = uint8_t(0xA0 + i % 7);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i % 251);
    const size_t mark = r.Mark();
    ASSERT_EQ(mjr::sv_jpeg_display_mem_write(h.get(), small.data(), int(small.size())), 0);
    EXPECT_EQ(r.Since(mark, "data out").size(), 0u) << "staged";
    ASSERT_EQ(mjr::sv_jpeg_display_mem_write(h.get(), big.data(), int(big.size())), 0);
    EXPECT_EQ(r.Since(mark, "data out"), std::vector<std::string>{"data out 64512"});
    std::string expected(small.begin(), small.end());
    expected.append(big.begin(), big.end() - 100);
    EXPECT_EQ(r.Received(), expected);
    EXPECT_EQ(h->mem->held, 100u);
    EXPECT_EQ(std::memcmp(h->mem->chunk, big.data() + big.size() - 100, 100), 0);
    EXPECT_EQ(mjr::sv_jpeg_display_mem_end(h.get()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(mjr::sv_jpeg_display_mem_end(h.get()), mjr::kNullMem);
    EXPECT_EQ(mjr::sv_jpeg_display_mem_write(h.get(), small.data(), 1), mjr::kNullMem);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("mem_write(): mem_trans is NULL\n"),
              std::string::npos);
}

TEST(RecorderMemory, ReadsStopAtTheEndMarksAndHoldTheRest) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    // Flat frames code small: the first chunk holds the end marks of several frames.
    const std::string source = (r.dir() / "flat.uyvy").string();
    testsupport::WriteFile(source, std::string(kFrameBytes, char(0x80)));
    ASSERT_TRUE(r.Set("source=" + source));
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    ASSERT_EQ(mjr::sv_jpeg_record_mem_start(h.get(), 5, 0), 0);
    std::vector<uint8_t> buffer(4 * mjr::kChunk);
    const std::string mark(4, '\0'), endMark = "\xFF\xFE" + std::string(1, '\0') + "\xFE";
    const size_t m0 = r.Mark();
    int got = 0;
    ASSERT_EQ(mjr::sv_jpeg_record_mem_read(h.get(), buffer.data(), int(buffer.size()), 2, &got), 0);
    EXPECT_EQ(r.Since(m0, "data in").size(), 1u);
    ASSERT_GT(got, 256);
    ASSERT_LT(got, int(mjr::kChunk));
    auto endsWithMark = [&](const uint8_t* end) {
        return std::memcmp(end - 256, endMark.data(), 4) == 0 &&
               std::all_of(end - 252, end, [](uint8_t v) { return v == 0; });
    };
    EXPECT_TRUE(endsWithMark(buffer.data() + got));
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[1], 0xD8);
    const int firstTwo = got;
    const uint32_t held = h->mem->held;
    EXPECT_EQ(held, mjr::kChunk - uint32_t(got));
    // The third frame is answered from what is held, with nothing read.
    const size_t m1 = r.Mark();
    ASSERT_EQ(mjr::sv_jpeg_record_mem_read(h.get(), buffer.data(), int(buffer.size()), 1, &got), 0);
    EXPECT_EQ(r.Since(m1, "data in").size(), 0u);
    EXPECT_TRUE(endsWithMark(buffer.data() + got));
    EXPECT_LT(got, firstTwo) << "one frame, not two";
    EXPECT_EQ(h->mem->held, held - uint32_t(got));
    // A buffer too small for the held bytes is refused, and ends the stream.
    testing::internal::CaptureStderr();
    EXPECT_EQ(mjr::sv_jpeg_record_mem_read(h.get(), buffer.data(), 10, 1, &got), mjr::kMemSmall);
    EXPECT_EQ(h->mem, nullptr);
    EXPECT_EQ(mjr::sv_jpeg_record_mem_read(h.get(), buffer.data(), 10, 1, &got), mjr::kNullMem);
    testing::internal::GetCapturedStderr();
}

// A recording read into memory up to its third end mark, then written back from memory with
// the terminator behind it, is shown as the three frames recorded.
TEST(RecorderMemory, ARecordingInMemoryIsShownFromMemory) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    const std::string source = (r.dir() / "source.uyvy").string();
    const std::string frames = SourceFrames(3);
    testsupport::WriteFile(source, frames);
    ASSERT_TRUE(r.Set("source=" + source));
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    ASSERT_EQ(mjr::sv_jpeg_record_mem_start(h.get(), 3, 0), 0);
    std::vector<uint8_t> stream(16 * mjr::kChunk);
    int got = 0;
    ASSERT_EQ(mjr::sv_jpeg_record_mem_read(h.get(), stream.data(), int(stream.size()), 3, &got), 0);
    ASSERT_EQ(mjr::sv_jpeg_record_mem_end(h.get()), 0);

    ASSERT_EQ(mjr::sv_jpeg_display_mem_start(h.get(), 3, 0), 0);
    ASSERT_EQ(mjr::sv_jpeg_display_mem_write(h.get(), stream.data(), got), 0);
    std::string terminator = "\xFF\xFE";
    terminator += std::string(1, '\0') + "\xFE" + std::string(252, '\0') + "\xFF\xFF\xFF\xE2";
    ASSERT_EQ(mjr::sv_jpeg_display_mem_write(
                  h.get(), reinterpret_cast<const uint8_t*>(terminator.data()), 260),
              0);
    // Only whole chunks go: the caller fills the last one up.
    const std::vector<uint8_t> fill(mjr::kChunk - h->mem->held, 0);
    ASSERT_EQ(mjr::sv_jpeg_display_mem_write(h.get(), fill.data(), int(fill.size())), 0);
    ASSERT_EQ(mjr::sv_jpeg_display_mem_end(h.get()), 0);
    const std::string shown = r.Shown();
    ASSERT_EQ(shown.size(), frames.size());
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(LumaPsnr(reinterpret_cast<const uint8_t*>(shown.data()) + i * kFrameBytes,
                           reinterpret_cast<const uint8_t*>(frames.data()) + i * kFrameBytes),
                  35.0);
    }
}

} // namespace mjrjpegtest
