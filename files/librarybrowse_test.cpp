// The file browser's scan, iterators and pages, and walking into a directory from the list.
#include "files/librarybrowse.h"

#include "base/library.h"
#include "base/testhome.h"
#include "menu/keyboard.h"
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (int i = 0; i < LibraryTotalFiles; ++i)
        v.push_back(FileNames[i].name);
    return v;
}

class Browser : public testing::Test {
protected:
    void SetUp() override {
        char here[1024];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        cwd = here;
        for (const char* f : {"b.cfg", "A.cfg", "notes.txt", ".cfg", "b.cfg.old", "Ab.CFG"})
            testsupport::WriteFile(home / f, "x");
        fs::create_directories(home / "sub");
        LibraryFilterActive = 0;
        LibraryFilter[0] = '\0';
    }
    void TearDown() override {
        if (chdir(cwd.c_str()) != 0) ADD_FAILURE();
        LibraryFilterActive = 0;
        LibraryFilter[0] = '\0';
        Library = nullptr;
    }
    TestHome home;
    std::string cwd;
};

TEST_F(Browser, ScanListsDirectoriesFirstThenTheFilesOfTheExtension) {
    EXPECT_EQ(LibraryScanFiles(home.path().c_str(), "cfg"), 2);
    // ".." and "sub" first (with "bin" and "cfg" of the test installation), capitals first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"../", "bin/", "cfg/", "sub/", "A.cfg", "b.cfg"}));
    EXPECT_EQ(LibraryTotalDirectories, 4);
    EXPECT_EQ(std::string(CurrentDirectory), home.path().string());
    char here[1024];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(std::string(here), fs::canonical(home.path()).string()); // the scan's own directory

    // No extension: every file but the hidden ".cfg"; the filter looks at the name without the
    // extension.
    EXPECT_EQ(LibraryScanFiles(home.path().c_str(), ""), 5);
    const std::vector<std::string> listed = Names();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ".cfg"), 0);
    std::snprintf(LibraryFilter, sizeof LibraryFilter, "b");
    LibraryFilterActive = 1;
    EXPECT_EQ(LibraryScanFiles(home.path().c_str(), "cfg"), 1);
    EXPECT_EQ(Names().back(), "b.cfg");
    EXPECT_EQ(LibraryTotalDirectories, 4); // directories are always listed
}

TEST_F(Browser, IteratorsWalkFilesAndDirectoriesApart) {
    LibraryScanFiles(home.path().c_str(), "cfg");
    LibraryRewind();
    EXPECT_STREQ(LibraryNextFile()->name, "A.cfg"); // from -1 the first
    EXPECT_STREQ(LibraryNextEntry()->name, "b.cfg");
    EXPECT_EQ(LibraryNextFile(), nullptr);
    EXPECT_STREQ(LibraryFirstFile()->name, "A.cfg");
    EXPECT_STREQ(LibraryFirstDirectory()->name, "../");
    EXPECT_STREQ(LibraryNextDirectory()->name, "bin/");

    fs::path only = home / "sub";
    fs::create_directories(only / "deeper");
    EXPECT_EQ(LibraryScanFiles(only.c_str(), "cfg"), 0);
    EXPECT_EQ(LibraryFirstFile(), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"../", "deeper/"}));

    fs::path missing = home / "nowhere";
    EXPECT_EQ(Raised([&] { LibraryScanFiles(missing.c_str(), "cfg"); }), ENOENT);
}

TEST_F(Browser, PagesCountEveryEntry) {
    for (int i = 0; i < 30; ++i)
        testsupport::WriteFile(home / ("f" + std::to_string(100 + i) + ".cfg"), "x");
    LibraryScanFiles(home.path().c_str(), "cfg"); // 4 directories and 32 files
    MaxDisplayedFiles = 12;
    struct {
        int step, from, to;
    } cases[] = {{1, 0, 2}, {3, 2, 2}, {2, 2, 1}, {2, 0, 0}, {3, 0, 1}, {0, 2, 0}};
    for (const auto& c : cases) {
        LibraryPageNumber = int16_t(c.from);
        LibraryPage(c.step);
        EXPECT_EQ(LibraryPageNumber, c.to) << c.step << " from " << c.from;
    }
    // A new directory starts again at the first page.
    LibraryPageNumber = 2;
    LibraryScanFiles((home / "sub").c_str(), "cfg");
    EXPECT_EQ(LibraryPageNumber, 0);
    EXPECT_EQ(MaxDisplayedFiles, -1);
}

TEST_F(Browser, ATypedFolderOpensAsTheRecordsDirectoryAndTheEntryGoesOn) {
    fs::create_directories(home / "sub" / "deeper");
    testsupport::WriteFile(home / "sub" / "deeper" / "k.cfg", "x");
    char directory[1024], name[1024] = "";
    LibraryFileRecord record = {name, sizeof name, 0, nullptr, directory, "cfg"};
    Library = &record;
    const std::string top = fs::canonical(home.path()).string();
    const std::string deeper = top + "/sub/deeper";
    // Relative from the folder shown, with or without the trailing "/", absolute, and "~" for
    // the installation directory; a file or a name that is not there is not a folder.
    struct {
        std::string from, typed;
        bool opened;
        std::string now; // the record's directory afterwards
    } cases[] = {
        {top, "sub/deeper", true, deeper},
        {top, "sub/deeper/", true, deeper},
        {deeper, "../..", true, top},
        {top, "sub/deeper/k.cfg", false, top},
        {top, "nowhere", false, top},
        {top, deeper, true, deeper},
        {deeper, "~", true, fs::canonical(BaseDirectory).string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::snprintf(directory, sizeof directory, "%s", c.from.c_str());
        std::snprintf(name, sizeof name, "%s", c.typed.c_str());
        KeyboardKeepEntry = 0;
        EXPECT_EQ(LibraryOpenTypedFolder(name), c.opened);
        EXPECT_EQ(std::string(directory), c.now);
        EXPECT_EQ(KeyboardKeepEntry, c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_STREQ(name, ""); // the name is typed next
            EXPECT_EQ(std::string(CurrentDirectory), c.now);
        }
    }
    KeyboardKeepEntry = 0;
    LibraryOpenTypedFolder("sub/deeper");
    EXPECT_EQ(Names(), (std::vector<std::string>{"../", "k.cfg"}));
}

} // namespace
