// The paint page's library files: palettes, paint sets, pictures, masks and stamps, and the
// records of the page's Load, Save and Remove rows that name them.
#pragma once

#include "base/library.h"
#include "menu/menu.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Palette files ----

constexpr uint16_t PALETTE_FILE_MAGIC = 64242;
constexpr float PALETTE_FILE_VERSION = 3.5f;
constexpr int PALETTE_FILE_HEADER = 104;
// The largest palette file read: the header and a palette memory of 16-bit values are 673 kB.
constexpr size_t PALETTE_FILE_BOUND = size_t(4) << 20;

// 1 when the palette was read; 0 when the file is missing (no message). A file that cannot be
// read whole, or whose header is wrong, raises a numbered error with the path; a name that is
// no plain file (a device, a FIFO, a folder) or past PALETTE_FILE_BOUND is refused at once
// with error 365 naming it. The palette memory is then as it was.
int PaintReadPaletteFile(const char* path);
// Replaces the file whole (a failure keeps the file that was there), then the proxy on request.
void PaintWritePaletteFile(const char* path, int proxy);
void PaintSavePaletteProxy(int right, int left, int bottom, int top, const unsigned char* palette,
                           const char* path);
int PaintLoadPalette(const char* name);
int PaintLoadPaletteQuiet(const char* name);
void PaintSavePalette(const char* name);
void PaintSavePaletteQuiet(const char* name, int proxy);

// The layout of a palette proxy in a frame: zoom and margins, swatch size; zoom 0 when the
// palette does not fit.
struct PaletteProxyLayout {
    int zoom, e, g, swatchWidth, swatchHeight;
};
PaletteProxyLayout PaintPaletteProxyLayout(int areaWidth, int areaHeight, int frameWidth,
                                           int frameHeight);

// ---- Paint set files ----

constexpr int SET_FILE_MAGIC = 64500;
constexpr int SET_WORD_SIZE = 200; // a word of a set file holds at most 199 characters

void PaintLoadSet(const char* name);
void PaintSaveSet(const char* name);
void PaintSaveCurrentSet(const char* name);
// Reads the lines after the header into the set records. A word or name too long, or a name
// that would leave its directory, raises a numbered error naming the path, the records as they
// were.
void PaintReadSet(FILE* file, const char* path);
void PaintWriteSet(FILE* file);
void PaintWriteCurrentSet(FILE* file);
// The next single-quoted name of the file, or null when the file ends before an opening quote.
// A name longer than 1023 characters is refused (error 403 naming the path).
const char* PaintGetFilename(FILE* file, const char* path = "");
extern char PaintSetName[LIBRARY_PATH_SIZE]; // the last set file loaded or saved

// ---- Pictures, masks and stamps ----

void PaintLoadPicture(const char* name);
void PaintSavePicture(const char* name);
void PaintLoadMask(const char* name);
void PaintSaveMask(const char* name);
void PaintLoadStamp(const char* name);
void PaintSaveStamp(const char* name);

// ---- The page's library rows ----

// The records of the rows "LoadPicture" ... "RemoveSet" and the names they carry.
extern char PictureFileName[LIBRARY_PATH_SIZE], MaskFileName[LIBRARY_PATH_SIZE],
    PaletteFileName[LIBRARY_PATH_SIZE], SetFileName[LIBRARY_PATH_SIZE];
// The record of a row by its menu name; null for a name the page does not have.
LibraryFileRecord* PaintLibraryRecord(const char* row);
// A name handed to a row's handler (the browser passes the path it built in the row's
// directory): 1 when it is not empty and holds no host part, no ".." step and no control
// character.
int PaintLibraryNameSafe(const char* name);
// A name read from a set file, used later in another library's directory: as above, and no
// directory either.
int PaintLibraryBareName(const char* name);

// Makes the directory a library file is about to be written in when it is missing (one level,
// mode 0770 less the umask), so that the first save of a fresh installation finds its place.
void PaintLibraryMakeDirectory(const char* path);

// Fills the strokes module's library entries of the paint engine's hook table.
void StrokesInstallLibraryHooks();
MenuFunctionRecord* PaintSettingsMenuFunctions(); // the table registered at FLEX_PAINT_SETTINGS
