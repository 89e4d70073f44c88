// Screen tests of the whole program: a private Xvfb, a fresh copy of the shipped installation
// directory, presses in the program's coordinates (origin bottom left) that wait for the log,
// captures of the window and waiting for log lines. Presses, keys and captures go through the
// test's own connection to its server (testsupport::ScreenSession): no process per press, and a
// capture is a picture in memory, read again only once the server reports drawing in the window.
#pragma once

#include "app/apprun.h"

#include "testsupport/peerprocess.h"
#include "testsupport/screencapture.h"
#include "testsupport/screensession.h"
#include "testsupport/soak/drawnlist.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sched.h>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace screentest {

namespace fs = std::filesystem;
using testsupport::Shot;

// How often the waits below look again: short, so that a test goes on as soon as the program
// has done what it waits for.
constexpr std::chrono::milliseconds Poll{5};

inline bool WaitFor(const fs::path& file, const std::string& text, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (fs::exists(file) && testsupport::ReadFile(file).find(text) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(Poll);
    }
}

// Whether the process in /proc/<pid> is a zinth whose environment holds the entry given.
inline bool IsProgramOf(const fs::path& proc, const std::string& entry) {
    std::ifstream comm(proc / "comm");
    std::string command;
    if (!std::getline(comm, command) || command != "zinth") return false;
    std::ifstream environ(proc / "environ");
    for (std::string e; std::getline(environ, e, '\0');)
        if (e == entry) return true;
    return false;
}

// The zinth started for this home (its environment names it), or -1 when none runs. The one found
// last is looked at first: a test asks on every wait, and a walk through /proc costs a few
// hundred files.
inline int ProgramPid(const fs::path& home) {
    static thread_local std::pair<std::string, int> last{"", -1};
    const std::string want = "ZINTH_HOME=" + home.string();
    if (last.first == want && last.second > 0 &&
        IsProgramOf("/proc/" + std::to_string(last.second), want))
        return last.second;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (IsProgramOf(e.path(), want)) {
            last = {want, std::stoi(name)};
            return last.second;
        }
    }
    return -1;
}

// One look at a program: the processor time of all its threads so far (ns), and whether its main
// thread is asleep in the main loop's rest between two polls (the nanosleep under usleep); false
// when the program is gone.
inline bool LookAtProgram(int pid, uint64_t* ns, bool* resting) {
    return testsupport::LookAtProcess(pid, ns, resting);
}

// Waits until the program of this home is idle: back in its main loop with nothing to do, which
// is when it has finished with the presses and keys it was given (pages drawn, files written).
// Idle is a stretch of at least 30 ms (ten looks) in which the main thread was found resting
// between two polls in four looks or more and all the program's threads together used under
// half a processor. A program waiting for a processor on a loaded machine is not resting, and
// one that waits inside a press for the next press (a confirmation, a pick) polls without rest:
// neither is taken for idle. True when idle or gone; false when still busy after the time given.
inline bool WaitForIdle(const fs::path& home, int seconds = 20) {
    const int pid = ProgramPid(home);
    if (pid < 0) return true;
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::seconds(seconds);
    struct Look {
        clock::time_point at;
        uint64_t ns;
        bool resting;
    };
    std::vector<Look> looks;
    for (;;) {
        Look l{clock::now(), 0, false};
        if (!LookAtProgram(pid, &l.ns, &l.resting)) return true;
        looks.push_back(l);
        // The stretch is the last ten looks or more, as many as make 30 ms: ten looks 3 ms
        // apart on a quiet machine span a little under 30 ms, and a window of ten alone would
        // never be found idle there.
        auto nanos = [](clock::duration d) {
            return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
        };
        while (looks.size() > 10 && nanos(looks.back().at - looks[1].at) >= 30e6)
            looks.erase(looks.begin());
        if (looks.size() >= 10) {
            const double span = nanos(looks.back().at - looks.front().at);
            int resting = 0;
            for (const Look& k : looks)
                resting += k.resting;
            if (span >= 30e6 && resting >= 4 &&
                double(looks.back().ns - looks.front().ns) < 0.5 * span)
                return true;
        }
        if (clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

// The configured outline and AFM directories of a fresh home, filled as scripts/run fills them:
// links to the reference fonts that scripts/fonts makes once per user (under a lock, for tests
// running side by side); nothing when the URW base fonts are not installed.
inline void InstallFonts(const fs::path& home) {
    if (!fs::exists("/usr/share/fonts/type1/urw-base35") || fs::exists(home / "fonts/outline"))
        return;
    const fs::path cache =
        fs::temp_directory_path() / ("zinth-reference-fonts-" + std::to_string(getuid()));
    const fs::path made = cache / ".made";
    if (!fs::exists(made)) {
        const std::string c = "mkdir -p '" + cache.string() + "' && flock '" + cache.string() +
                              ".lock' sh -c \"test -e '" + made.string() + "' || { '" +
                              (testsupport::SourceDir() / "scripts/fonts").string() + "' '" +
                              cache.string() + "' && touch '" + made.string() +
                              "'; }\" >/dev/null 2>&1";
        std::system(c.c_str());
    }
    if (!fs::exists(made)) return;
    fs::create_directories(home / "fonts");
    std::error_code ec;
    fs::create_directory_symlink(cache / "outline", home / "fonts/outline", ec);
    fs::create_directory_symlink(cache / "afm", home / "fonts/afm", ec);
}

// The processors this test may use (its affinity: two when pinned to two).
inline int Processors() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
}

// ImageMagick command lines that make several pictures: each entry is one picture's convert
// arguments (shell syntax, as its own command line would take them) and the file it is written
// to. The pictures are exactly those of separate commands (each one's settings stay inside its
// parentheses), made by one process a processor, to run side by side (ShellEach): a process a
// picture was much of a test's own time, and one process for all of them leaves a processor idle.
// processes, when given, is the most processes to use.
inline std::vector<std::string>
ConvertCommands(const std::vector<std::pair<std::string, fs::path>>& pictures, int processes = 0) {
    const size_t n = std::min(pictures.size(), size_t(processes > 0 ? processes : Processors()));
    std::vector<std::string> lines(n, "/usr/bin/convert -respect-parentheses");
    for (size_t i = 0; i < pictures.size(); ++i)
        lines[i % n] +=
            " \\( " + pictures[i].first + " -write '" + pictures[i].second.string() + "' \\)";
    for (std::string& line : lines)
        line += " null: 2>&1";
    return lines;
}

// The pictures made (ConvertCommands); what ImageMagick said when one could not be, else "".
inline std::string MakePictures(const std::vector<std::pair<std::string, fs::path>>& pictures,
                                int processes = 0) {
    std::string failed;
    for (const ShellResult& r : ShellEach(ConvertCommands(pictures, processes)))
        if (r.status != 0) failed += r.out.empty() ? "convert failed\n" : r.out;
    return failed;
}

// The pictures MakePictures makes, taken from those it made before for the same arguments and
// kind of file when it can (kept per user in the temporary directory, as the reference fonts are,
// under the convert program's identity: another ImageMagick makes them afresh). The same plasma
// frames are the input of a dozen screen tests, and making them was a good part of each one's
// processor time. What ImageMagick said when one could not be made, else "".
inline std::string ReusePictures(const std::vector<std::pair<std::string, fs::path>>& pictures,
                                 int processes = 0) {
    static const std::string identity = [] {
        std::error_code ec;
        const fs::path convert = fs::canonical("/usr/bin/convert", ec);
        if (ec) return std::string();
        const auto size = fs::file_size(convert, ec);
        const auto time = fs::last_write_time(convert, ec).time_since_epoch().count();
        return convert.string() + " " + std::to_string(size) + " " + std::to_string(time);
    }();
    const fs::path cache =
        fs::temp_directory_path() / ("zinth-pictures-" + std::to_string(getuid()));
    std::error_code ec;
    fs::create_directories(cache, ec);
    // Each picture's place in the cache: its arguments and kind of file, hashed (FNV-1a).
    auto kept = [&](const std::pair<std::string, fs::path>& p) {
        uint64_t h = 1469598103934665603ull;
        for (const char c : identity + "\n" + p.first + "\n" + p.second.extension().string())
            h = (h ^ uint8_t(c)) * 1099511628211ull;
        char name[40];
        std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
        return cache / (name + p.second.extension().string());
    };
    std::vector<std::pair<std::string, fs::path>> missing;
    for (const auto& p : pictures)
        if (identity.empty() || ec ||
            !fs::copy_file(kept(p), p.second, fs::copy_options::overwrite_existing, ec)) {
            ec.clear();
            missing.push_back(p);
        }
    const std::string failed = MakePictures(missing, processes);
    if (!identity.empty())
        for (const auto& p : missing) {
            // Written beside its place and renamed into it: a test reading it meanwhile finds
            // the whole picture or none.
            const fs::path file = kept(p), part = file.string() + "." + std::to_string(getpid());
            if (fs::copy_file(p.second, part, fs::copy_options::overwrite_existing, ec))
                fs::rename(part, file, ec);
            if (ec) fs::remove(part, ec);
        }
    return failed;
}

// Pairs of image files compared pixel for pixel as ImageMagick reads them (size and every sample
// of red, green, blue and alpha at 16 bits: what `compare -metric AE` counts), decoded by one
// process a processor (at most processes, when given) in scratch: for each pair, "" when equal,
// else what differs.
inline std::vector<std::string> CompareEach(const std::vector<std::pair<fs::path, fs::path>>& pairs,
                                            const fs::path& scratch, int processes = 0) {
    std::vector<std::string> found(pairs.size());
    const fs::path dir = scratch / "compared";
    fs::remove_all(dir);
    // A missing file fails its own pair, not the decoding of the others.
    std::vector<size_t> read;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [a, b] = pairs[i];
        found[i] = a.filename().string() + " against " + b.filename().string() + ": ";
        if (!fs::exists(a) || !fs::exists(b))
            found[i] += "missing";
        else
            read.push_back(i);
    }
    // Pair k of the read ones goes to process k % n, as its (k / n)th pair.
    const size_t n = std::min(read.size(), size_t(processes > 0 ? processes : Processors()));
    std::vector<std::string> lines;
    for (size_t p = 0; p < n; ++p) {
        const fs::path part = dir / std::to_string(p);
        fs::create_directories(part);
        std::string line = "/usr/bin/convert";
        for (size_t k = p; k < read.size(); k += n)
            line +=
                " '" + pairs[read[k]].first.string() + "' '" + pairs[read[k]].second.string() + "'";
        lines.push_back(line + " -format '%w %h\\n' -write 'info:" + (part / "sizes").string() +
                        "' -depth 16 +adjoin 'rgba:" + (part / "%d.rgba").string() + "' 2>&1");
    }
    const std::vector<ShellResult> decoded = ShellEach(lines);
    for (size_t p = 0; p < n; ++p) {
        const fs::path part = dir / std::to_string(p);
        std::istringstream sizes(fs::exists(part / "sizes") ? testsupport::ReadFile(part / "sizes")
                                                            : "");
        std::vector<std::string> size;
        for (std::string l; std::getline(sizes, l);)
            size.push_back(l);
        const size_t pairsHere = (read.size() - p + n - 1) / n;
        for (size_t k = p, j = 0; k < read.size(); k += n, ++j) {
            std::string& what = found[read[k]];
            if (decoded[p].status != 0 || size.size() != 2 * pairsHere) {
                what += "not read: " + decoded[p].out;
                continue;
            }
            if (size[2 * j] != size[2 * j + 1]) {
                what += "sizes " + size[2 * j] + " and " + size[2 * j + 1];
                continue;
            }
            const std::string a = testsupport::ReadFile(part / (std::to_string(2 * j) + ".rgba"));
            const std::string b =
                testsupport::ReadFile(part / (std::to_string(2 * j + 1) + ".rgba"));
            size_t differing = 0;
            for (size_t at = 0; at + 8 <= a.size() && at + 8 <= b.size(); at += 8)
                differing += a.compare(at, 8, b, at, 8) != 0;
            if (differing || a.size() != b.size() || a.empty())
                what += std::to_string(differing) + " pixels differ";
            else
                what.clear();
        }
    }
    fs::remove_all(dir);
    return found;
}

inline std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

inline void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr int ExitX = 1210, ConfirmX = 1080, ButtonY = 32;
// The numeric keypad beside a viewer: the columns of keys 1-3 (and 4-6, 7-9), the rows of 0, 1-3,
// 4-6 and 7-9, and Enter.
constexpr int KeyX[3] = {942, 1034, 1126};
constexpr int KeyY[4] = {636, 578, 520, 462};
constexpr int EnterX = 1218, EnterY = 404;

class ProgramOnScreen : public testing::Test {
protected:
    // The screen is 1280x1024 unless a test's fixture asks for another size ("1920x1200").
    explicit ProgramOnScreen(const std::string& size = "1280x1024")
        : screen(size), screenHeight(std::atoi(size.substr(size.find('x') + 1).c_str())) {}
    void SetUp() override {
        ASSERT_FALSE(screen.display().empty()) << "no private X server";
        fs::copy(testsupport::HomeSourceDir(), home.path(), fs::copy_options::recursive);
        InstallFonts(home.path());
        // Each pointer action waits until the program has read the pointer since the last one,
        // and reaches it in its rest between two polls of its main loop or of a page's own loop
        // (its main thread asleep in nanosleep or clock_nanosleep).
        session.PaceByPointerReads([this] {
            static const std::string asleep[] = {std::to_string(SYS_nanosleep),
                                                 std::to_string(SYS_clock_nanosleep)};
            const int pid = ProgramPid(home.path());
            std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
            std::string number;
            return pid < 0 || !(call >> number) || number == asleep[0] || number == asleep[1];
        });
        // The run directory (the framestore's shared arenas) is the test's own too, so that
        // tests running side by side share nothing but the machine.
        env = {"ZINTH_HOME=" + home.path().string(),
               "DISPLAY=" + screen.display(),
               "ZINTH_NO_REALTIME=1",
               "PATH=/usr/bin:/bin",
               "HOME=" + home.path().string(),
               "ZINTH_RUN_DIR=" + (home / "run").string()};
    }
    // Presses and releases the mouse at a screen position given in the program's coordinates
    // (origin bottom left). The program takes its presses from the X server's button events, in
    // order and each where it happened: the button is held until the program has seen the press
    // (its pick line reaches the log, or it has read the pointer a few times with the button
    // down), for at most half a second, and released at once (a button held on is taken again by
    // some items); the next press or key queues behind it. What the press changes is waited for
    // by the caller (a log line, a file).
    static constexpr long kSeenReads = 6;
    // *delivered, when asked, is the moment the button went down at the server.
    void Press(int x, int y, std::chrono::steady_clock::time_point* delivered = nullptr) {
        auto logSize = [&] {
            std::error_code ec;
            auto n = fs::file_size(home / ".log", ec);
            return ec ? 0 : n;
        };
        auto before = logSize();
        Xdotool(" mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y) +
                " mousedown 1");
        if (delivered) *delivered = std::chrono::steady_clock::now();
        // A press that logs nothing has been seen once the program has read the pointer a few
        // times with the button down (it polls on, past the press).
        const long reads = session.PointerReads();
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (logSize() == before && std::chrono::steady_clock::now() < until &&
               (reads < 0 || session.PointerReads() < reads + kSeenReads))
            std::this_thread::sleep_for(Poll);
        Xdotool(" mouseup 1");
    }
    // A value typed on the keypad for the item at (x, y), whose title is logged on the press.
    void TypeValue(int x, int y, const std::string& logged, const std::string& value) {
        PressLogged(x, y, logged);
        Settle();
        Xdotool(" type --delay 4 " + value);
        Xdotool(" key Return");
        Settle();
    }
    // Waits until the program has done what it was given and is idle again (WaitForIdle): before
    // a capture, typed keys or a look at its files. Not for a program waiting inside a press for
    // the next one (it never rests): the wait then gives up after the time given.
    void Settle(int seconds = 20) {
        EXPECT_TRUE(WaitForIdle(home.path(), seconds)) << "the program stayed busy:\n" << Log();
    }
    // What the operator sees: the program's top-level window with its GL window and overlay, as
    // a picture in memory (testsupport::WritePicture makes a file of it).
    Shot Capture() {
        Shot shot = session.Look();
        EXPECT_TRUE(shot) << "no window to capture";
        ++captures;
        return shot;
    }
    // A capture as a PNG file in the home, for a look by a program outside (ImageMagick).
    fs::path CaptureFile() {
        const fs::path file = home / ("capture" + std::to_string(captures + 1) + ".png");
        const Shot shot = Capture();
        EXPECT_TRUE(shot && testsupport::WritePicture(*shot, file)) << "cannot write " << file;
        return file;
    }
    // The standard the program starts with ("PAL", "NTSC"), written into the home's
    // configuration.
    void UseStandard(const std::string& standard) {
        const fs::path cfg = home / "cfg/default.cfg";
        std::string text = testsupport::ReadFile(cfg);
        const size_t at = text.find("\nStandard PAL");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 13, "\nStandard " + standard);
        std::ofstream(cfg) << text;
    }
    // From the Main page: SMPTE bars at 100 % with a 1 kHz tone, count frames, made on the
    // Processing page onto the first reel; back on the Main page.
    void MakeBarsWithTone(int count = 10) {
        PressLogged(330, 892, "[Effects]");
        PressLogged(480, 562, "[Processing]");
        Settle();
        for (const char* title :
             {"[Mono noise]", "[Colour noise]", "[SMPTE bars 75]", "[SMPTE bars 100]"})
            PressLogged(255, 672, title);
        for (const char* title : {"[60 Hz]", "[400 Hz]", "[1 kHz]"})
            PressLogged(585, 672, title);
        TypeValue(425, 672, "[Count 1]", std::to_string(count));
        Press(85, 672);
        Press(640, 265);
        ASSERT_TRUE(WaitForCount("COLOR FRAME : " + std::to_string(count) +
                                     " frames processed into clip SMPTE bars 100 on reel 1",
                                 30 + count / 2))
            << Log();
        PressLogged(ExitX, ButtonY, "[Return]");
    }
    // The page on the screen matches its golden picture testdata/<name> beside the test (made
    // with ZINTH_WRITE_GOLDEN=1 and checked by eye).
    // The X server may show a page later than the program finished drawing it (a loaded
    // machine): the screen is looked at again for a few seconds before it is found wrong.
    void ExpectPage(const std::string& folder, const std::string& name) {
        const fs::path golden = testsupport::SourceDir() / folder / "testdata" / name;
        Shot shot = Capture();
        if (!std::getenv("ZINTH_WRITE_GOLDEN"))
            WaitUntil([&] { return testsupport::LooksLike(shot = Capture(), golden); }, 10);
        EXPECT_TRUE(testsupport::MatchesGolden(shot, golden));
    }
    // The frames the partition holds while the program runs, read back with fsvol beside it:
    // each frame's entry of the volume's list ("number:references") and its picture's SHA-256.
    std::vector<std::pair<std::string, std::string>> HeldFrames() {
        std::string fsvol = "cd " + home.path().string() + " && env";
        for (const std::string& e : env)
            fsvol += " '" + e + "'";
        fsvol += " " + (testsupport::BinDir() / "fsvol").string() + " ";
        const std::string volume = (home / "framestore.vol").string();
        const std::string info = Shell(fsvol + "info " + volume + " 2>&1");
        std::vector<std::pair<std::string, std::string>> frames;
        const size_t at = info.find("held:");
        EXPECT_NE(at, std::string::npos) << info;
        if (at == std::string::npos) return frames;
        std::istringstream held(info.substr(at + 5, info.find('\n', at) - at - 5));
        std::string entry;
        while (held >> entry) {
            const std::string frame = entry.substr(0, entry.find(':'));
            const fs::path file = home / ("held" + frame + ".raw");
            int status = 0;
            const std::string out = Shell(
                fsvol + "read " + volume + " 0 " + frame + " " + file.string() + " 2>&1", &status);
            EXPECT_EQ(status, 0) << out;
            const std::string sum = Shell("sha256sum " + file.string());
            frames.emplace_back(entry, sum.substr(0, sum.find(' ')));
        }
        return frames;
    }
    // The frames held match the golden list testdata/<name> beside the test: a line a frame
    // with its number, its references and its picture's SHA-256 (ZINTH_WRITE_GOLDEN=1 writes
    // the list).
    void ExpectHeldFrames(const std::string& folder, const std::string& name) {
        std::string list;
        for (const auto& [entry, sum] : HeldFrames())
            list += entry + " " + sum + "\n";
        const fs::path golden = testsupport::SourceDir() / folder / "testdata" / name;
        if (std::getenv("ZINTH_WRITE_GOLDEN")) testsupport::WriteFile(golden, list);
        EXPECT_EQ(list, testsupport::ReadFile(golden)) << "the frames held: " << golden;
    }
    // Something is drawn in the item whose bottom left corner is at (x, y) in the program's
    // coordinates (origin bottom left) and whose size is width by height: its picture is not
    // one flat colour. Checked before the item is pressed.
    // The screen is looked at again for a few seconds while the item is still flat (a page or
    // list drawn after the line its press logged, a loaded X server showing it late).
    bool Drawn(int x, int y, int width, int height) { return DrawnSoon(x, y, width, height, 10); }
    bool DrawnSoon(int x, int y, int width, int height, int seconds = 10) {
        return WaitUntil([&] { return Drawn(Capture(), x, y, width, height); }, seconds);
    }
    // The same in a capture already made (several items of one picture).
    bool Drawn(const Shot& shot, int x, int y, int width, int height) {
        // The window is one row shorter than the screen and starts one row below its top.
        const int top = (screenHeight - 2) - (y + height - 1);
        return shot && testsupport::RegionSpread(*shot, x, top, width, height) > 0.01;
    }
    // The setting that has the program list what it drew (see menu/menudrawn.h), for its
    // environment: MessageShown reads that list.
    std::string DrawnItemsEnv() { return "ZINTH_DRAWN_ITEMS=" + (home / "drawn").string(); }
    // Whether the message line at the foot of the page shows the text: the program's list of
    // what it drew names it, and the line's area on the screen holds drawn text.
    bool MessageShown(const std::string& text) {
        soak::DrawnList list;
        const bool listed = WaitUntil([&] {
            return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
                   list.message == text;
        });
        EXPECT_TRUE(listed) << "the message line shows \"" << list.message << "\"";
        return listed && Drawn(10, 10, 760, 44);
    }
    // The message line as the screen shows it (its box less a 4-pixel border), cut from a capture
    // of pages whose first column is left.
    Shot MessageLineShown(const Shot& shot, int left = 0) {
        if (!shot) return shot;
        constexpr int lineX = 10, lineY = 10, lineWidth = 760, lineHeight = 44, border = 4;
        auto line = std::make_shared<testsupport::Picture>();
        line->width = lineWidth - 2 * border;
        line->height = lineHeight - 2 * border;
        const int top = (screenHeight - 2) - (lineY + lineHeight - 1) + border;
        for (int y = 0; y < line->height; ++y) {
            const uint8_t* row = shot->At(left + lineX + border, top + y);
            line->rgb.insert(line->rgb.end(), row, row + size_t(line->width) * 3);
        }
        return line;
    }
    // The screen's message line shows the words of the golden picture testdata/<name> beside the
    // tests of folder (made with ZINTH_WRITE_GOLDEN=1 and checked by eye), looked at again for a
    // few seconds before it is found wrong.
    void ExpectMessageLine(const std::string& folder, const std::string& name, int left = 0) {
        const fs::path golden = testsupport::SourceDir() / folder / "testdata" / name;
        Shot line = MessageLineShown(Capture(), left);
        if (!std::getenv("ZINTH_WRITE_GOLDEN"))
            WaitUntil(
                [&] {
                    return testsupport::LooksLike(line = MessageLineShown(Capture(), left), golden);
                },
                10);
        EXPECT_TRUE(testsupport::MatchesGolden(line, golden)) << "the message line";
    }
    // The first clip of the first reel once the program draws it with frames frames, each with
    // its framestore frame listed (a capture or dump in has written it whole); none when it is
    // not there within seconds.
    std::optional<soak::DrawnClip> WaitForClip(int frames, int seconds = 30) {
        std::optional<soak::DrawnClip> clip;
        WaitUntil(
            [&] {
                soak::DrawnList list;
                soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
                const soak::DrawnClip* c = list.ClipAt(0, 0);
                if (c && c->frames == frames && int(c->frameNumbers.size()) == frames) clip = *c;
                return clip.has_value();
            },
            seconds);
        return clip;
    }
    // The entry whose label ends in label (a device is listed with its kind before its name
    // once its protocol has a driver) picked from the pop-up list of the item bound to function
    // (checked drawn first): the pen goes down on the item, moves to the entry the list shows
    // and comes up there. The program lists what it drew (DrawnItemsEnv in its environment).
    void PickFrom(const std::string& function, const std::string& label) {
        soak::DrawnList list;
        ASSERT_TRUE(WaitUntil([&] {
            return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
                   list.Find(function);
        })) << function;
        const soak::DrawnItem item = *list.Find(function);
        ASSERT_TRUE(Drawn(item.x, item.y, item.width, item.height)) << function;
        auto move = [&](int x, int y, const std::string& button) {
            const long reads = session.PointerReads();
            Xdotool(" mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y) +
                    button);
            WaitUntil([&] { return reads < 0 || session.PointerReads() >= reads + kSeenReads; });
        };
        move(item.x + item.width / 2, item.y + item.height / 2, " mousedown 1");
        soak::DrawnPopupRow row{};
        const bool listed = WaitUntil([&] {
            soak::DrawnList open;
            if (!soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &open)) return false;
            for (const soak::DrawnPopupRow& r : open.popup)
                if (r.item == item.index && r.label.size() >= label.size() &&
                    r.label.compare(r.label.size() - label.size(), label.size(), label) == 0) {
                    row = r;
                    return true;
                }
            return false;
        });
        const int x = listed ? row.x + row.width / 2 : item.x + item.width / 2;
        const int y = listed ? row.y + row.height / 2 : item.y + item.height / 2;
        move(x, y, "");
        move(x, y, " mouseup 1");
        ASSERT_TRUE(listed) << label << " not in the list of " << function << "\n"
                            << testsupport::ReadFile(home / "drawn");
        Settle();
    }
    // Presses, then waits for the line the press writes to the log. A press that comes and goes
    // while the program is still busy with the last one (redrawing a page, writing files; slow
    // under a sanitizer) may be missed by an item that polls the pen: as an operator would, the
    // press is repeated until the program takes it, but only once the program is idle again
    // without having logged it. A program still busy (a loaded machine gives it little of a
    // processor) has the press queued: a repeat would reach the page after it.
    void PressLogged(int x, int y, const std::string& line) {
        NoteStep(line);
        const size_t before = Count(line);
        for (int attempt = 0; attempt < 4 && Count(line) <= before; ++attempt) {
            Press(x, y);
            if (!WaitForCount(line, 3, before + 1)) WaitForIdle(home.path(), 30);
        }
        ASSERT_GT(Count(line), before) << line << " not logged:\n"
                                       << testsupport::ReadFile(home / ".log");
    }
    // The items the program last drew, as it listed them.
    soak::DrawnList Listed() {
        soak::DrawnList list;
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        return list;
    }
    // Presses the item bound to function, checked drawn first, and waits for its log line.
    void PressItem(const std::string& function, const std::string& logged) {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find(function);
        ASSERT_TRUE(item) << function << " is not on the page";
        ASSERT_TRUE(Drawn(item->x, item->y, item->width, item->height)) << function;
        PressLogged(item->x + item->width / 2, item->y + item->height / 2, logged);
    }
    // With ZINTH_SCREEN_COSTS set in the environment, each logged press first writes to the test's
    // output the processor time all the program's threads used since the press before it and
    // the time that took: which steps of a test are the program's own cost.
    void NoteStep(const std::string& next) {
        if (!std::getenv("ZINTH_SCREEN_COSTS")) return;
        const int pid = ProgramPid(home.path());
        uint64_t ns = 0;
        bool resting = false;
        if (pid < 0 || !LookAtProgram(pid, &ns, &resting)) ns = 0;
        if (pid != step.pid) step.ns = 0; // a program started since: all of its time so far
        const auto now = std::chrono::steady_clock::now();
        if (!step.after.empty())
            std::printf("program %6.0f ms of processor time in %6.0f ms after %s\n",
                        double(ns - std::min(ns, step.ns)) / 1e6,
                        std::chrono::duration<double, std::milli>(now - step.at).count(),
                        step.after.c_str());
        step = {next, pid, ns, now};
    }
    struct Step {
        std::string after = "the start";
        int pid = -1;
        uint64_t ns = 0;
        std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    } step;
    // A tap where an item tells a tap from a hold (a colour box, the palette strip): the button
    // goes down and up in one call, since a release sent by a second program can come after the
    // hold's time on a loaded machine; repeated as PressLogged repeats until the line is logged.
    void TapLogged(int x, int y, const std::string& line) {
        const size_t before = Count(line);
        for (int attempt = 0; attempt < 4 && Count(line) <= before; ++attempt) {
            Xdotool(" mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y) +
                    " click 1");
            if (!WaitForCount(line, 3, before + 1)) WaitForIdle(home.path(), 30);
        }
        ASSERT_GT(Count(line), before) << line << " not logged:\n" << Log();
    }
    // Clicks at the points given (the program's coordinates, origin bottom left) one after
    // another, as an operator types on the keypad: each click is taken and drawn (the program is
    // idle again) before the next. A fixed pause between them was either too short for a loaded
    // machine or longer than the program needed.
    void ClickEach(const std::vector<std::pair<int, int>>& points) {
        for (const auto& [x, y] : points) {
            Xdotool(" mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y) +
                    " click 1");
            Settle();
        }
    }
    size_t Count(const std::string& line) {
        const std::string log =
            fs::exists(home / ".log") ? testsupport::ReadFile(home / ".log") : "";
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }
    bool StartedUp() { return WaitFor(home / ".log", "Start-up complete", 30); }
    // A name typed into the file entry (what the entry held before is rubbed out first).
    void TypeName(const std::string& name) {
        std::string rubOut = " mousemove 640 500 key --delay 2";
        for (int i = 0; i < 32; ++i) // a proposed name too
            rubOut += " BackSpace";
        Xdotool(rubOut);
        Xdotool(" type --delay 4 " + name);
        Xdotool(" key Return");
    }
    // From the Main page: a numbered sequence of n frames made by ImageMagick in images/,
    // imported onto reel 1 by presses (Images, Sequence, Import, the reel, the first file); the
    // program stays on the Images page.
    // With moving, every frame is the first picture rolled by what moving(frame) gives (the
    // convert -roll geometry, such as "+4-3").
    void ImportSequence(int n, std::string (*moving)(int frame) = nullptr) {
        ImportPictures(SequenceFrames(n, moving));
    }
    // The ImageMagick arguments of those n frames.
    static std::vector<std::string> SequenceFrames(int n,
                                                   std::string (*moving)(int frame) = nullptr) {
        std::vector<std::string> made;
        for (int i = 1; i <= n; ++i)
            made.push_back("-size 720x576 -seed " + std::string(moving ? "1" : std::to_string(i)) +
                           " plasma: " + (moving ? "-roll " + moving(i) + " " : "") +
                           "-depth 8 -type TrueColor");
        return made;
    }
    // The frames ImageMagick makes of each argument list in turn, written in images/ as the
    // sequence shot_0001.sgi, shot_0002.sgi, ...
    void WriteSequence(const std::vector<std::string>& made) {
        const fs::path images = home / "images";
        fs::create_directories(images);
        std::vector<std::pair<std::string, fs::path>> pictures;
        for (size_t i = 1; i <= made.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "shot_%04zu.sgi", i);
            pictures.push_back({made[i - 1], images / name});
        }
        EXPECT_EQ(ReusePictures(pictures), "");
    }
    // ImportSequence with the frames ImageMagick makes of each argument list in turn.
    void ImportPictures(const std::vector<std::string>& made) {
        const int n = (int)made.size();
        WriteSequence(made);
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 682, "[Sequence]");
        // Import waits for the destination to be picked on the reel before its press is logged.
        Press(110, 792);
        Press(640, 895); // the destination: the empty reel
        ASSERT_TRUE(WaitFor(home / ".log", "[Import]", 30)) << testsupport::ReadFile(home / ".log");
        Settle();              // the file list is up
        TypeName("shot_0001"); // the first file of the sequence; the list closes
        ASSERT_TRUE(WaitFor(home / ".log",
                            std::to_string(n) + " frames imported into clip shot on reel 1", 20))
            << testsupport::ReadFile(home / ".log");
    }

    // Three different 720x576 pictures imported from the Main page as clip shot on reel 1 (it
    // shows centred on the first reel of the effect pages); back on the Main page.
    void ImportThreePictures() {
        ImportSequence(3);
        PressLogged(ExitX, ButtonY, "[Return]");
    }

    // From the Main page to the Dissolve page, with clip shot (see ImportThreePictures) picked
    // as both the outgoing and the incoming clip and the destination after it.
    void SelectShotIntoShotOnTheDissolvePage() {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 640, 300, 44)) << "the Dissolve button";
        PressLogged(160, 662, "[Dissolve]");
        ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "the Select button";
        PressLogged(80, 922, "[Select]");
        Press(640, 265);  // the outgoing clip
        Press(640, 265);  // the incoming: the same clip
        Press(1150, 265); // the destination after it
        // Ten frames are asked for; three clip frames allow three.
        ASSERT_TRUE(WaitForCount("DISSOLVE : shot into shot, rate 3", 20)) << Log();
    }
    // From an edit page opened from the Effects page: its end button (labelled done), Return to
    // the Effects page and to the Main page, Exit and Confirm; the program ends with status 0.
    void LeaveAndExit(ZinthProcess& z, const std::string& done) {
        PressLogged(ExitX, ButtonY, done);
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Effects page
        PressLogged(ExitX, ButtonY, "[Return]"); // to the Main page
        PressLogged(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << testsupport::ReadFile(home / ".log");
    }
    // From the Main page: the clip centred on reel 1 (a new clip after processing) exported as
    // the whole clip from the Images page under the name typed; the files written, the program
    // stays on the Images page.
    void ExportCentredClip(const std::string& name) {
        PressLogged(200, 792, "[Images]");
        PressLogged(320, 466, "[Clip]");
        Press(320, 792);
        Press(640, 895);
        ASSERT_TRUE(WaitFor(home / ".log", "[Export]", 10)) << Log();
        TypeName(name);
        ASSERT_TRUE(WaitFor(home / ".log", " exported", 20)) << Log();
        Settle(); // the files written
    }
    // An image file's pixels as 8-bit RGB rows, in ImageMagick's row order.
    static std::vector<uint8_t> Pixels(const fs::path& file) {
        fs::path raw = file;
        raw += ".rgb";
        Shell("/usr/bin/convert " + file.string() + " -depth 8 rgb:" + raw.string());
        std::string bytes = testsupport::ReadFile(raw);
        return {bytes.begin(), bytes.end()};
    }
    // A part of a capture as ImageMagick's crop geometry gives it ("WxH+X+Y", origin top left).
    struct Box {
        int width = 0, height = 0, x = 0, y = 0;
    };
    static Box ParseCrop(const std::string& crop) {
        Box b;
        std::sscanf(crop.c_str(), "%dx%d%d%d", &b.width, &b.height, &b.x, &b.y);
        return b;
    }
    // The spread of a part of a capture (0 for one flat colour).
    static double Spread(const Shot& shot, const std::string& crop) {
        const Box b = ParseCrop(crop);
        return shot ? testsupport::RegionSpread(*shot, b.x, b.y, b.width, b.height) : 0;
    }
    // True when two captures differ inside a part of the screen (or one of them is missing).
    static bool Differ(const Shot& a, const Shot& b, const std::string& crop) {
        const Box r = ParseCrop(crop);
        return !a || !b || testsupport::RegionsDiffer(*a, *b, r.x, r.y, r.width, r.height);
    }
    // From the Main page: Exit and Confirm; the program ends with status 0.
    void ExitFromMain(ZinthProcess& z) {
        PressLogged(ExitX, ButtonY, "[Exit]");
        Press(ConfirmX, ButtonY);
        EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << testsupport::ReadFile(home / ".log");
    }
    // From the Main page with the imported clip on reel 1: Effects, 3D, and the clip picked as
    // front, back and matte, the destination after it.
    void Open3DPageOnTheImportedClip() {
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 240, 300, 44)) << "no 3D button on the Effects page";
        PressLogged(480, 262, "[3D]");
        Settle();
        ASSERT_TRUE(Drawn(10, 272, 100, 40)) << "the 3D page is not drawn";
        PressLogged(60, 292, "[Select]");
        Press(640, 181);  // front
        Press(640, 181);  // back
        Press(640, 181);  // matte
        Press(1150, 181); // the destination after it
        Settle();
    }
    // From the Main page with the imported clip (ImportThreePictures): Effects, Timewarp, Edit
    // with the clip picked on the first reel and the empty reel below as the destination; the
    // program is then on the TimewarpEdit page.
    void OpenTimewarpEditOnTheImportedClip() {
        PressLogged(330, 892, "[Effects]");
        PressLogged(60, 610, "[Timewarp]");
        // Edit waits for its two picks before its press is logged: the clip, then the destination.
        // The picks queue behind the press: the program takes them in order.
        PressLogged(380, 920, "[Edit]");
        PressLogged(640, 265, "[]\tReel"); // the clip
        // The destination, the empty reel below (the log folds a repeated line, so no count).
        Press(640, 165);
        Settle(); // the page is drawn
    }
    // The program's log so far ("" before it is made).
    std::string Log() {
        return fs::exists(home / ".log") ? testsupport::ReadFile(home / ".log") : "";
    }
    // Waits until the log holds a line at least atLeast times.
    bool WaitForCount(const std::string& line, int seconds, size_t atLeast = 1) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            if (Count(line) >= atLeast) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(Poll);
        }
    }
    // Waits until done() holds, polled; false after the seconds given.
    template <class Done>
    bool WaitUntil(Done done, int seconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(Poll);
        }
        return true;
    }
    // The part of the screen given (crop geometry, origin top left) changes from the capture
    // given, then holds still (drawn whole): a list opened by a press, a label lit under the pen.
    // False when it does not within the time given.
    bool ShownSince(Shot last, const std::string& region, int seconds = 30) {
        if (!WaitUntil([&] { return Differ(last, Capture(), region); }, seconds)) return false;
        return HoldsStill(Capture(), region, seconds);
    }
    // The part of the screen given holds still from the capture given: a later look shows it
    // unchanged, and the program has read the pointer twice between them, so it is back in its
    // poll, done with drawing (two looks a few milliseconds apart could both fall before its next
    // step). False when it keeps changing for the time given.
    bool HoldsStill(Shot last, const std::string& region, int seconds = 30) {
        long reads = session.PointerReads();
        return WaitUntil(
            [&] {
                const long now = session.PointerReads();
                const Shot look = Capture();
                if (Differ(last, look, region)) {
                    last = look;
                    reads = now;
                    return false;
                }
                return now < 0 || now >= reads + 2;
            },
            seconds);
    }
    // A drag through the points of `path` (the program's coordinates) with `keys` held (xdotool
    // key names), without fixed pauses: the press waits until the program has taken it (its pick
    // reaches the log), each move until the part of the screen given (crop geometry, origin top
    // left; the viewer at 10, 330, 1260 by 600 unless told) shows it (a rubber band, a box, a
    // picture that follows) and then holds still (the program has drawn the last position, not
    // one before it), then the release: a release sent while the picture still trails the pointer
    // ends the drag short of its last point on a loaded machine. A program starved of processors
    // may take seconds over a move: each wait allows half a minute.
    void DragShown(const std::vector<std::pair<int, int>>& path,
                   const std::vector<std::string>& keys = {},
                   const std::string& region = "1260x600+10+92") {
        std::string down, up;
        for (const std::string& k : keys) {
            down += " keydown " + k;
            up += " keyup " + k;
        }
        const size_t before = Log().size();
        Xdotool(Move(path[0].first, path[0].second) + down + " mousedown 1");
        ASSERT_TRUE(WaitUntil([&] { return Log().size() > before; }, 30))
            << "the press at " << path[0].first << ", " << path[0].second << " was not taken";
        // The line the press logs comes before the page picks what lies under the pen, and the
        // pick reads the pen where it is by then: the first move waits until the program reads
        // the pointer on and on, as it does while it follows a drag.
        session.AwaitPointerReads(10);
        for (size_t i = 1; i < path.size(); ++i) {
            Shot last = Capture();
            Xdotool(Move(path[i].first, path[i].second));
            EXPECT_TRUE(WaitUntil([&] { return Differ(last, Capture(), region); }, 30))
                << "no change after the move to " << path[i].first << ", " << path[i].second;
            EXPECT_TRUE(HoldsStill(Capture(), region))
                << "the picture does not settle after the move to " << path[i].first << ", "
                << path[i].second;
        }
        Xdotool(" mouseup 1" + up);
    }
    // On the colour picker (up at its usual place): the lightness strip at half height, then the
    // disc's right edge, pure red. The disc logs what it took once its press lifts, and that is
    // waited for: a drag the program starts late reads the pointer wherever it is by then (on the
    // OK button pressed next, another hue).
    void PickRedOnThePicker() {
        PressLogged(1100, 645, "ColorPickerStrip"); // logged once the strip has let the pen go
        // The disc is held until it follows the pen (it reads the pointer on and on): a press
        // let go before the disc has read it held takes nothing.
        const size_t took = Count("PICKER     : disc took");
        Xdotool(Move(1069, 645) + " mousedown 1");
        session.AwaitPointerReads(10);
        Xdotool(" mouseup 1");
        ASSERT_TRUE(WaitForCount("PICKER     : disc took", 10, took + 1)) << Log();
        const std::string log = Log();
        float hue = -1, saturation = -1;
        std::sscanf(log.c_str() + log.rfind("PICKER     : disc took"),
                    "PICKER     : disc took hue %f, saturation %f", &hue, &saturation);
        EXPECT_TRUE((hue >= 0 && hue <= 5) || hue >= 355) << log;
        EXPECT_GE(saturation, 0.95f) << log;
    }
    // xdotool's mousemove to a position in the program's coordinates (origin bottom left), to
    // chain with other xdotool commands in one Xdotool call (clicks, drags, sleeps). The rows
    // count from the screen's own top: on a taller screen than 1024 rows a move made for 1024
    // would land as many rows above the point meant.
    std::string Move(int x, int y) const {
        return " mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y);
    }
    // xdotool's commands (testsupport::ScreenSession::Xdotool) sent to the program's server.
    void Xdotool(const std::string& commands) {
        ASSERT_TRUE(session.Xdotool(commands)) << "xdotool" << commands;
    }

    // The line input of the machine's own sound device: four seconds of a 440 Hz tone of the
    // amplitude given on both channels, in the home's input.raw.
    void WriteToneInput(int amplitude = 8000) {
        std::vector<int16_t> input(48000 * 4 * 2);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] =
                int16_t(std::lround(amplitude * std::sin(2 * M_PI * 440 * double(i / 2) / 48000)));
        testsupport::WriteFile(
            home / "input.raw",
            std::string(reinterpret_cast<const char*>(input.data()), input.size() * 2));
    }
    // The machine's own sound device on files (ALSA's file plug-in): it records input.raw and
    // writes what it plays to the home's file of the name given, in the format given.
    void SoundDeviceOnFiles(const std::string& played = "played.raw",
                            const std::string& format = "raw") {
        testsupport::WriteFile(home / "asound.conf",
                               "pcm.nullpcm { type null; }\npcm.!default { type file; slave.pcm "
                               "\"nullpcm\"; file \"" +
                                   (home / played).string() + "\"; infile \"" +
                                   (home / "input.raw").string() + "\"; format \"" + format +
                                   "\"; }\n");
        env.push_back("ALSA_CONFIG_PATH=" + (home / "asound.conf").string());
    }
    // From Main: Editing, Audio, and Select pressed on the first reel's clip.
    void SelectTheFirstReelsClipOnTheAudioPage() {
        PressLogged(160, 562, "[Editing]");
        ASSERT_TRUE(Drawn(760, 650, 140, 44)) << "the Audio button";
        PressLogged(830, 672, "[Audio]");
        Settle();
        ASSERT_TRUE(Drawn(10, 900, 140, 44)) << "Select";
        PressLogged(80, 922, "[Select]");
        Press(640, 265);
    }

    PrivateScreen screen;
    // The test's connection to its server, closed before the server stops.
    testsupport::ScreenSession session{screen.display()};
    int screenHeight;
    testsupport::TempDir home;
    int captures = 0;
    std::vector<std::string> env;
};

} // namespace screentest
