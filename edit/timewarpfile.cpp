// Timewarp setup files in the token text format, the "Timewarp" configuration keyword, and
// saving under a clip's unique id for the timewarp clips. A file that does not read to its
// "End" is refused as a whole: the page's values and curves are put back as they were.
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "edit/timewarp.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

// Writes the page's field mode, frame count, trail flag and channel tree as named entries and
// reads them back into the same globals. Saving by name builds a path from the directory and
// extension set here, settles the overwrite question, then hands over to TimewarpSaveFile. Loading
// by name ends in TimewarpLoadFile, which takes a Snapshot, lets ReadTimewarpBody change the live
// page entry by entry, and calls Restore if the reading fails or throws. The snapshot must
// therefore exist before the first entry is read.
char TimewarpDirectory[1024] = "", TimewarpExtension[20] = "timewarp";

namespace {

char LastSaved[LIBRARY_PATH_SIZE] = "None";

void Keyword() {
    // An empty value, or one that does not fit, keeps the current setting whole instead of being
    // cut short. The extension has 20 bytes, so 19 characters are taken and 20 are refused.
    auto set = [](char* to, size_t size, const char* value) {
        if (value && value[0] && std::strlen(value) < size) std::snprintf(to, size, "%s", value);
    };
    set(TimewarpDirectory, sizeof TimewarpDirectory, EvalChar[1]);
    set(TimewarpExtension, sizeof TimewarpExtension, EvalChar[2]);
}

const FlexCommand kTimewarpCommands[] = {{"Timewarp", 2, 0, Keyword}, {"", 0, 0, nullptr}};

bool FileExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

void WriteTimewarp(FILE* f) {
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    ChPutStringToken(f, "TimewarpFileVersion", "1.0");
    time_t now = time(nullptr);
    // ctime_r needs room for at least 26 bytes, and its text already ends in a newline.
    char date[64];
    ctime_r(&now, date);
    ChPutStringToken(f, "CreationDate", date);
    ChPutIntToken(f, "Fields", TimewarpFieldMode);
    ChPutIntToken(f, "Frames", TimewarpFrames.value);
    ChPutBooleanToken(f, "Trail", TimewarpSpreadAnim);
    ChPutString(f, "Animation");
    ChPutCR(f);
    ChSetIndentOffset(1);
    ChSaveGroupAscii(f, TimewarpChannels);
    ChSetIndentOffset(0);
    ChSetIndentLevel(0);
    ChPutString(f, "End");
    ChPutCR(f);
}

// The page's values a load changes, put back when the file is refused.
struct Snapshot {
    int fields = TimewarpFieldMode, frames = TimewarpFrames.value, frameMax = TimewarpFrame.maximum,
        trail = TimewarpSpreadAnim;
    // Owned by the snapshot, which disposes it whether or not it was needed.
    Channel* tree = ChCopy(TimewarpChannels);
    void Restore() const {
        TimewarpFieldMode = fields;
        TimewarpFrames.value = frames;
        TimewarpFrame.maximum = frameMax;
        TimewarpSpreadAnim = trail;
        // Fills the existing tree instead of replacing it, so the TimewarpChannels pointer itself
        // does not change.
        if (tree) ChCopyInnars(tree, TimewarpChannels);
        TimewarpSetCurrentFrame(1);
    }
    ~Snapshot() { ChDispose(&tree); }
};

bool ReadTimewarpBody(FILE* f) {
    float version;
    ChTokenBegin(f);
    if (!ChGetFloatToken(f, "TimewarpFileVersion", &version)) return false;
    ChGetLine(f);
    ChGetLine(f);
    // The page is changed only from here on, once the version entry has been read.
    TimewarpResetEditor();
    TimewarpRedrawPending = 1;
    char word[CH_PARSE_SIZE];
    // Entries may come in any order, and a word that matches none of them is passed over.
    for (;;) {
        if (!ChGetString(f, word)) return false; // ended before "End"
        int v;
        if (!std::strcmp(word, "End")) return true;
        if (!std::strcmp(word, "Fields")) {
            if (!ChGetInt(f, &v)) return false;
            TimewarpFieldMode = v;
        } else if (!std::strcmp(word, "Frames")) {
            // Frames count from 1, so a smaller count would leave TimewarpFrame without a valid
            // range.
            if (!ChGetInt(f, &v) || v < 1) return false;
            TimewarpFrames.value = v;
            TimewarpFrame.maximum = v;
        } else if (!std::strcmp(word, "Trail")) {
            if (!ChGetBoolean(f, &v)) return false;
            TimewarpSpreadAnim = v;
        } else if (!std::strcmp(word, "Animation")) {
            if (!ChReadGroupAscii(f, TimewarpChannels)) return false;
        }
    }
}

} // namespace

int TimewarpConfig(const char* line) {
    return ConfigParseCommands(line, kTimewarpCommands);
}

void TimewarpSaveFile(const char* path) {
    FILE* f = std::fopen(path, "w");
    // WriteTimewarp needs an open file, so this relies on ErrorUnix not returning.
    if (!f) ErrorUnix("%s", path);
    WriteTimewarp(f);
    std::fclose(f);
    LibrarySetPermissions(path);
}

void TimewarpSaveFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(TimewarpDirectory, TimewarpExtension, name, path);
    if (FileExists(path) && !LibraryCheckOverwrite(path)) return;
    MessageDoing(272, path);
    TimewarpSaveFile(path);
    std::snprintf(LastSaved, sizeof LastSaved, "%s", name);
}

// Saves under name, or under fallback when name is null or empty. If the operator declines to
// overwrite, the fallback is tried once, and null is returned when there is none or it is declined
// too. With quiet set, an existing file is replaced without asking. The result points to a static
// buffer that the next call overwrites.
const char* TimewarpSave(const char* name, const char* fallback, int quiet) {
    static char used[LIBRARY_PATH_SIZE];
    std::snprintf(used, sizeof used, "%s", name && name[0] ? name : fallback ? fallback : "");
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(TimewarpDirectory, TimewarpExtension, used, path);
    if (!quiet) {
        if (FileExists(path) && !LibraryCheckOverwrite(path)) {
            std::snprintf(used, sizeof used, "%s", fallback ? fallback : "");
            LibraryMakePath(TimewarpDirectory, TimewarpExtension, used, path);
            if (!used[0] || (FileExists(path) && !LibraryCheckOverwrite(path))) return nullptr;
        }
        MessageDoing(272, path);
    }
    TimewarpSaveFile(path);
    std::snprintf(LastSaved, sizeof LastSaved, "%s", used);
    return used;
}

Channel* TimewarpLoadFile(const char* path, int report) {
    FILE* f = report ? OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND)
                     : OutsideFileStream(path, OUTSIDE_SETUP_BOUND, nullptr);
    if (!f) {
        if (report) ErrorUnix("%s", path);
        return nullptr;
    }
    Snapshot before;
    bool ok;
    try {
        ok = ReadTimewarpBody(f);
    } catch (...) {
        // An error thrown while reading goes on to the caller only after the file is closed and
        // the page is put back.
        std::fclose(f);
        before.Restore();
        throw;
    }
    std::fclose(f);
    if (!ok) {
        before.Restore();
        return nullptr;
    }
    TimewarpSetCurrentFrame(1);
    // This is the page's own tree, not a copy, so the caller must not dispose it.
    return TimewarpChannels;
}

Channel* TimewarpLoadChannel(const char* name, int report, char* buffer) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(TimewarpDirectory, TimewarpExtension, name, path);
    // The caller's buffer must hold LIBRARY_PATH_SIZE bytes. It is filled before loading, so the
    // path is known even when the load fails.
    if (buffer) std::snprintf(buffer, LIBRARY_PATH_SIZE, "%s", path);
    return TimewarpLoadFile(path, report);
}
