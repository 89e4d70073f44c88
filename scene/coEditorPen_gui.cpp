// The scene editor hosted in the program's window and driven as the operator drives it: the X
// pointer and buttons moved and pressed with XTest while the editor's modal drags poll them.
#include "coEditorScreenTest.h"

#include "channel/path.h"

#include <cmath>
#include <cstring>

namespace {

using namespace editorscreen;

using PenScreen = EditorWindowTest;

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
    // A link stroke takes its start as it begins: a move sent before would start it there.
    firstRedraw = true;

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
    firstRedraw = true; // node moves redraw as they start: a move sent before is lost under load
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

TEST_F(PenScreen, MovePickedDragsTheSelectedNodesBelowARoot) {
    CoNode* r = Node("r", 0, 300);
    CoNode* a = Node("a", -100, 0);
    CoNode* b = Node("b", 100, 0);
    CoNode* c = Node("c", -100, -200);
    ASSERT_TRUE(CoNodeAddChild(r, a));
    ASSERT_TRUE(CoNodeAddChild(r, b));
    ASSERT_TRUE(CoNodeAddChild(a, c));
    CoNodeFlag(a, CO_SELECTED);
    CoNodeFlag(c, CO_SELECTED);
    CoEditorSetCamera(e, CO_EDITOR_SCHEMATIC);
    int startX = -100;
    auto press = [&] { CoEditorMovePicked(e, a, 1, 1, r, startX, 0); };
    // The selected nodes below the root move, whichever was picked.
    const Point pa = Schematic(-100, 0);
    Gesture({pa, {pa[0] + 30, pa[1]}}, 0, press);
    EXPECT_EQ(a->schematicX, -70);
    EXPECT_EQ(c->schematicX, -70);
    EXPECT_EQ(b->schematicX, 100);
    EXPECT_EQ(r->schematicX, 0);
    // Alt turns both round: the picked node alone.
    startX = -70;
    const Point now = Schematic(-70, 0);
    Gesture({now, {now[0] + 30, now[1]}}, XK_Alt_L, press);
    EXPECT_EQ(a->schematicX, -40);
    EXPECT_EQ(c->schematicX, -70);
    EXPECT_EQ(b->schematicX, 100);
    EXPECT_EQ(r->schematicX, 0);
    // Nothing outside the schematic view.
    CoEditorSetCamera(e, 1);
    Gesture({now, {now[0] + 30, now[1]}}, 0, press);
    EXPECT_EQ(a->schematicX, -40);
}

TEST_F(PenScreen, ChannelValueFollowsThePenOneUnitAPixel) {
    Channel* fov = nullptr;
    for (Channel* ch = CoEditorCameraGetChannel(e)->child; ch; ch = ch->brother)
        if (!std::strcmp(ChGetName(ch), "fov")) fov = ch;
    ASSERT_NE(fov, nullptr);
    ChannelEditorRecord* ce = CoEditorGetChannelEditor(e);
    CeSetCurrentChannel(ce, fov);
    CoEditorSetCurrentFrame(e, 5);
    const Point p{400, 300};
    // The drag starts after a short pause: the pen moves once the first step has redrawn.
    Gesture({p, p, {p[0] + 12, p[1] + 40}, {p[0] + 20, p[1]}}, 0,
            [ce] { CeCallValueUpdateCallback(ce); });
    EXPECT_FLOAT_EQ(ChGetCurrentValue(fov), 60);
    ASSERT_EQ(Keys(fov), 1u);
    EXPECT_FLOAT_EQ(fov->keys[0].frame, 5);
    EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(e, 7), 60);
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
    } cases[] = {
        {CO_EDIT_ZOOM, true, false}, {CO_EDIT_ORBIT, true, false}, {CO_EDIT_PAN, true, true}};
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

// A node whose parts are the keys of a motion path: part word 0 names the key; it moves, deletes
// and hands out its path's keys, and is hit wherever the pen goes down.
struct PathNode {
    static inline ChPathRecord* path = nullptr;
    static inline float moved[3] = {0, 0, 0};
    static inline int deleted = -1, keyed = 0;
    static CoNode* Make(CoDatabase* db) {
        CoNode* n = CoNodeAllocate(db, "Path", CO_GROUP, 1);
        path = ChPathAllocate("path", 3, nullptr, nullptr);
        for (int k = 0; k < 3; ++k) {
            ChPathKeyRecord* key = ChPathKeyAllocate();
            key->position[0] = float(100 * k);
            ChPathKeyInsertAfter(path, path->lastKey, key);
        }
        deleted = -1, keyed = 0;
        CoNodeMethods* m = n->methods;
        m->pick = [](ChCameraRecord*, CoNode*, float*, int parts, CoPickPart* out) {
            out->word[0] = parts ? 1 : -1;
            return 1;
        };
        m->getPositionPart = [](CoNode*, float* x, float* y, float* z, CoPickPart* part) {
            ChPathKeyGetPos(path, ChPathGetKeyByIndex(path, part->word[0]), moved);
            *x = moved[0], *y = moved[1], *z = moved[2];
            return 1;
        };
        m->setPositionPart = [](CoNode*, float x, float y, float z, CoPickPart*, int key, float) {
            moved[0] = x, moved[1] = y, moved[2] = z;
            keyed += key;
            return 1;
        };
        m->deletePart = [](CoNode*, CoPickPart* part) {
            deleted = part->word[0];
            return 1;
        };
        m->getMotionPath = [](CoNode*, CoPickPart* part, ChPathRecord** out, int* handle,
                              int* key) {
            *out = path;
            *handle = 0;
            *key = part->word[0];
            return 1;
        };
        return n;
    }
};

TEST_F(PenScreen, PartsAndTangentsOfThePickedKey) {
    CoNode* n = PathNode::Make(db);
    CoEditorSetCamera(e, 1);
    const float at[3] = {100, 0, 0};
    const Point p = Screen(at);
    // Move: the key follows the pen in world units (one a pixel here, near enough).
    CoEditorSetEditMode(e, CO_EDIT_MOVE);
    firstRedraw = true;
    Gesture({p, {p[0] + 20, p[1]}, {p[0] + 40, p[1] + 10}});
    firstRedraw = false;
    EXPECT_NEAR(PathNode::moved[0], 140, 2);
    EXPECT_NEAR(PathNode::moved[1], 10, 2);
    EXPECT_GT(PathNode::keyed, 0);
    // Delete the part; break toggles the key's continuity; auto gives it automatic tangents.
    CoEditorSetEditMode(e, CO_EDIT_DELETE_PART);
    Gesture({p});
    EXPECT_EQ(PathNode::deleted, 1);
    ChPathKeyRecord* key = ChPathGetKeyByIndex(PathNode::path, 1);
    key->continuity = 1;
    key->automaticTangent = 0;
    CoEditorSetEditMode(e, CO_EDIT_BREAK_TANGENTS);
    Gesture({p});
    EXPECT_EQ(key->continuity, 0);
    Gesture({p});
    EXPECT_EQ(key->continuity, 1);
    CoEditorSetEditMode(e, CO_EDIT_AUTO_TANGENTS);
    Gesture({p});
    EXPECT_EQ(key->automaticTangent, 1);
    // A node without parts moves nothing.
    n->methods->lastPicked.word[0] = -1;
    n->methods->pick = [](ChCameraRecord*, CoNode*, float*, int, CoPickPart*) { return 1; };
    PathNode::moved[0] = -1;
    CoEditorSetEditMode(e, CO_EDIT_MOVE);
    Gesture({p, {p[0] + 20, p[1]}});
    EXPECT_EQ(PathNode::moved[0], -1);
    ChPathDispose(&PathNode::path);
}

TEST_F(PenScreen, RotateTurnsTheCurrentNodeWithTheTrackball) {
    CoNode* n = CoNodeAllocate(db, "Turn", CO_GROUP, 1);
    static float angles[3];
    angles[0] = angles[1] = angles[2] = 0;
    n->methods->getRotation = [](CoNode*, float* x, float* y, float* z) {
        *x = angles[0], *y = angles[1], *z = angles[2];
    };
    n->methods->setRotation = [](CoNode*, float x, float y, float z, int, float) {
        angles[0] = x, angles[1] = y, angles[2] = z;
    };
    n->methods->pick = [](ChCameraRecord*, CoNode*, float*, int, CoPickPart*) { return 1; };
    CoSelectionAddNodePaths(n, 0);
    CoEditorSetCamera(e, 1);
    CoEditorSetEditMode(e, CO_EDIT_ROTATE);
    // A free drag inside the ball (radius 200 about the origin) turns the node.
    const float centre[3] = {0, 0, 0};
    const Point c = Screen(centre);
    Gesture({{c[0] + 30, c[1] + 20}, {c[0] + 60, c[1] + 20}, {c[0] + 90, c[1] + 20}});
    EXPECT_GT(std::fabs(angles[0]) + std::fabs(angles[1]) + std::fabs(angles[2]), 5);
    // Not in the schematic view.
    const float before[3] = {angles[0], angles[1], angles[2]};
    CoEditorSetCamera(e, CO_EDITOR_SCHEMATIC);
    Gesture({{c[0] + 30, c[1] + 20}, {c[0] + 90, c[1] + 20}});
    EXPECT_EQ(angles[1], before[1]);
}

} // namespace
