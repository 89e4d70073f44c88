// Tile forms of the addition and the accumulation buffer (see iptile.h).
#include "ipscreen/iptile.h"

#include <algorithm>

#include "display/tiling.h"
#include "ip/ipassert.h"
#include "ip/ipinit.h"
#include "ip/ipsoftacc.h"
#include "ip/iptwoimg.h"

// Both functions work on the part of a whole frame that one tile covers, clipping the tile's
// rectangle to the frame before touching pixels. The addition then runs row by row through the
// header's pixel addresses, while the accumulation passes its clipped rectangle on in a single
// call.
void IP_Add_Buffer_Tile(const FrameHeader* FrontFh, const FrameHeader* BackFh,
                        const FrameHeader* DestFh, int tile) {
    IP_ASSERT(FrontFh->fmt == BackFh->fmt);
    IP_ASSERT(FrontFh->fmt == DestFh->fmt);
    const int bits = ClrGetBitPerChnl();
    IP_ASSERT_TEXT(bits == 8 || bits == 12 || bits == 16, "0");
    Rect screen, image;
    if (!TileGetWriteRegions(tile, 0, 0, &screen, &image)) return;
    // Corners are inclusive: columns 700 to 799 on a 720-wide frame give 719 - 700 + 1 = 20.
    const int w = std::min({image.x2, FrontFh->width - 1, DestFh->width - 1}) - image.x1 + 1;
    const int y2 = std::min({image.y2, FrontFh->height - 1, DestFh->height - 1});
    if (w <= 0 || image.x1 < 0 || image.y1 < 0) return;
    const long elements = (long)w * ClrGetNbOfChnl(FrontFh->fmt);
    for (int y = image.y1; y <= y2; y++)
        IpAddElements(FrameHeaderPixel(FrontFh, image.x1, y), FrameHeaderPixel(BackFh, image.x1, y),
                      FrameHeaderPixel(DestFh, image.x1, y), elements, bits);
}

void IP_acbuf_Tile(void* buffer, int format, void* tileAcc, int op, float weight, int tile) {
    // A copy, so the clipping leaves the tiling's own rectangle unchanged.
    Rect r = *TileGetOrthoCoord(tile);
    // Only the part of the tile on the frame.
    r.x1 = std::max(r.x1, 0), r.y1 = std::max(r.y1, 0);
    r.x2 = std::min(r.x2, IP_FrameWidth - 1), r.y2 = std::min(r.y2, IP_FrameHeight - 1);
    if (r.x2 < r.x1 || r.y2 < r.y1) return;
    IP_acbuf_TileRect(buffer, format, tileAcc, op, weight, &r);
}
