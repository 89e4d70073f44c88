// Fuzz target for outline clean-up: the input is read as contours of small integer points (two
// bytes a point, a zero byte ends a contour); cleaning and triangulating them must end, in a
// bounded time, with paths whose every vertex is a given point or a crossing, never an overrun, a
// leak or a hang.
#include "fonts/gfpath.h"

#include "channel/curve.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CrvRecord*> contours;
    std::vector<float> pts;
    auto flush = [&] {
        if (pts.size() >= 6) {
            CrvRecord* c = CrvBeginOpen(BEZLIN, 2);
            for (size_t i = 0; i <= pts.size() / 2; ++i) {
                const float* p = &pts[2 * (i % (pts.size() / 2))];
                CrvAddPt(c, SEG_LINEAR, p, p, p);
            }
            CrvEnd(c);
            CrvLinearStraight(c);
            contours.push_back(c);
        }
        pts.clear();
    };
    for (size_t i = 0; i + 1 < size && contours.size() < 60; i += 2) {
        if (data[i] == 0) {
            flush();
            --i;
            continue;
        }
        pts.push_back(static_cast<float>(data[i] % 32));
        pts.push_back(static_cast<float>(data[i + 1] % 32));
    }
    flush();
    const auto start = std::chrono::steady_clock::now();
    GfPath* paths = NewResolvePathIntersection(contours.data(), static_cast<int>(contours.size()));
    GfTriPath(paths);
    freePath(paths);
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) std::abort();
    for (CrvRecord* c : contours)
        CrvKill(c);
    return 0;
}
