// AppleSingle files: the data fork goes to a private temporary file; everything else passes.
#include "files/apple.h"

#include "base/error.h"
#include "base/testhome.h"
#include "platform/byteorder.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A lengthOverride of 0 means the table states the real size of data.
struct Entry {
    uint32_t id;
    std::string data;
    uint32_t lengthOverride = 0; // non-zero: a length reaching past the data
};

// Builds the file in memory: header, entry table, then the data of the entries in table order, so
// the offsets can be computed before any data is written.
std::string AppleSingle(const std::vector<Entry>& entries, uint32_t magic = APPLE_SINGLE_MAGIC) {
    std::vector<uint8_t> out;
    platform::BEWriter w(out);
    w.u32(magic);
    // read_as_long swaps the halves, so Apple() sees this version as 2; it does not check it.
    w.u32(0x00020000);
    for (int i = 0; i < 16; ++i)
        w.u8(0);
    w.u16(uint16_t(entries.size()));
    // The header takes 4 + 4 + 16 + 2 = 26 bytes and each table entry 12, so with one entry the
    // data starts at 38.
    uint32_t offset = uint32_t(26 + 12 * entries.size());
    for (const Entry& e : entries) {
        w.u32(e.id);
        w.u32(offset);
        w.u32(e.lengthOverride ? e.lengthOverride : uint32_t(e.data.size()));
        // Advances by the real size even under an override, so later entries still point at their
        // own data.
        offset += uint32_t(e.data.size());
    }
    std::string s(out.begin(), out.end());
    for (const Entry& e : entries)
        s += e.data;
    return s;
}

class AppleTest : public testing::Test {
protected:
    void SetUp() override {
        // CreateTemporary reads TMPDIR at each conversion, so the temporary files land in a folder
        // of their own that TemporaryFiles can count.
        setenv("TMPDIR", tmp.path().c_str(), 1);
        AppleInit();
    }
    void TearDown() override {
        AppleUnInit();
        unsetenv("TMPDIR");
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        return (dir / name).string();
    }
    size_t TemporaryFiles() {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(tmp.path()))
            ++n;
        return n;
    }
    testsupport::TempDir dir, tmp;
};

TEST_F(AppleTest, PlainFilesPassUnchanged) {
    for (std::string bytes :
         {std::string("plain image data"), std::string(""), std::string("\0\5\x16", 3),
          AppleSingle({{1, "data"}}, 0x00051607 /* AppleDouble */)}) {
        std::string path = Write("picture.sgi", bytes);
        EXPECT_EQ(Apple(path.c_str()), path);
        EXPECT_EQ(TemporaryFiles(), 0u);
    }
}

TEST_F(AppleTest, TheDataForkGoesToAPrivateTemporaryFile) {
    // Larger than the 65536-byte copy buffer: four full pieces and a last one of 37856 bytes.
    std::string fork(300000, '\0');
    for (size_t i = 0; i < fork.size(); ++i)
        fork[i] = char(i * 13 + 1);
    std::string path =
        Write("mac.tif", AppleSingle({{3, "name"}, {2, "resource fork"}, {1, fork}}));
    // Copied into a string because Apple returns the shared AppleFileName, which the next
    // conversion overwrites.
    std::string out = Apple(path.c_str());
    EXPECT_NE(out, path);
    EXPECT_EQ(out.rfind(tmp.path().string(), 0), 0u) << out;
    EXPECT_EQ(ReadFile(out), fork);
    EXPECT_EQ(AppleConverted, 1);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next conversion replaces it; a later data fork replaces an earlier one.
    std::string second = Write("two.tif", AppleSingle({{1, "first"}, {9, "x"}, {1, "second"}}));
    std::string out2 = Apple(second.c_str());
    EXPECT_EQ(ReadFile(out2), "second");
    EXPECT_FALSE(std::filesystem::exists(out)) << "the previous temporary file stays behind";
    EXPECT_EQ(TemporaryFiles(), 1u);
    AppleUnInit();
    EXPECT_EQ(TemporaryFiles(), 0u);
}

TEST_F(AppleTest, BadFilesAreNumberedErrors) {
    std::string good = Write("good", AppleSingle({{1, "fork"}}));
    // Leaves a temporary file behind on purpose: the 530 cases do not touch it, and the first 531
    // case removes it while unwinding.
    Apple(good.c_str());
    std::string noFork = Write("nofork", AppleSingle({{3, "name"}, {2, "res"}}));
    EXPECT_EQ(Raised([&] { Apple(noFork.c_str()); }), 530);
    EXPECT_EQ(Raised([&] { Apple(Write("empty", AppleSingle({})).c_str()); }), 530);

    // The data starts at 38 and the file ends at 42, so the bounds check fails before a temporary
    // file is created.
    std::string past = AppleSingle({{1, "fork", 1000000}});
    EXPECT_EQ(Raised([&] { Apple(Write("past", past).c_str()); }), 531);
    std::string cut = AppleSingle({{3, "n"}, {1, "the data fork"}});
    // The fork spans bytes 51 to 64, and the file now ends at 61.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(Raised([&] { Apple(Write("cut", cut).c_str()); }), 531);
    EXPECT_EQ(TemporaryFiles(), 0u); // nothing half-written is left

    // An entry table cut off in the middle: missing fields read as 0, so no data fork.
    std::string table = AppleSingle({{1, "fork"}}).substr(0, 30);
    // The 4 table bytes left hold the complete id 1; the entry is dropped because its offset and
    // length are missing.
    EXPECT_EQ(Raised([&] { Apple(Write("table", table).c_str()); }), 530);
    // Thousands of entries announced, none there.
    std::string many = AppleSingle({});
    // Bytes 24 and 25 are the entry count, now 65535; reading stops at the first incomplete entry.
    many[24] = char(0xFF);
    many[25] = char(0xFF);
    EXPECT_EQ(Raised([&] { Apple(Write("many", many).c_str()); }), 530);

    EXPECT_EQ(Raised([&] { Apple((dir / "missing").c_str()); }), ENOENT);
}

TEST(AppleFields, HalfWordSwappedLongs) {
    testsupport::TempDir dir;
    // The fifth byte makes the second read a short one, which gives 0 and not a value built from
    // 0x12.
    WriteFile(dir / "f", std::string("\x00\x02\x00\x01\x12", 5));
    FILE* f = std::fopen((dir / "f").c_str(), "rb");
    EXPECT_EQ(read_as_long(f), 0x00010002u);
    EXPECT_EQ(read_as_long(f), 0u); // end of file
    std::fclose(f);
}

} // namespace
