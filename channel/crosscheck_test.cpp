// Channel evaluation and Bezier geometry against an independent numpy/scipy computation
// (channel/tests/crosscheck.py). Skipped when python3 with numpy and scipy is not installed.
#include "channel/channel.h"
#include "channel/curve.h"
#include "channel/path.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::TempDir;

// Gives the first interpreter that can import both modules, or an empty string, which the tests
// take as the signal to skip.
std::string Python() {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        std::string out;
        if (testsupport::RunProgram({candidate, "-c", "import numpy, scipy"}, &out) == 0)
            return candidate;
    }
    return "";
}

// Runs the script on the JSON text; the numbers it prints.
std::vector<double> Reference(const std::string& python, const std::string& json) {
    TempDir dir;
    std::string in = dir / "in.json";
    testsupport::WriteFile(in, json);
    std::string script = (testsupport::SourceDir() / "channel/tests/crosscheck.py").string();
    std::string out;
    // The shell receives the three paths as $0, $1 and $2, so spaces in them need no escaping.
    // With exec the shell becomes the interpreter, and the exit status is the script's own.
    int status = testsupport::RunProgram(
        {"/bin/sh", "-c", "exec \"$0\" \"$1\" < \"$2\"", python, script, in}, &out);
    // An ASSERT cannot be used in a function that returns a value, so a failed run goes on and
    // returns what was printed. Callers must check the number of values before indexing.
    EXPECT_EQ(status, 0) << out;
    std::vector<double> values;
    std::istringstream lines(out);
    double v;
    // Stops at the first word that is not a number, so an error message in the output yields a
    // short list.
    while (lines >> v)
        values.push_back(v);
    return values;
}

struct Shape {
    std::vector<std::pair<float, float>> keys;
    int interp, extrap, ease;
};

TEST(CrossCheck, ChannelEvaluationMatchesScipy) {
    std::string python = Python();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy and scipy is not installed";
    const std::vector<std::pair<float, float>> wavy = {
        {0, 0}, {7, 12}, {9.5f, -3}, {20, 4}, {33, 30}};
    // The test below refers to the third entry by its index, so keep the order. The one-key shape
    // has no span to interpolate over, and the last one lies wholly at negative frames.
    const Shape shapes[] = {
        {wavy, CH_INTERP_HERMITE, CH_EXTRAP_CONSTANT, 1},
        {wavy, CH_INTERP_HERMITE, CH_EXTRAP_LINEAR, 0},
        {wavy, CH_INTERP_HERMITE, CH_EXTRAP_CYCLE, 1}, // with a broken manual key below
        {wavy, CH_INTERP_LINEAR, CH_EXTRAP_LINEAR, 1},
        {wavy, CH_INTERP_CONSTANT, CH_EXTRAP_CYCLE, 1},
        {{{5, 3}}, CH_INTERP_HERMITE, CH_EXTRAP_LINEAR, 0},
        {{{-4, 1}, {-1, 1.5f}}, CH_INTERP_LINEAR, CH_EXTRAP_CYCLE, 0},
    };
    std::ostringstream json;
    // Nine significant digits are enough to restore any float exactly, so both sides compute from
    // the same inputs.
    json.precision(9);
    json << "{\"channels\": [";
    std::vector<Channel*> channels;
    std::vector<std::vector<float>> frames;
    for (size_t s = 0; s < std::size(shapes); ++s) {
        const Shape& shape = shapes[s];
        Channel* c = ChAllocate("c");
        for (auto [f, v] : shape.keys) {
            // ChKey records the current value, so it is set first.
            ChSetValue(c, v);
            ChKey(c, f, 0);
        }
        // Gives the key at frame 9.5 different slopes on its two sides, with the automatic slopes
        // turned off so that the numbers set here are used.
        if (s == 2) {
            ChannelKeyRecord* k = ChGetKeyFromIndex(c, 2);
            k->rightAutomatic = k->leftAutomatic = 0;
            k->broken = 1;
            k->rightSlope = 4;
            k->leftSlope = -2;
        }
        ChSetInterpType(c, shape.interp);
        ChSetExtrapType(c, shape.extrap);
        ChSetEaseInOut(c, shape.ease);
        std::vector<float> at;
        float first = shape.keys.front().first, last = shape.keys.back().first;
        // 40 frames is more than the 33-frame span of the wavy keys, so cyclic shapes are sampled
        // past one full repeat on both sides.
        for (float f = first - 40; f < last + 40; f += 0.37f)
            at.push_back(f);
        // Samples on a key and just beside it test which segment is chosen at the boundary; the
        // coarse step above would rarely land there.
        for (auto [f, v] : shape.keys) {
            at.push_back(f);
            at.push_back(f + 0.0004f);
            at.push_back(f - 0.0004f);
        }
        json << (s ? "," : "") << "{\"keys\": [";
        // Read back from the channel and not from the shape, so the manual slopes and flags set
        // above reach the script too.
        for (size_t i = 0; i < c->keys.size(); ++i) {
            const ChannelKeyRecord& k = c->keys[i];
            json << (i ? "," : "") << "[" << k.frame << "," << k.value << "," << k.rightSlope << ","
                 << k.leftSlope << "," << k.rightAutomatic << "," << k.leftAutomatic << ","
                 << k.broken << "]";
        }
        json << "], \"interp\": " << shape.interp << ", \"extrap\": " << shape.extrap
             << ", \"ease\": " << shape.ease << ", \"frames\": [";
        for (size_t i = 0; i < at.size(); ++i)
            json << (i ? "," : "") << at[i];
        json << "]}";
        channels.push_back(c);
        frames.push_back(at);
    }
    json << "]}";
    // One run of the script covers all channels. Its output is a flat list: the frames of the
    // first channel, then those of the second, and so on.
    std::vector<double> expected = Reference(python, json.str());
    size_t n = 0;
    for (auto& at : frames)
        n += at.size();
    ASSERT_EQ(expected.size(), n);
    size_t j = 0;
    for (size_t s = 0; s < channels.size(); ++s) {
        // Evaluated in frame order, then again backwards: the search hint must not matter.
        std::vector<float> ours;
        for (float f : frames[s])
            ours.push_back(ChGetInterpolatedValue(channels[s], f));
        for (size_t i = frames[s].size(); i-- > 0;)
            EXPECT_EQ(ChGetInterpolatedValue(channels[s], frames[s][i]), ours[i]);
        // j runs on across channels, because the reference list has no separators. The tolerance
        // grows with the value: for 30 it is 0.002 + 0.003 = 0.005.
        for (size_t i = 0; i < frames[s].size(); ++i, ++j)
            EXPECT_NEAR(ours[i], expected[j], 2e-3 + 1e-4 * std::fabs(expected[j]))
                << "channel " << s << " at frame " << frames[s][i];
        ChDispose(&channels[s]);
    }
}

TEST(CrossCheck, BezierCurvesAndPathLengthsMatchScipy) {
    std::string python = Python();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy and scipy is not installed";
    const float sets[][4][2] = {
        {{0, 0}, {1, 0}, {2, 1}, {3, 1}},
        {{0, 0}, {0, 10}, {10, 10}, {10, 0}},
        {{-5, 2}, {30, -8}, {-20, 9}, {4, 4}}, // a loop
    };
    std::vector<float> ts;
    for (int i = 0; i <= 20; ++i)
        ts.push_back(i / 20.0f);
    std::ostringstream json;
    json.precision(9);
    json << "{\"beziers\": [";
    for (size_t s = 0; s < std::size(sets); ++s) {
        json << (s ? "," : "") << "{\"points\": [";
        for (int k = 0; k < 4; ++k)
            json << (k ? "," : "") << "[" << sets[s][k][0] << "," << sets[s][k][1] << "]";
        json << "], \"t\": [";
        for (size_t i = 0; i < ts.size(); ++i)
            json << (i ? "," : "") << ts[i];
        json << "]}";
    }
    json << "]}";
    std::vector<double> expected = Reference(python, json.str());
    // Each set gives two coordinates for each of 21 parameters plus one length: 43 numbers, or 129
    // for the three sets.
    ASSERT_EQ(expected.size(), std::size(sets) * (2 * ts.size() + 1));
    size_t j = 0;
    for (const auto& set : sets) {
        CrvRecord* c = CrvBeginOpen(BEZIER, 2);
        // Two points make one segment, which uses the outgoing handle of the first and the
        // incoming handle of the second. The two outer handles have no effect and just repeat the
        // position.
        CrvAddPt(c, SEG_BEZIER, set[0], set[0], set[1]);
        CrvAddPt(c, SEG_BEZIER, set[2], set[3], set[3]);
        for (float t : ts) {
            float p[2];
            ASSERT_TRUE(CrvEval(c, t, p));
            EXPECT_NEAR(p[0], expected[j++], 1e-4) << t;
            EXPECT_NEAR(p[1], expected[j++], 1e-4) << t;
        }
        CrvKill(c);
        // The same segment as a motion path: its length from 100 chords.
        ChPathRecord* path = ChPathAllocate("p", 2, nullptr, nullptr);
        // Points 0 and 3 are the ends of the segment. Automatic tangents are turned off so that
        // the handles set below define the shape.
        for (int k : {0, 3}) {
            ChPathKeyRecord* key = ChPathKeyAllocate();
            key->position[0] = set[k][0];
            key->position[1] = set[k][1];
            key->automaticTangent = 0;
            ChPathKeyInsertAfter(path, path->lastKey, key);
        }
        path->firstKey->rightTangent[0] = set[1][0];
        path->firstKey->rightTangent[1] = set[1][1];
        path->lastKey->leftTangent[0] = set[2][0];
        path->lastKey->leftTangent[1] = set[2][1];
        // The length follows the 42 coordinates of its set, so it must be taken after the
        // evaluation loop.
        double length = expected[j++];
        // Chords cut corners and come out slightly short of the true length, so the tolerance is
        // relative.
        EXPECT_NEAR(ChPathLength(path), length, 1e-3 * length);
        ChPathDispose(&path);
    }
}

} // namespace
