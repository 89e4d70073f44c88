// The matte composite of a front over a back drawn by the graphics board, tile by tile in the
// back buffer (the screen form of IP_Matte_Buffer): the matte (or, without one, the front's own
// alpha) goes into the screen's alpha, the front is blended over the back through it, and the
// tile is read into dest. The caller redraws what the screen showed. Needs a current GL context
// with destination alpha and the screen tiles set up for the frame size.
#pragma once

// matteChannel selects the matte's channel (1, 2, 4, or 8 for its alpha); invert uses 1 - matte;
// darkenBack multiplies the back by 1 - matte once more; an opacity other than 1 mixes the
// composite with the back. A four-channel dest receives the matte (or opacity) in its alpha.
// Returns 1 (the graphics path ran).
int IP_Matte_Buffer_Hardware(const void* front, const void* back, const void* matte, void* dest,
                             int format, int matteChannel, int invert, float opacity,
                             int darkenBack);
