// Named data blocks on a mounted data volume: a write appends the block at the first free
// tape position and accounts its frames in the table of contents; a read plays it back frame
// by frame with the card's read-error list. On a video mount the card records or plays video
// between two timecodes (an edit). Also the frame map exchange with the card.
#pragma once

#include "devices/datimecode.h"

#include <cstdint>

// Open flags.
constexpr int32_t kOpenRead = 0x10000, kOpenWrite = 0x20000, kOpenReplace = 0x40000,
                  kOpenCardWriteFlag = 0x80000;
// Edit flags.
constexpr int32_t kEditRecord = 0x1, kEditPlay = 0x2, kEditNoTape = 0x4;

// For a read, frames is what the deck plays (0: the whole block); for a write, the frames
// needed (0: no check).
int dvOpen(int handle, const char* name, int format, int flags, int frames);
int dvAbortAccess(int handle, int = 0);
int dvClose(int handle);
// Copies exactly one frame; a length smaller than a frame is refused.
int dvRead(int handle, void* destination, int length);
int dvGetReadBuffer(int handle, void** buffer, int = 0);
int dvReleaseReadBuffer(int handle);
int dvWrite(int handle, const void* source);
int dvGetWriteBuffer(int handle, void** buffer);
int dvWriteBuffer(int handle);
int dvSeek(int handle, int frame);
int dvSetEdit(int handle, int ih, int im, int is, int iff, int oh, int om, int os, int of,
              int flags);
int dvEndEdit(int handle);
int dv422Command(int operation);
int dvFreeze();
int swapBytes(void* destination, const void* source);
int upldBitmap();
int dwnldBitmap();
int logOffsetToTC(int h, int m, int s, int f, int frames, tcTimeCode_t* result);
int strToTC(const char* text, tcTimeCode_t* tc);

// The card's 128 read-error records emptied (their first three words), as every read starts.
void dvClearCardErrorList();
// Waits until the deck says a recording has finished, bounded by ten minutes of the device
// clock: 0, or -1 (-992) when it never does.
int dvAwaitDeckFinished();
// A new transfer's handle: earlier handles are refused from now on.
int dvNewTransferHandle();
// The table entry of the open transfer (-1 when none).
extern int currentBlock;
void dvBlockResetForTest();
