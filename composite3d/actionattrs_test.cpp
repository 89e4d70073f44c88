// The 3D page's attribute fields and node commands: proportional axis scaling, keyed applies,
// the colour conversion at both depths, the refill without nodes, one undo step per drag or
// entry, the camera reset distance, stepping, copy, hide, delete, renaming and the rescaling of
// a loaded scene to the frame format.
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actionpage.h"
#include "composite3d/pagetest.h"

#include "base/error.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/vectorchannel.h"
#include "display/graphics.h"
#include "menu/menu.h"
#include "scene/coAxis.h"
#include "scene/coEditor.h"
#include "scene/coLight.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Searches depth first: a channel is compared before its children, and those before its next
// sibling. The first match wins, and an empty list gives null.
Channel* Find(Channel* c, const std::string& name) {
    for (; c; c = ChGetBrother(c)) {
        if (name == ChGetName(c)) return c;
        if (Channel* below = Find(ChGetChild(c), name)) return below;
    }
    return nullptr;
}

// Gives each test a fresh page and known values for the globals the page works with. Tests share
// the process, so a test that changes a global not set here has to restore it itself.
class PageScene : public ::testing::Test {
protected:
    pagetest::Page page;
    // Must have room for every entry of ActionNameCounters, since SetUp copies the whole array
    // into it.
    int16_t savedCounters[7];
    void SetUp() override {
        ASSERT_NE(page.setup, nullptr);
        // The names the tests look nodes up by start from 1 whatever ran before.
        std::copy(std::begin(ActionNameCounters), std::end(ActionNameCounters), savedCounters);
        std::fill(std::begin(ActionNameCounters), std::end(ActionNameCounters), int16_t(1));
        ActionLayers->Current = 0;
        // Auto key is on at frame 1, so edits in the tests are keyed there unless a test says
        // otherwise. Menu 1 is none of the four sub-pages, which leaves the choice of page to the
        // tests that need one.
        ActionFrame.value = 1;
        ActionAutoKeyMode = 1;
        ActionPropScalingMode = 1;
        ActionSelectionMode = 0;
        ActionSetMenu = 1;
    }
    void TearDown() override {
        std::copy(std::begin(savedCounters), std::end(savedCounters), ActionNameCounters);
    }
    static CoDatabase* db() { return ActionDatabase(); }
    static CoNode* Named(const std::string& name) { return pagetest::Named(name); }
    static bool Contains(CoNode* node) { return pagetest::Contains(node); }
    static void Select(CoNode* node) { pagetest::Select(node); }
    // A field's row as the menu table has it: the attribute in the match value.
    static MenuFunctionRecord Row(void* value, int attribute, uint32_t type = MENU_TYPE_FLOAT) {
        // Starts zeroed and sets the three members the field actions read: the type that selects
        // the record, the record itself and the attribute number.
        MenuFunctionRecord f{};
        f.type = type;
        f.value = value;
        f.matchValue = attribute;
        return f;
    }
    // A pen drag of a field to v: keypad opened, one step, the end.
    static void Drag(int family, MenuFunctionRecord* f, float v) {
        // The opening comes before the new value is written, because the axis ratios are taken
        // from the fields at that moment. The step then applies the value and refills the field,
        // and the end phase applies it once more and closes the undo step.
        ActionFieldAction(family, NUMERIC_OPENED, f);
        static_cast<NumericFloatRecord*>(f->value)->value = v;
        ActionFieldAction(family, NUMERIC_DRAG_STEP, f);
        ActionFieldAction(family, NUMERIC_DRAG_END, f);
    }
    static void Typed(int family, MenuFunctionRecord* f, float v) {
        // Like a drag without steps: the row is remembered at the opening, and the stored phase
        // applies whatever the field holds by then.
        ActionFieldAction(family, NUMERIC_OPENED, f);
        static_cast<NumericFloatRecord*>(f->value)->value = v;
        ActionFieldAction(family, NUMERIC_STORED, f);
    }
};

// Covers the branches of ActionAxisApply. In the second case x 100 and y 50 give a ratio of 0.5,
// so x at 150 takes y to 75, while z stays at 100 because x and y differ. In the third the zero y
// counts as ratio 1, so all three become 80.
TEST_F(PageScene, ProportionalScalingFollowsTheRatiosTakenWhenTheKeypadOpens) {
    ActionCreateNode(ACTION_NODE_AXIS);
    CoNode* axis = Named("axis1");
    ASSERT_NE(axis, nullptr);
    Select(axis);
    const struct {
        const char* what;
        int proportional;
        float x, y, z;
        int edited;
        float to;
        float wantX, wantY, wantZ;
    } cases[] = {
        {"equal x and y follow x, and z", 1, 100, 100, 100, 6, 150, 150, 150, 150},
        {"y keeps its ratio, z stays", 1, 100, 50, 100, 6, 150, 150, 75, 100},
        {"y of 0 counts as ratio 1", 1, 100, 0, 100, 7, 80, 80, 80, 80},
        {"z moves equal x and y", 1, 100, 100, 40, 8, 70, 70, 70, 70},
        {"z alone when x and y differ", 1, 100, 50, 40, 8, 70, 100, 50, 70},
        {"without proportional scaling", 0, 100, 100, 100, 6, 150, 150, 100, 100},
    };
    for (const auto& c : cases) {
        ActionPropScalingMode = c.proportional;
        CoAxisData* a = CoAxisGet(axis);
        // Sets the start scales behind the page's back, directly on the node.
        CoAxisSetAttribute(a, 6, c.x, 0, 1);
        CoAxisSetAttribute(a, 7, c.y, 0, 1);
        CoAxisSetAttribute(a, 8, c.z, 0, 1);
        // Needed before the drag: the ratios come from the fields, which would otherwise still
        // hold the scales of the case before.
        ActionRefreshNodeValues();
        MenuFunctionRecord f = Row(&ActionAxisValue[c.edited], c.edited);
        Drag(ACTION_FAMILY_AXIS, &f, c.to);
        EXPECT_FLOAT_EQ(CoAxisGetAttribute(a, 6), c.wantX) << c.what;
        EXPECT_FLOAT_EQ(CoAxisGetAttribute(a, 7), c.wantY) << c.what;
        EXPECT_FLOAT_EQ(CoAxisGetAttribute(a, 8), c.wantZ) << c.what;
        EXPECT_FLOAT_EQ(ActionAxisValue[7].value, c.wantY) << c.what << ": the field is refilled";
    }
}

// Types 40 at frame 4 and 90 at frame 9 with auto key on, then 77 at frame 12 with it off. The
// last value must be readable from the surface yet leave no third key.
TEST_F(PageScene, AppliedValuesAreKeyedAtTheCurrentFrameOnlyWithAutoKey) {
    ActionCreateNode(ACTION_NODE_IMAGE);
    CoNode* image = Named("image1");
    Select(image);
    CoSurfaceData* s = CoSurfaceGet(image);
    MenuFunctionRecord f = Row(&ActionSurfaceValue[0], 0);
    Channel* shininess = nullptr;
    for (int frame : {4, 9}) {
        ActionFrame.value = frame;
        Typed(ACTION_FAMILY_SURFACE, &f, float(frame * 10));
    }
    ActionAutoKeyMode = 0;
    ActionFrame.value = 12;
    Typed(ACTION_FAMILY_SURFACE, &f, 77);
    EXPECT_FLOAT_EQ(CoSurfaceGetAttribute(s, 0), 77);
    shininess = Find(CoNodeGetChannel(image), "shininess");
    ASSERT_NE(shininess, nullptr);
    ASSERT_EQ(shininess->keys.size(), 2u) << "keys at 4 and 9, none at 12";
    EXPECT_FLOAT_EQ(shininess->keys[0].frame, 4);
    EXPECT_FLOAT_EQ(shininess->keys[0].value, 40);
    EXPECT_FLOAT_EQ(shininess->keys[1].frame, 9);
}

// The expected percents are level over limit: 128 / 255 is 50.196 percent and 2048 / 4095 is
// 50.012. Each case goes from the picker to the surface and back, so a rounding error in either
// direction would show as a different level.
TEST_F(PageScene, ColoursConvertBetweenPercentsAndPickersAtBothDepths) {
    const struct {
        int depth;
        uint16_t picked[3];
        float percent[3];
    } cases[] = {
        {8, {255, 128, 0}, {100, 50.196f, 0}},
        {12, {4095, 2048, 0}, {100, 50.012f, 0}},
    };
    ActionCreateNode(ACTION_NODE_IMAGE);
    CoNode* image = Named("image1");
    Select(image);
    for (const auto& c : cases) {
        ClrSetDepth(c.depth, FrameWidth);
        // The fourth channel goes in as 0, so the full value expected after the refill has to come
        // from the conversion.
        const uint16_t picker[4] = {c.picked[0], c.picked[1], c.picked[2], 0};
        std::copy(picker, picker + 4, ActionSpecularColor);
        ActionColourPicked(ACTION_PICKER_SPECULAR, 2); // an intermediate update: nothing
        // Still 100 in both rounds: it is the image's initial value in the first, and what the
        // first round picked in the second.
        EXPECT_FLOAT_EQ(CoSurfaceGetAttribute(CoSurfaceGet(image), 1), 100) << c.depth;
        // Moves the attribute away from 100, the value about to be picked, so that the check below
        // fails if the pick does nothing.
        CoSurfaceSetAttribute(CoSurfaceGet(image), 1, 3, 0, 1);
        ActionColourPicked(ACTION_PICKER_SPECULAR, 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(CoSurfaceGetAttribute(CoSurfaceGet(image), 1 + k), c.percent[k], 0.01)
                << c.depth << " channel " << k;
        // Back to the picker: the refill rounds to the same levels, alpha full.
        ActionRefreshNodeValues();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(ActionSpecularColor[k], c.picked[k]) << c.depth;
        EXPECT_EQ(ActionSpecularColor[3], ActionColourLimit());
    }
    // The depth is global, and other tests count on 8 bits, such as the one that expects 255 as
    // the full channel value.
    ClrSetDepth(8, FrameWidth);
}

TEST_F(PageScene, WithoutNodesTheFieldsReadZeroAndThePickersBlack) {
    // Puts leftovers into the fields first; otherwise a refill that did nothing could pass on the
    // initial zeros.
    ActionLightValue[6].value = 55, ActionSurfaceValue[0].value = 12, ActionAxisValue[6].value = 3;
    ActionLightColor[0] = 200;
    ActionRefreshNodeValues();
    for (int a = 0; a < 12; ++a)
        EXPECT_EQ(ActionLightValue[a].value, 0) << a;
    EXPECT_EQ(ActionSurfaceValue[0].value, 0);
    EXPECT_EQ(ActionAxisValue[6].value, 0);
    EXPECT_EQ(ActionLightEnable, 0);
    for (const uint16_t* p :
         {ActionLightColor, ActionSpecularColor, ActionShadowColor, ActionGeomDiffuseColor}) {
        EXPECT_EQ(p[0] + p[1] + p[2], 0);
        EXPECT_EQ(p[3], 255);
    }
    // The texture setting is the exception that falls back to 1 and not to 0.
    EXPECT_EQ(ActionTextureCtype, 1);
    EXPECT_STREQ(ActionNodeName, "None");
    // Applies find nothing and say so; a field edit without a node changes nothing.
    EXPECT_EQ(ActionLightApply(6, 10), 0);
    EXPECT_EQ(ActionAxisApply(6, 10, 1), 0);
    EXPECT_EQ(ActionSurfaceApply(0, 10), 0);
    // Starts at a number that is not the expected one, so the check also fails if no error is
    // raised.
    int raised = -1;
    try {
        ActionSurfaceReset();
    } catch (const ErrorJump& e) {
        raised = e.number;
    }
    EXPECT_EQ(raised, 463);
}

// The three drag steps share the snapshot taken by the first, and the end phase closes it. The
// typed 60 then takes a second one, so a single undo must land on 30, not on 20 or on the value
// before the drag.
TEST_F(PageScene, ADragThenATypedEntryAreTwoUndoSteps) {
    ActionCreateNode(ACTION_NODE_IMAGE);
    CoNode* image = Named("image1");
    Select(image);
    CoSurfaceData* s = CoSurfaceGet(image);
    MenuFunctionRecord f = Row(&ActionSurfaceValue[7], 7);
    ActionFieldAction(ACTION_FAMILY_SURFACE, NUMERIC_OPENED, &f);
    for (float v : {10.0f, 20.0f, 30.0f}) {
        ActionSurfaceValue[7].value = v;
        ActionFieldAction(ACTION_FAMILY_SURFACE, NUMERIC_DRAG_STEP, &f);
    }
    ActionFieldAction(ACTION_FAMILY_SURFACE, NUMERIC_DRAG_END, &f);
    Typed(ACTION_FAMILY_SURFACE, &f, 60);
    EXPECT_FLOAT_EQ(CoSurfaceGetAttribute(s, 7), 60);
    CeUndoChannel(ActionChannelEditor);
    // The undo works on the channels; the frame is set again before the surface's value is read.
    ActionSetFrame(1, 1);
    EXPECT_FLOAT_EQ(CoSurfaceGetAttribute(s, 7), 30) << "the entry's step undoes to the drag's end";
    // A keypad phase that was never opened on a field applies nothing.
    MenuFunctionRecord other = Row(&ActionShadowValue[3], 3);
    ActionShadowValue[3].value = 50;
    // Families remember their rows separately, so the surface row opened above does not count for
    // the shadow family. No test here opens a shadow field, which this check depends on, as the
    // remembered rows outlive a test.
    ActionFieldAction(ACTION_FAMILY_SHADOW, NUMERIC_PLUS, &other);
    EXPECT_FLOAT_EQ(CoSurfaceGetAttribute(s, 7), 30);
}

TEST_F(PageScene, TheCameraResetPutsTheEyeWhereTheFrameHeightFillsFortyDegrees) {
    EXPECT_NEAR(ActionCameraDistance(486), 667.6, 0.05);
    EXPECT_NEAR(ActionCameraDistance(576), 791.27, 0.01);
    const int16_t saved = FrameHeight;
    FrameHeight = 486;
    MenuFunctionRecord f = Row(&ActionCamValue[7], 7);
    // Moves the field off its default of 40 first, so that finding 40 later proves the reset and
    // its refill.
    Typed(ACTION_FAMILY_CAMERA, &f, 25);
    EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(ActionEditor, 7), 25);
    ActionCamReset();
    // Restored right after the reset, as the checks below no longer depend on the frame height.
    FrameHeight = saved;
    EXPECT_NEAR(CoEditorCameraGetAttribute(ActionEditor, 2), 667.6, 0.05);
    EXPECT_FLOAT_EQ(ActionCamValue[7].value, 40);
    EXPECT_NEAR(ActionCamValue[2].value, 667.6, 0.05);
}

// Checks the defaults through the refill, then a drag, then the switch. The switch action takes no
// argument: it reads ActionLightEnable, so the variable is set before the call, as the menu item
// would do.
TEST_F(PageScene, TheLightFieldsAndSwitchesActOnTheDesignatedLight) {
    ActionCreateNode(ACTION_NODE_LIGHT);
    CoNode* light = Named("light1");
    Select(light);
    ActionRefreshNodeValues();
    EXPECT_FLOAT_EQ(ActionLightValue[0].value, 100);
    EXPECT_FLOAT_EQ(ActionLightValue[2].value, 500);
    EXPECT_EQ(ActionLightEnable, 1);
    MenuFunctionRecord f = Row(&ActionLightValue[6], 6);
    Drag(ACTION_FAMILY_LIGHT, &f, 40);
    EXPECT_FLOAT_EQ(CoLightGetAttribute(CoLightGet(light), 6), 40);
    ActionLightEnable = 0;
    ActionLightEnableAction();
    EXPECT_EQ(CoLightIsActive(CoLightGet(light)), 0);
}

// ---- Node commands ---------------------------------------------------------------------------

TEST_F(PageScene, SteppingByTheSubPageKindKeepsTheSelectionWithoutSuchNodes) {
    // Creating an image also creates an axis, so two calls give axis1, image1, axis2 and image2
    // and no light.
    ActionCreateNode(ACTION_NODE_IMAGE);
    ActionCreateNode(ACTION_NODE_IMAGE);
    CoNode* first = Named("axis1");
    Select(first);
    ActionSetMenu = ACTION_MENU_LIGHT;
    ActionNextNode();
    // With no light to step to, the axis must remain current and the selection must not be
    // emptied.
    EXPECT_EQ(CoSelectionGetCurrentNode(db()), first);
    ActionSetMenu = ACTION_MENU_SURFACE;
    ActionSetSurfaceSubMenu = ACTION_SUB_SURFACE;
    ActionNextNode();
    EXPECT_EQ(CoNodeGetType(CoSelectionGetCurrentNode(db())), CO_SURFACE);
    ActionSetMenu = ACTION_MENU_AXIS;
    ActionNextNode();
    EXPECT_EQ(CoSelectionGetCurrentNode(db()), Named("axis2"));
}

// Mode 0 acts on the selected node, mode 1 on the node with its branch. Mode 2 copies nothing, but
// as a delete it clears the scene down to the root.
TEST_F(PageScene, CopyHideAndDeleteReachAsTheSelectionModeSays) {
    ActionCreateNode(ACTION_NODE_IMAGE);
    CoNode* axis = Named("axis1");
    CoNode* image = Named("image1");
    // Counts are compared with this number because the database already holds the root as well as
    // the new nodes.
    const int before = CoDatabaseGetSize(db());

    Select(axis);
    ActionSelectionMode = 2;
    ActionCopyNode();
    EXPECT_EQ(CoDatabaseGetSize(db()), before) << "mode 2 copies nothing";
    EXPECT_EQ(CoSelectionGetNum(db()), 0) << "but clears the selection";

    Select(axis);
    ActionSelectionMode = 1;
    ActionCopyNode();
    EXPECT_EQ(CoDatabaseGetSize(db()), before + 2) << "the branch: an axis and its image";

    // Hide the branch, whose child was hidden alone first; then show both again.
    Select(image);
    // Hides the child alone first. The branch toggle that follows must hide both nodes; flipping
    // each one separately would show the child again.
    ActionSelectionMode = 0;
    ActionToggleHideNode();
    EXPECT_TRUE(CoNodeCompareFlag(image, CO_HIDDEN));
    Select(axis);
    ActionSelectionMode = 1;
    ActionToggleHideNode();
    EXPECT_TRUE(CoNodeCompareFlag(axis, CO_HIDDEN));
    EXPECT_TRUE(CoNodeCompareFlag(image, CO_HIDDEN));
    ActionToggleHideNode();
    EXPECT_FALSE(CoNodeCompareFlag(axis, CO_HIDDEN));
    EXPECT_FALSE(CoNodeCompareFlag(image, CO_HIDDEN));

    // Mode 0 deletes the selected axis and keeps its unselected image, now under the root.
    Select(axis);
    ActionSelectionMode = 0;
    ActionDeleteNodeConfirmed();
    EXPECT_FALSE(Contains(axis));
    ASSERT_TRUE(Contains(image));
    ASSERT_EQ(CoNodeGetNumParents(image), 1);
    // Deleting a parent in mode 0 must not take its child along: the image moves up to the root as
    // its single parent.
    EXPECT_EQ(CoNodeGetParent(image, 0), CoEditorGetRoot(ActionEditor));

    ActionSelectionMode = 2;
    ActionDeleteNodeConfirmed();
    EXPECT_EQ(CoDatabaseGetSize(db()), 1) << "the root stays";
}

// Covers the limits of a name: blanks become underscores, an empty text leaves the name as it was,
// and a long one is cut to 18 characters. The node's channel has to take the same name.
TEST_F(PageScene, RenamingTurnsBlanksIntoUnderscoresAndNeedsANode) {
    int raised = -1;
    try {
        ActionChangeNodeNameCheck();
    } catch (const ErrorJump& e) {
        raised = e.number;
    }
    EXPECT_EQ(raised, 464);
    ActionRenameNode("ghost"); // no node: nothing
    ActionCreateNode(ACTION_NODE_LIGHT);
    CoNode* light = Named("light1");
    Select(light);
    ActionChangeNodeNameCheck();
    ActionRenameNode("left wall");
    EXPECT_STREQ(CoNodeGetName(light), "left_wall");
    EXPECT_STREQ(ChGetName(CoNodeGetChannel(light)), "left_wall");
    ActionRenameNode("");
    EXPECT_STREQ(CoNodeGetName(light), "left_wall");
    ActionRenameNode("a name of more than eighteen");
    EXPECT_STREQ(CoNodeGetName(light), "a_name_of_more_tha");
    ActionRefreshNodeValues();
    EXPECT_STREQ(ActionNodeName, "a_name_of_more_tha");
}

// A light keeps no layers, so the command must raise 463. A selected axis is accepted, because the
// layer goes to the image it carries.
TEST_F(PageScene, LayerAssignmentFindsTheNodeThatKeepsLayers) {
    ActionCreateNode(ACTION_NODE_LIGHT);
    Select(Named("light1"));
    int raised = -1;
    try {
        ActionChangeSurfaceLayer();
    } catch (const ErrorJump& e) {
        raised = e.number;
    }
    EXPECT_EQ(raised, 463);
    ActionCreateNode(ACTION_NODE_IMAGE);
    // Three layers with the last one current, so the index 2 expected below differs from the
    // default layer 0.
    ActionLayers->Count = 3;
    ActionLayers->Current = 2;
    Select(Named("axis1")); // an axis stands for its image
    ActionChangeSurfaceLayer();
    int layers[2] = {-1, -1}, used = 0;
    CoNodeGetLayers(Named("image1"), layers, &used);
    EXPECT_EQ(layers[0], 2);
}

TEST_F(PageScene, ALoadedSceneIsRescaledToTheFrameFormat) {
    ActionCreateNode(ACTION_NODE_AXIS);
    CoAxisData* a = CoAxisGet(Named("axis1"));
    // Keyed at frame 1, since it is the animation in the channels that gets rescaled.
    CoAxisSetAttribute(a, 0, 100, 1, 1);
    CoAxisSetAttribute(a, 1, 100, 1, 1);
    CoEditorCameraSetAttribute(ActionEditor, 0, 10, 1);
    CoEditorCameraSetAttribute(ActionEditor, 1, 10, 1);
    const int16_t w = FrameWidth, h = FrameHeight;
    const float aspect = GraphicsScreenAspectRatio;
    FrameWidth = 720, FrameHeight = 576, GraphicsScreenAspectRatio = 1.0f;
    // The scene is kept from case to case, so the one that scales has to stay last; a case after
    // it would start from positions already moved.
    const struct {
        const char* what;
        int w, h;
        float aspect;
        bool scaled;
    } cases[] = {
        {"no format in the header", -1, -1, -1, false},
        {"a width of 0", 0, 486, 1.0f, false},
        {"the same format", 720, 576, 1.0f, false},
        {"486 lines", 720, 486, 1.0f, true},
    };
    for (const auto& c : cases) {
        ActionSetupFrameWidth = c.w, ActionSetupFrameHeight = c.h,
        ActionSetupFrameAspect = c.aspect;
        ActionAdaptToFrameFormat();
        // Sets the frame again before the positions are read back, as the rescaling works on the
        // channels.
        ActionSetFrame(1, 1);
        const float k = c.scaled ? 576.0f / 486.0f : 1.0f;
        EXPECT_NEAR(CoAxisGetAttribute(a, 0), 100 * k, 1e-3) << c.what;
        EXPECT_NEAR(CoAxisGetAttribute(a, 1), 100 * k, 1e-3) << c.what;
        EXPECT_NEAR(CoEditorCameraGetAttribute(ActionEditor, 0), 10, 1e-4) << c.what;
        EXPECT_NEAR(CoEditorCameraGetAttribute(ActionEditor, 1), 10 * k, 1e-4) << c.what;
    }
    FrameWidth = w, FrameHeight = h, GraphicsScreenAspectRatio = aspect;
    // Back to -1, which stands for a header that recorded no format, so a later test does not
    // rescale its scene.
    ActionSetupFrameWidth = ActionSetupFrameHeight = -1, ActionSetupFrameAspect = -1;
}

} // namespace
