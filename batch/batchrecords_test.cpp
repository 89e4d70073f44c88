// Batch files: every kind written, read into a fresh page and written again unchanged, also
// under a comma-decimal locale; and the readers' tolerance of damaged or hostile records.
#include "batch/batchrecords.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "colour/colourindirect.h"
#include "frame/colordepth.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "testsupport/testsupport.h"

namespace {

// Takes batch text through the scene writer and reader in a temporary directory and compares the
// result, both as file text and as records in the graph. Save writes the current graph to a file;
// Load writes text to a file, clears the graph and reads the file into it, after which Find
// fetches nodes by name. The graph, the colour depth and the colour library's path are shared by
// the whole program, so the fixture sets them up for each test. A test calls MakeDir before Save
// or Load, as their paths start with its directory.
std::string Raw(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
// The file without its date line.
std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::string out, line;
    // Lines are rebuilt with their own newline, so a file whose last line lacks one compares equal
    // to a file that has it.
    while (std::getline(f, line))
        if (line.rfind("CreationDate", 0) != 0) out += line + "\n";
    return out;
}
// Without the node numbers, which follow the order the nodes were made in.
std::string Unnumbered(const std::string& text) {
    // Dropping the Child lines also hides the links from this comparison; the round-trip test
    // checks those afterwards by name and by comparing whole files.
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (line.find("\tNumber ") != 0 && line.find("\tChild ") != 0) out += line + "\n";
    return out;
}

// SetUp runs while dir is still empty, so MakeDir sets the colour directory a second time once the
// path is known.
class BatchRecords : public testing::Test {
protected:
    void SetUp() override {
        // One test below raises the depth to 12, and the expected colour words hold for 8 bits.
        ClrSetDepth(8, 0);
        BatchRegisterKinds();
        // Tests look nodes up by generated names such as cc1 and neg1, which needs the numbering
        // to start afresh.
        BatchResetNames();
        std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir.c_str());
        std::snprintf(ColourExtension, sizeof ColourExtension, "correct");
    }
    void TearDown() override {
        BatchGraphClear();
        // A test that made no directory leaves dir empty, and then there is nothing to remove.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string Save(const char* name) {
        const std::string path = dir + "/" + name;
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a string.
        EXPECT_EQ(CoNodeSaveFile(path.c_str(), CoDatabaseGetRoot(BatchDatabase())), 1);
        return path;
    }
    void Load(const std::string& text) {
        const std::string path = dir + "/in.batch";
        // The stream is a temporary, destroyed at the end of this statement; that flushes and
        // closes the file before it is read below.
        std::ofstream(path) << text;
        BatchGraphClear();
        // The result is not checked here: damaged text is loaded too, and the tests judge by the
        // graph it leaves.
        CoNodeReadFile(path.c_str(), BatchDatabase());
    }
    // The first node with the name, or null when there is none.
    static CoNode* Find(const char* name) {
        CoDatabase* db = BatchDatabase();
        for (int i = 0; i < CoDatabaseGetSize(db); i++)
            if (std::strcmp(CoNodeGetName(CoDatabaseGetNode(db, i)), name) == 0)
                return CoDatabaseGetNode(db, i);
        return nullptr;
    }
    std::string dir;
    void MakeDir() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char t[] = "/tmp/batchrecords-XXXXXX";
        ASSERT_TRUE(mkdtemp(t));
        dir = t;
        std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir.c_str());
    }
};

// One node of every kind, linked, with a hidden input, a clip and a named setup.
void EveryKind() {
    CoNode* nodes[BATCH_PROCESSING_KINDS];
    // Nodes are made in kind order, so the array is indexed by kind.
    for (int k = 0; k < BATCH_PROCESSING_KINDS; k++)
        nodes[k] = BatchAddNode(k, 100 * k, 50);
    CoNode *in, *cc = nodes[BATCH_CC];
    BNode* b;
    BatchFindInput(nodes[BATCH_OUTPUT], BATCH_FRONT_CLIP, &in, &b);
    // A feeding node hangs under the input it feeds: Coloured feeds Negative, which feeds Output.
    BatchLink(in, nodes[BATCH_NEGATIVE]);
    BatchFindInput(nodes[BATCH_NEGATIVE], BATCH_FRONT_CLIP, &in, &b);
    BatchLink(in, nodes[BATCH_COLOURED]);
    BatchFindInput(cc, BATCH_BACK_CLIP, &in, &b);
    CoNodeFlag(in, CO_SCHEMATIC_HIDDEN);
    BatchFindInput(nodes[BATCH_FLIP], BATCH_FRONT_CLIP, &in, &b);
    b->u.clip.clipId[0] = 12;
    b->u.clip.clipId[1] = -7;
    b->u.clip.clipId[2] = 99;
    std::snprintf(b->u.clip.clipName, BATCH_CLIP_NAME_SIZE, "take 3");
    b->clipOffset = -4;
    b->clipLoaded = 1;
    BNode* c = BatchRecord(cc);
    // 2 marks a setup name of the node's own; with 0 the name follows the node's and is written as
    // "None".
    c->setupNamed = 2;
    std::snprintf(c->setupName, BATCH_SETUP_NAME_SIZE, "warm");
    // Fractions that a float holds exactly, and whose text needs a decimal point, which is what a
    // comma locale would change.
    BatchRecord(nodes[BATCH_AUTO_MATTE])->u.paramf[2] = 37.5f;
    BatchRecord(nodes[BATCH_QUICK_COMPOSITE])->u.paramf[0] = 62.25f;
    BatchRecord(nodes[BATCH_OUTPUT])->u.param[0] = 1;
}

TEST_F(BatchRecords, EveryKindReadsBackAndWritesTheSameFile) {
    MakeDir();
    EveryKind();
    const std::string made = Save("a.batch");
    Load(Raw(made));
    const std::string again = Save("b.batch");
    // The first reading makes the nodes in file order rather than in EveryKind's order, so numbers
    // are left out here; later passes start from a file already in that order and compare them
    // too.
    EXPECT_EQ(Unnumbered(Slurp(again)), Unnumbered(Slurp(made)));
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // A null result leaves the locale as it was, so that pass merely repeats the one under "C"
        // before the loop ends.
        const char* set = std::setlocale(LC_NUMERIC, locale);
        Load(Raw(again));
        EXPECT_EQ(Slurp(Save("c.batch")), Slurp(again)) << locale;
        std::setlocale(LC_NUMERIC, "C");
        if (!set) break; // no such locale here
    }
    // The links, the hidden mark and the clip came back.
    Load(Raw(again));
    CoNode *in, *out = Find("output1");
    BNode* b;
    ASSERT_TRUE(out);
    ASSERT_TRUE(BatchFindInput(out, BATCH_FRONT_CLIP, &in, &b));
    ASSERT_EQ(CoNodeGetNumChildren(in), 1);
    EXPECT_STREQ(CoNodeGetName(CoNodeGetChild(in, 0)), "neg1");
    ASSERT_TRUE(BatchFindInput(Find("cc1"), BATCH_BACK_CLIP, &in, &b));
    EXPECT_TRUE(CoNodeCompareFlag(in, CO_SCHEMATIC_HIDDEN));
    ASSERT_TRUE(BatchFindInput(Find("flip1"), BATCH_FRONT_CLIP, &in, &b));
    EXPECT_STREQ(b->u.clip.clipName, "take 3");
    EXPECT_EQ(b->clipOffset, -4);
    EXPECT_EQ(b->u.clip.clipId[1], -7);
    EXPECT_EQ(b->clipLoaded, 1);
    // The setup "warm" is not in the colour library: the node keeps the name and has failed.
    EXPECT_STREQ(BatchRecord(Find("cc1"))->setupName, "warm");
    EXPECT_EQ(BatchRecord(Find("cc1"))->state, BATCH_FAILED);
    EXPECT_STREQ(BatchRecord(Find("keyer1"))->setupName, "keyer1"); // "None"
    EXPECT_EQ(BatchRecord(Find("keyer1"))->setupNamed, 0);
}

// A node block around a record.
std::string Block(const char* keyword, const char* name, const std::string& record) {
    // The record brings its own End line; the block adds the closing brace and the node's End.
    // With an empty record the brace alone ends it.
    return std::string("Node ") + keyword + "\n\tName " + name +
           "\n\tNumber 1\n\tSpecifics\n\t{\n" + record + "\t}\nEnd\n";
}
std::string File(const std::string& blocks) {
    return "ZeduzazuFileVersion 1.0\nCreationDate now\n" + blocks + "ZeduzazuEnd\n";
}

TEST_F(BatchRecords, DamagedRecordsKeepWhatWasReadAndNothingElse) {
    MakeDir();
    ASSERT_EQ(ClrGetBitPerChnl(), 8);
    const std::string longName(300, 'n'), longSetup(2000, 's');
    // Red sits in the high 16 bits of word 2 with green in the low ones, and blue in the high bits
    // of word 3. Red 250 is held to 100%, which is 255 at 8 bits, and green -10 to 0, so word 2 is
    // 255 << 16 = 16711680.
    const struct {
        const char* what;
        const char* keyword;
        std::string record;
        int param; // which word is checked, -1 none
        int want;
    } cases[] = {
        {"type out of range", "LogicOp", "Type 9\nEnd\n", 0, 0},
        {"negative type", "QuickComposite", "Type -1\nEnd\n", 3, 0},
        {"keyer type 2", "Keyer", "SetupName None\nType 2\nEnd\n", 0, 0},
        {"missing key", "Output", "LocalStartEnd yes\nStartFrame 4\nEnd\n", 2, 0},
        {"unknown token keeps what came before", "Output",
         "StartFrame 4\nBogus 1\nEndFrame 9\nEnd\n", 1, 4},
        {"unknown token stops", "Output", "Bogus 1\nEndFrame 9\nEnd\n", 2, 0},
        {"red over 100", "Coloured", "Red 250\nGreen -10\nBlue 100\nEnd\n", 2, int(255u << 16)},
        {"blue", "Coloured", "Red 250\nGreen -10\nBlue 100\nEnd\n", 3, int(255u << 16)},
        {"empty record", "Negative", "", -1, 0},
    };
    for (const auto& c : cases) {
        Load(File(Block(c.keyword, "x1", c.record) + Block("Flip", "after", "Type 2\nEnd\n")));
        CoNode* n = Find("x1");
        ASSERT_TRUE(n) << c.what;
        if (c.param >= 0) {
            EXPECT_EQ(BatchRecord(n)->u.param[c.param], c.want) << c.what;
        }
        // The block after the damaged one is read as usual.
        ASSERT_TRUE(Find("after")) << c.what;
        EXPECT_EQ(BatchRecord(Find("after"))->u.param[0], 2) << c.what;
    }

    // A percentage beyond 0 to 100 is kept at the nearer end (a negative one would wrap to
    // near 65535 in its 16 bits), and the console says so, naming the value; NaN is 0.
    testing::internal::CaptureStdout();
    Load(File(Block("Coloured", "k", "Red 250\nGreen -10\nBlue nan\nEnd\n")));
    const std::string notes = testing::internal::GetCapturedStdout();
    EXPECT_NE(notes.find("Red 250% is outside 0 to 100: kept at 100%"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Green -10% is outside 0 to 100: kept at 0%"), std::string::npos) << notes;
    ASSERT_TRUE(Find("k"));
    EXPECT_EQ(uint32_t(BatchRecord(Find("k"))->u.param[2]), 255u << 16);
    // Only the high half is blue, so only that is compared.
    EXPECT_EQ(uint32_t(BatchRecord(Find("k"))->u.param[3]) >> 16, 0u);

    // Percentages are of the depth's full scale: a file written at 8 bits reads the same at 12.
    ClrSetDepth(12, 0);
    Load(File(Block("Coloured", "c", "Red 100\nGreen 50\nBlue 0\nEnd\n")));
    // Full scale at 12 bits is 4095; half of it, 2047.5, rounds up to 2048.
    EXPECT_EQ(uint32_t(BatchRecord(Find("c"))->u.param[2]), 4095u << 16 | 2048u);
    // Written back, 2048 of 4095 is 50.01%, which one decimal shows as 50.0.
    EXPECT_NE(Slurp(Save("d.batch")).find("Green 50.0"), std::string::npos);
    ClrSetDepth(8, 0);

    Load(File(Block("FrontClip", "c", "ClipID 17\nClipName \"None\"\nEnd\n")));
    // A clip named "None" counts as not loaded even though an ID was read.
    EXPECT_EQ(BatchRecord(Find("c"))->clipLoaded, 0);
    Load(File(Block("FrontClip", "c", "ClipUID x y z\nEnd\n")));
    EXPECT_TRUE(Find("c"));
    Load(File(Block("FrontClip", "c", "ClipName \"" + longName + "\"\nOffset 3\nEnd\n")));
    EXPECT_EQ(std::strlen(BatchRecord(Find("c"))->u.clip.clipName),
              size_t(BATCH_CLIP_NAME_SIZE - 1));
    // The offset on the next line still arrives, so the cut-off rest of the long name was consumed
    // and not taken for a key.
    EXPECT_EQ(BatchRecord(Find("c"))->clipOffset, 3);
    Load(File(Block("CC", "cc", "SetupName " + longSetup + "\nEnd\n")));
    EXPECT_EQ(std::strlen(BatchRecord(Find("cc"))->setupName), size_t(BATCH_SETUP_NAME_SIZE - 1));
    // A slash is enough to refuse a name, even in "a/b", which would stay below the library.
    for (const char* bad : {"../../etc/passwd", "/etc/passwd", "a/b"}) {
        Load(File(Block("CC", "cc", std::string("SetupName ") + bad + "\nEnd\n")));
        EXPECT_EQ(BatchRecord(Find("cc"))->state, BATCH_FAILED) << bad;
    }
    // The file ends inside a record.
    Load("ZeduzazuFileVersion 1.0\nCreationDate now\nNode Output\n\tName "
         "o\n\tSpecifics\n\t{\nStartFrame 4\n");
    // Getting here is the whole check; nothing is asked of the graph a cut-off file leaves.
    SUCCEED();
}

TEST_F(BatchRecords, ANamedSetupInTheLibraryLoads) {
    MakeDir();
    CorrRecord* r = CorrAllocate("graded");
    ASSERT_TRUE(r);
    char path[1024];
    // The same directory and extension as the fixture's colour library, so the setup is found by
    // its bare name.
    std::snprintf(path, sizeof path, "%s/graded.correct", dir.c_str());
    ASSERT_TRUE(ColourIndirectSaveSetup(path, r));
    CorrDispose(&r);
    Load(File(Block("CC", "cc", "SetupName graded\nEnd\n")));
    EXPECT_EQ(BatchRecord(Find("cc"))->setupNamed, 2);
    // Stale and not failed: the setup was found, and the node's result has yet to be made.
    EXPECT_EQ(BatchRecord(Find("cc"))->state, BATCH_STALE);
}

TEST_F(BatchRecords, AnotherPagesKindLeavesNoNodeBehind) {
    MakeDir();
    CoDatabase* other = CoDatabaseAllocate();
    CoNodeIOAddMethod(
        "ForeignKind", [](CoNode*) { return 0; },
        [] { return CoNodeAllocate(nullptr, "stray", 0, 0); });
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer.
    static CoDatabase* foreign = nullptr;
    foreign = other;
    CoNodeIOAddMethod(
        "ForeignKind", [](CoNode*) { return 0; },
        [] { return CoNodeAllocate(foreign, "stray", 0, 0); });
    const int before = CoDatabaseGetSize(other);
    Load(File(Block("ForeignKind", "f", "End\n") + Block("Flip", "after", "Type 1\nEnd\n")));
    // Load clears only the batch graph, so an equal count means the reader itself left no stray
    // node in the other database.
    EXPECT_EQ(CoDatabaseGetSize(other), before);
    CoDatabaseDispose(&other);
}

} // namespace
