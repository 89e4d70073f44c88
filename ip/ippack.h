// Packed 12-bit frames of the framestore and the two memory orders of 16-bit frames.
//
// Unpacked orders (16-bit words, native byte order, each holding value x 16):
//   Gl  - 8 bytes a pixel: pad, blue, green, red   (depth codes 128, 129)
//   Ogl - 6 bytes a pixel: red, green, blue        (depth code 133)
// Packed slot images (big-endian words, rows without padding):
//   36-bit - ceil(width / 8) groups of 36 bytes a row (codes 128 Gl, 133 Ogl); bits 15-4 kept
//   48-bit - ceil(width / 2) groups of 12 bytes a row (code 129 Gl); all 16 bits kept
// The slot image and the frame may be one buffer: the frame is then packed or unpacked over
// itself by the caller alone (through a temporary copy when its rows are too narrow for that);
// separate buffers are split by rows over the pool.
#pragma once

#include "frame/framehead.h"

// Bytes of a packed image of a frame of that size (36- and 48-bit layouts).
long IP_Packed36Bytes(int width, int height);
long IP_Packed48Bytes(int width, int height);

void IP_Unpack36Gl(const void* image, const FrameHeader* dst);
void IP_Unpack36GlToOgl(const void* image, const FrameHeader* dst);
void IP_Unpack36Ogl(const void* image, const FrameHeader* dst);
void IP_Unpack48Gl(const void* image, const FrameHeader* dst);
// Not provided: nothing unpacks an Ogl image into Gl order; refused as a contract violation.
void IP_Unpack36OglToGl(const void* image, const FrameHeader* dst);

void IP_Pack36Gl(const FrameHeader* src, void* image);
void IP_Pack36Ogl(const FrameHeader* src, void* image);
void IP_Pack48Gl(const FrameHeader* src, void* image);

// Converts a frame between the Gl and Ogl orders (glToOgl non-zero: Gl to Ogl), from the
// descriptor's buffer to other, or in place, as its depth and format ask.
void IP_ConvertGlOgl_Soft(const FrameHeader* fh, void* other, int glToOgl);
void IP_ConvertGlOgl_Soft_NoMp(const FrameHeader* fh, void* other, int glToOgl);

// Writes one video field (4 bytes a pixel, height / 2 rows bottom-up at the start of fh's
// buffer) into every other row (field 0 or 1) of a 3-byte-a-pixel frame in out.
void IP_Pack32field(const FrameHeader* fh, void* out, int field);

// Changes a frame between 8 and 12 bits in its own buffer and updates the descriptor; the
// buffer must hold the 12-bit frame. Runs in the caller.
void IP_DepthChange_InPlaceNoMp(FrameHeader* fh);
