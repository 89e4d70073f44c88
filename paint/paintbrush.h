// The brush table: every brush file of the brush directory loaded at start-up into Brushes,
// the parallel items of the brush strip (label, size, icon), the reader and writer of brush
// files, the dab diameter for a size value, the current brush's GL texture, and the choice of
// the current brush (with Control: the settings travel with the brushes).
//
// A brush file is an SGI image file (three equal 16-bit channels, size x size) followed by a
// 556-byte big-endian trailer: magic 64251, two reserved bytes, version 4.4 as a float, the
// 488-byte brush record, 60 reserved bytes. A file that is short, unreadable, of another magic
// or version, of a size outside 1..512 or whose image disagrees with its trailer is skipped
// with its numbered message; only a table left empty is an error.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

constexpr int BRUSH_PRESSURE_MAP_SIZE = 101; // opacity by pressure percent 0..100
constexpr int BRUSH_MAX_SIZE = 512;
constexpr int BRUSH_RECORD_BYTES = 488;  // the record as stored in a file
constexpr int BRUSH_TRAILER_BYTES = 556; // the trailer after the image
constexpr uint16_t BRUSH_MAGIC = 64251;
constexpr float BRUSH_VERSION = 4.4f;
// The largest brush file read: a 512-square image of three 16-bit channels is 1.5 MB, a little
// more run-length coded at worst.
constexpr size_t BRUSH_FILE_BOUND = size_t(8) << 20;

// Message numbers of the brush files.
constexpr int BRUSH_MSG_UNREADABLE = 131; // short or unreadable file (path)
constexpr int BRUSH_MSG_SIZE = 140;       // size outside 1..512 (path, size)
constexpr int BRUSH_MSG_IMAGE = 143;      // image not size x size (path, width, height, size)
constexpr int BRUSH_MSG_MAGIC = 156;      // (magic, path)
constexpr int BRUSH_MSG_VERSION = 157;    // (path, version, path)

// One brush: its type (1: every dab at a random angle), its size, its pressure map (opacity in
// the top byte of each word), the eight parameters with their sources, and its pixels
// (size x size values: bytes at 8 bits, 16-bit words holding value x 16 at 12 bits).
struct BrushRecord {
    int32_t type;
    int16_t size;
    int16_t reserved;
    uint32_t pressureMap[BRUSH_PRESSURE_MAP_SIZE];
    int32_t sizeSource, sizeValue;
    int32_t rateSource, rateValue;
    int32_t pressureSource, pressureValue;
    int32_t noiseSource, noiseValue;
    int32_t jitterSource, jitterValue;
    int32_t directionSource, directionValue;
    int32_t rollSource, rollValue;
    int32_t colourSource, colourValue;
    int32_t bitsPerChannel; // 8 or 12, set when loaded
    int32_t colourFormat;   // 1, set when loaded
    void* pixels;
};

// The stored form of a record (big-endian, pixels written as 0) and back (pixels, depth and
// format left to the caller).
void BrushRecordToBytes(const BrushRecord* record, uint8_t out[BRUSH_RECORD_BYTES]);
void BrushRecordFromBytes(const uint8_t in[BRUSH_RECORD_BYTES], BrushRecord* record);

// One item of the brush strip: item i shows brush i.
struct BrushStripItem {
    char* label; // the brush file's path (owned)
    int16_t width, height;
    GLenum format; // GL_LUMINANCE
    int16_t flag;
    unsigned char* icon; // size x size grey bytes; at 8 bits also the brush's pixels
};

extern BrushRecord* Brushes;
extern BrushStripItem* BrushItems;
extern int16_t BrushItemCount;     // brushes loaded (the strip's item count)
extern int BrushCapacity;          // slots allocated in both arrays
extern int16_t PreviousPaintBrush; // -1 before the first selection
extern char PaintBrushName[1024];
extern int16_t BrushSize; // the current brush's size, set with its texture
extern int BrushMenu;     // 1 while the brush editor is open
extern uint32_t BrushPressureMap[BRUSH_PRESSURE_MAP_SIZE];
extern char PaintBrushDirectory[1024]; // from the "Brush" keyword
extern char PaintBrushExtension[32];   // "brush"

// Loads every brush file of the directory in name order. No file, or none accepted: error 382
// naming the directory (the table is then empty and nothing paints). No memory: fatal 383.
void InitBrushes();
// Frees the table, the items and the texture.
void PaintFreeBrushes();
// Makes room for count slots (the brush editor appends); 0 without memory.
int PaintReserveBrushes(int count);
// Loads one file into slot index: 1 loaded, 0 skipped with its message (the slot as before,
// label aside). bytes receives the image memory used. A name that is no plain file (a device, a
// FIFO, a folder) or is past BRUSH_FILE_BOUND is refused at once with error 365 naming it; the
// directory's load (InitBrushes) skips it with the unreadable file's message instead.
int PaintReadBrush(const char* path, int index, int* bytes);
// Writes brush index as a brush file, replacing the file whole; a failure is a non-fatal
// system error naming the file (the old file stays as it was).
void PaintWriteBrush(const char* path, int index);
// Dab diameter for a size value: 0 for values <= 0, else value + 1 within the size numeric's
// limits.
int PaintGetBrushSizeInPixels(int value);
// Builds the current brush's texture (white, alpha the brush, clamped with a transparent
// border, nearest filtering, modulated) and binds it. 0 when there is no brush.
GLuint PaintSetupBrushTexture();
GLuint PaintBrushTexture(); // the current texture name, 0 before the first
// Makes PaintBrush current; with exactly Control held the settings of the brush being left go
// into its record and the new brush's settings come out of its own.
void InitBrush();
// The keyboard word InitBrush reads (the menu's KeyboardCheckStatus when null).
extern int (*PaintBrushKeyStatus)();
