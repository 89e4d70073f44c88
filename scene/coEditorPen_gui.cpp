// The scene editor hosted in the program's window and driven as the operator drives it: the X
// pointer and buttons moved and pressed with XTest from a second connection while the editor's
// modal drags poll them. Each move of a gesture waits until the editor has redrawn after reading
// the pointer there, so no step is lost and nothing sleeps for a fixed time.
#include "display/displaytest.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"

#include "coEditor.h"
#include "coEditorPen.h"
#include "coNode.h"
#include "coSchematic.h"

#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/vectorchannel.h"

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Point = std::array<int, 2>;

std::atomic<int> exposes{0};
std::atomic<int> readX{-1}, readY{-1};     // the pointer at the editor's last read
std::atomic<int> exposedX{-1}, exposedY{-1}; // that read, as of the last redraw

// The editor's pointer: the real X pointer and left button, noting where it was read.
void WatchPointer(int* x, int* y, int* pressure) {
    XG_QueryPointer(x, y);
    readX = *x;
    readY = *y;
    *pressure = getbutton(LEFTMOUSE);
}

void Redraw(CoEditor* e, int, int swap) {
    glClearColor(0.3f, 0.3f, 0.35f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CoEditorDraw(e, 2, swap);
    exposedX = readX.load();
    exposedY = readY.load();
    ++exposes;
}

int refuse = 0; // the hierarchy callback's answer is !refuse
int asked = 0;
int Hierarchy(CoEditor*, CoNode*, CoNode*, int) {
    ++asked;
    return !refuse;
}

template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PenScreen : public testing::Test {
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
        refuse = asked = 0;
        XGraphicsForgetLatchedPresses();
    }
    void TearDown() override { CoEditorDispose(&e); }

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
    // single point the release waits for the editor's first redraw.
    void Gesture(std::vector<Point> path, KeySym held = 0) {
        displaytest::MoveToGL(path[0][0], path[0][1]);
        if (held) displaytest::Key(held, true);
        PointerX = short(path[0][0]);
        PointerY = short(path[0][1]);
        const int before = exposes;
        std::atomic<bool> finished{false};
        displaytest::Button(1, true);
        // An operation that returns at once (nothing to drag) ends the gesture early.
        std::thread hand([&path, before, &finished] {
            Display* d = XOpenDisplay(nullptr);
            if (!d) return;
            if (path.size() == 1) WaitFor([&] { return exposes > before || finished; });
            for (size_t i = 1; i < path.size(); ++i) {
                XTestFakeMotionEvent(d, 0, path[i][0], 1 + (GraphicsMaxY - path[i][1]),
                                     CurrentTime);
                XSync(d, False);
                WaitFor([&] {
                    return (exposedX == path[i][0] && exposedY == path[i][1]) || finished;
                });
            }
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XSync(d, False);
            XCloseDisplay(d);
        });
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

TEST_F(PenScreen, TranslateSnapsAndKeysWithoutMovement) {
    CoNode* axis = CoNodeAllocate(db, "Axis", CO_GROUP, 1);
    ASSERT_NE(axis, nullptr);
    // A node that answers for its position and is hit wherever the pen goes down.
    static float position[3];
    static int keyed;
    position[0] = 120, position[1] = position[2] = 0;
    keyed = 0;
    axis->methods->getPosition = [](CoNode*, float* x, float* y, float* z) {
        *x = position[0], *y = position[1], *z = position[2];
    };
    axis->methods->setPosition = [](CoNode*, float x, float y, float z, int key, float) {
        position[0] = x, position[1] = y, position[2] = z;
        keyed += key;
    };
    axis->methods->pick = [](ChCameraRecord*, CoNode*, float*, int, CoPickPart*) { return 1; };
    CoEditorSetCamera(e, 1);
    CoEditorSetSnapMode(e, 1, 50);
    CoEditorSetEditMode(e, CO_EDIT_TRANSLATE);
    const float at[3] = {120, 0, 0};
    Gesture({Screen(at)});
    EXPECT_FLOAT_EQ(position[0], 100);
    EXPECT_FLOAT_EQ(position[1], 0);
    EXPECT_GT(keyed, 0);
    EXPECT_EQ(CoSelectionGetCurrentNode(db), axis);

    // Without auto key the move sets no key; a step of 0 snaps nothing.
    keyed = 0;
    CoEditorSetAutoKey(e, 0);
    CoEditorSetSnapMode(e, 1, 0);
    position[0] = 120;
    Gesture({Screen(at)});
    EXPECT_NEAR(position[0], 120, 1.5);
    EXPECT_EQ(keyed, 0);
}

TEST_F(PenScreen, LinkModesMakeAndCutLinks) {
    CoNode* a = Node("a", -300, 0);
    CoNode* b = Node("b", 300, 0);
    CoEditorSetCamera(e, CO_EDITOR_SCHEMATIC);
    const Point pa = Schematic(-300, 0), pb = Schematic(300, 0), empty = Schematic(0, 300);
    const Point across = Schematic(0, -300);

    // Parent mode: B becomes a child of A.
    CoEditorSetEditMode(e, CO_EDIT_PARENT);
    Gesture({pa, Schematic(0, 40), pb});
    EXPECT_EQ(CoNodeFindChild(a, b), 0);
    // The other way round would make a cycle: refused with the bell, nothing changes.
    Gesture({pb, pa});
    EXPECT_EQ(CoNodeFindChild(b, a), -1);
    EXPECT_EQ(CoNodeFindChild(a, b), 0);

    // A stroke from empty space across the link cuts it in every link mode, once the
    // hierarchy callback agrees.
    for (int mode : {CO_EDIT_PARENT, CO_EDIT_CHILD, CO_EDIT_CUT}) {
        SCOPED_TRACE(mode);
        CoEditorSetEditMode(e, mode);
        refuse = 1;
        Gesture({empty, across});
        EXPECT_EQ(CoNodeFindChild(a, b), 0);
        refuse = 0;
        Gesture({empty, across});
        EXPECT_EQ(CoNodeFindChild(a, b), -1);
        ASSERT_TRUE(CoNodeAddChild(a, b));
    }
    CoNodeRemoveChild(a, CoNodeFindChild(a, b));

    // Child mode: A becomes a child of B; releasing on A itself or on empty space does nothing,
    // nor does a link the callback refuses.
    CoEditorSetEditMode(e, CO_EDIT_CHILD);
    asked = 0;
    Gesture({pa, {pa[0] + 3, pa[1]}});
    Gesture({pa, empty});
    EXPECT_EQ(asked, 0);
    refuse = 1;
    Gesture({pa, pb});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CoNodeGetNumChildren(a) + CoNodeGetNumChildren(b), 0);
    refuse = 0;
    Gesture({pa, pb});
    EXPECT_EQ(CoNodeFindChild(b, a), 0);
    EXPECT_EQ(CoNodeFindChild(a, b), -1);
}

TEST_F(PenScreen, SchematicDragWithAltTakesTheBranchOnce) {
    CoNode* a = Node("a", 0, 200);
    CoNode* b = Node("b", -100, 0);
    CoNode* c = Node("c", 100, 0);
    CoNode* d = Node("d", 0, -200);
    ASSERT_TRUE(CoNodeAddChild(a, b));
    ASSERT_TRUE(CoNodeAddChild(a, c));
    ASSERT_TRUE(CoNodeAddChild(b, d));
    ASSERT_TRUE(CoNodeAddChild(c, d));
    CoEditorSetCamera(e, CO_EDITOR_SCHEMATIC);
    CoEditorSetEditMode(e, CO_EDIT_TRANSLATE);
    const Point pa = Schematic(0, 200);
    Gesture({pa, {pa[0] + 20, pa[1]}, {pa[0] + 50, pa[1] - 10}});
    EXPECT_EQ(a->schematicX, 50);
    EXPECT_EQ(a->schematicY, 190);
    EXPECT_EQ(b->schematicX, -100); // alone without Alt

    const Point now = Schematic(50, 190);
    Gesture({now, {now[0] - 50, now[1] + 10}}, XK_Alt_L);
    EXPECT_EQ(a->schematicX, 0);
    EXPECT_EQ(b->schematicX, -150);
    EXPECT_EQ(c->schematicX, 50);
    EXPECT_EQ(d->schematicX, -50); // reached through b and c, moved once
    EXPECT_EQ(d->schematicY, -190);
}

TEST_F(PenScreen, OrthographicZoomScalesByTheDragAgainstTheWindow) {
    CoEditorSetCamera(e, 1);
    CoEditorSetEditMode(e, CO_EDIT_ZOOM);
    ChCameraRecord* c = CoEditorGetCamera(e, 1);
    const float width = c->winRight - c->winLeft;
    const int half = int(std::lround(width / 2 * float(GraphicsMaxX + 1) / width));
    const int y = GraphicsMaxY / 2;
    // Half the window's width to the right halves it; to the left it grows by half.
    struct Case {
        int from, to;
        float factor;
    } cases[] = {{100, 100 + half, 0.5f}, {100 + half, 100, 1.5f}};
    for (const Case& k : cases) {
        CoEditorSetViewport(e, 0, GraphicsMaxX, 0, GraphicsMaxY);
        Gesture({{k.from, y}, {(k.from + k.to) / 2, y}, {k.to, y}});
        EXPECT_NEAR((c->winRight - c->winLeft) / width, k.factor, 2e-3);
    }
    // No zoom in the schematic view.
    CoEditorSetCamera(e, CO_EDITOR_SCHEMATIC);
    ChCameraRecord* s = CoEditorGetCamera(e, CO_EDITOR_SCHEMATIC);
    const float before = s->winRight - s->winLeft;
    Gesture({{100, y}, {300, y}});
    EXPECT_EQ(s->winRight - s->winLeft, before);
}

TEST_F(PenScreen, CameraDragsKeyOnlyTheChannelsTheyChange) {
    Channel* position = nullptr;
    Channel* interest = nullptr;
    for (Channel* ch = CoEditorCameraGetChannel(e)->child; ch; ch = ch->brother) {
        if (!std::strcmp(ChGetName(ch), "position")) position = ch;
        if (!std::strcmp(ChGetName(ch), "interest")) interest = ch;
    }
    ASSERT_NE(position, nullptr);
    ASSERT_NE(interest, nullptr);
    const int y = GraphicsMaxY / 2;
    struct Case {
        int mode;
        bool eye, poi;
    } cases[] = {{CO_EDIT_ZOOM, true, false}, {CO_EDIT_ORBIT, true, false}, {CO_EDIT_PAN, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        CoEditorCameraReset(e, 1000, 40, 1, 10000);
        CoEditorSetEditMode(e, k.mode);
        Gesture({{600, y}, {650, y}, {700, y + 30}});
        EXPECT_EQ(VectorKeys(position) > 0, k.eye);
        EXPECT_EQ(VectorKeys(interest) > 0, k.poi);
        for (Channel* ch = CoEditorCameraGetChannel(e)->child; ch; ch = ch->brother)
            if (ch != position && ch != interest) {
                EXPECT_EQ(Keys(ch), 0u) << ChGetName(ch);
            }
        // Camera 0 shows the channels' values.
        float eye[3];
        ChVectorGetCurrentValue(position, eye);
        EXPECT_NEAR(eye[2], CoEditorCameraGetAttribute(e, 2), 1e-3);
    }
    // A dolly with the eye on the point of interest does nothing.
    CoEditorCameraReset(e, 0, 40, 1, 10000);
    CoEditorSetEditMode(e, CO_EDIT_ZOOM);
    Gesture({{600, y}, {700, y}});
    EXPECT_EQ(VectorKeys(position), 0u);
    EXPECT_EQ(CoEditorCameraGetAttribute(e, 2), 0);
    // Orbit does nothing in an orthographic view.
    CoEditorSetCamera(e, 2);
    ChCameraRecord* side = CoEditorGetCamera(e, 2);
    const float eyeX = side->eye[0], eyeY = side->eye[1];
    CoEditorSetEditMode(e, CO_EDIT_ORBIT);
    Gesture({{600, y}, {700, y + 50}});
    EXPECT_EQ(side->eye[0], eyeX);
    EXPECT_EQ(side->eye[1], eyeY);
}

TEST_F(PenScreen, SpaceBarSelectsInEveryModeAndModeTwoDoesNothing) {
    CoNode* a = Node("a", 0, 0);
    CoEditorSetCamera(e, CO_EDITOR_SCHEMATIC);
    const Point pa = Schematic(0, 0);
    ChCameraRecord* s = CoEditorGetCamera(e, CO_EDITOR_SCHEMATIC);
    for (int mode : {CO_EDIT_PAN, CO_EDIT_ZOOM, CO_EDIT_ORBIT, CO_EDIT_TRANSLATE, CO_EDIT_CUT}) {
        SCOPED_TRACE(mode);
        CoSelectionDeselectAll(db);
        CoEditorSetEditMode(e, mode);
        Gesture({pa, {pa[0] + 40, pa[1]}}, XK_space);
        EXPECT_EQ(CoSelectionGetCurrentNode(db), a);
        EXPECT_EQ(a->schematicX, 0);
        EXPECT_EQ(s->eye[0], 0);
    }
    CoSelectionDeselectAll(db);
    CoEditorSetEditMode(e, CO_EDIT_NONE);
    const int before = exposes;
    Gesture({pa, {pa[0] + 3, pa[1]}});
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    EXPECT_EQ(exposes, before);
}

} // namespace
