// Test helper: a scripted pen for the correction widgets' pointer reader. Each read answers the
// next point of the script, pressed, and 0 (lifted) once the script is used up.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

struct PenScript {
    std::vector<std::pair<int, int>> points;
    size_t next = 0;
};

inline PenScript Pen;

inline int ReadPen(int* x, int* y) {
    if (Pen.next >= Pen.points.size()) return 0;
    *x = Pen.points[Pen.next].first;
    *y = Pen.points[Pen.next].second;
    ++Pen.next;
    return 1;
}
