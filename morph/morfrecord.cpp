// The warp and morph page's record and its menu values: allocation, defaults, the six meshes,
// reset, clamping, the copy into the menu values, and backup, undo and reset all.
#include "morph/morfrecord.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/pointer.h"
#include "frames/framesinit.h"
#include "morph/meshrender.h"
#include "morph/meshundo.h"
#include "morph/morfchannels.h"
#include "morph/morfchedit.h"

#include <algorithm>
#include <cstring>

const char* const MorfGroupNames[MorfMeshCount] = {"front_src", "front_dst",  "back_src",
                                                   "back_dst",  "src_interp", "copy"};

// MorfReset points MorfCurrent at the record it is given. MorfDispose clears MorfCurrent and
// MorfSetup when they hold the record it frees. The two snapshots are filled by plain structure
// copies, so the mesh and channel pointers in them are the live record's own, not second objects
// to free.
MorfRecord* MorfSetup = nullptr;
MorfRecord* MorfCurrent = nullptr;
MorfRecord* MorfSnapshot = nullptr;
MorfRecord* MorfSnapshotSpare = nullptr;
int32_t MorfMaxTextureWidth = 0, MorfMaxTextureHeight = 0;
int32_t MorfClampToBorder = 0, MorfClampToEdge = 0, MorfBlendColor = 0;

int32_t morfClipSelect = 0, morfDisplayMode = 3, morfSubMenu = 1;
int32_t morfFields = 0, morfFieldsInteract = 0;
int32_t morfFrontLayer = 1, morfBackLayer = 1, morfMatteLayer = 1;
// These starting maps last until MorfUpdateMenu copies the record's maps over them; a fresh record
// gets 0, 1, 2, 3 from MorfSetMaps.
int32_t morfMap[4] = {0, 4, 2, 4};
int32_t morfCurrentMesh = 0, morfChMode = 2, morfInterpType = 1, morfExtrapType = 0;
int32_t morfUpdateMode = 1, morfAutoKey = 1, morfMeshMode = 2;
int32_t morfTextureRepeat = 0, morfTextureRender = 1, morfTextureInteract = 1, morfZAnim = 0;
int32_t morfMoveMode = 0, morfUseDissolveCurves = 0, morfPlayLock = 0;
int32_t morfShow[5] = {};
uint16_t morfCompColor[4] = {};
// The limits 15 for morfSamples and 100 for morfResolution agree with those in MorfClampRecord; a
// change to one side needs the other changed too.
MorfIntValue morfFrame = {1, 1, 100, 1}, morfFrames = {100, 1, 100000, 1},
             morfSlip[3] = {{0, -100000, 100000, 1},
                            {0, -100000, 100000, 1},
                            {0, -100000, 100000, 1}},
             morfDissolve = {0, 0, 100, 1}, morfSrcInterp = {0, 0, 100, 1},
             morfResolution = {10, 1, 100, 1}, morfSamples = {1, 1, 15, 1},
             morfTextureXRes = {512, 16, 512, 1}, morfTextureYRes = {512, 16, 512, 1},
             morfTexturePrecision = {1, 1, 100, 1};
NumericFloatRecord morfKernelWidth = {2.0f, 0.01f, 10.0f, 0.01f};

const float MorfWhite[4] = {1, 1, 1, 1}, MorfRust[4] = {0.54f, 0.2f, 0.2f, 1},
            MorfGrey[4] = {0.73f, 0.73f, 0.73f, 1}, MorfPink[4] = {1, 0.54f, 0.54f, 1},
            MorfLightYellow[4] = {1, 1, 0.47f, 1}, MorfBeige[4] = {0.73f, 0.73f, 0.47f, 1},
            MorfDarkPink[4] = {1, 0.4f, 0.4f, 1}, MorfYellow[4] = {1, 1, 0.27f, 1},
            MorfSlime[4] = {0.73f, 0.73f, 0.27f, 1};

namespace {

void SetColour(MeshRecord* m, int kind, const float* normal, const float* picked) {
    MeshSetColor(m, kind, normal[0], normal[1], normal[2], normal[3], picked[0], picked[1],
                 picked[2], picked[3]);
}

void EditorPointer(int* x, int* y, int* pressure) {
    PointerGet(x, y, pressure);
}

} // namespace

void MorfInitState(int maxWidth, int maxHeight, int clampToBorder, int clampToEdge,
                   int blendColor) {
    MorfMaxTextureWidth = maxWidth;
    MorfMaxTextureHeight = maxHeight;
    MorfClampToBorder = clampToBorder;
    MorfClampToEdge = clampToEdge;
    MorfBlendColor = blendColor;
    // The size and its upper limit start equal, and no lower than 16: a reported width of 0 gives
    // 16 for both, while MorfMaxTextureWidth keeps the 0 as reported.
    morfTextureXRes.value = morfTextureXRes.maximum = std::max(maxWidth, 16);
    morfTextureYRes.value = morfTextureYRes.maximum = std::max(maxHeight, 16);
    // Allocated on the first call and kept on later ones. MorfBackup and MorfUndoState do nothing
    // until both exist.
    if (!MorfSnapshot) MorfSnapshot = new MorfRecord{};
    if (!MorfSnapshotSpare) MorfSnapshotSpare = new MorfRecord{};
}

// Reads the texture limits, so MorfInitState has to run first: with the limits still 0,
// TextureRender comes out 0.
void MorfSetDefaults(MorfRecord* r) {
    r->CopyValid = 0;
    r->UseDissolveCurves = 0;
    r->TextureRepeat = 0;
    // Texture rendering needs a whole frame to fit in one texture, in both directions. A limit of
    // 512 with a frame 720 wide gives 0; a limit equal to the frame size still gives 1.
    r->TextureRender =
        MorfMaxTextureWidth < FrameWidth || MorfMaxTextureHeight < FrameHeight ? 0 : 1;
    r->TextureInteract = 1;
    r->Samples = 1;
    r->ZAnim = 0;
    r->PlayLock = 0;
    r->FrontTextureLoaded = r->FrontMatteTextureLoaded = r->BackTextureLoaded =
        r->MatteTextureLoaded = 0;
    r->FieldMode = 0;
    r->TexturePrecision = 1.0f;
    r->FieldInteract = 0;
    r->MoveMode = 0;
}

// Writes new meshes over the pointers in the record without freeing what was there, so the caller
// frees the old ones first, as MorfResetAllConfirmed does.
void MorfCreateMeshes(MorfRecord* r) {
    for (int i = 0; i < MorfMeshCount; ++i) {
        MeshRecord* m = MeshCreateMesh();
        r->Meshes[i] = m;
        SetColour(m, MeshTypePatch, MorfWhite, MorfRust);
        SetColour(m, MeshTypeSpline, MorfGrey, MorfPink);
        SetColour(m, MeshTypeVertex, MorfGrey, MorfDarkPink);
        SetColour(m, MeshTypeTangent, MorfSlime, MorfYellow);
        MeshSetPatchDecimation(m, 11, 11);
        MeshSetSplineDrawing(m, 10);
        MeshSetZInterpolation(m, r->ZAnim);
    }
    // Mesh 0 is the first partner in every lock: the others are tied to it, not to one another
    // directly.
    for (int i = 1; i < MorfMeshCount; ++i)
        MeshLockMesh(r->Meshes[0], r->Meshes[i]);
}

// The current mesh wears the brighter colours: its splines and patches light yellow and beige
// where the others are grey and white, so that the operator sees which mesh the pen edits.
void MorfColourMeshes(MorfRecord* r) {
    for (int i = 0; i < MorfMeshCount; ++i) {
        MeshRecord* m = r->Meshes[i];
        if (!m) continue;
        // The colours follow CurrentMesh as it is now, so it has to be set before the call, as in
        // MorfReset. Splines and vertices are recoloured here; patches and tangents keep what
        // MorfCreateMeshes gave them.
        const bool current = i == r->CurrentMesh;
        SetColour(m, MeshTypeSpline, current ? MorfLightYellow : MorfGrey, MorfPink);
        SetColour(m, MeshTypeVertex, current ? MorfBeige : MorfGrey, MorfDarkPink);
    }
}

// Selections 0 to 3 give 33 plus twice the selection, so 2 gives 37; anything else gives -1, which
// callers can test for.
int MorfSelectMask(int clipSelect) {
    static const int masks[4] = {33, 35, 37, 39};
    return clipSelect >= 0 && clipSelect <= 3 ? masks[clipSelect] : -1;
}

// The selection comes from the menu value, not from the record, so a ClipSelect set in the record
// before this call is replaced. The maps are rewritten just for a record marked Fresh; otherwise
// the operator's choice stays.
void MorfSetMaps(MorfRecord* r) {
    r->ClipSelect = std::clamp(morfClipSelect, 0, 3);
    if (r->Fresh) {
        r->MapFrontSrc = 0;
        r->MapFrontDst = 1;
        r->MapBackSrc = 2;
        r->MapBackDst = 3;
    }
}

// Also makes r the current record, so MorfAllocate, which ends with this call, changes MorfCurrent
// too. The meshes and channels must already be built.
void MorfReset(MorfRecord* r) {
    MorfCurrent = r;
    // Set before MorfSetMaps below, which puts the maps back to 0, 1, 2, 3 because of it.
    r->Fresh = 1;
    std::memset(r->CompColor, 0, sizeof r->CompColor);
    r->Resolution = 10;
    r->FrontSlip = r->BackSlip = r->MatteSlip = 0;
    r->MeshMode = 2;
    for (int i = 0; i < MorfMeshCount; ++i) {
        r->ShowMesh[i] = 0;
        r->SelectionActive[i] = 0;
        r->CurrentVertex[i] = nullptr;
    }
    r->CurrentMesh = 0;
    MorfColourMeshes(r);
    MorfSetMaps(r);
    // Taken before the two ChReset calls, while the channels still hold their old contents.
    if (r->Editor) CeBackupChannel(r->Editor);
    ChReset(r->Anim);
    ChReset(r->Groups[MorfCopy].group);
    MorfResetChannelDefaults(r, 1);
    r->InterpType = 1;
    r->ExtrapType = 0;
    r->ChannelEditMode = 2;
    if (r->Editor) {
        CeSetEditMode(r->Editor, MorfEditorModeOf(2));
        CeSetCurrentFrame(r->Editor, float(morfFrame.value));
    }
}

// The caller owns the record and stores it, for example in MorfSetup; MorfDispose frees it. The
// editor may come back null, so each use of it here and elsewhere is guarded.
MorfRecord* MorfAllocate() {
    auto* r = new MorfRecord{};
    r->Samples = 1;
    r->ClipSelect = 0;
    r->SubMenuMode = 1;
    r->DisplayMode = 3;
    r->KernelWidth = 1.0f;
    r->Editor = CeAllocate();
    r->UpdateMode = 1;
    r->AutoKeyMode = 1;
    if (r->Editor) {
        CeSetPointerFunction(r->Editor, EditorPointer);
        CeSetPrefFlag(r->Editor, 6, 1);
        MorfEditorAttach(r->Editor);
    }
    MorfBuildChannels(r);
    if (r->Editor) {
        // The editor gets the tree only now because r->Anim is built by MorfBuildChannels.
        CeAddChannel(r->Editor, r->Anim);
        CeSetTopLevelChannel(r->Editor, r->Anim);
    }
    MorfSetDefaults(r);
    r->MoveCentre[0] = float(FrameWidth) * 0.5f;
    r->MoveCentre[1] = float(FrameHeight) * 0.5f;
    r->FrameWidth = FrameWidth;
    r->FrameHeight = FrameHeight;
    MorfCreateMeshes(r);
    // Last, because it recolours the meshes and resets the channels made above.
    MorfReset(r);
    return r;
}

// Takes the address of the owner's pointer and leaves it null; a null address or an already null
// pointer is accepted. The work goes through the local r, since clearing MorfSetup below may clear
// *record itself.
void MorfDispose(MorfRecord** record) {
    MorfRecord* r = record ? *record : nullptr;
    if (!r) return;
    for (MeshRecord*& m : r->Meshes)
        if (m) MeshFreeMesh(&m);
    if (r->Editor) {
        // The tree leaves the editor before either is disposed, so the editor does not hold a
        // freed channel.
        CeRemoveChannel(r->Editor, r->Anim);
        CeDispose(&r->Editor);
    }
    // The copy group is disposed apart from r->Anim, just as MorfReset resets the two separately.
    ChDispose(&r->Groups[MorfCopy].group);
    ChDispose(&r->Anim);
    if (MorfCurrent == r) MorfCurrent = nullptr;
    if (MorfSetup == r) MorfSetup = nullptr;
    delete r;
    *record = nullptr;
}

void MorfClampRecord(MorfRecord* r) {
    if (!r) return;
    // Integers go to the nearest limit, so 20 samples become 15. The two float settings further
    // down fall back to 1.0 instead: a kernel width of 12 becomes 1, not 10.
    r->ClipSelect = std::clamp(r->ClipSelect, 0, 3);
    r->DisplayMode = std::clamp(r->DisplayMode, 0, 5);
    for (int32_t* map : {&r->MapFrontSrc, &r->MapFrontDst, &r->MapBackSrc, &r->MapBackDst})
        *map = std::clamp(*map, 0, MorfMeshCount - 1);
    for (int32_t* mode : {&r->FrontLayerMode, &r->BackLayerMode, &r->MatteLayerMode})
        *mode = std::clamp(*mode, 0, 2);
    // The limit is 4, not MorfMeshCount - 1: the last mesh, "copy", cannot be the current one,
    // though a map may name it.
    r->CurrentMesh = std::clamp(r->CurrentMesh, 0, 4);
    r->Samples = std::clamp(r->Samples, 1, 15);
    r->Resolution = std::clamp(r->Resolution, 1, 100);
    r->FieldMode = r->FieldMode ? 1 : 0;
    r->FieldInteract = r->FieldInteract ? 1 : 0;
    r->MoveMode = std::clamp(r->MoveMode, 0, 2);
    // NaN fails both comparisons: it takes the default.
    if (!(r->TexturePrecision >= 0.01f && r->TexturePrecision <= 1.0f)) r->TexturePrecision = 1.0f;
    if (!(r->KernelWidth >= 0.0f && r->KernelWidth <= 10.0f)) r->KernelWidth = 1.0f;
}

void MorfUpdateMenu() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    // Clamped first, so that the menu shows the values the record really holds.
    MorfClampRecord(r);
    morfClipSelect = r->ClipSelect;
    morfSubMenu = r->SubMenuMode;
    morfDisplayMode = r->DisplayMode;
    morfSlip[0].value = r->FrontSlip;
    morfSlip[1].value = r->BackSlip;
    morfSlip[2].value = r->MatteSlip;
    morfFrontLayer = r->FrontLayerMode;
    morfBackLayer = r->BackLayerMode;
    morfMatteLayer = r->MatteLayerMode;
    morfFields = r->FieldMode;
    morfFieldsInteract = r->FieldInteract;
    morfTextureRepeat = r->TextureRepeat;
    morfTextureRender = r->TextureRender;
    morfTextureInteract = r->TextureInteract;
    morfZAnim = r->ZAnim;
    // The conversion truncates, and the small addend keeps whole percentages whole: 0.53f * 100 is
    // about 52.999996 and would show as 52; with the addend it shows 53.
    morfTexturePrecision.value = int32_t(r->TexturePrecision * 100.0f + 1e-4f);
    // The sizes are derived, not stored: a limit of 2048 at precision 0.5 shows 1024.
    morfTextureXRes.value = int32_t(float(MorfMaxTextureWidth) * r->TexturePrecision);
    morfTextureYRes.value = int32_t(float(MorfMaxTextureHeight) * r->TexturePrecision);
    std::memcpy(morfCompColor, r->CompColor, sizeof morfCompColor);
    morfMap[0] = r->MapFrontSrc;
    morfMap[1] = r->MapFrontDst;
    morfMap[2] = r->MapBackSrc;
    morfMap[3] = r->MapBackDst;
    morfPlayLock = r->PlayLock;
    morfCurrentMesh = r->CurrentMesh;
    morfResolution.value = r->Resolution;
    morfSamples.value = r->Samples;
    morfKernelWidth.value = r->KernelWidth;
    morfMoveMode = r->MoveMode;
    morfUseDissolveCurves = r->UseDissolveCurves;
    // With the curves on the channels rule the sliders; otherwise the sliders rule the channels.
    if (r->UseDissolveCurves) {
        // The fraction is dropped: a curve at 37.9 shows 37.
        morfDissolve.value = int32_t(ChGetCurrentValue(r->Dissolve));
        morfSrcInterp.value = int32_t(ChGetCurrentValue(r->Interpolate));
    } else {
        ChSetValue(r->Dissolve, float(morfDissolve.value));
        ChSetValue(r->Interpolate, float(morfSrcInterp.value));
    }
    for (int i = 0; i < 5; ++i)
        morfShow[i] = r->ShowMesh[i];
    morfMeshMode = r->MeshMode;
    morfInterpType = r->InterpType;
    morfExtrapType = r->ExtrapType;
    morfUpdateMode = r->UpdateMode;
    morfAutoKey = r->AutoKeyMode;
    if (r->Editor) CeSetCurrentFrame(r->Editor, float(morfFrame.value));
    morfChMode = r->ChannelEditMode;
    if (r->Editor) CeSetEditMode(r->Editor, MorfEditorModeOf(r->ChannelEditMode));
}

// Call it before a change, as MorfResetAllConfirmed does. The structure copy saves plain fields
// and pointers; what the pointers lead to is saved by the editor's and the meshes' own backups.
// The previous snapshot moves to the spare.
void MorfBackup() {
    MorfRecord* r = MorfCurrent;
    if (!r || !MorfSnapshot || !MorfSnapshotSpare) return;
    if (r->Editor) CeBackupChannel(r->Editor);
    for (MeshRecord* m : r->Meshes)
        if (m) MeshBackupMesh(m);
    *MorfSnapshotSpare = *MorfSnapshot;
    *MorfSnapshot = *r;
}

void MorfUndoState() {
    MorfRecord* r = MorfCurrent;
    if (!r || !MorfSnapshot || !MorfSnapshotSpare) return;
    // The editor exchanges the trees' contents in place: the record's channel pointers hold.
    if (r->Editor) CeChannelUndo(r->Editor);
    *MorfSnapshotSpare = *r;
    // Of the record's own fields, just the selection state and current vertices come back from the
    // snapshot; settings such as Samples or the maps keep their present values.
    for (int i = 0; i < MorfMeshCount; ++i) {
        r->SelectionActive[i] = MorfSnapshot->SelectionActive[i];
        r->CurrentVertex[i] = MorfSnapshot->CurrentVertex[i];
        if (r->Meshes[i]) MeshRestoreMesh(r->Meshes[i]);
    }
    // The spare holds the state just left, so after the exchange the next undo takes its selection
    // from there.
    std::swap(MorfSnapshot, MorfSnapshotSpare);
    MorfUpdateMenu();
}

void MorfResetAllConfirmed() {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    MorfBackup();
    // Cleared before the meshes are freed, so the record keeps no vertex of a freed mesh.
    for (int i = 0; i < MorfMeshCount; ++i) {
        r->SelectionActive[i] = 0;
        r->CurrentVertex[i] = nullptr;
    }
    for (MeshRecord*& m : r->Meshes)
        if (m) MeshFreeMesh(&m);
    MorfCreateMeshes(r);
    MorfReset(r);
    MorfSetDefaults(r);
    // The snapshot's meshes are gone: an undo after a reset must not reach them.
    if (MorfSnapshot) std::memcpy(MorfSnapshot->Meshes, r->Meshes, sizeof r->Meshes);
    if (MorfSnapshotSpare) std::memcpy(MorfSnapshotSpare->Meshes, r->Meshes, sizeof r->Meshes);
    MorfUpdateMenu();
    // After MorfUpdateMenu, not before: MorfSetDefaults turned the dissolve curves off, so that
    // call has just written the old sliders into the channels. A slider at 40 put 40 in its
    // channel; both sides now go to 0.
    morfDissolve.value = 0;
    morfSrcInterp.value = 0;
    ChSetValue(r->Dissolve, 0);
    ChSetValue(r->Interpolate, 0);
}

// The count is that of the longest clip in the selection; lengths outside it are ignored.
// Selection 1 with 10, 25 and 40 frames gives 25, the matte's 40 left out. With no frames at all
// the count is still 1.
void MorfFreshLayers(MorfRecord* r, int frontFrames, int backFrames, int matteFrames,
                     int* frameCount) {
    r->FrontLayerMode = 1;
    int count = frontFrames;
    switch (r->ClipSelect) {
    case 1:
        r->BackLayerMode = 1;
        r->MatteLayerMode = 0;
        count = std::max(frontFrames, backFrames);
        break;
    case 2:
        r->BackLayerMode = 0;
        r->MatteLayerMode = 1;
        count = std::max(frontFrames, matteFrames);
        break;
    case 3:
        r->BackLayerMode = 1;
        r->MatteLayerMode = 1;
        count = std::max({frontFrames, backFrames, matteFrames});
        break;
    // Selection 0, and any value outside 1 to 3, leaves the front layer alone with its own length.
    default:
        r->BackLayerMode = 0;
        r->MatteLayerMode = 0;
        break;
    }
    *frameCount = std::max(count, 1);
}
