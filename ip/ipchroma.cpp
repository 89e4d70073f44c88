// Chroma and luma replacement (see ipchroma.h).
#include "ip/ipchroma.h"

#include <algorithm>

#include "ip/ipassert.h"
#include "ip/ipcolour.h"
#include "ip/ipframe.h"
#include "ip/ipregion.h"

namespace {

// Recolours pixels in place by splitting colour into a luminance-like value and chroma, then
// recombining the pixel's half with the given colour's. Both entry points call Prepare first,
// which checks the operands, limits the colour and builds the tables, and then walk the region's
// rows with the returned Px. Px hides the depth: bytes at 8 bits, the upper 12 bits of 16-bit
// words at 12. Its put clamps, so the arithmetic before it may run past either end of the range.
struct Px {
    int bits, m;
    void get(const uint8_t* p, int* r, int* g, int* b) const {
        if (bits == 8) {
            *r = p[0], *g = p[1], *b = p[2];
        } else {
            auto w = reinterpret_cast<const uint16_t*>(p);
            *r = w[0] >> 4, *g = w[1] >> 4, *b = w[2] >> 4;
        }
    }
    void put(uint8_t* p, int r, int g, int b) const {
        r = std::clamp(r, 0, m), g = std::clamp(g, 0, m), b = std::clamp(b, 0, m);
        if (bits == 8) {
            p[0] = (uint8_t)r, p[1] = (uint8_t)g, p[2] = (uint8_t)b;
        } else {
            auto w = reinterpret_cast<uint16_t*>(p);
            w[0] = (uint16_t)(r << 4), w[1] = (uint16_t)(g << 4), w[2] = (uint16_t)(b << 4);
        }
    }
};

// The three weights sum to exactly 4096 and the blue table adds the rounding half, so a grey pixel
// v, v, v returns v itself.
inline int Luma(int r, int g, int b) {
    return (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
}
// Here u and v are centred on 0, without the 128 or 2048 that the pixel forms add; the 2048 is
// just the table's index origin.
inline const int32_t* VtoRG(int v) {
    return IP_sVtoRG[std::clamp(v + 2048, 0, 4095)];
}
inline const int32_t* UtoGB(int u) {
    return IP_sUtoGB[std::clamp(u + 2048, 0, 4095)];
}
inline int BmY(int x) {
    return IP_sBmYtoU[std::clamp(x + 4096, 0, 8191)];
}
inline int RmY(int x) {
    return IP_sRmYtoV[std::clamp(x + 4096, 0, 8191)];
}

// Checks the operands, builds the tables of the mode and returns the pixel accessor and the
// colour clamped to the depth's limit.
Px Prepare(const FrameHeader* fh, IpColour16* c, int mode) {
    const int bits = ClrGetBitPerChnl();
    IP_ASSERT_TEXT(bits == 8 || bits == 12, "0");
    IP_ASSERT_TEXT(mode == 0 || mode == 1, "0");
    IP_ASSERT_TEXT(IpChannels(fh->fmt) >= 3, "0");
    const int m = ClrGetLmt();
    // The channels index tables of 4096 entries and a uint16_t can exceed that, so they are
    // limited before the first lookup.
    c->r = (uint16_t)std::min<int>(c->r, m);
    c->g = (uint16_t)std::min<int>(c->g, m);
    c->b = (uint16_t)std::min<int>(c->b, m);
    if (mode == 0) {
        IP_RGB_to_YUV_Init();
        IP_YUV_to_RGB_Init();
    } else {
        IP_RGB_to_HLS_Init();
        IP_HLS_to_RGB_Init();
    }
    return Px{bits, m};
}

} // namespace

void IP_ChromaBuffer(const FrameHeader* fh, IpColour16 c, int mode) {
    const Px px = Prepare(fh, &c, mode);
    const int inc = fh->inc;
    if (mode == 0) {
        const int yc = Luma(c.r, c.g, c.b);
        const int u = BmY(c.b - yc), v = RmY(c.r - yc);
        // The colour's chroma gives the same three offsets for the whole image, so the loop adds
        // them to y. Grey has u = v = 0 and offsets of 0, which leaves y in each channel.
        const int rOff = VtoRG(v)[0], gOff = UtoGB(u)[0] + VtoRG(v)[1], bOff = UtoGB(u)[1];
        IpForRegionRows(fh, fh, true, [&](const uint8_t*, uint8_t* p, int w, bool) {
            for (int i = 0; i < w; i++, p += inc) {
                int r, g, b;
                px.get(p, &r, &g, &b);
                const int y = Luma(r, g, b);
                px.put(p, y + rOff, y + gOff, y + bOff);
            }
        });
        return;
    }
    int hc, lc, sc;
    IP_RGB_to_HLS_Pixel(c.r, c.g, c.b, &hc, &lc, &sc);
    IpForRegionRows(fh, fh, true, [&](const uint8_t*, uint8_t* p, int w, bool) {
        for (int i = 0; i < w; i++, p += inc) {
            int r, g, b;
            px.get(p, &r, &g, &b);
            // The same lightness that IP_RGB_to_HLS_Pixel yields; hue and saturation come from the
            // colour, so the full conversion is not needed.
            const int l = (std::max({r, g, b}) + std::min({r, g, b})) >> 1;
            IP_HLS_to_RGB_Pixel(hc, l, sc, &r, &g, &b);
            px.put(p, r, g, b);
        }
    });
}

void IP_LumaBuffer(const FrameHeader* fh, IpColour16 c, int mode) {
    const Px px = Prepare(fh, &c, mode);
    const int inc = fh->inc;
    const int half = (px.m + 1) / 2;
    if (mode == 0) {
        // Mid-grey gives factor 1. White at 8 bits gives 255 / 128, so luminance 100 becomes 199.
        const float factor = (float)Luma(c.r, c.g, c.b) / (float)half;
        IpForRegionRows(fh, fh, true, [&](const uint8_t*, uint8_t* p, int w, bool) {
            for (int i = 0; i < w; i++, p += inc) {
                int r, g, b;
                px.get(p, &r, &g, &b);
                const int y = Luma(r, g, b);
                const int u = BmY(b - y), v = RmY(r - y);
                const float f = (float)y * factor;
                const int y2 = f < 0 ? 0 : f > (float)px.m ? px.m : (int)f;
                // The chroma offsets are added unscaled, so a black colour does not blacken a
                // coloured pixel: (40, 80, 120) keeps a blue of 46.
                px.put(p, y2 + VtoRG(v)[0], y2 + UtoGB(u)[0] + VtoRG(v)[1], y2 + UtoGB(u)[1]);
            }
        });
        return;
    }
    int hc, lc, sc;
    IP_RGB_to_HLS_Pixel(c.r, c.g, c.b, &hc, &lc, &sc);
    const double factor = (double)lc / half;
    IpForRegionRows(fh, fh, true, [&](const uint8_t*, uint8_t* p, int w, bool) {
        for (int i = 0; i < w; i++, p += inc) {
            int r, g, b, h, l, s;
            px.get(p, &r, &g, &b);
            IP_RGB_to_HLS_Pixel(r, g, b, &h, &l, &s);
            const double f = l * factor;
            // Limited before the conversion back, which stops the program on a lightness above the
            // limit.
            const int l2 = f > px.m ? px.m : (int)f;
            IP_HLS_to_RGB_Pixel(h, l2, s, &r, &g, &b);
            px.put(p, r, g, b);
        }
    });
}
