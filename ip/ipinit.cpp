// IP_Init: the module state of the image operators (see ipinit.h).
#include "ip/ipinit.h"

#include "ip/ipuyvy.h"

// Holds the settings the image operators share and fills them from one start-up call. Until
// IP_Init runs, the buffer pointers are null and the sizes and flags are 0. The call stores its
// arguments unchecked and without a lock, then prepares the 4:2:2 tables; a later call overwrites
// the earlier values.
void* IP_InternBuf = nullptr;
void* IP_InternAcBuf = nullptr;
int16_t IP_FrameWidth = 0;
int16_t IP_FrameHeight = 0;
int32_t IP_FramePixelSize = 0;
int32_t IP_GraphicsAcbuf = 0;
int32_t IP_InterlaceHard = 0, IP_DeInterlaceHard = 0, IP_FieldMergeHard = 0, IP_NegativeHard = 0,
        IP_MonochromeHard = 0, IP_FlipHard = 0, IP_AutoMatteHard = 0, IP_CopyChanHard = 0,
        IP_FormatHard = 0, IP_DepthHard = 0, IP_MatteHard = 0, IP_MixHard = 0, IP_XorHard = 0,
        IP_AddHard = 0, IP_SubHard = 0, IP_MinMaxHard = 0;
// Multiplication takes the software kernel: it rounds exactly at every depth, which an 8-bit
// window's blending cannot promise for 12-bit frames.
int32_t IP_MultHard = 0;

// The sixteen flags share one type, so two swapped arguments would still compile and set the wrong
// operators.
void IP_Init(void* internBuf, void* internAcBuf, int width, int height, int32_t pixelSize,
             int32_t graphicsAcbuf, int32_t interlaceHard, int32_t deInterlaceHard,
             int32_t fieldMergeHard, int32_t negativeHard, int32_t monochromeHard, int32_t flipHard,
             int32_t autoMatteHard, int32_t copyChanHard, int32_t formatHard, int32_t depthHard,
             int32_t matteHard, int32_t mixHard, int32_t xorHard, int32_t addHard, int32_t subHard,
             int32_t minMaxHard) {
    IP_InternBuf = internBuf;
    IP_InternAcBuf = internAcBuf;
    // Width and height are narrowed to 16 bits, so neither may exceed 32767. The pixel count needs
    // its 32 bits: 2048 x 1556 is 3186688.
    IP_FrameWidth = (int16_t)width;
    IP_FrameHeight = (int16_t)height;
    IP_FramePixelSize = pixelSize;
    IP_GraphicsAcbuf = graphicsAcbuf;
    IP_InterlaceHard = interlaceHard;
    IP_DeInterlaceHard = deInterlaceHard;
    IP_FieldMergeHard = fieldMergeHard;
    IP_NegativeHard = negativeHard;
    IP_MonochromeHard = monochromeHard;
    IP_FlipHard = flipHard;
    IP_AutoMatteHard = autoMatteHard;
    IP_CopyChanHard = copyChanHard;
    IP_FormatHard = formatHard;
    IP_DepthHard = depthHard;
    IP_MatteHard = matteHard;
    IP_MixHard = mixHard;
    IP_XorHard = xorHard;
    IP_AddHard = addHard;
    IP_SubHard = subHard;
    IP_MinMaxHard = minMaxHard;
    IP_UYVY_Conversion_Init();
}
