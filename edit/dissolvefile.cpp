// Setup files of the mix and dissolve pages, in the token text format with the page's channel
// embedded, and the "Mix" and "Dissolve" configuration keywords; see dissolve.h.
//
// A file is read keyword by keyword; a keyword outside the page's table, a malformed value or a
// truncated file ends the reading with a message naming the file and line, and what was read
// before stays applied. Saving under the fallback name (an overwrite that was declined) checks
// that name for an existing file too, so that no file is replaced without the operator's word.
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "display/graphics.h"
#include "edit/dissolve.h"
#include "files/libraryproxy.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

char MixDirectory[1024] = "", MixExtension[20] = "mix";
char DissolveDirectory[1024] = "", DissolveExtension[20] = "dissolve";
time_t (*DissolveFileClock)() = [] { return time(nullptr); };

namespace {

char FileName[LIBRARY_PATH_SIZE];

void Set(char* destination, size_t size, const char* value, const char* what) {
    if (!value || !value[0]) return;
    if (std::strlen(value) >= size) {
        std::fprintf(stderr, "Dissolve: the %s \"%.40s...\" is too long; ignored.\n", what, value);
        return;
    }
    std::snprintf(destination, size, "%s", value);
}

void MixKeyword() {
    Set(MixDirectory, sizeof MixDirectory, EvalChar[1], "mix directory");
    Set(MixExtension, sizeof MixExtension, EvalChar[2], "mix extension");
}

void DissolveKeyword() {
    Set(DissolveDirectory, sizeof DissolveDirectory, EvalChar[1], "dissolve directory");
    Set(DissolveExtension, sizeof DissolveExtension, EvalChar[2], "dissolve extension");
}

const FlexCommand kCommands[] = {
    {"Mix", 2, 0, MixKeyword},
    {"Dissolve", 2, 0, DissolveKeyword},
    {"", 0, 0, nullptr},
};

const char* const kMixKeys[] = {"Name",        "Operator",  "Field", "Value",
                                "TotalFrames", "Animation", "End",   nullptr};
const char* const kDissolveKeys[] = {"Name", "Operator",  "Field", "Value", "TotalFrames",
                                     "Rate", "Animation", "End",   nullptr};

bool Exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

void Header(FILE* f, const char* keyword, const char* version) {
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    ChPutStringToken(f, keyword, version);
    time_t now = DissolveFileClock();
    char date[64];
    ctime_r(&now, date); // ends with its own line end: an empty line follows
    ChPutStringToken(f, "CreationDate", date);
}

void Animation(FILE* f, Channel* c) {
    ChPutString(f, "Animation");
    ChPutCR(f);
    ChIncrIndentLevel();
    ChSaveGroupAscii(f, c);
    ChDecrIndentLevel();
    ChPutString(f, "End");
    ChPutCR(f);
}

void WriteMix(FILE* f) {
    Header(f, "MixFileVersion", "1.0");
    ChPutIntToken(f, "Field", MixInfo.FieldMode);
    ChPutIntToken(f, "Operator", MixOperation);
    ChPutIntToken(f, "TotalFrames", ModuleFramesNumeric.value);
    Animation(f, MixChannel);
}

void WriteDissolve(FILE* f) {
    Header(f, "DissolveFileVersion", "2.0");
    ChPutIntToken(f, "Field", DissolveInfo.FieldMode);
    ChPutIntToken(f, "Operator", DissolveOperation);
    ChPutFloatToken(f, "Value", DissolveValue.numeric.value);
    ChPutIntToken(f, "Rate", DissolveRateNumeric.value);
    ChPutIntToken(f, "TotalFrames", ModuleFramesNumeric.value);
    Animation(f, DissolveChannels);
}

// The header: the version keyword and a number; then the rest of its line and the date line.
bool ReadHeader(FILE* f, const char* keyword) {
    ChTokenBegin(f);
    float version;
    if (!ChGetFloatToken(f, keyword, &version)) return false;
    ChGetLine(f);
    ChGetLine(f);
    return true;
}

// The body, keyword by keyword, until "End", a word outside the table or a failed read (what
// was read stays). A failure is reported with the file's path and line.
void ReadBody(FILE* f, const char* const* table, bool dissolve, const char* path) {
    ChTokenClearError();
    char word[CH_PARSE_SIZE];
    for (;;) {
        if (!ChGetString(f, word)) {
            MessageDisplay(0, (std::string("Setup file ended early: ") + path).c_str());
            return;
        }
        const int k = ChTokenParse(table, word);
        if (k < 0) {
            char text[1200];
            std::snprintf(text, sizeof text,
                          "Setup file %s: \"%s\" is not a setup keyword (line %d)", path, word,
                          ChTokenLine(f));
            MessageDisplay(0, text);
            return;
        }
        const char* name = table[k];
        bool ok = true;
        int i;
        float v;
        if (!std::strcmp(name, "End")) return;
        if (!std::strcmp(name, "Name")) {
            ok = ChGetString(f, FileName);
        } else if (!std::strcmp(name, "Operator")) {
            ok = ChGetInt(f, &i);
            if (ok) (dissolve ? DissolveOperation : MixOperation) = i;
        } else if (!std::strcmp(name, "Field")) {
            ok = ChGetInt(f, &i);
            if (ok) (dissolve ? DissolveInfo : MixInfo).FieldMode = i;
        } else if (!std::strcmp(name, "Value")) {
            ok = ChGetFloat(f, &v);
            if (ok) (dissolve ? DissolveValue : MixValue).numeric.value = v;
        } else if (!std::strcmp(name, "TotalFrames")) {
            ok = ChGetInt(f, &i) && i >= 1;
            if (ok) {
                ModuleFramesNumeric.value = i;
                ModuleFrameNumeric.maximum = i;
            }
        } else if (!std::strcmp(name, "Rate")) {
            ok = ChGetInt(f, &i) && i >= 1;
            if (ok) DissolveRateNumeric.value = i;
        } else if (!std::strcmp(name, "Animation")) {
            ok = ChReadGroupAscii(f, dissolve ? DissolveChannels : MixChannel);
        }
        if (!ok) {
            char text[1200];
            std::snprintf(text, sizeof text,
                          "Setup file %s: %s unreadable (line %d); the rest is "
                          "not loaded",
                          path, name, ChTokenLine(f));
            MessageDisplay(0, text);
            return;
        }
    }
}

// Creates a file and writes it; the system error report when it cannot be created.
void Write(const char* path, void (*body)(FILE*)) {
    FILE* f = std::fopen(path, "w");
    if (!f) ErrorUnix("%s", path);
    body(f);
    std::fclose(f);
    LibrarySetPermissions(path);
}

void SaveProxy(const char* path, ModuleRecord* m) {
    if (GraphicsInitFlag && m->Result) LibrarySaveProxy(path, m->Result);
}

} // namespace

int DissolveConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}

void MixSaveFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MixDirectory, MixExtension, name, path);
    if (Exists(path) && !LibraryCheckOverwrite(path)) return;
    MessageDoing(784, "MIX", path);
    Write(path, WriteMix);
    std::snprintf(MixSetupName, sizeof MixSetupName, "%s", name);
    ModuleCurrentFrame();
    SaveProxy(path, &MixInfo);
}

void MixLoadFromLibrary(char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MixDirectory, MixExtension, name, path);
    MessageDoing(783, "MIX", path);
    std::snprintf(MixSetupName, sizeof MixSetupName, "Untitled");
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path);
    if (ReadHeader(f, "MixFileVersion")) {
        ModuleBackup(&MixInfo, 1);
        ReadBody(f, kMixKeys, false, path);
        MixUpdateSetup();
        ModuleCurrentFrame();
        ModuleGetChannelValues(float(ModuleFrameNumeric.value));
        std::strcpy(name, MixSetupName);
    }
    std::fclose(f);
}

void DissolveSaveFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(DissolveDirectory, DissolveExtension, name, path);
    if (Exists(path) && !LibraryCheckOverwrite(path)) return;
    Write(path, WriteDissolve);
    ModuleCurrentFrame();
    SaveProxy(path, &DissolveInfo);
}

void DissolveLoadFromLibrary(const char* name) {
    ModuleBackup(&DissolveInfo, 1);
    if (DissolveLoadChannel(name, 1)) {
        ModuleUpdateSetup(&DissolveInfo);
        ModuleCurrentFrame();
        ModuleGetChannelValues(float(ModuleFrameNumeric.value));
    }
}

const char* DissolveSave(const char* name, const char* fallback, int quiet) {
    static char used[LIBRARY_PATH_SIZE];
    std::snprintf(used, sizeof used, "%s", name && name[0] ? name : fallback ? fallback : "");
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(DissolveDirectory, DissolveExtension, used, path);
    if (!quiet) {
        if (Exists(path) && !LibraryCheckOverwrite(path)) {
            // Declined: the fallback name, which is checked as well rather than overwritten.
            std::snprintf(used, sizeof used, "%s", fallback ? fallback : "");
            LibraryMakePath(DissolveDirectory, DissolveExtension, used, path);
            if (!used[0] || (Exists(path) && !LibraryCheckOverwrite(path))) return nullptr;
        }
        MessageDoing(784, "DISSOLVE", path);
    }
    Write(path, WriteDissolve);
    ModuleCurrentFrame();
    SaveProxy(path, &DissolveInfo);
    return used;
}

Channel* DissolveLoadChannel(const char* name, int report) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(DissolveDirectory, DissolveExtension, name, path);
    FILE* f = report ? OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND)
                     : OutsideFileStream(path, OUTSIDE_SETUP_BOUND, nullptr);
    if (!f) {
        if (report) ErrorUnix("%s", path);
        return nullptr;
    }
    Channel* result = nullptr;
    if (ReadHeader(f, "DissolveFileVersion")) {
        DissolveResetAll(&DissolveInfo);
        ReadBody(f, kDissolveKeys, true, path);
        result = DissolveChannels;
    }
    std::fclose(f);
    return result;
}
