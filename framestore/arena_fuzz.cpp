// Fuzz target for what the framestore reads from files that other programs share: the volume
// header on the device and the shared arena of a volume in use. Any bytes must end in a volume
// that works or in a refusal with an error code: never a crash, a hang or memory beyond the
// volume's size. The first byte picks the file. Even: the rest is a volume header image laid
// over a small volume that nobody has open, which is then opened and used. Odd: the rest is a
// list of edits (two bytes of offset, one of value) made to the arena of a volume that another
// process holds open, which is then attached a second time and used.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framestore/frameid.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/fsdevice.h"
#include "framestore/ioerror.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "framestore/volumemanager.h"

using namespace libio;

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr size_t kHeaderBytes = 20480;
// Far more than any frame of an 8 MB volume: a buffer this large means a size went unchecked.
constexpr size_t kMemoryBound = 64u << 20;

struct Scene {
    std::string dir, volume, live, arena;
    std::string header; // the stored header of volume as made
    std::string used;   // the part of the live arena in use, as the holder left it
    pid_t holder = 0;
    int holderPipe = -1;
};

std::string ReadAt(const std::string& path, size_t n) {
    std::string out(n, '\0');
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = fd < 0 ? -1 : pread(fd, out.data(), n, 0);
    if (fd >= 0) close(fd);
    out.resize(got < 0 ? 0 : size_t(got));
    return out;
}

void WriteAt(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) abort();
    close(fd);
}

int gErr = 2; // standard error as it was: the library's own messages go to /dev/null

[[noreturn]] void Die(const char* what) {
    dprintf(gErr, "arena_fuzz: %s\n", what);
    std::abort();
}

void MakeVolume(const std::string& path, const std::string& partitionDir) {
    if (OpenVolume(path.c_str(), 8, 1, 1) != 0) Die("cannot make a volume");
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize()), half = h.datablks / 2;
    if (CreatePartitionL(0, KQ_PTYPE_FRAMES, "Plain", partitionDir.c_str(), half, first, kWidth,
                         kHeight, 130, 1.333f, 1.0f, 130, 0) != 0 ||
        CreatePartitionL(1, KQ_PTYPE_FRAMES, "Proxied", partitionDir.c_str(), h.datablks - half,
                         first + half, kWidth, kHeight, 130, 1.333f, 0.5f, 130, 0) != 0 ||
        WriteVolumeHeaderL() != 0)
        Die("cannot lay out a volume");
    CloseVolume();
}

// Opens the volume as another program would and moves a frame through every partition that
// opens. A refusal must come with an error code.
void UseVolume(const std::string& path, int master) {
    IoClearError();
    VolumeManager vm(path.c_str(), 0, master, 0);
    if (vm.GetRole() == VolumeManager::ROLE_FAILED) {
        if (IoGetError() == 0) Die("a refused volume without an error code");
        return;
    }
    for (int part = 0; part < KQ_NPARTAB; ++part) {
        std::unique_ptr<PartitionManager> pm(vm.OpenPartition(part));
        if (!pm) continue;
        const size_t frameBytes = pm->getFrameBufferByteSize();
        const size_t proxyBytes = pm->getProxyBufferByteSize();
        if (frameBytes > kMemoryBound || proxyBytes > kMemoryBound) Die("unbounded frame size");
        FrameRefMapSA* map = pm->getFrameRefMapSA();
        const int frame = map->allocFreeFrame();
        if (frame < 0) continue;
        void* buf = std::aligned_alloc(4096, (frameBytes + 4095) / 4096 * 4096);
        void* proxy = std::aligned_alloc(4096, (proxyBytes + 4095) / 4096 * 4096 + 4096);
        std::memset(buf, 0x5A, frameBytes);
        pm->WriteVideoFrame(buf, frameBytes, frame, 2, proxy, proxyBytes);
        pm->ReadVideoFrame(buf, frameBytes, frame, nullptr, 0);
        pm->readFrameId(frame);
        map->decRef(frame);
        std::free(buf);
        std::free(proxy);
    }
    std::free(vm.GetPartitionNameList());
    vm.IsVolumeLock();
    vm.IsMasterRunning();
}

void Cleanup();

Scene* Build() {
    auto* s = new Scene;
    char dir[] = "/tmp/zinth-arena-fuzz-XXXXXX";
    if (!mkdtemp(dir)) Die("no scratch directory");
    s->dir = dir;
    const std::string run = s->dir + "/run";
    mkdir(run.c_str(), 0700);
    setenv("ZINTH_RUN_DIR", run.c_str(), 1);
    FSDeviceFile::DirectIO = false;
    // The library explains every refusal on standard error; thousands of them say nothing here.
    gErr = dup(2);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(quiet, 2);
    close(quiet);
    s->volume = s->dir + "/volume";
    s->live = s->dir + "/live";
    MakeVolume(s->volume, s->dir + "/part");
    MakeVolume(s->live, s->dir + "/part");
    s->header = ReadAt(s->volume, kHeaderBytes);
    FrameId(); // the host id is asked once here, not by every child
    s->arena = VolumeManager::_SharedArenaName(s->live.c_str());

    // The holder keeps the live volume open, with both partitions' maps, until this process
    // ends (its end of the pipe then reads end of file).
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) Die("no pipes");
    s->holder = fork();
    if (s->holder == 0) {
        close(hold[1]);
        char c = 'R';
        if (OpenVolume(s->live.c_str(), 0, 1, 0) != 0 || OpenPartition(1) != 0 ||
            OpenPartition(0) != 0 || allocFreeFrame() < 0 || allocFreeFrame() < 0)
            c = 'F';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        while (read(hold[0], &c, 1) > 0) {
        }
        CloseVolume();
        _exit(0);
    }
    close(hold[0]);
    s->holderPipe = hold[1];
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c != 'R') Die("the holder cannot open the volume");
    close(ready[0]);
    close(ready[1]);
    s->used = ReadAt(s->arena, 1 << 20);
    s->used.resize(s->used.find_last_not_of('\0') + 1);
    std::atexit(Cleanup);
    return s;
}

Scene* TheScene() {
    static Scene* s = Build();
    return s;
}

void Cleanup() {
    Scene* s = TheScene();
    CloseVolume();
    close(s->holderPipe);
    int status;
    waitpid(s->holder, &status, 0);
    std::error_code ec;
    std::filesystem::remove_all(s->dir, ec);
}

void FuzzHeader(Scene* s, const uint8_t* data, size_t size) {
    std::string header = s->header;
    std::memcpy(header.data(), data, size < header.size() ? size : header.size());
    WriteAt(s->volume, header);
    UseVolume(s->volume, 1);
}

// The damaged arena is attached in this process, beside the holder that keeps it alive.
void FuzzArena(Scene* s, const uint8_t* data, size_t size) {
    std::string damaged = s->used;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const size_t at = ((size_t(data[i]) << 8) | data[i + 1]) % damaged.size();
        damaged[at] = char(data[i + 2]);
    }
    WriteAt(s->arena, damaged);
    UseVolume(s->live, 0);
    WriteAt(s->arena, s->used);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Scene* s = TheScene();
    if (data[0] % 2 == 0)
        FuzzHeader(s, data + 1, size - 1);
    else
        FuzzArena(s, data + 1, size - 1);
    return 0;
}
