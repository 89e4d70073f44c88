// Surface grids over the processor pool: patch vertices, normals and displacement, one row at a
// time from the job's shared counter. The job state below is written by the main process
// before each job and only read by the workers; each worker writes the rows it took.
#include "composite3d/surfgrid.h"

#include "composite3d/layerprep.h"
#include "frame/colordepth.h"
#include "frames/memory.h"
#include "ip/ipcolour.h"
#include "ip/ipfilter.h"
#include "ip/ipinit.h"
#include "scene/coPatch.h"
#include "scene/coSurface.h"
#include "tasks/mpfork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct GridJob {
    int columns = 0, rows = 0;
    float* vertices = nullptr;
    float* normals = nullptr;
    const float* source = nullptr; // displacement: the vertices before it
    int flip = 0;
    CoPatchGrid patch{};
    std::vector<float> us; // the u parameter of every column
    float stepV = 0, lastV = 0;
    // Displacement.
    const float* channel = nullptr; // one float a pixel, IP_FrameWidth wide
    int step = 1;
    float x = 0, y = 0, z = 0, offset = 0;
    bool sideways = false;
};

GridJob job;
std::vector<float> channelImage; // the displacement channel as floats
std::vector<float> before;       // the grid before a displacement along the normals

size_t RowFloats() {
    return size_t(job.columns) * 3;
}

// Hands out the rows of the job one at a time.
template <class Row>
void EachRow(int count, Row row) {
    for (int r; (r = MpForkNext()) < count;)
        row(r);
}

// Runs worker over the pool; the unit count is the grid's vertex count.
void RunJob(void (*worker)()) {
    MpForkVar(worker, std::max(job.columns * job.rows, 1));
}

// The cell normals of vertex rows a (first) and b into out; the last entry repeats its
// neighbour. A cell of zero area (or one too large to measure) takes the normal of the last
// good cell before it in the row, else of the first after it, else faces the viewer.
void NormalRow(const float* a, const float* b, float* out, int columns, float facing) {
    const int cells = columns - 1;
    int lastGood = -1, firstGood = -1;
    for (int k = 0; k < cells; ++k) {
        const float* p = a + size_t(k) * 3;
        const float* q = b + size_t(k) * 3;
        const float ux = p[3] - p[0], uy = p[4] - p[1], uz = p[5] - p[2];
        const float wx = q[0] - p[3], wy = q[1] - p[4], wz = q[2] - p[5];
        const float nx = uy * wz - uz * wy;
        const float ny = uz * wx - ux * wz;
        const float nz = ux * wy - uy * wx;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        float* o = out + size_t(k) * 3;
        if (len > 0 && len < 3.0e38f) {
            const float inv = 1.0f / len;
            o[0] = nx * inv, o[1] = ny * inv, o[2] = nz * inv;
            if (firstGood < 0) firstGood = k;
            lastGood = k;
        } else if (lastGood >= 0) {
            std::memcpy(o, out + size_t(lastGood) * 3, 3 * sizeof(float));
        }
    }
    // The cells before the first with a normal of its own.
    for (int k = 0; k < (firstGood < 0 ? cells : firstGood); ++k) {
        float* o = out + size_t(k) * 3;
        if (firstGood >= 0)
            std::memcpy(o, out + size_t(firstGood) * 3, 3 * sizeof(float));
        else
            o[0] = 0, o[1] = 0, o[2] = facing;
    }
    float* last = out + size_t(cells) * 3;
    last[0] = last[-3], last[1] = last[-2], last[2] = last[-1];
}

void ActionNormalsWorker() {
    const size_t rowFloats = RowFloats();
    const float facing = job.flip ? -1.0f : 1.0f;
    EachRow(job.rows - 1, [&](int r) {
        const int a = job.flip ? r + 1 : r, b = job.flip ? r : r + 1;
        float* out = job.normals + size_t(r) * rowFloats;
        NormalRow(job.vertices + size_t(a) * rowFloats, job.vertices + size_t(b) * rowFloats, out,
                  job.columns, facing);
        if (r == job.rows - 2) std::memcpy(out + rowFloats, out, rowFloats * sizeof(float));
    });
}

// The row parameter v, as the scene's own evaluation steps it.
double RowParameter(int r) {
    return r < job.rows - 1 ? double(float(r) * job.stepV)
                            : double(float(job.rows - 2) * job.stepV + job.lastV);
}

void ActionBilinearWorker() {
    const size_t rowFloats = RowFloats();
    const CoPatchGrid& g = job.patch;
    EachRow(job.rows, [&](int r) {
        const double t = RowParameter(r);
        float s[3], d[3];
        for (int k = 0; k < 3; ++k) {
            s[k] = float(g.point[0][k] * (1 - t) + g.point[3][k] * t);
            const float e = float(g.point[12][k] * (1 - t) + g.point[15][k] * t);
            d[k] = e - s[k];
        }
        float* v = job.vertices + size_t(r) * rowFloats;
        const float* us = job.us.data();
        for (int c = 0; c < job.columns; ++c, v += 3) {
            const float u = us[c];
            v[0] = s[0] + d[0] * u, v[1] = s[1] + d[1] * u, v[2] = s[2] + d[2] * u;
        }
    });
}

void ActionBicubicWorker() {
    const size_t rowFloats = RowFloats();
    const CoPatchGrid& g = job.patch;
    EachRow(job.rows, [&](int r) {
        // The Bernstein weights in v give the four control points of the row's cubic in u,
        // which is then evaluated in power form.
        const double t = RowParameter(r), s = 1 - t;
        const double w[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
        float a[3], b[3], c[3], d[3];
        for (int k = 0; k < 3; ++k) {
            double q[4];
            for (int i = 0; i < 4; ++i)
                q[i] = w[0] * g.point[4 * i][k] + w[1] * g.point[4 * i + 1][k] +
                       w[2] * g.point[4 * i + 2][k] + w[3] * g.point[4 * i + 3][k];
            a[k] = float(-q[0] + 3 * q[1] - 3 * q[2] + q[3]);
            b[k] = float(3 * q[0] - 6 * q[1] + 3 * q[2]);
            c[k] = float(3 * q[1] - 3 * q[0]);
            d[k] = float(q[0]);
        }
        float* v = job.vertices + size_t(r) * rowFloats;
        const float* us = job.us.data();
        for (int col = 0; col < job.columns; ++col, v += 3) {
            const float u = us[col];
            v[0] = ((a[0] * u + b[0]) * u + c[0]) * u + d[0];
            v[1] = ((a[1] * u + b[1]) * u + c[1]) * u + d[1];
            v[2] = ((a[2] * u + b[2]) * u + c[2]) * u + d[2];
        }
    });
}

// The displacement channel's value under grid vertex (r, k); the last column always samples
// the image's last column.
float Sample(int r, int k) {
    const int w = IP_FrameWidth, h = IP_FrameHeight;
    const int y = std::min(r * job.step, h - 1);
    const int x = k == job.columns - 1 ? w - 1 : std::min(k * job.step, w - 1);
    return job.channel[size_t(y) * size_t(w) + size_t(x)];
}

void ActionDisplaceAxesWorker() {
    const size_t rowFloats = RowFloats();
    EachRow(job.rows, [&](int r) {
        float* p = job.vertices + size_t(r) * rowFloats;
        for (int k = 0; k < job.columns; ++k, p += 3) {
            const float v = Sample(r, k);
            p[2] += v * job.z;
            if (job.sideways) {
                p[0] += (v - job.offset) * job.x;
                p[1] += (v - job.offset) * job.y;
            }
        }
    });
}

// The unit vector from a to b, else (an edge of zero length) from c to d when they are given,
// else (0, 0, 1).
void Tangent(const float* a, const float* b, const float* c, const float* d, float* t) {
    const float* ends[2][2] = {{a, b}, {c, d}};
    for (const auto& e : ends) {
        if (!e[0] || !e[1]) continue;
        const float x = e[1][0] - e[0][0], y = e[1][1] - e[0][1], z = e[1][2] - e[0][2];
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len > 0 && len < 3.0e38f) {
            t[0] = x / len, t[1] = y / len, t[2] = z / len;
            return;
        }
    }
    t[0] = 0, t[1] = 0, t[2] = 1;
}

void ActionDisplaceNormalsWorker() {
    const size_t rowFloats = RowFloats();
    const int last = job.columns - 1, lastRow = job.rows - 1;
    EachRow(job.rows, [&](int r) {
        float* p = job.vertices + size_t(r) * rowFloats;
        const float* n = job.normals + size_t(r) * rowFloats;
        const float* o = job.source ? job.source + size_t(r) * rowFloats : nullptr;
        for (int k = 0; k < job.columns; ++k, p += 3, n += 3) {
            const float v = Sample(r, k);
            const float along = v * job.z;
            float move[3] = {along * n[0], along * n[1], along * n[2]};
            if (job.sideways) {
                // Tangents from the grid before displacement, forward where there is a next
                // vertex, backward at the last column or row.
                const float* q = o + size_t(k) * 3;
                const float* right = k < last ? q + 3 : nullptr;
                const float* left = k > 0 ? q - 3 : nullptr;
                const float* up = r < lastRow ? q + rowFloats : nullptr;
                const float* down = r > 0 ? q - rowFloats : nullptr;
                float t1[3], t2[3];
                if (right)
                    Tangent(q, right, left, left ? q : nullptr, t1);
                else
                    Tangent(left, left ? q : nullptr, nullptr, nullptr, t1);
                if (up)
                    Tangent(q, up, down, down ? q : nullptr, t2);
                else
                    Tangent(down, down ? q : nullptr, nullptr, nullptr, t2);
                const float side = v - job.offset;
                for (int i = 0; i < 3; ++i)
                    move[i] += job.x * side * t1[i] + job.y * side * t2[i];
            }
            p[0] += move[0], p[1] += move[1], p[2] += move[2];
        }
    });
}

// Sets the column parameters and the row steps of the scene's own evaluation for the job's
// grid size.
void PatchSteps(int width, int height) {
    int remX, remY;
    coPatchMeshCounts(width, height, 1, &job.columns, &job.rows, &remX, &remY);
    float stepU, lastU;
    CoPatchComputeXYSteps(1, 1, width, height, job.columns, job.rows, remX, remY, &stepU, &lastU,
                          &job.stepV, &job.lastV);
    job.us.resize(size_t(std::max(job.columns, 0)));
    for (int c = 0; c < job.columns; ++c)
        job.us[size_t(c)] =
            c < job.columns - 1 ? float(c) * stepU : float(job.columns - 1) * stepU + lastU;
}

void Evaluate(void (*worker)(), const CoPatchGrid* grid, int width, int height, float* vertices,
              float* normals, int flip) {
    if (!grid || !vertices) return;
    PatchSteps(width, height);
    if (job.columns < 2 || job.rows < 2) return;
    job.patch = *grid;
    job.vertices = vertices;
    RunJob(worker);
    if (normals) ActionComputeNormals(job.columns, job.rows, vertices, normals, flip);
}

// The displacement channel of the image as one float a pixel: the channel mask of the mode,
// softened by an s x s box when s is at least 1.
bool ChannelImage(void* image, int matteFlag, int mode, float softness) {
    static const int kMask[7] = {0, CLR_RED, CLR_GREEN, CLR_BLUE, CLR_GREEN, CLR_BLUE, CLR_RED};
    const int mask = mode >= 1 && mode <= 6 ? kMask[mode] : 0;
    const size_t pixels = size_t(std::max(IP_FramePixelSize, 0));
    if (!pixels) return false;
    channelImage.resize(pixels);
    if (!mask) {
        std::fill(channelImage.begin(), channelImage.end(), 0.0f);
        return true;
    }
    const void* source = image;
    if (mode >= 4) {
        // The conversion holds V, Y and U in its first three channels.
        IP_RGB_to_YUV_Buffer(image, CLR_FMT_RGBA, IP_Buffer, CLR_FMT_RGBA);
        source = IP_Buffer;
    }
    const int s = ActionLayerRound(softness);
    if (s < 1) {
        IP_CombineChannelAlpha(source, CLR_FMT_RGBA, mask, channelImage.data(), CLR_FMT_INT32,
                               CLR_ALPHA, matteFlag);
    } else {
        IP_Sum_Area_Table(source, CLR_FMT_RGBA, mask, IP_InternBuf, matteFlag);
        IP_Rect_Filter_Float(IP_InternBuf, channelImage.data(), s, s, 0);
    }
    return true;
}

} // namespace

void ActionComputeNormals(int columns, int rows, const float* vertices, float* normals, int flip) {
    if (!vertices || !normals || columns < 2 || rows < 2) return;
    GridJob saved = std::move(job);
    job = GridJob{};
    job.columns = columns, job.rows = rows;
    job.vertices = const_cast<float*>(vertices); // only read by the normals worker
    job.normals = normals;
    job.flip = flip;
    RunJob(ActionNormalsWorker);
    job = std::move(saved);
}

void ActionBilinear(const CoPatchGrid* grid, int width, int height, float* vertices, float* normals,
                    int flip) {
    Evaluate(ActionBilinearWorker, grid, width, height, vertices, normals, flip);
}

void ActionBicubic(const CoPatchGrid* grid, int width, int height, float* vertices, float* normals,
                   int flip) {
    Evaluate(ActionBicubicWorker, grid, width, height, vertices, normals, flip);
}

void ActionDisplace(void* image, int matteFlag, int mode, int direction, int type,
                    const float params[5], int columns, int rows, int step, float* vertices,
                    float* normals, int normalsOn, int flip) {
    if (!image || !params || !vertices || columns < 1 || rows < 1) return;
    if (!ChannelImage(image, matteFlag, mode, params[4])) return;
    job = GridJob{};
    job.columns = columns, job.rows = rows;
    job.vertices = vertices;
    job.normals = normals;
    job.flip = flip;
    job.channel = channelImage.data();
    job.step = std::max(step, 1);
    job.x = params[0] / 100, job.y = params[1] / 100;
    job.z = params[2] / float(IP_Filter_Float_Get_Max());
    job.offset = params[3];
    job.sideways = std::fabs(job.x) >= 0.01f || std::fabs(job.y) >= 0.01f;
    if (type == CO_SURFACE_SQUARE) {
        RunJob(ActionDisplaceAxesWorker);
    } else if (type == CO_SURFACE_BILINEAR || type == CO_SURFACE_BICUBIC) {
        if (direction == 1 && normals) {
            if (!normalsOn) ActionComputeNormals(columns, rows, vertices, normals, flip);
            // Each row's tangents need its neighbours as they were before any row moved.
            if (job.sideways) {
                before.assign(vertices, vertices + size_t(columns) * rows * 3);
                job.source = before.data();
            }
            RunJob(ActionDisplaceNormalsWorker);
        } else {
            RunJob(ActionDisplaceAxesWorker);
        }
    }
    if (normals && normalsOn) ActionComputeNormals(columns, rows, vertices, normals, flip);
    job.channel = nullptr;
    job.source = nullptr;
}

void ActionInstallGridCallbacks() {
    CoSurfaceSetBilinearCallback(ActionBilinear);
    CoSurfaceSetBicubicCallback(ActionBicubic);
    CoSurfaceSetDisplaceCallback(ActionDisplace);
}
