// The recorder as edit master of a VTR behind it: the preroll set-up with the edit settings of
// SCSIVIDEO_MASTER, the save edit (the recorder plays, the VTR records) and the load edit (the
// VTR plays, the recorder records) with the sleep to just before the edit point, the waits for
// their end, the direct VTR operations, the VTR error texts, and the System V semaphore set to 0
// as the client hands over, just before the edit point.
#include "devices/mjratoms.h"

#include <sys/sem.h>

#include <cstdlib>
#include <cstring>

namespace mjr {

namespace {

union semun_compat {
    int val;
    semid_ds* buf;
    unsigned short* array;
};

bool Trace() {
    return sv_debug & 0x20;
}

void ReleaseSemaphore(Handle* h) {
    if (!h->semaphoreRegistered) return;
    semun_compat arg;
    arg.val = 0;
    semctl(h->semaphoreId, h->semaphoreNumber, SETVAL, arg);
}

// Sleeps towards the edit point: whole frames of 1000 / fps ms. A lead larger than the distance
// left is no sleep at all.
void SleepFrames(Handle* h, const char* who, uint32_t fps, long frames) {
    const long us = frames > 0 ? long(1000 / fps) * frames * 1000 : 0;
    if (Trace()) std::fprintf(stderr, "%s: sleep %ld us\n", who, us);
    if (us > 0) sv_nap(h, us);
}

int MasterError(const char* who, uint32_t error) {
    std::fprintf(stderr, "%s: Master error %u : %s\n", who, error,
                 sv_vtrerror(nullptr, int(error), false));
    return kMaster;
}

// Starts the preroll to the edit start and waits for it to end.
int Preroll(Handle* h, const char* who, uint32_t tc, int frames) {
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Cmd(h, 0x50016, tc));
    MJR_TRY(Cmd(h, 0x50017, uint32_t(frames)));
    MJR_TRY(Cmd(h, 0x5000D));
    MJR_TRY(isp_flush(h));
    uint32_t error = 0, position = 0, state = 1;
    while (state == 1 && error == 0) {
        sv_nap(h, 1000000);
        MJR_TRY(Cmd(h, 0x50000));
        MJR_TRY(Ask(h, 0x50002, &error));
        MJR_TRY(Ask(h, 0x50013, &position));
        MJR_TRY(Ask(h, 0x5000D, &state));
        MJR_TRY(isp_flush(h));
    }
    if (Trace()) std::fprintf(stderr, "%s: preroll done @ %u\n", who, position);
    return error ? MasterError(who, error) : 0;
}

// Starts the autoedit, and reads the frame rate, the position and the edit point once it runs.
int StartAutoedit(Handle* h, const char* who, uint32_t code, uint32_t* fps, uint32_t* position,
                  uint32_t* edit) {
    MJR_TRY(Cmd(h, code));
    MJR_TRY(isp_flush(h));
    sv_nap(h, 1000000);
    uint32_t error = 0;
    MJR_TRY(Cmd(h, 0x20000));
    MJR_TRY(Ask(h, 0x20015, fps));
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Ask(h, 0x50013, position));
    MJR_TRY(Ask(h, 0x50014, edit));
    MJR_TRY(Ask(h, 0x50002, &error));
    MJR_TRY(isp_flush(h));
    if (Trace()) std::fprintf(stderr, "%s: autoedit start wait done @ %u\n", who, *position);
    if (error) return MasterError(who, error);
    if (*fps == 0) {
        std::fprintf(stderr, "%s: the recorder reports no frame rate\n", who);
        return kMaster;
    }
    return 0;
}

} // namespace

int sv_vtrpreroll(Handle* h, uint32_t tc, int live, int black) {
    MJR_TRY(CheckHandle(h));
    if (Trace()) std::fprintf(stderr, "sv_vtrpreroll: %08x\n", tc);
    if (h->firmware <= 4) return kOldFirmware;
    uint32_t preroll = 0, flags = 0;
    int number = 0;
    if (const char* master = std::getenv("SCSIVIDEO_MASTER")) {
        if (Trace()) std::fprintf(stderr, "sv_vtrpreroll: master: %s\n", master);
        char f1[80] = {}, f3[80] = {}, f4[80] = {}, f5[80] = {}, f6[80] = {};
        const int n = std::sscanf(master, "%79[^,],%d,%79[^,],%79[^,],%79[^,],%79[^,],", f1,
                                  &number, f3, f4, f5, f6);
        if (n < 1) {
            std::fprintf(stderr, "SCSIVIDEO_MASTER bad: %s\n", master);
            return kMaster;
        }
        if (n < 2) number = 0;
        if (n >= 6 && std::strncmp(f6, "AUDIOEDIT", 9) == 0) flags |= 4;
        if (n >= 5 && std::strncmp(f5, "UNSAFE", 6) == 0) flags |= 8;
        if (n >= 4 && std::strncmp(f4, "DF", 2) == 0) flags |= 1;
        if (n >= 3 && std::strncmp(f3, "ASTC", 4) == 0) flags |= 2;
        if ((flags & 12) && h->firmware < 8) return kOldFirmware;
        if (const int e = sv_asc2tc(h, f1, &preroll)) {
            std::fprintf(stderr, "SCSIVIDEO_MASTER preroll bad: %s\n", master);
            return e;
        }
    }
    if (live)
        MJR_TRY(Cmd(h, 0x13));
    else if (black)
        MJR_TRY(Cmd(h, 0x21));
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Cmd(h, 0x50002));
    if (number) MJR_TRY(Cmd(h, 0x5001A, uint32_t(number)));
    if (preroll) MJR_TRY(Cmd(h, 0x50018, preroll));
    MJR_TRY(Cmd(h, 0x5001B, flags));
    MJR_TRY(Cmd(h, 0x50016, tc));
    MJR_TRY(Cmd(h, 0x5000D));
    return isp_flush(h);
}

int sv_vtrsave(Handle* h, uint32_t tc, int frames, uint32_t* editPoint) {
    MJR_TRY(CheckHandle(h));
    if (Trace()) std::fprintf(stderr, "sv_vtrsave: %d frames @ %08x\n", frames, tc);
    if (h->firmware < 5) return kOldFirmware;
    MJR_TRY(Preroll(h, "sv_vtrsave", tc, frames));
    uint32_t fps = 0, position = 0, edit = 0, error = 0;
    MJR_TRY(StartAutoedit(h, "sv_vtrsave", 0x5000E, &fps, &position, &edit));
    SleepFrames(h, "sv_vtrsave", fps, long(edit) - long(position) - long(fps) - 5);
    do {
        MJR_TRY(Cmd(h, 0x50000));
        MJR_TRY(Ask(h, 0x50002, &error));
        MJR_TRY(Ask(h, 0x50014, &edit));
        MJR_TRY(Ask(h, 0x50013, &position));
        MJR_TRY(isp_flush(h));
    } while (position + fps < edit && error == 0);
    ReleaseSemaphore(h);
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Ask(h, 0x50014, &edit));
    MJR_TRY(Ask(h, 0x50013, &position));
    MJR_TRY(isp_flush(h));
    if (Trace()) std::fprintf(stderr, "sv_vtrsave: start display @ %u edit @ %u\n", position, edit);
    if (editPoint) *editPoint = edit;
    return 0;
}

int sv_vtrload(Handle* h, uint32_t tc, int frames, uint32_t* editPoint) {
    MJR_TRY(CheckHandle(h));
    if (h->firmware < 5) return kOldFirmware;
    if (Trace()) std::fprintf(stderr, "sv_vtrload: %d frames @ %08x\n", frames, tc);
    MJR_TRY(Preroll(h, "sv_vtrload", tc, frames));
    uint32_t fps = 0, position = 0, edit = 0;
    MJR_TRY(StartAutoedit(h, "sv_vtrload", 0x5000F, &fps, &position, &edit));
    SleepFrames(h, "sv_vtrload", fps, long(edit) - long(position) - long(fps));
    ReleaseSemaphore(h);
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Ask(h, 0x50014, &edit));
    MJR_TRY(Ask(h, 0x50013, &position));
    MJR_TRY(isp_flush(h));
    if (Trace()) std::fprintf(stderr, "sv_vtrload: start record @ %u edit @ %u\n", position, edit);
    if (editPoint) *editPoint = edit;
    return 0;
}

int sv_vtrwait(Handle* h, int load) {
    MJR_TRY(CheckHandle(h));
    if (Trace()) std::fprintf(stderr, "sv_vtrwait: Enter\n");
    uint32_t error = 0, state = 1;
    do {
        sv_nap(h, 1000000);
        MJR_TRY(Cmd(h, 0x50000));
        MJR_TRY(Ask(h, 0x50002, &error));
        MJR_TRY(Ask(h, load ? 0x5000F : 0x5000E, &state));
        MJR_TRY(isp_flush(h));
    } while (state == 1 && error == 0);
    if (error) return MasterError("sv_vtrwait", error);
    if (Trace()) std::fprintf(stderr, "sv_vtrwait: Leave\n");
    return 0;
}

int sv_vtredit(Handle* h, uint32_t tc, int frames) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(sv_vtrpreroll(h, tc, 0, 0));
    uint32_t edit = 0;
    sv_vtrsave(h, tc, frames, &edit);
    return sv_vtrwait(h, 0);
}

int sv_wait(Handle* h, int noWait) {
    MJR_TRY(CheckHandle(h));
    uint32_t load = 0, save = 0, error = 0;
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Ask(h, 0x5000F, &load));
    MJR_TRY(Ask(h, 0x5000E, &save));
    MJR_TRY(Ask(h, 0x50002, &error));
    MJR_TRY(isp_flush(h));
    if (!noWait) return sv_vtrwait(h, load == 1 ? 1 : 0);
    if (load == 1 || save == 1) return -1;
    return error ? kMaster : 0;
}

int sv_vtrmaster(Handle* h, int operation, int value) {
    MJR_TRY(CheckHandle(h));
    uint32_t code = 0, parameter = 0;
    if (operation == 0) return 0;
    if (operation >= 1 && operation <= 7)
        code = 0x50002 + uint32_t(operation);
    else if (operation == 8 || operation == 11 || operation == 12)
        return kNotImplemented;
    else if (operation == 9)
        code = 0x5000A;
    else if (operation == 10)
        code = 0x5000C, parameter = uint32_t(value);
    else if (operation >= 13 && operation <= 15)
        code = 0x5001E + uint32_t(operation - 13), parameter = uint32_t(value);
    else if (operation == 16)
        code = 0x50021;
    else
        return kParam;
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Cmd(h, 0x50002));
    MJR_TRY(Cmd(h, code, parameter));
    return isp_flush(h);
}

int sv_semaphore(Handle* h, int setId, int number) {
    MJR_TRY(CheckHandle(h));
    h->semaphoreId = setId;
    h->semaphoreNumber = number;
    h->semaphoreRegistered = 1;
    return 0;
}

const char* sv_vtrerror(Handle* h, int code, bool checkHandle) {
    static const char* const texts[] = {
        "OK",
        "Fatal: Program error",
        "Fatal: Serial error",
        "Check: Fieldchange during field2",
        "Check: Frameorder wrong",
        "Goto: Couldn't complete move operation",
        "Error: Error reading status",
        "Check: Same timecode in 2 frames during edit",
        "Error: Timeout",
        "Error: Checksum error",
        "Error: No ACK recieved",
        "Error: No timecode recieved",
        "Edit: Edit preroll failed",
        "Edit: Timecode on inframe wrong",
        "Edit: Inpoint late",
        "Edit: Inpoint timecode missing",
        "Edit: Timecode on outframe wrong",
        "Edit: Outpoint late",
        "Edit: Outpoint timecode missing",
        "Edit: Endpoint timecode missing",
        "ACK: Recieved NAK timeout error",
        "ACK: Recieved NAK framing error",
        "ACK: Recieved NAK overrun error",
        "ACK: Recieved NAK parity error",
        "ACK: Recieved NAK checksum error",
        "ACK: Recieved NAK undefined command",
        "ACK: NAK unspec error",
    };
    if (checkHandle) {
        if (!h)
            std::fprintf(stderr, "sv_vtrerror: NULL sv handle\n");
        else if (h->magic != kMagic)
            std::fprintf(stderr, "sv_vtrerror: bad sv magic number\n");
    }
    constexpr int count = int(sizeof texts / sizeof texts[0]);
    return code >= 0 && code < count ? texts[code] : "Unknown VTR error code";
}

} // namespace mjr
