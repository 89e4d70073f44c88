// Difference setup files: a 104-byte header (magic 0xFBF2, float version 3.6) and a 1116-byte
// body of the settings, big-endian; tolerances as a fraction of the depth's maximum, softness
// and lift as a fraction of the channel limit. Older versions hold 8-bit levels. The file is
// replaced whole through a temporary name; a damaged or foreign file changes nothing.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "files/libraryproxy.h"
#include "frame/colordepth.h"
#include "keyer/difference.h"
#include "platform/byteorder.h"

using platform::GetBE16;
using platform::GetBE32;
using platform::GetBEFloat;
using platform::PutBE16;
using platform::PutBE32;
using platform::PutBEFloat;

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Writes the page's settings as depth-independent fractions and reads them back in the levels of
// the current depth, so a setup made at 8 bits works at 12. Saving builds the path, asks before
// overwriting, writes the file and then adds a proxy picture if the page has a matte. Loading
// reads the whole file into local storage, tests it in full, and only then converts, clamps and
// stores the values. If the page's buffers are bound, the tables and the matte are rebuilt from
// the new settings.
constexpr uint16_t MAGIC = 0xFBF2;
constexpr float VERSION = 3.6f;
constexpr size_t HEADER = 104, BODY = 1116;
constexpr int MSG_SAVING = 343, MSG_LOADING = 344;
constexpr int ERR_MAGIC = 500, ERR_VERSION = 501, ERR_DAMAGED = 505;
static_assert(HEADER + BODY == 1220, "the setup file's size");

// Body offsets.
constexpr size_t SPACE = 0, SWITCH = 4, TOLERANCE = 28, SOFTNESS = 52, GAIN = 76, LIFT = 84;

// Tolerance 51 at a maximum of 255 is stored as 0.2, which at 4095 loads as 819.
float Level(int level, int max) {
    return float(level) / float(max);
}

// Rounded half away from zero, so negative lifts come back as saved.
int Round(double v) {
    // The cast truncates toward zero, so the half must carry the sign: a lift that comes back as
    // -16.99999 gives -17, where adding 0.5 would give -16.
    return int(v < 0 ? v - 0.5 : v + 0.5);
}

// Keeps a loaded value inside its item's own range, which can differ between depths.
int Clamp(int v, const NumericRecord& r) {
    return std::max(r.minimum, std::min(v, r.maximum));
}

} // namespace

void DifferenceWriteSetup(const char* path) {
    const int lmt = ClrGetLmt();
    const int max = ClrGetBitPerChnl() == 8 ? 255 : 4095;
    // Zeroed first, so the header and body bytes that no field covers are written as zeros.
    unsigned char file[HEADER + BODY] = {};
    PutBE16(file, MAGIC);
    PutBEFloat(file + 4, VERSION);
    unsigned char* b = file + HEADER;
    PutBE32(b + SPACE, uint32_t(DifferenceSpace));
    for (int c = 0; c < 6; c++) {
        PutBE32(b + SWITCH + 4 * c, uint32_t(DifferenceSwitch[c] ? 1 : 0));
        PutBEFloat(b + TOLERANCE + 4 * c, Level(DifferenceTolerance[c].value, max));
        // Not capped at 1: a softness may be larger than the channel limit.
        PutBEFloat(b + SOFTNESS + 4 * c, float(double(DifferenceSoftness[c].value) / lmt));
    }
    for (int s = 0; s < 2; s++) {
        // Gain is stored as the plain integer; it doesn't depend on the depth, and a negative one
        // survives through its two's complement bits.
        PutBE32(b + GAIN + 4 * s, uint32_t(DifferenceGain[s].value));
        PutBEFloat(b + LIFT + 4 * s, float(double(DifferenceLift[s].value) / lmt));
    }
    // The result is an error code, 0 on success; it goes into errno for ErrorUnix to report.
    const int e = SaveFileWhole(path, file, sizeof file, LibraryPermissions);
    if (e) {
        errno = e;
        ErrorUnix("%s", path);
    }
    LibrarySetPermissions(path);
}

void DifferenceSaveSetup(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(DifferenceDirectory, DifferenceExtension, name, path);
    if (CheckFileExists(path) == 1 && !LibraryCheckOverwrite(path)) return;
    MessageDoing(MSG_SAVING, path);
    DifferenceWriteSetup(path);
    std::snprintf(DifferenceSetupName, sizeof DifferenceSetupName, "%s", name);
    // Without bound buffers there is no matte to make a proxy from, and the setup is saved alone.
    if (DifferenceBuf.matte) {
        DifferenceDrawView();
        LibrarySaveProxy(path, DifferenceBuf.matte);
    }
}

void DifferenceLoadSetup(const char* path) {
    std::snprintf(DifferenceSetupName, sizeof DifferenceSetupName, "Untitled");
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path);
    unsigned char file[HEADER + BODY];
    const size_t got = std::fread(file, 1, sizeof file, f);
    // Closed before the checks, because Error leaves by an exception and would skip a later close.
    std::fclose(f);
    // The magic is tested before the length, so a short foreign file or an empty one gives 500,
    // and 505 is kept for setups cut short.
    if (got < 2 || GetBE16(file) != MAGIC) Error(ERR_MAGIC, path);
    if (got < sizeof file) Error(ERR_DAMAGED, path);
    const double version = GetBEFloat(file + 4);
    if (!std::isfinite(version)) Error(ERR_DAMAGED, path);
    // Versions are compared with a margin of 0.0001: 3.7 is refused, while 3.59995 counts as
    // current.
    if (version > double(VERSION) && std::fabs(version - double(VERSION)) >= 0.0001)
        Error(ERR_VERSION, path);
    const bool current = std::fabs(version - double(VERSION)) < 0.0001;
    const unsigned char* b = file + HEADER;
    const int lmt = ClrGetLmt();
    const int max = ClrGetBitPerChnl() == 8 ? 255 : 4095;
    // Everything is read and checked before any setting changes.
    float tol[6], soft[6], lift[2];
    for (int c = 0; c < 6; c++) {
        tol[c] = GetBEFloat(b + TOLERANCE + 4 * c);
        soft[c] = GetBEFloat(b + SOFTNESS + 4 * c);
    }
    for (int s = 0; s < 2; s++)
        lift[s] = GetBEFloat(b + LIFT + 4 * s);
    // A NaN or infinity has to stop here, since converting one to int is undefined.
    for (float v : tol)
        if (!std::isfinite(v)) Error(ERR_DAMAGED, path);
    for (float v : soft)
        if (!std::isfinite(v)) Error(ERR_DAMAGED, path);
    for (float v : lift)
        if (!std::isfinite(v)) Error(ERR_DAMAGED, path);
    const int space = int(GetBE32(b + SPACE));
    // An unknown colour space value falls back to RGB.
    DifferenceSpace = space == DIFF_YUV ? DIFF_YUV : DIFF_RGB;
    for (int c = 0; c < 6; c++) {
        DifferenceSwitch[c] = GetBE32(b + SWITCH + 4 * c) ? 1 : 0;
        int t, w;
        if (current) {
            t = Round(double(tol[c] * float(max)));
            w = Round(double(soft[c]) * lmt);
        } else {
            // Older files hold 8-bit levels.
            const int level = std::max(0, std::min(int(tol[c]), 255));
            // Level 51 becomes 51 at 8 bits and 819 at 12.
            t = Round(double(float(level) / 255.0f) * max);
            w = Round(double(soft[c] / 255.0f) * lmt);
        }
        DifferenceTolerance[c].value = Clamp(t, DifferenceTolerance[c]);
        DifferenceSoftness[c].value = Clamp(w, DifferenceSoftness[c]);
    }
    for (int s = 0; s < 2; s++) {
        // Read the same way for old and current files, as gain has no depth unit.
        DifferenceGain[s].value = Clamp(int(int32_t(GetBE32(b + GAIN + 4 * s))), DifferenceGain[s]);
        const double l = current ? double(lift[s]) * lmt : double(lift[s] / 255.0f) * lmt;
        DifferenceLift[s].value = Clamp(Round(l), DifferenceLift[s]);
    }
    const char* name = Library_File[0] ? Library_File : path;
    const size_t n = std::min(std::strlen(name), sizeof DifferenceSetupName - 1);
    std::memcpy(DifferenceSetupName, name, n);
    DifferenceSetupName[n] = 0;
    // The tables must be rebuilt before the matte, which is looked up through them. Before the
    // page is entered only the settings change.
    if (DifferenceBuf.front && DifferenceBuf.difference) {
        DifferenceComputeImage();
        DifferenceBuildMatteTables();
        DifferenceBuildGainTable();
        DifferenceComputeMatte();
    }
}
