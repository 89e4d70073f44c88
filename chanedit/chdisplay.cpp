// Channel trees drawn as spline, track and hierarchy views (see chdisplay.h).
#include "chanedit/chdisplay.h"

#include "chanedit/canvas.h"
#include "channel/channel.h"
#include "display/kqgl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Draws channel trees with immediate-mode GL, and the same drawing code runs for rendering and for
// picking by selection name. The views walk the tree with ChGetNext from a given root and skip the
// nodes that ChDisplayShown rejects. The variables of this namespace are shared by the drawing
// functions: the selection flag, the last colour and two lists of waiting boxes. A spline draw
// therefore has a fixed order: Selecting first, then SetColour and LoadPickName before each Box,
// and BoxesFlush at the end.
int shadowMode = 0;

// Whether the current draw runs in GL selection mode: asked once per drawing call, since a GL
// query per key costs more than the key's drawing.
bool selecting = false;

// Refreshes the cached flag that LoadPickName, Box and TrackRow read. The render mode must not
// change between this call and the end of the draw.
bool Selecting() {
    GLint mode;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    selecting = mode == GL_SELECT;
    return selecting;
}

// GL rejects glLoadName on an empty name stack and between glBegin and glEnd, so the caller must
// have pushed a name, and calls belong outside a primitive.
void LoadPickName(GLuint name) {
    if (selecting) glLoadName(name);
}

// The colour last chosen, kept for the batched boxes.
GLubyte colour[3] = {0, 0, 0};

// Box copies its colour from here, so a colour set by a bare glColor call does not reach the
// boxes. The track and hierarchy views can use bare calls because they queue no boxes.
void SetColour(GLubyte r, GLubyte g, GLubyte b) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    glColor3ub(r, g, b);
}

void Rgb(const uint8_t c[3]) {
    SetColour(c[0], c[1], c[2]);
}

void CurveColour(const Channel* c) {
    if (shadowMode)
        SetColour(0, 0, 0);
    else
        Rgb(c->selected ? c->selectedColour : c->colour);
}

// World size of a number of pixels on the canvas.
void PixelSize(const ChCanvasRecord* canvas, int px, int py, float* w, float* h) {
    *w = *h = 0;
    // The outputs start at zero, so a conversion that leaves them unwritten reads as "no pixel
    // size", which ChSplineDrawTangents tests before it divides.
    CcScreenToWorldDistance(canvas, px, py, w, h);
}

// Key boxes and handles. Under selection each is drawn at once under its name; otherwise they
// are gathered and drawn in two batches by BoxesFlush, a few GL calls instead of one
// glBegin per box (a view of 100,000 keys spends its time there otherwise).
struct PendingBox {
    // Centre and half extents: a box made with a 3 pixel w and h is 6 pixels across.
    float x, y, w, h;
    GLubyte rgb[3];
};
std::vector<PendingBox> outlined, filledBoxes;

// A hit is recorded under the name loaded while the shape is drawn, so queued boxes would all be
// hit under the last name. A queued box takes a copy of the current colour, since later keys may
// change it before the flush.
void Box(float x, float y, float w, float h, bool filled) {
    if (selecting) {
        if (filled)
            glRectf(x - w, y - h, x + w, y + h);
        else
            kqOutRectf(x - w, y - h, x + w, y + h);
        return;
    }
    (filled ? filledBoxes : outlined).push_back({x, y, w, h, {colour[0], colour[1], colour[2]}});
}

// Draws and empties both lists. Boxes left unflushed would appear in the next draw, perhaps of
// another channel. Under selection the lists stay empty and nothing is emitted.
void BoxesFlush() {
    glBegin(GL_LINES);
    for (const auto& b : outlined) {
        glColor3ubv(b.rgb);
        const float x[4] = {b.x - b.w, b.x + b.w, b.x + b.w, b.x - b.w};
        const float y[4] = {b.y - b.h, b.y - b.h, b.y + b.h, b.y + b.h};
        // Each edge is a separate pair of vertices, so that many boxes fit in one GL_LINES batch;
        // the modulo joins corner 3 back to corner 0.
        for (int i = 0; i < 4; ++i) {
            glVertex2f(x[i], y[i]);
            glVertex2f(x[(i + 1) % 4], y[(i + 1) % 4]);
        }
    }
    glEnd();
    glBegin(GL_QUADS);
    for (const auto& b : filledBoxes) {
        glColor3ubv(b.rgb);
        glVertex2f(b.x - b.w, b.y - b.h);
        glVertex2f(b.x + b.w, b.y - b.h);
        glVertex2f(b.x + b.w, b.y + b.h);
        glVertex2f(b.x - b.w, b.y + b.h);
    }
    glEnd();
    // The batches changed GL's current colour for each box; this puts back the one that SetColour
    // last recorded.
    glColor3ubv(colour);
    outlined.clear();
    filledBoxes.clear();
}

// 12 gives "12" and 2.5 gives "2.50".
std::string FrameText(float f) {
    char text[64];
    if (std::fabs(f - std::round(f)) < 0.001f)
        snprintf(text, sizeof text, "%g", f);
    else
        snprintf(text, sizeof text, "%.2f", f);
    return text;
}

// hx and hy are pixels per world unit along each axis; w3 and h3 are the handle's half extents in
// world units.
void KeyTangents(Channel* c, int i, float hx, float hy, float w3, float h3) {
    const ChannelKeyRecord& k = c->keys[static_cast<size_t>(i)];
    auto point = [&](float s, float sign, float* x, float* y) {
        // t is the frame offset that makes the tangent 40 pixels long on screen whatever its
        // slope. With hx = 30, hy = 40 and s = 1 the root is 50 and t = 0.8, which is 24 pixels
        // across and 32 up, so 40 along the line.
        float t = 40.0f / std::sqrt(hx * hx + (s * hy) * (s * hy));
        *x = k.frame + sign * t;
        *y = k.value + sign * s * t;
    };
    float rx, ry, lx, ly;
    point(k.rightSlope, 1, &rx, &ry);
    point(k.leftSlope, -1, &lx, &ly);
    // The tangent lines carry the key's own name, so picking a line picks the key; only the end
    // boxes have handle names.
    LoadPickName(CH_PICK_KEY + static_cast<GLuint>(i));
    glBegin(GL_LINES);
    glVertex2f(k.frame, k.value);
    glVertex2f(rx, ry);
    // An unbroken key shows its right handle only.
    if (k.broken) {
        glVertex2f(k.frame, k.value);
        glVertex2f(lx, ly);
    }
    glEnd();
    // Right and left names alternate: key 1 has 10002 and 10003.
    LoadPickName(CH_PICK_RIGHT_HANDLE + 2 * static_cast<GLuint>(i));
    // An outlined handle marks an automatic slope, a filled one a slope that is not.
    Box(rx, ry, w3, h3, !k.rightAutomatic);
    if (k.broken) {
        LoadPickName(CH_PICK_LEFT_HANDLE + 2 * static_cast<GLuint>(i));
        Box(lx, ly, w3, h3, !k.leftAutomatic);
    }
}

} // namespace

// Whether a node of the tree walked from root is drawn: not hidden, not below a collapsed node
// (the root's own collapse hides its children).
bool ChDisplayShown(const Channel* c, const Channel* root) {
    if (ChIsHidden(c)) return false;
    // Returning here keeps a collapsed ancestor above the root from hiding the walked tree.
    if (c == root) return true;
    // The walk starts at the father, so a collapsed group keeps its own row and loses only what is
    // below it.
    for (const Channel* a = c->father; a; a = a->father) {
        if (a->collapsed) return false;
        if (a == root) break;
    }
    return true;
}

void ChDisplaySetShadowMode(int flag) {
    shadowMode = flag;
}

void ChSplineDrawOne(Channel* c, const ChCanvasRecord* canvas) {
    // The code below reads the first and last key, so at least one is needed.
    if (!c || !canvas || ChIsGroup(c) || c->keys.empty()) return;
    Selecting();
    float left = canvas->left, right = canvas->right;
    float step, dummy;
    PixelSize(canvas, 4, 0, &step, &dummy);
    // Curves are sampled every 4 pixels but no finer than 0.1 frame. The floor also keeps the
    // sampling loops advancing when the pixel size is zero.
    if (step < 0.1f) step = 0.1f;
    CurveColour(c);
    int n = static_cast<int>(c->keys.size());
    // The visible segments run on from one another (each ends where the next begins), so they
    // go out as one line strip: the same picture as a strip per segment, far fewer GL calls.
    bool open = false;
    for (int i = 0; i + 1 < n; ++i) {
        const ChannelKeyRecord& k0 = c->keys[static_cast<size_t>(i)];
        const ChannelKeyRecord& k1 = c->keys[static_cast<size_t>(i + 1)];
        float a = k0.frame, b = k1.frame;
        // Segments that only touch a window edge still count as visible. A skipped segment ends
        // the strip, so the next visible one has to emit its own first point.
        if (!(left <= b && right >= a)) {
            if (open) glEnd();
            open = false;
            continue;
        }
        bool start = !open;
        if (!open) glBegin(GL_LINE_STRIP);
        open = true;
        switch (c->interpolation) {
        case CH_INTERP_CONSTANT:
            if (start) glVertex2f(a, k0.value);
            // Holds the left key's value up to the next key, then jumps vertically to the new
            // value.
            glVertex2f(b, k0.value);
            glVertex2f(b, k1.value);
            break;
        case CH_INTERP_LINEAR:
            if (start) glVertex2f(a, k0.value);
            glVertex2f(b, k1.value);
            break;
        default:
            // A continued strip already has the point at a, so sampling resumes one step later.
            // With step 4 and keys at 0, 10 and 20 the samples are 0, 4, 8, 10, then 14, 18, 20;
            // the explicit end point puts each key exactly on the curve.
            for (float f = start ? a : a + step; f < b; f += step)
                glVertex2f(f, ChGetInterpolatedValue(c, f));
            glVertex2f(b, ChGetInterpolatedValue(c, b));
            break;
        }
    }
    if (open) glEnd();
    const ChannelKeyRecord& first = c->keys.front();
    const ChannelKeyRecord& last = c->keys.back();
    // A cycled end repeats the curve's shape and must be sampled outward from the key; the other
    // modes are drawn as one straight line to the window edge.
    if (c->extrapolation == CH_EXTRAP_CYCLE) {
        if (left < first.frame) {
            glBegin(GL_LINE_STRIP);
            for (float f = first.frame; f >= left; f -= step)
                glVertex2f(f, ChGetInterpolatedValue(c, f));
            glEnd();
        }
        if (right > last.frame) {
            glBegin(GL_LINE_STRIP);
            for (float f = last.frame; f <= right; f += step)
                glVertex2f(f, ChGetInterpolatedValue(c, f));
            glEnd();
        }
    } else {
        glBegin(GL_LINES);
        if (left < first.frame) {
            glVertex2f(first.frame, first.value);
            glVertex2f(left, ChGetInterpolatedValue(c, left));
        }
        if (right > last.frame) {
            glVertex2f(last.frame, last.value);
            glVertex2f(right, ChGetInterpolatedValue(c, right));
        }
        glEnd();
    }
    float w3, h3;
    PixelSize(canvas, 3, 3, &w3, &h3);
    for (int i = 0; i < n; ++i) {
        const ChannelKeyRecord& k = c->keys[static_cast<size_t>(i)];
        if (k.frame < left || k.frame > right) continue;
        // Chosen per key because, on a selected channel, the last modified key is yellow among
        // light grey ones.
        if (shadowMode)
            SetColour(0, 0, 0);
        else if (c->selected)
            SetColour(i == c->lastModifiedKey ? 220 : 230, i == c->lastModifiedKey ? 220 : 230,
                      i == c->lastModifiedKey ? 40 : 230);
        else
            Rgb(c->colour);
        LoadPickName(CH_PICK_KEY + static_cast<GLuint>(i));
        // A lock on either the frame or the value fills the box.
        Box(k.frame, k.value, w3, h3, k.frameLock || k.valueLock);
    }
    BoxesFlush();
}

void ChSplineDrawTangents(Channel* c, const ChCanvasRecord* canvas, int keyIndex) {
    if (!c || !canvas || ChIsGroup(c) || c->keys.empty()) return;
    if (c->interpolation != CH_INTERP_HERMITE) return;
    int n = static_cast<int>(c->keys.size());
    // -1 stands for all keys. A key asked for by index is drawn even outside the window, while the
    // loop over all keys skips those out of view.
    if (keyIndex >= n || keyIndex < -1) return;
    float w40, h40, w3, h3;
    PixelSize(canvas, 40, 40, &w40, &h40);
    PixelSize(canvas, 3, 3, &w3, &h3);
    // An empty viewport or window has no pixel size to place handles by.
    if (w40 == 0 || h40 == 0) return;
    // If 40 pixels span 4 frames, hx is 10 pixels per frame.
    float hx = 40 / w40, hy = 40 / h40;
    Selecting();
    CurveColour(c);
    if (keyIndex >= 0) {
        KeyTangents(c, keyIndex, hx, hy, w3, h3);
    } else {
        for (int i = 0; i < n; ++i) {
            float f = c->keys[static_cast<size_t>(i)].frame;
            if (f >= canvas->left && f <= canvas->right) KeyTangents(c, i, hx, hy, w3, h3);
        }
    }
    BoxesFlush();
}

void ChSplineDraw(Channel* channel, const ChCanvasRecord* canvas) {
    if (!channel) return;
    int depth = 0;
    for (Channel* c = channel; c; c = ChGetNext(channel, c, &depth)) {
        if (!ChDisplayShown(c, channel) || ChIsGroup(c)) continue;
        // Tangents go first so that the curve and key boxes lie on top of them.
        ChSplineDrawTangents(c, canvas, -1);
        ChSplineDrawOne(c, canvas);
    }
}

// Reads the stored first and last key frames, which ChTrackDraw refreshes through ChUpdateMinMax
// before drawing. Keys at 1 and 9 give "a [1,9]", a single key at 5 gives "a [5]", and no keys
// give "a [0]".
std::string ChTrackLabel(const Channel* c) {
    std::string name = ChGetName(c) ? ChGetName(c) : "";
    if (std::fabs(c->firstKeyFrame - c->lastKeyFrame) < 1e-12f || ChGetSize(c) == 0)
        return name + " [" + FrameText(ChGetSize(c) ? c->firstKeyFrame : 0) + "]";
    return name + " [" + FrameText(c->firstKeyFrame) + "," + FrameText(c->lastKeyFrame) + "]";
}

static void TrackRow(Channel* c, const ChCanvasRecord* canvas, const GLuint* font, float y,
                     int rowHeight, float marker) {
    // h is half the bar's height: a row of 20 gets a bar of 16, leaving a gap of 4 between rows.
    float h = 0.4f * static_cast<float>(rowHeight), w3, h3;
    PixelSize(canvas, 3, 3, &w3, &h3);
    // Going through uint16_t stops sign extension: a pick number of -1 becomes 65535, not
    // 4294967295.
    LoadPickName(static_cast<GLuint>(static_cast<uint16_t>(c->pickNumber)));
    Rgb(c->colour);
    int n = ChGetSize(c);
    float first = c->firstKeyFrame, last = c->lastKeyFrame, labelX;
    std::string label;
    if (n > 0) {
        // A leaf is judged by its key count, a group by whether its frame range has any width.
        // Such a bar is padded by half a frame on each side, as it would otherwise have no width.
        bool oneFrame = (!ChIsGroup(c) && n == 1) || (ChIsGroup(c) && !(first < last));
        if (oneFrame) {
            glRectf(first - 0.5f, y - h, last + 0.5f, y + h);
        } else {
            glRectf(first, y - h, last, y + h);
            if (!ChIsGroup(c)) {
                glColor3ub(static_cast<GLubyte>(c->colour[0] * 0.6f),
                           static_cast<GLubyte>(c->colour[1] * 0.6f),
                           static_cast<GLubyte>(c->colour[2] * 0.6f));
                glBegin(GL_LINES);
                for (const auto& k : c->keys) {
                    glVertex2f(k.frame, y - h);
                    glVertex2f(k.frame, y + h);
                }
                glEnd();
            }
        }
        if (c->selected) {
            glColor3ub(200, 200, 200);
            bool select = selecting;
            auto handle = [&](GLuint name, float x1, float x2) {
                // Pushed rather than loaded, so a hit holds both the row's pick number and the
                // handle, for example 3 then 1001.
                if (select) glPushName(name);
                glRectf(x1, y - h3, x2, y + h3);
                if (select) glPopName();
            };
            if (oneFrame) {
                handle(CH_PICK_TRACK_CENTRE, first - w3, first + w3);
            } else {
                float mid = (first + last) / 2;
                // The end handles sit outside the bar, 6 pixels wide each, and leave the bar
                // itself to the row's name.
                handle(CH_PICK_TRACK_LEFT, first - 2 * w3, first);
                handle(CH_PICK_TRACK_CENTRE, mid - w3, mid + w3);
                handle(CH_PICK_TRACK_RIGHT, last, last + 2 * w3);
            }
        }
        // The label starts 12 pixels past the bar, clear of the right handle.
        labelX = last + 4 * w3;
        label = ChTrackLabel(c);
    } else {
        // A channel without keys gets a bar one frame wide at the marker, the root's first key
        // frame.
        glRectf(marker - 0.5f, y - h, marker + 0.5f, y + h);
        labelX = marker + 0.5f + 4 * w3;
        label = ChTrackLabel(c);
    }
    Rgb(c->selected ? c->selectedColour : c->colour);
    kqPrintStringAt(font, label.c_str(), labelX, y - 6);
}

void ChTrackDraw(Channel* channel, const ChCanvasRecord* canvas, const GLuint* font, int y,
                 int rowHeight) {
    if (!channel || !canvas) return;
    // Must come before the marker is read and the rows are drawn, since both use the stored frame
    // range.
    ChUpdateMinMax(channel);
    Selecting();
    float marker = channel->firstKeyFrame;
    float row = static_cast<float>(y);
    int depth = 0;
    for (Channel* c = channel; c; c = ChGetNext(channel, c, &depth)) {
        if (!ChDisplayShown(c, channel)) continue;
        TrackRow(c, canvas, font, row, rowHeight, marker);
        // Only drawn rows take up height. With y = 0, rows of 20 and a collapsed second row, the
        // next row drawn after it is at -40.
        row -= static_cast<float>(rowHeight);
    }
}

// 0.333333 gives "0.333". A tie keeps the "%g" form, so 0.00001 gives "1e-05" rather than "0.000".
std::string ChHierarchyValueText(float value) {
    char g[64], f[64];
    snprintf(g, sizeof g, "%g", value);
    snprintf(f, sizeof f, "%.3f", value);
    return strlen(f) < strlen(g) ? f : g;
}

namespace {

// Walks the shown hierarchy rows: fn(channel, row origin x, y) for each.
template <typename F>
void EachRow(Channel* root, int x, int y, int rowHeight, int indent, F fn) {
    // Drawing and picking share this walk, so a pick tests the row positions that were drawn,
    // provided both get the same origin, row height and indent.
    int depth = 0;
    int row = y;
    for (Channel* c = root; c; c = ChGetNext(root, c, &depth)) {
        if (!ChDisplayShown(c, root)) continue;
        // A true result from fn ends the walk.
        if (fn(c, x + indent * depth, row)) return;
        row -= rowHeight;
    }
}

} // namespace

void ChHierarchyDraw(Channel* channel, const GLuint* font, int x, int y, int rowHeight,
                     int indent) {
    if (!channel) return;
    int s = rowHeight - 5;
    EachRow(channel, x, y, rowHeight, indent, [&](Channel* c, int ox, int oy) {
        // The row is drawn in local coordinates from its own origin; the matching pop keeps
        // offsets from adding up over the rows.
        glPushMatrix();
        glTranslatef(static_cast<float>(ox), static_cast<float>(oy), 0);
        if (ChIsGroup(c)) {
            glColor3ub(0, 0, 0);
            glBegin(GL_TRIANGLES);
            // Collapsed points right, expanded points down. With rows of 20, s is 15 and the tips
            // are at (15, 7) and (7, 0).
            if (c->collapsed) {
                glVertex2i(s / 3, s);
                glVertex2i(s / 3, 0);
                glVertex2i(s, s / 2);
            } else {
                glVertex2i(s, 2 * s / 3);
                glVertex2i(0, 2 * s / 3);
                glVertex2i(s / 2, 0);
            }
            glEnd();
            c->selected ? glColor3ub(255, 255, 255) : glColor3ub(0, 0, 0);
            kqPrintStringAt(font, ChGetName(c), static_cast<float>(rowHeight + 2), 2);
        } else {
            c->selected ? glColor3ub(255, 255, 255) : glColor3ub(0, 0, 0);
            std::string text =
                std::string(ChGetName(c)) + " " + ChHierarchyValueText(ChGetCurrentValue(c));
            kqPrintStringAt(font, text.c_str(), 2, 2);
        }
        glPopMatrix();
        return false;
    });
}

// Runs one selection pass per shown row and stops at the first row hit. The result is that row's
// channel with part 1 for a group's triangle or a leaf's name, and part 2 for a group's name or a
// leaf's value; with no hit it is null and -1.
Channel* ChHierarchyPicking(Channel* channel, const ChCanvasRecord* canvas, int x, int y,
                            int pointerX, int pointerY, int rowHeight, int indent,
                            const GLuint* font, int* part) {
    *part = -1;
    if (!channel || !canvas) return nullptr;
    int s = rowHeight - 5;
    Channel* found = nullptr;
    EachRow(channel, x, y, rowHeight, indent, [&](Channel* c, int ox, int oy) {
        GLuint buffer[512];
        CcBeginPick(canvas, pointerX, pointerY, 6, buffer, 512);
        // Nothing pops this translation, so each row depends on CcBeginPick setting the matrix up
        // afresh.
        glTranslatef(static_cast<float>(ox), static_cast<float>(oy), 0);
        const char* name = ChGetName(c);
        int nameW = kqGetStrWidth(font, name);
        float fs = static_cast<float>(s);
        glLoadName(1);
        if (ChIsGroup(c)) {
            glRectf(0, 0, fs, fs);
            glLoadName(2);
            glRectf(static_cast<float>(rowHeight), 0, static_cast<float>(rowHeight + nameW + 2),
                    fs);
        } else {
            std::string value = ChHierarchyValueText(ChGetCurrentValue(c));
            int blank = kqGetStrWidth(font, " "), valueW = kqGetStrWidth(font, value.c_str());
            // These boxes follow the text layout of ChHierarchyDraw, name, blank, value, and must
            // change along with it.
            glRectf(0, 0, static_cast<float>(nameW + 2), fs);
            glLoadName(2);
            glRectf(static_cast<float>(nameW + blank), 0,
                    static_cast<float>(nameW + blank + valueW + 15), fs);
        }
        int hits = glRenderMode(GL_RENDER);
        // A hit record is the name count, two depths, then the names, so the innermost name is at
        // 3 + count - 1. Only the first record is read: if the pick area touches both boxes, part
        // 1 wins.
        if (hits != 0 && buffer[0] > 0) {
            *part = static_cast<int>(buffer[3 + buffer[0] - 1]);
            found = c;
            return true;
        }
        return false;
    });
    return found;
}
