// Shared by the geometry tests: a triangulator whose callbacks record what it sends (events as
// text, and the triangles rebuilt from the strips by the strip rule), and the loop helpers the
// coverage checks use.
#pragma once

#include "geometry/triangulator.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace geometrytest {

struct Pt {
    float x, y;
};
using Tri = std::array<int, 3>;

// Triangles hold point indices in the order the strip rule forms them, so winding is kept as well
// as coverage.
struct TriStream {
    std::vector<std::string> events;
    std::vector<Tri> triangles;
    std::vector<std::string> errors;
    int strips = 0;
    // The last two vertices of the open strip; -1 marks an empty slot.
    int older = -1, newer = -1;
    bool swapNext = false;
};

// The callbacks take no context argument and must be captureless lambdas to convert to plain
// function pointers, so they all reach their state through this single instance.
inline TriStream& Stream() {
    static TriStream stream;
    return stream;
}

// Vertex data carries the index + 1 of a point, so none stays distinguishable.
inline void* Data(int index) {
    // Index 0 travels as 1 and so is not a null pointer; the vertex callback subtracts the 1
    // again.
    return reinterpret_cast<void*>(static_cast<intptr_t>(index + 1));
}

inline Triangulator* RecordingTriangulator() {
    return newTriangulator([] { Stream().events.push_back("bp"); },
                           [] { Stream().events.push_back("ep"); },
                           [] {
                               TriStream& s = Stream();
                               s.events.push_back("bs");
                               // Without this reset, the first vertex of a new strip would form a
                               // triangle with the last two of the strip before.
                               s.older = s.newer = -1;
                               ++s.strips;
                           },
                           [] {
                               Stream().events.push_back("sw");
                               // For 0 1 3 sw 2, vertex 3 leaves the pair (1, 3), the swap makes
                               // it (3, 1), and 2 then forms (3, 1, 2).
                               std::swap(Stream().older, Stream().newer);
                           },
                           [](void* data) {
                               TriStream& s = Stream();
                               int w = static_cast<int>(reinterpret_cast<intptr_t>(data)) - 1;
                               s.events.push_back(std::to_string(w));
                               if (s.older >= 0 && s.newer >= 0)
                                   s.triangles.push_back({s.older, s.newer, w});
                               s.older = s.newer;
                               s.newer = w;
                           },
                           [] { Stream().events.push_back("es"); },
                           [](const char* message) { Stream().errors.push_back(message); });
}

inline void ResetStream() {
    Stream() = TriStream{};
}

// Gives loops (indices into points) as one polygon.
inline void GiveLoops(Triangulator* t, const std::vector<Pt>& points,
                      const std::vector<std::vector<int>>& loops, int16_t mode) {
    in_bgnpoly(t, static_cast<int>(points.size()));
    for (const auto& loop : loops) {
        in_bgnloop(t, mode);
        for (int i : loop)
            in_vertex(t, points[i].x, points[i].y, Data(i));
        in_endloop(t);
    }
    in_endpoly(t);
}

// Shoelace sum: positive for a counter-clockwise loop, negative for a clockwise one, and 0 for an
// empty one.
inline double SignedArea(const std::vector<Pt>& points, const std::vector<int>& loop) {
    double a = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        const Pt& p = points[loop[i]];
        const Pt& q = points[loop[(i + 1) % loop.size()]];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return a / 2;
}

// Signed like SignedArea: (0,0), (1,0), (0,1) gives 0.5, and exchanging two corners gives -0.5.
inline double TriArea(const Pt& a, const Pt& b, const Pt& c) {
    return ((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
            (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y)) /
           2;
}

inline bool InLoops(const std::vector<Pt>& points, const std::vector<std::vector<int>>& loops,
                    double x, double y) {
    bool inside = false;
    for (const auto& loop : loops)
        for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
            const Pt& a = points[loop[i]];
            const Pt& b = points[loop[j]];
            // Counts crossings to the right of the point. The two height tests differ only when
            // a.y and b.y do, so the division never sees zero, and a vertex exactly at height y
            // counts as below, so a chain passing through it is crossed once.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    return inside;
}

// Strictly inside the triangle, with a margin that keeps points on shared sides out.
inline bool InTriangle(const Pt& a, const Pt& b, const Pt& c, double x, double y) {
    Pt p{static_cast<float>(x), static_cast<float>(y)};
    double d1 = TriArea(a, b, p), d2 = TriArea(b, c, p), d3 = TriArea(c, a, p);
    // A bound on signed area, not distance. Either sign is accepted because triangles may come in
    // either winding.
    const double eps = 1e-9;
    return (d1 > eps && d2 > eps && d3 > eps) || (d1 < -eps && d2 < -eps && d3 < -eps);
}

} // namespace geometrytest
