// The 3D page's node commands: stepping the selection by the kind of the sub-page shown,
// reordering, reset, copy, hide and delete by selection mode, renaming, giving a node the current
// layer, and the rescaling of a loaded scene to the current frame format.
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actionpage.h"
#include "composite3d/icons.h"
#include "composite3d/layerprep.h"

#include "base/error.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/vectorchannel.h"
#include "display/graphics.h"
#include "frames/framesinit.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "scene/coEditor.h"
#include "scene/coEditorCommands.h"
#include "scene/coNode.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Besides being shown, this buffer's address marks a name entry in progress: ActionRefreshNodeName
// compares KeyboardString with it by pointer, not by text.
char ActionNodeName[ACTION_NODE_NAME_SIZE] = "None";
// The -1 values stand for no stored format; ActionAdaptToFrameFormat returns without scaling while
// any of the three is not positive.
int ActionSetupFrameWidth = -1, ActionSetupFrameHeight = -1;
float ActionSetupFrameAspect = -1;

namespace {

// 450 to 457 are the image-file pages' texts: the page's node errors take 463 and 464.
constexpr int CmdERR_NO_LAYER_NODE = 463, CmdERR_NO_NODE = 464;

// Null means either no scene or nothing selected, so callers need only one test.
CoNode* CmdCurrent() {
    CoDatabase* db = ActionDatabase();
    return db ? CoSelectionGetCurrentNode(db) : nullptr;
}

// The node type the sub-page shown steps to, or -1 for a plain step.
int CmdStepType() {
    switch (ActionSetMenu) {
    case ACTION_MENU_SURFACE:
        switch (ActionSetSurfaceSubMenu) {
        case ACTION_SUB_TEXTURE:
            return CO_TEXTURE;
        case ACTION_SUB_SHADOW:
            return CO_SHADOW;
        case ACTION_SUB_SURFACE:
            return CO_SURFACE;
        default:
            return -1;
        }
    case ACTION_MENU_AXIS:
        return CO_AXIS;
    case ACTION_MENU_LIGHT:
        return CO_LIGHT;
    default:
        return -1;
    }
}

// The result is invalidated even when there is no editor to step in. A negative type from
// CmdStepType selects the plain step, which goes to a node of whatever type comes next.
void CmdStep(bool next) {
    ActionResultInvalidate();
    if (!ActionEditor) return;
    const int type = CmdStepType();
    if (type < 0)
        next ? CoEditorDoSelectNext(ActionEditor) : CoEditorDoSelectPrevious(ActionEditor);
    else
        next ? CoEditorDoSelectNextType(ActionEditor, type)
             : CoEditorDoSelectPreviousType(ActionEditor, type);
    MenuReDraw = 1;
}

// Accepts null and answers false, so the result of CmdUnderAxis can be passed in unchecked.
bool CmdKeepsLayers(CoNode* node) {
    int layers[2] = {-1, -1}, used = 0;
    return node && CoNodeGetLayers(node, layers, &used) > 0;
}

// An axis stands for its first child that passes the test.
template <typename Test>
CoNode* CmdUnderAxis(CoNode* node, Test test) {
    // A node that is not an axis comes back untested, which is why the callers check the result
    // again. Only direct children of an axis are looked at, in child order.
    if (!node || CoNodeGetType(node) != CO_AXIS) return node;
    for (int k = 0; k < CoNodeGetNumChildren(node); ++k)
        if (CoNode* c = CoNodeGetChild(node, k); c && test(c)) return c;
    return nullptr;
}

} // namespace

void ActionRefreshNodeName() {
    // The text being typed into the name is the operator's until the entry ends.
    if (KeyboardString == ActionNodeName) return;
    CoNode* n = CmdCurrent();
    // A longer node name is cut to fit the buffer and stays terminated.
    std::snprintf(ActionNodeName, sizeof ActionNodeName, "%s", n ? CoNodeGetName(n) : "None");
}

void ActionPrevNode() {
    CmdStep(false);
}

void ActionNextNode() {
    CmdStep(true);
}

void ActionPopNode() {
    ActionResultInvalidate();
    if (ActionEditor && CmdCurrent()) CoEditorDoPop(ActionEditor);
}

void ActionPushNode() {
    ActionResultInvalidate();
    if (ActionEditor && CmdCurrent()) CoEditorDoPush(ActionEditor);
}

void ActionResetNode() {
    ActionResultInvalidate();
    if (ActionEditor) CoEditorDoReset(ActionEditor);
}

void ActionCopyNode() {
    ActionResultInvalidate();
    if (!ActionEditor) return;
    // Other modes copy nothing, yet the steps below still run, including the deselection.
    if (ActionSelectionMode == 0 || ActionSelectionMode == 1)
        CoEditorDoCopy(ActionEditor, ActionSelectionMode);
    CoDatabase* db = ActionDatabase();
    // The walk goes over the whole scene, not just the copies. Existing app data is kept, so a
    // surface or texture that already has it gets no second icon.
    for (int i = 0; i < CoDatabaseGetSize(db); ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        if (!n) continue;
        CoNodeSetDrawSchematicCallback(n, ActionDrawIcon);
        const int type = CoNodeGetType(n);
        if ((type == CO_SURFACE || type == CO_TEXTURE) && !CoNodeGetAppData(n)) ActionIconCreate(n);
    }
    ActionLayerUpdateNodes(db, -1);
    CoSelectionDeselectAll(db);
    ActionBackupChannels();
    MenuReDraw = 1;
}

void ActionToggleHideNode() {
    CoNode* n = CmdCurrent();
    ActionResultInvalidate();
    if (!ActionEditor) return;
    // Mode 2 starts at the editor's root and so needs no selection; the other modes need a current
    // node and pass the mode on.
    if (ActionSelectionMode == 2)
        CoEditorToggleHide(ActionEditor, CoEditorGetRoot(ActionEditor), 1);
    else if (n)
        CoEditorToggleHide(ActionEditor, n, ActionSelectionMode);
}

void ActionDeleteNodeConfirmed() {
    ActionResultInvalidate();
    if (!ActionEditor) return;
    if (ActionSelectionMode == 2)
        CoEditorDoDeleteAll(ActionEditor, 1);
    else
        CoEditorDoDeleteSelected(ActionEditor, ActionSelectionMode);
    MenuReDraw = 1;
}

// The deletion runs from here only if MenuCheckConfirm returns nonzero.
void ActionDeleteNode() {
    if (MenuCheckConfirm(nullptr)) ActionDeleteNodeConfirmed();
}

void ActionChangeNodeNameCheck() {
    if (!CmdCurrent()) Error(CmdERR_NO_NODE);
}

void ActionRenameNode(const char* text) {
    CoNode* n = CmdCurrent();
    // Empty text leaves the old name in place.
    if (!text || !text[0] || !n) return;
    char name[ACTION_NODE_NAME_TYPED + 1];
    std::snprintf(name, sizeof name, "%s", text);
    CoNodeSetName(n, name, 1);
    // The shown name is read back from the node, so it follows what the node holds rather than the
    // typed text. While KeyboardString still points at ActionNodeName this call changes nothing.
    ActionRefreshNodeName();
    MenuReDraw = 1;
}

void ActionChangeSurfaceLayer() {
    CoNode* n = CmdCurrent();
    // These fallbacks apply only with nothing selected, when ActionFindNodeOfType can return a
    // node only if it is the sole one of its type. With two surfaces and one shadow, the shadow is
    // taken.
    if (!n) n = ActionCurrentSurfaceNode();
    if (!n) n = ActionCurrentShadowNode();
    if (!n) n = ActionCurrentTextureNode();
    n = CmdUnderAxis(n, CmdKeepsLayers);
    if (!CmdKeepsLayers(n)) Error(CmdERR_NO_LAYER_NODE);
    ActionNodeSetCurrentLayer(n, 0, 1);
    ActionResultInvalidate();
}

void ActionChangeDisplacementLayer() {
    CoNode* n = CmdCurrent();
    if (!n) n = ActionCurrentSurfaceNode();
    // Under an axis only a surface will do here, whereas ActionChangeSurfaceLayer takes the first
    // child that has layers.
    n = CmdUnderAxis(n, [](CoNode* c) { return CoNodeGetType(c) == CO_SURFACE; });
    if (!CmdKeepsLayers(n)) Error(CmdERR_NO_LAYER_NODE);
    ActionNodeSetCurrentLayer(n, 1, 1);
    ActionResultInvalidate();
}

// ---- Rescaling to the frame format -------------------------------------------------------------

void ActionScaleNodeAnimation(const float scale[3], float x) {
    CoDatabase* db = ActionDatabase();
    // Nodes take x in place of scale[0], while y and z are shared with the cameras and layers.
    float factors[3] = {x, scale[1], scale[2]};
    for (int i = 0; db && i < CoDatabaseGetSize(db); ++i)
        if (CoNode* n = CoDatabaseGetNode(db, i)) CoNodeScaleAnimation(n, factors);
}

void ActionScaleCameraPositions(const float scale[3]) {
    Channel* group = ActionEditor ? CoEditorCameraGetChannel(ActionEditor) : nullptr;
    for (Channel* c = group ? ChGetChild(group) : nullptr; c; c = ChGetBrother(c)) {
        const char* name = ChGetName(c);
        // strcmp gives 0 on a match, so a channel is skipped only when it is neither of the two
        // names.
        if (!name || (std::strcmp(name, "position") && std::strcmp(name, "interest"))) continue;
        Channel* leaves[3] = {ChVectorGetX(c), ChVectorGetY(c), ChVectorGetZ(c)};
        for (int k = 0; k < 3; ++k)
            if (leaves[k]) ChScaleValues(leaves[k], 0.0f, scale[k]);
    }
}

// Nothing here updates the stored format, so a second call with the same values would scale the
// scene again.
void ActionAdaptToFrameFormat() {
    const int w = ActionSetupFrameWidth, h = ActionSetupFrameHeight;
    const float aspect = ActionSetupFrameAspect;
    // Only a format that was read whole and makes sense: a width or height of 0 would divide
    // by zero.
    if (w <= 0 || h <= 0 || !(aspect > 0) || !std::isfinite(aspect)) return;
    if (FrameWidth <= 0 || FrameHeight <= 0) return;
    const float screen = GraphicsScreenAspectRatio > 0 ? GraphicsScreenAspectRatio : 1.0f;
    // The aspect is compared with a tolerance because it is a float; equal pixel sizes with a
    // different aspect still lead to scaling.
    if (w == FrameWidth && h == FrameHeight && std::fabs(aspect - screen) < 0.0001f) return;
    const float scale[3] = {float(FrameWidth) / float(w), float(FrameHeight) / float(h),
                            ActionCameraDistance(FrameHeight) / ActionCameraDistance(h)};
    // The x factor for nodes is the ratio of height times aspect, not of pixel widths. From 720 by
    // 576 at 4:3 to 1920 by 1080 at 16:9, it is 1920 / 768 = 2.5, while scale[0] is 1920 / 720,
    // about 2.67.
    ActionScaleNodeAnimation(scale, float(FrameHeight) * screen / (float(h) * aspect));
    ActionScaleCameraPositions(scale);
    ActionLayerScaleAnimation(scale);
}
