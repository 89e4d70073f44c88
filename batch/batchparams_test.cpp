// The parameter rows against the nodes: each kind's rows into its record and back, the ranges
// kept in order, a change that makes the node and what it feeds stale, the rows' defaults.
#include "batch/batchparams.h"

#include <gtest/gtest.h>

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchpage.h"
#include "frame/colordepth.h"
#include "scene/coNode.h"

namespace {

// Sets the row globals by hand, calls the row functions and compares the rows with the nodes'
// records. The fixture starts each test at 8 bits and clears the graph afterwards, but the rows
// are globals that outlive a test, so each test sets or shows the rows it depends on. A node must
// be made current before BatchParamsChanged can reach it.
class BatchParams : public testing::Test {
protected:
    void SetUp() override {
        ClrSetDepth(8, 0);
        BatchInit();
    }
    void TearDown() override {
        BatchCurrentNode = nullptr;
        BatchUnInit();
    }
};

TEST_F(BatchParams, TheRowsOfTheCurrentNodesKindGoIntoItsRecordAndBack) {
    CoNode* post = BatchAddNode(BATCH_POSTERISE);
    CoNode* flip = BatchAddNode(BATCH_FLIP);
    CoNode* matte = BatchAddNode(BATCH_AUTO_MATTE);
    BatchPostType = 1;
    BatchPostLevel.value = 4;
    BatchFlipType = 2;
    // Rows of three kinds are changed at once, so a copy into any node but the current one would
    // show.
    BatchAutoGain.value = 250;
    BatchCurrentNode = post;
    BatchParamsChanged();
    EXPECT_EQ(BatchRecord(post)->u.param[0], 1);
    EXPECT_EQ(BatchRecord(post)->u.param[1], 4);
    // Only the current node's kind takes its rows.
    EXPECT_EQ(BatchRecord(flip)->u.param[0], 0);
    // 100 is the gain the node was made with; the 250 in the row has not reached it.
    EXPECT_EQ(BatchRecord(matte)->u.paramf[2], 100.0f);

    BatchCurrentNode = flip;
    BatchParamsChanged();
    EXPECT_EQ(BatchRecord(flip)->u.param[0], 2);

    // Shown again from the records, whatever the rows held.
    BatchPostType = 0;
    BatchPostLevel.value = 2;
    BatchShowParams(post);
    EXPECT_EQ(BatchPostType, 1);
    EXPECT_EQ(BatchPostLevel.value, 4);
    BatchShowParams(matte);
    // The 250 left in the row is replaced by the record's own gain.
    EXPECT_EQ(BatchAutoGain.value, 100.0f);
}

TEST_F(BatchParams, RangesStayInOrder) {
    const struct {
        float min, max, minAfter;
    } mattes[] = {{50, 10, 9}, {50, 0, 0}, {10, 50, 10}, {0.5f, 0.2f, 0}};
    CoNode* matte = BatchAddNode(BATCH_AUTO_MATTE);
    BatchCurrentNode = matte;
    for (const auto& c : mattes) {
        BatchAutoMin.value = c.min;
        BatchAutoMax.value = c.max;
        BatchParamsChanged();
        EXPECT_EQ(BatchAutoMin.value, c.minAfter) << c.min << " " << c.max;
        EXPECT_EQ(BatchRecord(matte)->u.paramf[0], c.minAfter);
        EXPECT_EQ(BatchRecord(matte)->u.paramf[1], c.max);
    }
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    BatchCurrentNode = out;
    BatchOutputStart.value = 5;
    BatchOutputEnd.value = 3;
    BatchParamsChanged();
    EXPECT_EQ(BatchOutputStart.value, 3);
    EXPECT_EQ(BatchRecord(out)->u.param[1], 3);
    EXPECT_EQ(BatchRecord(out)->u.param[2], 3);
}

TEST_F(BatchParams, AChangeMakesTheNodeAndWhatItFeedsStaleAndNoChangeLeavesThem) {
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    CoNode* flip = BatchAddNode(BATCH_FLIP);
    CoNode* front = nullptr;
    BNode* b = nullptr;
    ASSERT_TRUE(BatchFindInput(out, BATCH_FRONT_CLIP, &front, &b));
    // The Flip feeds the Output's front input, which is a node of its own, so staleness has to
    // travel two steps.
    ASSERT_TRUE(BatchLink(front, flip));
    for (CoNode* n : {out, front, flip})
        BatchRecord(n)->state = BATCH_UP_TO_DATE;
    BatchCurrentNode = flip;
    // The rows first take the node's own values; otherwise what an earlier test left in them could
    // count as a change.
    BatchShowParams(flip);
    BatchParamsChanged(); // the rows as the node holds them: nothing to make again
    for (CoNode* n : {out, front, flip})
        EXPECT_EQ(BatchRecord(n)->state, BATCH_UP_TO_DATE) << CoNodeGetName(n);
    BatchFlipType = 1;
    BatchParamsChanged();
    for (CoNode* n : {out, front, flip})
        EXPECT_EQ(BatchRecord(n)->state, BATCH_STALE) << CoNodeGetName(n);
}

TEST_F(BatchParams, TheRowsResetToTheirKindsDefaultsAtTheProgramsDepth) {
    BatchQCompFront.value = 5;
    BatchQCompType = 2;
    // No node is needed: the defaults go straight into the rows.
    BatchResetRows(BATCH_QUICK_COMPOSITE);
    EXPECT_EQ(BatchQCompFront.value, 100.0f);
    EXPECT_EQ(BatchQCompType, 0);
    for (int depth : {8, 12}) {
        ClrSetDepth(depth, 0);
        BatchParamsInit();
        // BatchParamsInit has just set this value to the limit, so it is spoiled to prove that the
        // reset itself brings 255 or 4095 back.
        BatchAutoMax.value = 1;
        BatchResetRows(BATCH_AUTO_MATTE);
        EXPECT_EQ(BatchAutoMax.value, depth == 8 ? 255.0f : 4095.0f);
        EXPECT_EQ(BatchAutoMax.maximum, depth == 8 ? 255.0f : 4095.0f);
    }
    // Depth and limits are global, so both are put back for whatever runs next.
    ClrSetDepth(8, 0);
    BatchParamsInit();
}

} // namespace
