// The monitor calibration page (see moncalpage.h).
#include "calibration/moncalpage.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "calibration/colorconv.h"
#include "calibration/dtp92.h"
#include "calibration/moncalfile.h"
#include "calibration/monitor.h"
#include "calibration/optisense.h"
#include "display/gammaramps.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Runs the monitor calibration page: entering and leaving it, editing gamma, gain and offset,
// driving the probe or the Barco monitor, and drawing the patterns and plots. The menu table near
// the end ties the page's items to the functions and variables here, so control arrives from the
// menu. An edit or a calibration changes MoncalGroups, and MoncalApply then rebuilds the ramps and
// loads them. The device objects live in file-level pointers: MoncalDestroyDevices has to come
// before MoncalCreateDevices, and before the debug log handed to those objects is closed. A failed
// calibration puts back the groups saved when it began.
float MoncalMeasured[4][3] = {};
float MoncalMeasuredX = 0, MoncalMeasuredY = 0, MoncalMeasuredZ = 0, MoncalMeasuredx = 0,
      MoncalMeasuredy = 0;
float MoncalCCT = 0;
// Holds the temperature as text with its K, or an error word; both forms Measure writes fit in the
// 12 bytes, and snprintf cuts off anything longer.
char MoncalTempString[12] = "";
MoncalValue MoncalTemperature = {6500, 4000, 10000, 1, 0};
// The other half of the temperature undo: TempUndo swaps it with the live value, so a second undo
// brings the undone value back.
MoncalValue MoncalPreviousTemperature = {6500, 4000, 10000, 1, 0};
int MoncalCalibrated = 1;
float MoncalFileTemperature = 0;
char MoncalFileName[1024] = "";
int32_t MoncalViewingMode = 0, MoncalSubMenuMode = 2, MoncalGraphics = 0;
uint32_t MoncalColor[2] = {0, 0};

namespace {

// The gammas and the white point a calibration found.
constexpr int MONCAL_MSG_CALIBRATED = 859;

struct Area {
    int x, y, w, h;
};

// Where the page draws its patterns and the probe's patches: the viewer's picture, a frame's
// size in the middle of the page. The viewer's whole screen area would take in the title bar, the
// measured values beside the picture and the plots.
Area Viewport() {
    // The rectangle's corners are inclusive, hence the + 1: x1 = 0 and x2 = 719 give a width of
    // 720. Without a viewer or a current record the fixed area below is used, so the patterns and
    // the probe's patches still have a place.
    ViewingRecord* v = ViewingGetCurrentViewer();
    if (v && v->current) {
        const Rect& s = v->current->image;
        return {s.x1, s.y1, s.x2 - s.x1 + 1, s.y2 - s.y1 + 1};
    }
    return {280, 380, 720, 576};
}

FILE* debugLog = nullptr;
// The device objects owned by the page. A DTP92 session sets colorimeter and monitor together, a
// Barco session sets barco alone, and MoncalDestroyDevices deletes and clears all three.
DTP92* colorimeter = nullptr;
Monitor* monitor = nullptr;
BarcoMonitor* barco = nullptr;
bool referenceLoaded = false;
// Asks for the placement circle in viewing mode 0. Start sets it on each way into the page, and a
// loaded reference frame overrides it.
bool circleRequest = false;
// The group and channel of the value last opened for editing. A group of -1 means that there is
// nothing to undo, and Value ignores its later phases until a value is opened again.
int editedGroup = -1, editedChannel = 0;
// The edited group as it was when the value was opened: the base that Shift measures its change
// from, and what ManualUndo swaps back in.
MoncalGroup savedGroup{};

void AwaitPen() {
    // The off wait comes first so that a press still held from the action before does not count as
    // the answer to the message.
    PointerWaitOff();
    PointerWaitOn();
}

// A probe's or monitor's status text for the one-line message: the line feeds that end its
// texts would show as a glyph there.
const char* OneLine(const char* why) {
    // The result lives in one static buffer, so it stays valid until the next call and need not be
    // freed. Text beyond 255 characters is cut.
    static char text[256];
    std::snprintf(text, sizeof text, "%s", why);
    size_t n = std::strlen(text);
    // The line feeds at the end go first; the loop after this would otherwise turn them into
    // trailing spaces. For example, "no reply\ncheck cable\n" becomes "no reply check cable".
    while (n > 0 && text[n - 1] == '\n')
        text[--n] = '\0';
    for (char* p = text; *p; ++p)
        if (*p == '\n') *p = ' ';
    return text;
}

const char* MonitorText() {
    // The status is a static member of Monitor, so it can be read even when there is no monitor
    // object, as after a failed creation.
    return OneLine(static_cast<const char*>(Monitor::status_.info()));
}

bool OpenDebugLog() {
    // A log that is already open is kept. Opening with "w" below empties the file, so each new
    // opening starts the log afresh.
    if (debugLog) return true;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MoncalDirectory, "debug", "monitor", path);
    // The directory has to exist before the open: fopen creates a missing file but not a missing
    // directory.
    MoncalMakeDirectory();
    debugLog = std::fopen(path, "w");
    if (!debugLog) ErrorUnix("%s", path);
    return true;
}

void CloseDebugLog() {
    if (debugLog) std::fclose(debugLog);
    // Clearing the pointer lets OpenDebugLog open the file again and makes a second close
    // harmless.
    debugLog = nullptr;
}

const char* Port() {
    return MoncalDevicePort[MoncalDevice];
}

// The Barco monitor of the page: the existing one when only one device is configured.
BarcoMonitor* Barco() {
    // With any other device count the objects are deleted and made again, so a pointer kept from
    // an earlier call is dead after this one. The result is null when creation fails, and also
    // when the current device is the DTP92, because creation then succeeds but leaves barco null.
    if (barco && MoncalAvailableDevice == 1) return barco;
    MoncalDestroyDevices();
    return MoncalCreateDevices() ? barco : nullptr;
}

// Taking the array by reference keeps its length in the type, so sizeof covers all three groups; a
// plain pointer parameter would copy just a pointer's worth of bytes.
void SaveGroups(MoncalGroup (&saved)[3]) {
    std::memcpy(saved, MoncalGroups, sizeof saved);
}

void ResetManual() {
    std::memcpy(MoncalGroups, MoncalDefaults, sizeof MoncalGroups);
    // The saved group belongs to the values just overwritten, so undo is switched off until
    // another value is opened.
    editedGroup = -1;
}

// The edited value's group shifted by the edited channel's change, each channel within its
// own limits.
void Shift() {
    MoncalGroup& g = MoncalGroups[editedGroup];
    // The change is taken from the group saved at opening, not from the previous step, so repeated
    // drag steps do not add up and a channel stopped at its limit regains its distance when the
    // drag turns back. With red saved at 2.2 and dragged to 2.4, a green saved at 2.0 becomes 2.2.
    // It is computed before the loop because the loop rewrites the edited channel as well.
    const float delta = g.channel[editedChannel].value - savedGroup.channel[editedChannel].value;
    for (MoncalValue& v : g.channel) {
        const int c = int(&v - g.channel);
        v.value = std::fmin(std::fmax(savedGroup.channel[c].value + delta, v.minimum), v.maximum);
    }
}

void RedrawGroup() {
    // The address of each value is what its menu item holds as data, so it names the item to
    // redraw.
    for (MoncalValue& v : MoncalGroups[editedGroup].channel)
        MenuUpdate(&v, 1);
}

void Value(int phase) {
    // Unpacks the number that MONCAL_VALUE stored as group * 4 + channel: 6 gives channel 6 & 3 =
    // 2 and group 6 >> 2 = 1.
    const int mask = MenuItem && MenuItem->function ? MenuItem->function->matchValue : 0;
    if (phase == NUMERIC_OPENED) {
        editedChannel = mask & 3;
        editedGroup = (mask >> 2) & 3;
        savedGroup = MoncalGroups[editedGroup];
        return;
    }
    // Phases that arrive with no opened value, as after a reset, are dropped here before the group
    // is used as an index.
    if (editedGroup < 0 || editedGroup > 2) return;
    MoncalGroup& g = MoncalGroups[editedGroup];
    switch (phase) {
    case NUMERIC_DRAG_STEP:
        if (g.propScaling) {
            Shift();
            RedrawGroup();
        }
        // A drag step rebuilds the ramps without loading them; the load waits for the end of the
        // drag. The plot is redrawn through the address of its drawing function, which its menu
        // entry holds as data.
        MoncalApplyValues();
        MenuUpdate(reinterpret_cast<const void*>(MoncalCurvesDraw), 1);
        break;
    case NUMERIC_DRAG_END:
        if (g.propScaling) Shift();
        MoncalApply();
        break;
    case NUMERIC_STORED:
        // A typed value is copied to the whole group, unlike a drag, which keeps the distances
        // between the channels. Typing 2.0 for red makes green and blue 2.0 too, each held within
        // its own limits.
        if (g.propScaling)
            for (MoncalValue& v : g.channel)
                v.value =
                    std::fmin(std::fmax(g.channel[editedChannel].value, v.minimum), v.maximum);
        MoncalApply();
        break;
    case NUMERIC_PLUS:
    case NUMERIC_MINUS:
        if (g.propScaling) Shift();
        MoncalApply();
        MenuDisplay();
        break;
    default:
        break; // the keypad's running update: nothing until the value is stored
    }
}

void ManualUndo() {
    if (editedGroup < 0) return;
    // Swapping rather than copying makes a second undo a redo. Just the group edited last is
    // affected.
    std::swap(MoncalGroups[editedGroup], savedGroup);
    MoncalApply();
    MenuDisplay();
}

void ManualReset() {
    MessageDisplay(891);
    if (!MenuCheckConfirm(nullptr)) return;
    ResetManual();
    MoncalApply();
    MenuDisplay();
}

void Temperature(int phase);

void SendTemperaturePhase() {
    // Stands in for a typed value, so undo and reset send the temperature by the same path as the
    // keypad.
    Temperature(NUMERIC_STORED);
}

void Temperature(int phase) {
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) {
        MoncalPreviousTemperature.value = MoncalTemperature.value;
        return;
    }
    // The running update sends nothing to the monitor; of the phases not handled above, it is the
    // one that is held back.
    if (phase == NUMERIC_UPDATED) return;
    MoncalSendTemperature();
}

void TempUndo() {
    std::swap(MoncalTemperature.value, MoncalPreviousTemperature.value);
    SendTemperaturePhase();
    MenuDisplay();
}

void AutoResetNow() {
    // The temperature is sent before the groups are reset. With a device other than the Barco the
    // sending returns at once, and just the stored number changes.
    MoncalTemperature.value = 6500;
    SendTemperaturePhase();
    ResetManual();
    MoncalApply();
}

void AutoReset() {
    MessageDisplay(891);
    if (!MenuCheckConfirm(nullptr)) return;
    AutoResetNow();
    MenuDisplay();
}

void ResetAll() {
    MessageDisplay(891);
    if (!MenuCheckConfirm(nullptr)) return;
    // Dropping the objects first means that, with the Barco, the reset temperature goes out
    // through a newly created connection.
    MoncalDestroyDevices();
    AutoResetNow();
    MenuDisplay();
}

void MeasureReset() {
    MessageDisplay(891);
    if (!MenuCheckConfirm(nullptr)) return;
    MoncalMeasuredX = MoncalMeasuredY = MoncalMeasuredZ = MoncalMeasuredx = MoncalMeasuredy = 0;
    // An empty string blanks the temperature on the page along with the zeroed readings.
    MoncalTempString[0] = '\0';
    MenuDisplay();
}

void Measure() {
    if (MoncalDevice == MONCAL_NONE) {
        MessageDisplay(897);
        return;
    }
    MessageDisplay(898);
    if (!MenuCheckConfirm(nullptr)) return;
    CursorChange(0);
    MessageDisplay(897);
    double X = 0, Y = 0, Z = 0;
    bool ok = false;
    // Stays empty when creating the device fails, because MoncalCreateDevices has already shown
    // its own message; the test of why[0] below then avoids a second one.
    const char* why = "";
    if (MoncalDevice == MONCAL_DTP92) {
        // The DTP92 is set up anew for each reading, since creating over live pointers would lose
        // the old objects.
        MoncalDestroyDevices();
        if (MoncalCreateDevices()) {
            ok = colorimeter->readXYZ(X, Y, Z);
            if (!ok) why = OneLine(colorimeter->getStatusString());
        }
    } else if (BarcoMonitor* b = Barco()) {
        ok = b->ReadXYZ(Monitor::BuiltIn, X, Y, Z);
        if (!ok) why = MonitorText();
    }
    if (!ok) {
        CursorChange(1);
        if (why[0]) {
            MessageDisplay(892, why);
            AwaitPen();
        }
        return;
    }
    // A reading no monitor gives (not a number, negative, or brighter than any screen) is the
    // device's fault: said as it came, never stored nor shown clamped as if it were measured.
    auto plausible = [](double v) { return std::isfinite(v) && v >= 0 && v <= 1e5; };
    if (!plausible(X) || !plausible(Y) || !plausible(Z)) {
        CursorChange(1);
        char text[160];
        std::snprintf(text, sizeof text, "the reading X %.4g Y %.4g Z %.4g is out of range", X, Y,
                      Z);
        MessageDisplay(892, text);
        AwaitPen();
        return;
    }
    double x, y, cct, mk;
    ColorConv::XYZ_to_xyY(X, Y, Z, x, y);
    // A non-zero result means that no temperature could be found for this chromaticity. The X, Y,
    // Z and x, y readings are still stored, with a temperature of 0 and the error text. Otherwise
    // a result of 6503.6 is shown as " 6504K".
    if (ColorConv::xy_to_CCT(x, y, cct, mk) != 0) {
        cct = 0;
        std::snprintf(MoncalTempString, sizeof MoncalTempString, "  error");
    } else
        std::snprintf(MoncalTempString, sizeof MoncalTempString, "%5.0fK", cct);
    MoncalMeasuredX = float(X), MoncalMeasuredY = float(Y), MoncalMeasuredZ = float(Z);
    MoncalMeasuredx = float(x), MoncalMeasuredy = float(y);
    MoncalCCT = float(cct);
    CursorChange(1);
    MenuDisplay();
}

// The 18 numbers of a monitor's profile into the measured and live values.
void StoreProfile(DisplayDevColorProfile* p) {
    using P = DisplayDevColorProfile;
    // The profile lists white first and then red, green and blue, while the page keeps white last;
    // this table maps one order to the other. The same shift explains the c + 1 below: channel 0
    // reads phosphor 1, red.
    static const int order[4] = {MONCAL_W, MONCAL_R, MONCAL_G, MONCAL_B};
    for (int k = 0; k < 4; ++k) {
        double x, y, Y;
        p->inq_chromaticity(P::phosphor(k), x, y, Y);
        MoncalMeasured[order[k]][0] = float(x);
        MoncalMeasured[order[k]][1] = float(y);
        MoncalMeasured[order[k]][2] = float(Y);
    }
    // The profile supplies gamma and offset but no gain, so the gain group keeps the defaults that
    // Calibrate loaded before measuring.
    for (int c = 0; c < 3; ++c) {
        MoncalGroups[MONCAL_GAMMA].channel[c].value = float(p->inq_gamma(P::phosphor(c + 1)));
        MoncalGroups[MONCAL_OFFSET].channel[c].value = float(p->inq_offset(P::phosphor(c + 1)));
    }
}

void Calibrate() {
    if (MoncalDevice == MONCAL_NONE) return;
    MessageDisplay(898);
    if (!MenuCheckConfirm(nullptr)) return;
    MoncalGroup saved[3];
    // The copy is taken before the reset below, so that a failed run can put the user's values
    // back.
    SaveGroups(saved);
    CursorChange(0);
    // The default ramps are loaded before the measurement; otherwise the device would measure the
    // screen through the user's own corrections.
    ResetManual();
    MoncalApply();
    MenuDisplay();
    MessageDisplay(896);
    bool ok = false;
    const char* why = "";
    // Comes from the device object and is not deleted here. StoreProfile copies its numbers while
    // that object still exists.
    DisplayDevColorProfile* result = nullptr;
    if (MoncalDevice == MONCAL_DTP92) {
        MoncalDestroyDevices();
        if (MoncalCreateDevices()) {
            const Area v = Viewport();
            // Leaves ten pixels free on each side, with inclusive corners. For the fallback area,
            // which starts at 280, 380 and measures 720 by 576, the patches span 290..989 across
            // and 390..945 up.
            const int x0 = v.x + 10, y0 = v.y + 10, x1 = v.x + v.w - 11, y1 = v.y + v.h - 11;
            ok = monitor->CalibrateUsingColoriMeter(colorimeter, x0, y0, x1, y1);
            GraphicsKnownState();
            if (ok) {
                result = monitor->profile();
                // The white just measured gives the temperature: the calibration has closed the
                // probe, and opening it again only to ask would repeat its whole set-up.
                double x, y, Y, cct, mk;
                result->inq_chromaticity(DisplayDevColorProfile::white, x, y, Y);
                if (ColorConv::xy_to_CCT(x, y, cct, mk) == 0) MoncalFileTemperature = float(cct);
            } else
                why = MonitorText();
        }
    } else if (BarcoMonitor* b = Barco()) {
        ok = b->Calibrate(Monitor::BuiltIn);
        if (ok) {
            // Clears the state that makes End ask for confirmation, since the monitor is now
            // calibrated at its present temperature.
            MoncalCalibrated = 1;
            MoncalFileTemperature = MoncalTemperature.value;
            result = b->profile();
        } else
            why = MonitorText();
    }
    if (!ok) {
        // Restores the groups and reloads their ramps before the error is shown, so the display is
        // back to the earlier correction while the user reads it. The undo stays off, as
        // ResetManual left it.
        std::memcpy(MoncalGroups, saved, sizeof saved);
        MoncalApply();
        MenuDisplay();
        CursorChange(1);
        if (why[0]) {
            MessageDisplay(892, why);
            AwaitPen();
        }
        return;
    }
    StoreProfile(result);
    MoncalApply();
    CursorChange(1);
    MenuDisplay();
    // What the calibration found, on the message line (again once the page is drawn after the
    // press) and in the log.
    const MoncalValue* gamma = MoncalGroups[MONCAL_GAMMA].channel;
    const double r = gamma[0].value, g = gamma[1].value, b = gamma[2].value;
    const double x = MoncalMeasured[MONCAL_W][0], y = MoncalMeasured[MONCAL_W][1];
    MessageDisplay(MONCAL_MSG_CALIBRATED, r, g, b, x, y);
    MessageBackground(-1, MONCAL_MSG_CALIBRATED, r, g, b, x, y);
}

void EnterPage() {
    PushMenuByName("MoncalMenu");
    if (MoncalViewer) ViewingSetViewer(MoncalViewer, FrameB, int(FrameBufferSize));
    referenceLoaded = false;
    MoncalFileTemperature = 0;
    // Shows the first name of the list when no device is chosen, in place of text left from
    // before.
    if (MoncalDevice == MONCAL_NONE)
        std::snprintf(MoncalDeviceText, sizeof MoncalDeviceText, "%s", MoncalDeviceNames[0]);
    OpenDebugLog();
    // Any objects left from before are dropped on entry; the page creates new ones when a
    // measurement, a calibration or a new temperature needs them.
    MoncalDestroyDevices();
    MoncalGraphics = 1;
    GraphicsKnownState();
}

void Start() {
    // Mode 1 can be entered without a device, and asks first if one is available. The other modes
    // refuse to open the page with no device, because their work begins with placing the probe
    // inside the circle.
    if (MoncalMode == 1) {
        if (MoncalAvailableDevice > 0) {
            MessageDisplay(893);
            if (!MenuCheckConfirm(nullptr)) return;
        }
        circleRequest = false;
        EnterPage();
        return;
    }
    if (MoncalAvailableDevice == 0) {
        MessageDisplay(900);
        AwaitPen();
        return;
    }
    EnterPage();
    circleRequest = true;
}

void End() {
    // Asks before leaving while the Barco's calibration does not match its temperature. A refusal
    // returns before anything is torn down, so the page stays usable.
    if (!MoncalCalibrated && MoncalMode != 1) {
        MessageDisplay(894);
        if (!MenuCheckConfirm(nullptr)) return;
    }
    PushMenu(-1);
    // The devices go before the log is closed, because they were created with its file pointer.
    MoncalDestroyDevices();
    GraphicsKnownState();
    CloseDebugLog();
    ViewingKeyboardSet(nullptr, nullptr);
    MenuDisplay();
}

void LoadRef() {
    PushMenuByName("ClipSelect");
    ClipSetRecord* picked = ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR);
    PushMenu(-1);
    // Without a pick, or with the front frame outside the clip, nothing is read and an earlier
    // reference stays in place. The range test protects the index into the clip's frame table.
    if (picked && FrontClipPtr && FrontFrame >= 0 && FrontFrame < FrontClipPtr->Frames) {
        ReadFrame(FrontClipPtr->table[FrontFrame].No, FrameA);
        CursorChange(1);
        // Set after the frame is in FrameA: from now on MoncalViewerFrame draws it and the
        // placement circle is no longer shown.
        referenceLoaded = true;
    }
    MenuDisplay();
}

void Nothing() {}

// ---- Drawing -------------------------------------------------------------------------------

const float kRows[7][3] = {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
                           {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};

void Text(const char* text, float x, float y) {
    // A null font is passed when the menu font slot is empty.
    const GLuint* font = MenuFonts[9].font ? &MenuFonts[9].font : nullptr;
    kqPrintStringAt(font, text, x, y);
}

void Placement(const Area& r) {
    glColor3f(0, 0, 0);
    glRecti(r.x + 10, r.y + 10, r.x + r.w - 10, r.y + r.h - 10);
    // Puts the circle's centre 115 below the middle of the area. In a 576 high area that is 288 -
    // 115 = 173 above the bottom edge, so a radius of 125 leaves 48 below the circle.
    const float cx = r.x + r.w / 2.0f, cy = r.y + r.h / 2.0f - 115;
    glColor3f(1, 1, 1);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 96; ++i) {
        const double a = 2 * M_PI * i / 96;
        glVertex2d(cx + 125 * std::cos(a), cy + 125 * std::sin(a));
    }
    glEnd();
    Text("Put Monitor Calibration Device Inside Circle", cx - 137, cy - 210);
}

void Bands(const Area& r) {
    // Seven bands and eight gaps of 10 fill the height: for 576, 496 / 7 rounds to 71, and the
    // bands start 81 apart. Each one fades from its full colour at the left to black at the right.
    const int b = int(std::lround((r.h - 80) / 7.0));
    glShadeModel(GL_SMOOTH);
    for (int k = 0; k < 7; ++k) {
        const float y0 = float(r.y + 10 + k * (b + 10));
        glBegin(GL_QUADS);
        glColor3fv(kRows[k]);
        glVertex2f(r.x + 9.5f, y0);
        glColor3f(0, 0, 0);
        glVertex2f(r.x + r.w - 9.5f, y0);
        glVertex2f(r.x + r.w - 9.5f, y0 + b + 1);
        glColor3fv(kRows[k]);
        glVertex2f(r.x + 9.5f, y0 + b + 1);
        glEnd();
    }
}

void GammaCheck(const Area& r) {
    int s = int(std::ceil((r.h - 80) / 7.0));
    // Rounds the square up to a multiple of 8, which also makes it split into two equal halves.
    // For an area of 720 by 576, s goes from 71 to 72, the gap g is 9 and n is 8, so the levels
    // run from 1/9 to 8/9.
    s = (s + 7) / 8 * 8;
    const int g = int(std::lround((r.h - 7.0 * s) / 8.0));
    const int n = std::max(1, (r.w - g) / (s + g));
    const int rowWidth = n * s + (n - 1) * g;
    const int left = r.x + (r.w - rowWidth) / 2, bottom = r.y + (r.h - (7 * s + 6 * g)) / 2;
    static GLubyte even[128];
    for (int i = 0; i < 128; ++i)
        even[i] = (i / 4) % 2 ? 0xaa : 0x55;
    for (int row = 0; row < 7; ++row)
        for (int k = 1; k <= n; ++k) {
            const float level = float(k) / float(n + 1);
            const int x = left + (k - 1) * (s + g), y = bottom + row * (s + g);
            float solid[3], low[3], high[3];
            for (int c = 0; c < 3; ++c) {
                const float v = kRows[row][c] * level;
                solid[c] = v;
                // Picks two colours whose mean is v: 0.25 gives 0 and 0.5, and 0.75 gives 0.5 and
                // 1. The left half shows v itself and the right half mixes the pair pixel by
                // pixel, so the halves match by eye when the screen's light is proportional to the
                // value.
                low[c] = v < 0.5f ? 0 : 2 * v - 1;
                high[c] = v < 0.5f ? 2 * v : 1;
            }
            glColor3fv(solid);
            glRecti(x, y, x + s / 2, y + s);
            // The low colour fills the right half first, and the high colour then covers every
            // other pixel of it through the stipple. Stippling is switched off again so that the
            // next solid half is drawn whole.
            glColor3fv(low);
            glRecti(x + s / 2, y, x + s, y + s);
            glEnable(GL_POLYGON_STIPPLE);
            glPolygonStipple(even);
            glColor3fv(high);
            glRecti(x + s / 2, y, x + s, y + s);
            glDisable(GL_POLYGON_STIPPLE);
        }
}

void FlatField(const Area& r) {
    // The channels are scaled by the current colour limit, with 255 used when that is not positive
    // so that the division stays valid. With a limit of 255, a first word of 0x00ff0080 gives red
    // 1 and green about 0.5.
    const float lmt = float(ClrGetLmt() > 0 ? ClrGetLmt() : 255);
    const float red = float(MoncalColor[0] >> 16) / lmt,
                green = float(MoncalColor[0] & 0xffff) / lmt,
                blue = float(MoncalColor[1] >> 16) / lmt;
    glColor3f(red, green, blue);
    glRecti(r.x + 10, r.y + 10, r.x + r.w - 9, r.y + r.h - 9);
}

// The item's rectangle as the menu engine gives it while drawing.
Area Canvas() {
    return {ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight - ButtonCanvasLeft,
            ButtonCanvasTop - ButtonCanvasBottom};
}

void Grey(const Area& r) {
    glColor3ub(187, 187, 187);
    glRecti(r.x, r.y, r.x + r.w, r.y + r.h);
}

void SmoothLines(float width) {
    // Line smoothing works through alpha coverage, so it needs blending too. Each use has to be
    // followed by PlainLines, or later drawing stays blended and keeps the line width.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(width);
}

void PlainLines() {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glLineWidth(1);
}

} // namespace

void MoncalApply() {
    MoncalApplyValues();
    MoncalLoadRamps();
}

void MoncalSendTemperature() {
    if (MoncalDevice != MONCAL_BARCO) return;
    // Rounds to the nearest 100 and writes the result back, so the page shows what was sent: 6549
    // becomes 6500 and 6550 becomes 6600.
    MoncalTemperature.value = float(std::floor(MoncalTemperature.value / 100.0 + 0.5) * 100);
    BarcoMonitor* b = barco ? barco : Barco();
    if (!b) return;
    // A result of 0 is a failure and leaves MoncalCalibrated as it was. A result of 2 marks the
    // calibration as no longer matching, which End asks about; other results mark it as matching.
    const int r = b->AdjustWhitePoint(Monitor::BuiltIn, MoncalTemperature.value);
    if (r == 0) {
        MessageDisplay(892, MonitorText());
        AwaitPen();
    } else
        MoncalCalibrated = r == 2 ? 0 : 1;
}

int MoncalStartupWhitePoint() {
    MoncalDestroyDevices();
    OpenDebugLog();
    barco = new BarcoMonitor(debugLog);
    int ok = barco->init(Monitor::BuiltIn, Port());
    if (ok) {
        // The rounded temperature is sent without being written back to the stored value. No
        // message is shown on failure; the caller learns of it from the zero result.
        const double t = std::floor(MoncalTemperature.value / 100.0 + 0.5) * 100;
        const int r = barco->AdjustWhitePoint(Monitor::BuiltIn, t);
        ok = r != 0;
        if (r == 2) MoncalCalibrated = 0;
    }
    MoncalDestroyDevices();
    CloseDebugLog();
    return ok;
}

// Expects the old objects to be gone already, since the pointers are overwritten without a delete.
// On failure it shows the reason, deletes what it made and returns false, so callers need neither
// report nor tidy up. With no device chosen it returns false silently.
bool MoncalCreateDevices() {
    if (MoncalDevice == MONCAL_DTP92) {
        colorimeter = new DTP92(debugLog);
        monitor = new Monitor();
        if (!colorimeter->init(Port()) || !colorimeter->setSamples(31)) {
            // The status text is fetched while the colorimeter still exists; destroying the
            // devices first would leave nothing to ask.
            MessageDisplay(892, OneLine(colorimeter->getStatusString()));
            AwaitPen();
            MoncalDestroyDevices();
            return false;
        }
        return true;
    }
    if (MoncalDevice == MONCAL_BARCO) {
        barco = new BarcoMonitor(debugLog);
        if (!barco->init(Monitor::BuiltIn, Port())) {
            MessageDisplay(892, MonitorText());
            AwaitPen();
            MoncalDestroyDevices();
            return false;
        }
        return true;
    }
    return false;
}

void MoncalDestroyDevices() {
    delete colorimeter; // ends the probe and closes its port
    delete monitor;
    delete barco;
    colorimeter = nullptr;
    monitor = nullptr;
    barco = nullptr;
}

DTP92* MoncalColorimeter() {
    return colorimeter;
}

BarcoMonitor* MoncalBarco() {
    return barco;
}

void MoncalPageDisplay() {
    const Area r = Viewport();
    switch (MoncalViewingMode) {
    case 0:
        // The placement screen stays up until a reference frame replaces it: the page is drawn
        // again around a measurement (its confirmation), and the probe must read the circle's
        // black, not the empty viewer.
        if (circleRequest && !referenceLoaded) {
            Placement(r);
        } else {
            ViewingDisplay(); // the viewer's own drawing: the reference frame when there is one
        }
        break;
    case 1:
        Bands(r);
        break;
    case 2:
        GammaCheck(r);
        break;
    case 3:
        FlatField(r);
        break;
    default:
        break;
    }
}

void MoncalViewerFrame() {
    // Draws nothing until LoadRef has read a frame, so whatever FrameA held before is not shown as
    // the reference.
    if (referenceLoaded && FrameA) ViewingRectWriteBuffer(FrameA, 3);
}

void MoncalCurvesDraw() {
    if (!GraphicsInitFlag) return;
    const Area r = Canvas();
    Grey(r);
    // Cell sizes are whole pixels so that the grid lines fall evenly; labels and curves use the
    // same rounded sizes and therefore stay in line with the grid.
    const int cw = int(std::lround((r.w - 59) / 8.0)), ch = int(std::lround((r.h - 42) / 4.0));
    const int ox = r.x + 40, oy = r.y + 28;
    glColor3f(0, 0, 0);
    glBegin(GL_LINES);
    for (int i = 0; i <= 8; ++i)
        glVertex2i(ox + i * cw, oy), glVertex2i(ox + i * cw, oy + 4 * ch);
    for (int j = 0; j <= 4; ++j)
        glVertex2i(ox, oy + j * ch), glVertex2i(ox + 8 * cw, oy + j * ch);
    glEnd();
    static const char* const labels[5] = {"0", "64", "128", "192", "255"};
    for (int i = 0; i < 5; ++i) {
        Text(labels[i], float(ox + 2 * i * cw - 6), float(oy - 18));
        Text(labels[i], float(r.x + 4), float(oy + i * ch - 4));
    }
    SmoothLines(1.5f);
    const uint16_t* ramps[3] = {GraphicsGammaRampR, GraphicsGammaRampG, GraphicsGammaRampB};
    for (int c = 0; c < 3; ++c) {
        glColor3f(c == 0, c == 1, c == 2);
        glBegin(GL_LINE_STRIP);
        // Both axes are scaled by 255: entry 255 lands on the right edge of the grid, and a ramp
        // value of 255 on its top line.
        for (int i = 0; i < 256; ++i)
            glVertex2f(ox + i * (8.0f * cw) / 255.0f, oy + ramps[c][i] * (4.0f * ch) / 255.0f);
        glEnd();
    }
    PlainLines();
}

void MoncalCIExyDraw() {
    if (!GraphicsInitFlag) return;
    const Area r = Canvas();
    Grey(r);
    const int cw = int(std::lround((r.w - 83) / 8.0)), ch = int(std::lround((r.h - 32) / 9.0));
    const int ox = r.x + 44, oy = r.y + 24;
    // One grid cell stands for 0.1, so x = 0.31 lies 3.1 cells from the origin. The grid covers x
    // up to 0.8 and y up to 0.9.
    auto X = [&](float x) { return ox + x / 0.1f * cw; };
    auto Y = [&](float y) { return oy + y / 0.1f * ch; };
    const float* rd = MoncalMeasured[MONCAL_R];
    const float* gr = MoncalMeasured[MONCAL_G];
    const float* bl = MoncalMeasured[MONCAL_B];
    const float* wh = MoncalMeasured[MONCAL_W];
    // The triangle and the white dot wait until all three primaries have non-zero coordinates, so
    // the zeros from before a calibration are not plotted.
    const bool gamut = rd[0] && rd[1] && gr[0] && gr[1] && bl[0] && bl[1];
    if (gamut) {
        glShadeModel(GL_SMOOTH);
        glBegin(GL_TRIANGLES);
        // Three triangles, one for each pair of primaries, meet at the white point. Smooth shading
        // then fades from each primary's colour at its corner to white at the measured white. The
        // pointer comparisons below choose the corner's colour.
        const float* tri[3][2] = {{gr, bl}, {gr, rd}, {rd, bl}};
        for (auto& t : tri)
            for (int k = 0; k < 2; ++k) {
                glColor3f(t[k] == rd, t[k] == gr, t[k] == bl);
                glVertex2f(X(t[k][0]), Y(t[k][1]));
                if (k == 1) {
                    glColor3f(1, 1, 1);
                    glVertex2f(X(wh[0]), Y(wh[1]));
                }
            }
        glEnd();
    }
    glColor3ub(34, 34, 34);
    glBegin(GL_LINES);
    for (int i = 0; i <= 8; ++i)
        glVertex2i(ox + i * cw, oy), glVertex2i(ox + i * cw, oy + 9 * ch);
    for (int j = 0; j <= 9; ++j)
        glVertex2i(ox, oy + j * ch), glVertex2i(ox + 8 * cw, oy + j * ch);
    glEnd();
    static const char* const labels[5] = {"0.0", "0.2", "0.4", "0.6", "0.8"};
    for (int i = 0; i < 5; ++i) {
        Text(labels[i], float(ox + 2 * i * cw - 10), float(oy - 16));
        Text(labels[i], float(r.x + 4), float(oy + 2 * i * ch - 4));
    }
    Text("x", float(ox + 8 * cw + 6), float(oy - 4));
    Text("y", float(ox - 6), float(oy + 9 * ch + 6));
    SmoothLines(1.0f);
    glColor3f(0, 0, 0);
    glBegin(GL_LINE_LOOP);
    // The line loop joins its last point to the first by itself, so the outline closes although
    // the final table entry is left out.
    for (int i = 0; i < MONCAL_CIE_POINTS - 1; ++i)
        glVertex2f(X(MoncalCIEx[i]), Y(MoncalCIEy[i]));
    glEnd();
    PlainLines();
    if (gamut) {
        glColor3f(0, 0, 0);
        glBegin(GL_POLYGON);
        for (int i = 0; i < 16; ++i)
            glVertex2d(X(wh[0]) + 1.5 * std::cos(2 * M_PI * i / 16),
                       Y(wh[1]) + 1.5 * std::sin(2 * M_PI * i / 16));
        glEnd();
    }
}

namespace {

// Fits a function that takes a phase into the table's slot for functions without arguments. It has
// to be converted back to the int form before it is called, since calling it through the wrong
// type is undefined in C++.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

// The save, load and remove records share one name buffer, so a name entered for one of them is
// also the name the other two hold.
LibraryFileRecord SaveRecord = {
    MoncalFileName, int16_t(sizeof MoncalFileName), 0, MoncalSaveFile, MoncalDirectory,
    MoncalExtension};
LibraryFileRecord LoadRecord = {
    MoncalFileName, int16_t(sizeof MoncalFileName), 0, MoncalLoadFile, MoncalDirectory,
    MoncalExtension};
LibraryFileRecord RemoveRecord = {
    MoncalFileName, int16_t(sizeof MoncalFileName), 0, MoncalRemoveFile, MoncalDirectory,
    MoncalExtension};

} // namespace

// A shown value passes an address as its data, either a plain float or a whole MoncalValue such as
// a gamma, and has no action.
#define MONCAL_SHOW(name, var)                                                                     \
    { name, MENU_TYPE_FLOAT, 0x22, &(var), nullptr, nullptr, 0, nullptr, nullptr, nullptr }
// Stores group * 4 + channel as the match value, which Value takes apart to find what is being
// edited. A change to this packing has to be made in both places.
#define MONCAL_VALUE(name, group, ch)                                                              \
    {                                                                                              \
        name, MENU_TYPE_FLOAT, 0x226, &MoncalGroups[group].channel[ch], PHASED(Value), nullptr,    \
            group * 4 + ch, nullptr, MenuPickRect, nullptr                                         \
    }
#define MONCAL_BUTTON(name, action)                                                                \
    { name, MENU_TYPE_BUTTON, 0x21a, nullptr, action, nullptr, 0, nullptr, MenuPickRect, nullptr }

// Binds item names to data, actions and drawing functions. The entry with the empty name and the
// end type closes the list, so new entries go before it. MoncalDevice appears under two names, and
// both reach the same variable.
MenuFunctionRecord MoncalMenuFunctions[] = {
    // Shown on the System page (without the hidden bit: it is the way into the page).
    {"MoncalMonitorStart", MENU_TYPE_BUTTON, 0x21a, nullptr, Start, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    MONCAL_BUTTON("MoncalEnd", End),
    {"MoncalOpenWindow", MENU_TYPE_BUTTON, 0x282, nullptr, Nothing, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MoncalDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, MoncalPageDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"MoncalCurves", MENU_TYPE_BUTTON, 0x2, reinterpret_cast<void*>(MoncalCurvesDraw), nullptr,
     nullptr, 0, MoncalCurvesDraw, nullptr, nullptr},
    {"MoncalCIExy", MENU_TYPE_BUTTON, 0x2, reinterpret_cast<void*>(MoncalCIExyDraw), nullptr,
     nullptr, 0, MoncalCIExyDraw, nullptr, nullptr},
    {"MoncalViewingMode", MENU_TYPE_INT, 0x213, &MoncalViewingMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MoncalColor", MENU_TYPE_COLOR, 0x206, MoncalColor, nullptr, nullptr, 0, MenuDrawColor,
     MenuPickRect, nullptr},
    {"MoncalLoadRef", MENU_TYPE_BUTTON, 0x21a, nullptr, nullptr, LoadRef, 0, nullptr, MenuPickRect,
     nullptr},
    {"MoncalSubMenuMode", MENU_TYPE_INT, 0x213, &MoncalSubMenuMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MoncalMode", MENU_TYPE_INT, 0x213, &MoncalMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    MONCAL_BUTTON("MoncalResetAll", ResetAll),
    {"MoncalFileSave", MENU_TYPE_TEXT, 0x28e, &SaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MoncalFileRemove", MENU_TYPE_TEXT, 0x28e, &RemoveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MoncalFileLoad", MENU_TYPE_TEXT, 0x28e, &LoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    MONCAL_BUTTON("MoncalAutoReset", AutoReset),
    MONCAL_BUTTON("MoncalAutoTempUndo", TempUndo),
    {"MoncalAutoSetTemp", MENU_TYPE_FLOAT, 0x226, &MoncalTemperature, PHASED(Temperature), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    MONCAL_BUTTON("MoncalAutoCalibrate", Calibrate),
    MONCAL_SHOW("MoncalMeasured_rxR", MoncalMeasured[MONCAL_R][0]),
    MONCAL_SHOW("MoncalMeasured_ryR", MoncalMeasured[MONCAL_R][1]),
    MONCAL_SHOW("MoncalMeasured_YR", MoncalMeasured[MONCAL_R][2]),
    MONCAL_SHOW("MoncalMeasured_rxG", MoncalMeasured[MONCAL_G][0]),
    MONCAL_SHOW("MoncalMeasured_ryG", MoncalMeasured[MONCAL_G][1]),
    MONCAL_SHOW("MoncalMeasured_YG", MoncalMeasured[MONCAL_G][2]),
    MONCAL_SHOW("MoncalMeasured_rxB", MoncalMeasured[MONCAL_B][0]),
    MONCAL_SHOW("MoncalMeasured_ryB", MoncalMeasured[MONCAL_B][1]),
    MONCAL_SHOW("MoncalMeasured_YB", MoncalMeasured[MONCAL_B][2]),
    MONCAL_SHOW("MoncalMeasured_rxW", MoncalMeasured[MONCAL_W][0]),
    MONCAL_SHOW("MoncalMeasured_ryW", MoncalMeasured[MONCAL_W][1]),
    MONCAL_SHOW("MoncalMeasured_YW", MoncalMeasured[MONCAL_W][2]),
    MONCAL_SHOW("MoncalMeasured_GamR", MoncalGroups[MONCAL_GAMMA].channel[0]),
    MONCAL_SHOW("MoncalMeasured_GamG", MoncalGroups[MONCAL_GAMMA].channel[1]),
    MONCAL_SHOW("MoncalMeasured_GamB", MoncalGroups[MONCAL_GAMMA].channel[2]),
    MONCAL_SHOW("MoncalMeasured_R0", MoncalGroups[MONCAL_OFFSET].channel[0]),
    MONCAL_SHOW("MoncalMeasured_G0", MoncalGroups[MONCAL_OFFSET].channel[1]),
    MONCAL_SHOW("MoncalMeasured_B0", MoncalGroups[MONCAL_OFFSET].channel[2]),
    {"MoncalDevice", MENU_TYPE_INT, 0, &MoncalDevice, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"MoncalAvailableDevice", MENU_TYPE_INT, 0, &MoncalAvailableDevice, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MoncalGraphics", MENU_TYPE_INT, 0x213, &MoncalGraphics, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    MONCAL_VALUE("MoncalGammaRed", MONCAL_GAMMA, 0),
    MONCAL_VALUE("MoncalGammaGreen", MONCAL_GAMMA, 1),
    MONCAL_VALUE("MoncalGammaBlue", MONCAL_GAMMA, 2),
    {"MoncalGammaPropScaling", MENU_TYPE_BOOLEAN, 0x20b, &MoncalGroups[MONCAL_GAMMA].propScaling,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    MONCAL_VALUE("MoncalGainRed", MONCAL_GAIN, 0),
    MONCAL_VALUE("MoncalGainGreen", MONCAL_GAIN, 1),
    MONCAL_VALUE("MoncalGainBlue", MONCAL_GAIN, 2),
    {"MoncalGainPropScaling", MENU_TYPE_BOOLEAN, 0x20b, &MoncalGroups[MONCAL_GAIN].propScaling,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    MONCAL_VALUE("MoncalOffsetRed", MONCAL_OFFSET, 0),
    MONCAL_VALUE("MoncalOffsetGreen", MONCAL_OFFSET, 1),
    MONCAL_VALUE("MoncalOffsetBlue", MONCAL_OFFSET, 2),
    {"MoncalOffsetPropScaling", MENU_TYPE_BOOLEAN, 0x20b, &MoncalGroups[MONCAL_OFFSET].propScaling,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    MONCAL_BUTTON("MoncalManualUndoNC", ManualUndo),
    MONCAL_BUTTON("MoncalManualReset", ManualReset),
    MONCAL_BUTTON("MoncalMeasure", Measure),
    MONCAL_BUTTON("MoncalMeasureReset", MeasureReset),
    MONCAL_SHOW("MoncalMeasured_X", MoncalMeasuredX),
    MONCAL_SHOW("MoncalMeasured_Y", MoncalMeasuredY),
    MONCAL_SHOW("MoncalMeasured_Z", MoncalMeasuredZ),
    MONCAL_SHOW("MoncalMeasured_rx", MoncalMeasuredx),
    MONCAL_SHOW("MoncalMeasured_ry", MoncalMeasuredy),
    {"TempString", MENU_TYPE_DISPLAY, 0x2, MoncalTempString, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"DeviceString", MENU_TYPE_DISPLAY, 0x2, MoncalDeviceText, nullptr, nullptr, 0, nullptr,
     nullptr, nullptr},
    {"MoncalDeviceMode", MENU_TYPE_INT, 0x213, &MoncalDevice, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    // Where the ramps went: the server's gamma map, or memory on a server without one.
    {"MoncalRampsString", MENU_TYPE_DISPLAY, 0x2, MoncalRampsText, nullptr, nullptr, 0, nullptr,
     nullptr, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef MONCAL_BUTTON
#undef MONCAL_VALUE
#undef MONCAL_SHOW
#undef PHASED
