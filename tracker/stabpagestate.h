// The stabilizer page's values shared by its source files: the rows of the first four trackers,
// the sub-menu and display choices, the show flags the engine's state sets, and the refresh every
// edit ends with. Only the page's own files include it.
#pragma once

#include <cstdint>

#include "menu/menu.h"
#include "tracker/stabengine.h"

// The float rows of a tracker, in the order of their channels, and its flags.
constexpr int STABV_REFX = 0, STABV_REFY = 1, STABV_REFW = 2, STABV_REFH = 3, STABV_TRACKW = 4,
              STABV_TRACKH = 5, STABV_SHIFTX = 6, STABV_SHIFTY = 7, STABV_OFFX = 8, STABV_OFFY = 9,
              STABV_TRACKX = 10, STABV_TRACKY = 11, STABV_FLOATS = 12;
constexpr int STABF_ACTIVE = 0, STABF_FIXEDREF = 1, STABF_FIXEDX = 2, STABF_FIXEDY = 3,
              STABF_FLAGS = 4;
// Show flags: trackers 1 to 4 exist, back, result and process controls.
constexpr int STABS_TRACKER1 = 0, STABS_BACK = 4, STABS_RESULT = 5, STABS_PROCESS = 6,
              STABS_COUNT = 7;

// Flags of the page's menu functions, and a plain button.
constexpr uint32_t STAB_FN_BUTTON =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t STAB_FN_VALUE =
    MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
constexpr uint32_t STAB_FN_GROUP = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t STAB_FN_TOGGLE =
    MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
inline MenuFunctionRecord StabilizerButton(const char* name, void (*action)()) {
    return {name, MENU_TYPE_BUTTON, STAB_FN_BUTTON, nullptr, action, nullptr,
            0,    nullptr,          MenuPickRect,   nullptr};
}

extern NumericFloatRecord StabilizerValues[4][STABV_FLOATS];
extern int32_t StabilizerFlags[4][STABF_FLAGS];
extern int32_t StabilizerShow[STABS_COUNT];
extern int32_t StabilizerShowDebug; // for the menu file only: nothing sets it
extern int32_t StabilizerShowPath;
extern int32_t StabilizerOver;
// The border colour: the colour item's four channels at the program depth (alpha unused).
extern uint16_t StabilizerColour[4];
extern int32_t StabilizerSetMenu; // 1 to 4 a tracker's rows, 5 the channel editor

// The channel of a tracker a float row is bound to.
Channel* StabilizerRowChannel(StabTrackerRecord* tracker, int row);
// The rows and settings from the engine at a frame; the page redrawn when asked.
void StabilizerGetValues(StabRecord* engine, int frame, bool redraw = true);
// After an edit: the rows again, the preview and the viewer.
void StabilizerRefresh();
// Sets the show flags, the display and the sub-menu from the engine's state and size.
void StabilizerSyncPage(StabRecord* engine);
// Applies the display choice to the module frame (what the viewer shows).
void StabilizerApplyDisplay();
// The next zoom step sets the increments whatever the zoom.
void StabilizerForgetZoom();
// The sub-menu's action: a tracker menu makes its tracker current.
void StabilizerSetMenuAction();
// The page's callbacks on an engine's channel editor: its redraws and the values picked in it.
void StabilizerInstallEditor(StabRecord* engine);
// The extra menu functions of the editor, navigation, resets, statistics and filters, appended
// to the table at n; returns the new count.
int StabilizerAddEditFunctions(MenuFunctionRecord* table, int n);
