// The paint page's library rows: the records of its Load, Save and Remove rows for palettes,
// sets, pictures, masks and stamps and the medium filter's name, the rows' action that opens
// the file library, the check that keeps names in their directory, and the strokes module's
// library entries of the paint engine's hook table. The rows join the page's settings rows in
// one table.
#include "strokes/strokelibfiles.h"

#include "filter/filterpage.h"
#include "fonts/fontlist.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "paint/paintbrush.h"
#include "paint/paintbrushe.h"
#include "paint/paintconfig.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintsettings.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "strokes/strokedraw.h"

#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

char PictureFileName[LIBRARY_PATH_SIZE], MaskFileName[LIBRARY_PATH_SIZE],
    PaletteFileName[LIBRARY_PATH_SIZE], SetFileName[LIBRARY_PATH_SIZE];

namespace {

void LoadPaletteRow(const char* name) {
    PaintLoadPalette(name);
}
// The brush editor's files: the brush, its pressure curve or both, by the editor's file type.
void LoadBrushRow(const char* name) {
    BrushEditLoad(name);
}
void SaveBrushRow(const char* name) {
    BrushEditSave(name);
}
char BrushEditName[LIBRARY_PATH_SIZE] = "userbrush";

#define RECORD(buffer, handler, dir, ext)                                                          \
    LibraryFileRecord {                                                                            \
        buffer, LIBRARY_PATH_SIZE, 0, handler, dir, ext                                            \
    }

struct Row {
    const char* name;
    LibraryFileRecord record;
};

Row rows[] = {
    {"LoadPicture", RECORD(PictureFileName, PaintLoadPicture, PictureDirectory, PictureExtension)},
    {"SavePicture", RECORD(PictureFileName, PaintSavePicture, PictureDirectory, PictureExtension)},
    {"RemovePicture",
     RECORD(PictureFileName, LibraryRemoveAll, PictureDirectory, PictureExtension)},
    {"LoadMask", RECORD(MaskFileName, PaintLoadMask, MaskDirectory, MaskExtension)},
    {"SaveMask", RECORD(MaskFileName, PaintSaveMask, MaskDirectory, MaskExtension)},
    {"RemoveMask", RECORD(MaskFileName, LibraryRemoveAll, MaskDirectory, MaskExtension)},
    {"LoadPalette", RECORD(PaletteFileName, LoadPaletteRow, PaletteDirectory, PaletteExtension)},
    {"SavePalette", RECORD(PaletteFileName, PaintSavePalette, PaletteDirectory, PaletteExtension)},
    {"RemovePalette",
     RECORD(PaletteFileName, LibraryRemoveAll, PaletteDirectory, PaletteExtension)},
    {"LoadStamp", RECORD(PictureFileName, PaintLoadStamp, PictureDirectory, PictureExtension)},
    {"SaveStamp", RECORD(PictureFileName, PaintSaveStamp, PictureDirectory, PictureExtension)},
    {"LoadSet", RECORD(SetFileName, PaintLoadSet, SetDirectory, SetExtension)},
    {"SaveSet", RECORD(SetFileName, PaintSaveSet, SetDirectory, SetExtension)},
    {"SaveCurrentSet", RECORD(SetFileName, PaintSaveCurrentSet, SetDirectory, SetExtension)},
    {"RemoveSet", RECORD(SetFileName, LibraryRemoveAll, SetDirectory, SetExtension)},
    {"PaintFilterName",
     RECORD(PaintLibraryFilterName, PaintLoadFilter, FilterDirectory, FilterExtension)},
    {"BrushEditLoad",
     RECORD(BrushEditName, LoadBrushRow, PaintBrushDirectory, PaintBrushExtension)},
    {"BrushEditSave",
     RECORD(BrushEditName, SaveBrushRow, PaintBrushDirectory, PaintBrushExtension)},
    {"BrushPressureLoad",
     RECORD(BrushEditName, LoadBrushRow, PaintBrushDirectory, PaintBrushExtension)},
    {"BrushPressureSave",
     RECORD(BrushEditName, SaveBrushRow, PaintBrushDirectory, PaintBrushExtension)},
    {"paintGeometryTextLoadFont",
     RECORD(paintGeometryTextFont, PaintTextLoadFont, FontDirectory, FontExtension)},
};

#undef RECORD

// The text of the text strokes, typed into its row.
void TextStringTyped(const char* text) {
    PaintTextStringEdit(text);
}
TextFieldRecord TextStringField = {paintGeometryTextString, STROKE_TEXT_SIZE - 1, 0,
                                   TextStringTyped};

bool IsPaletteRow(const char* name) {
    return std::strstr(name, "Palette") != nullptr;
}

// The action of the library rows: the paint is saved, the browser opens on the row's record,
// in its directory, made first when missing (a fresh installation has none of them yet).
void PaintLibraryFileInit() {
    if (PaintActive) PaintSaveBuffers();
    if (PickFunction && PickFunction->value) {
        const auto* record = static_cast<const LibraryFileRecord*>(PickFunction->value);
        char path[LIBRARY_PATH_SIZE];
        PaintLibraryMakeDirectory(
            LibraryMakePath(record->directory, record->extension, "name", path));
    }
    LibraryFileInit();
    KeyboardClear();
}

// The palette rows first save the palette as "current", so the browser shows it as it is.
void PaintPaletteLibraryFileInit() {
    PaintSavePaletteQuiet("current", 1);
    PaintLibraryFileInit();
}

std::vector<MenuFunctionRecord> table;

} // namespace

LibraryFileRecord* PaintLibraryRecord(const char* row) {
    for (Row& r : rows)
        if (row && std::strcmp(r.name, row) == 0) return &r.record;
    return nullptr;
}

int PaintLibraryNameSafe(const char* name) {
    if (!name || !*name) return 0;
    for (const char* p = name; *p; p++)
        if (std::iscntrl(static_cast<unsigned char>(*p)) || *p == ':') return 0;
    // No ".." step anywhere in the path.
    const char* p = name;
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return 0;
        if (!end) break;
        p = end + 1;
    }
    return 1;
}

int PaintLibraryBareName(const char* name) {
    return PaintLibraryNameSafe(name) && !std::strchr(name, '/') && std::strcmp(name, ".") != 0;
}

MenuFunctionRecord* PaintSettingsMenuFunctions() {
    if (table.empty()) {
        for (MenuFunctionRecord* r = PaintSettingsRows(); r->name; r++)
            table.push_back(*r);
        for (Row& r : rows)
            table.push_back(
                {r.name, MENU_TYPE_TEXT, 0x28e, &r.record,
                 IsPaletteRow(r.name) ? PaintPaletteLibraryFileInit : PaintLibraryFileInit, nullptr,
                 0, nullptr, MenuPickRect, nullptr});
        table.push_back({"paintGeometryTextString", MENU_TYPE_TEXT,
                         MENU_FN_EDIT | MENU_FN_KEEP_TEXT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM,
                         &TextStringField, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr});
        table.push_back({nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr});
    }
    return table.data();
}

void PaintLibraryMakeDirectory(const char* path) {
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash || slash == path) return;
    const std::string dir(path, size_t(slash - path));
    mkdir(dir.c_str(), 0770); // already there: nothing to do; refused: the write says why
}

void StrokesInstallLibraryHooks() {
    PaintStrokeHooks& h = PaintStrokeHook;
    h.loadPaletteQuiet = PaintLoadPaletteQuiet;
    h.savePaletteQuiet = PaintSavePaletteQuiet;
    h.loadSet = PaintLoadSet;
    h.saveSet = PaintSaveSet;
}
