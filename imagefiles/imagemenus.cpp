// The image page's menu functions: the import, export and removal file items with their
// directory listing, the format and its extension, the import, export and removal modes, the
// size adaptation and alpha settings, the sequence settings and the LUT items.
#include "imagefiles/imagemenus.h"

#include "base/error.h"
#include "base/library.h"
#include "display/graphics.h"
#include "files/librarybrowse.h"
#include "frame/colordepth.h"
#include "imagefiles/imagemodule.h"
#include "imagefiles/imageops.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "reels/clipselect.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kText = 0x28e; // wait for release, clear, redraw, edit, title
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
// A choice redraws the whole page, unlike a number, because it can alter other items: a new format
// changes the extension text and both enable flags.
constexpr uint32_t kChoice =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kBool = 0x213;
constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr int MSG_PICK_TO_EXPORT = 583;

// A typed folder opens in the list, for the name to be typed or picked there.
void ImportFile(const char* name) {
    // A true result means the text was handled as a folder, so nothing is imported. Any other text
    // goes on, including a relative path such as "day1/shot", which ImageImport resolves against
    // ImageDirectory.
    if (!LibraryOpenTypedFolder(name)) ImageImport(name);
}
// Declared ahead because ExportFile needs it before its definition further down.
void ProposeName();
void ExportFile(const char* name) {
    if (LibraryOpenTypedFolder(name))
        ProposeName(); // the clip's name again, in the folder now shown
    else
        ImageExport(name);
}
void RemoveFile(const char* name) {
    if (!LibraryOpenTypedFolder(name)) ImageRemove(name);
}
// The title call follows the load, so an exception thrown by the load skips it.
void ImportLut(const char* name) {
    ImageInLUTLoad(name);
    InLutTitle();
}
void ExportLut(const char* name) {
    ImageOutLUTLoad(name);
    OutLutTitle();
}
// The text goes into the buffer that IM_TypeExt returns, which must hold IMAGE_EXT_SIZE bytes, as
// well as into ImageExtension. TakeExtension reads from IM_TypeExt too, so without the first copy
// its next call would bring back the former extension. For a type where IM_TypeExt gives null,
// only ImageExtension changes. Longer text is cut to fit.
void NewExtension(const char* text) {
    if (char* ext = IM_TypeExt(ImageFileType)) std::snprintf(ext, IMAGE_EXT_SIZE, "%s", text);
    std::snprintf(ImageExtension, sizeof ImageExtension, "%s", text);
    // The current record is selected again because the extension may have changed under it; with
    // no record selected there is nothing to refresh.
    if (Library) LibraryFileSelect(Library);
}

// One buffer serves both LUT records, so a name entered through one is also the name the other
// holds.
char LutFileName[LIBRARY_PATH_SIZE] = "";
// The extension field has its own buffer: NewExtension carries its text over to ImageExtension,
// and TakeExtension copies the other way.
char ExtensionText[IMAGE_EXT_SIZE] = "";

// The three image records point at the same name, directory and extension buffers and differ only
// in the function they call. A write to ImageExtension therefore reaches all of them, and a name
// left by one is still there for the next.
LibraryFileRecord ImageLibraryLoad = {ImageFileName, sizeof ImageFileName, 0,
                                      ImportFile,    ImageDirectory,       ImageExtension};
LibraryFileRecord ImageLibrarySave = {ImageFileName, sizeof ImageFileName, 0,
                                      ExportFile,    ImageDirectory,       ImageExtension};
LibraryFileRecord ImageLibraryRemove = {ImageFileName, sizeof ImageFileName, 0,
                                        RemoveFile,    ImageDirectory,       ImageExtension};
// The LUT files lie in the configured LUT directory (its buffer follows the configuration).
LibraryFileRecord ImageLibraryInLut = {LutFileName, sizeof LutFileName,     0,
                                       ImportLut,   GraphicsLutDirectory(), LutExtension};
LibraryFileRecord ImageLibraryOutLut = {LutFileName, sizeof LutFileName,     0,
                                        ExportLut,   GraphicsLutDirectory(), LutExtension};
TextFieldRecord ExtensionField = {ExtensionText, sizeof ExtensionText, 0, NewExtension};
// No function is attached, so nothing here checks the text on entry. ImportSequence reads the
// buffer when it runs: "Auto" in any letter case takes the numbering from the chosen name, and
// other text must pass ImagePatternCheck.
TextFieldRecord SequenceField = {ImageSequenceName, sizeof ImageSequenceName, 0, nullptr};
TextFieldRecord ExportFormatField = {ImageExportFormat, sizeof ImageExportFormat, 0, nullptr};

// Depends on ImageFileType being current, and has to run before LibraryFileSelect so that the
// record is selected with the right extension. When IM_TypeExt gives null, ImageExtension stays as
// it was and only the field's text is brought in line with it.
void TakeExtension() {
    if (const char* ext = IM_TypeExt(ImageFileType))
        std::snprintf(ImageExtension, sizeof ImageExtension, "%s", ext);
    std::snprintf(ExtensionText, sizeof ExtensionText, "%s", ImageExtension);
}

void SaveSelectMode() {
    // -1 marks that no mode has been seen yet, so the first call only remembers the mode. With
    // calls at modes 0, 0 and 1, only the third sets ClipSelectResetFlag.
    static int last = -1;
    if (last != -1 && last != ImageSaveSelectMode) ClipSelectResetFlag = 1;
    last = ImageSaveSelectMode;
}

// Relies on the new format already being stored in ImageFileType, which both calls below read.
void FormatChanged() {
    ImageUpdateAvailability();
    TakeExtension();
    if (Library) LibraryFileSelect(Library);
}

// The LUT items work on their own library records; this goes back to the image record that matches
// ImageLoading, which ImageLoadInit sets to 1 and ImageSaveInit to 0.
void LoadLutEnd() {
    LibraryFileSelect(ImageLoading ? &ImageLibraryLoad : &ImageLibrarySave);
}

// The export proposes the front clip's name, made safe as a file name (the entry keeps it).
void ProposeName() {
    // Without a front clip the name already in ImageFileName stays.
    if (!FrontClipPtr) return;
    char* out = ImageFileName;
    size_t i = 0;
    // The bound keeps one byte for the terminator, so a long clip name is cut. "Shot 1/a" becomes
    // "Shot_1#a"; since a slash turns into '#', the proposal never holds a folder. Different clip
    // names can give the same proposal: "a/b" and "a.b" both become "a#b".
    for (const char* p = FrontClipPtr->name; *p && i + 1 < sizeof ImageFileName; ++p) {
        const char c = *p;
        out[i++] = c == ' ' ? '_'
                   : ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_')
                       ? c
                       : '#';
    }
    out[i] = '\0';
    // A name typed replaces the proposal rather than following it ("VTR_Capture2cap2").
    KeyboardProposeText(ImageFileName);
}

} // namespace

// Selects no library record; that is left to the init function of each file item.
void ImageMenusInit() {
    TakeExtension();
    ImageUpdateAvailability();
}

// Has to be called again after a change of ImageFileType or ImageLoading, since both flags are
// computed from them. For SGI files the 12-bit item is enabled on import at any frame depth, but
// on export only with 12-bit frames. Only the enable flags change; the Image12LSB setting keeps
// its value.
void ImageUpdateAvailability() {
    Image12LSBEnable = ImageFileType == IM_FILE_SGI && (ImageLoading || _ClrBitPerChnl == 12);
    CineonLutEditorEnable = ImageFileType == IM_FILE_CINEON && ImageLoading;
}

void ImageLoadInit() {
    // The clip comes first: ErrorAbort is taken not to return, so a refused selection leaves
    // ImageLoading and the selected record untouched.
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP)) ErrorAbort();
    TakeExtension();
    // Set before ImageUpdateAvailability, which reads it.
    ImageLoading = 1;
    ImageUpdateAvailability();
    LibraryFileSelect(&ImageLibraryLoad);
}

// Save mode 1 asks for a matte clip along with the front one; other modes ask for the front clip
// alone. ProposeName reads FrontClipPtr, so it must follow the selection.
void ImageSaveInit() {
    const int roles = ImageSaveSelectMode == 1 ? ROLE_FRONT | ROLE_MATTE : ROLE_FRONT;
    if (!ClipSelectAsking(MSG_PICK_TO_EXPORT, roles, 0)) ErrorAbort();
    TakeExtension();
    ImageLoading = 0;
    ImageUpdateAvailability();
    LibraryFileSelect(&ImageLibrarySave);
    ProposeName();
}

// Needs no clip, and leaves ImageLoading and the enable flags as they were.
void ImageRemoveInit() {
    TakeExtension();
    LibraryFileSelect(&ImageLibraryRemove);
}

// Single, Sequence and All share ImageImportMode and differ in the value 0, 1 or 2, which must
// agree with the switch in ImageImport. The two Enable entries have no flags and no pick function;
// they only expose what ImageUpdateAvailability computed. ImageSave adds MENU_FN_KEEP_TEXT for the
// name that ProposeName puts in the buffer. The entry with the empty name and MENU_TYPE_END closes
// the table, so new items go before it.
MenuFunctionRecord ImageMenuFunctions[] = {
    {"ImageSaveSelectMode", MENU_TYPE_INT, kChoice, &ImageSaveSelectMode, SaveSelectMode, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ImageLoad", MENU_TYPE_TEXT, kText, &ImageLibraryLoad, ImageLoadInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImageSave", MENU_TYPE_TEXT, kText | MENU_FN_KEEP_TEXT, &ImageLibrarySave, ImageSaveInit,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ImageRemove", MENU_TYPE_TEXT, kText, &ImageLibraryRemove, ImageRemoveInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ImageFormat", MENU_TYPE_INT, kChoice, &ImageFileType, FormatChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FileExtension", MENU_TYPE_TEXT, kText, &ExtensionField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Compression", MENU_TYPE_BOOLEAN, kBool, &ImageCompression, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"Image12LSBEnable", MENU_TYPE_BOOLEAN, 0, &Image12LSBEnable, nullptr, nullptr, 1, nullptr,
     nullptr, nullptr},
    {"CineonLutEditorEnable", MENU_TYPE_BOOLEAN, 0, &CineonLutEditorEnable, nullptr, nullptr, 1,
     nullptr, nullptr, nullptr},
    {"Image12LSB", MENU_TYPE_BOOLEAN, kBool, &Image12LSB, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"Single", MENU_TYPE_INT, kChoice, &ImageImportMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Sequence", MENU_TYPE_INT, kChoice, &ImageImportMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"All", MENU_TYPE_INT, kChoice, &ImageImportMode, nullptr, nullptr, 2, nullptr, MenuPickRect,
     nullptr},
    {"ExportSingle", MENU_TYPE_INT, kChoice, &ImageExportMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ExportClip", MENU_TYPE_INT, kChoice, &ImageExportMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"RemoveSingle", MENU_TYPE_INT, kChoice, &ImageRemoveMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"RemoveSequence", MENU_TYPE_INT, kChoice, &ImageRemoveMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PanStartX", MENU_TYPE_INT, kNumber, &PanStartX, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PanStartY", MENU_TYPE_INT, kNumber, &PanStartY, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ImageOperation", MENU_TYPE_INT, kChoice, &ImportOperation, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImageReSizeFilter", MENU_TYPE_INT, kChoice, &ImageResizeFilter, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Alpha", MENU_TYPE_BOOLEAN, kBool, &ImageAlpha, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"SegmentClip", MENU_TYPE_BOOLEAN, kBool, &ImageSegmentClip, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"StepMode", MENU_TYPE_BOOLEAN, kBool, &ImageStepMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"AlphaInvert", MENU_TYPE_BOOLEAN, kBool, &ImageAlphaInvert, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"EditSequenceFile", MENU_TYPE_TEXT, kText, &SequenceField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ExportEditFormat", MENU_TYPE_TEXT, kText, &ExportFormatField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SequenceStart", MENU_TYPE_INT, kNumber, &SequenceStart, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SequenceStop", MENU_TYPE_INT, kNumber, &SequenceStop, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SequenceStep", MENU_TYPE_INT, kNumber, &SequenceStep, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImportLutName", MENU_TYPE_TEXT, kText, &ImageLibraryInLut, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ExportLutName", MENU_TYPE_TEXT, kText, &ImageLibraryOutLut, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LoadLutEnd", MENU_TYPE_BUTTON, kButton, nullptr, LoadLutEnd, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"UseInLutBool", MENU_TYPE_BOOLEAN, kBool, &UseInLut, UseInLutSet, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"UseOutLutBool", MENU_TYPE_BOOLEAN, kBool, &UseOutLut, UseOutLutSet, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
