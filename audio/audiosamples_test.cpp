// A source audio clip's samples in data frames held in memory: written through the clip model
// they grow the core record's frame table and the recorded clip's own list with it, read back
// the same from any position, byte for byte big-endian in the frames, on payloads even and odd.
#include "audio/audioarchive.h"
#include "audio/audioconfig.h"
#include "audio/audioplay.h"
#include "audio/audiosamples.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "platform/byteorder.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

size_t SamplePayload = 64;
std::map<int, std::vector<uint8_t>> SampleFrames;
int NextFrame = 100;
int FreeLeft = 1000;
ClipRecord Core{};

class AudioSamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SampleFrames.clear();
        NextFrame = 100;
        FreeLeft = 1000;
        Core = ClipRecord{};
        saved_ = ClipHooks;
        ClipHooks.clipStruct = [](MoClip*, short*, short*) { return &Core; };
        ClipHooks.audioReadSamples = AudioClipReadSamples;
        ClipHooks.audioWriteSamples = AudioClipWriteSamples;
        AudioDataFrames = {[](void* b, int f) {
                               auto it = SampleFrames.find(f);
                               if (it == SampleFrames.end()) return -1;
                               std::memcpy(b, it->second.data(), SamplePayload);
                               return 0;
                           },
                           [](void* b, int f) {
                               auto* p = static_cast<uint8_t*>(b);
                               SampleFrames[f].assign(p, p + SamplePayload);
                               return 0;
                           },
                           [] { return SamplePayload; }};
        AudioAllocDataFrame = [] { return FreeLeft-- > 0 ? NextFrame++ : -1; };
    }
    void TearDown() override {
        ClipHooks = saved_;
        AudioDataFramesDefaults();
        delete[] Core.table;
        Core = ClipRecord{};
        SamplePayload = 64;
    }
    ClipHookTable saved_;
};

std::vector<int16_t> ToneSamples(int n) {
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[size_t(i)] = int16_t(i * 811 % 65536 - 32768);
    return s;
}

TEST_F(AudioSamplesTest, WrittenSamplesGrowTheFramesAndReadBackFromAnyPosition) {
    for (size_t payload : {size_t(64), size_t(63), size_t(4096)}) {
        SetUp();
        SamplePayload = payload;
        MoARecord rec;
        const std::vector<int16_t> s = ToneSamples(1000);
        // Two writes, the second starting inside a frame.
        EXPECT_EQ(SoftAudioWrite(&rec, s.data(), 333), 333) << payload;
        EXPECT_EQ(SoftAudioWrite(&rec, s.data() + 333, 667), 667) << payload;
        EXPECT_EQ(rec.getSamples(), 1000);
        EXPECT_EQ(int64_t(Core.Frames), int64_t((2000 + payload - 1) / payload)) << payload;
        ASSERT_EQ(rec.dataFrames.size(), size_t(Core.Frames));
        for (int i = 0; i < Core.Frames; ++i)
            EXPECT_EQ(rec.dataFrames[size_t(i)], Core.table[i].No);
        // The frames hold the stream big-endian.
        std::vector<uint8_t> stream;
        for (int i = 0; i < Core.Frames; ++i)
            stream.insert(stream.end(), SampleFrames[Core.table[i].No].begin(),
                          SampleFrames[Core.table[i].No].end());
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(int16_t(platform::GetBE16(stream.data() + 2 * i)), s[size_t(i)])
                << payload << " sample " << i;
        // Read back in pieces of odd sizes, to the end and no further.
        std::vector<int16_t> back(1000);
        int at = 0;
        for (int piece : {1, 31, 400, 1000}) {
            const int got = SoftAudioRead(&rec, back.data() + at, piece * 2);
            ASSERT_GE(got, 0);
            at += got;
        }
        EXPECT_EQ(at, 1000);
        EXPECT_EQ(back, s) << payload;
        EXPECT_EQ(SoftAudioRead(&rec, back.data(), 20), 0) << "the end";
        TearDown();
    }
}

TEST_F(AudioSamplesTest, AFullFramestoreWritesWhatFitsAndNoClipRecordReachesNothing) {
    FreeLeft = 2; // 128 bytes: 64 samples
    MoARecord rec;
    const std::vector<int16_t> s = ToneSamples(100);
    EXPECT_EQ(SoftAudioWrite(&rec, s.data(), 100), 64);
    EXPECT_EQ(rec.getSamples(), 64);
    EXPECT_EQ(rec.dataFrames.size(), 2u);
    ClipHooks.clipStruct = [](MoClip*, short*, short*) -> ClipRecord* { return nullptr; };
    int16_t back[4];
    EXPECT_EQ(SoftAudioRead(&rec, back, 8), -1);
    EXPECT_EQ(SoftAudioWrite(&rec, s.data(), 4), -1);
    EXPECT_EQ(rec.getSamples(), 64);
}

TEST_F(AudioSamplesTest, ATrackLoadsIntoTheBufferWithItsSlipUpToTheBuffersSize) {
    const std::vector<int16_t> s = ToneSamples(500);
    auto* rec = new MoARecord;
    ASSERT_EQ(SoftAudioWrite(rec, s.data(), 500), 500);
    MoClip video;
    std::vector<int16_t> buffer(400);
    AudioState.AudioBuffer = buffer.data();
    AudioState.AudioBufferSize = 800; // 400 samples
    EXPECT_EQ(AudioLoadTrack(&video), 0) << "no track";
    setSoftAudioClip(&video, rec, "VTR_Capture", -3, 30);
    EXPECT_EQ(AudioLoadTrack(&video), 400);
    EXPECT_EQ(AudioState.AudioNumSamples, 400);
    EXPECT_EQ(AudioSlip, -3);
    EXPECT_EQ(buffer, std::vector<int16_t>(s.begin(), s.begin() + 400));
    // Samples that cannot be reached leave nothing held.
    ClipHooks.clipStruct = [](MoClip*, short*, short*) -> ClipRecord* { return nullptr; };
    EXPECT_EQ(AudioLoadTrack(&video), 0);
    EXPECT_EQ(AudioState.AudioNumSamples, 0);
    EXPECT_EQ(AudioSlip, 0);
    // A tone is made into the buffer from its start, the same samples the tone clip reads,
    // even after it was read from elsewhere.
    AudioParams params = audioDefaultParams();
    params.inputRate = params.outputRate = 48000;
    MoClip* tone = SoftAToneCreate(&params, 1000.0, 0.5, 300);
    std::vector<int16_t> read(300);
    ASSERT_EQ(SoftAudioRead(tone, read.data(), 200), 100);
    ASSERT_EQ(SoftAudioRead(tone, read.data() + 100, 400), 200);
    setSoftAudioClip(&video, tone, "tone", 2, 30);
    EXPECT_EQ(AudioLoadTrack(&video), 300);
    EXPECT_EQ(AudioSlip, 2);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 300), read);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[2 * 12], 16384) << "a quarter of a 1 kHz period in, at half level";
    setSoftAudioClip(&video, nullptr, "", 0, 0);
    AudioState = AudioBufferRecord{};
}

// On a real framestore a data frame's slot is larger than its payload (the frame's stamp, the
// padding to the stripe): the samples' reads and writes move whole slots, yet a caller's buffer
// of one payload is neither overrun nor read past, and what was written reads back.
TEST(AudioDataFramesOnAFramestore, APayloadMovesThroughACallersBufferOfItsOwnSize) {
    ClipStoreForTest store{40};
    AudioDataFramesDefaults();
    const size_t d = AudioDataFrames.payload();
    ASSERT_EQ(d, size_t(FrameDataSize));
    const int frame = allocFreeFrame();
    ASSERT_GT(frame, 9);
    constexpr size_t kGuard = 4096;
    constexpr uint8_t kMark = 0xA5;
    // Past the payload the written buffer holds other bytes than the read one's guard.
    std::vector<uint8_t> out(d + kGuard, 0x5A), in(d + kGuard, kMark);
    for (size_t i = 0; i < d; ++i)
        out[i] = uint8_t(i * 7 + 3);
    ASSERT_EQ(AudioDataFrames.write(out.data(), frame), 0);
    ASSERT_EQ(AudioDataFrames.read(in.data(), frame), 0);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(d), in.begin()));
    EXPECT_TRUE(std::all_of(in.begin() + long(d), in.end(), [](uint8_t b) { return b == kMark; }))
        << "the read wrote past the payload";
    decFrameRef(frame);
}

} // namespace
