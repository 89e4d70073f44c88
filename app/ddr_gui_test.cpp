// The disk recorder from the Main page on the screen, against the packet recorder's deck side
// on a pseudo-terminal: the recorder defined at start-up, and on board 0 the Disk recorder
// button saying which boards the page needs instead of doing nothing; the Dissolve page's
// output recorded on it through board 0's output cable, each frame at window start + index,
// and written to the login-service recorder's store over the network, the raw SCSI window and
// the page bus; the Filter, Stabilizer, plug-in, difference-matte and keyer pages' output
// recorded in the window too.
#include "app/screentest.h"
#include "sim/ddrtest.h"
#include "sim/recordertest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using namespace screentest;

constexpr int MainDdrX = 605, MainDdrY = 792; // the Main page's Disk recorder button

class DdrOnScreen : public ProgramOnScreen {
protected:
    // Board 0 and the packet recorder on the deck side's line, recording processed frames into
    // the window of window frames from frame 100 through the board's output.
    void ConfigureRecorder(const simtest::DeckSide& deck, int window = 10) {
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   "\nVideo SIRIUS\nDdr A60, " + deck.link() +
                                   ", 0, 1, 1, , ON, 100, " + std::to_string(window) + ", 601\n");
    }
    // The packet recorder recording board 0's output cable, configured as ConfigureRecorder
    // does.
    void StartRecorderOnBoardZero(int window = 10) {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        deck.emplace("a60", 749,
                     std::vector<std::string>{"--video-in", (run / "board0.out").string()});
        ASSERT_TRUE(deck->ready());
        ConfigureRecorder(*deck, window);
    }
    // The packet recorder recording board 2's output cable at the frame clock, configured as
    // ConfigureRecorder does for board 2.
    void StartRecorderOnBoardTwo() {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        deck.emplace("a60", 749,
                     std::vector<std::string>{"--video-in", (run / "vboard.out1").string(),
                                              "--clock", (run / "frameclock").string()});
        ASSERT_TRUE(deck->ready());
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   "\nVideo IMPACT, SERIAL1\nDdr A60, " + deck->link() +
                                   ", 0, 1, 1, , ON, 100, 10, 601\n");
    }
    // The go-to commands the recorder was sent, in order.
    std::vector<std::string> GoTos() {
        std::vector<std::string> gotos;
        for (const std::string& p : deck->Received(0))
            if (p.rfind("05 12 ", 0) == 0) gotos.push_back(p);
        return gotos;
    }
    // Each of three frames went to the recorder: a go-to its window frame from 100 on, then one
    // frame recorded; the recorder holds a picture from its input cable at each, none after.
    void ExpectThreeFramesFromTheWindowStart() {
        EXPECT_EQ(GoTos(),
                  (std::vector<std::string>{"05 12 C8 00 00", "05 12 CA 00 00", "05 12 CC 00 00"}))
            << deck->log();
        EXPECT_EQ(deck->state().recorded, 3);
        for (int f : {100, 101, 102})
            EXPECT_TRUE(std::filesystem::exists(deck->dir() / "frames" / std::to_string(f))) << f;
        EXPECT_FALSE(std::filesystem::exists(deck->dir() / "frames" / "103"));
    }
    std::optional<simtest::DeckSide> deck;
    // Shot into shot on the Dissolve page from three imported pictures, processed into a clip
    // of three frames.
    void ProcessThreeFramesOnTheDissolvePage() {
        ImportThreePictures(); // clip shot on reel 1
        ASSERT_NO_FATAL_FAILURE(SelectShotIntoShotOnTheDissolvePage());
        Settle();
        ASSERT_TRUE(Drawn(430, 90, 100, 40)) << "the Process button";
        Press(480, 110);
        ASSERT_TRUE(WaitForCount("DISSOLVE : 3 frames processed into clip", 30)) << Log();
    }
    // From the Dissolve page's edit page through the reels and the Effects page to Main.
    void BackToMainFromTheDissolvePage() {
        PressLogged(1210, 32, "DissolveEnd");
        PressLogged(1210, 32, "[Return]"); // the reels
        PressLogged(1210, 32, "[Return]"); // the Effects page
    }
    // Each recorded frame is the rendered one: within 2 levels of ffmpeg's UYVY form of the
    // frame the new clip holds, leaving out the last lastRows rows and edge bytes at each end
    // of a row. recorded(f) is the recorder's frame f as UYVY rows, or with pageBus as the page
    // bus's pixels (red, green, blue and a zero byte, the bottom row first), which are compared
    // with the clip's frame itself.
    void ExpectRecordedAsRendered(const std::function<std::string(int)>& recorded, size_t lastRows,
                                  size_t edge, bool pageBus = false) {
        Settle();
        BackToMainFromTheDissolvePage();
        ExportCentredClip("dissolved");
        const std::filesystem::path images = home / "images";
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            const std::filesystem::path sgi =
                images / ("dissolved.000" + std::to_string(k) + ".sgi");
            ASSERT_TRUE(std::filesystem::exists(sgi)) << Log();
            const std::vector<uint8_t> rgb = Pixels(sgi);
            if (pageBus) {
                const std::string got = recorded(99 + k);
                ASSERT_EQ(got.size(), size_t(720 * 576 * 4));
                int worst = 0;
                for (size_t row = 0; row < 576; ++row)
                    for (size_t x = 0; x < 720; ++x)
                        for (size_t c = 0; c < 4; ++c) {
                            const int want = c < 3 ? rgb[((575 - row) * 720 + x) * 3 + c] : 0;
                            const int have = uint8_t(got[(row * 720 + x) * 4 + c]);
                            worst = std::max(worst, std::abs(have - want));
                        }
                EXPECT_LE(worst, 2);
                continue;
            }
            const std::filesystem::path raw = home / "rendered.rgb", uyvy = home / "rendered.uyvy";
            testsupport::WriteFile(raw, std::string(rgb.begin(), rgb.end()));
            int status = 0;
            Shell("ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 720x576 -i " +
                      raw.string() + " -f rawvideo -pix_fmt uyvy422 " + uyvy.string(),
                  &status);
            ASSERT_EQ(status, 0);
            const std::string want = testsupport::ReadFile(uyvy);
            const std::string got = recorded(99 + k);
            ASSERT_EQ(got.size(), want.size());
            int worst = 0;
            for (size_t row = 0; row + lastRows < 576; ++row)
                for (size_t b = edge; b + edge < 1440; ++b) {
                    const size_t i = row * 1440 + b;
                    worst = std::max(worst, std::abs(int(uint8_t(got[i])) - int(uint8_t(want[i]))));
                }
            EXPECT_LE(worst, 2);
        }
    }
};

TEST_F(DdrOnScreen, OnBoardZeroTheButtonSaysWhichBoardThePageNeeds) {
    deck.emplace("a60");
    ASSERT_TRUE(deck->ready());
    ConfigureRecorder(*deck);
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EXPECT_NE(z.out().find("DDR        : A60 on " + deck->link()), std::string::npos) << z.out();
    ASSERT_TRUE(Drawn(530, 770, 150, 44));
    PressLogged(MainDdrX, MainDdrY, "needs video board 1 or 2");
    // Still on the Main page: its VTR button is where it was.
    EXPECT_TRUE(Drawn(270, 770, 120, 44));
    EXPECT_TRUE(z.running());
}

TEST_F(DdrOnScreen, TheDissolvePagesFramesAreRecordedInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(StartRecorderOnBoardZero());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(ProcessThreeFramesOnTheDissolvePage());
    ExpectThreeFramesFromTheWindowStart();
    // Board 0's stand-in takes its output from the screen's live-video area, whose edge (the
    // last row, the first and last four pixels of a row) the viewer's picture does not fill
    // exactly: the picture is compared inside it.
    ExpectRecordedAsRendered(
        [&](int f) { return testsupport::ReadFile(deck->dir() / "frames" / std::to_string(f)); }, 1,
        8);
    ExitFromMain(z);
}

// On board 2 the frames go to the recorder through the board's output cable: the recorder
// sent to each frame's place, then the frame put out in the board's form and recorded.
TEST_F(DdrOnScreen, TheDissolvePagesFramesAreRecordedThroughBoardTwosOutput) {
    ASSERT_NO_FATAL_FAILURE(StartRecorderOnBoardTwo());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(ProcessThreeFramesOnTheDissolvePage());
    ExpectThreeFramesFromTheWindowStart();
    ExpectRecordedAsRendered(
        [&](int f) { return testsupport::ReadFile(deck->dir() / "frames" / std::to_string(f)); }, 0,
        0);
    ExitFromMain(z);
}

// A window of two frames takes the first two of three: the third is not sent to the recorder,
// the operator is told the window is full, and the clip is still made whole.
TEST_F(DdrOnScreen, AFrameBeyondAFullWindowIsNotRecordedAndTheOperatorIsTold) {
    ASSERT_NO_FATAL_FAILURE(StartRecorderOnBoardZero(2));
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ImportThreePictures();
    ASSERT_NO_FATAL_FAILURE(SelectShotIntoShotOnTheDissolvePage());
    Settle();
    Press(480, 110); // Process
    // The message stays on the line while the third frame waits, until the run's own message.
    EXPECT_TRUE(MessageShown("DDR : The record window is full: the frame is not recorded"));
    ASSERT_TRUE(WaitForCount("DISSOLVE : 3 frames processed into clip", 30)) << Log();
    EXPECT_EQ(GoTos(), (std::vector<std::string>{"05 12 C8 00 00", "05 12 CA 00 00"}))
        << deck->log();
    EXPECT_EQ(deck->state().recorded, 2);
    EXPECT_FALSE(std::filesystem::exists(deck->dir() / "frames" / "102"));
    BackToMainFromTheDissolvePage();
    ExitFromMain(z);
}

// F10 on the Main page turns auto-record on: the reels then show the result and the Dissolve
// page's frames go to the recorder no more, while the clip is still made.
TEST_F(DdrOnScreen, AfterF10ThePagesFramesAreNotRecorded) {
    ASSERT_NO_FATAL_FAILURE(StartRecorderOnBoardZero());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Xdotool(" mousemove 640 500 key F10");
    Settle();
    ASSERT_NO_FATAL_FAILURE(ProcessThreeFramesOnTheDissolvePage());
    EXPECT_TRUE(GoTos().empty()) << deck->log();
    EXPECT_EQ(deck->state().recorded, 0);
    BackToMainFromTheDissolvePage();
    ExitFromMain(z);
}

// A recorder that fails in the middle of the Dissolve page's run ends it with the recorder's
// error on the message line: the new clip keeps the two frames written (the second went to the
// framestore before the recorder failed on it), the recorder holds the one recorded before, no
// frame of the framestore is in two clips, and the program goes on.
class DdrFailureOnScreen : public DdrOnScreen {
protected:
    // From the Dissolve page with the recorder set to fail on the second frame (arm), Process;
    // then back on the Main page.
    void ProcessUntilTheRecorderFails(const std::function<void()>& arm, const std::string& error) {
        ImportThreePictures();
        ASSERT_NO_FATAL_FAILURE(SelectShotIntoShotOnTheDissolvePage());
        Settle();
        arm();
        ASSERT_TRUE(Drawn(430, 90, 100, 40)) << "the Process button";
        Press(480, 110);
        ASSERT_TRUE(WaitForCount("DISSOLVE : Ended at frame 2 of 3; clip ", 30)) << Log();
        EXPECT_TRUE(MessageShown(error)) << Log();
        Settle();
        // The cursor, hidden while a frame goes to the recorder, is shown again after the
        // failure: the operator must not be left without a pointer.
        const testsupport::ScreenSession::Cursor cursor = session.PointerCursor();
        EXPECT_GT(cursor.width, 0);
        EXPECT_TRUE(cursor.shown) << "the cursor stayed hidden after the recorder failed";
        // Each frame the partition holds is in one clip: the three of the source, the two made
        // (an entry is "frame:references", with an s when the frame is shielded).
        const auto held = HeldFrames();
        EXPECT_EQ(held.size(), 5u);
        for (const auto& [entry, sum] : held)
            EXPECT_EQ(std::atoi(entry.c_str() + entry.find(':') + 1), 1) << entry;
        BackToMainFromTheDissolvePage();
    }
};

TEST_F(DdrFailureOnScreen, ThePacketRecorderFallingSilentEndsTheRunWithItsTimeOut) {
    ASSERT_NO_FATAL_FAILURE(StartRecorderOnBoardZero());
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // The first frame's go-to and record are answered, the second frame's go-to is not.
    ProcessUntilTheRecorderFails([&] { ASSERT_EQ(deck->Ask("line-silence 2"), "ok"); },
                                 "UNIX : Connection timed out. " + deck->link() +
                                     ": the recorder does not answer");
    EXPECT_EQ(GoTos(), (std::vector<std::string>{"05 12 C8 00 00", "05 12 CA 00 00"}))
        << deck->log();
    EXPECT_EQ(deck->state().recorded, 1);
    EXPECT_TRUE(std::filesystem::exists(deck->dir() / "frames" / "100"));
    EXPECT_FALSE(std::filesystem::exists(deck->dir() / "frames" / "101"));
    ExitFromMain(z);
}

TEST_F(DdrFailureOnScreen, TheNetworkRecorderClosingItsConnectionEndsTheRun) {
    simtest::Recorder rec("wsd", 200);
    ASSERT_TRUE(rec.ready());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               simtest::kLoginRecorderOverTheNetwork);
    env.push_back("ZINTH_NET_PORTS=" + rec.ports());
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    // The connection closes in the middle of the second frame: the error names the recorder's
    // host.
    ProcessUntilTheRecorderFails([&] { ASSERT_TRUE(rec.Control("close-mid 1")); },
                                 "UNIX : Connection reset by peer. 127.0.0.1: read");
    const int bytes = 720 * 576 * 2;
    EXPECT_NE(rec.Frame(100, bytes), std::string(size_t(bytes), '\0'));
    EXPECT_EQ(rec.Frame(102, bytes), std::string(size_t(bytes), '\0'));
    EXPECT_TRUE(z.running());
    ExitFromMain(z);
}

// Over the network, the raw SCSI window and the page bus the hook writes the converted frame
// through the transfer module to the device named as the recorder (the login-service
// recorder, whose command line the program opens at start-up): frames 100 to 102 of its
// store, each the rendered frame in the link's form, nothing after.
struct Link {
    const char* word;
    simtest::Faces faces;
    std::string (*device)(const simtest::Recorder&); // the transfer line
    bool uyvy; // the store holds the frames as UYVY rows, else as the page bus's pixels
};
const Link kLinks[] = {
    {"ETHER",
     {},
     [](const simtest::Recorder&) {
         return std::string("Ethernet \"WSD\", \"127.0.0.1\", 200, 0");
     },
     true},
    {"SCSI",
     {false, true, false, 512, false},
     [](const simtest::Recorder& r) {
         return "Scsi \"WSD\", \"127.0.0.1|" + r.window() + "\", 1.0, 200, 0";
     },
     true},
    {"GIO",
     {false, false, true, 512, false},
     [](const simtest::Recorder& r) {
         return "Gio \"WSD\", \"127.0.0.1|" + r.gio() + "\", 200, 0";
     },
     false},
};

class DdrLinkOnScreen : public DdrOnScreen, public testing::WithParamInterface<int> {};

TEST_P(DdrLinkOnScreen, TheDissolvePagesFramesAreWrittenToTheRecorder) {
    const Link& l = kLinks[GetParam()];
    simtest::Recorder rec("wsd", 200, 0, l.faces);
    ASSERT_TRUE(rec.ready());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") + "\nVideo SIRIUS\n" +
                               l.device(rec) + "\nDdr WSD, 127.0.0.1, 0, 1, 1, 200, ON, 100, 10, " +
                               l.word + "\n");
    env.push_back("ZINTH_NET_PORTS=" + rec.ports());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE(ProcessThreeFramesOnTheDissolvePage());
    const std::string file = l.uyvy ? "store" : "gio-store";
    const std::streamoff bytes = l.uyvy ? 720 * 576 * 2 : 720 * 576 * 4;
    const auto stored = [&](int f) {
        const std::string all = testsupport::ReadFile(rec.dir().path() / file);
        return std::streamoff(all.size()) >= (f + 1) * bytes
                   ? all.substr(size_t(f * bytes), size_t(bytes))
                   : std::string();
    };
    for (int f : {100, 101, 102})
        EXPECT_NE(stored(f), std::string(size_t(bytes), '\0')) << f;
    EXPECT_EQ(stored(103), std::string(size_t(bytes), '\0')) << "nothing after";
    ExpectRecordedAsRendered(stored, 0, 0, !l.uyvy);
    ExitFromMain(z);
}

INSTANTIATE_TEST_SUITE_P(Links, DdrLinkOnScreen, testing::Range(0, int(std::size(kLinks))),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(kLinks[i.param].word);
                         });

// The other pages that bracket their output loop record each frame at window start + its
// index, through board 0's output on the packet recorder: the Filter page's Process, the
// Stabilizer page's Auto, the blur plug-in's Process, the difference matte's and the keyer's
// Process over a clip of three frames.
class DdrPageRunOnScreen : public DdrOnScreen, public testing::WithParamInterface<int> {
public:
    void Import() {
        ImportSequence(3); // clip shot on reel 1
        PressLogged(ExitX, ButtonY, "[Return]");
    }
    void Filter() {
        Import();
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 690, 300, 44)) << "the Filter button";
        PressLogged(480, 712, "[Filter]");
        Press(80, 922); // Select: the clip, then the destination below
        PressLogged(640, 265, "[]\tReel");
        Press(640, 165);
        Settle();
        ASSERT_TRUE(Drawn(10, 62, 36, 30)) << "the first-frame button";
        PressLogged(28, 77, "[|<]");
        ASSERT_TRUE(Drawn(420, 280, 90, 30)) << "Process";
        PressLogged(465, 295, "[Process]");
        ASSERT_TRUE(WaitForCount("FILTER : 3 frames processed into clip", 30)) << Log();
    }
    void Stabilizer() {
        Import();
        PressLogged(330, 892, "[Effects]");
        PressLogged(480, 512, "[Stabilizer]");
        Settle();
        PressLogged(80, 922, "[Select]");
        Press(640, 265);  // the clip
        Press(1150, 265); // the destination after it
        ASSERT_TRUE(WaitForCount("STABILIZER : tracked clip of 3 frames:", 20)) << Log();
        Settle();
        ASSERT_TRUE(Drawn(310, 900, 140, 44)) << "Auto";
        PressLogged(380, 922, "[Auto]");
        ASSERT_TRUE(WaitForCount("STABILIZER : 3 frames written", 30)) << Log();
    }
    void Keyer() {
        Import();
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 390, 286, 44)) << "the Keyer button";
        PressLogged(160, 412, "[Keyer]");
        Settle();
        ASSERT_TRUE(Drawn(10, 900, 110, 44)) << "Select";
        PressLogged(65, 922, "[Select]");
        for (int at : {640, 640, 640, 1150}) // front, back and key-in the clip; the destination
            Press(at, 210);
        Settle();
        ASSERT_TRUE(Drawn(240, 900, 110, 44)) << "Process";
        PressLogged(295, 922, "[Process]");
        ASSERT_TRUE(WaitForCount("KEYER : 3 frames processed into clip", 30)) << Log();
    }
    void Difference() {
        Import();
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(10, 340, 286, 44)) << "the Difference button";
        PressLogged(160, 362, "[Difference]");
        Settle();
        PressLogged(65, 922, "[Select]");
        Press(640, 210);  // front: the clip
        Press(640, 210);  // back: the same clip
        Press(1150, 210); // the destination after it
        Settle();
        ASSERT_TRUE(Drawn(240, 900, 110, 44)) << "Process";
        PressLogged(295, 922, "[Process]");
        ASSERT_TRUE(WaitForCount("DIFFERENCE : 3 frames processed into clip", 30)) << Log();
    }
    void Plugin() {
        std::filesystem::create_directories(home / "plugins");
        std::filesystem::copy_file(std::string(SPREL_SAMPLES) + "/blur.so",
                                   home / "plugins" / "blur.so");
        ImportThreePictures();
        PressLogged(330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(330, 440, 300, 44)) << "the Plug-ins button";
        PressLogged(480, 462, "[Plug-ins]");
        Settle();
        ASSERT_TRUE(Drawn(320, 860, 140, 44)) << "slot 1's Load";
        PressLogged(390, 882, "SprelLoad");
        Settle();
        TypeName("blur");
        Settle();
        ASSERT_TRUE(Drawn(10, 860, 300, 44)) << "slot 1";
        PressLogged(160, 882, "SprelSelect");
        Press(640, 265); // the clip on reel 1
        Press(640, 165); // the empty reel below: the destination
        Settle();
        ASSERT_TRUE(Drawn(1160, 132, 110, 34)) << "Process";
        PressLogged(1215, 149, "SprelProcess");
        ASSERT_TRUE(WaitForCount("Blur : 3 frames processed into clip", 20)) << Log();
    }
};

struct PageRun {
    const char* name;
    void (DdrPageRunOnScreen::*run)(); // from the Main page to the frames processed
    std::vector<const char*> back;     // what the presses back to the Main page log
};
const PageRun kPages[] = {
    {"Filter", &DdrPageRunOnScreen::Filter, {"[Return]", "[Return]", "[Return]"}},
    {"Stabilizer", &DdrPageRunOnScreen::Stabilizer, {"[Return]", "[Return]"}},
    {"Plugin", &DdrPageRunOnScreen::Plugin, {"SprelExit", "[Return]", "[Return]"}},
    {"Difference", &DdrPageRunOnScreen::Difference, {"[Return]", "[Return]"}},
    {"Keyer", &DdrPageRunOnScreen::Keyer, {"[Return]", "[Return]"}},
};

TEST_P(DdrPageRunOnScreen, EachFrameLandsAtWindowStartPlusItsIndex) {
    const PageRun& page = kPages[GetParam()];
    ASSERT_NO_FATAL_FAILURE(StartRecorderOnBoardZero());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    ASSERT_NO_FATAL_FAILURE((this->*page.run)());
    ExpectThreeFramesFromTheWindowStart();
    for (const char* logged : page.back)
        PressLogged(ExitX, ButtonY, logged);
    ExitFromMain(z);
}

INSTANTIATE_TEST_SUITE_P(Pages, DdrPageRunOnScreen, testing::Range(0, int(std::size(kPages))),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(kPages[i.param].name);
                         });

} // namespace
