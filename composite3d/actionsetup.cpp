// The 3D compositing page's setup: the settings record with its defaults and menu copies, the
// total setup that carries one composite as a unit, the page's module state, the "Action"
// configuration line, start-up in its fixed order, shutdown and the reset of the whole page.
#include "composite3d/action.h"
#include "composite3d/actionpage.h"
#include "composite3d/actiontext.h"
#include "composite3d/icons.h"
#include "composite3d/layerprep.h"
#include "composite3d/surfgrid.h"

#include "base/config.h"
#include "base/eval.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "chanedit/pathdraw.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coEditor.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Holds the 3D page's module state and builds, resets and tears down what hangs on it.
// ActionSettings is the record that travels with a setup, while the numeric records beside it are
// what the menu edits; ActionSettingsToMenu and ActionSettingsFromMenu carry values between the
// two. ActionInit widens the colours, opens the viewers, installs the text and then lets InitState
// build layers, editor and channels, each step using what the one before left in the globals.
// ActionTotalSetupAllocate builds a similar set of settings, layers and editor in a record of its
// own, apart from the live page.
ActionSettingsRecord ActionSettings{};
// The upper limit starts open and is narrowed to the frame count by ActionSettingsToMenu.
NumericRecord ActionFrame = {1, 1, INT_MAX, 1.0f};
NumericRecord ActionFrames = {100, 1, INT_MAX, 1.0f};
NumericRecord ActionQuickResolution = {6, 2, 50, 1.0f};
NumericRecord ActionMotionBlurStep = {5, 1, 50, 1.0f};
NumericFloatRecord ActionSoftnessLevel = {1.0f, 0.5f, 1000.0f, 1.0f};
NumericFloatRecord ActionMotionBlurShutter = {1.0f, 0.05f, 5.0f, 0.05f};

CoEditor* ActionEditor = nullptr;
// Borrowed from ActionEditor through CoEditorGetChannelEditor, so it is valid just as long as that
// editor is.
ChannelEditorRecord* ActionChannelEditor = nullptr;
::Channel* ActionLayerChannelRoot = nullptr;
CoIntList* ActionVisibleLayers = nullptr;
// Index 0 serves the schematic camera and index 1 every other one, as ActionGetViewer picks them.
// Both stay null when OpenViewers returns early.
ViewingRecord* ActionViewers[2] = {nullptr, nullptr};
// Aliases of frame buffers that InitState assigns; the page does not allocate them here.
void *ActionResultBuffer = nullptr, *ActionViewerBuffer = nullptr, *ActionScratchBuffer = nullptr,
     *ActionAccumBuffer = nullptr;
int ActionResultValid = 0;
int32_t ActionShowMode = ACTION_SHOW_RESULT;
int32_t ActionCalledIndirect = 0;
ClipRecord *ActionSelectedFront = nullptr, *ActionSelectedMatte = nullptr,
           *ActionSelectedBack = nullptr;
int32_t ActionFrontModeValue = 1, ActionMatteModeValue = 1, ActionBackModeValue = 1,
        ActionCropModeValue = 0;
NumericRecord ActionLayerAttributeValue[6] = {
    {0, 0, 10000, 1.0f},  {0, 0, 200, 1.0f},    {0, 0, 200, 1.0f},
    {0, -200, 200, 1.0f}, {0, -200, 200, 1.0f}, {0, 0, 200, 1.0f},
};
NumericRecord ActionLayerFrontSlip = {0, -INT_MAX, INT_MAX, 1.0f};
NumericRecord ActionLayerMatteSlip = {0, -INT_MAX, INT_MAX, 1.0f};
NumericRecord ActionLayerBackSlip = {0, -INT_MAX, INT_MAX, 1.0f};
int32_t ActionAutoKeyMode = 1, ActionUpdateMode = 1, ActionChannelMode = 0, ActionSetNodeType = 0;
int32_t ActionBlendingMode = 0, ActionSurfaceShadingMode = 0, ActionSurfaceFlipNormals = 0;
int32_t ActionInterpType = 2, ActionExtrapType = 0, ActionYSnapMode = 0, ActionSelectionMode = 0;
int32_t ActionSetupMode = 0, ActionGridSnap = 0, ActionCameraPlane = 0, ActionDrawIconsMode = 1;
int32_t ActionSetMenu = 1;
NumericRecord ActionGridSize = {50, 1, 1000, 1.0f};
NumericRecord ActionYGridSize = {1, 1, 100, 1.0f};
// These seven tables start with 8 bit values. ActionWidenColours rewrites them in place at
// start-up when the channel depth is 12.
uint16_t ActionSpecularColor[4] = {255, 255, 255, 255}, ActionAmbientColor[4] = {51, 51, 51, 255},
         ActionShadowColor[4] = {0, 0, 0, 255}, ActionLightColor[4] = {255, 255, 255, 255},
         ActionGeomDiffuseColor[4] = {204, 204, 204, 255},
         ActionGeomSpecularColor[4] = {255, 255, 255, 255},
         ActionGeomAmbientColor[4] = {51, 51, 51, 255};

char ActionDirectory[ACTION_PATH_SIZE] = "";
char ActionExtension[32] = "action";
char ActionImportDirectory[ACTION_PATH_SIZE] = "";
char ActionFaceExtension[32] = "face", ActionPolyExtension[32] = "obj";

namespace {

constexpr int MSG_INIT = 290;

// The distance at which the frame's height fills a 40 degree field of view.
float CameraDistance() {
    // Without a frame height yet, 576 lines stand in, so the distance stays above zero.
    const float h = FrameHeight > 0 ? float(FrameHeight) : 576.0f;
    // Half the height over the tangent of half the angle: for 576 lines, 288 / tan(20°) gives
    // about 791 units.
    return h * 0.5f / std::tan(20.0f * float(M_PI) / 180.0f);
}

int ClipFrames(const LayerClipRecord* slot) {
    return slot ? ActionClipGetFrames(slot) : 0;
}

} // namespace

// ---- Settings ----------------------------------------------------------------------------------

void ActionSettingsReset(ActionSettingsRecord* s) {
    // Null is accepted, so ActionSettingsAllocate can pass on a failed allocation unchecked.
    if (!s) return;
    *s = ActionSettingsRecord{};
    s->CurrentFrame = 1;
    int longest = 0;
    if (ActionLayers) {
        // The frame range follows the longest of three clips: the back, and the front and matte of
        // layer 0. Clips on other layers do not count. With lengths of 40, 100 and 0 the range
        // becomes 100.
        longest =
            std::max({ClipFrames(&ActionLayers->Back), ClipFrames(&ActionLayers->Layers[0].Front),
                      ClipFrames(&ActionLayers->Layers[0].Matte)});
    }
    // Without layers or clips the range is still one frame, so frame 1 stays inside it.
    s->MaxFrames = longest > 0 ? longest : 1;
    s->ZBufferMode = 1;
    s->PlayLockMode = 1;
    s->QuickResolution = 6;
    s->AntiAliasingSoftness = 1.0f;
    s->MotionBlurShutter = 1.0f;
    s->MotionBlurSamples = 5;
}

ActionSettingsRecord* ActionSettingsAllocate() {
    auto* s = new (std::nothrow) ActionSettingsRecord{};
    // Runs the reset on top of the zeroed record, so even a fresh record takes its frame range
    // from the clips of the current ActionLayers.
    ActionSettingsReset(s);
    return s;
}

void ActionSettingsDispose(ActionSettingsRecord** s) {
    if (!s) return;
    delete *s;
    *s = nullptr;
}

// Copies just the values that have a numeric menu record. Flags such as ZBufferMode and
// PlayLockMode live in the settings record alone.
void ActionSettingsToMenu(const ActionSettingsRecord* s) {
    if (!s) return;
    ActionFrame.value = s->CurrentFrame;
    ActionFrames.value = s->MaxFrames;
    // The limit moves with the frame count and stays at 1 or more, so it cannot drop below the
    // first frame even for a count of 0.
    ActionFrame.maximum = std::max(ActionFrames.value, 1);
    ActionQuickResolution.value = s->QuickResolution;
    ActionSoftnessLevel.value = s->AntiAliasingSoftness;
    ActionMotionBlurShutter.value = s->MotionBlurShutter;
    ActionMotionBlurStep.value = s->MotionBlurSamples;
}

// The reverse of ActionSettingsToMenu for the same six values; the record's other fields keep what
// they had.
void ActionSettingsFromMenu(ActionSettingsRecord* s) {
    if (!s) return;
    s->CurrentFrame = ActionFrame.value;
    s->MaxFrames = ActionFrames.value;
    s->QuickResolution = ActionQuickResolution.value;
    s->AntiAliasingSoftness = ActionSoftnessLevel.value;
    s->MotionBlurShutter = ActionMotionBlurShutter.value;
    s->MotionBlurSamples = ActionMotionBlurStep.value;
}

void ActionSettingsCopy(const ActionSettingsRecord* source, ActionSettingsRecord* destination) {
    if (!destination) return;
    // A missing source means defaults, not an unchanged destination.
    if (source)
        *destination = *source;
    else
        ActionSettingsReset(destination);
}

// ---- Total setups ------------------------------------------------------------------------------

namespace {

void PointerForEditors(int* x, int* y, int* pressure) {
    PointerGet(x, y, pressure);
}

} // namespace

CoEditor* ActionEditorAllocate() {
    CoEditor* e = CoEditorAllocate();
    if (!e) return nullptr;
    CoEditorSetCamera(e, 0);
    // The viewport comes from the current viewer's image area if there is one, else from the whole
    // frame. This is why ActionInit opens the viewers before the editor is made.
    if (ViewingGetCurrentViewer()) {
        int w = 0, h = 0;
        const Rect r = ViewingGetImageBuffer(&w, &h);
        CoEditorSetViewport(e, r.x1, r.x2, r.y1, r.y2);
    } else if (FrameWidth > 0) {
        // Corners are inclusive: a frame 720 wide spans 0 to 719.
        CoEditorSetViewport(e, 0, FrameWidth - 1, 0, FrameHeight - 1);
    }
    // Distance and angle belong together: CameraDistance is worked out for the 40 degrees passed
    // here, so changing one alone alters how much of the frame fills the view.
    CoEditorCameraReset(e, CameraDistance(), 40.0f, 1.0f, 10000.0f);
    CoEditorSetExposeCallback(e, ActionEditorExpose, nullptr);
    CoEditorSetEditMode(e, CO_EDIT_MOVE);
    CoEditorSetCurrentFrame(e, float(ActionFrame.value));
    CoEditorSetGrid(e, ActionSettings.GridMode, 2000, 50);
    return e;
}

ChannelEditorRecord* ActionChannelEditorSetup(ChannelEditorRecord* ce) {
    if (!ce) return nullptr;
    CeSetPointerFunction(ce, PointerForEditors);
    CeSetPrefFlag(ce, 6, 1);
    CeSetValueUpdateCallback(ce, ActionChannelValueCallback);
    // The page's channel mode is translated to the editor's own numbering, which differs: page
    // mode 5 is editor mode 1.
    CeSetEditMode(ce, ActionChannelEditorModeFor(ActionChannelMode));
    CeSetCurrentFrame(ce, float(std::min(ActionFrame.value, 1)));
    if (Channel* top = CeGetTopLevelChannel(ce)) ChResetToDefault(top);
    return ce;
}

// Builds in stages, and each failure hands the partly filled record to ActionTotalSetupDispose,
// which skips the members still null. With settingsOnly set, the layers and both editors stay
// null.
ActionTotalSetupRecord* ActionTotalSetupAllocate(int settingsOnly) {
    auto* t = new (std::nothrow) ActionTotalSetupRecord{};
    if (!t) return nullptr;
    t->Settings = ActionSettingsAllocate();
    if (!t->Settings) {
        ActionTotalSetupDispose(&t);
        return nullptr;
    }
    if (settingsOnly) return t;
    t->Layers = ActionLayersAllocate();
    if (!t->Layers) {
        ActionTotalSetupDispose(&t);
        return nullptr;
    }
    // The layers' channels are made on the table they belong to, whichever is current.
    LayerTableRecord* current = ActionLayers;
    ActionLayersInit(t->Layers, 1);
    ::Channel* root = ActionLayerChannelsInit(t->Layers);
    // Puts the live table back before the editor is made, so the page goes on working with its own
    // layers.
    ActionLayers = current;
    t->Editor = ActionEditorAllocate();
    if (!t->Editor) {
        ActionTotalSetupDispose(&t);
        return nullptr;
    }
    // Hangs the layers' channels under the editor's root so both form one tree.
    // ActionTotalSetupDispose has to undo this link first.
    if (root) ChSetFather(root, CoNodeGetChannel(CoEditorGetRoot(t->Editor)));
    // The setup keeps the editor's own channel editor, not a second one, so disposing of the setup
    // frees no separate channel editor.
    t->ChannelEditor = ActionChannelEditorSetup(CoEditorGetChannelEditor(t->Editor));
    if (!t->ChannelEditor) {
        ActionTotalSetupDispose(&t);
        return nullptr;
    }
    return t;
}

void ActionTotalSetupDispose(ActionTotalSetupRecord** setup) {
    if (!setup || !*setup) return;
    ActionTotalSetupRecord* t = *setup;
    ActionSettingsDispose(&t->Settings);
    if (t->Layers) {
        // The layers' channels hang under the editor's root: taken off before either goes.
        if (t->Layers->Channel) ChCutChildFromParent(t->Layers->Channel);
        ActionLayersDispose(&t->Layers);
    }
    if (t->Editor) CoEditorDispose(&t->Editor);
    delete t;
    *setup = nullptr;
}

void ActionSetupSetName(ActionTotalSetupRecord* setup, const char* name) {
    if (!setup || !name) return;
    // A name too long for the field is cut to fit and still ends in a zero.
    std::snprintf(setup->Name, sizeof setup->Name, "%s", name);
}

// ---- Page state --------------------------------------------------------------------------------

ViewingRecord* ActionGetViewer() {
    return ActionSettings.CurrentCamera == CO_EDITOR_SCHEMATIC ? ActionViewers[0]
                                                               : ActionViewers[1];
}

CoDatabase* ActionDatabase() {
    return ActionEditor ? CoEditorGetDatabase(ActionEditor) : nullptr;
}

// Marks the rendered result as stale; ActionResultValidate sets the flag again.
void ActionResultInvalidate() {
    ActionResultValid = 0;
}

void ActionResultValidate() {
    ActionResultValid = 1;
}

void ActionBackupChannels() {
    if (ActionChannelEditor) CeBackupChannel(ActionChannelEditor);
}

// ---- Configuration -----------------------------------------------------------------------------

namespace {

void ActionPath() {
    if (EvalChar[1] && EvalChar[1][0]) {
        // One word sets both the setup and the import directory. An empty or absent word leaves
        // both as they were.
        std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", EvalChar[1]);
        std::snprintf(ActionImportDirectory, sizeof ActionImportDirectory, "%s", EvalChar[1]);
    }
    // An extension that does not fit is ignored, not cut: 31 characters are taken, 32 leave the
    // old one in place.
    if (EvalChar[2] && EvalChar[2][0] && std::strlen(EvalChar[2]) < sizeof ActionExtension)
        std::snprintf(ActionExtension, sizeof ActionExtension, "%s", EvalChar[2]);
}

void ActionAccumulation() {
    // Just the exact word "graphics" turns this on; another word or none turns it off.
    ActionGraphicsAccumulation = EvalChar[1] && std::strcmp(EvalChar[1], "graphics") == 0;
}

const FlexCommand ActionConfigCommands[] = {
    {"Action", 2, 0, ActionPath},
    {"ActionAccumulation", 1, 0, ActionAccumulation},
    {"", 0, 0, nullptr},
};

} // namespace

int ActionConfig(const char* line) {
    return ConfigParseCommands(line, ActionConfigCommands);
}

// ---- Start-up and shutdown ---------------------------------------------------------------------

void ActionPageSettingsReset() {
    ActionSettingsReset(&ActionSettings);
    // A screen of several tiles draws each surface several times: a coarser quick step.
    if (TileGetNbTiles() > 1) ActionSettings.QuickResolution *= 2;
    ActionSettingsToMenu(&ActionSettings);
}

void ActionWidenColours(int depth) {
    // Every colour table of the page is made for one of the two depths: another is a broken
    // start-up, stopped here in every build.
    if (depth != 8 && depth != 12) {
        std::fprintf(stderr, "action: channel depth of %d bits is neither 8 nor 12\n", depth);
        std::abort();
    }
    if (depth != 12) return;
    // Shifts up by four bits and fills the low bits with the top ones, so full scale stays full
    // scale: 255 becomes 4095, 51 becomes 819 and 0 stays 0. The tables change in place, so a
    // second pass would scale them again.
    for (uint16_t* c :
         {ActionSpecularColor, ActionAmbientColor, ActionShadowColor, ActionLightColor,
          ActionGeomDiffuseColor, ActionGeomSpecularColor, ActionGeomAmbientColor})
        for (int k = 0; k < 4; ++k)
            c[k] = uint16_t((c[k] << 4) | (c[k] >> 4));
}

namespace {

void OpenViewers() {
    // Without graphics or a frame size the page runs with no viewers, and ActionEditorAllocate
    // falls back to the frame size if it has one.
    if (!GraphicsInitFlag || FrameWidth <= 0) return;
    for (int i = 0; i < 2; ++i) {
        ActionViewers[i] = ViewingOpen(FrameWidth, FrameHeight, 0);
        // The setters name no viewer, so they follow each ViewingOpen inside the loop to reach
        // both viewers.
        ViewingSetDisplayFunction(ActionViewerDisplay);
        ViewingSetPCFunction(ActionViewerPress);
        ViewingSetGhostFunction(ActionViewerHover);
        ViewingSetFrameBufferSilent(1);
    }
}

void InitState() {
    // Comes before the layer table is made: if ActionLayers is still null, the frame range starts
    // at 1.
    ActionPageSettingsReset();
    ActionLoadIcons();
    if (!ActionLayers) {
        ActionLayers = ActionLayersAllocate();
        ActionLayersInit(ActionLayers, 1);
    }
    CoDatabaseInit();
    CoEditorSetAspectRatio(GraphicsScreenAspectRatio > 0 ? GraphicsScreenAspectRatio : 1.0f);
    CoEditorSetDottedLineStyle(0x1111);
    // Needs the settings already copied to the menu, since the editor takes its current frame from
    // ActionFrame and its grid mode from ActionSettings.
    ActionEditor = ActionEditorAllocate();
    ActionChannelEditor = ActionEditor ? CoEditorGetChannelEditor(ActionEditor) : nullptr;
    if (!ActionVisibleLayers) ActionVisibleLayers = CoIntListAllocate(16);
    ActionLayerChannelRoot = ActionLayerChannelsInit(ActionLayers);
    // Joins the layer channels to the editor's tree before ActionChannelEditorSetup and the backup
    // below work on it.
    if (ActionLayerChannelRoot && ActionEditor)
        ChSetFather(ActionLayerChannelRoot, CoNodeGetChannel(CoEditorGetRoot(ActionEditor)));
    // Surfaces are set up just when a frame size and the shared vertex array exist.
    if (FrameWidth > 0 && FrameVertice)
        CoSurfaceInitialize(FrameWidth, FrameHeight, GraphicsILBuffers,
                            static_cast<float*>(FrameVertice), static_cast<float*>(FrameNormal));
    CoSurfaceUpdateNormals(ActionSettings.ShadingMode);
    CoSurfaceSetQuickStep(ActionQuickResolution.value);
    CoSurfaceSetLineStyle(0x1111);
    CoSurfaceSetAspectRatio(GraphicsScreenAspectRatio > 0 ? GraphicsScreenAspectRatio : 1.0f,
                            GraphicsPixelAspectRatio > 0 ? GraphicsPixelAspectRatio : 1.0f);
    ActionLayerInstallSurfaceCallbacks();
    ActionInstallGridCallbacks();
    // Gives the hook a loader that acts on an existing layer not yet loaded, so repeated calls for
    // a loaded layer cost no second load.
    ActionLayerLoadLayerIfNecessary = [](int i) {
        if (ActionLayerGetFromIndex(i) && !ActionLayerGetLoaded(i)) ActionLayerLoad(i);
    };
    if (GraphicsInitFlag) ChPathDisplaySetLineStyles(0x1111, 0xffffffffu);
    ActionChannelEditorSetup(ActionChannelEditor);
    ActionRegisterNodeTypes();
    ActionResultBuffer = FrameA;
    ActionViewerBuffer = FrameB;
    ActionScratchBuffer = FrameK;
    ActionAccumBuffer = FrameJ;
    // Comes last, so the backup is taken with the layer channels attached and the channel editor
    // set up.
    ActionBackupChannels();
}

} // namespace

void ActionInit() {
    // An existing editor marks the page as started. A repeated call does nothing, which also keeps
    // the colours from being widened twice.
    if (ActionEditor) return;
    MessageDisplay(MSG_INIT);
    ActionWidenColours(ClrGetBitPerChnl());
    OpenViewers();
    ActionTextInstall();
    InitState();
}

void ActionUnInit() {
    // The channels are cut from the editor's tree before the layers go, so the tree keeps no link
    // to them.
    if (ActionLayers && ActionLayers->Channel) ChCutChildFromParent(ActionLayers->Channel);
    ActionLayersUnInit(&ActionLayers);
    if (ActionVisibleLayers) CoIntListDispose(&ActionVisibleLayers);
}

void ActionSetupReset() {
    ActionResetAllChannels();
    // Also sets ActionFrame back to 1, the frame that ActionLoadFrame loads at the end.
    ActionPageSettingsReset();
    ActionShowMode = ACTION_SHOW_RESULT;
    ActionBlendingMode = ActionSurfaceShadingMode = ActionSurfaceFlipNormals = 0;
    ActionInterpType = 2, ActionExtrapType = 0;
    ActionYGridSize.value = 1, ActionGridSize.value = 50;
    ActionYSnapMode = ActionSetNodeType = ActionSelectionMode = 0;
    ActionAutoKeyMode = ActionUpdateMode = 1;
    // The mode variables are all back at their defaults before the calls below, which bring the
    // canvas, layers and editors into line with them.
    ActionSetupMode = ActionGridSnap = ActionChannelMode = 0;
    ActionApplyCanvasSettings();
    ActionLayerResetSetup(-1);
    ActionApplyEditorSettings();
    ActionChannelModeAction();
    ActionLoadFrame(ActionFrame.value, 1);
    // Set after the frame is loaded, so whatever result was there before the reset counts as
    // stale.
    ActionResultInvalidate();
}
