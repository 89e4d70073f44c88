// Pixel transfers between frame buffers and the screen. A transfer never copies the buffer: it
// points GL's pixel-store row length and skips at the wanted sub-rectangle, draws or reads, and
// sets them back to 0. Only the image rectangle's lower-left corner is used; the amount moved is
// always the screen rectangle's size.
#pragma once

#include "frame/framehead.h"

void* setPixMode(const FrameHeader* fh, const Rect* image);
void resetPixMode();
void lrectwriteFH(const FrameHeader* fh, const Rect* image, const Rect* screen);
void lrectwriteFHFlip(const FrameHeader* fh, const Rect* image, const Rect* screen, int flipX,
                      int flipY);
void lrectwriteFHField(const FrameHeader* fh, const Rect* image, const Rect* screen, int field,
                       int mode);
void lrectreadFH(const FrameHeader* fh, const Rect* image, const Rect* screen);
