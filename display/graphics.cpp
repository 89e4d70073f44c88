// Graphics start-up, board detection and screen state; see graphics.h.
#include "display/graphics.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "display/displayhooks.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"

#include <GL/glu.h>
#include <GL/glx.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// Mesa's software renderers have rows of their own: GL pixel zoom reduces and magnifies by any
// factor, as on the boards of the REV and IR rows, while multisampling stays available.
const char* const GraphicsHardwareStrings[GRAPHICS_BOARDS] = {
    "NEWPORT", "LIGHT", "GR", "GU", "IMPACT", "REV", "IR", "llvmpipe ", "softpipe"};

// Holds -1 until GraphicsInit has read the renderer, then an index into GraphicsHardwareStrings,
// or GRAPHICS_BOARDS when no prefix matches.
int GraphicsVersion = -1;
int GraphicsZoomMin = 0;
int GraphicsZoomMag = 0;
int GraphicsAcbuf = 0;
int GraphicsAlpha = 0;
int GraphicsRGB = 1;
int GraphicsMultiSamples = 0;
int GraphicsMultiSampleEnable = 0;
int GraphicsMultiSampleStatel = 0;
int GraphicsILBuffers = 0;
int GraphicsStereo = 0;
float GraphicsScreenAspectRatio = 1.0f;
float GraphicsPixelAspectRatio = 1.0f;
int GraphicsInitFlag = 0;
int WindowGID = -1;
int doBlank = 1;
int GraphicsOverlayDirty = 0;
GLuint GraphicsPatternOffList, GraphicsPatternToneList, GraphicsPatternOddList,
    GraphicsPatternEvenList, GraphicsPatternOddColumnsList, GraphicsPatternEvenColumnsList,
    GraphicsPatternHalfList;
char LutDirectory[1024] = "lut";
char LutExtension[20] = "lut";
GraphicsNumeric BackgroundIntensity = {58.82353f, 0, 100, 0.1f};

// Absolute paths and paths starting with ~ are taken as they are, others are placed under ~:
// "luts/film" becomes "~/luts/film". The result lives in one static buffer that each call
// rewrites, so a pointer kept by a caller shows the new directory after the next call.
const char* GraphicsLutDirectory() {
    // The two extra bytes hold the "~/" prefix, so even a LutDirectory filled to its last
    // character fits uncut.
    static char directory[sizeof LutDirectory + 2] = "~/lut";
    if (LutDirectory[0] == '/' || LutDirectory[0] == '~')
        std::snprintf(directory, sizeof directory, "%s", LutDirectory);
    else if (LutDirectory[0])
        std::snprintf(directory, sizeof directory, "~/%s", LutDirectory);
    else
        std::snprintf(directory, sizeof directory, "~/lut");
    return directory;
}

const char* GraphicsLutExtension() {
    return LutExtension[0] ? LutExtension : "lut";
}

namespace {

// Set to 1 by GraphicsInit for some IMPACT boards; GraphicsBackgroundUpdate then rounds the grey
// to the levels five bits can show.
int reducedGrey = 0;
// Entry 0 is the base visual and up to 16 pushes go above it, hence 17 entries. visualDepth is the
// index of the entry in use, from 0 to 16.
int visualStack[17];
int visualDepth = 0;
// The cached background as red, green, blue and alpha bytes from the top down. Zero means not
// computed yet, which no computed word can equal because its alpha byte is 255.
unsigned int backgroundWord = 0;
// The menu colours that show the background grey.
constexpr int kBackgroundEntries[] = {1, 2, 7, 8};

void Banner() {
    std::string banner = "WARNING ";
    banner.append(65, '*');
    std::fprintf(stderr, "\n%s\n\n", banner.c_str());
}

void Warn(const char* const* lines) {
    Banner();
    for (; *lines; lines++)
        std::fputs(*lines, stderr);
    Banner();
    std::fflush(stderr);
}

// Kinds 1 and 2 share the regular slot, 3 and 4 the depth slot. Any other kind falls back to slot
// 0.
int SlotOfKind(int kind) {
    if (kind == 1 || kind == 2) return XGraphicsRegularSlot();
    if (kind == 3 || kind == 4) return XGraphicsDepthSlot();
    return 0;
}

void ClearToBackground() {
    unsigned int c = GraphicsBackgroundColor();
    glClearColor((c >> 24 & 255) / 255.0f, (c >> 16 & 255) / 255.0f, (c >> 8 & 255) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Makes the window for a kind current and notes the kind in the stack entry in use. Projection,
// mask and clearing are redone only when the slot really changes, so selecting the same visual
// again leaves the picture alone.
void SelectVisual(int kind, bool redraw, bool skipMask) {
    visualStack[visualDepth] = kind;
    int slot = SlotOfKind(kind);
    int before = XGraphicsMapAndMakeCurrent(slot);
    if (before != slot && redraw) {
        GraphicsScreen();
        if (!skipMask && displayHooks.viewingGraphicsFrameMask)
            displayHooks.viewingGraphicsFrameMask();
        // After a slot change the draw buffer is left at GL_FRONT, so a caller that wants to draw
        // into the back buffer has to select it again.
        glDrawBuffer(GL_FRONT);
        ClearToBackground();
    }
    qreset();
    // Read again after each selection, since the visuals may differ in depth: GraphicsRGB is 1
    // from 8 red bits upwards.
    GLint red = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    GraphicsRGB = red >= 8 ? 1 : 0;
}

// Fills the 32 rows of 4 bytes with two alternating row bytes. The list both loads the pattern and
// enables stippling, so calling it is enough. The pattern is copied while the list is compiled, so
// the local array may go out of scope.
void Stipple(GLuint list, const unsigned char rows[2]) {
    unsigned char pattern[128];
    for (int r = 0; r < 32; r++)
        std::memset(pattern + 4 * r, rows[r & 1], 4);
    glNewList(list, GL_COMPILE);
    glPolygonStipple(pattern);
    glEnable(GL_POLYGON_STIPPLE);
    glEndList();
}

int VisualConfig(int attr) {
    // Starting at 0 makes an attribute that the query does not fill in count as absent.
    int v = 0;
    XG_GetConfig(attr, &v);
    return v;
}

bool DebugShown() {
    return DisplayDebug();
}

} // namespace

// Compares prefixes without regard to case, and the first match wins: "llvmpipe (LLVM)" gives
// index 7. A null or unknown renderer gives GRAPHICS_BOARDS, which is not a valid index into the
// table.
int GraphicsBoardOf(const char* renderer) {
    if (!renderer) return GRAPHICS_BOARDS;
    for (int i = 0; i < GRAPHICS_BOARDS; i++) {
        const char* prefix = GraphicsHardwareStrings[i];
        if (strncasecmp(renderer, prefix, std::strlen(prefix)) == 0) return i;
    }
    return GRAPHICS_BOARDS;
}

// Turns a percentage into a level from 0 to 255, rounding down and clamping at both ends: 50 gives
// 127.5 and so 127.
int GraphicsBackgroundLevel(float intensity, int reduced) {
    // The product is taken in double, which keeps small differences: 58.82353f is stored just
    // below 150 / 2.55 and so gives 149, not 150.
    int level = static_cast<int>(std::floor(static_cast<double>(intensity) * 255 / 100));
    if (level < 0) level = 0;
    if (level > 255) level = 255;
    // Keeps the top five bits and repeats the top three below them, so 0 and 255 stay as they are:
    // 127 (0x7F) becomes 0x78 | 3 = 123.
    if (reduced) level = (level & 0xF8) | (level >> 5);
    return level;
}

unsigned int GraphicsBackgroundColor() {
    if (!backgroundWord) GraphicsBackgroundUpdate();
    return backgroundWord;
}

// Has to run after BackgroundIntensity or reducedGrey changes, because GraphicsBackgroundColor
// goes on returning the cached word until then. It also writes the grey into the menu entries that
// show it.
void GraphicsBackgroundUpdate() {
    unsigned int level =
        static_cast<unsigned>(GraphicsBackgroundLevel(BackgroundIntensity.value, reducedGrey));
    backgroundWord = level << 24 | level << 16 | level << 8 | 255u;
    if (displayHooks.setMenuColor)
        for (int entry : kBackgroundEntries)
            displayHooks.setMenuColor(entry, backgroundWord);
}

// Without the menu module only the background entries have a colour; other indices give 0.
uint32_t GraphicsMenuColor(int index) {
    if (displayHooks.menuColor) return displayHooks.menuColor(index);
    for (int entry : kBackgroundEntries)
        if (index == entry) return GraphicsBackgroundColor();
    return 0;
}

namespace {

// A missing value is stored as an empty string, for which GraphicsLutDirectory and
// GraphicsLutExtension give their defaults, "~/lut" and "lut".
void LutKeyword() {
    // Longer values are cut to the fields' sizes.
    std::snprintf(LutDirectory, sizeof LutDirectory, "%s", EvalChar[1] ? EvalChar[1] : "");
    std::snprintf(LutExtension, sizeof LutExtension, "%s", EvalChar[2] ? EvalChar[2] : "");
    GraphicsLutDirectory(); // the file records holding the directory see the new one
}

} // namespace

const FlexCommand GraphicsConfigCommands[] = {
    {"Lut", 2, 0, LutKeyword},
    {"", 0, 0, nullptr},
};

int GraphicsConfig(const char* line) {
    return ConfigParseCommands(line, GraphicsConfigCommands);
}

// Tries the named font, then "fixed", so a return always means that a font was loaded. If both
// fail, ErrorUnixFatal has to end the program, as no return value follows it.
int GraphicsLoadFont(const char* name, GLuint* base, short* height) {
    if (name && kqInitFont(name, base, height)) return 1;
    std::fprintf(stderr, "Font %s is not available, using fixed\n", name ? name : "(none)");
    if (kqInitFont("fixed", base, height)) return 1;
    ErrorUnixFatal("%s", name ? name : "fixed");
}

// The order matters: the window gives the GL context that the queries need, the board decides the
// flags and the grey, and the visual, overlay, stipple lists and fonts follow. GraphicsInitFlag is
// set only once the fonts are loaded, and GraphicsKnownState then sets the drawing state the
// program starts from.
void GraphicsInit() {
    WindowGID = XGraphicsCreateMainWindow();
    if (GraphicsVersion == GRAPHICS_REV) GraphicsILBuffers = 0;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    GraphicsVersion = GraphicsBoardOf(renderer);
    GraphicsAcbuf = VisualConfig(GLX_ACCUM_RED_SIZE);
    GraphicsMultiSamples = VisualConfig(GLX_SAMPLES);
    switch (GraphicsVersion) {
    case GRAPHICS_NEWPORT:
        break;
    case GRAPHICS_LIGHT:
    case GRAPHICS_GR:
    case GRAPHICS_GU:
        // Overrides the size the visual reports, so the accumulation buffer counts as absent on
        // these boards.
        GraphicsAcbuf = 0;
        break;
    case GRAPHICS_IMPACT: {
        GraphicsZoomMin = 1;
        GraphicsAcbuf = 0;
        // The renderer cannot be null here, since a null one matches no board. A string that ends
        // in 4 is taken to mean that the texture option is fitted.
        size_t n = std::strlen(renderer);
        if (n == 0 || renderer[n - 1] != '4') {
            ringbell();
            static const char* const texture[] = {
                "\tYour machine does not have the TRAM texture option installed.\n",
                "\tExpect severely posterized output from all operations using texture.\n",
                nullptr};
            Warn(texture);
        }
        if (std::strncmp(renderer, "IMPACT/2/1/", 11) == 0 ||
            std::strncmp(renderer, "IMPACT/1/1/", 11) == 0)
            reducedGrey = 1;
        if (!VisualConfig(GLX_DOUBLEBUFFER) || VisualConfig(GLX_RED_SIZE) < 8 ||
            VisualConfig(GLX_GREEN_SIZE) < 8 || VisualConfig(GLX_BLUE_SIZE) < 8 ||
            VisualConfig(GLX_ALPHA_SIZE) < 8) {
            ringbell();
            static const char* const visual[] = {
                "\tCannot acquire a fully doublebuffered RGBA visual, possibly\n",
                "\tdue to an incorrect video output format setting.  Please run\n\n",
                "\t\t/usr/sbin/findvis\n\n",
                "\tand search for a line containing the following entry:\n\n",
                "\t\tRGBA 8/8/8/8, db ...\n\n",
                "\tIf it is absent, you need to change the default video\n",
                "\tformat configuration via\n\n",
                "\t\t/usr/gfx/setmon -x 1280x1024_60_32db\n\n",
                "\tand restart the window system by hitting\n",
                "\tCTRL-SHIFT-F12-/ simultaneously, or by rebooting\n",
                "\tyour system, or contact VE Zirozor for assistance.\n",
                nullptr};
            Warn(visual);
        }
        break;
    }
    case GRAPHICS_REV:
    case GRAPHICS_IR:
        GraphicsZoomMin = 1;
        GraphicsZoomMag = 1;
        // GL starts with multisampling enabled, so it is turned off here until GraphicsMultiSample
        // asks for it.
        glDisable(GL_MULTISAMPLE);
        break;
    case GRAPHICS_LLVMPIPE:
    case GRAPHICS_SOFTPIPE:
        GraphicsZoomMin = 1;
        GraphicsZoomMag = 1;
        break;
    default:
        Error(1, renderer ? renderer : "");
    }
    GraphicsAlpha = VisualConfig(GLX_ALPHA_SIZE);
    GraphicsStereo = VisualConfig(GLX_STEREO);
    // Comes after the board switch, which may have set reducedGrey, and before GraphicsSetVisual,
    // which may clear the window to this grey.
    GraphicsBackgroundUpdate();
    GraphicsSetVisual(2);

    // Clearing both buffers keeps the first swap from showing undefined contents.
    glDrawBuffer(GL_FRONT_AND_BACK);
    glDisable(GL_DITHER);
    drawmode(NORMALDRAW);
    unsigned int c = GraphicsBackgroundColor();
    glClearColor((c >> 24 & 255) / 255.0f, (c >> 16 & 255) / 255.0f, (c >> 8 & 255) / 255.0f, 1);
    glColor4ub(c >> 24 & 255, c >> 16 & 255, c >> 8 & 255, c & 255);
    glClear(GL_COLOR_BUFFER_BIT);

    // Gives overlay entries 1 to 3 red, green and blue and clears the overlay to index 0. The
    // return to NORMALDRAW matters, as the code below draws in the normal planes.
    drawmode(OVERDRAW);
    mapcolor(0, 0, 0, 0);
    mapcolor(1, 255, 0, 0);
    mapcolor(2, 0, 255, 0);
    mapcolor(3, 0, 0, 255);
    XG_OverlayIndex(0);
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawmode(NORMALDRAW);

    // One block of seven lists, numbered in the order of the assignments below; glGenLists returns
    // 0 on failure. The loop further down counts up from the tone list, so the rows table must
    // keep this same order.
    GraphicsPatternOffList = glGenLists(7);
    assert(GraphicsPatternOffList && "GraphicsPatternOffList");
    GraphicsPatternToneList = GraphicsPatternOffList + 1;
    GraphicsPatternOddList = GraphicsPatternOffList + 2;
    GraphicsPatternEvenList = GraphicsPatternOffList + 3;
    GraphicsPatternOddColumnsList = GraphicsPatternOffList + 4;
    GraphicsPatternEvenColumnsList = GraphicsPatternOffList + 5;
    GraphicsPatternHalfList = GraphicsPatternOffList + 6;
    glNewList(GraphicsPatternOffList, GL_COMPILE);
    glDisable(GL_POLYGON_STIPPLE);
    glEndList();
    // 0x55 over 0xAA makes a checkerboard, 0xFF over 0x00 fills every second row, equal bytes make
    // columns, and 0xF0 over 0x0F makes blocks four pixels wide.
    static const unsigned char rows[6][2] = {{0x55, 0xAA}, {0xFF, 0x00}, {0x00, 0xFF},
                                             {0x55, 0x55}, {0xAA, 0xAA}, {0xF0, 0x0F}};
    for (int i = 0; i < 6; i++)
        Stipple(GraphicsPatternToneList + i, rows[i]);

    GraphicsScreen();
    clkon();
    blanktime(0);

    if (displayHooks.menuFonts) {
        // Zeroed so that slots the hook leaves unfilled are skipped below. The loop also stops at
        // 10 should the returned count be larger.
        MenuFontSlot fonts[10] = {};
        int n = displayHooks.menuFonts(fonts);
        for (int i = 0; i < n && i < 10; i++)
            if (fonts[i].name && *fonts[i].name && fonts[i].base && fonts[i].height)
                GraphicsLoadFont(fonts[i].name, fonts[i].base, fonts[i].height);
    }
    GraphicsInitFlag = 1;
    GraphicsKnownState();

    if (DebugShown()) {
        std::fprintf(stderr, "GraphicsZoomMin: %d\n", GraphicsZoomMin);
        std::fprintf(stderr, "GraphicsZoomMag: %d\n", GraphicsZoomMag);
        std::fprintf(stderr, "GraphicsAcbuf: %d\n", GraphicsAcbuf);
        std::fprintf(stderr, "GraphicsAlpha: %d\n", GraphicsAlpha);
        std::fprintf(stderr, "GraphicsRGB: %d\n", GraphicsRGB);
        std::fprintf(stderr, "GraphicsMultiSamples: %d\n\n", GraphicsMultiSamples);
        std::fprintf(stderr, "GL_RENDERER is : %s\n\n", renderer);
        std::fprintf(stderr, "GL_EXT  supported are: %s\n\n", glGetString(GL_EXTENSIONS));
        std::fprintf(stderr, "GLX_EXT supported are: %s\n\n",
                     glXGetClientString(XGraphicsGetDisplay(), GLX_EXTENSIONS));
        std::fflush(stderr);
    }
}

void GraphicsUnInit() {
    // Drawing to the front buffer makes the clear visible without a swap, and the full colour mask
    // undoes the alpha lock that GraphicsKnownState sets.
    glDrawBuffer(GL_FRONT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ClearToBackground();
    blanktime(-1);
    clkoff();
}

// Divides the screen's aspect by the frame's: a 1.25 screen and a 720 x 480 frame (1.5) give about
// 0.83. With no frame size, or one that is not positive, the ratio keeps its value.
void GraphicsValuesInit() {
    int w = 0, h = 0;
    if (displayHooks.frameSize && displayHooks.frameSize(&w, &h) && w > 0 && h > 0)
        GraphicsPixelAspectRatio = GraphicsScreenAspectRatio / (static_cast<float>(w) / h);
    GraphicsBackgroundUpdate();
    if (displayHooks.menuDisplay) displayHooks.menuDisplay();
}

// Leaves drawing in the back buffer, without blending or texture, and with alpha writes off so
// that stored alpha survives drawing.
void GraphicsKnownState() {
    drawmode(NORMALDRAW);
    glDisable(GL_BLEND);
    glDrawBuffer(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    swapinterval(1);
}

void GraphicsScreen() {
    XG_LoadScreenProjection();
    GraphicsScreenMask();
}

void GraphicsScreenMask() {
    // GraphicsMaxX and GraphicsMaxY are the last pixel positions, so the size is one more.
    glScissor(0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1);
    glEnable(GL_SCISSOR_TEST);
}

void GraphicsVideoMask() {
    const int* v = displayHooks.videoBuffer;
    if (!v) {
        GraphicsScreenMask();
        return;
    }
    // Both corners belong to the area: 10, 20, 109, 69 gives a scissor of 100 x 50 pixels.
    glScissor(v[0], v[1], v[2] - v[0] + 1, v[3] - v[1] + 1);
    glEnable(GL_SCISSOR_TEST);
}

// Sets a projection in which the given area around the pointer fills the view, so that only what
// lies there is hit. The pick matrix has to be multiplied in before glOrtho. The projection stays
// in place until GraphicsScreen loads the normal one.
void GraphicsPickSetup(double width, double height) {
    glViewport(0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix(PointerX, PointerY, width, height, vp);
    glOrtho(0, GraphicsMaxX + 1, 0, GraphicsMaxY + 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GraphicsScreenMask();
}

void GraphicsPick() {
    GraphicsPickSetup(1.0, 1.0);
}

void GraphicsOverlayBox(int colour, int x1, int y1, int x2, int y2) {
    drawmode(OVERDRAW);
    XG_OverlayIndex(colour);
    kqOutRects(x1, y1, x2, y2);
    drawmode(NORMALDRAW);
}

// Does nothing unless GraphicsOverlayDirty is set, so whoever draws in the overlay and wants it
// cleared here must set that flag. Entry 1 is put back to the red that GraphicsInit gave it.
void GraphicsClearOverlay() {
    if (!GraphicsOverlayDirty) return;
    GraphicsOverlayDirty = 0;
    GraphicsScreenMask();
    drawmode(PUPDRAW);
    GraphicsScreenMask();
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    mapcolor(1, 255, 0, 0);
    drawmode(NORMALDRAW);
}

// Replaces the kind in the stack entry in use, without pushing, so a later pop does not bring the
// earlier kind back.
void GraphicsSetVisual(int kind) {
    SelectVisual(kind, true, true);
}

void GraphicsPushVisual(int kind) {
    // The sixteenth push uses the last entry, index 16. A further one is refused and leaves both
    // the stack and the current visual unchanged.
    if (visualDepth >= 16) {
        std::fprintf(stderr, "GraphicsPushVisual: too many pushes\n");
        return;
    }
    visualDepth++;
    SelectVisual(kind, true, true);
}

void GraphicsPopVisual() {
    if (visualDepth <= 0) {
        std::fprintf(stderr, "GraphicsPopVisual: too many pops\n");
        return;
    }
    visualDepth--;
    // Selects the kind stored below the popped one, clearing the window only if that means another
    // slot.
    SelectVisual(visualStack[visualDepth], true, true);
}

int GraphicsVisualDepth() {
    return visualDepth;
}

// Used only when the current visual has fewer than 8 red bits: overlay entry 4 takes the
// background grey, the index with which GraphicsBlankFrame covers the viewer.
// GraphicsBlankFrameUnInit turns the entry red.
void GraphicsBlankFrameInit() {
    if (GraphicsRGB) return;
    unsigned int c = GraphicsBackgroundColor();
    drawmode(OVERDRAW);
    mapcolor(4, c >> 24 & 255, c >> 16 & 255, c >> 8 & 255);
    drawmode(NORMALDRAW);
}

void GraphicsBlankFrameUnInit() {
    if (GraphicsRGB) return;
    drawmode(OVERDRAW);
    mapcolor(4, 255, 0, 0);
    drawmode(NORMALDRAW);
}

// Covers the image area in the overlay first and then switches to the single-buffered window. The
// switch bypasses visualStack, so GraphicsUnBlankFrame can still find the visual to return to.
void GraphicsBlankFrame() {
    if (doBlank) {
        drawmode(OVERDRAW);
        if (displayHooks.viewingGraphicsFrameMask) displayHooks.viewingGraphicsFrameMask();
        XG_OverlayClearIndex(4);
        glClear(GL_COLOR_BUFFER_BIT);
        drawmode(NORMALDRAW);
    }
    XGraphicsMapAndMakeCurrent(XGraphicsSingleSlot());
}

void GraphicsUnBlankFrame() {
    // Restores the visual before uncovering it. Unlike the other callers this one does not skip
    // the viewer's mask, so a clear after the slot change is limited to the image area.
    SelectVisual(visualStack[visualDepth], true, false);
    if (doBlank) {
        drawmode(OVERDRAW);
        if (displayHooks.viewingGraphicsFrameMask) displayHooks.viewingGraphicsFrameMask();
        XG_OverlayClearIndex(0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawmode(NORMALDRAW);
    }
}

void GraphicsMultiSample(int on) {
    // Turning on needs samples in the visual and the enable flag. While multisampling is on, calls
    // always pass, so it can still be turned off after the enable flag has been cleared.
    if ((!GraphicsMultiSamples || !GraphicsMultiSampleEnable) && !GraphicsMultiSampleStatel) return;
    if (GraphicsVersion == GRAPHICS_REV) GraphicsILBuffers = 0;
    GraphicsOverlayDirty = 1;
    if (on) {
        GraphicsMultiSampleStatel = 1;
        glEnable(GL_MULTISAMPLE);
    } else {
        GraphicsMultiSampleStatel = 0;
        glDisable(GL_MULTISAMPLE);
        if (displayHooks.reelReDraw) *displayHooks.reelReDraw = 1;
        if (displayHooks.menuDisplay) displayHooks.menuDisplay();
        // Raised a second time so that the reels are redrawn even if the menu redraw has reset the
        // flag.
        if (displayHooks.reelReDraw) *displayHooks.reelReDraw = 1;
    }
    GraphicsAcbuf = VisualConfig(GLX_ACCUM_RED_SIZE);
    GraphicsAlpha = VisualConfig(GLX_ALPHA_SIZE);
    if (DebugShown()) {
        std::printf("GraphicsMultiSampleStatel: %d %d\n", GraphicsMultiSampleStatel,
                    glIsEnabled(GL_MULTISAMPLE) ? 1 : 0);
        std::printf("GraphicsAcbuf: %d\n", GraphicsAcbuf);
        std::printf("GraphicsAlpha: %d\n", GraphicsAlpha);
        std::printf("GraphicsRGB: %d\n", GraphicsRGB);
        std::printf("GraphicsMultiSamples: %d\n", GraphicsMultiSamples);
    }
}

void GraphicsMultiSampleOn() {
    GraphicsMultiSample(1);
}

void GraphicsMultiSampleOff() {
    GraphicsMultiSample(0);
}

// Brings the GL state into line with GraphicsMultiSampleEnable, to be called after that flag
// changes.
void GraphicsMultiSampleState() {
    GraphicsMultiSample(GraphicsMultiSampleEnable);
}

// Nothing to prepare: GraphicsInit reads the sample count and GraphicsMultiSample does the
// switching.
void GraphicsMultiSamplesInit() {}

int GraphicsMSandTexture() {
    return 1;
}

void multisample(int) {}
