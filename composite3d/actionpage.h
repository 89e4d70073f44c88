// The 3D compositing page as the operator meets it: rendering of the composite tile by tile
// with anti-aliasing, motion blur and fields, the interactive view, entering and leaving the
// page, the viewer's pen and keys, the transport, the process into a new clip, the scene and
// channel editors driven from the page, and the page's table of menu functions.
#pragma once

#include <cstdint>

struct ChannelEditorRecord;
struct CoEditor;
struct CoNode;
struct MenuFunctionRecord;
struct ClipSetRecord;

// ---- Rendering ---------------------------------------------------------------------------------

// Averages the passes in the display's accumulation buffer instead of in memory (the
// "ActionAccumulation graphics" configuration line).
extern int ActionGraphicsAccumulation;

constexpr int ACTION_AA_LEVELS = 7;
// The sample count of an anti-aliasing level (one for a level outside 0 to 6).
int ActionSampleCountOf(int level);
int ActionSampleCount();
// The camera jitter of sample i at the current level and softness; 0 and outputs unchanged
// (with a line on standard output) for an index beyond the count.
int ActionSampleOffset(int i, float* dx, float* dy);
// The sub-frame times of a frame's motion samples: the m times from t0 - shutter to t0, those
// below frame 1 raised to it. Returns m (1 without motion blur: t0 alone).
int ActionMotionTimes(float t0, int blur, float shutter, int samples, float* times, int size);

void ActionSetFrame(float frame, int evaluate);
void ActionMotionMatrices(float t0, float t);
void ActionMotionClear();
// Whether a pen press asks the render to stop (replaced by tests).
extern int (*ActionInterruptAsked)();
// Passes drawn by the last ActionRenderTile (for tests and benchmarks).
extern int ActionLastTilePasses;
int ActionRenderTile(int tile, void* buffer, int quick, int parity, int interrupt);
int ActionRenderFrame(void* buffer, int quick, int parity, int interrupt, int texturesBefore,
                      int texturesAfter);
int ActionRenderFields(void* buffer, int interrupt, int texturesBefore, int texturesAfter);
int ActionRender(int quick, int interrupt, int texturesBefore, int texturesAfter);
void ActionRenderReset();
void ActionDrawInteractive();
void ActionShowView();
void ActionViewerDisplay();
int ActionResultShowable();
void ActionPreview();
void ActionRedisplay();

// ---- Page --------------------------------------------------------------------------------------

// Set from the page's entry (Select, Same, an indirect call) to its end.
extern int ActionPageEntered;
// Set once Select or Same gave the page its clips, and kept when the page is left: opened again
// from the Effects page (ActionEnter) the page finds them again and shows its scene.
extern int ActionClipsKept;
// The clips Select picked last, kept from one run to the next for Same.
extern ClipSetRecord ActionClipSet;
void ActionEffects();
void ActionSame();
// The action of the button that opens the page: the page's clips found again on the reels (by
// id, else by name) with the destination it had, and the page started on them. Nothing for a
// page whose clips were never picked; a page whose back is gone waits for Select or Same.
void ActionEnter();
void ActionPageStart();
void ActionEnd();
void ActionGotoFrame();
// The frame the time line's marker sits at (its left end for a range of one frame).
int ActionTimeLineMarker(int frame, int frames, int left, int width);
int ActionTimeLineFrame(int x, int left, int width, int frames);
void ActionFirst();
void ActionLast();
void ActionStepBackward();
void ActionStepForward();
void ActionPlay(int forward);
void ActionFrameAction(int phase);
void ActionFramesAction(int phase);
// The process loop from ActionFrame to ActionFrames: the result buffer after the last frame
// rendered whole, or null.
void* ActionProcessRange(int quick, int indirect);
void ActionProcess();
void ActionOutputFrame(void* buffer, int reset, int end, int frame);
extern int ActionOutputCount;
void ActionLoadLayerCheck();
void ActionLoadLayerSelect();
void ActionLoadBackCheck();
void ActionLoadBackSelect();
void ActionDeleteLayer();
void ActionKeyStep(int next);
void ActionScrub(int left, int width);
void ActionPlayResultSave();
void ActionViewerPress();
// A drag of the current layer's crop corner under the pen.
void ActionCropPress();
void ActionViewerHover(int);
// The cursor of a channel editor's edit mode, as the page's editor shows it over the view.
void ActionEditorCursor(ChannelEditorRecord* editor);
void ActionIdle();
// Held keys (Control 1, Shift 2, Alt 4, then a bit per letter A to Z from bit 3): the channel
// mode they select and the cursor, or -1.
int ActionChannelModeForKeys(uint32_t keys, int* cursor);
int ActionKeyInput(int c, int a, int b, int d);
void ActionKeyEvent(int key);

// ---- Scene and channel editing ----------------------------------------------------------------

// The scene editor's and the channel editor's modes of a channel mode (0 to 15).
int ActionSceneEditorModeFor(int channelMode);
int ActionChannelEditorModeFor(int channelMode);
void ActionChannelModeAction();
void ActionCameraTypeAction();
void ActionToggleSchematic();
void ActionApplyEditorSettings();
void ActionApplyCanvasSettings();
void ActionResetAllChannels();
void ActionEditorExpose(CoEditor* editor, int full, int swap);
void ActionChannelValueCallback(ChannelEditorRecord* editor);
// One step of a pen drag of a channel's value: the smoothed pressure and the step it gives.
int ActionDragStep(int* smoothed, int pressure, int dx);
// The keypad's check of a value entry in the channel modes that offset or scale.
void ActionChannelEntryCheck(int phase);
extern float ActionChannelEntryValue;
void ActionDrawChannelEditor();
void ActionGridAction();
void ActionSetKeyAction();
void ActionRemoveKeyAction();
void ActionUndoAction();
void ActionToggleViewsAction();
void ActionFrameCanvas(int selected);
void ActionResetSelectedAction();
void ActionResetAllAction();
void ActionInterpolationAction(int extrapolation);
void ActionCopyChannelAction();
void ActionPasteChannelAction();
void ActionEditDraw();
void ActionEditPress();
void ActionRestoreBackBuffer(int whole);
struct NumericFloatRecord;
NumericFloatRecord* ActionChannelEntry();
CoEditor* ActionEditorAllocate();
ChannelEditorRecord* ActionChannelEditorSetup(ChannelEditorRecord* editor);

// A control whose module is not in the program yet: message 297 names it, nothing changes.
void ActionNotAvailable(const char* what);

// ---- Menu ---------------------------------------------------------------------------------------

constexpr int ACTION_MENU_FUNCTIONS = 226;
extern MenuFunctionRecord ActionMenuFunctions[];
