// The screen forms of the colour-space conversions: a screen rectangle is read into the
// caller's scratch buffer, converted there over the pool and drawn back in place.
#include "ipscreen/ipscreen.h"

#include "ip/ipcolour.h"

#include <GL/gl.h>

#include "display/glformats.h"
#include "display/kqgl.h"
#include "frame/colordepth.h"
#include "frame/rect.h"

namespace {

void ScreenConvert(IpColourDir dir, int from, int to, const Rect* rect, void* scratch) {
    const int bits = ClrGetBitPerChnl();
    // Rows of whole four-channel pixels: the width grows to the first one whose bytes in the
    // source layout are a multiple of the four-channel pixel (a multiple of 4 pixels).
    const int fromBytes = ClrGetBytePerPixel(from), quadBytes = ClrGetBytePerPixel(CLR_FMT_RGBA);
    int w = getRectWidth(rect);
    for (int i = 0; i < quadBytes && (w * fromBytes) % quadBytes != 0; i++)
        w++;
    const int h = getRectHeight(rect);
    const GLenum type = ClrGetCurrentOglType();
    kqReadPixels(rect->x1, rect->y1, rect->x1 + w - 1, rect->y2, GL_RGB, type, scratch);
    IpColourConvert(dir, bits, scratch, from, scratch, to, (long)w * h, true);
    kqDrawPixels(rect->x1, rect->y1, rect->x1 + w - 1, rect->y2, GL_RGB, type, scratch);
}

} // namespace

void IP_RGB_to_YUV_Screen(const Rect* rect, void* scratch) {
    ScreenConvert(IpColourDir::RgbToYuv, CLR_FMT_RGB, CLR_FMT_YUV, rect, scratch);
}
void IP_YUV_to_RGB_Screen(const Rect* rect, void* scratch) {
    ScreenConvert(IpColourDir::YuvToRgb, CLR_FMT_YUV, CLR_FMT_RGB, rect, scratch);
}
void IP_RGB_to_HLS_Screen(const Rect* rect, void* scratch) {
    ScreenConvert(IpColourDir::RgbToHls, CLR_FMT_RGB, CLR_FMT_HLS, rect, scratch);
}
void IP_HLS_to_RGB_Screen(const Rect* rect, void* scratch) {
    ScreenConvert(IpColourDir::HlsToRgb, CLR_FMT_HLS, CLR_FMT_RGB, rect, scratch);
}
