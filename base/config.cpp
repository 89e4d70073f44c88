// The configuration file reader, the keyword matcher and the framestore depth lists.
#include "base/config.h"

#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/resfile.h"
#include "base/settings.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <string>
#include <sys/stat.h>

// Finds the configuration file, reads it line by line and offers each cleaned line to the
// registered handlers; it also holds the two framestore depth lists. The handlers must be
// registered before ConfigParse runs, since an unclaimed line without an equals sign is fatal.
// Handlers usually call back into ConfigParseCommands, which splits the parameters into the shared
// Eval arrays and runs the keyword's function. Lines take effect as they are read, so those before
// a fatal line have already been carried out.
char ConfigDirectory[1024] = "";
char ConfigFileName[1024] = "";
const char ConfigExtension[] = "cfg";

namespace {

// Indexed by ConfigSlot, so lines are offered in the order of the enum, whatever the order of
// registration.
ConfigHandler ConfigFunctions[CONFIG_SLOTS] = {};

struct DepthEntry {
    int code;
    const char* label;
};
// One array serves both lists: frames use row 0, proxies rows 1 and 2. Code 130 stands in both
// with a different label, so a new row means adjusting the offset and the totals below.
const DepthEntry Depths[] = {
    {130, "Frame Depth 24"}, {130, "Proxy Depth 24"}, {131, "Proxy Depth 32"}};
const DepthEntry* const FrameDepths = Depths;
constexpr int FrameDepthTotal = 1;
const DepthEntry* const ProxyDepths = Depths + 1;
constexpr int ProxyDepthTotal = 2;

// The index counts from the start of the given list: 131 is proxy index 1 although it is row 2 of
// Depths.
int IndexOf(const DepthEntry* list, int total, int code) {
    for (int i = 0; i < total; ++i) {
        if (list[i].code == code) return i;
    }
    return -1;
}

} // namespace

void ConfigSetHandler(ConfigSlot slot, ConfigHandler handler) {
    if (slot >= 0 && slot < CONFIG_SLOTS) ConfigFunctions[slot] = handler;
}

int ConfigParseCommands(const char* line, const FlexCommand* table) {
    for (const FlexCommand* row = table; row->handler; ++row) {
        size_t n = std::strlen(row->keyword);
        if (strncasecmp(line, row->keyword, n) != 0) continue;
        // The equal compare shows that line has at least n characters, so line[n] is at worst the
        // terminator. For FrameStoreDirectory the row FrameStore meets a D here and the search
        // goes on.
        if (line[n] != ' ' && line[n] != ',') continue;
        // Splitting comes first because the handler reads its parameters from the Eval arrays.
        EvalParameters(line + n, row->count);
        row->handler();
        return 1;
    }
    return 0;
}

void ConfigAutoInit() {}
void ConfigGetInvent() {}

void ConfigParse() {
    ConfigGetInvent();
    // ZINTH_CONFIG names the directory itself; /cfg is added only to BaseDirectory.
    const char* env = std::getenv("ZINTH_CONFIG");
    bool fits = env ? SettingsJoin(ConfigDirectory, sizeof ConfigDirectory, env, "")
                    : SettingsJoin(ConfigDirectory, sizeof ConfigDirectory, BaseDirectory, "/cfg");
    if (!fits) ErrorFatal(371, env ? env : BaseDirectory);
    LibraryMakePath(ConfigDirectory, ConfigExtension, ConfigDefault, ConfigFileName);

    // Only a regular file is read: a directory, a FIFO or a device could block or never end.
    struct stat st;
    // When stat fails, as for a missing file, control goes on to the open below, which gives the
    // warning.
    if (stat(ConfigFileName, &st) == 0 && !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "CONFIG     : Warning - could not read %s: not a regular file\n",
                     ConfigFileName);
        ConfigAutoInit();
        return;
    }
    std::ifstream in(ConfigFileName);
    if (!in) {
        std::fprintf(stderr, "CONFIG     : Warning - could not read %s\n", ConfigFileName);
        ConfigAutoInit();
        return;
    }
    std::fprintf(stderr, "CONFIG     : %s\n", ConfigFileName);

    int lineNumber = 0;
    int commentLine = 0; // where an open comment began
    bool inComment = false;
    std::string raw;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are dropped, so the number is the one an editor
        // shows.
        ++lineNumber;
        try {
            std::string line = ResCleanLine(raw, false);
            if (line.empty() || line[0] == '#') continue;
            if (!inComment && line.compare(0, 2, "/*") == 0) {
                inComment = true;
                commentLine = lineNumber;
            }
            if (inComment) {
                size_t close = line.find("*/");
                if (close == std::string::npos) continue;
                line = ResCleanLine(line.substr(close + 2), false);
                inComment = false;
                if (line.empty()) continue;
            }
            bool claimed = false;
            for (ConfigHandler handler : ConfigFunctions) {
                if (handler && handler(line.c_str())) {
                    claimed = true;
                    break;
                }
            }
            if (claimed) continue;
            // Tested after the handlers, so a keyword line may hold = in its parameters.
            if (line.find('=') != std::string::npos)
                EvalAssign(line.c_str());
            else
                ErrorFatal(290, lineNumber, line.c_str());
        } catch (const ErrorJump&) {
            // Errors raised inside handlers and EvalAssign pass through here too and gain the file
            // and line.
            ErrorAddPlace(ConfigFileName, lineNumber);
            throw;
        }
    }
    // This lies outside the try block, so it passes the line and file name itself.
    if (inComment) ErrorFatal(295, commentLine, ConfigFileName);
    // Nothing here sets ConfigOk to 0: after a failure it keeps the value it had before the call.
    ConfigOk = 1;
}

int FrameDepthValid(int code) {
    return IndexOf(FrameDepths, FrameDepthTotal, code) >= 0;
}
int ProxyDepthValid(int code) {
    return IndexOf(ProxyDepths, ProxyDepthTotal, code) >= 0;
}
int FrameDepthGetIndex(int code) {
    return IndexOf(FrameDepths, FrameDepthTotal, code);
}
int ProxyDepthGetIndex(int code) {
    return IndexOf(ProxyDepths, ProxyDepthTotal, code);
}
int FrameDepthGetCode(int i) {
    return i >= 0 && i < FrameDepthTotal ? FrameDepths[i].code : -1;
}
int ProxyDepthGetCode(int i) {
    return i >= 0 && i < ProxyDepthTotal ? ProxyDepths[i].code : -1;
}
int FrameDepthCount() {
    return FrameDepthTotal;
}
int ProxyDepthCount() {
    return ProxyDepthTotal;
}
const char* FrameDepthLabel(int i) {
    return i >= 0 && i < FrameDepthTotal ? FrameDepths[i].label : nullptr;
}
const char* ProxyDepthLabel(int i) {
    return i >= 0 && i < ProxyDepthTotal ? ProxyDepths[i].label : nullptr;
}
