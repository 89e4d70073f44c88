// The grain nodes in milliseconds per frame (the best of n runs) on one configuration: synthesis
// on a new frame (noise, filters and application) or after a gain change alone (tables and
// application), removal on a new frame (edge map, four smoothing passes and blend) or after a
// gain change alone (table and blend); a radius change (a radius slider's step: everything but
// the noise, or the whole removal). Each line ends with the processor time of the best run. "dump"
// writes raw 8-bit frames for the peers of bench/grain-vs-peers.sh: the clean picture, our grain on
// it, our removal of that grain, each as packed RGB and as the three planes stacked as one grey
// picture (width x 3 height).
//
//   build/bench/grain_bench width height bits processors
//       regrain|regraingain|regrainradius|degrain|degraingain|degrainradius [runs]
//   build/bench/grain_bench width height 8 processors dump directory
// "regrainclip" and "degrainclip" work a clip of packed 8-bit RGB frames for
// bench/grain-psnr-clips.py: our grain on directory/clean.rgb into directory/ours.rgb, or our
// removal of directory/name.rgb into directory/name-removed.rgb (radius 20, gain 100).
//   build/bench/grain_bench width height 8 processors regrainclip directory frames
//   build/bench/grain_bench width height 8 processors degrainclip directory frames name
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility> // before tasks/mptest.h, which uses std::exchange
#include <vector>

#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "grain/degrain.h"
#include "grain/regrain.h"
#include "tasks/mptest.h"

namespace {

double Ms(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Processor time of every thread of the process: on one processor, the time of the work itself
// however often a loaded machine takes the processor away.
double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int RowBytes(int w, int bits) {
    return (w * (bits == 12 ? 6 : 3) + 3) & ~3;
}

// A picture with gradients, hard edges and a smooth texture, at the program layout.
void Picture(std::vector<uint8_t>& img, int w, int h, int bits) {
    const int rb = RowBytes(w, bits);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) {
                double v;
                if (y < h / 3)
                    v = 30 + 190.0 * x / w * (c == 1 ? 1 : 0.6);
                else if (y < 2 * h / 3)
                    v = ((x / 64 + y / 64) % 2) ? 200 : 50;
                else
                    v = 128 + 40 * std::sin(x * 0.02 + c) * std::cos(y * 0.03) +
                        25 * std::sin((x + y) * 0.011 + 2 * c);
                const int l = (int)std::lround(v);
                if (bits == 8) {
                    img[(size_t)y * rb + (size_t)x * 3 + c] = (uint8_t)l;
                } else {
                    const int l12 = l * 16;
                    const uint16_t word = (uint16_t)(l12 * 16 + l12 / 256);
                    std::memcpy(&img[(size_t)y * rb + (size_t)x * 6 + 2 * c], &word, 2);
                }
            }
}

void Write(const std::string& path, const std::vector<uint8_t>& img, int w, int h, bool planes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const int rb = RowBytes(w, 8);
    if (!planes) {
        for (int y = 0; y < h; y++)
            std::fwrite(&img[(size_t)y * rb], 1, (size_t)w * 3, f);
    } else {
        std::vector<uint8_t> row((size_t)w);
        for (int c = 0; c < 3; c++)
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++)
                    row[(size_t)x] = img[(size_t)y * rb + (size_t)x * 3 + c];
                std::fwrite(row.data(), 1, row.size(), f);
            }
    }
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: grain_bench width height bits processors "
                     "regrain|regraingain|regrainradius|degrain|degraingain|degrainradius|dump "
                     "[runs|directory]\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), bits = std::atoi(argv[3]);
    const int procs = std::atoi(argv[4]);
    const std::string mode = argv[5];
    const bool clip = mode == "regrainclip" || mode == "degrainclip";
    const int runs = argc > 6 && mode != "dump" && !clip ? std::atoi(argv[6]) : 5;
    MpSession pool(procs);
    ClrSetDepth(bits, 0);
    FrameWidth = (int16_t)w;
    FrameHeight = (int16_t)h;
    const size_t bytes = (size_t)RowBytes(w, bits) * h;
    std::vector<uint8_t> clean(bytes), b1(bytes), b2(bytes), b3(bytes), b4(bytes), b5(bytes);
    Picture(clean, w, h, bits);

    ReGrainNode re;
    std::vector<uint8_t> front = clean;
    if (!regrainSetBuffers(&re, w, h, bytes, front.data(), nullptr, nullptr, b1.data(), nullptr,
                           b2.data())) {
        std::fprintf(stderr, "grain_bench: the synthesis node refused the buffers\n");
        return 1;
    }
    re.redSeed = 1, re.greenSeed = 2, re.blueSeed = 3;
    re.filmStock.value = 0;
    for (NodeFloatParam* g : {&re.redGain, &re.greenGain, &re.blueGain})
        g->value = 1;
    for (NodeFloatParam* r : {&re.redRadiusX, &re.greenRadiusX, &re.blueRadiusX, &re.redRadiusY,
                              &re.greenRadiusY, &re.blueRadiusY})
        r->value = 30;

    DeGrainNode de;
    std::vector<uint8_t> grained(bytes);
    re.render(1, 0);
    std::memcpy(grained.data(), b2.data(), bytes); // the area of a whole frame: the frame layout
    if (!degrainSetBuffers(&de, w, h, grained.data(), b3.data(), b4.data(), nullptr, b5.data(),
                           bytes)) {
        std::fprintf(stderr, "grain_bench: the removal node refused the buffers\n");
        return 1;
    }
    for (NodeFloatParam* r : {&de.redRadius, &de.greenRadius, &de.blueRadius})
        r->value = 20;
    for (NodeFloatParam* g : {&de.redGain, &de.greenGain, &de.blueGain})
        g->value = 100;

    if (mode == "dump") {
        if (bits != 8 || argc < 7) return 2;
        de.render(1, 0);
        const std::string dir = argv[6];
        for (bool planes : {false, true}) {
            const std::string ext = planes ? ".gray" : ".rgb";
            Write(dir + "/clean" + ext, clean, w, h, planes);
            Write(dir + "/grained" + ext, grained, w, h, planes);
            Write(dir + "/removed" + ext, b5, w, h, planes);
        }
        return 0;
    }

    if (clip) {
        if (bits != 8 || argc < (mode == "degrainclip" ? 9 : 8)) return 2;
        const std::string dir = argv[6];
        const int frames = std::atoi(argv[7]);
        const bool remove = mode == "degrainclip";
        const std::string in = dir + (remove ? "/" + std::string(argv[8]) + ".rgb" : "/clean.rgb");
        const std::string out =
            dir + (remove ? "/" + std::string(argv[8]) + "-removed.rgb" : "/ours.rgb");
        FILE* fi = std::fopen(in.c_str(), "rb");
        FILE* fo = std::fopen(out.c_str(), "wb");
        if (!fi || !fo) return 1;
        std::vector<uint8_t>& target = remove ? grained : front;
        const std::vector<uint8_t>& result = remove ? b5 : b2;
        const int rb = RowBytes(w, 8);
        for (int f = 0; f < frames; f++) {
            for (int y = 0; y < h; y++)
                if (std::fread(&target[(size_t)y * rb], 1, (size_t)w * 3, fi) != (size_t)w * 3)
                    return 1;
            if (remove) {
                de.render(f + 2, 0);
            } else {
                re.flush(0x20); // a new front under the same frame number
                re.render(f + 2, 0);
            }
            for (int y = 0; y < h; y++)
                std::fwrite(&result[(size_t)y * rb], 1, (size_t)w * 3, fo);
        }
        std::fclose(fi);
        std::fclose(fo);
        return 0;
    }

    double best = 1e30, bestCpu = 1e30;
    for (int i = 0; i < runs; i++) {
        const double cpu = CpuMs();
        const auto t = std::chrono::steady_clock::now();
        if (mode == "regrain") {
            re.render(i + 2, 0);
        } else if (mode == "regraingain") {
            for (NodeFloatParam* g : {&re.redGain, &re.greenGain, &re.blueGain})
                g->value = i % 2 ? 1.0f : 1.5f;
            re.render(1, 0);
        } else if (mode == "regrainradius") {
            // A radius slider's step: filters, noise and tables of every channel anew.
            for (NodeFloatParam* r : {&re.redRadiusX, &re.greenRadiusX, &re.blueRadiusX})
                r->value = i % 2 ? 30.0f : 35.0f;
            re.render(1, 0);
        } else if (mode == "degrainradius") {
            for (NodeFloatParam* r : {&de.redRadius, &de.greenRadius, &de.blueRadius})
                r->value = i % 2 ? 20.0f : 25.0f;
            de.render(1, 0);
        } else if (mode == "degrain") {
            de.render(i + 2, 0);
        } else if (mode == "degraingain") {
            for (NodeFloatParam* g : {&de.redGain, &de.greenGain, &de.blueGain})
                g->value = i % 2 ? 100.0f : 90.0f;
            de.render(1, 0);
        } else {
            std::fprintf(stderr, "grain_bench: unknown mode %s\n", mode.c_str());
            return 2;
        }
        best = std::min(best, Ms(t));
        bestCpu = std::min(bestCpu, CpuMs() - cpu);
    }
    std::printf("%dx%d %d-bit %s %d procs: %.3f ms, %.2f frames/s, cpu %.3f ms\n", w, h, bits,
                mode.c_str(), procs, best, 1000.0 / best, bestCpu);
    return 0;
}
