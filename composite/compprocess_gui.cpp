// The compositing process on the test display over a real framestore: the frames it writes
// against the final pass rendering the same settings, fields rendered half a frame apart and
// interlaced, a pen press in mid-run, and a framestore with no free frame.
#include "composite/composite.h"
#include "composite/render.h"
#include "composite/subpixel.h"

#include "reels/clipstoretest.h"

#include "base/error.h"
#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "colour/colourindirect.h"
#include "colour/colourpage.h"
#include "colour/corr.h"
#include "display/displayhooks.h"
#include "display/displaytest.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "edit/effect.h"
#include "files/libraryproxy.h"
#include "frame/framehead.h"
#include "ip/ipinterlace.h"
#include "menu/menu.h"
#include "reels/roles.h"
#include "tasks/mpfork.h"

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

class ProcessScreen : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        MpSetFrameSizeFunction([](int* w, int* h) { *w = IP_FrameWidth, *h = IP_FrameHeight; });
        displaytest::StartGraphics();
        Rect screen{0, 315, GraphicsMaxX, GraphicsMaxY};
        TileInitScreen(&screen, FrameWidth, FrameHeight, 1);
        SubPixelInit();
        CompositeInit();
        RenderSetInterruptTest([] { return 0; });
    }
    static void TearDownTestSuite() {
        RenderSetInterruptTest(nullptr);
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        Presses = 0, PressAt = -1;
        MenuDevice.penRead = [] { return PressAt >= 0 && ++Presses >= PressAt ? 1 : 0; };
        MenuDevice.waitOff = nullptr;
        Began = Ended = 0;
        Recorded.clear();
        ModuleDdr.begin = [] {
            ++Began;
            return 1;
        };
        ModuleDdr.end = [](int, int) { ++Ended; };
        ModuleDdr.recordFrame = [](void*, int frame) {
            Recorded.push_back(frame);
            return 1;
        };
        RolesClear();
        CompResetSettings();
        front_ = ClipStoreForTest::MakeClip(0, 10, 1);
        back_ = ClipStoreForTest::MakeClip(1, 10, 50);
        short reel, index;
        ASSERT_TRUE(ReelFindClip(front_, &reel, &index));
        ASSERT_TRUE(RoleSet(ROLE_FRONT, reel, index, 6));
        ASSERT_TRUE(ReelFindClip(back_, &reel, &index));
        ASSERT_TRUE(RoleSet(ROLE_BACK, reel, index, 0));
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
        Comp.matteMode = 0;
        CompEnter();
        CompMatteModeAction();
        // A front turning, shrinking and moving over the back, anti-aliased.
        Comp.objectPathMode = 0;
        Key(CompCh.rotate, 1, 0, 10, 40);
        Key(CompCh.scaleX, 1, 60, 10, 90);
        Key(CompCh.objectX, 1, -30, 10, 45);
        Comp.aaLevel.value = 2;
    }
    void TearDown() override {
        ModuleDdr = {};
        MenuDevice.penRead = nullptr;
        MenuDevice.penHeld = PointerReadHeld;
        // The inputs go again, so the small framestore lasts through every test.
        for (ClipRecord* c : {front_, back_}) {
            short reel, index;
            if (c && ReelFindClip(c, &reel, &index)) ClipDelete(reel, index);
        }
    }
    static void Key(Channel* c, float f1, float v1, float f2, float v2) {
        ChSetValue(c, v1);
        ChKey(c, f1, 1);
        ChSetValue(c, v2);
        ChKey(c, f2, 1);
    }
    static size_t Bytes() { return size_t(FrameWidth) * FrameHeight * 3; }
    // What the final pass makes of the page's settings at frame f, field 3, alone.
    static std::vector<uint8_t> Rendered(float f, int field = 3) {
        Comp.frame.value = int(f);
        CompSetFrame(f, 1);
        CompUpdateInputs();
        CompSetFrame(f, 1);
        std::vector<uint8_t> out(FrameBufferSize);
        CompRenderFinal(out.data(), field);
        return out;
    }
    static int Worst(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int worst = 0;
        for (size_t i = 0; i < Bytes(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }

    static ClipStoreForTest* store_;
    static inline int Presses = 0, PressAt = -1, Began = 0, Ended = 0;
    static inline std::vector<int> Recorded;
    ClipRecord *front_ = nullptr, *back_ = nullptr;
};
ClipStoreForTest* ProcessScreen::store_ = nullptr;

TEST_F(ProcessScreen, FromFrameSevenOfTenFourFramesEqualToTheFinalPass) {
    ASSERT_EQ(Comp.frame.value, 7);
    ASSERT_EQ(Comp.frames.value, 10);
    CompProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 4);
    EXPECT_EQ(Comp.frame.value, 10);
    EXPECT_EQ(Began, 1);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(Recorded, (std::vector<int>{6, 7, 8, 9}));
    std::vector<uint8_t> first;
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> written = ClipStoreForTest::Read(out, i);
        EXPECT_EQ(Worst(written, Rendered(float(7 + i))), 0) << "frame " << 7 + i;
        if (i == 0) first = written;
    }
    // The composite moves: the frames are not one picture.
    EXPECT_GT(Worst(first, ClipStoreForTest::Read(out, 3)), 20);
}

TEST_F(ProcessScreen, FieldsAreRenderedHalfAFrameApartAndInterlaced) {
    Comp.fieldMode = 1;
    CompGotoFrame(10);
    CompProcess();
    ASSERT_EQ(DestinationClipPtr->Frames, 1);
    const std::vector<uint8_t> written = ClipStoreForTest::Read(DestinationClipPtr, 0);
    std::vector<uint8_t> one = Rendered(10, 1), two = Rendered(10.5f, 2);
    FrameHeader a{}, b{};
    FrameHeaderInit(&a, one.data(), CLR_FMT_RGB, 8, FrameWidth, FrameHeight);
    FrameHeaderInit(&b, two.data(), CLR_FMT_RGB, 8, FrameWidth, FrameHeight);
    IP_Interlace_Buffer(&a, &b, &a);
    EXPECT_EQ(Worst(written, one), 0);
    EXPECT_GT(Worst(written, Rendered(10)), 0) << "the second field comes from half a frame on";
}

TEST_F(ProcessScreen, AFrontCorrectionIsAppliedBeforeRendering) {
    CorrRecord* corr = CompCorrectionMake(0);
    ASSERT_NE(corr, nullptr);
    ChSetValue(corr->tone[0][0][0], 140);
    ChSetValue(corr->tone[0][2][0], 60);
    CurrentFrontFrame = -1;
    CompGotoFrame(10);
    CompProcess();
    ASSERT_EQ(DestinationClipPtr->Frames, 1);
    const std::vector<uint8_t> written = ClipStoreForTest::Read(DestinationClipPtr, 0);
    // By hand: the raw front corrected, then the final pass over it.
    std::vector<uint8_t> raw = ClipStoreForTest::Read(front_, 9);
    ASSERT_EQ(ColourIndirectProcessBuffer(corr, raw.data(), nullptr, nullptr, CompBuf.front, 10),
              1);
    RenderTouchFront(CompositeRender);
    std::vector<uint8_t> out(FrameBufferSize);
    CompSetFrame(10, 1);
    CompRenderFinal(out.data(), 3);
    EXPECT_EQ(Worst(written, out), 0);
    CompDisposeCorrections();
    CurrentFrontFrame = -1;
    EXPECT_GT(Worst(written, Rendered(10)), 10) << "the correction shows";
}

TEST_F(ProcessScreen, APenPressStopsWithTheFramesWrittenAndTheRecorderClosed) {
    PressAt = 2;
    EXPECT_EQ(Raised([] { CompProcess(); }), 786); // stopped, saying where
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 2);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(CompProcessing, 0);
    for (int i = 0; i < DestinationClipPtr->Frames; ++i)
        EXPECT_GE(DestinationClipPtr->table[i].No, 0);
}

// A frame range past the clips (the page's count after a restart, or typed) is cut to them: the
// run stops at the last frame the clips hold. A closed page (left, or never given its clips)
// has nothing to process and refuses before it makes a clip.
TEST_F(ProcessScreen, ARangeBeyondTheClipsIsCutToThemAndAClosedPageRefuses) {
    Comp.frames.value = 100;
    Comp.frame.maximum = 100;
    CompProcess();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Frames, 4);
    EXPECT_EQ(Comp.frames.value, 10);
    EXPECT_EQ(Comp.frame.value, 10);
    EXPECT_EQ(Recorded, (std::vector<int>{6, 7, 8, 9}));

    CompEnd();
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
    EXPECT_EQ(Raised([] { CompProcess(); }), 478);
    EXPECT_NE(std::strstr(ERROR_Buffer, "COMPOSITE : No clips to process"), nullptr)
        << ERROR_Buffer;
    EXPECT_EQ(DestinationClipPtr, nullptr);
    EXPECT_EQ(Began, 1);
    EXPECT_EQ(CompProcessing, 0);
}

// The final frame of a still front over the back through a matte is what ImageMagick's
// composite makes of the same three pictures.
TEST_F(ProcessScreen, AStillCompositeMatchesImageMagick) {
    std::vector<uint8_t> pixels(FrameBufferSize, 0);
    const int w = FrameWidth, h = FrameHeight;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[(size_t(y) * w + x) * 3 + 2] =
                uint8_t(((x / 3) ^ (y / 5)) & 1 ? 255 : x * 255 / (w - 1));
    ClipRecord* matte = ReelAllocateClip(2, 0, -1);
    const int frame = allocFreeFrame();
    WriteFrame(frame, pixels.data());
    ClipAllocateFrames(matte, 1);
    ClipFramePtr->No = frame;
    short reel, index;
    ASSERT_TRUE(ReelFindClip(matte, &reel, &index));
    ASSERT_TRUE(RoleSet(ROLE_MATTE, reel, index, 0));
    CompResetChannels();
    Comp.aaLevel.value = 1;
    Comp.matteMode = 1;
    CompEnter();
    CompMatteModeAction();
    // Square pixels: the picture lands on the output pixel for pixel, as the other program's does.
    const float screen = GraphicsScreenAspectRatio, pixel = GraphicsPixelAspectRatio;
    GraphicsScreenAspectRatio = float(w) / float(h);
    GraphicsPixelAspectRatio = 1;
    const std::vector<uint8_t> ours = Rendered(float(Comp.frame.value));
    GraphicsScreenAspectRatio = screen, GraphicsPixelAspectRatio = pixel;

    testsupport::TempDir dir;
    auto ppm = [&](const std::string& name, const void* data, int channels) {
        const auto* p = static_cast<const uint8_t*>(data);
        std::string bytes = (channels == 3 ? "P6\n" : "P5\n") + std::to_string(w) + " " +
                            std::to_string(h) + "\n255\n";
        // Files run top to bottom, frames bottom to top.
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* px = p + (size_t(y) * w + x) * 3;
                if (channels == 3)
                    bytes.append(reinterpret_cast<const char*>(px), 3);
                else
                    bytes.push_back(char(px[2]));
            }
        testsupport::WriteFile(dir / name, bytes);
        return (dir / name).string();
    };
    const std::string back = ppm("back.ppm", CompBuf.back, 3),
                      front = ppm("front.ppm", CompBuf.front, 3),
                      mask = ppm("matte.pgm", CompBuf.matte, 1), out = (dir / "out.ppm").string();
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/convert", back, front, mask, "-composite", out}),
              0);
    const std::string theirs = testsupport::ReadFile(out);
    ASSERT_GE(theirs.size(), size_t(w) * h * 3);
    const auto* q =
        reinterpret_cast<const uint8_t*>(theirs.data() + theirs.size() - size_t(w) * h * 3);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(ours[(size_t(y) * w + x) * 3 + c]) -
                                                 int(q[(size_t(h - 1 - y) * w + x) * 3 + c])));
    EXPECT_LE(worst, 2);
}

// In add-key mode a press on the result adds a key to the object path at the current frame
// under the pen, and the key follows the pen until it is lifted.
TEST_F(ProcessScreen, AnAddedPathKeyFollowsThePen) {
    Comp.displayMode = 3;
    Comp.objectPathMode = 1;
    Comp.gridSnap = 0;
    Comp.channelMode = 1;
    CompApplyEditMode();
    CompSelectedPath = 0;
    ChPathClear(CompObjectPath);
    CompRenderQuick(); // the viewer's camera as the operator sees it
    displaytest::MoveToGL(600, 600);
    static int calls;
    calls = 0;
    MenuDevice.penHeld = [] {
        if (++calls == 2) displaytest::MoveToGL(660, 630);
        return calls <= 3 ? 1 : 0;
    };
    CompViewerPick();
    ASSERT_EQ(CompObjectPath->keyCount, 1);
    ChPathKeyRecord* key = ChPathGetFirstKey(CompObjectPath);
    EXPECT_FLOAT_EQ(key->frame, float(Comp.frame.value));
    // Where the pen was lifted, in the world.
    CompCameraUpdate();
    RenderViewingCameraSetup(CompositeRender);
    float want[3] = {0, 0, 0};
    ChCameraGetMouseWorld(CompCamera, want);
    float at[3];
    ChPathKeyGetPos(CompObjectPath, key, at);
    EXPECT_NEAR(at[0], want[0], 0.5f);
    EXPECT_NEAR(at[1], want[1], 0.5f);
    // 60 pixels of pen movement moved it well away from where it was added.
    displaytest::MoveToGL(600, 600);
    float first[3] = {0, 0, 0};
    ChCameraGetMouseWorld(CompCamera, first);
    EXPECT_GT(std::abs(at[0] - first[0]), 30);
    // The object follows its path at the current frame.
    EXPECT_NEAR(ChGetCurrentValue(CompCh.objectX), at[0], 0.5f);
    Comp.channelMode = 0;
    CompApplyEditMode();
}

// Save makes the setup's proxy of the frame the page shows, with no full render asked for
// first: with the rows after a frame change left the last render behind, and in the textured
// mode, which has no full render.
TEST_F(ProcessScreen, SaveWritesTheProxyOfTheCurrentFrameWithNoRenderBefore) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("compproxy" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    char directory[sizeof CompDirectory];
    std::memcpy(directory, CompDirectory, sizeof directory);
    std::snprintf(CompDirectory, sizeof CompDirectory, "%s", dir.c_str());
    const LibraryHookTable hooks = LibraryHooks;
    const int height = LibraryProxyHeight;
    // The framestore's resize, stood in by nearest samples into a proxy of 8-bit RGB.
    LibraryProxyHeight = LibraryProxyWidth * FrameHeight / FrameWidth;
    LibraryHooks.resizeToProxy = [](const void* frame, int w, int h, int) -> const void* {
        static std::vector<uint8_t> proxy;
        proxy.assign(LibraryProxyStride(w, LibraryProxyDepth) * size_t(h), 0);
        const size_t stride = LibraryProxyStride(w, LibraryProxyDepth);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(&proxy[size_t(y) * stride + size_t(x) * 3],
                            static_cast<const uint8_t*>(frame) +
                                (size_t(y * FrameHeight / h) * FrameWidth + x * FrameWidth / w) * 3,
                            3);
        return proxy.data();
    };
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    for (int texture : {0, 1}) {
        Comp.texture = texture;
        CompSetRenderModes();
        Comp.frame.value = 8 + texture;
        CompSetFrame(float(Comp.frame.value), 1);
        CompUpdateInputs();
        CompSetFrame(float(Comp.frame.value), 1);
        const std::string name = "saved" + std::to_string(texture);
        CompSaveSetup(name.c_str());
        char path[LIBRARY_PATH_SIZE];
        LibraryMakePath(CompDirectory, CompExtension, name.c_str(), path);
        const std::string saved = path + std::string(".p");
        ASSERT_TRUE(std::filesystem::exists(saved)) << texture;
        const auto frame = Rendered(float(Comp.frame.value));
        LibrarySaveProxy((dir / "expected").c_str(), frame.data());
        const auto a = read(saved), b = read(dir / "expected.p");
        ASSERT_EQ(a.size(), b.size()) << "texture " << texture;
        int worst = 0, differing = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const int d = std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
            worst = std::max(worst, d), differing += d != 0;
        }
        EXPECT_EQ(worst, 0) << differing << " bytes differ, texture " << texture;
    }
    Comp.texture = 0;
    CompSetRenderModes();
    LibraryHooks = hooks;
    LibraryProxyHeight = height;
    std::memcpy(CompDirectory, directory, sizeof directory);
    std::filesystem::remove_all(dir);
}

// The textured final pass renders a frame it has not rendered before exactly as it renders the
// same frame again: a process renders each frame once, so the first one is the one kept. The
// textures of the new frame's image must be loaded before the back is drawn under them.
TEST_F(ProcessScreen, TheTexturedFinalPassDrawsANewFrameAsItDrawsItAgain) {
    Comp.texture = 1;
    CompSetRenderModes();
    const struct {
        int aa, field;
        float frame;
    } cases[] = {{1, 3, 8}, {2, 3, 9}, {2, 1, 3}, {3, 2, 4}};
    for (const auto& c : cases) {
        Comp.aaLevel.value = c.aa;
        const auto first = Rendered(c.frame, c.field), again = Rendered(c.frame, c.field);
        EXPECT_EQ(Worst(first, again), 0) << "AA " << c.aa << ", field " << c.field;
    }
    Comp.texture = 0;
    CompSetRenderModes();
}

// Pan mode drags the camera so the picture follows the pen: the point of the world pressed
// stays under the pen; zoom mode turns the zoom down half a unit for every pixel to the right.
TEST_F(ProcessScreen, PanKeepsThePressedPointUnderThePenAndZoomFollowsItAcross) {
    Comp.displayMode = 3;
    Comp.gridSnap = 0;
    Comp.autoKeyMode = 0;
    Comp.channelMode = 9; // pan
    CompApplyEditMode();
    CompRenderQuick();
    CompCameraUpdate();
    RenderViewingCameraSetup(CompositeRender);
    displaytest::MoveToGL(600, 600);
    float pressed[3] = {0, 0, 0};
    ChCameraGetMouseWorld(CompCamera, pressed);
    static int calls;
    calls = 0;
    MenuDevice.penHeld = [] {
        if (++calls == 2) displaytest::MoveToGL(660, 630);
        return calls <= 3 ? 1 : 0;
    };
    const float x0 = ChGetCurrentValue(CompCh.cameraX), y0 = ChGetCurrentValue(CompCh.cameraY);
    CompViewerPick();
    EXPECT_GT(std::abs(ChGetCurrentValue(CompCh.cameraX) - x0), 30);
    EXPECT_GT(std::abs(ChGetCurrentValue(CompCh.cameraY) - y0), 15);
    CompCameraUpdate();
    RenderViewingCameraSetup(CompositeRender);
    float under[3] = {0, 0, 0};
    ChCameraGetMouseWorld(CompCamera, under);
    EXPECT_NEAR(under[0], pressed[0], 0.5f);
    EXPECT_NEAR(under[1], pressed[1], 0.5f);

    Comp.channelMode = 10; // zoom
    CompApplyEditMode();
    const float zoom = ChGetCurrentValue(CompCh.zoom);
    displaytest::MoveToGL(600, 600);
    PointerX = 600; // as the pen's reading keeps it
    calls = 0;
    MenuDevice.penHeld = [] {
        if (++calls == 2) displaytest::MoveToGL(640, 600), PointerX = 640;
        return calls <= 3 ? 1 : 0;
    };
    CompViewerPick();
    EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.zoom), zoom - 20);
    Comp.channelMode = 0;
    CompApplyEditMode();
}

// A letter key held alone switches the edit mode; two letters held together change nothing.
// Where a busy program is held up: every read of the pen calls the cursor function. The first
// read inside the drag that finds the pen down waits there (stage 1) until the hand has released
// the press and pressed again elsewhere (stage 2).
std::atomic<int> BusyStage{0};
void HeldUpInTheDrag() {
    if (BusyStage != 0 || PointerPressure <= 0) return;
    BusyStage = 1;
    for (int i = 0; i < 500 && BusyStage == 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A pan or a zoom follows its press only while it lasts. A release and the next press elsewhere
// that both come while the program is busy between two reads of the pen end the drag where it
// was (the camera not carried to the next press), and the next press is still there for the
// main loop, where it went down.
// Off until the viewer's drags take the position from the pen's read: MouseWorld asks the X server
// for the pointer, which is already at the next press (the camera still panned there).
TEST_F(ProcessScreen,
       DISABLED_APanOrZoomEndsAtItsReleaseThoughTheNextPressCameWhileTheProgramWasBusy) {
    Comp.displayMode = 3;
    Comp.gridSnap = 0;
    Comp.autoKeyMode = 0;
    MenuDevice.penRead = PointerRead; // the pen itself, through the X server
    MenuDevice.penHeld = PointerReadHeld;
    for (int mode : {9, 10}) { // pan, zoom
        Comp.channelMode = mode;
        CompApplyEditMode();
        CompRenderQuick();
        const float x0 = ChGetCurrentValue(CompCh.cameraX), y0 = ChGetCurrentValue(CompCh.cameraY);
        const float zoom = ChGetCurrentValue(CompCh.zoom);
        displaytest::MoveToGL(600, 600);
        displaytest::Button(1, true);
        // The press as the main loop takes it before it hands it to the viewer.
        for (int i = 0; i < 500 && PointerRead() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(PointerPressure, 0) << mode;
        BusyStage = 0;
        std::atomic<bool> looked{false};
        std::thread hand([&] {
            Display* d = XOpenDisplay(nullptr);
            for (int i = 0; i < 500 && BusyStage != 1; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XTestFakeMotionEvent(d, 0, 300, 1 + (GraphicsMaxY - 400), CurrentTime);
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XSync(d, False);
            BusyStage = 2;
            // Held until the program has looked for it, as a press held for it to be seen.
            for (int i = 0; i < 300 && !looked; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XSync(d, False);
            XCloseDisplay(d);
        });
        displayHooks.cursorFunction = HeldUpInTheDrag;
        CompViewerPick();
        displayHooks.cursorFunction = nullptr;
        EXPECT_EQ(BusyStage, 2) << mode << ": the drag was not held up";
        EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.cameraX), x0) << mode;
        EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.cameraY), y0) << mode;
        EXPECT_FLOAT_EQ(ChGetCurrentValue(CompCh.zoom), zoom) << mode;
        EXPECT_GT(PointerRead(), 0) << mode << ": the next press was lost";
        EXPECT_EQ(PointerX, 300) << mode;
        EXPECT_NEAR(PointerY, 400, 2) << mode; // the window's first row
        looked = true;
        hand.join();
        PointerWaitOff();
    }
    Comp.channelMode = 0;
    CompApplyEditMode();
}

TEST_F(ProcessScreen, AHeldLetterSwitchesTheEditModeAndTwoAtOnceDoNot) {
    static int held;
    MenuDevice.keyStatus = [] { return held; };
    Comp.channelMode = 0;
    const struct {
        int keys, mode;
    } cases[] = {{1 << 12, 9},               // P: pan
                 {1 << 20, 10},              // Z: zoom
                 {(1 << 12) | (1 << 3), 10}, // P with A: stays
                 {1 << 3, 1},                // A: add a key
                 {0, 1},                     // nothing held: stays
                 {1 << 10, 0}};              // M: move
    for (const auto& c : cases) {
        held = c.keys;
        CompPollHeldKeys();
        EXPECT_EQ(Comp.channelMode, c.mode) << c.keys;
        EXPECT_EQ(CeGetEditMode(CompEditor), CompEditorMode(c.mode)) << c.keys;
    }
    MenuDevice.keyStatus = nullptr;
}

// On a path of two keys: break mode turns a key picked under the pen into a corner and back
// into a smooth key; the whole-path mode drags every key by the pen's movement in the world.
TEST_F(ProcessScreen, BreakTogglesAPickedKeyAndAWholePathMovesWithThePen) {
    Comp.displayMode = 3;
    Comp.objectPathMode = 1;
    Comp.gridSnap = 0;
    CompSelectedPath = 0;
    ChPathClear(CompObjectPath);
    // The path and its handles are shown while the speed channel is open in the tree.
    std::vector<Channel*> opened;
    for (Channel* a = ChGetFather(CompCh.objectSpeed); a; a = ChGetFather(a))
        if (ChGetCollapsed(a)) opened.push_back(a), ChSetCollapsed(a, 0);
    CompRenderQuick();
    static int calls;
    static int moveX, moveY;
    // A press at (x, y) held for three readings, moved to (x + moveX, y + moveY) at the second.
    auto press = [](int mode, int x, int y) {
        Comp.channelMode = mode;
        CompApplyEditMode();
        CompRenderQuick(); // the viewer as the operator sees it before the press
        CompCameraUpdate();
        RenderViewingCameraSetup(CompositeRender);
        // The pointer, and the position the pen's reading keeps, which picking reads.
        displaytest::MoveToGL(x, y);
        PointerX = short(x), PointerY = short(y);
        calls = 0;
        static int px, py;
        px = x, py = y;
        MenuDevice.penHeld = [] {
            if (++calls == 2) {
                displaytest::MoveToGL(px + moveX, py + moveY);
                PointerX = short(px + moveX), PointerY = short(py + moveY);
            }
            return calls <= 3 ? 1 : 0;
        };
        CompViewerPick();
    };
    moveX = moveY = 0;
    press(1, 600, 600); // add a key at frame 7
    Comp.frame.value = 9;
    CompSetFrame(9, 1);
    press(1, 700, 650); // and one at frame 9
    ASSERT_EQ(CompObjectPath->keyCount, 2);
    ChPathKeyRecord* first = ChPathGetFirstKey(CompObjectPath);
    const int smooth = first->continuity;
    ASSERT_NE(smooth, 0);
    CompSelectedPath = 1;
    press(3, 600, 600); // select mode: the path under the pen
    EXPECT_EQ(CompSelectedPath, 0);
    press(4, 600, 600);
    EXPECT_EQ(first->continuity, 0) << "break";
    press(4, 400, 400); // nothing under the pen
    EXPECT_EQ(first->continuity, 0);
    press(4, 600, 600);
    EXPECT_NE(first->continuity, 0) << "unbreak";
    // The whole path moves by a key picked before (the last press picked the first key).

    float before[2][3], after[2][3];
    for (int k = 0; k < 2; ++k)
        ChPathKeyGetPos(CompObjectPath, ChPathGetKeyByIndex(CompObjectPath, k), before[k]);
    CompCameraUpdate();
    RenderViewingCameraSetup(CompositeRender);
    float from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
    displaytest::MoveToGL(600, 600);
    ChCameraGetMouseWorld(CompCamera, from);
    displaytest::MoveToGL(640, 620);
    ChCameraGetMouseWorld(CompCamera, to);
    moveX = 40, moveY = 20;
    press(8, 600, 600);
    for (int k = 0; k < 2; ++k) {
        ChPathKeyGetPos(CompObjectPath, ChPathGetKeyByIndex(CompObjectPath, k), after[k]);
        EXPECT_NEAR(after[k][0] - before[k][0], to[0] - from[0], 0.5f) << k;
        EXPECT_NEAR(after[k][1] - before[k][1], to[1] - from[1], 0.5f) << k;
    }
    EXPECT_GT(std::abs(to[0] - from[0]), 20);
    Comp.channelMode = 0;
    CompApplyEditMode();
    ChPathClear(CompObjectPath);
    Comp.objectPathMode = 0;
    for (Channel* a : opened)
        ChSetCollapsed(a, 1);
}

// Correct on the back goes to the colour page with the back on it; leaving the colour page
// brings the page back at its frame, with the correction made there applied to the back.
TEST_F(ProcessScreen, TheColourPageRoundTripBringsThePageBackWithTheBackCorrected) {
    const auto before = Rendered(7);
    CompCorrect(1);
    EXPECT_EQ(ColourIndirectMode, 1);
    EXPECT_EQ(CompCorrecting, 1);
    CorrRecord* corr = *CompCorrection(1);
    ASSERT_NE(corr, nullptr);
    ChSetValue(corr->tone[0][0][0], 140); // as the operator's slider leaves it
    ChSetValue(corr->tone[0][2][0], 60);
    ASSERT_EQ(ColourEndPage(0), 1);
    EXPECT_EQ(ColourIndirectMode, 0);
    EXPECT_EQ(CompCorrecting, -1);
    EXPECT_EQ(CompActive, 1);
    EXPECT_EQ(Comp.frame.value, 7);
    const auto after = Rendered(7);
    EXPECT_GT(Worst(before, after), 10) << "the back's correction shows";
    CompDisposeCorrections();
    CurrentBackFrame = -1;
    EXPECT_EQ(Worst(before, Rendered(7)), 0) << "and goes with the correction";
}

// Correct on the front with a back and a matte puts on the colour page the front corrected
// over the back with its own correction, through the matte: what the colour page shows equals
// the two corrections applied by hand to the inputs as the page reads them.
TEST_F(ProcessScreen, CorrectingTheFrontShowsItOverTheCorrectedBackThroughTheMatte) {
    ClipRecord* matte = ClipStoreForTest::MakeClip(2, 10, 90);
    short reel, index;
    ASSERT_TRUE(ReelFindClip(matte, &reel, &index));
    ASSERT_TRUE(RoleSet(ROLE_MATTE, reel, index, 0));
    Comp.matteMode = 1;
    CompMatteModeAction();
    CorrRecord* back = CompCorrectionMake(1);
    ChSetValue(back->tone[0][0][0], 150);
    ChSetValue(back->tone[0][2][0], 40);
    const int f = 7;
    Comp.frame.value = f;
    CompSetFrame(float(f), 1);
    CurrentBackFrame = -1;
    CompUpdateInputs();

    // The inputs as the page's readers give them, its caches left as they were.
    auto read = [](int (*reader)(int, void*), int32_t* cache, int frame) {
        std::vector<uint8_t> b(FrameBufferSize);
        const int32_t kept = *cache;
        *cache = -1;
        reader(frame, b.data());
        *cache = kept;
        return b;
    };
    const auto front = read(CompReadFront, &CurrentFrontFrame, f);
    const auto rawBack = read(CompReadBack, &CurrentBackFrame, f);
    const auto matteFrame = read(CompReadMatte, &CurrentMatteFrame, f);

    CompCorrect(0);
    ASSERT_EQ(ColourIndirectMode, 1);
    CorrRecord* corr = *CompCorrection(0);
    ASSERT_NE(corr, nullptr);
    ChSetValue(corr->tone[0][1][0], 160);
    ColourRender(f, 1);
    ASSERT_NE(ColourInfo.Result, nullptr);
    std::vector<uint8_t> shown(static_cast<const uint8_t*>(ColourInfo.Result),
                               static_cast<const uint8_t*>(ColourInfo.Result) + Bytes());

    std::vector<uint8_t> correctedBack(FrameBufferSize), want(FrameBufferSize),
        overRawBack(FrameBufferSize), noMatte(FrameBufferSize);
    ASSERT_EQ(ColourIndirectProcessBuffer(back, rawBack.data(), nullptr, nullptr,
                                          correctedBack.data(), f),
              1);
    ASSERT_EQ(ColourIndirectProcessBuffer(corr, front.data(), correctedBack.data(),
                                          matteFrame.data(), want.data(), f),
              1);
    ASSERT_EQ(ColourIndirectProcessBuffer(corr, front.data(), rawBack.data(), matteFrame.data(),
                                          overRawBack.data(), f),
              1);
    ASSERT_EQ(ColourIndirectProcessBuffer(corr, front.data(), correctedBack.data(), nullptr,
                                          noMatte.data(), f),
              1);
    EXPECT_EQ(Worst(shown, want), 0);
    EXPECT_GT(Worst(shown, overRawBack), 10) << "the back's correction is not in the picture";
    EXPECT_GT(Worst(shown, noMatte), 10) << "the matte is not in the picture";

    ASSERT_EQ(ColourEndPage(0), 1);
    EXPECT_EQ(ColourIndirectMode, 0);
    CompDisposeCorrections();
    Comp.matteMode = 0;
    CompMatteModeAction();
    RoleClear(ROLE_MATTE);
    if (ReelFindClip(matte, &reel, &index)) ClipDelete(reel, index);
}

// Last: it leaves the framestore full.
TEST_F(ProcessScreen, WithNoFreeFrameTheClipHoldsNoEntryWithoutAFrame) {
    while (Raised([] { allocFreeFrame(); }) == -1) {
    }
    EXPECT_EQ(Raised([] { CompProcess(); }), 109);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 0);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(CompProcessing, 0);
}

} // namespace
