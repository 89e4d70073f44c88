// VTR definitions: the Vtr keyword, the table of records and its null entry, driver binding by
// protocol, and how a VTR becomes and stops being current (see vtr.h).
#include "video/vtr.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/videostandard.h"
#include "video/busy.h"
#include "video/serialdeck.h"
#include "video/videosettings.h"
#include "video/vtrddr.h"
#include "video/vtrtimecode.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds the table of VTRs from configuration lines, binds each record to a driver at start-up,
// and switches the current VTR on request. Lines are read first and append records; VtrInit then
// adds the null entry behind them and binds the drivers, so no definition should follow it. While
// a VTR is current its settings live in global working variables: opening copies them out of the
// record, closing copies them back. VtrCurrent is the VTR in force and VtrSelection the one asked
// for; VtrSelect brings the two together.
const char* const VtrProtocolNames[VTR_PROTOCOL_COUNT] = {"",    "NONE",  "VLAN", "SONY",
                                                          "WSD", "AMPEX", "BTS"};
const char* const VtrTimeCodes[3] = {"VITC", "LTC", "AUTO"};
const char VtrNullName[] = "No VTR selected";

namespace {
// Value initialisation leaves every operation slot null, which the wrappers take as an absent
// operation. Only the words whose "none" is not zero are set: descriptor 0 would be a valid one,
// so fd starts at -1.
VtrDriver NullTemplate() {
    VtrDriver d{};
    d.fd = -1;
    d.timeCodeType = VTR_TC_AUTO;
    d.vlanNode = -1;
    return d;
}
} // namespace

// One object shared by all records without a real driver. Its address is the mark by which the
// release code knows not to release it.
VtrDriver VtrNullFunctions = NullTemplate();

// Records fill the table from index 0 without gaps, VtrTotal being the next free index. After
// VtrInit the null entry is the last one, at VtrNullIndex.
VtrRecord Vtr[VTR_TABLE];
int VtrTotal = 0, VtrNullIndex = 0, VtrCurrent = 0, VtrSelection = 0;
int VtrProtocol = VTR_PROTOCOL_NONE, VtrTimeCodeType = VTR_TC_AUTO;
NumericRecord VtrRecordDelayNumeric = {0, -60, 60, 1.0f};
NumericRecord VtrPlayDelayNumeric = {0, -60, 60, 1.0f};
NumericRecord VtrPreRollNumeric = {150, 30, 300, 1.0f};
NumericRecord VtrPostRollNumeric = {30, 30, 300, 1.0f};
NumericRecord VtrOutputRetryNumeric = {10, 1, 10000, 1.0f};
NumericRecord VtrAutoTestNumeric = {100, 1, 10000, 1.0f};
uint32_t VtrStatus = 0;
int VtrDevice = 1, VtrStopOnExit = 1;
int32_t VtrFCM = FCM_25;
int VtrSavedFlushInterval = 5;
// One million divided by the frame rate: 1000000 / 29.97 is about 33366.7. VtrInit sets 40000 for
// PAL, from 25 frames a second.
float ClockTicksPerFrame = 33366.7f;
int VtrAudioCapture = 0, VtrAudioDump = 0;
int VtrAudioA1 = 1, VtrAudioA2 = 1;
int VtrDumpInProcess = 0, VtrDumpOutProcess = 0;

namespace {

const char* VtrParam(int i) {
    return EvalChar[i] ? EvalChar[i] : "";
}

// A numeric parameter: empty takes the default; anything but a number or an expression of
// numbers and variables is refused as the evaluator refuses an unknown word.
int Number(int i, int empty) {
    const char* text = VtrParam(i);
    if (!*text) return empty;
    for (const char* p = text; *p; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            // A word: a defined variable is a number, anything else is not.
            const char* e = p;
            // The whole identifier is taken, digits and underscores included, so a variable such
            // as "roll2" is looked up as one word.
            while (std::isalnum(static_cast<unsigned char>(*e)) || *e == '_')
                ++e;
            std::string word(p, size_t(e - p));
            float v;
            if (!EvalLookup(word.c_str(), &v)) Error(305, word.c_str());
            // The loop's own ++p follows, so p stops on the word's last character. In "roll2+5" it
            // is left on the 2 and the scan goes on at the plus sign.
            p = e - 1;
        }
    // The value comes from the evaluator's result for the whole expression; the scan above only
    // checks the words. The conversion drops the fraction: 12.9 gives 12.
    return int(EvalFloat[i]);
}

// The copy is the caller's to free with std::free; null when there is no memory.
char* Copy(const char* text) {
    const size_t n = std::strlen(text);
    char* c = static_cast<char*>(std::malloc(n + 1));
    if (c) std::memcpy(c, text, n + 1);
    return c;
}

// Clearing the record after the frees makes a second call harmless. The driver is not released
// here, only its pointer is lost, so the caller must release it first.
void FreeRecord(VtrRecord& r) {
    std::free(r.name);
    std::free(r.port);
    r = VtrRecord{};
}

// The working copy: the globals the page and the video board read while a VTR is current.
void LoadWorking(const VtrRecord& r) {
    VtrProtocol = r.protocol;
    VtrRecordDelayNumeric.value = r.recordDelay;
    VtrPlayDelayNumeric.value = r.playDelay;
    VtrPreRollNumeric.value = r.preroll;
    VtrPostRollNumeric.value = r.postroll;
    VtrTimeCodeType = r.timeCodeType;
    VideoInputFormat = r.inFormat;
    VideoOutputFormat = r.outFormat;
    VideoInSync = r.inSync;
    VideoOutSync = r.outSync;
}

// The reverse of LoadWorking: changes made on the page while the VTR was current are kept in its
// record. A setting added to one of the two must be added to the other, or it is lost or
// overwritten at the next change of VTR.
void StoreWorking(VtrRecord& r) {
    r.protocol = VtrProtocol;
    r.recordDelay = VtrRecordDelayNumeric.value;
    r.playDelay = VtrPlayDelayNumeric.value;
    r.preroll = VtrPreRollNumeric.value;
    r.postroll = VtrPostRollNumeric.value;
    r.inFormat = VideoInputFormat;
    r.outFormat = VideoOutputFormat;
    r.inSync = VideoInSync;
    r.outSync = VideoOutSync;
    r.timeCodeType = VtrTimeCodeType;
}

// An empty parameter takes the working value passed in, an unknown word is fatal with the caller's
// error number. The index returned is therefore valid for the table as long as the working value
// is.
int Lookup(int param, const char* const* table, int n, int working, int error) {
    const char* text = VtrParam(param);
    if (!*text) return working;
    const int i = VideoWordIndex(text, table, n);
    if (i < 0) ErrorFatal(error, text);
    return i;
}

void VtrDefine() {
    const char* name = VtrParam(2);
    // Nine configured VTRs at most: the tenth place of the table is kept for the null entry that
    // VtrInit appends.
    if (VtrTotal >= VTR_MAX) ErrorFatal(191, name);
    const int protocol = VideoWordIndex(VtrParam(1), VtrProtocolNames, VTR_PROTOCOL_COUNT);
    if (protocol < 0) ErrorFatal(192, VtrParam(1));
    // Everything is read before the record is touched: a refused line leaves nothing
    // half-defined.
    const int inFormat = Lookup(3, VideoFormats, VIDEO_FORMAT_COUNT, VideoInputFormat, 194);
    const int inSync = Lookup(4, VideoSyncs, VIDEO_SYNC_COUNT, VideoInSync, 195);
    const int outFormat = Lookup(5, VideoFormats, VIDEO_FORMAT_COUNT, VideoOutputFormat, 196);
    const int outSync = Lookup(6, VideoSyncs, VIDEO_SYNC_COUNT, VideoOutSync, 197);
    const int tcType = Lookup(8, VtrTimeCodes, 3, VtrTimeCodeType, 193);
    const int recordDelay = Number(9, 0), playDelay = Number(10, 0);
    const int preroll = Number(11, 150), postroll = Number(12, 30);
    const int vlanNode = Number(13, 0), inputPort = Number(14, 0);

    char* nameBuffer = static_cast<char*>(std::calloc(VTR_NAME_SIZE, 1));
    char* port = Copy(VtrParam(7));
    // Either allocation may have failed; both are freed before the raise, and freeing a null
    // pointer does nothing.
    if (!nameBuffer || !port) {
        std::free(nameBuffer);
        std::free(port);
        Error(220);
    }
    // The buffer holds 254 characters and the terminating zero, so a name of 255 is the first to
    // be cut.
    if (std::strlen(name) >= size_t(VTR_NAME_SIZE))
        std::printf("VTR        : name cut to %d characters\n", VTR_NAME_SIZE - 1);
    std::snprintf(nameBuffer, VTR_NAME_SIZE, "%s", name);

    VtrRecord& r = Vtr[VtrTotal];
    r.inUse = 1;
    r.protocol = protocol;
    r.name = nameBuffer;
    r.port = port;
    r.recordDelay = recordDelay;
    r.playDelay = playDelay;
    r.preroll = preroll;
    r.postroll = postroll;
    r.timeCodeType = tcType;
    r.inFormat = inFormat;
    r.outFormat = outFormat;
    r.inSync = inSync;
    r.outSync = outSync;
    r.vlanNode = protocol == VTR_PROTOCOL_VLAN ? vlanNode : -1;
    r.videoInputPort = protocol == VTR_PROTOCOL_VLAN ? inputPort : -1;
    // No driver yet: VtrInit binds them once all lines are read.
    r.driver = nullptr;

    std::printf("VTR        : \"%s\"\n", r.name);
    if (protocol == VTR_PROTOCOL_NONE) {
        std::printf("           : Protocol %s\n", VtrProtocolNames[protocol]);
        std::printf("           : InFormat  %s InSync  %s\n", VideoFormats[inFormat],
                    VideoSyncs[inSync]);
        std::printf("           : OutFormat  %s OutSync  %s\n", VideoFormats[outFormat],
                    VideoSyncs[outSync]);
    } else {
        std::printf("           : Protocol %s on port %s\n", VtrProtocolNames[protocol], r.port);
        std::printf("           : InFormat  %s InSync  %s\n", VideoFormats[inFormat],
                    VideoSyncs[inSync]);
        std::printf("           : OutFormat %s OutSync %s\n", VideoFormats[outFormat],
                    VideoSyncs[outSync]);
        std::printf("           : Timecode %s\n", VtrTimeCodes[tcType]);
        std::printf("           : Record delay %d Play delay %d PreRoll %d PostRoll %d\n",
                    recordDelay, playDelay, preroll, postroll);
    }
    if (protocol == VTR_PROTOCOL_VLAN)
        std::printf("           : VLAN node number %d\n", r.vlanNode);
    if (*VtrParam(14)) std::printf("           : Galileo Video Input Port %d\n", r.videoInputPort);
    // Counted only now, so an error raised while the parameters were read leaves the table as it
    // was.
    ++VtrTotal;
    // VtrCurrent is still 0 while the configuration is read, so the working values become the
    // first VTR's after each line. Later lines inherit from them: if the first VTR has input
    // format SVIDEO, a second line with that parameter empty gets SVIDEO too.
    LoadWorking(Vtr[VtrCurrent]);
}

// The 14 matches the highest parameter VtrDefine reads.
const FlexCommand VtrConfigCommands[] = {
    {"Vtr", 14, 0, VtrDefine},
    {"", 0, 0, nullptr},
};

// A record with a null or empty port counts as free, without asking about any device.
bool PortBusy(const VtrRecord& r) {
    return r.port && *r.port && DeviceCheckBusy(r.port);
}

} // namespace

int VtrConfig(const char* line) {
    return ConfigParseCommands(line, VtrConfigCommands);
}

// Goes over the whole table, not just VtrTotal, and releases each driver before FreeRecord clears
// the pointer to it. Error codes from the drivers are ignored here, where VtrDriverUnInit raises
// them, so one failing deck does not stop the reset.
void VtrResetDefinitions() {
    for (int i = 0; i < VTR_TABLE; ++i) {
        VtrRecord& r = Vtr[i];
        if (r.driver && r.driver != &VtrNullFunctions && r.driver->UnInit)
            r.driver->UnInit(r.driver);
        FreeRecord(r);
    }
    VtrTotal = VtrNullIndex = VtrCurrent = VtrSelection = 0;
    VtrProtocol = VTR_PROTOCOL_NONE;
    VtrTimeCodeType = VTR_TC_AUTO;
    VtrRecordDelayNumeric = {0, -60, 60, 1.0f};
    VtrPlayDelayNumeric = {0, -60, 60, 1.0f};
    VtrPreRollNumeric = {150, 30, 300, 1.0f};
    VtrPostRollNumeric = {30, 30, 300, 1.0f};
    VtrOutputRetryNumeric = {10, 1, 10000, 1.0f};
    VtrStatus = 0;
    VtrDevice = 1;
    VtrStopOnExit = 1;
    VtrFCM = FCM_25;
    VtrHours = VtrMinutes = VtrSeconds = VtrFrames = VtrField = 0;
}

void VtrDriverInit(int index) {
    VtrRecord& r = Vtr[index];
    // The numbering the driver object uses: 0 PAL, 1 for any other standard.
    const int standard = VideoStandard == VIDEO_STANDARD_PAL ? 0 : 1;
    switch (r.protocol) {
    case VTR_PROTOCOL_NULL:
        if (!r.name) r.name = static_cast<char*>(std::calloc(VTR_NAME_SIZE, 1));
        if (!r.name) Error(220);
        std::snprintf(r.name, VTR_NAME_SIZE, "%s", VtrNullName);
        std::free(r.port);
        r.port = Copy(VtrNullName);
        // The null entry becomes an ordinary NONE record from here on, so binding it again takes
        // the next case and leaves its name and port alone.
        r.protocol = VTR_PROTOCOL_NONE;
        r.inUse = 1;
        r.driver = &VtrNullFunctions;
        r.inFormat = VideoInputFormat;
        r.outFormat = VideoOutputFormat;
        r.inSync = VideoInSync;
        r.outSync = VideoOutSync;
        r.timeCodeType = VtrTimeCodeType;
        r.vlanNode = r.videoInputPort = -1;
        break;
    case VTR_PROTOCOL_NONE:
    case VTR_PROTOCOL_AMPEX:
        r.driver = &VtrNullFunctions;
        break;
    case VTR_PROTOCOL_VLAN:
        r.driver = nullptr;
        break;
    case VTR_PROTOCOL_SERIAL:
    case VTR_PROTOCOL_BTS:
        r.driver = SerialDeckInit(r.port ? r.port : "", standard);
        if (!r.driver) ErrorUnix("%s", r.port ? r.port : "");
        // An emptied slot is an absent operation, which makes the wrapper succeed without sending
        // the deck anything.
        if (r.protocol == VTR_PROTOCOL_BTS) r.driver->ResetInOut = nullptr;
        break;
    case VTR_PROTOCOL_RECORDER:
        // The login-service recorder on the host the port names.
        r.driver = vtrWsdInit(r.port ? r.port : "", standard);
        if (!r.driver) Error(220);
        break;
    default:
        r.driver = nullptr;
    }
}

// Calling it twice is harmless: the second call finds no driver. The shared null driver is only
// unhooked from the record.
void VtrDriverUnInit(int index) {
    VtrRecord& r = Vtr[index];
    if (!r.inUse || !r.driver) return;
    VtrDriver* d = r.driver;
    r.driver = nullptr; // never left pointing at a released driver
    if (d != &VtrNullFunctions && d->UnInit) {
        const int code = d->UnInit(d);
        if (code) Error(code);
    }
}

void VtrInit() {
    // With three VTRs configured the null entry is index 3 and VtrTotal becomes 4. With none it is
    // index 0, which is also VtrCurrent, so the program starts on "No VTR selected".
    VtrNullIndex = VtrTotal;
    Vtr[VtrNullIndex] = VtrRecord{};
    Vtr[VtrNullIndex].protocol = VTR_PROTOCOL_NULL;
    // The rolls a Vtr line with empty ones would get: the page shows them for the null entry.
    Vtr[VtrNullIndex].preroll = 150;
    Vtr[VtrNullIndex].postroll = 30;
    ++VtrTotal;
    // Runs after the count is raised so that the null entry is bound as well; this is where it
    // gets its name, formats and syncs.
    for (int i = 0; i < VtrTotal; ++i)
        VtrDriverInit(i);
    const bool pal = VideoStandard == VIDEO_STANDARD_PAL;
    VtrTimeCodeSetStandard(pal);
    // One to ten seconds of frames: 25 to 250 at 25 frames a second, 30 to 300 at the other rate.
    const int rollMin = pal ? 25 : 30, rollMax = pal ? 250 : 300;
    VtrPreRollNumeric.minimum = VtrPostRollNumeric.minimum = rollMin;
    VtrPreRollNumeric.maximum = VtrPostRollNumeric.maximum = rollMax;
    ClockTicksPerFrame = pal ? 40000.0f : 33366.7f;
    VtrFCM = GetDefaultFCM();
    VideoFrameCountSet(1);
    // The kernel's buffer-flush interval has no counterpart here: capture and output keep the
    // value they would have restored.
    VtrSavedFlushInterval = 5;
    // Must follow the binding loop: when the null entry is current, its protocol and formats are
    // only filled in there.
    LoadWorking(Vtr[VtrCurrent]);
}

void VtrUnInit() {
    // Forces the standby-off command in VtrCloseCurrent, whatever the setting was during the
    // session.
    VtrStopOnExit = 1;
    // A deck whose port is reported busy is sent nothing, here or in the release loop below.
    // Location reading is stopped before the close, while the driver is still open.
    if (VtrCurrent >= 0 && VtrCurrent < VtrTotal && !PortBusy(Vtr[VtrCurrent])) {
        VtrLocationProcess(2);
        VtrCloseCurrent();
    }
    for (int i = 0; i < VtrTotal; ++i)
        if (!PortBusy(Vtr[i])) VtrDriverUnInit(i);
}

const char* VtrGetName() {
    if (VtrTotal == 0 || VtrCurrent < 0 || VtrCurrent == VtrNullIndex) return nullptr;
    return Vtr[VtrCurrent].inUse ? Vtr[VtrCurrent].name : nullptr;
}

int VtrGetVideoInputPort() {
    return VtrCurrent >= 0 ? Vtr[VtrCurrent].videoInputPort : -1;
}

int VtrVlanNode() {
    const VtrDriver* d = VtrCurrent >= 0 ? Vtr[VtrCurrent].driver : nullptr;
    return d ? d->vlanNode : -1;
}

// Falls back to the null entry without closing the VTR, since its port is in use elsewhere and the
// deck should get no commands.
void VtrCheckSelection() {
    if (VtrCurrent < 0 || VtrCurrent >= VtrTotal) return;
    if (PortBusy(Vtr[VtrCurrent])) VtrCurrent = VtrSelection = VtrNullIndex;
}

// Loads the record's settings, opens the driver, then hands the timecode type to the driver and
// the formats and syncs to the video board. It works on VtrCurrent, which the caller must have set
// already.
void VtrOpenCurrent() {
    if (VtrCurrent < 0) return;
    VtrRecord& r = Vtr[VtrCurrent];
    LoadWorking(r);
    VtrStatus = 0;
    if (r.driver && r.driver->Open) {
        // Local until the driver has read the deck's status. The recorder driven as a VTR gives
        // none back: nothing would ever clear it, and every transport button would be refused
        // as under local control.
        if (r.protocol != VTR_PROTOCOL_RECORDER) VtrStatus = VTR_LOCAL;
        r.driver->Open(r.driver);
    }
    // The configured timecode type reaches the driver here: it starts with AUTO, and would
    // otherwise keep it until the operator chose a type on the page.
    if (r.driver && r.driver->SetTimeCodeType) r.driver->SetTimeCodeType(r.driver, r.timeCodeType);
    VideoSetInFormat(r.inFormat);
    VideoSetInSync(r.inSync);
    VideoSetOutFormat(r.outFormat);
    VideoSetOutSync(r.outSync);
    if (VtrHooks.swapInterval) VtrHooks.swapInterval(1);
}

// Standby goes out before Close, while the driver can still reach the deck. Results of both are
// ignored, so the settings are stored and the tasks told to stop even when the deck does not
// answer.
void VtrCloseCurrent() {
    if (VtrCurrent < 0) return;
    VtrRecord& r = Vtr[VtrCurrent];
    if (r.driver) {
        if (VtrStopOnExit && r.driver->Standby) r.driver->Standby(r.driver, 0);
        if (r.driver->Close) r.driver->Close(r.driver);
    }
    StoreWorking(r);
    if (VtrHooks.stopTasks) VtrHooks.stopTasks();
}

void VtrSelect() {
    // A selection outside the table is dropped and put back to the VTR in force.
    if (VtrSelection < 0 || VtrSelection >= VtrTotal) {
        VtrSelection = VtrCurrent;
        return;
    }
    if (PortBusy(Vtr[VtrSelection])) {
        const int busy = VtrSelection;
        // The selection is put back before the error call, which may not return. If it does
        // return, selection and current are equal and the function ends at the next test.
        VtrSelection = VtrCurrent;
        DeviceErrorIfBusy(Vtr[busy].port, "VTR");
    }
    if (VtrSelection == VtrCurrent) return;
    VtrLocationProcess(2);
    VtrCloseCurrent();
    // What a recovery owed the deck left behind is not paid to another.
    VtrStandDownOwed = 0;
    // Changes only after the close, which stores the working values into Vtr[VtrCurrent]. Going
    // from 0 to 2, an earlier assignment would write deck 0's settings into record 2 and close the
    // wrong driver.
    VtrCurrent = VtrSelection;
    VtrOpenCurrent();
    VtrLocationProcess(0);
}
