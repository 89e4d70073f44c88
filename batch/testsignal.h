// Test signals and colour frames: solid colours, monochrome and colour noise, SMPTE and PAL
// colour bars at 75 % and 100 %, and the reference tone attached to a clip of bars as its audio
// track. The generators fill whole RGB frames at the program's channel depth; the processing
// page makes clips of them and the batch page's coloured-frame node calls them frame by frame.
#pragma once

#include <cstdint>

struct ClipRecord;

// An RGB triple of the tables at the program's depth (8-bit values, widened at 12 bits).
struct ProcessRGB {
    int32_t r, g, b;
};

extern ProcessRGB ProcessSmpteBottom[2][6]; // modes 3 and 4
extern int32_t ProcessPalSteps[2][8];       // modes 5 and 6 (greys)
extern ProcessRGB ProcessBars[2][8];        // 75 % and 100 %

// The page's solid colour and its palette of eight boxes as colour items hold them: four 16-bit
// words (R, G, B, A) at the program's depth; the page never sets A.
struct ProcessColour {
    uint16_t r, g, b, a;
};
extern ProcessColour ColorFrameColor;
extern ProcessColour ColorFrameBox[8];
inline ProcessRGB ProcessRGBOf(ProcessColour c) {
    return {c.r, c.g, c.b};
}

// Start-up: at 12 bits every table colour c becomes (c << 4) | (c >> 4).
void ProcessInit();

// k widths over width pixels: width i = rint(width / k x (i + 1) - the widths before it) in
// single precision, the last what is left.
void ProcessBarWidths(int width, int k, int* widths);

// The noise sequence: the 48-bit generator of srand48 and drand48 (multiplier 0x5DEECE66D,
// increment 11), one per program. Seed, next draw, and the draw n places ahead.
void ProcessSrand48(long seed);
double ProcessDrand48();
uint64_t ProcessLcgState();
// The state n steps after state x.
uint64_t ProcessLcgJump(uint64_t x, uint64_t n);

// Noise into a whole RGB frame, drawn in pixel order from the sequence whatever the number of
// processors (each jumps ahead to its first pixel); kind 0 monochrome (one draw a pixel), 1
// colour (three). Other kinds and depths stop on an assertion.
void ProcessNoise(void* buffer, int kind);
// A later noise frame from the first: each row a run of FrameWidth pixels from a drawn start.
void ProcessShuffleRows(const void* first, void* out);
// The bars: the bottom quarter of rows the bottom blocks (SMPTE 6, PAL 8 grey steps), the rest
// the 8 colour bars. Mode 3 (SMPTE) and 5 (PAL) are the 75 % sets, others the 100 % sets.
void ProcessSmpteBars(void* buffer, int mode);
void ProcessPalBars(void* buffer, int mode);

// Makes the generated clip of count frames at position pos of reel (modes 0 solid colour, 1 and
// 2 noise, 3 to 6 bars; above 6 nothing), with the tone type's tone on bars. The clip made, or
// null.
ClipRecord* ProcessDoColorFrame(int count, int mode, ProcessRGB colour, int reel, int pos,
                                int toneType);
// The tone of a type (1 60 Hz, 2 400 Hz, 3 1 kHz, 4 10 kHz) as the clip's audio track, long
// enough for count frames; other types nothing.
void ProcessingTone(ClipRecord* clip, int toneType, int count);
// Fills the tone's audio record with the audio module's current defaults; null keeps the clip
// model's (filled from app/, since the audio module lies above this one).
struct AudioParams;
extern void (*ProcessingToneParams)(AudioParams* params);
// Polled after each noise frame: non-zero stops (the pen by default).
extern int (*ProcessUserInterrupt)();
