// The EDL page: an edit decision list loaded from the file library and listed thirty events to a
// page; the clip list built from its video events (one member for every continuous piece of
// source tape, black fillers in the record timeline's gaps); auto-capture of the pieces that are
// on no reel from a VTR, tape by tape in source order with handle frames; and assembly of the
// pieces (found on the reels, captured, black, or placeholders) into one montage of cuts and
// dissolves with speed changes as timewarps and freezes as repeated frames, rendered and put at
// the end of the destination reel, named after the list and timed from its first record in.
#pragma once

#include "clip/timecode.h"

#include <cstdint>
#include <memory>
#include <string>

class MoClip;
struct MenuFunctionRecord;
struct LibraryFileRecord;

// One entry of the clip list.
struct ClipListMember {
    int event = 0;         // event number; 0 for a black filler
    std::string reel;      // "BLK" for a black filler
    std::string sin, sout; // source in and out as timecode texts
    int fcm = FCM_25;      // the source timecodes' mode
    int length = 0;        // frames; negative when the piece plays backwards
    std::string type;      // transition into this piece: "C" a cut, anything else a dissolve
    int trxLength = 0;
    ClipListMember *next = nullptr, *prev = nullptr;
    ClipListMember *bnext = nullptr, *bprev = nullptr; // source order
    MoClip* clip = nullptr; // the clip that provides the piece (not held)
    int first = 0, end = 0; // the piece within clip, end exclusive
    int placeholder = 0;    // 1: clip is an unavailable-frame stand-in
};

extern ClipListMember *ClipList, *ClipListTail, *ClipListBModeHead;
extern int NbClipsToCapture, NbFramesToCapture, NbClipsCaptured, NbFramesCaptured;
extern int32_t FillGapsMode;
extern NumericRecord HeadTailFrames;
extern int32_t SortingMode;
extern NumericRecord EDLCurrentPage;
extern int EDLRowsDrawn;
extern char EDLLibraryName[1024];
extern char EDLStartIn[TC_STRING_SIZE];
extern int RecordFCM;
extern char EDLDirectory[1024];
extern char EDLCurrentExtension[20];
extern char EDLFileName[1024];
extern LibraryFileRecord EDLLibraryLoad;
extern int32_t PreviousLibraryDisplayMode;
extern MenuFunctionRecord EDLMenuFunctions[];

constexpr int EDL_ROWS = 30; // events on a page of the table

// What the page asks of the operator and the pen; start-up leaves the defaults (the menus'
// confirmation, the reels' destination pick, the pointer's interrupt), tests answer for them.
struct EdlPageHookTable {
    int (*confirm)();          // 1 when the operator confirmed
    bool (*pickDestination)(); // false when the pick was cancelled
    int (*penInterrupt)();     // non-zero when the pen was pressed since the last clear
    void (*clearInterrupt)();
};
extern EdlPageHookTable EdlPageHooks;

int EDLConfig(const char* line);

// Loading: the file library's handler (name as the library chose it).
void EDLLoad(const char* name);
void EDLLibraryFileInit();
void EDLLibraryFileUnInit();
void EDLExtensionEdit();
void SortingModeChange();
void EDLPage();
void EDLPageDisplay();
// The page title: "Page %d/%d", "Page 0/0" without events; brings the page into range.
std::string EDLPageTitle();
void EDLDisp();
// The text a cell of the event table shows (the draw function formats it); advances the list
// after cell 7. Empty when the row is past the list's end.
std::string EDLCellText(int cell);

// The clip list.
void DeleteClipList();
void EDLBuildClipList();
void SortBModeClipList();
void UpdateClipList();
void EDLSearchClip(ClipListMember* m);
bool EDLMemberIsBlack(const ClipListMember* m);
// Number of members in record order.
int EDLClipListCount();

// Capture and assembly.
void EDLCaptureInit();
int EDLChooseDestReel(); // the destination reel; a cancelled pick aborts silently
void EDLCapture();
void CaptureClipList();
void UpdateTCDisplays(const char* in, const char* out, int fcm);
void EDLPrepareClip(ClipListMember* m);
void EDLAssemble();
// The clip the last assembly made (held by its reel), null before one.
MoClip* EDLAssembledClip();

// The page drawn again now (once the graphics are up), so that a message shown after it stays.
void EDLRedraw();
// Message 703 with the text formatted here; EDL texts go in as arguments only.
void EDLMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
