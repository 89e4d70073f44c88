// The warp and morph page's texture sizes and the cache of prepared texture images: a size in
// powers of two within the board's limits (one side halved while interacting when two textures
// do not fit together), its border, zooms, scales and offsets; and the cache, in the spare frame
// memory, that lets a frame already seen be loaded without reading or resizing it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MorfTexParam {
    int TexWidth, TexHeight;
    int BorderX, BorderY;
    float ZoomX, ZoomY;
    float ScaleX, ScaleY;
    float OffsetX, OffsetY;
    float OffsetYParity0, OffsetYParity1;
};

// What the sizing depends on besides the request.
struct MorfTextureLimits {
    int maxWidth, maxHeight; // the largest texture of four components at the depth
    int clampToBorder;       // the board clamps to a border colour
    int banks;               // texture memory banks
    int repeat;              // TextureRepeat
    int processing;          // the output loop runs
    int frameWidth, frameHeight;
};

// Fills the parameters for a requested size; returns whether the two textures fit together
// (resident).
int MorfTextureSize(int width, int height, const MorfTextureLimits& limits, MorfTexParam* p);

// The cache: entries keyed by two framestore frame numbers, each with one texture image.
constexpr int32_t MorfCacheFree = -2; // the keys of an entry that holds nothing
constexpr int MorfCacheMaxEntries = 10000;
struct MorfCacheEntry {
    int32_t Key1, Key2;
    void* Image;
    unsigned Age;
};
// Lays the entries out in memory of the given size, one image of imageBytes each; a memory too
// small for one image gives a cache of no entries whose claims use a scratch image of its own.
void MorfCacheInit(void* memory, size_t memoryBytes, size_t imageBytes);
// The image of the entry with those keys (now the youngest), or null.
void* MorfCacheFind(int32_t key1, int32_t key2);
// An image now owned by those keys: the entry that holds them, else the oldest.
void* MorfCacheClaim(int32_t key1, int32_t key2);
int MorfCacheCount();
const MorfCacheEntry* MorfCacheEntries();
