// The curve editor: mapping between the viewport and levels, picking, adding, moving and removing
// keys of a level curve, the pointer loop and the drawing.
#include "colour/curveedit.h"

#include "channel/channel.h"
#include "colour/corr.h"
#include "frame/colordepth.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kPickRadius = 6; // pixels

// Runs after each change to the keys, once they are in their final order, so the slopes are worked
// out from the curve as it now stands.
void CurveEdited(Channel* curve) {
    curve->keysChanged = 1;
    ChUpdateSlopes(curve);
}

} // namespace

// Keeps width, height and lmt at 1 or more, because the mappings and CurveEditDraw divide by them:
// left 100 with right 100 is stored as right 101. Call it before anything else uses the record.
void CurveEditSetViewport(CurveEditRecord* e, int left, int right, int bottom, int top) {
    e->left = left;
    e->right = std::max(right, left + 1);
    e->bottom = bottom;
    e->top = std::max(top, bottom + 1);
    int lmt = ClrGetLmt();
    e->lmt = lmt > 0 ? lmt : 255;
}

// A point outside the viewport counts as the nearest edge, and results are whole levels. With left
// 100, right 355 and lmt 4095, x 101 gives 1 / 255 * 4095 = 16.06, so level 16.
void CurveEditToLevels(const CurveEditRecord* e, int x, int y, float* level, float* value) {
    *level = float(std::clamp(double(x - e->left) / (e->right - e->left), 0.0, 1.0) * e->lmt);
    *value = float(std::clamp(double(y - e->bottom) / (e->top - e->bottom), 0.0, 1.0) * e->lmt);
    *level = std::round(*level);
    *value = std::round(*value);
}

// Unlike the way back, nothing is clamped here, so a value above lmt lands outside the viewport.
// Where pixels are fewer than levels, several levels share one pixel.
void CurveEditToWindow(const CurveEditRecord* e, float level, float value, int* x, int* y) {
    *x = e->left + int(std::lround(double(level) / e->lmt * (e->right - e->left)));
    *y = e->bottom + int(std::lround(double(value) / e->lmt * (e->top - e->bottom)));
}

int CurveEditKeyAt(const CurveEditRecord* e, Channel* curve, int x, int y) {
    if (!curve) return -1;
    // One more than the squared radius, so the strict comparison still takes a key exactly 6
    // pixels away (36 < 37). Among equally near keys the first wins.
    int best = -1, bestDistance = kPickRadius * kPickRadius + 1;
    for (size_t i = 0; i < curve->keys.size(); i++) {
        int kx, ky;
        CurveEditToWindow(e, curve->keys[i].frame, curve->keys[i].value, &kx, &ky);
        const int d = (kx - x) * (kx - x) + (ky - y) * (ky - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

int CurveEditAddKey(const CurveEditRecord* e, Channel* curve, int x, int y) {
    float level, value;
    CurveEditToLevels(e, x, y, &level, &value);
    auto& keys = curve->keys;
    // The search relies on keys sorted by frame; inserting at the place found keeps them so.
    auto at = std::lower_bound(keys.begin(), keys.end(), level,
                               [](const ChannelKeyRecord& k, float f) { return k.frame < f; });
    // A key already at this level takes the new value, so a second one is not inserted beside it.
    if (at != keys.end() && std::fabs(at->frame - level) < 0.5f) {
        at->value = value;
        CurveEdited(curve);
        return int(at - keys.begin());
    }
    ChannelKeyRecord k{};
    k.frame = level;
    k.value = value;
    k.rightAutomatic = k.leftAutomatic = 1;
    // Inserting can move the vector's storage, so the iterator is taken anew from the result.
    at = keys.insert(at, k);
    CurveEdited(curve);
    return int(at - keys.begin());
}

int CurveEditMoveKey(const CurveEditRecord* e, Channel* curve, int index, int x, int y) {
    auto& keys = curve->keys;
    if (index < 0 || index >= int(keys.size())) return -1;
    const bool end = index == 0 || index == int(keys.size()) - 1;
    // Removal starts more than 12 pixels outside: with bottom 50, y 38 still holds the key at
    // value 0 and y 37 erases it.
    if (!end && (y < e->bottom - kPickRadius * 2 || y > e->top + kPickRadius * 2)) {
        keys.erase(keys.begin() + index);
        CurveEdited(curve);
        return -1;
    }
    float level, value;
    CurveEditToLevels(e, x, y, &level, &value);
    ChannelKeyRecord& k = keys[size_t(index)];
    // Inner keys stay a full level from both neighbours, which preserves the sort order: between
    // keys at 100 and 200 the range is 101 to 199.
    if (!end) level = std::clamp(level, keys[size_t(index) - 1].frame + 1,
                                 keys[size_t(index) + 1].frame - 1);
    else
        level = k.frame;
    if (k.frame == level && k.value == value) return index;
    k.frame = level;
    k.value = value;
    CurveEdited(curve);
    return index;
}

int CurveEditHandlePointerPress(CurveEditRecord* e, Channel* curve, void (*changed)(int flag)) {
    CorrPointerReader read = CorrPointerGetFunction();
    if (!e || !curve || !read) return 0;
    int x = 0, y = 0;
    if (read(&x, &y) <= 0) return 0;
    int index = CurveEditKeyAt(e, curve, x, y);
    bool any = false;
    // A new key is reported at once, then dragged by the same loop as a picked one.
    if (index < 0) {
        index = CurveEditAddKey(e, curve, x, y);
        any = true;
        if (changed) changed(1);
    }
    int lastX = x, lastY = y;
    while (index >= 0 && read(&x, &y) > 0) {
        if (x == lastX && y == lastY) continue;
        lastX = x;
        lastY = y;
        // A copy, since the move alters the key in place or erases it.
        const ChannelKeyRecord before = curve->keys[size_t(index)];
        index = CurveEditMoveKey(e, curve, index, x, y);
        if (index < 0 || before.frame != curve->keys[size_t(index)].frame ||
            before.value != curve->keys[size_t(index)].value) {
            any = true;
            if (changed) changed(1);
        }
    }
    // A removed key: wait for the lift so the rest of the drag adds nothing.
    while (index < 0 && read(&x, &y) > 0) {
    }
    // Sent once per completed press, even if nothing changed; the early returns above skip it.
    if (changed) changed(0);
    return any;
}

void CurveEditDraw(const CurveEditRecord* e, Channel* curve, const float tint[3]) {
    glColor3f(0.1f, 0.1f, 0.12f);
    glRecti(e->left, e->bottom, e->right + 1, e->top + 1);
    glColor3f(0.3f, 0.3f, 0.33f);
    glBegin(GL_LINES);
    glVertex2i(e->left, e->bottom);
    glVertex2i(e->right, e->top);
    for (int q = 1; q < 4; q++) {
        const int x = e->left + q * (e->right - e->left) / 4;
        const int y = e->bottom + q * (e->top - e->bottom) / 4;
        glVertex2i(x, e->bottom);
        glVertex2i(x, e->top);
        glVertex2i(e->left, y);
        glVertex2i(e->right, y);
    }
    glEnd();
    if (!curve) return;
    glColor3fv(tint);
    glBegin(GL_LINE_STRIP);
    // One vertex per pixel column, both edges included.
    const int columns = e->right - e->left;
    for (int i = 0; i <= columns; i++) {
        const float level = float(i) * e->lmt / columns;
        // Interpolation may overshoot between keys; the clamp keeps the line inside the viewport.
        const float v = std::clamp(ChGetInterpolatedValue(curve, level), 0.0f, float(e->lmt));
        int x, y;
        CurveEditToWindow(e, level, v, &x, &y);
        glVertex2i(x, y);
    }
    glEnd();
    glColor3f(1, 1, 1);
    for (const ChannelKeyRecord& k : curve->keys) {
        int x, y;
        CurveEditToWindow(e, k.frame, k.value, &x, &y);
        glRecti(x - 3, y - 3, x + 4, y + 4);
    }
}
