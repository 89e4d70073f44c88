// Shared by the geometry tests: standard error captured around a call, and the polyhedra the
// tests build (cube, cylinder, star outlines with or without a hole, extruded stars).
#pragma once

#include "geometry/phedron.h"
#include "geometry/phedronio.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace geometrytest {

// The polyhedron's block as the writer puts it.
inline std::string Written(PHedronRecord* p) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    gePHedronWrite(out, p);
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

// What a call printed on standard error.
inline std::string Stderr(const std::function<void()>& call) {
    fflush(stderr);
    char name[] = "/tmp/geometry-stderr-XXXXXX";
    int fd = mkstemp(name);
    int saved = dup(2);
    dup2(fd, 2);
    call();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    unlink(name);
    return text;
}

// What a call printed on standard output.
inline std::string Stdout(const std::function<void()>& call) {
    fflush(stdout);
    char name[] = "/tmp/geometry-stdout-XXXXXX";
    int fd = mkstemp(name);
    int saved = dup(1);
    dup2(fd, 1);
    call();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    unlink(name);
    return text;
}

// The unit cube (0..1), six outward quadrilaterals, counter-clockwise seen from outside.
inline PHedronRecord* Cube(float size = 1) {
    PHedronRecord* p = gePHedronBeginNew();
    geVec3 v[8];
    for (int i = 0; i < 8; ++i) {
        v[i][0] = (i & 1) ? size : 0;
        v[i][1] = (i & 2) ? size : 0;
        v[i][2] = (i & 4) ? size : 0;
    }
    gePHedronAddVertices(p, 8, v);
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        gePHedronIndexAddPolygon(p, 4, f, nullptr, nullptr, -1, -1);
    gePHedronEndNew(p);
    return p;
}

// A closed cylinder of `sides` quadrilateral sides about the z axis (radius 1, z 0..height)
// with two caps of `sides` points, each side shared by its neighbours.
inline PHedronRecord* Cylinder(int sides, float height = 2) {
    PHedronRecord* p = gePHedronBeginNew();
    std::vector<float> v;
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < sides; ++k) {
            double a = 2 * std::numbers::pi * k / sides;
            v.insert(v.end(), {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)),
                               z * height});
        }
    gePHedronAddVertices(p, 2 * sides, reinterpret_cast<const geVec3*>(v.data()));
    for (int k = 0; k < sides; ++k) {
        int k1 = (k + 1) % sides;
        int32_t q[4] = {k, k1, sides + k1, sides + k};
        gePHedronIndexAddPolygon(p, 4, q, nullptr, nullptr, -1, -1);
    }
    std::vector<int32_t> bottom, top;
    for (int k = 0; k < sides; ++k) {
        bottom.push_back(sides - 1 - k);
        top.push_back(sides + k);
    }
    gePHedronIndexAddPolygon(p, sides, bottom.data(), nullptr, nullptr, -1, 0);
    gePHedronIndexAddPolygon(p, sides, top.data(), nullptr, nullptr, -1, 0);
    gePHedronEndNew(p);
    return p;
}

// A star-shaped outline about the origin: n points at increasing angles with random radii.
inline std::vector<std::array<float, 2>> StarOutline(std::mt19937& rng, int n, float rmin,
                                                     float rmax) {
    std::uniform_real_distribution<float> radius(rmin, rmax), jitter(0.1f, 0.9f);
    std::vector<std::array<float, 2>> pts;
    for (int k = 0; k < n; ++k) {
        double a = 2 * std::numbers::pi * (k + jitter(rng)) / n;
        float r = radius(rng);
        pts.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    return pts;
}

// A regular star of `tips` tips in the plane z, counter-clockwise.
inline std::vector<std::array<float, 2>> RegularStar(int tips, float outer, float inner) {
    std::vector<std::array<float, 2>> pts;
    for (int k = 0; k < 2 * tips; ++k) {
        double a = std::numbers::pi * k / tips + std::numbers::pi / 2;
        float r = k % 2 ? inner : outer;
        pts.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    return pts;
}

// A star extruded along z from 0 to depth: the two faces (concave, split when finished) and
// the side quadrilaterals, as the 3D text builds its letters.
inline PHedronRecord* ExtrudedStar(const std::vector<std::array<float, 2>>& outline, float depth) {
    PHedronRecord* p = gePHedronBeginNew();
    int n = static_cast<int>(outline.size());
    std::vector<float> v;
    for (int z = 0; z < 2; ++z)
        for (const auto& q : outline)
            v.insert(v.end(), {q[0], q[1], z * depth});
    gePHedronAddVertices(p, 2 * n, reinterpret_cast<const geVec3*>(v.data()));
    std::vector<int32_t> back, front;
    for (int k = 0; k < n; ++k) {
        back.push_back(n - 1 - k);
        front.push_back(n + k);
        int k1 = (k + 1) % n;
        int32_t q[4] = {k, k1, n + k1, n + k};
        gePHedronIndexAddPolygon(p, 4, q, nullptr, nullptr, -1, 1);
    }
    gePHedronIndexAddPolygon(p, n, back.data(), nullptr, nullptr, -1, 1);
    gePHedronIndexAddPolygon(p, n, front.data(), nullptr, nullptr, -1, 1);
    gePHedronEndNew(p);
    return p;
}

// Area of a polygon's outline in the z = 0 plane (signed, counter-clockwise positive).
inline double OutlineArea(const PHedronRecord* p, const PolygonRecord* pg) {
    double a = 0;
    for (int k = 0; k < pg->outNvert; ++k) {
        const float* u = p->vertices[pg->vi[k]];
        const float* w = p->vertices[pg->vi[(k + 1) % pg->outNvert]];
        a += static_cast<double>(u[0]) * w[1] - static_cast<double>(w[0]) * u[1];
    }
    return a / 2;
}

} // namespace geometrytest
