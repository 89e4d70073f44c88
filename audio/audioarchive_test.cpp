// Audio between data frames and archive files on the local device, over data frames held in
// memory: the export's AIFF holds every sample whatever the frames' payload, an exported file
// read back as an AIFF image in frames becomes the same raw samples, and images that cannot be
// read whole are refused with no frame written.
#include "audio/aiff.h"
#include "audio/audioarchive.h"
#include "audio/audioconfig.h"
#include "base/error.h"
#include "base/testhome.h"
#include "platform/byteorder.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

size_t Payload = 4096;
std::map<int, std::vector<uint8_t>> Frames;
int Writes = 0;

class AudioArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        Frames.clear();
        Writes = 0;
        AudioDataFrames = {[](void* b, int f) {
                               auto it = Frames.find(f);
                               if (it == Frames.end()) return -1;
                               std::memcpy(b, it->second.data(), Payload);
                               return 0;
                           },
                           [](void* b, int f) {
                               auto* p = static_cast<uint8_t*>(b);
                               Frames[f].assign(p, p + Payload);
                               ++Writes;
                               return 0;
                           },
                           [] { return Payload; }};
        AudioDevice = AUDIO_DEVICE_ASO;
        audioParams.channels = 2;
        AudioRate = 6; // 48 kHz
        std::snprintf(AudioArchiveDirectory, sizeof AudioArchiveDirectory, "%s",
                      dir_.path().c_str());
    }
    void TearDown() override {
        AudioDataFramesDefaults();
        AudioDevice = AUDIO_DEVICE_NONE;
        AudioArchiveDirectory[0] = 0;
        Payload = 4096;
    }
    // Puts a byte stream into frames 10, 11, ... and answers their list.
    static std::vector<long> Store(const std::vector<uint8_t>& bytes) {
        std::vector<long> list;
        for (size_t at = 0, f = 10; at < bytes.size(); at += Payload, ++f) {
            std::vector<uint8_t> frame(Payload, 0xEE);
            std::memcpy(frame.data(), bytes.data() + at, std::min(Payload, bytes.size() - at));
            Frames[int(f)] = frame;
            list.push_back(long(f));
        }
        Writes = 0;
        return list;
    }
    static std::vector<uint8_t> Samples(size_t bytes) {
        std::vector<uint8_t> s(bytes);
        for (size_t i = 0; i + 1 < bytes; i += 2)
            platform::PutBE16(s.data() + i, uint16_t(int16_t(i * 37 % 65536 - 32768)));
        return s;
    }
    static std::vector<uint8_t> BigEndian(const AiffSamples& s) {
        std::vector<uint8_t> out(s.size() * 2);
        for (size_t i = 0; i < s.size(); ++i)
            platform::PutBE16(out.data() + 2 * i, uint16_t(s[i]));
        return out;
    }
    TestHome home_;
    testsupport::TempDir dir_;
};

TEST_F(AudioArchiveTest, ExportKeepsEverySampleWhateverThePayload) {
    // 10,000 bytes of stereo: 1024, 1024 and 452 sample frames in frames of 4096; with a
    // payload of 4098 the frames end inside sample frames and the stream still runs on.
    for (size_t payload : {size_t(4096), size_t(4098), size_t(10000), size_t(3)}) {
        Payload = payload;
        Frames.clear();
        const std::vector<uint8_t> raw = Samples(10000);
        const std::vector<long> list = Store(raw);
        const std::string path = exportToAIFF("clip", list.data(), long(list.size()), 10000);
        ASSERT_FALSE(path.empty()) << payload;
        AiffSound back;
        ASSERT_EQ(AiffRead(path.c_str(), &back), AIFF_OK) << payload;
        EXPECT_EQ(back.channels, 2);
        EXPECT_EQ(back.rate, 48000);
        EXPECT_EQ(back.frames, 2500) << payload;
        EXPECT_EQ(BigEndian(back.samples), raw) << payload;
        // sox sees the same samples.
        const std::string dump = (dir_ / "dump.raw").string();
        ASSERT_EQ(testsupport::RunProgram(
                      {"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-B", dump}),
                  0);
        EXPECT_EQ(testsupport::ReadFile(dump), std::string(raw.begin(), raw.end())) << payload;
    }
}

TEST_F(AudioArchiveTest, AnExportedFileReadBackAsAnImageBecomesTheSameSamples) {
    const std::vector<uint8_t> raw = Samples(30000);
    std::vector<long> list = Store(raw);
    const std::string path = exportToAIFF("clip", list.data(), long(list.size()), 30000);
    ASSERT_FALSE(path.empty());
    const std::string file = testsupport::ReadFile(path);
    // What the archive's segment reader does: the file's bytes into fresh frames.
    Frames.clear();
    list = Store(std::vector<uint8_t>(file.begin(), file.end()));
    EXPECT_STREQ(importFromAIFF(list.data(), long(list.size()), unsigned(file.size())), "Audio");
    std::vector<uint8_t> stream;
    for (size_t i = 0; stream.size() < raw.size(); ++i)
        stream.insert(stream.end(), Frames[int(list[i])].begin(), Frames[int(list[i])].end());
    stream.resize(raw.size());
    EXPECT_EQ(stream, raw);
    EXPECT_STREQ(importFromRAW(list.data(), long(list.size()), 30000), "Audio");
}

TEST_F(AudioArchiveTest, ImagesThatCannotBeReadWholeWriteNoFrame) {
    const std::vector<uint8_t> raw = Samples(20000);
    std::vector<long> list = Store(raw);
    const std::string path = exportToAIFF("clip", list.data(), long(list.size()), 20000);
    const std::string file = testsupport::ReadFile(path);
    const std::vector<uint8_t> image(file.begin(), file.end());
    struct Case {
        const char* name;
        size_t bytes;   // the byte count the segment claims
        size_t dropped; // frames left off the list
    } cases[] = {
        {"chunks past the bytes held", image.size() - 100, 0},
        {"a list shorter than its byte count", image.size(), 1},
        {"no common chunk", 12, 0},
    };
    for (const Case& c : cases) {
        Frames.clear();
        list = Store(image);
        list.resize(list.size() - c.dropped);
        const auto before = Frames;
        EXPECT_STREQ(importFromAIFF(list.data(), long(list.size()), unsigned(c.bytes)), "")
            << c.name;
        EXPECT_EQ(Writes, 0) << c.name;
        EXPECT_EQ(Frames, before) << c.name;
    }
    // Without a local device there is nothing to export to.
    AudioDevice = AUDIO_DEVICE_NONE;
    EXPECT_STREQ(exportToAIFF("clip", list.data(), long(list.size()), 20000), "");
}

} // namespace
