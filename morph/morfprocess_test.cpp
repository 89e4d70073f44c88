// The warp page's process before any frame is rendered: a page frame beyond the frame count
// makes nothing and comes back to the count.
#include "morph/morfpage.h"
#include "morph/morfrender.h"
#include "morph/morftest.h"

#include <vector>

namespace {

using MorfProcessTest = MorfTest;

TEST_F(MorfProcessTest, AFrameBeyondTheCountMakesNoFrame) {
    MorfCurrent = r;
    morfFrames.value = 3;
    morfFrame.value = 5;
    std::vector<uint8_t> result(size_t(FrameWidth) * size_t(FrameHeight) * 3);
    EXPECT_EQ(MorfProcessFrames(result.data(), nullptr), 0);
    EXPECT_EQ(morfFrame.value, 3);
    EXPECT_EQ(MorfProcessing, 0) << "the run is closed";
}

} // namespace
