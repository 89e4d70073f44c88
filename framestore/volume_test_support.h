// Shared pieces of the storage library's tests: a scratch volume in a private run directory,
// slot-sized aligned buffers and frame patterns.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "framestore/ioerror.h"
#include "framestore/storage.h"
#include "testsupport/testsupport.h"

namespace libio::test {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

inline Buffer AlignedBuffer(size_t bytes) {
    size_t rounded = (bytes + 4095) / 4096 * 4096;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(4096, rounded));
    std::memset(p, 0, rounded);
    return Buffer(p);
}

inline void FillPattern(uint8_t* p, size_t bytes, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < bytes; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        p[i] = uint8_t(x);
    }
}

// Bytes of a file from offset (fewer at its end), and bytes written over a file in place.
inline std::string ReadAt(const std::string& path, size_t offset, size_t n) {
    std::string out(n, '\0');
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = fd < 0 ? -1 : pread(fd, out.data(), n, off_t(offset));
    if (fd >= 0) close(fd);
    out.resize(got < 0 ? 0 : size_t(got));
    return out;
}

inline void WriteAt(const std::string& path, size_t offset, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
    close(fd);
}

// What shows that nobody wrote to a volume file: its size, its modification time (any write
// moves it) and a hash of its header blocks.
inline std::string VolumeFileState(const std::string& path) {
    struct stat st = {};
    stat(path.c_str(), &st);
    return "size " + std::to_string(st.st_size) + ", modified " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
           ", header hash " + std::to_string(std::hash<std::string>()(ReadAt(path, 0, 20480)));
}

// Runs the built fsvol with args; answers its output (both streams) and its status in *rc.
inline std::string RunFsvol(const std::vector<std::string>& args, int* rc = nullptr) {
    std::vector<std::string> argv = {(testsupport::BinDir() / "fsvol").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    int status = testsupport::RunProgram(argv, &out);
    if (rc) *rc = status;
    return out;
}

// A TempDir holding the volume file and the run directory of the arenas; every process the test
// starts inherits the run directory.
class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        runDir_ = (tmp_ / "run").string();
        setenv("ZINTH_RUN_DIR", runDir_.c_str(), 1);
        volume_ = (tmp_ / "volume").string();
        partitionDir_ = (tmp_ / "part0").string();
        IoClearError();
    }
    void TearDown() override { unsetenv("ZINTH_RUN_DIR"); }

    // A small volume at path (8 MB), left open as master: partition 0 "Plain" of 64 × 48 frames
    // at depth 130 without proxy slots over the first half, partition 1 "Proxied" with half-size
    // proxies over the rest. Answers false (after a test failure) when it cannot be made.
    bool MakeSmallVolume(const std::string& path, const char* name = nullptr) {
        if (OpenVolume(path.c_str(), 8, 1, 1) != 0) {
            ADD_FAILURE() << "cannot make " << path;
            return false;
        }
        KQVolumeHeader h;
        GetVolumeParameters(&h);
        const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
        const uint32_t half = h.datablks / 2;
        bool ok = CreatePartitionL(0, KQ_PTYPE_FRAMES, "Plain", partitionDir_.c_str(), half, first,
                                   kSmallWidth, kSmallHeight, 130, 1.333f, 1.0f, 130, 0) == 0 &&
                  CreatePartitionL(1, KQ_PTYPE_FRAMES, "Proxied", partitionDir_.c_str(),
                                   h.datablks - half, first + half, kSmallWidth, kSmallHeight, 130,
                                   1.333f, 0.5f, 130, 0) == 0 &&
                  (!name || SetVolumeName(name) == 0) && WriteVolumeHeaderL() == 0;
        if (!ok) ADD_FAILURE() << "cannot lay out " << path;
        return ok;
    }
    static constexpr int kSmallWidth = 64, kSmallHeight = 48;
    static constexpr size_t kSmallFrameBytes = size_t(kSmallWidth) * kSmallHeight * 3;

    testsupport::TempDir tmp_;
    std::string runDir_;
    std::string volume_;
    std::string partitionDir_;
};

} // namespace libio::test
