// Test pieces of clip management on a real framestore: a partition of small frames with its clip
// directory as the program's, the reels and clip server of a desk, frames filled with patterns,
// a clock the auto-save reads, and the reopening of the volume that rebuilds the partition's
// map from its files as at a restart.
#pragma once

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archivevolume.h"
#include "archive/clipfiles.h"
#include "archive/cliplibdevice.h"
#include "archive/devicedata.h"
#include "base/testhome.h"
#include "clipmgt/clipmgttest.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/desktop.h"
#include "frames/framesinit.h"

namespace clipmgttest {

// The frames a desktop or library file lists, read without a map; empty with ok false when the
// file cannot be read whole.
inline std::multiset<int> FileFrames(const std::string& path, bool* ok) {
    std::multiset<int> frames;
    *ok = false;
    ClipLibDevice* dev = ClipLibDevice::open(path.c_str(), 0, nullptr, 1);
    if (!dev) return frames;
    Archive* a = Archive::open(*dev, 0, 0, 0, 0);
    if (a) {
        *ok = true;
        ArchiveTOC* toc = a->getTOC();
        for (int i = 0; toc && i < toc->getCount(); ++i) {
            DeviceData* d = toc->getSegmentAt(i)->getDeviceData();
            for (long k = 0; d && d->getNbTable() && k < d->getNbFrames(); ++k)
                frames.insert(int(d->getNbTable()[k]));
        }
    }
    delete a;
    delete dev;
    return frames;
}

// Makes this process (a child of a test) bound by file permissions even when it runs as root:
// the capabilities that override them leave its bounding, permitted and effective sets, so the
// programs it starts are bound too. A directory of mode 0555 is then unwritable for it.
inline void DropPermissionOverrides() {
    if (geteuid() != 0) return;
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    for (int cap : caps)
        prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capget, &header, data);
    for (int cap : caps) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    syscall(SYS_capset, &header, data);
}

class VolumeDesk : public archivetest::VolumeFixture {
protected:
    void SetUp() override {
        archivetest::VolumeFixture::SetUp();
        ErrorInit();
        Partition(64, 48, 130);
        ASSERT_EQ(WriteVolumeHeaderL(), 0);
        std::filesystem::create_directories(partitionDir_);
        std::snprintf(ClipDirectory, sizeof ClipDirectory, "%s", partitionDir_.c_str());
        desk_ = std::make_unique<Desk>();
        clipMgtRenameDesktop("Desktop");
        ClipMgtClock = [] { return Now; };
        Now = 100000;
        for (int i = 0; i < 40; ++i)
            frames_.push_back(PatternFrame(uint32_t(i + 1)));
    }
    void TearDown() override {
        desk_.reset();
        libio::SetPartitionMapFiller(nullptr);
        ClipMgtClock = [] { return std::time(nullptr); };
        ClipDirectory[0] = '\0';
        archivetest::VolumeFixture::TearDown();
    }

    int Word(int f) { return getCurrentFrameRefMap()->getWord(f); }

    // Empties the reels and reopens the volume alone, so that the partition's map is rebuilt
    // from its libraries, desktop and clip files; answers OpenPartition's result.
    int Reopen() {
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        CloseVolume();
        libio::SetPartitionMapFiller(initPartitionFrameRefMap);
        EXPECT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
        return OpenPartition(0);
    }

    std::string InClipDirectory(const std::string& name) { return partitionDir_ + "/" + name; }

    static inline time_t Now = 0;
    TestHome home_;
    std::unique_ptr<Desk> desk_;
    std::vector<int> frames_;
};

} // namespace clipmgttest
