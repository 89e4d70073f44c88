// The colour picker: the state of the one open pick, its phases and the panel's rows.
#include "colour/colorpicker.h"

#include "colour/pickerpanel.h"

#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "menu/menu.h"

#include <algorithm>
#include <cmath>

namespace {

// The open pick; Address is null when idle.
void* Address = nullptr;
// The caller's flag, set to 1 while the pick is open and 0 once it ends or aborts. It may be null,
// so each write is guarded, and it must stay valid as long as the pick does.
int32_t* Active = nullptr;
ColorPickerCallback Callback = nullptr;
// Snapshot taken when the pick opens; edits touch only New, so the old swatch stays put for
// comparison.
ColorPickerColour Old{};
// The working colour. It outlives the pick, so the getters still return the last colour when idle.
ColorPickerColour New{};
// Bumped by every Init, End and Abort, so that Init can tell whether its phase-0 callback closed
// the pick it opened (paint aborts on a pen hold from there).
unsigned Generation = 0;

// The panel's values: channels at the program's depth, and hue, lightness, saturation.
NumericRecord RedValue{0, 0, 255, 1}, GreenValue{0, 0, 255, 1}, BlueValue{0, 0, 255, 1},
    AlphaValue{0, 0, 255, 1};
NumericFloatRecord HueValue{0, 0, 360, 1}, LightnessValue{0, 0, 1, 0.01f},
    SaturationValue{0, 0, 1, 0.01f};
int32_t HlsMode = 0; // the RGB/HLS switch: 0 shows R, G, B; 1 shows H, L, S
// Bound to the sample, OK and Cancel rows, which have no value of their own to show.
int32_t Dummy = 0;
// What the disc, the strip and the brush preview are bound to: an empty text (display items
// show and log their variable as text), redrawn with the panel.
char Widgets[1] = "";

// The result is always above zero, since ColorPickerToHls divides by it.
int Limit() {
    int lmt = ClrGetLmt();
    return lmt > 0 ? lmt : CLR_LMT_8;
}

// Clamps before narrowing: at a limit of 255, 300 becomes 255 and -1 becomes 0, where a bare cast
// would wrap -1 to 65535.
uint16_t FromDepth(int v) {
    return uint16_t(std::clamp(v, 0, Limit()));
}

// A stored channel can hold any 16-bit value, so one above the current limit is shown as the
// limit.
int ToDepth(uint16_t c) {
    return std::min<int>(c, Limit());
}

void StorePicker() {
    if (Address) *static_cast<ColorPickerColour*>(Address) = New;
}

void Call(int phase, int kind) {
    if (Callback) Callback(phase, kind);
}

// Brings the panel's values in line with the picker's colour.
void LoadPanel() {
    // The limit is read again on each load, so the rows' maximum follows a change of depth.
    int lmt = Limit();
    for (NumericRecord* r : {&RedValue, &GreenValue, &BlueValue, &AlphaValue})
        r->maximum = lmt;
    RedValue.value = ToDepth(New.r);
    GreenValue.value = ToDepth(New.g);
    BlueValue.value = ToDepth(New.b);
    AlphaValue.value = ToDepth(New.a);
    ColorPickerToHls(New, &HueValue.value, &LightnessValue.value, &SaturationValue.value);
}

// Passes the address of each bound variable, so a new panel row with its own variable must be
// listed here to follow the colour.
void RedrawPanel() {
    for (const void* v :
         {static_cast<const void*>(&RedValue), static_cast<const void*>(&GreenValue),
          static_cast<const void*>(&BlueValue), static_cast<const void*>(&AlphaValue),
          static_cast<const void*>(&HueValue), static_cast<const void*>(&LightnessValue),
          static_cast<const void*>(&SaturationValue), static_cast<const void*>(&New),
          static_cast<const void*>(Widgets)})
        MenuUpdate(v, 1);
}

// Phase callbacks of the value rows (the numeric editor's phases); every step is a change made
// inside the picker.
bool Changing(int phase) {
    return phase != NUMERIC_OPENED && Address;
}

// ColorPickerChange reloads every row, so an edit of a channel also brings hue, lightness and
// saturation up to date.
void RgbChanged(int phase) {
    if (!Changing(phase)) return;
    ColorPickerChange({FromDepth(RedValue.value), FromDepth(GreenValue.value),
                       FromDepth(BlueValue.value), FromDepth(AlphaValue.value)});
}

// Alpha has no place in hue, lightness and saturation, so it is carried over from New.
void HlsChanged(int phase) {
    if (!Changing(phase)) return;
    ColorPickerChange(
        ColorPickerFromHls(HueValue.value, LightnessValue.value, SaturationValue.value, New.a));
}

// The abort itself asks for no redraw, unlike an end, so it is requested here.
void Cancel() {
    ColorPickerAbort();
    MenuReDraw = 1;
}

void Ok() {
    // The engine ends the pick for any button press; this ends it when the row is reached
    // another way.
    ColorPickerEnd();
}

constexpr uint32_t kPickerValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM;

} // namespace

void ColorPickerInit(void* colour, int32_t* active, ColorPickerCallback callback) {
    // Ending the earlier pick first stores its colour before the variable is read below, which
    // matters when both picks are on the same variable. This happens even when `colour` is null.
    ColorPickerEnd();
    if (!colour) return;
    unsigned mine = ++Generation;
    Address = colour;
    Active = active;
    Callback = callback;
    Old = New = *static_cast<ColorPickerColour*>(colour);
    // The rows are filled before the opening callback runs, so it finds them matching the new
    // colour.
    LoadPanel();
    if (Active) *Active = 1;
    Call(COLOR_PICKER_OPENED, 0);
    // Testing Address would not be enough: the callback may have closed this pick and opened
    // another, leaving Address set but the generation different.
    if (Generation != mine) return; // the callback closed the pick
    RedrawPanel();
}

void ColorPickerEnd(int, int kind) {
    if (!Address) return;
    ++Generation;
    StorePicker();
    if (Active) *Active = 0;
    // Callback is cleared before the call, so an end made from inside the callback does not call
    // it again. Address is still set meanwhile, so ColorPickerGetAddress answers during the ended
    // phase.
    ColorPickerCallback callback = Callback;
    Callback = nullptr;
    if (callback) callback(COLOR_PICKER_ENDED, kind);
    Address = nullptr;
    Active = nullptr;
    MenuReDraw = 1;
}

void ColorPickerUpdate() {
    if (!Address) return;
    StorePicker();
    Call(COLOR_PICKER_UPDATED, 0);
    // The callback may have closed the pick, so Address is tested again.
    if (Address) MenuUpdate(Address, 1);
}

void ColorPickerAbort() {
    if (!Address) return;
    ++Generation;
    if (Active) *Active = 0;
    Address = nullptr;
    Active = nullptr;
    // The callback is dropped without being called: an abort sends no ended phase.
    Callback = nullptr;
}

int ColorPickerGetActive() {
    return Address != nullptr;
}

void* ColorPickerGetAddress() {
    return Address;
}

void ColorPickerGetColor(uint32_t out[2]) {
    // With r 255 and g 128 the first word is 0x00FF0080.
    out[0] = uint32_t(New.r) << 16 | New.g;
    out[1] = uint32_t(New.b) << 16 | New.a;
}

void ColorPickerSetColor(uint32_t word1, uint32_t word2) {
    New = {uint16_t(word1 >> 16), uint16_t(word1 & 0xffff), uint16_t(word2 >> 16),
           uint16_t(word2 & 0xffff)};
    // Unlike ColorPickerChange, this neither stores the colour nor calls the callback; the
    // variable gets it at the next store.
    LoadPanel();
    if (Address) RedrawPanel();
}

void ColorPickerChange(ColorPickerColour colour) {
    New = colour;
    // When idle, the colour and the rows still change, but nothing is stored and no callback runs.
    LoadPanel();
    if (!Address) return;
    StorePicker();
    Call(COLOR_PICKER_CHANGED, 0);
    if (!Address) return;
    RedrawPanel();
    MenuUpdate(Address, 1);
}

ColorPickerColour ColorPickerGetOld() {
    return Old;
}

ColorPickerColour ColorPickerGetNew() {
    return New;
}

void ColorPickerUnInit() {
    ColorPickerAbort();
    Old = New = {};
}

void ColorPickerToHls(ColorPickerColour c, float* h, float* l, float* s) {
    float lmt = float(Limit());
    float r = c.r / lmt, g = c.g / lmt, b = c.b / lmt;
    float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    *l = (mx + mn) / 2;
    float d = mx - mn;
    // A grey has no hue, and returning here avoids dividing by a zero spread. Black and white end
    // here too, so the saturation divisors below are never zero.
    if (d <= 0) {
        *h = 0;
        *s = 0;
        return;
    }
    *s = *l <= 0.5f ? d / (mx + mn) : d / (2 - mx - mn);
    float hue;
    // The largest channel picks the sector: red around 0, green around 2, blue around 4, in units
    // of 60 degrees. Adding 6 when green is below blue keeps the hue from going negative: a raw
    // -0.5 becomes 5.5, or 330 degrees.
    if (mx == r)
        hue = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        hue = (b - r) / d + 2;
    else
        hue = (r - g) / d + 4;
    *h = hue * 60;
}

ColorPickerColour ColorPickerFromHls(float h, float l, float s, uint16_t alpha) {
    l = std::clamp(l, 0.0f, 1.0f);
    s = std::clamp(s, 0.0f, 1.0f);
    h = std::fmod(h, 360.0f);
    // fmod keeps the sign, so -30 becomes 330 here.
    if (h < 0) h += 360;
    // q is the highest channel level and p the lowest. For hue 120, lightness 0.5 and saturation
    // 1, q is 1 and p is 0, giving full green with red and blue at 0.
    float q = l <= 0.5f ? l * (1 + s) : l + s - l * s;
    float p = 2 * l - q;
    auto channel = [&](float t) {
        // The channels sit a third of a turn apart, so the offsets below can leave 0 to 1 by less
        // than one turn; one step brings them back.
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        float v = t < 1 / 6.0f   ? p + (q - p) * 6 * t
                  : t < 0.5f     ? q
                  : t < 2 / 3.0f ? p + (q - p) * (2 / 3.0f - t) * 6
                                 : p;
        return uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * Limit()));
    };
    float t = h / 360;
    return {channel(t + 1 / 3.0f), channel(t), channel(t - 1 / 3.0f), alpha};
}

// The value rows' handlers take a phase but are stored as functions without parameters, so they
// must be called through the int form again. The MENU_TYPE_END row closes the table and must stay
// last.
MenuFunctionRecord ColorPickerMenuFunctions[] = {
    {"ColorPickerRed", MENU_TYPE_INT, kPickerValue, &RedValue,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(RgbChanged)), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerGreen", MENU_TYPE_INT, kPickerValue, &GreenValue,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(RgbChanged)), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerBlue", MENU_TYPE_INT, kPickerValue, &BlueValue,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(RgbChanged)), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerAlpha", MENU_TYPE_INT, kPickerValue, &AlphaValue,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(RgbChanged)), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerHue", MENU_TYPE_FLOAT, kPickerValue, &HueValue,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(HlsChanged)), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerLightness", MENU_TYPE_FLOAT, kPickerValue, &LightnessValue,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(HlsChanged)), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerSaturation", MENU_TYPE_FLOAT, kPickerValue, &SaturationValue,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(HlsChanged)), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerOld", MENU_TYPE_DISPLAY, 0, &Old, nullptr, nullptr, 0, MenuDrawColor, MenuPickRect,
     nullptr},
    {"ColorPickerNew", MENU_TYPE_DISPLAY, 0, &New, nullptr, nullptr, 0, MenuDrawColor, MenuPickRect,
     nullptr},
    {"ColorPickerOK", MENU_TYPE_BUTTON, MENU_FN_TITLE, &Dummy, Ok, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerCancel", MENU_TYPE_DISPLAY, MENU_FN_TITLE, &Dummy, Cancel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerDisc", MENU_TYPE_DISPLAY, MENU_FN_TITLE, Widgets, ColorPickerDiscAction, nullptr,
     0, ColorPickerDiscDraw, MenuPickRect, nullptr},
    {"ColorPickerStrip", MENU_TYPE_DISPLAY, MENU_FN_TITLE, Widgets, ColorPickerStripAction, nullptr,
     0, ColorPickerStripDraw, MenuPickRect, nullptr},
    {"ColorPickerSample", MENU_TYPE_DISPLAY, MENU_FN_TITLE, &Dummy, ColorPickerSampleAction,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerBrush", MENU_TYPE_DISPLAY, MENU_FN_TITLE, Widgets, nullptr, nullptr, 0,
     ColorPickerBrushDraw, MenuPickRect, nullptr},
    {"ColorPickerMode", MENU_TYPE_BOOLEAN, MENU_FN_SET | MENU_FN_REDRAW_PAGE, &HlsMode, nullptr,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
