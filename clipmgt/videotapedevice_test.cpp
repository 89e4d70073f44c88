// The video-tape device's arithmetic: the frames its segments take, the areas, the location
// texts, and how cached video segments group into transfers.
#include "clipmgt/videotapedevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archivehooks.h"
#include "archive/archivingdevice.h"
#include "archive/devicedata.h"
#include "base/videostandard.h"
#include "clipmgt/clipmgtactions.h"
#include "clipmgt/clipmgtcontext.h"
#include "clipmgt/clipmgtinit.h"
#include "frames/framesinit.h"
#include "video/videosettings.h"

namespace {

TEST(VideoTapeDevice, SegmentSizesInFrames) {
    VideoTapeDevice device("VTR", nullptr, 720, 486, 3);
    struct {
        unsigned bytes;
        long frames;
    } table[] = {{2048, 507}, {321996, 507}, {321997, 543}, {1, 507}};
    for (auto& c : table)
        EXPECT_EQ(device.getDataSegSize(c.bytes), c.frames) << c.bytes;
    // An audio segment is a data segment of its sound bytes, the 54 bytes of its AIFF file's
    // header and the trail.
    EXPECT_EQ(device.getAudioSegSize(3, 321938, AUDIO_ENCODING_AIFF), 507);
    EXPECT_EQ(device.getAudioSegSize(3, 321939, AUDIO_ENCODING_AIFF), 543);
    EXPECT_EQ(device.getSlateSegSize(4), 154);
    EXPECT_EQ(device.getVideoSegSize(10, VIDEO_ENCODING_RAW), 15);
    EXPECT_EQ(device.getVideoSegSize(0, VIDEO_ENCODING_RAW), 0);
}

TEST(VideoTapeDevice, FormatAndSeek) {
    VideoTapeDevice device("VTR", nullptr, 720, 486, 3);
    EXPECT_EQ(device.format(9000), ARCH_FAIL);
    EXPECT_EQ(ArchivingDevice::error, ERROR_FORMAT);
    EXPECT_EQ(device.format(9001), 1u);
    EXPECT_EQ(ArchivingDevice::error, ERROR_NONE);
    EXPECT_EQ(device.seek(AREA_HEADER, 12, IO_READ), 12u);
    EXPECT_EQ(device.seek(AREA_SEGMENTS, 12, IO_READ), 5412u);
    EXPECT_EQ(device.seek(AREA_SEGMENTS, ARCH_NO_POSITION, IO_READ), 0u);
    EXPECT_EQ(device.getCurPos(), 5412u) << "no position changes nothing";
}

TEST(VideoTapeDevice, LocationTexts) {
    VideoTapeDevice device("VTR", nullptr, 720, 486, 3);
    EXPECT_STREQ(device.getSegLocation(0, 0).text(), "");
    struct {
        unsigned long blocks;
        const char* tail;
    } table[] = {{6, " - 1 frame"}, {12, " - 7 frames"}};
    for (auto& c : table) {
        std::string text = device.getSegLocation(40, c.blocks).text();
        ASSERT_GE(text.size(), std::strlen(c.tail));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.tail)), c.tail) << text;
        EXPECT_EQ(text.rfind("At ", 0), 0u) << text;
    }
}

TEST(VideoTapeDevice, EmptyAudioSegmentRecordsNothing) {
    VideoTapeDevice device("VTR", nullptr, 720, 486, 3);
    DeviceData* data = nullptr;
    EXPECT_EQ(
        device.writeAudioSeg(PoString(""), nullptr, 0, 1000, AUDIO_ENCODING_AIFF, nullptr, data),
        0);
    ASSERT_NE(data, nullptr);
    data->unref();
    EXPECT_EQ(device.segCacheCount(), 0);
}

// An AIFF file longer than the room its segment was given would run into the next segment on
// tape: it is refused before anything is recorded, its temporary file removed either way; and
// without the audio transfer a segment with sound is refused.
TEST(VideoTapeDevice, AnAudioFileLongerThanItsSegmentIsRefused) {
    VideoTapeDevice device("VTR", nullptr, 720, 486, 3);
    static std::string path;
    static size_t length;
    path = ::testing::TempDir() + "/videotape-audio.aiff";
    const ArchiveHooks saved = archiveHooks;
    archiveHooks.exportToAIFF = [](const char*, const long*, long, unsigned) {
        const std::string bytes(length, 'a');
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path.c_str();
    };
    long frames[1] = {0};
    DeviceData* data = nullptr;
    length = 321938 + 54 + 1; // one byte past the set the segment was given
    EXPECT_EQ(
        device.writeAudioSeg(PoString("s"), frames, 1, 321938, AUDIO_ENCODING_AIFF, nullptr, data),
        long(ARCH_FAIL));
    EXPECT_STREQ(ArchivingDevice::errorStr, "AUDIO FILE LONGER THAN ITS SEGMENT.");
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr) << "the temporary file is removed";
    ASSERT_NE(data, nullptr);
    data->unref();
    archiveHooks.exportToAIFF = nullptr;
    EXPECT_EQ(
        device.writeAudioSeg(PoString("s"), frames, 1, 1000, AUDIO_ENCODING_AIFF, nullptr, data),
        long(ARCH_FAIL));
    EXPECT_STREQ(ArchivingDevice::errorStr, "AUDIO SEGMENTS NEED THE AUDIO TRANSFER.");
    data->unref();
    archiveHooks = saved;
}

// The Format button sizes a VTR archive by the tape's minutes at the standard's frame rate: a
// 34-minute tape holds 61,200 frames under NTSC and 51,000 under PAL.
TEST(VideoTapeDevice, TheFormatSizeCountsTheTapesMinutesAtTheStandardsRate) {
    const int standard = VideoStandard, kind = ClipMgtArchiveContext.deviceKind;
    const int minutes = ClipMgtVtrDeviceLength;
    ClipMgtArchiveContext.deviceKind = CLIPMGT_DEVICE_VTR;
    ClipMgtVtrDeviceLength = 34;
    struct {
        int standard;
        long frames;
    } table[] = {{VIDEO_STANDARD_NTSC, 61200}, {VIDEO_STANDARD_PAL, 51000}};
    for (auto& c : table) {
        VideoStandard = c.standard;
        EXPECT_EQ(clipMgtFormatSize(), c.frames) << c.standard;
    }
    VideoStandard = standard;
    ClipMgtArchiveContext.deviceKind = kind;
    ClipMgtVtrDeviceLength = minutes;
}

// The local audio device reads a segment back into its audio buffer: a file that, with the
// segment's trail, would not fit is refused with the read error before the tape is touched, and
// no frame is taken.
TEST(VideoTapeDevice, AnAudioSegmentLargerThanTheAudioBufferIsRefused) {
    VideoTapeDevice device("VTR", nullptr, 720, 486, 3);
    const ArchiveHooks saved = archiveHooks;
    const uint32_t frameData = FrameDataSize;
    FrameDataSize = 1 << 20;
    archiveHooks.importFromAIFF = [](const long*, long, unsigned) { return "imported"; };
    archiveHooks.importFromRAW = archiveHooks.importFromAIFF;
    archiveHooks.audioBufferBytes = [] { return 1004L; };
    auto* record = new DeviceDataAudio();
    record->ref();
    record->setEncoding(AUDIO_ENCODING_AIFF);
    record->setByteSize(1001);
    PoString name("");
    long frames[1] = {-1};
    EXPECT_EQ(device.readAudioSeg(name, frames, 1, record), long(ARCH_FAIL));
    EXPECT_EQ(ArchivingDevice::error, ERROR_READ);
    EXPECT_STREQ(ArchivingDevice::errorStr, "AUDIO SEGMENT LARGER THAN THE AUDIO BUFFER.");
    EXPECT_EQ(frames[0], -1) << "no frame is taken";
    record->unref();
    FrameDataSize = frameData;
    archiveHooks = saved;
}

// Dumps join segments that touch; grabs also join those less than 301 frames apart, the gap
// captured into the discard frame.
TEST(VideoTapeDevice, CachedSegmentsGroupIntoRuns) {
    auto entries = [](std::initializer_list<std::pair<unsigned long, unsigned long>> list) {
        std::vector<SegCacheEntry> v;
        for (auto& [pos, blocks] : list)
            v.push_back(SegCacheEntry{pos, blocks, nullptr});
        return v;
    };
    struct {
        std::vector<SegCacheEntry> cache;
        bool grab;
        std::vector<unsigned long> starts;
        std::vector<unsigned long> gaps; // of every entry, in order
    } table[] = {
        {entries({{0, 15}, {15, 15}}), false, {0}, {0, 0}},
        {entries({{0, 15}, {16, 15}}), false, {0, 16}, {0, 0}},
        {entries({{0, 15}, {16, 15}}), true, {0}, {0, 1}},
        {entries({{0, 15}, {315, 15}}), true, {0}, {0, 300}},
        {entries({{0, 15}, {316, 15}}), true, {0, 316}, {0, 0}},
    };
    for (auto& c : table) {
        auto runs = VideoTapeDevice::planRuns(c.cache, c.grab);
        std::vector<unsigned long> starts, gaps;
        for (auto& r : runs) {
            starts.push_back(r.pos);
            gaps.insert(gaps.end(), r.gaps.begin(), r.gaps.end());
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(gaps, c.gaps);
    }
}

} // namespace

namespace {

// The VTR is offered last, and only through board 0 with video frames of the framestore's size
// and 8-bit frames (a partition of 12-bit frames is not offered it).
TEST(VideoTapeDevice, OfferedOnlyWhenTheBoardCarriesFramestoreFrames) {
    const int board = VideoDevice;
    const int16_t vw = VideoWidth, vh = VideoHeight, fw = FrameWidth, fh = FrameHeight,
                  fd = FrameDepth;
    struct {
        int board, videoWidth, depth;
        bool offered;
    } table[] = {{VIDEO_BOARD_0, 720, 130, true},
                 {VIDEO_BOARD_NONE, 720, 130, false},
                 {VIDEO_BOARD_2, 720, 130, false},
                 {VIDEO_BOARD_0, 640, 130, false},
                 {VIDEO_BOARD_0, 720, 131, false},
                 {VIDEO_BOARD_0, 720, 134, false}}; // 12-bit frames: the coder draws 8-bit ones
    for (auto& c : table) {
        VideoDevice = c.board;
        VideoWidth = int16_t(c.videoWidth);
        VideoHeight = FrameHeight = 486;
        FrameWidth = 720;
        FrameDepth = int16_t(c.depth);
        int kinds[4];
        const int n = clipMgtOfferedDevices(kinds);
        ASSERT_GE(n, 2);
        EXPECT_EQ(kinds[n - 1] == CLIPMGT_DEVICE_VTR, c.offered) << c.board << " " << c.depth;
    }
    VideoDevice = board;
    VideoWidth = vw;
    VideoHeight = vh;
    FrameWidth = fw;
    FrameHeight = fh;
    FrameDepth = fd;
}

} // namespace
