// Board 1: one connection to the video server and a small set of paths: the live input (video
// in, shown in the video window and looped to the second video output), the output (the
// video window of the screen sent to that output), and single frames between memory and
// video, the ones sent to video recorded on the current disk recorder. Every failing library
// step is reported with its status through VGError, which prints only while a debug switch is
// set; the operation goes on and returns the last status.
#pragma once

#include "platform/videoboard.h"

// Status values (0 is success).
enum {
    VG_DESTROY_BUFFER = 1,
    VG_DEREGISTER_BUFFER = 2,
    VG_TRANSFER_SIZE = 4,
    VG_TRANSFER_FAILED = 5,
    VG_NO_VALID = 6,
    VG_NO_ACTIVE_REGION = 7,
    VG_PUT_FREE = 8,
    VG_NO_EVENT = 9,
    VG_OPEN_SERVER = 10,
    VG_CLOSE_SERVER = 11,
    VG_GET_NODE = 12,
    VG_CREATE_PATH = 13,
    VG_SETUP_PATH = 14,
    VG_SET_CONTROL = 15,
    VG_BEGIN_TRANSFER = 16,
    VG_END_TRANSFER = 17,
    VG_DESTROY_PATH = 18,
    VG_CREATE_BUFFER = 21,
    VG_REGISTER_BUFFER = 22,
    VG_SELECT_EVENTS = 23,
    VG_PUT_VALID = 25,
    VG_ADD_DRAIN = 26,
};

extern VLServer vlSvr;
extern VLPath InputPath, OutputPath, InputMemPath, OutputMemPath;
extern int InputActive, OutputActive, InputMemActive, OutputMemActive;
extern VLNode InputSourceVideo, InputSourceScreen, InputSourceMemory;
extern VLNode OutputDrainVideo, OutputDrainScreen, OutputDrainMemory;
extern int VGWindowWidth, VGWindowHeight, VGWindowX, VGWindowY;
extern int VGTransferSize;
extern int VGDebug, VGVerboseDebug, VGErrorRoutineOutput;

void InitVideoGalileo();
void UnInitVideoGalileo();
void VideoGalileoSetInput(int port);
void VideoGalileoSetOutput();
int VideoGalileoDestroyPaths();
int VideoGalileoInputToMemory(void* destination);
int VideoGalileoMemoryToOutput(const void* source);
int vgSetupVidToMem();
int vgVidToMem(void* destination);
int vgUnsetVidToMem();
int vgSetupMemToVid();
int vgMemToVid(const void* source);
int vgUnsetMemToVid();
int vgVideoOut2(VLServer server);
int VGCreatePath(VLPath* path, VLNode* source, VLNode* drain, VLNode* drain2, VLServer server,
                 int sourceKind, int sourceNumber, int drainKind, int drainNumber, int drain2Kind,
                 int drain2Number, int width, int height, int x, int y);
int VGDestroyPath(VLServer server, VLPath* path, int* active, VLBuffer* buffer, VLNode node);
int VGError(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
void VideoGalileoSetSync();
void VideoGalileoDisplayScreen();
int VideoGalileoSetMonitorSync();

// The window size by standard and input format, and its origin on a screen whose largest
// coordinates are maxX, maxY.
void VideoGalileoWindowSize(int standard, int inputFormat, int* width, int* height);
void VideoGalileoWindowOrigin(int maxX, int maxY, int width, int height, int* x, int* y);

// Fills board 1's entry of the video module's board table.
void VideoGalileoInstall();
