// Texture sizes of the warp and morph page and the cache of its prepared texture images.
#include "morph/morftexture.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds up through the base-2 logarithm: 720 gives about 9.49, raised to 10, hence 1024.
int PowerOfTwo(int n) {
    if (n <= 0) return 0; // log(0) is -infinity: nothing, which the minimum then makes 16
    return int(std::lround(std::pow(2.0, std::ceil(std::log(double(n)) / std::log(2.0)))));
}

// The minimum wins over the limit. The limit itself need not be a power of two: 1024 against a
// limit of 550 gives 550.
int AtLeast16(int n, int most) {
    return n < 16 ? 16 : std::min(n, most);
}

// The image pointers lead into the memory given to MorfCacheInit, which must outlive its use here.
std::vector<MorfCacheEntry> Entries;
std::vector<unsigned char> Scratch; // the image of a cache with no room for one
// Rises with every find and claim, so a used entry has an age above 0 and never-used ones count as
// oldest.
unsigned Clock = 0;

} // namespace

int MorfTextureSize(int width, int height, const MorfTextureLimits& l, MorfTexParam* p) {
    const int border = !l.repeat && !l.clampToBorder ? 1 : 0, b2 = 2 * border;
    const int w = width < 0 ? 0 : std::min(width, l.frameWidth + b2);
    const int h = height < 0 ? 0 : std::min(height, l.frameHeight + b2);
    int W = PowerOfTwo(w), H = PowerOfTwo(h);
    // Both fit with a second bank, or when one side takes at most half its limit: 720 x 486
    // becomes 1024 x 512, and 512 is half of 1024.
    const int resident = l.banks >= 2 || W <= l.maxWidth / 2 || H <= l.maxHeight / 2 ? 1 : 0;
    if (l.processing || resident) {
        W = AtLeast16(W, l.maxWidth);
        H = AtLeast16(H, l.maxHeight);
    } else if (float(W) / float(std::max(l.maxWidth, 1)) <
               float(H) / float(std::max(l.maxHeight, 1))) {
        W = AtLeast16(W, l.maxWidth / 2);
        H = AtLeast16(H, l.maxHeight);
    } else {
        W = AtLeast16(W, l.maxWidth);
        H = AtLeast16(H, l.maxHeight / 2);
    }
    p->TexWidth = W;
    p->TexHeight = H;
    p->BorderX = p->BorderY = border;
    int usedW = W - b2, usedH = H - b2;
    // Without repeat the image never exceeds the frame: in a 1024 texture a 720 frame uses 720
    // texels, zoom 1.
    if (!l.repeat) {
        usedW = std::clamp(usedW, 0, l.frameWidth);
        usedH = std::clamp(usedH, 0, l.frameHeight);
    }
    const float fw = float(std::max(l.frameWidth, 1)), fh = float(std::max(l.frameHeight, 1));
    p->ZoomX = float(usedW) / fw;
    p->ZoomY = float(usedH) / fh;
    p->ScaleX = float(usedW) / (float(W) * fw);
    p->ScaleY = float(usedH) / (float(H) * fh);
    // Skips the border and half a texel, to reach the first image texel's centre.
    p->OffsetX = (float(border) + 0.5f) / float(W);
    p->OffsetY = (float(border) + 0.5f) / float(H);
    p->OffsetYParity0 = p->OffsetY + 0.5f * p->ScaleY;
    p->OffsetYParity1 = p->OffsetY - 0.5f * p->ScaleY;
    return resident;
}

void MorfCacheInit(void* memory, size_t memoryBytes, size_t imageBytes) {
    imageBytes = (imageBytes + 3) & ~size_t(3);
    // Tests imageBytes before dividing by it; null memory also gives no entries.
    const size_t room = memory && imageBytes ? memoryBytes / imageBytes : 0;
    const size_t n = std::min(room, size_t(MorfCacheMaxEntries));
    Entries.assign(n, MorfCacheEntry{MorfCacheFree, MorfCacheFree, nullptr, 0});
    for (size_t i = 0; i < n; ++i)
        Entries[i].Image = static_cast<unsigned char*>(memory) + i * imageBytes;
    Scratch.assign(n ? 0 : imageBytes, 0);
    Clock = 0;
}

void* MorfCacheFind(int32_t key1, int32_t key2) {
    // Unused entries carry this marker as their keys and would otherwise match.
    if (key1 == MorfCacheFree || key2 == MorfCacheFree) return nullptr;
    for (MorfCacheEntry& e : Entries)
        if (e.Key1 == key1 && e.Key2 == key2) {
            e.Age = ++Clock;
            return e.Image;
        }
    return nullptr;
}

void* MorfCacheClaim(int32_t key1, int32_t key2) {
    if (Entries.empty()) return Scratch.empty() ? nullptr : Scratch.data();
    MorfCacheEntry* chosen = nullptr;
    for (MorfCacheEntry& e : Entries) {
        if (e.Key1 == key1 && e.Key2 == key2 && key1 != MorfCacheFree) {
            chosen = &e;
            break;
        }
        // Strictly less keeps the first of equal ages, so fresh entries are handed out in memory
        // order. The loop still runs on, since a later entry may already hold the keys.
        if (!chosen || e.Age < chosen->Age) chosen = &e;
    }
    // The keys count from now on, so the caller has to fill the image before anyone finds it.
    chosen->Key1 = key1;
    chosen->Key2 = key2;
    chosen->Age = ++Clock;
    return chosen->Image;
}

int MorfCacheCount() {
    return int(Entries.size());
}

const MorfCacheEntry* MorfCacheEntries() {
    return Entries.data();
}
