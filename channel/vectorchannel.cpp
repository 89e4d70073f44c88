// Vector channels: groups of component leaves moved in and out as whole vectors.
#include "channel/vectorchannel.h"

#include "channel/channel.h"

namespace {

// Builds a group channel with one named leaf per component, then moves whole vectors by calling
// the channel functions once per leaf. Setters and getters gather the leaves by following child
// and then brother, so position decides which component a leaf is and its name is not looked at.
// The values stay in the channels, and nothing is kept here between calls. If a leaf cannot be
// allocated, the group goes to ChDispose and the caller gets null, not a group short of a
// component.
Channel* allocate(const char* name, int components) {
    static const char* const names[] = {"x", "y", "z"};
    Channel* group = ChAllocate(name);
    if (!group) return nullptr;
    for (int i = 0; i < components; ++i) {
        Channel* leaf = ChAllocate(names[i]);
        if (!leaf) {
            ChDispose(&group);
            return nullptr;
        }
        ChSetFather(leaf, group);
    }
    return group;
}

// The components by position; the count found is returned (0 for a leaf or null).
int components(Channel* vector, Channel* out[3], int wanted) {
    // A group with fewer children than wanted gives a smaller count, and the slots of out past it
    // stay unset, so callers loop to the count and not to 3.
    if (!vector || !vector->child) return 0;
    int n = 0;
    for (Channel* c = vector->child; c && n < wanted; c = c->brother)
        out[n++] = c;
    return n;
}

} // namespace

Channel* ChVectorAllocate(const char* name) {
    return allocate(name, 3);
}
Channel* ChVector2Allocate(const char* name) {
    return allocate(name, 2);
}

Channel* ChVectorGetX(Channel* vector) {
    return vector && vector->child ? vector->child : nullptr;
}
Channel* ChVectorGetY(Channel* vector) {
    Channel* x = ChVectorGetX(vector);
    return x ? x->brother : nullptr;
}
Channel* ChVectorGetZ(Channel* vector) {
    Channel* y = ChVectorGetY(vector);
    return y ? y->brother : nullptr;
}

void ChVectorSetDefaultValue(Channel* vector, const float v[3]) {
    Channel* c[3];
    int n = components(vector, c, 3);
    for (int i = 0; i < n; ++i)
        ChSetDefaultValue(c[i], v[i]);
}
void ChVectorSetValue(Channel* vector, const float v[3]) {
    Channel* c[3];
    int n = components(vector, c, 3);
    for (int i = 0; i < n; ++i)
        ChSetValue(c[i], v[i]);
}
// Entries of v without a matching leaf keep what the caller put there.
void ChVectorGetCurrentValue(Channel* vector, float v[3]) {
    Channel* c[3];
    int n = components(vector, c, 3);
    for (int i = 0; i < n; ++i)
        v[i] = ChGetCurrentValue(c[i]);
}
void ChVectorGetInterpolatedValue(Channel* vector, float v[3], float frame) {
    Channel* c[3];
    int n = components(vector, c, 3);
    for (int i = 0; i < n; ++i)
        v[i] = ChGetInterpolatedValue(c[i], frame);
}

void ChVector2SetDefaultValue(Channel* vector, float x, float y) {
    // The third entry is padding: at most 2 leaves are asked for, so index 2 is never read.
    const float v[3] = {x, y, 0};
    Channel* c[3];
    int n = components(vector, c, 2);
    for (int i = 0; i < n; ++i)
        ChSetDefaultValue(c[i], v[i]);
}
void ChVector2SetValue(Channel* vector, float x, float y) {
    const float v[3] = {x, y, 0};
    Channel* c[3];
    int n = components(vector, c, 2);
    for (int i = 0; i < n; ++i)
        ChSetValue(c[i], v[i]);
}
void ChVector2GetCurrentValue(Channel* vector, float* x, float* y) {
    Channel* c[3];
    int n = components(vector, c, 2);
    if (n > 0) *x = ChGetCurrentValue(c[0]);
    if (n > 1) *y = ChGetCurrentValue(c[1]);
}
void ChVector2GetInterpolatedValue(Channel* vector, float* x, float* y, float frame) {
    Channel* c[3];
    int n = components(vector, c, 2);
    if (n > 0) *x = ChGetInterpolatedValue(c[0], frame);
    if (n > 1) *y = ChGetInterpolatedValue(c[1], frame);
}
