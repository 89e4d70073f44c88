// The display's gamma correction and the calibration set-up (see moncal.h).
#include "calibration/moncal.h"

#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/outsidefile.h"
#include "base/settings.h"
#include "calibration/moncalfile.h"
#include "calibration/moncalpage.h"
#include "display/gammaramps.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frames/framesinit.h"
#include "imageio/imlut.h"
#include "menu/viewing.h"
#include "platform/x11/gamma.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Keeps gamma, gain and offset for three colour channels and turns them into the forward and
// inverse ramps that correct the display. A configuration line gives the starting gamma as a
// number or a file name, and MoncalPrePreInit fills the ramps from it. MoncalPreInit then saves
// the display's own map before loading the ramps, MoncalInit reads the CIE curve and opens the
// viewer, and MoncalUnInit puts the saved map back. The ramps are shared global arrays: building
// them or reading a LUT only fills these, and MoncalLoadRamps is the step that passes them to the
// display.
constexpr MoncalGroup kGammaGroup = {
    {{1.0f, 0.5f, 4.0f, 0.01f, 0}, {1.0f, 0.5f, 4.0f, 0.01f, 0}, {1.0f, 0.5f, 4.0f, 0.01f, 0}}, 1};
constexpr MoncalGroup kGainGroup = {{{100.0f, 50.0f, 150.0f, 0.1f, 0},
                                     {100.0f, 50.0f, 150.0f, 0.1f, 0},
                                     {100.0f, 50.0f, 150.0f, 0.1f, 0}},
                                    1};
constexpr MoncalGroup kOffsetGroup = {{{0.0f, -16.0f, 16.0f, 0.1f, 0},
                                       {0.0f, -16.0f, 16.0f, 0.1f, 0},
                                       {0.0f, -16.0f, 16.0f, 0.1f, 0}},
                                      1};

// The display's own map, kept when the program first loads its ramps, put back at the end.
struct SavedMap {
    // Stays false when the display gave no map, and MoncalUnInit then leaves the display alone.
    bool kept = false;
    std::vector<uint16_t> r, g, b;
} saved;

uint16_t Clamp255(float v) {
    // Negated so that NaN gives 0 too, since converting NaN to an integer is undefined. Fractions
    // are cut, not rounded: 127.75 gives 127.
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    return static_cast<uint16_t>(v);
}

// Fills one channel's ramp and its inverse from gamma g, gain k in percent and offset o. With g 2,
// k 100 and o 0, entry 64 becomes sqrt(64/255) * 255 = 127.75, stored as 127; the inverse takes
// 127 to 127 * 127 / 255 = 63.25, stored as 63. Because both directions cut fractions, a round
// trip can lose a step.
void BuildChannel(float g, float k, float o, uint16_t* forward, uint16_t* inverse) {
    const float s = static_cast<float>(100.0 / static_cast<double>(k));
    for (int i = 0; i < GRAPHICS_GAMMA_ENTRIES; ++i) {
        const float x = static_cast<float>(i);
        // The gain scales the input before the offset is taken off: at gain 150, entry 200 becomes
        // 300, which ends clamped at 255.
        const float u = ((x / s) - o) / (255.0f - o);
        float f = 0;
        // Inputs below the offset give a negative u, for which pow with a fractional exponent
        // returns NaN; they stay 0. With offset 16 and gain 100, that is entries 0 to 15.
        if (!(u < 0))
            f = static_cast<float>(std::pow(static_cast<double>(u), 1.0 / static_cast<double>(g)) *
                                   255.0);
        forward[i] = Clamp255(f);
        const float xr = x / 255.0f, d = 255.0f - o;
        // Undoes the forward steps in reverse order: gamma, then offset, then gain. With offset 16
        // and gain 100, entry 0 therefore maps back to 16.
        const float inv = static_cast<float>(
            (std::pow(static_cast<double>(xr), static_cast<double>(g)) * d + o) * s);
        inverse[i] = Clamp255(inv);
    }
}

bool EndsWithFirst(const char* text, const char* what) {
    // Only the first occurrence counts: "a.lut" matches ".lut", but "a.lut.lut" does not, as its
    // first ".lut" is followed by more text.
    const char* at = std::strstr(text, what);
    return at && at[std::strlen(what)] == '\0';
}

// A number as the gamma text may hold it: a leading digit, and a point followed by a digit, a
// point that ends the text, or a single digit alone.
bool GammaNumber(const char* t) {
    if (!std::isdigit(static_cast<unsigned char>(t[0]))) return false;
    const char* point = std::strchr(t, '.');
    // Without a point only one digit will do: "2" passes and "10" does not, while "10.0" does.
    if (!point) return std::strlen(t) == 1;
    return std::isdigit(static_cast<unsigned char>(point[1])) || point[1] == '\0';
}

// Takes the size from the array itself and cuts a longer text to fit, leaving room for the NUL.
template <size_t N>
void Copy(char (&to)[N], const char* from) {
    const size_t n = std::min(std::strlen(from), N - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// Accepts absolute paths only. stat follows symbolic links, so a link to a character device passes
// as well.
bool IsCharDevice(const char* path) {
    struct stat st;
    return path[0] == '/' && stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

} // namespace

// The working values, which start equal to the defaults below. MoncalApplyValues relies on the
// order gamma, gain, offset.
MoncalGroup MoncalGroups[3] = {kGammaGroup, kGainGroup, kOffsetGroup};
const MoncalGroup MoncalDefaults[3] = {kGammaGroup, kGainGroup, kOffsetGroup};

// Holds either a number or the name of a ".monitor" or ".lut" file; MoncalPrePreInit tells them
// apart by the ending.
char MoncalGammaText[MONCAL_TEXT_SIZE] = "1.0";
char MoncalDirectory[MONCAL_TEXT_SIZE] = "~/monitor";
char MoncalExtension[MONCAL_TEXT_SIZE] = "monitor";

const char* const MoncalDeviceNames[MONCAL_DEVICES] = {"None", "X-Rite DTP92", "Barco Calibrator"};
char MoncalPortNames[MONCAL_PORTS][MONCAL_TEXT_SIZE] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2",
                                                        "/dev/ttyS3"};
int32_t MoncalDevice = 0;
// Counts the device lines whose name was recognised; if it is still 0 in MoncalInit, MoncalMode
// becomes 1.
int32_t MoncalAvailableDevice = 0;
int32_t MoncalMode = 0;
char MoncalDevicePort[MONCAL_DEVICES][MONCAL_TEXT_SIZE] = {};
char MoncalDeviceText[80] = "None";
char MoncalRampsText[32] = "Gamma ramps not loaded";

float MoncalCIEx[MONCAL_CIE_POINTS], MoncalCIEy[MONCAL_CIE_POINTS];
// Appended directly to BaseDirectory, so the leading slash is needed.
const char MoncalCIEFile[] = "/bin/res/CIExy.res";
ViewingRecord* MoncalViewer = nullptr;

const FlexCommand MoncalConfigCommands[] = {{"Gamma", 1, 0, MoncalSetGamma},
                                            {"MoncalDevice", 2, 0, MoncalDefine},
                                            {"Moncal", 2, 0, MoncalPath},
                                            {nullptr, 0, 0, nullptr}};

int MoncalConfig(const char* line) {
    return ConfigParseCommands(line, MoncalConfigCommands);
}

void MoncalSetGamma() {
    std::snprintf(MoncalGammaText, sizeof MoncalGammaText, "%s", EvalChar[1]);
    // A gamma the page could not show would make a black or washed-out screen: the page's range.
    const MoncalValue& r = MoncalDefaults[MONCAL_GAMMA].channel[0];
    // fmax drops a NaN in favour of the minimum, so the result lies within the range whatever the
    // input. Only the number is limited; MoncalGammaText keeps what was written.
    const float g = std::fmin(std::fmax(EvalFloat[1], r.minimum), r.maximum);
    for (MoncalValue& v : MoncalGroups[MONCAL_GAMMA].channel)
        v.value = g;
}

// Finds the device by name without regard to case, then its port: first among the known names,
// then as the path of a character device. A port that is neither ends in error 806, an unknown
// device in 807.
void MoncalDefine() {
    for (int d = 0; d < MONCAL_DEVICES; ++d) {
        if (strcasecmp(EvalChar[1], MoncalDeviceNames[d]) != 0) continue;
        MoncalDevice = d;
        ++MoncalAvailableDevice;
        std::snprintf(MoncalDeviceText, sizeof MoncalDeviceText, "%s", MoncalDeviceNames[d]);
        Copy(MoncalDevicePort[d], MoncalPortNames[0]);
        // The "/dev/" prefix may be left out: "ttyS1" finds "/dev/ttyS1". The prefix is checked
        // before five characters are skipped, so a shorter name is not read past its end. The
        // table's spelling is stored, not the user's.
        for (const char* port : MoncalPortNames)
            if (strcasecmp(EvalChar[2], port) == 0 ||
                (std::strncmp(port, "/dev/", 5) == 0 && strcasecmp(EvalChar[2], port + 5) == 0)) {
                Copy(MoncalDevicePort[d], port);
                std::printf("MONCAL     : Device %s Port %s \n", MoncalDeviceNames[d], port);
                return;
            }
        // Any serial device by its path (a pseudo-terminal's slave, a USB adapter).
        if (IsCharDevice(EvalChar[2])) {
            Copy(MoncalDevicePort[d], EvalChar[2]);
            std::printf("MONCAL     : Device %s Port %s \n", MoncalDeviceNames[d], EvalChar[2]);
            return;
        }
        ErrorFatal(806, EvalChar[2]);
    }
    ErrorFatal(807, EvalChar[1]);
}

void MoncalPath() {
    std::snprintf(MoncalDirectory, sizeof MoncalDirectory, "%s", EvalChar[1]);
    std::snprintf(MoncalExtension, sizeof MoncalExtension, "%s", EvalChar[2]);
}

// Fills all six arrays, three ramps and three inverses, before marking them as calibrated. The
// display does not get them until MoncalLoadRamps.
void MoncalBuildRamps(float gammaR, float gammaG, float gammaB, float gainR, float gainG,
                      float gainB, float offsetR, float offsetG, float offsetB) {
    BuildChannel(gammaR, gainR, offsetR, GraphicsGammaRampR, GraphicsGammaRampInverseR);
    BuildChannel(gammaG, gainG, offsetG, GraphicsGammaRampG, GraphicsGammaRampInverseG);
    BuildChannel(gammaB, gainB, offsetB, GraphicsGammaRampB, GraphicsGammaRampInverseB);
    GraphicsGammaRampsCalibrated = 1;
}

void MoncalApplyValues() {
    const MoncalGroup* g = MoncalGroups;
    MoncalBuildRamps(g[0].channel[0].value, g[0].channel[1].value, g[0].channel[2].value,
                     g[1].channel[0].value, g[1].channel[1].value, g[1].channel[2].value,
                     g[2].channel[0].value, g[2].channel[1].value, g[2].channel[2].value);
}

// The menu colours are left as they are: the display's map applies the ramps to the whole
// picture, menus and pictures alike, and correcting the menus as well would show them through
// two gammas.
void MoncalLoadRamps() {
    Display* display = XGraphicsGetDisplay();
    if (!display) return;
    gammaramp(GraphicsGammaRampR, GraphicsGammaRampG, GraphicsGammaRampB);
    // The query comes after the load and only chooses the status text, so the ramps are handed
    // over whatever kind of gamma support is found.
    switch (x11shim::GammaQuery(display, DefaultScreen(display)).kind) {
    case x11shim::GammaKind::VidMode:
        std::snprintf(MoncalRampsText, sizeof MoncalRampsText, "Gamma ramps: VidMode");
        break;
    case x11shim::GammaKind::RandR:
        std::snprintf(MoncalRampsText, sizeof MoncalRampsText, "Gamma ramps: RandR");
        break;
    default:
        // A server without gamma hardware (a plain Xvfb): the ramps are kept, and nothing shows
        // them, neither on the menus nor on the pictures.
        std::snprintf(MoncalRampsText, sizeof MoncalRampsText, "Gamma kept, not shown");
        break;
    }
}

// Replaces the ramps by the tables of a LUT file. No ramp is written until the file has been read
// and its shape checked, so a failure leaves the earlier ramps in place.
void MoncalLoadLut(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(LutDirectory, LutExtension, name, path);
    // name may be MoncalGammaText itself, as in the call from MoncalPrePreInit, so the path has to
    // be built before this line overwrites it.
    std::snprintf(MoncalGammaText, sizeof MoncalGammaText, "%s", path);
    IMLutSet* set = nullptr;
    int lines = 0;
    OutsideFileStatus refusal;
    // The failing cases need no break because Error leaves the function by a jump.
    switch (IMLutGet(path, &set, &lines, &refusal)) {
    case IMLUT_OK:
        break;
    case IMLUT_REFUSED:
        OutsideFileRaise(path, refusal);
        Error(653, path);
    case IMLUT_EOF:
        Error(650, path);
    case IMLUT_OPEN:
        ErrorUnix("%s", path);
    case IMLUT_MEMORY:
        Error(651, path);
    case IMLUT_SYNTAX:
        Error(652, lines, path);
    default:
        Error(653, path);
    }
    if ((set->channels != 1 && set->channels != 3) || set->entries != GRAPHICS_GAMMA_ENTRIES) {
        // The set is freed first, because Error does not come back to do it.
        IMLutFree(&set);
        Error(654, path);
    }
    // A set with one channel supplies the same table to red, green and blue; one with three gives
    // each its own.
    uint16_t* ramps[3] = {GraphicsGammaRampR, GraphicsGammaRampG, GraphicsGammaRampB};
    for (int c = 0; c < 3; ++c)
        std::memcpy(ramps[c], set->tables[set->channels == 1 ? 0 : c],
                    sizeof(uint16_t) * GRAPHICS_GAMMA_ENTRIES);
    IMLutFree(&set);
    // Only the forward ramps were copied, so the inverses have to be renewed after the last copy.
    GraphicsGammaRampsInvert();
    GraphicsGammaRampsCalibrated = 1;
}

void MoncalMakeDirectory() {
    char path[LIBRARY_PATH_SIZE];
    // Builds the path of a made-up file in the directory and cuts it at the last slash, so the
    // directory is resolved by the same call as the library's files.
    LibraryMakePath(MoncalDirectory, "debug", "x", path);
    if (char* slash = std::strrchr(path, '/')) *slash = '\0';
    // An existing directory makes mkdir fail, which is harmless, so the result is not examined.
    // Only the last level is created; its parent must exist.
    if (path[0]) mkdir(path, 0777);
}

void MoncalPrePreInit() {
    if (EndsWithFirst(MoncalGammaText, ".monitor")) {
        MoncalLoadStartupFile(MoncalGammaText);
        return;
    }
    if (EndsWithFirst(MoncalGammaText, ".lut")) {
        MoncalLoadLut(MoncalGammaText);
        // The correction now comes from the LUT, so the gamma values are set to 1; gain and offset
        // keep theirs.
        for (MoncalValue& v : MoncalGroups[MONCAL_GAMMA].channel)
            v.value = 1.0f;
        return;
    }
    // Checks the text, while the ramps are built from the numbers in MoncalGroups, which
    // MoncalSetGamma has already limited.
    if (!GammaNumber(MoncalGammaText)) Error(808, MoncalGammaText);
    MoncalApplyValues();
}

void MoncalPreInit() {
    Display* display = XGraphicsGetDisplay();
    if (!display) return;
    // The map must be read before MoncalLoadRamps replaces it. Once kept, it is not read again, so
    // a second call does not save the program's own ramps as the original.
    if (!saved.kept)
        saved.kept =
            x11shim::GammaLoad(display, DefaultScreen(display), &saved.r, &saved.g, &saved.b) &&
            !saved.r.empty();
    MoncalLoadRamps();
}

void MoncalInit() {
    const std::string path = std::string(BaseDirectory) + MoncalCIEFile;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) ErrorUnixFatal("%s", path.c_str());
    // A short table leaves its last points where the curve ends, never undefined.
    int n = 0;
    char word[64];
    // n counts complete pairs. A file of five numbers ends with n at 2, and the x already stored
    // for the third point is overwritten by the fill below.
    for (; n < MONCAL_CIE_POINTS; ++n) {
        if (std::fscanf(f, "%63s", word) != 1) break;
        MoncalCIEx[n] = static_cast<float>(std::atof(word));
        if (std::fscanf(f, "%63s", word) != 1) break;
        MoncalCIEy[n] = static_cast<float>(std::atof(word));
    }
    std::fclose(f);
    for (int i = n; i < MONCAL_CIE_POINTS; ++i) {
        // Repeats the last complete point, or 0 when the file had none.
        MoncalCIEx[i] = n > 0 ? MoncalCIEx[n - 1] : 0;
        MoncalCIEy[i] = n > 0 ? MoncalCIEy[n - 1] : 0;
    }
    if (!MoncalViewer && FrameWidth > 0 && FrameHeight > 0) {
        // Opening a viewer makes it current: the page that was current keeps its own (the
        // calibration page takes this one when it is entered).
        ViewingRecord* previous = ViewingGetCurrentViewer();
        int bytes = 0;
        void* buffer = previous ? ViewingGetCurrentBuffer(&bytes) : nullptr;
        MoncalViewer = ViewingOpen(FrameWidth, FrameHeight, 0);
        // Has to come before the previous viewer is restored, while the new one is still current.
        ViewingSetDisplayFunction(MoncalViewerFrame);
        if (previous) ViewingSetViewer(previous, buffer, bytes);
    }
    if (MoncalAvailableDevice == 0) MoncalMode = 1;
}

void MoncalUnInit() {
    Display* display = XGraphicsGetDisplay();
    if (!display || !saved.kept) return;
    // XSync sends the queued requests and waits until the server has handled them, so the map is
    // restored before the program goes on to close down.
    x11shim::GammaStore(display, DefaultScreen(display), saved.r, saved.g, saved.b);
    XSync(display, False);
}
