// The viewer engine; see viewer.h.
#undef NDEBUG
#include "display/viewer.h"

#include "display/displayhooks.h"
#include "display/glformats.h"
#include "display/kqgl.h"
#include "display/matrix.h"
#include "display/pixtransfer.h"

#include <GL/gl.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The aspect stretches the horizontal factor only: zoom 2 with aspect 1.5 gives 3 by 2.
void Factors(const VuRecord* vu, float* sx, float* sy) {
    *sy = vu->appliedZoom;
    *sx = vu->anamorphic ? vu->appliedZoom * vu->aspect : vu->appliedZoom;
}

bool Whole(float f) {
    return f == std::trunc(f);
}

// Derives the visible flag, the clip rectangles and both matrices from image, window, zoom, pan
// and viewport. Setters that change one of these inputs must end here, or drawing and coordinate
// conversion would use old values. The image must not be empty, since its size is a divisor below.
void RecomputeVu(VuRecord* vu) {
    float sx, sy;
    Factors(vu, &sx, &sy);
    float cx = vu->zoomCenterX, cy = vu->zoomCenterY;
    RectF fi, fw;
    convertRectToFloat(&vu->image, &fi);
    convertRectToFloat(&vu->window, &fw);
    RectF mapped;
    // Pan is added before scaling, so it counts in image pixels: a pan of 10 at zoom 2 moves the
    // picture 20 screen pixels. Without pan, the zoom centre stays where it is.
    mapped.x1 = ((fi.x1 + vu->xPan) - cx) * sx + cx;
    mapped.y1 = ((fi.y1 + vu->yPan) - cy) * sy + cy;
    mapped.x2 = mapped.x1 + (fi.x2 - fi.x1) * sx;
    mapped.y2 = mapped.y1 + (fi.y2 - fi.y1) * sy;
    RectF c = mapped;
    // When nothing overlaps, the clip rectangles are still worked out, but from the unclipped
    // image. Check visible before transferring pixels with them.
    vu->visible = isOverlapRectF(&c, &fw);
    if (vu->visible) clipRectF(&c, &fw);
    RectF back;
    // The same mapping run backwards, which takes the clipped screen part back to image pixels.
    back.x1 = (c.x1 - cx) / sx + cx - vu->xPan;
    back.y1 = (c.y1 - cy) / sy + cy - vu->yPan;
    back.x2 = back.x1 + (c.x2 - c.x1) / sx;
    back.y2 = back.y1 + (c.y2 - c.y1) / sy;
    convertRectToInt(&mapped, &vu->imageOnScreen);
    convertRectToInt(&c, &vu->clipScreen);
    convertRectToInt(&back, &vu->clipImage);
    // The clip image covers the clip screen at the current factors.
    Rect& ci = vu->clipImage;
    // Rounded up so that a partly shown pixel counts: 101 screen pixels at factor 2 need 51 image
    // pixels. That can pass the image edge, so the result is clipped to the image afterwards.
    ci.x2 = static_cast<int>(ci.x1 + std::ceil(getRectWidth(&vu->clipScreen) / sx) - 1.0f);
    ci.y2 = static_cast<int>(ci.y1 + std::ceil(getRectHeight(&vu->clipScreen) / sy) - 1.0f);
    clipRect(&ci, &vu->image);

    // Measured from the rounded screen rectangle, so the matrix follows the whole pixels actually
    // covered and not the ideal factor.
    float ax = static_cast<float>(getRectWidth(&vu->imageOnScreen)) / getRectWidth(&vu->image);
    float ay = static_cast<float>(getRectHeight(&vu->imageOnScreen)) / getRectHeight(&vu->image);
    float px = (vu->imageOnScreen.x1 - cx) / sx + cx;
    float py = (vu->imageOnScreen.y1 - cy) / sy + cy;
    float n0x, n0y, n1x, n1y, n2x, n2y;
    viewport_to_normalized_v2d(static_cast<float>(vu->image.x1), static_cast<float>(vu->image.y1),
                               vu->viewport, &n0x, &n0y);
    viewport_to_normalized_v2d(px, py, vu->viewport, &n1x, &n1y);
    viewport_to_normalized_v2d(cx, cy, vu->viewport, &n2x, &n2y);
    float kx = vu->viewportExact ? vu->viewportScaleX : 1;
    float ky = vu->viewportExact ? vu->viewportScaleY : 1;
    // Elements are in GL's column order: 0 and 5 scale, 12 and 13 shift, and the rest must be zero
    // apart from the ones at 10 and 15.
    std::memset(vu->correction, 0, sizeof vu->correction);
    vu->correction[0] = ax * kx;
    vu->correction[5] = ay * ky;
    vu->correction[10] = 1;
    vu->correction[15] = 1;
    vu->correction[12] = ax * (n1x - n0x) + n2x;
    vu->correction[13] = ay * (n1y - n0y) + n2y;
    mh3d_mul(vu->combined, vu->projection, vu->correction);
}

// The visible part of the image moved into the frame buffer.
Rect SourceRect(const VuRecord* vu, const FrameHeader* fh) {
    // The clip image is in viewer coordinates, the frame in its own. With the image placed at 280
    // and the frame starting at 0, a clip from 300 reads from column 20.
    Rect r;
    translateRect(&vu->clipImage, &r, fh->active.x1 - vu->image.x1, fh->active.y1 - vu->image.y1);
    return r;
}

void GlWrite(const VuRecord* vu, const FrameHeader* fh, float sx, float sy) {
    Rect src = SourceRect(vu, fh);
    Rect dst;
    // The target has the unzoomed size of the source, because glPixelZoom does the enlarging from
    // the lower left corner on.
    setRect(&dst, vu->clipScreen.x1, vu->clipScreen.y1,
            vu->clipScreen.x1 + getRectWidth(&vu->clipImage) - 1,
            vu->clipScreen.y1 + getRectHeight(&vu->clipImage) - 1);
    glPixelZoom(sx, sy);
    lrectwriteFH(fh, &src, &dst);
    // Pixel zoom is lasting GL state, so it goes back to 1 or later transfers would be scaled too.
    glPixelZoom(1, 1);
}

// False when the work buffer cannot hold one zoomed row.
bool SoftwareWrite(const VuRecord* vu, const FrameHeader* fh, float sx, float sy) {
    int dw = static_cast<int>(getRectWidth(&vu->clipImage) * sx + 0.5f);
    int dh = static_cast<int>(getRectHeight(&vu->clipImage) * sy + 0.5f);
    // Nothing has been drawn at this point, so the caller can still fall back to GlWrite.
    if (dw <= 0 || dh <= 0 || !vu->workBuffer) return false;
    // Works on a copy of the header, so narrowing the active area leaves the caller's frame as it
    // was.
    FrameHeader src = *fh;
    src.active = SourceRect(vu, fh);
    FrameHeader work;
    FrameHeaderInit(&work, vu->workBuffer, fh->fmt, fh->depth, dw, dh);
    // Counts the zoomed rows that fit the work buffer. If all fit, one resampling call does the
    // whole picture; otherwise a single row is resampled and drawn at a time.
    int maxlines = vu->workBufferSize / work.rowInc;
    if (maxlines <= 0) return false;
    const Rect& cs = vu->clipScreen;
    if (maxlines >= dh) {
        displayHooks.zoomBuffer(&src, &work, 0, 3);
        // The zoomed picture can be larger than the clip screen, as 51 image pixels at factor 2
        // make 102 for a clip of 101. Only the part that fits is sent.
        setRect(&work.active, 0, 0, getRectWidth(&cs) - 1, getRectHeight(&cs) - 1);
        lrectwriteFH(&work, &work.active, &cs);
        return true;
    }
    FrameHeaderInit(&work, vu->workBuffer, fh->fmt, fh->depth, dw, 1);
    Rect visible = src.active;
    for (int i = 0; i < getRectHeight(&cs); i++) {
        // Goes from screen row back to source row, rounding to the nearest. At factor 2, screen
        // rows 0, 1, 2, 3 take source rows 0, 1, 1, 2.
        float q = i / sy;
        int y = visible.y1 + static_cast<int>(static_cast<double>(q) + 0.5);
        // The rounding can reach the row above the visible part; never beyond the frame.
        if (y > fh->active.y2) y = fh->active.y2;
        setRect(&src.active, visible.x1, y, visible.x2, y);
        displayHooks.zoomBuffer(&src, &work, 0, 3);
        Rect row, image;
        setRect(&row, cs.x1, cs.y1 + i, cs.x2, cs.y1 + i);
        setRect(&image, 0, 0, getRectWidth(&cs) - 1, 0);
        lrectwriteFH(&work, &image, &row);
    }
    return true;
}

// A forced zoom path wins over the raster mode, so the depth check below applies only when the
// choice is left to the mode.
bool WantsSoftware(const VuRecord* vu, const FrameHeader* fh) {
    if (vu->zoomPath == VU_ZOOM_GL) return false;
    if (vu->zoomPath == VU_ZOOM_SOFTWARE) return true;
    float sx, sy;
    Factors(vu, &sx, &sy);
    switch (vu->rasterMode) {
    case 0:
        assert(fh->depth == CLR_8_BITS && "fh->depth == CLR_8_BITS");
        // Any fractional factor asks for software here, reductions included: 0.5 does.
        return !(Whole(sx) && Whole(sy));
    case 1:
        // Only fractional enlargements ask for software; a reduction goes to GL. The applied zoom
        // is whole from 1 upwards, so a fraction above 1 comes from the aspect, as in 2 * 1.25 =
        // 2.5.
        return (sx > 1 && !Whole(sx)) || (sy > 1 && !Whole(sy));
    default:
        return false;
    }
}

// Where a frame goes in the viewer: the area meant for it, or, for a frame of another size than
// that area (a proxy where a full frame was expected, or the reverse), the frame's own size
// centred on it, so that no pixel is read or written beyond the frame's own.
Rect Placed(const Rect* rect, const FrameHeader* fh) {
    Rect placed = *rect;
    // A frame of 720 by 486 meant for an area of 1440 by 972 keeps its size and sits in the middle
    // of that area.
    if (!isRectSameSize(rect, &fh->active)) centerRect(&fh->active, &placed, rect);
    return placed;
}

// Tested before a frame's size can become the viewer's image, because RecomputeVu divides by that
// size.
bool IsEmpty(const FrameHeader* fh) {
    return getRectWidth(&fh->active) <= 0 || getRectHeight(&fh->active) <= 0;
}

// The rectangle of the no-zoom transfers: source and target, false when nothing is left.
bool NoZoomRegions(VuRecord* vu, const Rect* rect, const FrameHeader* fh, int dx, int dy, Rect* src,
                   Rect* target) {
    if (IsEmpty(fh)) return false;
    // This stays the viewer's image after the call, so later coordinate conversions refer to this
    // frame.
    vu->image = Placed(rect, fh);
    RecomputeVu(vu);
    if (!VuGetNoZoomArea(vu, target)) return false;
    // The offset moves the source one way so that the picture appears moved the other way.
    // Clipping to the image then trims source and target together, and only after that is the
    // source made relative to the image corner.
    translateRect(&vu->clipImage, src, -dx, -dy);
    if (!clip3Rect(src, target, &vu->image)) return false;
    translateRect(src, src, -vu->image.x1, -vu->image.y1);
    return true;
}

uint16_t Channel(const unsigned char* p, int index) {
    int bits = ClrGetBitPerChnl();
    if (bits == 8) return p[index];
    uint16_t v;
    // Copied bytewise, so the pointer need not be aligned for 16-bit access.
    std::memcpy(&v, p + 2 * index, 2);
    // A 12-bit value sits in the upper bits of its 16-bit word; the shift brings it to 0..4095, so
    // 0xFFF0 becomes 4095.
    return bits == 12 ? static_cast<uint16_t>(v >> 4) : v;
}

} // namespace

// Returns null when memory runs out; otherwise the caller owns the record and ends it with
// VuClose. The parentheses after VuRecord clear the fields not set below, so pan starts at zero
// and there is no work buffer.
VuRecord* VuOpen(const Rect* window) {
    auto* vu = new (std::nothrow) VuRecord();
    if (!vu) return nullptr;
    vu->zoom = vu->appliedZoom = vu->savedZoom = 1;
    vu->image = vu->window = *window;
    vu->zoomCenterX = (window->x1 + window->x2) * 0.5f;
    vu->zoomCenterY = (window->y1 + window->y2) * 0.5f;
    // The viewport holds both x values first and then both y values, unlike a Rect.
    vu->viewport[0] = static_cast<float>(window->x1);
    vu->viewport[1] = static_cast<float>(window->x2);
    vu->viewport[2] = static_cast<float>(window->y1);
    vu->viewport[3] = static_cast<float>(window->y2);
    vu->viewportScaleX = vu->viewportScaleY = 1;
    vu->aspect = 1.0f;
    for (int i = 0; i < 16; i++)
        vu->correction[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    // The half pixels put whole coordinates at pixel centres: a window from 0 to 719 spans -0.5 to
    // 719.5, exactly 720 units.
    mh3d_gl_ortho2(window->x1 - 0.5f, window->x2 + 0.5f, window->y1 - 0.5f, window->y2 + 0.5f,
                   vu->projection);
    RecomputeVu(vu);
    return vu;
}

// Accepts null, as delete does. The work buffer is not released here; it remains the caller's.
void VuClose(VuRecord* vu) {
    delete vu;
}

void VuSetProjection(VuRecord* vu, const float m[16]) {
    std::memcpy(vu->projection, m, sizeof vu->projection);
    RecomputeVu(vu);
}

void VuGetProjection(const VuRecord* vu, float m[16]) {
    std::memcpy(m, vu->projection, sizeof vu->projection);
}

void VuGetCorrection(const VuRecord* vu, float m[16]) {
    std::memcpy(m, vu->correction, sizeof vu->correction);
}

void VuGetPCMatrix(const VuRecord* vu, float m[16]) {
    std::memcpy(m, vu->combined, sizeof vu->combined);
}

// Replaces whichever GL matrix is current, so choose the matrix mode first.
void VuLoadMatrix(const VuRecord* vu) {
    glLoadMatrixf(vu->combined);
}

void VuSetViewport(VuRecord* vu, const Rect* r) {
    vu->viewport[0] = static_cast<float>(r->x1);
    vu->viewport[1] = static_cast<float>(r->x2);
    vu->viewport[2] = static_cast<float>(r->y1);
    vu->viewport[3] = static_cast<float>(r->y2);
    // Without a complete reference both scales are 1. With a reference width of 1440, a viewport
    // 720 wide gives a horizontal scale of 2, which counts only while viewportExact is set.
    if (vu->referenceWidth == 0 || vu->referenceHeight == 0) {
        vu->viewportScaleX = vu->viewportScaleY = 1;
    } else {
        vu->viewportScaleX = vu->referenceWidth / getRectWidth(r);
        vu->viewportScaleY = vu->referenceHeight / getRectHeight(r);
    }
    RecomputeVu(vu);
}

// A nonzero reference takes effect at the next VuSetViewport, where the division is done, so set
// the reference first.
void VuSetViewportReference(VuRecord* vu, float width, float height) {
    vu->referenceWidth = width;
    vu->referenceHeight = height;
    if (width == 0) vu->viewportScaleX = 1;
    if (height == 0) vu->viewportScaleY = 1;
    RecomputeVu(vu);
}

void VuSetViewportExact(VuRecord* vu, int exact) {
    vu->viewportExact = exact;
    RecomputeVu(vu);
}

// The aspect is kept even when on is zero, but Factors then ignores it. Values above the maximum
// are reduced with a message and not refused.
void VuSetAnamorphic(VuRecord* vu, int on, float aspect) {
    if (aspect > VU_MAX_ASPECT) {
        std::fprintf(stderr, "VU: Aspect ratio wanted %g, maximum is %g.\n", aspect, VU_MAX_ASPECT);
        aspect = VU_MAX_ASPECT;
    }
    vu->aspect = aspect;
    vu->anamorphic = on;
    RecomputeVu(vu);
}

void VuSetZoomCenter(VuRecord* vu, float x, float y) {
    vu->zoomCenterX = x;
    vu->zoomCenterY = y;
    RecomputeVu(vu);
}

void VuGetZoomCenter(const VuRecord* vu, float* x, float* y) {
    *x = vu->zoomCenterX;
    *y = vu->zoomCenterY;
}

void VuSetPan(VuRecord* vu, float x, float y) {
    vu->xPan = x;
    vu->yPan = y;
    RecomputeVu(vu);
}

void VuSetXPan(VuRecord* vu, float x) {
    vu->xPan = x;
    RecomputeVu(vu);
}

void VuSetYPan(VuRecord* vu, float y) {
    vu->yPan = y;
    RecomputeVu(vu);
}

float VuGetXPan(const VuRecord* vu) {
    return vu->xPan;
}

float VuGetYPan(const VuRecord* vu) {
    return vu->yPan;
}

// There is one slot, so a second save replaces the first.
void VuSavePan(VuRecord* vu) {
    vu->savedXPan = vu->xPan;
    vu->savedYPan = vu->yPan;
}

void VuRecallPan(VuRecord* vu) {
    // Goes through the setter so that the clip rectangles and matrices follow the recalled pan.
    VuSetPan(vu, vu->savedXPan, vu->savedYPan);
}

// Keeps the level as given and derives a factor that is whole or one over a whole number. Level
// 2.7 applies 2 and 0.3 applies 1/3. Levels from 0 down count the reductions: 0 applies 1/2 and -1
// applies 1/3.
void VuSetZoom(VuRecord* vu, float level) {
    vu->zoom = level;
    if (level >= 1)
        vu->appliedZoom = std::trunc(level);
    else if (level > 0)
        vu->appliedZoom = 1.0f / std::trunc(static_cast<float>(1.0 / level));
    else
        vu->appliedZoom = 1.0f / std::trunc(2 - level);
    RecomputeVu(vu);
}

// Stores the level that VuSetZoom would turn into the same factor, so saving and recalling works:
// 0.25 gives n = 4 and level -2, and VuSetZoom(-2) applies 1/4 again. Zero and negative factors
// are ignored.
void VuSetAppliedZoom(VuRecord* vu, float factor) {
    if (factor <= 0) return;
    if (factor >= 1) {
        vu->zoom = vu->appliedZoom = std::trunc(factor);
    } else {
        float n = std::trunc(1 / factor);
        vu->appliedZoom = 1 / n;
        vu->zoom = 2 - n;
    }
    RecomputeVu(vu);
}

float VuGetZoom(const VuRecord* vu) {
    return vu->zoom;
}

float VuGetAppliedZoom(const VuRecord* vu) {
    return vu->appliedZoom;
}

void VuSaveZoom(VuRecord* vu) {
    // Saves the level and not the applied factor, since VuRecallZoom passes it to VuSetZoom.
    vu->savedZoom = vu->zoom;
}

void VuRecallZoom(VuRecord* vu) {
    VuSetZoom(vu, vu->savedZoom);
}

// Converts between pixel centres, hence the halves. At factor 2 with the clip screen at 100 and
// the clip image at 10, window positions 100 and 101 give 9.75 and 10.25, which both round to
// image pixel 10.
void VuWindowToViewer(const VuRecord* vu, float wx, float wy, float* vx, float* vy) {
    float sx, sy;
    Factors(vu, &sx, &sy);
    *vx = static_cast<float>(((static_cast<double>(wx) - vu->clipScreen.x1) + 0.5) / sx +
                             vu->clipImage.x1 - 0.5);
    *vy = static_cast<float>(((static_cast<double>(wy) - vu->clipScreen.y1) + 0.5) / sy +
                             vu->clipImage.y1 - 0.5);
}

// The inverse of VuWindowToViewer: in the same example, image pixel 10 gives 100.5, the middle of
// its two screen pixels.
void VuViewerToWindow(const VuRecord* vu, float vx, float vy, float* wx, float* wy) {
    float sx, sy;
    Factors(vu, &sx, &sy);
    *wx = static_cast<float>(((static_cast<double>(vx) - vu->clipImage.x1) + 0.5) * sx +
                             vu->clipScreen.x1 - 0.5);
    *wy = static_cast<float>(((static_cast<double>(vy) - vu->clipImage.y1) + 0.5) * sy +
                             vu->clipScreen.y1 - 0.5);
}

// Only the pointer is kept, so the buffer must stay valid for as long as the viewer may draw with
// it.
void VuSetBuffer(VuRecord* vu, void* buffer, int bytes) {
    vu->workBuffer = buffer;
    vu->workBufferSize = bytes;
}

void* VuGetBuffer(const VuRecord* vu, int* bytes) {
    if (bytes) *bytes = vu->workBufferSize;
    return vu->workBuffer;
}

void VuSetZoomPath(VuRecord* vu, int path) {
    // A value out of range is ignored and the previous path stays.
    if (path >= VU_ZOOM_BY_MODE && path <= VU_ZOOM_SOFTWARE) vu->zoomPath = path;
}

void VuSetRasterMode(VuRecord* vu, int mode) {
    if (mode >= 0 && mode <= 2) vu->rasterMode = mode;
}

// Tells whether software zoom would be tried. It does not look at the work buffer, so VuRectWrite
// can still end up with GL when the buffer is missing or too small.
int VuUsesSoftwareZoom(const VuRecord* vu, const FrameHeader* fh) {
    return WantsSoftware(vu, fh) && displayHooks.zoomBuffer != nullptr;
}

void VuRectWrite(VuRecord* vu, const Rect* rect, const FrameHeader* fh) {
    // An empty frame draws nothing.
    if (IsEmpty(fh)) return;
    const Rect placed = Placed(rect, fh);
    // Changes of zoom, pan or window have already been worked in by their setters, so only a new
    // placement needs a recompute.
    if (!isRectEqual(&placed, &vu->image)) {
        vu->image = placed;
        RecomputeVu(vu);
    }
    if (!vu->visible) return;
    float sx, sy;
    Factors(vu, &sx, &sy);
    // Without the resampler (image operators not linked) or a work buffer that cannot hold a
    // row, GL's pixel zoom draws the frame instead.
    if (WantsSoftware(vu, fh) && displayHooks.zoomBuffer && SoftwareWrite(vu, fh, sx, sy)) return;
    GlWrite(vu, fh, sx, sy);
}

void VuRectRead(VuRecord* vu, const Rect* rect, FrameHeader* fh) {
    // Pixels are copied one to one, so image and screen sizes agree only at zoom 1.
    assert(vu->zoom == 1.0f && "Vu->zoom == 1.0");
    vu->image = *rect;
    RecomputeVu(vu);
    if (!vu->visible) return;
    // Narrows the caller's header to the visible part, relative to the image corner; the rest of
    // the buffer is not filled.
    translateRect(&vu->clipImage, &fh->active, -vu->image.x1, -vu->image.y1);
    lrectreadFH(fh, &fh->active, &vu->clipScreen);
}

// Reads the zoomed picture as it stands on screen and hands back the factors and image part it
// stems from.
void VuScreenRead(VuRecord* vu, Rect* clipImage, float* fx, float* fy, FrameHeader* fh) {
    Factors(vu, fx, fy);
    *clipImage = vu->clipImage;
    // The header must arrive with buffer, format and depth set, and the buffer must have room for
    // the whole clip screen.
    FrameHeaderInit(fh, fh->buffer, fh->fmt, fh->depth, getRectWidth(&vu->clipScreen),
                    getRectHeight(&vu->clipScreen));
    lrectreadFH(fh, &fh->active, &vu->clipScreen);
}

void VuScreenReadClip(VuRecord* vu, FrameHeader* fh) {
    const Rect& cs = vu->clipScreen;
    // A frame too small in either direction is filled from an area of its own size centred on the
    // clip screen. A large enough one has its active area cut to the clip screen's size.
    if (fh->width < getRectWidth(&cs) || fh->height < getRectHeight(&cs)) {
        Rect area;
        centerRect(&fh->active, &area, &cs);
        lrectreadFH(fh, &fh->active, &area);
        return;
    }
    setRect(&fh->active, 0, 0, getRectWidth(&cs) - 1, getRectHeight(&cs) - 1);
    lrectreadFH(fh, &fh->active, &cs);
}

void VuRectWriteNoZoomAt(VuRecord* vu, const Rect* rect, const FrameHeader* fh, int dx, int dy) {
    Rect src, target;
    if (NoZoomRegions(vu, rect, fh, dx, dy, &src, &target)) lrectwriteFH(fh, &src, &target);
}

void VuRectReadNoZoomAt(VuRecord* vu, const Rect* rect, FrameHeader* fh, int dx, int dy) {
    Rect src, target;
    if (NoZoomRegions(vu, rect, fh, dx, dy, &src, &target)) lrectreadFH(fh, &src, &target);
}

// Moves the zoom centre to the middle of the new window, replacing one set by VuSetZoomCenter.
// Pan, viewport and projection stay as they are.
void VuSetWindow(VuRecord* vu, const Rect* window) {
    vu->window = *window;
    vu->zoomCenterX = (window->x1 + window->x2) * 0.5f;
    vu->zoomCenterY = (window->y1 + window->y2) * 0.5f;
    RecomputeVu(vu);
}

Rect VuGetWindow(const VuRecord* vu) {
    return vu->window;
}

// Sets the image and updates the clip rectangles without drawing, for callers that need only the
// geometry.
void VuComputeClipping(VuRecord* vu, const Rect* image) {
    vu->image = *image;
    RecomputeVu(vu);
}

void VuGetClipping(const VuRecord* vu, Rect* r) {
    *r = vu->clipImage;
}

// Unlike VuGetClipping, which answers in viewer coordinates, this counts from the image's own
// corner.
void VuGetClipImage(const VuRecord* vu, Rect* r) {
    translateRect(&vu->clipImage, r, -vu->image.x1, -vu->image.y1);
}

void VuGetClipScreen(const VuRecord* vu, Rect* r) {
    *r = vu->clipScreen;
}

int VuIsInsideClipScreen(const VuRecord* vu, int x, int y) {
    return isPointInRect(&vu->clipScreen, x, y);
}

// The area has the unzoomed size of the clip image and is written even when nothing is visible, so
// test the result before using it.
int VuGetNoZoomArea(const VuRecord* vu, Rect* r) {
    centerRect(&vu->clipImage, r, &vu->window);
    return vu->visible;
}

int VuGetImageRgba(const VuRecord* vu, int x, int y, const Rect* rect, const void* data, int fmt,
                   uint16_t rgba[4]) {
    float vx, vy;
    VuWindowToViewer(vu, static_cast<float>(x), static_cast<float>(y), &vx, &vy);
    // Rounds to the nearest pixel centre. The conversion uses the clip rectangles of the latest
    // recompute, so the viewer must already be set to the image being asked about.
    int ix = static_cast<int>(std::round(vx)), iy = static_cast<int>(std::round(vy));
    if (!isPointInRect(rect, ix, iy)) return 0;
    // Pixels are numbered row by row from the rectangle's first row: in one 720 wide, the pixel at
    // offset 5, 2 has index 1445.
    long index = static_cast<long>(iy - rect->y1) * getRectWidth(rect) + (ix - rect->x1);
    const auto* p =
        static_cast<const unsigned char*>(ClrGetPixel(const_cast<void*>(data), fmt, index));
    switch (fmt) {
    case CLR_FMT_MONO:
        rgba[0] = rgba[1] = rgba[2] = Channel(p, 0);
        rgba[3] = 255;
        break;
    case CLR_FMT_RGB:
    case CLR_FMT_HLS:
    case CLR_FMT_YUV:
        for (int c = 0; c < 3; c++)
            rgba[c] = Channel(p, c);
        rgba[3] = 255;
        break;
    case CLR_FMT_RGBA:
    case CLR_FMT_HLSA:
    case CLR_FMT_YUVA:
        for (int c = 0; c < 4; c++)
            rgba[c] = p[c];
        break;
    default:
        assert(0 && "0");
    }
    return 1;
}

int VuGetBackRgba(const VuRecord* vu, int x, int y, uint16_t rgba[4]) {
    // Outside the window the function returns 0 and leaves rgba untouched.
    if (!isPointInRect(&vu->window, x, y)) return 0;
    // The back buffer remains the GL read source after this call.
    glReadBuffer(GL_BACK);
    // Eight bytes hold four channels of up to 16 bits; Channel then picks them out by the current
    // depth.
    unsigned char px[8] = {};
    kqReadPixels(x, y, x, y, GL_RGBA, ClrGetCurrentOglType(), px);
    for (int c = 0; c < 4; c++)
        rgba[c] = Channel(px, c);
    return 1;
}
