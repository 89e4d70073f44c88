// The compositing page: one animated front, with its shadow, blur, crop and texture, over a back
// through a matte, edited in the page's viewer and channel editor and processed frame by frame
// into a new clip. The settings the menus bind, the channel tree with its two motion paths,
// the inputs with their colour corrections, the renders, the process, the setup files and the
// viewer's editing.
#pragma once

#include <cstdint>

#include "base/library.h"
#include "clip/timecode.h"
#include "edit/keypad.h"
#include "reels/roles.h"

struct Channel;
struct ChannelEditorRecord;
struct ChCameraRecord;
struct ChPathRecord;
struct CorrRecord;
struct MenuFunctionRecord;
struct ViewingRecord;

// ---- Settings ---------------------------------------------------------------------------------

// Every setting an item binds or a setup stores; one copy is the page's (Comp), others are
// scratch copies a load fills before anything is applied.
struct CompSettings {
    NumericRecord frame, frames;
    NumericRecord gridSize, aaLevel, softnessLevel, quickResolution, yGridSize;
    NumericFloatRecord channelEntry;
    int32_t displayMode;                    // 0 front, 1 back, 2 matte, 3 result
    int32_t frontMode, backMode, matteMode; // 0 off, 1 on, 2 locked (matte: inverted)
    int32_t frontLock, backLock;            // -1 when not locked
    int32_t fieldMode;
    int32_t edgeMode, blendingMode;
    int32_t shadow, texture, clippingMode;
    int32_t grid, gridSnap, ySnapMode, autoKeyMode, updateMode, playLock;
    int32_t safeActionMode, safeTitleMode;
    int32_t translationMode, rotationMode, scalingMode;
    int32_t translationModeInvert, rotationModeInvert, scalingModeInvert;
    int32_t objectPathMode, cameraPathMode;
    int32_t channelMode, interpType, extrapType, setMenu;
};

extern CompSettings Comp;
// The settings after a reset (frame and frame count aside, which a reset keeps).
CompSettings CompDefaultSettings();
// Brings read values within their items' ranges: levels, resolution, modes and flags.
void CompClampSettings(CompSettings* s);

extern char CompDirectory[LIBRARY_PATH_SIZE];
extern char CompExtension[20];
extern char CompFileName[LIBRARY_PATH_SIZE];
extern LibraryFileRecord CompLibraryLoad, CompLibrarySave, CompLibraryRemove;
extern ClipSetRecord CompClipSet;

// Internal state.
extern int CompResultState; // 0 nothing, 1 quick, 2 full, 3 final
extern int CompResultValid, CompFullResult, CompActive, CompProcessing;
extern ViewingRecord* CompViewer;
extern ChCameraRecord* CompCamera;
extern ChannelEditorRecord* CompEditor;
extern Channel* CompRoot; // the editor's root, parent of the three top-level groups
extern Channel* CompChannelSnapshot;
extern ChPathRecord *CompObjectPath, *CompCameraPath;
extern int CompSelectedPath, CompPickedKey, CompPickedHandle;
extern CorrRecord *CompCorrFront, *CompCorrBack, *CompCorrMatte;
extern int CompCorrecting; // the input on the colour page (0 front, 1 back, 2 matte), else -1
// Work buffers bound on entry.
struct CompBuffers {
    void *front, *back, *matte, *result, *scratch, *viewer;
};
extern CompBuffers CompBuf;

// The channels the page reads by name.
struct CompChannelSet {
    Channel *camera, *cameraTranslate, *cameraX, *cameraY, *cameraSpeed, *zoom, *roll;
    Channel *object, *objectTranslate, *objectX, *objectY, *objectSpeed, *rotate;
    Channel *scale, *scaleX, *scaleY, *offset, *offsetX, *offsetY, *shear, *shearX, *shearY;
    Channel *transparency, *blur;
    Channel *shadow, *shadowTransparency, *shadowSoftness, *shadowColour, *shadowR, *shadowG,
        *shadowB, *shadowTranslate, *shadowX, *shadowY, *shadowRotate, *shadowScale, *shadowScaleX,
        *shadowScaleY, *shadowShear, *shadowShearX, *shadowShearY;
    Channel *crop, *cropSoftness, *cropLeft, *cropBottom, *cropRight, *cropTop;
    Channel *trackers, *tracker1, *tracker1X, *tracker1Y, *tracker2, *tracker2X, *tracker2Y;
};
extern CompChannelSet CompCh;

// One row of the channel table: how the channel is made and how a drag in the viewer moves it.
struct CompChannelDef {
    const char* name;
    Channel** slot;
    Channel** parent;
    float defaultValue, minimum, maximum;
    float sensitivity;
    int32_t dragCode; // ' ', 'x', 'y', 'X', 'Y', 'p'
    Channel** linked;
};
extern CompChannelDef CompChannelTable[];
const CompChannelDef* CompChannelRow(const Channel* channel);

// ---- Start-up, entry and leaving --------------------------------------------------------------

int CompositeConfig(const char* line);
void CompositeInit();
void CompositeUnInit();
void CompSelect();
void CompSame();
void CompEnd();
// Entry with the clips of the current roles: frame, frame count, binding (what Select does once
// the clips are picked).
void CompEnter();
void CompBind();
// The frames of the longest of the front, back and matte clips (at least 1), and the page's frame
// range cut to them: never more frames than the clips hold.
int CompClipFrames();
void CompCutRange();

// Modes and refresh.
void CompFrontModeAction();
void CompBackModeAction();
void CompMatteModeAction();
void CompEdgeModeAction();
void CompSetRenderModes();
void CompInvalidate();
void CompRefresh();
void CompResetSettings();
void CompReturn(int frame);

// Transport.
void CompGotoFrame(int frame);
void CompFirst();
void CompLast();
void CompStepBackward();
void CompStepForward();
void CompPreviousKey();
void CompNextKey();
void CompPlay(int forward);
void CompFrameAction(int phase);
void CompFramesAction(int phase);
// The time line: the frame under x, the marker's left end.
int CompTimeLineFrame(float x, float left, float width, int frames);
int CompTimeLineMarker(int current, int frames, int left, int width);
// The scrub while the pen is down over the time line item.
void CompScrub(int left, int width);

// ---- Channels and paths -----------------------------------------------------------------------

void CompChannelsInit();
void CompResetChannels();
void CompSetFrame(float frame, int evaluate);
void CompKeyChannel(Channel* channel, float frame);
int CompChannelUpdate(Channel* channel, float frame);
void CompObjectPathApply(float frame);
void CompCameraPathApply(float frame);
// The tracker parent transform: translation, rotation (degrees) and scale.
struct CompTrackerParent {
    float x, y, rotate, scale;
};
CompTrackerParent CompTrackerTransform();
float CompTrackerRotation();
float CompTrackerScale();
void CompSetRenderValues();
// Sets a channel's value, keyed at the current frame with auto-key on.
void CompSetChannel(Channel* channel, float value);
// Channel editor actions.
void CompSetKey();
void CompRemoveKey();
void CompUndo();
void CompInterpApply();
void CompExtrapApply();
void CompNumericCheck(int phase);
// The editor's value callback: a held press drags the value, a tap opens typed entry.
void CompEditorValuePick(ChannelEditorRecord* editor);
// The editor's own redraws in the middle of a drag (rows, keys, the frame cursor): drawn at once
// where its item is while the page shows it, and the page asked to redraw after the press.
void CompEditorExpose(ChannelEditorRecord* editor, int swap, int changed);
int CompHasKeys(Channel* channel);

// ---- Inputs, renders and process --------------------------------------------------------------

int CompReadFront(int frame, void* buffer);
int CompReadBack(int frame, void* buffer);
int CompReadMatte(int frame, void* buffer);
int CompReadBackCorrected(int frame, void* buffer);
void CompUpdateInputs();
void CompUpdateBack();
// Corrections: the record of input i (0 front, 1 back, 2 matte), made on first use.
CorrRecord** CompCorrection(int input);
CorrRecord* CompCorrectionMake(int input);
void CompDisposeCorrections();
void CompCorrect(int input);
void CompCorrectReturn(int frame);
void CompCorrectReset(int input);
void CompStabilizer();

void CompSnapshot();
int CompResultUpToDate();
void CompRenderQuick();
int CompRenderFull();
void CompRenderFinal(void* buffer, int field);
void CompViewerDisplay();
void CompIdle();
// Renders frames from the current one to the last into a new clip on the destination reel.
void CompProcess();
void CompOutputFrame(void* buffer, int begin, int end, int index);

// The tracking engine, when the tracking module is built: opens an engine of n trackers and
// enters its page in track-only mode. Empty hooks leave the tracker button inert.
struct CompStabHookTable {
    void* (*open)(int trackers);
    void (*track)(void* engine, void* back, int width, void* viewer, void* work1, long size1,
                  void* work2, long size2, int first, int last, int (*reader)(void*, int, void*),
                  void* data, void (*done)(int frame));
    // Copies tracker k's (1, 2) shift keys into x and y, its reference position into ref;
    // 0 when the tracker has no track.
    int (*tracks)(void* engine, int k, Channel* x, Channel* y, float ref[2]);
};
extern CompStabHookTable CompStabHooks;
// How many frames the page has read from the framestore (inputs only).
extern long CompInputReads;

// ---- Setups -----------------------------------------------------------------------------------

void CompSaveSetup(const char* name);
void CompLoadSetup(const char* name);
void CompLoadOldSetup(const char* name);
void CompRemoveSetup(const char* name);
void CompScaleSetup(float xFactor, float yFactor);

// ---- Viewer -----------------------------------------------------------------------------------

void CompCameraInit();
void CompCameraUpdate();
void CompApplyEditMode();
void CompSnap(float p[2], int keyboardState);
void CompViewerPick();
void CompViewerKeyEvent(int event);
// Held keys: the edit mode for a keyboard state of one letter alone; -1 for anything else.
int CompHeldKeyMode(int keyboardState);
void CompPollHeldKeys();
int CompCursorForMode(int editorMode);
int CompEditorMode(int pageMode);
// A drag step of a channel in the viewer: the new value of a channel with this drag code.
float CompDragValue(int code, float value, float dx, float dy, float sensitivity);
// The drag of the current channel by (dx, dy) pointer units with the keyboard state, moving
// its linked partner too.
void CompDragChannel(Channel* channel, float dx, float dy, int keyboardState);
// The object dragged by a world movement from its position at the press, snapped.
void CompDragObjectBy(float dxWorld, float dyWorld, float startX, float startY, int keyboardState);
void CompToggleClosePath();
void CompDrawOverlays();
void CompDrawCropBox();

extern MenuFunctionRecord CompositeMenuFunctions[];
