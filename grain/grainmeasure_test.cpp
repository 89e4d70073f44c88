// Grain measured from the picture against grain of known size: flat areas, white noise, and
// grain the synthesis node made itself, measured back through each stock's granularity curve;
// custom curves keyed at the measured level; hidden channels, tiny boxes, undo and back plates.
#include "grain/grainmeasure.h"

#include "channel/channel.h"
#include "grain/filmstock.h"
#include "grain/graintest.h"
#include "grain/regrain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

constexpr int MeasureW = 192, MeasureH = 160;

// 12-bit plates: at 8 bits grain of gain 1 stays under a level, and the rounding of the levels
// would outweigh it.
struct Plate {
    GrainProgram program{12, MeasureW, MeasureH};
    GrainFrame front{MeasureW, MeasureH, 12}, back{MeasureW, MeasureH, 12},
        grain{MeasureW, MeasureH, 12}, work{MeasureW, MeasureH, 12};
    ReGrainNode node;
    explicit Plate(bool withBack = false) {
        EXPECT_EQ(regrainSetBuffers(&node, MeasureW, MeasureH, front.bytes.size(), front.data(),
                                    withBack ? back.data() : nullptr, nullptr, grain.data(),
                                    nullptr, work.data()),
                  1);
        node.redSeed = 11;
        node.greenSeed = 22;
        node.blueSeed = 33;
    }
    void Grain(int stock, float gain, float radius) {
        node.filmStock.value = stock;
        for (NodeFloatParam* g : {&node.redGain, &node.greenGain, &node.blueGain})
            g->value = gain;
        for (NodeFloatParam* r : {&node.redRadiusX, &node.greenRadiusX, &node.blueRadiusX,
                                  &node.redRadiusY, &node.greenRadiusY, &node.blueRadiusY})
            r->value = radius;
    }
    // The node's grain over a flat grey front becomes the front to measure.
    void Synthesise(int level, int frame) {
        front.fill(level);
        node.flush(63);
        node.render(frame, 0);
        front.bytes = work.bytes;
    }
    int Measure() { return regrainMeasure(&node, 0, 0, MeasureW - 1, MeasureH - 1); }
};

TEST(GrainMeasure, GrainTheNodeMadeIsMeasuredBackWithinTwoPercentOnEveryStock) {
    for (int stock = 0; stock < FILM_STOCK_COUNT; stock++)
        for (float gain : {0.5f, 1.0f, 1.5f}) {
            SCOPED_TRACE(testing::Message() << "stock " << stock << " gain " << gain);
            Plate p;
            p.Grain(stock, gain, 0);
            p.Synthesise(1760, 1);
            p.Grain(stock, 0, 50); // what the measurement must replace
            ASSERT_EQ(p.Measure(), 1);
            for (NodeFloatParam* g : {&p.node.redGain, &p.node.greenGain, &p.node.blueGain})
                EXPECT_NEAR(g->value, gain, 0.02 * gain);
            // Grain of radius 0 is uncorrelated: its radii come back near 0.06 x 100.
            EXPECT_NEAR(p.node.redRadiusX.value, 6.1, 2.0);
            EXPECT_NEAR(p.node.blueRadiusY.value, 6.1, 2.0);
        }
}

TEST(GrainMeasure, TheMeasuredRadiusRisesWithTheRadiusOfTheGrain) {
    float last = -1;
    for (float radius : {0.0f, 15.0f, 30.0f, 60.0f}) {
        Plate p;
        p.Grain(0, 1.0f, radius);
        p.Synthesise(1920, 3);
        ASSERT_EQ(p.Measure(), 1);
        EXPECT_GT(p.node.greenRadiusX.value, last) << "radius " << radius;
        EXPECT_GT(p.node.greenRadiusY.value, last - 10) << "radius " << radius;
        last = p.node.greenRadiusX.value;
    }
}

TEST(GrainMeasure, FlatAreasGiveNoGrainAndWhiteNoiseRadiiNearSix) {
    Plate p;
    p.Grain(2, 3.0f, 40);
    p.front.fill(1440);
    ASSERT_EQ(p.Measure(), 1);
    for (NodeFloatParam* c : {&p.node.redGain, &p.node.redRadiusX, &p.node.blueRadiusY})
        EXPECT_EQ(c->value, 0);

    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(1000, 3000);
    for (int y = 0; y < MeasureH; y++)
        for (int x = 0; x < MeasureW; x++)
            for (int c = 0; c < 3; c++)
                p.front.set(x, y, c, level(random));
    ASSERT_EQ(p.Measure(), 1);
    for (NodeFloatParam* c : {&p.node.redRadiusX, &p.node.greenRadiusY, &p.node.blueRadiusX})
        EXPECT_NEAR(c->value, 6.1, 2.0);
}

TEST(GrainMeasure, NarrowBoxesHiddenChannelsAndUndoLeaveTheValues) {
    Plate p;
    p.Grain(1, 1.0f, 0);
    p.Synthesise(2048, 2);
    p.Grain(1, 2.5f, 33);
    EXPECT_EQ(regrainMeasure(&p.node, 10, 10, 10, 80), 0) << "one column";
    EXPECT_EQ(regrainMeasure(&p.node, 10, 10, 80, 10), 0) << "one row";
    EXPECT_EQ(regrainMeasure(&p.node, 10, 10, MeasureW, 80), 0) << "past the frame";
    EXPECT_EQ(p.node.redGain.value, 2.5f);

    p.node.showGreen.value = 0;
    ASSERT_EQ(p.Measure(), 1);
    EXPECT_NEAR(p.node.redGain.value, 1.0f, 0.02f);
    EXPECT_EQ(p.node.greenGain.value, 2.5f) << "hidden";
    EXPECT_EQ(p.node.greenRadiusX.value, 33.0f) << "hidden";
    p.node.undoType(); // one undo takes the measurement back
    EXPECT_EQ(p.node.redGain.value, 2.5f);
    EXPECT_EQ(p.node.redRadiusY.value, 33.0f);
}

TEST(GrainMeasure, WithTheResultShownABackPlateIsMeasured) {
    Plate p(true);
    p.Grain(0, 1.0f, 0);
    p.Synthesise(2048, 4);
    p.back.bytes = p.front.bytes; // the grainy plate is the back
    p.front.fill(2048);           // a clean front
    p.node.state = 3;
    ASSERT_EQ(p.Measure(), 1);
    EXPECT_NEAR(p.node.redGain.value, 1.0f, 0.02f);
    p.node.state = 0;
    ASSERT_EQ(p.Measure(), 1);
    EXPECT_EQ(p.node.redGain.value, 0.0f) << "the flat front";
}

TEST(GrainMeasure, CustomCurvesAreKeyedAtTheLevelAndTheRadiiAveraged) {
    Plate p;
    p.node.filmStock.value = GRAIN_STOCK_CUSTOM;
    const size_t keys = p.node.redCurve->keys.size();
    p.front.fill(1234);
    ASSERT_EQ(p.Measure(), 1);
    ASSERT_EQ(p.node.redCurve->keys.size(), keys + 1);
    EXPECT_EQ(ChGetInterpolatedValue(p.node.redCurve, 1234), 0.0f) << "a flat area: no grain";
    EXPECT_EQ(p.node.redCurveChanged.changed, -1);

    // Grain at the same level replaces that key; the radii are the mean of the measurements.
    Plate q;
    q.Grain(0, 1.0f, 0);
    q.Synthesise(1234, 5);
    p.front.bytes = q.front.bytes;
    GrainMeasurement m;
    ASSERT_EQ(
        GrainMeasureArea(p.front.data(), p.node.rowBytes, 12, 0, 0, MeasureW - 1, MeasureH - 1, &m),
        1);
    const int level = int(m.mean[0] + 0.5);
    ASSERT_EQ(level, 1234) << "the grain keeps the level";
    ASSERT_EQ(p.Measure(), 1);
    EXPECT_EQ(p.node.redCurve->keys.size(), keys + 1) << "the key replaced";
    EXPECT_NEAR(ChGetInterpolatedValue(p.node.redCurve, 1234), 1180 * m.sd[0] / 5, 1e-3);
    EXPECT_NEAR(p.node.redRadiusX.value, (0 + m.rx[0] * 100) / 2, 1e-3);
    EXPECT_EQ(p.node.redGain.value, 0.0f) << "custom curves leave the gains";
    p.node.undoCustom();
    EXPECT_EQ(ChGetInterpolatedValue(p.node.redCurve, 1234), 0.0f);
}

} // namespace
