// The EDL page's rows: the list's name and extension, the handle frames and gap filling, the
// page and sorting items, the load, capture and assembly buttons, the VTR entry and exit, and
// the eight cells of the event table.
#include "base/library.h"
#include "edl/edlpage.h"
#include "menu/menu.h"
#include "video/vtrpage.h"

namespace {

// sizeof gives the buffer's full length only because edlpage.h declares the array with its bound;
// an extern declaration with empty brackets would not compile here.
TextFieldRecord EdlNameRecord = {EDLLibraryName, sizeof EDLLibraryName, 0, nullptr};
// The lambda drops the text it is handed because EDLExtensionEdit reads EDLCurrentExtension itself
// when it scans the list directory again.
TextFieldRecord EdlExtensionRecord = {EDLCurrentExtension, sizeof EDLCurrentExtension, 0,
                                      [](const char*) { EDLExtensionEdit(); }};

// Mode 0 gives a black filler the gap's own length: a gap of 40 frames becomes 40 black frames,
// without a question. The function sets the mode and asks for a redraw; it does not rebuild the
// clip list.
void FillGapsClip() {
    FillGapsMode = 0;
    MenuReDraw = 1;
}

// Mode 1 puts a single black frame in a gap, whatever its length, once the operator has confirmed.
// The stored values 0 and 1 equal the match values of the two FillGaps rows in the table.
void FillGapsFrame() {
    FillGapsMode = 1;
    MenuReDraw = 1;
}

constexpr uint32_t EdlButton = 0x21a;
constexpr uint32_t EdlChoice = 0x213;
constexpr uint32_t EdlText = 0x28e;
constexpr uint32_t EdlNumber = 0x226;
constexpr uint32_t EdlCell = 0x2;

// n becomes matchValue, which EDLDisp hands to EDLCellText as the column. Column 7 has to be drawn
// last in a row, because EDLCellText steps to the next event after it.
#define EDL_CELL(name, n)                                                                          \
    { name, MENU_TYPE_BUTTON, EdlCell, nullptr, nullptr, nullptr, n, EDLDisp, nullptr, nullptr }
// The four buttons share EDLPage, which tells them apart by PickFunction->matchValue: 0 first
// page, 1 last, 2 back, 3 forward. A changed number here needs the same change in its switch.
#define EDL_PAGE(name, n)                                                                          \
    {                                                                                              \
        name, MENU_TYPE_BUTTON, EdlButton, nullptr, EDLPage, nullptr, n, nullptr, MenuPickRect,    \
            nullptr                                                                                \
    }

} // namespace

// New rows go before the closing one, whose empty name ends a walk over the table. EDLLoad and
// EDLExit work as a pair: the first saves the library's display mode and the second puts it back.
MenuFunctionRecord EDLMenuFunctions[] = {
    {"EDLLibraryName", MENU_TYPE_TEXT, 0x2, &EdlNameRecord, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"EDLExtension", MENU_TYPE_TEXT, EdlText, &EdlExtensionRecord, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"HeadTail", MENU_TYPE_INT, EdlNumber, &HeadTailFrames, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FillGapsClip", MENU_TYPE_BOOLEAN, EdlChoice & ~MENU_FN_SET, &FillGapsMode, FillGapsClip,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FillGapsFrame", MENU_TYPE_BOOLEAN, EdlChoice & ~MENU_FN_SET, &FillGapsMode, FillGapsFrame,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"EDLCurrentPage", MENU_TYPE_INT, 0x2, &EDLCurrentPage, nullptr, nullptr, 0, EDLPageDisplay,
     nullptr, nullptr},
    {"SortingMode", MENU_TYPE_INT, EdlChoice, &SortingMode, nullptr, SortingModeChange, 0, nullptr,
     MenuPickRect, nullptr},
    {"EDL", MENU_TYPE_BUTTON, EdlButton, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"EDLVtrInit", MENU_TYPE_BUTTON, EdlButton, nullptr, EDLCaptureInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"EDLVtrUnInit", MENU_TYPE_BUTTON, EdlButton, nullptr, VtrEnd, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"EDLExit", MENU_TYPE_BUTTON, EdlButton, nullptr, EDLLibraryFileUnInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"EDLLoad", MENU_TYPE_TEXT, EdlText, &EDLLibraryLoad, EDLLibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"EDLAssemble", MENU_TYPE_BUTTON, EdlButton, nullptr, nullptr, EDLAssemble, 0, nullptr,
     MenuPickRect, nullptr},
    {"EDLCapture", MENU_TYPE_BUTTON, EdlButton, nullptr, nullptr, EDLCapture, 0, nullptr,
     MenuPickRect, nullptr},
    EDL_PAGE("EDLFirstPage", 0),
    EDL_PAGE("EDLLastPage", 1),
    EDL_PAGE("EDLUpPage", 2),
    EDL_PAGE("EDLDownPage", 3),
    {"EDLUpLine", MENU_TYPE_BUTTON, EdlButton, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"EDLDownLine", MENU_TYPE_BUTTON, EdlButton, nullptr, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    EDL_CELL("EDL_edit", 0),
    EDL_CELL("EDL_reel", 1),
    EDL_CELL("EDL_mode", 2),
    EDL_CELL("EDL_effect", 3),
    EDL_CELL("EDL_sin", 4),
    EDL_CELL("EDL_sout", 5),
    EDL_CELL("EDL_rin", 6),
    EDL_CELL("EDL_rout", 7),
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
