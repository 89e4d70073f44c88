// The warp and morph page's record: one setup with its six meshes locked in one ring, its channel
// tree and channel editor, and its settings; the page's menu values that mirror it; allocation,
// reset, the copy into the menu values, the clamping of fields read from outside, and the one
// level of undo that exchanges the current state with the snapshot taken before every edit.
#pragma once

#include "clip/timecode.h"
#include "edit/keypad.h"
#include "morph/mesh.h"

#include <cstdint>

struct Channel;
struct ChannelEditorRecord;

constexpr int MorfMeshCount = 6;
// The meshes by index: front source and destination, back source and destination, the auto
// mesh posed between the two sources, the copy buffer.
enum MorfMeshIndex {
    MorfFrontSrc = 0,
    MorfFrontDst,
    MorfBackSrc,
    MorfBackDst,
    MorfAuto,
    MorfCopy,
};
extern const char* const MorfGroupNames[MorfMeshCount];

// Display modes of the viewer.
enum MorfDisplayModes {
    MorfShowFrontMode = 0,
    MorfShowBackMode,
    MorfShowMatteMode,
    MorfShowResultMode,
    MorfShowMeshesMode,
    MorfShowCompMode,
};
// Layer modes of the front, back and matte.
enum MorfLayerModes { MorfLayerOff = 0, MorfLayerWarped = 1, MorfLayerFlat = 2 };

// One mesh's channels: the group, its shape timing, and its placement over the image.
struct MorfGroup {
    Channel *group, *shapes, *rotation, *translate, *translateX, *translateY, *scale, *scaleX,
        *scaleY, *axis, *axisX, *axisY;
};

struct MorfRecord {
    int32_t SubMenuMode;
    int32_t CompOp;
    int32_t DisplayMode;
    int32_t ClipSelect; // 0 front, 1 front and back, 2 front and matte, 3 all three
    int32_t MapFrontSrc, MapFrontDst, MapBackSrc, MapBackDst;
    int32_t FrontSlip, BackSlip, MatteSlip;
    int32_t FrontLayerMode, BackLayerMode, MatteLayerMode;
    int32_t FieldMode, FieldInteract;
    int32_t ZAnim;
    int32_t TextureRepeat, TextureRender, TextureInteract;
    float TexturePrecision;
    int32_t FrontTextureLoaded, FrontMatteTextureLoaded, BackTextureLoaded, MatteTextureLoaded;
    int32_t PlayLock;
    int32_t UseDissolveCurves;
    int32_t Resolution;
    int32_t Samples;
    float KernelWidth;
    int32_t MeshMode;
    MeshRecord* Meshes[MorfMeshCount];
    int32_t ShowMesh[MorfMeshCount];
    int32_t SelectionActive[MorfMeshCount];
    MeshVertexRecord* CurrentVertex[MorfMeshCount];
    int32_t CurrentMesh; // 0 to 4
    uint16_t CompColor[4];
    ChannelEditorRecord* Editor;
    int32_t CopyValid;
    float CopyTransform[7];
    int32_t InterpType, ExtrapType;
    int32_t UpdateMode, AutoKeyMode;
    Channel* Anim; // root "Warper"
    MorfGroup Groups[MorfMeshCount];
    Channel* Interpolate;
    Channel* Dissolve;
    int32_t ChannelEditMode;
    int32_t Fresh;
    int32_t MoveMode; // 0 translate, 1 scale, 2 rotate
    float MoveCentre[2];
    int32_t FrameWidth, FrameHeight;
};

// --- the page's statics ---
extern MorfRecord* MorfSetup;   // none until the first Select or Same
extern MorfRecord* MorfCurrent; // the record the page works on
// The snapshot of the last backup and its spare, allocated by MorfInitState.
extern MorfRecord* MorfSnapshot;
extern MorfRecord* MorfSnapshotSpare;
// Limits measured at start-up.
extern int32_t MorfMaxTextureWidth, MorfMaxTextureHeight;
extern int32_t MorfClampToBorder, MorfClampToEdge, MorfBlendColor;

// --- the page's menu values (each bound by a row of the page's menu table) ---
extern int32_t morfClipSelect, morfDisplayMode, morfSubMenu;
extern int32_t morfFields, morfFieldsInteract;
extern int32_t morfFrontLayer, morfBackLayer, morfMatteLayer;
extern int32_t morfMap[4]; // front source, front destination, back source, back destination
extern int32_t morfCurrentMesh, morfChMode, morfInterpType, morfExtrapType;
extern int32_t morfUpdateMode, morfAutoKey, morfMeshMode;
extern int32_t morfTextureRepeat, morfTextureRender, morfTextureInteract, morfZAnim;
extern int32_t morfMoveMode, morfUseDissolveCurves, morfPlayLock;
extern int32_t morfShow[5];
extern uint16_t morfCompColor[4];
using MorfIntValue = NumericRecord; // {value, minimum, maximum, increment}
extern MorfIntValue morfFrame, morfFrames, morfSlip[3], morfDissolve, morfSrcInterp, morfResolution,
    morfSamples, morfTextureXRes, morfTextureYRes, morfTexturePrecision;
extern NumericFloatRecord morfKernelWidth;

// The mesh colours (RGBA).
extern const float MorfWhite[4], MorfRust[4], MorfGrey[4], MorfPink[4], MorfLightYellow[4],
    MorfBeige[4], MorfDarkPink[4], MorfYellow[4], MorfSlime[4];

// Takes the start-up limits (largest texture, clamp modes, the blend-colour extension) and
// allocates the two snapshot buffers; the texture size values take the limits.
void MorfInitState(int maxWidth, int maxHeight, int clampToBorder, int clampToEdge, int blendColor);
// A new record: settings, channel editor and tree, meshes; made current through MorfReset.
MorfRecord* MorfAllocate();
// Disposes of a record's meshes, channels and editor (tests; the page keeps its record).
void MorfDispose(MorfRecord** record);
void MorfSetDefaults(MorfRecord* r);
// The six meshes with their colours, decimation and spline steps, meshes 1 to 5 locked to 0.
void MorfCreateMeshes(MorfRecord* r);
void MorfReset(MorfRecord* r);
// The clip mode from the page value and, while fresh, the default mesh maps.
void MorfSetMaps(MorfRecord* r);
// Brings every field that indexes a table or sizes a loop into its range, so that a setup read
// from a file (or a value typed out of range) never reaches outside a table.
void MorfClampRecord(MorfRecord* r);
// Copies the current record into the menu values.
void MorfUpdateMenu();
// The mesh colours for the current mesh.
void MorfColourMeshes(MorfRecord* r);

// The undo snapshot; every editing operation calls it before it changes anything.
void MorfBackup();
// Exchanges the current channels, meshes and selection with the snapshot: a second undo redoes.
void MorfUndoState();
// Reset all after Confirm: new meshes, defaults, the dissolve and interpolation at 0.
void MorfResetAllConfirmed();

// The layer modes and frame count a fresh entry takes from clips of these frame counts (0 for a
// clip not in the selection); the frame count is never below 1.
void MorfFreshLayers(MorfRecord* r, int frontFrames, int backFrames, int matteFrames,
                     int* frameCount);
// The clip-role mask of the selection for a clip mode: destination and front always, back for 1
// and 3, matte for 2 and 3; -1 for any other mode.
int MorfSelectMask(int clipSelect);
