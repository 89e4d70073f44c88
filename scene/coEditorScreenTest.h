// Shared by the scene editor's screen tests: an editor filling the program's window on an X
// server of the test's own, its redraw counting itself and noting where the editor last read the
// pointer, and gestures made with XTest from a second connection while the editor's modal drags
// poll the pointer. Each move of a gesture waits until the editor has redrawn after reading the
// pointer there, so no step is lost and nothing sleeps for a fixed time.
#pragma once

#include "display/displaytest.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"

#include "coEditor.h"
#include "coEditorPen.h"
#include "coNode.h"

#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "chanedit/trackball.h"
#include "channel/channel.h"
#include "channel/vectorchannel.h"

#include <GL/gl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace editorscreen {

using Point = std::array<int, 2>;

inline std::atomic<int> exposes{0};
inline std::atomic<int> readX{-1}, readY{-1};       // the pointer at the editor's last read
inline std::atomic<int> exposedX{-1}, exposedY{-1}; // that read, as of the last redraw

// The editor's pointer: the real X pointer and left button, noting where it was read.
inline void WatchPointer(int* x, int* y, int* pressure) {
    XG_QueryPointer(x, y);
    readX = *x;
    readY = *y;
    *pressure = getbutton(LEFTMOUSE);
}

inline void Redraw(CoEditor* e, int, int swap) {
    glClearColor(0.3f, 0.3f, 0.35f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CoEditorDraw(e, 2, swap);
    exposedX = readX.load();
    exposedY = readY.load();
    ++exposes;
}

inline int refuse = 0; // the hierarchy callback's answer is !refuse
inline int asked = 0;
inline int Hierarchy(CoEditor*, CoNode*, CoNode*, int) {
    ++asked;
    return !refuse;
}

template <typename F>
inline bool WaitFor(F done, std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class EditorWindowTest : public testing::Test {
protected:
    CoEditor* e = nullptr;
    CoDatabase* db = nullptr;

    void SetUp() override {
        displaytest::StartGraphics();
        CoDatabaseInit();
        CoEditorSetAspectRatio(float(GraphicsMaxX + 1) / float(GraphicsMaxY));
        CoEditorSetDottedLineStyle(0x1111);
        e = CoEditorAllocate();
        ASSERT_NE(e, nullptr);
        db = CoEditorGetDatabase(e);
        CoEditorSetViewport(e, 0, GraphicsMaxX, 0, GraphicsMaxY);
        CoEditorCameraReset(e, 1000, 40, 1, 10000);
        CoEditorSetCamera(e, 0);
        CoEditorSetExposeCallback(e, Redraw, nullptr);
        CoEditorSetHierarchyCallback(e, Hierarchy);
        CeSetPointerFunction(CoEditorGetChannelEditor(e), WatchPointer);
        ChTrackballSetPointer(WatchPointer);
        refuse = asked = 0;
        XGraphicsForgetLatchedPresses();
    }
    void TearDown() override {
        ChTrackballSetPointer(nullptr);
        CoEditorDispose(&e);
    }

    CoNode* Node(const char* name, int x, int y) {
        CoNode* n = CoNodeAllocate(db, name, CO_GROUP, 1);
        n->schematicX = int16_t(x);
        n->schematicY = int16_t(y);
        return n;
    }

    // The window pixel of a world point through the current camera.
    Point Screen(const float p[3]) {
        ChCameraRecord* c = CoEditorGetCurrentCamera(e);
        ChCameraViewport(c);
        ChCameraSetup(c);
        int x = 0, y = 0;
        EXPECT_TRUE(ChCameraProjectPoint(c, p, &x, &y));
        return {x, y};
    }
    Point Schematic(int x, int y) {
        const float p[3] = {float(x), float(y), 0};
        return Screen(p);
    }

    // Presses at the first point (the page's pointer sample is there, as when it forwards a
    // press), moves through the others and releases; the operation runs in between. With a
    // single point the release waits for the editor's first redraw. The press goes to the
    // editor's press handling unless another handler is given.
    // Whether the drags of the gestures redraw as they start (moves of nodes and parts do;
    // camera drags do not).
    bool firstRedraw = false;

    void Gesture(std::vector<Point> path, KeySym held = 0, std::function<void()> press = {}) {
        displaytest::MoveToGL(path[0][0], path[0][1]);
        if (held) displaytest::Key(held, true);
        PointerX = short(path[0][0]);
        PointerY = short(path[0][1]);
        // A redraw of an earlier gesture at the same place is not this one's.
        exposedX = exposedY = readX = readY = -1;
        const int before = exposes;
        std::atomic<bool> finished{false};
        displaytest::Button(1, true);
        // An operation that returns at once (nothing to drag) ends the gesture early.
        std::thread hand([this, &path, before, &finished] {
            Display* d = XOpenDisplay(nullptr);
            if (!d) return;
            // Every drag takes the pointer's starting place before its loop first reads the
            // pointer: a move made before that read would be taken for the start. A drag that
            // redraws as it starts is waited for up to that opening redraw (the one after the
            // read where the press was; a redraw before it, a link's pick shown, is not it).
            if (path.size() == 1)
                WaitFor([&] { return exposes > before || finished; });
            else if (firstRedraw)
                WaitFor([&] {
                    return (exposedX == path[0][0] && exposedY == path[0][1]) || finished;
                });
            else
                WaitFor([&] { return (readX == path[0][0] && readY == path[0][1]) || finished; });
            for (size_t i = 1; i < path.size(); ++i) {
                XTestFakeMotionEvent(d, 0, path[i][0], 1 + (GraphicsMaxY - path[i][1]),
                                     CurrentTime);
                XSync(d, False);
                WaitFor(
                    [&] { return (exposedX == path[i][0] && exposedY == path[i][1]) || finished; });
            }
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XSync(d, False);
            XCloseDisplay(d);
        });
        if (press)
            press();
        else
            CoEditorHandlePointerPress(e);
        finished = true;
        hand.join();
        if (held) displaytest::Key(held, false);
        XGraphicsForgetLatchedPresses();
    }

    static size_t Keys(Channel* c) { return c ? c->keys.size() : 0; }
    size_t VectorKeys(Channel* v) {
        return Keys(ChVectorGetX(v)) + Keys(ChVectorGetY(v)) + Keys(ChVectorGetZ(v));
    }
};

} // namespace editorscreen
