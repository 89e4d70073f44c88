// Complex RGB samples and the pixel records of the line kernels. A complex RGB vector carries
// three independent complex signals, one per colour channel, interleaved sample by sample, so
// one pass of index arithmetic transforms all three channels at once.
#pragma once

#include <cstdint>

// One channel's complex value: real part, then imaginary part.
struct complex_t {
    float re;
    float im;
};

// One complex RGB sample: red, green and blue complex values in that order.
struct rgbcomplex_t {
    complex_t r;
    complex_t g;
    complex_t b;
};

static_assert(sizeof(complex_t) == 8, "complex_t is two packed floats");
static_assert(sizeof(rgbcomplex_t) == 24, "rgbcomplex_t is three packed complex values");

// Pixels of the line kernels. IpRGB12_s holds a 12-bit value in the top 12 bits of each word,
// with the value's top four bits repeated in the low four.
struct IpRGB8_s {
    uint8_t r, g, b;
};
struct IpRGB12_s {
    uint16_t r, g, b;
};
struct IpRGB16_s {
    uint16_t r, g, b;
};
struct IpRGBA16_s {
    uint16_t r, g, b, a;
};

static_assert(sizeof(IpRGB8_s) == 3 && sizeof(IpRGB12_s) == 6 && sizeof(IpRGB16_s) == 6 &&
                  sizeof(IpRGBA16_s) == 8,
              "pixel records are packed channel runs");
