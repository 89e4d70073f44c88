// The OpenGL colour matrix for servers without the imaging subset (Mesa has none).
//
// Pixel transfers that rewire channels push a 4 x 4 colour matrix. Where GL_ARB_imaging exists
// the real GL_COLOR matrix stack is used. Otherwise draws and copies run through an ARB fragment
// program that multiplies each pixel's colour by the matrix, and reads are rewired on the CPU
// after glReadPixels (ColorMatrixApplyToPixels).
#pragma once

#include <GL/gl.h>

namespace x11shim {

// Pushes m (column-major, out = m x in) onto the colour-matrix stack and makes it current.
void ColorMatrixPush(const float m[16]);

// Pops the top matrix; the one below (or none) becomes current again.
void ColorMatrixPop();

// The matrix in force, or null when none is pushed (or the native stack holds it).
const float* ColorMatrixCurrent();

// True when the GL's own colour matrix is used.
bool ColorMatrixNative();

// Rewires pixels just read with glReadPixels when the emulated matrix is in force. Handles
// GL_RGB, GL_RGBA, GL_LUMINANCE with GL_UNSIGNED_BYTE or GL_UNSIGNED_SHORT; rows are padded to
// the GL pack alignment and row length given.
void ColorMatrixApplyToPixels(GLenum format, GLenum type, void* pixels, int width, int height,
                              int rowLength, int skipPixels, int skipRows, int alignment);

} // namespace x11shim
