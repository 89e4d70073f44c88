// The framestore set-up page on a screen of its own, driven as an operator would: a partition
// added with its size typed on the keypad, half-size proxies and their depth picked from the
// pop-up list,
// then split in two, each seen by fsvol in a second process while the program runs; the split
// panel (percentages, halves, bars) against its golden picture. Then the memory bar of the disk
// test page: it is redrawn while the page is open and no longer after Return.
//
// The golden picture testdata/setup_split.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye; it matches at the tolerance of the other pages.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

namespace {

using namespace screentest;

// Keypad keys: the digit buttons' centres (7 8 9 / 4 5 6 / 1 2 3 / 0 . =) and Enter.
// The set-up page's keypad sits lower than on the pages with a viewer.
constexpr int SetupKeyY[4] = {660, 592, 524, 456};
constexpr int SetupEnterY = 388;
constexpr int DiskTestX = 60, DiskTestY = 790;

class SetupOnScreen : public ProgramOnScreen {
protected:
    std::string Fsvol(const std::string& args) {
        return Shell("ZINTH_RUN_DIR=" + (home / "run").string() + " " +
                     (testsupport::BinDir() / "fsvol").string() + " " + args + " 2>&1");
    }
    // Digits typed on the keypad, each press waited for in the log, then Enter.
    void Keypad(const std::string& digits) {
        for (char c : digits) {
            const int d = c - '0';
            const int x = d == 0 ? KeyX[0] : KeyX[(d - 1) % 3];
            const int y = d == 0 ? SetupKeyY[3] : SetupKeyY[2 - (d - 1) / 3];
            PressLogged(x, y, std::string("[") + c + "]\tNumeric");
        }
        PressLogged(EnterX, SetupEnterY, "[Enter]\tNumeric");
    }
    // Waits until fsvol's view of the volume holds text.
    bool FsvolShows(const std::string& volume, const std::string& text, int seconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Fsvol("info " + volume).find(text) != std::string::npos) return true;
            Pause(100);
        }
        return false;
    }
    // A press on the disk test page that reports the memory bar's draw count: the count.
    int PressForDraws(int x, int y, const std::string& line) {
        const size_t reports = Count("bar drawn ");
        PressLogged(x, y, line);
        EXPECT_TRUE(WaitForCount("bar drawn ", 10, reports + 1)) << Log();
        const std::string log = Log();
        const size_t at = log.rfind("bar drawn ");
        return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 10);
    }
    static std::string MemFree() {
        std::ifstream in("/proc/meminfo");
        std::string key, value;
        while (in >> key >> value)
            if (key == "MemFree:") return value;
        return "";
    }
};

TEST_F(SetupOnScreen, AnAddTypedOnTheKeypadThenASplitSeenByFsvol) {
    const std::string volume = (home / "framestore.vol").string();
    std::string made = Fsvol("init " + volume + " 800");
    const long blocks = std::atol(made.substr(made.find("initialised: ") + 13).c_str());
    ASSERT_GT(blocks, 0) << made;
    Fsvol("mkpart " + volume + " 0 Main " + (home / "clips/framestore.vol/Main").string() +
          " 720 576 --blocks " + std::to_string(blocks / 2) + " --proxy-ratio 0.5");
    env.push_back("ZINTH_RUN_DIR=" + (home / "run").string());

    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(60, 840, "[Framestore]");
    PressLogged(200, 866, "SetupPartitionName"); // partition 0
    PressLogged(1177, 826, "[Add]");
    // The PAL preset first: half-size proxies (full-size ones are the frames themselves, whose
    // depth is the frame depth).
    PressLogged(520, 278, "[PAL]");
    PressLogged(120, 230, "[Width"); // the keypad opens on the value
    Keypad("1920");
    PressLogged(340, 230, "[Height");
    Keypad("1080");
    // Proxy Depth 32: held down, the list opens over the item; the second label is one item up.
    // The pen is polled: the button stays down until the list is open (a busy machine may
    // take its time), and the whole drag is made again if the program missed it.
    const size_t before = Count("[Proxy Depth 32]");
    for (int attempt = 0; attempt < 3 && Count("[Proxy Depth 32]") <= before; ++attempt) {
        const size_t picks = Count("SetupPartitionAddProxyDepth");
        // Each step waits for the screen: the list open and drawn, then each label lit.
        const std::string list = "600x400+50+600";
        // A step the screen did not show is a missed drag: it is made again, and only the
        // pick that never comes fails the test.
        Shot last = Capture();
        Xdotool(Move(350, 182) + " mousedown 1");
        if (!ShownSince(last, list))
            std::fprintf(stderr, "attempt %d: the list did not open\n", attempt);
        last = Capture();
        Xdotool(Move(350, 200) + Move(350, 222));
        if (!ShownSince(last, list))
            std::fprintf(stderr, "attempt %d: the second label is not lit\n", attempt);
        Xdotool(" mouseup 1");
        WaitForCount("SetupPartitionAddProxyDepth", 10, picks + 1);
    }
    ASSERT_GT(Count("[Proxy Depth 32]"), before) << "the list's second label was never picked\n"
                                                 << Log();
    PressLogged(1100, 92, "[Apply]");
    ASSERT_TRUE(FsvolShows(volume, "partition 1 \"Untitled\" 1920x1080"))
        << Fsvol("info " + volume);
    std::string info = Fsvol("info " + volume);
    EXPECT_TRUE(std::regex_search(info, std::regex("partition 1 [^\\n]*\\n[^\\n]*\\n  proxies "
                                                   "\\d+x\\d+ depth 131")))
        << info;

    // The new partition split at 25 % into Untitled and Half.
    PressLogged(200, 830, "SetupPartitionName"); // partition 1
    PressLogged(1177, 870, "[Split]");
    PressLogged(240, 272, "[Split name");
    TypeName("Half"); // typed into the name in place; fsvol shows it after Apply
    PressLogged(120, 224, "[First");
    Keypad("25");
    ExpectPage("app", "setup_split.png");
    PressLogged(1100, 92, "[Apply]");
    Press(ConfirmX, ButtonY);
    ASSERT_TRUE(FsvolShows(volume, "partition 2 \"Half\" 1920x1080")) << Fsvol("info " + volume);
    info = Fsvol("info " + volume);
    EXPECT_NE(info.find("partition 1 \"Untitled\" 1920x1080"), std::string::npos) << info;

    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

TEST_F(SetupOnScreen, TheMemoryBarFollowsWhileThePageIsOpen) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(DiskTestX, DiskTestY, "[Disk test]");
    const int opened = PressForDraws(130, 520, "[Memory]");
    ASSERT_GE(opened, 2) << Log(); // the page, then the page again with fresh statistics
    // Memory use changes all the time: the idle refresh draws the bar again by itself.
    int presses = 0, byItself = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         byItself == 0 && std::chrono::steady_clock::now() < until;) {
        const int now = PressForDraws(130, 520, "[Memory]");
        ++presses;
        byItself = now - opened - presses; // less one page drawn per press
    }
    EXPECT_GT(byItself, 0) << Log();

    // Memory off: later statistics draw nothing.
    const int stopped = PressForDraws(130, 472, "[Memory off]");
    for (int changes = 0, i = 0; changes < 3 && i < 200; ++i) { // the machine's memory moves
        const std::string was = MemFree();
        Pause(50);
        if (MemFree() != was) ++changes;
    }
    EXPECT_EQ(PressForDraws(130, 472, "[Memory off]"), stopped) << Log();
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
