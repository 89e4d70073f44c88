// The Text page: configuration, state and reset, entry on a front clip, the live view with the
// layers over the front frame, pointer and keys into the generator, rendering into the result
// buffer with jittered passes, setups (header, layers, save through a temporary file, load only
// once recognised, rescale, remove with the companion), and the page's menu functions. The
// frame, timeline, keys, channel editor and processing are the effect-module frame's.
#include "text/textpage.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "base/strpath.h"
#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/token.h"
#include "colour/colorpicker.h"
#include "composite/render.h"
#include "composite/subpixel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/effect.h"
#include "edit/syspage.h"
#include "edit/timeline.h"
#include "files/libraryproxy.h"
#include "fonts/fontlist.h"
#include "fonts/gfont.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ip/ipinterlace.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "text/txedit.h"
#include "text/txfile.h"
#include "text/txgen.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Each menu row edits a file-scope record, and its action pushes the value into the current layer
// through OnDoc, into the generator's defaults for new text, or both. Picked goes the other way:
// the generator calls it when a layer becomes current, and it fills the records from that layer.
// TextPageInit hooks up the generator, editor and channel backups. Start then gives the module
// record the clip and buffers that Display and Render read. Both render functions end in
// TextRenderPasses, which averages jittered passes. Loaded layers go above those already there, so
// a refused file can be undone.
char TextSetupDirectory[1024] = "~/text";
char TextDefaultFont[1024] = "Times-Roman";
// Copy of the AALevel row as a whole number, written by Reset and AALevelChanged. Render on this
// page reads AALevel.value itself.
int32_t TextAALevel = 1;

namespace {

constexpr uint32_t kButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
constexpr uint32_t kChoice = 0x21b;
constexpr uint32_t kFile = 0x28e;

// PageFont is the name given to the generator for new text; FontName further down is what the font
// row shows and its browser edits. They differ when a layer's font name holds a slash: for
// "dir/Mini" TakeFont keeps the whole name here and puts "Mini" in FontName.
char PageFont[1024] = "Helvetica";
// One buffer serves the load, save and remove records, so a name chosen in one of these rows is
// also the name the other two hold.
char SetupName[LIBRARY_PATH_SIZE] = "";
char ImportName[LIBRARY_PATH_SIZE] = "";
char FontName[LIBRARY_PATH_SIZE] = "";
// This buffer and FontExtensionNow are pointed to by their library records. ImportAction and
// FontLoadAction rewrite them just before the browser opens, so its listing fits the load type in
// use.
char ImportExtension[20] = "txt";
char FontExtensionNow[20] = "font";

// Opacities are percentages here and become 0 to 1 in ToFloats. TextWidth is a width, not a
// position: the right margin sent to a layer is LeftMargin plus TextWidth. The bounds 2 and 1000
// of GridSize are also those a stored setup's grid size is clamped to.
NumericFloatRecord FontSize = {50, 1, 2000, 1}, Italize = {0, -60, 60, 1},
                   Kerning = {0, -1000, 1000, 1}, LeftIndent = {0, 0, 1000, 1},
                   LeftMargin = {0, 0, 1000, 1}, TextWidth = {400, 1, 2147483647.0f, 1},
                   Leading = {0, 0, 2147483647.0f, 1}, Separation = {0, 0, 2147483647.0f, 1},
                   DocWidth = {0, 1, 2147483647.0f, 1}, GridSize = {50, 2, 1000, 1},
                   SoftShadow = {1, 1, 10, 0.5f}, FillOpacity = {100, 0, 100, 1},
                   OutOpacity = {100, 0, 100, 1}, DropOpacity = {50, 0, 100, 1},
                   AALevel = {1, 1, 4, 1};
// DocCentre and ParaCentre are choice numbers, not flags: 0 means centred and 1 means not centred.
// SetMenu 2 turns text adding on, and a nonzero FrameMode renders fields instead of whole frames.
int32_t SetMenu = 2, Justification = 1, DocCentre = 0, ParaCentre = 1, Layering = 0, CutCopy = 3,
        DocFrameCentre = 0, DropShadow = 0, Underline = 0, Outline = 0, Fill = 1, ResultMode = 0,
        ShowKeyboard = 0, PlayLock = 1, FrameMode = 0, SafeAction = 0, SafeTitle = 0,
        LoadMultiple = 0, GridSnap = 0, GridOn = 0;
ColorPickerColour FillColour{255, 255, 255, 0}, OutColour{0, 0, 0, 0}, DropColour{255, 255, 255, 0};
bool Entered = false;
// Set once start-up is over: from then on a page reset also resets the channels.
bool ResetChannels = false;
// The editor's channel tree as start-up left it.
Channel* RootCopy = nullptr;

// Picker colours are whole numbers at the current bit depth, so full white is 4095 at 12 bits per
// channel and 255 at other depths. Code that converts colours must go through this limit, not a
// fixed 255.
float Limit() {
    return float(ClrGetBitPerChnl() == 12 ? 4095 : 255);
}

// Converts a picker colour and a percentage to four floats. At 8 bits a red of 51 gives 51 / 255 =
// 0.2, and an opacity of 50 gives 0.5. Only the opacity is clamped; the colour relies on the
// picker values lying within Limit().
void ToFloats(const ColorPickerColour& c, float opacity, float out[4]) {
    const float l = Limit();
    out[0] = c.r / l;
    out[1] = c.g / l;
    out[2] = c.b / l;
    out[3] = std::clamp(opacity * 0.01f, 0.0f, 1.0f);
}

// Inverse of ToFloats, with rounding: at 8 bits a component of 0.5 becomes 127.5 and is stored as
// 128, and an opacity of 0.333 becomes 33. A layer's colour can therefore shift slightly once the
// page writes it back.
void FromFloats(const float in[4], ColorPickerColour* c, NumericFloatRecord* opacity) {
    const float l = Limit();
    c->r = uint16_t(std::lround(in[0] * l));
    c->g = uint16_t(std::lround(in[1] * l));
    c->b = uint16_t(std::lround(in[2] * l));
    opacity->value = float(std::lround(in[3] * 100));
}

// Packs the four style switches into the generator's mask. Picked and StyleBit unpack the same
// four bits, so a new style must be added in all three places.
int StyleBits() {
    return (DropShadow ? TX_DROPSHADOW : 0) | (Underline ? TX_UNDERLINE : 0) |
           (Outline ? TX_OUTLINE : 0) | (Fill ? TX_FILL : 0);
}

TxDocRec* Doc() {
    return theGen ? theGen->current : nullptr;
}

// Font, size, slant, style and the three colours reach the generator in one call, so actions that
// change one of them call this after updating the record. Margins, leading, kerning and separation
// are not included and have their own TxgSetDefault calls.
void Defaults() {
    float fill[4], outline[4], drop[4];
    ToFloats(FillColour, FillOpacity.value, fill);
    ToFloats(OutColour, OutOpacity.value, outline);
    ToFloats(DropColour, DropOpacity.value, drop);
    TxgSetDefaultFont(PageFont, FontSize.value, Italize.value, StyleBits(), fill, outline, drop);
}

// Does nothing before graphics are up or while another page is shown, so actions and the
// generator's display callback can call it without checking first.
void Redraw() {
    if (GraphicsInitFlag && ModuleInfo == &TextInfo) ViewingDraw(1);
}

// A layer's font made the current font (with the layer's load type) when it is another than
// the one loaded: what is typed next, the font row and the keyboard's character check follow
// the layer.
// The page keeps the layer's name for new text: the name the font kit found its glyphs by.
void TakeFont(const TxDocRec* doc) {
    // The comparison must come before FontLoadType is overwritten. After the assignment it would
    // always be true, and a font of the same name but another load type would pass as already
    // loaded.
    const bool sameType = FontLoadType == doc->interpType;
    FontLoadType = doc->interpType;
    if (!doc->curFontName || !doc->curFontName->name) return;
    const char* name = doc->curFontName->name;
    const char* slash = std::strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    // The font counts as loaded only if the load type matches, the font row already names it and
    // the last font read left a name. Moving between layers that share a font then skips FontLoad.
    const bool loaded =
        sameType && std::strcmp(FontName, base) == 0 && fontLastNameRead && *fontLastNameRead;
    // A name ending in a slash leaves an empty base, and then no load is tried.
    if (!loaded && *base) FontLoad(base);
    std::snprintf(PageFont, sizeof PageFont, "%s", name);
    std::snprintf(FontName, sizeof FontName, "%s", base);
}

// The values of a layer made current come into the page.
void Picked(TxDocRec* doc) {
    // The records are written directly and no row action runs, so showing a layer's values does
    // not write them back to it.
    if (!doc) return;
    TakeFont(doc);
    FontSize.value = doc->curFontSize;
    Italize.value = doc->curItalic;
    Kerning.value = doc->curKern;
    LeftIndent.value = TxdGetCurLeftIndent(doc);
    LeftMargin.value = TxdGetCurLeftMargin(doc);
    DocWidth.value = TxdGetCurDocWidth(doc);
    // The layer holds a right margin but the page shows a width: a right margin of 500 with a left
    // margin of 100 shows 400. The floor of 1 is the lowest value of the row.
    TextWidth.value = std::max(1.0f, TxdGetCurRightMargin(doc) - LeftMargin.value);
    Separation.value = TxdGetCurSeparation(doc);
    Leading.value = TxdGetCurLeading(doc);
    Justification = TxdGetCurJustification(doc);
    const int style = doc->curStyle;
    DropShadow = (style & TX_DROPSHADOW) != 0;
    Outline = (style & TX_OUTLINE) != 0;
    Underline = (style & TX_UNDERLINE) != 0;
    Fill = (style & TX_FILL) != 0;
    FromFloats(doc->curFill, &FillColour, &FillOpacity);
    FromFloats(doc->curOutline, &OutColour, &OutOpacity);
    FromFloats(doc->curDrop, &DropColour, &DropOpacity);
    DocCentre = doc->xfm.offset ? 0 : 1;
    ParaCentre = doc->curPara && doc->curPara->xfm.offset ? 0 : 1;
    // The picked layer's look becomes the default, so a layer made next starts with the same font,
    // size and colours. This must follow the assignments above, as Defaults reads the records.
    Defaults();
    if (GraphicsInitFlag) MenuReDraw = 1;
}

// The editor shows the current layer's channels only: a reset of all channels also takes the
// other layers' animation back to their defaults, each moved to the editor's frame.
void ResetOtherLayers(ModuleRecord* m) {
    if (!theGen || !m->Editor) return;
    const float frame = CeGetCurrentFrame(m->Editor);
    for (TxDocRec* d = theGen->bottom; d; d = d->next) {
        if (!d->layer || ChGetFather(d->layer) == m->Editor->root)
            continue; // shown by the editor: reset with its tree
        ChReset(d->layer);
        ChCallPrivateCallback(d->layer, CH_REASON_RESET, -1, frame);
        ChCallUpdateCallback(d->layer, frame);
        TxdGoFrame(d, frame);
    }
}

// The undo's backup of the layers the editor does not show, taken whenever the editor backs up
// its own tree, so that an undo after a reset brings every layer's animation back. Each copy
// goes back only onto the same layer, still in the list and of the same shape.
struct LayerBackup {
    // doc and layer serve only for comparison and may point at something already deleted, so they
    // must not be followed before the layer is found in the list again. copy is owned by this
    // record and freed by DropOtherLayers.
    TxDocRec* doc;
    Channel* layer;
    Channel* copy;
};
std::vector<LayerBackup> OtherLayers;

// True when the layer's channels hang directly under the editor's root. Callers check that
// d->layer is set first.
bool Shown(const TxDocRec* d) {
    return TextInfo.Editor && ChGetFather(d->layer) == TextInfo.Editor->root;
}

// Compares names and order of children down the whole tree, not values or keys. Two nulls are
// alike, one null is not. For children X, Y against X alone, the loop ends with x still on Y, so
// the last line returns false.
bool SameShape(const Channel* a, const Channel* b) {
    if (!a || !b) return a == b;
    if (a->name != b->name) return false;
    const Channel *x = a->child, *y = b->child;
    for (; x && y; x = x->brother, y = y->brother)
        if (!SameShape(x, y)) return false;
    return !x && !y;
}

// The vector holds plain pointers, so each copy must be disposed of before clear, which would
// otherwise lose them.
void DropOtherLayers() {
    for (LayerBackup& b : OtherLayers)
        ChDispose(&b.copy);
    OtherLayers.clear();
}

// Old copies go first, even when there is no generator, so the list describes the latest backup
// only.
void BackupOtherLayers() {
    DropOtherLayers();
    if (!theGen) return;
    for (TxDocRec* d = theGen->bottom; d; d = d->next)
        if (d->layer && !Shown(d)) OtherLayers.push_back({d, d->layer, ChCopy(d->layer)});
}

// Swapped as the editor swaps its tree with its backup: a second undo redoes.
void UndoOtherLayers(float frame) {
    if (!theGen) return;
    for (LayerBackup& b : OtherLayers) {
        // The list is searched for the stored address instead of following it, since the layer may
        // have been deleted after the backup was taken.
        TxDocRec* d = theGen->bottom;
        while (d && d != b.doc)
            d = d->next;
        if (!d || d->layer != b.layer || Shown(d) || !SameShape(b.copy, d->layer)) continue;
        Channel* now = ChCopy(d->layer);
        // The contents are swapped and not the pointers, so the layer keeps the address that
        // b.layer is compared with on the next undo. The update callback and TxdGoFrame are then
        // called by hand to bring the layer in line with the restored channels.
        ChCopyInnarsNoCB(b.copy, d->layer);
        ChCopyInnarsNoCB(now, b.copy);
        ChDispose(&now);
        ChCallUpdateCallback(d->layer, frame);
        TxdGoFrame(d, frame);
    }
}

// Private callback on the editor's root, set by TextPageInit, which keeps the layers outside the
// editor in step with its backup and undo. Undo is passed on only if the editor has a backup of
// its own. Other reasons are ignored.
int EditorRootEvent(Channel*, int reason, int, float frame) {
    if (reason == CH_REASON_BACKUP)
        BackupOtherLayers();
    else if (reason == CH_REASON_UNDO && TextInfo.Editor && TextInfo.Editor->backup)
        UndoOtherLayers(frame);
    return 0;
}

// After a change that moves a layer or its layout: the channels are evaluated again at the
// current frame (every layer's, as the view shows them all) and its front frame is read.
void EvaluateAtCurrentFrame() {
    const int frame = int(ModuleFrameNumeric.value);
    // The editor is moved first, then every layer through the generator. The front frame is read
    // only while this page is the active one.
    if (TextInfo.Editor) CeSetCurrentFrame(TextInfo.Editor, float(frame));
    TxgGoFrame(float(frame));
    if (ModuleInfo == &TextInfo) ModuleLoadFrames(frame, 0);
}

void Reset() {
    // Until a frame size is known, as may be the case at start-up, 720 stands in for the width.
    const int w = FrameWidth > 0 ? FrameWidth : 720;
    SetMenu = 2;
    Justification = 1;
    DocCentre = 0;
    ParaCentre = 1;
    Layering = 0;
    CutCopy = 3;
    DocFrameCentre = 0;
    DropShadow = Underline = Outline = 0;
    Fill = 1;
    ResultMode = ShowKeyboard = SafeAction = SafeTitle = LoadMultiple = GridSnap = GridOn = 0;
    PlayLock = 1;
    FrameMode = 0;
    FontSize.value = 50;
    Italize.value = Kerning.value = LeftIndent.value = LeftMargin.value = Leading.value =
        Separation.value = 0;
    TextWidth.value = DocWidth.value = float(w);
    GridSize.value = 50;
    SoftShadow.value = 1;
    AALevel.value = 1;
    TextAALevel = 1;
    FillOpacity.value = OutOpacity.value = 100;
    DropOpacity.value = 50;
    const uint16_t l = uint16_t(Limit());
    FillColour = {l, l, l, 0};
    DropColour = {l, l, l, 0};
    OutColour = {0, 0, 0, 0};
    // The records above were set without running their row actions, so the generator's matching
    // defaults are set here one by one. Centering 1 matches DocCentre 0, adding mode 1 matches
    // SetMenu 2, and height 50 matches the font size, as in SizeChanged.
    if (theGen) {
        TxgSetDefaultDocWidth(float(w));
        TxgSetDefaultRightMargin(float(w));
        TxgSetDefaultDocHeight(50);
        TxgSetDefaultLeftIndent(0);
        TxgSetDefaultLeftMargin(0);
        TxgSetDefaultCentering(1);
        TxgSetDefaultLeading(0);
        TxgSetDefaultJustification(1);
        TxgSetDefaultSeparation(0);
        TxgSetTextAddingMode(1);
        TxgSetGridSnapMode(0);
        TxgSetGridSize(50);
        TxgSetDefaultKern(0);
    }
    // The default font by its entry in the font list, as layers keep their fonts.
    const char* slash = std::strrchr(TextDefaultFont, '/');
    std::snprintf(PageFont, sizeof PageFont, "%s", slash ? slash + 1 : TextDefaultFont);
    // The name is kept in PageFont and the font row whatever the load does, unlike FontChosen,
    // which keeps a name only when the load left one.
    FontLoadSilent(PageFont);
    std::snprintf(FontName, sizeof FontName, "%s", PageFont); // the font row names it
    Defaults();
    // The channels go back to their defaults as well, every layer's (an undo brings them back).
    if (ResetChannels && TextInfo.Editor) {
        CeResetChannel(TextInfo.Editor, TextInfo.Editor->root);
        ResetOtherLayers(&TextInfo);
        CeResetTrackCanvas(TextInfo.Editor);
    }
}

// After layers went or came, the channels as they now stand become the undo's backup (taken
// twice, as the editor's undo swaps with it): an undo then never puts the channels of layers
// that are gone over the ones shown now.
void BackupChannels() {
    for (int i = 0; i < 2; ++i)
        ModuleBackup(&TextInfo, 1);
}

// The text width the page shows is the current paragraph's, once a layer changed it.
void ReadTextWidth(const TxDocRec* d) {
    TextWidth.value = std::max(1.0f, TxdGetCurRightMargin(d) - TxdGetCurLeftMargin(d));
}

// The camera over the viewer: world units are frame pixels about the frame's centre.
void SetCamera(int left, int right, int bottom, int top, float jx, float jy) {
    if (!theGen) return;
    TxgSetViewport(left, right, bottom, top);
    const float w = float(FrameWidth > 0 ? FrameWidth : right - left),
                h = float(FrameHeight > 0 ? FrameHeight : top - bottom);
    // The half pixel puts whole world units on pixel centres: for a width of 720 without jitter
    // the view runs from -360.5 to 359.5, so world -360 is the middle of column 0. A jitter of
    // 0.25 moves the view 0.25 left and so the picture 0.25 right.
    ChCameraSetOrtho(theGen->camera, 0, -w / 2 - 0.5f - jx, w / 2 - 0.5f - jx, -h / 2 - 0.5f - jy,
                     h / 2 - 0.5f - jy, -100, 100);
}

// Maps the frame's two corners to window pixels, so the camera follows the picture wherever the
// viewer puts it. Display calls it before drawing and ViewerPress before picking, so both use the
// same mapping. Corners at 100 and 820 give a viewport from 100 to 819.
void ViewerCamera() {
    float x1, y1, x2, y2;
    ViewingImageToWindowFloat(0, 0, &x1, &y1);
    ViewingImageToWindowFloat(float(FrameWidth), float(FrameHeight), &x2, &y2);
    // The viewport's last column and row are inclusive.
    SetCamera(int(std::lround(x1)), int(std::lround(x2)) - 1, int(std::lround(y1)),
              int(std::lround(y2)) - 1, 0, 0);
}

// Draws in the world units of the camera Display has just set, with the origin at the frame's
// centre. For 720 by 486 the action frame is inset by 36 and 24.3, reaching 324 and 218.7 from the
// centre; the title frame is inset by 72 and 48.6.
void SafeFrames() {
    const float w = float(FrameWidth), h = float(FrameHeight);
    glColor4ub(31, 144, 31, 255);
    for (int k = 0; k < 2; ++k) {
        if (!(k == 0 ? SafeAction : SafeTitle)) continue;
        const float inset = k == 0 ? 0.05f : 0.10f;
        kqOutRectf(-w / 2 + w * inset, -h / 2 + h * inset, w / 2 - w * inset, h / 2 - h * inset);
    }
}

int PageKey(int c, int, int, int) {
    if (!theGen) return 0;
    TxgHandleKeyboard(c);
    Redraw();
    return 1;
}

void PageKeyEvent(int key) {
    if (!theGen) return;
    TxgHandleArrowKeys(key);
    Redraw();
}

// The viewer's display: the chosen buffer, then the live layers over the front frame.
void Display() {
    ModuleRecord* m = &TextInfo;
    if (!GraphicsInitFlag) return;
    // While processing, the result is shown even if the result switch is off. The live layers are
    // then left out, because the rendered result already contains them.
    const bool result = ResultMode || ModuleProcessMode;
    void* shown = result ? m->Result : m->Buffer[0];
    glColorMask(1, 1, 1, 0);
    if (shown) ViewingRectWriteBuffer(shown, 3);
    glColorMask(1, 1, 1, 1);
    if (!result && theGen) {
        ViewerCamera();
        // glPushAttrib does not save matrices, so the projection and modelview matrices are pushed
        // separately. At the end they are popped first, and glPopAttrib then restores the matrix
        // mode along with the other state.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        ChCameraViewport(theGen->camera);
        ChCameraSetup(theGen->camera);
        TxgDrawLayers(0);
        TxgDrawDecoration();
        SafeFrames();
        if (GridOn) TxgDrawGrid(GridSnap);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
    }
    ViewingKeyboardSet(PageKey, PageKeyEvent);
}

// A press in the viewer goes to the generator in window pixels.
void ViewerPress() {
    if (!theGen) return;
    // The camera is set again because the picture may have moved in the window since the last
    // draw, and the generator picks through it.
    ViewerCamera();
    int x = 0, y = 0, pressure = 0;
    PointerGet(&x, &y, &pressure);
    // Logged before the generator takes it: a drag of the handle lasts until the pen lifts.
    Log("TEXT : press at %d, %d\n", x, y);
    // A press reported with zero pressure is passed as 1, so the generator still sees a press.
    TxgHandlerPointer(x, y, std::max(pressure, 1));
    Log("TEXT : pick at %d, %d: %d layers, current %s\n", x, y, theGen->count,
        Doc() ? (TxdDocIsEmpty(Doc()) ? "empty" : "with text") : "none");
    Redraw();
}

// Render hook of the module frame. The layers are moved to the frame even when draw is 0, so their
// channels follow the timeline without any picture being made. The drawing step reads Buffer[0]
// and writes Result, and it needs both buffers and running graphics.
void Render(int frame, int draw) {
    ModuleRecord* m = &TextInfo;
    if (!theGen) return;
    TxgGoFrame(float(frame));
    if (!draw || !m->Result || !m->Buffer[0] || !GraphicsInitFlag) return;
    if (FrameMode)
        TextRenderFields(m->Buffer[0], m->Result, FrameWidth, FrameHeight, ClrGetBitPerChnl(),
                         int(AALevel.value), float(frame));
    else
        TextRenderFrame(m->Buffer[0], m->Result, FrameWidth, FrameHeight, ClrGetBitPerChnl(),
                        int(AALevel.value), float(frame));
}

int NeedRender(int) {
    return 1;
}

// Where each processed frame went: the log names the framestore's frame.
void SavedResult(int index, ClipFrameRecord* entry) {
    // The index counts from 0 and the log from 1, so index 0 is logged as processed frame 1.
    if (entry) Log("TEXT : processed frame %d stored as frame %d\n", index + 1, int(entry->No));
}

void Start() {
    if (!ClipSelect(ROLE_FRONT | ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE))
        ErrorAbort();
    ModuleRecord& m = TextInfo;
    m.Clip[0] = FrontClipPtr;
    m.FrontFrame = std::max(int(FrontFrame), 0);
    m.Show = 1;
    // FrameA holds the front picture and FrameB receives the composite. Both must be set before
    // ModuleLoadFrames below, as the loading and drawing work on these buffers.
    m.Buffer[0] = FrameA;
    m.Result = FrameB;
    ModuleSetup(&m);
    ModuleUpdateSetup(&m);
    if (GraphicsInitFlag) {
        ViewingSetDisplayFunction(Display);
        ViewingSetPCFunction(ViewerPress);
        ViewingKeyboardSet(PageKey, PageKeyEvent);
    }
    ModuleLoadFrames(ModuleFrameNumeric.value, 1);
    TimeLineUpdate();
    MenuUpdate(&ModuleFrameNumeric, 1);
    MenuUpdate(&ModuleFramesNumeric, 1);
    // Set only after clip, buffers and frames are in place. SaveProxy and ExitLoadFont test it, so
    // a start that was broken off leaves them inactive.
    Entered = true;
    Log("TEXT : front %s, frame %d of %d\n", FrontClipPtr ? FrontClipPtr->name : "",
        int(ModuleFrameNumeric.value), int(ModuleFramesNumeric.value));
}

void End() {
    // The viewer is the effect pages' own: the next page must not draw the layers or take
    // presses for them.
    if (GraphicsInitFlag) {
        ViewingKeyboardSet(nullptr, nullptr);
        ViewingSetDisplayFunction(nullptr);
        ViewingSetPCFunction(nullptr);
    }
    ModuleEnd(&TextInfo);
    Entered = false;
    PushMenu(-1);
    MenuDisplay();
}

// Attribute rows.
template <class F>
void OnDoc(F f) {
    // Without a current layer the call is skipped, but most actions go on to set the generator's
    // defaults, so a value chosen on an empty page still applies to the next layer.
    if (TxDocRec* d = Doc()) f(d);
}

// The phase argument is ignored, so each call acts the same whether or not the value is final. The
// default document height follows the font size, so a new layer's height matches its text.
void SizeChanged(int) {
    OnDoc([](TxDocRec* d) { TxdFontSize(d, FontSize.value); });
    Defaults();
    TxgSetDefaultDocHeight(FontSize.value);
    Redraw();
}
void ItalizeChanged(int) {
    OnDoc([](TxDocRec* d) { TxdFontItalize(d, Italize.value); });
    Defaults();
    Redraw();
}
// The default kerning changes only when TxdUserKern answers 0 for the current layer; otherwise the
// change belongs to that layer's text.
void KerningChanged(int) {
    if (TxDocRec* d = Doc())
        if (!TxdUserKern(d, Kerning.value)) TxgSetDefaultKern(Kerning.value);
    Redraw();
}
// Shared by the rows for indent, margin, width, leading and justification, and it sends all their
// values each time. The right margin is computed first: a left margin of 100 and a width of 400
// give 500.
void RulerChanged(int) {
    const float right = LeftMargin.value + TextWidth.value;
    OnDoc([&](TxDocRec* d) {
        TxdLeading(d, Leading.value);
        TxdJustification(d, Justification);
        TxdLeftIndent(d, LeftIndent.value);
        TxdLeftMargin(d, LeftMargin.value);
        TxdRightMargin(d, right);
        TxdDocWidth(d, DocWidth.value);
        // Setting the document width may alter the margins, so the width shown is read back from
        // the layer. The defaults below still use the margin computed before that.
        ReadTextWidth(d);
    });
    TxgSetDefaultLeading(Leading.value);
    TxgSetDefaultJustification(Justification);
    TxgSetDefaultLeftIndent(LeftIndent.value);
    TxgSetDefaultLeftMargin(LeftMargin.value);
    TxgSetDefaultRightMargin(right);
    TxgSetDefaultDocWidth(DocWidth.value);
    MenuUpdate(&TextWidth, 1);
    Redraw();
}
void JustificationChanged() {
    RulerChanged(NUMERIC_STORED);
}
void DocWidthChanged(int) {
    OnDoc([](TxDocRec* d) {
        TxdDocWidth(d, DocWidth.value);
        ReadTextWidth(d);
    });
    TxgSetDefaultDocWidth(DocWidth.value);
    MenuUpdate(&TextWidth, 1);
    Redraw();
}
void SeparationChanged(int) {
    OnDoc([](TxDocRec* d) { TxdSeparation(d, Separation.value); });
    TxgSetDefaultSeparation(Separation.value);
    Redraw();
}
// Choice 0 means centred, hence the comparison. Centring moves the layer, so its channels are
// evaluated again before the redraw. ParaCentreChanged does the same for the paragraph but has no
// default to set.
void DocCentreChanged() {
    OnDoc([](TxDocRec* d) { TxdDocSetCentred(d, DocCentre == 0); });
    TxgSetDefaultCentering(DocCentre == 0);
    EvaluateAtCurrentFrame();
    Redraw();
}
void ParaCentreChanged() {
    OnDoc([](TxDocRec* d) { TxdParaSetCentred(d, ParaCentre == 0); });
    EvaluateAtCurrentFrame();
    Redraw();
}
// Choice 1 resets the horizontal position, 2 the vertical one, and any other value both.
void DocFrameCentreChanged() {
    if (DocFrameCentre == 1)
        TxgResetCurrentDocPosX();
    else if (DocFrameCentre == 2)
        TxgResetCurrentDocPosY();
    else
        TxgResetCurrentDocPosXY();
    EvaluateAtCurrentFrame();
    Redraw();
}
// After the change all four switches are read back from the layer, because its style decides what
// is really on, not the switch just pressed. Without a layer the switch keeps its new value and
// goes into the defaults.
void StyleBit(int value, int bit) {
    OnDoc([&](TxDocRec* d) {
        if (value)
            TxdAddFontStyle(d, bit);
        else
            TxdRemoveFontStyle(d, bit);
        const int s = TxdGetCurFontStyle(d);
        DropShadow = (s & TX_DROPSHADOW) != 0;
        Underline = (s & TX_UNDERLINE) != 0;
        Outline = (s & TX_OUTLINE) != 0;
        Fill = (s & TX_FILL) != 0;
    });
    Defaults();
    Redraw();
}
void DropShadowChanged() {
    StyleBit(DropShadow, TX_DROPSHADOW);
}
void UnderlineChanged() {
    StyleBit(Underline, TX_UNDERLINE);
}
void OutlineChanged() {
    StyleBit(Outline, TX_OUTLINE);
}
void FillChanged() {
    StyleBit(Fill, TX_FILL);
}
// Sends all three colours whichever one changed. The one array can be reused because OnDoc runs
// its function before returning.
void ColoursChanged() {
    float c[4];
    ToFloats(FillColour, FillOpacity.value, c);
    OnDoc([&](TxDocRec* d) { TxdFillColour(d, c[0], c[1], c[2], c[3]); });
    ToFloats(OutColour, OutOpacity.value, c);
    OnDoc([&](TxDocRec* d) { TxdOutColour(d, c[0], c[1], c[2], c[3]); });
    ToFloats(DropColour, DropOpacity.value, c);
    OnDoc([&](TxDocRec* d) { TxdDropColour(d, c[0], c[1], c[2], c[3]); });
    Defaults();
    Redraw();
}
void ColourPicked(int phase, int) {
    // Opening the picker changes no colour, so that phase is skipped.
    if (phase != COLOR_PICKER_OPENED) ColoursChanged();
}
void OpacityChanged(int) {
    ColoursChanged();
}

// Layers keep the font list's entry name, not the font's own name (a font linked into the list
// as "n019003l" may call itself "NimbusSanL-Regu"): the list loads fonts by their entry only,
// so only that name finds the font again when a saved setup is read after a restart.
void FontChosen(const char* name) {
    // StrBaseName returns memory that must be freed here, or null. entry may point into it, so the
    // free has to stay below the last use of entry.
    char* base = StrBaseName(name);
    const char* entry = base ? base : name;
    FontLoad(entry);
    // An empty last-read name means no font was loaded. The page and the layer then keep the font
    // they had.
    if (fontLastNameRead && *fontLastNameRead) {
        std::snprintf(PageFont, sizeof PageFont, "%s", entry);
        std::snprintf(FontName, sizeof FontName, "%s", entry);
        OnDoc([&](TxDocRec* d) {
            // Text already typed under one load type is not given a font of the other; the layer
            // takes the font only if the types agree or it is still empty.
            if (TxdGetFontInterpType(d) == FontLoadType || TxdDocIsEmpty(d))
                TxdFontDef(d, PageFont, entry, FontLoadType);
        });
    }
    std::free(base);
    Defaults();
    Redraw();
}

void LayeringAction() {
    OnDoc([](TxDocRec* d) {
        switch (Layering) {
        case 0:
            TxgDocPush(d);
            break;
        case 1:
            TxgDocPop(d);
            break;
        case 2:
            TxgDocPushToBack(d);
            break;
        case 3:
            TxgDocPopToFront(d);
            break;
        default:
            TxgDocDelete(d);
            break;
        }
    });
    Redraw();
}

void CutCopyAction() {
    OnDoc([](TxDocRec* d) {
        // The row's choice number is the index here, so the order must match the menu: the
        // starting value 3 copies text. Values outside 0 to 5 are clamped, so 9 would copy the
        // ruler. An operation that returns 0 rings the bell.
        int (*const ops[])(TxDocRec*) = {TxdClipCutChar,  TxdClipCutText,   TxdClipCopyChar,
                                         TxdClipCopyText, TxdClipCopyStyle, TxdClipCopyRuler};
        if (!ops[std::clamp(CutCopy, 0, 5)](d)) ringbell();
    });
    Redraw();
}

void PasteAction() {
    OnDoc([](TxDocRec* d) {
        if (!TxdClipPaste(d)) ringbell();
    });
    Redraw();
}

void DeleteCur() {
    if (!Doc()) return;
    MessageDisplay(TEXT_MSG_DELETE);
    if (!MenuCheckConfirm(nullptr)) return;
    // The current layer is looked up again once the user has confirmed, not kept from before the
    // question.
    TxgDocDelete(Doc());
    BackupChannels();
    Redraw();
}

void DeleteAll() {
    MessageDisplay(TEXT_MSG_DELETE);
    if (!MenuCheckConfirm(nullptr)) return;
    TxgDocWipeAll();
    BackupChannels();
    Log("TEXT : every layer deleted\n");
    Redraw();
}

void PrevDoc() {
    // Making the layer current fires the pick callback, so Picked brings its font and values into
    // the page.
    TxgDocSetCur(TxgGetPrevLayer());
    Redraw();
}
void NextDoc() {
    TxgDocSetCur(TxgGetNextLayer());
    Redraw();
}

void ResultAction() {
    if (ResultMode && ModuleInfo == &TextInfo) {
        // With -1 no frame counts as rendered, so the update below must render the current one
        // anew. Without it, switching to the result could show a picture from before the last
        // edit.
        TextInfo.Rendered = -1;
        ModuleCurrentFrameUpdate();
    }
    Redraw();
}

void SetMenuAction() {
    // Choice 2 lets presses add text and choice 1 is passed on to the module record. Other choices
    // turn both off.
    TxgSetTextAddingMode(SetMenu == 2);
    TextInfo.SetMenu = SetMenu == 1;
    MenuReDraw = 1;
}

// Sends snap mode and size together. LoadSetup also calls it after writing both records from a
// setup's header.
void GridAction() {
    TxgSetGridSnapMode(GridSnap);
    TxgSetGridSize(GridSize.value);
    Redraw();
}
void GridSizeChanged(int) {
    GridAction();
}
void AALevelChanged(int) {
    TextAALevel = int(AALevel.value);
}

void ResetAllConfirmed() {
    Reset();
    MenuReDraw = 1;
}
void SetupResetAll() {
    MessageDisplay(TEXT_MSG_RESET);
    if (MenuCheckConfirm(nullptr)) ResetAllConfirmed();
}

// Setups.
void SetupPath(const char* name, const char* extension, char* out) {
    LibraryMakePath(TextSetupDirectory, extension, name, out);
}

// The setup's picture in the library: the layers over the current front frame at one pass,
// reduced as every page's picture is. Rendered into a buffer of its own so the result the page
// shows keeps its own level.
void SaveProxy(const char* path) {
    ModuleRecord* m = &TextInfo;
    // Leaves quietly when the page has not been entered, as the front buffer and frame size are
    // then not set up. The setup itself is already saved by this time.
    if (!GraphicsInitFlag || !Entered || !theGen || !m->Buffer[0] || FrameWidth <= 0 ||
        FrameHeight <= 0)
        return;
    std::vector<uint8_t> rendered(FrameBufferSize);
    const float now = float(ModuleFrameNumeric.value);
    TxgGoFrame(now);
    TextRenderFrame(m->Buffer[0], rendered.data(), FrameWidth, FrameHeight, ClrGetBitPerChnl(), 1,
                    now);
    LibrarySaveProxy(path, rendered.data());
}

void SaveSetup(const char* name) {
    // A typed name stays in the setup folder: no "..", no folder of its own (error 369).
    LibraryCheckSaveName(TextSetupDirectory, "ttg", name);
    char path[LIBRARY_PATH_SIZE];
    SetupPath(name, "ttg", path);
    // If the user declines to overwrite, the function returns with the existing file untouched.
    if (access(path, F_OK) == 0 && !LibraryCheckOverwrite(path)) return;
    MessageDisplay(TEXT_MSG_SAVE, path);
    const int err = TextSaveSetupFile(path, FrameWidth, FrameHeight, GraphicsScreenAspectRatio);
    if (err) {
        // TextSaveSetupFile returns an error number, while ErrorUnix reports from errno, so the
        // number is put there first.
        errno = err;
        ErrorUnix("%s", path);
    }
    LibrarySetPermissions(path);
    SaveProxy(path);
    Log("TEXT : saved %s with %d layers\n", path, theGen ? theGen->count : 0);
}

// After a load or an import: the page's values for new text, the layers as they stand at the
// current frame (a setup keeps the values of the frame it was saved on), and the undo's backup.
void ShowLoaded() {
    Defaults();
    TxgGoFrame(float(ModuleFrameNumeric.value));
    if (ModuleInfo == &TextInfo) ModuleFrameChanged();
    BackupChannels();
}

void LoadSetup(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    SetupPath(name, "ttg", path);
    MessageDisplay(TEXT_MSG_LOAD, path);
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    // The code below uses f without a further check, so it counts on ErrorUnix not returning.
    if (!f) ErrorUnix("%s", path);
    // The layers on the page go only once the file has been read: a refused file leaves them.
    TxDocRec* const before = theGen ? theGen->top : nullptr;
    TxDocRec* const current = theGen ? theGen->current : nullptr;
    // Takes away the layers a failed read added above the old top, makes the earlier layer current
    // again, then reports. Error has to come last, since the code after a refusal counts on it not
    // returning.
    auto refuse = [&](int error, const char* why) {
        TxgDocDeleteAbove(before);
        TxgDocSetCur(current);
        Error(error, path, why);
    };
    TextSetupHeader header;
    // A recognised header leaves the stream at the layers, where TxgLoad goes on reading. The file
    // is closed before a refusal, as refuse would skip a later close.
    if (TextReadSetupHeader(f, &header)) {
        const char* why = nullptr;
        const int read = TxgLoad(f, &why);
        std::fclose(f);
        if (read < 0) refuse(TEXT_ERR_DAMAGED, why);
        // New layers were added above the old top, so everything from there down is old. It goes
        // only now that reading has succeeded, and stays when several setups are to be combined.
        if (!LoadMultiple) TxgDocDeleteThrough(before);
        // The frame count only grows: a setup of 30 frames leaves a page of 100 at 100, while one
        // of 200 raises it to 200.
        if (header.maxFrames > ModuleFramesNumeric.value)
            ModuleFramesNumeric.value = header.maxFrames;
        FrameMode = header.fieldMode;
        float factors[2];
        if (TextRescaleFactors(header, FrameWidth, FrameHeight, GraphicsScreenAspectRatio, factors))
            TxgScaleAll(factors);
        GridSnap = header.gridSnap;
        GridSize.value = float(std::clamp(header.gridSize, 2, 1000));
        GridAction();
    } else {
        std::fclose(f);
        // A binary layer file: read only when it and its companion open.
        char* base = StrStripSuffix(path);
        // The companion has the same name with another ending: "title.ttg" goes with "title.atg".
        // If it cannot be read the file is refused before any layer is added, so a plain Error is
        // enough here.
        const std::string companion = std::string(base ? base : path) + ".atg";
        std::free(base);
        if (access(companion.c_str(), R_OK) != 0) Error(TEXT_ERR_NOT_SETUP, path);
        if (!TxgRead(path)) refuse(TEXT_ERR_NOT_SETUP, nullptr);
        if (!LoadMultiple) TxgDocDeleteThrough(before);
    }
    ShowLoaded();
    Log("TEXT : loaded %s: %d layers\n", path, theGen ? theGen->count : 0);
    Redraw();
}

// Text goes into an existing layer, so having none is an error. The layer's load type picks both
// the file extension and the way the text is read, and it must agree with what ImportAction
// offered.
void ImportText(const char* name) {
    TxDocRec* d = Doc();
    if (!d) ErrorUnix("%s", name);
    char path[LIBRARY_PATH_SIZE];
    SetupPath(name, d->interpType ? "asian" : "txt", path);
    MessageDisplay(TEXT_MSG_LOAD, path);
    if (!TxgCurImportAscii(path, d->interpType)) ErrorUnix("%s", path);
    ShowLoaded();
    Redraw();
}

// Removes the setup through the library, then its binary companion in the setup folder. The base
// name is taken because name may carry a folder. The unlink result is ignored, since many setups
// have no companion.
void RemoveSetup(const char* name) {
    LibraryRemoveAll(name);
    char path[LIBRARY_PATH_SIZE];
    char* base = StrBaseName(name);
    SetupPath(base ? base : name, "atg", path);
    std::free(base);
    unlink(path);
    Log("TEXT : removed %s\n", name);
}

LibraryFileRecord LoadRecord = {SetupName, LIBRARY_PATH_SIZE,  0,
                                LoadSetup, TextSetupDirectory, "ttg"};
LibraryFileRecord SaveRecord = {SetupName, LIBRARY_PATH_SIZE,  0,
                                SaveSetup, TextSetupDirectory, "ttg"};
LibraryFileRecord RemoveRecord = {SetupName,   LIBRARY_PATH_SIZE,  0,
                                  RemoveSetup, TextSetupDirectory, "ttg"};
LibraryFileRecord ImportRecord = {ImportName, LIBRARY_PATH_SIZE,  0,
                                  ImportText, TextSetupDirectory, ImportExtension};
LibraryFileRecord FontRecord = {FontName,   LIBRARY_PATH_SIZE, 0,
                                FontChosen, FontDirectory,     FontExtensionNow};

// While a font is chosen the keys are the browser's; leaving it gives them back to the page.
void FontLoadAction() {
    if (GraphicsInitFlag) ViewingKeyboardSet(nullptr, nullptr);
    std::snprintf(FontExtensionNow, sizeof FontExtensionNow, "%s",
                  FontLoadType == 1 ? FontCIDExtension : FontExtension);
    LibraryFileInit();
}

void ExitLoadFont() {
    if (GraphicsInitFlag && Entered) ViewingKeyboardSet(PageKey, PageKeyEvent);
}

void ImportAction() {
    TxDocRec* d = Doc();
    std::snprintf(ImportExtension, sizeof ImportExtension, "%s",
                  d && d->interpType ? "asian" : "txt");
    LibraryFileInit();
}

void Configure() {
    // A value that is empty or too long for the buffer is ignored, and the built-in folder stays,
    // rather than a path cut short being used. ConfigureFont follows the same rule.
    if (EvalChar[1] && *EvalChar[1] && std::strlen(EvalChar[1]) < sizeof TextSetupDirectory)
        std::snprintf(TextSetupDirectory, sizeof TextSetupDirectory, "%s", EvalChar[1]);
}
void ConfigureFont() {
    if (EvalChar[1] && *EvalChar[1] && std::strlen(EvalChar[1]) < sizeof TextDefaultFont)
        std::snprintf(TextDefaultFont, sizeof TextDefaultFont, "%s", EvalChar[1]);
}
const FlexCommand kCommands[] = {
    {"Text", 2, 0, Configure},
    {"TextDefaultFont", 2, 0, ConfigureFont},
    {"", 0, 0, nullptr},
};

void Nothing() {}

} // namespace

// The hooks are the calls from the module frame into this page. Clip, buffers and frame are filled
// in by Start, and the editor by TextPageInit.
ModuleRecord TextInfo = {
    .Name = "TEXT",
    .RenderHook = Render,
    .NeedRenderHook = NeedRender,
    .ResetAllHook = ResetOtherLayers,
    .SaveResultHook = SavedResult,
    .EditorPage = -2,
};

int TextConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}

void TextPagePicked(TxDocRec* doc) {
    Picked(doc);
}

// The copy stays owned by this file and is null until TextPageInit has run. A later TextPageInit
// disposes of it, so callers should not hold on to the pointer.
const Channel* TextPageStartChannels() {
    return RootCopy;
}

const char* TextPageFont() {
    return PageFont;
}

const char* TextPageFontRow() {
    return FontName;
}

void TextPageInit() {
    MessageDisplay(TEXT_MSG_START);
    if (theGen) {
        TxgSetPickCallBack(Picked);
        TxgSetDisplayCallBack([](void*) { Redraw(); }, nullptr);
        TxgSetPointerFunction([](int* x, int* y, int* b) {
            int p = 0;
            PointerGet(x, y, &p);
            *b = PointerRead();
        });
        theGen->decoration = 6;
        theGen->keyFlags = 1;
    }
    char dir[1024];
    FramesExpandHome(dir, sizeof dir, TextSetupDirectory);
    // The result is ignored, because the folder normally exists already.
    mkdir(dir, 0775);
    // The editor is allocated once and kept when start-up runs again.
    if (!TextInfo.Editor) TextInfo.Editor = CeAllocate();
    ModuleInit(&TextInfo, 0);
    if (ChannelEditorRecord* e = TextInfo.Editor) {
        CeSetPointerFunction(e, [](int* x, int* y, int* p) { PointerGet(x, y, p); });
        ChReset(e->root);
        // The callback is in place before CeBackupChannel below, so the first backup already
        // covers the layers the editor does not show.
        ChSetPrivateCallback(e->root, EditorRootEvent, nullptr);
        CeSetCurrentFrame(e, 1);
        CeBackupChannel(e);
        // Folded to its first level, as the editor opens on it.
        ChSetCollapsedRec(e->root, 1);
        ChSetCollapsed(e->root, 0);
        // Frees the copy of an earlier start-up before taking a new one. The copy is made after
        // folding, so it carries the folded state as well.
        ChDispose(&RootCopy);
        RootCopy = ChCopy(e->root);
    }
    // On the first start ResetChannels is still false here, so this sets values and defaults only
    // and leaves the channels as just prepared.
    Reset();
    // The editor shows the current layer's channels, which the layer keeps.
    TxgSetChannelEditor(TextInfo.Editor);
    ResetChannels = true;
}

// The order matters to the reader: "Module" and "Text" must come first, as they identify the file,
// and "End" must close the header, because the reader stops there and the layers follow directly.
void TextWriteSetup(FILE* f, int width, int height, float aspect) {
    ChCNumbers c;
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    ChPutStringToken(f, "Module", "Text");
    ChPutStringToken(f, "Program", "zinth");
    ChPutStringToken(f, "Version", "4.4.1I");
    const time_t now = std::time(nullptr);
    char date[64];
    ctime_r(&now, date);
    // ctime_r ends its text with a newline, which would break the token's line.
    date[std::strcspn(date, "\n")] = '\0';
    ChPutStringToken(f, "CreationDate", date);
    // "FrameHeight" carries the width and "FrameWidth" the height, as stored setups have it.
    ChPutIntToken(f, "FrameHeight", width);
    ChPutIntToken(f, "FrameWidth", height);
    ChPutFloatToken(f, "FrameAspectRatio", aspect);
    std::fputc('\n', f);
    ChSetIndentLevel(1);
    ChPutIntToken(f, "CurrentFrame", int(ModuleFrameNumeric.value));
    ChPutIntToken(f, "MaxFrames", int(ModuleFramesNumeric.value));
    ChPutBooleanToken(f, "FieldRenderingMode", FrameMode);
    ChPutBooleanToken(f, "PlayLockMode", PlayLock);
    ChPutBooleanToken(f, "SafeActionMode", SafeAction);
    ChPutBooleanToken(f, "SafeTitleMode", SafeTitle);
    ChPutIntToken(f, "AntiAliasingLevel", int(AALevel.value));
    ChPutBooleanToken(f, "GridMode", GridSnap);
    ChPutBooleanToken(f, "GridDraw", GridOn);
    ChPutBooleanToken(f, "GridDrawRealSize", GridSnap);
    ChPutIntToken(f, "GridSize", int(GridSize.value));
    ChSetIndentLevel(0);
    ChPutString(f, "End");
    TxgSave(f);
}

// Returns 0 when the file does not begin with the two identifying words, and LoadSetup then tries
// it as a binary layer file. Entries absent from the header keep the value h had on entry.
int TextReadSetupHeader(FILE* f, TextSetupHeader* h) {
    ChCNumbers c;
    ChTokenBegin(f);
    if (!ChGetToken(f, "Module") || !ChGetToken(f, "Text")) return 0;
    // The position in this list is the case number below, so words and cases must be changed
    // together. "End" is number 8 and reaches the default case, whose 1 ends the parse; an
    // unreadable value gives -1.
    static const char* const words[] = {
        "FrameHeight",        "FrameWidth", "FrameAspectRatio", "CurrentFrame", "MaxFrames",
        "FieldRenderingMode", "GridMode",   "GridSize",         "End",          nullptr};
    ChTokenParseFile(f, words, [&](FILE* s, int k) -> int {
        switch (k) {
        case 0:
            return ChGetInt(s, &h->width) ? 0 : -1;
        case 1:
            return ChGetInt(s, &h->height) ? 0 : -1;
        case 2:
            return ChGetFloat(s, &h->aspect) ? 0 : -1;
        case 3:
            return ChGetInt(s, &h->currentFrame) ? 0 : -1;
        case 4:
            return ChGetInt(s, &h->maxFrames) ? 0 : -1;
        case 5:
            return ChGetBoolean(s, &h->fieldMode) ? 0 : -1;
        case 6:
            return ChGetBoolean(s, &h->gridSnap) ? 0 : -1;
        case 7:
            return ChGetInt(s, &h->gridSize) ? 0 : -1;
        default:
            return 1;
        }
    });
    // The size comes from a file, so it is brought into the row's range: 0 becomes 2 and 5000
    // becomes 1000.
    h->gridSize = std::clamp(h->gridSize, 2, 1000);
    return 1;
}

int TextRescaleFactors(const TextSetupHeader& s, int width, int height, float aspect,
                       float out[2]) {
    // Written as a negated test so that a NaN aspect from a file is rejected too. On a return of 0
    // out is not written, so callers must check the result first.
    if (!(s.width > 0 && s.height > 0 && s.aspect > 0) || height <= 0 || !(aspect > 0)) return 0;
    if (!SystemScaleSetups) return 0;
    if (s.width == width && s.height == height && std::fabs(s.aspect - aspect) < 0.0001f) return 0;
    // Height times aspect is the width as displayed, so the horizontal factor keeps proportions
    // even if pixels are not square. From 720 by 486 at 1.333 to 1920 by 1080 at 1.778 it is
    // 1920.24 / 647.84 = 2.96, and the vertical factor is 1080 / 486 = 2.22.
    out[0] = float(height) * aspect / (float(s.height) * s.aspect);
    out[1] = float(height) / float(s.height);
    return 1;
}

int TextSaveSetupFile(const char* path, int width, int height, float aspect) {
    char* data = nullptr;
    size_t size = 0;
    // The setup is first written to memory, so a failure while producing it touches no file. data
    // and size can be relied on only after fclose, and data must be freed here whatever the
    // outcome.
    FILE* f = open_memstream(&data, &size);
    if (!f) return errno ? errno : ENOMEM;
    TextWriteSetup(f, width, height, aspect);
    const bool written = std::fclose(f) == 0;
    // Replaced whole: a failure leaves the previous setup as it was.
    const int err = written ? SaveFileWhole(path, data, size, 0660) : ENOMEM;
    std::free(data);
    return err;
}

void TextRenderFrame(const void* front, void* out, int width, int height, int bits, int level,
                     float) {
    // Keeps the index into the jitter table in range. Level n uses its row of n * n offsets, so
    // level 1 is one pass and level 4 is sixteen. The frame argument is unused: the caller must
    // have moved the layers to the frame already.
    level = std::clamp(level, 1, 4);
    std::vector<float> offsets;
    for (int i = 0; i < level * level; ++i) {
        offsets.push_back(SubPixelJitter[level - 1][i].x);
        offsets.push_back(SubPixelJitter[level - 1][i].y);
    }
    TextRenderPasses(front, out, width, height, bits, offsets.data(), level * level);
}

void TextRenderFields(const void* front, void* out, int width, int height, int bits, int level,
                      float frame) {
    if (!theGen) return;
    // Rows are padded to a multiple of 4 bytes: at 8 bits a width of 721 needs 2163 bytes and
    // takes 2164. TextRenderPasses computes the same stride, and the two must agree.
    const size_t stride =
        bits == 12 ? (size_t(width) * 6 + 3) & ~size_t(3) : (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> later(stride * size_t(height));
    // The second field lies half a frame later, so frame 10 is also rendered at 10.5. That one is
    // done first, so the layers are left standing at the frame itself afterwards.
    TxgGoFrame(frame + 0.5f);
    TextRenderFrame(front, later.data(), width, height, bits, level, frame + 0.5f);
    TxgGoFrame(frame);
    TextRenderFrame(front, out, width, height, bits, level, frame);
    FrameHeader a, b;
    FrameHeaderInit(&a, out, CLR_FMT_RGB, bits, width, height);
    FrameHeaderInit(&b, later.data(), CLR_FMT_RGB, bits, width, height);
    // Weaves the later picture into the first and writes to the first, which wraps out, so no
    // third buffer is needed.
    IP_Interlace_Buffer(&a, &b, &a);
}

namespace {

// The camera of one tile of the frame (its pixels x0.. x0 + w, y0.. y0 + h, rows bottom up) with
// a sub-pixel jitter: the frame's projection cut to the tile.
void TileCamera(int width, int height, int x0, int y0, int w, int h, float jx, float jy) {
    TxgSetViewport(0, w - 1, 0, h - 1); // the last column and row, inclusive
    // The same edges as SetCamera, moved to the tile. For a width of 720 without jitter, a tile at
    // 512 that is 208 wide runs from 151.5 to 359.5, which is the whole frame's right edge, so
    // neighbouring tiles meet without a gap.
    const float left = -float(width) / 2 - 0.5f - jx + float(x0),
                bottom = -float(height) / 2 - 0.5f - jy + float(y0);
    ChCameraSetOrtho(theGen->camera, 0, left, left + float(w), bottom, bottom + float(h), -100,
                     100);
    ChCameraViewport(theGen->camera);
    glScissor(0, 0, w, h); // the camera turns the scissor on: the whole tile
    ChCameraSetup(theGen->camera);
}

} // namespace

// Zero or less takes the window's size, or the frame's when there are no graphics. A positive
// value is used as given, cut only to the frame's size.
int TextTileWidth = 0, TextTileHeight = 0;

void TextRenderPasses(const void* front, void* out, int width, int height, int bits,
                      const float* offsets, int n) {
    // Returning here leaves out unwritten.
    if (!theGen || width <= 0 || height <= 0 || n <= 0) return;
    const bool deep = bits == 12;
    const size_t stride =
        deep ? (size_t(width) * 6 + 3) & ~size_t(3) : (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<float> sum(size_t(width) * size_t(height) * 3, 0.0f);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // At 12 bits the passes go to the 16-bit off-screen buffer: the window keeps 8 bits.
    const bool offscreen = deep && RenderOffscreenBegin();
    if (!offscreen) {
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
    }
    // Tiles no larger than the window (or the buffer, as large): frames of any size.
    const int windowW = GraphicsInitFlag ? GraphicsMaxX + 1 : width,
              windowH = GraphicsInitFlag ? GraphicsMaxY + 1 : height;
    const int tileW = std::min(width, TextTileWidth > 0 ? TextTileWidth : windowW),
              tileH = std::min(height, TextTileHeight > 0 ? TextTileHeight : windowH);
    // The graphics accumulation buffer when the configuration asks for it (as for the layer
    // renderer) and the passes are in the window; else the sum in memory.
    const bool graphics = GraphicsAcbuf && RenderGraphicsAccumulation && !offscreen;
    const float soft = SoftShadow.value;
    std::vector<float> pass(size_t(tileW) * size_t(tileH) * 3);
    glColorMask(1, 1, 1, 1);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (int y0 = 0; y0 < height; y0 += tileH)
        for (int x0 = 0; x0 < width; x0 += tileW) {
            // The last column and row of tiles may be smaller: a frame 1920 wide in tiles of 1280
            // gives a second tile of 640.
            const int w = std::min(tileW, width - x0), h = std::min(tileH, height - y0);
            for (int i = 0; i < n; ++i) {
                // The front picture is redrawn before each pass, since the layers are blended over
                // it. TileCamera left the scissor on and its own projection, so both are set back
                // to plain tile pixels, which puts the raster position at the tile's lower left.
                glDisable(GL_SCISSOR_TEST);
                glViewport(0, 0, w, h);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(0, w, 0, h, -1, 1);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                glRasterPos2i(0, 0);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                // front holds the whole frame, so the row length and skips cut the tile out of it.
                // The alignment of 4 set above matches the padded rows.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
                glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0);
                glPixelStorei(GL_UNPACK_SKIP_ROWS, y0);
                glDrawPixels(w, h, GL_RGB, deep ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, front);
                // Set back to 0 at once, or pixel transfers made while drawing the layers would be
                // read with the tile's offsets.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
                glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
                const float jx = offsets[2 * i], jy = offsets[2 * i + 1];
                // Drop shadows jittered wider by the soft-shadow factor, the rest as given.
                TileCamera(width, height, x0, y0, w, h, jx * soft, jy * soft);
                // Shadows are drawn for all layers before anything else, because they need a
                // camera of their own. With a soft factor of 3 a jitter of 0.25 moves the shadows
                // by 0.75 and the text by 0.25, so only the shadow edges blur.
                TxgRenderLayers(TX_DROPSHADOW);
                TileCamera(width, height, x0, y0, w, h, jx, jy);
                TxgRenderLayers(~TX_DROPSHADOW);
                glFinish();
                if (graphics) {
                    // The first pass loads, which replaces what the previous tile left in the
                    // buffer, and later ones add. Only after the last pass does the mean return to
                    // the window to be read.
                    glAccum(i == 0 ? GL_LOAD : GL_ACCUM, 1.0f / float(n));
                    if (i + 1 < n) continue;
                    glAccum(GL_RETURN, 1.0f);
                }
                glReadPixels(0, 0, w, h, GL_RGB, GL_FLOAT, pass.data());
                // The accumulation returns the mean; the memory sum is scaled at the end.
                const float weight = graphics ? float(n) : 1.0f;
                for (int r = 0; r < h; ++r) {
                    // sum covers the whole frame and pass only the tile, whose rows are packed at
                    // the tile's width w. Rows run bottom up in both.
                    float* row = sum.data() + (size_t(y0 + r) * size_t(width) + size_t(x0)) * 3;
                    const float* from = pass.data() + size_t(r) * size_t(w) * 3;
                    for (int k = 0; k < w * 3; ++k)
                        row[k] += weight * from[k];
                }
            }
        }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Off-screen rendering began after glPushAttrib, so it ends before the matching pop.
    if (offscreen) RenderOffscreenEnd();
    glPopAttrib();
    const float scale = 1.0f / float(n);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = static_cast<unsigned char*>(out) + size_t(y) * stride;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const float v =
                    std::clamp(sum[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] * scale,
                               0.0f, 1.0f);
                // At 12 bits the value sits in the upper bits of a 16-bit word: 1.0 gives 4095 *
                // 16 = 65520. At 8 bits 1.0 gives 255. The clamp above keeps both from
                // overflowing.
                if (deep)
                    reinterpret_cast<uint16_t*>(row)[x * 3 + c] =
                        uint16_t(std::lround(v * 4095) * 16);
                else
                    row[x * 3 + c] = uint8_t(std::lround(v * 255));
            }
    }
}

// The menu functions: the page's own rows, and the effect-module frame's rows for the frame,
// timeline, keys and channel editor under the page's names.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
// The row's action field has a type without arguments, so handlers with arguments are cast to fit.
// The inner static_cast makes a handler with other parameters fail to compile. In the table PHASED
// goes with float rows and COLOURED with colour rows.
#define COLOURED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(f))
// FillTable writes here without a bounds check, so the rows including the closing one must stay
// within 90.
MenuFunctionRecord TextMenuFunctions[90];

namespace {

// Fills the fields that ordinary rows have in common. match sets apart rows that share one value:
// the frame and field mode rows both point at FrameMode, with 0 and 1.
MenuFunctionRecord Row(const char* name, uint32_t type, uint32_t flags, void* value,
                       void (*action)(), int32_t match = 0) {
    return {name, type, flags, value, action, nullptr, match, nullptr, MenuPickRect, nullptr};
}

// A row of the effect-module frame under another name.
MenuFunctionRecord Frame(const char* name, const char* frameName) {
    // Returns a copy, so renaming it leaves the module frame's own row alone. If the name is not
    // found, a button that does nothing takes its place, which keeps the row count unchanged.
    for (MenuFunctionRecord* r = ModuleMenuFunctions; r->type != MENU_TYPE_END; ++r)
        if (std::strcmp(r->name, frameName) == 0) {
            MenuFunctionRecord copy = *r;
            copy.name = name;
            return copy;
        }
    return Row(name, MENU_TYPE_BUTTON, kButton, nullptr, Nothing);
}

bool FillTable() {
    MenuFunctionRecord* t = TextMenuFunctions;
    int n = 0;
    auto add = [&](const MenuFunctionRecord& r) { t[n++] = r; };
    add(Row("Text", MENU_TYPE_BUTTON, 0x29a, nullptr, Start));
    add(Row("TextEnd", MENU_TYPE_BUTTON, 0x29a, nullptr, End));
    add(Row("TextExitLoadFont", MENU_TYPE_BUTTON, 0x29a, nullptr, ExitLoadFont));
    add({"TextDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
         ViewingMenuPickBuffer, ViewingGhost});
    add(Frame("TextProcess", "ModuleProcess"));
    t[n - 1] = Row("TextProcess", MENU_TYPE_BUTTON, 0x1a, nullptr, ModuleProcess);
    add(Row("TextResult", MENU_TYPE_BOOLEAN, 0x213, &ResultMode, ResultAction, 1));
    add(Row("TextShowKeyboard", MENU_TYPE_BOOLEAN, 0x213, &ShowKeyboard, nullptr, 1));
    add(Row("TextSetMenu", MENU_TYPE_INT, 0x213, &SetMenu, SetMenuAction));
    add(Row("TextFontLoad", MENU_TYPE_TEXT, 0x9a, &FontRecord, FontLoadAction));
    add(Row("TextFontSize", MENU_TYPE_FLOAT, kValue, &FontSize, PHASED(SizeChanged)));
    add(Row("TextItalize", MENU_TYPE_FLOAT, kValue, &Italize, PHASED(ItalizeChanged)));
    add(Row("TextKerning", MENU_TYPE_FLOAT, kValue, &Kerning, PHASED(KerningChanged)));
    add(Row("TextLeftIndent", MENU_TYPE_FLOAT, kValue, &LeftIndent, PHASED(RulerChanged)));
    add(Row("TextLeftMargin", MENU_TYPE_FLOAT, kValue, &LeftMargin, PHASED(RulerChanged)));
    // Despite the row's name the value edited is the text width; RulerChanged adds the left margin
    // to get the position.
    add(Row("TextRightMargin", MENU_TYPE_FLOAT, kValue, &TextWidth, PHASED(RulerChanged)));
    add(Row("TextLeading", MENU_TYPE_FLOAT, kValue, &Leading, PHASED(RulerChanged)));
    add(Row("TextJustification", MENU_TYPE_INT, kChoice, &Justification, JustificationChanged));
    add(Row("TextSeparation", MENU_TYPE_FLOAT, kValue, &Separation, PHASED(SeparationChanged)));
    add(Row("TextDocCentre", MENU_TYPE_INT, kChoice, &DocCentre, DocCentreChanged));
    add(Row("TextParaCentre", MENU_TYPE_INT, kChoice, &ParaCentre, ParaCentreChanged));
    add(Row("TextLayering", MENU_TYPE_INT, kChoice, &Layering, LayeringAction));
    add(Row("TextCutCopy", MENU_TYPE_INT, kChoice, &CutCopy, CutCopyAction));
    add(Row("TextPaste", MENU_TYPE_BUTTON, 0x21a, nullptr, PasteAction));
    add(Row("TextDeleteCur", MENU_TYPE_BUTTON, 0x21a, nullptr, DeleteCur));
    add(Row("TextDeleteAll", MENU_TYPE_BUTTON, 0x21a, nullptr, DeleteAll));
    add(Row("TextPrevDoc", MENU_TYPE_BUTTON, 0x21a, nullptr, PrevDoc));
    add(Row("TextNextDoc", MENU_TYPE_BUTTON, 0x21a, nullptr, NextDoc));
    add(Row("TextDocWidth", MENU_TYPE_FLOAT, kValue, &DocWidth, PHASED(DocWidthChanged)));
    add(Row("TextDocFrameCentre", MENU_TYPE_INT, kChoice, &DocFrameCentre, DocFrameCentreChanged));
    add(Row("TextDropShadow", MENU_TYPE_BOOLEAN, 0x20b, &DropShadow, DropShadowChanged, 1));
    add(Row("TextUnderline", MENU_TYPE_BOOLEAN, 0x20b, &Underline, UnderlineChanged, 1));
    add(Row("TextOutline", MENU_TYPE_BOOLEAN, 0x20b, &Outline, OutlineChanged, 1));
    add(Row("TextFill", MENU_TYPE_BOOLEAN, 0x20b, &Fill, FillChanged, 1));
    add({"TextFillColour", MENU_TYPE_COLOR, 0x206, &FillColour, COLOURED(ColourPicked), nullptr, 0,
         MenuDrawColor, MenuPickRect, nullptr});
    add({"TextDropColour", MENU_TYPE_COLOR, 0x206, &DropColour, COLOURED(ColourPicked), nullptr, 0,
         MenuDrawColor, MenuPickRect, nullptr});
    add({"TextOutColour", MENU_TYPE_COLOR, 0x206, &OutColour, COLOURED(ColourPicked), nullptr, 0,
         MenuDrawColor, MenuPickRect, nullptr});
    add(Row("TextFillOpacity", MENU_TYPE_FLOAT, kValue, &FillOpacity, PHASED(OpacityChanged)));
    add(Row("TextOutOpacity", MENU_TYPE_FLOAT, kValue, &OutOpacity, PHASED(OpacityChanged)));
    add(Row("TextDropOpacity", MENU_TYPE_FLOAT, kValue, &DropOpacity, PHASED(OpacityChanged)));
    add(Frame("TextChannelEdit", "ModuleChEdit"));
    add(Frame("TextChannelMode", "ModuleEditMode"));
    add(Frame("TextSetKey", "ModuleSetKey"));
    add(Frame("TextRemoveKey", "ModuleRemoveKey"));
    add(Frame("TextUndo", "ModuleUndo"));
    add(Frame("TextToggleViews", "ModuleToggleViews"));
    add(Frame("TextFrameAll", "ModuleFrameAll"));
    add(Frame("TextFrameSelection", "ModuleFrameSelection"));
    add(Frame("TextResetSelected", "ModuleResetSelected"));
    add(Frame("TextResetAll", "ModuleResetAll"));
    add(Frame("TextInterpType", "ModuleInterpType"));
    add(Frame("TextExtrapType", "ModuleExtrapType"));
    add(Frame("TextCopyChannel", "ModuleCopyChannel"));
    add(Frame("TextPasteChannel", "ModulePasteChannel"));
    add(Frame("TextTimeLine", "ModuleTimeLine"));
    add(Frame("TextFrame", "ModuleFrame"));
    add(Frame("TextFrames", "ModuleFrames"));
    add(Frame("TextBackward", "ModuleBackward"));
    add(Frame("TextForward", "ModuleForward"));
    add(Frame("TextFirst", "ModuleFirst"));
    add(Frame("TextPreviousKey", "ModulePreviousKey"));
    add(Frame("TextStepBackward", "ModuleStepBackward"));
    add(Frame("TextStepForward", "ModuleStepForward"));
    add(Frame("TextNextKey", "ModuleNextKey"));
    add(Frame("TextLast", "ModuleLast"));
    add(Row("LoadText", MENU_TYPE_TEXT, kFile, &LoadRecord, LibraryFileInit));
    add(Row("LoadTextAscii", MENU_TYPE_TEXT, kFile, &ImportRecord, ImportAction));
    add(Row("SaveText", MENU_TYPE_TEXT, kFile, &SaveRecord, LibraryFileInit));
    add(Row("RemoveText", MENU_TYPE_TEXT, kFile, &RemoveRecord, LibraryFileInit));
    add(Row("TextSetupResetAll", MENU_TYPE_BUTTON, 0x21a, nullptr, SetupResetAll));
    add(Frame("TextAutoKeyMode", "ModuleAutoKeyMode"));
    add(Row("TextUpdateMode", MENU_TYPE_BOOLEAN, 0x20b, &ModuleUpdateMode, nullptr, 1));
    add(Row("TextPlayLock", MENU_TYPE_BOOLEAN, 0x213, &PlayLock, nullptr, 1));
    add(Row("TextAALevel", MENU_TYPE_FLOAT, kValue, &AALevel, PHASED(AALevelChanged)));
    add(Row("TextSoftShadow", MENU_TYPE_FLOAT, kValue, &SoftShadow, nullptr));
    add(Row("TextFrameMode", MENU_TYPE_INT, 0x343, &FrameMode, nullptr, 0));
    add(Row("TextFieldMode", MENU_TYPE_INT, 0x343, &FrameMode, nullptr, 1));
    add(Row("TextSafeActionMode", MENU_TYPE_BOOLEAN, 0x213, &SafeAction, Redraw, 1));
    add(Row("TextSafeTitleMode", MENU_TYPE_BOOLEAN, 0x213, &SafeTitle, Redraw, 1));
    add(Row("TextLoadMultipleSetup", MENU_TYPE_BOOLEAN, 0x213, &LoadMultiple, nullptr, 1));
    add(Row("TextGridSnap", MENU_TYPE_BOOLEAN, 0x20b, &GridSnap, GridAction, 1));
    add(Row("TextGridSize", MENU_TYPE_FLOAT, kValue, &GridSize, PHASED(GridSizeChanged)));
    add(Row("TextGridOff", MENU_TYPE_INT, 0x343, &GridOn, Redraw, 0));
    add(Row("TextGridOn", MENU_TYPE_INT, 0x343, &GridOn, Redraw, 1));
    add({"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr});
    // The count includes the closing row: 83 rows plus the end mark. It has to be changed whenever
    // a row is added or removed.
    return n == 84;
}

// Initialising this constant is what runs FillTable, during the program's static initialisation.
// Without it the table would stay empty.
[[maybe_unused]] const bool TableFilled = FillTable();

} // namespace

#undef PHASED
#undef COLOURED
