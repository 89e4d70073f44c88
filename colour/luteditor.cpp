// The LUT editor's engine (see luteditor.h for the conversion): tables, LUT files, the image
// page's input LUT, the preview and the sampling of codes.
#include "colour/luteditor.h"

#include "base/error.h"
#include "base/library.h"
#include "base/savefile.h"
#include "display/graphics.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/framesinit.h"
#include "imagefiles/imagemodule.h"
#include "imagefiles/imageops.h"
#include "imageio/imlut.h"
#include "ip/iponeimg.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// The editable values from which LutEditorBuildTables derives the tables. Code that writes them
// directly must rebuild afterwards.
LutEditorChannel LutEditorParams[3];
// Indexed by channel, then code. Saving and the default preview read these, whether they were
// computed or loaded.
uint16_t LutEditorTables[3][LUT_EDITOR_ENTRIES];
int LutEditorLink = 1;
int LutEditorChannelShown = 0;
// 1 while the tables come from a file and so need not match LutEditorParams; any rebuild clears
// it.
int LutEditorLoaded = 0;
// The last preview, RGB interleaved in 16-bit words whose top 10 bits are the code; empty until a
// read succeeds.
std::vector<uint16_t> LutEditorRaw;
int LutEditorRawWidth = 0, LutEditorRawHeight = 0;

namespace {

// A LUT file that cannot be written; the LUT file errors of the image module.
constexpr int ERR_LUT_WRITE = 437;
constexpr int ERR_LUT_OTHER = 653; // the image module's: a LUT file that cannot be used

// White stays at least one code above black, and black one below white, which also keeps each
// clamp's lower bound under its upper one. With black at 95, a white of 50 becomes 96.
float Clamped(int which, float v, const LutEditorChannel& c) {
    switch (which) {
    case 0:
        return std::clamp(v, c.black + 1, 1023.0f);
    case 1:
        return std::clamp(v, 0.0f, c.white - 1);
    case 2:
    case 3:
        return std::clamp(v, 0.01f, 10.0f);
    default:
        return std::clamp(v, 0.0f, 50.0f);
    }
}

// The selector numbers must match those in Clamped. Returning a reference lets the setter, the
// getter and the sampler share one mapping.
float& Field(LutEditorChannel& c, int which) {
    switch (which) {
    case 0:
        return c.white;
    case 1:
        return c.black;
    case 2:
        return c.filmGamma;
    case 3:
        return c.displayGamma;
    default:
        return c.softClip;
    }
}

// path must have room for LIBRARY_PATH_SIZE characters. Save, load and apply all build their paths
// here, so one name always means the same file.
char* LutPath(const char* name, char* path) {
    return LibraryMakePath(LutEditorDirectory(), GraphicsLutExtension(), name, path);
}

} // namespace

const char* LutEditorDirectory() {
    return GraphicsLutDirectory();
}

void LutEditorBuildTable(const LutEditorChannel& ch, int lmt, uint16_t* table) {
    // Black is held below white so that off stays under 1 and the division by 1 - off is defined.
    const double white = ch.white, black = std::min<double>(ch.black, white - 1);
    const double film = std::max(0.01, double(ch.filmGamma));
    const double display = std::max(0.01, double(ch.displayGamma));
    const double p = 0.002 / film * display / 1.7;
    const double off = std::pow(10.0, (black - white) * p);
    const double w = std::clamp(double(ch.softClip), 0.0, 50.0) / 100.0;
    for (int c = 0; c < LUT_EDITOR_ENTRIES; c++) {
        // Subtracting off and dividing by 1 - off pins the ends: code black gives 0 and code white
        // gives 1, whatever the gammas. They only bend the curve between.
        double u = (std::pow(10.0, (c - white) * p) - off) / (1 - off);
        // The knee runs from 1 - w to 1 + w, leaving the straight part at slope 1 and reaching 1
        // at slope 0. With w = 0.1, 0.9 stays 0.9, 1 becomes 1 - 0.01 / 0.4 = 0.975, and 1.1 or
        // more becomes 1.
        if (w > 0 && u > 1 - w) u = u >= 1 + w ? 1 : u - (u - 1 + w) * (u - 1 + w) / (4 * w);
        // Codes below black come out negative, and those above white exceed 1 when there is no
        // knee.
        const double out = std::clamp(u, 0.0, 1.0);
        table[c] = uint16_t(std::lround(out * lmt));
    }
}

void LutEditorBuildTables() {
    // Entries are scaled to the depth in force now, so a change of depth calls for a rebuild.
    const int lmt = ClrGetLmt();
    for (int k = 0; k < 3; k++)
        LutEditorBuildTable(LutEditorParams[k], lmt, LutEditorTables[k]);
    LutEditorLoaded = 0;
}

void LutEditorSetValue(int which, float value) {
    which = std::clamp(which, 0, 4);
    const int shown = std::clamp(LutEditorChannelShown, 0, 2);
    // Each channel is clamped against its own black and white, so linked channels can still end up
    // different: a white of 100 gives 100 where black is 95, but 201 where it is 200.
    for (int k = 0; k < 3; k++)
        if (LutEditorLink || k == shown)
            Field(LutEditorParams[k], which) = Clamped(which, value, LutEditorParams[k]);
    LutEditorBuildTables();
}

float LutEditorGetValue(int which) {
    // Reads the shown channel even when linked; the others may differ after clamping.
    return Field(LutEditorParams[std::clamp(LutEditorChannelShown, 0, 2)], std::clamp(which, 0, 4));
}

// Restores the defaults declared in LutEditorChannel; the link and the shown channel are kept.
void LutEditorReset() {
    for (LutEditorChannel& c : LutEditorParams)
        c = LutEditorChannel{};
    LutEditorBuildTables();
}

// One value per line after the header, a whole channel at a time rather than interleaved.
std::vector<char> LutEditorFileText(const uint16_t tables[3][LUT_EDITOR_ENTRIES]) {
    std::string text = "LUT: 3 " + std::to_string(LUT_EDITOR_ENTRIES) + "\n";
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < LUT_EDITOR_ENTRIES; c++)
            text += std::to_string(tables[k][c]) + "\n";
    return {text.begin(), text.end()};
}

int LutEditorSave(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LutPath(name, path);
    // A refused overwrite returns 0 with nothing written, which LutEditorApply takes as a cancel.
    if (access(path, F_OK) == 0 && !LibraryCheckOverwrite(path)) return 0;
    // The tables are written, not the parameters, so a loaded LUT is saved as it was loaded.
    const std::vector<char> text = LutEditorFileText(LutEditorTables);
    if (const int e = SaveFileWhole(path, text.data(), text.size(), LibraryPermissions))
        Error(ERR_LUT_WRITE, path, std::strerror(e));
    LibrarySetPermissionsQuiet(path);
    // The hook is optional and runs after the write, so the listing includes the new file.
    if (LibraryHooks.scanFiles) LibraryHooks.scanFiles(LutEditorDirectory(), GraphicsLutExtension());
    return 1;
}

void LutEditorLoad(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LutPath(name, path);
    IMLutSet* set = ImageLutRead(path);
    // Frees the set on every way out, including when Error throws.
    struct Freed {
        IMLutSet** set;
        ~Freed() { IMLutFree(set); }
    } freed{&set};
    // Two tables name no channels; an empty table nothing at all.
    if (!set || set->channels < 1 || set->channels == 2 || set->entries < 1)
        Error(ERR_LUT_OTHER, path);
    const int lmt = ClrGetLmt();
    for (int k = 0; k < 3; k++) {
        // A single-channel LUT serves all three channels.
        const uint16_t* from = set->tables[set->channels == 1 ? 0 : k];
        for (int c = 0; c < LUT_EDITOR_ENTRIES; c++) {
            // Scales the code to the file's length without interpolation: a file with half as many
            // entries has each one used twice, one with twice as many gives every second.
            const long i = long(c) * set->entries / LUT_EDITOR_ENTRIES;
            // Values above the current limit are cut to it, not rescaled.
            LutEditorTables[k][c] = uint16_t(std::min<int>(from[i], lmt));
        }
    }
    // The parameters keep their old values, so the next edit rebuilds from them and replaces the
    // loaded tables.
    LutEditorLoaded = 1;
}

int LutEditorApply(const char* name) {
    if (!LutEditorSave(name)) return 0;
    // The image page reads its LUTs from the same configured directory: the bare name.
    char path[LIBRARY_PATH_SIZE];
    // The name is taken back from the built path, so it matches the file just saved: directory and
    // extension are stripped, leaving "warm" from "dir/warm.ext".
    LutPath(name, path);
    const char* slash = std::strrchr(path, '/');
    std::string bare = slash ? slash + 1 : path;
    const std::string dot = std::string(".") + GraphicsLutExtension();
    if (bare.size() > dot.size() && bare.compare(bare.size() - dot.size(), dot.size(), dot) == 0)
        bare.resize(bare.size() - dot.size());
    ImageInLUTLoad(bare.c_str());
    InLutTitle();
    UseInLut = 1;
    UseInLutSet();
    return 1;
}

void LutEditorReadPreview(const char* path) {
    const int w = FrameWidth, h = FrameHeight;
    std::vector<uint16_t> raw(size_t(w) * size_t(h) * 3);
    // The file fitted into the frame, read raw; whatever happens, the image page's settings, its
    // file name and the library's input LUT are as they were.
    struct Restore {
        // The initialisers copy the settings when restore is created, so it must be declared
        // before the assignments below it.
        int operation = ImportOperation;
        std::string file = ImageFileName;
        ~Restore() {
            ImportOperation = operation;
            std::snprintf(ImageFileName, sizeof ImageFileName, "%s", file.c_str());
            if (UseInLut)
                UseInLutSet();
            else
                IM_Read_LUT(nullptr);
        }
    } restore;
    ImportOperation = 1;
    // With the input LUT off, the samples keep the file's own codes, which the editor's tables
    // expect.
    IM_Read_LUT(nullptr);
    IMImageRecord image;
    image.colour = raw.data();
    image.alpha = nullptr;
    image.width = int16_t(w);
    image.height = int16_t(h);
    image.channels = IM_CHAN_RGB;
    image.frameBits = 12;
    std::memset(raw.data(), 0, raw.size() * sizeof raw[0]);
    ImageLoadRGB(path, &image);
    // Swapped in only after a successful load; if loading throws, the previous preview and its
    // size remain.
    LutEditorRaw.swap(raw);
    LutEditorRawWidth = w;
    LutEditorRawHeight = h;
}

void LutEditorShowPreview(void* dst, const uint16_t* const tables[3]) {
    // A preview read at another frame size is not shown, because dst is laid out for the current
    // one.
    if (LutEditorRaw.empty() || LutEditorRawWidth != FrameWidth ||
        LutEditorRawHeight != FrameHeight)
        return;
    FrameHeader src, out;
    FrameHeaderInit(&src, LutEditorRaw.data(), CLR_FMT_RGB, 12, LutEditorRawWidth,
                    LutEditorRawHeight);
    // The source is always 12-bit, while the output follows the program's depth, the scale the
    // tables were built for.
    FrameHeaderInit(&out, dst, CLR_FMT_RGB, ClrGetBitPerChnl(), LutEditorRawWidth,
                    LutEditorRawHeight);
    const IpLut lut = {{tables ? tables[0] : LutEditorTables[0],
                        tables ? tables[1] : LutEditorTables[1],
                        tables ? tables[2] : LutEditorTables[2], nullptr}};
    IP_Apply_LUT(&src, &out, &lut, 1);
}

int LutEditorAverageCodes(int x1, int y1, int x2, int y2, double codes[3]) {
    // Corners may come in any order and are inclusive. The box is clipped to the image, and if
    // nothing is left codes stays untouched.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, LutEditorRawWidth - 1);
    y2 = std::min(y2, LutEditorRawHeight - 1);
    if (LutEditorRaw.empty() || x1 > x2 || y1 > y2) return 0;
    double sum[3] = {0, 0, 0};
    for (int y = y1; y <= y2; y++) {
        const uint16_t* p = LutEditorRaw.data() + (size_t(y) * LutEditorRawWidth + x1) * 3;
        for (int x = x1; x <= x2; x++, p += 3)
            for (int k = 0; k < 3; k++)
                sum[k] += p[k] >> 6;
    }
    const double n = double(x2 - x1 + 1) * double(y2 - y1 + 1);
    for (int k = 0; k < 3; k++)
        codes[k] = sum[k] / n;
    return 1;
}

void LutEditorSample(int white, int x1, int y1, int x2, int y2) {
    double codes[3];
    if (!LutEditorAverageCodes(x1, y1, x2, y2, codes)) return;
    const int which = white ? 0 : 1;
    const double mean = (codes[0] + codes[1] + codes[2]) / 3;
    for (int k = 0; k < 3; k++) {
        // Linked, codes of 600, 630 and 660 set 630 everywhere; unlinked, each channel takes its
        // own average, not just the shown one.
        const float v = float(std::round(LutEditorLink ? mean : codes[k]));
        Field(LutEditorParams[k], which) = Clamped(which, v, LutEditorParams[k]);
    }
    LutEditorBuildTables();
}
