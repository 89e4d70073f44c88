// The 3D page's solid text: its controls, the bevel curve that shapes the letters' edges, the
// bevel profile sampled from it, the outline offsetting the bevel builder sweeps along that
// profile, and the 3D text files ("atext") of the setup library. Main process only.
#pragma once

#include <cstdio>

struct Channel;
struct ChannelEditorRecord;
struct NumericRecord;

constexpr int ACTION_TEXT_STRING_SIZE = 256;
constexpr int ACTION_TEXT_FONT_SIZE = 1024;
constexpr int ACTION_TEXT_PROFILE_SAMPLES = 25;

// The controls, kept for the run of the program, and their ranges. The numbers are the values
// of their rows' records, so a keypad entry and a file read land in the same place.
extern char ActionTextSetString[ACTION_TEXT_STRING_SIZE];
extern NumericRecord ActionTextSizeRow, ActionTextKerningRow, ActionTextItalicRow,
    ActionTextDepthRow;
extern int &ActionTextSetSize, &ActionTextSetKerning, &ActionTextSetItalic, &ActionTextSetDepth;
extern char ActionTextFontName[ACTION_TEXT_FONT_SIZE];
constexpr int ACTION_TEXT_SIZE_MIN = 5, ACTION_TEXT_SIZE_MAX = 2000;
constexpr int ACTION_TEXT_KERN_LIMIT = 1000, ACTION_TEXT_ITALIC_LIMIT = 60;
constexpr int ACTION_TEXT_DEPTH_MAX = 10000;
// Brings every control within its range.
void ActionTextKeepInRange();

// The "BevelCurve" channel, made with its default curve on first use: keys of value 0 at
// frames 0, 50 and 100 (the end keys locked), frames clipped to 0..100. Reset restores that.
Channel* ActionTextBevelChannel();
void ActionTextBevelDefault();

// The bevel curve's own channel editor, made with the channel: clipped to frames 0..100 and
// values -5..5, edited in the page's channel mode. Null before the channel exists.
ChannelEditorRecord* ActionTextBevelEditor();

// The bevel profile of the current controls: 25 samples of (depth, offset) along the curve,
// a sample replacing the last kept one while the last two and it are collinear. Returns the
// number of points kept in points[][2].
int ActionTextBevelProfile(float points[ACTION_TEXT_PROFILE_SAMPLES][2]);

// Offsets a closed contour of n points (stride floats each, 2 or 3) by distance (positive
// outwards of a counter-clockwise contour) at depth z, writing n points (x, y, z) to out. Edges
// and spikes that shrink to nothing collapse into their neighbours; collapsed points take the
// position of the point they joined.
void ActionGeomOffsetContour(const float* points, int n, int stride, float* out, float distance,
                             float z);

// A font name the text may load: not empty, no "/" and no "..".
bool ActionTextFontNameSafe(const char* name);

// The text file on a stream: the writer, and the reader (1 for a file read up to "End"; values
// are kept within their ranges and over-long strings cut, whatever the file says).
void ActionTextWrite(FILE* file);
int ActionTextRead(FILE* file);
// The setup library's mode-3 Save and Load with a bare name or a full path; Load then loads the
// font the file names (an unsafe or unknown name leaves the font-name buffer empty).
void ActionTextSave(const char* name);
void ActionTextLoad(const char* name);
// Fills the setup library's hooks with the two above.
void ActionTextInstall();

// The font row's handler: the chosen font loaded with messages, the name the loader reports
// (empty after a failure) kept in the font-name buffer.
void ActionTextLoadFontNamed(const char* name);
// The geometry group's sub-page shown (0 its attributes, 1 its text rows, 2 its import rows).
extern int ActionSetGeomSubMenu;
// The geometry sub-page's rows: string, numbers, font, bevel editor and its buttons.
void ActionTextBevelDraw();
void ActionTextBevelPress();
int ActionTextBevelNotify(int reason);
void ActionTextBevelFrameAll();
void ActionTextBevelUndo();
void ActionTextBevelReset();
