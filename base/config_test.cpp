// The configuration file: cleaning, comments, the modules' keyword tables, assignments, the
// file's location and the depth lists.
#include "base/config.h"

#include "base/error.h"
#include "base/eval.h"
#include "base/testhome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <cstdlib>
#include <string>
#include <vector>

using testsupport::WriteFile;

namespace {

// Runs the configuration reader on files written for each case and checks which keyword functions
// ran, which error was raised and what was printed. The keyword functions stand in for real
// modules: each appends a text to Calls with the parameters it found, so Calls shows the order in
// which lines took effect. Two tables in two handler slots lead to them through
// ConfigParseCommands. The reader's state is global, so the fixture resets handlers, variables,
// base name and environment around its tests.
std::vector<std::string> Calls;

// Parameter 1 is read as a text and parameter 2 as a value, so an expression such as Width*2
// arrives here already worked out.
void FrameStoreKeyword() {
    Calls.push_back(std::string("FrameStore ") + EvalChar[1] + " " +
                    std::to_string(int(EvalFloat[2])));
}
void DirectoryKeyword() {
    Calls.push_back(std::string("Directory ") + EvalChar[1]);
}
void AloneKeyword() {
    Calls.push_back("Alone");
}

// Several rows share a prefix: a match on the prefix alone would send FrameStoreDirectory to the
// first row.
const FlexCommand FramesConfigCommands[] = {
    {"FrameStore", 2, 0, FrameStoreKeyword}, {"FrameStoreDirectory", 1, 0, DirectoryKeyword},
    {"Frame", 1, 0, AloneKeyword}, // reached only when no earlier row matched
    {"Alone", 1, 0, AloneKeyword},           {"", 0, 0, nullptr},
};
const FlexCommand PaintConfigCommands[] = {
    {"PaintDirectory", 1, 0, DirectoryKeyword},
    {"", 0, 0, nullptr},
};
int FramesConfig(const char* line) {
    return ConfigParseCommands(line, FramesConfigCommands);
}
int PaintConfig(const char* line) {
    return ConfigParseCommands(line, PaintConfigCommands);
}

class ConfigTest : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("ZINTH_CONFIG");
        // ConfigParse only ever sets ConfigOk to 1, so the tests that expect 0 depend on this
        // line.
        ConfigOk = 0;
        Calls.clear();
        EvalReset();
        ConfigSetHandler(CONFIG_PAINT, PaintConfig); // registered out of order on purpose
        ConfigSetHandler(CONFIG_FRAMES, FramesConfig);
        std::snprintf(ConfigDefault, sizeof ConfigDefault, "default");
    }
    void TearDown() override {
        // The slots outlive the test; left filled, they would offer the lines of later tests to
        // these tables.
        ConfigSetHandler(CONFIG_PAINT, nullptr);
        ConfigSetHandler(CONFIG_FRAMES, nullptr);
        unsetenv("ZINTH_CONFIG");
        std::snprintf(ConfigDefault, sizeof ConfigDefault, "default");
        EvalReset();
    }
    TestHome home;
};

TEST_F(ConfigTest, LinesReachTheModulesKeywords) {
    WriteFile(home / "cfg/default.cfg",
              "# a comment\n"
              "    \t # an indented comment\n"
              "\n"
              "framestore  \"main\", 2*Width\n" // any case; a variable assigned below is 0 yet
              "Width = 360\n"
              "FRAMESTORE \"main\" , Width*2\n"
              "/* a comment\n"
              "   FrameStore \"inside\", 1\n"
              "   still inside */ PaintDirectory ~/paint\n"
              "/* one line */\n"
              "Alone,\n"
              "  PaintDirectory\t/tmp/p   \n");
    ConfigParse();
    EXPECT_EQ(ConfigOk, 1);
    // Width is still 0 at the first FrameStore and 360 at the second, hence 0 and then 720. The
    // FrameStore inside the comment leaves no entry, while the PaintDirectory behind the closing
    // mark does.
    EXPECT_EQ(Calls, (std::vector<std::string>{"FrameStore main 0", "FrameStore main 720",
                                               "Directory ~/paint", "Alone", "Directory /tmp/p"}));
    EXPECT_EQ(std::string(ConfigFileName), (home / "cfg/default.cfg").string());
}

TEST_F(ConfigTest, KeywordsNeedABlankOrCommaAfterThem) {
    struct {
        const char* line;
        int claimed;
    } cases[] = {
        {"FrameStore 1", 1},
        {"framestore,1", 1},
        {"FrameStore", 0},
        {"FrameStores 1", 0},
        {"FrameStoreDirectory /x", 1},
        {"Alone", 0},
        {"Alone,", 1},
        {"Frame 1", 1},
        {"Frames 1", 0},
    };
    // "FrameStores 1" fails on two rows, as an s follows FrameStore and an S follows Frame. A bare
    // "Alone" fails because the terminator follows it, while "Alone," is claimed without any
    // parameter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ConfigParseCommands(c.line, FramesConfigCommands), c.claimed);
    }
}

TEST_F(ConfigTest, UnknownKeywordsAndTooManyParametersAreErrors) {
    ErrorInit();
    WriteFile(home / "cfg/default.cfg", "# first\nFrameStore 1\nNoSuchKeyword 3\n");
    ERROR_FatalFlag = 0;
    EXPECT_EQ(Raised(ConfigParse), 290);
    EXPECT_EQ(ERROR_FatalFlag, 1);
    // The text of error 290 gives the line itself; the part in brackets is the place added while
    // the error passes through ConfigParse.
    EXPECT_EQ(std::string(ERROR_Buffer), "CONFIG : Unknown keyword at line 3 : NoSuchKeyword 3 (" +
                                             (home / "cfg/default.cfg").string() + " line 3)");
    EXPECT_EQ(ConfigOk, 0);
    ERROR_FatalFlag = 0;

    // The FrameStore row allows two parameters, so the third raises 301 while the line is being
    // split.
    WriteFile(home / "cfg/default.cfg", "FrameStore 1, 2, 3\n");
    EXPECT_EQ(Raised(ConfigParse), 301);
    EXPECT_EQ(ConfigOk, 0);
}

// Faults an outside probe found in broken configurations: every refusal names the file and the
// line, unprintable bytes are escaped, line numbers do not wrap, an unclosed comment is an error
// where it began, and a configuration that is not a regular file is not read at all.
TEST_F(ConfigTest, BrokenFilesAreRefusedWithTheirPlace) {
    ErrorInit();
    const std::string path = (home / "cfg/default.cfg").string();
    struct Case {
        const char* name;
        std::string text;
        int number;
        std::string expect;
    } cases[] = {
        {"Parentheses", "# c\nX = ((1 + 2)\n", 304, path + " line 2"},
        {"TooMany", "\n\nFrameStore 1, 2, 3\n", 301, path + " line 3"},
        {"Unprintable", "Bogus\x1b[2J line\n", 290, "\\x1b[2J"},
        {"LongFile", std::string(40000, '\n') + "Bogus\n", 290, "line 40001"},
        {"OpenComment", "Alone 1\n/* never\nclosed\n\n", 295, "line 2 of " + path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(home / "cfg/default.cfg", c.text);
        EXPECT_EQ(Raised(ConfigParse), c.number) << ERROR_Buffer;
        const std::string message = ERROR_Buffer;
        EXPECT_NE(message.find(c.expect), std::string::npos) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        // The two limits also refuse bytes above 0x7f, whether char is signed (they are negative)
        // or unsigned.
        for (char ch : message)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << message;
        EXPECT_EQ(ConfigOk, 0);
        ERROR_FatalFlag = 0;
    }
    // A directory or a FIFO in the configuration's place: refused with a warning, never read.
    std::filesystem::remove(home / "cfg/default.cfg");
    std::filesystem::create_directory(home / "cfg/default.cfg");
    testing::internal::CaptureStderr();
    // Here -1 means that ConfigParse came back without raising an error.
    EXPECT_EQ(Raised(ConfigParse), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
    EXPECT_EQ(ConfigOk, 0);
    std::filesystem::remove(home / "cfg/default.cfg");
    // Opening a FIFO for reading blocks while it has no writer, so if the file type were not
    // checked first, this test would hang instead of failing.
    ASSERT_EQ(mkfifo((home / "cfg/default.cfg").c_str(), 0600), 0);
    EXPECT_EQ(Raised(ConfigParse), -1);
    EXPECT_EQ(ConfigOk, 0);
}

TEST_F(ConfigTest, TheFilesLocation) {
    testsupport::TempDir site;
    WriteFile(site / "studio.cfg", "Alone,\n");
    // studio.cfg lies directly in this directory, which shows that no /cfg is added to the
    // variable's value.
    setenv("ZINTH_CONFIG", site.path().c_str(), 1);
    std::snprintf(ConfigDefault, sizeof ConfigDefault, "studio");
    ConfigParse();
    EXPECT_EQ(std::string(ConfigFileName), (site / "studio.cfg").string());
    EXPECT_EQ(Calls, std::vector<std::string>{"Alone"});

    // A missing file: a warning, and the program runs only its set-up pages.
    std::snprintf(ConfigDefault, sizeof ConfigDefault, "missing");
    // The first ConfigParse left ConfigOk at 1, and a file that cannot be read does not change it,
    // so it is cleared before the check for 0 below.
    ConfigOk = 0;
    testing::internal::CaptureStderr();
    ConfigParse();
    // Comparing the whole output also shows that the line naming a file being read was not
    // printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CONFIG     : Warning - could not read " + (site / "missing.cfg").string() + "\n");
    EXPECT_EQ(ConfigOk, 0);
}

// The depth lists are constants, so this test needs neither the fixture nor a configuration file.
TEST(ConfigDepths, FrameAndProxyDepthLists) {
    EXPECT_EQ(FrameDepthValid(130), 1);
    EXPECT_EQ(FrameDepthValid(131), 0);
    EXPECT_EQ(ProxyDepthValid(130), 1);
    EXPECT_EQ(ProxyDepthValid(131), 1);
    EXPECT_EQ(ProxyDepthValid(132), 0);
    // Each index counts within its own list: 131 is the second proxy depth and no frame depth at
    // all.
    EXPECT_EQ(ProxyDepthGetIndex(131), 1);
    EXPECT_EQ(FrameDepthGetIndex(131), -1);
    EXPECT_EQ(FrameDepthGetCode(0), 130);
    EXPECT_EQ(FrameDepthGetCode(1), -1);
    EXPECT_EQ(ProxyDepthGetCode(1), 131);
    EXPECT_STREQ(ProxyDepthLabel(1), "Proxy Depth 32");
    EXPECT_STREQ(FrameDepthLabel(0), "Frame Depth 24");
    // An index one past the end gives null, just as the code lookups give -1.
    EXPECT_EQ(ProxyDepthLabel(2), nullptr);
}

} // namespace
