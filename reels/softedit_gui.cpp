// The soft-edit reel on a real display (a private Xvfb) over a file-backed framestore: a dissolve
// montage on a desktop reel is loaded into reel 19 by the page's button, trimmed by a press on a
// hot-key button (the transition falls back to frame 8 at once), and rendered by the main loop's
// background pass once it is due; Return puts the edited clip in place of the original.
#include "display/displaytest.h"

#include "base/clock.h"
#include "base/eval.h"
#include "base/message.h"
#include "base/programflags.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "display/gammaramps.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "frames/memorytest.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "menu/menu.h"
#include "menu/menutesthome.h"
#include "reels/clipselect.h"
#include "reels/reeldraw.h"
#include "reels/reels.h"
#include "reels/reelsscreen.h"
#include "reels/roles.h"
#include "reels/softedit.h"
#include "reels/softeditpage.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace {

// Reel 0 and the soft-edit reel, the page's buttons.
std::string SoftEditPageText() {
    return ReelsPageLooks() + "Menu Main, Reels\n"
                              "Button 4\nInactive 5\nSize 1260, 170\n"
                              "Location 10, 580\nReel , 0\n"
                              "Location 10, 300\nReel , 19\n"
                              "Button 1\nInactive 5\nActive 0\nSize 150, 40\n"
                              "AbsLocation 10, 120\nTitle Soft edit\nSoftEdit\n"
                              "AbsLocation 170, 120\nTitle Trim out +\nSoftEditTrimAddFrameOut\n"
                              "AbsLocation 330, 120\nTitle Return\nEndSoftEdit\n"
                              "End\nEnd\n";
}

class SoftEditOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FlexRegisterFunctions(FLEX_REEL, ReelMenuFunctions);
        FlexRegisterFunctions(FLEX_SOFT_EDIT, SoftEditMenuFunctions);
        ReelsScreen::Start(SoftEditPageText(), "SoftEdit", 400);
        // The main loop's soft-edit check, as start-up installs it.
        MenuHooks.softEditDue = SoftEditTaskDue;
        MenuHooks.softEditProcess = [] {
            ProcessedAfter = UsecRead(0); // the clock was restarted when the render was queued
            SoftEditTaskProcess();
        };
        ReelInstallClipHooks();
        SoftEditInstallClipHooks();
        // A dissolve frame here is the incoming picture's lower half over the outgoing one.
        ClipHooks.dissolveCompute = [](int i, int n, int, Channel*, float* w1, float* w2) {
            *w2 = float(i + 1) / float(n + 1);
            *w1 = 1 - *w2;
        };
        ClipHooks.dissolveRenderFrame = [](int, const ClipFrameRecord* a, const ClipFrameRecord* b,
                                           float, float, ClipFrameRecord* out) {
            ReadFrame(a->No, FrameA);
            ReadFrame(b->No, FrameB);
            std::memcpy(FrameA, FrameB, FrameBufferSize / 2);
            out->No = allocFreeFrame();
            WriteFrame(out->No, FrameA);
            ++Rendered;
        };
    }
    static void TearDownTestSuite() {
        SoftEditUnload(0);
        SoftEditTaskClear();
        ReelsScreen::Stop();
        ClipHooks = ClipHookTable{};
        FlexRegisterFunctions(FLEX_REEL, nullptr);
        FlexRegisterFunctions(FLEX_SOFT_EDIT, nullptr);
    }

    // A clip of n frames of one grey level at the end of reel 0.
    static MoClip* Clip(int n, int level) {
        ClipRecord* c = ReelAllocateClip(0, n, -1);
        for (int i = 0; i < n; ++i) {
            std::memset(FrameA, level + i, FrameBufferSize);
            c->table[i].No = allocFreeFrame();
            WriteFrame(c->table[i].No, FrameA);
        }
        return c->SoftClip;
    }
    static void Press(const char* title, const std::function<bool()>& taken) {
        const int item = ReelsScreen::Labelled(title);
        ASSERT_GE(item, 0) << title;
        const int x = MenuItems[item].x + MenuItems[item].width / 2;
        const int y = MenuItems[item].y + MenuItems[item].height / 2;
        // The program's part is its main loop's menu check, run until the press was taken.
        WithHand([&](Hand& hand) { hand.PressUntil(x, y, taken); },
                 [&] {
                     for (int i = 0; i < 1500 && !taken(); ++i) {
                         MenuCheck();
                         Hand::Wait(10);
                     }
                 });
    }

    static inline int Rendered = 0;
    static inline int32_t ProcessedAfter = -1;
};

TEST_F(SoftEditOnScreen, ATrimRendersItsTransitionOnTheMainLoopsNextDuePass) {
    ReelInit();
    MoClip* a = Clip(8, 40);
    MoClip* b = Clip(6, 160);
    MoMontage* m = montageDissolve(a, 0, 5, b, 0, 5, 2, 0, 0, nullptr);
    ASSERT_EQ(m->render(1), 0);
    softMove(m, 0, -1);
    objUnref(m);
    SoftClipRemoveFromDesktop(a);
    SoftClipRemoveFromDesktop(b);
    ASSERT_EQ(::Clip[0].size(), 1u);
    ASSERT_TRUE(RoleSet(ROLE_VIEW, 0, 0, 1));
    MenuCurrent = 1;
    MenuDisplay();

    Press("Soft edit", [] { return SoftEditMenuEnabled != 0; });
    ASSERT_EQ(::Clip[REEL_SOFT_EDIT].size(), 1u);
    ClipRecord* view = ::Clip[REEL_SOFT_EDIT][0];
    ASSERT_EQ(view->Frames, 10);
    EXPECT_EQ(SoftEditFrame, 1);

    // One more frame out of the first shot: the table changes at once, the dissolve waits.
    Rendered = 0;
    Press("Trim out +", [&] { return view->Frames == 11; });
    ASSERT_EQ(view->Frames, 11);
    EXPECT_EQ(view->table[5].No, CLIP_BLACK_FRAME);
    EXPECT_EQ(view->table[6].No, CLIP_BLACK_FRAME);
    EXPECT_TRUE(view->table[5].flags & CLIP_FRAME_DISSOLVE);
    ASSERT_EQ(SoftEditTask, 1);
    ProcessedAfter = -1;

    // The main loop: its menu check runs the background pass when due.
    for (int i = 0; i < 500 && SoftEditTask; ++i) {
        MenuCheck();
        Hand::Wait(10);
    }
    ASSERT_EQ(SoftEditTask, 0) << "the background pass never ran";
    EXPECT_GE(ProcessedAfter, int32_t(SOFT_EDIT_DELAY_USEC)) << "not before it was due";
    EXPECT_EQ(Rendered, 2);
    EXPECT_NE(view->table[5].No, CLIP_BLACK_FRAME);
    EXPECT_NE(view->table[6].No, CLIP_BLACK_FRAME);
    EXPECT_EQ(view->table[6].dissolve, 1);
    EXPECT_EQ(view->table[6].count, 2);
    // The rendered frame holds the outgoing frame 5 below and the incoming frame 1 above.
    std::vector<uint8_t> px(FrameBufferSize);
    ReadFrame(view->table[5].No, px.data());
    EXPECT_EQ(px[0], 160 + 0);
    EXPECT_EQ(px[size_t(FrameWidth) * FrameHeight * 3 - 1], 40 + 5);

    // A hot key: T bound to one frame less out, pressed on the keyboard.
    HotKey_Softedit_TrimDelFrameOut = int16_t(XGraphicsKeysymToDevice(XK_T));
    for (int attempt = 0; attempt < 3 && view->Frames == 11; ++attempt) {
        displaytest::Key(XK_t, true);
        displaytest::Key(XK_t, false);
        for (int i = 0; i < 200 && view->Frames == 11; ++i) {
            XG_QueueCheck(); // the main loop's idle pass reads the keyboard
            MenuCheck();
            Hand::Wait(10);
        }
    }
    EXPECT_EQ(view->Frames, 10);

    // Return: the edited clip takes the original's place; reel 19 is emptied.
    Press("Return", [] { return SoftEditMenuEnabled == 0; });
    EXPECT_TRUE(::Clip[REEL_SOFT_EDIT].empty());
    ASSERT_EQ(::Clip[0].size(), 1u);
    EXPECT_EQ(::Clip[0][0]->Frames, 10);
    EXPECT_NE(::Clip[0][0]->SoftClip, m);
}

} // namespace
