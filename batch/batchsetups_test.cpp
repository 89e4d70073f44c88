// The setup, reset and clip rows of the batch page without a display: setup names loaded and
// saved under new names (files and companions copied, never linked), nodes and inputs reset,
// the clip rows showing the current node's inputs, offsets and hidden inputs; the play of the
// inputs' pictures and the timeline.
#include "batch/batchsetups.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/library.h"
#include "batch/batcheval.h"
#include "batch/batchframes.h"
#include "batch/batchnode.h"
#include "batch/batchpage.h"
#include "batch/batchparams.h"
#include "batch/batchschematic.h"
#include "frame/colordepth.h"
#include "keyer/keysetup.h"
#include "menu/menu.h"
#include "scene/coNode.h"

namespace {

namespace fs = std::filesystem;

int setupsConfirm = 1;

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string SetupsSlurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The temporary stream closes at the end of the statement, so the text is on disk before the next
// call. An existing file is truncated and rewritten in place, keeping its inode; the copy test
// depends on that.
void SetupsPut(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

class BatchSetups : public testing::Test {
protected:
    void SetUp() override {
        ClrSetDepth(8, 0);
        BatchInit();
        // The whole hook table is kept before one entry is replaced, so that tear-down can restore
        // it with one assignment.
        hooks = LibraryHooks;
        LibraryHooks.confirm = [] { return setupsConfirm; };
        setupsConfirm = 1;
        char dir[] = "/tmp/batchsetups-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        library = dir;
        // The program's own directory is saved before it is overwritten on the next line.
        std::snprintf(keptDir, sizeof keptDir, "%s", KeyDirectory);
        std::snprintf(KeyDirectory, sizeof KeyDirectory, "%s", dir);
        BatchFrame = 1;
        BatchFrames = 5;
    }
    void TearDown() override {
        // Cleared before the page is taken down, so that the global doesn't go on pointing at one
        // of this test's nodes.
        BatchCurrentNode = nullptr;
        BatchUnInit();
        LibraryHooks = hooks;
        std::snprintf(KeyDirectory, sizeof KeyDirectory, "%s", keptDir);
        fs::remove_all(library);
    }
    // Gives the owner's input of a kind such as BATCH_FRONT_CLIP. A missing input fails the test
    // and comes back null; EXPECT is used because gtest's ASSERT macros can't stand in a function
    // that returns a value.
    static CoNode* Input(CoNode* owner, int kind) {
        CoNode* input = nullptr;
        BNode* b = nullptr;
        EXPECT_TRUE(BatchFindInput(owner, kind, &input, &b));
        return input;
    }
    // Replaces the selection: what was selected before is dropped first, so a second call in the
    // same test doesn't add to the first.
    static void Select(std::initializer_list<CoNode*> nodes) {
        CoSelectionDeselectAll(BatchDatabase());
        for (CoNode* n : nodes)
            CoSelectionAddNodePaths(n, 0);
    }
    // Gives the states a known start, so that a BATCH_STALE seen later must come from the call
    // under test. Adding and linking nodes come before it; database nodes without a record are
    // passed over.
    static void AllUpToDate() {
        CoDatabase* db = BatchDatabase();
        for (int i = 0; i < CoDatabaseGetSize(db); i++)
            if (BNode* b = BatchRecord(CoDatabaseGetNode(db, i))) b->state = BATCH_UP_TO_DATE;
    }
    // The full path of a setup in the temporary library. A companion's suffix is appended after
    // the extension, as in Key("key1") + ".Mask".
    std::string Key(const std::string& name) const {
        return (library / (name + "." + KeyExtension)).string();
    }

    LibraryHookTable hooks{};
    fs::path library;
    char keptDir[LIBRARY_PATH_SIZE] = "";
};

// The name changes but setupNamed stays 0, and it is this flag that keeps the row's text in its
// "None (...)" form.
TEST_F(BatchSetups, SaveAsWithoutASetupFileOnlyRenamesTheSetup) {
    CoNode* key = BatchAddNode(BATCH_KEYER);
    BatchCurrentNode = key;
    EXPECT_EQ(BatchSetupSaveAs(BATCH_KEYER, "look"), 1);
    const BNode* b = BatchRecord(key);
    EXPECT_STREQ(b->setupName, "look");
    EXPECT_EQ(b->setupNamed, 0);
    EXPECT_STREQ(BatchKeyerSetupText, "None (look)");
    EXPECT_TRUE(fs::is_empty(library)) << "no file is written";
}

// A keyer setup with its front correction, mask and proxy beside it: save-as copies all four
// under the new name, each a file of its own (a later save through one name leaves the other).
TEST_F(BatchSetups, SaveAsCopiesTheSetupAndItsCompanionsUnderTheNewName) {
    CoNode* key = BatchAddNode(BATCH_KEYER);
    BatchCurrentNode = key;
    // The empty suffix stands for the setup file itself, so one loop covers it and its three
    // companions. Each file's text is its own name, which shows a copy that landed under the wrong
    // suffix.
    const std::vector<std::string> companions = {"", ".Front.correct", ".Mask", ".p"};
    for (const std::string& c : companions)
        SetupsPut(Key("key1") + c, "key1" + c);
    // Picked in the library's list: the list hands on the file's path.
    BatchSetupLoad(BATCH_KEYER, Key("key1").c_str());
    // A loaded setup is marked 2 here, against 0 for a name without a file, and the full path has
    // been cut down to the bare name.
    ASSERT_EQ(BatchRecord(key)->setupNamed, 2);
    ASSERT_STREQ(BatchRecord(key)->setupName, "key1");

    ASSERT_EQ(BatchSetupSaveAs(BATCH_KEYER, "look"), 1);
    EXPECT_STREQ(BatchRecord(key)->setupName, "look");
    EXPECT_STREQ(BatchKeyerSetupText, "look");
    for (const std::string& c : companions) {
        EXPECT_EQ(SetupsSlurp(Key("look") + c), "key1" + c) << c;
        struct stat a {
        }, n{};
        // Equal text alone would also pass for a hard link, so the inode numbers are compared as
        // well.
        ASSERT_EQ(stat((Key("key1") + c).c_str(), &a), 0);
        ASSERT_EQ(stat((Key("look") + c).c_str(), &n), 0);
        EXPECT_NE(a.st_ino, n.st_ino) << c << " is a link, not a copy";
    }
    // Rewrites the old file in place. Were the two names one file, the new name would now read
    // "saved again" too.
    SetupsPut(Key("key1"), "saved again");
    EXPECT_EQ(SetupsSlurp(Key("look")), "key1");
}

// The refused names run with confirm set to 1, so their 0 can't come from a declined question. The
// cases share one node and one library and run in order: the one that succeeds must stay last,
// because the others expect "key1" still named and "taken" untouched.
TEST_F(BatchSetups, SaveAsThatCannotOrMayNotGoOnChangesNothing) {
    CoNode* key = BatchAddNode(BATCH_KEYER);
    BatchCurrentNode = key;
    SetupsPut(Key("key1"), "mine");
    SetupsPut(Key("key1") + ".Mask", "my mask");
    SetupsPut(Key("taken"), "theirs");
    // A companion that key1 lacks: a copy that only wrote over matching files would leave it
    // behind, next to a setup it doesn't belong to.
    SetupsPut(Key("taken") + ".p", "their proxy");
    BatchSetupLoad(BATCH_KEYER, "key1");
    const struct {
        const char* name;
        int confirm, result;
        const char* setupAfter;
        const char* takenAfter;
    } cases[] = {
        {"", 1, 0, "key1", "theirs"},      {"../up", 1, 0, "key1", "theirs"},
        {"/abs", 1, 0, "key1", "theirs"},  {"key1", 1, 0, "key1", "theirs"}, // the same file
        {"taken", 0, 0, "key1", "theirs"}, // the overwrite declined
        {"taken", 1, 1, "taken", "mine"},
    };
    for (const auto& t : cases) {
        setupsConfirm = t.confirm;
        EXPECT_EQ(BatchSetupSaveAs(BATCH_KEYER, t.name), t.result) << t.name;
        EXPECT_STREQ(BatchRecord(key)->setupName, t.setupAfter) << t.name;
        EXPECT_EQ(SetupsSlurp(Key("taken")), t.takenAfter) << t.name;
        // Where "../up" would land if it were joined to the library's path unchecked.
        EXPECT_FALSE(fs::exists(library.parent_path() / "up.key")) << t.name;
    }
    // The replaced setup's own proxy went with it; the mask came from the copied setup.
    EXPECT_FALSE(fs::exists(Key("taken") + ".p"));
    EXPECT_EQ(SetupsSlurp(Key("taken") + ".Mask"), "my mask");
    // Save-as with no current node does nothing.
    BatchCurrentNode = nullptr;
    EXPECT_EQ(BatchSetupSaveAs(BATCH_KEYER, "other"), 0);
}

// The node starts as failed and the Output it feeds as up to date; both must end stale, since the
// new setup can change the picture of each. The name is set through an input of the node, not the
// node itself.
TEST_F(BatchSetups, ASetupLoadNamesTheSetupAndMakesAFailedNodeStaleAgain) {
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    CoNode* cc = BatchAddNode(BATCH_CC);
    ASSERT_TRUE(BatchLink(Input(out, BATCH_FRONT_CLIP), cc));
    AllUpToDate();
    BatchRecord(cc)->state = BATCH_FAILED;
    BatchCurrentNode = Input(cc, BATCH_FRONT_CLIP); // an input current: its owner takes it
    BatchSetupLoad(BATCH_CC, "grade");
    const BNode* b = BatchRecord(cc);
    EXPECT_STREQ(b->setupName, "grade");
    EXPECT_EQ(b->setupNamed, 2);
    EXPECT_EQ(b->state, BATCH_STALE);
    EXPECT_EQ(BatchRecord(out)->state, BATCH_STALE);
    EXPECT_STREQ(BatchCCSetupText, "grade");
    // Names that leave the library, and another kind's row, leave the node as it was.
    for (const auto& [kind, name] : {std::pair{BATCH_CC, "../grade"},
                                     {BATCH_CC, "/etc/grade"},
                                     {BATCH_CC, "a/../../grade"},
                                     {BATCH_KEYER, "key9"}}) {
        BatchSetupLoad(kind, name);
        EXPECT_STREQ(BatchRecord(cc)->setupName, "grade") << name;
        EXPECT_STREQ(BatchCCSetupText, "grade") << name;
    }
    EXPECT_STRNE(BatchKeyerSetupText, "key9") << "no Keyer took the name";
}

// A processing node and the inputs it feeds; an input fed by a node keeps what it has, an
// input without one goes back to no clip.
TEST_F(BatchSetups, ResettingTheSelectionResetsWhatTheNodesFeedButNotAFedInput) {
    // The Flip feeds two inputs on different nodes, while its own front input has no node behind
    // it. That gives both sorts of input for the two resets that follow.
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    CoNode* logic = BatchAddNode(BATCH_LOGIC_OP);
    CoNode* flip = BatchAddNode(BATCH_FLIP);
    CoNode* outFront = Input(out, BATCH_FRONT_CLIP);
    CoNode* logicBack = Input(logic, BATCH_BACK_CLIP);
    CoNode* flipFront = Input(flip, BATCH_FRONT_CLIP);
    ASSERT_TRUE(BatchLink(outFront, flip));
    ASSERT_TRUE(BatchLink(logicBack, flip));
    // Every input starts with the same clip name, so those that were reset stand out by reading
    // "None".
    for (CoNode* in : {outFront, logicBack, flipFront})
        std::snprintf(BatchRecord(in)->u.clip.clipName, BATCH_CLIP_NAME_SIZE, "shot");
    BatchRecord(flip)->u.param[0] = 2;
    AllUpToDate();
    BatchCurrentNode = flip;

    // With only the Flip selected, the inputs downstream of it are reset but its own input keeps
    // "shot": the reset goes forward along the links, not back.
    Select({flip});
    BatchResetSelected();
    EXPECT_EQ(BatchRecord(flip)->u.param[0], 0);
    for (CoNode* in : {outFront, logicBack})
        EXPECT_STREQ(BatchRecord(in)->u.clip.clipName, "None") << CoNodeGetName(in);
    EXPECT_STREQ(BatchRecord(flipFront)->u.clip.clipName, "shot");
    for (CoNode* n : {flip, out, logic})
        EXPECT_EQ(BatchRecord(n)->state, BATCH_STALE) << CoNodeGetName(n);

    std::snprintf(BatchRecord(outFront)->u.clip.clipName, BATCH_CLIP_NAME_SIZE, "kept");
    // Now the inputs themselves are selected. The linked one keeps its name and the unlinked one
    // loses it, in the same call.
    Select({outFront, flipFront});
    BatchResetSelected();
    EXPECT_STREQ(BatchRecord(outFront)->u.clip.clipName, "kept");
    EXPECT_STREQ(BatchRecord(flipFront)->u.clip.clipName, "None");
}

// A Coloured node reset through the reset row is white with alpha 0 at the program's depth.
TEST_F(BatchSetups, AResetColouredNodeIsWhiteWithAlphaZeroAtTheProgramsDepth) {
    // Two channels share one 32-bit parameter, a half each. At 8 bits white gives 0x00FF00FF for
    // red and green and 0x00FF0000 for blue over alpha 0; at 12 bits the same halves hold 4095, so
    // a fixed 255 would fail the second pass.
    for (const auto& [depth, limit] : {std::pair{8, 255u}, {12, 4095u}}) {
        ClrSetDepth(depth, 0);
        CoNode* col = BatchAddNode(BATCH_COLOURED);
        BNode* b = BatchRecord(col);
        b->u.param[0] = 3;
        b->u.param[2] = b->u.param[3] = 0x00100010;
        BatchCurrentNode = col;
        Select({col});
        BatchResetSelected();
        EXPECT_EQ(b->u.param[0], 0) << depth;
        EXPECT_EQ(uint32_t(b->u.param[2]), limit << 16 | limit) << "red, green at " << depth;
        EXPECT_EQ(uint32_t(b->u.param[3]), limit << 16) << "blue, alpha at " << depth;
        BatchCurrentNode = nullptr;
    }
    // The depth is program-wide, so the last pass's 12 bits must not outlast the test.
    ClrSetDepth(8, 0);
}

TEST_F(BatchSetups, TheSetupResetRowResetsTheCurrentNodeWhateverItsKind) {
    CoNode* flip = BatchAddNode(BATCH_FLIP);
    CoNode* cc = BatchAddNode(BATCH_CC);
    BatchRecord(flip)->u.param[0] = 2;
    BatchCurrentNode = flip;
    // Fills the rows from the current node, so that the later check of BatchFlipType proves the
    // reset refreshed the row as well as the record.
    BatchShowNode();
    ASSERT_EQ(BatchFlipType, 2);
    BatchSetupReset(); // the colour-correction row, a Flip current
    EXPECT_EQ(BatchRecord(flip)->u.param[0], 0);
    EXPECT_EQ(BatchFlipType, 0);

    BatchCurrentNode = cc;
    BatchSetupLoad(BATCH_CC, "grade");
    BatchSetupReset();
    EXPECT_EQ(BatchRecord(cc)->setupNamed, 0);
    // The loaded name is dropped too, not just the flag: the setup goes back to the name it would
    // have had without a load.
    EXPECT_STREQ(BatchRecord(cc)->setupName, "cc1");
    EXPECT_STREQ(BatchCCSetupText, "None (cc1)");
}

// The same row is read with two nodes current. For the Output it shows the name of the node that
// feeds the input, for the Negative the clip's name and offset. The rows follow only when
// BatchShowNode is called after the current node changes.
TEST_F(BatchSetups, TheClipRowsShowTheInputsAndMoveTheirOffsets) {
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    CoNode* neg = BatchAddNode(BATCH_NEGATIVE);
    ASSERT_TRUE(BatchLink(Input(out, BATCH_FRONT_CLIP), neg));
    BNode* negFront = BatchRecord(Input(neg, BATCH_FRONT_CLIP));
    std::snprintf(negFront->u.clip.clipName, BATCH_CLIP_NAME_SIZE, "shot");
    negFront->clipOffset = 3;

    BatchCurrentNode = out;
    BatchShowNode();
    EXPECT_STREQ(BatchClipName[0], "neg1");
    EXPECT_EQ(BatchClipHasInput[0], 1);
    EXPECT_STREQ(BatchClipName[1], "None") << "an Output has no back input";

    BatchCurrentNode = neg;
    BatchShowNode();
    EXPECT_STREQ(BatchClipName[0], "shot");
    EXPECT_EQ(BatchClipOffset[0].value, 3);
    EXPECT_EQ(BatchClipHasInput[0], 0);

    AllUpToDate();
    // The row is written first and the change call then takes the value from it, as after an edit
    // on the page. Roles count from 1 and the arrays from 0, so role 1 is index 0. A negative
    // offset is stored as it is.
    BatchClipOffset[0].value = -7;
    BatchClipOffsetChanged(1);
    EXPECT_EQ(negFront->clipOffset, -7);
    EXPECT_EQ(BatchRecord(neg)->state, BATCH_STALE);
    EXPECT_EQ(BatchRecord(out)->state, BATCH_STALE);

    // The reset clears clip and offset in the record and shows both again without another
    // BatchShowNode.
    BatchClipReset(1);
    EXPECT_STREQ(negFront->u.clip.clipName, "None");
    EXPECT_EQ(negFront->clipOffset, 0);
    EXPECT_STREQ(BatchClipName[0], "None");
    EXPECT_EQ(BatchClipOffset[0].value, 0);
}

TEST_F(BatchSetups, HidingABackInputTwiceRestoresItAndMarksWhatItFeedsEachTime) {
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    CoNode* cc = BatchAddNode(BATCH_CC);
    ASSERT_TRUE(BatchLink(Input(out, BATCH_FRONT_CLIP), cc));
    CoNode* back = Input(cc, BATCH_BACK_CLIP);
    BatchCurrentNode = cc;
    for (int hidden : {1, 0}) {
        // Set again on each pass; otherwise the stale states left by hiding would hide a missing
        // update when the input is shown again.
        AllUpToDate();
        BatchToggleHide(BATCH_BACK_CLIP);
        EXPECT_EQ((back->flags & CO_SCHEMATIC_HIDDEN) != 0, hidden == 1);
        EXPECT_EQ(BatchClip2IsHidden, hidden);
        EXPECT_EQ(BatchRecord(cc)->state, BATCH_STALE);
        EXPECT_EQ(BatchRecord(out)->state, BATCH_STALE);
    }
    // A correction node added while the rows say hidden starts with that input hidden.
    BatchToggleHide(BATCH_BACK_CLIP);
    ASSERT_EQ(BatchClip2IsHidden, 1);
    CoNode* added = BatchAddNode(BATCH_CC);
    // Applies the rows to the new node: the back input takes the hidden state, while the matte
    // input stays visible because its row was never toggled.
    BatchApplyHiddenRows(added);
    EXPECT_NE(Input(added, BATCH_BACK_CLIP)->flags & CO_SCHEMATIC_HIDDEN, 0);
    EXPECT_EQ(Input(added, BATCH_MATTE_CLIP)->flags & CO_SCHEMATIC_HIDDEN, 0);
    // Shows the input again, which also returns the program-wide row to 0 and gives the last check
    // below a visible input to start from.
    BatchToggleHide(BATCH_BACK_CLIP);
    // Only a colour-correction node hides inputs.
    BatchCurrentNode = out;
    BatchToggleHide(BATCH_BACK_CLIP);
    EXPECT_EQ(back->flags & CO_SCHEMATIC_HIDDEN, 0);
}

TEST_F(BatchSetups, TheTimelineMapsThePenToFramesAndTheMarkerToItsCanvas) {
    // The expected frames fit 1 + (x - 100) * 9 / 200, rounded down: x 199 gives 1 + 4.455, so 5,
    // and the last frame is reached only at the right edge, 300. Pens left or right of the strip
    // are held to frame 1 or 10.
    const struct {
        int x, frame;
    } pens[] = {{50, 1}, {100, 1}, {199, 5}, {200, 5}, {299, 9}, {300, 10}, {900, 10}};
    for (const auto& p : pens)
        EXPECT_EQ(BatchTimeLineFrame(p.x, 100, 200, 10), p.frame) << p.x;
    EXPECT_EQ(BatchTimeLineFrame(150, 100, 200, 1), 1);
    // The last frame's marker is at 297, not 300, so it stays inside the strip. Frame 5 of 9 is
    // half way along those 197 pixels: 98.5, cut to 98. A single frame must not divide by zero.
    const struct {
        int frame, frames, x;
    } markers[] = {{1, 10, 100}, {10, 10, 297}, {5, 9, 198}, {1, 1, 100}};
    for (const auto& m : markers)
        EXPECT_EQ(BatchTimeLineMarkerX(100, 200, m.frame, m.frames), m.x) << m.frame;
}

// A scripted pen: each read takes the next position, and the pen counts as held while positions
// are left. The drag may therefore read the position once for each time it finds the pen held.
std::vector<int> setupsPenXs;
size_t setupsPenStep = 0;

TEST_F(BatchSetups, DraggingPastTheTimelinesEndGivesTheLastFrame) {
    const MenuDeviceTable device = MenuDevice;
    MenuItemRecord item{};
    item.x = 100;
    item.width = 200;
    // The drag takes the strip's left edge and width from the picked item, here 100 to 300, so the
    // last two positions lie beyond its end.
    PickItem = &item;
    setupsPenXs = {150, 250, 320, 1000};
    setupsPenStep = 0;
    auto* penX = BatchPenX;
    MenuDevice.penHeld = [] { return setupsPenStep < setupsPenXs.size() ? 1 : 0; };
    BatchPenX = [] { return setupsPenXs[setupsPenStep++]; };
    BatchFrames = 20;
    BatchFrame = 1;
    BatchDragTimeLine();
    EXPECT_EQ(BatchFrame, 20);
    PickItem = nullptr;
    MenuDevice = device;
    BatchPenX = penX;
}

// Polls still to pass before a press is reported; -1 means no press. With 2, the first two polls
// return 0 and the third returns 1, leaving -1 so that the press is reported once.
int setupsPressAfter = -1;

TEST_F(BatchSetups, PlayingStepsToTheEndOrUntilAPress) {
    const MenuDeviceTable device = MenuDevice;
    MenuDevice.waitOff = [] {};
    auto* interrupt = BatchUserInterrupt;
    BatchUserInterrupt = [] { return setupsPressAfter >= 0 && setupsPressAfter-- == 0 ? 1 : 0; };
    CoNode* neg = BatchAddNode(BATCH_NEGATIVE);
    // Covers both directions, a start already at the end in each, and a press that stops the play
    // at frame 3 of 5.
    const struct {
        int from, direction, press, to;
    } cases[] = {{1, 1, -1, 5}, {5, 1, -1, 5}, {4, -1, -1, 1}, {1, -1, -1, 1}, {1, 1, 2, 3}};
    for (const auto& c : cases) {
        BatchFrame = c.from;
        setupsPressAfter = c.press;
        AllUpToDate();
        BatchPlayFrames(c.direction);
        EXPECT_EQ(BatchFrame, c.to) << c.from << " " << c.direction;
        // Expected even where the frame didn't move, as in playing forward from 5.
        EXPECT_EQ(BatchRecord(neg)->state, BATCH_STALE) << "the states propagated afterwards";
    }
    BatchUserInterrupt = interrupt;
    MenuDevice = device;
}

} // namespace
