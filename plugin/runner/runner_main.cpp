// The plug-in runner: the process in which a plug-in's code runs. zinth starts one per loaded
// plug-in with its arguments naming the shared mapping's size and descriptor and the socket of
// a socket pair, and ends it (closes the socket) when the plug-in is unloaded. A
// plug-in that crashes, exits or hangs ends only this process.
//
// The runner opens the plug-in with every symbol bound at once and exports the host functions
// itself, so a plug-in that needs a host function that does not exist fails to open. Host
// functions that work on pixels run here, on this process's own processors; those that touch
// the program become requests to it.
//
// sprelError returns to the call in progress by a jump: between the jump and its target lie
// only the plug-in's frames and plain functions of this file that own nothing to destroy.
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "ip/ipcopy.h"
#include "ip/ipfilter.h"
#include "ip/ipinit.h"
#include "ip/iponeimg.h"
#include "ip/iptwoimg.h"
#include "plugin/plugin_api.h"
#include "plugin/sprelwire.h"
#include "tasks/mp.h"
#include "tasks/mpfork.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// A fatal signal here is the plug-in's own end, which the program reports by the signal that
// ended this process; the sanitizer's handler would turn it into an exit status and a report
// about code that is not ours.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
#endif

namespace {

constexpr int kMaxDepth = 32;

int Sock = -1;
SprelShared* Shared = nullptr;
size_t SharedSize = 0;
void* Handle = nullptr;
void** Buffers = nullptr; // the record's frame-buffer array, in this process's addresses
int BlendingTables = 0;
char NoArena;

using InitFn = int (*)(SprelInfo);
using ClipsFn = int (*)();
using StartFn = int (*)(SprelInfo);
using ProcessFn = void* (*)(SprelInfo);
using UnInitFn = void (*)(SprelInfo);
using InteractFn = void* (*)(SprelInfo, int, int, float, float, float, float);
using VersionFn = float (*)();
using OverlayFn = void (*)(SprelInfo, float);

InitFn Initialise;
ClipsFn Clips;
StartFn ProcessStart;
ProcessFn Process;
UnInitFn UnInitialise;
InteractFn Interact;
VersionFn VersionInfo;
OverlayFn Overlay;

struct Control {
    int kind;
    void* record;
};
Control Controls[SPREL_MAX_CONTROLS];

// The calls in progress, innermost last, with what each answers.
jmp_buf* Jumps[kMaxDepth];
SprelWire Done[kMaxDepth];
int Depth = 0;

[[noreturn]] void JumpOut(int status, const char* text) {
    if (Depth == 0) _exit(3); // a host function outside any call: nothing to return to
    SprelWire& d = Done[Depth - 1];
    d.status = status;
    std::snprintf(d.text, sizeof d.text, "%s", text ? text : "");
    longjmp(*Jumps[Depth - 1], 1);
}

void CopyText(char* to, size_t size, const char* from) {
    if (!from) {
        to[0] = 0;
        return;
    }
    std::snprintf(to, size, "%s", from);
}

// The records' values into the mapping, before every message that leaves.
void Publish() {
    for (int i = 0; i < SPREL_MAX_CONTROLS; i++) {
        SprelControlState& s = Shared->controls[i];
        void* r = Controls[i].record;
        switch (Controls[i].kind) {
        case SPREL_PUP:
            s.value = static_cast<SprelPupRecord*>(r)->value;
            break;
        case SPREL_INT:
            s.value = static_cast<SprelIntRecord*>(r)->value;
            break;
        case SPREL_FLOAT:
            s.fvalue = static_cast<SprelFloatRecord*>(r)->value;
            break;
        case SPREL_COLOR:
            s.color = static_cast<SprelColorRecord*>(r)->color;
            break;
        case SPREL_BOOL:
            s.flag = static_cast<SprelBoolRecord*>(r)->value;
            break;
        case SPREL_STRING:
            std::memcpy(s.text, static_cast<SprelStringRecord*>(r)->text, SPREL_TEXT_SIZE);
            s.text[SPREL_TEXT_SIZE - 1] = 0;
            break;
        default:
            break;
        }
    }
}

// The mapping's values into the records, after every message that arrives.
void Pull() {
    for (int i = 0; i < SPREL_MAX_CONTROLS; i++) {
        const SprelControlState& s = Shared->controls[i];
        void* r = Controls[i].record;
        switch (Controls[i].kind) {
        case SPREL_PUP:
            static_cast<SprelPupRecord*>(r)->value = s.value;
            break;
        case SPREL_INT:
            static_cast<SprelIntRecord*>(r)->value = s.value;
            break;
        case SPREL_FLOAT:
            static_cast<SprelFloatRecord*>(r)->value = s.fvalue;
            break;
        case SPREL_COLOR:
            static_cast<SprelColorRecord*>(r)->color = s.color;
            break;
        case SPREL_BOOL:
            static_cast<SprelBoolRecord*>(r)->value = uint8_t(s.flag);
            break;
        case SPREL_STRING: {
            char* text = static_cast<SprelStringRecord*>(r)->text;
            if (std::memcmp(text, s.text, SPREL_TEXT_SIZE) != 0)
                std::memcpy(text, s.text, SPREL_TEXT_SIZE);
            break;
        }
        default:
            break;
        }
    }
}

void RunCall(const SprelWire& m);

// A request to the program; returns its answer, serving the program's calls that come first.
// An answer that gives the call up jumps out of it.
void Request(SprelWire* m) {
    Publish();
    if (SprelSend(Sock, *m) != 0) _exit(0);
    for (;;) {
        SprelReadySoon(Sock, SPREL_SPIN_MICROS);
        const long n = SprelReceive(Sock, m);
        if (n <= 0) _exit(0); // the program is gone
        Pull();
        if (m->op == SPREL_ANSWER) {
            if (m->status == SPREL_ABORT) JumpOut(SPREL_RESULT_ABORT, nullptr);
            return;
        }
        RunCall(*m);
    }
}

void SimpleRequest(int op, int a, const char* text) {
    SprelWire m;
    std::memset(&m, 0, SPREL_WIRE_HEAD);
    m.op = op;
    m.a = a;
    CopyText(m.text, sizeof m.text, text);
    Request(&m);
}

// A pointer result: where it lies, copied into the result buffer when it is the plug-in's own.
void Classify(void* p, bool aligned, bool redraw, SprelWire* d) {
    d->status = SPREL_RESULT_NONE;
    if (!p) return;
    if (redraw && p == reinterpret_cast<void*>(-1)) {
        d->status = SPREL_RESULT_REDRAW;
        return;
    }
    if (aligned && (reinterpret_cast<uintptr_t>(p) & 3)) {
        d->status = SPREL_RESULT_MISALIGNED;
        return;
    }
    const size_t bytes = size_t(Shared->info.frameBytes);
    char* base = reinterpret_cast<char*>(Shared);
    char* q = static_cast<char*>(p);
    if (q >= base && q + bytes <= base + SharedSize) {
        d->status = SPREL_RESULT_SHARED;
        d->offset = q - base;
        return;
    }
    if (Shared->writing == Shared->maxClips) {
        void* spare = SprelSharedBuffer(Shared, Shared->maxClips + 2);
        std::memcpy(spare, p, bytes);
        d->status = SPREL_RESULT_SHARED;
        d->offset = static_cast<char*>(spare) - base;
        return;
    }
    std::memcpy(SprelSharedBuffer(Shared, Shared->maxClips), p, bytes);
    d->status = SPREL_RESULT_COPIED;
}

SprelInfo CallRecord() {
    SprelInfo info = Shared->info;
    // A buffer the program is still writing out is not offered: the spare stands in for it.
    for (int i = 0; i < Shared->maxClips; i++)
        Buffers[i] = SprelSharedBuffer(Shared, i == Shared->writing ? Shared->maxClips + 2 : i);
    info.buffers = Buffers;
    return info;
}

void FindControls() {
    static const struct {
        const char* format;
        int kind;
    } kinds[] = {{"SprelPup%d", SPREL_PUP},      {"SprelInt%d", SPREL_INT},
                 {"SprelFloat%d", SPREL_FLOAT},  {"SprelColor%d", SPREL_COLOR},
                 {"SprelBoolean%d", SPREL_BOOL}, {"SprelString%d", SPREL_STRING}};
    Shared->highest = -1;
    for (int i = 0; i < SPREL_MAX_CONTROLS; i++) {
        Controls[i] = {SPREL_OFF, nullptr};
        SprelControlState& s = Shared->controls[i];
        std::memset(&s, 0, sizeof s);
        for (const auto& k : kinds) {
            char name[32];
            std::snprintf(name, sizeof name, k.format, i);
            void* r = dlsym(Handle, name);
            if (!r) continue;
            Controls[i] = {k.kind, r};
            s.kind = k.kind;
            Shared->highest = i;
            break;
        }
        void* r = Controls[i].record;
        switch (s.kind) {
        case SPREL_PUP: {
            auto* p = static_cast<SprelPupRecord*>(r);
            s.count = p->count < 0                   ? 0
                      : p->count > SPREL_PUP_ENTRIES ? SPREL_PUP_ENTRIES
                                                     : p->count;
            for (int e = 0; e < s.count; e++)
                CopyText(s.entries[e], SPREL_PUP_ENTRY_SIZE, p->entries ? p->entries[e] : "");
            s.hasCallback = p->callback != nullptr;
            break;
        }
        case SPREL_INT: {
            auto* p = static_cast<SprelIntRecord*>(r);
            s.flags = p->flags;
            s.imin = p->minimum;
            s.imax = p->maximum;
            s.increment = p->increment;
            CopyText(s.title, sizeof s.title, p->title);
            s.hasCallback = p->callback != nullptr;
            break;
        }
        case SPREL_FLOAT: {
            auto* p = static_cast<SprelFloatRecord*>(r);
            s.flags = p->flags;
            s.fmin = p->minimum;
            s.fmax = p->maximum;
            s.increment = p->increment;
            CopyText(s.title, sizeof s.title, p->title);
            s.hasCallback = p->callback != nullptr;
            break;
        }
        case SPREL_COLOR:
            s.hasCallback = static_cast<SprelColorRecord*>(r)->callback != nullptr;
            break;
        case SPREL_BOOL: {
            auto* p = static_cast<SprelBoolRecord*>(r);
            CopyText(s.title, sizeof s.title, p->title);
            s.hasCallback = p->callback != nullptr;
            break;
        }
        case SPREL_STRING: {
            auto* p = static_cast<SprelStringRecord*>(r);
            s.flags = p->flags;
            CopyText(s.title, sizeof s.title, p->title);
            s.hasCallback = p->callback != nullptr;
            break;
        }
        default:
            break;
        }
    }
    Publish();
}

// The pool's report of a failed system call: nothing to return to in this process.
[[noreturn]] void PoolFailed(int, const char*, ...) {
    _exit(4);
}

// Opens the plug-in and sets up this process for its frames. Called under a call's jump.
void Load(const SprelWire& m, SprelWire* d) {
    Handle = dlopen(m.text, RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        const char* why = dlerror();
        d->status = SPREL_RESULT_LOAD_FAILED;
        CopyText(d->text, sizeof d->text, why ? why : m.text);
        return;
    }
    Initialise = reinterpret_cast<InitFn>(dlsym(Handle, "SprelInitialise"));
    Clips = reinterpret_cast<ClipsFn>(dlsym(Handle, "SprelClips"));
    ProcessStart = reinterpret_cast<StartFn>(dlsym(Handle, "SprelProcessStart"));
    Process = reinterpret_cast<ProcessFn>(dlsym(Handle, "SprelProcess"));
    UnInitialise = reinterpret_cast<UnInitFn>(dlsym(Handle, "SprelUnInitialise"));
    Interact = reinterpret_cast<InteractFn>(dlsym(Handle, "SprelInteract"));
    VersionInfo = reinterpret_cast<VersionFn>(dlsym(Handle, "SprelVersionInfo"));
    Overlay = reinterpret_cast<OverlayFn>(dlsym(Handle, "SprelOverlay"));
    int found = 0;
    const void* all[] = {reinterpret_cast<void*>(Initialise),   reinterpret_cast<void*>(Clips),
                         reinterpret_cast<void*>(ProcessStart), reinterpret_cast<void*>(Process),
                         reinterpret_cast<void*>(UnInitialise), reinterpret_cast<void*>(Interact),
                         reinterpret_cast<void*>(VersionInfo),  reinterpret_cast<void*>(Overlay)};
    for (int i = 0; i < 8; i++)
        if (all[i]) found |= 1 << i;
    Shared->found = found;
    Shared->version = 0;
    const int width = m.a, height = m.b, bits = m.c;
    ClrSetDepth(bits, 0);
    static void* intern = nullptr;
    if (!intern) intern = std::calloc(size_t(width) * height, 8);
    IP_Init(intern, nullptr, width, height, width * height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0);
    static bool pool = false;
    if (!pool) {
        MpInit(
            &NoArena, m.d > 0 ? m.d : 0, PoolFailed, [](int) { _exit(4); }, 0);
        MpForkInit(width * height);
        pool = true;
    }
    Buffers = static_cast<void**>(std::calloc(size_t(Shared->maxClips) + 1, sizeof(void*)));
    for (int i = 0; i < Shared->maxClips; i++)
        Buffers[i] = SprelSharedBuffer(Shared, i);
    // Only the entry points' presence is needed to refuse the file; the version is read when
    // the required ones are all there.
    if ((found & 31) == 31 && VersionInfo) Shared->version = VersionInfo();
    FindControls();
}

void Invoke(const SprelWire& m, SprelWire* d) {
    switch (m.op) {
    case SPREL_CALL_LOAD:
        Load(m, d);
        break;
    case SPREL_CALL_INIT:
        d->a = Initialise(CallRecord());
        break;
    case SPREL_CALL_CLIPS:
        d->a = Clips();
        break;
    case SPREL_CALL_START:
        d->a = ProcessStart(CallRecord());
        break;
    case SPREL_CALL_PROCESS:
        Classify(Process(CallRecord()), true, false, d);
        break;
    case SPREL_CALL_INTERACT:
        if (Interact)
            Classify(Interact(CallRecord(), m.a, m.b, m.f[0], m.f[1], m.f[2], m.f[3]), true, true,
                     d);
        break;
    case SPREL_CALL_OVERLAY:
        if (Overlay) Overlay(CallRecord(), m.f[0]);
        break;
    case SPREL_CALL_UNINIT:
        UnInitialise(CallRecord());
        break;
    case SPREL_CALL_CALLBACK: {
        if (m.a < 0 || m.a >= SPREL_MAX_CONTROLS) break;
        void* r = Controls[m.a].record;
        SprelCallback cb = nullptr;
        switch (Controls[m.a].kind) {
        case SPREL_PUP:
            cb = static_cast<SprelPupRecord*>(r)->callback;
            break;
        case SPREL_INT:
            cb = static_cast<SprelIntRecord*>(r)->callback;
            break;
        case SPREL_FLOAT:
            cb = static_cast<SprelFloatRecord*>(r)->callback;
            break;
        case SPREL_COLOR:
            cb = static_cast<SprelColorRecord*>(r)->callback;
            break;
        case SPREL_BOOL:
            cb = static_cast<SprelBoolRecord*>(r)->callback;
            break;
        case SPREL_STRING:
            cb = static_cast<SprelStringRecord*>(r)->callback;
            break;
        default:
            break;
        }
        if (cb) Classify(cb(m.b, CallRecord()), false, false, d);
        break;
    }
    default:
        break;
    }
}

void RunCall(const SprelWire& m) {
    if (Depth >= kMaxDepth) _exit(5);
    jmp_buf jump;
    SprelWire& d = Done[Depth];
    std::memset(&d, 0, SPREL_WIRE_HEAD + 1);
    d.op = SPREL_DONE;
    d.serial = m.serial; // the answer names the call it answers
    Jumps[Depth++] = &jump;
    if (setjmp(jump) == 0) Invoke(m, &d);
    Depth--;
    Publish();
    if (SprelSend(Sock, d) != 0) _exit(0);
}

} // namespace

// ---- Host functions ---------------------------------------------------------------------------

extern "C" {

void sprelError(const char* text) {
    JumpOut(text ? SPREL_RESULT_ERROR : SPREL_RESULT_ABORT, text);
}
void sprelMessage(const char* text) {
    SimpleRequest(SPREL_REQ_MESSAGE, 0, text);
}
void sprelCursorBusy(void) {
    SimpleRequest(SPREL_REQ_CURSOR_BUSY, 0, nullptr);
}
void sprelViewingCursor(int cursor) {
    SimpleRequest(SPREL_REQ_VIEWING_CURSOR, cursor, nullptr);
}
void sprelControlUpdate(int index) {
    // No control there: nothing to redraw (the program refuses such a request).
    if (index < 0 || index >= SPREL_MAX_CONTROLS) return;
    SimpleRequest(SPREL_REQ_CONTROL_UPDATE, index, nullptr);
}
void sprelReprocess(void) {
    SimpleRequest(SPREL_REQ_REPROCESS, 0, nullptr);
}
void sprelViewingDraw(void) {
    SimpleRequest(SPREL_REQ_VIEWING_DRAW, 0, nullptr);
}

void sprelMpFork(void (*function)(void), int n, ...) {
    if (n < 0 || n > 6) {
        char text[80];
        std::snprintf(text, sizeof text, "SPREL MultiProcessors Bad Arguments %i \n", n);
        sprelMessage(text);
        return;
    }
    int a[6] = {};
    va_list ap;
    va_start(ap, n);
    for (int i = 0; i < n; i++)
        a[i] = va_arg(ap, int);
    va_end(ap);
    // The function takes as many ints as it was given; passing six is harmless in the C
    // calling convention.
    auto f = reinterpret_cast<void (*)(int, int, int, int, int, int)>(function);
    MpForkVar([f](int a0, int a1, int a2, int a3, int a4, int a5) { f(a0, a1, a2, a3, a4, a5); },
              Shared->info.width * Shared->info.height, a[0], a[1], a[2], a[3], a[4], a[5]);
}

void sprelMpInfo(int* offset, int* size) {
    int first = 0, count = 0;
    MpForkInfo(&first, &count);
    const int bytes = Shared->info.pixelBytes;
    if (offset) *offset = first * bytes;
    if (size) *size = count * bytes;
}

void sprelGetFrame(int clip, int frame, void* buffer) {
    SprelWire m;
    std::memset(&m, 0, SPREL_WIRE_HEAD + 1);
    m.op = SPREL_REQ_GET_FRAME;
    m.a = clip;
    m.b = frame;
    m.c = buffer != nullptr;
    Request(&m);
    std::memcpy(buffer, SprelSharedBuffer(Shared, Shared->maxClips + 1),
                size_t(Shared->info.frameBytes));
}

void sprelRGBtoYUV(int r, int g, int b, int* y, int* u, int* v) {
    IP_RGB_to_YUV_Pixel(r, g, b, y, u, v);
}
void sprelYUVtoRGB(int y, int u, int v, int* r, int* g, int* b) {
    IP_YUV_to_RGB_Pixel(y, u, v, r, g, b);
}
void sprelRGBtoHLS(int r, int g, int b, int* h, int* l, int* s) {
    IP_RGB_to_HLS_Pixel(r, g, b, h, l, s);
}
void sprelHLStoRGB(int h, int l, int s, int* r, int* g, int* b) {
    IP_HLS_to_RGB_Pixel(h, l, s, r, g, b);
}
void sprelFromYUV(void* source, void* destination) {
    IP_YUV_to_RGB_Buffer(source, 5, destination, 3);
}
void sprelToYUV(void* source, void* destination) {
    IP_RGB_to_YUV_Buffer(source, 3, destination, 5);
}
void sprelFromHLS(void* source, void* destination) {
    IP_HLS_to_RGB_Buffer(source, 4, destination, 3);
}
void sprelToHLS(void* source, void* destination) {
    IP_RGB_to_HLS_Buffer(source, 3, destination, 4);
}
void sprelMonochrome(void* source, void* destination) {
    IP_Monochrome_Buffer(source, destination, 3);
}

} // extern "C"

namespace {
// The frame layout's own format: the frames hold three samples per pixel, so a four-channel
// operation works on them as RGB (four channels would run past the end of the frame).
int FrameFormat(int wanted) {
    if (wanted == 6 && Shared->info.pixelBytes < ClrGetBytePerPixel(6)) return 3;
    return wanted;
}
int FormatOfCode(int code) {
    switch (code) {
    case 8:
    case 16:
        return 1;
    case 24:
    case 25:
    case 48:
        return 3;
    case 32:
    case 64:
        return 6;
    default:
        return 0;
    }
}
int ChannelMask(int channel) {
    return channel >= 0 && channel <= 3 ? 1 << channel : 1;
}
} // namespace

extern "C" {

void sprelNegative(void* source, void* destination) {
    IP_Negative_Buffer(source, destination, FrameFormat(6));
}

void sprelComposite(void* front, void* back, void* matte, void* destination) {
    if (!BlendingTables) {
        IP_AllocBlendingTables();
        IP_MatteComputeTable(1.0f, 1.0f, 0, 0);
        BlendingTables = 1;
    }
    IP_ApplyMatteTable_Buffer(front, back, matte, destination, 3, 1);
}

void sprelBlur(void* source, void* destination, int sizeX, int sizeY, int kind) {
    static const int formats[10] = {3, 3, 3, 6, 3, 6, 6, 6, 6, 6};
    static const int masks[10] = {1, 2, 4, 8, 7, 7, 15, 1, 2, 4};
    int format = 3, mask = 7;
    if (kind >= 0 && kind <= 9) {
        format = formats[kind];
        mask = masks[kind];
    }
    const int f = FrameFormat(format);
    if (f != format) mask &= 7; // no alpha in the frame
    if (!mask) return;
    IP_Rect_Filter_Channels(source, destination, f, mask, sizeX, sizeY, 0);
}

void sprelResizeBuffer(void* source, int sourceCode, void* destination, int destinationCode) {
    IP_FormatChange_Buffer(source, FormatOfCode(sourceCode), destination,
                           FormatOfCode(destinationCode));
}

void sprelCopyBuffer(void* source, void* destination) {
    std::memmove(destination, source, size_t(Shared->info.frameBytes));
}

void sprelCopyChannel(void* source, int sourceChannel, int sourceCode, void* destination,
                      int destinationChannel, int destinationCode) {
    IP_CopyChannel_Buffer(source, FormatOfCode(sourceCode), ChannelMask(sourceChannel), destination,
                          FormatOfCode(destinationCode), ChannelMask(destinationChannel));
}

void sprelSaveSetup(const char* path) {
    SimpleRequest(SPREL_REQ_SAVE_SETUP, 0, path);
}
void sprelLoadSetup(const char* path) {
    SimpleRequest(SPREL_REQ_LOAD_SETUP, 0, path);
}
void sprelSetPermissions(const char* path) {
    SimpleRequest(SPREL_REQ_SET_PERMISSIONS, 0, path);
}

} // extern "C"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "zinth-plugin-runner: started by zinth only\n");
        return 2;
    }
    SharedSize = size_t(std::strtoull(argv[1], nullptr, 10));
    const int mapping = std::atoi(argv[2]);
    void* p = mmap(nullptr, SharedSize, PROT_READ | PROT_WRITE, MAP_SHARED, mapping, 0);
    if (p == MAP_FAILED) return 2;
    close(mapping);
    Shared = static_cast<SprelShared*>(p);
    Sock = std::atoi(argv[3]);
    SprelWire m;
    for (;;) {
        SprelReadySoon(Sock, SPREL_SPIN_MICROS); // the program's next call comes soon
        const long n = SprelReceive(Sock, &m);
        if (n <= 0) break; // the program closed its end: unloaded
        if (m.op != SPREL_CALL_LOAD) Pull();
        RunCall(m);
    }
    // Ended at once: the pool's threads and the plug-in's own end with the process.
    std::fflush(stdout);
    _exit(0);
}
