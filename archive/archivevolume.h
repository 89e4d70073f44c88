// Test pieces of the archive layer on a real framestore: a scratch volume with one partition,
// frames filled with patterns, and a stand-in for the program's frame-id map (the archive's
// hooks), which finds a referenced frame by the identity stamped in its slot.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "archive/archivehooks.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "framestore/volume_test_support.h"
#include "framestore/volumeheader.h"

namespace archivetest {

class VolumeFixture : public libio::test::VolumeTest {
protected:
    void TearDown() override {
        archiveHooks = ArchiveHooks();
        CloseVolume();
        libio::test::VolumeTest::TearDown();
    }

    // A fresh volume of `megabytes` holding partition 0 of frames of that format; the stand-in
    // frame-id map is installed when `idMap` is true.
    libio::PartitionManager* Partition(int width, int height, int depth, bool idMap = true,
                                       int megabytes = 16, const std::string& volume = "") {
        const std::string path = volume.empty() ? volume_ : volume;
        EXPECT_EQ(OpenVolume(path.c_str(), megabytes, 1, 1), 0);
        libio::KQVolumeHeader h;
        GetVolumeParameters(&h);
        EXPECT_EQ(CreatePartitionL(0, libio::KQ_PTYPE_FRAMES, "Archive", partitionDir_.c_str(),
                                   h.datablks, uint32_t(GetVolumeHeaderDiskBlockSize()), width,
                                   height, depth, 1.0f, 1.0f, depth, 0),
                  0);
        EXPECT_EQ(OpenPartition(0), 0);
        if (idMap) {
            archiveHooks.getFrameId = [](int f) {
                return getCurrentPartitionManager()->readFrameId(f);
            };
            archiveHooks.getFrameNb = [](const libio::FrameId& id) {
                libio::PartitionManager* pm = getCurrentPartitionManager();
                for (int f = libio::NB_RESERVED_FRAMES; f < int(pm->getPartitionTable()->frames);
                     ++f)
                    if (getFrameRef(f) > 0 && pm->readFrameId(f) == id) return f;
                return -1;
            };
        }
        return getCurrentPartitionManager();
    }

    // A new frame holding the pattern of `seed` in the partition's stored form; answers it.
    int PatternFrame(uint32_t seed) {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        const int f = allocFreeFrame();
        EXPECT_GE(f, libio::NB_RESERVED_FRAMES);
        auto buf =
            libio::test::AlignedBuffer(pm->getFrameBufferByteSize() + pm->getPackFrameByteSize());
        libio::test::FillPattern(buf.get(), DataBytes(), seed);
        EXPECT_EQ(pm->WritePackFrame(buf.get(), f, libio::FS_PROXY_NONE, nullptr), 0);
        return f;
    }

    size_t DataBytes() const {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        return libio::VolumeHeader::ComputeFrameDataSize(pm->getFrameWidth(), pm->getFrameHeight(),
                                                         pm->getFrameDepth());
    }

    // The stored data of a frame (no identity).
    std::string FrameData(int frame) {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        auto buf = libio::test::AlignedBuffer(pm->getPackFrameByteSize());
        EXPECT_EQ(pm->ReadDataFrame(buf.get(), frame), 0);
        return std::string(reinterpret_cast<char*>(buf.get()), DataBytes());
    }
};

} // namespace archivetest
