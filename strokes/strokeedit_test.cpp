// Editing of stroke lists and the geometry of strokes: copies, deletion and undo, order,
// selection, points, names, predicates, boxes with their margins, box tests and refits.
#include "channel/channel.h"
#include "strokes/strokeshape.h"
#include "strokes/stroketest.h"

#include <cstring>

namespace {

// Checks list editing and stroke geometry on small hand-made strokes, mostly by comparing the
// order of names or exact coordinates. The list tests begin with ThreeNamed, which fills the
// inherited list with A, B and C, and then read the list and the undo buffer back as strings such
// as "A C". The geometry tests add strokes from literal points and compare boxes, centres and
// refitted values with results worked out by hand. The undo buffer and the name counter are
// globals, so the order of calls within a test matters.
class StrokeEdit : public StrokeTest {
protected:
    PaintStroke *a, *b, *c;
    // Replaces the generated names with fixed ones. Each stroke owns its name, so the old string
    // is freed and a fresh copy put in its place.
    void ThreeNamed() {
        a = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
        b = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
        c = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
        for (auto [s, n] : {std::pair{a, "A"}, {b, "B"}, {c, "C"}}) {
            p_free(&s->name);
            s->name = p_strdup(n);
        }
    }
    std::string Undo() { return Names(strokeUndoList); }
};

TEST_F(StrokeEdit, DeleteAndUndoWalkThroughTheBuffer) {
    ThreeNamed();
    // The deleted stroke now sits in the undo buffer, and the next undo empties that buffer while
    // putting B after C.
    p_deleteStroke(&list, b);
    EXPECT_EQ(Names(list), "A C");
    p_undoStroke(&list);
    EXPECT_EQ(Names(list), "A C B");
    EXPECT_EQ(Undo(), "");
    p_undoStroke(&list); // takes back what the last undo restored
    EXPECT_EQ(Names(list), "A C");
    EXPECT_EQ(Undo(), "B");

    // With nothing held and a mark gone from the list, undo takes the last stroke.
    p_clearUndoBuffer();
    p_undoStroke(&list);
    EXPECT_EQ(Names(list), "A");
    EXPECT_EQ(Undo(), "C");

    PaintStroke* stranger = nullptr;
    PaintStroke* x = p_addStroke(&stranger, 0, 0, 1, kWhite, kWhite, kWhite, nullptr, nullptr);
    // The stroke belongs to another list, so neither the list nor the held stroke C may change. It
    // is still owned by its own list, which disposes of it below.
    p_deleteStroke(&list, x); // not a member
    EXPECT_EQ(Names(list), "A");
    EXPECT_EQ(Undo(), "C");
    p_disposeAllStrokes(&stranger, 0);
}

TEST_F(StrokeEdit, DeletedSelectionReturnsInOrderAtTheEnd) {
    ThreeNamed();
    // With nothing selected the call must leave the list whole.
    p_deleteSelectedStroke(&list); // nothing selected
    EXPECT_EQ(Names(list), "A B C");
    a->selected = c->selected = 1;
    p_deleteSelectedStroke(&list);
    EXPECT_EQ(Names(list), "B");
    // Reading the deleted stroke is valid because the undo buffer still holds it. Its selection
    // was dropped on the way, so it does not come back selected.
    EXPECT_EQ(a->selected, 0);
    p_undoStroke(&list);
    // Both strokes return together and keep their order, A before C, but after B, which never left
    // the list.
    EXPECT_EQ(Names(list), "B A C");
}

TEST_F(StrokeEdit, UndoExchangesSavedStatesThenRedoes) {
    ThreeNamed();
    // Clearing first ensures that b is the one stroke with a saved state when undo runs.
    p_clearSaveStrokeState(list);
    p_saveStrokeState(b);
    b->drawType = 3;
    // The saved state holds drawType 0 and the live stroke 3. Undo swaps them, so the same call
    // made twice ends at 3 again, and the order of the list is untouched.
    p_undoStroke(&list);
    EXPECT_EQ(b->drawType, 0);
    p_undoStroke(&list);
    EXPECT_EQ(b->drawType, 3);
    EXPECT_EQ(Names(list), "A B C");
    p_deleteStroke(&list, a); // a deletion ends the exchange
    EXPECT_EQ(strokeUndoStateSaved, 0);
}

TEST_F(StrokeEdit, OrderOperations) {
    struct Case {
        const char* name;
        void (*op)(PaintStroke**, PaintStroke*);
        int which;
        const char* expected;
    } cases[] = {
        {"pop last", p_popStroke, 2, "C A B"},       {"pop head", p_popStroke, 0, "B A C"},
        {"push head", p_pushStroke, 0, "B C A"},     {"push second", p_pushStroke, 1, "B A C"},
        {"push third", p_pushStroke, 2, "A C B"},    {"to tail", p_popStrokeToTail, 0, "B C A"},
        {"to head", p_pushStrokeToHead, 2, "C A B"},
    };
    // Each case starts from a fresh A B C and disposes of it at the end, so a reordering cannot
    // carry over into the next case.
    for (const Case& k : cases) {
        ThreeNamed();
        PaintStroke* which[] = {a, b, c};
        k.op(&list, which[k.which]);
        EXPECT_EQ(Names(list), k.expected) << k.name;
        // The links at both ends are checked as well as the names, since a forward walk alone
        // would not notice a stale prev on the new head.
        EXPECT_EQ(list->prev, nullptr) << k.name;
        EXPECT_EQ(p_lastStroke(list)->next, nullptr) << k.name;
        p_disposeAllStrokes(&list, 0);
    }
}

TEST_F(StrokeEdit, SelectionCountsVisibleStrokes) {
    ThreeNamed();
    PaintStroke* d = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    b->hide = 1;
    a->selected = b->selected = d->selected = 1;
    // B is hidden and is not counted: A is 1, C is 2 and D is 3, so asking for 2 gives C.
    EXPECT_EQ(p_selectStroke(list, 2), c);
    EXPECT_EQ(a->selected + b->selected + d->selected, 0);
    EXPECT_EQ(c->selected, 1);
    // There is no ninth visible stroke, so nothing is returned, yet C loses its selection.
    EXPECT_EQ(p_selectStroke(list, 9), nullptr);
    EXPECT_EQ(p_anySelectedStroke(list), 0);
    c->selected = 1;
    // Zero differs from a number past the end: C was selected again just above and must stay so.
    EXPECT_EQ(p_selectStroke(list, 0), nullptr);
    EXPECT_EQ(c->selected, 1);
    p_selectAllUnhiddenStrokes(list);
    EXPECT_EQ(b->selected, 0);
    // A, C and D are selected and become hidden, and B was hidden already, so no visible stroke
    // remains.
    p_hideSelectedStrokes(list);
    EXPECT_EQ(p_countStrokes(list, 0), 0);
    EXPECT_EQ(p_getFirstSelectedStroke(list, 0, 1), nullptr);
}

TEST_F(StrokeEdit, PointsOfOneStroke) {
    PaintStroke* s = Add(STROKE_POLYGON, {1, 2, 3, 4});
    // Index 2 is the x of the left handle of point 1, as each point takes two values. The copy
    // must carry it along to index 4, the x of point 2.
    s->leftTangentDataPoints[2] = 7;
    p_copyStrokePoint(s, 1);
    ASSERT_EQ(s->dataPointsCount, 3);
    const float* p = static_cast<float*>(s->dataPoints);
    EXPECT_EQ(std::vector<float>(p, p + 6), (std::vector<float>{1, 2, 3, 4, 3, 4}));
    EXPECT_FLOAT_EQ(s->leftTangentDataPoints[4], 7);
    // Deleting index 0 twice shows that the later points close up: 1,2 goes first, then 3,4, and
    // the duplicate 3,4 is left.
    p_deleteStrokePoint(s, 0);
    p_deleteStrokePoint(s, 0);
    EXPECT_EQ(s->dataPointsCount, 1);
    EXPECT_FLOAT_EQ(static_cast<float*>(s->dataPoints)[0], 3);
    p_deleteStrokePoint(s, 1); // index equal to the count
    EXPECT_EQ(s->dataPointsCount, 1);
}

TEST_F(StrokeEdit, GeneratedNamesSkipThoseInUse) {
    for (const char* n : {"stroke1", "stroke3"}) {
        PaintStroke* s =
            p_addStroke(&paintStrokes, 0, 0, 1, kWhite, kWhite, kWhite, nullptr, nullptr);
        p_free(&s->name);
        s->name = p_strdup(n);
    }
    p_resetStrokeNameCount();
    // stroke1 is taken and stroke2 is free, so the counter stops at 2 without reaching stroke3.
    EXPECT_EQ(p_setUniqueStrokeNameCount(nullptr), 1);
    EXPECT_EQ(p_getStrokeNameCount(), 2);
    // The other world's list counts too.
    PaintStroke* s = p_addStroke(&paintStrokes, 0, 0, 1, kWhite, kWhite, kWhite, nullptr, nullptr);
    EXPECT_STREQ(s->name, "stroke2");
    p_addStroke(&paintCutPasteStrokes, 0, 0, 1, kWhite, kWhite, kWhite, nullptr, nullptr);
    p_free(&paintCutPasteStrokes->name);
    paintCutPasteStrokes->name = p_strdup("stroke4");
    paintGeometryMenu = 1;
    // Counting starts again from the beginning: stroke1 to stroke3 are in the paint list and
    // stroke4 in the cut and paste list, which gives 5.
    p_resetStrokeNameCount();
    p_setUniqueStrokeNameCount(nullptr);
    EXPECT_EQ(p_getStrokeNameCount(), 5);
    // The menu flag is a global and goes back to 0 so that it does not affect the tests that
    // follow.
    paintGeometryMenu = 0;
    p_disposeAllStrokes(&paintCutPasteStrokes, 0);
}

TEST_F(StrokeEdit, ListsMergeSplitAndAnswerPredicates) {
    ThreeNamed();
    c->type = STROKE_PASTE;
    PaintStroke* merged = nullptr;
    p_mergeStrokes(&merged, nullptr, list);
    // Merging with an empty list returns the other list itself and not a copy, so merged shares
    // its strokes with list and is not disposed of separately.
    EXPECT_EQ(merged, list);
    p_mergeStrokes(&merged, list, nullptr);
    EXPECT_EQ(Names(merged), "A B C");
    EXPECT_EQ(p_anyGradientOrPasteStroke(list), 1);
    EXPECT_EQ(p_anyNonWhiteStroke(list), 0);
    ChSetValue(a->maskColour, 10); // the mask colour does not count
    EXPECT_EQ(p_anyNonWhiteStroke(list), 0);
    ChSetValue(b->colour1G, 99);
    EXPECT_EQ(p_anyNonWhiteStroke(list), 1);
    EXPECT_EQ(p_anyTransparentStroke(list), 0);
    ChSetValue(a->brushColour, 99);
    EXPECT_EQ(p_anyTransparentStroke(list), 1);
    PaintStroke *plain, *pastes;
    p_splitStrokes(list, &plain, &pastes);
    // After the split the strokes belong to plain and pastes. Dropping the old head keeps them
    // from being reached, and freed, a second time through list.
    list = nullptr;
    EXPECT_EQ(Names(plain), "A B");
    EXPECT_EQ(Names(pastes), "C");
    p_disposeAllStrokes(&plain, 0);
    p_disposeAllStrokes(&pastes, 0);
}

TEST_F(StrokeEdit, BoxesFollowTypeDrawTypeAndMargin) {
    // Each expected box is worked out by hand. The centre-form rectangle mirrors 60,70 about 50,50
    // to get 40,30, and the margin of 5 then gives 35,25 to 65,75. The wireframe line has a width
    // of 3, so its margin is 4.242 cut to 4, plus 5, which is 9.
    struct Case {
        const char* name;
        int type, drawType, alternate;
        std::vector<float> xy;
        float wire;
        float box[4];
    } cases[] = {
        {"centre-form rectangle", STROKE_RECTANGLE, 0, 1, {50, 50, 60, 70}, 2, {35, 25, 65, 75}},
        {"diameter-form circle", STROKE_CIRCLE, 4, 1, {0, 0, 10, 0}, 2, {0, -5, 10, 5}},
        {"fill", STROKE_FILL, 2, 0, {100, 100}, 2, {84, 84, 116, 116}},
        {"wireframe line", STROKE_LINE, 1, 0, {0, 0, 10, 10}, 3, {-9, -9, 19, 19}},
        {"one-point line", STROKE_LINE, 0, 0, {4, 4}, 2, {10000, 10000, -10000, -10000}},
        {"ellipse", STROKE_ELLIPSE, 4, 0, {10, 10, 14, 0, 0, 13}, 2, {6, 7, 14, 13}},
        {"polygon", STROKE_POLYGON, 4, 0, {0, 0, 10, 0, 10, 10}, 2, {0, 0, 10, 10}},
    };
    for (const Case& k : cases) {
        PaintStroke* s = Add(k.type, k.xy, k.drawType);
        s->alternateDefine = static_cast<uint8_t>(k.alternate);
        // The width is set for every case, but only the wireframe draw type reads it.
        ChSetValue(s->wireWidth, k.wire);
        p_findOneStrokeBBox(s);
        EXPECT_EQ(std::vector<float>(s->boundingBox, s->boundingBox + 4),
                  std::vector<float>(k.box, k.box + 4))
            << k.name;
    }
    // No points at all gives a box of zeros, unlike the one-point line above, whose box keeps its
    // inverted starting values.
    PaintStroke* empty = Add(STROKE_LINE, {});
    p_findOneStrokeBBox(empty);
    EXPECT_EQ(std::vector<float>(empty->boundingBox, empty->boundingBox + 4),
              (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(StrokeEdit, BoxTests) {
    // The boxes share only the corner 10,10, and touching counts as overlap. In the next check the
    // gap from 10 to 11 in x is enough to separate them.
    EXPECT_EQ(p_boxInBox(0, 0, 10, 10, 10, 10, 20, 20), 1);
    EXPECT_EQ(p_boxInBox(0, 0, 10, 10, 11, 0, 20, 10), 0);
    EXPECT_EQ(p_boxInBox(0, 0, 100, 100, 10, 10, 20, 20), 1);
    EXPECT_EQ(p_boxInBox(10, 10, 20, 20, 0, 0, 100, 100), 1);
    EXPECT_EQ(p_boxInBox(0, 40, 100, 60, 40, 0, 60, 100), 1); // a cross
    PaintStroke* r = Add(STROKE_RECTANGLE, {0, 0, 10, 10});
    EXPECT_EQ(p_strokeInBox(list, 500, 500, 600, 600, 0), 0);
    EXPECT_EQ(p_strokeInBox(list, 12, 12, 20, 20, 0), 1); // within the margin of 5
    // The rectangle's own box of -5 to 15 becomes 995 to 1015 in x, so the earlier hit is lost and
    // a box at 1000 is hit instead.
    p_translateOneStroke(r, 1000, 0); // the box is tested where the transform puts it
    EXPECT_EQ(p_strokeInBox(list, 12, 12, 20, 20, 0), 0);
    EXPECT_EQ(p_strokeInBox(list, 1000, 0, 1001, 1, 0), 1);
    PaintStroke* f = Add(STROKE_FILL, {1000, 1000});
    // The fill point lies far outside this box, but a fill stroke matches any box unless the
    // selection filter skips it.
    EXPECT_EQ(p_strokeInBox(list, 500, 500, 600, 600, 0), 1);
    EXPECT_EQ(p_strokeInBox(list, 500, 500, 600, 600, 1), 0);
    f->selected = 1;
    EXPECT_EQ(p_strokeInBox(list, 500, 500, 600, 600, 1), 1);
}

TEST_F(StrokeEdit, CentresTangentsAndMoves) {
    PaintStroke* p = Add(STROKE_POLYGON, {0, 0, 6, 0, 6, 3});
    p_resetOneStrokeCenter(p);
    float x, y;
    p_getTransCXY(p, &x, &y);
    // The centre is the mean of the three vertices, (0+6+6)/3 = 4 and (0+0+3)/3 = 1, and not the
    // middle of their box.
    EXPECT_FLOAT_EQ(x, 4);
    EXPECT_FLOAT_EQ(y, 1);
    EXPECT_FLOAT_EQ(static_cast<float*>(p->dataPoints)[2], 6); // no point moved

    // Point 1 has its flag at index 2, because each point takes two values in this array.
    p_toggleStrokeAutoTangent(p, 1);
    EXPECT_EQ(p->autoContinuityTangentDataPoints[2], 0);
    p_toggleStrokeAutoTangent(p, 1);
    EXPECT_EQ(p->autoContinuityTangentDataPoints[2], 1);
    p->leftTangentDataPoints[0] = 5;
    p_findOneStrokeTangent(p); // not Bezier: handles cleared
    EXPECT_EQ(p->leftTangentDataPoints[0], 0);
    p->pointInterp = 3;
    p_findOneStrokeTangent(p);
    EXPECT_TRUE(p->rightTangentDataPoints[0] != 0 || p->rightTangentDataPoints[1] != 0);

    ChSetValue(p->gradientEndX, 3);
    // The points move with the centre and the gradient end: 0 becomes 10, the centre 4 becomes 14
    // and the gradient end 3 becomes 13.
    p_moveOneStroke(p, 10, -1);
    EXPECT_FLOAT_EQ(static_cast<float*>(p->dataPoints)[0], 10);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(p->transformCx), 14);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(p->gradientEndX), 13);
    p_translateStrokes(list, 2, 3, 0);
    float tx, ty, tz;
    p_getTransTXYZ(p, &tx, &ty, &tz);
    EXPECT_FLOAT_EQ(tx, 2);
    EXPECT_FLOAT_EQ(ty, 3);
}

TEST_F(StrokeEdit, RefitToANewFrameSize) {
    PaintStroke* s = Add(STROKE_POLYGON, {360, 243, 0, 0});
    s->framebufferSize[0] = 720;
    s->framebufferSize[1] = 486;
    ChSetValue(s->transformTx, 10);
    ChKey(s->transformTx, 1, 1);
    ChSetValue(s->transformTy, 5);
    ChKey(s->transformTy, 1, 1);
    // The shape is added before the refit so that its own array of points can be seen to scale
    // along with the stroke's.
    p_addShape(s, 1);
    // Both sides double, so the factor is 2: the point 360,243 goes to 720,486, the origin stays,
    // and the translation keys 10 and 5 become 20 and 10.
    p_scaleStrokePoints(list, 1440, 972);
    const float* p = static_cast<float*>(s->dataPoints);
    EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{720, 486, 0, 0}));
    EXPECT_FLOAT_EQ(s->shapes->dataPoints[0], 720);
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(s->transformTx, 0)->value, 20);
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(s->transformTy, 0)->value, 10);
    EXPECT_EQ(s->framebufferSize[0], 1440);
    p_scaleStrokePoints(list, 1440, 972); // already fitted: nothing moves
    EXPECT_FLOAT_EQ(p[0], 720);
}

} // namespace
