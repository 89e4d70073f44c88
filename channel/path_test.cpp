/*
 * Drives the path functions and the path file code through live channels and compares keys,
 * handles, evaluated points and file text with values worked out by hand. A fixture ties one path
 * to one timing channel, so a key added to the path also appears in the channel. Some tests play
 * the channel editor: they change a channel, call its private callback themselves and look at what
 * the path did. The file tests compare written text, read it back, and feed the reader damaged
 * blocks.
 */
#include "channel/path.h"
#include "channel/pathfile.h"

#include "channel/channel.h"
#include "channel/token.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A path with its timing channel, keyed at the given frames and points.
struct Fixture {
    // The path is made without a timing channel and bound to it in a second call. It keeps the
    // address of ownerSwitch, so a test can flip the switch later by writing to the member.
    explicit Fixture(int dimension = 2) {
        timing = ChAllocate("speed");
        path = ChPathAllocate("translation", dimension, nullptr, &ownerSwitch);
        ChPathSetTimingChannel(path, timing);
    }
    ~Fixture() {
        ChPathDispose(&path);
        ChDispose(&timing);
    }
    ChPathKeyRecord* Add(float frame, float x, float y, float z = 0) {
        const float p[3] = {x, y, z};
        return ChPathAddKey(path, frame, p);
    }
    // The -99 fill marks the components that the evaluation left untouched.
    void At(float frame, float out[3]) {
        out[0] = out[1] = out[2] = -99;
        ChPathEvaluate(path, frame, out);
    }
    int32_t ownerSwitch = 0;
    Channel* timing;
    ChPathRecord* path;
};

TEST(Path, StraightTwoKeyPathIsTimedByArcLength) {
    Fixture fx;
    fx.Add(0, 0, 0);
    fx.Add(10, 100, 0);
    ASSERT_EQ(ChPathGetSize(fx.path), 2);
    EXPECT_NEAR(ChPathLength(fx.path), 100, 1e-3);
    // One segment gives 100 samples and one more for the end point: 1 * 100 + 1.
    EXPECT_EQ(fx.path->sampleCount, 101);
    float p[3];
    ChPathKeyGetRightTangent(fx.path, ChPathGetFirstKey(fx.path), p);
    EXPECT_NEAR(p[0], 25, 1e-4);
    // The timing channel holds 0 and 100 at the key frames, both value-locked.
    ASSERT_EQ(ChGetSize(fx.timing), 2);
    EXPECT_EQ(ChGetKeyFromIndex(fx.timing, 0)->value, 0);
    EXPECT_NEAR(ChGetKeyFromIndex(fx.timing, 1)->value, 100, 1e-3);
    EXPECT_TRUE(ChGetKeyFromIndex(fx.timing, 1)->valueLock);
    ChSetInterpType(fx.timing, CH_INTERP_LINEAR);
    fx.At(5, p);
    EXPECT_NEAR(p[0], 50, 1e-3);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], -99); // a 2D path writes x and y only
    fx.At(-5, p);
    EXPECT_EQ(p[0], 0);
    fx.At(50, p);
    EXPECT_NEAR(p[0], 100, 1e-4);
    ChPathSetClosed(fx.path, 1);
    EXPECT_EQ(ChPathGetClosed(fx.path), 0); // two keys never count as closed
    fx.At(5, p);
    EXPECT_NEAR(p[0], 50, 1e-3);
}

// The keys form an open corner: (0,0), (100,0), (100,100). Closing lays the last key on the first
// and notes its old place in savedLastPosition; reopening brings the old place back.
TEST(Path, ClosedPathWrapsAndReopens) {
    Fixture fx;
    fx.Add(0, 0, 0);
    fx.Add(10, 100, 0);
    fx.Add(20, 100, 100);
    ChSetInterpType(fx.timing, CH_INTERP_LINEAR);
    ChPathSetClosed(fx.path, 1);
    EXPECT_EQ(ChPathGetClosed(fx.path), 1);
    float p[3], q[3];
    ChPathKeyGetPos(fx.path, ChPathGetLastKey(fx.path), p);
    EXPECT_EQ(p[0], 0); // the last key lies on the first
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(fx.path->savedLastPosition[1], 100);
    // Timing is a percentage of the closed length; 150 wraps to 50, -10 stays at the start.
    ChSetExtrapType(fx.timing, CH_EXTRAP_LINEAR);
    ChKeySetValue(ChGetKeyFromIndex(fx.timing, 2), 150);
    fx.timing->keysChanged = 1;
    ChPathKeyRecord* first = ChPathGetFirstKey(fx.path);
    (void)first;
    Channel* t = fx.timing;
    float frame50 = 0;
    // The middle key's value depends on the measured curve length, so the frame where timing reads
    // 50 is searched for in steps of 0.01. The last hit within 0.05 is kept.
    for (float f = 0; f <= 20; f += 0.01f)
        if (std::fabs(ChGetInterpolatedValue(t, f) - 50) < 0.05f) frame50 = f;
    float frame150 = 20;
    fx.At(frame150, p);
    fx.At(frame50, q);
    // Frame 20 reads 150, which wraps to 150 - 100 = 50, the percentage searched for above. The
    // wide tolerance allows for the found frame being only near 50 percent.
    EXPECT_NEAR(p[0], q[0], 0.5f);
    EXPECT_NEAR(p[1], q[1], 0.5f);
    ChKeySetValue(ChGetKeyFromIndex(t, 0), -10);
    t->keysChanged = 1;
    // A value below 0 does not wrap: -10 gives the start, not the point at 90 percent.
    fx.At(0, p);
    EXPECT_EQ(p[0], 0);
    ChPathSetClosed(fx.path, 0);
    ChPathKeyGetPos(fx.path, ChPathGetLastKey(fx.path), p);
    EXPECT_EQ(p[1], 100);
}

TEST(Path, AddingKeysKeepsTheLocksRight) {
    Fixture fx;
    ChPathKeyRecord* a = fx.Add(10, 0, 0);
    ChPathKeyRecord* b = fx.Add(20, 10, 0);
    // Frame 10.0005 is only 0.0005 from a's frame, so no key is made: a is returned and moves to
    // (5,5).
    EXPECT_EQ(fx.Add(10.0005f, 5, 5), a); // a locked key at that frame moves instead
    EXPECT_EQ(ChPathGetSize(fx.path), 2);
    EXPECT_EQ(a->position[1], 5);
    // The new key takes timing index 0 and pushes the others up by one: a from 0 to 1, b from 1 to
    // 2.
    ChPathKeyRecord* c = fx.Add(0, -10, 0); // before the timing's first key: first
    EXPECT_EQ(ChPathGetFirstKey(fx.path), c);
    EXPECT_EQ(c->lockIndex, 0);
    EXPECT_EQ(a->lockIndex, 1);
    EXPECT_EQ(b->lockIndex, 2);
    EXPECT_EQ(ChPathGetKeyByIndex(fx.path, 2), b);
    EXPECT_EQ(ChPathGetKeyIndex(fx.path, a), 1);
    float f;
    EXPECT_TRUE(ChPathNextKeyframe(fx.path, 10, &f));
    EXPECT_EQ(f, 20);
    EXPECT_FALSE(ChPathPreviousKeyframe(fx.path, 0, &f));
    // Keys on the timing channel moved by the editor move the path keys.
    ChMoveKey(fx.timing, 2, 25, 0);
    // b holds lockIndex 2, so reporting a move of timing key 2, now at frame 25, has to bring b to
    // frame 25.
    ChCallPrivateCallback(fx.timing, CH_REASON_MOVED, 2, 0);
    EXPECT_EQ(b->frame, 25);
    // Removing a key removes its timing key; the rest are tied again by frame.
    ChPathRemoveKey(fx.path, &a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(ChGetSize(fx.timing), 2);
    EXPECT_EQ(b->lockIndex, 1);
    ChPathRemoveKey(fx.path, &c);
    ChPathRemoveKey(fx.path, &b);
    EXPECT_EQ(ChGetSize(fx.timing), 0); // the only key took the timing channel with it
    ChPathKeyRecord* stranger = ChPathKeyAllocate();
    // The key was never linked, so the path does not take it over: the pointer stays set and the
    // test frees the key itself.
    ChPathRemoveKey(fx.path, &stranger); // not in the path: nothing happens
    EXPECT_NE(stranger, nullptr);
    delete stranger;
}

// The right handle goes to (3,4), 5 long, from a key at the origin, and each continuity gives its
// own left handle. Kind 2 mirrors it: (-3,-4). Kind 1 turns the left handle to the opposite
// direction but keeps its length of 10: -(0.6,0.8) * 10 = (-6,-8). Kind 0 leaves it at (-10,0).
TEST(Path, HandlesFollowTheContinuity) {
    struct Case {
        int continuity;
        float left[2];
    };
    const Case cases[] = {{2, {-3, -4}}, {1, {-6, -8}}, {0, {-10, 0}}};
    for (const Case& c : cases) {
        Fixture fx;
        fx.Add(0, -40, 0);
        ChPathKeyRecord* k = fx.Add(10, 0, 0);
        fx.Add(20, 40, 0);
        ChPathLength(fx.path);
        ChPathSetContinuity(fx.path, k, 3); // ignored
        EXPECT_EQ(k->continuity, 1);
        ChPathSetContinuity(fx.path, k, c.continuity);
        ChPathUpdateCurve(fx.path);
        const float handle[3] = {3, 4, 0};
        // Kinds 1 and 0 need a known left handle in place before the right one moves; kind 2
        // replaces it whatever it was.
        if (c.continuity == 1) {
            k->leftTangent[0] = -10; // keeps its own length, 10
            k->leftTangent[1] = 0;
        }
        if (c.continuity == 0) {
            k->leftTangent[0] = -10;
            k->leftTangent[1] = 0;
        }
        ChPathMoveTangent(fx.path, k, 1, handle);
        EXPECT_FALSE(k->automaticTangent);
        EXPECT_NEAR(k->leftTangent[0], c.left[0], 1e-5) << c.continuity;
        EXPECT_NEAR(k->leftTangent[1], c.left[1], 1e-5) << c.continuity;
        // Moving the key carries hand-placed handles along.
        const float to[3] = {1, 1, 0};
        ChPathMoveKey(fx.path, k, to);
        // The key went from (0,0) to (1,1), so the right handle's x goes from 3 to 4.
        EXPECT_NEAR(k->rightTangent[0], 4, 1e-5);
    }
}

TEST(Path, BackupUndoCopyTransformAndBounds) {
    Fixture fx(3);
    fx.Add(0, 0, 0, 0);
    fx.Add(10, 10, 0, 5);
    ChPathBackup(fx.path);
    fx.Add(20, 20, 0, 0);
    // Undo exchanges the path with its backup instead of discarding the current state: two keys
    // after the first call, three again after the second.
    ChPathUndo(fx.path);
    EXPECT_EQ(ChPathGetSize(fx.path), 2);
    ChPathUndo(fx.path);
    EXPECT_EQ(ChPathGetSize(fx.path), 3);
    float lo[3], hi[3];
    ASSERT_TRUE(ChPathGetBoundingBox(fx.path, lo, hi));
    EXPECT_EQ(hi[0], 20);
    EXPECT_GE(hi[2], 5);
    ChPathRecord* copy = ChPathAllocate("copy", 2, nullptr, nullptr);
    ChPathCopyInnards(fx.path, copy);
    EXPECT_EQ(copy->dimension, 3);
    EXPECT_NEAR(ChPathLength(copy), ChPathLength(fx.path), 1e-4);
    ChPathDispose(&copy);
    const float offset[3] = {1, 2, 3};
    float before = ChPathLength(fx.path);
    ChPathTranslate(fx.path, offset);
    EXPECT_NEAR(ChPathLength(fx.path), before, 1e-3);
    EXPECT_EQ(ChPathGetFirstKey(fx.path)->position[2], 3);
    // Scale 2 with a translation of 1 held in elements 12 to 14: 1 * 2 + 1 = 3, and back (3 - 1) /
    // 2 = 1.
    float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    ChPathSetTransform(fx.path, m);
    float p[3] = {1, 1, 1};
    ChPathLocalToWorld(fx.path, p);
    EXPECT_EQ(p[0], 3);
    ChPathWorldToLocal(fx.path, p);
    EXPECT_NEAR(p[0], 1, 1e-6);
    // A dimension out of range is brought to 3, not refused.
    ChPathRecord* limited = ChPathAllocate("d", 7, nullptr, nullptr);
    EXPECT_EQ(limited->dimension, 3);
    ChPathDispose(&limited);
}

// The callback call after ChReset is what tells the path, which then drops its keys. With no keys,
// evaluation gives the current value, here 7 in x.
TEST(Path, ResetOfTheTimingChannelClearsThePath) {
    Fixture fx;
    fx.Add(0, 0, 0);
    fx.Add(10, 5, 5);
    ChReset(fx.timing);
    ChCallPrivateCallback(fx.timing, CH_REASON_RESET, -1, 0);
    EXPECT_EQ(ChPathGetSize(fx.path), 0);
    float p[3];
    const float cur[3] = {7, 8, 9};
    ChPathSetCurrentValue(fx.path, cur);
    fx.At(3, p);
    EXPECT_EQ(p[0], 7);
}

// A KEY_ME callback from a position channel is steered by the owner switch. At 0 the channel x
// gets the key itself; at 1 the path gets one at frame 12, built from the current channel values
// (3,4).
TEST(Path, PositionChannelsKeyThePathWhenTheOwnerSaysSo) {
    Fixture fx;
    Channel* x = ChAllocate("x");
    Channel* y = ChAllocate("y");
    ChPathSetPositionChannels(fx.path, x, y, nullptr);
    ChSetValue(x, 3);
    ChSetValue(y, 4);
    ChCallPrivateCallback(x, CH_REASON_KEY_ME, -1, 12);
    EXPECT_EQ(ChGetSize(x), 1); // the switch is off: the channel is keyed
    EXPECT_EQ(ChPathGetSize(fx.path), 0);
    fx.ownerSwitch = 1;
    ChCallPrivateCallback(y, CH_REASON_KEY_ME, -1, 12);
    ASSERT_EQ(ChPathGetSize(fx.path), 1);
    EXPECT_EQ(ChPathGetFirstKey(fx.path)->position[1], 4);
    ChPathDispose(&fx.path);
    ChCallPrivateCallback(x, CH_REASON_KEY_ME, -1, 13); // unbound: nothing calls the freed path
    EXPECT_EQ(ChGetSize(x), 1);
    ChDispose(&x);
    ChDispose(&y);
}

// The exact block expected for the straight two-key path. The outer handles rest on their own
// keys, the inner ones stand a quarter of the segment in, at 25 and 75.
const char kPathBlock[] = "Path translation\n"
                          "\tDimension 2\n"
                          "\tClosed no\n"
                          "\tSize 2\n"
                          "\tKey\n"
                          "\t\tFrame 0\n"
                          "\t\tPosition 0 0 0\n"
                          "\t\tRightTangent 25 0 0\n"
                          "\t\tLeftTangent 0 0 0\n"
                          "\t\tAutomaticTangent yes\n"
                          "\t\tContinuity 1\n"
                          "\t\tLock yes\n"
                          "\t\tLockIndex 0\n"
                          "\t\tEnd\n"
                          "\tKey\n"
                          "\t\tFrame 10\n"
                          "\t\tPosition 100 0 0\n"
                          "\t\tRightTangent 100 0 0\n"
                          "\t\tLeftTangent 75 0 0\n"
                          "\t\tAutomaticTangent yes\n"
                          "\t\tContinuity 1\n"
                          "\t\tLock yes\n"
                          "\t\tLockIndex 1\n"
                          "\t\tEnd\n"
                          "\tEnd\n"
                          "\n";

TEST(PathFile, WrittenExactlyAndRoundTrips) {
    TempDir dir;
    Fixture fx;
    fx.Add(0, 0, 0);
    fx.Add(10, 100, 0);
    ChPathLength(fx.path);
    std::string path = dir / "t.path";
    ASSERT_TRUE(ChPathSaveAscii(path.c_str(), fx.path));
    std::string text = ReadFile(path);
    // rfind from position 0 can match only at the start, so this is a prefix test. The date behind
    // it changes between runs, so the block is compared from "Path" on.
    EXPECT_EQ(text.rfind("ChannelPathFileVersion 1.2\nCreationDate ", 0), 0u);
    size_t block = text.find("\n\nPath ");
    ASSERT_NE(block, std::string::npos);
    EXPECT_EQ(text.substr(block + 2), kPathBlock);

    Fixture back;
    ASSERT_TRUE(ChPathReadAscii(path.c_str(), back.path)) << ChTokenErrorText();
    EXPECT_EQ(ChPathGetSize(back.path), 2);
    EXPECT_EQ(ChPathGetLastKey(back.path)->lockIndex, 1);
    std::string again = dir / "again.path";
    ASSERT_TRUE(ChPathSaveAscii(again.c_str(), back.path));
    EXPECT_EQ(ReadFile(again).substr(ReadFile(again).find("\n\nPath ")),
              text.substr(block)); // write -> read -> write
    // Two paths in one file; asking for three fails at the end of the file.
    ChPathRecord* pair[3] = {fx.path, back.path, nullptr};
    ASSERT_TRUE(ChPathArraySaveAscii(path.c_str(), pair, 2));
    Fixture r1, r2, r3;
    ChPathRecord* in[3] = {r1.path, r2.path, r3.path};
    EXPECT_TRUE(ChPathArrayReadAscii(path.c_str(), in, 2));
    // The third read finds no further "Dimension" before the end of the file and fails.
    EXPECT_FALSE(ChPathArrayReadAscii(path.c_str(), in, 3));
}

TEST(PathFile, ReadingEdgeCases) {
    const std::string header = "ChannelPathFileVersion 1.2\nCreationDate today\n\n";
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        int keys;
        const char* error;
    };
    const Case cases[] = {
        {"empty", "Path p\n Dimension 3 Closed yes Size 0\n End\n", true, 0, ""},
        {"no lock lines", "Path p Dimension 2 Size 1 Key Frame 3 Position 1 2 3 End End", true, 1,
         ""},
        {"words before the dimension",
         "Path p a comment here Dimension 2 Size 1 Key Frame 1 End End", true, 1, ""},
        {"cut inside the last key", "Path p Dimension 2 Size 1 Key\n Frame 3\n Position 1 2 3\n",
         false, 0, "line 6: the file ends inside path key 0"},
        {"fewer keys than its size", "Path p Dimension 2 Size 3 Key Frame 1 End", false, 0,
         "line 4: the file ends after path key 0"},
        {"dimension 4", "Path p Dimension 4 Size 0", false, 0, "line 4: path dimension 4"},
        {"dimension 1", "Path p\n Dimension 1\n Size 0", false, 0, "line 6: path dimension 1"},
        {"bad lock index", "Path p Dimension 2 Size 1 Key LockIndex -7 End End", false, 0,
         "line 4: path key 0: bad lock index -7"},
        {"huge size", "Path p Dimension 2 Size 2000000000 Key", false, 0, "line 4: path key count"},
        {"NaN position", "Path p Dimension 2 Size 1 Key Position 1 nan 2 End End", false, 0,
         "line 4: \"nan\""},
        {"no Key after Size", "Path p Dimension 2 Size 1 Frame", false, 0, "line 4: \"Key\""},
        {"no dimension", "Path p Size 1", false, 0, "line 4: no path block"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string file = dir / "in.path";
        WriteFile(file, header + c.body);
        Fixture fx;
        // A key already in the path shows whether a failed read changed it: the size has to stay
        // 1.
        fx.Add(0, 1, 1);
        ASSERT_EQ(ChPathReadAscii(file.c_str(), fx.path), c.ok)
            << c.name << ": " << ChTokenErrorText();
        if (c.ok) {
            EXPECT_EQ(ChPathGetSize(fx.path), c.keys) << c.name;
            if (c.keys) {
                EXPECT_FALSE(ChPathGetFirstKey(fx.path)->locked) << c.name;
                EXPECT_EQ(ChPathGetFirstKey(fx.path)->lockIndex, -1) << c.name;
                // One body gives z as 3, but a 2D path has it set to 0.
                EXPECT_EQ(ChPathGetFirstKey(fx.path)->position[2], 0) << c.name;
            }
        } else {
            EXPECT_EQ(std::string(ChTokenErrorText()).rfind(c.error, 0), 0u)
                << c.name << ": " << ChTokenErrorText();
            EXPECT_EQ(ChPathGetSize(fx.path), 1) << c.name << ": the path is left as it was";
        }
    }
}

} // namespace
