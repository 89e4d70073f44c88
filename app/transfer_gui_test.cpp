// The network transfer page on the screen against a simulated recorder on loopback ports: Main
// -> Transfer opens it with the configured recorder selected; Frames 10, Load and a press on
// the third reel load the recorder's first ten frames into a new clip there; the method button
// moves to the SCSI and GIO pages and back to the network page.
#include "app/transferscreen.h"
#include "sim/recordertest.h"

namespace {

using namespace screentest;
using namespace transferscreen;

class TransferOnScreen : public TransferPageOnScreen {
protected:
    // The recorder named on an Ethernet line, the program's ports pointed at it.
    void Configure(const simtest::Recorder& rec, int frames) {
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   "\nEthernet \"ACCOM\", \"127.0.0.1\", " +
                                   std::to_string(frames) + ", 0\n");
        env.push_back("ZINTH_NET_PORTS=" + rec.ports());
    }
    // Main, Transfer, Frames 10, Load, a press on the third reel: the recorder's first ten
    // frames, and no more, asked for.
    void LoadTenOntoTheThirdReel(const simtest::Recorder& rec) {
        ASSERT_NO_FATAL_FAILURE(PressTransfer());
        ASSERT_NO_FATAL_FAILURE(TransferPageOnScreen::LoadTenOntoTheThirdReel());
        EXPECT_NE(rec.LogWhen("< recv 9\\x0a").find("< recv 9\\x0a"), std::string::npos) << Log();
        EXPECT_EQ(rec.log().find("< recv 10\\x0a"), std::string::npos);
        Settle();
    }
};

TEST_F(TransferOnScreen, MainToTransferLoadsTenFramesOntoTheThirdReel) {
    simtest::Recorder rec("accom", 50, 20);
    ASSERT_TRUE(rec.ready());
    Configure(rec, 50);
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EXPECT_NE(z.out().find("ETHERNET   : Protocol ACCOM Device 127.0.0.1 Frames 50 Start Frame 0"),
              std::string::npos)
        << z.out();
    LoadTenOntoTheThirdReel(rec);
    ExpectPage("app", "transfer.png");

    // The method button steps to the SCSI and GIO pages, then back to the network page (the
    // press logs the title it steps to).
    const std::pair<const char*, const char*> steps[] = {
        {"SCSI", "LibraryScsi"}, {"GIO", "LibraryGio"}, {"Network", "LibraryEthernet"}};
    for (const auto& [shown, next] : steps) {
        ASSERT_TRUE(Drawn(1110, 910, 150, 40)) << "the method button";
        const size_t pages = Count(next);
        PressLogged(MethodX, MethodY, std::string("[") + shown + "]");
        EXPECT_TRUE(WaitUntil([&] { return Count(next) > pages; })) << next << "\n" << Log();
        Settle();
        if (std::string(next) == "LibraryGio") ExpectPage("app", "transfergio.png");
    }
    ASSERT_TRUE(Drawn(10, 750, 180, 44));
}

// A background save runs on while the operator leaves the page; Exit then asks before it
// abandons the save, and the Confirm stops it and ends the program. (The stalled save's task is
// given its 5 s to end before its connection is shut down: the test takes some 12 s.)
TEST_F(TransferOnScreen, ExitAsksBeforeItAbandonsABackgroundSave) {
    simtest::Recorder rec("accom", 300, 20);
    ASSERT_TRUE(rec.ready());
    Configure(rec, 300);
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    LoadTenOntoTheThirdReel(rec);

    // The recorder stops taking frames at the fourth: the save stays running.
    ASSERT_TRUE(rec.Control("stall 3"));
    ASSERT_TRUE(Drawn(570, 750, 180, 44)) << "Background save";
    PressLogged(660, 772, "[Background save]");
    ASSERT_TRUE(Drawn(600, 40, 600, 170)) << "the loaded clip";
    Press(800, 125);
    ASSERT_NE(rec.LogWhen("< send 3\\x0a").find("< send 3\\x0a"), std::string::npos) << Log();
    PressLogged(ExitX, 22, "[Return]");
    ASSERT_TRUE(Drawn(1150, 10, 120, 44)) << "Exit";
    // Exit asks first about the save (the first Confirm abandons it: the save's task is
    // stopped, its stalled connection shut down), then the program's own question.
    PressLogged(ExitX, ButtonY, "[Exit]");
    PressLogged(ConfirmX, ButtonY, "[Confirm]");
    EXPECT_TRUE(WaitFor(home / ".log", "TRANSFER   : 127.0.0.1", 10)) << Log();
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << Log();
    EXPECT_NE(rec.LogWhen(" closed\n").find(" closed\n"), std::string::npos);
}

} // namespace
