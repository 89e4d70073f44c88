// Light nodes without a screen: defaults, spread and falloff, attributes and motion-path
// keying, activity, copies and the scene-file block.
#include "coLight.h"

#include "coNode.h"
#include "coNodeIO.h"
#include "coNodeTestSupport.h"

#include "channel/channel.h"
#include "channel/path.h"
#include "channel/vectorchannel.h"

#include <cstdlib>

namespace {

// Checks light nodes through numbered attributes, getters, keyed channels and the node matrix,
// without ever binding a light. The tests take their database and root from the scene fixture they
// extend. The scene-file test registers two functions under the name Light without naming a
// database, so teardown puts nulls there after each test, before the base fixture cleans up.
struct CoLightTest : cotest::SceneTest {
    void TearDown() override {
        CoNodeIOAddMethod("Light", nullptr, nullptr);
        cotest::SceneTest::TearDown();
    }
};

TEST_F(CoLightTest, NewLightDefaults) {
    CoNode* n = CoLightAllocate(db, "L");
    CoLightData* l = CoLightGet(n);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(CoNodeGetType(n), CO_LIGHT);
    EXPECT_EQ(n->flags, 0u);
    // The index is the attribute number: 0 to 2 are the position, 10 the spread and 11 the
    // falloff.
    const float expect[12] = {100, 0, 500, 0, 0, 0, 100, 100, 100, 100, 180, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(CoLightGetAttribute(l, i), expect[i]) << i;
    EXPECT_TRUE(CoLightIsActive(l));
    EXPECT_EQ(CoLightGetSpreadAngle(l), 180);
    EXPECT_EQ(CoLightGetFalloff(l), 0);
    CoLightSetActive(l, 0, 0, 0);
    EXPECT_FALSE(CoLightIsActive(l));
    EXPECT_FALSE(CoLightIsActive(nullptr));
    EXPECT_EQ(CoLightGet(root), nullptr);
}

TEST_F(CoLightTest, SpreadAndFalloffTable) {
    CoLightData* l = CoLightGet(CoLightAllocate(db, "L"));
    // A spread up to 90 is reported as set; 91 reads back as 180 with falloff 0, whatever falloff
    // was stored.
    const struct {
        float spread, falloff, wantSpread, wantFalloff;
    } cases[] = {{45, 50, 45, 50}, {90, 10, 90, 10}, {91, 50, 180, 0}, {200, 150, 180, 0}};
    for (const auto& c : cases) {
        CoLightSetAttribute(l, 10, c.spread, 0, 0);
        CoLightSetAttribute(l, 11, c.falloff, 0, 0);
        EXPECT_EQ(CoLightGetSpreadAngle(l), c.wantSpread) << c.spread;
        EXPECT_EQ(CoLightGetFalloff(l), c.wantFalloff) << c.spread;
    }
}

TEST_F(CoLightTest, MotionPathModeKeysThePath) {
    CoNode* n = CoLightAllocate(db, "L");
    CoLightData* l = CoLightGet(n);
    CoLightSetAttribute(l, 1, 20, 1, 10);
    // A new light starts in motion path mode, so the key at frame 10 goes to the path and the Y
    // channel gets none.
    EXPECT_EQ(l->path->keyCount, 1);
    EXPECT_TRUE(ChVectorGetY(l->position)->keys.empty());
    CoNodeSetMotionPathMode(n, 0);
    CoLightSetAttribute(l, 1, 30, 1, 10);
    EXPECT_EQ(ChVectorGetY(l->position)->keys.size(), 1u);
    float m[16];
    CoNodeGetMatrix(n, m);
    // Elements 12 to 14 hold the translation: X and Z keep their defaults and Y is the 30 set
    // last.
    EXPECT_EQ(m[12], 100);
    EXPECT_EQ(m[13], 30);
    EXPECT_EQ(m[14], 500);
}

TEST_F(CoLightTest, CopyAndSceneFile) {
    // Static, so the creating lambda can use it without a capture; it must be set before the read.
    static CoDatabase* target = nullptr;
    CoNodeIOAddMethod("Light", [](CoNode* n) { return int(n->type == CO_LIGHT); },
                      [] { return CoLightAllocate(target, ""); });
    CoNode* n = CoLightAllocate(db, "L");
    CoLightData* l = CoLightGet(n);
    CoLightSetAttribute(l, 7, 50, 1, 3);
    CoNode* c = CoNodeCopy(n);
    CoLightData* k = CoLightGet(c);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(CoLightGetAttribute(k, 7), 50);
    // The copy's path must be timed by its own speed channel, or rekeying one light would retime
    // the other.
    EXPECT_EQ(k->path->timing, k->speed);
    EXPECT_NE(k->speed, l->speed);
    char tmpl[] = "/tmp/coLight.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/l.nodes";
    ASSERT_EQ(CoNodeSaveFile(path.c_str(), root), 1);
    CoDatabase* other = CoDatabaseAllocate();
    target = other;
    EXPECT_EQ(CoNodeReadFile(path.c_str(), other), 1);
    EXPECT_EQ(CoDatabaseCountNodes(other, CO_LIGHT), 2);
    EXPECT_EQ(CoLightGetAttribute(CoLightGet(CoDatabaseGetNode(other, 1)), 7), 50);
    CoDatabaseDispose(&other);
    EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

} // namespace
