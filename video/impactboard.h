// Board 2's modes: live input in a child window over the screen's video area (with or without
// the input passed through to the video output), screen output (the video area sent to the
// video output), and the single frames between memory and video that the frame-by-frame
// record and input processes use. The entry points are what the video module's board table
// reaches for board 2 (VideoImpactInstall fills it).
#pragma once

#include "video/impactvideo.h"

constexpr int IMPACT_OFF = 0, IMPACT_ON = 1;

// Set by InitVideoImpact when $LIBIMPACT_SERIOUS_ERROR_DEBUG is exactly "ABORT".
void InitVideoImpact(int flag);
void VideoImpactVideoOutput(int mode);
int VideoImpactSetInput();
void VideoImpactSetOutput();
int VideoImpactLiveInput(int passThrough);
void VideoImpactHideLiveInput();
void VideoImpactShowLiveInput();
// One memory frame (the input's transfer size) from the video input; 0 or -1. An input that
// has lost sync for two seconds gives -1, and then ImpactVideoCaptureHadNoPicture is true.
int ImpactVideoCaptureOneFrame(void* destination);
bool ImpactVideoCaptureHadNoPicture();
// One 4:2:2 frame to the video output, recorded by the current disk recorder; 0 or -1.
int ImpactVideoRecordOneFrame(const void* source);
// True when settings (read for the format setting format) cannot build a path: the message
// line then names the setting ("VIDEO : The board cannot use the format PARALLEL1"). What every
// operation that builds an input or output path asks first.
bool ImpactSettingsRefused(const ImpactSettings& settings, int format);
// Ends the live input and the screen output (the board's shutdown).
void VideoImpactShutdown();

// The board's state, for the pipelines and tests.
ImpactVideo* VideoImpactLiveInputPath();
ImpactVideo* VideoImpactScreenOutputPath();
int VideoImpactPassThrough();
int VideoImpactLastMode();

// Fills board 2's entry of the video module's board table.
void VideoImpactInstall();
