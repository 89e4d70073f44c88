// The program as started from the shell: banner, installation directory, usage, exit statuses,
// the title line.
#include "app/apprun.h"
#include "app/program.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

namespace {

const std::string Banner = "\nzinth Digital Post-Production Workstation - Version 4.4.1I\n";

TEST(Program, WithoutItsInstallationDirectoryItSaysSoAndEnds) {
    AppRun r = RunZinth({"-m"}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, Banner.size()), Banner);
    EXPECT_EQ(r.err, "ZINTH_HOME environment variable not defined.\n");
}

TEST(Program, AnUnknownOptionShowsTheUsageAndEnds) {
    testsupport::TempDir home;
    for (auto args : std::vector<std::vector<std::string>>{{"-q"}, {"-m", "-d", "-Z", "-l"}}) {
        AppRun r = RunZinth(args, {"ZINTH_HOME=" + home.path().string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("usage : " + (testsupport::BinDir() / "zinth").string() +
                             " -[cdfiklmprvBCLP]\n"),
                  std::string::npos);
        EXPECT_NE(r.out.find("Error : Unknown option " + args[args.size() > 1 ? 2 : 0] + "\n\n"),
                  std::string::npos);
        // Nothing was started: no log was opened.
        EXPECT_FALSE(std::filesystem::exists(home / ".log"));
    }
}

TEST(Program, TitleLineCountsFramesWithoutTheReservedOnes) {
    char t[200];
    const std::string head = "zinth Digital Post-Production Workstation -  RELEASE Version 4.4.1I";
    ProgramTitleText(t, sizeof t, 0, 5, 5, 0);
    EXPECT_EQ(t, head);
    ProgramTitleText(t, sizeof t, 110, -1, 5, 1);
    EXPECT_EQ(t, head);
    ProgramTitleText(t, sizeof t, 110, 60, 40, 0);
    EXPECT_EQ(t, head + " - Frames 100 Available 60");
    ProgramTitleText(t, sizeof t, 110, 60, 40, 1);
    EXPECT_EQ(t, head + " - Frames 100 Available 60 Free 40");
}

} // namespace
