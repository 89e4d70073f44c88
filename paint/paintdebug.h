// Small services of the paint engine: the test that tells the stroke dispatch whether a medium
// paints by revealing a prepared image, the stopwatch that paces continuous airbrushing, and
// debugging aids no menu item leads to: paint buffers and the screen dumped to SGI image files
// ("<name>.rgb" and "<name>.alpha"), and the GL state printed.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct PaintBuffer;
struct PaintContext;

// 1 for media 0 to 4 (solid, clone, restore, wash, shade); others only while the filter is on.
int PaintIsRevealMedium(const PaintContext* context);

void PaintStartTimer();
// Sets the start as PaintStartTimer would have at that time of day (replays and tests).
void PaintSetTimerStart(long seconds, long microseconds);
uint32_t PaintGetElapsedUsec();
void PaintLogTimer(const char* label); // prints only when the microseconds have grown
void PaintTimeStamp();

// Writes the buffer's active rectangle as "<name>.rgb" (red, green, blue) and, with alpha set,
// its alpha in all three channels as "<name>.alpha", through the image-file library's SGI
// driver (8-bit samples at 8 bits, 16-bit words at 12). 1 when every file was written; 0 when
// the buffer is unusable, no scratch buffer could be had or a file could not be written
// ("PaintWriteBufferToFile to <file> failed." on standard error).
int PaintWriteBufferToFile(PaintBuffer* buffer, const char* name, int withAlpha);
// Dumps what GL_FRONT (which 0) or GL_BACK shows on the zoomed canvas, colour and alpha.
int PaintWriteScreenAlphaToFile(int which, const char* name);

void PaintPrintGLState(int withMatrices);
void PaintPrintMatrix(GLenum query, const char* title);
// The GL name of an enumerant ("GL_BACK" ...), in a buffer of each function's own that the next
// call overwrites; "GL_UNKNOWN_0x<hex>" outside the function's table.
const char* GetBlendFunc(GLenum value);
const char* GetGLBuffer(GLenum value);
const char* GetGLMatrixMode(GLenum value);
const char* GetGLTexEnvMode(GLenum value);
