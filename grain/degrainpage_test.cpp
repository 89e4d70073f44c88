// The grain-removal page's sliders without a display: with a link lit a drag moves the other two
// channels of its group by as much (clamped to the range, on whole steps), the node takes the
// values when the drag ends or a value is typed, and undo takes all three back; with the link off
// only the dragged channel moves.
#include "grain/degrainpage.h"

#include "grain/graintest.h"

#include <gtest/gtest.h>

namespace {

struct Page {
    GrainProgram program{8, 64, 48};
    DeGrainNode node;
    DeGrainNode* was = DeGrainActiveNode;
    Page() {
        DeGrainActiveNode = &node;
        DeGrainValuesChanged(); // the records follow the node
    }
    ~Page() {
        DeGrainActiveNode = was;
        degrainPropGain = degrainPropRadius = 0;
    }
    // A drag of one slider from its value to v, in the keypad's phases.
    void Drag(int slider, float v) {
        DeGrainSliderChanged(slider, NUMERIC_OPENED);
        degrainSliders[slider].value = v;
        DeGrainSliderChanged(slider, NUMERIC_DRAG_STEP);
        DeGrainSliderChanged(slider, NUMERIC_DRAG_END);
    }
};

TEST(DeGrainPage, LinkedDragsMoveTheGroupClampedAndUndoTakesAllThreeBack) {
    Page p;
    p.node.greenGain.value = 95;
    p.node.blueGain.value = 20;
    DeGrainValuesChanged();
    degrainPropGain = 1;
    p.Drag(0, 10); // red 0 -> 10: green to the top of its range, blue by 10
    EXPECT_EQ(p.node.redGain.value, 10);
    EXPECT_EQ(p.node.greenGain.value, 100);
    EXPECT_EQ(p.node.blueGain.value, 30);
    EXPECT_EQ(p.node.redRadius.value, 0) << "the radii are another group";
    DeGrainUndo();
    EXPECT_EQ(p.node.redGain.value, 0);
    EXPECT_EQ(p.node.greenGain.value, 95);
    EXPECT_EQ(p.node.blueGain.value, 20);
    EXPECT_EQ(degrainSliders[1].value, 95) << "the records follow the undo";
}

TEST(DeGrainPage, WithoutTheLinkOnlyTheDraggedChannelMovesAndATypedValueReachesTheNode) {
    Page p;
    p.Drag(4, 25); // green radius
    EXPECT_EQ(p.node.greenRadius.value, 25);
    EXPECT_EQ(p.node.redRadius.value, 0);
    EXPECT_EQ(p.node.blueRadius.value, 0);
    // Typed on the keypad: applied as a drag's end would be, links included.
    degrainPropRadius = 1;
    DeGrainSliderChanged(3, NUMERIC_OPENED);
    degrainSliders[3].value = 5;
    DeGrainSliderChanged(3, NUMERIC_STORED);
    EXPECT_EQ(p.node.redRadius.value, 5);
    EXPECT_EQ(p.node.greenRadius.value, 30);
    EXPECT_EQ(p.node.blueRadius.value, 5);
}

} // namespace
