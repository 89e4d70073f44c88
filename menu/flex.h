// The menu definition language: the reader that fills the menu tables from the menu files (with
// includes, numbered errors naming the file, line and text), the registry of the page modules'
// function tables that item lines name, and menu icons from SGI image files.
#pragma once

#include "menu/menu.h"

#include <cstdint>

// ---- Function registry --------------------------------------------------------------------------

// The places of the page modules' function tables in the list; where two tables offer one name
// (without regard to case), the earlier place wins.
enum FlexTableSlot {
    FLEX_CONFIG,
    FLEX_PLAY,
    FLEX_AUDIO,
    FLEX_COLOR_PICKER,
    FLEX_COMPOSITE,
    FLEX_ACTION,
    FLEX_COLOUR,
    FLEX_DDR,
    FLEX_DIFFERENCE,
    FLEX_EDITING,
    FLEX_EDL,
    FLEX_EFFECTS,
    FLEX_ETHERNET,
    FLEX_FILTER,
    FLEX_FONT,
    FLEX_FORMAT,
    FLEX_FRAMES,
    FLEX_GIO,
    FLEX_GRAPHICS,
    FLEX_HELP,
    FLEX_IMAGE,
    FLEX_KEYBOARD,
    FLEX_KEY,
    FLEX_MORF,
    FLEX_LIBRARY,
    FLEX_LUT_EDITOR,
    FLEX_MENU,
    FLEX_MESSAGE,
    FLEX_MONCAL,
    FLEX_NUMERIC,
    FLEX_OMF,
    FLEX_OPTICS,
    FLEX_PAINT,
    FLEX_PROCESSING,
    FLEX_PROGRAM,
    FLEX_RECORD,
    FLEX_REEL,
    FLEX_SCSI,
    FLEX_SPREL,
    FLEX_STABILIZER,
    FLEX_SYSTEM,
    FLEX_TAPE,
    FLEX_TEXT,
    FLEX_TIMELINE,
    FLEX_VIEWING,
    FLEX_CROP_BOX,
    FLEX_VIDEO,
    FLEX_VTR,
    FLEX_TIMEWARP,
    FLEX_POINTER,
    FLEX_BATCH,
    FLEX_CLIPMGT,
    FLEX_OLD_CLIPMGT,
    FLEX_MODULE,
    FLEX_DISSOLVE,
    FLEX_MEMORY,
    FLEX_SOFT_EDIT,
    FLEX_DEGRAIN,
    FLEX_REGRAIN,
    FLEX_PAINT_SETTINGS,      // the paint page's media, sets, palette and library rows
    FLEX_PAINT_GEOMETRY,      // the paint page's graphics rows
    FLEX_PAINT_GEOMETRY_EDIT, // the paint page's stroke editing rows
    FLEX_PAINT_PASTE,         // the paint page's cut-and-paste rows
    FLEX_PAINT_FILES,         // the paint page's geometry, cut-out and correction rows
    FLEX_PAINT_WAITING,       // rows whose module is not there yet: they only fill gaps, silently
    FLEX_TABLES
};

// The tables in list order (null where no module has registered yet), ended by a null entry.
// The menu engine's own table and the keyboard's are there from the start.
extern MenuFunctionRecord* FlexFunctionsList[FLEX_TABLES + 1];

// A page module offers its table (ended by a row named "") at its place; start-up calls this
// before the menu files are read. Registering null withdraws the table.
void FlexRegisterFunctions(FlexTableSlot slot, MenuFunctionRecord* table);

constexpr int FLEX_REGISTRY_SIZE = 5000;
// Builds the name registry from the list ("Duplicate menu entry : %s\n" on standard error for a
// later name equal to an earlier one), looks a lower-case name up, releases it.
void FlexRegistryBuild();
MenuFunctionRecord* FlexRegistryLookup(const char* lowerName);
void FlexRegistryRelease();
// Diagnostic listing of every row name of every table.
void SpillGuts();

// An icon from an SGI image file: RGBA pixels (4 bytes a pixel, bottom row first), already
// passed through the inverse display gamma; the caller owns them (release with free). Null for
// a file that is missing or unreadable, or not an image of 3 or 4 channels of 8-bit samples of
// at most FLEX_ICON_MAX pixels a side.
constexpr int FLEX_ICON_MAX = 1024;
unsigned char* FlexLoadIcon(const char* path, uint16_t* width, uint16_t* height, int* format);

// ---- Reader -------------------------------------------------------------------------------------

constexpr int FLEX_INCLUDE_LEVELS = 5; // the top file and four nested includes
constexpr int FLEX_LINE_SIZE = 200;

// The menu file set a start reads when no other is named (-f).
constexpr char FLEX_START_SET[] = "default";
extern char FlexDefault[256]; // base name of the menu file set (FLEX_START_SET, or -f)
extern char FlexAltDirectory[1024];
extern int16_t FlexIncludeFileNumber;
extern char FlexFileName[FLEX_INCLUDE_LEVELS][1024];
extern int32_t FlexLine[FLEX_INCLUDE_LEVELS];
extern char FlexString[FLEX_LINE_SIZE];
extern int16_t FlexDefineMode; // 0 top, 1 button, 2 cursor, 3 menu block, 4 finished
extern int FlexOffsetX;
extern int16_t FlexMenuListCount, FlexSubMenuListCount, FlexMenuItemCount, FlexIconCount;
extern const char FlexNULLString[];

void FlexReadDefault();
void FlexRead(const char* extension);
