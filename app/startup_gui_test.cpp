// Refusals at start-up on the screen: a file the program must not use (a link planted at the
// desktop, at a clip library or at the program log) or cannot read (a flipped bit in the desktop,
// a clip file shorter than its count, an empty library) ends start-up, and the window says which
// file, what to do and how to end, whatever of the page is drawn yet; Escape held then ends the
// program with status 1, a planted link's target untouched.
//
// The goldens testdata/startup_*.png are this test's own captures (ZINTH_WRITE_GOLDEN=1), checked
// by eye; the home's temporary name differs between runs by a few letters, which the tolerance
// absorbs.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

TEST_F(ProgramOnScreen, AFileRefusedAtStartUpIsNamedOnTheScreen) {
    const fs::path clips = home / "clips/framestore.vol/Main";
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ExitFromMain(z);
    }
    const fs::path outside = home / "outside";
    testsupport::WriteFile(outside, "not the program's\n");
    const fs::path desktopFile = clips / ".desktop";
    const std::string desktop = testsupport::ReadFile(desktopFile);
    ASSERT_GT(desktop.size(), 64u);
    std::string flipped = desktop;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    // A clip file that lists three frames and holds one.
    std::string shortClip = {char(0xAC), char(0x1D), char(0xC0), char(0xDE)};
    shortClip += std::string("short") + std::string(1024 - 5, '\0');
    shortClip += std::string{0, 0, 0x04, char(0xD2), 0, 0, 0, 3, 0, 0, 0, 20};
    const fs::path clipFile = clips / ".library@short@1234.clipseg";
    const std::string nothing;

    // The refusal as the console has it too once it is drawn: the file, and why.
    auto library = [&](const fs::path& file) {
        return "FRAMESTORE : Main: Cannot " +
               std::string(file == clipFile ? "read clip file \"" : "open clip library \"") +
               file.string() + "\"";
    };
    const std::string looping = ": Too many levels of symbolic links";
    struct Case {
        const char* golden;
        fs::path file;
        const std::string* bytes; // null: a link to a file outside
        std::string said;
    };
    const Case cases[] = {
        {"startup_desktop_link.png", desktopFile, nullptr, library(desktopFile) + looping},
        {"startup_library_link.png", clips / "shots.library", nullptr,
         library(clips / "shots.library") + looping},
        {"startup_log_link.png", home / ".log", nullptr,
         "UNIX : Too many levels of symbolic links. " + (home / ".log").string()},
        {"startup_desktop_flipped.png", desktopFile, &flipped,
         "FRAMESTORE : Main: Cannot read clip library \"" + desktopFile.string() +
             "\" table of contents"},
        {"startup_clipfile_short.png", clipFile, &shortClip,
         library(clipFile) + ": Cannot read the clip file frame number table"},
        {"startup_library_empty.png", clips / "empty.library", &nothing,
         "FRAMESTORE : Main: Cannot read clip library \"" + (clips / "empty.library").string() +
             "\" table of contents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        fs::remove(c.file);
        if (!c.bytes)
            fs::create_symlink(outside, c.file);
        else
            testsupport::WriteFile(c.file, *c.bytes);
        {
            ZinthProcess z({"-m"}, env);
            ASSERT_TRUE(WaitUntil([&] { return z.err().find(c.said) != std::string::npos; }, 30))
                << z.out() << z.err();
            ExpectPage("app", c.golden);
            EXPECT_TRUE(z.running());
            Xdotool(" keydown Escape");
            EXPECT_EQ(z.wait(20), 1) << z.out() << z.err();
            Xdotool(" keyup Escape");
        }
        EXPECT_EQ(testsupport::ReadFile(outside), "not the program's\n");
        fs::remove(c.file);
        if (c.file == desktopFile) testsupport::WriteFile(desktopFile, desktop);
    }
}

// A damaged library at start-up offers the choice on the refusal screen, by a held key or the
// pen: restore it from the clip directory's backup, or start without it. Either way the program
// then starts and the damaged file is kept aside, unchanged. The golden
// testdata/startup_library_choice.png is this test's own.
TEST_F(ProgramOnScreen, ADamagedLibraryCanBeRestoredOrLeftOutFromTheRefusal) {
    const fs::path clips = home / "clips/framestore.vol/Main";
    const fs::path library = clips / "shots.library";
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        ExitFromMain(z);
    }
    // Start without it by the key 3; restore it by a press of the pen on the line of backup 1
    // (the fourth line of the refusal, its baseline at 501: the golden shows where).
    struct {
        const char* key; // null: the pen
        bool restored;
    } const cases[] = {{"3", false}, {nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "pen");
        // A readable library (an empty desktop archive reads as one) that the next start backs
        // up.
        fs::remove(library);
        fs::copy_file(clips / ".desktop", library);
        const std::string good = testsupport::ReadFile(library);
        {
            fs::remove(home / ".log"); // start-up is looked for in this run's log alone
            ZinthProcess z({"-m"}, env);
            ASSERT_TRUE(StartedUp()) << z.out() << z.err();
            ExitFromMain(z);
        }
        testsupport::WriteFile(library, "");
        fs::remove(home / ".log");
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(WaitUntil(
            [&] { return z.err().find("Hold 3 to start without") != std::string::npos; }, 30))
            << z.out() << z.err();
        if (c.restored) ExpectPage("app", "startup_library_choice.png");
        // The repair is done while the key is held; the program starts again once it is let go.
        if (c.key)
            Xdotool(std::string(" keydown ") + c.key);
        else
            Press(300, 505);
        ASSERT_TRUE(
            WaitUntil([&] { return z.err().find("is set aside as") != std::string::npos; }, 30))
            << z.out() << z.err();
        if (c.key) Xdotool(std::string(" keyup ") + c.key);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        EXPECT_EQ(fs::exists(library), c.restored);
        if (c.restored) {
            EXPECT_EQ(testsupport::ReadFile(library), good);
        }
        int aside = 0;
        for (const auto& e : fs::directory_iterator(clips)) {
            const std::string n = e.path().filename().string();
            if (n.rfind("shots.library.aside-", 0) == 0 &&
                n.find(".heldset") == std::string::npos) {
                EXPECT_EQ(testsupport::ReadFile(e.path()), "") << n;
                ++aside;
            }
        }
        EXPECT_EQ(aside, c.restored ? 2 : 1);
        ExitFromMain(z);
    }
}

// A second program on the framestore a running one serves cannot be its master: it says so on
// the console and ends with status 1 within a few seconds, its window gone (not left standing
// blank over the first one, waiting for a key); the first program runs on.
TEST_F(ProgramOnScreen, ASecondProgramOnAServedFramestoreEndsAtOnce) {
    ZinthProcess first({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << first.out() << first.err();
    {
        ZinthProcess second({"-m"}, env);
        const int status = second.wait(10);
        EXPECT_EQ(status, 1) << second.out() << second.err();
        EXPECT_NE(second.err().find("Another framestore master is already running"),
                  std::string::npos)
            << second.err();
    }
    EXPECT_TRUE(first.running());
}

// The home's log is the running program's: a second program refused its framestore, making its
// log afresh or appending to it (-l), leaves that log and the run before it as they were; what
// the running program logs after still reaches the file (its Exit, its end). The refused start's
// own lines are named on the console and kept beside the log, the refusal among them.
TEST_F(ProgramOnScreen, ASecondProgramRefusedTheFramestoreLeavesTheFirstOnesLogAlone) {
    testsupport::WriteFile(home / ".log", "the run before\n");
    ZinthProcess first({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << first.out() << first.err();
    ASSERT_TRUE(WaitForIdle(home.path()));
    const std::string log = testsupport::ReadFile(home / ".log");
    ASSERT_EQ(testsupport::ReadFile(home / ".log.1"), "the run before\n");
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "-l" : "a fresh log");
        ZinthProcess second(
            append ? std::vector<std::string>{"-m", "-l"} : std::vector<std::string>{"-m"}, env);
        EXPECT_EQ(second.wait(10), 1) << second.out() << second.err();
        EXPECT_NE(
            second.err().find("this start's log is kept in " + (home / ".log.refused").string()),
            std::string::npos)
            << second.err();
        const std::string now = testsupport::ReadFile(home / ".log");
        EXPECT_EQ(now.compare(0, log.size(), log), 0) << now;
        EXPECT_EQ(now.find("Another framestore master"), std::string::npos) << now;
        EXPECT_EQ(testsupport::ReadFile(home / ".log.1"), "the run before\n");
        const std::string kept = testsupport::ReadFile(home / ".log.refused");
        EXPECT_NE(kept.find("LOG START at"), std::string::npos) << kept;
        EXPECT_NE(kept.find("FRAMESTORE : " + (home / "framestore.vol").string() +
                            ": Another framestore master is already running"),
                  std::string::npos)
            << kept;
        fs::remove(home / ".log.refused");
    }
    ExitFromMain(first);
    const std::string last = testsupport::ReadFile(home / ".log");
    EXPECT_EQ(last.compare(0, log.size(), log), 0) << last;
    EXPECT_NE(last.find("LOG END at", log.size()), std::string::npos) << last;
}

} // namespace
