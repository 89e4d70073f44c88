// The channel views on a screen: what the spline, track and hierarchy views draw (through GL
// feedback and selection) and what the hierarchy pick finds.
#include "chanedit/canvas.h"
#include "chanedit/chdisplay.h"
#include "chanedit/screentest.h"
#include "channel/channel.h"
#include "display/kqgl.h"

#include <array>
#include <set>
#include <vector>

namespace {

class ViewScreen : public testing::Test {
protected:
    void SetUp() override {
        chanedittest::ClearScreen();
        canvas = CcAllocate();
        CcSetViewport(canvas, 0, 400, 0, 200);
        CcViewport(canvas);
        leaf = ChAllocate("gain");
        static GLuint base = 0;
        static short height = 0;
        if (!base) kqInitFont("fixed", &base, &height);
        font = base;
    }
    void TearDown() override {
        ChDispose(&leaf);
        CcDispose(&canvas);
        glDisable(GL_SCISSOR_TEST);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void Key(Channel* c, float frame, float value) {
        ChSetValue(c, value);
        ChKey(c, frame, 1);
        for (auto& k : c->keys)
            k.frameLock = k.valueLock = 0;
        ChUpdateSlopes(c);
    }
    void Window(float l, float r, float b, float t) {
        CcSetOrtho(canvas, l, r, b, t);
        CcOrtho(canvas);
    }
    // Line segments fed back by a draw, in window coordinates.
    template <typename F>
    std::vector<std::array<float, 4>> Lines(F draw) {
        std::vector<std::array<float, 4>> out;
        for (const auto& p : chanedittest::Feedback2D(draw))
            if (p.token == GL_LINE_TOKEN)
                out.push_back({p.v[0][0], p.v[0][1], p.v[1][0], p.v[1][1]});
        return out;
    }
    // Every name of every hit of a draw over the whole view.
    template <typename F>
    std::set<unsigned> Names(F draw) {
        GLuint buffer[4096];
        glSelectBuffer(4096, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(0);
        draw();
        int hits = glRenderMode(GL_RENDER);
        std::set<unsigned> names;
        for (int h = 0, i = 0; h < hits; ++h) {
            GLuint count = buffer[i];
            for (GLuint k = 0; k < count; ++k)
                names.insert(buffer[i + 3 + k]);
            i += 3 + static_cast<int>(count);
        }
        return names;
    }
    ChCanvasRecord* canvas = nullptr;
    Channel* leaf = nullptr;
    GLuint font = 0;
};

TEST_F(ViewScreen, SplineSegmentsAndEnds) {
    // One key: no segment, two extrapolated ends and an outlined box.
    Key(leaf, 5, 2);
    Window(0, 10, 0, 5);
    EXPECT_EQ(Lines([&] { ChSplineDrawOne(leaf, canvas); }).size(), 2u + 4u);
    leaf->keys[0].valueLock = 1; // a locked key's box is filled: no outline
    EXPECT_EQ(Lines([&] { ChSplineDrawOne(leaf, canvas); }).size(), 2u);
    // Constant interpolation: a step along 0 to (10, 0) and up to (10, 5).
    ChClear(leaf);
    Key(leaf, 0, 0);
    Key(leaf, 10, 5);
    ChSetInterpType(leaf, CH_INTERP_CONSTANT);
    auto lines = Lines([&] { ChSplineDrawOne(leaf, canvas); });
    ASSERT_GE(lines.size(), 2u); // the step, then the boxes
    // The window fills the 401 x 201 pixels of the viewport (corners inclusive).
    EXPECT_NEAR(lines[0][2], 401, 0.5);
    EXPECT_NEAR(lines[0][3], 0, 0.5);
    EXPECT_NEAR(lines[1][3], 201, 0.5);
}

TEST_F(ViewScreen, HermiteSampling) {
    Key(leaf, 0, 0);
    Key(leaf, 1000, 5);
    struct Case {
        float right;
        double segments;
    } cases[] = {{1000, 100}, {4, 40}};
    for (const auto& c : cases) {
        ChClear(leaf);
        Key(leaf, 0, 0);
        Key(leaf, c.right, 5);
        Window(0, c.right, 0, 5);
        for (auto& k : leaf->keys)
            k.frameLock = 1; // filled boxes: the lines are the curve's
        double segments = static_cast<double>(Lines([&] { ChSplineDrawOne(leaf, canvas); }).size());
        EXPECT_NEAR(segments, c.segments, 1) << c.right;
    }
}

TEST_F(ViewScreen, TangentNames) {
    Key(leaf, 2, 1);
    Key(leaf, 8, 4);
    Window(0, 10, 0, 5);
    auto names = Names([&] { ChSplineDrawTangents(leaf, canvas, -1); });
    EXPECT_EQ(names, (std::set<unsigned>{1000, 1001, 10000, 10002}));
    leaf->keys[1].broken = 1;
    names = Names([&] { ChSplineDrawTangents(leaf, canvas, 1); });
    EXPECT_EQ(names, (std::set<unsigned>{1001, 10002, 10003}));
    ChSetInterpType(leaf, CH_INTERP_LINEAR); // no tangents
    EXPECT_EQ(Names([&] { ChSplineDrawTangents(leaf, canvas, -1); }), (std::set<unsigned>{}));
}

TEST_F(ViewScreen, TrackRowsAndHiddenOrCollapsedGroups) {
    Channel* root = ChAllocate("root");
    Channel* group = ChAllocate("group");
    Channel* a = ChAllocate("a");
    Channel* b = ChAllocate("b");
    ChSetFather(group, root);
    ChSetFather(a, group);
    ChSetFather(b, root);
    Key(a, 1, 1);
    Key(a, 9, 2);
    Key(b, 4, 0);
    int pick = 1;
    for (Channel* c : {root, group, a, b})
        c->pickNumber = static_cast<int16_t>(pick++);
    Window(0, 10, -100, 10);
    auto track = [&] { return Names([&] { ChTrackDraw(root, canvas, &font, 0, 20); }); };
    EXPECT_EQ(track(), (std::set<unsigned>{1, 2, 3, 4}));
    ChSetSelected(a, 1);
    EXPECT_EQ(track(), (std::set<unsigned>{1, 2, 3, 4, 1000, 1001, 1002}));
    ChSetSelected(a, 0);
    group->collapsed = 1; // its own row stays, its child's goes
    EXPECT_EQ(track(), (std::set<unsigned>{1, 2, 4}));
    group->collapsed = 0;
    group->hidden = 1; // the whole subtree goes
    EXPECT_EQ(track(), (std::set<unsigned>{1, 4}));
    // The spline view hides the hidden group's leaves too: only b's key and tangent are left.
    EXPECT_EQ(Names([&] { ChSplineDraw(root, canvas); }), (std::set<unsigned>{1000, 10000}));
    group->hidden = 0;
    EXPECT_EQ(Names([&] { ChSplineDraw(root, canvas); }),
              (std::set<unsigned>{1000, 1001, 10000, 10002}));
    ChDispose(&root);
}

TEST_F(ViewScreen, HierarchyPick) {
    if (!font) GTEST_SKIP() << "no X font";
    CcSetViewport(canvas, 0, 199, 0, 199);
    CcSetOrtho(canvas, 0, 200, 0, 200); // a world unit a pixel
    Channel* root = ChAllocate("grp");
    ChSetFather(leaf, root);
    ChSetValue(leaf, 2.5f);
    int name = kqGetStrWidth(&font, "gain"), blank = kqGetStrWidth(&font, " ");
    ASSERT_GT(name, 0);
    // Rows: the group at (10, 150), the leaf at (10 + 8, 130); boxes 15 high.
    struct Case {
        int x, y;
        Channel* channel;
        int part;
    } cases[] = {
        {15, 157, root, 1},
        {10 + 22, 157, root, 2},
        {18 + 2, 137, leaf, 1},
        {18 + name + blank + 5, 137, leaf, 2},
        {18 + name + blank + 60, 137, nullptr, -1}, // right of the value box
        {100, 20, nullptr, -1},
    };
    for (const auto& c : cases) {
        int part = 9;
        EXPECT_EQ(ChHierarchyPicking(root, canvas, 10, 150, c.x, c.y, 20, 8, &font, &part),
                  c.channel)
            << c.x << "," << c.y;
        EXPECT_EQ(part, c.part) << c.x << "," << c.y;
    }
    // The disclosure triangle: expanded points down, collapsed points right (s = 15).
    CcOrtho(canvas);
    auto corners = [&] {
        std::vector<std::array<float, 2>> v;
        for (const auto& p :
             chanedittest::Feedback2D([&] { ChHierarchyDraw(root, &font, 10, 150, 20, 8); }))
            if (p.token == GL_POLYGON_TOKEN) v.insert(v.end(), p.v.begin(), p.v.end());
        return v;
    };
    auto expanded = corners();
    ASSERT_EQ(expanded.size(), 3u);
    EXPECT_NEAR(expanded[2][0], 10 + 7, 0.01); // the tip (s/2, 0)
    EXPECT_NEAR(expanded[2][1], 150, 0.01);
    root->collapsed = 1;
    auto collapsed = corners();
    ASSERT_EQ(collapsed.size(), 3u);
    EXPECT_NEAR(collapsed[2][0], 10 + 15, 0.01); // the tip (s, s/2)
    EXPECT_NEAR(collapsed[2][1], 150 + 7, 0.01);
    // A collapsed group hides its leaf from the pick too.
    int part = 9;
    EXPECT_EQ(ChHierarchyPicking(root, canvas, 10, 150, 20, 137, 20, 8, &font, &part), nullptr);
    ChCutChildFromParent(leaf);
    ChDispose(&root);
}

} // namespace
