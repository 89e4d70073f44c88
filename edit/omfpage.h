// The OMF page on the effect-module frame (quick mode): its save side writes frames of a clip as
// the video samples of a new media object of an OMF file (the crop rectangle at its own size,
// raw or JPEG, or JPEG at one of five fixed resolutions of 640 x 248 lines a field); its load side
// opens a file, shows the samples of its first video media at the crop rectangle (resized to it
// when the sizes differ) and loads a range of them into a new clip at the destination.
#pragma once

#include "edit/effect.h"
#include "edit/omfsample.h"

#include <cstddef>
#include <cstdint>

struct MenuFunctionRecord;

extern ModuleRecord OMFInfo;
extern char OMFDirectory[1024];
extern char OMFExtension[21];
extern char OMFPathName[1024];
extern char OMFClipName[1024];
extern int32_t OMFOper, OMFJPEGState, OMFAVR, OMFLoadPreview, OMFLoadResizeFilter;
extern NumericRecord OMFPanX, OMFPanY;
extern MenuFunctionRecord OMFMenuFunctions[];

// Pixels of a framestore frame of the depth code to 3 bytes a pixel and back: 4-byte pixels
// lose or get a zero fourth byte, 12-bit frames' words (the level x 16) are rounded to 8-bit
// levels and back, so that a picture of 8-bit levels goes through unchanged.
void OmfPixelsTo8(const void* frame, uint8_t* out, size_t pixels, int depthCode);
void OmfPixelsFrom8(const uint8_t* image, void* frame, size_t pixels, int depthCode);

int OMFConfig(const char* line);
void OMFInit();
void OMFUnInit();

void OMFReset();
// Save side.
void OMFSaveSelect();
void OMFSaveDefaultCrop();
void OMFSaveFileNameEntered(const char* text);
void OMFSaveClipNameEntered(const char* text);
void OMFSave();
void OMFSaveEnd();
// Load side.
void OMFLoadSelect();
void OMFLoadFileNameEntered(const char* text);
void OMFLoadDefaultCrop();
void OMFLoadFrame(int frameIndex);
void OMFLoadDisplay();
void OMFLoad();
void OMFLoadEnd();
// The open file's samples and the decoded sample's size (0 when no file is open).
void OMFLoadPreviewChanged();
void OMFLoadResizeFilterChanged();
void OMFAvrChanged();
int OMFLoadSamples();
void OMFLoadSampleSize(int* width, int* height);
