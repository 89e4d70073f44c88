// The transfer modules' devices, configuration, selection, the page's load and save actions,
// the record hook's one-frame write and the find-by-name entry points (see transfer.h). The
// runs themselves are in transferrun.cpp.
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/log.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "frames/frameio.h"
#include "framestore/framerefs.h"
#include "framestore/ioerror.h"
#include "menu/menu.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tasks/mp.h"
#include "video/busy.h"
#include "video/netdrivers.h"
#include "video/transfer.h"
#include "video/transferint.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

TransferHookTable TransferHooks = {};

namespace transfer {

const char kNoDevice[] = "No device selected";

bool HasDriver(const TransferModule& m, const TransferDevice& d) {
    return d.inUse && d.protocol > 0 && d.driver != nullptr &&
           m.info->initialisers[d.protocol] != nullptr;
}

void Redraw(const void* value) {
    if (MenuCurrent >= 0) MenuUpdate(value, 1);
}

} // namespace transfer

namespace tmodule {
using namespace transfer;

char* NameBuffer(const char* text) {
    char* b = static_cast<char*>(std::calloc(TRANSFER_NAME_SIZE, 1));
    if (!b) ErrorUnix("%s", "malloc");
    std::snprintf(b, TRANSFER_NAME_SIZE, "%s", text ? text : "");
    return b;
}

TransferModule* parsing = nullptr; // the module whose keyword handler runs

void ConfigLine() {
    TransferModule& m = *parsing;
    const TransferModuleInfo& info = *m.info;
    const char* protocol = EvalChar[1] ? EvalChar[1] : "";
    if (m.count >= TRANSFER_DEVICES - 1) ErrorFatal(info.errTooMany, protocol);
    int index = -1;
    for (int i = 0; i < info.protocolCount; ++i)
        if (strcasecmp(protocol, info.protocols[i]) == 0) index = i;
    if (index < 0) ErrorFatal(info.errProtocol, protocol);
    TransferDevice& d = m.device[m.count];
    const int at = info.hasVersion ? 4 : 3; // the frame count's parameter
    d.inUse = 1;
    d.protocol = index;
    d.name = NameBuffer(EvalChar[2]);
    d.label = NameBuffer("");
    d.version = info.hasVersion ? EvalFloat[3] : 0;
    d.frames = int(EvalFloat[at]);
    d.firstFrame = d.shownStart = int(EvalFloat[at + 1]);
    d.driver = nullptr;
    if (info.hasVersion)
        std::printf(info.console, info.protocols[index], d.name, double(d.version), d.frames,
                    d.firstFrame);
    else
        std::printf(info.console, info.protocols[index], d.name, d.frames, d.firstFrame);
    m.count++;
    if (&m == &GioModule) GioMenuEnable = 0;
}

void SetPageValues(TransferModule& m) {
    TransferDevice& d = m.device[m.current];
    if (!d.inUse) return;
    m.startFrame->value = d.shownStart;
    m.startFrame->minimum = d.firstFrame;
    m.startFrame->maximum = d.frames - 1;
    m.framesValue->maximum = d.frames;
    if (m.framesValue->value > d.frames) m.framesValue->value = d.frames;
    if (m.framesValue->value < 1) m.framesValue->value = 1;
    std::snprintf(m.nameText, sizeof m.nameText, "%s", d.name ? d.name : "");
}

// The checks every load and save starts with: the device free, in use, with a driver, and a
// network recorder's host known. A host that does not resolve is refused with the lookup's own
// error before anything is made for the transfer, in the foreground as in the background (its
// worker would end on it at once, which was told as a transfer ended early).
TransferDevice& UsableDevice(TransferModule& m) {
    TransferDevice& d = m.device[m.current];
    DeviceErrorIfBusy(d.name, m.info->busyKind);
    if (!d.inUse) Error(m.info->errNoDevice);
    if (!HasDriver(m, d)) {
        NoteNoDriver(m, d);
        Error(m.info->errNoDevice);
    }
    if (&m == &EthernetModule) EthernetResolveHost(d.driver->host);
    return d;
}

} // namespace tmodule

namespace transfer {

void NoteNoDriver(TransferModule& m, TransferDevice& d) {
    if (d.noDriverNoted || !d.inUse || d.protocol == 0) return;
    d.noDriverNoted = true;
    std::printf("%-11s: no driver for protocol %s of device %s\n", m.info->prefix,
                m.info->protocols[d.protocol], d.name ? d.name : "");
}

// The characters the transfer pages' message line shows, and the least of a reason shown.
constexpr size_t kShownChars = 104, kLeastReason = 32;

// A driver's reason as the message line shows it, in at most `room` characters: whole when it
// fits, without the name of the driver's function that gave it ("UNIX : <system text>.
// EthernetAccomRead: failed ..."), which the log keeps. Longer, one part of it whole: the
// driver's own words, else the system's (unless they only stand for the driver's), else the end
// of the driver's words, where a recorder's own text says why.
std::string ShownReason(std::string reason, size_t room) {
    std::string system, words = reason;
    if (reason.rfind("UNIX : ", 0) == 0) {
        const size_t stop = reason.find(". ");
        if (stop != std::string::npos) {
            system = reason.substr(7, stop - 7);
            words = reason.substr(stop + 2);
        }
    }
    // A function's name: one word of letters in two humps at least, then ": ".
    size_t end = 0, humps = 0;
    while (end < words.size() && std::isalpha(static_cast<unsigned char>(words[end]))) {
        if (std::isupper(static_cast<unsigned char>(words[end]))) ++humps;
        ++end;
    }
    if (humps >= 2 && !words.empty() && std::isupper(static_cast<unsigned char>(words[0])) &&
        words.compare(end, 2, ": ") == 0) {
        words.erase(0, end + 2);
        reason = system.empty() ? words : "UNIX : " + system + ". " + words;
    }
    if (reason.size() <= room) return reason;
    if (!words.empty() && words.size() <= room) return words;
    // The system's words of a call that failed without a code, or of a peer's refusal, only
    // stand for the words that follow them.
    if (!system.empty() && system != "Unexpected end of file" && system != "Protocol error" &&
        system.size() <= room)
        return system;
    // The end (a path's last part names the frame).
    return "..." + words.substr(words.size() - (room - 3));
}

void RaiseResult(const TransferModule& m, const TransferDevice& d, int result) {
    if (result < 0) Error(0);
    if (result == 0) return;
    const bool early = result == m.info->errReadShort || result == m.info->errWriteShort;
    // An early end says how many frames moved before it (a save: how many reached the device).
    const int moved = d.backgroundDone.load(), asked = d.transferCount;
    if (!early || d.workerError.empty()) Error(result, d.name, moved, asked);
    try {
        Error(result, d.name, moved, asked);
    } catch (const ErrorJump&) {
        // "<the error> : <the driver's reason>", within what the pages' message line shows
        // (the log has the reason whole).
        // A driver's text may end its line; the message line is one line, and shows no escape
        // for that end.
        std::string said = d.workerError;
        while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())))
            said.pop_back();
        const std::string text = std::string(ERROR_Buffer) + " : ";
        const size_t room =
            std::max(kShownChars > text.size() ? kShownChars - text.size() : 0, kLeastReason);
        const std::string reason = ShownReason(ErrorPrintable(said.c_str()), room);
        std::snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "%s%s", text.c_str(), reason.c_str());
        throw;
    }
}

void FramestoreFailed(TransferDevice& d, const FrameWriteResult& failed) {
    char text[ERROR_BUFFER_SIZE];
    const char* what = failed.code > 0 && failed.code < libio::IO_MAX_ERROR
                           ? libio::IoStrError(failed.code)
                           : "Failed Block Transfer";
    if (failed.systemError)
        std::snprintf(text, sizeof text, "%s (%s)", what, std::strerror(failed.systemError));
    else
        std::snprintf(text, sizeof text, "%s", what);
    // The framestore's numbered text, formatted on this thread as its raise would be.
    try {
        Error(114, text);
    } catch (const ErrorJump&) {
        d.workerError = ErrorLastText();
    }
    Log("TRANSFER   : %s: %s\n", d.name ? d.name : "", d.workerError.c_str());
}

} // namespace transfer

int TransferConfig(TransferModule& m, const char* line) {
    using namespace tmodule;
    const int16_t parameters = m.info->hasVersion ? 5 : 4;
    FlexCommand table[2] = {{m.info->keyword, parameters, 0, ConfigLine}, {nullptr, 0, 0, nullptr}};
    parsing = &m;
    return ConfigParseCommands(line, table);
}

void TransferInitModule(TransferModule& m) {
    using namespace tmodule;
    const int n = m.count;
    m.nullIndex = n;
    TransferDevice& none = m.device[n];
    none.inUse = 1;
    none.protocol = 0;
    if (!none.name) none.name = NameBuffer(kNoDevice);
    if (!none.label) none.label = NameBuffer(kNoDevice);
    for (int i = 0; i <= n; ++i) {
        TransferDevice& d = m.device[i];
        if (!d.task) d.task = MpAllocateTaskHandle();
        const TransferInit init = d.protocol > 0 ? m.info->initialisers[d.protocol] : nullptr;
        if (init && !d.driver) init(d.name, d.version, VideoStandard == 1 ? 1 : 0, &d.driver);
        if (d.protocol > 0 && !init) NoteNoDriver(m, d);
    }
    m.count = n + 1;
    m.current = m.previous = 0;
    m.initialised = 1;
    TransferSelectDevice(m, 0);
}

void TransferReset(TransferModule& m) {
    using namespace tmodule;
    for (TransferDevice& d : m.device) {
        if (d.driver && m.info->freeDriver) m.info->freeDriver(d.driver);
        d.driver = nullptr;
        std::free(d.name);
        std::free(d.label);
        d.name = d.label = nullptr;
        // A task that still runs keeps its buffers (left, not freed under it).
        if (!MpIsTaskRunning(d.task)) transfer::FreeBuffers(d);
        if (d.task) MpFreeTaskHandle(d.task);
        d.task = nullptr;
        d.inUse = d.protocol = 0;
        d.noDriverNoted = false;
        d.backgroundKind = 0;
    }
    m.count = m.current = m.previous = m.nullIndex = 0;
    m.initialised = 0;
}

void TransferSelectDevice(TransferModule& m, int index) {
    using namespace tmodule;
    if (index < 0 || index >= m.count) index = m.nullIndex;
    m.current = index;
    TransferDevice& d = m.device[index];
    if (d.name && DeviceCheckBusy(d.name) && d.backgroundKind == 0) {
        m.current = m.previous;
        DeviceErrorIfBusy(d.name, m.info->busyKind);
    }
    m.previous = m.current;
    SetPageValues(m);
    Redraw(m.nameText);
}

int TransferGetId(TransferModule& m, const char* name) {
    using namespace tmodule;
    if (!name) return -1;
    for (int i = 0; i < m.count; ++i) {
        TransferDevice& d = m.device[i];
        if (d.inUse && d.name && strcasecmp(d.name, name) == 0) {
            if (m.info->getIdSelects) TransferSelectDevice(m, i);
            return i;
        }
    }
    return -1;
}

void TransferCheckSelection(TransferModule& m) {
    using namespace tmodule;
    if (!m.initialised) return;
    TransferDevice& d = m.device[m.current];
    if (d.name && DeviceCheckBusy(d.name) && d.backgroundKind == 0 && m.current != m.nullIndex) {
        m.current = m.previous = m.nullIndex;
        SetPageValues(m);
        Redraw(m.nameText);
    }
}

void TransferProcessRecord(TransferModule& m, const char* name, int frame, void* buffer) {
    using namespace tmodule;
    TransferDevice* found = nullptr;
    for (int i = 0; i < m.count && !found; ++i)
        if (m.device[i].name && name && std::strcmp(m.device[i].name, name) == 0)
            found = &m.device[i];
    if (!found || !found->inUse || !HasDriver(m, *found)) {
        if (found) NoteNoDriver(m, *found);
        Error(m.info->errNoDevice);
    }
    TransferDriver* drv = found->driver;
    // Opened at 0 and written at the frame, opened at the frame and written at 0, or both at
    // the frame (a driver that positions in its open): the frame lands on the device frame.
    const int mode = m.info->recordOpensAtFrame;
    if (drv->OpenWrite) drv->OpenWrite(drv, mode ? frame : 0);
    try {
        if (drv->Write) drv->Write(drv, mode == 1 ? 0 : frame, buffer);
    } catch (const ErrorJump&) {
        try {
            if (drv->CloseWrite) drv->CloseWrite(drv);
        } catch (const ErrorJump&) {
        }
        throw;
    }
    if (drv->CloseWrite) drv->CloseWrite(drv);
}

void TransferSayDone(TransferModule& m, const TransferDevice& d, const ClipRecord* clip, int kind) {
    if (!clip) return;
    const TransferModuleInfo& info = *m.info;
    const int frames = int(clip->Frames);
    if (kind == TRANSFER_KIND_LOAD)
        ClipProcessSay(transfer::ForCount(frames, info.msgLoaded, info.msgLoadedOne), frames,
                       d.name, clip->name, ClipReelNumber(clip));
    else
        ClipProcessSay(transfer::ForCount(frames, info.msgSaved, info.msgSavedOne), frames, d.name,
                       d.transferStart);
}

void TransferLoad(TransferModule& m, int kind) {
    using namespace tmodule;
    const TransferModuleInfo& info = *m.info;
    TransferDevice& d = UsableDevice(m);
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR) || DestinationReel < 0) ErrorAbort();
    const int most = m.startFrame->maximum - m.startFrame->value + 1;
    if (m.framesValue->value > most) m.framesValue->value = most;
    const int free = getNbFreeFrames();
    if (free < m.framesValue->value) {
        MessageDisplay(info.msgTooFew, free);
        const int ok = TransferHooks.confirm ? TransferHooks.confirm() : 0;
        if (!ok) {
            if (TransferHooks.busyCursor) TransferHooks.busyCursor(0);
            return;
        }
        m.framesValue->value = free;
        if (TransferHooks.redrawPage) TransferHooks.redrawPage();
    }
    const int n = m.framesValue->value;
    if (n <= 0) ErrorAbort();
    const int reel = DestinationReel;
    const int position = DestinationClip;
    ClipRecord* clip = ReelAllocateClip(reel, n, position);
    // A name the operator tells it by, which the desktop and the libraries find it under.
    ClipNameNew(clip, nullptr, nullptr, (std::string(info.keyword) + "_Load").c_str());
    for (int i = 0; i < n; ++i) {
        clip->table[i].No = allocFreeFrame();
        clip->table[i].flags |= CLIP_FRAME_TO_LOAD;
    }
    if (kind == 2) {
        const int result =
            TransferReadFrames(m, clip, m.startFrame->value, n, n, 0,
                               ForCount(n, info.msgLoadProgress, info.msgLoadProgressOne));
        ReelReDraw = 1;
        if (TransferHooks.busyCursor) TransferHooks.busyCursor(0);
        // The page again once the press is done, its title line counting the frames taken.
        MenuReDraw = 1;
        RaiseResult(m, m.device[m.current], result);
    } else {
        TransferBackground(m, TRANSFER_KIND_LOAD, clip, m.startFrame->value, n);
        MenuReDraw = 1; // the title line counts the frames the load has taken
    }
    short r, p;
    if (ReelFindClip(clip, &r, &p)) ReelCenterClip(r, p, 0);
    if (kind == 2) TransferSayDone(m, d, clip, TRANSFER_KIND_LOAD);
}

void TransferSave(TransferModule& m, int kind) {
    using namespace tmodule;
    const TransferModuleInfo& info = *m.info;
    UsableDevice(m);
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR) || !FrontClipPtr) ErrorAbort();
    ClipRecord* clip = FrontClipPtr;
    if (m.startFrame->maximum - m.startFrame->value + 1 < clip->Frames) Error(info.errTooLong);
    if (kind == 1) {
        const int result = TransferWriteFrames(
            m, clip, m.startFrame->value, clip->Frames, clip->Frames, 0,
            ForCount(clip->Frames, info.msgSaveProgress, info.msgSaveProgressOne));
        if (TransferHooks.busyCursor) TransferHooks.busyCursor(0);
        RaiseResult(m, m.device[m.current], result);
        TransferSayDone(m, m.device[m.current], clip, TRANSFER_KIND_SAVE);
    } else {
        TransferBackground(m, TRANSFER_KIND_SAVE, clip, m.startFrame->value, clip->Frames);
    }
}
