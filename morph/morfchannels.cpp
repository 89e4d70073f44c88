// The warp and morph page's channel tree, shape keys tied to the meshes' global keys, posing the
// meshes at a frame, ramps and flat defaults, and the edit mode shared with the channel editor.
#include "morph/morfchannels.h"

#include "base/log.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "edit/chvalue.h"
#include "morph/meshpose.h"

#include <cmath>
#include <vector>

namespace {

// Evaluates a leaf channel at the frame and stores the result as its current value. A group has no
// curve of its own, so for a group or a null channel only the menu is refreshed.
int ChannelUpdate(Channel* c, float frame) {
    if (c && !ChIsGroup(c)) ChSetValue(c, ChGetInterpolatedValue(c, frame));
    MorfUpdateMenu();
    return 0;
}

// The client data is given both to the update callback and to the channel itself.
// MorfSetBoundChannel later finds the channel by comparing that pointer, so it must be the address
// of the bound value and not of a copy.
Channel* NewChannel(const char* name, Channel* father, void* clientData = nullptr) {
    Channel* c = ChAllocate(name);
    ChSetInterpType(c, CH_INTERP_HERMITE);
    ChSetExtrapType(c, CH_EXTRAP_CONSTANT);
    ChSetValueClipping(c, 0, 0, 0);
    if (father) ChSetFather(c, father);
    ChSetUpdateCallback(c, ChannelUpdate, clientData);
    ChSetClientData(c, clientData);
    return c;
}

MorfGroup NewGroup(const char* name, Channel* father) {
    MorfGroup g{};
    g.group = NewChannel(name, father);
    g.shapes = NewChannel("shapes", g.group);
    // The values of this channel are mesh key numbers, so they are clipped from below at 0, the
    // first key.
    ChSetValueClipping(g.shapes, 1, 0, 1000);
    g.rotation = NewChannel("rotation", g.group);
    g.translate = NewChannel("translate", g.group);
    g.translateX = NewChannel("x", g.translate);
    g.translateY = NewChannel("y", g.translate);
    g.scale = NewChannel("scale", g.group);
    g.scaleX = NewChannel("x", g.scale);
    g.scaleY = NewChannel("y", g.scale);
    ChSetDefaultValue(g.scaleX, 100);
    ChSetDefaultValue(g.scaleY, 100);
    g.axis = NewChannel("axis", g.group);
    g.axisX = NewChannel("x", g.axis);
    g.axisY = NewChannel("y", g.axis);
    for (Channel* c : {g.translate, g.scale, g.axis})
        ChSetCollapsed(c, 1);
    return g;
}

// Collects the channels below c that are not groups, depth first and in sibling order. A root that
// is itself a leaf yields just itself, and a null root adds nothing.
void Leaves(Channel* c, std::vector<Channel*>& out) {
    if (!c) return;
    if (!ChIsGroup(c)) {
        out.push_back(c);
        return;
    }
    for (Channel* k = ChGetChild(c); k; k = ChGetBrother(k))
        Leaves(k, out);
}

// Mesh keys are numbered by place; shape keys carry those numbers in frame order.
void InsertGlobal(MeshRecord* m, int n) {
    // Vertex and tangent keys are inserted and deleted in pairs, so that one number in a shapes
    // channel names the same pose in both lists.
    MeshInsertKeyBeforeGlobal(m, MeshTypeVertex, n);
    MeshInsertKeyBeforeGlobal(m, MeshTypeTangent, n);
}
void DeleteGlobal(MeshRecord* m, int n) {
    MeshDeleteKeyGlobal(m, MeshTypeVertex, n);
    MeshDeleteKeyGlobal(m, MeshTypeTangent, n);
}

} // namespace

// The MorfCopy group gets no father, so walks that start at r->Anim, as in MorfSetFrame and
// MorfSetBoundChannel, do not reach its channels.
void MorfBuildChannels(MorfRecord* r) {
    r->Anim = NewChannel("Warper", nullptr);
    for (int i = 0; i < MorfMeshCount; ++i)
        r->Groups[i] = NewGroup(MorfGroupNames[i], i == MorfCopy ? nullptr : r->Anim);
    // The auto mesh is posed between the sources: it has no shape timing of its own.
    MorfGroup& automatic = r->Groups[MorfAuto];
    // Unlinked from its group first, so that the tree holds no child that has been disposed of.
    ChCutChildFromParent(automatic.shapes);
    ChDispose(&automatic.shapes);
    r->Dissolve = NewChannel("dissolve", r->Anim, &morfDissolve);
    r->Interpolate = NewChannel("interpolate", r->Anim, &morfSrcInterp);
    for (const MorfGroup& g : r->Groups)
        ChSetCollapsed(g.group, 1);
    // Forced, because the defaults must reach the new channels whether or not they are selected.
    MorfResetChannelDefaults(r, 1);
}

// Leaves two keys, low at frame 1 and high at the last frame: with 0, 100 and 30 frames, 0 at
// frame 1 and 100 at frame 30. Without force, an unselected channel is left as it is.
void MorfRampChannel(int force, Channel* c, float low, float high) {
    if (!c || !(force || ChGetSelected(c))) return;
    ChSetInterpType(c, CH_INTERP_HERMITE);
    ChSetExtrapType(c, CH_EXTRAP_CONSTANT);
    ChClear(c);
    // Clipping is off while the keys are made, since limits from an earlier ramp could cut the new
    // low or high. The new range is set once both keys exist.
    ChSetValueClipping(c, 0, 0, 0);
    ChSetValue(c, high);
    ChKey(c, float(morfFrames.value), 1);
    ChSetValue(c, low);
    ChKey(c, 1.0f, 1);
    ChSetValueClipping(c, 1, low, high);
    // Making the keys left low as the current value; this puts back the ramp's value at the frame
    // being shown.
    ChSetValue(c, ChGetInterpolatedValue(c, float(morfFrame.value)));
}

// The channel ends with a value and no keys. MorfSetFrame evaluates only channels that have keys,
// so this value stays when the frame changes.
void MorfFlatChannel(int force, Channel* c, float value) {
    if (!c || !(force || ChGetSelected(c))) return;
    ChSetInterpType(c, CH_INTERP_HERMITE);
    ChSetExtrapType(c, CH_EXTRAP_CONSTANT);
    ChClear(c);
    ChSetValue(c, value);
}

void MorfResetRamps(MorfRecord* r, int force) {
    MorfRampChannel(force, r->Interpolate, 0, 100);
    MorfRampChannel(force, r->Dissolve, 0, 100);
}

void MorfResetChannelDefaults(MorfRecord* r, int force) {
    MorfResetRamps(r, force);
    for (const MorfGroup& g : r->Groups) {
        MorfFlatChannel(force, g.scaleX, 100);
        MorfFlatChannel(force, g.scaleY, 100);
    }
}

// The value is set before keying because ChKey is given only a frame. Without a record or with
// AutoKeyMode off, no key is made.
void MorfSetChannel(MorfRecord* r, Channel* c, float value) {
    ChSetValue(c, value);
    if (r && r->AutoKeyMode) ChKey(c, float(morfFrame.value), 1);
}

// The index returned also selects the mesh in r->Meshes. A null channel is turned away first, or
// it would match a group whose shapes pointer is null.
int MorfShapesGroup(const MorfRecord* r, const Channel* c) {
    if (!r || !c) return -1;
    for (int i = 0; i < MorfMeshCount; ++i)
        if (r->Groups[i].shapes == c) return i;
    return -1;
}

// Returns 0 when c is not a shapes channel, which tells MorfSetKeysSelected to key it in the
// ordinary way.
int MorfSetShapeKey(MorfRecord* r, Channel* c, float frame) {
    const int i = MorfShapesGroup(r, c);
    if (i < 0) return 0;
    MeshRecord* m = r->Meshes[i];
    // The number of a new key is the count of value-locked keys at earlier frames, which relies on
    // the keys being in frame order.
    int n = 0;
    size_t k = 0;
    for (; k < c->keys.size() && c->keys[k].frame < frame; ++k)
        if (c->keys[k].valueLock) ++n;
    if (k < c->keys.size() && c->keys[k].frame == frame) {
        MeshReplaceKeyGlobal(m, MeshTypeVertex, n);
        MeshReplaceKeyGlobal(m, MeshTypeTangent, n);
        return 1;
    }
    // Later keys move up one number before the new key exists, or it would be raised too. With
    // values 0, 1, 2 at frames 1, 10, 20, a key at frame 15 gets n = 2 and the one at frame 20
    // becomes 3.
    for (ChannelKeyRecord& key : c->keys)
        if (key.value >= float(n)) key.value += 1;
    ChSetValue(c, float(n));
    ChKey(c, frame, 0);
    if (ChannelKeyRecord* key = ChGetKeyFromIndex(c, ChFindKey(c, frame, CH_SAME_FRAME))) {
        // The number is written straight into the key, and the value lock marks it as a mesh key
        // number that MorfApplyAmount must preserve.
        key->value = float(n);
        key->valueLock = 1;
        key->deleteLock = 1;
    }
    ChUpdateSlopes(c);
    // The mesh takes its new key at the same place, moving its later keys up just as the channel's
    // values were.
    InsertGlobal(m, n);
    return 1;
}

int MorfRemoveShapeKey(MorfRecord* r, Channel* c, float frame) {
    const int i = MorfShapesGroup(r, c);
    if (i < 0) return 0;
    const int index = ChFindKey(c, frame, CH_SAME_FRAME);
    ChannelKeyRecord* key = index >= 0 ? ChGetKeyFromIndex(c, index) : nullptr;
    // Returns 1 although nothing was removed: the channel is a shapes channel, so the caller must
    // not fall back to ChRemoveKey.
    if (!key) return 1;
    if (key->valueLock) {
        const int n = int(key->value);
        DeleteGlobal(r->Meshes[i], n);
        // Closes the gap in the numbering: after key 1 of 0, 1, 2 goes, 2 becomes 1. The removed
        // key's own value drops too, which has no effect as it is erased next.
        for (ChannelKeyRecord& k : c->keys)
            if (k.value >= float(n)) k.value -= 1;
    }
    // The delete lock guards shape keys against the editor's own removal, not against this one.
    c->keys.erase(c->keys.begin() + index);
    // The key was erased directly from the vector, so the change has to be flagged here.
    c->keysChanged = 1;
    ChUpdateSlopes(c);
    return 1;
}

void MorfClearShapeKeys(MorfRecord* r, Channel* root, int selectedOnly) {
    std::vector<Channel*> leaves;
    Leaves(root, leaves);
    for (Channel* c : leaves) {
        if (selectedOnly && !ChGetSelected(c)) continue;
        const int i = MorfShapesGroup(r, c);
        if (i < 0) continue;
        // Each deletion moves the remaining mesh keys down, so number 0 is always the next to go.
        // This runs before ChClear because the channel's key count sets the number of deletions.
        for (size_t k = 0; k < c->keys.size(); ++k)
            DeleteGlobal(r->Meshes[i], 0);
        ChClear(c);
    }
}

// Blends the front and back source meshes as they are posed now, so they must be posed first.
// Interpolate runs from 0 to 100 and is divided down: 25 gives 0.25.
void MorfPoseAuto(MorfRecord* r) {
    if (!r) return;
    MorfClampRecord(r);
    MeshInterpolateMesh(r->Meshes[MorfAuto], r->Meshes[r->MapFrontSrc], r->Meshes[r->MapBackSrc],
                        ChGetCurrentValue(r->Interpolate) / 100.0f, 0);
}

// Works in dependency order: channel values, then the meshes posed from their shapes channels,
// then the auto mesh blended from those. With UpdateMode off only the channel editor's frame
// moves.
void MorfSetFrame(float frame) {
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    if (r->Editor) CeSetCurrentFrame(r->Editor, frame);
    if (!r->UpdateMode) return;
    std::vector<Channel*> leaves;
    Leaves(r->Anim, leaves);
    for (Channel* c : leaves)
        if (!c->keys.empty()) ChSetValue(c, ChGetInterpolatedValue(c, frame));
    for (int i = 0; i < 4; ++i)
        if (r->Groups[i].shapes && r->Meshes[i] && r->Meshes[i]->NumGlobalVertexKeys > 0)
            MeshInterpolateKey(r->Meshes[i], ChGetCurrentValue(r->Groups[i].shapes), 1);
    MorfPoseAuto(r);
    MorfUpdateMenu();
}

// The two numberings differ only for modes 1 to 6: 1 goes to 6, and 2 to 6 each drop by one, so 2
// gives 1 and 6 gives 5. Modes 7 to 11 pass unchanged.
int MorfEditorModeOf(int mode) {
    switch (mode) {
    case 0:
        return 0;
    case 1:
        return 6;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    case 7:
        return 7;
    case 8:
        return 8;
    case 9:
        return 9;
    case 10:
        return 10;
    case 11:
        return 11;
    default:
        return 0; // 100 and 101 (the mesh-only modes) and anything else
    }
}

int MorfModeCursor(int editorMode) {
    return ChannelEditModeCursor(editorMode); // the glyphs every channel editor's modes show
}

void MorfSetEditMode(int mode) {
    // The mesh-only modes leave the channel side in mode 0, while the mesh mode keeps the full
    // number. Both globals are set even when there is no current record.
    const int editorMode = mode == 100 || mode == 101 ? 0 : mode;
    morfChMode = editorMode;
    morfMeshMode = mode;
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    r->ChannelEditMode = editorMode;
    r->MeshMode = mode;
    if (r->Editor) CeSetEditMode(r->Editor, MorfEditorModeOf(mode));
    Log("MORF : edit mode %d\n", mode);
}

// The numbers are this page's modes, not the editor's: 'a' selects 2, which MorfSetEditMode passes
// to the channel editor as 1. Other keys leave the mode alone.
void MorfKeyMode(int key) {
    switch (key) {
    case 'a':
    case 'A':
        MorfSetEditMode(2);
        break;
    case 'b':
    case 'B':
        MorfSetEditMode(5);
        break;
    case 'd':
    case 'D':
        MorfSetEditMode(3);
        break;
    case 'm':
    case 'M':
        MorfSetEditMode(0);
        break;
    case 'p':
    case 'P':
        MorfSetEditMode(9);
        break;
    case 'r':
    case 'R':
        MorfSetEditMode(11);
        break;
    case 's':
    case 'S':
        MorfSetEditMode(4);
        break;
    case 'u':
    case 'U':
        MorfSetEditMode(6);
        break;
    case 'z':
    case 'Z':
        MorfSetEditMode(10);
        break;
    default:
        break;
    }
}

float MorfChannelStep(const Channel* c, int kind) {
    const void* data = c ? ChGetClientData(c) : nullptr;
    if (!data || (kind != 512 && kind != 1024)) return 1;
    return static_cast<const MorfIntValue*>(data)->increment;
}

// Finds the channel by the address of its bound value and stops at the first match. The pointer
// carries no type, so kind must match the record it points to.
void MorfSetBoundChannel(const void* value, int kind) {
    MorfRecord* r = MorfCurrent;
    if (!r || !value) return;
    std::vector<Channel*> leaves;
    Leaves(r->Anim, leaves);
    for (Channel* c : leaves) {
        if (ChGetClientData(c) != value) continue;
        float v = 0;
        if (kind == 256 || kind == 512)
            v = float(static_cast<const MorfIntValue*>(value)->value);
        else if (kind == 1024)
            v = static_cast<const NumericFloatRecord*>(value)->value;
        // Going through MorfSetChannel also makes a key at the current frame when AutoKeyMode is
        // on.
        MorfSetChannel(r, c, v);
        return;
    }
}

// Returns the number of selected leaf channels, including those where an existing key was
// replaced.
int MorfSetKeysSelected(MorfRecord* r, Channel* root, float frame) {
    std::vector<Channel*> leaves;
    Leaves(root, leaves);
    int n = 0;
    for (Channel* c : leaves) {
        if (!ChGetSelected(c)) continue;
        ++n;
        if (!MorfSetShapeKey(r, c, frame)) ChKey(c, frame, 1);
    }
    return n;
}

// Counts selected channels, not removed keys, so a channel with no key at the frame still adds
// one.
int MorfRemoveKeysSelected(MorfRecord* r, Channel* root, float frame) {
    std::vector<Channel*> leaves;
    Leaves(root, leaves);
    int n = 0;
    for (Channel* c : leaves) {
        if (!ChGetSelected(c)) continue;
        ++n;
        if (!MorfRemoveShapeKey(r, c, frame)) ChRemoveKey(c, frame);
    }
    return n;
}

// Returns 1 when the mode is one handled here, even if the channel is null or the amount is 0, and
// 0 for other modes.
int MorfApplyAmount(int mode, Channel* c, float amount) {
    if (mode != 1 && mode != 7 && mode != 8) return 0;
    if (!c || amount == 0) return 1;
    // Shape keys stand for global mesh keys by their values: those never change here.
    std::vector<std::pair<size_t, float>> locked;
    for (size_t k = 0; k < c->keys.size(); ++k)
        if (c->keys[k].valueLock) locked.push_back({k, c->keys[k].value});
    if (mode == 1)
        ChOffset(c, 0, amount);
    else if (mode == 7 && !c->keys.empty())
        ChScaleFrames(c, c->keys.front().frame, amount);
    else if (mode == 8)
        ChScaleValues(c, 0, amount);
    // Puts the saved numbers back by key index. A shape key of value 2 offset by 0.5 becomes 2.5
    // and is restored to 2; in mode 7 its new frame is kept.
    for (const auto& [k, v] : locked)
        if (k < c->keys.size()) c->keys[k].value = v;
    // Slopes come last, so that they are worked out from the restored values.
    ChUpdateSlopes(c);
    return 1;
}

int MorfPicksMoveCentre(int moveMode, float x, float y, float cx, float cy) {
    if (moveMode == 0) return 0; // the circle is drawn, and so picked, only while it moves
    // The region is a square reaching 6 each way, edges included: an offset of 6 in both x and y
    // still picks, though that is about 8.5 from the centre.
    const float reach = 3 + 3;   // the circle's radius and half the pick region
    return std::fabs(x - cx) <= reach && std::fabs(y - cy) <= reach ? 1 : 0;
}
