// Applying a keyer record to buffers of one's own, without the page (batch keyer nodes, the 3D
// layers). Buffers are the program's frame size and depth: colour buffers three channels, the
// matte buffer two one-channel frames (the matte, then the mask). The caller owns every buffer.
// The module is not reentrant: one entry point at a time, and none while the page draws.
//
// KeyProcessMatte leaves the finished matte twice: as one channel in the first half of matte,
// and as a grey three-channel picture (the matte in red, green and blue alike) in work1.
// KeyProcessFront's matte argument is that grey picture: the colour correction reads its blue
// channel, so pass work1 as KeyProcessMatte left it.
#pragma once

#include <cstdint>

struct KeyRecord;

void KeyProcessMatte(KeyRecord* record, const void* image, void* work1, void* work2, void* matte,
                     int frame, int useCurves);
void KeyProcessBackMatte(KeyRecord* record, const void* image, void* work1, void* work2,
                         void* matte, int frame);
int KeyBackMatteExists(KeyRecord* record);
int KeyProcessFront(KeyRecord* record, const void* front, const void* matte, void* out,
                    void* scratch, int frame);
// A copy of the front (which 1) or back (which 0) matte curve as RES levels, allocated when
// *curve is null; 0 (nothing touched) for a null record or a curve at its default.
int KeyGetMatteCurve(KeyRecord* record, int which, uint16_t** curve, int* count);
int KeyFreeMatteCurve(KeyRecord* record, int which, uint16_t** curve);
