// Timecodes: counts and labels in every mode, drop-frame and midnight edges, the text rules,
// refused texts, the persistent Timecode, and a cross-check of drop-frame against an
// independent reference script.
#include "clip/timecode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/videostandard.h"
#include "clip/cliptest.h"
#include "persist/PoStream.h"
#include "testsupport/testsupport.h"

namespace {

// Runs a test under a video standard and puts the old one back.
struct Standard {
    // VideoStandard is a global that the mode functions read. old is set in the initialiser,
    // before the body overwrites the global, and the destructor puts it back even when a failed
    // ASSERT returns early.
    explicit Standard(int s) : old(VideoStandard) { VideoStandard = s; }
    ~Standard() { VideoStandard = old; }
    int old;
};

std::string Text(int count, int mode) {
    char b[TC_STRING_SIZE];
    return TCframesString(count, mode, b);
}

struct Label {
    int mode, h, m, s, f, count;
};

// Labels and their counts. Drop-frame: the first minute of ten keeps all 1800 labels, the
// others start at ;02.
const Label kLabels[] = {
    {-1, 0, 0, 0, 0, 0},           {-1, 0, 0, 59, 29, 1799},      {-1, 0, 1, 0, 2, 1800},
    {-1, 0, 1, 59, 29, 3597},      {-1, 0, 2, 0, 2, 3598},        {-1, 0, 9, 59, 29, 17981},
    {-1, 0, 10, 0, 0, 17982},      {-1, 0, 10, 0, 1, 17983},      {-1, 0, 11, 0, 2, 19782},
    {-1, 0, 59, 59, 29, 107891},   {-1, 1, 0, 0, 0, 107892},      {-1, 23, 59, 59, 29, 2589407},
    {25, 0, 0, 0, 0, 0},           {25, 0, 0, 1, 0, 25},          {25, 1, 0, 0, 0, 90000},
    {25, 23, 59, 59, 24, 2159999}, {30, 0, 1, 0, 0, 1800},        {30, 23, 59, 59, 29, 2591999},
    {24, 0, 0, 1, 0, 24},          {24, 23, 59, 59, 23, 2073599},
};

TEST(TimecodeCount, LabelsAndCountsBothWays) {
    for (const Label& l : kLabels) {
        SCOPED_TRACE(Text(l.count, l.mode) + " mode " + std::to_string(l.mode));
        EXPECT_EQ(TCIntsToFrames(l.h, l.m, l.s, l.f, l.mode), l.count);
        // -9 is no possible field value, so a field that is not written shows up in the
        // comparison.
        int h = -9, m = -9, s = -9, f = -9;
        TCFramesToInts(l.count, &h, &m, &s, &f, l.mode);
        EXPECT_EQ(std::vector<int>({h, m, s, f}), std::vector<int>({l.h, l.m, l.s, l.f}));
    }
    // 24 hours at 30 are 2592000 labels; drop-frame skips 108 an hour, 2592 a day, which leaves
    // 2589408.
    EXPECT_EQ(TCFramesPerDay(-1), 2589408);
    EXPECT_EQ(TCFramesPerDay(25), 2160000);
}

TEST(TimecodeCount, DroppedLabelsCountAsTheNextFrame) {
    // ;00 and ;01 of minute 1 name no frame: they read as ;02, never as an earlier frame.
    EXPECT_EQ(TCIntsToFrames(0, 1, 0, 0, -1), 1800);
    EXPECT_EQ(TCIntsToFrames(0, 1, 0, 1, -1), 1800);
    EXPECT_EQ(TCIntsToFrames(0, 10, 0, 0, -1), 17982) << "minute 10 keeps its ;00";
    EXPECT_EQ(TCIntsToFrames(0, 1, 0, 0, 30), 1800) << "only drop-frame drops";
    char text[TC_STRING_SIZE] = "00;01;00;00";
    // Adding 0 frames still rewrites the text, so a dropped label comes back as the label it
    // counts as.
    TCstringAddLength(text, 0, -1);
    EXPECT_STREQ(text, "00;01;00;02");
}

TEST(TimecodeCount, AdditionAcrossMidnightAndMinutes) {
    // A row has the mode, the label, the frames to add, then the wanted label and count. The label
    // wraps at midnight and the count does not: 2592001 frames back from 0 at 30 is one day and
    // one frame, so the label is 23:59:59:29 while the count stays -2592001.
    struct Row {
        int mode, h, m, s, f, n;
        int wantH, wantM, wantS, wantF, wantCount;
    } rows[] = {
        {-1, 0, 0, 59, 29, 1, 0, 1, 0, 2, 1800},
        {-1, 0, 1, 0, 2, -1, 0, 0, 59, 29, 1799},
        {-1, 0, 9, 59, 29, 1, 0, 10, 0, 0, 17982},
        {-1, 23, 59, 59, 29, 1, 0, 0, 0, 0, 2589408},
        {25, 23, 59, 59, 24, 1, 0, 0, 0, 0, 2160000},
        {25, 0, 0, 0, 0, -1, 23, 59, 59, 24, -1},
        {30, 0, 0, 0, 0, -2592001, 23, 59, 59, 29, -2592001},
        {24, 0, 0, 0, 23, 1, 0, 0, 1, 0, 24},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " + " << r.n);
        int h = r.h, m = r.m, s = r.s, f = r.f;
        EXPECT_EQ(TCIntsAddDuration(&h, &m, &s, &f, r.mode, r.n), r.wantCount);
        EXPECT_EQ(std::vector<int>({h, m, s, f}),
                  std::vector<int>({r.wantH, r.wantM, r.wantS, r.wantF}));
    }
}

TEST(TimecodeText, ArithmeticOnTexts) {
    // The two labels look three frames apart but count 1799 and 1800, as ;00 and ;01 do not exist
    // in minute 1.
    EXPECT_EQ(TCstringGetLength("00;00;59;29", "00;01;00;02", -1), 1);
    EXPECT_EQ(TCstringGetLength("00:01:00:00", "00:00:59:00", 25), -25) << "later to earlier";
    EXPECT_EQ(TCstringFrames("-00:00:00:05", 25), -5);
    EXPECT_EQ(Text(-5, 25), "-00:00:00:05");
    EXPECT_EQ(Text(1800, -1), "00;01;00;02");
    // The magnitude 2147483648 does not fit an int. Taken modulo a day of 2160000 frames it is
    // 443648, which shows as -04:55:45:23.
    EXPECT_EQ(Text(INT_MIN, 25).substr(0, 1), "-") << "the most negative count is still shown";
    EXPECT_EQ(TCIntsToFrames(INT_MAX, INT_MAX, 0, 0, 30), INT_MAX) << "stops at the end";
    // Starting from 0, the sum is INT_MIN exactly, the lowest count that needs no clamping.
    int zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(TCIntsAddDuration(&zero[0], &zero[1], &zero[2], &zero[3], 25, INT_MIN), INT_MIN);

    char text[TC_STRING_SIZE] = "23:59:59:24";
    EXPECT_EQ(TCstringAddLength(text, 1, 25), 2160000);
    EXPECT_STREQ(text, "00:00:00:00");
    char sum[TC_STRING_SIZE] = "00:00:10:00";
    EXPECT_EQ(TCstringAddTCstring(sum, "01:00:00:05", 30), 108305);
    EXPECT_STREQ(sum, "01:00:10:05");

    unsigned char h, m, s, f;
    TCstringTCuchar("12:34:56:07", &h, &m, &s, &f);
    EXPECT_EQ(std::vector<int>({h, m, s, f}), std::vector<int>({12, 34, 56, 7}));
}

TEST(TimecodeText, SetStringModes) {
    struct Row {
        int standard;
        const char* text;
        int mode, wantMode, wantFrames;
    } rows[] = {
        {VIDEO_STANDARD_NTSC, "00;00;10;00", 30, -1, 300},  // ";" forces drop-frame
        {VIDEO_STANDARD_NTSC, "00:00;10:00", 30, -1, 300},  // any one ";" is enough
        {VIDEO_STANDARD_NTSC, "00:01:00:00", -1, 30, 1800}, // ":" in drop-frame reads 30
        {VIDEO_STANDARD_NTSC, "00:00:01:00", 24, 24, 24},   // 24 fits NTSC
        {VIDEO_STANDARD_NTSC, "00:00:01:00", 25, 30, 30},   // 25 does not: the default
        {VIDEO_STANDARD_PAL, "00:00:01:00", 30, 25, 25},    // nor 30 under PAL
        {VIDEO_STANDARD_PAL, "00:00:01:00", -1, 25, 25},
        {VIDEO_STANDARD_PAL, "00:00:01:00", 0, 25, 25}, // unset
        {VIDEO_STANDARD_NTSC, "-00:00:00:05", 30, 30, -5},
        {VIDEO_STANDARD_NTSC, " 1:2:3:4 ", 30, 30, (3600 + 120 + 3) * 30 + 4},
        {VIDEO_STANDARD_NTSC, "01:02", 30, 30, (3600 + 120) * 30}, // fields left out read 0
        {VIDEO_STANDARD_NTSC, "00.00.01.00", 30, 30, 30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Set before the Timecode is made, since both its default mode and the validation in
        // set_string depend on the standard.
        Standard standard(r.standard);
        Timecode t;
        ASSERT_TRUE(t.set_string(r.text, r.mode));
        EXPECT_EQ(t.get_fcm(), r.wantMode);
        EXPECT_EQ(t.get_frames(), r.wantFrames);
    }
    Standard ntsc(VIDEO_STANDARD_NTSC);
    Timecode t;
    ASSERT_TRUE(t.set_string("00;00;59;29", -1));
    char b[TC_STRING_SIZE];
    EXPECT_STREQ((t + 1).to_string(b), "00;01;00;02");
    // 1799 - 1800 gives -1. The result takes the mode of t, which is why the text has ";", and the
    // sign goes in front instead of the label wrapping to the previous day.
    EXPECT_STREQ((t - Timecode(1800, -1)).to_string(b), "-00;00;00;01");
}

TEST(TimecodeText, TextsThatAreNotTimecodesAreRefused) {
    const char* bad[] = {nullptr,
                         "",
                         "   ",
                         "abc",
                         "00:00:00:0x",
                         "00:00:00:00:00",
                         "00:00::00",
                         "000:00:00:00",
                         "-",
                         "10:",
                         "00/00/00/00",
                         "00:00:00:00 x",
                         "+00:00:00:00",
                         "00 :00:00:00"};
    Standard ntsc(VIDEO_STANDARD_NTSC);
    for (const char* text : bad) {
        SCOPED_TRACE(text ? text : "(null)");
        // Starts from a count that is not 0, so a refusal that stored empty fields would be
        // noticed.
        Timecode t(1234, 30);
        EXPECT_FALSE(t.set_string(text, 30));
        EXPECT_EQ(t.get_frames(), 1234) << "unchanged, not read as zero";
        EXPECT_EQ(t.get_fcm(), 30);
        EXPECT_THROW(TCstringFrames(text, 30), ErrorJump);
        // The first text is good, so the error has to come from the second.
        char buffer[TC_STRING_SIZE] = "00:00:00:01";
        EXPECT_THROW(TCstringGetLength(buffer, text, 30), ErrorJump);
    }
    // These preset values must survive each call below. With "12:34:56:7" three fields have been
    // read by the time the fourth fails, and still nothing may be written.
    unsigned char h = 1, m = 2, s = 3, f = 4;
    // The first three of these are good texts for TCstringParse; TCstringTCuchar refuses them
    // because it needs two digits at each of its fixed columns.
    for (const char* text : {"12:34:56", "12:34:56:7", "1:34:56:07", "", "12:3x:56:07"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TCstringTCuchar(text, &h, &m, &s, &f), ErrorJump);
    }
    EXPECT_EQ(std::vector<int>({h, m, s, f}), std::vector<int>({1, 2, 3, 4}));
}

TEST(TimecodeModes, DefaultAndValidationFollowTheStandard) {
    // Modes 0 and 7 belong to neither standard and fall back just like a mode of the wrong one.
    struct Row {
        int standard, mode, want;
    } rows[] = {
        {VIDEO_STANDARD_NTSC, 30, 30}, {VIDEO_STANDARD_NTSC, -1, -1}, {VIDEO_STANDARD_NTSC, 24, 24},
        {VIDEO_STANDARD_NTSC, 25, 30}, {VIDEO_STANDARD_NTSC, 0, 30},  {VIDEO_STANDARD_NTSC, 7, 30},
        {VIDEO_STANDARD_PAL, 25, 25},  {VIDEO_STANDARD_PAL, 24, 24},  {VIDEO_STANDARD_PAL, 30, 25},
        {VIDEO_STANDARD_PAL, -1, 25},
    };
    for (const Row& r : rows) {
        Standard standard(r.standard);
        EXPECT_EQ(ValidateFCM(r.mode), r.want) << "standard " << r.standard << " mode " << r.mode;
        EXPECT_EQ(GetDefaultFCM(), r.standard == VIDEO_STANDARD_NTSC ? 30 : 25);
    }
    EXPECT_EQ(FramesPerSecondNumeric.value, 30);
    EXPECT_EQ(FramesPerSecondNumeric.minimum, 1);
    EXPECT_EQ(FramesPerSecondNumeric.maximum, 100);
}

// ---- The persistent Timecode ----------------------------------------------------------------

using Errors = cliptest::StoreErrors;

// A stream holding one Timecode record whose own part is `fields` (after the base record).
std::vector<uint8_t> ForgedTimecode(const PbUId& id, const std::vector<int32_t>& fields) {
    // Writes the record by hand instead of through Timecode::write, so that the version, the
    // number of fields and the mode can be wrong. The first value of fields is the version.
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        PoOutput rec(out, Timecode::kClassId);
        {
            // The inner scope closes the base record before the fields follow, and the outer one
            // closes the whole record before the bytes are copied out of mem.
            PoOutput base(rec, PO_CLASS_BASE);
            base << id;
        }
        for (int32_t v : fields)
            rec << v;
    }
    return std::vector<uint8_t>(mem.data(), mem.data() + mem.size());
}

// A bad record still yields an object, so the caller looks at *ok to tell the two apart and must
// unref the result either way.
Timecode* ReadBack(const std::vector<uint8_t>& bytes, bool* ok) {
    PoMemoryStream s(bytes.data(), bytes.size());
    PoInput in(s);
    Timecode* t = nullptr;
    in >> t;
    *ok = in.ok();
    return t;
}

TEST(TimecodeRecord, RoundTripAndItsBadForms) {
    auto* t = new Timecode(1800, -1);
    t->ref();
    PoDeviceMemory mem(64, 64);
    {
        PoOutput out(mem);
        out << t;
    }
    // Stream header, record header, base record (8 + 20), version, frames, mode.
    ASSERT_EQ(mem.size(), 8u + 8u + 28u + 12u);
    bool ok = false;
    Timecode* back = ReadBack(std::vector<uint8_t>(mem.data(), mem.data() + mem.size()), &ok);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back->who(), t->who());
    EXPECT_EQ(back->get_frames(), 1800);
    EXPECT_EQ(back->get_fcm(), -1);
    back->unref();

    // Each row breaks one thing: a version above or below 1, a missing mode, one field too many,
    // or a mode that does not exist.
    struct Row {
        std::vector<int32_t> fields;
        const char* message;
    } rows[] = {
        {{2, 1800, 30}, "version 2"},          {{0, 1800, 30}, "version 0"},
        {{1, 1800}, "short of its fields"},    {{1, 1800, 30, 7}, "longer than its fields"},
        {{1, 1800, 26}, "frame-code mode 26"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        Errors errors;
        Timecode* bad = ReadBack(ForgedTimecode(t->who(), r.fields), &ok);
        EXPECT_FALSE(ok);
        // Checked with ASSERT because the next line indexes the first message.
        ASSERT_EQ(Errors::texts().size(), 1u);
        EXPECT_NE(Errors::texts()[0].find(r.message), std::string::npos) << Errors::texts()[0];
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->get_frames(), 0) << "fields of a bad record are not taken";
        bad->unref();
    }
    t->unref();
}

// ---- Cross-check against an independent drop-frame reference ---------------------------------

TEST(TimecodeCrossCheck, DropFrameAgreesWithAnIndependentReference) {
    std::string python;
    // Looks through PATH for the first python3 that can be run and passes over empty entries;
    // without PATH it tries /usr/bin.
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "/usr/bin");
    for (std::string dir; python.empty() && std::getline(path, dir, ':');)
        if (!dir.empty() && access((dir + "/python3").c_str(), X_OK) == 0)
            python = dir + "/python3";
    if (python.empty()) GTEST_SKIP() << "python3 is not installed: no drop-frame reference";
    std::string script = (testsupport::SourceDir() / "clip/testdata/dropframe.py").string();

    // The fixed counts lie on both sides of the places where a minute, a tenth minute, an hour and
    // a day begin; 2589408 and 2589409 are already in the second day.
    std::vector<int> counts = {0,      1,      1797,    1798,    1799,   1800,  1801,
                               3597,   3598,   17981,   17982,   17983,  19781, 19782,
                               107891, 107892, 2589407, 2589408, 2589409};
    // The fixed seed gives the same counts on each run, so a failure can be repeated. The range
    // covers three days, to test wrapping as well.
    std::mt19937 random(18);
    std::uniform_int_distribution<int> any(0, 3 * 2589408);
    for (int i = 0; i < 300; ++i)
        counts.push_back(any(random));

    // All counts go to the script in one run, and it answers one label per line in the same order.
    std::vector<std::string> argv = {python, script, "label"};
    for (int n : counts)
        argv.push_back(std::to_string(n));
    std::string out;
    ASSERT_EQ(testsupport::RunProgram(argv, &out), 0) << out;
    std::istringstream labels(out);
    std::vector<std::string> theirs;
    for (std::string line; std::getline(labels, line);)
        theirs.push_back(line);
    ASSERT_EQ(theirs.size(), counts.size()) << out;

    argv = {python, script, "count"};
    for (size_t i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(counts[i]);
        EXPECT_EQ(Text(counts[i], -1), theirs[i]);
        // The script's own labels are the input for the way back, so both sides read the same
        // texts.
        argv.push_back(theirs[i]);
    }
    ASSERT_EQ(testsupport::RunProgram(argv, &out), 0) << out;
    std::istringstream back(out);
    for (size_t i = 0; i < counts.size(); ++i) {
        // If the script's output runs out, -1 stays and matches no count, since these labels are
        // never negative.
        long long theirCount = -1;
        back >> theirCount;
        EXPECT_EQ(TCstringFrames(theirs[i].c_str(), -1), theirCount) << theirs[i];
        // A label holds no days, so the count comes back reduced by whole days: 2589409 returns as
        // 1.
        EXPECT_EQ(theirCount, counts[i] % 2589408);
    }
}

} // namespace
