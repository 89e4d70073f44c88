// The LUT editor's engine: input LUTs for 10-bit log scans, built per channel from a printing
// density model, read from and written to text LUT files, applied as the image page's input LUT,
// and the preview of a scan through them.
//
// For each channel, with c a 10-bit code (0 ... 1023), LMT the program-wide limit (255 or 4095):
//   p    = 0.002 / film gamma x display gamma / 1.7   (log10 exposure per code, scaled so the
//          default display gamma of 1.7 leaves the film's own gamma)
//   off  = 10^((black - white) p)                     (the linear light of reference black)
//   u(c) = (10^((c - white) p) - off) / (1 - off)     (0 at black, 1 at white)
//   out  = clamp(u, 0, 1) with a hard clip (soft clip 0), or with soft clip s (percent, w = s /
//          100) the quadratic knee below white: u for u <= 1 - w, 1 for u >= 1 + w, between them
//          u - (u - 1 + w)^2 / (4 w) (continuous with its slope; white then gives 1 - w / 4);
//          then clamped to 0 ... 1
//   entry = round(out x LMT).
// White above black and both gammas above 0 are kept by the items' ranges; the builder also
// guards them (white at least black + 1, gammas at least 0.01), so nothing divides by zero.
#pragma once

#include <cstdint>
#include <vector>

constexpr int LUT_EDITOR_ENTRIES = 1024; // one entry per 10-bit code

struct LutEditorChannel {
    float white = 685;
    float black = 95;
    float filmGamma = 0.6f;
    float displayGamma = 1.7f;
    float softClip = 0; // percent; 0 is the hard clip
};

// The editor's state: per channel (red, green, blue) its conversion and its table at the
// program's depth; tables loaded from a file replace the built ones until a value changes.
extern LutEditorChannel LutEditorParams[3];
extern uint16_t LutEditorTables[3][LUT_EDITOR_ENTRIES];
extern int LutEditorLink;         // 1: a value changed changes all three channels
extern int LutEditorChannelShown; // 0 red, 1 green, 2 blue: the channel the rows edit
extern int LutEditorLoaded;       // 1 while the tables are a loaded file's

// One table of LUT_EDITOR_ENTRIES entries from a channel's conversion.
void LutEditorBuildTable(const LutEditorChannel& channel, int lmt, uint16_t* table);
// The three tables from the parameters, at the program's depth.
void LutEditorBuildTables();
// Sets a value (0 white, 1 black, 2 film gamma, 3 display gamma, 4 soft clip) of the shown
// channel, or of all three when linked, kept in range (white above black); the tables rebuilt.
void LutEditorSetValue(int which, float value);
float LutEditorGetValue(int which); // of the shown channel
void LutEditorReset();              // every channel to the defaults

// The directory of the LUT files: the configured one, a relative name taken under the
// installation (as the image page takes its LUTs), "~/lut" when none is configured. The same
// array every call.
const char* LutEditorDirectory();

// The text of a LUT file of the tables: "LUT: 3 1024", then 1024 values a channel.
std::vector<char> LutEditorFileText(const uint16_t tables[3][LUT_EDITOR_ENTRIES]);
// Save: the name in the LUT directory with the LUT extension (errors 370 to 373 for names too
// long); an existing file is replaced only when the operator confirms (0, nothing written);
// the file goes through a temporary and a rename (error 437 when it cannot be written). 1 saved.
int LutEditorSave(const char* name);
// Load: any LUT file (IMLutGet) becomes the tables, its one table for all three channels when
// it has one, its entries spread over the 10-bit codes; errors 650 to 653 (or the system's)
// leave the tables as they were.
void LutEditorLoad(const char* name);
// Apply: saved, then the image page's input LUT (loaded, titled, used for the next import).
// 0 when the save was declined.
int LutEditorApply(const char* name);

// The preview: a file fitted into the frame, read without input LUTs as 16-bit samples (the
// 10-bit code is word >> 6), kept raw; the image library's input LUT is restored afterwards,
// also when reading fails (the image page's error is raised).
extern std::vector<uint16_t> LutEditorRaw; // frame-sized RGB words; empty before a preview
extern int LutEditorRawWidth, LutEditorRawHeight;
void LutEditorReadPreview(const char* path);
// The raw preview through the tables (the LUT operator's 10-bit index mode) into dst, RGB at
// the program's depth and frame size; through other tables of 1024 entries when given.
void LutEditorShowPreview(void* dst, const uint16_t* const tables[3] = nullptr);
// The average 10-bit code of each channel inside the rectangle (frame pixels, bottom row 0,
// both corners included, clipped to the preview). 0 when nothing of it lies in the preview.
int LutEditorAverageCodes(int x1, int y1, int x2, int y2, double codes[3]);
// Sampling: black (0) or white (1) of each channel (linked: all three the mean) from the
// average codes inside the rectangle; the tables rebuilt.
void LutEditorSample(int white, int x1, int y1, int x2, int y2);
