// The old numbered interface over old stream files, and the front reading them: round trips of
// every plane count, the Z plane, the size rules, premature closes, files still being written,
// frames and fields, plane memory, bad numbers and headers that are not images.
#include "tdi/gstream.h"
#include "tdi/oldapi.h"
#include "tdi/tdi.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

uint8_t Sample(int plane, int x, int y) {
    return uint8_t(plane * 60 + x * 7 + y * 13);
}

// Writes an old stream image whose sample of plane k at (x, line y) is Sample(k, x, y); five
// planes add a Z plane of x + y / 4.
void WriteOld(const std::string& path, int w, int h, int planes, bool rle = true) {
    // The write mode is global, so it is chosen just before the open and changed again straight
    // after it, ahead of the asserts. A failing assert leaves this function at once and would
    // otherwise carry the mode into later writes.
    Force_232_Write();
    if (!rle) NextImageStraight();
    int n = ZOpenImageWrite_OLD_EMUL(path.c_str(), w, h, planes, TDI_PATH_FILE);
    Force_300_Write();
    ASSERT_GE(n, 0);
    // A number below 1000 proves that the file is an old stream image and did not go through the
    // bridge.
    ASSERT_LT(n, 1000);
    std::vector<std::vector<uint8_t>> p(4, std::vector<uint8_t>(size_t(w)));
    std::vector<float> z(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int k = 0; k < 4; ++k)
            for (int x = 0; x < w; ++x)
                p[size_t(k)][size_t(x)] = Sample(k, x, y);
        for (int x = 0; x < w; ++x)
            z[size_t(x)] = float(x) + float(y) / 4;
        // All four byte planes and the Z plane are passed whatever the plane count is; the count
        // given at the open decides which of them reach the file.
        ASSERT_EQ(ZWriteScanLine_OLD_EMUL(n, p[0].data(), p[1].data(), p[2].data(), p[3].data(),
                                          z.data()),
                  0);
    }
    ASSERT_EQ(ZCloseImage_OLD_EMUL(n), 0);
}

TEST(OldApi, EveryPlaneCountRoundTripsThroughTheFront) {
    TempDir dir;
    NoImageMessages();
    for (int planes = 1; planes <= 5; ++planes)
        for (bool rle : {true, false}) {
            const std::string path = (dir / "img").string();
            WriteOld(path, 37, 5, planes, rle);
            // Old stream files have no tiled format version, which the front reports as -1.
            EXPECT_EQ(TDIImaGetVersion(path.c_str()), -1);
            int w, h, c;
            EXPECT_EQ(IsImage(path.c_str(), &w, &h, &c, TDI_PATH_FILE), 1);
            EXPECT_EQ(LastImageRLE, rle ? 1 : 0);
            // The plain query hides the Z plane, so a five-plane file counts as 4 here and as 5 in
            // the Z query below.
            EXPECT_EQ(c, planes == 5 ? 4 : planes);
            EXPECT_EQ(ZIsImage(path.c_str(), &w, &h, &c, TDI_PATH_FILE), 1);
            EXPECT_EQ(c, planes);
            for (bool withZ : {false, true}) {
                int handle = withZ ? ZOpenImageRead(path.c_str(), &w, &h, &c, TDI_PATH_FILE)
                                   : OpenImageRead(path.c_str(), &w, &h, &c, TDI_PATH_FILE);
                ASSERT_GE(handle, 0);
                ASSERT_LT(handle, 1000);
                EXPECT_EQ(w, 37);
                EXPECT_EQ(h, 5);
                // The fill values 0xEE and -1 do not come from the file: finding them after a read
                // shows that the call left that plane alone.
                std::vector<std::vector<uint8_t>> p(4, std::vector<uint8_t>(37, 0xEE));
                std::vector<float> z(37, -1);
                for (int y = 0; y < h; ++y) {
                    // The Z call also serves a handle from the plain open; it then gets a null Z
                    // pointer and must deliver the byte planes alone.
                    ASSERT_EQ(
                        ZReadScanLine(handle, p[0].data(), p[1].data(), p[2].data(), p[3].data(),
                                      withZ ? reinterpret_cast<uint32_t*>(z.data()) : nullptr),
                        0);
                    for (int k = 0; k < 4; ++k)
                        for (int x = 0; x < w; ++x)
                            ASSERT_EQ(p[size_t(k)][size_t(x)],
                                      k < (planes == 5 ? 4 : planes) ? Sample(k, x, y) : 0xEE)
                                << "planes " << planes << " k " << k << " line " << y;
                    // Z values are expected only when the file has five planes and the Z open was
                    // used; in the other cases the -1 fill must survive.
                    for (int x = 0; x < w; ++x)
                        ASSERT_NEAR(z[size_t(x)], planes == 5 && withZ ? x + y / 4.0 : -1, 1e-4);
                }
                EXPECT_EQ(ReadScanLine(handle, p[0].data(), p[1].data(), p[2].data(), p[3].data()),
                          -1); // past the last line
                EXPECT_EQ(CloseImage(handle), 0);
            }
        }
    ImageMessages();
}

TEST(OldApi, WholeImagesFramesAndFields) {
    TempDir dir;
    NoImageMessages();
    const std::string path = (dir / "six").string();
    WriteOld(path, 3, 6, 2);
    int w, h, c;
    uint8_t *p1, *p2, *p3, *p4;
    ASSERT_EQ(GetImage(path.c_str(), &w, &h, &c, &p1, &p2, &p3, &p4, TDI_PATH_FILE), 0);
    EXPECT_EQ(c, 2);
    // Planes are packed without padding, so row 5, x 1 of a 3 wide image is index 16, and its
    // value is 60 + 7 + 65 = 132.
    EXPECT_EQ(p2[3 * 5 + 1], Sample(1, 1, 5)); // alpha in p2, unlike version-4 files
    EXPECT_EQ(p3, nullptr);
    EXPECT_EQ(ClearImageMem(c, &p1, &p2, &p3, &p4), 0);
    EXPECT_EQ(p1, nullptr);
    EXPECT_EQ(p2, nullptr);

    // All four calls read the same six-line file. Fields keep three rows, while frames keep six by
    // holding each chosen line twice.
    struct Case {
        int (*get)(const char*, int*, int*, int*, uint8_t**, uint8_t**, uint8_t**, uint8_t**);
        int height;
        std::vector<int> lines; // the file line held by each row
    } const cases[] = {
        {GetOddField, 3, {1, 3, 5}},
        {GetEvenField, 3, {0, 2, 4}},
        {GetOddFrame, 6, {1, 1, 3, 3, 5, 5}},
        {GetEvenFrame, 6, {0, 0, 2, 2, 4, 4}},
    };
    for (const Case& k : cases) {
        // Empties the kept message, so that any text found after the call must come from the call
        // itself.
        TDINoteFailure("");
        ASSERT_EQ(k.get(path.c_str(), &w, &h, &c, &p1, &p2, &p3, &p4), 0);
        // The height handed back is that of the planes, already halved for fields, and so it is
        // the right bound for the loops below.
        EXPECT_EQ(h, k.height);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                EXPECT_EQ(p1[r * w + x], Sample(0, x, k.lines[size_t(r)])) << r;
                EXPECT_EQ(p2[r * w + x], Sample(1, x, k.lines[size_t(r)])) << r;
            }
        EXPECT_STREQ(TDILastError(), ""); // no premature-close warning
        ClearImageMem(c, &p1, &p2, &p3, &p4);
    }
    const std::string odd = (dir / "five").string();
    WriteOld(odd, 3, 5, 1);
    // Five lines cannot be paired into odd and even ones, so the call is refused before it
    // allocates planes.
    EXPECT_EQ(GetOddFrame(odd.c_str(), &w, &h, &c, &p1, &p2, &p3, &p4), -1);
    EXPECT_NE(std::string(TDILastError()).find("even number of lines"), std::string::npos);
    // The refused call above does not set these pointers. Clearing them lets the next check show
    // that a plane count of 0 is turned down before any output is written.
    p1 = p2 = p3 = p4 = nullptr;
    EXPECT_EQ(GetImageMem(4, 4, 0, &p1, &p2, &p3, &p4), -1);
    EXPECT_EQ(p1, nullptr);
    ImageMessages();
}

TEST(OldApi, SizeRulesAndRefusals) {
    TempDir dir;
    NoImageMessages();
    const std::string rgb = (dir / "rgb").string(), five = (dir / "five").string();
    WriteOld(rgb, 720, 2, 3);
    WriteOld(five, 720, 2, 5);
    int w, h, c;
    // Each row sets one rule, opens one file and expects either success or a piece of the message.
    // A required size must match exactly, while a maximum lets smaller images through: 3 planes
    // pass under a limit of 4 but fail a demand for 4.
    struct Case {
        int setSize; // 1 ImageSetSize, 0 ImageSetMax
        int rw, rh, rp;
        const std::string* file;
        bool opens;
        const char* text;
    } const cases[] = {
        {1, 640, 2, 3, &rgb, false, "not the required 640 by 2"},
        {0, 720, 2, 4, &rgb, true, ""},
        {0, 720, 2, 4, &five, false, "max allowed is 4"},
        {1, 720, 2, 4, &rgb, false, "has 3 planes and not the required 4"},
        {0, 700, 2, 5, &rgb, false, "max allowed is 700 by 2"},
        {0, 0, 0, 6, &rgb, false, "can't have an image of 6 planes"},
    };
    for (const Case& k : cases) {
        k.setSize ? ImageSetSize(k.rw, k.rh, k.rp) : ImageSetMax(k.rw, k.rh, k.rp);
        int n = OpenImageRead_OLD_EMUL(k.file->c_str(), &w, &h, &c, TDI_PATH_FILE);
        EXPECT_EQ(n >= 0, k.opens) << k.text;
        if (n >= 0) CloseImage_OLD_EMUL(n);
        if (!k.opens) {
            EXPECT_NE(std::string(TDILastError()).find(k.text), std::string::npos)
                << TDILastError();
        }
    }
    // Zeros leave no limit in force that would refuse the 720 by 2 file opened next.
    ImageSetMax(0, 0, 0);

    // Premature close: warned, and the number is free again.
    int n = OpenImageRead_OLD_EMUL(rgb.c_str(), &w, &h, &c, TDI_PATH_FILE);
    ASSERT_GE(n, 0);
    EXPECT_EQ(CloseImage_OLD_EMUL(n), 0);
    EXPECT_NE(std::string(TDILastError()).find("closed prematurely"), std::string::npos);
    // Getting the same number back shows that the early close released its slot.
    EXPECT_EQ(OpenImageRead_OLD_EMUL(rgb.c_str(), &w, &h, &c, TDI_PATH_FILE), n);
    CloseImage_OLD_EMUL(n);

    uint8_t line[8];
    // The number is refused before any samples are delivered, so the small buffer is enough.
    EXPECT_EQ(ReadScanLine_OLD_EMUL(1500, line, line, line, line), -1);
    EXPECT_NE(std::string(TDILastError()).find("invalid image number 1500"), std::string::npos);
    // Closing a number in the valid range that is not open answers 1, unlike the -1 of a failed
    // read.
    EXPECT_EQ(CloseImage_OLD_EMUL(7), 1);
    EXPECT_NE(std::string(TDILastError()).find("image 7 is not open"), std::string::npos);

    // A file still being written (byte 5 left at 1) answers 2.
    std::string bytes = ReadFile(rgb);
    bytes[5] = 1;
    WriteFile(rgb, bytes);
    EXPECT_EQ(IsImage(rgb.c_str(), &w, &h, &c, TDI_PATH_FILE), 2);

    // A stream whose first slice is not the size pair would not fit the caller's lines.
    GSlice slices[2];
    // Only the type and count of this slice are wrong; the header type and the codes are those of
    // an image, so the check cannot rely on the codes alone.
    slices[0].kind = G_SLICE_STATIC;
    slices[0].type = G_FLOAT;
    slices[0].count = 40;
    slices[0].code = G_CODE_RESOLUTION;
    slices[1].kind = G_SLICE_DYNAMIC;
    slices[1].type = G_LONG;
    slices[1].count = 40;
    slices[1].code = G_CODE_RED;
    GHeader header;
    header.type = G_TYPE_IMAGE;
    header.count = 2;
    header.slices = slices;
    const std::string odd = (dir / "odd").string();
    GStream* s = gopen(odd.c_str(), "w", &header, G_PATH_PLAIN);
    ASSERT_NE(s, nullptr);
    // Closed without writing any samples, so the refusal has to come from the header.
    gclose(s);
    EXPECT_EQ(OpenImageRead(odd.c_str(), &w, &h, &c, TDI_PATH_FILE), -1);
    EXPECT_NE(std::string(TDILastError()).find("is not an image"), std::string::npos);
    EXPECT_EQ(IsImage(odd.c_str(), &w, &h, &c, TDI_PATH_FILE), 0);

    // A file with the tiled magic but no header behind it is refused as damaged; files of
    // format 2 go to the bridge and are refused there.
    const std::string tiled = (dir / "tiled").string();
    // The explicit length 8 keeps the zero bytes, since a string built from the literal alone
    // would end at the first of them. The last of the eight is the version reported below.
    WriteFile(tiled, std::string("\x87\xcf\x03\x2b\x00\x00\x00\x03", 8) + std::string(64, '\0'));
    // The version is answered even though the rest of the file is useless, so a version alone does
    // not mean that the file will open.
    EXPECT_EQ(TDIImaGetVersion(tiled.c_str()), 3);
    EXPECT_EQ(OpenImageRead(tiled.c_str(), &w, &h, &c, TDI_PATH_FILE), -1);
    EXPECT_NE(std::string(TDILastError()).find("damaged"), std::string::npos) << TDILastError();
    WriteFile(tiled, std::string("\x87\xcf\x03\x2b\x00\x00\x00\x02", 8) + std::string(400, '\0'));
    EXPECT_EQ(TDIImaGetVersion(tiled.c_str()), 2);
    EXPECT_EQ(IsImage(tiled.c_str(), &w, &h, &c, TDI_PATH_FILE), 0);
    EXPECT_NE(std::string(TDILastError()).find("bad image format"), std::string::npos);
    ImageMessages();
}

TEST(OldApi, PlainNamesStayFiles) {
    TempDir dir;
    NoImageMessages();
    // A file called "stdin" is a file when the caller asks for plain names.
    const std::string path = (dir / "stdin").string();
    WriteOld(path, 4, 2, 1);
    std::string cwd = std::filesystem::current_path();
    // The bare name can be tested only from inside the directory, with no path in front of it.
    std::filesystem::current_path(dir.path());
    int w, h, c;
    // An expectation that fails does not end the test, so the working directory is still restored
    // below.
    EXPECT_EQ(IsImage("stdin", &w, &h, &c, TDI_PATH_FILE), 1);
    EXPECT_EQ(w, 4);
    // Restored before the temporary directory goes out of scope, as the working directory belongs
    // to the whole process.
    std::filesystem::current_path(cwd);
    ImageMessages();
}

} // namespace
