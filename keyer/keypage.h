// The keyer page: entry from the menus (Select, Same) or from another module on its own record
// (KeyIndirectCall), the current frame with its transport and the reading of the three inputs
// (front, back, key-in) with slips and one-frame caches, the views in the viewer, the pen on the
// viewer (crop, mask and sample box), resets and undo, leaving the page, and processing the
// frame range into a new clip at the destination.
#pragma once

#include <cstdint>

#include "reels/roles.h"

struct KeyRecord;
struct LassoRecord;
struct ViewingRecord;
struct MenuFunctionRecord;

// Readers of an indirect call: (1-based frame, buffer to fill) → nonzero when a new frame was
// loaded. The return callback gets the current frame when the operator leaves.
using KeyReader = int (*)(int frame, void* buffer);
using KeyReturn = void (*)(int frame);

extern KeyRecord* KeyPageRecord;    // the page's own record (KeyInit), never closed
extern int KeyIndirectMode;         // 1 while another module's record is on the page
extern int32_t KeyerCalledIndirect; // the caller's last argument: End asks and returns
extern ViewingRecord* KeyViewer;
extern LassoRecord* KeySampleLasso; // the sample box of the colour-range section
extern ClipSetRecord KeyClipSet;    // the clips Select picked last, which Same picks again
// The framestore frame the last read pass found for front, back and key-in (-1: not read).
extern int32_t KeyLookedUp[3];

void KeyInit();
void KeyUnInit();

// Entry with the clips of the current roles (front, back, matte, destination): what Select and
// Same do once the clips are picked. A role without frames is an absent input (black).
void KeyEnter();
void KeySelect();
// Refuses (error 478) a press that needs the page's clips while no entry has bound its buffers:
// the page opened from the menus before Select or Same, or after an indirect call returned.
void KeyRequireClips();
void KeySame();
void KeyIndirectCall(KeyRecord* record, void* rawFront, void* rawBack, void* keyIn, void* result,
                     void* keyFilter, void* display, void* frontOut, void* backOut,
                     void* conversion, void* matte, void* spill, void* viewerImage, int frame,
                     int frames, KeyReader front, KeyReader back, KeyReader keyInReader,
                     KeyReturn done, int calledIndirect);
// Leaving the page; state is the End item's state (1 asks before returning to a caller).
void KeyEndPage(int state);

// Frames and inputs.
int KeyReadFront(void* buffer);
int KeyReadBack(void* buffer);
int KeyReadKeyIn();
void KeySelectInputs();
void KeyReadFrames();
void KeySetCurrentFrame(float frame, int force);
void KeyGoToFrame(int frame); // transport: set, move the values (no force) and read
void KeyStepForward();
void KeyStepBackward();
void KeyFirst();
void KeyLast();
void KeyPreviousKey();
void KeyNextKey();
void KeyFrameAction(int phase);
void KeyFramesAction(int phase);
// The time line: the frame for a pointer x over the item, and the marker's left x.
int KeyTimeLineFrame(float x, float left, float width, int frames);
int KeyTimeLineMarker(int current, int frames, int canvasLeft, int canvasRight);
// The frame follows the pen over a time line at (left, width) until the pen is lifted; a full
// key is asked for once, at the end. No histogram is counted meanwhile.
void KeyTimeLineDrag(int left, int width);
// Play one way (-1 backward, +1 forward) from the current frame until the range's end or a pen
// press; started at that end it starts again from the other.
void KeyPlay(int direction);
// The values animated on the section that shows, and the frame, redrawn as the frame moves.
void KeyUpdateFrameMenus();

// Views.
void KeyShowMode(int mode);
void KeyKeyboardEvent(int event);
void KeyDisplay();
// The viewer's pen (crop, mask or sample box by section) and keys (held P, S and T in the
// colour-range section, else the editors' mode letters).
void KeyViewerPress();
int KeyKeyboardInput(int c, int a, int b, int d);
// Both lassos over the viewer, in the overlay.
void KeyDrawLassos();
// The channel editor's mode from the page's scale (0 1 2 3 4 5 6 → 0 6 1 2 3 4 5; 7..11 alike).
void KeyChModeAction(int value);

// The crop applied (the matte and display cleared, the outputs rewritten, everything marked),
// and the mask switches copied from the page into the record.
void KeyCropApply();
void KeyMaskToggled();
// The front correction on the colour page: the keyer lends its buffers and readers, takes the
// processed frames into a new clip, and takes the page back when the colour page ends.
void KeyCallCorrectFront();
void KeyCorrectWriteFrame(void* data, int begin, int end, int length);
void KeyCorrectDone(int frame, const char* setup);
// The page whose picture item drew the viewer last; the viewer is redrawn only while that page
// shows (its draw function records it).
extern int KeyViewerPage;
int KeyViewerShown();
void KeyViewerItemDraw();
// The keyer's viewer current again with its own image and callbacks.
void KeyUseViewer();
void* KeyViewerImage();

// Processing from the current frame to the last into a new clip.
void KeyProcess();

// Resets (after confirmation) and undo.
void KeyResetAllValues();
int KeyConfirm(); // message 185 and the confirmation

// The proxy picture of a setup (the matte as shown), and removing a setup with its companions
// and proxy: the number of the four files gone afterwards (a missing one counts).
void KeySaveProxy(const char* path);
int KeyRemoveSetup(const char* path);

extern MenuFunctionRecord KeyMenuFunctions[];
