// The filter page: one filter (a name and five stage slots) built one stage at a time, shown
// on any frame of a front clip (the source, the filtered result or nothing), processed over a
// range of the clip's frames into a new clip, and kept as filter files in a file library with a
// proxy picture beside each. Reached from the Effects page.
#pragma once

#include <cstdint>

#include "clip/timecode.h"
#include "filter/filter.h"

struct MenuFunctionRecord;
struct ClipRecord;

enum FilterViewMode { FILTER_VIEW_IN = 0, FILTER_VIEW_RESULT = 1, FILTER_VIEW_EDIT = 2 };

extern FilterRecord FilterPage;        // the page's filter
extern FilterStage FilterEditedStage;  // the stage every stage row edits
extern FilterStage FilterCopyBuffer;   // Copy and Paste
extern int32_t FilterMatrix;           // the current slot + 1 (1 to 5)
extern int FilterCurrentSlot;          // FilterMatrix - 1
extern int FilterLoadedSlot;           // the slot last loaded into the edited stage
extern int FilterLoadedFlag;           // set by a load, cleared by the next slot selection
extern int FilterStale;                // the shown result no longer matches the edited values
extern int32_t FilterView;             // FilterViewMode
extern NumericRecord FilterFrame;      // current frame, 1-based
extern NumericRecord FilterFrames;     // last frame of the range
extern int FilterProxyX, FilterProxyY; // the library picture's box, image pixels
extern char FilterDirectory[1024];
extern char FilterExtension[32];
extern const ClipRecord* FilterFrontClip; // the clip the page was started on
// Polled once a frame while a range is processed: non-zero stops it (the pen by default).
extern int (*FilterUserInterrupt)();

// Set when the configuration chose the convolution path ("FilterPath 1", 2 or 3);
// otherwise start-up takes the board's path.
extern int FilterPathChosen;

// Configuration lines "Filter <directory> <extension>" and "FilterPath <path>".
int FilterConfig(const char* line);
// Start-up: the page's viewer, the defaults and the convolution path for the display's board.
void FilterInit();
MenuFunctionRecord* FilterMenuFunctions();

// Loads a filter file of either form into filter (see filterfile.h for quiet). Loading into
// the page's own filter starts from the defaults, sets the effect and marks the slots loaded.
int FilterLoadInTo(const char* path, FilterRecord* filter, int quiet);

// Page operations, also run by the menu rows.
void FilterDefaults();
void FilterStart();
// The page on a front clip (frontFrame its picked frame, from 0) with the new clips going to
// destPosition of destReel; error 512 for a clip without frames.
void FilterTakeClips(const ClipRecord* front, int frontFrame, int destReel, int destPosition);
void FilterReadFrame();
void FilterShowFrame();
void FilterModified();
void FilterStoreStage();
void FilterRecompute();
void FilterRefresh();
void FilterSelectStage();
void FilterMatrixCopyAction();
void FilterMatrixPasteAction();
void FilterMatrixClearAction();
void FilterResetDo();
void FilterFrameChanged(int phase);
void FilterFramesChanged(int phase);
void FilterProcessClip();
void FilterLibraryLoadFile(const char* name);
void FilterLibrarySaveFile(const char* name);
void FilterMakeProxy();
// Redraws the page's viewer when it is the one shown.
void FilterRedrawViewer();
// The proxy picture of the page's filter (source left, result right of the box) into pixels
// of LibraryProxyWidth x LibraryProxyHeight in the depth of LibraryProxyDepth.
void FilterProxyPicture(uint8_t* pixels);
