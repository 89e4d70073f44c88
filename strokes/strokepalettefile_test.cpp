// Palette files: the header byte by byte, the lengths by depth, values converted between 8 and
// 12 bits, the version limit, refused files leaving the palette and the file as they were, and
// the proxy's layout.
#include "strokes/strokelibtest.h"

#include "base/outsidefiletest.h"
#include "platform/byteorder.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

void SetCell(int n, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
    const uint16_t c[4] = {r, g, b, a};
    PaletteSetCell(Palette, n, c);
}
uint16_t CellRed(int n) {
    uint16_t c[4];
    PaletteGetCell(Palette, n, c);
    return c[0];
}

TEST_F(PaintLibraryFiles, PaletteHeaderIsBigEndianByteForByte) {
    SetCell(3, 0x0102, 0x0304, 0x0506, 0x0708);
    PaintSavePaletteQuiet("box", 0);
    const std::string file = Path("box.pal");
    // The header and one cell read by an independent reader of the stored layout.
    std::string out;
    ASSERT_EQ(
        testsupport::RunProgram(
            {"/usr/bin/python3", "-c",
             "import struct,sys\n"
             "d=open(sys.argv[1],'rb').read()\n"
             "m,z,v,b=struct.unpack('>HHff',d[:12])\n"
             "print(len(d),m,z,v,b,d[12:104]==bytes(92),struct.unpack('>4H',d[104+24:104+32]))",
             file},
            &out),
        0);
    EXPECT_EQ(out, "345704 64242 0 3.5 8.0 True (258, 772, 1286, 1800)\n");
}

TEST_F(PaintLibraryFiles, PaletteLengthsAndRoundTripAtEachDepth) {
    for (int bits : {8, 12}) {
        SCOPED_TRACE(bits);
        Depth(bits);
        const size_t size = PaintPaletteBytes(-1);
        for (size_t i = 0; i < size; i++)
            Palette[i] = uint8_t(i * 7 + bits);
        const std::vector<unsigned char> before(Palette, Palette + size);
        PaintSavePaletteQuiet("trip", 0);
        EXPECT_EQ(std::filesystem::file_size(Path("trip.pal")),
                  bits == 8 ? 104u + 345600u : 104u + 688640u);
        std::memset(Palette, 0, size);
        EXPECT_EQ(PaintLoadPaletteQuiet("trip"), 1);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), Palette));
    }
}

TEST_F(PaintLibraryFiles, PaletteValuesConvertBetweenDepths) {
    struct {
        int from, to;
        uint16_t value, want;
    } cases[] = {{8, 12, 255, 4095}, {8, 12, 128, 2056}, {12, 8, 4095, 255}, {12, 8, 2048, 128}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " " << c.value);
        Depth(c.from);
        SetCell(5, c.value, 0, c.value, 0);
        // A picture pixel at full level converts too.
        const int bytes = c.from == 8 ? 1 : 2;
        std::memset(Palette + PALETTE_CELL_BYTES, 0xff, 4 * bytes);
        PaintSavePaletteQuiet("depth", 0);
        Depth(c.to);
        ASSERT_EQ(PaintLoadPaletteQuiet("depth"), 1);
        EXPECT_EQ(CellRed(5), c.want);
        uint16_t pixel = Palette[PALETTE_CELL_BYTES];
        if (c.to == 12) std::memcpy(&pixel, Palette + PALETTE_CELL_BYTES, 2);
        EXPECT_EQ(pixel, c.to == 8 ? 255 : 0xffff);
    }
}

TEST_F(PaintLibraryFiles, BadPaletteFilesLeaveThePaletteAlone) {
    SetCell(0, 9, 9, 9, 9);
    PaintSavePaletteQuiet("good", 0);
    const std::string good = ReadFile(Path("good.pal"));
    auto variant = [&](auto change) {
        std::string bytes = good;
        change(bytes);
        WriteFile(Path("bad.pal"), bytes);
    };
    auto putFloat = [](std::string& b, int at, float v) { platform::PutBEFloat(b.data() + at, v); };
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        int error;
    } cases[] = {
        {"version 3.5 is read", [&](std::string& b) { putFloat(b, 4, 3.5f); }, -1},
        {"version 3.5001", [&](std::string& b) { putFloat(b, 4, 3.5001f); }, 398},
        {"magic", [](std::string& b) { b[0] = 0; }, 397},
        {"bits 10", [&](std::string& b) { putFloat(b, 8, 10.0f); }, 399},
        {"bits NaN", [&](std::string& b) { putFloat(b, 8, std::nanf("")); }, 399},
        {"truncated data", [](std::string& b) { b.resize(b.size() - 1); }, 0},
        {"truncated header", [](std::string& b) { b.resize(50); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        variant(c.change);
        SetCell(0, 1, 2, 3, 4);
        const int raised = Raised([] { PaintLoadPaletteQuiet("bad"); });
        if (c.error == 0) {
            EXPECT_GT(raised, 0); // a system error: the file ended early
            EXPECT_NE(std::string(ERROR_Buffer).find("bad.pal"), std::string::npos);
        } else {
            EXPECT_EQ(raised, c.error);
        }
        EXPECT_EQ(CellRed(0), c.error == -1 ? 9 : 1);
    }
    // A missing file is no error: nothing read.
    EXPECT_EQ(PaintLoadPaletteQuiet("missing"), 0);
}

// The Load Palette row: a name that is no plain file is refused at once with error 365 naming
// it, and the palette stays as it was.
TEST_F(PaintLibraryFiles, PaletteNamesThatAreNoFilesAreRefusedAtOnce) {
    LibraryFileRecord* load = PaintLibraryRecord("LoadPalette");
    ASSERT_NE(load, nullptr);
    SetCell(0, 9, 9, 9, 9);
    std::map<std::string, int> raised; // by the kind's name
    OutsideExpectRefused(dir / "outside", "pal", [&](const std::string& path) {
        try {
            load->handler(path.c_str());
        } catch (const ErrorJump& j) {
            raised[std::filesystem::path(path).stem().string()] = j.number;
            throw;
        }
    });
    for (const char* kind : {"device", "fifo", "folder", "sparse"})
        EXPECT_EQ(raised[kind], 365) << kind;
    EXPECT_EQ(CellRed(0), 9);
}

TEST_F(PaintLibraryFiles, FailedPaletteSaveKeepsThePreviousFile) {
    SetCell(0, 7, 7, 7, 7);
    PaintSavePaletteQuiet("current", 0);
    const std::string before = ReadFile(Path("current.pal"));
    // The new contents cannot be written (a directory stands where the temporary goes, which
    // fails even for root): the save is an error naming the file, the old file stays whole.
    std::filesystem::create_directory(Path("current.pal.tmp"));
    std::filesystem::create_directory(Path("current.pal.tmp/x"));
    SetCell(0, 8, 8, 8, 8);
    EXPECT_GT(Raised([] { PaintSavePaletteQuiet("current", 0); }), 0);
    EXPECT_NE(std::string(ERROR_Buffer).find("current.pal"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("current.pal")), before);
    // Names that would leave the directory are refused before anything is touched.
    for (const char* name : {"../up", "host:pal", "a/../../b", "tab\tname", ""})
        EXPECT_EQ(Raised([&] { PaintSavePaletteQuiet(name, 0); }), 389) << name;
}

TEST_F(PaintLibraryFiles, PaletteProxyLayout) {
    const PaletteProxyLayout small = PaintPaletteProxyLayout(435, 197, 720, 486);
    EXPECT_EQ(small.zoom, 1);
    EXPECT_EQ(small.e, 142);
    EXPECT_EQ(small.g, 38);
    EXPECT_EQ(small.swatchWidth, 39);
    EXPECT_EQ(small.swatchHeight, 28);
    EXPECT_EQ(PaintPaletteProxyLayout(435, 197, 2048, 1556).zoom, 3);
    EXPECT_EQ(PaintPaletteProxyLayout(435, 197, 400, 300).zoom, 0); // does not fit
}

TEST_F(PaintLibraryFiles, StartUpReadsCurrentElseDefault) {
    StrokesInstallLibraryHooks();
    SetCell(0, 11, 0, 0, 0);
    PaintSavePaletteQuiet("default", 0);
    SetCell(0, 0, 0, 0, 0);
    PaintInitPalette();
    EXPECT_EQ(CellRed(0), 11);
    SetCell(0, 22, 0, 0, 0);
    PaletteModified = 1;
    PaintUnInitPalette(); // writes "current"
    EXPECT_EQ(Palette, nullptr);
    PaintInitPalette();
    EXPECT_EQ(CellRed(0), 22);
    EXPECT_EQ(PaletteModified, 0);
}

} // namespace

namespace {

// A fresh installation has no palette directory: the first save makes it, under the
// installation, and leaves nothing at the top of the file system.
TEST_F(PaintLibraryFiles, FirstSaveMakesTheDirectory) {
    std::snprintf(PaletteDirectory, PAINT_DIRECTORY_SIZE, "~/palette");
    PaintSavePaletteQuiet("current", 0);
    EXPECT_TRUE(std::filesystem::exists(home / "palette/current.pal"));
    EXPECT_EQ(PaintLoadPaletteQuiet("current"), 1);
}

} // namespace
