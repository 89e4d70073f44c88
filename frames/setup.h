// The volume and partition set-up page: the volume and its partition table on a copy of the
// volume header, previews of a changed, split or added partition, and the actions that apply
// them through the storage interface.
#pragma once

#include <cstdint>

namespace libio {
struct KQVolumeHeader;
}

enum SetupAction {
    SETUP_CHANGE = 0,
    SETUP_SPLIT = 1,
    SETUP_DELETE = 2,
    SETUP_ADD = 3,
    SETUP_ENLARGE = 4,
    SETUP_NOTHING = 5
};

// Volume arithmetic on a header copy; headerBlocks is the header's size in blocks.
uint32_t VolumeUsedOf(const libio::KQVolumeHeader& h, uint32_t headerBlocks);
uint32_t VolumeFreeOf(const libio::KQVolumeHeader& h, uint32_t headerBlocks);
// The first block of the first free region and its size in *count (0: none).
uint32_t VolumeFreeBlocksOf(const libio::KQVolumeHeader& h, uint32_t headerBlocks, uint32_t* count);
// The split's first size: nblks x percent / 100, rounded up to a multiple of the disks.
uint32_t SetupSplitFirstSize(uint32_t nblks, int percent, unsigned long disks);

extern int CurrentPartition;
extern int SetupPartitionAction;
extern int QuitOnExit;
extern int SetupFrames, AddFrames;
extern int PartitionSplitPercent;

void Setup();
void SetupExit();
void SetupMenuSC();
void SetupActionSC();
void SetupPartitionApply();
void SetupVolumeNameEdit(const char* text);
// Selects a row as a press on it would (tests).
void SetupSelectRow(int row);
// Sets the add fields to the PAL preset and recomputes the preview.
void SetupAddPal();
void SetupChangePal();
extern char SetupPartitionAddNameText[128];
extern char SetupPartitionSplitNameText[128];
extern char SetupPartitionSelectedNameText[128];
