// The settings record: capture, apply with its change flags, the snapshot-only fields, and the
// codes' words.
#include "paint/paintstate.h"

#include "frame/colordepth.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes the settings into a PaintContext, alters the record or the globals, applies it with
// PaintUpdateContext, and checks which globals moved and which change flags were raised. The tests
// work on the page's own globals, which live on from one test to the next, so SetUp restores the
// depth and the defaults before each test, and some tests also put back by hand what they touched.
// The last test covers the fill range that depends on the depth and the lookups between codes and
// words.
class PaintStateTest : public ::testing::Test {
protected:
    // The depth is set first because PaintSetDefaultSettings picks the fill range from it.
    void SetUp() override {
        ClrSetDepth(8, 0);
        PaintSetDefaultSettings();
    }
};

// Flags are 0 or 1, so none can cancel another and a zero sum means that all are clear. A flag
// added to PaintContextChanges must be added to this sum too, or the tests will not notice it.
bool NoFlag(const PaintContextChanges& c) {
    return c.brush + c.colour + c.medium + c.filter + c.correct_front + c.correct_back +
               c.correct_save + c.correct_mask + c.correct_save_mask + c.correct_target ==
           0;
}

TEST_F(PaintStateTest, ApplyingTheCurrentSettingsRaisesNothingEvenAfterSnapshotFieldsMoved) {
    PaintContext c;
    PaintGetContext(&c);
    // Snapshot-only fields drift after the capture: they must not be applied or flagged.
    PaintShow = 1;
    PaintBoth = 1;
    MaskMode = PAINT_MASK_DRAW;
    PaintColor = {1, 2, 3, 4};
    PaintMenu = PAINT_MENU_SETUP;
    PaintContextChanges ch;
    // Each flag starts as -1, so ten unwritten flags would sum to -10 and fail NoFlag: the apply
    // has to store the zeros itself.
    memset(&ch, 0xff, sizeof ch);
    PaintUpdateContext(&c, &ch);
    EXPECT_TRUE(NoFlag(ch));
    EXPECT_EQ(PaintShow, 1);
    EXPECT_EQ(MaskMode, PAINT_MASK_DRAW);
    EXPECT_EQ(PaintColor.g, 2);
    EXPECT_EQ(PaintMenu, PAINT_MENU_SETUP);
    // The switches and modes are globals that outlast this test, so they are put back by hand.
    PaintShow = PaintBoth = 0;
    MaskMode = PAINT_MASK_OFF;
    PaintMenu = PAINT_MENU_RASTER;
}

TEST_F(PaintStateTest, EachDifferenceRaisesItsOwnFlag) {
    struct Case {
        const char* what;
        void (*change)(PaintContext*);
        int PaintContextChanges::*flag; // null: no flag at all
    };
    // strncpy fills the rest of a name field with zeros, which matters because the records are
    // later compared byte by byte, including what follows the terminator.
    const Case cases[] = {
        {"save correction", [](PaintContext* c) { strncpy(c->correct_save_name, "Warm", PAINT_NAME_SIZE); },
         &PaintContextChanges::correct_save},
        {"mask save correction", [](PaintContext* c) { strncpy(c->correct_save_mask_name, "X", PAINT_NAME_SIZE); },
         &PaintContextChanges::correct_save_mask},
        {"target correction", [](PaintContext* c) { strncpy(c->correct_target_name, "X", PAINT_NAME_SIZE); },
         &PaintContextChanges::correct_target},
        {"front correction", [](PaintContext* c) { strncpy(c->correct_front_name, "X", PAINT_NAME_SIZE); },
         &PaintContextChanges::correct_front},
        {"back correction", [](PaintContext* c) { strncpy(c->correct_back_name, "X", PAINT_NAME_SIZE); },
         &PaintContextChanges::correct_back},
        {"mask correction", [](PaintContext* c) { strncpy(c->correct_mask_name, "X", PAINT_NAME_SIZE); },
         &PaintContextChanges::correct_mask},
        {"medium", [](PaintContext* c) { c->medium = PAINT_MEDIUM_SMEAR; },
         &PaintContextChanges::medium},
        {"wash type", [](PaintContext* c) { c->wash_shade_type = 1; }, &PaintContextChanges::medium},
        {"brush size", [](PaintContext* c) { c->brush_size = 7; }, &PaintContextChanges::brush},
        {"roll source", [](PaintContext* c) { c->brush_roll_source = 4; },
         &PaintContextChanges::brush},
        {"brush type", [](PaintContext* c) { c->brush_type = 3; }, &PaintContextChanges::brush},
        {"colour amount", [](PaintContext* c) { c->brush_colour = 40; },
         &PaintContextChanges::colour},
        {"colour source", [](PaintContext* c) { c->brush_colour_source = 5; },
         &PaintContextChanges::colour},
        {"filter", [](PaintContext* c) { c->filter = 1; }, &PaintContextChanges::filter},
        {"filter name", [](PaintContext* c) { strncpy(c->filter_name, "Blur_big", PAINT_NAME_SIZE); }, nullptr},
        {"fill range", [](PaintContext* c) { c->fill_range = 9; }, nullptr},
    };
    for (const Case& k : cases) {
        // The previous case applied its change to the globals, so without this reset its
        // difference would still be there in the next capture.
        PaintSetDefaultSettings();
        PaintContext c{};
        PaintGetContext(&c);
        k.change(&c);
        PaintContextChanges ch;
        PaintUpdateContext(&c, &ch);
        if (k.flag) {
            EXPECT_EQ(ch.*k.flag, 1) << k.what;
            // With the expected flag cleared, NoFlag below can demand that all the others are
            // zero.
            ch.*k.flag = 0;
        }
        EXPECT_TRUE(NoFlag(ch)) << k.what << " raised another flag";
        // Applied: a second capture equals the record.
        PaintContext again{};
        PaintGetContext(&again);
        // Cases without a flag are covered here too: a fill range of 9 must arrive in its global
        // although nothing reports it.
        EXPECT_EQ(memcmp(&again, &c, sizeof c), 0) << k.what;
    }
    PaintSetDefaultSettings();
}

TEST_F(PaintStateTest, FilterNameGoesIntoBothGlobalsAndColourSourceIntoTheMenuChoice) {
    PaintContext c;
    PaintGetContext(&c);
    strcpy(c.filter_name, "Sharpen");
    c.brush_colour_source = PAINT_SOURCE_SAVE;
    PaintContextChanges ch;
    PaintUpdateContext(&c, &ch);
    EXPECT_STREQ(PaintFilterName, "Sharpen");
    EXPECT_STREQ(PaintLibraryFilterName, "Sharpen");
    // The menu choice has its own numbering: the source code for save is 6, but its menu choice is
    // 3.
    EXPECT_EQ(BrushColorUISource, 3);
    EXPECT_EQ(ch.colour, 1);
    EXPECT_EQ(PaintSetBrushColourUISource(PAINT_SOURCE_TARGET), 1);
    EXPECT_EQ(BrushColorUISource, 0);
    EXPECT_EQ(PaintSetBrushColourUISource(2), 0); // pressure is no colour source
    EXPECT_EQ(BrushColorUISource, 0);
}

TEST_F(PaintStateTest, NamesLongerThanTheirRoomAreCutNotOverrun) {
    PaintContext c;
    PaintGetContext(&c);
    memset(c.correct_front_name, 'a', sizeof c.correct_front_name); // no terminator at all
    PaintContextChanges ch;
    PaintUpdateContext(&c, &ch);
    // Of the 1024 bytes in the field, 1023 characters survive and the last byte holds the
    // terminator.
    EXPECT_EQ(strlen(paintCorrectFrontName), size_t(PAINT_NAME_SIZE - 1));
    EXPECT_EQ(ch.correct_front, 1);
}

TEST_F(PaintStateTest, DefaultsFollowTheDepthAndTheWordsTheCodes) {
    EXPECT_EQ(FillRangeNumeric.value, 50);
    ClrSetDepth(12, 0);
    // The fill range changes only when the defaults are stored again after the new depth is set.
    PaintSetDefaultSettings();
    EXPECT_EQ(FillRangeNumeric.value, 800);
    ClrSetDepth(8, 0);
    for (int m = 0; m < PAINT_MEDIUM_COUNT; m++)
        EXPECT_EQ(PaintMediumFromWord(PaintMediumWord(m)), m);
    EXPECT_STREQ(PaintMediumWord(9), "recursive_clone");
    // Medium codes end at 10, so 11 is the first one without a word.
    EXPECT_EQ(PaintMediumWord(11), nullptr);
    EXPECT_EQ(PaintMediumFromWord("oil"), -1);
    EXPECT_STREQ(PaintSourceWord(7), "target");
    EXPECT_EQ(PaintSourceWord(8), nullptr);
}

} // namespace
