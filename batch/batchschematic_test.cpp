// The schematic's rules without a display: what a pick selects by selection type, the rows kept
// in step with the current node, the double-click's timing and actions, and the viewer's keys.
#include "batch/batchschematic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchpage.h"
#include "batch/batchpagemenu.h"
#include "frame/colordepth.h"
#include "scene/coNode.h"
#include "scene/coNodeTestSupport.h"

namespace {

int schematicBells = 0;

class BatchSchematic : public testing::Test {
protected:
    void SetUp() override {
        ClrSetDepth(8, 0);
        BatchInit();
        schematicBells = 0;
        BatchBell = [] { ++schematicBells; };
        // out1 <- front <- neg1 <- front, and a Flip beside them.
        out = BatchAddNode(BATCH_OUTPUT);
        neg = BatchAddNode(BATCH_NEGATIVE);
        flip = BatchAddNode(BATCH_FLIP);
        outFront = Input(out);
        negFront = Input(neg);
        ASSERT_TRUE(BatchLink(outFront, neg));
    }
    void TearDown() override {
        BatchCurrentNode = nullptr;
        BatchUnInit();
        BatchBell = [] {};
    }
    static CoNode* Input(CoNode* owner) {
        CoNode* input = nullptr;
        BNode* b = nullptr;
        EXPECT_TRUE(BatchFindInput(owner, BATCH_FRONT_CLIP, &input, &b));
        return input;
    }
    static std::set<std::string> Selected() {
        std::set<std::string> names;
        CoDatabase* db = BatchDatabase();
        for (int i = 0; i < CoDatabaseGetSize(db); i++) {
            CoNode* n = CoDatabaseGetNode(db, i);
            if (!(n->flags & CO_SELECTED)) continue;
            const CoNode* owner = BatchIsClipInput(n) ? CoNodeGetParent(n, 0) : nullptr;
            names.insert(owner ? std::string(CoNodeGetName(owner)) + "." + CoNodeGetName(n)
                               : std::string(CoNodeGetName(n)));
        }
        return names;
    }

public:
    CoNode *out = nullptr, *neg = nullptr, *flip = nullptr, *outFront = nullptr,
           *negFront = nullptr;
};

TEST_F(BatchSchematic, APickSelectsByTypeAndMakesThePickedNodeCurrent) {
    const CoNode* root = CoDatabaseGetRoot(BatchDatabase());
    const struct {
        int type;
        CoNode* BatchSchematic::*picked;
        CoNode* BatchSchematic::*with; // null member: the root
        std::set<std::string> selected;
    } cases[] = {
        // An input picked: its owner and the owner's inputs.
        {0, &BatchSchematic::negFront, &BatchSchematic::neg, {"neg1", "neg1.front"}},
        // Everything below the owner: the Negative feeding the Output's input too.
        {1,
         &BatchSchematic::out,
         &BatchSchematic::out,
         {"output1", "output1.front", "neg1", "neg1.front"}},
        // The whole connected graph, from a node low in it; the Flip is not connected.
        {2, &BatchSchematic::negFront, nullptr, {"output1", "output1.front", "neg1", "neg1.front"}},
        {3, &BatchSchematic::flip, &BatchSchematic::flip, {}},
    };
    for (const auto& c : cases) {
        CoNode* picked = this->*c.picked;
        CoNode* with = BatchSelectNode(picked, c.type);
        EXPECT_EQ(with, c.with ? this->*c.with : root) << "type " << c.type;
        EXPECT_EQ(Selected(), c.selected) << "type " << c.type;
        EXPECT_EQ(BatchCurrentNode, picked) << "type " << c.type;
        EXPECT_TRUE(picked->flags & CO_CURRENT) << "type " << c.type;
    }
    // Nothing under the pen: nothing selected, no current node.
    EXPECT_EQ(BatchSelectNode(nullptr, 1), nullptr);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(BatchCurrentNode, nullptr);
    EXPECT_FALSE(negFront->flags & CO_CURRENT);
}

TEST_F(BatchSchematic, TheRowsFollowTheCurrentNodeAndItsInputs) {
    BatchSelectNode(nullptr, 0);
    BatchShowNode();
    EXPECT_EQ(BatchSelected, 0);

    // The Output's front is fed by the Negative: nothing to load for it.
    BatchSelectNode(outFront, 0);
    BatchShowNode();
    EXPECT_EQ(BatchSelected, 1);
    EXPECT_STREQ(BatchCurNodeText, "Output");
    EXPECT_EQ(BatchNodeType, BATCH_OUTPUT);
    EXPECT_EQ(BatchClipHasInput[0], 1);
    EXPECT_EQ(BatchClipsToLoad, 0);

    // The Negative's front waits for a clip.
    BatchSelectNode(neg, 0);
    BatchShowNode();
    EXPECT_STREQ(BatchCurNodeText, "Negative");
    EXPECT_EQ(BatchClipHasInput[0], 0);
    EXPECT_EQ(BatchClipsToLoad, 1);

    CoNode* qc = BatchAddNode(BATCH_QUICK_COMPOSITE);
    BatchSelectNode(qc, 0);
    BatchShowNode();
    EXPECT_STREQ(BatchCurNodeText, "Quick Composite");
    EXPECT_EQ(BatchNodeType, BATCH_QUICK_COMPOSITE);
}

TEST_F(BatchSchematic, DeletingTakesWhatIsSelectedAndKeepsTheNodesThatFedIt) {
    // The Output and its input go; the Negative that fed it stays, under the root.
    BatchSelectNode(out, 0);
    EXPECT_EQ(BatchDeleteSelected(), 2);
    CoDatabase* db = BatchDatabase();
    EXPECT_TRUE(cotest::GraphConsistent(db));
    EXPECT_EQ(CoDatabaseGetSize(db), 1 + 2 + 2); // root, neg1 and the Flip with their inputs
    EXPECT_EQ(CoNodeGetParent(neg, 0), CoDatabaseGetRoot(db));
    EXPECT_EQ(BatchCurrentNode, nullptr);
    // The last Output gone, its names start again.
    char name[64];
    BatchNextName(BATCH_OUTPUT, name, sizeof name);
    EXPECT_STREQ(name, "output0");
    BatchNextName(BATCH_NEGATIVE, name, sizeof name);
    EXPECT_STREQ(name, "neg2");
}

TEST_F(BatchSchematic, DeletingAFeedingNodeLeavesTheInputItFedWaiting) {
    BatchRecord(out)->state = BATCH_UP_TO_DATE;
    BatchRecord(outFront)->state = BATCH_UP_TO_DATE;
    // Nothing selected: the current node's owner and its inputs.
    BatchCurrentNode = negFront;
    EXPECT_EQ(BatchSelectedCount(), 2);
    EXPECT_EQ(BatchDeleteSelected(), 2);
    EXPECT_TRUE(cotest::GraphConsistent(BatchDatabase()));
    EXPECT_EQ(CoNodeGetNumChildren(outFront), 0);
    EXPECT_EQ(BatchRecord(out)->state, BATCH_STALE);
    EXPECT_EQ(BatchDeleteSelected(), 0); // nothing current, nothing selected
}

TEST_F(BatchSchematic, RenamingTheCurrentNodesOwnerTakesItsSetupNameAlongUntilAFileIsNamed) {
    CoNode* cc = BatchAddNode(BATCH_CC);
    CoNode* front = Input(cc);
    BatchSelectNode(front, 0);
    BatchShowNode();
    EXPECT_STREQ(BatchNodeNameText, "cc1");
    BatchRenameNode("grade");
    EXPECT_STREQ(CoNodeGetName(cc), "grade");
    EXPECT_STREQ(BatchRecord(cc)->setupName, "grade");
    EXPECT_STREQ(BatchNodeNameText, "grade");
    BatchRecord(cc)->setupNamed = 2;
    std::snprintf(BatchRecord(cc)->setupName, BATCH_SETUP_NAME_SIZE, "warm");
    BatchRenameNode("grade2");
    EXPECT_STREQ(BatchRecord(cc)->setupName, "warm");
    BatchRenameNode(""); // nothing typed: nothing renamed
    EXPECT_STREQ(CoNodeGetName(cc), "grade2");
    BatchSelectNode(nullptr, 0);
    BatchRenameNode("orphan");
    EXPECT_STREQ(CoNodeGetName(cc), "grade2");
}

TEST(BatchDoubleClickTiming, EachStepWithinThirtyTicksOfTheOneBefore) {
    const struct {
        int64_t press, lift, press2, lift2;
        bool twice;
    } cases[] = {
        {0, 10, 20, 30, true},  {0, 30, 60, 90, true}, // each step at the limit
        {0, 31, 40, 50, false},                        // held too long
        {0, 10, 41, 50, false},                        // pressed again too late
        {0, 10, 20, 51, false},                        // the second press held too long
        {0, 10, -1, -1, false},                        // no second press
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatchIsDoubleClick(c.press, c.lift, c.press2, c.lift2), c.twice)
            << c.press << " " << c.lift << " " << c.press2 << " " << c.lift2;
}

TEST_F(BatchSchematic, ADoubleClickActsByTheNodesSortOrRingsWhereNothingApplies) {
    // A Flip has no editor to open; a processing node's inputs fed by nodes leave no clip to
    // choose; a clip input with a node under it takes no clip.
    Batch2ClickProcess = 1;
    Batch2ClickProcessType = 1;
    EXPECT_EQ(BatchDoubleClick(flip), 1);
    EXPECT_EQ(schematicBells, 1);
    Batch2ClickProcessType = 2;
    BatchSelectNode(out, 0);
    EXPECT_EQ(BatchDoubleClick(out), 1);
    EXPECT_EQ(schematicBells, 2);
    Batch2ClickClip = 1;
    Batch2ClickClipType = 3;
    EXPECT_EQ(BatchDoubleClick(outFront), 1);
    EXPECT_EQ(schematicBells, 3);
    // Switched off: not taken, so the press goes on to move the node.
    Batch2ClickProcess = 0;
    Batch2ClickClip = 0;
    EXPECT_EQ(BatchDoubleClick(flip), 0);
    EXPECT_EQ(BatchDoubleClick(outFront), 0);
    EXPECT_EQ(schematicBells, 3);
    Batch2ClickProcess = 1;
    Batch2ClickProcessType = 1;
    Batch2ClickClip = 1;
    Batch2ClickClipType = 2;
}

TEST_F(BatchSchematic, TheViewersKeysSetThePenMoveAndSelectionModes) {
    const struct {
        int key;
        int32_t* row;
        int32_t value;
    } cases[] = {
        {'p', &BatchEditType, 1}, {'M', &BatchEditType, 0}, {'P', &BatchEditType, 1},
        {'m', &BatchEditType, 0}, {'s', &BatchMoveType, 1}, {'c', &BatchMoveType, 0},
        {'S', &BatchMoveType, 1}, {'C', &BatchMoveType, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatchKey(c.key, 0, 0, 0), 1) << char(c.key);
        EXPECT_EQ(*c.row, c.value) << char(c.key);
    }
    EXPECT_EQ(BatchKey('x', 0, 0, 0), 0);
    EXPECT_EQ(BatchMoveType, 0);

    // F1 to F4 choose the selection type, each clearing the selection; F4 selects every node.
    BatchSelectNode(neg, 0);
    for (int code = 146; code <= 148; code++) {
        BatchSpecialKey(code);
        EXPECT_EQ(BatchSelectType, code - 146);
        EXPECT_TRUE(Selected().empty());
    }
    BatchSpecialKey(149);
    EXPECT_EQ(BatchSelectType, 3);
    EXPECT_EQ(int(Selected().size()), CoDatabaseGetSize(BatchDatabase()) - 1); // not the root
    BatchSpecialKey(150);
    EXPECT_EQ(BatchSelectType, 3);
    BatchSelectType = 1;
}

// Nodes added one after another, of every count of inputs, each placed clear of the others: no
// node or input of one comes near a node or input of another, and each node's inputs stand
// where they were made beside it (under it, spread as made).
TEST_F(BatchSchematic, ANewNodeAndItsInputsArePlacedClearOfTheOthers) {
    std::vector<CoNode*> added;
    for (int kind : {BATCH_QUICK_COMPOSITE, BATCH_NEGATIVE, BATCH_CC, BATCH_LOGIC_OP, BATCH_KEYER,
                     BATCH_OUTPUT, BATCH_QUICK_COMPOSITE, BATCH_FLIP}) {
        CoNode* node = BatchAddNode(kind, -360, 200);
        ASSERT_TRUE(node);
        BatchPlaceClear(node);
        added.push_back(node);
    }
    CoDatabase* db = BatchDatabase();
    auto owner = [](CoNode* n) {
        CoNode* o = nullptr;
        BNode* b = nullptr;
        return BatchOwner(n, &o, &b) ? o : n;
    };
    for (int i = 0; i < CoDatabaseGetSize(db); i++)
        for (int j = i + 1; j < CoDatabaseGetSize(db); j++) {
            CoNode* a = CoDatabaseGetNode(db, i);
            CoNode* b = CoDatabaseGetNode(db, j);
            if (!BatchRecord(a) || !BatchRecord(b) || owner(a) == owner(b)) continue;
            // The fixture's own nodes stand where they were made, on one another.
            const auto isAdded = [&](CoNode* n) {
                return std::find(added.begin(), added.end(), owner(n)) != added.end();
            };
            if (!isAdded(a) && !isAdded(b)) continue;
            EXPECT_FALSE(std::abs(a->schematicX - b->schematicX) < 100 &&
                         std::abs(a->schematicY - b->schematicY) < 80)
                << a->name << " at " << a->schematicX << "," << a->schematicY << " and " << b->name
                << " at " << b->schematicX << "," << b->schematicY;
        }
    for (CoNode* node : added)
        for (int i = 0; i < CoNodeGetNumChildren(node); i++) {
            const CoNode* input = CoNodeGetChild(node, i);
            EXPECT_EQ(input->schematicY, node->schematicY - 100) << node->name;
            EXPECT_LE(std::abs(input->schematicX - node->schematicX), 175) << node->name;
        }
}

} // namespace
