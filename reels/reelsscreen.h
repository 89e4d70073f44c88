// Test helper for the screen tests of the reels: the operator's hand (XTest presses on a
// connection of its own) and the running of its script beside the program's part; the looks of
// the test pages; and the set-up of a suite: a private X server, the page read from its text, and
// a PAL partition on a fresh file-backed volume with its pool and proxy buffer.
#pragma once

#include "base/message.h"
#include "base/programflags.h"
#include "display/displaytest.h"
#include "display/gammaramps.h"
#include "display/xgraphics.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "frames/memorytest.h"
#include "framestore/storage.h"
#include "menu/menu.h"
#include "menu/menutesthome.h"
#include "reels/clipselect.h"
#include "reels/reeldraw.h"
#include "reels/reels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

// The operator's hand: XTest input on a connection of its own, so that it can act from a
// second thread while the program waits inside a modal loop.
class Hand {
public:
    Hand() : d_(XOpenDisplay(nullptr)) {}
    ~Hand() {
        if (d_) XCloseDisplay(d_);
    }
    void Move(int x, int y) { // GL window coordinates
        XTestFakeMotionEvent(d_, 0, x, 1 + (GraphicsMaxY - y), CurrentTime);
        XSync(d_, False);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(d_, 1, down ? True : False, CurrentTime);
        XSync(d_, False);
    }
    void Press(int x, int y, int holdMs = 300) {
        Move(x, y);
        Wait(60);
        Button(true);
        Wait(holdMs);
        Button(false);
        Wait(300);
    }
    // The pen is polled, not event-driven: a press that comes and goes while the program is
    // still drawing is never seen. As an operator would, the hand presses again until the
    // program has taken the press.
    // The input layer keeps every press until a poll takes it, so a press repeated too soon
    // would stay queued and answer the program's next question: repeat only after a long wait
    // (a loaded machine can take seconds to redraw a page of reels).
    void PressUntil(int x, int y, const std::function<bool()>& taken) {
        for (int attempt = 0; attempt < 4 && !taken(); ++attempt) {
            Press(x, y);
            for (int i = 0; i < 300 && !taken(); ++i)
                Wait(20);
        }
    }
    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    Display* d_;
};

std::atomic<bool> ProgramDone{false};

// Runs the hand's script on a thread while the program does its part (ProgramDone tells the
// hand when it has). Should the program still wait for a press after the script, the hand
// presses on empty screen, which cancels any pick or confirmation, so that a failing test
// ends instead of hanging.
void WithHand(const std::function<void(Hand&)>& script, const std::function<void()>& program) {
    ProgramDone = false;
    std::thread t([&] {
        Hand hand;
        script(hand);
        for (int i = 0; i < 500 && !ProgramDone; ++i)
            Hand::Wait(20);
        while (!ProgramDone) {
            ADD_FAILURE() << "the program still waited for a press after the script";
            hand.Press(900, 60);
        }
    });
    program();
    ProgramDone = true;
    t.join();
}
[[maybe_unused]] bool Done() {
    return ProgramDone;
}

// Reel labels, colours, a font and four button looks: 1 a framed button, 2 a lit one, 3 a
// label, 4 a frame; a page text follows.
inline std::string ReelsPageLooks() {
    return "HorizontalFrameTcodeButton = 3\nHorizontalNameButton = 3\n"
           "HorizontalFrameNumberButton = 3\nVerticalFrameTcodeButton = 3\n"
           "VerticalNameButton = 3\nVerticalFrameNumberButton = 3\n"
           "FrameActiveColor = 6\nFrameInActiveColor = 5\nFrameLockedColor = 7\n"
           "Color 0, 0, 0, 0\nColor 1, 48, 52, 60\nColor 2, 16, 16, 16\nColor 3, 72, 80, 96\n"
           "Color 4, 144, 160, 176\nColor 5, 232, 232, 224\nColor 6, 240, 176, 48\n"
           "Color 7, 208, 64, 48\n"
           "Font 0, fixed, 13\n"
           "Button 1\nFont 0\nColor 3\nRectf 0, 0, -1, -1\nColor 4\nRect 0, 0, -1, -1\n"
           "Active\nNameAt 8, 14\nName\nEnd\n"
           "Button 2\nFont 0\nColor 6\nRectf 0, 0, -1, -1\nActive\nNameAt 8, 14\nName\nEnd\n"
           "Button 3\nFont 0\nColor 0\nRectf 0, 0, -1, -1\nActive\nNameAt 4, 3\nName\nEnd\n"
           "Button 4\nColor 4\nRect 0, 0, -1, -1\nEnd\n";
}

// One suite's screen and framestore. Start brings up the private X server, reads the page (the
// caller has registered its function tables), installs the menus' reel hooks and opens a
// partition of the given size; Stop takes it all down again.
struct ReelsScreen {
    static inline testsupport::TempDir* store = nullptr;
    static inline MenuTestHome* home = nullptr;

    static void Start(const std::string& page, const char* partition, int sizeMb) {
        ASSERT_TRUE(displaytest::PrivateServer());
        store = new testsupport::TempDir;
        setenv("ZINTH_RUN_DIR", (*store / "run").c_str(), 1);
        XGraphicsOpenDisplay();
        GraphicsGammaInit();
        home = new MenuTestHome;
        MessageInit();
        ASSERT_EQ(home->Read(page), -1) << ERROR_Buffer;
        MenuTestHome::StartGraphics();
        MenuHooks.checkReel = CheckReel;
        MenuHooks.reelReset = ReelReset;
        MenuHooks.reelDisplayInit = ReelDisplayInit;
        MenuHooks.clipClearSelectedFrames = ClipClearSelectedFrames;
        MenuHooks.displayScreen = [](int row) { DisplayScreen(row); };

        std::snprintf(FrameStoreName, sizeof FrameStoreName, "%s",
                      (*store / "framestore.vol").c_str());
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "%s", partition);
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s",
                      (*store / "clips").c_str());
        FrameStoreSizeMb = sizeMb;
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        FramesConfirm = [] { return 1; };
        MemoryStatsSource = PlentyOfMemory;
        testing::internal::CaptureStdout();
        FramesInit();
        MemoryInit();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(getCurrentPartitionManager(), nullptr);
    }
    static void Stop() {
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        MemoryResetForTests();
        FramesUnInit();
        MemoryStatsSource = nullptr;
        FramesConfirm = FramesConfirmKey;
        MenuHooks = MenuHookTable{};
        delete home;
        delete store;
        home = nullptr;
        store = nullptr;
        unsetenv("ZINTH_RUN_DIR");
    }
    // The item of the current page with a title, or -1.
    static int Labelled(const char* title) {
        for (int i = MenuList[MenuCurrent].firstItem; MenuItems[i].function->type != MENU_TYPE_END;
             ++i)
            if (MenuItems[i].labels && MenuItems[i].labels[0] &&
                !std::strcmp(MenuItems[i].labels[0], title))
                return i;
        return -1;
    }
};

} // namespace
