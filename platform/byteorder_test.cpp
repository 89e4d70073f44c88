#include "platform/byteorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

TEST(ByteOrder, ValuesLandInNetworkOrder) {
    std::vector<uint8_t> out;
    BEWriter w(out);
    w.u8(0x01);
    w.u16(0x0203);
    w.u32(0x04050607);
    w.u64(0x08090a0b0c0d0e0full);
    w.i32(-2);
    w.f32(1.0f);
    w.f64(-2.5);
    const std::vector<uint8_t> want = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                       0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0xff, 0xff, 0xff, 0xfe, // -2
                                       0x3f, 0x80, 0x00, 0x00,                               // 1.0f
                                       0xc0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};      // -2.5
    EXPECT_EQ(out, want);

    BEReader r(out.data(), out.size());
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0203);
    EXPECT_EQ(r.u32(), 0x04050607u);
    EXPECT_EQ(r.u64(), 0x08090a0b0c0d0e0full);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_EQ(r.f64(), -2.5);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteOrder, SpecialFloatsKeepTheirBits) {
    for (float f : {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::denorm_min(), std::nanf("")}) {
        uint8_t b[4];
        PutBEFloat(b, f);
        EXPECT_EQ(std::bit_cast<uint32_t>(GetBEFloat(b)), std::bit_cast<uint32_t>(f));
    }
}

TEST(ByteOrder, LittleEndianTwins) {
    uint8_t b[4];
    PutLE32(b, 0x11223344);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(GetLE32(b), 0x11223344u);
    EXPECT_EQ(GetBE32(b), 0x44332211u);
    PutLE16(b, 0xabcd);
    EXPECT_EQ(GetLE16(b), 0xabcd);
}

TEST(ByteOrder, ReaderNeverPassesTheEnd) {
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    BEReader r(data, sizeof data);
    EXPECT_EQ(r.u32(), 0x01020304u);
    EXPECT_EQ(r.u16(), 0u); // only one byte left: fails, yields zero
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0u); // stays failed
    EXPECT_EQ(r.remaining(), 0u);

    BEReader s(data, sizeof data);
    uint8_t buf[8];
    EXPECT_FALSE(s.bytes(buf, SIZE_MAX)); // a huge length cannot wrap the bounds check
    EXPECT_FALSE(s.ok());

    BEReader t(data, sizeof data);
    EXPECT_TRUE(t.seek(5));
    EXPECT_FALSE(t.seek(6));
}
