// layerprep: the preparation of one layer (combine, blur, soft crop, shadow matte) on a front
// PPM and a matte PPM, writing the layer image's colour (PPM), its alpha (PGM) and the shadow
// matte (PGM); so that outside tools can check the pixel work. Images of maxval 255 run at 8
// bits, of maxval 4095 at 12 bits (two bytes a sample, as netpbm writes them).
//
//   layerprep [--workers n] [--front-mode m] [--matte-mode m] [--blur x y] [--matte-blur x y]
//             [--crop left right bottom top softness] [--shadow s] front.ppm matte.ppm out
// writes out.rgb.ppm, out.alpha.pgm and out.shadow.pgm. The first row of a file is the top of
// the frame.
#include "channel/channel.h"
#include "composite3d/layerprep.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "frame/colordepth.h"
#include "tasks/mp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Netpbm {
    int width = 0, height = 0, channels = 0, maxval = 0;
    std::vector<unsigned> samples; // top row first
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "layerprep: %s\n", why.c_str());
    std::exit(1);
}

// One header number, with the comments netpbm allows between them.
int HeaderNumber(FILE* f, const std::string& path) {
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '#') {
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        } else if (c < '0' || c > '9') {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        } else {
            long v = c - '0';
            while ((c = std::fgetc(f)) >= '0' && c <= '9')
                if ((v = v * 10 + (c - '0')) > 1000000) Fail(path + ": header number too large");
            return int(v);
        }
    }
    Fail(path + ": damaged header");
}

Netpbm Read(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Fail("cannot open " + path);
    Netpbm p;
    char magic[2];
    if (std::fread(magic, 1, 2, f) != 2 || magic[0] != 'P' || (magic[1] != '6' && magic[1] != '5'))
        Fail(path + ": not a binary PPM or PGM");
    p.channels = magic[1] == '6' ? 3 : 1;
    p.width = HeaderNumber(f, path);
    p.height = HeaderNumber(f, path);
    p.maxval = HeaderNumber(f, path); // the single white-space byte after it is read
    if (p.width < 1 || p.height < 1 || p.width > 16384 || p.height > 16384)
        Fail(path + ": size out of range");
    if (p.maxval != 255 && p.maxval != 4095) Fail(path + ": maxval must be 255 or 4095");
    const size_t n = size_t(p.width) * p.height * p.channels;
    const size_t bytes = p.maxval > 255 ? 2 : 1;
    std::vector<uint8_t> raw(n * bytes);
    if (std::fread(raw.data(), 1, raw.size(), f) != raw.size()) Fail(path + ": truncated");
    std::fclose(f);
    p.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        p.samples[i] = bytes == 1 ? raw[i] : unsigned(raw[2 * i] << 8 | raw[2 * i + 1]);
        if (p.samples[i] > unsigned(p.maxval)) Fail(path + ": sample above maxval");
    }
    return p;
}

void Write(const std::string& path, const Netpbm& p) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write " + path);
    std::fprintf(f, "P%c\n%d %d\n%d\n", p.channels == 3 ? '6' : '5', p.width, p.height, p.maxval);
    for (unsigned v : p.samples) {
        if (p.maxval > 255) std::fputc(int(v >> 8), f);
        std::fputc(int(v & 255), f);
    }
    if (std::fclose(f) != 0) Fail("cannot write " + path);
}

// Frame sample i of a buffer at the program depth, as a value (the 12-bit word's top bits).
unsigned Get(const void* buffer, size_t i) {
    return ClrGetBitPerChnl() == 8 ? static_cast<const uint8_t*>(buffer)[i]
                                   : unsigned(static_cast<const uint16_t*>(buffer)[i] >> 4);
}
void Put(void* buffer, size_t i, unsigned v) {
    if (ClrGetBitPerChnl() == 8)
        static_cast<uint8_t*>(buffer)[i] = uint8_t(v);
    else
        static_cast<uint16_t*>(buffer)[i] = uint16_t(v << 4); // frames hold value x 16
}

// The frame's rows run from the bottom, the file's from the top.
size_t FrameRow(const Netpbm& p, int fileRow) {
    return size_t(p.height - 1 - fileRow) * p.width;
}

void Load(const Netpbm& p, void* buffer) {
    for (int r = 0; r < p.height; ++r)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                Put(buffer, (FrameRow(p, r) + x) * 3 + c,
                    p.samples[(size_t(r) * p.width + x) * p.channels + (p.channels == 3 ? c : 0)]);
}

Netpbm Take(const Netpbm& like, const void* buffer, int stride, int first, int count) {
    Netpbm out{like.width, like.height, count, like.maxval, {}};
    out.samples.resize(size_t(like.width) * like.height * count);
    for (int r = 0; r < like.height; ++r)
        for (int x = 0; x < like.width; ++x)
            for (int c = 0; c < count; ++c)
                out.samples[(size_t(r) * like.width + x) * count + c] =
                    Get(buffer, (FrameRow(like, r) + x) * stride + first + c);
    return out;
}

int Number(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < -100000 || v > 100000) Fail(std::string("not a number: ") + text);
    return int(v);
}

} // namespace

int main(int argc, char** argv) {
    int workers = 0, frontMode = 1, matteMode = 1, shadow = 0;
    int blur[2] = {0, 0}, matteBlur[2] = {0, 0}, crop[5] = {0, 0, 0, 0, 0};
    bool cropOn = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto take = [&](int* v, int n) {
            if (i + n >= argc) Fail(a + " needs " + std::to_string(n) + " numbers");
            for (int k = 0; k < n; ++k)
                v[k] = Number(argv[++i]);
        };
        if (a == "--workers")
            take(&workers, 1);
        else if (a == "--front-mode")
            take(&frontMode, 1);
        else if (a == "--matte-mode")
            take(&matteMode, 1);
        else if (a == "--blur")
            take(blur, 2);
        else if (a == "--matte-blur")
            take(matteBlur, 2);
        else if (a == "--shadow")
            take(&shadow, 1);
        else if (a == "--crop")
            take(crop, 5), cropOn = true;
        else if (a.rfind("--", 0) == 0)
            Fail("unknown option " + a);
        else
            files.push_back(a);
    }
    if (files.size() != 3) Fail("usage: layerprep [options] front.ppm matte.ppm out");
    const Netpbm front = Read(files[0]), matte = Read(files[1]);
    if (front.width != matte.width || front.height != matte.height)
        Fail("the front and the matte differ in size");
    if (front.maxval != matte.maxval) Fail("the front and the matte differ in depth");
    const int depth = front.maxval == 255 ? 8 : 12;

    static const MpRealtimeOps quiet{[](int) { return 0; }, [](int) { return 0; },
                                     [] { return 0; }};
    MpSetRealtimeOps(&quiet); // a tool leaves the machine's scheduling alone
    MpSetSystemProcessors(workers);
    static int arena;
    MpInit(&arena, workers, nullptr, nullptr, 0);
    int status = 0;
    {
        layertest::Pool pool(front.width, front.height, depth, 17);
        layertest::MakeValid(0);
        LayerRecord& l = ActionLayers->Layers[0];
        Load(front, l.Front.Buffer);
        Load(matte, l.Matte.Buffer);
        l.FrontMode = frontMode, l.MatteMode = matteMode, l.CropMode = cropOn;
        ChSetValue(l.BlurX, float(blur[0])), ChSetValue(l.BlurY, float(blur[1]));
        ChSetValue(l.BlurMatteX, float(matteBlur[0])),
            ChSetValue(l.BlurMatteY, float(matteBlur[1]));
        Channel* margins[5] = {l.CropLeft, l.CropRight, l.CropBottom, l.CropTop, l.CropSoftness};
        for (int k = 0; k < 5; ++k)
            ChSetValue(margins[k], float(crop[k]));
        ChSetValue(l.ShadowSoftness, float(shadow));
        ActionLayerCombineBuffers(nullptr, 0);
        const void* shadowMatte = ActionLayerGetShadowBuffer(0, nullptr, nullptr);
        Write(files[2] + ".rgb.ppm", Take(front, l.FrontBuffer32, 4, 0, 3));
        Write(files[2] + ".alpha.pgm", Take(front, l.FrontBuffer32, 4, 3, 1));
        Write(files[2] + ".shadow.pgm", Take(front, shadowMatte, 1, 0, 1));
    }
    MpUnInit();
    return status;
}
