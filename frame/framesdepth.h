// Framestore depth codes: the per-partition pixel layouts of stored frames, translated into
// bytes, strides, channel depths, colour formats and the packed flag. The GL column belongs to
// the display layer (display/glformats.h), which draws the codes from 130 up.
//
//   code  bytes  stride       bits  format  GL                         packed
//   3     3      ceil4(3w)    8     RGB     -                          no
//   4     4      4w           8     RGBA    -                          no
//   8     8      8w           12    RGB     -                          no
//   128   8      8w           12    RGB     -                          yes
//   129   8      8w           12    RGB     -                          yes
//   130   3      ceil4(3w)    8     RGB     GL_RGB  GL_UNSIGNED_BYTE   no   (the default)
//   131   4      4w           8     RGBA    GL_RGBA GL_UNSIGNED_BYTE   no
//   132   8      8w           12    RGBA    GL_RGBA GL_UNSIGNED_SHORT  no
//   133   6      ceil4(6w)    12    RGB     GL_RGB  GL_UNSIGNED_SHORT  yes
//   134   6      ceil4(6w)    12    RGB     GL_RGB  GL_UNSIGNED_SHORT  no
//
// Packed depths are read and written a frame at a time through a conversion; the others as
// contiguous runs of frames. Codes outside the table are programming errors that stop the
// program through the assertion report.
#pragma once

enum {
    FRAMES_DEPTH_DEFAULT = 130,
};

int FramesDepthToMemoryBytes(int code);
int FramesDepthToStride(int width, int code); // width first
int FramesDepthToClrDepth(int code);
int FramesDepthToClrFormat(int code);
int FramesDepthIsPacked(int code);
