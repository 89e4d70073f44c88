// Channel trees: allocation, links, walks, names, copies, values, attributes and callbacks.
#include "channel/channel.h"
#include "channel/walk.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Leaves out the name, the tree links, selection, hiding, the last modified key and the private
// callback. ChCopy adds some of these itself; the private callback is not carried over by either
// copying route.
void copySettings(const Channel* s, Channel* t, bool callbacks) {
    t->collapsed = s->collapsed;
    t->value = s->value;
    t->defaultValue = s->defaultValue;
    t->firstKeyFrame = s->firstKeyFrame;
    t->lastKeyFrame = s->lastKeyFrame;
    t->keys = s->keys;
    t->flags = s->flags;
    t->interpolation = s->interpolation;
    t->extrapolation = s->extrapolation;
    memcpy(t->colour, s->colour, 3);
    memcpy(t->selectedColour, s->selectedColour, 3);
    t->valueClipping = s->valueClipping;
    t->valueMin = s->valueMin;
    t->valueMax = s->valueMax;
    t->frameClipping = s->frameClipping;
    t->frameMin = s->frameMin;
    t->frameMax = s->frameMax;
    t->easeInOut = s->easeInOut;
    // The target counts as changed throughout: its slopes are recomputed on the next evaluation,
    // and a reader with any mask sees the change.
    t->keysChanged = 1;
    t->changeBits = ~0;
    if (callbacks) {
        t->updateCallback = s->updateCallback;
        t->clientData = s->clientData;
    }
}

// Children are paired by position, not by name, and the walk stops at the shorter list. Surplus
// children in the target stay as they are, and surplus ones in the source are not created.
void copyInnards(const Channel* s, Channel* t, bool callbacks) {
    if (!s || !t) return;
    copySettings(s, t, callbacks);
    const Channel* sc = s->child;
    Channel* tc = t->child;
    for (; sc && tc; sc = sc->brother, tc = tc->brother)
        copyInnards(sc, tc, callbacks);
}

// Interpolation labels: -2 none, -1 mixed, else the kind.
int label(const Channel* c, bool extrapolation) {
    if (!c->child) return c->selected ? (extrapolation ? c->extrapolation : c->interpolation) : -2;
    int result = label(c->child, extrapolation);
    // Unselected branches (-2) are passed over, so linear, -2, linear gives linear. Once the
    // result is mixed no later branch can alter it, hence the early stop.
    for (const Channel* k = c->child->brother; k && result != -1; k = k->brother) {
        int r = label(k, extrapolation);
        if (r == -2) continue;
        if (result == -2)
            result = r;
        else if (r != result)
            result = -1;
    }
    return result;
}

} // namespace

Channel* ChAllocate(const char* name) {
    // The non-throwing form yields null when the channel cannot be allocated, which ChCopy relies
    // on to undo a partial copy.
    Channel* c = new (std::nothrow) Channel;
    if (c) c->name = name ? name : "";
    return c;
}

// Frees the whole subtree and clears the caller's pointer. Other pointers to channels in the
// subtree are left dangling.
void ChDispose(Channel** channel) {
    if (!channel || !*channel) return;
    Channel* c = *channel;
    while (c->child) {
        Channel* k = c->child;
        // The child is unhooked before it is disposed of, so the nested call finds no father and
        // need not search this list.
        c->child = k->brother;
        k->father = nullptr;
        k->brother = nullptr;
        ChDispose(&k);
    }
    // The record would otherwise still point at a freed child.
    c->lastChild = nullptr;
    ChCutChildFromParent(c);
    delete c;
    *channel = nullptr;
}

// Does not unlink the channel from an earlier father. Use ChCutChildFromParent first, and clear
// the brother pointer unless the brothers behind it are meant to come along.
void ChSetFather(Channel* channel, Channel* father) {
    if (!channel) return;
    channel->father = father;
    if (!father) return;
    // Appended after the remembered last child (scene files hang thousands of channels under
    // one father); the list is walked only when that record does not describe its end.
    Channel* last = father->lastChild;
    if (!father->child) {
        father->child = channel;
    } else {
        // The record is distrusted if it is empty, belongs to another father or has gained a
        // brother since. The walk from the first child then finds the true end.
        if (!last || last->father != father || last->brother) {
            last = father->child;
            while (last->brother)
                last = last->brother;
        }
        last->brother = channel;
    }
    // The channel may bring brothers of its own, so the record must name the end of that chain and
    // not the channel itself.
    last = channel;
    while (last->brother)
        last = last->brother;
    father->lastChild = last;
}

// Leaves the channel's own brother pointer unchanged, so a caller who wants to attach it elsewhere
// clears that first. Ownership passes to the caller, as the father no longer frees it.
void ChCutChildFromParent(Channel* channel) {
    if (!channel || !channel->father) return;
    Channel* father = channel->father;
    Channel* before = nullptr;
    // Walking over the links themselves lets the first child and later ones be unhooked by the
    // same assignment.
    for (Channel** link = &father->child; *link; before = *link, link = &(*link)->brother) {
        if (*link == channel) {
            *link = channel->brother;
            // If the recorded last child had a brother after all, the record was stale and is
            // dropped, so that the next append walks the list. Otherwise the one before takes
            // over, or null if the list is now empty.
            if (father->lastChild == channel)
                father->lastChild = channel->brother ? nullptr : before;
            break;
        }
    }
    channel->father = nullptr;
}

void ChCutLink(Channel* channel) {
    if (!channel) return;
    Channel* k = channel->child;
    while (k) {
        // The successor is fetched before the link is cleared, or the rest of the list would be
        // lost.
        Channel* next = k->brother;
        k->father = nullptr;
        k->brother = nullptr;
        k = next;
    }
    channel->child = nullptr;
    channel->lastChild = nullptr;
}

Channel* ChGetFather(const Channel* channel) {
    return channel ? channel->father : nullptr;
}
Channel* ChGetChild(const Channel* channel) {
    return channel ? channel->child : nullptr;
}
Channel* ChGetBrother(const Channel* channel) {
    return channel ? channel->brother : nullptr;
}
int ChIsGroup(const Channel* channel) {
    return channel && channel->child;
}

// Preorder step that needs no stack, because the father links lead back up. For root { a { b, c },
// d }, the step from c climbs to a, lowers depth from 2 to 1, and returns d. The node must still
// be linked when the next step is asked for.
Channel* ChGetNext(Channel* root, Channel* node, int* depth) {
    if (!root || !node) return nullptr;
    if (node->child) {
        if (depth) ++*depth;
        return node->child;
    }
    // Stopping at root keeps the walk inside the subtree even where root has brothers. The depth
    // is not lowered on reaching root, since the walk is over then.
    while (node && node != root) {
        if (node->brother) return node->brother;
        node = node->father;
        if (node && node != root && depth) --*depth;
    }
    return nullptr;
}

int ChGetSize(const Channel* channel) {
    if (!channel) return 0;
    // A leaf reports its own keys. A group reports the sum over its leaves and ignores its own
    // list.
    if (!channel->child) return static_cast<int>(channel->keys.size());
    int n = 0;
    for (const Channel* k = channel->child; k; k = k->brother)
        n += ChGetSize(k);
    return n;
}

int ChGetLeafNumber(const Channel* channel) {
    if (!channel || !channel->child) return 0;
    int n = 0;
    // Leaf children are counted here, because the recursive call gives 0 for a leaf.
    for (const Channel* k = channel->child; k; k = k->brother)
        n += k->child ? ChGetLeafNumber(k) : 1;
    return n;
}

void ChDump(const Channel* channel) {
    // The cast is needed for the walk, and the function passed to it only reads the channels.
    ChEachNode(const_cast<Channel*>(channel), [](Channel* c) {
        char full[CH_FULL_NAME_SIZE];
        printf("\nName: %s\nFull name: %s\n", c->name.c_str(), ChGetFullName(c, nullptr, full));
        if (c->father) printf(" Father: %s\n", c->father->name.c_str());
        // Min and Max show the stored first and last key frames, not values. Size is the channel's
        // own list, so groups normally print 0, unlike ChGetSize.
        printf(" Value: %g\n Min: %g\n Max: %g\n Size: %d\n", static_cast<double>(c->value),
               static_cast<double>(c->firstKeyFrame), static_cast<double>(c->lastKeyFrame),
               static_cast<int>(c->keys.size()));
    });
}

void ChSetName(Channel* channel, const char* name) {
    if (channel) channel->name = name ? name : "";
}
const char* ChGetName(const Channel* channel) {
    return channel ? channel->name.c_str() : nullptr;
}

Channel* ChGetByName(Channel* channel, const char* name) {
    if (!channel || !name) return nullptr;
    // The search includes the channel itself and returns the first match in tree order, so later
    // channels with the same name are not reachable this way.
    for (Channel* c = channel; c; c = ChGetNext(channel, c, nullptr))
        if (c->name == name) return c;
    return nullptr;
}

// The buffer must hold CH_FULL_NAME_SIZE characters; a longer name is cut off but still
// terminated. The root's own name is left out, and a null root gives the path from the very top.
char* ChGetFullName(const Channel* channel, const Channel* root, char* buffer) {
    if (!buffer) return nullptr;
    buffer[0] = '\0';
    if (!channel) return buffer;
    std::string full = channel->name;
    for (const Channel* a = channel->father; a && a != root; a = a->father)
        full = a->name + "/" + full;
    snprintf(buffer, CH_FULL_NAME_SIZE, "%s", full.c_str());
    return buffer;
}

namespace {
// The first channel below parent, in tree order, whose names from there down spell path: only
// the branches whose names begin the path are walked, so a tree of many channels (a geometry of
// a thousand strokes) is searched without building every full name.
Channel* FindBelow(Channel* parent, const char* path) {
    for (Channel* k = parent->child; k; k = k->brother) {
        const size_t n = k->name.size();
        // A match of n characters shows that path is at least that long, so reading path[n] below
        // stays within the string. For path "ab/c", a child named "a" matches here but fails both
        // later tests, as path[1] is 'b'.
        if (strncmp(path, k->name.c_str(), n) != 0) continue;
        if (path[n] == '\0') return k;
        if (path[n] == '/')
            if (Channel* found = FindBelow(k, path + n + 1)) return found;
    }
    return nullptr;
}
} // namespace

// The root's name is compared as a whole and is not a prefix of other paths: with a root named
// "root", its grandchild is found as "a/b". When names repeat, a branch that leads nowhere does
// not end the search.
Channel* ChGetFromFullName(Channel* root, const char* fullName) {
    if (!root || !fullName || !*fullName) return nullptr;
    if (root->name == fullName) return root;
    return FindBelow(root, fullName);
}

// The copy is a separate tree without father or brothers, owned by the caller. Client data
// pointers are shared with the source, not duplicated.
Channel* ChCopy(const Channel* channel) {
    if (!channel) return nullptr;
    Channel* copy = ChAllocate(channel->name.c_str());
    if (!copy) return nullptr;
    copySettings(channel, copy, true);
    copy->selected = channel->selected;
    copy->hidden = channel->hidden;
    copy->lastModifiedKey = channel->lastModifiedKey;
    for (const Channel* k = channel->child; k; k = k->brother) {
        Channel* kc = ChCopy(k);
        if (!kc) {
            // The children copied so far already hang below the copy, so disposing of it releases
            // them too.
            ChDispose(&copy);
            return nullptr;
        }
        ChSetFather(kc, copy);
    }
    return copy;
}

void ChCopyInnars(const Channel* source, Channel* target) {
    copyInnards(source, target, true);
}
void ChCopyInnarsNoCB(const Channel* source, Channel* target) {
    copyInnards(source, target, false);
}

// Clears keys and the ranges stored on groups as well, but keeps the current values, kinds and
// clipping.
void ChClear(Channel* channel) {
    ChEachNode(channel, [](Channel* c) {
        c->keys.clear();
        c->keys.shrink_to_fit();
        c->keysChanged = 1;
        c->firstKeyFrame = c->lastKeyFrame = 0;
        c->lastModifiedKey = -1;
    });
}

void ChReset(Channel* channel) {
    ChClear(channel);
    ChResetToDefault(channel);
    // The kinds are written directly, without marking the keys, as ChClear has already done so for
    // each node.
    ChEachLeaf(channel, [](Channel* c) {
        c->interpolation = CH_INTERP_HERMITE;
        c->extrapolation = CH_EXTRAP_CONSTANT;
    });
}

// Each leaf is held to its own nearest range, so one call on a group can store different values.
// Comparing after clipping means that 5 and then 7 in a 0 to 1 range counts as one change.
void ChSetValue(Channel* channel, float value) {
    ChEachLeaf(channel, [value](Channel* c) {
        float v = ChClipValue(c, value);
        if (v != c->value) {
            c->changeBits = ~0;
            c->value = v;
        }
    });
}

float ChGetCurrentValue(const Channel* channel) {
    return channel && !channel->child ? channel->value : 0.0f;
}

void ChSetDefaultValue(Channel* channel, float value) {
    ChEachLeaf(channel, [value](Channel* c) { c->defaultValue = value; });
}
float ChGetDefaultValue(const Channel* channel) {
    return channel ? channel->defaultValue : 0.0f;
}

// The default is restored without clipping, so it may lie outside the range that ChSetValue would
// enforce.
void ChResetToDefault(Channel* channel) {
    ChEachLeaf(channel, [](Channel* c) {
        if (c->value != c->defaultValue) {
            c->value = c->defaultValue;
            c->changeBits = ~0;
        }
    });
}

// Reading consumes: the masked bits of all leaves are combined and cleared, the rest stay set.
// Readers that use separate bits therefore do not hide changes from each other.
int ChCheckChanged(Channel* channel, int mask) {
    int result = 0;
    ChEachLeaf(channel, [&](Channel* c) {
        result |= c->changeBits & mask;
        c->changeBits &= ~mask;
    });
    return result;
}

// Only the low byte of each component is kept, so 255 is the largest value that survives and 256
// becomes 0.
void ChSetColour(Channel* channel, uint16_t red, uint16_t green, uint16_t blue) {
    if (!channel) return;
    channel->colour[0] = static_cast<uint8_t>(red);
    channel->colour[1] = static_cast<uint8_t>(green);
    channel->colour[2] = static_cast<uint8_t>(blue);
}
void ChSetSelectedColour(Channel* channel, uint16_t red, uint16_t green, uint16_t blue) {
    if (!channel) return;
    channel->selectedColour[0] = static_cast<uint8_t>(red);
    channel->selectedColour[1] = static_cast<uint8_t>(green);
    channel->selectedColour[2] = static_cast<uint8_t>(blue);
}
// All three pointers must be valid. With a null channel they are not written, so the caller's old
// contents remain.
void ChGetColour(const Channel* channel, uint16_t* red, uint16_t* green, uint16_t* blue) {
    if (!channel) return;
    *red = channel->colour[0];
    *green = channel->colour[1];
    *blue = channel->colour[2];
}
void ChGetSelectedColour(const Channel* channel, uint16_t* red, uint16_t* green, uint16_t* blue) {
    if (!channel) return;
    *red = channel->selectedColour[0];
    *green = channel->selectedColour[1];
    *blue = channel->selectedColour[2];
}

void ChSetSelected(Channel* channel, int flag) {
    ChEachNode(channel, [flag](Channel* c) { c->selected = flag; });
}
void ChToggleSelected(Channel* channel) {
    // Each node is flipped on its own, so a partly selected group stays partly selected with the
    // roles exchanged.
    ChEachNode(channel, [](Channel* c) { c->selected = !c->selected; });
}
int ChGetSelected(const Channel* channel) {
    return channel ? channel->selected : 0;
}

void ChSetCollapsed(Channel* channel, int flag) {
    // Leaves ignore the flag, which also lets ChSetCollapsedRec pass every node through here.
    if (channel && channel->child) channel->collapsed = flag;
}
void ChToggleCollapsed(Channel* channel) {
    if (channel && channel->child) channel->collapsed = !channel->collapsed;
}
void ChSetCollapsedRec(Channel* channel, int flag) {
    ChEachNode(channel, [flag](Channel* c) { ChSetCollapsed(c, flag); });
}
int ChGetCollapsed(const Channel* channel) {
    return channel && channel->child ? channel->collapsed : 0;
}
int ChIsCollapsed(const Channel* channel) {
    if (!channel) return 0;
    // Starts at the father, since a collapsed group conceals its contents but not itself.
    // ChIsHidden starts at the channel, because hiding covers the channel too.
    for (const Channel* a = channel->father; a; a = a->father)
        if (a->collapsed) return 1;
    return 0;
}

void ChSetHidden(Channel* channel, int flag) {
    // Only this channel is marked. Channels below count as hidden through ChIsHidden, so showing
    // the group again brings back their individual settings.
    if (channel) channel->hidden = flag;
}
void ChToggleHidden(Channel* channel) {
    if (channel) channel->hidden = !channel->hidden;
}
int ChGetHidden(const Channel* channel) {
    return channel ? channel->hidden : 0;
}
int ChIsHidden(const Channel* channel) {
    for (const Channel* a = channel; a; a = a->father)
        if (a->hidden) return 1;
    return 0;
}

// Groups keep their own kind, so ChGetInterpType on a group does not reflect this call; the label
// functions answer for a group.
void ChSetInterpType(Channel* channel, int kind) {
    ChEachLeaf(channel, [kind](Channel* c) {
        c->interpolation = kind;
        c->keysChanged = 1;
    });
}
void ChSetInterpTypeSelected(Channel* channel, int kind) {
    ChEachLeaf(channel, [kind](Channel* c) {
        if (!c->selected) return;
        c->interpolation = kind;
        c->keysChanged = 1;
    });
}
int ChGetInterpType(const Channel* channel) {
    return channel ? channel->interpolation : CH_INTERP_HERMITE;
}
void ChSetExtrapType(Channel* channel, int kind) {
    // The keys are not marked, unlike with the interpolation kind: a new extrapolation takes
    // effect on the next evaluation without recomputed slopes.
    ChEachLeaf(channel, [kind](Channel* c) { c->extrapolation = kind; });
}
void ChSetExtrapTypeSelected(Channel* channel, int kind) {
    ChEachLeaf(channel, [kind](Channel* c) {
        if (c->selected) c->extrapolation = kind;
    });
}
int ChGetExtrapType(const Channel* channel) {
    return channel ? channel->extrapolation : CH_EXTRAP_CONSTANT;
}
int ChGetInterpTypeLabel(const Channel* channel) {
    if (!channel) return -1;
    int r = label(channel, false);
    // Nothing selected (-2) and mixed (-1) are folded into one answer, so callers need only test
    // for a negative label.
    return r < 0 ? -1 : r;
}
int ChGetExtrapTypeLabel(const Channel* channel) {
    if (!channel) return -1;
    int r = label(channel, true);
    return r < 0 ? -1 : r;
}

// Stores the range for this channel and whatever lies below it. Values and keys already present
// are not adjusted.
void ChSetValueClipping(Channel* channel, int on, float minimum, float maximum) {
    if (!channel) return;
    channel->valueClipping = on;
    channel->valueMin = minimum;
    channel->valueMax = maximum;
}
void ChSetFrameClipping(Channel* channel, int on, float first, float last) {
    if (!channel) return;
    channel->frameClipping = on;
    channel->frameMin = first;
    channel->frameMax = last;
}
int ChGetValueClipping(const Channel* channel, float* minimum, float* maximum) {
    // The nearest channel with clipping on decides alone; ranges further up are not intersected
    // with it. With none found the outputs are not written, so callers must test the result before
    // using them.
    for (const Channel* a = channel; a; a = a->father) {
        if (!a->valueClipping) continue;
        if (minimum) *minimum = a->valueMin;
        if (maximum) *maximum = a->valueMax;
        return 1;
    }
    return 0;
}
int ChGetFrameClipping(const Channel* channel, float* first, float* last) {
    for (const Channel* a = channel; a; a = a->father) {
        if (!a->frameClipping) continue;
        if (first) *first = a->frameMin;
        if (last) *last = a->frameMax;
        return 1;
    }
    return 0;
}
float ChClipValue(const Channel* channel, float value) {
    float lo, hi;
    if (!ChGetValueClipping(channel, &lo, &hi)) return value;
    // Both bounds are allowed values. In a range of -2 to -1, 0 becomes -1 and -2 stays.
    return value < lo ? lo : value > hi ? hi : value;
}
float ChClipFrame(const Channel* channel, float frame) {
    float lo, hi;
    if (!ChGetFrameClipping(channel, &lo, &hi)) return frame;
    return frame < lo ? lo : frame > hi ? hi : frame;
}

void ChSetEaseInOut(Channel* channel, int flag) {
    ChEachLeaf(channel, [flag](Channel* c) { c->easeInOut = flag; });
}
int ChGetEaseInOut(const Channel* channel) {
    return channel ? channel->easeInOut : 0;
}
void ChSetFlags(Channel* channel, unsigned set, unsigned clear) {
    // Clearing comes last, so a bit given in both masks ends up off.
    ChEachNode(channel, [=](Channel* c) { c->flags = (c->flags | set) & ~clear; });
}

// Replaces function and data together. The data pointer is only stored, so the caller keeps what
// it points to alive while the callback is in use.
void ChSetUpdateCallback(Channel* channel, ChUpdateCallback function, void* clientData) {
    if (!channel) return;
    channel->updateCallback = function;
    channel->clientData = clientData;
}
void ChSetUpdateCallbackRec(Channel* channel, ChUpdateCallback function, void* clientData) {
    ChEachNode(channel, [=](Channel* c) { ChSetUpdateCallback(c, function, clientData); });
}
void ChSetClientData(Channel* channel, void* clientData) {
    if (channel) channel->clientData = clientData;
}
void* ChGetClientData(const Channel* channel) {
    return channel ? channel->clientData : nullptr;
}

void ChCallUpdateCallback(Channel* channel, float frame) {
    if (!channel) return;
    // A callback takes the place of the default motion, so a leaf that has one must set its own
    // value if it is to follow the frame.
    if (channel->updateCallback)
        channel->updateCallback(channel, frame);
    else if (!channel->child)
        ChUpdateMotion(channel, frame);
    // The children are visited even if the group had a callback, fathers before children. The next
    // brother is read after the call, so a callback must not dispose of its own channel.
    for (Channel* k = channel->child; k; k = k->brother)
        ChCallUpdateCallback(k, frame);
}

void ChSetPrivateCallback(Channel* channel, ChPrivateCallback function, void* data) {
    if (!channel) return;
    channel->privateCallback = function;
    channel->privateData = data;
}
void ChSetPrivateData(Channel* channel, void* data) {
    if (channel) channel->privateData = data;
}
void* ChGetPrivateData(const Channel* channel) {
    return channel ? channel->privateData : nullptr;
}
void ChCallPrivateCallback(Channel* channel, int reason, int keyIndex, float frame) {
    // Every channel below is told with the same key index and frame, and the callbacks' return
    // values are ignored.
    ChEachNode(channel, [=](Channel* c) {
        if (c->privateCallback) c->privateCallback(c, reason, keyIndex, frame);
    });
}
