// Texture sizes against a described board, and the cache of texture images: oldest claimed
// first, a found image the youngest, one marker for a free entry, no room gives a scratch image.
#include "morph/morftexture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

MorfTextureLimits Board(int limit, int clampToBorder, int banks = 1) {
    return {limit, limit, clampToBorder, banks, 0, 0, 720, 486};
}

TEST(MorfTexture, SizesArePowersOfTwoWithinTheBoardWithTheirBorderAndScales) {
    MorfTexParam p;
    EXPECT_EQ(MorfTextureSize(720, 486, Board(1024, 1), &p), 1) << "512 fits beside 1024";
    EXPECT_EQ(p.TexWidth, 1024);
    EXPECT_EQ(p.TexHeight, 512);
    EXPECT_EQ(p.BorderX, 0);
    EXPECT_FLOAT_EQ(p.ZoomX, 1);
    EXPECT_FLOAT_EQ(p.ZoomY, 1);
    EXPECT_FLOAT_EQ(p.ScaleX, 1.0f / 1024);
    EXPECT_FLOAT_EQ(p.ScaleY, 1.0f / 512);
    EXPECT_FLOAT_EQ(p.OffsetX, 0.5f / 1024);
    EXPECT_FLOAT_EQ(p.OffsetY, 0.5f / 512);
    EXPECT_FLOAT_EQ(p.OffsetYParity0, 0.5f / 512 + 0.5f / 512);

    for (int w : {10, 0, -3}) {
        MorfTextureSize(w, 486, Board(1024, 1), &p);
        EXPECT_EQ(p.TexWidth, 16) << w;
    }

    // Without clamping to a border colour a ring of one texel surrounds the image.
    MorfTextureSize(512, 486, Board(1024, 0), &p);
    EXPECT_EQ(p.TexWidth, 512);
    EXPECT_EQ(p.BorderX, 1);
    EXPECT_FLOAT_EQ(p.ZoomX, 510.0f / 720);
    EXPECT_FLOAT_EQ(p.OffsetX, 1.5f / 512);

    // Two textures that do not fit together: the side using the smaller share of its limit is
    // halved (interactively; the output takes the whole size).
    MorfTextureLimits tight = {1024, 1024, 1, 1, 0, 0, 720, 1000};
    EXPECT_EQ(MorfTextureSize(720, 1000, tight, &p), 0);
    EXPECT_EQ(p.TexWidth, 1024) << "equal shares: the height is halved";
    EXPECT_EQ(p.TexHeight, 512);
    MorfTextureLimits wide = {1100, 512, 1, 1, 0, 0, 720, 486};
    EXPECT_EQ(MorfTextureSize(720, 486, wide, &p), 0);
    EXPECT_EQ(p.TexWidth, 550) << "the width uses the smaller share of its limit";
    EXPECT_EQ(p.TexHeight, 512);
    tight.processing = 1;
    MorfTextureSize(720, 1000, tight, &p);
    EXPECT_EQ(p.TexHeight, 1024) << "the output takes the whole size";
    tight.processing = 0;
    tight.banks = 2;
    EXPECT_EQ(MorfTextureSize(720, 1000, tight, &p), 1);
    EXPECT_EQ(p.TexHeight, 1024);
}

TEST(MorfTexture, TheCacheGivesTheOldestAndKeepsWhatWasFoundYoung) {
    std::vector<unsigned char> memory(3 * 64);
    MorfCacheInit(memory.data(), memory.size(), 64);
    ASSERT_EQ(MorfCacheCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MorfCacheEntries()[i].Key1, MorfCacheFree);
        EXPECT_EQ(MorfCacheEntries()[i].Key2, MorfCacheFree);
    }
    EXPECT_EQ(MorfCacheFind(MorfCacheFree, MorfCacheFree), nullptr) << "free is never found";
    void* a = MorfCacheClaim(1, 1);
    void* b = MorfCacheClaim(2, 2);
    void* c = MorfCacheClaim(3, 3);
    EXPECT_EQ(a, memory.data());
    EXPECT_EQ(b, memory.data() + 64);
    EXPECT_EQ(c, memory.data() + 128);
    EXPECT_EQ(MorfCacheFind(1, 1), a) << "found: now the youngest";
    EXPECT_EQ(MorfCacheClaim(4, 4), b) << "the oldest is 2";
    EXPECT_EQ(MorfCacheFind(2, 2), nullptr);
    EXPECT_EQ(MorfCacheClaim(3, 3), c) << "keys already held keep their entry";
    EXPECT_EQ(MorfCacheFind(4, 4), b);
    EXPECT_EQ(MorfCacheFind(5, 6), nullptr);
}

TEST(MorfTexture, ACacheWithNoRoomForOneImageBuildsInAScratchImage) {
    std::vector<unsigned char> memory(32);
    MorfCacheInit(memory.data(), memory.size(), 64);
    EXPECT_EQ(MorfCacheCount(), 0);
    void* scratch = MorfCacheClaim(1, 1);
    ASSERT_NE(scratch, nullptr);
    static_cast<unsigned char*>(scratch)[63] = 7; // the whole image is writable
    EXPECT_EQ(MorfCacheFind(1, 1), nullptr);
    MorfCacheInit(nullptr, 0, 64);
    EXPECT_NE(MorfCacheClaim(1, 1), nullptr);
}

} // namespace
