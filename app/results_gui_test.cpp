// Import and export on the Images page as an operator meets them: the numbered files
// shot_0001.sgi ... come in as the clip "shot", without the separator before their numbers; the
// import's result, not its last progress line, stays on the message line; Export asks for the
// clip to export in its own words and tells what it wrote, and so does the removal of the
// exported sequence; the message log holds each result once, as it holds every other process's.
#include "app/screentest.h"

#include <sstream>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

class ResultsOnScreen : public ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back(DrawnItemsEnv());
    }
    // How many lines of the message log are the text.
    size_t MessageLogLines(const std::string& text) {
        std::istringstream log(testsupport::ReadFile(home / ".messagelog"));
        size_t n = 0;
        for (std::string line; std::getline(log, line);)
            n += line == text;
        return n;
    }
    // Presses the middle of the item the list of drawn items names by its function.
    void PressItem(const std::string& function) {
        soak::DrawnList list;
        ASSERT_TRUE(soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list));
        const soak::DrawnItem* item = list.Find(function);
        ASSERT_NE(item, nullptr) << function << " is not on the page";
        PressLogged(item->x + item->width / 2, item->y + item->height / 2, item->logs);
    }
};

TEST_F(ResultsOnScreen, ImportExportAndRemoveTellTheirResultsOnTheLineAndInTheMessageLog) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(3);
    const std::string imported = "IMAGE : 3 frames imported into clip shot on reel 1";
    EXPECT_TRUE(MessageShown(imported));
    soak::DrawnList list;
    ASSERT_TRUE(soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list));
    const soak::DrawnClip* clip = list.ClipAt(0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "shot");

    PressLogged(320, 466, "[Clip]");
    Press(320, 792); // Export: the clip is asked for first
    EXPECT_TRUE(MessageShown("IMAGE : Pick the clip to export"));
    Press(640, 895);
    ASSERT_TRUE(WaitForCount("[Export]", 10)) << Log();
    TypeName("back");
    // The folder as the configuration names it, the installation directory as "~".
    const std::string exported = "IMAGE : 3 frames of clip shot exported as back.%04d.sgi in ~/images";
    ASSERT_TRUE(WaitForCount(exported, 20)) << Log();
    EXPECT_TRUE(fs::exists(home / "images" / "back.0003.sgi"));
    EXPECT_TRUE(MessageShown(exported));
    Settle();
    EXPECT_EQ(MessageLogLines(imported), 1u) << testsupport::ReadFile(home / ".messagelog");
    EXPECT_EQ(MessageLogLines(exported), 1u) << testsupport::ReadFile(home / ".messagelog");

    // Removing the exported sequence ends on its result, not on its last "Removing" step.
    ASSERT_NO_FATAL_FAILURE(PressItem("RemoveSequence"));
    ASSERT_NO_FATAL_FAILURE(PressItem("ImageRemove"));
    TypeName("back.0001");
    ASSERT_TRUE(MessageShown("Remove 3 files from back.0001 on? Confirm")) << Log();
    PressLogged(ConfirmX, ButtonY, "[Confirm]");
    const std::string removed = "IMAGE : 3 files back.%04d.sgi removed from ~/images";
    ASSERT_TRUE(WaitForCount(removed, 20)) << Log();
    EXPECT_FALSE(fs::exists(home / "images" / "back.0001.sgi"));
    EXPECT_TRUE(fs::exists(home / "images" / "shot_0001.sgi"));
    EXPECT_TRUE(MessageShown(removed));
    Settle();
    EXPECT_EQ(MessageLogLines(removed), 1u) << testsupport::ReadFile(home / ".messagelog");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

} // namespace
