// The grain-synthesis page's sliders and swatches without a display: proportional editing from
// the values at the start of a drag, typed values applied as a drag's end, swatch planes rebuilt
// only where the changed parameter shows, and the stock choice rebuilding them only between
// colour and monochrome.
#include "grain/regrainedit.h"

#include "grain/filmstock.h"
#include "grain/graintest.h"
#include "grain/regrain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Swatches = std::vector<unsigned char>;

// Holds a program and a node, while the links, slider records and swatches it sets up are globals
// shared by all the tests. A new page per test therefore rebinds the records and rebuilds the
// swatches in colour, so that no test starts from what another left.
struct EditPage {
    GrainProgram program{8, 64, 48};
    ReGrainNode node;
    EditPage() {
        // Three different seeds, so that planes which come out equal in monochrome cannot owe it
        // to equal seeds.
        node.redSeed = 5;
        node.greenSeed = 6;
        node.blueSeed = 7;
        // All links start off; a test turns on just the group it needs, 0 for gain, 1 for radius
        // X, 2 for radius Y.
        regrainProp[0] = regrainProp[1] = regrainProp[2] = 0;
        ReGrainBindSliders(&node);
        ReGrainBuildSwatches(&node, 1);
    }
    ~EditPage() { regrainProp[0] = regrainProp[1] = regrainProp[2] = 1; }
    // A drag of slider i through the values, in the keypad's phases.
    int Drag(int i, std::initializer_list<float> values) {
        // Opening comes first because the proportions are taken from the values at that moment.
        ReGrainSliderAction(&node, i, NUMERIC_OPENED);
        for (float v : values) {
            // The record is written before the call, as the action takes the new value from there.
            regrainValues[i].value = v;
            ReGrainSliderAction(&node, i, NUMERIC_DRAG_STEP);
        }
        return ReGrainSliderAction(&node, i, NUMERIC_DRAG_END);
    }
    // Copies one colour channel of an image, so a later rebuild cannot alter what was kept. Rows
    // are a stride apart: the green byte (c = 1) of pixel x = 2 in row 1 lies at
    // GRAIN_SWATCH_STRIDE + 7.
    static Swatches Plane(int image, int c) {
        Swatches p;
        for (int y = 0; y < GRAIN_SWATCH_HEIGHT; y++)
            for (int x = 0; x < GRAIN_SWATCH_WIDTH; x++)
                p.push_back(regrainSwatch[image][y * GRAIN_SWATCH_STRIDE + x * 3 + c]);
        return p;
    }
};

TEST(ReGrainSliders, ProportionalGainScalesFromTheStartOfTheDragOrCopiesAGainOfZero) {
    EditPage p;
    regrainProp[0] = 1;
    // Red starts at 0: the others take the dragged value itself.
    p.node.greenGain.value = 4;
    p.node.blueGain.value = 2;
    EXPECT_EQ(p.Drag(0, {0.5f, 1.5f}), 1);
    EXPECT_FLOAT_EQ(p.node.redGain.value, 1.5f);
    EXPECT_FLOAT_EQ(p.node.greenGain.value, 1.5f);
    EXPECT_FLOAT_EQ(p.node.blueGain.value, 1.5f);

    // From 1, 4, 2: red to 2 doubles the others (clamped at 10), and back to 1 returns them.
    p.node.redGain.value = 1;
    p.node.greenGain.value = 4;
    p.node.blueGain.value = 2;
    // The cells were written directly, so the records are bound again before the drag opens.
    ReGrainBindSliders(&p.node);
    ReGrainSliderAction(&p.node, 0, NUMERIC_OPENED);
    // Stepped by hand, not through Drag, to look at the values before the drag ends. At 3.0 the
    // factor is 3 / 1, giving green 4 * 3 = 12 and blue 2 * 3 = 6.
    for (float v : {1.5f, 3.0f}) {
        regrainValues[0].value = v;
        ReGrainSliderAction(&p.node, 0, NUMERIC_DRAG_STEP);
    }
    EXPECT_FLOAT_EQ(p.node.greenGain.value, 10.0f) << "12 clamped";
    EXPECT_FLOAT_EQ(p.node.blueGain.value, 6.0f);
    EXPECT_FLOAT_EQ(regrainValues[2].value, 6.0f) << "the record follows while dragging";
    // Going back shows that the start values are kept: scaling the clamped 10 by 1 / 3 would leave
    // green at 3.33, not 4.
    regrainValues[0].value = 1;
    ReGrainSliderAction(&p.node, 0, NUMERIC_DRAG_STEP);
    ReGrainSliderAction(&p.node, 0, NUMERIC_DRAG_END);
    EXPECT_FLOAT_EQ(p.node.greenGain.value, 4.0f);
    EXPECT_FLOAT_EQ(p.node.blueGain.value, 2.0f);
    EXPECT_FLOAT_EQ(p.node.redRadiusX.value, 0.0f) << "another group";
}

TEST(ReGrainSliders, WithoutProportionOnlyTheDraggedChannelAndItsOtherStripsChange) {
    EditPage p;
    p.node.greenRadiusX.value = 20;
    ReGrainBindSliders(&p.node);
    Swatches before[5][3];
    for (int image = 0; image < 5; image++)
        for (int c = 0; c < 3; c++)
            before[image][c] = EditPage::Plane(image, c);
    // The counter runs on across tests, so only differences from a noted count mean anything.
    const long built = regrainSwatchPlanesBuilt;
    // The green gain: green's radius strips and grain display change, nothing else.
    EXPECT_EQ(p.Drag(1, {2.0f, 3.0f}), 1);
    // One plane in each of three images, although the drag had two steps: only its end builds.
    EXPECT_EQ(regrainSwatchPlanesBuilt - built, 3);
    EXPECT_FLOAT_EQ(p.node.greenGain.value, 3.0f);
    EXPECT_FLOAT_EQ(p.node.redGain.value, 0.0f);
    EXPECT_FLOAT_EQ(p.node.blueGain.value, 0.0f);
    for (int image = 0; image < 5; image++)
        for (int c = 0; c < 3; c++) {
            // Green's own gain strip stays as it was, since gain already varies along it.
            const bool changes = c == 1 && image >= SWATCH_RADIUS_X;
            EXPECT_EQ(EditPage::Plane(image, c) != before[image][c], changes)
                << "image " << image << " channel " << c;
        }
    // A drag changes no strip until it ends.
    const long atStep = regrainSwatchPlanesBuilt;
    // Slider 4 is green radius X: 4 / 3 = 1 gives the group, 4 % 3 = 1 the channel.
    ReGrainSliderAction(&p.node, 4, NUMERIC_OPENED);
    regrainValues[4].value = 60;
    ReGrainSliderAction(&p.node, 4, NUMERIC_DRAG_STEP);
    EXPECT_EQ(regrainSwatchPlanesBuilt, atStep);
}

TEST(ReGrainSliders, AValueTypedOnTheKeypadReachesTheNodeWithTheLinksAndUndo) {
    EditPage p;
    regrainProp[2] = 1;
    p.node.redRadiusY.value = 10;
    p.node.greenRadiusY.value = 20;
    ReGrainBindSliders(&p.node);
    ReGrainSliderAction(&p.node, 6, NUMERIC_OPENED);
    // Red goes from 10 to 30, a factor of 3, so the linked green goes from 20 to 60.
    regrainValues[6].value = 30;
    EXPECT_EQ(ReGrainSliderAction(&p.node, 6, NUMERIC_STORED), 1) << "the caller renders";
    EXPECT_FLOAT_EQ(p.node.redRadiusY.value, 30.0f);
    EXPECT_FLOAT_EQ(p.node.greenRadiusY.value, 60.0f);
    EXPECT_FLOAT_EQ(regrainValues[7].value, 60.0f);
    // No backup is made here by hand, so the stored value must have made one, holding the linked
    // channel too.
    p.node.undoType();
    EXPECT_FLOAT_EQ(p.node.redRadiusY.value, 10.0f);
    EXPECT_FLOAT_EQ(p.node.greenRadiusY.value, 20.0f);
    EXPECT_EQ(ReGrainSliderAction(&p.node, 6, NUMERIC_UPDATED), 0);
}

TEST(ReGrainSwatches, MonochromeStripsDifferOnlyByTheChannelsOwnParameters) {
    EditPage p;
    ReGrainBuildSwatches(&p.node, 0);
    for (int image = 0; image < 5; image++) {
        EXPECT_EQ(EditPage::Plane(image, 0), EditPage::Plane(image, 1)) << image;
        EXPECT_EQ(EditPage::Plane(image, 0), EditPage::Plane(image, 2)) << image;
    }
    // No binding is needed before the build, which reads the node's cells and not the records.
    p.node.blueGain.value = 5;
    ReGrainBuildSwatches(&p.node, 0);
    EXPECT_EQ(EditPage::Plane(SWATCH_GAIN, 0), EditPage::Plane(SWATCH_GAIN, 2))
        << "gain runs up the strip";
    EXPECT_NE(EditPage::Plane(SWATCH_DISPLAY, 0), EditPage::Plane(SWATCH_DISPLAY, 2));
    ReGrainBuildSwatches(&p.node, 1);
    EXPECT_NE(EditPage::Plane(SWATCH_NOISE, 0), EditPage::Plane(SWATCH_NOISE, 1))
        << "colour: own seeds";
}

TEST(ReGrainSwatches, OnlyAChangeBetweenColourAndMonochromeRebuildsThem) {
    EditPage p;
    // Each step starts from the stock the one before it set, so the expected flags hold only in
    // this order.
    struct Step {
        int stock;
        bool rebuilt;
    } steps[] = {{2, false},
                 {4, false},
                 {FILM_STOCK_MONO, true},
                 {GRAIN_STOCK_CUSTOM_MONO, false},
                 {GRAIN_STOCK_CUSTOM, true},
                 {0, false}};
    for (const Step& s : steps) {
        const long built = regrainSwatchPlanesBuilt;
        EXPECT_EQ(ReGrainSetStock(&p.node, s.stock), s.rebuilt ? 1 : 0) << s.stock;
        EXPECT_EQ(regrainSwatchPlanesBuilt != built, s.rebuilt) << s.stock;
        // The stock is stored even when no swatch is rebuilt.
        EXPECT_EQ(p.node.filmStock.value, s.stock);
    }
}

} // namespace
