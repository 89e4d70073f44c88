// Start-up and shutdown order: every step recorded as it runs, with the branches around them
// (the reduced loop, -i/-v, -r, the Alt key, a refused confirmation).
#include "app/init.h"

#include "app/options.h"
#include "app/program.h"
#include "base/error.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// Names of the steps in the order they were reported, which the tests compare with whole expected
// lists. It is a global because the trace callback and the hooks capture nothing. SetUp empties
// it, and tests with several phases clear it themselves between them.
std::vector<std::string> Ran;
// Counts the MenuCheck calls of the reduced loop, so that one hook can behave differently on each
// press.
int MenuChecks = 0;

// A step reported with ran false leaves no entry. A step whose hook throws is still listed: the
// refused-confirmation test expects ScsiExitConfirm as its last entry.
void Record(InitStep s, bool ran) {
    if (ran) Ran.push_back(InitStepName(s));
}

// Stands in for a module that is present and succeeds. A step with no hook at all is treated
// differently: it is skipped and, in debug mode, named.
void Nothing() {}

// Runs the real start-up and shutdown sequences against stub hooks. SetUp gives each step a hook
// and installs Record as the trace, a test replaces the hooks it cares about, then drives the
// sequence and reads Ran. Hooks, options and flags are process-wide, so they are reset on both
// sides of each test.
class InitOrder : public testing::Test {
protected:
    void SetUp() override {
        InitClearHooks();
        for (int s = 0; s < INIT_STEPS; ++s)
            InitSetHook(InitStep(s), Nothing);
        // Has to follow the loop, which would overwrite it. A start goes straight on past LogInit
        // when this step sets ConfigOk; with a stub that leaves it 0 the start enters the reduced
        // menu loop instead.
        InitSetHook(INIT_CONFIG_PARSE, [] { ConfigOk = 1; });
        InitTrace = Record;
        // Drops the altHeld and confirm answers an earlier test or phase may have left.
        InitQuery = InitQueries();
        InitResetOptions();
        Ran.clear();
        MenuChecks = 0;
        ConfigOk = ErrorOk = Debug = 0;
        PartitionInitFlag = VolumeInitFlag = ReelsInitFlag = 0;
        LogActive = LogInitalise = 1;
    }
    void TearDown() override {
        InitTrace = nullptr;
        InitClearHooks();
        InitResetOptions();
        ErrorOk = ConfigOk = 0;
        PartitionInitFlag = VolumeInitFlag = ReelsInitFlag = 0;
    }
    // Start({"-m"}) calls InitInitalise with argc 2 and argv {"zinth", "-m", nullptr}. The
    // arguments are taken by value, so the name can be put in front and the strings stay alive and
    // writable for the whole call.
    void Start(std::vector<std::string> args) {
        // Must come before the pointers are collected: inserting moves the strings, and data()
        // taken earlier could then point at the wrong place.
        args.insert(args.begin(), "zinth");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // The terminator C programs expect at argv[argc]; the count comes from args, so it is not
        // included.
        argv.push_back(nullptr);
        InitInitalise(int(args.size()), argv.data());
    }
};

// The steps up to the point where the configuration is tested. They are kept apart from Back
// because the reduced loop, when it is needed, runs between the two.
const std::vector<std::string> Front = {
    "ErrorInit",       "MessageInit",  "ConfigParse",   "MoncalPrePreInit", "XGraphicsOpenDisplay",
    "FlexReadDefault", "GraphicsInit", "MoncalPreInit", "CursorInit",       "MenuInit",
    "LogInit"};

// The steps that need a configuration. The comparison is exact, so a step added to the sequence or
// moved in it needs the same change here. MenuDisplay is listed twice on purpose, at the start and
// again near the end, and the numbered Audio and Video entries are separate steps.
const std::vector<std::string> Back = {"MenuDisplay",
                                       "FramesInit",
                                       "StatusLoad",
                                       "SetMaxTransferSize",
                                       "GraphicsMultiSamplesInit",
                                       "AudioInit_0",
                                       "GraphicsValuesInit",
                                       "MpInit",
                                       "MpForkInit",
                                       "ReelInit",
                                       "LibraryInit",
                                       "PointerInit",
                                       "VideoInit(0)",
                                       "MemoryInit",
                                       "AudioInit_1",
                                       "ClockInit",
                                       "TileInitScreen",
                                       "IP_Init",
                                       "VtrInit",
                                       "VideoInit(1)",
                                       "DdrInit",
                                       "EthernetInit",
                                       "ScsiInit",
                                       "GioInit",
                                       "ProcessInit",
                                       "PaintInit",
                                       "FontInit",
                                       "TextInit",
                                       "DifferenceInit",
                                       "ColourInit",
                                       "OpticsInit",
                                       "SubPixelInit",
                                       "CompositeInit",
                                       "ActionInit",
                                       "StabilizerInit",
                                       "KeyInit",
                                       "MorfInit",
                                       "PlayInit",
                                       "AppleInit",
                                       "ImageInit",
                                       "BatchInit",
                                       "OMFInit",
                                       "SprelInit",
                                       "FilterInit",
                                       "LutEditorInit",
                                       "DeGrainInit",
                                       "ReGrainInit",
                                       "MoncalInit",
                                       "TapeInit",
                                       "MixInit",
                                       "DissolveInit",
                                       "TimewarpInit",
                                       "AudioInit_2",
                                       "clipMgtInit",
                                       "FramesProxyRegen",
                                       "clipMgtLoadDesktop",
                                       "MenuDisplay",
                                       "CursorChange(1)",
                                       "WriteReservedFrames"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(InitOrder, StartUpCallsEveryModuleInItsOrder) {
    // Together with the next hook this pins where ErrorOk is raised: still 0 while the desktop
    // loads, already 1 when the reserved frames are written.
    InitSetHook(INIT_LOAD_DESKTOP, [] { ASSERT_EQ(ErrorOk, 0); });
    InitSetHook(INIT_RESERVED_FRAMES, [] { ASSERT_EQ(ErrorOk, 1); });
    Start({"-m"});
    EXPECT_EQ(Ran, Join({Front, Back}));
    EXPECT_EQ(ErrorOk, 1);
}

TEST_F(InitOrder, OptionsChooseTheSteps) {
    struct {
        std::vector<std::string> args;
        std::vector<std::string> absent, present;
    } cases[] = {
        {{"-i"}, {"StatusLoad"}, {}},
        {{"-v"}, {"StatusLoad"}, {}},
        {{"-r"}, {}, {"clipMgtResetDesktop"}},
        {{}, {"clipMgtResetDesktop"}, {"StatusLoad"}},
    };
    for (const auto& c : cases) {
        // The framework calls SetUp once per test, so it is repeated by hand here; otherwise the
        // options and the Ran entries of one case would carry over into the next.
        SetUp();
        Start(c.args);
        auto has = [](const std::string& n) {
            return std::find(Ran.begin(), Ran.end(), n) != Ran.end();
        };
        for (const auto& n : c.absent)
            EXPECT_FALSE(has(n)) << n;
        for (const auto& n : c.present)
            EXPECT_TRUE(has(n)) << n;
    }
    SetUp();
    Start({"-r"});
    // Finding the step is not enough, its place matters too: the reset has to fall between the
    // last audio step and clipMgtInit.
    auto at = std::find(Ran.begin(), Ran.end(), "clipMgtResetDesktop");
    ASSERT_NE(at, Ran.end());
    EXPECT_EQ(*(at - 1), "AudioInit_2");
    EXPECT_EQ(*(at + 1), "clipMgtInit");
}

TEST_F(InitOrder, WithoutConfigurationOnlyTheMenusRunUntilItIsRead) {
    // Replaces the stub from SetUp that sets ConfigOk, so the start finds no configuration.
    InitSetHook(INIT_CONFIG_PARSE, Nothing);
    // The third press reads the configuration (a set-up page's action); the first one aborts,
    // which comes back into the reduced loop.
    InitSetHook(INIT_MENU_CHECK, [] {
        if (++MenuChecks == 1) throw ErrorJump{0};
        if (MenuChecks == 3) ConfigOk = 1;
    });
    Start({});
    // Press 1 throws, so no QueueCheck follows it. Press 2 returns and is followed by one. Press 3
    // sets ConfigOk, its QueueCheck still runs, and then the loop ends. The cursor and menu steps
    // appear once, so the abort comes back inside the loop and not before it.
    std::vector<std::string> loop = {"CursorChange(1)", "MenuDisplay", "MenuCheck", "MenuCheck",
                                     "QueueCheck",      "MenuCheck",   "QueueCheck"};
    EXPECT_EQ(Ran, Join({Front, loop, Back}));
}

// Kept apart from Release because holding Alt leaves these four out and changes nothing else.
const std::vector<std::string> Confirmations = {"EthernetExitConfirm", "ScsiExitConfirm",
                                                "GioExitConfirm", "TapeCheckUnInit"};
// The order carries meaning: the first three entries are the saves, after which the operator can
// still decline to leave. LogUnInit comes before MpUnInit and FramesUnInit, so a failure in those
// two cannot count on the log.
const std::vector<std::string> Release = {
    "clipMgtSaveDesktop", "clipMgtUnInit",    "StatusSave",     "GioUnInit",
    "ScsiUnInit",         "EthernetUnInit",   "AudioUnInit",    "DdrUnInit",
    "VideoUnInit",        "VtrUnInit",        "KeyUnInit",      "MorfUnInit",
    "PaintUnInit",        "CompositeUnInit",  "ActionUnInit",   "StabilizerUnInit",
    "DeGrainUnInit",      "ReGrainUnInit",    "FontUnInit",     "LibraryUnInit",
    "TextUnInit",         "DifferenceUnInit", "ColourUnInit",   "OpticsUnInit",
    "PointerUnInit",      "PlayUnInit",       "AppleUnInit",    "ImageUnInit",
    "TapeUnInit",         "SprelUnInit",      "BatchUnInit",    "MoncalUnInit",
    "GraphicsUnInit",     "MemoryUninit",     "ClockUninit",    "OMFUnInit",
    "MixUnInit",          "DissolveUnInit",   "TimewarpUnInit", "ColorPickerUnInit",
    "LutEditorUnInit",    "LogUnInit",        "MpUnInit",       "FramesUnInit"};

TEST_F(InitOrder, ShutdownReleasesEveryModuleInItsOrder) {
    InitUnInitalise();
    EXPECT_EQ(Ran, Join({Confirmations, Release}));

    // Alt held: no questions.
    Ran.clear();
    InitQuery.altHeld = [] { return 1; };
    InitUnInitalise();
    EXPECT_EQ(Ran, Release);

    // A refused confirmation stops the shutdown where it was asked.
    Ran.clear();
    // Without Alt the questions are asked again, which the refusal below depends on.
    InitQuery.altHeld = nullptr;
    InitSetHook(INIT_SCSI_EXIT_CONFIRM, [] { throw ErrorJump{10}; });
    try {
        InitUnInitalise();
        // Reached when the shutdown returns normally, which would mean the refusal was swallowed.
        ADD_FAILURE() << "the refusal did not reach the recovery point";
    } catch (const ErrorJump& j) {
        EXPECT_EQ(j.number, 10);
    }
    // The step that threw is the last entry: neither the two later questions nor any release step
    // ran.
    EXPECT_EQ(Ran, (std::vector<std::string>{"EthernetExitConfirm", "ScsiExitConfirm"}));
}

// A full disk at exit: the saves that failed are named and the operator chooses; refusing
// leaves the program running with nothing shut down beyond the saves, confirming ends it all.
TEST_F(InitOrder, ASaveThatFailsAtExitIsReportedAndTheOperatorChooses) {
    InitSetHook(INIT_SAVE_DESKTOP, [] { throw ErrorJump{710}; });
    InitSetHook(INIT_STATUS_SAVE, [] { throw ErrorJump{28}; });
    // Skips the confirmations, so that Ran holds release steps alone.
    InitQuery.altHeld = [] { return 1; };
    // Static because the confirm lambda captures nothing; the test changes answer between
    // shutdowns while asked keeps counting across all three.
    static int answer = 0;
    static int asked = 0;
    // The comma operator counts the question first and then returns the current answer.
    InitQuery.confirm = [] { return ++asked, answer; };
    const std::vector<std::string> saves = {"clipMgtSaveDesktop", "clipMgtUnInit", "StatusSave"};
    testing::internal::CaptureStderr();
    try {
        InitUnInitalise();
        ADD_FAILURE() << "refusing to leave without the saves did not reach the recovery point";
    } catch (const ErrorJump& j) {
        // Declining here raises the same number as the refused confirmation in the test above.
        EXPECT_EQ(j.number, 10);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("desktop not saved"), std::string::npos) << said;
    EXPECT_NE(said.find("status not saved"), std::string::npos) << said;
    // Two saves failed but there is one question, asked after both have been tried.
    EXPECT_EQ(asked, 1);
    // The desktop save's failure stops neither clipMgtUnInit nor StatusSave; GioUnInit, the next
    // in Release, has not run.
    EXPECT_EQ(Ran, saves);

    Ran.clear();
    // The save hooks still throw. Just the answer changes, and the shutdown now runs to its end.
    answer = 1;
    InitUnInitalise();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Ran, Release);

    // Saved: nothing is asked.
    Ran.clear();
    InitSetHook(INIT_SAVE_DESKTOP, Nothing);
    InitSetHook(INIT_STATUS_SAVE, Nothing);
    InitUnInitalise();
    // Still 2 from the earlier phases, so no third question was put.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Ran, Release);
}

// Past the saves the operator has left: a module that raises on its way out (an error, an abort,
// the task layer's own failure after the log is closed) is named on the console and the shutdown
// goes on to the framestore, so that the program ends rather than going back to its main loop
// half released.
TEST_F(InitOrder, AModuleThatRaisesOnItsWayOutDoesNotStopTheShutdown) {
    InitQuery.altHeld = [] { return 1; };
    InitSetHook(INIT_PAINT_UNINIT, [] { throw ErrorJump{510}; });
    // Number 0 marks an abort and is worded differently from an error: the console text adds
    // "abandoned".
    InitSetHook(INIT_SPREL_UNINIT, [] { throw ErrorJump{0}; });
    InitSetHook(INIT_MP_UNINIT, [] { throw ErrorJump{5}; });
    testing::internal::CaptureStderr();
    try {
        InitUnInitalise();
    } catch (const ErrorJump& j) {
        ADD_FAILURE() << "error " << j.number << " stopped the shutdown";
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The three steps that raised are in the list as well, and so is all that follows them.
    EXPECT_EQ(Ran, Release);
    for (const char* step :
         {"PaintUnInit failed", "SprelUnInit failed: abandoned", "MpUnInit failed"})
        EXPECT_NE(said.find(step), std::string::npos) << step << " not said in:\n" << said;
}

TEST_F(InitOrder, APartitionChangeResizesMemoryAndRestartsPlayback) {
    // ReInitialise reaches the sequence through this pointer. It is cleared again below because
    // TearDown does not touch it.
    ReInitialiseSequence = InitReInitialise;
    ReInitialise();
    ReInitialiseSequence = nullptr;
    EXPECT_EQ(Ran, (std::vector<std::string>{"MemoryReInit", "TileInitScreen", "IP_Init",
                                             "GraphicsValuesInit", "PlayUnInit", "PlayInit"}));
}

TEST_F(InitOrder, MissingModulesAreSkippedAndNamedOnceInDebugMode) {
    // Removes the stubs from SetUp so the modules count as missing. ConfigParse alone gets a hook
    // back, since without ConfigOk the start would stay in the reduced loop.
    InitClearHooks();
    InitSetHook(INIT_CONFIG_PARSE, [] { ConfigOk = 1; });
    testing::internal::CaptureStdout();
    Start({"-d"});
    InitRun(INIT_MENU_DISPLAY); // met again: not named again
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("SKIPPED    : FramesInit (module not built)\n"), std::string::npos);
    size_t first = out.find("SKIPPED    : MenuDisplay ");
    ASSERT_NE(first, std::string::npos);
    // Searching from first + 1 looks for a second notice. The start itself meets MenuDisplay
    // twice, and the InitRun above adds a third time.
    EXPECT_EQ(out.find("SKIPPED    : MenuDisplay ", first + 1), std::string::npos);
    EXPECT_EQ(out.find("SKIPPED    : ConfigParse"), std::string::npos);
    EXPECT_NE(out.find(std::string("DATE       : ") + DateCompiled + "\n"), std::string::npos);
    // The start's own time after the build date: this minute (or the one before it).
    const std::time_t now = std::time(nullptr);
    const size_t started = out.find("STARTED    : ");
    ASSERT_NE(started, std::string::npos) << out;
    // 13 is the length of the "STARTED    : " label, so line holds the date words up to the
    // newline.
    const std::string line = out.substr(started + 13, out.find('\n', started) - started - 13);
    // The clock is read after the start: one made at 09:05:59 and checked at 09:06:00 matches
    // through now - 60.
    EXPECT_TRUE(line == InitDateWords(now) || line == InitDateWords(now - 60)) << line;
    // In the build date's words: the day of the month without a leading zero.
    std::tm march{};
    // tm counts years from 1900 and months from 0, so 126 and 2 mean March 2026, and hour 21 must
    // come out as 09 PM. A tm_isdst of -1 leaves mktime to work out daylight saving.
    march.tm_year = 126, march.tm_mon = 2, march.tm_mday = 8, march.tm_hour = 21;
    march.tm_min = 5, march.tm_isdst = -1;
    EXPECT_EQ(InitDateWords(std::mktime(&march)), "Sunday March 8 2026 09:05 PM");
    EXPECT_NE(out.find("MEMORY USE : "), std::string::npos);

    // Starts afresh for the run without -d: the same modules are missing, but nothing may be said
    // about them.
    SetUp();
    InitClearHooks();
    InitSetHook(INIT_CONFIG_PARSE, [] { ConfigOk = 1; });
    testing::internal::CaptureStdout();
    Start({});
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("SKIPPED"), std::string::npos);
}

// The date a start shows is this program's build date in the start-up's words, not a fixed one.
TEST(BuildDate, IsTheDayThisProgramWasBuilt) {
    std::cmatch m;
    // An ASSERT, because the groups are used below: 2 is the month name, 3 the day, 4 the year.
    ASSERT_TRUE(std::regex_match(
        DateCompiled, m,
        std::regex("(Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day ([A-Z][a-z]+) ([1-9][0-9]?) "
                   "(20[0-9][0-9]) (0[1-9]|1[0-2]):([0-5][0-9]) (AM|PM)")))
        << DateCompiled;
    std::tm built{};
    ASSERT_NE(strptime((m[2].str() + " " + m[3].str() + " " + m[4].str()).c_str(), "%B %d %Y",
                       &built),
              nullptr)
        << DateCompiled;
    // Noon keeps the calendar day unchanged if daylight saving shifts the time by an hour.
    built.tm_hour = 12;
    const std::time_t when = std::mktime(&built);
    std::tm check = *std::localtime(&when);
    char weekday[16];
    std::strftime(weekday, sizeof weekday, "%A", &check);
    // rfind from position 0 is a prefix test. The weekday is worked out from the date, so a day
    // name that does not belong to the date fails.
    EXPECT_EQ(std::string(DateCompiled).rfind(weekday, 0), 0u) << DateCompiled;
    // Built before it runs, and not long before: the suite runs what was just built.
    const double days = std::difftime(std::time(nullptr), when) / 86400;
    // Noon stands for the build time, so a morning build run at once gives a small negative value:
    // 09:00 is -0.125 days. Hence the bound of -1 and not 0.
    EXPECT_GT(days, -1) << DateCompiled;
    EXPECT_LT(days, 60) << DateCompiled;
}

} // namespace

namespace {

// Every folder a page lists and saves its files into is in the shipped installation: the
// configuration's "~/..." folders and the pages' own defaults. A page whose folder was missing
// said "No such file or directory" at its first Save.
TEST(ShippedInstallation, HoldsEveryFolderAPageSavesInto) {
    namespace fs = std::filesystem;
    const fs::path home = testsupport::HomeSourceDir();
    std::vector<std::string> folders = {"text", "lut",     "monitor", "picture",
                                        "mask", "palette", "set",     "brush"};
    std::ifstream cfg(home / "cfg" / "default.cfg");
    ASSERT_TRUE(cfg) << home;
    // Group 1 is all that follows "~/" up to the closing quote, so a setting of "~/a/b" gives a/b.
    const std::regex first(R"re(^[A-Za-z]+ "~/([^"]+)")re");
    std::string line;
    std::smatch m;
    while (std::getline(cfg, line))
        if (std::regex_search(line, m, first)) {
            // Copied out at once, because m refers into line, which the next getline overwrites.
            // The exclusions below are narrow: "clips" is skipped but "clips/a" would be checked,
            // and "fonts/a" is skipped but "fonts" would not be.
            const std::string name = m[1];
            // Files, what the program makes for itself (the framestore, its clips) and the fonts
            // installed with the system.
            if (name.find('.') != std::string::npos || name == "clips" || name.rfind("fonts/", 0) == 0)
                continue;
            folders.push_back(name);
        }
    // Eight names are there from the start, so this needs at least 13 from the configuration. It
    // fails if the pattern stops matching, when the loop below would otherwise pass on the
    // defaults alone.
    EXPECT_GT(folders.size(), 20u);
    for (const std::string& f : folders)
        EXPECT_TRUE(fs::is_directory(home / f)) << "no " << f << "/ in the shipped installation";
}

} // namespace
