// Animation channels: named trees whose leaves hold a value, a default and keys sorted by frame,
// evaluated at any frame with hermite, linear or constant interpolation and constant, linear or
// cycle extrapolation. Every function accepts a null channel and then does nothing and returns
// 0 (or null); given a group, most apply to every leaf below it. Main process only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Models an animation as a tree of Channel nodes: a node with a child is a group, and one without
// is a leaf that holds keys. Edits change a leaf's keys and raise keysChanged; evaluation sees the
// flag, recomputes automatic slopes and cubic segments, and clears it. Results reach the tree
// through ChUpdateMotion, which stores the value at a frame in each keyed leaf, while ChKey goes
// the other way and turns the current value into a key. Searches and ranges rely on keys in frame
// order, so code that fills keys by hand sorts them before evaluating.
struct Channel;

// One key; the cubic a, b, c, d is the hermite segment from this key to the next.
struct ChannelKeyRecord {
    float frame;
    float value;
    // Value per frame on leaving the key. It also serves as the arrival slope when broken is zero,
    // so an unbroken key has one tangent.
    float rightSlope;
    // Read by evaluation when broken is set; on an unbroken key a change here has no effect on the
    // curve.
    float leftSlope;
    // Nonzero lets the next hermite refresh overwrite rightSlope, so a slope set by hand lasts
    // only with this at zero. leftAutomatic does the same for leftSlope.
    int32_t rightAutomatic;
    int32_t leftAutomatic;
    int32_t broken;
    int32_t frameLock;
    // Tested one operation at a time, not by the key setters, so new code that changes values has
    // to test it itself.
    int32_t valueLock;
    int32_t deleteLock;
    // With x = frame - this key's frame, the value is ((a*x + b)*x + c)*x + d. The refresh leaves
    // the last key's four alone, since no segment starts there.
    float a, b, c, d;
};
// Fourteen fields of four bytes each, with no padding. Adding or widening a field stops the build
// here.
static_assert(sizeof(ChannelKeyRecord) == 56, "key records are 56 bytes");

// Evaluation treats a kind other than constant or linear as the cubic, yet the cubic is computed
// only for CH_INTERP_HERMITE, so a new kind needs its own case in both places.
enum { CH_INTERP_CONSTANT = 0, CH_INTERP_LINEAR = 1, CH_INTERP_HERMITE = 2 };
// Cycle needs at least two keys and a positive span between the first and last; otherwise the end
// values are held as in constant.
enum { CH_EXTRAP_CONSTANT = 0, CH_EXTRAP_LINEAR = 1, CH_EXTRAP_CYCLE = 2 };

// Reasons given to the private callback.
enum {
    CH_REASON_MOVED = 1,
    CH_REASON_SLOPE = 2,
    CH_REASON_ADDED = 3,
    CH_REASON_KEY_ME = 4,
    // Sent by ChRemoveKeys after the erase: the key index is the place the key had, which by then
    // belongs to the following key, if there is one.
    CH_REASON_REMOVED = 5,
    CH_REASON_RESET = 6,
    CH_REASON_BACKUP = 7,
    CH_REASON_UNDO = 8,
};

using ChUpdateCallback = int (*)(Channel*, float frame);
using ChPrivateCallback = int (*)(Channel*, int reason, int keyIndex, float frame);

constexpr float CH_SAME_FRAME = 0.001f; // frames closer than this are one frame
// Twice CH_SAME_FRAME, so that two keys this far apart are not both taken for the same frame by
// one lookup.
constexpr float CH_KEY_SPACING = 0.002f;
constexpr int CH_FULL_NAME_SIZE = 256;

// Code tells a leaf from a group by testing child for null; the key functions refuse a group or
// descend to its leaves.
struct Channel {
    std::string name;
    int selected = 0;
    int collapsed = 0;
    int hidden = 0;
    // Must be set after a change to frames, values, slopes or their flags; without it hermite
    // evaluation goes on using the old segments.
    int keysChanged = 0;
    Channel* father = nullptr;
    Channel* child = nullptr;
    // The next node under the same father; null ends the list.
    Channel* brother = nullptr;
    Channel* lastChild = nullptr; // the end of the child list, so appends take no walk
    // What ChKey records into a new key, and what evaluation returns, after clipping, for a leaf
    // with no keys.
    float value = 0;
    float defaultValue = 0;
    // A cache filled by the frame range walk, 0 when no keys were counted. Edits do not refresh
    // it; ChUpdateMinMax does.
    float firstKeyFrame = 0, lastKeyFrame = 0;
    std::vector<ChannelKeyRecord> keys; // sorted by frame; the key count is keys.size()
    // An index, not a pointer, with -1 for none. Removals reset it because the indices after the
    // erased key shift.
    int lastModifiedKey = -1;
    int changeBits = 0;
    unsigned flags = 0;
    uint8_t colour[3] = {50, 50, 50};
    uint8_t selectedColour[3] = {255, 255, 255};
    // A refresh under constant or linear clears keysChanged without computing cubics, so a switch
    // to hermite has to raise the flag again.
    int interpolation = CH_INTERP_HERMITE;
    int extrapolation = CH_EXTRAP_CONSTANT;
    int16_t pickNumber = 0;
    int valueClipping = 0;
    float valueMin = -10000, valueMax = 10000;
    int frameClipping = 0;
    float frameMin = -10000, frameMax = 10000;
    // Nonzero gives automatic slopes at the first and last key the value 0, so the curve starts
    // and ends flat.
    int easeInOut = 1;
    ChUpdateCallback updateCallback = nullptr;
    void* clientData = nullptr;
    ChPrivateCallback privateCallback = nullptr;
    void* privateData = nullptr;
    // Just a starting guess: findSegment checks it against the key count and the frames before
    // use, so edits need not reset it.
    int searchHint = 1; // segment found last by evaluation: sequential frames skip the search
};

// Creation, links and walks.
Channel* ChAllocate(const char* name);
void ChDispose(Channel** channel);
void ChSetFather(Channel* channel, Channel* father);
void ChCutChildFromParent(Channel* channel);
void ChCutLink(Channel* channel);
Channel* ChGetFather(const Channel* channel);
Channel* ChGetChild(const Channel* channel);
Channel* ChGetBrother(const Channel* channel);
int ChIsGroup(const Channel* channel);
Channel* ChGetNext(Channel* root, Channel* node, int* depth);
int ChGetSize(const Channel* channel);
int ChGetLeafNumber(const Channel* channel);
void ChDump(const Channel* channel);

// Names.
void ChSetName(Channel* channel, const char* name);
const char* ChGetName(const Channel* channel);
Channel* ChGetByName(Channel* channel, const char* name);
char* ChGetFullName(const Channel* channel, const Channel* root, char* buffer); // 256 bytes
Channel* ChGetFromFullName(Channel* root, const char* fullName);

// Copies and resets.
Channel* ChCopy(const Channel* channel);
void ChCopyInnars(const Channel* source, Channel* target);
void ChCopyInnarsNoCB(const Channel* source, Channel* target);
void ChClear(Channel* channel);
void ChReset(Channel* channel);

// Values.
void ChSetValue(Channel* channel, float value);
float ChGetCurrentValue(const Channel* channel);
void ChSetDefaultValue(Channel* channel, float value);
float ChGetDefaultValue(const Channel* channel);
void ChResetToDefault(Channel* channel);
int ChCheckChanged(Channel* channel, int mask);

// Attributes.
void ChSetColour(Channel* channel, uint16_t red, uint16_t green, uint16_t blue);
void ChSetSelectedColour(Channel* channel, uint16_t red, uint16_t green, uint16_t blue);
void ChGetColour(const Channel* channel, uint16_t* red, uint16_t* green, uint16_t* blue);
void ChGetSelectedColour(const Channel* channel, uint16_t* red, uint16_t* green, uint16_t* blue);
void ChSetSelected(Channel* channel, int flag);
void ChToggleSelected(Channel* channel);
int ChGetSelected(const Channel* channel);
void ChSetCollapsed(Channel* channel, int flag);
void ChToggleCollapsed(Channel* channel);
void ChSetCollapsedRec(Channel* channel, int flag);
int ChGetCollapsed(const Channel* channel);
int ChIsCollapsed(const Channel* channel);
void ChSetHidden(Channel* channel, int flag);
void ChToggleHidden(Channel* channel);
int ChGetHidden(const Channel* channel);
int ChIsHidden(const Channel* channel);
void ChSetInterpType(Channel* channel, int kind);
void ChSetInterpTypeSelected(Channel* channel, int kind);
int ChGetInterpType(const Channel* channel);
void ChSetExtrapType(Channel* channel, int kind);
void ChSetExtrapTypeSelected(Channel* channel, int kind);
int ChGetExtrapType(const Channel* channel);
int ChGetInterpTypeLabel(const Channel* channel);
int ChGetExtrapTypeLabel(const Channel* channel);
void ChSetValueClipping(Channel* channel, int on, float minimum, float maximum);
void ChSetFrameClipping(Channel* channel, int on, float first, float last);
int ChGetValueClipping(const Channel* channel, float* minimum, float* maximum);
int ChGetFrameClipping(const Channel* channel, float* first, float* last);
float ChClipValue(const Channel* channel, float value);
float ChClipFrame(const Channel* channel, float frame);
void ChSetEaseInOut(Channel* channel, int flag);
int ChGetEaseInOut(const Channel* channel);
void ChSetFlags(Channel* channel, unsigned set, unsigned clear);

// Callbacks.
void ChSetUpdateCallback(Channel* channel, ChUpdateCallback function, void* clientData);
void ChSetUpdateCallbackRec(Channel* channel, ChUpdateCallback function, void* clientData);
void ChSetClientData(Channel* channel, void* clientData);
void* ChGetClientData(const Channel* channel);
void ChCallUpdateCallback(Channel* channel, float frame);
void ChSetPrivateCallback(Channel* channel, ChPrivateCallback function, void* data);
void ChSetPrivateData(Channel* channel, void* data);
void* ChGetPrivateData(const Channel* channel);
void ChCallPrivateCallback(Channel* channel, int reason, int keyIndex, float frame);

// Keys.
ChannelKeyRecord* ChGetKeyFromIndex(Channel* channel, int index);
int ChFindKey(const Channel* channel, float frame, float tolerance);
int ChGetKeyIndexFromFrame(const Channel* channel, float frame);
// The pointer leads into the leaf's key vector, so adding or removing keys can make it dangle.
// Fetch it again after such a call.
ChannelKeyRecord* ChGetKeyFromFrame(Channel* channel, float frame);
float ChKeyGetFrame(const ChannelKeyRecord* key);
float ChKeyGetValue(const ChannelKeyRecord* key);
float ChKeyGetRightVel(const ChannelKeyRecord* key);
float ChKeyGetLeftVel(const ChannelKeyRecord* key);
int ChKeyGetAutoRightVel(const ChannelKeyRecord* key);
int ChKeyGetAutoLeftVel(const ChannelKeyRecord* key);
int ChKeyGetBreakVel(const ChannelKeyRecord* key);
int ChKeyGetFrameLock(const ChannelKeyRecord* key);
int ChKeyGetValueLock(const ChannelKeyRecord* key);
int ChKeyGetDeleteLock(const ChannelKeyRecord* key);
// The key setters write the field as given, with no lock, clipping, spacing or order check. They
// see no channel, so the caller marks keysChanged.
void ChKeySetFrame(ChannelKeyRecord* key, float frame);
void ChKeySetValue(ChannelKeyRecord* key, float value);
void ChKeySetRightVel(ChannelKeyRecord* key, float slope);
void ChKeySetLeftVel(ChannelKeyRecord* key, float slope);
void ChKeySetAutoRightVel(ChannelKeyRecord* key, int flag);
void ChKeySetAutoLeftVel(ChannelKeyRecord* key, int flag);
void ChKeySetBreakVel(ChannelKeyRecord* key, int flag);
void ChKeySetFrameLock(ChannelKeyRecord* key, int flag);
void ChKeySetValueLock(ChannelKeyRecord* key, int flag);
void ChKeySetDeleteLock(ChannelKeyRecord* key, int flag);
void ChKeySetRightVelFromPoint(ChannelKeyRecord* key, float frame, float value);
void ChKeySetLeftVelFromPoint(ChannelKeyRecord* key, float frame, float value);
int ChKeyAllocate(Channel* channel, int count);
void ChSetLastModifiedKey(Channel* channel, int index);
int ChGetLastModifiedKey(const Channel* channel);
int ChKey(Channel* channel, float frame, int replace);
int ChRemoveKey(Channel* channel, float frame);

// Evaluation.
float ChGetInterpolatedValue(Channel* channel, float frame);
void ChUpdateMotion(Channel* channel, float frame);
void ChUpdateSlopes(Channel* channel); // brings automatic slopes and segments up to date

// Ranges and neighbours.
int ChFrameRange(Channel* channel, float* first, float* last, int selectedOnly, int visibleOnly);
int ChValueRange(Channel* channel, float* minimum, float* maximum, int selectedOnly,
                 int visibleOnly);
void ChUpdateMinMax(Channel* channel);
int ChNextKey(const Channel* channel, float frame, float* out);
int ChPreviousKey(const Channel* channel, float frame, float* out);

// Key editing and bulk operations.
void ChMoveKey(Channel* channel, int index, float frame, float value);
// One drag is a series of calls: the first with start set, then one per pointer move, and a last
// one with reset set, which ignores the other arguments.
void ChPropMoveKey(Channel* channel, int index, float value, float radius, int start, int reset);
int ChRemoveKeys(Channel* channel, float firstFrame, float lowValue, float lastFrame,
                 float highValue, float currentFrame);
void ChOffset(Channel* channel, float frameOffset, float valueOffset);
void ChScaleFrames(Channel* channel, float pivot, float factor);
void ChScaleValues(Channel* channel, float pivot, float factor);
void ChScaleTruncateValues(Channel* channel, float factor);
void ChScaleTruncateFrames(Channel* channel, float factor);
void ChInverse(Channel* channel);
void ChCopyKeys(const Channel* source, Channel* target, int reverse);
int ChCompareChannels(const Channel* a, const Channel* b);
int ChCompareCurrentValues(const Channel* a, const Channel* b);
void ChCopyCurrentValues(const Channel* source, Channel* target);

// Sorts a leaf's keys by frame (keys read from outside may come in any order).
void ChSortKeys(Channel* channel);
