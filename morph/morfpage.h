// The warp and morph page on screen: its start-up and shutdown steps, the selection of its clips
// and its entry, leaving, reset all and undo, the viewer's display by display mode with the
// meshes' overlay, the items that follow the record, and the timeline with its frame buttons.
#pragma once

// No mesh header here: callers that hold X headers (whose macros clash with mesh names) include
// this one.

struct MenuFunctionRecord;
struct ViewingRecord;

extern ViewingRecord* MorfViewer;
extern MenuFunctionRecord MorfMenuFunctions[];
// 1 from the entry of the page to its end.
extern int MorfEntered;

void MorfInit();
void MorfUnInit();
// Select: the clips by the roles of the clip mode, then the entry; Same: the clips of the last
// selection of that mode again (error 331 when none was saved).
void MorfSelect();
void MorfSame();
// The entry with the clips the roles hold now.
void MorfStart();
void MorfEnd();
void MorfResetAll();
void MorfUndo();
// The clip-mode row: a running selection starts again with the new roles; before any record
// exists only the page value changes.
void MorfClipSelectChanged();

// --- the timeline ---
// One step forward (+1) or back (-1), wrapping from the last frame to 1 and from 1 to the last.
int MorfStepFrame(int frame, int frames, int direction);
// The frame under a pen x over the item (left, width): 1 left of it, the last right of it.
int MorfTimelineFrame(int penX, int left, int width, int frames);
// Where the bar is drawn: a one-frame timeline at the left edge.
int MorfTimelineBarX(int frame, int frames, int left, int right);
// A key frame from the next- or previous-key search to a page frame: truncated, below 1 the
// last frame (previous) or 1, above the last the last.
int MorfKeyToFrame(float key, int frames, int previous);
// Moves the page to the frame: channels and meshes posed there, the sources read.
void MorfGoToFrame(int frame);
// A new frame count: the frame kept within it, the dissolve and interpolation ramped again.
void MorfSetFrameCount(int frames);
void MorfFirst();
void MorfLast();
void MorfStepForward();
void MorfStepBackward();
void MorfNextKey();
void MorfPreviousKey();

// Renders the output frame at the page's frame into out (both fields into out in field mode,
// second holding the second field; a scratch frame when null), in tiles of the window; the
// page's pen check ends it (0), else 1.
int MorfRenderPageFrame(void* out, void* second);
// The display-mode rows set to mode, as the F keys choose them.
void MorfShowDisplayMode(int mode);
// Redraws the viewer when the page is on the screen.
void MorfRedrawViewer();
// Image points to window pixels of the page's viewer.
void MorfViewerWindowMatrix(float m[16]);
// The process: output frames from the page's frame to the last into a new clip at the
// destination (result and second hold each frame and its second field); a pen press stops it
// with error 5, the frames made kept. Returns the frames made.
int MorfProcessFrames(void* result, void* second);
void MorfProcess();
// Reads the sources the current frame needs into the page's buffers.
void MorfReadSources();
// The layer-mode rows: a back without a back clip stays off.
void MorfLayersChanged();
