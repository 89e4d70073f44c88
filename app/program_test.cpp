// The program as started from the shell: banner, installation directory, usage, exit statuses,
// the title line.
#include "app/apprun.h"
#include "app/program.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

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

namespace {

// Root is not needed: an ordinary user is told once what is left out, and -u is refused.
TEST(Program, AnOrdinaryUserIsToldOnceWhatIsLeftOut) {
    if (getuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root to become another user";
    // The program and its home are copied into a scratch directory the other user can enter:
    // the checkout itself may sit where only its owner can (a private home, mktemp -d).
    testsupport::TempDir dir;
    std::filesystem::path home = dir / "home";
    std::filesystem::copy(testsupport::HomeSourceDir(), home,
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path program = dir / "zinth";
    std::filesystem::copy_file(testsupport::BinDir() / "zinth", program);
    Shell("chmod -R a+rwX " + dir.path().string());
    const std::string asNobody = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    int reach = 0;
    Shell(asNobody + "/usr/bin/test -x " + program.string(), &reach);
    if (reach != 0)
        GTEST_SKIP() << "user 65534 cannot reach " << program
                     << ": the temporary directory's parents are closed to other users";
    int status = 0;
    std::string out = Shell(asNobody + "/usr/bin/env -i ZINTH_HOME=" + home.string() +
                                " DISPLAY=:99999 " + program.string() + " -u 0 -m 2>&1",
                            &status);
    EXPECT_NE(out.find("USER       : -u 0 ignored: only root may change the real user\n"),
              std::string::npos)
        << out;
    const std::string note =
        "USER       : not root: real-time mode and memory locking are not available";
    size_t first = out.find(note);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(note, first + 1), std::string::npos);
    EXPECT_NE(status, 0); // there is no X server on that display
}

} // namespace
