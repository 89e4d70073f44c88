// The difference-matte page: a matte pulled from a clip and a clean plate of the same
// background. Per pixel the absolute difference of front and back per channel, in RGB or YUV,
// becomes a matte value through a tolerance (differences up to it are background) and a
// softness (the ramp above it); the largest of the three passes through gain and lift. The page
// shows the front, the back, the matte, the front composited through the matte over black or a
// third clip, or the difference image, and processes a frame range into a new clip. Settings
// are saved in binary setup files.
#pragma once

#include <cstdint>

#include "clip/timecode.h"
#include "reels/roles.h"

struct MenuFunctionRecord;
struct ViewingRecord;

enum { DIFF_R = 0, DIFF_G, DIFF_B, DIFF_Y, DIFF_U, DIFF_V };
enum { DIFF_SHOW_FRONT = 0, DIFF_SHOW_BACK, DIFF_SHOW_RESULT, DIFF_SHOW_COMP, DIFF_SHOW_DIFF };
enum { DIFF_RGB = 0, DIFF_YUV = 1 };

// Page settings (the items' values). Channels are in the order R G B Y U V; gain and lift per
// colour space.
extern int32_t DifferenceShow, DifferenceSpace, DifferenceClipMode;
extern int32_t DifferenceSwitch[6];
extern NumericRecord DifferenceTolerance[6], DifferenceSoftness[6];
extern NumericRecord DifferenceGain[2], DifferenceLift[2];
extern NumericRecord DifferenceFrame, DifferenceFrames;
extern char DifferenceSetupName[1024];
extern char DifferenceDirectory[2048];
extern char DifferenceExtension[32];
extern ViewingRecord* DifferenceViewer;

// The page's buffers (three channels at the program's depth): front, back, matte, composite
// background, composite, difference image, front and back in YUV (V, Y, U), viewer image.
struct DifferenceBuffers {
    void *front, *back, *matte, *background, *composite, *difference, *frontYuv, *backYuv, *view;
};
extern DifferenceBuffers DifferenceBuf;

int DifferenceConfig(const char* line);
void DifferenceInit();
void DifferenceUnInit();
// Settings back to their start (tolerances 0, softness L, gains 100, lifts 0, switches on).
void DifferenceResetValues();
void DifferenceReset(); // message 342 and the confirmation first

// Tables of the active colour space, and the passes over the pool.
void DifferenceBuildGainTable();
void DifferenceBuildMatteTables();
void DifferenceComputeImage();
void DifferenceComputeMatte();
// The composite front × matte + background × (L − matte), rounded, at the program's depth.
void DifferenceComposite(void* out);
// The matte-table entry of channel position p (0..2, buffer order) for a signed difference,
// and the gain/lift entry of a matte value: what the passes look up.
int DifferenceMatteEntry(int position, int difference);
int DifferenceGainEntry(int matte);

// Entry with the current roles (front, back, the third clip in clip mode 1, destination): a
// clip without frames is refused with error 504 and its name.
void DifferenceStart();
void DifferenceSelect();
void DifferenceSame();
// Presses that show or move through frames need the buffers Select or Same bind: before, they
// are refused with error 478; frame reads do nothing.
void DifferenceRequireClips();
void DifferenceLoadFrames();
void DifferenceLoadFront(); // the front alone (the time line's drag)
void DifferenceSetFrame(int frame);
void DifferenceProcess();
void DifferenceDrawView();
void DifferenceKeyboard(int key);
// Sampling on the difference image under the pen (channel 0..5): the tolerance grows to the
// largest difference met, the softness shrinks to end at the weakest beyond the tolerance.
void DifferenceSampleTolerance(int channel);
void DifferenceSampleSoftness(int channel);
int DifferenceTimeLineMarker(int frame, int last, int left, int right);

// Setup files: 1220 bytes, big-endian. Save returns after a declined overwrite; load raises
// 500 (magic), 501 (newer version) or 505 (short or damaged) with the path and changes nothing.
void DifferenceSaveSetup(const char* name);
void DifferenceWriteSetup(const char* path);
void DifferenceLoadSetup(const char* path);

// The page whose picture item drew the viewer last: the viewer is redrawn only there.
extern int DifferenceViewerPage;
int DifferenceViewerShown();
void DifferenceViewerItemDraw();

extern MenuFunctionRecord DifferenceMenuFunctions[];
