// Proxies: the reduced picture the framestore keeps beside every frame, and the pictures of
// setup libraries. Source: a whole RGB frame (format 3) of 8 or 12 bits. Destination: the
// proxy descriptor (its width and height are the proxy size; 8-bit RGB or RGBA, whose fourth
// byte is left, or 12-bit RGB).
// Modes: 0 and 1 sample rows of video field 1 or 2, 2 both fields (each proxy row from a row
// of its own parity), 3 the mean of the 2 x 2 block at fixed-point steps; the library flag
// takes the mean of the 3 x 3 block at fixed-point steps in any mode.
#pragma once

#include "frame/framehead.h"

void IP_GenerateProxy(const FrameHeader* src, const FrameHeader* dst, int mode, int library);
// Mode 3 with the library flag, into an 8-bit RGB picture.
void IP_ResizeLibraryProxy(const FrameHeader* src, const FrameHeader* dst);
