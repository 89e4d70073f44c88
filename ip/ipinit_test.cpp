// IP_Init: the sixteen hardware flags land in their operators' places, in order, and the
// 4:2:2 tables are ready afterwards.
#include "ip/ipinit.h"

#include <gtest/gtest.h>

#include "ip/ipuyvy.h"

namespace {

TEST(IpInit, StoresStateInOrder) {
    int scratch, acbuf;
    IP_Init(&scratch, &acbuf, 2048, 1556, 2048 * 1556, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
            20, 21, 22, 23, 24, 25);
    EXPECT_EQ(IP_InternBuf, &scratch);
    EXPECT_EQ(IP_InternAcBuf, &acbuf);
    EXPECT_EQ(IP_FrameWidth, 2048);
    EXPECT_EQ(IP_FrameHeight, 1556);
    EXPECT_EQ(IP_FramePixelSize, 2048 * 1556);
    EXPECT_EQ(IP_GraphicsAcbuf, 7);
    const int32_t* flags[] = {
        &IP_InterlaceHard,  &IP_DeInterlaceHard, &IP_FieldMergeHard, &IP_NegativeHard,
        &IP_MonochromeHard, &IP_FlipHard,        &IP_AutoMatteHard,  &IP_CopyChanHard,
        &IP_FormatHard,     &IP_DepthHard,       &IP_MatteHard,      &IP_MixHard,
        &IP_XorHard,        &IP_AddHard,         &IP_SubHard,        &IP_MinMaxHard};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(*flags[i], 10 + i) << i;
    EXPECT_EQ(IP_MultHard, 0);                      // not IP_Init's
    EXPECT_EQ(IP_UyvyTables.yR[0], 16 * 256 + 128); // luminance offset and rounding half
    IP_Init(nullptr, nullptr, 720, 576, 720 * 576, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0);
}

} // namespace
