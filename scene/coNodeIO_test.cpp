// The scene file: the exact block of a root-only scene, a round trip of a scene whose node has
// two parents, branches cut from their first parent, the registry, and bad files.
#include "coNodeIO.h"

#include "coNode.h"
#include "coNodeTestSupport.h"

#include "base/outsidefiletest.h"
#include "channel/token.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using cotest::Data;
using cotest::GraphConsistent;
using cotest::Kids;
using cotest::Parents;
using Strings = std::vector<std::string>;

// The registry's create functions take no arguments, so the database reaches them through this
// global. It has to be set again whenever a test replaces its target database, or new nodes would
// go into a disposed one.
CoDatabase* ioReadInto = nullptr; // where the test rows create their nodes
// Makes ReadValue fail without touching the file; SetUp clears it, so the setting does not leak
// into the next test.
bool failReads = false;

// Puts out only what stands between the braces of "Specifics", while ReadValue has to take both
// braces itself.
int WriteValue(CoNode* node, FILE* file) {
    ChPutFloatToken(file, "Value", Data(node)->matrix[12]);
    return 1;
}

// The value is stored only after the closing brace has been seen, so a failed read leaves the
// node's matrix as MakeNode set it.
int ReadValue(CoNode* node, FILE* file) {
    char word[CH_WORD_SIZE];
    float v = 0;
    // The tests run left to right in file order and stop at the first token that does not fit, so
    // each call depends on the ones before it having consumed their word.
    if (failReads || !ChGetString(file, word) || std::strcmp(word, "{") != 0 ||
        !ChGetFloatToken(file, "Value", &v) || !ChGetString(file, word) ||
        std::strcmp(word, "}") != 0)
        return 0;
    Data(node)->matrix[12] = v;
    return 1;
}

// Without these two functions CoNodeWrite would report success having written nothing, and the
// round trip would lose the matrix value.
CoNode* MakeTestAxis(CoDatabase* db, const char* name) {
    CoNode* n = cotest::MakeNode(db, name);
    n->writeFunction = WriteValue;
    n->readFunction = ReadValue;
    return n;
}

// The registry outlives a single test. Calling this in every SetUp is harmless because a known
// keyword is replaced in its old place, and it also repairs rows that an earlier test changed.
void RegisterRows() {
    CoNodeIOAddMethod(
        "TestAxis", [](CoNode* n) { return int(n->type == CO_AXIS); },
        [] { return MakeTestAxis(ioReadInto, ""); });
    CoNodeIOAddMethod(
        "TestLight", [](CoNode* n) { return int(n->type == CO_LIGHT); },
        [] { return CoNodeAllocate(ioReadInto, "", CO_LIGHT, 0); });
    // With no test function the row accepts no node for writing, and its create function gives
    // null, which lets a file name a known type that yields no node.
    CoNodeIOAddMethod("TestNothing", nullptr, [] { return static_cast<CoNode*>(nullptr); });
}

// A file that cannot be opened gives an empty string rather than an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file without its creation date line.
std::string Dateless(std::string text) {
    // The newline of the date line stays, so an empty line is left in its place:
    // "1.0\nCreationDate x\n\n\n" becomes "1.0\n\n\n\n". Files saved at different seconds then
    // compare equal.
    size_t at = text.find("CreationDate ");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    return text;
}

// CoDatabaseDump prints to standard output, so the text has to be captured before two graphs can
// be compared as strings.
std::string Dump(CoDatabase* db) {
    testing::internal::CaptureStdout();
    CoDatabaseDump(db, 0);
    return testing::internal::GetCapturedStdout();
}

// Works with two databases: scenes are built in the inherited one and read into the other. Both
// are checked for consistency after each test, also after reads that failed.
struct CoNodeIOTest : cotest::SceneTest {
    std::string dir;
    CoDatabase* other = nullptr;
    void SetUp() override {
        // The base comes first because it runs CoDatabaseInit, ahead of the second
        // CoDatabaseAllocate.
        cotest::SceneTest::SetUp();
        RegisterRows();
        failReads = false;
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/coNodeIO.XXXXXX";
        dir = mkdtemp(tmpl);
        other = CoDatabaseAllocate();
        ioReadInto = other;
    }
    void TearDown() override {
        EXPECT_TRUE(GraphConsistent(other));
        CoDatabaseDispose(&other);
        std::string cmd = "rm -rf " + dir;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        cotest::SceneTest::TearDown();
    }
    std::string Path(const char* name) { return dir + "/" + name; }
    // Reads a scene text into the other database.
    int ReadText(const std::string& text) {
        std::string path = Path("in.nodes");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for reading.
        std::ofstream(path) << text;
        return CoNodeReadFile(path.c_str(), other);
    }
};

TEST_F(CoNodeIOTest, RootOnlySceneWritesOneGroupBlock) {
    std::string path = Path("root.nodes");
    ASSERT_EQ(CoNodeSaveFile(path.c_str(), root), 1);
    std::string text = Slurp(path);
    // rfind with position 0 can match only at the start, so this is a "begins with" check.
    EXPECT_EQ(text.rfind("ZeduzazuFileVersion 1.0\nCreationDate ", 0), 0u);
    // The root also carries CO_PROTECTED, yet the Flags line names only SCHEMATIC_HIDDEN. The
    // Specifics braces appear although nothing stands between them.
    EXPECT_EQ(Dateless(text), "ZeduzazuFileVersion 1.0\n\n\n\n"
                              "Node Group\n\tName scene\n\tNumber 0\n\tPosX 0\n\tPosY 0\n"
                              "\tFlags SCHEMATIC_HIDDEN\n\tSpecifics\n\t{\n\t}\nEnd\n"
                              "ZeduzazuEnd\n");
    // The temporary file is named after the target plus ".tmp" and the process id; after a
    // successful save it must have been renamed away.
    EXPECT_EQ(access((path + ".tmp" + std::to_string(getpid())).c_str(), F_OK), -1);
}

TEST_F(CoNodeIOTest, SceneWithTwoParentsReadsBackTheSame) {
    // Made in the order the writer walks them, so numbers read back the same.
    CoNode* a = MakeTestAxis(db, "A");
    // The walk goes down before it goes across: scene 0, A 1, N 2, Key 3, B 4. B must therefore be
    // made last, although it is a parent of N.
    CoNode* n = MakeTestAxis(db, "N");
    CoNode* l = CoNodeAllocate(db, "Key", CO_LIGHT, 0);
    CoNode* b = MakeTestAxis(db, "B");
    CoNodeAddChild(a, n);
    CoNodeAddChild(b, n);
    CoNodeAddChild(n, l);
    Data(n)->matrix[12] = 2.5f;
    CoNodeSetMotionPathMode(b, 0);
    CoNodeFlag(b, CO_HIDDEN | CO_SCHEMATIC_HIDDEN | CO_SELECTED);
    std::string first = Path("first.nodes"), second = Path("second.nodes");
    ASSERT_EQ(CoNodeSaveFile(first.c_str(), root), 1);
    // The newline right after the second name shows that CO_SELECTED was left out of the line.
    EXPECT_NE(Slurp(first).find("\tFlags HIDDEN&SCHEMATIC_HIDDEN\n"), std::string::npos);
    EXPECT_NE(Slurp(first).find("\tMotionPath no\n"), std::string::npos);
    ASSERT_EQ(CoNodeReadFile(first.c_str(), other), 1);
    ASSERT_EQ(CoNodeSaveFile(second.c_str(), CoDatabaseGetRoot(other)), 1);
    EXPECT_EQ(Dateless(Slurp(first)), Dateless(Slurp(second)));
    // The dump prints the flags as a number, so the selection bit has to go before the two graphs
    // can match.
    CoNodeUnFlag(b, CO_SELECTED); // not carried by the file
    EXPECT_EQ(Dump(db), Dump(other));
    CoNode* n2 = CoDatabaseGetNode(other, 2);
    EXPECT_STREQ(n2->name, "N");
    // The order of parents survives too, which matters because the first parent decides where a
    // node's block is written.
    EXPECT_EQ(Parents(n2), (Strings{"A", "B"}));
    EXPECT_EQ(Data(n2)->matrix[12], 2.5f);
    EXPECT_EQ(CoNodeGetMotionPathMode(CoDatabaseGetNode(other, 4)), 0);
}

// N has Out as its first parent, and Out is not part of the saved branch. Top's block therefore
// refers to N by number, but no block for N follows, and the reader meets a number without a node.
TEST_F(CoNodeIOTest, BranchCutFromItsFirstParentReadsBackAsFarAsItCan) {
    CoNode* out = MakeTestAxis(db, "Out");
    CoNode* top = MakeTestAxis(db, "Top");
    CoNode* n = MakeTestAxis(db, "N");
    CoNode* m = MakeTestAxis(db, "M");
    CoNodeAddChild(out, n);
    CoNodeAddChild(top, n);
    CoNodeAddChild(top, m);
    std::string path = Path("branch.nodes");
    ASSERT_EQ(CoNodeSaveFile(path.c_str(), top), 1);
    EXPECT_EQ(Slurp(path).find("Name N\n"), std::string::npos);
    EXPECT_EQ(CoNodeReadFile(path.c_str(), other), 0);
    EXPECT_EQ(CoDatabaseGetSize(other), 3); // the root, Top and M
    // Linking stops at the missing number: M, listed after it, stays under the root.
    EXPECT_EQ(Kids(CoDatabaseGetRoot(other)), (Strings{"Top", "M"}));
    // N comes before M in Top's child list, so the failure at N also costs Top its link to M.
    EXPECT_TRUE(Kids(CoDatabaseGetNode(other, 1)).empty());
}

TEST_F(CoNodeIOTest, WriterRefusesWhatCouldNotBeReadAndMendsBlanks) {
    CoNode* a = MakeTestAxis(db, "A");
    char spaced[] = "left wing";
    // A last argument of 0 keeps the blank in the node's own name, so the underscore seen in the
    // file is the writer's doing.
    CoNodeSetName(a, spaced, 0);
    std::string path = Path("w.nodes");
    ASSERT_EQ(CoNodeSaveFile(path.c_str(), root), 1);
    EXPECT_NE(Slurp(path).find("Name left_wing\n"), std::string::npos);
    std::string before = Slurp(path);
    CoNode* odd = CoNodeAllocate(db, "odd", CO_SURFACE, 1); // no row accepts it
    EXPECT_EQ(CoNodeSaveFile(path.c_str(), root), 0);
    EXPECT_EQ(Slurp(path), before); // the file in place is untouched
    // Removed so that the refusals below can come only from the name.
    CoNodeDispose(&odd);
    // 80 characters plus the terminator need 81 bytes, one more than CO_NODE_NAME_SIZE; 79 is the
    // longest name that fits.
    std::string longName(80, 'x');
    CoNodeSetName(a, longName.data(), 0);
    EXPECT_EQ(CoNodeSaveFile(path.c_str(), root), 0);
    char empty[] = "";
    CoNodeSetName(a, empty, 0);
    EXPECT_EQ(CoNodeSaveFile(path.c_str(), root), 0);
    EXPECT_EQ(CoNodeSaveFile((dir + "/missing/x.nodes").c_str(), root), 0);
    EXPECT_EQ(CoNodeSaveFileOne(nullptr, root), 0);
    // A write that fails is reported, so a page writing its setup file can see it.
    if (FILE* full = std::fopen("/dev/full", "w")) {
        EXPECT_EQ(CoNodeSaveFileOne(full, root), 0);
        std::fclose(full);
    }
    EXPECT_EQ(CoNodeReadFile((dir + "/missing.nodes").c_str(), other), 0);
}

TEST_F(CoNodeIOTest, RegisteringAgainReplacesInPlace) {
    CoNode* a = MakeTestAxis(db, "A");
    // The replaced row now refuses every node, so the lookup for A moves on to the later "Catch"
    // row.
    const char* stored = CoNodeIOAddMethod(
        "TestAxis", [](CoNode*) { return 0; }, nullptr);
    CoNodeIOAddMethod(
        "Catch", [](CoNode*) { return 1; }, nullptr);
    EXPECT_STREQ(CoNodeIOKeyword(a), "Catch");
    // Equal pointers, not just equal text: replacing a row keeps the stored keyword where it is,
    // so a pointer handed out earlier stays usable.
    EXPECT_EQ(CoNodeIOAddMethod(
                  "Catch", [](CoNode*) { return 1; }, nullptr),
              CoNodeIOAddMethod(
                  "Catch", [](CoNode*) { return 1; }, nullptr));
    RegisterRows();
    EXPECT_STREQ(CoNodeIOKeyword(a), "TestAxis"); // in its first place, before "Catch"
    EXPECT_STREQ(stored, "TestAxis");
    // Takes the test function away again. The row stays in the registry, and with it still
    // accepting everything, a later test that expects an unknown type to be refused would fail.
    CoNodeIOAddMethod("Catch", nullptr, nullptr);
    EXPECT_STREQ(CoNodeIOKeyword(root), "Group");
}

// Bad files: result 0, the graph consistent, what was read before the failure stays.
TEST_F(CoNodeIOTest, BadFilesTable) {
    const std::string head = "ZeduzazuFileVersion 1.0\nCreationDate now\n\n";
    const std::string a = "Node TestAxis\n\tName A\n\tNumber 1\n\tSpecifics\n\t{\n\t\tValue 1\n"
                          "\t}\nEnd\n";
    // B names A by its number in the Child line, so a completed link moves A from the root to B.
    const std::string b = "Node TestAxis\n\tName B\n\tNumber 2\n\tChild 1\n\tSpecifics\n\t{\n"
                          "\t\tValue 2\n\t}\nEnd\n";
    // The sizes count the root. "bad flag" gives 3 for the root, A and L, because L exists before
    // its Flags line is read; "long keyword" gives 1, because the read fails before a node is
    // made.
    const struct {
        const char* what;
        std::string text;
        int size; // nodes in the database afterwards
    } cases[] = {
        {"unknown type", a + "Node Teapot\n\tName T\nEnd\nZeduzazuEnd\n", 2},
        {"row without node", a + "Node TestNothing\nEnd\nZeduzazuEnd\n", 2},
        {"bad flag", a + "Node TestLight\n\tName L\n\tFlags HIDDEN&SHINY\nEnd\nZeduzazuEnd\n", 3},
        {"child names no node", a + "Node TestLight\n\tName L\n\tChild 9\nEnd\nZeduzazuEnd\n", 3},
        {"long name", "Node TestLight\n\tName " + std::string(80, 'n') + "\nEnd\nZeduzazuEnd\n", 2},
        {"long keyword", "Node " + std::string(40, 'K') + "\nEnd\nZeduzazuEnd\n", 1},
        {"no end", a + b, 3},
        {"cut in a block", a + "Node TestLight\n\tName", 3},
        {"number without value", "Node TestLight\n\tNumber", 2},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh database, or the sizes would add up from row to row.
        CoDatabaseDispose(&other);
        other = ioReadInto = CoDatabaseAllocate();
        EXPECT_EQ(ReadText(head + c.text), 0) << c.what;
        EXPECT_EQ(CoDatabaseGetSize(other), c.size) << c.what;
        EXPECT_TRUE(GraphConsistent(other)) << c.what;
    }
    // Nodes read before a failure are linked as far as the numbers allow.
    CoDatabaseDispose(&other);
    other = ioReadInto = CoDatabaseAllocate();
    // The text lacks the closing "ZeduzazuEnd", so the result is 0 although both blocks are whole.
    EXPECT_EQ(ReadText(head + a + b), 0);
    EXPECT_EQ(Parents(CoDatabaseGetNode(other, 1)), Strings{"B"});
    // "Child" lines that make a cycle: the cycle link is refused, the rest stands.
    CoDatabaseDispose(&other);
    other = ioReadInto = CoDatabaseAllocate();
    // A claims 2 as its child and B claims 1. One of the two links can stand, so the read succeeds
    // with one refused link.
    std::string cyclic = "Node TestAxis\n\tName A\n\tNumber 1\n\tChild 2\nEnd\n" + b;
    EXPECT_EQ(ReadText(head + cyclic + "ZeduzazuEnd\n"), 1);
    EXPECT_EQ(CoNodeReadCycleLinks(), 1);
    EXPECT_TRUE(GraphConsistent(other));
    // A failing type reader.
    CoDatabaseDispose(&other);
    other = ioReadInto = CoDatabaseAllocate();
    failReads = true;
    EXPECT_EQ(ReadText(head + a + "ZeduzazuEnd\n"), 0);
    // A was created before its reader failed, and it stays beside the root.
    EXPECT_EQ(CoDatabaseGetSize(other), 2);
}

TEST_F(CoNodeIOTest, ReaderSkipsPlainWordsAndChannelFileNames) {
    // The value of ChannelFileName is itself the word "Name". A reader that did not skip it as a
    // value would take the next word, "Number", as the node's name.
    const std::string text = "# node database\n#\nZeduzazuFileVersion 2.5 extra\nCreationDate x\n"
                             "#\nNode TestLight\n\tName L\n\tChannelFileName Name\n\tNumber 4\n"
                             "\tFlags HIDDEN\nEnd\n# between\nNode Group\n\tName scene\n"
                             "\tChild 4\nEnd\nZeduzazuEnd\n";
    EXPECT_EQ(ReadText(text), 1);
    // File numbers and database indexes are separate: L has number 4 in the file but index 1 here,
    // and "Child 4" still finds it.
    CoNode* l = CoDatabaseGetNode(other, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->name, "L");
    EXPECT_EQ(l->flags, uint32_t(CO_HIDDEN));
    EXPECT_EQ(Kids(CoDatabaseGetRoot(other)), Strings{"L"});
    std::string path = Path("h.nodes");
    std::ofstream(path) << text;
    FILE* f = CoNodeReadOpenFile(path.c_str());
    // CoNodeReadFile is bypassed here, so the test starts the token reader on the stream itself.
    ChTokenBegin(f);
    float version = 0;
    EXPECT_EQ(CoNodeReadHeader(f, &version), 1);
    EXPECT_FLOAT_EQ(version, 2.5f);
    CoNodeCloseFile(f);
}

TEST_F(CoNodeIOTest, TheHeaderReaderEndsOnAReadErrorAndOnEndlessZeros) {
    // Neither stream ever delivers a header. A reader that looped until it met the right keyword
    // would hang, hence the limit of one second.
    for (const bool failing : {true, false}) {
        FILE* f = OutsideEndlessStream(0, failing);
        ASSERT_NE(f, nullptr);
        ChTokenBegin(f);
        float version = 1;
        const OutsideOutcome out = OutsideRun([&] { EXPECT_EQ(CoNodeReadHeader(f, &version), 0); },
                                              failing ? "a failing stream" : "endless zeros");
        EXPECT_LT(out.seconds, 1.0);
        std::fclose(f);
    }
}

} // namespace
