// The Batch page in the running program, driven with XTest as an operator would: a sequence is
// imported onto reel 1, the page opens from the Effects page through the destination pick (each
// button checked drawn before it is pressed), nodes are added, the imported clip loaded into a
// node's front input, and the nodes linked on the schematic with the pen.
//
// The golden pictures testdata/batch_*.png are these tests' own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using screentest::ButtonY;
using screentest::EnterX;
using screentest::EnterY;
using screentest::ExitX;
using screentest::KeyX;
using screentest::KeyY;

// The schematic's world origin sits in the middle of the viewer's screen area (above row 315): the
// page adds its first node at (-240, 200) and the next at (-80, 200), each with its front input
// 100 below it.
constexpr int kOriginX = 640, kOriginY = 669;

class BatchOnScreen : public screentest::ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back(DrawnItemsEnv());
    }

    void EnterThePage() {
        ImportThreePictures(); // clip shot on reel 1
        ASSERT_TRUE(Drawn(330, 870, 300, 44)) << "the Effects button";
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 140, 300, 44)) << "the Batch button";
        PressLogged(480, 162, "[Batch]");
        Press(1150, 105); // the destination after the clip
        // The reel picked, numbered as the screen numbers it, on the message line.
        ASSERT_TRUE(WaitForCount("BATCH : page entered, destination reel 1", 20)) << Log();
        Settle();
        EXPECT_TRUE(MessageShown("BATCH : page entered, destination reel 1"));
    }
    void Add(const std::string& made) {
        ASSERT_TRUE(Drawn(220, 270, 200, 44)) << "the Add button";
        PressLogged(320, 292, "[Add]");
        ASSERT_TRUE(WaitForCount("BATCH : node " + made + " added", 10)) << Log();
        Settle();
        EXPECT_TRUE(MessageShown("BATCH : node " + made + " added"));
    }
    // The kind row steps on from Output to Negative.
    void ChooseNegative() {
        ASSERT_TRUE(Drawn(10, 270, 200, 44)) << "the kind row";
        PressLogged(110, 292, "[Negative]");
        Settle();
    }
    // From Negative the kind row steps on to the Coloured Frame.
    void ChooseColouredFrame() {
        for (const char* kind :
             {"[Monochrome]", "[Logic Ops]", "[Keyer]", "[Flip]", "[Filter]", "[Coloured Frame]"})
            PressLogged(110, 292, kind);
        Settle();
    }
    void LoadTheClip() {
        ASSERT_TRUE(Drawn(850, 270, 200, 44)) << "the Load clip button";
        PressLogged(950, 292, "[Load clip]");
        Press(640, 105); // the clip, centred on the reel
        ASSERT_TRUE(WaitForCount("BATCH : clip shot loaded", 20)) << Log();
        Settle();
    }
    // A Negative added and the imported clip loaded into its front input.
    void NegativeOfTheClip() {
        ChooseNegative();
        Add("neg1");
        LoadTheClip();
    }
    void OpenParameters() {
        ASSERT_TRUE(Drawn(1060, 170, 200, 44)) << "the Parameters button";
        PressLogged(1160, 192, "[Parameters]");
        Settle();
    }
    // In link mode, a drag from the node at one place onto the input at the other.
    void Link(std::pair<int, int> from, std::pair<int, int> to, const std::string& logged) {
        ASSERT_TRUE(Drawn(from.first - 40, from.second - 40, 80, 80)) << logged;
        DragShown({from,
                   {(2 * from.first + to.first) / 3, (2 * from.second + to.second) / 3},
                   {(from.first + 2 * to.first) / 3, (from.second + 2 * to.second) / 3},
                   to});
        ASSERT_TRUE(WaitForCount(logged, 10)) << Log();
        Settle();
    }
    static std::pair<int, int> At(int x, int y) { return {kOriginX + x, kOriginY + y}; }
    // Two clicks on the schematic node at (x, y), checked drawn first, and the line they log.
    void DoubleClick(std::pair<int, int> at, const std::string& logged) {
        ASSERT_TRUE(Drawn(at.first - 40, at.second - 40, 80, 80)) << "the node on the schematic";
        Xdotool(Move(at.first, at.second) + " click --repeat 2 --delay 60 1");
        ASSERT_TRUE(WaitForCount(logged, 10)) << Log();
        Settle();
    }
    // fsvol beside the running program, with the program's environment, and its volume.
    std::string Fsvol() const {
        std::string fsvol = "cd " + home.path().string() + " && env";
        for (const std::string& e : env)
            fsvol += " '" + e + "'";
        return fsvol + " " + (testsupport::BinDir() / "fsvol").string() + " ";
    }
    std::string Volume() const { return (home / "framestore.vol").string(); }
    // The frames the partition holds now, by number.
    std::set<std::string> HeldFrames() {
        const std::string info = Shell(Fsvol() + "info " + Volume() + " 2>&1");
        std::set<std::string> frames;
        const size_t at = info.find("held:");
        EXPECT_NE(at, std::string::npos) << info;
        if (at == std::string::npos) return frames;
        std::istringstream held(info.substr(at + 5, info.find('\n', at) - at - 5));
        for (std::string entry; held >> entry;)
            if (entry != "none") frames.insert(entry.substr(0, entry.find(':')));
        return frames;
    }
    void LeaveThePage() {
        PressLogged(ExitX, ButtonY, "[Return]");
        ASSERT_TRUE(WaitForCount("BatchEnd", 10)) << Log();
    }
};

TEST_F(BatchOnScreen, ANegativeNodeTakesTheImportedClipOnThePageEnteredThroughTheDestination) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    NegativeOfTheClip();
    // Without an Output node there is nothing to process: said, and no clip made.
    ASSERT_TRUE(Drawn(430, 220, 200, 44)) << "the Process button";
    PressLogged(530, 242, "[Process]");
    ASSERT_TRUE(WaitForCount("No Output node to process", 10)) << Log();
    Settle();
    ExpectPage("app", "batch_page.png");
    LeaveThePage();
}

// A Keyer added after a Negative goes where neither it nor its three inputs comes near the
// Negative or its input: not 160 to the right of it, where its front input stood over the
// Negative's (their names drawn one over the other), but further on, its inputs beside it.
TEST_F(BatchOnScreen, ANewNodesInputsLandClearOfTheNodeBefore) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    ChooseNegative();
    Add("neg1");
    for (const char* kind : {"[Monochrome]", "[Logic Ops]", "[Keyer]"})
        PressLogged(110, 292, kind);
    Add("keyer1");
    // The Keyer at (80, 200), its front, back and key-in inputs at -95, 80 and 255, 100 below.
    for (auto [x, y] : {std::pair{80, 200}, {-95, 100}, {80, 100}, {255, 100}, {-240, 100}}) {
        const auto at = At(x, y);
        EXPECT_TRUE(Drawn(at.first - 30, at.second - 30, 60, 60)) << "nothing at " << x << "," << y;
    }
    const screentest::Shot shot = Capture();
    ASSERT_TRUE(shot);
    // Where the Keyer's front input stood, 15 beside the Negative's: only the Negative's there.
    const auto gap = At(-160, 100);
    EXPECT_EQ(testsupport::RegionSpread(*shot, gap.first - 10, shot->height - 1 - gap.second - 30,
                                        20, 60),
              0)
        << "something drawn between the Negative's input and the Keyer's";
    ExpectPage("app", "batch_placed.png");
    LeaveThePage();
}

// An Output and a Negative fed by the clip; in link mode a drag from the Negative to the
// Output's front input feeds the Output with it, and Process over three frames makes the
// Output's clip.
TEST_F(BatchOnScreen, ANegativeLinkedWithThePenUnderAnOutputIsProcessedIntoItsClip) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    Add("output1");
    NegativeOfTheClip();

    ASSERT_TRUE(Drawn(10, 170, 200, 44)) << "the pen mode row";
    PressLogged(110, 192, "[Link]");
    ASSERT_TRUE(WaitForCount("BATCH : pen mode link", 10)) << Log();
    Settle();
    Link(At(-80, 200), At(-240, 100), "BATCH : neg1 linked under front of output1");

    ASSERT_TRUE(Drawn(850, 220, 200, 44)) << "the Frames row";
    TypeValue(950, 242, "[Frames 100]", "3");
    ASSERT_TRUE(WaitForCount("BATCH : frame 1 of 3", 10)) << Log();
    ASSERT_TRUE(Drawn(430, 220, 200, 44)) << "the Process button";
    PressLogged(530, 242, "[Process]");
    ASSERT_TRUE(WaitForCount("BATCH : 1 clip made", 20)) << Log();
    Settle();
    EXPECT_TRUE(MessageShown("BATCH : 1 clip made: output1"));
    ExpectPage("app", "batch_schematic.png");

    // Play plays the clip just made, and the play page's Return comes back to the batch page.
    ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "the Play button";
    PressLogged(1080, 32, "[Play]");
    ASSERT_TRUE(WaitForCount("BATCH : playing output1", 10)) << Log();
    ASSERT_TRUE(Drawn(610, 230, 110, 44)) << "the play page's Play";
    PressLogged(ExitX, ButtonY, "EndPlay");
    ASSERT_TRUE(Drawn(430, 220, 200, 44)) << "the batch page again";
    LeaveThePage();
}

// A double-click on the Negative's front input picks the clip for it on the reels; Preview and
// the Result view show the Negative of the clip's first frame.
TEST_F(BatchOnScreen, AClipInputDoubleClickedTakesAClipAndTheNegativeIsPreviewed) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    ChooseNegative();
    Add("neg1");
    DoubleClick(At(-240, 100), "BATCH : front double-clicked");
    Press(640, 105); // the clip, centred on the reel
    ASSERT_TRUE(WaitForCount("BATCH : clip shot loaded", 20)) << Log();
    Settle();
    // The Negative picked is the node previewed.
    const auto [nx, ny] = At(-240, 200);
    Press(nx, ny);
    ASSERT_TRUE(WaitForCount("BATCH : neg1 picked", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(220, 220, 200, 44)) << "the Preview button";
    PressLogged(320, 242, "[Preview]");
    ASSERT_TRUE(WaitForCount("BATCH : neg1 previewed at frame 1", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(1060, 220, 200, 44)) << "the view row";
    PressLogged(1160, 242, "[Result]");
    Settle();
    ExpectPage("app", "batch_result.png");
    LeaveThePage();
}

// The parameter rows on their own page: the Flip's row set to top-bottom is the current Flip's,
// the name row renames it, and Return comes back to the schematic.
TEST_F(BatchOnScreen, AFlipsDirectionIsSetOnTheParameterPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    for (const char* kind : {"[Negative]", "[Monochrome]", "[Logic Ops]", "[Keyer]", "[Flip]"})
        PressLogged(110, 292, kind);
    Settle();
    Add("flip1");
    OpenParameters();
    ASSERT_TRUE(Drawn(220, 620, 200, 44)) << "the Flip's row";
    PressLogged(320, 642, "[Top-bottom]");
    ASSERT_TRUE(WaitForCount("BATCH : flip1 parameters changed", 10)) << Log();
    Settle();
    // The name row renames the Flip.
    ASSERT_TRUE(Drawn(10, 920, 410, 44)) << "the name row";
    PressLogged(215, 942, "BatchChangeNodeName");
    Settle();
    Xdotool(" type --delay 4 mirror");
    Xdotool(" key Return");
    ASSERT_TRUE(WaitForCount("BATCH : node renamed mirror", 10)) << Log();
    Settle();
    ExpectPage("app", "batch_parameters.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    Settle();
    ASSERT_TRUE(Drawn(1060, 170, 200, 44)) << "the Batch page again";
    LeaveThePage();
}

// A graph saved as a batch file in the library the configuration names (its list shows it), and
// loaded back.
TEST_F(BatchOnScreen, AGraphSavedAsABatchFileIsLoadedBackFromTheList) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    Add("output1");
    OpenParameters();
    ASSERT_TRUE(Drawn(850, 920, 200, 44)) << "the Save row";
    PressLogged(950, 942, "BatchSave");
    Settle();
    TypeName("graph1");
    ASSERT_TRUE(WaitForCount("BATCH : batch file graph1 saved", 10)) << Log();
    EXPECT_TRUE(fs::exists(home / "batch/graph1.batch"));
    Settle();
    ASSERT_TRUE(Drawn(640, 920, 200, 44)) << "the Load row";
    PressLogged(740, 942, "BatchLoad");
    Settle();
    ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the file in the list";
    TypeName("graph1");
    ASSERT_TRUE(WaitForCount("BATCH : batch file graph1 loaded", 10)) << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    Settle();
    LeaveThePage();
}

// A double-click on a colour-correction node opens the colour page on it; a gain typed there
// and Return save the setup under the node's name in the colour library, and the node's
// preview applies it.
TEST_F(BatchOnScreen, TheColourPageOpenedOnACorrectionNodeSavesItsSetupUnderTheNodesName) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    for (const char* kind : {"[Negative]", "[Monochrome]", "[Logic Ops]", "[Keyer]", "[Flip]",
                             "[Filter]", "[Coloured Frame]", "[Colour Correct]"})
        PressLogged(110, 292, kind);
    Settle();
    Add("cc1");
    LoadTheClip();
    DoubleClick(At(-240, 200), "BATCH : colour correction of cc1 opened at frame 1");
    ASSERT_TRUE(Drawn(10, 800, 220, 44)) << "the colour page's gain";
    PressLogged(120, 822, "[Gain 100.0]");
    Settle(); // the keypad is up
    ClickEach({{KeyX[0], KeyY[2]}, {KeyX[2], KeyY[2]}, {KeyX[0], KeyY[3]}, {EnterX, EnterY}});
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(WaitForCount("BATCH : colour setup cc1 saved for cc1", 10)) << Log();
    EXPECT_TRUE(fs::exists(home / "colour/cc1.correct"));
    Settle();
    // The node processed afterwards reads its setup: the clip's first frame a third brighter.
    ASSERT_TRUE(Drawn(220, 220, 200, 44)) << "the Preview button";
    PressLogged(320, 242, "[Preview]");
    ASSERT_TRUE(WaitForCount("BATCH : cc1 previewed at frame 1", 10)) << Log();
    PressLogged(1160, 242, "[Result]");
    Settle();
    ExpectPage("app", "batch_correct_result.png");
    LeaveThePage();
}

// A double-click on a correction's input picks clips for all its inputs in turn; while it waits
// for the back clip the node double-clicked opens the colour page: the pick is given up (the
// colour page says nothing of a back clip, and a press on its reel loads nothing into the node).
TEST_F(BatchOnScreen, TheColourPageOpenedWhileAnInputPickWaitsGivesThePickUp) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    for (const char* kind : {"[Negative]", "[Monochrome]", "[Logic Ops]", "[Keyer]", "[Flip]",
                             "[Filter]", "[Coloured Frame]", "[Colour Correct]"})
        PressLogged(110, 292, kind);
    Settle();
    Add("cc1");
    DoubleClick(At(-240, 100), "BATCH : back double-clicked"); // the middle of three inputs
    ASSERT_TRUE(MessageShown("REELS : Pick the front clip on a reel"));
    Press(640, 105); // the clip, centred on the reel
    ASSERT_TRUE(WaitForCount("BATCH : clip shot loaded", 20)) << Log();
    ASSERT_TRUE(MessageShown("REELS : Pick the back clip on a reel"));
    DoubleClick(At(-240, 200), "BATCH : colour correction of cc1 opened at frame 1");
    ASSERT_TRUE(Drawn(10, 800, 220, 44)) << "the colour page's gain";
    EXPECT_NE(Listed().message, "REELS : Pick the back clip on a reel");
    // The colour page's reel: a press there centres it and loads nothing into the node.
    Press(640, 265);
    Settle();
    EXPECT_EQ(Count("BATCH : clip shot loaded"), 1u) << Log();
    EXPECT_NE(Listed().message, "REELS : Pick the back clip on a reel");
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(WaitForCount("BATCH : colour setup cc1 saved for cc1", 10)) << Log();
    Settle();
    LeaveThePage();
}

// Process pressed while an input's pick waits for its clip is refused on the message line, the
// pick given up and no clip made.
TEST_F(BatchOnScreen, ProcessWhileAnInputPickWaitsMakesNoClip) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    Add("output1");
    ChooseNegative();
    Add("neg1");
    const std::set<std::string> before = HeldFrames();
    ASSERT_TRUE(Drawn(850, 270, 200, 44)) << "the Load clip button";
    PressLogged(950, 292, "[Load clip]");
    ASSERT_TRUE(MessageShown("REELS : Pick the front clip on a reel"));
    ASSERT_TRUE(Drawn(430, 220, 200, 44)) << "the Process button";
    Press(530, 242);
    const std::string waiting =
        "BATCH : A pick is waiting: finish picking the clips (or cancel it) before Process";
    ASSERT_TRUE(WaitForCount(waiting, 10)) << Log();
    EXPECT_TRUE(MessageShown(waiting));
    Settle();
    EXPECT_EQ(Count("clip made"), 0u) << Log();
    EXPECT_EQ(Count("BATCH : clip shot loaded"), 0u) << Log();
    EXPECT_EQ(HeldFrames(), before);
    LeaveThePage();
}

// A double-click on a Keyer whose three inputs have the clip (Load all picks one for each)
// opens the keyer page on it; Return comes back at the frame last shown with the setup saved
// under the node's name in the keyer library.
TEST_F(BatchOnScreen, TheKeyerPageOpenedOnAKeyerNodeComesBackWithItsSetupSaved) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    for (const char* kind : {"[Negative]", "[Monochrome]", "[Logic Ops]", "[Keyer]"})
        PressLogged(110, 292, kind);
    Settle();
    Add("keyer1");
    ASSERT_TRUE(Drawn(1060, 270, 200, 44)) << "the Load all button";
    PressLogged(1160, 292, "[Load all]");
    for (size_t input = 1; input <= 3; input++) {
        Press(640, 105); // the clip, centred on the reel, for each input in turn
        ASSERT_TRUE(WaitForCount("BATCH : clip shot loaded", 20, input)) << Log();
    }
    Settle();
    DoubleClick(At(-240, 200), "BATCH : keyer of keyer1 opened at frame 1");
    ASSERT_TRUE(Drawn(1150, 10, 120, 44)) << "the keyer page's Return";
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(WaitForCount("BATCH : back from the keyer at frame 1", 10)) << Log();
    EXPECT_TRUE(WaitForCount("BATCH : keyer setup keyer1 saved for keyer1", 1)) << Log();
    EXPECT_TRUE(fs::exists(home / "key/keyer1.key"));
    Settle();
    ASSERT_TRUE(Drawn(1060, 170, 200, 44)) << "the Batch page again";
    LeaveThePage();
}

// A double-click on an Action node whose back input has the clip opens the 3D page on it; its
// Return comes back to the batch page (not to the page below it) at the frame last shown, with
// the setup saved under the node's name in the 3D library, and the batch page's own Return then
// goes back to the Effects page.
TEST_F(BatchOnScreen, TheThreeDPageOpenedOnAnActionNodeComesBackToTheBatchPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    for (const char* kind :
         {"[Negative]", "[Monochrome]", "[Logic Ops]", "[Keyer]", "[Flip]", "[Filter]",
          "[Coloured Frame]", "[Colour Correct]", "[Auto Matte]", "[Action]"})
        PressLogged(110, 292, kind);
    Settle();
    Add("action1");
    ASSERT_TRUE(Drawn(1060, 270, 200, 44)) << "the Load all button";
    PressLogged(1160, 292, "[Load all]");
    Press(640, 105); // the clip, centred on the reel, for the back input
    ASSERT_TRUE(WaitForCount("BATCH : clip shot loaded", 20)) << Log();
    Settle();
    DoubleClick(At(-240, 200), "BATCH : 3D page on action1 opened at frame 1");
    ASSERT_TRUE(Drawn(1150, 10, 120, 44)) << "the 3D page's Return";
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(WaitForCount("BATCH : back from the 3D page at frame 1", 10)) << Log();
    EXPECT_TRUE(WaitForCount("BATCH : 3D setup action1 saved for action1", 1)) << Log();
    EXPECT_TRUE(fs::exists(home / "action/action1.action"));
    Settle();
    ASSERT_TRUE(Drawn(1060, 170, 200, 44)) << "the Batch page again";
    LeaveThePage();
    Settle();
    EXPECT_TRUE(Drawn(330, 140, 300, 44)) << "the Effects page's Batch button";
}

// The arrows of the bottom row step the page's frame within its range.
TEST_F(BatchOnScreen, TheArrowsStepTheFrameWithinTheRange) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    ASSERT_TRUE(Drawn(850, 220, 200, 44)) << "the Frames row";
    TypeValue(950, 242, "[Frames 100]", "3");
    ASSERT_TRUE(WaitForCount("BATCH : frame 1 of 3", 10)) << Log();
    ASSERT_TRUE(Drawn(666, 10, 339, 44)) << "the arrows";
    const struct {
        int x;
        const char* label;
        const char* logged;
        size_t count;
    } steps[] = {
        {978, "[>|]", "BATCH : frame 3 of 3", 1},
        {807, "[<]", "BATCH : frame 2 of 3", 1},
        {693, "[|<]", "BATCH : frame 1 of 3", 2},
        {864, "[>]", "BATCH : frame 2 of 3", 2},
    };
    for (const auto& s : steps) {
        PressLogged(s.x, 32, s.label);
        ASSERT_TRUE(WaitForCount(s.logged, 10, s.count)) << s.label << Log();
    }
    LeaveThePage();
}

// >> and << play the inputs' pictures on to the last frame and back to the first; the bar above
// the viewer dragged past its right end goes to the last frame.
TEST_F(BatchOnScreen, ThePlayArrowsAndTheTimelineMoveTheFrame) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    NegativeOfTheClip();
    ASSERT_TRUE(Drawn(850, 220, 200, 44)) << "the Frames row";
    TypeValue(950, 242, "[Frames 100]", "3");
    ASSERT_TRUE(WaitForCount("BATCH : frame 1 of 3", 10)) << Log();
    ASSERT_TRUE(Drawn(723, 10, 54, 44)) << "the << arrow";
    ASSERT_TRUE(Drawn(894, 10, 54, 44)) << "the >> arrow";
    PressLogged(921, 32, "[>>]");
    ASSERT_TRUE(WaitForCount("BATCH : played from frame 1 to 3", 10)) << Log();
    PressLogged(750, 32, "[<<]");
    ASSERT_TRUE(WaitForCount("BATCH : played from frame 3 to 1", 10)) << Log();
    Settle();

    ASSERT_TRUE(Drawn(10, 934, 1260, 28)) << "the timeline";
    const int top = (screenHeight - 2) - (934 + 28 - 1);
    DragShown({{640, 948}, {1276, 948}}, {}, "1260x28+10+" + std::to_string(top));
    ASSERT_TRUE(WaitForCount("BATCH : frame 3 of 3", 10)) << Log();
    Settle();
    ExpectPage("app", "batch_timeline.png");
    LeaveThePage();
}

// On the parameter page: the clip row of the Negative's front input shows its clip and takes an
// offset; an Action node's setup renamed with Save as is the name its Edit setup saves under on
// the 3D page, and its setup row then shows it.
TEST_F(BatchOnScreen, TheParameterPagesClipAndSetupRowsFollowTheCurrentNode) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    NegativeOfTheClip();
    OpenParameters();
    ASSERT_TRUE(Drawn(220, 310, 300, 44)) << "the front input's clip";
    ASSERT_TRUE(Drawn(640, 310, 200, 44)) << "the front input's offset";
    TypeValue(740, 332, "[Offset 0]", "2");
    ASSERT_TRUE(WaitForCount("BATCH : front offset 2", 10)) << Log();
    Settle();
    ExpectPage("app", "batch_clip_rows.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    Settle();

    for (const char* kind : {"[Monochrome]", "[Logic Ops]", "[Keyer]", "[Flip]", "[Filter]",
                             "[Coloured Frame]", "[Colour Correct]", "[Auto Matte]", "[Action]"})
        PressLogged(110, 292, kind);
    Settle();
    Add("action1");
    OpenParameters();
    ASSERT_TRUE(Drawn(850, 370, 200, 44)) << "the Action's Save as row";
    PressLogged(950, 392, "BatchActionSetupSaveAs");
    Settle();
    TypeName("look");
    ASSERT_TRUE(WaitForCount("BATCH : action1 setup renamed look", 10)) << Log();
    Settle();
    ASSERT_TRUE(Drawn(220, 370, 200, 44)) << "the Action's Edit setup";
    PressLogged(320, 392, "[Edit setup]");
    ASSERT_TRUE(WaitForCount("BATCH : 3D page on action1 opened at frame 1", 10)) << Log();
    ASSERT_TRUE(Drawn(1150, 10, 120, 44)) << "the 3D page's Return";
    PressLogged(ExitX, ButtonY, "[Return]");
    ASSERT_TRUE(WaitForCount("BATCH : 3D setup look saved for action1", 10)) << Log();
    EXPECT_TRUE(fs::exists(home / "action/look.action"));
    Settle();
    ASSERT_TRUE(Drawn(430, 370, 200, 44)) << "the Action's setup row";
    ExpectPage("app", "batch_setup_rows.png");
    PressLogged(ExitX, ButtonY, "[Return]");
    Settle();
    LeaveThePage();
}

// The SMPTE 75 % bars and their negative as the bars' description gives them, made with numpy
// alone; each raw frame named is counted as the negated bars, the bars or neither. Arguments:
// width, height, frame files.
constexpr const char* kBarsCheck = R"(
import sys, numpy as np
w, h = int(sys.argv[1]), int(sys.argv[2])
def widths(k):
    out, s = [], 0
    for i in range(k - 1):
        v = int(np.rint(np.float32(w) / np.float32(k) * np.float32(i + 1) - np.float32(s)))
        out.append(v)
        s += v
    return out + [w - s]
bottom = [(0, 18, 55), (255, 255, 255), (17, 0, 67), (0, 0, 0), (0, 0, 0), (0, 0, 0)]
bars = [(191, 191, 191), (191, 191, 0), (0, 191, 191), (0, 191, 0), (191, 0, 191), (191, 0, 0),
        (0, 0, 191), (0, 0, 0)]
picture = np.zeros((h, w, 3), np.uint8)
def fill(rows, table):
    x = 0
    for colour, width in zip(table, widths(len(table))):
        picture[rows, x:x + width] = colour
        x += width
fill(slice(0, h // 4), bottom)
fill(slice(h // 4, h), bars)
negated = 255 - picture
counts = {"negated": 0, "bars": 0, "other": 0}
for name in sys.argv[3:]:
    data = np.fromfile(name, np.uint8)
    if data.size != w * h * 3:
        counts["other"] += 1
        print(name, "holds", data.size, "bytes")
        continue
    frame = data.reshape(h, w, 3)
    key = "negated" if np.array_equal(frame, negated) else "bars" if np.array_equal(frame, picture) else "other"
    counts[key] += 1
print("negated %(negated)d bars %(bars)d other %(other)d" % counts)
)";

// A Coloured node giving SMPTE bars, a Negative and an Output linked with the pen and processed
// over three frames: the frames the run adds to the framestore, read with fsvol beside the
// running program, are the negated bars (the clip's three frames and the Negative's own) or the
// bars (the Coloured node's), byte for byte as numpy makes them.
TEST_F(BatchOnScreen, NegatedBarsReadBackWithFsvolAreWhatNumpyMakes) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    Add("output1");
    ChooseNegative();
    Add("neg1");
    ChooseColouredFrame();
    Add("col1");
    OpenParameters();
    ASSERT_TRUE(Drawn(220, 570, 200, 44)) << "the Coloured Frame's generator row";
    for (const char* type : {"[Mono noise]", "[Colour noise]", "[SMPTE 75]"})
        PressLogged(320, 592, type);
    ASSERT_TRUE(WaitForCount("BATCH : col1 parameters changed", 10, 3)) << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    Settle();

    ASSERT_TRUE(Drawn(10, 170, 200, 44)) << "the pen mode row";
    PressLogged(110, 192, "[Link]");
    ASSERT_TRUE(WaitForCount("BATCH : pen mode link", 10)) << Log();
    Settle();
    Link(At(80, 200), At(-80, 100), "BATCH : col1 linked under front of neg1");
    Link(At(-80, 200), At(-240, 100), "BATCH : neg1 linked under front of output1");

    ASSERT_TRUE(Drawn(850, 220, 200, 44)) << "the Frames row";
    TypeValue(950, 242, "[Frames 100]", "3");
    ASSERT_TRUE(WaitForCount("BATCH : frame 1 of 3", 10)) << Log();
    const std::set<std::string> before = HeldFrames();
    ASSERT_TRUE(Drawn(430, 220, 200, 44)) << "the Process button";
    PressLogged(530, 242, "[Process]");
    ASSERT_TRUE(WaitForCount("BATCH : 1 clip made", 20)) << Log();
    Settle();

    std::string files;
    for (const std::string& frame : HeldFrames()) {
        if (before.count(frame)) continue;
        const std::string file = (home / ("frame" + frame + ".raw")).string();
        int status = 0;
        const std::string out =
            Shell(Fsvol() + "read " + Volume() + " 0 " + frame + " " + file + " 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        files += " " + file;
    }
    const std::string script = (home / "bars.py").string();
    testsupport::WriteFile(script, kBarsCheck);
    int width = 0, height = 0;
    const std::string info = Shell(Fsvol() + "info " + Volume() + " 2>&1");
    const size_t at = info.find("partition 0 ");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + info.find("\" ", at) + 2, "%dx%d", &width, &height), 2)
        << info;
    int status = 0;
    const std::string counted = Shell("/usr/bin/python3 " + script + " " + std::to_string(width) +
                                          " " + std::to_string(height) + files + " 2>&1",
                                      &status);
    ASSERT_EQ(status, 0) << counted;
    int negated = 0, bars = 0, other = -1;
    ASSERT_EQ(std::sscanf(counted.c_str() + counted.rfind("negated"), "negated %d bars %d other %d",
                          &negated, &bars, &other),
              3)
        << counted;
    EXPECT_GE(negated, 3) << counted;
    EXPECT_LE(bars, 1) << counted;
    EXPECT_EQ(other, 0) << counted;
    ExpectPage("app", "batch_bars_schematic.png");
    LeaveThePage();
}

// The kind row chosen while a node is current drops it (the rows show no node); a Coloured
// Frame's colour picked red on the parameter page is the colour its frames take; with the
// double-click rows set to preview, a double-click on the node previews it, and the result view
// shows the red.
TEST_F(BatchOnScreen, AColouredFramesColourPickedRedIsPreviewedByADoubleClick) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EnterThePage();
    Add("output1");
    auto title = [&](const char* function) {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find(function);
        return item ? item->title : std::string("(none)");
    };
    EXPECT_EQ(title("BatchCurNode"), "Node Output");
    ChooseNegative();
    ASSERT_TRUE(WaitForCount("BATCH : kind Negative chosen, nothing selected", 10)) << Log();
    Settle();
    EXPECT_EQ(title("BatchCurNode").find("Output"), std::string::npos) << "the Output is shown";
    ChooseColouredFrame();
    Add("col1");

    // The colour: red from the picker, taken by the node when the picker closes.
    OpenParameters();
    ASSERT_TRUE(Listed().Find("BatchColour")) << "the Coloured Frame's colour row";
    PressLogged(530, 592, "BatchColour");
    Settle(); // the picker is up
    PickRedOnThePicker();
    PressLogged(960, 322, "ColorPickerOK");
    ASSERT_TRUE(WaitForCount("BATCH : colour ", 10)) << Log();
    int r = -1, g = -1, b = -1;
    {
        const std::string log = Log();
        std::sscanf(log.c_str() + log.rfind("BATCH : colour "), "BATCH : colour %d %d %d", &r, &g,
                    &b);
    }
    EXPECT_GT(r, 200);
    EXPECT_LT(g, 40);
    EXPECT_LT(b, 40);
    ASSERT_TRUE(WaitForCount("BATCH : col1 parameters changed", 10)) << Log();

    // A double-click on a processing node: from opening its editor to previewing it.
    ASSERT_TRUE(Drawn(430, 110, 200, 44)) << "the double-click row";
    EXPECT_EQ(title("Batch2ClickProcessType"), "Node: editor");
    PressLogged(530, 132, "[Node: clips]");
    PressLogged(530, 132, "[Node: preview]");
    PressLogged(ExitX, ButtonY, "[Return]");
    Settle();
    DoubleClick(At(-80, 200), "BATCH : col1 previewed at frame 1");
    PressLogged(1160, 242, "[Result]");
    Settle();
    const auto shot = Capture();
    ASSERT_TRUE(shot);
    const uint8_t* centre = shot->At(640, (1024 - 2) - 630);
    EXPECT_GT(int(centre[0]), 200) << "the previewed frame is not red";
    EXPECT_LT(int(centre[1]), 40);
    EXPECT_LT(int(centre[2]), 40);
    LeaveThePage();
}

} // namespace
