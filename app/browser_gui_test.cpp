// The Images page's file browser as a new operator walks it, driven with XTest: folders typed
// (relative and absolute, with and without the trailing "/") open in the list and the entry goes
// on for the name, the Home and Installation buttons reach those folders, a folder without
// pictures and a path that is not there say so; the export proposes the clip's name, takes a
// typed name with its own frame number and extension as the pattern and writes nothing outside
// the folder chosen; Control-A types at the start of the name, and Escape twice closes the list.
//
// The golden picture testdata/browser_escaped.png is this test's own capture, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

namespace {

using namespace screentest;

class BrowserOnScreen : public ProgramOnScreen {
protected:
    // The list's first slots (names and folders) and the message line, as crop geometry.
    static constexpr const char* List = "820x130+10+100";
    static constexpr const char* MessageLine = "760x44+10+969";
    fs::path input() const { return home / "input"; }
    // Three numbered pictures in the input folder's grad/.
    void MakeGrad() {
        std::vector<std::pair<std::string, fs::path>> pictures;
        for (int i = 1; i <= 3; ++i)
            pictures.push_back(
                {"-size 720x576 -seed " + std::to_string(i) + " plasma: -depth 8 -type TrueColor",
                 input() / "grad" / ("grad_000" + std::to_string(i) + ".sgi")});
        fs::create_directories(input() / "grad");
        ASSERT_EQ(ReusePictures(pictures), "");
    }
    // From the Main page: Images, Sequence, Import and its reel; the file list is up.
    void StartImport() {
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 682, "[Sequence]");
        Press(110, 792); // Import waits for its reel
        Press(640, 895);
        ASSERT_TRUE(WaitFor(home / ".log", "[Import]", 30)) << Log();
        Settle();
    }
    // Files of a folder whose names start with the text given.
    std::vector<std::string> FilesOf(const fs::path& folder, const std::string& start = "") {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().filename().string().rfind(start, 0) == 0)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Export pressed on the Images page, the clip on reel 1 picked: the list is up.
    void StartExport() {
        const size_t before = Count("[Export]");
        Press(320, 792); // Export waits for the clip
        Press(640, 895);
        ASSERT_TRUE(WaitForCount("[Export]", 10, before + 1)) << Log();
        Settle();
    }
    // A name typed into the running entry and Return, the list looked at before and after.
    void TypeAndSee(const std::string& name, const char* what) {
        SCOPED_TRACE(what);
        const Shot before = Capture();
        TypeName(name);
        Settle();
        EXPECT_TRUE(ShownSince(before, List)) << "the list did not change:\n" << Log();
    }
};

TEST_F(BrowserOnScreen, FoldersOpenWhenTypedAndTheExportTakesATypedNumberedName) {
    ASSERT_NO_FATAL_FAILURE(MakeGrad());
    fs::create_directories(input() / "empty");
    // The operator's own home is the input folder, apart from the installation.
    for (std::string& e : env)
        if (e.rfind("HOME=", 0) == 0) e = "HOME=" + input().string();
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();

    ASSERT_NO_FATAL_FAILURE(StartImport());
    ASSERT_TRUE(Drawn(10, 440, 760, 44)) << "the name's field";
    // From the images folder: a relative folder, then one within it with the trailing "/".
    TypeAndSee("../input", "relative folder");
    ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the first folder of input";
    TypeAndSee("grad/", "folder with its slash");
    EXPECT_EQ(Count("No frame number"), 0u) << Log();
    // The entry went on in the folder now shown: the first file's name imports the sequence.
    TypeName("grad_0001");
    ASSERT_TRUE(WaitFor(home / ".log", "3 frames imported into clip grad on reel 1", 20)) << Log();
    Settle();

    // Home and Installation from the list, and an absolute folder typed.
    PressLogged(320, 466, "[Clip]");
    StartExport();
    for (const auto& [x, line] : {std::pair{1050, "[Installation]"}, std::pair{900, "[Home]"}}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(Drawn(x - 50, 520, 100, 44));
        const Shot before = Capture();
        PressLogged(x, 542, line);
        Settle();
        EXPECT_TRUE(ShownSince(before, List)) << Log();
    }
    // The home is the input folder: its "empty" folder holds no pictures and says so.
    const Shot saying = Capture();
    TypeAndSee("empty", "a folder without pictures");
    EXPECT_TRUE(ShownSince(saying, MessageLine)) << "no message";
    testsupport::WritePicture(*Capture(), "/tmp/browser_empty.png");
    TypeAndSee((input() / "grad").string(), "absolute folder");

    // The name proposed is the clip's: Return alone exports under it.
    Xdotool(" key Return");
    ASSERT_TRUE(WaitFor(home / ".log", "3 frames of clip grad exported", 20)) << Log();
    Settle();
    EXPECT_EQ(FilesOf(input() / "grad", "grad."),
              (std::vector<std::string>{"grad.0001.sgi", "grad.0002.sgi", "grad.0003.sgi"}));

    // A name typed over the proposed one replaces it: not "gradtyped".
    StartExport();
    Xdotool(" type --delay 4 typed");
    Xdotool(" key Return");
    EXPECT_TRUE(WaitUntil([&] { return FilesOf(input() / "grad", "typed.").size() == 3; }))
        << Log();
    Settle();
    EXPECT_EQ(FilesOf(input() / "grad", "typed."),
              (std::vector<std::string>{"typed.0001.sgi", "typed.0002.sgi", "typed.0003.sgi"}));
    EXPECT_TRUE(FilesOf(input() / "grad", "gradtyped").empty());

    // A typed name with its frame number and extension, its start typed after Control-A.
    StartExport();
    std::string rubOut = " key --delay 2";
    for (int i = 0; i < 12; ++i)
        rubOut += " BackSpace";
    Xdotool(rubOut);
    Xdotool(" type --delay 4 exp.0001.sgi");
    Xdotool(" key ctrl+a");
    Xdotool(" type --delay 4 grad");
    Xdotool(" key Return");
    ASSERT_TRUE(WaitFor(home / ".log", "3 frames of clip grad exported as", 20)) << Log();
    Settle();
    EXPECT_EQ(
        FilesOf(input() / "grad", "gradexp"),
        (std::vector<std::string>{"gradexp.0001.sgi", "gradexp.0002.sgi", "gradexp.0003.sgi"}));

    // Bad input: a name climbing out of the folder shown, a folder that is not there. Each says
    // so and nothing is written outside the folder shown.
    struct {
        const char* typed;
        const char* said;
    } bad[] = {
        {"../escaped.0001.sgi", "stays in its folder"},
        {"nowhere/grad", "No such file or folder"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.typed);
        StartExport();
        TypeName(b.typed);
        EXPECT_TRUE(WaitFor(home / ".log", b.said, 10)) << Log();
        Settle();
        PressLogged(ExitX, ButtonY, "[Return]"); // the list stays up after the error
    }
    EXPECT_EQ(FilesOf(input(), "escaped"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(input() / "grad" / "nowhere"));
    const size_t imports = Count("[Import]");
    Press(110, 792); // Import waits for its reel
    Press(640, 895);
    ASSERT_TRUE(WaitForCount("[Import]", 10, imports + 1)) << Log();
    Settle();
    TypeName((input() / "nowhere" / "grad").string());
    EXPECT_TRUE(WaitFor(home / ".log", "No such file or folder", 10)) << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");

    // Escape rubs the name out, a second Escape closes the list: the Images page again, nothing
    // exported.
    StartExport();
    const size_t exported = Count(" exported");
    Xdotool(" key Escape");
    Settle();
    Xdotool(" key Escape");
    Settle();
    ExpectPage("app", "browser_escaped.png");
    EXPECT_EQ(Count(" exported"), exported);
    PressLogged(ExitX, ButtonY, "[Return]");
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

// Cancel with a name half typed gives the entry up and closes the list, as a second Escape
// does: the Images page is back, and Import opens a list whose entry takes the name typed
// (Cancel used to leave the list up with no entry, every key ignored).
TEST_F(BrowserOnScreen, CancelClosesTheListAndTheNextOneTakesATypedName) {
    ASSERT_NO_FATAL_FAILURE(MakeGrad());
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(StartImport());
    ASSERT_TRUE(WaitUntil([&] { return Listed().text; })) << "no entry open:\n" << Log();
    Xdotool(" type --delay 4 gra");
    Settle();
    ASSERT_TRUE(Drawn(920, 440, 120, 44)) << "Cancel";
    PressLogged(980, 462, "[Cancel]");
    Settle();
    EXPECT_TRUE(WaitUntil([&] {
        const soak::DrawnList list = Listed();
        return !list.text && !list.Find("KeyboardInput");
    })) << "the list stayed up:\n" << Log();
    ASSERT_TRUE(Drawn(10, 770, 120, 44)) << "the Images page's Import";
    // The next list takes what is typed.
    Press(110, 792);
    Press(640, 895);
    ASSERT_TRUE(WaitForCount("[Import]", 30, 2)) << Log();
    Settle();
    TypeName((input() / "grad").string()); // the folder opens, the entry goes on
    Settle();
    TypeName("grad_0001");
    ASSERT_TRUE(WaitFor(home / ".log", "3 frames imported into clip grad on reel 1", 20)) << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]");
    ExitFromMain(z);
}

// In a list where one place shows a folder or a file, the first file stands in the place after
// the last folder ("../" here): pressed there, the whole sequence is imported from its first
// frame, and the press held on while the frames are read does not stop the import.
TEST_F(BrowserOnScreen, TheFirstFileStandsAfterTheFoldersAndIsPressed) {
    ASSERT_NO_FATAL_FAILURE(MakeGrad());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(StartImport());
    TypeAndSee(input().string() + "/grad/", "the sequence's folder");
    ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the parent folder's place";
    ASSERT_TRUE(Drawn(10, 814, 400, 36)) << "the first file's place";
    Xdotool(Move(210, 832) + " mousedown 1 sleep 0.6 mouseup 1");
    ASSERT_TRUE(WaitFor(home / ".log", "3 frames imported into clip grad on reel 1", 20)) << Log();
    EXPECT_EQ(Count("interrupted by the pen"), 0u) << Log();
}

} // namespace
