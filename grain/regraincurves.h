// The grain page's custom-curve editor: the red, green and blue grain curves of the node (grain
// amplitude 0 to 20 against the input level) in an embedded channel editor over a grid that
// follows the depth, its edit modes chosen by item or by key (space going back to the mode
// before), the home view, and the colour plot that marks the levels of a picked pixel.
#pragma once

struct ReGrainNode;
struct ChannelEditorRecord;
struct MenuFunctionRecord;

extern ChannelEditorRecord* ReGrainCurveEditor; // made with the page's node
extern int regrainCurvesMode;                   // the editor's edit mode (its radio items)
extern int ReGrainPreviousEditMode;             // the mode before the last key change

void ReGrainCurvesInit(ReGrainNode* node);
// The editor's canvas for levels 0 to `limit` across and amplitudes 0 to 20 up: keys clipped to
// that area, on whole levels and tenths.
void ReGrainCurvesGrid(ChannelEditorRecord* editor, int limit);
void ReGrainCurvesUnInit();

// A character typed on the viewer: the edit mode of its letter (A add, D delete, M edit, S
// select, ...), space the mode before. Only while the custom curves are shown (set menu 2); 1
// when the mode changed.
int ReGrainCurvesKey(int key, int setMenu);

// The colour plot at image pixel (x, y): the shown channels' levels there become the node's
// plotted levels (the rendered box inside a crop box). 0 outside the image.
int ReGrainPlotAt(ReGrainNode* node, float x, float y);

// The rows of the page's table: the editor item, its mode radios, home and the colour plot.
void ReGrainCurvesDraw();
void ReGrainCurvesPress();
int ReGrainCurvesNotify(int reason);
void ReGrainCurvesSetMode();
void ReGrainCurvesHome();
void ReGrainPlotColour();
