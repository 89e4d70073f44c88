// The EDL page's state, its configuration line, loading through the file library, the event
// table thirty rows to a page and its page title.
#include "edl/edlpage.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "clip/timecode.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edl/edl.h"
#include "edl/edlapi.h"
#include "files/librarybrowse.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "reels/clipselect.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

ClipListMember *ClipList = nullptr, *ClipListTail = nullptr, *ClipListBModeHead = nullptr;
int NbClipsToCapture = 0, NbFramesToCapture = 0, NbClipsCaptured = 0, NbFramesCaptured = 0;
int32_t FillGapsMode = 0;
NumericRecord HeadTailFrames = {0, 0, 1000, 1.0f};
int32_t SortingMode = 1;
NumericRecord EDLCurrentPage = {1, 1, 1000, 1.0f};
int EDLRowsDrawn = EDL_ROWS;
char EDLLibraryName[1024] = "";
char EDLStartIn[TC_STRING_SIZE] = "00:00:00:00";
int RecordFCM = FCM_30;
char EDLDirectory[1024] = "~/edl";
char EDLCurrentExtension[20] = "edl";
char EDLFileName[1024] = "";
LibraryFileRecord EDLLibraryLoad = {EDLFileName, sizeof EDLFileName, 0,
                                    EDLLoad,     EDLDirectory,       EDLCurrentExtension};
int32_t PreviousLibraryDisplayMode = -1;

namespace {

int DefaultConfirm() {
    return MenuCheckConfirm(nullptr);
}

bool DefaultPick() {
    return ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE) != nullptr;
}

// The press that started an operation is not taken for an interrupt: its release is awaited.
void DefaultClearInterrupt() {
    PointerWaitOff();
}

void EDLPathKeyword() {
    auto set = [](char* to, size_t size, const char* value) {
        if (value && std::strlen(value) < size) std::snprintf(to, size, "%s", value);
    };
    set(EDLDirectory, sizeof EDLDirectory, EvalChar[1]);
    set(EDLCurrentExtension, sizeof EDLCurrentExtension, EvalChar[2]);
}

const FlexCommand EDLConfigCommands[] = {
    {"Edl", 2, 0, EDLPathKeyword},
    {"", 0, 0, nullptr},
};

int PageCount() {
    return edl_get_nb_events() / EDL_ROWS + 1;
}

// The message line holds MESSAGE_BUFFER_SIZE - 1 bytes. A path longer than its room there gives
// way in its middle, marked "...", so that its start and its file name still show and the words
// after it are never cut; never inside a character of several bytes.
std::string Elided(const std::string& s, size_t room) {
    const std::string mark = "...";
    if (s.size() <= room) return s;
    if (room <= mark.size()) return mark.substr(0, room);
    auto lead = [&](size_t at) { return at < s.size() && (uint8_t(s[at]) & 0xC0) == 0x80; };
    size_t head = (room - mark.size()) / 3; // the file name, at the end, matters most
    size_t tail = s.size() - (room - mark.size() - head);
    while (head > 0 && lead(head))
        --head;
    while (tail < s.size() && lead(tail))
        ++tail;
    return s.substr(0, head) + mark + s.substr(tail);
}

// The room a message's %s argument has on the line, given what its text adds around it.
size_t RoomFor(size_t around) {
    const size_t line = size_t(MESSAGE_BUFFER_SIZE) - 1;
    return around < line ? line - around : 0;
}

} // namespace

EdlPageHookTable EdlPageHooks = {DefaultConfirm, DefaultPick, PointerGetUserInterrupt,
                                 DefaultClearInterrupt};

void EDLMessage(const char* format, ...) {
    char text[MESSAGE_BUFFER_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    MessageDisplay(703, text);
}

void EDLRedraw() {
    if (GraphicsInitFlag)
        MenuDisplay();
    else
        MenuReDraw = 1;
}

int EDLConfig(const char* line) {
    return ConfigParseCommands(line, EDLConfigCommands);
}

void EDLLoad(const char* name) {
    // The name's entry ends with the list chosen, from the file list as with Enter: keys typed
    // later (a Y to a question, a name on another page) are not taken for a list's name.
    KeyboardString = nullptr;
    KeyboardClear();
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(EDLDirectory, EDLCurrentExtension, name ? name : "", path);
    char previous[sizeof EDLLibraryName];
    std::snprintf(previous, sizeof previous, "%s", EDLLibraryName);
    std::snprintf(EDLLibraryName, sizeof EDLLibraryName, "%.1023s", Library_File);
    {
        // The words message 701 puts around the path ("Loading EDL %s").
        const char* loading = MessageText(701);
        const size_t around = loading && std::strlen(loading) >= 2 ? std::strlen(loading) - 2 : 0;
        MessageDoing(701, Elided(path, RoomFor(around)).c_str());
    }
    const int failed = parse_edl(path);
    if (!failed)
        edl_set_sort_mode(SortingMode);
    else
        std::snprintf(EDLLibraryName, sizeof EDLLibraryName, "%s", previous);
    // A list's "NON-DROP FRAME" names no rate: in a PAL house its timecodes count 25 frames a
    // second, as the tapes and clips they name do.
    RecordFCM = ValidateFCM(edl_get_rec_fcm());
    EDLCurrentPage.value = 1;
    EDLRowsDrawn = EDL_ROWS;
    DeleteClipList();
    MenuReDraw = 1;
    EDLBuildClipList();
    // Lines that make no event are kept as comments: the operator is told how many, and why
    // the first did not read.
    if (const EDL* edl = edl_current(); !failed && edl && (edl->warnings > 0 || !edl->count)) {
        const std::string said = edl->warnings > 0
                                     ? " : " + std::to_string(edl->warnings) +
                                           (edl->warnings == 1 ? " line" : " lines") +
                                           " kept as comments (" +
                                           Elided(edl->first_warning, RoomFor(0) / 2) + ")"
                                     : std::string(" holds no events");
        const std::string text = "EDL " + Elided(path, RoomFor(4 + said.size())) + said;
        MessageDisplay(703, text.c_str());
    }
    if (failed) {
        const EDL* edl = edl_current();
        const std::string why = edl && !edl->failure.empty() ? edl->failure : path;
        Error(700, ("Cannot read " + why).c_str());
    }
}

void EDLLibraryFileInit() {
    if (PreviousLibraryDisplayMode < 0) {
        PreviousLibraryDisplayMode = LibraryDisplayMode;
        LibraryDisplayMode = 1;
    }
    // The configured directory, made when it is missing so that the list can show it.
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(EDLDirectory, "", "", path);
    ::mkdir(path, 0775);
    LibraryFileInit();
}

void EDLLibraryFileUnInit() {
    if (PreviousLibraryDisplayMode >= 0) LibraryDisplayMode = PreviousLibraryDisplayMode;
    PreviousLibraryDisplayMode = -1;
}

void EDLExtensionEdit() {
    LibraryScanFiles(EDLDirectory, EDLCurrentExtension);
    MenuReDraw = 1;
}

void SortingModeChange() {
    edl_set_sort_mode(SortingMode);
    EDLRowsDrawn = EDL_ROWS;
    MenuReDraw = 1;
}

void EDLPage() {
    const int which = PickFunction ? PickFunction->matchValue : 0;
    const int n = edl_get_nb_events();
    switch (which) {
    case 0:
        EDLCurrentPage.value = 1;
        break;
    case 1:
        EDLCurrentPage.value = n / EDL_ROWS + 1;
        break;
    case 2:
        if (EDLCurrentPage.value > 1) --EDLCurrentPage.value;
        break;
    case 3:
        if (n / EDL_ROWS >= EDLCurrentPage.value) ++EDLCurrentPage.value;
        break;
    }
    EDLRowsDrawn = EDL_ROWS;
    MenuReDraw = 1;
}

std::string EDLPageTitle() {
    char title[64];
    if (edl_empty()) {
        std::snprintf(title, sizeof title, "Page 0/0");
    } else {
        const int pages = PageCount();
        EDLCurrentPage.value = std::clamp(EDLCurrentPage.value, 1, pages);
        std::snprintf(title, sizeof title, "Page %d/%d", EDLCurrentPage.value, pages);
    }
    return title;
}

void EDLPageDisplay() {
    MenuDrawItemTitle(EDLPageTitle().c_str());
}

std::string EDLCellText(int cell) {
    if (edl_empty()) return "";
    if (EDLRowsDrawn >= EDL_ROWS) {
        edl_goto_page(EDLCurrentPage.value - 1, EDL_ROWS);
        EDLRowsDrawn = 0;
    }
    std::string text;
    if (!edl_end()) {
        char a[256], b[256];
        switch (cell) {
        case 0:
            std::snprintf(a, sizeof a, "%-.4d", edl_get_event_num());
            text = a;
            break;
        case 1:
            text = edl_get_reel(a, sizeof a);
            break;
        case 2:
            text = edl_get_channels(a, sizeof a);
            break;
        case 3:
            text = std::string(edl_get_effect_type(a, sizeof a)) + " " +
                   edl_get_effect_param(b, sizeof b);
            break;
        case 4:
            text = edl_get_sin(a, sizeof a);
            break;
        case 5:
            text = edl_get_sout(a, sizeof a);
            break;
        case 6:
            text = edl_get_rin(a, sizeof a);
            break;
        case 7:
            text = edl_get_rout(a, sizeof a);
            break;
        }
        if (cell == 7) edl_next_event();
    }
    if (cell == 7) ++EDLRowsDrawn;
    return text;
}

void EDLDisp() {
    if (edl_empty() || !MenuFunction) return;
    const std::string text = EDLCellText(MenuFunction->matchValue);
    MenuDrawItemTitle(text.c_str());
}
