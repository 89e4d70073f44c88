// The soak's own logic without a program to walk: what it counts as a fault in made-up logs,
// lists and framestore states, how it reads the program's list of drawn items and its log, and
// its record of actions read back as it was written.
#include "testsupport/soak/drawnlist.h"
#include "testsupport/soak/faults.h"
#include "testsupport/soak/record.h"
#include "testsupport/soak/walker.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace soak {
namespace {

TEST(SoakFaults, LogLinesAreMatchedToTheirNumberedErrorTexts) {
    struct Case {
        const char* format;
        const char* text;
        bool matches;
    } cases[] = {
        {"%s : %d frames processed into clip %s on reel %d",
         "GLOW : 3 frames processed into clip grad. on reel 2", true},
        {"%s : %d frames processed into clip %s on reel %d",
         "GLOW : 3 frames processed into clip  on reel 2", true}, // an empty name is a string
        {"%s : %d frames processed into clip %s on reel %d",
         "GLOW : three frames processed into clip a on reel 2", false},
        {"Processing %d frames: %.1f s left", "Processing 12 frames: 0.5 s left", true},
        {"Processing %d frames: %.1f s left", "Processing 12 frames: 0.5 s left now", false},
        {"%3d%% done", "  7% done", true},
        {"size %gx%g", "size 1e+03x2.5", true},
        {"REELS : Pick the front clip on a reel", "REELS : Pick the front clip on a reel", true},
        {"REELS : Pick the front clip on a reel", "REELS : Pick the back clip on a reel", false},
        {"%s", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFormat(c.format, c.text), c.matches) << c.format << " / " << c.text;

    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "error.res", "=3 /*0: SYSTEM : UNKNOWN ERROR*/\n"
                                              "=7 /*0: SYSTEM : UNKNOWN ERROR*/\n"
                                              "=350 /*12: MENU : Too many sub-menus (%d)*/\n"
                                              "a line of no entry\n");
    ErrorTexts texts;
    ASSERT_TRUE(texts.Load((dir / "error.res").string()));
    EXPECT_EQ(texts.Number("MENU : Too many sub-menus (20)"), 350);
    EXPECT_EQ(texts.Number("SYSTEM : UNKNOWN ERROR"), 3); // the first of equal texts
    EXPECT_EQ(texts.Number("\t[Exit]\tExit"), -1);
}

// The same error over and over: a fault only when it comes more often than the walker's actions
// in the meantime can explain, counting the log's folds of repeated lines.
TEST(SoakFaults, AnErrorLoopIsTheSameErrorMoreThanTwentyTimesWithoutThePen) {
    struct Line {
        const char* text;
        int number;
        long action;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        bool fault;
    } cases[] = {
        {"one error folded 25 times in one action",
         {{"E", 9, 1}, {"\tLast line repeated 25 times", -1, 1}},
         true},
        {"twenty times in all in one action: at the limit",
         {{"E", 9, 1}, {"\tLast line repeated 20 times", -1, 1}},
         false},
        {"folded 25 times over ten actions",
         {{"E", 9, 1}, {"\tLast line repeated 25 times", -1, 10}},
         false},
        {"a press logged between the errors",
         {{"E", 9, 1}, {"\t[Go]\tProbe", -1, 2}, {"E", 9, 2}},
         false},
    };
    for (const Case& c : cases) {
        ErrorLoopWatch watch(20);
        bool fault = false;
        for (const Line& l : c.lines)
            fault = watch.Line(l.text, l.number, l.action).has_value() || fault;
        EXPECT_EQ(fault, c.fault) << c.what;
    }
    // Twenty-two lines of one error between two presses, each line a different value of it.
    ErrorLoopWatch watch(20);
    std::optional<Fault> f;
    for (int i = 0; i < 22 && !f; ++i)
        f = watch.Line("MENU : Too many sub-menus (" + std::to_string(i) + ")", 350, 5);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->kind, "error-loop");
    EXPECT_NE(f->detail.find("error 350"), std::string::npos) << f->detail;
}

TEST(SoakFaults, AProcessMustEndWithAWordBeforeTheProgramRests) {
    struct Case {
        const char* message;
        bool progress;
    } messages[] = {
        {"COMPOSITE : Processing 100 frames: 0 done, 0 min 0 s left", true},
        {"KEYER : Processing 5 frames : frame 2 : 1.0 s elapsed : 1.5 s left", true},
        {"GLOW : Processing, 3 frames, 1 done (0.10 s a frame, 0 s to go)", true},
        {"PLUG-IN : Blur : processing 3 frames, 1 done, 0 min 0 s left", true},
        {"PAINT : Rendering 10 frames: 2 done, about 0 min 5 s left", true},
        {"GLOW : 3 frames processed into clip grad. on reel 2", false},
        {"SYSTEM : Processing interrupted by the pen", false},
        {"Pick the front clip on a reel", false},
    };
    for (const Case& m : messages)
        EXPECT_EQ(IsProgressMessage(m.message), m.progress) << m.message;

    const std::string running = "TEXT : Processing 4 frames: 3 done (0.20 s a frame, 0 s to go)";
    ProcessWatch silent;
    silent.Message(running, "Text", 7);
    const std::optional<Fault> f = silent.Resting(running);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->kind, "silent-process");
    EXPECT_NE(f->detail.find("page Text at action 7"), std::string::npos) << f->detail;

    ProcessWatch told; // the completion shown
    told.Message(running, "Text", 7);
    told.Message("TEXT : 4 frames processed into clip title on reel 2", "Text", 8);
    EXPECT_FALSE(told.Resting("TEXT : 4 frames processed into clip title on reel 2"));
    ProcessWatch logged; // a line of its own in the log, the progress still on the screen
    logged.Message(running, "Text", 7);
    logged.Word();
    EXPECT_FALSE(logged.Resting(running));
}

DrawnClip Clip(int reel, int index, const std::string& name, std::vector<int> frames = {}) {
    DrawnClip c;
    c.reel = reel;
    c.index = index;
    c.name = name;
    c.frames = int(frames.size());
    c.frameNumbers = std::move(frames);
    return c;
}

TEST(SoakFaults, ClipsOfTheDesktopHaveNamesOfTheirOwn) {
    struct Case {
        const char* what;
        std::vector<DrawnClip> clips;
        const char* fault; // what the fault says, or null
        const char* page = "";
    } cases[] = {
        {"distinct", {Clip(0, 0, "dawn_"), Clip(1, 0, "noon_"), Clip(1, 1, "noon_1")}, nullptr},
        {"empty", {Clip(0, 0, "dawn_"), Clip(2, 1, "")}, "clip 2 of reel 3 (0 frames) has no name"},
        {"blank", {Clip(4, 0, "  ")}, "has no name"},
        {"twice", {Clip(0, 0, "grad."), Clip(2, 0, "grad.")}, "as clip 1 of reel 1 (0 frames) is"},
        {"the soft-edit reel's copy", {Clip(0, 0, "cut"), Clip(18, 0, "cut")}, nullptr},
        // An archive transfer's temporary clip, while the transfer's page is shown; after it, a
        // clip left there is the desktop's as any other.
        {"a transfer's clip", {Clip(17, 0, "")}, nullptr, "ClipMgtVtrDevice"},
        {"left after it", {Clip(17, 0, "")}, "clip 1 of reel 18 (0 frames) has no name", "ClipMgt"},
        {"on another reel", {Clip(16, 0, "")}, "has no name", "ClipMgtVtrDevice"},
    };
    for (const Case& c : cases) {
        const std::optional<Fault> f = CheckClipNames(c.clips, c.page);
        ASSERT_EQ(f.has_value(), c.fault != nullptr) << c.what;
        if (f) {
            EXPECT_NE(f->detail.find(c.fault), std::string::npos) << c.what << ": " << f->detail;
        }
    }
}

TEST(SoakFaults, EveryClipAnnouncedBeforeAKillIsBackAfterTheRestart) {
    struct Line {
        const char* text;
        const char* name; // null: no clip announced
        int reel;
    } lines[] = {
        {"ETHERNET : 30 frames loaded from A60 into clip Ethernet_Load on reel 1", "Ethernet_Load",
         0},
        {"IMAGE : 1 frame imported into clip dawn on reel 4", "dawn", 3},
        {"COLOUR : 5 frames processed into clip my clip on reel 12", "my clip", 11},
        {"PAINT : 2 frames painted into clip paint on reel 3", "paint", 2},
        {"IMAGE : 5 frames of clip dawn exported as dawn in /tmp", nullptr, 0},
        {"into clip  on reel 2", nullptr, 0},
        {"loaded into clip x on reel two", nullptr, 0},
        {"VTR : Capture finished", nullptr, 0},
    };
    for (const Line& l : lines) {
        std::string name;
        int reel = -1;
        ASSERT_EQ(AnnouncedClip(l.text, &name, &reel), l.name != nullptr) << l.text;
        if (l.name) {
            EXPECT_EQ(name, l.name);
            EXPECT_EQ(reel, l.reel);
        }
    }
    const std::vector<ClipAnnounced> announced = {{0, "Ethernet_Load", 12}, {2, "gone", 20}};
    // Gone before the kill (the walk erased it): nothing to keep; kept: no fault.
    EXPECT_FALSE(CheckAnnouncedKept(announced, {Clip(0, 0, "Ethernet_Load")},
                                    {Clip(0, 0, "dawn_"), Clip(0, 1, "Ethernet_Load")}));
    const std::optional<Fault> lost = CheckAnnouncedKept(
        announced, {Clip(0, 0, "Ethernet_Load"), Clip(2, 0, "gone")}, {Clip(2, 0, "gone")});
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->kind, "kill-lost-clip");
    EXPECT_NE(lost->detail.find("\"Ethernet_Load\" on reel 1, announced at action 12"),
              std::string::npos)
        << lost->detail;
    // Kept on another reel is not kept where it was said to be.
    EXPECT_TRUE(CheckAnnouncedKept(announced, {Clip(0, 0, "Ethernet_Load")},
                                   {Clip(1, 0, "Ethernet_Load")}));
}

TEST(SoakFaults, AClipMadeByALineThatNamesNoClipIsTheOneNewOnTheDesktop) {
    const struct {
        const char* text;
        bool made;
    } lines[] = {
        {"VTR : Capture finished", true},
        {"VTR : Capture finished: 40 frames through the disk recorder Ddr", true},
        {"TAPE : Load finished", true},
        {"TAPE : shot2 loaded", true},
        {"COLOUR : 5 frames processed", true},
        {"FILTER : 1 frame processed", true},
        {"GLOW : Ended at frame 3 of 9; clip glow keeps the frames made", true},
        {"MORF : processed 3 frames into clip dawn_warp", true},      // no reel said
        {"COLOUR : 5 frames processed into clip c on reel 2", false}, // named: read as such
        {"WARP : Frame 2 of 9 processed, 0 min 3 s left", false},
        {"TAPE : Loading from Tape", false},
        {"TAPE : shot2 saved", false},
        {"VTR : Capturing", false},
    };
    for (const auto& l : lines)
        EXPECT_EQ(AnnouncesUnnamedClip(l.text), l.made) << l.text;
    // New by reel and name: a clip moved to another reel is new there; the archive's temporary
    // reels are not the desktop's.
    const std::vector<DrawnClip> made =
        NewClips({Clip(0, 0, "dawn_"), Clip(1, 0, "noon_")},
                 {Clip(0, 0, "dawn_"), Clip(1, 0, "noon_"), Clip(1, 1, "capture"),
                  Clip(2, 0, "dawn_"), Clip(18, 0, "")});
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].name, "capture");
    EXPECT_EQ(made[1].reel, 2);
}

TEST(SoakFaults, AnIdentityPageGivesBackItsSourceFramesByteForByte) {
    EXPECT_FALSE(CompareFrames("abcdef", "abcdef"));
    const std::optional<std::string> one = CompareFrames("abXdeY", "abcdef");
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, "2 of 6 bytes differ, the first at byte 2 (88 for 99)");
    const std::optional<std::string> size = CompareFrames("abc", "abcdef");
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, "the frame has 3 bytes, its source 6");
}

TEST(SoakFaults, EveryFrameOfAClipIsHeldAsOftenAsClipsNameIt) {
    const std::string info = "partition 0 \"Main\" 720x576 depth 130 frames 2749\n"
                             "  references: 2700 free, 2700 available of 2739\n"
                             "  held: 10:1 11:2s 12:1 13:1\n";
    const std::map<int, int> held = ParseHeldFrames(info);
    EXPECT_EQ(held, (std::map<int, int>{{10, 1}, {11, 2}, {12, 1}, {13, 1}}));
    // Shared by a duplicate, with a reference each; the reserved frames take none.
    EXPECT_FALSE(CheckHeldFrames({Clip(0, 0, "a", {10, 11, 8}), Clip(1, 0, "b", {11, 12})}, held));
    const std::optional<Fault> twice =
        CheckHeldFrames({Clip(0, 0, "a", {10, 11}), Clip(1, 0, "b", {13, 10})}, held);
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->detail, "frame 10 is named 2 time(s) by \"a\" on reel 1, \"b\" on reel 2 but "
                             "the framestore holds it 1 time(s)");
    EXPECT_TRUE(CheckHeldFrames({Clip(0, 0, "a", {14})}, held)); // a frame no one holds

    // Across a restart: every clip of the desktop comes back, with its frames.
    const std::vector<DrawnClip> before = {Clip(0, 0, "a", {10, 11}), Clip(0, 1, "a", {12}),
                                           Clip(19, 0, "soft", {13})};
    EXPECT_FALSE(CheckClipsKept(before, {Clip(0, 0, "a", {10, 11}), Clip(0, 1, "a", {12})}));
    const std::optional<Fault> lost = CheckClipsKept(before, {Clip(0, 0, "a", {10, 11})});
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->detail, "clip \"a\" of 1 frames on reel 1 is not there after the restart");
}

// Silences armed on the tape drive wait there for their command, however many are armed after
// them: the first armed, on a write that came only much later, still lets the program wait out
// the time-out, and only from when the trace shows that write.
TEST(SoakFaults, EveryTapeSilenceArmedIsWaitedOutWhenItsCommandComes) {
    using namespace std::chrono_literals;
    TapeSilences silences(190s);
    std::map<int, long> trace; // commands of each code the drive's trace shows
    auto seen = [&](int op) { return trace[op]; };
    const TapeSilences::Clock::time_point t0{};
    silences.Arm(0x0a, 1); // the first write
    silences.Arm(0x00, 4); // the fourth test for ready, armed later
    trace[0x00] = 2;
    EXPECT_FALSE(silences.Waiting(seen, t0));
    EXPECT_FALSE(silences.Waiting(seen, t0 + 1h)); // no write yet: nothing to wait out
    trace[0x0a] = 1;                               // the write comes an hour on
    EXPECT_TRUE(silences.Waiting(seen, t0 + 1h));
    EXPECT_TRUE(silences.Waiting(seen, t0 + 1h + 189s));
    EXPECT_FALSE(silences.Waiting(seen, t0 + 1h + 190s)); // the library has given up on it
    EXPECT_EQ(silences.Pending(), 1u);                    // the test for ready still waits
    trace[0x00] = 5;
    EXPECT_TRUE(silences.Waiting(seen, t0 + 2h));
    EXPECT_FALSE(silences.Waiting(seen, t0 + 2h + 190s));
    EXPECT_EQ(silences.Pending(), 0u);
}

TEST(SoakFaults, SanitizerReportsAndLeaksOnlyAfterACleanEnd) {
    const std::string leak = "LOG END\n==14138==ERROR: LeakSanitizer: detected memory leaks\n"
                             "Direct leak of 208 byte(s) in 1 object(s) allocated from:\n";
    const std::optional<Fault> f = SanitizerReport(leak, true);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->kind, "sanitizer");
    EXPECT_EQ(f->detail.substr(0, 20), "ERROR: LeakSanitizer"); // the same leak in every run
    EXPECT_FALSE(SanitizerReport(leak, false));                 // after a crash: what it held
    EXPECT_TRUE(SanitizerReport("==7==ERROR: AddressSanitizer: heap-buffer-overflow", false));
    EXPECT_TRUE(SanitizerReport("reels.cpp:12:5: runtime error: signed integer overflow", true));
    EXPECT_FALSE(SanitizerReport("Gamma map 0 size is 256 entries\n", true));
}

TEST(SoakDrawnList, TheProgramsListIsReadWithTheItemAPressReaches) {
    const std::string text = "zinth drawn items\n"
                             "page\tImage\t20\t1\n"
                             "state\tconfirm 1\tkeypad 0\ttext 1\tpicker 0\tedit 0\tswipe 1 0\t"
                             "draws 47\n"
                             "message\tREELS : Pick the destination\n"
                             "item\t319\tReel\tbutton\t10\t840\t1260\t110\t1\t1\t0\t20\tReel 1\n"
                             "item\t320\tImageLoad\ttext\t10\t770\t200\t44\t1\t1\t0\t1\tImport\n"
                             "item\t330\tBox\tbutton\t100\t800\t50\t50\t1\t3\t0\t100\t\n"
                             "popup\t330\t0\t100\t750\t50\t50\tOne\n"
                             "shown\t331\tNote\t10\t700\t84\t30\t72\t68\tWY 100.0\n"
                             "reel\t0\t10\t840\t1260\t110\t1\t2\n"
                             "reel\t3\t10\t200\t1260\t120\t1\t0\n"
                             "picture\t0\t1\t0\t640\t895\t135\t108\n"
                             "clip\t0\t0\t5\t0\tdawn_\n"
                             "frames\t0\t0\t10\t11\t12\t13\t14\n"
                             "clip\t0\t1\t0\t1\t\n"
                             "frames\t0\t1\n"
                             "end\n";
    DrawnList l;
    ASSERT_TRUE(ParseDrawnList(text, &l));
    EXPECT_EQ(l.page, "Image");
    EXPECT_TRUE(l.confirm && l.text && l.swipeX && !l.keypad && !l.swipeY);
    EXPECT_EQ(l.draws, 47);
    EXPECT_EQ(l.message, "REELS : Pick the destination");
    ASSERT_EQ(l.items.size(), 3u);
    EXPECT_EQ(l.Find("ImageLoad")->label, "Import");
    EXPECT_EQ(l.items[2].labels, 3);
    EXPECT_TRUE(l.items[2].Cycles());
    EXPECT_EQ(l.items[2].label, "");
    // Where the later item lies over the reel, the press reaches it, not the reel.
    EXPECT_TRUE(l.Reaches(0, 50, 845));
    EXPECT_FALSE(l.Reaches(0, 120, 845));
    EXPECT_TRUE(l.Reaches(2, 120, 845));
    EXPECT_FALSE(l.Reaches(1, 300, 900)); // outside the item
    ASSERT_EQ(l.popup.size(), 1u);
    EXPECT_EQ(l.popup[0].y, 750);
    // An item no press reaches is listed apart, with the title it shows and the room it has.
    ASSERT_EQ(l.shown.size(), 1u);
    EXPECT_EQ(l.shown[0].title, "WY 100.0");
    EXPECT_EQ(l.shown[0].titleWidth, 72);
    EXPECT_EQ(l.shown[0].titleRoom, 68);
    EXPECT_EQ(l.shown[0].width, 84);
    EXPECT_EQ(l.Find("Note"), nullptr);
    ASSERT_EQ(l.pictures.size(), 1u);
    EXPECT_EQ(l.pictures[0].clip, 1);
    // A reel item names its place; the reels stepped into the places are said by the reel lines.
    EXPECT_EQ(l.items[0].own, 0);
    ASSERT_NE(l.ReelShown(3), nullptr);
    EXPECT_EQ(l.ReelShown(3)->y, 200);
    EXPECT_EQ(l.ReelShown(0)->scroll, 2);
    EXPECT_EQ(l.ReelShown(1), nullptr);
    ASSERT_EQ(l.clips.size(), 2u);
    EXPECT_EQ(l.clips[0].frameNumbers, (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(l.ClipAt(0, 1)->name, "");
    EXPECT_EQ(l.ClipAt(0, 1)->state, 1);

    // A list caught before its end (or no list at all) is not taken.
    EXPECT_FALSE(ParseDrawnList(text.substr(0, text.size() - 4), &l));
    EXPECT_FALSE(ParseDrawnList("", &l));
}

TEST(SoakLog, NewLinesComeWithoutTheirStampsAndAFreshLogFromItsStart) {
    testsupport::TempDir dir;
    const std::string file = (dir / ".log").string();
    LogReader reader(file);
    EXPECT_TRUE(reader.NewLines().empty()); // no log yet
    testsupport::WriteFile(file, "12 27 12:07:11\tStart-up complete\n12 27 12:07:12\t\t[Go]\tPro");
    EXPECT_EQ(reader.NewLines(), (std::vector<std::string>{"Start-up complete"}));
    {
        std::ofstream more(file, std::ios::app);
        more << "be\n\tLast line repeated 3 times\n";
    }
    const std::vector<std::string> lines = reader.NewLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"\t[Go]\tProbe", "\tLast line repeated 3 times"}));
    EXPECT_TRUE(IsPickLine(lines[0]));
    int count = 0;
    EXPECT_TRUE(IsRepeatLine(lines[1], &count));
    EXPECT_EQ(count, 3);
    testsupport::WriteFile(file, "12 27 13:00:00\tLOG START\n");
    EXPECT_EQ(reader.NewLines(), (std::vector<std::string>{"LOG START"}));
}

TEST(SoakRecord, ARecordIsReadBackAsItWasWritten) {
    const std::vector<Action> actions = {
        {Action::Press, 200, 792, 0, 0, 120, "", "Main: Box \"Images\""},
        {Action::Drag, 10, 20, 300, 40, 90, "", ""},
        {Action::Key, 0, 0, 0, 0, 0, "ctrl+z", "Paint: key"},
        {Action::Key, 0, 0, 0, 0, 0, "BackSpace BackSpace", ""},
        {Action::Key, 0, 0, 0, 0, 600, "Escape", "held"},
        {Action::Type, 0, 0, 0, 0, 0, "dawn_0001", ""},
        {Action::Move, 1279, 500, 0, 0, 0, "", "swipe"},
        {Action::Restart, 0, 0, 0, 0, 0, "", ""},
        {Action::Fault, 0, 0, 0, 0, 0, "deck checksum 4711", "the deck's next reply"},
        {Action::Kill, 0, 0, 0, 0, 0, "", ""},
    };
    RecordHeader header{42, "1920x1200"};
    std::string text = FormatHeader(header);
    for (size_t i = 0; i < actions.size(); ++i)
        text += std::to_string(i + 1) + " " + FormatAction(actions[i]) + "\n";
    text += "# a fault's note\n";
    RecordHeader read;
    std::vector<Action> back;
    ASSERT_TRUE(ReadRecord(text, &read, &back));
    EXPECT_EQ(read.seed, 42u);
    EXPECT_EQ(read.size, "1920x1200");
    ASSERT_EQ(back.size(), actions.size());
    for (size_t i = 0; i < actions.size(); ++i)
        EXPECT_EQ(FormatAction(back[i]), FormatAction(actions[i]));
    EXPECT_FALSE(ReadRecord("press 1 2 3\n", &read, &back)); // no header: not a record

    // The same seed gives the same walk; another seed another.
    Random a(7), b(7), c(8);
    std::vector<int> fromA, fromB, fromC;
    for (int i = 0; i < 1000; ++i) {
        fromA.push_back(a.Between(80, 200));
        fromB.push_back(b.Between(80, 200));
        fromC.push_back(c.Between(80, 200));
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromC);
    EXPECT_EQ(*std::min_element(fromA.begin(), fromA.end()), 80);
    EXPECT_EQ(*std::max_element(fromA.begin(), fromA.end()), 200);
}

// The walk's way to the pages of Main and Effects names pages the shipped menu files hold, and
// every page it makes for is one a step leads to from Main.
TEST(SoakWalk, TheWayToThePagesOfMainAndEffectsLeadsToShippedPagesFromMain) {
    std::set<std::string> pages;
    for (const auto& f :
         std::filesystem::directory_iterator(testsupport::HomeSourceDir() / "menu")) {
        std::ifstream in(f.path());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Menu ", 0) == 0) pages.insert(line.substr(5, line.find(',') - 5));
    }
    std::set<std::string> reached = {"Main"};
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < kPageStepCount; ++i) {
            const PageStep& s = kPageSteps[i];
            EXPECT_TRUE(pages.count(s.page)) << s.page;
            EXPECT_TRUE(pages.count(s.target)) << s.target;
            if (reached.count(s.page) && reached.insert(s.target).second) more = true;
        }
    }
    for (const char* page :
         {"Paint",         "Colour",    "TextClips", "Text",       "Mix",
          "DissolveClips", "Glow",      "KeyEdit",   "Processing", "Format",
          "Composite",     "DeGrain",   "Batch",     "Plugins",    "SprelFiles",
          "SprelModule",   "LutEditor", "OMF",       "EDL",        "DiskRecorder"})
        EXPECT_TRUE(reached.count(page)) << page;
}

TEST(SoakWalk, AStepNamesItsItemByLabelTitleOrFunctionShowingATitle) {
    const auto item = [](const char* function, const char* label, const char* title) {
        DrawnItem i;
        i.function = function;
        i.label = label;
        i.title = title;
        return i;
    };
    const PageStep byLabel = {"Main", "Effects", "Effects"};
    const PageStep byFunction = {"SprelFiles", "@FileTitle", "SprelModule"};
    const struct {
        const PageStep& step;
        DrawnItem item;
        bool matches;
    } cases[] = {
        {byLabel, item("Box", "Effects", "Effects"), true},
        {byLabel, item("Box", "", "Effects"), true}, // no label: the title drawn
        {byLabel, item("Box", "Effects 2", "Effects"), false},
        {byFunction, item("FileTitle", "%s", "blur.so"), true},
        {byFunction, item("FileTitle", "%s", ""), false}, // an empty row of the list
        {byFunction, item("DirTitle", "%s", "samples"), false},
        {byFunction, item("FileTitle", "Slot", "Slot"), false}, // only its own label
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepMatches(c.step, c.item), c.matches)
            << c.step.label << " on " << c.item.function << " \"" << c.item.title << "\"";
}

} // namespace
} // namespace soak
