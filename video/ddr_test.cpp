// The Ddr keyword and the recorder table: the console lines, the refusals, the window, record
// and connection rules, the no-recorder entry, selection with its limits and the lookups.
#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "menu/menu.h"
#include "platform/devclock.h"
#include "video/busy.h"
#include "video/ddr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class DdrConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        DdrResetDefinitions();
        DeviceBusyClear();
        VideoStandard = VIDEO_STANDARD_PAL;
    }
    void TearDown() override {
        DdrResetDefinitions();
        DeviceBusyClear();
        DeviceChecks.ddr = nullptr;
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    // The console output of one line, and the error it raised (-1 none).
    std::string Define(const std::string& line, int* error = nullptr) {
        testing::internal::CaptureStdout();
        const int e = Raised([&] { EXPECT_EQ(DdrConfig(line.c_str()), 1) << line; });
        if (error) *error = e;
        return testing::internal::GetCapturedStdout();
    }
    TestHome home;
};

TEST_F(DdrConfigTest, EachLineDefinesARecordAndSaysSo) {
    struct Case {
        const char* line;
        const char* console;
        int processed, start, end, frames, inputPort, vlan;
    } cases[] = {
        {"Ddr VLAN, host1, 2, 1.5, 0, 300, ON, 100, 10",
         "DDR        : VLAN on host1 delay 2 Version 1.5 Speed 0 Frames 300\n", 1, 100, 110, 300, 2,
         0},
        {"Ddr vlan, host2, 0, 1, 0, , on", "DDR        : vlan on host2 delay 0 Version 1 Speed 0\n",
         1, -1, -1, -1, 2, 0},
        // A length without a start: the end is the length less one, the start stays open.
        {"Ddr Vlan, host3, , , , 100, oN, , 40", nullptr, 1, -1, 39, 100, 2, 0},
        // Any other word than ON leaves recording off.
        {"Ddr VLAN, host4, , , , 100, yes", nullptr, 0, -1, -1, 100, 2, 0},
        {"Ddr VLAN, host5, , , , 100, , , , , , , , , 7, 3",
         "DDR        : VLAN on host5 delay 0 Version 0 Speed 0 Frames 100 VLAN node 7 Galileo "
         "Video Input Port 3\n",
         0, -1, -1, 100, 3, 7},
    };
    for (const Case& c : cases) {
        const int i = DdrTotal;
        const std::string out = Define(c.line);
        if (c.console) {
            EXPECT_EQ(out, c.console) << c.line;
        }
        const DdrRecord& r = Ddr[i];
        EXPECT_EQ(r.valid, 1) << c.line;
        EXPECT_EQ(r.protocol, DDR_PROTOCOL_VLAN) << c.line;
        EXPECT_EQ(r.recordProcessed, c.processed) << c.line;
        EXPECT_EQ(r.windowStart, c.start) << c.line;
        EXPECT_EQ(r.windowEnd, c.end) << c.line;
        EXPECT_EQ(r.frames, c.frames) << c.line;
        EXPECT_EQ(r.videoInputPort, c.inputPort) << c.line;
        EXPECT_EQ(r.vlanNode, c.vlan) << c.line;
        EXPECT_EQ(r.editStart, -1);
        EXPECT_EQ(r.editDuration, 30);
        EXPECT_EQ(r.editOption, 2);
    }
    // A node number is kept for network nodes only.
    Define("Ddr A60, /dev/ttyd2, , , , , , , , , , , , , 7");
    EXPECT_EQ(Ddr[DdrTotal - 1].vlanNode, -1);
}

TEST_F(DdrConfigTest, ConnectionWordsAreMatchedAsWrittenAndCarryOver) {
    struct Case {
        const char* word;
        int connection;
    } cases[] = {
        {"", 0},      {"scsi", 0}, {"SCSI", 3}, {"", 3},    {"ETHER", 4},
        {"Ether", 4}, {"601", 0},  {"GIO", 5},  {"AIO", 2}, {"DAC", 1},
    };
    for (const Case& c : cases) {
        const int i = DdrTotal;
        if (i == DDR_MAX) DdrResetDefinitions();
        const int at = DdrTotal;
        Define(std::string("Ddr VLAN, h, , , , 100, , , , ") + c.word);
        EXPECT_EQ(Ddr[at].connection, c.connection) << "'" << c.word << "'";
        EXPECT_EQ(DdrRecordPath, c.connection) << c.word;
    }
}

TEST_F(DdrConfigTest, SpeedAboveZeroIsTheRecordingSpeed) {
    Define("Ddr VLAN, a, , , 0.5");
    Define("Ddr VLAN, b, , , 0");
    EXPECT_FLOAT_EQ(Ddr[0].speed, 0.5f);
    EXPECT_FLOAT_EQ(Ddr[1].speed, 0.0f);
    EXPECT_FLOAT_EQ(DdrSpeed, 0.5f);
}

TEST_F(DdrConfigTest, TheEleventhRecorderAndAnUnknownProtocolEndTheProgram) {
    int error = -1;
    Define("Ddr A61, /dev/ttyd2", &error);
    EXPECT_EQ(error, 171);
    EXPECT_EQ(DdrTotal, 0);
    for (int i = 0; i < DDR_MAX; ++i)
        Define("Ddr VLAN, host" + std::to_string(i));
    Define("Ddr VLAN, one-too-many", &error);
    EXPECT_EQ(error, 170);
    EXPECT_EQ(DdrTotal, DDR_MAX);
}

TEST_F(DdrConfigTest, TheNoRecorderEntryAndNetworkNodes) {
    Define("Ddr VLAN, node, , , , 100");
    Define("Ddr , blank");
    DdrInit();
    EXPECT_EQ(DdrTotal, 3);
    EXPECT_EQ(DdrNoneIndex, 2);
    // The entry after the last and the blank protocol's line both stand without a recorder.
    for (int i : {1, 2}) {
        EXPECT_STREQ(Ddr[i].port, "No DDR selected") << i;
        EXPECT_EQ(Ddr[i].frames, 30) << i;
        EXPECT_EQ(Ddr[i].controller, &DdrEmptyController) << i;
    }
    // A network node has no controller of its own: the empty one answers, doing nothing.
    EXPECT_EQ(Ddr[0].controller, &DdrEmptyController);
    EXPECT_EQ(DdrValid(), 1);
    EXPECT_EQ(DdrGoTo(10), 0);
    int where = 42;
    EXPECT_EQ(DdrLocationRequest(&where), 0);
    EXPECT_EQ(where, 42);
    EXPECT_EQ(DdrVlanNode(), -1);
    DdrEnd();
    EXPECT_STREQ(DdrGetName(), "node");
    DdrCurrent = DdrNoneIndex;
    DdrSelect();
    EXPECT_EQ(DdrValid(), 0);
    EXPECT_EQ(DdrUnInit(), 0);
}

TEST_F(DdrConfigTest, SelectionSetsTheLimitsAndRefusesWhatItCannotUse) {
    Define("Ddr VLAN, big, 1.5, , , 200, ON, 50, 20, , 10, 40");
    Define("Ddr VLAN, small, , , , 20");
    Define("Ddr VLAN, busy, , , , 100");
    DdrInit();
    const DdrRecord& big = Ddr[0];
    EXPECT_EQ(DdrAutoRecord, 0); // a recorder that records processed frames
    EXPECT_FLOAT_EQ(DdrPlayDelayNumeric.value, 1.5f);
    EXPECT_EQ(DdrFrameNumeric.maximum, 200);
    EXPECT_EQ(DdrStartFrameNumeric.value, 50);
    EXPECT_EQ(DdrFrameDurationNumeric.value, 20);
    EXPECT_EQ(big.windowEnd, 70);
    EXPECT_EQ(DdrEditStartNumeric.value, 10);
    EXPECT_EQ(DdrEditStartNumeric.maximum, 170);
    EXPECT_EQ(DdrEditDurationNumeric.value, 40);
    EXPECT_EQ(DdrEditDurationNumeric.maximum, 200);

    // Fewer than 30 frames: 179, the selection stays, the edit limits are the previous ones.
    DdrCurrent = 1;
    EXPECT_EQ(Raised(DdrSelect), 179);
    EXPECT_EQ(DdrCurrent, 1);
    EXPECT_EQ(DdrEditStartNumeric.maximum, 170);

    // A busy port: 750, the previous selection current again.
    DdrCurrent = 0;
    DdrSelect();
    DeviceBusy("busy", "SCSI");
    DdrCurrent = 2;
    EXPECT_EQ(Raised(DdrSelect), 750);
    EXPECT_EQ(DdrCurrent, 0);

    // A recorder that becomes busy elsewhere is dropped for the no-recorder entry.
    DeviceBusyClear();
    DdrCurrent = 2;
    DdrSelect();
    DeviceChecks.ddr = DdrCheckSelection;
    DeviceBusy("busy", "SCSI");
    EXPECT_EQ(DdrCurrent, DdrNoneIndex);
    EXPECT_EQ(DdrLastSelected, DdrNoneIndex);
    EXPECT_EQ(DdrValid(), 0);
}

TEST_F(DdrConfigTest, LookupsByPort) {
    Define("Ddr VLAN, Host.One, , , , 100, , , , , 5, 60, 3");
    DdrInit();
    // The edit block is found whatever the letter case; the exact lookup is exact.
    const int* edit = DdrGetEditInfo("host.one");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit[0], 5);
    EXPECT_EQ(edit[1], 60);
    EXPECT_EQ(edit[2], 3);
    EXPECT_EQ(Raised([] { DdrGetEditInfo("host.two"); }), 172);
    EXPECT_EQ(DdrExist("Host.One", DDR_PROTOCOL_VLAN), 1);
    EXPECT_EQ(DdrExist("host.one", DDR_PROTOCOL_VLAN), 0);
    EXPECT_EQ(DdrExist("Host.One", DDR_PROTOCOL_QF), 0);
}

TEST_F(DdrConfigTest, WithoutARecorderEveryOperationDoesNothing) {
    DdrInit(); // only the no-recorder entry
    EXPECT_EQ(DdrValid(), 0);
    EXPECT_EQ(DdrPlay(), 0);
    EXPECT_EQ(DdrGoTo(3), 0);
    EXPECT_EQ(DdrRecordFrame(), 0);
    EXPECT_EQ(DdrProcessBegin(), 0);
    EXPECT_EQ(DdrProcessRecordFrame(nullptr, 0), 0);
}

// The record window as the operator sets it on the page and as a visit to the page leaves it,
// on a network node (the empty controller: the record hook's counting without a wire). Each
// window is measured by what it takes: frames handed to the hook until one is refused as full.
class DdrWindowTest : public ::testing::Test {
protected:
    static constexpr int kFrames = 60;
    void SetUp() override {
        ErrorInit();
        MessageInit();
        DevClockSetSpeed(1000); // the full window's pause, counted not waited
        Configure();
    }
    // A window of 5 frames from frame 10, recording processed frames, as start-up leaves it.
    static void Configure() {
        DdrResetDefinitions();
        testing::internal::CaptureStdout();
        DdrConfig("Ddr VLAN, node, , , , 60, ON, 10, 5");
        testing::internal::GetCapturedStdout();
        DdrInit();
        EXPECT_EQ(DdrAutoRecord, 0);
    }
    void TearDown() override {
        DdrResetDefinitions();
        DevClockSetSpeed(1);
    }
    // A value of the page typed and committed, as the keypad hands it to the item's action.
    static void Type(const char* item, NumericRecord& entry, int value) {
        entry.value = value;
        for (MenuFunctionRecord* f = DdrMenuFunctions; f->name; ++f)
            if (!std::strcmp(f->name, item)) reinterpret_cast<void (*)(int)>(f->action)(3);
    }
    static void AllFrames(int value) {
        DdrAllFrames = value; // the menu engine flips the switch before its action
        for (MenuFunctionRecord* f = DdrMenuFunctions; f->name; ++f)
            if (!std::strcmp(f->name, "DdrAllFrames")) f->action();
    }
    // The frames one run records before the window refuses one (at most the whole disk).
    static int Holds() {
        DdrProcessBegin();
        int held = 0;
        while (held <= kFrames && DdrProcessRecordFrame(nullptr, held))
            ++held;
        DdrProcessEnd(0, held);
        return held;
    }
    TestHome home;
};

TEST_F(DdrWindowTest, AWindowSetOnThePageHoldsItsWholeLength) {
    struct Case {
        const char* what;
        std::function<void()> set;
        int start, holds;
    } cases[] = {
        {"the configured window", [] {}, 10, 5},
        {"length 1",
         [] {
             Type("DdrStartFrame", DdrStartFrameNumeric, 20);
             Type("DdrFrameDuration", DdrFrameDurationNumeric, 1);
         },
         20, 1},
        {"length 2",
         [] {
             Type("DdrStartFrame", DdrStartFrameNumeric, 20);
             Type("DdrFrameDuration", DdrFrameDurationNumeric, 2);
         },
         20, 2},
        {"the whole recorder (All off)", [] { AllFrames(0); }, 0, kFrames},
        {"All on: the entries' window",
         [] {
             DdrStartFrameNumeric.value = 30;
             DdrFrameDurationNumeric.value = 7;
             AllFrames(1);
         },
         30, 7},
        // The length is cut to the one frame left on the disk.
        {"start at the last frame",
         [] { Type("DdrStartFrame", DdrStartFrameNumeric, kFrames - 1); }, kFrames - 1, 1},
        // The end follows the start: the window keeps its length past its old end.
        {"start moved past the old end", [] { Type("DdrStartFrame", DdrStartFrameNumeric, 40); },
         40, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configure();
        c.set();
        const DdrRecord& r = Ddr[DdrCurrent];
        EXPECT_EQ(r.windowStart, c.start);
        EXPECT_EQ(Holds(), c.holds);
        EXPECT_EQ(r.recordedLength, c.holds);
        EXPECT_EQ(r.currentFrame, c.holds); // the refused frame was the next one
    }
}

// The page shows the whole disk while it is up; afterwards the effect pages record into the
// window they recorded into before, or the one the operator chose on the page.
TEST_F(DdrWindowTest, AfterAVisitToThePageTheRecordWindowIsBack) {
    struct Case {
        const char* what;
        std::function<void()> onThePage;
        int start, holds;
        int recorded; // what the window counts as recorded after the visit
    } cases[] = {
        // The window as it was, with the three frames recorded in it before.
        {"entered and left", [] {}, 10, 5, 3},
        // A window chosen on the page holds nothing recorded yet.
        {"a start typed", [] { Type("DdrStartFrame", DdrStartFrameNumeric, 30); }, 30, 5, 0},
        {"a length typed", [] { Type("DdrFrameDuration", DdrFrameDurationNumeric, 8); }, 10, 8, 0},
        {"All on", [] { AllFrames(1); }, 10, 5, 0},
        {"All off", [] { AllFrames(0); }, 0, kFrames, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configure();
        DdrRecord& r = Ddr[DdrCurrent];
        DdrProcessBegin();
        for (int i = 0; i < 3; ++i)
            DdrProcessRecordFrame(nullptr, i);
        DdrProcessEnd(0, 3);
        DdrStart();
        DdrSelect(); // the entry button's post-action
        EXPECT_EQ(r.windowStart, 0);
        EXPECT_EQ(r.recordedLength, kFrames); // the preview covers the whole disk
        c.onThePage();
        DdrEnd();
        EXPECT_EQ(r.windowStart, c.start);
        EXPECT_EQ(r.recordedLength, c.recorded);
        EXPECT_EQ(Holds(), c.holds);
    }
}

} // namespace
