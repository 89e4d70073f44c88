// The lookup pass of the common correction at 12 bits: one table per channel, each output
// channel read from its own source channel, samples value x 16 in 16-bit words. The pass is
// chosen once by what the processor offers (gathers of sixteen or eight samples, else a scalar
// loop); every form writes the same bytes.
#pragma once

#include <cstdint>

// The forms of the pass, plainest first.
enum CorrLookupForm { CORR_LOOKUP_SCALAR, CORR_LOOKUP_AVX2, CORR_LOOKUP_AVX512, CORR_LOOKUP_FORMS };

// Entries of the tables the pass reads: three channels of 4096 stored values (value x 16), then
// two of padding, which the gathers may read past the last entry (and never use).
constexpr int kCorrLookupEntries = 3 * 4096 + 2;

// Whether this processor runs the form.
bool CorrLookupHas(int form);
// The fastest form this processor runs.
int CorrLookupBest();
// Maps pixels RGB pixels of src into dst through tables (kCorrLookupEntries entries): each
// sample's top 12 bits index its channel's table. The form must be one the processor runs.
void CorrLookupWords(const uint16_t* tables, const uint16_t* src, uint16_t* dst, long pixels,
                     int form);
