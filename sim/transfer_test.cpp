// The network transfer module and its drivers against sim-recorder: round trips through every
// driver checked against ffmpeg's conversions, the bytes on the wire from the recorder's log,
// the faults a recorder can make (each ends the transfer with its error and leaves a consistent
// clip), background transfers with the idle check, the stop and the exit confirmation, the
// record-hook write, and the configuration's and selection's refusals.
#include "base/config.h"
#include "base/error.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "frame/colordepth.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "ip/ipuyvy.h"
#include "platform/frameclock.h"
#include "platform/netlink.h"
#include "reels/clipstoretest.h"
#include "sim/recordertest.h"
#include "sim/transfertest.h"
#include "tasks/mptest.h"
#include "video/busy.h"
#include "video/netdrivers.h"
#include "video/transfer.h"
#include "video/transferint.h"
#include "video/transfertrace.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace transferclips;

constexpr int kRow = 1440;
constexpr size_t kFrameBytesSize = 720 * 576 * 2;

int FrameBytes() {
    return 720 * 576 * 2;
}

// The wire's rows from a recorder's store (qf keeps the even rows first).
std::string WireRows(const std::string& stored, bool fields) {
    if (!fields || stored.empty()) return stored;
    std::string out(stored.size(), '\0');
    const int half = 288;
    for (int k = 0; k < 576; ++k) {
        const int row = k < half ? 2 * k : 2 * (k - half) + 1;
        std::memcpy(out.data() + size_t(row) * kRow, stored.data() + size_t(k) * kRow, kRow);
    }
    return out;
}

// The clip's frames in the volume's order, so that cutting the volume short (or its file's size
// limited) before one of them leaves the frames before it whole.
void InVolumeOrder(ClipRecord* clip) {
    std::vector<int> numbers;
    for (int i = 0; i < clip->Frames; ++i)
        numbers.push_back(clip->table[i].No);
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < clip->Frames; ++i)
        clip->table[i].No = numbers[size_t(i)];
}

// Each frame of the clip is the recorder's frame of its index, as a load converts it.
void ExpectTheRecordersFrames(const simtest::Recorder& rec, const ClipRecord* clip) {
    std::vector<uint8_t> expected(FrameBufferSize);
    for (int i = 0; i < clip->Frames; ++i) {
        const std::string wire = rec.Frame(i, FrameBytes());
        IP_UYVY_to_RGB_Buffer(wire.data(), CLR_FMT_UYVY, expected.data(), CLR_FMT_RGB, 720, 576);
        EXPECT_EQ(MaxDifference(TopFirst(ClipStoreForTest::Read(clip, i)), TopFirst(expected)), 0)
            << "frame " << i;
    }
}

struct Driver {
    const char* protocol;
    const char* personality;
};
const Driver kDrivers[] = {
    {"A66", "a66"}, {"A60", "a60"}, {"ACCOM", "accom"}, {"WSD", "wsd"}, {"QF", "qf"}};

// One framestore and the task layer for the suite; each test configures the network module
// afresh against its own recorder.
class TransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = new ClipStoreForTest(300);
        mp = new MpSession(4);
    }
    static void TearDownTestSuite() {
        delete mp;
        delete store;
    }
    void SetUp() override {
        VideoStandard = VIDEO_STANDARD_PAL; // the framestore's frames are PAL's
        platform::NetSetTimeout(3000);
        TransferHooks = {};
        TransferHooks.confirm = [] { return confirmAnswer; };
        TransferHooks.bell = [] { ++bells; };
        bells = 0;
        confirmAnswer = 1;
        DeviceBusyClear();
        freeAtStart = getNbFreeFrames();
    }
    void TearDown() override {
        TransferUnInit(EthernetModule);
        TransferReset(EthernetModule);
        TransferReset(ScsiModule);
        ReelsClear();
        EXPECT_EQ(platform::NetOpenCount(), 0) << "a connection was left open";
        EXPECT_EQ(getNbFreeFrames(), freeAtStart) << "frames were lost or kept";
    }
    // Configures one network device on the recorder and initialises the module.
    void Configure(const char* protocol, int frames = 300, int start = 0,
                   const char* host = "127.0.0.1") {
        const std::string line = std::string("Ethernet \"") + protocol + "\", \"" + host + "\", " +
                                 std::to_string(frames) + ", " + std::to_string(start);
        ASSERT_EQ(TransferConfig(EthernetModule, line.c_str()), 1);
        TransferInitModule(EthernetModule);
    }
    // A noise clip of n frames on reel 0 saved to the configured recorder at its frame 10 and
    // loaded back into a clip on reel 1 (clip, then back).
    static void SaveAndLoadBack(int n, ClipRecord** clip, ClipRecord** back) {
        *clip = NoiseClip(0, n);
        ASSERT_EQ(TransferWriteFrames(EthernetModule, *clip, 10, n, n, 0, 380), 0)
            << EthernetModule.device[0].workerError;
        *back = LoadClip(1, n);
        ASSERT_EQ(TransferReadFrames(EthernetModule, *back, 10, n, n, 0, 381), 0)
            << EthernetModule.device[0].workerError;
        CheckClip(*back, n);
    }
    static void WaitBackground(TransferDevice& d) {
        for (int i = 0; i < 3000 && d.backgroundKind; ++i) {
            try {
                TransferIdleCheck(EthernetModule, 1);
            } catch (const ErrorJump& e) {
                lastIdleError = e.number;
                lastIdleText = ERROR_Buffer;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static inline ClipStoreForTest* store = nullptr;
    static inline MpSession* mp = nullptr;
    static inline int confirmAnswer = 1, bells = 0, lastIdleError = 0;
    static inline std::string lastIdleText;
    int freeAtStart = 0;
};

// Save, then load into a new clip, through every driver: the recorder's frames are ffmpeg's
// conversion of the clip, the loaded clip ffmpeg's conversion of them back and the original.
TEST_F(TransferTest, RoundTripsThroughEveryDriverMatchFfmpeg) {
    constexpr int kFrames = 6;
    for (const Driver& drv : kDrivers) {
        SCOPED_TRACE(drv.protocol);
        simtest::Recorder rec(drv.personality, 300);
        ASSERT_TRUE(rec.ready());
        Configure(drv.protocol);
        ClipRecord* clip = MakeClip(0, kFrames);
        ASSERT_EQ(TransferWriteFrames(EthernetModule, clip, 20, kFrames, kFrames, 0, 380), 0)
            << EthernetModule.device[0].workerError;

        std::string originals, stored;
        for (int i = 0; i < kFrames; ++i) {
            originals += TopFirst(ClipStoreForTest::Read(clip, i));
            stored += WireRows(rec.Frame(20 + i, FrameBytes()), drv.personality[0] == 'q');
        }
        const std::string expected = Ffmpeg(originals, "rgb24", "uyvy422", kFrames, rec.dir());
        EXPECT_LE(MaxDifference(stored, expected), 2);

        ClipRecord* back = LoadClip(1, kFrames);
        ASSERT_EQ(TransferReadFrames(EthernetModule, back, 20, kFrames, kFrames, 0, 381), 0)
            << EthernetModule.device[0].workerError;
        CheckClip(back, kFrames);
        std::string loaded;
        for (int i = 0; i < kFrames; ++i)
            loaded += TopFirst(ClipStoreForTest::Read(back, i));
        // The program's 4:2:2 decoder rounds a level apart from ffmpeg's on some pixels.
        EXPECT_LE(MaxDifference(loaded, Ffmpeg(stored, "uyvy422", "rgb24", kFrames, rec.dir())), 3);
        EXPECT_LE(MaxDifference(loaded, originals), 3);
        ReelsClear();
        TransferReset(EthernetModule);
    }
}

// The slots change hands strictly in turn, from the stamps of each stage: on a save the main
// thread fills a slot by converting a frame into it and the worker's driver write takes it, on
// a load the worker's driver read fills it and the main thread's conversion takes it; a slot
// is taken only once it is filled, and filled again only once the other side has finished
// with the frame it held three frames before. Each frame is converted (on the main thread),
// moved by the driver and read from or written to the framestore exactly once: a save reads a
// frame before converting it, a load writes it after.
TEST_F(TransferTest, TheSlotsChangeHandsInTurn) {
    constexpr int kFrames = 3 * kTransferSlots + 1;
    simtest::Recorder rec("wsd", 300);
    Configure("WSD");
    auto ring = std::make_unique<TransferTraceRing>();
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        ClipRecord* clip = save ? MakeClip(0, kFrames) : LoadClip(1, kFrames);
        TransferTrace = ring.get();
        const int r = save ? TransferWriteFrames(EthernetModule, clip, 0, kFrames, kFrames, 0, 380)
                           : TransferReadFrames(EthernetModule, clip, 0, kFrames, kFrames, 0, 381);
        TransferTrace = nullptr;
        ASSERT_EQ(r, 0) << EthernetModule.device[0].workerError;
        ASSERT_EQ(ring->next.load(), ring->Count()) << "stamps lost";
        // Per frame: its conversion on the main thread, the rows the worker converted while
        // it read the frame (a load's), its driver call and its framestore read or write.
        std::map<int, std::vector<TransferStamp>> convert, early, driver, store;
        for (uint32_t k = 0; k < ring->Count(); ++k) {
            const TransferStamp& t = ring->stamps[k];
            if (t.stage == kStageConvert && t.worker == 0) convert[t.frame].push_back(t);
            if (t.stage == kStageConvert && t.worker == 1) early[t.frame].push_back(t);
            if (t.stage == kStageDriver && t.worker == 1) driver[t.frame].push_back(t);
            if (t.stage == kStageFramestore && t.worker != 1) store[t.frame].push_back(t);
        }
        auto fill = [&](int i) { return save ? convert[i][0] : driver[i][0]; };
        auto take = [&](int i) { return save ? driver[i][0] : convert[i][0]; };
        for (int i = 0; i < kFrames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            ASSERT_EQ(convert[i].size(), 1u) << "converted more than once, or never";
            ASSERT_EQ(driver[i].size(), 1u) << "moved more than once, or never";
            ASSERT_EQ(store[i].size(), 1u) << "in the framestore more than once, or never";
            EXPECT_EQ(int(convert[i][0].worker), 0) << "converted on the wrong side";
            if (save) {
                EXPECT_TRUE(early[i].empty()) << "a save's frame converted by the worker";
            }
            for (const TransferStamp& e : early[i])
                EXPECT_TRUE(driver[i][0].begin <= e.begin && e.end <= driver[i][0].end)
                    << "rows converted outside the frame's own read";
            EXPECT_LE(fill(i).end, take(i).begin) << "taken before it was filled";
            if (save)
                EXPECT_LE(store[i][0].end, convert[i][0].begin) << "converted before it was read";
            else
                EXPECT_LE(convert[i][0].end, store[i][0].begin)
                    << "written before it was converted";
            if (i >= kTransferSlots) {
                EXPECT_LE(take(i - kTransferSlots).end, fill(i).begin)
                    << "the slot was filled again before the other side let it go";
            }
        }
        ring->Clear();
        if (!save) CheckClip(clip, kFrames);
    }
}

// Every byte counts: noise saved and loaded back leaves on the recorder exactly the conversion
// of each whole frame, and in the clip exactly the conversion of the recorder's frames back,
// whichever thread converted which rows.
TEST_F(TransferTest, SavesAndLoadsGiveTheWholeFramesConversionsExactly) {
    constexpr int kFrames = 4;
    simtest::Recorder rec("accom", 300);
    ASSERT_TRUE(rec.ready());
    Configure("ACCOM");
    ClipRecord *clip = nullptr, *back = nullptr;
    ASSERT_NO_FATAL_FAILURE(SaveAndLoadBack(kFrames, &clip, &back));
    std::vector<uint8_t> uyvy(kFrameBytesSize), rgb(FrameBufferSize);
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const std::vector<uint8_t> original = ClipStoreForTest::Read(clip, i);
        IP_RGB_to_UYVY_BufferNoMp(original.data(), CLR_FMT_RGB, uyvy.data(), CLR_FMT_UYVY, 720,
                                  576);
        const std::string stored = rec.Frame(10 + i, FrameBytes());
        ASSERT_EQ(stored.size(), uyvy.size());
        EXPECT_EQ(FirstDifference(stored.data(), uyvy.data(), uyvy.size(), kRow), "")
            << "the recorder's frame";
        IP_UYVY_to_RGB_BufferNoMp(stored.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 720, 576);
        const std::vector<uint8_t> loaded = ClipStoreForTest::Read(back, i);
        ASSERT_GE(loaded.size(), size_t(720) * 576 * 3);
        EXPECT_EQ(FirstDifference(loaded.data(), rgb.data(), size_t(720) * 576 * 3, 720 * 3), "")
            << "the loaded frame (framestore rows, bottom first)";
    }
}

// The worker converts the rows of a frame that have come while it waits for the rest, into
// one picture of four taken in turn by frame; the main thread converts what is left. Over more
// frames than pictures, on both drivers that read a frame in the wire's order, every byte of
// the clip is still the whole stored frame's conversion, and the worker did convert rows.
TEST_F(TransferTest, RowsConvertedAsTheyComeGiveTheWholeFramesConversion) {
    constexpr int kFrames = 9;
    for (const char* protocol : {"ACCOM", "WSD"}) {
        SCOPED_TRACE(protocol);
        simtest::Recorder rec(protocol[0] == 'A' ? "accom" : "wsd", 300);
        ASSERT_TRUE(rec.ready());
        Configure(protocol);
        auto ring = std::make_unique<TransferTraceRing>();
        ClipRecord *clip = nullptr, *back = nullptr;
        TransferTrace = ring.get();
        SaveAndLoadBack(kFrames, &clip, &back);
        TransferTrace = nullptr;
        if (HasFatalFailure()) return;
        int early = 0;
        for (uint32_t k = 0; k < ring->Count(); ++k)
            if (ring->stamps[k].stage == kStageConvert && ring->stamps[k].worker == 1) ++early;
        EXPECT_GT(early, 0) << "no rows converted by the worker";
        std::vector<uint8_t> rgb(FrameBufferSize);
        for (int i = 0; i < kFrames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const std::string stored = rec.Frame(10 + i, FrameBytes());
            ASSERT_EQ(stored.size(), kFrameBytesSize);
            IP_UYVY_to_RGB_BufferNoMp(stored.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 720,
                                      576);
            const std::vector<uint8_t> loaded = ClipStoreForTest::Read(back, i);
            ASSERT_GE(loaded.size(), size_t(720) * 576 * 3);
            EXPECT_EQ(FirstDifference(loaded.data(), rgb.data(), size_t(720) * 576 * 3, 720 * 3),
                      "");
        }
        ReelsClear();
        TransferReset(EthernetModule);
    }
}

// A load writes each frame's proxy beside the frame while the next frames arrive: every
// proxy picture is the one WriteFrame makes of that frame, byte for byte (noise frames, more of
// them than there are slots, so a proxy made from a slot already given back would differ).
TEST_F(TransferTest, ALoadsProxiesAreThoseOfItsOwnFrames) {
    constexpr int kFrames = 7;
    simtest::Recorder rec("accom", 300);
    ASSERT_TRUE(rec.ready());
    Configure("ACCOM");
    ClipRecord *clip = nullptr, *back = nullptr;
    ASSERT_NO_FATAL_FAILURE(SaveAndLoadBack(kFrames, &clip, &back));
    const int scratch = allocFreeFrame();
    std::vector<uint8_t> loaded(ProxyBufferSize), made(ProxyBufferSize);
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        std::vector<uint8_t> frame = ClipStoreForTest::Read(back, i);
        WriteFrame(scratch, frame.data());
        std::fill(loaded.begin(), loaded.end(), 0);
        std::fill(made.begin(), made.end(), 0);
        ReadProxy(back->table[i].No, loaded.data());
        ReadProxy(scratch, made.data());
        // The picture: the slot's bytes past it carry nothing.
        EXPECT_EQ(FirstDifference(loaded.data(), made.data(), size_t(360) * 288 * 3, 360 * 3), "");
    }
    decFrameRef(scratch);
}

TEST_F(TransferTest, QuickFrameStoresTheEvenRowsFirst) {
    simtest::Recorder rec("qf", 50);
    Configure("QF");
    ClipRecord* clip = MakeClip(0, 1);
    ASSERT_EQ(TransferWriteFrames(EthernetModule, clip, 3, 1, 1, 0, 380), 0);
    std::vector<uint8_t> uyvy(kFrameBytesSize);
    std::vector<uint8_t> rgb = ClipStoreForTest::Read(clip, 0);
    IP_RGB_to_UYVY_Buffer(rgb.data(), CLR_FMT_RGB, uyvy.data(), CLR_FMT_UYVY, 720, 576);
    const std::string stored = rec.Frame(3, FrameBytes());
    for (int k : {0, 1, 100, 287})
        EXPECT_EQ(stored.substr(size_t(k) * kRow, kRow),
                  std::string(reinterpret_cast<char*>(uyvy.data()) + size_t(2 * k) * kRow, kRow))
            << "first field row " << k;
    EXPECT_EQ(stored.substr(288 * size_t(kRow), kRow),
              std::string(reinterpret_cast<char*>(uyvy.data()) + kRow, kRow));
}

// What the recorders' logs show of each dialogue.
TEST_F(TransferTest, BytesOnTheWire) {
    struct Case {
        const char* protocol;
        const char* personality;
        bool save;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"A66",
         "a66",
         false,
         {"< \\x00video\\x00video\\x00 (13)", "rcp -f 123\\x00", "> C0666 829440 123\\x0a"}},
        {"A60",
         "a60",
         true,
         {"< \\x00video\\x00video\\x00 (13)", "rcp -t 124\\x00", "< C0666 829440 124\\x0a"}},
        {"A66", "a66", true, {"rcp -t -d 123\\x00", "< C0666 829440 124\\x0a"}},
        {"WSD",
         "wsd",
         false,
         {"< \\x00ddr\\x00ddr\\x00vt100 (14)", "< recv 123\\x0a", "< recv 124\\x0a"}},
        {"ACCOM", "accom", true, {"< send 123\\x0a", "< send 124\\x0a", "< logout\\x0a"}},
        {"QF", "qf", false, {"< recv 123\\x0a", "< recv 124\\x0a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + (c.save ? " save" : " load"));
        simtest::Recorder rec(c.personality, 200, 200);
        Configure(c.protocol);
        ClipRecord* clip = c.save ? MakeClip(0, 2) : LoadClip(0, 2);
        const int r = c.save ? TransferWriteFrames(EthernetModule, clip, 123, 2, 2, 0, 380)
                             : TransferReadFrames(EthernetModule, clip, 123, 2, 2, 0, 381);
        ASSERT_EQ(r, 0) << EthernetModule.device[0].workerError;
        const std::string log = rec.LogWhen(c.expected.back());
        for (const std::string& e : c.expected)
            EXPECT_NE(log.find(e), std::string::npos) << e << "\n" << log.substr(0, 3000);
        ReelsClear();
        TransferReset(EthernetModule);
    }
}

// The directory writer pauses a tick before every fourth row: 144 pauses a PAL frame.
TEST_F(TransferTest, DirectoryWriterPausesBeforeEveryFourthRow) {
    simtest::Recorder rec("a66", 50);
    Configure("A66");
    ClipRecord* clip = MakeClip(0, 1);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(TransferWriteFrames(EthernetModule, clip, 0, 1, 1, 0, 380), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1440));
    const std::string log = rec.log();
    int pauses = 0;
    for (size_t at = 0; (at = log.find(" pause\n", at)) != std::string::npos; ++at)
        ++pauses;
    // The time taken above counts the 144 ticks; the recorder's log sees them only as far as its
    // reads keep up (on a loaded machine a late read joins bursts across a tick), and never
    // more than a few besides.
    EXPECT_GE(pauses, 20);
    EXPECT_LE(pauses, 170);
}

TEST_F(TransferTest, TheAccomCommandConnectionOpensWithGotoZero) {
    simtest::Recorder rec("accom", 50);
    Configure("ACCOM");
    EthernetAccomSInit("127.0.0.1");
    EthernetAccomSCommand("play\n");
    EthernetAccomSClose();
    const std::string log = rec.log();
    const size_t go = log.find("< goto 0\\x0a"), play = log.find("< play\\x0a");
    ASSERT_NE(go, std::string::npos) << log;
    EXPECT_LT(go, play);
}

// Command replies: cut at 127 characters and NUL-ended; a megabyte of reply does no harm.
TEST_F(TransferTest, CommandRepliesAreCutAndEnded) {
    {
        simtest::Recorder rec("a66", 50);
        EthernetA66SInit("127.0.0.1");
        EXPECT_STREQ(EthernetA66SCommandReply("where"), "Frame #0\n");
        ASSERT_TRUE(rec.Control("long-reply"));
        EXPECT_EQ(std::strlen(EthernetA66SCommandReply("where")), 127u);
        EXPECT_THROW(EthernetA66SCommand("fly"), ErrorJump); // refused with status 1
    }
    {
        simtest::Recorder rec("wsd", 50);
        EthernetWsdSHostName("127.0.0.1");
        const char* r = EthernetWsdSCommandReply("where\n");
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, "Frame #0\n");
        ASSERT_TRUE(rec.Control("long-reply"));
        r = EthernetWsdSCommandReply("where\n");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::strlen(r), 127u);
        EthernetWsdSClose();
    }
}

// The QuickFrame command connection shares the disk-recorder module's connection when that
// module has a recorder of the host's name and the caller allows it (flag 0); with no such
// module (the hook empty) or no such recorder it signs on by itself.
TEST_F(TransferTest, TheQuickFrameCommandConnectionIsSharedOnlyWithAKnownRecorder) {
    static std::string asked;
    struct Case {
        int (*known)(const char*);
        int flag;
        bool shared;
    } cases[] = {
        {nullptr, 0, false},
        {[](const char* h) { return int(std::strcmp((asked = h).c_str(), "127.0.0.1") == 0); }, 0,
         true},
        {[](const char* h) { return int(std::strcmp((asked = h).c_str(), "elsewhere") == 0); }, 0,
         false},
        {[](const char*) { return 1; }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hook " << (c.known != nullptr) << " flag " << c.flag);
        simtest::Recorder rec("qf", 10);
        TransferDdrQfExists = c.known;
        asked.clear();
        const int handle = qfEthrSOpen("127.0.0.1", c.flag);
        if (c.known && c.flag == 0) {
            EXPECT_EQ(asked, "127.0.0.1");
        }
        if (c.shared) {
            EXPECT_EQ(handle, 1);
            EXPECT_EQ(platform::NetOpenCount(), 0) << "a connection of its own was made";
            qfEthrSClose(0); // the shared connection is not ours to close
        } else {
            EXPECT_GT(handle, 2);
            EXPECT_EQ(qfGetHandle(), handle);
            qfEthrSCommand("where\n");
            qfEthrSClose(c.flag);
            const std::string log = rec.LogWhen("< logout\\x0a");
            EXPECT_NE(log.find("< \\x00ddr\\x00ddr\\x00vt100 (14)"), std::string::npos) << log;
            EXPECT_NE(log.find("< where\\x0a"), std::string::npos) << log;
        }
        EXPECT_EQ(platform::NetOpenCount(), 0);
    }
    TransferDdrQfExists = nullptr;
}

// A recorder that cannot be reached: reported once, then the next naming of the host tries
// again.
TEST_F(TransferTest, AnUnreachableLoginRecorderIsTriedAgainOnTheNextEntry) {
    int port = 0;
    {
        simtest::Recorder rec("wsd", 10);
        port = std::atoi(rec.ports().c_str() + std::strlen("login="));
    }
    setenv("ZINTH_NET_PORTS", ("login=" + std::to_string(port)).c_str(), 1);
    platform::NetReloadPorts();
    EthernetWsdSHostName("127.0.0.1");
    EXPECT_EQ(EthernetWsdSCommandReply("where\n"), nullptr);
    EXPECT_EQ(EthernetWsdSCommandReply("where\n"), nullptr);
    simtest::Recorder rec("wsd", 10);
    EthernetWsdSHostName("127.0.0.1");
    EXPECT_NE(EthernetWsdSCommandReply("where\n"), nullptr);
    EthernetWsdSClose();
    unsetenv("ZINTH_NET_PORTS");
}

// Names and services: a host that does not resolve, a service the machine lacks.
TEST_F(TransferTest, LookUpsFailWithTheirNumbers) {
    struct Case {
        const char* protocol;
        const char* host;
        const char* ports;
        int error;
    } cases[] = {{"A66", "no-such-recorder.invalid", "shell=1", 252},
                 {"A66", "127.0.0.1", "login=1", 251},
                 {"WSD", "127.0.0.1", "shell=1", 251},
                 {"ACCOM", "no-such-recorder.invalid", "2929=1", 252}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        setenv("ZINTH_NET_PORTS", c.ports, 1);
        platform::NetReloadPorts();
        TransferDriver* d = nullptr;
        const TransferInit init = std::string(c.protocol) == "A66"   ? EthernetA66Init
                                  : std::string(c.protocol) == "WSD" ? EthernetWsdInit
                                                                     : EthernetAccomInit;
        char host[64];
        std::snprintf(host, sizeof host, "%s", c.host);
        init(host, 0, 0, &d);
        std::vector<char> frame(kFrameBytesSize);
        int got = 0;
        try {
            d->OpenRead(d, 0);
            d->Read(d, 0, frame.data());
        } catch (const ErrorJump& e) {
            got = e.number;
        }
        EXPECT_EQ(got, c.error);
        EXPECT_EQ(platform::NetOpenCount(), 0);
        EthernetDriverFree(d);
    }
    unsetenv("ZINTH_NET_PORTS");
    platform::NetReloadPorts();
}

// The recorder's faults, over every driver that they apply to: each ends the transfer with
// its error and leaves a clip of exactly the frames received.
TEST_F(TransferTest, FaultsEndTheTransferAndKeepTheFramesReceived) {
    struct Case {
        const char* fault;
        bool save;
        int kept; // frames the load keeps
        int error;
        bool rcpOnly;
    } cases[] = {
        {"close-mid 17", false, 17, 253, false},       {"stall-mid 5", false, 5, 253, false},
        {"rcp-error frame lost", false, 0, 253, true}, {"bad-header", false, 0, 253, true},
        {"close-mid 1", true, 0, 254, false},
    };
    platform::NetSetTimeout(400);
    for (const Driver& drv : kDrivers)
        for (const Case& c : cases) {
            const bool rcp = drv.personality[0] == 'a' && drv.personality[1] != 'c';
            if (c.rcpOnly && !rcp) continue;
            SCOPED_TRACE(std::string(drv.protocol) + ": " + c.fault);
            simtest::Recorder rec(drv.personality, 100, 30);
            Configure(drv.protocol);
            ASSERT_TRUE(rec.Control(c.fault));
            if (c.save) {
                ClipRecord* clip = MakeClip(0, 10);
                const std::vector<int> frames = [&] {
                    std::vector<int> f;
                    for (int i = 0; i < clip->Frames; ++i)
                        f.push_back(clip->table[i].No);
                    return f;
                }();
                EXPECT_EQ(TransferWriteFrames(EthernetModule, clip, 0, 10, 10, 0, 380), c.error);
                ASSERT_EQ(clip->Frames, 10) << "a save that ends early leaves the clip";
                for (int i = 0; i < 10; ++i)
                    EXPECT_EQ(clip->table[i].No, frames[size_t(i)]);
            } else {
                // Two frames there already; the load adds its frames after them.
                ClipRecord* clip = MakeClip(0, 2);
                EXPECT_EQ(TransferReadFrames(EthernetModule, clip, 0, 20, 20, 2, 381), c.error);
                // The load began at clip index 2: first + the frames received.
                CheckClip(clip, 2 + c.kept);
            }
            EXPECT_FALSE(EthernetModule.device[0].workerError.empty());
            // Every fault names the recorder's host (the Accom drivers name the Accom); the
            // recorder's own refusal is quoted after it.
            const std::string drvName = drv.protocol;
            const std::string& said = EthernetModule.device[0].workerError;
            if (drvName != "ACCOM") {
                EXPECT_NE(said.find("127.0.0.1: "), std::string::npos) << said;
            }
            if (std::string(c.fault).rfind("rcp-error", 0) == 0) {
                EXPECT_NE(said.find("UNIX : Protocol error. 127.0.0.1: rcp: rcp: frame lost"),
                          std::string::npos)
                    << said;
            }
            // The worker is gone before the run returns: the slots it wrote stay for the next.
            EXPECT_FALSE(MpIsTaskRunning(EthernetModule.device[0].task));
            ReelsClear();
            TransferReset(EthernetModule);
            EXPECT_EQ(EthernetModule.device[0].slot[0], nullptr);
        }
}

// A frame the framestore cannot give (its volume cut short before it) ends a save with the
// error a read of that frame alone raises, whichever thread of the save read it: nothing from
// that frame on reaches the recorder, the clip is untouched and no thread of the run is left.
TEST_F(TransferTest, AFrameTheFramestoreCannotReadEndsTheSave) {
    constexpr int kFrames = 8;
    const std::string volume = (store->home.path() / "framestore.vol").string();
    struct stat st {};
    ASSERT_EQ(stat(volume.c_str(), &st), 0);
    const libio::KQPartitionTable* table = getCurrentPartitionManager()->getPartitionTable();
    for (const int bad : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE("unreadable from frame " + std::to_string(bad));
        simtest::Recorder rec("accom", 100);
        ASSERT_TRUE(rec.ready());
        Configure("ACCOM");
        ClipRecord* clip = NoiseClip(0, kFrames);
        std::vector<std::string> sent;
        std::vector<uint8_t> uyvy(kFrameBytesSize);
        InVolumeOrder(clip);
        for (int i = 0; i < kFrames; ++i) {
            const std::vector<uint8_t> rgb = ClipStoreForTest::Read(clip, i);
            IP_RGB_to_UYVY_BufferNoMp(rgb.data(), CLR_FMT_RGB, uyvy.data(), CLR_FMT_UYVY, 720, 576);
            sent.emplace_back(reinterpret_cast<const char*>(uyvy.data()), uyvy.size());
        }
        const off_t cut =
            off_t(table->framestart + uint64_t(clip->table[bad].No) * table->frameblocksize) * 4096;
        ASSERT_EQ(truncate(volume.c_str(), cut), 0);
        int alone = 0, raised = 0, result = -1;
        std::vector<uint8_t> rgb(FrameBufferSize);
        try {
            ReadFrame(clip->table[bad].No, rgb.data());
        } catch (const ErrorJump& e) {
            alone = e.number;
        }
        try {
            result = TransferWriteFrames(EthernetModule, clip, 0, kFrames, kFrames, 0, 380);
        } catch (const ErrorJump& e) {
            raised = e.number;
        }
        ASSERT_EQ(truncate(volume.c_str(), st.st_size), 0);
        EXPECT_NE(alone, 0);
        EXPECT_EQ(raised, alone) << "the save returned " << result;
        EXPECT_FALSE(MpIsTaskRunning(EthernetModule.device[0].task));
        EXPECT_EQ(clip->Frames, kFrames);
        for (int i = bad; i < kFrames; ++i)
            EXPECT_NE(rec.Frame(i, FrameBytes()), sent[size_t(i)]) << "frame " << i << " sent";
        ReelsClear();
        TransferReset(EthernetModule);
    }
}

TEST_F(TransferTest, AnRcpErrorIsRaisedWithItsTextNeverStoredAsPixels) {
    simtest::Recorder rec("a66", 100, 10);
    Configure("A66");
    ASSERT_TRUE(rec.Control("rcp-error frame 3 is lost"));
    ClipRecord* clip = LoadClip(0, 3);
    EXPECT_EQ(TransferReadFrames(EthernetModule, clip, 0, 3, 3, 0, 381), 253);
    EXPECT_NE(EthernetModule.device[0].workerError.find("frame 3 is lost"), std::string::npos)
        << EthernetModule.device[0].workerError;
    CheckClip(clip, 0);
}

// A recorder that goes silent: past the limit of the frame clock the message, the bell, the
// stop and its error, no worker left.
TEST_F(TransferTest, ASilentRecorderIsStoppedAfterTheNoResponseLimit) {
    platform::NetSetTimeout(60000); // the socket's own time-out must not come first
    platform::FrameClock& clock = platform::ProgramFrameClock();
    clock.SetStepped(true);
    for (const char* personality : {"a66", "wsd"}) {
        SCOPED_TRACE(personality);
        simtest::Recorder rec(personality, 100, 10);
        Configure(personality[0] == 'a' ? "A66" : "WSD");
        ASSERT_TRUE(rec.Control("stall 2"));
        std::atomic<bool> done{false};
        TransferDevice& d = EthernetModule.device[0];
        // Once the third frame is asked for (and not answered) and the main thread has taken
        // the two before it, the clock moves past the limit. Moved earlier, before the main
        // thread has taken the second frame, the limit would count from a time already past
        // the step, and the stepped clock would never reach it.
        auto asked = [&] {
            const std::string log = rec.log();
            int n = 0;
            for (const char* word : {"rcp -f ", "< recv "})
                for (size_t at = 0; (at = log.find(word, at)) != std::string::npos; ++at)
                    ++n;
            return n;
        };
        auto taken = [&] {
            for (const auto& full : d.slotFull)
                if (full.load(std::memory_order_acquire)) return false;
            return true;
        };
        std::thread stepper([&] {
            while (!done && !(asked() >= 3 && taken()))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            clock.Step(152 * 25);
        });
        ClipRecord* clip = LoadClip(0, 5);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(TransferReadFrames(EthernetModule, clip, 0, 5, 5, 0, 381), 249);
        done = true;
        stepper.join();
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
        EXPECT_EQ(bells, 1);
        EXPECT_FALSE(MpIsTaskRunning(d.task));
        CheckClip(clip, 2);
        bells = 0;
        ReelsClear();
        TransferReset(EthernetModule);
    }
    clock.SetStepped(false);
}

// A recorder that stops answering in the middle of a save or a load: a few seconds on,
// the message line says how long it has not answered and how many frames it took or gave,
// once a second, instead of keeping the last progress ("0 min 0 s left") until the limit.
TEST_F(TransferTest, ARecorderWaitedForIsSaidSoWithTheFramesItMoved) {
    platform::NetSetTimeout(60000); // the frame clock's limit ends the wait
    platform::FrameClock& clock = platform::ProgramFrameClock();
    clock.SetStepped(true);
    static std::mutex lock;
    static std::vector<std::string> shown;
    const MessageDrawHooks hooks = MessageHooks;
    MessageHooks.draw = [](const MessageArea&, const char* text, int) {
        std::lock_guard held(lock);
        shown.push_back(text);
    };
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        {
            std::lock_guard held(lock);
            shown.clear();
        }
        simtest::Recorder rec("accom", 100, 10);
        Configure("ACCOM");
        ASSERT_TRUE(rec.Control("stall 3"));
        // The clock runs a second every few milliseconds: the wait is said from its third
        // second, and the limit comes well within a second.
        std::atomic<bool> done{false};
        std::thread stepper([&] {
            while (!done) {
                clock.Step(25);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        ClipRecord* clip = save ? MakeClip(0, 10) : LoadClip(0, 10);
        const int result = save ? TransferWriteFrames(EthernetModule, clip, 0, 10, 10, 0, 380)
                                : TransferReadFrames(EthernetModule, clip, 0, 10, 10, 0, 381);
        done = true;
        stepper.join();
        EXPECT_EQ(result, save ? 248 : 249);
        std::vector<std::string> said;
        {
            std::lock_guard held(lock);
            said = shown;
        }
        const std::string waiting = save ? "ETHERNET : Saving to 127.0.0.1 : no answer for "
                                         : "ETHERNET : Loading from 127.0.0.1 : no answer for ";
        const std::string moved = save ? ", 3 of 10 frames taken" : ", 3 of 10 frames received";
        // Before the no-response message: the wait, said with the seconds counting up.
        const auto silent =
            std::find(said.begin(), said.end(), "ETHERNET : 127.0.0.1 does not respond");
        ASSERT_NE(silent, said.end()) << testing::PrintToString(said);
        ASSERT_NE(silent, said.begin());
        const std::string& last = *(silent - 1);
        ASSERT_EQ(last.rfind(waiting, 0), 0u) << last;
        const int seconds = std::atoi(last.c_str() + waiting.size());
        EXPECT_GE(seconds, 100) << last;
        EXPECT_EQ(last.substr(last.size() - moved.size()), moved) << last;
        // Since the last progress, the seconds count up from 3 on, each said once.
        auto from = silent;
        while (from != said.begin() && (from - 1)->rfind(waiting, 0) == 0)
            --from;
        std::vector<int> counted;
        for (auto m = from; m != silent; ++m)
            counted.push_back(std::atoi(m->c_str() + waiting.size()));
        ASSERT_GE(counted.size(), 3u) << testing::PrintToString(said);
        EXPECT_GE(counted.front(), 3) << "said before the device was late";
        EXPECT_TRUE(std::adjacent_find(counted.begin(), counted.end(), std::greater_equal<int>()) ==
                    counted.end())
            << testing::PrintToString(counted);
        bells = 0;
        ReelsClear();
        TransferReset(EthernetModule);
    }
    MessageHooks = hooks;
    clock.SetStepped(false);
}

// Background loads and saves: busy for the others while they run, the clip kept from
// deletion, the idle check's end, a stop with the stop error.
TEST_F(TransferTest, BackgroundTransfersRunBusyAndEndThroughTheIdleCheck) {
    platform::NetSetTimeout(500);
    simtest::Recorder rec("accom", 300, 30);
    Configure("ACCOM");
    TransferDevice& d = EthernetModule.device[0];

    ClipRecord* clip = LoadClip(0, 30);
    TransferBackground(EthernetModule, TRANSFER_KIND_LOAD, clip, 0, 30);
    EXPECT_EQ(DeviceCheckBusy("127.0.0.1"), 1);
    EXPECT_STREQ(DeviceBusyOwner("127.0.0.1"), "Ethernet Load");
    EXPECT_NE(clip->state, 0) << "the clip is busy while the task writes into it";
    lastIdleError = 0;
    WaitBackground(d);
    EXPECT_EQ(lastIdleError, 0);
    EXPECT_EQ(DeviceCheckBusy("127.0.0.1"), 0);
    EXPECT_EQ(clip->state, 0);
    CheckClip(clip, 30);
    std::vector<uint8_t> expected(FrameBufferSize), got = ClipStoreForTest::Read(clip, 29);
    std::string wire = rec.Frame(29, FrameBytes());
    IP_UYVY_to_RGB_Buffer(wire.data(), CLR_FMT_UYVY, expected.data(), CLR_FMT_RGB, 720, 576);
    EXPECT_EQ(MaxDifference(TopFirst(got), TopFirst(expected)), 0);

    // A save stopped by the button: the stop error, the clip untouched.
    ClipRecord* source = MakeClip(1, 60);
    ASSERT_TRUE(rec.Control("stall 5"));
    TransferBackground(EthernetModule, TRANSFER_KIND_SAVE, source, 100, 60);
    TransferAbort(EthernetModule);
    lastIdleError = 0;
    WaitBackground(d);
    EXPECT_EQ(lastIdleError, 248);
    EXPECT_EQ(source->Frames, 60);

    // A load cut by the recorder keeps the frames that arrived.
    ClipRecord* cut = LoadClip(2, 30);
    ASSERT_TRUE(rec.Control("close-mid 17"));
    TransferBackground(EthernetModule, TRANSFER_KIND_LOAD, cut, 0, 30);
    lastIdleError = 0;
    WaitBackground(d);
    EXPECT_EQ(lastIdleError, 253);
    CheckClip(cut, 17);
}

// What the idle check reports of a background transfer that did not move every frame: one that
// its driver ended says why after the error (the recorder's own text), one stopped by the
// button says only that it stopped, though its stalled connection failed as it was shut down.
TEST_F(TransferTest, ATransferItsDriverEndedIsReportedWithTheReason) {
    platform::NetSetTimeout(500);
    const struct {
        const char* personality;
        const char* protocol;
        const char* control;
        int kind;
        int error;
        const char* text; // the whole text, or its start when a reason follows
        const char* reason;
    } cases[] = {
        {"a66", "A66", "rcp-error frame 3 is lost", TRANSFER_KIND_LOAD, 253,
         "ETHERNET : Load from 127.0.0.1 ended early; frames received kept : ",
         ": frame 3 is lost"},
        {"accom", "ACCOM", "stall 5", TRANSFER_KIND_SAVE, 248,
         "ETHERNET : Save to 127.0.0.1 stopped", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        simtest::Recorder rec(c.personality, 100, 10);
        Configure(c.protocol);
        TransferDevice& d = EthernetModule.device[0];
        const bool load = c.kind == TRANSFER_KIND_LOAD;
        ClipRecord* clip = load ? LoadClip(0, 10) : MakeClip(1, 10);
        ASSERT_TRUE(rec.Control(c.control));
        TransferBackground(EthernetModule, c.kind, clip, 0, 10);
        if (!load) TransferAbort(EthernetModule);
        lastIdleError = 0;
        lastIdleText.clear();
        WaitBackground(d);
        EXPECT_EQ(lastIdleError, c.error);
        if (c.reason) {
            EXPECT_EQ(lastIdleText.rfind(c.text, 0), 0u) << lastIdleText;
            const std::string reason = c.reason;
            EXPECT_TRUE(lastIdleText.size() >= reason.size() &&
                        lastIdleText.compare(lastIdleText.size() - reason.size(), reason.size(),
                                             reason) == 0)
                << lastIdleText;
        } else {
            EXPECT_EQ(lastIdleText, c.text);
        }
        TransferUnInit(EthernetModule);
        TransferReset(EthernetModule);
        ReelsClear();
    }
}

// A save whose recorder closes the connection in the middle of a frame says how many frames
// reached the recorder, and why in the system's words of that failure (not a stale code that an
// earlier call left).
TEST_F(TransferTest, ASaveTheRecorderClosesSaysHowManyFramesReachedIt) {
    platform::NetSetTimeout(500);
    simtest::Recorder rec("accom", 100, 10);
    Configure("ACCOM");
    TransferDevice& d = EthernetModule.device[0];
    ClipRecord* clip = MakeClip(1, 10);
    ASSERT_TRUE(rec.Control("close-mid 4"));
    TransferBackground(EthernetModule, TRANSFER_KIND_SAVE, clip, 0, 10);
    lastIdleError = 0;
    lastIdleText.clear();
    WaitBackground(d);
    EXPECT_EQ(lastIdleError, 254);
    const std::string start = "ETHERNET : Save to 127.0.0.1 ended early; ";
    ASSERT_EQ(lastIdleText.rfind(start, 0), 0u) << lastIdleText;
    int reached = -1, asked = -1;
    ASSERT_EQ(std::sscanf(lastIdleText.c_str() + start.size(), "%d of %d frames reached it",
                          &reached, &asked),
              2)
        << lastIdleText;
    EXPECT_EQ(asked, 10);
    EXPECT_GE(reached, 3) << lastIdleText;
    EXPECT_LE(reached, 4) << lastIdleText;
    EXPECT_EQ(lastIdleText.find("Resource temporarily unavailable"), std::string::npos)
        << lastIdleText;
    // A reason whole at the end, without the driver's function name (the log has it): the
    // system's words of a reset connection, or the driver's of one closed.
    const std::string why = lastIdleText.substr(lastIdleText.rfind(" : ") + 3);
    EXPECT_TRUE(why == "Connection reset by peer" || why == "the Accom closed the connection")
        << lastIdleText;
    EXPECT_LE(lastIdleText.size(), 104u) << lastIdleText;
    TransferUnInit(EthernetModule);
    TransferReset(EthernetModule);
    ReelsClear();
}

// A driver's reason on the message line: whole when it fits; else its most telling part whole
// (the driver's words, else the system's), and only when neither fits the end of the driver's
// words; the name of the driver's function is the log's alone.
TEST(TransferReason, TheMessageLineShowsAPartOfTheReasonWhole) {
    const struct {
        const char* reason;
        size_t room;
        const char* shown;
    } cases[] = {
        {"UNIX : Connection reset by peer. EthernetAccomWrite: failed to read the acknowledge "
         "from the Accom",
         32, "Connection reset by peer"},
        {"UNIX : Connection reset by peer. EthernetAccomWrite: failed to read the acknowledge "
         "from the Accom",
         80, "UNIX : Connection reset by peer. failed to read the acknowledge from the Accom"},
        {"UNIX : Unexpected end of file. EthernetAccomRead: failed to read from the Accom", 36,
         "failed to read from the Accom"},
        {"UNIX : Unexpected end of file. EthernetAccomWrite: the Accom closed the connection", 32,
         "the Accom closed the connection"},
        // A recorder's own refusal, the host first: its end, where the frame is named.
        {"UNIX : Protocol error. 127.0.0.1: rcp: /5: No such file or directory", 45,
         "127.0.0.1: rcp: /5: No such file or directory"},
        {"UNIX : Protocol error. 127.0.0.1: rcp: /5: No such file or directory", 36,
         "...cp: /5: No such file or directory"},
        {"FRAMESTORE : Failed Block Read", 32, "FRAMESTORE : Failed Block Read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(transfer::ShownReason(c.reason, c.room), c.shown);
    }
}

// A background transfer the framestore ends (a load whose frame cannot be written, the disk
// full from that frame's slots on; a save whose frame cannot be read, the volume cut short
// before it) says why, in the framestore's own words after the early end; a load keeps every
// frame written before it, each the recorder's frame.
TEST_F(TransferTest, ABackgroundTransferTheFramestoreEndsSaysWhyAndKeepsTheFramesWritten) {
    platform::NetSetTimeout(500);
    constexpr int kFrames = 8, kBad = 5;
    const std::string volume = (store->home.path() / "framestore.vol").string();
    struct stat st {};
    ASSERT_EQ(stat(volume.c_str(), &st), 0);
    const libio::KQPartitionTable* table = getCurrentPartitionManager()->getPartitionTable();
    const struct {
        int kind;
        const char* text;   // the start of what the idle check raises
        const char* reason; // its end
    } cases[] = {
        {TRANSFER_KIND_LOAD, "ETHERNET : Load from 127.0.0.1 ended early; frames received kept : ",
         "Block Write (File too large)"},
        {TRANSFER_KIND_SAVE,
         "ETHERNET : Save to 127.0.0.1 ended early; 5 of 8 frames reached it : ",
         "FRAMESTORE : Failed Block Read"},
    };
    for (const auto& c : cases) {
        const bool load = c.kind == TRANSFER_KIND_LOAD;
        SCOPED_TRACE(load ? "load" : "save");
        simtest::Recorder rec("accom", 100, kFrames);
        ASSERT_TRUE(rec.ready());
        Configure("ACCOM");
        TransferDevice& d = EthernetModule.device[0];
        ClipRecord* clip = load ? LoadClip(0, kFrames) : MakeClip(0, kFrames);
        InVolumeOrder(clip);
        const int bad = clip->table[kBad].No;
        const unsigned long block = GetDiskBlockSize();
        std::unique_ptr<testsupport::FileSizeLimit> full;
        if (load) {
            // A frame's proxy slot (past every frame slot) is written before its frame slot.
            const uint64_t frameSlot = table->framestart + uint64_t(bad) * table->frameblocksize;
            const uint64_t proxySlot = table->proxystart + uint64_t(bad) * table->proxyblocksize;
            full = std::make_unique<testsupport::FileSizeLimit>(
                rlim_t(std::max(frameSlot, proxySlot) * block));
        } else {
            ASSERT_EQ(truncate(volume.c_str(),
                               off_t((table->framestart + uint64_t(bad) * table->frameblocksize) *
                                     block)),
                      0);
        }
        TransferBackground(EthernetModule, c.kind, clip, 0, kFrames);
        lastIdleError = 0;
        lastIdleText.clear();
        WaitBackground(d);
        full.reset();
        ASSERT_EQ(truncate(volume.c_str(), st.st_size), 0);
        EXPECT_EQ(lastIdleError, load ? 253 : 254);
        EXPECT_EQ(lastIdleText.rfind(c.text, 0), 0u) << lastIdleText;
        const std::string reason = c.reason;
        EXPECT_TRUE(
            lastIdleText.size() >= reason.size() &&
            lastIdleText.compare(lastIdleText.size() - reason.size(), reason.size(), reason) == 0)
            << lastIdleText;
        EXPECT_EQ(d.workerError.rfind("FRAMESTORE : Failed Block ", 0), 0u) << d.workerError;
        EXPECT_FALSE(MpIsTaskRunning(d.task));
        if (load) {
            CheckClip(clip, kBad);
            ExpectTheRecordersFrames(rec, clip);
        } else {
            EXPECT_EQ(clip->Frames, kFrames) << "a save leaves its clip whole";
        }
        TransferUnInit(EthernetModule);
        TransferReset(EthernetModule);
        ReelsClear();
    }
}

// A foreground load onto a framestore that refuses a frame part way (its file at its size
// limit): the framestore's error with its reason, not a fatal one; the clip keeps exactly the
// frames before the refused one, each the recorder's, the rest free again; no task is left and
// the device loads again at once. The refused frame is in the middle or the last of the run.
TEST_F(TransferTest, AForegroundLoadTheFramestoreRefusesKeepsTheFramesWrittenAndGoesOn) {
    platform::NetSetTimeout(500);
    constexpr int kFrames = 8;
    const std::string volume = (store->home.path() / "framestore.vol").string();
    struct stat st {};
    ASSERT_EQ(stat(volume.c_str(), &st), 0);
    const libio::KQPartitionTable* table = getCurrentPartitionManager()->getPartitionTable();
    const unsigned long block = GetDiskBlockSize();
    simtest::Recorder rec("accom", 100, kFrames);
    ASSERT_TRUE(rec.ready());
    Configure("ACCOM");
    TransferDevice& d = EthernetModule.device[0];
    for (const int bad : {5, kFrames - 1}) {
        SCOPED_TRACE("refused at frame " + std::to_string(bad));
        ClipRecord* clip = LoadClip(0, kFrames);
        InVolumeOrder(clip);
        // A frame's proxy slot lies past every frame slot: the limit at the refused frame's
        // proxy leaves every frame slot and the proxies before it writable.
        const uint64_t proxySlot =
            table->proxystart + uint64_t(clip->table[bad].No) * table->proxyblocksize;
        ERROR_FatalFlag = 0;
        int raised = -1;
        std::string text;
        {
            const testsupport::FileSizeLimit full(rlim_t(proxySlot * block));
            try {
                TransferReadFrames(EthernetModule, clip, 0, kFrames, kFrames, 0, 381);
            } catch (const ErrorJump& e) {
                raised = e.number;
                text = ErrorLastText();
            }
        }
        ASSERT_EQ(truncate(volume.c_str(), st.st_size), 0);
        EXPECT_EQ(raised, 114) << text;
        EXPECT_EQ(ERROR_FatalFlag, 0) << "the program would have ended";
        EXPECT_EQ(text.rfind("FRAMESTORE : ", 0), 0u) << text;
        EXPECT_NE(text.find("(File too large)"), std::string::npos) << text;
        EXPECT_FALSE(MpIsTaskRunning(d.task));
        CheckClip(clip, bad);
        ExpectTheRecordersFrames(rec, clip);
        ClipRecord* again = LoadClip(1, 2);
        EXPECT_EQ(TransferReadFrames(EthernetModule, again, 0, 2, 2, 0, 381), 0) << d.workerError;
        CheckClip(again, 2);
        ReelsClear();
    }
}

// A finished transfer's words count its frames: one frame is said in the singular.
TEST_F(TransferTest, ADoneTransferSaysOneFrameInTheSingular) {
    simtest::Recorder rec("accom", 100, 10);
    Configure("ACCOM");
    TransferDevice& d = EthernetModule.device[0];
    d.transferStart = 20;
    const struct {
        int kind;
        int frames;
        const char* said; // the start of the words
    } cases[] = {
        {TRANSFER_KIND_LOAD, 1, "ETHERNET : 1 frame loaded from 127.0.0.1 into clip "},
        {TRANSFER_KIND_LOAD, 2, "ETHERNET : 2 frames loaded from 127.0.0.1 into clip "},
        {TRANSFER_KIND_SAVE, 1, "ETHERNET : 1 frame saved to 127.0.0.1 from frame 20"},
        {TRANSFER_KIND_SAVE, 2, "ETHERNET : 2 frames saved to 127.0.0.1 from frame 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ClipRecord* clip = MakeClip(0, c.frames);
        TransferSayDone(EthernetModule, d, clip, c.kind);
        EXPECT_EQ(std::string(MessageBuffer).rfind(c.said, 0), 0u) << MessageBuffer;
        ReelsClear();
    }
}

TEST_F(TransferTest, ExitWithABackgroundTransferAsksAndStopsOnConfirm) {
    platform::NetSetTimeout(500);
    simtest::Recorder rec("wsd", 300, 10);
    Configure("WSD");
    ClipRecord* source = MakeClip(0, 40);
    ASSERT_TRUE(rec.Control("stall 3"));
    TransferBackground(EthernetModule, TRANSFER_KIND_SAVE, source, 0, 40);
    confirmAnswer = 0;
    int refused = 0;
    try {
        TransferExitConfirm(EthernetModule);
    } catch (const ErrorJump& e) {
        refused = e.number;
    }
    EXPECT_EQ(refused, 10);
    EXPECT_TRUE(EthernetModule.device[0].backgroundRunning);
    confirmAnswer = 1;
    TransferExitConfirm(EthernetModule);
    EXPECT_FALSE(MpIsTaskRunning(EthernetModule.device[0].task));
    EXPECT_EQ(EthernetModule.device[0].backgroundKind, 0);
    EXPECT_EQ(DeviceCheckBusy("127.0.0.1"), 0);
}

// The record hook writes one frame where the device frame says; its name match is exact,
// while the find-by-name entry point ignores case.
TEST_F(TransferTest, TheRecordHookWritesAtTheDeviceFrame) {
    for (const Driver& drv : kDrivers) {
        SCOPED_TRACE(drv.protocol);
        simtest::Recorder rec(drv.personality, 200);
        Configure(drv.protocol, 200, 0, "localhost");
        std::vector<uint8_t> uyvy(kFrameBytesSize);
        for (size_t i = 0; i < uyvy.size(); ++i)
            uyvy[i] = uint8_t(i * 7 + 3);
        EthernetProcessRecord("localhost", 100, uyvy.data());
        const std::string stored =
            WireRows(rec.Frame(100, FrameBytes()), drv.personality[0] == 'q');
        EXPECT_EQ(stored, std::string(reinterpret_cast<char*>(uyvy.data()), uyvy.size()));
        int error = 0;
        try {
            EthernetProcessRecord("LocalHost", 100, uyvy.data());
        } catch (const ErrorJump& e) {
            error = e.number;
        }
        EXPECT_EQ(error, 245);
        EXPECT_EQ(EthernetGetId("LocalHost"), 0);
        TransferReset(EthernetModule);
    }
}

// Loads and saves that no driver can serve are refused before anything moves.
TEST_F(TransferTest, NoDeviceAndDriverlessProtocolsAreRefused) {
    Configure("ACCOM");
    ClipRecord* clip = LoadClip(0, 2);
    EthernetModule.current = EthernetModule.nullIndex;
    EXPECT_EQ(TransferReadFrames(EthernetModule, clip, 0, 2, 2, 0, 381), 245);
    EXPECT_EQ(TransferWriteFrames(EthernetModule, clip, 0, 2, 2, 0, 380), 245);

    ASSERT_EQ(TransferConfig(ScsiModule, "Scsi \"OSCON\", \"disk|/dev/null\", 1.0, 100, 0"), 1);
    TransferInitModule(ScsiModule);
    EXPECT_EQ(ScsiModule.count, 2);
    for (int i = 0; i < 2; ++i) {
        TransferSelectDevice(ScsiModule, i);
        EXPECT_EQ(TransferReadFrames(ScsiModule, clip, 0, 2, 2, 0, 393), 265);
    }
    int error = 0;
    try {
        ScsiProcessRecord("disk|/dev/null", 1, clip);
    } catch (const ErrorJump& e) {
        error = e.number;
    }
    EXPECT_EQ(error, 265);
    EXPECT_EQ(clip->Frames, 2);
}

TEST_F(TransferTest, ConfigurationRefusesTheTwentyFirstDeviceAndUnknownProtocols) {
    auto raised = [](const char* line) {
        try {
            TransferConfig(EthernetModule, line);
        } catch (const ErrorJump& e) {
            return e.number;
        }
        return 0;
    };
    EXPECT_EQ(raised("Ethernet \"SONY\", \"h\", 10, 0"), 247);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(raised("ethernet \"a66\", \"h\", 10, 0"), 0);
    EXPECT_EQ(raised("Ethernet \"A66\", \"h\", 10, 0"), 246);
    EXPECT_EQ(EthernetModule.count, 20);
    EXPECT_EQ(TransferConfig(EthernetModule, "Scsi \"A66\", \"h\", 1, 10, 0"), 0);
    ERROR_FatalFlag = 0;
}

// Selecting a device another owner holds is refused and the selection stays; the module's own
// fall-back when another owner takes its device.
TEST_F(TransferTest, SelectionOfABusyDevice) {
    ASSERT_EQ(TransferConfig(EthernetModule, "Ethernet \"ACCOM\", \"one\", 100, 5"), 1);
    ASSERT_EQ(TransferConfig(EthernetModule, "Ethernet \"WSD\", \"two\", 200, 10"), 1);
    TransferInitModule(EthernetModule);
    DeviceChecks.ethernet = EthernetCheckSelection;
    EXPECT_EQ(EthernetModule.startFrame->value, 5);
    EXPECT_EQ(EthernetModule.startFrame->maximum, 99);
    DeviceBusy("two", "VTR");
    int error = 0;
    try {
        TransferSelectDevice(EthernetModule, 1);
    } catch (const ErrorJump& e) {
        error = e.number;
    }
    EXPECT_EQ(error, 750);
    EXPECT_EQ(EthernetModule.current, 0);
    DeviceBusy("one", "Disk recorder");
    EXPECT_EQ(EthernetModule.current, EthernetModule.nullIndex);
    DeviceChecks.ethernet = nullptr;
    DeviceBusyClear();
}

} // namespace
