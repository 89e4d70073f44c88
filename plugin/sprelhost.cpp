// Loading plug-ins and calling them: the configuration keyword, the 20 slots and their list
// file, the runner process each loaded plug-in runs in, the entry points and the call record,
// and the host functions the runner hands back to the program.
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "base/settings.h"
#include "base/tools.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "platform/spawn.h"
#include "plugin/sprel.h"
#include "plugin/sprelpage.h"
#include "tasks/mp.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

char SprelDirectory[1024];
char SprelDirectory2[1024];
// The configured plug-in directory as the configuration gave it. The page's file browser moves
// SprelDirectory to wherever the operator goes (to "/" when the directory is missing), but the
// slot list and the names in it belong to the configured directory.
char SprelListDirectory[1024];
char SprelExtension[20];
char SprelPaths[SPREL_SLOTS][1024];
char SprelLabels[SPREL_SLOTS][SPREL_LABEL_SIZE];
int SprelSlot = 0;
int SprelMaxClips = 0;
ClipRecord** SprelClipPtrs = nullptr;
int32_t* SprelCurrentFrame = nullptr;
SprelControlEntry SprelControlTable[SPREL_MAX_CONTROLS];
int SprelHighest = -1, SprelChannelCount = 0, SprelLongest = 1;
int SprelAnimatable[SPREL_MAX_CONTROLS];
SprelInfo SprelMaster, SprelCall;
int SprelMode = 0, SprelClipCount = 0;
SprelFrameRecord SprelFrame = {1, 1, 2147483647, 1.0f};
SprelFrameRecord SprelEndFrame = {100, 1, 2147483647, 1.0f};
int SprelPageMode = 1, SprelView = 4, SprelAuxNumber = 0;
void* SprelResultBuffer = nullptr;
int SprelModified = 1, SprelPending = 0, SprelInputsChanged = 0, SprelUpdating = 0, SprelBusy = 0;
int SprelInteractive = 0, SprelFramesUsed = 1, SprelChoiceState = 0;
int SprelCurrentControl = SPREL_NO_CONTROL;
int SprelViewerCursor = 1;
SprelPageHooks SprelPage;
int SprelHangMs = 1000;

void SprelServeRequest(const SprelWire& m); // sprelrequests.cpp

namespace {

// The runner may write anywhere in the mapping at any time, so the program reads nothing of its
// layout back from it: the frame buffers' place is kept here, and the controls the page shows
// are the program's own copies, taken whole at load and their values at every message.
struct Runner {
    pid_t pid = 0;
    int pidfd = -1;
    int sock = -1;
    SprelShared* shared = nullptr;
    size_t size = 0;
    size_t stride = 0, buffersOffset = 0;
};
Runner R;
SprelControlState Controls[SPREL_MAX_CONTROLS];
bool Holding = false;
SprelShared* Kept = nullptr;
size_t KeptSize = 0;
char LoadedPath[1024];
bool Loaded = false;

void ConfigLine() {
    std::snprintf(SprelDirectory, sizeof SprelDirectory, "%s", EvalChar[1] ? EvalChar[1] : "");
    std::snprintf(SprelListDirectory, sizeof SprelListDirectory, "%s", SprelDirectory);
    std::snprintf(SprelDirectory2, sizeof SprelDirectory2, "%s", EvalChar[2] ? EvalChar[2] : "");
    // The extension field keeps 19 characters; a longer one is cut.
    std::snprintf(SprelExtension, sizeof SprelExtension, "%s", EvalChar[3] ? EvalChar[3] : "");
}
const FlexCommand SprelConfigCommands[] = {{"Sprel", 3, 0, ConfigLine}, {"", 0, 0, nullptr}};

bool PenDown() {
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

// The runner has ended: how, in words.
std::string HowEnded() {
    siginfo_t info{};
    for (int i = 0; i < 200; i++) { // it closed its socket; its exit follows at once
        if (SpawnReap(R.pidfd, &info) == 1) break;
        pollfd p{R.pidfd, POLLIN, 0};
        poll(&p, 1, 10);
    }
    char text[64];
    if (info.si_code == CLD_EXITED)
        std::snprintf(text, sizeof text, "exit status %d", info.si_status);
    else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
        std::snprintf(text, sizeof text, "signal %d, %s", info.si_status,
                      strsignal(info.si_status));
    else
        std::snprintf(text, sizeof text, "connection lost");
    return text;
}

void CloseRunner() {
    if (R.sock >= 0) close(R.sock);
    if (R.pidfd >= 0) {
        siginfo_t info{};
        if (SpawnReap(R.pidfd, &info) == 0) {
            // It ends when its socket closes; one that does not is made to.
            pollfd p{R.pidfd, POLLIN, 0};
            if (poll(&p, 1, 500) <= 0) SpawnSignal(R.pidfd, SIGKILL);
            for (int i = 0; i < 100 && SpawnReap(R.pidfd, &info) == 0; i++)
                poll(&p, 1, 10);
        }
        close(R.pidfd);
    }
    if (R.shared && Holding) {
        // A result still on its way into the framestore outlives the runner.
        Kept = R.shared;
        KeptSize = R.size;
    } else if (R.shared) {
        munmap(R.shared, R.size);
    }
    R = Runner{};
}

// Forgets the plug-in after its runner has gone: nothing of it is called again.
void Forget() {
    CloseRunner();
    Loaded = false;
    LoadedPath[0] = 0;
    for (auto& c : SprelControlTable)
        c = {SPREL_OFF, nullptr, 0};
    SprelDisposeChannels(); // and the page's editor that shows them
    SprelResultBuffer = nullptr;
}

void StartRunner() {
    const size_t stride = (FrameBufferSize + 4095) & ~size_t(4095);
    const size_t size = SprelSharedSize(SprelMaxClips, stride);
    const int mem = memfd_create("zinth-plugin", MFD_CLOEXEC);
    if (mem < 0) ErrorUnix("plug-in frame buffers");
    if (ftruncate(mem, off_t(size)) != 0) {
        close(mem);
        ErrorUnix("plug-in frame buffers");
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, mem, 0);
    if (p == MAP_FAILED) {
        close(mem);
        ErrorUnix("plug-in frame buffers");
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        munmap(p, size);
        close(mem);
        ErrorUnix("plug-in runner");
    }
    auto* s = static_cast<SprelShared*>(p);
    s->maxClips = SprelMaxClips;
    s->frameStride = int64_t(stride);
    s->buffersOffset = int64_t(SprelSharedHeadSize());
    s->writing = -1;
    // The child's ends without close-on-exec, for the spawn only.
    const int childMem = fcntl(mem, F_DUPFD, 10), childSock = fcntl(pair[1], F_DUPFD, 10);
    char a1[32], a2[16], a3[16];
    std::snprintf(a1, sizeof a1, "%zu", size);
    std::snprintf(a2, sizeof a2, "%d", childMem);
    std::snprintf(a3, sizeof a3, "%d", childSock);
    const char* path = SprelRunnerPath();
    char* argv[] = {const_cast<char*>("zinth-plugin-runner"), a1, a2, a3, nullptr};
    pid_t pid = 0;
    int pidfd = -1;
    const int e = SpawnProgram(path, argv, &pid, &pidfd);
    close(childMem);
    close(childSock);
    close(mem);
    close(pair[1]);
    if (e != 0) {
        close(pair[0]);
        munmap(p, size);
        errno = e;
        ErrorUnix("%s", path);
    }
    R.pid = pid;
    R.pidfd = pidfd;
    R.sock = pair[0];
    R.shared = s;
    R.size = size;
    R.stride = stride;
    R.buffersOffset = SprelSharedHeadSize();
}

void Terminate(char* text, size_t size) {
    text[size - 1] = 0;
}

// A control as the runner found it at load, made safe to show: its texts end inside their
// fields and its pop-up has no more entries than the field holds.
void TakeControl(int i) {
    SprelControlState& c = Controls[i];
    std::memcpy(&c, &R.shared->controls[i], sizeof c);
    Terminate(c.title, sizeof c.title);
    Terminate(c.text, sizeof c.text);
    for (auto& e : c.entries)
        Terminate(e, sizeof e);
    c.count = std::clamp(c.count, 0, SPREL_PUP_ENTRIES);
}

// The values that move both ways: from the mapping after every message that arrives, into it
// before every message that leaves.
void PullValues() {
    if (!R.shared) return;
    for (int i = 0; i < SPREL_MAX_CONTROLS; i++) {
        if (!SprelControlTable[i].record) continue;
        const SprelControlState& from = R.shared->controls[i];
        SprelControlState& c = Controls[i];
        c.value = from.value;
        c.fvalue = from.fvalue;
        c.color = from.color;
        c.flag = from.flag;
        std::memcpy(c.text, from.text, sizeof c.text);
        Terminate(c.text, sizeof c.text);
    }
}

void PushValues() {
    if (!R.shared) return;
    for (int i = 0; i < SPREL_MAX_CONTROLS; i++) {
        if (!SprelControlTable[i].record) continue;
        SprelControlState& to = R.shared->controls[i];
        const SprelControlState& c = Controls[i];
        to.value = c.value;
        to.fvalue = c.fvalue;
        to.color = c.color;
        to.flag = c.flag;
        std::memcpy(to.text, c.text, sizeof c.text);
    }
}

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The number of the call sent last: each call has its own, and its answer carries it.
int32_t LastSerial = 0;
// The number of the process call SprelCallProcessSend sent, whose answer is waited for apart.
int32_t ProcessSerial = 0;

// One call into the runner, serving its requests until it answers. A runner that ends during
// the call, or that the pen ends after it has not answered for a second, unloads the plug-in.
// Returns the call's number.
int32_t Send(const SprelWire& m) {
    if (!R.shared) SprelRaise("no plug-in loaded");
    SprelWire numbered = m;
    numbered.serial = ++LastSerial;
    PushValues();
    if (SprelSend(R.sock, numbered) != 0) {
        const std::string how = HowEnded();
        char label[SPREL_LABEL_SIZE];
        std::snprintf(label, sizeof label, "%s", SprelLabels[SprelSlot]);
        Forget();
        Error(ERR_SPREL_STOPPED, label, how.c_str());
    }
    return numbered.serial;
}

// A runner that sent what the program cannot take is ended at once and the plug-in forgotten;
// the error names what it sent.
[[noreturn]] void Refuse(const char* why) {
    char label[SPREL_LABEL_SIZE], what[256];
    std::snprintf(label, sizeof label, "%s", SprelLabels[SprelSlot]);
    std::snprintf(what, sizeof what, "%s", why);
    SpawnSignal(R.pidfd, SIGKILL);
    Forget();
    Error(ERR_SPREL_STOPPED, label, what);
}

// The answer to call number serial (of the op given), serving the runner's requests until it
// comes.
SprelWire Wait(int32_t op, int32_t serial) {
    if (!R.shared) SprelRaise("no plug-in loaded");
    const double start = Seconds();
    std::exception_ptr raised;
    for (;;) {
        pollfd p{R.sock, POLLIN, 0};
        const int ready = SprelReadySoon(R.sock, SPREL_SPIN_MICROS) ? 1 : poll(&p, 1, 5);
        if (ready == 0) {
            if ((Seconds() - start) * 1000 >= SprelHangMs && PenDown()) {
                SpawnSignal(R.pidfd, SIGKILL);
                Forget();
                Error(ERR_SPREL_PEN);
            }
            continue;
        }
        if (ready < 0 && errno == EINTR) continue;
        SprelWire a;
        const long n = ready > 0 ? SprelReceive(R.sock, &a) : -1;
        if (n == -2) Refuse("it sent a message too short to be one");
        if (n <= 0) {
            const std::string how = HowEnded();
            char label[SPREL_LABEL_SIZE];
            std::snprintf(label, sizeof label, "%s", SprelLabels[SprelSlot]);
            Forget();
            if (raised) std::rethrow_exception(raised);
            Error(ERR_SPREL_STOPPED, label, how.c_str());
        }
        const SprelExpected expected{op, serial, R.size, R.buffersOffset, size_t(FrameByteSize)};
        char why[160];
        if (SprelRunnerMessageFault(a, expected, why, sizeof why)) Refuse(why);
        PullValues();
        if (a.op == SPREL_DONE) {
            if (raised) std::rethrow_exception(raised);
            return a;
        }
        // A request from inside the call. An error while serving it ends the call in the
        // runner first, and is raised here once the runner has answered.
        SprelWire answer;
        std::memset(&answer, 0, SPREL_WIRE_HEAD + 1);
        answer.op = SPREL_ANSWER;
        if (!raised) {
            try {
                SprelServeRequest(a);
            } catch (...) {
                raised = std::current_exception();
                answer.status = SPREL_ABORT;
            }
        } else {
            answer.status = SPREL_ABORT;
        }
        if (!R.shared) { // a call inside it ended the runner
            if (raised) std::rethrow_exception(raised);
            SprelRaise("no plug-in loaded");
        }
        PushValues();
        if (SprelSend(R.sock, answer) != 0) continue; // its end shows at the next receive
    }
}

SprelWire Call(const SprelWire& m) {
    const int32_t serial = Send(m);
    return Wait(m.op, serial);
}

SprelWire Simple(int op) {
    SprelWire m;
    std::memset(&m, 0, SPREL_WIRE_HEAD + 1);
    m.op = op;
    return m;
}

// The call copy into the mapping and the call; the result's errors raised as the plug-in's.
SprelWire Checked(const SprelWire& a) {
    if (a.status == SPREL_RESULT_ERROR) SprelRaise(a.text);
    if (a.status == SPREL_RESULT_ABORT) SprelRaise(nullptr);
    return a;
}

SprelWire CallWithRecord(const SprelWire& m, const SprelInfo& record) {
    if (!R.shared) SprelRaise("no plug-in loaded");
    R.shared->info = record;
    return Checked(Call(m));
}

void* ResultPointer(const SprelWire& a) {
    switch (a.status) {
    case SPREL_RESULT_SHARED: // inside the frame buffers: checked when it came
        return reinterpret_cast<char*>(R.shared) + a.offset;
    case SPREL_RESULT_COPIED:
        return SprelBuffer(SprelMaxClips);
    case SPREL_RESULT_REDRAW:
        return reinterpret_cast<void*>(-1);
    case SPREL_RESULT_MISALIGNED:
        SprelRaise("Sprel Error : Received Buffer not Long Word Aligned \n");
    default:
        return nullptr;
    }
}

// A plug-in file, and every directory above it, must be the operator's (or the system's) and
// writable by nobody else: a directory others may write is accepted only with its sticky bit,
// which keeps them from replacing what is in it. The file must be a regular one: the runner's
// open of anything else (a FIFO nobody writes) would block the load.
void CheckSafe(const char* path) {
    char resolved[PATH_MAX];
    if (!realpath(path, resolved)) Error(ERR_SPREL_LOAD, path, strerror(errno));
    std::string p = resolved;
    const uid_t me = geteuid();
    bool file = true;
    for (;;) {
        struct stat st;
        if (stat(p.c_str(), &st) != 0) Error(ERR_SPREL_LOAD, path, strerror(errno));
        if (file && !S_ISREG(st.st_mode)) Error(ERR_SPREL_LOAD, path, "not a regular file");
        if (st.st_uid != me && st.st_uid != 0)
            Error(ERR_SPREL_LOAD, path, ("owned by another user: " + p).c_str());
        const bool others =
            (st.st_mode & S_IWOTH) || (st.st_mode & S_IWGRP && st.st_gid != getegid());
        if (others && (file || !(st.st_mode & S_ISVTX)))
            Error(ERR_SPREL_LOAD, path, ("writable by others: " + p).c_str());
        file = false;
        if (p == "/") break;
        const size_t slash = p.find_last_of('/');
        p = slash == 0 ? "/" : p.substr(0, slash);
    }
}

void FillMaster(const char* path) {
    std::memset(&SprelMaster, 0, sizeof SprelMaster);
    std::snprintf(SprelMaster.setupName, sizeof SprelMaster.setupName, "%s.setup", path);
    SprelMaster.maxClips = SprelMaxClips;
    SprelMaster.clips = 1;
    SprelMaster.pixelBytes = ClrGetBytePerPixel(3); // the frames hold RGB at the program depth
    SprelMaster.frameBytes = int(FrameByteSize);
    SprelMaster.frame = SprelFrame.value - 1;
    SprelMaster.frames = SprelEndFrame.value;
    SprelMaster.width = FrameWidth;
    SprelMaster.height = FrameHeight;
    SprelMaster.processors = uint8_t(MpProcessors());
    SprelMaster.pageMode = uint8_t(SprelPageMode);
    const int bits = ClrGetBitPerChnl();
    if (bits != 8 && bits != 12) SprelRaise("Invalid number of bits per channel");
    SprelMaster.depth = bits == 8 ? 25 : 48;
}

} // namespace

int SprelConfig(const char* line) {
    return ConfigParseCommands(line, SprelConfigCommands);
}

const char* SprelRunnerPath() {
    static std::string path;
    if (const char* e = getenv("ZINTH_PLUGIN_RUNNER"); e && *e) return e;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        std::string beside = self;
        beside = beside.substr(0, beside.find_last_of('/') + 1) + "zinth-plugin-runner";
        if (access(beside.c_str(), X_OK) == 0) return (path = beside).c_str();
    }
#ifdef ZINTH_PLUGIN_RUNNER_BUILT
    return ZINTH_PLUGIN_RUNNER_BUILT;
#else
    return "zinth-plugin-runner";
#endif
}

void* SprelBuffer(int i) {
    return R.shared ? reinterpret_cast<char*>(R.shared) + R.buffersOffset + size_t(i) * R.stride
                    : nullptr;
}

pid_t SprelRunnerPid() {
    return R.pid;
}

bool SprelLoaded() {
    return Loaded;
}

const char* SprelLoadedPath() {
    return LoadedPath;
}

void SprelMakeLabel(const char* path, char* label) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    std::string s = name;
    if (const size_t dot = s.find('.'); dot != std::string::npos && dot > 0) s.resize(dot);
    if (s.size() > SPREL_LABEL_SIZE - 1) s.resize(SPREL_LABEL_SIZE - 1);
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
    std::snprintf(label, SPREL_LABEL_SIZE, "%s", s.c_str());
}

const char* SprelListFolder() {
    return SprelListDirectory[0] ? SprelListDirectory : SprelDirectory;
}

void SprelListPath(char* path) {
    LibraryMakePath(SprelListFolder(), "", ".sprels", path);
}

void SprelSetSlot(int slot, const char* name) {
    if (slot < 0 || slot >= SPREL_SLOTS) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(SprelDirectory, SprelExtension, name, path);
    // Only a plug-in file that is there fills a slot: a typed name of nothing would be listed,
    // then fail at the first press.
    struct stat st;
    if (stat(path, &st) != 0) Error(660, path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) Error(660, path, "not a regular file");
    std::snprintf(SprelPaths[slot], sizeof SprelPaths[slot], "%s", path);
    SprelMakeLabel(path, SprelLabels[slot]);
    // Kept at once, so that a program that never reaches its shutdown keeps the slot too.
    SprelWriteList();
}

void SprelReadList() {
    for (int i = 0; i < SPREL_SLOTS; i++) {
        std::snprintf(SprelLabels[i], SPREL_LABEL_SIZE, "Sprel");
        SprelPaths[i][0] = 0;
    }
    char path[LIBRARY_PATH_SIZE];
    SprelListPath(path);
    FILE* f = OutsideFileStream(path, OUTSIDE_LIST_BOUND, nullptr);
    if (!f) return;
    char line[1026];
    for (int slot = 0; slot < SPREL_SLOTS && std::fgets(line, sizeof line, f); slot++) {
        const size_t n = std::strlen(line);
        if (n == sizeof line - 1 && line[n - 1] != '\n') {
            // An overlong line: its slot stays free and the rest of the line is skipped.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
            continue;
        }
        ToolsStripNewLine(line);
        ToolsStripBlank(line);
        bool printable = true;
        for (const char* c = line; *c; c++)
            if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) printable = false;
        if (!line[0] || !printable) continue;
        char full[LIBRARY_PATH_SIZE];
        try {
            LibraryMakePath(SprelListFolder(), SprelExtension, line, full);
            // Only a regular file is opened to see that it is there: the open of a FIFO would
            // hold the start. Anything else keeps its slot, and the load refuses it by name.
            struct stat st;
            if (stat(full, &st) != 0) continue;
            if (S_ISREG(st.st_mode) && !CheckFileExists(full)) continue;
        } catch (const ErrorJump&) {
            continue; // a name the library refuses, or a file it cannot look at: slot free
        }
        std::snprintf(SprelPaths[slot], sizeof SprelPaths[slot], "%s", full);
        SprelMakeLabel(full, SprelLabels[slot]);
    }
    std::fclose(f);
}

void SprelWriteList() {
    char path[LIBRARY_PATH_SIZE];
    SprelListPath(path);
    std::string text;
    for (int i = 0; i < SPREL_SLOTS; i++)
        text += std::string(SprelPaths[i]) + "\n";
    text += "\n";
    if (SaveFileWhole(path, text.data(), text.size(), 0666) != 0) return;
    LibrarySetPermissionsQuiet(path);
}

void SprelInit() {
    SprelMaxClips = int(MemoryTotalBuffers) - 1;
    if (SprelMaxClips <= 0) ErrorFatal(2);
    std::free(SprelClipPtrs);
    std::free(SprelCurrentFrame);
    SprelClipPtrs =
        static_cast<ClipRecord**>(std::calloc(size_t(SprelMaxClips), sizeof(ClipRecord*)));
    SprelCurrentFrame = static_cast<int32_t*>(std::calloc(size_t(SprelMaxClips), sizeof(int32_t)));
    if (!SprelClipPtrs || !SprelCurrentFrame) ErrorFatal(80);
    for (int i = 0; i < SprelMaxClips; i++)
        SprelCurrentFrame[i] = -1;
    SprelReadList();
    SprelPageInit();
    SprelChoiceState = 0;
    SprelPending = 0;
    SprelModified = 1;
    SprelClipCount = 0;
    SprelInputsChanged = 0;
}

void SprelUnInit() {
    // The list first: nothing the plug-in does on its way out can lose it.
    SprelWriteList();
    try {
        SprelUnload();
    } catch (const ErrorJump&) {
        // A plug-in that fails on its way out is forgotten all the same.
    }
}

[[noreturn]] void SprelRaise(const char* text) {
    SprelChoiceState = 0;
    if (!text) {
        if (SprelPage.menusRedraw) SprelPage.menusRedraw();
        ErrorAbort();
    }
    char label[SPREL_LABEL_SIZE];
    std::snprintf(label, sizeof label, "%s", SprelLabels[SprelSlot]);
    // The plug-in's text is shown as it stands, cut to what a numbered text keeps.
    char what[ERROR_BUFFER_SIZE];
    std::snprintf(what, sizeof what, "%s", text);
    for (char* c = what; *c; c++)
        if (*c == '\n') *c = ' ';
    Error(ERR_SPREL, label, what);
}

void SprelUnload() {
    if (!Loaded) {
        if (R.shared) CloseRunner();
        return;
    }
    // The plug-in is forgotten whatever its own end does.
    struct Forgetting {
        ~Forgetting() { Forget(); }
    } forgetting;
    SprelMakeCallRecord();
    CallWithRecord(Simple(SPREL_CALL_UNINIT), SprelCall);
}

void SprelLoad(const char* path) {
    if (Loaded && std::strcmp(path, LoadedPath) == 0) return;
    SprelHighest = -1;
    SprelUnload();
    CheckSafe(path);
    StartRunner();
    SprelWire m = Simple(SPREL_CALL_LOAD);
    std::snprintf(m.text, sizeof m.text, "%s", path);
    m.a = FrameWidth;
    m.b = FrameHeight;
    m.c = ClrGetBitPerChnl();
    m.d = MpProcessors();
    SprelWire a;
    try {
        a = Call(m);
    } catch (...) {
        Forget();
        throw;
    }
    if (a.status == SPREL_RESULT_LOAD_FAILED) {
        Forget();
        Error(ERR_SPREL_LOAD, path, a.text);
    }
    if (a.status == SPREL_RESULT_ERROR || a.status == SPREL_RESULT_ABORT) {
        Forget();
        SprelRaise(a.status == SPREL_RESULT_ERROR ? a.text : nullptr);
    }
    static const char* const required[] = {"SprelInitialise", "SprelClips", "SprelProcessStart",
                                           "SprelProcess", "SprelUnInitialise"};
    for (int i = 0; i < 5; i++)
        if (!(R.shared->found & (1 << i))) {
            char text[64];
            std::snprintf(text, sizeof text, "Missing Function <%s>", required[i]);
            Forget();
            SprelRaise(text);
        }
    const float version = R.shared->version;
    if (version != 0.0f && version != 1.0f && version != 1.5f) {
        char text[64];
        std::snprintf(text, sizeof text, "Version ERROR %f \n", double(version));
        Forget();
        SprelRaise(text);
    }
    std::snprintf(LoadedPath, sizeof LoadedPath, "%s", path);
    Loaded = true;
    SprelHighest = std::clamp(int(R.shared->highest), -1, SPREL_MAX_CONTROLS - 1);
    for (int i = 0; i < SPREL_MAX_CONTROLS; i++) {
        TakeControl(i);
        SprelControlState& s = Controls[i];
        SprelAnimatable[i] = 0;
        if (s.kind < SPREL_OFF || s.kind > SPREL_STRING) s.kind = SPREL_OFF;
        SprelControlTable[i] = {s.kind, s.kind == SPREL_OFF ? nullptr : &s, 0};
        if (s.kind == SPREL_INT || s.kind == SPREL_FLOAT || s.kind == SPREL_STRING)
            SprelControlTable[i].flags = s.flags;
        if ((s.kind == SPREL_INT || s.kind == SPREL_FLOAT) && !(s.flags & SPREL_FLAG_STATIC))
            SprelAnimatable[i] = 1;
    }
    try {
        if (Debug) std::printf("MemoryTotalBuffers: %d\n", int(MemoryTotalBuffers));
        FillMaster(path);
        SprelCall = SprelMaster;
        SprelCall.buffers = nullptr;
        const SprelWire r = CallWithRecord(Simple(SPREL_CALL_INIT), SprelCall);
        if (r.a == 0) SprelRaise("Sprel Mode Not Supported \n");
        SprelMode = r.a;
    } catch (...) {
        // A plug-in that refuses to start is not left half loaded.
        try {
            Forget();
        } catch (...) {
        }
        throw;
    }
}

void SprelMakeCallRecord() {
    SprelCall.clips = SprelMaster.clips;
    SprelCall.interactive = SprelMaster.interactive;
    SprelCall.frames = SprelMaster.frames;
    SprelCall.pageMode = SprelMaster.pageMode;
    SprelCall.frame = SprelFrame.value - 1;
    SprelCall.originX = SprelCall.originY = 0;
}

int SprelAskClips() {
    const SprelWire a = Call(Simple(SPREL_CALL_CLIPS));
    if (a.status == SPREL_RESULT_ERROR) SprelRaise(a.text);
    if (a.status == SPREL_RESULT_ABORT) SprelRaise(nullptr);
    int n = a.a;
    if (n < 0) n = 0;
    if (n > SprelMaxClips) n = SprelMaxClips;
    SprelMaster.clips = n;
    SprelClipCount = n;
    return n;
}

int SprelCallProcessStart() {
    SprelPending = 0;
    return CallWithRecord(Simple(SPREL_CALL_START), SprelCall).a;
}

void* SprelCallProcess() {
    return ResultPointer(CallWithRecord(Simple(SPREL_CALL_PROCESS), SprelCall));
}

void SprelCallProcessSend() {
    if (!R.shared) SprelRaise("no plug-in loaded");
    R.shared->info = SprelCall;
    ProcessSerial = Send(Simple(SPREL_CALL_PROCESS));
}

void* SprelCallProcessWait() {
    return ResultPointer(Checked(Wait(SPREL_CALL_PROCESS, ProcessSerial)));
}

bool SprelRunnerWorking() {
    if (!R.shared) return false;
    pollfd p{R.sock, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

int SprelBufferIndex(const void* p) {
    if (!R.shared || !p) return -1;
    const char* base = static_cast<const char*>(SprelBuffer(0));
    const ptrdiff_t at = static_cast<const char*>(p) - base;
    const ptrdiff_t stride = ptrdiff_t(R.stride);
    if (at < 0 || at % stride != 0 || at / stride >= SprelMaxClips + 3) return -1;
    return int(at / stride);
}

void SprelHoldBuffers(bool hold) {
    Holding = hold;
    if (!hold && Kept) {
        munmap(Kept, KeptSize);
        Kept = nullptr;
    }
}

void SprelSetWriting(int index) {
    if (R.shared) R.shared->writing = index;
}

int SprelCallControl(int index, int final) {
    if (index < 0 || index >= SPREL_MAX_CONTROLS || !SprelControlTable[index].record) return 0;
    if (!SprelControlTable[index].record->hasCallback || SprelMaster.interactive != 1) return 0;
    SprelMakeCallRecord();
    SprelWire m = Simple(SPREL_CALL_CALLBACK);
    m.a = index;
    m.b = final;
    void* p = ResultPointer(CallWithRecord(m, SprelCall));
    if (!p) return 0;
    SprelResultBuffer = p;
    SprelModified = 0;
    if (SprelBusy) {
        SprelBusy = 0;
        CursorChange(-3);
    }
    return 1;
}

void* SprelCallInteract(int x, int y, float pressure, float imageX, float imageY, float zoom) {
    if (!R.shared || !(R.shared->found & SPREL_HAS_INTERACT)) return nullptr;
    SprelMaster.pageMode = uint8_t(SprelPageMode);
    SprelWire m = Simple(SPREL_CALL_INTERACT);
    m.a = x;
    m.b = y;
    m.f[0] = pressure;
    m.f[1] = imageX;
    m.f[2] = imageY;
    m.f[3] = zoom;
    return ResultPointer(CallWithRecord(m, SprelMaster));
}

void SprelCallOverlay(float zoom) {
    if (!R.shared || !(R.shared->found & SPREL_HAS_OVERLAY)) return;
    SprelMaster.pageMode = uint8_t(SprelPageMode);
    SprelWire m = Simple(SPREL_CALL_OVERLAY);
    m.f[0] = zoom;
    CallWithRecord(m, SprelMaster);
}
