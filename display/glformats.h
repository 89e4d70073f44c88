// The GL pixel formats and types of the colour formats and of the framestore depth codes: what
// the display layer hands glDrawPixels and glReadPixels for a frame header or a stored frame.
// Codes without a GL layout are programming errors that stop the program through the assertion
// report.
#pragma once

#include <GL/gl.h>

GLenum ClrGetOglFormat(int fmt);
GLenum ClrGetOglType(int depth);
GLenum ClrGetCurrentOglType(); // of the program-wide channel depth

// The displayable framestore depth codes, 130 and up.
GLenum FramesDepthToOglFormat(int code);
GLenum FramesDepthToOglType(int code);

// Whether the window's colour buffer stores sRGB-encoded values. Mesa's window buffers do: its
// accumulation buffer reads them back to linear values and returns the sum encoded again.
bool ColourBufferIsSrgb();
