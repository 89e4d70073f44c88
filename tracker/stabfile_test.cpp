// Setup files and the text files of one tracker: round trips (in a comma-decimal locale too),
// tracker counts meeting engines of other sizes, colours in percent, an old-version setup,
// rescaling to another frame size, and the files refused with the engine left as it was.
#include "tracker/stabfile.h"

#include "base/outsidefiletest.h"
#include "channel/channel.h"
#include "edit/syspage.h"
#include "testsupport/commalocale.h"
#include "testsupport/testsupport.h"
#include "tracker/stabtest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <regex>
#include <string>

namespace {

namespace ts = testsupport;

// The creation date is blanked so that two saves of equal engines compare equal whenever they were
// made. The text is taken after the close, when the memory stream's buffer and length are final.
std::string Save(StabRecord* e) {
    char* data = nullptr;
    size_t n = 0;
    FILE* m = open_memstream(&data, &n);
    stabSaveASCII(e, m);
    std::fclose(m);
    std::string s(data, n);
    std::free(data);
    return std::regex_replace(s, std::regex("CreationDate [^\n]*"), "CreationDate -");
}

// The stream reads the string's own bytes. fmemopen takes a non-const pointer, hence the cast, and
// mode "r" does not write through it.
int Load(StabRecord* e, const std::string& text) {
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const int ok = stabLoadASCII(e, f);
    std::fclose(f);
    return ok;
}

void KeyAt(Channel* c, float f, float v) {
    ChSetValue(c, v);
    ChKey(c, f, 1);
}

// An engine with something in every part of the file.
void Fill(StabRecord* e) {
    // Uses the second tracker, so the engine needs at least two, and a reader that ignored the
    // Tracker index would be noticed.
    StabTrackerRecord* r = &e->trackers[1];
    KeyAt(r->refX, 1, 100.5f);
    KeyAt(r->refY, 1, 60.25f);
    KeyAt(r->refX, 8, 140);
    KeyAt(r->dx, 8, -3.5f);
    // The values run from 0.37 to 4.44 at frame 12. The refusal test searches the saved text for
    // both numbers, so changing them here means changing them there.
    for (int f = 1; f <= 12; ++f)
        KeyAt(r->shiftX, static_cast<float>(f), 0.37f * f);
    KeyAt(r->shiftY, 3, -2.01f);
    KeyAt(r->offsetX, 1, 4);
    r->active = 1;
    r->fixedRef = 0;
    r->fixedY = 1;
    e->currentTracker = 1;
    e->tolerance = 42.5f;
    e->matchEdges = 0;
    e->roll = 1;
    e->over = 7;
    e->colour[0] = 255;
    e->colour[1] = 128;
}

TEST(StabFile, SaveLoadSaveKeepsEverythingButTheDate) {
    StabEnv env(8, 720, 486);
    StabRecord* a = stabOpen(4);
    Fill(a);
    const std::string first = Save(a);
    EXPECT_NE(first.find("StabilizerFileVersion 4.0\nCreationDate -\n\nMode 2\nNbTrackers 4\n"),
              std::string::npos);
    // The green part is 128 of the 8-bit limit 255, which is 50.1961 percent; the load below
    // rounds it back to 128.
    EXPECT_NE(first.find("Color\n\tRed 100\n\tGreen 50.1961\n\tBlue 0\n"), std::string::npos);
    StabRecord* b = stabOpen(4);
    b->state = STAB_STABILISE;
    ASSERT_TRUE(Load(b, first)) << stabFileError();
    EXPECT_EQ(b->state, STAB_STABILISE); // a file's mode never changes the engine's
    EXPECT_EQ(b->colour[1], 128);
    EXPECT_EQ(b->trackers[1].fixedY, 1);
    // The file says Mode 2, the state the first engine was saved in, so this engine is put in that
    // state before the two texts can match.
    b->state = STAB_TRACK;
    EXPECT_EQ(Save(b), first);
    stabClose(a);
    stabClose(b);
}

// A file with fewer trackers leaves the larger engine at its own count, with the extra trackers
// reset. A file with more makes the smaller engine grow, and its new groups are named from 1, so
// index 3 is "tracker4".
TEST(StabFile, TrackerCountsMeetEnginesOfOtherSizes) {
    StabEnv env(8, 720, 486);
    StabRecord* two = stabOpen(2);
    Fill(two);
    StabRecord* four = stabOpen(4);
    KeyAt(four->trackers[3].shiftX, 2, 9);
    ASSERT_TRUE(Load(four, Save(two)));
    EXPECT_EQ(four->trackerCount, 4);
    EXPECT_FLOAT_EQ(stabShiftX(four, 1, 12), 0.37f * 12);
    EXPECT_TRUE(four->trackers[3].shiftX->keys.empty()); // reset with the load
    Fill(four);
    StabRecord* small = stabOpen(2);
    ASSERT_TRUE(Load(small, Save(four)));
    EXPECT_EQ(small->trackerCount, 4);
    EXPECT_STREQ(ChGetName(small->trackers[3].group), "tracker4");
    EXPECT_EQ(Save(small), Save(four));
    stabClose(two);
    stabClose(four);
    stabClose(small);
}

// Covers both ends and the rounding at two depths: half of 255 is 127.5 and half of 4095 is
// 2047.5, which round up to 128 and 2048. 250 percent is held at the limit.
TEST(StabFile, ColoursArePercentOfTheDepthsLimit) {
    struct Case {
        int bits;
        const char* pct;
        uint16_t want;
    } cases[] = {{8, "100", 255},  {12, "100", 4095}, {8, "50", 128},
                 {12, "50", 2048}, {8, "0", 0},       {8, "250", 255}};
    for (const Case& c : cases) {
        StabEnv env(c.bits, 64, 48);
        const std::string text = std::string("Red ") + c.pct + "\nGreen 0\nBlue " + c.pct + "\n";
        FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        // Starts at 1 so that the 0 percent case shows a value was written.
        uint16_t colour[3] = {1, 1, 1};
        EXPECT_TRUE(stabGetColour(f, colour)) << c.pct;
        std::fclose(f);
        EXPECT_EQ(colour[0], c.want) << c.bits << " " << c.pct;
        EXPECT_EQ(colour[2], c.want) << c.bits << " " << c.pct;
    }
}

// The engine opens with 2 trackers to show that an old file raises it to 4. The file is then
// loaded again with one word added, which decides whether its offsets are used.
TEST(StabFile, OldVersionSetups) {
    StabEnv env(8, 720, 486);
    const std::string old = ts::ReadFile(ts::SourceDir() / "tracker/testdata/old.stabilizer");
    StabRecord* e = stabOpen(2);
    ASSERT_TRUE(Load(e, old)) << stabFileError();
    EXPECT_EQ(e->trackerCount, 4); // older files always meet four trackers
    EXPECT_EQ(e->matchLuminance, 1);
    EXPECT_EQ(e->matchEdges, 0); // Filter above 3
    StabTrackerRecord* r = &e->trackers[1];
    EXPECT_EQ(r->active, 1);
    EXPECT_EQ(r->fixedX, 1);
    ASSERT_NE(ChGetKeyFromFrame(r->refX, 5), nullptr);
    EXPECT_FLOAT_EQ(stabRefX(e, 1, 5), 300.5f);
    EXPECT_FLOAT_EQ(stabRefWidth(e, 1, 5), 12);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(r->trackWidth), 30);
    EXPECT_FLOAT_EQ(stabShiftX(e, 1, 3), 1.5f);
    EXPECT_FLOAT_EQ(stabShiftY(e, 1, 3), -0.75f);
    // No CurrentTrack in the file: its offsets are not applied to anything.
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(e->trackers[t].offsetX->keys.empty()) << t;
    // With CurrentTrack they land on the current tracker at frame 1.
    std::string withCurrent = old;
    // The last End is the one that closes the setup, so the search runs from the back.
    // CurrentTrack goes in front of it, as words after End are not read.
    withCurrent.replace(withCurrent.rfind("End"), 3, "CurrentTrack 1\nEnd");
    ASSERT_TRUE(Load(e, withCurrent)) << stabFileError();
    EXPECT_FLOAT_EQ(stabOffsetX(e, 1, 1), 2.5f);
    EXPECT_FLOAT_EQ(stabOffsetY(e, 1, 1), -1);
    stabClose(e);
}

TEST(StabFile, SetupsRescaleToTheCurrentFrameWhenAsked) {
    StabEnv env(8, 720, 486);
    StabRecord* e = stabOpen(1);
    StabTrackerRecord* r = &e->trackers[0];
    KeyAt(r->refX, 1, 360);
    KeyAt(r->refY, 1, 243);
    KeyAt(r->shiftY, 2, 4.86f);
    KeyAt(r->refWidth, 1, 10);
    const std::string text = Save(e);
    stabClose(e);
    const int before = SystemScaleSetups;
    FrameHeight = 576;
    for (int scale : {1, 0}) {
        SystemScaleSetups = scale;
        StabRecord* g = stabOpen(1);
        ASSERT_TRUE(Load(g, text));
        EXPECT_FLOAT_EQ(stabRefX(g, 0, 1), 360);
        EXPECT_FLOAT_EQ(stabRefWidth(g, 0, 1), 10);
        EXPECT_FLOAT_EQ(stabRefY(g, 0, 1), scale ? 288 : 243);
        EXPECT_NEAR(stabShiftY(g, 0, 2), scale ? 5.76 : 4.86, 1e-4);
        EXPECT_EQ(g->frameHeight, scale ? 576 : 486);
        stabClose(g);
    }
    // The setting is global and would otherwise carry over into later tests.
    SystemScaleSetups = before;
}

TEST(StabFile, RefusedSetupsLeaveTheEngineAsItWas) {
    StabEnv env(8, 720, 486);
    StabRecord* e = stabOpen(4);
    Fill(e);
    const std::string good = Save(e);
    // Changes the first match in a good file, so each case differs from it in one place. The check
    // on the position makes a case fail when the saved form no longer holds the text it looks for.
    auto edit = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"no End", good.substr(0, good.rfind("End"))},
        {"no tracker", edit("NbTrackers 4", "NbTrackers 0")},
        {"absurd count", edit("NbTrackers 4", "NbTrackers 900000")},
        {"tracker index", edit("Tracker 3", "Tracker 9")},
        {"current tracker", edit("CurrentTrack 1", "CurrentTrack 4")},
        {"colour", edit("\tGreen 50.1961", "\tGrey 50.1961")},
        {"channel block", good.substr(0, good.find("\t\tValue 4.44"))}, // ends inside a block
        {"frame size", edit("FrameWidth 720", "FrameWidth 0")},
        {"reference offset", edit("Average 7", "Average 7\nRefOffsetX 3")},
        {"not a setup", "KeyerFileVersion 4.0\nEnd\n"},
        {"shift no number", edit("\t\tValue 0.37", "\t\tValue nan")},
        {"shift infinite", edit("\t\tValue 0.37", "\t\tValue -inf")},
        {"offset no number", edit("\t\tValue 4\n", "\t\tValue nan\n")},
    };
    // Has 2 trackers while the texts mostly say 4, so a load that resized the engine before the
    // whole file was good would show in the comparison.
    StabRecord* other = stabOpen(2);
    KeyAt(other->trackers[0].shiftX, 5, 1.25f);
    other->tolerance = 33;
    const std::string before = Save(other);
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(other, c.text)) << c.what;
        EXPECT_STRNE(stabFileError(), "") << c.what;
        EXPECT_EQ(Save(other), before) << c.what;
    }
    stabClose(e);
    stabClose(other);
}

TEST(StabFile, SetupAndTrackNamesThatAreNoFilesAreRefusedAtOnce) {
    OutsideErrorTexts texts;
    StabEnv env(8, 720, 486);
    StabRecord* e = stabOpen(4);
    testsupport::TempDir dir;
    int result = 0;
    // The second function gives the reader's message after a failed load and an empty string after
    // a good one.
    OutsideExpectRefused(
        dir / "setups", "stabilizer",
        [&](const std::string& p) { result = stabLoadSetupFile(e, p.c_str()); },
        [&] { return result ? std::string(stabFileError()) : std::string(); });
    stabClose(e);
}

TEST(StabFile, ShiftAndTrackTextRoundTrips) {
    StabEnv env(8, 720, 486);
    ts::TempDir dir;
    StabRecord* e = stabOpen(2);
    StabTrackerRecord* r = &e->trackers[0];
    // The reference centre is what track files are measured from: at frame 2, 200 - 1.234 is
    // written as +198.77 and 100 - 0.5 as +99.50.
    stabSetRef(e, 0, 1, 200, 100, 21, 21);
    KeyAt(r->shiftX, 2, 1.234f);
    KeyAt(r->shiftX, 5, -3.5f);
    KeyAt(r->shiftY, 2, 0.5f);
    ASSERT_EQ(stabExportText(e, 0, (dir / "s.ascii").c_str(), 0), 0);
    const std::string shift = ts::ReadFile(dir / "s.ascii");
    // A line is 25 characters with its newline; the 26th is the first blank of the next line.
    EXPECT_EQ(shift.substr(0, 26), "    2 :   -1.23,   -0.50\n ");
    ASSERT_EQ(stabExportText(e, 0, (dir / "t.ascii").c_str(), 1), 0);
    EXPECT_EQ(ts::ReadFile(dir / "t.ascii").substr(0, 25), "    2 : +198.77,  +99.50\n");
    // Imported: keys on every frame, to two decimals.
    ASSERT_EQ(stabImportText(e, 1, (dir / "s.ascii").c_str(), 0), 0);
    StabTrackerRecord* q = &e->trackers[1];
    ASSERT_EQ(q->shiftX->keys.size(), 4u);
    EXPECT_FLOAT_EQ(stabShiftX(e, 1, 2), 1.23f);
    EXPECT_FLOAT_EQ(stabShiftX(e, 1, 3), -0.34f); // -(1.234 + (-3.5 - 1.234) / 3) to two decimals
    EXPECT_FLOAT_EQ(stabShiftX(e, 1, 5), -3.5f);
    // Set before the import, because positions become shifts relative to this reference: 200 -
    // 198.77 gives 1.23 again.
    stabSetRef(e, 1, 1, 200, 100, 21, 21);
    ASSERT_EQ(stabImportText(e, 1, (dir / "t.ascii").c_str(), 1), 0);
    EXPECT_FLOAT_EQ(stabShiftX(e, 1, 2), 1.23f);
    // Fixed in x: exported as 0.
    r->fixedX = 1;
    ASSERT_EQ(stabExportText(e, 0, (dir / "s.ascii").c_str(), 0), 0);
    EXPECT_EQ(ts::ReadFile(dir / "s.ascii").substr(0, 25), "    2 :   +0.00,   -0.50\n");
    // A line without three values, or not a number, ends the import; earlier keys stay.
    ts::WriteFile(dir / "bad.ascii", "1 : 1.5, 2\n2 : 2.5, 3\n3 : nan, 1\n4 : 1, 1\n");
    ASSERT_EQ(stabImportText(e, 1, (dir / "bad.ascii").c_str(), 0), 0);
    EXPECT_EQ(q->shiftX->keys.size(), 2u);
    EXPECT_FLOAT_EQ(stabShiftY(e, 1, 2), -3);
    // The second line lacks its comma and third value, so only frame 1 is keyed, although the
    // third line is well formed.
    ts::WriteFile(dir / "bad.ascii", "1 : 1.5, 2\n2 : 2.5\n3 : 1, 1\n");
    ASSERT_EQ(stabImportText(e, 1, (dir / "bad.ascii").c_str(), 0), 0);
    EXPECT_EQ(q->shiftX->keys.size(), 1u);
    // A tracker without shift keys gives an empty file; paths that cannot be written or read
    // give the system's error.
    ASSERT_EQ(stabExportText(e, 1, (dir / "e.ascii").c_str(), 0), 0);
    // The export just above left one line in the file, so finding it empty after the next one
    // proves that it was replaced.
    stabResetShift(e, 1);
    ASSERT_EQ(stabExportText(e, 1, (dir / "e.ascii").c_str(), 0), 0);
    EXPECT_EQ(ts::ReadFile(dir / "e.ascii"), "");
    EXPECT_EQ(stabExportText(e, 0, (dir / "none/s.ascii").c_str(), 0), ENOENT);
    EXPECT_EQ(stabImportText(e, 0, (dir / "none.ascii").c_str(), 0), ENOENT);
    EXPECT_EQ(stabSaveSetupFile(e, (dir / "none/x.stabilizer").c_str()), ENOENT);
    stabClose(e);
}

// The reference texts are made before the locale changes, then compared with saves made under it.
// In the import, a reader that followed the locale would stop at the point in -1.11 and key
// nothing for that line.
TEST(StabFile, ACommaDecimalLocaleChangesNothing) {
    StabEnv env(8, 720, 486);
    ts::TempDir dir;
    StabRecord* e = stabOpen(2);
    Fill(e);
    const std::string plain = Save(e);
    ASSERT_EQ(stabExportText(e, 1, (dir / "plain.ascii").c_str(), 0), 0);
    ts::CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale could be made (localedef)";
    EXPECT_EQ(Save(e), plain);
    ASSERT_EQ(stabSaveSetupFile(e, (dir / "a.stabilizer").c_str()), 0);
    StabRecord* g = stabOpen(2);
    ASSERT_EQ(stabLoadSetupFile(g, (dir / "a.stabilizer").c_str()), 0);
    EXPECT_EQ(Save(g), plain);
    ASSERT_EQ(stabExportText(e, 1, (dir / "s.ascii").c_str(), 0), 0);
    EXPECT_EQ(ts::ReadFile(dir / "s.ascii"), ts::ReadFile(dir / "plain.ascii"));
    ASSERT_EQ(stabImportText(g, 0, (dir / "s.ascii").c_str(), 0), 0);
    EXPECT_FLOAT_EQ(stabShiftX(g, 0, 3), 0.37f * 3);
    stabClose(e);
    stabClose(g);
}

} // namespace
