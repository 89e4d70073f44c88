// The image operators' forms that work on the screen: colour-space conversions of a screen
// rectangle, and 4:2:2 to RGB drawn through the graphics hardware's colour matrix. They stand
// on the display layer; the buffer forms they share kernels with are in ip/.
#pragma once

#include <GL/gl.h>

// A screen rectangle of the current GL read buffer converted in place: read (its width rounded
// up to a multiple of 4 pixels) into scratch, which holds that many RGB pixels at the
// program-wide depth, converted over the pool and drawn back. Needs a current GL context.
struct Rect;
void IP_RGB_to_YUV_Screen(const Rect* rect, void* scratch);
void IP_YUV_to_RGB_Screen(const Rect* rect, void* scratch);
void IP_RGB_to_HLS_Screen(const Rect* rect, void* scratch);
void IP_HLS_to_RGB_Screen(const Rect* rect, void* scratch);

// The graphics path, called Start, then once or more the conversion, then End, with the GL
// context current. The 4:2:2 image is (x2 - x1 + 1) / 2 pairs wide and y2 - y1 + 1 rows high;
// it is drawn at columns x1 ... x2 and rows y1 ... y2 of the given GL buffer (its first row at
// the top) and the converted rectangle read back into rgb as packed RGB bytes, bottom row
// first, the row order of IP_UYVY_to_RGB_Buffer. The screen's alpha there is used as a mask
// (and cleared in the row above, which the scissor box takes in).
// Start selects the buffer for drawing and reading, enables the scissor box of the rectangle
// and leaves only R, G, B writable; none of that is undone by End, which restores the
// model-view matrix mode. The coefficients differ slightly from the software tables.
void IP_UYVY_to_RGB_Hardware_Start(GLenum buffer, int x1, int y1, int x2, int y2);
void IP_UYVY_to_RGB_Hardware(const void* unused, int x1, int y1, int x2, int y2, const void* uyvy,
                             void* rgb);
void IP_UYVY_to_RGB_Hardware_End();
