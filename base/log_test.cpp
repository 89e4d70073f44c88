// The program log: stamps, folding of repeated lines, partial lines, opening and closing.
#include "base/log.h"

#include "base/testhome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdlib.h>
#include <vector>

using testsupport::ReadFile;

namespace {

std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        LogActive = 1;
        LogInitalise = 1;
        LogInit();
    }
    void TearDown() override { LogUnInit(); }
    // The lines written after the header, up to the end line.
    std::vector<std::string> Body() {
        LogUnInit();
        std::vector<std::string> all = Lines(ReadFile(home / ".log"));
        std::vector<std::string> body;
        bool in = false;
        for (const std::string& l : all) {
            if (l.find("LOG END at") != std::string::npos) break;
            if (in) body.push_back(l);
            if (l.find("LOG START at") != std::string::npos) in = true;
        }
        // The start entry ends in a blank line of its own.
        if (!body.empty() && body.front().empty()) body.erase(body.begin());
        // The end entry "\nLOG END at ..." begins with its stamp on a line of its own.
        if (!body.empty() &&
            std::regex_match(body.back(), std::regex(R"(\d\d \d\d \d\d:\d\d:\d\d\t)")))
            body.pop_back();
        return body;
    }
    TestHome home;
};

const std::regex Stamped(R"(\d\d \d\d \d\d:\d\d:\d\d\t(.*))");

std::string Text(const std::string& line) {
    std::smatch m;
    return std::regex_match(line, m, Stamped) ? m[1].str() : "<unstamped> " + line;
}

TEST_F(LogTest, RepeatedLinesFoldIntoOneCount) {
    for (int i = 0; i < 3; ++i)
        Log("same %d\n", 1);
    Log("other\n");
    Log("other\n");
    Log("last\n");
    std::vector<std::string> b = Body();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(Text(b[0]), "same 1");
    EXPECT_EQ(b[1], "\tLast line repeated 3 times");
    EXPECT_EQ(Text(b[2]), "other");
    EXPECT_EQ(b[3], "\tLast line repeated 2 times");
    EXPECT_EQ(Text(b[4]), "last");
}

TEST_F(LogTest, PartialLinesWaitAndBareNewlinesAreUnstamped) {
    Log("part one, ");
    Log("part %s", "two");
    Log("\n");
    Log("\n");
    Log("two\nlines\n");
    std::vector<std::string> b = Body();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(Text(b[0]), "part one, part two");
    EXPECT_EQ(b[1], "");
    EXPECT_EQ(Text(b[2]), "two"); // one entry, stamped once
    EXPECT_EQ(b[3], "lines");
}

TEST_F(LogTest, HeaderAndReopeningAppends) {
    LogUnInit();
    std::string first = ReadFile(home / ".log");
    EXPECT_NE(first.find(std::string(ProgramTitle) + "Version 4.4.1I\n"), std::string::npos)
        << first;
    EXPECT_NE(first.find("LOG END at"), std::string::npos);
    LogInit(); // LogInitalise was cleared by the first opening: this one appends
    Log("again\n");
    LogUnInit();
    std::string both = ReadFile(home / ".log");
    EXPECT_EQ(both.compare(0, first.size(), first), 0);
    EXPECT_NE(both.find("\tagain\n", first.size()), std::string::npos);
}

TEST(LogOff, NothingIsWrittenWhenTheLogIsOff) {
    TestHome home;
    LogActive = 0;
    LogInit();
    Log("nothing\n");
    LogUnInit();
    EXPECT_FALSE(LogIsOpen());
    EXPECT_FALSE(std::filesystem::exists(home / ".log"));
    LogActive = 1;
}

// A fresh start keeps the run before it as ".log.1" (what a crashed run wrote is not lost); a
// start that appends (-l) keeps the one log and makes no ".log.1".
TEST_F(LogTest, AFreshStartKeepsThePreviousRunsLogBesideIt) {
    Log("the first run\n");
    LogUnInit();
    const std::string first = ReadFile(home / ".log");

    LogInitalise = 1; // the next start, as the shipped defaults have it
    LogInit();
    Log("the second run\n");
    LogUnInit();
    EXPECT_EQ(ReadFile(home / ".log.1"), first);
    const std::string second = ReadFile(home / ".log");
    EXPECT_EQ(second.find("the first run"), std::string::npos) << second;
    EXPECT_NE(second.find("\tthe second run\n"), std::string::npos) << second;

    LogInitalise = 1;
    LogInit();
    LogUnInit();
    EXPECT_EQ(ReadFile(home / ".log.1"), second) << "only the run just before is kept";

    std::filesystem::remove(home / ".log.1");
    LogInitalise = 0; // -l
    LogInit();
    Log("appended\n");
    LogUnInit();
    EXPECT_FALSE(std::filesystem::exists(home / ".log.1"));
    EXPECT_NE(ReadFile(home / ".log").find("\tappended\n"), std::string::npos);
}

// Start-up holds its log until it has the framestore. Until then neither the log nor the run
// before it changes, whether the start makes the log afresh or appends (-l). Started, the log
// holds every held line in order (and a fresh start keeps the old log as ".log.1"); set aside
// (a start refused the framestore), the lines go to a file of their own and the log and the
// run before it stay exactly as they were.
TEST(HeldLog, TouchesNoFileUntilStartedOrSetAside) {
    const std::string running = "the running program's log\n", before = "the run before it\n";
    for (bool fresh : {true, false})
        for (bool started : {true, false}) {
            SCOPED_TRACE(std::string(fresh ? "fresh" : "-l") + (started ? ", started" : ", aside"));
            TestHome home;
            testsupport::WriteFile(home / ".log", running);
            testsupport::WriteFile(home / ".log.1", before);
            LogActive = 1;
            LogInitalise = fresh ? 1 : 0;
            LogInitHeld();
            Log("held %d\n", 1);
            Log("held %d\n", 1);
            Log("held 2\n");
            EXPECT_TRUE(LogIsOpen());
            EXPECT_EQ(ReadFile(home / ".log"), running);
            EXPECT_EQ(ReadFile(home / ".log.1"), before);

            std::string lines;
            if (started) {
                ASSERT_TRUE(LogStart());
                Log("straight to the file\n");
                LogUnInit();
                lines = ReadFile(home / ".log");
                EXPECT_EQ(ReadFile(home / ".log.1"), fresh ? running : before);
                EXPECT_EQ(lines.find(running) == 0, !fresh) << lines;
                EXPECT_FALSE(std::filesystem::exists(home / ".log.refused"));
            } else {
                EXPECT_EQ(LogSetAside(".refused"), (home / ".log.refused").string());
                EXPECT_FALSE(LogIsOpen());
                Log("after the log was set aside\n");
                LogUnInit();
                EXPECT_EQ(ReadFile(home / ".log"), running);
                EXPECT_EQ(ReadFile(home / ".log.1"), before);
                lines = ReadFile(home / ".log.refused");
                EXPECT_EQ(lines.find("after the log was set aside"), std::string::npos);
            }
            // The header, then the held lines as the file would have had them, folding included.
            const size_t start = lines.find("LOG START at"), one = lines.find("\theld 1\n"),
                         repeat = lines.find("\tLast line repeated 2 times\n"),
                         two = lines.find("\theld 2\n");
            EXPECT_NE(lines.find(std::string(ProgramTitle) + "Version 4.4.1I\n"), std::string::npos)
                << lines;
            EXPECT_LT(start, one) << lines;
            EXPECT_LT(one, repeat) << lines;
            EXPECT_LT(repeat, two) << lines;
            if (started) {
                EXPECT_GT(lines.find("\tstraight to the file\n"), two) << lines;
            }
        }
}

// What opening would refuse (a link planted at the log's place, a directory there) is refused as
// the log begins, not later, and nothing is held; the link's target is left alone.
TEST(HeldLog, APlaceThatIsNoPlainFileIsRefusedAtOnce) {
    TestHome home;
    testsupport::WriteFile(home / "outside", "not the program's\n");
    LogActive = 1;
    for (bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a directory");
        if (link)
            std::filesystem::create_symlink(home / "outside", home / ".log");
        else
            std::filesystem::create_directory(home / ".log");
        LogInitalise = 1;
        EXPECT_EQ(Raised(LogInitHeld), link ? ELOOP : EISDIR);
        EXPECT_FALSE(LogIsOpen());
        std::filesystem::remove(home / ".log");
    }
    ERROR_FatalFlag = 0;
    EXPECT_EQ(ReadFile(home / "outside"), "not the program's\n");
}

// A program that ends before its log was started (a fatal error at start-up) still leaves what
// it logged in the log.
TEST(HeldLog, AnExitBeforeTheStartStillWritesTheLinesHeld) {
    // A directory of the test's own, not a TempDir: those are removed as a process exits, and
    // the program that exits here is the test's fork.
    struct Home {
        std::string path = "/tmp/zinth-heldlog-XXXXXX";
        Home() { path = mkdtemp(path.data()) ? path : ""; }
        ~Home() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    } home;
    ASSERT_FALSE(home.path.empty());
    SettingsSetBaseDirectory(home.path.c_str());
    LogActive = 1;
    LogInitalise = 1;
    EXPECT_EXIT(
        {
            LogInitHeld();
            Log("the last words\n");
            std::exit(1);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_NE(ReadFile(home.path + "/.log").find("\tthe last words\n"), std::string::npos);
}

} // namespace
