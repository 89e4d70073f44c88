// JPEG coding of one field (or frame) of 8-bit RGB through libjpeg, with the tables given by the
// caller: baseline, 4:4:4, the tables written into every stream so each one stands alone.
#pragma once

#include <cstdint>
#include <vector>

struct OmfJpegTables {
    uint8_t quant[2][64]; // zig-zag order; 0 luminance, 1 chrominance
    uint8_t dc[2][28];    // 16 counts, then the symbols
    uint8_t ac[2][178];
};

// The tables of T.81 Annex K (K.1 to K.6), unscaled.
const OmfJpegTables& OmfJpegStandardTables();

// Codes width x height RGB pixels (rows of width * 3 bytes, first row first) into out (replaced).
// Returns 0, or 1 with the library's message in error (256 bytes).
int OmfJpegEncode(const OmfJpegTables& tables, const uint8_t* rgb, int width, int height,
                  std::vector<uint8_t>& out, char* error);
// Decodes one stream into width x height RGB; a stream of another size or not three components
// fails. Returns 0 or 1 with the message in error.
int OmfJpegDecode(const uint8_t* data, uint32_t size, uint8_t* rgb, int width, int height,
                  char* error);
