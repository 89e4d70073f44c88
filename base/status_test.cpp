// The saved user state: the 72-byte layout, what a short or foreign file leaves, and bindings.
#include "base/status.h"

#include "base/error.h"
#include "base/message.h"
#include "base/outsidefiletest.h"
#include "base/testhome.h"
#include "platform/byteorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::string Directory;
int32_t ReelMenu = 1;
std::vector<int32_t> Restored;
float Background = 0;

class StatusTest : public testing::Test {
protected:
    void SetUp() override {
        Directory = home.path().string();
        StatusClipDirectory = [] { return Directory.c_str(); };
        StatusRestoreDisplay = [](int32_t mode) { Restored.push_back(mode); };
        StatusBind(STATUS_REEL_MENU, {[] { return ReelMenu; }, [](int32_t v) { ReelMenu = v; }});
        StatusBindBackground([] { return Background; }, [](float v) { Background = v; });
        StatusDirectory[0] = '\0';
        Restored.clear();
        ReelMenu = 1;
        Background = 0;
        HelpMode = 0;
    }
    void TearDown() override {
        StatusClipDirectory = nullptr;
        StatusRestoreDisplay = nullptr;
        StatusBind(STATUS_REEL_MENU, {});
        StatusBindBackground(nullptr, nullptr);
        HelpMode = 0;
    }
    std::string Bytes(int32_t helpMode, size_t size, float version = 1.0f) {
        StatusValues v = StatusDefaults();
        v.field[STATUS_HELP_MODE] = helpMode;
        v.field[STATUS_REEL_MENU] = 9;
        v.field[STATUS_CLIP_DISPLAY_MODE] = 4;
        v.backgroundIntensity = 25.0f;
        uint8_t b[STATUS_FILE_SIZE];
        StatusEncode(v, b);
        platform::PutBEFloat(b + 4, version);
        b[2] = 0xAB; // reserved bytes may hold anything
        b[3] = 0xCD;
        return std::string(reinterpret_cast<char*>(b), size);
    }
    TestHome home;
};

TEST_F(StatusTest, FileLayout) {
    StatusValues v = StatusDefaults();
    for (int f = 0; f < STATUS_FIELDS; ++f)
        v.field[f] = 0x01020300 + f;
    v.backgroundIntensity = 1.0f;
    uint8_t b[STATUS_FILE_SIZE];
    StatusEncode(v, b);
    const uint8_t head[] = {0xFA, 0xF8, 0, 0, 0x3F, 0x80, 0, 0, 1, 2, 3, 0, 1, 2, 3, 1};
    EXPECT_EQ(0, std::memcmp(b, head, sizeof head));
    EXPECT_EQ(platform::GetBE32(b + 60), 0x0102030Du); // scale setups, the last setting
    EXPECT_EQ(platform::GetBE32(b + 64), 0x0102030Eu); // the pages' modes
    // A file whose word 64 is 0, as programs that keep nothing there write it, gives every page
    // its first mode.
    EXPECT_EQ(StatusDefaults().field[STATUS_PAGE_MODES], 0);
    EXPECT_EQ(platform::GetBEFloat(b + 68), 1.0f);
    EXPECT_NEAR(StatusDefaults().backgroundIntensity, 58.82353f, 1e-4);
}

TEST_F(StatusTest, LoadingAppliesWhatTheFileHolds) {
    struct {
        size_t size;
        float version;
        bool applied;
        float background;
        const char* report;
    } cases[] = {
        {72, 1.0f, true, 25.0f, ""},
        {68, 1.0f, true, 0.0f, " (No background color)"},
        {70, 1.0f, true, 0.0f, " (No background color)"},
        {67, 1.0f, false, 0.0f, " (Ignoring. Can not Read)"},
        {72, 1.1f, false, 0.0f, " (Ignoring. Bad Version)"},
        {7, 1.0f, false, 0.0f, " (Ignoring. Can not Read)"},
    };
    Debug = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SetUp();
        WriteFile(home / ".status", Bytes(2, c.size, c.version));
        testing::internal::CaptureStdout();
        StatusLoad();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "STATUS     : " + (home / ".status").string() + c.report + "\n");
        EXPECT_EQ(HelpMode, c.applied ? 2 : 0);
        EXPECT_EQ(ReelMenu, c.applied ? 9 : 1);
        EXPECT_EQ(Restored, c.applied ? std::vector<int32_t>{4} : std::vector<int32_t>{});
        EXPECT_FLOAT_EQ(Background, c.background);
    }
    std::string bad = Bytes(2, 72);
    bad[0] = 0;
    WriteFile(home / ".status", bad);
    testing::internal::CaptureStdout();
    StatusLoad();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Bad Magic"), std::string::npos);
    std::filesystem::remove(home / ".status");
    testing::internal::CaptureStdout();
    StatusLoad();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Can not Open"), std::string::npos);
    Debug = 0;
    testing::internal::CaptureStdout();
    StatusLoad();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // reports only in debug mode
}

// Anyone may put a name in the clip directory: a ".status" that is no plain file, or past the
// bound, is ignored at once, said on the console also without Debug, and start-up goes on with
// the defaults.
TEST_F(StatusTest, AStateNameThatIsNoFileIsIgnoredAtOnceAndSaid) {
    OutsideMakeKinds(home / "kinds", "status");
    for (const OutsideKind& k : OutsideKinds()) {
        SCOPED_TRACE(k.kind);
        SetUp();
        Directory = (home / "clips" / k.name).string();
        std::filesystem::create_directories(Directory);
        const std::string path = Directory + "/.status";
        std::filesystem::rename(home / "kinds" / (std::string(k.name) + ".status"), path);
        std::unique_ptr<OutsideGrower> grower;
        if (std::string(k.name) == "growing") grower = std::make_unique<OutsideGrower>(path);
        Debug = 0;
        testing::internal::CaptureStdout();
        const OutsideOutcome out = OutsideRun([] { StatusLoad(); }, k.kind);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.raised, -1) << out.text;
        EXPECT_LT(out.seconds, 1.0);
        if (k.words[0]) {
            EXPECT_EQ(said, "STATUS     : " + path + " (Ignoring. " + k.words +
                                (std::string(k.name) == "sparse" ? " 64 kB)\n" : ")\n"));
        }
        EXPECT_EQ(ReelMenu, 1);
        EXPECT_EQ(HelpMode, 0);
        EXPECT_TRUE(Restored.empty());
    }
}

TEST_F(StatusTest, SavingKeepsWhatNoModuleOwnsYet) {
    WriteFile(home / ".status", Bytes(2, 72));
    StatusLoad();
    ReelMenu = 11;
    HelpMode = 1;
    Background = 40.0f;
    StatusSave();
    std::string saved = ReadFile(home / ".status");
    ASSERT_EQ(saved.size(), 72u);
    const auto* b = reinterpret_cast<const uint8_t*>(saved.data());
    EXPECT_EQ(platform::GetBE16(b + 2), 0u);
    EXPECT_EQ(int32_t(platform::GetBE32(b + 8)), 4);   // unbound: the value loaded
    EXPECT_EQ(int32_t(platform::GetBE32(b + 12)), 11); // bound: the module's value
    EXPECT_EQ(int32_t(platform::GetBE32(b + 24)), 1);  // help mode
    EXPECT_EQ(int32_t(platform::GetBE32(b + 44)), 30); // frames per second: the default
    EXPECT_EQ(platform::GetBEFloat(b + 68), 40.0f);
}

TEST_F(StatusTest, SavingWithoutALoadUsesThePartitionsDirectory) {
    StatusSave();
    EXPECT_TRUE(std::filesystem::exists(home / ".status"));
    Directory = (home / "no/such/dir").string();
    StatusDirectory[0] = '\0';
    EXPECT_EQ(Raised(StatusSave), ENOENT);
}

// The state goes beside the partition open when it is saved, not the one it was loaded from;
// without a partition's directory, beside the one loaded.
TEST_F(StatusTest, SavingGoesBesideThePartitionOpenNow) {
    const auto first = home / "first", second = home / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    Directory = first.string();
    StatusLoad();
    Directory = second.string();
    StatusSave();
    EXPECT_FALSE(std::filesystem::exists(first / ".status"));
    EXPECT_TRUE(std::filesystem::exists(second / ".status"));
    Directory.clear();
    std::filesystem::remove(second / ".status");
    StatusSave();
    EXPECT_TRUE(std::filesystem::exists(second / ".status"));
}

// The state is replaced whole: a link planted in its place is refused (and its target left
// alone), the old file survives a save that fails.
TEST_F(StatusTest, SavingNeverFollowsALinkOrEmptiesTheOldFile) {
    StatusSave();
    const std::string saved = ReadFile(home / ".status");
    std::filesystem::create_hard_link(home / ".status", home / "kept");
    ReelMenu = 5;
    StatusSave();
    EXPECT_EQ(ReadFile(home / "kept"), saved); // replaced, not rewritten in place
    std::filesystem::remove(home / ".status");
    WriteFile(home / "target", "someone else's");
    std::filesystem::create_symlink(home / "target", home / ".status");
    EXPECT_EQ(Raised(StatusSave), ELOOP);
    EXPECT_EQ(ReadFile(home / "target"), "someone else's");
}

TEST_F(StatusTest, WithoutAPartitionNothingIsReadOrWrittenAtTheRoot) {
    // No framestore module, or a partition without a clip directory: the state stays in memory.
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound);
        StatusDirectory[0] = '\0';
        Directory.clear();
        if (!bound) StatusClipDirectory = nullptr;
        EXPECT_EQ(Raised(StatusSave), -1);
        EXPECT_EQ(Raised(StatusLoad), -1);
        EXPECT_FALSE(std::filesystem::exists("/.status"));
        EXPECT_EQ(StatusDirectory[0], '\0');
    }
}

} // namespace
