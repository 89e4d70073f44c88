// The Vtr keyword and the VTR table: the console lines, the refusals with their words, the
// defaults, the null entry, and the limits that follow the video standard.
#include "base/error.h"
#include "base/eval.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "video/busy.h"
#include "video/ddr.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrpage.h"
#include "video/vtrtimecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every test starts with an empty VTR table, default video settings, an empty busy list and PAL.
// All of these are process-wide globals, so TearDown clears them again and leaves the standard at
// NTSC; otherwise one test's records would be counted in the next.
class VtrConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        VtrResetDefinitions();
        VideoResetSettings();
        DeviceBusyClear();
        VideoStandard = VIDEO_STANDARD_PAL;
    }
    void TearDown() override {
        VtrResetDefinitions();
        VideoResetSettings();
        DeviceBusyClear();
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    // The console lines of one configuration line, and the error it raised (-1 none).
    std::string Define(const std::string& line, int* error = nullptr) {
        // The capture has to begin before the line is read and is fetched only after Raised has
        // returned, so a refused line's output is collected too and no capture stays open for the
        // next call.
        testing::internal::CaptureStdout();
        const int e = Raised([&] { EXPECT_EQ(VtrConfig(line.c_str()), 1) << line; });
        if (error) *error = e;
        return testing::internal::GetCapturedStdout();
    }
    // A member is constructed before SetUp runs and destroyed after TearDown, so the resets at
    // both ends happen while the test home exists.
    TestHome home;
};

// The whole console text is compared, spacing included. The parameters run: protocol, name, input
// format and sync, output format and sync, port, timecode, record and play delay, preroll,
// postroll, VLAN node, input port. Empty rolls print as 150 and 30 but a given 0 stays 0, and a
// delay of 1.9 is cut to 1. Both full lines end in 7, 9, yet only the VLAN one prints them; the
// SONY one shows port -1 and no node line.
TEST_F(VtrConfigTest, TheConsoleLinesNameWhatWasDefined) {
    struct {
        const char* line;
        const char* console;
    } const cases[] = {
        {"Vtr SONY, DeckA, COMPOSITE, HOUSE, SVIDEO, GREEN, \"/dev/ttyS1\", VITC, 2, 3, , , 7, 9",
         "VTR        : \"DeckA\"\n"
         "           : Protocol SONY on port /dev/ttyS1\n"
         "           : InFormat  COMPOSITE InSync  HOUSE\n"
         "           : OutFormat SVIDEO OutSync GREEN\n"
         "           : Timecode VITC\n"
         "           : Record delay 2 Play delay 3 PreRoll 150 PostRoll 30\n"
         "           : Galileo Video Input Port -1\n"},
        {"Vtr none, Null", "VTR        : \"Null\"\n"
                           "           : Protocol NONE\n"
                           "           : InFormat  PARALLEL1 InSync  DIGITAL1\n"
                           "           : OutFormat  PARALLEL1 OutSync  DIGITAL1\n"},
        {"Vtr Vlan, Net, , , , , host, LTC, 1.9, -2, 0, 0, 7, 9",
         "VTR        : \"Net\"\n"
         "           : Protocol VLAN on port host\n"
         "           : InFormat  PARALLEL1 InSync  DIGITAL1\n"
         "           : OutFormat PARALLEL1 OutSync DIGITAL1\n"
         "           : Timecode LTC\n"
         "           : Record delay 1 Play delay -2 PreRoll 0 PostRoll 0\n"
         "           : VLAN node number 7\n"
         "           : Galileo Video Input Port 9\n"},
    };
    for (const auto& c : cases) {
        // Empty parameters take the values of the first VTR defined, so without a reset for each
        // row the COMPOSITE and HOUSE of the first could turn up where the second expects
        // PARALLEL1 and DIGITAL1.
        VtrResetDefinitions();
        VideoResetSettings();
        EXPECT_EQ(Define(c.line), c.console) << c.line;
    }
}

TEST_F(VtrConfigTest, RecordsTakeTheirValuesAndDefaults) {
    // The last parameter is the preroll, a deliberate 0 that must not be taken for an empty one;
    // the postroll is left out and becomes 30.
    Define("Vtr sony, A, SERIAL1, FREE, , , \"/dev/a\", , , , 0");
    Define("Vtr Sony, B, , , RGB, , \"/dev/b\"");
    Define("Vtr BTS, C");
    Define("Vtr , Empty");
    // Stops the test here if a line was not stored, because the references below index the table
    // directly. The line with the empty protocol counts as a record as well.
    ASSERT_EQ(VtrTotal, 4);
    const VtrRecord &a = Vtr[0], &b = Vtr[1], &c = Vtr[2];
    EXPECT_EQ(a.protocol, VTR_PROTOCOL_SERIAL);
    EXPECT_EQ(a.inFormat, 9);
    EXPECT_EQ(a.inSync, 0);
    EXPECT_EQ(a.preroll, 0) << "a given 0 stays 0";
    EXPECT_EQ(a.postroll, 30);
    EXPECT_EQ(a.timeCodeType, VTR_TC_AUTO);
    EXPECT_EQ(a.vlanNode, -1);
    EXPECT_EQ(a.videoInputPort, -1);
    // Empty parameters take the working values: the first VTR's once it is defined.
    EXPECT_EQ(b.protocol, VTR_PROTOCOL_SERIAL);
    // B left its input format and sync empty and gets A's SERIAL1 (9) and FREE (0), while RGB (2)
    // is its own. The preroll is not handed on in this way: A's 0 leaves B at 150.
    EXPECT_EQ(b.inFormat, 9);
    EXPECT_EQ(b.inSync, 0);
    EXPECT_EQ(b.outFormat, 2);
    EXPECT_EQ(b.preroll, 150);
    EXPECT_EQ(c.protocol, VTR_PROTOCOL_BTS);
    VtrInit();
    // The empty protocol became a second null entry; the null entry sits behind them all.
    EXPECT_EQ(VtrTotal, 5);
    EXPECT_EQ(VtrNullIndex, 4);
    for (int i : {3, 4}) {
        EXPECT_STREQ(Vtr[i].name, VtrNullName);
        EXPECT_EQ(Vtr[i].protocol, VTR_PROTOCOL_NONE);
        EXPECT_EQ(Vtr[i].driver, &VtrNullFunctions);
    }
    // The null entry is added behind the defined records, so c still refers to the BTS deck after
    // VtrInit. The driver is asserted first because the next line reads through it.
    ASSERT_NE(c.driver, nullptr);
    EXPECT_EQ(c.driver->ResetInOut, nullptr) << "BTS: resetting the points does nothing";
    EXPECT_NE(a.driver->ResetInOut, nullptr);
    // With no selection made, the first defined VTR is the current one.
    EXPECT_STREQ(VtrGetName(), "A");
}

// With nothing defined, VtrInit still leaves one entry, so VtrCurrent is a valid index. VtrGetName
// answers null for it although the entry has a name, so a caller has to expect null.
TEST_F(VtrConfigTest, WithoutAnyVtrOnlyTheNullEntryIsThere) {
    VtrInit();
    EXPECT_EQ(VtrTotal, 1);
    EXPECT_EQ(VtrCurrent, 0);
    EXPECT_STREQ(Vtr[0].name, "No VTR selected");
    EXPECT_EQ(VtrGetName(), nullptr);
    EXPECT_EQ(Vtr[0].preroll, 150);
    EXPECT_EQ(Vtr[0].postroll, 30);
    // Every wrapper on the null driver does nothing and raises nothing.
    EXPECT_EQ(Raised([] {
                  VtrOpenCurrent();
                  VtrPlay();
                  VtrShuttle(1.0f);
                  VtrLocationRequest(1);
                  VtrCloseCurrent();
              }),
              -1);
}

// The pop-up has one run of entries: indexes below VtrTotal are VTRs, and the rest are recorders
// at index minus VtrTotal. With three of each, 0 to 2 are VTRs, 3 to 5 recorders, and -1 and 6 lie
// outside.
TEST_F(VtrConfigTest, TheNamePopUpCountsRecordersOnAfterTheVtrs) {
    Define("Vtr NONE, A");
    Define("Vtr NONE, B");
    VtrInit(); // A, B and the null entry
    ASSERT_EQ(VtrTotal, 3);
    // Without recorders only the VTRs' entries can be picked.
    EXPECT_EQ(VtrNameEntryInUse(0), 1);
    EXPECT_EQ(VtrNameEntryInUse(2), 1);
    EXPECT_EQ(VtrNameEntryInUse(3), 0);
    EXPECT_EQ(VtrNameEntryInUse(-1), 0);
    // Two recorders (records without a protocol open as no-recorder entries) and the
    // no-recorder entry itself follow.
    testing::internal::CaptureStdout();
    // The fixture does not reset the recorder table, so this test empties it before use and again
    // at its end.
    DdrResetDefinitions();
    DdrConfig("Ddr , first");
    DdrConfig("Ddr , second");
    DdrInit();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(DdrTotal, 3);
    for (int i : {3, 4, 5})
        EXPECT_EQ(VtrNameEntryInUse(i), 1) << i;
    EXPECT_EQ(VtrNameEntryInUse(6), 0);
    // Entry 4 is recorder 4 - 3 = 1, so clearing this slot must take that entry out.
    Ddr[1].valid = 0; // a slot not in use
    EXPECT_EQ(VtrNameEntryInUse(4), 0);
    Vtr[1].inUse = 0;
    EXPECT_EQ(VtrNameEntryInUse(1), 0);
    DdrResetDefinitions();
}

// Each row has one bad word in a different parameter, and each kind of parameter has its own error
// number with the word quoted in the text. The table is not reset between rows, so a record left
// behind by any refusal would show in the later counts too.
TEST_F(VtrConfigTest, BadWordsAreFatalAndLeaveNothingHalfDefined) {
    struct {
        const char* line;
        int error;
        const char* word;
    } const cases[] = {
        {"Vtr SONI, A", 192, "SONI"},
        {"Vtr SONY, A, , , , , p, SMPTE", 193, "SMPTE"},
        {"Vtr SONY, A, VHS", 194, "VHS"},
        {"Vtr SONY, A, , BLACK", 195, "BLACK"},
        {"Vtr SONY, A, , , BETAMAX", 196, "BETAMAX"},
        {"Vtr SONY, A, , , , WHITE", 197, "WHITE"},
        {"Vtr SONY, A, , , , , p, LTC, fast", 305, "fast"},
    };
    for (const auto& c : cases) {
        int error = -1;
        Define(c.line, &error);
        EXPECT_EQ(error, c.error) << c.line;
        EXPECT_NE(std::string(ERROR_Buffer).find(c.word), std::string::npos) << ERROR_Buffer;
        EXPECT_EQ(VtrTotal, 0) << c.line;
    }
    // Fills the table to its last slot, so the next definition has to be refused with 191 and
    // leave the count at VTR_MAX.
    for (int i = 0; i < VTR_MAX; ++i)
        Define("Vtr NONE, D" + std::to_string(i));
    int error = -1;
    Define("Vtr NONE, Tenth", &error);
    EXPECT_EQ(error, 191);
    EXPECT_NE(std::string(ERROR_Buffer).find("Tenth"), std::string::npos) << ERROR_Buffer;
    EXPECT_EQ(VtrTotal, VTR_MAX);
}

// The name field keeps room for the terminating null, so at most VTR_NAME_SIZE - 1 characters
// survive: 300 become the 254 that the note gives. A long name is shortened and still defined, not
// refused.
TEST_F(VtrConfigTest, ALongNameIsCutWithANote) {
    const std::string name(300, 'n');
    const std::string console = Define("Vtr NONE, \"" + name + "\"");
    EXPECT_EQ(std::string(Vtr[0].name), name.substr(0, VTR_NAME_SIZE - 1));
    EXPECT_NE(console.find("name cut to 254 characters"), std::string::npos) << console;
}

// The frame field ends one below the whole frame rate (24 or 29), and the rolls run from one
// second to ten: 25 to 250 frames in PAL, 30 to 300 in NTSC. The ticks are microseconds per frame:
// 1000000 / 25 = 40000, and 1000000 / 29.97 = 33366.7.
TEST_F(VtrConfigTest, TheStandardSetsTheLimits) {
    struct {
        int standard;
        int frames, rollMin, rollMax, fcm;
        float ticks;
    } const cases[] = {
        {VIDEO_STANDARD_PAL, 24, 25, 250, FCM_25, 40000.0f},
        {VIDEO_STANDARD_NTSC, 29, 30, 300, FCM_30, 33366.7f},
    };
    for (const auto& c : cases) {
        VtrResetDefinitions();
        // The standard has to be set before VtrInit, which derives the limits from it.
        VideoStandard = c.standard;
        VtrInit();
        for (VtrTimecodeGroup* g :
             {&VtrCue, &VtrRecIn, &VtrRecOut, &VtrRecDur, &VtrPlayIn, &VtrPlayOut, &VtrPlayDur}) {
            EXPECT_EQ(g->frames().maximum, c.frames);
            EXPECT_EQ(g->hours().maximum, 23);
            EXPECT_EQ(g->seconds().maximum, 59);
        }
        EXPECT_EQ(VtrPreRollNumeric.minimum, c.rollMin);
        EXPECT_EQ(VtrPostRollNumeric.maximum, c.rollMax);
        EXPECT_EQ(VtrFCM, c.fcm);
        EXPECT_FLOAT_EQ(ClockTicksPerFrame, c.ticks);
    }
}

// Each name is written with a space in front, so a status without named bits gives an empty string
// and a list of names begins with a space.
TEST_F(VtrConfigTest, EveryStatusBitIsNamedInOrder) {
    EXPECT_STREQ(PrintStatus(VTR_PLAY | VTR_DROP_FRAME), " PLAY DROP_FRAME");
    EXPECT_STREQ(PrintStatus(VTR_AUTO_MODE), "") << "the automatic edit mode has no name";
    // All of them: 28 names, 228 characters.
    const std::string all = PrintStatus(0xFFFFFFFFu);
    EXPECT_EQ(all.size(), 228u);
    EXPECT_EQ(all.substr(0, 19), " LOCAL NO_CASSETTE ");
    EXPECT_EQ(all.substr(all.size() - 27), " DROP_FRAME REC_INHIBIT EOT");
}

// ---- The busy list ----

TEST_F(VtrConfigTest, TheBusyListKeepsTheFirstOwnerAndComparesNamesExactly) {
    DeviceBusy("/dev/ttyS1", "Ethernet Load");
    DeviceBusy("/dev/ttyS1", "SCSI Save");
    EXPECT_STREQ(DeviceBusyOwner("/dev/ttyS1"), "Ethernet Load");
    EXPECT_EQ(DeviceCheckBusy("/dev/ttys1"), 0) << "letter case counts";
    EXPECT_EQ(Raised([] { DeviceErrorIfBusy("/dev/ttyS2", "VTR"); }), -1);
    EXPECT_EQ(Raised([] { DeviceErrorIfBusy("/dev/ttyS1", "VTR"); }), 750);
    EXPECT_NE(std::string(ERROR_Buffer).find("Ethernet Load"), std::string::npos);
    // The second DeviceBusy on this port neither replaced the owner nor added a second entry, so a
    // single removal frees it.
    DeviceNotBusy("/dev/ttyS1");
    EXPECT_EQ(DeviceCheckBusy("/dev/ttyS1"), 0) << "one removal clears it";
    DeviceNotBusy("/dev/ttyS1"); // absent: ignored
}

TEST_F(VtrConfigTest, AVtrWhosePortBecomesBusyDropsToTheNullEntry) {
    // This hook is how the busy list reaches the VTR page: DeviceBusy runs it, and it drops a
    // selection whose port was just taken. It is cleared at the end so that later tests marking
    // devices busy do not run it.
    DeviceChecks.vtr = VtrCheckSelection;
    Define("Vtr NONE, A, , , , , \"/dev/a\"");
    Define("Vtr NONE, B, , , , , \"/dev/b\"");
    VtrInit();
    VtrSelection = 1;
    // VtrSelection is the entry asked for and VtrCurrent the one in effect; VtrSelect carries the
    // first over to the second, or raises the error and puts the selection back.
    VtrSelect();
    ASSERT_EQ(VtrCurrent, 1);
    DeviceBusy("/dev/b", "SCSI Save");
    EXPECT_EQ(VtrCurrent, VtrNullIndex);
    EXPECT_EQ(VtrSelection, VtrNullIndex);
    // Choosing a VTR on a busy port is refused, and the selection goes back.
    VtrSelection = 1;
    EXPECT_EQ(Raised([] { VtrSelect(); }), 750);
    EXPECT_EQ(VtrSelection, VtrNullIndex);
    EXPECT_EQ(VtrCurrent, VtrNullIndex);
    DeviceChecks.vtr = nullptr;
}

// ---- The video keywords ----

TEST_F(VtrConfigTest, VideoKeywordsTakeTheirWordsAndRefuseOthersByNumber) {
    // A -1 under error means the line is accepted, under device that none was chosen, and under
    // standard that the row does not check it. The one format word sets both input and output.
    // Impact's 0x10 is read as hexadecimal, 16, while Galileo's third parameter leaves the address
    // at 0. FieldDominance is given as 1 or 2 and stored as 0 or 1.
    struct {
        const char* line;
        int error;
        int device, inFormat, address, standard, inSync, monitorSync, dominance;
    } const cases[] = {
        {"Video Impact, parallel1, 0x10", -1, 2, 6, 16, -1, 2, 2, 0},
        {"Video Galileo, , 7", -1, 1, 6, 0, -1, 2, 2, 0},
        {"Video Sirius, SERIAL2", -1, 0, 10, 0, -1, 2, 2, 0},
        {"Standard ntsc", -1, -1, 6, 0, VIDEO_STANDARD_NTSC, 2, 2, 0},
        {"Sync , RGB", -1, -1, 6, 0, -1, 2, 1, 0},
        {"Sync house", -1, -1, 6, 0, -1, 1, 2, 0},
        {"FieldDominance 2", -1, -1, 6, 0, -1, 2, 2, 1},
        {"Video Voodoo", 130, -1, 6, 0, -1, 2, 2, 0},
        {"Standard SECAM", 131, -1, 6, 0, -1, 2, 2, 0},
        {"Video Impact, VHS", 132, 2, 6, 0, -1, 2, 2, 0},
        {"Sync PURPLE", 133, -1, 6, 0, -1, 2, 2, 0},
        {"Sync , BLUE", 133, -1, 6, 0, -1, 2, 2, 0},
        {"FieldDominance 3", 134, -1, 6, 0, -1, 2, 2, 0},
    };
    for (const auto& c : cases) {
        VideoResetSettings();
        VideoStandard = VIDEO_STANDARD_PAL;
        VideoFieldDominance = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(Raised([&] { EXPECT_EQ(VideoConfig(c.line), 1); }), c.error) << c.line;
        testing::internal::GetCapturedStdout();
        // A refused line is judged by its error number alone; the settings listed in its row are
        // not compared.
        if (c.error > 0) continue;
        EXPECT_EQ(VideoDevice, c.device) << c.line;
        EXPECT_EQ(VideoInputFormat, c.inFormat) << c.line;
        EXPECT_EQ(VideoOutputFormat, c.inFormat) << c.line;
        EXPECT_EQ(VideoDeviceAddress, c.address) << c.line;
        if (c.standard >= 0) {
            EXPECT_EQ(VideoStandard, c.standard) << c.line;
        }
        EXPECT_EQ(VideoInSync, c.inSync) << c.line;
        EXPECT_EQ(VideoMonitorSync, c.monitorSync) << c.line;
        EXPECT_EQ(VideoFieldDominance, c.dominance) << c.line;
    }
    // The keyword must match as a whole word: a longer word that begins with Standard returns 0,
    // not claimed, so another reader may take the line.
    EXPECT_EQ(VideoConfig("StandardTime 3"), 0);
}

// A HiRes rate decides the frame rate over the standard: 60 Hz gives 60 / 2 = 30, and 72 Hz gives
// 72 / 3 = 24 even in PAL. Without one, the standard's own rate holds. The whole-number field gets
// the rounded rate, so 29.97 shows as 30.
TEST_F(VtrConfigTest, TheMonitorRateSetsTheFrameRate) {
    struct {
        const char* line; // null: no HiRes line
        int standard, fps;
        float rate;
    } const cases[] = {
        {nullptr, VIDEO_STANDARD_PAL, 25, 25.0f},
        {nullptr, VIDEO_STANDARD_NTSC, 30, 29.97f},
        {"HiRes 60HZ", VIDEO_STANDARD_NTSC, 30, 30.0f},
        {"HiRes 72hz", VIDEO_STANDARD_PAL, 24, 24.0f},
        {"HiRes \"1280x1024_75\", 75", VIDEO_STANDARD_PAL, 25, 25.0f},
    };
    for (const auto& c : cases) {
        VideoResetSettings();
        VideoStandard = c.standard;
        // A value no rate can produce, so the check below passes only if VideoInit wrote the
        // field.
        FramesPerSecondNumeric.value = -1;
        testing::internal::CaptureStdout();
        if (c.line) {
            EXPECT_EQ(VideoConfig(c.line), 1);
        }
        VideoInit(0);
        testing::internal::GetCapturedStdout();
        const char* what = c.line ? c.line : "no HiRes line";
        EXPECT_FLOAT_EQ(VideoFrameRate, c.rate) << what;
        EXPECT_EQ(FramesPerSecondNumeric.value, c.fps) << what;
        EXPECT_EQ(VideoWidth, 720);
        // The picture height follows the standard alone, whatever the monitor rate.
        EXPECT_EQ(VideoHeight, c.standard == VIDEO_STANDARD_PAL ? 576 : 486);
    }
    FramesPerSecondNumeric.value = 30;
}

// The monitor rate's format reaches the display as a size and refresh rate; a display that
// cannot change its timing is said once, one that refuses it is error 136 naming the format,
// and the custom text "Custom" asks for nothing.
TEST_F(VtrConfigTest, TheMonitorRateSetsTheDisplaysTiming) {
    // Both are static so that the lambda can use them without a capture; they therefore outlive a
    // row, and the list is cleared for each.
    static std::vector<std::string> asked;
    static int answer;
    VideoDisplay.setMonitorTiming = [](int w, int h, double hz) {
        char a[64];
        // Two decimals make the request comparable as text, and still tell 59.94 from 60. A size
        // of 0x0 means that only the refresh rate is asked for.
        std::snprintf(a, sizeof a, "%dx%d@%.2f", w, h, hz);
        asked.push_back(a);
        return answer;
    };
    struct {
        const char* line;
        int answer, error;
        const char* asked; // null: nothing asked
        const char* console;
    } const cases[] = {
        {nullptr, 0, -1, "0x0@50.00", nullptr},
        {"HiRes 60HZF", 0, -1, "1280x1024@59.94", nullptr},
        {"HiRes 76HZ", 0, -1, "1280x960@76.00", nullptr},
        {"HiRes 100hzf", 0, -1, "1200x900@100.00", nullptr},
        {"HiRes \"1024x768_75\", 75", 0, -1, "1024x768@75.00", nullptr},
        {"HiRes \"custom\"", 0, -1, nullptr, nullptr},
        {"HiRes 72HZ", 1, -1, "0x0@72.00", "The display keeps its own timing: monitor rate 72HZ"},
        {"HiRes 30HZF", -1, 136, "1280x1024@29.97", nullptr},
    };
    for (const auto& c : cases) {
        VideoResetSettings();
        const char* what = c.line ? c.line : "no HiRes line";
        asked.clear();
        answer = c.answer;
        testing::internal::CaptureStdout();
        if (c.line) {
            EXPECT_EQ(VideoConfig(c.line), 1) << what;
        }
        const int error = Raised([] { VideoInit(0); });
        // A second start on the same display says nothing again.
        if (c.answer > 0) Raised([] { VideoInit(0); });
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, c.error) << what;
        if (c.error > 0) {
            EXPECT_NE(std::string(ErrorLastText()).find("30HZF (1280x1024_30f"), std::string::npos)
                << ErrorLastText();
        }
        // Only the first request is compared, because the row that starts twice may ask twice. A
        // row that expects no request compares with the empty string.
        EXPECT_EQ(asked.empty() ? std::string() : asked[0], c.asked ? c.asked : "") << what;
        const size_t said = c.console ? console.find(c.console) : std::string::npos;
        EXPECT_EQ(said != std::string::npos, c.console != nullptr) << what << ": " << console;
        if (c.console) {
            // Searches again from just behind the first find: the message must not be there a
            // second time although VideoInit ran twice.
            EXPECT_EQ(console.find(c.console, said + 1), std::string::npos) << console;
        }
        // The frame rate follows the chosen monitor mode even where the display kept its own
        // timing or refused the new one.
        EXPECT_FLOAT_EQ(VideoFrameRate, VideoRateFrameRate(VideoMonitorMode())) << what;
    }
    // Takes the recording lambda out again, so that a VideoInit in a later test does not call it.
    VideoDisplay.setMonitorTiming = nullptr;
    FramesPerSecondNumeric.value = 30;
}

TEST_F(VtrConfigTest, TheShippedConfigurationReadsAsBefore) {
    const std::string cfg = testsupport::ReadFile(testsupport::HomeSourceDir() / "cfg/default.cfg");
    std::istringstream in(cfg);
    int claimed = 0;
    testing::internal::CaptureStdout();
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Each line is offered to both readers, which return 1 for a line they claim and 0
        // otherwise. Lines that belong to other parts of the program must therefore pass through
        // without an error, and the sum counts the claimed ones.
        EXPECT_EQ(Raised([&] { claimed += VideoConfig(line.c_str()) + VtrConfig(line.c_str()); }),
                  -1)
            << line;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(claimed, 1) << "the Standard line";
    EXPECT_EQ(VideoStandard, VIDEO_STANDARD_PAL);
    EXPECT_EQ(VtrTotal, 0);
}

} // namespace
