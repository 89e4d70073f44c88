// The warp page's process over a framestore: a run of output frames into a new clip (the clip,
// the progress, the viewer and the recorder's bracket around each frame) against rendering the
// same output frames and writing each to a free framestore frame alone, runs alternated in one
// process on a partition of the frame size and depth code asked for (PAL, 130 by default).
// Prints the median frames per second of both and their ratio, and each one's wall time a frame
// split into the time on a processor (the process's, the GL's threads included) and off it
// (waits: the X server, the disk, other processes on the same processor): the run whole, the
// render and the write alone.
//   morfprocess_bench [SAMPLES [FRAMES [ROUNDS [WIDTH HEIGHT [DEPTH]]]]]
#include "morph/morfpage.h"

// Before the X headers, which define names the mesh records use.
#include "morph/mesh.h"

#include "morph/morfchannels.h"
#include "morph/morfpointer.h"
#include "morph/morfrecord.h"
#include "morph/morfrender.h"

#include "bench/benchgraphics.h"
#include "channel/channel.h"
#include "frame/colordepth.h"
#include "frame/framesdepth.h"
#include "framestore/framerefs.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds on a processor of this process, its threads together.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall and processor seconds of a stage, a frame's worth per round.
struct Stage {
    std::vector<double> wall, cpu;
    void Add(double w, double c, int frames) {
        wall.push_back(w / frames);
        cpu.push_back(c / frames);
    }
    void Print(const char* name) const {
        const double w = Median(wall), c = Median(cpu);
        std::printf("  %-22s %7.2f ms a frame: %7.2f on a processor, %6.2f off\n", name, w * 1e3,
                    c * 1e3, std::max(w - c, 0.0) * 1e3);
    }
};

void Key(Channel* c, float first, float last, int frames) {
    ChSetValue(c, first);
    ChKey(c, 1, 1);
    ChSetValue(c, last);
    ChKey(c, float(frames), 1);
}

} // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::atoi(argv[1]) : 1;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 10;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const int width = argc > 5 ? std::atoi(argv[4]) : 0, height = argc > 5 ? std::atoi(argv[5]) : 0;
    const int depth = argc > 6 ? std::atoi(argv[6]) : 0;
    if (samples < 1 || frames < 1 || rounds < 1) return 2;
    // Room for the front clip and the two runs' frames with their proxies, whatever the size.
    const double frameMb = (width > 0 ? double(width) * height : 720.0 * 576) *
                           (depth == 132  ? 8
                            : depth > 131 ? 6
                                          : 3) *
                           1.25 / 1e6;
    ClipStoreForTest store(float(std::max(1200.0, frameMb * (3 * frames + 20))), width, height,
                           depth);
    BenchOpenGraphics("morfprocess_bench");
    ClrSetDepth(FramesDepthToClrDepth(FrameDepth), 0); // the partition's, as the program sets it
    MorfInit();
    MorfOutputInterrupted = nullptr; // no pen
    ClipRecord* front = ClipStoreForTest::MakeClip(0, frames, 1);
    short reel, index;
    if (!ReelFindClip(front, &reel, &index) || !RoleSet(ROLE_FRONT, reel, index, 0) ||
        !RoleSet(ROLE_DESTINATION, 3, -1, 0))
        return 1;
    MorfSetup = MorfAllocate();
    MorfSetup->ClipSelect = 0;
    MorfStart();
    MorfRecord* r = MorfCurrent;
    r->CurrentMesh = MorfFrontSrc;
    MorfNewPatchFromBand(r, -0.5f, -0.5f, float(FrameWidth) - 0.5f, float(FrameHeight) - 0.5f);
    Key(r->Groups[MorfFrontDst].translateX, 0, 20, frames);
    Key(r->Groups[MorfFrontDst].rotation, 0, 8, frames);
    r->FrontLayerMode = MorfLayerWarped;
    r->TextureRender = 1;
    r->Samples = samples;
    r->KernelWidth = 1;

    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };
    std::vector<double> run, alone;
    std::vector<int> written;
    Stage runStage, renderStage, writeStage;
    for (int k = 0; k < rounds; ++k) {
        morfFrame.value = 1;
        auto t = Clock::now();
        double cpu = ProcessSeconds();
        const int made = MorfProcessFrames(FrameD, FrameF);
        glFinish();
        const double runWall = since(t);
        runStage.Add(runWall, ProcessSeconds() - cpu, std::max(made, 1));
        run.push_back(double(made) / runWall);
        if (DestinationClipPtr && ReelFindClip(DestinationClipPtr, &reel, &index))
            ClipDelete(reel, index);
        // The same output frames, each rendered and written to a free frame, nothing else.
        t = Clock::now();
        MorfProcessing = 1;
        MorfForgetTextures();
        double renderWall = 0, renderCpu = 0, writeWall = 0, writeCpu = 0;
        for (int f = 1; f <= frames; ++f) {
            morfFrame.value = f;
            auto at = Clock::now();
            cpu = ProcessSeconds();
            MorfRenderPageFrame(FrameD, FrameF);
            renderWall += since(at);
            renderCpu += ProcessSeconds() - cpu;
            at = Clock::now();
            cpu = ProcessSeconds();
            const int n = allocFreeFrame();
            if (n < 0) return 1;
            WriteFrame(n, FrameD);
            writeWall += since(at);
            writeCpu += ProcessSeconds() - cpu;
            written.push_back(n);
        }
        MorfProcessing = 0;
        glFinish();
        alone.push_back(double(frames) / since(t));
        renderStage.Add(renderWall, renderCpu, frames);
        writeStage.Add(writeWall, writeCpu, frames);
        for (int n : written)
            decFrameRef(n);
        written.clear();
    }
    std::printf("%dx%d %d-bit, %d frames, samples %d: run %.2f fps, render and write alone %.2f "
                "fps, ratio %.3f\n",
                int(FrameWidth), int(FrameHeight), ClrGetBitPerChnl(), frames, samples, Median(run),
                Median(alone), Median(run) / Median(alone));
    runStage.Print("run");
    renderStage.Print("render alone");
    writeStage.Print("framestore write alone");
    // The ratio of the time on a processor alone, which other processes on it and the waits
    // do not change.
    std::printf("  on a processor: render and write alone / run %.3f\n",
                (Median(renderStage.cpu) + Median(writeStage.cpu)) / Median(runStage.cpu));
    return 0;
}
