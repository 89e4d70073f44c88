// The attribute fields of the 3D compositing page's sub-pages (camera, axis, light, surface,
// shadow, texture, geometry): the values the items are bound to, their refill from the scene at
// the current frame, the keypad and colour-picker actions that set (and, with auto key, key) the
// designated node's channels with one undo step per drag or entry, proportional axis scaling,
// the camera and surface resets and the mode switches. Then the node commands of the page:
// stepping, reordering, copy, hide, delete, renaming, layer assignment and the rescaling of a
// loaded scene to the current frame format. Main process only.
#pragma once

#include "clip/timecode.h"
#include "edit/keypad.h"

#include <cstdint>

struct CoNode;
struct MenuFunctionRecord;

// ---- Field values ------------------------------------------------------------------------------

// Indexed by attribute number. The camera's attribute 8 has no field.
extern NumericFloatRecord ActionCamValue[11];
extern NumericFloatRecord ActionAxisValue[12]; // position, rotation, scaling, shearing
extern int32_t ActionAxisMotionPathMode, ActionPropScalingMode;
extern int32_t ActionAxisTrackMode, ActionAxisRotateMode, ActionAxisScalingMode;
extern NumericFloatRecord ActionLightValue[12];
extern int32_t ActionLightEnable, ActionLightMotionPathMode;
// Surface attributes 0 to 7, 16, 17 and 19 to 22 (the others unused); 18 is the integer softness.
extern NumericFloatRecord ActionSurfaceValue[23];
extern NumericRecord ActionSurfaceDisplSoftness;
extern NumericFloatRecord ActionSurfaceHandle[3]; // the picked control point (attribute 999)
extern int32_t ActionSurfaceDisplacementMode, ActionSurfaceDisplacementDir;
extern int32_t ActionSurfaceOffsetsEditMode, ActionSurfaceSetTrackMode, ActionSetSurfaceSubMenu;
extern NumericFloatRecord ActionShadowValue[4];
extern int32_t ActionTextureCtype;
extern NumericFloatRecord ActionGeomValue[12];
extern int32_t ActionGeomScreenSubdiv;

constexpr int ACTION_HANDLE_ATTRIBUTE = 999;

// The sub-pages (values of ActionSetMenu) and the surface group's (ActionSetSurfaceSubMenu).
enum {
    ACTION_MENU_CAMERA = 2,
    ACTION_MENU_SURFACE = 3,
    ACTION_MENU_AXIS = 4,
    ACTION_MENU_LIGHT = 5
};
enum { ACTION_SUB_TEXTURE, ACTION_SUB_GEOMETRY, ACTION_SUB_SHADOW, ACTION_SUB_SURFACE };

// ---- Refill and redraw -------------------------------------------------------------------------

// Every field of every kind from the scene at the current frame, then the layer values.
void ActionRefreshNodeValues();
// The node name and the items of the sub-page shown (front: into the front buffer).
void ActionUpdateNodeItems(int front);

// ---- Editing -----------------------------------------------------------------------------------

enum ActionFieldFamily {
    ACTION_FAMILY_SURFACE,
    ACTION_FAMILY_SHADOW,
    ACTION_FAMILY_GEOMETRY,
    ACTION_FAMILY_CAMERA,
    ACTION_FAMILY_AXIS,
    ACTION_FAMILY_LIGHT,
};
// A keypad phase on a field of a family; the item's function record names the attribute (its
// match value) and holds the value record. The menu rows pass the item being pressed.
void ActionFieldAction(int family, int phase, MenuFunctionRecord* item);

// Each answers whether a node was there to take the value (keyed at the current frame when auto
// key is on).
int ActionSurfaceApply(int attribute, float value);
int ActionShadowApply(int attribute, float value);
int ActionGeometryApply(int attribute, float value);
int ActionAxisApply(int attribute, float value, int beginning);
int ActionLightApply(int attribute, float value);

// The colour pickers of the families, in the order of the menu rows.
enum ActionPicker {
    ACTION_PICKER_SPECULAR,
    ACTION_PICKER_AMBIENT,
    ACTION_PICKER_SHADOW,
    ACTION_PICKER_GEOM_DIFFUSE,
    ACTION_PICKER_GEOM_SPECULAR,
    ACTION_PICKER_GEOM_AMBIENT,
    ACTION_PICKER_LIGHT,
};
// The picker's phase: only the end of picking with a colour stored applies it.
void ActionColourPicked(int picker, int phase);
// The program depth's largest channel value (255, 4095 or 65535).
int ActionColourLimit();
void ActionPercentToPicker(const float percent[3], uint16_t picker[4]);
void ActionPickerToPercent(const uint16_t picker[4], float percent[3]);

// The distance at which a frame height h fills a 40 degree view.
float ActionCameraDistance(int h);
void ActionCamReset();
void ActionSurfaceReset();      // error 463 without a surface
void ActionSurfaceModeAction(); // blending, shading, displacement mode and direction
void ActionSurfaceFlipNormalsAction();
void ActionLightEnableAction();
void ActionTextureCtypeAction();
void ActionGeomScreenSubdivAction();
void ActionMotionPathModeAction();

// ---- Node commands -----------------------------------------------------------------------------

constexpr int ACTION_NODE_NAME_SIZE = 1024;
constexpr int ACTION_NODE_NAME_TYPED = 18;
extern char ActionNodeName[ACTION_NODE_NAME_SIZE]; // the current node's name or "None"
void ActionRefreshNodeName();

void ActionPrevNode();
void ActionNextNode();
void ActionPopNode();
void ActionPushNode();
void ActionResetNode();
void ActionCopyNode();
void ActionToggleHideNode();
void ActionDeleteNodeConfirmed(); // the delete after the operator confirmed
void ActionDeleteNode();
void ActionChangeNodeNameCheck(); // error 464 without a current node
void ActionRenameNode(const char* text);
void ActionChangeSurfaceLayer();      // error 463 without a node that keeps layers
void ActionChangeDisplacementLayer(); // likewise

// The frame format the last setup header recorded (-1 each when it did not).
extern int ActionSetupFrameWidth, ActionSetupFrameHeight;
extern float ActionSetupFrameAspect;
void ActionAdaptToFrameFormat();
void ActionScaleNodeAnimation(const float scale[3], float x);
void ActionScaleCameraPositions(const float scale[3]);
