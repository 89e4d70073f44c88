// Numbered errors: raising, the texts file and its exits, the handler, safe file names.
#include "base/error.h"

#include "base/log.h"
#include "base/message.h"
#include "base/testhome.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Raises through the recovery point as the main loop does, returning the number it carried.
template <class F>
int Raise(F f) {
    try {
        f();
    } catch (const ErrorJump& j) {
        return j.number;
    }
    ADD_FAILURE() << "no error raised";
    return -99;
}

class ErrorTest : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ErrorInit();
        MessageInit();
        ERROR_FatalFlag = 0;
        ErrorOk = 0;
        ErrorHooks = {};
        MessageHooks = {};
    }
    void TearDown() override {
        ErrorHooks = {};
        MessageHooks = {};
        ERROR_FatalFlag = 0;
    }
    void WriteErrors(const std::string& extra) {
        std::string file = ReadFile(home / "bin/res/error.res");
        WriteFile(home / "bin/res/error.res", extra + file);
    }
    TestHome home;
};

TEST_F(ErrorTest, RaisingFormatsTheNumberedText) {
    EXPECT_EQ(Raise([] { Error(290, 12, "Bogus line"); }), 290);
    EXPECT_STREQ(ERROR_Buffer, "CONFIG : Unknown keyword at line 12 : Bogus line");
    EXPECT_EQ(ERROR_Number, 290);
    EXPECT_EQ(ERROR_FatalFlag, 0);

    EXPECT_EQ(Raise([] { ErrorFatal(303, "SliderButton"); }), 303);
    EXPECT_EQ(ERROR_FatalFlag, 1);

    // A slot the file leaves unknown, and numbers outside the table.
    EXPECT_EQ(Raise([] { Error(3); }), 3);
    EXPECT_STREQ(ERROR_Buffer, ErrorUnknown);
    EXPECT_EQ(Raise([] { Error(900, "x"); }), 900);
    EXPECT_STREQ(ERROR_Buffer, "Error : 900");
}

TEST_F(ErrorTest, AbortShowsNothingAndKeepsTheLastText) {
    Raise([] { Error(530, "/a/file"); });
    for (int n : {0, -1}) {
        EXPECT_EQ(Raise([n] { Error(n); }), 0);
        EXPECT_EQ(ERROR_Number, 0);
        EXPECT_STREQ(ERROR_Buffer, "APPLE : No data fork in AppleSingle file /a/file");
    }
    EXPECT_EQ(Raise([] { ErrorAbort(); }), 0);
    ErrorHandler(); // graphics not up, abort: returns (start-up runs again)
}

TEST_F(ErrorTest, RenumberedSlotCarriesItsHelpSubject) {
    WriteErrors("=40 /*7: Forty with help*/\n/*3: Forty-one*/\n");
    // Slot 0 of the file is now 40; the shipped lines after it renumber from 0 again: illegal.
    std::string file = ReadFile(home / "bin/res/error.res");
    file = file.substr(0, file.find("=0 ")) + "=42 /*0: forty-two*/\n=809 /*0: last*/\n";
    WriteFile(home / "bin/res/error.res", file);
    ErrorInit();
    Raise([] { Error(40); });
    EXPECT_STREQ(ERROR_Buffer, "Forty with help");
    EXPECT_EQ(HelpSubject, 7);
    Raise([] { Error(41); });
    EXPECT_STREQ(ERROR_Buffer, "Forty-one");
    EXPECT_EQ(HelpSubject, 3);
}

TEST_F(ErrorTest, SiteTextsThatDoNotFitTheirCallersFallBack) {
    std::string file = ReadFile(home / "bin/res/error.res");
    auto replace = [&](const std::string& from, const std::string& to) {
        file.replace(file.find(from), from.size(), to);
    };
    replace("CONFIG : Unknown keyword at line %d : %s", "Line %s is %d");    // swapped kinds
    replace("EVAL : Unknown function %s", "Function %s%n");                  // writes memory
    replace("APPLE : No data fork in AppleSingle file %s", "No fork in %s"); // fits: kept
    WriteFile(home / "bin/res/error.res", file);
    testing::internal::CaptureStderr();
    ErrorInit();
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2) << report;

    Raise([] { Error(290, 12, "Bogus"); });
    EXPECT_STREQ(ERROR_Buffer, "Error : 290");
    Raise([] { Error(305, "FOO"); });
    EXPECT_STREQ(ERROR_Buffer, "Error : 305");
    Raise([] { Error(530, "/x"); });
    EXPECT_STREQ(ERROR_Buffer, "No fork in /x");
}

TEST_F(ErrorTest, LongTextsAreCutAt199Characters) {
    std::string name(500, 'n');
    Raise([&] { Error(530, name.c_str()); });
    EXPECT_EQ(std::strlen(ERROR_Buffer), 199u);
}

TEST_F(ErrorTest, OperatingSystemErrorsNameTheSystemText) {
    std::string missing = (home / "no-such-file").string();
    EXPECT_EQ(open(missing.c_str(), O_RDONLY), -1);
    EXPECT_EQ(Raise([&] { ErrorUnix("%s", missing.c_str()); }), ENOENT);
    EXPECT_EQ(std::string(ERROR_Buffer), "UNIX : No such file or directory. " + missing);
    EXPECT_EQ(ERROR_FatalFlag, 0);

    errno = 0; // nothing failed: still reported, never an abort
    EXPECT_EQ(Raise([] { ErrorUnixAllCase(1, "%s", "odd.res"); }), EIO);
    EXPECT_STREQ(ERROR_Buffer, "UNIX : Input/output error. odd.res");
    EXPECT_EQ(ERROR_FatalFlag, 1);
    EXPECT_EQ(Raise([] { ErrorUnixCode(0, 0, "%s", "short.res"); }), EIO);
    EXPECT_STREQ(ERROR_Buffer, "UNIX : Unexpected end of file. short.res");

    ErrorHooks.imageFileName = [] { return "/pictures/a%d.sgi"; }; // taken literally
    errno = EACCES;
    EXPECT_EQ(Raise([] { ErrorImage("ignored"); }), EACCES);
    EXPECT_STREQ(ERROR_Buffer, "UNIX : Permission denied. /pictures/a%d.sgi");
}

TEST_F(ErrorTest, AWorkerThreadEndsWithoutTouchingTheMainState) {
    Raise([] { Error(530, "main"); });
    std::string workerText;
    int workerNumber = -99;
    std::thread worker([&] {
        try {
            Error(290, 3, "in a worker");
        } catch (const ErrorJump& j) {
            workerNumber = j.number;
            workerText = ErrorLastText();
        }
    });
    worker.join();
    EXPECT_EQ(workerNumber, 290);
    EXPECT_EQ(workerText, "CONFIG : Unknown keyword at line 3 : in a worker");
    EXPECT_STREQ(ERROR_Buffer, "APPLE : No data fork in AppleSingle file main");
    EXPECT_EQ(ERROR_Number, 530);
}

// The handler with the display up: the steps the hooks see, in order.
std::vector<std::string> Steps;

class ErrorHandlerTest : public ErrorTest {
protected:
    void SetUp() override {
        ErrorTest::SetUp();
        Steps.clear();
        ErrorHooks.graphicsUp = [] { return 1; };
        ErrorHooks.resetState = [](int n) { Steps.push_back("reset " + std::to_string(n)); };
        ErrorHooks.redisplay = [] { Steps.push_back("redisplay"); };
        ErrorHooks.bell = [] { Steps.push_back("bell"); };
        ErrorHooks.waitPenLifted = [] { Steps.push_back("pen lifted"); };
        ErrorHooks.waitEscapeHeld = [] { std::fputs("waited for Escape\n", stderr); };
        ErrorHooks.releaseTasksAndFramestore = [] { std::fputs("released tasks\n", stderr); };
        ErrorHooks.releaseDisplay = [] { std::fputs("released display\n", stderr); };
        MessageHooks.draw = [](const MessageArea&, const char* text, int) {
            Steps.push_back(std::string("show ") + text);
        };
    }
};

TEST_F(ErrorHandlerTest, AfterStartUpAnErrorIsShownAndTheLoopGoesOn) {
    ErrorOk = 1;
    Raise([] { Error(10); });
    ErrorHandler();
    EXPECT_EQ(Steps, (std::vector<std::string>{"reset 10", "redisplay",
                                               "show SYSTEM : Operation cancelled : not confirmed",
                                               "bell", "pen lifted"}));
    Steps.clear();
    Raise([] { ErrorAbort(); });
    ErrorHandler();
    EXPECT_EQ(Steps, std::vector<std::string>{"reset 0"});
}

// A reset that raises again (a device that failed and is reached once more) goes no further
// than the handler: the error being handled is the one shown, with its number, and the loop
// goes on; the second text is in the log.
TEST_F(ErrorHandlerTest, AResetThatRaisesAgainStaysInsideTheHandler) {
    ErrorOk = 1;
    ErrorHooks.resetState = [](int n) {
        Steps.push_back("reset " + std::to_string(n));
        Error(10);
    };
    Raise([] { Error(233, "no reply header within 300 ms"); });
    EXPECT_NO_THROW(ErrorHandler());
    EXPECT_EQ(ERROR_Number, 233);
    EXPECT_EQ(Steps,
              (std::vector<std::string>{
                  "reset 233", "redisplay",
                  "show AUDIO : The audio server connection failed: no reply header within 300 ms",
                  "bell", "pen lifted"}));
    // One step of a reset of its own, the same way.
    Steps.clear();
    ErrorResetStep([](int) { Error(10); }, 233);
    EXPECT_EQ(ERROR_Number, 233);
    EXPECT_STREQ(ERROR_Buffer,
                 "AUDIO : The audio server connection failed: no reply header within 300 ms");
}

TEST_F(ErrorHandlerTest, AFatalErrorWaitsForEscapeAndExits) {
    ErrorOk = 1;
    EXPECT_EXIT(
        {
            Raise([] { ErrorFatal(303, "SliderButton"); });
            ErrorHandler();
        },
        testing::ExitedWithCode(1), "waited for Escape\nreleased tasks\nreleased display");
}

// What to do about a refusal goes with that refusal only: drawn with it and written after it
// on the console when it ends the program, forgotten once a reported error has used it.
TEST_F(ErrorHandlerTest, AdviceGoesWithTheRefusalItWasGivenFor) {
    ErrorOk = 1;
    ErrorSetAdvice("move %s away", "x.library");
    Raise([] { Error(10); });
    ErrorHandler();
    EXPECT_STREQ(ErrorAdvice(), "");
    EXPECT_EXIT(
        {
            ErrorHooks.showFatal = [](const char* text, const char* advice) {
                std::fprintf(stderr, "drawn <%s> <%s>\n", text, advice);
            };
            ErrorSetAdvice("restore the backup");
            Raise([] { ErrorFatal(303, "SliderButton"); });
            ErrorHandler();
        },
        testing::ExitedWithCode(1),
        "drawn <[^>]*SliderButton[^>]*> <restore the backup>\n[^\n]*SliderButton[^\n]*\nrestore "
        "the backup\nwaited for Escape");
}

TEST_F(ErrorHandlerTest, BeforeStartUpHasFinishedAnyErrorExits) {
    EXPECT_EXIT(
        {
            Raise([] { Error(10); });
            ErrorHandler();
        },
        testing::ExitedWithCode(1), "waited for Escape");
}

TEST_F(ErrorTest, WithoutGraphicsTheTextGoesToStandardErrorAndTheProgramExits) {
    EXPECT_EXIT(
        {
            Raise([] { Error(290, 7, "Bogus"); });
            ErrorHandler();
        },
        testing::ExitedWithCode(1), "CONFIG : Unknown keyword at line 7 : Bogus\n\a");
}

// Every error's text reaches the log once; an abort after it (a pick given up, a page's own
// silent abort) writes nothing: the buffer still holds the last error's text, which would read
// as that error raised again.
TEST_F(ErrorTest, TheLogReceivesEveryErrorTextAndNothingForAnAbort) {
    LogActive = 1;
    LogInitalise = 1;
    LogInit();
    Raise([] { Error(530, "/f"); });
    ErrorHooks.graphicsUp = [] { return 1; };
    ErrorOk = 1;
    ErrorHandler();
    Raise([] { ErrorAbort(); });
    ErrorHandler();
    LogUnInit();
    std::string log = ReadFile(home / ".log");
    EXPECT_NE(log.find("\tAPPLE : No data fork in AppleSingle file /f\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Last line repeated"), std::string::npos) << log;
}

// The exits of ErrorInit, run as start-up runs it: raise, catch at the recovery point, handle.
void StartUp() {
    try {
        ErrorInit();
    } catch (const ErrorJump&) {
        ErrorHandler();
    }
    std::exit(0);
}

TEST_F(ErrorTest, MissingTextsEndTheProgram) {
    std::filesystem::remove(home / "bin/res/error.res");
    EXPECT_EXIT(StartUp(), testing::ExitedWithCode(1),
                "UNIX : No such file or directory. .*/bin/res/error.res\n\a");
}

TEST_F(ErrorTest, TextsEndingEarlyEndTheProgram) {
    WriteFile(home / "bin/res/error.res", "/*0: a*/\n=700 /*0: b*/\n");
    EXPECT_EXIT(StartUp(), testing::ExitedWithCode(1),
                "UNIX : Unexpected end of file. .*/bin/res/error.res");
}

TEST_F(ErrorTest, IllegalRenumberingEndsTheProgramWithTheReport) {
    for (const char* bad :
         {"=5 /*0: five*/\n\n=4 /*0: back*/\n", "=5 /*0: five*/\n\n=810 /*0: x*/\n"}) {
        SCOPED_TRACE(bad);
        WriteFile(home / "bin/res/error.res", bad);
        EXPECT_EXIT(
            StartUp(), testing::ExitedWithCode(1),
            "ILLEGAL Error Number in file .*/bin/res/error.res\nLine 3\n=.* /\\*0: .*\\*/\n\a");
    }
}

TEST(UnixValidName, SafeFileNames) {
    struct {
        const char* source;
        int size;
        const char* want;
        int count;
    } cases[] = {
        {"my clip.1", 20, "my_clip#1", 9},
        {"my clip.1", 4, "my_", 3},
        {"a/../b_c", 20, "a####b_c", 8},
        {"x", 1, "", 0},
        {"", 10, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        char d[32] = "unchanged";
        EXPECT_EQ(UnixValidName(d, c.source, c.size), c.count);
        EXPECT_STREQ(d, c.want);
    }
    EXPECT_EQ(UnixValidName(nullptr, "x", 0), 0);
}

} // namespace
