// Shared pieces of the storage library's tests: a scratch volume in a private run directory,
// slot-sized aligned buffers and frame patterns.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framestore/ioerror.h"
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

    testsupport::TempDir tmp_;
    std::string runDir_;
    std::string volume_;
    std::string partitionDir_;
};

} // namespace libio::test
