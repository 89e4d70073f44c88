// The VTR page on the screen against the simulated deck on a pseudo-terminal: Main -> VTR with
// the deck cued to 00:00:10:00 and still; its tape frame in the live picture (read back by its
// pixel code); the timecode and the still light on the page; Play
// lights Play; the pen half a video width right of the centre shuttles at full speed, and its
// release stops the shuttle; the engineering page opens behind it. The page's choices (start and
// stop modes, timecode type, protocol) picked from their pop-up lists, each shown and acted on.
#include "app/screentest.h"
#include "app/tapecodetest.h"
#include "platform/frameclock.h"
#include "sim/cableinjector.h"
#include "sim/decktest.h"
#include "sim/recordertest.h"
#include "sim/tapecode.h"
#include "testsupport/soak/drawnlist.h"
#include "video/vtrcapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <set>

namespace {

using namespace screentest;

constexpr int MainVtrX = 330, MainVtrY = 792;      // the Main page's VTR button
constexpr int VtrPlayX = 410, VtrPlayY = 290;      // Play in the transport row
constexpr int VtrTimeX = 1060, VtrTimeY = 900;     // the timecode items
constexpr int VtrCentreX = 640, VtrPictureY = 660; // the picture's middle row

class VtrOnScreen : public ProgramOnScreen {
protected:
    explicit VtrOnScreen(const std::string& size = "1280x1024") : ProgramOnScreen(size) {}
    int left = 0; // the column the pages start at (centred on a screen wider than they are)
    // tail: the Vtr line's settings after the timecode word (delays, preroll, postroll).
    void Configure(const simtest::Deck& deck, const std::string& tail = "") {
        testsupport::WriteFile(home / "cfg/default.cfg",
                               testsupport::ReadFile(home / "cfg/default.cfg") +
                                   (board == 2 ? "\nVideo IMPACT, SERIAL1" : "\nVideo SIRIUS") +
                                   "\nVtr SONY, DeckA, , , , , \"" + deck.link() + "\", LTC" +
                                   tail + "\n");
    }
    // The deck's output cabled to board 0's input, both on one frame clock, the deck cued to
    // 00:00:10:00; the program started on it and the VTR page opened from Main.
    void OpenVtrPage(std::vector<std::string> options = {"--at", "250"},
                     const std::string& tail = "") {
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        // With a fault injector on the way the deck's output is the injector's input, and the
        // injector sends on to the board.
        const std::filesystem::path toBoard = run / (board == 2 ? "vboard.in1" : "board0.in");
        const std::filesystem::path deckOut = injector ? run / "deck.out" : toBoard;
        for (const std::string& o :
             {std::string("--standard"), std::string("pal"), std::string("--clock"),
              (run / "frameclock").string(), std::string("--video-out"), deckOut.string()})
            options.push_back(o);
        if (injector) {
            std::string why;
            ASSERT_TRUE(injector->Start(deckOut.string(), toBoard.string(), sim::TapeFrameWidth,
                                        sim::TapeFrameHeight(true), &why))
                << why;
        }
        if (!proxies || depth != 130) {
            // A partition without proxies: a print then draws each whole frame. One of 12-bit
            // frames keeps 8-bit proxies.
            const std::string fsvol = "ZINTH_RUN_DIR=" + run.string() + " " +
                                      (testsupport::BinDir() / "fsvol").string() + " ";
            const std::string volume = (home / "framestore.vol").string();
            int status = 0;
            const std::string made = Shell(fsvol + "init " + volume + " 600", &status);
            ASSERT_EQ(status, 0) << made;
            const long blocks = std::atol(made.substr(made.find("initialised: ") + 13).c_str());
            const std::string part =
                Shell(fsvol + "mkpart " + volume + " 0 Main " +
                          (home / "clips/framestore.vol/Main").string() + " 720 576 --blocks " +
                          std::to_string(blocks) + " --depth " + std::to_string(depth) +
                          (proxies ? " --proxy-ratio 0.5 --proxy-depth 130" : " --proxy-ratio 1"),
                      &status);
            ASSERT_EQ(status, 0) << part;
        }
        if (stepped) {
            // The clock moves only when the program waits for a frame, as the deck follows it:
            // a frame comes late only where the test makes it, however loaded the machine.
            std::string why;
            ASSERT_TRUE(clock.Open((run / "frameclock").string(), &why)) << why;
            clock.SetRate(25);
            clock.SetStepped(true);
        }
        deck.emplace(options);
        ASSERT_TRUE(deck->ready());
        env.push_back("ZINTH_FRAME_CLOCK=" + (run / "frameclock").string());
        Configure(*deck, tail);
        env.push_back(DrawnItemsEnv());
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
        ASSERT_TRUE(Drawn(left + 270, 770, 120, 44));
        PressLogged(left + MainVtrX, MainVtrY, "[VTR]");
        ASSERT_TRUE(Drawn(left + VtrTimeX, VtrTimeY, 210, 48));
    }
    // Presses the page's Capture and keeps it held once the program has logged the press, as
    // an operator holds a press a little longer than a click (tried again, as a press is, should
    // a loaded program miss it), the button checked drawn first: whether the press was logged.
    bool HoldCaptureDown() {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* capture = list.Find("VtrInputEdit");
        EXPECT_TRUE(capture);
        if (!capture) return false;
        EXPECT_TRUE(Drawn(capture->x, capture->y, capture->width, capture->height));
        const std::string at =
            " mousemove " + std::to_string(capture->x + capture->width / 2) + " " +
            std::to_string(screenHeight - 1 - (capture->y + capture->height / 2));
        for (int attempt = 0; attempt < 4 && !Count("[Capture]"); ++attempt) {
            // A press missed while the program was busy is tried again once it is idle, as
            // PressLogged does.
            if (attempt > 0) WaitForIdle(home.path(), 30);
            Settle();
            // The pointer moved onto the button and pressed there at once, as Press does.
            Xdotool(at + " mousedown 1");
            if (!WaitForCount("[Capture]", 5)) Xdotool(" mouseup 1");
        }
        EXPECT_TRUE(Count("[Capture]")) << Log() << "\ndrawn:\n"
                                        << testsupport::ReadFile(home / "drawn");
        return Count("[Capture]") > 0;
    }
    // The title the page last drew in the item bound to function.
    std::string TitleOf(const std::string& function) {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find(function);
        if (!item)
            for (const soak::DrawnItem& shown : list.shown)
                if (shown.function == function) item = &shown;
        return item ? item->title : "(no " + function + ")";
    }
    // Picks the entry labelled label from the pop-up list of the item bound to function (checked
    // drawn first), as the operator does: the pen goes down on the item, moves up or down the
    // list it opens to the entry and comes up there. Waits until the item shows the entry.
    // labels, when given, receives the list's entries as it showed them.
    void Pick(const std::string& function, const std::string& label,
              std::vector<std::string>* labels = nullptr) {
        soak::DrawnList list;
        const soak::DrawnItem* item = nullptr;
        WaitUntil([&] {
            list = Listed();
            return (item = list.Find(function)) != nullptr;
        });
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
                if (r.item == item->index && r.label == label) row = &r;
            return row != nullptr;
        });
        if (listed && labels)
            for (const soak::DrawnPopupRow& r : open.popup)
                if (r.item == item->index) labels->push_back(r.label);
        if (listed) move(row->x + row->width / 2, row->y + row->height / 2, "");
        move(listed ? row->x + row->width / 2 : item->x + item->width / 2,
             listed ? row->y + row->height / 2 : item->y + item->height / 2, " mouseup 1");
        ASSERT_TRUE(listed) << label << " not in the list of " << function << "\n"
                            << testsupport::ReadFile(home / "drawn");
        EXPECT_TRUE(WaitUntil([&] { return TitleOf(function) == label; }))
            << function << " shows " << TitleOf(function);
        Settle();
    }
    // Captures frames 250 to 274 of the deck's tape (00:00:10:00 on) through board 0's live
    // picture into a new clip at the end of the reel, and checks that the clip's frames are the
    // tape's, each once and in order. On the stepped clock no frame comes late; on the real-time
    // one a loaded machine may read a frame after the retrace that follows it, and each such
    // frame must be dropped and the deck cued again behind the last good frame, within the
    // retries. The delays are those the deck's timing calls for (as scripts/run works them out):
    // record 0, play -1.
    // The page open on the deck at 00:00:10:00 (its tape from count 0, the live picture its
    // output), record-in there and record-out frames later, both marked from the deck's
    // position, into a new clip at the end of the reel.
    void MarkTheTenthSecond(int frames) {
        // Board 2 takes a frame from its input cable a count after the cable carried it.
        OpenVtrPage({"--start", "0", "--length", "3000", "--at", "250", "--video-in",
                     (home / (board == 2 ? "run/vboard.out1" : "run/board0.out")).string()},
                    board == 2 ? ", 1, 1, 25, 0" : ", 0, -1, 25, 0");
        if (HasFatalFailure()) return;
        EXPECT_TRUE(ShowsTapeFrame(250));
        // The page is listed whole once its live picture is up (board 2's takes a while).
        ASSERT_TRUE(WaitUntil([&] { return Listed().Find("VtrRecInEntry") != nullptr; }));
        PressItem("VtrRecInEntry", "[Mark]");
        EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecInSeconds") == "10"; }));
        CueDeck(250 + frames);
        PressItem("VtrRecOutEntry", "[Mark]");
        EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecOutSeconds") == "11"; }));
        EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecDurSeconds") == "01"; }))
            << "the duration's seconds " << TitleOf("VtrRecDurSeconds");
        PressItem("VtrInputSelect", "[Capture to]");
        PressReel(-1);
        Settle();
    }
    void CaptureTheTapesTenthSecond() {
        constexpr int kFrames = 25;
        MarkTheTenthSecond(kFrames);
        if (HasFatalFailure()) return;
        beforeCapture = Capture();
        // Pressed at once: the capture asks the deck's status itself rather than trusting the
        // local state the page assumes until its location task, started anew by the pick, has
        // read one.
        if (holdPresses)
            HoldPress("VtrInputEdit", "[Capture]");
        else
            PressItem("VtrInputEdit", "[Capture]");
        const std::optional<soak::DrawnClip> clip = WaitForClip(kFrames);
        ASSERT_TRUE(clip.has_value()) << "no clip of " << kFrames << " frames on the reel\n"
                                      << Log() << program->out();
        // The clip and its frames come first; the capture has ended when the page says so.
        EXPECT_TRUE(WaitUntil([&] { return Listed().message == "VTR : Capture finished"; }, 30))
            << Listed().message << "\n"
            << Log();
        Settle();
        ExpectTitleCountsTaken(kFrames);
        // Named as a capture from tape, so that the reels, the desktop and the libraries can
        // tell it from every other clip.
        EXPECT_EQ(clip->name, "VTR_Capture");
        std::vector<int> codes;
        for (const int frame : clip->frameNumbers)
            codes.push_back(FrameCode(frame));
        std::vector<int> wanted;
        for (int k = 0; k < kFrames; ++k)
            wanted.push_back(250 + k);
        EXPECT_EQ(codes, wanted) << "the clip's frames name these tape frames";
        if (stepped) {
            EXPECT_EQ(Log().find("Dropped"), std::string::npos) << Log();
        } else {
            ExpectEachLateFrameReCuedBehindTheLastKept(250, kFrames);
        }
        ExpectFramesAreTheTapesAsFfmpegDecodesThem(clip->frameNumbers, 250);
    }
    // Every drop line of the capture from tape frame in: the frames kept before it never fewer
    // than at the drop before, the deck cued again at the first frame not kept, the retry below
    // the page's count of retries (one more and the capture would have ended in its error).
    void ExpectEachLateFrameReCuedBehindTheLastKept(int in, int frames) {
        const std::string log = Log();
        const std::string key = " : Dropped ";
        const int retries = 10; // the page's default
        int kept = 0, drops = 0;
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
            // The log's lines start with the time and a tab.
            const size_t line = log.find_last_of("\n\t", at) + 1;
            int retry = -1, count = -1, h = 0, m = 0, sec = 0, f = 0;
            ASSERT_EQ(std::sscanf(log.c_str() + line, "%d : Dropped %d,", &retry, &count), 2)
                << log.substr(line, 120);
            const size_t cue = log.find(", at ", at);
            ASSERT_NE(cue, std::string::npos);
            ASSERT_EQ(std::sscanf(log.c_str() + cue, ", at %d:%d:%d:%d", &h, &m, &sec, &f), 4);
            ++drops;
            EXPECT_GE(count, kept) << "a drop gave back frames already kept";
            EXPECT_LT(count, frames);
            kept = count;
            EXPECT_EQ(((h * 60 + m) * 60 + sec) * 25 + f, in + count)
                << "re-cued elsewhere than behind the last frame kept: " << log.substr(line, 120);
            EXPECT_LT(retry, retries - 1) << log.substr(line, 120);
        }
        if (drops) std::cout << drops << " late frame(s) dropped and captured again\n";
    }
    // Every framestore frame listed equals the tape's frame (from first on) as ffmpeg decodes
    // the deck's UYVY (BT.601, limited range, to RGB) within 2 levels: the tape frames are made
    // by the deck's own generator, the framestore's read with fsvol beside the program. ffmpeg
    // converts exactly, each pixel pair with its own chroma: its default fast converter rounds
    // saturated colours up to 3 levels off.
    void ExpectFramesAreTheTapesAsFfmpegDecodesThem(const std::vector<int>& frames, int first) {
        const int width = sim::TapeFrameWidth, height = sim::TapeFrameHeight(true);
        const size_t uyvyBytes = size_t(width) * height * 2, rgbBytes = size_t(width) * height * 3;
        std::string tape(uyvyBytes * frames.size(), '\0');
        for (size_t k = 0; k < frames.size(); ++k)
            sim::TapeGenerate(first + int(k), width, height,
                              reinterpret_cast<unsigned char*>(&tape[k * uyvyBytes]));
        const std::filesystem::path in = home / "tape.uyvy", out = home / "tape.rgb";
        testsupport::WriteFile(in, tape);
        int status = 0;
        const std::string said =
            Shell("ffmpeg -v error -y -f rawvideo -pix_fmt uyvy422 -s " + std::to_string(width) +
                      "x" + std::to_string(height) + " -i " + in.string() +
                      " -sws_flags neighbor+accurate_rnd+bitexact+full_chroma_int"
                      " -f rawvideo -pix_fmt rgb24 " +
                      out.string() + " 2>&1",
                  &status);
        ASSERT_EQ(status, 0) << said;
        const std::string decoded = testsupport::ReadFile(out);
        ASSERT_EQ(decoded.size(), rgbBytes * frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            const std::string file = (home / "compared.raw").string();
            std::string fsvol = "cd " + home.path().string() + " && env";
            for (const std::string& e : env)
                fsvol += " '" + e + "'";
            const std::string read =
                Shell(fsvol + " " + (testsupport::BinDir() / "fsvol").string() + " read " +
                          (home / "framestore.vol").string() + " 0 " + std::to_string(frames[k]) +
                          " " + file + " 2>&1",
                      &status);
            ASSERT_EQ(status, 0) << read;
            const std::string got = testsupport::ReadFile(file);
            // 12-bit frames hold 16-bit words, each 257 times the 8-bit level the window held.
            const size_t sample = depth == 130 ? 1 : 2;
            ASSERT_GE(got.size(), rgbBytes * sample) << "frame " << frames[k];
            // The framestore keeps a frame bottom line first, as GL reads it.
            double worst = 0;
            for (int y = 0; y < height; ++y) {
                const auto* a = reinterpret_cast<const uint8_t*>(got.data()) +
                                size_t(height - 1 - y) * width * 3 * sample;
                const auto* b = reinterpret_cast<const uint8_t*>(decoded.data()) + k * rgbBytes +
                                size_t(y) * width * 3;
                for (int i = 0; i < width * 3; ++i) {
                    uint16_t word = a[i];
                    if (sample == 2) std::memcpy(&word, a + 2 * i, 2);
                    const double level = sample == 2 ? word / 257.0 : word;
                    worst = std::max(worst, std::fabs(level - b[i]));
                }
            }
            EXPECT_LE(worst, 2) << "clip frame " << k << " against the tape's frame " << first + k;
        }
    }
    // The live picture shows the tape's frame count: its pixel code read back from the window.
    int lastCode = -1; // the code the live picture showed at the last look
    bool ShowsTapeFrame(int count) {
        int codeX = -1, codeY = -1;
        return WaitUntil([&] {
            const Shot shot = Capture();
            const sim::TapeLuma luma = [&](int x, int y) {
                const uint8_t* p = shot->At(x, y);
                return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
            };
            if (!shot) return false;
            lastCode = sim::TapeCodeFind(luma, shot->width, shot->height, &codeX, &codeY);
            lastCodeX = codeX;
            lastCodeY = codeY;
            return lastCode == count;
        });
    }
    int lastCodeX = -1, lastCodeY = -1; // where the live picture showed it
    // Cues the deck (control socket) and waits until the page shows its position and the
    // picture the tape holds there, the frame naming code (count itself where nothing was
    // recorded).
    void CueDeck(int count, int code = -1) {
        ASSERT_EQ(deck->Control("cue " + std::to_string(count)), "ok");
        const std::string seconds = (count % 1500) / 25 < 10
                                        ? "0" + std::to_string((count % 1500) / 25)
                                        : std::to_string((count % 1500) / 25);
        EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrSeconds") == seconds; }))
            << "the page shows second " << TitleOf("VtrSeconds");
        if (code < 0) code = count;
        EXPECT_TRUE(ShowsTapeFrame(code))
            << "the tape's frame " << count << " shows frame " << lastCode << ", not " << code;
    }
    // The tape frame count named by the pixel code of the framestore frame, read with fsvol
    // beside the running program (-1 when it names none).
    int FrameCode(int frame) {
        return FramestoreTapeCode(home.path(), env, frame, depth == 130 ? 1 : 2);
    }
    // Presses the empty end of reel 0 to pick where a new clip goes, or the picture of clip.
    void PressReel(int clip) {
        const soak::DrawnList list = Listed();
        ASSERT_FALSE(list.reels.empty()) << "no reel on the page";
        const soak::DrawnReel& reel = list.reels[0];
        if (clip < 0) {
            Press(reel.x + reel.width - 150, reel.y + reel.height / 2);
            return;
        }
        for (const soak::DrawnPicture& p : list.pictures)
            if (p.reel == reel.reel && p.clip == clip) {
                Press(p.x + p.width / 2, p.y + p.height / 2);
                return;
            }
        FAIL() << "clip " << clip << " is not drawn on the reel";
    }
    // Capture to, and the empty end of the reel picked: the capture's clip goes there.
    void PickANewClipToCaptureTo() {
        PressItem("VtrInputSelect", "[Capture to]");
        PressReel(-1);
        Settle();
    }
    // The title's count of frames available is its count of frames less the frames taken.
    void ExpectTitleCountsTaken(int taken) {
        std::string title;
        EXPECT_TRUE(WaitUntil([&] {
            title = TitleOf("ProgramTitle");
            const size_t total = title.find("Frames "), available = title.find("Available ");
            return available != std::string::npos &&
                   std::atoi(title.c_str() + available + 10) ==
                       std::atoi(title.c_str() + total + 7) - taken;
        })) << title
            << " (" << taken << " frames taken)";
    }
    // The recorder's deck: a tape of 400 frames from 00:00:00:00, in a directory of the test's.
    simtest::DeckOptions RecorderDeck() const {
        simtest::DeckOptions o;
        o.options = {"--deck-tape",   (home / "recorder.tape").string(),
                     "--deck-start",  "0",
                     "--deck-length", "400"};
        return o;
    }
    // The program started on board 1 with the login-service recorder on host as its VTR (edits
    // from frame 10, 30 frames an edit), as its disk recorder and on the network transfer page.
    void StartOnBoardOne(const std::string& host) {
        testsupport::WriteFile(
            home / "cfg/default.cfg",
            testsupport::ReadFile(home / "cfg/default.cfg") +
                "\nVideo GALILEO, SERIAL1\nDdr WSD, " + host +
                ", 0, 1, 1, 100, OFF, , , , 10, 30, 0\nVtr WSD, Rec, , , , , \"" + host +
                "\"\nEthernet \"WSD\", \"" + host + "\", 100, 0\n");
        env.push_back(DrawnItemsEnv());
        program.emplace(std::vector<std::string>{"-m"}, env);
        ASSERT_TRUE(StartedUp()) << program->out() << program->err();
        ASSERT_TRUE(Drawn(270, 770, 120, 44));
    }
    // The same on recorder, at 127.0.0.1, with the VTR page opened from Main.
    void OpenVtrPageOnBoardOne(const simtest::Recorder& recorder) {
        ASSERT_TRUE(recorder.ready());
        env.push_back("ZINTH_NET_PORTS=" + recorder.ports());
        StartOnBoardOne("127.0.0.1");
        if (HasFatalFailure()) return;
        PressLogged(MainVtrX, MainVtrY, "[VTR]");
        ASSERT_TRUE(Drawn(VtrTimeX, VtrTimeY, 210, 48)) << Listed().message << "\n"
                                                        << Log() << program->out();
        Settle();
    }
    // Types value into the page's value item bound to function (checked drawn first) and waits
    // until the item shows it.
    void TypeInto(const std::string& function, const std::string& value) {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find(function);
        ASSERT_TRUE(item) << function << " is not on the page";
        ASSERT_TRUE(Drawn(item->x, item->y, item->width, item->height)) << function;
        TypeValue(item->x + item->width / 2, item->y + item->height / 2, "[" + item->title + "]",
                  value);
        EXPECT_TRUE(WaitUntil([&] {
            return std::atoi(TitleOf(function).c_str()) == std::atoi(value.c_str());
        })) << function
            << " shows " << TitleOf(function);
    }
    void PrintTheClipBack();
    void CaptureWithAFrameLostOnTheCable(const std::function<void(int code)>& lose,
                                         const std::string& why);
    // Print from, and the clip of reel 0 picked: the clip a print puts on tape.
    void PickTheClipToPrint() {
        PressItem("VtrOutputSelect", "[Print from]");
        PressReel(0);
        Settle();
    }
    // The clip printed from the deck's tape frame count on: the play-in marked there (the play
    // range then takes the clip's length, its out point at second outSeconds), Print, and the
    // page saying it has finished.
    void PrintTheClipFrom(int count, const std::string& outSeconds) {
        CueDeck(count);
        PressItem("VtrPlayInEntry", "[Mark]");
        EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrPlayOutSeconds") == outSeconds; }))
            << "play-out seconds " << TitleOf("VtrPlayOutSeconds");
        if (holdPresses)
            HoldPress("VtrOutputEdit", "[Print]");
        else
            PressItem("VtrOutputEdit", "[Print]");
        EXPECT_TRUE(WaitUntil([&] { return Listed().message == "VTR : Print finished"; }, 30))
            << Listed().message << "\n"
            << Log();
        Settle();
        // On the screen too, once the page is drawn again after the print (which left the line
        // empty).
        EXPECT_TRUE(WaitUntil([&] { return MessageLinePixels(Capture(), true) > 0; }))
            << "the message line shows no words";
    }
    // The pixels inside the page's message line as text draws them (light) or as its box is
    // filled (dark).
    int MessageLinePixels(const Shot& shot, bool light) {
        constexpr int lineX = 10, lineY = 10, lineWidth = 760, lineHeight = 44;
        const int lineTop = (screenHeight - 2) - (lineY + lineHeight - 1);
        int n = 0;
        for (int y = lineTop + 4; y < lineTop + lineHeight - 4; ++y)
            for (int x = left + lineX + 4; x < left + lineX + lineWidth - 4; ++x) {
                const uint8_t* p = shot->At(x, y);
                const int level = (p[0] + p[1] + p[2]) / 3;
                n += light ? level > 160 : level < 40;
            }
        return n;
    }
    // Presses the item bound to function (checked drawn first) and holds the button down, as a
    // slow hand does, until the press is logged and the program has read the pen many times
    // since; then lets it go. A press missed by a busy program is tried again once it is idle.
    void HoldPress(const std::string& function, const std::string& logged) {
        const soak::DrawnList list = Listed();
        const soak::DrawnItem* item = list.Find(function);
        ASSERT_TRUE(item) << function << " is not on the page";
        ASSERT_TRUE(Drawn(item->x, item->y, item->width, item->height)) << function;
        const std::string at = " mousemove " + std::to_string(item->x + item->width / 2) + " " +
                               std::to_string(screenHeight - 1 - (item->y + item->height / 2));
        const size_t before = Count(logged);
        for (int attempt = 0; attempt < 4 && Count(logged) <= before; ++attempt) {
            if (attempt > 0) WaitForIdle(home.path(), 30);
            Settle();
            Xdotool(at + " mousedown 1");
            if (!WaitForCount(logged, 5, before + 1)) Xdotool(" mouseup 1");
        }
        ASSERT_GT(Count(logged), before) << logged << " not logged:\n" << Log();
        const long reads = session.PointerReads();
        WaitUntil([&] { return reads < 0 || session.PointerReads() >= reads + 10 * kSeenReads; });
        Xdotool(" mouseup 1");
    }
    std::optional<sim::CableInjector> injector; // set before the page opens: on the deck's output
    bool holdPresses = false;                   // Capture and Print pressed with HoldPress
    Shot beforeCapture;                         // the screen as the capture from tape was pressed
    int board = 0;                              // the video board the deck is cabled to: 0 or 2
    platform::FrameClock clock;
    bool stepped = true; // the clock moved by the program's waits, else real time
    std::optional<simtest::Deck> deck;
    std::optional<ZinthProcess> program;
    bool proxies = true; // the framestore made at the first start has proxies
    int depth = 130;     // its frames' depth code (134: 12-bit frames)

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
    std::vector<std::string> names;
    Pick("VtrName", "VTR : DeckA", &names);
    EXPECT_EQ(names, (std::vector<std::string>{"VTR : DeckA", "No VTR selected"}));

    // The engineering page behind the VTR page, and back.
    ASSERT_TRUE(Drawn(1110, 375, 160, 40));
    PressLogged(1190, 395, "[Engineering]");
    ASSERT_TRUE(Drawn(10, 880, 200, 40)) << "the field dominance choice";
    ASSERT_TRUE(Drawn(10, 820, 200, 40)) << "the input format";
    PressLogged(1210, 32, "[Return]");
    EXPECT_TRUE(Drawn(VtrTimeX, VtrTimeY, 210, 48));
}

// Every choice list opens where the page places it, its entries fit their rows, and a pick acts:
// the timecode type reaches the deck's time sense, the protocol unhooks and hooks the deck again.
TEST_F(VtrOnScreen, TheChoiceListsShowTheModesAndSetTheTimecodeAndTheProtocol) {
    OpenVtrPage();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecStartOn") == "Rec start : In point"; }))
        << TitleOf("VtrRecStartOn");
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrPlayStopOn") == "Play stop : Frames"; }))
        << TitleOf("VtrPlayStopOn");
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrTimeCodeType") == "Timecode : LTC"; }))
        << TitleOf("VtrTimeCodeType");
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrProtocol") == "Protocol : SONY"; }))
        << TitleOf("VtrProtocol");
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
}

// The stop modes: one not offered is refused when the capture starts, and the fixed-length one
// keeps record-out at record-in plus the frame count. The items are looked up in a list kept
// while they are used: an item found in a list read for the one look points into nothing.
TEST_F(VtrOnScreen, TheStopModesAreRefusedOrKeepTheLength) {
    OpenVtrPage();
    if (HasFatalFailure()) return;
    // Stop mode 2 is not offered: the capture refuses it before the deck moves.
    Pick("VtrRecStopOn", "Rec stop : Not offered");
    const soak::DrawnList list = Listed();
    const soak::DrawnItem* capture = list.Find("VtrInputEdit");
    ASSERT_TRUE(capture);
    ASSERT_TRUE(Drawn(capture->x, capture->y, capture->width, capture->height));
    PressLogged(capture->x + 40, capture->y + 20, "[Capture]");
    EXPECT_TRUE(MessageShown("VTR : This start and stop mode combination is not offered"));
    EXPECT_EQ(deck->received().find(simtest::Wire("20 01 21")), std::string::npos)
        << "the deck was played for a refused capture";

    // Fixed length: record-out follows record-in plus the frame count (the frames typed in).
    Pick("VtrRecStopOn", "Rec stop : Frames");
    const soak::DrawnList now = Listed();
    const soak::DrawnItem* frames = now.Find("VtrRecStopAfterFrames");
    ASSERT_TRUE(frames);
    ASSERT_TRUE(Drawn(frames->x, frames->y, frames->width, frames->height));
    TypeValue(frames->x + 100, frames->y + 20, "[Rec frames", "100");
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecOutSeconds") == "04"; }))
        << "record-out seconds " << TitleOf("VtrRecOutSeconds");
}

// A timecode field shows the digits as they are typed, before Return; a record-in typed past
// the record-out takes the record-out with it; the prompt of Capture to goes once the pick is
// made and does not follow to other pages.
TEST_F(VtrOnScreen, TimecodeFieldsEchoTypingAndAPickLeavesNoPrompt) {
    OpenVtrPage();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil([&] { return Listed().Find("VtrRecInEntry") != nullptr; }));
    TypeInto("VtrRecOutSeconds", "11");
    const soak::DrawnList list = Listed();
    const soak::DrawnItem* in = list.Find("VtrRecInSeconds");
    ASSERT_TRUE(in);
    ASSERT_TRUE(Drawn(in->x, in->y, in->width, in->height));
    const std::string field = std::to_string(in->width - 8) + "x" + std::to_string(in->height - 8) +
                              "+" + std::to_string(in->x + 4) + "+" +
                              std::to_string((screenHeight - 2) - (in->y + in->height - 1) + 4);
    PressLogged(in->x + in->width / 2, in->y + in->height / 2, "[" + in->title + "]");
    Settle();
    const Shot opened = Capture();
    Xdotool(" type --delay 4 2");
    EXPECT_TRUE(WaitUntil([&] { return Differ(opened, Capture(), field); }))
        << "the digit typed is not shown before Return";
    Xdotool(" type --delay 4 0");
    Xdotool(" key Return");
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecInSeconds") == "20"; }))
        << TitleOf("VtrRecInSeconds");
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecOutSeconds") == "20"; }))
        << "record-out seconds " << TitleOf("VtrRecOutSeconds");

    PressItem("VtrInputSelect", "[Capture to]");
    EXPECT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    PressReel(-1);
    // The prompt goes once the page has taken the deck again after the pick (which waits on the
    // deck, not the processor).
    EXPECT_TRUE(
        WaitUntil([&] { return Listed().message != "REELS : Pick the destination on a reel"; }));
    Settle();
    PressLogged(1210, 32, "[Return]");
    Settle();
    EXPECT_NE(Listed().message, "REELS : Pick the destination on a reel") << "on " << Listed().page;
}

// The message line after a pick on the page: the prompt goes without a blank message in its
// place (no empty box is drawn), and the deck's state said by a button pressed during the pick
// stays (it was drawn over by a blank message, the deck having been given back meanwhile).
TEST_F(VtrOnScreen, APickLeavesNoBlankMessageAndKeepsTheDecksState) {
    OpenVtrPage();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ShowsTapeFrame(250));
    // The message line as the page places it, in the capture's rows.
    constexpr int lineX = 10, lineY = 10, lineWidth = 760, lineHeight = 44;
    const int lineTop = (screenHeight - 2) - (lineY + lineHeight - 1);
    const std::string line = std::to_string(lineWidth) + "x" + std::to_string(lineHeight) + "+" +
                             std::to_string(lineX) + "+" + std::to_string(lineTop);
    auto count = [&](const Shot& shot, bool light) { return MessageLinePixels(shot, light); };

    // A pick with nothing said meanwhile: the line is empty afterwards, drawn as no box at all.
    PressItem("VtrInputSelect", "[Capture to]");
    EXPECT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    PressReel(-1);
    EXPECT_TRUE(WaitUntil([&] { return Count("[]\tReel") == 1; })) << Log();
    EXPECT_TRUE(WaitUntil([&] { return Listed().message.empty(); }))
        << "the message line shows \"" << Listed().message << "\"";
    Settle();
    Shot after = Capture();
    EXPECT_EQ(count(after, false), 0)
        << "a message box is drawn with " << count(after, true) << " light pixels in it";

    // The deck under local control: its light lit.
    const Shot unlit = Capture();
    ASSERT_EQ(deck->Control("local 1"), "ok");
    ASSERT_TRUE(WaitUntil([&] {
        return std::abs(Mean(Capture(), 15, 225, 100, 30) - Mean(unlit, 15, 225, 100, 30)) > 10;
    })) << "the Local light is not lit";
    // Play pressed while the pick waits is refused with the deck's state, which the line keeps
    // after the pick, the deck given back meanwhile (so taking the deck again says nothing).
    PressItem("VtrInputSelect", "[Capture to]");
    EXPECT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    PressLogged(VtrPlayX, VtrPlayY, "[Play]");
    const std::string local = "VTR : The deck is under local control";
    ASSERT_TRUE(MessageShown(local));
    const Shot told = Capture();
    EXPECT_GT(count(told, true), 0) << "the deck's state is not drawn";
    ASSERT_EQ(deck->Control("local 0"), "ok");
    PressReel(-1);
    EXPECT_TRUE(WaitUntil([&] { return Count("[]\tReel") == 2; })) << Log();
    Settle();
    EXPECT_EQ(Listed().message, local);
    after = Capture();
    EXPECT_FALSE(Differ(told, after, line))
        << "the line no longer shows the deck's state (" << count(after, true) << " light pixels)";
}

// Play result and Play front give the deck back and open the player; its Return comes back to
// the page with the deck taken again, following the tape (they opened no page, so the deck
// stayed given back: the timecode and the picture stood still until the page was left).
TEST_F(VtrOnScreen, PlayResultAndPlayFrontOpenThePlayerAndTakeTheDeckAgain) {
    OpenVtrPage();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ShowsTapeFrame(250));
    int count = 250;
    for (const auto& button :
         {std::pair<std::string, std::string>{"VtrPlayResult", "[Play result]"},
          {"VtrPlayFront", "[Play front]"}}) {
        const std::string function = button.first, title = button.second;
        SCOPED_TRACE(function);
        ASSERT_TRUE(WaitUntil([&] { return Listed().Find(function) != nullptr; }));
        PressItem(function, title);
        EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Play"; })) << "on " << Listed().page;
        ASSERT_TRUE(WaitUntil([&] { return Listed().Find("EndPlay") != nullptr; }));
        PressItem("EndPlay", "[Return]");
        EXPECT_TRUE(WaitUntil([&] { return Listed().page == "Vtr"; })) << "on " << Listed().page;
        Settle();
        count += 75;
        CueDeck(count);
    }
}

// A capture from the deck's tape through board 0's live picture on the stepped clock: the
// clip's frames are the tape's, each once and in order, none late.
TEST_F(VtrOnScreen, ACaptureFromTapeHoldsEachFrameOnceInOrder) {
    CaptureTheTapesTenthSecond();
}

// On a screen wider than the page (the page centred, the live picture away from the title
// line): the capture holds the tape's frames, and the title line counts the frames it took (it
// kept the count from before the capture until the page was drawn again).
class VtrWideOnScreen : public VtrOnScreen {
protected:
    VtrWideOnScreen() : VtrOnScreen("1920x1200") { left = 320; }
};

TEST_F(VtrWideOnScreen, ACaptureHoldsEachFrameOnceInOrderAndTheTitleCountsThem) {
    CaptureTheTapesTenthSecond();
    if (HasFatalFailure()) return;
    // The counts on the screen, not only in the list of what was drawn (the line was drawn again
    // where nothing showed it).
    const soak::DrawnList list = Listed();
    const soak::DrawnItem* title = list.Find("ProgramTitle");
    ASSERT_TRUE(title);
    const std::string area =
        std::to_string(title->width - 8) + "x" + std::to_string(title->height - 8) + "+" +
        std::to_string(title->x + 4) + "+" +
        std::to_string((screenHeight - 2) - (title->y + title->height - 1) + 4);
    EXPECT_TRUE(WaitUntil([&] { return Differ(beforeCapture, Capture(), area); }))
        << "the title line still shows the count before the capture";
}

// Capture pressed with the deck parked at the in point and the press held on (as a press a
// little longer than a click is, there the deck is cued within it): the capture waits for the
// press to be let go, and the press does not stop it. The message line says the capture finished,
// the clip on the reel holds the tape's frames in order, and the page is whole.
TEST_F(VtrOnScreen, AHeldCapturePressWithTheDeckAtTheInPointCaptures) {
    constexpr int kFrames = 25;
    MarkTheTenthSecond(kFrames);
    if (HasFatalFailure()) return;
    // Parked at the in point: the preroll's cue is a few frames' winding.
    CueDeck(250);
    const size_t logged = Log().size();
    ASSERT_TRUE(HoldCaptureDown());
    // Held as a slow hand holds it: until the program has read the pen many times since the
    // press (the capture waits for it to be let go), the deck rolls into the capture, or the
    // capture has ended with a word in the log.
    const long reads = session.PointerReads();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return reads < 0 || session.PointerReads() >= reads + 10 * kSeenReads ||
                   deck->Position() >= 250 + 5 || Log().find("VTR : ", logged) != std::string::npos;
        },
        30))
        << Log();
    Xdotool(" mouseup 1");
    const std::optional<soak::DrawnClip> clip = WaitForClip(kFrames);
    ASSERT_TRUE(clip.has_value()) << "no clip of " << kFrames << " frames\n" << Log();
    EXPECT_TRUE(MessageShown("VTR : Capture finished")) << Log();
    EXPECT_EQ(Log().find("aborted"), std::string::npos) << Log();
    std::vector<int> codes, wanted;
    for (int k = 0; k < kFrames; ++k) {
        codes.push_back(FrameCode(clip->frameNumbers[size_t(k)]));
        wanted.push_back(250 + k);
    }
    EXPECT_EQ(codes, wanted);
    Settle();
    const soak::DrawnList page = Listed();
    const soak::DrawnItem* capture = page.Find("VtrInputEdit");
    ASSERT_TRUE(capture);
    EXPECT_TRUE(Drawn(capture->x, capture->y, capture->width, capture->height))
        << "the Capture button is not drawn after the capture";
}

// The same on the real-time clock, where the machine's load may make a frame late: the frames
// are still the tape's, each once and in order, every late one captured again.
TEST_F(VtrOnScreen, ACaptureOnTheRealTimeClockHoldsEachFrameOnceInOrder) {
    stepped = false;
    CaptureTheTapesTenthSecond();
}

// The same capture onto a partition of 12-bit frames: the window's levels read back as 16-bit
// words, each frame the tape's as ffmpeg decodes it.
TEST_F(VtrOnScreen, ACaptureOntoTwelveBitFramesHoldsEachFrameOnceInOrder) {
    depth = 134;
    CaptureTheTapesTenthSecond();
}

// The captured clip printed back onto the tape: the tape then shows the clip from the play-in
// point while the frames around it are untouched. The partition has no proxies, so the print
// draws whole frames, whose codes the tape then holds.
// The clip captured printed from the deck's 00:00:20:00 and the tape looked at there.
void VtrOnScreen::PrintTheClipBack() {
    // The play range takes the clip's length.
    PickTheClipToPrint();
    PrintTheClipFrom(500, "21");
    // The page is whole again after the print's swaps.
    EXPECT_TRUE(Drawn(1110, 520, 160, 40)) << "the Capture button is not drawn after the print";
    // The tape, through board 0's live picture: every frame of the clip from the play-in point
    // on, each once and in order, the two frames on either side as they were.
    for (int at = 498; at < 527; ++at)
        CueDeck(at, at >= 500 && at < 525 ? at - 250 : at);
}

TEST_F(VtrOnScreen, APrintPutsTheCapturedClipBackOnTheTape) {
    proxies = false;
    CaptureTheTapesTenthSecond();
    if (HasFatalFailure()) return;
    PrintTheClipBack();
}

// Capture and Print held down a while, as a slow click is: each waits for the press to be let
// go rather than taking it for the pen that stops it, and does its whole work.
TEST_F(VtrOnScreen, ACaptureAndAPrintPressedSlowlyRunWhenLetGo) {
    proxies = false;
    holdPresses = true;
    CaptureTheTapesTenthSecond();
    if (HasFatalFailure()) return;
    PrintTheClipBack();
    EXPECT_EQ(Log().find("aborted"), std::string::npos) << Log();
}

// Prints from a partition with proxies, where playback shows the proxies: the tape gets the
// clip at full size all the same, its code where the deck's own frames have theirs, every frame
// once and in order from the play-in point, the frames on either side untouched, in a first
// print and in a second one.
TEST_F(VtrOnScreen, APrintFromAPartitionWithProxiesPutsWholeFramesOnTheTape) {
    CaptureTheTapesTenthSecond();
    if (HasFatalFailure()) return;
    PickTheClipToPrint();
    // Each tape frame from first to last, read through board 0's live picture: code(at) names
    // it, at the place an untouched frame's code sits.
    auto expectTape = [&](int first, int last, const std::function<int(int)>& code) {
        CueDeck(first - 1);
        const int x = lastCodeX, y = lastCodeY;
        for (int at = first; at <= last; ++at) {
            CueDeck(at, code(at));
            EXPECT_EQ(lastCodeX, x) << "tape frame " << at << " is not the whole picture";
            EXPECT_EQ(lastCodeY, y) << "tape frame " << at << " is not the whole picture";
        }
    };

    // The whole clip from 00:00:20:00.
    PrintTheClipFrom(500, "21");
    expectTape(499, 526, [](int at) { return at >= 500 && at < 525 ? at - 250 : at; });

    // Again from 00:00:40:00, the deck's edit then starting from still elsewhere on the tape.
    PrintTheClipFrom(1000, "41");
    expectTape(999, 1026, [](int at) { return at >= 1000 && at < 1025 ? at - 750 : at; });
}

// On board 2, with the delays the demonstration names the deck with: a capture holds the tape's
// frames from the in point, and the clip printed back from 00:00:20:00 is on the tape from
// there, its first frame not lost, its last not doubled, the frames on either side untouched.
// The screen's message line says so after each, as board 0's does.
TEST_F(VtrOnScreen, OnBoardTwoACaptureAndItsPrintBackAreFrameExact) {
    board = 2;
    stepped = false;
    CaptureTheTapesTenthSecond();
    if (HasFatalFailure()) return;
    ExpectMessageLine("app", "vtr_capture_finished_line.png", left);
    // Each frame was checked against its place by the timecode the board came with it.
    EXPECT_NE(Log().find("25 of 25 frames came with their tape timecode, each at its place"),
              std::string::npos)
        << Log();
    PickTheClipToPrint();
    PrintTheClipFrom(500, "21");
    ExpectMessageLine("app", "vtr_print_finished_line.png", left);
    for (int at = 499; at <= 525; ++at)
        CueDeck(at, at >= 500 && at < 525 ? at - 250 : at);
}

// On board 2, a frame of the tape lost on the cable, which the board cannot tell from a good
// one (only the timecode it came with does): the frame before it doubled in its place, or the
// frame withheld, the next coming in its place. The capture ends at that frame in its numbered
// error, the frames before it kept in the clip in order, never "Capture finished" over a clip
// with a frame twice or one missing.
void VtrOnScreen::CaptureWithAFrameLostOnTheCable(const std::function<void(int code)>& lose,
                                                  const std::string& why) {
    board = 2;
    stepped = false;
    injector.emplace();
    constexpr int kFrames = 25, kLost = 260; // the capture's eleventh frame
    MarkTheTenthSecond(kFrames);
    if (HasFatalFailure()) return;
    lose(VtrTimeCodeLabel(0, 0, 10, 10));
    PressItem("VtrInputEdit", "[Capture]");
    const std::string said =
        "VTR : Capture frame 11 is tape frame " +
        std::string(why == "the input stalled" ? "00:00:10:09" : "00:00:10:11") +
        ", not 00:00:10:10 (" + why + "): 10 frames kept";
    EXPECT_TRUE(WaitUntil([&] { return Listed().message == said; }, 60)) << Listed().message << "\n"
                                                                         << Log();
    // On the screen too, once the board's live window is back over the video area.
    ExpectMessageLine("app",
                      why == "the input stalled" ? "vtr_capture_stalled_line.png"
                                                 : "vtr_capture_elsewhere_line.png",
                      left);
    const std::optional<soak::DrawnClip> clip = WaitForClip(kLost - 250);
    ASSERT_TRUE(clip.has_value()) << "no clip of the frames before the one lost\n" << Log();
    std::vector<int> codes, wanted;
    for (const int frame : clip->frameNumbers)
        codes.push_back(FrameCode(frame));
    for (int k = 250; k < kLost; ++k)
        wanted.push_back(k);
    EXPECT_EQ(codes, wanted) << "the clip's frames name these tape frames";
    ExpectTitleCountsTaken(kLost - 250);
    EXPECT_EQ(Log().find("Capture finished"), std::string::npos) << Log();
}

TEST_F(VtrOnScreen, OnBoardTwoAFrameDoubledOnTheCableEndsTheCaptureWithTheFramesBeforeIt) {
    CaptureWithAFrameLostOnTheCable([&](int code) { injector->DoubleBefore(code); },
                                    "the input stalled");
    EXPECT_EQ(injector->Doubled(), 1);
}

TEST_F(VtrOnScreen, OnBoardTwoAFrameDroppedOnTheCableEndsTheCaptureWithTheFramesBeforeIt) {
    CaptureWithAFrameLostOnTheCable([&](int code) { injector->StallAt(code, 1); },
                                    "the deck is elsewhere");
    EXPECT_EQ(injector->Withheld(), 1);
}

// On board 2, a clip of 30 frames printed to tape and captured back from there: the capture's
// every frame is the clip's, whole (its code where the first capture's frames have theirs),
// once and in order, each checked against the tape's timecode the board came with it.
TEST_F(VtrOnScreen, OnBoardTwoAThirtyFramePrintCapturedBackIsWholeAndInOrder) {
    board = 2;
    stepped = false;
    constexpr int kFrames = 30;
    MarkTheTenthSecond(kFrames);
    if (HasFatalFailure()) return;
    PressItem("VtrInputEdit", "[Capture]");
    const std::optional<soak::DrawnClip> first = WaitForClip(kFrames, 60);
    ASSERT_TRUE(first.has_value()) << Log();
    EXPECT_TRUE(WaitUntil([&] { return Listed().message == "VTR : Capture finished"; }, 30))
        << Listed().message;
    Settle();
    int row = -1;
    ASSERT_EQ(FramestoreTapeCode(home.path(), env, first->frameNumbers[0], 1, &row), 250);
    PickTheClipToPrint();
    PrintTheClipFrom(500, "21");
    if (HasFatalFailure()) return;

    // Back from the tape: 00:00:20:00 to 00:00:21:05, the clip's frames there.
    CueDeck(500, 250);
    PressItem("VtrRecInEntry", "[Mark]");
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecInSeconds") == "20"; }));
    CueDeck(500 + kFrames, 500 + kFrames);
    PressItem("VtrRecOutEntry", "[Mark]");
    EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecOutSeconds") == "21"; }));
    PickANewClipToCaptureTo();
    PressItem("VtrInputEdit", "[Capture]");
    std::optional<soak::DrawnClip> back;
    ASSERT_TRUE(WaitUntil(
        [&] {
            soak::DrawnList list;
            soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
            const soak::DrawnClip* c = list.ClipAt(0, 1);
            if (c && c->frames == kFrames && int(c->frameNumbers.size()) == kFrames) back = *c;
            return back.has_value();
        },
        60))
        << "no clip captured back\n"
        << Log();
    EXPECT_TRUE(WaitUntil([&] { return Listed().message == "VTR : Capture finished"; }, 30))
        << Listed().message;
    std::vector<int> codes, wanted, rows;
    for (const int frame : back->frameNumbers) {
        int at = -1;
        codes.push_back(FramestoreTapeCode(home.path(), env, frame, 1, &at));
        rows.push_back(at);
    }
    for (int k = 0; k < kFrames; ++k)
        wanted.push_back(250 + k);
    EXPECT_EQ(codes, wanted) << "the frames captured back name these tape frames\n" << Log();
    EXPECT_EQ(rows, std::vector<int>(kFrames, row)) << "a frame captured back is not whole";
    const std::string log = Log();
    size_t checked = 0;
    for (size_t at = log.find("30 of 30 frames came with their tape timecode");
         at != std::string::npos;
         at = log.find("30 of 30 frames came with their tape timecode", at + 1))
        ++checked;
    EXPECT_EQ(checked, 2u) << log;
}

// Captures in a row on board 2, a print between the first and the second: every clip's frames
// are the tape's and stand upright in the framestore (the code near the picture's top, which is
// high up the rows of a frame kept bottom line first), as the reels show them; each clip
// exported as a TIFF sequence from the Images page reads back upright, frame for frame the
// clip's.
TEST_F(VtrOnScreen, OnBoardTwoCapturesInARowStandUpright) {
    board = 2;
    stepped = false;
    CaptureTheTapesTenthSecond();
    if (HasFatalFailure()) return;
    PickTheClipToPrint();
    PrintTheClipFrom(500, "21");
    constexpr int kFrames = 25;
    for (int index = 1; index <= 2; ++index) {
        PickANewClipToCaptureTo();
        PressItem("VtrInputEdit", "[Capture]");
        std::optional<soak::DrawnClip> clip;
        ASSERT_TRUE(WaitUntil(
            [&] {
                soak::DrawnList list;
                soak::ParseDrawnList(testsupport::ReadFile(home / "drawn"), &list);
                const soak::DrawnClip* c = list.ClipAt(0, index);
                if (c && c->frames == kFrames && int(c->frameNumbers.size()) == kFrames) clip = *c;
                return clip.has_value();
            },
            60))
            << "no clip " << index << "\n"
            << Log();
        EXPECT_TRUE(WaitUntil([&] { return Listed().message == "VTR : Capture finished"; }, 30))
            << Listed().message;
        Settle();
    }
    const soak::DrawnList list = Listed();
    for (int index = 0; index <= 2; ++index) {
        const soak::DrawnClip* clip = list.ClipAt(0, index);
        ASSERT_TRUE(clip) << index;
        for (int k = 0; k < clip->frames; ++k) {
            int row = -1;
            const int code =
                FramestoreTapeCode(home.path(), env, clip->frameNumbers[size_t(k)], 1, &row);
            // Each tape frame once and in order (where a pass starts is the frame-exact test's).
            const int first = FramestoreTapeCode(home.path(), env, clip->frameNumbers[0], 1);
            EXPECT_EQ(code, first + k) << "clip " << index << " frame " << k;
            EXPECT_GT(row, sim::TapeFrameHeight(true) / 2)
                << "clip " << index << " (" << clip->name << ") frame " << k << " upside down";
        }
    }

    // Each clip exported from the Images page as a TIFF sequence: every file, read as any
    // reader does (its orientation tag followed, top line first), shows the tape's frame with
    // its code at the top.
    PressLogged(1210, 32, "[Return]");
    PressLogged(200, 792, "[Images]");
    PressLogged(1080, 738, "[TIFF]");
    PressLogged(320, 466, "[Clip]");
    testsupport::TempDir outside;
    for (int index : {2, 1, 0}) {
        const size_t exported = Count(" exported");
        const size_t asked = Count("[Export]");
        // Export asks for the clip first, and is logged with the pick.
        for (int attempt = 0; attempt < 3; ++attempt) {
            Press(320, 792);
            if (WaitUntil([&] { return Listed().message.find("Pick") != std::string::npos; }, 5))
                break;
        }
        ASSERT_NE(Listed().message.find("Pick"), std::string::npos) << Listed().message;
        const soak::DrawnList shown = Listed();
        const soak::DrawnPicture* picture = nullptr;
        for (const soak::DrawnPicture& p : shown.pictures)
            if (p.reel == 0 && p.clip == index && !picture) picture = &p;
        if (!picture && index == 0) break; // the reel shows the later two
        ASSERT_TRUE(picture) << "clip " << index << " is not drawn on the Images page\n"
                             << testsupport::ReadFile(home / "drawn");
        for (int attempt = 0; attempt < 3 && Count("[Export]") <= asked; ++attempt) {
            WaitForIdle(home.path(), 30);
            Press(picture->x + picture->width / 2, picture->y + picture->height / 2);
            WaitForCount("[Export]", 5, asked + 1);
        }
        ASSERT_TRUE(WaitForCount("[Export]", 1, asked + 1))
            << "message: " << shown.message << " / " << Listed().message << " on " << Listed().page
            << "\n"
            << Log();
        TypeName((outside / ("clip" + std::to_string(index))).string());
        ASSERT_TRUE(WaitForCount(" exported", 30, exported + 1)) << Log();
        for (int k = 0; k < kFrames; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "clip%d.%04d.tif", index, k + 1);
            const std::filesystem::path file = outside / name, raw = outside / "read.rgb";
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            int status = 0;
            const std::string said =
                Shell("/usr/bin/convert " + file.string() +
                          " -auto-orient -depth 8 rgb:" + raw.string() + " 2>&1",
                      &status);
            ASSERT_EQ(status, 0) << said;
            const std::string pixels = testsupport::ReadFile(raw);
            const int width = sim::TapeFrameWidth, height = sim::TapeFrameHeight(true);
            ASSERT_EQ(pixels.size(), size_t(width) * height * 3) << file;
            const sim::TapeLuma luma = [&](int x, int y) {
                const auto* p =
                    reinterpret_cast<const uint8_t*>(pixels.data()) + (size_t(y) * width + x) * 3;
                return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
            };
            int x = -1, y = -1;
            EXPECT_EQ(sim::TapeCodeFind(luma, width, height, &x, &y),
                      FrameCode(list.ClipAt(0, index)->frameNumbers[size_t(k)]))
                << file;
            EXPECT_LT(y, height / 2) << file << " is upside down";
        }
    }
}

// On board 1 the page captures through the login-service recorder driven as a VTR: the tape
// from the record-in to the record-out point is recorded onto the recorder's disk one edit
// area (30 frames) at a time and each chunk read into the clip over the network; the clip's
// frames, read back with fsvol, are the tape's from the in point, each once and in order.
TEST_F(VtrOnScreen, OnBoardOneACaptureGoesThroughTheRecordersEditArea) {
    simtest::Recorder recorder("wsd", 100, 0, {}, RecorderDeck());
    OpenVtrPageOnBoardOne(recorder);
    if (HasFatalFailure()) return;
    // Record-in 00:00:04:00, record-out 00:00:06:10: 60 frames, two edit areas.
    TypeInto("VtrRecOutSeconds", "6");
    TypeInto("VtrRecOutFrames", "10");
    TypeInto("VtrRecInSeconds", "4");
    if (HasFatalFailure()) return;
    PickANewClipToCaptureTo();
    const size_t mark = recorder.log().size();
    PressItem("VtrInputEdit", "[Capture]");
    const std::optional<soak::DrawnClip> clip = WaitForClip(60);
    ASSERT_TRUE(clip.has_value()) << "no clip of 60 frames on the reel\n"
                                  << Log() << program->out();
    Settle();
    std::vector<int> codes, wanted;
    for (const int frame : clip->frameNumbers)
        codes.push_back(FrameCode(frame));
    for (int k = 0; k < 60; ++k)
        wanted.push_back(100 + k);
    EXPECT_EQ(codes, wanted) << "the clip's frames name these tape frames";
    EXPECT_EQ(clip->name, "VTR_Capture");
    // The message line ends the job, not on the last transfer's progress text.
    EXPECT_TRUE(MessageShown("VTR : Capture finished: 60 frames through the disk recorder "
                             "127.0.0.1"));
    ExpectTitleCountsTaken(60);
    // The recorder's edits: one frame at the in point, the edit area, one frame, the rest.
    const std::string log = recorder.log().substr(mark);
    std::vector<std::string> edits;
    for (size_t at = 0; (at = log.find("< edit 00:", at)) != std::string::npos; ++at)
        edits.push_back(log.substr(at + 2, log.find("780", at) + 3 - at - 2));
    EXPECT_EQ(edits, (std::vector<std::string>{
                         "edit 00:00:04:00 10 1 780", "edit 00:00:04:00 10 30 780",
                         "edit 00:00:05:05 10 1 780", "edit 00:00:05:05 10 30 780"}));

    // Printed back from 00:00:10:00: the play range shows the clip's length (the print's stop
    // mode keeps the frame count, and the duration stayed at nothing), and the recorder's tape
    // then holds the clip's frames there, each once and in order.
    PressItem("VtrOutputSelect", "[Print from]");
    PressReel(0);
    Settle();
    TypeInto("VtrPlayInSeconds", "10");
    if (HasFatalFailure()) return;
    EXPECT_EQ(TitleOf("VtrPlayOutSeconds") + ":" + TitleOf("VtrPlayOutFrames"), "12:10");
    EXPECT_EQ(TitleOf("VtrPlayDurSeconds") + ":" + TitleOf("VtrPlayDurFrames"), "02:10");
    PressItem("VtrOutputEdit", "[Print]");
    EXPECT_TRUE(MessageShown("VTR : Print finished: 60 frames through the disk recorder "
                             "127.0.0.1"))
        << Log();
    const std::string tape = testsupport::ReadFile(home / "recorder.tape");
    constexpr size_t kFrameBytes = 720 * 576 * 2;
    std::vector<int> laid;
    for (size_t count = 250; count < 310 && (count + 1) * kFrameBytes <= tape.size(); ++count) {
        const auto* uyvy = reinterpret_cast<const uint8_t*>(tape.data() + count * kFrameBytes);
        laid.push_back(
            sim::TapeCodeFind([&](int x, int y) { return uyvy[(size_t(y) * 720 + x) * 2 + 1]; },
                              720, 576, nullptr, nullptr));
    }
    EXPECT_EQ(laid, wanted) << "the tape from 00:00:10:00";
}

// The recorder driven as a VTR reads no status back: the page opens with Local unlit and without
// the local-control message, and its transport buttons reach the recorder's deck (they were all
// refused as under local control, the light lit for good).
TEST_F(VtrOnScreen, OnBoardOneTheRecordersTransportIsNotHeldAsLocal) {
    simtest::Recorder recorder("wsd", 100, 0, {}, RecorderDeck());
    OpenVtrPageOnBoardOne(recorder);
    if (HasFatalFailure()) return;
    const std::string local = "VTR : The deck is under local control";
    EXPECT_NE(Listed().message, local);
    const soak::DrawnList list = Listed();
    const soak::DrawnItem* lit = list.Find("VtrLocal");
    const soak::DrawnItem* unlit = list.Find("VtrNoCassette");
    ASSERT_TRUE(lit && unlit);
    const Shot shot = Capture();
    ASSERT_TRUE(shot);
    EXPECT_LT(Mean(shot, lit->x + 5, lit->y + 5, lit->width - 10, lit->height - 10),
              Mean(shot, unlit->x + 5, unlit->y + 5, unlit->width - 10, unlit->height - 10) + 20)
        << "Local is lit";
    const struct {
        const char* function;
        const char* logged;
        const char* line;
    } buttons[] = {{"VtrPlay", "[Play]", "< edit play"},
                   {"VtrRewind", "[Rewind]", "< edit rewind"},
                   {"VtrStop", "[Still]", "< edit stop"}};
    for (const auto& b : buttons) {
        const size_t mark = recorder.log().size();
        PressItem(b.function, b.logged);
        EXPECT_NE(recorder.LogWhen(b.line).find(b.line, mark), std::string::npos)
            << b.function << " did not reach the recorder\n"
            << Log();
        Settle();
        EXPECT_NE(Listed().message, local) << b.function;
    }
}

// Through the recorder a capture records the range between the points: with the start mode
// "pen" the page's Capture is refused with the modes' error before anything is asked of the
// recorder or a clip is made (it captured the range at once, the pen never waited for).
TEST_F(VtrOnScreen, OnBoardOneAPenStartIsRefused) {
    simtest::Recorder recorder("wsd", 100, 0, {}, RecorderDeck());
    OpenVtrPageOnBoardOne(recorder);
    if (HasFatalFailure()) return;
    TypeInto("VtrRecOutSeconds", "2");
    Pick("VtrRecStartOn", "Rec start : Pen");
    if (HasFatalFailure()) return;
    PickANewClipToCaptureTo();
    const size_t mark = recorder.log().size();
    PressItem("VtrInputEdit", "[Capture]");
    EXPECT_TRUE(MessageShown("VTR : This start and stop mode combination is not offered")) << Log();
    Settle();
    EXPECT_FALSE(Listed().ClipAt(0, 0)) << "a clip was made";
    EXPECT_EQ(recorder.log().find("< edit", mark), std::string::npos) << "the recorder was asked";
}

// A recorder whose host does not resolve, as the VTR on board 1: Main -> VTR is refused with the
// host error alone (the page's start logs in to the recorder) and Main stays; the next press says
// the same.
TEST_F(VtrOnScreen, OnBoardOneARecorderWhoseHostDoesNotResolveIsRefusedWithTheHostError) {
    const std::string host = "no-such-recorder.invalid";
    StartOnBoardOne(host);
    if (HasFatalFailure()) return;
    const std::string said = "NETWORK : Host " + host + " not found";
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        PressLogged(MainVtrX, MainVtrY, "[VTR]");
        EXPECT_TRUE(WaitUntil([&] { return Listed().message == said; })) << Listed().message;
        EXPECT_TRUE(MessageShown(said)) << Log();
        Settle();
        EXPECT_TRUE(Drawn(270, 770, 120, 44)) << "Main is not drawn";
        EXPECT_FALSE(Listed().Find("VtrInputEdit")) << "the VTR page opened";
    }
    ExpectPage("app", "vtrnohost.png");
}

// The captures the pen starts, against the deck rolling through board 0's live picture on a
// stepped frame clock: each
// clip's frames are the tape's from its first on, read back with fsvol beside the program, the
// volume's free frames are those the clip does not hold, and no frame is in two clips.
class VtrPenOnScreen : public VtrOnScreen {
protected:
    static constexpr int kBlankX = 1200, kBlankY = 640; // beside the picture, no item there
    // The page open with the deck at 00:00:12:00, the start mode "pen" and the stop mode stop,
    // a new clip at the end of the reel picked as the destination.
    void OpenWithPenStart(const std::string& stop) {
        // A stepped frame clock that the program moves: a frame comes late only when a test
        // makes it, never by the machine's load.
        const std::filesystem::path run = home / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        std::string why;
        ASSERT_TRUE(clock.Open((run / "frameclock").string(), &why)) << why;
        clock.SetRate(25);
        clock.SetStepped(true);
        OpenVtrPage({"--start", "0", "--length", "3000", "--at", "300", "--video-in",
                     (home / "run/board0.out").string()},
                    ", 0, -1, 25, 0");
        if (HasFatalFailure()) return;
        freeBefore = FreeFrames();
        Pick("VtrRecStartOn", "Rec start : Pen");
        Pick("VtrRecStopOn", stop);
        PressItem("VtrInputSelect", "[Capture to]");
        PressReel(-1);
        Settle();
    }
    // The same with the stop mode record-out, marked at the deck's 00:00:18:00.
    void OpenWithPenToOutAt18() {
        OpenWithPenStart("Rec stop : Out point");
        if (HasFatalFailure()) return;
        CueDeck(450);
        PressItem("VtrRecOutEntry", "[Mark]");
        EXPECT_TRUE(WaitUntil([&] { return TitleOf("VtrRecOutSeconds") == "18"; }));
    }
    int DeckAt() { return deck->Position(); }
    // Waits for the deck to reach frame, then taps the pen beside the picture; returns the deck's
    // frame when the press went down at the server (the press waits for the program's pen reads
    // first, a few of its polls, while the deck plays on): between the deck's positions before
    // and after the tap, at the press's moment.
    int TapAt(int frame) {
        using Clock = std::chrono::steady_clock;
        EXPECT_TRUE(WaitUntil([&] { return DeckAt() >= frame; }, 20)) << "deck at " << DeckAt();
        const int before = DeckAt();
        const Clock::time_point from = Clock::now();
        Clock::time_point down = from;
        Press(kBlankX, kBlankY, &down);
        const int after = DeckAt();
        const double span = std::chrono::duration<double>(Clock::now() - from).count();
        const double part =
            span > 0 ? std::chrono::duration<double>(down - from).count() / span : 0;
        return before + int(std::lround(part * (after - before)));
    }
    int FreeFrames() {
        std::string fsvol = "cd " + home.path().string() + " && env";
        for (const std::string& e : env)
            fsvol += " '" + e + "'";
        int status = 0;
        const std::string info = Shell(fsvol + " " + (testsupport::BinDir() / "fsvol").string() +
                                           " info " + (home / "framestore.vol").string() + " 2>&1",
                                       &status);
        EXPECT_EQ(status, 0) << info;
        const size_t at = info.find("references: ");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 12);
    }
    // The clip the capture left at the start of the reel, once the page says it has finished.
    soak::DrawnClip CapturedClip(const std::function<bool(const soak::DrawnClip&)>& whole) {
        soak::DrawnClip got;
        EXPECT_TRUE(WaitUntil([&] { return Listed().message == "VTR : Capture finished"; }, 20))
            << Listed().message;
        EXPECT_TRUE(WaitUntil(
            [&] {
                const soak::DrawnList list = Listed();
                const soak::DrawnClip* c = list.ClipAt(0, 0);
                if (!c || int(c->frameNumbers.size()) != c->frames || !whole(*c)) return false;
                got = *c;
                return true;
            },
            20))
            << "no clip\n"
            << Log() << program->out();
        return got;
    }
    // Each frame the tape's frame after the one before, from first; none in two places; the
    // volume's free frames all but the clip's.
    void ExpectTapeFrom(const soak::DrawnClip& clip, int first) {
        std::vector<int> codes, wanted;
        for (size_t k = 0; k < clip.frameNumbers.size(); ++k) {
            codes.push_back(FrameCode(clip.frameNumbers[k]));
            wanted.push_back(first + int(k));
        }
        EXPECT_EQ(codes, wanted);
        std::set<int> distinct(clip.frameNumbers.begin(), clip.frameNumbers.end());
        EXPECT_EQ(distinct.size(), clip.frameNumbers.size()) << "a frame twice in the clip";
        EXPECT_EQ(FreeFrames(), freeBefore - clip.frames) << "frames held by no clip";
        ExpectTitleCountsTaken(clip.frames);
    }
    // A timecode group of the page as its items last drew it, in frames.
    int Shown(const std::string& group) {
        return ((std::atoi(TitleOf(group + "Minutes").c_str()) * 60 +
                 std::atoi(TitleOf(group + "Seconds").c_str())) *
                    25 +
                std::atoi(TitleOf(group + "Frames").c_str()));
    }
    int RecIn() { return Shown("VtrRecIn"); }
    int freeBefore = 0;
    platform::FrameClock clock;
};

// Pen to record-out: the press 100 frames before 00:00:18:00 keeps the frames from the press
// plus 2 to the out point, record-in rewritten to the press plus 2; the busy cursor shown while
// it runs gives way to the one before it.
TEST_F(VtrPenOnScreen, PenToOutKeepsThePressPlusTwoToTheOutPoint) {
    OpenWithPenToOutAt18();
    if (HasFatalFailure()) return;
    const testsupport::ScreenSession::Cursor ready = session.PointerCursor();
    ASSERT_TRUE(ready.shown);
    CueDeck(330);
    PressItem("VtrInputEdit", "[Capture]");
    const int pressed = TapAt(350);
    // The cursor is a busy one while the capture grabs the frames, drawn so that the operator
    // sees it (a busy shape the menus leave empty shows nothing at all), and the one before it
    // once the capture is over.
    std::set<unsigned long> shapes, drawn;
    WaitUntil(
        [&] {
            const testsupport::ScreenSession::Cursor now = session.PointerCursor();
            shapes.insert(now.serial);
            if (now.shown) drawn.insert(now.serial);
            return Listed().message == "VTR : Capture finished";
        },
        20);
    shapes.erase(ready.serial);
    drawn.erase(ready.serial);
    EXPECT_FALSE(shapes.empty()) << "no busy cursor while the capture ran";
    EXPECT_FALSE(drawn.empty()) << "the busy cursor drew nothing while the capture ran";
    const soak::DrawnClip clip = CapturedClip([](const soak::DrawnClip&) { return true; });
    const int in = 450 - clip.frames;
    EXPECT_NEAR(in, pressed + 2, 3)
        << "the press went down at " << pressed << ", read at " << in - 2;
    EXPECT_TRUE(WaitUntil([&] { return RecIn() == in; })) << "record-in " << RecIn();
    ExpectTapeFrom(clip, in);
    EXPECT_TRUE(WaitUntil([&] { return session.PointerCursor().serial == ready.serial; }))
        << "the cursor before the capture did not come back";
}

// Capture pressed the way an operator presses, the button held while the program reads the
// pointer a good many times: the capture waits for the release and then for the start press (the
// held press was taken for a stop while the deck was asked to play, and the capture ended at
// once with nothing kept).
TEST_F(VtrPenOnScreen, PenToOutWaitsForTheStartingPressToBeLetGo) {
    OpenWithPenToOutAt18();
    if (HasFatalFailure()) return;
    CueDeck(330);
    HoldPress("VtrInputEdit", "[Capture]");
    if (HasFatalFailure()) return;
    const int pressed = TapAt(350);
    const soak::DrawnClip clip = CapturedClip([](const soak::DrawnClip&) { return true; });
    EXPECT_NEAR(450 - clip.frames, pressed + 2, 3) << Log();
    ExpectTapeFrom(clip, 450 - clip.frames);
}

TEST_F(VtrPenOnScreen, PenForFiftyFramesKeepsFiftyInOrder) {
    OpenWithPenStart("Rec stop : Frames");
    if (HasFatalFailure()) return;
    const soak::DrawnList now = Listed();
    const soak::DrawnItem* frames = now.Find("VtrRecStopAfterFrames");
    ASSERT_TRUE(frames);
    ASSERT_TRUE(Drawn(frames->x, frames->y, frames->width, frames->height));
    TypeValue(frames->x + 100, frames->y + 20, "[Rec frames", "50");
    PressLogged(VtrPlayX, VtrPlayY, "[Play]");
    PressItem("VtrInputEdit", "[Capture]");
    TapAt(DeckAt() + 10);
    const soak::DrawnClip clip =
        CapturedClip([](const soak::DrawnClip& c) { return c.frames == 50; });
    ASSERT_EQ(clip.frames, 50);
    ExpectTapeFrom(clip, FrameCode(clip.frameNumbers[0]));
}

// A capture from record-in that the pen stops: the page's record-out is drawn anew at the
// frame it stopped at, record-in plus the frames kept.
TEST_F(VtrPenOnScreen, APenStopDrawsTheRecordOutItStoppedAt) {
    OpenWithPenStart("Rec stop : Pen");
    if (HasFatalFailure()) return;
    Pick("VtrRecStartOn", "Rec start : In point");
    CueDeck(350);
    PressItem("VtrRecInEntry", "[Mark]");
    EXPECT_TRUE(WaitUntil([&] { return RecIn() == 350; })) << "record-in " << RecIn();
    const int outBefore = Shown("VtrRecOut");
    PressItem("VtrInputEdit", "[Capture]");
    TapAt(380);
    // Shown whole as it finishes, the clip gives back the frames the stop did not reach.
    const soak::DrawnClip clip =
        CapturedClip([&](const soak::DrawnClip& c) { return c.frames < freeBefore; });
    ASSERT_GT(clip.frames, 0);
    EXPECT_TRUE(WaitUntil([&] { return Shown("VtrRecOut") == 350 + clip.frames; }))
        << "record-out drawn at " << Shown("VtrRecOut") << " (before the capture " << outBefore
        << "), " << clip.frames << " frames kept";
    ExpectTapeFrom(clip, 350);
}

// Pen to pen: the second press ends it with the frames grabbed until then, timecode 00:00:00:00.
TEST_F(VtrPenOnScreen, PenToPenStopsAtTheSecondPress) {
    OpenWithPenStart("Rec stop : Pen");
    if (HasFatalFailure()) return;
    PressLogged(VtrPlayX, VtrPlayY, "[Play]");
    PressItem("VtrInputEdit", "[Capture]");
    const int start = DeckAt() + 10;
    TapAt(start);
    TapAt(start + 40);
    const soak::DrawnClip clip =
        CapturedClip([&](const soak::DrawnClip& c) { return c.frames < freeBefore; });
    EXPECT_NEAR(clip.frames, 37, 10);
    EXPECT_EQ(clip.name, "VTR_Capture") << "a capture ended early keeps its frames under its name";
    ExpectTapeFrom(clip, FrameCode(clip.frameNumbers[0]));
}

} // namespace
