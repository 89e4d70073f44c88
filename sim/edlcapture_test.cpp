// The EDL page's auto-capture against the simulated deck, the frame clock locked to its roll: the
// pieces of a list on reels B, A, B captured tape by tape in source order, each tape asked for
// once, each piece cued at its source in less the handles for its length and both handles, the
// clips named after the list and the event and holding the tape's frames from the in point less the
// handles; a refused tape skipped; a deck that answers NAK ends the whole capture, keeping the
// clips made so far, and the completion message still follows.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "clip/cliphooks.h"
#include "edl/edlapi.h"
#include "edl/edlpage.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "sim/deckclock.h"
#include "sim/decktest.h"
#include "tasks/mptest.h"
#include "video/videosettings.h"
#include "video/vtr.h"
#include "video/vtrcapture.h"
#include "video/vtrtimecode.h"
#include "edit/dissolve.h"
#include "reels/softedit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace edlcapture {

simtest::DeckLockedClock* EdlClock = nullptr;
simtest::Deck* EdlDeck = nullptr;
std::vector<std::string> Messages; // what the message line showed
std::vector<std::string> Asked;    // the tape each confirmation was asked for
std::vector<int> Answers;

int TapeTag = 0; // added to the deck's code: two tapes whose timecodes overlap

void ReadEdlDeckFrame(int, int, int, int, void* buffer) {
    EdlClock->Read(buffer, FrameBufferSize);
    if (TapeTag) {
        int code;
        std::memcpy(&code, buffer, sizeof code);
        code += TapeTag;
        std::memcpy(buffer, &code, sizeof code);
    }
}

int CapturedCode(const ClipRecord* c, int i) {
    const auto frame = ClipStoreForTest::Read(c, i);
    int code;
    std::memcpy(&code, frame.data(), sizeof code);
    return code;
}

class EdlCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(simtest::StartLockedPalDeck(9000, &deck, &clock));
        EdlClock = clock.get();
        EdlDeck = deck.get();
        ASSERT_NE(simtest::OpenVtrOn(*deck, "LTC"), nullptr);
        Vtr[VtrCurrent].preroll = 25;
        Vtr[VtrCurrent].playDelay = -2; // frame k from the in point reads the tape's in + k
        VtrPostRollNumeric.value = 0;
        VtrOutputRetryNumeric.value = 3;
        VideoDevice = VIDEO_BOARD_0;
        VideoDisplay.frameCount = [] { return EdlClock->Now(); };
        VideoDisplay.waitFrame = [] { return EdlClock->Wait(); };
        VtrFrameHooks = {};
        VtrFrameHooks.readArea = ReadEdlDeckFrame;
        savedClips_ = ClipHooks;
        ReelInstallClipHooks();
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        Messages.clear();
        Asked.clear();
        Answers.clear();
        saved_ = EdlPageHooks;
        EdlPageHooks.confirm = [] {
            // The operator puts the tape asked for into the deck before confirming.
            const std::string& m = Messages.back();
            Asked.push_back(m.substr(m.rfind(' ') + 1));
            EdlDeck->Control("eject");
            EdlDeck->Control("load");
            const size_t k = Asked.size() - 1;
            return k < Answers.size() ? Answers[k] : 1;
        };
        EdlPageHooks.penInterrupt = [] { return 0; };
        EdlPageHooks.clearInterrupt = [] {};
        savedMessages_ = MessageHooks;
        MessageHooks.draw = [](const MessageArea&, const char* text, int) {
            Messages.push_back(text);
        };
        std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", dir.path().c_str());
        HeadTailFrames.value = 5;
    }
    void TearDown() override {
        EdlPageHooks = saved_;
        MessageHooks = savedMessages_;
        ClipHooks = savedClips_;
        DeleteClipList();
        edl_forget();
        simtest::CloseCaptureVtr();
        EdlDeck = nullptr;
        EdlClock = nullptr;
        HeadTailFrames.value = 0;
    }
    void Load(const std::string& list) {
        testsupport::WriteFile(dir / "reels.edl", list);
        std::snprintf(Library_File, sizeof Library_File, "reels");
        ASSERT_EQ(Raised([] { EDLLoad("reels"); }), -1);
    }
    bool Said(const std::string& text) const {
        return std::find(Messages.begin(), Messages.end(), text) != Messages.end();
    }

    testsupport::TempDir dir;
    ClipStoreForTest store{200};
    MpSession mp{2};
    std::unique_ptr<simtest::Deck> deck;
    std::unique_ptr<simtest::DeckLockedClock> clock;
    EdlPageHookTable saved_;
    MessageDrawHooks savedMessages_;
    ClipHookTable savedClips_;
};

// Tape A's pieces lie at 00:00:10:00, tape B's at 00:01:00:00 and on, of the deck's one tape.
const char* const ThreePieces = "001 B V C 00:01:00:00 00:01:00:20 00:00:00:00 00:00:00:20\n"
                                "002 A V C 00:00:10:00 00:00:10:10 00:00:00:20 00:00:01:05\n"
                                "003 B V C 00:01:10:00 00:01:10:15 00:00:01:05 00:00:01:20\n";

TEST_F(EdlCapture, TapesAreAskedForOnceInSourceOrderAndEveryPieceIsCapturedWithItsHandles) {
    Load(ThreePieces);
    EDLCapture();
    EXPECT_EQ(Asked, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(Clip[0].size(), 3u);
    // Source order: A's piece, then B's two by source in.
    struct Piece {
        const char* name;
        int in, length;
    } pieces[] = {{"reels-002", 250, 10}, {"reels-001", 1500, 20}, {"reels-003", 1750, 15}};
    for (size_t i = 0; i < 3; ++i) {
        const ClipRecord* c = Clip[0][i];
        EXPECT_STREQ(c->name, pieces[i].name);
        ASSERT_EQ(c->Frames, pieces[i].length + 10) << pieces[i].name;
        for (int k = 0; k < c->Frames; ++k)
            EXPECT_EQ(CapturedCode(c, k), pieces[i].in - 5 + k) << pieces[i].name << " frame " << k;
    }
    EXPECT_EQ(NbClipsCaptured, 3);
    EXPECT_TRUE(Said("Auto-Capture completed"));
    EXPECT_TRUE(Said("Capture 3/3 (66% done)\n")) << Messages.size();
}

TEST_F(EdlCapture, ARefusedTapeIsSkippedUntilTheReelChanges) {
    Load(ThreePieces);
    Answers = {0, 1};
    EDLCapture();
    EXPECT_EQ(Asked, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(Said("Tape A skipped"));
    ASSERT_EQ(Clip[0].size(), 2u);
    EXPECT_STREQ(Clip[0][0]->name, "reels-001");
    EXPECT_STREQ(Clip[0][1]->name, "reels-003");
}

// The deck refuses everything, or its line is gone for longer than the driver waits, once the
// second tape is in.
const char* DeckFault = nullptr;

TEST_F(EdlCapture, ADeckThatFailsEndsTheCaptureAndKeepsWhatWasMade) {
    for (const char* fault : {"nak 1000", "drop 4000"}) {
        DeleteClipList();
        ReelErase(0);
        RoleSet(ROLE_DESTINATION, 0, -1, 0);
        Messages.clear();
        Asked.clear();
        Load(ThreePieces);
        DeckFault = fault;
        EdlPageHooks.confirm = [] {
            const std::string& m = Messages.back();
            Asked.push_back(m.substr(m.rfind(' ') + 1));
            if (Asked.size() == 2) EdlDeck->Control(DeckFault);
            return 1;
        };
        const int raised = Raised([] { EDLCapture(); });
        EXPECT_EQ(raised, -1) << fault << ": " << ERROR_Buffer;
        EXPECT_NE(VtrCaptureStatus, VTR_CAPTURE_DONE) << fault;
        ASSERT_EQ(Clip[0].size(), 1u) << fault;
        EXPECT_STREQ(Clip[0][0]->name, "reels-002") << fault;
        EXPECT_TRUE(Said("Auto-Capture completed")) << fault;
        deck->Control("nak 0");
    }
}

// A hand-written list of six events over two tapes whose timecodes overlap (four cuts, a
// five-frame dissolve, black), captured off the deck and then assembled: the programme is as
// long as the list says and each of its frames is the tape frame the record timeline asks for,
// from the tape the event names.
TEST_F(EdlCapture, AListCapturedOffTheDeckAssemblesFrameForFrame) {
    Load("TITLE: WALK\nFCM: NON-DROP FRAME\n\n"
         "001  TAPEA    V     C        00:00:10:00 00:00:10:10 00:00:00:00 00:00:00:10\n"
         "002  TAPEB    V     C        00:00:10:05 00:00:10:15 00:00:00:10 00:00:00:20\n"
         "003  TAPEA    V     C        00:00:12:00 00:00:12:05 00:00:00:20 00:00:01:00\n"
         "004  TAPEA    V     C        00:00:12:05 00:00:12:05 00:00:01:00 00:00:01:00\n"
         "004  TAPEB    V     D    005 00:00:12:10 00:00:12:20 00:00:01:00 00:00:01:10\n"
         "005  BL       V     C        00:00:00:00 00:00:00:04 00:00:01:10 00:00:01:14\n"
         "006  TAPEB    V     C        00:00:11:00 00:00:11:10 00:00:01:14 00:00:01:24\n");
    // The tape put in for each confirmation tags its frames: A 100000, B 200000.
    EdlPageHooks.confirm = [] {
        const std::string& m = Messages.back();
        Asked.push_back(m.substr(m.rfind(' ') + 1));
        EdlDeck->Control("eject");
        EdlDeck->Control("load");
        TapeTag = Asked.back() == "TAPEA" ? 100000 : 200000;
        return 1;
    };
    const int captured = Raised([] { EDLCapture(); });
    TapeTag = 0;
    ASSERT_EQ(captured, -1) << ERROR_Buffer;
    EXPECT_EQ(Asked, (std::vector<std::string>{"TAPEA", "TAPEB"}));
    ClipHookTable withReels = ClipHooks;
    SoftEditInstallClipHooks();
    ClipHooks.dissolveCompute = DissolveCompute;
    ClipHooks.dissolveRenderFrame = DissolveRenderFrame;
    EdlPageHooks.pickDestination = [] { return RoleSet(ROLE_DESTINATION, 2, -1, 0); };
    GlobalComputeMode = 1;
    DissolveOperation = 0;
    DissolveInfo.FieldMode = 0;
    testing::internal::CaptureStdout();
    const int assembled = Raised([] { EDLAssemble(); });
    const std::string said = testing::internal::GetCapturedStdout();
    GlobalComputeMode = 0;
    ClipHooks = withReels;
    ASSERT_EQ(assembled, -1) << ERROR_Buffer << "\n" << said;
    ASSERT_FALSE(Clip[2].empty()) << said;
    const ClipRecord* made = Clip[2].back();
    ASSERT_EQ(made->Frames, 49) << "00:00:00:00 to 00:00:01:24";
    std::vector<int> codes, wanted;
    for (int k = 0; k < made->Frames; ++k)
        codes.push_back(k >= 25 && k < 30 ? 0 : CapturedCode(made, k));
    auto a = [](int count) { return 100000 + count; };
    auto b = [](int count) { return 200000 + count; };
    for (int k = 0; k < 10; ++k)
        wanted.push_back(a(250 + k));
    for (int k = 0; k < 10; ++k)
        wanted.push_back(b(255 + k));
    for (int k = 0; k < 5; ++k)
        wanted.push_back(a(300 + k));
    for (int k = 0; k < 5; ++k)
        wanted.push_back(0); // the dissolve's, looked at below
    for (int k = 0; k < 5; ++k)
        wanted.push_back(b(315 + k));
    for (int k = 0; k < 4; ++k)
        wanted.push_back(-1); // black
    for (int k = 0; k < 10; ++k)
        wanted.push_back(b(275 + k));
    // Black is a frame of no tape.
    for (int k = 35; k < 39; ++k)
        if (codes[size_t(k)] < 100000 || codes[size_t(k)] >= 300000) codes[size_t(k)] = -1;
    EXPECT_EQ(codes, wanted);
    // The dissolve mixes A's 305 to 309 into B's 310 to 314: five new pictures, no source
    // frame held.
    std::set<int> mixed;
    for (int k = 25; k < 30; ++k)
        mixed.insert(made->table[k].No);
    EXPECT_EQ(mixed.size(), 5u);
    for (int k = 25; k < 30; ++k) {
        const int code = CapturedCode(made, k);
        EXPECT_TRUE(code != a(305 + k - 25) && code != b(310 + k - 25)) << "dissolve frame " << k;
    }
}

} // namespace edlcapture
