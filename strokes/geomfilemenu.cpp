// The rows of the cut-out, geometry and auto-paint library, of the colour correction of the
// paint buffers and pastes and of the keyer hook, with the library records behind them. The
// geometry rows hand the library's name to the operations through a buffer of their own, since
// those give the bare file name back in it.
#include "strokes/geomfilemenu.h"

#include "base/library.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "paint/paintconfig.h"
#include "paint/paintstate.h"
#include "strokes/cutoutfile.h"
#include "strokes/geomfile.h"
#include "strokes/paintcorrect.h"
#include "strokes/strokekeyer.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Flags shared by the button rows, the ones that carry a function to run and no value. The text
// and int rows take one of the other two sets.
constexpr uint32_t kFileButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
// Used by the PaintKeySource row alone, which holds an int and sets MENU_FN_SET where the buttons
// set MENU_FN_REDRAW_ITEM.
constexpr uint32_t kFileGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
// Flags of the text rows. Each of them has a library record as its value, which the init functions
// count on when they read it.
constexpr uint32_t kLibrary = 0x28e;

// One name per kind of file, shared by all records of that kind: the six cut-out and cut sequence
// records write to the same buffer, so a name picked for loading is also the one the save and
// remove rows hold. Static storage, so all three start as empty strings.
char CutoutFileName[LIBRARY_PATH_SIZE], GeometryFileName[LIBRARY_PATH_SIZE],
    AutoPaintFileName[LIBRARY_PATH_SIZE];

// Handler behind SaveGeometryRecord. The operation gets a writable local copy, so the caller's
// const name is never written to, and the result is copied to GeometryFileName afterwards. That
// also keeps the two snprintf calls free of overlapping source and target should name point into
// GeometryFileName itself.
void SaveGeometryRow(const char* name) {
    char buffer[LIBRARY_PATH_SIZE];
    // A null name becomes an empty string, and the operation is still called with it. A name of
    // LIBRARY_PATH_SIZE characters or more is cut to fit, with its terminator.
    std::snprintf(buffer, sizeof buffer, "%s", name ? name : "");
    PaintSaveGeometry(buffer);
    // Must come after the operation: what it left in buffer becomes the name that the save, load
    // and remove records share.
    std::snprintf(GeometryFileName, sizeof GeometryFileName, "%s", buffer);
}

// Same round trip as SaveGeometryRow, for loading: copy in, run the operation, then keep the name
// it gives back.
void LoadGeometryRow(const char* name) {
    char buffer[LIBRARY_PATH_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", name ? name : "");
    PaintLoadGeometry(buffer);
    std::snprintf(GeometryFileName, sizeof GeometryFileName, "%s", buffer);
}

// The cut-out, geometry and auto-paint rows list their folder: a fresh home has none yet, so it
// is made before the list is read (as the colour library makes its own).
void PaintLibraryInit() {
    // The value is an untyped pointer, so the cast holds only for rows whose value is a
    // LibraryFileRecord. A new row using this init must have one too. Without a picked row or a
    // value, folder creation is skipped and the list is still initialised.
    if (PickFunction && PickFunction->value) {
        const auto* record = static_cast<const LibraryFileRecord*>(PickFunction->value);
        if (record->directory && record->directory[0]) {
            char dir[LIBRARY_PATH_SIZE];
            // mkdir does no home expansion of its own, so the path is expanded into a local buffer
            // first.
            FramesExpandHome(dir, sizeof dir, record->directory);
            // Makes the last path component only: for a/b/c with a/b absent it fails and creates
            // nothing. The mode is narrowed by the umask, so 0775 under 022 gives 0755.
            mkdir(dir, 0775); // already there: nothing to do; refused: the list says why
        }
    }
    LibraryFileInit();
}

// Builds a record around storage owned elsewhere: the pointers are kept, the text is not copied,
// so buffer, directory and extension must outlive the record. The size is fixed here, so buffer
// must hold at least LIBRARY_PATH_SIZE bytes.
LibraryFileRecord Record(char* buffer, void (*handler)(const char*), char* directory,
                         char* extension) {
    return LibraryFileRecord{buffer, LIBRARY_PATH_SIZE, 0, handler, directory, extension};
}

LibraryFileRecord LoadCutoutRecord =
    Record(CutoutFileName, PaintLoadCutout, CutoutDirectory, CutoutExtension);
LibraryFileRecord SaveCutoutRecord =
    Record(CutoutFileName, PaintSaveCutout, CutoutDirectory, CutoutExtension);
LibraryFileRecord RemoveCutoutRecord =
    Record(CutoutFileName, PaintRemoveCutout, CutoutDirectory, CutoutExtension);
// Sequences use the folder, extension and name buffer of the single cut-outs; only the handler
// differs.
LibraryFileRecord LoadCutSeqRecord =
    Record(CutoutFileName, PaintLoadCutSeq, CutoutDirectory, CutoutExtension);
LibraryFileRecord SaveCutSeqRecord =
    Record(CutoutFileName, PaintSaveCutSeq, CutoutDirectory, CutoutExtension);
LibraryFileRecord RemoveCutSeqRecord =
    Record(CutoutFileName, PaintRemoveCutSeq, CutoutDirectory, CutoutExtension);
LibraryFileRecord SaveGeometryRecord =
    Record(GeometryFileName, SaveGeometryRow, GeometryDirectory, GeometryExtension);
LibraryFileRecord LoadGeometryRecord =
    Record(GeometryFileName, LoadGeometryRow, GeometryDirectory, GeometryExtension);
// Removal goes straight to the operation, with no wrapper copying a name back into
// GeometryFileName.
LibraryFileRecord RemoveGeometryRecord =
    Record(GeometryFileName, PaintRemoveGeometry, GeometryDirectory, GeometryExtension);
LibraryFileRecord SaveAutoPaintRecord =
    Record(AutoPaintFileName, PaintSaveAutoPaint, AutoPaintDirectory, AutoPaintExtension);
LibraryFileRecord LoadAutoPaintRecord =
    Record(AutoPaintFileName, PaintLoadAutoPaint, AutoPaintDirectory, AutoPaintExtension);
LibraryFileRecord RemoveAutoPaintRecord =
    Record(AutoPaintFileName, PaintRemoveAutoPaint, AutoPaintDirectory, AutoPaintExtension);

// The fifth column is the init function in a library row but the action itself in a button row;
// PaintKeySource leaves it null and has its function in the sixth. The numbers given to
// PaintCorrectLibrary pair each name row with its target: 0 dest, 1 front, 2 back, 3 mask, 4 save,
// 5 mask save, 6 paste. The row with a null name ends the table, so new rows go above it.
MenuFunctionRecord FileTable[] = {
    {"LoadCutout", MENU_TYPE_TEXT, kLibrary, &LoadCutoutRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SaveCutout", MENU_TYPE_TEXT, kLibrary, &SaveCutoutRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"RemoveCutout", MENU_TYPE_TEXT, kLibrary, &RemoveCutoutRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LoadCutSeq", MENU_TYPE_TEXT, kLibrary, &LoadCutSeqRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SaveCutSeq", MENU_TYPE_TEXT, kLibrary, &SaveCutSeqRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"RemoveCutSeq", MENU_TYPE_TEXT, kLibrary, &RemoveCutSeqRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SaveGeometry", MENU_TYPE_TEXT, kLibrary, &SaveGeometryRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LoadGeometry", MENU_TYPE_TEXT, kLibrary, &LoadGeometryRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"RemoveGeometry", MENU_TYPE_TEXT, kLibrary, &RemoveGeometryRecord, PaintLibraryInit, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"SaveAutoPaint", MENU_TYPE_TEXT, kLibrary, &SaveAutoPaintRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LoadAutoPaint", MENU_TYPE_TEXT, kLibrary, &LoadAutoPaintRecord, PaintLibraryInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"RemoveAutoPaint", MENU_TYPE_TEXT, kLibrary, &RemoveAutoPaintRecord, PaintLibraryInit, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectDest", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectDest, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCorrectFront", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectFront, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCorrectBack", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectBack, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCorrectMask", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectMask, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCorrectSave", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectSave, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCorrectMaskSave", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectMaskSave, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectResetDest", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectResetDest,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectResetFront", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectResetFront,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectResetBack", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectResetBack,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectResetMask", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectResetMask,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectResetSave", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectResetSave,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectResetMaskSave", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectResetMaskSave,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectDestName", MENU_TYPE_TEXT, kLibrary, PaintCorrectLibrary(0), LibraryFileInit,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectFrontName", MENU_TYPE_TEXT, kLibrary, PaintCorrectLibrary(1), LibraryFileInit,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectBackName", MENU_TYPE_TEXT, kLibrary, PaintCorrectLibrary(2), LibraryFileInit,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectMaskName", MENU_TYPE_TEXT, kLibrary, PaintCorrectLibrary(3), LibraryFileInit,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectSaveName", MENU_TYPE_TEXT, kLibrary, PaintCorrectLibrary(4), LibraryFileInit,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectMaskSaveName", MENU_TYPE_TEXT, kLibrary, PaintCorrectLibrary(5), LibraryFileInit,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectPaste", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectPaste, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintCorrectResetPaste", MENU_TYPE_BUTTON, kFileButton, nullptr, PaintCorrectResetPaste,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintCorrectPasteName", MENU_TYPE_TEXT, kLibrary, PaintCorrectLibrary(6), LibraryFileInit,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintKey", MENU_TYPE_BUTTON, kFileButton, nullptr, p_key, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintResetKey", MENU_TYPE_BUTTON, kFileButton, nullptr, p_resetKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintKeySource", MENU_TYPE_INT, kFileGroup, &paintKeySource, nullptr, p_callKeyBuffers, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintKeyName", MENU_TYPE_TEXT, kLibrary, PaintKeyLibrary(), LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

} // namespace

// Hands out the static table itself, not a copy: the same writable array on each call, which the
// caller must not free. No count is returned, so the end is found by the null name.
MenuFunctionRecord* GeomFileMenuFunctions() {
    return FileTable;
}
