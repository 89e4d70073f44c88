// Timecode arithmetic: the documented cases, every frame of the day against python3's plain
// frame arithmetic, and the conversion report at the day's end.
#include "devices/daerror.h"
#include "devices/datimecode.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// Checks timecode conversion, packing, addition and subtraction at 25 and 30 frames a second,
// first on values worked out by hand and then on every frame of a day. The hand-made conversion
// cases sit in a table, one row per call with its expected count or kTcError. The full-day test
// has python3 write the expected timecodes into a temporary directory and compares the library
// with those bytes. dvErrorInfo is shared by all callers, so the tests that read it clear it
// first.
struct ToFramesCase {
    int h, m, s, f, type, frames;
};

TEST(TimeCode, ConvertsToFramesAndRefusesWhatIsOutOfRange) {
    // Valid rows sit next to the first value past each limit. At 25 frames a second 00:00:01:24 is
    // 1 * 25 + 24 = 49, and 23:59:59:24 is 86400 * 25 - 1 = 2159999, the last frame of the day.
    const ToFramesCase cases[] = {
        {1, 0, 0, 0, kTcType25, 90000},       {1, 0, 0, 0, kTcType30, 108000},
        {0, 0, 1, 24, kTcType25, 49},         {0, 0, 0, 25, kTcType25, kTcError},
        {0, 0, 0, 29, kTcType30, 29},         {0, 0, 0, 30, kTcType30, kTcError},
        {23, 59, 59, 24, kTcType25, 2159999}, {24, 0, 0, 0, kTcType25, kTcError},
        {0, 60, 0, 0, kTcType30, kTcError},   {0, 0, 60, 0, kTcType30, kTcError},
        {-1, 0, 0, 0, kTcType25, kTcError},   {0, 0, 0, -1, kTcType25, kTcError},
        {1, 0, 0, 0, 12, kTcError},
    };
    for (const ToFramesCase& c : cases)
        EXPECT_EQ(tcToFrames(c.h, c.m, c.s, c.f, c.type), c.frames)
            << c.h << ":" << c.m << ":" << c.s << ":" << c.f << " type " << c.type;
}

TEST(TimeCode, ReportsAnUnknownTypeAndPacksAndUnpacks) {
    clearErrorInfo();
    EXPECT_EQ(tcValidateTC(0, 0, 0, 0, 12), -1);
    EXPECT_EQ(dvErrorInfo.code, kDvFailed);
    EXPECT_STREQ(dvErrorInfo.message, "Invalid timecode type in tcValidateTC: 12\r\n");
    EXPECT_EQ(std::string(dvErrorInfo.location).rfind("timeCode:", 0), 0u);

    EXPECT_EQ(tcSecondsToFrames(120, kTcType25), 3000);
    EXPECT_EQ(tcSecondsToFrames(120, kTcType30), 3600);
    EXPECT_EQ(tcSecondsToFrames(120, 12), kTcError);

    // One byte per field: 10, 20, 30 and 12 are 0x0a, 0x14, 0x1e and 0x0c. The next call fails
    // because frames run from 0 to 24 at type 25.
    EXPECT_EQ(tcPackTC(10, 20, 30, 12, kTcType30), 0x0a141e0c);
    EXPECT_EQ(tcPackTC(10, 20, 30, 25, kTcType25), -1);
    tcTimeCode_t tc;
    tcUnpackTC(&tc, 0x0a141e0c, kTcType30);
    EXPECT_EQ(tc.hours, 10);
    EXPECT_EQ(tc.minutes, 20);
    EXPECT_EQ(tc.seconds, 30);
    EXPECT_EQ(tc.frames, 12);
    // An invalid value is marked by hours of -1, while the frames field still shows the 30 that
    // was refused.
    tcUnpackTC(&tc, 0x0a141e1e, kTcType30); // frame 30 does not exist
    EXPECT_EQ(tc.hours, -1);
    EXPECT_EQ(tc.frames, 30);

    // Minute 61 makes the start invalid, so the 5 frames are not added: hours become -1 and the
    // other fields return as given.
    tcAddFrames(&tc, 10, 61, 0, 0, 5, kTcType25);
    EXPECT_EQ(tc.hours, -1);
    EXPECT_EQ(tc.minutes, 61);
    EXPECT_EQ(tc.seconds, 0);
    EXPECT_EQ(tc.frames, 0);
    tcAddFrames(&tc, 1, 0, 0, 0, -1, kTcType25); // backwards
    EXPECT_EQ(tc.hours, 0);
    EXPECT_EQ(tc.minutes, 59);
    EXPECT_EQ(tc.seconds, 59);
    EXPECT_EQ(tc.frames, 24);
    EXPECT_EQ(tcSubTC(1, 0, 0, 0, 0, 0, 1, 0, kTcType30), 108000 - 30);
    EXPECT_EQ(tcSubTC(1, 0, 0, 0, 0, 0, 1, 30, kTcType30), kTcError);
}

TEST(TimeCode, TheDaysEndGivesTwentyFourHoursWithTheConversionReport) {
    // One frame past 23:59:59:24 is frame 2160000, which comes back as 24:00:00:00 together with
    // an error report. Callers must therefore look at dvErrorInfo as well as the fields.
    for (const auto& [type, last] : {std::pair{kTcType25, 24}, std::pair{kTcType30, 29}}) {
        clearErrorInfo();
        tcTimeCode_t tc;
        tcAddFrames(&tc, 23, 59, 59, last, 1, type);
        EXPECT_EQ(tc.hours, 24);
        EXPECT_EQ(tc.minutes, 0);
        EXPECT_EQ(tc.seconds, 0);
        EXPECT_EQ(tc.frames, 0);
        EXPECT_EQ(dvErrorInfo.code, kDvFailed);
        // The report's message is overwritten by the marker line the record keeps.
        EXPECT_STREQ(dvErrorInfo.message, "####################\r\n");
    }
    // The last real frame of the day must convert without a report, which fixes the limit exactly
    // between 2159999 and 2160000.
    clearErrorInfo();
    tcTimeCode_t tc;
    tcFramesToTC(&tc, 2159999, kTcType25);
    EXPECT_EQ(dvErrorInfo.code, 0);
    EXPECT_EQ(tc.hours * 1000000 + tc.minutes * 10000 + tc.seconds * 100 + tc.frames, 23595924);
}

// python3 writes every timecode of the day, four bytes a frame (h, m, s, f), at both rates;
// the library must give the same in both directions, and add and subtract as plain frames.
TEST(TimeCode, EveryFrameOfTheDayMatchesPlainFrameArithmetic) {
    testsupport::TempDir dir;
    const std::string script = "import sys\n"
                               "for fps, name in ((25, 'tc25'), (30, 'tc30')):\n"
                               "    out = bytearray()\n"
                               "    for h in range(24):\n"
                               "        for m in range(60):\n"
                               "            for s in range(60):\n"
                               "                for f in range(fps):\n"
                               "                    out += bytes((h, m, s, f))\n"
                               "    open(sys.argv[1] + '/' + name, 'wb').write(out)\n";
    testsupport::WriteFile(dir / "walk.py", script);
    ASSERT_EQ(testsupport::RunProgram({"python3", (dir / "walk.py").string(), dir.path().string()}),
              0);
    for (const auto& [type, name] : {std::pair{kTcType25, "tc25"}, std::pair{kTcType30, "tc30"}}) {
        const std::string all = testsupport::ReadFile(dir / name);
        const int fps = type == kTcType25 ? 25 : 30;
        ASSERT_EQ(all.size(), size_t(24 * 3600 * fps * 4));
        const int frames = int(all.size() / 4);
        int wrong = 0;
        // Stopping after five differences keeps a systematic error from printing millions of
        // failures.
        for (int n = 0; n < frames && wrong < 5; ++n) {
            const auto* b = reinterpret_cast<const unsigned char*>(all.data()) + 4 * n;
            tcTimeCode_t tc;
            tcFramesToTC(&tc, n, type);
            if (tc.hours != b[0] || tc.minutes != b[1] || tc.seconds != b[2] || tc.frames != b[3] ||
                tcToFrames(b[0], b[1], b[2], b[3], type) != n) {
                ADD_FAILURE() << "frame " << n << " at type " << type;
                ++wrong;
                continue;
            }
            // Add and difference against a frame a prime stride away (wrapping in the day).
            const int k = int((int64_t(n) * 7919 + 12345) % frames);
            // 7919 shares no factor with 2160000 or 2592000, so k lands on each frame of the day
            // exactly once as n runs through it. For n = 0 it is 12345, or 00:08:13:20 at 25
            // frames a second.
            const auto* c = reinterpret_cast<const unsigned char*>(all.data()) + 4 * k;
            tcTimeCode_t sum;
            // k - n takes both signs, so this covers adding forwards and backwards; the target
            // stays within the day and the end-of-day report does not come into play.
            tcAddFrames(&sum, b[0], b[1], b[2], b[3], k - n, type);
            if (sum.hours != c[0] || sum.minutes != c[1] || sum.seconds != c[2] ||
                sum.frames != c[3] ||
                tcSubTC(c[0], c[1], c[2], c[3], b[0], b[1], b[2], b[3], type) != k - n) {
                ADD_FAILURE() << "add or difference " << n << " to " << k << " at " << fps;
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
