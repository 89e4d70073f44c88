// The 3D page's setup files: a known setup saved, loaded into a fresh page and saved again gives
// the same file (also under a comma-decimal locale); the header's pairing of width and height,
// its missing and damaged settings; a failed load or save that leaves the page and the files as
// they were; the old binary setups; the modes that keep the layers; remove and raw keys.
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"
#include "composite3d/layerfile.h"
#include "composite3d/pagetest.h"

#include "base/error.h"
#include "base/outsidefiletest.h"
#include "base/savefile.h"
#include "base/testhome.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/corr.h"
#include "display/graphics.h"
#include "keyer/keyrecord.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "scene/coAxis.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "testsupport/commalocale.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The file without its creation dates, which change with every save.
std::string SetupBody(const std::string& text) {
    // Keeps the line order and ends each kept line with a newline, so two saves compare equal when
    // they differ only in lines holding "CreationDate".
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.find("CreationDate") == std::string::npos) out += line + "\n";
    return out;
}

// The settings, the setup mode and the library hooks are globals shared by the tests, so the
// fixture sets the first two back and a test that sets a hook clears it again itself. Members are
// destroyed in reverse order, so the page and the reels go before the folder that files stands
// for.
class SetupFiles : public ::testing::Test {
protected:
    pagetest::SetupHome files;
    ReelsForTest reels;
    pagetest::Page own;
    ActionTotalSetupRecord* fresh = nullptr;
    const fs::path& dir = files.dir;

    // ActionPageSettingsReset gives the defaults that later tests count on, such as 5 motion blur
    // samples and a shutter of 1.
    void SetUp() override {
        ASSERT_NE(own.setup, nullptr);
        ActionPageSettingsReset();
        ActionSetupMode = 0;
    }
    // The fixture's own page is made current before the fresh one is disposed of, otherwise the
    // current page would be one that no longer exists. In tests that never call Fresh the pointer
    // is still null here.
    void TearDown() override {
        pagetest::MakeCurrent(own.setup);
        ActionTotalSetupDispose(&fresh);
        ActionSetupMode = 0;
    }
    static void MakeCurrent(ActionTotalSetupRecord* s) { pagetest::MakeCurrent(s); }
    // A fresh page: its own table, scene and editors, the settings at their defaults.
    void Fresh() {
        // Only the page is new: the reels keep their clips, which is how a load into the fresh
        // page can find plate1 to plate3 again. The pointer has room for one page, so a test calls
        // this at most once.
        fresh = ActionTotalSetupAllocate(0);
        ASSERT_NE(fresh, nullptr);
        MakeCurrent(fresh);
        ActionPageSettingsReset();
    }
    static ClipRecord* Clip(int reel, int frames, const char* name) {
        ClipRecord* c = ReelAllocateClip(reel, frames, -1);
        ClipSetName(c, name);
        return c;
    }
    // Nodes of every kind, three layers with a keyer and corrections, an animated camera and
    // settings away from their defaults.
    void Known() {
        // The values set here are what other tests check by number, so a change has to be followed
        // there: the clip names, the four layers, the camera's 24 at frame 8, the shutter of 0.5
        // and the softness of 1.5.
        for (int kind :
             {ACTION_NODE_IMAGE, ACTION_NODE_BILINEAR, ACTION_NODE_BICUBIC, ACTION_NODE_LIGHT,
              ACTION_NODE_SHADOW, ACTION_NODE_TEXTURE, ACTION_NODE_AXIS})
            ActionCreateNode(kind);
        // Recording the last layer opens the next one: three layers make a table of four.
        for (int i = 0; i < 3; ++i) {
            // The names match the layer number counted from 1, so layer 0 shows plate1 with key1.
            // Fronts go to reel 0 and mattes to reel 1, with 10, 11 and 12 frames.
            char front[16], matte[16];
            std::snprintf(front, sizeof front, "plate%d", i + 1);
            std::snprintf(matte, sizeof matte, "key%d", i + 1);
            ActionLayerRecord(i, Clip(0, 10 + i, front), Clip(1, 10 + i, matte));
        }
        // The corrections and the keyer sit on different layers and sides, so a load that puts a
        // companion on the wrong layer shows up as a null pointer in the round trip.
        ActionLayers->Layers[0].FrontCorrect = CorrAllocate("ActionFront");
        ActionLayers->Layers[1].Keyer = KeyOpen();
        ActionLayers->Layers[2].MatteCorrect = CorrAllocate("ActionMatte");
        ActionLayers->BackCorrect = CorrAllocate("ActionBack");
        // Auto key is switched on before the loop, so that setting the camera attribute leaves
        // keys: 3 at frame 1 and 24 at frame 8. The round trip reads the second one back.
        ActionAutoKeyMode = 1;
        CoEditorSetAutoKey(ActionEditor, 1);
        for (float frame : {1.0f, 8.0f}) {
            CoEditorSetCurrentFrame(ActionEditor, frame);
            CoEditorCameraSetAttribute(ActionEditor, 0, frame * 3, 1);
        }
        ActionFrames.value = 20, ActionFrame.value = 5, ActionQuickResolution.value = 9;
        ActionMotionBlurStep.value = 10, ActionMotionBlurShutter.value = 0.5f;
        ActionSoftnessLevel.value = 1.5f;
        ActionSettings.AntiAliasingLevel = 3, ActionSettings.ZBufferMode = 2;
        ActionSettings.LinetestMode = 1, ActionSettings.WireframeMode = 1;
        ActionSettings.MotionBlurMode = 1, ActionSettings.GridMode = 1;
    }
    std::string File(const char* name) { return ReadFile(dir / (std::string(name) + ".action")); }
    // Returns the endings of the names that start with the prefix. The setup itself counts as an
    // empty ending, so a list of four means the setup and three others. Sorting is needed because
    // a directory iterator promises no order, and the lists are compared whole.
    std::vector<std::string> Beside(const std::string& prefix) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n.rfind(prefix, 0) == 0) names.push_back(n.substr(prefix.size()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The strongest check is the second save: whatever the loader drops or changes shows up as a
// difference between scene2 and scene1, even for settings that have no line of their own here.
TEST_F(SetupFiles, ASetupReadBackAndSavedAgainIsTheSameFile) {
    Known();
    ActionSaveAll("scene1", 0);
    const std::string first = File("scene1");
    // Width under FrameHeight, height under FrameWidth: stored files rely on the pairing.
    EXPECT_NE(first.find("FrameHeight 8\nFrameWidth 4\n"), std::string::npos) << first;
    EXPECT_EQ(first.rfind("Module Action\nProgram zinth\nVersion 4.4.1I\nCreationDate ", 0), 0u);
    EXPECT_NE(first.find("\tZBufferMode shadowMix\n"), std::string::npos);
    EXPECT_NE(first.find("\tMotionBlurShutter 0.5\n"), std::string::npos);
    EXPECT_NE(first.find("\n#\n# node database\n#\n"), std::string::npos);
    EXPECT_NE(first.find("\n#\n# camera channels\n#\n"), std::string::npos);

    // The copy is taken before Fresh sets the settings back to their defaults. After the load
    // ActionSettingsFromMenu gathers the control values into the record again, so the byte
    // comparison covers settings kept in controls as well.
    const ActionSettingsRecord before = ActionSettings;
    Fresh();
    ASSERT_TRUE(ActionLoadAll("scene1", 0));
    ActionSettingsFromMenu(&ActionSettings);
    EXPECT_EQ(std::memcmp(&before, &ActionSettings, sizeof before), 0);
    EXPECT_EQ(ActionLayers->Count, 4);
    EXPECT_NE(ActionLayers->Layers[0].FrontCorrect, nullptr);
    EXPECT_NE(ActionLayers->Layers[1].Keyer, nullptr);
    EXPECT_NE(ActionLayers->Layers[2].MatteCorrect, nullptr);
    EXPECT_NE(ActionLayers->Layers[2].Front.ClipPtr, nullptr) << "clips found again on the reels";
    // Going to frame 8 and running the channel's update callback brings the camera's value up to
    // that frame, so the 24 comes from the loaded key, which was stored as 8 * 3.
    CoEditorSetCurrentFrame(ActionEditor, 8);
    ChCallUpdateCallback(CoEditorCameraGetChannel(ActionEditor), 8);
    EXPECT_FLOAT_EQ(CoEditorCameraGetAttribute(ActionEditor, 0), 24);

    ActionSaveAll("scene2", 0);
    EXPECT_EQ(SetupBody(File("scene2")), SetupBody(first));
    // Comparing the lists of endings shows that the second save made the same set of companions,
    // with none lost and no temporary left beside the setup.
    EXPECT_EQ(Beside("scene2.action"), Beside("scene1.action"));
    {
        // The locale holds to the end of this block, so both the save and the load run under it. A
        // reader that followed the locale would stop at the point of "0.5" and get 0.
        testsupport::CommaLocale comma;
        ActionSaveAll("scene3", 0);
        EXPECT_EQ(SetupBody(File("scene3")), SetupBody(first))
            << "numbers in C form under any locale";
        // The defaults are put into the controls first, otherwise the 0.5 and 1.5 checked below
        // could simply be the values still standing from the earlier load.
        ActionSettingsReset(&ActionSettings);
        ActionSettingsToMenu(&ActionSettings);
        ASSERT_TRUE(ActionLoadAll("scene3", 0));
        EXPECT_FLOAT_EQ(ActionMotionBlurShutter.value, 0.5f);
        EXPECT_FLOAT_EQ(ActionSoftnessLevel.value, 1.5f);
    }
}

TEST_F(SetupFiles, SetupNamesThatAreNoFilesAreRefusedAtOnce) {
    // The shared helper tries its set of unsuitable names with the "action" extension, and the
    // lambda makes the load raise its errors by passing 0 for silent.
    OutsideExpectRefused(dir / "outside", "action",
                         [](const std::string& p) { ActionLoadAll(p.c_str(), 0); });
}

TEST_F(SetupFiles, APageWithoutAFolderSavesNothingAndMakesAMissingOne) {
    // A copy is needed because the test writes over ActionDirectory twice. The checks in between
    // are EXPECTs, which do not leave the test, so the last line is reached and puts the folder
    // back.
    const std::string kept = ActionDirectory;
    ActionDirectory[0] = '\0';
    EXPECT_EQ(Raised([] { ActionSaveAll("nowhere", 0); }), 367);
    // With an empty folder the name would join up to a path at the root of the file system, so
    // that is where a wrongly written file would be found.
    EXPECT_FALSE(fs::exists("/nowhere.action"));
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", (dir / "new/setups").c_str());
    // Raised answers -1 when the call raised no error, here and in the other tests. Neither "new"
    // nor "new/setups" exists beforehand, so the save has to make both levels.
    EXPECT_EQ(Raised([] { ActionSaveAll("made", 0); }), -1);
    EXPECT_TRUE(fs::exists(dir / "new/setups/made.action"));
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", kept.c_str());
}

TEST_F(SetupFiles, HeaderSettingsAreKeptInRangeAndMissingOnesKeepThePageValue) {
    const std::string head = "Module Action\nProgram zinth\nVersion 4.4.1I\n"
                             "CreationDate Sun Dec 27 10:00:00 2026\n\n";
    // Each row holds only the lines between the common head and "End". The checks are lambdas
    // without captures, as a plain function pointer can hold no others, so they read the page's
    // globals.
    const struct {
        const char* what;
        std::string settings;
        void (*check)();
    } cases[] = {
        {"missing settings keep the page's, line test goes off", "\tQuickResolution 12\n",
         [] {
             EXPECT_EQ(ActionQuickResolution.value, 12);
             EXPECT_EQ(ActionSettings.WireframeMode, 1);
             EXPECT_EQ(ActionSettings.LinetestMode, 0);
             EXPECT_EQ(ActionSetupFrameWidth, -1) << "no frame format: no rescaling";
         }},
        {"out of range",
         "\tMaxFrames -4\n\tCurrentFrame 9\n\tAntiAliasingLevel 99\n"
         "\tMotionBlurSamples 0\n\tQuickResolution 0\n\tMotionBlurShutter 50\n"
         "\tAntiAliasingSoftness 0.01\n",
         [] {
             // MaxFrames -4 is raised to 1, and CurrentFrame 9 then comes down to 1 as well,
             // because the current frame may not lie beyond the last one. The other values land on
             // the nearer end of their range: 99 becomes 6, a quick resolution of 0 becomes 2, a
             // shutter of 50 becomes 5 and a softness of 0.01 becomes 0.5.
             EXPECT_EQ(ActionFrames.value, 1);
             EXPECT_EQ(ActionFrame.value, 1);
             EXPECT_EQ(ActionSettings.AntiAliasingLevel, 6);
             EXPECT_EQ(ActionMotionBlurStep.value, 1);
             EXPECT_EQ(ActionQuickResolution.value, 2);
             EXPECT_FLOAT_EQ(ActionMotionBlurShutter.value, 5.0f);
             EXPECT_FLOAT_EQ(ActionSoftnessLevel.value, 0.5f);
         }},
        {"frame format and unknown words",
         "FrameHeight 720\nFrameWidth 486\n"
         "FrameAspectRatio 1.333\nBlendMode yes\nZorro 3\n",
         [] {
             // The 720 stands under FrameHeight in the file and comes out as the width, the same
             // crossed pairing that the writer uses. BlendMode and Zorro are passed over without
             // an error.
             EXPECT_EQ(ActionSetupFrameWidth, 720);
             EXPECT_EQ(ActionSetupFrameHeight, 486);
             EXPECT_FLOAT_EQ(ActionSetupFrameAspect, 1.333f);
         }},
    };
    for (const auto& c : cases) {
        ActionPageSettingsReset();
        // Both modes are switched on before the load to show the difference between them: a header
        // that names neither leaves wireframe at 1 but turns line test to 0.
        ActionSettings.WireframeMode = 1, ActionSettings.LinetestMode = 1;
        WriteFile(dir / "h.action", head + c.settings + "End\n");
        ASSERT_EQ(Raised([] { ActionLoadAll("h", 0); }), -1) << c.what;
        c.check();
    }
}

TEST_F(SetupFiles, AFailedLoadLeavesThePageAsItWas) {
    // The page gets a node, a correction and a keyer first, so that a load which clears the page
    // before it has accepted the file is caught.
    ActionCreateNode(ACTION_NODE_IMAGE);
    ActionLayers->Layers[0].FrontCorrect = CorrAllocate("ActionFront");
    ActionLayers->Layers[1].Keyer = KeyOpen();
    const std::string head = "Module Action\nCreationDate x\n";
    // A header of the full old size with the bytes of ACTION_OLD_MAGIC, high byte first, and zeros
    // elsewhere. Its version field is therefore not ACTION_OLD_VERSION, which makes it the
    // wrong-version case, while its first 30 bytes make the cut-short case.
    std::string old(ACTION_OLD_HEADER_SIZE, '\0');
    old[0] = char(0xFB), old[1] = char(0xF1);
    // The error tells which reader refused the file: 465 for the text header and 466 for the old
    // binary one. The empty file has no magic and so counts as text.
    const struct {
        const char* what;
        const char* name;
        std::string text; // none: the file is not there
        int error;
    } cases[] = {
        {"another module's text", "keyer", "Module Keyer\nEnd\n", 465},
        {"an unknown Z-buffer name", "z", head + "\tZBufferMode sometimes\nEnd\n", 465},
        {"a word that is no number", "word", head + "\tMaxFrames many\nEnd\n", 465},
        {"not a number", "nan", head + "\tMotionBlurShutter nan\nEnd\n", 465},
        {"an infinity", "inf", head + "\tAntiAliasingSoftness inf\nEnd\n", 465},
        {"a header without its end", "cut", head + "\tMaxFrames 4\n", 465},
        {"an old header cut short", "short", old.substr(0, 30), 466},
        {"an old header of another version", "v2", old, 466},
        {"an empty file", "empty", "", 465},
    };
    WriteFile(dir / "long.action", std::string(1100, 'x'));
    for (const auto& c : cases) {
        WriteFile(dir / (std::string(c.name) + ".action"), c.text);
        // The scene size and the 33 frames are set up anew for each case. The "cut" header shows
        // why: its MaxFrames 4 is a good value read before the fault is found, and it still must
        // not reach the control.
        const int scene = CoDatabaseGetSize(ActionDatabase());
        ActionFrames.value = 33;
        EXPECT_EQ(Raised([&] { ActionLoadAll(c.name, 0); }), c.error) << c.what;
        EXPECT_NE(ActionLayers->Layers[0].FrontCorrect, nullptr) << c.what;
        EXPECT_NE(ActionLayers->Layers[1].Keyer, nullptr) << c.what;
        EXPECT_EQ(CoDatabaseGetSize(ActionDatabase()), scene) << c.what;
        EXPECT_EQ(ActionFrames.value, 33) << c.what;
        EXPECT_FALSE(ActionLoadAll(c.name, 1)) << c.what << ": silent";
    }
    // For a missing file the test only asks that some error is raised, and that the silent form
    // answers false instead.
    EXPECT_GT(Raised([] { ActionLoadAll("missing", 0); }), 0);
    EXPECT_FALSE(ActionLoadAll("missing", 1));
    EXPECT_NE(ActionLayers->Layers[0].FrontCorrect, nullptr);
    // A name as long as a path can be is refused by the path builder, nothing read.
    EXPECT_GT(Raised([] { ActionLoadAll(std::string(1100, 'n').c_str(), 0); }), 0);
}

TEST_F(SetupFiles, ASetupCutAtAnyOffsetLoadsOrRaisesAndNeverCrashes) {
    Known();
    ActionSaveAll("whole", 0);
    const std::string text = File("whole");
    int loaded = 0, raised = 0;
    // The first 900 offsets are tried one by one and later ones in steps of 7 to limit the number
    // of loads: a text of 2300 bytes takes 900 + 200 = 1100 of them. The loop ends before the full
    // length, so the whole file is never among the cuts.
    for (size_t n = 0; n < text.size(); n += n < 900 ? 1 : 7) {
        WriteFile(dir / "cut.action", text.substr(0, n));
        if (Raised([] { ActionLoadAll("cut", 0); }) < 0)
            ++loaded;
        else
            ++raised;
        // Both rules must hold after a refused load as well as after an accepted one: at least one
        // frame, and the current frame not beyond the last.
        EXPECT_GE(ActionFrames.value, 1);
        EXPECT_LE(ActionFrame.value, ActionFrames.value);
    }
    // Both outcomes have to occur, or the loop would have tested only one path. A header without
    // its "End" is refused, so the loads that succeed come from cuts after it.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(raised, 0);
}

TEST_F(SetupFiles, AFailedSaveLeavesTheOldSetupAndItsCompanionsWhole) {
    Known();
    ActionSaveAll("kept", 0);
    const std::string before = File("kept");
    const auto companions = Beside("kept.action");
    // The list includes the setup itself, so more than three means at least three companions.
    // Without them the checks on companions below would prove little.
    ASSERT_GT(companions.size(), 3u);
    ActionLayers->Layers[0].FrontCorrect = nullptr; // a save would remove its companion
    // A different frame count makes the new text differ from the old one, so an unchanged file
    // really means that nothing was written.
    ActionFrames.value = 44;
    // The setup's temporary cannot be made (a folder of its name stands there): nothing of the
    // old setup may change, not even the companions already written beside their temporaries.
    const fs::path blocker = SaveFileTemporary((dir / "kept.action").string());
    // The folder is given something inside because a folder with contents can be neither unlinked
    // nor replaced by a rename, so the save cannot clear its way.
    fs::create_directories(blocker / "inside");
    EXPECT_GT(Raised([] { ActionSaveAll("kept", 0); }), 0);
    // The blocker goes before the listing, as its own name could otherwise appear among the
    // companions. Temporaries left behind for the companions would still show up there.
    fs::remove_all(blocker);
    EXPECT_EQ(File("kept"), before);
    EXPECT_EQ(Beside("kept.action"), companions);
    // Root is not held back by permission bits, so this part would fail for it. Read and execute
    // rights let the folder be listed and its files opened, but no file can be created or renamed
    // in it. Full rights come back before the next save.
    if (geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_GT(Raised([] { ActionSaveAll("kept", 0); }), 0) << "an unwritable folder";
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(File("kept"), before);
    }
    // A refused overwrite writes nothing either.
    LibraryHooks.confirm = [] { return 0; };
    ActionSaveAll("kept", 1);
    LibraryHooks.confirm = nullptr;
    EXPECT_EQ(File("kept"), before);
    ActionSaveAll("kept", 0);
    EXPECT_NE(File("kept"), before);
    const auto after = Beside("kept.action");
    // The save that succeeds is also the one that removes the companion of the front correction
    // set to null above, and only that one.
    EXPECT_EQ(after.size(), companions.size() - 1) << "the dropped correction's companion went";
}

TEST_F(SetupFiles, KeepingTheLayersStillResetsTheirKeyersAndCorrections) {
    Known();
    ActionSaveAll("layers", 0);
    Fresh();
    // The page's own layer 0 has a clip and a correction, while layer 1 stays empty. The file has
    // plate1 and plate2 there, so both kept and empty layers show whether the file's clips got in.
    ActionLayerRecord(0, Clip(2, 4, "mine"), Clip(2, 4, "minekey"));
    ActionLayers->Layers[0].FrontCorrect = CorrAllocate("ActionFront");
    ActionSetupMode = ACTION_SETUP_KEEP_LAYERS;
    ASSERT_TRUE(ActionLoadAll("layers", 0));
    EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "mine");
    // A first ID value of 0 is how an empty clip slot reads, so plate2 from the file was not put
    // into the empty layer.
    EXPECT_EQ(ActionLayers->Layers[1].Front.ClipID[0], 0);
    EXPECT_EQ(ActionLayers->Layers[0].FrontCorrect, nullptr);
    EXPECT_GT(CoDatabaseGetSize(ActionDatabase()), 10) << "the scene was read";
    // The indirect (silent) load ignores the mode.
    ASSERT_TRUE(ActionLoadAll("layers", 1));
    EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "plate1");
    EXPECT_STREQ(ActionLayers->Layers[1].Front.ClipName, "plate2");
}

TEST_F(SetupFiles, RemoveTakesTheOldCompanionsAndSaveLeavesTheOldLayers) {
    Known();
    const std::string path = (dir / "old.action").string();
    // The three old companions are put there before the save, with contents that do not matter:
    // the test looks only at which names survive. The save takes away ".nodes" and ".camera" and
    // leaves ".layers".
    for (const char* suffix : {".layers", ".nodes", ".camera"})
        WriteFile(path + suffix, "x");
    ActionSaveAll("old", 0);
    auto beside = Beside("old.action");
    EXPECT_NE(std::find(beside.begin(), beside.end(), ".layers"), beside.end());
    EXPECT_EQ(std::find(beside.begin(), beside.end(), ".nodes"), beside.end());
    EXPECT_EQ(std::find(beside.begin(), beside.end(), ".camera"), beside.end());
    EXPECT_GT(beside.size(), 3u);
    LibraryHooks.altHeld = [] { return 1; }; // no confirmation asked
    // The handler is called here without opening the browser, so the test points Library at the
    // Remove record itself.
    Library = &ActionRemoveRecord;
    ActionRemoveHandler("old");
    LibraryHooks.altHeld = nullptr;
    // The list must be empty altogether, which includes the setup file, its newer companions and
    // the ".layers" that the save had left.
    EXPECT_TRUE(Beside("old.action").empty()) << ::testing::PrintToString(Beside("old.action"));
}

TEST_F(SetupFiles, OldBinarySetupsTakeTheirHeaderAndTheirCompanions) {
    // The samples are copied into the test's own folder, where the companion can be written beside
    // them without touching the source tree.
    const fs::path source = fs::path(ZINTH_COMPOSITE3D_SOURCE) / "testdata/oldsetups";
    for (const char* f : {"samples60.action", "samples7.action", "version3.action", "short.action"})
        fs::copy_file(source / f, dir / f);
    ActionCreateNode(ACTION_NODE_LIGHT);
    // The scene is saved while it holds the light but not yet the axis, which is created just
    // after. Loading samples60 must therefore bring back one light and drop the axis, and that is
    // what the last two checks count.
    ASSERT_TRUE(
        CoNodeSaveFile((dir / "samples60.action.nodes").c_str(), CoEditorGetRoot(ActionEditor)));
    ActionCreateNode(ACTION_NODE_AXIS);
    // The rows with error 466 expect 5 samples, a shutter of 1 and no blur, the values
    // ActionPageSettingsReset has just set: a refused header changes none of them.
    const struct {
        const char* name;
        int error, samples;
        float shutter;
        int blur;
    } cases[] = {
        {"samples60", -1, 5, 5.0f, 1}, // 60 is beyond the control: the page's 5 stay
        {"samples7", -1, 7, 1.0f, 0},  // a shutter of 9 and a blur flag of 3 are not taken
        {"version3", 466, 5, 1.0f, 0},
        {"short", 466, 5, 1.0f, 0},
    };
    for (const auto& c : cases) {
        ActionPageSettingsReset();
        EXPECT_EQ(Raised([&] { ActionLoadAll(c.name, 0); }), c.error) << c.name;
        EXPECT_EQ(ActionMotionBlurStep.value, c.samples) << c.name;
        EXPECT_FLOAT_EQ(ActionMotionBlurShutter.value, c.shutter) << c.name;
        EXPECT_EQ(ActionSettings.MotionBlurMode, c.blur) << c.name;
        if (c.error < 0) {
            EXPECT_EQ(ActionFrame.value, 3) << c.name;
            EXPECT_EQ(ActionFrames.value, 10) << c.name;
            EXPECT_EQ(ActionQuickResolution.value, 8) << c.name;
            EXPECT_EQ(ActionSettings.AntiAliasingLevel, 2) << c.name;
        }
    }
    // The ".nodes" of samples60 held one light; samples7 has none, which empties the scene.
    ActionLoadAll("samples60", 0);
    EXPECT_EQ(CoDatabaseCountNodes(ActionDatabase(), CO_LIGHT), 1);
    EXPECT_EQ(CoDatabaseCountNodes(ActionDatabase(), CO_AXIS), 0);
}

TEST_F(SetupFiles, RawKeysSampleTheCurrentChannelAtEveryWholeFrame) {
    ActionCreateNode(ACTION_NODE_AXIS);
    Channel* leaf = nullptr;
    Channel* root = CoNodeGetChannel(CoEditorGetRoot(ActionEditor));
    int depth = 0;
    // Walks the channel tree from the root to the first channel that is not a group, since a group
    // has no keys of its own to sample.
    for (Channel* c = root; c; c = ChGetNext(root, c, &depth))
        if (!ChIsGroup(c)) {
            leaf = c;
            break;
        }
    ASSERT_NE(leaf, nullptr);
    // ChKey records the value set just before it, so the order within each pair matters: 2 at
    // frame 1 and 12 at frame 6.
    ChSetValue(leaf, 2);
    ChKey(leaf, 1, 1);
    ChSetValue(leaf, 12);
    ChKey(leaf, 6, 1);
    CeSetCurrentChannel(ActionChannelEditor, leaf);
    ActionFrames.value = 6;
    ActionSetupMode = ACTION_SETUP_RAW_KEYS;
    // A held Alt key skips the question about overwriting, so the handler runs through without a
    // user.
    LibraryHooks.altHeld = [] { return 1; };
    ActionSaveHandler("keys");
    LibraryHooks.altHeld = nullptr;
    const std::string text = ReadFile(dir / "keys.raw");
    EXPECT_EQ(text.rfind("6 1\n", 0), 0u) << text;
    // One header line and one line for each of the 6 frames make 7, although the channel has only
    // two keys.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
    ChSetValue(leaf, 0);
    ActionLoadHandler("keys");
    EXPECT_EQ(Raised([] { ActionLoadHandler("nothing"); }), 432);
}

} // namespace

namespace {

TEST_F(SetupFiles, EachModeKeepsItsOwnNameAndTheZBufferStaysANameTheReaderKnows) {
    // The whole setup and the one that keeps the layers share a name buffer and an extension, and
    // the other two modes have their own.
    const struct {
        int mode;
        const char* extension;
        const char* buffer;
    } cases[] = {
        {ACTION_SETUP_ALL, "action", ActionSetupName},
        {ACTION_SETUP_KEEP_LAYERS, "action", ActionSetupName},
        {ACTION_SETUP_RAW_KEYS, "raw", ActionRawKeysName},
        {ACTION_SETUP_TEXT, "atext", ActionTextName},
    };
    for (const auto& c : cases) {
        ActionSetupMode = c.mode;
        PickFunction = nullptr; // no browser in this test
        ActionLibraryOpen();
        for (const LibraryFileRecord* r :
             {&ActionLoadRecord, &ActionSaveRecord, &ActionRemoveRecord}) {
            EXPECT_STREQ(r->extension, c.extension) << c.mode;
            // This compares addresses, not text: the record must point at the mode's own buffer,
            // so that a name chosen through it is remembered for that mode. A copy with equal text
            // would fail.
            EXPECT_EQ(r->fileName, c.buffer) << c.mode;
            EXPECT_STREQ(r->directory, ActionDirectory) << c.mode;
        }
    }
    ActionSetupMode = ACTION_SETUP_ALL;
    ActionSettings.ZBufferMode = 7; // outside the table: never written as a name refused later
    // The save has to write some Z-buffer name that the reader's table holds, since a name it does
    // not know makes the whole header be refused. The silent load at the end proves that it does.
    ActionSaveAll("z", 0);
    EXPECT_NE(File("z").find("\tZBufferMode "), std::string::npos);
    EXPECT_EQ(File("z").find("UNKNOWN"), std::string::npos);
    EXPECT_TRUE(ActionLoadAll("z", 1));
}

} // namespace
