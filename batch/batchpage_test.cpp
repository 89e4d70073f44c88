// The batch page's configuration line beside the processing page's, and batch files saved with
// the overwrite question and loaded without losing the graph to a bad file.
#include "batch/batchpage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/error.h"
#include "base/outsidefiletest.h"
#include "batch/batchnode.h"
#include "batch/processing.h"
#include "frame/colordepth.h"
#include "scene/coNode.h"

namespace {

// Runs the configuration line, the saves and the loads against real files. The fixture gives each
// file test its own temporary folder as the batch directory and clears the graph afterwards.
// Whether a load replaced the graph or kept it is read from the node count, and the reason for a
// refusal from the text in why. Bad files are written by hand or made by editing a saved one.
TEST(BatchPageConfiguration, TheSlotServesBothPages) {
    const struct {
        const char* line;
        int claimed;
        const char* directory;
        int accumulation;
    } cases[] = {
        {"Batch \"/data/batch\", \"bat\"", 1, "/data/batch", 1},
        {"ProcessingAccumulation memory", 1, "~/batch", 0},
        {"ProcessingAccumulation graphics", 1, "~/batch", 1},
        {"Filter \"/x\", \"filter\"", 0, "~/batch", 1},
    };
    for (const auto& c : cases) {
        // Directory and accumulation are set again for each row, so a line that belongs to neither
        // page must leave exactly these values.
        std::snprintf(BatchDirectory, sizeof BatchDirectory, "~/batch");
        ProcessGraphicsAccumulation = 1;
        EXPECT_EQ(BatchConfig(c.line), c.claimed) << c.line;
        EXPECT_STREQ(BatchDirectory, c.directory) << c.line;
        EXPECT_EQ(ProcessGraphicsAccumulation, c.accumulation) << c.line;
    }
    // The extension is not set again between rows: "bat" comes from the first row, and the other
    // three must have left it alone.
    EXPECT_STREQ(BatchExtension, "bat");
    // The fixture sets only the directory, and the file tests expect names such as job.batch.
    std::snprintf(BatchExtension, sizeof BatchExtension, "batch");
}

class BatchFiles : public testing::Test {
protected:
    void SetUp() override {
        // The depth comes before BatchInit, which takes the matte rows' limits and the colour from
        // it.
        ClrSetDepth(8, 0);
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char t[] = "/tmp/batchfiles-XXXXXX";
        ASSERT_TRUE(mkdtemp(t));
        dir = t;
        std::snprintf(BatchDirectory, sizeof BatchDirectory, "%s", dir.c_str());
        BatchInit();
    }
    void TearDown() override {
        // The graph goes first, then the folder, and the question is put back to declining so that
        // no test inherits another's answer.
        BatchUnInit();
        std::filesystem::remove_all(dir);
        BatchConfirmOverwrite = [](const char*) { return 0; };
    }
    static int Nodes() { return CoDatabaseGetSize(BatchDatabase()); }
    std::string dir;
};

// Globals, because BatchConfirmOverwrite is a plain function pointer and a lambda with captures
// does not convert to one.
int asked = 0, answer = 0;

TEST_F(BatchFiles, SavingOverAFileAsksAndDecliningWritesNothing) {
    BatchAddNode(BATCH_NEGATIVE);
    BatchConfirmOverwrite = [](const char*) {
        asked++;
        return answer;
    };
    asked = 0;
    ASSERT_EQ(BatchSaveFile("job"), 1);
    EXPECT_EQ(asked, 0); // a new file asks nothing
    // The size stands for the content: the Output added next makes the file longer, so an equal
    // size means nothing was written and a greater one that the second graph was.
    const auto size = std::filesystem::file_size(dir + "/job.batch");
    BatchAddNode(BATCH_OUTPUT);
    answer = 0;
    EXPECT_EQ(BatchSaveFile("job"), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(std::filesystem::file_size(dir + "/job.batch"), size);
    answer = 1;
    EXPECT_EQ(BatchSaveFile("job"), 1);
    EXPECT_GT(std::filesystem::file_size(dir + "/job.batch"), size);
    // The answer is still 1 here, so these refusals come from the name and not from a declined
    // question.
    for (const char* bad : {"../job", "/tmp/job", ""})
        EXPECT_EQ(BatchSaveFile(bad), 0) << bad;
}

TEST_F(BatchFiles, LoadingReplacesTheGraphAndABadFileKeepsIt) {
    BatchAddNode(BATCH_NEGATIVE);
    ASSERT_EQ(BatchSaveFile("one"), 1);
    BatchAddNode(BATCH_FLIP);
    const int two = Nodes();
    ASSERT_EQ(BatchLoadFile("one"), 1);
    // Adding the Flip puts two nodes into the database, so two - 2 is the count at the time of the
    // save.
    EXPECT_EQ(Nodes(), two - 2);
    std::ofstream(dir + "/broken.batch") << "not a batch file\n";
    // A node that is in no file makes the present graph differ from the saved one, so falling back
    // to "one" would show in the count.
    BatchAddNode(BATCH_FLIP);
    const int before = Nodes();
    EXPECT_EQ(BatchLoadFile("broken"), 0);
    EXPECT_EQ(BatchLoadFile("missing"), 0);
    EXPECT_EQ(Nodes(), before);
}

TEST_F(BatchFiles, TheListsWholePathLoadsAndOtherPathsSayWhyNot) {
    BatchAddNode(BATCH_NEGATIVE);
    ASSERT_EQ(BatchSaveFile("rt"), 1);
    BatchAddNode(BATCH_FLIP);
    const int two = Nodes();
    std::string why;
    // The list hands over the path it built of the folder and the name.
    ASSERT_EQ(BatchLoadFile((dir + "/rt.batch").c_str(), &why), 1) << why;
    EXPECT_EQ(Nodes(), two - 2);
    // Saving takes a whole path too: the folder part is dropped and "again" gets the library's
    // extension.
    ASSERT_EQ(BatchSaveFile((dir + "/again").c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(dir + "/again.batch"));
    std::filesystem::create_directory(dir + "/sub");
    // The copy is a good batch file, so its refusal below can only be about where it lies.
    std::filesystem::copy_file(dir + "/rt.batch", dir + "/sub/rt.batch");
    for (const std::string& bad : {dir + "/sub/rt.batch", dir + "/../rt", std::string("/tmp/rt")}) {
        // Cleared for each path, or the text of the refusal before could satisfy the check.
        why.clear();
        EXPECT_EQ(BatchLoadFile(bad.c_str(), &why), 0) << bad;
        EXPECT_NE(why.find("is not a batch file of the folder"), std::string::npos) << why;
    }
    why.clear();
    // A well-formed name passes the folder check, so this reason comes from the attempt to open
    // the file.
    EXPECT_EQ(BatchLoadFile("missing", &why), 0);
    EXPECT_NE(why.find("missing.batch : No such file or directory"), std::string::npos) << why;
    std::ofstream(dir + "/broken.batch") << "not a batch file\n";
    EXPECT_EQ(BatchLoadFile("broken", &why), 0);
    EXPECT_NE(why.find("broken.batch is damaged or not a batch file"), std::string::npos) << why;
}

TEST_F(BatchFiles, NamesThatAreNoFilesAreRefusedAtOnceAndTheGraphKept) {
    OutsideErrorTexts texts;
    BatchAddNode(BATCH_NEGATIVE);
    const int before = Nodes();
    std::string why;
    OutsideExpectRefused(
        dir, "batch",
        [&](const std::string& p) {
            // The second lambda hands out why, so it must hold the text of this load only.
            why.clear();
            EXPECT_EQ(BatchLoadFile(p.c_str(), &why), 0);
        },
        [&] { return why; });
    // One count after all the refusals is enough, as a single replaced graph would have lost the
    // node added above.
    EXPECT_EQ(Nodes(), before);
}

TEST_F(BatchFiles, ASetupNameNoPathCanHoldIsReadWithoutStoppingTheRead) {
    // An extension longer than a path holds; a name that fits the path but not the filesystem
    // (a component past 255 bytes: the open fails with "File name too long").
    const std::string names[] = {"look.abcdefghijklmnopqrstuvwxyz", "look" + std::string(300, 'k')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::ofstream(dir + "/long.batch")
            << "ZeduzazuFileVersion 1.0\nCreationDate now\nNode Group\n\tName scene\n"
               "\tNumber 0\n\tChild 1\n\tSpecifics\n\t{\n\t}\nEnd\nNode CC\n\tName cc1\n"
               "\tNumber 1\n\tSpecifics\n\t{\n\t\tSetupName "
            << name << "\n\t\tEnd\n\t}\nEnd\nZeduzazuEnd\n";
        std::string why;
        // -1 is no result of a load, which keeps a read that was broken off apart from a refused
        // one.
        int loaded = -1;
        try {
            loaded = BatchLoadFile("long", &why);
        } catch (const ErrorJump& j) {
            ADD_FAILURE() << "error " << j.number << " in the middle of the read";
        }
        // A setup that cannot be opened fails its node, not the file: the load still returns 1 and
        // the node keeps the full name.
        ASSERT_EQ(loaded, 1) << why;
        const CoNode* cc = nullptr;
        // The node is found by its named setup, not by an assumed index; a node without a batch
        // record, such as the group, gives null and is passed over.
        for (int i = 0; i < Nodes(); ++i)
            if (const BNode* b = BatchRecord(CoDatabaseGetNode(BatchDatabase(), i));
                b && b->setupNamed)
                cc = CoDatabaseGetNode(BatchDatabase(), i);
        ASSERT_NE(cc, nullptr);
        EXPECT_EQ(BatchRecord(cc)->setupName, name);
    }
}

TEST_F(BatchFiles, ANodeThatIsItsOwnChildOrACycleIsRefused) {
    const int a = BatchAddNode(BATCH_NEGATIVE) ? 1 : 0;
    ASSERT_EQ(a, 1);
    ASSERT_EQ(BatchSaveFile("one"), 1);
    std::ifstream in(dir + "/one.batch");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The node's own number as its child.
    const size_t number = text.rfind("Number ");
    ASSERT_NE(number, std::string::npos);
    // 7 is the length of "Number ". With the word at 100 and the line's end at 108, 108 - 100 - 7
    // leaves the one digit.
    const std::string own = text.substr(number + 7, text.find('\n', number) - number - 7);
    std::string self = text;
    // For node 2 this puts "Child 2" on the line after "Number 2". The position is taken from
    // text, which self still equals.
    self.insert(text.find('\n', number) + 1, "\tChild " + own + "\n");
    std::ofstream(dir + "/self.batch") << self;
    const int before = Nodes();
    std::string why;
    EXPECT_EQ(BatchLoadFile("self", &why), 0);
    EXPECT_NE(why.find("holds a node that is its own input, or a loop"), std::string::npos) << why;
    EXPECT_EQ(Nodes(), before);
}

} // namespace
