// Lasso records, the current lasso, shape keys and the motion between them, scaling and box
// validation. The four motion scratch polygons are module-wide, like the current lasso.
#include "keyer/lasso.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ip/ipinit.h"

// Edits, keys and animates whichever lasso CL points to; the calls on it do nothing while CL is
// null. Box or Poly in the record is the working shape. The key functions copy it into a heap
// block owned by one slot of Key, and LassoKeyMotionIndex writes a blend of those blocks back into
// Poly. Slots from Keys upward hold null pointers, so the freeing loops can run over the whole
// table.
LassoRecord* CL = nullptr;

namespace {

LassoPolygon scratch[4];

void DoNothing() {}
void DrawDefault() {} // drawing into the overlay belongs to the page; without one nothing shows

// Allocates only the block that CL->Mode calls for, so CL must be set. Both pointers are nulled
// first, which lets the caller pass a failed key to FreeKeyShape.
bool NewKeyShape(LassoShapeKey* key, float time) {
    key->Used = 1;
    key->Time = time;
    key->Box = nullptr;
    key->Poly = nullptr;
    if (CL->Mode == LASSO_BOX) {
        key->Box = static_cast<RectF*>(std::calloc(1, sizeof(RectF)));
        return key->Box != nullptr;
    }
    key->Poly = static_cast<LassoPolygon*>(std::calloc(1, sizeof(LassoPolygon)));
    return key->Poly != nullptr;
}

void FreeKeyShape(LassoShapeKey* key) {
    std::free(key->Box);
    std::free(key->Poly);
    key->Used = 0;
    key->Time = 0;
    key->Box = nullptr;
    key->Poly = nullptr;
}

// Opens slot index by moving the keys above it up one; false when the table is full or the
// shape cannot be allocated (the table is then as it was).
bool InsertSlot(int index, float time) {
    if (CL->Keys >= LASSO_MAX_KEYS) return false;
    LassoShapeKey fresh{};
    if (!NewKeyShape(&fresh, time)) {
        FreeKeyShape(&fresh);
        return false;
    }
    // With index equal to Keys this moves zero bytes and the new key is appended.
    std::memmove(&CL->Key[index + 1], &CL->Key[index],
                 sizeof(LassoShapeKey) * (size_t)(CL->Keys - index));
    CL->Key[index] = fresh;
    CL->Keys++;
    return true;
}

} // namespace

LassoRecord* LassoAllocate(int kind) {
    if (kind != LASSO_BOX && kind != LASSO_POLYGON) return nullptr;
    auto* l = static_cast<LassoRecord*>(std::calloc(1, sizeof(LassoRecord)));
    if (!l) return nullptr;
    l->Active = 1;
    l->ColorIndex = 1;
    l->HandleOn = 0;
    l->HandleSize = 2.0f;
    l->FeatherOn = 1;
    l->FeatherSize = 1;
    l->DrawCallBack = DrawDefault;
    l->VariablesCallBack = DoNothing;
    l->Visible = 0;
    l->Interp = LASSO_LINEAR;
    l->Keys = 0;
    l->Modified = 0;
    l->Mode = kind;
    CL = l;
    return l;
}

void LassoDeallocate(LassoRecord** where) {
    if (!where || !*where) return;
    LassoRecord* l = *where;
    if (CL == l) CL = nullptr;
    for (int i = 0; i < LASSO_MAX_KEYS; i++)
        FreeKeyShape(&l->Key[i]);
    std::free(l);
    *where = nullptr;
}

void LassoSet(LassoRecord* lasso) {
    CL = lasso;
}

void LassoSetActive(int on) {
    if (CL) CL->Active = on;
}

void LassoSetHandles(int on) {
    if (CL) CL->HandleOn = on;
}

void LassoSetFeather(int on, float width) {
    if (!CL) return;
    CL->FeatherOn = on;
    if (on) CL->FeatherSize = (int32_t)width;
}

void LassoGetFeather(int* on, float* width) {
    if (!CL) return;
    *on = CL->FeatherOn;
    *width = (float)CL->FeatherSize;
}

int LassoGetBox(RectF* out) {
    if (!CL) return 0;
    *out = CL->Box;
    return CL->Visible;
}

// Orders the corners, then clips to the frame: with a width of 720, x from -5 to 740 becomes 0 to
// 720. A box wholly outside keeps its coordinates and only loses Visible; one that just touches an
// edge still counts as visible.
void LassoBoxValidate() {
    if (!CL) return;
    RectF& b = CL->Box;
    const float w = IP_FrameWidth, h = IP_FrameHeight;
    if (b.x2 < b.x1) std::swap(b.x1, b.x2);
    if (b.y2 < b.y1) std::swap(b.y1, b.y2);
    if (b.x1 > w || b.y1 > h || b.x2 < 0 || b.y2 < 0) {
        CL->Visible = 0;
        return;
    }
    if (b.x1 < 0) b.x1 = 0;
    if (b.y1 < 0) b.y1 = 0;
    if (b.x2 > w) b.x2 = w;
    if (b.y2 > h) b.y2 = h;
    CL->Visible = 1;
}

void LassoSetBox(const RectF* in) {
    if (!CL || !in) return;
    CL->Box = *in;
    reorderRectF(&CL->Box);
    LassoBoxValidate();
    // Runs last so that the callback finds the clipped box and the new Visible.
    LassoCallVariablesCallBack();
}

void LassoSetDrawCallBack(LassoCallBack function) {
    if (CL) CL->DrawCallBack = function;
}

void LassoSetVariablesCallBack(LassoCallBack function) {
    if (CL) CL->VariablesCallBack = function;
}

// The callback takes no argument and finds its lasso through CL. If it makes another lasso
// current, the saved pointer puts the first one back.
void LassoCallDrawCallBack() {
    LassoRecord* before = CL;
    if (CL && CL->DrawCallBack) CL->DrawCallBack();
    CL = before;
}

void LassoCallVariablesCallBack() {
    LassoRecord* before = CL;
    if (CL && CL->VariablesCallBack) CL->VariablesCallBack();
    CL = before;
}

// Times are compared exactly, without a tolerance; where several keys share a time, the first one
// wins.
int LassoKeyShapeIndex(float time) {
    if (!CL) return -1;
    for (int i = 0; i < CL->Keys; i++)
        if (CL->Key[i].Time == time) return i;
    return -1;
}

// Relies on ascending times. With keys at 10, 20 and 30, time 15 gives 1, 20 gives 2, and 30 or
// later gives -1.
int LassoKeyNextShapeIndex(float time) {
    if (!CL) return -1;
    for (int i = 0; i < CL->Keys; i++) {
        if (CL->Key[i].Time < time) continue;
        if (CL->Key[i].Time == time) return i + 1 < CL->Keys ? i + 1 : -1;
        return i;
    }
    return -1;
}

int LassoKeyAdd(float time) {
    if (!CL) return -1;
    int index = LassoKeyShapeIndex(time);
    if (index < 0) {
        int i = 0;
        while (i < CL->Keys && CL->Key[i].Time < time)
            i++;
        if (i >= LASSO_MAX_KEYS || !InsertSlot(i, time)) return -1;
        index = i;
    }
    LassoKeyReplaceIndex(index);
    return index;
}

// Inserts by position, unlike LassoKeyAdd: the new key gets time 0 wherever it lands, so time
// order is up to the caller. An index below 0 becomes 0, and one past the end appends.
void LassoKeyBeforeIndex(int index) {
    if (!CL) return;
    if (index < 0) index = 0;
    if (index > CL->Keys) index = CL->Keys;
    if (!InsertSlot(index, 0)) return;
    LassoKeyReplaceIndex(index);
}

void LassoKeyReplaceIndex(int index) {
    if (!CL || index < 0 || index >= CL->Keys) return;
    LassoShapeKey& k = CL->Key[index];
    if (CL->Mode == LASSO_BOX && k.Box) *k.Box = CL->Box;
    if (CL->Mode == LASSO_POLYGON && k.Poly) *k.Poly = CL->Poly;
}

int LassoKeyRemoveIndex(int index) {
    if (!CL || index < 0 || index >= CL->Keys) return 0;
    FreeKeyShape(&CL->Key[index]);
    std::memmove(&CL->Key[index], &CL->Key[index + 1],
                 sizeof(LassoShapeKey) * (size_t)(CL->Keys - index - 1));
    CL->Keys--;
    // When keys have moved down, this slot still holds the same pointers as the one below it.
    // Without the reset, LassoKeyRemoveAll and LassoDeallocate would free that block twice.
    CL->Key[CL->Keys] = LassoShapeKey{};
    return 1;
}

int LassoKeyRemoveTime(float time) {
    const int i = LassoKeyShapeIndex(time);
    return i < 0 ? 0 : LassoKeyRemoveIndex(i);
}

void LassoKeyRemoveAll() {
    if (!CL) return;
    for (int i = 0; i < LASSO_MAX_KEYS; i++)
        FreeKeyShape(&CL->Key[i]);
    CL->Keys = 0;
    CL->Poly.Nbp = 0;
}

// Only the low 16 bits count, so 0x10002 selects cubic; a value of 3 or more changes nothing.
void LassoKeyInterp(unsigned mode) {
    if (!CL) return;
    mode &= 0xffff;
    if (mode < 3) {
        CL->Interp = (int32_t)mode;
        CL->Modified = 1;
    }
}

int LassoGetKeyInterp() {
    return CL ? (CL->Interp & 0xffff) : 0;
}

// Repeats source points instead of placing new ones between them. From 4 points to 6, k / 5 * 3
// runs 0, 0.6, 1.2, 1.8, 2.4, 3 and takes points 0, 0, 1, 1, 2, 3. The polygons must be distinct:
// expanding in place would read points already overwritten.
void LassoKeyCopyAndExpand(LassoPolygon* destination, const LassoPolygon* source, int n) {
    if (n > LASSO_MAX_POINTS) n = LASSO_MAX_POINTS;
    if (n > 0) {
        for (int k = 0; k < n; k++) {
            const int j =
                n == 1 ? 0 : (int)(((float)k / (float)(n - 1)) * (float)(source->Nbp - 1));
            destination->p[k] = source->p[j < 0 ? 0 : j];
        }
    }
    destination->Nbp = n;
}

void LassoKeyMotionConstant(const LassoPolygon* a) {
    if (CL) CL->Poly = *a;
}

void LassoKeyMotionLinear(const LassoPolygon* a, const LassoPolygon* b, float t) {
    if (!CL) return;
    const float w = (float)(1.0 - (double)t);
    for (int k = 0; k < a->Nbp; k++) {
        CL->Poly.p[k].x = b->p[k].x * t + a->p[k].x * w;
        CL->Poly.p[k].y = b->p[k].y * t + a->p[k].y * w;
    }
    CL->Poly.Nbp = a->Nbp;
}

// Moves each point from p1 to p2 along a Bezier curve; p0 and p3 only bend it. For x of 0, 10, 20
// and 30 the inner control points are 10 + 0.3 * 20 = 16 and 20 - 0.3 * 20 = 14. At t = 0.5 the
// weights 0.125, 0.375, 0.375 and 0.125 on 10, 16, 14 and 20 give 15. The other polygons need at
// least p1's point count.
void LassoKeyMotionCubic(const LassoPolygon* p0, const LassoPolygon* p1, const LassoPolygon* p2,
                         const LassoPolygon* p3, float t) {
    if (!CL) return;
    if (p1 == p2) {
        CL->Poly = *p1;
        return;
    }
    static const float M[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
    float w[4];
    for (int r = 0; r < 4; r++)
        w[r] = t * t * t * M[r][0] + t * t * M[r][1] + t * M[r][2] + M[r][3];
    for (int k = 0; k < p1->Nbp; k++) {
        const LassoPoint A = p0->p[k], B = p1->p[k], C = p2->p[k], D = p3->p[k];
        const float c1x = (float)((double)B.x + 0.3 * (double)(C.x - A.x));
        const float c1y = (float)((double)B.y + 0.3 * (double)(C.y - A.y));
        const float c2x = (float)((double)C.x + 0.3 * (double)(B.x - D.x));
        const float c2y = (float)((double)C.y + 0.3 * (double)(B.y - D.y));
        CL->Poly.p[k].x = w[0] * B.x + w[1] * c1x + w[2] * c2x + w[3] * C.x;
        CL->Poly.p[k].y = w[0] * B.y + w[1] * c1y + w[2] * c2y + w[3] * C.y;
    }
    CL->Poly.Nbp = p1->Nbp;
}

// The whole part of position picks a key and the fraction sets the blend, whatever the keys'
// times: 2.5 is halfway from key 2 to key 3. Between two keys, an Interp outside the three modes
// leaves Poly alone but still sets Modified.
void LassoKeyMotionIndex(float position) {
    // The motion works on polygons: a box lasso's keys hold boxes, so it is left as it is.
    if (!CL || CL->Mode != LASSO_POLYGON) return;
    const int n = CL->Keys;
    if (n <= 0) return;
    if (position >= (float)n) position = (float)(n - 1);
    // The cast below truncates toward zero, so -0.5 would otherwise pick key 0 with a fraction of
    // -0.5.
    if (position < 0) position = 0;
    const int i = (int)position;
    const float t = position - truncf(position);
    auto clampKey = [n](int k) { return k < 0 ? 0 : k > n - 1 ? n - 1 : k; };
    const int k0 = clampKey(i - 1), k1 = clampKey(i), k2 = clampKey(i + 1), k3 = clampKey(i + 2);
    const LassoPolygon *P0 = CL->Key[k0].Poly, *P1 = CL->Key[k1].Poly, *P2 = CL->Key[k2].Poly,
                       *P3 = CL->Key[k3].Poly;
    // k1 == k2 covers a single key and the stretch past the last one, such as 4.5 with five keys.
    if (position == (float)k1 || k1 == k2 || CL->Interp == LASSO_CONSTANT) {
        LassoKeyMotionConstant(P1);
    } else if (CL->Interp == LASSO_LINEAR) {
        const int m = P1->Nbp > P2->Nbp ? P1->Nbp : P2->Nbp;
        LassoKeyCopyAndExpand(&scratch[0], P1, m);
        LassoKeyCopyAndExpand(&scratch[1], P2, m);
        LassoKeyMotionLinear(&scratch[0], &scratch[1], t);
    } else if (CL->Interp == LASSO_CUBIC) {
        int m = P0->Nbp;
        for (const LassoPolygon* p : {P1, P2, P3})
            if (p->Nbp > m) m = p->Nbp;
        LassoKeyCopyAndExpand(&scratch[0], P0, m);
        LassoKeyCopyAndExpand(&scratch[1], P1, m);
        LassoKeyCopyAndExpand(&scratch[2], P2, m);
        LassoKeyCopyAndExpand(&scratch[3], P3, m);
        LassoKeyMotionCubic(&scratch[0], &scratch[1], &scratch[2], &scratch[3], t);
    }
    CL->Modified = 1;
}

int LassoIsModified() {
    if (!CL) return 0;
    const int m = CL->Modified;
    CL->Modified = 0;
    return m;
}

void LassoSetModified(int on) {
    if (CL) CL->Modified = on;
}

// Stored keys scale along with the working shape, so later motion stays in the same coordinates.
// FeatherSize, Visible and Modified keep their values.
void LassoScaleValues(float sx, float sy) {
    if (!CL) return;
    auto box = [&](RectF* b) {
        b->x1 *= sx, b->x2 *= sx;
        b->y1 *= sy, b->y2 *= sy;
    };
    auto poly = [&](LassoPolygon* p) {
        for (int k = 0; k < p->Nbp && k < LASSO_MAX_POINTS; k++)
            p->p[k].x *= sx, p->p[k].y *= sy;
    };
    if (CL->Mode == LASSO_BOX)
        box(&CL->Box);
    else
        poly(&CL->Poly);
    for (int i = 0; i < CL->Keys; i++) {
        if (CL->Key[i].Box) box(CL->Key[i].Box);
        if (CL->Key[i].Poly) poly(CL->Key[i].Poly);
    }
}
