// Point arrays of strokes: resizing float strokes, the 16-bit points the auto-paint recorder
// appends in blocks of 64, reading them back, and the path length by which a recording replays.
#include "paint/paintmem.h"
#include "strokes/stroke.h"

#include <cmath>
#include <cstring>

// Resizes the point array and the three tangent arrays of a float stroke to count points.
// dataPointsCount is left for the caller to set.
int p_reallocStrokeData(PaintStroke* s, int count) {
    if (!s || count <= 0 || s->dataPointsType != 0) return 0;
    const size_t bytes = p_strokeDataBytes(count, s->dataPointsSize, 0);
    void** arrays[4] = {&s->dataPoints, reinterpret_cast<void**>(&s->leftTangentDataPoints),
                        reinterpret_cast<void**>(&s->rightTangentDataPoints),
                        reinterpret_cast<void**>(&s->autoContinuityTangentDataPoints)};
    for (void** a : arrays) {
        void* grown = p_realloc(*a, bytes);
        // Arrays already grown keep their new blocks, and this one keeps its old pointer, so a
        // failure loses no points.
        if (!grown) return 0;
        *a = grown;
    }
    return 1;
}

// Returns 1 once the point is stored and 0 if nothing was added. Values are narrowed to 16 bits.
int p_addStrokeShortPoint(PaintStroke* s, int x, int y, int pressure, int direction) {
    if (!s || s->dataPointsType != 1 || s->dataPointsSize < 4) return 0;
    const int n = s->dataPointsCount;
    // The first point starts a new block of 64, made before the old one is freed so that a failure
    // leaves the stroke as it was.
    if (!s->dataPoints || n == 0) {
        void* block = p_newStrokeData(64, s->dataPointsSize, 1);
        if (!block) return 0;
        p_free(&s->dataPoints);
        s->dataPoints = block;
    } else if (n % 64 == 0) {
        // No capacity is stored: a count that is a multiple of 64 means the block is full. At n =
        // 64 it grows to hold 128.
        void* grown = p_realloc(s->dataPoints, p_strokeDataBytes(n + 64, s->dataPointsSize, 1));
        if (!grown) return 0;
        s->dataPoints = grown;
    }
    int16_t* p = static_cast<int16_t*>(s->dataPoints) + static_cast<size_t>(n) * s->dataPointsSize;
    p[0] = static_cast<int16_t>(x);
    p[1] = static_cast<int16_t>(y);
    p[2] = static_cast<int16_t>(pressure);
    p[3] = static_cast<int16_t>(direction);
    s->dataPointsCount = n + 1;
    return 1;
}

// n counts from 1. For a point that does not exist the outputs are left untouched.
void p_getStrokeShortPoint(const PaintStroke* s, int n, int16_t* x, int16_t* y, int16_t* pressure,
                           int16_t* direction) {
    if (!s || !s->dataPoints || s->dataPointsType != 1 || n < 1 || n > s->dataPointsCount ||
        s->dataPointsSize < 4)
        return;
    const int16_t* p =
        static_cast<const int16_t*>(s->dataPoints) + static_cast<size_t>(n - 1) * s->dataPointsSize;
    *x = p[0], *y = p[1], *pressure = p[2], *direction = p[3];
}

// Adds up distances within each stroke; the jump to the next stroke is not counted. With stop at 1
// it ends at the first point where the total reaches length: for (0,0), (3,4), (6,8) and length 5
// it returns 5 with a count of 2.
float p_measureStrokePath(const PaintStroke* list, int stop, float length, int* counter) {
    int count = 0;
    float total = 0;
    for (const PaintStroke* s = list; s; s = s->next) {
        if (s->dataPointsType != 1 || !s->dataPoints || s->dataPointsCount <= 0) continue;
        const int16_t* p = static_cast<const int16_t*>(s->dataPoints);
        const int size = s->dataPointsSize;
        float px = p[0], py = p[1];
        count++;
        for (int i = 1; i < s->dataPointsCount; i++) {
            const float x = p[i * size], y = p[i * size + 1];
            count++;
            total += std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
            px = x, py = y;
            // The small margin absorbs float rounding, so a target equal to the whole path is
            // still reached.
            if (stop == 1 && length <= total + 0.0001f) {
                if (counter) *counter = count;
                return total;
            }
        }
    }
    if (counter) *counter = count;
    return total;
}

int p_getUserMaxSamples(const PaintStroke* list, int byLength, float fraction) {
    if (byLength == 1) {
        int count = 0;
        const float whole = p_measureStrokePath(list, 0, 0, &count);
        // The second pass overwrites count with the points needed to cover that part of the
        // length.
        p_measureStrokePath(list, 1, whole * fraction, &count);
        return count;
    }
    // Truncated: 5 points at 0.5 give 2.
    return static_cast<int>(static_cast<float>(p_countStrokePoints(list)) * fraction);
}
