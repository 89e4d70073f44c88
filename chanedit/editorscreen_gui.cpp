// The channel editor driven as the operator drives it: the X pointer and the left button moved
// and pressed with XTest while the editor polls them (no pointer function), adding, dragging and
// box-deleting keys, zooming and panning; and the editor's picture against its golden pictures.
//
// The golden pictures testdata/editor_spline.ppm and editor_track.ppm are the drawings of the
// channel set below made by this test with ZINTH_WRITE_GOLDEN=1 (and checked by eye). A drawing
// matches when at most 0.5 % of its pixels differ by more than 8 in a channel (the X "fixed"
// font and the line rasterisation of another Mesa may differ a little).
#include "chanedit/editortest.h"

#include "testsupport/screensession.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using Point = std::array<int, 2>;

class XTestScreen : public editortest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // Without a pointer function the editor reads the X pointer and the left button.
        CeSetPointerFunction(editor, nullptr);
    }
    // A gesture: the pointer pressed at the first point, moved through the others (each move
    // waits for the editor to redraw after it), then released; Ctrl held throughout if asked.
    // The first move waits until the editor has read the pointer a few times with the button
    // down (the server's count of pointer queries): it has taken the place of the press by then,
    // and a move sent before would start a box or a drag where the pen went next.
    void Gesture(std::vector<Point> path, bool ctrl = false) {
        displaytest::MoveToGL(path[0][0], path[0][1]);
        if (ctrl) displaytest::Key(XK_Control_L, true);
        if (!session) {
            session = std::make_unique<testsupport::ScreenSession>(std::getenv("DISPLAY"));
            session->PaceByPointerReads();
        }
        const long pressed = session->PointerReads();
        displaytest::Button(1, true);
        std::thread hand([this, path, pressed] {
            using namespace std::chrono_literals;
            Display* d = XOpenDisplay(nullptr);
            if (!d) return;
            if (path.size() > 1 && pressed >= 0) session->AwaitPointerReads(3, pressed);
            for (size_t i = 1; i < path.size(); ++i) {
                int seen = editortest::Exposes();
                XTestFakeMotionEvent(d, 0, path[i][0], 1 + (GraphicsMaxY - path[i][1]),
                                     CurrentTime);
                XSync(d, False);
                // A redraw after the move; and as a key drag redraws at every poll, whether or
                // not the pointer moved, one more when redraws keep coming.
                auto wait = [&](int count, auto limit) {
                    auto until = std::chrono::steady_clock::now() + limit;
                    while (editortest::Exposes() < count &&
                           std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(2ms);
                };
                wait(seen + 1, 3s);
                wait(seen + 2, 300ms);
            }
            // The editor applies the last position at its next poll; a loaded machine can take
            // a while to get there, and a release seen first would end the gesture short: the
            // release waits until the editor has read the pointer a few times since the last
            // move (or since the press).
            if (pressed >= 0)
                session->AwaitPointerReads(3, path.size() > 1 ? session->PointerReads() : pressed);
            else
                std::this_thread::sleep_for(400ms);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XSync(d, False);
            XCloseDisplay(d);
        });
        CeHandlePointerPress(editor);
        hand.join();
        if (ctrl) displaytest::Key(XK_Control_L, false);
    }
    std::unique_ptr<testsupport::ScreenSession> session;
};

TEST_F(XTestScreen, AddDragBoxDeleteZoomAndPan) {
    Channel* a = Leaf("a", nullptr, {});
    CeSelectChannel(editor, a);
    // Three keys added where the pen goes down.
    CeSetEditMode(editor, CE_MODE_ADD_KEY);
    Gesture({At(20, 0)});
    EXPECT_KEYS(a, {{20, 0}});
    Gesture({At(50, 30), At(50, 40)});
    EXPECT_KEYS(a, {{20, 0}, {50, 40}});
    Gesture({At(80, 10)});
    EXPECT_KEYS(a, {{20, 0}, {50, 40}, {80, 10}});
    EXPECT_GT(editortest::ChangedExposes(), 3);
    // The middle key dragged.
    CeSetEditMode(editor, CE_MODE_EDIT);
    Gesture({At(50, 40), At(55, 35), At(60, 30)});
    EXPECT_KEYS(a, {{20, 0}, {60, 30}, {80, 10}});
    // A box over it with Ctrl held in delete mode.
    CeSetEditMode(editor, CE_MODE_DELETE_KEY);
    Gesture({At(55, 20), At(70, 30), At(90, 40)}, true);
    EXPECT_KEYS(a, {{20, 0}, {80, 10}});
    // Undo brings it back, a second undo takes it away again.
    CeUndoChannel(editor);
    EXPECT_KEYS(a, {{20, 0}, {60, 30}, {80, 10}});
    CeUndoChannel(editor);
    EXPECT_KEYS(a, {{20, 0}, {80, 10}});
    // Zoom about frame 50, then pan 40 pixels to the left (7.5 frames of the zoomed window).
    const ChCanvasRecord* s = CeGetSplineCanvas(editor);
    CeSetEditMode(editor, CE_MODE_ZOOM);
    Gesture({At(50, 0), At(60, 0), At(75, 0)});
    EXPECT_NEAR(s->left, 12.5f, 1e-3);
    EXPECT_NEAR(s->right, 87.5f, 1e-3);
    CeSetEditMode(editor, CE_MODE_PAN);
    Gesture({{400, 150}, {420, 150}, {440, 150}});
    EXPECT_NEAR(s->left, 5, 1e-3);
    EXPECT_NEAR(s->right, 80, 1e-3);
    EXPECT_KEYS(a, {{20, 0}, {80, 10}});
}

class GoldenScreen : public editortest::EditorFixture {
protected:
    // The editor's rectangle read back, rows from the top, as a binary PPM.
    std::string Picture() {
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<unsigned char> p(size_t(kW) * kH * 3);
        glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, p.data());
        std::string out = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
        for (int y = kH - 1; y >= 0; --y)
            out.append(reinterpret_cast<const char*>(&p[size_t(y) * kW * 3]), size_t(kW) * 3);
        return out;
    }
    void ExpectGolden(const std::string& picture, const char* name) {
        auto golden = testsupport::SourceDir() / "chanedit/testdata" / name;
        if (std::getenv("ZINTH_WRITE_GOLDEN")) testsupport::WriteFile(golden, picture);
        std::string expected = testsupport::ReadFile(golden);
        ASSERT_EQ(expected.size(), picture.size()) << name;
        size_t header = picture.size() - size_t(kW) * kH * 3, differing = 0;
        for (size_t i = header; i < picture.size(); i += 3) {
            for (size_t c = 0; c < 3; ++c) {
                int a = uint8_t(picture[i + c]), b = uint8_t(expected[i + c]);
                if (std::abs(a - b) > 8) {
                    ++differing;
                    break;
                }
            }
        }
        EXPECT_LE(differing, size_t(kW) * kH / 200) << name << ": " << differing << " differ";
    }
    static constexpr int kW = 601, kH = 301;
};

// A known channel set: a group of three curves (hermite, linear, constant), one selected with
// its last modified key, a key locked, a broken tangent, and the current frame at 30.
TEST_F(GoldenScreen, SplineAndTrackViewsMatchTheirGoldens) {
    const GLuint* font = Font();
    if (!font) GTEST_SKIP() << "no X font";
    CeSetFontHandle(editor, font);
    Channel* g = ChAllocate("position");
    CeAddChannel(editor, g);
    Channel* x = Leaf("x", g, {{0, -20}, {30, 60}, {70, 10}, {100, 40}}, CH_INTERP_HERMITE);
    Channel* y = Leaf("y", g, {{10, 80}, {45, -30}, {90, 20}});
    Channel* z = Leaf("z", g, {{5, 0}, {40, 50}, {60, 25}}, CH_INTERP_CONSTANT);
    ChSetColour(x, 200, 60, 60);
    ChSetColour(y, 60, 160, 60);
    ChSetColour(z, 60, 60, 200);
    ChKeySetBreakVel(ChGetKeyFromIndex(x, 2), 1);
    ChKeySetValueLock(ChGetKeyFromIndex(y, 1), 1);
    CeSelectChannel(editor, x);
    ChSetLastModifiedKey(x, 1);
    CeSetCurrentFrame(editor, 30);
    CeSetExposeCallback(editor, nullptr, nullptr);
    CeDraw(editor);
    ExpectGolden(Picture(), "editor_spline.ppm");
    CeSetTrackCanvas(editor);
    CeFrameCanvas(editor, 0);
    CeDraw(editor);
    ExpectGolden(Picture(), "editor_track.ppm");
}

} // namespace
