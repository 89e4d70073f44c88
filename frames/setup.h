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
// The frames a split shows for one half: frames x percent / 100 (second: x (100 - percent) /
// 100), truncated.
int SetupSplitFrames(int frames, int percent, int second);
// The width of a size bar in an item of the given width: 10 + (width - 10) x share, where share
// is part / whole (0 when whole is 0).
int SetupBarWidth(int itemWidth, double part, double whole);

// The value records of the page's numeric items: value, range and step, as the keypad edits
// them.
struct SetupNumeric {
    int32_t value, minimum, maximum;
    float increment;
};
struct SetupFloatNumeric {
    float value, minimum, maximum, increment;
};
static_assert(sizeof(SetupNumeric) == 16 && sizeof(SetupFloatNumeric) == 16,
              "four words, as the keypad reads them");

extern int CurrentPartition;
extern int SetupPartitionAction;
extern int QuitOnExit;
extern int SetupFrames, AddFrames;
// The change and add formats: width, height, aspect and proxy size, and the depth choices
// (indices into the configuration's frame and proxy depth lists).
extern SetupNumeric ChangeFrameWidthNumeric, ChangeFrameHeightNumeric;
extern SetupFloatNumeric ChangeAspectRatioNumeric, ChangeProxySizeNumeric;
extern int ChangeFrameDepth, ChangeProxyDepth;
extern SetupNumeric AddFrameWidthNumeric, AddFrameHeightNumeric;
extern SetupFloatNumeric AddAspectRatioNumeric, AddProxySizeNumeric;
extern int AddFrameDepth, AddProxyDepth;
// The split: the first half's percentage and the second's (kept at a sum of 100), and the value
// the split displays are bound to so that they redraw together.
extern SetupNumeric PartitionSplitNumeric, PartitionSplitNumericNew;
extern int SplitUpdate;
extern int SetupPartitionSplitEnable, SetupPartitionAddEnable, SetupPartitionEnlargeEnable;

void Setup();
void SetupExit();
void SetupMenuSC();
void SetupActionSC();
void SetupPartitionApply();
void SetupVolumeNameEdit(const char* text);
// The second percentage changed: the first follows.
void PartitionSplitSC();
// Phase callbacks of the change and add fields (the keypad's phases 1 to 3 recompute).
void SetupChangeEdited(int phase);
void SetupAddEdited(int phase);
// Selects a row as a press on it would (tests).
void SetupSelectRow(int row);
// Sets the add fields to the PAL preset and recomputes the preview.
void SetupAddPal();
void SetupChangePal();
// The page's copy of the volume header, with the previews computed into it.
const libio::KQVolumeHeader& SetupPageCopy();
extern char SetupPartitionAddNameText[128];
extern char SetupPartitionSplitNameText[128];
extern char SetupPartitionSelectedNameText[128];
