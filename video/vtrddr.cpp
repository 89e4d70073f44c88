// The login-service recorder driven as a VTR: the driver object, its login connection and the
// command lines that move the recorder's deck, record a tape range onto its disk or lay a disk
// range onto the tape; and the choice of the transfer module its frames travel through.
//
// The location task has nothing to read (the recorder gives no position back): it is made
// again at each start and returns at once. Its controls are serialised by a lock inside the
// driver object, never by a file.
#include "video/vtrddr.h"

#include "base/error.h"
#include "base/log.h"
#include "clip/timecode.h"
#include "platform/netlink.h"
#include "tasks/mp.h"
#include "video/netconnect.h"
#include "video/netdrivers.h"
#include "video/transfer.h"
#include "video/vtr.h"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace vtrwsd {

// The command words, one a code; codes 8 and 9 both use the word of code 8.
struct CommandWord {
    int code;
    char word[64];
};
const CommandWord Commands[] = {
    {VTR_WSD_PLAY, "edit play"},
    {VTR_WSD_STOP, "edit stop"},
    {VTR_WSD_JOG, "edit jog"},
    {VTR_WSD_BYPASS, "edit bypass"},
    {VTR_WSD_RECORD, "edit record"},
    {VTR_WSD_REWIND, "edit rewind"},
    {VTR_WSD_FASTFORWARD, "edit fstfwd"},
    {VTR_WSD_SHUTTLE, "edit shuttle"},
    {VTR_WSD_TO_DISK, "edit"},
};

constexpr size_t kReplyBytes = 128; // 127 characters and the NUL

struct WsdDriver : VtrDriver {
    // Serialises the location task's controls (start, pause, stop) between threads.
    std::mutex locationLock;
    std::atomic<bool> stop{false};
    int lastTapeEE = 0;
    char reply[kReplyBytes] = {};
};

WsdDriver* Wsd(VtrDriver* d) {
    return static_cast<WsdDriver*>(d);
}

const char* Host(VtrDriver* d) {
    return d->port ? d->port : "";
}

void CloseSocket(VtrDriver* d) {
    if (d->fd >= 0) platform::NetClose(d->fd);
    d->fd = -1;
}

// A failed exchange: the connection is dropped (the next line logs in again) and the failure
// raised with the recorder's name.
[[noreturn]] void Failed(VtrDriver* d, const char* what, int code = 0) {
    if (!code) code = errno ? errno : EIO;
    CloseSocket(d);
    ErrorUnixCode(0, code, "WSD %s: %s", Host(d), what);
}

// Writes the line and reads the reply into the driver's buffer.
const char* SendLine(VtrDriver* d, const char* line) {
    WsdDriver* w = Wsd(d);
    if (d->fd < 0) vtrWsdOpen(d);
    const size_t n = std::strlen(line);
    if (platform::NetWriten(d->fd, line, n) != ssize_t(n)) Failed(d, "the command was cut short");
    const ssize_t got = platform::NetReadSome(d->fd, w->reply, kReplyBytes - 1);
    if (got < 0) Failed(d, "no reply to the command");
    if (got == 0) Failed(d, "the recorder closed the connection", ECONNRESET);
    w->reply[got] = 0;
    Log("WSD        : %s -> %s", line, w->reply);
    return w->reply;
}

// An edit the recorder could not carry out is answered with its error line: the edit did not
// happen, and whoever asked for it must not go on as if it had.
void CheckEdit(VtrDriver* d, const char* reply) {
    if (std::strncmp(reply, "ERROR", 5) != 0) return;
    char text[kReplyBytes];
    std::snprintf(text, sizeof text, "%s", reply);
    text[std::strcspn(text, "\r\n")] = 0;
    Error(221, Host(d), text);
}

bool ZeroTimeCode(const int* tc) {
    return tc[0] == 0 && tc[1] == 0 && tc[2] == 0 && tc[3] == 0;
}

void AddFrames(int* tc, int n) {
    TCIntsAddDuration(&tc[0], &tc[1], &tc[2], &tc[3], GetDefaultFCM(), n);
}

// ---- The slots ----

int UnInit(VtrDriver* d) {
    WsdDriver* w = Wsd(d);
    if (d->task && MpIsTaskRunning(d->task)) MpDestroyTask(d->task);
    if (d->task) MpFreeTaskHandle(d->task);
    CloseSocket(d);
    std::free(d->port);
    delete w;
    return 0;
}

int Command(VtrDriver* d, int code) {
    return vtrWsdSendCommand(d, code, 0);
}
int Stop(VtrDriver* d) {
    return Command(d, VTR_WSD_STOP);
}
int Play(VtrDriver* d, float) {
    return Command(d, VTR_WSD_PLAY);
}
int FastForward(VtrDriver* d) {
    return Command(d, VTR_WSD_FASTFORWARD);
}
int Rewind(VtrDriver* d) {
    return Command(d, VTR_WSD_REWIND);
}
int Jog(VtrDriver* d, int n) {
    for (int i = 0; i < (n > 0 ? n : -n); ++i)
        vtrWsdSendCommand(d, VTR_WSD_JOG, 1, n);
    return 0;
}
// The recorder's bypass is a toggle: it is sent only when the state asked for changes.
int TapeEE(VtrDriver* d, int on) {
    WsdDriver* w = Wsd(d);
    if (on == w->lastTapeEE) return 0;
    w->lastTapeEE = on;
    return Command(d, VTR_WSD_BYPASS);
}
int SetTimeCodeType(VtrDriver* d, int type) {
    d->timeCodeType = type;
    return 0;
}
int Nothing(VtrDriver*) {
    return 0;
}
int NothingOn(VtrDriver*, int) {
    return 0;
}
int NothingSpeed(VtrDriver*, float) {
    return 0;
}
int NothingAt(VtrDriver*, int, int, int, int, int) {
    return 0;
}
int LocationRequest(VtrDriver*, int*, int*, int*, int*, int*, uint32_t*, int) {
    return 0;
}
int QuickLocationRequest(VtrDriver*, int*, int*) {
    return 0;
}
int StatusRequest(VtrDriver*, uint32_t*) {
    return 0;
}

void LocationChild(void*) {}

constexpr char LocationTaskName[] = "Vtr Wsd Location";

int LocationProcess(VtrDriver* d, int mode) {
    WsdDriver* w = Wsd(d);
    switch (mode) {
    case 0:
        if (!MpIsTaskRunning(d->task)) {
            {
                std::lock_guard<std::mutex> g(w->locationLock);
                CloseSocket(d);
                w->stop = false;
            }
            vtrWsdOpen(d);
            // The task has nothing to do: it ends at once, and is joined so that its handle
            // is free for the next start.
            MpCreateTask(d->task, LocationTaskName, LocationChild, w);
            MpWaitTask(d->task);
        } else if (MpIsTaskBlocked(d->task)) {
            MpUnblockTask(d->task);
        }
        break;
    case 1:
        if (MpIsTaskRunning(d->task) && !MpIsTaskBlocked(d->task)) {
            std::lock_guard<std::mutex> g(w->locationLock);
            MpBlockTask(d->task);
        }
        break;
    case 2: {
        w->stop = true;
        std::lock_guard<std::mutex> g(w->locationLock);
        if (MpIsTaskRunning(d->task)) {
            if (MpIsTaskBlocked(d->task)) MpUnblockTask(d->task);
            MpDestroyTask(d->task);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

int SendRange(VtrDriver* d, int code, int h, int m, int s, int f, int* editBlock) {
    int tc[4] = {h, m, s, f};
    // The edit is followed by a logout whatever its answer, and its refusal raised after it.
    struct Logout {
        VtrDriver* d;
        ~Logout() { vtrWsdClose(d); } // raises nothing
    } logout{d};
    // A lay of several frames runs late by the offset, and so reads the disk from its start
    // plus the offset: from the disk's start, the frames before the offset are out of its
    // reach. They go first, one frame at a time, each where its timecode says; the rest as the
    // range, unless none is left.
    const int offset = editBlock[2];
    if (code == VTR_WSD_TO_TAPE && editBlock[0] == 0 && editBlock[1] > 1 && offset > 0) {
        const int ahead = std::min(offset, editBlock[1]);
        for (int k = 0; k < ahead; ++k) {
            int at[4] = {h, m, s, f};
            TCIntsAddDuration(&at[0], &at[1], &at[2], &at[3], VtrFCM, k);
            int one[3] = {k, 1, offset};
            vtrWsdSendCommand(d, code, 2, at, one);
            CheckEdit(d, Wsd(d)->reply);
        }
        if (editBlock[1] <= offset) return 0;
    }
    vtrWsdSendCommand(d, code, 2, tc, editBlock);
    CheckEdit(d, Wsd(d)->reply);
    return 0;
}

} // namespace vtrwsd

using namespace vtrwsd;

VtrDriver* vtrWsdInit(const char* host, int standard) {
    WsdDriver* w = new (std::nothrow) WsdDriver;
    if (!w) return nullptr;
    VtrDriver& d = *w;
    d = VtrNullFunctions;
    d.port = strdup(host ? host : "");
    if (!d.port) {
        delete w;
        return nullptr;
    }
    d.fd = -1;
    d.standard = standard;
    d.timeCodeType = VTR_TC_AUTO;
    d.task = MpAllocateTaskHandle();
    d.vlanNode = -1;
    d.UnInit = UnInit;
    d.Open = vtrWsdOpen;
    d.Close = vtrWsdClose;
    d.Stop = d.Pause = d.OutOnFly = Stop;
    d.Play = d.Roll = Play;
    d.FastForward = FastForward;
    d.Rewind = Rewind;
    d.Jog = Jog;
    d.TapeEE = TapeEE;
    d.SetTimeCodeType = SetTimeCodeType;
    d.LocationProcess = LocationProcess;
    d.LocationRequest = LocationRequest;
    d.QuickLocationRequest = QuickLocationRequest;
    d.StatusRequest = StatusRequest;
    d.Shuttle = NothingSpeed;
    d.Standby = NothingOn;
    d.CueTo = NothingAt;
    d.ResetInOut = Nothing;
    d.SetIn = NothingAt;
    d.SetOut = NothingAt;
    d.Auto = NothingOn;
    d.AutoEdit = Nothing;
    d.EditVideo = NothingOn;
    d.EditOn = Nothing;
    d.EditOff = Nothing;
    d.EditAbort = Nothing;
    d.Preview = Nothing;
    d.Preroll = NothingOn;
    d.SrcNodeSelect = nullptr;
    return &d;
}

int vtrWsdOpen(VtrDriver* d) {
    // One login to the recorder at a time: the disk-recorder page's command connection gives
    // way.
    if (EthernetWsdIsSOpen(Host(d))) EthernetWsdSClose();
    CloseSocket(d);
    const int port = netdriver::ServicePort("login");
    d->fd = netdriver::Connect(Host(d), port, 0, nullptr, nullptr);
    // NUL, the local user, NUL, the remote user, NUL, the terminal type: 14 bytes.
    char signOn[32];
    const int n = std::snprintf(signOn, sizeof signOn, "%c%s%c%s%cvt100", 0, TransferLoginAccount,
                                0, TransferLoginAccount, 0);
    if (platform::NetWriten(d->fd, signOn, size_t(n)) != n) Failed(d, "the sign-on was cut short");
    char greeting[80];
    if (platform::NetReadSome(d->fd, greeting, sizeof greeting) <= 0)
        Failed(d, "no greeting from the recorder");
    return 0;
}

int vtrWsdClose(VtrDriver* d) {
    LocationProcess(d, 2);
    if (d->fd >= 0) {
        // The recorder ends the session at the logout: its reply, if any, is read and dropped,
        // and a connection already gone is not a failure.
        static const char logout[] = "logout\n";
        if (platform::NetWriten(d->fd, logout, sizeof logout - 1) == ssize_t(sizeof logout - 1)) {
            char rest[kReplyBytes];
            platform::NetReadSome(d->fd, rest, sizeof rest);
        }
        shutdown(d->fd, SHUT_RDWR);
        CloseSocket(d);
    }
    return 0;
}

int vtrWsdSendCommand(VtrDriver* d, int code, int count, ...) {
    const CommandWord* word = nullptr;
    const int wordCode = code == VTR_WSD_TO_TAPE ? VTR_WSD_TO_DISK : code;
    for (const CommandWord& c : Commands)
        if (c.code == wordCode) word = &c;
    if (!word) return 0;
    va_list args;
    va_start(args, count);
    char line[160];
    switch (code) {
    case VTR_WSD_JOG:
    case VTR_WSD_SHUTTLE: {
        const int n = count > 0 ? va_arg(args, int) : 0;
        std::snprintf(line, sizeof line, "%s %c\n", word->word, n > 0 ? '+' : '-');
        break;
    }
    case VTR_WSD_TO_DISK: {
        int* tc = va_arg(args, int*);
        int* block = va_arg(args, int*);
        if (!ZeroTimeCode(tc)) AddFrames(tc, block[2]);
        std::snprintf(line, sizeof line, "%s %02d:%02d:%02d:%02d %d %d 780\n", word->word, tc[0],
                      tc[1], tc[2], tc[3], block[0], block[1]);
        break;
    }
    case VTR_WSD_TO_TAPE: {
        int* tc = va_arg(args, int*);
        int* block = va_arg(args, int*);
        // A one-frame lay is not late: it goes as it is, from the disk's start as from
        // anywhere (lowered by the offset, its duration would be none or less).
        if (block[0] != 0) {
            if (block[1] != 1) block[0] -= block[2];
        } else if (block[1] != 1) {
            if (!ZeroTimeCode(tc)) AddFrames(tc, block[2]);
            block[1] -= block[2];
        }
        std::snprintf(line, sizeof line, "%s %d %02d:%02d:%02d:%02d %d 780\n", word->word, block[0],
                      tc[0], tc[1], tc[2], tc[3], block[1]);
        break;
    }
    default:
        std::snprintf(line, sizeof line, "%s\n", word->word);
        break;
    }
    va_end(args);
    SendLine(d, line);
    return 0;
}

const char* vtrWsdLastReply(VtrDriver* d) {
    return Wsd(d)->reply;
}

int vtrWsdInputClip(VtrDriver* d, int h, int m, int s, int f, int* editBlock) {
    return SendRange(d, VTR_WSD_TO_DISK, h, m, s, f, editBlock);
}

int vtrWsdOutputClip(VtrDriver* d, int h, int m, int s, int f, int* editBlock) {
    return SendRange(d, VTR_WSD_TO_TAPE, h, m, s, f, editBlock);
}

namespace vtrwsd {

// A device of the module whose name is the host, or whose name before the bar is (the SCSI
// and page-bus modules name their devices "name|special file").
int FindDevice(TransferModule& m, const char* host) {
    if (!m.initialised || !host || !*host) return -1;
    const size_t n = std::strlen(host);
    for (int i = 0; i < m.count; ++i) {
        const TransferDevice& d = m.device[i];
        if (!d.inUse || !d.name || i == m.nullIndex) continue;
        if (strcasecmp(d.name, host) == 0 ||
            (strncasecmp(d.name, host, n) == 0 && d.name[n] == '|'))
            return i;
    }
    return -1;
}

} // namespace vtrwsd

VtrWsdPath VtrWsdFindPath(const char* host) {
    struct Candidate {
        TransferModule* module;
        VtrWsdFrames read, write;
        const char* name;
    };
    const Candidate order[] = {
        {&ScsiModule, ScsiReadFrames, ScsiWriteFrames, "SCSI"},
        {&EthernetModule, EthernetReadFrames, EthernetWriteFrames, "Ethernet"},
        {&GioModule, GioReadFrames, GioWriteFrames, "GIO"},
    };
    for (const Candidate& c : order) {
        const int i = FindDevice(*c.module, host);
        if (i < 0) continue;
        TransferSelectDevice(*c.module, i);
        return VtrWsdPath{c.read, c.write, c.name, c.module};
    }
    return VtrWsdPath{};
}

int vtrWsdSelectPath(VtrDriver* d, VtrWsdFrames* read, VtrWsdFrames* write) {
    const VtrWsdPath path = VtrWsdFindPath(Host(d));
    if (!path.module) return 1;
    *read = path.read;
    *write = path.write;
    return 0;
}

int vtrWsdCheckStatus() {
    return 0;
}

const char* VtrRecorderHost() {
    if (VtrCurrent < 0 || VtrCurrent >= VtrTotal ||
        Vtr[VtrCurrent].protocol != VTR_PROTOCOL_RECORDER || !Vtr[VtrCurrent].port)
        return "";
    return Vtr[VtrCurrent].port;
}
