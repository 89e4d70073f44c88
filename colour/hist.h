// The histogram widget the colour page and the keyer share: the distribution of a buffer's
// levels in bars, and for each of four channels (0 master or luma, 1 red, 2 green, 3 blue) an
// input range (handles under the bars, min kept below max) and an output range (handles on a grey
// ramp, which may cross to invert). The owner hears of every change through its expose callback:
// flag 1 while a handle moves, flag 0 once the pen lifts.
#pragma once

#include <cstdint>

struct HistRecord;
using HistExposeCallback = void (*)(HistRecord* histogram, int flag);

constexpr int HIST_CHANNELS = 4;
constexpr int HIST_ROW = 12; // height of each handle row in pixels

// Which handle a press took.
enum { HIST_NONE = -1, HIST_MIN_IN = 0, HIST_MAX_IN = 1, HIST_MIN_OUT = 2, HIST_MAX_OUT = 3 };

struct HistRecord {
    int channel;
    float zoom;
    int range[HIST_CHANNELS][4]; // [channel][min in, max in, min out, max out], levels 0..LMT
    int lmt;
    int left, right, bottom, top; // the viewport in window pixels (inclusive)
    HistExposeCallback expose;
    void* exposeData;
};

HistRecord* HistAllocate();
void HistDispose(HistRecord** histogram);
void HistSetExposeCallback(HistRecord* histogram, HistExposeCallback function, void* data);
// Every range 0..LMT at the program's depth, channel 0, zoom 1.
void HistReset(HistRecord* histogram);
void HistSetCurrentChannel(HistRecord* histogram, int channel);
void HistSetZoom(HistRecord* histogram, float zoom);
void HistSetMinMaxInput(HistRecord* histogram, int channel, int minimum, int maximum);
void HistSetMinMaxOutput(HistRecord* histogram, int channel, int minimum, int maximum);
void HistGetMinMaxInput(const HistRecord* histogram, int channel, int* minimum, int* maximum);
void HistGetMinMaxOutput(const HistRecord* histogram, int channel, int* minimum, int* maximum);
void HistSetViewport(HistRecord* histogram, int left, int right, int bottom, int top);

// The level under a window column, and the column of a level.
int HistLevelAt(const HistRecord* histogram, int x);
int HistColumnOf(const HistRecord* histogram, int level);
// The handle of the current channel a press at (x, y) takes: the input row under the bars, the
// output row at the bottom; the nearer of the two handles on the row (HIST_NONE above the rows
// or outside the viewport).
int HistHandleAt(const HistRecord* histogram, int x, int y);
// Moves one handle of the current channel to a level (the input handles stay one level apart).
// 1 when the range changed.
int HistMoveHandle(HistRecord* histogram, int handle, int level);
// Follows the pen through the correction widgets' pointer reader until it lifts: the handle under
// the press follows the pointer, the expose callback gets 1 on every change and 0 at the end.
void HistHandlePointerPress(HistRecord* histogram);

// Draws bars, ranges and handles in the viewport (GL, current context). |bins| bars; a negative
// count says counts holds LMT + 1 entries that are folded into the bars. Bar height is
// min(1, zoom * count / largest count).
void HistDraw(const HistRecord* histogram, const uint32_t* counts, int bins);
// The height (0..1) of each of |bins| bars, as HistDraw draws them.
void HistBarHeights(const HistRecord* histogram, const uint32_t* counts, int bins, float* heights);

// Level counts of an RGB buffer of the program's frame size and depth, gathered on the pool:
// counts[0] luma, counts[1..3] red, green, blue, each LMT + 1 entries. With a box (inclusive
// pixels, rows from the buffer's first), only the pixels inside it.
void HistCount(const void* buffer, uint32_t* counts[HIST_CHANNELS], const int* box = nullptr);
