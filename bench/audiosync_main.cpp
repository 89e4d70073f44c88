// audiosync_bench: one run of sound against picture for bench/audio-sync. Starts the workstation
// on a private X server with a fresh home, the standard asked for (PAL or NTSC) and the audio
// device asked for: the local device playing into the sound server the script started (its paced
// null sink) and recording from a file, or the outside audio server (sim-audioserver, started by
// the program) playing into its sink file with a log of when each block is heard. A clip of
// numbered frames as long as asked is written as image files and brought in on the Images page:
// each picture shows its frame number in figures and in a row of black and white cells that this
// driver reads back from the screen. Its track is a file of 2 ms clicks, one at the first sample
// of every 25th frame: recorded on the Audio page from the local device's input, or, with the
// server, loaded there as an AIFF file. The clip is played once through from the Play page, from
// the disk or from memory, with Audio sync on or off, while the viewer's picture is read back
// from the screen now and then. The player's picture log, the play task's sound log (local) or
// the server's sink log, and the pictures read back land in the output folder, with the clicks'
// file beside them.
//
// Environment: ZINTH_SYNC_OUT (the output folder), ZINTH_SYNC_PULSE (the sound server's folder,
// as scripts/pulse-fixture start left it; the local device only), ZINTH_SYNC_DEVICE (local or
// server), ZINTH_SYNC_STANDARD (PAL or NTSC), ZINTH_SYNC_MEMORY and ZINTH_SYNC_AUDIOSYNC (0 or 1),
// ZINTH_SYNC_SECONDS (the clip's length, 60 by default: 1500 frames at 25, 1798 at 29.97).
#include "app/screentest.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace screentest;

std::string Setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- the numbered frames ----

// The frame's ground, a colour nothing else on the Play page has: where the screen shows it is
// the picture.
constexpr std::array<uint8_t, 3> Ground = {200, 60, 160};
// The row of cells across the picture: a white cell, the frame number's twelve bits (white for
// 1, the highest first), their parity, a white cell and a black one.
constexpr int Cells = 16, NumberBits = 12;

std::array<bool, Cells> CellsOf(int number) {
    std::array<bool, Cells> on{};
    on[0] = true;
    int ones = 0;
    for (int b = 0; b < NumberBits; ++b) {
        on[size_t(1 + b)] = (number >> (NumberBits - 1 - b)) & 1;
        ones += on[size_t(1 + b)];
    }
    on[13] = ones & 1;
    on[14] = true;
    on[15] = false;
    return on;
}

// The number of a row of cells read back; -1 when it is not one.
int NumberOf(const std::array<bool, Cells>& on) {
    if (!on[0] || !on[14] || on[15]) return -1;
    int number = 0, ones = 0;
    for (int b = 0; b < NumberBits; ++b) {
        number = number * 2 + on[size_t(1 + b)];
        ones += on[size_t(1 + b)];
    }
    return (ones & 1) == on[13] ? number : -1;
}

// Figures 0 to 9 in five columns by seven rows, a row a byte (the highest of five bits left).
constexpr uint8_t Figures[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},     {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},    {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},      {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12}};

// One picture of the clip, 8-bit RGB rows from the top: the ground, the row of cells in its
// upper part and the frame number in figures below it.
std::vector<uint8_t> NumberedPicture(int number, int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    auto set = [&](int x, int y, uint8_t v0, uint8_t v1, uint8_t v2) {
        uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        p[0] = v0, p[1] = v1, p[2] = v2;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set(x, y, Ground[0], Ground[1], Ground[2]);
    // The cells leave the ground round them, so that it is all one piece on the screen.
    const auto on = CellsOf(number);
    for (int y = height / 8; y < height * 3 / 8; ++y)
        for (int x = width / 16; x < width * 15 / 16; ++x) {
            const uint8_t v = on[size_t((x - width / 16) * Cells / (width * 14 / 16))] ? 255 : 0;
            set(x, y, v, v, v);
        }
    const std::string text = std::to_string(number);
    const int scale = height / 48, pitch = 6 * scale;
    const int left = (width - int(text.size()) * pitch) / 2, top = height / 2;
    for (size_t i = 0; i < text.size(); ++i)
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (Figures[text[i] - '0'][r] & (16 >> c))
                    for (int y = 0; y < scale; ++y)
                        for (int x = 0; x < scale; ++x)
                            set(left + int(i) * pitch + c * scale + x, top + r * scale + y, 255,
                                255, 255);
    return rgb;
}

void Put16(std::string& s, size_t at, unsigned v) {
    s[at] = char(v >> 8), s[at + 1] = char(v);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// One row of one channel, run-length coded as SGI image files code it.
void CodeRow(const uint8_t* row, int n, std::string* out) {
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 127 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out->push_back(char(run));
            out->push_back(char(row[i]));
            i += run;
            continue;
        }
        // Bytes as they are, up to where a run of three starts.
        int count = 0;
        while (i + count < n && count < 127 &&
               !(i + count + 2 < n && row[i + count] == row[i + count + 1] &&
                 row[i + count] == row[i + count + 2]))
            ++count;
        if (count == 0) count = std::min(n - i, 1);
        out->push_back(char(0x80 | count));
        out->append(reinterpret_cast<const char*>(row + i), size_t(count));
        i += count;
    }
    out->push_back(0);
}

// The picture as a run-length coded SGI image file (three channels of 8 bits).
std::string SgiFile(const std::vector<uint8_t>& rgb, int width, int height) {
    const size_t rows = size_t(height) * 3;
    std::string file(512 + rows * 8, '\0');
    Put16(file, 0, 474);
    file[2] = 1; // run-length coded
    file[3] = 1; // a byte a sample
    Put16(file, 4, 3);
    Put16(file, 6, unsigned(width));
    Put16(file, 8, unsigned(height));
    Put16(file, 10, 3);
    Put32(file, 12, 0);
    Put32(file, 16, 255);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < height; ++y) {
            // The file's rows go from the bottom.
            const uint8_t* from = &rgb[size_t(height - 1 - y) * width * 3];
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = from[x * 3 + z];
            const size_t start = file.size();
            CodeRow(row.data(), width, &file);
            const size_t entry = size_t(z) * height + size_t(y);
            Put32(file, 512 + entry * 4, uint32_t(start));
            Put32(file, 512 + rows * 4 + entry * 4, uint32_t(file.size() - start));
        }
    return file;
}

// ---- the picture read back from the screen ----

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

bool IsGround(unsigned long pixel, const XImage* image) {
    const int r = int((pixel & image->red_mask) >> 16), g = int((pixel & image->green_mask) >> 8),
              b = int(pixel & image->blue_mask);
    return std::abs(r - Ground[0]) < 40 && std::abs(g - Ground[1]) < 40 &&
           std::abs(b - Ground[2]) < 40;
}

// Where a part of the screen shows the ground (the picture), in its own coordinates.
Box GroundIn(XImage* image) {
    int x0 = image->width, y0 = image->height, x1 = -1, y1 = -1;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (IsGround(XGetPixel(image, x, y), image)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The piece of ground nearest the middle of the screen (the viewer's picture; the reels may show
// the clip's pictures too).
Box PictureIn(XImage* image) {
    const int w = image->width, h = image->height;
    std::vector<uint8_t> ground(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ground[size_t(y) * w + x] = IsGround(XGetPixel(image, x, y), image);
    int seed = -1;
    for (int d = 0; d < h / 2 && seed < 0; ++d)
        for (int y : {h / 2 - d, h / 2 + d})
            for (int x = 0; x < w && seed < 0; ++x)
                if (y >= 0 && y < h && ground[size_t(y) * w + x]) seed = y * w + x;
    if (seed < 0) return {};
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    std::vector<int> todo = {seed};
    ground[size_t(seed)] = 2;
    while (!todo.empty()) {
        const int at = todo.back();
        todo.pop_back();
        const int x = at % w, y = at / w;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        for (const int next : {x > 0 ? at - 1 : -1, x + 1 < w ? at + 1 : -1, y > 0 ? at - w : -1,
                               y + 1 < h ? at + w : -1})
            if (next >= 0 && ground[size_t(next)] == 1) {
                ground[size_t(next)] = 2;
                todo.push_back(next);
            }
    }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The number the picture in the box shows; -1 when its cells do not read as one.
int ShownNumber(XImage* image, const Box& b) {
    std::array<bool, Cells> on{};
    for (int i = 0; i < Cells; ++i) {
        const int x = b.x + b.width / 16 + int((i + 0.5) * (b.width * 14 / 16) / Cells),
                  y = b.y + b.height / 4;
        if (x < 0 || x >= image->width || y < 0 || y >= image->height) return -1;
        const unsigned long p = XGetPixel(image, x, y);
        const int grey = int(((p & image->red_mask) >> 16) + ((p & image->green_mask) >> 8) +
                             (p & image->blue_mask)) /
                         3;
        if (grey > 90 && grey < 165) return -1; // between two cells
        on[size_t(i)] = grey >= 165;
    }
    return NumberOf(on);
}

// Looks at the screen's picture: the whole screen once to find it, then only its part, each
// look stamped with the monotonic clock before and after the server read it.
class PictureReader {
public:
    explicit PictureReader(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {}
    ~PictureReader() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    // Finds the picture on the screen; false when no part of the screen shows its ground.
    bool Find() {
        if (!dpy_) return false;
        const Window root = DefaultRootWindow(dpy_);
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, root, &a);
        XImage* image = XGetImage(dpy_, root, 0, 0, unsigned(a.width), unsigned(a.height),
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        box_ = PictureIn(image);
        XDestroyImage(image);
        // A margin round it, for a picture a pixel or two off.
        box_ = {std::max(0, box_.x - 4), std::max(0, box_.y - 4), box_.width + 8,
                box_.height + 8};
        box_.width = std::min(box_.width, a.width - box_.x);
        box_.height = std::min(box_.height, a.height - box_.y);
        return box_.width > 16 && box_.height > 16;
    }
    // One look: the clock before, after, and the number shown (-1: none read).
    void Look(int64_t* before, int64_t* after, int* number) {
        const Window root = DefaultRootWindow(dpy_);
        *before = MonotonicNs();
        XImage* image = XGetImage(dpy_, root, box_.x, box_.y, unsigned(box_.width),
                                  unsigned(box_.height), AllPlanes, ZPixmap);
        *after = MonotonicNs();
        *number = -1;
        if (!image) return;
        const Box b = GroundIn(image);
        if (b.width > 0) *number = ShownNumber(image, b);
        XDestroyImage(image);
    }
private:
    Display* dpy_;
    Box box_;
};

class AudioSync : public ProgramOnScreen {};

// The first pair of frame f (from 1) at 48 kHz, as the player places it: 25 frames a second, or
// 30000/1001 for NTSC.
int64_t FramePair(int64_t f, bool ntsc) {
    return ntsc ? (f - 1) * 48000 * 1001 / 30000 : (f - 1) * 48000 / 25;
}

TEST_F(AudioSync, PlayOnce) {
    const fs::path out = Setting("ZINTH_SYNC_OUT", "");
    const fs::path pulse = Setting("ZINTH_SYNC_PULSE", "");
    const bool server = Setting("ZINTH_SYNC_DEVICE", "local") == "server";
    ASSERT_FALSE(out.empty() || (pulse.empty() && !server)) << "ZINTH_SYNC_OUT and ZINTH_SYNC_PULSE";
    fs::create_directories(out);
    const bool ntsc = Setting("ZINTH_SYNC_STANDARD", "PAL") == "NTSC";
    const bool memory = Setting("ZINTH_SYNC_MEMORY", "0") == "1";
    const bool sync = Setting("ZINTH_SYNC_AUDIOSYNC", "1") == "1";
    // The Audio page's buffer holds a minute of stereo at 48 kHz.
    const int seconds = std::clamp(std::atoi(Setting("ZINTH_SYNC_SECONDS", "60").c_str()), 1, 60);
    const int frames = int(std::floor(seconds * (ntsc ? 30000.0 / 1001.0 : 25.0)));
    UseStandard(ntsc ? "NTSC" : "PAL");
    // The pictures are the size of the framestore's partition (the fresh home's is PAL).
    const int width = 720, height = 576;

    // The clicks, a second longer than the clip.
    std::vector<int16_t> clicks(size_t(48000) * (seconds + 1) * 2, 0);
    for (int f = 1; f <= frames; f += 25)
        for (int64_t p = FramePair(f, ntsc); p < FramePair(f, ntsc) + 96; ++p)
            clicks[size_t(2 * p)] = clicks[size_t(2 * p + 1)] = 20000;
    testsupport::WriteFile(
        out / "clicks.raw",
        std::string(reinterpret_cast<const char*>(clicks.data()), clicks.size() * 2));
    for (const char* log : {"picture.log", "sound.log", "sink.log", "shots.log"})
        fs::remove(out / log);
    testsupport::WriteFile(out / "run.txt", "frames " + std::to_string(ntsc ? 29.97 : 25.0) +
                                                " device " + (server ? "server" : "local") +
                                                "\n");
    env.push_back("ZINTH_PICTURE_LOG=" + (out / "picture.log").string());
    if (server) {
        // The server the program starts: its store, its sink and the sink's log of when each
        // block is heard. The clicks go to it as an AIFF file of the audio directory.
        fs::create_directories(home / "audiostore");
        fs::create_directories(home / "audio");
        testsupport::WriteFile(home / "audioserver.cfg",
                               "store " + (home / "audiostore").string() + "\nsink " +
                                   (out / "sink.raw").string() + "\nsink-log " +
                                   (out / "sink.log").string() + "\noutputs 2\n");
        const fs::path cfg = home / "cfg/default.cfg";
        testsupport::WriteFile(cfg, testsupport::ReadFile(cfg) +
                                        "\nAudioDevice \"Zozuv\", \"48000HZ\"\nAudioServer \"" +
                                        (testsupport::BinDir() / "sim-audioserver").string() +
                                        "\"\n");
        ASSERT_EQ(testsupport::RunProgram({"sox", "-t", "raw", "-r", "48000", "-e", "signed", "-b",
                                           "16", "-L", "-c", "2", (out / "clicks.raw").string(),
                                           (home / "audio/clicks.aiff").string()}),
                  0);
    } else {
        testsupport::WriteFile(
            home / "asound.conf",
            "pcm.syncplay { type pulse; server \"unix:" + (pulse / "native").string() +
                "\"; device \"zinth\"; }\npcm.nullpcm { type null; }\n"
                "pcm.synccapture { type file; slave.pcm \"nullpcm\"; file "
                "\"/dev/null\"; infile \"" +
                (out / "clicks.raw").string() +
                "\"; format \"raw\"; }\n"
                "pcm.!default { type asym; playback.pcm \"syncplay\"; "
                "capture.pcm \"synccapture\"; }\n");
        env.push_back("ALSA_CONFIG_PATH=" + (home / "asound.conf").string());
        env.push_back("ZINTH_SOUND_LOG=" + (out / "sound.log").string());
    }
    // The numbered pictures, shot_0001.sgi on.
    const fs::path images = home / "images";
    fs::create_directories(images);
    for (int f = 1; f <= frames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%04d.sgi", f);
        testsupport::WriteFile(images / name,
                               SgiFile(NumberedPicture(f, width, height), width, height));
    }

    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // The pictures brought in as clip shot on reel 1: Images, Sequence, Import, the reel, the
    // first file.
    PressLogged(200, 792, "[Images]");
    PressLogged(320, 682, "[Sequence]");
    Press(110, 792);
    Press(640, 895);
    ASSERT_TRUE(WaitFor(home / ".log", "[Import]", 30)) << Log();
    Settle();
    TypeName("shot_0001");
    ASSERT_TRUE(WaitFor(home / ".log",
                        std::to_string(frames) + " frames imported into clip shot on reel 1",
                        60 + frames / 5))
        << Log();
    Settle(120);
    PressLogged(ExitX, ButtonY, "[Return]");
    // Its track on the Audio page, kept with Return and Confirm.
    PressLogged(330, 892, "[Effects]");
    PressLogged(160, 562, "[Editing]");
    PressLogged(830, 672, "[Audio]");
    Settle();
    // The clip has no track yet: the page logs no label for it.
    PressLogged(80, 922, "[Select]");
    Press(640, 265);
    Settle();
    if (server) {
        // Load, then the file's name in the list of the audio directory.
        Press(160, 772);
        Settle();
        TypeName("clicks");
        Settle(120);
    } else {
        TypeValue(110, 822, "[Rec. frames", std::to_string(frames));
        // The recording reads the file as fast as it comes, redrawing as it goes: its press is
        // waited for, never repeated.
        Press(830, 872);
        ASSERT_TRUE(WaitForCount("[Record]", 300)) << Log();
        Settle(300);
    }
    Press(ExitX, ButtonY);
    Press(ConfirmX, ButtonY);
    ASSERT_TRUE(WaitFor(home / ".log", "Editing", 30)) << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "[Return]"); // to Effects
    PressLogged(ExitX, ButtonY, "[Return]"); // to Main
    // The Play page on the clip: its source and Audio sync as asked, then Play once through.
    PressLogged(200, 892, "[Play]");
    Settle();
    if (memory) {
        Press(1045, 192);
        Settle(600);
    }
    if (sync) {
        Press(925, 132);
        Settle();
    }
    // The viewer shows the first frame: where its picture is on the screen.
    PictureReader reader(screen.display());
    ASSERT_TRUE(reader.Find()) << "no numbered picture on the screen";
    const size_t before = Count("PlayForwards");
    Press(665, 252);
    // The picture read back a few times a second while it plays, each look with its times.
    std::string shots;
    const auto start = std::chrono::steady_clock::now();
    while (Count("PlayForwards") <= before &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds + 60)) {
        int64_t t0, t1;
        int number;
        reader.Look(&t0, &t1, &number);
        shots += std::to_string(t0) + " " + std::to_string(t1) + " " + std::to_string(number) + "\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(97));
    }
    testsupport::WriteFile(out / "shots.log", shots);
    ASSERT_GT(Count("PlayForwards"), before) << Log();
    // The loop ends after the last picture: the sound's log is written once its task ends.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(out / "picture.log"); }, 60));
    Settle(120);
    PressLogged(ExitX, ButtonY, "EndPlay");
    ExitFromMain(z);
    if (!server) {
        EXPECT_TRUE(fs::exists(out / "sound.log")) << z.out() << z.err();
    }
    testsupport::WriteFile(out / "program.out", z.out() + z.err());
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
