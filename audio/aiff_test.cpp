// AIFF files against outside tools: what sox makes is read sample for sample as sox dumps it
// raw; what the writer writes reads back the same in sox, python3-soundfile and ffprobe; files
// that cannot be read whole are refused with their code, never read past.
#include "audio/aiff.h"
#include "platform/byteorder.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;

struct Made {
    const char* type; // sox's file type
    int rate, bits, channels;
    double seconds = 0.05;
};

// sox's own dump of the samples at the file's depth, widened to 16 bits the way the reader
// widens them: 8-bit samples times 256, 24-bit ones their top 16 bits.
AiffSamples SoxDecoded(const std::string& file, int bits) {
    testsupport::TempDir dir;
    const std::string raw = (dir / "samples.raw").string();
    EXPECT_EQ(RunProgram({"sox", file, "-t", "raw", "-e", "signed", "-B", "-b",
                          std::to_string(bits), raw}),
              0);
    const std::string bytes = ReadFile(raw);
    AiffSamples out;
    const size_t step = size_t(bits / 8);
    for (size_t at = 0; at + step <= bytes.size(); at += step) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        out.push_back(bits == 8 ? int16_t(int8_t(p[0]) * 256) : int16_t(platform::GetBE16(p)));
    }
    return out;
}

// A 16-bit mono file made here, chunk by chunk, to be broken in one place.
std::string Chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    char size[4];
    platform::PutBE32(size, uint32_t(body.size()));
    out.append(size, 4);
    out += body;
    if (body.size() & 1) out += '\0';
    return out;
}

std::string Form(const char* type, const std::string& chunks) {
    char size[4];
    platform::PutBE32(size, uint32_t(4 + chunks.size()));
    return std::string("FORM") + std::string(size, 4) + type + chunks;
}

TEST(AiffRead, FilesMadeBySoxReadAsSoxDumpsThem) {
    const Made made[] = {
        {"aiff", 8000, 16, 1},
        {"aiff", 44100, 16, 2},
        {"aiff", 48000, 8, 1},
        {"aiff", 48000, 24, 2},
        {"aifc", 44100, 16, 2},
        {"aifc", 8000, 24, 1},
        // Longer than the reader's piece of the file, with an odd tail after the last.
        {"aiff", 44100, 16, 2, 3.0},
        {"aifc", 44100, 24, 2, 3.0},
    };
    testsupport::TempDir dir;
    for (const Made& m : made) {
        const std::string name = std::string(m.type) + "-" + std::to_string(m.rate) + "-" +
                                 std::to_string(m.bits) + "-" + std::to_string(m.channels);
        SCOPED_TRACE(name);
        const std::string file = (dir / (name + "." + m.type)).string();
        std::vector<std::string> make = {"sox",
                                         "-n",
                                         "-r",
                                         std::to_string(m.rate),
                                         "-b",
                                         std::to_string(m.bits),
                                         "-c",
                                         std::to_string(m.channels),
                                         "-t",
                                         m.type,
                                         file,
                                         "synth",
                                         std::to_string(m.seconds),
                                         "sine",
                                         "440"};
        if (m.channels == 2) make.insert(make.end(), {"sine", "660"});
        ASSERT_EQ(RunProgram(make), 0);
        std::string bytes = ReadFile(file);
        // A comment chunk before the common chunk (sox writes one in AIFF, not in AIFF-C):
        // the reader must walk past it.
        if (bytes.find("COMT") == std::string::npos) {
            bytes.insert(12, Chunk("COMT", std::string(2, '\0'))); // no comments
            platform::PutBE32(&bytes[4], uint32_t(bytes.size() - 8));
            testsupport::WriteFile(file, bytes);
        }
        ASSERT_LT(bytes.find("COMT"), bytes.find("COMM"));
        AiffSound sound;
        std::string why;
        ASSERT_EQ(AiffRead(file.c_str(), &sound, &why), AIFF_OK) << why;
        EXPECT_EQ(sound.rate, m.rate);
        EXPECT_EQ(sound.channels, m.channels);
        EXPECT_EQ(sound.fileBits, m.bits);
        EXPECT_EQ(sound.frames, long(m.rate * m.seconds + 0.5));
        EXPECT_EQ(sound.samples, SoxDecoded(file, m.bits));
    }
}

TEST(AiffWrite, OutsideReadersFindTheSameSound) {
    testsupport::TempDir dir;
    AiffSound sound;
    sound.channels = 2;
    sound.rate = 44100;
    sound.frames = 1001; // an odd byte count would need padding: 1001 * 4 is even, see below
    for (long i = 0; i < sound.frames; ++i) {
        sound.samples.push_back(int16_t((i * 37) % 65536 - 32768));
        sound.samples.push_back(int16_t(-i));
    }
    const std::string file = (dir / "written.aiff").string();
    ASSERT_EQ(AiffWrite(file.c_str(), sound), AIFF_OK);

    std::string out;
    ASSERT_EQ(RunProgram({"sox", "--i", "-r", file}, &out), 0);
    EXPECT_EQ(std::stol(out), 44100);
    ASSERT_EQ(RunProgram({"sox", "--i", "-c", file}, &out), 0);
    EXPECT_EQ(std::stol(out), 2);
    ASSERT_EQ(RunProgram({"sox", "--i", "-s", file}, &out), 0);
    EXPECT_EQ(std::stol(out), 1001);
    EXPECT_EQ(SoxDecoded(file, 16), sound.samples);

    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                          "import sys, soundfile as sf\n"
                          "d, r = sf.read(sys.argv[1], dtype='int16', always_2d=True)\n"
                          "print(r, d.shape[1], d.shape[0], ' '.join(str(v) for v in d.flatten()))",
                          file},
                         &out),
              0)
        << out;
    std::string expected = "44100 2 1001";
    for (int16_t v : sound.samples)
        expected += " " + std::to_string(v);
    EXPECT_EQ(out, expected + "\n");

    ASSERT_EQ(RunProgram({"ffprobe", "-v", "error", "-show_entries",
                          "stream=sample_rate,channels,duration_ts", "-of", "csv=p=0", file},
                         &out),
              0);
    EXPECT_EQ(out, "44100,2,1001\n");
}

TEST(AiffWrite, ReadsBackWhatItWroteAndKeepsTheRate) {
    testsupport::TempDir dir;
    for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0}) {
        AiffSound sound;
        sound.channels = 1;
        sound.rate = rate;
        sound.frames = 3; // 6 bytes of samples
        sound.samples = {1, -2, 32767};
        const std::string file = (dir / "r.aiff").string();
        ASSERT_EQ(AiffWrite(file.c_str(), sound), AIFF_OK);
        AiffSound back;
        ASSERT_EQ(AiffRead(file.c_str(), &back), AIFF_OK);
        EXPECT_EQ(back.rate, rate);
        EXPECT_EQ(back.samples, sound.samples);
    }
}

std::string Common(uint32_t frames, const char* compression = nullptr) {
    std::string c(18, '\0');
    platform::PutBE16(&c[0], 1);
    platform::PutBE32(&c[2], frames);
    platform::PutBE16(&c[6], 16);
    AiffDoubleToExtended(8000, reinterpret_cast<uint8_t*>(&c[8]));
    if (compression) c += std::string(compression, 4) + std::string("\0\0", 2);
    return Chunk("COMM", c);
}

std::string Sound(int samples) {
    return Chunk("SSND", std::string(8, '\0') + std::string(2 * size_t(samples), '\x01'));
}

TEST(AiffRead, FilesThatCannotBeReadWholeAreRefused) {
    std::string pastEnd = Form("AIFF", Common(4) + Sound(4));
    platform::PutBE32(&pastEnd[12 + 26 + 4], 1000); // the sound chunk claims 1000 bytes
    std::string formPastEnd = Form("AIFF", Common(4) + Sound(4));
    platform::PutBE32(&formPastEnd[4], 5000);
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"whole", Form("AIFF", Common(4) + Sound(4)), AIFF_OK},
        {"uncompressed AIFF-C", Form("AIFC", Common(4, "NONE") + Sound(4)), AIFF_OK},
        {"compressed AIFF-C", Form("AIFC", Common(4, "alaw") + Sound(4)), AIFF_COMPRESSED},
        {"no common chunk", Form("AIFF", Sound(4)), AIFF_NO_COMMON},
        {"no sound chunk", Form("AIFF", Common(4)), AIFF_NO_SOUND},
        {"a chunk past the end", pastEnd, AIFF_CHUNK_PAST_END},
        {"the form past the end", formPastEnd, AIFF_CHUNK_PAST_END},
        {"more frames than data", Form("AIFF", Common(5) + Sound(4)), AIFF_FRAMES_PAST_DATA},
        {"a frame count that overflows", Form("AIFF", Common(0xffffffffu) + Sound(4)),
         AIFF_FRAMES_PAST_DATA},
        {"not AIFF", Form("WAVE", Common(4) + Sound(4)), AIFF_NOT_AIFF},
        {"empty", "", AIFF_NOT_AIFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly the file's bytes in a buffer of their own: ASan sees any read past them.
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        AiffSound sound;
        std::string why;
        EXPECT_EQ(AiffParse(bytes.data(), bytes.size(), &sound, &why), c.code) << why;
        if (c.code != AIFF_OK) {
            EXPECT_FALSE(why.empty());
        }
        // The same bytes as a file, which the reader walks by its chunks' headers.
        testsupport::TempDir dir;
        const std::string file = (dir / "sound.aiff").string();
        testsupport::WriteFile(file, c.bytes);
        AiffSound read;
        why.clear();
        EXPECT_EQ(AiffRead(file.c_str(), &read, &why), c.code) << why;
        if (c.code != AIFF_OK) {
            EXPECT_FALSE(why.empty());
        } else {
            EXPECT_EQ(read.samples, sound.samples);
        }
    }
    AiffSound sound;
    EXPECT_EQ(AiffRead("/nonexistent/none.aiff", &sound), AIFF_CANNOT_OPEN);
}

} // namespace
