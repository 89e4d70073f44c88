// The attribute fields of the 3D page's sub-pages. The fields mirror the designated nodes at the
// current frame: every refill rewrites them, and they are read back only when the operator edits
// one, which sets the node's channel (keyed when auto key is on) and takes one undo snapshot per
// drag or typed entry.
#include "composite3d/actionattrs.h"
#include "composite3d/action.h"
#include "composite3d/actionpage.h"

#include "base/error.h"
#include "display/graphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coAxis.h"
#include "scene/coEditor.h"
#include "scene/coFaceList.h"
#include "scene/coLight.h"
#include "scene/coNode.h"
#include "scene/coPHedraList.h"
#include "scene/coShadow.h"
#include "scene/coSurface.h"
#include "scene/coTextureNode.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Stands for "no limit" in the records below, whose four entries are the value, the lower and
// upper bound and the step.
constexpr float AttrBIG = FLT_MAX;
constexpr NumericFloatRecord AttrFree(float v = 0) {
    return {v, -AttrBIG, AttrBIG, 1.0f};
}
constexpr NumericFloatRecord AttrPercent(float v) {
    return {v, 0.0f, 100.0f, 1.0f};
}

// 450 to 457 are the image-file pages' texts: the page's "no surface" is 463.
constexpr int AttrERR_NO_SURFACE = 463;

} // namespace

// Entries 7, 9 and 10 start at 40, 1 and 10000, the same numbers ActionCamReset hands to the
// editor. Keep the two in step, or a fresh page and a reset camera will show different values.
NumericFloatRecord ActionCamValue[11] = {
    AttrFree(),
    AttrFree(),
    AttrFree(),
    AttrFree(),
    AttrFree(),
    AttrFree(),
    AttrFree(),
    {40.0f, 0.5f, 179.5f, 0.5f},
    AttrFree(),
    {1.0f, 0.01f, AttrBIG, 1.0f},
    {10000.0f, 0.02f, AttrBIG, 1.0f},
};
// Entries 6 to 8 are the x, y and z scales in percent, so they start at 100. ActionAxisApply
// addresses them by these positions when it scales proportionally.
NumericFloatRecord ActionAxisValue[12] = {AttrFree(),    AttrFree(), AttrFree(),    AttrFree(),
                                          AttrFree(),    AttrFree(), AttrFree(100), AttrFree(100),
                                          AttrFree(100), AttrFree(), AttrFree(),    AttrFree()};
int32_t ActionAxisMotionPathMode = 1, ActionPropScalingMode = 1;
int32_t ActionAxisTrackMode = 0, ActionAxisRotateMode = 0, ActionAxisScalingMode = 0;
// Entries 7 to 9 are the red, green and blue percents that the light's colour picker also shows. A
// pick writes the attributes, and the refill then brings both views back in line.
NumericFloatRecord ActionLightValue[12] = {AttrFree(100),    AttrFree(0),         AttrFree(500),
                                           AttrFree(),       AttrFree(),          AttrFree(),
                                           AttrPercent(100), AttrPercent(100),    AttrPercent(100),
                                           AttrPercent(100), {180, 0, 180, 1.0f}, AttrPercent(0)};
int32_t ActionLightEnable = 1, ActionLightMotionPathMode = 1;
// Entries 1 to 3 and 4 to 6 are the channels of the specular and ambient pickers. Entry 18 is a
// placeholder that keeps the index equal to the attribute number, since the softness has its own
// integer record.
NumericFloatRecord ActionSurfaceValue[23] = {
    AttrPercent(0),   AttrPercent(100), AttrPercent(100), AttrPercent(100), AttrPercent(100),
    AttrPercent(100), AttrPercent(100), AttrPercent(0),   AttrFree(),       AttrFree(),
    AttrFree(),       AttrFree(),       AttrFree(),       AttrFree(),       AttrFree(),
    AttrFree(),       AttrFree(),       AttrFree(),       AttrFree(),       AttrFree(),
    AttrFree(),       AttrFree(),       AttrFree()};
NumericRecord ActionSurfaceDisplSoftness = {0, 0, 200, 1.0f};
NumericFloatRecord ActionSurfaceHandle[3] = {AttrFree(), AttrFree(), AttrFree()};
int32_t ActionSurfaceDisplacementMode = 0, ActionSurfaceDisplacementDir = 0;
int32_t ActionSurfaceOffsetsEditMode = 0, ActionSurfaceSetTrackMode = 0,
        ActionSetSurfaceSubMenu = ACTION_SUB_SURFACE;
NumericFloatRecord ActionShadowValue[4] = {AttrPercent(100), AttrPercent(100), AttrPercent(100),
                                           AttrPercent(0)};
int32_t ActionTextureCtype = 1;
// Entries 1 to 9 are three colours of three channels each (diffuse, specular, ambient), which is
// why the pickers start at attributes 1, 4 and 7.
NumericFloatRecord ActionGeomValue[12] = {
    AttrPercent(0),   AttrPercent(100), AttrPercent(100), AttrPercent(100),
    AttrPercent(100), AttrPercent(100), AttrPercent(100), AttrPercent(100),
    AttrPercent(100), AttrPercent(100), AttrPercent(0),   {5.0f, 0.5f, 1000, 0.1f}};
int32_t ActionGeomScreenSubdiv = 0;

// ---- Colours -----------------------------------------------------------------------------------

int ActionColourLimit() {
    // The limit follows the depth in force at the call, so a picker filled before a depth change
    // holds levels of the old range until the next refill.
    switch (ClrGetBitPerChnl()) {
    case 8:
        return 255;
    case 12:
        return 4095;
    default:
        return 65535;
    }
}

void ActionPercentToPicker(const float percent[3], uint16_t picker[4]) {
    const int limit = ActionColourLimit();
    for (int k = 0; k < 3; ++k) {
        // Adds a half so that the cast rounds to the nearest level: 50.196 percent at 8 bits gives
        // 127.9998 + 0.5, which is cut to 128. The range test is made on the float, before the
        // cast, so percents below 0 or above 100 end at 0 or at the limit instead of wrapping in
        // 16 bits.
        const float v = percent[k] * 0.01f * float(limit) + 0.5f;
        picker[k] = uint16_t(v <= 0 ? 0 : v >= float(limit) ? limit : int(v));
    }
    // The fourth channel is set to full, whatever it held before; no attribute stands behind it.
    picker[3] = uint16_t(limit);
}

// The inverse of ActionPercentToPicker for the three colour channels; the fourth is ignored. At 12
// bits a level of 2048 gives 2048 / 4095, or 50.012 percent, which converts back to 2048.
void ActionPickerToPercent(const uint16_t picker[4], float percent[3]) {
    const int limit = ActionColourLimit();
    for (int k = 0; k < 3; ++k) {
        // The level is used as a table index at 8 and 12 bits, so it is cut to the limit first. A
        // picker still holding 12-bit levels after a change to 8 bits would otherwise index past
        // entry 255.
        const int v = picker[k] > limit ? limit : picker[k];
        const float unit = limit == 255    ? _Clr8toFloat[v]
                           : limit == 4095 ? _Clr12toFloat[v]
                                           : float(v) / 65535.0f;
        percent[k] = unit * 100.0f;
    }
}

namespace {

void AttrBlack(uint16_t picker[4]) {
    picker[0] = picker[1] = picker[2] = 0;
    picker[3] = uint16_t(ActionColourLimit());
}

// Fills a picker from three consecutive attributes, red first. The getter hides which kind of
// record the attributes come from, so lights, surfaces, shadows and geometry share the one
// conversion.
template <typename Get>
void AttrPickerFrom(uint16_t picker[4], Get get, int first) {
    const float p[3] = {get(first), get(first + 1), get(first + 2)};
    ActionPercentToPicker(p, picker);
}

float AttrFrame() {
    return float(ActionFrame.value);
}

// Null means that no surface is designated, and callers test for it. The node pointer is written
// in that case too, so a caller's variable ends up null and not stale.
CoSurfaceData* AttrSurface(CoNode** node = nullptr) {
    CoNode* n = ActionCurrentSurfaceNode();
    if (node) *node = n;
    return n ? CoSurfaceGet(n) : nullptr;
}
CoAxisData* AttrAxis(CoNode** node = nullptr) {
    CoNode* n = ActionCurrentAxisNode();
    if (node) *node = n;
    return n ? CoAxisGet(n) : nullptr;
}
CoLightData* AttrLight(CoNode** node = nullptr) {
    CoNode* n = ActionCurrentLightNode();
    if (node) *node = n;
    return n ? CoLightGet(n) : nullptr;
}
CoShadowData* AttrShadow() {
    CoNode* n = ActionCurrentShadowNode();
    return n ? CoShadowGet(n) : nullptr;
}

// The designated geometry: its polyhedra or face list record (one of the two is null).
CoNode* AttrGeometry(CoPHListData** poly, CoFaceListData** faces) {
    // The designated node may be of another type. Both records are then null and so is the answer,
    // although a node exists, which lets callers test the answer alone.
    CoNode* n = ActionCurrentGeometryNode();
    *poly = n && CoNodeGetType(n) == CO_PHEDRA_LIST ? CoPHListGet(n) : nullptr;
    *faces = n && CoNodeGetType(n) == CO_FACE_LIST ? CoFaceListGet(n) : nullptr;
    return *poly || *faces ? n : nullptr;
}

// The camera belongs to the editor and not to a node. Without an editor the fields keep what they
// held, whereas the node refills below fall back to zero or a default.
void AttrRefreshCamera() {
    if (!ActionEditor) return;
    for (int a = 0; a < 11; ++a)
        if (a != 8) ActionCamValue[a].value = CoEditorCameraGetAttribute(ActionEditor, a);
}

void AttrRefreshAxis() {
    CoNode* node = nullptr;
    CoAxisData* axis = AttrAxis(&node);
    ActionAxisMotionPathMode = axis ? CoNodeGetMotionPathMode(node) : 0;
    for (int a = 0; a < 12; ++a)
        ActionAxisValue[a].value = axis ? CoAxisGetAttribute(axis, a) : 0.0f;
}

void AttrRefreshLight() {
    CoNode* node = nullptr;
    CoLightData* light = AttrLight(&node);
    // Without a light the fields read 0 and the picker black. These are display values: nothing is
    // written to the scene here.
    if (!light) {
        ActionLightEnable = 0;
        for (auto& v : ActionLightValue)
            v.value = 0;
        AttrBlack(ActionLightColor);
        return;
    }
    ActionLightMotionPathMode = CoNodeGetMotionPathMode(node);
    ActionLightEnable = CoLightIsActive(light);
    for (int a = 0; a < 12; ++a)
        ActionLightValue[a].value = CoLightGetAttribute(light, a);
    AttrPickerFrom(
        ActionLightColor, [&](int a) { return CoLightGetAttribute(light, a); }, 7);
}

// Leaves out 8 to 15, which have no field in use, and 18, which goes to the integer softness
// record. AttrRefreshSurface skips those entries, so they keep the value they had.
bool AttrSurfaceField(int a) {
    return a <= 7 || a == 16 || a == 17 || (a >= 19 && a <= 22);
}

void AttrRefreshSurface() {
    // Cleared before anything else, so that a surface without a picked control point shows 0 and
    // not the position of the point picked last.
    for (auto& h : ActionSurfaceHandle)
        h.value = 0;
    CoNode* node = nullptr;
    CoSurfaceData* s = AttrSurface(&node);
    if (!s) {
        for (auto& v : ActionSurfaceValue)
            v.value = 0;
        ActionSurfaceDisplSoftness.value = 0;
        AttrBlack(ActionSpecularColor);
        AttrBlack(ActionAmbientColor);
        ActionBlendingMode = ActionSurfaceShadingMode = ActionSurfaceFlipNormals = 0;
        ActionSurfaceDisplacementMode = ActionSurfaceDisplacementDir = 0;
        return;
    }
    for (int a = 0; a < 23; ++a)
        if (AttrSurfaceField(a)) ActionSurfaceValue[a].value = CoSurfaceGetAttribute(s, a);
    // The softness channel is a float while its field is an integer. A float outside the int range
    // must not be cast, as the result is undefined, so the value is tested first: 12.7 becomes 12,
    // while 3e9, an infinity or a NaN becomes INT_MAX. The upper test is a strict one against
    // 2147483648 because a float cannot hold INT_MAX itself.
    const float soft = CoSurfaceGetAttribute(s, 18);
    ActionSurfaceDisplSoftness.value =
        std::isfinite(soft) && soft >= float(INT_MIN) && soft < 2147483648.0f ? int(soft) : INT_MAX;
    auto get = [&](int a) { return CoSurfaceGetAttribute(s, a); };
    AttrPickerFrom(ActionSpecularColor, get, 1);
    AttrPickerFrom(ActionAmbientColor, get, 4);
    CoPickPart part{};
    float x, y, z;
    // Both calls must succeed: a part has to have been picked, and the node has to give a position
    // for it. Otherwise the handle fields stay at the zeros set above.
    if (CoNodeGetLastPickedPart(node, &part) && CoNodeGetPositionPart(node, &x, &y, &z, &part)) {
        ActionSurfaceHandle[0].value = x;
        ActionSurfaceHandle[1].value = y;
        ActionSurfaceHandle[2].value = z;
    }
    ActionBlendingMode = CoSurfaceGetBlendMode(s);
    ActionSurfaceShadingMode = CoSurfaceGetShadingMode(s);
    ActionSurfaceFlipNormals = CoSurfaceGetFlipNormals(s) ? 1 : 0;
    ActionSurfaceDisplacementMode = CoSurfaceGetDisplacementMode(s);
    ActionSurfaceDisplacementDir = CoSurfaceGetDisplacementDir(s);
}

void AttrRefreshShadow() {
    CoShadowData* s = AttrShadow();
    // The first three shadow attributes are the colour, hence the picker's start at 0; the fourth
    // has a numeric field alone.
    for (int a = 0; a < 4; ++a)
        ActionShadowValue[a].value = s ? CoShadowGetAttribute(s, a) : 0.0f;
    if (s)
        AttrPickerFrom(
            ActionShadowColor, [&](int a) { return CoShadowGetAttribute(s, a); }, 0);
    else
        AttrBlack(ActionShadowColor);
}

void AttrRefreshTexture() {
    CoNode* n = ActionCurrentTextureNode();
    // The fallback is 1, the variable's initial value, and not 0 as for the other kinds.
    ActionTextureCtype = n ? CoTextureGetCtype(CoTextureGet(n)) : 1;
}

void AttrRefreshGeometry() {
    CoPHListData* poly;
    CoFaceListData* faces;
    if (!AttrGeometry(&poly, &faces)) {
        ActionGeomScreenSubdiv = 0;
        for (auto& v : ActionGeomValue)
            v.value = 0;
        for (uint16_t* p :
             {ActionGeomDiffuseColor, ActionGeomSpecularColor, ActionGeomAmbientColor})
            AttrBlack(p);
        return;
    }
    // Past the early return exactly one of the two records is set, so testing the polyhedra
    // pointer is enough to choose the right call. The attribute numbers mean the same fields for
    // both.
    auto get = [&](int a) {
        return poly ? CoPHListGetAttribute(poly, a) : CoFaceListGetAttribute(faces, a);
    };
    ActionGeomScreenSubdiv =
        poly ? CoPHListGetRenderScreenSubdiv(poly) : CoFaceListGetRenderScreenSubdiv(faces);
    for (int a = 0; a < 12; ++a)
        ActionGeomValue[a].value = get(a);
    AttrPickerFrom(ActionGeomDiffuseColor, get, 1);
    AttrPickerFrom(ActionGeomSpecularColor, get, 4);
    AttrPickerFrom(ActionGeomAmbientColor, get, 7);
}

// The viewer's redraw refills every value; without a viewer the refill is done here.
void AttrViewerRedraw() {
    // The refill must run on either path after an edit: setting one attribute can change others,
    // as proportional scaling does, and the fields would go on showing the old values.
    if (GraphicsInitFlag && ViewingGetCurrentViewer())
        ViewingDraw(1);
    else
        ActionRefreshNodeValues();
    MenuReDraw = 1;
}

} // namespace

// Can be called with nothing selected, since the refills for the camera and the node kinds each
// handle a missing editor or node. It overwrites the bound values, so an edit that has not been
// applied yet is lost.
void ActionRefreshNodeValues() {
    ActionRefreshNodeName();
    AttrRefreshCamera();
    AttrRefreshAxis();
    AttrRefreshLight();
    AttrRefreshSurface();
    AttrRefreshShadow();
    AttrRefreshTexture();
    AttrRefreshGeometry();
    ActionRefreshLayerValues();
}

// Redraws from the bound values and does not read the scene, so call it after a refill. Just the
// sub-page shown is drawn, and its node fields are skipped when no such node is designated. The
// camera page needs no such test, as its fields have no node behind them.
void ActionUpdateNodeItems(int front) {
    if (!GraphicsInitFlag || !MenuCurrent) return;
    const int mode = front ? 1 : 0;
    MenuUpdate(ActionNodeName, mode);
    auto all = [mode](NumericFloatRecord* v, int n) {
        for (int k = 0; k < n; ++k)
            MenuUpdate(&v[k], mode);
    };
    switch (ActionSetMenu) {
    case ACTION_MENU_CAMERA:
        all(ActionCamValue, 11);
        break;
    case ACTION_MENU_SURFACE:
        switch (ActionSetSurfaceSubMenu) {
        case ACTION_SUB_TEXTURE:
            if (ActionCurrentTextureNode()) MenuUpdate(&ActionTextureCtype, mode);
            break;
        case ACTION_SUB_GEOMETRY:
            if (ActionCurrentGeometryNode()) {
                all(ActionGeomValue, 12);
                MenuUpdate(ActionGeomDiffuseColor, mode);
                MenuUpdate(ActionGeomSpecularColor, mode);
                MenuUpdate(ActionGeomAmbientColor, mode);
            }
            break;
        case ACTION_SUB_SHADOW:
            if (ActionCurrentShadowNode()) {
                all(ActionShadowValue, 4);
                MenuUpdate(ActionShadowColor, mode);
            }
            break;
        // Takes ACTION_SUB_SURFACE and any value outside the enumeration.
        default:
            if (ActionCurrentSurfaceNode()) {
                all(ActionSurfaceValue, 23);
                all(ActionSurfaceHandle, 3);
                MenuUpdate(&ActionSurfaceDisplSoftness, mode);
                MenuUpdate(ActionSpecularColor, mode);
                MenuUpdate(ActionAmbientColor, mode);
            }
        }
        break;
    case ACTION_MENU_AXIS:
        if (ActionCurrentAxisNode()) all(ActionAxisValue, 12);
        break;
    case ACTION_MENU_LIGHT:
        if (ActionCurrentLightNode()) {
            all(ActionLightValue, 12);
            MenuUpdate(ActionLightColor, mode);
        }
        break;
    default:
        break;
    }
}

// ---- Apply steps
// ------------------------------------------------------------------------------------

int ActionSurfaceApply(int attribute, float value) {
    // For the handle attribute the value argument is not used: a control point moves as a whole,
    // so all three handle fields are read, including the two the operator did not touch. They must
    // therefore hold the point's current position, which the refill sees to.
    CoNode* node = nullptr;
    CoSurfaceData* s = AttrSurface(&node);
    if (!s) return 0;
    CoPickPart part{};
    if (attribute == ACTION_HANDLE_ATTRIBUTE && CoNodeGetLastPickedPart(node, &part)) {
        // A moved control point is a new shape: keyed whatever auto key says.
        CoNodeSetPositionPart(node, ActionSurfaceHandle[0].value, ActionSurfaceHandle[1].value,
                              ActionSurfaceHandle[2].value, &part, 1, AttrFrame());
    } else {
        CoSurfaceSetAttribute(s, attribute, value, ActionAutoKeyMode, AttrFrame());
    }
    return 1;
}

int ActionShadowApply(int attribute, float value) {
    CoShadowData* s = AttrShadow();
    if (!s) return 0;
    CoShadowSetAttribute(s, attribute, value, ActionAutoKeyMode, AttrFrame());
    return 1;
}

int ActionGeometryApply(int attribute, float value) {
    CoPHListData* poly;
    CoFaceListData* faces;
    if (!AttrGeometry(&poly, &faces)) return 0;
    if (poly)
        CoPHListSetAttribute(poly, attribute, value, ActionAutoKeyMode, AttrFrame());
    else
        CoFaceListSetAttribute(faces, attribute, value, ActionAutoKeyMode, AttrFrame());
    return 1;
}

int ActionLightApply(int attribute, float value) {
    CoLightData* l = AttrLight();
    if (!l) return 0;
    CoLightSetAttribute(l, attribute, value, ActionAutoKeyMode, AttrFrame());
    return 1;
}

namespace {

// Scale ratios taken when an axis keypad opens: X over Y and Y over X.
float AttrRatioXY = 1, AttrRatioYX = 1;

bool AttrEqual(float ratio) {
    return std::fabs(ratio - 1.0f) < 0.0001f;
}

// Used for the scales that follow the edited one. It writes the field as well as the channel,
// since the keypad has stored a new value in the edited field alone.
void AttrSetAxis(CoAxisData* axis, int attribute, float value) {
    ActionAxisValue[attribute].value = value;
    CoAxisSetAttribute(axis, attribute, value, ActionAutoKeyMode, AttrFrame());
}

} // namespace

// The followers are computed from the scale fields, not from the value argument, so the edited
// field must already hold the new value. A call with beginning set comes first, while the fields
// still hold the old scales; later calls pass 0 and reuse the ratios it took.
int ActionAxisApply(int attribute, float value, int beginning) {
    CoAxisData* axis = AttrAxis();
    if (!axis) return 0;
    NumericFloatRecord* scale = &ActionAxisValue[6];
    if (ActionPropScalingMode && attribute >= 6 && attribute <= 8) {
        // Ratios are taken at the start alone. During a drag the edited field has already moved
        // ahead of the others, and a ratio taken then would compare a new value with an old one.
        if (beginning) {
            // A divisor near zero gives a ratio of 1 instead of a huge one. With x 100 and y 0
            // this ratio becomes 1 and the other 0 / 100 = 0, so editing y to 80 sets x to 80 and,
            // as the ratio counts as equal, z too.
            AttrRatioXY =
                std::fabs(scale[1].value) > 0.001f ? scale[0].value / scale[1].value : 1.0f;
            AttrRatioYX =
                std::fabs(scale[0].value) > 0.001f ? scale[1].value / scale[0].value : 1.0f;
        }
        // With x 100 and y 50 the ratios are 2 and 0.5: x edited to 150 sets y to 75 and leaves z
        // alone. Z follows just when x and y were equal at the start.
        if (attribute == 6) {
            AttrSetAxis(axis, 7, scale[0].value * AttrRatioYX);
            if (AttrEqual(AttrRatioXY)) AttrSetAxis(axis, 8, scale[0].value);
        } else if (attribute == 7) {
            AttrSetAxis(axis, 6, scale[1].value * AttrRatioXY);
            if (AttrEqual(AttrRatioXY)) AttrSetAxis(axis, 8, scale[1].value);
        } else if (AttrEqual(AttrRatioXY)) {
            AttrSetAxis(axis, 6, scale[2].value);
            AttrSetAxis(axis, 7, scale[2].value);
        }
    }
    // Reached for every attribute, scaling or not, so the edited one is set here and the branches
    // above deal with its followers.
    CoAxisSetAttribute(axis, attribute, value, ActionAutoKeyMode, AttrFrame());
    return 1;
}

// ---- Field actions -----------------------------------------------------------------------------

namespace {

// What one family remembers between keypad phases: the menu row being edited, which is borrowed
// and not owned, and whether the current gesture already has its undo snapshot.
struct AttrFamily {
    MenuFunctionRecord* picked = nullptr;
    int backupTaken = 0;
};
// Indexed by ActionFieldFamily, so a new family needs a larger array as well as a new range test
// in ActionFieldAction.
AttrFamily AttrFamilies[6];

// The row's type decides how the untyped value pointer is read: MENU_TYPE_INT means a
// NumericRecord, anything else a NumericFloatRecord. A row whose type does not match its record
// would be read as the wrong structure.
float AttrFieldValue(const MenuFunctionRecord* f) {
    if (!f->value) return 0;
    if (f->type == MENU_TYPE_INT) return float(static_cast<const NumericRecord*>(f->value)->value);
    return static_cast<const NumericFloatRecord*>(f->value)->value;
}

void AttrRedrawPickers(int family) {
    if (!GraphicsInitFlag || !MenuCurrent) return;
    switch (family) {
    case ACTION_FAMILY_SURFACE:
        MenuUpdate(ActionSpecularColor, 0);
        MenuUpdate(ActionAmbientColor, 0);
        break;
    case ACTION_FAMILY_SHADOW:
        MenuUpdate(ActionShadowColor, 0);
        break;
    case ACTION_FAMILY_GEOMETRY:
        MenuUpdate(ActionGeomDiffuseColor, 0);
        MenuUpdate(ActionGeomSpecularColor, 0);
        MenuUpdate(ActionGeomAmbientColor, 0);
        break;
    case ACTION_FAMILY_LIGHT:
        MenuUpdate(ActionLightColor, 0);
        break;
    default:
        break;
    }
}

int AttrApply(int family, int attribute, float value) {
    switch (family) {
    case ACTION_FAMILY_SURFACE:
        return ActionSurfaceApply(attribute, value);
    case ACTION_FAMILY_SHADOW:
        return ActionShadowApply(attribute, value);
    case ACTION_FAMILY_GEOMETRY:
        return ActionGeometryApply(attribute, value);
    case ACTION_FAMILY_LIGHT:
        return ActionLightApply(attribute, value);
    case ACTION_FAMILY_AXIS:
        // Passes 0 for the beginning, so the ratios taken when the keypad opened stay in force for
        // the whole drag.
        return ActionAxisApply(attribute, value, 0);
    case ACTION_FAMILY_CAMERA:
        if (ActionEditor)
            CoEditorCameraSetAttribute(ActionEditor, attribute, value, ActionAutoKeyMode);
        return 1;
    default:
        return 0;
    }
}

void AttrApplyRemembered(int family) {
    AttrFamily& f = AttrFamilies[family];
    if (!f.picked) return;
    // The snapshot has to come before the first change, so that undo returns to the state before
    // the gesture. In a drag through 10, 20 and 30 the first step takes it and the other two find
    // the flag set.
    if (!f.backupTaken) {
        ActionBackupChannels();
        f.backupTaken = 1;
    }
    // Without a node to take the value, neither the result nor the display is touched.
    if (!AttrApply(family, f.picked->matchValue, AttrFieldValue(f.picked))) return;
    ActionResultInvalidate();
    AttrRedrawPickers(family);
    AttrViewerRedraw();
}

} // namespace

void ActionFieldAction(int family, int phase, MenuFunctionRecord* item) {
    // The family indexes AttrFamilies below, and the test relies on ACTION_FAMILY_LIGHT being the
    // last enumerator.
    if (family < 0 || family > ACTION_FAMILY_LIGHT) return;
    AttrFamily& f = AttrFamilies[family];
    bool apply = false;
    switch (phase) {
    case NUMERIC_OPENED:
        f.picked = item;
        break;
    case NUMERIC_DRAG_STEP:
    case NUMERIC_DRAG_END:
        // Drag phases remember the row again, so a drag works even if no opening phase came before
        // it.
        f.picked = item;
        apply = true;
        break;
    // These phases act on the remembered row and ignore the item passed in. If the family has had
    // no opening or drag yet, nothing is applied.
    case NUMERIC_STORED:
    case NUMERIC_PLUS:
    case NUMERIC_MINUS:
        apply = true;
        break;
    default:
        break;
    }
    if (apply) {
        AttrApplyRemembered(family);
    } else if (family == ACTION_FAMILY_AXIS && f.picked) {
        // Opening the keypad (or evaluating without closing) takes the scale ratios and sets
        // the attribute as it stands, which keys it at the current frame.
        if (ActionAxisApply(f.picked->matchValue, AttrFieldValue(f.picked), 1)) {
            ActionResultInvalidate();
            AttrViewerRedraw();
        }
    }
    // Ends the gesture, so the next edit takes its own snapshot. Plus and minus leave the flag
    // alone: a run of presses shares one snapshot until a value is stored or a drag ends.
    if (phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED) f.backupTaken = 0;
}

// ---- Colour pickers ----------------------------------------------------------------------------

void ActionColourPicked(int picker, int phase) {
    if (phase != 1) return;
    // Ties a picker to its family and to the first of its three consecutive attributes. The table
    // is indexed by the picker number, so its rows must stay in the order of ActionPicker.
    struct Row {
        uint16_t* colour;
        int family, first;
    };
    static const Row rows[] = {
        {ActionSpecularColor, ACTION_FAMILY_SURFACE, 1},
        {ActionAmbientColor, ACTION_FAMILY_SURFACE, 4},
        {ActionShadowColor, ACTION_FAMILY_SHADOW, 0},
        {ActionGeomDiffuseColor, ACTION_FAMILY_GEOMETRY, 1},
        {ActionGeomSpecularColor, ACTION_FAMILY_GEOMETRY, 4},
        {ActionGeomAmbientColor, ACTION_FAMILY_GEOMETRY, 7},
        {ActionLightColor, ACTION_FAMILY_LIGHT, 7},
    };
    if (picker < 0 || picker >= int(std::size(rows))) return;
    const Row& r = rows[picker];
    // One snapshot covers the three channels, so a single undo brings back the whole colour. The
    // families' snapshot flags are not involved.
    ActionBackupChannels();
    float p[3];
    ActionPickerToPercent(r.colour, p);
    // Collects the answers of all three applies; one channel that found its node is enough to
    // refresh the display.
    int found = 0;
    for (int k = 0; k < 3; ++k)
        found |= AttrApply(r.family, r.first + k, p[k]);
    if (!found) return;
    ActionResultInvalidate();
    AttrViewerRedraw();
}

// ---- Other controls ----------------------------------------------------------------------------

float ActionCameraDistance(int h) {
    // The angle is 20 degrees in radians, half of the 40 degree view. Half the frame height over
    // its tangent gives the distance: 243 / 0.36397 is about 667.6 for 486 lines.
    const float t = std::tan(0.34906584f);
    return float(double(h) * 0.5 / double(t));
}

void ActionCamReset() {
    ActionBackupChannels();
    // A frame height that is not set yet falls back to 576 lines, which puts the camera at about
    // 791.27 instead of at distance 0.
    if (ActionEditor)
        CoEditorCameraReset(ActionEditor, ActionCameraDistance(FrameHeight > 0 ? FrameHeight : 576),
                            40.0f, 1.0f, 10000.0f);
    AttrRefreshCamera();
    MenuReDraw = 1;
}

void ActionSurfaceReset() {
    CoSurfaceData* s = AttrSurface();
    // Error leaves the function by throwing, so the lines below run with a surface. Testing before
    // the backup also avoids an undo step for a reset that did not happen.
    if (!s) Error(AttrERR_NO_SURFACE);
    ActionBackupChannels();
    // The reset shape is keyed at the current frame when auto key is on and the reset call reports
    // success.
    if (CoSurfaceResetShape(s) && ActionAutoKeyMode) CoSurfaceAddShape(s, AttrFrame(), 0, 0);
    ActionResultInvalidate();
}

// One action serves four controls and writes all four modes back, whichever was changed. The other
// three must therefore mirror the surface, as the refill leaves them. Modes take no frame or auto
// key argument, unlike the normals switch below.
void ActionSurfaceModeAction() {
    CoSurfaceData* s = AttrSurface();
    if (!s) return;
    ActionResultInvalidate();
    CoSurfaceSetBlendMode(s, ActionBlendingMode);
    CoSurfaceSetShadingMode(s, ActionSurfaceShadingMode);
    CoSurfaceSetDisplacementMode(s, ActionSurfaceDisplacementMode);
    CoSurfaceSetDisplacementDir(s, ActionSurfaceDisplacementDir);
}

void ActionSurfaceFlipNormalsAction() {
    CoSurfaceData* s = AttrSurface();
    if (!s) return;
    ActionResultInvalidate();
    CoSurfaceSetFlipNormals(s, ActionSurfaceFlipNormals, ActionAutoKeyMode, AttrFrame());
}

void ActionLightEnableAction() {
    CoLightData* l = AttrLight();
    if (!l) return;
    ActionResultInvalidate();
    CoLightSetActive(l, ActionLightEnable, ActionAutoKeyMode, AttrFrame());
}

void ActionTextureCtypeAction() {
    CoNode* n = ActionCurrentTextureNode();
    if (!n) return;
    ActionResultInvalidate();
    CoTextureSetCtype(CoTextureGet(n), ActionTextureCtype);
}

void ActionGeomScreenSubdivAction() {
    ActionResultInvalidate();
    // The two searches are independent: if both a polyhedra list and a face list are found, both
    // take the setting.
    if (CoNode* p = ActionFindNodeOfType(CO_PHEDRA_LIST, 1, nullptr))
        CoPHListSetRenderScreenSubdiv(CoPHListGet(p), ActionGeomScreenSubdiv);
    if (CoNode* f = ActionFindNodeOfType(CO_FACE_LIST, 1, nullptr))
        CoFaceListSetRenderScreenSubdiv(CoFaceListGet(f), ActionGeomScreenSubdiv);
}

void ActionMotionPathModeAction() {
    CoNode* node = nullptr;
    int mode = 0;
    // The axis and light pages each have their own mode variable, so the page shown decides which
    // node and which variable belong together. On any other page the node stays null and nothing
    // happens.
    if (ActionSetMenu == ACTION_MENU_AXIS) {
        node = ActionCurrentAxisNode();
        mode = ActionAxisMotionPathMode;
    } else if (ActionSetMenu == ACTION_MENU_LIGHT) {
        node = ActionCurrentLightNode();
        mode = ActionLightMotionPathMode;
    }
    if (!node) return;
    ActionBackupChannels();
    CoNodeSetMotionPathMode(node, mode);
    // Sets the current frame again after the switch; the frame number itself does not change.
    ActionSetFrame(AttrFrame(), ActionUpdateMode);
}
