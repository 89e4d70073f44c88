// The 2-D transforms run the 1-D ones along every row and then every column, each result put
// into natural order at once. Columns go through in bands of neighbouring columns, walked
// innermost, so the column pass reads whole cache lines instead of one sample per row.
#include "dsp/rgbfft2d.h"

#include <algorithm>
#include <cstddef>

#include "dsp/dspcheck.h"
#include "dsp/rgbfft.h"
#include "dsp/rgbfft_lanes.h"

namespace {

// Columns per band: 32 samples of 24 bytes, 768 bytes of each row.
const unsigned kBand = 32;

bool SideOk(unsigned n) {
    return DspIsPowerOfTwo(n) && n >= 8 && n <= (1u << 30);
}

void Transform2d(rgbcomplex_t* v, int step, unsigned W, unsigned H, bool inverse) {
    const unsigned long s = (unsigned long)step;
    for (unsigned y = 0; y < H; y++) {
        rgbcomplex_t* row = v + (unsigned long)y * s * W;
        if (inverse) {
            RgbBrLanes(row, s, W, 1, 0);
            RgbIfftLanes(row, s, W, 1, 0);
        } else {
            RgbFftNatural(row, s, W);
        }
    }
    for (unsigned x = 0; x < W; x += kBand) {
        const unsigned lanes = std::min(kBand, W - x);
        rgbcomplex_t* col = v + (unsigned long)x * s;
        if (inverse) {
            RgbBrLanes(col, s * W, H, lanes, s);
            RgbIfftLanes(col, s * W, H, lanes, s);
        } else {
            RgbFftLanes(col, s * W, H, lanes, s);
            RgbBrLanes(col, s * W, H, lanes, s);
        }
    }
}

} // namespace

void rgbfft2d(rgbcomplex_t* v, int step, unsigned W, unsigned H) {
    DSP_REQUIRE(SideOk(W) && SideOk(H) && step >= 1);
    Transform2d(v, step, W, H, false);
}

void rgbifft2d(rgbcomplex_t* v, int step, unsigned W, unsigned H) {
    DSP_REQUIRE(SideOk(W) && SideOk(H) && step >= 1);
    Transform2d(v, step, W, H, true);
}

void rgbfftmatch2d(rgbcomplex_t* v, unsigned W, unsigned H) {
    DSP_REQUIRE(W >= 4 && H >= 4 && W % 2 == 0 && H % 2 == 0);
    for (unsigned ky = 0; ky < H; ky++) {
        const unsigned my = (H - ky) % H;
        const float sy = ky <= H / 2 ? (float)ky : (float)ky - (float)H;
        for (unsigned kx = 0; kx < W; kx++) {
            const unsigned mx = (W - kx) % W;
            const std::size_t k = (std::size_t)ky * W + kx, mk = (std::size_t)my * W + mx;
            if (mk < k) continue; // this pair was done from its other member
            const float sx = kx <= W / 2 ? (float)kx : (float)kx - (float)W;
            const float w = sx * sx + sy * sy;
            complex_t* z = &v[k].r;
            complex_t* zm = &v[mk].r;
            for (int c = 0; c < 3; c++) {
                if (mk == k) {
                    // Self-mirrored: F is the real part, G the imaginary part, P is real.
                    const float p = z[c].re * z[c].im;
                    z[c] = {p, w * p};
                    continue;
                }
                const float a = z[c].re, b = z[c].im, cr = zm[c].re, d = zm[c].im;
                const float fr = (a + cr) * 0.5f, fi = (b - d) * 0.5f;
                const float gr = (b + d) * 0.5f, gi = (cr - a) * 0.5f;
                const float pr = fr * gr - fi * gi;
                const float pi = fr * gi + fi * gr;
                z[c] = {pr - w * pi, pi + w * pr};
                zm[c] = {pr + w * pi, w * pr - pi};
            }
        }
    }
}

void fftshift(complex_t* v, int step, unsigned n) {
    DSP_REQUIRE(n >= 2);
    const unsigned h = n / 2;
    for (unsigned i = 0; i < h; i++)
        cswap(v + (std::ptrdiff_t)i * step, v + (std::ptrdiff_t)(i + h) * step);
}

void fftshift2d(complex_t* v, int step, int W, int H) {
    DSP_REQUIRE(W >= 2 && H >= 2);
    for (int y = 0; y < H; y++)
        fftshift(v + (std::ptrdiff_t)y * step * W, step, (unsigned)W);
    for (int x = 0; x < W; x++)
        fftshift(v + (std::ptrdiff_t)x * step, step * W, (unsigned)H);
}
