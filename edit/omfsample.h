// The OMF page's pixel work, apart from the page: the fixed-resolution rows, the scaled JPEG
// tables, the sample layouts built from and decoded into images, the rectangle copy and the
// per-channel resize. Images here are 8-bit RGB, 3 bytes a pixel, rows optionally padded to 4.
#pragma once

#include <cstdint>

struct OMFAvrRow {
    int code, factor, fields;
};
constexpr int OMF_AVR_ROWS = 5;
constexpr int OMF_AVR_NONE = 5; // the crop rectangle at its own size
extern const OMFAvrRow OMFAvrTable[OMF_AVR_ROWS];

constexpr int OMF_AVR_WIDTH = 640, OMF_AVR_FIELD_LINES = 248, OMF_AVR_BLACK_LINES = 8;

inline int OMFRowBytes(int width, bool padded) {
    return padded ? (width * 3 + 3) & ~3 : width * 3;
}

// Each entry q becomes q * factor / 50, plus 1 when the remainder is 26 or more, in a byte.
void OMFScaleQuant(const uint8_t in[64], int factor, uint8_t out[64]);

// The filter kind of IM_FilterZoom for the page's filter choice: 0 -> 4, 1 -> 2, else 0.
int OMFFilterKind(int choice);

// Copies the overlap of the source rectangle and the destination rectangle (both in frame
// coordinates, inclusive) to the same frame coordinates; the destination is cleared first.
struct OMFRect {
    int x1, y1, x2, y2;
    int Width() const { return x2 - x1 + 1; }
    int Height() const { return y2 - y1 + 1; }
};
void OMFCopyRect(const uint8_t* src, OMFRect srcRect, bool srcPadded, OMFRect dstRect,
                 bool dstPadded, uint8_t* dst);

// Resizes each channel separately with IM_FilterZoom (scale 1.0, maximum 255).
void OMFResize(const uint8_t* src, uint8_t* dst, int srcWidth, int srcHeight, bool srcPadded,
               int dstWidth, int dstHeight, bool dstPadded, int filterKind);

// A sample from an image: layout 1 (w x h, lines last first), or the fixed-resolution layouts
// from a 640 x 240 (layout 2) or 640 x 480 (layout 3) image: 8 black lines a field, then its
// lines last first (layout 3: the first field lines 478, 476 ... 0, the second 479, 477 ... 1).
void OMFBuildSample(const uint8_t* image, int width, int height, int layout, uint8_t* sample);

// Whether a media of this description holds fixed-resolution samples.
bool OMFIsAvrSample(int width, int fieldHeight, int compression, int avrCode);
// The decoded image's height for a sample.
int OMFDecodedHeight(int layout, int fieldHeight, bool avr);
// Decodes a sample into the image (rows padded), cleared to black first (see the layouts above;
// a fixed-resolution sample loses its black lines; layout 2 shows each line twice).
void OMFDecodeSample(const uint8_t* sample, int width, int fieldHeight, int layout, bool avr,
                     uint8_t* image);
