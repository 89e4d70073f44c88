// The font module of the program: the font configuration, the font list (a directory of links
// to Type 1 programs and AFM files, empty markers of the font library's fonts, and proxy
// pictures), loading a font by name, the default font found at start-up, the Fonts page's menu
// functions and the menu engine's outline text drawer.
#pragma once

#include <cstddef>

struct GFont;
struct MenuFunctionRecord;

constexpr int FONT_PATH_SIZE = 1024;

extern char FontDPSBase[FONT_PATH_SIZE]; // Type 1 outline directory ("~" the installation)
extern char FontDPSAFM[FONT_PATH_SIZE];  // AFM directory
extern char FontDirectory[FONT_PATH_SIZE];
extern char FontDefaultName[FONT_PATH_SIZE];
extern char FontMappingName[80];
extern const char FontExtension[];    // "font"
extern const char FontCIDExtension[]; // "cid"
extern const char FontMetricsExtension[];
extern int FontLoadType;       // 0 Type 1 outline fonts, 1 CID fonts of the font library
extern char* fontLastNameRead; // the loaded font's name; empty after a failed load
extern GFont* recordFont;      // the default font found at start-up, or none
extern int FontInstallAtStart; // set from -F: FontInit rebuilds the list
extern MenuFunctionRecord FontMenuFunctions[];

// What the module needs from above it; start-up fills these in.
struct FontHookTable {
    // The work buffer the proxy samples are read back into, and its size in bytes (the frame
    // module's image buffer); none: proxies cannot be made.
    void* (*sampleBuffer)(size_t* bytes) = nullptr;
    // True while the pen is pressed: it stops the proxies.
    int (*penPressed)() = nullptr;
    // Waits for the pen to lift: the press that started the proxies must not stop them.
    void (*penWaitUp)() = nullptr;
};
extern FontHookTable FontHooks;

int FontConfig(const char* line);
void FontInit(int install);
void FontInitStep(); // FontInit(FontInstallAtStart): the start-up step
void FontUnInit();
void FontLoad(const char* name);
void FontLoadSilent(const char* name);
// Builds the font list: the old entries removed, a marker per font of the font library, a link
// per Type 1 program and per AFM file. Returns the number of entries made.
int FontInstall();
// Draws a proxy picture for every "font" entry whose proxy is missing or older than its font.
// Returns the number drawn.
int FontProxys();
// The menu engine's alternate-font string drawer.
void FontMenuTextDrawer(int x, int y, const char* text, int useOffset);
// The text generator's font callbacks that belong to this module; the text module installs them
// at its start-up, with the load type of its current document when it has one (else
// FontLoadType). ChMetrics fills {0, the scaled advance of code before next, the scaled
// descender, the scaled cap height} and returns 1; 0 without a handle.
int FontKitChMetrics(const GFont* handle, int code, int next, float out[4]);
GFont* FontKitInstance(const char* name, float size, float slant, int loadType);
void FontKitUnInstance(GFont* handle);
int FontKitValid();
// A directory value with "~" turned into the installation directory.
void FontExpandDirectory(const char* value, char* out, size_t size);
