// The transform handles follow the strokes when the paint page's channel editor changes their
// translation: a tx drag moves the current stroke's handle with every step of the drag, a typed
// ty moves the handle position of the stroke it belongs to (current or not), an undo in the
// editor or by the page's Undo takes the handle back, a step between keys carries the handles
// along, and so do the translation settings carried into the strokes; other channels and
// unplaced handles stay.
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "paint/paintchannelpage.h"
#include "paint/paintframes.h"
#include "strokes/geomedittest.h"
#include "strokes/geomstate.h"
#include "strokes/strokedraw.h"

#include <vector>

namespace {

struct PenStep {
    int x, pressure, held;
};

class GeomHandlesTest : public GeomTwoStrokesTest {
protected:
    static inline std::vector<PenStep> pen;
    static inline size_t penReads = 0;
    // The current stroke's handle at each geometry redraw the editor asks for.
    static inline std::vector<float> handleAtRedraw;
    void (*savedRedraw)(int) = PaintChannelRedrawGeometry;
    int (*savedPen)(int*, int*) = PaintChannelPenRead;
    int savedAutoKey = paintGeometryAutoKey;
    PaintNumeric savedFrame = PaintFrameNumeric;

    void SetUp() override {
        GeomTwoStrokesTest::SetUp();
        ASSERT_EQ(PaintChannelHandles.begin, p_handlesBegin) << "the hooks are not filled";
        handleAtRedraw.clear();
        PaintChannelRedrawGeometry = [](int) { handleAtRedraw.push_back(currentTransformX); };
        PaintChannelPenRead = [](int* x, int* pressure) {
            const PenStep& s = pen[penReads < pen.size() ? penReads : pen.size() - 1];
            penReads++;
            *x = s.x, *pressure = s.pressure;
            return s.held;
        };
        PaintFrameNumeric.value = 1; // the frame the strokes are evaluated at
        p_setGeometryFrameNumber(1);
        paintGeometryAutoKey = 1;
        PaintChannelEditorInit();
        ASSERT_NE(PaintChe, nullptr);
        p_updateGeometryAnimation();
        p_setOneStrokeTransformPosition(a, 25, 20);
        p_setOneStrokeTransformPosition(b, 60, 65);
        p_setCurrentTransform(a);
    }
    void TearDown() override {
        PaintChannelEditorUnInit();
        p_freeAnimHier(&geometryChannel);
        PaintChannelRedrawGeometry = savedRedraw;
        PaintChannelPenRead = savedPen;
        paintGeometryAutoKey = savedAutoKey;
        PaintFrameNumeric = savedFrame;
        GeomTwoStrokesTest::TearDown();
    }
    static void Drag(std::vector<PenStep> steps) { pen = std::move(steps), penReads = 0; }
    static std::pair<float, float> Position(const PaintStroke* s) {
        return {s->transformPosition[0], s->transformPosition[1]};
    }
    static void Type(float value) {
        p_paintChannelNumeric(0);
        PaintChannelNumericValue.value = value;
        p_paintChannelNumeric(3);
    }
};

TEST_F(GeomHandlesTest, ATxDragCarriesTheCurrentHandleAtEveryStep) {
    const float handleX = currentTransformX, handleY = currentTransformY;
    CeSetCurrentChannel(PaintChe, a->transformTx);
    // Two samples of 50 pixels at full pressure: tx goes 0, 25, 50.
    Drag({{150, 255, 1}, {200, 255, 1}, {200, 255, 0}});
    ASSERT_EQ(p_paintChannelDrag(PaintChe, 100, 255), 1);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(a->transformTx, 1), 50);
    EXPECT_EQ(Position(a), std::make_pair(75.f, 20.f));
    EXPECT_FLOAT_EQ(currentTransformX, handleX + 50);
    EXPECT_FLOAT_EQ(currentTransformY, handleY);
    // The redraw after each step already shows the handle where the stroke is.
    const std::vector<float> want = {handleX, handleX + 25, handleX + 50, handleX + 50};
    EXPECT_EQ(handleAtRedraw, want);
    EXPECT_EQ(Position(b), std::make_pair(60.f, 65.f)) << "the other stroke's handle moved";

    // Undone in the editor: the stroke and its handle go back together.
    PaintChannelUndo();
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(a->transformTx, 1), 0);
    EXPECT_EQ(Position(a), std::make_pair(25.f, 20.f));
    EXPECT_FLOAT_EQ(currentTransformX, handleX);
}

TEST_F(GeomHandlesTest, TypedValuesMoveTheHandleOfTheStrokeTheyBelongTo) {
    const float handleX = currentTransformX, handleY = currentTransformY;
    struct Case {
        Channel* PaintStroke::*channel;
        bool ofB;
        float typed;
        std::pair<float, float> wantA, wantB;
    } cases[] = {
        // ty of the stroke that is not current: its own handle position, not the one drawn.
        {&PaintStroke::transformTy, true, -15, {25, 20}, {60, 50}},
        // A channel other than the translation leaves every handle where it is.
        {&PaintStroke::transformRz, false, 30, {25, 20}, {60, 50}},
        {&PaintStroke::transformTy, false, 12, {25, 32}, {60, 50}},
    };
    for (const Case& c : cases) {
        PaintStroke* s = c.ofB ? b : a;
        SCOPED_TRACE(ChGetName(s->*c.channel));
        CeSetCurrentChannel(PaintChe, s->*c.channel);
        Type(c.typed);
        EXPECT_FLOAT_EQ(ChGetInterpolatedValue(s->*c.channel, 1), c.typed);
        EXPECT_EQ(Position(a), c.wantA);
        EXPECT_EQ(Position(b), c.wantB);
    }
    EXPECT_FLOAT_EQ(currentTransformX, handleX);
    EXPECT_FLOAT_EQ(currentTransformY, handleY + 12);
}

TEST_F(GeomHandlesTest, AnUnplacedHandleStaysUnplaced) {
    p_setOneStrokeTransformPosition(a, 0, 0); // placed at the transform centre when needed
    CeSetCurrentChannel(PaintChe, a->transformTx);
    Type(40);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(a->transformTx, 1), 40);
    EXPECT_EQ(Position(a), std::make_pair(0.f, 0.f));
}

// Keyed at frames 1 and 10, the stroke moves between them, and its handle with it: out and back
// again, counted once though the active list is also parked under its world's name.
TEST_F(GeomHandlesTest, StepsBetweenKeysCarryTheHandles) {
    const float handleX = currentTransformX;
    ChSetValue(a->transformTx, 0), ChKey(a->transformTx, 1, 1);
    ChSetValue(a->transformTx, 30), ChKey(a->transformTx, 10, 1);
    ChSetValue(b->transformTy, 0), ChKey(b->transformTy, 1, 1);
    ChSetValue(b->transformTy, -8), ChKey(b->transformTy, 10, 1);
    paintGeometryStrokes = paintStrokes;
    struct Step {
        float frame;
        std::pair<float, float> wantA, wantB;
    } steps[] = {{10, {55, 20}, {60, 57}}, {10, {55, 20}, {60, 57}}, {1, {25, 20}, {60, 65}}};
    for (const Step& s : steps) {
        p_setGeometryFrameNumber(s.frame);
        EXPECT_EQ(Position(a), s.wantA) << "frame " << s.frame;
        EXPECT_EQ(Position(b), s.wantB) << "frame " << s.frame;
        EXPECT_FLOAT_EQ(currentTransformX, handleX + s.wantA.first - 25) << "frame " << s.frame;
    }
    paintGeometryStrokes = nullptr;
}

// A translation carried into the selected stroke as a setting (the TransformTX numeric's final
// value), and the reset of the transform, take its handle along; the unselected stroke's stays.
TEST_F(GeomHandlesTest, TranslationSettingsTakeTheHandlesAlong) {
    const float handleX = currentTransformX;
    StrokeTableArgs.translateX = 40;
    p_updateStroke(29, 1, 1, 0);
    EXPECT_EQ(Position(a), std::make_pair(65.f, 20.f));
    EXPECT_EQ(Position(b), std::make_pair(60.f, 65.f));
    EXPECT_FLOAT_EQ(currentTransformX, handleX + 40);
    StrokeTableArgs.translateX = 0, StrokeTableArgs.rotateZ = 0;
    StrokeTableArgs.scaleX = StrokeTableArgs.scaleY = 1;
    p_resetTransformSEFrameGeometry();
    EXPECT_EQ(Position(a), std::make_pair(25.f, 20.f));
    EXPECT_FLOAT_EQ(currentTransformX, handleX);
}

// The page's Undo in the geometry world takes back a translation carried into the stroke, and
// the handle goes back with it; Undo again brings both forward. The menus follow the current
// stroke, the page's channels are rebuilt and the strokes redrawn each time.
TEST_F(GeomHandlesTest, ThePagesUndoTakesTheHandleBackWithTheTranslation) {
    const float handleX = currentTransformX;
    currentPaintStroke = a;
    geometryUndoBufferValid = 0; // the pictures hold no geometry change: only the strokes
    StrokeTableArgs.translateX = 40;
    p_updateStroke(29, 1, 1, 0);
    ASSERT_EQ(Position(a), std::make_pair(65.f, 20.f));
    struct Step {
        float tx;
        std::pair<float, float> wantA;
    } steps[] = {{0, {25, 20}}, {40, {65, 20}}};
    int undos = 0;
    for (const Step& s : steps) {
        redraws = animations = 0;
        PaintUndo();
        SCOPED_TRACE(++undos);
        EXPECT_FLOAT_EQ(p_getLeaf(a->transformTx), s.tx);
        EXPECT_EQ(Position(a), s.wantA);
        EXPECT_EQ(Position(b), std::make_pair(60.f, 65.f)) << "the other stroke's handle moved";
        EXPECT_FLOAT_EQ(currentTransformX, handleX + s.tx);
        EXPECT_EQ(currentPaintStroke, a);
        EXPECT_EQ(redraws, 1);
        EXPECT_EQ(animations, 1);
    }
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 2);
}

} // namespace
