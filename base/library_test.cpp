// The setup-file library: paths, confirmations, file operations and ownership.
#include "base/library.h"

#include "base/error.h"
#include "base/message.h"
#include "base/savefile.h"
#include "base/testhome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Copies the built path out of the local buffer before it goes out of scope. The Library_ parts of
// that path stay behind in the globals, so a caller can check them until the next call.
std::string MakePath(const char* d, const char* e, const char* n) {
    char p[LIBRARY_PATH_SIZE];
    return LibraryMakePath(d, e, n, p);
}

TEST(LibraryMakePath, PathRules) {
    // Must exist before the table is filled: the "~/setups" row expects its path under this
    // directory.
    TestHome home;
    std::string base = home.path().string();
    struct {
        const char* d;
        const char* e;
        const char* n;
        std::string path, host, file, extn;
    } cases[] = {
        {"/a/b", "cfg", "default", "/a/b/default.cfg", "", "default", "cfg"},
        {"d", "cfg", "x.cfg", "d/x.cfg", "", "x", "cfg"},
        {"d", "cfg", "x.old", "d/x.old.cfg", "", "x.old", "cfg"},
        {"d", "", "x.old", "d/x.old", "", "x", "old"},
        {"d", "cfg", "a.b.cfg", "d/a.b.cfg", "", "a.b", "cfg"},
        {"d", "cfg", "/tmp/y", "/tmp/y.cfg", "", "y", "cfg"},
        {"d", "cfg", "host:/tmp/y", "host:/tmp/y.cfg", "host", "y", "cfg"},
        {"~/setups", "cfg", "a", base + "/setups/a.cfg", "", "a", "cfg"},
        {"d", "", ".status", "d/.status", "", ".status", ""},
        {"", "", ".status", "/.status", "", ".status", ""},
        {"d", "diff", "dir.v2/take", "dir.v2/take.diff", "", "take", "diff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // Has to come first in each round, since the three checks after it read what this call
        // left in the globals. For "x.old" with "cfg" the file part is "x.old"; with no extension
        // given, the same name splits into "x" and "old".
        EXPECT_EQ(MakePath(c.d, c.e, c.n), c.path);
        EXPECT_EQ(Library_Host, c.host);
        EXPECT_EQ(Library_File, c.file);
        EXPECT_EQ(Library_Extn, c.extn);
    }
    // Reads what the last row left, so that row must stay last. The dot in "dir.v2" is not taken
    // for an extension, and the directory part keeps its closing slash.
    EXPECT_STREQ(Library_Dir, "dir.v2/");
}

TEST(LibraryMakePath, PartsTooLongAreRefused) {
    // Each length is just past what its part can hold with the terminating zero: 1024 for the
    // host, 1026 for the directory once its two slashes are counted, 1025 for the file.
    std::string host(1024, 'h'), dir(1024, 'd'), file(1025, 'f');
    // In n5 every part fits by itself, but 1 + 600 + 1 + 600 characters and ".cfg" make 1206, more
    // than the 1023 a destination can hold, so the error is 374 and not that of a single part.
    std::string n1 = host + ":x", n2 = "/" + dir + "/x", n3 = "/d/" + file;
    std::string n4 = "x." + std::string(21, 'e'),
                n5 = "/" + std::string(600, 'a') + "/" + std::string(600, 'b');
    struct {
        std::string n;
        int number;
    } cases[] = {
        {n1, 370}, {n2, 371}, {n3, 372},
        {n4, 373}, {n5, 374}, {std::string(1023, 'h') + ":/x", 374},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Raised([&] { MakePath("d", "cfg", c.n.c_str()); }), c.number);
    }
    // Twenty characters is the longest extension accepted: "d/x." is 4, and 4 + 20 gives 24.
    EXPECT_EQ(MakePath("d", std::string(20, 'e').c_str(), "x").size(), 24u);
}

// Kept outside the fixture because the library's hooks are plain function pointers, so the lambdas
// put there cannot capture anything.
std::vector<std::string> Shown;
int Answer = 0, Asked = 0, Scans = 0, Alt = 0;

// Stands in for the operator and the layers above the library. A test sets Answer and Alt to
// choose the reply, then reads Asked, Scans and Shown to see what the library did.
class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        Shown.clear();
        // These outlive a single test, so counts from an earlier one would otherwise carry over.
        Answer = Asked = Scans = Alt = 0;
        LibraryOverwriteConfirmAborted = 0;
        MessageHooks.draw = [](const MessageArea&, const char* t, int) { Shown.push_back(t); };
        LibraryHooks = {};
        LibraryHooks.altHeld = [] { return Alt; };
        // The comma counts the question first and then returns Answer as it is at that moment, so
        // a test can change the reply between calls.
        LibraryHooks.confirm = [] { return ++Asked, Answer; };
        LibraryHooks.confirmOnly = [] { return ++Asked, Answer; };
        // Returns the running number of scans in place of a file count, so a first scan gives 1.
        LibraryHooks.scanFiles = [](const char*, const char*) { return ++Scans; };
    }
    void TearDown() override {
        LibraryHooks = {};
        MessageHooks = {};
        // The record may be a local of the test body that has just ended, so the pointer must not
        // last into the next test.
        Library = nullptr;
    }
    TestHome home;
};

TEST_F(LibraryTest, OverwriteConfirmation) {
    std::string path = (home / "take.diff").string();
    EXPECT_EQ(LibraryCheckOverwrite(path.c_str()), 1); // nothing to overwrite: no question
    EXPECT_EQ(Asked, 0);

    WriteFile(path, "old");
    Answer = 1;
    EXPECT_EQ(LibraryCheckOverwrite(path.c_str()), 1);
    // Compares the whole list, which also proves that the call for the missing file showed
    // nothing.
    EXPECT_EQ(Shown, std::vector<std::string>{"take exists : press Confirm to overwrite it"});
    Answer = 0;
    EXPECT_EQ(LibraryCheckOverwrite(path.c_str()), 0);
    EXPECT_EQ(LibraryOverwriteConfirmAborted, 1);
    Alt = 1;
    EXPECT_EQ(LibraryCheckOverwrite(path.c_str()), 1);
    // Still 2, one for each value of Answer: with Alt set the overwrite is allowed without a
    // question.
    EXPECT_EQ(Asked, 2);

    LibraryHooks.confirm = nullptr; // nobody to ask: an existing file is never overwritten
    Alt = 0;
    EXPECT_EQ(LibraryCheckOverwrite(path.c_str()), 0);
}

TEST_F(LibraryTest, NoSaveLandsInTheRootAndAMissingFolderIsMade) {
    // A page whose folder is not set builds "/name.ext"; a name typed with one slash too many
    // "//name.ext": both are refused before anything is asked or written.
    for (const char* path : {"/take.diff", "//take.diff", "///take.diff"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Raised([&] { LibraryCheckOverwrite(path); }), 367);
        EXPECT_EQ(Raised([&] { LibraryPrepareSave("/setups", path); }), 367);
        // The writer returns its error code, whereas the two library calls above raise theirs.
        EXPECT_EQ(SaveFileWhole(path, "x", 1, 0660), EACCES); // the writers refuse it too
    }
    EXPECT_EQ(Asked, 0);
    // The path itself lies in a folder here, so the refusal comes from the empty directory alone.
    EXPECT_EQ(Raised([] { LibraryPrepareSave("", "/x/take.diff"); }), 367);
    const std::string deep = (home / "made/setups/take.diff").string();
    // Raised gives -1 when no error was raised. Two folder levels are missing and both get made,
    // but not the file, so the overwrite check below still finds nothing to ask about.
    EXPECT_EQ(Raised([&] { LibraryPrepareSave(home.path().c_str(), deep.c_str()); }), -1);
    EXPECT_TRUE(std::filesystem::is_directory(home / "made/setups"));
    EXPECT_EQ(LibraryCheckOverwrite(deep.c_str()), 1);
}

// A name typed for a save names a file right in the page's folder, or is refused (error 369): a
// file picked in the list comes by its whole path and stays in the folder.
TEST_F(LibraryTest, ASaveNameStaysInItsFolder) {
    const std::string base = home.path().string();
    struct {
        const char* name;
        bool inFolder;
    } cases[] = {
        {"scene1", true},
        {"scene1.action", true},
        {"a.b", true},
        {"", false},
        {"../scene1", false},
        {"../../etc/passwd", false},
        {"..", false},
        {"sub/scene1", false},
        {"/tmp/scene1", false},
        {"host:scene1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryNameInFolder("~/action", "action", c.name), c.inFolder);
        EXPECT_EQ(Raised([&] { LibraryCheckSaveName("~/action", "action", c.name); }),
                  c.inFolder ? -1 : 369);
    }
    // Neither file is created: the name alone decides. The picked path is absolute while the
    // folder is given with "~", so the two match only once "~" has been expanded.
    const std::string picked = base + "/action/scene1.action", other = base + "/other/scene1";
    EXPECT_TRUE(LibraryNameInFolder("~/action", "action", picked.c_str()));
    EXPECT_FALSE(LibraryNameInFolder("~/action", "action", other.c_str()));
}

TEST_F(LibraryTest, RemovingFilesAndTheirProxies) {
    static std::string dir = home.path().string();
    static char name[LIBRARY_PATH_SIZE];
    // Supplies the directory and extension for the removals below, which pass bare names: "take"
    // becomes take.diff in dir.
    LibraryFileRecord record{name, LIBRARY_PATH_SIZE, 0, LibraryRemoveAll, dir.c_str(), "diff"};
    EXPECT_EQ(LibraryFileSelect(&record), 1);
    EXPECT_EQ(Library, &record);

    WriteFile(home / "take.diff", "setup");
    WriteFile(home / "take.diff.p", "proxy");
    Answer = 0;
    EXPECT_EQ(Raised([] { LibraryRemoveAll("take"); }), 10);
    EXPECT_TRUE(std::filesystem::exists(home / "take.diff"));
    EXPECT_EQ(Shown.back(), "Press Confirm to remove take");
    Answer = 1;
    LibraryRemoveAll("take");
    EXPECT_FALSE(std::filesystem::exists(home / "take.diff"));
    EXPECT_FALSE(std::filesystem::exists(home / "take.diff.p"));
    // Selecting the record counted one scan, so the refused and the confirmed removal add just one
    // between them.
    EXPECT_EQ(Scans, 2);

    WriteFile(home / "other.diff", "setup");
    Alt = 1; // removes without asking; a missing proxy is no error
    LibraryRemoveFile("other.diff");
    EXPECT_FALSE(std::filesystem::exists(home / "other.diff"));
    EXPECT_EQ(Raised([] { LibraryRemoveFile("gone"); }), ENOENT);

    // Only a file of the page's folder goes, however the name is typed or picked.
    std::filesystem::create_directories(home / "sub");
    WriteFile(home / "sub" / "inner.diff", "setup");
    // Lies beside the test home, not in it, so the test deletes it itself at the end.
    WriteFile(home.path().parent_path() / "outside.diff", "setup");
    static const std::string picked = dir + "/listed.diff", elsewhere = dir + "/sub/inner.diff";
    WriteFile(home / "listed.diff", "setup");
    LibraryRemoveFile(picked.c_str());
    EXPECT_FALSE(std::filesystem::exists(home / "listed.diff"));
    // Alt is still set, so no confirmation stands in the way and the name alone causes the
    // refusal. Some of these files do not exist, yet the error is 376 and not ENOENT: the name is
    // judged before the file is looked for.
    for (const char* typed : {"../outside", "sub/inner", "sub/../../outside", elsewhere.c_str(),
                              "/tmp/outside", "host:outside"})
        EXPECT_EQ(Raised([typed] { LibraryRemoveFile(typed); }), 376) << typed;
    EXPECT_TRUE(std::filesystem::exists(home / "sub" / "inner.diff"));
    EXPECT_TRUE(std::filesystem::exists(home.path().parent_path() / "outside.diff"));
    std::filesystem::remove(home.path().parent_path() / "outside.diff");
}

TEST_F(LibraryTest, CopyingAndOwnership) {
    // Large and patterned, so that a short or misplaced copy shows. The values wrap at 256 and
    // include zero bytes, which would cut off a copy that treated the data as text.
    std::string data(200000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    WriteFile(home / "a", data);
    std::string a = (home / "a").string(), b = (home / "b").string();
    EXPECT_EQ(LibraryCopyFile(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(ReadFile(home / "b"), data);
    EXPECT_EQ(LibraryCopyFile((home / "missing").c_str(), b.c_str()), ENOENT);
    EXPECT_EQ(LibraryCopyFile(a.c_str(), (home / "no/dir/b").c_str()), ENOENT);

    // Starts from another mode, so the 0660 found below can only come from the call.
    chmod(b.c_str(), 0600);
    LibrarySetPermissions(b.c_str()); // an ordinary user: the mode is set, the owner kept
    struct stat st;
    ASSERT_EQ(stat(b.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_uid, geteuid());
    // Here 0 means success and 1 a failed step, the reverse of CheckFileExists, where 1 means the
    // file is there.
    EXPECT_EQ(LibrarySetPermissionsQuiet(b.c_str()), 0);
    EXPECT_EQ(LibrarySetPermissionsQuiet((home / "missing").c_str()), 1);
    EXPECT_EQ(Raised([&] { LibrarySetPermissions((home / "missing").c_str()); }), ENOENT);

    EXPECT_EQ(CheckFileExists(a.c_str()), 1);
    EXPECT_EQ(CheckFileExists((home / "missing").c_str()), 0);
    // "a" is a plain file, so a path through it is neither present nor simply missing; such an
    // error is raised instead of being returned as 0.
    EXPECT_EQ(Raised([&] { CheckFileExists((home / "a/below-a-file").c_str()); }), ENOTDIR);
}

} // namespace
