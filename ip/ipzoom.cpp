// IP_Zoom_Buffer and its forms (see ipzoom.h; the kernels are in ipzoom_kernels.cpp).
#include "ip/ipzoom.h"

#include "ip/ipzoom_kernels.h"

// Converts the frame descriptors to plain frame records and passes them to IpZoom; the two public
// forms share this path and differ only in the fork flag.
void IP_Zoom_Buffer_AnyMp(const FrameHeader* src, const FrameHeader* dst, int average,
                          int fieldMode, int fork) {
    int p1 = 0, p2 = 0;
    // Only point sampling of a single field reads the line parities; in the remaining cases
    // FieldRow never uses the zeros.
    if (!average && (fieldMode == VIDEO_FIELD_1_ENUM || fieldMode == VIDEO_FIELD_2_ENUM)) {
        p1 = VideoFieldParity(1);
        p2 = VideoFieldParity(2);
    }
    IpZoom(IpFrameOf(src), IpFrameOf(dst), average, fieldMode, fork != 0, p1, p2);
}

void IP_Zoom_Buffer(const FrameHeader* src, const FrameHeader* dst, int average, int fieldMode) {
    IP_Zoom_Buffer_AnyMp(src, dst, average, fieldMode, 1);
}

void IP_Zoom_BufferNoMp(const FrameHeader* src, const FrameHeader* dst, int average,
                        int fieldMode) {
    IP_Zoom_Buffer_AnyMp(src, dst, average, fieldMode, 0);
}
