// Motion paths on a screen: what is drawn (through GL feedback, selection and read-back) and
// what the pointer picks.
#include "chanedit/camera.h"
#include "chanedit/pathdraw.h"
#include "chanedit/screentest.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "channel/vmath.h"
#include "display/pointer.h"

#include <set>
#include <vector>

namespace {

class PathScreen : public testing::Test {
protected:
    void SetUp() override {
        chanedittest::ClearScreen();
        camera = ChCameraAllocate();
        ChCameraSetViewport(camera, 0, 199, 0, 199);
        ChCameraSetOrtho(camera, 0, -100, 100, -100, 100, -1000, 1000);
        ChCameraViewport(camera);
        ChCameraSetup(camera);
        timing = ChAllocate("speed");
        path = ChPathAllocate("path", 2, nullptr, nullptr);
        ChPathSetTimingChannel(path, timing);
        ChPathDisplaySetLineStyles(0, 0);
    }
    void TearDown() override {
        ChPathDispose(&path);
        ChDispose(&timing);
        ChCameraDispose(&camera);
        glDisable(GL_SCISSOR_TEST);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    ChPathKeyRecord* Add(float frame, float x, float y) {
        const float p[3] = {x, y, 0};
        return ChPathAddKey(path, frame, p);
    }
    // The window pixel of a world point in the test camera (x, y = world + 100).
    static void PointAt(const float p[3]) {
        PointerX = static_cast<short>(p[0] + 100);
        PointerY = static_cast<short>(p[1] + 100);
    }
    // The key indices whose handles of one kind are drawn, found by selection over the view.
    std::set<int> HandleNames(int kind) {
        GLuint buffer[512];
        glSelectBuffer(512, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(static_cast<GLuint>(-1));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ChPathDrawHandles(path, camera, kind);
        int hits = glRenderMode(GL_RENDER);
        std::set<int> names;
        for (int h = 0, i = 0; h < hits; ++h) {
            GLuint n = buffer[i];
            if (n > 0) names.insert(static_cast<int>(buffer[i + 3 + n - 1]));
            i += 3 + static_cast<int>(n);
        }
        ChCameraSetup(camera);
        return names;
    }
    // Line segments that one draw feeds back.
    template <typename F>
    static int Lines(F draw) {
        int lines = 0;
        for (const auto& p : chanedittest::Feedback2D(draw))
            lines += p.token == GL_LINE_TOKEN;
        return lines;
    }
    ChCameraRecord* camera = nullptr;
    Channel* timing = nullptr;
    ChPathRecord* path = nullptr;
};

TEST_F(PathScreen, OneKeyDrawsOnlyItsSquare) {
    Add(0, -50, -50);
    EXPECT_EQ(Lines([&] { ChPathDrawSpline(path, 0); }), 0);
    EXPECT_EQ(Lines([&] { ChPathDrawTangents(path); }), 0);
    EXPECT_EQ(HandleNames(1), (std::set<int>{0}));
    EXPECT_TRUE(HandleNames(2).empty()); // no left handle on the first key of an open path
    EXPECT_TRUE(HandleNames(3).empty()); // nor a right one on the last
}

TEST_F(PathScreen, CurveFromSamplesOrByFrames) {
    Add(0, -50, -50);
    Add(10, 0, 50);
    Add(20, 50, -50);
    ChPathUpdateCurve(path);
    ASSERT_GT(path->sampleCount, 0);
    // From samples: the first key, then every sample; by frames: one vertex a frame, 0 to 20.
    EXPECT_EQ(Lines([&] { ChPathDrawSpline(path, 0); }), path->sampleCount);
    EXPECT_EQ(Lines([&] { ChPathDrawSpline(path, 1); }), 20);
    EXPECT_EQ(HandleNames(1), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(HandleNames(2), (std::set<int>{1, 2}));
    EXPECT_EQ(HandleNames(3), (std::set<int>{0, 1}));
    // A closed path shows one key less: its last lies on its first.
    Add(30, 0, -80);
    ChPathSetClosed(path, 1);
    ChPathUpdateCurve(path);
    EXPECT_EQ(HandleNames(1), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(HandleNames(2), (std::set<int>{0, 1, 2}));
}

// Tangent lines are stippled: with both patterns 0 they do not show.
TEST_F(PathScreen, TangentStipples) {
    Add(0, -50, -50);
    Add(10, 50, 50);
    ChPathUpdateCurve(path);
    auto lit = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        ChCameraSetup(camera);
        ChPathDrawTangents(path);
        glFinish();
        std::vector<unsigned char> px(200 * 200 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 200, 200, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        int n = 0;
        for (unsigned char c : px)
            n += c > 0;
        return n;
    };
    EXPECT_EQ(lit(), 0);
    ChPathDisplaySetLineStyles(0xFFFF, 0xFFFF);
    EXPECT_GT(lit(), 20);
    ChPathDisplaySetLineStyles(0, 0);
}

TEST_F(PathScreen, PicksHandlesAndCurves) {
    ChPathKeyRecord* k0 = Add(0, -50, -50);
    ChPathKeyRecord* k1 = Add(10, 0, 50);
    Add(20, 50, -50);
    ChPathUpdateCurve(path);
    float p[3];
    struct Case {
        ChPathKeyRecord* key;
        int which; // 1 position, 3 right tangent
        int tangents;
        int result, kind, index;
    } cases[] = {
        {k1, 1, 1, 1, 1, 1}, {k0, 3, 1, 1, 3, 0}, {k0, 3, 0, 0, -1, -1}, // tangents not asked for
    };
    for (const auto& c : cases) {
        if (c.which == 1)
            ChPathKeyGetPos(path, c.key, p);
        else
            ChPathKeyGetRightTangent(path, c.key, p);
        PointAt(p);
        int kind = 9, index = 9;
        EXPECT_EQ(ChPathHandlesPick(path, camera, c.tangents, &kind, &index), c.result);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(index, c.index);
    }
    // A left handle on its key's position wins over the position.
    ChPathKeyGetPos(path, k1, p);
    ChPathMoveTangent(path, k1, 0, p);
    PointAt(p);
    int kind, index;
    EXPECT_EQ(ChPathHandlesPick(path, camera, 1, &kind, &index), 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(index, 1);

    // The curve: through the first key, not in an empty corner.
    ChPathKeyGetPos(path, k0, p);
    PointAt(p);
    EXPECT_EQ(ChPathPick(path, camera), 1);
    const float corner[3] = {-90, 90, 0};
    PointAt(corner);
    EXPECT_EQ(ChPathPick(path, camera), 0);

    Channel* timing2 = ChAllocate("speed2");
    ChPathRecord* other = ChPathAllocate("other", 2, nullptr, nullptr);
    ChPathSetTimingChannel(other, timing2);
    const float a[3] = {-90, 80, 0}, b[3] = {90, 80, 0};
    ChPathAddKey(other, 0, a);
    ChPathAddKey(other, 10, b);
    ChPathRecord* both[2] = {path, other};
    const float onOther[3] = {0, 80, 0};
    PointAt(onOther);
    EXPECT_EQ(ChPathArrayPick(both, 2, camera, &index), 1);
    EXPECT_EQ(index, 1);
    PointAt(corner);
    EXPECT_EQ(ChPathArrayPick(both, 2, camera, &index), 0);
    EXPECT_EQ(index, -1);
    ChPathDispose(&other);
    ChDispose(&timing2);
}

} // namespace
