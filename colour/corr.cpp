// The correction record: its channel tree, identity defaults, comparison and copies.
#include "colour/corr.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "channel/channel.h"
#include "colour/corrmath.h"
#include "frame/colordepth.h"

namespace {

// Holds one colour correction as a tree of animation channels, with arrays of pointers to the
// tree's leaves so that a value is reached by index and not by name. CorrAllocate makes the tree
// and ends in CorrReset, which gives the curves their keys and the rewiring its neutral order. The
// comparisons and copies work on the same arrays and on the plain settings beside them. The tree
// under root owns the channels, so the arrays are valid only until CorrDispose frees it.
const char* const kGroupNames[4] = {"Master", "Shadows", "Midtones", "Highlights"};
const char* const kParamNames[4] = {"Gain", "Offset", "Contrast", "Gamma"};
const char* const kRowNames[4] = {"All", "Red", "Green", "Blue"};
const char* const kHistRowNames[4] = {"Master", "Red", "Green", "Blue"};
const char* const kHistNames[4] = {"Min_In", "Max_In", "Min_Out", "Max_Out"};

// Default and clip range of each tonal parameter.
struct ParamRange {
    float def, lo, hi;
};
// Indexed like kParamNames. Gain and contrast are percentages that CorrToneFunction multiplies,
// the offset is a percentage of full scale, and gamma stays at 0.01 or above because its
// reciprocal is taken as an exponent.
const ParamRange kParamRanges[4] = {{100, 0, 1000}, {0, -100, 100}, {100, 0, 1000}, {1, 0.01f, 10}};

CorrPointerReader pointerReader = nullptr;

Channel* Add(Channel* father, const char* name) {
    Channel* c = ChAllocate(name);
    ChSetFather(c, father);
    return c;
}

Channel* Leaf(Channel* father, const char* name, float def, float lo, float hi) {
    Channel* c = Add(father, name);
    ChSetValueClipping(c, 1, lo, hi);
    ChSetDefaultValue(c, def);
    c->value = def;
    return c;
}

// The identity curve: keys at (0, 0) and (LMT, LMT) with slope 1, so the hermite segment
// between them is the straight line (automatic slopes would flatten its ends).
void IdentityCurve(Channel* c, float lmt) {
    c->keys.clear();
    for (float x : {0.0f, lmt}) {
        ChannelKeyRecord k{};
        k.frame = x;
        k.value = x;
        k.rightSlope = k.leftSlope = 1;
        c->keys.push_back(k);
    }
    c->keysChanged = 1;
    ChUpdateSlopes(c);
}

// The tolerance is absolute: a difference of 0.00005 counts as equal, one of 0.001 does not. A NaN
// is equal to nothing, not even itself.
bool Near(float a, float b) {
    return std::fabs(a - b) < 1e-4f;
}

// Keys are compared in order by position and value. Slopes and interpolation take no part, unlike
// in the exact SameKeyLists behind the table cache.
bool SameKeys(const Channel* a, const Channel* b) {
    if (a->keys.size() != b->keys.size()) return false;
    for (size_t i = 0; i < a->keys.size(); i++)
        if (!Near(a->keys[i].frame, b->keys[i].frame) || !Near(a->keys[i].value, b->keys[i].value))
            return false;
    return true;
}

bool SameTone(const CorrRecord* a, const CorrRecord* b, int g) {
    for (int p = 0; p < 4; p++)
        for (int r = 0; r < 4; r++)
            if (!Near(a->tone[g][p][r]->value, b->tone[g][p][r]->value)) return false;
    return Near(a->saturation[g]->value, b->saturation[g]->value);
}

bool SamePlain(const CorrPlain& a, const CorrPlain& b) {
    return a.negative == b.negative && a.monochrome == b.monochrome && a.suppress == b.suppress &&
           Near(a.range.e, b.range.e) && Near(a.range.h, b.range.h) && Near(a.range.s, b.range.s) &&
           a.cropOn == b.cropOn && a.cropX1 == b.cropX1 && a.cropY1 == b.cropY1 &&
           a.cropX2 == b.cropX2 && a.cropY2 == b.cropY2 && a.invertMatte == b.invertMatte &&
           a.rewire[0] == b.rewire[0] && a.rewire[1] == b.rewire[1] && a.rewire[2] == b.rewire[2];
}

} // namespace

// A null name becomes an empty one, and the root channel takes the name as cut to the record's
// field. The tree has 88 leaves: 16 tonal values and a saturation in each of four groups (68), 16
// histogram values and 4 curves.
CorrRecord* CorrAllocate(const char* name) {
    CorrRecord* r = new (std::nothrow) CorrRecord{};
    if (!r) return nullptr;
    std::snprintf(r->name, sizeof r->name, "%s", name ? name : "");
    const float lmt = ClrGetLmt();
    r->root = ChAllocate(r->name);
    for (int g = 0; g < 4; g++) {
        Channel* group = Add(r->root, kGroupNames[g]);
        for (int p = 0; p < 4; p++) {
            Channel* param = Add(group, kParamNames[p]);
            const ParamRange& pr = kParamRanges[p];
            for (int c = 0; c < 4; c++)
                r->tone[g][p][c] = Leaf(param, kRowNames[c], pr.def, pr.lo, pr.hi);
        }
        r->saturation[g] = Leaf(group, "Saturation", 100, 0, 1000);
    }
    Channel* hist = Add(r->root, "Histogram");
    for (int c = 0; c < 4; c++) {
        Channel* row = Add(hist, kHistRowNames[c]);
        // Odd k are the two maxima, which default to full scale; even k are the minima, at 0.
        // Input and output ranges then agree and the levels change nothing.
        for (int k = 0; k < 4; k++)
            r->hist[c][k] = Leaf(row, kHistNames[k], k & 1 ? lmt : 0, 0, lmt);
    }
    Channel* curves = Add(r->root, "Curves");
    // The wide clip range leaves curve values practically free; CorrSampleCurves clamps the
    // samples to the levels instead.
    for (int c = 0; c < 4; c++)
        r->curve[c] = Leaf(curves, kHistRowNames[c], 0, -1e6f, 1e6f);
    CorrReset(r);
    return r;
}

// Clears the caller's pointer, so a second call does nothing. The tree goes first because its root
// is reached through the record.
void CorrDispose(CorrRecord** record) {
    if (!record || !*record) return;
    ChDispose(&(*record)->root);
    delete (*record)->cache;
    delete *record;
    *record = nullptr;
}

// The cached tables are left alone: CorrTablesAt compares the parameters with those it built from
// and notices the change itself.
void CorrReset(CorrRecord* r) {
    if (!r) return;
    ChReset(r->root);
    const float lmt = ClrGetLmt();
    // ChReset removes the curve keys too, so the identity keys have to be set after it.
    for (Channel* c : r->curve)
        IdentityCurve(c, lmt);
    r->plain = CorrPlain{};
    // A zeroed rewiring would feed source channel 0 to all three outputs.
    for (int i = 0; i < 3; i++)
        r->plain.rewire[i] = i;
}

// Group numbers run one ahead of the tone index: CORR_GROUP_MIDTONES is 3 and selects g = 2. A
// null record on either side gives 0; a number outside the list runs no test and gives 1.
int CorrCompareCurrentValues(const CorrRecord* a, const CorrRecord* b, int group) {
    if (!a || !b) return 0;
    const bool all = group == CORR_GROUP_ALL;
    for (int g = 0; g < 4; g++)
        if ((all || group == CORR_GROUP_MASTER + g) && !SameTone(a, b, g)) return 0;
    if (all || group == CORR_GROUP_HISTOGRAM)
        for (int c = 0; c < 4; c++)
            for (int k = 0; k < 4; k++)
                if (!Near(a->hist[c][k]->value, b->hist[c][k]->value)) return 0;
    if (all || group == CORR_GROUP_CURVES)
        for (int c = 0; c < 4; c++)
            if (!SameKeys(a->curve[c], b->curve[c])) return 0;
    if ((all || group == CORR_GROUP_PLAIN) && !SamePlain(a->plain, b->plain)) return 0;
    return 1;
}

void CorrCopyCurrentValues(const CorrRecord* source, CorrRecord* destination) {
    if (!source || !destination || source == destination) return;
    ChCopyCurrentValues(source->root, destination->root);
    // A curve lives in its keys, not in a current value. The slopes are updated last, when keys
    // and interpolation are both in place.
    for (int c = 0; c < 4; c++) {
        ChCopyKeys(source->curve[c], destination->curve[c], 0);
        destination->curve[c]->interpolation = source->curve[c]->interpolation;
        destination->curve[c]->keysChanged = 1;
        ChUpdateSlopes(destination->curve[c]);
    }
    destination->plain = source->plain;
    destination->frameWidth = source->frameWidth;
    destination->frameHeight = source->frameHeight;
}

void CorrCopyAll(const CorrRecord* source, CorrRecord* destination) {
    if (!source || !destination || source == destination) return;
    const std::string name = destination->root->name; // the copy takes the source's names
    ChCopyInnarsNoCB(source->root, destination->root);
    destination->root->name = name;
    destination->plain = source->plain;
    destination->frameWidth = source->frameWidth;
    destination->frameHeight = source->frameHeight;
}

// A channel without keys counts as constant and is not evaluated. The curves are left out because
// the frame axis of their keys is a level, not time. A null record gives 1.
int CorrCompareMotionValues(CorrRecord* r, float frameA, float frameB) {
    if (!r) return 1;
    auto same = [&](Channel* c) {
        return c->keys.empty() ||
               Near(ChGetInterpolatedValue(c, frameA), ChGetInterpolatedValue(c, frameB));
    };
    for (int g = 0; g < 4; g++) {
        for (int p = 0; p < 4; p++)
            for (int c = 0; c < 4; c++)
                if (!same(r->tone[g][p][c])) return 0;
        if (!same(r->saturation[g])) return 0;
    }
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 4; k++)
            if (!same(r->hist[c][k])) return 0;
    return 1;
}

// Any nonzero flag is stored as 1, because SamePlain compares the field exactly and would see 1
// and 2 as different settings.
void CorrSetInvertMatte(CorrRecord* record, int flag) {
    if (record) record->plain.invertMatte = flag != 0;
}

void CorrPointerSetFunction(CorrPointerReader reader) {
    pointerReader = reader;
}

CorrPointerReader CorrPointerGetFunction() {
    return pointerReader;
}
