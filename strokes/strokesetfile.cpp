// Paint set files: a header line (magic 64500, version 3.5), then either the five sets, each a
// "set n" line and a settings block, or one block of the current settings. A block is the word
// "raster", 38 lines of a token and its value, and the word "geometry". Reading fills copies of
// the set records and puts them in place only when the whole file was read, so a file refused
// half-way leaves the sets as they were; writing replaces the file whole.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "channel/token.h"
#include "paint/paintbrush.h"
#include "paint/paintconfig.h"
#include "paint/paintsettings.h"
#include "paint/paintstate.h"
#include "strokes/strokelibfiles.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// Full path of the set file last named for a load or save. SetPath fills it before the file is
// opened or written, so it also changes when that load or save then fails.
char PaintSetName[LIBRARY_PATH_SIZE];

namespace {

constexpr int kMsgSetFileLoad = 130, kMsgSetFileSave = 139, kMsgSetIgnored = 159,
              kMsgSaveFailed = 160;
// kErrSetFileName serves two cases: a set name that SetPath refuses, and a quoted name inside a
// file that is not a bare library name.
constexpr int kErrSetFileMagic = 404, kErrSetFileVersion = 405, kErrSetFileName = 389,
              kErrWord = 391, kErrLongName = 392;

// How a line's value is spelt, bounded and stored. The SKIP kinds have no place in a record:
// writing takes their value from the page's globals, and reading consumes the value and drops it
// so that the next word read is a token again. COLOUR_SOURCE is written like SOURCE but read by
// its own words, and BRUSH_TYPE is written like NUMBER but bounded by the brush count.
enum Kind {
    NUMBER,
    SOURCE,
    COLOUR_SOURCE,
    BRUSH_TYPE,
    MEDIUM,
    WORD_HLS,
    ON_OFF,
    NAME,
    YUV,
    SKIP_NUMBER,
    SKIP_SOURCE,
    SKIP_NAME
};

// The 38 lines of a block in their order, with where each value lives in a record.
struct Line {
    const char* token;
    Kind kind;
    // Where an int value lives; null for the NAME and SKIP kinds, so the kind must be checked
    // before this is used.
    int PaintContext::*field;
    // Where a NAME line's text lives; null for every other kind.
    char (PaintContext::*name)[PAINT_NAME_SIZE];
    // Bounds for a NUMBER line. It is a pointer, so reading clamps to the minimum and maximum in
    // force at that moment, not to those at startup.
    PaintNumeric* limits;
};

// The order here is the order of writing. Reading looks a line up by its token, so a file may hold
// the lines in another order, leave some out or repeat one: "fill_channel_u on" followed by
// "fill_channel_u off" ends as off. A new row needs a kind that matches the pointers it fills in.
const Line kLines[] = {
    {"brush_size", NUMBER, &PaintContext::brush_size, nullptr, &BrushSizeNumeric},
    {"brush_rate", NUMBER, &PaintContext::brush_rate, nullptr, &BrushRateNumeric},
    {"brush_pressure", NUMBER, &PaintContext::brush_pressure, nullptr, &BrushPressureNumeric},
    {"brush_noise", SKIP_NUMBER, nullptr, nullptr, nullptr},
    {"brush_jitter", NUMBER, &PaintContext::brush_jitter, nullptr, &BrushJitterNumeric},
    {"brush_direction", NUMBER, &PaintContext::brush_direction, nullptr, &BrushDirectionNumeric},
    {"brush_roll", NUMBER, &PaintContext::brush_roll, nullptr, &BrushRollNumeric},
    {"brush_colour", NUMBER, &PaintContext::brush_colour, nullptr, &BrushColorNumeric},
    {"brush_size_source", SOURCE, &PaintContext::brush_size_source, nullptr, nullptr},
    {"brush_rate_source", SOURCE, &PaintContext::brush_rate_source, nullptr, nullptr},
    {"brush_pressure_source", SOURCE, &PaintContext::brush_pressure_source, nullptr, nullptr},
    {"brush_noise_source", SKIP_SOURCE, nullptr, nullptr, nullptr},
    {"brush_jitter_source", SOURCE, &PaintContext::brush_jitter_source, nullptr, nullptr},
    {"brush_direction_source", SOURCE, &PaintContext::brush_direction_source, nullptr, nullptr},
    {"brush_roll_source", SOURCE, &PaintContext::brush_roll_source, nullptr, nullptr},
    {"brush_colour_source", COLOUR_SOURCE, &PaintContext::brush_colour_source, nullptr, nullptr},
    {"brush_type", BRUSH_TYPE, &PaintContext::brush_type, nullptr, nullptr},
    {"medium", MEDIUM, &PaintContext::medium, nullptr, nullptr},
    {"wash_shade_type", WORD_HLS, &PaintContext::wash_shade_type, nullptr, nullptr},
    {"filter", ON_OFF, &PaintContext::filter, nullptr, nullptr},
    {"filter_name", NAME, nullptr, &PaintContext::filter_name, nullptr},
    {"correct_front_name", NAME, nullptr, &PaintContext::correct_front_name, nullptr},
    {"correct_back_name", NAME, nullptr, &PaintContext::correct_back_name, nullptr},
    {"correct_save_name", NAME, nullptr, &PaintContext::correct_save_name, nullptr},
    {"correct_target_name", NAME, nullptr, &PaintContext::correct_target_name, nullptr},
    {"correct_mask_name", NAME, nullptr, &PaintContext::correct_mask_name, nullptr},
    {"correct_save_mask_name", NAME, nullptr, &PaintContext::correct_save_mask_name, nullptr},
    {"keyer_source", SKIP_SOURCE, nullptr, nullptr, nullptr},
    {"keyer_name", SKIP_NAME, nullptr, nullptr, nullptr},
    {"fill_colour_space", YUV, &PaintContext::fill_colour_space, nullptr, nullptr},
    {"fill_channel_r", ON_OFF, &PaintContext::fill_channel_r, nullptr, nullptr},
    {"fill_channel_g", ON_OFF, &PaintContext::fill_channel_g, nullptr, nullptr},
    {"fill_channel_b", ON_OFF, &PaintContext::fill_channel_b, nullptr, nullptr},
    {"fill_channel_y", ON_OFF, &PaintContext::fill_channel_y, nullptr, nullptr},
    {"fill_channel_u", ON_OFF, &PaintContext::fill_channel_u, nullptr, nullptr},
    {"fill_channel_v", ON_OFF, &PaintContext::fill_channel_v, nullptr, nullptr},
    {"fill_range", NUMBER, &PaintContext::fill_range, nullptr, &FillRangeNumeric},
    {"fill_softness", NUMBER, &PaintContext::fill_softness, nullptr, &FillSoftnessNumeric},
};
static_assert(sizeof kLines / sizeof kLines[0] == 38, "a settings block has 38 lines");

// A value without a word is written as "off", so each source line in the file has a value after
// its token.
const char* SourceName(int v) {
    const char* w = PaintSourceWord(v);
    return w ? w : "off";
}

// A word that names none of the eight sources, such as "sideways", gives 0, which is off.
int SourceValue(const char* word) {
    for (int v = 0; v < 8; v++)
        if (std::strcmp(word, PaintSourceWord(v)) == 0) return v;
    return 0;
}

// Words other than the first three give the target, so "constant" is accepted here and is written
// back as "target".
int ColourSourceValue(const char* word) {
    if (!std::strcmp(word, "front")) return PAINT_SOURCE_FRONT;
    if (!std::strcmp(word, "back")) return PAINT_SOURCE_BACK;
    if (!std::strcmp(word, "save")) return PAINT_SOURCE_SAVE;
    return PAINT_SOURCE_TARGET;
}

// Reads words from the file, one kept back when a number turned out to be a word.
struct SetFileReader {
    FILE* file;
    const char* path;
    // The word Number could not use; it means something only while holding is true.
    // PaintGetFilename reads the stream directly and knows nothing of it, which works because a
    // name is read only just after Word has handed out its token, when nothing is held.
    std::string held;
    bool holding = false;

    // The next word, or false at the end of the file. A word of 200 characters or more is
    // refused.
    bool Word(std::string* word) {
        if (holding) {
            holding = false;
            *word = held;
            return true;
        }
        // The character read here stays in c and becomes the first one of the word, hence the do
        // loop below. The white space that ends a word is consumed with it.
        int c;
        while ((c = std::getc(file)) != EOF && std::isspace(c)) {
        }
        if (c == EOF) return false;
        word->clear();
        do {
            // Checked before the character is added, so 199 characters pass and the 200th raises
            // the error.
            if (word->size() >= SET_WORD_SIZE - 1) Error(kErrWord, path, SET_WORD_SIZE - 1);
            word->push_back(char(c));
        } while ((c = std::getc(file)) != EOF && !std::isspace(c));
        return true;
    }
    // A number: false at the end of the file, or when the next word is not a number (kept
    // back, to be read as a token).
    bool Number(int* value) {
        std::string w;
        if (!Word(&w)) return false;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // make a good number look bad.
        errno = 0;
        const long v = std::strtol(w.c_str(), &end, 10);
        // The whole word must be a number that fits a long. "12x" is kept back like any other
        // word; a number that fits a long but not an int is clamped instead.
        if (end == w.c_str() || *end || errno) {
            // Keeping the word back lets a line that lacks its number cost only itself: in
            // "brush_size medium smear" the size is left alone and "medium" is then read as the
            // next token.
            held = w, holding = true;
            return false;
        }
        *value = int(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, v)));
        return true;
    }
};

// strncpy leaves no terminator when the source fills the space, so the last byte is set by hand.
void CopySetFileName(char* to, const char* from) {
    std::strncpy(to, from, PAINT_NAME_SIZE - 1);
    to[PAINT_NAME_SIZE - 1] = 0;
}

// Writes one block from the record c, except the SKIP lines, whose values come from the globals
// for noise and keyer. Each line has to be spelt so that PaintReadSet takes it back to the same
// value, or a file read and saved again would differ.
void WriteBlock(FILE* f, const PaintContext& c) {
    std::fprintf(f, "%s\n\n", "raster");
    for (const Line& l : kLines) {
        switch (l.kind) {
        case NUMBER:
        case BRUSH_TYPE:
            std::fprintf(f, "%s %d\n", l.token, c.*l.field);
            break;
        case SKIP_NUMBER:
            std::fprintf(f, "%s %d\n", l.token, BrushNoiseNumeric.value);
            break;
        case SOURCE:
        case COLOUR_SOURCE:
            std::fprintf(f, "%s %s\n", l.token, SourceName(c.*l.field));
            break;
        case SKIP_SOURCE:
            // Only two lines have this kind, so the token alone decides between the key source and
            // the noise source.
            std::fprintf(f, "%s %s\n", l.token,
                         SourceName(std::strcmp(l.token, "keyer_source") == 0 ? paintKeySource
                                                                              : BrushNoiseSource));
            break;
        case MEDIUM: {
            const char* w = PaintMediumWord(c.*l.field);
            std::fprintf(f, "%s %s\n", l.token, w ? w : "solid");
            break;
        }
        case WORD_HLS:
            std::fprintf(f, "%s %s\n", l.token, c.*l.field == 1 ? "hls" : "yuv");
            break;
        case ON_OFF:
            std::fprintf(f, "%s %s\n", l.token, c.*l.field == 1 ? "on" : "off");
            break;
        case YUV:
            std::fprintf(f, "%s %s\n", l.token, c.*l.field == 1 ? "yuv" : "rgb");
            break;
        case NAME:
            // The quotes let a name hold spaces, and let an empty name be written as '' and read
            // back as empty.
            std::fprintf(f, "%s '%s'\n", l.token, c.*l.name);
            break;
        case SKIP_NAME:
            std::fprintf(f, "%s '%s'\n", l.token, paintKeyName);
            break;
        }
    }
    std::fprintf(f, "%s\n\n", "geometry");
}

// Checks the name before any path is made from it, then builds the path in the caller's buffer,
// which must hold LIBRARY_PATH_SIZE characters, and returns that same buffer.
const char* SetPath(const char* name, char* path) {
    if (!PaintLibraryNameSafe(name)) Error(kErrSetFileName, name ? name : "");
    LibraryMakePath(SetDirectory, SetExtension, name, path);
    std::memcpy(PaintSetName, path, std::strlen(path) + 1);
    return path;
}

// The whole text of a set file as the writer makes it.
std::string SetText(void (*write)(FILE*)) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) ErrorUnix("set file text");
    {
        // Holds number formatting to the C locale while the text is written; under a comma-decimal
        // locale the header would otherwise read "3,5".
        ChCNumbers c;
        std::fprintf(f, "%d %g\n", SET_FILE_MAGIC, double(3.5f));
        write(f);
    }
    // The stream must be closed before text and size are used, as they are only brought up to date
    // by a flush or close. The buffer then belongs to this function, which frees it after copying.
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

} // namespace

// Skips to the next quote and returns what stands between it and the following one; the end of the
// file also closes a name already begun. Returns null when no opening quote is left. The result
// lies in a static buffer that the next call overwrites, so callers copy it at once.
const char* PaintGetFilename(FILE* file, const char* path) {
    static char name[PAINT_NAME_SIZE];
    int c;
    while ((c = std::getc(file)) != EOF && c != '\'') {
    }
    if (c == EOF) return nullptr;
    size_t n = 0;
    while ((c = std::getc(file)) != EOF && c != '\'') {
        if (n >= sizeof name - 1) Error(kErrLongName, path, int(sizeof name - 1));
        name[n++] = char(c);
    }
    name[n] = 0;
    return name;
}

// Expects the stream just past the header. Lines before any "set" go to the current set, which is
// how a file of the current settings changes that set alone. Errors leave by a throw, before the
// copy at the end.
void PaintReadSet(FILE* file, const char* path) {
    PaintContext records[PAINT_SET_COUNT];
    std::memcpy(records, gPaintContext, sizeof records);
    PaintContext discarded; // the block of a set number outside 1..5
    const int current = PaintSet >= 1 && PaintSet <= PAINT_SET_COUNT ? PaintSet : 1;
    PaintContext* target = &records[current - 1];
    // Starts the record from the page's settings, so a line missing from the file keeps what the
    // page shows. The same is done at each "set n"; a set the file never names keeps its stored
    // record, unless it is the current one.
    PaintGetContext(target);
    SetFileReader r{file, path, {}, false};
    std::string word;
    ChCNumbers c;
    while (r.Word(&word)) {
        if (word == "raster" || word == "geometry") continue;
        if (word == "set") {
            int n = 0;
            // A "set" without a number leaves the target as it was, and the word after it is read
            // as a token.
            if (!r.Number(&n)) continue;
            if (n < 1 || n > PAINT_SET_COUNT) {
                MessageDisplay(kMsgSetIgnored, n, path);
                // The block still has to be read to reach the sets after it, so its values go into
                // a record that is thrown away.
                target = &discarded;
            } else {
                target = &records[n - 1];
            }
            PaintGetContext(target);
            continue;
        }
        const Line* line = nullptr;
        for (const Line& l : kLines)
            if (word == l.token) line = &l;
        if (!line) {
            // Only this word is skipped. Its value is then looked up as a token too, so "opacity
            // 50" reports both words.
            std::fprintf(stderr, "ReadSet: Unknown token '%s'\n", word.c_str());
            continue;
        }
        int v = 0;
        std::string value;
        switch (line->kind) {
        case NUMBER:
            if (r.Number(&v))
                target->*line->field =
                    std::max(line->limits->minimum, std::min(line->limits->maximum, v));
            break;
        case SKIP_NUMBER:
            // The result does not matter: a number is used up, and a word is kept back as the next
            // token.
            r.Number(&v);
            break;
        case BRUSH_TYPE:
            if (r.Number(&v)) {
                // The upper bound comes first so that the result is 0 even with no brushes. With
                // 12 brushes, 99 becomes 11 and -3 becomes 0.
                if (v >= BrushItemCount) v = BrushItemCount - 1;
                target->*line->field = std::max(v, 0);
            }
            break;
        case SOURCE:
        case SKIP_SOURCE:
        case COLOUR_SOURCE:
        case MEDIUM:
        case WORD_HLS:
        case ON_OFF:
        case YUV:
            if (!r.Word(&value)) break;
            if (line->kind == SOURCE) target->*line->field = SourceValue(value.c_str());
            if (line->kind == COLOUR_SOURCE) {
                target->*line->field = ColourSourceValue(value.c_str());
                PaintSetBrushColourUISource(target->*line->field);
            }
            if (line->kind == MEDIUM)
                target->*line->field = std::max(0, PaintMediumFromWord(value.c_str()));
            if (line->kind == WORD_HLS) target->*line->field = value == "hls";
            if (line->kind == ON_OFF) target->*line->field = value == "on";
            if (line->kind == YUV) target->*line->field = value == "yuv";
            break;
        case NAME:
        case SKIP_NAME: {
            const char* name = PaintGetFilename(file, path);
            // With no name left in the file the field keeps its value.
            if (!name) break;
            // The names are used later as file names of other libraries: keep them there. An
            // empty name is no name (a set saved with no correction or key chosen).
            if (*name && !PaintLibraryBareName(name)) Error(kErrSetFileName, path);
            if (line->kind == NAME) CopySetFileName(target->*line->name, name);
            break;
        }
        }
    }
    // The one place where the stored sets change; each refusal above leaves before it.
    std::memcpy(gPaintContext, records, sizeof records);
}

// Takes the settings from the page, not from a stored set, so PaintWriteSet must put a set on the
// page before calling this.
void PaintWriteCurrentSet(FILE* file) {
    PaintContext c;
    PaintGetContext(&c);
    WriteBlock(file, c);
}

// While the sets are edited the settings on the page belong to the current set, so they are
// stored into it first; otherwise the file holds the sets as stored. Either way the page keeps
// the settings it had: saving never takes back a change the operator made.
void PaintWriteSet(FILE* file) {
    const int current = PaintSet >= 1 && PaintSet <= PAINT_SET_COUNT ? PaintSet : 1;
    if (PaintSetEditFlag) PaintGetContext(&gPaintContext[current - 1]);
    // Kept because the loop shows each set on the page in turn in order to write it; the last call
    // puts these settings back. With 75 on the page and 20 stored in set 1, the file gets 75 for
    // that set while editing and 20 otherwise, and the page ends at 75 both times.
    PaintContext shown;
    PaintGetContext(&shown);
    PaintContextChanges changes;
    for (int n = 1; n <= PAINT_SET_COUNT; n++) {
        PaintUpdateContext(&gPaintContext[n - 1], &changes);
        std::fprintf(file, "%s %d\n", "set", n);
        PaintWriteCurrentSet(file);
    }
    PaintUpdateContext(&shown, &changes);
}

// Checks the header, reads the sets, then has the page take up the current one. The file is closed
// on each way out before an error is raised or passed on.
void PaintLoadSet(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    SetPath(name, path);
    MessageDoing(kMsgSetFileLoad, path);
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path);
    int magic = 0;
    float version = 0;
    int got;
    {
        ChCNumbers c;
        got = std::fscanf(f, "%d %g", &magic, &version);
    }
    // An empty file gives a count below 1 and is refused here as having the wrong magic.
    if (got < 1 || magic != SET_FILE_MAGIC) {
        std::fclose(f);
        Error(kErrSetFileMagic, path);
    }
    // The tolerance lets 3.5001 through but not 3.6; lower versions pass. Written as a negated
    // comparison, the test also refuses a version that is not a number.
    if (got < 2 || !(version - 0.0001f <= 3.5f)) {
        std::fclose(f);
        Error(kErrSetFileVersion, path);
    }
    try {
        PaintReadSet(f, path);
    } catch (const ErrorJump&) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    // The edit flag is down only while PaintChangeSetting runs and then gets its former value.
    // OldPaintSet is 0, which is no set's number, for the same call.
    const int edit = PaintSetEditFlag;
    PaintSetEditFlag = 0;
    OldPaintSet = 0;
    PaintChangeSetting();
    PaintSetEditFlag = edit;
}

// A failed save only shows a message and returns, whereas PaintSaveCurrentSet raises an error. The
// previous file survives in both cases.
void PaintSaveSet(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    SetPath(name, path);
    MessageDoing(kMsgSetFileSave, path);
    const std::string text = SetText(PaintWriteSet);
    PaintLibraryMakeDirectory(path);
    // Permissions are set only once the file has been written; failure of either step gives the
    // same message.
    if (SaveFileWhole(path, text.data(), text.size(), LibraryPermissions) != 0 ||
        LibrarySetPermissionsQuiet(path))
        MessageDisplay(kMsgSaveFailed, path);
}

void PaintSaveCurrentSet(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    SetPath(name, path);
    MessageDoing(kMsgSetFileSave, path);
    const std::string text = SetText(PaintWriteCurrentSet);
    PaintLibraryMakeDirectory(path);
    if (int code = SaveFileWhole(path, text.data(), text.size(), LibraryPermissions))
        ErrorUnixCode(0, code, "%s", path);
    LibrarySetPermissions(path);
}
