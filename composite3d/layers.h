// The layer table of the 3D compositing page: up to 100 layers, each a front clip (colour) and a
// matte clip (alpha) combined into one four-channel image, plus the back clip, with the layers'
// crop, blur and shadow-softness channels, holds, frame offsets, keyers and corrections. Every
// operation that takes a layer index works on the table ActionLayers points to; an index with
// its sign bit set means no layer (and, to the per-layer resets, all layers). Main process only.
#pragma once

#include <cstdint>

struct Channel;
struct ClipRecord;
struct CoNode;
struct CorrRecord;
struct KeyRecord;

constexpr int ACTION_MAX_LAYERS = 100;
constexpr int ACTION_CLIP_NAME_SIZE = 128;

// One clip of a layer, or the back clip.
struct LayerClipRecord {
    ClipRecord* ClipPtr; // the clip on the reels; null when not recorded or not found
    int32_t ClipID[3];   // host id, seconds, microseconds; a first word of 0 means no id
    char ClipName[ACTION_CLIP_NAME_SIZE]; // the name when recorded
    int32_t CurrentFrame;                 // framestore frame now in Buffer; -1 read again
    int32_t CacheFrame;                   // framestore frame in CacheBuffer; -1 none
    void* Buffer;      // receives the clip's frames (three channels at the program depth)
    void* CacheBuffer; // optional copy of the unprocessed frame
    int32_t Dirty;     // Buffer changed since the layer image was combined
    int32_t External;  // frames given by the caller of the indirect interface
    int32_t Lock;      // 1-based clip frame at which the clip is held; -1 follows the time
    int32_t Slip;      // signed frame offset
};

struct LayerRecord {
    LayerClipRecord Front;
    LayerClipRecord Matte;
    void* FrontBuffer32; // the combined image: front colour, matte as alpha (format 6)
    int32_t FrontMode;   // 0 off, 1 on, 2 on and held
    int32_t MatteMode;   // 0 off, 1 on, 2 on and inverted
    int32_t Loaded;
    int32_t AlphaChanged; // the alpha changed since the shadow matte was made
    ::Channel* ShadowSoftness;
    int32_t ShadowSoftnessUsed;
    int32_t ImageLoaded;  // the surface drawing holds the current image
    int32_t ShadowLoaded; // ... and the current shadow matte
    ::Channel* Channel;   // the group "layer%d"
    int32_t BlurDirty;
    ::Channel* BlurChannel;
    ::Channel *BlurX, *BlurY, *BlurMatteX, *BlurMatteY;
    int32_t BlurUsed[4];
    int32_t CropMode;
    int32_t CropDirty;
    int32_t CropUsed[4]; // left, right, bottom, top
    ::Channel* CropChannel;
    ::Channel *CropLeft, *CropRight, *CropBottom, *CropTop, *CropSoftness;
    int32_t CropSoftnessUsed;
    uint16_t* MatteCurveFront;
    uint16_t* MatteCurveBack;
    KeyRecord* Keyer;
    CorrRecord* FrontCorrect;
    CorrRecord* MatteCorrect;
    int32_t FrontCorrectFrame, MatteCorrectFrame, KeyerFrame;
};

struct LayerTableRecord {
    int16_t Count;   // layers in use, 2 to 100
    int16_t Current; // -1 none
    LayerRecord Layers[ACTION_MAX_LAYERS];
    LayerClipRecord Back;
    int32_t BackMode; // 0 off, 1 on, 2 on and held at Back.Lock
    CorrRecord* BackCorrect;
    int32_t BackCorrectFrame;
    ::Channel* Channel; // the group "layers"
};

extern LayerTableRecord* ActionLayers;

// What the node icons ask of a table: the layer a node's slot names (valid or not, as long as
// it lies below Count; null otherwise), and the label state of layer n: 0 no layer (n negative)
// or a valid layer whose frames are loaded, 1 a valid layer not loaded, 2 a layer at or beyond
// Count or with a clip missing from the reels.
LayerRecord* LayerOfSlot(LayerTableRecord* table, int n);
int LayerLabelState(const LayerTableRecord* table, int n);
// The layer number in a node's slot (0 the image, 1 the displacement), -1 when it has none.
int LayerOfNodeSlot(CoNode* node, int slot);

// Table life. Allocate gives one zero-filled block (null when memory is short); Init sets the
// count from the frame-buffer pool, the buffers, and resets the clips (full: also the modes,
// locks and slips); ChannelsInit builds the channel tree and returns the "layers" group.
LayerTableRecord* ActionLayersAllocate();
void ActionLayersInit(LayerTableRecord* table, int full);
::Channel* ActionLayerChannelsInit(LayerTableRecord* table);
void ActionLayersDispose(LayerTableRecord** table);
void ActionLayersUnInit(LayerTableRecord** table);
void ActionLayersInvalidate(LayerTableRecord* table);
// The layer count a pool of that many numbered buffers gives.
int ActionLayersCountFor(unsigned totalBuffers);

// Access (on ActionLayers).
LayerRecord* ActionLayerGetFromIndex(int i);     // valid layers only
LayerRecord* ActionLayerGetSlotFromIndex(int i); // any slot below Count
void ActionLayerSetCurrent(int i, int* frontMode, int* matteMode, int* cropMode);
int ActionLayerGetCurrent();
LayerRecord* ActionLayerGetCurrentPointer();
int ActionLayerGetLoaded(int i);
void ActionLayerResetLoaded(int i);
void* ActionLayerGetImage(int i);
int ActionLayerGetMatteOn(int i);
void* ActionLayerGetCurrentImage();
int ActionLayerGetCurrentMatteOn();
void* ActionLayerGetCurrentFront();
void* ActionLayerGetCurrentMatte();
int ActionClipGetFrames(const LayerClipRecord* slot);

// Animation: attributes 0 to 3 crop left, right, bottom, top (keyed together), 4 crop softness,
// 5 and 6 blur x and y, 7 and 8 matte blur x and y, 9 shadow softness.
void ActionLayerSetAttribute(int i, int attribute, float value, int key, float frame);
float ActionLayerGetAttribute(int i, int attribute);
void ActionLayerScaleAnimation(const float scale[2]);

// Clips.
int ActionLayerRecord(int i, ClipRecord* front, ClipRecord* matte);
void ActionLayerRecordBack(ClipRecord* clip);
void ActionLayerClipFindAll();
void ActionLayerValidate();
// Whether the table records a clip (the back or a layer's front or matte): a table that does
// holds the page's clips of this run or of a setup loaded.
bool ActionLayersHoldClips();
// The recorded clips found again (by id, else by name) as ActionLayerValidate finds them, without
// an error: false, with the back's slot emptied, when the back is gone.
bool ActionLayersFindAgain();
int ActionLayerRemoveCurrent();
void ActionLayerClipSetCache(LayerClipRecord* slot, void* cacheBuffer, int copy);

// Resets: a negative index resets all 100 slots.
void ActionLayerResetCrop(int i);
void ActionLayerResetBlur(int i);
void ActionLayerResetLock(int i);
void ActionLayerResetSlip(int i);
void ActionLayerBackResetSlip();
void ActionLayerResetShadowSoftness(int i);
void ActionKeyerResetSetup(int i);
void ActionCorrectResetFrontSetup(int i);
void ActionCorrectResetMatteSetup(int i);
void ActionCorrectResetBackSetup();
void ActionLayersResetAll();

// The table on standard output, for diagnosis.
void ActionLayerDump();
