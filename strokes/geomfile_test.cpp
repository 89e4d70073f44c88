// Geometry and auto-paint files: the header's tolerances, an empty geometry, a geometry of
// graphics and paste strokes with a sequence saved, wiped and loaded back (and saved again byte
// for byte), older files' colour keys, failed loads and saves that keep everything, and the
// auto-paint list.
#include "strokes/geomfile.h"

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "edit/syspage.h"
#include "menu/menu.h"
#include "paint/paintstate.h"
#include "strokes/cutoutfile.h"
#include "strokes/cutoutfiletest.h"
#include "strokes/geomfilemenu.h"
#include "strokes/strokeedit.h"
#include "testsupport/testsupport.h"

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so comparisons fail instead of the reader. Binary mode
// keeps the bytes as written.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A channel file less the line of its creation date.
std::string Undated(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        // The last line may lack its newline; find then gives npos and the minimum turns that into
        // the text's end. "a\nCreationDate x\nb" becomes "a\nb\n".
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.find("CreationDate") == std::string::npos) out += line + "\n";
        at = end + 1;
    }
    return out;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class GeomFileTest : public PaintFilesTest {
protected:
    // Taken when the fixture is constructed, before SetUp sets the global to 0.
    int32_t savedScale = SystemScaleSetups;
    void SetUp() override {
        PaintFilesTest::SetUp();
        SystemScaleSetups = 0;
    }
    void TearDown() override {
        SystemScaleSetups = savedScale;
        PaintFilesTest::TearDown();
    }

    // The coordinates come as one flat row of x and y, so eight numbers make four points. The
    // stroke belongs to the list it was added to.
    PaintStroke* AddTo(PaintStroke** head, int type, std::vector<float> xy,
                       const char* pasteName = nullptr) {
        PaintStroke* s = p_addStroke(head, type, 0, int(xy.size() / 2), kWhite, kWhite, kWhite,
                                     pasteName, nullptr);
        p_nextStrokeNameCount(); // as the page does: every stroke has a name of its own
        if (s)
            for (size_t i = 0; i < xy.size(); i++)
                static_cast<float*>(s->dataPoints)[i] = xy[i];
        return s;
    }

    // Two graphics strokes (one animated), a paste stroke of paste3 twice and one of the
    // sequence smoke with frames 2 to 4.
    void BuildGeometry() {
        // The order matters to the tests: the polygon is looked up as the second graphics stroke.
        AddTo(&paintGeometryStrokes, STROKE_RECTANGLE, {10, 10, 30, 10, 30, 20, 10, 20});
        PaintStroke* poly = AddTo(&paintGeometryStrokes, STROKE_POLYGON, {5, 5, 40, 8, 22, 30});
        // The channel's value is set and then keyed, at frame 1 and again at frame 3. These are
        // the two keys expected back from the companion file.
        poly->transformTx->value = 3;
        ChKey(poly->transformTx, 1, 1);
        poly->transformTx->value = 9;
        ChKey(poly->transformTx, 3, 1);
        poly->shadowShearX->value = 12; // a leaf whose name holds a blank
        ChKey(poly->shadowShearX, 2, 1);
        AddTo(&paintCutPasteStrokes, STROKE_PASTE, {12, 40}, "paste3");
        AddTo(&paintCutPasteStrokes, STROKE_PASTE, {50, 20}, "paste3");
        PaintStroke* seq = AddTo(&paintCutPasteStrokes, STROKE_PASTE, {30, 30}, "smoke");
        seq->pasteSequence = 1, seq->pasteSequenceStart = 2, seq->pasteSequenceEnd = 4;
        // The fractional position shows whether a cut-out keeps more than whole pixels.
        Make("paste3", 7, 5, 12.5f, 40.25f, 1);
        PasteRecord* head = PaintCreatePaste(0, 0, 0, 0, 0, 1, "smoke");
        for (int n = 2; n <= 4; n++)
            Fill(PaintCreatePasteSequence(head, float(n), 2, 6, 4, CLR_FMT_RGBA, n), n);
        p_setPasteSequenceStartEnd(head, 2, 4);
    }

    // Empties both worlds and the paste list, so whatever a later load shows can only come from
    // the files.
    void Wipe() {
        p_disposeAllStrokes(&paintGeometryStrokes, 0);
        p_disposeAllStrokes(&paintCutPasteStrokes, 0);
        p_deleteAllPaste();
    }

    // Saving writes the bare name back into its argument, so it needs a writable buffer of full
    // size and not the literal. The result is the error number raised, or -1 for none.
    static int Save(const char* name) {
        char buffer[LIBRARY_PATH_SIZE];
        std::snprintf(buffer, sizeof buffer, "%s", name);
        return Raised([&] { PaintSaveGeometry(buffer); });
    }
    static int Load(const char* name) {
        char buffer[LIBRARY_PATH_SIZE];
        std::snprintf(buffer, sizeof buffer, "%s", name);
        return Raised([&] { PaintLoadGeometry(buffer); });
    }
};

} // namespace

// The allowance of 0.0001 lets 4.00005 through and stops 4.001. The same text goes through both
// loaders, and they differ for a header without a version: the auto-paint reader counts it as too
// new.
TEST_F(GeomFileTest, HeaderToleranceTable) {
    struct Case {
        const char* text;
        int geometry, autoPaint; // error raised, -1 none
    } cases[] = {
        {"64255 4\n", -1, -1},       {"64255 4.00005\n", -1, -1}, {"64255 3.5\n", -1, -1},
        {"64255 4.001\n", 401, 403}, {"64254 4\n", 400, 402},     {"", 400, 402},
        {"hello 4\n", 400, 402},     {"64255\n", 400, 403}, // no version: unreadable, the wrong
                                                            // magic
    };
    for (const Case& c : cases) {
        WriteText(Path("h.geom"), c.text);
        WriteText(Path("h.auto"), c.text);
        EXPECT_EQ(Load("h"), c.geometry) << c.text;
        // An error must also name the file it concerns.
        if (c.geometry > 0) {
            EXPECT_NE(std::string(ErrorLastText()).find("h.geom"), std::string::npos);
        }
        EXPECT_EQ(Raised([] { PaintLoadAutoPaint("h"); }), c.autoPaint) << c.text;
    }
}

TEST_F(GeomFileTest, AnEmptyGeometryIsTheHeaderAloneWithoutChannels) {
    ASSERT_EQ(Save("empty"), -1);
    const std::string text = ReadText(Path("empty.geom"));
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("64255 4\n", 0), 0u) << text;
    // A brace opens a stroke block, so its absence means that none was written.
    EXPECT_EQ(text.find('{'), std::string::npos) << text;
    // An empty list has no channel group, and without one the companion is skipped.
    EXPECT_FALSE(fs::exists(Path("empty.dve")));
    ASSERT_EQ(Load("empty"), -1);
    EXPECT_EQ(paintGeometryStrokes, nullptr);
    EXPECT_EQ(paintCutPasteStrokes, nullptr);
}

TEST_F(GeomFileTest, AGeometryWithPastesAndASequenceComesBackWholeAndSavesAgainByteForByte) {
    BuildGeometry();
    std::snprintf(paintKeyName, PAINT_NAME_SIZE, "%s", "green");
    std::snprintf(paintCorrectFrontName, PAINT_NAME_SIZE, "%s", "Linear");
    // Copies, because Wipe deletes the page's own pastes before the comparison.
    PasteRecord* keptPaste = p_copyPaste(p_getPasteByName("paste3"));
    PasteRecord* keptSmoke = p_copyPaste(p_getPasteByName("smoke"));
    char name[LIBRARY_PATH_SIZE] = "";
    // A full path is passed here, unlike in Save's other uses, to see it shortened to the bare
    // name.
    std::snprintf(name, sizeof name, "%s", Path("logo").c_str());
    ASSERT_EQ(Raised([&] { PaintSaveGeometry(name); }), -1);
    EXPECT_STREQ(name, "logo"); // the bare name comes back
    // The two worlds must be apart again after the save, with the shared head empty.
    EXPECT_EQ(paintStrokes, nullptr);
    ASSERT_EQ(p_countStrokes(paintGeometryStrokes, 1), 2);
    ASSERT_EQ(p_countStrokes(paintCutPasteStrokes, 1), 3);
    EXPECT_STREQ(paintCutPasteStrokes->pastePrefixName, "logo");
    // One cut-out for the two strokes of paste3, one per frame of the sequence.
    for (const char* f : {"logo.geom", "logo.dve", "logo.paste3.sgi", "logo.smoke.2.sgi",
                          "logo.smoke.3.sgi", "logo.smoke.4.sgi"})
        EXPECT_TRUE(fs::exists(Path(f))) << f;
    // The sequence ends at 4, and that end is included; one step further would be too many.
    EXPECT_FALSE(fs::exists(Path("logo.smoke.5.sgi")));
    const std::string geom = ReadText(Path("logo.geom")), dve = ReadText(Path("logo.dve"));

    Wipe();
    // Changed on purpose: "green" can then come back only from the file.
    std::snprintf(paintKeyName, PAINT_NAME_SIZE, "%s", "None");
    ASSERT_EQ(Load("logo"), -1);
    EXPECT_STREQ(paintKeyName, "green");
    ASSERT_EQ(p_countStrokes(paintGeometryStrokes, 1), 2);
    ASSERT_EQ(p_countStrokes(paintCutPasteStrokes, 1), 3);
    EXPECT_EQ(paintStrokes, nullptr);
    EXPECT_EQ(currentPaintStroke, nullptr);
    EXPECT_FALSE(p_anySelectedStroke(paintGeometryStrokes));
    const PaintStroke* poly = paintGeometryStrokes->next;
    EXPECT_EQ(poly->type, STROKE_POLYGON);
    EXPECT_EQ(poly->transformTx->keys.size(), 2u); // the animation came from the companion
    ASSERT_EQ(poly->shadowShearX->keys.size(), 1u);
    EXPECT_FLOAT_EQ(poly->shadowShearX->keys[0].value, 12);
    // The point index counts from 0 here, so 1 is the second point, (40, 8).
    EXPECT_FLOAT_EQ(p_strokePoint(poly, 1)[0], 40);

    PasteRecord* paste = p_getPasteByName("paste3");
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->x, 12.5f);
    EXPECT_EQ(paste->y, 40.25f);
    EXPECT_TRUE(SamePixels(paste, keptPaste));
    PasteRecord* smoke = p_getPasteByName("smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->sequenceStart, 2);
    EXPECT_EQ(smoke->sequenceEnd, 4);
    EXPECT_EQ(currentPaste, smoke); // the last paste read
    int frames = 0;
    // The walk stops at the shorter of the two lists, so a lost frame would go unnoticed without
    // the count checked after it.
    for (PasteRecord *f = smoke->frames, *k = keptSmoke->frames; f && k; f = f->next, k = k->next) {
        EXPECT_STREQ(f->name, k->name);
        EXPECT_EQ(f->x, k->x);
        EXPECT_TRUE(SamePixels(f, k)) << f->name;
        frames++;
    }
    EXPECT_EQ(frames, 3);
    p_disposePaste(&keptPaste);
    p_disposePaste(&keptSmoke);

    // The loaded geometry is written over the first save, so any value lost or altered on the way
    // would show in the text.
    ASSERT_EQ(Save("logo"), -1);
    EXPECT_EQ(ReadText(Path("logo.geom")), geom);
    EXPECT_EQ(Undated(ReadText(Path("logo.dve"))), Undated(dve)); // the date moves on
    // The name is a global of the program and would otherwise reach the tests that follow.
    std::snprintf(paintKeyName, PAINT_NAME_SIZE, "%s", "None");
}

TEST_F(GeomFileTest, AFailedLoadKeepsTheGeometryUndoBufferPastesAndNames) {
    BuildGeometry();
    ASSERT_EQ(Save("good"), -1);
    // Frame 2 is still there, so the load has already built pastes of its own when it fails and
    // must throw them away.
    fs::remove(Path("good.smoke.3.sgi")); // a cut-out missing in mid-load
    // The header is sound, so the failure comes from the block: a type number out of range and no
    // closing brace.
    WriteText(Path("body.geom"), "64255 4\n{\ntype 99999999999\n");
    // Names that would reach outside the cut-out directory.
    const char* const unsafe[] = {"../up", "a/b", "host:x", "ctl\x01x", ".."};
    // One file for each name, name0 to name4, which keeps the failures apart.
    for (size_t i = 0; i < std::size(unsafe); i++)
        WriteText(Path("name" + std::to_string(i) + ".geom"),
                  std::string("64255 4\n{\n type 6\n paste_name ") + unsafe[i] + "\n}\n");

    Wipe();
    AddTo(&paintGeometryStrokes, STROKE_CIRCLE, {1, 1, 2, 2});
    PaintStroke* gone = AddTo(&paintGeometryStrokes, STROKE_LINE, {0, 0, 9, 9});
    // The stroke is kept in the undo buffer and not freed, so its address can be compared after
    // each failed load.
    p_deleteStroke(&paintGeometryStrokes, gone); // into the undo buffer
    PasteRecord* mine = Make("mine", 3, 3, 0, 0);
    std::snprintf(paintCorrectDestName, PAINT_NAME_SIZE, "%s", "before");

    // The page is not rebuilt between the files. Each round starts from what the last failure
    // left, so damage from one shows at the latest in the next.
    for (const char* file : {"good", "body", "name0", "name1", "name2", "name3", "name4"}) {
        const int error = Load(file);
        EXPECT_NE(error, -1) << file;
        EXPECT_NE(std::string(ErrorLastText()).find(file), std::string::npos) << ErrorLastText();
        // An assertion and not an expectation, as the next line reads through the head.
        ASSERT_EQ(p_countStrokes(paintGeometryStrokes, 1), 1) << file;
        EXPECT_EQ(paintGeometryStrokes->type, STROKE_CIRCLE);
        EXPECT_EQ(paintCutPasteStrokes, nullptr);
        EXPECT_EQ(paintStrokes, nullptr);
        EXPECT_EQ(strokeUndoList, gone) << file;
        EXPECT_EQ(pasteList, mine);
        EXPECT_EQ(mine->next, nullptr);
        EXPECT_EQ(currentPaste, mine);
        EXPECT_STREQ(paintCorrectDestName, "before") << file;
    }
    // A broken block and a refused paste name both end as the wrong-magic error, since either
    // makes the stroke reader fail.
    EXPECT_EQ(Load("body"), 400);
    EXPECT_EQ(Load("name0"), 400);
    std::snprintf(paintCorrectDestName, PAINT_NAME_SIZE, "%s", "Linear");
}

TEST_F(GeomFileTest, AFailedSaveKeepsTheOldFilesAndBothWorlds) {
    AddTo(&paintGeometryStrokes, STROKE_RECTANGLE, {1, 1, 5, 1, 5, 5, 1, 5});
    ASSERT_EQ(Save("kept"), -1);
    const std::string before = ReadText(Path("kept.geom"));
    // Two hundred polygons make the text far larger than the limit of 4096 bytes set below, while
    // the first save fitted.
    for (int i = 0; i < 200; i++)
        AddTo(&paintGeometryStrokes, STROKE_POLYGON, {1, 2, 3, 4, 5, 6, 7, 8});
    AddTo(&paintCutPasteStrokes, STROKE_PASTE, {1, 1}, "p");
    PaintStroke* first = paintGeometryStrokes;

    int error;
    {
        // The limit ends with this block, before the checks read files or report anything.
        testsupport::FileSizeLimit full(4096);
        error = Save("kept");
    }

    EXPECT_NE(error, -1);
    // The geometry file is the first one written, so the error names it and the companion is never
    // reached.
    EXPECT_NE(std::string(ErrorLastText()).find("kept.geom"), std::string::npos) << ErrorLastText();
    EXPECT_EQ(ReadText(Path("kept.geom")), before);
    EXPECT_FALSE(fs::exists(Path("kept.geom.tmp")));
    EXPECT_EQ(paintStrokes, nullptr);
    // The same address, not just an equal stroke: the worlds were split back without being
    // rebuilt.
    EXPECT_EQ(paintGeometryStrokes, first);
    // The first rectangle and the 200 polygons.
    EXPECT_EQ(p_countStrokes(paintGeometryStrokes, 1), 201);
    ASSERT_NE(paintCutPasteStrokes, nullptr);
    EXPECT_EQ(paintCutPasteStrokes->type, STROKE_PASTE);
}

// A fresh home has no geometry or cut-out folder: the first save makes them. A cut-out the
// frame's size (a frame cut) gets its proxy too.
TEST_F(GeomFileTest, TheFirstSaveMakesTheLibraryFolders) {
    // Neither folder exists yet; they are just paths below the test's own directory.
    const fs::path geometry = dir.path() / "geometry", cutouts = dir.path() / "cutout";
    std::snprintf(GeometryDirectory, PAINT_DIRECTORY_SIZE, "%s", geometry.c_str());
    std::snprintf(CutoutDirectory, PAINT_DIRECTORY_SIZE, "%s", cutouts.c_str());
    AddTo(&paintGeometryStrokes, STROKE_RECTANGLE, {1, 1, 5, 1, 5, 5, 1, 5});
    AddTo(&paintCutPasteStrokes, STROKE_PASTE, {12, 40}, "paste3");
    Make("paste3", 7, 5, 12.5f, 40.25f, 1);
    AddTo(&paintCutPasteStrokes, STROKE_PASTE, {48, 32}, "frame");
    // As large as the frame, unlike the small paste above, so that the proxy is written as well.
    Make("frame", FrameWidth, FrameHeight, 0, 0, 2);
    ASSERT_EQ(Save("g1"), -1) << ErrorLastText();
    for (const fs::path& f :
         {geometry / "g1.geom", cutouts / "g1.paste3.sgi", cutouts / "g1.frame.sgi"})
        EXPECT_TRUE(fs::exists(f)) << f;
    // The load then shows that the files in the new folders can also be found and read.
    Wipe();
    ASSERT_EQ(Load("g1"), -1) << ErrorLastText();
    EXPECT_EQ(p_countStrokes(paintCutPasteStrokes, 1), 2);
    EXPECT_NE(p_getPasteByName("paste3"), nullptr);
    EXPECT_NE(p_getPasteByName("frame"), nullptr);
}

TEST_F(GeomFileTest, OlderFilesInvertTheColourKeysOfFilteredStrokes) {
    PaintStroke* filtered =
        AddTo(&paintGeometryStrokes, STROKE_RECTANGLE, {1, 1, 5, 1, 5, 5, 1, 5});
    PaintStroke* plain = AddTo(&paintGeometryStrokes, STROKE_RECTANGLE, {1, 1, 5, 1, 5, 5, 1, 5});
    filtered->filterOn = 1;
    // Both strokes get the same keys, so the plain one shows what happens without a filter.
    for (PaintStroke* s : {filtered, plain}) {
        s->brushColour->value = 20;
        ChKey(s->brushColour, 0, 1); // at frame 0: never touched
        s->brushColour->value = 30;
        ChannelKeyRecord* k = ChGetKeyFromIndex(s->brushColour, ChKey(s->brushColour, 5, 1));
        // Automatic slope is switched off first; otherwise the 2 set next would not count as set
        // by hand and its sign would be left alone.
        ChKeySetAutoLeftVel(k, 0);
        ChKeySetLeftVel(k, 2);
    }
    ASSERT_EQ(Save("old"), -1);
    std::string text = ReadText(Path("old.geom"));
    // The file was written as version 4 with its values upright. Replacing the first line up to
    // its newline makes the loader take it for an older one and invert.
    text.replace(0, text.find('\n'), "64255 3");
    WriteText(Path("old.geom"), text);
    Wipe();
    ASSERT_EQ(Load("old"), -1);
    ASSERT_EQ(p_countStrokes(paintGeometryStrokes, 1), 2);
    const Channel* f = paintGeometryStrokes->brushColour;
    const Channel* p = paintGeometryStrokes->next->brushColour;
    ASSERT_EQ(f->keys.size(), 2u);
    // The key at frame 0 keeps its 20, while the one at frame 5 goes from 30 to 100 - 30 = 70 and
    // its slope from 2 to -2.
    EXPECT_FLOAT_EQ(f->keys[0].value, 20);
    EXPECT_FLOAT_EQ(f->keys[1].value, 70);
    EXPECT_FLOAT_EQ(f->keys[1].leftSlope, -2);
    ASSERT_EQ(p->keys.size(), 2u);
    EXPECT_FLOAT_EQ(p->keys[1].value, 30);
    EXPECT_FLOAT_EQ(p->keys[1].leftSlope, 2);
}

TEST_F(GeomFileTest, PointsKeepTheirCoordinatesUnlessSetupsAreScaled) {
    AddTo(&paintGeometryStrokes, STROKE_POLYGON, {10, 10, 40, 10, 40, 30});
    ASSERT_EQ(Save("scale"), -1);
    // The frame grows after the save. The factor of 2 expected below, 40 to 80 and 10 to 20,
    // corresponds to a saved frame of 96 by 64.
    FrameWidth = 192, FrameHeight = 128;
    Wipe();
    ASSERT_EQ(Load("scale"), -1);
    // With scaling off the larger frame makes no difference.
    EXPECT_FLOAT_EQ(p_strokePoint(paintGeometryStrokes, 1)[0], 40);
    SystemScaleSetups = 1;
    Wipe();
    ASSERT_EQ(Load("scale"), -1);
    EXPECT_FLOAT_EQ(p_strokePoint(paintGeometryStrokes, 1)[0], 80);
    EXPECT_FLOAT_EQ(p_strokePoint(paintGeometryStrokes, 1)[1], 20);
}

TEST_F(GeomFileTest, AutoPaintFilesHoldTheRecordedStrokesAlone) {
    PaintStroke* s = p_allocateStroke(4, 1);
    ASSERT_NE(s, nullptr);
    p_addStrokeShortPoint(s, 40, 44, 100, 7);
    p_addStrokeShortPoint(s, 48, 52, 120, 9);
    p_appendStroke(&paintAutoStrokes, s);
    // A bystander: the count near the end shows that loading auto-paint leaves the geometry alone.
    AddTo(&paintGeometryStrokes, STROKE_CIRCLE, {1, 1, 2, 2});
    PaintSaveAutoPaint("rec");
    const std::string saved = ReadText(Path("rec.auto"));
    EXPECT_EQ(saved.rfind("64255 4\n", 0), 0u);
    p_disposeAllStrokes(&paintAutoStrokes, 0);
    // The list was just disposed, so the pointer into it must not survive.
    paintAutoStrokePtr = nullptr;
    ASSERT_EQ(Raised([] { PaintLoadAutoPaint("rec"); }), -1);
    ASSERT_EQ(p_countStrokes(paintAutoStrokes, 1), 1);
    int16_t x, y, pressure, direction;
    EXPECT_EQ(paintAutoStrokes->dataPointsCount, 2);
    // The index counts from 1 here, unlike in p_strokePoint: 1 gives the first point added, with x
    // 40, pressure 100 and direction 7.
    p_getStrokeShortPoint(paintAutoStrokes, 1, &x, &y, &pressure, &direction);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(pressure, 100);
    EXPECT_EQ(direction, 7);
    EXPECT_EQ(p_countStrokes(paintGeometryStrokes, 1), 1); // the geometry is not touched
    // Written again (the reader named the stroke), it reads back to the same text.
    PaintSaveAutoPaint("rec");
    // The comparison starts from this second save, because the first was written before the stroke
    // had its name.
    const std::string again = ReadText(Path("rec.auto"));
    ASSERT_EQ(Raised([] { PaintLoadAutoPaint("rec"); }), -1);
    PaintSaveAutoPaint("rec");
    EXPECT_EQ(ReadText(Path("rec.auto")), again);
}

TEST_F(GeomFileTest, TheLibraryRowsCallTheOperationsAsTheMenuDoes) {
    MenuFunctionRecord* table = GeomFileMenuFunctions();
    // Walks the rows up to the one with a null name and returns null for an unknown name, which
    // the loop below turns into a readable failure.
    auto row = [&](const char* name) -> MenuFunctionRecord* {
        for (MenuFunctionRecord* r = table; r->name; r++)
            if (std::strcmp(r->name, name) == 0) return r;
        return nullptr;
    };
    for (const char* name : {"LoadCutout",
                             "SaveCutout",
                             "RemoveCutout",
                             "LoadCutSeq",
                             "SaveCutSeq",
                             "RemoveCutSeq",
                             "SaveGeometry",
                             "LoadGeometry",
                             "RemoveGeometry",
                             "SaveAutoPaint",
                             "LoadAutoPaint",
                             "RemoveAutoPaint",
                             "PaintCorrectDest",
                             "PaintCorrectResetMaskSave",
                             "PaintCorrectFrontName",
                             "PaintCorrectPaste",
                             "PaintCorrectResetPaste",
                             "PaintCorrectPasteName",
                             "PaintKey",
                             "PaintResetKey",
                             "PaintKeySource",
                             "PaintKeyName"})
        EXPECT_NE(row(name), nullptr) << name;

    // The library hands the record's handler the name picked in the browser.
    auto library = [&](const char* name) {
        // For library rows the value slot holds the file record. The name must be in the table,
        // since the row is used without a test.
        return static_cast<LibraryFileRecord*>(row(name)->value);
    };
    AddTo(&paintGeometryStrokes, STROKE_RECTANGLE, {1, 1, 5, 1, 5, 5, 1, 5});
    // The browser gives a full path; afterwards the record must hold the bare name. The load and
    // the removal below show that the bare name works as well.
    library("SaveGeometry")->handler(Path("fromrow").c_str());
    EXPECT_STREQ(library("SaveGeometry")->fileName, "fromrow");
    EXPECT_TRUE(fs::exists(Path("fromrow.geom")));
    Wipe();
    library("LoadGeometry")->handler("fromrow");
    EXPECT_EQ(p_countStrokes(paintGeometryStrokes, 1), 1);
    library("RemoveGeometry")->handler("fromrow");
    EXPECT_FALSE(fs::exists(Path("fromrow.geom")));
    EXPECT_STREQ(library("PaintCorrectDestName")->directory, ColourDirectory);
    EXPECT_STREQ(library("PaintKeyName")->fileName, paintKeyName);
}
