// framepush beside the running program, end to end: numbered image files pushed into a clip
// while zinth runs on the same volume (each frame held once during the push), taken into the
// default library from the Clip library page, loaded onto a reel and exported again from the
// Images page, equal pixel for pixel; the clip across an exit and a restart; a push the program
// never saw before it exited, counted by the map rebuilt at the next start and untouched by an
// import; and a push beside an import of the program's own, neither taking the other's frames.
#include "app/screentest.h"

#include "archive/clipfiles.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>

namespace {

using namespace screentest;
namespace fs = std::filesystem;

constexpr int Frames = 10;

class FramePushOnScreen : public ProgramOnScreen {
protected:
    void SetUp() override {
        ProgramOnScreen::SetUp();
        env.push_back("ZINTH_RUN_DIR=" + (home / "run").string());
    }
    void TearDown() override {
        if (push > 0) {
            kill(push, SIGKILL);
            waitpid(push, nullptr, 0);
        }
        ProgramOnScreen::TearDown();
    }
    std::string Volume() { return (home / "framestore.vol").string(); }
    std::string Fsvol(const std::string& args) {
        std::string line = "cd " + home.path().string() + " && env";
        for (const std::string& e : env)
            line += " '" + e + "'";
        return Shell(line + " " + (testsupport::BinDir() / "fsvol").string() + " " + args +
                     " 2>&1");
    }
    // Frame → reference count (with "s" when the desktop shields it) of the partition's map.
    std::map<int, std::string> Held() {
        const std::string info = Fsvol("info " + Volume());
        std::map<int, std::string> held;
        const size_t at = info.find("held:");
        EXPECT_NE(at, std::string::npos) << info;
        if (at == std::string::npos) return held;
        const std::string line = info.substr(at, info.find('\n', at) - at);
        static const std::regex entry(" ([0-9]+):([0-9]+s?)");
        for (std::sregex_iterator i(line.begin(), line.end(), entry), e; i != e; ++i)
            held[std::stoi((*i)[1])] = (*i)[2];
        return held;
    }
    // Ten different 720x576 pictures, each with its number drawn, as shot_0001.sgi ... in dir:
    // flat colour (runs) around a plasma field (literals), plain or run-length coded.
    void AddFrames(std::vector<std::pair<std::string, fs::path>>* pictures, const fs::path& d,
                   bool rle) {
        fs::create_directories(d);
        for (int i = 1; i <= Frames; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "shot_%04d.sgi", i);
            pictures->push_back(
                {"-size 720x576 xc:'rgb(" + std::to_string(20 * i) + ",80," +
                     std::to_string(250 - 17 * i) + ")' \\( -size 360x288 -seed " +
                     std::to_string(i + (rle ? 50 : 0)) + " plasma: \\) -geometry +" +
                     std::to_string(30 * i) + "+" + std::to_string(20 * i) +
                     " -composite -gravity center -font "
                     "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 160 -fill white "
                     "-annotate 0 " +
                     std::to_string(i) + " -depth 8 -type TrueColor -compress " +
                     (rle ? "RLE" : "None"),
                 "sgi:" + (d / name).string()});
        }
    }
    // Both sets of frames: plain in plain/, run-length coded in rle/.
    void MakeFrames() {
        std::vector<std::pair<std::string, fs::path>> pictures;
        AddFrames(&pictures, plain, false);
        AddFrames(&pictures, rle, true);
        EXPECT_EQ(ReusePictures(pictures), "");
    }
    // Starts framepush in dir (its output in push.out), as the operator would type it.
    void StartPush(const fs::path& dir, const std::string& clip, const std::string& pattern) {
        pushOut = dir / "push.out";
        std::vector<std::string> args = {(testsupport::BinDir() / "framepush").string(), clip,
                                         pattern, "1", std::to_string(Frames)};
        // Everything the child needs is made before the fork: it only changes directory,
        // redirects and runs the program.
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int out = open(pushOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(out, 0) << pushOut;
        push = fork();
        if (push == 0) {
            if (chdir(dir.c_str()) != 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out);
        ASSERT_GT(push, 0);
    }
    int EndPush() {
        int status = 0;
        waitpid(push, &status, 0);
        push = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Starts a push of dir's shot_NNNN.sgi into clip and stops it while it opens file stopAt.
    void StartPushStoppedAt(const fs::path& dir, const std::string& clip, int stopAt) {
        char name[64];
        std::snprintf(name, sizeof name, "shot_%04d.sgi", stopAt);
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, (dir / name).c_str(), IN_OPEN), 0);
        StartPush(dir, clip, "shot_%04d.sgi");
        pollfd opened = {watch, POLLIN, 0};
        const int got = poll(&opened, 1, 30000);
        kill(push, SIGSTOP);
        close(watch);
        ASSERT_EQ(got, 1) << name << " never opened:\n" << testsupport::ReadFile(pushOut);
    }
    static std::map<int, std::string> Map(const std::set<int>& frames) {
        std::map<int, std::string> m;
        for (int f : frames)
            m[f] = "";
        return m;
    }
    // The frames a map holds that another did not.
    static std::map<int, std::string> Added(const std::map<int, std::string>& now,
                                            const std::map<int, std::string>& before) {
        std::map<int, std::string> added;
        for (const auto& [frame, count] : now)
            if (!before.count(frame)) added[frame] = count;
        return added;
    }
    // A whole push, stopped half-way so that the map is seen during it: the frames held before
    // are held as before, each frame written so far is held once, and no clip file is out yet.
    // The new frames, each held once by the clip file.
    std::map<int, std::string> PushWatched(const fs::path& dir, const std::string& clip) {
        const std::map<int, std::string> before = Held();
        const size_t waiting = Published().size();
        StartPushStoppedAt(dir, clip, 6);
        const std::map<int, std::string> during = Held();
        EXPECT_EQ(Published().size(), waiting) << "a clip file before the push ended";
        kill(push, SIGCONT);
        EXPECT_EQ(EndPush(), 0) << testsupport::ReadFile(pushOut);
        for (const auto& [frame, count] : before)
            EXPECT_EQ(during.count(frame) ? during.at(frame) : "", count) << frame;
        const std::map<int, std::string> written = Added(during, before);
        EXPECT_GE(written.size(), 5u);
        EXPECT_LT(written.size(), size_t(Frames));
        for (const auto& [frame, count] : written)
            EXPECT_EQ(count, "1") << "frame " << frame << " during the push";
        const std::map<int, std::string> pushed = Added(Held(), before);
        EXPECT_EQ(pushed.size(), size_t(Frames));
        for (const auto& [frame, count] : pushed)
            EXPECT_EQ(count, "1") << "frame " << frame << " after the push";
        EXPECT_EQ(Published().size(), waiting + 1);
        return pushed;
    }
    fs::path Clips() { return home / "clips/framestore.vol/Main"; }
    std::vector<fs::path> Published() {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(Clips()))
            if (e.path().extension() == ".clipseg") files.push_back(e.path());
        return files;
    }
    // From the Main page: the default library picked on the Clip library page (a waiting clip
    // file is taken in), all its clips loaded onto reel 1; back on the Main page.
    void LoadLibraryOntoReel1() {
        PickDefaultLibrary();
        ChooseReel1();
        PressLogged(290, 930, "[Select all]");
        PressLogged(100, 746, "loaded onto reel 1");
        PressLogged(ExitX, ButtonY, "[Return]");
    }
    // On the Clip library page: a load from the library onto reel 1 begun (the list shows the
    // library, nothing selected).
    void ChooseReel1() {
        PressLogged(100, 792, "[Load from library]");
        PressLogged(640, 432, "load onto reel 1");
    }
    // From the Main page: the clip centred on reel 1 exported from the Images page as
    // images/back.NNNN.sgi and compared with the originals in dir; back on the Main page.
    void ExportAndCompare(const fs::path& dir, const std::string& clip) {
        const std::string done = "frames of clip " + clip + " exported";
        const fs::path images = home / "images";
        fs::create_directories(images);
        for (const auto& e : fs::directory_iterator(images))
            if (e.path().filename().string().rfind("back.", 0) == 0) fs::remove(e.path());
        const size_t before = Count(done);
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 466, "[Clip]");
        Press(320, 792);
        Press(640, 895); // the front clip: the clip centred on the reel
        ASSERT_TRUE(WaitFor(home / ".log", "[Export]", 10)) << testsupport::ReadFile(home / ".log");
        TypeName("back");
        WaitForCount(done, 20, before + 1);
        ASSERT_GT(Count("10 " + done), size_t(0)) << testsupport::ReadFile(home / ".log");
        Settle(); // the files written
        std::vector<std::pair<fs::path, fs::path>> pairs;
        for (int i = 1; i <= Frames; ++i) {
            char a[64], b[64];
            std::snprintf(a, sizeof a, "shot_%04d.sgi", i);
            std::snprintf(b, sizeof b, "back.%04d.sgi", i);
            ASSERT_TRUE(fs::exists(images / b)) << b;
            pairs.push_back({dir / a, images / b});
        }
        for (const std::string& differing : CompareEach(pairs, home.path()))
            EXPECT_EQ(differing, "");
        PressLogged(ExitX, ButtonY, "[Return]"); // the entered name closed the list: to Main
    }
    // The clips waiting in clip files: name → frames.
    std::map<std::string, std::set<int>> Waiting() {
        std::map<std::string, std::set<int>> clips;
        for (const fs::path& file : Published()) {
            VideoSegInfo* info = nullptr;
            EXPECT_EQ(readClipFile(file.c_str(), info), 0) << file;
            if (!info) continue;
            clips[info->name] = std::set<int>(info->frames, info->frames + info->nbFrames);
            deleteVideoSegInfo(info);
        }
        return clips;
    }
    // From the Main page: the default library picked on the Clip library page (its waiting clip
    // files are taken in).
    void PickDefaultLibrary() {
        PressLogged(330, 842, "[Clip library]");
        PressLogged(100, 930, "ClipMgt : library Default");
    }
    // On the Clip library page: only clip selected and loaded onto reel 1. The list is shown as
    // lines (the library at row 0, a blank row, its clips from row 2, 25 pixels apart), each
    // clip's name pressed until the clip is found.
    void LoadOneClipOntoReel1(const std::string& clip) {
        if (Count("ClipMgt : list mode") <= Count("ClipMgt : picture mode"))
            PressLogged(290, 562, "ClipMgt : list mode");
        ChooseReel1();
        bool found = false;
        for (int row = 2; row < 8 && !found; ++row) {
            const int y = 937 - 25 * row;
            PressLogged(600, y, " selected\n");
            found = Count("ClipMgt : " + clip + " selected\n") > 0;
            if (!found) PressLogged(600, y, " cleared\n"); // another clip: unselected again
        }
        ASSERT_TRUE(found) << testsupport::ReadFile(home / ".log");
        PressLogged(100, 746, "loaded onto reel 1");
    }
    // From the Main page: every reel erased, seen as the frame the reels held no longer being
    // held (the confirmation is pressed again if the program missed it).
    void EraseReels(int reelFrame) {
        PressLogged(240, 182, "[Erase reels]");
        // Held by the reel's clip (and shielded, once kept), until the erasure lands.
        const auto held = [&] {
            const std::string count = Held()[reelFrame];
            return count == "1" || count == "1s";
        };
        for (int attempt = 0; attempt < 3 && held(); ++attempt) {
            Press(ConfirmX, ButtonY);
            for (int i = 0; i < 500 && held(); ++i)
                Pause(10);
        }
        EXPECT_FALSE(held()) << testsupport::ReadFile(home / ".log");
    }
    // From the Main page: a numbered sequence of n frames imported onto reel 1 from the Images
    // page as clip imp_, with a push of dir into clip started as the import starts; both are
    // waited for. The program stays on the Images page.
    void ImportBesideAPush(int n, const fs::path& dir, const std::string& clip) {
        const fs::path images = home / "images";
        fs::create_directories(images);
        std::vector<std::pair<std::string, fs::path>> pictures;
        for (int i = 1; i <= n; ++i)
            pictures.push_back(
                {"-size 720x576 -seed " + std::to_string(i) + " plasma: -depth 8 -type TrueColor",
                 images / ("imp_000" + std::to_string(i) + ".sgi")});
        EXPECT_EQ(ReusePictures(pictures), "");
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 682, "[Sequence]");
        Press(110, 792); // Import: logged once the destination is picked
        Press(640, 895); // the destination: the empty reel
        ASSERT_TRUE(WaitFor(home / ".log", "[Import]", 30)) << testsupport::ReadFile(home / ".log");
        Settle(); // the file list is up
        StartPushStoppedAt(dir, clip, 2);
        TypeName("imp_0001"); // the import starts as the name is entered
        kill(push, SIGCONT);
        EXPECT_EQ(EndPush(), 0) << testsupport::ReadFile(pushOut);
        ASSERT_TRUE(WaitFor(home / ".log",
                            std::to_string(n) + " frames imported into clip imp on reel 1", 30))
            << testsupport::ReadFile(home / ".log");
    }
    void ExitProgram(ZinthProcess& z) {
        PressLogged(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        EXPECT_EQ(z.wait(30), 0) << z.out() << z.err();
    }

    pid_t push = -1;
    fs::path pushOut;
    const fs::path plain = home / "plain", rle = home / "rle";
};

// The push while the program runs: each frame is held once during the push and by the clip file
// after it; the default library takes the clip in, and loaded onto a reel and exported from the
// Images page it comes back equal.
TEST_F(FramePushOnScreen, FramesPushedBesideTheProgramAreHeldOnceAndComeBackEqual) {
    MakeFrames();
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PushWatched(plain, "shot");
    LoadLibraryOntoReel1();
    EXPECT_TRUE(Published().empty()); // taken in by the library
    ExportAndCompare(plain, "shot");
    ExitProgram(z);
}

// The pushed clip on the desktop (reel 1) and in the library across an exit and a restart: each
// frame held by both and shielded by the desktop, the clip listed and still equal; a second push,
// run-length coded files, beside the restarted program is held as the first was.
TEST_F(FramePushOnScreen, APushedClipOnTheDesktopComesBackEqualAfterARestart) {
    MakeFrames();
    std::map<int, std::string> shot;
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        shot = PushWatched(plain, "shot");
        LoadLibraryOntoReel1();
        ExitProgram(z);
    }
    fs::remove(home / ".log");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    std::map<int, std::string> held = Held();
    ASSERT_EQ(held.size(), shot.size());
    for (const auto& [frame, count] : shot)
        EXPECT_EQ(held[frame], "2s") << frame;
    const std::string list = Fsvol("segments " + Volume() + " 0");
    EXPECT_NE(list.find("\nshot "), std::string::npos) << list;
    ExportAndCompare(plain, "shot");
    PushWatched(rle, "rle");
    ExitProgram(z);
}

// A push the program never takes in before it exits (run-length coded files), with the clip of
// an earlier push on the desktop and in the library: restarted with empty reels, the rebuilt map
// counts it beside the library's clip; an import of the program's own beside a third push takes
// none of their frames, and the library takes both clip files in, the run-length coded push
// coming back equal.
TEST_F(FramePushOnScreen, APushTheProgramNeverSawIsCountedAndAnImportBesideAPushTakesNoneOfIt) {
    MakeFrames();
    std::map<int, std::string> shot;
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        shot = PushWatched(plain, "shot");
        LoadLibraryOntoReel1();
        PushWatched(rle, "rle");
        ExitProgram(z);
    }
    // Empty reels: the library's clip and the waiting clip file are all the map holds.
    const std::set<int> rleFrames = Waiting()["rle"];
    ASSERT_EQ(rleFrames.size(), size_t(Frames));
    fs::remove(home / ".log");
    ZinthProcess z({"-m", "-r"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    std::map<int, std::string> held = Held();
    EXPECT_EQ(held.size(), shot.size() + rleFrames.size());
    for (int frame : rleFrames)
        EXPECT_EQ(held[frame], "1") << frame;
    for (const auto& [frame, count] : shot)
        EXPECT_EQ(held[frame], "1") << frame;

    // An import of the program's own beside a third push: each frame is taken once.
    constexpr int Imported = 8;
    ImportBesideAPush(Imported, plain, "side");
    const std::set<int> side = Waiting()["side"];
    EXPECT_EQ(side.size(), size_t(Frames));
    held = Held();
    EXPECT_EQ(held.size(), shot.size() + rleFrames.size() + side.size() + Imported);
    for (int frame : side)
        EXPECT_EQ(rleFrames.count(frame), 0u) << frame;
    const std::map<int, std::string> imported =
        Added(Added(Added(held, shot), Map(rleFrames)), Map(side));
    ASSERT_EQ(imported.size(), size_t(Imported));
    // Each frame held once; the import's also shielded by the reels kept once it was told done.
    for (const auto& [frame, count] : held)
        EXPECT_EQ(count, imported.count(frame) ? "1s" : "1") << frame;
    PressLogged(ExitX, ButtonY, "[Return]");

    // The imported clip erased (its frames stay shielded, unreferenced, for an undo); the
    // library takes both clip files in, each of their frames still held once, and the
    // run-length coded push comes back equal.
    EraseReels(imported.begin()->first);
    PickDefaultLibrary();
    EXPECT_TRUE(Published().empty());
    held = Held();
    EXPECT_EQ(Added(held, imported).size(), shot.size() + rleFrames.size() + side.size());
    for (const auto& [frame, count] : held)
        EXPECT_EQ(count, imported.count(frame) ? "0s" : "1") << frame;
    LoadOneClipOntoReel1("rle");
    PressLogged(ExitX, ButtonY, "[Return]");
    ExportAndCompare(rle, "rle");
    ExitProgram(z);
}

} // namespace
