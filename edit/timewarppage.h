// The rows of the "TimewarpEdit" page that show and move the timewarp: the viewer, the timeline,
// key and play navigation, the channel editor on the "TimeWarp" tree with its modes, keys,
// undo and views, and the entry from the soft-edit page. Bound in TimewarpMenuFunctions.
#pragma once

struct ChannelEditorRecord;

extern ChannelEditorRecord* TimewarpEditor; // the page's channel editor on TimewarpChannels
extern int TimewarpChMode, TimewarpChInterpType, TimewarpChExtrapType;
extern int TimewarpShow;       // what the viewer shows: 0 the result, 1 the source
extern int TimewarpSourceMode; // 1: the source frame numbered as the output frame itself

// Creates the editor on the tree (once, from TimewarpInit).
void TimewarpEditorInit();
// The editor mode of a TimewarpChMode value, and the TimewarpChMode a typed letter chooses
// (-1: none).
int TimewarpEditorMode(int chMode);
int TimewarpKeyMode(int c);
// The output frame of a press at x on the timeline item (left, width), within 1 .. frames.
int TimewarpTimeLineFrame(int x, int left, int width, int frames);

void TimewarpOpenViewer();
void TimewarpRedraw();
void TimewarpDisplay();    // the viewer's display function
void TimewarpDrawViewer(); // the draw function of the viewer item
int TimewarpKeyPress(int c, int a, int b, int d);
// A press on a value in the editor's channel list: a drag steps it, a tap types it.
void TimewarpValueUpdate(ChannelEditorRecord* editor);

// Rows.
void TimewarpTimeLine();
void TimewarpDrawTimeLine();
void TimewarpPreviousKey();
void TimewarpNextKey();
void TimewarpBackward();
void TimewarpForward();
void TimewarpChEdit();
void TimewarpChEditDraw();
int TimewarpChEditGhost(int notify);
void TimewarpSetChMode();
void TimewarpSetInterp();
void TimewarpSetExtrap();
void TimewarpChUndo();
void TimewarpChFrameAll();
void TimewarpChFrameSelection();
void TimewarpChSetKey();
void TimewarpChRemoveKey();
void TimewarpChToggleViews();
void TimewarpChResetSelected();
void TimewarpChCopyChannel();
void TimewarpChPasteChannel();
void TimewarpShowChanged();
void SoftEditTWCurve();
// The page's end: puts the soft-edit viewer back when the page came from there.
void TimewarpLeaveSoftEdit();
