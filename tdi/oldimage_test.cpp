// Whole images, frames and fields of the old interface over tiled images: the splits of an
// interlaced 486-line image, odd heights refused, the Z twins, whole images with the caller's
// size, and the plane counts refused.
#include "tdi/oldapi.h"
#include "tdi/tdi.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using testsupport::TempDir;

namespace {

uint8_t LineSample(int plane, int x, int line) {
    return uint8_t(plane * 40 + x * 3 + line * 7);
}
float Depth(int x, int line) {
    return float(x) - float(line) * 0.5f;
}

// A tiled image (the old interface writes tiled files unless told otherwise) whose line k, in
// the order the scan-line calls deliver it, holds LineSample(plane, x, k).
void WriteTiled(const std::string& path, int w, int h, int planes) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    std::vector<float> z(size_t(w) * h);
    for (int k = 0; k < h; ++k)
        for (int x = 0; x < w; ++x) {
            for (int q = 0; q < 4; ++q)
                p[size_t(q) * w * h + size_t(k) * w + x] = LineSample(q, x, k);
            z[size_t(k) * w + x] = Depth(x, k);
        }
    const size_t n = size_t(w) * h;
    ASSERT_EQ(ZPutImage_OLD_EMUL(path.c_str(), w, h, planes, p.data(), p.data() + n,
                                 p.data() + 2 * n, p.data() + 3 * n, z.data()),
              0);
}

using Get = int (*)(const char*, int*, int*, int*, uint8_t**, uint8_t**, uint8_t**, uint8_t**);
using ZGet = int (*)(const char*, int*, int*, int*, uint8_t**, uint8_t**, uint8_t**, uint8_t**,
                     float**);

TEST(TdiOldImage, FramesAndFieldsOfTiledImages) {
    TempDir dir;
    NoImageMessages();
    const std::string path = (dir / "ntsc.tdi").string();
    const int W = 6, H = 486;
    WriteTiled(path, W, H, 5);
    struct Case {
        const char* name;
        Get get;
        ZGet zget;
        int height;
        int (*line)(int row); // the line a row holds
    } const cases[] = {
        {"odd field", GetOddField, ZGetOddField, 243, [](int r) { return 2 * r + 1; }},
        {"even field", GetEvenField, ZGetEvenField, 243, [](int r) { return 2 * r; }},
        {"odd frame", GetOddFrame, ZGetOddFrame, 486, [](int r) { return r | 1; }},
        {"even frame", GetEvenFrame, ZGetEvenFrame, 486, [](int r) { return r & ~1; }},
    };
    for (const Case& k : cases) {
        for (bool withZ : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (withZ ? " Z" : ""));
            int w, h, n;
            uint8_t *p1, *p2, *p3, *p4;
            float* z = nullptr;
            TDINoteFailure("");
            ASSERT_EQ(withZ ? k.zget(path.c_str(), &w, &h, &n, &p1, &p2, &p3, &p4, &z)
                            : k.get(path.c_str(), &w, &h, &n, &p1, &p2, &p3, &p4),
                      0);
            EXPECT_STREQ(TDILastError(), ""); // no premature-close warning
            EXPECT_EQ(h, k.height);
            EXPECT_EQ(n, withZ ? 5 : 4);
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < W; ++x) {
                    const int line = k.line(r);
                    ASSERT_EQ(p1[r * W + x], LineSample(0, x, line)) << r;
                    ASSERT_EQ(p4[r * W + x], LineSample(3, x, line)) << r;
                    if (withZ) {
                        ASSERT_EQ(z[r * W + x], Depth(x, line)) << r;
                    }
                }
            EXPECT_EQ(ZClearImageMem(n, &p1, &p2, &p3, &p4, &z), 0);
            EXPECT_EQ(p1, nullptr);
            EXPECT_EQ(z, nullptr);
        }
    }
    // The plain whole-image call on five planes reports four and leaves the Z plane alone.
    int w, h, n;
    uint8_t *p1, *p2, *p3, *p4;
    ASSERT_EQ(GetImage_OLD_EMUL(path.c_str(), &w, &h, &n, &p1, &p2, &p3, &p4), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(p3[5 * W + 2], LineSample(2, 2, 5));
    ClearImageMem(n, &p1, &p2, &p3, &p4);
    float* z = nullptr;
    ASSERT_EQ(ZGetImage_OLD_EMUL(path.c_str(), &w, &h, &n, &p1, &p2, &p3, &p4, &z), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(z[485 * W + 5], Depth(5, 485));
    ZClearImageMem(n, &p1, &p2, &p3, &p4, &z);

    // 485 lines cannot be split: message 20, nothing allocated.
    const std::string odd = (dir / "odd.tdi").string();
    WriteTiled(odd, W, 485, 3);
    for (const Case& k : cases) {
        p1 = p2 = p3 = p4 = nullptr;
        EXPECT_EQ(k.get(odd.c_str(), &w, &h, &n, &p1, &p2, &p3, &p4), -1) << k.name;
        EXPECT_NE(std::string(TDILastError()).find("must have an even number of lines"),
                  std::string::npos);
        EXPECT_EQ(p1, nullptr);
    }
    ImageMessages();
}

TEST(TdiOldImage, WholeImagesWithTheCallersSize) {
    TempDir dir;
    NoImageMessages();
    const std::string path = (dir / "w.tdi").string();
    const int W = 40, H = 33;
    std::vector<uint8_t> p(size_t(W) * H * 4);
    std::vector<float> z(size_t(W) * H);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(i * 13 / 7);
    for (size_t i = 0; i < z.size(); ++i)
        z[i] = float(i) / 3;
    const size_t n = size_t(W) * H;
    for (int planes = 1; planes <= 5; ++planes) {
        SCOPED_TRACE(planes);
        // The Z writer has no stream case: it writes the lines it is told to.
        int number = ZOpenImageWrite_OLD_EMUL(path.c_str(), W, H, planes, TDI_PATH_FILE);
        ASSERT_GE(number, 1000);
        ASSERT_EQ(ZNewWriteImage(W, H, planes, number, p.data(), p.data() + n, p.data() + 2 * n,
                                 p.data() + 3 * n, z.data()),
                  0);
        int w, h, c;
        number = ZOpenImageRead_OLD_EMUL(path.c_str(), &w, &h, &c, TDI_PATH_FILE);
        ASSERT_EQ(c, planes);
        std::vector<uint8_t> q(p.size(), 0xEE);
        std::vector<float> zq(z.size(), -1);
        ASSERT_EQ(ZNewReadImage(W, H, planes, number, q.data(), q.data() + n, q.data() + 2 * n,
                                q.data() + 3 * n, zq.data()),
                  0);
        for (int k = 0; k < 4; ++k)
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(q[size_t(k) * n + i], k < planes ? p[size_t(k) * n + i] : 0xEE);
        EXPECT_EQ(zq == z, planes == 5);
    }
    // The plain calls: four planes at most when writing; the image's own width; 1 to 5 planes.
    int number = OpenImageWrite_OLD_EMUL(path.c_str(), W, H, 4, TDI_PATH_FILE);
    ASSERT_EQ(
        NewWriteImage(W, H, 4, number, p.data(), p.data() + n, p.data() + 2 * n, p.data() + 3 * n),
        0);
    int w, h, c;
    number = OpenImageRead_OLD_EMUL(path.c_str(), &w, &h, &c, TDI_PATH_FILE);
    std::vector<uint8_t> q(p.size());
    struct Refusal {
        int width, height, planes;
        const char* text;
    } const refusals[] = {
        {W, H, 0, "bad z value of 0"},
        {W, H, 6, "bad z value of 6"},
        {W - 1, H, 4, "not the required 39 by 33"},
        {W, H + 1, 4, "not the required 40 by 34"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(NewReadImage(r.width, r.height, r.planes, number, q.data(), q.data() + n,
                               q.data() + 2 * n, q.data() + 3 * n),
                  -1);
        EXPECT_NE(std::string(TDILastError()).find(r.text), std::string::npos) << TDILastError();
    }
    ASSERT_EQ(
        NewReadImage(W, H, 4, number, q.data(), q.data() + n, q.data() + 2 * n, q.data() + 3 * n),
        0);
    EXPECT_EQ(q, std::vector<uint8_t>(p.begin(), p.begin() + long(q.size())));
    // Written from a frame read of the same planes: the frame calls through the numbers.
    number = ZOpenImageRead_OLD_EMUL(path.c_str(), &w, &h, &c, TDI_PATH_FILE);
    std::vector<uint8_t> frame(size_t(W) * 32 * 4);
    const size_t f = size_t(W) * 32;
    std::vector<float> zf(f);
    // 33 lines: the frame readers take pairs, the last line stays unread.
    EXPECT_EQ(ZReadEvenField(number, frame.data(), frame.data() + f, frame.data() + 2 * f,
                             frame.data() + 3 * f, zf.data()),
              0);
    EXPECT_EQ(frame[W + 1], p[2 * W + 1]);
    ImageMessages();
}

} // namespace
