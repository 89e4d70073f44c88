// The network transfer page on the screen against a simulated recorder on loopback ports: Main
// -> Transfer opens it with the configured recorder selected; Frames 10, Load and a press on
// the third reel load the recorder's first ten frames into a new clip there; the method button
// moves to the SCSI and GIO pages and back to the network page.
#include "app/screentest.h"
#include "sim/recordertest.h"

namespace {

using namespace screentest;

constexpr int MainTransferX = 460, MainTransferY = 792; // the Main page's Transfer button
constexpr int MethodX = 1185, MethodY = 930;            // the method button, top right

class TransferOnScreen : public ProgramOnScreen {
protected:
    // The recorder named on an Ethernet line, the program's ports pointed at it.
    void Configure(const simtest::Recorder& rec, int frames, const char* protocol = "ACCOM") {
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") + "\nEthernet \"" +
                                   protocol + "\", \"127.0.0.1\", " + std::to_string(frames) +
                                   ", 0\n");
        env.push_back("ZINTH_NET_PORTS=" + rec.ports());
    }
    // Main, Transfer, Frames n, Load, a press on the third reel: the recorder's first n frames,
    // and no more, asked for.
    void LoadOntoTheThirdReel(const simtest::Recorder& rec, int n) {
        ASSERT_TRUE(Drawn(400, 770, 120, 44)) << "the Transfer button";
        PressLogged(MainTransferX, MainTransferY, "[Transfer]");
        ASSERT_TRUE(Drawn(10, 860, 500, 40)) << "the device's name";
        AskToLoadOntoTheThirdReel(n);
        if (HasFatalFailure()) return;
        const std::string last = "< recv " + std::to_string(n - 1) + "\\x0a";
        EXPECT_NE(rec.LogWhen(last).find(last), std::string::npos) << Log();
        Settle();
        EXPECT_EQ(rec.log().find("< recv " + std::to_string(n) + "\\x0a"), std::string::npos);
    }
    void LoadTenOntoTheThirdReel(const simtest::Recorder& rec) { LoadOntoTheThirdReel(rec, 10); }
    // Frames n, Load, a press on the third reel.
    void AskToLoadOntoTheThirdReel(int n) {
        ASSERT_TRUE(Drawn(270, 810, 250, 40)) << "the frame count";
        TypeValue(395, 830, "[Frames 1]", std::to_string(n));
        ASSERT_TRUE(Drawn(10, 750, 180, 44)) << "Load";
        PressLogged(100, 772, "[Load]");
        ASSERT_TRUE(Drawn(10, 60, 1260, 170)) << "the third reel";
        Press(400, 125);
    }
    // Main, Transfer, a load of ten frames onto the third reel from a recorder that holds filled
    // frames (the fault, if any, sent to its control socket first): the message line says the
    // load ended early, ending with the reason given, and the clip keeps the frames received.
    void LoadEndedEarly(const char* personality, const char* protocol, int filled,
                        const char* fault, const std::string& reason, int kept) {
        simtest::Recorder rec(personality, 50, filled);
        ConfigureListing(rec, 50, protocol);
        if (fault) {
            ASSERT_TRUE(rec.Control(fault));
        }
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        OpenTheTransferPage();
        AskToLoadOntoTheThirdReel(10);
        if (HasFatalFailure()) return;
        const std::string early =
            "ETHERNET : Load from 127.0.0.1 ended early; frames received kept : ";
        EXPECT_TRUE(WaitUntil([&] { return Message().rfind(early, 0) == 0; }))
            << Message() << Log();
        const std::string shown = Message();
        EXPECT_TRUE(shown.size() >= reason.size() &&
                    shown.compare(shown.size() - reason.size(), reason.size(), reason) == 0)
            << shown;
        // The message log keeps what the line showed, the error as well.
        EXPECT_TRUE(WaitUntil([&] {
            return testsupport::ReadFile(home / ".messagelog").find(shown + "\n") !=
                   std::string::npos;
        })) << testsupport::ReadFile(home / ".messagelog");
        const std::optional<soak::DrawnClip> clip = ClipOnTheThirdReel();
        ASSERT_TRUE(clip) << "no clip on the third reel";
        EXPECT_EQ(clip->frames, kept);
    }
    // The recorder configured, the program to list what it draws.
    void ConfigureListing(const simtest::Recorder& rec, int frames,
                          const char* protocol = "ACCOM") {
        ASSERT_TRUE(rec.ready());
        Configure(rec, frames, protocol);
        env.push_back(DrawnItemsEnv());
    }
    // Main -> Transfer.
    void OpenTheTransferPage() {
        ASSERT_TRUE(Drawn(400, 770, 120, 44)) << "the Transfer button";
        PressLogged(MainTransferX, MainTransferY, "[Transfer]");
    }
    // Main -> Transfer, and the frame count typed.
    void OpenTheTransferPageForFrames(int n) {
        OpenTheTransferPage();
        ASSERT_TRUE(Drawn(270, 810, 250, 40)) << "the frame count";
        TypeValue(395, 830, "[Frames 1]", std::to_string(n));
    }
    // Background load, a press on the third reel, and the recorder asked for the load's frame
    // `asked` (the page already open, its frame count set).
    void BackgroundLoadOntoTheThirdReel(const simtest::Recorder& rec, int asked) {
        ASSERT_TRUE(Drawn(390, 750, 180, 44)) << "Background load";
        PressLogged(480, 772, "[Background load]");
        ASSERT_TRUE(Drawn(10, 60, 1260, 170)) << "the third reel";
        Press(400, 125);
        const std::string request = "< recv " + std::to_string(asked) + "\\x0a";
        ASSERT_NE(rec.LogWhen(request).find(request), std::string::npos) << Log();
    }
    // The first clip of the third reel as the program last listed it.
    std::optional<soak::DrawnClip> ClipOnTheThirdReel() {
        soak::DrawnList list;
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        const soak::DrawnClip* clip = list.ClipAt(2, 0);
        return clip ? std::optional<soak::DrawnClip>(*clip) : std::nullopt;
    }
    // The message line's text as the program last listed it.
    std::string Message() {
        soak::DrawnList list;
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        return list.message;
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
    for (const auto& step : steps) {
        const char* shown = step.first;
        const char* next = step.second;
        ASSERT_TRUE(Drawn(1110, 910, 150, 40)) << "the method button";
        const size_t pages = Count(next);
        PressLogged(MethodX, MethodY, std::string("[") + shown + "]");
        EXPECT_TRUE(WaitUntil([&] { return Count(next) > pages; })) << next << "\n" << Log();
        Settle();
        if (std::string(next) == "LibraryGio") ExpectPage("app", "transfergio.png");
    }
    ASSERT_TRUE(Drawn(10, 750, 180, 44));
}

// Once a transfer has moved every frame the message line says so, in place of the last progress
// it showed: the loaded clip is named (the reels, the desktop and the libraries tell clips by
// their names) and the title line counts the frames it took; a save, in the foreground and in
// the background, names the recorder and where its frames went.
TEST_F(TransferOnScreen, EachTransferSaysWhatItMovedOnceItIsDone) {
    simtest::Recorder rec("accom", 50, 20);
    ASSERT_TRUE(rec.ready());
    Configure(rec, 50);
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    LoadTenOntoTheThirdReel(rec);
    if (HasFatalFailure()) return;
    const std::string loaded =
        "ETHERNET : 10 frames loaded from 127.0.0.1 into clip Ethernet_Load on reel 3";
    EXPECT_TRUE(WaitUntil([&] { return Message() == loaded; })) << Message();
    soak::DrawnList list;
    soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
    const soak::DrawnClip* clip = list.ClipAt(2, 0);
    ASSERT_TRUE(clip) << "no clip on the third reel";
    EXPECT_EQ(clip->name, "Ethernet_Load");
    EXPECT_EQ(clip->frames, 10);
    ExpectPage("app", "transferloaded.png");

    const struct {
        const char* button;
        int left; // of the button
        int start;
    } saves[] = {{"Save", 200, 20}, {"Background save", 580, 35}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.button);
        ASSERT_TRUE(Drawn(10, 810, 250, 40)) << "the start frame";
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        const soak::DrawnItem* start = list.Find("EthernetStartFrame");
        ASSERT_TRUE(start);
        TypeValue(135, 830, "[" + start->title + "]", std::to_string(save.start));
        ASSERT_TRUE(Drawn(save.left, 750, 180, 44)) << save.button;
        PressLogged(save.left + 90, 772, std::string("[") + save.button + "]");
        ASSERT_TRUE(Drawn(600, 60, 600, 170)) << "the loaded clip";
        Press(800, 125);
        const std::string last = "< send " + std::to_string(save.start + 9) + "\\x0a";
        EXPECT_NE(rec.LogWhen(last).find(last), std::string::npos) << Log();
        const std::string saved =
            "ETHERNET : 10 frames saved to 127.0.0.1 from frame " + std::to_string(save.start);
        EXPECT_TRUE(WaitUntil([&] { return Message() == saved; })) << Message();
        Settle();
    }
}

// A load the recorder ends early: the message line says that the clip keeps the frames received
// and why the load ended, in the recorder's own words; the clip on the reel holds the frames
// received.
TEST_F(TransferOnScreen, ALoadTheRecorderEndsEarlySaysWhy) {
    // Its directory holds five frames, the page asks for ten.
    LoadEndedEarly("a66", "A66", 5, nullptr, "/5: No such file or directory", 5);
}

// The same for a connection closed in the middle of the fourth frame: the driver's text ends its
// line, which the message line does not show as an escape.
TEST_F(TransferOnScreen, ALoadWhoseConnectionClosesSaysWhyInWholeWords) {
    LoadEndedEarly("accom", "ACCOM", 20, "close-mid 3", "failed to read from the Accom", 3);
}

// A background load writes into its clip on the third reel while the operator goes back to the
// Main page and erases that reel: the erasure is refused with the busy error and the clip stays,
// busy, until the load has ended; it then holds every frame loaded, and the reel can be erased.
// (Erased under the load, the clip's record and frames were freed while the task still wrote
// into them, and the idle check's end of the load gave its frames back a second time.)
TEST_F(TransferOnScreen, AReelWhoseClipABackgroundLoadFillsIsNotErasedUntilTheLoadEnds) {
    simtest::Recorder rec("accom", 300, 30);
    ConfigureListing(rec, 300);
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenTheTransferPageForFrames(20);
    if (HasFatalFailure()) return;
    // The recorder gives a frame every 400 ms while the operator is on the Main page.
    ASSERT_TRUE(rec.Control("pace 400"));
    BackgroundLoadOntoTheThirdReel(rec, 1);
    if (HasFatalFailure()) return;
    PressLogged(ExitX, 22, "[Return]");
    ASSERT_TRUE(Drawn(10, 220, 1260, 170)) << "the Main page's third reel";
    const auto eraseTheThirdReel = [&] {
        ASSERT_TRUE(Drawn(10, 160, 150, 44)) << "Erase reel";
        PressLogged(85, 182, "[Erase reel]");
        ASSERT_TRUE(Drawn(540, 220, 700, 170)) << "the clip on the third reel";
        Press(700, 305);
        ASSERT_TRUE(Drawn(1020, 10, 120, 44)) << "Confirm";
        PressLogged(ConfirmX, ButtonY, "[Confirm]");
    };
    eraseTheThirdReel();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(MessageShown("CLIP : Clip Ethernet_Load is busy with a transfer until it ends"))
        << Log();
    std::optional<soak::DrawnClip> clip = ClipOnTheThirdReel();
    ASSERT_TRUE(clip) << "the clip was erased under the load";
    EXPECT_EQ(clip->name, "Ethernet_Load");
    EXPECT_EQ(clip->state, 2) << "busy with the load";

    // The recorder at full speed: the load ends, the clip is the operator's again.
    ASSERT_TRUE(rec.Control("pace 0"));
    const std::string loaded =
        "ETHERNET : 20 frames loaded from 127.0.0.1 into clip Ethernet_Load on reel 3";
    EXPECT_TRUE(WaitUntil([&] { return Message() == loaded; }, 30)) << Message() << Log();
    clip = ClipOnTheThirdReel();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames, 20);
    EXPECT_EQ(clip->state, 0);
    eraseTheThirdReel();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return !ClipOnTheThirdReel(); })) << Message();
    ExitFromMain(z);
}

// The frame count typed on the network page is there again after Exit and a new start: the
// program keeps the pages' counts beside its saved state.
TEST_F(TransferOnScreen, TheFrameCountTypedIsThereAfterARestart) {
    simtest::Recorder rec("accom", 50, 20);
    ASSERT_TRUE(rec.ready());
    Configure(rec, 50);
    env.push_back(DrawnItemsEnv());
    const auto framesTitle = [&] {
        soak::DrawnList list;
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        const soak::DrawnItem* item = list.Find("EthernetFrames");
        return item ? item->title : std::string("(not drawn)");
    };
    const auto openPage = [&] {
        ASSERT_TRUE(Drawn(400, 770, 120, 44)) << "the Transfer button";
        PressLogged(MainTransferX, MainTransferY, "[Transfer]");
        ASSERT_TRUE(Drawn(270, 810, 250, 40)) << "the frame count";
    };
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        openPage();
        if (HasFatalFailure()) return;
        TypeValue(395, 830, "[Frames 1]", "37");
        EXPECT_TRUE(WaitUntil([&] { return framesTitle() == "Frames 37"; })) << framesTitle();
        PressLogged(ExitX, 22, "[Return]");
        ASSERT_TRUE(Drawn(1150, 10, 120, 44)) << "Exit";
        ExitFromMain(z);
    }
    std::filesystem::remove(home / ".log"); // the new start is waited for in its own log
    std::filesystem::remove(home / "drawn");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    openPage();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return framesTitle() == "Frames 37"; })) << framesTitle();
}

// The host typed beside the name pop-up renames the recorder: Cancel keeps the old name, and so
// does Return with nothing typed or blanks; Return takes a new one, and the next load goes to
// the host typed.
TEST_F(TransferOnScreen, TheHostTypedIsWhereTheNextLoadGoes) {
    simtest::Recorder rec("accom", 50, 20);
    ASSERT_TRUE(rec.ready());
    Configure(rec, 50);
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_TRUE(Drawn(400, 770, 120, 44)) << "the Transfer button";
    PressLogged(MainTransferX, MainTransferY, "[Transfer]");
    auto shownName = [&] {
        soak::DrawnList list;
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        const soak::DrawnItem* name = list.Find("EthernetName");
        return name ? name->title : std::string();
    };
    const struct {
        const char* typed;  // the keys, as xdotool's words
        const char* ending; // Cancel pressed, or Return
        const char* shown;
    } entries[] = {{" type --delay 4 elsewhere", "Cancel", "Accom: 127.0.0.1"},
                   {"", "Return", "Accom: 127.0.0.1"},
                   {" key space space", "Return", "Accom: 127.0.0.1"},
                   {" type --delay 4 localhost", "Return", "Accom : localhost"}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.typed);
        ASSERT_TRUE(Drawn(520, 860, 500, 40)) << "the host";
        // The press opens the entry (its line in the log may fold into the last one's).
        Press(770, 880);
        ASSERT_TRUE(WaitUntil([&] { return Listed().text; })) << "no entry open:\n" << Log();
        Settle();
        if (*entry.typed) Xdotool(entry.typed);
        if (std::string(entry.ending) == "Return") {
            Xdotool(" key Return");
        } else {
            ASSERT_TRUE(Drawn(1150, 860, 110, 40)) << "Cancel";
            PressLogged(1205, 880, "[Cancel]");
        }
        EXPECT_TRUE(WaitUntil([&] { return shownName() == entry.shown; })) << shownName();
        Settle();
    }
    AskToLoadOntoTheThirdReel(10);
    if (HasFatalFailure()) return;
    const std::string loaded =
        "ETHERNET : 10 frames loaded from localhost into clip Ethernet_Load on reel 3";
    EXPECT_TRUE(WaitUntil([&] { return Message() == loaded; })) << Message() << Log();
    EXPECT_NE(rec.log().find("< recv 9\\x0a"), std::string::npos);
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
    ASSERT_TRUE(Drawn(600, 60, 600, 170)) << "the loaded clip";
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

// A background load that Exit abandons before its first frame has come leaves no clip: not on the
// reel it was loading onto, and not in the desktop the next start brings back (an empty clip
// stayed there, drawn as nothing, from one run to the next).
TEST_F(TransferOnScreen, ALoadAbandonedAtExitBeforeItsFirstFrameLeavesNoClip) {
    simtest::Recorder rec("accom", 300, 20);
    ConfigureListing(rec, 300);
    {
        ZinthProcess z({"-m"}, env);
        ASSERT_TRUE(StartedUp()) << z.out() << z.err();
        OpenTheTransferPage();
        // The recorder says nothing from the first frame on: the load stays running.
        ASSERT_TRUE(rec.Control("stall 0"));
        BackgroundLoadOntoTheThirdReel(rec, 0);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(WaitUntil([&] { return ClipOnTheThirdReel().has_value(); }))
            << "the load's clip";
        PressLogged(ExitX, 22, "[Return]");
        ASSERT_TRUE(Drawn(1150, 10, 120, 44)) << "Exit";
        // The first Confirm abandons the load, the second leaves the program.
        PressLogged(ExitX, ButtonY, "[Exit]");
        PressLogged(ConfirmX, ButtonY, "[Confirm]");
        EXPECT_TRUE(WaitFor(home / ".log", "TRANSFER   : 127.0.0.1", 10)) << Log();
        EXPECT_TRUE(WaitUntil([&] { return !ClipOnTheThirdReel(); })) << "the empty clip stays";
        Press(ConfirmX, ButtonY);
        EXPECT_EQ(z.wait(20), 0) << Log();
    }
    std::filesystem::remove(home / ".log"); // the new start is waited for in its own log
    std::filesystem::remove(home / "drawn");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    soak::DrawnList list;
    ASSERT_TRUE(WaitUntil([&] {
        return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
               list.page == "Main";
    }));
    EXPECT_EQ(list.ClipAt(2, 0), nullptr) << "the empty clip came back with the desktop";
    ExitFromMain(z);
}

// A background load stopped before its first frame, then another: the second's progress is
// on the message line from its first frame, as the first's was. (The page remembered the count
// it had shown, 0, and showed nothing until the count moved, so the line kept asking for the
// destination already picked.)
TEST_F(TransferOnScreen, EachBackgroundLoadShowsItsProgressFromItsFirstFrame) {
    simtest::Recorder rec("accom", 300, 30);
    ConfigureListing(rec, 300);
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenTheTransferPageForFrames(20);
    if (HasFatalFailure()) return;
    const std::string progress = "ETHERNET : Loading 20 frames : frame 0, 0 min 0 s left";
    // The recorder says nothing from the first frame on: each load shows its first frame, and
    // then that the recorder is waited for.
    ASSERT_TRUE(rec.Control("stall 0"));
    BackgroundLoadOntoTheThirdReel(rec, 0);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return Message() == progress; })) << Message();
    ASSERT_TRUE(Drawn(770, 750, 180, 44)) << "Stop";
    PressLogged(860, 772, "[Stop]");
    EXPECT_TRUE(WaitUntil([&] {
        return Message() == "ETHERNET : Load from 127.0.0.1 stopped; the clip keeps the frames "
                            "loaded";
    })) << Message();
    ASSERT_TRUE(rec.Control("stall 0"));
    BackgroundLoadOntoTheThirdReel(rec, 0);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return Message() == progress; })) << Message();
    EXPECT_TRUE(MessageShown(progress)) << Log();
    ExpectPage("app", "transferprogress.png");
    // A few seconds on the line says the recorder is waited for, not its first frame still.
    const std::string waiting = "ETHERNET : Loading from 127.0.0.1 : no answer for ";
    std::string said;
    EXPECT_TRUE(WaitUntil([&] { return (said = Message()).rfind(waiting, 0) == 0; }, 10)) << said;
    const std::string moved = ", 0 of 20 frames received";
    EXPECT_TRUE(said.size() > moved.size() &&
                said.compare(said.size() - moved.size(), moved.size(), moved) == 0)
        << said;
}

// A recorder whose host does not resolve: Load and Background load are each refused at the
// press with the host error alone, before a reel is asked for, and no clip is made. (The
// background load's task ended on the lookup at once and the idle check told it as a load that
// ended early, keeping the frames received, none.)
TEST_F(TransferOnScreen, ALoadFromAHostThatDoesNotResolveIsRefusedWithTheHostError) {
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "\nEthernet \"ACCOM\", \"no-such-recorder.invalid\", 50, 0\n");
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenTheTransferPage();
    const std::string said = "NETWORK : Host no-such-recorder.invalid not found";
    const struct {
        const char* button;
        int left; // of the button
    } loads[] = {{"Load", 10}, {"Background load", 390}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.button);
        ASSERT_TRUE(Drawn(load.left, 750, 180, 44)) << load.button;
        PressLogged(load.left + 90, 772, std::string("[") + load.button + "]");
        EXPECT_TRUE(WaitUntil([&] { return Message() == said; })) << Message() << Log();
        EXPECT_TRUE(MessageShown(said)) << Log();
        EXPECT_FALSE(ClipOnTheThirdReel()) << "a clip was made";
        Settle();
    }
    ExpectPage("app", "transfernohost.png");
}

// A background save of 200 frames to a recorder that takes its frames at its own pace runs on
// while the operator goes to other pages: the network page shows its progress moving on; the
// same recorder, on the SCSI page, is refused as busy (750) and the selection stays; once the
// save has ended the idle check frees the device and the SCSI page takes it.
TEST_F(TransferOnScreen, ABackgroundSaveRunsOnWhileTheOperatorWorksElsewhere) {
    simtest::Recorder rec("accom", 300, 20);
    ASSERT_TRUE(rec.ready());
    Configure(rec, 300);
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "Scsi \"A66\", \"127.0.0.1|/dev/null\", 1.0, 300, 0\n");
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    LoadOntoTheThirdReel(rec, 200);
    if (HasFatalFailure()) return;

    // 500 ms a frame while the operator looks, full speed after: the save would take 100 s, so
    // that it is still under way when a loaded machine gets the operator to the SCSI page.
    ASSERT_TRUE(rec.Control("pace 500"));
    ASSERT_TRUE(Drawn(570, 750, 180, 44)) << "Background save";
    PressLogged(660, 772, "[Background save]");
    ASSERT_TRUE(Drawn(600, 60, 600, 170)) << "the loaded clip";
    Press(800, 125);
    ASSERT_NE(rec.LogWhen("< send 5\\x0a").find("< send 5\\x0a"), std::string::npos) << Log();
    // The progress: the count, then the frame in hand, which moves on.
    const std::string progress = "ETHERNET : Saving 200 frames : frame ";
    auto frameShown = [&] {
        const std::string m = Message();
        return m.rfind(progress, 0) == 0 ? std::atoi(m.c_str() + progress.size()) : -1;
    };
    int first = -1;
    ASSERT_TRUE(WaitUntil([&] { return (first = frameShown()) >= 0; })) << Message();
    EXPECT_TRUE(WaitUntil([&] { return frameShown() > first; })) << Message();

    // The SCSI page: its entry of the same recorder is busy with the save.
    ASSERT_TRUE(Drawn(1110, 910, 150, 40)) << "the method button";
    PressLogged(MethodX, MethodY, "[SCSI]");
    EXPECT_TRUE(WaitUntil([&] { return Count("LibraryScsi") > 0; })) << Log();
    Settle();
    // (Picked again should the press reach the page before it takes presses.)
    const std::string busy = "SCSI : Device 127.0.0.1 is busy (Ethernet Save)";
    EXPECT_TRUE(WaitUntil(
        [&] {
            PickFrom("ScsiName", "127.0.0.1");
            return Message() == busy;
        },
        10))
        << Message();
    EXPECT_TRUE(MessageShown(busy)) << Log();
    ExpectPage("app", "transferbusy.png");
    EXPECT_EQ(rec.log().find("< send 199\\x0a"), std::string::npos) << "the save ended early";

    // The recorder at full speed again; once the save has ended (the load's connection and the
    // save's signed off) the device is free and the SCSI page takes it.
    ASSERT_TRUE(rec.Control("pace 0"));
    EXPECT_TRUE(WaitUntil([&] {
        const std::string log = rec.log();
        size_t n = 0;
        for (size_t at = log.find("< logout"); at != std::string::npos;
             at = log.find("< logout", at + 1))
            ++n;
        return n >= 2;
    })) << rec.log().substr(0, 2000);
    EXPECT_NE(rec.log().find("< send 199\\x0a"), std::string::npos);
    Settle();
    PickFrom("ScsiName", "127.0.0.1");
    soak::DrawnList list;
    EXPECT_TRUE(WaitUntil([&] {
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        const soak::DrawnItem* name = list.Find("ScsiName");
        return name && name->title.find("127.0.0.1") != std::string::npos;
    })) << Message();
}

// The start frame and the frame count of every transfer page open the keypad under them, drawn
// over the reels, on the network, SCSI and GIO pages alike; on the network page, whose recorder
// is configured, the digits clicked and Enter make the value.
TEST_F(TransferOnScreen, TheStartFrameAndFramesAreTypedOnTheKeypad) {
    simtest::Recorder rec("accom", 50, 20);
    ASSERT_TRUE(rec.ready());
    Configure(rec, 50);
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_TRUE(Drawn(400, 770, 120, 44)) << "the Transfer button";
    PressLogged(MainTransferX, MainTransferY, "[Transfer]");
    ASSERT_TRUE(Drawn(270, 810, 250, 40)) << "the frame count";
    const auto title = [&](const std::string& function) {
        soak::DrawnList list;
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        const soak::DrawnItem* item = list.Find(function);
        return item ? item->title : std::string("(not drawn)");
    };
    struct Row {
        const char* page; // the method the button at the top right shows
        const char* function;
        const char* after;
    } rows[] = {
        {"Network", "EthernetStartFrame", "Start frame 12"},
        {"Network", "EthernetFrames", "Frames 12"},
        {"SCSI", "ScsiStartFrame", nullptr}, // no device configured: nothing to set
        {"SCSI", "ScsiFrames", nullptr},
        {"GIO", "GioStartFrame", nullptr},
        {"GIO", "GioFrames", nullptr},
    };
    std::string page = "Network";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.function);
        if (page != r.page) {
            PressLogged(MethodX, MethodY, std::string("[") + r.page + "]");
            page = r.page;
            Settle();
        }
        ASSERT_TRUE(WaitUntil([&] { return title(r.function) != "(not drawn)"; }));
        const std::string before = title(r.function);
        PressItem(r.function, "[" + before + "]");
        Settle();
        ASSERT_TRUE(Drawn(KeyX[0] - 42, KeyY[2] - 26, 84, 52)) << "no keypad under the value";
        if (!r.after) {
            Xdotool(" key Escape");
            Settle();
            EXPECT_FALSE(Drawn(Capture(), KeyX[0] - 42, KeyY[2] - 26, 84, 52)) << "it stayed";
            continue;
        }
        ClickEach({{KeyX[0], KeyY[2]}, {KeyX[1], KeyY[2]}, {1218, 404}});
        EXPECT_TRUE(WaitUntil([&] { return title(r.function) == r.after; })) << title(r.function);
    }
}

} // namespace
