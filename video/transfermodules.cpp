// The three transfer modules as tables of their differences, their prefixed entry points and
// their pages' menu functions: "LibraryEthernet", "LibraryScsi" and "LibraryGio". The SCSI
// module's OSCON protocol has no driver: its devices are listed and selectable, and their
// loads, saves and record writes are refused with the no-device error.
#include "base/error.h"
#include "base/message.h"
#include "clip/timecode.h"
#include "menu/menu.h"
#include "video/netdrivers.h"
#include "video/scsidrivers.h"
#include "video/transfer.h"
#include "video/transferint.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Serves three buses with one set of transfer code: a constant table for each bus holds what
// differs, and a static initialiser ties it to a module object and its two number fields. Macros
// then stamp out, for each module, thin functions that pass that object on and menu rows that
// point at them. Starting a page or drawing its name row installs one idle function, which polls
// the current device's background count and shows progress until the page ends. Its state is
// shared by the three pages, so it follows one module at a time. The flag below starts at 1 and
// ConfigLine clears it for a GIO device.
int GioMenuEnable = 1;

namespace tmodules {
using namespace transfer;

// A device's protocol number is its index here, found by ConfigLine without regard to case, so
// "accom" gives 3. Index 0 is the number TransferInitModule gives the no-device entry, so real
// protocols start at 1.
const char* const kEthernetProtocols[] = {"", "A66", "A60", "ACCOM", "WSD", "QF"};
// Runs parallel to the names above: entry i must make the driver of name i, or a device would be
// opened with another protocol's driver. The count in the module's table (6 here) must grow with
// both lists, since ConfigLine searches no further than that.
const TransferInit kEthernetDrivers[] = {nullptr,           EthernetA66Init, EthernetA60Init,
                                         EthernetAccomInit, EthernetWsdInit, EthernetQfInit};
// The order is this module's own: WSD is 2 here, 4 for Ethernet and 1 for GIO, so a protocol
// number means nothing without its module.
const char* const kScsiProtocols[] = {"", "A66", "WSD", "Accom", "QF", "DST", "OSCON", "PRONTO"};
// The null at index 6 is OSCON's and has to stay, as it keeps PRONTO's initialiser at 7.
// TransferInitModule calls no initialiser for a null entry and notes the missing driver on the
// console instead.
const TransferInit kScsiDrivers[] = {nullptr,    ScsiA66Init, ScsiWsdInit, ScsiAccomInit,
                                     ScsiQfInit, ScsiDSTInit, nullptr,     ScsiPVInit};
const char* const kGioProtocols[] = {"", "WSD"};
// The null at 0 is never called, because TransferInitModule and HasDriver look in this list only
// for protocols above 0.
const TransferInit kGioDrivers[] = {nullptr, GioWsdInit};

// The entries are matched to the structure's fields by position alone, so one added or left out
// shifts all that follow, often without a compile error as many are plain integers. The 0 after
// the console format says that configuration lines carry no version: ConfigLine then takes the
// frame count from parameter 3 and the first frame from 4, and prints four values, which the
// format must match.
const TransferModuleInfo kEthernet = {
    "Ethernet",
    "ETHERNET",
    "LibraryEthernet",
    "ETHERNET   : Protocol %s Device %s Frames %d Start Frame %d\n",
    0,
    kEthernetProtocols,
    6,
    kEthernetDrivers,
    246,
    247,
    "ETHERNET",
    "Ethernet Read Frames",
    "Ethernet Write Frames",
    "Ethernet Background Load",
    "Ethernet Background Save",
    "Ethernet Load",
    "Ethernet Save",
    151,
    150,
    380,
    381,
    382,
    383,
    384,
    385,
    245,
    250,
    249,
    253,
    248,
    254,
    1,
    0,
    0,
    1,
    0,
    0,
    EthernetDriverFree,
    386,
    387,
    388,
    389,
    390,
    391,
    378,
    379};
// The 1 after the console format turns the version on: TransferConfig asks for five parameters
// instead of four, ConfigLine reads the version from 3, the frame count from 4 and the first frame
// from 5, and prints five values. The %g in the format and this 1 must change together, or printf
// would read its arguments wrongly.
const TransferModuleInfo kScsi = {
    "Scsi",
    "SCSI",
    "LibraryScsi",
    "SCSI       : Protocol %s Device %s Version %g Frames %d Start Frame %d\n",
    1,
    kScsiProtocols,
    8,
    kScsiDrivers,
    266,
    267,
    "SCSI",
    "Scsi Read Frames",
    "Scsi Write Frames",
    "Scsi Load",
    "Scsi Save",
    "SCSI Load",
    "SCSI Save",
    16,
    15,
    392,
    393,
    394,
    395,
    396,
    397,
    265,
    270,
    269,
    274,
    268,
    275,
    0,
    1,
    0,
    0,
    1,
    0,
    ScsiDriverFree,
    398,
    399,
    400,
    401,
    402,
    403,
    404,
    405};
// The protocol count of 2 includes the empty entry 0, so WSD is the one protocol a GIO line can
// name. Some message numbers equal those in the SCSI table, so changing such a text changes it for
// both modules.
const TransferModuleInfo kGio = {"Gio",
                                 "GIO",
                                 "LibraryGio",
                                 "GIO       : Protocol %s Device %s Frames %d Start Frame %d\n",
                                 0,
                                 kGioProtocols,
                                 2,
                                 kGioDrivers,
                                 781,
                                 782,
                                 "GIO",
                                 "Gio Read Frames",
                                 "Gio Write Frames",
                                 "Gio Background Load",
                                 "Gio Background Save",
                                 "GIO Load",
                                 "GIO Save",
                                 16,
                                 15,
                                 882,
                                 883,
                                 884,
                                 885,
                                 886,
                                 887,
                                 780,
                                 785,
                                 784,
                                 789,
                                 783,
                                 790,
                                 0,
                                 1,
                                 1,
                                 0,
                                 2,
                                 1,
                                 GioDriverFree,
                                 888,
                                 889,
                                 878,
                                 879,
                                 880,
                                 881,
                                 876,
                                 877};

// These limits hold only until a device is selected. SetPageValues then sets the start field's
// range and value and the count's maximum from the device, and pulls the count into range. A
// device of 300 frames whose first is 10 gives starts from 10 to 299 and a count of at most 300;
// TransferLoad cuts the count further, to 10 for a start of 290.
NumericRecord ethernetStart = {0, 0, 749, 1.0f}, ethernetFrames = {1, 1, 749, 1.0f};
NumericRecord scsiStart = {0, 0, 749, 1.0f}, scsiFrames = {1, 1, 749, 1.0f};
NumericRecord gioStart = {0, 0, 749, 1.0f}, gioFrames = {1, 1, 749, 1.0f};

// Ties a module to its table and its page's two number fields. The pointers are kept, not copies,
// so all three targets must live as long as the module; TransferReset leaves them set, so a module
// can be configured again after it.
TransferModule& Make(TransferModule& m, const TransferModuleInfo* info, NumericRecord* start,
                     NumericRecord* frames) {
    m.info = info;
    m.startFrame = start;
    m.framesValue = frames;
    // The module is returned only so that the calls can be chained in the one initialiser
    // expression below.
    return m;
}

} // namespace tmodules

// Defined ahead of the initialiser that fills them: within one source file, objects are
// initialised in the order of their definitions, so moving these below it would have Make write to
// modules not yet constructed.
TransferModule EthernetModule, ScsiModule, GioModule;
namespace tmodules {
using namespace transfer;
// A constant whose initialiser is run for its side effect, as a call cannot stand alone at
// namespace scope. The comma operators run the three Make calls in order and the final true is the
// value kept. Until this has run a module's info is null, and the shared functions read info
// without a check, so static initialisers in other source files must not use the modules.
[[maybe_unused]] const bool made =
    (Make(EthernetModule, &kEthernet, &ethernetStart, &ethernetFrames),
     Make(ScsiModule, &kScsi, &scsiStart, &scsiFrames),
     Make(GioModule, &kGio, &gioStart, &gioFrames), true);
} // namespace tmodules

// ---- Prefixed entry points ----

#define TRANSFER_ENTRY_POINTS(Prefix, module)                                                      \
    int Prefix##Config(const char* line) {                                                         \
        return TransferConfig(module, line);                                                       \
    }                                                                                              \
    void Prefix##Init() {                                                                          \
        TransferInitModule(module);                                                                \
    }                                                                                              \
    void Prefix##UnInit() {                                                                        \
        TransferUnInit(module);                                                                    \
    }                                                                                              \
    int Prefix##ReadFrames(ClipRecord* clip, int start, int count, int argument, int first,        \
                           int message) {                                                          \
        return TransferReadFrames(module, clip, start, count, argument, first, message);           \
    }                                                                                              \
    int Prefix##WriteFrames(ClipRecord* clip, int start, int count, int argument, int first,       \
                            int message) {                                                         \
        return TransferWriteFrames(module, clip, start, count, argument, first, message);          \
    }                                                                                              \
    void Prefix##ProcessRecord(const char* name, int frame, void* buffer) {                        \
        TransferProcessRecord(module, name, frame, buffer);                                        \
    }                                                                                              \
    int Prefix##GetId(const char* name) {                                                          \
        return TransferGetId(module, name);                                                        \
    }                                                                                              \
    void Prefix##SelectDevice(int index) {                                                         \
        TransferSelectDevice(module, index);                                                       \
    }                                                                                              \
    void Prefix##IdleCheck() {                                                                     \
        TransferIdleCheck(module, 1);                                                              \
    }                                                                                              \
    void Prefix##ExitConfirm() {                                                                   \
        TransferExitConfirm(module);                                                               \
    }                                                                                              \
    void Prefix##CheckSelection() {                                                                \
        TransferCheckSelection(module);                                                            \
    }

// Each line defines global functions such as EthernetConfig and EthernetIdleCheck, whose full
// names appear nowhere in the text, so a search for one has to look for the part after the prefix.
// They hold no logic of their own: a change in behaviour belongs in the shared function or in the
// module's table.
TRANSFER_ENTRY_POINTS(Ethernet, EthernetModule)
TRANSFER_ENTRY_POINTS(Scsi, ScsiModule)
TRANSFER_ENTRY_POINTS(Gio, GioModule)

// ---- The pages ----

namespace tmodules {
using namespace transfer;

constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
// Picking another device changes the start, count and name fields through SetPageValues, so the
// whole page is redrawn and not just this row.
constexpr uint32_t kPopup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
// A press steps the choice on (and acts on the new value).
constexpr uint32_t kChoice =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
// The field is emptied when pressed, so an entry ended at once hands over blank text, which Rename
// has to treat as no change.
constexpr uint32_t kText =
    MENU_FN_WAIT_RELEASE | MENU_FN_CLEAR | MENU_FN_REDRAW_ITEM | MENU_FN_EDIT | MENU_FN_TITLE;

// The progress of the current device's background transfer, for the page's idle pass.
TransferModule* progressModule = nullptr;
// The frame count last put on the message line. No count is negative, so -1 makes the next pass
// show whatever it finds, even 0.
int progressShown = -1;

// Runs again and again while a page is up, so it writes to the message line only when the count
// has moved, and otherwise leaves SayWaiting to judge whether the device has been silent too long.
// It only reads the transfer's state; finishing a transfer is left to the module's idle check.
void ProgressIdle() {
    TransferModule* m = progressModule;
    if (!m) return;
    TransferDevice& d = m->device[m->current];
    // Between transfers the count shown is forgotten: the next one's first count is shown even
    // when it is the one the last showed (a load stopped before its first frame, then another).
    if (!d.backgroundKind) progressShown = -1;
    // Once a stop has been asked for, no more progress is written, though frames may still be
    // counted until the task ends.
    if (!d.backgroundKind || d.backgroundStop) return;
    // Read once into a local, since the background task may raise it at any moment: the
    // comparison, the estimate and the text then all use the same number.
    const int done = d.backgroundDone;
    const bool save = d.backgroundKind == TRANSFER_KIND_SAVE;
    if (done == progressShown) {
        // The idle check moves the last progress on as the frames come.
        SayWaiting(*m, d, save, d.lastProgress, done);
        return;
    }
    progressShown = done;
    int minutes = 0, seconds = 0;
    // With no frame done there is no pace to measure and the division below would be by zero, so
    // the time left is shown as 0 minutes 0 seconds.
    if (done > 0) {
        const double per = (ClockSeconds() - d.timerStart) / done;
        // The average time per frame so far, times the frames still to come, rounded to the
        // nearest second. With 40 of 100 frames done in 60 seconds, per is 1.5 and left is 90,
        // shown as 1 minute 30 seconds.
        const int left = int(per * (d.transferCount - done) + 0.5);
        minutes = left / 60;
        seconds = left % 60;
    }
    const TransferModuleInfo& info = *m->info;
    // Singular or plural goes by the frames asked for, not by those done, so the wording stays the
    // same throughout a transfer. The four values must keep the order in which all of these
    // messages take them.
    MessageDisplay(ForCount(d.transferCount, save ? info.msgSaveProgress : info.msgLoadProgress,
                            save ? info.msgSaveProgressOne : info.msgLoadProgressOne),
                   d.transferCount, done, minutes, seconds);
}

// Which module's page is meant: 0 Ethernet, 1 SCSI, 2 GIO, the order of kPages and kModules. The
// choice row on the SCSI page changes it directly, and PageStart sets it to match the page really
// opened.
int transferMethod = 0;

// The page's progress display: installed again by every drawing of the page, since a page
// pushed after its start function ran (Main's Transfer button) begins without an idle function.
void ShowProgress(TransferModule& m) {
    void (*idle)() = nullptr;
    IdleGetFunction(&idle);
    // Nothing is reset when this module is already being followed, so redrawing the page does not
    // write the same progress again. Both tests are needed: the pages share one idle function, so
    // finding it installed does not tell whose device it watches.
    if (idle == ProgressIdle && progressModule == &m) return;
    progressModule = &m;
    progressShown = -1;
    IdleSetFunction(ProgressIdle);
}

// Prepares a module's page: it becomes the chosen method, its progress is followed, and its
// current device's values are loaded into the fields.
void PageStart(TransferModule& m) {
    transferMethod = &m == &EthernetModule ? 0 : &m == &ScsiModule ? 1 : 2;
    ShowProgress(m);
    // ShowProgress returns early if this module is already followed, so the count is forgotten
    // here as well and a reopened page shows the progress at once.
    progressShown = -1;
    // Before TransferInitModule has run there is no no-device entry to fall back on, so nothing is
    // selected. Selecting the current device again refreshes the field ranges, but it can raise
    // the busy error, which is why it comes last, after the progress display is in place.
    if (m.initialised) TransferSelectDevice(m, m.current);
}

// The exit action of all three pages. Should it run after another page has started, it stops that
// page's progress too, until the drawing of its name row calls ShowProgress again.
void PageEnd() {
    void (*idle)() = nullptr;
    IdleGetFunction(&idle);
    // Only this display's own idle function is taken out; one that something else has installed
    // since stays.
    if (idle == ProgressIdle) IdleSetFunction(nullptr);
    progressModule = nullptr;
}

// The name pop-up: "kind: name" a device, the no-device entry by its name alone.
void NameDisplay(TransferModule& m) {
    ShowProgress(m);
    if (!MenuItem) return;
    // The list is filled only while the item is not yet marked as a pop-up list; adding on every
    // drawing would repeat the devices.
    if (!(MenuItem->flags & MENU_ITEM_POPUP_LIST)) {
        for (int i = 0; i < m.count; ++i) {
            TransferDevice& d = m.device[i];
            // The row's value is the module's current index, so list entry i has to be device i.
            // That holds because ConfigLine and TransferInitModule give every counted device both
            // buffers, and nothing is skipped here after that.
            if (!d.label || !d.name) continue;
            // Without a driver there is no kind to put in front, as for the no-device entry and an
            // OSCON device, so the bare name is used. Label and name buffers are the same size, so
            // a very long name loses its end once a kind precedes it.
            if (d.protocol == 0 || !d.driver)
                std::snprintf(d.label, TRANSFER_NAME_SIZE, "%s", d.name);
            else
                std::snprintf(d.label, TRANSFER_NAME_SIZE, "%s: %s", d.driver->kind, d.name);
            MenuAddPopup(MenuItem, d.label);
        }
    }
    // The list is indexed only when it exists and reaches as far as the current device; otherwise
    // the title comes from the device itself.
    if (MenuItem->stateCount > 0 && MenuItem->labels && m.current < MenuItem->stateCount) {
        MenuItem->state = int16_t(m.current);
        MenuDrawItemTitle(MenuItem->labels[m.current]);
    } else {
        MenuDrawItemTitle(m.current < m.count && m.device[m.current].name ? m.device[m.current].name
                                                                          : kNoDevice);
    }
}

// The name text renames the current device: the next connection goes to the new host.
void Rename(TransferModule& m, const char* text) {
    TransferDevice& d = m.device[m.current];
    // An entry ended with nothing typed (the field is cleared at its press) leaves the name:
    // a device without one is named by nothing in its messages, and is no host to reach.
    const bool blank = !text || text[std::strspn(text, " \t")] == '\0';
    // The no-device entry is refused as well as blank text, since its name is the text shown when
    // nothing is selected.
    if (!d.inUse || m.current == m.nullIndex || !d.name || blank) {
        // Nothing to rename: the field shows the entry's own name again, not the text typed.
        std::snprintf(m.nameText, sizeof m.nameText, "%s", d.name ? d.name : kNoDevice);
        return;
    }
    // Written into the existing buffer, not a new one, so the pointer given to the driver's
    // initialiser stays valid. Text beyond the buffer's size is cut. TransferGetId and
    // TransferProcessRecord compare against this same buffer, so from here on they find the device
    // by its new name only.
    std::snprintf(d.name, TRANSFER_NAME_SIZE, "%s", text ? text : "");
    std::snprintf(d.label, TRANSFER_NAME_SIZE, "%s : %s", d.driver ? d.driver->kind : "", d.name);
}

// Page names in the order of transferMethod. This list and kModules must stay in step, or one
// module's page would open with another's device loaded into its fields.
const char* const kPages[] = {"LibraryEthernet", "LibraryScsi", "LibraryGio"};
TransferModule* const kModules[] = {&EthernetModule, &ScsiModule, &GioModule};

void EnterMethod() {
    // A value outside 0 to 2 opens the Ethernet page: a choice stepped on to 3 becomes 0, and
    // PageStart then stores that 0 back in transferMethod.
    const int method = transferMethod < 0 || transferMethod > 2 ? 0 : transferMethod;
    // The page is pushed before PageStart because a page pushed afterwards would begin without the
    // idle function that PageStart installs.
    PushMenuByName(kPages[method]);
    PageStart(*kModules[method]);
}

// The choice row's action. By now the press has already stepped transferMethod, so EnterMethod
// opens the page of the new choice, not the one shown when it was pressed.
void DeviceTransferMethod() {
    PushMenu(-1);
    EnterMethod();
}

} // namespace tmodules

// The second argument picks the way to run: TransferSave works in the foreground only for 1 and
// TransferLoad only for 2, and any other value goes to the background, hence 3 and 4. NamePicked
// selects the index that the pop-up has already stored in the module's current; if that device is
// busy elsewhere, TransferSelectDevice goes back to the previous one. The text field edits the
// module's nameText, the buffer that SetPageValues and Rename also write.
#define TRANSFER_PAGE_FUNCTIONS(Prefix, module, Text, textRecord)                                  \
    namespace tmodules {                                                                           \
    void Prefix##Save() {                                                                          \
        TransferSave(module, 1);                                                                   \
    }                                                                                              \
    void Prefix##Load() {                                                                          \
        TransferLoad(module, 2);                                                                   \
    }                                                                                              \
    void Prefix##BackgroundSave() {                                                                \
        TransferSave(module, 3);                                                                   \
    }                                                                                              \
    void Prefix##BackgroundLoad() {                                                                \
        TransferLoad(module, 4);                                                                   \
    }                                                                                              \
    void Prefix##Abort() {                                                                         \
        TransferAbort(module);                                                                     \
    }                                                                                              \
    void Prefix##NameDraw() {                                                                      \
        NameDisplay(module);                                                                       \
    }                                                                                              \
    void Prefix##NamePicked() {                                                                    \
        TransferSelectDevice(module, module.current);                                              \
    }                                                                                              \
    void Prefix##Renamed(const char* text) {                                                       \
        Rename(module, text);                                                                      \
    }                                                                                              \
    void Prefix##MenuInit() {                                                                      \
        PageStart(module);                                                                         \
    }                                                                                              \
    TextFieldRecord textRecord = {module.nameText, 200, 0, Prefix##Renamed};                       \
    }

// These expansions open the namespace themselves, so they must stand outside it, and ahead of the
// menu tables, which take the addresses of the functions and text records defined here.
TRANSFER_PAGE_FUNCTIONS(Ethernet, EthernetModule, HostName, ethernetText)
TRANSFER_PAGE_FUNCTIONS(Scsi, ScsiModule, DeviceName, scsiText)
TRANSFER_PAGE_FUNCTIONS(Gio, GioModule, DeviceName, gioText)

#define TRANSFER_BUTTON(name, fn)                                                                  \
    {                                                                                              \
        name, MENU_TYPE_BUTTON, tmodules::kButton, nullptr, fn, nullptr, 0, nullptr, MenuPickRect, \
            nullptr                                                                                \
    }
#define TRANSFER_ROWS(Prefix, module, textName, textRecord, start, frames)                         \
    TRANSFER_BUTTON(#Prefix "Save", tmodules::Prefix##Save),                                       \
        TRANSFER_BUTTON(#Prefix "Load", tmodules::Prefix##Load),                                   \
        TRANSFER_BUTTON(#Prefix "BackgroundSave", tmodules::Prefix##BackgroundSave),               \
        TRANSFER_BUTTON(#Prefix "BackgroundLoad", tmodules::Prefix##BackgroundLoad),               \
        TRANSFER_BUTTON(#Prefix "Abort", tmodules::Prefix##Abort),                                 \
        {#Prefix "StartFrame",                                                                     \
         MENU_TYPE_INT,                                                                            \
         tmodules::kNumber,                                                                        \
         &(tmodules::start),                                                                       \
         nullptr,                                                                                  \
         nullptr,                                                                                  \
         0,                                                                                        \
         nullptr,                                                                                  \
         MenuPickRect,                                                                             \
         nullptr},                                                                                 \
        {#Prefix "Frames",                                                                         \
         MENU_TYPE_INT,                                                                            \
         tmodules::kNumber,                                                                        \
         &(tmodules::frames),                                                                      \
         nullptr,                                                                                  \
         nullptr,                                                                                  \
         0,                                                                                        \
         nullptr,                                                                                  \
         MenuPickRect,                                                                             \
         nullptr},                                                                                 \
        {#Prefix "Name",                                                                           \
         MENU_TYPE_INT,                                                                            \
         tmodules::kPopup,                                                                         \
         &module.current,                                                                          \
         tmodules::Prefix##NamePicked,                                                             \
         nullptr,                                                                                  \
         0,                                                                                        \
         tmodules::Prefix##NameDraw,                                                               \
         MenuPickRect,                                                                             \
         nullptr},                                                                                 \
        {textName, MENU_TYPE_TEXT, tmodules::kText, &(tmodules::textRecord), nullptr, nullptr, 0,  \
         nullptr,  MenuPickRect,   nullptr},                                                       \
        TRANSFER_BUTTON(#Prefix "MenuInit", tmodules::Prefix##MenuInit),                           \
        TRANSFER_BUTTON(#Prefix "MenuExit", tmodules::PageEnd)

MenuFunctionRecord EthernetMenuFunctions[] = {
    TRANSFER_ROWS(Ethernet, EthernetModule, "EthernetHostName", ethernetText, ethernetStart,
                  ethernetFrames),
    TRANSFER_BUTTON("EthernetStart", tmodules::EthernetMenuInit),
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

// Besides its own rows, this table carries the two that serve all three modules: the method
// choice, and the button that opens the page of the method last chosen. The end row must stay
// last, as the array carries no count.
MenuFunctionRecord ScsiMenuFunctions[] = {
    TRANSFER_ROWS(Scsi, ScsiModule, "ScsiDeviceName", scsiText, scsiStart, scsiFrames),
    {"DeviceTransferMethod", MENU_TYPE_INT, tmodules::kChoice, &tmodules::transferMethod,
     tmodules::DeviceTransferMethod, nullptr, 0, nullptr, MenuPickRect, nullptr},
    TRANSFER_BUTTON("DeviceMenuSelect", tmodules::EnterMethod),
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

// GioStart is a second name for the action of GioMenuInit. The GioMenuEnable row has no action and
// points straight at the flag, so it reflects whatever ConfigLine left there.
MenuFunctionRecord GioMenuFunctions[] = {
    TRANSFER_ROWS(Gio, GioModule, "GioDeviceName", gioText, gioStart, gioFrames),
    TRANSFER_BUTTON("GioStart", tmodules::GioMenuInit),
    {"GioMenuEnable", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &GioMenuEnable, nullptr, nullptr, 1,
     nullptr, nullptr, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
