// The OMF page's rows: its buttons, file and clip names, the save choices and the load
// preview and filter; the page's viewer draws through the viewing rows.
#include "base/library.h"
#include "edit/cropbox.h"
#include "edit/omfpage.h"
#include "menu/menu.h"
#include "menu/viewing.h"

namespace {

// The load and save rows edit the same OMFPathName and differ only in the function that takes the
// entered name. Directory and extension are held by pointer, so a directory configured after these
// records are built is still the one the file list uses.
LibraryFileRecord OmfLoadNameRecord = {OMFPathName,  LIBRARY_PATH_SIZE, 0, OMFLoadFileNameEntered,
                                       OMFDirectory, OMFExtension};
LibraryFileRecord OmfSaveNameRecord = {OMFPathName,  LIBRARY_PATH_SIZE, 0, OMFSaveFileNameEntered,
                                       OMFDirectory, OMFExtension};
// No function runs when this name is entered: OMFLoad reads OMFClipName when the load starts, so
// the last text in the field counts.
TextFieldRecord OmfLoadClipRecord = {OMFClipName, 1024, 0, nullptr};
// Entering the save name runs a function, because the file path follows the clip name until a file
// name has been typed.
TextFieldRecord OmfSaveClipRecord = {OMFClipName, 1024, 0, OMFSaveClipNameEntered};

// The name items clear the box's overlay before the file list opens over the viewer.
void OmfNameItem() {
    CropBoxClear();
    LibraryFileInit();
}

// One flag word for each kind of row keeps rows of a kind alike. The two end buttons and the
// viewer row give their own values instead.
constexpr uint32_t OmfButton = 0x21a;
constexpr uint32_t OmfChoice = 0x213;
constexpr uint32_t OmfText = 0x28e;
constexpr uint32_t OmfNumber = 0x226;

} // namespace

// Rows of both sides sit in one table, each tying a page item to the variable it edits and the
// functions it runs. The row with the empty name and MENU_TYPE_END closes the table and must stay
// last. Value rows point straight at the page's globals, so the save and load code reads the
// current choice from those globals without asking the menu.
MenuFunctionRecord OMFMenuFunctions[] = {
    {"OMFLoadEnd", MENU_TYPE_BUTTON, 0x29a, nullptr, OMFLoadEnd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFLoadSelect", MENU_TYPE_BUTTON, OmfButton, nullptr, OMFLoadSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"OMFLoad", MENU_TYPE_BUTTON, OmfButton, nullptr, OMFLoad, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFLoadFileName", MENU_TYPE_TEXT, OmfText, &OmfLoadNameRecord, OmfNameItem, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"OMFLoadClipName", MENU_TYPE_TEXT, OmfText, &OmfLoadClipRecord, CropBoxClear, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"OMFLoadPreview", MENU_TYPE_BOOLEAN, OmfChoice, &OMFLoadPreview, nullptr,
     OMFLoadPreviewChanged, 1, nullptr, MenuPickRect, nullptr},
    {"OMFLoadResizeFilter", MENU_TYPE_INT, OmfChoice, &OMFLoadResizeFilter,
     OMFLoadResizeFilterChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFSaveEnd", MENU_TYPE_BUTTON, 0x29a, nullptr, OMFSaveEnd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFSaveSelect", MENU_TYPE_BUTTON, OmfButton, nullptr, OMFSaveSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"OMFSave", MENU_TYPE_BUTTON, OmfButton, nullptr, OMFSave, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFSaveFileName", MENU_TYPE_TEXT, OmfText | MENU_FN_KEEP_TEXT, &OmfSaveNameRecord,
     OmfNameItem, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFSaveClipName", MENU_TYPE_TEXT, OmfText, &OmfSaveClipRecord, CropBoxClear, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"OMFDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"OMFOper", MENU_TYPE_INT, OmfChoice, &OMFOper, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFJPEGState", MENU_TYPE_BOOLEAN, OmfChoice, &OMFJPEGState, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"OMFAVR", MENU_TYPE_INT, OmfChoice, &OMFAVR, nullptr, OMFAvrChanged, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFPanX", MENU_TYPE_INT, OmfNumber, &OMFPanX, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFPanY", MENU_TYPE_INT, OmfNumber, &OMFPanY, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
