// The correction record: its tree, identity defaults, comparison by group, copies and the
// motion comparison.
#include "colour/corr.h"

#include <gtest/gtest.h>

#include <string>

#include "channel/channel.h"
#include "ip/iptest.h"

namespace {

// Checks the correction record through its public functions: the shape and defaults of the tree,
// comparing and copying by group, and the comparison of animated values between frames. Leaves
// follows the child and brother links and counts the channels without children, so one number
// stands for the tree's shape. Each test sets the program depth before it makes a record, because
// CorrAllocate takes defaults and clip ranges from the depth at that moment.
int Leaves(const Channel* c) {
    if (!c->child) return 1;
    int n = 0;
    for (const Channel* k = c->child; k; k = k->brother)
        n += Leaves(k);
    return n;
}

TEST(CorrRecord, TreeAndDefaults) {
    ProgramDepth depth(12);
    CorrRecord* r = CorrAllocate("CompositorFront");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "CompositorFront");
    EXPECT_EQ(r->root->name, "CompositorFront");
    EXPECT_EQ(Leaves(r->root), 88);
    EXPECT_EQ(ChGetFromFullName(r->root, "Midtones/Gamma/Blue"), r->tone[2][3][3])
        << "names as the channel editor shows them";
    // Full scale at 12 bits is 4095, so this also shows that the depth reached the defaults.
    EXPECT_EQ(r->hist[0][CORR_MAX_IN]->value, 4095);
    EXPECT_EQ(r->curve[2]->keys.size(), 2u);
    EXPECT_EQ(r->plain.rewire[2], 2);
    // Values are clipped to their ranges.
    ChSetValue(r->tone[0][CORR_GAMMA][0], 50);
    EXPECT_EQ(r->tone[0][CORR_GAMMA][0]->value, 10);
    CorrDispose(&r);
    EXPECT_EQ(r, nullptr);
    // An over-long name is cut to the record's name field, not written past it.
    const std::string longName(300, 'n');
    r = CorrAllocate(longName.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->name), longName.substr(0, CORR_NAME_SIZE - 1));
    CorrDispose(&r);
}

TEST(CorrRecord, CompareAndCopyByGroup) {
    ProgramDepth depth(8);
    CorrRecord* a = CorrAllocate("a");
    CorrRecord* b = CorrAllocate("b");
    EXPECT_EQ(CorrCompareCurrentValues(a, b, CORR_GROUP_ALL), 1);
    // A change and the group that has to notice it. The lambdas capture nothing, so they convert
    // to the plain function pointer.
    struct Case {
        const char* what;
        void (*change)(CorrRecord*);
        int group;
    } cases[] = {
        {"master gain", [](CorrRecord* r) { ChSetValue(r->tone[0][0][1], 120); },
         CORR_GROUP_MASTER},
        {"shadow sat", [](CorrRecord* r) { ChSetValue(r->saturation[1], 50); }, CORR_GROUP_SHADOWS},
        {"highlights", [](CorrRecord* r) { ChSetValue(r->tone[3][3][0], 2); },
         CORR_GROUP_HIGHLIGHTS},
        {"histogram", [](CorrRecord* r) { ChSetValue(r->hist[3][0], 9); }, CORR_GROUP_HISTOGRAM},
        {"curve key", [](CorrRecord* r) { r->curve[1]->keys[1].value = 200; }, CORR_GROUP_CURVES},
        {"negative", [](CorrRecord* r) { r->plain.negative = 1; }, CORR_GROUP_PLAIN},
        {"rewire", [](CorrRecord* r) { r->plain.rewire[1] = 0; }, CORR_GROUP_PLAIN},
    };
    for (const Case& c : cases) {
        CorrReset(b);
        c.change(b);
        EXPECT_EQ(CorrCompareCurrentValues(a, b, c.group), 0) << c.what;
        EXPECT_EQ(CorrCompareCurrentValues(a, b, CORR_GROUP_ALL), 0) << c.what;
        // A group the change must leave equal: the midtones, unless the case itself is about them.
        const int other = c.group == CORR_GROUP_MIDTONES ? CORR_GROUP_MASTER : CORR_GROUP_MIDTONES;
        EXPECT_EQ(CorrCompareCurrentValues(a, b, other), 1) << c.what;
        // Copying the changed record over the other must make the two equal again. Resetting a
        // afterwards, and b at the top of the loop, starts each case from two identity records.
        CorrCopyCurrentValues(b, a);
        EXPECT_EQ(CorrCompareCurrentValues(a, b, CORR_GROUP_ALL), 1) << c.what;
        CorrReset(a);
    }
    // Within the tolerance counts as equal.
    ChSetValue(b->tone[0][0][0], 100.00005f);
    // The value is about 0.00005 from the default 100, under the tolerance of 0.0001. Only the
    // master group is compared, since b still carries the rewiring of the last case.
    EXPECT_EQ(CorrCompareCurrentValues(a, b, CORR_GROUP_MASTER), 1);
    EXPECT_STREQ(a->name, "a") << "the copy keeps the name";
    CorrDispose(&a);
    CorrDispose(&b);
}

TEST(CorrRecord, MotionValuesAndFullCopy) {
    ProgramDepth depth(8);
    CorrRecord* r = CorrAllocate("m");
    EXPECT_EQ(CorrCompareMotionValues(r, 1, 50), 1);
    Channel* gain = r->tone[0][0][0];
    ChSetValue(gain, 100);
    ChKey(gain, 1, 1);
    ChSetValue(gain, 200);
    ChKey(gain, 10, 1);
    // Between the keys at frame 1 (100) and frame 10 (200) the gain is moving, so frames 1 and 5
    // differ.
    EXPECT_EQ(CorrCompareMotionValues(r, 1, 5), 0);
    EXPECT_EQ(CorrCompareMotionValues(r, 10, 20), 1) << "constant after the last key";
    const float current = gain->value;
    CorrCompareMotionValues(r, 3, 7);
    EXPECT_EQ(gain->value, current) << "evaluation leaves the current value alone";
    // Curve keys are not motion.
    r->curve[0]->keys[1].value = 100;
    EXPECT_EQ(CorrCompareMotionValues(r, 10, 20), 1);
    // A full copy carries the keys.
    CorrRecord* c = CorrAllocate("copy");
    CorrCopyAll(r, c);
    EXPECT_EQ(c->tone[0][0][0]->keys.size(), 2u);
    // The copy has to move as its source does, which the number of keys alone would not show.
    EXPECT_EQ(CorrCompareMotionValues(c, 1, 5), 0);
    EXPECT_EQ(c->root->name, "copy");
    CorrSetInvertMatte(c, 2);
    EXPECT_EQ(c->plain.invertMatte, 1);
    CorrDispose(&r);
    CorrDispose(&c);
}

} // namespace
