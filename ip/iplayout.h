// Vector kernels of the three <-> four channel layout change, where the processor has byte
// shuffles: each turn moves 48 bytes of three-channel pixels (16 pixels at 8 bits, 8 at 12)
// to 64 bytes of four-channel pixels or back. They return the number of pixels done (a whole
// number of turns); the caller's scalar loop does the rest. Separate buffers only.
#pragma once

#include <cstdint>

// sampleBytes 1 or 2. Three to four keeps the destination's alpha, or with keepAlpha false
// writes it 0.
long IpThreeToFourVector(const uint8_t* src, uint8_t* dst, int sampleBytes, long pixels,
                         bool keepAlpha = true);
long IpFourToThreeVector(const uint8_t* src, uint8_t* dst, int sampleBytes, long pixels);
