// Pastes: naming, lookups by name and frame index, cleaning, restoring from the saved list,
// deep copies of sequences, the origin of a paste stroke and the two outlines.
#include "strokes/paste.h"

#include "strokes/stroketest.h"

#include <cstring>
#include <string>

namespace {

// Checks the paste functions against the global state they work on: pasteList, savePasteList, the
// current paste and the name counter. That state outlives a test, so the fixture empties both
// lists before and after each one and restarts the counter, which makes generated names
// predictable. Sequence builds a head with numbered frames for the lookup, copy and stroke origin
// tests; Fill sets the alpha the outline test reads.
class PasteTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        p_deleteAllPaste();
        p_disposePasteList(&savePasteList);
        pasteNameCounter = 1;
    }
    void TearDown() override {
        p_deleteAllPaste();
        p_disposePasteList(&savePasteList);
        StrokeTest::TearDown();
    }
    static std::string ListNames(const PasteRecord* p) {
        std::string out;
        for (; p; p = p->next)
            out += std::string(p->name) + (p->next ? " " : "");
        return out;
    }
    // A head with frames 0 .. n-1, frame i filled with level i + 1.
    static PasteRecord* Sequence(int n, int w = 4, int h = 3) {
        // The head is 0 x 0 and holds no pixels itself. With no name given it gets a generated
        // one, so tests read head->name.
        PasteRecord* head = PaintCreatePaste(0, 0, 0, 0, CLR_FMT_RGBA, 1, nullptr);
        for (int i = 0; i < n; i++) {
            PasteRecord* f = PaintCreatePasteSequence(head, 10, 20, w, h, CLR_FMT_RGBA, i);
            std::memset(f->Fh.buffer, i + 1, size_t(f->Fh.size));
            p_getFramePasteOutline(f);
            // The range grows with the frames: after the third call it is 0 to 2. With n of 0 it
            // is not set here.
            p_setPasteSequenceStartEnd(head, 0, i);
        }
        return head;
    }
    // Writes byte 3 of each pixel and leaves the colours as they are, so the paste must be 8-bit
    // RGBA.
    static void Fill(PasteRecord* p, uint8_t alpha) {
        for (int y = 0; y < p->height; y++)
            for (int x = 0; x < p->width; x++)
                FrameHeaderPixel(&p->Fh, x, y)[3] = alpha;
    }
};

TEST_F(PasteTest, GeneratedNamesSkipNamesInUse) {
    PaintCreatePaste(0, 0, 2, 2, CLR_FMT_RGBA, 0, "paste1");
    // The counter starts at 1 and paste1 is taken, so the generator moves on to paste2 and leaves
    // the counter one past it, at 3.
    PasteRecord* p = PaintCreatePaste(0, 0, 2, 2, CLR_FMT_RGBA, 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "paste2");
    EXPECT_EQ(pasteNameCounter, 3);
    EXPECT_EQ(currentPaste, p);
    EXPECT_STREQ(p->correctName, "Paste");
    EXPECT_EQ(p->correctData, nullptr);
    EXPECT_EQ(p->Fh.fmt, CLR_FMT_RGBA);
    EXPECT_EQ(p->Fh.depth, 8);

    // A frame paste is named after its head and is not in the list under that name.
    PasteRecord* head = PaintCreatePaste(0, 0, 0, 0, CLR_FMT_RGBA, 1, "paste4");
    EXPECT_EQ(head->Fh.buffer, nullptr);
    PasteRecord* f = PaintCreatePasteSequence(head, 0, 0, 2, 2, CLR_FMT_RGBA, 12);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "paste4.12");
    EXPECT_EQ(p_getPasteByName("paste4.12"), nullptr);
    EXPECT_EQ(currentPaste, head);
    EXPECT_EQ(PaintCreatePasteSequence(nullptr, 0, 0, 2, 2, CLR_FMT_RGBA, 1), nullptr);
    EXPECT_STREQ(p_getLastPasteName(), "paste4");
    EXPECT_STREQ(p_getCurrentPasteName(), "paste4");

    p_deleteAllPaste();
    EXPECT_EQ(currentPaste, nullptr);
    EXPECT_EQ(p_getCurrentPasteName(), nullptr);
}

TEST_F(PasteTest, SequenceIndexClamps) {
    PasteRecord* plain = PaintCreatePaste(0, 0, 2, 2, CLR_FMT_RGBA, 0, "plain");
    PasteRecord* head = Sequence(10);
    // A plain paste is found whatever the index. In the ten-frame sequence the index is held to 0
    // to 9, so 42 gives frame 9 and -1 gives frame 0.
    const struct {
        const char* name;
        int index;
        int frame; // -1: the plain paste itself
    } cases[] = {
        {"plain", -5, -1}, {"plain", 0, -1}, {"plain", 1000, -1},
        {nullptr, 3, 3},   {nullptr, 42, 9}, {nullptr, -1, 0},
    };
    for (const auto& c : cases) {
        const char* name = c.name ? c.name : head->name;
        PasteRecord* got = p_getPasteBySequenceName(name, c.index);
        SCOPED_TRACE(std::string(name) + " " + std::to_string(c.index));
        if (c.frame < 0) {
            EXPECT_EQ(got, plain);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::string(got->name),
                      std::string(head->name) + "." + std::to_string(c.frame));
        }
    }
    EXPECT_EQ(p_getPasteBySequenceName("none", 0), nullptr);
    PasteRecord* empty = PaintCreatePaste(0, 0, 0, 0, CLR_FMT_RGBA, 1, "empty");
    EXPECT_EQ(p_getPasteBySequenceName(empty->name, 0), nullptr);
}

TEST_F(PasteTest, CleaningKeepsTheTailAndPastesInUse) {
    for (const char* n : {"a", "b", "c"})
        PaintCreatePaste(0, 0, 2, 2, CLR_FMT_RGBA, 0, n);
    p_cleanPasteList(nullptr); // no strokes and several pastes: only the tail stays
    EXPECT_EQ(ListNames(pasteList), "c");

    // The list is now c, d, e. The stroke's name protects c and the tail position protects e, so
    // only d goes.
    for (const char* n : {"d", "e"})
        PaintCreatePaste(0, 0, 2, 2, CLR_FMT_RGBA, 0, n);
    PaintStroke* s = Add(STROKE_PASTE, {0, 0});
    s->pasteName = p_strdup("c");
    p_cleanPasteList(list);
    EXPECT_EQ(ListNames(pasteList), "c e");
    p_free(&s->pasteName);
    p_cleanPasteList(list);
    EXPECT_EQ(ListNames(pasteList), "e");
}

TEST_F(PasteTest, RestoringFromTheSavedListKeepsCurrentNames) {
    for (const char* n : {"paste1", "paste2"})
        PaintCreatePaste(0, 0, 2, 2, CLR_FMT_RGBA, 0, n);
    p_copyAllPasteToSave();
    p_deleteAllPaste();
    // This paste2 is a new record under a saved name. The restore must keep it and bring in only
    // paste1, ahead of the current pastes.
    PasteRecord* current = PaintCreatePaste(0, 0, 2, 2, CLR_FMT_RGBA, 0, "paste2");
    PaintCreatePaste(0, 0, 2, 2, CLR_FMT_RGBA, 0, "paste3");
    PasteRecord* last = p_appendAllPasteFromSaveToHead();
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->name, "paste1");
    EXPECT_EQ(ListNames(pasteList), "paste1 paste2 paste3");
    EXPECT_EQ(p_getPasteByName("paste2"), current);
    EXPECT_EQ(pasteList->next->prev, pasteList);
    EXPECT_EQ(p_appendAllPasteFromSaveToHead(), nullptr); // nothing new the second time

    p_copyAllPasteFromSave();
    EXPECT_EQ(ListNames(pasteList), "paste1 paste2");
}

TEST_F(PasteTest, DeepCopyOfASequenceKeepsFramesRangeAndOutlines) {
    PasteRecord* head = Sequence(3);
    // Only the original gets a correction, so the checks in the loop show that a copy starts
    // uncorrected, with the default name and no corrected pixels.
    ASSERT_TRUE(PaintAllocatePasteCorrectData(head->frames));
    p_setPasteCorrectName(head->frames, "warm");
    PasteRecord* copy = p_copyPaste(head);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, head->name);
    EXPECT_EQ(copy->sequence, 1);
    EXPECT_EQ(copy->sequenceStart, 0);
    EXPECT_EQ(copy->sequenceEnd, 2); // a restored sequence still saves all its frames
    EXPECT_EQ(p_countPastes(copy->frames), 3);
    const PasteRecord* a = head->frames;
    for (const PasteRecord* b = copy->frames; b; b = b->next, a = a->next) {
        EXPECT_STREQ(a->name, b->name);
        EXPECT_EQ(std::memcmp(a->Fh.buffer, b->Fh.buffer, size_t(a->Fh.size)), 0);
        ASSERT_EQ(a->outlineCount, b->outlineCount);
        EXPECT_EQ(std::memcmp(a->outline, b->outline, sizeof(PastePoint) * size_t(a->outlineCount)),
                  0);
        EXPECT_STREQ(b->correctName, "Paste");
        EXPECT_EQ(b->correctData, nullptr);
    }
    p_disposePasteList(&copy);
}

TEST_F(PasteTest, OutlinesOfTheAlphaAndOfTheBorder) {
    PasteRecord* p = PaintCreatePaste(0, 0, 4, 3, CLR_FMT_RGBA, 0, "box");
    p_getGeometryPasteOutline(p, 0);
    EXPECT_EQ(p->outlineCount, 0); // fully transparent
    Fill(p, 255);
    p_getGeometryPasteOutline(p, 0);
    std::string got;
    for (int i = 0; i < p->outlineCount; i++)
        got += std::to_string(p->outline[i].x) + "," + std::to_string(p->outline[i].y) + " ";
    // The rows come first, each giving its leftmost and rightmost opaque pixel; then the columns
    // add their top and bottom. Corners the rows have found are not repeated, which leaves 10
    // points for 4 x 3.
    EXPECT_EQ(got, "0,0 3,0 0,1 3,1 0,2 3,2 1,0 1,2 2,0 2,2 ");
    p_getFramePasteOutline(p);
    // The border outline does repeat the corners: two points for each of 3 rows and 4 columns make
    // 14. Index 1 is the right end of the first row, index 13 the bottom of the last column.
    EXPECT_EQ(p->outlineCount, 14);
    EXPECT_EQ(p->outline[1].x, 3);
    EXPECT_EQ(p->outline[13].y, 2);

    // At 12 bits the alpha sits in the upper bits of its word.
    ClrSetDepth(12, 0);
    PasteRecord* deep = PaintCreatePaste(0, 0, 2, 1, CLR_FMT_RGBA, 0, "deep");
    auto* words = static_cast<uint16_t*>(deep->Fh.buffer);
    // A pixel takes four words, so words 3 and 7 are the alphas of pixels 0 and 1. Shifted down
    // four bits they read 0 and 1, and only pixel 1 is outlined.
    words[3] = 0x000F; // below one level
    words[7] = 0x0010;
    p_getGeometryPasteOutline(deep, 0);
    ASSERT_EQ(deep->outlineCount, 1);
    EXPECT_EQ(deep->outline[0].x, 1);
    ClrSetDepth(8, 0);
}

TEST_F(PasteTest, PasteStrokeOriginMovesOntoThePaste) {
    PasteRecord* head = Sequence(2, 8, 6); // frames at (10, 20), 8 x 6
    PaintStroke* s = Add(STROKE_PASTE, {0, 0, 30, -4});
    s->pasteName = p_strdup(head->name);
    p_resetPasteOrigin(s);
    const float* v = static_cast<const float*>(s->dataPoints);
    const size_t k = s->dataPointsSize;
    // The frame's centre is 10 + 8 / 2 = 14 and 20 + 6 / 2 = 23. Both points move by that much, so
    // (30, -4) becomes (44, 19).
    EXPECT_FLOAT_EQ(v[0], 14);
    EXPECT_FLOAT_EQ(v[1], 23);
    EXPECT_FLOAT_EQ(v[k], 44);
    EXPECT_FLOAT_EQ(v[k + 1], 19);
    p_resetPasteOrigin(nullptr);
}

} // namespace
