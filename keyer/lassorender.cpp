// CPU rasterisation of lasso shapes with GL's sampling: vertices snapped to 1/256 of a pixel as
// the rasteriser does, pixel centres sampled, edge functions evaluated exactly in integers.
#include "keyer/lassorender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipinit.h"

namespace {

// GL's tie rule as Mesa applies it with the image projection: a sample exactly on an edge
// belongs to the triangle for which the edge is a left or a bottom edge. The quad strip's quads
// are split along the diagonal from each point to the next feather point.
constexpr bool kLeftTakes = true, kBottomTakes = true;

constexpr int64_t kSub = 256; // sub-pixel steps

struct Fx {
    int64_t x, y; // window coordinates (image + 0.5) in 1/256 pixel
};

Fx Snap(LassoPoint p) {
    return Fx{(int64_t)std::llround(((double)p.x + 0.5) * kSub),
              (int64_t)std::llround(((double)p.y + 0.5) * kSub)};
}

constexpr bool LeftRule() {
    return kLeftTakes;
}
constexpr bool BottomRule() {
    return kBottomTakes;
}

int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

struct Segment {
    Fx p, q;
};

// The outline as the tessellator hands it to the rasteriser: every edge split where another
// crosses it, at the crossing point computed in double precision and snapped like a vertex.
std::vector<Segment> Outline(const std::vector<LassoPoint>& pts) {
    const int n = (int)pts.size();
    std::vector<Segment> out;
    std::vector<std::pair<double, LassoPoint>> cuts;
    for (int e = 0; e < n; e++) {
        const LassoPoint a = pts[e], b = pts[(e + 1) % n];
        cuts.clear();
        for (int f = 0; f < n; f++) {
            if (f == e || f == (e + 1) % n || (f + 1) % n == e) continue;
            const LassoPoint c = pts[f], d = pts[(f + 1) % n];
            const double rx = (double)b.x - a.x, ry = (double)b.y - a.y;
            const double sx = (double)d.x - c.x, sy = (double)d.y - c.y;
            const double den = rx * sy - ry * sx;
            if (den == 0) continue;
            const double t = (((double)c.x - a.x) * sy - ((double)c.y - a.y) * sx) / den;
            const double u = (((double)c.x - a.x) * ry - ((double)c.y - a.y) * rx) / den;
            if (t <= 0 || t >= 1 || u <= 0 || u >= 1) continue;
            cuts.push_back({t, LassoPoint{(float)(a.x + t * rx), (float)(a.y + t * ry)}});
        }
        std::sort(cuts.begin(), cuts.end(),
                  [](const auto& l, const auto& r) { return l.first < r.first; });
        Fx from = Snap(a);
        for (const auto& cut : cuts) {
            const Fx at = Snap(cut.second);
            out.push_back({from, at});
            from = at;
        }
        out.push_back({from, Snap(b)});
    }
    return out;
}

// Odd-winding fill of closed outlines: writes value into every pixel inside.
void FillPolygon(const std::vector<Segment>& edges, float* out, int w, int h, float value) {
    if (edges.size() < 3) return;
    std::vector<int> xs;
    for (int j = 0; j < h; j++) {
        const int64_t ys = (int64_t)j * kSub + kSub / 2;
        xs.clear();
        for (const Segment& s : edges) {
            Fx p = s.p, q = s.q;
            if (p.y == q.y) continue;
            if (p.y > q.y) std::swap(p, q);
            // Half-open in y: the bottom end counts under the bottom rule, the top end otherwise.
            const bool in = BottomRule() ? (p.y <= ys && ys < q.y) : (p.y < ys && ys <= q.y);
            if (!in) continue;
            // Crossing x = N / D (in 1/256), D > 0.
            const int64_t D = q.y - p.y;
            const int64_t N = p.x * D + (ys - p.y) * (q.x - p.x);
            // First pixel whose centre lies right of the crossing (on it under the left rule).
            const int64_t num = N - (kSub / 2) * D, den = kSub * D;
            int64_t i0;
            if (LeftRule())
                i0 = -FloorDiv(-num, den); // ceil
            else
                i0 = FloorDiv(num, den) + 1;
            xs.push_back((int)std::clamp<int64_t>(i0, 0, w));
        }
        std::sort(xs.begin(), xs.end());
        float* row = out + (size_t)j * w;
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            std::fill(row + xs[k], row + xs[k + 1], value);
    }
}

// A smooth-shaded triangle: weights wa, wb, wc at its corners, interpolated at pixel centres.
void FillTriangle(Fx a, Fx b, Fx c, float wa, float wb, float wc, float* out, int w, int h) {
    int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return;
    if (area < 0) {
        std::swap(b, c);
        std::swap(wb, wc);
        area = -area;
    }
    const int64_t minx = std::min({a.x, b.x, c.x}), maxx = std::max({a.x, b.x, c.x});
    const int64_t miny = std::min({a.y, b.y, c.y}), maxy = std::max({a.y, b.y, c.y});
    const int i0 = (int)std::max<int64_t>(0, FloorDiv(minx - kSub / 2, kSub));
    const int i1 = (int)std::min<int64_t>(w - 1, FloorDiv(maxx - kSub / 2, kSub) + 1);
    const int j0 = (int)std::max<int64_t>(0, FloorDiv(miny - kSub / 2, kSub));
    const int j1 = (int)std::min<int64_t>(h - 1, FloorDiv(maxy - kSub / 2, kSub) + 1);
    // Edge e from v0 to v1 (counter-clockwise, interior on the left) takes its samples when it is
    // a left or bottom edge (or right, top, by the rule).
    auto takes = [](Fx v0, Fx v1) {
        const int64_t dx = v1.x - v0.x, dy = v1.y - v0.y;
        if (dy != 0) return LeftRule() ? dy < 0 : dy > 0;
        return BottomRule() ? dx > 0 : dx < 0;
    };
    const Fx V[3] = {a, b, c};
    const bool take[3] = {takes(b, c), takes(c, a), takes(a, b)};
    const double inv = 1.0 / (double)area;
    for (int j = j0; j <= j1; j++) {
        const int64_t py = (int64_t)j * kSub + kSub / 2;
        for (int i = i0; i <= i1; i++) {
            const int64_t px = (int64_t)i * kSub + kSub / 2;
            int64_t e[3];
            bool inside = true;
            for (int k = 0; k < 3 && inside; k++) {
                const Fx v0 = V[(k + 1) % 3], v1 = V[(k + 2) % 3];
                e[k] = (v1.x - v0.x) * (py - v0.y) - (v1.y - v0.y) * (px - v0.x);
                inside = e[k] > 0 || (e[k] == 0 && take[k]);
            }
            if (!inside) continue;
            const float wgt =
                (float)((e[0] * (double)wa + e[1] * (double)wb + e[2] * (double)wc) * inv);
            out[(size_t)j * w + i] = std::clamp(wgt, 0.0f, 1.0f);
        }
    }
}

} // namespace

LassoPoint LassoFeatherPoint(const LassoPolygon* poly, int i, float width) {
    const int n = poly->Nbp;
    const LassoPoint P = poly->p[i], prev = poly->p[(i - 1 + n) % n], next = poly->p[(i + 1) % n];
    auto unit = [](float* x, float* y) {
        const double len = std::sqrt((double)*x * *x + (double)*y * *y);
        if (len == 0) {
            *x = 1, *y = 1;
            return;
        }
        const float inv = (float)(1.0 / len);
        *x *= inv, *y *= inv;
    };
    float ux = next.x - P.x, uy = next.y - P.y, vx = prev.x - P.x, vy = prev.y - P.y;
    unit(&ux, &uy);
    unit(&vx, &vy);
    const float wx = ux - vx, wy = uy - vy;
    float nx = -wy, ny = wx;
    if (wx == 0 && wy == 0)
        nx = 1, ny = 1;
    else
        unit(&nx, &ny);
    return LassoPoint{P.x + width * nx, P.y + width * ny};
}

void LassoRasterise(float* weights, int w, int h) {
    std::fill(weights, weights + (size_t)w * h, -1.0f);
    if (!CL) return;
    if (CL->Mode == LASSO_BOX) {
        // The outline: each side from corner to corner, every pixel its centre lies nearest to.
        const int x1 = (int)std::lround(CL->Box.x1), x2 = (int)std::lround(CL->Box.x2);
        const int y1 = (int)std::lround(CL->Box.y1), y2 = (int)std::lround(CL->Box.y2);
        auto put = [&](int x, int y) {
            if (x >= 0 && x < w && y >= 0 && y < h) weights[(size_t)y * w + x] = 1;
        };
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); x++)
            put(x, y1), put(x, y2);
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); y++)
            put(x1, y), put(x2, y);
        return;
    }
    const LassoPolygon& P = CL->Poly;
    const int n = std::min<int>(P.Nbp, LASSO_MAX_POINTS);
    if (n <= 0) return;
    std::vector<Fx> outline(n), inner(n);
    std::vector<LassoPoint> points(P.p, P.p + n), feather(n);
    for (int i = 0; i < n; i++)
        outline[i] = Snap(P.p[i]);
    if (!CL->FeatherOn) {
        FillPolygon(Outline(points), weights, w, h, 1.0f);
        return;
    }
    for (int i = 0; i < n; i++) {
        feather[i] = LassoFeatherPoint(&P, i, (float)CL->FeatherSize);
        inner[i] = Snap(feather[i]);
    }
    for (int i = 0; i < n; i++) {
        const Fx p0 = outline[i], f0 = inner[i], p1 = outline[(i + 1) % n], f1 = inner[(i + 1) % n];
        FillTriangle(p1, p0, f1, 0, 0, 1, weights, w, h);
        FillTriangle(p0, f0, f1, 0, 1, 1, weights, w, h);
    }
    FillPolygon(Outline(feather), weights, w, h, 1.0f);
}

void LassoRender(void* buffer, int format, const float fill[4], const float background[4]) {
    if (!buffer || !fill || !background) return;
    const int w = IP_FrameWidth, h = IP_FrameHeight;
    if (w <= 0 || h <= 0) return;
    std::vector<float> weights((size_t)w * h);
    LassoRasterise(weights.data(), w, h);
    const int channels = std::min(ClrGetNbOfChnl(format), 3);
    const int step = ClrGetNbOfChnl(format);
    const bool wide = ClrGetBitPerChnl() != 8;
    const float scale = wide ? 4095.0f : 255.0f;
    for (size_t k = 0; k < weights.size(); k++) {
        const float t = weights[k];
        for (int c = 0; c < channels; c++) {
            float v = t < 0 ? background[c] : background[c] + (fill[c] - background[c]) * t;
            v = std::clamp(v, 0.0f, 1.0f);
            const unsigned q = (unsigned)(v * scale + 0.5f);
            if (wide)
                static_cast<uint16_t*>(buffer)[k * step + c] = (uint16_t)(q << 4);
            else
                static_cast<uint8_t*>(buffer)[k * step + c] = (uint8_t)q;
        }
    }
}
