// The warp page's output frame of a curved mesh (the warp tests' curved.mesh over their
// band-limited picture), textured, at a frame size, a sample count and a depth: prints the best
// of the rounds in seconds, and dumps the decimated grids it drew (DIR/grids.txt) for the peer,
// cv2.remap through the same maps (bench/morfwarp-vs-opencv.sh runs both).
//   morfwarp_bench DIR W H [SAMPLES [BITS [ROUNDS]]]
// With --plain first, our overhead on the GL's own drawing: the output
// frame with its texture already loaded against a plain draw in the same context of the same
// thing (the texture loaded once, the destination grid's cells as triangles with the source
// grid's texture coordinates from one vertex array, depth test on, the same tiles and read-
// backs), runs alternated; prints the median seconds of ours, of the plain draw, their ratio,
// the median of our frame with its texture built and loaded anew and that of loading the same
// texels into a texture alone, and the largest difference of the two pictures; with one sample
// also the interactive pass (untiled, not read back) against the plain draw of the same. With
// --patches first, the patch-rendered output frame (one tile, one sample, 8 bits) against its
// fans recorded once and drawn from one vertex array with their colours.
// Before those, --res N decimates the meshes at the page's Resolution N (10 unless told); with
// --plain, --fields renders the output frame in field mode (two fields half a frame apart,
// interlaced) against the plain draw done twice, each field from a texture of its own rows as
// ours draws it, with the same interlace (and ours with both fields loaded into one texture in
// turn, as it was drawn before each layer kept a texture a field), and --scrub times a
// scrub over frames whose texture images are in the cache against loading the same texels into
// the texture alone.
#include "morph/mesh.h"
#include "morph/meshdecimate.h"
#include "morph/meshdraw.h"
#include "morph/meshfile.h"
#include "morph/meshrender.h"
#include "morph/morfchannels.h"
#include "morph/morfrecord.h"
#include "morph/morfrender.h"
#include "morph/morfsources.h"
#include "morph/morfview.h"

#include "bench/benchgraphics.h"
#include "composite/render.h"
#include "composite/subpixel.h"
#include "frames/framesinit.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The mesh decimated as the page's Resolution row does it.
MeshRecord* ReadMesh(const std::string& path, int resolution) {
    FILE* in = std::fopen(path.c_str(), "r");
    MeshRecord* m = in ? MeshRetrieveMesh(in) : nullptr;
    if (in) std::fclose(in);
    if (!m) return m;
    MeshSetPatchDecimation(m, resolution + 1, resolution + 1);
    MeshSetSplineDrawing(m, resolution);
    MeshDecimateAllPatches(m);
    return m;
}

// Every cell of the destination mesh's decimated grids with the same cell of the source mesh's:
// fn(destination, source), each four points (x, y, z) counter-clockwise.
template <typename Fn>
void EachCell(MeshRecord* d, MeshRecord* s, Fn fn) {
    const int S = d->PatchStepS, T = d->PatchStepT;
    for (MeshElement* e = d->patches.first; e; e = e->next) {
        auto* p = static_cast<MeshPatchRecord*>(e);
        auto* q = static_cast<MeshPatchRecord*>(MeshGetLockedGeneric(d, s, p));
        if (!q || !p->grid || !q->grid) continue;
        for (int j = 0; j + 1 < T; ++j)
            for (int i = 0; i + 1 < S; ++i) {
                const float *dst[4], *src[4];
                int k = 0;
                for (auto [c, row] : {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                    const size_t at = (size_t(row) * size_t(S) + size_t(c)) * 3;
                    dst[k] = p->grid + at;
                    src[k++] = q->grid + at;
                }
                fn(dst, src);
            }
    }
}

void DumpGrids(MeshRecord* d, MeshRecord* s, const std::string& path) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return;
    EachCell(d, s, [out](const float* const* dst, const float* const* src) {
        std::fprintf(out, "cell");
        for (const float* const* g : {dst, src})
            for (int k = 0; k < 4; ++k)
                std::fprintf(out, " %g %g", double(g[k][0]), double(g[k][1]));
        std::fprintf(out, "\n");
    });
    std::fclose(out);
}

// The destination grid's cells as two triangles each (one fixed diagonal), positions and the
// source points as texture coordinates through the texture's parameters (offsetY: the whole
// frame's or a field's vertical offset).
void PlainArrays(MeshRecord* d, MeshRecord* s, const MorfTexParam& p, float offsetY,
                 std::vector<float>* xyz, std::vector<float>* st) {
    EachCell(d, s, [&](const float* const* dst, const float* const* src) {
        for (int k : {0, 1, 2, 0, 2, 3}) {
            xyz->insert(xyz->end(), {dst[k][0], dst[k][1], dst[k][2]});
            st->push_back(p.OffsetX + p.ScaleX * src[k][0]);
            st->push_back(offsetY + p.ScaleY * src[k][1]);
        }
    });
}

// The plain draw of one output frame in tiles of the window (12 bits: of the 16-bit off-screen
// buffer, as ours draws them), read back as ours reads them: one sample straight into out (16-bit
// words at 12 bits), several jittered by the same offsets and summed in memory, then averaged.
void PlainFrame(GLuint texture, const std::vector<float>& xyz, const std::vector<float>& st,
                void* out, int w, int h, int tile, int samples, float kernel, int bits,
                bool readBack = true) {
    const int offscreen = bits == 12 ? RenderOffscreenBegin() : 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glTexCoordPointer(2, GL_FLOAT, 0, st.data());
    glEnable(GL_SCISSOR_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<float> sum, read;
    const float top = bits == 8 ? 255.0f : 4095.0f;
    for (int y1 = 0; y1 < h; y1 += tile)
        for (int x1 = 0; x1 < w; x1 += tile) {
            const int tw = std::min(tile, w - x1), th = std::min(tile, h - y1);
            const size_t at = (size_t(y1) * size_t(w) + size_t(x1)) * 3;
            glViewport(0, 0, tw, th);
            glScissor(0, 0, tw, th);
            // The sums only where samples are summed: a frame's worth of floats cleared for
            // nothing cost the plain draw more than its drawing at 2048x1556.
            if (readBack && samples > 1) {
                sum.assign(size_t(tw) * size_t(th) * 3, 0.0f);
                read.resize(sum.size());
            }
            for (int k = 0; k < samples; ++k) {
                float o[4];
                MorfTileOrtho(float(x1), float(y1), float(x1 + tw - 1), float(y1 + th - 1),
                              samples == 1 ? 0 : samples, k, kernel, o);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(o[0], o[1], o[2], o[3], -1e4, 1e4);
                glMatrixMode(GL_MODELVIEW);
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glEnable(GL_DEPTH_TEST);
                glDrawArrays(GL_TRIANGLES, 0, GLsizei(xyz.size() / 3));
                glDisable(GL_DEPTH_TEST);
                if (!readBack) {
                    // the interactive pass: drawn, not read
                } else if (samples == 1) {
                    glPixelStorei(GL_PACK_ROW_LENGTH, w);
                    if (bits == 8)
                        glReadPixels(0, 0, tw, th, GL_RGB, GL_UNSIGNED_BYTE,
                                     static_cast<uint8_t*>(out) + at);
                    else
                        glReadPixels(0, 0, tw, th, GL_RGB, GL_UNSIGNED_SHORT,
                                     static_cast<uint16_t*>(out) + at);
                    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
                } else {
                    glReadPixels(0, 0, tw, th, GL_RGB, GL_FLOAT, read.data());
                    for (size_t i = 0; i < sum.size(); ++i)
                        sum[i] += read[i];
                }
            }
            if (samples == 1 || !readBack) continue;
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw * 3; ++x) {
                    const float v = sum[size_t(y) * size_t(tw) * 3 + size_t(x)] / float(samples);
                    const size_t to = at + size_t(y) * size_t(w) * 3 + size_t(x);
                    const int level = int(std::lround(std::clamp(v, 0.0f, 1.0f) * top));
                    if (bits == 8)
                        static_cast<uint8_t*>(out)[to] = uint8_t(level);
                    else
                        static_cast<uint16_t*>(out)[to] = uint16_t(level << 4);
                }
        }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (offscreen) RenderOffscreenEnd();
}

// What the patch renderer draws, recorded once: its fans as triangles, positions and colours.
class FanRecorder : public MeshDrawSink {
public:
    void Begin(MeshPrimitive) override { fan.clear(); }
    void End() override {
        for (size_t i = 1; i + 1 < fan.size(); ++i)
            for (size_t k : {size_t(0), i, i + 1}) {
                xyz.insert(xyz.end(), fan[k].begin(), fan[k].begin() + 3);
                rgba.insert(rgba.end(), fan[k].begin() + 3, fan[k].end());
            }
    }
    void Vertex(float x, float y, float z) override {
        fan.push_back({x, y, z, colour[0], colour[1], colour[2], colour[3]});
    }
    void Colour(const float c[4]) override { std::copy(c, c + 4, colour); }
    void TexCoord(float, float) override {}
    void Name(int32_t) override {}
    std::vector<float> xyz, rgba;

private:
    std::vector<std::array<float, 7>> fan;
    float colour[4] = {1, 1, 1, 1};
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    bool plain = false, patches = false, fields = false, scrub = false;
    int resolution = 10;
    for (; argc > 1; --argc, ++argv) {
        const std::string a = argv[1];
        if (a == "--res" && argc > 2) {
            resolution = std::atoi(argv[2]);
            --argc, ++argv;
        } else if (a == "--plain") {
            plain = true;
        } else if (a == "--patches") {
            patches = true;
        } else if (a == "--fields") {
            fields = true;
        } else if (a == "--scrub") {
            scrub = true;
        } else {
            break;
        }
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: morfwarp_bench [--res N] [--plain [--fields] [--scrub] | "
                             "--patches] DIR W H [SAMPLES [BITS [ROUNDS]]]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    const int samples = argc > 4 ? std::atoi(argv[4]) : 1;
    const int bits = argc > 5 ? std::atoi(argv[5]) : 8;
    const int rounds = argc > 6 ? std::atoi(argv[6]) : 5;
    if (w <= 0 || h <= 0 || (bits != 8 && bits != 12)) return 2;
    BenchOpenGraphics("morfwarp_bench");
    ClrSetDepth(bits == 8 ? CLR_8_BITS : CLR_12_BITS, 0);
    SubPixelInit();
    FrameWidth = w;
    FrameHeight = h;
    MorfInitState(4096, 4096, 1, 1, 1);
    MorfRecord* r = MorfSetup = MorfCurrent = MorfAllocate();
    r->ClipSelect = 0;
    r->FrontLayerMode = MorfLayerWarped;
    r->Samples = samples;
    r->KernelWidth = 1;
    r->TextureRender = 1;
    r->Resolution = resolution;
    r->FieldMode = fields ? 1 : 0;
    for (int i : {int(MorfFrontSrc), int(MorfFrontDst)}) {
        MeshFreeMesh(&r->Meshes[i]);
        r->Meshes[i] =
            ReadMesh(dir + (i == MorfFrontSrc ? "/identity.mesh" : "/curved.mesh"), resolution);
        if (!r->Meshes[i]) {
            std::fprintf(stderr, "morfwarp_bench: cannot read the meshes in %s\n", dir.c_str());
            return 1;
        }
    }
    DumpGrids(r->Meshes[MorfFrontDst], r->Meshes[MorfFrontSrc], dir + "/grids.txt");
    const size_t n = size_t(w) * size_t(h) * 3;
    std::vector<uint8_t> front(n);
    FILE* in = std::fopen((dir + "/front.rgb").c_str(), "rb");
    if (!in || std::fread(front.data(), 1, n, in) != n) {
        std::fprintf(stderr, "morfwarp_bench: cannot read %s/front.rgb\n", dir.c_str());
        return 1;
    }
    std::fclose(in);
    std::vector<uint16_t> front12(n), out12(n);
    for (size_t i = 0; i < n; ++i)
        front12[i] = uint16_t((front[i] * 4095 / 255) << 4);
    std::vector<uint8_t> out8(n);
    if (patches) {
        // The patch-rendered output frame (one tile of the frame, one sample, 8 bits) against
        // its fans recorded once and drawn from one vertex array with their colours.
        using Clock = std::chrono::steady_clock;
        auto seconds = [](Clock::time_point t) {
            return std::chrono::duration<double>(Clock::now() - t).count();
        };
        r->TextureRender = 0;
        r->Samples = 1;
        // One pixel a unit over the frame, pixel centres on whole numbers, as ours draws it.
        auto frameOrtho = [w, h] {
            glViewport(0, 0, w, h);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-0.5, w - 0.5, -0.5, h - 0.5, -1e4, 1e4);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        };
        frameOrtho();
        float source[16], destination[16];
        MorfGroupMatrix(MorfFrontSrc, source);
        MorfGroupMatrix(MorfFrontDst, destination);
        MeshSetPatchRenderMode(1, 1, front.data(), nullptr, w, h, source, destination);
        MeshSetPatchRenderOperation(0, 0, 0);
        FanRecorder fans;
        MeshSetDrawSink(&fans);
        MeshDrawAllPatches(r->Meshes[MorfFrontDst], MeshDrawEvery | MeshDrawRender,
                           r->Meshes[MorfFrontSrc]);
        MeshSetDrawSink(nullptr);
        std::vector<uint8_t> peer(n);
        std::vector<double> ours, plainTimes;
        for (int k = 0; k < rounds; ++k) {
            auto t = Clock::now();
            MorfRenderFrame(r, 0, front.data(), nullptr, nullptr, out8.data(), w, h, 8, w, h);
            glFinish();
            ours.push_back(seconds(t));
            t = Clock::now();
            frameOrtho();
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, w, h);
            glShadeModel(GL_SMOOTH);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, fans.xyz.data());
            glColorPointer(4, GL_FLOAT, 0, fans.rgba.data());
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(fans.xyz.size() / 3));
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_SCISSOR_TEST);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, peer.data());
            glFinish();
            plainTimes.push_back(seconds(t));
        }
        int worst = 0;
        for (size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(int(peer[i]) - int(out8[i])));
        std::printf("patch-rendered: ours %.6f plain %.6f ratio %.3f (%zu triangles); worst %d\n",
                    Median(ours), Median(plainTimes), Median(ours) / Median(plainTimes),
                    fans.xyz.size() / 9, worst);
        return 0;
    }
    if (plain) {
        using Clock = std::chrono::steady_clock;
        auto seconds = [](Clock::time_point t) {
            return std::chrono::duration<double>(Clock::now() - t).count();
        };
        const bool eight = bits == 8;
        const GLenum type = eight ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
        const void* picture = eight ? static_cast<const void*>(front.data()) : front12.data();
        void* mine = eight ? static_cast<void*>(out8.data()) : out12.data();
        MorfTexParam p{};
        MorfPassTextureSize(r, w, h, 1, &p);
        std::vector<uint8_t> texels(size_t(p.TexWidth) * size_t(p.TexHeight) * 4 * (eight ? 1 : 2));
        // A texture of the picture's texels built for a parity (-1: the whole frame).
        auto makeTexture = [&](int parity) {
            MorfBuildTextureImage(picture, nullptr, w, h, bits, p, texels.data(), parity);
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, eight ? GL_RGBA8 : GL_RGBA16, p.TexWidth, p.TexHeight, 0,
                         GL_RGBA, type, texels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindTexture(GL_TEXTURE_2D, 0);
            return name;
        };
        // In field mode each field is drawn, as ours draws it, from a texture of that field's
        // rows alone with the field's vertical offset: a texture of the whole frame would take
        // the other field's rows in and differ from ours by the picture's detail between rows.
        struct Plain {
            GLuint texture;
            std::vector<float> xyz, st;
        };
        std::vector<Plain> plainFields;
        for (int field : fields ? std::vector<int>{0, 1} : std::vector<int>{-1}) {
            MorfRenderField = field;
            const int parity = MorfFieldParity(r);
            MorfRenderField = -1;
            Plain one{makeTexture(parity), {}, {}};
            PlainArrays(r->Meshes[MorfFrontDst], r->Meshes[MorfFrontSrc], p,
                        parity == 0   ? p.OffsetYParity0
                        : parity == 1 ? p.OffsetYParity1
                                      : p.OffsetY,
                        &one.xyz, &one.st);
            plainFields.push_back(std::move(one));
        }
        const GLuint texture = plainFields[0].texture;
        const std::vector<float>&xyz = plainFields[0].xyz, &st = plainFields[0].st;
        std::vector<uint16_t> peer(n), peerSecond(fields ? n : 0), second(fields ? n : 0);
        std::vector<double> ours, plainTimes, loaded, upload, shared;
        MorfFrameFront = 1; // a framestore frame: the texture that holds it is not loaded again
        auto render = [&] {
            if (fields)
                MorfRenderOutput(r, 0, picture, nullptr, nullptr, mine, second.data(), w, h, bits,
                                 512, 512);
            else
                MorfRenderFrame(r, 0, picture, nullptr, nullptr, mine, w, h, bits, 512, 512);
            glFinish();
        };
        // In field mode the plain draw twice, the second field's rows put in as ours puts them.
        auto plainFrame = [&] {
            PlainFrame(texture, xyz, st, peer.data(), w, h, 512, samples, r->KernelWidth, bits);
            if (fields) {
                PlainFrame(plainFields[1].texture, plainFields[1].xyz, plainFields[1].st,
                           peerSecond.data(), w, h, 512, samples, r->KernelWidth, bits);
                const size_t row = size_t(w) * 3 * (eight ? 1 : 2);
                for (int y = (h - 1) % 2; y < h; y += 2)
                    std::memcpy(
                        reinterpret_cast<uint8_t*>(peer.data()) + size_t(y) * row,
                        reinterpret_cast<const uint8_t*>(peerSecond.data()) + size_t(y) * row, row);
            }
            glFinish();
        };
        // The same texels loaded into the texture alone, with no drawing (the texels last built,
        // into the texture that holds them).
        auto loadTexels = [&] {
            glBindTexture(GL_TEXTURE_2D, plainFields.back().texture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.TexWidth, p.TexHeight, GL_RGBA, type,
                            texels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            glFinish();
        };
        for (int k = 0; k < rounds; ++k) {
            auto t = Clock::now();
            render();
            ours.push_back(seconds(t));
            t = Clock::now();
            plainFrame();
            plainTimes.push_back(seconds(t));
            MorfForgetTextures();
            t = Clock::now();
            render();
            loaded.push_back(seconds(t));
            t = Clock::now();
            loadTexels();
            upload.push_back(seconds(t));
            if (fields) { // both fields loaded into one texture in turn, as before
                MorfTexturePerField = 0;
                t = Clock::now();
                render();
                shared.push_back(seconds(t));
                MorfTexturePerField = 1;
            }
        }
        if (fields)
            std::printf("fields from one texture loaded in turn: %.6f ratio %.3f\n", Median(shared),
                        Median(shared) / Median(plainTimes));
        // A scrub back over frames seen already: their texture images taken from the cache
        // (none built, none read) against loading the same texels into the texture alone.
        if (scrub) {
            const size_t image = texels.size();
            std::vector<uint8_t> pool(image * 4);
            MorfSetTextureCacheMemory(pool.data(), pool.size());
            MorfPrepareTextureCache(p, bits);
            MorfForgetTextures();
            for (int32_t frame = 1; frame <= 3; ++frame) // seen once: built and kept
                MorfLoadTexture(&MorfFrontTexture, p, frame, 0, picture, nullptr, w, h, bits, 1);
            const int loads = MorfTextureCacheLoads, builds = MorfTextureBuilds;
            std::vector<double> cached, alone;
            for (int k = 0; k < 3 * rounds; ++k) {
                auto t = Clock::now();
                MorfLoadTexture(&MorfFrontTexture, p, 1 + k % 3, 0, nullptr, nullptr, w, h, bits,
                                1);
                glFinish();
                cached.push_back(seconds(t));
                t = Clock::now();
                loadTexels();
                alone.push_back(seconds(t));
            }
            std::printf("scrub from the cache: ours %.6f the texels loaded alone %.6f ratio %.3f "
                        "(%d loads from the cache, %d built)\n",
                        Median(cached), Median(alone), Median(cached) / Median(alone),
                        MorfTextureCacheLoads - loads, MorfTextureBuilds - builds);
            MorfSetTextureCacheMemory(nullptr, 0);
            MorfForgetTextures();
        }
        // The interactive pass (one untiled, unjittered pass into the window, not read back)
        // against the plain draw of the same in one tile of the frame's size.
        std::vector<double> pass, plainPass;
        if (samples == 1) {
            const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
            for (int k = 0; k < rounds; ++k) {
                glViewport(0, 0, w, h);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(0, w, 0, h, -1e4, 1e4);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                // The window cleared before the clock starts and with every channel written: the
                // pass leaves alpha masked off, and under that mask a software GL clears the
                // whole window pixel by pixel, which took longer than the pass itself (the page
                // draws the flat picture under the pass and clears nothing).
                glColorMask(1, 1, 1, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                glFinish();
                auto t = Clock::now();
                MorfInteractivePass(r, 0, picture, nullptr, nullptr, w, h, bits, view);
                glFinish();
                pass.push_back(seconds(t));
                t = Clock::now();
                PlainFrame(texture, xyz, st, nullptr, w, h, std::max(w, h), 1, 0, 8, false);
                glFinish();
                plainPass.push_back(seconds(t));
            }
            MorfTexParam interactive{};
            MorfPassTextureSize(r, w, h, 0, &interactive);
            std::printf("interactive pass: ours %.6f plain %.6f ratio %.3f (texture %dx%d, the "
                        "output frame's %dx%d)\n",
                        Median(pass), Median(plainPass), Median(pass) / Median(plainPass),
                        interactive.TexWidth, interactive.TexHeight, p.TexWidth, p.TexHeight);
        }
        // The largest difference in levels of the depth (12-bit words read as 16 bits by the
        // plain one sample: compared at the depth's level).
        int worst = 0;
        for (size_t i = 0; i < n; ++i) {
            const int a = eight ? out8[i] : out12[i] >> 4;
            const int b = eight          ? reinterpret_cast<const uint8_t*>(peer.data())[i]
                          : samples == 1 ? int(std::lround(peer[i] * 4095.0 / 65535.0))
                                         : peer[i] >> 4;
            worst = std::max(worst, std::abs(a - b));
        }
        std::printf("ours %.6f plain %.6f ratio %.3f; with the texture built and loaded %.6f, "
                    "the texels loaded alone %.6f; worst %d\n",
                    Median(ours), Median(plainTimes), Median(ours) / Median(plainTimes),
                    Median(loaded), Median(upload), worst);
        return 0;
    }
    double best = 1e30;
    for (int k = 0; k < rounds; ++k) {
        MorfForgetTextures(); // each output frame loads its texture, as a run over a clip does
        const auto start = std::chrono::steady_clock::now();
        if (bits == 8)
            MorfRenderFrame(r, 0, front.data(), nullptr, nullptr, out8.data(), w, h, 8, 512, 512);
        else
            MorfRenderFrame(r, 0, front12.data(), nullptr, nullptr, out12.data(), w, h, 12, 512,
                            512);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%.6f\n", best);
    return 0;
}
