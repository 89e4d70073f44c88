// Axis nodes: defaults, the matrix T.Rx.Ry.Rz.S.Sh against a plain double-precision product,
// the small-scale and shear thresholds, the inverse, motion-path keying, scaling of the
// animation, copies and the scene-file block.
#include "coAxis.h"

#include "coNode.h"
#include "coNodeIO.h"
#include "coNodeTestSupport.h"

#include "channel/channel.h"
#include "channel/path.h"
#include "channel/vectorchannel.h"
#include "channel/vmath.h"

#include <cmath>
#include <cstdlib>

namespace {

using cotest::Kids;

// Row-major 4x4 in double, built and multiplied independently of the matrix routines.
struct M4 {
    // Indexed as row, then column, while the matrices under test are column-major; MatrixTable
    // therefore compares with element 4 * col + row.
    double m[4][4];
};

M4 Identity() {
    M4 r{};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

M4 Mul(const M4& a, const M4& b) {
    // Starts at zero because the loops add up into each element.
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Works out the expected matrix from the same twelve values an axis takes: degrees for r, percent
// for s and sh. It repeats the thresholds of the axis code, so a change of 0.0001 there has to be
// made here as well.
M4 Expected(const float t[3], const float r[3], const float s[3], const float sh[3]) {
    const double d = 3.14159265358979323846 / 180;
    M4 T = Identity();
    for (int i = 0; i < 3; ++i)
        T.m[i][3] = t[i];
    M4 Rx = Identity(), Ry = Identity(), Rz = Identity();
    double cx = std::cos(r[0] * d), sx = std::sin(r[0] * d);
    // The signs are those of a right-handed rotation on column vectors: about Z, +90 degrees takes
    // the x axis to the y axis.
    Rx.m[1][1] = cx, Rx.m[1][2] = -sx, Rx.m[2][1] = sx, Rx.m[2][2] = cx;
    double cy = std::cos(r[1] * d), sy = std::sin(r[1] * d);
    Ry.m[0][0] = cy, Ry.m[0][2] = sy, Ry.m[2][0] = -sy, Ry.m[2][2] = cy;
    double cz = std::cos(r[2] * d), sz = std::sin(r[2] * d);
    Rz.m[0][0] = cz, Rz.m[0][1] = -sz, Rz.m[1][0] = sz, Rz.m[1][1] = cz;
    M4 S = Identity();
    for (int i = 0; i < 3; ++i) {
        double f = s[i] * 0.01;
        // A tiny scale becomes +0.0001 whatever its sign, so that the product agrees with the
        // clamped matrix.
        S.m[i][i] = std::fabs(f) < 0.0001 ? 0.0001 : f;
    }
    // Reads left to right as the matrix is defined, so the scaling acts on a point before the
    // rotations and the translation.
    M4 result = Mul(Mul(Mul(Mul(T, Rx), Ry), Rz), S);
    double a = sh[0] * 0.01, b = sh[1] * 0.01, c = sh[2] * 0.01;
    if (std::fabs(a) >= 0.0001 || std::fabs(b) >= 0.0001 || std::fabs(c) >= 0.0001) {
        M4 Sh = Identity(); // x += a y; y += b x; z += c x + c y
        Sh.m[0][1] = a;
        Sh.m[1][0] = b;
        // The third shear stands in two columns of the z row. Shears of 30, -20 and 10 % take (1,
        // 1, 1) to (1.3, 0.8, 1.2).
        Sh.m[2][0] = c;
        Sh.m[2][1] = c;
        result = Mul(result, Sh);
    }
    return result;
}

struct CoAxisTest : cotest::SceneTest {
    // The registry lives for the run: leave the row this suite adds without functions.
    void TearDown() override {
        // The creator that SceneFileRoundTrip registers allocates in a database which that test
        // disposes of, so it must not stay callable.
        CoNodeIOAddMethod("Axis", nullptr, nullptr);
        cotest::SceneTest::TearDown();
    }
};

TEST_F(CoAxisTest, NewAxisHasDefaultsAndTheIdentity) {
    CoNode* n = CoAxisAllocate(db, "A");
    CoAxisData* a = CoAxisGet(n);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CoNodeGetType(n), CO_AXIS);
    // Listed by attribute number: position, rotation, scaling in percent, shearing.
    const float expect[12] = {0, 0, 0, 0, 0, 0, 100, 100, 100, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(CoAxisGetAttribute(a, i), expect[i]) << i;
    // 12 is the first number past the range, and reads as 0 instead of reaching a channel.
    EXPECT_EQ(CoAxisGetAttribute(a, 12), 0);
    float m[16];
    CoNodeGetMatrix(n, m);
    EXPECT_TRUE(MathMatrixIsIdentity(m));
    // The channel tree, in file order.
    std::string order;
    int depth = 0;
    for (Channel* c = ChGetNext(n->channel, n->channel, &depth); c;
         c = ChGetNext(n->channel, c, &depth))
        order += std::string(ChGetName(c)) + " ";
    // Speed comes after the position's x, y and z as its fourth child. Saved scenes depend on this
    // order.
    EXPECT_EQ(order, "position x y z speed rotation x y z scaling x y z shearing x y z ");
    // The root has another type, so it is refused just like a null node.
    EXPECT_EQ(CoAxisGet(root), nullptr);
    EXPECT_EQ(CoAxisGet(nullptr), nullptr);
}

TEST_F(CoAxisTest, RotationComesBeforeTranslation) {
    CoAxisData* a = CoAxisGet(CoAxisAllocate(db, "A"));
    CoAxisSetPosition(a, 10, 0, 0);
    CoAxisSetRotation(a, 0, 0, 90);
    float m[16], p[3];
    const float x[3] = {1, 0, 0};
    CoAxisGetMatrix(a, m);
    // The point (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 1, 0). Translating first would
    // give (0, 11, 0).
    VctMultMatrix(m, x, p);
    EXPECT_NEAR(p[0], 10, 1e-5);
    EXPECT_NEAR(p[1], 1, 1e-5);
    EXPECT_NEAR(p[2], 0, 1e-5);
}

TEST_F(CoAxisTest, MatrixTable) {
    // Besides ordinary values, the rows sit on both sides of the thresholds: scales of 0 and
    // -0.005 % are clamped, a shear of 0.005 % is dropped and one of 0.02 % is kept.
    const struct {
        float t[3], r[3], s[3], sh[3];
        bool sheared;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {100, 100, 100}, {0, 0, 0}, false},
        {{1, -2, 3}, {30, 45, 60}, {50, 200, 100}, {0, 0, 0}, false},
        {{0, 0, 0}, {0, 0, 0}, {0, 100, 100}, {0, 0, 0}, false},
        {{0, 0, 0}, {0, 0, 0}, {-0.005f, 100, 100}, {0, 0, 0}, false},
        {{5, 5, 5}, {-90, 10, 170}, {-100, 30, 100}, {0.005f, 0, 0}, false},
        {{0, 0, 0}, {0, 0, 0}, {100, 100, 100}, {0.02f, 0, 0}, true},
        {{-7, 0, 2}, {12, -34, 56}, {120, 80, 60}, {30, -20, 10}, true},
    };
    for (const auto& c : cases) {
        // A new axis for each row, so that no cached matrix or channel value carries over.
        CoAxisData* a = CoAxisGet(CoAxisAllocate(db, "A"));
        CoAxisSetPosition(a, c.t[0], c.t[1], c.t[2]);
        CoAxisSetRotation(a, c.r[0], c.r[1], c.r[2]);
        CoAxisSetScaling(a, c.s[0], c.s[1], c.s[2]);
        CoAxisSetShearing(a, c.sh[0], c.sh[1], c.sh[2]);
        float m[16];
        CoAxisGetMatrix(a, m);
        M4 e = Expected(c.t, c.r, c.s, c.sh);
        // The index 4 * col + row reads the column-major result in the row and column order of M4.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_NEAR(m[4 * col + row], e.m[row][col], 1e-5)
                    << "row " << row << " col " << col << " shear " << c.sh[0];
        // The inverse undoes the matrix (tiny scales are 0.0001, so it exists).
        float inv[16], prod[16];
        // The tolerance below is wider than for the matrix, because a scale of 0.0001 puts 10000
        // into the inverse and magnifies the float rounding.
        CoAxisGetInverse(a, inv);
        MathMatrixMult(inv, m, prod);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(prod[i], i % 5 == 0 ? 1 : 0, 2e-3) << i;
    }
    // The small scale is +0.0001 whatever its sign.
    CoAxisData* a = CoAxisGet(CoAxisAllocate(db, "A"));
    // Checked against a literal number as well, since Expected applies the same clamp and would
    // agree with a shared mistake.
    CoAxisSetScaling(a, -0.005f, 100, 100);
    float m[16];
    CoAxisGetMatrix(a, m);
    EXPECT_FLOAT_EQ(m[0], 0.0001f);
}

TEST_F(CoAxisTest, SingularShearHasTheIdentityAsInverse) {
    CoAxisData* a = CoAxisGet(CoAxisAllocate(db, "A"));
    // Two full shears make x and y both x + y, so the determinant is 0 and the inversion fails.
    CoAxisSetShearing(a, 100, 100, 0);
    float inv[16];
    CoAxisGetInverse(a, inv);
    EXPECT_TRUE(MathMatrixIsIdentity(inv));
}

TEST_F(CoAxisTest, SettingTheSameValuesKeepsTheCachedMatrix) {
    CoAxisData* a = CoAxisGet(CoAxisAllocate(db, "A"));
    CoAxisSetPosition(a, 1, 2, 3);
    float m[16];
    CoAxisGetMatrix(a, m);
    a->matrix[0] = 5; // marks the cache
    // Equal values must raise no change, so the 5 planted in the cache survives the next request.
    // Had the matrix been rebuilt, it would read 1.
    CoAxisSetPosition(a, 1, 2, 3);
    CoAxisGetMatrix(a, m);
    EXPECT_EQ(m[0], 5);
    // One differing component is enough: the rebuild wipes out the planted value and brings in the
    // new z.
    CoAxisSetPosition(a, 1, 2, 4);
    CoAxisGetMatrix(a, m);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[14], 4);
}

TEST_F(CoAxisTest, MotionPathModeKeysThePathNotTheChannels) {
    CoNode* n = CoAxisAllocate(db, "A");
    CoAxisData* a = CoAxisGet(n);
    CoAxisSetPosition(a, 0, 7, 8);
    // A new axis starts in motion path mode, which is why the next call keys the path.
    ASSERT_EQ(CoNodeGetMotionPathMode(n), 1);
    CoAxisSetAttribute(a, 0, 5, 1, 10);
    EXPECT_EQ(a->path->keyCount, 1);
    EXPECT_TRUE(ChVectorGetX(a->position)->keys.empty());
    float p[3];
    // Only x was given; 7 and 8 were taken from the position at the time of the key.
    ChPathEvaluate(a->path, 10, p);
    EXPECT_NEAR(p[0], 5, 1e-4);
    EXPECT_NEAR(p[1], 7, 1e-4);
    EXPECT_NEAR(p[2], 8, 1e-4);
    CoNodeSetMotionPathMode(n, 0);
    // The same kind of call with the mode off keys the x channel, and the path still has its
    // single key.
    CoAxisSetAttribute(a, 0, 6, 1, 10);
    ASSERT_EQ(ChVectorGetX(a->position)->keys.size(), 1u);
    EXPECT_EQ(ChVectorGetX(a->position)->keys[0].frame, 10);
    EXPECT_EQ(a->path->keyCount, 1);
    // Attribute 4 is the y rotation, which goes straight to its channel in either mode.
    CoAxisSetAttribute(a, 4, 45, 0, 0);
    EXPECT_EQ(CoAxisGetAttribute(a, 4), 45);
    // Passes if it merely returns: a null axis is ignored.
    CoAxisSetAttribute(nullptr, 0, 1, 1, 1);
}

TEST_F(CoAxisTest, ScaleAnimationScalesPositionShearAndPath) {
    CoNode* n = CoAxisAllocate(db, "A");
    CoAxisData* a = CoAxisGet(n);
    CoNodeSetPosition(n, 3, 0, 0, 1, 5); // a path key
    // Switched off after the path key, so that the next position key lands in the x channel and
    // both stores have something to scale.
    CoNodeSetMotionPathMode(n, 0);
    CoAxisSetAttribute(a, 0, 4, 1, 5);
    CoAxisSetAttribute(a, 9, 10, 1, 5);
    CoAxisSetAttribute(a, 3, 30, 1, 5);
    float f[3] = {2, 2, 2};
    CoNodeScaleAnimation(n, f);
    // The factor 2 turns 4 into 8 and the shear 10 into 20, the rotation keeps 30, and the path's
    // 3 becomes 6 below.
    EXPECT_EQ(ChVectorGetX(a->position)->keys[0].value, 8);
    EXPECT_EQ(ChVectorGetX(a->shearing)->keys[0].value, 20);
    EXPECT_EQ(ChVectorGetX(a->rotation)->keys[0].value, 30);
    float p[3];
    ChPathEvaluate(a->path, 5, p);
    EXPECT_NEAR(p[0], 6, 1e-4);
}

TEST_F(CoAxisTest, CopyHasItsOwnSpeedChannel) {
    CoNode* n = CoAxisAllocate(db, "A");
    CoAxisData* a = CoAxisGet(n);
    CoAxisSetRotation(a, 1, 2, 3);
    CoNodeSetPosition(n, 3, 0, 0, 1, 5);
    CoNode* c = CoNodeCopy(n);
    CoAxisData* b = CoAxisGet(c);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b, a);
    // The copied path must be timed by the copy's speed channel, not by the one of the source.
    EXPECT_EQ(b->path->timing, b->speed);
    EXPECT_NE(b->speed, a->speed);
    EXPECT_EQ(b->path->keyCount, 1);
    EXPECT_EQ(CoAxisGetAttribute(b, 5), 3);
    // The client data decides which node an update moves, so it has to be the copy.
    EXPECT_EQ(ChGetClientData(b->position), c);
    EXPECT_NE(c->methods->getMatrix, nullptr);
}

TEST_F(CoAxisTest, SceneFileRoundTrip) {
    // A static can be used in the creator without a capture, and it is pointed at the second
    // database only just before the file is read.
    static CoDatabase* target = nullptr;
    CoNodeIOAddMethod("Axis", [](CoNode* n) { return int(n->type == CO_AXIS); },
                      [] { return CoAxisAllocate(target, ""); });
    CoNode* n = CoAxisAllocate(db, "A");
    CoAxisData* a = CoAxisGet(n);
    // Together these lines give the file a keyed channel, values without keys and a path key.
    CoAxisSetAttribute(a, 3, 30, 1, 5);
    CoAxisSetScaling(a, 50, 60, 70);
    CoNodeSetPosition(n, 3, 0, 0, 1, 5);
    char tmpl[] = "/tmp/coAxis.XXXXXX";
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    std::string dir = mkdtemp(tmpl);
    std::string first = dir + "/a.nodes", second = dir + "/b.nodes";
    ASSERT_EQ(CoNodeSaveFile(first.c_str(), root), 1);
    CoDatabase* other = CoDatabaseAllocate();
    target = other;
    ASSERT_EQ(CoNodeReadFile(first.c_str(), other), 1);
    CoAxisData* b = CoAxisGet(CoDatabaseGetNode(other, 1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CoAxisGetAttribute(b, 6), 50);
    EXPECT_EQ(b->path->keyCount, 1);
    float m1[16], m2[16];
    // Also shows that reading marks the axis as changed: without that, b could still return the
    // identity it was set up with.
    CoAxisGetMatrix(a, m1);
    CoAxisGetMatrix(b, m2);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m1[i], m2[i], 1e-6);
    // Saving the loaded scene again finds losses that the single checks above do not name.
    ASSERT_EQ(CoNodeSaveFile(second.c_str(), CoDatabaseGetRoot(other)), 1);
    CoDatabaseDispose(&other);
    // The first two lines of each file are left out of the comparison. The <( ) form belongs to
    // bash and not to plain sh, hence the explicit bash -c.
    std::string cmd = "cmp -s <(sed 1,2d " + first + ") <(sed 1,2d " + second + ")";
    EXPECT_EQ(std::system(("bash -c '" + cmd + "'").c_str()), 0);
    EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

} // namespace
