// The brush editor: the edit image and its operations, brushes made from it, its files, and the
// profile curve with its embedded curve editor.
#include "paint/paintbrushe.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "ip/iponeimg.h"
#include "ip/ipzoom.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "paint/paintbrush.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintpalette.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Both ends are inclusive, so the starting values 0 and -1 describe an area of width 0.
// BrushEditSetArea sets these together with editW and editH. Code that reads the area straight
// into the edit image relies on the two agreeing, so change them only there.
int16_t BrushEditLeft = 0, BrushEditRight = -1, BrushEditBottom = 0, BrushEditTop = -1;
// Zero turns the curve into a brush shape in the edit image; any other value turns it into
// BrushPressureMap instead.
int BrushEditType = 0;
// 0 loads and saves the brush file alone, 1 the curve file alone, and 2 both.
int BrushEditIOType = 2;
int BrushEditChannelEditMode = 0;
Channel* BrushEditChn = nullptr;
ChannelEditorRecord* BrushEditChe = nullptr;
char BrushEditFileName[1024] = "userbrush";
// When set, this replaces the keyboard as the source of held keys for the whole editor.
int (*BrushEditKeyStatus)() = nullptr;

namespace {

constexpr int kPaintErrBrushMemory = 383;
constexpr int kMsgLoadBrush = 129, kMsgSaveBrush = 138, kMsgLoadCurve = 363, kMsgSaveCurve = 364;

// The edit image; its memory stands for the palette image's and never grows past it.
std::vector<unsigned char> editImage;
// Size in pixels at four samples each. The byte count also depends on the depth, so these two
// alone don't tell whether the buffer fits.
int editW = 0, editH = 0;
// paletteCleared lets the first visit alone blank the image. copyFrontToBack is armed after each
// handled press and spent by the first swapping expose. viewUnset holds back all curve drawing
// until the first display.
bool paletteCleared = false, copyFrontToBack = true, viewUnset = true;

int BrushEditKeys() {
    return BrushEditKeyStatus ? BrushEditKeyStatus() : KeyboardCheckStatus();
}
// At 12 bits a level sits in the upper bits of a 16-bit word, which is why levels are shifted by 4
// on the way in and out.
bool Deep() {
    return ClrGetBitPerChnl() == 12;
}
int SampleBytes() {
    return Deep() ? 2 : 1;
}
int Limit() {
    return ClrGetLmt();
}

// The header points into editImage without owning it, so build a new one for each use; one kept
// across BrushEditSetArea could point at released memory.
FrameHeader EditHeader() {
    FrameHeader fh;
    FrameHeaderInit(&fh, editImage.data(), CLR_FMT_RGBA, Deep() ? 12 : 8, editW, editH);
    return fh;
}

// Sample c of pixel (x, y) as stored (8 bits, or the 16-bit word).
unsigned Raw(int x, int y, int c) {
    // Widening y first keeps the whole product in size_t. With a width of 10, sample 3 of pixel
    // (2, 1) is (1 * 10 + 2) * 4 + 3 = 51.
    const size_t i = (size_t(y) * editW + x) * 4 + c;
    if (Deep()) return reinterpret_cast<const uint16_t*>(editImage.data())[i];
    return editImage[i];
}
// Takes a stored value, not a level: a caller with a 12-bit level must shift it first, as SetGrey
// does.
void SetRaw(int x, int y, int c, unsigned v) {
    const size_t i = (size_t(y) * editW + x) * 4 + c;
    if (Deep())
        reinterpret_cast<uint16_t*>(editImage.data())[i] = uint16_t(v);
    else
        editImage[i] = uint8_t(v);
}
// A level on the program's scale stored into red, green and blue.
void SetGrey(int x, int y, unsigned level) {
    // Level 4095 is stored as 65520. The loop stops before sample 3, so alpha keeps its value.
    const unsigned v = Deep() ? level << 4 : level;
    for (int c = 0; c < 3; c++)
        SetRaw(x, y, c, v);
}

// Guards the operations against running before an area has been accepted; the minimum of 3 matches
// the one BrushEditSetArea enforces.
bool HaveImage() {
    return editW >= 3 && editH >= 3 && !editImage.empty();
}

// The edit image resized into an image of the given format and depth.
void ResizeInto(void* pixels, int fmt, int depth, int w, int h) {
    FrameHeader src = EditHeader(), dst;
    FrameHeaderInit(&dst, pixels, fmt, depth, w, h);
    IP_Zoom_Buffer(&src, &dst, 0, VIDEO_NON_INTERLACED_ENUM);
}

// The opposite direction to ResizeInto: the brush is stretched over the whole edit image,
// replacing the picture. A colour format of 0 counts as mono, and any depth but 12 is read as 8
// bits.
void ResizeBrushIntoImage(const BrushRecord& b, const BrushStripItem& item) {
    if (!HaveImage() || !b.pixels) return;
    FrameHeader src, dst = EditHeader();
    FrameHeaderInit(&src, b.pixels, b.colourFormat ? b.colourFormat : CLR_FMT_MONO,
                    b.bitsPerChannel == 12 ? 12 : 8, item.width, item.height);
    IP_Zoom_Buffer(&src, &dst, 0, VIDEO_NON_INTERLACED_ENUM);
}

// The removal hook runs before the change, so it still sees the old value.
void RedrawCursorAround(auto&& change) {
    if (PaintEngineHook.removeCursor) PaintEngineHook.removeCursor();
    change();
}

} // namespace

// A refused area returns 0 before anything is stored, so the previous area and its picture stay in
// use.
int BrushEditSetArea(int left, int right, int bottom, int top) {
    const int w = right - left + 1, h = top - bottom + 1;
    // The depth counts against the limit: 100 by 100 pixels take 40000 bytes at 8 bits and 80000
    // at 12. Two negative sides would give a positive product, which is why each side is also
    // tested on its own.
    const long bytes = long(w) * h * 4 * SampleBytes();
    if (w < 3 || h < 3 || bytes > BRUSH_EDIT_MEMORY) {
        MessageDisplay(PAINT_MSG_REFUSED, w < 3 || h < 3
                                              ? "brush edit area under 3 pixels"
                                              : "brush edit area larger than the palette");
        return 0;
    }
    BrushEditLeft = int16_t(left), BrushEditRight = int16_t(right);
    BrushEditBottom = int16_t(bottom), BrushEditTop = int16_t(top);
    // The image is sized for the depth too: the same area at another depth takes other bytes.
    if (w != editW || h != editH || editImage.size() != size_t(bytes)) {
        // Resizing blanks the picture. Setting an area of the same size and depth, even at another
        // position, keeps it.
        editImage.assign(size_t(bytes), 0);
        editW = w, editH = h;
    }
    return 1;
}

int BrushEditWidth() {
    return editW;
}
int BrushEditHeight() {
    return editH;
}
// The pointer holds until BrushEditSetArea next resizes the image; it is null before the first
// accepted area.
void* BrushEditImagePixels() {
    return editImage.empty() ? nullptr : editImage.data();
}

// Prepares whichever page BrushMenu selects: page 0 loads the "current" palette and falls back to
// "default" if that returns 0, page 1 shows the current brush. The cursor glyph is saved first and
// put back at the end.
void BrushEditInit() {
    const int16_t glyph = CursorCurrent;
    CursorChange(0);
    if (BrushMenu == 0) {
        if (PaintStrokeHook.loadPaletteQuiet) {
            if (!PaintStrokeHook.loadPaletteQuiet("current"))
                PaintStrokeHook.loadPaletteQuiet("default");
        }
    } else if (BrushMenu == 1) {
        // Later visits skip the blanking, so the earlier picture stays when no valid brush is
        // selected to cover it.
        if (!paletteCleared) {
            std::fill(editImage.begin(), editImage.end(), 0);
            paletteCleared = true;
        }
        if (PaintBrush >= 0 && PaintBrush < BrushItemCount)
            ResizeBrushIntoImage(Brushes[PaintBrush], BrushItems[PaintBrush]);
    }
    CursorChange(glyph);
}

// Handles one press in the edit area. Control with a clone medium picks the clone offset, S drags
// the brush size, and anything else paints on the screen and then reads the result back, so the
// screen is the source and editImage the copy.
void BrushEditImage() {
    if (!HaveImage()) return;
    Rect area;
    setRect(&area, BrushEditLeft, BrushEditBottom, BrushEditRight, BrushEditTop);
    PaintScissor(&area);
    const int keys = BrushEditKeys();
    if (keys == BRUSH_KEY_CONTROL &&
        (PaintMedium == PAINT_MEDIUM_CLONE || PaintMedium == PAINT_MEDIUM_RECURSIVE_CLONE)) {
        // The first position is kept before waiting for the second. The offset is first minus
        // second: 120 and then 100 gives a CloneX of 20.
        const short ox = PointerX, oy = PointerY;
        CursorChange(8);
        PointerWaitOff();
        PointerWaitOn();
        CursorChange(1);
        CloneX = int16_t(ox - PointerX), CloneY = int16_t(oy - PointerY);
        PointerWaitOff();
        return;
    }
    if (keys == BRUSH_KEY_S) {
        short last = PointerX;
        while (PointerRead() > 0) {
            if (PointerX == last) continue;
            // One pixel of travel is one unit of size. Since the step is measured from the last
            // position and not from the start, turning back after overshooting takes effect at
            // once: with a maximum of 100, ten pixels too far and one back gives 99.
            const int v = std::clamp(BrushSizeNumeric.value + (PointerX - last),
                                     BrushSizeNumeric.minimum, BrushSizeNumeric.maximum);
            last = PointerX;
            RedrawCursorAround([&] { BrushSizeNumeric.value = v; });
            PaintScissor(&area);
        }
        return;
    }
    CursorOff();
    if (PaintEngineHook.removeCursor) PaintEngineHook.removeCursor();
    if (PaintMenu == PAINT_MENU_RASTER) {
        PaintAreaNow(BrushEditLeft, BrushEditRight, BrushEditBottom, BrushEditTop);
    } else if (PaintMenu == PAINT_MENU_GEOMETRY) {
        if (paintGeometryType == 6 && PaintStrokeHook.graphicsPasteInArea)
            PaintStrokeHook.graphicsPasteInArea(BrushEditLeft, BrushEditRight, BrushEditBottom,
                                                BrushEditTop);
        else
            PaintAreaNow(BrushEditLeft, BrushEditRight, BrushEditBottom, BrushEditTop);
    }
    // The cursor has to be gone before the read below, or its pixels would become part of the
    // brush picture.
    if (PaintEngineHook.removeCursor) PaintEngineHook.removeCursor();
    PaintSetReadBuffer(GL_FRONT);
    p_lrectread(BrushEditLeft, BrushEditBottom, BrushEditRight, BrushEditTop, editImage.data());
    glColorMask(1, 1, 1, 1);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    CursorOn();
}

// Composes what is to be grabbed in the back buffer, reads it into the edit image and then puts
// the back buffer's old contents back. The corners are inclusive and must be in order, x1 <= x2
// and y1 <= y2.
void BrushEditReadRect(int x1, int y1, int x2, int y2, int w, int h) {
    if (!HaveImage()) return;
    glPushAttrib(GL_PIXEL_MODE_BIT | GL_COLOR_BUFFER_BIT);
    // Without a spare buffer the grab still goes ahead, but the back buffer is left holding the
    // composed picture.
    PaintBuffer* saved = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (saved) PaintReadCanvas(GL_BACK, saved, TILE_DUMMY, 1);
    // Red is written from the mask first; the second pass then copies the back buffer onto itself
    // into green and blue alone, so it depends on the first.
    if (MaskMode == PAINT_MASK_DRAW && PaintMaskPBuf) {
        glColorMask(1, 0, 0, 0);
        PaintDisplayCanvas(PaintMaskPBuf, GL_BACK, TILE_DUMMY, 1);
        glColorMask(0, 1, 1, 0);
        kqRewireChnls(6);
        PaintCopyCanvas(GL_BACK, GL_BACK, TILE_DUMMY, 1);
        kqUnwireChnls();
        glColorMask(1, 1, 1, 0);
    } else if (PaintShow && PaintDestinationPBuf) {
        PaintDisplayCanvas(PaintDestinationPBuf, GL_BACK, TILE_DUMMY, 1);
    } else {
        PaintCopyCanvas(GL_FRONT, GL_BACK, TILE_DUMMY, 1);
    }
    PaintSetReadBuffer(GL_BACK);
    // The direct read fills the edit image with w by h pixels, so w and h must be the edit image's
    // own size. Other sizes go through a temporary buffer and are zoomed to fit.
    if (x2 - x1 + 1 == w && y2 - y1 + 1 == h) {
        p_lrectread(x1, y1, x2, y2, editImage.data());
    } else {
        std::vector<unsigned char> grab(size_t(x2 - x1 + 1) * (y2 - y1 + 1) * 4 * SampleBytes());
        p_lrectread(x1, y1, x2, y2, grab.data());
        FrameHeader src, dst = EditHeader();
        FrameHeaderInit(&src, grab.data(), CLR_FMT_RGBA, Deep() ? 12 : 8, x2 - x1 + 1, y2 - y1 + 1);
        IP_Zoom_Buffer(&src, &dst, 0, VIDEO_NON_INTERLACED_ENUM);
    }
    if (saved) {
        PaintDisplayCanvas(saved, GL_BACK, TILE_DUMMY, 1);
        PaintReleaseBuffer(saved);
    }
    glPopAttrib();
}

// Lets the user drag a rectangle on the canvas and makes it the edit image in monochrome. A press
// outside the canvas ends it with nothing changed.
void BrushEditRectGrab() {
    if (!HaveImage()) return;
    PointerWaitOff();
    PointerWaitOn();
    const Rect* c = PaintGetCanvas(TILE_DUMMY, 1);
    if (!c || PointerX < c->x1 || PointerX > c->x2 || PointerY < c->y1 || PointerY > c->y2) return;
    const Rect canvas = *c;
    const bool square = BrushEditKeys() == BRUSH_KEY_P;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(GL_FRONT);
    PaintScissor(&canvas);
    EnterRGBInvert();
    glColorMask(1, 1, 1, 0);
    const int x0 = PointerX, y0 = PointerY;
    int x = x0, y = y0;
    // Drawn with inversion on, so a second call with the same corners erases the first. Each
    // change of x or y must therefore stand between two calls.
    auto outline = [&] {
        glBegin(GL_LINE_LOOP);
        glVertex2i(x0, y0), glVertex2i(x, y0), glVertex2i(x, y), glVertex2i(x0, y);
        glEnd();
        glFlush();
    };
    outline();
    while (PointerRead() > 0) {
        const int px = std::clamp<int>(PointerX, canvas.x1, canvas.x2);
        const int py = std::clamp<int>(PointerY, canvas.y1, canvas.y2);
        PointerX = short(px), PointerY = short(py);
        int nx = px, ny = py;
        // The horizontal distance sets the side, and the pointer's vertical position only chooses
        // up or down. From (100, 50) to (140, 60) the side is 40 and ny is 90; if the canvas ends
        // at 80, ny becomes 80 and nx shrinks to 130, keeping it square.
        if (square) {
            const int a = std::abs(px - x0);
            const int sign = x0 < px ? 1 : -1;
            ny = y0 < py ? y0 + a : y0 - a;
            if (ny > canvas.y2)
                ny = canvas.y2, nx = x0 + sign * (canvas.y2 - y0);
            else if (ny < canvas.y1)
                ny = canvas.y1, nx = x0 + sign * (y0 - canvas.y1);
        }
        if (nx == x && ny == y) continue;
        outline();
        x = nx, y = ny;
        outline();
    }
    // Erases the last outline before the canvas is read, since the grab may copy from the front
    // buffer.
    outline();
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_LOGIC_OP);
    // The drag can run in any direction, so the corners are sorted here. Passing editW and editH
    // fits the selection to the whole edit image, whatever its proportions.
    BrushEditReadRect(std::min(x0, x), std::min(y0, y), std::min(std::max(x0, x), int(canvas.x2)),
                      std::min(std::max(y0, y), int(canvas.y2)), editW, editH);
    BrushEditMono();
    glPopAttrib();
}

// Source and destination are the same header, so the conversion is done in place.
void BrushEditMono() {
    if (!HaveImage()) return;
    const FrameHeader fh = EditHeader();
    IP_Monochrome_BufferFH(&fh, &fh);
}

void BrushEditInvert() {
    if (!HaveImage()) return;
    // Stored values are inverted, not levels. The full 12-bit level 65520 becomes 15, which reads
    // back as level 0 once shifted.
    const unsigned full = Deep() ? 65535 : 255;
    for (int y = 0; y < editH; y++)
        for (int x = 0; x < editW; x++)
            for (int c = 0; c < 3; c++)
                SetRaw(x, y, c, full - Raw(x, y, c));
}

void BrushEditBlur() {
    // An image without an interior in a direction has nothing to blur there: it stays as it is
    // rather than be read outside.
    if (!HaveImage()) return;
    const int w = editW, h = editH;
    const int shift = Deep() ? 4 : 0;
    // Results collect in a separate buffer because each pixel needs its neighbours' values from
    // before the blur.
    std::vector<unsigned> out(size_t(w) * h * 4, 0);
    auto level = [&](int x, int y, int c) { return Raw(x, y, c) >> shift; };
    auto box = [&](int x0, int x1, int y0, int y1, int c) {
        unsigned s = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                s += level(x, y, c);
        return s;
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // At a border the box shrinks instead of reaching outside, and the sum is divided by
            // the pixels really used. A corner with levels 10, 20, 30 and 41 gives 101 / 4, cut to
            // 25.
            const bool left = x == 0, right = x == w - 1, bottom = y == 0, top = y == h - 1;
            const int x0 = left ? 0 : x - 1, x1 = right ? w - 1 : x + 1;
            const int y0 = bottom ? 0 : y - 1, y1 = top ? h - 1 : y + 1;
            const int n = (x1 - x0 + 1) * (y1 - y0 + 1); // 9, 6 or 4
            for (int c = 0; c < 3; c++)
                out[(size_t(y) * w + x) * 4 + c] = (box(x0, x1, y0, y1, c) / unsigned(n)) << shift;
        }
    // Copies all four samples. Only three were computed, so alpha is written as 0.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 4; c++)
                SetRaw(x, y, c, out[(size_t(y) * w + x) * 4 + c]);
}

// Gives 0 without a channel. The channel's own clipping keeps values within 0 to 1, which the
// callers count on when they scale to a level.
float BrushEditCurve(float f) {
    return BrushEditChn ? ChGetInterpolatedValue(BrushEditChn, f) : 0.0f;
}

// Follows the rising half of a bell curve: d = 0 maps to t = -3.5 and d = w / 2 to its top at t =
// 0. With a peak of 255 that is 1 at the centre and 254 at half the width; beyond that it returns
// the peak itself.
int BrushEditGaussianProfile(int d, float w, int peak) {
    if (double(d) > double(w) * 0.5) return peak;
    const float t = float(double(d) * 7.0 / double(w) - 3.5);
    const float e = expf(float(-double(t) * double(t) * 0.5));
    const float g = float(double(e) * 0.3989422804014327);
    return int(float(double(g) * 2.5 * double(peak)) + 0.5f);
}

// P builds a round Gaussian brush whatever BrushEditType says. Otherwise the type decides between
// filling the pressure map and turning the curve about the centre of the edit image.
void BrushEditMakeBrushKeys(int keys) {
    const int limit = Limit();
    if (keys == BRUSH_KEY_P) {
        if (!HaveImage()) return;
        // Only the curve's right end matters here; it sets how far the brush falls off. With a
        // limit of 255 and a peak of 200, the area outside the circle ends at 55.
        const int peak = int(BrushEditCurve(1.0f) * float(limit));
        for (int i = 0; i < editH; i++)
            for (int j = 0; j < editW; j++) {
                const int dx = std::abs(j - editW / 2), dy = std::abs(i - editH / 2);
                const int d = int(sqrtf(float(dx * dx + dy * dy)));
                // The profile grows outwards, so subtracting it makes the centre the brightest.
                const int v = limit - BrushEditGaussianProfile(d, float(editW), peak);
                SetGrey(j, i, unsigned(std::max(v, 0)));
            }
        return;
    }
    if (BrushEditType != 0) {
        float f = 0.0f;
        // Samples the curve at 101 points from 0 to about 1 and keeps each as 0 to 255 in the top
        // byte; a value of 0.5 becomes 127 << 24.
        for (int k = 0; k <= 100; k++) {
            BrushPressureMap[k] = unsigned(BrushEditCurve(f) * 255.0f) << 24;
            f += 0.01f;
        }
        return;
    }
    if (!HaveImage()) return;
    std::vector<uint16_t> table(size_t(limit) + 1);
    float f = 1.0f;
    const float step = float(1.0 / limit);
    // The table runs backwards along the curve: entry 0, the centre of the brush, takes the value
    // at 1, and the last entry, the rim, the value at 0.
    for (int k = 0; k <= limit; k++) {
        table[size_t(k)] = uint16_t(BrushEditCurve(f) * float(limit));
        f -= step;
    }
    // Scales distance so that half the width reaches the end of the table. With a width of 100 and
    // a limit of 255 the factor is 5.1, so 10 pixels out uses entry 51, the curve at 0.8.
    const float s = float(limit) / float(editW * 0.5);
    const int hw = editW / 2, hh = editH / 2;
    const bool rough = keys == BRUSH_KEY_R;
    for (int i = 0; i <= hh + 1 && i < editH; i++)
        for (int j = 0; j <= hw; j++) {
            // The extra 1 keeps the distance above zero, so the middle pixel lies one step out
            // each way.
            const int dx = hw + 1 - j, dy = hh + 1 - i;
            float d = sqrtf(float(dx * dx + dy * dy)) * s;
            if (rough) d += float((PaintFrand() - 0.5) * 30.0);
            // Noise can push the index below 0, and corners lie past the rim: at 100 by 100 the
            // first pixel gives about 367 against a limit of 255. Both cases take the nearest
            // table end.
            const int k = int(d);
            const unsigned v = k < 0       ? table[0]
                               : k > limit ? table[size_t(limit)]
                                           : table[size_t(k)];
            SetGrey(j, i, v);
            // Only the left half is computed. With an even width the last step writes both middle
            // columns, so they match.
            SetGrey(editW - 1 - j, i, v);
        }
    // Copies the lower rows to the top in reverse order, overwriting any computed above the
    // middle. Rough noise is therefore mirrored too, and the brush stays symmetrical.
    for (int i = 0; i < hh; i++)
        std::memcpy(&editImage[size_t(editH - 1 - i) * editW * 4 * SampleBytes()],
                    &editImage[size_t(i) * editW * 4 * SampleBytes()],
                    size_t(editW) * 4 * SampleBytes());
}

void BrushEditMakeBrush() {
    BrushEditMakeBrushKeys(BrushEditKeys());
}

// Replaces the current brush's pixels and strip icon with the edit image, which is itself turned
// monochrome on the way.
void BrushEditUpdate() {
    if (!HaveImage() || PaintBrush < 0 || PaintBrush >= BrushItemCount) return;
    BrushEditMono();
    const int n = BRUSH_EDIT_NEW_SIZE;
    BrushRecord& b = Brushes[PaintBrush];
    BrushStripItem& item = BrushItems[PaintBrush];
    auto* icon = static_cast<unsigned char*>(p_malloc(size_t(n) * n));
    if (!icon) Error(kPaintErrBrushMemory);
    // The record and the strip may share one block. This must be tested before either is released,
    // or the same memory would be freed twice.
    const bool shared = b.pixels == item.icon;
    if (b.bitsPerChannel == 8) {
        if (!shared) p_free(&b.pixels);
        p_free(&item.icon);
        b.pixels = icon;
    } else {
        p_free(&b.pixels);
        if (!shared) p_free(&item.icon);
        b.pixels = p_malloc(size_t(n) * n * 2);
        if (!b.pixels) {
            p_free(&icon);
            // The old icon has been released by now, either by itself or as the shared pixels, so
            // the strip must not keep pointing at it.
            item.icon = nullptr;
            Error(kPaintErrBrushMemory);
        }
    }
    item.icon = icon;
    item.width = item.height = int16_t(n);
    item.format = GL_LUMINANCE;
    item.flag = 0;
    b.size = int16_t(n);
    if (!b.colourFormat) b.colourFormat = CLR_FMT_MONO;
    ResizeInto(b.pixels, b.colourFormat, b.bitsPerChannel == 12 ? 12 : 8, n, n);
    // At 8 bits the icon and the pixels are the same block, already filled by the call above; at
    // other depths the strip needs its own 8-bit copy.
    if (b.bitsPerChannel != 8) ResizeInto(item.icon, CLR_FMT_MONO, 8, n, n);
    InitBrush();
}

// Appends a brush made from the edit image and selects it. The settings are fixed starting values,
// except the pressure map, which comes from the brush selected until now or stays zero if there is
// none.
void BrushEditNew() {
    if (!HaveImage()) return;
    BrushEditMono();
    const int n = BRUSH_EDIT_NEW_SIZE;
    const int slot = BrushItemCount;
    // Space is reserved before any reference into the arrays is taken, so the references below
    // belong to the arrays as they stand after growing.
    if (!PaintReserveBrushes(slot + 1)) Error(kPaintErrBrushMemory);
    BrushRecord& b = Brushes[slot];
    std::memset(&b, 0, sizeof b);
    if (PaintBrush >= 0 && PaintBrush < BrushItemCount)
        std::memcpy(b.pressureMap, Brushes[PaintBrush].pressureMap, sizeof b.pressureMap);
    b.type = 0;
    b.size = int16_t(n);
    b.sizeSource = 1, b.sizeValue = 100;
    b.rateSource = 1, b.rateValue = 90;
    b.pressureSource = 2, b.pressureValue = 100;
    b.jitterSource = 0, b.jitterValue = 100;
    b.directionSource = 3, b.directionValue = 100;
    b.rollSource = 0, b.rollValue = 100;
    b.colourSource = 7, b.colourValue = 100;
    // The noise fields take the start-up values of their source and numeric too.
    b.noiseSource = PAINT_SOURCE_OFF, b.noiseValue = 100;
    b.colourFormat = CLR_FMT_MONO;
    b.bitsPerChannel = Deep() ? 12 : 8;
    b.pixels = p_malloc(size_t(n) * n * (Deep() ? 2 : 1));
    if (!b.pixels) Error(kPaintErrBrushMemory);
    BrushStripItem& item = BrushItems[slot];
    std::memset(&item, 0, sizeof item);
    item.label = p_strdup("userbrush");
    item.width = item.height = int16_t(n);
    item.format = GL_LUMINANCE;
    item.flag = 0;
    ResizeInto(b.pixels, CLR_FMT_MONO, b.bitsPerChannel, n, n);
    // At 8 bits the strip borrows the brush's pixels, the sharing that BrushEditUpdate checks for
    // before it frees anything.
    if (!Deep()) {
        item.icon = static_cast<unsigned char*>(b.pixels);
    } else {
        item.icon = static_cast<unsigned char*>(p_malloc(size_t(n) * n));
        if (!item.icon) {
            p_free(&b.pixels);
            Error(kPaintErrBrushMemory);
        }
        ResizeInto(item.icon, CLR_FMT_MONO, 8, n, n);
    }
    // The count goes up only when the slot is complete, so a failed allocation above doesn't add a
    // half-filled brush to the list.
    BrushItemCount = int16_t(slot + 1);
    PaintBrush = int16_t(slot);
    InitBrush();
}

// Reads the brush over the current one and shows it in the edit image, then reads the curve. An
// unreadable brush returns at once without trying the curve; an unreadable curve also returns 0,
// but the brush stays loaded.
int BrushEditLoad(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    int loaded = 1;
    if (BrushEditIOType == 0 || BrushEditIOType == 2) {
        LibraryMakePath(PaintBrushDirectory, "brush", name, path);
        MessageDoing(kMsgLoadBrush, path);
        int bytes = 0;
        if (!PaintReadBrush(path, PaintBrush, &bytes)) return 0;
        if (PaintBrush >= 0 && PaintBrush < BrushItemCount)
            ResizeBrushIntoImage(Brushes[PaintBrush], BrushItems[PaintBrush]);
        InitBrush();
    }
    if ((BrushEditIOType == 1 || BrushEditIOType == 2) && BrushEditChn) {
        LibraryMakePath(PaintBrushDirectory, "dve", name, path);
        MessageDoing(kMsgLoadCurve, path);
        // A curve file that cannot be read leaves the curve as it was.
        Channel* probe = ChCopy(BrushEditChn);
        if (probe && ChReadAscii(path, probe)) {
            // The contents are copied into the existing channel instead of swapping the pointer,
            // because the curve editor holds that same channel.
            ChCopyInnars(probe, BrushEditChn);
        } else {
            MessageDisplay(PAINT_MSG_REFUSED, "brush curve file unreadable");
            loaded = 0;
        }
        ChDispose(&probe);
    }
    return loaded;
}

// Brings the current brush up to date from the edit image before writing it, so saving also
// changes the brush in memory. A declined overwrite returns 0 and skips the curve as well.
int BrushEditSave(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    if (BrushEditIOType == 0 || BrushEditIOType == 2) {
        LibraryMakePath(PaintBrushDirectory, "brush", name, path);
        if (!LibraryCheckOverwrite(path)) return 0;
        MessageDoing(kMsgSaveBrush, path);
        // Fills the pressure map from the curve. Passing 0 keeps keys held during the save from
        // choosing another shape.
        if (BrushEditType != 0) BrushEditMakeBrushKeys(0);
        BrushEditUpdate();
        if (PaintBrush >= 0 && PaintBrush < BrushItemCount) {
            if (BrushEditType != 0)
                std::memcpy(Brushes[PaintBrush].pressureMap, BrushPressureMap,
                            sizeof BrushPressureMap);
            PaintWriteBrush(path, PaintBrush);
            LibrarySetPermissions(path);
            if (PaintStrokeHook.saveImageProxy) {
                const Rect zero = {0, 0, 0, 0};
                PaintStrokeHook.saveImageProxy(
                    Brushes[PaintBrush].pixels, Brushes[PaintBrush].colourFormat,
                    Brushes[PaintBrush].bitsPerChannel, BrushItems[PaintBrush].width,
                    BrushItems[PaintBrush].height, &zero, path);
            }
        }
    }
    if ((BrushEditIOType == 1 || BrushEditIOType == 2) && BrushEditChn) {
        LibraryMakePath(PaintBrushDirectory, "dve", name, path);
        MessageDoing(kMsgSaveCurve, path);
        ChSaveAscii(path, BrushEditChn);
        LibrarySetPermissions(path);
    }
    return 1;
}

// ---- The curve ----

namespace {

void PointerForEditor(int* x, int* y, int* pressure) {
    PointerGet(x, y, pressure);
}

// The curve editor's redraw callback. A rebuild of 1 also remakes the brush from the curve and
// writes it to the edit area, so the brush follows the curve while it is being changed.
void CurveExpose(ChannelEditorRecord* editor, int swap, int rebuild) {
    // Nothing is drawn before the editor has its place on the page (first display) nor while
    // the brush editor is closed: the editor's own set-up calls this too.
    if (viewUnset || BrushMenu != 1) return;
    CeDraw(editor);
    if (rebuild == 1 && HaveImage()) {
        BrushEditMakeBrush();
        glColorMask(1, 1, 1, 1);
        Rect area;
        setRect(&area, BrushEditLeft, BrushEditBottom, BrushEditRight, BrushEditTop);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        p_lrectwrite(&area, editImage.data());
        glDisable(GL_BLEND);
    }
    if (swap) {
        if (copyFrontToBack) {
            // Clearing the flag here limits the full-screen copy to once per press, however many
            // exposes follow.
            copyFrontToBack = false;
            glColorMask(1, 1, 1, 1);
            PaintSetReadBuffer(GL_FRONT);
            PaintSetDrawBuffer(GL_BACK);
            kqCopyPixels(0, 0, GraphicsMaxX, GraphicsMaxY, 0, 0, GL_COLOR);
        }
    }
}

} // namespace

// Each value is set before the key that records it. The result rises from 0 at frame 0 to 1 at
// frame 1, which makes a brush that is full at the centre and fades to nothing at the rim.
void BrushEditChannelSetDefault() {
    if (!BrushEditChn) return;
    ChClear(BrushEditChn);
    ChSetValue(BrushEditChn, 0.0f);
    ChKey(BrushEditChn, 0.0f, 1);
    ChSetValue(BrushEditChn, 1.0f);
    ChKey(BrushEditChn, 1.0f, 1);
}

// Can be called repeatedly: the channel and the editor are each created only if absent. If the
// editor can't be allocated, the channel remains usable and a later call tries again.
void BrushEditChannelInit() {
    if (!BrushEditChn) {
        BrushEditChn = ChAllocate("BrushEdit");
        // Both ranges are limited to 0 to 1 before the first keys are set. The brush code samples
        // the curve over that span and scales its values straight to levels.
        ChSetValueClipping(BrushEditChn, 1, 0.0f, 1.0f);
        ChSetFrameClipping(BrushEditChn, 1, 0.0f, 1.0f);
        ChSetInterpType(BrushEditChn, CH_INTERP_HERMITE);
        BrushEditChannelSetDefault();
    }
    if (!BrushEditChe) {
        BrushEditChe = CeAllocate();
        if (!BrushEditChe) return;
        CeSetPointerFunction(BrushEditChe, PointerForEditor);
        CeSetExposeCallback(BrushEditChe, CurveExpose, nullptr);
        CeSetPrefFlag(BrushEditChe, 1, 0);
        CeSetPrefFlag(BrushEditChe, 2, 0);
        CeSetPrefFlag(BrushEditChe, 3, 2);
        CeSetPrefFlag(BrushEditChe, 4, 0);
        CeSetCurrentFrame(BrushEditChe, 0);
        if (ChCanvasRecord* c = CeGetSplineCanvas(BrushEditChe)) {
            CcSetClipping(c, 1, 0.0f, 1.0f, 0.0f, 1.0f);
            CcSetXGridStep(c, 0.01f);
            CcSetYGridStep(c, 0.01f);
            CcTogglePrefFlag(c, 2);
        }
        CeAddChannel(BrushEditChe, BrushEditChn);
        CeSelectChannel(BrushEditChe, BrushEditChn);
        CeSetCurrentChannel(BrushEditChe, BrushEditChn);
        CeSetEditMode(BrushEditChe, BrushEditChannelEditMode);
        // Puts the current frame far to the left of the view, which starts at -0.1.
        CeSetCurrentFrame(BrushEditChe, -10);
    }
}

// The curve has to be reset first, since the brush is computed from it.
void BrushEditChannelReset() {
    BrushEditChannelSetDefault();
    BrushEditMakeBrush();
    if (BrushEditChe) CeDraw(BrushEditChe);
}

void BrushEditChannelPlace(int left, int right, int bottom, int top) {
    if (BrushEditChe) CeSetViewport(BrushEditChe, left, right, bottom, top);
}

void BrushEditChannelDisplay() {
    if (!BrushEditChe) return;
    // The first display sets a view with a margin of 0.1 around the unit square. The flag must be
    // cleared before CurveExpose is called, which otherwise returns without drawing.
    if (viewUnset) {
        CeSetOrtho(BrushEditChe, -0.1f, 1.1f, -0.1f, 1.1f);
        viewUnset = false;
    }
    CurveExpose(BrushEditChe, 0, 0);
}

void BrushEditChannelHandler() {
    if (!BrushEditChe) return;
    CeHandlePointerPress(BrushEditChe);
    // Armed again after the press has been handled, so the first swap of the next press copies the
    // screen afresh.
    copyFrontToBack = true;
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);
    PaintScissorCanvas(TILE_DUMMY, 1);
    glColorMask(1, 1, 1, 1);
    Rect area;
    setRect(&area, BrushEditLeft, BrushEditBottom, BrushEditRight, BrushEditTop);
    // Brings the back buffer into line with the brush picture drawn in front during the press. The
    // attribute push and pop keep the scissor and colour mask changes local.
    PaintCopyPixels(GL_FRONT, GL_BACK, &area);
    glPopAttrib();
}

void BrushEditChannelHandlerGhost() {
    if (!BrushEditChe) return;
    static const struct {
        int key, mode;
    } modes[] = {{BRUSH_KEY_A, 1}, {BRUSH_KEY_B, 4}, {BRUSH_KEY_D, 2},
                 {BRUSH_KEY_M, 0}, {BRUSH_KEY_S, 3}, {BRUSH_KEY_U, 5}};
    const int keys = BrushEditKeys();
    // The held keys must equal one entry exactly; combinations change nothing. The editor is told
    // only when the mode really differs.
    for (const auto& m : modes)
        if (keys == m.key && BrushEditChannelEditMode != m.mode) {
            BrushEditChannelEditMode = m.mode;
            CeSetEditMode(BrushEditChe, m.mode);
        }
    // The mode is asked of the editor and not taken from the variable, as the cursor choice also
    // covers 9 and 10, which the key table doesn't set. Modes 3, 4 and 5 get -1.
    const int mode = CeGetEditMode(BrushEditChe);
    CursorChange(mode == 0    ? 20
                 : mode == 1  ? 18
                 : mode == 2  ? 19
                 : mode == 9  ? 14
                 : mode == 10 ? 15
                              : -1);
}

// Passes on a mode stored in BrushEditChannelEditMode from elsewhere. Before the editor exists
// this does nothing, and BrushEditChannelInit applies the stored mode later.
void BrushEditSetChannelEditMode() {
    if (BrushEditChe) CeSetEditMode(BrushEditChe, BrushEditChannelEditMode);
}
