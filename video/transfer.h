// Frame transfer between the framestore and outside recorders: the network, SCSI and GIO
// modules. They are one design written once and told apart by a table of their differences
// (TransferModuleInfo): keywords, protocol lists, numbers of their errors and messages, task
// names, busy owners, time limits and worker rules. Each module keeps up to 20 configured
// devices plus the "No device selected" entry, drives them only through the seven operations
// of their driver record, and runs loads and saves in the foreground (a worker task and three
// slots) or in a background task of their own, followed by the main loop's idle check.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

struct ClipRecord;
struct MpTaskHandle;
struct MenuFunctionRecord;
struct NumericRecord;

// One device's driver: filled by its protocol's initialiser from a fixed template. An empty
// operation slot is an absent operation (the module does nothing and goes on). Operations
// raise their failures (numbered or operating-system errors) or return 0. The SCSI and GIO
// drivers use kind, priv and the operations only.
struct TransferDriver {
    char* kind;   // the device kind word, shown in the name pop-up as "kind: name"
    char* host;   // the owning device's name buffer (shared): where a network driver connects
    int state;    // 0
    int standard; // 0 PAL, 1 NTSC
    void* priv;   // the driver's own record
    int (*UnInit)(TransferDriver*);
    int (*OpenRead)(TransferDriver*, int start);
    int (*Read)(TransferDriver*, int index, void* buffer);
    int (*CloseRead)(TransferDriver*);
    int (*OpenWrite)(TransferDriver*, int start);
    int (*Write)(TransferDriver*, int index, void* buffer);
    int (*CloseWrite)(TransferDriver*);
    // Bytes a frame takes in the driver's buffers when more than the module's 4 a pixel (the
    // data tape's whole blocks); 0 when it takes no more.
    size_t frameBytes = 0;
};

// A frame read's progress, for the thread that reads: a driver that reads a frame straight
// into the buffer it was given, in the order of its bytes, calls arrived with the bytes taken so
// far each time it has taken all that has come for the moment and waits for more, so that the
// reading thread can work on what is there. Set by a foreground load's worker around each Read;
// null elsewhere.
struct TransferReadProgress {
    const void* buffer;
    void (*arrived)(TransferReadProgress* progress, size_t bytes);
};
inline thread_local TransferReadProgress* TransferReadWatch = nullptr;

// A protocol's initialiser: device name, version word, video standard, the driver to fill.
using TransferInit = void (*)(const char* name, float version, int standard,
                              TransferDriver** driver);

constexpr int TRANSFER_DEVICES = 21; // 20 configured and the no-device entry
constexpr int TRANSFER_NAME_SIZE = 255;
constexpr int TRANSFER_KIND_SAVE = 3, TRANSFER_KIND_LOAD = 4;
// The frames between the main thread and a foreground worker, taken in turn.
constexpr int kTransferSlots = 3;

struct TransferDevice {
    int inUse = 0;
    int protocol = 0;
    char* name = nullptr;  // TRANSFER_NAME_SIZE bytes
    char* label = nullptr; // TRANSFER_NAME_SIZE bytes
    float version = 0;
    int frames = 0;
    int firstFrame = 0;
    int shownStart = 0;
    TransferDriver* driver = nullptr;
    int transferStart = 0;
    int transferCount = 0;
    // Written by the background task, read by the main loop (and the reverse for the stops).
    std::atomic<int> backgroundDone{0};
    int backgroundSeen = 0;
    double timerStart = 0;
    int backgroundKind = 0;
    std::atomic<int> backgroundRunning{0};
    std::atomic<int> backgroundStop{0};
    std::atomic<int> backgroundResult{0};
    ClipRecord* backgroundClip = nullptr;
    int16_t clipState = 0; // the clip's lock state before the transfer marked it
    MpTaskHandle* task = nullptr;
    double lastProgress = 0; // seconds of the frame clock
    // The wait last said on the message line: since which progress, and for how many seconds.
    double waitSince = -1;
    int waitSaid = -1;
    std::atomic<int> slotFull[kTransferSlots];
    unsigned char* slot[kTransferSlots] = {};
    unsigned char* conversion = nullptr;
    size_t slotBytes = 0; // the size the slots were allocated at
    std::atomic<int> stop{0};
    std::atomic<int> workerDone{0};
    std::atomic<int> taskEnding{0}; // the task has done its work and only returns
    // Counts every change of the slots' flags, the stops and the worker's end: the side that
    // waits for the other sleeps on it (a futex) instead of polling.
    std::atomic<uint32_t> handoff{0};
    bool noDriverNoted = false;
    std::string workerError; // the text of the error that ended the last worker
    TransferDevice() {
        for (auto& f : slotFull)
            f = 0;
    }
};

// What tells the three modules apart.
struct TransferModuleInfo {
    const char* keyword;  // "Ethernet"
    const char* prefix;   // "Ethernet": the console lines
    const char* pageName; // "LibraryEthernet"
    const char* console;  // the start-up line's format
    int hasVersion;       // the configuration line carries a version (SCSI)
    const char* const* protocols;
    int protocolCount;
    const TransferInit* initialisers; // per protocol; null: no driver here
    int errTooMany, errProtocol;
    const char* busyKind;
    const char* readTask;
    const char* writeTask;
    const char* loadTask;
    const char* saveTask;
    const char* loadOwner;
    const char* saveOwner;
    double noResponseSeconds; // foreground: at this many seconds without progress
    double stallSeconds;      // background: more than this many
    int msgSaveProgress, msgLoadProgress, msgTooFew, msgAbandon, msgStopping, msgNoResponse;
    int errNoDevice, errTooLong, errReadStopped, errReadShort, errWriteStopped, errWriteShort;
    int readWatchesMain; // the read worker ends when the main thread is gone
    int writePause;      // the module's devices were once given a second before the close
                         // of a save; no driver here needs it (each write returns once the
                         // target has the frame), so the worker closes at once
    int stopClosesFirst; // a stop calls CloseRead before it waits
    int getIdSelects;    // the find-by-name entry point also selects
    // The record hook: 0 opens at 0 and writes at the frame, 1 opens at the frame and writes
    // at 0, 2 does both at the frame.
    int recordOpensAtFrame;
    int gioPixels; // 4-byte pixels bottom row first (else UYVY)
    void (*freeDriver)(TransferDriver*);
    // What the operator is told once a load or save has moved every frame (the progress line
    // would otherwise stay at the last frame it showed).
    int msgLoaded, msgSaved;
    // The same texts for a single frame (the count is 1, the noun singular): save progress,
    // load progress, loaded, saved.
    int msgSaveProgressOne, msgLoadProgressOne, msgLoadedOne, msgSavedOne;
    // A device that has taken (a save) or given (a load) no frame for a while: how long, and
    // how many frames it has moved.
    int msgSaveWaiting, msgLoadWaiting;
};

struct TransferModule {
    const TransferModuleInfo* info;
    TransferDevice device[TRANSFER_DEVICES];
    int count = 0; // configured; the no-device entry included after initialisation
    int current = 0;
    int nullIndex = 0;
    int previous = 0;
    int niceValue = 0;
    int initialised = 0;
    NumericRecord* startFrame;
    NumericRecord* framesValue;
    char nameText[200] = {};
    int enabled = 1; // the GIO page's enable flag
};

extern TransferModule EthernetModule, ScsiModule, GioModule;
extern MenuFunctionRecord EthernetMenuFunctions[], ScsiMenuFunctions[], GioMenuFunctions[];
extern int GioMenuEnable;

// What the module needs of the layers above it; app/ fills it. Null entries do nothing.
struct TransferHookTable {
    int (*penDown)();
    void (*waitPenUp)();
    void (*bell)();
    void (*redrawPage)();
    void (*busyCursor)(int on);
    int (*confirm)(); // 1 when the operator confirmed the message shown
    int (*mainAlive)();
};
extern TransferHookTable TransferHooks;

// ---- Module entry points (TransferModule-wide; the prefixed names below call them) ----
int TransferConfig(TransferModule& m, const char* line);
void TransferInitModule(TransferModule& m);
void TransferUnInit(TransferModule& m);
int TransferReadFrames(TransferModule& m, ClipRecord* clip, int start, int count, int argument,
                       int first, int message);
int TransferWriteFrames(TransferModule& m, ClipRecord* clip, int start, int count, int argument,
                        int first, int message);
// Starts a background load (kind 4, into the clip's existing entries) or save (kind 3).
void TransferBackground(TransferModule& m, int kind, ClipRecord* clip, int start, int count);
void TransferProcessRecord(TransferModule& m, const char* name, int frame, void* buffer);
// A framestore RGB frame in the form the module's drivers take (UYVY, or the page bus's 4-byte
// pixels), as its loads and saves convert it.
void TransferFrameToDevice(const TransferModule& m, const void* rgb, void* device);
int TransferGetId(TransferModule& m, const char* name);
void TransferSelectDevice(TransferModule& m, int index);
void TransferIdleCheck(TransferModule& m, int report);
void TransferExitConfirm(TransferModule& m);
void TransferAbort(TransferModule& m);
void TransferCheckSelection(TransferModule& m);
// The menu actions: kind 1 save, 2 load, 3 background save, 4 background load.
void TransferLoad(TransferModule& m, int kind);
// Tells the operator that a load (TRANSFER_KIND_LOAD) or a save moved every frame of the clip.
void TransferSayDone(TransferModule& m, const TransferDevice& d, const ClipRecord* clip, int kind);
void TransferSave(TransferModule& m, int kind);
// Forgets the configured devices (tests; nothing may be running).
void TransferReset(TransferModule& m);

// ---- The network module's names ----
int EthernetConfig(const char* line);
void EthernetInit();
void EthernetUnInit();
int EthernetReadFrames(ClipRecord* clip, int start, int count, int argument, int first,
                       int message);
int EthernetWriteFrames(ClipRecord* clip, int start, int count, int argument, int first,
                        int message);
void EthernetProcessRecord(const char* name, int frame, void* buffer);
int EthernetGetId(const char* name);
void EthernetSelectDevice(int index);
void EthernetIdleCheck();
void EthernetExitConfirm();
void EthernetCheckSelection();

int ScsiConfig(const char* line);
void ScsiInit();
void ScsiUnInit();
int ScsiReadFrames(ClipRecord* clip, int start, int count, int argument, int first, int message);
int ScsiWriteFrames(ClipRecord* clip, int start, int count, int argument, int first, int message);
void ScsiProcessRecord(const char* name, int frame, void* buffer);
int ScsiGetId(const char* name);
void ScsiSelectDevice(int index);
void ScsiIdleCheck();
void ScsiExitConfirm();
void ScsiCheckSelection();

int GioConfig(const char* line);
void GioInit();
void GioUnInit();
int GioReadFrames(ClipRecord* clip, int start, int count, int argument, int first, int message);
int GioWriteFrames(ClipRecord* clip, int start, int count, int argument, int first, int message);
void GioProcessRecord(const char* name, int frame, void* buffer);
int GioGetId(const char* name);
void GioSelectDevice(int index);
void GioIdleCheck();
void GioExitConfirm();
void GioCheckSelection();

// The three pages' frame counts, kept from one run to the next in ".transfer" in the
// partition's clip directory beside the saved state (whose fixed layout has no room for them):
// 16 big-endian bytes, the magic 0x5A54 and version 1 (16 bits each), then the network, SCSI
// and GIO pages' counts. Loading never fails: a missing, short or foreign file leaves the
// pages' counts as they are. Saving replaces the file whole; it returns 0 or the system's
// error code, which it has also said on the console.
extern const char TransferStateFileName[]; // ".transfer"
constexpr int TRANSFER_STATE_SIZE = 16;
void TransferStateLoad(const char* directory);
int TransferStateSave(const char* directory);
