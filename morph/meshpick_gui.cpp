// Picking mesh elements in GL selection mode on a screen: the first element drawn under the
// pointer, the picked-only flag, names that name nothing and a selection buffer that overflows.
// The mesh records before the X headers, which define some of their field names as macros.
#include "morph/meshdecimate.h"
#include "morph/meshdraw.h"
#include "morph/meshdrawtest.h"

#include "chanedit/screentest.h"
#include "display/pointer.h"

namespace {

// Mesh x and y from 0 to 40 fill the 200-pixel viewport: 5 pixels a unit.
const float kView[16] = {2 / 40.f, 0, 0, 0, 0, 2 / 40.f, 0, 0, 0, 0, -0.01f, 0, -1, -1, 0, 1};

class PickScreen : public MeshTest {
protected:
    void SetUp() override {
        chanedittest::ClearScreen();
        glViewport(0, 0, 200, 200);
        MeshSetDrawSink(nullptr);
        MeshSetPickMatrix(kView);
        MeshSetPickSize(6, 6);
        m = TwoPatchMesh();
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        MeshTest::TearDown();
    }
    void PointAt(const float* p) {
        PointerX = static_cast<short>(p[0] * 5);
        PointerY = static_cast<short>(p[1] * 5);
    }
    MeshRecord* m = nullptr;
};

TEST_F(PickScreen, TheFirstElementDrawnUnderThePointerWins) {
    auto* v2 = Element<MeshVertexRecord>(m, MeshTypeVertex, 2);
    auto* v3 = Element<MeshVertexRecord>(m, MeshTypeVertex, 3);
    PointAt(v3->Point);
    EXPECT_EQ(MeshPickVertex(m, MeshDrawEvery), v3);
    v3->Point[0] = v2->Point[0];
    v3->Point[1] = v2->Point[1];
    PointAt(v2->Point);
    EXPECT_EQ(MeshPickVertex(m, MeshDrawEvery), v2);
    // Far from everything: nothing.
    const float empty[2] = {38, 38};
    PointAt(empty);
    EXPECT_EQ(MeshPickVertex(m, MeshDrawEvery), nullptr);
    EXPECT_EQ(MeshPickPatch(m, MeshDrawEvery), nullptr);
    // Inside a patch and on a spline.
    auto* p1 = Element<MeshPatchRecord>(m, MeshTypePatch, 1);
    MeshDecimatePatch(p1);
    PointAt(p1->grid + (5 * 11 + 5) * 3);
    EXPECT_EQ(MeshPickPatch(m, MeshDrawEvery), p1);
}

TEST_F(PickScreen, PickedOnlyFlagPicksAmongPickedTangents) {
    auto* t = Element<MeshTangentRecord>(m, MeshTypeTangent, 1);
    PointAt(t->Point);
    EXPECT_EQ(MeshPickTangent(m, MeshDrawEvery, nullptr), t);
    EXPECT_EQ(MeshPickTangent(m, MeshDrawPicked, nullptr), nullptr);
    t->flags |= MeshTangentPicked;
    EXPECT_EQ(MeshPickTangent(m, MeshDrawPicked, nullptr), t);
    EXPECT_TRUE(t->flags & MeshTangentPicked);
}

TEST_F(PickScreen, ANameThatNamesNothingGivesNull) {
    auto* v = Element<MeshVertexRecord>(m, MeshTypeVertex, 1);
    PointAt(v->Point);
    v->index = 99; // drawn under a name no live vertex has
    Debug = 1;
    testing::internal::CaptureStderr();
    MeshVertexRecord* got = MeshPickVertex(m, MeshDrawEvery);
    std::string messages = testing::internal::GetCapturedStderr();
    v->index = 1;
    EXPECT_EQ(got, nullptr);
    EXPECT_NE(messages.find("No entry is found for pick index?????"), std::string::npos)
        << messages;
}

TEST_F(PickScreen, AnOverflowingSelectionBufferStillGivesTheFirstHit) {
    // 300 vertices on one point: 1,200 words of hit records for a 500-word buffer.
    auto* v = Element<MeshVertexRecord>(m, MeshTypeVertex, 4);
    for (int k = 0; k < 300; k++) {
        MeshVertexRecord* extra = MeshNewGridVertex(m, 100 + k, 100);
        ASSERT_NE(extra, nullptr);
        MeshPlaceVertex(extra, v->Point);
    }
    PointAt(v->Point);
    EXPECT_EQ(MeshPickVertex(m, MeshDrawEvery), v);
}

} // namespace
