// The player's calls to the sound beside the picture: the range set up before a loop, one go
// a picture shown (repeat mode passed on), the stop at the end, the frame of each step; none
// when the sound is not ready.
#include "edit/playtest.h"
#include "testsupport/testsupport.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using playtest::PlayFixture;
using playtest::VirtualDisplay;

namespace {

std::vector<std::string> SoundCalls;

class PlaySoundTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        SoundCalls.clear();
        saved_ = PlayHooks;
        PlayHooks.softEditUpdateReel = nullptr;
        PlayHooks.softEditUpdateMenus = [] { return 1; };
        PlayHooks.audioPlaySet = [](int first, int end, double speed, int state) {
            SoundCalls.push_back("set " + std::to_string(first) + " " + std::to_string(end) + " " +
                                 std::to_string(int(speed)) + " " + std::to_string(state));
            return Ready ? 1 : 0;
        };
        PlayHooks.audioPlayGo = [](int state) {
            SoundCalls.push_back("go " + std::to_string(state) + " end " +
                                 std::to_string(PlayEndReached));
        };
        PlayHooks.audioPlayStop = [] { SoundCalls.push_back("stop"); };
        PlayHooks.audioPlayFrame = [](int frame) {
            SoundCalls.push_back("frame " + std::to_string(frame));
        };
    }
    void TearDown() override {
        PlayHooks = saved_;
        Ready = 1;
        PlayFixture::TearDown();
    }
    static inline int Ready = 1;
    PlayHookTable saved_{};
};

TEST_F(PlaySoundTest, EachPictureShownDrivesTheSound) {
    Clip(4, 1);
    InMemory();
    PlayForwards();
    // One go a swap that shows a picture of the range: the loop's first swap shows what was
    // drawn before it, and sound started there is heard a picture early.
    EXPECT_EQ(SoundCalls,
              (std::vector<std::string>{"set 2 5 1 1", "go 1 end 0", "go 1 end 0", "stop"}));
    // Repeat mode: state 2, and the go after the picture wrapped sees the loop signal.
    SoundCalls.clear();
    PlayRepeat = 1;
    PlayFrameNumeric.value = 2;
    VirtualDisplay::Reset();
    VirtualDisplay::pressAfter = 4;
    PlayForwards();
    ASSERT_GE(SoundCalls.size(), 4u);
    EXPECT_EQ(SoundCalls[0], "set 3 5 1 2");
    EXPECT_EQ(SoundCalls[1], "go 2 end 0");
    EXPECT_EQ(SoundCalls[2], "go 2 end 1") << "frame 3 shown, then the wrap to frame 0";
    EXPECT_EQ(SoundCalls.back(), "stop");
    // Backward at speed -1.
    SoundCalls.clear();
    PlayRepeat = 0;
    PlayFrameNumeric.value = 2;
    VirtualDisplay::Reset();
    PlayBackwards();
    ASSERT_FALSE(SoundCalls.empty());
    EXPECT_EQ(SoundCalls[0], "set 3 5 -1 1");
}

// Each go knows the picture the swap before it showed, from memory and from disk alike (the
// current frame has moved on by then from memory, not from disk): the outside server's player
// starts there. Outside a loop there is none.
TEST_F(PlaySoundTest, EachGoKnowsThePictureItsSwapShowed) {
    static std::vector<std::pair<int, int>> goes; // (the frame the go was told, the one shown)
    PlayHooks.audioPlayGo = [](int) {
        goes.push_back({PlayShownFrame, VirtualDisplay::shown.back() - playtest::Stored(0)});
    };
    for (int memory : {1, 0}) {
        SCOPED_TRACE(memory ? "from memory" : "from disk");
        goes.clear();
        VirtualDisplay::Reset();
        Clip(6, 1);
        if (memory)
            InMemory();
        else
            StartPlayReadAhead(1);
        PlayForwards();
        if (!memory) KillPlayReadAhead();
        ASSERT_EQ(goes.size(), 4u);
        for (size_t i = 0; i < goes.size(); ++i) {
            EXPECT_EQ(goes[i].first, goes[i].second) << "go " << i;
            EXPECT_EQ(goes[i].second, int(i) + 1) << "go " << i;
        }
        EXPECT_EQ(PlayShownFrame, -1);
    }
}

TEST_F(PlaySoundTest, SoundNotReadyIsNeverToldToGoAndStepsPlayTheirFrame) {
    Ready = 0;
    Clip(4, 0);
    InMemory();
    PlayForwards();
    EXPECT_EQ(SoundCalls, (std::vector<std::string>{"set 1 5 1 1", "stop"}));
    SoundCalls.clear();
    int polls = 0;
    static int* pollsOf = &polls;
    PlayDevice.penDown = [] { return (*pollsOf)++ < 2 ? 1 : 0; };
    PlayFrameNumeric.value = 1;
    PlayStepForward();
    polls = 0;
    PlayStepBackward();
    EXPECT_EQ(SoundCalls, (std::vector<std::string>{"frame 3", "frame 2"}));
}

// With Audio sync on in memory, the late-picture clock starts with the loop: the time the
// sound takes to set up before it (the port drained, the task started) does not make the first
// pictures late, so none is skipped and the picture stays with its sound.
TEST_F(PlaySoundTest, TheSoundsSetUpIsNoLatenessOfThePicture) {
    Clip(10, 0);
    InMemory();
    AudioSync = 1;
    PlayHooks.audioEnabled = [] { return 1; };
    PlayHooks.audioPlaySet = [](int, int, double, int) {
        VirtualDisplay::now += 0.1; // three pictures' time at 30 frames a second
        return 1;
    };
    // The loop's first swap returns at once, as a display whose schedule has lapsed does.
    static void (*paced)() = nullptr;
    static bool first = true;
    paced = PlayDevice.swap;
    first = true;
    PlayDevice.swap = [] {
        const double before = VirtualDisplay::now;
        paced();
        if (first) VirtualDisplay::now = before;
        first = false;
    };
    PlayForwards();
    const std::vector<int> shown = VirtualDisplay::shown;
    ASSERT_GE(shown.size(), 9u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], shown[i - 1] + 1) << "picture " << i;
    EXPECT_EQ(PlayDroppedFrames, 0);
}

// With the picture log asked for, each swap of the loop names the frame the pass before it drew
// (from 1) with the time the swap returned: the first swap shows no frame of the range yet; a
// second play appends its own lines.
TEST_F(PlaySoundTest, ThePictureLogNamesTheFrameEachSwapShows) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "pictures").string();
    setenv("ZINTH_PICTURE_LOG", file.c_str(), 1);
    Clip(5, 1);
    InMemory();
    PlayForwards();
    PlayFrameNumeric.value = 1;
    VirtualDisplay::Reset();
    PlayForwards();
    unsetenv("ZINTH_PICTURE_LOG");
    std::istringstream in(testsupport::ReadFile(file));
    std::vector<std::string> heads;
    std::vector<long long> frames, times;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("pictures", 0) == 0) {
            heads.push_back(line);
            continue;
        }
        long long f = 0, t = 0;
        std::istringstream(line) >> f >> t;
        frames.push_back(f);
        times.push_back(t);
    }
    EXPECT_EQ(heads, (std::vector<std::string>(2, "pictures direction 1 memory 1 sync 0 sound 1")));
    EXPECT_EQ(frames, (std::vector<long long>{2, 3, 4, 2, 3, 4}));
    for (size_t i = 1; i < 3; ++i)
        EXPECT_GT(times[i], times[i - 1]) << i;
}

} // namespace
