// The font list and configuration: keywords, start-up, loading by name, building the list from
// the outline and AFM directories and the font library, the proxy pictures, and the outline
// text drawer of the menus.
#include "fonts/fontlist.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/settings.h"
#include "display/pixtransfer.h"
#include "files/librarybrowse.h"
#include "files/libraryproxy.h"
#include "fonts/fontlib.h"
#include "fonts/gfdraw.h"
#include "fonts/gfont.h"
#include "frame/framehead.h"
#include "frame/framesdepth.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"

#include <GL/gl.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

// Turns font names into entries of one flat directory, the font list, and looks after that
// directory, its proxy pictures and the fonts opened from it. Keyword handlers fill the path
// buffers below, so FontConfig has to run before FontInit for configured paths to count.
// FontInstall fills the list; loadNamed, FontInit and FontProxys then open its entries through
// GFontFind. The menu's load and remove items share one name buffer and one extension buffer.
// loadedFont and recordFont are handles owned here: each is freed before it is replaced, and
// FontUnInit frees both.
char FontDPSBase[FONT_PATH_SIZE] = "/usr/lib/DPS/outline/base";
char FontDPSAFM[FONT_PATH_SIZE] = "/usr/lib/DPS/AFM";
char FontDirectory[FONT_PATH_SIZE] = "";
char FontDefaultName[FONT_PATH_SIZE] = "Helvetica";
char FontMappingName[80] = "Standard";
const char FontExtension[] = "font";
const char FontCIDExtension[] = "cid";
const char FontMetricsExtension[] = "afm";
int FontLoadType = 0;
// Heap copy owned by setLastName, which frees the old string at each load, so a pointer kept from
// before a load is stale afterwards. Null until the first load.
char* fontLastNameRead = nullptr;
GFont* recordFont = nullptr;
int FontInstallAtStart = 0;
FontHookTable FontHooks;

namespace {

// The handle of the last load, null when that load failed. The current font has a hold of its own,
// so freeing this handle does not take the font away from text being drawn.
GFont* loadedFont = nullptr;
// The bare name of the loaded entry, such as Mini. Both library records point at this buffer, so a
// failed load also empties the name the remove item has.
char fontPath[LIBRARY_PATH_SIZE];
// The extension the Load item's browser lists: follows the load type.
char loadExtension[20] = "font";

std::string expanded(const char* value) {
    char out[FONT_PATH_SIZE * 2];
    FontExpandDirectory(value, out, sizeof out);
    return out;
}

// Does not check name: callers pass one cut down by plainFontName or one read from the list
// directory itself.
std::string entryPath(const char* name, const char* extension) {
    return expanded(FontDirectory) + "/" + name + "." + extension;
}

// A name from a menu, a setup file or another module: only its last path component counts, less
// the list's own extensions, so that it cannot lead outside the font list.
std::string plainFontName(const char* name) {
    if (!name) return "";
    const char* slash = std::strrchr(name, '/');
    std::string s = slash ? slash + 1 : name;
    // Extensions are cut until none is left, since one cut can bare another: Mini.font.afm becomes
    // Mini.font, then Mini. The size test spares a name that is nothing but an extension.
    for (bool cut = true; cut;) {
        cut = false;
        for (const char* ext : {".font", ".cid", ".afm"}) {
            size_t n = std::strlen(ext);
            if (s.size() > n && s.compare(s.size() - n, n, ext) == 0) {
                s.resize(s.size() - n);
                cut = true;
            }
        }
    }
    // Names that mean a directory count as no name. A path ending in a slash has already come out
    // empty.
    if (s == "." || s == "..") return "";
    return s;
}

// The files of a directory (names only), sorted.
std::vector<std::string> listDirectory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // A directory that is missing or cannot be read counts as empty, which makes FontInit build
    // the list.
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
    // readdir promises no order. Sorting makes it repeatable which of two files wins an entry name
    // in FontInstall.
    std::sort(names.begin(), names.end());
    return names;
}

// Only the end of the name counts, and something must stand before the dot. Old.font matches
// "font" but its proxy Old.font.p does not, which is how FontInstall leaves proxies alone.
bool hasExtension(const std::string& name, const char* extension) {
    const std::string ext = std::string(".") + extension;
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

// The first line of a regular file (at most 255 characters); empty when it is not one or does
// not open. FIFOs and devices are never opened nor waited on.
std::string firstLine(const std::string& path) {
    OutsideFileStatus status;
    int fd = OutsideFileOpen(path.c_str(), OUTSIDE_LIST_BOUND, &status);
    if (fd < 0) return "";
    char buffer[256];
    ssize_t n = read(fd, buffer, 255);
    close(fd);
    if (n <= 0) return "";
    // Built with a length because a binary Type 1 file (PFB) starts with a segment header that can
    // hold zero bytes; a C string would end there, before the text FontInstall looks for.
    std::string line(buffer, static_cast<size_t>(n));
    size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos) line.resize(end);
    return line;
}

// The entry name of an outline or AFM file: its name without a font file extension.
std::string entryName(const std::string& file) {
    // Helvetica.pfa gives Helvetica; a file without these extensions keeps its whole name. Files
    // that differ only in extension therefore ask for the same entry.
    for (const char* ext : {".pfa", ".pfb", ".t1", ".afm"}) {
        size_t n = std::strlen(ext);
        if (file.size() > n && file.compare(file.size() - n, n, ext) == 0)
            return file.substr(0, file.size() - n);
    }
    return file;
}

// The 200-byte limit leaves room for an extension within the 255 bytes Linux file systems commonly
// allow. Reading the bytes as unsigned keeps those from 0x80 up; as signed values they would fall
// below 0x21 and be refused.
bool plainFileName(const std::string& s) {
    if (s.empty() || s[0] == '.' || s.size() > 200) return false;
    for (unsigned char c : s)
        if (c < 0x21 || c == 0x7f || c == '/') return false;
    return true;
}

// The list's changes go to the log as well as to the message line: they change files. The
// message line is drawn again at most every tenth of a second: a list of hundreds of fonts would
// otherwise spend its time drawing messages.
template <typename... Args>
void logged(int number, Args... args) {
    static timespec last{};
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond term may be negative: from 5.95 s to 6.02 s the sum is 1 - 0.93 = 0.07, too
    // soon for another message.
    const double since =
        double(now.tv_sec - last.tv_sec) + double(now.tv_nsec - last.tv_nsec) * 1e-9;
    const char* text = MessageText(number);
    char line[1200];
    // When the number has no text the first argument is printed alone, so it has to be a string.
    std::snprintf(line, sizeof line, text ? text : "%s", args...);
    Log("\t%s\n", line);
    if (since >= 0.1 || number == 501 || number == 502) {
        // "Loading font" tells of the load while it lasts (its caller's MessageDone ends it).
        if (number == 501)
            MessageDoing(number, args...);
        else
            MessageDisplay(number, args...);
        last = now;
    }
}

void restoreCursor() {
    if (CursorChange(-3) == 0) CursorChange(1);
}

void setLastName(const char* name) {
    std::free(fontLastNameRead);
    fontLastNameRead = strdup(name ? name : "");
}

// Loads from the font list: the shared part of FontLoad and FontLoadSilent.
void loadNamed(const char* name, int loadType, bool withMessage) {
    // The former font is given up before the new name is looked at, so a name that cuts down to
    // nothing also leaves no font loaded.
    GFontFree(loadedFont);
    loadedFont = nullptr;
    setLastName("");
    const std::string base = plainFontName(name);
    if (base.empty()) {
        fontPath[0] = 0;
        return;
    }
    const std::string font =
        entryPath(base.c_str(), loadType == 1 ? FontCIDExtension : FontExtension);
    const std::string metrics = entryPath(base.c_str(), FontMetricsExtension);
    if (withMessage) logged(501, base.c_str());
    // The metrics entry may be absent; the font then loads with default metrics. GFontSetCur is
    // reached only on success, so a failed load keeps the current font.
    loadedFont = GFontFind(font.c_str(), metrics.c_str(), loadType);
    if (loadedFont) {
        setLastName(GFontGetName(loadedFont));
        std::snprintf(fontPath, sizeof fontPath, "%s", base.c_str());
        GFontSetCur(loadedFont);
    } else {
        fontPath[0] = 0;
        if (withMessage) logged(502, base.c_str());
    }
}

// The drawing state a proxy pass changes, put back however the pass ends (the pen raises an
// error through it).
struct KeptState {
    // Taken before the constructor's body runs. GFontCopyCur hands over a handle of its own, which
    // the destructor frees once GFontSetCur has put the font back.
    GFont* font = GFontCopyCur();
    int style = GFontGetStyle();
    int encoding = GFontGetCurrentCharEncoding();
    KeptState() { CursorChange(0); }
    ~KeptState() {
        GFontSetStyle(style);
        GFontSetCur(font);
        GFontFree(font);
        GFontSetCurrentCharEncoding(encoding);
        restoreCursor();
    }
};

constexpr int kSampleY = 315;

// Draws a font's sample (or the failure sample without a font) at (0, 315) of the screen and
// reads it back into the sample buffer.
bool drawSample(GFont* font, void* buffer, size_t bytes) {
    // A proxy height of zero or less means three quarters of the width: 100 wide gives 75.
    // FontProxys works out the height of the saved picture the same way, and the two must agree.
    const int w = LibraryProxyWidth, h = LibraryProxyHeight > 0 ? LibraryProxyHeight : w * 3 / 4;
    const int depth = LibraryProxyDepth;
    const size_t stride = LibraryProxyStride(w, depth);
    // Comes before any GL state is pushed, so this return leaves nothing to pop.
    if (!buffer || stride == 0 || stride * static_cast<size_t>(h) > bytes) return false;
    // Saves the colours, enables and matrix mode changed below. The matrices themselves are not
    // attributes and need the two pushes of their own.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Window pixels, whatever the page's drawing left in the matrices.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    // glClear ignores the viewport but obeys the scissor box; without it the whole window would be
    // cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, kSampleY, w, h);
    if (font)
        glClearColor(1, 1, 1, 0);
    else
        glClearColor(1, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (font) {
        // At a height of 100 the letters have size 90 and their baseline lies 10 pixels above the
        // sample's lower edge, at y 325.
        GFontSetCur(GFontSetSize(font, 0.9f * static_cast<float>(h), 0));
        GFontSetStyle(0);
        glColor4f(0, 0, 0, 1);
        glTranslatef((static_cast<float>(w) - GFontStrWid(GFontGetCur(), "Aa")) / 2,
                     0.1f * static_cast<float>(h) + kSampleY, 0);
        GFontDrawStr("Aa");
        GFontSetStyle(GF_STYLE_OUTLINE);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        // Line smoothing scales the black's alpha by coverage, and this blend keeps 1 - alpha of
        // what is there: a white pixel a quarter covered becomes 0.75. That softens the edges of
        // the filled letters.
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
        GFontDrawStr("Aa");
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
    }
    FrameHeader fh;
    FrameHeaderInit(&fh, buffer, FramesDepthToClrFormat(depth), FramesDepthToClrDepth(depth), w, h);
    Rect image, screen;
    setRect(&image, 0, 0, w - 1, h - 1);
    // Rectangles include their last pixel, hence the - 1: a height of 75 reads rows 315 to 389.
    setRect(&screen, 0, kSampleY, w - 1, kSampleY + h - 1);
    lrectreadFH(&fh, &image, &screen);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    return true;
}

// The value is stored as written, "~" included, and cut when it is too long for its buffer;
// expanded() deals with the "~" at use.
void keywordFont() {
    std::snprintf(FontDirectory, sizeof FontDirectory, "%s", EvalChar[1]);
}
void keywordDefault() {
    std::snprintf(FontDefaultName, sizeof FontDefaultName, "%s", EvalChar[1]);
}
void keywordBase() {
    std::snprintf(FontDPSBase, sizeof FontDPSBase, "%s", EvalChar[1]);
}
void keywordAfm() {
    std::snprintf(FontDPSAFM, sizeof FontDPSAFM, "%s", EvalChar[1]);
}
void keywordMapping() {
    std::snprintf(FontMappingName, sizeof FontMappingName, "%s", EvalChar[1]);
    const char* names[] = {"Standard", "IsoLatin1", "Symbol"};
    // The position in names is the encoding number, so "isolatin1" selects 1. An unknown name is
    // stored but leaves the encoding as it was.
    for (int i = 0; i < 3; ++i)
        if (strcasecmp(FontMappingName, names[i]) == 0) GFontSetCurrentCharEncoding(i);
}

const FlexCommand kCommands[] = {
    {"Font", 2, 0, keywordFont},           {"FontDefault", 2, 0, keywordDefault},
    {"FontDPSBase", 2, 0, keywordBase},    {"FontDPSAFM", 2, 0, keywordAfm},
    {"FontMapping", 2, 0, keywordMapping}, {"", 0, 0, nullptr},
};

void fontLoadItem(const char* name) {
    FontLoad(name);
}

void fontRemoveItem(const char* name) {
    // The entry and its proxy go; the file a link names stays.
    LibraryRemoveAll(name);
}

void fontInstallItem() {
    FontInstall();
    MenuDisplay();
}

void fontProxysItem() {
    FontProxys();
    MenuDisplay();
}

// Both library records point at loadExtension, so the load and remove items switch together
// between .font and .cid entries, and the directory is scanned again to match.
void fontLoadTypeItem() {
    std::snprintf(loadExtension, sizeof loadExtension, "%s",
                  FontLoadType == 1 ? FontCIDExtension : FontExtension);
    LibraryScanFiles(FontDirectory, loadExtension);
    MenuDisplay();
}

LibraryFileRecord loadRecord = {fontPath,     LIBRARY_PATH_SIZE, 0,
                                fontLoadItem, FontDirectory,     loadExtension};
LibraryFileRecord removeRecord = {fontPath,       LIBRARY_PATH_SIZE, 0,
                                  fontRemoveItem, FontDirectory,     loadExtension};

} // namespace

MenuFunctionRecord FontMenuFunctions[] = {
    {"FontLoad", MENU_TYPE_TEXT, 0x28e, &loadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FontRemove", MENU_TYPE_TEXT, 0x28e, &removeRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FontInstall", MENU_TYPE_BUTTON, 0x29a, nullptr, fontInstallItem, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FontProxys", MENU_TYPE_BUTTON, 0x29a, nullptr, fontProxysItem, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FontLoadType", MENU_TYPE_INT, 0x213, &FontLoadType, fontLoadTypeItem, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

void FontExpandDirectory(const char* value, char* out, size_t size) {
    if (!value) value = "";
    // Only the first character is looked at and the rest is appended unchanged: with /opt/app as
    // the installation directory, ~/fonts becomes /opt/app/fonts. A result longer than size is
    // cut.
    if (value[0] == '~')
        std::snprintf(out, size, "%s%s", BaseDirectory, value + 1);
    else
        std::snprintf(out, size, "%s", value);
}

int FontConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}

void FontInit(int install) {
    CursorChange(0);
    MessageDisplay(500);
    bool anyFont = false;
    // Only .font entries count: a list that holds nothing but .afm and .cid entries is built
    // again.
    for (const std::string& n : listDirectory(expanded(FontDirectory)))
        if (hasExtension(n, FontExtension)) anyFont = true;
    if (install == 1 || !anyFont) FontInstall();
    MessageDisplay(500);
    const std::string font = entryPath(plainFontName(FontDefaultName).c_str(), FontExtension);
    const std::string metrics =
        entryPath(plainFontName(FontDefaultName).c_str(), FontMetricsExtension);
    // A repeated start-up replaces the recording font. It stays null when the default entry is
    // missing, so its users have to test it.
    GFontFree(recordFont);
    recordFont = nullptr;
    if (CheckFileExists(font.c_str()) == 1)
        recordFont = GFontFind(font.c_str(), metrics.c_str(), FontLoadType);
    if (recordFont) Log("\tRecording font %s\n", GFontGetName(recordFont));
    SetAltStrPrtFunc(FontMenuTextDrawer);
    restoreCursor();
}

void FontInitStep() {
    FontInit(FontInstallAtStart);
}

// The fonts the module holds (the one loaded, the recording font) given back: their records go
// with their last handle, so a later start-up or load reads its fonts afresh.
void FontUnInit() {
    GFontFree(loadedFont);
    loadedFont = nullptr;
    GFontFree(recordFont);
    recordFont = nullptr;
}

void FontLoad(const char* name) {
    CursorChange(0);
    loadNamed(name, FontLoadType, true);
    restoreCursor();
}

// Reads the .font entry whatever FontLoadType says. A failure shows only in an empty
// fontLastNameRead.
void FontLoadSilent(const char* name) {
    loadNamed(name, 0, false);
}

int FontInstall() {
    const std::string list = expanded(FontDirectory);
    // With an empty value the paths below would begin at the root directory, so nothing is
    // touched.
    if (list.empty()) return 0;
    mkdir(list.c_str(), 0775);
    // 1. The old entries; proxies stay.
    const std::vector<std::string> old = listDirectory(list);
    // The names were collected before the first removal, so the directory is not read while it
    // changes. unlink takes away a link and not the file it leads to. The test against
    // FontMetricsExtension compares addresses, which works because the loop runs over those same
    // arrays.
    for (const char* ext : {FontExtension, FontMetricsExtension, FontCIDExtension})
        for (const std::string& n : old)
            if (hasExtension(n, ext) && unlink((list + "/" + n).c_str()) == 0)
                logged(ext == FontMetricsExtension ? 507 : 505, n.c_str());
    int made = 0;
    // 2. A marker per font of the font library.
    int count = 0;
    char** names = flListFonts(500, &count);
    for (int i = 0; i < count; ++i) {
        if (!plainFileName(names[i])) continue;
        const std::string path = list + "/" + names[i] + "." + FontCIDExtension;
        // O_EXCL fails when the name exists, even as a dangling link, so a repeated name is
        // skipped and not counted. The marker stays empty: its name is all it tells.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0664);
        if (fd < 0) continue;
        close(fd);
        logged(504, names[i]);
        ++made;
    }
    flFreeFontNames(names);
    // 3 and 4. A link per Type 1 program and per AFM file; an existing entry stays.
    struct Source {
        std::string dir;
        const char* header;
        const char* extension;
        int message;
    } sources[] = {{expanded(FontDPSBase), "%!PS-AdobeFont-1", FontExtension, 504},
                   {expanded(FontDPSAFM), "StartFontMetrics", FontMetricsExtension, 506}};
    for (const Source& s : sources) {
        for (const std::string& file : listDirectory(s.dir)) {
            const std::string from = s.dir + "/" + file;
            // The header may stand anywhere in the line because a PFB has six bytes in front of
            // it. Directories, FIFOs and dangling links give an empty line and drop out here.
            if (firstLine(from).find(s.header) == std::string::npos) continue;
            const std::string name = entryName(file);
            if (!plainFileName(name)) continue;
            const std::string to = list + "/" + name + "." + s.extension;
            // symlink does not replace an entry: Mini.pfa and Mini.pfb both ask for Mini.font, and
            // the first in sorted order, the .pfa, keeps it.
            if (symlink(from.c_str(), to.c_str()) != 0) continue;
            logged(s.message, name.c_str());
            ++made;
        }
    }
    return made;
}

int FontProxys() {
    size_t bytes = 0;
    void* buffer = FontHooks.sampleBuffer ? FontHooks.sampleBuffer(&bytes) : nullptr;
    if (!buffer) {
        MessageDisplay(508);
        return 0;
    }
    const std::string list = expanded(FontDirectory);
    int drawn = 0;
    if (FontHooks.penWaitUp) FontHooks.penWaitUp();
    KeptState kept;
    for (const std::string& entry : listDirectory(list)) {
        if (!hasExtension(entry, FontExtension)) continue;
        const std::string name = entry.substr(0, entry.size() - std::strlen(FontExtension) - 1);
        const std::string font =
            entryPath(name.c_str(), FontLoadType == 1 ? FontCIDExtension : FontExtension);
        const std::string metrics = entryPath(name.c_str(), FontMetricsExtension);
        const std::string proxy = list + "/" + entry + ProxyFileExtension;
        struct stat fontStat, proxyStat;
        // stat follows the link, so the font file's own time counts. The proxy must be strictly
        // newer to be kept: font at 10.5 s and proxy at 10.7 s is skipped, both at 10.5 s is drawn
        // again.
        if (stat(proxy.c_str(), &proxyStat) == 0 && stat(font.c_str(), &fontStat) == 0 &&
            (fontStat.st_mtim.tv_sec < proxyStat.st_mtim.tv_sec ||
             (fontStat.st_mtim.tv_sec == proxyStat.st_mtim.tv_sec &&
              fontStat.st_mtim.tv_nsec < proxyStat.st_mtim.tv_nsec)))
            continue;
        logged(503, name.c_str());
        GFont* h = GFontFind(font.c_str(), metrics.c_str(), FontLoadType);
        drawSample(h, buffer, bytes);
        // Freed before the pen is asked, because Error leaves the loop by raising and only
        // KeptState cleans up behind it. The picture just drawn is then not saved; those of
        // earlier entries stay.
        GFontFree(h);
        if (FontHooks.penPressed && FontHooks.penPressed()) Error(4);
        const int h2 = LibraryProxyHeight > 0 ? LibraryProxyHeight : LibraryProxyWidth * 3 / 4;
        LibrarySaveProxyData((list + "/" + entry).c_str(), buffer, LibraryProxyWidth, h2,
                             LibraryProxyDepth);
        ++drawn;
    }
    return drawn;
}

int FontKitChMetrics(const GFont* handle, int code, int next, float out[4]) {
    GFontMetrics m;
    // Nothing is written to out before the metrics are found, so a result of 0 leaves it
    // untouched.
    if (!handle || !out || !GFontGetMetrics(handle, &m)) return 0;
    out[0] = 0;
    out[1] = GFontKernPair(handle, code, next);
    out[2] = m.descender;
    out[3] = m.capHeight;
    return 1;
}

// name is the path of a font file and not an entry of the list, and no metrics file goes with it.
// The caller gives the handle back through FontKitUnInstance.
GFont* FontKitInstance(const char* name, float size, float slant, int loadType) {
    GFont* h = GFontFind(name, nullptr, loadType);
    return h ? GFontSetSize(h, size, slant) : nullptr;
}

void FontKitUnInstance(GFont* handle) {
    GFontFree(handle);
}

int FontKitValid() {
    return 1;
}

void FontMenuTextDrawer(int x, int y, const char* text, int useOffset) {
    GFont* cur = GFontGetCur();
    if (!cur || !text) return;
    glPushMatrix();
    glTranslatef(static_cast<float>(x - 4), static_cast<float>(y), 0);
    if (useOffset) GFontSetEncodingOffset(asciiOffset);
    GFontSetSize(cur, 20, 0);
    // These groups cover what changes below: blending and its function, polygon smoothing, and the
    // colour.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_POLYGON_SMOOTH);
    glColor4f(0, 0, 0, 1);
    GFontDrawStr(text);
    // The second pass lays the contours over the filled letters at about half opacity (127/255 =
    // 0.498), which softens their edges. Only the outline bit is added and removed, so other style
    // bits still apply.
    glColor4f(0, 0, 0, 127.0f / 255.0f);
    GFontAddStyle(GF_STYLE_OUTLINE);
    GFontDrawStr(text);
    GFontRemoveStyle(GF_STYLE_OUTLINE);
    glPopAttrib();
    // Reset whatever useOffset was, so that no offset carries over into text drawn later.
    GFontSetEncodingOffset(0);
    glPopMatrix();
}
