// The LUT editor's engine: the tables at 8 and 12 bits (reference points, monotonic, within one
// level of numpy's evaluation of the same formula, linked and unlinked), guarded values, the
// saved file read back by the LUT reader, refusals (a declined overwrite, names too long,
// malformed files leaving the tables alone), and a 10-bit log file imported through the applied
// LUT; a preview, read or failed, leaves the image page's LUT as it was.
#include "colour/luteditor.h"
#include "colour/luteditorpage.h"
#include "colour/scantest.h"

#include "base/library.h"
#include "base/outsidefiletest.h"
#include "base/testhome.h"
#include "display/graphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "imagefiles/imagemodule.h"
#include "imagefiles/imageops.h"
#include "imageio/imlut.h"
#include "menu/menu.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int W = 64, H = 16;

class LutEditor : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ErrorInit();
        saved_ = {FrameWidth, FrameHeight};
        FrameWidth = W;
        FrameHeight = H;
        ClrSetDepth(GetParam(), W);
        fs::create_directories(home_ / "lut");
        fs::create_directories(home_ / "images");
        std::snprintf(LutDirectory, sizeof LutDirectory, "%s", (home_ / "lut").c_str());
        std::snprintf(LutExtension, sizeof LutExtension, "lut");
        ImageFileType = IM_FILE_CINEON;
        ImportOperation = 0;
        UseInLut = 0;
        IMLutFree(&ImageInLutSet);
        ImageInLutName[0] = '\0';
        LutEditorLink = 1;
        LutEditorChannelShown = 0;
        LutEditorReset();
        LutEditorRaw.clear();
    }
    void TearDown() override {
        IM_Read_LUT(nullptr);
        IMLutFree(&ImageInLutSet);
        UseInLut = 0;
        FrameWidth = saved_[0];
        FrameHeight = saved_[1];
        ClrSetDepth(8, FrameWidth);
    }
    int Lmt() const { return GetParam() == 8 ? 255 : 4095; }
    // A W x H Cineon file whose pixel i of each row holds code ramp[i % n] in red, the code + 1
    // in green and + 2 in blue, written through the image library.
    fs::path CineonRamp(const std::vector<int>& ramp) {
        const fs::path file = home_ / "images/ramp.cin";
        EXPECT_EQ(WriteScan(file.c_str(), W, H,
                            [&](int x, int, int k) {
                                return std::min(1023, ramp[size_t(x) % ramp.size()] + k);
                            }),
                  0);
        return file;
    }
    // The file imported as the image page would: frame-sized samples at the program's depth.
    std::vector<int> Import(const fs::path& file) {
        std::vector<uint8_t> bytes(size_t(W) * H * 3 * (GetParam() == 8 ? 1 : 2));
        IMImageRecord image;
        image.colour = bytes.data();
        image.width = W;
        image.height = H;
        image.channels = IM_CHAN_RGB;
        image.frameBits = GetParam();
        ImageLoadRGB(file.c_str(), &image);
        std::vector<int> v(size_t(W) * H * 3);
        for (size_t i = 0; i < v.size(); i++)
            v[i] = GetParam() == 8 ? bytes[i] : reinterpret_cast<uint16_t*>(bytes.data())[i] >> 4;
        return v;
    }
    TestHome home_;
    std::array<int16_t, 2> saved_{};
};

TEST_P(LutEditor, TablesHitTheReferencePointsRiseAndMatchNumpy) {
    // Linked defaults, then three unlinked channels, one with a soft clip.
    LutEditorBuildTables();
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(LutEditorTables[k][685], Lmt());
        EXPECT_EQ(LutEditorTables[k][95], 0);
        EXPECT_EQ(LutEditorTables[k][0], 0);
        EXPECT_EQ(LutEditorTables[k][1023], Lmt());
    }
    LutEditorLink = 0;
    LutEditorChannelShown = 1;
    LutEditorSetValue(0, 640);  // green's white
    LutEditorSetValue(2, 0.5f); // green's film gamma
    LutEditorChannelShown = 2;
    LutEditorSetValue(1, 120);  // blue's black
    LutEditorSetValue(3, 2.2f); // blue's display gamma
    LutEditorSetValue(4, 20);   // blue's soft clip
    EXPECT_EQ(LutEditorParams[0].white, 685) << "red stays: the channels are not linked";
    EXPECT_EQ(LutEditorTables[1][640], Lmt());
    EXPECT_EQ(LutEditorTables[2][120], 0);
    EXPECT_LT(LutEditorTables[2][685], Lmt()) << "the knee is below white";
    for (int k = 0; k < 3; k++)
        for (int c = 1; c < LUT_EDITOR_ENTRIES; c++)
            ASSERT_GE(LutEditorTables[k][c], LutEditorTables[k][c - 1]) << k << " " << c;

    std::ostringstream script;
    script << "import numpy as np\nlmt=" << Lmt() << "\nc=np.arange(1024.0)\n";
    for (const LutEditorChannel& p : LutEditorParams) {
        script << "w,b,fg,dg,s=" << p.white << "," << p.black << "," << p.filmGamma << ","
               << p.displayGamma << "," << p.softClip / 100 << "\n"
               << "p=0.002/fg*dg/1.7\noff=10**((b-w)*p)\nu=(10**((c-w)*p)-off)/(1-off)\n"
               << "if s>0:\n  k=(u>1-s)&(u<1+s)\n  u=np.where(k,u-(u-1+s)**2/(4*s),u)\n"
               << "  u=np.where(u>=1+s,1,u)\n"
               << "print(' '.join(str(int(v)) for v in np.round(np.clip(u,0,1)*lmt)))\n";
    }
    const fs::path py = home_ / "lut.py";
    testsupport::WriteFile(py, script.str());
    std::string out;
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) != 0)
        GTEST_SKIP() << "numpy is not installed";
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", py.string()}, &out), 0) << out;
    std::istringstream numpy(out);
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < LUT_EDITOR_ENTRIES; c++) {
            int v = -1;
            ASSERT_TRUE(numpy >> v) << "numpy gave too few values";
            ASSERT_LE(std::abs(v - LutEditorTables[k][c]), 1) << k << " " << c;
        }
}

TEST_P(LutEditor, ValuesStayInRangeAndLinkedChannelsMoveTogether) {
    LutEditorSetValue(0, 50); // white below black: kept above it
    EXPECT_EQ(LutEditorParams[0].white, 96);
    LutEditorSetValue(1, 900); // black above white: kept below it
    EXPECT_EQ(LutEditorParams[2].black, 95);
    LutEditorSetValue(2, 0); // a gamma of 0
    LutEditorSetValue(3, -1);
    for (const LutEditorChannel& p : LutEditorParams) {
        EXPECT_GT(p.filmGamma, 0);
        EXPECT_GT(p.displayGamma, 0);
        EXPECT_EQ(p.white, 96) << "linked: all three";
    }
    // Even a record the ranges never make (white on black, gammas of 0) builds a finite table.
    uint16_t table[LUT_EDITOR_ENTRIES];
    LutEditorBuildTable({300, 300, 0, 0, 0}, Lmt(), table);
    for (int c = 1; c < LUT_EDITOR_ENTRIES; c++)
        ASSERT_GE(table[c], table[c - 1]);
    EXPECT_EQ(table[1023], Lmt());
}

TEST_P(LutEditor, SavedFileReadsBackAndRefusalsWriteNothing) {
    LutEditorLink = 0;
    LutEditorChannelShown = 1;
    LutEditorSetValue(0, 700);
    ASSERT_EQ(LutEditorSave("film"), 1);
    const fs::path file = home_ / "lut/film.lut";
    const std::string text = testsupport::ReadFile(file);
    EXPECT_EQ(text.rfind("LUT: 3 1024\n", 0), 0u);
    IMLutSet* set = nullptr;
    int lines = 0;
    ASSERT_EQ(IMLutGet(file.c_str(), &set, &lines), IMLUT_OK);
    ASSERT_EQ(set->channels, 3);
    ASSERT_EQ(set->entries, LUT_EDITOR_ENTRIES);
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < LUT_EDITOR_ENTRIES; c++)
            ASSERT_EQ(set->tables[k][c], LutEditorTables[k][c]) << k << " " << c;
    IMLutFree(&set);

    // An existing file is replaced only when the operator confirms; nobody confirms here, so
    // neither Save nor Apply writes it, and Apply leaves the Images page's LUT alone.
    LutEditorSetValue(0, 650);
    EXPECT_EQ(LutEditorSave("film"), 0);
    EXPECT_EQ(LutEditorApply("film"), 0);
    EXPECT_EQ(testsupport::ReadFile(file), text);
    EXPECT_EQ(UseInLut, 0);
    EXPECT_EQ(ImageInLutSet, nullptr);
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(home_.path()))
            names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> listed = files();
    // Names too long for a path, each part with its own number: nothing written, nothing applied.
    const std::string longPart(1100, 'x');
    const struct {
        std::string name;
        int error;
    } tooLong[] = {{longPart + ":film", 370},
                   {longPart + "/film", 371},
                   {longPart, 372},
                   {"film." + std::string(25, 'e'), 373}};
    for (const auto& t : tooLong) {
        SCOPED_TRACE(t.error);
        EXPECT_EQ(Raised([&] { LutEditorSave(t.name.c_str()); }), t.error);
        EXPECT_EQ(Raised([&] { LutEditorApply(t.name.c_str()); }), t.error);
        EXPECT_EQ(files(), listed);
        EXPECT_EQ(UseInLut, 0);
    }

    // Loaded back, the tables are the file's; malformed files leave them alone.
    LutEditorReset();
    LutEditorLoad("film");
    EXPECT_EQ(LutEditorLoaded, 1);
    EXPECT_EQ(LutEditorTables[1][700], Lmt());
    EXPECT_LT(LutEditorTables[1][690], Lmt()) << "green's own white, 700";
    EXPECT_EQ(LutEditorTables[0][690], Lmt());
    uint16_t before[3][LUT_EDITOR_ENTRIES];
    std::memcpy(before, LutEditorTables, sizeof before);
    testsupport::WriteFile(home_ / "lut/syntax.lut", "LUTS: three\n1\n2\n");
    testsupport::WriteFile(home_ / "lut/short.lut", "LUT: 3 1024\n1\n2\n");
    testsupport::WriteFile(home_ / "lut/two.lut", "LUT: 2 4\n1\n2\n3\n4\n1\n2\n3\n4\n");
    struct {
        const char* name;
        int error;
    } bad[] = {{"syntax", 652}, {"short", 650}, {"two", 653}};
    for (auto& b : bad) {
        EXPECT_EQ(Raised([&] { LutEditorLoad(b.name); }), b.error) << b.name;
        EXPECT_EQ(std::memcmp(before, LutEditorTables, sizeof before), 0) << b.name;
    }
    EXPECT_NE(Raised([] { LutEditorLoad("missing"); }), -1);
    EXPECT_EQ(std::memcmp(before, LutEditorTables, sizeof before), 0);
    // A bare 256-entry list serves all three channels, spread over the codes.
    std::string list;
    for (int i = 0; i < 256; i++)
        list += std::to_string(i * Lmt() / 255) + "\n";
    testsupport::WriteFile(home_ / "lut/ramp.lut", list);
    LutEditorLoad("ramp");
    EXPECT_EQ(LutEditorTables[2][1023], Lmt());
    EXPECT_EQ(LutEditorTables[0][512], LutEditorTables[0][515]);
}

// The editor's Load row: a name that is no plain file is refused at once with error 365 naming
// it, and the tables stay as they were.
TEST_P(LutEditor, LoadRefusesNamesThatAreNoFilesAtOnceAndKeepsTheTables) {
    LibraryFileRecord* load = OutsidePageRecord(LutEditorMenuFunctions, "LutEditorLoad");
    ASSERT_NE(load, nullptr);
    uint16_t before[3][LUT_EDITOR_ENTRIES];
    std::memcpy(before, LutEditorTables, sizeof before);
    std::map<std::string, int> raised; // by the kind's name
    OutsideExpectRefused(home_ / "outside", "lut", [&](const std::string& path) {
        try {
            load->handler(path.c_str());
        } catch (const ErrorJump& j) {
            raised[fs::path(path).stem().string()] = j.number;
            throw;
        }
    });
    for (const char* kind : {"device", "fifo", "folder", "sparse"})
        EXPECT_EQ(raised[kind], 365) << kind;
    EXPECT_EQ(std::memcmp(before, LutEditorTables, sizeof before), 0);
}

TEST_P(LutEditor, AppliedLutImportsTheTableAndPreviewsLeaveTheImagePageAlone) {
    const std::vector<int> ramp = {0, 95, 200, 400, 600, 685, 800, 1020};
    const fs::path file = CineonRamp(ramp);
    LutEditorChannelShown = 0;
    LutEditorSetValue(3, 1.5f);
    ASSERT_EQ(LutEditorApply("scan"), 1);
    EXPECT_EQ(UseInLut, 1);
    EXPECT_STREQ(ImageInLutName, "scan");
    ASSERT_NE(ImageInLutSet, nullptr);
    std::vector<int> got = Import(file);
    for (int x = 0; x < W; x++)
        for (int k = 0; k < 3; k++) {
            const int code = std::min(1023, ramp[size_t(x) % ramp.size()] + k);
            ASSERT_EQ(got[size_t(x) * 3 + k], LutEditorTables[k][code]) << x << " " << k;
        }
    EXPECT_EQ(got[5 * 3], Lmt()) << "code 685";
    EXPECT_EQ(got[1 * 3], 0) << "code 95";

    // A preview reads the raw codes without the input LUT, then leaves the page's LUT in force.
    IMLutSet* inUse = ImageInLutSet;
    LutEditorSetValue(0, 600); // the editor moves on; the applied file stays
    LutEditorReadPreview(file.c_str());
    ASSERT_EQ(LutEditorRaw.size(), size_t(W) * H * 3);
    for (int x = 0; x < W; x++)
        ASSERT_EQ(LutEditorRaw[size_t(x) * 3] >> 6, ramp[size_t(x) % ramp.size()]) << x;
    std::vector<uint8_t> shown(size_t(W) * H * 3 * (GetParam() == 8 ? 1 : 2));
    LutEditorShowPreview(shown.data());
    for (int x = 0; x < W; x++) {
        const int v = GetParam() == 8 ? shown[size_t(x) * 3]
                                      : reinterpret_cast<uint16_t*>(shown.data())[x * 3] >> 4;
        ASSERT_EQ(v, LutEditorTables[0][ramp[size_t(x) % ramp.size()]]) << x;
    }
    EXPECT_EQ(ImageInLutSet, inUse);
    EXPECT_EQ(UseInLut, 1);
    EXPECT_EQ(Import(file), got) << "the next import still goes through the applied LUT";
    // A preview that fails: the image page's error, and still its LUT.
    testsupport::WriteFile(home_ / "images/broken.cin", "not a scan");
    EXPECT_NE(Raised([&] { LutEditorReadPreview((home_ / "images/broken.cin").c_str()); }), -1);
    EXPECT_NE(Raised([&] { LutEditorReadPreview((home_ / "images/none.cin").c_str()); }), -1);
    EXPECT_EQ(ImageInLutSet, inUse);
    EXPECT_EQ(UseInLut, 1);
    EXPECT_EQ(Import(file), got);
    // With the LUT not in use, a preview leaves it unused.
    UseInLut = 0;
    UseInLutSet();
    const std::vector<int> plain = Import(file);
    LutEditorReadPreview(file.c_str());
    EXPECT_EQ(UseInLut, 0);
    EXPECT_EQ(Import(file), plain);
}

TEST_P(LutEditor, SamplingAveragesTheCodesInsideTheBox) {
    const fs::path file = CineonRamp({100, 300});
    LutEditorReadPreview(file.c_str());
    double codes[3];
    ASSERT_EQ(LutEditorAverageCodes(0, 0, 3, 5, codes), 1); // columns 100, 300, 100, 300
    EXPECT_DOUBLE_EQ(codes[0], 200);
    EXPECT_DOUBLE_EQ(codes[2], 202);
    ASSERT_EQ(LutEditorAverageCodes(2, 0, 2, 0, codes), 1);
    EXPECT_DOUBLE_EQ(codes[1], 101);
    EXPECT_EQ(LutEditorAverageCodes(W, 0, W + 5, 3, codes), 0) << "outside the picture";
    // Unlinked, each channel its own black; linked, all the mean.
    LutEditorLink = 0;
    LutEditorSample(0, 2, 0, 2, 3);
    EXPECT_EQ(LutEditorParams[0].black, 100);
    EXPECT_EQ(LutEditorParams[2].black, 102);
    EXPECT_EQ(LutEditorTables[1][101], 0);
    LutEditorLink = 1;
    LutEditorSample(1, 1, 0, 1, 3);
    for (const LutEditorChannel& p : LutEditorParams)
        EXPECT_EQ(p.white, 301);
    EXPECT_EQ(LutEditorTables[0][301], Lmt());
}

// The sample rows' pen: each read answers the next step of the script, and lifted at its last
// position once the script is used up. The lasso's stand-in traces as the keyer's box does: from
// the press to where the pen lifts, both corners mapped through the preview's fit and rounded.
struct PenStep {
    int pressed, x, y;
};
std::vector<PenStep> Script;
size_t ScriptNext = 0;
int ScriptKeys = 0;
int ScriptRead(int* x, int* y) {
    const PenStep& s = Script[std::min(ScriptNext, Script.size() - 1)];
    const int pressed = ScriptNext < Script.size() ? s.pressed : 0;
    ScriptNext++;
    *x = s.x;
    *y = s.y;
    return pressed;
}
int ScriptKeyStatus() {
    return ScriptKeys;
}
int LassoStandIn(float box[4]) {
    // It starts where the page took the press: the pen has not moved since.
    if (ScriptNext == 0 || !Script[ScriptNext - 1].pressed) return 0;
    const int x = Script[ScriptNext - 1].x, y = Script[ScriptNext - 1].y;
    int ex = x, ey = y;
    while (ScriptRead(&ex, &ey) > 0) {
    }
    float ax, ay, bx, by;
    LutEditorPreviewToFrame(float(x), float(y), &ax, &ay);
    LutEditorPreviewToFrame(float(ex), float(ey), &bx, &by);
    box[0] = std::round(std::min(ax, bx)), box[1] = std::round(std::min(ay, by));
    box[2] = std::round(std::max(ax, bx)), box[3] = std::round(std::max(ay, by));
    return 1;
}

// The page's sampling over the preview item (here twice the frame's size, from (100, 50): frame
// pixel (i, j) covers window x 100 + 2i ... 101 + 2i, y 50 + 2j ... 51 + 2j). Every script starts
// with the press still on the row's button, away from the preview, which must lift before the
// press that samples is taken; red holds 100 on even columns and 300 on odd ones, green + 1.
TEST_P(LutEditor, TheLassoBoxOverThePreviewSamplesThoseCodes) {
    const fs::path file = CineonRamp({100, 300});
    LutEditorReadPreview(file.c_str());
    struct Case {
        const char* what;
        int white, control;
        bool lasso;
        std::vector<PenStep> pen; // after the button's press and its release
        int taken;
        float red, green; // the sampled value of each channel (unchanged: the default)
    };
    const Case cases[] = {
        {"Control-drag over columns 2 and 3, rows 0 to 3",
         1,
         1,
         true,
         {{1, 107, 57}, {1, 105, 53}, {1, 104, 50}},
         1,
         200,
         201},
        {"Control-drag over column 2 alone, into black",
         0,
         1,
         true,
         {{1, 104, 50}, {1, 105, 57}},
         1,
         100,
         101},
        {"a tap: the one pixel under it", 1, 0, true, {{1, 107, 57}}, 1, 300, 301},
        {"a tap on the picture's last pixel", 1, 0, true, {{1, 227, 81}}, 1, 300, 301},
        {"a tap just right of the picture", 1, 0, true, {{1, 228, 81}}, 0, 685, 685},
        {"Control-press off the preview", 1, 1, true, {{1, 90, 60}, {1, 120, 60}}, 0, 685, 685},
        {"Control-drag without the lasso", 1, 1, false, {{1, 107, 57}, {1, 104, 50}}, 0, 685, 685},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LutEditorReset();
        LutEditorLink = 0;
        Script = {{1, 680, 410}, {1, 680, 410}, {0, 680, 410}, {0, 680, 410}};
        Script.insert(Script.end(), c.pen.begin(), c.pen.end());
        ScriptNext = 0;
        ScriptKeys = c.control;
        LutEditorPen = {ScriptRead, ScriptKeyStatus};
        LutEditorLasso.drag = c.lasso ? LassoStandIn : nullptr;
        EXPECT_EQ(LutEditorSampleOn(c.white, 100, 50, 2 * W, 2 * H), c.taken);
        EXPECT_GE(ScriptNext, Script.size()) << "the loop ends with the pen lifted";
        const int which = c.white ? 0 : 1;
        const float unchanged = c.white ? 685 : 95;
        LutEditorChannelShown = 0;
        EXPECT_EQ(LutEditorGetValue(which), c.taken ? c.red : unchanged);
        LutEditorChannelShown = 1;
        EXPECT_EQ(LutEditorGetValue(which), c.taken ? c.green : unchanged);
        LutEditorChannelShown = 0;
    }
    // The fit maps back to the window where it came from.
    float fx, fy, wx, wy;
    LutEditorPreviewToFrame(131, 77, &fx, &fy);
    LutEditorPreviewToWindow(fx, fy, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 131);
    EXPECT_FLOAT_EQ(wy, 77);
    LutEditorPenDefaults();
    LutEditorLasso.drag = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Depths, LutEditor, testing::Values(8, 12),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::to_string(i.param) + "bit";
                         });

} // namespace
