// The glow kernel: the bright parts of a frame, blurred and laid back over it.
//
// With c a sample (red, green or blue) of the front, LMT the program-wide limit (255 or 4095)
// and every value below in levels of 0 ... LMT:
//   L      = the pixel's Rec. 601 luma, through the image operators' grey tables
//            (IP_MonoRed/Green/Blue, the rounding half in the blue table, shifted down 12 bits);
//   T, S   = threshold and softness, percent of LMT;
//   w(L)   = smoothstep(T - S/2, T + S/2, L): 0 up to and including T - S/2, 1 from T + S/2
//            on, 3x^2 - 2x^3 of x = (L - T + S/2) / S between (S = 0 is a hard step above T):
//            the ramp is centred on the threshold, half of it below and half above; a threshold
//            of 100 % (or more) is 0 everywhere and leaves the frame as it is;
//   m      = the matte's blue sample / LMT when a matte is given, else 1;
//   bright = c * w(L) * m;
//   blur   = the box average of bright over the (2 X + 1) x (2 Y + 1) window, the window
//            clipped to the frame and divided by the pixels inside it, applied `passes` times
//            (each pass truncates to the working precision);
//   glow   = min(LMT, blur * intensity / 100 * tint), tint per channel in 0 ... 1;
//   out    = LMT - (LMT - c)(LMT - glow) / LMT   (screen, = 1 - (1 - c)(1 - glow) in units of
//            LMT: never above LMT), or min(LMT, c + glow) (add), rounded to the nearest level.
// Fixed point: w and m are tables of 16 fractional bits indexed by one sample (w by L, m by the
// matte sample), their product rounded to 16 bits; at 8 bits bright is a level, at 12 bits it is
// held as bright x 16 at full 16-bit precision, so the passes lose a sixteenth of a level each
// instead of a level. Each pass's mean is the window's exact integer sum divided by its pixel
// count and truncated (the box filters' edge rule 0, ip/ipfilter.h). The glow of each channel
// is a table indexed by the blurred value.
// The passes stream: the frame is cut into bands of rows over the processor pool; in a band each
// pass keeps the running column sums of its window and the row sums of the rows in it, pulling
// rows from the pass before as it needs them, and the last pass's rows are blended at once. The
// frame is read once and written once; a band recomputes the rows its windows reach beyond it.
// Where the processor has AVX2 (asked at run time) the row work goes eight samples at a time:
// the row sums as differences of running sums, the column sums slid and divided together, the
// bright rows scaled, and the blend's glow computed as (v x mul + half) >> shift where one
// multiplier per channel gives every entry of its table (checked entry by entry when the tables
// are made; else the tables are gathered); every step keeps the scalar integers, so the levels
// are the same on any processor.
#pragma once

struct GlowParams {
    double threshold = 75; // percent of LMT
    double softness = 10;  // percent of LMT
    int radiusX = 8, radiusY = 8;
    double intensity = 100;           // percent
    double tint[3] = {1.0, 1.0, 1.0}; // red, green, blue: 0 ... 1
    int blend = 0;                    // GLOW_SCREEN or GLOW_ADD
    int passes = 3;
};

enum { GLOW_SCREEN = 0, GLOW_ADD = 1 };

// The glow of front (RGB, format 3, at the program-wide depth, IP_FrameWidth x IP_FrameHeight
// contiguous pixels; 12-bit samples are value x 16 in 16-bit words) into dst of the same shape.
// matte (same shape) may be null; dst may be front. work is a frame of the same shape the
// kernel copies the front into when dst is front (null: taken and freed here then, error 80
// when it cannot be had).
void GlowFrame(const void* front, const void* matte, void* dst, void* work, const GlowParams& p);

// The ramp w(L) of the parameters at the program-wide depth: LMT + 1 entries of 16 fractional
// bits (65536 is 1).
void GlowRampTable(const GlowParams& p, int lmt, int* table);
