// Same on the Mix page, before and after a restart. A clip of 10 different pictures on reel 1;
// Select picks its second frame as the front, its fourth as the back and the empty reel below as
// the destination, and the quick mix makes 10 frames (quick mode processes from the first
// frame). Same makes 10 more. After Exit and a restart, Same gives the same front and back
// frames back and mixes in the mode of the last use: 10 frames again (an animated mix would start
// at the picked front frame and make 9), the new clip drawn on the reel, and the set kept beside
// the user state holds the frames pressed.
#include "app/screentest.h"

#include "platform/byteorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using screentest::ButtonY;
using screentest::ExitX;

constexpr int MixClipFrames = 10;
// The reel places pressed: clip shot is centred on its first frame on reel 1 of the effect pages;
// its second and fourth frames lie one and three pictures right of it; the middle of the empty
// reel 2 is the destination.
constexpr int Reel1Y = 265, Reel2Y = 165, FirstFrameX = 640, SecondFrameX = 730, FourthFrameX = 910;
// The middle of the picture centred on reel 2, in the capture's own rows (top down).
const char ReelPicture[] = "40x30+620+842";

class MixSameOnScreen : public screentest::ProgramOnScreen {
protected:
    void OpenMix() {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 690, 300, 44)) << "no Mix button on the Effects page";
        PressLogged(160, 712, "[Mix]");
        ASSERT_TRUE(Drawn(160, 900, 140, 44)) << "no Same button on the Mix page";
    }
    // Same, the destination on reel 2, and the frames the mix made.
    void SameInto(size_t made) {
        PressLogged(230, 922, "[Same]");
        Press(FirstFrameX, Reel2Y);
        ASSERT_TRUE(WaitForCount("10 frames processed into clip", 30, made + 1)) << Log();
        Settle();
    }
    // The front and back frames of the Mix page's set in the file beside the user state: the
    // entry named "mix" (32 bytes of name, the valid word, then five roles of three id words,
    // a 128-byte name and the frame; from the file's second version a mode word after them).
    std::pair<int, int> KeptFrames() {
        for (const auto& e : fs::recursive_directory_iterator(home.path())) {
            if (e.path().filename() != ".clipsets") continue;
            const std::string b = testsupport::ReadFile(e.path());
            const auto* p = reinterpret_cast<const uint8_t*>(b.data());
            if (b.size() < 8) break;
            const size_t count = platform::GetBE32(p + 4);
            const size_t size = platform::GetBE16(p + 2) >= 2 ? 758 : 754; // a mode word or not
            for (size_t i = 0; i < count && 8 + (i + 1) * size <= b.size(); ++i) {
                const uint8_t* entry = p + 8 + i * size;
                if (std::strcmp(reinterpret_cast<const char*>(entry), "mix")) continue;
                auto frame = [&](int role) {
                    return int(int32_t(platform::GetBE32(entry + 34 + role * 144 + 140)));
                };
                return {frame(0), frame(1)};
            }
        }
        return {-100, -100};
    }
};

TEST_F(MixSameOnScreen, AfterARestartSameMixesFromTheFramesPicked) {
    size_t made = 0;
    testsupport::Shot selected;
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ImportSequence(MixClipFrames);
        PressLogged(ExitX, ButtonY, "[Return]");
        ASSERT_NO_FATAL_FAILURE(OpenMix());
        PressLogged(80, 922, "[Select]");
        ASSERT_TRUE(Drawn(FirstFrameX - 40, Reel1Y - 35, 80, 70)) << "no clip shot on reel 1";
        Press(SecondFrameX, Reel1Y);
        Press(FourthFrameX, Reel1Y);
        Press(FirstFrameX, Reel2Y);
        ASSERT_TRUE(WaitForCount("10 frames processed into clip", 30)) << Log();
        Settle();
        selected = Capture();
        EXPECT_EQ(KeptFrames(), std::make_pair(1, 3));
        made = Count("10 frames processed into clip");
        ASSERT_NO_FATAL_FAILURE(SameInto(made));
        EXPECT_EQ(KeptFrames(), std::make_pair(1, 3));
        PressLogged(1210, 32, "MixEnd");
        PressLogged(ExitX, ButtonY, "[Return]");
        ExitFromMain(z);
    }
    fs::rename(home / ".log", home / "first.log");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(OpenMix());
    ASSERT_NO_FATAL_FAILURE(SameInto(0));
    EXPECT_EQ(Count("9 frames processed"), 0u) << Log();
    // The new clip lies centred on reel 2 where the destination was pressed, its first frame the
    // picture Select's clip began with (the mix of the clips' first frames).
    EXPECT_TRUE(Drawn(FirstFrameX - 40, Reel2Y - 35, 80, 70)) << "no new clip on reel 2";
    EXPECT_FALSE(Differ(selected, Capture(), ReelPicture)) << "the new clip begins elsewhere";
    EXPECT_EQ(KeptFrames(), std::make_pair(1, 3));
    PressLogged(1210, 32, "MixEnd");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
