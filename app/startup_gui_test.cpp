// Refusals at start-up on the screen: a file the program must not use (a link planted at the
// desktop, at a clip library or at the program log) ends start-up, and the window says which
// file, what to do and how to end, whatever of the page is drawn yet; Escape held then ends the
// program with status 1, the planted link's target untouched.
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

    // The refusal as the console has it too once it is drawn: the file, and why.
    const std::string library = "FRAMESTORE : Main: Cannot open clip library \"";
    const std::string looping = ": Too many levels of symbolic links";
    struct Case {
        const char* golden;
        fs::path link;
        std::string said;
    };
    const Case cases[] = {
        {"startup_desktop_link.png", clips / ".desktop",
         library + (clips / ".desktop").string() + "\"" + looping},
        {"startup_library_link.png", clips / "shots.library",
         library + (clips / "shots.library").string() + "\"" + looping},
        {"startup_log_link.png", home / ".log",
         "UNIX : Too many levels of symbolic links. " + (home / ".log").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.string());
        fs::remove(c.link);
        fs::create_symlink(outside, c.link);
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
        fs::remove(c.link);
    }
}

} // namespace
