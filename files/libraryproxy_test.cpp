// Library proxy pictures: their file layout, the checks on reading one back, and the proxy size
// and buffer that follow the partition's frame shape.
#include "files/libraryproxy.h"

#include "base/error.h"
#include "base/outsidefiletest.h"
#include "base/testhome.h"
#include "platform/byteorder.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        LibraryHooks = {};
    }
    void TearDown() override { LibraryHooks = {}; }
    TestHome home;
};

TEST_F(LibraryTest, ProxyPictures) {
    std::string setup = (home / "take.diff").string();
    std::vector<uint8_t> pixels(16 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i);
    LibrarySaveProxyData(setup.c_str(), pixels.data(), 5, 3, 130);
    std::string file = ReadFile(setup + ".p");
    ASSERT_EQ(file.size(), 40u + 48u);
    const auto* h = reinterpret_cast<const uint8_t*>(file.data());
    EXPECT_EQ(platform::GetBE16(h), 0xFAF0);
    EXPECT_EQ(platform::GetBEFloat(h + 4), 1.1f);
    EXPECT_EQ(platform::GetBE16(h + 8), 5);
    EXPECT_EQ(platform::GetBE16(h + 10), 3);
    EXPECT_EQ(platform::GetBE16(h + 12), 130);

    std::vector<uint8_t> back(48);
    int w = 0, ht = 0, d = 0;
    EXPECT_EQ(LibraryLoadProxy(setup.c_str(), back.data(), back.size(), &w, &ht, &d), 1);
    EXPECT_EQ(back, pixels);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(ht, 3);
    EXPECT_EQ(d, 130);

    // Headers from a file are checked before a pixel is read.
    auto variant = [&](int offset, std::vector<uint8_t> bytes, size_t cut = 0) {
        std::string f = file;
        for (size_t i = 0; i < bytes.size(); ++i)
            f[size_t(offset) + i] = char(bytes[i]);
        if (cut) f.resize(f.size() - cut);
        return f;
    };
    struct {
        const char* what;
        std::string bytes;
        size_t capacity;
    } bad[] = {
        {"magic", variant(0, {0xFA, 0xF1}), 48},
        {"version 1.0", variant(4, {0x3F, 0x80, 0, 0}), 48},
        {"depth code", variant(12, {0, 99}), 48},
        {"zero width", variant(8, {0, 0}), 48},
        {"negative height", variant(10, {0xFF, 0xFD}), 48},
        {"larger than the buffer", file, 47},
        {"cut-off pixels", variant(0, {}, 1), 48},
        {"cut-off header", file.substr(0, 20), 48},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        WriteFile(setup + ".p", c.bytes);
        EXPECT_EQ(LibraryLoadProxy(setup.c_str(), back.data(), c.capacity, &w, &ht, &d), 0);
    }
    std::filesystem::remove(setup + ".p");
    EXPECT_EQ(LibraryLoadProxy(setup.c_str(), back.data(), back.size(), &w, &ht, &d), 0);

    EXPECT_EQ(Raised([&] { LibrarySaveProxyData(setup.c_str(), pixels.data(), 5, 3, 99); }), 375);
    EXPECT_EQ(Raised([&] { LibrarySaveProxyData(setup.c_str(), pixels.data(), 0, 3, 130); }), 375);
    EXPECT_FALSE(std::filesystem::exists(setup + ".p"));
}

// The browser reads the picture beside every file it shows: a proxy name that is no plain file,
// or a file past what the buffer could take, is not read (no picture), at once.
TEST_F(LibraryTest, ProxyNamesThatAreNoFilesShowNoPictureAtOnce) {
    const std::filesystem::path dir = home / "outside";
    OutsideMakeKinds(dir, "p");
    std::vector<uint8_t> buffer(720 * 576 * 4);
    for (const OutsideKind& k : OutsideKinds()) {
        SCOPED_TRACE(k.kind);
        const std::string setup = (dir / k.name).string();
        std::unique_ptr<OutsideGrower> grower;
        if (std::string(k.name) == "growing") grower = std::make_unique<OutsideGrower>(setup + ".p");
        int w = -1, h = -1, d = -1, loaded = -1;
        const OutsideOutcome out = OutsideRun(
            [&] { loaded = LibraryLoadProxy(setup.c_str(), buffer.data(), buffer.size(), &w, &h, &d); },
            k.kind);
        EXPECT_EQ(out.raised, -1);
        EXPECT_EQ(loaded, 0);
        EXPECT_LT(out.seconds, 1.0);
    }
}

// A save that cannot finish (a file-size limit stands in for a full disk) keeps the previous
// picture whole and names the file; a link where the picture goes is refused, its target kept.
TEST_F(LibraryTest, AFailedProxySaveKeepsThePreviousPicture) {
    std::string setup = (home / "take.diff").string();
    std::vector<uint8_t> old(16 * 3, 7), big(208 * 4 * 100, 9);
    LibrarySaveProxyData(setup.c_str(), old.data(), 5, 3, 130);
    const std::string before = ReadFile(setup + ".p");

    int raised;
    {
        testsupport::FileSizeLimit full(4096);
        raised = Raised([&] { LibrarySaveProxyData(setup.c_str(), big.data(), 208, 100, 130); });
    }

    EXPECT_NE(raised, -1);
    EXPECT_NE(std::string(ErrorLastText()).find("take.diff.p"), std::string::npos)
        << ErrorLastText();
    EXPECT_EQ(ReadFile(setup + ".p"), before);
    EXPECT_FALSE(std::filesystem::exists(setup + ".p.tmp"));

    const std::string other = (home / "other").string();
    WriteFile(other, "not a picture");
    std::filesystem::remove(setup + ".p");
    std::filesystem::create_symlink(other, setup + ".p");
    EXPECT_NE(Raised([&] { LibrarySaveProxyData(setup.c_str(), old.data(), 5, 3, 130); }), -1);
    EXPECT_EQ(ReadFile(other), "not a picture");
}

TEST_F(LibraryTest, ProxySizeFollowsTheFrameShape) {
    static size_t reserved = 0;
    LibraryHooks.frameSize = [](int* w, int* h) { *w = 720, *h = 576; };
    LibraryHooks.reserveProxyBuffer = [](size_t n) { reserved = n; };
    LibraryHooks.partitionProxy = [](int* w, int* h, int* d, float* a) {
        *w = 360, *h = 288, *d = 130, *a = 1.0f;
    };
    LibraryInit();
    EXPECT_EQ(LibraryProxyHeight, 166);         // 208 x 576 / 720
    EXPECT_EQ(reserved, size_t(288) * 720 * 4); // 720 pixels at least, at the larger depth 131
}

} // namespace
