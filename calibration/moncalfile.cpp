// Monitor calibration files (see moncalfile.h).
#include "calibration/moncalfile.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "calibration/moncal.h"
#include "calibration/moncalpage.h"
#include "channel/token.h"
#include "display/pointer.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Turns the live calibration values into token text and back. The text writer and the word reader
// are two halves of one format, and both work directly on the shared gamma, gain and offset
// groups, the measured colours and the file temperature. Saving writes that text under a path
// built from the calibration directory and extension. Loading opens the same kind of path, reads
// the words into the live values, checks the device the file names, and only then has the values
// applied. The start-up load answers another device's file with an error, while the page's load
// shows a message and puts the old groups back.
const char* const Keywords[] = {"Device",
                                "Tonal transfer curves",
                                "Gamma",
                                "Gain",
                                "Offset",
                                "Red",
                                "Green",
                                "Blue",
                                "Color coordinates",
                                "White",
                                "x",
                                "y",
                                "Y",
                                "Temperature",
                                "End",
                                nullptr};
// These values are the positions in Keywords, so both lists must change together: "Gamma" is entry
// 2 and K_GAMMA is 2. An entry added to only one of them would send words to the wrong case in
// MoncalReadWords.
enum {
    K_DEVICE,
    K_TONAL,
    K_GAMMA,
    K_GAIN,
    K_OFFSET,
    K_RED,
    K_GREEN,
    K_BLUE,
    K_COLOR,
    K_WHITE,
    K_X,
    K_Y,
    K_BIGY,
    K_TEMPERATURE,
    K_END
};

// Used for both writing and reading, so the order here is the channel order in the file and in
// MoncalGroup.
const char* const ChannelNames[3] = {"Red", "Green", "Blue"};

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats one piece of at most 511 characters and adds it to out; anything longer is cut.
void Append(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// The channels must come as Red, Green, Blue, each name followed by its number. Values go straight
// into the live group, so with "Red 90 Green 91 Offset" the first two are already stored when the
// missing Blue returns 0.
int ReadGroup(FILE* f, MoncalGroup& group) {
    for (int c = 0; c < 3; ++c)
        if (!ChGetToken(f, ChannelNames[c]) || !ChGetFloat(f, &group.channel[c].value)) return 0;
    return 1;
}

// Same strict order as ReadGroup, for x, y and Y after a colour's name.
int ReadColour(FILE* f, float xyY[3]) {
    static const char* const names[3] = {"x", "y", "Y"};
    for (int i = 0; i < 3; ++i)
        if (!ChGetToken(f, names[i]) || !ChGetFloat(f, &xyY[i])) return 0;
    return 1;
}

// The device a file must name for the current device: its first word.
const char* DeviceWord() {
    return MoncalDevice == MONCAL_DTP92 ? "X-Rite" : MoncalDevice == MONCAL_BARCO ? "Barco" : "";
}

// With no device configured, a file from any device is accepted. Otherwise the comparison is
// exact, including case.
bool DeviceMatches(const char* word) {
    return MoncalDevice == MONCAL_NONE || std::strcmp(word, DeviceWord()) == 0;
}

// Fills path, which must hold LIBRARY_PATH_SIZE bytes, and hands over the open stream; the caller
// closes it.
FILE* OpenForReading(const char* name, char* path) {
    LibraryMakePath(MoncalDirectory, MoncalExtension, name, path);
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path);
    return f;
}

} // namespace

std::string MoncalFileText() {
    ChCNumbers cNumbers;
    std::string out;
    const std::time_t now = std::time(nullptr);
    Append(out, "MoncalFileVersion 1.0\n");
    Append(out, "CreationDate %s\n", std::ctime(&now)); // ctime ends its own line
    Append(out, "Device %s\n", MoncalDeviceNames[MoncalDevice]);
    Append(out, "Tonal transfer curves\n");
    static const char* const groups[3] = {"Gamma", "Gain", "Offset"};
    for (int g = 0; g < 3; ++g) {
        Append(out, "%s\n", groups[g]);
        for (int c = 0; c < 3; ++c)
            Append(out, "\t%s %.5f\n", ChannelNames[c], MoncalGroups[g].channel[c].value);
    }
    Append(out, "Color coordinates\n");
    static const char* const colours[4] = {"White", "Red", "Green", "Blue"};
    // Row k of the text takes its numbers from this index, so the order in the file does not
    // depend on the order of MoncalMeasured.
    static const int index[4] = {MONCAL_W, MONCAL_R, MONCAL_G, MONCAL_B};
    for (int k = 0; k < 4; ++k) {
        Append(out, "%s\n", colours[k]);
        const float* m = MoncalMeasured[index[k]];
        Append(out, "\t%s %g\n\t%s %g\n\t%s %g\n", "x", m[0], "y", m[1], "Y", m[2]);
    }
    // Zero stands for an unknown temperature. The reader turns the word "unknown" back into 0, so
    // the state survives a save and a load.
    if (std::fabs(MoncalFileTemperature) < 0.01f)
        Append(out, "%s unknown\n", "Temperature");
    else
        Append(out, "%s %g\n", "Temperature", MoncalFileTemperature);
    Append(out, "End\n");
    return out;
}

// Entries may come in any order, and both "End" and the end of the file finish with 1. The values
// are stored as they are read, so a caller that may have to reject the file must copy the old ones
// first.
int MoncalReadWords(FILE* f, char* device) {
    ChCNumbers cNumbers;
    ChTokenBegin(f);
    char word[CH_WORD_SIZE];
    for (;;) {
        if (ChGetString(f, word, sizeof word) != 1) return 1; // end of file
        switch (ChTokenParse(Keywords, word)) {
        case K_END:
            return 1;
        case K_DEVICE:
            if (ChGetString(f, word, sizeof word) != 1) return 0;
            // The buffer behind device must have at least 80 bytes. Of "X-Rite DTP92" only
            // "X-Rite" is kept; the second word goes round the loop and falls to the default case.
            std::snprintf(device, 80, "%s", word);
            break;
        case K_GAMMA:
            if (!ReadGroup(f, MoncalGroups[MONCAL_GAMMA])) return 0;
            break;
        case K_GAIN:
            if (!ReadGroup(f, MoncalGroups[MONCAL_GAIN])) return 0;
            break;
        case K_OFFSET:
            if (!ReadGroup(f, MoncalGroups[MONCAL_OFFSET])) return 0;
            break;
        // A colour name seen here is a measured primary, because ReadGroup has already consumed
        // the ones that belong to gamma, gain and offset.
        case K_RED:
            if (!ReadColour(f, MoncalMeasured[MONCAL_R])) return 0;
            break;
        case K_GREEN:
            if (!ReadColour(f, MoncalMeasured[MONCAL_G])) return 0;
            break;
        case K_BLUE:
            if (!ReadColour(f, MoncalMeasured[MONCAL_B])) return 0;
            break;
        case K_WHITE:
            if (!ReadColour(f, MoncalMeasured[MONCAL_W])) return 0;
            break;
        case K_TEMPERATURE:
            if (ChGetString(f, word, sizeof word) != 1) return 0;
            MoncalFileTemperature =
                std::isdigit(static_cast<unsigned char>(word[0])) ? float(std::atof(word)) : 0.0f;
            break;
        default:
            break; // words of no keyword: the date, the device's second word
        }
    }
}

void MoncalSaveFile(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MoncalDirectory, MoncalExtension, name, path);
    // A refusal leaves before the directory is made or anything is written.
    if (!LibraryCheckOverwrite(path)) return;
    MoncalMakeDirectory();
    const std::string text = MoncalFileText();
    if (const int e = SaveFileWhole(path, text.data(), text.size(), 0666)) {
        // The save returns its error code, which goes into errno for ErrorUnix to report.
        errno = e;
        ErrorUnix("%s", path);
    }
    LibrarySetPermissions(path);
    // Reached after a successful write, so the remembered name is that of a file that was saved.
    std::snprintf(MoncalFileName, sizeof MoncalFileName, "%s", name);
}

void MoncalRemoveFile(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MoncalDirectory, MoncalExtension, name, path);
    LibraryRemoveAll(path);
}

void MoncalLoadStartupFile(const char* name) {
    char path[LIBRARY_PATH_SIZE], device[80] = "";
    FILE* f = OpenForReading(name, path);
    const int ok = MoncalReadWords(f, device);
    // Closed before the checks, since Error leaves by throwing and would skip a later close.
    std::fclose(f);
    if (!ok || !DeviceMatches(device)) Error(805);
    if (MoncalDevice == MONCAL_BARCO) {
        MoncalTemperature.value = MoncalFileTemperature;
        if (!MoncalStartupWhitePoint()) Error(805);
        if (!MoncalCalibrated) std::printf("New temperature was loaded, calibration required.\n");
    }
    // Builds the ramps from the file's values: gamma 2.2 with gain 100 and offset 0 takes input
    // 128 to 186.
    MoncalApplyValues();
}

void MoncalLoadFile(const char* name) {
    MoncalGroup saved[3];
    // Copied before reading, because MoncalReadWords overwrites the live groups before the device
    // can be checked.
    std::memcpy(saved, MoncalGroups, sizeof saved);
    const char* slash = std::strrchr(name, '/');
    const std::string fileName = slash ? slash + 1 : name;
    char path[LIBRARY_PATH_SIZE], device[80] = "";
    FILE* f = OpenForReading(name, path);
    const int ok = MoncalReadWords(f, device);
    std::fclose(f);
    if (!ok) Error(805);
    if (!DeviceMatches(device)) {
        MessageDisplay(899, fileName.c_str());
        std::memcpy(MoncalGroups, saved, sizeof saved);
        MoncalApply();
        PointerWaitOff();
        PointerWaitOn();
        return;
    }
    if (MoncalDevice == MONCAL_BARCO) {
        MoncalTemperature.value = MoncalFileTemperature;
        MoncalSendTemperature();
        // In manual mode, 1, the message is skipped.
        if (!MoncalCalibrated && MoncalMode != 1) {
            MessageDisplay(895);
            PointerWaitOff();
            PointerWaitOn();
        }
    }
    MoncalApply();
}
