// Graphics start-up, board detection and screen state: creates the program windows, identifies
// the graphics board from the GL renderer string and sets the limits image code consults,
// prepares colours, overlay colours, stipple patterns and menu fonts, and owns the small
// services every page uses (full-screen projection and masks, picking, the visual stack,
// overlay boxes, blanking, multisampling, the menu background grey).
#pragma once

#include <GL/gl.h>

#include <cstdint>

// The detected board: an index into GraphicsHardwareStrings, GRAPHICS_BOARDS when none matched.
constexpr int GRAPHICS_NEWPORT = 0, GRAPHICS_LIGHT = 1, GRAPHICS_GR = 2, GRAPHICS_GU = 3,
              GRAPHICS_IMPACT = 4, GRAPHICS_REV = 5, GRAPHICS_IR = 6, GRAPHICS_LLVMPIPE = 7,
              GRAPHICS_SOFTPIPE = 8, GRAPHICS_BOARDS = 9;
extern const char* const GraphicsHardwareStrings[GRAPHICS_BOARDS];

extern int GraphicsVersion;
extern int GraphicsZoomMin;
extern int GraphicsZoomMag;
extern int GraphicsAcbuf;
extern int GraphicsAlpha;
extern int GraphicsRGB;
extern int GraphicsMultiSamples;
extern int GraphicsMultiSampleEnable;
extern int GraphicsMultiSampleStatel;
extern int GraphicsILBuffers;
extern int GraphicsStereo;
extern float GraphicsScreenAspectRatio;
extern float GraphicsPixelAspectRatio;
extern int GraphicsInitFlag;
extern int WindowGID;
extern int doBlank;
extern int GraphicsOverlayDirty; // clear the overlay and pop-up planes before the next menu display
extern GLuint GraphicsPatternOffList, GraphicsPatternToneList, GraphicsPatternOddList,
    GraphicsPatternEvenList, GraphicsPatternOddColumnsList, GraphicsPatternEvenColumnsList,
    GraphicsPatternHalfList;
extern char LutDirectory[1024];
extern char LutExtension[20];
// The LUT files' directory as the file library takes it: the configured one ("~" the
// installation; a relative name lies in the installation), "~/lut" when none is configured.
// The buffer keeps its address and is brought up to date by each call and by the
// configuration line, so a file record may hold it.
const char* GraphicsLutDirectory();
// The LUT files' extension: the configured one, "lut" when none is.
const char* GraphicsLutExtension();

struct GraphicsNumeric {
    float value, lower, upper, step;
};
extern GraphicsNumeric BackgroundIntensity;

// The board index of a renderer string (prefix match, case ignored), GRAPHICS_BOARDS for none.
int GraphicsBoardOf(const char* renderer);
// The menu background grey level (0-255) from BackgroundIntensity and the reduced-grey flag.
int GraphicsBackgroundLevel(float intensity, int reduced);
// The background colour word (red, green, blue, alpha from the top byte down).
unsigned int GraphicsBackgroundColor();
// Recomputes the background grey into the menu colours (entries 1, 2, 7 and 8).
void GraphicsBackgroundUpdate();
// The displayed colour of a menu colour entry, packed as the background word. Without the menus
// the background entries give the background grey and every other entry 0.
uint32_t GraphicsMenuColor(int index);

// The "Lut" keyword (directory and extension of lookup-table files).
struct FlexCommand;
extern const FlexCommand GraphicsConfigCommands[];
int GraphicsConfig(const char* line);
void GraphicsInit();
void GraphicsUnInit();
void GraphicsValuesInit();
void GraphicsKnownState();
void GraphicsScreen();
void GraphicsScreenMask();
void GraphicsVideoMask();
void GraphicsPickSetup(double width, double height);
void GraphicsPick();
void GraphicsOverlayBox(int colour, int x1, int y1, int x2, int y2);
void GraphicsClearOverlay();
void GraphicsSetVisual(int kind);
void GraphicsPushVisual(int kind);
void GraphicsPopVisual();
int GraphicsVisualDepth();
void GraphicsBlankFrameInit();
void GraphicsBlankFrameUnInit();
void GraphicsBlankFrame();
void GraphicsUnBlankFrame();
void GraphicsMultiSample(int on);
void GraphicsMultiSampleOn();
void GraphicsMultiSampleOff();
void GraphicsMultiSampleState();
void GraphicsMultiSamplesInit();
int GraphicsMSandTexture();
void multisample(int on);

// Loads an X font for GL text; falls back to the "fixed" font when the named one is missing
// (noting it on the error stream), and reports a fatal error when even that cannot be had.
int GraphicsLoadFont(const char* name, GLuint* base, short* height);
