// Rendering strokes into the frames of a range: a rectangle keyed at frames 1 and 5 rendered into
// five frames (each against its golden picture and against the model's own evaluation), field
// rendering (two positions half a frame apart on alternate lines, checked with numpy), a stop by
// the pen in the first frame, a range already past, an empty list, and "PaintBoth" saving every
// frame twice.
#include "strokes/geomtest.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "edit/effect.h"
#include "menu/viewing.h"
#include "platform/devclock.h"
#include "testsupport/screencapture.h"
#include "testsupport/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RenderTest : public GeomTest {
protected:
    static inline std::vector<std::vector<uint8_t>> saved; // every save, in order
    static inline std::vector<int> savedFrame, savedMask;
    static inline int loads = 0, polls = 0, stopAfter = -1;

    void SetUp() override {
        GeomTest::SetUp();
        if (IsSkipped()) return;
        saved.clear(), savedFrame.clear(), savedMask.clear();
        loads = polls = 0;
        stopAfter = -1;
        // A clip of black frames; a save keeps what the destination holds.
        GeomFrames.loadFrame = [] {
            loads++;
            PaintClearBuffer(&PaintDestinationPBuf->Fh, PaintColour{0, 0, 0, 255});
        };
        GeomFrames.saveFrame = [] {
            const auto* p = static_cast<const uint8_t*>(PaintDestinationPBuf->Fh.buffer);
            saved.emplace_back(p, p + size_t(painttest::FW) * painttest::FH * 4);
            savedFrame.push_back(PaintFrameNumeric.value);
            savedMask.push_back(MaskMode);
            return 1;
        };
        GeomPointer.read = [] { return ++polls == stopAfter ? 1 : 0; };
        GeomPointer.waitOff = [] {};
    }

    // The keyed rectangle as the page's list, in the page's red (as a stroke made on the page
    // takes the paint colour). Each frame's reveal is prepared from the stroke's own settings
    // over the page's tiles: the reveal buffer holds green before, which no frame may show.
    PaintStroke* KeyedList() {
        PaintStroke* s = KeyedRectangle();
        p_setColourChannelValues(s->colour1R, s->colour1G, s->colour1B, 100, 0, 0);
        SetReveal(PaintColour{0, ClrGetLmt(), 0, ClrGetLmt()});
        Seed(s);
        return s;
    }
    void Range(int first, int last) {
        PaintFrameNumeric.value = first;
        PaintFramesNumeric.value = last;
    }
    static void WritePpm(const fs::path& path, const std::vector<uint8_t>& rgba) {
        std::ofstream f(path, std::ios::binary);
        f << "P6\n" << painttest::FW << " " << painttest::FH << "\n255\n";
        // Rows bottom up in the buffer: the picture's top row first.
        for (int y = painttest::FH - 1; y >= 0; y--)
            for (int x = 0; x < painttest::FW; x++)
                f.write(reinterpret_cast<const char*>(&rgba[(size_t(y) * painttest::FW + x) * 4]),
                        3);
    }
    float CentreX(const std::vector<uint8_t>& rgba, int row = -1) {
        int n = 0;
        double sx = 0;
        for (int y = 0; y < painttest::FH; y++) {
            if (row >= 0 && y != row) continue;
            for (int x = 0; x < painttest::FW; x++)
                if (rgba[(size_t(y) * painttest::FW + x) * 4] > 128) n++, sx += x;
        }
        return n ? float(sx / n) : -1;
    }
};

TEST_P(RenderTest, AKeyedRectangleIsRenderedIntoEveryFrameOfTheRange) {
    PaintStroke* s = KeyedList();
    Range(1, 5);
    PaintProcessStrokes(nullptr);
    // The current frame saved first, then each of the five.
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(savedFrame, (std::vector<int>{1, 1, 2, 3, 4, 5}));
    EXPECT_EQ(PaintFrameNumeric.value, 5);
    EXPECT_EQ(paintProcessing, 0);
    EXPECT_EQ(geometryUndoBufferValid, 0);
    EXPECT_EQ(paintStrokes, s) << "the strokes stay";
    const fs::path goldens = fs::path(ZINTH_STROKES_TESTDATA);
    testsupport::TempDir dir;
    for (int f = 1; f <= 5; f++) {
        p_setGeometryFrameNumber(float(f));
        float tx = 0, ty = 0, tz = 0;
        p_getTransTXYZ(s, &tx, &ty, &tz);
        EXPECT_NEAR(CentreX(saved[size_t(f)]), 19.5f + tx, 0.1) << "frame " << f;
        const std::string name = "render_rectangle_" + std::to_string(f);
        WritePpm(dir / (name + ".ppm"), saved[size_t(f)]);
        const std::string convert = "/usr/bin/convert " + (dir / (name + ".ppm")).string() + " " +
                                    (dir / (name + ".png")).string();
        if (std::system(convert.c_str()) != 0) GTEST_SKIP() << "no /usr/bin/convert";
        EXPECT_TRUE(
            testsupport::MatchesGolden(dir / (name + ".png"), goldens / (name + ".png"), 2, 0.002));
    }
    // Pixels 10 to 29, then 90 to 109.
    EXPECT_FLOAT_EQ(CentreX(saved[1]), 19.5f);
    EXPECT_FLOAT_EQ(CentreX(saved[5]), 99.5f);
}

TEST_P(RenderTest, FieldsShowTwoPositionsHalfAFrameApartOnAlternateLines) {
    if (!fs::exists("/usr/bin/python3") ||
        std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "numpy is not installed (scripts/deps/strokes.txt)";
    PaintStroke* s = KeyedList();
    paintGeometryField = 1;
    Range(2, 2);
    PaintProcessStrokes(nullptr);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FLOAT_EQ(p_getGeometryFrameNumber(), 2) << "the half frame does not outlive the pass";
    float at[2];
    for (int i = 0; i < 2; i++) {
        p_setGeometryFrameNumber(2 + 0.5f * float(i));
        float tz;
        p_getTransTXYZ(s, &at[i], &tz, &tz);
    }
    testsupport::TempDir dir;
    WritePpm(dir / "fields.ppm", saved[1]);
    const fs::path script = dir / "check.py";
    testsupport::WriteFile(script, R"(import sys, numpy as np
data = open(sys.argv[1], 'rb').read()
parts = data.split(b'\n', 3)
w, h = map(int, parts[1].split())
img = np.frombuffer(parts[3], dtype=np.uint8).reshape(h, w, 3)
red = img[:, :, 0] > 128
rows = [r for r in range(h) if red[r].any()]
even = [np.nonzero(red[r])[0].mean() for r in rows if r % 2 == 0]
odd = [np.nonzero(red[r])[0].mean() for r in rows if r % 2 == 1]
a, b = float(sys.argv[2]), float(sys.argv[3])
if not even or not odd: sys.exit('no strokes on both fields')
e, o = np.mean(even), np.mean(odd)
if np.ptp(even) > 0.01 or np.ptp(odd) > 0.01: sys.exit('a field holds two positions')
if abs(abs(e - o) - abs(b - a)) > 0.6: sys.exit('fields %g and %g, want %g apart' % (e, o, b - a))
if min(abs(e - 19.5 - a), abs(o - 19.5 - a)) > 0.1: sys.exit('no field at the frame')
print('fields at', e, o)
)");
    const std::string cmd = "/usr/bin/python3 " + script.string() + " " +
                            (dir / "fields.ppm").string() + " " + std::to_string(at[0]) + " " +
                            std::to_string(at[1]);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_NE(at[0], at[1]) << "the rectangle moves between the fields";
}

// Without the scratch buffers of a field pass, frames are rendered whole (never two stale
// pictures interlaced) and the operator is told, on each render.
TEST_P(RenderTest, FieldsWithoutTheirBuffersAreRenderedWholeAndSaid) {
    TestHome home; // the shipped texts, for the message
    MessageInit();
    KeyedList();
    paintGeometryField = 1;
    PaintBuffer* const scratch = PaintUndoMaskPBuf;
    PaintUndoMaskPBuf = nullptr;
    const MessageDrawHooks hooks = MessageHooks;
    static std::vector<std::string> shown;
    MessageHooks.draw = [](const MessageArea&, const char* text, int) { shown.push_back(text); };
    for (int render = 0; render < 2; render++) {
        SCOPED_TRACE(render);
        saved.clear();
        shown.clear();
        Range(2, 3);
        PaintProcessStrokes(nullptr);
        ASSERT_EQ(saved.size(), 3u);
        int said = 0;
        for (const std::string& text : shown)
            said += text.find("no free buffers for fields") != std::string::npos;
        EXPECT_EQ(said, 1) << "said once per render";
        // Every row of the rectangle at one place: the frame's own position, no second field.
        const float whole = CentreX(saved[1]);
        ASSERT_GT(whole, 0);
        for (int y = 0; y < painttest::FH; y++) {
            const float row = CentreX(saved[1], y);
            if (row >= 0) {
                ASSERT_NEAR(row, whole, 0.01) << "row " << y;
            }
        }
    }
    MessageHooks = hooks;
    PaintUndoMaskPBuf = scratch;
    paintGeometryField = 0;
}

TEST_P(RenderTest, StopsPastRangesEmptyListsAndPaintBoth) {
    struct Case {
        int first, last, stopAfter, both;
        bool strokes;
        std::vector<int> frames, masks;
        int endFrame;
    } cases[] = {
        // A stop during the first frame writes it and leaves the next one current.
        {1, 5, 1, false, true, {1, 1}, {0, 0}, 2},
        // A single frame range stopped: the current frame stays on it.
        {3, 3, 1, false, true, {3, 3}, {0, 0}, 3},
        // A range already past: nothing rendered, the frame on the last.
        {7, 5, -1, false, true, {7}, {0}, 5},
        // Paint both: every frame saved twice, the mask pass second.
        {1, 2, -1, true, true, {1, 1, 1, 2, 2}, {0, 0, 1, 0, 1}, 2},
        // No strokes: nothing at all, not even the first save.
        {1, 5, -1, false, false, {}, {}, 1},
    };
    for (const Case& c : cases) {
        p_disposeAllStrokes(&paintStrokes, 0);
        if (c.strokes) KeyedList();
        saved.clear(), savedFrame.clear(), savedMask.clear();
        polls = 0;
        stopAfter = c.stopAfter;
        PaintBoth = c.both;
        Range(c.first, c.last);
        const int loadsBefore = loads;
        PaintProcessStrokes(nullptr);
        EXPECT_EQ(savedFrame, c.frames) << "range " << c.first << "-" << c.last;
        EXPECT_EQ(savedMask, c.masks) << "range " << c.first << "-" << c.last;
        EXPECT_EQ(PaintFrameNumeric.value, c.endFrame) << "range " << c.first << "-" << c.last;
        EXPECT_EQ(MaskMode, 0);
        if (c.strokes) {
            EXPECT_GT(loads, loadsBefore) << "reloaded at the end";
        }
    }
    PaintBoth = 0;
}

TEST_P(RenderTest, AFrameThatCannotBeSavedGivesTheViewBack) {
    KeyedList();
    Range(1, 5);
    PaintShow = 1;
    GeomFrames.saveFrame = [] {
        if (++polls > 2) throw ErrorJump{109};
        return 1;
    };
    VuSetZoom(ViewingGetVu(), 2);
    EXPECT_THROW(PaintProcessStrokes(nullptr), ErrorJump);
    EXPECT_EQ(paintProcessing, 0);
    EXPECT_EQ(PaintShow, 1);
    EXPECT_FLOAT_EQ(VuGetZoom(ViewingGetVu()), 2);
    VuSetZoom(ViewingGetVu(), 1);
    PaintShow = 0;
}

// Each rendered frame is offered to the disk recorder at its index; a second's pause follows
// each frame the recorder took, none the others; the bracket closes once.
TEST_P(RenderTest, EachRenderedFrameIsOfferedToTheRecorder) {
    static std::vector<int> offered;
    static std::vector<uint64_t> pausedBefore; // ticks paused when each frame was offered
    static int began, ended;
    offered.clear();
    pausedBefore.clear();
    began = ended = 0;
    const ModuleDdrHooks saved = ModuleDdr;
    ModuleDdr.begin = [] { return ++began, 1; };
    ModuleDdr.recordFrame = [](void* buffer, int index) {
        EXPECT_NE(buffer, nullptr);
        offered.push_back(index);
        pausedBefore.push_back(DevClockTicksAsked());
        return index % 2 == 0 ? 1 : 0; // the recorder takes the even ones
    };
    ModuleDdr.end = [](int, int) { ++ended; };
    DevClockSetSpeed(1000);
    DevClockResetPauses();
    KeyedList();
    Range(1, 5);
    PaintProcessStrokes(nullptr);
    const uint64_t pauses = DevClockPauses(), ticks = DevClockTicksAsked();
    DevClockSetSpeed(1);
    ModuleDdr = saved;
    EXPECT_EQ(offered, (std::vector<int>{0, 1, 2, 3, 4}));
    // A second (100 ticks) after frames 0, 2 and 4, each before the next frame is drawn.
    EXPECT_EQ(pausedBefore, (std::vector<uint64_t>{0, 100, 100, 200, 200}));
    EXPECT_EQ(ticks, 300u);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(pauses, 3u);
}

INSTANTIATE_TEST_SUITE_P(Bits8, RenderTest, ::testing::Values(8));

} // namespace
