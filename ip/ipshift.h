// Moving a whole frame by a fraction of a pixel with bilinear weights, in two separable passes
// through the software accumulation buffer: the shift brings in black where the image moved
// away, the roll wraps what leaves one side back in on the other. Frames of IP_FrameWidth x
// IP_FrameHeight pixels of one format at the program-wide depth; the temporary frame is the
// passes' intermediate. Positive dx moves the image towards larger x, dy towards larger rows.
#pragma once

// dest(x, y) = src sampled at (x - dx, y - dy); offsets beyond the frame are clamped to its
// size. src and dest must differ.
void IP_SubPixShift_Buffer(const void* src, void* dest, void* temp, int format, float dx, float dy);
// The same with the offsets reduced modulo the frame size and the image wrapped around.
void IP_SubPixRoll_Buffer(const void* src, void* dest, void* temp, int format, float dx, float dy);
