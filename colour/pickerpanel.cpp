// The colour picker's panel widgets: the hue/saturation disc and the lightness strip with their
// drag loops, the sample item that takes a colour from the picture, and the brush preview.
#include "colour/pickerpanel.h"
#include "colour/colorpicker.h"

#include "base/log.h"
#include "colour/corr.h"
#include "display/graphics.h"
#include "frame/colordepth.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Falls back to the 8-bit limit when the depth gives none, so that Colour3 never divides by zero.
int PanelLimit() {
    int lmt = ClrGetLmt();
    return lmt > 0 ? lmt : CLR_LMT_8;
}

const void* ViewerBuffer(int* width, int* height) {
    int bytes = 0;
    const void* buffer = ViewingGetCurrentBuffer(&bytes);
    ViewingGetImageBuffer(width, height);
    return buffer;
}

// Where the disc and the strip were drawn last (the canvas of their items).
struct Box {
    // Edges are inclusive pixels. The draw functions fill these in and the actions read them, so a
    // press is measured against what is on screen.
    int left = 0, right = 0, bottom = 0, top = 0;
    bool set = false;
} DiscBox, StripBox;

// Until the widget has been drawn once, the picked item's rectangle stands in: x 100 with width 50
// gives 100 to 149. With no item either, the unset box goes back as it is.
Box PickBox(const Box& drawn) {
    if (drawn.set || !PickItem) return drawn;
    return {PickItem->x, PickItem->x + PickItem->width - 1, PickItem->y,
            PickItem->y + PickItem->height - 1, true};
}

void Colour3(ColorPickerColour c) {
    const float lmt = float(PanelLimit());
    glColor3f(c.r / lmt, c.g / lmt, c.b / lmt);
}

} // namespace

ColorPickerSampleHooks ColorPickerSample = {ViewerBuffer, ViewingWindowToImage};
ColorPickerBrushHooks ColorPickerBrush = {};

// Hue is the angle counter-clockwise from the right, saturation the distance from the centre over
// the radius. In a box of 0 to 100 both ways, (50, 75) gives hue 90 and saturation 0.5. Outside
// the disc the saturation stays at 1 and the hue still follows the pen; only the return value
// tells the difference.
int ColorPickerDiscAt(int x, int y, int left, int right, int bottom, int top, float* hue,
                      float* saturation) {
    const double cx = (left + right) / 2.0, cy = (bottom + top) / 2.0;
    const double radius = std::max(1.0, std::min(right - left, top - bottom) / 2.0);
    const double dx = x - cx, dy = y - cy;
    const double d = std::hypot(dx, dy);
    double h = std::atan2(dy, dx) * 180 / M_PI;
    // atan2 answers -180 to 180, so straight down comes as -90 and becomes 270.
    if (h < 0) h += 360;
    *hue = d > 0 ? float(h) : 0.0f;
    *saturation = float(std::min(1.0, d / radius));
    return d <= radius;
}

// With bottom 10 and top 110, y 60 gives 0.5. Positions past the ends are clamped, and a box
// without height gives 0 instead of a division by zero.
float ColorPickerStripAt(int y, int bottom, int top) {
    if (top <= bottom) return 0;
    return std::clamp(float(y - bottom) / float(top - bottom), 0.0f, 1.0f);
}

// Lightness is read once and held for the whole drag, so rounding in the colour conversions cannot
// make it creep from step to step. Alpha is read anew at each step and passed through.
void ColorPickerDiscDrag(int left, int right, int bottom, int top) {
    CorrPointerReader read = CorrPointerGetFunction();
    if (!read || !ColorPickerGetActive()) return;
    float h0, l, s0;
    ColorPickerToHls(ColorPickerGetNew(), &h0, &l, &s0);
    int x, y, lastX = -1 << 30, lastY = 0;
    while (read(&x, &y) > 0 && ColorPickerGetActive()) {
        // A pen held still causes no further change; the starting lastX is far off any window, so
        // the first point always counts.
        if (x == lastX && y == lastY) continue;
        lastX = x;
        lastY = y;
        float h, s;
        ColorPickerDiscAt(x, y, left, right, bottom, top, &h, &s);
        ColorPickerChange(ColorPickerFromHls(h, l, s, ColorPickerGetNew().a));
    }
    // What the press took, once it lifts: what a caller driving the disc can wait on.
    float h, s;
    ColorPickerToHls(ColorPickerGetNew(), &h, &l, &s);
    Log("PICKER     : disc took hue %.0f, saturation %.2f\n", h, s);
}

// Hue and saturation are kept from before the drag. At lightness 0 or 1 the colour is plain black
// or white, and reading them back from it would lose the hue for the way back.
void ColorPickerStripDrag(int bottom, int top) {
    CorrPointerReader read = CorrPointerGetFunction();
    if (!read || !ColorPickerGetActive()) return;
    float h, l0, s;
    ColorPickerToHls(ColorPickerGetNew(), &h, &l0, &s);
    int x, y, lastY = -1 << 30;
    while (read(&x, &y) > 0 && ColorPickerGetActive()) {
        if (y == lastY) continue;
        lastY = y;
        ColorPickerChange(
            ColorPickerFromHls(h, ColorPickerStripAt(y, bottom, top), s, ColorPickerGetNew().a));
    }
}

// Averages the pixels between two inclusive corners given in any order. Corners are clamped, so a
// box wholly outside the frame shrinks to its edge pixels. Without a buffer the answer is black
// with alpha at the limit.
ColorPickerColour ColorPickerSampleArea(const void* buffer, int width, int height, int x0, int y0,
                                        int x1, int y1) {
    const uint16_t lmt = uint16_t(PanelLimit());
    if (!buffer || width <= 0 || height <= 0) return {0, 0, 0, lmt};
    const int ax = std::clamp(std::min(x0, x1), 0, width - 1);
    const int bx = std::clamp(std::max(x0, x1), 0, width - 1);
    const int ay = std::clamp(std::min(y0, y1), 0, height - 1);
    const int by = std::clamp(std::max(y0, y1), 0, height - 1);
    // Deep frames hold 16-bit words whose upper 12 bits are used: 65535 >> 4 is 4095.
    const bool deep = ClrGetBitPerChnl() > 8;
    uint64_t sum[3] = {};
    for (int y = ay; y <= by; y++)
        for (int x = ax; x <= bx; x++) {
            const size_t i = (size_t(y) * width + x) * 3;
            for (int k = 0; k < 3; k++)
                sum[k] += deep ? static_cast<const uint16_t*>(buffer)[i + k] >> 4
                               : static_cast<const uint8_t*>(buffer)[i + k];
        }
    // Clamping leaves at least one pixel, so the count is never zero.
    const uint64_t n = uint64_t(bx - ax + 1) * uint64_t(by - ay + 1);
    // Adding half the count rounds to nearest: a sum of 11 over 4 pixels gives 3, not 2.
    auto avg = [&](int k) { return uint16_t((sum[k] + n / 2) / n); };
    return {avg(0), avg(1), avg(2), lmt};
}

// Gives 1 once a colour was taken, 0 when a hook or the buffer is missing or the press fell off
// the picture.
int ColorPickerSampleLoop() {
    CorrPointerReader read = CorrPointerGetFunction();
    if (!read || !ColorPickerSample.buffer || !ColorPickerSample.toImage) return 0;
    int x = 0, y = 0;
    // The press that chose the item lifts first; then the next press samples.
    while (read(&x, &y) > 0) {
    }
    while (read(&x, &y) <= 0) {
    }
    float ix0, iy0;
    if (!ColorPickerSample.toImage(x, y, &ix0, &iy0)) {
        while (read(&x, &y) > 0) {
        }
        return 0;
    }
    // Keeps the last position read while pressed, as the read that reports the lift need not carry
    // one. A tap without movement samples a single pixel.
    int ex = x, ey = y;
    while (read(&x, &y) > 0) {
        ex = x;
        ey = y;
    }
    float ix1 = ix0, iy1 = iy0;
    ColorPickerSample.toImage(ex, ey, &ix1, &iy1);
    int width = 0, height = 0;
    const void* buffer = ColorPickerSample.buffer(&width, &height);
    if (!buffer) return 0;
    // floor, unlike a plain cast, sends -0.5 to -1, which the clamp then handles.
    ColorPickerColour c =
        ColorPickerSampleArea(buffer, width, height, int(std::floor(ix0)), int(std::floor(iy0)),
                              int(std::floor(ix1)), int(std::floor(iy1)));
    // The sampled area's alpha is only the limit, so the picker's own alpha is put back.
    c.a = ColorPickerGetNew().a;
    ColorPickerChange(c);
    return 1;
}

// ---- Rows
// ----------------------------------------------------------------------------------------

void ColorPickerDiscAction() {
    const Box b = PickBox(DiscBox);
    ColorPickerDiscDrag(b.left, b.right, b.bottom, b.top);
}

void ColorPickerStripAction() {
    const Box b = PickBox(StripBox);
    ColorPickerStripDrag(b.bottom, b.top);
}

void ColorPickerSampleAction() {
    ColorPickerSampleLoop();
}

// Uses the same centre and radius as ColorPickerDiscAt, so the marker lands where a press would
// give the current colour.
void ColorPickerDiscDraw() {
    if (!GraphicsInitFlag) return;
    DiscBox = {ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop, true};
    float h, l, s;
    const ColorPickerColour now = ColorPickerGetNew();
    ColorPickerToHls(now, &h, &l, &s);
    const double cx = (DiscBox.left + DiscBox.right) / 2.0,
                 cy = (DiscBox.bottom + DiscBox.top) / 2.0;
    const double radius =
        std::max(1.0, std::min(DiscBox.right - DiscBox.left, DiscBox.top - DiscBox.bottom) / 2.0);
    glBegin(GL_TRIANGLE_FAN);
    Colour3(ColorPickerFromHls(0, l, 0, 0));
    glVertex2d(cx, cy);
    // Steps of 5 degrees; the point at 360 repeats the one at 0 and closes the fan.
    for (int a = 0; a <= 72; a++) {
        const double t = a * 5.0;
        Colour3(ColorPickerFromHls(float(t), l, 1, 0));
        glVertex2d(cx + radius * std::cos(t * M_PI / 180), cy + radius * std::sin(t * M_PI / 180));
    }
    glEnd();
    const double mx = cx + s * radius * std::cos(h * M_PI / 180);
    const double my = cy + s * radius * std::sin(h * M_PI / 180);
    // The marker is black on light colours and white on dark ones.
    glColor3f(l > 0.5f ? 0 : 1, l > 0.5f ? 0 : 1, l > 0.5f ? 0 : 1);
    glBegin(GL_LINE_LOOP);
    glVertex2d(mx - 4, my - 4);
    glVertex2d(mx + 4, my - 4);
    glVertex2d(mx + 4, my + 4);
    glVertex2d(mx - 4, my + 4);
    glEnd();
}

void ColorPickerStripDraw() {
    if (!GraphicsInitFlag) return;
    StripBox = {ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop, true};
    float h, l, s;
    ColorPickerToHls(ColorPickerGetNew(), &h, &l, &s);
    glBegin(GL_QUAD_STRIP);
    // Step 8 falls exactly on lightness 0.5, where the channels' slopes change, so blending
    // between steps stays true to the colour.
    for (int i = 0; i <= 16; i++) {
        const float t = i / 16.0f;
        const int y = StripBox.bottom + int(std::lround(t * (StripBox.top - StripBox.bottom)));
        Colour3(ColorPickerFromHls(h, t, s, 0));
        glVertex2i(StripBox.left, y);
        glVertex2i(StripBox.right + 1, y);
    }
    glEnd();
    const int y = StripBox.bottom + int(std::lround(l * (StripBox.top - StripBox.bottom)));
    glColor3f(l > 0.5f ? 0 : 1, l > 0.5f ? 0 : 1, l > 0.5f ? 0 : 1);
    // Three pixels high, centred on row y; the far edges are exclusive, hence the + 1 and + 2.
    glRecti(StripBox.left, y - 1, StripBox.right + 1, y + 2);
}

// Draws nothing until the brush hook is filled in.
void ColorPickerBrushDraw() {
    if (!GraphicsInitFlag || !ColorPickerBrush.drawBrush) return;
    ColorPickerBrush.drawBrush(nullptr, (ButtonCanvasLeft + ButtonCanvasRight) / 2,
                               (ButtonCanvasBottom + ButtonCanvasTop) / 2);
}
