// The convolution filter engine: a named chain of five stages applied to a rectangle of a
// frame, each stage a convolution matrix of up to 11 x 11 weights or a fixed process (invert,
// box, median, Sobel, Prewitt), optionally keeping the luma or the chroma of its input, then
// the chain's output mixed with the source by the effect percentage. The filter page, the
// batch Filter node and the paint engine call FilterRegion; filter files are read and written
// by filterfile.h.
#pragma once

#include <cstdint>

#include "frame/rect.h"

// One stage's matrix and its flags: exactly a stage record of the old binary filter file.
struct MatrixInfo {
    int32_t Size;      // side actually used: 3, 5, 7, 9 or 11
    int32_t Enable;    // stage on when non-zero
    int32_t LumBypass; // keep the input's luma
    int32_t ChrBypass; // keep the input's chroma
    int32_t Invert;    // old binary files only: the next slot becomes an Invert stage
    float Gain;        // output scale in percent, 0 ... 1000
    int32_t Low;       // stored and edited, not used by the engine
    int32_t High;      // stored and edited, not used by the engine
    int32_t reserved[20];
    float Matrix[11][11]; // [a][b]: a horizontal, b vertical, [5][5] the centre
};
static_assert(sizeof(MatrixInfo) == 149 * 4, "a matrix record is 149 words");

enum FilterProcess {
    FILTER_PROC_NONE = 0,
    FILTER_PROC_INVERT = 1,
    FILTER_PROC_RECT = 2,
    FILTER_PROC_MEDIAN = 3,
    FILTER_PROC_SOBEL = 4,
    FILTER_PROC_PREWITT = 5,
};

struct ProcessInfo {
    int32_t Type;    // 0 matrix stage, 1 process stage
    int32_t Process; // FilterProcess
    int32_t RectWidth, RectHeight;
    int32_t SobelEdgeType, PrewittEdgeType; // 0, 1 or 2
};
static_assert(sizeof(ProcessInfo) == 6 * 4, "a process record is six words");

struct FilterStage {
    ::MatrixInfo MatrixInfo;
    ::ProcessInfo ProcessInfo;
};

constexpr int FILTER_STAGES = 5;
constexpr int FILTER_NAME_LEN = 200;

struct FilterRecord {
    char name[FILTER_NAME_LEN];
    FilterStage stages[FILTER_STAGES];
};

// The effect percentage every FilterRegion mixes with (-100 ... 200, default 100): set by the
// filter page and by loading a filter file.
extern float FilterEffect;
// The convolution path: 1 the graphics accumulation buffer, 2 the software accumulation
// buffer, 3 direct convolution on the processor pool.
extern int FilterPath;
// The stage new slots start from (centre 1.0, Gain 100, High the channel limit).
extern FilterStage FilterDefaultStage;

// The path a graphics board's renderer gives: "REV" 1, "IR" 3, any other 2.
int FilterPathForRenderer(const char* renderer);
// Sets the default stage for the program's channel depth (High 255 or 4095).
void FilterEngineInit();
void FilterStageDefaults(FilterStage* stage);
// The default stage in every slot and the name "Untitled".
void FilterRecordDefaults(FilterRecord* filter);

// Filters rect (inclusive) of source through the chain into filtered and mixes the result
// with source by FilterEffect into result. The five buffers are whole frames of
// IP_FrameWidth x IP_FrameHeight pixels in format at the program's depth; work1 and work2 are
// scratch. Not re-entrant.
void FilterRegion(void* source, void* result, void* filtered, void* work1, void* work2,
                  const Rect* rect, int format, const FilterRecord* filter);

struct FrameHeader;
// One stage from source to destination (their active rectangles); 1 when it produced output.
int FilterStageApply(const FrameHeader* source, const FrameHeader* destination,
                     const FrameHeader* work1, const FrameHeader* work2, const FilterStage* stage);
// One matrix stage on the chosen path; yuv is the work buffer of the bypass (may be null
// when no bypass is set).
void FilterMatrixApply(const FrameHeader* source, const FrameHeader* destination,
                       const FrameHeader* yuv, const FilterStage* stage);
// result = source mixed with filtered: 0 gives source, 100 filtered, others extrapolate.
void FilterMixEffect(void* source, void* filtered, void* result, int format, float effect);
