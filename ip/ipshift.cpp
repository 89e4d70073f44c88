// Sub-pixel shift and roll (see ipshift.h).
#include "ip/ipshift.h"

#include <algorithm>
#include <cmath>

#include "ip/ipassert.h"
#include "ip/ipinit.h"
#include "ip/ipsoftacc.h"
#include "ip/iptwoimg.h"

// Splits each offset into whole pixels and a fraction, then blends two neighbouring copies of the
// image, first across into temp and then down into dest. Both passes share the global accumulator,
// so each clears it first. The roll builds its wrapped image by adding up to four such shifts.
void IP_SubPixShift_Buffer(const void* src, void* dest, void* temp, int format, float dx,
                           float dy) {
    IP_ASSERT(src != dest);
    const float W = IP_FrameWidth, H = IP_FrameHeight;
    dx = std::clamp(dx, -W, W);
    dy = std::clamp(dy, -H, H);
    // Floor, not truncation, keeps the fraction from 0 up to 1 for negative offsets too: -2.25
    // gives -3 and 0.75.
    const float mx = std::floor(dx), my = std::floor(dy);
    const float fx = dx - mx, fy = dy - my;
    const int ix = (int)mx, iy = (int)my;
    // The weights are scaled by 100 so that the integer accumulator keeps their precision.
    void* s = const_cast<void*>(src);
    IP_acbuf(nullptr, format, IP_ACC_CLEAR, 0.0f);
    IP_acbuf_offset(s, format, IP_ACC_ACCUM, (1.0f - fx) * 100.0f, ix, 0);
    IP_acbuf_offset(s, format, IP_ACC_ACCUM, fx * 100.0f, ix + 1, 0);
    IP_acbuf(temp, format, IP_ACC_RETURN, 0.01f);
    IP_acbuf(nullptr, format, IP_ACC_CLEAR, 0.0f);
    IP_acbuf_offset(temp, format, IP_ACC_ACCUM, (1.0f - fy) * 100.0f, 0, iy);
    IP_acbuf_offset(temp, format, IP_ACC_ACCUM, fy * 100.0f, 0, iy + 1);
    IP_acbuf(dest, format, IP_ACC_RETURN, 0.01f);
}

void IP_SubPixRoll_Buffer(const void* src, void* dest, void* temp, int format, float dx, float dy) {
    const float W = IP_FrameWidth, H = IP_FrameHeight;
    // fmod keeps the sign, so -1 in a width of 5 becomes 4; the shift by 4 and the one by 4 - 5 =
    // -1 together fill the row.
    float cx = std::fmod(dx, W), cy = std::fmod(dy, H);
    if (cx < 0) cx += W;
    if (cy < 0) cy += H;
    // fmod of a value just below a multiple can round up to the size itself.
    if (cx >= W) cx = 0;
    if (cy >= H) cy = 0;
    IP_SubPixShift_Buffer(src, dest, temp, format, cx, cy);
    if (cx != 0) {
        if (cy != 0) {
            // temp can serve as dest too, because the second pass has read it fully before
            // writing. src must be separate from both, as later shifts read it again.
            IP_SubPixShift_Buffer(src, temp, temp, format, cx - W, cy - H);
            IP_Add_Buffer(temp, dest, dest, format);
        }
        IP_SubPixShift_Buffer(src, temp, temp, format, cx - W, cy);
        IP_Add_Buffer(temp, dest, dest, format);
    }
    if (cy != 0) {
        IP_SubPixShift_Buffer(src, temp, temp, format, cx, cy - H);
        IP_Add_Buffer(temp, dest, dest, format);
    }
}
