// The compositing page's channel tree, built from one definition table that also says how a
// drag in the viewer moves each channel; its two motion paths; keying and evaluation at a
// frame; the tracker constraints; and handing the evaluated values to the layer renderer.
#include "composite/composite.h"
#include "composite/render.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "channel/walk.h"
#include "display/graphics.h"
#include "edit/chvalue.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/menu.h"

#include <cfloat>
#include <cmath>

// Keeps the page's animated values in a channel tree and carries them from keys to the renderer.
// CompChannelsInit fills the slots of CompCh from the table and must run before the values are
// used. A frame change evaluates the keyed leaves and then lets the motion paths overwrite the x
// and y positions. CompSetRenderValues then reads the current values, adds the tracker transform
// and hands both on. Edits through the editor take a backup first, then set values or keys and ask
// for a redraw.
CompChannelSet CompCh{};
Channel* CompRoot = nullptr;
Channel* CompChannelSnapshot = nullptr;
ChannelEditorRecord* CompEditor = nullptr;
ChPathRecord *CompObjectPath = nullptr, *CompCameraPath = nullptr;
int CompSelectedPath = 0, CompPickedKey = -1, CompPickedHandle = -1;

namespace {

// A finite number that stands for "no limit" in the table's ranges.
constexpr float INF = FLT_MAX;
CompChannelSet& C = CompCh;

// The tracker parent transform, recomputed before every render.
CompTrackerParent Parent{0, 0, 0, 1};

} // namespace

// A row holds addresses of slots, not channels, so the table can be built while the slots are
// still null; name, parent and link are read through them later.
#define ROW(name, slot, parent, def, lo, hi, sens, code, link)                                     \
    { name, &C.slot, parent, def, lo, hi, sens, code, link }
#define GROUP(name, slot, parent) ROW(name, slot, parent, 0, -INF, INF, 1.0f, ' ', nullptr)

// A parent's row must come before its children's, because CompChannelsInit reads the parent's slot
// when it reaches the child. The row with a null slot ends each loop over the table, so new rows
// go above it. Scales and shears are in percent and are divided by 100 for the renderer. The open
// upper limits of the crop rows are replaced by CropRanges.
CompChannelDef CompChannelTable[] = {
    GROUP("camera", camera, nullptr),
    GROUP("translate", cameraTranslate, &C.camera),
    ROW("x", cameraX, &C.cameraTranslate, 0, -INF, INF, 1.0f, 'x', &C.cameraY),
    ROW("y", cameraY, &C.cameraTranslate, 0, -INF, INF, 1.0f, 'y', &C.cameraX),
    ROW("speed", cameraSpeed, &C.cameraTranslate, 0, -INF, INF, 1.0f, ' ', nullptr),
    ROW("zoom", zoom, &C.camera, 100, 0.1f, 10000, 0.5f, 'X', nullptr),
    ROW("roll", roll, &C.camera, 0, -INF, INF, 0.5f, 'x', nullptr),
    GROUP("object", object, nullptr),
    GROUP("translate", objectTranslate, &C.object),
    ROW("x", objectX, &C.objectTranslate, 0, -INF, INF, 1.0f, 'x', &C.objectY),
    ROW("y", objectY, &C.objectTranslate, 0, -INF, INF, 1.0f, 'y', &C.objectX),
    ROW("speed", objectSpeed, &C.objectTranslate, 0, -INF, INF, 1.0f, ' ', nullptr),
    ROW("rotate", rotate, &C.object, 0, -INF, INF, 0.5f, 'x', nullptr),
    GROUP("scale", scale, &C.object),
    ROW("x", scaleX, &C.scale, 100, -INF, INF, 0.5f, 'x', &C.scaleY),
    ROW("y", scaleY, &C.scale, 100, -INF, INF, 0.5f, 'p', &C.scaleX),
    GROUP("offset", offset, &C.object),
    ROW("x", offsetX, &C.offset, 0, -INF, INF, 1.0f, 'x', &C.offsetY),
    ROW("y", offsetY, &C.offset, 0, -INF, INF, 1.0f, 'y', &C.offsetX),
    GROUP("shear", shear, &C.object),
    ROW("x", shearX, &C.shear, 0, -INF, INF, 0.5f, 'x', &C.shearY),
    ROW("y", shearY, &C.shear, 0, -INF, INF, 0.5f, 'p', &C.shearX),
    ROW("transparency", transparency, &C.object, 0, 0, 100, 0.5f, 'x', nullptr),
    ROW("blur", blur, &C.object, 0, 0, 200, 1.0f, 'x', nullptr),
    GROUP("shadow", shadow, &C.object),
    ROW("transparency", shadowTransparency, &C.shadow, 0, 0, 100, 0.5f, 'x', nullptr),
    ROW("softness", shadowSoftness, &C.shadow, 0, 0, 200, 1.0f, 'x', nullptr),
    GROUP("color", shadowColour, &C.shadow),
    ROW("r", shadowR, &C.shadowColour, 0, 0, 100, 0.5f, 'x', nullptr),
    ROW("g", shadowG, &C.shadowColour, 0, 0, 100, 0.5f, 'x', nullptr),
    ROW("b", shadowB, &C.shadowColour, 0, 0, 100, 0.5f, 'x', nullptr),
    GROUP("translate", shadowTranslate, &C.shadow),
    ROW("x", shadowX, &C.shadowTranslate, 0, -INF, INF, 1.0f, 'x', &C.shadowY),
    ROW("y", shadowY, &C.shadowTranslate, 0, -INF, INF, 1.0f, 'y', &C.shadowX),
    ROW("rotate", shadowRotate, &C.shadow, 0, -INF, INF, 0.5f, 'x', nullptr),
    GROUP("scale", shadowScale, &C.shadow),
    ROW("x", shadowScaleX, &C.shadowScale, 100, -INF, INF, 0.5f, 'x', &C.shadowScaleY),
    ROW("y", shadowScaleY, &C.shadowScale, 100, -INF, INF, 0.5f, 'p', &C.shadowScaleX),
    GROUP("shear", shadowShear, &C.shadow),
    ROW("x", shadowShearX, &C.shadowShear, 0, -INF, INF, 0.5f, 'x', &C.shadowShearY),
    ROW("y", shadowShearY, &C.shadowShear, 0, -INF, INF, 0.5f, 'p', &C.shadowShearX),
    GROUP("crop", crop, &C.object),
    ROW("softness", cropSoftness, &C.crop, 0, 0, INF, 1.0f, 'x', nullptr),
    ROW("left", cropLeft, &C.crop, 0, 0, INF, 1.0f, 'x', &C.cropBottom),
    ROW("bottom", cropBottom, &C.crop, 0, 0, INF, 1.0f, 'y', &C.cropLeft),
    ROW("right", cropRight, &C.crop, 0, 0, INF, 1.0f, 'x', &C.cropTop),
    ROW("top", cropTop, &C.crop, 0, 0, INF, 1.0f, 'y', &C.cropRight),
    GROUP("trackers", trackers, nullptr),
    GROUP("tracker1", tracker1, &C.trackers),
    ROW("x", tracker1X, &C.tracker1, 0, -INF, INF, 1.0f, 'x', &C.tracker1Y),
    ROW("y", tracker1Y, &C.tracker1, 0, -INF, INF, 1.0f, 'y', &C.tracker1X),
    GROUP("tracker2", tracker2, &C.trackers),
    ROW("x", tracker2X, &C.tracker2, 0, -INF, INF, 1.0f, 'x', &C.tracker2Y),
    ROW("y", tracker2Y, &C.tracker2, 0, -INF, INF, 1.0f, 'y', &C.tracker2X),
    {nullptr, nullptr, nullptr, 0, 0, 0, 0, ' ', nullptr},
};

#undef ROW
#undef GROUP

// Finds the row by comparing channel pointers, since names such as "x" occur in many rows. Null is
// refused first, as it would match a slot that is not yet filled. A channel outside the table
// gives null.
const CompChannelDef* CompChannelRow(const Channel* channel) {
    if (!channel) return nullptr;
    for (const CompChannelDef* d = CompChannelTable; d->slot; ++d)
        if (*d->slot == channel) return d;
    return nullptr;
}

// For a group, one keyed leaf anywhere below it is enough.
int CompHasKeys(Channel* channel) {
    int any = 0;
    ChEachLeaf(channel, [&](Channel* c) { any |= !c->keys.empty(); });
    return any;
}

namespace {

// Everything is folded first and then the root and the object group are opened; the other way
// round the recursive call would fold those two again.
void Collapse() {
    if (!CompRoot) return;
    ChSetCollapsedRec(CompRoot, 1);
    ChSetCollapsed(CompRoot, 0);
    ChSetCollapsed(C.object, 0);
}

// Goes through the table rather than the tree, so the leaves come in table order; unfilled slots
// and groups are passed over.
void EachLeaf(void (*fn)(Channel*, float), float frame) {
    for (const CompChannelDef* d = CompChannelTable; d->slot; ++d)
        if (*d->slot && !ChIsGroup(*d->slot)) fn(*d->slot, frame);
}

// The crop follows the frame: its edges cannot leave the picture.
void CropRanges() {
    // A frame size that is not set yet counts as 1, which gives the range 0..0 instead of a
    // negative limit. At 640 x 480, left and right run 0..639, bottom and top 0..479, and softness
    // up to 320.
    const float w = float(FrameWidth > 0 ? FrameWidth : 1),
                h = float(FrameHeight > 0 ? FrameHeight : 1);
    ChSetValueClipping(C.cropSoftness, 1, 0, w * 0.5f);
    ChSetValueClipping(C.cropLeft, 1, 0, w - 1);
    ChSetValueClipping(C.cropRight, 1, 0, w - 1);
    ChSetValueClipping(C.cropBottom, 1, 0, h - 1);
    ChSetValueClipping(C.cropTop, 1, 0, h - 1);
    // The right and top edges default to the last column and row, so a reset crop takes in the
    // whole picture.
    ChSetDefaultValue(C.cropRight, w - 1);
    ChSetDefaultValue(C.cropTop, h - 1);
}

} // namespace

// Does its work once: an existing editor makes later calls return at once. The steps depend on
// each other, from the tree through defaults and reset to the paths, with the snapshot copied
// last.
void CompChannelsInit() {
    if (CompEditor) return;
    CompEditor = CeAllocate();
    CeSetPrefFlag(CompEditor, CE_PREF_PAN_ON_MISS, 1);
    CompRoot = CompEditor->root;
    for (CompChannelDef* d = CompChannelTable; d->slot; ++d) {
        Channel* c = ChAllocate(d->name);
        *d->slot = c;
        if (d->parent)
            ChSetFather(c, *d->parent);
        else
            CeAddChannel(CompEditor, c);
        // Callback and client data both point at the table row, so the table must stay in place as
        // long as the channels live.
        ChSetUpdateCallback(c, CompChannelUpdate, d);
        ChSetClientData(c, d);
    }
    // A second pass, so that ChIsGroup is asked only when every channel has been given its father.
    for (CompChannelDef* d = CompChannelTable; d->slot; ++d)
        if (!ChIsGroup(*d->slot)) {
            ChSetDefaultValue(*d->slot, d->defaultValue);
            ChSetValueClipping(*d->slot, 1, d->minimum, d->maximum);
        }
    // Must follow the loop above, which would overwrite the crop limits, and precede the reset, so
    // that the frame-sized defaults are in place for it.
    CropRanges();
    ChReset(CompRoot);
    CeSetEditMode(CompEditor, CompEditorMode(Comp.channelMode));
    CeSetValueUpdateCallback(CompEditor, CompEditorValuePick);
    // The editor asks for the page again after its own edits: the viewer shows the new values.
    CeSetExposeCallback(CompEditor, CompEditorExpose, nullptr);
    CeSetCurrentFrame(CompEditor, 1);
    CeBackupChannel(CompEditor);
    Collapse();
    // Each path is given its speed channel and the address of its mode in Comp, so both must
    // outlive it.
    CompObjectPath = ChPathAllocate("translation", 2, C.objectSpeed, &Comp.objectPathMode);
    CompCameraPath = ChPathAllocate("camera_pos", 2, C.cameraSpeed, &Comp.cameraPathMode);
    ChPathSetPositionChannels(CompObjectPath, C.objectX, C.objectY, nullptr);
    ChPathSetPositionChannels(CompCameraPath, C.cameraX, C.cameraY, nullptr);
    // A starting matrix; CompSetRenderValues later gives the object path the one of the renderer's
    // parent.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ChPathSetTransform(CompObjectPath, identity);
    ChPathSetTransform(CompCameraPath, identity);
    // The selected flags agree with CompSelectedPath, where 0 is the object path.
    ChPathSetSelected(CompObjectPath, 1);
    ChPathSetSelected(CompCameraPath, 0);
    CompSelectedPath = 0;
    CompChannelSnapshot = ChCopy(CompRoot);
}

// In path mode position keys are stored in the path records, so the paths are cleared as well as
// the channels, and both are opened again.
void CompResetChannels() {
    if (!CompEditor) return;
    CeChannelReset(CompEditor, CompRoot);
    ChPathClear(CompObjectPath);
    ChPathClear(CompCameraPath);
    ChPathSetClosed(CompObjectPath, 0);
    ChPathSetClosed(CompCameraPath, 0);
    Collapse();
}

// Called for a channel after a change. A channel without keys keeps the value it was set to, since
// there is nothing to interpolate. A change of a speed channel moves the object or camera along
// its path, so the position is applied again. Null and groups return 0.
int CompChannelUpdate(Channel* channel, float frame) {
    if (!channel || ChIsGroup(channel)) return 0;
    if (!channel->keys.empty()) ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
    if (channel == C.objectSpeed) CompObjectPathApply(frame);
    if (channel == C.cameraSpeed) CompCameraPathApply(frame);
    return 1;
}

// With evaluate at 0 only the editor's current frame moves and all values stay as they are.
void CompSetFrame(float frame, int evaluate) {
    if (!CompEditor) return;
    CeSetCurrentFrame(CompEditor, frame);
    if (!evaluate) return;
    EachLeaf(
        [](Channel* c, float f) {
            if (!c->keys.empty()) ChSetValue(c, ChGetInterpolatedValue(c, f));
        },
        frame);
    // The paths come after the leaves: they replace the x and y values just set, and the speed
    // channels have their values for this frame by then.
    CompObjectPathApply(frame);
    CompCameraPathApply(frame);
}

namespace {

// With the mode off, no path or no path keys, x and y keep their values instead of jumping to 0,
// 0.
void PathApply(ChPathRecord* path, int mode, Channel* x, Channel* y, float frame) {
    if (!mode || !path || path->keyCount <= 0) return;
    float p[3] = {0, 0, 0};
    ChPathEvaluate(path, frame, p);
    ChSetValue(x, p[0]);
    ChSetValue(y, p[1]);
}

} // namespace

void CompObjectPathApply(float frame) {
    PathApply(CompObjectPath, Comp.objectPathMode, C.objectX, C.objectY, frame);
}

void CompCameraPathApply(float frame) {
    PathApply(CompCameraPath, Comp.cameraPathMode, C.cameraX, C.cameraY, frame);
}

// In path mode x and y are not keyed one by one: keying either stores one path key with the
// current values of both. The speed channels are refused here. Callers set the new value first,
// because the key is made from the current one.
void CompKeyChannel(Channel* channel, float frame) {
    if (!channel || channel == C.objectSpeed || channel == C.cameraSpeed) return;
    if (Comp.objectPathMode && (channel == C.objectX || channel == C.objectY)) {
        const float p[3] = {ChGetCurrentValue(C.objectX), ChGetCurrentValue(C.objectY), 0};
        ChPathAddKey(CompObjectPath, frame, p);
        return;
    }
    if (Comp.cameraPathMode && (channel == C.cameraX || channel == C.cameraY)) {
        const float p[3] = {ChGetCurrentValue(C.cameraX), ChGetCurrentValue(C.cameraY), 0};
        ChPathAddKey(CompCameraPath, frame, p);
        return;
    }
    ChKey(channel, frame, 1);
}

void CompSetChannel(Channel* channel, float value) {
    if (!channel) return;
    ChSetValue(channel, value);
    if (Comp.autoKeyMode) CompKeyChannel(channel, float(Comp.frame.value));
}

// ---- Tracker constraints ----------------------------------------------------------------------

namespace {

// Each tracker needs at least one keyed leaf; rotation and scale are neutral until both have one.
bool BothTracked() {
    return CompHasKeys(C.trackers) && CompHasKeys(C.tracker1) && CompHasKeys(C.tracker2);
}

struct Pair {
    float x1, y1, x2, y2;
};

Pair Current() {
    return {ChGetCurrentValue(C.tracker1X), ChGetCurrentValue(C.tracker1Y),
            ChGetCurrentValue(C.tracker2X), ChGetCurrentValue(C.tracker2Y)};
}

// The trackers' positions at frame 1, the pose that rotation and scale are measured against. They
// are interpolated without touching the current values.
Pair Reference() {
    return {ChGetInterpolatedValue(C.tracker1X, 1), ChGetInterpolatedValue(C.tracker1Y, 1),
            ChGetInterpolatedValue(C.tracker2X, 1), ChGetInterpolatedValue(C.tracker2Y, 1)};
}

} // namespace

// Trackers side by side at frame 1 and now one straight above the other turn by 90 degrees, or -90
// when inverted. The difference is not wrapped: from 170 to -170 degrees it is -340, the same turn
// as 20.
float CompTrackerRotation() {
    if (!Comp.rotationMode || !BothTracked()) return 0;
    const Pair r = Reference(), c = Current();
    const float reference = std::atan2(r.y2 - r.y1, r.x2 - r.x1);
    const float dx = c.x2 - c.x1, dy = c.y2 - c.y1;
    // Trackers on one point have no direction: they count as angle 0.
    const float current =
        std::fabs(dx) < 0.0001f && std::fabs(dy) < 0.0001f ? 0.0f : std::atan2(dy, dx);
    const float degrees = (current - reference) * float(180.0 / M_PI);
    return Comp.rotationModeInvert ? -degrees : degrees;
}

// A distance of 100 at frame 1 and 150 now gives 1.5, or about 0.67 when inverted.
float CompTrackerScale() {
    if (!Comp.scalingMode || !BothTracked()) return 1.0f;
    const Pair r = Reference(), c = Current();
    const float d0 = std::hypot(r.x2 - r.x1, r.y2 - r.y1);
    // Trackers that start on one point give no measure, so the scale stays 1 instead of dividing
    // by zero; the inverted case checks the current distance for the same reason.
    if (d0 < 0.0001f) return 1.0f;
    const float d1 = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
    if (!Comp.scalingModeInvert) return d1 / d0;
    return d1 < 0.0001f ? 1.0f : d0 / d1;
}

CompTrackerParent CompTrackerTransform() {
    CompTrackerParent p{0, 0, 0, 1};
    // Translation follows the first tracker's current value alone and, unlike rotation and scale,
    // does not ask for keys on both.
    if (Comp.translationMode) {
        p.x = ChGetCurrentValue(C.tracker1X);
        p.y = ChGetCurrentValue(C.tracker1Y);
        if (Comp.translationModeInvert) p.x = -p.x, p.y = -p.y;
    }
    p.rotate = CompTrackerRotation();
    p.scale = CompTrackerScale();
    Parent = p;
    return p;
}

// ---- The renderer's values --------------------------------------------------------------------

namespace {

float V(Channel* c) {
    return ChGetCurrentValue(c);
}

// Adding a half and truncating rounds to nearest from 0 up (12.5 gives 13), which suits the crop
// channels, as their lower limit is 0.
int16_t Round16(float v) {
    return int16_t(int(v + 0.5f));
}

// Percent to a level at the program's depth: with a limit of 255, 50 gives 127.5 + 0.5 = 128 and
// 100 gives 255.
uint16_t ColourOf(Channel* c, int limit) {
    return uint16_t(int(V(c) * (float(limit) / 100.0f) + 0.5f));
}

} // namespace

// Passes on the current values and evaluates no keys itself, so CompSetFrame has to evaluate the
// frame beforehand. Without a renderer it does nothing.
void CompSetRenderValues() {
    RenderRecord* r = CompositeRender;
    if (!r) return;
    float m[16];
    RenderParentGetMatrix(r, m);
    ChPathSetTransform(CompObjectPath, m);
    const CompTrackerParent p = CompTrackerTransform();
    // The tracker scale goes in for both axes, so the parent never stretches the layer.
    RenderSetParentTransform(r, p.x, p.y, p.rotate, p.scale, p.scale);
    RenderSetWireframeMode(r, 0);
    RenderSetBlendingMode(r, Comp.blendingMode);
    RenderSetTranslation(r, V(C.objectX), V(C.objectY));
    RenderSetRotation(r, V(C.rotate));
    // Percent to factor: the default 100 becomes 1.0.
    RenderSetScaling(r, V(C.scaleX) / 100, V(C.scaleY) / 100);
    RenderSetAxisOffset(r, V(C.offsetX), V(C.offsetY));
    RenderSetShear(r, V(C.shearX) / 100, V(C.shearY) / 100);
    RenderSetTransparency(r, V(C.transparency));
    RenderSetBlur(r, int16_t(uint16_t(V(C.blur) + 0.5f)));
    RenderSetCrop(r, Comp.edgeMode, Round16(V(C.cropSoftness)), Round16(V(C.cropLeft)),
                  Round16(V(C.cropBottom)), Round16(V(C.cropRight)), Round16(V(C.cropTop)));
    RenderSetAA(r, int16_t(Comp.aaLevel.value), float(Comp.softnessLevel.value));
    RenderSetResolution(r, int16_t(Comp.quickResolution.value));
    RenderSetShadowTransparency(r, V(C.shadowTransparency));
    RenderSetShadowSoftness(r, int16_t(uint16_t(V(C.shadowSoftness) + 0.5f)));
    // Shadow colours are kept in percent, so the same setup gives matching colours at any depth.
    const int limit = ClrGetLmt();
    const uint16_t colour[3] = {ColourOf(C.shadowR, limit), ColourOf(C.shadowG, limit),
                                ColourOf(C.shadowB, limit)};
    RenderSetShadowColour(r, colour);
    RenderSetShadowTranslation(r, V(C.shadowX), V(C.shadowY));
    RenderSetShadowRotation(r, V(C.shadowRotate));
    RenderSetShadowScaling(r, V(C.shadowScaleX) / 100, V(C.shadowScaleY) / 100);
    RenderSetShadowShear(r, V(C.shadowShearX) / 100, V(C.shadowShearY) / 100);
    r->clipping = Comp.clippingMode;
}

// ---- Channel editor actions -------------------------------------------------------------------

void CompSetKey() {
    if (!CompEditor) return;
    const float frame = CeGetCurrentFrame(CompEditor);
    // Taken before the first key is added, so one undo takes back the keys of all selected
    // channels.
    CeBackupChannel(CompEditor);
    ChEachLeaf(CompRoot, [frame](Channel* c) {
        if (!ChGetSelected(c)) return;
        CompKeyChannel(c, frame);
        // The callbacks run after the key is in, so they see the channel with its new key.
        ChCallPrivateCallback(c, CH_REASON_ADDED, -1, frame);
        ChCallUpdateCallback(c, frame);
    });
    // One redraw after the walk, not one for each channel.
    CeCallExposeCallback(CompEditor, 1, 1);
}

void CompRemoveKey() {
    CeSelectedChannelRemoveKey(CompEditor);
}

void CompUndo() {
    CeUndoChannel(CompEditor);
}

void CompInterpApply() {
    ChSetInterpTypeSelected(CompRoot, Comp.interpType);
}

void CompExtrapApply() {
    ChSetExtrapTypeSelected(CompRoot, Comp.extrapType);
}

namespace {

// Set once the open entry has taken its backup, so a whole entry is undone in one step.
int NumericBusy = 0;
float NumericAmount = 0;

void ValueBackup() {
    CeBackupChannel(CompEditor);
}

// The key is made before the redraw is asked for, so the page and the editor show it.
void ValueChanged(Channel* c) {
    if (Comp.autoKeyMode) CompKeyChannel(c, float(Comp.frame.value));
    CompInvalidate();
    CeCallExposeCallback(CompEditor, 1, 1);
}

} // namespace

// A drag changes the value with the row's sensitivity and ends here; otherwise a numeric entry is
// opened. A channel without a table row has no sensitivity and is ignored.
void CompEditorValuePick(ChannelEditorRecord* editor) {
    Channel* c = CeGetCurrentChannel(editor);
    const CompChannelDef* row = CompChannelRow(c);
    if (!c || !row) return;
    if (ChannelValueDrag(editor, row->sensitivity, {ValueBackup, ValueChanged})) return;
    // A tap: typed entry on the value; the modes that scale or offset keys take any amount.
    if (NumericIsActive()) NumericEnd();
    const int mode = CompEditorMode(Comp.channelMode);
    if (mode >= 6 && mode <= 8) {
        // Starts at 0, an amount that CompNumericCheck treats as nothing to do.
        Comp.channelEntry = {0, -FLT_MAX, FLT_MAX, 1.0f};
    } else {
        // The widest range stands in case the call below leaves the limits unset.
        float lo = -FLT_MAX, hi = FLT_MAX;
        ChGetValueClipping(c, &lo, &hi);
        Comp.channelEntry = {ChGetCurrentValue(c), lo, hi, 1.0f};
    }
    NumericInit(&Comp.channelEntry, NUMERIC_FLOAT, PickItem ? &PickItem->lit : nullptr,
                CompNumericCheck, nullptr, 0);
}

// Called through the stages of a numeric entry. Opening only clears the busy flag; the first later
// call takes the backup, before anything is changed.
void CompNumericCheck(int phase) {
    Channel* c = CompEditor ? CeGetCurrentChannel(CompEditor) : nullptr;
    if (phase == NUMERIC_OPENED) {
        NumericBusy = 0;
        return;
    }
    if (!c) return;
    if (!NumericBusy) {
        NumericBusy = 1;
        CeBackupChannel(CompEditor);
    }
    NumericAmount = Comp.channelEntry.value;
    const int mode = CompEditorMode(Comp.channelMode);
    const float frame = float(Comp.frame.value);
    if (mode >= 6 && mode <= 8) {
        // Scaling and offsetting wait for the stored amount, since applying them at each step
        // would add up: two steps of 2 would scale by 4.
        if (phase != NUMERIC_STORED || NumericAmount == 0) return;
        if (mode == 6) {
            // The first key's frame goes along with the amount, or 0 when the channel has no keys.
            const float first = c->keys.empty() ? 0 : c->keys.front().frame;
            ChScaleFrames(c, first, NumericAmount);
        } else if (mode == 7) {
            ChScaleValues(c, 0, NumericAmount);
        } else {
            ChOffset(c, 0, NumericAmount);
        }
        ChCallPrivateCallback(c, CH_REASON_MOVED, -1, frame);
        ChCallUpdateCallback(c, frame);
        return;
    }
    // In the other modes the value follows the entry at each step, while auto-keying leaves out
    // the drag steps and keys at the other stages.
    ChSetValue(c, Comp.channelEntry.value);
    if (Comp.autoKeyMode && phase != NUMERIC_DRAG_STEP) CompKeyChannel(c, frame);
}
