// Shape keys: the key list of a stroke, adding and deleting keys with the renumbering of the
// shape-index channel, stepping, evaluation at a frame (a key, or a blend of neighbours padded to
// one point count) and the mirroring of point insertions and deletions into every key. Key
// arrays always hold floats, whatever the stroke's own point type.
#include "strokes/strokeshape.h"

#include "channel/channel.h"
#include "paint/paintmem.h"
#include "strokes/strokeedit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kSame = 0.0001f;

float* NewFloats(int count, int size) {
    return static_cast<float*>(p_newStrokeData(count, size, 0));
}

float* CopyFloats(const void* src, int count, int size) {
    if (!src || count <= 0 || size <= 0) return nullptr;
    float* out = NewFloats(count, size);
    if (out) memcpy(out, src, p_strokeDataBytes(count, size, 0));
    return out;
}

void FreeArrays(ShapeRecord* k) {
    p_free(&k->dataPoints);
    p_free(&k->leftTangentDataPoints);
    p_free(&k->rightTangentDataPoints);
    p_free(&k->autoContinuityTangentDataPoints);
}

// Copies the stroke's working outline into the key; false (key emptied) when a copy fails.
bool OutlineIntoKey(const PaintStroke* s, ShapeRecord* k) {
    FreeArrays(k);
    const int n = s->dataPointsCount, size = s->dataPointsSize;
    k->dataPoints = CopyFloats(s->dataPoints, n, size);
    k->leftTangentDataPoints = CopyFloats(s->leftTangentDataPoints, n, size);
    k->rightTangentDataPoints = CopyFloats(s->rightTangentDataPoints, n, size);
    k->autoContinuityTangentDataPoints = CopyFloats(s->autoContinuityTangentDataPoints, n, size);
    if (!k->dataPoints || !k->leftTangentDataPoints || !k->rightTangentDataPoints ||
        !k->autoContinuityTangentDataPoints) {
        FreeArrays(k);
        k->dataPointsCount = 0;
        return false;
    }
    k->dataPointsCount = n;
    k->dataPointsSize = static_cast<uint8_t>(size);
    return true;
}

int Position(const ShapeRecord* head, const ShapeRecord* key) {
    int p = 1;
    for (const ShapeRecord* k = head; k && k != key; k = k->next)
        p++;
    return p;
}

void ReplaceStrokeArrays(PaintStroke* s, float* points, float* left, float* right, float* cont,
                         int n) {
    p_free(&s->dataPoints);
    p_free(&s->leftTangentDataPoints);
    p_free(&s->rightTangentDataPoints);
    p_free(&s->autoContinuityTangentDataPoints);
    s->dataPoints = points;
    s->leftTangentDataPoints = left;
    s->rightTangentDataPoints = right;
    s->autoContinuityTangentDataPoints = cont;
    s->dataPointsCount = n;
}

// Loads a key into the stroke's working outline.
void SetStrokeFromShape(PaintStroke* s, const ShapeRecord* k) {
    if (!k || k->dataPointsCount <= 0 || s->dataPointsType != 0) return;
    const int n = k->dataPointsCount, size = k->dataPointsSize;
    if (n == s->dataPointsCount && size == s->dataPointsSize && s->dataPoints &&
        s->leftTangentDataPoints && s->rightTangentDataPoints &&
        s->autoContinuityTangentDataPoints) {
        const size_t bytes = p_strokeDataBytes(n, size, 0);
        for (auto [dst, src] :
             {std::pair<void*, const float*>{s->dataPoints, k->dataPoints},
              {s->leftTangentDataPoints, k->leftTangentDataPoints},
              {s->rightTangentDataPoints, k->rightTangentDataPoints},
              {s->autoContinuityTangentDataPoints, k->autoContinuityTangentDataPoints}})
            if (src) memcpy(dst, src, bytes);
        return;
    }
    float* p = CopyFloats(k->dataPoints, n, size);
    float* l = CopyFloats(k->leftTangentDataPoints, n, size);
    float* r = CopyFloats(k->rightTangentDataPoints, n, size);
    float* c = CopyFloats(k->autoContinuityTangentDataPoints, n, size);
    if (!p || !l || !r || !c) {
        p_free(&p), p_free(&l), p_free(&r), p_free(&c);
        ReplaceStrokeArrays(s, nullptr, nullptr, nullptr, nullptr, 0);
        return;
    }
    ReplaceStrokeArrays(s, p, l, r, c, n);
    s->dataPointsSize = static_cast<uint8_t>(size);
}

} // namespace

ShapeRecord* p_allocateShape(int count, int valuesPerPoint, int, float frame, const char* name) {
    if (count <= 0 || valuesPerPoint <= 0) return nullptr;
    auto* k = static_cast<ShapeRecord*>(p_calloc(1, sizeof(ShapeRecord)));
    if (!k) return nullptr;
    k->frame = frame;
    k->dataPointsCount = count;
    k->dataPointsSize = static_cast<uint8_t>(valuesPerPoint);
    k->dataPointsType = 0;
    k->dataPoints = NewFloats(count, valuesPerPoint);
    k->leftTangentDataPoints = NewFloats(count, valuesPerPoint);
    k->rightTangentDataPoints = NewFloats(count, valuesPerPoint);
    k->autoContinuityTangentDataPoints = NewFloats(count, valuesPerPoint);
    bool ok = k->dataPoints && k->leftTangentDataPoints && k->rightTangentDataPoints &&
              k->autoContinuityTangentDataPoints;
    if (ok && name && *name) ok = (k->name = p_strdup(name)) != nullptr;
    if (!ok) p_disposeShape(&k);
    return k;
}

void p_disposeShape(ShapeRecord** shape) {
    if (!shape || !*shape) return;
    p_free(&(*shape)->name);
    FreeArrays(*shape);
    p_free(shape);
}

void p_disposeAllShapes(ShapeRecord** head) {
    if (!head) return;
    ShapeRecord* k = *head;
    while (k) {
        ShapeRecord* next = k->next;
        p_disposeShape(&k);
        k = next;
    }
    *head = nullptr;
}

int p_countShapes(const ShapeRecord* head) {
    int n = 0;
    for (; head; head = head->next)
        n++;
    return n;
}

int p_checkShapeNum(const PaintStroke* s) {
    if (!s) return 1;
    return p_countShapes(s->shapes) == s->shapeCount;
}

ShapeRecord* p_copyAllShapes(const ShapeRecord* head) {
    ShapeRecord *first = nullptr, *last = nullptr;
    for (const ShapeRecord* k = head; k; k = k->next) {
        ShapeRecord* c =
            p_allocateShape(k->dataPointsCount, k->dataPointsSize, 0, k->frame, k->name);
        if (!c) break;
        const size_t bytes = p_strokeDataBytes(k->dataPointsCount, k->dataPointsSize, 0);
        if (k->dataPoints) memcpy(c->dataPoints, k->dataPoints, bytes);
        if (k->leftTangentDataPoints)
            memcpy(c->leftTangentDataPoints, k->leftTangentDataPoints, bytes);
        if (k->rightTangentDataPoints)
            memcpy(c->rightTangentDataPoints, k->rightTangentDataPoints, bytes);
        if (k->autoContinuityTangentDataPoints)
            memcpy(c->autoContinuityTangentDataPoints, k->autoContinuityTangentDataPoints, bytes);
        c->prev = last;
        if (last)
            last->next = c;
        else
            first = c;
        last = c;
    }
    return first;
}

void p_moveAllShapes(ShapeRecord* head, float dx, float dy) {
    for (ShapeRecord* k = head; k; k = k->next) {
        if (k->dataPointsCount <= 0 || !k->dataPoints) continue;
        p_addPointDelta(k->dataPoints, dx, dy, k->dataPointsCount, k->dataPointsSize);
        p_addPointDelta(k->leftTangentDataPoints, dx, dy, k->dataPointsCount, k->dataPointsSize);
        p_addPointDelta(k->rightTangentDataPoints, dx, dy, k->dataPointsCount, k->dataPointsSize);
    }
}

ShapeRecord* p_findShapeAtFrame(ShapeRecord* head, float frame) {
    for (ShapeRecord* k = head; k; k = k->next)
        if (std::fabs(k->frame - frame) < kSame) return k;
    return nullptr;
}

ShapeRecord* p_nthShape(ShapeRecord* head, int n) {
    ShapeRecord* k = head;
    for (int i = 1; k && i < n && k->next; i++)
        k = k->next;
    return k;
}

float p_nextShape(PaintStroke* s, float frame) {
    if (!s || !s->shapes) return frame;
    ShapeRecord* chosen = nullptr;
    for (ShapeRecord* k = s->shapes; k; k = k->next)
        if (k->frame - kSame > frame) {
            chosen = k;
            break;
        }
    if (!chosen) chosen = s->shapes;
    SetStrokeFromShape(s, chosen);
    return chosen->frame;
}

float p_previousShape(PaintStroke* s, float frame) {
    if (!s || !s->shapes) return frame;
    ShapeRecord* last = s->shapes;
    while (last->next)
        last = last->next;
    ShapeRecord* chosen = nullptr;
    for (ShapeRecord* k = last; k; k = k->prev)
        if (k->frame < frame - kSame) {
            chosen = k;
            break;
        }
    if (!chosen) chosen = last;
    SetStrokeFromShape(s, chosen);
    return chosen->frame;
}

void p_shiftShapeIndexKeys(Channel* c, float from, float delta) {
    if (!c) return;
    for (ChannelKeyRecord& k : c->keys)
        if (k.value > from - kSame) k.value += delta;
    c->keysChanged = 1;
    ChUpdateSlopes(c);
}

void p_addShape(PaintStroke* s, float frame) {
    if (!s || !s->rootChannel || s->dataPointsType != 0) return;
    if (ShapeRecord* existing = p_findShapeAtFrame(s->shapes, frame)) {
        OutlineIntoKey(s, existing);
        return;
    }
    ShapeRecord* k = p_allocateShape(s->dataPointsCount, 2, 0, frame, nullptr);
    if (!k) return;
    if (!OutlineIntoKey(s, k)) {
        p_disposeShape(&k);
        return;
    }
    Channel* n = s->shapeN;
    if (!s->shapes) {
        s->shapes = k;
        s->shapeCount = 1;
        ChClear(n);
        ChSetValue(n, 1);
    } else {
        ShapeRecord* last = s->shapes;
        while (last->next)
            last = last->next;
        if (frame < s->shapes->frame) {
            k->next = s->shapes;
            s->shapes->prev = k;
            s->shapes = k;
            p_shiftShapeIndexKeys(n, 1, 1);
            ChSetValue(n, 1);
        } else if (frame > last->frame) {
            last->next = k;
            k->prev = last;
            ChSetValue(n, static_cast<float>(s->shapeCount + 1));
        } else {
            ShapeRecord* at = s->shapes;
            int p = 2;
            while (at->next && at->next->frame < frame) {
                at = at->next;
                p++;
            }
            k->next = at->next;
            k->prev = at;
            if (at->next) at->next->prev = k;
            at->next = k;
            p_shiftShapeIndexKeys(n, static_cast<float>(p), 1);
            ChSetValue(n, static_cast<float>(p));
        }
        s->shapeCount++;
    }
    if (StrokeSettings.autoKey() == 1) ChKey(n, frame, 1);
}

void p_deleteShape(PaintStroke* s, float frame) {
    if (!s || !s->shapes) return;
    ShapeRecord* k = p_findShapeAtFrame(s->shapes, frame);
    if (!k) return;
    const int p = Position(s->shapes, k);
    if (k == s->shapes) s->shapes = k->next;
    if (k->prev) k->prev->next = k->next;
    if (k->next) k->next->prev = k->prev;
    k->next = k->prev = nullptr;
    if (s->shapes) {
        ChRemoveKey(s->shapeN, k->frame);
        p_shiftShapeIndexKeys(s->shapeN, static_cast<float>(p + 1), -1);
    } else {
        ChClear(s->shapeN);
    }
    s->shapeCount--;
    p_disposeShape(&k);
}

float* p_getPaddedPoints(const ShapeRecord* key, const float* values, int want) {
    const int m = key ? key->dataPointsCount : 0;
    if (want <= m) {
        printf("Fatal Error: p_getPaddedPoints %d want %d\n", m, want);
        return nullptr;
    }
    float* out = NewFloats(want, 2);
    if (!out || m == 0 || !values) return out;
    const int q = want / m, r = want % m;
    if (q * m + r != want) {
        printf("Fatal Error: p_getPaddedPoints inc1 %d inc2 %d %d != %d\n", q, r, q * m + r, want);
        p_free(&out);
        return nullptr;
    }
    const int size = key->dataPointsSize;
    int slot = 0;
    for (int i = 0; i < m; i++)
        for (int j = 0; j < q + (i < r ? 1 : 0); j++, slot++) {
            out[slot * 2] = values[i * size];
            out[slot * 2 + 1] = values[i * size + 1];
        }
    return out;
}

int p_interpShapeKeys(int kind, const ShapeRecord* P, const ShapeRecord* K, const ShapeRecord* N,
                      const ShapeRecord* A, float t, float** points, float** left, float** right,
                      float** continuity) {
    int n = std::max(K->dataPointsCount, N->dataPointsCount);
    if (kind == 1 || kind == 2) n = std::max(n, std::max(P->dataPointsCount, A->dataPointsCount));
    if (n <= 0) return 0;
    float* out[3] = {NewFloats(n, 2), NewFloats(n, 2), NewFloats(n, 2)};
    if (!out[0] || !out[1] || !out[2]) {
        for (auto& o : out)
            p_free(&o);
        return 0;
    }
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const float t2 = t * t, t3 = t2 * t;
    const float wp = -t3 / 2 + t2 - t / 2, wk = 3 * t3 / 2 - 5 * t2 / 2 + 1,
                wn = -3 * t3 / 2 + 2 * t2 + t / 2, wa = t3 / 2 - t2 / 2;
    float* ShapeRecord::*arrays[3] = {&ShapeRecord::dataPoints, &ShapeRecord::leftTangentDataPoints,
                                      &ShapeRecord::rightTangentDataPoints};
    // A key's array of n points in the blend's layout (two values per point), or a padded copy.
    auto view = [n](const ShapeRecord* key, const float* values, float** owned) -> const float* {
        *owned = nullptr;
        if (key->dataPointsCount == n && key->dataPointsSize == 2) return values;
        if (key->dataPointsCount == n) {
            *owned = NewFloats(n, 2);
            if (*owned && values)
                for (int i = 0; i < n; i++) {
                    (*owned)[i * 2] = values[i * key->dataPointsSize];
                    (*owned)[i * 2 + 1] = values[i * key->dataPointsSize + 1];
                }
            return *owned;
        }
        *owned = p_getPaddedPoints(key, values, n);
        return *owned;
    };
    for (int a = 0; a < 3; a++) {
        float *ok = nullptr, *on = nullptr, *op = nullptr, *oa = nullptr;
        const float* vk = view(K, K->*arrays[a], &ok);
        const float* vn = view(N, N->*arrays[a], &on);
        const float* vp = kind == 1 || kind == 2 ? view(P, P->*arrays[a], &op) : nullptr;
        const float* va = kind == 1 || kind == 2 ? view(A, A->*arrays[a], &oa) : nullptr;
        for (int i = 0; i < 2 * n; i++) {
            if (kind == 0 && vk && vn)
                out[a][i] = vk[i] + (vn[i] - vk[i]) * t;
            else if ((kind == 1 || kind == 2) && vk && vn && vp && va)
                out[a][i] = vp[i] * wp + vk[i] * wk + vn[i] * wn + va[i] * wa;
        }
        p_free(&ok), p_free(&on), p_free(&op), p_free(&oa);
    }
    float* cont = nullptr;
    if (K->dataPointsCount == n)
        cont = CopyFloats(K->autoContinuityTangentDataPoints, n, K->dataPointsSize);
    else
        cont = p_getPaddedPoints(K, K->autoContinuityTangentDataPoints, n);
    *points = out[0], *left = out[1], *right = out[2], *continuity = cont;
    return n;
}

void PaintEvalShape(PaintStroke* list, float frame) {
    for (PaintStroke* s = list; s; s = s->next) {
        if (!s->shapes || s->shapeCount <= 0 || s->dataPointsType != 0) continue;
        float v = s->shapeN ? ChGetInterpolatedValue(s->shapeN, frame) : 1;
        if (!(v >= 1)) v = 1;
        if (v > static_cast<float>(s->shapeCount)) v = static_cast<float>(s->shapeCount);
        const int i = static_cast<int>(v);
        ShapeRecord* K = p_nthShape(s->shapes, i);
        if (std::fabs(static_cast<float>(i) - v) < kSame &&
            (s->shapeInterp == 0 || s->shapeInterp == 1)) {
            SetStrokeFromShape(s, K);
        } else {
            const ShapeRecord* P = K->prev ? K->prev : K;
            const ShapeRecord* N = K->next ? K->next : K;
            const ShapeRecord* A = N->next ? N->next : K;
            float *p, *l, *r, *c;
            const int n = p_interpShapeKeys(s->shapeInterp, P, K, N, A, v - static_cast<float>(i),
                                            &p, &l, &r, &c);
            if (n > 0) {
                ReplaceStrokeArrays(s, p, l, r, c, n);
                s->dataPointsSize = 2;
            }
        }
        p_findOneStrokeBBox(s);
    }
}

void p_addShapePointToAllShapes(PaintStroke* s, int index, int after) {
    if (!s || !s->shapes) return;
    for (ShapeRecord* k = s->shapes; k; k = k->next) {
        if (k->dataPointsCount < 0 || !k->dataPoints) continue;
        const int c = k->dataPointsCount + 1, size = k->dataPointsSize;
        if (index < 0 || index >= c) continue;
        k->dataPointsCount = c;
        float* ShapeRecord::*arrays[4] = {
            &ShapeRecord::dataPoints, &ShapeRecord::leftTangentDataPoints,
            &ShapeRecord::rightTangentDataPoints, &ShapeRecord::autoContinuityTangentDataPoints};
        for (int a = 0; a < 4; a++) {
            float*& arr = k->*arrays[a];
            if (!arr) continue;
            void* grown = p_realloc(arr, p_strokeDataBytes(c, size, 0));
            if (!grown) {
                p_free(&arr);
                continue;
            }
            arr = static_cast<float*>(grown);
            for (int j = c - 1; j > index; j--) {
                arr[j * size] = arr[(j - 1) * size];
                arr[j * size + 1] = arr[(j - 1) * size + 1];
            }
            int from;
            if (a == 0) {
                int p0 = -1, p1 = -1;
                if (index > 0 && index < c - 1)
                    p0 = index - 1, p1 = index + 1;
                else if (index == 0 && c >= 3)
                    p0 = 1, p1 = c - 1;
                else if (index == c - 1 && c >= 3)
                    p0 = 0, p1 = c - 2;
                if (p0 >= 0) {
                    arr[index * size] = (arr[p0 * size] + arr[p1 * size]) / 2;
                    arr[index * size + 1] = (arr[p0 * size + 1] + arr[p1 * size + 1]) / 2;
                }
                continue;
            }
            from = index == 0 ? 1 : (after == 1 ? index - 1 : index + 1);
            if (from >= 0 && from < c) {
                arr[index * size] = arr[from * size];
                arr[index * size + 1] = arr[from * size + 1];
            }
        }
    }
}

void p_deleteShapePointFromAllShapes(PaintStroke* s, int index) {
    if (!s || !s->shapes) return;
    for (ShapeRecord* k = s->shapes; k; k = k->next) {
        if (!k->dataPoints || k->dataPointsCount <= 0) continue;
        const int c = --k->dataPointsCount, size = k->dataPointsSize;
        if (c <= 0 || index < 0 || index >= c) continue;
        for (float* arr : {k->dataPoints, k->leftTangentDataPoints, k->rightTangentDataPoints,
                           k->autoContinuityTangentDataPoints}) {
            if (!arr) continue;
            for (int j = index; j < c; j++) {
                arr[j * size] = arr[(j + 1) * size];
                arr[j * size + 1] = arr[(j + 1) * size + 1];
            }
        }
    }
}

void p_initShapeAutoContinuity(PaintStroke* s) {
    if (!s) return;
    for (ShapeRecord* k = s->shapes; k; k = k->next)
        if (k->autoContinuityTangentDataPoints)
            for (int i = 0; i < k->dataPointsCount; i++) {
                k->autoContinuityTangentDataPoints[i * k->dataPointsSize] = 1;
                k->autoContinuityTangentDataPoints[i * k->dataPointsSize + 1] = 1;
            }
}

void p_findShapeTangent(PaintStroke* s) {
    if (!s) return;
    const bool bezier = s->type == STROKE_POLYGON && s->pointInterp == 3;
    for (ShapeRecord* k = s->shapes; k; k = k->next) {
        const int n = k->dataPointsCount, size = k->dataPointsSize;
        if (n <= 0 || !k->dataPoints || !k->leftTangentDataPoints || !k->rightTangentDataPoints)
            continue;
        if (!bezier) {
            std::fill(k->leftTangentDataPoints, k->leftTangentDataPoints + n * size, 0.f);
            std::fill(k->rightTangentDataPoints, k->rightTangentDataPoints + n * size, 0.f);
            continue;
        }
        for (int i = 0; i < n; i++)
            p_findOnePointTangent(k->dataPoints, k->leftTangentDataPoints,
                                  k->rightTangentDataPoints, k->autoContinuityTangentDataPoints, n,
                                  size, i, s->auxDrawType == 2);
    }
}

void p_findShapeOnePointTangent(PaintStroke* s, int index) {
    if (!s || index < 0 || !s->shapes) return;
    const bool bezier = s->type == STROKE_POLYGON && s->pointInterp == 3;
    for (ShapeRecord* k = s->shapes; k; k = k->next) {
        const int n = k->dataPointsCount, size = k->dataPointsSize;
        if (bezier || index >= n) {
            p_findOnePointTangent(k->dataPoints, k->leftTangentDataPoints,
                                  k->rightTangentDataPoints, k->autoContinuityTangentDataPoints, n,
                                  size, index, s->auxDrawType == 2);
        } else if (k->leftTangentDataPoints && k->rightTangentDataPoints) {
            k->leftTangentDataPoints[index * size] = k->leftTangentDataPoints[index * size + 1] = 0;
            k->rightTangentDataPoints[index * size] = k->rightTangentDataPoints[index * size + 1] =
                0;
        }
    }
}
