// The screen tests' own helpers that need no screen: pictures made by one ImageMagick process are
// those separate commands make, pictures reused from earlier runs are those ImageMagick makes for
// the same arguments and kind of file, and the comparison of decoded pictures finds what differs.
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ScreenHelpers, PicturesMadeTogetherEqualThoseMadeApart) {
    testsupport::TempDir dir;
    // Settings of one picture (gravity, compression) must not reach the next.
    auto arguments = [](int i) {
        return "-size 64x48 xc:'rgb(" + std::to_string(40 * i) +
               ",80,200)' \\( -size 20x20 -seed " + std::to_string(i) + " plasma: \\) -geometry +" +
               std::to_string(5 * i) +
               "+3 -composite -gravity center -depth 8 -type TrueColor -compress " +
               (i == 1 ? "RLE" : "None");
    };
    std::vector<std::pair<std::string, fs::path>> pictures;
    for (int i = 1; i <= 3; ++i) {
        const fs::path apart = dir / ("apart" + std::to_string(i) + ".sgi");
        int status = 0;
        const std::string out =
            Shell("/usr/bin/convert " + arguments(i) + " '" + apart.string() + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        pictures.push_back({arguments(i), dir / ("together" + std::to_string(i) + ".sgi")});
    }
    ASSERT_EQ(screentest::MakePictures(pictures, 1), ""); // all three by one process
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(testsupport::ReadFile(dir / ("apart" + std::to_string(i) + ".sgi")),
                  testsupport::ReadFile(dir / ("together" + std::to_string(i) + ".sgi")))
            << i;
}

TEST(ScreenHelpers, ReusedPicturesAreThoseMadeForTheirArgumentsAndKindOfFile) {
    testsupport::TempDir dir;
    // A seed of this run's own, so that the first look finds nothing kept.
    const std::string seed = std::to_string(getpid()) + std::to_string(time(nullptr) % 100000);
    const std::string plasma = "-size 24x16 -seed " + seed + " plasma: -depth 8 -type TrueColor";
    const std::string other = "-size 24x16 -seed 1" + seed + " plasma: -depth 8 -type TrueColor";
    ASSERT_EQ(screentest::MakePictures({{plasma, dir / "made.sgi"}}), "");
    // Made on the first call, taken from the kept ones on the second; the kind of file and the
    // arguments each make another picture.
    for (const char* name : {"first.sgi", "second.sgi"})
        ASSERT_EQ(screentest::ReusePictures(
                      {{plasma, dir / name}, {plasma, dir / "as.png"}, {other, dir / "other.sgi"}}),
                  "");
    const std::string made = testsupport::ReadFile(dir / "made.sgi");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(testsupport::ReadFile(dir / "first.sgi"), made);
    EXPECT_EQ(testsupport::ReadFile(dir / "second.sgi"), made);
    EXPECT_EQ(testsupport::ReadFile(dir / "as.png").substr(1, 3), "PNG");
    EXPECT_NE(testsupport::ReadFile(dir / "other.sgi"), made);
    EXPECT_EQ(screentest::CompareEach({{dir / "made.sgi", dir / "as.png"}}, dir.path())[0], "");
}

TEST(ScreenHelpers, CompareEachNamesEveryPairThatDiffers) {
    testsupport::TempDir dir;
    const fs::path a = dir / "a.sgi", same = dir / "same.png", pixel = dir / "pixel.sgi",
                   wider = dir / "wider.sgi", alpha = dir / "alpha.png";
    const std::string make = "/usr/bin/convert -size 32x24 -seed 3 plasma: -depth 8 ";
    int status = 0;
    Shell(make + "'" + a.string() + "' && " + make + "'" + same.string() + "' && " + make +
              "-fill red -draw 'point 7,5' '" + pixel.string() + "' && /usr/bin/convert -size " +
              "33x24 -seed 3 plasma: -depth 8 '" + wider.string() + "' && " + make +
              "-alpha set -channel A -fx 0.5 '" + alpha.string() + "'",
          &status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> found = screentest::CompareEach(
        {{a, same}, {a, pixel}, {a, wider}, {a, alpha}, {a, dir / "missing.sgi"}}, dir.path(),
        2); // two processes, two pairs each
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0], ""); // another format, same pixels
    EXPECT_NE(found[1].find("1 pixels differ"), std::string::npos) << found[1];
    EXPECT_NE(found[2].find("sizes 32 24 and 33 24"), std::string::npos) << found[2];
    EXPECT_NE(found[3].find("pixels differ"), std::string::npos) << found[3];
    EXPECT_NE(found[4].find("missing"), std::string::npos) << found[4];
    EXPECT_FALSE(fs::exists(dir / "compared")); // its decoded pictures are not left behind
}

// A program asleep in its rest, using no processor, is found idle at once, on a quiet machine
// too: there the looks' sleeps keep time so exactly that ten looks span less than the 30 ms
// the stretch must last. The program is a sleep named zinth, with the home in its environment.
TEST(ScreenHelpers, AProgramRestingIsFoundIdleAtOnce) {
    testsupport::TempDir dir;
    const fs::path program = dir / "zinth";
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    const std::string home = "ZINTH_HOME=" + dir.path().string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>("zinth"), const_cast<char*>("30"), nullptr};
        char* const envp[] = {const_cast<char*>(home.c_str()), nullptr};
        execve(program.c_str(), argv, envp);
        _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screentest::ProgramPid(dir.path()) < 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(screentest::ProgramPid(dir.path()), 0) << "the resting program did not start";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(screentest::WaitForIdle(dir.path(), 10));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace
