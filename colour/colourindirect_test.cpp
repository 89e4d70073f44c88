// Correction setup files: the round trip, a depth change between save and load, and bad files
// that must leave the record as it was.
#include "colour/colourconfig.h"
#include "colour/colourindirect.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include "channel/channel.h"
#include "ip/iptest.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The file less its creation date.
std::string Body(const std::filesystem::path& p) {
    std::istringstream in(ReadFile(p));
    std::string line, out;
    // rfind from position 0 can match only at the start of a line, so a line that has the word
    // further in is kept.
    while (std::getline(in, line))
        if (line.rfind("CreationDate", 0) != 0) out += line + "\n";
    return out;
}

// A record with something in every part of the file.
void Populate(CorrRecord* r, float lmt) {
    // The bad-file cases search the saved text for several values set here (Value 120, Value 60,
    // Range 0.3, CropBox 10, Rewire 1 2 0), so change both together.
    ChSetValue(r->tone[0][CORR_GAIN][0], 120);
    ChSetValue(r->tone[2][CORR_GAMMA][3], 1.25f);
    ChSetValue(r->saturation[1], 60);
    // At 8 bits this is 63.75 rounded to 64, a whole level that the 12-bit test scales up again.
    ChSetValue(r->hist[0][CORR_MIN_IN], std::round(lmt * 0.25f));
    Channel* offset = r->tone[3][CORR_OFFSET][1];
    ChSetValue(offset, -5);
    // ChKey takes a frame but no value, so each value is set just before its key: -5 at frame 1,
    // then 15 at frame 25.
    ChKey(offset, 1, 1);
    ChSetValue(offset, 15);
    ChKey(offset, 25, 1);
    // A curve's key frame is an input level and its value the output level. At 8 bits this key
    // maps 128 to 153, off the identity line, and goes between the two end keys to keep the frames
    // ascending.
    ChannelKeyRecord k{};
    k.frame = std::round(lmt / 2);
    k.value = std::round(lmt * 0.6f);
    k.rightAutomatic = k.leftAutomatic = 1;
    r->curve[0]->keys.insert(r->curve[0]->keys.begin() + 1, k);
    // The key was put straight into the vector, past the channel functions, so the change is
    // flagged by hand.
    r->curve[0]->keysChanged = 1;
    r->plain.negative = 1;
    r->plain.suppress = CORR_SUPPRESS_GREEN | CORR_SUPPRESS_MAGENTA;
    r->plain.range = CorrRange{0.3f, 0.7f, 0.1f};
    r->plain.cropOn = 1, r->plain.cropX1 = 10, r->plain.cropY1 = 20, r->plain.cropX2 = 300,
    r->plain.cropY2 = 200;
    r->plain.invertMatte = 1;
    r->plain.rewire[0] = 1, r->plain.rewire[1] = 2, r->plain.rewire[2] = 0;
}

TEST(ColourSetup, SaveLoadSaveIsIdentical) {
    ProgramDepth depth(8);
    InitFrame(720, 576);
    TempDir dir;
    CorrRecord* a = CorrAllocate("KeyFront");
    Populate(a, 255);
    ASSERT_EQ(ColourIndirectSaveSetup((dir / "a.correct").c_str(), a), 1);
    CorrRecord* b = CorrAllocate("KeyFront");
    ASSERT_EQ(ColourIndirectLoadSetup((dir / "a.correct").c_str(), b), 1) << CorrSetupErrorText();
    EXPECT_EQ(CorrCompareCurrentValues(a, b, CORR_GROUP_ALL), 1);
    // The keyed offset differs between frames 1 and 25, so 0 (not equal) is the right answer here;
    // a load that lost the keys would give 1.
    EXPECT_EQ(CorrCompareMotionValues(b, 1, 25), 0) << "keys came back";
    ASSERT_EQ(ColourIndirectSaveSetup((dir / "b.correct").c_str(), b), 1);
    EXPECT_EQ(Body(dir / "a.correct"), Body(dir / "b.correct"));
    EXPECT_EQ(b->frameWidth, 720);
    struct stat st {};
    ASSERT_EQ(stat((dir / "b.correct").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for owner and
    // group, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_FALSE(std::filesystem::exists(dir / "b.correct.tmp"));
    // Reset goes back to identity.
    ColourIndirectResetSetup(b);
    CorrRecord* fresh = CorrAllocate("x");
    EXPECT_EQ(CorrCompareCurrentValues(b, fresh, CORR_GROUP_ALL), 1);
    CorrDispose(&a);
    CorrDispose(&b);
    CorrDispose(&fresh);
}

TEST(ColourSetup, EightBitSetupLoadsAtTwelveBits) {
    TempDir dir;
    const auto path = dir / "eight.correct";
    {
        // The 8-bit depth lasts only for this block, so the file is written at 8 bits and read
        // back at 12.
        ProgramDepth depth(8);
        CorrRecord* a = CorrAllocate("a");
        Populate(a, 255);
        ASSERT_EQ(ColourIndirectSaveSetup(path.c_str(), a), 1);
        CorrDispose(&a);
    }
    ProgramDepth depth(12);
    CorrRecord* b = CorrAllocate("b");
    ASSERT_EQ(ColourIndirectLoadSetup(path.c_str(), b), 1) << CorrSetupErrorText();
    // Levels scale by 4095/255 and are rounded: 64 becomes 1027.76, then 1028.
    EXPECT_EQ(b->hist[0][CORR_MIN_IN]->value, std::round(64 * 4095.0f / 255));
    EXPECT_EQ(b->hist[0][CORR_MAX_IN]->value, 4095);
    ASSERT_EQ(b->curve[0]->keys.size(), 3u);
    EXPECT_NEAR(b->curve[0]->keys[2].frame, 4095, 0.01);
    // Curve keys scale on both axes: the value 153 becomes 2457, and the end key's frame 255
    // becomes 4095.
    EXPECT_NEAR(b->curve[0]->keys[1].value, 153 * 4095.0 / 255, 0.01);
    EXPECT_FLOAT_EQ(b->tone[2][CORR_GAMMA][3]->value, 1.25f) << "depth-free values unchanged";
    // The identity curve stays the identity at the new depth.
    EXPECT_NEAR(ChGetInterpolatedValue(b->curve[2], 3000), 3000, 0.5);
    CorrDispose(&b);
}

TEST(ColourSetup, BadFilesLeaveTheRecordUntouched) {
    ProgramDepth depth(8);
    TempDir dir;
    CorrRecord* good = CorrAllocate("g");
    Populate(good, 255);
    ASSERT_EQ(ColourIndirectSaveSetup((dir / "good.correct").c_str(), good), 1);
    const std::string text = ReadFile(dir / "good.correct");
    // Changes the first match only. If the text is not found, std::string::replace throws
    // out_of_range, so a change in the file's wording fails the test instead of passing an
    // unaltered file.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char* what;
        std::string file;
        const char* error; // part of the reader's message; null: loads
    } cases[] = {
        {"truncated in the channels", text.substr(0, text.find("Size") + 8), "line"},
        {"truncated before End", text.substr(0, text.rfind("End")), "ends before"},
        {"rewire out of range", replace("Rewire 1 2 0", "Rewire 1 7 0"), "line 11: rewire"},
        {"range out of range", replace("Range 0.3", "Range 3.3"), "range"},
        {"negative crop", replace("CropBox 10", "CropBox -10"), "crop"},
        {"unknown sector", replace("Green&Magenta", "Green&Mauve"), "Suppress"},
        {"no header", text.substr(text.find("Negative")), "CorrectFileVersion"},
        {"newer version", replace("FileVersion 1.0", "FileVersion 2.0"), "newer"},
        {"garbage", "\x01\x02 not a setup at all", "ends before"},
        {"channel out of range", replace("Value 120", "Value 5000"), "Master/Gain/All"},
        {"channel not a number", replace("Value 60", "Value nan"), "not a finite number"},
        {"unknown keyword", replace("InvertMatte", "Sparkle 3\nInvertMatte"), nullptr},
    };
    CorrRecord* r = CorrAllocate("r");
    // These values differ from those in the good file, so settings taken from a file that is then
    // refused would show up against the copy in before.
    ChSetValue(r->saturation[0], 42);
    r->plain.monochrome = 1;
    CorrRecord* before = CorrAllocate("before");
    CorrCopyAll(r, before);
    for (const Case& c : cases) {
        WriteFile(dir / "bad.correct", c.file);
        const int ok = ColourIndirectLoadSetup((dir / "bad.correct").c_str(), r);
        if (!c.error) {
            EXPECT_EQ(ok, 1) << c.what << ": " << CorrSetupErrorText();
            EXPECT_EQ(CorrCompareCurrentValues(r, good, CORR_GROUP_ALL), 1) << c.what;
            // This load succeeded and overwrote r, so r is put back for the comparisons with
            // before that follow.
            CorrCopyAll(before, r);
            continue;
        }
        EXPECT_EQ(ok, 0) << c.what;
        EXPECT_NE(std::string(CorrSetupErrorText()).find(c.error), std::string::npos)
            << c.what << ": " << CorrSetupErrorText();
        EXPECT_EQ(CorrCompareCurrentValues(r, before, CORR_GROUP_ALL), 1) << c.what;
    }
    EXPECT_EQ(ColourIndirectLoadSetup((dir / "missing.correct").c_str(), r), 0);
    EXPECT_EQ(ColourIndirectSaveSetup((dir / "no/such/dir.correct").c_str(), r), 0);
    EXPECT_EQ(CorrCompareCurrentValues(r, before, CORR_GROUP_ALL), 1);
    CorrDispose(&r);
    CorrDispose(&before);
    CorrDispose(&good);
}

} // namespace

namespace {

TEST(ColourConfigLine, SetsDirectoryAndExtension) {
    EXPECT_EQ(ColourConfig("Key /x, key"), 0);
    EXPECT_EQ(ColourConfig("Colour /usr/zinth/correct, cc"), 1);
    EXPECT_STREQ(ColourDirectory, "/usr/zinth/correct");
    EXPECT_STREQ(ColourExtension, "cc");
    // 100 characters cannot fit the 32 of ColourExtension. The line still counts as handled and
    // its directory is taken; only the extension keeps its earlier value.
    const std::string longExtension = "Colour /d, " + std::string(100, 'x');
    EXPECT_EQ(ColourConfig(longExtension.c_str()), 1);
    EXPECT_STREQ(ColourDirectory, "/d");
    EXPECT_STREQ(ColourExtension, "cc") << "an over-long value is refused, not cut";
    // Both settings are globals that outlive this test, so they are not left at its values.
    ColourDirectory[0] = '\0';
    std::snprintf(ColourExtension, sizeof ColourExtension, "correct");
}

} // namespace
