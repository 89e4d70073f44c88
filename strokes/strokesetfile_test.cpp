// Paint set files: written, read and written again byte-identical (also under a comma-decimal
// locale), the reading rules of the Part's lines, a file of the current settings, and refused
// files leaving the sets as they were.
#include "strokes/strokelibtest.h"

#include "base/outsidefiletest.h"
#include "fonts/fontlist.h"
#include "paint/paintbrush.h"
#include "strokes/strokedraw.h"
#include "testsupport/commalocale.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

class PaintSetFiles : public PaintLibraryFiles {
protected:
    int16_t savedBrushes = BrushItemCount;
    void SetUp() override {
        PaintLibraryFiles::SetUp();
        BrushItemCount = 12;
        BrushSizeNumeric.minimum = 1;
    }
    void TearDown() override {
        BrushItemCount = savedBrushes;
        PaintLibraryFiles::TearDown();
    }
    // Loads a file of the current settings holding these lines.
    void LoadLines(const std::string& lines) {
        WriteFile(Path("t.set"), "64500 3.5\n" + lines + "\n");
        PaintLoadSet("t");
    }
};

TEST_F(PaintSetFiles, WrittenReadAndWrittenAgainByteIdentical) {
    // Sets that differ from each other, so that each block is its own.
    for (int n = 0; n < PAINT_SET_COUNT; n++) {
        gPaintContext[n].brush_size = 10 + n;
        gPaintContext[n].medium = n * 2;
        gPaintContext[n].brush_colour_source = PAINT_SOURCE_FRONT + n % 4;
        std::snprintf(gPaintContext[n].filter_name, PAINT_NAME_SIZE, "Filter %d", n);
    }
    // A set with no correction chosen: its empty name is written and read back as no name.
    gPaintContext[2].correct_target_name[0] = '\0';
    PaintSaveSet("first");
    const std::string first = ReadFile(Path("first.set"));
    EXPECT_EQ(first.substr(0, 16), "64500 3.5\nset 1\n");
    EXPECT_NE(first.find("filter_name 'Filter 4'\n"), std::string::npos);
    EXPECT_NE(first.find("medium impression\n"), std::string::npos);
    PaintContext before[PAINT_SET_COUNT];
    std::memcpy(before, gPaintContext, sizeof before);
    for (PaintContext& c : gPaintContext)
        c.brush_size = 99;
    PaintLoadSet("first");
    for (int n = 0; n < PAINT_SET_COUNT; n++)
        EXPECT_EQ(gPaintContext[n].brush_size, before[n].brush_size);
    EXPECT_STREQ(gPaintContext[2].correct_target_name, "");
    PaintSaveSet("second");
    EXPECT_EQ(ReadFile(Path("second.set")), first);
    // The same numbers under a locale that writes decimal commas.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    PaintLoadSet("first");
    PaintSaveSet("third");
    EXPECT_EQ(ReadFile(Path("third.set")), first);
    PaintSaveCurrentSet("current");
    const std::string current = ReadFile(Path("current.set"));
    EXPECT_EQ(current.substr(0, 18), "64500 3.5\nraster\n\n");
    EXPECT_EQ(current.find("set "), std::string::npos);
}

TEST_F(PaintSetFiles, LinesAreReadByTheirRules) {
    struct Case {
        const char* lines;
        std::function<int()> read;
        int want;
    } cases[] = {
        {"brush_size 0", [] { return BrushSizeNumeric.value; }, 1},
        {"brush_size 100000", [] { return BrushSizeNumeric.value; }, BrushSizeNumeric.maximum},
        {"brush_type 99", [] { return int(PaintBrush); }, 11},
        {"brush_type -3", [] { return int(PaintBrush); }, 0},
        {"medium bristle", [] { return PaintMedium; }, PAINT_MEDIUM_SOLID},
        {"medium smear", [] { return PaintMedium; }, PAINT_MEDIUM_SMEAR},
        {"brush_rate_source sideways", [] { return BrushRateSource; }, PAINT_SOURCE_OFF},
        {"brush_rate_source direction", [] { return BrushRateSource; }, PAINT_SOURCE_DIRECTION},
        {"brush_colour_source constant", [] { return BrushColorSource; }, PAINT_SOURCE_TARGET},
        {"brush_colour_source back", [] { return BrushColorSource; }, PAINT_SOURCE_BACK},
        {"fill_channel_u on\nfill_channel_u off", [] { return PaintFillChannelU; }, 0},
        {"wash_shade_type hls", [] { return paintWashShadeType; }, 1},
        {"fill_colour_space yuv", [] { return PaintFillColourSpace; }, 1},
        {"filter_name 'Soften_medium'",
         [] { return int(!strcmp(PaintFilterName, "Soften_medium")); }, 1},
        {"filter_name 'My Soft Filter'",
         [] { return int(!strcmp(PaintFilterName, "My Soft Filter")); }, 1},
        {"filter_name", [] { return int(!strcmp(PaintFilterName, "Unchanged")); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::snprintf(PaintFilterName, PAINT_NAME_SIZE, "Unchanged");
        PaintGetContext(&gPaintContext[0]);
        LoadLines(c.lines);
        EXPECT_EQ(c.read(), c.want);
    }
    // "constant" as a colour source is written back as "target".
    LoadLines("brush_colour_source constant");
    PaintSaveCurrentSet("back");
    EXPECT_NE(ReadFile(Path("back.set")).find("brush_colour_source target\n"), std::string::npos);
}

TEST_F(PaintSetFiles, UnknownWordsAreReportedAndSkipped) {
    testing::internal::CaptureStderr();
    LoadLines("opacity 50\nbrush_rate 40");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ReadSet: Unknown token 'opacity'\n"), std::string::npos);
    EXPECT_NE(err.find("ReadSet: Unknown token '50'\n"), std::string::npos);
    EXPECT_EQ(BrushRateNumeric.value, 40);
}

TEST_F(PaintSetFiles, CurrentSettingsFileChangesOnlyTheCurrentSet) {
    for (PaintContext& c : gPaintContext)
        c.brush_rate = 10;
    PaintSet = OldPaintSet = 3;
    PaintUpdateContext(&gPaintContext[2], &*std::make_unique<PaintContextChanges>());
    LoadLines("brush_rate 77");
    for (int n = 0; n < PAINT_SET_COUNT; n++)
        EXPECT_EQ(gPaintContext[n].brush_rate, n == 2 ? 77 : 10) << n;
    EXPECT_EQ(BrushRateNumeric.value, 77);
    // A file of the header alone leaves every setting as it was.
    LoadLines("");
    EXPECT_EQ(BrushRateNumeric.value, 77);
}

TEST_F(PaintSetFiles, RefusedFilesLeaveTheSetsAlone) {
    for (PaintContext& c : gPaintContext)
        c.brush_rate = 10;
    const std::string longWord(200, 'w'), longName(1024, 'n');
    struct Case {
        const char* what;
        std::string text;
        int error;
    } cases[] = {
        {"magic", "64501 3.5\nbrush_rate 50\n", 404},
        {"empty", "", 404},
        {"version", "64500 3.6\nbrush_rate 50\n", 405},
        {"long word", "64500 3.5\nbrush_rate 50\n" + longWord + "\n", 391},
        {"long name", "64500 3.5\nbrush_rate 50\nfilter_name '" + longName + "'\n", 392},
        {"name with a directory", "64500 3.5\nbrush_rate 50\nfilter_name 'a/b'\n", 389},
        {"name going up", "64500 3.5\nbrush_rate 50\ncorrect_front_name '..'\n", 389},
        {"name with a host", "64500 3.5\nbrush_rate 50\nfilter_name 'h:f'\n", 389},
        {"name with a control character", "64500 3.5\nfilter_name 'a\x01'\n", 389},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("bad.set"), c.text);
        EXPECT_EQ(Raised([] { PaintLoadSet("bad"); }), c.error);
        EXPECT_NE(std::string(ERROR_Buffer).find("bad"), std::string::npos);
        for (const PaintContext& s : gPaintContext)
            EXPECT_EQ(s.brush_rate, 10);
    }
    // Version 3.5001 is within the reader's tolerance.
    WriteFile(Path("near.set"), "64500 3.5001\nbrush_rate 50\n");
    EXPECT_EQ(Raised([] { PaintLoadSet("near"); }), -1);
    EXPECT_EQ(gPaintContext[0].brush_rate, 50);
    // A set number outside 1..5 is ignored with its block; the others are read.
    WriteFile(Path("seven.set"), "64500 3.5\nset 7\nbrush_rate 60\nset 2\nbrush_rate 61\n");
    EXPECT_EQ(Raised([] { PaintLoadSet("seven"); }), -1);
    EXPECT_EQ(gPaintContext[0].brush_rate, 50);
    EXPECT_EQ(gPaintContext[1].brush_rate, 61);
    for (int n = 2; n < PAINT_SET_COUNT; n++)
        EXPECT_EQ(gPaintContext[n].brush_rate, 10);
    // A file that is not there.
    EXPECT_GT(Raised([] { PaintLoadSet("missing"); }), 0);
}

// The Load Set row: a name that is no plain file is refused at once with error 365 naming it,
// and the sets stay as they were.
TEST_F(PaintSetFiles, SetNamesThatAreNoFilesAreRefusedAtOnce) {
    for (PaintContext& c : gPaintContext)
        c.brush_rate = 10;
    LibraryFileRecord* load = PaintLibraryRecord("LoadSet");
    ASSERT_NE(load, nullptr);
    std::map<std::string, int> raised; // by the kind's name
    OutsideExpectRefused(dir / "outside", "set", [&](const std::string& path) {
        try {
            load->handler(path.c_str());
        } catch (const ErrorJump& j) {
            raised[std::filesystem::path(path).stem().string()] = j.number;
            throw;
        }
    });
    for (const char* kind : {"device", "fifo", "folder", "sparse"})
        EXPECT_EQ(raised[kind], 365) << kind;
    for (const PaintContext& s : gPaintContext)
        EXPECT_EQ(s.brush_rate, 10);
}

// Saving the sets never takes back what the page shows: outside set editing the file holds the
// stored sets and the page keeps a size stepped since; while editing, the current set takes the
// page's settings first.
TEST_F(PaintSetFiles, SavingTheSetsKeepsThePagesSettings) {
    for (int n = 0; n < PAINT_SET_COUNT; n++)
        gPaintContext[n].brush_size = 20 + n;
    PaintSet = OldPaintSet = 1;
    PaintUpdateContext(&gPaintContext[0], &*std::make_unique<PaintContextChanges>());
    for (const int editing : {0, 1}) {
        SCOPED_TRACE(editing);
        PaintSetEditFlag = editing;
        BrushSizeNumeric.value = 75; // Inc Size on the page
        PaintSaveSet("kept");
        EXPECT_EQ(BrushSizeNumeric.value, 75);
        const std::string text = ReadFile(Path("kept.set"));
        const size_t set1 = text.find("set 1\n"), set2 = text.find("set 2\n");
        ASSERT_NE(set2, std::string::npos) << text;
        const std::string first = text.substr(set1, set2 - set1);
        EXPECT_NE(first.find(editing ? "brush_size 75\n" : "brush_size 20\n"), std::string::npos)
            << first;
        EXPECT_NE(text.find("brush_size 21\n"), std::string::npos);
    }
    PaintSetEditFlag = 0;
}

TEST_F(PaintSetFiles, FailedSaveKeepsThePreviousFile) {
    PaintSaveSet("default");
    const std::string before = ReadFile(Path("default.set"));
    std::filesystem::create_directories(Path("default.set.tmp/x"));
    BrushRateNumeric.value = 33;
    PaintGetContext(&gPaintContext[0]);
    EXPECT_EQ(Raised([] { PaintSaveSet("default"); }), -1); // a message, not an error
    EXPECT_EQ(ReadFile(Path("default.set")), before);
    EXPECT_GT(Raised([] { PaintSaveCurrentSet("default"); }), 0);
    EXPECT_EQ(ReadFile(Path("default.set")), before);
}

} // namespace

namespace {

// The page's library rows: each a text row whose record names its buffer, handler, directory
// and extension; the settings rows of the page come first in the same table.
TEST(PaintLibraryRows, RowsCarryTheirRecords) {
    struct {
        const char* row;
        void (*handler)(const char*);
        const char* directory;
        const char* extension;
    } rows[] = {
        {"LoadPicture", PaintLoadPicture, PictureDirectory, PictureExtension},
        {"SaveMask", PaintSaveMask, MaskDirectory, MaskExtension},
        {"SavePalette", PaintSavePalette, PaletteDirectory, PaletteExtension},
        {"LoadStamp", PaintLoadStamp, PictureDirectory, PictureExtension},
        {"SaveCurrentSet", PaintSaveCurrentSet, SetDirectory, SetExtension},
        {"RemoveSet", LibraryRemoveAll, SetDirectory, SetExtension},
        {"paintGeometryTextLoadFont", PaintTextLoadFont, FontDirectory, FontExtension},
    };
    for (auto r : rows) {
        SCOPED_TRACE(r.row);
        const LibraryFileRecord* record = PaintLibraryRecord(r.row);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->handler, r.handler);
        EXPECT_EQ(record->directory, r.directory);
        EXPECT_EQ(record->extension, r.extension);
    }
    EXPECT_EQ(PaintLibraryRecord("LoadCutout"), nullptr); // another module's row
    int text = 0, found = 0;
    for (const MenuFunctionRecord* f = PaintSettingsMenuFunctions(); f->name; f++) {
        text += f->type == MENU_TYPE_TEXT;
        found += !strcmp(f->name, "PaintSet5") || !strcmp(f->name, "PaletteBox") ||
                 !strcmp(f->name, "LoadSet");
    }
    // The brush editor's four file rows share one record kind in the brush directory.
    for (const char* row :
         {"BrushEditLoad", "BrushEditSave", "BrushPressureLoad", "BrushPressureSave"}) {
        const LibraryFileRecord* record = PaintLibraryRecord(row);
        ASSERT_NE(record, nullptr) << row;
        EXPECT_EQ(record->directory, PaintBrushDirectory) << row;
        EXPECT_STREQ(record->fileName, "userbrush") << row;
    }
    EXPECT_EQ(text, 22); // with the text strokes' string

    EXPECT_EQ(found, 3);
}

} // namespace
