/*
 * Exercises channel trees and keyed curves through the Ch functions, and also reads and writes
 * struct fields directly. One helper builds a single keyed leaf and another a small fixed
 * hierarchy that frees itself, while channels allocated outside that hierarchy are disposed of by
 * the case that made them. Slopes are recomputed on evaluation once keysChanged is set, so several
 * cases that alter keys or easing by hand set it before evaluating again. The two counters at
 * namespace scope are written by callbacks and are zeroed before use.
 */
#include "channel/channel.h"
#include "channel/vectorchannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A leaf with keys (frame, value) and the given interpolation and extrapolation.
Channel* Leaf(std::vector<std::pair<float, float>> keys, int interp = CH_INTERP_HERMITE,
              int extrap = CH_EXTRAP_CONSTANT, const char* name = "v") {
    Channel* c = ChAllocate(name);
    for (auto [f, v] : keys) {
        // ChKey records the channel's current value, so the value must be set before the key.
        // After the loop the current value is that of the last key.
        ChSetValue(c, v);
        // The final 1 lets a key replace one that is already within the spacing tolerance; with 0
        // such a call is refused.
        ChKey(c, f, 1);
    }
    ChSetInterpType(c, interp);
    ChSetExtrapType(c, extrap);
    return c;
}

// The links are made in walk order, because ChSetFather appends. The destructor reaches only what
// still hangs below root, so a test that cuts a channel must attach it again or dispose of it
// itself.
struct Tree {
    // root { a { b, c }, d }
    Tree() {
        root = ChAllocate("root");
        a = ChAllocate("a");
        b = ChAllocate("b");
        c = ChAllocate("c");
        d = ChAllocate("d");
        ChSetFather(a, root);
        ChSetFather(b, a);
        ChSetFather(c, a);
        ChSetFather(d, root);
    }
    ~Tree() { ChDispose(&root); }
    Channel *root, *a, *b, *c, *d;
};

TEST(ChannelTree, WalkNamesAndFullNames) {
    Tree t;
    std::string order;
    std::vector<int> depths;
    int depth = 0;
    // The depth starts at 0 for the root and is adjusted by each ChGetNext call, so the same
    // variable has to be passed through the whole walk.
    for (Channel* n = t.root; n; n = ChGetNext(t.root, n, &depth)) {
        order += n->name + " ";
        depths.push_back(depth);
    }
    EXPECT_EQ(order, "root a b c d ");
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 2, 1}));
    int dummy = 0;
    EXPECT_EQ(ChGetNext(t.b, t.b, &dummy), nullptr); // a leaf's walk ends at once
    EXPECT_EQ(ChGetNext(t.a, t.c, &dummy), nullptr); // never leaves the subtree
    char full[CH_FULL_NAME_SIZE];
    EXPECT_STREQ(ChGetFullName(t.b, t.root, full), "a/b");
    EXPECT_STREQ(ChGetFullName(t.b, nullptr, full), "root/a/b");
    EXPECT_STREQ(ChGetFullName(nullptr, t.root, full), "");
    // A path is spelled from below the given root, so b is "a/b" and plain "b" finds nothing. The
    // root alone answers to its own name.
    EXPECT_EQ(ChGetFromFullName(t.root, "a/b"), t.b);
    EXPECT_EQ(ChGetFromFullName(t.root, "root"), t.root);
    EXPECT_EQ(ChGetFromFullName(t.root, "b"), nullptr);
    EXPECT_EQ(ChGetFromFullName(t.root, ""), nullptr);
    EXPECT_EQ(ChGetByName(t.root, "c"), t.c);
    // Only b, c and d count, as a is a group. Asked about a leaf itself, the function gives 0.
    EXPECT_EQ(ChGetLeafNumber(t.root), 3);
    EXPECT_EQ(ChGetLeafNumber(t.b), 0);
    ChCutChildFromParent(t.a);
    EXPECT_EQ(t.root->child, t.d);
    EXPECT_EQ(t.a->father, nullptr);
    // Cutting leaves the brother pointer as it was, here at d. Without this line, appending a
    // behind d would make the two point at each other, and the search for the end of the list
    // would never finish.
    t.a->brother = nullptr;
    ChSetFather(t.a, t.root); // appended last
    EXPECT_EQ(t.d->brother, t.a);
}

// Children are appended after the remembered last child: the order stays right whichever child
// was cut before, the list was cleared, or a child was disposed.
TEST(ChannelTree, AppendsFollowCutsClearsAndDisposals) {
    // Reads the list through the brother links alone, so it shows the real order whatever
    // lastChild says.
    auto names = [](const Channel* father) {
        std::string s;
        for (const Channel* k = ChGetChild(father); k; k = ChGetBrother(k))
            s += k->name;
        return s;
    };
    Channel* root = ChAllocate("root");
    Channel* kids[6];
    for (int i = 0; i < 6; ++i) {
        kids[i] = ChAllocate(std::string(1, char('a' + i)).c_str());
        if (i < 3) ChSetFather(kids[i], root);
    }
    EXPECT_EQ(names(root), "abc");
    // With c gone the record of the last child falls back to b, and d must land behind it.
    ChCutChildFromParent(kids[2]); // the last one
    kids[2]->brother = nullptr;
    ChSetFather(kids[3], root);
    EXPECT_EQ(names(root), "abd");
    // The cut channel still points at d, so its brother is cleared before anything else is done
    // with it. The last child is untouched by a cut in the middle.
    ChCutChildFromParent(kids[1]); // one in the middle
    kids[1]->brother = nullptr;
    ChSetFather(kids[4], root);
    EXPECT_EQ(names(root), "ade");
    Channel* e = kids[4];
    ChDispose(&e); // the last one disposed
    ChSetFather(kids[2], root);
    EXPECT_EQ(names(root), "adc");
    // ChCutLink frees nothing: a, d and c become separate roots, and the loop at the end disposes
    // of them along with b, which was cut earlier. Only f still belongs to root.
    ChCutLink(root); // the list cleared
    ChSetFather(kids[5], root);
    EXPECT_EQ(names(root), "f");
    for (Channel* k : {kids[0], kids[1], kids[2], kids[3]})
        ChDispose(&k);
    ChDispose(&root);
}

// Each call must take a null channel, returning a neutral result or doing nothing, so that callers
// can pass on a failed lookup unchecked.
TEST(ChannelTree, NullChannelsAreHarmless) {
    Channel* none = nullptr;
    EXPECT_EQ(ChGetInterpolatedValue(none, 3), 0);
    EXPECT_EQ(ChKey(none, 1, 1), 0);
    EXPECT_EQ(ChGetInterpType(none), CH_INTERP_HERMITE);
    EXPECT_EQ(ChGetSize(none), 0);
    ChSetValue(none, 1);
    ChDispose(&none);
    ChOffset(none, 1, 1);
    EXPECT_EQ(ChCopy(none), nullptr);
}

TEST(ChannelTree, ClippingIsInheritedFromTheGroup) {
    Tree t;
    ChSetValueClipping(t.a, 1, 0, 1);
    ChSetValue(t.b, 5);
    // The leaf has no range of its own, so 5 is held to the 0 to 1 range of its father a.
    EXPECT_EQ(ChGetCurrentValue(t.b), 1);
    ChSetDefaultValue(t.b, 5);
    ChResetToDefault(t.b);
    EXPECT_EQ(ChGetCurrentValue(t.b), 5); // the default is not clipped
    ChSetValueClipping(t.b, 1, -2, -1);   // the leaf's own range wins
    EXPECT_EQ(ChClipValue(t.b, 0), -1);
    // The range on a does not reach d, which hangs beside it under root.
    EXPECT_EQ(ChClipValue(t.d, 7), 7);
    ChSetFrameClipping(t.root, 1, 0, 100);
    EXPECT_EQ(ChClipFrame(t.c, 150), 100);
    EXPECT_EQ(ChClipFrame(t.c, -1), 0);
}

TEST(ChannelTree, ChangeBitsAndFlags) {
    Tree t;
    ChSetValue(t.b, 2);
    // A change sets all bits. Reading with mask 1 clears bit 1 only, so the second read gives 0
    // while a reader using mask 2 still sees the change.
    EXPECT_EQ(ChCheckChanged(t.root, 1), 1);
    EXPECT_EQ(ChCheckChanged(t.root, 1), 0);
    EXPECT_EQ(ChCheckChanged(t.b, 2), 2); // other bits stay set
    ChCheckChanged(t.b, ~0);
    ChSetValue(t.b, 2); // no change, no bits
    EXPECT_EQ(ChCheckChanged(t.b, ~0), 0);
    ChSetCollapsed(t.a, 1);
    ChSetCollapsed(t.b, 1); // leaves carry no collapse
    // Only ancestors are looked at: a is itself collapsed but still shown, whereas b lies inside
    // it.
    EXPECT_FALSE(ChIsCollapsed(t.a));
    EXPECT_TRUE(ChIsCollapsed(t.b));
    EXPECT_EQ(ChGetCollapsed(t.b), 0);
    ChSetHidden(t.a, 1);
    EXPECT_TRUE(ChIsHidden(t.c));
    EXPECT_FALSE(ChIsHidden(t.d));
    // The set mask is applied before the clear mask, so bit 2, present in both, ends up cleared: 6
    // without 2 leaves 4.
    ChSetFlags(t.root, 6, 2);
    EXPECT_EQ(t.c->flags, 4u);
}

TEST(ChannelTree, InterpolationLabels) {
    Tree t;
    EXPECT_EQ(ChGetInterpType(t.a), CH_INTERP_HERMITE);
    ChSetInterpType(t.a, CH_INTERP_LINEAR);
    EXPECT_EQ(ChGetInterpType(t.a), CH_INTERP_HERMITE); // groups keep theirs
    EXPECT_EQ(ChGetInterpType(t.b), CH_INTERP_LINEAR);
    // A negative label stands both for no selected leaf and for a mixture, as the two checks
    // against -1 here show.
    EXPECT_EQ(ChGetInterpTypeLabel(t.root), -1); // nothing selected
    ChSetSelected(t.b, 1);
    EXPECT_EQ(ChGetInterpTypeLabel(t.root), CH_INTERP_LINEAR);
    ChSetSelected(t.d, 1); // hermite
    EXPECT_EQ(ChGetInterpTypeLabel(t.root), -1);
    // Only b and d are selected, so c keeps constant extrapolation and the label sees a single
    // kind.
    ChSetExtrapTypeSelected(t.root, CH_EXTRAP_CYCLE);
    EXPECT_EQ(ChGetExtrapTypeLabel(t.root), CH_EXTRAP_CYCLE);
    EXPECT_EQ(ChGetExtrapType(t.c), CH_EXTRAP_CONSTANT);
}

int updates = 0;
int CountUpdate(Channel*, float) {
    return ++updates;
}

TEST(ChannelTree, CopiesAndCallbacks) {
    Tree t;
    ChSetValue(t.b, 1);
    ChKey(t.b, 0, 0);
    ChSetValue(t.b, 4);
    ChKey(t.b, 10, 0);
    // The callback sits on c alone, so the copy shows both paths: c is handed to the callback, and
    // b, having none, gets the default motion.
    ChSetUpdateCallback(t.c, CountUpdate, nullptr);
    Channel* copy = ChCopy(t.root);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(ChCompareChannels(copy, t.root));
    EXPECT_EQ(ChGetByName(copy, "c")->updateCallback, CountUpdate);
    updates = 0;
    ChCallUpdateCallback(copy, 5); // c calls back; b is brought to the frame
    EXPECT_EQ(updates, 1);
    // Frame 5 is halfway between the keys (0, 1) and (10, 4), and the eased curve is symmetric, so
    // the value is 1 + 3 / 2 = 2.5.
    EXPECT_NEAR(ChGetCurrentValue(ChGetByName(copy, "b")), 2.5f, 1e-5);
    ChKey(ChGetByName(copy, "b"), 20, 0);
    EXPECT_FALSE(ChCompareChannels(copy, t.root));
    // Copying into an existing tree replaces the key list, which drops the extra key at frame 20
    // and makes the two equal again.
    ChCopyInnarsNoCB(t.root, copy);
    EXPECT_TRUE(ChCompareChannels(copy, t.root));
    ChReset(copy);
    EXPECT_EQ(ChGetSize(copy), 0);
    EXPECT_EQ(ChGetCurrentValue(ChGetByName(copy, "b")), 0);
    ChDispose(&copy);
}

// Evaluation of each interpolation and extrapolation at chosen frames.
TEST(ChannelKeys, EvaluationTable) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> keys;
        int interp, extrap, ease;
        std::vector<std::pair<float, float>> expect; // frame, value
    };
    // Cycling repeats the 10 frame span, so 15 and 1000005 both map to 5, yet 20 gives the last
    // value and -10 the first. Under constant interpolation, linear extrapolation stays flat. The
    // eased curve is 3t² - 2t³: at frame 1, t is 0.1, giving 0.03 - 0.002 = 0.028 of the rise of
    // 10, or 0.28.
    const Case cases[] = {
        {"single key, constant",
         {{5, 3}},
         CH_INTERP_HERMITE,
         CH_EXTRAP_CONSTANT,
         1,
         {{-100, 3}, {5, 3}, {100, 3}}},
        {"single key, linear extrapolation",
         {{5, 3}},
         CH_INTERP_LINEAR,
         CH_EXTRAP_LINEAR,
         1,
         {{-100, 3}, {100, 3}}},
        {"linear between and cycling",
         {{0, 0}, {10, 10}},
         CH_INTERP_LINEAR,
         CH_EXTRAP_CYCLE,
         1,
         {{15, 5}, {-5, 5}, {10, 10}, {20, 10}, {-10, 0}, {1000005, 5}}},
        {"linear extrapolation",
         {{0, 0}, {10, 10}},
         CH_INTERP_LINEAR,
         CH_EXTRAP_LINEAR,
         1,
         {{-5, -5}, {12, 12}}},
        {"constant interpolation",
         {{0, 1}, {10, 2}, {20, 3}},
         CH_INTERP_CONSTANT,
         CH_EXTRAP_LINEAR,
         1,
         {{9.9f, 1}, {10, 2}, {25, 3}, {-3, 1}}},
        {"hermite eased",
         {{0, 0}, {10, 10}},
         CH_INTERP_HERMITE,
         CH_EXTRAP_CONSTANT,
         1,
         {{5, 5}, {1, 0.28f}, {9, 9.72f}}},
        {"hermite not eased is the line",
         {{0, 0}, {10, 10}},
         CH_INTERP_HERMITE,
         CH_EXTRAP_LINEAR,
         0,
         {{1, 1}, {5, 5}, {9, 9}, {15, 15}, {-2, -2}}},
        {"on a key within a thousandth",
         {{0, 0}, {10, 7}, {20, 0}},
         CH_INTERP_LINEAR,
         CH_EXTRAP_CONSTANT,
         1,
         {{9.9995f, 7}, {10.0005f, 7}}},
    };
    for (const Case& c : cases) {
        Channel* ch = Leaf(c.keys, c.interp, c.extrap);
        // Easing is chosen before the first evaluation, so the slopes are computed with it from
        // the start.
        ChSetEaseInOut(ch, c.ease);
        for (auto [f, v] : c.expect)
            EXPECT_NEAR(ChGetInterpolatedValue(ch, f), v, 1e-4) << c.name << " at " << f;
        ChDispose(&ch);
    }
}

TEST(ChannelKeys, SlopesOfEaseAndBrokenKeys) {
    Channel* c = Leaf({{0, 0}, {10, 10}});
    // The result is ignored: the call is made to have the slopes computed before they are read
    // from the key.
    ChGetInterpolatedValue(c, 5);
    EXPECT_EQ(ChGetKeyFromIndex(c, 0)->rightSlope, 0);
    ChSetEaseInOut(c, 0);
    // ChSetEaseInOut stores the flag without marking the keys, so they are marked here to have the
    // slopes computed anew.
    c->keysChanged = 1;
    ChGetInterpolatedValue(c, 5);
    EXPECT_EQ(ChGetKeyFromIndex(c, 1)->rightSlope, 1);
    // A broken key arrives with its left slope.
    ChannelKeyRecord* k1 = ChGetKeyFromIndex(c, 1);
    // With the automatic flags off, the recomputation leaves the slopes set by hand alone. The
    // broken flag lets the two sides differ.
    k1->rightAutomatic = k1->leftAutomatic = 0;
    k1->broken = 1;
    k1->leftSlope = 0;
    k1->rightSlope = 5;
    c->keysChanged = 1;
    // With slope 5 on arrival the value 0.01 frames before the key would be near 9.95, outside the
    // tolerance. Only the left slope of 0 brings it this close to 10.
    EXPECT_NEAR(ChGetInterpolatedValue(c, 9.99f), 10, 0.01); // flat arrival
    ChSetExtrapType(c, CH_EXTRAP_LINEAR);
    // Two frames past the key at slope 5 add 10 to its value of 10.
    EXPECT_NEAR(ChGetInterpolatedValue(c, 12), 20, 1e-4); // leaves with the right slope
    ChDispose(&c);
}

TEST(ChannelKeys, KeyingAndRemoval) {
    Channel* c = Leaf({{10, 1}, {20, 2}});
    ChSetValue(c, 5);
    // The key at 10 is only 0.001 away, so an unforced key is refused. The forced one takes over
    // that key, moving its frame as well as its value.
    EXPECT_FALSE(ChKey(c, 10.001f, 0));
    EXPECT_TRUE(ChKey(c, 10.001f, 1));
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(c, 0)->frame, 10.001f);
    EXPECT_EQ(ChGetKeyFromIndex(c, 0)->value, 5);
    EXPECT_TRUE(ChKey(c, 19.999f, 0)); // only the key before is tested for nearness
    EXPECT_EQ(ChGetSize(c), 3);
    EXPECT_EQ(ChGetLastModifiedKey(c), 1);
    float f;
    EXPECT_TRUE(ChNextKey(c, 15, &f));
    EXPECT_FLOAT_EQ(f, 19.999f);
    // The search is strict: a key exactly on the given frame is not its own successor, nor its own
    // predecessor in the check below.
    EXPECT_FALSE(ChNextKey(c, 20, &f));
    EXPECT_TRUE(ChPreviousKey(c, 10.001f, &f) == 0);
    // Removal matches within a small tolerance: 20.0005 finds the key at 20, while 30 has no key
    // near it.
    EXPECT_TRUE(ChRemoveKey(c, 20.0005f));
    EXPECT_FALSE(ChRemoveKey(c, 30));
    ChRemoveKey(c, 10.001f);
    ChRemoveKey(c, 19.999f);
    EXPECT_EQ(ChGetSize(c), 0);
    // The stored value is still 5, because setting a range does not touch it. The clipping happens
    // when the channel is evaluated.
    ChSetValueClipping(c, 1, 0, 1);
    EXPECT_EQ(ChGetInterpolatedValue(c, 3), 1); // no keys: the value, clipped
    ChDispose(&c);
}

TEST(ChannelKeys, SequentialAndRandomEvaluationAgree) {
    std::vector<std::pair<float, float>> keys;
    for (int i = 0; i < 500; ++i)
        keys.push_back({i * 1.5f, std::sin(i * 0.3f) * 10});
    Channel* c = Leaf(keys);
    // A separate copy is used for the backward pass, so nothing left behind in c by the forward
    // pass can influence it.
    Channel* d = ChCopy(c);
    std::vector<float> forward;
    for (float f = -2; f < 760; f += 0.37f)
        forward.push_back(ChGetInterpolatedValue(c, f));
    size_t i = forward.size();
    for (float f = -2; f < 760; f += 0.37f)
        (void)f;
    std::vector<float> frames;
    // The same repeated float addition as in the first pass is needed: it gives identical frames,
    // so index j picks out the matching result and exact equality can be asked for.
    for (float f = -2; f < 760; f += 0.37f)
        frames.push_back(f);
    // Testing before decrementing lets the unsigned index reach 0 inside the loop without
    // wrapping.
    for (size_t j = frames.size(); j-- > 0;)
        EXPECT_EQ(ChGetInterpolatedValue(d, frames[j]), forward[j]) << frames[j];
    EXPECT_EQ(i, frames.size());
    ChDispose(&c);
    ChDispose(&d);
}

TEST(ChannelKeys, CycleWithKeysOnOneFrameDoesNotLoop) {
    Channel* c = Leaf({{5, 1}});
    // The duplicate is pushed straight into the list, since ChKey keeps keys apart. Both keys sit
    // on frame 5, so the cycle has length 0 and wrapping by it could make no progress.
    c->keys.push_back(c->keys[0]);
    c->keys[1].value = 2;
    ChSetExtrapType(c, CH_EXTRAP_CYCLE);
    EXPECT_EQ(ChGetInterpolatedValue(c, 1e9f), 2); // period 0: constant
    EXPECT_EQ(ChGetInterpolatedValue(c, -1e9f), 1);
    ChDispose(&c);
}

TEST(ChannelKeys, Ranges) {
    Tree t;
    Channel* b = t.b;
    for (auto [f, v] : std::vector<std::pair<float, float>>{{0, 0}, {10, 10}, {20, 0}}) {
        ChSetValue(b, v);
        ChKey(b, f, 0);
    }
    ChSetValue(t.d, 3);
    ChKey(t.d, -5, 0);
    float first = 0, last = 0, lo, hi;
    EXPECT_TRUE(ChFrameRange(t.root, &first, &last, 0, 0));
    EXPECT_EQ(first, -5);
    EXPECT_EQ(last, 20);
    // The range found for the subtree is also stored on the group, not only returned for the root.
    EXPECT_EQ(t.a->lastKeyFrame, 20);
    EXPECT_FALSE(ChFrameRange(t.root, &first, &last, 1, 0)); // nothing selected
    ChSetCollapsed(t.a, 1);
    // The last argument leaves out channels inside collapsed groups, so only the key of d at -5
    // remains.
    EXPECT_TRUE(ChFrameRange(t.root, &first, &last, 0, 1));
    EXPECT_EQ(last, -5);
    // The hermite curve overshoots between keys 0, 10 and -> 20 with slopes 0, 0, ...
    ChSetEaseInOut(b, 0);
    EXPECT_TRUE(ChValueRange(b, &lo, &hi, 0, 0));
    EXPECT_NEAR(lo, 0, 1e-5);
    EXPECT_NEAR(hi, 10, 1e-5);
    ChKeySetValue(ChGetKeyFromIndex(b, 2), 10);
    // ChKeySetValue is given the key alone, so the channel is marked by hand for its slopes to
    // follow the new value.
    b->keysChanged = 1; // keys 0,0 10,10 20,10: the automatic slopes overshoot after 10
    EXPECT_TRUE(ChValueRange(b, &lo, &hi, 0, 0));
    EXPECT_GT(hi, 10.1f);
    // The bound lies below the peak of the curve, so the reported maximum must be the bound
    // itself.
    ChSetValueClipping(b, 1, 0, 10.05f);
    EXPECT_TRUE(ChValueRange(b, &lo, &hi, 0, 0));
    EXPECT_EQ(hi, 10.05f);
}

TEST(ChannelEdit, MovesRespectSpacingAndLocks) {
    Channel* c = Leaf({{0, 0}, {10, 1}, {20, 2}});
    ChMoveKey(c, 1, 25, 5);
    // Frame 25 would pass the next key at 20, so the key stops 0.002 short of it. Moving to -3
    // stops the same distance after the key at 0.
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(c, 1)->frame, 19.998f);
    ChMoveKey(c, 1, -3, 5);
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(c, 1)->frame, 0.002f);
    ChGetKeyFromIndex(c, 1)->frameLock = 1;
    ChMoveKey(c, 1, 12, 7);
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(c, 1)->frame, 0.002f);
    EXPECT_EQ(ChGetKeyFromIndex(c, 1)->value, 7);
    ChGetKeyFromIndex(c, 1)->valueLock = 1;
    // Index 0 serves as a marker: with both locks on, the move changes nothing, so the last
    // modified key must not become 1.
    ChSetLastModifiedKey(c, 0);
    ChMoveKey(c, 1, 12, 9);
    EXPECT_EQ(ChGetKeyFromIndex(c, 1)->value, 7);
    EXPECT_EQ(ChGetLastModifiedKey(c), 0);
    ChMoveKey(c, 7, 1, 1); // no such key
    ChDispose(&c);
}

TEST(ChannelEdit, OffsetRestoresSpacing) {
    Channel* c = Leaf({{0, 0}, {3, 1}});
    ChGetKeyFromIndex(c, 1)->frameLock = 1;
    ChOffset(c, 5, 1);
    // Shifted by 5, the first key would land beyond the locked key at 3, so it is pushed back to
    // 0.002 before it. Its value still moves.
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(c, 0)->frame, 2.998f);
    EXPECT_EQ(ChGetKeyFromIndex(c, 0)->value, 1);
    EXPECT_EQ(ChGetKeyFromIndex(c, 1)->frame, 3);
    ChDispose(&c);
    // Keys moved past a frame-locked key are never left out of frame order.
    Channel* d = Leaf({{0, 0}, {1, 1}, {3, 3}});
    d->keys[2].frameLock = 1;
    ChOffset(d, 5, 0);
    EXPECT_LT(d->keys[0].frame, d->keys[1].frame);
    EXPECT_LT(d->keys[1].frame, d->keys[2].frame);
    EXPECT_EQ(ChGetKeyFromFrame(d, 3)->value, 3); // the locked key kept its frame
    ChDispose(&d);
}

TEST(ChannelEdit, ScalingTable) {
    struct Case {
        const char* name;
        float pivot, factor;
        bool clip;
        float expectLast;
    };
    // The squeeze by 0.001 would leave a span of 0.1 frames and is refused outright, as is a
    // factor of -1. About pivot 100 the last key is the fixed point.
    const Case cases[] = {
        {"doubles", 0, 2, false, 200},
        {"limited by frame clipping", 0, 2, true, 150},
        {"squeezed below half a frame", 0, 0.001f, false, 100},
        {"not positive", 0, -1, false, 100},
        {"about a pivot", 100, 0.5f, false, 100},
    };
    for (const Case& c : cases) {
        Channel* ch = Leaf({{0, 0}, {100, 1}});
        if (c.clip) ChSetFrameClipping(ch, 1, 0, 150);
        ChScaleFrames(ch, c.pivot, c.factor);
        EXPECT_FLOAT_EQ(ch->keys.back().frame, c.expectLast) << c.name;
        ChDispose(&ch);
    }
    Channel* v = Leaf({{0, 1.5f}, {1, -1.5f}, {2, 0.4f}});
    v->keys[0].rightAutomatic = 0;
    v->keys[0].rightSlope = 2;
    // Halves round away from zero: 1.5 becomes 2 and -1.5 becomes -2.
    ChScaleTruncateValues(v, 1);
    EXPECT_EQ(v->keys[0].value, 2);
    EXPECT_EQ(v->keys[1].value, -2);
    EXPECT_EQ(v->keys[2].value, 0);
    // Values scale about pivot 1, so -2 becomes 1 + (-3 * 3) = -8. The hand-set slope is
    // multiplied by the factor alone, from 2 to 6.
    ChScaleValues(v, 1, 3);
    EXPECT_EQ(v->keys[1].value, -8);
    EXPECT_EQ(v->keys[0].rightSlope, 6);
    ChScaleTruncateFrames(v, 0.1f); // 0, 0.1, 0.2 all round to 0: spacing is restored
    EXPECT_LT(v->keys[0].frame, v->keys[1].frame);
    EXPECT_LT(v->keys[1].frame, v->keys[2].frame);
    ChDispose(&v);
}

TEST(ChannelEdit, ProportionalMove) {
    std::vector<std::pair<float, float>> keys;
    for (int i = 0; i <= 8; ++i)
        keys.push_back({i * 5.0f, 0});
    Channel* c = Leaf(keys);
    // The keys are 5 frames apart and the reach is 10 frames, so direct neighbours move by half
    // and those at the edge of the reach by nothing.
    ChPropMoveKey(c, 4, 1, 10, 1, 0);
    EXPECT_EQ(c->keys[4].value, 1);
    EXPECT_NEAR(c->keys[3].value, 0.5f, 1e-6);
    EXPECT_NEAR(c->keys[5].value, 0.5f, 1e-6);
    EXPECT_NEAR(c->keys[2].value, 0, 1e-6);
    EXPECT_EQ(c->keys[1].value, 0);
    ChPropMoveKey(c, 4, 2, 10, 0, 0); // same gesture: from the snapshot
    EXPECT_NEAR(c->keys[3].value, 1, 1e-6);
    ChPropMoveKey(c, 0, 0, 0, 0, 1);
    ChDispose(&c);
}

// Each removal appends index + 1 as a decimal digit, so index 0 stays visible and the order can be
// read: removing index 1 and then 0 would give 21.
int removedIndexes = 0;
int CountRemoved(Channel*, int reason, int index, float) {
    if (reason == CH_REASON_REMOVED) removedIndexes = removedIndexes * 10 + index + 1;
    return 0;
}

TEST(ChannelEdit, BoxRemovalReverseAndCopy) {
    Channel* c = Leaf({{0, 0}, {10, 5}, {20, 5}, {30, 0}});
    c->keys[2].deleteLock = 1;
    ChSetPrivateCallback(c, CountRemoved, nullptr);
    removedIndexes = 0;
    // The box covers frames 5 to 35 and values 4 to 6. The keys at 10 and 20 lie in it, but the
    // one at 20 is delete-locked, and the key at 30 has value 0.
    EXPECT_TRUE(ChRemoveKeys(c, 5, 4, 35, 6, 0));
    EXPECT_EQ(ChGetSize(c), 3);
    EXPECT_EQ(removedIndexes, 2); // the key at index 1
    // Frames are mirrored within the key range, so the locked key goes from 20 to 10 and takes its
    // lock with it.
    ChInverse(c);
    EXPECT_EQ(c->keys[0].frame, 0);
    EXPECT_EQ(c->keys[0].value, 0);
    EXPECT_EQ(c->keys[1].frame, 10);
    EXPECT_TRUE(c->keys[1].deleteLock);
    Channel* d = ChAllocate("d");
    ChCopyKeys(c, d, 1);
    EXPECT_EQ(d->keys[0].frame, 30);
    ChCopyCurrentValues(c, d);
    EXPECT_TRUE(ChCompareCurrentValues(c, d));
    ChDispose(&c);
    ChDispose(&d);
}

TEST(VectorChannel, ComponentsByPosition) {
    Channel* v = ChVectorAllocate("position");
    EXPECT_STREQ(ChGetName(ChVectorGetZ(v)), "z");
    const float p[3] = {1, 2, 3};
    ChVectorSetValue(v, p);
    ChKey(v, 0, 0);
    const float q[3] = {3, 4, 5};
    ChVectorSetValue(v, q);
    ChKey(v, 10, 0);
    ChSetInterpType(v, CH_INTERP_LINEAR);
    float out[3];
    // Component z runs from 3 to 5 over ten frames, so frame 5 gives 4. Evaluating does not alter
    // the current values, which the next read confirms.
    ChVectorGetInterpolatedValue(v, out, 5);
    EXPECT_FLOAT_EQ(out[2], 4);
    ChVectorGetCurrentValue(v, out);
    EXPECT_EQ(out[0], 3);
    float untouched[3] = {9, 9, 9};
    // A component is a leaf without components of its own, so the output array must be left as it
    // was.
    ChVectorGetCurrentValue(ChVectorGetX(v), untouched);
    EXPECT_EQ(untouched[0], 9);
    Channel* v2 = ChVector2Allocate("xy");
    EXPECT_EQ(ChVectorGetZ(v2), nullptr);
    ChVector2SetValue(v2, 7, 8);
    float x = 0, y = 0;
    ChVector2GetCurrentValue(v2, &x, &y);
    EXPECT_EQ(y, 8);
    ChDispose(&v);
    ChDispose(&v2);
}

} // namespace

namespace {

TEST(ChannelTree, DumpReport) {
    Tree t;
    ChSetValue(t.b, 1.5f);
    ChKey(t.b, 4, 0);
    ChUpdateMinMax(t.root);
    // ChDump prints to standard output, so the capture has to be started before the call.
    testing::internal::CaptureStdout();
    ChDump(t.a);
    std::string out = testing::internal::GetCapturedStdout();
    // Cutting at the start of b's block isolates the group's. Its Min and Max are the key frames
    // passed up from b by ChUpdateMinMax, while Size is 0 because a holds no keys itself.
    EXPECT_EQ(out.substr(0, out.find("\nName: b")),
              "\nName: a\nFull name: root/a\n Father: root\n Value: 0\n Min: 4\n Max: 4\n"
              " Size: 0\n");
    EXPECT_NE(out.find("\nName: b\nFull name: root/a/b\n Father: a\n Value: 1.5\n Min: 4\n"
                       " Max: 4\n Size: 1\n"),
              std::string::npos);
}

} // namespace
