// Names of new clips: the name asked for or the source's with the page's suffix, made unique on
// the reels within the name field; and the words a process ends with.
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "base/testhome.h"
#include "reels/clipnames.h"
#include "reels/reels.h"
#include "reels/reelstest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class ClipNames : public ::testing::Test {
protected:
    // A clip named as given at the end of a reel.
    ClipRecord* Named(const std::string& name, int reel = 0) {
        ClipRecord* c = ReelAllocateClip(reel, 1, -1);
        ClipSetName(c, name.c_str());
        return c;
    }
    ReelsForTest reels_;
};

TEST_F(ClipNames, NewNamesAreTheAskedOrTheSourcesWithTheSuffixAndNeverTaken) {
    const std::string full(127, 'n'), past = full + "xyz";
    const std::string longSource(126, 's');
    const std::string accented = std::string(123, 'a') + "\xc3\xa9"; // the last of two bytes
    struct Case {
        const char* what;
        std::vector<std::string> held; // the names on the reels before
        const char *asked, *source, *suffix;
        std::string expected;
    } cases[] = {
        {"the source's name with the suffix", {"grad"}, nullptr, "grad", "_cc", "grad_cc"},
        {"a trailing dot", {"grad."}, nullptr, "grad.", "_cc", "grad_cc"},
        {"a trailing underscore", {"grain_"}, nullptr, "grain_", "_grain", "grain_grain"},
        {"separators only", {}, nullptr, "._ ", "_key", "key"},
        {"an empty source", {}, nullptr, "", "_text", "text"},
        {"no source", {}, nullptr, nullptr, "_text", "text"},
        {"nothing at all", {}, nullptr, "", "", "Untitled"},
        {"the asked name over the source", {}, "red separation", "grad", "_sep", "red separation"},
        {"taken once", {"grad", "grad_cc"}, nullptr, "grad", "_cc", "grad_cc2"},
        {"taken twice", {"grad", "grad_cc", "grad_cc2"}, nullptr, "grad", "_cc", "grad_cc3"},
        {"taken on another reel", {"grad_cc"}, nullptr, "grad", "_cc", "grad_cc2"},
        {"an asked name taken", {"shot_"}, "shot_", nullptr, nullptr, "shot_2"},
        {"an asked name ending in a digit", {"take1"}, "take1", nullptr, nullptr, "take1_2"},
        {"untitled taken", {"Untitled"}, nullptr, nullptr, nullptr, "Untitled2"},
        {"an asked name at full length", {}, full.c_str(), nullptr, nullptr, full},
        {"an asked name at full length, taken",
         {full},
         full.c_str(),
         nullptr,
         nullptr,
         full.substr(0, 126) + "2"},
        {"an asked name past the field", {}, past.c_str(), nullptr, nullptr, full},
        {"a long source keeps the whole suffix",
         {},
         nullptr,
         longSource.c_str(),
         "_cc",
         longSource.substr(0, 124) + "_cc"},
        {"a long source, taken",
         {longSource.substr(0, 124) + "_cc"},
         nullptr,
         longSource.c_str(),
         "_cc",
         longSource.substr(0, 123) + "_cc2"},
        {"a cut never splits a character",
         {},
         nullptr,
         accented.c_str(),
         "_cc",
         std::string(123, 'a') + "_cc"},
    };
    for (const Case& k : cases) {
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        for (size_t i = 0; i < k.held.size(); ++i)
            Named(k.held[i], std::strcmp(k.what, "taken on another reel") == 0 ? 4 : 0);
        const std::string name = ClipNewName(k.asked, k.source, k.suffix);
        EXPECT_EQ(name, k.expected) << k.what;
        EXPECT_LE(name.size(), 127u) << k.what;
        EXPECT_FALSE(ClipNameTaken(name.c_str())) << k.what;
    }
}

// A new clip named after its source, then a second one from the same source, then a clip
// renamed to the name it holds: each ends with a name of its own, its object and its short
// name following.
TEST_F(ClipNames, EveryNewClipGetsANameOfItsOwnWithItsShortName) {
    ClipRecord* source = Named(std::string(30, 'g') + ".");
    ClipRecord* a = ReelAllocateClip(0, 0, -1);
    ClipNameNew(a, nullptr, source, "_cc");
    ClipRecord* b = ReelAllocateClip(0, 0, -1);
    ClipNameNew(b, nullptr, source, "_cc");
    EXPECT_EQ(std::string(a->name), std::string(30, 'g') + "_cc");
    EXPECT_EQ(std::string(b->name), std::string(30, 'g') + "_cc2");
    EXPECT_STREQ(a->shortName, "... gggg_cc");
    EXPECT_STREQ(b->shortName, "... ggg_cc2");
    // Naming a clip again with its own name keeps it: only the other clips count.
    ClipNameNew(a, a->name, nullptr, nullptr);
    EXPECT_EQ(std::string(a->name), std::string(30, 'g') + "_cc");
    // Reel 19 shows a clip that is on another reel: its name is not another clip's.
    ClipRecord* view = ReelAllocateClip(REEL_SOFT_EDIT, 1, -1);
    ClipSetName(view, "play");
    EXPECT_FALSE(ClipNameTaken("play"));
    ClipNameNew(nullptr, "x", nullptr, nullptr); // nothing to name
}

class ProcessWords : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
    }
    TestHome home_;
    ReelsForTest reels_;
};

TEST_F(ProcessWords, AProcessSaysWhatItMadeOrWhereItStopped) {
    ReelAllocateClip(0, 1, -1);
    ClipRecord* made = ReelAllocateClip(2, 6, -1);
    ClipSetName(made, "grad_cc");
    ClipProcessDone("COLOUR", made);
    EXPECT_STREQ(MessageBuffer, "COLOUR : 6 frames processed into clip grad_cc on reel 3");
    // The words come back once the page the button redraws is up again.
    char pending[MESSAGE_BUFFER_SIZE];
    int page = 0;
    ASSERT_TRUE(MessagePending(pending, sizeof pending, &page));
    EXPECT_STREQ(pending, MessageBuffer);
    EXPECT_EQ(page, -1);
    // One frame is "1 frame".
    ClipRecord* one = ReelAllocateClip(0, 1, -1);
    ClipSetName(one, "bars");
    ClipProcessDone("COLOR FRAME", one);
    EXPECT_STREQ(MessageBuffer, "COLOR FRAME : 1 frame processed into clip bars on reel 1");
    // Frames handed back to the calling page: the count without a clip; nothing without either.
    ClipProcessDone("COLOUR", nullptr, 3);
    EXPECT_STREQ(MessageBuffer, "COLOUR : 3 frames processed");
    ClipProcessDone("COLOUR", nullptr, 1);
    EXPECT_STREQ(MessageBuffer, "COLOUR : 1 frame processed");
    ClipProcessDone("COLOUR", nullptr);
    EXPECT_STREQ(MessageBuffer, "COLOUR : 1 frame processed");
    ClipProcessEnded("KEYER", 4, 10, made);
    EXPECT_STREQ(MessageBuffer,
                 "KEYER : Ended at frame 4 of 10; clip grad_cc keeps the frames made");
    try {
        ClipProcessStopped("COMPOSITE", 2, 5, made);
        ADD_FAILURE() << "no error";
    } catch (const ErrorJump&) {
        EXPECT_NE(
            std::string(ErrorLastText())
                .find("COMPOSITE : Stopped at frame 2 of 5; clip grad_cc keeps the frames made"),
            std::string::npos)
            << ErrorLastText();
    }
}

} // namespace
