// The Text page: titles placed, styled and animated over a front clip, previewed live and
// rendered anti-aliased (n x n jittered passes accumulated in software), scrubbed and played on
// the effect-module frame, saved and loaded as setups, and processed into a new clip.
#pragma once

#include <cstdint>
#include <cstdio>

struct MenuFunctionRecord;
struct TxDocRec;
struct ModuleRecord;
struct Channel;

extern char TextSetupDirectory[1024];
extern char TextDefaultFont[1024];
extern ModuleRecord TextInfo;
extern MenuFunctionRecord TextMenuFunctions[];
extern int32_t TextAALevel;
extern int TextTileWidth, TextTileHeight; // 0: the window's size

// The error raised when a file is not a text setup.
constexpr int TEXT_ERR_NOT_SETUP = 528;
// The error raised when a setup holds a layer whose paragraphs, rulers or attributes do not nest.
constexpr int TEXT_ERR_DAMAGED = 529;
constexpr int TEXT_MSG_START = 520, TEXT_MSG_PROCESS = 521, TEXT_MSG_LOAD = 522,
              TEXT_MSG_SAVE = 523, TEXT_MSG_RESET = 524, TEXT_MSG_DELETE = 525;

int TextConfig(const char* line);
// The generator's pick callback: a layer made current brings its values into the page, and its
// font becomes the current font (with the layer's load type) when it is another one.
void TextPagePicked(TxDocRec* doc);
// The font name the page gives new text, and the name its font row shows.
const char* TextPageFont();
const char* TextPageFontRow();
// A copy of the channel editor's tree as start-up left it (none before start-up).
const Channel* TextPageStartChannels();
// The page's part of start-up: its channel editor reset to defaults at frame 1, backed up,
// folded to its first level and copied; its state reset and the page font loaded.
void TextPageInit();

// The setup header and layers written to a stream; the header read back (the saved width,
// height and aspect -1 when missing), then the layers. 0 when the stream does not start with
// the header.
struct TextSetupHeader {
    int width = -1, height = -1;
    float aspect = -1;
    int currentFrame = 1, maxFrames = 100, fieldMode = 0, gridSnap = 0, gridSize = 50;
};
void TextWriteSetup(FILE* f, int width, int height, float aspect);
int TextReadSetupHeader(FILE* f, TextSetupHeader* header);
// The factors a setup saved at (width, height, aspect) is scaled by at (h, aspect now); 0 when
// it is not rescaled: the saved values missing or not positive, or nothing differs.
int TextRescaleFactors(const TextSetupHeader& saved, int width, int height, float aspect,
                       float out[2]);
// Saves the generator's layers as the setup at path: a temporary file renamed into place, so a
// failed save leaves the previous setup whole. Returns 0 or the system error.
int TextSaveSetupFile(const char* path, int width, int height, float aspect);
// Renders the layers at the frame over the front buffer into out (frame format, rows bottom
// up), with level x level jittered passes accumulated in software. Needs a GL context.
void TextRenderFrame(const void* front, void* out, int width, int height, int bits, int level,
                     float frame);
// Field rendering: the layers at frame and at frame + 0.5, the two renders interlaced (the
// dominant field from the first). The layers are left at frame.
void TextRenderFields(const void* front, void* out, int width, int height, int bits, int level,
                      float frame);
// The same with the passes' sub-pixel offsets given (x, y pairs in pixels): their mean. The
// frame is drawn tile by tile, each no larger than the window (or TextTileWidth by
// TextTileHeight when those are set); at 12 bits into the 16-bit off-screen buffer; the passes
// summed in memory, or in the graphics accumulation buffer when the layer renderer's
// configuration asks for it. Drop shadows take the jitter scaled by the soft-shadow value.
void TextRenderPasses(const void* front, void* out, int width, int height, int bits,
                      const float* offsets, int passes);
