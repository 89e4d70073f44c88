// The configuration file's lookup and writer, the levelled log and the emergency clean-up.
#include "devices/cardtest.h"
#include "devices/daconfig.h"
#include "devices/daerror.h"
#include "devices/dalogic.h"
#include "devices/daopen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using cardtest::Library;

// One lookup: the file's whole text, the key, and the expected result and line. The line is
// compared only when the result is 0.
struct LookupCase {
    const char* file;
    const char* key;
    int result;
    const char* line;
};

// The cases cover the reader's rules one by one: a complete line, the first match, the whole word,
// exact case, and blanks before the key, which are returned with the line.
TEST(CardConfig, FindsTheFirstCompleteLineWhoseFirstWordIsTheKey) {
    const LookupCase cases[] = {
        {"START_TIMECODE 01:00:00:00", "START_TIMECODE", -1, ""}, // no newline at the end
        {"START_TIMECODE 01:00:00:00\n", "START_TIMECODE", 0, "START_TIMECODE 01:00:00:00"},
        {"SKEW 3\nSKEW 4\n", "SKEW", 0, "SKEW 3"},
        {"LOG_REPORT_LEVELS 1 1\nLOG_REPORT_LEVEL 6 6\n", "LOG_REPORT_LEVEL", 0,
         "LOG_REPORT_LEVEL 6 6"},
        {"log_report_level 1 1\n", "LOG_REPORT_LEVEL", -1, ""},
        {"# comment\n\n  MEM_SIZE\t16\n", "MEM_SIZE", 0, "  MEM_SIZE\t16"},
        {"SKEW\n", "SKEW", 0, "SKEW"},
    };
    for (const LookupCase& c : cases) {
        Library lib(c.file);
        char line[256] = "untouched";
        EXPECT_EQ(readConfigFileEntry(c.key, line), c.result) << c.file;
        if (c.result == 0) {
            EXPECT_STREQ(line, c.line) << c.file;
        }
    }
    // A line longer than 255 characters is cut there.
    Library lib("SKEW " + std::string(400, '7') + "\n");
    char line[256];
    ASSERT_EQ(readConfigFileEntry("SKEW", line), 0);
    // The setting has 405 characters; "SKEW " and 250 of the sevens are left.
    EXPECT_EQ(std::string(line).size(), 255u);
}

TEST(CardConfig, AMissingOrTooLongInstallationVariableFailsWithTheRecordFilled) {
    Library lib;
    // Copied into a string, because the pointer from getenv need not survive the setenv and
    // unsetenv calls below.
    const std::string keep = std::getenv("ZUZ_HOME");
    char line[256];
    // The empty string stands for an unset variable. 5000 characters are over the limit of
    // PATH_MAX - 64, which is 4032 on Linux.
    for (const std::string& value : {std::string(), std::string(5000, 'x')}) {
        if (value.empty())
            unsetenv("ZUZ_HOME");
        else
            setenv("ZUZ_HOME", value.c_str(), 1);
        // Cleared in each round, so that the code checked below was set by this lookup and not by
        // the round before.
        clearErrorInfo();
        EXPECT_EQ(readConfigFileEntry("SKEW", line), -1);
        EXPECT_EQ(dvErrorInfo.code, kDvFailed);
        EXPECT_EQ(writeConfigFileEntry("SKEW", "5"), -1);
    }
    setenv("ZUZ_HOME", keep.c_str(), 1);
    // The lookup works again at once, which shows that the failure was not remembered.
    EXPECT_EQ(readConfigFileEntry("SKEW", line), 0);
}

// Every call that builds a path from the installation variable fails without it, and the
// process goes on.
TEST(CardConfig, WithoutTheInstallationVariableEveryLookupFailsAndReturns) {
    Library lib;
    unsetenv("ZUZ_HOME");
    const struct {
        const char* call;
        // The lambdas capture nothing, so they convert to plain function pointers and calls with
        // different arguments fit one table.
        int (*run)();
    } calls[] = {{"mapCard", [] { return mapCard(); }},
                 {"host_To_Card_Open_Hardware", [] { return host_To_Card_Open_Hardware(1, 0); }},
                 {"hlXlxLoad", [] { return hlXlxLoad("eser.exo"); }},
                 {"openErrorLog", [] { return openErrorLog(); }}};
    for (const auto& c : calls) {
        clearErrorInfo();
        EXPECT_EQ(c.run(), -1) << c.call;
        EXPECT_EQ(dvErrorInfo.code, kDvFailed) << c.call;
        EXPECT_STREQ(dvErrorInfo.message, "\aEnvironment variable ZUZ_HOME not set.\n") << c.call;
    }
    // Put back for whatever runs later in this process.
    setenv("ZUZ_HOME", lib.home().c_str(), 1);
}

TEST(CardConfig, TheWriterKeepsTheReadersLayoutAndTheRestOfTheFile) {
    // The last line has no newline on purpose: the writer must copy it unchanged and not finish
    // it.
    Library lib("# top\nSKEW 2\nVTR_TYPE SONY_DVR2000\nlast line without newline");
    EXPECT_EQ(writeConfigFileEntry("SKEW", "12345"), 0);
    EXPECT_EQ(testsupport::ReadFile(lib.home() / "lib/zuzConfigFile"),
              "# top\nSKEW 12345\nVTR_TYPE SONY_DVR2000\nlast line without newline");
    EXPECT_EQ(writeConfigFileEntry("VTR_TYPE", "PANA_D5"), 0);
    char line[256];
    ASSERT_EQ(readConfigFileEntry("VTR_TYPE", line), 0);
    EXPECT_STREQ(line, "VTR_TYPE PANA_D5");
    EXPECT_EQ(writeConfigFileEntry("MEM_SIZE", "16"), -1); // no such line
    EXPECT_FALSE(std::filesystem::exists(lib.home() / "lib/zuzConfigFile.new"));
}

// A text is written where its level does not exceed the limit. With both limits at 5, the report
// at 5 goes to both places, the one at 6 to neither, and dvLog with 5 and 6 to the file alone.
TEST(CardLog, ReportsGoToTheLogAndTheConsoleByTheirLevels) {
    Library lib;
    ASSERT_EQ(openErrorLog(), 0);
    dvLogLimit(5, 5);
    testing::internal::CaptureStderr();
    dvReport(kDvFailed, 5, 5, "dvApi", 10, "at five\n");
    dvReport(kDvFailed, 6, 6, "dvApi", 11, "at six\n");
    dvLog(5, 6, "plain five\n"); // to the file only
    const std::string console = testing::internal::GetCapturedStderr();
    // Closed before the file is read, so that nothing is still waiting in a buffer.
    closeErrorLog();
    // Two newlines: one belongs to the message, the other is added by the report.
    EXPECT_EQ(console, "dvApi:10 - at five\n\n");
    EXPECT_EQ(testsupport::ReadFile(lib.home() / "repository/errorLog"),
              "dvApi:10 - at five\n\nplain five\n");
}

// Without an open log, dvErr prints the recorded message on the console, marked "(file!)", and
// dvLog shifts its console level from 5 to 10. The second half raises the console limit to 10, and
// the same call is then printed.
TEST(CardLog, WithNoLogOpenTheFileLevelFallsToTheConsole) {
    Library lib;
    dvLogLimit(5, 5);
    dvReport(kDvFailed, 9, 9, "dvApi", 20, "quiet\n"); // fill the record without a word
    testing::internal::CaptureStderr();
    dvErr(5, 5);
    dvLog(5, 5, "text\n"); // the console level becomes 10: above the limit, so nowhere
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console, "(file!)dvApi:20 - quiet\n");
    dvLogLimit(5, 10);
    testing::internal::CaptureStderr();
    dvLog(5, 5, "text\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "text\n");
}

TEST(CardLog, TheLogFileNameComesFromTheConfigurationAndStaysInTheRepository) {
    Library lib(cardtest::Config({"LOG_FILE cardLog"}));
    ASSERT_EQ(openErrorLog(), 0);
    // A console limit of 0 keeps the line at level 5 off the console, so the file is its only
    // destination.
    dvLogLimit(5, 0);
    dvLog(5, 5, "one\n");
    closeErrorLog();
    EXPECT_EQ(testsupport::ReadFile(lib.home() / "repository/cardLog"), "one\n");
    // A name that leads out of the repository is not used: the log opens under the default name
    // errorLog instead.
    Library other(cardtest::Config({"LOG_FILE ../../escape"}));
    ASSERT_EQ(openErrorLog(), 0);
    closeErrorLog();
    EXPECT_TRUE(std::filesystem::exists(other.home() / "repository/errorLog"));
}

// The plain calls in this test are the first, second and third, and the second and third say their
// number in the error record. The call with 1 comes between them and is not counted.
TEST(CardAbort, RunsItsOnceOnlyStepsOnceAndAFlagOnlySetsItsCode) {
    Library lib;
    dvLogLimit(9, 0);
    ASSERT_EQ(openErrorLog(), 0);
    dvState.deviceHandle = 4; // as a mount leaves it
    EXPECT_EQ(dvAbort(0), 0);
    EXPECT_EQ(dvState.deviceHandle, -1);
    const std::string first = testsupport::ReadFile(lib.home() / "repository/errorLog");
    EXPECT_NE(first.find("dvAbort called\n"), std::string::npos);
    EXPECT_NE(first.find("Stopping Deck\n"), std::string::npos);

    // The log is opened again before the next call, since a plain dvAbort closes it.
    ASSERT_EQ(openErrorLog(), 0);
    dvState.deviceHandle = 5;
    EXPECT_EQ(dvAbort(0), 0);
    EXPECT_EQ(dvState.deviceHandle, 5); // released only once a process
    EXPECT_EQ(dvErrorInfo.code, kDvFailed);
    EXPECT_STREQ(dvErrorInfo.message, "been here in dvAbort 2 \n");
    const std::string both = testsupport::ReadFile(lib.home() / "repository/errorLog");
    // The search starts where the first call's text ended. This relies on the log being appended
    // to, so a second "Stopping Deck" would be found here.
    EXPECT_EQ(both.find("Stopping Deck\n", first.size()), std::string::npos);

    clearErrorInfo();
    ASSERT_EQ(openErrorLog(), 0);
    EXPECT_EQ(dvAbort(1), -1);
    EXPECT_EQ(dvErrorInfo.code, kDvAbortFlagged);
    EXPECT_EQ(dvState.deviceHandle, 5);
    closeErrorLog();
    // dvAbort (1) leaves the log open and the counter alone: a third plain call says 3.
    dvAbort(0);
    EXPECT_STREQ(dvErrorInfo.message, "been here in dvAbort 3 \n");
}

} // namespace
