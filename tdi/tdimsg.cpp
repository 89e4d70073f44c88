// Message translation through catalog files and the library's error stack. Translation stays
// off unless a host switches it on, so the built-in texts are what the workstation shows.
#include "tdi/tdimsg.h"

#include "platform/byteorder.h"
#include "platform/regularfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kCatalogSlots = 702;
constexpr int kMaxMessages = 5001;
constexpr uint32_t kCatalogMagic = 0x4A020080u;

bool g_translate = false;
bool g_nlsDebug = false;
const char* g_path = nullptr;
const char* g_lang = nullptr;
// Per catalog number: not yet opened (null and not tried), unavailable (tried), or open.
TDICatalog* g_catalogs[kCatalogSlots] = {};
bool g_tried[kCatalogSlots] = {};

const char* CatalogName(int number) {
    switch (number) {
    case TDI_CAT_TDI:
        return "TDI";
    case TDI_CAT_IMAGE3:
        return "Image3_01";
    case TDI_CAT_NEWIMAGEIO:
        return "NewImageio";
    default:
        return nullptr; // catalogs of modules outside this library
    }
}

// The format may hold up to two %s; printf ignores arguments the format does not use.
void Debug(const char* fmt, const char* a = "", const char* b = "") {
    if (!g_nlsDebug) return;
    std::fprintf(stderr, "-NLSDEBUG- ");
    std::fprintf(stderr, fmt, a, b);
    std::fprintf(stderr, "\n");
}

bool LangIsDefault() {
    return !g_lang || std::strcmp(g_lang, "C") == 0;
}

} // namespace

// Answers 1 when NLSPATH is set and TDILANG, or LANG in its absence, names a language other than
// "C"; otherwise 0. The values found on the way are kept even when the answer is 0.
int TDINlsInitEnvVariable() {
    g_path = std::getenv("NLSPATH");
    if (!g_path) return 0;
    g_lang = std::getenv("TDILANG");
    if (!g_lang) g_lang = std::getenv("LANG");
    if (!g_lang) return 0;
    return LangIsDefault() ? 0 : 1;
}

void TDINlsInit() {
    g_translate = TDINlsInitEnvVariable() == 1;
    // Must be read before the first Debug call, which prints nothing while this flag is off.
    g_nlsDebug = std::getenv("NLSDEBUG") != nullptr;
    Debug("NLS translation message turned %s", g_translate ? "ON" : "OFF");
    Debug("NLS path is %s, language is %s", g_path ? g_path : "", g_lang ? g_lang : "");
}

// Keeps the pointer and not a copy, so the string must outlive the lookups that use it.
void TDINlsSetPath(const char* path) {
    g_path = path;
}
void TDINlsSetLang(const char* lang) {
    g_lang = lang;
}
const char* TDINlsGetPath() {
    return g_path;
}
const char* TDINlsGetLang() {
    return g_lang;
}
int TDINlsGetTranslateFlag() {
    return g_translate ? 1 : 0;
}
// Set the language first: with none, or with "C", translation stays off whatever the flag says.
void TDINlsSetTranslateFlag(int flag) {
    g_translate = flag && !LangIsDefault();
    Debug("NLS translation message manually turned %s", g_translate ? "ON" : "OFF");
}

// Reads four big-endian words (magic, stamp, message count, text size), then one offset per
// message, then the text. The messages "a" and "b" make a count of 2, a text size of 4, offsets 0
// and 2, and a file of 16 + 8 + 4 = 28 bytes.
TDICatalog* TDIcatload(const char* path) {
    FILE* f = platform::OpenRegularStream(path);
    if (!f) return nullptr;
    uint8_t head[16];
    TDICatalog* cat = nullptr;
    if (std::fread(head, 1, 16, f) == 16 && platform::GetBE32(head) == kCatalogMagic) {
        const uint32_t n = platform::GetBE32(head + 8), t = platform::GetBE32(head + 12);
        // A count beyond the loader's table is refused rather than cut.
        if (n <= kMaxMessages && t < (1u << 30)) {
            cat = new TDICatalog;
            cat->stamp = int32_t(platform::GetBE32(head + 4));
            cat->count = int32_t(n);
            cat->text = static_cast<char*>(std::malloc(t + 1));
            cat->messages = static_cast<const char**>(std::calloc(n ? n : 1, sizeof(char*)));
            // One static table serves every load, so two loads must not run at the same time. The
            // count check above keeps i inside it.
            static uint32_t offsets[kMaxMessages];
            bool ok = cat->text && cat->messages;
            for (uint32_t i = 0; ok && i < n; ++i) {
                uint8_t b[4];
                ok = std::fread(b, 1, 4, f) == 4;
                offsets[i] = platform::GetBE32(b);
            }
            ok = ok && std::fread(cat->text, 1, t, f) == t;
            if (ok) {
                cat->text[t] = 0; // the last message ends inside the area whatever the file says
                // An offset at or past the text's end is pointed at the closing zero, so that
                // message reads as an empty string.
                for (uint32_t i = n; i-- > 0;)
                    cat->messages[i] = offsets[i] < t ? cat->text + offsets[i] : cat->text + t;
            } else {
                // Also frees a half-built catalog, since free accepts the null of a failed
                // allocation.
                TDIcatclose(cat);
                cat = nullptr;
            }
        }
    }
    std::fclose(f);
    return cat;
}

// Expands the path template into candidates and returns the first that loads. With path
// "/a/%L/%N.cat:/b/%N", language "fr" and name "TDI" it tries /a/fr/TDI.cat, then /b/TDI.
TDICatalog* TDIcatopen(const char* name) {
    if (!g_path || !name) return nullptr;
    std::string candidate;
    bool overflow = false;
    auto tryOpen = [&]() -> TDICatalog* {
        TDICatalog* cat = nullptr;
        // An empty candidate, as between two colons, or one longer than 1023 characters is skipped
        // and the search goes on.
        if (!candidate.empty() && !overflow) cat = TDIcatload(candidate.c_str());
        candidate.clear();
        overflow = false;
        return cat;
    };
    auto append = [&](const char* s) {
        candidate += s;
        if (candidate.size() > 1023) overflow = true;
    };
    for (const char* p = g_path; *p; ++p) {
        // A percent sign followed by another letter is dropped with that letter; one at the very
        // end of the path is copied as it stands.
        if (*p == '%' && p[1]) {
            ++p;
            if (*p == 'L')
                append(g_lang ? g_lang : "");
            else if (*p == 'N')
                append(name);
        } else if (*p == ':') {
            if (TDICatalog* cat = tryOpen()) return cat;
        } else {
            char c[2] = {*p, 0};
            append(c);
        }
    }
    // The last candidate has no colon after it, so it is tried here.
    return tryOpen();
}

// The text returned lies inside the catalog and dies with TDIcatclose. The set number is ignored,
// and a message number outside the catalog gives the default.
const char* TDIcatgets(const TDICatalog* cat, int, int message, const char* def) {
    if (!cat || message < 0 || message >= cat->count) return def;
    return cat->messages[message];
}

void TDIcatclose(TDICatalog* cat) {
    if (!cat) return;
    std::free(cat->text);
    std::free(cat->messages);
    delete cat;
}

// Opens a catalog at its first use and keeps it in g_catalogs for later calls. Whatever goes
// wrong, the caller gets its own default text back.
const char* TDINlsTranslateChk(int catalog, int message, int32_t stamp, const char* def) {
    if (!g_translate || catalog < 0 || catalog >= kCatalogSlots) return def;
    if (!g_catalogs[catalog]) {
        if (g_tried[catalog]) return def;
        // Marked before the attempt, so a missing catalog costs one search and not one per
        // message.
        g_tried[catalog] = true;
        g_catalogs[catalog] = TDIcatopen(CatalogName(catalog));
        if (!g_catalogs[catalog]) return def;
        Debug("Openened catalog %s", CatalogName(catalog));
    }
    TDICatalog* cat = g_catalogs[catalog];
    // Stamp -1 accepts a catalog of any stamp.
    if (stamp == -1 || stamp == cat->stamp) return TDIcatgets(cat, 0, message, def);
    if (g_nlsDebug)
        std::fprintf(stderr, "-NLSDEBUG- Catalog %s is not up to date (found %d, expected %d).\n",
                     CatalogName(catalog), int(cat->stamp), int(stamp));
    TDIcatclose(cat);
    // The tried mark stays set, so the stale catalog is not opened again before TDINlsCloseAll
    // clears the mark.
    g_catalogs[catalog] = nullptr;
    return def;
}

const char* TDINlsTranslate(int catalog, int message, const char* def) {
    return TDINlsTranslateChk(catalog, message, -1, def);
}

void TDINlsCloseAll() {
    for (int i = 0; i < kCatalogSlots; ++i) {
        TDIcatclose(g_catalogs[i]);
        g_catalogs[i] = nullptr;
        g_tried[i] = false;
    }
}

// ---- The error stack ----

namespace {

struct Entry {
    int code;
    std::string file;
    int line;
    std::string message;
};
constexpr int kStackSize = 32;
// Slot 0 holds the oldest entry and slot g_used - 1 the newest.
Entry g_stack[kStackSize];
int g_used = 0;
int g_depth = 1;
bool g_silent = false;
bool g_errDebug = false;
TDIErrMessageHook g_messageHook = nullptr;
TDIErrBellHook g_bellHook = nullptr;
TDIErrExitHook g_exitHook = nullptr;
std::string g_labels[9];
bool g_labelsDone = false;

const char* const kLabels[9] = {"",        "USER -",      "DEFAULT -", "WARNING -",  "SYSTEM -",
                                "FATAL -", "BAD USAGE -", "ASSERT -",  "INTERRUPT -"};

// For the system kind the caller's message is ignored and the text comes from errno, which is
// copied first because later calls may change it. Values 1 to 133 go to strerror; 200 gives
// "errno= 200".
std::string MessageOf(int code, const char* message) {
    if ((code & 0xf) != TDI_ERR_KIND_SYSTEM) return message ? message : "";
    const int sys = errno;
    if (sys > 0 && sys < 134) return std::strerror(sys);
    char text[64];
    std::snprintf(text, sizeof text,
                  TDINlsTranslateChk(TDI_CAT_TDI, 13, TDI_STAMP_TDI, "errno= %d"), sys);
    return text;
}

// The hook also receives empty lines, while standard error does not.
void Emit(const std::string& line) {
    if (g_messageHook)
        g_messageHook(line.c_str());
    else if (!line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

// Drops whatever was on the stack. The new entry is built whole before it replaces slot 0, so file
// and message may be pointers that TDIErrGet handed out.
void TDIErrSetAll(int code, const char* file, int line, const char* message) {
    std::string text = MessageOf(code, message);
    g_used = 1;
    g_stack[0] = Entry{code, file ? file : "", line, text};
}

void TDIErrPushAll(int code, const char* file, int line, const char* message) {
    std::string text = MessageOf(code, message);
    // On a full stack the newest entry replaces the top one. At depth 3, a fourth push overwrites
    // the third and carries the lost mark; at depth 1 the replacement is not marked.
    if (g_used >= g_depth) {
        if (g_depth >= 2) code |= TDI_ERR_LOST;
        g_stack[g_used - 1] = Entry{code, file ? file : "", line, text};
        return;
    }
    g_stack[g_used++] = Entry{code, file ? file : "", line, text};
}

// Shows the top entry without removing it. The strings belong to the stack and last until that
// slot is written again; unwanted results may be null.
int TDIErrGet(int* kind, const char** file, int* line, const char** message) {
    if (g_used == 0) return -1;
    const Entry& e = g_stack[g_used - 1];
    if (kind) *kind = e.code & 0xf;
    if (file) *file = e.file.c_str();
    if (line) *line = e.line;
    if (message) *message = e.message.c_str();
    return 0;
}

int TDIErrPop() {
    if (g_used == 0) return -1;
    --g_used;
    return 0;
}

void TDIErrReset() {
    g_used = 0;
}

// Limits the depth to 0 to 32 and empties the stack. Zero keeps a depth of 1 but silences the
// report's lines, so the bell and the returned status still work.
void TDIErrSetLine(int n) {
    n = n < 0 ? 0 : n > kStackSize ? kStackSize : n;
    g_silent = n == 0;
    g_depth = n ? n : 1;
    g_used = 0;
}

void TDIErrSetReport(TDIErrMessageHook message, TDIErrBellHook bell) {
    g_messageHook = message;
    g_bellHook = bell;
}

void TDIErrSetDebug(int flag) {
    g_errDebug = flag != 0;
}

void TDIErrSetExitHook(TDIErrExitHook hook) {
    g_exitHook = hook;
}

int TDIErrGetNoSys() {
    return errno;
}

// The library never ends its host: the exit hook hears the status and the caller gets it back.
int TDIErrExit(int status) {
    if (g_exitHook) g_exitHook(status);
    return status;
}

// Prints the stack from newest to oldest, empties it and answers the given status. If that is 0, a
// top entry of kind 4 or higher answers its negated kind, so a fatal one gives -5.
int TDIErrReport(int status) {
    if (g_used == 0) return status ? TDIErrExit(status) : 0;
    // The labels are translated once and copied, so closing the catalogs later does not touch
    // them.
    if (!g_labelsDone) {
        for (int k = 0; k < 9; ++k)
            g_labels[k] = TDINlsTranslateChk(TDI_CAT_TDI, 4 + k, TDI_STAMP_TDI, kLabels[k]);
        g_labelsDone = true;
    }
    int bottom = g_depth == 1 ? g_used - 1 : 0;
    if (g_depth == 1) g_stack[0] = g_stack[g_used - 1], g_used = 1, bottom = 0;
    auto labelOf = [](const Entry& e) -> const std::string& {
        int k = e.code & 0xf;
        return g_labels[k < 9 ? k : 0];
    };
    // Width of the widest label, plus the source mark when debugging, so that the labels end in
    // one column.
    size_t width = 0;
    for (int i = bottom; i < g_used; ++i) {
        size_t w = labelOf(g_stack[i]).size();
        if (g_errDebug)
            w += size_t(
                std::snprintf(nullptr, 0, " %s[%d]", g_stack[i].file.c_str(), g_stack[i].line));
        if (w > width) width = w;
    }
    const int topKind = g_stack[g_used - 1].code & 0xf;
    if (topKind == TDI_ERR_KIND_USER) {
        if (g_bellHook)
            g_bellHook();
        else
            std::fputc('\a', stderr);
    }
    if (!g_silent) {
        for (int i = g_used - 1; i >= bottom; --i) {
            const Entry& e = g_stack[i];
            std::string head = ">";
            if (g_errDebug) {
                char b[300];
                std::snprintf(b, sizeof b, "> %s[%d]", e.file.c_str(), e.line);
                head = b;
            }
            const std::string& label = labelOf(e);
            // With "WARNING -" (9) as the widest label, "FATAL -" (7) gets a target of 9 + 2 - 7 =
            // 4, so three spaces follow the ">".
            size_t target = width + 2 - label.size();
            size_t pad = 0;
            while (head.size() + pad < target && pad < 20)
                ++pad;
            std::string line = head + std::string(pad, ' ') + label + " " + e.message;
            Emit(line);
            if (e.code & TDI_ERR_LOST) Emit("> ...");
        }
    }
    g_used = 0;
    // An empty line tells the hook that the report is complete.
    if (g_messageHook) g_messageHook("");
    if (status != 0) return TDIErrExit(status);
    if (topKind >= TDI_ERR_KIND_SYSTEM) return TDIErrExit(-topKind);
    return 0;
}
