// Disk-recorder definitions: the Ddr keyword, the table of recorders with its no-recorder
// entry, opening a recorder's controller by protocol, selection and the accessors others use
// (see ddr.h).
#include "video/ddr.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/log.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "menu/menu.h"
#include "video/busy.h"
#include "video/videosettings.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const DdrProtocols[DDR_PROTOCOL_COUNT] = {"",    "A60", "A65",  "A66",   "ACCOM",
                                                      "WSD", "QF",  "VLAN", "PRONTO"};
const char* const DdrConnections[DDR_CONNECT_COUNT] = {"601", "DAC", "AIO", "SCSI", "ETHER", "GIO"};
const char DdrNoneName[] = "No DDR selected";

DdrRecord Ddr[DDR_TABLE];
int DdrTotal = 0, DdrCurrent = 0, DdrNoneIndex = 0, DdrLastSelected = 0, DdrSavedCurrent = 0;
int DdrMenu = 0, DdrDevice = 0;
float DdrSpeed = 1.0f;
int DdrRecordPath = 0;

namespace {

const char* Param(int i) {
    return EvalChar[i] ? EvalChar[i] : "";
}
bool Given(int i) {
    return *Param(i) != 0;
}

char* Copy(const char* text) {
    const size_t n = std::strlen(text);
    char* c = static_cast<char*>(std::malloc(n + 1));
    if (!c) ErrorUnixCode(0, ENOMEM, "%s", "disk recorder name");
    std::memcpy(c, text, n + 1);
    return c;
}
char* NewLabel() {
    char* l = static_cast<char*>(std::calloc(DDR_LABEL_SIZE, 1));
    if (!l) ErrorUnixCode(0, ENOMEM, "%s", "disk recorder label");
    return l;
}

void DdrDefine() {
    const char* word = Param(1);
    if (DdrTotal >= DDR_MAX) ErrorFatal(170, word);
    const int protocol = VideoWordIndex(word, DdrProtocols, DDR_PROTOCOL_COUNT);
    if (protocol < 0) {
        // The dumps' refusal shares the number: the text names what is wrong.
        char what[320];
        std::snprintf(what, sizeof what, "the protocol word %.200s is not known", word);
        ErrorFatal(171, what);
    }
    DdrRecord& r = Ddr[DdrTotal];
    r = DdrRecord{};
    r.valid = 1;
    r.protocol = protocol;
    r.port = Copy(Param(2));
    r.label = NewLabel();
    r.version = EvalFloat[4];
    r.delay = EvalFloat[3];
    r.connection = 0;
    r.recordProcessed = 0;
    r.windowStart = r.windowEnd = -1;
    r.editStart = -1;
    r.editDuration = 30;
    r.editOption = 2;
    r.vlanNode = protocol == DDR_PROTOCOL_VLAN ? int(EvalFloat[15]) : -1;
    if (!strcasecmp(Param(7), "ON")) r.recordProcessed = 1;
    if (Given(8)) r.windowStart = int(EvalFloat[8]);
    if (Given(9)) r.windowEnd = int(EvalFloat[9]) + r.windowStart;
    // Connection words are matched as written: "scsi" is not "SCSI".
    for (int i = 0; i < DDR_CONNECT_COUNT; ++i)
        if (!std::strcmp(Param(10), DdrConnections[i])) DdrRecordPath = i;
    r.connection = DdrRecordPath;
    if (Given(11)) r.editStart = int(EvalFloat[11]);
    if (Given(12)) r.editDuration = int(EvalFloat[12]);
    if (Given(13)) r.editOption = int(EvalFloat[13]);
    if (Given(14)) r.baud = int(EvalFloat[14]);
    r.videoInputPort = Given(16) ? int(EvalFloat[16]) : 2;
    if (EvalFloat[5] > 0) {
        DdrSpeed = EvalFloat[5];
        r.speed = EvalFloat[5];
    }
    r.frames = Given(6) ? int(EvalFloat[6]) : -1;
    if (Given(6))
        std::printf("DDR        : %s on %s delay %g Version %g Speed %g Frames %g", word, r.port,
                    double(EvalFloat[3]), double(EvalFloat[4]), double(EvalFloat[5]),
                    double(EvalFloat[6]));
    else
        std::printf("DDR        : %s on %s delay %g Version %g Speed %g", word, r.port,
                    double(EvalFloat[3]), double(EvalFloat[4]), double(EvalFloat[5]));
    if (Given(15)) std::printf(" VLAN node %d", r.vlanNode);
    if (Given(16)) std::printf(" Galileo Video Input Port %d", r.videoInputPort);
    std::printf("\n");
    ++DdrTotal;
}

const FlexCommand DdrConfigCommands[] = {
    {"Ddr", 16, 0, DdrDefine},
    {"", 0, 0, nullptr},
};

bool PortBusy(const DdrRecord& r) {
    return r.port && *r.port && r.protocol != DDR_PROTOCOL_NONE && DeviceCheckBusy(r.port);
}

void BecomeNone(DdrRecord& r) {
    r.valid = 1;
    std::free(r.port);
    r.port = Copy(DdrNoneName);
    std::free(r.label);
    r.label = NewLabel();
    r.frames = 30;
    if (r.controller != &DdrEmptyController) DdrFreeController(r.controller);
    r.controller = &DdrEmptyController;
}

} // namespace

int DdrConfig(const char* line) {
    return ConfigParseCommands(line, DdrConfigCommands);
}

DdrRecord* DdrCurrentRecord() {
    if (!DdrTotal || DdrCurrent < 0 || DdrCurrent >= DdrTotal) return nullptr;
    return &Ddr[DdrCurrent];
}

void DdrOpenPort(DdrRecord& r) {
    const int standard = VideoStandard == VIDEO_STANDARD_NTSC ? 1 : 0;
    switch (r.protocol) {
    case DDR_PROTOCOL_NONE:
        BecomeNone(r);
        return;
    case DDR_PROTOCOL_A60:
    case DDR_PROTOCOL_A65:
    case DDR_PROTOCOL_A66:
    case DDR_PROTOCOL_ACCOM:
    case DDR_PROTOCOL_WSD:
    case DDR_PROTOCOL_QF:
    case DDR_PROTOCOL_PRONTO: {
        // A recorder whose port could not be opened holds the empty controller: it is tried
        // again whatever DdrMenu says.
        if (!DdrMenu || !r.controller || r.controller == &DdrEmptyController) {
            // A fresh controller replaces the old one only once the new one is open: a port that
            // fails to open leaves nothing half-made behind.
            DdrController* made = nullptr;
            switch (r.protocol) {
            case DDR_PROTOCOL_A60:
                A60Init(r.port, r.version, standard, &made);
                break;
            case DDR_PROTOCOL_A65:
                A65Init(r.port, r.version, standard, &made, r.baud);
                break;
            case DDR_PROTOCOL_A66:
                A66Init(r.port, r.version, standard, &made, r.baud);
                break;
            case DDR_PROTOCOL_ACCOM:
                AccomInit(r.port, r.version, standard, &made);
                break;
            case DDR_PROTOCOL_WSD:
                WsdInit(r.port, r.version, standard, &made);
                break;
            case DDR_PROTOCOL_QF:
                QfInit(r.port, r.version, standard, &made);
                break;
            default:
                pvInit(r.port, r.version, standard, &made);
                break;
            }
            if (r.controller != made) DdrFreeController(r.controller);
            r.controller = made ? made : &DdrEmptyController;
        }
        DdrMenu = 1;
        if (r.controller && r.controller != &DdrEmptyController) r.controller->vlanNode = -1;
        return;
    }
    case DDR_PROTOCOL_VLAN:
        // A network node has no controller of its own; the empty one lets selection, transport
        // and shutdown treat it as every other recorder.
        if (!r.controller) r.controller = &DdrEmptyController;
        return;
    default:
        return;
    }
}

namespace {

// A recorder with a port of its own that holds the empty controller: its port could not be
// opened.
bool Unopened(const DdrRecord& r) {
    return r.protocol != DDR_PROTOCOL_NONE && r.protocol != DDR_PROTOCOL_VLAN &&
           r.protocol < DDR_PROTOCOL_COUNT &&
           (!r.controller || r.controller == &DdrEmptyController);
}

// A recorder that cannot be opened at start-up is said on the console and in the log and left
// with the empty controller, as a missing board is: start-up goes on without it, and entering
// recorder tries its port again when it is chosen.
void OpenAtStartUp(DdrRecord& r) {
    try {
        DdrOpenPort(r);
    } catch (const ErrorJump& j) {
        const std::string why = j.number ? ErrorLastText() : "abandoned";
        ErrorSetAdvice("%s", ""); // no advice of its own is left for a later error
        if (!r.controller) r.controller = &DdrEmptyController;
        Log("DDR        : %s %s not opened: %s\n", DdrProtocols[r.protocol], r.port ? r.port : "",
            why.c_str());
        std::printf("DDR        : %s %s not opened: %s\n", DdrProtocols[r.protocol],
                    r.port ? r.port : "", why.c_str());
        std::fflush(stdout);
    }
}

} // namespace

void DdrInit() {
    DdrNoneIndex = DdrTotal;
    ++DdrTotal;
    for (int i = 0; i < DdrTotal; ++i) {
        DdrRecord& r = Ddr[i];
        if (r.protocol != DDR_PROTOCOL_NONE) MessageDisplay(50, DdrProtocols[r.protocol], r.port);
        OpenAtStartUp(r);
        DdrMenu = 0;
    }
    DdrMenu = 1;
    if (DdrCurrent >= 0 && DdrCurrent < DdrTotal && Unopened(Ddr[DdrCurrent]))
        DdrCurrent = DdrNoneIndex;
    DdrSelect();
}

int DdrUnInit() {
    int result = 0;
    for (int i = 0; i < DdrTotal; ++i) {
        DdrController* c = Ddr[i].controller;
        if (c && c->UnInit) result = c->UnInit(c);
    }
    return result;
}

void DdrSelect() {
    if (!DdrTotal) return;
    if (DdrCurrent < 0 || DdrCurrent >= DdrTotal) DdrCurrent = DdrLastSelected;
    DdrRecord& r = Ddr[DdrCurrent];
    if (PortBusy(r)) {
        const char* port = r.port;
        DdrCurrent = DdrLastSelected;
        MenuUpdate(&DdrCurrent, 1);
        DeviceErrorIfBusy(port, "DDR");
        return;
    }
    if (Unopened(r)) {
        // Chosen again, it is opened again; one that still cannot be leaves the selection
        // where it was.
        try {
            DdrOpenPort(r);
        } catch (const ErrorJump&) {
            DdrCurrent = DdrLastSelected;
            MenuUpdate(&DdrCurrent, 1);
            throw;
        }
    }
    DdrLastSelected = DdrCurrent;
    if (r.valid) {
        DdrPlayDelayNumeric.value = r.delay;
        int frames = r.frames;
        if (frames == -1 && r.controller && r.controller->Frames)
            r.controller->Frames(r.controller, &frames);
        DdrFrameNumeric.maximum = frames;
    }
    DdrSavedCurrent = DdrCurrent;
    DdrAutoRecord = 1 - r.recordProcessed;
    DdrStartFrameNumeric.maximum = r.frames - 1;
    DdrFrameDurationNumeric.maximum = r.frames;
    DdrInPointNumeric.maximum = r.frames - 1;
    DdrOutPointNumeric.maximum = r.frames - 1;
    r.currentFrame = 0;
    r.connection = DdrRecordPath;
    // While the page shows this recorder's whole disk, its record window and the entries that
    // hold it stay as they were, for when the page is left.
    if (DdrCurrent != DdrWholeRecorder) {
        if (r.windowStart > 0)
            DdrStartFrameNumeric.value = r.windowStart;
        else
            r.windowStart = DdrStartFrameNumeric.value;
        if (r.windowEnd > 0) {
            // Cut to the recorder's frames once they are known: a count not asked yet (-1) must
            // not cut the configured window to nothing.
            if (r.frames >= 0 && r.windowEnd > r.frames + r.windowStart)
                r.windowEnd = r.frames + r.windowStart;
            DdrFrameDurationNumeric.value = r.windowEnd - r.windowStart;
        } else {
            // A window of the entries' length holds that many frames, as a configured one does.
            r.windowEnd = r.windowStart + DdrFrameDurationNumeric.value;
        }
    }
    if (r.frames == -1 && r.controller && r.controller->Frames)
        r.controller->Frames(r.controller, &r.frames);
    if (r.frames < DDR_MIN_FRAMES) Error(179, r.frames);
    DdrEditStartNumeric.value = r.editStart;
    DdrEditStartNumeric.maximum = r.frames - DDR_MIN_FRAMES;
    DdrEditDurationNumeric.value = r.editDuration;
    DdrEditDurationNumeric.minimum = DDR_MIN_FRAMES;
    DdrEditDurationNumeric.maximum = r.frames;
}

void DdrSayReady() {
    if (!DdrValid()) return;
    DdrRecord& r = Ddr[DdrCurrent];
    if (Unopened(r)) return;
    int frames = r.frames;
    if (frames == -1 && r.controller && r.controller->Frames)
        r.controller->Frames(r.controller, &frames);
    MessageDisplay(51, r.port ? r.port : "", frames);
}

void DdrCheckSelection() {
    if (!DdrTotal || DdrCurrent < 0 || DdrCurrent >= DdrTotal) return;
    if (!PortBusy(Ddr[DdrCurrent])) return;
    DdrCurrent = DdrLastSelected = DdrNoneIndex;
    DdrSelect();
}

int DdrValid() {
    return DdrTotal && DdrCurrent != DdrNoneIndex && Ddr[DdrCurrent].valid;
}

int DdrExist(const char* port, int protocol) {
    if (!port) return 0;
    for (int i = 0; i < DdrTotal; ++i)
        if (Ddr[i].valid && Ddr[i].port && !std::strcmp(Ddr[i].port, port) &&
            Ddr[i].protocol == protocol)
            return 1;
    return 0;
}

const char* DdrGetName() {
    const DdrRecord* r = DdrCurrentRecord();
    return r && r->port ? r->port : "";
}

int* DdrGetEditInfo(const char* port) {
    for (int i = 0; i < DdrTotal; ++i)
        if (Ddr[i].port && port && !strcasecmp(Ddr[i].port, port)) return &Ddr[i].editStart;
    Error(172, port ? port : "");
}

int DdrGetVideoInputPort() {
    const DdrRecord* r = DdrCurrentRecord();
    return r ? r->videoInputPort : 2;
}

int DdrVlanNode() {
    const DdrRecord* r = DdrCurrentRecord();
    return r && r->controller ? r->controller->vlanNode : -1;
}

void DdrSetCurrent() {
    DdrCurrent = DdrSavedCurrent;
}

void DdrClosePort() {
    DdrRecord* r = DdrCurrentRecord();
    if (!r || !r->controller || r->controller == &DdrEmptyController) {
        DdrMenu = 0;
        return;
    }
    DdrController* c = r->controller;
    switch (r->protocol) {
    case DDR_PROTOCOL_A60:
    case DDR_PROTOCOL_A65:
    case DDR_PROTOCOL_A66:
    case DDR_PROTOCOL_ACCOM:
    case DDR_PROTOCOL_WSD:
        if (c->handle > 0 && c->UnInit) c->UnInit(c);
        break;
    case DDR_PROTOCOL_QF:
        if (c->UnInit) c->UnInit(c);
        break;
    default:
        break;
    }
    DdrMenu = 0;
    c->handle = -1;
    c->vlanNode = -1;
}

void DdrResetDefinitions() {
    for (int i = 0; i < DDR_TABLE; ++i) {
        DdrRecord& r = Ddr[i];
        if (r.controller && r.controller != &DdrEmptyController) {
            if (r.controller->UnInit) r.controller->UnInit(r.controller);
            DdrFreeController(r.controller);
        }
        std::free(r.port);
        std::free(r.label);
        r = DdrRecord{};
    }
    DdrTotal = DdrCurrent = DdrNoneIndex = DdrLastSelected = DdrSavedCurrent = 0;
    DdrMenu = DdrDevice = 0;
    DdrSpeed = 1.0f;
    DdrRecordPath = 0;
    DdrResetPage();
}
