// Shape keys: adding, replacing and deleting keys with the renumbering of the shape index,
// stepping with wrap-around, evaluation (keys, linear and Catmull-Rom blends, padding) and point
// insertion into every key.
#include "channel/channel.h"
#include "paint/paintmem.h"
#include "strokes/strokeshape.h"
#include "strokes/stroketest.h"

namespace {

class StrokeShape : public StrokeTest {
protected:
    PaintStroke* s = nullptr;
    // A 2-point stroke with keys at frames 10, 20, 30 ... whose first x is 10 times the key's
    // position.
    void Keys(int n) {
        s = Add(STROKE_POLYGON, {0, 0, 5, 5});
        for (int i = 1; i <= n; i++) {
            static_cast<float*>(s->dataPoints)[0] = static_cast<float>(10 * i);
            p_addShape(s, static_cast<float>(10 * i));
        }
    }
    std::vector<float> IndexKeys() {
        std::vector<float> v;
        for (int i = 0; i < static_cast<int>(s->shapeN->keys.size()); i++)
            v.push_back(s->shapeN->keys[i].value);
        return v;
    }
    float X0() const { return static_cast<float*>(s->dataPoints)[0]; }
};

TEST_F(StrokeShape, AddingKeysRenumbersTheShapeIndex) {
    StrokeTableAutoKey = 1;
    Keys(1);
    EXPECT_EQ(s->shapeCount, 1);
    EXPECT_EQ(IndexKeys(), (std::vector<float>{1}));
    for (float f : {20.f, 30.f}) {
        StrokeTableFrame = f;
        p_addShape(s, f);
    }
    EXPECT_EQ(IndexKeys(), (std::vector<float>{1, 2, 3}));
    p_addShape(s, 5); // before all
    EXPECT_EQ(IndexKeys(), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(ChGetKeyFromFrame(s->shapeN, 10)->value, 2);
    EXPECT_FLOAT_EQ(ChGetKeyFromFrame(s->shapeN, 30)->value, 4);
    StrokeTableAutoKey = 0;
    p_addShape(s, 15); // between positions 2 and 3
    EXPECT_FLOAT_EQ(ChGetCurrentValue(s->shapeN), 3);
    EXPECT_FLOAT_EQ(ChGetKeyFromFrame(s->shapeN, 20)->value, 4);
    EXPECT_FLOAT_EQ(ChGetKeyFromFrame(s->shapeN, 30)->value, 5);
    EXPECT_EQ(s->shapeCount, 5);

    // A frame 0.00005 away names the same key: its outline is replaced, nothing else changes.
    static_cast<float*>(s->dataPoints)[0] = 77;
    p_addShape(s, 15.00005f);
    EXPECT_EQ(s->shapeCount, 5);
    EXPECT_FLOAT_EQ(p_findShapeAtFrame(s->shapes, 15)->dataPoints[0], 77);
    EXPECT_EQ(p_checkShapeNum(s), 1);
}

TEST_F(StrokeShape, DeletingKeysRenumbersTheRest) {
    StrokeTableAutoKey = 1;
    for (int i = 1; i <= 4; i++) {
        StrokeTableFrame = static_cast<float>(10 * i);
        if (i == 1) {
            s = Add(STROKE_POLYGON, {0, 0, 5, 5});
        }
        p_addShape(s, StrokeTableFrame);
    }
    p_deleteShape(s, 20);
    EXPECT_EQ(IndexKeys(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(ChGetKeyIndexFromFrame(s->shapeN, 20), -1);
    EXPECT_EQ(s->shapeCount, 3);
    p_deleteShape(s, 99); // no key there
    EXPECT_EQ(s->shapeCount, 3);
    for (float f : {10.f, 30.f, 40.f})
        p_deleteShape(s, f);
    EXPECT_EQ(s->shapes, nullptr);
    EXPECT_EQ(s->shapeCount, 0);
    EXPECT_TRUE(s->shapeN->keys.empty());
}

TEST_F(StrokeShape, EvaluationShowsKeysAndBlends) {
    Keys(4);
    struct Case {
        int interp;
        float n, x0;
    } cases[] = {
        {0, 2.5f, 25},     // midway between keys 2 and 3
        {0, 0.2f, 10},     // below 1 shows the first key
        {0, 9, 40},        // beyond the count shows the last
        {1, 3, 30},        // a whole value shows that key
        {2, 3, 30},        // through the blend at t = 0, the same points
        {1, 2.5f, 25},     // Catmull-Rom through keys 1 to 4, evenly spaced: linear
        {1, 3.5f, 36.25f}, // into the last key: A is the current key (30), not 50
    };
    for (const Case& c : cases) {
        s->shapeInterp = static_cast<uint8_t>(c.interp);
        ChClear(s->shapeN);
        ChSetValue(s->shapeN, c.n);
        PaintEvalShape(list, 1);
        EXPECT_NEAR(X0(), c.x0, 1e-4) << c.interp << " at " << c.n;
        EXPECT_EQ(s->dataPointsCount, 2);
    }
    EXPECT_GT(s->boundingBox[2], s->boundingBox[0]); // the box follows the evaluation
}

TEST_F(StrokeShape, PaddingSpreadsPointsByRepetition) {
    ShapeRecord* k = p_allocateShape(3, 2, 0, 1, nullptr);
    for (int i = 0; i < 6; i++)
        k->dataPoints[i] = static_cast<float>(i / 2);
    float* padded = p_getPaddedPoints(k, k->dataPoints, 8);
    ASSERT_NE(padded, nullptr);
    std::vector<float> xs;
    for (int i = 0; i < 8; i++)
        xs.push_back(padded[i * 2]);
    EXPECT_EQ(xs, (std::vector<float>{0, 0, 0, 1, 1, 1, 2, 2}));
    p_free(&padded);
    EXPECT_EQ(p_getPaddedPoints(k, k->dataPoints, 3), nullptr);

    // A 3-point key blended with an 8-point one at t = 0 gives the padded key.
    ShapeRecord* big = p_allocateShape(8, 2, 0, 2, nullptr);
    float *p, *l, *r, *c;
    ASSERT_EQ(p_interpShapeKeys(0, k, k, big, big, 0, &p, &l, &r, &c), 8);
    EXPECT_FLOAT_EQ(p[6], 1);
    EXPECT_FLOAT_EQ(p[12], 2);
    for (float* a : {p, l, r, c})
        p_free(&a);
    p_disposeShape(&k);
    p_disposeShape(&big);
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(p_allocateShape(0, 2, 0, 1, nullptr), nullptr);
}

TEST_F(StrokeShape, SteppingWrapsAround) {
    Keys(3);
    EXPECT_FLOAT_EQ(p_nextShape(s, 30), 10);
    EXPECT_FLOAT_EQ(X0(), 10);
    EXPECT_FLOAT_EQ(p_nextShape(s, 12), 20);
    EXPECT_FLOAT_EQ(p_previousShape(s, 10), 30);
    EXPECT_FLOAT_EQ(X0(), 30);
    EXPECT_FLOAT_EQ(p_previousShape(s, 25), 20);
    PaintStroke* bare = Add(STROKE_POLYGON, {0, 0});
    EXPECT_FLOAT_EQ(p_nextShape(bare, 7), 7);
}

TEST_F(StrokeShape, PointsInsertedIntoEveryKey) {
    s = Add(STROKE_POLYGON, {0, 0, 10, 0, 10, 10, 0, 10});
    for (int i = 0; i < 8; i++)
        s->leftTangentDataPoints[i] = static_cast<float>(100 + i);
    p_addShape(s, 1);
    p_addShapePointToAllShapes(s, 0, 0);
    ShapeRecord* k = s->shapes;
    ASSERT_EQ(k->dataPointsCount, 5);
    EXPECT_FLOAT_EQ(k->dataPoints[0], 0); // midway between the old first (0, 0) and last (0, 10)
    EXPECT_FLOAT_EQ(k->dataPoints[1], 5);
    EXPECT_FLOAT_EQ(k->dataPoints[2], 0);              // the old first point follows
    EXPECT_FLOAT_EQ(k->leftTangentDataPoints[0], 100); // handles copy the point after
    EXPECT_FLOAT_EQ(k->leftTangentDataPoints[2], 100);
    EXPECT_FLOAT_EQ(k->dataPoints[8], 0);
    EXPECT_FLOAT_EQ(k->dataPoints[9], 10);
    p_deleteShapePointFromAllShapes(s, 0);
    EXPECT_EQ(k->dataPointsCount, 4);
    EXPECT_FLOAT_EQ(k->dataPoints[1], 0);

    // Moving a stroke moves its keys.
    p_moveOneStroke(s, 1, 2);
    EXPECT_FLOAT_EQ(k->dataPoints[0], 1);
    EXPECT_FLOAT_EQ(k->leftTangentDataPoints[1], 103);
}

} // namespace
