// Tests of packed partitions and of proxies made from written frames: 12-bit frames through the
// three packed layouts and back, the stored slot images word by word, proxies against the proxy
// maker's own output, and buffers or proxy formats the partition cannot take.
#include <cstring>
#include <string>
#include <vector>

#include "frame/framehead.h"
#include "frame/framesdepth.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "framestore/volume_test_support.h"
#include "ip/ippack.h"
#include "ip/ipproxy.h"
#include "platform/byteorder.h"
#include "tasks/mptest.h"

using namespace libio;
using namespace libio::test;

namespace {

// 100 pixels make twelve whole 36-bit groups and a last one of four pixels a row; 60 rows split
// unevenly over three processors.
constexpr int kWidth = 100, kHeight = 60;

// A 12-bit frame given by its samples; laid out in a depth code's unpacked memory order.
struct Frame12 {
    std::vector<uint16_t> r, g, b;
    explicit Frame12(uint32_t seed, bool fullWords = false)
        : r(kWidth * kHeight), g(r.size()), b(r.size()) {
        uint32_t x = seed * 2654435761u + 7;
        auto next = [&] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return uint16_t(fullWords ? x : (x & 0xFFF0));
        };
        for (size_t i = 0; i < r.size(); ++i) {
            r[i] = next();
            g[i] = next();
            b[i] = next();
        }
    }
    size_t At(int x, int y) const { return size_t(y) * kWidth + x; }

    // Gl (pad, blue, green, red) for 8, 128 and 129; Ogl (red, green, blue) otherwise.
    void Store(uint8_t* buffer, int code) const {
        const bool gl = code != 133 && code != 134;
        const int stride = FramesDepthToStride(kWidth, code);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(buffer + size_t(y) * stride);
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = At(x, y);
                if (gl) {
                    uint16_t px[4] = {0x5A5A, b[i], g[i], r[i]};
                    std::memcpy(row + 4 * x, px, 8);
                } else {
                    uint16_t px[3] = {r[i], g[i], b[i]};
                    std::memcpy(row + 3 * x, px, 6);
                }
            }
        }
    }

    // Red, green and blue of buffer (as Store lays them out) against the frame, under mask.
    ::testing::AssertionResult Matches(const uint8_t* buffer, int code, uint16_t mask) const {
        const bool gl = code != 133 && code != 134;
        const int stride = FramesDepthToStride(kWidth, code);
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(buffer + size_t(y) * stride);
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = At(x, y);
                uint16_t rgb[3];
                if (gl) {
                    rgb[0] = row[4 * x + 3], rgb[1] = row[4 * x + 2], rgb[2] = row[4 * x + 1];
                } else {
                    rgb[0] = row[3 * x], rgb[1] = row[3 * x + 1], rgb[2] = row[3 * x + 2];
                }
                const uint16_t want[3] = {r[i], g[i], b[i]};
                for (int c = 0; c < 3; ++c)
                    if ((rgb[c] & mask) != (want[c] & mask))
                        return ::testing::AssertionFailure()
                               << "pixel " << x << "," << y << " channel " << c << ": " << std::hex
                               << rgb[c] << " want " << want[c];
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The frame as the proxy maker takes it: red, green, blue words, Ogl rows.
    std::vector<uint8_t> Ogl() const {
        std::vector<uint8_t> out(size_t(FramesDepthToStride(kWidth, 134)) * kHeight);
        Store(out.data(), 134);
        return out;
    }
};

class PackedTest : public VolumeTest {
protected:
    void TearDown() override {
        CloseVolume();
        VolumeTest::TearDown();
    }

    // Partition 0 of a fresh 64 MB volume, of kWidth x kHeight frames.
    PartitionManager* Partition(int depth, float proxyRatio, int proxyDepth) {
        EXPECT_EQ(OpenVolume(volume_.c_str(), 64, 1, 1), 0);
        KQVolumeHeader h;
        GetVolumeParameters(&h);
        EXPECT_EQ(CreatePartitionL(0, KQ_PTYPE_FRAMES, "Packed", partitionDir_.c_str(), h.datablks,
                                   uint32_t(GetVolumeHeaderDiskBlockSize()), kWidth, kHeight, depth,
                                   1.0f, proxyRatio, proxyDepth, 0),
                  0);
        EXPECT_EQ(OpenPartition(0), 0);
        return getCurrentPartitionManager();
    }

    Buffer FrameBuffer(PartitionManager* pm) { return AlignedBuffer(pm->getFrameBufferByteSize()); }
    Buffer ProxyBuffer(PartitionManager* pm) { return AlignedBuffer(pm->getProxyBufferByteSize()); }
    Buffer Slot(PartitionManager* pm, int frame) {
        Buffer b = AlignedBuffer(pm->getPackFrameByteSize());
        EXPECT_EQ(ReadDataFrame(b.get(), frame), 0);
        return b;
    }
};

uint16_t BE(const uint8_t* image, size_t word) {
    return platform::GetBE16(image + 2 * word);
}

// ---------------------------------------------------------------------------------------------

struct PackedCase {
    int depth;
    bool sameBuffer;
    int processors;
};

class PackedRoundTrip : public PackedTest, public ::testing::WithParamInterface<PackedCase> {};

// 128 and 133 keep bits 15 to 4 of every sample; 129 keeps red, green and blue whole.
TEST_P(PackedRoundTrip, FramesReadBackToThePrecisionOfTheLayout) {
    const PackedCase c = GetParam();
    MpSession pool(c.processors);
    PartitionManager* pm = Partition(c.depth, 1.0f, 134);
    ASSERT_EQ(pm->getPartitionTable()->proxies, 0);
    const bool wide = c.depth == 129;
    const uint16_t mask = wide ? 0xFFFF : 0xFFF0;
    const uint32_t slot = pm->getPackFrameByteSize();
    const long packedBytes =
        wide ? IP_Packed48Bytes(kWidth, kHeight) : IP_Packed36Bytes(kWidth, kHeight);
    ASSERT_LE(packedBytes + 16, long(slot));
    ASSERT_GT(pm->getFrameBufferByteSize(), slot); // the unpacked frame is the larger

    std::vector<int> frames;
    for (uint32_t i = 0; i < 3; ++i) {
        const Frame12 want(i, wide);
        Buffer buf = FrameBuffer(pm);
        want.Store(buf.get(), c.depth);
        Buffer proxy = ProxyBuffer(pm);
        const int f = allocFreeFrame();
        ASSERT_EQ(WriteVideoFrame(buf.get(), f, 3, c.sameBuffer ? buf.get() : proxy.get()), 0);
        frames.push_back(f);
        EXPECT_FALSE(pm->readFrameId(f).IsNull());
        Buffer stored = Slot(pm, f);
        if (c.sameBuffer) {
            // Packed over itself and left so: the buffer is the slot as stored, bar the identity.
            EXPECT_EQ(std::memcmp(buf.get(), stored.get(), size_t(packedBytes)), 0);
            EXPECT_TRUE(FrameId(buf.get() + slot - 16).IsNull());
        } else {
            EXPECT_TRUE(want.Matches(buf.get(), c.depth, 0xFFFF)); // the caller's frame as it was
        }
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame12 want(uint32_t(i), wide);
        // Through a pack buffer, and over the frame buffer itself.
        Buffer buf = FrameBuffer(pm), pack = AlignedBuffer(slot);
        ASSERT_EQ(ReadVideoFrame(buf.get(), frames[i], pack.get()), 0);
        EXPECT_TRUE(want.Matches(buf.get(), c.depth, mask)) << "frame " << i;
        EXPECT_EQ(FrameId(pack.get() + slot - 16), pm->readFrameId(frames[i]));
        Buffer inPlace = FrameBuffer(pm);
        ASSERT_EQ(ReadVideoFrame(inPlace.get(), frames[i], nullptr), 0);
        EXPECT_TRUE(want.Matches(inPlace.get(), c.depth, mask)) << "frame " << i << " in place";
    }
    // Packed frames are read one by one into the list's buffers, stride apart.
    const int stride = int(pm->getFrameBufferByteSize());
    Buffer list = AlignedBuffer(size_t(stride) * 2);
    FS_FrameList element = {frames[1], 2, list.get()};
    Buffer pack = AlignedBuffer(slot);
    ASSERT_EQ(ReadFrameListL(&element, 1, pack.get(), stride), 0);
    EXPECT_TRUE(Frame12(1, wide).Matches(list.get(), c.depth, mask));
    EXPECT_TRUE(Frame12(2, wide).Matches(list.get() + stride, c.depth, mask));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackedRoundTrip,
                         ::testing::Values(PackedCase{128, true, 1}, PackedCase{128, false, 3},
                                           PackedCase{133, true, 3}, PackedCase{133, false, 1},
                                           PackedCase{129, true, 1}, PackedCase{129, false, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.depth) +
                                    (info.param.sameBuffer ? "_Same" : "_Own") + "Buffer_" +
                                    std::to_string(info.param.processors) + "Procs";
                         });

// The stored slot images, word by word as the layouts place the samples: group 0 and the last
// (four-pixel) group of row 0, and row 1 right after row 0.
TEST_F(PackedTest, SlotImagesHoldTheBigEndianLayouts) {
    const Frame12 f(42, true);
    auto R = [&](int x, int y = 0) { return f.r[f.At(x, y)]; };
    auto G = [&](int x, int y = 0) { return f.g[f.At(x, y)]; };
    auto B = [&](int x, int y = 0) { return f.b[f.At(x, y)]; };
    // A direct sample's bits 15 to 4 and a nibble (0: bits 7-4, 1: 11-8, 2: 15-12) of a spread one.
    auto W = [](uint16_t direct, uint16_t spread, int nibble) {
        return uint16_t((direct & 0xFFF0) | ((spread >> (4 + 4 * nibble)) & 0xF));
    };
    const size_t row36 = 13 * 18, last = 12 * 18; // words a row, first word of the last group
    // The frame written to a fresh partition of that depth code, as its slot holds it.
    auto stored = [&](int depth) {
        CloseVolume();
        PartitionManager* pm = Partition(depth, 1.0f, 134);
        Buffer buf = FrameBuffer(pm);
        f.Store(buf.get(), depth);
        const int frame = allocFreeFrame();
        EXPECT_EQ(WriteVideoFrame(buf.get(), frame, FS_PROXY_NONE, buf.get()), 0);
        return Slot(pm, frame);
    };

    Buffer s = stored(128);
    EXPECT_EQ(BE(s.get(), 0), W(G(0), B(0), 0));
    EXPECT_EQ(BE(s.get(), 1), W(R(0), B(1), 0));
    EXPECT_EQ(BE(s.get(), 2), W(G(1), B(0), 1));
    EXPECT_EQ(BE(s.get(), 4), W(G(2), B(0), 2));
    EXPECT_EQ(BE(s.get(), 7), W(R(3), B(3), 0));
    EXPECT_EQ(BE(s.get(), 15), W(R(7), B(5), 1));
    EXPECT_EQ(BE(s.get(), 16), W(B(6), B(4), 2));
    EXPECT_EQ(BE(s.get(), 17), W(B(7), B(5), 2));
    EXPECT_EQ(BE(s.get(), last + 0), W(G(96), B(96), 0));
    EXPECT_EQ(BE(s.get(), last + 7), W(R(99), B(99), 0));
    EXPECT_EQ(BE(s.get(), row36), W(G(0, 1), B(0, 1), 0));

    s = stored(133);
    EXPECT_EQ(BE(s.get(), 0), W(R(0), R(6), 0));
    EXPECT_EQ(BE(s.get(), 1), W(G(0), G(6), 0));
    EXPECT_EQ(BE(s.get(), 4), W(G(1), R(6), 2));
    EXPECT_EQ(BE(s.get(), 6), W(R(2), B(6), 0));
    EXPECT_EQ(BE(s.get(), 17), W(B(5), B(7), 2));
    // The last group's spread places belong to pixels past the row: direct samples only.
    EXPECT_EQ(BE(s.get(), last + 11) & 0xFFF0, B(99) & 0xFFF0);
    EXPECT_EQ(BE(s.get(), row36 + 2), W(B(0, 1), R(6, 1), 1));

    s = stored(129);
    const uint16_t group0[6] = {G(0), R(0), G(1), R(1), B(0), B(1)};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(BE(s.get(), k), group0[k]) << k;
    EXPECT_EQ(BE(s.get(), 49 * 6 + 5), B(99));
    EXPECT_EQ(BE(s.get(), 50 * 6), G(0, 1));
}

// ---------------------------------------------------------------------------------------------
// Proxies

struct ProxyCase {
    int depth, proxyDepth, mode;
    bool sameBuffer;
    float ratio = 0.5f;
};

class ProxyFromFrames : public PackedTest, public ::testing::WithParamInterface<ProxyCase> {};

// The proxy written beside a frame is the proxy maker's picture of that frame (12-bit proxies of
// frames that went through a 36-bit slot compared on bits 15 to 4, which is all the slot keeps).
TEST_P(ProxyFromFrames, MatchTheProxyMaker) {
    const ProxyCase c = GetParam();
    PartitionManager* pm = Partition(c.depth, c.ratio, c.proxyDepth);
    const KQPartitionTable* pt = pm->getPartitionTable();
    ASSERT_EQ(pt->proxies, 1);
    const int pw = pt->proxywidth, ph = pt->proxyheight;
    const bool twelve = FramesDepthToClrDepth(c.depth) == 12;

    // What the frame is, and the proxy the operators make of it.
    const Frame12 f(7);
    std::vector<uint8_t> source;
    FrameHeader src;
    if (twelve) {
        source = f.Ogl();
        FrameHeaderInit(&src, source.data(), CLR_FMT_RGB, CLR_12_BITS, kWidth, kHeight);
    } else {
        source.resize(size_t(FramesDepthToStride(kWidth, c.depth)) * kHeight);
        FillPattern(source.data(), source.size(), 7);
        FrameHeaderInit(&src, source.data(), CLR_FMT_RGB, CLR_8_BITS, kWidth, kHeight);
        src.inc = FramesDepthToMemoryBytes(c.depth);
        src.rowInc = FramesDepthToStride(kWidth, c.depth);
    }
    std::vector<uint8_t> want(pm->getUnpackProxyByteSize());
    FrameHeader dst;
    FrameHeaderInit(&dst, want.data(), FramesDepthToClrFormat(c.proxyDepth),
                    FramesDepthToClrDepth(c.proxyDepth), pw, ph);
    IP_GenerateProxy(&src, &dst, c.mode, 0);

    Buffer buf = FrameBuffer(pm);
    if (twelve)
        f.Store(buf.get(), c.depth);
    else
        std::memcpy(buf.get(), source.data(), source.size());
    Buffer proxy = ProxyBuffer(pm);
    const int frame = allocFreeFrame();
    ASSERT_EQ(WriteVideoFrame(buf.get(), frame, c.mode, c.sameBuffer ? buf.get() : proxy.get()), 0);

    Buffer got = AlignedBuffer(pm->getPackProxyByteSize());
    ASSERT_EQ(ReadProxyL(got.get(), frame, nullptr), 0);
    const bool wordProxy = dst.depth == CLR_12_BITS;
    const uint16_t mask = c.depth == 129 ? 0xFFFF : 0xFFF0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const size_t at = size_t(y) * dst.rowInc + size_t(x) * dst.inc;
                if (wordProxy) {
                    uint16_t a, b;
                    std::memcpy(&a, got.get() + at + 2 * ch, 2);
                    std::memcpy(&b, want.data() + at + 2 * ch, 2);
                    ASSERT_EQ(a & mask, b & mask) << x << "," << y << " channel " << ch;
                } else {
                    ASSERT_EQ(got.get()[at + ch], want[at + ch]) << x << "," << y << " ch " << ch;
                }
            }
    // The frame itself went in as always.
    Buffer back = FrameBuffer(pm);
    ASSERT_EQ(ReadVideoFrame(back.get(), frame, nullptr), 0);
    if (twelve)
        EXPECT_TRUE(f.Matches(back.get(), c.depth, 0xFFF0));
    else
        EXPECT_EQ(std::memcmp(back.get(), source.data(), source.size()), 0);

    // A proxy made again from the frame read back, through WriteProxy, is the same picture.
    Buffer again = AlignedBuffer(pm->getPackProxyByteSize());
    ASSERT_EQ(WriteProxyL(back.get(), frame, c.mode, again.get()), 0);
    Buffer reread = AlignedBuffer(pm->getPackProxyByteSize());
    ASSERT_EQ(ReadProxyL(reread.get(), frame, nullptr), 0);
    EXPECT_EQ(std::memcmp(reread.get(), again.get(), size_t(dst.size)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ProxyFromFrames,
    ::testing::Values(ProxyCase{130, 130, 0, false}, ProxyCase{130, 130, 1, true},
                      ProxyCase{130, 130, 2, false}, ProxyCase{130, 130, 3, true},
                      ProxyCase{130, 131, 3, true}, ProxyCase{131, 130, 2, false},
                      // Proxy rows wider than the frame's: made aside, not over rows unread.
                      ProxyCase{130, 131, 0, true, 0.9f}, ProxyCase{134, 134, 0, true},
                      ProxyCase{128, 134, 3, false}, ProxyCase{128, 130, 0, true},
                      ProxyCase{128, 134, 2, true}, ProxyCase{129, 134, 2, true},
                      ProxyCase{129, 130, 3, false}, ProxyCase{133, 134, 1, false},
                      ProxyCase{133, 130, 3, true}),
    [](const auto& info) {
        return std::to_string(info.param.depth) + "_" + std::to_string(info.param.proxyDepth) +
               "_Mode" + std::to_string(info.param.mode) +
               (info.param.sameBuffer ? "_SameBuffer" : "_OwnBuffer") +
               (info.param.ratio == 0.5f ? "" : "_Large");
    });

// An archive's stored slot goes in as it is, and its proxy is made from it unpacked.
TEST_F(PackedTest, StoredSlotsGetTheirProxies) {
    PartitionManager* pm = Partition(128, 0.5f, 134);
    const Frame12 f(9);
    Buffer buf = FrameBuffer(pm), proxy = ProxyBuffer(pm);
    f.Store(buf.get(), 128);
    const int first = allocFreeFrame();
    ASSERT_EQ(WriteVideoFrame(buf.get(), first, 3, proxy.get()), 0);
    Buffer stored = Slot(pm, first);
    Buffer wantProxy = AlignedBuffer(pm->getPackProxyByteSize());
    ASSERT_EQ(ReadProxyL(wantProxy.get(), first, nullptr), 0);

    const int second = allocFreeFrame();
    ASSERT_EQ(WritePackFrame(stored.get(), second, 3, proxy.get()), 0);
    Buffer copy = Slot(pm, second);
    EXPECT_EQ(std::memcmp(copy.get(), stored.get(), pm->getPackFrameByteSize() - 16), 0);
    EXPECT_FALSE(pm->readFrameId(second) == pm->readFrameId(first));
    Buffer gotProxy = AlignedBuffer(pm->getPackProxyByteSize());
    ASSERT_EQ(ReadProxyL(gotProxy.get(), second, nullptr), 0);
    EXPECT_EQ(std::memcmp(gotProxy.get(), wantProxy.get(), pm->getUnpackProxyByteSize()), 0);
}

// The tool takes and gives frames of packed partitions unpacked, and writes their proxies.
TEST_F(PackedTest, ToolMovesUnpackedFramesOfPackedPartitions) {
    auto fsvol = [&](std::vector<std::string> args, int* rc) {
        args.insert(args.begin(), (testsupport::BinDir() / "fsvol").string());
        std::string out;
        *rc = testsupport::RunProgram(args, &out);
        return out;
    };
    int rc;
    const std::string in = (tmp_ / "in.raw").string(), out = (tmp_ / "out.raw").string();
    std::string said = fsvol({"init", volume_, "64"}, &rc);
    ASSERT_EQ(rc, 0) << said;
    said = fsvol({"mkpart", volume_, "0", "Deep", partitionDir_, std::to_string(kWidth),
                  std::to_string(kHeight), "--depth", "129", "--proxy-ratio", "0.5"},
                 &rc);
    ASSERT_EQ(rc, 0) << said;
    said = fsvol({"info", volume_}, &rc);
    EXPECT_NE(said.find("proxies 52x30 depth 134"), std::string::npos) << said;

    const Frame12 f(11, true);
    std::string raw(size_t(8) * kWidth * kHeight, '\0');
    f.Store(reinterpret_cast<uint8_t*>(raw.data()), 129);
    testsupport::WriteFile(in, raw);
    said = fsvol({"write", volume_, "Deep", in, "--frame", "40", "--proxy-mode", "3"}, &rc);
    ASSERT_EQ(rc, 0) << said;
    said = fsvol({"read", volume_, "Deep", "40", out}, &rc);
    ASSERT_EQ(rc, 0) << said;
    EXPECT_NE(said.find("identity"), std::string::npos) << said;
    std::string back = testsupport::ReadFile(out);
    ASSERT_EQ(back.size(), raw.size());
    EXPECT_TRUE(f.Matches(reinterpret_cast<const uint8_t*>(back.data()), 129, 0xFFFF));

    // The proxy went in beside it.
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    PartitionManager* pm = getCurrentPartitionManager();
    int forty = 40;
    updateFrameRefMap(&forty, 1);
    Buffer proxy = AlignedBuffer(pm->getPackProxyByteSize());
    ASSERT_EQ(ReadProxyL(proxy.get(), 40, nullptr), 0);
    std::vector<uint8_t> ogl = f.Ogl(), want(pm->getUnpackProxyByteSize());
    FrameHeader src, dst;
    FrameHeaderInit(&src, ogl.data(), CLR_FMT_RGB, CLR_12_BITS, kWidth, kHeight);
    FrameHeaderInit(&dst, want.data(), CLR_FMT_RGB, CLR_12_BITS, 52, 30);
    IP_GenerateProxy(&src, &dst, 3, 0);
    EXPECT_EQ(std::memcmp(proxy.get(), want.data(), want.size()), 0);
}

// ---------------------------------------------------------------------------------------------
// Refusals

// Buffers too small for the partition, and proxy depths the operators do not make, are refused
// with the storage error code before anything moves: the frames written before stay as they were.
TEST_F(PackedTest, WhatThePartitionCannotTakeIsRefusedAndChangesNothing) {
    PartitionManager* pm = Partition(128, 0.5f, 134);
    const size_t frameBytes = pm->getFrameBufferByteSize();
    const size_t proxyBytes = pm->getProxyBufferByteSize();
    const Frame12 kept(1), other(2);
    Buffer buf = FrameBuffer(pm), proxy = ProxyBuffer(pm);
    kept.Store(buf.get(), 128);
    const int frame = allocFreeFrame();
    ASSERT_EQ(pm->WriteVideoFrame(buf.get(), frameBytes, frame, 3, proxy.get(), proxyBytes), 0);
    const FrameId id = pm->readFrameId(frame);
    Buffer slotBefore = Slot(pm, frame);
    Buffer proxyBefore = AlignedBuffer(pm->getPackProxyByteSize());
    ASSERT_EQ(ReadProxyL(proxyBefore.get(), frame, nullptr), 0);

    other.Store(buf.get(), 128);
    struct Refused {
        const char* what;
        size_t frame, proxy;
        bool same;
    };
    const Refused cases[] = {
        {"frame of a smaller partition", frameBytes - 4096, proxyBytes, false},
        {"slot-sized frame buffer", pm->getPackFrameByteSize(), proxyBytes, false},
        {"proxy buffer of a proxy slot", frameBytes, pm->getPackProxyByteSize(), false},
        {"no proxy buffer size", frameBytes, 0, false},
        {"frame buffer that cannot hold its proxy slot too", pm->getPackFrameByteSize(), 0, true},
    };
    for (const Refused& r : cases) {
        SCOPED_TRACE(r.what);
        IoClearError();
        testing::internal::CaptureStderr();
        EXPECT_EQ(pm->WriteVideoFrame(buf.get(), r.frame, frame, 3,
                                      r.same ? buf.get() : proxy.get(), r.proxy),
                  -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(IoGetError(), IO_ERR_BUFFER_SIZE);
        EXPECT_NE(err.find("too small"), std::string::npos) << err;
    }
    IoClearError();
    testing::internal::CaptureStderr();
    EXPECT_EQ(pm->ReadVideoFrame(buf.get(), pm->getPackFrameByteSize(), frame, nullptr, 0), -1);
    EXPECT_EQ(pm->WritePackFrame(slotBefore.get(), 100, frame, 3, proxy.get(), proxyBytes), -1);
    EXPECT_EQ(pm->WriteProxy(buf.get(), frameBytes, frame, 3, proxy.get(), 64), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(IoGetError(), IO_ERR_BUFFER_SIZE);

    EXPECT_EQ(pm->readFrameId(frame), id);
    Buffer slotAfter = Slot(pm, frame);
    EXPECT_EQ(std::memcmp(slotAfter.get(), slotBefore.get(), pm->getPackFrameByteSize()), 0);
    Buffer proxyAfter = AlignedBuffer(pm->getPackProxyByteSize());
    ASSERT_EQ(ReadProxyL(proxyAfter.get(), frame, nullptr), 0);
    EXPECT_EQ(std::memcmp(proxyAfter.get(), proxyBefore.get(), pm->getPackProxyByteSize()), 0);
    Buffer back = FrameBuffer(pm);
    ASSERT_EQ(ReadVideoFrame(back.get(), frame, nullptr), 0);
    EXPECT_TRUE(kept.Matches(back.get(), 128, 0xFFF0));
    CloseVolume();

    // 12-bit frames have no 8-bit RGBA proxies: refused whichever buffers, nothing written.
    pm = Partition(133, 0.5f, 131);
    buf = FrameBuffer(pm);
    proxy = ProxyBuffer(pm);
    kept.Store(buf.get(), 133);
    const int f = allocFreeFrame();
    ASSERT_EQ(WriteVideoFrame(buf.get(), f, FS_PROXY_NONE, buf.get()), 0); // no proxy: fine
    const FrameId first = pm->readFrameId(f);
    other.Store(buf.get(), 133);
    for (void* p : {static_cast<void*>(buf.get()), static_cast<void*>(proxy.get())}) {
        IoClearError();
        testing::internal::CaptureStderr();
        EXPECT_EQ(WriteVideoFrame(buf.get(), f, 2, p), -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(IoGetError(), IO_ERR_PROXY_FORMAT);
        EXPECT_NE(err.find("depth code 131"), std::string::npos) << err;
    }
    EXPECT_EQ(pm->readFrameId(f), first);
    back = FrameBuffer(pm);
    ASSERT_EQ(ReadVideoFrame(back.get(), f, nullptr), 0);
    EXPECT_TRUE(kept.Matches(back.get(), 133, 0xFFF0));
    EXPECT_STREQ(IoStrError(IO_ERR_PROXY_FORMAT),
                 "Proxy depth not made from the partition's frames");
}

} // namespace
