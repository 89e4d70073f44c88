// The login-service recorder driven as a VTR, against sim-recorder with a deck of its own: the
// driver's lines as the recorder logs them, capture through the recorder over each of its
// transfer paths in chunks of its edit area, print through it onto its deck's tape, and the
// ways they end early (refusals before anything is made, the recorder silent or gone, a frame
// cut short, an edit the recorder refuses).
#include "base/error.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "framestore/framerefs.h"
#include "platform/netlink.h"
#include "reels/roles.h"
#include "sim/ddrtest.h"
#include "sim/fsvoltest.h"
#include "sim/recordertest.h"
#include "sim/tapecode.h"
#include "sim/transfertest.h"
#include "tasks/mptest.h"
#include "video/busy.h"
#include "video/ddr.h"
#include "video/transfer.h"
#include "video/videosettings.h"
#include "video/vtrcapture.h"
#include "video/vtrddr.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace recordervtr {

using namespace transferclips;

constexpr int kPalFrame = 720 * 576 * 2;
constexpr int kDiskFrames = 160;
constexpr int kTapeStart = 90000; // 01:00:00:00
constexpr int kTapeLength = 400;
constexpr const char* kHost = "127.0.0.1";

// The transfer paths the recorder can be reached by, and what its log shows of a frame read.
struct Path {
    const char* name;
    simtest::Faces faces;
    std::regex frameRead;
};
const Path kLogin{"login", {}, std::regex(R"(< recv \d+)")};
const Path kWindow{
    "SCSI raw window", {false, true, false, 512, false}, std::regex(R"(C\d+ read \d+ 829952$)")};
const Path kPageBus{
    "page bus", {false, false, true, 512, false}, std::regex(R"(read 1658880 at frame)")};

// editOffset: the frames the recorder's edits run late by (the edit block's third word names
// them to the program).
simtest::DeckOptions TapeDeck(const testsupport::TempDir& dir, int editOffset = 0) {
    simtest::DeckOptions o;
    o.options = {
        "--deck-tape",   (dir.path() / "tape").string(), "--deck-start", std::to_string(kTapeStart),
        "--deck-length", std::to_string(kTapeLength),    "--gio-shared"};
    if (editOffset) {
        o.options.push_back("--deck-edit-offset");
        o.options.push_back(std::to_string(editOffset));
    }
    return o;
}

int Number(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return -1;
}

// The tape count the frame shows as its pixel code (-1 when none).
int CodeOf(const std::vector<uint8_t>& rgbBottomFirst) {
    const int w = FrameWidth, h = FrameHeight;
    return sim::TapeCodeFind(
        [&](int x, int y) {
            const uint8_t* p = &rgbBottomFirst[(size_t(h - 1 - y) * w + x) * 3];
            return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
        },
        w, h, nullptr, nullptr);
}

class RecorderVtrTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = new ClipStoreForTest(400);
        mp = new MpSession(2);
    }
    static void TearDownTestSuite() {
        delete mp;
        delete store;
    }
    void SetUp() override {
        VideoStandard = VIDEO_STANDARD_PAL;
        platform::NetSetTimeout(3000);
        TransferHooks = {};
        TransferHooks.confirm = [] { return 1; };
        DeviceBusyClear();
        VtrHooks.penDown = [] { return PenAt >= 0 && ++PenReads > PenAt ? 1 : 0; };
        PenAt = -1;
        PenReads = 0;
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        freeAtStart = getNbFreeFrames();
    }
    void TearDown() override {
        Forget();
        rec.reset();
        ReelsClear();
        VtrHooks.penDown = nullptr;
        VideoDevice = VIDEO_BOARD_0;
        EXPECT_EQ(platform::NetOpenCount(), 0) << "a connection was left open";
        EXPECT_EQ(getNbFreeFrames(), freeAtStart) << "frames were lost or kept";
        VideoStandard = VIDEO_STANDARD_NTSC;
    }

    // The recorder on the path's face with its deck, configured as the current VTR, as a disk
    // recorder with the edit block (start, capacity, option) and as a device of the path's
    // transfer module.
    // The VTR, the disk recorder and the transfer devices forgotten, the VTR logged out first.
    static void Forget() {
        if (VtrTotal) {
            VtrLocationProcess(2);
            VtrCloseCurrent();
        }
        VtrResetDefinitions();
        DdrResetDefinitions();
        for (TransferModule* m : {&EthernetModule, &ScsiModule, &GioModule}) {
            TransferUnInit(*m);
            TransferReset(*m);
        }
    }
    std::unique_ptr<simtest::Recorder>& Start(const Path& path, int editStart = 10,
                                              int capacity = 50, int option = 0,
                                              int recorderOffset = 0) {
        Forget();
        rec.reset(); // before the next one: the old one's end takes its ports away
        rec = std::make_unique<simtest::Recorder>("wsd", kDiskFrames, 0, path.faces,
                                                  TapeDeck(tapeDir, recorderOffset));
        EXPECT_TRUE(rec->ready());
        testing::internal::CaptureStdout();
        EXPECT_EQ(VtrConfig((std::string("Vtr WSD, Rec, , , , , \"") + kHost + "\"").c_str()), 1);
        VtrInit();
        simtest::DdrConfigure({"Ddr WSD, " + std::string(kHost) + ", 0, 1, 1, " +
                               std::to_string(kDiskFrames) + ", OFF, , , , " +
                               std::to_string(editStart) + ", " + std::to_string(capacity) + ", " +
                               std::to_string(option)});
        const std::string frames = std::to_string(kDiskFrames);
        if (path.faces.window) {
            ScsiConfig(("Scsi \"WSD\", \"" + std::string(kHost) + "|" + rec->window() +
                        "\", 1.0, " + frames + ", 0")
                           .c_str());
            ScsiInit();
        } else if (path.faces.gio) {
            GioConfig(("Gio \"WSD\", \"" + std::string(kHost) + "|" + rec->gio() + "\", " + frames +
                       ", 0")
                          .c_str());
            GioInit();
        } else {
            EthernetConfig(
                ("Ethernet \"WSD\", \"" + std::string(kHost) + "\", " + frames + ", 0").c_str());
            EthernetInit();
        }
        testing::internal::GetCapturedStdout();
        VideoDevice = VIDEO_BOARD_1;
        return rec;
    }

    // The recorder's log since mark as tokens: "E<n>" a range edit of n frames, "R<n>" a run of
    // n frame reads on the path, "L" a logout.
    static std::string Events(const simtest::Recorder& rec, size_t mark, const Path& path) {
        std::istringstream in(rec.log().substr(mark));
        std::string out, l;
        int run = 0;
        const std::regex edit(R"(< edit (\S+) (\S+) (\d+) 780)");
        auto flush = [&] {
            if (run) out += (out.empty() ? "R" : " R") + std::to_string(run);
            run = 0;
        };
        while (std::getline(in, l)) {
            std::smatch m;
            if (std::regex_search(l, path.frameRead)) {
                ++run;
            } else if (std::regex_search(l, m, edit)) {
                flush();
                out += (out.empty() ? "E" : " E") + m[3].str();
            }
        }
        flush();
        return out;
    }
    // The lines the driver sent the recorder since mark: its edit lines and the logouts of its
    // connections (the transfers' own connections left out).
    static std::vector<std::string> Lines(const simtest::Recorder& rec, size_t mark) {
        std::istringstream in(rec.log().substr(mark));
        std::vector<std::string> out;
        std::set<std::string> driver;
        const std::regex line(R"(^(C\d+) < (edit .*|logout)\\x0a \(\d+\)$)");
        std::string l;
        while (std::getline(in, l)) {
            std::smatch m;
            if (!std::regex_match(l, m, line)) continue;
            if (m[2].str() != "logout") driver.insert(m[1].str());
            if (driver.count(m[1].str())) out.push_back(m[2].str());
        }
        return out;
    }
    static void ExpectTapeCodes(const ClipRecord* clip, int first) {
        for (int k = 0; k < clip->Frames; ++k)
            EXPECT_EQ(CodeOf(ClipStoreForTest::Read(clip, k)), first + k) << "frame " << k;
    }
    // The clip as fsvol reads it beside the program: each frame the tape's from first on, and
    // the volume's free frames all those the clip does not hold.
    void ExpectReadBackByFsvol(const ClipRecord* clip, int first) const {
        const std::filesystem::path volume = store->home.path() / "framestore.vol";
        const testsupport::TempDir files;
        for (int k = 0; k < clip->Frames; ++k)
            EXPECT_EQ(CodeOf(fsvoltest::Frame(volume, clip->table[k].No, files)), first + k)
                << "frame " << k << " as fsvol reads it";
        EXPECT_EQ(fsvoltest::FreeFrames(volume), freeAtStart - clip->Frames);
    }
    // The page's play range: frames frames from the tape count from.
    static void SetPlayRange(int from, int frames) {
        VtrGroupSetFrames(VtrPlayIn, from);
        VtrGroupSetFrames(VtrPlayOut, from + frames);
    }
    // The deck's tape from count from holds the clip as ffmpeg converts it to 4:2:2, within 2
    // levels, and the frames either side are the tape's own, never written.
    void ExpectTapeHolds(const ClipRecord* clip, int from) const {
        std::string originals, laid;
        for (int i = 0; i < clip->Frames; ++i) {
            originals += TopFirst(ClipStoreForTest::Read(clip, i));
            laid += TapeFrame(from + i);
        }
        const testsupport::TempDir work;
        const std::string reference = Ffmpeg(originals, "rgb24", "uyvy422", clip->Frames, work);
        EXPECT_LE(MaxDifference(laid, reference), 2);
        for (const int count : {from - 1, from + clip->Frames})
            EXPECT_EQ(TapeFrame(count), std::string(kPalFrame, '\0')) << count;
    }
    std::string TapeFrame(int count) const {
        std::ifstream in(tapeDir.path() / "tape", std::ios::binary);
        std::string f(kPalFrame, '\0');
        in.seekg(std::streamoff(count - kTapeStart) * kPalFrame);
        in.read(f.data(), kPalFrame);
        return f;
    }

    static inline ClipStoreForTest* store = nullptr;
    static inline MpSession* mp = nullptr;
    static inline int PenAt = -1, PenReads = 0;
    testsupport::TempDir tapeDir;
    std::unique_ptr<simtest::Recorder> rec;
    int freeAtStart = 0;
};

VtrDriver* Driver() {
    return Vtr[VtrCurrent].driver;
}

TEST_F(RecorderVtrTest, TheDriversLinesAndTheEditBlocksArithmetic) {
    auto& rec = Start(kLogin);
    VtrDriver* d = Driver();
    ASSERT_NE(d, nullptr);
    struct Case {
        const char* what;
        std::function<void(int* block)> act;
        std::vector<std::string> lines;
        int block[3]; // before; the start and duration expected after are below
        int startAfter, durationAfter;
    };
    const Case cases[] = {
        {"jog 3",
         [&](int*) { d->Jog(d, 3); },
         {"edit jog +", "edit jog +", "edit jog +"},
         {},
         0,
         0},
        {"jog -2", [&](int*) { d->Jog(d, -2); }, {"edit jog -", "edit jog -"}, {}, 0, 0},
        {"jog 0", [&](int*) { d->Jog(d, 0); }, {}, {}, 0, 0},
        {"EE 1 twice", [&](int*) { d->TapeEE(d, 1), d->TapeEE(d, 1); }, {"edit bypass"}, {}, 0, 0},
        {"EE back to 0", [&](int*) { d->TapeEE(d, 0); }, {"edit bypass"}, {}, 0, 0},
        {"transport",
         [&](int*) { d->Play(d, 1), d->Stop(d), d->FastForward(d), d->Rewind(d), d->Pause(d); },
         {"edit play", "edit stop", "edit fstfwd", "edit rewind", "edit stop"},
         {},
         0,
         0},
        {"record a range",
         [&](int* b) { vtrWsdInputClip(d, 1, 0, 0, 0, b); },
         {"edit 01:00:00:02 100 50 780", "logout"},
         {100, 50, 2},
         100,
         50},
        {"record from zero",
         [&](int* b) { vtrWsdInputClip(d, 0, 0, 0, 0, b); },
         {},
         {100, 50, 2},
         100,
         50},
        {"lay a range",
         [&](int* b) { vtrWsdOutputClip(d, 1, 0, 0, 0, b); },
         {"edit 98 01:00:00:00 50 780", "logout"},
         {100, 50, 2},
         98,
         50},
        {"lay one frame",
         [&](int* b) { vtrWsdOutputClip(d, 1, 0, 0, 0, b); },
         {"edit 100 01:00:00:00 1 780", "logout"},
         {100, 1, 2},
         100,
         1},
        // From the disk's start the frames before the offset go one at a time, each at its
        // timecode, the rest as a range from two frames on.
        {"lay from the disk's start",
         [&](int* b) { vtrWsdOutputClip(d, 1, 0, 0, 0, b); },
         {"edit 0 01:00:00:00 1 780", "edit 1 01:00:00:01 1 780", "edit 0 01:00:00:02 48 780",
          "logout"},
         {0, 50, 2},
         0,
         48},
        {"lay one frame from the disk's start",
         [&](int* b) { vtrWsdOutputClip(d, 1, 0, 0, 0, b); },
         {"edit 0 01:00:00:00 1 780", "logout"},
         {0, 1, 2},
         0,
         1},
        {"lay no more frames than the offset from the disk's start",
         [&](int* b) { vtrWsdOutputClip(d, 1, 0, 0, 0, b); },
         {"edit 0 01:00:00:00 1 780", "edit 1 01:00:00:01 1 780", "logout"},
         {0, 2, 2},
         0,
         2},
    };
    for (const Case& c : cases) {
        const size_t mark = rec->log().size();
        int block[3] = {c.block[0], c.block[1], c.block[2]};
        if (std::string(c.what) == "record from zero") {
            // A timecode of zero is sent as it is (the tape starts later: refused, see below).
            EXPECT_EQ(Number([&] { c.act(block); }), 221) << ErrorLastText();
            EXPECT_EQ(Lines(*rec, mark),
                      (std::vector<std::string>{"edit 00:00:00:00 100 50 780", "logout"}));
            continue;
        }
        c.act(block);
        // The recorder answers each line before the next goes: the log is complete.
        EXPECT_EQ(Lines(*rec, mark), c.lines) << c.what;
        if (c.block[1]) {
            EXPECT_EQ(block[0], c.startAfter) << c.what;
            EXPECT_EQ(block[1], c.durationAfter) << c.what;
            EXPECT_EQ(d->fd, -1) << c.what << ": a range edit ends with a logout";
        }
    }
    // A cue sends nothing and ends only at a pen press (the position never changes); the pause
    // after the press stops the deck.
    const size_t mark = rec->log().size();
    PenAt = 20;
    EXPECT_EQ(VtrCueTo(1, 0, 0, 10, 0), 1);
    EXPECT_GT(PenReads, PenAt);
    EXPECT_EQ(Lines(*rec, mark), std::vector<std::string>{"edit stop"});
    // Location and status requests change nothing.
    VtrHours = 7;
    VtrStatus = 0x1234;
    VtrLocationRequest(1);
    VtrStatusRequest();
    EXPECT_EQ(VtrHours, 7);
    EXPECT_EQ(VtrStatus, 0x1234u);
}

TEST_F(RecorderVtrTest, LocationStartsLogInAgainWithNoFileAndRepliesAreBounded) {
    auto& rec = Start(kLogin);
    VtrDriver* d = Driver();
    std::filesystem::remove("/tmp/.vtrWsd");
    const auto signOns = [&] {
        const std::string l = rec->log();
        size_t n = 0;
        for (size_t at = 0; (at = l.find("< \\x00ddr\\x00ddr\\x00vt100", at)) != std::string::npos;
             ++at)
            ++n;
        return n;
    };
    const size_t before = signOns();
    VtrLocationProcess(0);
    VtrLocationProcess(1);
    VtrLocationProcess(0);
    EXPECT_EQ(signOns(), before + 2) << "each start logs in again";
    EXPECT_FALSE(MpIsTaskRunning(d->task)) << "the location task ends at once";
    EXPECT_FALSE(std::filesystem::exists("/tmp/.vtrWsd")) << "the lock is in the program";
    // A reply longer than the buffer is cut at 127 characters and ended.
    ASSERT_TRUE(rec->Control("long 0"));
    VtrPlay();
    const char* reply = vtrWsdLastReply(d);
    EXPECT_GT(std::strlen(reply), 3u);
    EXPECT_LE(std::strlen(reply), 127u);
    VtrLocationProcess(2);
}

// Capture through the recorder over each path: shorter than the edit area, one one-frame edit,
// one chunk edit and one transfer; two and a half edit areas, three transfers with one-frame
// edits between them. The clip's timecode is the in point, frame k is tape frame in + k.
class RecorderCaptureTest : public RecorderVtrTest, public ::testing::WithParamInterface<Path> {};

TEST_P(RecorderCaptureTest, GoesInChunksOfTheEditArea) {
    const Path& path = GetParam();
    auto& rec = Start(path);
    const int in = kTapeStart + 100; // 01:00:04:00
    struct Case {
        int duration;
        const char* events;
    };
    for (const Case& c : {Case{30, "E1 E30 R30"}, Case{125, "E1 E50 R50 E1 E50 R50 E1 E25 R25"}}) {
        const size_t mark = rec->log().size();
        ClipRecord* clip = VtrCapture(1, 0, 4, 0, c.duration, 1);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(Events(*rec, mark, path), c.events) << path.name << " " << c.duration;
        ASSERT_NO_FATAL_FAILURE(CheckClip(clip, c.duration));
        ExpectTapeCodes(clip, in);
        if (c.duration == 30) ExpectReadBackByFsvol(clip, in);
        EXPECT_EQ(std::vector<int>(clip->table[0].tc, clip->table[0].tc + 4),
                  (std::vector<int>{1, 0, 4, 0}));
        EXPECT_NE(IsVolumeLock(), int(getpid()));
        short reel, pos;
        ASSERT_TRUE(ReelFindClip(clip, &reel, &pos));
        ClipDelete(reel, pos);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RecorderCaptureTest, ::testing::Values(kLogin, kWindow, kPageBus),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(RecorderVtrTest, RefusalsComeBeforeAnythingIsMade) {
    struct Case {
        int start, capacity;
        bool path;
        int duration;
        int error;
    };
    const Case cases[] = {
        {-1, 50, true, 10, 211},  {10, -1, true, 10, 212}, {10, 0, true, 10, 212},
        {10, 50, false, 10, 222}, {10, 50, true, -1, 209}, {10, 50, true, 0, 210},
    };
    for (const Case& c : cases) {
        auto& rec = Start(kLogin, c.start, c.capacity);
        if (!c.path) {
            TransferUnInit(EthernetModule);
            TransferReset(EthernetModule);
        }
        const size_t mark = rec->log().size();
        const size_t clips = Clip[0].size();
        EXPECT_EQ(Number([&] { VtrCapture(1, 0, 4, 0, c.duration, 1); }), c.error);
        EXPECT_EQ(Clip[0].size(), clips);
        EXPECT_EQ(Events(*rec, mark, kLogin), "") << "nothing was sent";
    }
}

// A recorder whose host does not resolve: each capture and the print are refused with the host
// error naming it, before a clip is made or anything is asked of the recorder (the print's first
// write ran the transfer and told the lookup as a transfer ended early).
TEST_F(RecorderVtrTest, AHostThatDoesNotResolveIsRefusedBeforeAnythingIsMade) {
    constexpr const char* kNoHost = "no-such-recorder.invalid";
    Forget();
    testing::internal::CaptureStdout();
    EXPECT_EQ(VtrConfig((std::string("Vtr WSD, Rec, , , , , \"") + kNoHost + "\"").c_str()), 1);
    VtrInit();
    simtest::DdrConfigure({"Ddr WSD, " + std::string(kNoHost) + ", 0, 1, 1, " +
                           std::to_string(kDiskFrames) + ", OFF, , , , 10, 50, 0"});
    EthernetConfig(("Ethernet \"WSD\", \"" + std::string(kNoHost) + "\", " +
                    std::to_string(kDiskFrames) + ", 0")
                       .c_str());
    EthernetInit();
    testing::internal::GetCapturedStdout();
    VideoDevice = VIDEO_BOARD_1;
    ClipRecord* front = MakeClip(0, 20);
    RoleSet(ROLE_FRONT, 0, 0, 0);
    SetPlayRange(kTapeStart + 50, 20);
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"programmatic capture", [] { VtrWsdCapture(1, 0, 4, 0, 30, 1); }},
        {"the page's capture", [] { VtrWsdCapture(1, 0, 4, 0, 30, 0); }},
        {"print", [] { VtrOutputEdit(); }},
    };
    for (const auto& c : cases) {
        const int free = getNbFreeFrames();
        EXPECT_EQ(Number(c.run), 252) << c.what << ": " << ErrorLastText();
        EXPECT_EQ(std::string(ErrorLastText()),
                  std::string("NETWORK : Host ") + kNoHost + " not found")
            << c.what;
        ASSERT_EQ(Clip[0].size(), 1u) << c.what << ": a clip was left";
        EXPECT_EQ(Clip[0].front(), front) << c.what;
        EXPECT_EQ(getNbFreeFrames(), free) << c.what;
        EXPECT_NE(IsVolumeLock(), int(getpid())) << c.what;
    }
    ReelsClear();
}

// Faults in the middle of a capture: each ends with an error that names the recorder; the
// programmatic capture leaves no clip, the page's keeps the frames transferred, centred, with
// the in point as its timecode.
TEST_F(RecorderVtrTest, FaultsInTheMiddleOfACapture) {
    struct Case {
        const char* what;
        const Path* path;
        const char* fault; // "" none: the capture starts too near the tape's end
        int error;         // 0: the module's own number, not checked
        int kept;          // at least these frames the page's capture keeps
    };
    const Case cases[] = {
        {"recorder silent", &kLogin, "mute 2", ETIMEDOUT, 50},
        {"connection dropped", &kLogin, "hangup 3", ECONNRESET, 50},
        {"edit refused", &kLogin, "", 221, 0},
        {"frame cut short (login)", &kLogin, "close-mid 60", 253, 50},
        {"frame cut short (window)", &kWindow, "short 60", 0, 50},
        {"line dropped (page bus)", &kPageBus, "drop 60", 0, 50},
        {"pen after the first chunk", &kLogin, "pen", 205, 50},
    };
    // The time-out stays the fixture's generous one: a shorter one ends the silent row's capture
    // before its first chunk lands when the machine is loaded, and it is reached only there.
    for (const Case& c : cases) {
        for (const int deleteOnFailure : {1, 0}) {
            auto& rec = Start(*c.path);
            const bool nearEnd = !*c.fault;
            if (std::string(c.fault) == "pen") {
                PenAt = 2; // the edits' checks, then the first transfer's
                PenReads = 0;
            } else if (!nearEnd) {
                ASSERT_TRUE(rec->Control(c.fault)) << c.what;
            }
            // Near the end the first chunk's edit runs past the tape: the recorder refuses it.
            const int seconds = nearEnd ? 15 : 4, duration = nearEnd ? 60 : 125;
            const size_t clips = Clip[0].size();
            const int error =
                Number([&] { VtrWsdCapture(1, 0, seconds, 0, duration, deleteOnFailure); });
            const std::string text = ErrorLastText();
            if (c.error) {
                EXPECT_EQ(error, c.error) << c.what << ": " << text;
            }
            EXPECT_NE(error, -1) << c.what << ": the capture ended with an error";
            if (c.error && c.error != 205) {
                EXPECT_NE(text.find(kHost), std::string::npos) << c.what << ": " << text;
            }
            PenAt = -1;
            if (deleteOnFailure || !c.kept) {
                EXPECT_EQ(Clip[0].size(), clips) << c.what << ": the clip is deleted";
            } else {
                ASSERT_EQ(Clip[0].size(), clips + 1) << c.what;
                ClipRecord* clip = Clip[0].back();
                EXPECT_GE(clip->Frames, c.kept) << c.what;
                EXPECT_LT(clip->Frames, duration) << c.what;
                ASSERT_NO_FATAL_FAILURE(CheckClip(clip, clip->Frames));
                ExpectTapeCodes(clip, kTapeStart + seconds * 25);
                EXPECT_EQ(clip->table[0].tc[2], seconds) << c.what << ": the in point";
                short reel, pos;
                ASSERT_TRUE(ReelFindClip(clip, &reel, &pos));
                EXPECT_EQ(Reel[reel].centreClip, pos) << c.what << ": the reel is centred on it";
                ClipDelete(reel, pos);
            }
            EXPECT_NE(IsVolumeLock(), int(getpid()));
            rec->Control("clear");
        }
    }
}

// Print through the recorder: a 120-frame clip through an edit area of 50 goes in three
// chunks, and the deck's tape then holds the clip from the play-in point, as ffmpeg converts
// it to 4:2:2 within 2 levels.
TEST_F(RecorderVtrTest, PrintGoesInChunksOntoTheDecksTape) {
    auto& rec = Start(kLogin);
    ClipRecord* clip = MakeClip(0, 120);
    RoleSet(ROLE_FRONT, 0, 0, 0);
    VtrPlayIn.hours().value = 1;
    VtrPlayIn.minutes().value = 0;
    VtrPlayIn.seconds().value = 2;
    VtrPlayIn.frames().value = 0;
    VtrPlayOut.hours().value = 1;
    VtrPlayOut.minutes().value = 0;
    VtrPlayOut.seconds().value = 6;
    VtrPlayOut.frames().value = 20;
    const size_t mark = rec->log().size();
    VtrOutputEdit();
    const std::vector<std::string> lines = Lines(*rec, mark);
    const std::vector<std::string> expected = {
        "edit 10 01:00:02:00 1 780", "logout", "edit 10 01:00:02:00 50 780", "logout",
        "edit 10 01:00:04:00 1 780", "logout", "edit 10 01:00:04:00 50 780", "logout",
        "edit 10 01:00:06:00 1 780", "logout", "edit 10 01:00:06:00 20 780", "logout"};
    EXPECT_EQ(lines, expected);
    ExpectTapeHolds(clip, kTapeStart + 50);

    // A print longer than the clip sends nothing.
    VtrPlayOut.seconds().value = 7;
    const size_t again = rec->log().size();
    EXPECT_EQ(Number([] { VtrOutputEdit(); }), 216);
    EXPECT_TRUE(Lines(*rec, again).empty());
}

} // namespace recordervtr

namespace recordervtr {

// Faults in the middle of a print: each ends it with an error naming the recorder, and no lay
// follows the failure.
TEST_F(RecorderVtrTest, FaultsInTheMiddleOfAPrint) {
    struct Case {
        const char* what;
        const char* fault; // "": the lay runs past the tape's end
        int error;
    };
    const Case cases[] = {
        {"recorder silent", "mute 1", ETIMEDOUT},
        {"connection dropped", "hangup 0", ECONNRESET},
        {"frame cut short", "close-mid 10", 254},
        {"lay refused", "", 221},
    };
    // The fixture's generous time-out: reached only by the silent recorder.
    for (const Case& c : cases) {
        auto& rec = Start(kLogin);
        MakeClip(0, 20);
        RoleSet(ROLE_FRONT, 0, 0, 0);
        const bool nearEnd = !*c.fault;
        const int in = nearEnd ? 385 : 50; // frames after 01:00:00:00
        VtrPlayIn.hours().value = VtrPlayOut.hours().value = 1;
        VtrPlayIn.minutes().value = VtrPlayOut.minutes().value = 0;
        VtrPlayIn.seconds().value = in / 25;
        VtrPlayIn.frames().value = in % 25;
        VtrPlayOut.seconds().value = (in + 20) / 25;
        VtrPlayOut.frames().value = (in + 20) % 25;
        if (!nearEnd) {
            ASSERT_TRUE(rec->Control(c.fault)) << c.what;
        }
        const size_t mark = rec->log().size();
        EXPECT_EQ(Number([] { VtrOutputEdit(); }), c.error) << c.what << ": " << ErrorLastText();
        EXPECT_NE(std::string(ErrorLastText()).find(kHost), std::string::npos) << c.what;
        if (c.error == 254) {
            // How many frames of the clip reached the recorder, over the chunks before.
            const std::string text = ErrorLastText();
            const size_t at = text.find("; ");
            int reached = -1, asked = -1;
            ASSERT_NE(at, std::string::npos) << text;
            ASSERT_EQ(std::sscanf(text.c_str() + at, "; %d of %d frames reached it", &reached,
                                  &asked),
                      2)
                << text;
            EXPECT_EQ(asked, 20) << text;
            EXPECT_GE(reached, 9) << text;
            EXPECT_LE(reached, 10) << text;
        }
        const std::vector<std::string> lines = Lines(*rec, mark);
        const size_t lays =
            size_t(std::count_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("edit ", 0) == 0; }));
        EXPECT_LE(lays, 2u) << c.what << ": nothing after the failure";
        rec->Control("clear");
        ReelsClear();
    }
}

} // namespace recordervtr

namespace recordervtr {

// A recorder whose edits run two frames late, its edit block's third word saying so: the
// program's record lines ask two frames on and its lay lines start two frames back, and the
// frames still land where the timecodes say, on the disk and on the tape, over several chunks.
TEST_F(RecorderVtrTest, AnEditOffsetIsMadeGoodBothWays) {
    auto& rec = Start(kLogin, 10, 50, 2, 2);
    const size_t mark = rec->log().size();
    ClipRecord* clip = VtrCapture(1, 0, 4, 0, 125, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(Lines(*rec, mark).front(), "edit 01:00:04:02 10 1 780");
    ASSERT_NO_FATAL_FAILURE(CheckClip(clip, 125));
    ExpectTapeCodes(clip, kTapeStart + 100);
    short reel, pos;
    ASSERT_TRUE(ReelFindClip(clip, &reel, &pos));
    ClipDelete(reel, pos);

    ClipRecord* printed = MakeClip(0, 120);
    RoleSet(ROLE_FRONT, 0, 0, 0);
    SetPlayRange(kTapeStart + 50, 120);
    const size_t again = rec->log().size();
    VtrOutputEdit();
    const std::vector<std::string> lines = Lines(*rec, again);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "edit 8 01:00:02:00 50 780") << "the lay starts two frames back";
    ExpectTapeHolds(printed, kTapeStart + 50);
}

// The same recorder with its edit area at the disk's start: a lay from there cannot reach
// the frames before the offset as a range, so they go one at a time, and a chunk of a single
// frame is laid as it is. A 101-frame print in chunks of 50, 50 and 1 lies on the tape whole,
// every frame where its timecode says.
TEST_F(RecorderVtrTest, APrintFromTheDisksStartLaysEveryFrameWhereItsTimecodeSays) {
    auto& rec = Start(kLogin, 0, 50, 2, 2);
    ClipRecord* printed = MakeClip(0, 101);
    RoleSet(ROLE_FRONT, 0, 0, 0);
    SetPlayRange(kTapeStart + 50, 101);
    const size_t mark = rec->log().size();
    ASSERT_EQ(Number([] { VtrOutputEdit(); }), -1) << ErrorLastText();
    const std::vector<std::string> lines = Lines(*rec, mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "edit 0 01:00:06:00 1 780"), lines.end())
        << "the last chunk's single frame, at its timecode";
    for (const std::string& l : lines)
        EXPECT_EQ(l.find(" -"), std::string::npos) << l;
    ExpectTapeHolds(printed, kTapeStart + 50);
    // The message line ends the job, not on the last chunk's progress text.
    EXPECT_STREQ(MessageBuffer, "VTR : Print finished: 101 frames through the disk recorder "
                                "127.0.0.1");
}

// A programmatic capture into the destination clip that exists: the clip keeps its place and
// its framestore frames, which now hold the tape's frames; no frame is taken or freed. When the
// recorder fails in the middle, the caller gets no clip and every frame is free again.
TEST_F(RecorderVtrTest, ACaptureIntoTheDestinationClipOverwritesItsFrames) {
    for (const bool fails : {false, true}) {
        auto& rec = Start(kLogin);
        ClipRecord* clip = MakeClip(0, 60);
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 0, 0, 0));
        std::vector<int> frames;
        for (int k = 0; k < clip->Frames; ++k)
            frames.push_back(clip->table[k].No);
        const int free = getNbFreeFrames();
        if (fails) {
            // Only the silent recorder's wait is cut short: the capture that works keeps the
            // usual time-out, which a loaded machine's replies can need.
            platform::NetSetTimeout(300);
            ASSERT_TRUE(rec->Control("mute 2"));
        }
        ClipRecord* got = nullptr;
        const int error = Number([&] { got = VtrCapture(1, 0, 4, 0, 60, 0); });
        if (fails) {
            EXPECT_EQ(error, ETIMEDOUT) << ErrorLastText();
            EXPECT_TRUE(Clip[0].empty()) << "the caller's capture leaves no clip";
            rec->Control("clear");
            continue;
        }
        ASSERT_EQ(error, -1) << ErrorLastText();
        EXPECT_EQ(got, clip);
        ASSERT_EQ(Clip[0].size(), 1u) << "no clip beside it";
        std::vector<int> after;
        for (int k = 0; k < clip->Frames; ++k)
            after.push_back(clip->table[k].No);
        EXPECT_EQ(after, frames) << "the clip's own frames, overwritten";
        EXPECT_EQ(getNbFreeFrames(), free);
        ASSERT_NO_FATAL_FAILURE(CheckClip(clip, 60));
        ExpectTapeCodes(clip, kTapeStart + 100);
        ExpectReadBackByFsvol(clip, kTapeStart + 100);
        EXPECT_EQ(std::vector<int>(clip->table[0].tc, clip->table[0].tc + 4),
                  (std::vector<int>{1, 0, 4, 0}));
        ReelsClear();
    }
}

} // namespace recordervtr
