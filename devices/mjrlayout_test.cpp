// The recorder's frame layouts: worked examples both ways, refused layouts leaving the
// destination untouched, and numpy's unpacking of the depth-10 layout over every value of the
// low-bits byte.
#include "devices/mjrec.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(RecorderLayout, ExamplesBothWays) {
    struct Case {
        int depth, layout;
        Bytes sv, host, back; // back: the recorder bytes the host bytes give
    } cases[] = {
        {10,
         1,
         {0x80, 0x40, 0x20, 0x39},
         {0x80, 0x40, 0x40, 0x80, 0x20, 0xC0},
         {0x80, 0x40, 0x20, 0x39}},
        {10, 0, {0x80, 0x40, 0x20, 0x39}, {0x80, 0x40, 0x20}, {0x80, 0x40, 0x20, 0x00}},
        {8,
         1,
         {0x10, 0x20, 0x30, 0x40},
         {0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0},
         {0x10, 0x20, 0x30, 0x40}},
        {8, 0x01000001, {1, 2, 3, 4}, {1, 2}, {1, 2, 0, 0}},
        {10, 0x02000001, {5, 6, 7, 8}, {5, 6}, {5, 6, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << std::hex << c.layout);
        Bytes host(c.host.size(), 0xEE);
        ASSERT_EQ(mjr::sv_convert_sv2host(host.data(), c.sv.data(), 4, c.depth, c.layout), 0);
        EXPECT_EQ(host, c.host);
        Bytes sv(4, 0xEE);
        ASSERT_EQ(mjr::sv_convert_host2sv(c.host.data(), sv.data(), 4, c.depth, c.layout), 0);
        EXPECT_EQ(sv, c.back);
    }
}

TEST(RecorderLayout, WholeUnitsOnlyAndRefusedLayoutsTouchNothing) {
    const Bytes sv = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8};
    Bytes host(12, 0xEE);
    ASSERT_EQ(mjr::sv_convert_sv2host(host.data(), sv.data(), 10, 10, 0), 0);
    EXPECT_EQ(host, (Bytes{1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    ASSERT_EQ(mjr::sv_convert_sv2host(host.data(), sv.data(), -4, 10, 1), 0);
    struct Refused {
        int depth, layout;
    } refused[] = {{10, 2}, {12, 1}, {8, 0x01000002}, {10, 0x0105}};
    for (const Refused& r : refused) {
        Bytes h(16, 0xEE), s(16, 0xEE);
        EXPECT_EQ(mjr::sv_convert_sv2host(h.data(), sv.data(), 8, r.depth, r.layout), 3);
        EXPECT_EQ(mjr::sv_convert_host2sv(sv.data(), s.data(), 8, r.depth, r.layout), 3);
        EXPECT_EQ(h, Bytes(16, 0xEE));
        EXPECT_EQ(s, Bytes(16, 0xEE));
    }
    // Beyond the line ranges only the low byte names the host layout when sending; receiving
    // compares the whole layout.
    Bytes h(4, 0xEE), s(4, 0xEE);
    EXPECT_EQ(mjr::sv_convert_sv2host(h.data(), sv.data(), 4, 10, 0x0300), 3);
    EXPECT_EQ(mjr::sv_convert_host2sv(Bytes{9, 8, 7}.data(), s.data(), 4, 10, 0x0300), 0);
    EXPECT_EQ(s, (Bytes{9, 8, 7, 0}));
}

// numpy unpacks the depth-10 layout from its definition (three components, their upper eight
// bits and a byte of low pairs) into both host layouts; the converter must give the same bytes,
// and packing numpy's host bytes must give back the recorder bytes (their unused bits clear).
TEST(RecorderLayout, DepthTenAgreesWithNumpyOverEveryLowByte) {
    testsupport::TempDir dir;
    const std::string script =
        "import sys, numpy as np\n"
        "low = np.arange(256, dtype=np.uint16)\n"
        "hi = (np.arange(256 * 3, dtype=np.uint16) * 37 % 256).reshape(256, 3)\n"
        "sv = np.zeros((256, 4), np.uint8); sv[:, :3] = hi; sv[:, 3] = low\n"
        "vals = hi * 4 + np.stack([low & 3, (low >> 2) & 3, (low >> 4) & 3], 1)\n"
        "h1 = (vals * 64).astype('>u2')\n"
        "h0 = (vals >> 2).astype(np.uint8)\n"
        "back = sv.copy(); back[:, 3] &= 0x3F\n"
        "d = sys.argv[1]\n"
        "sv.tofile(d + '/sv'); h1.tofile(d + '/h1'); h0.tofile(d + '/h0'); back.tofile(d + "
        "'/back')\n";
    testsupport::WriteFile(dir / "ref.py", script);
    ASSERT_EQ(testsupport::RunProgram(
                  {"/usr/bin/python3", (dir / "ref.py").string(), dir.path().string()}),
              0);
    const std::string sv = testsupport::ReadFile(dir / "sv");
    const std::string h1 = testsupport::ReadFile(dir / "h1");
    const std::string h0 = testsupport::ReadFile(dir / "h0");
    const std::string back = testsupport::ReadFile(dir / "back");
    ASSERT_EQ(sv.size(), 1024u);
    const auto* svp = reinterpret_cast<const uint8_t*>(sv.data());
    std::string host1(1536, 0), host0(768, 0), packed(1024, 0);
    auto* p1 = reinterpret_cast<uint8_t*>(host1.data());
    auto* p0 = reinterpret_cast<uint8_t*>(host0.data());
    ASSERT_EQ(mjr::sv_convert_sv2host(p1, svp, 1024, 10, 1), 0);
    ASSERT_EQ(mjr::sv_convert_sv2host(p0, svp, 1024, 10, 0), 0);
    EXPECT_EQ(host1, h1);
    EXPECT_EQ(host0, h0);
    ASSERT_EQ(mjr::sv_convert_host2sv(reinterpret_cast<const uint8_t*>(h1.data()),
                                      reinterpret_cast<uint8_t*>(packed.data()), 1024, 10, 1),
              0);
    EXPECT_EQ(packed, back);
    // 255 units: the eight-unit steps, then the word steps, then the last unit alone, and
    // nothing written beyond them.
    std::string part1(1536, '\x5A'), part(1024, '\x5A');
    ASSERT_EQ(mjr::sv_convert_sv2host(reinterpret_cast<uint8_t*>(part1.data()), svp, 1020, 10, 1),
              0);
    EXPECT_EQ(part1.substr(0, 1530), h1.substr(0, 1530));
    EXPECT_EQ(part1.substr(1530), std::string(6, '\x5A'));
    ASSERT_EQ(mjr::sv_convert_host2sv(reinterpret_cast<const uint8_t*>(h1.data()),
                                      reinterpret_cast<uint8_t*>(part.data()), 1020, 10, 1),
              0);
    EXPECT_EQ(part.substr(0, 1020), back.substr(0, 1020));
    EXPECT_EQ(part.substr(1020), std::string(4, '\x5A'));
}

} // namespace
