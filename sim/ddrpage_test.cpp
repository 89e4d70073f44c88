// The disk-recorder page's actions on the packet recorder: the preview of what the record hook
// just recorded as a loop, the transport keys, pen shuttle, the preview range's limits, the
// auto-record switch against F10, and leaving the page.
#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "menu/menu.h"
#include "platform/devclock.h"
#include "sim/ddrtest.h"
#include "video/ddr.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Packets = std::vector<std::string>;

MenuFunctionRecord* Row(const char* name) {
    for (MenuFunctionRecord* f = DdrMenuFunctions; f->name; ++f)
        if (!std::strcmp(f->name, name)) return f;
    return nullptr;
}
void Phased(const char* name, int code) {
    reinterpret_cast<void (*)(int)>(Row(name)->action)(code);
}

class DdrPage : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        VideoStandard = VIDEO_STANDARD_PAL;
        VideoWidth = 720;
        DevClockSetSpeed(1000);
        deck = std::make_unique<simtest::DeckSide>("a60");
        ASSERT_TRUE(deck->ready());
        simtest::DdrConfigure({"Ddr A60, " + deck->link() + ", 0, 1, 1, , ON, 100, 10, 601"});
        ASSERT_TRUE(DdrValid());
    }
    void TearDown() override {
        if (HasFailure()) std::printf("recorder log:\n%s\n", deck->log().c_str());
        VtrHooks.penDown = nullptr;
        VtrHooks.penX = nullptr;
        DdrResetDefinitions();
        DevClockSetSpeed(1);
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    Packets Sent(const std::function<void()>& f) {
        const size_t from = deck->log().size();
        f();
        return deck->Received(from);
    }
    // Ten frames through the record hook, as an effect page's output run puts them.
    void RecordTen() {
        DdrProcessBegin();
        for (int i = 0; i < 10; ++i)
            DdrProcessRecordFrame(nullptr, i);
        DdrProcessEnd(0, 10);
    }
    TestHome home;
    std::unique_ptr<simtest::DeckSide> deck;
};

TEST_F(DdrPage, ThePreviewLoopsExactlyTheFramesJustRecorded) {
    RecordTen();
    DdrRepeat = 0; // as a loop: the packet recorder has no segments
    // Loop 100 to 109 (fields 200 and 218), then go to its first frame: one packet.
    EXPECT_EQ(Sent(DdrStartPreview), (Packets{"0D 57 C8 00 00 5B DA 00 00 12 C8 00 00"}));
    EXPECT_EQ(DdrFromDeskTop, 0);
    const auto s = deck->state();
    EXPECT_EQ(s.first, 100);
    EXPECT_EQ(s.last, 109);
    EXPECT_EQ(s.position, 100);
    // A recorder that does not record processed frames has nothing to preview.
    Ddr[DdrCurrent].recordProcessed = 0;
    EXPECT_EQ(Sent(DdrStartPreview), Packets{});
    DdrEnd();
}

TEST_F(DdrPage, TheKeysDriveTheRecorder) {
    RecordTen();
    DdrRepeat = 0;
    DdrStartPreview();
    struct Case {
        int key;
        Packets packets;
    } cases[] = {
        {73, {"09 10 00 00 00 92 FE FF FF"}}, // left: a step back
        {80, {"09 10 00 00 00 92 02 00 00"}}, // right: a step forward
        {163, {"05 17 E8 03 00"}},            // Page Up: play
        {165, {"05 17 18 FC FF"}},            // Page Down: reverse
        {162, {"05 12 C8 00 00"}},            // Home: the preview's first frame, 100
        {164, {"05 12 DA 00 00"}},            // End: its last, 109
        {65, {}},                             // any other key: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sent([&] { DdrKeyEvent(c.key); }), c.packets) << c.key;
    DdrEnd();
}

TEST_F(DdrPage, ThePenShuttlesAQuarterOfThePictureToNormalSpeed) {
    static std::vector<int> xs;
    static size_t at;
    xs = {400, 400, 220, 220, 400, 400};
    at = 0;
    VtrHooks.penDown = [] { return at + 1 < xs.size() ? 1 : 0; };
    VtrHooks.penX = [] { return xs[std::min(at++, xs.size() - 1)]; };
    DdrRepeat = 0;
    const Packets p = Sent([] { Row("DiskRecorderDisplay")->action(); });
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0], "05 17 18 FC FF"); // 180 pixels left of the press: -1.0
    EXPECT_EQ(p[1], "05 17 00 00 00"); // back over the press: still
    EXPECT_EQ(p[2], "05 10 00 00 00"); // released: stop
}

TEST_F(DdrPage, TheInPointStaysAtOrBeforeTheOutPoint) {
    DdrOutPointNumeric.value = 10;
    DdrInPointNumeric.value = 20;
    Phased("DiskRecorderInPoint", 4);
    EXPECT_EQ(DdrInPointNumeric.value, 10);
    EXPECT_EQ(Ddr[DdrCurrent].inPoint, 10);
    EXPECT_EQ(DdrOutPointNumeric.minimum, 10);
}

TEST_F(DdrPage, TheAutoRecordButtonChangesTheRecorderAndF10DoesNot) {
    DdrAutoRecordToggle();
    EXPECT_EQ(DdrAutoRecord, 1);
    EXPECT_EQ(Ddr[DdrCurrent].recordProcessed, 1);
    DdrAutoRecord = 1; // the menu engine flips the switch before its action
    DdrSetAutoRecord();
    EXPECT_EQ(Ddr[DdrCurrent].recordProcessed, 0);
    DdrAutoRecord = 0;
    DdrSetAutoRecord();
    EXPECT_EQ(Ddr[DdrCurrent].recordProcessed, 1);
}

TEST_F(DdrPage, EnteringWidensTheWindowAndLeavingClosesTheLine) {
    DdrStart();
    const DdrRecord& r = Ddr[DdrCurrent];
    EXPECT_EQ(r.windowStart, 0);
    EXPECT_EQ(r.windowEnd, 749);
    EXPECT_EQ(r.recordedLength, 749);
    EXPECT_EQ(DdrAutoRecord, 1);
    DdrLoopOn();
    DdrPlay();
    DdrEnd();
    EXPECT_EQ(r.controller->handle, -1);
    EXPECT_EQ(DdrMenu, 0);
    EXPECT_EQ(deck->state().playing, 0);
    EXPECT_EQ(deck->state().loop, 0);
    // The next entry opens the line again.
    DdrStart();
    EXPECT_GE(r.controller->handle, 0);
    EXPECT_EQ(Sent([] { DdrGoTo(5); }), Packets{"05 12 0A 00 00"});
    DdrEnd();
}

// After a visit to the page the effect pages' frames go into the configured window again: the
// ten frames land on 100 to 109 and the eleventh is refused as beyond the window.
TEST_F(DdrPage, AfterAVisitTheFramesGoIntoTheConfiguredWindow) {
    DdrStart();
    DdrSelect(); // the entry button's post-action
    DdrEnd();
    const size_t from = deck->log().size();
    DdrProcessBegin();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(DdrProcessRecordFrame(nullptr, i), 1) << i;
    EXPECT_EQ(DdrProcessRecordFrame(nullptr, 10), 0);
    DdrProcessEnd(0, 11);
    const Packets sent = deck->Received(from);
    int gotos = 0;
    for (const std::string& p : sent)
        gotos += p.rfind("05 12 ", 0) == 0;
    EXPECT_EQ(gotos, 10);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "05 12 C8 00 00"); // frame 100, in fields
    EXPECT_EQ(deck->state().recorded, 10);
}

TEST_F(DdrPage, TheRecoveryOfACaptureThroughTheRecorderStopsItAndShowsItsInput) {
    VtrEditInProgress = VTR_EDIT_RECORDER;
    DdrRepeat = 0;
    const Packets p = Sent(VtrError);
    EXPECT_EQ(VtrEditInProgress, VTR_EDIT_NONE);
    int stops = 0;
    for (const std::string& packet : p)
        stops += packet.find("10 00 00 00") != std::string::npos;
    EXPECT_EQ(stops, 2);
    // The recorder's video input port is 2 unless configured: input 2.
    EXPECT_FALSE(p.empty());
    EXPECT_EQ(p.empty() ? "" : p.back(), "09 30 01 00 00 2C A0 00 00");
    EXPECT_EQ(deck->state().input, 2);
}

} // namespace
