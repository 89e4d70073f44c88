// Import and export rates of the image page at 720 x 576 and 2048 x 1556, frames per second:
// a TIFF file read into a frame buffer (ImageLoadRGB) and a frame written as a TIFF file
// (ImageSaveRGB), a sequence imported into a clip on a PAL framestore, and beside them the same
// conversions by vips (TIFF to its own raw format and back) and ImageMagick's convert (TIFF to
// raw RGB and back), each a process per frame as an operator would run them.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/fsdevice.h"
#include "imagefiles/imagemodule.h"
#include "imagefiles/imageops.h"
#include "ip/ipinit.h"
#include "reels/reels.h"
#include "reels/roles.h"

// Times TIFF reads and writes made in this process and sets external programs doing the same
// conversions beside them. A scene built on first use holds a temporary directory of generated
// files and the initialised framestore, and the benchmarks reach it through S(). The file
// benchmarks call the image library on their own buffers, the sequence benchmark goes through the
// roles and reels, and the peers hand an argument builder to one shared loop that starts a process
// each turn. Much of the library's state is global, so benchmarks set what they need before their
// loops.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Returns the raw wait status, not the exit code: 0 is a normal exit with code 0, an exit code of
// 1 reads as 256, and -1 remains when the spawn itself fails.
int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's output and error streams are discarded so that they do not mix with the
    // benchmark report.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int status = -1;
    // A bare name such as vips is looked up in PATH, while one with a slash is taken as it stands.
    // Waiting here puts the child's whole run inside the caller's timing.
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    return status;
}

// Everything lies under one directory named by the process id, so runs at the same time keep apart
// and the destructor can remove it whole.
struct Scene {
    std::string dir;
    Scene() {
        dir = fs::temp_directory_path().string() + "/zinth-imagefiles-" + std::to_string(getpid());
        fs::create_directories(dir + "/images");
        setenv("ZINTH_RUN_DIR", (dir + "/run").c_str(), 1);
        const std::string home = dir + "/home";
        fs::create_directories(home + "/bin/res");
        // copy_file throws if the source is missing or the target exists, so a leftover directory
        // of the same process id stops the set-up here.
        for (const char* f : {"error.res", "message.res"})
            fs::copy_file(std::string(ZINTH_HOME_SOURCE) + "/bin/res/" + f, home + "/bin/res/" + f);
        SettingsSetBaseDirectory(home.c_str());
        ErrorInit();
        MessageInit();
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "%s/volume", dir.c_str());
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Bench");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s/clips", dir.c_str());
        FrameStoreSizeMb = 400;
        // Answers each confirmation with 1, so that no question waits for an operator. It is
        // installed before FramesInit.
        FramesConfirm = [] { return 1; };
        FramesInit();
        MemoryInit();
        ClrSetDepth(8, FrameWidth);
        IP_Init(IP_Buffer, IP_AcbufBuffer, FrameWidth, FrameHeight, int32_t(FramePixelSize), 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ReelInit();
        std::snprintf(ImageDirectory, sizeof ImageDirectory, "%s/images", dir.c_str());
        ImageFileType = IM_FILE_TIFF;
        std::snprintf(ImageExtension, sizeof ImageExtension, "tif");
        // Ten files a size, from f720_0001.tif and f2048_0001.tif up. The file number seeds the
        // plasma, so pictures differ within a sequence.
        for (int w : {720, 2048}) {
            const int h = w == 720 ? 576 : 1556;
            for (int i = 1; i <= 10; ++i) {
                char name[64];
                std::snprintf(name, sizeof name, "/images/f%d_%04d.tif", w, i);
                Run({"/usr/bin/convert", "-size", std::to_string(w) + "x" + std::to_string(h),
                     "-seed", std::to_string(i), "plasma:", "-depth", "8", "-type", "TrueColor",
                     "-compress", "None", dir + name});
            }
        }
    }
    // Runs at normal exit, as the scene is a function's static. The directory goes last because
    // the framestore volume is configured inside it.
    ~Scene() {
        ReelInit();
        MemoryUninit();
        FramesUnInit();
        fs::remove_all(dir);
    }
    // Must form the same names as the constructor, with i from 1 to 10: File(720, 3) ends in
    // /images/f720_0003.tif.
    std::string File(int w, int i) const {
        char name[64];
        std::snprintf(name, sizeof name, "/images/f%d_%04d.tif", w, i);
        return dir + name;
    }
};

// The benchmarks call this before their timed loops, which keeps the slow set-up out of the
// figures.
Scene& S() {
    static Scene s;
    return s;
}

int HeightOf(int w) {
    return w == 720 ? 576 : 1556;
}

// kIsRate divides the count by the elapsed time: 50 frames in 2 seconds show as 25.
void FramesPerSecond(benchmark::State& state, int frames) {
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// An 8-bit RGB record over a caller's buffer.
IMImageRecord Rgb(std::vector<uint8_t>& colour, int w, int h) {
    // The record borrows the vector's memory, so the vector must outlive it and not be resized
    // meanwhile. It needs w * h * 3 bytes, 1244160 at 720 x 576.
    IMImageRecord image;
    image.colour = colour.data();
    image.width = int16_t(w);
    image.height = int16_t(h);
    image.channels = IM_CHAN_RGB;
    image.frameBits = 8;
    return image;
}

// File to frame buffer (the page's read of one file, no framestore write).
void BM_ImportFile(benchmark::State& state) {
    const int w = int(state.range(0)), h = HeightOf(w);
    Scene& s = S();
    std::vector<uint8_t> colour(size_t(w) * h * 3);
    // The global frame size follows the file during the loop and is put back afterwards, since the
    // sequence benchmark uses the framestore in the same process.
    const int16_t fw = FrameWidth, fh = FrameHeight;
    FrameWidth = int16_t(w);
    FrameHeight = int16_t(h);
    ImportOperation = 0;
    int n = 0;
    for (auto _ : state) {
        IMImageRecord image = Rgb(colour, w, h);
        // Goes through files 1 to 10 and round again: n = 9 reads file 10, n = 10 reads file 1.
        ImageLoadRGB(s.File(w, n % 10 + 1).c_str(), &image);
        ++n;
    }
    FrameWidth = fw;
    FrameHeight = fh;
    FramesPerSecond(state, n);
}

// Frame buffer to file.
void BM_ExportFile(benchmark::State& state) {
    const int w = int(state.range(0)), h = HeightOf(w);
    Scene& s = S();
    std::vector<uint8_t> colour(size_t(w) * h * 3, 77);
    // Each turn rewrites this one path, so the directory does not grow with the iteration count.
    const std::string out = s.dir + "/images/out.tif";
    int n = 0;
    for (auto _ : state) {
        IMImageRecord image = Rgb(colour, w, h);
        ImageSaveRGB(out.c_str(), &image);
        ++n;
    }
    FramesPerSecond(state, n);
}

// A sequence of 10 files into a new clip on the PAL framestore (read, write frame, register).
void BM_ImportSequenceIntoClip(benchmark::State& state) {
    S();
    ImageImportMode = 1;
    ImportOperation = 0;
    int n = 0;
    for (auto _ : state) {
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        // The name has neither directory nor extension; the scene put those in ImageDirectory and
        // ImageExtension.
        ImageImport("f720_0001");
        n += 10;
        // The erase is untimed and keeps imported clips from piling up in a store set to 400 MB.
        state.PauseTiming();
        ReelErase(0);
        state.ResumeTiming();
    }
    FramesPerSecond(state, n);
}

// The peers, a process per frame.
void Peer(benchmark::State& state, const std::vector<std::string>& (*args)(int w, int i)) {
    const int w = int(state.range(0));
    S();
    int n = 0;
    for (auto _ : state) {
        if (Run(args(w, n % 10 + 1)) != 0) state.SkipWithError("peer failed");
        ++n;
    }
    FramesPerSecond(state, n);
}

// The static vector lets a reference be returned, but the next call overwrites it, so Run must
// finish with it first.
const std::vector<std::string>& VipsImport(int w, int i) {
    static std::vector<std::string> a;
    a = {"vips", "copy", S().File(w, i), S().dir + "/images/peer.v"};
    return a;
}
// The raw input is made from file 1 when absent and then reused; the width in its name keeps the
// two sizes apart.
const std::vector<std::string>& VipsExport(int w, int) {
    static std::vector<std::string> a;
    const std::string v = S().dir + "/images/peer" + std::to_string(w) + ".v";
    if (!fs::exists(v)) Run({"vips", "copy", S().File(w, 1), v});
    a = {"vips", "copy", v, S().dir + "/images/peer.tif"};
    return a;
}
const std::vector<std::string>& ConvertImport(int w, int i) {
    static std::vector<std::string> a;
    a = {"/usr/bin/convert", S().File(w, i), "-depth", "8", "rgb:" + S().dir + "/images/peer.rgb"};
    return a;
}
const std::vector<std::string>& ConvertExport(int w, int) {
    static std::vector<std::string> a;
    const std::string raw = S().dir + "/images/peer" + std::to_string(w) + ".rgb";
    if (!fs::exists(raw)) Run({"/usr/bin/convert", S().File(w, 1), "-depth", "8", "rgb:" + raw});
    // Raw RGB has no header, so the size and depth must come before the input name, 720x576 and 8
    // for the smaller frame.
    a = {"/usr/bin/convert", "-size", std::to_string(w) + "x" + std::to_string(HeightOf(w)),
         "-depth",           "8",     "rgb:" + raw,
         "-compress",        "None",  S().dir + "/images/peer.tif"};
    return a;
}

void BM_VipsImport(benchmark::State& s) {
    Peer(s, VipsImport);
}
void BM_VipsExport(benchmark::State& s) {
    Peer(s, VipsExport);
}
void BM_ConvertImport(benchmark::State& s) {
    Peer(s, ConvertImport);
}
void BM_ConvertExport(benchmark::State& s) {
    Peer(s, ConvertExport);
}

// The argument is the width, from which HeightOf gives the height. Wall time is needed because the
// peers' work happens in child processes.
BENCHMARK(BM_ImportFile)->Arg(720)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsImport)->Arg(720)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertImport)->Arg(720)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportFile)->Arg(720)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsExport)->Arg(720)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertExport)->Arg(720)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportSequenceIntoClip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
