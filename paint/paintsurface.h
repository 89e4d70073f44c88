// The paint canvas's colour buffers. At 8 bits the canvas is the window's own front and back
// buffers. At 12 bits a window's 8-bit buffers would drop the low four bits of every sample that
// passes through the canvas, so the canvas is an off-screen surface of 16-bit channels instead:
// one frame-buffer object with two colour attachments, the first standing for GL_FRONT (what the
// operator sees, presented to the window) and the second for GL_BACK (dab sources and buffers
// being prepared). Paint code names buffers GL_FRONT and GL_BACK and sets them only through
// PaintSetReadBuffer and PaintSetDrawBuffer, which map them onto whichever canvas is in use.
#pragma once

#include <GL/gl.h>

// Opens the surface over the whole screen area (width x height pixels) with channels of bits 8
// or 16 and binds it; 1 on success, 0 when the GL has no frame-buffer objects or the surface is
// incomplete (nothing stays bound then). An open surface is closed first.
int PaintSurfaceOpen(int width, int height, int bits);
// Unbinds and deletes the surface: the window's buffers are the canvas again.
void PaintSurfaceClose();
int PaintSurfaceIsOpen();
int PaintSurfaceBits(); // channel bits of the open surface, 0 when none
// Binds the surface again after code drew into the window (menus, overlays), and unbinds it.
void PaintSurfaceBind();
void PaintSurfaceUnbind();
// The GL buffer actually used for a paint buffer name (GL_FRONT, GL_BACK ...).
GLenum PaintSurfaceBuffer(GLenum buffer);
void PaintSetReadBuffer(GLenum buffer);
void PaintSetDrawBuffer(GLenum buffer);
// Copies a screen rectangle of the surface's front into the window's front buffer (8-bit
// display of the 16-bit canvas). Nothing without a surface.
void PaintSurfacePresent(int x1, int y1, int x2, int y2);
