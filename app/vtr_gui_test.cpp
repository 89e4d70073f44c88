// The VTR page on the screen against the simulated deck on a pseudo-terminal: Main -> VTR with
// the deck cued to 00:00:10:00 and still; its tape frame in the live picture (read back by its
// pixel code); the timecode and the still light on the page; Play
// lights Play; the pen half a video width right of the centre shuttles at full speed, and its
// release stops the shuttle; the engineering page opens behind it. The page's choices (start and
// stop modes, timecode type, protocol) picked from their pop-up lists, each shown and acted on.
#include "app/screentest.h"
#include "sim/decktest.h"
#include "sim/tapecode.h"
#include "testsupport/soak/drawnlist.h"

#include <optional>

namespace {

using namespace screentest;

constexpr int MainVtrX = 330, MainVtrY = 792;      // the Main page's VTR button
constexpr int VtrPlayX = 410, VtrPlayY = 290;      // Play in the transport row
constexpr int VtrTimeX = 1060, VtrTimeY = 900;     // the timecode items
constexpr int VtrCentreX = 640, VtrPictureY = 660; // the picture's middle row

class VtrOnScreen : public ProgramOnScreen {
protected:
    void Configure(const simtest::Deck& deck) {
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   "\nVideo SIRIUS\nVtr SONY, DeckA, , , , , \"" + deck.link() +
                                   "\", LTC\n");
    }
    // The deck's output cabled to board 0's input, both on one frame clock, the deck cued to
    // 00:00:10:00; the program started on it and the VTR page opened from Main.
    void OpenVtrPage() {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        deck.emplace(std::vector<std::string>{"--standard", "pal", "--at", "250", "--clock",
                                              (run / "frameclock").string(), "--video-out",
                                              (run / "board0.in").string()});
        ASSERT_TRUE(deck->ready());
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        Configure(*deck);
        env.push_back(DrawnItemsEnv());
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
        ASSERT_TRUE(Drawn(270, 770, 120, 44));
        PressLogged(MainVtrX, MainVtrY, "[VTR]");
        ASSERT_TRUE(Drawn(VtrTimeX, VtrTimeY, 210, 48));
    }
    soak::DrawnList Listed() {
        soak::DrawnList list;
        soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
        return list;
    }
    // The title the page last drew in the item bound to function.
    std::string TitleOf(const std::string& function) {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find(function);
        return item ? item->title : "(no " + function + ")";
    }
    // Picks the entry labelled label from the pop-up list of the item bound to function (checked
    // drawn first), as the operator does: the pen goes down on the item, moves up or down the
    // list it opens to the entry and comes up there. Waits until the item shows the entry.
    void Pick(const std::string& function, const std::string& label) {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find(function);
        ASSERT_TRUE(item) << function << " is not on the page";
        ASSERT_TRUE(Drawn(item->x, item->y, item->width, item->height)) << function;
        auto move = [&](int x, int y, const std::string& button) {
            const long reads = session.PointerReads();
            Xdotool(" mousemove " + std::to_string(x) + " " + std::to_string(screenHeight - 1 - y) +
                    button);
            WaitUntil([&] { return reads < 0 || session.PointerReads() >= reads + kSeenReads; });
        };
        move(item->x + item->width / 2, item->y + item->height / 2, " mousedown 1");
        soak::DrawnList open;
        const soak::DrawnPopupRow* row = nullptr;
        const bool listed = WaitUntil([&] {
            if (!soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &open)) return false;
            for (const soak::DrawnPopupRow& r : open.popup)
                if (r.label == label) row = &r;
            return row != nullptr;
        });
        if (listed) move(row->x + row->width / 2, row->y + row->height / 2, "");
        Xdotool(" mouseup 1");
        ASSERT_TRUE(listed) << label << " not in the list of " << function << "\n"
                            << testsupport::ReadFile(home / "drawn");
        EXPECT_TRUE(WaitUntil([&] { return TitleOf(function) == label; }))
            << function << " shows " << TitleOf(function);
        Settle();
    }
    // The live picture shows the tape's frame count: its pixel code read back from the window.
    bool ShowsTapeFrame(int count) {
        int codeX = -1, codeY = -1;
        return WaitUntil([&] {
            const Shot shot = Capture();
            const sim::TapeLuma luma = [&](int x, int y) {
                const uint8_t* p = shot->At(x, y);
                return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
            };
            return shot &&
                   sim::TapeCodeFind(luma, shot->width, shot->height, &codeX, &codeY) == count;
        });
    }
    std::optional<simtest::Deck> deck;
    std::optional<ZinthProcess> program;

    // The mean of a screen rectangle (program coordinates), to tell a lit item from an unlit one.
    double Mean(const Shot& shot, int x, int y, int width, int height) {
        double sum = 0;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                const uint8_t* p = shot->At(x + i, (screenHeight - 2) - (y + j));
                sum += p[0] + p[1] + p[2];
            }
        return sum / (width * height * 3);
    }
};

TEST_F(VtrOnScreen, MainToVtrShowsTheCuedDeckAndDrivesIt) {
    // The deck's output cabled to board 0's input, both on one frame clock.
    const std::filesystem::path run = home / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    simtest::Deck deck({"--standard", "pal", "--at", "250", "--clock",
                        (run / "frameclock").string(), "--video-out",
                        (run / "board0.in").string()});
    ASSERT_TRUE(deck.ready());
    env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
    Configure(deck);
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EXPECT_NE(z.out().find("           : Protocol SONY on port " + deck.link()), std::string::npos)
        << z.out();

    ASSERT_TRUE(Drawn(270, 770, 120, 44));
    PressLogged(MainVtrX, MainVtrY, "[VTR]");
    // The page reads the deck: 00:00:10:00 on the timecode items, the still light lit.
    ASSERT_TRUE(Drawn(VtrTimeX, VtrTimeY, 210, 48));
    // The live picture is the deck's tape: the frame's pixel code, read back from the window,
    // names 00:00:10:00.
    int codeX = -1, codeY = -1;
    EXPECT_TRUE(WaitUntil([&] {
        const Shot shot = Capture();
        const sim::TapeLuma luma = [&](int x, int y) {
            const uint8_t* p = shot->At(x, y);
            return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
        };
        return shot && sim::TapeCodeFind(luma, shot->width, shot->height, &codeX, &codeY) == 250;
    })) << "the tape's frame 250 is not in the live picture\n"
        << z.err();
    Settle();
    ExpectPage("app", "vtr.png");

    const Shot before = Capture();
    ASSERT_TRUE(Drawn(before, VtrPlayX - 55, VtrPlayY - 20, 110, 40));
    PressLogged(VtrPlayX, VtrPlayY, "[Play]");
    EXPECT_NE(deck.received(simtest::Wire("20 01 21")).find(simtest::Wire("20 01 21")),
              std::string::npos);
    EXPECT_TRUE(WaitUntil([&] {
        return std::abs(Mean(Capture(), VtrPlayX - 50, VtrPlayY - 15, 100, 30) -
                        Mean(before, VtrPlayX - 50, VtrPlayY - 15, 100, 30)) > 10;
    })) << "Play is not lit\n"
        << Log() << z.out() << deck.trace().substr(0, 3000);

    // The pen half a video width (360) right of the screen's centre: full speed forward; let go,
    // the shuttle stops.
    // The picture's right edge and its frame (no input: the area is one colour inside).
    ASSERT_TRUE(Drawn(VtrCentreX + 340, VtrPictureY - 20, 60, 40));
    Press(VtrCentreX + 360, VtrPictureY);
    const std::string full = simtest::Wire("21 13 80 B4"), stop = simtest::Wire("21 23 00 44");
    const std::string sent = deck.received(stop);
    const size_t at = sent.find(full);
    EXPECT_NE(at, std::string::npos) << deck.trace();
    EXPECT_NE(sent.find(stop, at), std::string::npos) << deck.trace();

    // The name pop-up: the configured VTR as "VTR : " and its name, then the null entry; the
    // deck's own row keeps it.
    ASSERT_TRUE(Drawn(1060, 840, 210, 40));
    Press(1160, 860);
    soak::DrawnList list;
    ASSERT_TRUE(WaitUntil([&] {
        return soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list) &&
               list.popup.size() == 2;
    })) << testsupport::ReadFile(home / "drawn");
    EXPECT_EQ(list.popup[0].label, "VTR : DeckA");
    EXPECT_EQ(list.popup[1].label, "No VTR selected");
    const soak::DrawnPopupRow row = list.popup[0];
    Press(row.x + row.width / 2, row.y + row.height / 2);
    Settle();

    // The engineering page behind the VTR page, and back.
    ASSERT_TRUE(Drawn(1110, 375, 160, 40));
    PressLogged(1190, 395, "[Engineering]");
    ASSERT_TRUE(Drawn(10, 880, 200, 40)) << "the field dominance choice";
    ASSERT_TRUE(Drawn(10, 820, 200, 40)) << "the input format";
    PressLogged(1210, 32, "[Return]");
    EXPECT_TRUE(Drawn(VtrTimeX, VtrTimeY, 210, 48));
}

// Every choice list opens where the page places it, its entries fit their rows, and a pick acts:
// the timecode type reaches the deck's time sense, the protocol unhooks and hooks the deck again,
// a stop mode not offered is refused when the capture starts, and the fixed-length stop mode keeps
// record-out at record-in plus the frame count.
TEST_F(VtrOnScreen, TheChoiceListsSetTheModesTheTimecodeAndTheProtocol) {
    OpenVtrPage();
    if (HasFatalFailure()) return;
    EXPECT_EQ(TitleOf("VtrRecStartOn"), "Rec start : In point");
    EXPECT_EQ(TitleOf("VtrPlayStopOn"), "Play stop : Frames");
    EXPECT_EQ(TitleOf("VtrTimeCodeType"), "Timecode : LTC");
    EXPECT_EQ(TitleOf("VtrProtocol"), "Protocol : SONY");
    EXPECT_TRUE(ShowsTapeFrame(250)) << program->err();
    for (const soak::DrawnItem& item : Listed().items)
        EXPECT_LE(item.titleWidth, item.titleRoom) << item.function << " \"" << item.title << "\"";

    // VITC: the location task's time sense asks for it (61 0C 02).
    const std::string vitc = simtest::Wire("61 0C 02");
    EXPECT_EQ(deck->received().find(vitc), std::string::npos);
    Pick("VtrTimeCodeType", "Timecode : VITC");
    EXPECT_NE(deck->received(vitc).find(vitc), std::string::npos) << deck->trace().substr(0, 2000);

    // No protocol driver: the deck hears nothing more, Play included; SONY again and it is polled.
    Pick("VtrProtocol", "Protocol : NONE");
    Settle();
    const size_t quiet = deck->received().size();
    PressLogged(VtrPlayX, VtrPlayY, "[Play]");
    Settle();
    EXPECT_EQ(deck->received().size(), quiet) << "the deck heard from a VTR without a driver";
    Pick("VtrProtocol", "Protocol : SONY");
    EXPECT_TRUE(WaitUntil([&] { return deck->received().size() > quiet; }));

    // Stop mode 2 is not offered: the capture refuses it before the deck moves.
    Pick("VtrRecStopOn", "Rec stop : Not offered");
    const soak::DrawnItem* capture = Listed().Find("VtrInputEdit");
    ASSERT_TRUE(capture);
    ASSERT_TRUE(Drawn(capture->x, capture->y, capture->width, capture->height));
    PressLogged(capture->x + 40, capture->y + 20, "[Capture]");
    EXPECT_TRUE(MessageShown("VTR : This start and stop mode combination is not offered"));

    // Fixed length: record-out follows record-in plus the frame count (the frames typed in).
    Pick("VtrRecStopOn", "Rec stop : Frames");
    const soak::DrawnItem* frames = Listed().Find("VtrRecStopAfterFrames");
    ASSERT_TRUE(frames);
    ASSERT_TRUE(Drawn(frames->x, frames->y, frames->width, frames->height));
    TypeValue(frames->x + 100, frames->y + 20, "[Rec frames", "100");
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecOutSeconds") == "04"; }))
        << "record-out seconds " << TitleOf("VtrRecOutSeconds");
}

} // namespace
