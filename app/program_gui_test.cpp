// zinth on a screen of its own (a private Xvfb, Mesa llvmpipe), driven with XTest as an operator
// would: the Main page from a fresh copy of the shipped installation directory against its
// golden picture, Exit answered by a press elsewhere (the program goes on) and by Confirm (the
// program shuts every module down and ends with status 0), and the log of it all.
//
// The golden pictures testdata/main_page.png and menufiles_page.png are this test's own captures,
// made with ZINTH_WRITE_GOLDEN=1 and checked by eye. A capture matches when at most 0.5 % of its
// pixels differ from it by more than 10 % in a channel (X bitmap fonts may differ between
// machines).
#include "app/program.h"
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

TEST_F(ProgramOnScreen, MainPageThenExitConfirmedEndsTheProgram) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Settle();

    fs::path shot = CaptureFile();
    fs::path golden = testsupport::SourceDir() / "app/testdata/main_page.png";
    if (std::getenv("ZINTH_WRITE_GOLDEN"))
        fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    std::string size = Trim(Shell("/usr/bin/identify -format '%w %h' " + shot.string()));
    EXPECT_EQ(size, "1280 1023");
    std::string differing = Shell("/usr/bin/compare -metric AE -fuzz 10% " + golden.string() + " " +
                                  shot.string() + " null: 2>&1");
    EXPECT_LE(std::atof(differing.c_str()), 0.005 * 1280 * 1023) << differing;

    // The menu sets through the file browser: Menus, then Save lists the saved sets.
    Press(70, 892);
    ASSERT_TRUE(WaitFor(home / ".log", "[Menus]", 10));
    Press(200, 882);
    ASSERT_TRUE(WaitFor(home / ".log", "MenuSave", 10));
    Settle();
    fs::path files = CaptureFile();
    fs::path filesGolden = testsupport::SourceDir() / "app/testdata/menufiles_page.png";
    if (std::getenv("ZINTH_WRITE_GOLDEN"))
        fs::copy_file(files, filesGolden, fs::copy_options::overwrite_existing);
    differing = Shell("/usr/bin/compare -metric AE -fuzz 10% " + filesGolden.string() + " " +
                      files.string() + " null: 2>&1");
    EXPECT_LE(std::atof(differing.c_str()), 0.005 * 1280 * 1023) << differing;
    Press(ExitX, ButtonY); // the file browser closes, then Return: back on the Main page
    PressLogged(ExitX, ButtonY, "[Return]");

    // The desktop's reels cleared from the Main page after the confirmation.
    PressLogged(240, 182, "[Erase reels]");
    Press(ConfirmX, ButtonY);
    EXPECT_TRUE(z.running());

    // Exit asks; a press anywhere else answers no and the program goes on.
    PressLogged(ExitX, ButtonY, "[Exit]");
    PressLogged(600, 500, "Operation cancelled");
    EXPECT_TRUE(z.running());

    // Exit, then Confirm: every built module is released and the program ends with status 0.
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
    // A first start on a fresh home: every shipped text fits, and the date is this build's.
    EXPECT_EQ(z.err().find("TEXTS"), std::string::npos) << z.err();
    EXPECT_NE(z.out().find(std::string("DATE       : ") + DateCompiled + "\n"), std::string::npos)
        << z.out();

    std::string log = testsupport::ReadFile(home / ".log");
    const char* expected[] = {"LOG START",
                              "Start-up complete",
                              "Exit",
                              "SYSTEM : Operation cancelled",
                              "Shutdown\n",
                              "Shutdown : PointerUnInit",
                              "Shutdown : GraphicsUnInit",
                              "LOG END"};
    size_t at = 0;
    for (const char* e : expected) {
        size_t found = log.find(e, at);
        EXPECT_NE(found, std::string::npos) << e << " missing in order from:\n" << log;
        if (found != std::string::npos) at = found;
    }
}

TEST_F(ProgramOnScreen, WithoutItsConfigurationOnlyTheMenusRunAndExitStillWorks) {
    fs::remove(home / "cfg/default.cfg");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(WaitFor(home / ".log", "Configuration not read", 30)) << z.out() << z.err();
    EXPECT_TRUE(z.running());
    EXPECT_NE(z.err().find("could not read"), std::string::npos) << z.err();
    Press(ExitX, ButtonY);
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
    EXPECT_EQ(testsupport::ReadFile(home / ".log").find("Start-up complete"), std::string::npos);
}

TEST_F(ProgramOnScreen, TheMenuSetIsSavedUnderATypedName) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Press(70, 892); // Menus
    ASSERT_TRUE(WaitFor(home / ".log", "[Menus]", 10));
    Press(200, 882); // Save menu set: the saved sets and the name being typed
    ASSERT_TRUE(WaitFor(home / ".log", "MenuSave", 10)); // the entry runs before the keys come
    Xdotool(" mousemove 640 500 sleep 0.2 type --delay 4 studio");
    Xdotool(" key Return");
    EXPECT_TRUE(WaitFor(home / "menu/studio.menu", "\nend\n", 10))
        << testsupport::ReadFile(home / ".log");
    EXPECT_TRUE(fs::exists(home / "menu/studio.main"));
    EXPECT_TRUE(fs::exists(home / "menu/studio.menus"));
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << testsupport::ReadFile(home / ".log");
}

TEST_F(ProgramOnScreen, TheMenuEditorMovesAButtonForTheRestOfTheRun) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // F9, then a left-button drag of Debug 150 pixels up, then F9 again.
    // The steps are slow enough for the polling loop of a loaded machine to follow them.
    Xdotool(
        " mousemove 640 500 key F9 sleep 1.5 mousemove 950 991 mousedown 1 sleep 0.8 "
        "mousemove 950 961 sleep 0.15 mousemove 950 931 sleep 0.15 mousemove 950 901 sleep 0.15 "
        "mousemove 950 871 sleep 0.15 mousemove 950 841 sleep 0.8 mouseup 1 sleep 1 key F9");
    Settle();
    Press(950, 182); // where Debug is now
    Press(ExitX, ButtonY);
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
    EXPECT_NE(testsupport::ReadFile(home / ".log").find("[Debug]\tDebug(ON)"), std::string::npos)
        << testsupport::ReadFile(home / ".log");
}

// The framestore set-up page from the Main page, on a volume half of which is free: the page
// against its golden picture, then a PAL partition added by presses (Add, New PAL, Apply), seen by
// fsvol in a second process while the program runs, with the program's own partition.
TEST_F(ProgramOnScreen, TheSetUpPageAddsAPartitionThatFsvolSees) {
    const std::string fsvol = "ZINTH_RUN_DIR=" + (home / "run").string() + " " +
                              (testsupport::BinDir() / "fsvol").string() + " ";
    const std::string volume = (home / "framestore.vol").string();
    int status = 0;
    std::string made = Shell(fsvol + "init " + volume + " 600", &status);
    ASSERT_EQ(status, 0) << made;
    const long blocks = std::atol(made.substr(made.find("initialised: ") + 13).c_str());
    ASSERT_GT(blocks, 0) << made;
    Shell(fsvol + "mkpart " + volume + " 0 Main " + (home / "clips/framestore.vol/Main").string() +
              " 720 576 --blocks " + std::to_string(blocks / 2) + " --proxy-ratio 0.5",
          &status);
    ASSERT_EQ(status, 0);
    env.push_back("ZINTH_RUN_DIR=" + (home / "run").string());

    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(60, 840, "[Framestore]");
    Settle();
    fs::path shot = CaptureFile();
    fs::path golden = testsupport::SourceDir() / "app/testdata/setup_page.png";
    if (std::getenv("ZINTH_WRITE_GOLDEN"))
        fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    std::string differing = Shell("/usr/bin/compare -metric AE -fuzz 10% " + golden.string() + " " +
                                  shot.string() + " null: 2>&1");
    EXPECT_LE(std::atof(differing.c_str()), 0.005 * 1280 * 1023) << differing;

    PressLogged(1177, 826, "[Add]");
    PressLogged(520, 278, "[PAL]");
    PressLogged(1100, 92, "[Apply]");
    // The press is logged as it is taken; the partition and last its directory are made after
    // it. Only the master alone on the volume changes its partitions, so fsvol attaches only
    // once the directory is there.
    WaitUntil([&] { return fs::is_directory(home / "clips/framestore.vol/Untitled"); });
    std::string info = Shell(fsvol + "info " + volume + " 2>&1");
    EXPECT_NE(info.find("partition 0 \"Main\" 720x576"), std::string::npos) << info;
    EXPECT_NE(info.find("partition 1 \"Untitled\" 720x576"), std::string::npos)
        << info << testsupport::ReadFile(home / ".log");
    EXPECT_TRUE(fs::is_directory(home / "clips/framestore.vol/Untitled"));

    // The new partition deleted again (after Confirm); the program's own one is refused.
    PressLogged(230, 830, "SetupPartitionName");
    PressLogged(1022, 826, "[Delete]");
    PressLogged(1100, 92, "[Apply]");
    Press(ConfirmX, ButtonY);
    Settle();
    info = Shell(fsvol + "info " + volume + " 2>&1");
    EXPECT_EQ(info.find("partition 1 "), std::string::npos)
        << info << testsupport::ReadFile(home / ".log");
    PressLogged(230, 866, "SetupPartitionName");
    PressLogged(1100, 92, "in use by the program");
    info = Shell(fsvol + "info " + volume + " 2>&1");
    EXPECT_NE(info.find("partition 0 \"Main\""), std::string::npos) << info;

    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
}

// The playback pages from the Main page: the System page switches the clips' time stamp and
// returns; Play with no clip at the centre of the destination reel says so and stays on the
// Main page, and the player is shut down with the program.
TEST_F(ProgramOnScreen, SystemPageAndPlayWithoutAClip) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();

    PressLogged(200, 842, "[System]");
    PressLogged(320, 900, "[Frames]");
    PressLogged(110, 900, "[No stamp]");
    PressLogged(ExitX, ButtonY, "[Return]");

    PressLogged(200, 892, "[Play]");
    EXPECT_TRUE(WaitFor(home / ".log", "no clip at the centre of the reel", 10))
        << testsupport::ReadFile(home / ".log");
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
    EXPECT_NE(testsupport::ReadFile(home / ".log").find("Shutdown : PlayUnInit"),
              std::string::npos);
}

// The Timewarp and Editing pages open from the Effects page and take their first picks.
TEST_F(ProgramOnScreen, TheTimewarpAndEditingPagesOpenFromTheEffectsPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    PressLogged(60, 610, "[Timewarp]");
    PressLogged(80, 870, "\tTimewarp\n"); // the length mode: the page's first pick
    EXPECT_GT(Count("TWLengthMode"), 0u);
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
    PressLogged(60, 560, "[Editing]");
    PressLogged(230, 820, "\tEditing\n"); // the copy mode: the page's first pick
    EXPECT_GT(Count("CopyMode"), 0u);
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
}

} // namespace

// The TimewarpEdit page from the Main page: a clip imported onto reel 1, Effects, Timewarp, Edit
// with the clip and a destination picked; the viewer shows the picture; the frame steps, the
// timeline is scrubbed, a key is set on the timing curve in the channel editor and the
// navigation jumps between its keys; the editor's mode and the curves' interpolation change and
// a curve is copied and pasted back; Process makes the clip from the current frame on at the
// destination; Done returns.
TEST_F(ProgramOnScreen, TheTimewarpCurveIsEditedOnItsPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();

    OpenTimewarpEditOnTheImportedClip();
    ASSERT_TRUE(z.running()) << z.out() << z.err();

    // The viewer above the buttons shows the timewarp's frame: not one flat colour.
    const fs::path shot = CaptureFile();
    const std::string spread =
        Trim(Shell("/usr/bin/convert " + shot.string() +
                   " -crop 720x400+280+150 -format '%[fx:standard_deviation]' info:"));
    EXPECT_GT(std::atof(spread.c_str()), 0.02) << shot;

    PressLogged(404, 242, "[>]");
    PressLogged(320, 72, "TimewarpTimeLine"); // the timeline at about a third
    PressLogged(60, 110, "[Set key]");
    PressLogged(40, 242, "[|<]");
    PressLogged(532, 242, "[key>]"); // to the key just set
    PressLogged(104, 242, "[<key]");
    PressLogged(585, 110, "TimewarpChMode");
    PressLogged(960, 160, "TimewarpChEdit"); // a press in the editor's curves
    // The row under the editor: the curves' interpolation, then a copy pasted back.
    PressLogged(700, 84, "TimewarpChInterpType");
    PressLogged(1116, 84, "[Copy]");
    PressLogged(1220, 84, "[Paste]");
    PressLogged(60, 286, "[Process]");
    LeaveAndExit(z, "[Done]");
}

// The Editing and Colour pages draw the reels' pictures as they open: the clip imported onto
// reel 1 shows in the middle of the page's first (top) reel, while the empty reel below stays one
// flat colour.
TEST_F(ProgramOnScreen, TheEditingAndColourPagesShowTheReelsPicturesOnEntry) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    // The middles of the first two reels of each page (the Editing page's at program rows 320
    // to 410 and 220 to 310, the Colour page's at 220 to 310 and 120 to 210; X rows count
    // downwards).
    struct Page {
        int x, y;
        const char* press;
        const char *first, *second;
    } pages[] = {{60, 560, "[Editing]", "160x60+560+629", "160x60+560+729"},
                 {160, 512, "[Colour]", "160x60+560+729", "160x60+560+829"}};
    for (const Page& p : pages) {
        PressLogged(p.x, p.y, p.press);
        Settle();
        // A loaded X server may show the reels later than the program drew them: the screen is
        // looked at again until the clip's picture is there.
        Shot shot = Capture();
        WaitUntil([&] { return Spread(shot = Capture(), p.first) > 0.05; });
        EXPECT_GT(Spread(shot, p.first), 0.05) << p.press;
        EXPECT_LT(Spread(shot, p.second), 0.01) << p.press;
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
    }
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    ExitFromMain(z);
}

// A timewarp clip under soft edit: the curve made on the TimewarpEdit page (Process) becomes a
// timewarp clip of its own at the destination; played from the Main page and loaded onto the
// soft-edit reel, TW curve opens its curve on the TimewarpEdit page, whose viewer shows its
// picture; Done gives the settings back to the clip, which renders again on the soft-edit reel.
TEST_F(ProgramOnScreen, TWCurveOpensTheCurveOfTheTimewarpClipUnderSoftEdit) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    OpenTimewarpEditOnTheImportedClip();
    PressLogged(60, 286, "[Process]");
    ASSERT_TRUE(WaitFor(home / ".log", "TIMEWARP : timewarp clip shot", 20))
        << testsupport::ReadFile(home / ".log");
    PressLogged(ExitX, ButtonY, "[Done]");
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page

    // The timewarp clip, centred on the second reel, pressed there: Play plays it.
    PressLogged(640, 485, "\tReel");
    PressLogged(200, 892, "[Play]");
    PressLogged(1045, 132, "[Soft edit]");
    PressLogged(950, 32, "[TW curve]");
    ASSERT_TRUE(WaitFor(home / ".log", "frames of a 3-frame source", 10))
        << testsupport::ReadFile(home / ".log");
    Settle();
    const Shot shot = Capture();
    EXPECT_GT(Spread(shot, "720x400+280+150"), 0.02);
    PressLogged(ExitX, ButtonY, "[Done]");
    EXPECT_TRUE(
        WaitFor(home / ".log", "TIMEWARP : soft-edit timewarp clip given mix 2 in frame mode", 10))
        << testsupport::ReadFile(home / ".log");
    PressLogged(ExitX, ButtonY, "[Return]"); // to the play page
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    ExitFromMain(z);
}

// The MixEdit page from the Main page: Select on the Mix page mixes frame 1 of the imported clip
// with its frame 3 into a new clip; Edit takes the two to the MixEdit page. F1 over the viewer
// shows the front (the frame item names the clip's own frame) and F4 the result (the frame item
// names the module frame); a typed letter changes the channel editor's mode; the mix value is
// dragged sideways in the editor's channel list and keyed.
TEST_F(ProgramOnScreen, TheMixCurveIsEditedOnItsPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    PressLogged(330, 892, "[Effects]");
    PressLogged(60, 710, "[Mix]");
    // The picks queue behind the press that asks for them: the program takes them in order.
    PressLogged(80, 920, "[Select]");
    PressLogged(640, 265, "[]\tReel"); // the front: frame 1
    Press(820, 265);                   // the back: frame 3 (the log folds the repeated line)
    Press(640, 165);                   // the destination: the empty reel below
    Settle();                          // the quick mix is processed
    PressLogged(380, 920, "[Edit]");
    Press(640, 165); // the destination
    Settle();
    ASSERT_TRUE(z.running()) << z.out() << z.err();

    const std::string viewer = "720x400+280+150", mode = "100x40+535+849", value = "205x40+115+717",
                      frame = "104x40+266+761";
    // Each key goes to the program once it has seen the pen over its window (it is idle again),
    // and what the key shows is waited for on the screen.
    auto key = [&](const std::string& name) {
        Xdotool(" mousemove 640 500");
        Settle();
        Xdotool(" key " + name);
        Settle();
    };
    key("F1");
    Shot front = Capture();
    EXPECT_TRUE(WaitUntil([&] { return Spread(front = Capture(), viewer) > 0.02; }));
    key("F4");
    Shot back = Capture();
    EXPECT_TRUE(WaitUntil([&] { return Differ(front, back = Capture(), frame); }));

    key("a");
    PressLogged(20, 200, "[Front]"); // a redraw of the page: the mode item shows the new mode
    const Shot typed = Capture();
    EXPECT_TRUE(Differ(back, typed, mode));
    key("m");

    // The value in the editor's list: held, then moved 200 pixels to the right.
    Xdotool(" mousemove 705 " + std::to_string(1023 - 236) + " mousedown 1 sleep 0.6");
    for (int x = 715; x <= 905; x += 10)
        Xdotool(" mousemove " + std::to_string(x) + " " + std::to_string(1023 - 236) +
                " sleep 0.05");
    Xdotool(" sleep 0.3 mouseup 1");
    Settle();
    PressLogged(20, 200, "[Front]");
    const Shot dragged = Capture();
    EXPECT_TRUE(Differ(typed, dragged, value));

    LeaveAndExit(z, "[Done]");
}

// The Images page from the Main page: a numbered sequence made by ImageMagick imported onto reel
// 1 by presses (Sequence, Import, the reel, the first file), then the clip exported back by
// presses (Clip, Export, the clip on the reel, a typed name): the files written from the clip's
// frames on the framestore equal the files read.
TEST_F(ProgramOnScreen, TheImagesPageImportsASequenceOntoAReelAndExportsItBack) {
    const fs::path images = home / "images";
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(3);

    PressLogged(320, 466, "[Clip]");
    Press(320, 792);
    Press(640, 895); // the front clip: the imported clip, centred on the reel
    ASSERT_TRUE(WaitFor(home / ".log", "[Export]", 10)) << testsupport::ReadFile(home / ".log");
    TypeName("back");
    ASSERT_TRUE(WaitFor(home / ".log", "3 frames of clip shot exported", 20))
        << testsupport::ReadFile(home / ".log");
    Settle();
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        const fs::path a = images / ("shot_000" + n + ".sgi"),
                       b = images / ("back.000" + n + ".sgi");
        ASSERT_TRUE(fs::exists(b)) << b;
        std::string differing =
            Shell("/usr/bin/compare -metric AE " + a.string() + " " + b.string() + " null: 2>&1");
        EXPECT_EQ(std::atol(differing.c_str()), 0) << b << ": " << differing;
    }
    PressLogged(ExitX, ButtonY, "[Return]"); // the entered name closed the list: to Main
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << testsupport::ReadFile(home / ".log");
}

// Soft editing from the Main page: a clip imported onto reel 1 is played (Play), loaded onto the
// soft-edit reel (Soft edit), its shot trimmed by one frame (Trim out -); TW curve, with no
// timewarp clip under soft edit, leaves the page as it is; on Return the edited clip takes the
// original's place; the program then exits as usual.
TEST_F(ProgramOnScreen, ASoftEditTrimReplacesTheClipPlayed) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(3);
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    PressLogged(200, 892, "[Play]");
    PressLogged(1045, 132, "[Soft edit]");
    PressLogged(240, 106, "[Trim out -]");
    PressLogged(950, 32, "[TW curve]");      // no timewarp clip under soft edit: the page stays
    PressLogged(ExitX, ButtonY, "[Return]"); // to the play page
    EXPECT_TRUE(WaitFor(home / ".log", "clip shot replaced by its edit of 2 frames", 10))
        << testsupport::ReadFile(home / ".log");
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << testsupport::ReadFile(home / ".log");
}

// Two clips on reel 1, the second renamed on the System page (its name shown in the field beside
// Rename clip, typed over and ended by Return) and then trimmed on the soft-edit page, which
// puts the edit in its place and takes the original off the desktop as its source. After Exit
// and a restart both clips are on reel 1 under the names the operator left them with: the
// source that holds the edited clip's name is no clip of the desktop's. Back on Main after the
// soft edit, nothing of the soft-edit reel is left drawn there.
TEST_F(ProgramOnScreen, ASoftEditedClipAndItsNeighbourKeepTheirNamesThroughARestart) {
    env.push_back("ZINTH_DRAWN_ITEMS=" + (home / "drawn").string());
    auto names = [&] {
        std::string all;
        for (const soak::DrawnClip& c : Listed().clips)
            all += std::to_string(c.reel) + ":" + c.name + "/" + std::to_string(c.frames) + " ";
        return all;
    };
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ImportSequence(3); // clip shot on reel 1; on the Images page
        // The same sequence again, right of it on the reel: shot2.
        Press(110, 792);
        Press(1130, 895);
        ASSERT_TRUE(WaitForCount("[Import]", 30, 2)) << Log();
        Settle(); // the file list is up
        TypeName("shot_0001");
        ASSERT_TRUE(WaitForCount("3 frames imported into clip shot2 on reel 1", 20)) << Log();
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page

        PressLogged(200, 842, "[System]");
        ASSERT_TRUE(Drawn(10, 660, 200, 40)) << "the Rename clip button";
        Press(105, 680);
        Press(640, 365); // the clip in the middle of reel 1: shot2
        ASSERT_TRUE(WaitForCount("[Rename clip]", 10)) << Log();
        // The picked clip's name is in the field, drawn, with Enter beside it.
        std::string shown;
        const bool named = WaitUntil([&] {
            for (const soak::DrawnItem& i : Listed().shown)
                if (i.function == "KeyboardInput") shown = i.title;
            return shown == "shot2";
        });
        EXPECT_TRUE(named) << "the field shows \"" << shown << "\"";
        EXPECT_TRUE(Drawn(220, 660, 590, 40)) << "the name's field";
        EXPECT_TRUE(Drawn(820, 660, 120, 40)) << "Enter";
        TypeName("night");
        EXPECT_TRUE(WaitUntil([&] { return names() == "0:shot/3 0:night/3 "; })) << names();
        ExpectPage("app", "system_renamed.png");
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page

        PressLogged(200, 892, "[Play]");
        PressLogged(1045, 132, "[Soft edit]");
        PressLogged(240, 106, "[Trim out -]");
        PressLogged(ExitX, ButtonY, "[Return]"); // to the play page
        EXPECT_TRUE(WaitForCount("clip night replaced by its edit of 2 frames", 10)) << Log();
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
        EXPECT_TRUE(WaitUntil([&] { return names() == "0:shot/3 0:night/2 18:night/3 "; }))
            << names();
        // Main shows its three reels and nothing of the soft-edit reel, whose place (rows 190
        // to 330) the third reel (from row 220) does not wholly cover.
        Settle();
        const Shot main = Capture();
        EXPECT_FALSE(Drawn(main, 1200, 192, 68, 26)) << "the soft-edit reel's arrow on Main";
        EXPECT_FALSE(Drawn(main, 10, 204, 70, 14)) << "the soft-edit reel's tab on Main";
        ExitFromMain(z);
    }
    fs::remove(home / ".log");
    fs::remove(home / "drawn");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EXPECT_TRUE(WaitUntil([&] { return names() == "0:shot/3 0:night/2 18:night/3 "; }))
        << names() << Log();
    EXPECT_EQ(Count("another clip holds its name"), 0u) << Log();
    ExpectPage("app", "softedit_names_restarted.png");
    ExitFromMain(z);
}

// The soft-edit hot keys on the soft-edit page, where the player's picture has the keyboard: the
// arrows move the frame and the picture follows, 0 trims the shot's last frame; Commit puts the
// edit in place once and the picture stays on the frame it showed; Return then has nothing more
// to put in place.
TEST_F(ProgramOnScreen, SoftEditHotKeysMoveThePictureAndACommitKeepsItsFrame) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportSequence(5);
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    PressLogged(200, 892, "[Play]");
    PressLogged(1045, 132, "[Soft edit]");
    Settle();
    const std::string picture = "360x288+460+200";
    auto key = [&](const std::string& name) {
        Xdotool(" mousemove 640 600");
        Settle();
        Xdotool(" key " + name);
        Settle();
    };
    std::vector<Shot> shown{Capture()}; // the picture of each frame, the first one first
    for (int i = 1; i <= 3; ++i) {
        key("Right");
        Shot now = Capture();
        EXPECT_TRUE(WaitUntil([&] { return Differ(shown.back(), now = Capture(), picture); }))
            << "the picture of frame " << i + 1;
        shown.push_back(now);
    }
    key("Left"); // back to the third frame: its picture again
    EXPECT_TRUE(WaitUntil([&] { return !Differ(shown[2], Capture(), picture); }));
    key("Right");
    key("0"); // the shot's last frame trimmed: the fourth of four is shown
    PressLogged(1080, 32, "[Commit]");
    EXPECT_TRUE(WaitForCount("clip shot replaced by its edit of 4 frames", 10)) << Log();
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return !Differ(shown[3], Capture(), picture); }))
        << "after Commit the picture stays on the fourth frame";
    PressLogged(ExitX, ButtonY, "[Return]"); // to the play page
    PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
    EXPECT_EQ(Count("replaced by its edit"), 1u) << Log();
    ExitFromMain(z);
}

// The disk fills under the running program (its clip directory is a small tmpfs of its own,
// filled up while it runs): Exit → Confirm names what could not be saved and ends the program
// at a second Confirm; the saved state and desktop are the old ones, whole, and the next start
// loads them. Mounting needs a mount namespace of the test's own (root, or a system that
// grants one); without it the test is skipped (the saves' own tests fill a file-size limit).
TEST_F(ProgramOnScreen, ExitOnAFullDiskSaysWhatWasNotSavedAndStillEnds) {
    const fs::path clips = home / "clips/framestore.vol/Main";
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ExitFromMain(z);
    }
    const std::string status = testsupport::ReadFile(clips / ".status");
    const std::string desktop = testsupport::ReadFile(clips / ".desktop");
    ASSERT_EQ(status.size(), 72u);
    ASSERT_FALSE(desktop.empty());

    // The clip directory moves onto a tmpfs of 2 MB.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace for a small tmpfs: " << std::strerror(errno);
    const fs::path kept = clips.string() + ".kept";
    fs::rename(clips, kept);
    fs::create_directory(clips);
    ASSERT_EQ(mount("tmpfs", clips.c_str(), "tmpfs", 0, "size=2m,mode=0700"), 0)
        << std::strerror(errno);
    fs::copy(kept, clips, fs::copy_options::recursive);

    fs::remove(home / ".log"); // each start is waited for in its own log
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures(); // a desktop change the full disk will keep out
    {
        // Every block of the clip directory taken.
        std::FILE* filler = std::fopen((clips / "filler").c_str(), "w");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    bool asked = false;
    for (int i = 0; i < 2000 && !asked; ++i) {
        asked = z.err().find("SHUTDOWN   : status not saved") != std::string::npos;
        if (!asked) Pause(10);
    }
    ASSERT_TRUE(asked) << z.out() << z.err();
    EXPECT_NE(z.err().find("SHUTDOWN   : desktop not saved"), std::string::npos) << z.err();
    EXPECT_TRUE(z.running());
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err();
    EXPECT_TRUE(testsupport::ReadFile(clips / ".status") == status);
    EXPECT_TRUE(testsupport::ReadFile(clips / ".desktop") == desktop);
    for (const auto& e : fs::directory_iterator(clips))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    const std::string log = Log();
    EXPECT_NE(log.find("Shutdown : leaving without desktop, status"), std::string::npos) << log;

    // Room again: the next start loads the state and desktop kept.
    fs::remove(clips / "filler");
    fs::remove(home / ".log");
    ZinthProcess again({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << again.out() << again.err();
    ExitFromMain(again);
    umount2(clips.c_str(), MNT_DETACH);
}
