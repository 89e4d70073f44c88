// The reels on a real display (a private Xvfb, Mesa llvmpipe) over a file-backed framestore whose
// frames carry pictures: a page of three reels drawn from the frames' proxies and compared with
// its golden picture, clips picked by role with XTest presses (front, back and a destination on
// the empty part of a reel; a cancel; a restart through the reset flag; two picks in a row while
// the program is busy), a reel scrolled by dragging, and a reel erased after a confirmation (and
// kept when the confirmation is refused).
//
// The golden picture testdata/reels_page.png is this test's own capture of the reels' part of
// the screen, made with ZINTH_WRITE_GOLDEN=1 and checked by eye. A capture matches when at most
// 0.5 % of its pixels differ from it by more than 4 % in a channel (X bitmap fonts may differ
// between machines).
#include "display/displaytest.h"

#include "base/message.h"
#include "base/programflags.h"
#include "display/gammaramps.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "frames/memorytest.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/menutesthome.h"
#include "reels/clipselect.h"
#include "reels/cliptimecode.h"
#include "reels/reeldraw.h"
#include "reels/reels.h"
#include "reels/reelsscreen.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

short SyntaxCode = -1;
std::atomic<bool> Dragging{false};
void Syntax() {
    // A page's syntax item: the selection running starts again for the back role.
    SyntaxCode = ROLE_BACK;
    ClipSelectResetFlag = 1;
}

MenuFunctionRecord TestFunctions[] = {
    {"Syntax", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, Syntax, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

// Reels 0 to 2 across the screen, the erase button, Confirm, and a syntax item.
std::string PageText() {
    return ReelsPageLooks() + "Menu Main, Reels\n"
                              "Button 4\nInactive 5\nSize 1260, 170\n"
                              "Location 10, 580\nReel , 0\n"
                              "Location 10, 400\nReel , 1\n"
                              "Location 10, 220\nReel , 2\n"
                              "Button 1, 2\nInactive 5\nActive 0\nSize 150, 40\n"
                              "AbsLocation 10, 120\nTitle Erase reel\nEraseReel\n"
                              "AbsLocation 170, 120\nTitle Confirm\nConfirm\n"
                              "AbsLocation 330, 120\nTitle Syntax\nSyntax\n"
                              "End\nEnd\n";
}

class ReelsOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FlexRegisterFunctions(FLEX_REEL, ReelMenuFunctions);
        FlexRegisterFunctions(FLEX_PROGRAM, TestFunctions);
        ReelsScreen::Start(PageText(), "Reels", 600);
    }
    static void TearDownTestSuite() {
        ReelsScreen::Stop();
        FlexRegisterFunctions(FLEX_REEL, nullptr);
        FlexRegisterFunctions(FLEX_PROGRAM, nullptr);
    }

    void SetUp() override {
        ReelInit();
        ClipDisplayMode = 3 | 0x08; // name and count; source timecode and frame number
        a_ = MakeClip(0, "Harbour", 6, 0, 10, 0, 0);
        b_ = MakeClip(0, "Market street at dawn, second take", 4, 1, 1, 0, 0);
        c_ = MakeClip(1, "Lighthouse", 5, 2, 2, 30, 0);
        d_ = MakeClip(2, "", 3, 3, 0, 0, 0);
        ReelCenterClip(0, 0, 2);
        ReelCenterClip(1, 0, 2);
        ReelCenterClip(2, 0, 1);
        LastAllocatedClip = nullptr;
        RolesClear();
        MenuCurrent = 1;
        MenuDisplay();
    }
    void TearDown() override {
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
    }

    // A clip of n frames whose pictures are drawn in one hue, starting at a timecode.
    ClipRecord* MakeClip(int reel, const char* name, int n, int hue, int hours, int minutes,
                         int seconds) {
        ClipRecord* c = ReelAllocateClip(reel, n, -1);
        ClipSetName(c, name);
        for (int i = 0; i < n; ++i) {
            const int frame = allocFreeFrame();
            Paint(hue, i, n);
            WriteFrame(frame, FrameA);
            c->table[i].No = frame;
        }
        SetTimeCode(c, hours, minutes, seconds, 0, 25);
        return c;
    }

    // A frame of one hue: a ramp from dark at the bottom to bright at the top, a white bar that
    // moves right with the frame's index, and a black square at the top left.
    static void Paint(int hue, int index, int n) {
        const int w = FrameWidth, h = FrameHeight;
        auto* p = static_cast<uint8_t*>(FrameA);
        static const uint8_t tints[4][3] = {
            {255, 96, 64}, {96, 224, 96}, {96, 128, 255}, {224, 208, 96}};
        const int bar = (w - 60) * index / std::max(1, n - 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* q = p + (size_t(y) * w + x) * 3;
                const int level = 64 + 191 * y / (h - 1); // frames hold their bottom row first
                for (int k = 0; k < 3; ++k)
                    q[k] = uint8_t(tints[hue][k] * level / 255);
                if (x >= bar && x < bar + 60) q[0] = q[1] = q[2] = 255;
                if (x < 120 && y >= h - 120) q[0] = q[1] = q[2] = 0;
            }
    }

    // The centre of the picture of a reel's place at an offset from its centre.
    static void PictureAt(int reel, int offset, int* x, int* y) {
        const ReelRecord& r = Reel[reel];
        *x = r.x + r.width / 2 + offset * ReelPictureStep(reel);
        *y = r.y + REEL_LABEL_BAND - 2 + (r.height - REEL_LABEL_BAND) / 2;
    }
    static int Labelled(const char* title) { return ReelsScreen::Labelled(title); }
    static void Centre(int item, int* x, int* y) {
        *x = MenuItems[item].x + MenuItems[item].width / 2;
        *y = MenuItems[item].y + MenuItems[item].height / 2;
    }

    ClipRecord *a_, *b_, *c_, *d_;
};

TEST_F(ReelsOnScreen, TheReelsMatchTheirGoldenPicture) {
    // A picked frame, a locked clip, tagged entries and the clip made last.
    a_->table[2].flags |= CLIP_FRAME_SELECTED;
    c_->state = 1;
    d_->table[1].flags |= CLIP_FRAME_DISSOLVE | CLIP_FRAME_SIDE_BAR;
    d_->table[1].dissolve = 1;
    d_->table[1].count = 3;
    d_->table[2].flags |= CLIP_FRAME_TIMEWARP | CLIP_FRAME_MARK_END;
    LastAllocatedClip = d_;
    MenuDisplay();
    glFinish();
    // The part of the screen that holds the three reels, top row first.
    const int x0 = 0, y0 = 210, w = 1280, h = 550;
    std::vector<unsigned char> p(size_t(w) * h * 3);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, w, h, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = h - 1; y >= 0; --y)
        ppm.append(reinterpret_cast<const char*>(&p[size_t(y) * w * 3]), size_t(w) * 3);
    const fs::path shot = *ReelsScreen::store / "reels.ppm";
    testsupport::WriteFile(shot, ppm);
    const fs::path golden = testsupport::SourceDir() / "reels/testdata/reels_page.png";
    if (std::getenv("ZINTH_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        ASSERT_EQ(testsupport::RunProgram({"/usr/bin/convert", shot.string(), golden.string()}), 0);
    }
    const std::string out = (*ReelsScreen::store / "compare.txt").string();
    testsupport::RunProgram({"/bin/sh", "-c",
                             "/usr/bin/compare -metric AE -fuzz 4% '" + golden.string() + "' '" +
                                 shot.string() + "' null: 2>'" + out + "'"});
    const std::string differing = testsupport::ReadFile(out);
    EXPECT_LE(std::atof(differing.c_str()), 0.005 * w * h) << differing;

    // Spot checks that do not depend on fonts: the centred picture of reel 1 (frame 3 of
    // Lighthouse, blue) shows its ramp bright at the top, dark at the bottom.
    int cx, cy;
    PictureAt(1, 0, &cx, &cy);
    int pw, ph;
    ReelPictureSize(1, &pw, &ph);
    unsigned char top[3], bottom[3];
    glReadPixels(cx + pw / 4, cy + ph / 2 - 20, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, top);
    glReadPixels(cx + pw / 4, cy - ph / 2 + 8, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, bottom);
    EXPECT_GT(top[2], bottom[2] + 60) << int(top[2]) << " " << int(bottom[2]);
    EXPECT_GT(top[2], top[0]);
}

TEST_F(ReelsOnScreen, ClipsArePickedByRoleOnTheReels) {
    int fx, fy, bx, by, dx, dy;
    PictureAt(0, 1, &fx, &fy);  // frame 3 of Harbour
    PictureAt(1, -1, &bx, &by); // frame 1 of Lighthouse
    PictureAt(2, 3, &dx, &dy);  // past the last clip of reel 2: a new clip at its end
    ClipSetRecord* picked = nullptr;
    WithHand(
        [&](Hand& hand) {
            hand.PressUntil(fx, fy, [&] { return FrontClipPtr == a_; });
            hand.PressUntil(bx, by, [&] { return BackClipPtr == c_; });
            hand.PressUntil(dx, dy, Done);
        },
        [&] { picked = ClipSelect(ROLE_FRONT | ROLE_BACK | ROLE_DESTINATION, 0); });
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(FrontClipPtr, a_);
    EXPECT_EQ(FrontFrame, 3);
    EXPECT_EQ(BackClipPtr, c_);
    EXPECT_EQ(BackFrame, 1);
    EXPECT_EQ(DestinationReel, 2);
    EXPECT_EQ(DestinationClip, -1);
    EXPECT_TRUE(a_->table[3].flags & CLIP_FRAME_SELECTED);
    EXPECT_TRUE(c_->table[1].flags & CLIP_FRAME_SELECTED);
    // The picked frame's label is drawn in the active colour.
    glFinish();

    // A press on empty screen cancels; the roles not asked for are cleared, the others kept.
    WithHand([&](Hand& hand) { hand.PressUntil(900, 60, Done); },
             [&] { picked = ClipSelect(ROLE_FRONT, CLIP_SELECT_KEEP); });
    EXPECT_EQ(picked, nullptr);
    EXPECT_EQ(BackClipPtr, c_);

    // A syntax item pressed during a front pick restarts the selection for the back role.
    int sx, sy;
    Centre(Labelled("Syntax"), &sx, &sy);
    int gx, gy;
    PictureAt(0, -1, &gx, &gy); // frame 1 of Harbour
    SyntaxCode = ROLE_FRONT;
    WithHand(
        [&](Hand& hand) {
            hand.PressUntil(sx, sy, [] { return SyntaxCode == ROLE_BACK; });
            hand.PressUntil(gx, gy, Done);
        },
        [&] { picked = ClipSelectInd(&SyntaxCode, CLIP_SELECT_CLEAR); });
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(SyntaxCode, ROLE_BACK);
    EXPECT_EQ(BackClipPtr, a_);
    EXPECT_EQ(BackFrame, 1);
    EXPECT_EQ(FrontClipPtr, nullptr);
    EXPECT_FALSE(a_->table[1].flags & CLIP_FRAME_SELECTED); // cleared at the end
}

// Where a busy program is held up: every read of the pen calls the cursor function. Stage 1: the
// read that found the front's press down waits there until the hand has released it and pressed
// again (stage 2); stage 3: a later read found the pen down again.
std::atomic<int> BusyStage{0};
void HeldUpAtTheFirstPress() {
    if (BusyStage == 0 && PointerPressure > 0) {
        BusyStage = 1;
        for (int i = 0; i < 1000 && BusyStage == 1; ++i)
            Hand::Wait(10);
    } else if (BusyStage == 2 && PointerPressure > 0) {
        BusyStage = 3;
    }
}

// Two clips picked in a row while the program is busy: the first press's release and the next
// press both reach it before it looks at the pen again. The first press is still a pick where it
// was made (no drag to where the next one went down), and the next press picks the next role.
TEST_F(ReelsOnScreen, APickAndTheNextPressMadeWhileTheProgramIsBusyAreTwoPicks) {
    int fx, fy, bx, by;
    PictureAt(0, 1, &fx, &fy);  // frame 3 of Harbour
    PictureAt(0, -2, &bx, &by); // frame 0 of Harbour, three pictures along the reel
    const long scroll = Reel[0].scroll;
    BusyStage = 0;
    displayHooks.cursorFunction = HeldUpAtTheFirstPress;
    ClipSetRecord* picked = nullptr;
    WithHand(
        [&](Hand& hand) {
            hand.Move(fx, fy);
            hand.Button(true);
            for (int i = 0; i < 500 && BusyStage != 1; ++i)
                Hand::Wait(20);
            hand.Button(false);
            hand.Move(bx, by);
            hand.Button(true);
            BusyStage = 2;
            // Held until the program has read the pen down again, as a press held for the
            // program to see it.
            for (int i = 0; i < 500 && BusyStage != 3; ++i)
                Hand::Wait(20);
            hand.Button(false);
        },
        [&] { picked = ClipSelect(ROLE_FRONT | ROLE_BACK, 0); });
    displayHooks.cursorFunction = nullptr;
    EXPECT_EQ(Reel[0].scroll, scroll) << "the first press was taken for a drag";
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(FrontClipPtr, a_);
    EXPECT_EQ(FrontFrame, 3);
    EXPECT_EQ(BackClipPtr, a_);
    EXPECT_EQ(BackFrame, 0);
}

TEST_F(ReelsOnScreen, ADragAlongAReelScrollsIt) {
    const long before = Reel[0].scroll;
    Dragging = false;
    ReelDragPen = [] {
        Dragging = true;
        return PointerReadHeld(); // as the drag reads the pen by default
    };
    const int step = ReelPictureStep(0);
    int x, y;
    PictureAt(0, 0, &x, &y);
    Hand hand;
    hand.Move(x, y);
    Hand::Wait(60);
    hand.Button(true);
    Hand::Wait(60);
    // Two pictures to the left: the reel shows two frames further on.
    WithHand(
        [&](Hand& h2) {
            for (int i = 0; i < 500 && !Dragging; ++i) // the program follows the pen now
                Hand::Wait(20);
            for (int i = 1; i <= 10; ++i) {
                h2.Move(x - i * step / 5, y);
                Hand::Wait(40);
            }
            Hand::Wait(150);
            h2.Button(false);
        },
        [&] { MenuCheck(); });
    ReelDragPen = nullptr;
    EXPECT_EQ(Reel[0].scroll, before + 2);
    EXPECT_EQ(Reel[0].centreClip, 0);
    EXPECT_EQ(Reel[0].centreFrame, 4);
    // A drag is no pick: nothing is selected.
    for (int i = 0; i < a_->Frames; ++i)
        EXPECT_FALSE(a_->table[i].flags & CLIP_FRAME_SELECTED);
    // The picture now at the centre is frame 4 of Harbour: its white bar three quarters across.
    glFinish();
    int pw, ph;
    ReelPictureSize(0, &pw, &ph);
    unsigned char px[3];
    glReadBuffer(GL_FRONT);
    glReadPixels(x + pw * 275 / 1000, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_GT(int(px[0]) + px[1] + px[2], 600) << int(px[0]) << " " << int(px[1]);
}

TEST_F(ReelsOnScreen, AReelIsErasedOnlyAfterTheConfirmation) {
    int ex, ey, cx, cy, rx, ry;
    Centre(Labelled("Erase reel"), &ex, &ey);
    Centre(Labelled("Confirm"), &cx, &cy);
    PictureAt(1, 0, &rx, &ry);
    // Erase reel pressed, the reel's clip pressed, then the answer pressed at (ax, ay).
    auto erase = [&](int ax, int ay) {
        Hand hand;
        hand.Move(ex, ey);
        Hand::Wait(60);
        hand.Button(true);
        WithHand(
            [&](Hand& h2) {
                Hand::Wait(200);
                h2.Button(false);
                h2.PressUntil(rx, ry, [&] { return FrontClipPtr == c_; });
                h2.PressUntil(ax, ay, Done);
            },
            [&] { MenuCheck(); });
    };
    // Refused: a press elsewhere instead of Confirm keeps the reel.
    erase(900, 60);
    EXPECT_EQ(Clip[1].size(), 1u);
    // Confirmed: the reel's clips go and their frames are free again.
    const int frame = c_->table[0].No;
    ASSERT_GT(getFrameRef(frame), 0);
    RolesClear(); // the front pick is seen anew
    // A press the hand repeated while the program was busy is still queued: forget it, so that
    // it cannot answer the next question.
    Hand::Wait(300);
    XGraphicsForgetLatchedPresses();
    erase(cx, cy);
    EXPECT_TRUE(Clip[1].empty());
    EXPECT_EQ(getFrameRef(frame), 0);
    EXPECT_EQ(Clip[0].size(), 2u);
}

// The hand swipes into an edge of the screen (the right one, or the bottom one) until the reels
// shown have stepped: away from the edge first, then into it, as the hover step needs to see.
void SwipeUntil(Hand& hand, bool right, int first) {
    for (int attempt = 0; attempt < 40 && ReelsShownFirst() != first; ++attempt) {
        const int before = ReelsShownFirst();
        hand.Move(right ? GraphicsMaxX - 80 : 640, right ? 500 : 60);
        Hand::Wait(80);
        hand.Move(right ? GraphicsMaxX : 640, right ? 500 : 0);
        for (int i = 0; i < 100 && ReelsShownFirst() == before; ++i)
            Hand::Wait(10);
    }
}

// The reels shown follow on from the first one (ReelMenu, counted from 1), every place holding a
// reel; a reel item naming the soft-edit reel shows it wherever the others start.
TEST_F(ReelsOnScreen, ThePlacesShowTheReelsFromTheFirstShownOn) {
    struct Case {
        int reelMenu, top, bottom;
    } cases[] = {{1, 0, 2}, {2, 1, 3}, {0, 0, 2}, {18, 17, 19}, {20, 17, 19}, {99, 17, 19}};
    MenuItemRecord softEdit{};
    softEdit.ownValue = REEL_SOFT_EDIT;
    for (const Case& k : cases) {
        ReelMenu = k.reelMenu;
        MenuDisplay();
        EXPECT_EQ(ReelsShownPlaces(), 3);
        EXPECT_EQ(ReelsShownFirst(), k.top) << k.reelMenu;
        EXPECT_TRUE(Reel[k.top].visible && Reel[k.bottom].visible) << k.reelMenu;
        EXPECT_EQ(Reel[k.top].y, 580) << k.reelMenu;    // the top place
        EXPECT_EQ(Reel[k.bottom].y, 220) << k.reelMenu; // the bottom one
        EXPECT_EQ(ReelOfItem(&softEdit), REEL_SOFT_EDIT);
    }
    ReelMenu = 18;
    EXPECT_FALSE(ReelsStep(1)); // the last reels show already
    EXPECT_TRUE(ReelsStep(-3));
    EXPECT_EQ(ReelMenu, 15);
    ReelMenu = 1;
    MenuDisplay();
}

// During one pick the number tab and the screen's edges step the reels: a swipe into the right
// edge shows the next three, one into the bottom edge the three before. The front is picked on
// reel 20 (the soft-edit reel, place three of the last reels) and the back on reel 16; the
// pictures picked are where the program drew them.
TEST_F(ReelsOnScreen, EveryReelIsReachedFromTheTabAndTheEdgesDuringAPick) {
    ClipRecord* last = MakeClip(REEL_SOFT_EDIT, "Soft", 3, 2, 0, 0, 0);
    ClipRecord* sixteenth = MakeClip(15, "Quay", 2, 1, 0, 0, 0);
    ReelCenterClip(REEL_SOFT_EDIT, 0, 1);
    ReelCenterClip(15, 0, 0);
    ReelMenu = 1;
    MenuDisplay();
    int tx = Reel[0].x + REEL_TAB_WIDTH / 2, ty = Reel[0].y + Reel[0].height / 4;
    ClipSetRecord* picked = nullptr;
    int frontX = 0, frontY = 0;
    WithHand(
        [&](Hand& hand) {
            hand.PressUntil(tx, ty, [] { return ReelsShownFirst() == 1; }); // the tab's lower half
            SwipeUntil(hand, true, 4);
            SwipeUntil(hand, true, 17);
            // Reel 20 now shows in the bottom place: its centred picture.
            PictureAt(REEL_SOFT_EDIT, 0, &frontX, &frontY);
            hand.PressUntil(frontX, frontY, [&] { return FrontClipPtr == last; });
            SwipeUntil(hand, false, 14);
            int bx, by;
            PictureAt(15, 0, &bx, &by); // the middle place
            hand.PressUntil(bx, by, Done);
        },
        [&] { picked = ClipSelect(ROLE_FRONT | ROLE_BACK, 0); });
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(FrontReel, REEL_SOFT_EDIT);
    EXPECT_EQ(FrontFrame, 1);
    EXPECT_EQ(BackClipPtr, sixteenth);
    EXPECT_EQ(BackReel, 15);
    EXPECT_EQ(frontY, Reel[REEL_SOFT_EDIT].y + REEL_LABEL_BAND - 2 +
                          (Reel[REEL_SOFT_EDIT].height - REEL_LABEL_BAND) / 2);
    EXPECT_EQ(Reel[REEL_SOFT_EDIT].y, 220) << "reel 20 was in the bottom place";
    EXPECT_EQ(Reel[15].y, 400) << "reel 16 is in the middle place";
    // The middle place shows reel 16's picture: its hue (green) under the pen that picked it.
    glFinish();
    glReadBuffer(GL_FRONT);
    int pw, ph;
    ReelPictureSize(15, &pw, &ph);
    unsigned char px[3];
    int bx, by;
    PictureAt(15, 0, &bx, &by);
    glReadPixels(bx + pw / 4, by, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_GT(px[1], px[0] + 40) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    ReelMenu = 1;
    MenuDisplay();
}

// A press on the arrows either side of a reel's pictures: the arrow at the right end shows the
// next clip (then the last frame of the last one), the one at the left end goes back a clip;
// each press is one step, and the picture in the middle shows the clip reached. Held, the tab
// steps the reels again and again.
TEST_F(ReelsOnScreen, TheArrowsScrollAReelClipByClipAndAHeldTabRepeats) {
    const ReelRecord& r = Reel[0];
    const int on = r.x + r.width - REEL_ARROW_WIDTH / 2, back = r.x + REEL_TAB_WIDTH + 10;
    const int y = r.y + r.height / 2;
    // Reel 0 holds Harbour (6 frames, red) and the market street (4 frames, green); it shows
    // frame 2 of Harbour.
    struct Step {
        int x;
        long scroll;
        bool green; // the middle picture is the market street's
    } steps[] = {{on, 6, true},  {on, 9, true},    {on, 9, true},    {back, 6, true},
                 {back, 0, false}, {back, 0, false}, {on, 6, true}};
    auto press = [&](int x, int at, int holdMs) {
        Hand hand;
        hand.Move(x, at);
        Hand::Wait(60);
        hand.Button(true);
        WithHand(
            [&](Hand& h2) {
                Hand::Wait(holdMs);
                h2.Button(false);
            },
            [&] { MenuCheck(); });
    };
    int cx, cy, pw, ph;
    PictureAt(0, 0, &cx, &cy);
    ReelPictureSize(0, &pw, &ph);
    for (const Step& k : steps) {
        press(k.x, y, 100);
        EXPECT_EQ(Reel[0].scroll, k.scroll) << (k.x == on ? "on" : "back");
        glFinish();
        glReadBuffer(GL_FRONT);
        unsigned char px[3];
        glReadPixels(cx + pw / 4, cy, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[1] > px[0], k.green) << k.scroll << ": " << int(px[0]) << " " << int(px[1]);
    }
    // The tab's lower half: a short press steps once; held a second, on and on.
    const int tx = r.x + REEL_TAB_WIDTH / 2, ty = r.y + r.height / 4;
    ReelMenu = 1;
    press(tx, ty, 100);
    EXPECT_EQ(ReelMenu, 2);
    press(tx, ty, 1000);
    EXPECT_GE(ReelMenu, 4);  // once, then after 400 ms ten times a second
    EXPECT_LE(ReelMenu, 10); // not once a poll
    ReelMenu = 1;
    MenuDisplay();
}

} // namespace
