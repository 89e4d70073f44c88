// The 3D compositing page's state: one composite as a unit (its settings, its layer table, its
// scene editor and that editor's channel editor), the page's own copy of it with the menu
// values that mirror it, the configuration keyword, start-up and shutdown, the page reset, the
// reading of the layers' inputs for a time with their caches, and the page's node kinds with
// the lookup of the node each control acts on. Main process only.
#pragma once

#include "clip/timecode.h"
#include "composite3d/layers.h"
#include "edit/keypad.h"

#include <cstdint>

struct ChannelEditorRecord;
struct ClipRecord;
struct CoDatabase;
struct CoEditor;
struct CoIntList;
struct CoNode;
struct CorrRecord;
struct ViewingRecord;

// ---- Settings and the total setup ------------------------------------------------------------

// Twenty words copied as a whole; the field names are the setup file's keywords.
struct ActionSettingsRecord {
    int32_t Indirect;     // the setup is used from another module: no Process, no Load Back
    int32_t CurrentFrame; // 1-based
    int32_t MaxFrames;
    int32_t FieldRenderingMode;
    int32_t WireframeMode;
    int32_t ShadingMode;
    int32_t TextureMode;
    int32_t LinetestMode;
    int32_t ZBufferMode;   // 0, 1 or 2
    int32_t CurrentCamera; // 0 to 4, 4 the schematic
    int32_t GridMode;
    int32_t PlayLockMode;
    int32_t SafeActionMode;
    int32_t SafeTitleMode;
    int32_t QuickResolution;
    int32_t AntiAliasingLevel; // 0 to 6
    float AntiAliasingSoftness;
    int32_t MotionBlurMode;
    float MotionBlurShutter; // in frames
    int32_t MotionBlurSamples;
};
static_assert(sizeof(ActionSettingsRecord) == 20 * 4, "the settings are twenty words");

constexpr int ACTION_SETUP_NAME_SIZE = 1024;

struct ActionTotalSetupRecord {
    char Name[ACTION_SETUP_NAME_SIZE];
    ActionSettingsRecord* Settings;     // owned
    LayerTableRecord* Layers;           // owned; null in a settings-only setup
    CoEditor* Editor;                   // owned; null in a settings-only setup
    ChannelEditorRecord* ChannelEditor; // the editor's own
};

// settingsOnly 1: a record with settings alone (it holds the page's parts while another setup
// is current and owns nothing else). Null when anything cannot be allocated (what was made is
// disposed again).
ActionTotalSetupRecord* ActionTotalSetupAllocate(int settingsOnly);
void ActionTotalSetupDispose(ActionTotalSetupRecord** setup);
void ActionSetupSetName(ActionTotalSetupRecord* setup, const char* name);

ActionSettingsRecord* ActionSettingsAllocate();
void ActionSettingsDispose(ActionSettingsRecord** settings);
// The defaults; MaxFrames the longest of the back's, layer 0's front's and matte's clips on
// ActionLayers (at least 1).
void ActionSettingsReset(ActionSettingsRecord* settings);
// Fields 1, 2, 14, 16, 18 and 19 to and from the six numeric menu values.
void ActionSettingsToMenu(const ActionSettingsRecord* settings);
void ActionSettingsFromMenu(ActionSettingsRecord* settings);
// Without a source the destination is reset.
void ActionSettingsCopy(const ActionSettingsRecord* source, ActionSettingsRecord* destination);

// ---- The page's state ------------------------------------------------------------------------

extern ActionSettingsRecord ActionSettings; // the page's settings, bound by the menu items
extern NumericRecord ActionFrame, ActionFrames, ActionQuickResolution, ActionMotionBlurStep;
extern NumericFloatRecord ActionSoftnessLevel, ActionMotionBlurShutter;

extern CoEditor* ActionEditor;                   // the current scene editor
extern ChannelEditorRecord* ActionChannelEditor; // its channel editor
extern ::Channel* ActionLayerChannelRoot;
extern CoIntList* ActionVisibleLayers;  // the layers visible nodes use, at the last frame load
extern ViewingRecord* ActionViewers[2]; // without and with the image frame's outline
// The work buffers: result, viewer, scratch (corrections, displacement, textures) and the
// software accumulation's.
extern void *ActionResultBuffer, *ActionViewerBuffer, *ActionScratchBuffer, *ActionAccumBuffer;
extern int ActionResultValid;
enum { ACTION_SHOW_FRONT, ACTION_SHOW_BACK, ACTION_SHOW_MATTE, ACTION_SHOW_RESULT };
extern int32_t ActionShowMode;
extern int32_t ActionCalledIndirect;
extern ClipRecord *ActionSelectedFront, *ActionSelectedMatte, *ActionSelectedBack;
// The menu values of the current layer's modes and of the layer attributes.
extern int32_t ActionFrontModeValue, ActionMatteModeValue, ActionBackModeValue, ActionCropModeValue;
// Crop softness, blur x, blur y, matte blur x, matte blur y, shadow softness (attributes 4 to 9).
extern NumericRecord ActionLayerAttributeValue[6];
extern NumericRecord ActionLayerFrontSlip, ActionLayerMatteSlip, ActionLayerBackSlip;
// Editing values (the scene and channel editors).
extern int32_t ActionAutoKeyMode, ActionUpdateMode, ActionChannelMode, ActionSetNodeType;
extern int32_t ActionBlendingMode, ActionSurfaceShadingMode, ActionSurfaceFlipNormals;
extern int32_t ActionInterpType, ActionExtrapType, ActionYSnapMode, ActionSelectionMode;
extern int32_t ActionSetupMode, ActionGridSnap, ActionCameraPlane, ActionDrawIconsMode;
extern int32_t ActionSetMenu;
extern NumericRecord ActionGridSize, ActionYGridSize;
// The colour pickers of the attribute controls: four components at the program depth.
extern uint16_t ActionSpecularColor[4], ActionAmbientColor[4], ActionShadowColor[4],
    ActionLightColor[4], ActionGeomDiffuseColor[4], ActionGeomSpecularColor[4],
    ActionGeomAmbientColor[4];

ViewingRecord* ActionGetViewer();
CoDatabase* ActionDatabase(); // the current editor's scene, or null
void ActionResultInvalidate();
void ActionResultValidate();
void ActionBackupChannels();

// ---- Configuration, start-up and reset ---------------------------------------------------------

constexpr int ACTION_PATH_SIZE = 1024;
extern char ActionDirectory[ACTION_PATH_SIZE];
extern char ActionExtension[32];
extern char ActionImportDirectory[ACTION_PATH_SIZE];
extern char ActionFaceExtension[32], ActionPolyExtension[32];

// The "Action" line: setup directory (also the face and polyhedra import directory) and extension.
int ActionConfig(const char* line);
// The colour pickers widened from 8 to the program depth: 255 becomes 4095 at 12 bits.
void ActionWidenColours(int depth);
// The page's settings to their defaults and into the menu values (the quick step doubled on a
// screen of more than one tile).
void ActionPageSettingsReset();
void ActionInit();
void ActionUnInit();
// The whole page back to its defaults (the caller has asked for confirmation).
void ActionSetupReset();

// ---- Layer inputs ------------------------------------------------------------------------------

// Reads a framestore frame into a buffer; every read of the page's inputs goes through it.
extern void (*ActionFrameRead)(int frame, void* buffer);
// The indirect caller's reader of external frames (1-based frame, buffer); null otherwise.
using ActionInputCallback = void (*)(int frame, void* buffer);
extern ActionInputCallback ActionIndirectInput;

// The frame of a clip record for time t (1-based): 1 when *destination (the record's Buffer
// when null; the buffer used is handed back) holds a new frame, 0 when it already held it.
int ActionClipReadFrame(void** destination, LayerClipRecord* slot, int t, int useSlip,
                        ActionInputCallback callback);
int ActionLayerReadFront(int i, int t, int useSlip);
int ActionLayerReadMatteClip(int i, int t, int useSlip);
int ActionLayerReadMatte(int i, int t);
int ActionCorrectionChanged(CorrRecord* correction, int t, int p);
void ActionLayerCheckCorrections(int i, int t);
void ActionLayerCheckKeyer(int i, int t);
void ActionLayerCheckChanges(int i, int t);
void ActionBackCheckCorrection(int t);
int ActionLayerLoadFrame(int i, int t);
void ActionLayerLoad(int i);
int ActionBackLoadFrame(void* destination, int t, int noCorrection, int useSlip);
void ActionLoadFrameInputs(int t, int allLayers);
void ActionLoadFrame(int t, int allLayers);
void ActionLayerRecordSelected();
void ActionBackRecordSelected();
int ActionLayerSetCurrentAttribute(int attribute, float value);
void ActionRefreshLayerValues();

// The mode and slip controls (on the current layer; the value is the menu value's).
void ActionFrontModeAction();
void ActionMatteModeAction();
void ActionBackModeAction();
void ActionLayerCropModeAction();
void ActionLayerFrontSlipAction(int phase);
void ActionLayerMatteSlipAction(int phase);
void ActionLayerBackSlipAction(int phase);
// The shared keypad action of the six attribute values (attribute 4 to 9).
void ActionLayerAttributeAction(int attribute, int phase);

// The colour page's edit of a layer correction, compared at each load (null when none is open).
extern CorrRecord* ActionEditedCorrection;
extern CorrRecord* ActionEditedCopy;

// Per-frame application of a layer's keyer and corrections (true when it ran).
int ActionLayerCorrectFront(int i, int frame);
int ActionLayerCorrectMatte(int i, int frame);
int ActionLayerKeyFront(int i, int frame, int intoCache);
int ActionLayerKeyMatte(int i, int frame);
// Resets of a layer's settings: i negative, all layers (and the back's correction and slip).
void ActionLayerResetSetup(int i);

// ---- Node kinds --------------------------------------------------------------------------------

enum ActionNodeKind {
    ACTION_NODE_IMAGE,
    ACTION_NODE_BILINEAR,
    ACTION_NODE_BICUBIC,
    ACTION_NODE_AXIS,
    ACTION_NODE_LIGHT,
    ACTION_NODE_SHADOW,
    ACTION_NODE_TEXTURE,
};
// The nine scene-file rows of the page's kinds.
void ActionRegisterNodeTypes();
// The program-long name counters: axis, image, bilinear, bicubic, light, shadow, texture.
extern int16_t ActionNameCounters[7];
CoNode* ActionNewAxis();
void ActionCreateNode(int kind);
void ActionNodeSetCurrentLayer(CoNode* node, int slot, int update);
// The node of a type the selection designates: code 0 the current node, 1 a child of it, 2 an
// ancestor on the selection path, 3 the only one in the scene, 4 none.
CoNode* ActionFindNodeOfType(int type, int searchChildren, int* code);
CoNode* ActionCurrentAxisNode();
CoNode* ActionCurrentLightNode();
CoNode* ActionCurrentSurfaceNode();
CoNode* ActionCurrentShadowNode();
CoNode* ActionCurrentTextureNode();
CoNode* ActionCurrentGeometryNode();
// Whether the scene holds a surface, a face list or a polyhedra list.
int ActionSceneHasGeometry();
