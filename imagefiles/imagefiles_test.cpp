// The image module over a real file-backed framestore: numbered names and operator patterns,
// the size-adaptation rectangles, the configuration lines, sequences made by ImageMagick
// imported (centred, fitted, cropped, stretched) and exported back, the 12-bit layout through
// 10-bit Cineon and 16-bit TIFF files, removal, and the bad inputs that must leave the frames
// imported so far and nothing half made.
#include "imagefiles/imagemenus.h"
#include "imagefiles/imagemodule.h"
#include "imagefiles/imageops.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefiletest.h"
#include "base/programflags.h"
#include "base/testhome.h"
#include "display/graphics.h"
#include "edit/keypad.h"
#include "files/librarybrowse.h"
#include "frame/colordepth.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipinit.h"
#include "menu/menu.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::RunProgram;

bool PlentyOfMemory(MemoryStats* s) {
    s->physical = 8192;
    s->availReal = 6000;
    s->free = 5000;
    s->procSize = 200;
    s->resident = 100;
    return true;
}

std::string Convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(RunProgram(argv, &out), 0) << out;
    return out;
}

// Pixels that differ by more than fuzz percent (0: any difference).
long Differing(const fs::path& a, const fs::path& b, int fuzz = 0) {
    std::string out;
    RunProgram({"/usr/bin/compare", "-metric", "AE", "-fuzz", std::to_string(fuzz) + "%",
                a.string(), b.string(), "null:"},
               &out);
    return std::atol(out.c_str());
}

// ---- Names, patterns, rectangles and configuration (no framestore) -----------------------------

TEST(ImageNames, NumberedNamesGiveTheirPatternNumberAndPrefix) {
    struct {
        const char* name;
        const char* ext;
        const char* pattern;
        int first, prefix;
    } cases[] = {
        {"shot_0012", "sgi", "shot_%04d.sgi", 12, 5},
        {"frame9", "sgi", "frame%d.sgi", 9, 5},
        {"frame009", "tif", "frame%03d.tif", 9, 5},
        {"clip0", "", "clip%d", 0, 4},              // a single 0 is not padded
        {"a12b", "pic", "a%db.pic", 12, 1},         // the text after the number stays
        {"100%_07", "sgi", "100%%_%02d.sgi", 7, 5}, // a "%" of the name stays literal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageNumberedName n;
        ASSERT_TRUE(ImageParseNumberedName(c.name, c.ext, &n));
        EXPECT_STREQ(n.pattern, c.pattern);
        EXPECT_EQ(n.first, c.first);
        EXPECT_EQ(n.prefix, c.prefix);
        EXPECT_EQ(ImagePatternCheck(n.pattern), 0);
    }
    ImageNumberedName n;
    EXPECT_FALSE(ImageParseNumberedName("nodigits", "sgi", &n));
    EXPECT_EQ(Raised([&] { ImageParseNumberedNameOrError("nodigits", "sgi", &n); }), 541);

    EXPECT_TRUE(ImageNamesContinue("a12b", "a13b"));
    EXPECT_FALSE(ImageNamesContinue("a12b", "a14b"));
    EXPECT_FALSE(ImageNamesContinue("a12b", "a13c"));
    EXPECT_FALSE(ImageNamesContinue("a12b", "b13b"));
}

TEST(ImageNames, OperatorPatternsTakeExactlyOneIntegerConversion) {
    struct {
        const char* pattern;
        int verdict; // 0 usable, 1 no conversion, 2 refused
    } cases[] = {
        {"shot.%04d", 0}, {"%d", 0},    {"take_%-3i_x", 0}, {"50%%_%03u", 0},   {"shot", 1},
        {"100%%", 1},     {"%d_%d", 2}, {"%s", 2},          {"%n%d", 2},        {"%04d%", 2},
        {"%5$d", 2},      {"%.3d", 2},  {"%ld", 2},         {"%999999999d", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(ImagePatternCheck(c.pattern), c.verdict);
    }
    char out[64];
    ImagePatternFill("50%%_%03u", 7, out, sizeof out);
    EXPECT_STREQ(out, "50%_007");
}

TEST(ImageNames, CompressedNamesEndInDotZ) {
    EXPECT_TRUE(ImageIsCompressed("a.sgi.Z"));
    EXPECT_TRUE(ImageIsCompressed("a.z"));
    EXPECT_FALSE(ImageIsCompressed(".Z"));
    EXPECT_FALSE(ImageIsCompressed("a.Z.sgi"));
}

TEST(ImageRects, FitFillAndStretchOfTheFrame) {
    const int16_t w = FrameWidth, h = FrameHeight;
    const int op = ImportOperation;
    FrameWidth = 720;
    FrameHeight = 576;
    IMRect s{}, d{};
    ImportOperation = 1;
    EXPECT_FLOAT_EQ(imageResizeRects(1000, 500, &s, &d), 0.72f);
    EXPECT_EQ((std::vector<int>{s.x, s.y, s.width, s.height}), (std::vector<int>{0, 0, 1000, 500}));
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}),
              (std::vector<int>{0, 108, 720, 360}));
    ImportOperation = 2;
    EXPECT_FLOAT_EQ(imageResizeRects(1000, 500, &s, &d), 1.152f);
    EXPECT_EQ((std::vector<int>{s.x, s.y, s.width, s.height}),
              (std::vector<int>{187, 0, 625, 500}));
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}), (std::vector<int>{0, 0, 720, 576}));
    ImportOperation = 3;
    EXPECT_EQ(imageResizeRects(720, 576, &s, &d), 1.0f);
    EXPECT_NE(imageResizeRects(720, 486, &s, &d), 1.0f);
    EXPECT_NE(imageResizeRects(700, 576, &s, &d), 1.0f);
    ImportOperation = op;
    FrameWidth = w;
    FrameHeight = h;
}

TEST(ImageConfigLines, FormatNamesSetExtensionsAndOnlyWholeWordsAreClaimed) {
    TestHome home;
    char saved[IMAGE_EXT_SIZE];
    std::snprintf(saved, sizeof saved, "%s", IM_TypeExt(IM_FILE_TIFF));
    ErrorInit();
    EXPECT_EQ(ImageConfig("Tiff, \"tiff\""), 1);
    EXPECT_STREQ(IM_TypeExt(IM_FILE_TIFF), "tiff");
    EXPECT_EQ(ImageConfig("Tiffany \"x\""), 0);
    EXPECT_STREQ(IM_TypeExt(IM_FILE_TIFF), "tiff");
    EXPECT_EQ(ImageConfig("image \"/pictures\""), 1);
    EXPECT_STREQ(ImageDirectory, "/pictures");
    EXPECT_EQ(ImageConfig("ImageInLut \"film\""), 1);
    EXPECT_STREQ(ImageInLutName, "film");
    std::snprintf(IM_TypeExt(IM_FILE_TIFF), IMAGE_EXT_SIZE, "%s", saved);
    ImageDirectory[0] = ImageInLutName[0] = '\0';
}

TEST(ImageLuts, EmptyNameGivesNoSetMissingFileAnErrorTitlesAreCut) {
    TestHome home;
    ErrorInit();
    ImageInLutName[0] = ImageOutLutName[0] = '\0';
    ImageInit();
    EXPECT_EQ(ImageInLutSet, nullptr);
    EXPECT_EQ(UseInLut, 0);
    EXPECT_NE(Raised([] { ImageInLUTLoad("missing"); }), -1);
    fs::create_directories(home / "lut");
    std::string lut;
    for (int i = 0; i < 256; ++i)
        lut += std::to_string(255 - i) + "\n";
    testsupport::WriteFile(home / "lut/negative.lut", lut);
    std::snprintf(ImageInLutName, sizeof ImageInLutName, " negative ");
    ImageInit();
    EXPECT_NE(ImageInLutSet, nullptr);
    EXPECT_EQ(UseInLut, 1);
    EXPECT_STREQ(ImageInLutName, "negative");
    testsupport::WriteFile(home / "lut/bad.lut", "LUT: 3 256\n1 2 x\n");
    const int bad = Raised([] { ImageInLUTLoad("bad"); });
    EXPECT_TRUE(bad >= 650 && bad <= 653) << bad;
    EXPECT_NE(ImageInLutSet, nullptr); // the set in use stays
    // A configured LUT directory and extension are where the page looks (relative to the
    // installation); the default place no longer answers.
    fs::create_directories(home / "luts/film");
    testsupport::WriteFile(home / "luts/film/print.cube1d", lut);
    std::snprintf(LutDirectory, sizeof LutDirectory, "luts/film");
    std::snprintf(LutExtension, sizeof LutExtension, "cube1d");
    EXPECT_EQ(Raised([] { ImageInLUTLoad("print"); }), -1);
    EXPECT_NE(ImageInLutSet, nullptr);
    EXPECT_STREQ(ImageInLutName, "print");
    EXPECT_NE(Raised([] { ImageInLUTLoad("negative"); }), -1);
    std::snprintf(LutDirectory, sizeof LutDirectory, "lut");
    std::snprintf(LutExtension, sizeof LutExtension, "lut");
    char title[16];
    ImageLutTitleOf("a_very_long_lut_name", title);
    EXPECT_STREQ(title, "a_very_lon...");
    ImageLutTitleOf("thirteen_char", title);
    EXPECT_STREQ(title, "thirteen_char");
    ImageUnInit();
    ImageInLutName[0] = '\0';
}

// The page's LUT rows name files from anywhere: a name that is no plain file is refused at once
// with error 365 naming it, through both rows, and the LUT in use stays.
TEST(ImageLuts, NamesThatAreNoFilesAreRefusedAtOnceThroughBothLutRows) {
    TestHome home;
    ErrorInit();
    fs::create_directories(home / "lut");
    std::string lut;
    for (int i = 0; i < 256; ++i)
        lut += std::to_string(255 - i) + "\n";
    testsupport::WriteFile(home / "lut/negative.lut", lut);
    ImageInLUTLoad("negative");
    const IMLutSet* kept = ImageInLutSet;
    ASSERT_NE(kept, nullptr);
    for (const char* row : {"ImportLutName", "ExportLutName"}) {
        SCOPED_TRACE(row);
        LibraryFileRecord* record = OutsidePageRecord(ImageMenuFunctions, row);
        ASSERT_NE(record, nullptr);
        std::map<std::string, int> raised; // by the kind's name
        OutsideExpectRefused(home / "outside" / row, "lut", [&](const std::string& path) {
            try {
                record->handler(path.c_str());
            } catch (const ErrorJump& j) {
                raised[fs::path(path).stem().string()] = j.number;
                throw;
            }
        });
        for (const char* kind : {"device", "fifo", "folder", "sparse"})
            EXPECT_EQ(raised[kind], 365) << kind;
    }
    EXPECT_EQ(ImageInLutSet, kept);
    ImageUnInit();
    ImageInLutName[0] = ImageOutLutName[0] = '\0';
}

// Every number of the page opens the keypad on a whole record of its own (value, range, step,
// as the menu engine hands it over): typed values far out either side are held to the range,
// and nothing beside the value is read or written.
TEST(ImageNumbers, EveryNumberOfThePageIsEditedWithinItsOwnRange) {
    TestHome home;
    ErrorInit();
    MessageInit();
    MenuDevice.penRead = [] { return 0; };
    const struct {
        const char* item;
        int minimum, maximum;
    } cases[] = {
        {"PanStartX", -32767, 32767}, {"PanStartY", -32767, 32767}, {"SequenceStart", 0, 9999999},
        {"SequenceStop", 0, 9999999}, {"SequenceStep", 1, 9999999},
    };
    size_t numbers = 0;
    for (MenuFunctionRecord* f = ImageMenuFunctions; f->type != MENU_TYPE_END; ++f)
        if (f->type == MENU_TYPE_INT && (f->flags & MENU_FN_EDIT)) ++numbers;
    EXPECT_EQ(numbers, std::size(cases)) << "a number of the page without its range here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        MenuFunctionRecord* f = ImageMenuFunctions;
        while (f->type != MENU_TYPE_END && std::strcmp(f->name, c.item) != 0)
            ++f;
        ASSERT_EQ(f->type, MENU_TYPE_INT);
        auto* record = static_cast<NumericRecord*>(f->value);
        const NumericRecord before = *record;
        for (const char* typed : {"-99999999\r", "99999999\r"}) {
            int32_t active = 0;
            NumericInit(f->value, f->type, &active, nullptr, reinterpret_cast<void*>(f->postAction),
                        0);
            EXPECT_EQ(NumericMin, float(c.minimum));
            EXPECT_EQ(NumericMax, float(c.maximum));
            EXPECT_EQ(NumericIncrement, 1.0f);
            for (const char* k = typed; *k; ++k)
                NumericInput(*k);
            EXPECT_EQ(record->value, typed[0] == '-' ? c.minimum : c.maximum) << typed;
            EXPECT_EQ(active, 0);
        }
        EXPECT_EQ(record->minimum, before.minimum);
        EXPECT_EQ(record->maximum, before.maximum);
        *record = before;
    }
    MenuDevice.penRead = nullptr;
}

// ---- Import and export over a framestore ----------------------------------------------------

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ZINTH_RUN_DIR", (home_ / "run").c_str(), 1);
        setenv("TMPDIR", (home_ / "tmp").c_str(), 1);
        fs::create_directories(home_ / "tmp");
        ErrorInit();
        MessageInit();
        std::snprintf(FrameStoreName, sizeof FrameStoreName, "~/framestore.vol");
        std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "Main");
        std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "~/clips");
        FrameStoreSizeMb = 200;
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        FramesConfirm = [] { return 1; };
        MemoryStatsSource = PlentyOfMemory;
        testing::internal::CaptureStdout();
        FramesInit();
        MemoryInit();
        testing::internal::GetCapturedStdout();
        ClrSetDepth(8, FrameWidth);
        IP_Init(IP_Buffer, IP_AcbufBuffer, FrameWidth, FrameHeight, int32_t(FramePixelSize), 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ReelInit();
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        fs::create_directories(home_ / "images");
        std::snprintf(ImageDirectory, sizeof ImageDirectory, "%s", (home_ / "images").c_str());
        ImageFileType = IM_FILE_SGI;
        std::snprintf(ImageExtension, sizeof ImageExtension, "sgi");
        std::snprintf(ImageSequenceName, sizeof ImageSequenceName, "Auto");
        ImportOperation = 0;
        ImageResizeFilter = 1;
        ImageImportMode = 1;
        ImageExportMode = 1;
        ImageAlpha = ImageStepMode = ImageSaveSelectMode = 0;
        LibraryHooks.confirm = [] { return 1; };
        LibraryHooks.confirmOnly = [] { return 1; };
    }
    void TearDown() override {
        ReelInit();
        freeFrameIdMap();
        MemoryResetForTests();
        FramesUnInit();
        FrameStorePartition = -1;
        VolumeInitFlag = PartitionInitFlag = 0;
        MemoryStatsSource = nullptr;
        FramesConfirm = FramesConfirmKey;
        LibraryHooks.confirm = nullptr;
        LibraryHooks.confirmOnly = nullptr;
        ImageDirectory[0] = '\0';
        ImagePenPressed = nullptr;
        unsetenv("ZINTH_RUN_DIR");
        unsetenv("TMPDIR");
    }
    // shot_0001 ... shot_<n> in the image directory, each a different picture of w x h.
    void MakeSequence(int n, int w, int h, const std::string& name = "shot_",
                      const std::string& ext = "sgi") {
        // One plasma (the slow part: about a second a frame of PAL size), the other frames that
        // picture rolled by a few rows and columns more each: every frame of its own, each with
        // the plasma's detail.
        std::string first;
        for (int i = 1; i <= n; ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "%s%04d.%s", name.c_str(), i, ext.c_str());
            const std::string path = (images() / file).string();
            if (i == 1) {
                Convert({"-size", std::to_string(w) + "x" + std::to_string(h), "-seed", "1",
                         "plasma:", "-depth", "8", "-type", "TrueColor", path});
                first = path;
            } else {
                const std::string roll =
                    "+" + std::to_string((i - 1) * 37 % w) + "+" + std::to_string((i - 1) * 23 % h);
                Convert({first, "-roll", roll, "-depth", "8", "-type", "TrueColor", path});
            }
        }
    }
    fs::path images() const { return home_ / "images"; }
    void ExportFrontClip(const char* name) {
        ASSERT_GE(ImageLastImport.colour, 0);
        ASSERT_TRUE(RoleSet(ROLE_FRONT, ImageLastImport.reel, ImageLastImport.colour, 0));
        ImageExport(name);
    }
    ClipRecord* Imported() const {
        return ImageLastImport.colour >= 0
                   ? Clip[ImageLastImport.reel][size_t(ImageLastImport.colour)]
                   : nullptr;
    }
    int ClipsOnReel() const {
        return int(Clip[ImageLastImport.reel >= 0 ? ImageLastImport.reel : 0].size());
    }

    TestHome home_;
};

TEST_F(ImageFiles, SequenceCentredAtFrameSizeRoundTripsExactly) {
    MakeSequence(10, 720, 576);
    ImageImport("shot_0001");
    ClipRecord* clip = Imported();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames, 10);
    EXPECT_STREQ(clip->name, "shot");
    ExportFrontClip("back");
    // The result on the message line, as every process tells its own.
    EXPECT_EQ(std::string(MessageBuffer),
              "IMAGE : 10 frames of clip shot exported as back.%04d.sgi in ~/images");
    for (int i = 1; i <= 10; ++i) {
        char a[64], b[64];
        std::snprintf(a, sizeof a, "shot_%04d.sgi", i);
        std::snprintf(b, sizeof b, "back.%04d.sgi", i);
        ASSERT_TRUE(fs::exists(images() / b)) << b;
        EXPECT_EQ(Differing(images() / a, images() / b), 0) << b;
    }
    EXPECT_FALSE(fs::exists(images() / "back.0011.sgi"));
}

// A sequence's clip is named by what comes before the numbers, without the separator that
// stands before them (a name taken gets a number of its own), and the import tells its result
// on the message line and to the message log, one frame as "1 frame".
TEST_F(ImageFiles, ASequencesClipDropsTheSeparatorBeforeItsNumberAndItsResultIsTold) {
    struct Case {
        const char* prefix;
        int frames;
        const char* name;
    } cases[] = {
        {"walk.", 2, "walk"},  {"shot_", 1, "shot"},  {"take-", 3, "take"},
        {"plain", 2, "plain"}, {"walk.", 2, "walk2"}, // imported again: the name is taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        MakeSequence(c.frames, 72, 58, c.prefix);
        ImageImport((std::string(c.prefix) + "0001").c_str());
        ASSERT_NE(Imported(), nullptr);
        EXPECT_EQ(Imported()->Frames, c.frames);
        EXPECT_STREQ(Imported()->name, c.name);
        const std::string told = "IMAGE : " + std::to_string(c.frames) +
                                 (c.frames == 1 ? " frame" : " frames") + " imported into clip " +
                                 c.name + " on reel 1";
        EXPECT_EQ(std::string(MessageBuffer), told);
        char pending[MESSAGE_BUFFER_SIZE];
        EXPECT_TRUE(MessagePending(pending, sizeof pending, nullptr));
        EXPECT_EQ(std::string(pending), told);
    }
}

// Typed names reach other folders: an absolute path is taken as it is, a relative one from the
// folder the browser shows, and the sequence is read from the folder of the file named.
TEST_F(ImageFiles, TypedPathsReachOtherFoldersAndSequencesAreReadThere) {
    const fs::path outside = home_ / "outside";
    fs::create_directories(outside / "big");
    MakeSequence(3, 720, 576, "f_");
    for (const char* name : {"f_0001.sgi", "f_0002.sgi", "f_0003.sgi"})
        fs::rename(images() / name, outside / name);
    MakeSequence(2, 720, 576, "big_");
    for (const char* name : {"big_0001.sgi", "big_0002.sgi"})
        fs::rename(images() / name, outside / "big" / name);

    ImageImport((outside / "f_0001").c_str());
    ASSERT_NE(Imported(), nullptr);
    EXPECT_EQ(Imported()->Frames, 3);
    EXPECT_STREQ(Imported()->name, "f");

    std::snprintf(ImageDirectory, sizeof ImageDirectory, "%s", outside.c_str());
    ImageImport("big/big_0001");
    ASSERT_NE(Imported(), nullptr);
    EXPECT_EQ(Imported()->Frames, 2);
    EXPECT_STREQ(Imported()->name, "big");

    // A missing folder, and ".." on the way: the file looked for is named.
    EXPECT_EQ(Raised([&] { ImageImport((outside / "nowhere/f_0001").c_str()); }), 543);
    ImageImport("big/../f_0002");
    EXPECT_EQ(Imported()->Frames, 2);
}

TEST_F(ImageFiles, FitCropAndStretchAgreeWithImageMagick) {
    struct {
        int op, w, h;
        std::vector<std::string> peer; // ImageMagick's own version of the frame
        int fuzz;                      // 0: exact (no resampling)
        double share;                  // pixels allowed to differ beyond the fuzz
    } cases[] = {
        // 720 x 1152 filled and cropped: scale 1, the middle 576 rows exactly.
        {2, 720, 1152, {"-gravity", "center", "-crop", "720x576+0+0", "+repage"}, 0, 0},
        // 1440 x 576 fitted: halved to 720 x 288 between black bars.
        {1,
         1440,
         576,
         {"-filter", "Triangle", "-resize", "720x288!", "-background", "black", "-gravity",
          "center", "-extent", "720x576"},
         6,
         0.01},
        // 360 x 288 stretched to the whole frame.
        {3, 360, 288, {"-filter", "Triangle", "-resize", "720x576!"}, 6, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        for (const auto& f : fs::directory_iterator(images()))
            fs::remove(f.path());
        MakeSequence(3, c.w, c.h);
        ImportOperation = c.op;
        ImageImport("shot_0001");
        ASSERT_NE(Imported(), nullptr);
        EXPECT_EQ(Imported()->Frames, 3);
        ExportFrontClip("back");
        for (int i = 1; i <= 3; ++i) {
            char a[64], b[64];
            std::snprintf(a, sizeof a, "shot_%04d.sgi", i);
            std::snprintf(b, sizeof b, "back.%04d.sgi", i);
            std::vector<std::string> args = {(images() / a).string()};
            args.insert(args.end(), c.peer.begin(), c.peer.end());
            args.push_back((images() / "peer.png").string());
            Convert(args);
            EXPECT_LE(Differing(images() / "peer.png", images() / b, c.fuzz),
                      long(c.share * 720 * 576))
                << b;
        }
    }
}

TEST_F(ImageFiles, AlphaGoesIntoASecondClipInvertedOnRequest) {
    Convert({"-size", "720x576", "gradient:white-black", "-alpha", "copy", "-type",
             "TrueColorAlpha", (images() / "key_0001.sgi").string()});
    ImageAlpha = 1;
    ImageAlphaInvert = 1;
    ImageImportMode = 0;
    ImageImport("key_0001");
    ImageAlphaInvert = 0;
    ASSERT_GE(ImageLastImport.alpha, 0);
    ClipRecord* alpha = Clip[ImageLastImport.reel][size_t(ImageLastImport.alpha)];
    EXPECT_STREQ(alpha->name, "key_0001_alpha");
    ASSERT_EQ(alpha->Frames, 1);
    std::vector<uint8_t> frame(FramePageSize); // a frame read fills whole disk blocks
    ReadFrame(alpha->table[0].No, frame.data());
    // Rows run bottom up: the file's top row (opaque white) is the last row, inverted to 0.
    const size_t top = (size_t(FrameHeight) - 1) * FrameWidth * 3;
    EXPECT_EQ(frame[top], 0);
    EXPECT_EQ(frame[top + 1], 0);
    EXPECT_EQ(frame[0], 255);
}

TEST_F(ImageFiles, TwelveBitSamplesKeepTheirTopTwelveBitsThroughCineonAndTiff) {
    ClrSetDepth(12, 0);
    const int w = 64, h = 48;
    std::vector<uint16_t> colour(size_t(w) * h * 3), alpha(colour.size());
    struct {
        int type;
        const char* ext;
        std::vector<std::string> make;
        int bits;
    } cases[] = {
        {IM_FILE_CINEON, "cin", {"-depth", "10"}, 10},
        {IM_FILE_TIFF, "tif", {"-depth", "16", "-compress", "None"}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        const fs::path in = images() / (std::string("deep.") + c.ext);
        const fs::path out = images() / (std::string("back.") + c.ext);
        std::vector<std::string> args = {"-size", "64x48", "-seed", "7", "plasma:"};
        args.insert(args.end(), c.make.begin(), c.make.end());
        args.push_back(in.string());
        Convert(args);
        ImageFileType = c.type;
        IMImageRecord image;
        image.colour = colour.data();
        image.width = w;
        image.height = h;
        image.channels = IM_CHAN_RGB;
        image.frameBits = 12;
        ImportOperation = 0;
        const int16_t fw = FrameWidth, fh = FrameHeight;
        FrameWidth = w;
        FrameHeight = h;
        ImageLoadRGB(in.c_str(), &image);
        IMImageRecord back = image;
        ImageSaveRGB(out.c_str(), &back);
        FrameWidth = fw;
        FrameHeight = fh;
        // The values as 16-bit samples from ImageMagick, file against file.
        std::string a, b;
        RunProgram({"/usr/bin/convert", in.string(), "-auto-orient", "-depth", "16", "rgb:-"}, &a);
        RunProgram({"/usr/bin/convert", out.string(), "-auto-orient", "-depth", "16", "rgb:-"}, &b);
        ASSERT_EQ(a.size(), size_t(w) * h * 6);
        ASSERT_EQ(a.size(), b.size());
        int differ = 0, lowBits = 0;
        for (size_t i = 0; i + 1 < a.size(); i += 2) {
            const unsigned va = unsigned(uint8_t(a[i])) << 8 | uint8_t(a[i + 1]);
            const unsigned vb = unsigned(uint8_t(b[i])) << 8 | uint8_t(b[i + 1]);
            if ((va >> 4) != (vb >> 4)) ++differ;
            if (va != vb) ++lowBits;
        }
        EXPECT_EQ(differ, 0);
        if (c.bits == 10) { // ten bits fit in twelve: the file is the same
            EXPECT_EQ(lowBits, 0);
        }
        // The frame words hold the value in their high 12 bits.
        const unsigned word = colour[100];
        EXPECT_EQ(IM_12BitToWord(IM_WordTo12Bit(word)), word & 0xfff0);
    }
    ClrSetDepth(8, FrameWidth);
}

// A whole clip exported under a typed name: a name with its own frame number and extension is
// the pattern, from that number; other names get the page's format; a folder in the pattern or
// the format is refused.
TEST(ImageExportNames, ATypedNumberAndExtensionMakeThePattern) {
    struct {
        const char *typed, *format, *pattern;
        int first;
    } cases[] = {
        {"gradexp.0001.sgi", ".%04d", "gradexp.%04d", 1},
        {"gradexp.0010", ".%04d", "gradexp.%04d", 10},
        {"gradexp.7.sgi", ".%04d", "gradexp.%d", 7},
        {"gradexp", ".%04d", "gradexp.%04d", 1},
        {"gradexp.sgi", "_%03d", "gradexp_%03d", 1},
        {"shot_2", ".%04d", "shot_2.%04d", 1},     // a clip's number is part of the name
        {"v1.5.tif", ".%04d", "v1.5.tif.%04d", 1}, // another extension is kept
        {"out_%03d.sgi", ".%04d", "out_%03d", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ImageExportNames names{};
        EXPECT_EQ(Raised([&] { names = ImageExportPattern(c.typed, "sgi", c.format); }), -1);
        EXPECT_STREQ(names.pattern, c.pattern);
        EXPECT_EQ(names.first, c.first);
    }
    struct {
        const char *typed, *format;
        int error;
    } refused[] = {
        {"../up.0001.sgi", ".%04d", 456}, {"/tmp/abs", ".%04d", 456}, {"a/b", ".%04d", 456},
        {"x..y", ".%04d", 456},           {"fine", "/%04d", 456},     {"fine", "..%04d", 456},
        {"two_%d_%d", ".%04d", 450},      {"fine", ".%s", 450},       {"100%", ".%04d", 450},
    };
    for (const auto& r : refused)
        EXPECT_EQ(Raised([&] { ImageExportPattern(r.typed, "sgi", r.format); }), r.error)
            << r.typed << " " << r.format;
}

TEST_F(ImageFiles, ATypedNumberedNameExportsThereAndNothingLeavesTheFolder) {
    MakeSequence(3, 720, 576);
    ImageImport("shot_0001");
    ImageExportMode = 1;
    ExportFrontClip("gradexp.0001.sgi");
    for (const char* f : {"gradexp.0001.sgi", "gradexp.0002.sgi", "gradexp.0003.sgi"})
        EXPECT_TRUE(fs::exists(images() / f)) << f;
    EXPECT_FALSE(fs::exists(images() / "gradexp.0001.sgi.0001.sgi"));
    EXPECT_EQ(Differing(images() / "shot_0002.sgi", images() / "gradexp.0002.sgi"), 0);
    // A name with its own folder writes there; ".." and a folder that is not there are refused
    // before anything is written.
    const size_t before = std::distance(fs::directory_iterator(home_.path()), {});
    EXPECT_EQ(Raised([] { ImageExport("../escaped"); }), 456);
    ImageExportMode = 0;
    for (const char* bad : {"../escaped", "x/../../escaped", "/tmp/../escaped"})
        EXPECT_EQ(Raised([&] { ImageExport(bad); }), 456) << bad;
    EXPECT_EQ(Raised([&] { ImageExport((home_ / "nowhere" / "escaped").c_str()); }), 455);
    EXPECT_EQ(Raised([] { ImageExport("nowhere/escaped"); }), 455);
    EXPECT_EQ(std::distance(fs::directory_iterator(home_.path()), {}), before);
    // A file picked in the list comes as its path in the folder shown; a folder typed with the
    // name, absolute or from the folder shown, is where the file goes.
    fs::create_directories(images() / "sub");
    ImageExport((images() / "picked.sgi").c_str());
    ImageExport("sub/inner");
    ImageExport((home_ / "outer").c_str());
    for (const fs::path& f :
         {images() / "picked.sgi", images() / "sub" / "inner.sgi", home_.path() / "outer.sgi"})
        EXPECT_TRUE(fs::exists(f)) << f;
    // A typed name that is not there says so (not that it holds no number).
    for (int mode : {0, 1}) {
        ImageImportMode = mode;
        EXPECT_EQ(Raised([] { ImageImport("grad"); }), 455) << mode;
        EXPECT_EQ(Raised([&] { ImageImport((home_ / "nowhere" / "grad").c_str()); }), 455);
    }
    ImageImportMode = 0;
}

TEST_F(ImageFiles, RemovingASequenceDeletesEveryNumberedFile) {
    for (int i = 0; i <= 9; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "gone_%04d.sgi", i);
        testsupport::WriteFile(images() / file, "x");
    }
    testsupport::WriteFile(images() / "gone_0011.sgi", "x"); // after a gap: not in the run
    ImageRemoveMode = 1;
    ImageRemove("gone_0000");
    for (int i = 0; i <= 9; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "gone_%04d.sgi", i);
        EXPECT_FALSE(fs::exists(images() / file)) << file;
    }
    EXPECT_TRUE(fs::exists(images() / "gone_0011.sgi"));
    // The result takes the place of the last "Removing" step, on the line and in the logs.
    const std::string told = "IMAGE : 10 files gone_%04d.sgi removed from ~/images";
    EXPECT_EQ(std::string(MessageBuffer), told);
    char pending[MESSAGE_BUFFER_SIZE];
    EXPECT_TRUE(MessagePending(pending, sizeof pending, nullptr));
    EXPECT_EQ(std::string(pending), told);
    testsupport::WriteFile(images() / "once_0001.sgi", "x");
    ImageRemove("once_0001");
    EXPECT_EQ(std::string(MessageBuffer),
              "IMAGE : 1 file once_%04d.sgi removed from ~/images");
    LibraryHooks.confirmOnly = [] { return 0; };
    EXPECT_EQ(Raised([] { ImageRemove("gone_0011"); }), 10);
    EXPECT_TRUE(fs::exists(images() / "gone_0011.sgi"));
    LibraryHooks.confirmOnly = [] { return 1; };
    ImageRemoveMode = 0;
    ImageRemove("gone_0011");
    EXPECT_FALSE(fs::exists(images() / "gone_0011.sgi"));
    ImageRemoveMode = 0;
}

TEST_F(ImageFiles, CompressedFilesAreUnpackedWithoutAShellAndTheCopyIsRemoved) {
    MakeSequence(1, 720, 576, "plain_");
    const std::string odd = "a;touch PWNED;$(touch PWNED2) 0001.sgi";
    fs::copy_file(images() / "plain_0001.sgi", images() / odd);
    ASSERT_EQ(RunProgram({"gzip", "-9", (images() / odd).string()}), 0);
    fs::rename(images() / (odd + ".gz"), images() / (odd + ".Z"));
    ImageImportMode = 0;
    ImageImport((odd + ".Z").c_str());
    ASSERT_NE(Imported(), nullptr);
    EXPECT_EQ(Imported()->Frames, 1);
    EXPECT_FALSE(fs::exists(images() / "PWNED"));
    EXPECT_FALSE(fs::exists("PWNED"));
    EXPECT_FALSE(fs::exists("PWNED2"));
    EXPECT_TRUE(fs::is_empty(home_ / "tmp")); // the unpacked copy is gone
    ASSERT_TRUE(RoleSet(ROLE_FRONT, ImageLastImport.reel, ImageLastImport.colour, 0));
    ImageExportMode = 0;
    ImageExport("check");
    EXPECT_EQ(Differing(images() / "plain_0001.sgi", images() / "check.sgi"), 0);
    // A damaged compressed file: a numbered error, no clip, no copy left.
    testsupport::WriteFile(images() / "bad.sgi.Z", "not compressed");
    const int clips = ClipsOnReel();
    EXPECT_EQ(Raised([] { ImageImport("bad.sgi.Z"); }), 452);
    EXPECT_EQ(ClipsOnReel(), clips);
    EXPECT_TRUE(fs::is_empty(home_ / "tmp"));
}

// An image name may be anything an operator or another system put there: a device, a FIFO or a
// folder, plain or as a compressed file, is refused at once with error 365 naming it (never
// handed to gzip to wait on), and other names that are no pictures fail at once; no clip is made.
TEST_F(ImageFiles, NamesThatAreNoFilesAreRefusedAtOnceAndMakeNoClip) {
    ImageImportMode = 0;
    const int clips = ClipsOnReel();
    for (const char* extension : {"sgi", "sgi.Z"}) {
        const fs::path dir = home_ / "outside" / extension;
        OutsideMakeKinds(dir, extension);
        for (const OutsideKind& k : OutsideKinds()) {
            SCOPED_TRACE(std::string(k.kind) + " ." + extension);
            const std::string path = (dir / (std::string(k.name) + "." + extension)).string();
            std::unique_ptr<OutsideGrower> grower;
            if (std::string(k.name) == "growing") grower = std::make_unique<OutsideGrower>(path);
            const OutsideOutcome out = OutsideRun([&] { ImageImport(path.c_str()); }, k.kind);
            EXPECT_LT(out.seconds, 1.0);
            EXPECT_NE(out.raised, -1);
            const std::string name(k.name);
            if (name == "device" || name == "fifo" || name == "folder") {
                EXPECT_EQ(out.raised, 365);
                EXPECT_NE(out.text.find(path), std::string::npos) << out.text;
                EXPECT_NE(out.text.find(k.words), std::string::npos) << out.text;
            }
            EXPECT_EQ(ClipsOnReel(), clips);
        }
    }
    EXPECT_TRUE(fs::is_empty(home_ / "tmp"));
}

TEST_F(ImageFiles, BadInputKeepsTheFramesSoFarAndLeavesNothingHalfMade) {
    MakeSequence(4, 720, 576);
    const int freeBefore = getNbFreeFrames();
    auto clips = [] { return int(Clip[0].size()); };

    // Operator patterns: a stray conversion or none at all, refused before anything is read.
    std::snprintf(ImageSequenceName, sizeof ImageSequenceName, "shot_%%04d%%s");
    EXPECT_EQ(Raised([] { ImageImport("shot_0001"); }), 450);
    std::snprintf(ImageSequenceName, sizeof ImageSequenceName, "shot_");
    EXPECT_EQ(Raised([] { ImageImport("shot_0001"); }), 542);
    EXPECT_EQ(clips(), 0);
    EXPECT_EQ(getNbFreeFrames(), freeBefore);

    // A user pattern running into a missing file keeps the frames, then reports the file.
    std::snprintf(ImageSequenceName, sizeof ImageSequenceName, "shot_%%04d");
    EXPECT_EQ(Raised([] { ImageImport("shot_0001"); }), 543);
    ASSERT_EQ(clips(), 1);
    EXPECT_EQ(Clip[0][0]->Frames, 4);
    // "Auto" ends quietly at the first missing number; a first file missing is an error.
    std::snprintf(ImageSequenceName, sizeof ImageSequenceName, "auto");
    EXPECT_EQ(Raised([] { ImageImport("shot_0001"); }), -1);
    EXPECT_EQ(Raised([] { ImageImport("shot_0042"); }), 543);
    // A file without a number (one that is not there is said to be missing, below).
    testsupport::WriteFile(images() / "noname.sgi", "x");
    EXPECT_EQ(Raised([] { ImageImport("noname"); }), 541);
    EXPECT_EQ(clips(), 2);

    // A file that is not an image says so.
    testsupport::WriteFile(images() / "junk_0001.sgi", std::string(600, 'j'));
    EXPECT_EQ(Raised([] { ImageImport("junk_0001"); }), 544);
    EXPECT_EQ(clips(), 2);

    // The framestore runs full during a sequence: the frames written stay, with their entries.
    std::vector<int> taken;
    while (getNbFreeFrames() > 2)
        taken.push_back(allocFreeFrame());
    EXPECT_EQ(Raised([] { ImageImport("shot_0001"); }), 109);
    ASSERT_EQ(clips(), 3);
    EXPECT_EQ(Clip[0][2]->Frames, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(getFrameRef(Clip[0][2]->table[i].No), 1);
    for (int f : taken)
        decFrameRef(f);
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 4 - 4 - 2);

    // The pen stops a sequence; the frames before it stay.
    ImagePenPressed = [] {
        static int calls = 0;
        return ++calls > 1 ? 1 : 0;
    };
    EXPECT_EQ(Raised([] { ImageImport("shot_0001"); }), 5);
    ASSERT_EQ(clips(), 4);
    EXPECT_EQ(Clip[0][3]->Frames, 1);
}

// A header that claims a size no reader can load is refused with its size named, before a
// frame is taken for it. Targa's header holds both sizes as little-endian words at bytes 12 and
// 14 and its reader lists whatever they say: the width 0 reads as nothing at all, 40000 as a
// frame far wider than any image record holds.
TEST_F(ImageFiles, HeadersOfImpossibleSizeAreRefusedBeforeAnyFrameIsTaken) {
    ImageFileType = IM_FILE_TARGA;
    std::snprintf(ImageExtension, sizeof ImageExtension, "tga");
    MakeSequence(1, 64, 48, "size_", "tga");
    const std::string good = testsupport::ReadFile(images() / "size_0001.tga");
    const int freeBefore = getNbFreeFrames();
    struct {
        unsigned w, h;
        const char* said;
    } const cases[] = {{0, 48, "is 0 x 48 pixels"}, {40000, 10, "is 40000 x 10 pixels"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::string bytes = good;
        for (auto [at, v] : {std::pair{size_t(12), c.w}, std::pair{size_t(14), c.h}}) {
            bytes[at] = char(v & 0xff);
            bytes[at + 1] = char(v >> 8);
        }
        testsupport::WriteFile(images() / "size_0001.tga", bytes);
        EXPECT_EQ(Raised([] { ImageImport("size_0001"); }), 547);
        EXPECT_NE(std::string(ErrorLastText()).find(std::string("size_0001.tga ") + c.said),
                  std::string::npos)
            << ErrorLastText();
        EXPECT_EQ(ClipsOnReel(), 0);
        EXPECT_EQ(getNbFreeFrames(), freeBefore);
    }
}

TEST_F(ImageFiles, StepModeImportsEveryNthNumberAndAllSegmentsByNumbering) {
    MakeSequence(6, 720, 576);
    ImageStepMode = 1;
    SequenceStart.value = 1;
    SequenceStop.value = 6;
    SequenceStep.value = 2;
    ImageImport("shot_0001");
    ImageStepMode = 0;
    ASSERT_NE(Imported(), nullptr);
    EXPECT_EQ(Imported()->Frames, 3);

    fs::remove(images() / "shot_0004.sgi");
    LibraryScanFiles(ImageDirectory, ImageExtension);
    ImageImportMode = 2;
    ImageSegmentClip = 1;
    ImageImport("shot_0001");
    ImageSegmentClip = 0;
    ASSERT_EQ(Clip[0].size(), 3u);
    EXPECT_EQ(Clip[0][1]->Frames, 3); // 1 2 3
    EXPECT_EQ(Clip[0][2]->Frames, 2); // 5 6
    // Each segment has a name of its own beside the first import's "shot".
    EXPECT_STREQ(Clip[0][1]->name, "shot2");
    EXPECT_STREQ(Clip[0][2]->name, "shot3");
}

} // namespace
