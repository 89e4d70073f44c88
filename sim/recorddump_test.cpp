// Dumps between clips and a disk recorder through boards 1 and 2 of the software board, against
// the text-line recorder of sim-recorder: its video input is the board's output cable and its
// output the board's input cable, both on the program's frame clock in real time. Dump out
// records each frame the board puts out and loops over them at the end; dump in steps the
// recorder and captures each of its frames into a new clip. The pictures are checked against
// ffmpeg's conversions between RGB and 4:2:2.
#include "base/error.h"
#include "base/videostandard.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "framestore/framerefs.h"
#include "platform/frameclock.h"
#include "platform/videoboard.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "sim/ddrtest.h"
#include "sim/fsvoltest.h"
#include "sim/recordertest.h"
#include "tasks/mp.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"
#include "video/boardhooks.h"
#include "video/ddr.h"
#include "video/galileo.h"
#include "video/impactboard.h"
#include "video/netdrivers.h"
#include "video/record.h"
#include "video/videosettings.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace recorddumptest {

constexpr int W = 720, H = 576;
constexpr size_t kUyvy = size_t(W) * H * 2;

int Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return -1;
}

// A flat colour of its own for every frame, with a gentle slope across, so that 4:2:2's shared
// colour samples lose nothing worth a level.
std::vector<uint8_t> Smooth(int seed) {
    std::vector<uint8_t> p(std::max(FrameBufferSize, size_t(W) * H * 3));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* px = &p[(size_t(y) * W + x) * 3];
            px[0] = uint8_t(30 + 9 * seed + x / 48);
            px[1] = uint8_t(200 - 7 * seed);
            px[2] = uint8_t(60 + 5 * seed + y / 64);
        }
    return p;
}

ClipRecord* SmoothClip(int n) {
    ClipRecord* c = ReelAllocateClip(0, 0, -1);
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> f = Smooth(i);
        const int frame = allocFreeFrame();
        WriteFrame(frame, f.data());
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = frame;
    }
    return c;
}

// ffmpeg converting raw frames of one pixel format into another, all frames in one file.
std::string Ffmpeg(const std::string& in, const char* from, const char* to) {
    testsupport::TempDir dir;
    const auto src = dir.path() / "in", dst = dir.path() / "out";
    std::ofstream(src, std::ios::binary) << in;
    const std::string c =
        std::string("ffmpeg -v error -sws_flags bilinear+accurate_rnd+full_chroma_int -f rawvideo "
                    "-pix_fmt ") +
        from + " -s 720x576 -i '" + src.string() + "' -f rawvideo -pix_fmt " + to + " -y '" +
        dst.string() + "'";
    if (std::system(c.c_str()) != 0) return "";
    return testsupport::ReadFile(dst);
}

// A framestore frame (rows bottom first) as rows top first.
// (Only the picture: the framestore's buffers hold more after it.)
std::string TopFirst(const std::vector<uint8_t>& rgb) {
    std::string out(size_t(W) * H * 3, '\0');
    for (int y = 0; y < H; ++y)
        std::memcpy(&out[size_t(y) * W * 3], &rgb[size_t(H - 1 - y) * W * 3], size_t(W) * 3);
    return out;
}

int MaxDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 999;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    return worst;
}

// Lines the recorder received on its serial line.
std::vector<std::string> Commands(const simtest::Recorder& rec) {
    std::vector<std::string> out;
    std::istringstream in(rec.log());
    for (std::string l; std::getline(in, l);)
        if (l.rfind("C0 L < ", 0) == 0) {
            std::string c = l.substr(7);
            if (c.size() >= 4 && c.compare(c.size() - 4, 4, "\\x0d") == 0) c.resize(c.size() - 4);
            out.push_back(c);
        }
    return out;
}

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

// Every frame of every clip on the reels is in one clip only.
bool NoFrameTwice() {
    std::set<int> seen;
    for (int r = 0; r < REEL_OFF_DESKTOP; ++r)
        for (ClipRecord* c : Clip[r])
            for (int i = 0; i < c->Frames; ++i)
                if (c->table[i].No > 9 && !seen.insert(c->table[i].No).second) return false;
    return true;
}

class DumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        run = store.home.path() / "run";
        std::filesystem::create_directories(run);
        setenv("ZINTH_FRAME_CLOCK", (run / "frameclock").c_str(), 1);
        // The program's clock is opened once a process: a test after another would keep the
        // one before's, whose count runs ahead of this recorder's, and the board would wait
        // for frames this recorder stamps seconds later.
        std::string why;
        ASSERT_TRUE(platform::ProgramFrameClock().Open((run / "frameclock").string(), &why)) << why;
        platform::ProgramFrameClock().SetStepped(false);
        VideoBoardSetup setup;
        setup.cableDir = run.string();
        VideoBoardConfigure(setup);
        VideoBoardSetReachable(true);
        VideoStandard = VIDEO_STANDARD_PAL;
        VideoDevice = VIDEO_BOARD_2;
        VideoInputFormat = VideoOutputFormat = 9; // SERIAL1
        VideoInSync = VideoOutSync = 0;
        VideoFieldDominance = 0;
        VideoWidth = W;
        VideoHeight = H;
        ClrSetDepth(8, 0);
        RecordResetPage();
        EnableVideoDumpMenu();
        RecordHooks = {};
        VideoBoardHooks = {};
        VideoBoardHooks.recordFrames = [](int n) { DdrRecordFrames(n); };
        freeAtStart = getNbFreeFrames();
    }
    // The text-line recorder (a65) or the packet recorder (a60) on the board's cables; baud:
    // the text-line recorder's line speed (0: its own, 9600).
    void StartRecorder(int frames, int videoOut = 1, const std::string& family = "a65",
                       unsigned baud = 0) {
        rec = std::make_unique<simtest::Recorder>(
            family, frames, 0, simtest::Faces{},
            simtest::DeckOptions{true,
                                 baud,
                                 1.6,
                                 {"--clock", (run / "frameclock").string(), "--video-in",
                                  VideoBoardCablePath(false, videoOut), "--video-out",
                                  VideoBoardCablePath(true, 1)}});
        ASSERT_TRUE(rec->ready());
        simtest::DdrConfigure({(family == "a60" ? "Ddr A60, " : "Ddr A65, ") + rec->line() +
                               (family == "a60" ? ", 0, 1, 1, " : ", 0, 1.6, 1, ") +
                               std::to_string(frames) +
                               (baud ? ", , , , , , , , " + std::to_string(baud) : "")});
        ASSERT_TRUE(DdrValid());
        // On a slow line the set-up's lines are still on their way when the configuration is
        // done: the recorder has them all before a dump starts, as it would have long before
        // an operator came to the Record page.
        if (family == "a65") {
            for (int i = 0; i < 1000 && Count(Commands(*rec), "unfreeze") == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(Count(Commands(*rec), "unfreeze"), 1) << "the set-up's last line";
        }
    }
    // The login-service recorder on the board's cables, holding frames, configured as holding
    // configured (its controller takes the configuration's word for it).
    void StartLoginRecorder(int frames, int configured) {
        rec = std::make_unique<simtest::Recorder>(
            "wsd", frames, 0, simtest::Faces{},
            simtest::DeckOptions{false,
                                 0,
                                 0,
                                 {"--clock", (run / "frameclock").string(), "--video-in",
                                  VideoBoardCablePath(false, 1), "--video-out",
                                  VideoBoardCablePath(true, 1)}});
        ASSERT_TRUE(rec->ready());
        simtest::DdrConfigure({"Ddr WSD, 127.0.0.1, 0, 1, 1, " + std::to_string(configured)});
        ASSERT_TRUE(DdrValid());
    }
    void TearDown() override {
        if (HasFailure() && rec) std::printf("recorder log:\n%s\n", rec->log().c_str());
        EXPECT_EQ(DumpInProgress.load(), 0);
        EXPECT_TRUE(NoFrameTwice());
        VideoImpactShutdown();
        UnInitVideoGalileo();
        DdrResetDefinitions();
        RecordResetPage();
        VideoDevice = VIDEO_BOARD_0;
        VideoInputFormat = VideoOutputFormat = 6;
        VideoBoardConfigure(VideoBoardSetup{});
        unsetenv("ZINTH_FRAME_CLOCK");
    }
    // The recorder's frames first .. first + n - 1 as it holds them (4:2:2, rows top first).
    std::string RecorderFrames(int first, int n) const {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += rec->Frame(first + i, int(kUyvy));
        return out;
    }
    // The recorder holds the clip's first n frames from first on, within 2 levels of ffmpeg's
    // 4:2:2 conversion.
    void ExpectRecorderHolds(ClipRecord* clip, int first, int n) const {
        std::string clipFrames;
        for (int i = 0; i < n; ++i)
            clipFrames += TopFirst(ClipStoreForTest::Read(clip, i));
        const std::string expected = Ffmpeg(clipFrames, "rgb24", "uyvy422");
        ASSERT_FALSE(expected.empty()) << "ffmpeg did not convert";
        EXPECT_LE(MaxDifference(RecorderFrames(first, n), expected), 2);
    }
    ClipStoreForTest store{300};
    MpSession session{2};
    std::filesystem::path run;
    std::unique_ptr<simtest::Recorder> rec;
    int freeAtStart = 0;
};

TEST_F(DumpTest, BoardTwoRecordsEachFrameAndLoopsOverThemAtTheEnd) {
    StartRecorder(200);
    ClipRecord* clip = SmoothClip(20);
    DdrRecordStartFrameNumeric.value = 100;
    ASSERT_EQ(Raised([&] { DumpClipOutOf(clip); }), -1) << ErrorLastText();
    const std::vector<std::string> sent = Commands(*rec);
    EXPECT_EQ(Count(sent, "record 1"), 20); // one from each frame the board put out
    EXPECT_EQ(Count(sent, "mkloop 100 119"), 1);
    // The recorder moves on with each frame it records: it is sent to the first frame only
    // (after its controller's set-up line "goto 0").
    EXPECT_EQ(Count(sent, "goto "), 2);
    EXPECT_EQ(Count(sent, "goto 100"), 1);
    ExpectRecorderHolds(clip, 100, 20);
}

TEST_F(DumpTest, BoardOneRecordsThePendingFrameBeforeEachNext) {
    VideoDevice = VIDEO_BOARD_1;
    StartRecorder(200, 2);
    InitVideoGalileo();
    ClipRecord* clip = SmoothClip(20);
    DdrRecordStartFrameNumeric.value = 10;
    ASSERT_EQ(Raised([&] { DumpClipOutOf(clip); }), -1) << ErrorLastText();
    const std::vector<std::string> sent = Commands(*rec);
    // One for each frame as it stands on the board's output, then the loop over them.
    std::vector<std::string> records;
    for (const std::string& l : sent)
        if (l.rfind("record", 0) == 0 || l.rfind("mkloop", 0) == 0) records.push_back(l);
    ASSERT_EQ(records.size(), 21u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(records[size_t(i)], "record 1") << i;
    EXPECT_EQ(records[20], "mkloop 10 29");
    EXPECT_EQ(Count(sent, "goto "), 2); // the set-up's "goto 0" and the first frame's
    EXPECT_EQ(Count(sent, "goto 10"), 1);
    // Each frame where the one before ended, and none taken by the recorder after the next
    // frame had replaced it on the output.
    ExpectRecorderHolds(clip, 10, 20);
}

// On a slow line the recorder hears each record more than a frame after it was sent: the frame
// it was told to record must still be on the board's output by then, whichever board puts it
// out.
TEST_F(DumpTest, OnASlowLineEachBoardKeepsAFrameOutUntilTheRecorderHasHeardItsRecord) {
    struct Case {
        int board;
        int recorderVideoIn;
    } cases[] = {{VIDEO_BOARD_2, 1}, {VIDEO_BOARD_1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board));
        VideoDevice = c.board;
        rec.reset();
        StartRecorder(200, c.recorderVideoIn, "a65", 1200);
        if (c.board == VIDEO_BOARD_1) InitVideoGalileo();
        ClipRecord* clip = SmoothClip(8);
        DdrRecordStartFrameNumeric.value = 100;
        ASSERT_EQ(Raised([&] { DumpClipOutOf(clip); }), -1) << ErrorLastText();
        EXPECT_EQ(Count(Commands(*rec), "record 1"), 8);
        ExpectRecorderHolds(clip, 100, 8);
    }
}

TEST_F(DumpTest, DumpInMakesAClipOfTheRecordersFramesWithTimecodesFromZero) {
    std::string frames;
    for (int k = 0; k < 10; ++k)
        frames += TopFirst(Smooth(k)).substr(0, size_t(W) * H * 3);
    const std::string uyvy = Ffmpeg(frames, "rgb24", "uyvy422");
    ASSERT_FALSE(uyvy.empty());
    const std::string rgb = Ffmpeg(uyvy, "uyvy422", "rgb24");
    ASSERT_FALSE(rgb.empty());
    // Board 2's task steps the recorder after each capture; board 1's main loop steps it as it
    // takes each frame. On a slow line the recorder hears each step more than a frame after it
    // was sent, and a capture that did not wait for it would take the frame before.
    struct Case {
        int board;
        int recorderVideoIn;
        unsigned baud;
    } cases[] = {{VIDEO_BOARD_2, 1, 0}, {VIDEO_BOARD_2, 1, 1200}, {VIDEO_BOARD_1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + " at " + std::to_string(c.baud));
        VideoDevice = c.board;
        rec.reset();
        StartRecorder(200, c.recorderVideoIn, "a65", c.baud);
        if (c.board == VIDEO_BOARD_1) InitVideoGalileo();
        for (int k = 0; k < 10; ++k)
            rec->SetFrame(50 + k, uyvy.substr(size_t(k) * kUyvy, kUyvy));
        DumpClipInFrameNumeric.value = 50;
        DumpClipInFramesNumeric.value = 10;
        const int free = getNbFreeFrames();
        ClipRecord* clip = nullptr;
        ASSERT_EQ(Raised([&] { clip = DumpClipInTo(1, -1); }), -1) << ErrorLastText();
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->Frames, 10);
        EXPECT_EQ(std::string(clip->name).rfind("dump", 0), 0u) << clip->name;
        // The clip as the operator reads it back with fsvol beside the program: each frame's
        // picture, and the volume's free frames less the ten the clip holds.
        const std::filesystem::path volume = store.home.path() / "framestore.vol";
        const testsupport::TempDir files;
        for (int k = 0; k < 10; ++k) {
            const uint8_t* tc = clip->table[k].tc;
            EXPECT_EQ(tc[0] + tc[1] + tc[2], 0) << k;
            EXPECT_EQ(tc[3], k);
            const std::vector<uint8_t> read = fsvoltest::Frame(volume, clip->table[k].No, files);
            ASSERT_GE(read.size(), size_t(W) * H * 3) << "frame " << k << " as fsvol reads it";
            // The unpacking's rounding and ffmpeg's part by a level at most beside the two levels.
            EXPECT_LE(
                MaxDifference(TopFirst(read), rgb.substr(size_t(k) * W * H * 3, size_t(W) * H * 3)),
                3)
                << "frame " << k << " as fsvol reads it";
        }
        EXPECT_EQ(getNbFreeFrames(), free - 10);
        EXPECT_EQ(fsvoltest::FreeFrames(volume), free - 10);
    }
}

// A recorder whose picture never reaches the board's input: the dump in ends with the board's
// failure and keeps no frame, and leaves no empty clip on the reel. Board 2 gives the first
// frame up after two seconds without a picture and says so, rather than waiting for as long as
// the input stays dead; board 1 ends at its first lost sync, where it took the buffer's old
// contents for a picture.
TEST_F(DumpTest, ADumpInWithNoPictureOnTheBoardsInputEndsWithTheBoardsFailure) {
    struct Case {
        int board, recorderVideoIn;
        const char* shown;
    } cases[] = {{VIDEO_BOARD_2, 1, "failed to dump frame: no picture on the board's input"},
                 {VIDEO_BOARD_1, 2, "failed to dump frame"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board));
        VideoDevice = c.board;
        rec = std::make_unique<simtest::Recorder>(
            "a65", 200, 0, simtest::Faces{},
            simtest::DeckOptions{true,
                                 0,
                                 1.6,
                                 {"--clock", (run / "frameclock").string(), "--video-in",
                                  VideoBoardCablePath(false, c.recorderVideoIn), "--video-out",
                                  (run / "nowhere").string()}});
        ASSERT_TRUE(rec->ready());
        simtest::DdrConfigure({"Ddr A65, " + rec->line() + ", 0, 1.6, 1, 200"});
        ASSERT_TRUE(DdrValid());
        if (c.board == VIDEO_BOARD_1) InitVideoGalileo();
        DumpClipInFramesNumeric.value = 5;
        const size_t clipsBefore = Clip[1].size();
        const int raised = Raised([] { DumpClipInTo(1, -1); });
        const std::string text = ErrorLastText();
        EXPECT_GT(raised, 0) << text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(DumpInProgress.load(), 0);
        EXPECT_EQ(MpIsRestricted(), 0);
        EXPECT_EQ(Clip[1].size(), clipsBefore) << "a clip left with no frame written";
        EXPECT_EQ(getNbFreeFrames(), freeAtStart) << "a frame held by the clip of none written";
        UnInitVideoGalileo();
    }
}

TEST_F(DumpTest, APenPressInTheMiddleOfADumpInKeepsTheFramesWritten) {
    StartRecorder(200);
    DumpClipInFramesNumeric.value = 10;
    static int presses;
    presses = 0;
    RecordHooks.penDown = [] { return ++presses >= 4 ? 1 : 0; };
    ClipRecord* clip = nullptr;
    EXPECT_EQ(Raised([&] { DumpClipInTo(1, -1); }), 4);
    ASSERT_EQ(Clip[1].size(), 1u);
    clip = Clip[1][0];
    EXPECT_EQ(clip->Frames, 4);
    EXPECT_EQ(getNbFreeFrames(), freeAtStart - 4); // the six frames not written are free again
    EXPECT_EQ(ClipStoreForTest::Read(clip, 3).size(), FrameBufferSize);
}

TEST_F(DumpTest, RefusalsComeBeforeAnythingMoves) {
    StartRecorder(30);
    ClipRecord* clip = SmoothClip(20);
    const int free = getNbFreeFrames();
    static int asked;
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> run;
        int error;
        int asked;
    } cases[] = {
        {"a clip longer than the recorder, answered N",
         [] {
             DdrRecordStartFrameNumeric.value = 15;
             RecordHooks.confirm = [] { return ++asked, 0; };
         },
         [&] { DumpClipOutOf(clip); }, 800, 1},
        // Nothing after Out at: the question would offer a negative count and record nothing.
        {"Out at just past the recorder's last frame",
         [] {
             DdrRecordStartFrameNumeric.value = 30;
             RecordHooks.confirm = [] { return ++asked, 1; };
         },
         [&] { DumpClipOutOf(clip); }, 185, 0},
        {"Out at far past the recorder's end", [] { DdrRecordStartFrameNumeric.value = 1453171; },
         [&] { DumpClipOutOf(clip); }, 185, 0},
        {"more frames in than are free", [&] { DumpClipInFramesNumeric.value = free + 1; },
         [] { DumpClipInTo(1, -1); }, 180, 0},
        {"no recorder", [] { DdrResetDefinitions(); }, [&] { DumpClipOutOf(clip); }, 171, 0},
    };
    for (const Case& c : cases) {
        asked = 0;
        const size_t before = Commands(*rec).size();
        c.set();
        EXPECT_EQ(Raised(c.run), c.error) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(Commands(*rec).size(), before) << c.what;
        EXPECT_EQ(getNbFreeFrames(), free) << c.what;
        EXPECT_EQ(DumpInProgress.load(), 0) << c.what;
    }
}

// A clip longer than the recorder has room for, answered Y: the dump goes on as far as the
// recorder holds, and the recorder loops over what it took.
TEST_F(DumpTest, AClipLongerThanTheRecorderAnsweredYGoesOnToTheRecordersEnd) {
    StartRecorder(30);
    ClipRecord* clip = SmoothClip(20);
    DdrRecordStartFrameNumeric.value = 15;
    static int asked;
    asked = 0;
    RecordHooks.confirm = [] { return ++asked, 1; };
    ASSERT_EQ(Raised([&] { DumpClipOutOf(clip); }), -1) << ErrorLastText();
    EXPECT_EQ(asked, 1);
    const std::vector<std::string> sent = Commands(*rec);
    EXPECT_EQ(Count(sent, "record 1"), 15);
    EXPECT_EQ(Count(sent, "goto 30"), 0);
    EXPECT_EQ(Count(sent, "mkloop 15 29"), 1);
    ExpectRecorderHolds(clip, 15, 15);
}

// A recorder whose line drops in the middle of a dump: the dump ends with the line's error and
// leaves no task running; a dump in keeps the frames it wrote. (The text-line recorder answers
// none of these commands, so its silence is not seen.)
TEST_F(DumpTest, ARecorderFailingInTheMiddleEndsTheDump) {
    StartRecorder(200);
    ClipRecord* clip = SmoothClip(8);
    struct Case {
        const char* fault;
        bool in;
    } cases[] = {{"hangup 5", false}, {"hangup 5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.in ? " in" : " out"));
        ASSERT_TRUE(rec->Control(c.fault));
        DumpClipInFramesNumeric.value = 8;
        const size_t clipsBefore = Clip[1].size();
        const int raised = Raised([&] {
            if (c.in)
                DumpClipInTo(1, -1);
            else
                DumpClipOutOf(clip);
        });
        EXPECT_NE(raised, -1);
        EXPECT_EQ(DumpInProgress.load(), 0);
        if (c.in) {
            // The frames written stay in the clip; with none written there is no clip.
            ASSERT_LE(Clip[1].size(), clipsBefore + 1);
            if (Clip[1].size() > clipsBefore) {
                ClipRecord* made = Clip[1].back();
                EXPECT_GT(made->Frames, 0);
                EXPECT_LT(made->Frames, 8);
                for (int i = 0; i < made->Frames; ++i)
                    EXPECT_EQ(ClipStoreForTest::Read(made, i).size(), FrameBufferSize);
            }
        }
        rec->Control("clear");
        // The line comes back after a hang-up; the recorder is opened again as the page does.
        bool back = false;
        for (int i = 0; i < 300 && !back; ++i) {
            back = Raised([] {
                       DdrClosePort();
                       DdrOpenPort(*DdrCurrentRecord());
                   }) == -1 &&
                   Raised([] { EXPECT_EQ(DdrStop(), 0); }) == -1;
            if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(back) << ErrorLastText();
    }
}

// The packet recorder answers every command of a dump: one that falls silent, or whose reply
// comes cut short, in the middle of a dump out or in ends the dump with the recorder's error
// naming it. A dump in keeps the frames it wrote, and no frame stays taken by a clip not kept.
// Each fault waits out the recorder's reply time-out: the dumps out and in are tests of their
// own, so that each stays short.
class PacketRecorderFaultTest : public DumpTest {
protected:
    void Run(bool in);
};

TEST_F(PacketRecorderFaultTest, InTheMiddleOfADumpOutEndsItWithTheRecordersError) {
    Run(false);
}

TEST_F(PacketRecorderFaultTest, InTheMiddleOfADumpInEndsItKeepingTheFramesWritten) {
    Run(true);
}

void PacketRecorderFaultTest::Run(bool in) {
    // One recorder for every row: each row ends by showing that its line works again.
    StartRecorder(200, 1, "a60");
    for (const std::string fault : {"line-silence 6", "line-short 6", "line-drop 6"}) {
        SCOPED_TRACE(fault);
        ClipRecord* clip = SmoothClip(8);
        DumpClipInFramesNumeric.value = 8;
        const size_t clipsBefore = Clip[1].size();
        const int free = getNbFreeFrames();
        ASSERT_TRUE(rec->Control(fault));
        const int raised = Raised([&] {
            if (in)
                DumpClipInTo(1, -1);
            else
                DumpClipOutOf(clip);
        });
        EXPECT_NE(raised, -1);
        // The line's own error, out and in alike, naming the line: not a command result.
        EXPECT_NE(raised, 182) << ErrorLastText();
        EXPECT_EQ(std::string(ErrorLastText()).rfind("UNIX : ", 0), 0u) << ErrorLastText();
        EXPECT_NE(std::string(ErrorLastText()).find(rec->line()), std::string::npos)
            << ErrorLastText();
        EXPECT_EQ(DumpInProgress.load(), 0);
        EXPECT_EQ(MpIsRestricted(), 0); // the dump's task ended and let the others run again
        int kept = 0;
        if (in) {
            ASSERT_EQ(Clip[1].size(), clipsBefore + 1);
            ClipRecord* made = Clip[1].back();
            kept = made->Frames;
            EXPECT_LT(kept, 8);
            for (int i = 0; i < kept; ++i)
                EXPECT_EQ(ClipStoreForTest::Read(made, i).size(), FrameBufferSize);
        } else {
            EXPECT_EQ(Clip[1].size(), clipsBefore);
        }
        EXPECT_EQ(getNbFreeFrames(), free - kept);
        rec->Control("clear");
        // The line is usable again: after a drop once it is opened again as the page does.
        if (fault.rfind("line-drop", 0) == 0) {
            DdrClosePort();
            DdrOpenPort(*DdrCurrentRecord());
        }
        EXPECT_EQ(Raised([] { EXPECT_EQ(DdrGoTo(3), 0); }), -1) << ErrorLastText();
    }
}

} // namespace recorddumptest

namespace recorddumptest {

// A loopback port nobody listens on.
int DeadPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

void PointLoginAt(const std::string& ports) {
    setenv("ZINTH_NET_PORTS", ports.c_str(), 1);
    platform::NetReloadPorts();
}

// The login-service recorder's controller says done to everything; its connection drops the
// commands once it is refused or closed, and nobody reads its "ERROR" answers. A dump must end
// all the same, with the error the operator can act on, keep what it did, and leave the
// recorder to the next dump once the fault is gone. Every row starts a recorder of its own and
// dumps twice: the dumps out and in are tests of their own, so that each stays short.
class LoginRecorderFaultTest : public DumpTest {
protected:
    void Run(bool in);
};

TEST_F(LoginRecorderFaultTest, EndsADumpOutWithWhatWentWrong) {
    Run(false);
}

TEST_F(LoginRecorderFaultTest, EndsADumpInWithWhatWentWrongKeepingTheFramesWritten) {
    Run(true);
}

void LoginRecorderFaultTest::Run(bool in) {
    struct Case {
        const char* what;
        bool in;
        int start;         // the recorder frame the dump starts at
        const char* fault; // a control line, "refuse" for the connection refused
        const char* shown; // in the error text the operator sees
        int kept;          // dump in: frames kept; dump out: frames the recorder took
    } cases[] = {
        {"connection refused, out", false, 0, "refuse", "Connection refused", 0},
        {"connection refused, in", true, 0, "refuse", "Connection refused", 0},
        // The sixth command from the start (loop off, go to, three records): the fourth
        // frame's record.
        {"reset in the middle, out", false, 0, "hangup 5", "Connection reset", 3},
        // The fifth: the fourth step, the fourth frame taken but not handed on.
        {"reset in the middle, in", true, 0, "hangup 5", "Connection reset", 3},
        // The recorder holds 30 frames where its controller says more: the record after its
        // last frame is answered with its error line, as is the step past it.
        {"an ERROR answer, out", false, 25, "", "refused the command record: ERROR", 5},
        {"an ERROR answer, in", true, 25, "", "refused the command step: ERROR", 4},
    };
    for (const Case& c : cases) {
        if (c.in != in) continue;
        SCOPED_TRACE(c.what);
        rec.reset();
        StartLoginRecorder(30, 960);
        ClipRecord* clip = SmoothClip(8);
        DdrRecordStartFrameNumeric.value = DumpClipInFrameNumeric.value = c.start;
        DumpClipInFramesNumeric.value = 8;
        const size_t clipsBefore = Clip[1].size();
        const int free = getNbFreeFrames();
        if (std::string(c.fault) == "refuse") {
            EthernetWsdSClose();
            PointLoginAt("login=" + std::to_string(DeadPort()));
        } else if (*c.fault) {
            ASSERT_TRUE(rec->Control(c.fault));
        }
        testing::internal::CaptureStdout();
        const int raised = Raised([&] {
            if (c.in)
                DumpClipInTo(1, -1);
            else
                DumpClipOutOf(clip);
        });
        testing::internal::GetCapturedStdout();
        const std::string text = ErrorLastText();
        EXPECT_GT(raised, 0) << text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
        EXPECT_EQ(DumpInProgress.load(), 0);
        EXPECT_EQ(MpIsRestricted(), 0);
        if (c.in) {
            ASSERT_EQ(Clip[1].size(), clipsBefore + (c.kept > 0 ? 1 : 0));
            if (c.kept > 0) {
                ClipRecord* made = Clip[1].back();
                EXPECT_EQ(made->Frames, c.kept);
                for (int i = 0; i < made->Frames; ++i)
                    EXPECT_EQ(ClipStoreForTest::Read(made, i).size(), FrameBufferSize);
            }
            EXPECT_EQ(getNbFreeFrames(), free - c.kept);
        } else {
            EXPECT_EQ(Clip[1].size(), clipsBefore);
            EXPECT_EQ(getNbFreeFrames(), free);
            if (std::string(c.fault) != "refuse") {
                EXPECT_EQ(rec->StateValue("recorded"), c.kept);
            }
        }
        // The fault gone, the next dump reaches the recorder again.
        PointLoginAt(rec->ports());
        rec->Control("clear");
        DdrRecordStartFrameNumeric.value = 0;
        ClipRecord* again = SmoothClip(3);
        const double recorded = rec->StateValue("recorded");
        EXPECT_EQ(Raised([&] { DumpClipOutOf(again); }), -1) << ErrorLastText();
        EXPECT_EQ(rec->StateValue("recorded"), recorded + 3);
    }
}

// The board that cannot put a frame out or take one in: its functions give no system code, and
// the operator sees "failed to dump frame" as an input/output error, never a silent abort; a
// dump in keeps the frames it wrote.
TEST_F(DumpTest, ABoardThatFailsInTheMiddleEndsTheDumpWithFailedToDumpFrame) {
    for (const bool in : {false, true}) {
        SCOPED_TRACE(in ? "in" : "out");
        rec.reset();
        StartRecorder(200);
        ClipRecord* clip = SmoothClip(8);
        DumpClipInFramesNumeric.value = 8;
        static int presses;
        presses = 0;
        // After the third frame the board's output format is one it cannot carry.
        RecordHooks.penDown = [] {
            if (++presses == 3) VideoInputFormat = VideoOutputFormat = 0;
            return 0;
        };
        const size_t clipsBefore = Clip[1].size();
        const int free = getNbFreeFrames();
        const int raised = Raised([&] {
            if (in)
                DumpClipInTo(1, -1);
            else
                DumpClipOutOf(clip);
        });
        VideoInputFormat = VideoOutputFormat = 9;
        RecordHooks.penDown = nullptr;
        const std::string text = ErrorLastText();
        EXPECT_GT(raised, 0) << text;
        EXPECT_NE(text.find("failed to dump frame"), std::string::npos) << text;
        EXPECT_EQ(DumpInProgress.load(), 0);
        EXPECT_EQ(MpIsRestricted(), 0);
        if (in) {
            ASSERT_EQ(Clip[1].size(), clipsBefore + 1);
            ClipRecord* made = Clip[1].back();
            // The task may have taken one more frame before the format changed under it.
            EXPECT_GE(made->Frames, 3);
            EXPECT_LT(made->Frames, 8);
            EXPECT_EQ(getNbFreeFrames(), free - made->Frames);
        } else {
            EXPECT_EQ(Count(Commands(*rec), "record 1"), 3);
        }
    }
}

} // namespace recorddumptest
