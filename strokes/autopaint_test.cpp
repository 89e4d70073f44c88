// Auto paint with recorded strokes on a paint viewer: three strokes recorded from a scripted pen
// leave the picture as it was and switch the page to play; playing paints all three; processing
// six frames writes them on over four frames (forward and backward, whole or per stroke); a pen
// press stops a process run after the frame in progress; a recording past the point limit is
// refused with a message.
#include "paint/paintgltest.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "paint/paintauto.h"
#include "paint/paintbrushtest.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintraster.h"
#include "paint/paintstrokehooks.h"
#include "paint/painttransform.h"
#include "strokes/stroke.h"

#include <cstring>
#include <functional>

namespace {

using namespace painttest;

struct AutoPenSample {
    int down;
    float x, y;
};

class AutoPaintStrokes : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        saved = PaintStrokeHook;
        tilesBefore = TileGetLayout(); // the canvas's tiling, set as the paint page sets it
        StrokesInstallHooks();
        PaintAutoHook = {};
        PaintAutoHook.penRead = [] { return ++reads >= touchAt ? 1 : 0; };
        PaintAutoHook.penFlow = [] {
            const AutoPenSample s = script[std::min(next++, script.size() - 1)];
            PointerX = short(s.x), PointerY = short(s.y);
            FloatPointerX = s.x, FloatPointerY = s.y;
            FloatPointerPressure = s.down ? 1.0f : 0.0f;
            PointerPressureOn = s.down;
            return s.down;
        };
        PaintAutoHook.waitPenUp = [] {};
        PaintAutoHook.waitPenDown = [] {};
        PaintAutoHook.pause = [] {};
        reads = 0, touchAt = 1 << 30, next = 0;
        script.clear();
    }
    void TearDown() override {
        // The buffers the roles were given went with the test's canvas, whose pool ended with the
        // test's body: releasing them here would reach records the pool has already freed.
        PaintDestinationPBuf = PaintRevealPBuf = PaintUndoPBuf = PaintFrontPBuf = nullptr;
        PaintStrokeHook.disposeAllStrokes(&paintAutoStrokes, 0);
        paintAutoStrokes = nullptr;
        PaintStrokeHook = saved;
        PaintAutoHook = {};
        paintAutoType = 0, paintAutoUser = 0;
        PaintAutoPlayByStroke = PaintAutoPlayBackward = PaintAutoPlayOffset = 0;
        paintAutoWriteOnNumeric.value = 1;
        PointerFlowFunction = PointerFlowPaint;
        PaintFreeBrushes();
        TileSetLayout(tilesBefore); // as the page's end gives it back
    }
    bool Ready(Canvas& canvas) {
        if (!canvas.ok) return false;
        PaintScreen(0, 0);
        zp = *PaintGetZPCanvas();
        if (TileInitScreen(&zp, FW, FH, 1) != 1) return false;
        PaintAllocateBuffers(PAINT_BUF_FRAME, 6);
        for (PaintBuffer** b :
             {&PaintDestinationPBuf, &PaintRevealPBuf, &PaintUndoPBuf, &PaintFrontPBuf}) {
            *b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
            if (!*b) return false;
        }
        ground = Canvas::Noise(FW, FH, 4);
        std::memcpy(PaintDestinationPBuf->Fh.buffer, ground.data(), ground.size());
        std::memcpy(PaintFrontPBuf->Fh.buffer, ground.data(), ground.size());
        SolidRedBrushOnTheRasterMenu(8, 4);
        ScreenModified = CanvasModified = MaskModified = 0;
        PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
        return true;
    }
    // Three horizontal strokes across the picture at image rows 20, 60 and 100, then a press far
    // off the canvas that ends the recording.
    void ScriptThreeStrokes() {
        for (float row : {20.0f, 60.0f, 100.0f}) {
            for (int i = 0; i <= 40; i++)
                script.push_back({1, float(zp.x1 + 20 + i * 3), float(zp.y1) + row});
            script.push_back({0, float(zp.x1 + 140), float(zp.y1) + row});
        }
        script.push_back({1, float(zp.x2 + 200), float(zp.y2 + 200)});
    }
    void Record() {
        paintAutoType = PAINT_AUTO_USER;
        paintAutoUser = 0;
        ScriptThreeStrokes();
        PaintAutoPaint(nullptr);
    }
    // Painted pixels (differing from the ground) of a picture on rows around image row r.
    int PaintedNear(const std::vector<uint8_t>& picture, int row) const {
        const size_t px = ClrGetBitPerChnl() == 8 ? 4 : 8;
        int n = 0;
        for (int y = row - 4; y <= row + 4; y++)
            for (int x = 0; x < FW; x++) {
                const size_t o = (size_t(y) * FW + x) * px;
                n += std::memcmp(&picture[o], &ground[o], px) != 0;
            }
        return n;
    }
    std::vector<uint8_t> Destination() const {
        const auto* p = static_cast<const uint8_t*>(PaintDestinationPBuf->Fh.buffer);
        return {p, p + ground.size()};
    }
    // Processes frames 1 to 6; the destination of each frame as saved.
    std::vector<std::vector<uint8_t>> Process() {
        static std::vector<std::vector<uint8_t>>* out;
        static AutoPaintStrokes* self;
        std::vector<std::vector<uint8_t>> frames;
        out = &frames, self = this;
        PaintAutoHook.loadFrame = [] {
            std::memcpy(PaintDestinationPBuf->Fh.buffer, self->ground.data(), self->ground.size());
            PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
        };
        PaintAutoHook.saveFrame = [] {
            PaintSaveBuffers();
            if (CanvasModified) out->push_back(self->Destination());
            CanvasModified = 0;
            return 1;
        };
        PaintFrameNumeric = {1, 1, 6, 1};
        PaintFramesNumeric = {6, 1, 6, 1};
        stoppedWith.clear();
        try {
            PaintAutoProcess();
        } catch (const ErrorJump&) {
            stoppedWith = ErrorLastText();
        }
        PaintAutoHook.loadFrame = nullptr;
        PaintAutoHook.saveFrame = nullptr;
        return frames;
    }
    TestHome home;
    PaintStrokeHooks saved{};
    TileLayout tilesBefore;
    Rect zp{};
    std::vector<uint8_t> ground;
    static inline std::vector<AutoPenSample> script;
    static inline size_t next = 0;
    static inline int reads = 0, touchAt = 0;
    std::string stoppedWith; // the error that ended the last Process(), "" when none did
};

TEST_F(AutoPaintStrokes, RecordingLeavesThePictureAndPlayingPaintsAllThree) {
    Canvas canvas(8);
    ASSERT_TRUE(Ready(canvas));
    Record();
    EXPECT_EQ(PaintCountStrokes(paintAutoStrokes, 1), 3);
    EXPECT_EQ(paintAutoUser, 1) << "the page turns to play";
    EXPECT_EQ(Destination(), ground);
    EXPECT_EQ(CanvasModified, 0);
    EXPECT_NE(std::strstr(MessageBuffer, "Recorded 3 strokes"), nullptr) << MessageBuffer;

    PaintAutoPaint(nullptr);
    EXPECT_EQ(CanvasModified, 1);
    PaintSaveBuffers();
    ScreenModified = 1;
    PaintSaveBuffers();
    const auto painted = Destination();
    for (int row : {20, 60, 100})
        EXPECT_GT(PaintedNear(painted, row), 100) << row;
    EXPECT_EQ(PaintedNear(painted, 40), 0);
}

TEST_F(AutoPaintStrokes, ProcessWritesOnOverFramesAndStopsAtThePen) {
    Canvas canvas(8);
    ASSERT_TRUE(Ready(canvas));
    Record();
    ASSERT_EQ(PaintCountStrokes(paintAutoStrokes, 1), 3);
    paintAutoWriteOnNumeric.value = 4;
    auto total = [&](const std::vector<uint8_t>& f) {
        return PaintedNear(f, 20) + PaintedNear(f, 60) + PaintedNear(f, 100);
    };

    const auto forward = Process();
    ASSERT_EQ(forward.size(), 6u);
    for (int k = 1; k < 4; k++)
        EXPECT_GT(total(forward[size_t(k)]), total(forward[size_t(k) - 1])) << k;
    EXPECT_EQ(forward[4], forward[3]);
    EXPECT_EQ(forward[5], forward[3]);
    EXPECT_EQ(PaintedNear(forward[0], 100), 0) << "a quarter of the recording is the first stroke";
    EXPECT_EQ(PaintFrameNumeric.value, 6);

    PaintAutoPlayBackward = 1;
    const auto backward = Process();
    ASSERT_EQ(backward.size(), 6u);
    EXPECT_EQ(backward[0], forward[3]);
    EXPECT_EQ(backward[2], forward[1]);
    EXPECT_EQ(backward[4], ground) << "written off";
    EXPECT_EQ(backward[5], ground);

    // Per stroke, half of each stroke on the first frame of a write-on of two.
    PaintAutoPlayBackward = 0;
    PaintAutoPlayByStroke = 1;
    paintAutoWriteOnNumeric.value = 2;
    const auto perStroke = Process();
    ASSERT_EQ(perStroke.size(), 6u);
    for (int row : {20, 60, 100})
        EXPECT_GT(PaintedNear(perStroke[0], row), 0) << row;
    EXPECT_LT(total(perStroke[0]), total(perStroke[1]));

    // Every run so far went to the end; a press after the first frame saves that frame, ends
    // the run and says where, as every process stopped by the pen does.
    EXPECT_EQ(stoppedWith, "");
    touchAt = reads + 1;
    EXPECT_EQ(Process().size(), 1u);
    EXPECT_EQ(PaintFrameNumeric.value, 2);
    EXPECT_NE(stoppedWith.find("PAINT : Stopped at frame 1 of 6"), std::string::npos)
        << stoppedWith;

    // A save refused on the third frame ends the run there, on that frame.
    touchAt = 1 << 30;
    static int saves;
    saves = 0;
    PaintAutoHook.saveFrame = [] { return ++saves <= 3 ? 1 : 0; };
    PaintAutoHook.loadFrame = [] {};
    PaintFrameNumeric = {1, 1, 6, 1};
    PaintAutoProcess();
    EXPECT_EQ(saves, 4) << "the current frame, two painted ones, the refused one";
    EXPECT_EQ(PaintFrameNumeric.value, 3);
}

TEST_F(AutoPaintStrokes, ProcessRefusesRecordingOffsetAndNothingToPlay) {
    Canvas canvas(8);
    ASSERT_TRUE(Ready(canvas));
    struct Case {
        int user, offset, record;
        const char* says;
    } const cases[] = {{1, 0, 0, "No recorded"}, {0, 0, 1, "Recording"}, {1, 1, 1, "offset"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        if (c.record) Record();
        paintAutoType = PAINT_AUTO_USER;
        paintAutoUser = c.user, PaintAutoPlayOffset = c.offset;
        MessageBuffer[0] = 0;
        EXPECT_TRUE(Process().empty());
        EXPECT_NE(std::strstr(MessageBuffer, c.says), nullptr) << MessageBuffer;
        PaintAutoPlayOffset = 0;
    }
}

TEST_F(AutoPaintStrokes, PlayOffsetAndTheRecordingLimit) {
    Canvas canvas(8);
    ASSERT_TRUE(Ready(canvas));
    Record();
    // Played relative to the pen: every point after the first moves by the pen's distance from
    // the first recorded point.
    PaintAutoPlayOffset = 1;
    paintAutoUser = 1;
    PointerX = short(zp.x1 + 30), PointerY = short(zp.y1 + 30);
    p_autoFlowBegin(0, 1.0f, 0);
    std::vector<std::pair<float, float>> played;
    while (paintAutoRunning && played.size() < 10)
        if (PointerFlowFunction()) played.push_back({FloatPointerX, FloatPointerY});
    p_autoFlowEnd();
    ASSERT_EQ(played.size(), 10u);
    EXPECT_FLOAT_EQ(played[1].first, float(zp.x1 + 30 + 3));
    EXPECT_FLOAT_EQ(played[1].second, float(zp.y1 + 30));
    PaintAutoPlayOffset = 0;

    // One stroke longer than the limit: it is dropped and the recording ends with a message.
    paintAutoUser = 0;
    script.clear(), next = 0;
    for (int i = 0; i <= PAINT_AUTO_MAX_POINTS + 5; i++)
        script.push_back({1, float(zp.x1 + (i % 2)), float(zp.y1 + 10)});
    script.push_back({0, float(zp.x1), float(zp.y1)});
    MessageBuffer[0] = 0;
    p_autoFlowBegin(0, 1.0f, 0);
    while (paintAutoRunning)
        PointerFlowFunction();
    EXPECT_EQ(PaintCountStrokes(paintAutoStrokes, 1), 0);
    EXPECT_NE(std::strstr(MessageBuffer, "Recorded 0 strokes"), nullptr) << MessageBuffer;
}

} // namespace

// One recorded stroke written on over four frames: each frame shows the stroke from its start to
// the frame's fraction of its length (a quarter, a half, three quarters, all), and written off
// backward the same lengths in the other order, then nothing.
TEST_F(AutoPaintStrokes, WriteOnShowsEachFramesFractionOfTheStroke) {
    Canvas canvas(8);
    ASSERT_TRUE(Ready(canvas));
    paintAutoType = PAINT_AUTO_USER;
    paintAutoUser = 0;
    for (int i = 0; i <= 40; i++)
        script.push_back({1, float(zp.x1 + 20 + i * 3), float(zp.y1 + 60)});
    script.push_back({0, float(zp.x1 + 140), float(zp.y1 + 60)});
    script.push_back({1, float(zp.x2 + 200), float(zp.y2 + 200)});
    PaintAutoPaint(nullptr);
    ASSERT_EQ(PaintCountStrokes(paintAutoStrokes, 1), 1);
    // The painted columns of a frame near the stroke's row: first and last, -1 when none.
    auto extent = [&](const std::vector<uint8_t>& f) {
        int first = -1, last = -1;
        for (int x = 0; x < FW; x++)
            for (int y = 56; y <= 64; y++) {
                const size_t o = (size_t(y) * FW + x) * 4;
                if (std::memcmp(&f[o], &ground[o], 4) == 0) continue;
                if (first < 0) first = x;
                last = x;
                break;
            }
        return std::pair{first, last};
    };
    paintAutoWriteOnNumeric.value = 4;
    for (int backward : {0, 1}) {
        PaintAutoPlayBackward = backward;
        const auto frames = Process();
        ASSERT_EQ(frames.size(), 6u);
        for (int k = 0; k < 6; k++) {
            SCOPED_TRACE("backward " + std::to_string(backward) + " frame " + std::to_string(k));
            const float f = PaintAutoWriteOnFraction(k, 4, backward);
            const auto [first, last] = extent(frames[size_t(k)]);
            if (f == 0) {
                EXPECT_EQ(frames[size_t(k)], ground);
                continue;
            }
            // The brush is 4 wide: its dabs reach 2 either side of the played points.
            EXPECT_NEAR(first, 20, 3);
            EXPECT_NEAR(last, 20 + 120 * f, 4);
        }
    }
}

// Paint made on the frame before a recording is neither taken back nor forgotten: the picture
// keeps it and it stays marked unsaved, so leaving the frame writes it.
TEST_F(AutoPaintStrokes, RecordingKeepsEarlierUnsavedPaint) {
    Canvas canvas(8);
    ASSERT_TRUE(Ready(canvas));
    auto* d = static_cast<uint8_t*>(PaintDestinationPBuf->Fh.buffer);
    std::memset(d, 0xEE, size_t(FW) * 4 * 10); // an earlier stroke, not yet saved
    PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
    const auto before = Destination();
    CanvasModified = 1;
    Record();
    EXPECT_EQ(PaintCountStrokes(paintAutoStrokes, 1), 3);
    EXPECT_EQ(Destination(), before);
    EXPECT_EQ(CanvasModified, 1) << "the earlier paint would be dropped at the next frame";
}
