// Files from outside opened the one safe way: every kind that is not a regular file refused at
// once with its words, a size past the bound refused before a byte is read, a file that grows
// read no further than the bound, links out of a folder refused where a folder is given.
#include "base/outsidefile.h"

#include "base/outsidefiletest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// The refused kinds leave the lambda by the raised error, inside OutsideFileStreamChecked; only
// the growing file gets a stream and reaches the loop. The texts object has to live through the
// whole run, as the raised text is searched for the words of each kind.
TEST(OutsideFile, EveryKindButARegularFileIsRefusedAtOnceWithItsWords) {
    OutsideErrorTexts texts;
    TempDir dir;
    OutsideExpectRefused(dir.path(), "cfg", [](const std::string& path) {
        constexpr size_t bound = size_t(1) << 20;
        FILE* f = OutsideFileStreamChecked(path.c_str(), bound);
        if (!f) return;
        // The growing file: read to the end of the stream, which the bound ends.
        size_t n = 0;
        while (std::fgetc(f) != EOF)
            ++n;
        std::fclose(f);
        EXPECT_LE(n, bound);
        // OutsideExpectRefused fails a kind that ends without a text, so a growing file read to
        // its bound must raise something too. Its words are empty, so any text will do.
        Error(365, path.c_str(), "read to its bound");
    });
}

TEST(OutsideFile, TheStatusSaysWhichFaultAndMissingFilesAreLeftToTheReader) {
    TempDir dir;
    OutsideMakeKinds(dir.path(), "x");
    const struct {
        const char* name;
        int fault;
    } cases[] = {{"device.x", OUTSIDE_NOT_REGULAR},
                 {"fifo.x", OUTSIDE_NOT_REGULAR},
                 {"folder.x", OUTSIDE_NOT_REGULAR},
                 {"sparse.x", OUTSIDE_TOO_LARGE},
                 {"missing.x", OUTSIDE_CANNOT_OPEN}};
    // A fresh status for each case, so that a fault left by the case before cannot pass for this
    // one.
    for (const auto& c : cases) {
        OutsideFileStatus status;
        EXPECT_EQ(OutsideFileOpen((dir / c.name).c_str(), OUTSIDE_LIST_BOUND, &status), -1)
            << c.name;
        EXPECT_EQ(status.fault, c.fault) << c.name;
    }
    OutsideFileStatus status;
    EXPECT_EQ(OutsideFileStreamChecked((dir / "missing.x").c_str(), 10), nullptr);
    // Checked straight after the open, before another call can change errno.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_STREQ(OutsideFileKindWords((dir / "fifo.x").c_str()), "it is a FIFO, not a file");
    // Nothing appends to growing.x in this test: it is an empty regular file, so null is expected,
    // as it is for a missing name.
    EXPECT_EQ(OutsideFileKindWords((dir / "growing.x").c_str()), nullptr);
    EXPECT_EQ(OutsideFileKindWords((dir / "missing.x").c_str()), nullptr);
}

TEST(OutsideFile, AFileIsReadWholeUpToItsBoundAndSeeksInIt) {
    TempDir dir;
    WriteFile(dir / "ten", "0123456789");
    std::string text;
    OutsideFileStatus status;
    ASSERT_TRUE(OutsideFileRead((dir / "ten").c_str(), 10, &text, &status));
    EXPECT_EQ(text, "0123456789");
    // The bound is inclusive: ten bytes pass with a bound of 10 and are refused with 9.
    EXPECT_FALSE(OutsideFileRead((dir / "ten").c_str(), 9, &text, &status));
    EXPECT_EQ(status.fault, OUTSIDE_TOO_LARGE);
    EXPECT_EQ(status.words, "it is larger than 9 bytes");
    FILE* f = OutsideFileStream((dir / "ten").c_str(), 10, &status);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(f), 10);
    ASSERT_EQ(std::fseek(f, 4, SEEK_SET), 0);
    char b[8] = {};
    // Six of the ten bytes remain after offset 4. The buffer holds eight zeroed bytes, so the text
    // is still terminated for the comparison.
    EXPECT_EQ(std::fread(b, 1, sizeof b, f), 6u);
    EXPECT_STREQ(b, "456789");
    std::fclose(f);
}

TEST(OutsideFile, AStreamEndsAtItsBoundHoweverTheFileGrows) {
    TempDir dir;
    WriteFile(dir / "grows", std::string(100, 'a'));
    FILE* f = OutsideFileStream((dir / "grows").c_str(), 1000, nullptr);
    ASSERT_NE(f, nullptr);
    // The 100 bytes passed the size check at opening, so only a limit kept while reading can end
    // the stream, after 1000 of the 5000 bytes.
    WriteFile(dir / "grows", std::string(5000, 'b')); // grows past the bound once open
    size_t n = 0;
    while (std::fgetc(f) != EOF)
        ++n;
    EXPECT_EQ(n, 1000u);
    std::fclose(f);
}

TEST(OutsideFile, AFolderKeepsItsFilesInsideWhateverTheirLinks) {
    TempDir dir;
    std::filesystem::create_directory(dir / "models");
    WriteFile(dir / "models/inside.iv", "x");
    WriteFile(dir / "outside.iv", "x");
    std::filesystem::create_symlink(dir / "outside.iv", dir / "models/out.iv");
    std::filesystem::create_symlink(dir / "models/inside.iv", dir / "models/in.iv");
    const std::string folder = (dir / "models").string();
    OutsideFileStatus status;
    // A link is not refused for being a link: in.iv points to a file within the folder and must
    // open.
    for (const char* name : {"models/inside.iv", "models/in.iv"}) {
        const int fd = OutsideFileOpen((dir / name).c_str(), 100, &status, folder.c_str());
        EXPECT_GE(fd, 0) << name;
        if (fd >= 0) ::close(fd);
    }
    // One name leaves by a link, the other by "..". Both begin with the folder's own path, so
    // comparing the names as text would let them through.
    for (const char* name : {"models/out.iv", "models/../outside.iv"}) {
        EXPECT_EQ(OutsideFileOpen((dir / name).c_str(), 100, &status, folder.c_str()), -1) << name;
        EXPECT_EQ(status.fault, OUTSIDE_OUT_OF_FOLDER) << name;
        EXPECT_NE(status.words.find("leads out of the folder"), std::string::npos);
    }
}

} // namespace
