// The environment registry, status objects and streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "foundation/KqEnvironment.h"
#include "foundation/KqStatus.h"
#include "foundation/KqStream.h"
#include "testsupport/testsupport.h"

namespace {

// The registry belongs to the whole process, so the entries made here remain in it for later tests
// even after the three register objects are gone.
TEST(KqEnvironmentTest, IsSetAndValueLookAtTheEnvironmentAfresh) {
    KqEnvironmentRegister trace("ZINTH_TEST_OPTIONAL", "an optional variable",
                                KqEnvironment::varOptional);
    KqEnvironmentRegister withDefault("ZINTH_TEST_DEFAULT", "has a default", "fallback");
    // A second entry under the first name, this time with a default. If lookups reached it, the
    // variable would count as set even while the environment lacks it, and the checks on trace
    // below would fail.
    KqEnvironmentRegister second("ZINTH_TEST_OPTIONAL", "registered twice", "ignored");
    unsetenv("ZINTH_TEST_OPTIONAL");
    EXPECT_FALSE(trace.isSet());
    EXPECT_STREQ(trace.value(), "");
    // The last argument makes setenv replace a value that is already there.
    setenv("ZINTH_TEST_OPTIONAL", "", 1);
    EXPECT_TRUE(trace.isSet()) << "an empty value counts";
    EXPECT_STREQ(trace.value(), "");
    // The environment holds the name at this point, so second.isSet() is true and the outcome
    // rests on haveDef(), which is false for the first entry.
    EXPECT_FALSE(second.isSet() && KqEnvironment::env().find("ZINTH_TEST_OPTIONAL")->haveDef())
        << "lookups answer the first registration";
    unsetenv("ZINTH_TEST_OPTIONAL");
    EXPECT_TRUE(withDefault.isSet());
    EXPECT_STREQ(withDefault.value(), "fallback");
    // A value in the environment wins over the registered default.
    setenv("ZINTH_TEST_DEFAULT", "given", 1);
    EXPECT_STREQ(withDefault.value(), "given");
    unsetenv("ZINTH_TEST_DEFAULT");

    testing::internal::CaptureStdout();
    EXPECT_EQ(KqEnvironment::env().find("NEVER_REGISTERED"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: failed to find registration of environment\n");
}

TEST(KqEnvironmentTest, ListingOfTheStatusSwitches) {
    std::ostringstream out;
    KqEnvironment::env().dump(out);
    std::string text = out.str();
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(text.rfind("Environment variables: \n  Mandatory:\n", 0), 0u);
    EXPECT_NE(text.find("\n\n  Optional:\n"), std::string::npos);
    // The name has 15 characters and is followed by 9 spaces, which puts the description at column
    // 24. Whole lines are searched for, since other registrations may appear in the same listing.
    auto trace =
        text.find("    KQ_STATUS_TRACE         if set allows status tracing for failures\n");
    auto abort = text.find("    KQ_STATUS_ABORT         if set, causes abort on status failure\n");
    ASSERT_NE(trace, std::string::npos);
    ASSERT_NE(abort, std::string::npos);
    EXPECT_LT(trace, abort);
}

// The registration happens inside the statement that runs in the child process, so the parent's
// registry never gains a mandatory variable that is missing.
TEST(KqEnvironmentDeathTest, MissingMandatoryVariableEndsWithStatus1) {
    unsetenv("ZINTH_TEST_MANDATORY");
    EXPECT_EXIT(
        {
            KqEnvironmentRegister must("ZINTH_TEST_MANDATORY", "required",
                                       KqEnvironment::varMandatory);
            KqEnvironment::env().startup();
        },
        testing::ExitedWithCode(1), "Error: undefined environment ZINTH_TEST_MANDATORY");
}

TEST(KqStatusTest, FailResetAndSharing) {
    KqStatus s;
    EXPECT_TRUE(s);
    KqStatus copy(s);
    // Failing the copy must show through the original, which the next checks read.
    copy.fail(5, "five");
    EXPECT_FALSE(s) << "copies share one record";
    EXPECT_EQ(s.reason(), 5);
    EXPECT_STREQ(s.info(), "five");
    s.reset();
    EXPECT_TRUE(s);
    // A reset clears only the failed state: the reason and the text of the last failure can still
    // be read.
    EXPECT_EQ(s.reason(), 5);
    EXPECT_STREQ(s.info(), "five");
    EXPECT_FALSE(s.anyPrevious());

    KqStatus cause;
    cause.fail(7, "cause");
    KqStatus effect;
    // Failing with another status takes over its reason, 7, but gets a fixed text that points to
    // the earlier error.
    effect.fail(cause);
    EXPECT_EQ(effect.reason(), 7);
    EXPECT_STREQ(effect.info(), "see preceeding error");
    ASSERT_TRUE(effect.anyPrevious());
    // Comparing engines shows that the predecessor is the same record as cause and not a duplicate
    // with equal contents.
    EXPECT_EQ(effect.previous().engine(), cause.engine());

    KqStatus sys;
    sys.systemFail(2, "open");
    EXPECT_EQ(sys.reason(), 2);
    EXPECT_STREQ(sys.info(), (std::string("open -> ") + std::strerror(2)).c_str());

    // A status never becomes its own predecessor.
    cause.fail(effect, 1, "loop");
    // The predecessor of effect is already cause, so linking cause back to effect would close a
    // ring that a walk along the chain could not leave.
    EXPECT_FALSE(cause.anyPrevious());
}

TEST(KqStatusTest, DumpOfChainsAndOkStatus) {
    KqStatus first;
    first.fail(7, "inner");
    KqStatus second;
    second.fail(first, 3, "outer");
    std::ostringstream out;
    out << second;
    // The newest failure comes first and its causes follow. The 8 spaces before the second number
    // match the width of the text before the first, so the numbers line up.
    EXPECT_EQ(out.str(), "Error:  1. Reason: (code=3) outer\n        2. Reason: (code=7) inner\n");
    std::ostringstream ok;
    ok << KqStatus();
    // A status without a failure prints no line end, unlike the entries of a failed one.
    EXPECT_EQ(ok.str(), "Error:  1. No error");
}

// An engine that records what is written, for the status dump and stream handle tests.
class RecordingEngine : public KqStreamEng {
public:
    // Neither pointer is owned: the string and the counter belong to the test and must outlive the
    // engine, whose destructor still writes to the counter.
    explicit RecordingEngine(std::string* out, int* destroyed) : out_(out), destroyed_(destroyed) {}
    ~RecordingEngine() override { ++*destroyed_; }
    KqBool good() override { return kqTrue; }
    KqBool goTo(long, Whence) override { return kqFalse; }
    // Leaves a visible mark, so a test can tell from the text that a flush happened and where.
    void flush() override { *out_ += "<flush>"; }
    void endl() override { *out_ += "\n"; }
    void setCase(Case) override {}
    void setAutoSpace(Toggle) override {}
    void read(void*, unsigned) override {}
    void get(KqBool&) override {}
    void get(char&) override {}
    void get(KqString&) override {}
    void get(short&) override {}
    void get(unsigned short&) override {}
    void get(unsigned int&) override {}
    void get(long&) override {}
    void get(int&) override {}
    void get(unsigned long&) override {}
    void get(double&) override {}
    void get(void*&) override {}
    // Appends exactly n bytes, so zero bytes are kept and no terminator is needed.
    void write(const void* b, unsigned n) override { out_->append(static_cast<const char*>(b), n); }
    void put(KqBool v) override { *out_ += v ? "true" : "false"; }
    void put(char v) override { *out_ += v; }
    void put(const KqString& v) override { *out_ += static_cast<const char*>(v); }
    void put(const char* v) override { *out_ += v; }
    void put(short v) override { *out_ += std::to_string(v); }
    void put(unsigned short v) override { *out_ += std::to_string(v); }
    void put(unsigned int v) override { *out_ += std::to_string(v); }
    void put(long v) override { *out_ += std::to_string(v); }
    void put(int v) override { *out_ += std::to_string(v); }
    void put(unsigned long v) override { *out_ += std::to_string(v); }
    void put(double v) override { *out_ += std::to_string(v); }
    // Fixed text, because a real address would differ from run to run.
    void put(const void*) override { *out_ += "<ptr>"; }

private:
    std::string* out_;
    int* destroyed_;
};

TEST(KqStreamTest, HandlesShareTheEngineAndStatusDumpsThroughIt) {
    std::string text;
    int destroyed = 0;
    {
        KqStream a(new RecordingEngine(&text, &destroyed));
        {
            KqStream b(a);
            // The manipulators must return the very stream they were given, otherwise calls could
            // not be chained.
            EXPECT_EQ(&flush(b), &b);
            EXPECT_EQ(&endl(b), &b);
        }
        // The end of b must not take the engine along while a still uses it.
        EXPECT_EQ(destroyed, 0);
        KqStatus s;
        s.fail(4, "four");
        a << s;
    }
    // Exactly 1: the last handle destroys the engine, and does so once.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(text, "<flush>\nError:  1. Reason: (code=4) four\n");
}

// The trace and abort switches are read before main: checked in a child process started with
// them in its environment.
TEST(KqStatusTest, TraceAndAbortSwitchesFromTheEnvironment) {
    // This branch is the child's part. Without it the child would start further children without
    // end.
    if (std::getenv("ZINTH_STATUS_CHILD")) {
        KqStatus s;
        s.systemFail(2, "quiet"); // never traces, never aborts
        s.fail(9, "traced");
        return;
    }
    // The link has to be resolved here. Handed on as it is, it would name the env program by the
    // time that program opened it.
    const std::string self = "/proc/self/exe";
    char exe[4096];
    // One byte is held back because readlink writes no terminator; it is added below at position
    // n.
    ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    // Limits the child to this one test.
    const std::string filter =
        "--gtest_filter=KqStatusTest.TraceAndAbortSwitchesFromTheEnvironment";
    std::string out;
    // The trace switch is given an empty value, which must be enough to turn tracing on.
    int rc = testsupport::RunProgram(
        {"/usr/bin/env", "ZINTH_STATUS_CHILD=1", "KQ_STATUS_TRACE=", exe, filter}, &out);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("Error:  1. Reason: (code=9) traced\n"), std::string::npos);
    EXPECT_EQ(out.find("quiet"), std::string::npos);
    rc = testsupport::RunProgram({"/usr/bin/env", "ZINTH_STATUS_CHILD=1", "KQ_STATUS_TRACE=1",
                                  "KQ_STATUS_ABORT=", exe, filter},
                                 &out);
    // A child ended by the abort signal is expected to come back as 128 plus the signal number,
    // which is 134 on Linux.
    EXPECT_EQ(rc, 128 + SIGABRT);
    EXPECT_NE(out.find("Reason: (code=9) traced"), std::string::npos)
        << "the trace comes before the abort";
}

} // namespace
