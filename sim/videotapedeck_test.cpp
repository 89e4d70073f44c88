// The video-tape archive device against the simulated deck: a stepped frame clock that the
// program moves, the deck's output cable read into the live-video area and the area sent on its
// input cable as board 0 does, and the tape keeping what an edit recorded. Data segments go on
// tape as coded frames and come back byte for byte, from the second copy when the first is
// damaged.
#include "archive/archive.h"
#include "archive/archivehooks.h"
#include "archive/archivingdevice.h"
#include "archive/devicedata.h"
#include "archive/videotapecode.h"
#include "audio/audioarchive.h"
#include "audio/audioconfig.h"
#include "audio/audiotest.h"
#include "base/error.h"
#include "base/videostandard.h"
#include "clip/softclip.h"
#include "clipmgt/archivemanager.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtcontext.h"
#include "clipmgt/clipmgttest.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/oldclipmgt.h"
#include "clipmgt/videotapedevice.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "menu/menu.h"
#include "platform/frameclock.h"
#include "platform/videocable.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "sim/decktest.h"
#include "sim/lineinjector.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrpage.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTapeWidth = 720;
// The standard's frame height: 576 lines for PAL, 486 for NTSC.
int TapeHeight = 576;

// TapeBoard 0 without a window: the live-video area is a picture in memory, bottom line first as GL
// keeps it; the input cable's frame is drawn into it at each refresh and the drawn frame goes
// out on the output cable at each swap.
struct TapeBoard {
    platform::FrameClock clock;
    platform::VideoCable fromDeck, toDeck;
    std::vector<unsigned char> front, back, uyvy, rgb;
    long draws = 0, swaps = 0; // pictures drawn into the area, and frames sent

    // Until the deck has sent its frame of the count: on the stepped clock it surely does, a
    // loaded machine only makes it later.
    void AwaitDeck(uint64_t count) { fromDeck.WaitForStamp(count, 20); }
    // The deck's frame of the count into uyvy and rgb; false when none came.
    bool Receive(uint64_t count) {
        AwaitDeck(count);
        uint64_t stamp = 0;
        if (!fromDeck.ReceiveAtOrBefore(count, uyvy.data(), &stamp)) return false;
        platform::UyvyToRgb(uyvy.data(), kTapeWidth, TapeHeight, rgb.data());
        return true;
    }
    static void Flip(const unsigned char* from, unsigned char* to) {
        const size_t row = size_t(kTapeWidth) * 3;
        for (int j = 0; j < TapeHeight; j++)
            std::copy(from + size_t(j) * row, from + size_t(j + 1) * row,
                      to + size_t(TapeHeight - 1 - j) * row);
    }
};
TapeBoard* TheTapeBoard = nullptr;

// The pen goes down at this frame of the capture that is the n-th edit (counted by the edits
// becoming active), or never.
struct PenPress {
    int edit = -1, frame = 0, edits = 0;
    bool active = false;
} Pen;
int PenDown() {
    if (VtrEditActive && !Pen.active) ++Pen.edits;
    Pen.active = VtrEditActive != 0;
    return Pen.edit >= 0 && Pen.active && Pen.edits == Pen.edit && VtrCaptureCount >= Pen.frame;
}

class VideoTapeOnDeck : public ::testing::Test {
protected:
    // An NTSC deck, board and framestore of 720 x 486 frames, or PAL ones of 720 x 576.
    explicit VideoTapeOnDeck(bool ntsc = false) : ntsc_(ntsc) {}
    void SetUp() override {
        TapeHeight = ntsc_ ? 486 : 576;
        const std::string run = (store.home.path() / "run").string();
        const std::string clockPath = run + "/clock", out = run + "/deck.out",
                          in = run + "/deck.in";
        std::string why;
        ASSERT_TRUE(board.clock.Open(clockPath, &why)) << why;
        board.clock.SetRate(ntsc_ ? 30000.0 / 1001.0 : 25);
        // Stepped: the deck's transport moves a frame each time the program waits for one.
        board.clock.SetStepped(true);
        VtrResetDefinitions();
        VideoStandard = ntsc_ ? VIDEO_STANDARD_NTSC : VIDEO_STANDARD_PAL;
        VtrTimeCodeSetStandard(!ntsc_);
        deck = std::make_unique<simtest::Deck>(std::vector<std::string>{
            "--standard", ntsc_ ? "ntsc" : "pal", "--start", "0", "--at", "0", "--clock", clockPath,
            "--video-out", out, "--video-in", in});
        ASSERT_TRUE(deck->ready());
        ASSERT_TRUE(board.fromDeck.Open(out, kTapeWidth, TapeHeight, &why)) << why;
        ASSERT_TRUE(board.toDeck.Open(in, kTapeWidth, TapeHeight, &why)) << why;
        board.front.assign(size_t(kTapeWidth) * TapeHeight * 3, 0);
        board.back = board.front;
        board.rgb = board.front;
        board.uyvy.assign(size_t(kTapeWidth) * TapeHeight * 2, 0);
        TheTapeBoard = &board;
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        VideoDevice = VIDEO_BOARD_0;
        VideoDisplay.frameCount = [] { return unsigned(TheTapeBoard->clock.Count()); };
        VideoDisplay.waitFrame = [] { return unsigned(TheTapeBoard->clock.WaitNext()); };
        VideoDisplay.liveRefresh = [] {
            // As board 0: the area shows the frame the cable brought at the retrace before.
            TapeBoard& b = *TheTapeBoard;
            const uint64_t count = b.clock.WaitNext();
            if (!b.Receive(count - 1)) return;
            TapeBoard::Flip(b.rgb.data(), b.front.data());
        };
        VtrFrameHooks = {};
        VtrFrameHooks.readArea = [](int, int, int, int, void* buffer) {
            std::memcpy(buffer, TheTapeBoard->front.data(), TheTapeBoard->front.size());
        };
        VtrFrameHooks.drawArea = [](int, int, int width, int height, int, const void* p) {
            ++TheTapeBoard->draws;
            std::memcpy(TheTapeBoard->back.data(), p,
                        std::min(TheTapeBoard->back.size(), size_t(width) * height * 3));
        };
        VtrFrameHooks.swap = [] {
            // As the window's swap, at the next frame of the clock, once the deck has dealt with
            // the count before (board 0 waits as much on a stepped clock), so that the cable's
            // ring still holds the frame it records.
            TapeBoard& b = *TheTapeBoard;
            const uint64_t count = b.clock.WaitNext();
            b.AwaitDeck(count - 1);
            std::swap(b.front, b.back);
            TapeBoard::Flip(b.front.data(), b.rgb.data());
            platform::RgbToUyvy(b.rgb.data(), kTapeWidth, TapeHeight, b.uyvy.data());
            b.toDeck.Send(count, b.uyvy.data());
            ++b.swaps;
        };
        // The same picture again: nothing drawn or converted, the frame sent last sent again.
        VtrFrameHooks.swapUnchanged = [] {
            TapeBoard& b = *TheTapeBoard;
            const uint64_t count = b.clock.WaitNext();
            b.AwaitDeck(count - 1);
            b.toDeck.Send(count, b.uyvy.data());
            ++b.swaps;
        };
        VtrFrameHooks.clearArea = [] {
            std::fill(TheTapeBoard->front.begin(), TheTapeBoard->front.end(), 0);
            std::fill(TheTapeBoard->back.begin(), TheTapeBoard->back.end(), 0);
        };
        VtrFrameHooks.scissorVideo = [](int) {};
        Pen = PenPress{};
        VtrHooks.penDown = PenDown;
        VtrHooks.liveVideoBoth = [] { VideoGrabFrame(); };
        Vtr[VtrCurrent].preroll = 25;
        // The deck's timing: a time reply names the frame at the head, the output carries it at
        // the same count and the live area shows it a retrace later; an input frame is recorded
        // at the head's frame of its stamp.
        Vtr[VtrCurrent].playDelay = -1;
        Vtr[VtrCurrent].recordDelay = 0;
        // The live-video area: the whole frame.
        VideoBufferX = VideoBufferY = 0;
        VideoBufferXX = int16_t(kTapeWidth - 1);
        VideoBufferYY = int16_t(TapeHeight - 1);
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
    }
    void TearDown() override {
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        VideoDisplay = {};
        VtrFrameHooks = {};
        VtrHooks.penDown = nullptr;
        VtrHooks.liveVideoBoth = nullptr;
        VideoStandard = VIDEO_STANDARD_NTSC;
        TheTapeBoard = nullptr;
        TapeHeight = 576;
    }

    // A 2048-byte data segment written at the header's place: the frames of one coded copy.
    static long WriteSegment(VideoTapeDevice& device, std::vector<unsigned char>& data) {
        EXPECT_EQ(device.seek(AREA_HEADER, 0, IO_WRITE), 0u);
        EXPECT_NE(device.writeDataSeg(data.data(), 2048), long(ARCH_FAIL))
            << ArchivingDevice::errorStr;
        return device.getDataSegSize(2048) / 3;
    }
    // The framestore frames of a clip, in its order.
    static std::vector<long> FrameNumbers(const ClipRecord* c) {
        std::vector<long> frames(size_t(c->Frames));
        for (int i = 0; i < c->Frames; ++i)
            frames[size_t(i)] = c->table[i].No;
        return frames;
    }
    // The tape's count at the device's origin.
    static int Origin() {
        return VtrTimeCodeDuration(0, 0, 0, 0, VideoTapeDevice::initialTimecodeH,
                                   VideoTapeDevice::initialTimecodeM, 0, 0);
    }
    // The bit frames of copy n (from 0) replaced by other pictures.
    void DamageCopy(int n, long copy, long from = VideoTapeCoder::kLeadFrames) {
        for (long i = from; i < copy - 150; ++i)
            ASSERT_EQ(deck->Control("frame " + std::to_string(Origin() + n * copy + i) + " 7"),
                      "ok");
    }
    static std::vector<unsigned char> Bytes(size_t n, unsigned seed) {
        std::vector<unsigned char> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = static_cast<unsigned char>((i * 131 + seed * 17 + (i >> 7)) & 0xff);
        return v;
    }

    const bool ntsc_;
    ClipStoreForTest store{1400, ntsc_ ? kTapeWidth : 0, ntsc_ ? 486 : 0, ntsc_ ? 130 : 0};
    MpSession mp{2};
    TapeBoard board;
    std::unique_ptr<simtest::Deck> deck;
};

// The frame the deck's output carries with its head cued still at count, as the program's
// capture would read it from the live-video area (bottom line first).
std::vector<unsigned char> TapeFrameAt(simtest::Deck& deck, TapeBoard& b, int count) {
    EXPECT_EQ(deck.Control("cue " + std::to_string(count)), "ok");
    // The deck sends the cued frame for the next count.
    std::vector<unsigned char> frame(size_t(kTapeWidth) * TapeHeight * 3);
    if (!b.Receive(b.clock.WaitNext())) return {};
    TapeBoard::Flip(b.rgb.data(), frame.data());
    return frame;
}

// A data segment dumped through the device lies on the deck's tape in three coded copies one
// after the other from the origin; each decodes to the bytes given, whatever became of another.
TEST_F(VideoTapeOnDeck, ADataSegmentDumpedLiesOnTapeInThreeCopiesThatDecode) {
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    const int freeFrames = getNbFreeFrames();
    std::vector<unsigned char> data = Bytes(2048, 1), written = data;
    ASSERT_EQ(device->seek(AREA_HEADER, 0, IO_WRITE), 0u);
    ASSERT_NE(device->writeDataSeg(written.data(), 2048), long(ARCH_FAIL))
        << ArchivingDevice::errorStr;
    const long copy = device->getDataSegSize(2048) / 3;
    // Every frame of the three copies went out, but a picture held over several frames (the
    // blank runs) was drawn once: the tape's pictures below are what the held frames make.
    EXPECT_GE(board.swaps, 3 * copy);
    EXPECT_LT(board.draws, copy) << "each held picture drawn again";
    EXPECT_EQ(device->getCurPos(), unsigned(3 * copy));
    EXPECT_EQ(getNbFreeFrames(), freeFrames) << "the coded frames are given back after the dump";
    // The device's trail (a check sum) is written into the buffer's last bytes.
    EXPECT_TRUE(std::equal(data.begin(), data.end() - 4, written.begin()));

    const int origin = VtrTimeCodeDuration(0, 0, 0, 0, VideoTapeDevice::initialTimecodeH,
                                           VideoTapeDevice::initialTimecodeM, 0, 0);
    ASSERT_EQ(origin, 1500) << "the tape starts at 00:00:00:00: the origin is 00:01:00:00";
    VideoTapeCoder coder(kTapeWidth, TapeHeight, 3);
    // What a capture of a copy takes: all but its last 150 blank frames.
    const long read = copy - 150;
    auto decodeCopy = [&](int at) {
        std::vector<unsigned char> back(2048, 0x5a);
        int next = 0;
        const bool ok = coder.readCopy(back.data(), back.size(), [&](uint8_t* frame) {
            if (next >= read) return false;
            const std::vector<unsigned char> f = TapeFrameAt(*deck, board, at + next++);
            if (f.empty()) return false;
            std::memcpy(frame, f.data(), f.size());
            return true;
        });
        return ok && back == written;
    };
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(decodeCopy(origin + n * int(copy))) << "copy " << n + 1;
    // The first copy's frames overwritten by other pictures: it no longer decodes, the second
    // still does.
    for (long i = 0; i < read; ++i)
        ASSERT_EQ(deck->Control("frame " + std::to_string(origin + i) + " 7"), "ok");
    EXPECT_FALSE(decodeCopy(origin));
    EXPECT_TRUE(decodeCopy(origin + int(copy)));
}

// Read back through the device: a capture of each copy, decoded; with the first copy's data
// frames overwritten, the second copy gives the bytes. With every copy damaged (each tried three
// times) the read fails with the device's error and leaves no frame taken.
TEST_F(VideoTapeOnDeck, ADataSegmentIsCapturedBackAndADamagedFirstCopyIsReadFromTheSecond) {
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    const int freeFrames = getNbFreeFrames();
    std::vector<unsigned char> written = Bytes(2048, 2);
    const long copy = WriteSegment(*device, written);
    auto readBack = [&](std::vector<unsigned char>* back) {
        back->assign(2048, 0x5a);
        EXPECT_EQ(device->seek(AREA_HEADER, 0, IO_READ), 0u);
        return device->readDataSeg(back->data(), 2048);
    };
    std::vector<unsigned char> back;
    EXPECT_EQ(readBack(&back), 3 * copy) << ArchivingDevice::errorStr;
    EXPECT_TRUE(back == written);
    EXPECT_EQ(getNbFreeFrames(), freeFrames) << "the captured copy is deleted after decoding";
    ASSERT_NO_FATAL_FAILURE(DamageCopy(0, copy));
    EXPECT_EQ(readBack(&back), 3 * copy) << ArchivingDevice::errorStr;
    EXPECT_TRUE(back == written) << "decoded from the second copy";
    EXPECT_EQ(getNbFreeFrames(), freeFrames);
}

TEST_F(VideoTapeOnDeck, ADataSegmentUndecodableInEveryCopyFailsLeavingNothingTaken) {
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    const int freeFrames = getNbFreeFrames();
    std::vector<unsigned char> written = Bytes(2048, 3), back(2048);
    const long copy = WriteSegment(*device, written);
    for (int n = 0; n < 3; ++n)
        ASSERT_NO_FATAL_FAILURE(DamageCopy(n, copy));
    ASSERT_EQ(device->seek(AREA_HEADER, 0, IO_READ), 0u);
    EXPECT_EQ(device->readDataSeg(back.data(), 2048), long(ARCH_FAIL));
    EXPECT_EQ(ArchivingDevice::error, int(ERROR_READ));
    EXPECT_STREQ(ArchivingDevice::errorStr, "CANNOT DECODE DATA SEGMENT.");
    EXPECT_EQ(getNbFreeFrames(), freeFrames);
    EXPECT_EQ(Clip[17].size(), 0u) << "no temporary clip is left on its reel";
}

// An archive formatted on the tape opens again from a device opened afresh, as the Clip library
// page opens it for every save and load: the header and the contents the format recorded are
// read back where the format put them.
TEST_F(VideoTapeOnDeck, AnArchiveFormattedOnTheTapeOpensAgainOnAFreshDevice) {
    {
        std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
        ASSERT_TRUE(device) << ArchivingDevice::errorStr;
        std::unique_ptr<Archive> archive(Archive::format(*device, kTapeWidth, TapeHeight, 130,
                                                         "KQarchives", "", "", 51000, nullptr));
        ASSERT_TRUE(archive) << ArchivingDevice::errorStr;
    }
    const int origin = Origin();
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    EXPECT_EQ(Origin(), origin) << "the origin moved between the opens";
    std::unique_ptr<Archive> archive(Archive::open(*device, kTapeWidth, TapeHeight, 130, 1));
    ASSERT_TRUE(archive) << ArchivingDevice::errorStr;
    EXPECT_STREQ(archive->getHeader()->name.text(), "KQarchives");
}

// Occurrences of a command block in the deck's trace.
size_t Commands(const simtest::Deck& deck, const std::string& hex) {
    const std::string t = deck.trace(), w = simtest::Wire(hex);
    size_t n = 0;
    for (size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1))
        ++n;
    return n;
}

// The page's message line, as the device last wrote it.
std::string LastAuxMessage;

// A read finds out quickly that there is nothing to read: a copy with no alignment mark in its
// first frames (a blank tape, or frames recorded over from the mark on) is captured once and the
// message line says the tape is blank, while a copy whose mark is there but whose sets do not
// decode is captured again, as a dropout may pass.
TEST_F(VideoTapeOnDeck, ACopyWithoutItsMarkIsCapturedOnceAndADamagedOneIsTriedAgain) {
    struct Case {
        const char* name;
        bool record;     // the segment written before the read
        long damageFrom; // first frame of each copy recorded over, or -1
        size_t captures;
        bool saysBlank;
    } cases[] = {
        {"blank tape", false, -1, 3, true},
        {"recorded over from the mark", true, VideoTapeCoder::kLeadFrames, 3, true},
        {"sets damaged, mark kept", true, VideoTapeCoder::kLeadFrames + 1, 9, false},
    };
    archiveHooks.auxMessage = [](const char* text) {
        if (*text) LastAuxMessage = text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
        ASSERT_TRUE(device) << ArchivingDevice::errorStr;
        const int freeFrames = getNbFreeFrames();
        std::vector<unsigned char> written = Bytes(2048, 4), back(2048);
        if (c.record) {
            const long copy = WriteSegment(*device, written);
            for (int n = 0; n < 3; ++n)
                ASSERT_NO_FATAL_FAILURE(DamageCopy(n, copy, c.damageFrom));
        }
        LastAuxMessage.clear();
        const size_t prerolls = Commands(*deck, "20 30 50");
        ASSERT_EQ(device->seek(AREA_HEADER, 0, IO_READ), 0u);
        EXPECT_EQ(device->readDataSeg(back.data(), 2048), long(ARCH_FAIL));
        EXPECT_EQ(ArchivingDevice::error, int(ERROR_READ));
        EXPECT_STREQ(ArchivingDevice::errorStr, "CANNOT DECODE DATA SEGMENT.");
        EXPECT_EQ(Commands(*deck, "20 30 50") - prerolls, c.captures);
        EXPECT_EQ(LastAuxMessage == "The tape is blank.", c.saysBlank) << LastAuxMessage;
        EXPECT_EQ(getNbFreeFrames(), freeFrames);
        EXPECT_EQ(Clip[17].size(), 0u);
    }
    archiveHooks.auxMessage = nullptr;
}

// How far a frame came back from the picture painted with seed: the mean difference of its
// bytes (the cable's 4:2:2 conversion moves a few).
double Distance(const std::vector<uint8_t>& frame, int seed) {
    std::vector<uint8_t> painted(frame.size());
    ClipStoreForTest::Paint(painted.data(), seed);
    const size_t n = size_t(FrameWidth) * FrameHeight * 3;
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(int(frame[i]) - int(painted[i]));
    return sum / double(n);
}

// Cached video segments go down in runs of neighbours, each segment followed by five black
// frames: touching segments in one edit, others in one edit each. A grab joins segments less
// than 301 frames apart into one capture, the gap going to a discard frame, and each entry's
// frames come back in order.
TEST_F(VideoTapeOnDeck, VideoSegmentsGoDownInRunsAndComeBackInOneGrab) {
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    const size_t edits = Commands(*deck, "20 42 62");
    ClipRecord* a = ClipStoreForTest::MakeClip(0, 10, 1);
    ClipRecord* b = ClipStoreForTest::MakeClip(0, 10, 40);
    std::vector<long> fa(10), fb(10);
    for (int i = 0; i < 10; ++i) {
        fa[size_t(i)] = a->table[i].No;
        fb[size_t(i)] = b->table[i].No;
    }
    struct Case {
        unsigned long first, second;
        size_t edits;
    } cases[] = {{0, 15, 1}, {100, 116, 2}};
    DeviceData* kept[2] = {nullptr, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        const size_t before = Commands(*deck, "20 42 62");
        DeviceData* d[2] = {nullptr, nullptr};
        device->seek(AREA_SEGMENTS, c.first, IO_WRITE);
        ASSERT_NE(device->writeVideoSeg(fa.data(), 10, VIDEO_ENCODING_RAW, nullptr, d[0]),
                  long(ARCH_FAIL));
        device->seek(AREA_SEGMENTS, c.second, IO_WRITE);
        ASSERT_NE(device->writeVideoSeg(fb.data(), 10, VIDEO_ENCODING_RAW, nullptr, d[1]),
                  long(ARCH_FAIL));
        ASSERT_EQ(device->flushSegCache(), 0) << ArchivingDevice::errorStr;
        EXPECT_EQ(Commands(*deck, "20 42 62") - before, c.edits);
        if (c.first == 100) {
            kept[0] = d[0];
            kept[1] = d[1];
        } else {
            d[0]->unref();
            d[1]->unref();
        }
    }
    EXPECT_EQ(Commands(*deck, "20 42 62") - edits, 3u);
    // The pictures gone from the framestore: the grab captures them all.
    short reel, pos;
    ASSERT_TRUE(ReelFindClip(b, &reel, &pos));
    ClipDelete(reel, pos);
    ASSERT_TRUE(ReelFindClip(a, &reel, &pos));
    ClipDelete(reel, pos);
    const int freeFrames = getNbFreeFrames();
    const size_t prerolls = Commands(*deck, "20 30 50");
    std::vector<long> ga(10, -1), gb(10, -1);
    device->seek(AREA_SEGMENTS, 100, IO_READ);
    ASSERT_NE(device->readVideoSeg(ga.data(), 10, kept[0]), long(ARCH_FAIL));
    device->seek(AREA_SEGMENTS, 116, IO_READ);
    ASSERT_NE(device->readVideoSeg(gb.data(), 10, kept[1]), long(ARCH_FAIL));
    ASSERT_EQ(device->grabSegCache(), 0) << ArchivingDevice::errorStr;
    EXPECT_EQ(Commands(*deck, "20 30 50") - prerolls, 1u) << "one capture for both segments";
    EXPECT_EQ(getNbFreeFrames(), freeFrames - 20) << "the discard frame is given back";
    std::vector<uint8_t> frame(FrameBufferSize);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ReadFrame(int(ga[size_t(i)]), frame.data());
        EXPECT_LT(Distance(frame, 1 + i), 4.0);
        EXPECT_GT(Distance(frame, 2 + i), 8.0) << "not its neighbour";
        ReadFrame(int(gb[size_t(i)]), frame.data());
        EXPECT_LT(Distance(frame, 40 + i), 4.0);
    }
    for (long f : ga)
        decFrameRef(int(f));
    for (long f : gb)
        decFrameRef(int(f));
    kept[0]->unref();
    kept[1]->unref();
}

// With a preroll of ten frames the deck has rolled past the sync point when it is first seen,
// and the frames left to wait before the first are an odd number: the grab must still read the
// first frame at the tenth frame after the sync, or every frame comes back one late.
TEST_F(VideoTapeOnDeck, AGrabWithATenFramePrerollHoldsEachFrameOnceInOrder) {
    Vtr[VtrCurrent].preroll = 10;
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    ClipRecord* a = ClipStoreForTest::MakeClip(0, 10, 1);
    std::vector<long> fa = FrameNumbers(a);
    DeviceData* kept = nullptr;
    device->seek(AREA_SEGMENTS, 0, IO_WRITE);
    ASSERT_NE(device->writeVideoSeg(fa.data(), 10, VIDEO_ENCODING_RAW, nullptr, kept),
              long(ARCH_FAIL));
    ASSERT_EQ(device->flushSegCache(), 0) << ArchivingDevice::errorStr;
    short reel, pos;
    ASSERT_TRUE(ReelFindClip(a, &reel, &pos));
    ClipDelete(reel, pos);
    std::vector<long> ga(10, -1);
    device->seek(AREA_SEGMENTS, 0, IO_READ);
    ASSERT_NE(device->readVideoSeg(ga.data(), 10, kept), long(ARCH_FAIL));
    ASSERT_EQ(device->grabSegCache(), 0) << ArchivingDevice::errorStr;
    std::vector<uint8_t> frame(FrameBufferSize);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ReadFrame(int(ga[size_t(i)]), frame.data());
        EXPECT_LT(Distance(frame, 1 + i), 4.0);
    }
    for (long f : ga)
        decFrameRef(int(f));
    kept->unref();
}

// The audio transfer's side of an audio segment: the AIFF file it makes from a clip's sound,
// and the image it is handed back in data frames.
std::vector<uint8_t> AiffImage, ImportedImage;
std::string AiffPath;

const char* ExportImage(const char*, const long*, long, unsigned) {
    if (FILE* f = std::fopen(AiffPath.c_str(), "wb")) {
        std::fwrite(AiffImage.data(), 1, AiffImage.size(), f);
        std::fclose(f);
    }
    return AiffPath.c_str();
}

const char* ImportImage(const long* frames, long n, unsigned bytes) {
    // A data frame is read as its whole slot, more than its payload.
    std::vector<uint8_t> frame(std::max<size_t>(FrameDataSize, FrameByteSizeIO));
    ImportedImage.clear();
    for (long i = 0; i < n && ImportedImage.size() < bytes; ++i) {
        if (ReadDataFrame(frame.data(), int(frames[i])) != 0) return "";
        const size_t k = std::min(size_t(bytes) - ImportedImage.size(), size_t(FrameDataSize));
        ImportedImage.insert(ImportedImage.end(), frame.begin(), frame.begin() + long(k));
    }
    return "imported";
}

// A clip's sound goes to tape as its AIFF file in one data segment and comes back into data
// frames whole, handed to the audio transfer; the temporary file is gone.
TEST_F(VideoTapeOnDeck, AnAudioSegmentGoesDownAsItsAiffFileAndComesBackIntoDataFrames) {
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    const unsigned sound = 3000;
    AiffImage = Bytes(sound + 54, 5);
    AiffPath = (store.home.path() / "clip.aiff").string();
    const ArchiveHooks saved = archiveHooks;
    archiveHooks.exportToAIFF = ExportImage;
    archiveHooks.importFromAIFF = ImportImage;
    archiveHooks.importFromRAW = ImportImage;
    // The local device's audio buffer just holds the file and the trail.
    static long bufferBytes;
    bufferBytes = long(AiffImage.size()) + 4;
    archiveHooks.audioBufferBytes = [] { return bufferBytes; };
    DeviceData* d = nullptr;
    long in[1] = {0};
    device->seek(AREA_SEGMENTS, 0, IO_WRITE);
    const long blocks =
        device->writeAudioSeg(PoString("sound"), in, 1, sound, AUDIO_ENCODING_AIFF, nullptr, d);
    EXPECT_EQ(blocks, device->getAudioSegSize(1, sound, AUDIO_ENCODING_AIFF))
        << ArchivingDevice::errorStr;
    EXPECT_FALSE(std::filesystem::exists(AiffPath)) << "the temporary file is removed";
    ASSERT_NE(d, nullptr);
    auto* audio = dynamic_cast<DeviceDataAudio*>(d);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getByteSize(), AiffImage.size());
    EXPECT_EQ(audio->encoding(), int(AUDIO_ENCODING_AIFF));
    const int freeFrames = getNbFreeFrames();
    PoString name("");
    long out[1] = {-1};
    device->seek(AREA_SEGMENTS, 0, IO_READ);
    EXPECT_NE(device->readAudioSeg(name, out, 1, d), long(ARCH_FAIL)) << ArchivingDevice::errorStr;
    EXPECT_STREQ(name.text(), "imported");
    EXPECT_EQ(ImportedImage, AiffImage);
    EXPECT_EQ(getNbFreeFrames(), freeFrames - 1) << "one data frame, handed to the caller";
    if (out[0] >= 0) decFrameRef(int(out[0]));
    d->unref();
    archiveHooks = saved;
}

// A clip with sound saved to the tape through the archive manager and restored, the sound going
// through the audio module's AIFF transfer: the restored clip on the reel carries a track whose
// samples are the ones recorded, and its pictures are its own.
TEST_F(VideoTapeOnDeck, AClipWithSoundGoesThroughTheArchiveManagerAndComesBackWithIt) {
    clipmgttest::Desk desk;
    audiotest::ClipSampleHooks samples;
    const float frameRate = VideoFrameRate;
    audiotest::UseLocalStereo48k();
    const std::filesystem::path audioDir = store.home.path() / "audio";
    std::filesystem::create_directories(audioDir);
    std::snprintf(AudioArchiveDirectory, sizeof AudioArchiveDirectory, "%s", audioDir.c_str());
    const ArchiveHooks saved = archiveHooks;
    archiveHooks.exportToAIFF = exportToAIFF;
    archiveHooks.importFromAIFF = importFromAIFF;
    archiveHooks.importFromRAW = importFromRAW;

    ClipRecord* c = ClipStoreForTest::MakeClip(0, 3, 1);
    ASSERT_NE(c->SoftClip, nullptr);
    ClipSetName(c, "voiced");
    MoClip* track = SoftARecordCreate(&audioParams, "take");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(ClipHooks.restoreFrames(track, REEL_OFF_DESKTOP, -1, nullptr, 0), 0);
    // Three frames of stereo at 48 kHz, 25 frames a second: a ramp with a sign change.
    std::vector<int16_t> sound(3 * 1920 * 2);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = int16_t(int(i * 7) % 65536 - 32768);
    ASSERT_EQ(SoftAudioWrite(track, sound.data(), int(sound.size())), int(sound.size()));
    setSoftAudioClip(c->SoftClip, track, "take", 0, 30);
    ASSERT_EQ(getSoftAudioClip(c->SoftClip), track);
    {
        std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
        ASSERT_TRUE(device) << ArchivingDevice::errorStr;
        ArchiveManager m(nullptr, *device, kTapeWidth, TapeHeight, 130);
        ASSERT_TRUE(m.format("tape", "Archive", "", 51000).ok()) << ArchivingDevice::errorStr;
        CollectionEntry basket;
        basket.ref();
        basket.addChild(new ReelEntry(0, nullptr));
        ASSERT_TRUE(m.addChildren(basket).ok()) << ArchivingDevice::errorStr;
        basket.unrefNoDelete();
        const KqStatus st = m.updateCatalog();
        ASSERT_TRUE(st.ok()) << (const char*)st.info() << ArchivingDevice::errorStr;
    }
    EXPECT_TRUE(std::filesystem::is_empty(audioDir)) << "the temporary AIFF file is removed";
    // The clip and its track leave the framestore: the restore reads both from the tape.
    const int freeBefore = getNbFreeFrames();
    ReelsClear();
    ReelErase(REEL_OFF_DESKTOP);
    ASSERT_GT(getNbFreeFrames(), freeBefore + 3) << "the track's data frames are still taken";
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    ArchiveManager m(nullptr, *device, kTapeWidth, TapeHeight, 130);
    ASSERT_TRUE(m.open().ok()) << ArchivingDevice::errorStr;
    m.getCatalog()->setSelectedFlag(1, 0);
    ASSERT_TRUE(m.restoreSelected(5, -1, 0).ok()) << ArchivingDevice::errorStr;
    ASSERT_EQ(Clip[5].size(), 1u);
    ClipRecord* back = Clip[5][0];
    EXPECT_STREQ(back->name, "voiced");
    ASSERT_EQ(back->Frames, 3);
    std::vector<uint8_t> frame(FrameBufferSize);
    for (int i = 0; i < 3; ++i) {
        ReadFrame(back->table[i].No, frame.data());
        EXPECT_LT(Distance(frame, 1 + i), 4.0) << i;
    }
    MoClip* sound2 = back->SoftClip ? getSoftAudioClip(back->SoftClip) : nullptr;
    ASSERT_NE(sound2, nullptr) << "the restored clip has no track";
    std::vector<int16_t> heard(sound.size() + 16, 0);
    EXPECT_EQ(SoftAudioRead(sound2, heard.data(), int(heard.size() * 2)), int(sound.size()));
    heard.resize(sound.size());
    EXPECT_TRUE(heard == sound) << "the samples came back changed";
    m.close();
    archiveHooks = saved;
    AudioArchiveDirectory[0] = 0;
    AudioDevice = AUDIO_DEVICE_NONE;
    VideoFrameRate = frameRate;
}

// The page drawn again as the VTR page is left after a dump sees the tape still moving (so it
// reads no archive inside the transfer) and no temporary clip of it; an error raised by that
// drawing leaves neither the data segment's temporary clip nor its frames behind, and the transfer
// counts as ended.
int Redraws = 0, RedrawsMoving = 0, RaiseAtRedraw = -1;
size_t TempClipsAtLeave = 0;
void CountRedraw() {
    ++Redraws;
    RedrawsMoving += VideoTapeDevice::transferring();
    if (Redraws == 2) TempClipsAtLeave = Clip[17].size();
    if (Redraws == RaiseAtRedraw) throw ErrorJump{710};
}
TEST_F(VideoTapeOnDeck, AnErrorRaisedAsThePageIsDrawnAgainLeavesNoTemporaryClip) {
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    const int freeFrames = getNbFreeFrames();
    std::vector<unsigned char> data = Bytes(2048, 5);
    void (*saved)() = MenuPreDisplayFunction;
    MenuPreDisplayFunction = CountRedraw;
    Redraws = RedrawsMoving = 0;
    RaiseAtRedraw = -1;
    TempClipsAtLeave = 99;
    WriteSegment(*device, data);
    EXPECT_EQ(Redraws, 2) << "the VTR page shown and left";
    EXPECT_EQ(RedrawsMoving, 2);
    EXPECT_EQ(TempClipsAtLeave, 0u) << "the page left is drawn with the temporary clip on reel 18";
    EXPECT_FALSE(VideoTapeDevice::transferring());
    // The redraw as the VTR page is left raises.
    Redraws = RedrawsMoving = 0;
    RaiseAtRedraw = 2;
    int raised = -1;
    try {
        device->seek(AREA_HEADER, 0, IO_WRITE);
        device->writeDataSeg(data.data(), 2048);
    } catch (const ErrorJump& e) {
        raised = e.number;
    }
    MenuPreDisplayFunction = saved;
    EXPECT_EQ(raised, 710);
    EXPECT_FALSE(VideoTapeDevice::transferring());
    EXPECT_EQ(Clip[17].size(), 0u) << "the data segment's temporary clip is left";
    EXPECT_EQ(getNbFreeFrames(), freeFrames) << "its frames are still taken";
}

// A pen press in the second run of a grab ends it with the device's read error and the
// operator's text; the first run's frames are in place, the device keeps no reference of its
// own (the discard frame, the temporary clip's), and the caller gives back what it was handed.
TEST_F(VideoTapeOnDeck, APenPressDuringAGrabEndsItKeepingTheRunBeforeIt) {
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    ClipRecord* a = ClipStoreForTest::MakeClip(0, 10, 1);
    std::vector<long> fa = FrameNumbers(a);
    DeviceData* d[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        device->seek(AREA_SEGMENTS, unsigned(k * 400), IO_WRITE);
        ASSERT_NE(device->writeVideoSeg(fa.data(), 10, VIDEO_ENCODING_RAW, nullptr, d[k]),
                  long(ARCH_FAIL));
    }
    ASSERT_EQ(device->flushSegCache(), 0) << ArchivingDevice::errorStr;
    short reel, pos;
    ASSERT_TRUE(ReelFindClip(a, &reel, &pos));
    ClipDelete(reel, pos);
    const int freeFrames = getNbFreeFrames();
    std::vector<long> g[2] = {std::vector<long>(10, -1), std::vector<long>(10, -1)};
    for (int k = 0; k < 2; ++k) {
        device->seek(AREA_SEGMENTS, unsigned(k * 400), IO_READ);
        ASSERT_NE(device->readVideoSeg(g[k].data(), 10, d[k]), long(ARCH_FAIL));
    }
    Pen.edits = 0;
    Pen.edit = 2;
    Pen.frame = 3;
    EXPECT_EQ(device->grabSegCache(), -1);
    EXPECT_EQ(ArchivingDevice::error, int(ERROR_READ));
    EXPECT_STREQ(ArchivingDevice::errorStr, "VIDEO SEGMENT CAPTURE USER ABORTED.");
    EXPECT_EQ(Pen.edits, 2) << "the second run had begun";
    EXPECT_EQ(getNbFreeFrames(), freeFrames - 20) << "only the caller's frames are taken";
    EXPECT_EQ(Clip[17].size(), 0u);
    std::vector<uint8_t> frame(FrameBufferSize);
    for (int i = 0; i < 10; ++i) {
        ReadFrame(int(g[0][size_t(i)]), frame.data());
        EXPECT_LT(Distance(frame, 1 + i), 4.0) << i;
    }
    for (auto& run : g)
        for (long f : run)
            decFrameRef(int(f));
    EXPECT_EQ(getNbFreeFrames(), freeFrames);
    d[0]->unref();
    d[1]->unref();
}

} // namespace
namespace {

// Coded frames go to a deck as 8-bit 4:2:2 Y'CbCr on the video cable and come back as RGB: a copy
// sent through that conversion decodes to its bytes.
TEST(VideoTapeCable, ACodedCopyDecodesAfterTheCablesConversion) {
    VideoTapeCoder coder(kTapeWidth, TapeHeight, 3);
    std::vector<unsigned char> data(2048);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (unsigned char)(i * 131 + 17 + (i >> 7));
    std::vector<std::vector<unsigned char>> frames;
    std::vector<unsigned char> uyvy(size_t(kTapeWidth) * TapeHeight * 2);
    coder.writeCopy(data.data(), data.size(), [&](const uint8_t* f) {
        std::vector<unsigned char> out(coder.frameBytes());
        platform::RgbToUyvy(f, kTapeWidth, TapeHeight, uyvy.data());
        platform::UyvyToRgb(uyvy.data(), kTapeWidth, TapeHeight, out.data());
        frames.push_back(out);
    });
    size_t next = 0;
    std::vector<unsigned char> back(2048);
    EXPECT_TRUE(coder.readCopy(back.data(), back.size(), [&](uint8_t* f) {
        if (next >= frames.size()) return false;
        std::memcpy(f, frames[next++].data(), coder.frameBytes());
        return true;
    }));
    EXPECT_TRUE(back == data);
}
} // namespace
namespace {

// An older archive on the deck's tape, as the numpy writer of the tests makes its header and as
// a deck records frames: each item dumped at its place from the archive position.
class OlderArchiveOnDeck : public VideoTapeOnDeck {
protected:
    explicit OlderArchiveOnDeck(bool ntsc = false) : VideoTapeOnDeck(ntsc) {}
    // The archive position, 00:00:10:00, as the deck's frame count.
    int Position() const { return 10 * (ntsc_ ? 30 : 25); }
    void SetUp() override {
        VideoTapeOnDeck::SetUp();
        if (HasFatalFailure()) return;
        if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) != 0)
            GTEST_SKIP() << "python3-numpy is not installed";
        OcmArchivingTimecodeH.value = 0;
        OcmArchivingTimecodeM.value = 0;
        OcmArchivingTimecodeS.value = 10;
        OcmArchivingTimecodeF.value = 0;
        VideoFieldDominance = 0;
    }
    void TearDown() override {
        OcmArchivingTimecodeH.value = 1;
        OcmArchivingTimecodeS.value = 0;
        VideoFieldDominance = 0;
        VideoTapeOnDeck::TearDown();
    }
    // The header copy the numpy writer makes of the records (OFFSET:LENGTH:NAME:HH:MM:SS:FF).
    std::vector<std::vector<uint8_t>> HeaderCopy(int version,
                                                 const std::vector<std::string>& clips) {
        const std::string out = (store.home.path() / "header.raw").string();
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         testsupport::SourceDir() / "archive/tests/videotaperef.py",
                                         "oldheader",
                                         std::to_string(kTapeWidth),
                                         std::to_string(TapeHeight),
                                         "3",
                                         std::to_string(version),
                                         "130",
                                         out};
        argv.insert(argv.end(), clips.begin(), clips.end());
        std::string log;
        EXPECT_EQ(testsupport::RunProgram(argv, &log), 0) << log;
        const std::string all = testsupport::ReadFile(out);
        const size_t frame = size_t(kTapeWidth) * TapeHeight * 3;
        std::vector<std::vector<uint8_t>> frames;
        for (size_t at = 0; at + frame <= all.size(); at += frame)
            frames.emplace_back(all.begin() + long(at), all.begin() + long(at + frame));
        return frames;
    }
    static std::vector<std::vector<uint8_t>> Painted(int n, int seed) {
        auto frames = std::vector<std::vector<uint8_t>>(
            size_t(n), std::vector<uint8_t>(size_t(FrameBufferSize)));
        for (int i = 0; i < n; ++i)
            ClipStoreForTest::Paint(frames[size_t(i)].data(), seed + i);
        return frames;
    }
    // The pictures recorded from the archive position + offset, through a temporary clip of
    // framestore frames dumped as the device dumps.
    void Record(int offset, const std::vector<std::vector<uint8_t>>& pictures) {
        DestinationReel = 17;
        ClipRecord* clip = ReelAllocateClip(17, 0, -1);
        std::vector<uint8_t> io(std::max(size_t(FrameBufferSize), size_t(FrameByteSizeIO)));
        for (const auto& p : pictures) {
            const int no = allocFreeFrame();
            ASSERT_GE(no, 0);
            std::memcpy(io.data(), p.data(), std::min(p.size(), io.size()));
            WriteFrame(no, io.data());
            ClipAllocateFrames(clip, 1);
            ClipFramePtr->No = no;
        }
        int h, m, s, f;
        VtrTimeCodeAdd(&h, &m, &s, &f, 0, 0, 0, 0, 0, 0, 0, Position() + offset);
        VtrStart();
        VtrPlayIn.hours().value = h;
        VtrPlayIn.minutes().value = m;
        VtrPlayIn.seconds().value = s;
        VtrPlayIn.frames().value = f;
        const int result = VtrDump(int(pictures.size()));
        VtrEnd();
        short reel, pos;
        if (ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
        ASSERT_EQ(result, 0) << "the deck did not record at " << offset;
    }
    // Two clips, their contents clip and the header's copies (all three, or from `copies`).
    void RecordArchive(int version = 3) {
        const auto header =
            HeaderCopy(version, {"1300:3:first:01:00:00:00", "1320:2:second:02:00:10:05"});
        ASSERT_FALSE(header.empty());
        for (int c = 0; c < 3; ++c)
            ASSERT_NO_FATAL_FAILURE(Record(c * kOcmCopyStride, header));
        auto contents = Painted(1, 70);
        auto second = Painted(1, 80);
        contents.push_back(second[0]);
        ASSERT_NO_FATAL_FAILURE(Record(kOcmContentsOffset, contents));
        ASSERT_NO_FATAL_FAILURE(Record(1300, Painted(3, 1)));
        ASSERT_NO_FATAL_FAILURE(Record(1320, Painted(2, 40)));
    }
    // The text of the error an action raised, or "" when it raised none.
    static std::string Raised(const std::function<void()>& action) {
        try {
            action();
        } catch (const ErrorJump& e) {
            return e.number == 710 ? std::string(ERROR_Buffer)
                                   : "error " + std::to_string(e.number);
        }
        return "";
    }
    size_t Captures() const { return Commands(*deck, "20 30 50"); }
    // The contents clip onto reel 2 and the clip of record 1 ("second", two pictures from seed
    // 40, 02:00:10:05) onto reel 3, checked there.
    void LoadTheContentsAndTheSecondClip() {
        DestinationReel = 2;
        DestinationClip = -1;
        EXPECT_EQ(Raised(ocmLoadContents), "");
        ASSERT_EQ(ocmHeader().count, 2);
        EXPECT_STREQ(ocmHeader().clips[1].name, "second");
        ClipRecord* contents = ocmContentsClip();
        ASSERT_NE(contents, nullptr);
        ASSERT_EQ(contents->Frames, 2);
        std::vector<uint8_t> frame(FrameBufferSize);
        ReadFrame(contents->table[1].No, frame.data());
        EXPECT_LT(Distance(frame, 80), 4.0) << "the second clip's picture";
        EXPECT_EQ(Clip[17].size(), 0u) << "no header copy is left on the reels";

        DestinationReel = 3;
        DestinationClip = -1;
        EXPECT_EQ(Raised([] { ocmLoadClip(1); }), "");
        ASSERT_EQ(Clip[3].size(), 1u);
        ClipRecord* second = Clip[3][0];
        EXPECT_STREQ(second->name, "second");
        ASSERT_EQ(second->Frames, 2);
        const uint8_t* tc = second->table[1].tc;
        EXPECT_EQ(std::vector<int>(tc, tc + 4), (std::vector<int>{2, 0, 10, 6}))
            << "the record's start timecode, one frame on";
        for (int i = 0; i < 2; ++i) {
            ReadFrame(second->table[i].No, frame.data());
            EXPECT_LT(Distance(frame, 40 + i), 4.0) << i;
        }
    }
    // Every clip of the archive into the current clip library (a fresh one in the test's home):
    // the library's entries by name, the reels left as they were.
    std::vector<std::string> LoadAllIntoTheLibrary() {
        std::filesystem::create_directories(ClipDirectory);
        clipMgtBuildLibraryTable();
        EXPECT_EQ(Raised(ocmLoadArchives), "");
        std::vector<std::string> names;
        checkCatalog(ClipMgtLibraryContext);
        if (CatalogEntry* root = ClipMgtLibraryContext.manager
                                     ? ClipMgtLibraryContext.manager->getCatalog()
                                     : nullptr)
            for (int i = 0; i < root->getNbEntries(); ++i)
                names.push_back(root->childAt(i)->getDisplayName());
        resetDevice(ClipMgtLibraryContext);
        return names;
    }
    // The reels' clip objects and a clip server, which the clip library keeps clips of.
    std::optional<clipmgttest::Desk> desk;
};

// The same archive on an NTSC tape, read on a framestore of 720 x 486 frames: the header takes
// four groups a copy there, and positions count 30 frames a second.
class OlderNtscArchiveOnDeck : public OlderArchiveOnDeck {
protected:
    OlderNtscArchiveOnDeck() : OlderArchiveOnDeck(true) {}
};

// The contents clip comes onto the destination reel with one picture per archived clip, and the
// clip of a record onto another with its name, timecode and pictures; a first header copy
// damaged beyond decoding is read from the second without an error.
TEST_F(OlderArchiveOnDeck, TheContentsAndAClipComeBackFromTapeAndACopyDamagedIsReadFromTheNext) {
    ASSERT_NO_FATAL_FAILURE(RecordArchive());
    for (long i = 0; i < kOcmCopyFrames; ++i)
        ASSERT_EQ(deck->Control("frame " + std::to_string(Position() + i) + " 7"), "ok");
    const size_t before = Captures();
    ASSERT_NO_FATAL_FAILURE(LoadTheContentsAndTheSecondClip());
    EXPECT_EQ(Captures() - before, 3u + 1u + 1u + 1u)
        << "copy 1 three times, copy 2, the contents, the clip";
}

// Load all, headless: each archived clip captured, named and put into the current clip library,
// then taken off the reels; only the library keeps frames of them.
TEST_F(OlderArchiveOnDeck, LoadAllPutsEveryClipIntoTheCurrentLibraryByName) {
    desk.emplace();
    ASSERT_NO_FATAL_FAILURE(RecordArchive());
    const size_t before = Captures();
    const int freeFrames = getNbFreeFrames();
    const std::vector<std::string> names = LoadAllIntoTheLibrary();
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Captures() - before, 1u + 2u) << "the header from copy 1, then each clip";
    for (int r = 0; r < REEL_MAX; ++r)
        EXPECT_EQ(Clip[r].size(), 0u) << "reel " << r;
    EXPECT_EQ(getNbFreeFrames(), freeFrames - 5) << "the library holds the clips' five frames";
}

// An NTSC tape: the contents, a clip picked on it with its timecode at 30 frames a second, and
// every clip into the library.
TEST_F(OlderNtscArchiveOnDeck, TheContentsAClipAndEveryClipComeBack) {
    desk.emplace();
    ASSERT_NO_FATAL_FAILURE(RecordArchive());
    ASSERT_NO_FATAL_FAILURE(LoadTheContentsAndTheSecondClip());
    for (int r : {2, 3})
        while (!Clip[r].empty())
            ClipDelete(short(r), 0);
    EXPECT_EQ(LoadAllIntoTheLibrary(), (std::vector<std::string>{"first", "second"}));
}

// Each refusal raises its text before anything is loaded; those found before the tape is read
// capture nothing at all.
TEST_F(OlderArchiveOnDeck, RefusalsRaiseTheirTextAndLoadNothing) {
    ASSERT_NO_FATAL_FAILURE(RecordArchive(2));
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void()> action;
        const char* text;
        bool captures;
    } cases[] = {
        {"field dominance 1", [] { VideoFieldDominance = 1; }, ocmLoadContents,
         "INVALID FIELD DOMINANCE.", false},
        {"a position past the second's frames", [] { OcmArchivingTimecodeF.value = 25; },
         ocmLoadContents, "INVALID ARCHIVES POSITION.", false},
        {"no contents clip", [] {}, [] { ocmLoadClip(0); }, "INVALID ARCHIVES CONTENTS CLIP.",
         false},
        {"a header of version 2", [] {}, ocmLoadContents, "INCOMPATIBLE ARCHIVES FORMAT VERSION.",
         true},
    };
    const int freeFrames = getNbFreeFrames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFieldDominance = 0;
        OcmArchivingTimecodeF.value = 0;
        c.setUp();
        const size_t before = Captures();
        DestinationReel = 2;
        DestinationClip = -1;
        EXPECT_NE(Raised(c.action).find(c.text), std::string::npos) << ERROR_Buffer;
        EXPECT_EQ(Captures() > before, c.captures);
        EXPECT_EQ(Clip[2].size(), 0u);
        EXPECT_EQ(Clip[17].size(), 0u);
        EXPECT_EQ(getNbFreeFrames(), freeFrames);
    }
}

} // namespace

namespace {

// The deck behind a fault injector on its serial line.
class VideoTapeOnFaultyDeck : public VideoTapeOnDeck {
protected:
    void SetUp() override {
        VideoTapeOnDeck::SetUp();
        if (HasFatalFailure()) return;
        VtrLocationProcess(2);
        VtrCloseCurrent();
        VtrResetDefinitions();
        std::string why;
        const std::string link = (deck->dir() / "injected").string();
        ASSERT_TRUE(injector.Start(link, deck->link(), true, "", &why)) << why;
        ASSERT_NE(simtest::OpenVtrAt(link, "LTC"), nullptr);
        Vtr[VtrCurrent].preroll = 25;
        Vtr[VtrCurrent].playDelay = -1;
        Vtr[VtrCurrent].recordDelay = 0;
        // A deck that stays faulty fails every try alike: two show it as well as the ten an
        // operator's deck is given.
        retries = VtrOutputRetryNumeric.value;
        VtrOutputRetryNumeric.value = 2;
    }
    void TearDown() override {
        VtrOutputRetryNumeric.value = retries;
        VideoTapeOnDeck::TearDown();
        injector.Stop();
    }
    int retries = 0;
    // The number of the error an action raised, or -1.
    static int Raised(const std::function<void()>& action) {
        try {
            action();
        } catch (const ErrorJump& e) {
            return e.number;
        }
        return -1;
    }
    sim::LineInjector injector;
};

struct DeckFault {
    const char* name;
    sim::LineInjector::Kind kind;
    bool onLoad; // the fault comes while the clip is read back, else while it is saved
};

class VideoTapeDeckFault : public VideoTapeOnFaultyDeck,
                           public ::testing::WithParamInterface<DeckFault> {};

// A deck that stops answering, or cuts its replies short, while a clip is saved to the tape or
// read back from it: the operation ends in a numbered error or a failed status, never as done;
// the device leaves nothing of its own behind (no temporary clip, no frame taken); the clip on
// the desktop and the archive's earlier clip are kept, and with the deck answering again the
// earlier clip comes back from the tape.
TEST_P(VideoTapeDeckFault, EndsInAnErrorKeepingTheArchiveAndTheClips) {
    const DeckFault& t = GetParam();
    clipmgttest::Desk desk;
    ClipRecord* first = ClipStoreForTest::MakeClip(0, 3, 1);
    ClipSetName(first, "first");
    ClipRecord* second = ClipStoreForTest::MakeClip(1, 3, 20);
    ClipSetName(second, "second");
    {
        std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
        ASSERT_TRUE(device) << ArchivingDevice::errorStr;
        ArchiveManager m(nullptr, *device, kTapeWidth, TapeHeight, 130);
        ASSERT_TRUE(m.format("tape", "Archive", "", 51000).ok()) << ArchivingDevice::errorStr;
        ASSERT_TRUE(m.add(new ReelEntry(0, nullptr)).ok()) << ArchivingDevice::errorStr;
        ASSERT_TRUE(m.updateCatalog().ok()) << ArchivingDevice::errorStr;
    }
    if (t.onLoad) {
        // The first clip leaves the framestore: the load reads it from the tape.
        ReelErase(0);
        ReelErase(REEL_OFF_DESKTOP);
    }
    const int freeFrames = getNbFreeFrames();
    const int stopOnExit = VtrStopOnExit;
    int raised = -1;
    bool ok = true;
    std::string why;
    {
        std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
        ASSERT_TRUE(device) << ArchivingDevice::errorStr;
        ArchiveManager m(nullptr, *device, kTapeWidth, TapeHeight, 130);
        ASSERT_TRUE(m.open().ok()) << ArchivingDevice::errorStr;
        injector.Arm(t.kind, sim::LineInjector::ANY, -1);
        testing::internal::CaptureStdout();
        raised = Raised([&] {
            if (t.onLoad) {
                m.getCatalog()->setSelectedFlag(1, 0);
                const KqStatus st = m.restoreSelected(5, -1, 0);
                ok = st.ok();
                why = (const char*)st.info();
            } else {
                const KqStatus st = m.add(new ReelEntry(1, nullptr));
                ok = st.ok();
                why = (const char*)st.info();
            }
        });
        testing::internal::GetCapturedStdout();
        injector.Clear();
        EXPECT_GT(injector.Injected(), 0);
        EXPECT_TRUE(raised >= 0 || !ok) << t.name << ": the operation ended as done";
        if (raised >= 0) VtrError();
        EXPECT_EQ(Clip[17].size(), 0u) << "a temporary clip is left on reel 17";
        // A failed status says why.
        if (raised < 0) {
            EXPECT_FALSE(why.empty());
        }
        if (!t.onLoad) {
            // The catalogue as it was: written back, it names the first clip alone.
            EXPECT_TRUE(m.updateCatalog().ok()) << ArchivingDevice::errorStr;
        }
    }
    EXPECT_EQ(VtrStopOnExit, stopOnExit) << "the deck's stop on exit is not given back";
    EXPECT_EQ(Clip[5].size(), 0u) << "a clip loaded in part";
    EXPECT_EQ(getNbFreeFrames(), freeFrames) << "frames taken by the failed " << t.name;
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0], second) << "the clip on the desktop is kept";

    // The deck answers again: the archive holds the first clip, which comes back.
    if (!t.onLoad) {
        ReelErase(0);
        ReelErase(REEL_OFF_DESKTOP);
    }
    std::unique_ptr<VideoTapeDevice> device(VideoTapeDevice::open());
    ASSERT_TRUE(device) << ArchivingDevice::errorStr;
    ArchiveManager m(nullptr, *device, kTapeWidth, TapeHeight, 130);
    ASSERT_TRUE(m.open().ok()) << ArchivingDevice::errorStr;
    EXPECT_EQ(m.getCatalog()->getNbEntries(), 1);
    m.getCatalog()->setSelectedFlag(1, 0);
    ASSERT_TRUE(m.restoreSelected(5, -1, 0).ok()) << ArchivingDevice::errorStr;
    ASSERT_EQ(Clip[5].size(), 1u);
    ClipRecord* back = Clip[5][0];
    EXPECT_STREQ(back->name, "first");
    ASSERT_EQ(back->Frames, 3);
    std::vector<uint8_t> frame(FrameBufferSize);
    for (int i = 0; i < 3; ++i) {
        ReadFrame(back->table[i].No, frame.data());
        EXPECT_LT(Distance(frame, 1 + i), 4.0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, VideoTapeDeckFault,
                         ::testing::Values(DeckFault{"silent_save", sim::LineInjector::DROP, false},
                                           DeckFault{"cut_save", sim::LineInjector::CUT, false},
                                           DeckFault{"silent_load", sim::LineInjector::DROP, true},
                                           DeckFault{"cut_load", sim::LineInjector::CUT, true}),
                         [](const ::testing::TestParamInfo<DeckFault>& info) {
                             return info.param.name;
                         });

} // namespace
