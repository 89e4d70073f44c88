// The LUT editor's page: its rows, the curves and the preview drawn in their items, sampling
// through the lasso hook, the LUT files and the preview file chosen from the image directory.
#include "colour/luteditorpage.h"

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "colour/luteditor.h"
#include "colour/pagerows.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/framesinit.h"
#include "imagefiles/imagemodule.h"
#include "ip/iponeimg.h"
#include "menu/keyboard.h"
#include "menu/menu.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

LutEditorLassoHooks LutEditorLasso = {};
char LutEditorLutName[1024] = "";
char LutEditorFileName[1024] = "";
int32_t LutEditorShowCurve[3] = {1, 1, 1};
int32_t LutEditorShowRaw = 0;

namespace {

// Sampling without the lasso; a file saved; a LUT applied; the codes a sample averaged.
constexpr int MSG_NO_SAMPLING = 442, MSG_SAVED = 443, MSG_APPLIED = 444, MSG_CODES = 434;

// The rows of the shown channel's values: white, black, film gamma, display gamma, soft clip.
NumericFloatRecord LutRows[5] = {{685, 1, 1023, 1},
                                 {95, 0, 1022, 1},
                                 {0.6f, 0.01f, 10, 0.01f},
                                 {1.7f, 0.01f, 10, 0.01f},
                                 {0, 0, 50, 0.5f}};
int32_t LutChannel = 0;  // the channel selector rows
char Title[64] = "";     // the LUT's name as the page shows it
char FileTitle[64] = ""; // the previewed file's name
char Codes[96] = "";     // the last sample's average codes
// The preview at the size it is drawn: the codes of the frame pixel under each drawn pixel's
// centre, remade when the file or the item's size changes, so that a keypad step runs the tables
// over the few pixels shown and draws them unzoomed instead of zooming the whole frame down.
std::vector<uint16_t> Fitted;
int FittedW = 0, FittedH = 0;
std::vector<uint8_t> Shown; // Fitted through the tables, at the program's depth
bool ShownValid = false;    // a preview to show

// The frame fitted into a rectangle, its aspect kept and centred: the picture's lower left
// corner in window pixels and its scale.
struct Fit {
    int x = 0, y = 0, w = 0, h = 0; // the picture
    float s = 1;
};
Fit FitInto(int left, int bottom, int width, int height) {
    Fit f;
    if (FrameWidth <= 0 || FrameHeight <= 0 || width <= 0 || height <= 0) return f;
    f.s = std::min(float(width) / float(FrameWidth), float(height) / float(FrameHeight));
    f.x = left + int((float(width) - f.s * float(FrameWidth)) / 2);
    f.y = bottom + int((float(height) - f.s * float(FrameHeight)) / 2);
    f.w = int(f.s * float(FrameWidth));
    f.h = int(f.s * float(FrameHeight));
    return f;
}
Fit SampleFit;      // the preview's fit while the sample rows run
int Canvas[4] = {}; // where the preview was last drawn: left, bottom, width, height
bool CanvasValid = false;

int PointerPen(int* x, int* y) {
    const int pressed = PointerRead();
    *x = PointerX;
    *y = PointerY;
    return pressed;
}

// Undo: the values and tables before the last change; undoing exchanges them.
struct Snapshot {
    LutEditorChannel params[3];
    uint16_t tables[3][LUT_EDITOR_ENTRIES];
    int loaded;
};
Snapshot Undo;
bool UndoValid = false;

Snapshot Take() {
    Snapshot s;
    std::memcpy(s.params, LutEditorParams, sizeof s.params);
    std::memcpy(s.tables, LutEditorTables, sizeof s.tables);
    s.loaded = LutEditorLoaded;
    return s;
}
void Put(const Snapshot& s) {
    std::memcpy(LutEditorParams, s.params, sizeof s.params);
    std::memcpy(LutEditorTables, s.tables, sizeof s.tables);
    LutEditorLoaded = s.loaded;
}
void LutBackup() {
    Undo = Take();
    UndoValid = true;
}

void BaseOf(const char* path, char* out, size_t size) {
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    const size_t n = std::min(std::strlen(base), size - 1); // long names cut to the title
    std::memcpy(out, base, n);
    out[n] = '\0';
}

// Whether there is a preview to show; it goes through the tables as it is drawn.
void LutRender() {
    ShownValid = !LutEditorRaw.empty() && LutEditorRawWidth == FrameWidth &&
                 LutEditorRawHeight == FrameHeight;
}

// The fitted codes of w x h drawn pixels, remade when the size asked differs. Rows start on
// four-byte boundaries, as frame headers and GL's default unpacking have them.
void FitCodes(int w, int h) {
    if (w == FittedW && h == FittedH && !Fitted.empty()) return;
    FrameHeader src;
    FrameHeaderInit(&src, nullptr, CLR_FMT_RGB, 12, w, h);
    Fitted.assign(size_t(src.size) / sizeof(uint16_t), 0);
    FittedW = w, FittedH = h;
    for (int j = 0; j < h; j++) {
        const int y = std::min(FrameHeight - 1, int((j + 0.5) * FrameHeight / h));
        const uint16_t* row = LutEditorRaw.data() + size_t(y) * FrameWidth * 3;
        uint16_t* to = Fitted.data() + size_t(j) * src.rowInc / sizeof(uint16_t);
        for (int i = 0; i < w; i++) {
            const int x = std::min(FrameWidth - 1, int((i + 0.5) * FrameWidth / w));
            std::copy(row + x * 3, row + x * 3 + 3, to + i * 3);
        }
    }
}

// The fitted codes through the tables (or the raw codes as a straight ramp) into Shown.
void ShowFitted() {
    const int bits = ClrGetBitPerChnl();
    uint16_t ramp[LUT_EDITOR_ENTRIES];
    const uint16_t* tables[3] = {LutEditorTables[0], LutEditorTables[1], LutEditorTables[2]};
    if (LutEditorShowRaw) {
        // code / 1023 of the largest level
        const int lmt = ClrGetLmt();
        for (int c = 0; c < LUT_EDITOR_ENTRIES; c++)
            ramp[c] = uint16_t((c * lmt + 511) / 1023);
        tables[0] = tables[1] = tables[2] = ramp;
    }
    FrameHeader src, out;
    FrameHeaderInit(&src, Fitted.data(), CLR_FMT_RGB, 12, FittedW, FittedH);
    FrameHeaderInit(&out, nullptr, CLR_FMT_RGB, bits, FittedW, FittedH);
    Shown.resize(size_t(out.size));
    out.buffer = Shown.data();
    const IpLut lut = {{tables[0], tables[1], tables[2], nullptr}};
    IP_Apply_LUT(&src, &out, &lut, 1);
}

void RedrawPictures() {
    LutRender();
    if (!GraphicsInitFlag) return;
    MenuUpdate(LutEditorShowCurve, 1);
    MenuUpdate(&LutEditorRaw, 1);
}

void LutValueChanged(int phase) {
    if (phase == NUMERIC_OPENED || phase == NUMERIC_UPDATED) return;
    auto* row = static_cast<NumericFloatRecord*>(NumericAddress);
    const int which = int(row - LutRows);
    if (which < 0 || which > 4) return;
    if (phase != NUMERIC_DRAG_STEP || !UndoValid) LutBackup();
    LutEditorSetValue(which, row->value);
    LutEditorRefresh();
}

void ChannelChanged() {
    LutEditorChannelShown = std::clamp(int(LutChannel), 0, 2);
    LutEditorRefresh();
}

void ResetChannel() {
    LutBackup();
    const int shown = std::clamp(int(LutChannel), 0, 2);
    for (int k = 0; k < 3; k++)
        if (LutEditorLink || k == shown) LutEditorParams[k] = LutEditorChannel{};
    LutEditorBuildTables();
    LutEditorRefresh();
}

void LutResetAll() {
    LutBackup();
    LutEditorReset();
    LutEditorRefresh();
}

void UndoAction() {
    if (!UndoValid) return;
    const Snapshot now = Take();
    Put(Undo);
    Undo = now;
    LutEditorRefresh();
}

// The shown channel's values to the other two.
void CopyChannel() {
    LutBackup();
    const int shown = std::clamp(int(LutChannel), 0, 2);
    for (int k = 0; k < 3; k++)
        LutEditorParams[k] = LutEditorParams[shown];
    LutEditorBuildTables();
    LutEditorRefresh();
}

// The preview's item: where the sample rows find it (the page's own item, by its value).
MenuItemRecord* PreviewItem() {
    for (int i = 0; MenuItems && i < MENU_ITEMS_SIZE; i++) {
        MenuItemRecord& item = MenuItems[i];
        if (!item.function) break;
        if (item.function->value == &LutEditorRaw && item.function->draw) return &item;
    }
    return nullptr;
}

void SampleWith(int white) {
    MenuItemRecord* item = PreviewItem();
    if (!item) return;
    if (CanvasValid)
        LutEditorSampleOn(white, Canvas[0], Canvas[1], Canvas[2], Canvas[3]);
    else
        LutEditorSampleOn(white, item->x, item->y, item->width, item->height);
}
void SampleBlackAction() {
    SampleWith(0);
}
void SampleWhiteAction() {
    SampleWith(1);
}

void ToggleChanged() {
    RedrawPictures();
}

void LutLoadFromLibrary(const char* name) {
    LutBackup();
    LutEditorLoad(name);
    BaseOf(name, Title, sizeof Title);
    LutEditorRefresh();
}
void LutSaveFromLibrary(const char* name) {
    if (!LutEditorSave(name)) return;
    BaseOf(name, Title, sizeof Title);
    MessageDisplay(MSG_SAVED, name);
    Log("%s\n", MessageBuffer);
    MenuUpdate(Title, 1);
}
void ApplyFromLibrary(const char* name) {
    if (!LutEditorApply(name)) return;
    BaseOf(name, Title, sizeof Title);
    MessageDisplay(MSG_APPLIED, name);
    Log("%s\n", MessageBuffer);
    MenuUpdate(Title, 1);
}
// The image page's input LUT into the editor.
void ImageLut() {
    if (!ImageInLutName[0]) return;
    LutLoadFromLibrary(ImageInLutName);
}
void LastImage() {
    if (ImageFileName[0]) LutEditorPreviewFile(ImageFileName);
}

LibraryFileRecord LutLoadRecord = {LutEditorLutName,     1024,        0, LutLoadFromLibrary,
                                   LutEditorDirectory(), LutExtension};
LibraryFileRecord LutSaveRecord = {LutEditorLutName,     1024,        0, LutSaveFromLibrary,
                                   LutEditorDirectory(), LutExtension};
LibraryFileRecord LutRemoveRecord = {LutEditorLutName,     1024,        0, LibraryRemoveAll,
                                     LutEditorDirectory(), LutExtension};
LibraryFileRecord ApplyRecord = {LutEditorLutName,     1024,        0, ApplyFromLibrary,
                                 LutEditorDirectory(), LutExtension};
char PickedFile[1024] = "";
LibraryFileRecord FileRecord = {PickedFile,           1024,           0,
                                LutEditorPreviewFile, ImageDirectory, ImageExtension};

// ---- Drawing --------------------------------------------------------------------------------

void DrawCurves() {
    if (!GraphicsInitFlag) return;
    const int l = ButtonCanvasLeft, r = ButtonCanvasRight, b = ButtonCanvasBottom,
              t = ButtonCanvasTop;
    glColor3f(0.08f, 0.08f, 0.1f);
    glRecti(l, b, r + 1, t + 1);
    const float w = float(r - l), h = float(t - b), lmt = float(ClrGetLmt());
    // The reference codes of the shown channel as marks across.
    const LutEditorChannel& p = LutEditorParams[std::clamp(int(LutChannel), 0, 2)];
    glColor3f(0.35f, 0.35f, 0.4f);
    glBegin(GL_LINES);
    for (float code : {p.black, p.white}) {
        const float x = float(l) + code / 1023.0f * w;
        glVertex2f(x, float(b));
        glVertex2f(x, float(t));
    }
    glEnd();
    const float colour[3][3] = {{0.95f, 0.3f, 0.3f}, {0.3f, 0.9f, 0.3f}, {0.35f, 0.5f, 1.0f}};
    for (int k = 0; k < 3; k++) {
        if (!LutEditorShowCurve[k]) continue;
        glColor3fv(colour[k]);
        glBegin(GL_LINE_STRIP);
        for (int c = 0; c < LUT_EDITOR_ENTRIES; c++)
            glVertex2f(float(l) + float(c) / 1023.0f * w,
                       float(b) + float(LutEditorTables[k][c]) / lmt * h);
        glEnd();
    }
}

void DrawPreview() {
    if (!GraphicsInitFlag) return;
    const int l = ButtonCanvasLeft, r = ButtonCanvasRight, b = ButtonCanvasBottom,
              t = ButtonCanvasTop;
    Canvas[0] = l, Canvas[1] = b, Canvas[2] = r - l + 1, Canvas[3] = t - b + 1;
    CanvasValid = true;
    LutEditorDrawPreviewIn(l, b, r - l + 1, t - b + 1);
}

} // namespace

void LutEditorDrawPreviewIn(int left, int bottom, int width, int height) {
    glColor3f(0, 0, 0);
    glRecti(left, bottom, left + width, bottom + height);
    if (!ShownValid || FrameWidth <= 0 || FrameHeight <= 0) return;
    // Fitted into the item, the frame's aspect kept; the sample rows map the pen through it.
    const Fit f = FitInto(left, bottom, width, height);
    if (f.w <= 0 || f.h <= 0) return;
    FitCodes(f.w, f.h);
    ShowFitted();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glRasterPos2i(f.x, f.y);
    glDrawPixels(f.w, f.h, GL_RGB, ClrGetBitPerChnl() == 8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT,
                 Shown.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // as the page's other pictures leave it
}

void LutEditorInit() {
    // The LUT directory is made when it is missing, so Save and the lists can use it.
    char dir[LIBRARY_PATH_SIZE];
    FramesExpandHome(dir, sizeof dir, LutEditorDirectory());
    mkdir(dir, 0775);
    LutEditorReset();
    LutEditorRefresh();
}

void LutEditorUnInit() {
    LutEditorRaw.clear();
    LutEditorRaw.shrink_to_fit();
    Shown.clear();
    Shown.shrink_to_fit();
    Fitted.clear();
    Fitted.shrink_to_fit();
    ShownValid = false;
}

void LutEditorEnter() {
    PushMenuByName("LutEditor");
    MenuReDraw = 1;
    if (ImageFileName[0] && access(ImageFileName, R_OK) == 0)
        LutEditorPreviewFile(ImageFileName);
    else
        LutEditorRefresh();
}

void LutEditorPreviewFile(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    if (name[0] == '/')
        std::snprintf(path, sizeof path, "%s", name);
    else
        LibraryMakePath(ImageDirectory, ImageExtension, name, path);
    LutEditorFileName[0] = '\0';
    FileTitle[0] = '\0';
    LutEditorRaw.clear();
    Fitted.clear();
    ShownValid = false;
    LutEditorReadPreview(path);
    std::snprintf(LutEditorFileName, sizeof LutEditorFileName, "%s", path);
    BaseOf(path, FileTitle, sizeof FileTitle);
    LutEditorRefresh();
    if (GraphicsInitFlag) MenuUpdate(FileTitle, 1);
}

void LutEditorRefresh() {
    LutChannel = std::clamp(LutEditorChannelShown, 0, 2);
    for (int i = 0; i < 5; i++) {
        LutRows[i].value = LutEditorGetValue(i);
        if (GraphicsInitFlag) MenuUpdate(&LutRows[i], 1);
    }
    // White and black keep each other's order on the keypad too.
    LutRows[0].minimum = LutRows[1].value + 1;
    LutRows[1].maximum = LutRows[0].value - 1;
    RedrawPictures();
}

LutEditorPenHooks LutEditorPen = {PointerPen, KeyboardCheckStatus};

void LutEditorPenDefaults() {
    LutEditorPen = {PointerPen, KeyboardCheckStatus};
}

void LutEditorPreviewToFrame(float wx, float wy, float* fx, float* fy) {
    const Fit& f = SampleFit;
    *fx = (wx + 0.5f - float(f.x)) / f.s - 0.5f;
    *fy = (wy + 0.5f - float(f.y)) / f.s - 0.5f;
}

void LutEditorPreviewToWindow(float fx, float fy, float* wx, float* wy) {
    const Fit& f = SampleFit;
    *wx = (fx + 0.5f) * f.s + float(f.x) - 0.5f;
    *wy = (fy + 0.5f) * f.s + float(f.y) - 0.5f;
}

int LutEditorPreviewInside(float wx, float wy) {
    const Fit& f = SampleFit;
    return wx >= float(f.x) && wx < float(f.x + f.w) && wy >= float(f.y) && wy < float(f.y + f.h);
}

void LutEditorPreviewMask() {
    const Fit& f = SampleFit;
    glScissor(f.x, f.y, f.w, f.h);
    glEnable(GL_SCISSOR_TEST);
}

int LutEditorSampleOn(int white, int x, int y, int w, int h) {
    if (!LutEditorPen.read || !LutEditorPen.keys) return 0;
    SampleFit = FitInto(x, y, w, h);
    int px = 0, py = 0;
    // The press that chose the row lifts first; the next press samples.
    while (LutEditorPen.read(&px, &py) > 0) {
    }
    while (LutEditorPen.read(&px, &py) <= 0) {
    }
    auto lift = [&] {
        while (LutEditorPen.read(&px, &py) > 0) {
        }
    };
    const bool onPicture = !LutEditorRaw.empty() && SampleFit.w > 0 && SampleFit.h > 0 &&
                           LutEditorPreviewInside(float(px), float(py));
    if (!onPicture) {
        lift();
        return 0;
    }
    int box[4];
    if (LutEditorPen.keys() & 1) {
        // Control: the lasso's rubber band, traced until the pen lifts.
        if (!LutEditorLasso.drag) {
            MessageDisplay(MSG_NO_SAMPLING);
            Log("%s\n", MessageBuffer);
            lift();
            return 0;
        }
        float b[4];
        const int made = LutEditorLasso.drag(b);
        lift();
        if (!made) return 0;
        for (int k = 0; k < 4; k++)
            box[k] = int(std::lround(b[k]));
    } else {
        // A tap: the pixel under the press.
        float fx, fy;
        LutEditorPreviewToFrame(float(px), float(py), &fx, &fy);
        lift();
        box[0] = box[2] = int(std::lround(fx));
        box[1] = box[3] = int(std::lround(fy));
    }
    double codes[3];
    if (!LutEditorAverageCodes(box[0], box[1], box[2], box[3], codes)) return 0;
    LutBackup();
    LutEditorSample(white, box[0], box[1], box[2], box[3]);
    std::snprintf(Codes, sizeof Codes, "%.1f %.1f %.1f", codes[0], codes[1], codes[2]);
    MessageDisplay(MSG_CODES, codes[0], codes[1], codes[2]);
    Log("%s\n", MessageBuffer);
    LutEditorRefresh();
    if (GraphicsInitFlag) MenuUpdate(Codes, 1);
    return 1;
}

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
namespace {
using namespace colourrows;
// Leaving the page lets the preview's frames go (entering reads the file again).
void LutEnd() {
    LutEditorRaw.clear();
    LutEditorRaw.shrink_to_fit();
    Shown.clear();
    Shown.shrink_to_fit();
    Fitted.clear();
    Fitted.shrink_to_fit();
    ShownValid = false;
    PushMenu(-1);
    MenuDisplay();
}
} // namespace

MenuFunctionRecord LutEditorMenuFunctions[] = {
    {"LutEditorEnter", MENU_TYPE_BUTTON, kButton, nullptr, LutEditorEnter, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorEnd", MENU_TYPE_BUTTON, kButton, nullptr, LutEnd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"LutEditorRed", MENU_TYPE_INT, kGroup, &LutChannel, ChannelChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorGreen", MENU_TYPE_INT, kGroup, &LutChannel, ChannelChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorBlue", MENU_TYPE_INT, kGroup, &LutChannel, ChannelChanged, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorLink", MENU_TYPE_BOOLEAN, kToggle, &LutEditorLink, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorWhite", MENU_TYPE_FLOAT, kValue, &LutRows[0], PHASED(LutValueChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LutEditorBlack", MENU_TYPE_FLOAT, kValue, &LutRows[1], PHASED(LutValueChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LutEditorFilmGamma", MENU_TYPE_FLOAT, kValue, &LutRows[2], PHASED(LutValueChanged), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"LutEditorDisplayGamma", MENU_TYPE_FLOAT, kValue, &LutRows[3], PHASED(LutValueChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"LutEditorSoftClip", MENU_TYPE_FLOAT, kValue, &LutRows[4], PHASED(LutValueChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LutEditorResetChannel", MENU_TYPE_BUTTON, kButton, nullptr, ResetChannel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorResetAll", MENU_TYPE_BUTTON, kButton, nullptr, LutResetAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorUndo", MENU_TYPE_BUTTON, kButton, nullptr, UndoAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorCopyChannel", MENU_TYPE_BUTTON, kButton, nullptr, CopyChannel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorCurves", MENU_TYPE_DISPLAY, MENU_FN_TITLE, LutEditorShowCurve, nullptr, nullptr, 0,
     DrawCurves, nullptr, nullptr},
    {"LutEditorShowRed", MENU_TYPE_BOOLEAN, kToggle, &LutEditorShowCurve[0], ToggleChanged, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"LutEditorShowGreen", MENU_TYPE_BOOLEAN, kToggle, &LutEditorShowCurve[1], ToggleChanged,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"LutEditorShowBlue", MENU_TYPE_BOOLEAN, kToggle, &LutEditorShowCurve[2], ToggleChanged,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"LutEditorPreview", MENU_TYPE_DISPLAY, kWidget, &LutEditorRaw, nullptr, nullptr, 0,
     DrawPreview, nullptr, nullptr},
    {"LutEditorShowRaw", MENU_TYPE_BOOLEAN, kToggle, &LutEditorShowRaw, ToggleChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"LutEditorSampleBlack", MENU_TYPE_BUTTON, kButton, nullptr, SampleBlackAction, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LutEditorSampleWhite", MENU_TYPE_BUTTON, kButton, nullptr, SampleWhiteAction, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LutEditorCodes", MENU_TYPE_DISPLAY, MENU_FN_TITLE, Codes, nullptr, nullptr, 0, nullptr,
     nullptr, nullptr},
    {"LutEditorLoad", MENU_TYPE_TEXT, 0x28e, &LutLoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorSave", MENU_TYPE_TEXT, 0x28e, &LutSaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorRemove", MENU_TYPE_TEXT, 0x28e, &LutRemoveRecord, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LutEditorApply", MENU_TYPE_TEXT, 0x28e, &ApplyRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorImageLut", MENU_TYPE_BUTTON, kButton, nullptr, ImageLut, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorTitle", MENU_TYPE_DISPLAY, MENU_FN_TITLE, Title, nullptr, nullptr, 0, nullptr,
     nullptr, nullptr},
    {"LutEditorFile", MENU_TYPE_TEXT, 0x28e, &FileRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorLastImage", MENU_TYPE_BUTTON, kButton, nullptr, LastImage, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LutEditorFileTitle", MENU_TYPE_DISPLAY, MENU_FN_TITLE, FileTitle, nullptr, nullptr, 0,
     nullptr, nullptr, nullptr},
    {"LutEditorRefresh", MENU_TYPE_BUTTON, kButton, nullptr, LutEditorRefresh, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
