// The image page's operations: import of image files into new clips on the reels (one file, a
// numbered sequence or every listed file; size adaptation; alpha into a second clip), export of
// the current frame or a whole clip as image files (with the matte clip as alpha), and removal
// of one file or a numbered sequence.
#pragma once

#include "imageio/imageio.h"

// The rectangles of a size-adapting import (ImportOperation 1 fit, 2 fill and crop, 3 stretch)
// of a w x h file into the frame; returns the scale (1: no resize needed). Other operations
// leave the rectangles alone and return 1.
float imageResizeRects(int w, int h, IMRect* source, IMRect* destination);

// Reads one file into the record (colour and alpha buffers of frame size), adapting its size
// and placing it as the page's settings say. The file's name as the library reports it.
void ImageLoadRGB(const char* path, IMImageRecord* image);
// Writes the record to the path in the page's format.
void ImageSaveRGB(const char* path, IMImageRecord* image);

// The three operations, run by the page's file items with the chosen or typed name.
void ImageImport(const char* name);
void ImageExport(const char* name);
void ImageRemove(const char* name);
// The last import's clips: the colour clip and the alpha clip (reel and index; -1 none).
struct ImageImportResult {
    int reel = -1, colour = -1, alpha = -1;
    int frames = 0, alphaFrames = 0;
};
extern ImageImportResult ImageLastImport;
// A record of the frame size over FrameA (and FrameB for alpha) at the program's depth.
IMImageRecord ImageFrameRecord(bool rgba);
// The record's depth: the program's channel depth (8 or 12; anything else is fatal error 8).
int ImageFrameBits();
