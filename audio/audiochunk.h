// The one pass the local audio layer makes over a chunk it is handed: the samples read in the
// order the caller asks (forward, or by pairs from the end for backward play), their peaks
// measured for the caller's meters and the device's levels applied, written once into the
// port's own buffer. The play task keeps choosing the order and showing the meters, the port
// keeps the levels; the chunk is read once instead of once for each.
//
// Samples are 16-bit, interleaved; reversal and peaks go by pairs (left, right) as the play
// task counts them, the gains by the port's channels (one channel: the left gain for all). The
// level is the integer quotient sample * gain / 255 cut toward zero, exactly, for every sample
// and gain from 0 to 255 (255 leaves a channel as it is).
#pragma once

#include <cstdint>

// The forms of the pass, widest first; each gives the same bytes.
enum {
    AL_CHUNK_AVX512 = 0, // 32 samples a step (AVX-512BW)
    AL_CHUNK_AVX2 = 1,   // 16 (AVX2)
    AL_CHUNK_SSE2 = 2,   // 8 (SSE2)
    AL_CHUNK_SCALAR = 3,
    AL_CHUNK_FORMS = 4,
};
bool ALchunkformsupported(int form);

// count samples from `samples` into `out` (which may be `samples` itself unless reversed):
// reversed, the pairs in reverse order, each kept left, right (an odd last sample is left out);
// scaled by the gains left and right (0 to 255); the largest magnitude of the left and of the
// right samples read (before the gains, -32768 counting as 32768) in peaks[0] and peaks[1] when
// peaks is not null. The widest form the processor has.
void ALlevelchunk(const int16_t* samples, int16_t* out, long count, long channels, long left,
                  long right, bool reversed, int* peaks);
// The same in the form given (one the processor has).
void ALlevelchunkform(int form, const int16_t* samples, int16_t* out, long count, long channels,
                      long left, long right, bool reversed, int* peaks);
