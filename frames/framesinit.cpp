// Framestore start-up and the program's partition: the configuration keywords, FramesInit's
// sequence, the partition's frame format, the partition operations of the set-up page and the
// reserved black frames.
#include "frames/framesinit.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/log.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/savefile.h"
#include "base/settings.h"
#include "base/videostandard.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "frame/colordepth.h"
#include "frame/framesdepth.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "frames/refusedfile.h"
#include "framestore/framerefs.h"
#include "framestore/ioerror.h"
#include "framestore/storage.h"
#include "framestore/volumeheader.h"
#include "menu/menu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace libio;

char FrameStoreName[FRAMES_NAME_SIZE] = "";
char FrameStorePartitionName[FRAMES_PARTITION_NAME_SIZE] = "";
float FrameStoreSizeMb = 0;
char ClipBaseDirectory[FRAMES_NAME_SIZE] = "~/clips";

int FramesTotal = 0;
int16_t FrameWidth, FrameHeight, FrameDepth;
unsigned long FrameStoreDisks = 1;
uint32_t FrameBlockSizeIO, FrameStartBlock, FrameStepSize;
int Proxys = 0;
int16_t ProxyWidth, ProxyHeight, ProxyDepth;
uint32_t ProxyBlockSizeIO, ProxyStartBlock, ProxyStepSize;
uint32_t FramePixelSize, FrameByteSize, FrameByteSizeIO, FrameDataSize;
uint32_t ProxyPixelSize, ProxyByteSize, ProxyByteSizeIO;
char ClipDirectory[FRAMES_NAME_SIZE] = "";
pid_t FramesMainPid = 0;

int (*FramesConfirm)() = FramesConfirmKey;
void (*FramesResetClipLibraries)(const char* directory) = nullptr;
void (*FramesNoFreeFrameReels)() = nullptr;

namespace {

constexpr int KEY_Y = 32;
constexpr int KEY_N = 37;

void Copy(char* out, size_t size, const char* in) {
    std::snprintf(out, size, "%s", in ? in : "");
}

void ConfigFrameStore() {
    Copy(FrameStoreName, sizeof FrameStoreName, EvalChar[1]);
    Copy(FrameStorePartitionName, sizeof FrameStorePartitionName, EvalChar[2]);
    FrameStoreSizeMb = EvalFloat[3];
    std::printf("FRAMESTORE : %s partition \"%s\"\n", ErrorPrintable(FrameStoreName).c_str(),
                ErrorPrintable(FrameStorePartitionName).c_str());
}

void ConfigClip() {
    Copy(ClipBaseDirectory, sizeof ClipBaseDirectory, EvalChar[1]);
}

const FlexCommand FramesConfigCommands[] = {
    {"FrameStore", 3, 0, ConfigFrameStore},
    {"Clip", 1, 0, ConfigClip},
    {"", 0, 0, nullptr},
};

// The storage library's text of its last failure.
[[noreturn]] void StorageFatal(const char* what) {
    char text[ERROR_BUFFER_SIZE];
    const int code = IoGetError();
    const int sys = IoGetSystemError();
    if (code == IO_ERR_REFMAP && *PartitionMapFailure()) {
        // The file that keeps the partition closed, and what the operator can do about it.
        std::snprintf(text, sizeof text, "%s: %s", what, PartitionMapFailure());
        // At start-up, on the screen, the operator may restore the file or start without it.
        const bool screen = !ErrorOk && ErrorHooks.graphicsUp && ErrorHooks.graphicsUp();
        const std::string offer = screen ? FramesRefusedFileOffer(text) : "";
        if (!offer.empty())
            ErrorSetAdvice("%s", offer.c_str());
        else if (*PartitionMapAdvice())
            ErrorSetAdvice("%s", PartitionMapAdvice());
    } else if (sys)
        std::snprintf(text, sizeof text, "%s: %s (%s)", what, IoStrError(code), std::strerror(sys));
    else
        std::snprintf(text, sizeof text, "%s: %s", what, IoStrError(code));
    // Another program serving the volume is nothing the operator can mend from this window: at
    // start-up the text goes to the console and the program ends at once, leaving that program's
    // volume alone (a window waiting for Escape would only stand over it, blank). The home's log
    // is that program's too: this start's lines, the refusal last, are kept in a file beside it
    // and the running program's log (and the run before it) are left as they are.
    if (!ErrorOk && code == IO_ERR_MASTER_RUNNING) {
        Log("FRAMESTORE : %s\n", text);
        const std::string kept = LogSetAside(".refused");
        std::fprintf(stderr, "FRAMESTORE : %s\n", text);
        if (!kept.empty())
            std::fprintf(stderr, "FRAMESTORE : this start's log is kept in %s\n", kept.c_str());
        std::fflush(nullptr);
        if (ErrorHooks.releaseDisplay) ErrorHooks.releaseDisplay();
        std::exit(1);
    }
    // At start-up the program cannot go on without its framestore; afterwards (the set-up page)
    // a refused change, such as a header rewrite while another program is attached, leaves the
    // volume as it was and the operator on the page.
    if (ErrorOk) Error(114, text);
    ErrorFatal(114, text);
}

const char* LastComponent(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string ClipBase() {
    char base[FRAMES_NAME_SIZE];
    FramesExpandHome(base, sizeof base, ClipBaseDirectory);
    return base;
}

// Creates path and its missing parents, 0775 under the umask.
int MakeDirectories(const char* path) {
    std::string p = path;
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (mkdir(part.c_str(), 0775) != 0 && errno != EEXIST) return -1;
        }
    }
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

void WriteMarkerFile(const char* device) {
    std::string marker = ClipBase() + "/" + LastComponent(device) + "/.framestore";
    const char* m = marker.c_str();
    // Replaced whole, read-only from the start; a link planted at its name is refused and its
    // target left alone.
    const std::string text = std::string(device) + "\n";
    if (int err = SaveFileWhole(m, text.data(), text.size(), 0444))
        std::fprintf(stderr, "Cannot create file '%s': %s.\n", m, std::strerror(err));
}

void NoFreeFrame() {
    FrameCacheFlush();
    if (FramesNoFreeFrameReels) FramesNoFreeFrameReels();
    Error(109);
}

void Ask(int message, const char* text) {
    MessageDisplay(message, text);
    std::printf("%s\n", MessageBuffer);
    if (!FramesConfirm || !FramesConfirm()) ErrorFatal(107);
}

// The volume file named by the configuration does not exist: a fresh installation. It is made
// and initialised without a question (there is nothing on it to lose); a missing directory is an
// error naming the path.
bool CreateMissingVolume(const char* device) {
    struct stat st;
    if (stat(device, &st) == 0 || errno != ENOENT) return false;
    if (std::strncmp(device, "/dev/", 5) == 0) return false;
    std::string dir = std::filesystem::path(device).parent_path().string();
    if (dir.empty()) dir = ".";
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const std::string text =
            "Cannot create the volume " + std::string(device) + ": no directory " + dir;
        ErrorFatal(114, text.c_str());
    }
    if (FrameStoreSizeMb < 1) {
        char text[ERROR_BUFFER_SIZE];
        std::snprintf(text, sizeof text, "The volume %.150s does not exist and has no size",
                      device);
        ErrorFatal(114, text);
    }
    return true;
}

void CreateFirstPartition(const char* device, const char* directory, bool pal) {
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    const unsigned long header = GetVolumeHeaderDiskBlockSize();
    const int height = pal || VideoStandard <= 0 ? 576 : 486;
    float aspect;
    const uint32_t aspectBits = 0x3FAA9FBE; // 1.333, not 4/3
    std::memcpy(&aspect, &aspectBits, sizeof aspect);
    if (CreatePartitionL(0, KQ_PTYPE_FRAMES, FrameStorePartitionName, directory, h.datablks,
                         uint32_t(header), 720, height, 130, aspect, 0.5f, 130, 0) != 0 ||
        WriteVolumeHeaderL() != 0) {
        CloseVolume();
        StorageFatal(device);
    }
}

} // namespace

int FramesConfig(const char* line) {
    return ConfigParseCommands(line, FramesConfigCommands);
}

void FramesExpandHome(char* out, int size, const char* path) {
    std::string s = path;
    if (path[0] == '~' && (path[1] == '/' || path[1] == 0)) s = BaseDirectory + s.substr(1);
    const size_t n = std::min(s.size(), size_t(size - 1));
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

char* FramesPartitionDirectory(char* buffer, int size, const char* device, const char* name) {
    char safe[1024];
    UnixValidName(safe, name, sizeof safe);
    std::snprintf(buffer, size_t(size), "%s/%s/%s", ClipBase().c_str(), LastComponent(device),
                  safe);
    return buffer;
}

int FramesConfirmKey() {
    ringbell();
    for (;;) {
        if (getbutton(KEY_Y)) {
            while (getbutton(KEY_Y))
                usleep(10000);
            return 1;
        }
        if (getbutton(KEY_N)) return 0;
        usleep(10000);
    }
}

void FramesInit() {
    FramesMainPid = getpid();
    char device[FRAMES_NAME_SIZE];
    FramesExpandHome(device, sizeof device, FrameStoreName);
    if (!device[0]) ErrorFatal(114, "No FrameStore line in the configuration");
    char directory[FRAMES_NAME_SIZE];
    FramesPartitionDirectory(directory, sizeof directory, device, FrameStorePartitionName);

    const bool fresh = CreateMissingVolume(device);
    if (VolumeInitFlag || fresh) {
        if (!fresh) Ask(5, device);
        if (OpenVolume(device, int(FrameStoreSizeMb), 1, 1) != 0) {
            if (fresh) unlink(device); // nothing half-created
            StorageFatal(device);
        }
        // A fresh installation's volume is PAL, whatever video standard is set.
        CreateFirstPartition(device, directory, fresh);
        if (fresh) {
            KQVolumeHeader h;
            GetVolumeParameters(&h);
            std::printf("FRAMESTORE : created the framestore volume %s (%d MB) with partition "
                        "\"%s\"\n",
                        device, int(FrameStoreSizeMb), FrameStorePartitionName);
        }
        PartitionInitFlag = 1;
    } else if (OpenVolume(device, int(FrameStoreSizeMb), 1, 0) != 0) {
        StorageFatal(device);
    }

    int index = FrameStorePartition;
    if (index < 0) {
        index = GetPartitionIndex(FrameStorePartitionName);
        if (index < 0) {
            char* names = GetPartitionNameList();
            std::string list = names ? names : "";
            std::free(names);
            ErrorFatal(102, FrameStorePartitionName, list.c_str());
        }
    } else {
        if (index > 15) ErrorFatal(101, index, device);
        char name[FRAMES_PARTITION_NAME_SIZE] = "";
        if (GetPartitionName(index, name) != 0 || !name[0]) ErrorFatal(101, index, device);
        Copy(FrameStorePartitionName, sizeof FrameStorePartitionName, name);
    }
    FrameStorePartition = index;

    FramesPartitionDirectory(directory, sizeof directory, device, FrameStorePartitionName);
    KQPartitionTable e;
    if (GetPartitionParameters(index, &e) != 0 || e.type == KQ_PTYPE_UNUSED)
        ErrorFatal(101, index, device);
    if (std::strncmp(e.path, directory, sizeof e.path) != 0) {
        if (!PartitionInitFlag) Ask(14, directory);
        if (CreatePartitionL(index, e.type, e.name, directory, e.nblks, e.firstlbn, e.width,
                             e.height, e.depth, e.aspect, e.proxyratio, e.proxydepth,
                             e.proxyregen) != 0 ||
            WriteVolumeHeaderL() != 0)
            StorageFatal(device);
    }

    if (PartitionInitFlag) {
        if (!VolumeInitFlag && !fresh) {
            Ask(6, FrameStorePartitionName);
            Ask(7, FrameStorePartitionName);
        }
        InitalisePartition(index);
    } else {
        CreatePartitionDir(index, 1);
    }

    if (OpenPartition(index) != 0) StorageFatal(FrameStorePartitionName);
    WriteMarkerFile(device);
    instFrameRefMapNoFrameHandler(NoFreeFrame);
    instFrameRefMapFrameFreedHandler(resetFrameId);
    FramesLoadPartitionFormat();
}

int FramesDepthOpens(int code) {
    return FrameDepthValid(code) || (code >= 131 && code <= 134);
}

int FramesProxyDepthOpens(int code, int frameBits) {
    if (frameBits == 8) return ProxyDepthValid(code);
    // Beside 12-bit frames the proxy maker makes RGB proxies of 8 or 12 bits; a partition
    // without proxy slots keeps the frame's own code there.
    return code == 130 || code == 134 || (!Proxys && code == FrameDepth);
}

void FramesUnInit() {
    if (getCurrentPartitionManager()) ClosePartition();
    if (getCurrentVolumeManager()) CloseVolume();
}

void FramesLoadPartitionFormat() {
    KQPartitionTable e;
    if (GetPartitionParameters(FrameStorePartition, &e) != 0) StorageFatal("partition");
    FramesTotal = int(e.frames);
    FrameWidth = e.width;
    FrameHeight = e.height;
    FrameDepth = e.depth;
    FrameStoreDisks = GetNbDisk();
    FrameBlockSizeIO = e.frameblocksize;
    FrameStartBlock = e.firstlbn;
    FrameStepSize = e.framestepsize;
    Proxys = e.proxies;
    ProxyWidth = e.proxywidth;
    ProxyHeight = e.proxyheight;
    ProxyDepth = e.proxydepth;
    ProxyBlockSizeIO = e.proxyblocksize;
    ProxyStartBlock = e.proxystart;
    ProxyStepSize = e.proxystepsize;
    GraphicsScreenAspectRatio = e.aspect;
    CurrentVideolaProxy = -1;

    // The partition's depth code sets the program-wide depth: 8 bits a channel for 130 and 131,
    // 12 bits for 132, 133 and 134 (the codes the display layer draws). The Gl-ordered 12-bit
    // codes keep their samples in an order no page reads, so they stay refused.
    if (!FramesDepthOpens(FrameDepth)) ErrorFatal(112, int(FrameDepth));
    const int bits = FramesDepthToClrDepth(FrameDepth);
    if (!FramesProxyDepthOpens(ProxyDepth, bits)) ErrorFatal(115, int(ProxyDepth));
    if (FrameDepth == 130 && FrameWidth % 4) ErrorFatal(106, int(FrameWidth), int(FrameDepth));
    ClrSetDepth(bits, FrameWidth);

    const unsigned long block = GetDiskBlockSize();
    FramePixelSize = uint32_t(FrameWidth) * uint32_t(FrameHeight);
    // A frame as the pages hold it in memory, unpacked (a packed slot is smaller).
    FrameByteSize = uint32_t(FramesDepthToStride(FrameWidth, FrameDepth)) * uint32_t(FrameHeight);
    FrameByteSizeIO = uint32_t(block * FrameBlockSizeIO);
    // Four bytes a pixel at 8 bits, four 16-bit words at 12.
    FrameBufferSize = size_t(FramePixelSize) * (bits == 12 ? 8 : 4);
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    size_t largest = std::max<size_t>(FrameByteSizeIO, FrameBufferSize);
    if (PartitionManager* pm = getCurrentPartitionManager())
        largest = std::max<size_t>(largest, pm->getFrameBufferByteSize());
    FramePageSize = (largest + size_t(page) - 1) / size_t(page) * size_t(page);
    FrameDataSize = GetPartitionFrameDataSize(FrameStorePartition);
    ProxyPixelSize = uint32_t(ProxyWidth) * uint32_t(ProxyHeight);
    ProxyByteSize = ProxyPixelSize * uint32_t(FramesDepthToMemoryBytes(ProxyDepth));
    ProxyByteSizeIO = uint32_t(block * ProxyBlockSizeIO);
    ProxyBufferSize = getProxyBufferByteSize();
    Copy(ClipDirectory, sizeof ClipDirectory, e.path);

    char line[64];
    std::snprintf(line, sizeof line, "FrameWidth = %d", int(FrameWidth));
    EvalAssign(line);
    std::snprintf(line, sizeof line, "FrameHeight = %d", int(FrameHeight));
    EvalAssign(line);
}

void ComputePartition(KQPartitionTable* entry, int type, const char* name, uint32_t nblks,
                      uint32_t firstlbn, int width, int height, int depth, float aspect,
                      float proxyratio, int proxydepth) {
    char dir[FRAMES_NAME_SIZE], device[FRAMES_NAME_SIZE];
    FramesExpandHome(device, sizeof device, FrameStoreName);
    FramesPartitionDirectory(dir, sizeof dir, device, name);
    if (ComputePartitionL(entry, type, name, dir, nblks, firstlbn, width, height, depth, aspect,
                          proxyratio, proxydepth, 0) != 0)
        StorageFatal(name);
}

void CreatePartition(int index, int type, const char* name, uint32_t nblks, uint32_t firstlbn,
                     int width, int height, int depth, float aspect, float proxyratio,
                     int proxydepth, int proxyregen, int initialise) {
    char dir[FRAMES_NAME_SIZE], device[FRAMES_NAME_SIZE];
    FramesExpandHome(device, sizeof device, FrameStoreName);
    FramesPartitionDirectory(dir, sizeof dir, device, name);
    if (CreatePartitionL(index, type, name, dir, nblks, firstlbn, width, height, depth, aspect,
                         proxyratio, proxydepth, proxyregen) != 0)
        StorageFatal(name);
    if (initialise) InitalisePartition(index);
}

int CreatePartitionDir(int index, int report) {
    KQPartitionTable e;
    if (GetPartitionParameters(index, &e) != 0) return 0;
    struct stat st;
    if (stat(e.path, &st) == 0) return 0;
    if (errno != ENOENT) {
        if (report) ErrorUnix("%s", e.path);
        return 0;
    }
    if (MakeDirectories(e.path) != 0 && report) ErrorUnix("%s", e.path);
    return 1;
}

int InitalisePartition(int index) {
    if (CreatePartitionDir(index, 1)) return 1;
    KQPartitionTable e;
    if (GetPartitionParameters(index, &e) != 0) return 0;
    if (FramesResetClipLibraries) FramesResetClipLibraries(e.path);
    deleteFrameIdMap(e.path);
    return 0;
}

int ReadVolumeHeader(int index) {
    if (getCurrentPartitionManager() && ClosePartition() != 0) StorageFatal("close partition");
    if (OpenPartition(index) != 0) StorageFatal("open partition");
    FrameStorePartition = index;
    FramesLoadPartitionFormat();
    return 1;
}

void WriteVolumeHeader() {
    if (WriteVolumeHeaderL() != 0) StorageFatal("volume header");
}

void WriteReservedFrames() {
    if (!getCurrentPartitionManager() || !FrameA) return;
    std::memset(FrameA, 0, FramePageSize);
    WriteFrame(8, FrameA);
    WriteFrame(9, FrameA);
}
