// The small routines of the paint library files: the medium filter and the text font taken by
// name from the file library, an image fitted into the frame, a frame filled around or inside a
// rectangle with a colour, and the proxy picture of a saved image.
#include "base/library.h"
#include "files/libraryproxy.h"
#include "filter/filterpage.h"
#include "fonts/fontlist.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/iponeimg.h"
#include "ip/ipzoom.h"
#include "paint/paintbuf.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "strokes/strokedraw.h"

#include <cstdint>
#include <cstring>

namespace {

// Two kinds of work meet here. The load routines build a path from a name, copy the name held in
// Library_File into the page's globals and then send a setting code to the selected strokes, so
// the globals are updated before the strokes are told. The picture routines pass a FrameHeader
// along: the fitted rectangle becomes its active rectangle, and the zoom into the frame follows
// the fill of the whole frame, so the fill colour remains in the bars beside the picture.
void CopyLibraryName(char* to, const char* from, size_t size) {
    // The length stops at size - 1 so the terminator has room: a buffer of 8 keeps 7 characters of
    // a longer name. size must be at least 1, because 0 would wrap round in the unsigned
    // subtraction.
    const size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// The selected strokes take a setting (code of the paint settings) in the geometry menus.
void UpdateSelectedStrokes(int setting) {
    if (PaintMenu == PAINT_MENU_GEOMETRY && PaintStrokeHook.updateStroke)
        PaintStrokeHook.updateStroke(setting, 0, 1, 1);
}

constexpr int kSettingFilter = 44, kSettingFont = 69;

} // namespace

// Gives inclusive corners, so a width is x2 - x1 + 1. A size of zero or less skips the fitting and
// yields the whole frame. 2048x1556 into 720x486 takes the full height and int(639.67) = 639
// columns, from (720 - 639) / 2 = 40 to 678.
void PaintFitRect(int imageWidth, int imageHeight, int frameWidth, int frameHeight, Rect* out) {
    if (!out || imageWidth <= 0 || imageHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        if (out) setRect(out, 0, 0, frameWidth - 1, frameHeight - 1);
        return;
    }
    const float iw = float(imageWidth), ih = float(imageHeight);
    const float fw = float(frameWidth), fh = float(frameHeight);
    int w, h;
    if (ih / fh < iw / fw) {
        w = frameWidth;
        h = int(ih * fw / iw);
    } else {
        h = frameHeight;
        w = int(iw * fh / ih);
    }
    auto axis = [](int fitted, int frame, int* a, int* b) {
        // Keeps the rectangle inside the frame should the float arithmetic come out too large. The
        // other extreme passes through: a picture 1 wide and 10000 high gets width 0, and so x2 =
        // x1 - 1.
        if (fitted > frame) {
            *a = 0, *b = frame - 1;
            return;
        }
        *a = (frame - fitted) / 2;
        *b = *a + fitted - 1;
    };
    axis(w, frameWidth, &out->x1, &out->x2);
    axis(h, frameHeight, &out->y1, &out->y2);
}

// Components are expected in 0 to 1, since nothing clamps them. Only the first row of each
// rectangle is built pixel by pixel; the rows below are copies of it.
void PaintFillRectColour(FrameHeader* fh, float r, float g, float b, float a) {
    if (!fh || !fh->buffer) return;
    const int channels = fh->fmt == CLR_FMT_RGBA || fh->fmt == CLR_FMT_YUVA ? 4
                         : fh->inc == 1 || fh->inc == 2                     ? 1
                                                                            : 3;
    const int depth = fh->depth;
    auto level = [&](float v) -> uint16_t {
        if (depth == 8) return uint16_t(v * 255 + 0.5f);
        // 12-bit levels sit in the upper bits of a 16-bit word: 0.5 becomes 2048 and is stored as
        // 2048 << 4 = 32768.
        if (depth == 12) return uint16_t(uint16_t(v * 4095 + 0.5f) << 4);
        return uint16_t(v * 65535 + 0.5f);
    };
    const uint16_t values[4] = {level(r), level(g), level(b), level(a)};
    Rect rects[4];
    int count = 0;
    const Rect whole = {0, 0, fh->width - 1, fh->height - 1};
    if (fh->outside) {
        // Taking one rectangle out of another leaves at most four pieces, which is the size of
        // rects. An active rectangle as large as the frame leaves none, and nothing is filled.
        subtractRect(&whole, &fh->active, rects, &count);
    } else {
        rects[0] = fh->active;
        count = clipRect(&rects[0], &whole) ? 1 : 0;
    }
    const int bytes = depth == 8 ? 1 : 2;
    for (int i = 0; i < count; i++) {
        const Rect& rc = rects[i];
        if (rc.x2 < rc.x1 || rc.y2 < rc.y1) continue;
        unsigned char* first = FrameHeaderRow(fh, rc.y1) + size_t(rc.x1) * fh->inc;
        for (int x = 0; x <= rc.x2 - rc.x1; x++)
            for (int c = 0; c < channels; c++) {
                unsigned char* p = first + size_t(x) * fh->inc + size_t(c) * bytes;
                if (bytes == 1)
                    *p = uint8_t(values[c]);
                else
                    std::memcpy(p, &values[c], 2);
            }
        const size_t rowBytes = size_t(rc.x2 - rc.x1 + 1) * fh->inc;
        for (int y = rc.y1 + 1; y <= rc.y2; y++)
            std::memcpy(FrameHeaderRow(fh, y) + size_t(rc.x1) * fh->inc, first, rowBytes);
    }
}

// Works in a frame buffer borrowed from the paint pool, which must be released after the save.
// fill has to point to four values, as it is read without a check.
void PaintSaveImageProxy(const void* pixels, int fmt, int depth, int width, int height,
                         const uint16_t fill[4], const char* path) {
    if (!pixels || !path || width <= 0 || height <= 0) return;
    PaintBuffer* work = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!work) return;
    FrameHeader frame;
    FrameHeaderInit(&frame, work->Fh.buffer, CLR_FMT_RGB, ClrGetBitPerChnl(), FrameWidth,
                    FrameHeight);
    IP_Clear_Buffer(frame.buffer, CLR_FMT_RGB, IpColour16{fill[0], fill[1], fill[2], fill[3]});
    FrameHeader image;
    FrameHeaderInit(&image, const_cast<void*>(pixels), fmt, depth, width, height);
    PaintFitRect(width, height, FrameWidth, FrameHeight, &frame.active);
    // Averaging takes whole-number reductions only: a picture the frame's size (a frame cut) or
    // smaller, or reduced by a fraction, is sampled.
    const int fw = frame.active.x2 - frame.active.x1 + 1,
              fh = frame.active.y2 - frame.active.y1 + 1;
    // 1440x972 fitted to 720x486 divides evenly both ways and is averaged; 2048 into 639 leaves a
    // remainder and is sampled. The tests for fw and fh above 0 also keep the remainders from
    // dividing by zero for very thin pictures.
    const bool whole =
        fw > 0 && fh > 0 && width > fw && height > fh && width % fw == 0 && height % fh == 0;
    IP_Zoom_Buffer(&image, &frame, whole ? 1 : 0, 0);
    LibrarySaveProxy(path, frame.buffer);
    LibrarySetPermissions(path);
    PaintReleaseBuffer(work);
}

void PaintLoadFilter(const char* name) {
    if (!name) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(FilterDirectory, FilterExtension, name, path);
    CopyLibraryName(PaintLibraryFilterName, Library_File, sizeof PaintLibraryFilterName);
    CopyLibraryName(PaintFilterName, Library_File, sizeof PaintFilterName);
    // The names are stored even with the filter off; only the load through the hook depends on
    // PaintFilter.
    if (PaintFilter == 1 && StrokeFilterLoadHook) StrokeFilterLoadHook(path);
    UpdateSelectedStrokes(kSettingFilter);
}

void PaintTextLoadFont(const char* name) {
    if (!name) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(FontDirectory, FontExtension, name, path);
    FontLoadSilent(Library_File);
    // The page keeps the name the font reader reports, not the one asked for. If the reader
    // reports none, the earlier font name stays.
    if (fontLastNameRead && *fontLastNameRead)
        CopyLibraryName(paintGeometryTextFont, fontLastNameRead, sizeof paintGeometryTextFont);
    UpdateSelectedStrokes(kSettingFont);
}
