// Stroke blocks written and read: delta coding, old tokens, quoted and counted texts, setup
// lines, byte-identical round trips under any numeric locale, and the refusal of input the
// writer never produces.
#include "channel/channel.h"
#include "strokes/strokeio.h"
#include "strokes/strokeshape.h"
#include "strokes/stroketest.h"
#include "testsupport/commalocale.h"

#include <clocale>
#include <cstring>
#include <random>
#include <string>

namespace {

// Feeds stroke lists through the writer and reader entirely in memory, so a test can compare exact
// text or hand the reader a few lines of its own. Write turns a list into a string, Read parses a
// string into a list, and Block cuts one stroke's block out of written text. The list and Add used
// by the tests come from StrokeTest. Lists that Read returns belong to the test, which disposes of
// them before using the same pointer again. The correction and keyer names are globals shared by
// writer and reader, so a test that changes them puts them back.
class StrokeIo : public StrokeTest {
protected:
    std::string Write(const PaintStroke* l) {
        // The stream sets buffer and size, and they are final only after fclose, so the string is
        // built after the close and the buffer freed last.
        char* buffer = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&buffer, &size);
        p_writeStrokes(f, l);
        fclose(f);
        std::string out(buffer, size);
        free(buffer);
        return out;
    }
    int Read(const std::string& text, PaintStroke** out) {
        // fmemopen takes a writable pointer, so the stream runs over a private copy that must live
        // until fclose.
        std::string copy = text;
        // Some C libraries refuse a zero-length memory stream. Empty text is therefore opened as
        // one byte, the string's terminator, and the fgetc below consumes it so that the reader
        // meets the end of the file at once.
        FILE* f = fmemopen(copy.data(), copy.size() ? copy.size() : 1, "r");
        if (copy.empty()) fgetc(f);
        const int result = p_readStrokes(f, out);
        fclose(f);
        return result;
    }
    // The block of stroke k (0-based) in a written section.
    static std::string Block(const std::string& text, int k) {
        // Each pass but the last steps 2 characters past the "{\n" it found. For k = 1 the first
        // pass stops just inside block 0 and the second finds the opening of block 1. Setup lines
        // before it are skipped, and the block must exist.
        size_t at = 0;
        for (int i = 0; i <= k; i++)
            at = text.find("{\n", at) + (i < k ? 2 : 0);
        return text.substr(at, text.find("}\n", at) + 2 - at);
    }
};

TEST_F(StrokeIo, EmptyListsWriteNothingAndReadEmpty) {
    EXPECT_EQ(Write(nullptr), "");
    PaintStroke* out = nullptr;
    EXPECT_EQ(Read("", &out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Read("keyer None\n", &out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(p_readStrokes(nullptr, &out), 0);
}

TEST_F(StrokeIo, IdenticalStrokesWriteOnlyTheirPoints) {
    Add(STROKE_RECTANGLE, {10, 20, 110, 70});
    // The copy matches its source in everything but the name, so the second block should need
    // hardly more than the point array.
    p_appendStrokeCopy(&list, list, "stroke1", 1);
    const std::string text = Write(list);
    EXPECT_EQ(text.find("correct_front Linear\n"), 0u);
    EXPECT_NE(text.find("keyer None\n"), std::string::npos);
    const std::string second = Block(text, 1);
    // These are plain substring searches, so they also rule out longer tokens such as
    // data_points_type or filter_name.
    EXPECT_EQ(second.find("type"), std::string::npos);
    EXPECT_EQ(second.find("name"), std::string::npos);
    EXPECT_NE(second.find("   data_points 2\n      10 20\n      110 70\n"), std::string::npos);
    PaintStroke* out = nullptr;
    ASSERT_EQ(Read(text, &out), 1);
    ASSERT_EQ(p_countStrokes(out, 1), 2);
    EXPECT_STREQ(out->name, "stroke1");
    EXPECT_STRNE(out->next->name, "stroke1"); // a fresh name
    // Values are stored x, y, x, y, so index 2 is the x of the second point.
    EXPECT_FLOAT_EQ(static_cast<float*>(out->next->dataPoints)[2], 110);
    p_disposeAllStrokes(&out, 0);

    // An empty block copies the stroke before it, without its shape keys.
    p_addShape(list, 1);
    std::string two = Write(list);
    // Keeps everything up to the second block's opening brace, which is the first "{" after the
    // first "}", and puts an empty block in its place.
    two = two.substr(0, two.find("{", two.find("}"))) + "{\n}\n";
    ASSERT_EQ(Read(two, &out), 1);
    EXPECT_EQ(out->shapeCount, 1);
    EXPECT_EQ(out->next->shapeCount, 0);
    EXPECT_EQ(out->next->dataPointsCount, 2);
    p_disposeAllStrokes(&out, 0);
}

TEST_F(StrokeIo, TransformPositionWrittenOnlyWhenItMoved) {
    // The two offsets lie on either side of the writer's tolerance: a shift of 0.00005 counts as
    // unmoved, 0.0002 as moved.
    for (auto [dx, written] : {std::pair{0.00005f, false}, {0.0002f, true}}) {
        PaintStroke* a = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
        PaintStroke* b = p_appendStrokeCopy(&list, a, nullptr, 0);
        b->transformPosition[0] = a->transformPosition[0] + dx;
        EXPECT_EQ(Block(Write(list), 1).find("transform_position") != std::string::npos, written);
        // Each pass starts from an empty list, so block 1 is the copy made in that pass.
        p_disposeAllStrokes(&list, 0);
    }
}

TEST_F(StrokeIo, OldTokensAndValueMappings) {
    struct Case {
        const char* line;
        int PaintStroke::*none;
        std::function<int(const PaintStroke*)> get;
        int expected;
    };
    // Old numbering is mapped while reading: draw_type 1 becomes 2, 3 becomes 1 and the unknown 9
    // becomes 0, whereas draw_type1 keeps its value. Brush colour source 2 becomes 7, but 5 stays
    // 5. Two cases put a second token on the same line, and the last shows that an unknown word is
    // passed over with its value, so that medium after it is still read.
    const std::vector<Case> cases = {
        {"draw_type 1", nullptr, [](auto s) { return int(s->drawType); }, 2},
        {"draw_type 3", nullptr, [](auto s) { return int(s->drawType); }, 1},
        {"draw_type 9", nullptr, [](auto s) { return int(s->drawType); }, 0},
        {"draw_type1 1", nullptr, [](auto s) { return int(s->drawType); }, 1},
        {"brush_colour_source 2", nullptr, [](auto s) { return s->brushColourSource; }, 7},
        {"brush_colour_source 5", nullptr, [](auto s) { return s->brushColourSource; }, 5},
        {"filter 256", nullptr, [](auto s) { return int(s->filterOn); }, 1},
        {"filter 65536", nullptr, [](auto s) { return int(s->filterOn); }, 0},
        {"selected 1", nullptr, [](auto s) { return int(s->selected); }, 1},
        {"opacity 0.5 medium 3", nullptr, [](auto s) { return int(s->medium); }, 3},
        {"clone 1 2 3 4", nullptr, [](auto s) { return int(s->clone[3]); }, 4},
        {"mask_colour 50", nullptr, [](auto s) { return int(p_getMaskColourValue(s)); }, 50},
        {"wibble 7 medium 2", nullptr, [](auto s) { return int(s->medium); }, 2},
    };
    for (const Case& c : cases) {
        PaintStroke* out = nullptr;
        ASSERT_EQ(Read(std::string("{\n   ") + c.line + "\n}\n", &out), 1) << c.line;
        EXPECT_EQ(c.get(out), c.expected) << c.line;
        p_disposeAllStrokes(&out, 0);
    }
}

TEST_F(StrokeIo, CountedTextsAndQuotedNames) {
    PaintStroke* out = nullptr;
    ASSERT_EQ(Read("{\n   text_string 5 'a b c'\n   filter_name 'soft edge'\n}\n", &out), 1);
    EXPECT_STREQ(out->textString, "a b c");
    EXPECT_STREQ(out->filterName, "soft edge");
    p_disposeAllStrokes(&out, 0);

    // The count, not the buffer, decides how much input is consumed: 2000 characters are read past
    // and 1024 kept.
    const std::string longText(2000, 'x');
    ASSERT_EQ(Read("{\n   text_string 2000 '" + longText + "'\n   medium 4\n}\n", &out), 1);
    EXPECT_EQ(strlen(out->textString), 1024u);
    EXPECT_EQ(out->medium, 4); // the rest of the text is not read as tokens
    p_disposeAllStrokes(&out, 0);

    // A text holding quotes and blanks survives its own count.
    Add(STROKE_TEXT, {5, 5});
    // The text is 14 characters long and has a quote as its third. A reader that stopped at the
    // next quote would return "it" and take the rest for tokens.
    strcpy(list->textString, "it's  'quoted'");
    strcpy(list->textFont, "Serif Bold");
    ASSERT_EQ(Read(Write(list), &out), 1);
    EXPECT_STREQ(out->textString, "it's  'quoted'");
    EXPECT_STREQ(out->textFont, "Serif Bold");
    p_disposeAllStrokes(&out, 0);
}

TEST_F(StrokeIo, SetupLinesSetTheirBuffersAnywhereOutsideBlocks) {
    PaintStroke* out = nullptr;
    ASSERT_EQ(Read("{\n}\ncorrect_mask warm\n{\n}\nkeyer green\n", &out), 1);
    EXPECT_STREQ(paintCorrectMaskName, "warm");
    EXPECT_STREQ(paintKeyName, "green");
    EXPECT_EQ(p_countStrokes(out, 1), 2);
    p_disposeAllStrokes(&out, 0);
    // Later tests would otherwise write these names in their setup lines, and the test of
    // identical strokes expects "keyer None".
    strcpy(paintCorrectMaskName, "Linear");
    strcpy(paintKeyName, "None");
}

// Fifty strokes of every type, with keyed channels, shapes and recorded 16-bit strokes. A
// block carries no "no name" line, so strokes without paste or correction names come before
// those that have them (as the recorded strokes of auto paint and the pastes of a cut world do).
PaintStroke* ManyStrokes() {
    // The fixed seed gives the same positions on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-500, 1500);
    PaintStroke* l = nullptr;
    const StrokeColour c{200, 100, 50, 0};
    const int geometry[] = {0, 1, 2, 3, 4, 5, 7, 8};
    for (int i = 0; i < 50; i++) {
        // The first ten are recorded strokes, with four 16-bit values per point. Their 70 points
        // make the third value run through 0 to 50 and start again.
        if (i < 10) {
            PaintStroke* s = p_allocateStroke(4, 1);
            p_makeStrokeChannels(s);
            p_setStrokeChannelDefaults(s);
            p_setStrokeChannelClipping(s);
            s->name = p_strdup(("auto" + std::to_string(i)).c_str());
            for (int k = 0; k < 70; k++)
                p_addStrokeShortPoint(s, int(pos(rng)), int(pos(rng)), k % 51, k % 8);
            p_appendStroke(&l, s);
            continue;
        }
        // Strokes 42 to 49 are the pastes. They come last because a later block could not take the
        // paste name away again.
        const int type = i >= 42 ? STROKE_PASTE : geometry[i % 8];
        const int points = type == STROKE_POLYGON ? 7 : 3;
        PaintStroke* s = p_addStroke(&l, type, i % 4, points, c, c, c,
                                     type == STROKE_PASTE ? "cut1" : nullptr, "warm");
        // Two floats per point, for the points and their left tangents alike.
        for (int k = 0; k < points * 2; k++) {
            static_cast<float*>(s->dataPoints)[k] = pos(rng);
            s->leftTangentDataPoints[k] = pos(rng);
        }
        // The remainders change from one stroke to the next, so these fields keep differing from
        // the stroke before and have to be written.
        s->pointInterp = static_cast<uint8_t>(i % 4);
        s->medium = static_cast<int16_t>(i % 3);
        s->clone[0] = pos(rng);
        s->transformPosition[1] = pos(rng);
        if (type == STROKE_TEXT) snprintf(s->textString, sizeof s->textString, "t %d 'x'", i);
        ChSetValue(s->colour1R, static_cast<float>(i));
        ChKey(s->brushRate, 3, 1);
        // Every third stroke gets two shape keys. The first value moves by 10 between them, so the
        // keys are taken from different points.
        if (i % 3 == 0) {
            p_addShape(s, 1);
            static_cast<float*>(s->dataPoints)[0] += 10;
            p_addShape(s, 20);
            s->shapeInterp = 1;
        }
    }
    p_setStrokeNames(l); // a repeated name is read back under a fresh one
    return l;
}

TEST_F(StrokeIo, WriteReadWriteIsByteIdenticalInAnyNumericLocale) {
    list = ManyStrokes();
    const std::string first = Write(list);
    PaintStroke* out = nullptr;
    ASSERT_EQ(Read(first, &out), 1);
    const std::string second = Write(out);
    // Compared as a bool so that a mismatch does not print both long texts.
    EXPECT_TRUE(second == first);
    p_disposeAllStrokes(&out, 0);

    // This half comes last, so a machine without such a locale skips only what follows.
    testsupport::CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale could be made (localedef)";
    char check[16];
    snprintf(check, sizeof check, "%g", 0.5);
    // Proves that the locale really changes printf output; without it the comparisons below could
    // pass without testing anything.
    ASSERT_STREQ(check, "0,5");
    // The expected text was written before the locale changed, so a single decimal comma would
    // break the match.
    EXPECT_TRUE(Write(list) == first);
    ASSERT_EQ(Read(first, &out), 1);
    EXPECT_TRUE(Write(out) == first);
    p_disposeAllStrokes(&out, 0);
}

// A file may give its points one value each: the stroke reads, and the continuity array made for
// it keeps to its points' values (no flag and kind pair written past them).
TEST_F(StrokeIo, PointsOfOneValueGetAContinuityArrayOfTheirOwnSize) {
    PaintStroke* out = nullptr;
    ASSERT_EQ(
        Read("{\n   data_points_size 1\n   data_points 3\n      1\n      2\n      3\n}\n", &out),
        1);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->dataPointsSize, 1);
    ASSERT_EQ(out->dataPointsCount, 3);
    ASSERT_NE(out->autoContinuityTangentDataPoints, nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(out->autoContinuityTangentDataPoints[i], 0.f) << i;
    // Writing the stroke back must also give input that the reader accepts.
    PaintStroke* again = nullptr;
    EXPECT_EQ(Read(Write(out), &again), 1);
    p_disposeAllStrokes(&again, 0);
    p_disposeAllStrokes(&out, 0);
}

TEST_F(StrokeIo, RefusedInputLeavesTheCallersListAlone) {
    // A valid stroke precedes each bad text, so the reader has already built something when it
    // fails and must drop it without touching the caller's list.
    const std::string good = "{\n   data_points 2\n      1 2\n      3 4\n}\n";
    const std::string longWord(250, 'w');
    const std::string longName(1100, 'n');
    // Each text breaks one rule. In "wide huge count" the count of 1000000 alone is under the
    // limit of 1048576 values, but 255 values per point make 255000000. "tangent count" gives 3
    // tangents for 2 points, and "cut block" ends before its closing brace. The literal with the
    // control character is split because "\x01b" would be read as the single character 0x1b.
    struct Case {
        const char* why;
        std::string text;
    } cases[] = {
        {"no number", "{\n   medium zero\n}\n"},
        {"no number in points", "{\n   data_points 2\n      1 2\n      x 4\n}\n"},
        {"long word", "{\n   " + longWord + " 1\n}\n"},
        {"long setup name", "keyer " + longWord + "\n"},
        {"long quoted name", "{\n   filter_name '" + longName + "'\n}\n"},
        {"negative text length", "{\n   text_string -3 'abc'\n}\n"},
        {"huge count", "{\n   data_points 99999999999\n}\n"},
        {"negative count", "{\n   data_points -4\n}\n"},
        {"wide huge count", "{\n   data_points_size 255\n   data_points 1000000\n}\n"},
        {"tangent count", "{\n   data_points 2\n      1 2\n      3 4\n   "
                          "left_tangent_data_points 3\n      0 0\n      0 0\n      0 0\n}\n"},
        {"shape on 16-bit", "{\n   data_points_size 4\n   data_points_type 1\n   "
                            "shape_data 1 1 \n      1 2 3 4\n}\n"},
        {"nan", "{\n   data_points 1\n      nan 2\n}\n"},
        {"infinite", "{\n   transform_position inf 0\n}\n"},
        {"cut block", good + "{\n   medium 2\n"},
        {"path in paste name", "{\n   paste_name ../../etc/passwd\n}\n"},
        {"slash in font", "{\n   text_font 'fonts/x'\n}\n"},
        {"host in prefix", "{\n   paste_prefix_name host:cuts\n}\n"},
        {"control in correction", "{\n   colour_correct_name a\x01"
                                  "b\n}\n"},
        {"path in keyer", "keyer /tmp/k\n"},
    };
    for (const Case& c : cases) {
        PaintStroke* mine = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
        // The head starts out non-null, so a reader that cleared or replaced it on failure would
        // be noticed.
        PaintStroke* head = mine;
        char before[STROKE_WORD_MAX];
        strcpy(before, paintKeyName);
        EXPECT_EQ(Read(good + c.text, &head), 0) << c.why;
        EXPECT_EQ(head, mine) << c.why;
        // Matters most for the two keyer cases, where the refused name must not reach the global
        // buffer.
        EXPECT_STREQ(paintKeyName, before) << c.why;
        p_disposeAllStrokes(&list, 0);
    }
}

} // namespace
