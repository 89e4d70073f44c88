// Helpers of the warp and morph page's tests: a fixture with a PAL-sized frame, measured texture
// limits and a fresh page record, torn down with every mesh freed; the channel tree as text.
#pragma once

#include "morph/meshtopotest.h"
#include "morph/morfchannels.h"
#include "morph/morfrecord.h"

#include "channel/channelfile.h"
#include "frames/framesinit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class MorfTest : public MeshTest {
protected:
    void SetUp() override {
        FrameWidth = 720;
        FrameHeight = 486;
        morfFrame.value = 1;
        morfFrames.value = 100;
        morfClipSelect = 0;
        morfDissolve.value = morfSrcInterp.value = 0;
        MorfInitState(1024, 1024, 1, 1, 1);
        r = MorfSetup = MorfAllocate();
    }
    void TearDown() override {
        MorfDispose(&r);
        MorfSetup = MorfCurrent = nullptr;
        MeshTest::TearDown();
    }
    MorfRecord* r = nullptr;
};

// The tree as its channel file says it.
inline std::string ChannelText(Channel* root) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    ChSaveGroupAscii(out, root);
    fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}
