// Messages: formatting, the drawing hook, background messages for a page and the message log.
#include "base/message.h"

#include "base/error.h"
#include "base/testhome.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::vector<std::string> Drawn;
int CurrentPage = 3;

class MessageTest : public testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        MessageLogStart();
        Drawn.clear();
        MessageHooks.draw = [](const MessageArea& a, const char* text, int full) {
            Drawn.push_back(std::string(text) + (full ? " (full)" : " (viewport)") + " at " +
                            std::to_string(a.x));
        };
        MessageHooks.currentPage = [] { return CurrentPage; };
    }
    void TearDown() override { MessageHooks = {}; }
    TestHome home;
};

TEST_F(MessageTest, DisplayFormatsAndDrawsInTheMessageArea) {
    MessageArea area;
    area.x = 640;
    MessagePlaceArea(area);
    MessageDisplay(0, "an error text");
    MessageDisplay(621, "setup1");
    MessageDisplay(4);    // a slot the file leaves undefined
    MessageDisplay(9000); // outside the table
    EXPECT_EQ(Drawn,
              (std::vector<std::string>{
                  "an error text (full) at 640",
                  "setup1 exists : press Confirm to overwrite it (full) at 640",
                  "SYSTEM : UNKNOWN MESSAGE (full) at 640", "Message : 9000 (full) at 640"}));
    MessagePlaceArea(MessageArea{});
}

TEST_F(MessageTest, BackgroundMessagesWaitForTheirPage) {
    CurrentPage = 3;
    MessageBackground(5, 0, "for page five");
    MessageCheck();
    EXPECT_TRUE(Drawn.empty());
    CurrentPage = 5;
    MessageCheck();
    EXPECT_EQ(Drawn, std::vector<std::string>{"for page five (viewport) at 100"});
    MessageCheck(); // drawn once
    EXPECT_EQ(Drawn.size(), 1u);

    CurrentPage = 3;
    MessageBackground(-1, 0, "any page");
    MessageBackground(-1, 0, "newer wins");
    MessageCheck();
    EXPECT_EQ(Drawn.back(), "newer wins (viewport) at 100");
    EXPECT_FALSE(MessagePending(nullptr, 0, nullptr));

    std::string log = ReadFile(home / ".messagelog");
    EXPECT_EQ(log, "for page five\nany page\nnewer wins\n");
}

TEST_F(MessageTest, BackgroundWorkPostsFromItsOwnThreads) {
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                MessageBackground(-1, 0, t % 2 ? "odd worker" : "even worker");
        });
    for (int i = 0; i < 200; ++i)
        MessageCheck();
    for (auto& w : workers)
        w.join();
    MessageCheck();
    for (const std::string& d : Drawn)
        EXPECT_TRUE(d.find("worker") != std::string::npos) << d;
    EXPECT_FALSE(MessagePending(nullptr, 0, nullptr));
}

TEST_F(MessageTest, AWorkersMessageWaitsForTheMainThread) {
    std::thread([] { MessageDisplay(622, "from a worker"); }).join();
    EXPECT_TRUE(Drawn.empty());
    MessageCheck();
    EXPECT_EQ(Drawn,
              std::vector<std::string>{"Press Confirm to remove from a worker (viewport) at 100"});
}

TEST_F(MessageTest, TheLogStartsFreshWithoutEmptyingTheOldFileOrFollowingALink) {
    // The last run's log is replaced, not emptied: a hard link to it keeps its lines.
    MessageBackground(-1, 0, "last run");
    std::filesystem::create_hard_link(home / ".messagelog", home / "kept");
    MessageInit();
    MessageBackground(-1, 0, "before the framestore");
    EXPECT_EQ(ReadFile(home / ".messagelog"), "last run\n"); // not touched before the start
    ASSERT_TRUE(MessageLogStart());
    MessageBackground(-1, 0, "after");
    EXPECT_EQ(ReadFile(home / "kept"), "last run\n");
    EXPECT_EQ(ReadFile(home / ".messagelog"), "before the framestore\nafter\n");

    // A link planted in its place is refused and its target left whole.
    WriteFile(home / "target", "someone else's file\n");
    std::filesystem::remove(home / ".messagelog");
    std::filesystem::create_symlink(home / "target", home / ".messagelog");
    MessageInit();
    MessageBackground(-1, 0, "not through the link");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MessageLogStart());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(".messagelog is not kept"),
              std::string::npos);
    MessageBackground(-1, 0, "nor later");
    EXPECT_EQ(ReadFile(home / "target"), "someone else's file\n");
    EXPECT_TRUE(std::filesystem::is_symlink(home / ".messagelog"));
}

TEST_F(MessageTest, MessageZeroMustShowTheErrorTextAsItIs) {
    std::string file = ReadFile(home / "bin/res/message.res");
    file.replace(file.find("=0 /*0: %s*/"), 12, "=0 /*0: %d*/");
    WriteFile(home / "bin/res/message.res", file);
    testing::internal::CaptureStderr();
    MessageInit();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("text 0 \"%d\""), std::string::npos);
    MessageDisplay(0, "text");
    EXPECT_EQ(Drawn.back(), "Message : 0 (full) at 100");
}

TEST(MessageExit, IllegalRenumberingInMessageTexts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestHome home;
    WriteFile(home / "bin/res/message.res", "/*0: %s*/\n=0 /*0: again*/\n");
    EXPECT_EXIT(
        MessageInit(), testing::ExitedWithCode(1),
        "ILLEGAL Message Number in file .*/bin/res/message.res\nLine 2\n=0 /\\*0: again\\*/\n\a");
}

TEST(MessageExit, MissingOrShortMessageTexts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestHome home;
    auto startUp = [] {
        try {
            MessageInit();
        } catch (const ErrorJump&) {
            ErrorHandler();
        }
        std::exit(0);
    };
    WriteFile(home / "bin/res/message.res", "/*0: %s*/\n=899 /*0: almost*/\n");
    EXPECT_EXIT(startUp(), testing::ExitedWithCode(1),
                "UNIX : Unexpected end of file. .*/bin/res/message.res");
    std::filesystem::remove(home / "bin/res/message.res");
    EXPECT_EXIT(startUp(), testing::ExitedWithCode(1),
                "UNIX : No such file or directory. .*/bin/res/message.res");
}

} // namespace

namespace {

// Words told while work runs are taken back once it is done, unless something was told since;
// a background message drawn is what the line keeps as told last.
TEST_F(MessageTest, WordsOfWorkGoingOnAreTakenBackOnceItIsDone) {
    int emptied = 0;
    static int* count = nullptr;
    count = &emptied;
    MessageHooks.emptied = [] { ++*count; };
    struct Case {
        const char* what;
        void (*tell)();
        const char* kept; // the line once the work is done
        int emptied;
    };
    const Case cases[] = {
        {"the work's words alone", [] { MessageDoing(0, "LOADING a"); }, "", 1},
        {"something told since",
         [] {
             MessageDoing(0, "LOADING a");
             MessageDisplay(0, "refused: a");
         },
         "refused: a", 0},
        {"the inner of two works",
         [] {
             MessageDoing(0, "LOADING a");
             MessageDoing(0, "LOADING font b");
         },
         "", 1},
        {"no work told of", [] { MessageDisplay(0, "said"); }, "said", 0},
        {"the same words told again",
         [] {
             MessageDoing(0, "LOADING a");
             MessageDisplay(0, "LOADING a");
         },
         "LOADING a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emptied = 0;
        c.tell();
        MessageDone();
        EXPECT_STREQ(MessageBuffer, c.kept);
        EXPECT_EQ(emptied, c.emptied);
        MessageDone(); // a second end takes nothing more back
        EXPECT_STREQ(MessageBuffer, c.kept);
        EXPECT_EQ(emptied, c.emptied);
    }

    // A background message drawn is the line's last words: work told of before it keeps them.
    MessageDoing(0, "SAVING c");
    MessageBackground(-1, 0, "transfer done");
    MessageCheck();
    EXPECT_STREQ(MessageBuffer, "transfer done");
    MessageDone();
    EXPECT_STREQ(MessageBuffer, "transfer done");
    EXPECT_EQ(emptied, 0);
}

// The line keeps its words for the page they were told on, or for the page the press that told
// them opened; another page, opened by a later press, finds the line empty.
TEST_F(MessageTest, TheLineKeepsItsWordsForThePageTheyWereToldOn) {
    static int page = 0;
    MessageHooks.currentPage = [] { return page; };
    page = 3;
    MessagePressBegins();
    MessageDisplay(0, "told on 3");
    EXPECT_TRUE(MessageKeptOn(3)) << "the page drawn again";
    // The same press opens page 5: the words go with it, and page 5 keeps them from then on.
    page = 5;
    EXPECT_TRUE(MessageKeptOn(5));
    MessagePressBegins();
    EXPECT_TRUE(MessageKeptOn(5)) << "drawn again after a later press";
    EXPECT_STREQ(MessageBuffer, "told on 3");
    // A later press opens page 7: the line is empty there, and stays so back on page 5.
    MessagePressBegins();
    page = 7;
    EXPECT_FALSE(MessageKeptOn(7));
    EXPECT_STREQ(MessageBuffer, "");
    EXPECT_FALSE(MessageKeptOn(5));
    // Words of background work drawn on a page belong to it.
    MessageBackground(-1, 0, "transfer done");
    MessageCheck();
    MessagePressBegins();
    EXPECT_TRUE(MessageKeptOn(7));
    EXPECT_FALSE(MessageKeptOn(8));
    MessageHooks.currentPage = nullptr;
}

} // namespace
