// Clip I/O: the configuration lookup, the volume attachment, frame writes and the clip file.
#include "clipio/clipio.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "archive/clipfiles.h"
#include "base/config.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/resfile.h"
#include "base/settings.h"
#include "frame/framesdepth.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "framestore/volumeheader.h"

using namespace libio;

// Opens a clip on the configured framestore partition, stores each written buffer in a frame
// allocated there, and publishes the list of those frames as a clip file. ClipOpen reads the
// configuration into process-wide globals, attaches the volume, checks the partition and hangs a
// state on the caller's record. ClipWriteFrame adds to that state, and ClipClose publishes it and
// detaches. Records still open when the process exits go through the same publish and detach steps
// from an exit handler. The globals are shared by all records and have no lock, so calls must come
// from one thread at a time.
struct ClipIoState {
    std::string clip;
    std::string library;       // the library file's path
    std::map<int, int> frames; // place in the clip -> framestore frame, in place order
    int32_t created = 0;
    bool open = false;
};

namespace {

// Holds the callers' own pointers, so a record must stay valid from ClipOpen until ClipClose or
// the end of the process.
std::vector<ClipIoRecord*> gOpen; // records not yet published, for the exit handler
std::string gLastPublished;
std::string gDevice, gPartition;

// Runs from ConfigParseCommands when a line matches the FrameStore entry of kConfig. An absent
// argument arrives as a null pointer, which a std::string must not be built from, so it becomes an
// empty name.
void ConfigFrameStore() {
    gDevice = EvalChar[1] ? EvalChar[1] : "";
    gPartition = EvalChar[2] ? EvalChar[2] : "";
}

const FlexCommand kConfig[] = {{"FrameStore", 3, 0, ConfigFrameStore}, {"", 0, 0, nullptr}};

// The installation zinth runs from: ZINTH_HOME, else the copy that scripts/run makes for the
// user when ZINTH_HOME is not set (${XDG_DATA_HOME:-~/.local/share}/zinth), when there is one.
// A push started from another shell than the program's then still finds the same volume.
bool FindHome() {
    std::string home;
    // An empty ZINTH_HOME counts as unset. A value that is set is taken as it stands; only the
    // fallback directory below has to exist.
    if (const char* env = std::getenv("ZINTH_HOME"); env && *env) {
        home = env;
    } else {
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* user = std::getenv("HOME");
        if (data && *data)
            home = std::string(data) + "/zinth";
        else if (user && *user)
            home = std::string(user) + "/.local/share/zinth";
        struct stat st = {};
        if (home.empty() || stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "ZINTH_HOME environment variable not defined.\n");
            return false;
        }
    }
    if (!SettingsSetBaseDirectory(home.c_str())) {
        std::fprintf(stderr, "ZINTH_HOME is too long: %s\n", home.c_str());
        return false;
    }
    return true;
}

// The framestore line of the configuration zinth reads: ZINTH_CONFIG, else ZINTH_HOME/cfg,
// cleaned as zinth cleans it, with comment blocks skipped.
bool ReadConfiguration() {
    // Must come first: BaseDirectory, which FindHome sets, supplies both the default configuration
    // directory and the expansion of "~" below.
    if (!FindHome()) return false;
    const char* env = std::getenv("ZINTH_CONFIG");
    const std::string dir = env ? std::string(env) : std::string(BaseDirectory) + "/cfg";
    char file[LIBRARY_PATH_SIZE];
    LibraryMakePath(dir.c_str(), ConfigExtension, ConfigDefault, file);
    struct stat st = {};
    std::ifstream in;
    // The check for a regular file matters because opening a directory as a stream can succeed and
    // would then read as an empty configuration.
    if (stat(file, &st) == 0 && S_ISREG(st.st_mode)) in.open(file);
    if (!in.is_open()) {
        std::fprintf(stderr, "Cannot read the configuration %s\n", file);
        return false;
    }
    // The names outlive a call, so without clearing them a second ClipOpen could use the device of
    // an earlier configuration.
    gDevice.clear();
    gPartition.clear();
    std::string raw;
    bool inComment = false;
    while (std::getline(in, raw)) {
        std::string line = ResCleanLine(raw, false);
        if (line.empty() || line[0] == '#') continue;
        if (!inComment && line.compare(0, 2, "/*") == 0) inComment = true;
        if (inComment) {
            const size_t close = line.find("*/");
            if (close == std::string::npos) continue;
            line = ResCleanLine(line.substr(close + 2), false);
            inComment = false;
            if (line.empty()) continue;
        }
        ConfigParseCommands(line.c_str(), kConfig);
    }
    if (gDevice.empty()) {
        std::fprintf(stderr, "No framestore is configured in %s\n", file);
        return false;
    }
    // "~" stands for the installation directory here, not the user's home: "~/a.vol" becomes
    // BaseDirectory + "/a.vol", while "~bob/a.vol" is left alone.
    if (gDevice[0] == '~' && (gDevice.size() == 1 || gDevice[1] == '/'))
        gDevice = std::string(BaseDirectory) + gDevice.substr(1);
    return true;
}

// Library display names of the clip directory: "Default" and each x.library as x.
std::string LibraryNames(const std::string& dir) {
    std::string names = "Default";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // ".library" is itself 8 characters long, so this also drops the default library's
            // bare file, which the list already names "Default". A file "My_Clips.library" is
            // listed as "My Clips".
            if (n.size() <= 8 || n.compare(n.size() - 8, 8, ".library") != 0) continue;
            n.resize(n.size() - 8);
            for (char& c : n)
                if (c == '_') c = ' ';
            names += ", " + n;
        }
        closedir(d);
    }
    return names;
}

// Takes one part of the name, library or clip. The length limit leaves room for the terminating
// zero in a field of CLIP_FILE_NAME_BYTES. Bytes are compared unsigned so that UTF-8 letters, from
// 0x80 up, are not mistaken for control characters.
bool ValidPart(const std::string& s) {
    if (s.empty() || s.size() >= CLIP_FILE_NAME_BYTES) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || c == '/') return false;
    return true;
}

int Publish(ClipIoRecord* rec) {
    ClipIoState* st = rec->state;
    // Only the order of the places survives: frames written at 1, 5 and 9 become three consecutive
    // frames of the clip. The vector must outlive publishClipFile, since info.frames points into
    // it.
    std::vector<int32_t> frames;
    for (const auto& [place, f] : st->frames)
        frames.push_back(f);
    VideoSegInfo info = {};
    std::snprintf(info.libraryPath, sizeof info.libraryPath, "%s", st->library.c_str());
    std::snprintf(info.name, sizeof info.name, "%s", st->clip.c_str());
    info.creationTime = st->created;
    info.nbFrames = int32_t(frames.size());
    info.frames = frames.data();
    const int rc = publishClipFile(info);
    // On failure gLastPublished keeps the name of the previous successful clip.
    if (rc) {
        std::fprintf(stderr, "Cannot publish clip %s: %s\n", st->clip.c_str(),
                     getClipLibMgtError(rc));
        return -1;
    }
    char path[2 * CLIP_FILE_NAME_BYTES + 32];
    clipFileName(info, path, sizeof path);
    gLastPublished = path;
    return 0;
}

// Ends a record whether or not publishing worked. The null state makes later ClipWriteFrame and
// ClipClose calls return -1, and CloseVolume pairs with the OpenVolume of ClipOpen.
void Forget(ClipIoRecord* rec) {
    for (size_t i = 0; i < gOpen.size(); ++i)
        if (gOpen[i] == rec) gOpen.erase(gOpen.begin() + long(i));
    delete rec->state;
    rec->state = nullptr;
    CloseVolume();
}

// A push that ends early still keeps what it wrote.
void PublishAtExit() {
    // The loop ends because Forget takes the record out of gOpen, even when Publish fails.
    while (!gOpen.empty()) {
        ClipIoRecord* rec = gOpen.back();
        // A push that failed before its first frame leaves no empty clip behind.
        if (!rec->state->frames.empty()) Publish(rec);
        Forget(rec);
    }
}

} // namespace

int ClipOpen(ClipIoRecord* rec, const char* name, const char* mode) {
    // Set before any check, so a record whose open failed is refused by ClipWriteFrame and
    // ClipClose.
    rec->state = nullptr;
    if (!mode || std::strcmp(mode, "w") != 0) {
        std::fprintf(stderr,
                     "ClipOpen: mode \"%s\" is not supported: clips are opened with \"w\"\n",
                     mode ? mode : "");
        return -1;
    }
    std::string full = name ? name : "";
    std::string library, clip = full;
    const size_t slash = full.find('/');
    if (slash != std::string::npos) {
        library = full.substr(0, slash);
        clip = full.substr(slash + 1);
    }
    // Only the first slash splits: "a/b/c" gives the clip "b/c", which ValidPart refuses. Testing
    // for the slash rather than for a non-empty library refuses "/x" instead of sending it to the
    // default library.
    if (!ValidPart(clip) || (slash != std::string::npos && !ValidPart(library))) {
        std::fprintf(stderr,
                     "ClipOpen: invalid clip name \"%s\": use clip or library/clip, without "
                     "further \"/\" or control characters\n",
                     full.c_str());
        return -1;
    }
    if (!ReadConfiguration()) return -1;
    // Done once per process, and before OpenPartition, which needs the filler to rebuild the map.
    // Registering the handler here, after this file's globals are constructed, makes it run before
    // they are destroyed.
    static bool filled = false;
    if (!filled) {
        SetPartitionMapFiller(initPartitionFrameRefMap);
        std::atexit(PublishAtExit);
        filled = true;
    }
    if (OpenVolume(gDevice.c_str(), 0, 0, 0) != 0) {
        std::fprintf(stderr, "ClipOpen: cannot open the framestore %s\n", gDevice.c_str());
        return -1;
    }
    // Without a configured partition name the first partition is used.
    int index = gPartition.empty() ? 0 : GetPartitionIndex(gPartition.c_str());
    KQPartitionTable entry = {};
    if (index < 0 || GetPartitionParameters(index, &entry) != 0 || OpenPartition(index) != 0) {
        std::fprintf(stderr, "ClipOpen: cannot open partition \"%s\" of %s\n", gPartition.c_str(),
                     gDevice.c_str());
        // The file that keeps it closed, last, where the operator looks.
        if (*PartitionMapFailure())
            std::fprintf(stderr, "ClipOpen: %s; nothing is pushed\n", PartitionMapFailure());
        CloseVolume();
        return -1;
    }
    // The bound keeps the read inside entry.path even if the path fills the array without a
    // terminating zero.
    const std::string dir(entry.path, strnlen(entry.path, sizeof entry.path));
    std::string file = ".library";
    if (!library.empty()) {
        file = library;
        for (char& c : file)
            if (c == ' ') c = '_';
        file += ".library";
    }
    const std::string libPath = dir + "/" + file;
    // "<library file>@<clip>@<seconds>.clipseg" must be a name the file system takes.
    if (file.size() + clip.size() + 2 + 11 + 8 > NAME_MAX) {
        std::fprintf(stderr, "ClipOpen: the clip name \"%s\" is too long\n", clip.c_str());
        CloseVolume();
        return -1;
    }
    struct stat sb = {};
    // Only a named library has to exist already; the default one is not checked.
    if (!library.empty() && stat(libPath.c_str(), &sb) != 0) {
        std::fprintf(stderr, "ClipOpen: there is no library \"%s\"; the libraries are: %s\n",
                     library.c_str(), LibraryNames(dir).c_str());
        CloseVolume();
        return -1;
    }
    PartitionManager* pm = getCurrentPartitionManager();
    const int depth = pm->getFrameDepth();
    if (depth != 3 && depth != 128 && depth != 130 && depth != 134) {
        std::fprintf(stderr, "ClipOpen: the partition's depth code %d is not supported\n", depth);
        CloseVolume();
        return -1;
    }
    rec->width = pm->getFrameWidth();
    rec->height = pm->getFrameHeight();
    rec->depth = depth;
    // The size of the buffer the caller must pass to ClipWriteFrame: 64 x 48 at 3 bytes a pixel is
    // 9216.
    rec->frameSize = rec->width * rec->height * FramesDepthToMemoryBytes(depth);
    rec->state = new ClipIoState;
    rec->state->clip = clip;
    rec->state->library = libPath;
    rec->state->created = int32_t(std::time(nullptr));
    rec->state->open = true;
    // Last, so the exit handler only meets records that are fully set up.
    gOpen.push_back(rec);
    return 0;
}

int ClipWriteFrame(ClipIoRecord* rec, int n, const void* buffer) {
    if (!rec || !rec->state) return -1;
    // Another process holds the volume: poll, never wait for it.
    const int holder = IsVolumeLock();
    // Tested before a frame is allocated, so a return of 1 leaves nothing to undo. A lock held by
    // this process itself does not count as busy.
    if (holder > 0 && holder != getpid()) return 1;
    PartitionManager* pm = getCurrentPartitionManager();
    const int frame = allocFreeFrame();
    if (frame < 0) {
        std::fprintf(stderr, "ClipWriteFrame: no free frame in the partition\n");
        return -1;
    }
    const size_t bufBytes = pm->getFrameBufferByteSize();
    const size_t proxyBytes = pm->getProxyBufferByteSize();
    // aligned_alloc wants a multiple of the alignment: 9216 bytes become 12288. The proxy gets one
    // block more, so its size is never zero and a null result always means failure.
    const size_t rounded = (bufBytes + 4095) / 4096 * 4096;
    const size_t proxyRounded = (proxyBytes + 4095) / 4096 * 4096 + 4096;
    auto* buf = static_cast<uint8_t*>(std::aligned_alloc(4096, rounded));
    auto* proxy = static_cast<uint8_t*>(std::aligned_alloc(4096, proxyRounded));
    if (!buf || !proxy) {
        std::free(buf);
        std::free(proxy);
        decFrameRef(frame);
        std::fprintf(stderr, "ClipWriteFrame: no memory for the frame\n");
        return -1;
    }
    // Row padding and the rounded tail go out as zeros instead of old heap contents.
    std::memset(buf, 0, rounded);
    // The caller's rows are packed; the partition's may be padded to 4 bytes.
    const size_t row = size_t(rec->frameSize / rec->height);
    const size_t stride = size_t(FramesDepthToStride(rec->width, rec->depth));
    for (int y = 0; y < rec->height; ++y)
        std::memcpy(buf + stride * size_t(y), static_cast<const uint8_t*>(buffer) + row * size_t(y),
                    row);
    const int rc = pm->WriteVideoFrame(
        buf, bufBytes, frame, 2 /* the program's default proxy filter */, proxy, proxyBytes);
    std::free(buf);
    std::free(proxy);
    if (rc != 0) {
        // The frame was reserved by allocFreeFrame; without this it would stay taken though no
        // clip lists it.
        decFrameRef(frame);
        std::fprintf(stderr, "ClipWriteFrame: cannot write frame %d of the partition\n", frame);
        return -1;
    }
    // Writing a place again replaces its frame and gives the old one back.
    auto [it, added] = rec->state->frames.emplace(n, frame);
    if (!added) {
        decFrameRef(it->second);
        it->second = frame;
    }
    return 0;
}

int ClipClose(ClipIoRecord* rec) {
    if (!rec || !rec->state) return -1;
    // Unlike the exit handler, this also publishes a clip with no frames. The state is released
    // even if publishing fails, so ClipClose cannot be tried again on the same record.
    const int rc = Publish(rec);
    Forget(rec);
    return rc;
}

// The pointer refers to the global string and may become invalid at the next successful publish;
// copy the text to keep it.
const char* ClipLastPublished() {
    return gLastPublished.c_str();
}
