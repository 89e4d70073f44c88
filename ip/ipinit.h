// Module state of the image operators, set once at start-up by IP_Init and only read
// afterwards: the frame size in use (the unit count of every whole-frame operator), the scratch
// and accumulation buffers, and one flag per operator selecting its graphics-hardware path
// (start-up passes 0 for all, so the software paths run).
#pragma once

#include <cstdint>

extern void* IP_InternBuf;
extern void* IP_InternAcBuf;
extern int16_t IP_FrameWidth;
extern int16_t IP_FrameHeight;
extern int32_t IP_FramePixelSize;
extern int32_t IP_GraphicsAcbuf;
extern int32_t IP_InterlaceHard, IP_DeInterlaceHard, IP_FieldMergeHard, IP_NegativeHard,
    IP_MonochromeHard, IP_FlipHard, IP_AutoMatteHard, IP_CopyChanHard, IP_FormatHard, IP_DepthHard,
    IP_MatteHard, IP_MixHard, IP_XorHard, IP_AddHard, IP_SubHard, IP_MinMaxHard;
// The multiply operator's own flag: 0 from program load (the software kernel), IP_Init leaves
// it alone.
extern int32_t IP_MultHard;

void IP_Init(void* internBuf, void* internAcBuf, int width, int height, int32_t pixelSize,
             int32_t graphicsAcbuf, int32_t interlaceHard, int32_t deInterlaceHard,
             int32_t fieldMergeHard, int32_t negativeHard, int32_t monochromeHard, int32_t flipHard,
             int32_t autoMatteHard, int32_t copyChanHard, int32_t formatHard, int32_t depthHard,
             int32_t matteHard, int32_t mixHard, int32_t xorHard, int32_t addHard, int32_t subHard,
             int32_t minMaxHard);
