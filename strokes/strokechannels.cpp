// The channel tree of a stroke: its groups and leaves with names, defaults and clipping ranges,
// copies, the "geometry" group over a list, channel selection for the channel file, the keying
// rule of every leaf write, and the getters that evaluate leaves at the geometry frame.
#include "channel/channel.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "paint/paintgl.h"
#include "paint/paintstate.h"
#include "strokes/stroke.h"

#include <cmath>

// Gives a stroke a tree of named channels and keeps a pointer to each node in the stroke's own
// fields, so other code reaches a leaf without searching by name. p_makeStrokeChannels comes
// first; the default and clipping passes do nothing on a stroke without a root and depend on the
// current colour depth. Edits go through p_setChannelAtGeometryFrame and reads mostly through
// p_getLeaf, both at the frame returned here by the StrokeSettings hook, which must be installed.
// Colour leaves hold percentages, which the colour getters turn into fractions of the full level.
float p_getGeometryFrame() {
    return StrokeSettings.geometryFrame();
}

namespace {

// Pairs a stroke field with a channel name, so that Leaves can create the channel and store it
// through the member pointer in one loop.
struct LeafSpec {
    Channel* PaintStroke::*field;
    const char* name;
};

// Returns null when the allocation fails. A group is hung under its father at once, so disposing
// the root also reaches it.
Channel* Group(const char* name, Channel* father) {
    Channel* g = ChAllocate(name);
    if (!g) return nullptr;
    ChSetFather(g, father);
    return g;
}

// A null group counts as failure, which lets the result of a failed Group call be passed straight
// in. On failure the remaining fields keep their old values, so the caller has to clear or drop
// the whole set.
bool Leaves(PaintStroke* s, Channel* group, std::initializer_list<LeafSpec> leaves) {
    if (!group) return false;
    for (const LeafSpec& l : leaves) {
        Channel* c = ChAllocate(l.name);
        if (!c) return false;
        ChSetFather(c, group);
        s->*l.field = c;
    }
    return true;
}

// Builds the tree under root into s's fields; false when a channel could not be made.
bool BuildTree(PaintStroke* s, Channel* root) {
    using P = PaintStroke;
    // The &= below does not short-circuit, so after a failure the other groups are still tried; ok
    // stays false and the caller discards everything.
    bool ok = true;
    ok &= Leaves(s, s->transformGroup = Group("transform", root),
                 {{&P::transformTx, "tx"},
                  {&P::transformTy, "ty"},
                  {&P::transformSx, "sx"},
                  {&P::transformSy, "sy"},
                  {&P::transformRz, "rz"},
                  {&P::transformCx, "cx"},
                  {&P::transformCy, "cy"}});
    ok &= Leaves(s, s->brushGroup = Group("brush", root),
                 {{&P::brushSize, "size"},
                  {&P::brushRate, "rate"},
                  {&P::brushPressure, "pressure"},
                  {&P::brushJitter, "jitter"},
                  {&P::brushDirection, "direction"},
                  {&P::brushRoll, "roll"},
                  {&P::brushColour, "color"}});
    s->gradientGroup = Group("gradient", root);
    // A subgroup is made only if its father exists, since one without a father would not hang
    // under the root and would not be disposed with it. The null then makes the next Leaves call
    // fail.
    s->gradientStartGroup = s->gradientGroup ? Group("start", s->gradientGroup) : nullptr;
    ok &= Leaves(s, s->gradientStartGroup, {{&P::gradientStartX, "x"}, {&P::gradientStartY, "y"}});
    s->gradientStartColourGroup =
        s->gradientStartGroup ? Group("colour", s->gradientStartGroup) : nullptr;
    ok &= Leaves(s, s->gradientStartColourGroup,
                 {{&P::gradientStartR, "r"},
                  {&P::gradientStartG, "g"},
                  {&P::gradientStartB, "b"},
                  {&P::gradientStartA, "a"}});
    s->gradientEndGroup = s->gradientGroup ? Group("end", s->gradientGroup) : nullptr;
    ok &= Leaves(s, s->gradientEndGroup, {{&P::gradientEndX, "x"}, {&P::gradientEndY, "y"}});
    s->gradientEndColourGroup =
        s->gradientEndGroup ? Group("colour", s->gradientEndGroup) : nullptr;
    ok &= Leaves(s, s->gradientEndColourGroup,
                 {{&P::gradientEndR, "r"},
                  {&P::gradientEndG, "g"},
                  {&P::gradientEndB, "b"},
                  {&P::gradientEndA, "a"}});
    ok &= Leaves(s, s->colour1Group = Group("colour1", root),
                 {{&P::colour1R, "r"}, {&P::colour1G, "g"}, {&P::colour1B, "b"}});
    ok &= Leaves(s, s->colour2Group = Group("colour2", root),
                 {{&P::colour2R, "r"}, {&P::colour2G, "g"}, {&P::colour2B, "b"}});
    ok &= Leaves(s, s->colour3Group = Group("colour3", root),
                 {{&P::colour3R, "r"}, {&P::colour3G, "g"}, {&P::colour3B, "b"}});
    ok &= Leaves(s, s->shapeGroup = Group("shape", root), {{&P::shapeN, "n"}});
    ok &= Leaves(s, s->wireframeGroup = Group("wireframe", root), {{&P::wireWidth, "width"}});
    // This group has no leaves of its own, so its failure is seen through the emboss and shadow
    // groups, which are then null.
    s->cutoutGroup = Group("cutout", root);
    s->embossGroup = s->cutoutGroup ? Group("emboss", s->cutoutGroup) : nullptr;
    ok &= Leaves(s, s->embossGroup,
                 {{&P::embossOffset, "offset"}, {&P::embossLightDir, "light dir"}});
    s->shadowGroup = s->cutoutGroup ? Group("shadow", s->cutoutGroup) : nullptr;
    ok &= Leaves(s, s->shadowGroup,
                 {{&P::shadowShearX, "shear x"},
                  {&P::shadowShearY, "shear y"},
                  {&P::shadowScaleX, "scale x"},
                  {&P::shadowScaleY, "scale y"},
                  {&P::shadowSoftness, "softness"},
                  {&P::shadowOpacity, "opacity"}});
    ok &= Leaves(s, s->fillGroup = Group("fill", root),
                 {{&P::fillRange, "range"}, {&P::fillSoftness, "softness"}});
    ok &= Leaves(s, s->maskGroup = Group("mask", root), {{&P::maskColour, "a"}});
    ok &= Leaves(s, s->textGroup = Group("text", root),
                 {{&P::textSize, "size"}, {&P::textKern, "kern"}, {&P::textItalic, "italic"}});
    // Every group below the root folds in the editors (a flag only groups with children take).
    for (Channel* c = ChGetChild(root); c; c = ChGetBrother(c))
        ChSetCollapsedRec(c, 1);
    return ok;
}

using P = PaintStroke;
// Every channel field of the tree below the root, in the builder's order.
constexpr Channel* P::*kTreeFields[] = {&P::brushGroup,
                                        &P::brushSize,
                                        &P::brushRate,
                                        &P::brushPressure,
                                        &P::brushJitter,
                                        &P::brushDirection,
                                        &P::brushRoll,
                                        &P::brushColour,
                                        &P::gradientGroup,
                                        &P::gradientStartGroup,
                                        &P::gradientEndGroup,
                                        &P::gradientStartColourGroup,
                                        &P::gradientEndColourGroup,
                                        &P::gradientStartX,
                                        &P::gradientStartY,
                                        &P::gradientStartR,
                                        &P::gradientStartG,
                                        &P::gradientStartB,
                                        &P::gradientStartA,
                                        &P::gradientEndX,
                                        &P::gradientEndY,
                                        &P::gradientEndR,
                                        &P::gradientEndG,
                                        &P::gradientEndB,
                                        &P::gradientEndA,
                                        &P::transformGroup,
                                        &P::transformTx,
                                        &P::transformTy,
                                        &P::transformSx,
                                        &P::transformSy,
                                        &P::transformRz,
                                        &P::transformCx,
                                        &P::transformCy,
                                        &P::colour1Group,
                                        &P::colour1R,
                                        &P::colour1G,
                                        &P::colour1B,
                                        &P::colour2Group,
                                        &P::colour2R,
                                        &P::colour2G,
                                        &P::colour2B,
                                        &P::colour3Group,
                                        &P::colour3R,
                                        &P::colour3G,
                                        &P::colour3B,
                                        &P::shapeGroup,
                                        &P::shapeN,
                                        &P::wireframeGroup,
                                        &P::wireWidth,
                                        &P::cutoutGroup,
                                        &P::embossGroup,
                                        &P::embossOffset,
                                        &P::embossLightDir,
                                        &P::shadowGroup,
                                        &P::shadowShearX,
                                        &P::shadowShearY,
                                        &P::shadowScaleX,
                                        &P::shadowScaleY,
                                        &P::shadowSoftness,
                                        &P::shadowOpacity,
                                        &P::fillGroup,
                                        &P::fillRange,
                                        &P::fillSoftness,
                                        &P::maskGroup,
                                        &P::maskColour,
                                        &P::textGroup,
                                        &P::textSize,
                                        &P::textKern,
                                        &P::textItalic};

// rootChannel is not in the table, so the caller deals with it separately. A channel field added
// to BuildTree needs an entry in the table too: without it, p_copyStrokeChannels would leave that
// field of dst pointing into the disposed tree.
void ClearTreeFields(PaintStroke* s) {
    for (Channel* P::*f : kTreeFields)
        s->*f = nullptr;
}

float Limit() {
    return static_cast<float>(ClrGetLmt());
}

} // namespace

// rootChannel is set last and only for a complete tree, so a stroke given its root here has every
// leaf. A tree the stroke already has is not released.
void p_makeStrokeChannels(PaintStroke* s) {
    if (!s) return;
    Channel* root = ChAllocate(s->name ? s->name : "stroke");
    if (!root) return;
    if (!BuildTree(s, root)) {
        // A tree without all its leaves is no tree: the stroke gets none.
        ChDispose(&root);
        ClearTreeFields(s);
        return;
    }
    s->rootChannel = root;
}

// Sets both the default and the current value directly, without the keying rule, so this adds no
// keys even when auto-key is on.
void p_setStrokeChannelDefaults(PaintStroke* s) {
    if (!s || !s->rootChannel) return;
    // The full level expressed in leaf units: with a limit of 255 and a scale of 2.55 levels per
    // percent, white is 100.
    const float white = Limit() / p_getColourScale();
    struct D {
        Channel* c;
        float v;
    };
    // fillRange is counted in levels, so its default follows the depth: 800 of 4096 levels at 12
    // bits is the same share as 50 of 256 at 8 bits, about 0.195.
    const D defaults[] = {
        {s->transformTx, 0},        {s->transformTy, 0},
        {s->transformSx, 1},        {s->transformSy, 1},
        {s->transformRz, 0},        {s->transformCx, 0},
        {s->transformCy, 0},        {s->brushSize, 100},
        {s->brushRate, 90},         {s->brushPressure, 100},
        {s->brushJitter, 100},      {s->brushDirection, 100},
        {s->brushRoll, 100},        {s->brushColour, 100},
        {s->gradientStartX, 0},     {s->gradientStartY, 0},
        {s->gradientEndX, 0},       {s->gradientEndY, 0},
        {s->gradientStartR, white}, {s->gradientStartG, white},
        {s->gradientStartB, white}, {s->gradientStartA, 100},
        {s->gradientEndR, white},   {s->gradientEndG, white},
        {s->gradientEndB, white},   {s->gradientEndA, 100},
        {s->colour1R, white},       {s->colour1G, white},
        {s->colour1B, white},       {s->colour2R, white},
        {s->colour2G, white},       {s->colour2B, white},
        {s->colour3R, white},       {s->colour3G, white},
        {s->colour3B, white},       {s->shapeN, 1},
        {s->wireWidth, 2},          {s->embossOffset, 2},
        {s->embossLightDir, 1},     {s->shadowShearX, 0},
        {s->shadowShearY, 0},       {s->shadowScaleX, 1},
        {s->shadowScaleY, 1},       {s->shadowSoftness, 0},
        {s->shadowOpacity, 100},    {s->fillRange, ClrGetBitPerChnl() == 12 ? 800.f : 50.f},
        {s->fillSoftness, 100},     {s->maskColour, Limit()},
        {s->textSize, 50},          {s->textKern, 0},
        {s->textItalic, 0},
    };
    for (const D& d : defaults) {
        ChSetDefaultValue(d.c, d.v);
        ChSetValue(d.c, d.v);
    }
}

// Leaves missing from the table, such as translation, gradient positions and wire width, get no
// clipping here.
void p_setStrokeChannelClipping(PaintStroke* s) {
    if (!s || !s->rootChannel) return;
    struct R {
        Channel* c;
        float lo, hi;
    };
    // The number of levels rather than the highest one, so that half of it is a whole number: 255
    // + 1 gives an upper fill range of 128, and 4095 + 1 gives 2048.
    const float levels = static_cast<float>(ClrGetLmt()) + 1;
    const R ranges[] = {
        {s->brushSize, 1, 512},      {s->brushRate, 1, 100},        {s->brushPressure, 0, 100},
        {s->brushJitter, 0, 100},    {s->brushDirection, 0, 100},   {s->brushRoll, 0, 100},
        {s->brushColour, 0, 100},    {s->gradientStartR, 0, 100},   {s->gradientStartG, 0, 100},
        {s->gradientStartB, 0, 100}, {s->gradientStartA, 0, 100},   {s->gradientEndR, 0, 100},
        {s->gradientEndG, 0, 100},   {s->gradientEndB, 0, 100},     {s->gradientEndA, 0, 100},
        {s->colour1R, 0, 100},       {s->colour1G, 0, 100},         {s->colour1B, 0, 100},
        {s->colour2R, 0, 100},       {s->colour2G, 0, 100},         {s->colour2B, 0, 100},
        {s->colour3R, 0, 100},       {s->colour3G, 0, 100},         {s->colour3B, 0, 100},
        {s->embossOffset, 0, 10},    {s->embossLightDir, 0, 7},     {s->shadowSoftness, 0, 200},
        {s->shadowOpacity, 0, 100},  {s->fillRange, 1, levels / 2}, {s->fillSoftness, 0, 100},
        {s->maskColour, 0, 100},     {s->textSize, 1, 2000},        {s->textKern, -1000, 1000},
        {s->textItalic, -60, 60},
    };
    for (const R& r : ranges)
        ChSetValueClipping(r.c, 1, r.lo, r.hi);
}

// Builds a separate tree for dst, fills it from src and then puts it in place. The source is read
// before dst's tree is disposed, so src and dst may be the same stroke. A source without a tree
// leaves dst as it is.
void p_copyStrokeChannels(const PaintStroke* src, PaintStroke* dst) {
    if (!src || !dst || !src->rootChannel) return;
    PaintStroke fresh{};
    fresh.name = dst->name;
    Channel* root = ChAllocate(dst->name ? dst->name : "stroke");
    // A failed build disposes the root and relies on that call to null it, so the test below
    // covers both failures.
    if (root && !BuildTree(&fresh, root)) ChDispose(&root);
    if (!root) {
        // No tree rather than a tree that shares the source's leaves.
        ChDispose(&dst->rootChannel);
        ClearTreeFields(dst);
        return;
    }
    // Same shape, so the keys and settings copy leaf by leaf.
    ChCopyInnars(src->rootChannel, root);
    ChDispose(&dst->rootChannel);
    // The saved tree and the parked channels belong to dst and are not part of the tree being
    // replaced, so dst keeps its own.
    Channel* saved = dst->savedChannels;
    Channel* parked[9];
    for (int i = 0; i < 9; i++)
        parked[i] = dst->parkedColourChannels[i];
    Channel* parkedBrush = dst->parkedBrushColour;
    // Move the channel fields of fresh into dst.
    for (Channel* P::*f : kTreeFields)
        dst->*f = fresh.*f;
    dst->rootChannel = root;
    dst->savedChannels = saved;
    for (int i = 0; i < 9; i++)
        dst->parkedColourChannels[i] = parked[i];
    dst->parkedBrushColour = parkedBrush;
}

// Hangs the strokes' own trees under one group; they are not copies, so edits through the group
// change the strokes. With all equal to 1 each stroke that has a tree is taken, with another value
// only the selected ones. The group is to be taken down with p_freeAnimHier.
Channel* p_makeAnimHier(PaintStroke* list, int all) {
    if (!list) return nullptr;
    Channel* g = ChAllocate("geometry");
    if (!g) return nullptr;
    for (PaintStroke* s = list; s; s = s->next)
        if ((all == 1 || s->selected == 1) && s->rootChannel) ChSetFather(s->rootChannel, g);
    return g;
}

void p_freeAnimHier(Channel** group) {
    if (!group || !*group) return;
    // The link is cut before the group is disposed because the trees below it still belong to
    // their strokes.
    ChCutLink(*group);
    ChDispose(group);
}

void p_selectStrokeChannel(PaintStroke* list, int select, float version) {
    for (PaintStroke* s = list; s; s = s->next) {
        if (!s->rootChannel) continue;
        ChSetSelected(s->rootChannel, select);
        // Mask and text leaves are selected only for versions above 3.5; at exactly 3.5 they are
        // deselected even if select is 1. This follows the call on the root so that their value is
        // the one that stands.
        const int late = version > 3.5f ? select : 0;
        for (Channel* c : {s->maskColour, s->textSize, s->textKern, s->textItalic})
            ChSetSelected(c, late);
    }
}

// ---- Writing leaves ----

void p_setChannelAtGeometryFrame(Channel* leaf, float value) {
    if (!leaf) return;
    const float frame = p_getGeometryFrame();
    // The value goes in first because ChKey is given no value of its own and has to find it in the
    // channel.
    ChSetValue(leaf, value);
    if (StrokeSettings.autoKey() == 1) {
        ChKey(leaf, frame, 1);
        return;
    }
    // Without auto-key an existing key at this frame takes the new value, since interpolation
    // would otherwise keep returning the old one. With no key here, only the current value changes
    // and no key is made.
    const int index = ChGetKeyIndexFromFrame(leaf, frame);
    if (index >= 0) ChMoveKey(leaf, index, frame, ChGetCurrentValue(leaf));
}

// Turns packed levels into percentages. With a scale of 2.55, a red level of 255 in the high half
// of word1 becomes 100. The low half of word2, where alpha sits, is ignored.
void p_setColourChannels(Channel* r, Channel* g, Channel* b, uint32_t word1, uint32_t word2) {
    const float scale = p_getColourScale();
    p_setChannelAtGeometryFrame(r, static_cast<float>(word1 >> 16) / scale);
    p_setChannelAtGeometryFrame(g, static_cast<float>(word1 & 0xffff) / scale);
    p_setChannelAtGeometryFrame(b, static_cast<float>(word2 >> 16) / scale);
}

void p_setColourChannelValues(Channel* r, Channel* g, Channel* b, float rv, float gv, float bv) {
    p_setChannelAtGeometryFrame(r, rv);
    p_setChannelAtGeometryFrame(g, gv);
    p_setChannelAtGeometryFrame(b, bv);
}

// ---- Getters ----

float p_getLeaf(const Channel* leaf) {
    // A missing leaf reads as 0, so the getters built on this work on a stroke without a tree.
    if (!leaf) return 0;
    return ChGetInterpolatedValue(const_cast<Channel*>(leaf), p_getGeometryFrame());
}

uint16_t p_floatToLevel(float value) {
    const int depth = ClrGetBitPerChnl();
    const float top = depth == 8 ? 255.f : (depth == 12 ? 4095.f : 65535.f);
    // Adding a half before truncation rounds to the nearest level: 0.4 at 8 bits is 102 + 0.5,
    // giving 102. At 16 bits a value of 1 reaches 65535.5, which the check below turns into 65535.
    const float level = value * top + 0.5f;
    if (!(level >= 0) || level > 65535.f) return 65535;
    return static_cast<uint16_t>(level);
}

// Inputs are fractions from 0 to 1, each turned into a level of the current depth. At 8 bits, r =
// 1 and g = 0.4 give 0x00ff0066 in word1, the layout that p_setColourChannels reads.
void p_packColour(float r, float g, float b, float a, uint32_t* word1, uint32_t* word2) {
    *word1 = (static_cast<uint32_t>(p_floatToLevel(r)) << 16) | p_floatToLevel(g);
    *word2 = (static_cast<uint32_t>(p_floatToLevel(b)) << 16) | p_floatToLevel(a);
}

namespace {

float PercentToFloat(float percent) {
    // Rounds to a whole level before dividing, so the fraction names an exact level and
    // p_floatToLevel gets the same one back: 40 percent at a scale of 2.55 is 102.5, cut to 102,
    // and 102 / 255 is 0.4.
    float level = std::trunc(percent * p_getColourScale() + 0.5f);
    const float limit = Limit();
    if (level < 0) level = 0;
    if (level > limit) level = limit;
    const int depth = ClrGetBitPerChnl();
    return level / (depth == 8 ? 255.f : (depth == 12 ? 4095.f : 65535.f));
}

void ChannelColour(const Channel* r, const Channel* g, const Channel* b, float out[4]) {
    out[0] = PercentToFloat(p_getLeaf(r));
    out[1] = PercentToFloat(p_getLeaf(g));
    out[2] = PercentToFloat(p_getLeaf(b));
    out[3] = 0;
}

void GradientColour(const Channel* r, const Channel* g, const Channel* b, const Channel* a,
                    float out[4]) {
    // While a mask is drawn, the alpha leaf takes the place of the colour: it fills all four
    // outputs and the colour leaves are not read.
    if (MaskMode == 1 || gGradientMaskDraw) {
        const float v = PercentToFloat(p_getLeaf(a));
        out[0] = out[1] = out[2] = out[3] = v;
        return;
    }
    out[0] = PercentToFloat(p_getLeaf(r));
    out[1] = PercentToFloat(p_getLeaf(g));
    out[2] = PercentToFloat(p_getLeaf(b));
    out[3] = PercentToFloat(p_getLeaf(a));
}

} // namespace

// With a null stroke out is not written, so a caller that may pass null has to fill it beforehand.
// The other getters that fill four floats behave the same way.
void p_getColour1(const PaintStroke* s, float out[4]) {
    if (s) ChannelColour(s->colour1R, s->colour1G, s->colour1B, out);
}
void p_getColour2(const PaintStroke* s, float out[4]) {
    if (s) ChannelColour(s->colour2R, s->colour2G, s->colour2B, out);
}
void p_getColour3(const PaintStroke* s, float out[4]) {
    if (s) ChannelColour(s->colour3R, s->colour3G, s->colour3B, out);
}
// Gives the raw percentages, not fractions, and needs a non-null stroke.
void p_getColour1Values(const PaintStroke* s, float* r, float* g, float* b) {
    *r = p_getLeaf(s->colour1R), *g = p_getLeaf(s->colour1G), *b = p_getLeaf(s->colour1B);
}
void p_getColour2Values(const PaintStroke* s, float* r, float* g, float* b) {
    *r = p_getLeaf(s->colour2R), *g = p_getLeaf(s->colour2G), *b = p_getLeaf(s->colour2B);
}
void p_getColour3Values(const PaintStroke* s, float* r, float* g, float* b) {
    *r = p_getLeaf(s->colour3R), *g = p_getLeaf(s->colour3G), *b = p_getLeaf(s->colour3B);
}
void p_getGradientColour1(const PaintStroke* s, float out[4]) {
    if (s)
        GradientColour(s->gradientStartR, s->gradientStartG, s->gradientStartB, s->gradientStartA,
                       out);
}
void p_getGradientColour2(const PaintStroke* s, float out[4]) {
    if (s) GradientColour(s->gradientEndR, s->gradientEndG, s->gradientEndB, s->gradientEndA, out);
}
void p_getMaskColour(const PaintStroke* s, float out[4]) {
    if (!s) return;
    const float v = PercentToFloat(p_getLeaf(s->maskColour));
    out[0] = out[1] = out[2] = out[3] = v;
}
// Both ends must be at full alpha. The bound sits just under 100 so that small float errors from
// interpolation do not make an opaque gradient count as transparent.
int PaintIsGradientOpaque(const PaintStroke* s) {
    return s && p_getLeaf(s->gradientStartA) >= 99.9999f && p_getLeaf(s->gradientEndA) >= 99.9999f;
}
float p_getBrushSize(const PaintStroke* s) {
    return s ? p_getLeaf(s->brushSize) : 0;
}
float p_getBrushRate(const PaintStroke* s) {
    return s ? p_getLeaf(s->brushRate) : 0;
}
float p_getBrushColour(const PaintStroke* s) {
    return s ? p_getLeaf(s->brushColour) : 0;
}
// The size is cut to a whole number before the conversion, so 12.9 is converted as 12. A null
// stroke is converted as size 0.
float p_getBrushSizeInPixels(const PaintStroke* s) {
    return static_cast<float>(
        StrokeSettings.brushSizeInPixels(static_cast<int>(p_getBrushSize(s))));
}
float p_getWireWidth(const PaintStroke* s) {
    return s ? p_getLeaf(s->wireWidth) : 0;
}
float p_getTextSize(const PaintStroke* s) {
    return s ? p_getLeaf(s->textSize) : 0;
}
float p_getTextItalize(const PaintStroke* s) {
    return s ? p_getLeaf(s->textItalic) : 0;
}
// Returns the raw leaf value, where p_getMaskColour returns a clamped fraction.
float p_getMaskColourValue(const PaintStroke* s) {
    return s ? p_getLeaf(s->maskColour) : 0;
}
// Strokes move in the plane, so z is filled with a constant 0. s must not be null here or in the
// transform getters that follow.
void p_getTransTXYZ(const PaintStroke* s, float* x, float* y, float* z) {
    *x = p_getLeaf(s->transformTx), *y = p_getLeaf(s->transformTy), *z = 0;
}
void p_getTransSXYZ(const PaintStroke* s, float* x, float* y, float* z) {
    *x = p_getLeaf(s->transformSx), *y = p_getLeaf(s->transformSy), *z = 0;
}
// Rotation is about z only, hence the zeros for x and y.
void p_getTransRXYZ(const PaintStroke* s, float* x, float* y, float* z) {
    *x = 0, *y = 0, *z = p_getLeaf(s->transformRz);
}
void p_getTransCXY(const PaintStroke* s, float* x, float* y) {
    *x = p_getLeaf(s->transformCx), *y = p_getLeaf(s->transformCy);
}

// ---- More getters and default setters ----

float p_getTextKern(const PaintStroke* s) {
    return s ? p_getLeaf(s->textKern) : 0;
}
float p_getShadShearX(const PaintStroke* s) {
    return s ? p_getLeaf(s->shadowShearX) : 0;
}
float p_getShadShearY(const PaintStroke* s) {
    return s ? p_getLeaf(s->shadowShearY) : 0;
}
float p_getShadScaleX(const PaintStroke* s) {
    return s ? p_getLeaf(s->shadowScaleX) : 0;
}
float p_getShadScaleY(const PaintStroke* s) {
    return s ? p_getLeaf(s->shadowScaleY) : 0;
}
float p_getShadSoftness(const PaintStroke* s) {
    return s ? p_getLeaf(s->shadowSoftness) : 0;
}
// The value comes from the opacity leaf, in percent; no colour is involved.
float p_getShadColour(const PaintStroke* s) {
    return s ? p_getLeaf(s->shadowOpacity) : 0;
}
float p_getEmbossLdir(const PaintStroke* s) {
    return s ? p_getLeaf(s->embossLightDir) : 0;
}
float p_getEmbossOffset(const PaintStroke* s) {
    return s ? p_getLeaf(s->embossOffset) : 0;
}
float p_getFillRange(const PaintStroke* s) {
    return s ? p_getLeaf(s->fillRange) : 0;
}
float p_getFillSoftness(const PaintStroke* s) {
    return s ? p_getLeaf(s->fillSoftness) : 0;
}
float p_getBrushPressure(const PaintStroke* s) {
    return s ? p_getLeaf(s->brushPressure) : 0;
}
float p_getBrushJitter(const PaintStroke* s) {
    return s ? p_getLeaf(s->brushJitter) : 0;
}
float p_getBrushDirection(const PaintStroke* s) {
    return s ? p_getLeaf(s->brushDirection) : 0;
}
float p_getBrushRoll(const PaintStroke* s) {
    return s ? p_getLeaf(s->brushRoll) : 0;
}

void p_getGradientStart(const PaintStroke* s, float* x, float* y) {
    *x = p_getLeaf(s->gradientStartX), *y = p_getLeaf(s->gradientStartY);
}
void p_getGradientEnd(const PaintStroke* s, float* x, float* y) {
    *x = p_getLeaf(s->gradientEndX), *y = p_getLeaf(s->gradientEndY);
}

namespace {

// A leaf without a key at the geometry frame reports its current, not yet keyed, value.
float CurrentOrKeyed(const Channel* c) {
    if (!c) return 0;
    // After an edit with auto-key off and no key at this frame, only the current value has
    // changed, and interpolating could return the curve instead. A leaf that has a key here is
    // evaluated as usual.
    if (ChGetKeyIndexFromFrame(c, p_getGeometryFrame()) < 0) return ChGetCurrentValue(c);
    return p_getLeaf(c);
}

} // namespace

void p_getTransCurrentSXYZ(const PaintStroke* s, float* x, float* y, float* z) {
    *x = CurrentOrKeyed(s->transformSx), *y = CurrentOrKeyed(s->transformSy), *z = 0;
}
void p_getTransCurrentRXYZ(const PaintStroke* s, float* x, float* y, float* z) {
    *x = 0, *y = 0, *z = CurrentOrKeyed(s->transformRz);
}

// In mask mode 1 the three colours are replaced by their luma; modes 0 and 2 give them unchanged.
// In other modes, or with a null stroke, the outputs are not written.
void p_getGradientColours(const PaintStroke* s, float out1[4], float out2[4], float out3[4]) {
    if (!s) return;
    if (MaskMode == 0 || MaskMode == 2) {
        p_getColour1(s, out1);
        p_getColour2(s, out2);
        p_getColour3(s, out3);
        return;
    }
    if (MaskMode != 1) return;
    using Getter = void (*)(const PaintStroke*, float[4]);
    const Getter getters[3] = {p_getColour1, p_getColour2, p_getColour3};
    float* outs[3] = {out1, out2, out3};
    const int depth = ClrGetBitPerChnl();
    const float top = depth == 8 ? 255.f : (depth == 12 ? 4095.f : 65535.f);
    for (int i = 0; i < 3; i++) {
        float c[4];
        getters[i](s, c);
        int y, u, v;
        // The conversion works on whole levels, so the fractions are turned into levels first and
        // y is divided by the full level afterwards. u and v are dropped, which leaves a grey.
        IP_RGB_to_YUV_Pixel(p_floatToLevel(c[0]), p_floatToLevel(c[1]), p_floatToLevel(c[2]), &y,
                            &u, &v);
        outs[i][0] = outs[i][1] = outs[i][2] = static_cast<float>(y) / top;
        outs[i][3] = 0;
    }
}

// Only the defaults are set: each takes the value its leaf has at the geometry frame, and no key
// is written.
void p_setCurrentColourCenterToStrokeChannelDefault(PaintStroke* s) {
    if (!s) return;
    for (Channel* c :
         {s->transformCx, s->transformCy, s->colour1R, s->colour1G, s->colour1B, s->colour2R,
          s->colour2G, s->colour2B, s->colour3R, s->colour3G, s->colour3B})
        ChSetDefaultValue(c, p_getLeaf(c));
}

// Does the same for both gradient ends, alphas included, and leaves the other defaults alone.
void p_setCurrentGradientToStrokeChannelDefault(PaintStroke* s) {
    if (!s) return;
    for (Channel* c : {s->gradientStartX, s->gradientStartY, s->gradientEndX, s->gradientEndY,
                       s->gradientStartR, s->gradientStartG, s->gradientStartB, s->gradientStartA,
                       s->gradientEndR, s->gradientEndG, s->gradientEndB, s->gradientEndA})
        ChSetDefaultValue(c, p_getLeaf(c));
}
