// The DMA double buffer against the simulated card: frames through the card to its tape image
// and back byte-exact, the buffer hand-over rules, the transfer threads' ends and failures,
// and a read error in the card's list.
#include "devices/cardtest.h"
#include "devices/dadeck.h"
#include "devices/dadma.h"
#include "devices/daopen.h"
#include "devices/datimecode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <signal.h>
#include <thread>

namespace {

using cardtest::Card;
using cardtest::Config;
using cardtest::Library;

constexpr int kFrameBytes = 896 * 486; // format 0

// A frame's bytes, different for every frame and position.
void FramePattern(uint8_t* p, size_t n, int frame) {
    // The odd multiplier turns a nonzero frame + 1 into a nonzero seed, different for each frame.
    // A zero seed would stay zero through the shifts and give a blank frame, which is why frame 0
    // starts from 1 and not 0.
    uint32_t x = 2654435761u * uint32_t(frame + 1);
    for (size_t i = 0; i < n; i += 4) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // The last step copies n - i bytes when fewer than four remain, so a length that is not a
        // multiple of four is not overrun.
        std::memcpy(p + i, &x, std::min<size_t>(4, n - i));
    }
}

// Polls done once a millisecond and returns as soon as it holds. The default of 20000 tries gives
// a slow machine at least 20 seconds before the answer is false.
bool Await(const std::function<bool()>& done, int ms = 20000) {
    for (int i = 0; i < ms; ++i) {
        if (done()) return true;
        usleep(1000);
    }
    return false;
}

// Holds one library set-up and one simulated card per test. Open connects them, Record writes a
// known recording, and TearDown ends what a test left running, so a test may stop at a failed
// assertion.
class DoubleBuffer : public testing::Test {
protected:
    void Open(const std::vector<std::string>& options, int mode = 1) {
        card_ = std::make_unique<Card>(lib_, options);
        ASSERT_TRUE(card_->ready());
        // The format has to be set before the hardware is opened, and the buffers come last, once
        // the open has succeeded.
        dvState.format = 0;
        ASSERT_EQ(host_To_Card_Open_Hardware(mode, 0), 0) << dvErrorInfo.message;
        ASSERT_EQ(hlDmaGetBuffer(), 0) << dvErrorInfo.message;
    }
    void TearDown() override {
        // The transfer thread must have ended before its buffers are freed, or it could still be
        // moving a frame through them.
        hlDmaKill();
        hlDmaFreeBuffer();
    }
    // Records frames [0, n) from 01:02:00:00 through the write thread; true when the deck says
    // the recording has finished.
    bool Record(int n) {
        // These are EXPECTs because an ASSERT cannot be used in a function that returns a value;
        // the calls whose failure would make the loop pointless return false instead.
        EXPECT_EQ(hlDmaStartWrite(), 0);
        EXPECT_EQ(hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, n, 1, 59, 0, 0), 0);
        for (int k = 0; k < n; ++k) {
            void* b = nullptr;
            if (hlDmaGetDwnldBuffer(&b) != 0) return false;
            // The frame is built directly in the DMA buffer. It belongs to the caller from the get
            // until hlDmaWriteDwnldBuffer hands it over, so nothing may be written through b after
            // that.
            FramePattern(static_cast<uint8_t*>(b), kFrameBytes, k);
            if (hlDmaWriteDwnldBuffer() != 0) return false;
        }
        EXPECT_EQ(hl422WriteDataFramesEnd(), 0);
        EXPECT_EQ(hlDmaEndWrite(), 0);
        // The end calls return before the deck need be done, so the finished word is polled.
        // Reading the tape earlier could miss the last frames.
        return Await([] { return CardWord(kDeckParameterBlock + 108) == 1; });
    }
    // 1000 frames to tape and back through the double buffer, checked on the tape image.
    void RoundTrip();
    // Declared before card_ so that it is destroyed after it: the card is built on this library
    // set-up and must go first.
    Library lib_{Config({})};
    std::unique_ptr<Card> card_;
};

// Both ways a frame crosses: through the transfer memory the host shares with the card, and
// through the card bus's socket when the card takes no shared memory.
TEST_F(DoubleBuffer, FramesGoToTapeAtTheirTimecodeAndComeBackByteExact) {
    for (const char* way : {"shared memory", "socket"}) {
        SCOPED_TRACE(way);
        // The read error at frame 7 is on for both ways. It is expected in the card's error list
        // while the frame's bytes still compare equal.
        std::vector<std::string> options = {"--tape-start", "01:00:00:00", "--read-error", "7"};
        if (std::string(way) == "socket") options.push_back("--no-shared-memory");
        ASSERT_NO_FATAL_FAILURE(Open(options));
        ASSERT_NO_FATAL_FAILURE(RoundTrip());
        EXPECT_TRUE(card_->awaitTrace(std::string(way) == "socket" ? "shared memory refused"
                                                                   : "shared memory taken"));
        // The same order as in TearDown: thread, buffers, then the card. The next pass opens
        // everything again.
        hlDmaKill();
        hlDmaFreeBuffer();
        // The path is copied while the card object still exists, since card_ is reset before the
        // file is removed.
        const std::string tape = card_->tape();
        card_.reset();
        std::filesystem::remove(tape); // the next way starts on a blank tape
        // An old trace could satisfy the next pass's awaitTrace at once, for example with the
        // first pass's "deck record ended after 1000 frames".
        std::filesystem::remove(lib_.dir() / "card.trace");
    }
}

void DoubleBuffer::RoundTrip() {
    const int n = 1000;
    ASSERT_TRUE(Record(n)) << card_->trace();
    EXPECT_TRUE(card_->awaitTrace("deck record ended after 1000 frames"));

    // The tape image holds frame k at (01:02:00:00 + k - tape start) frames, as dd cuts it.
    const int first = tcSubTC(1, 2, 0, 0, 1, 0, 0, 0, kTcType30);
    // Samples the first frame, the one given the read error and the last. A lost or doubled frame
    // anywhere before the end would shift frame 999 and show up there.
    for (int k : {0, 7, 999}) {
        std::vector<uint8_t> want(kFrameBytes);
        FramePattern(want.data(), want.size(), k);
        testsupport::WriteFile(lib_.dir() / "want", std::string(want.begin(), want.end()));
        const std::string cut = (lib_.dir() / "cut").string();
        // With a block size of one frame, skip counts frames, so the block at first + k is frame k
        // of the recording.
        ASSERT_EQ(testsupport::RunProgram({"dd", "if=" + card_->tape(), "of=" + cut,
                                           "bs=" + std::to_string(kFrameBytes),
                                           "skip=" + std::to_string(first + k), "count=1",
                                           "status=none"}),
                  0);
        // cmp exits with 0 only when both files have the same bytes and the same length.
        EXPECT_EQ(testsupport::RunProgram({"cmp", cut, (lib_.dir() / "want").string()}), 0)
            << "frame " << k;
    }

    // Play them back through the read thread.
    ASSERT_EQ(hl422ReadDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 0, n), 0);
    ASSERT_EQ(hlDmaStartRead(), 0);
    std::vector<uint8_t> want(kFrameBytes);
    int wrong = 0;
    for (int k = 0; k < n; ++k) {
        void* b = nullptr;
        ASSERT_EQ(hlDmaReadUpldBuffer(&b), 0);
        FramePattern(want.data(), want.size(), k);
        // wrong counts each differing frame, but only the first four are named, so a total failure
        // does not print 1000 messages.
        if (std::memcmp(b, want.data(), want.size()) != 0 && ++wrong < 5)
            ADD_FAILURE() << "frame " << k << " differs";
        // Each buffer is given back before the next is asked for; the card cannot refill one that
        // the host still holds.
        ASSERT_EQ(hlDmaReleaseUpldBuffer(), 0);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(hlDmaEndRead(), 0);
    EXPECT_EQ(hl422ReadDataFramesEnd(), 0);
    // The read error the deck met at logical frame 7 is the card's first error record.
    EXPECT_EQ(CardWord(kCardTransferArea), 7);
    // The second word is the absolute position in frames: the offset on the tape plus the tape
    // start of 01:00:00:00, which gives 01:02:00:07 for logical frame 7.
    EXPECT_EQ(CardWord(kCardTransferArea + 4), first + 7 + tcToFrames(1, 0, 0, 0, kTcType30));
}

TEST_F(DoubleBuffer, AGetWaitsWhileBothBuffersAreFilledAndTakesTheFirstFreed) {
    Open({"--tape-start", "01:00:00:00"});
    ASSERT_EQ(hlDmaStartWrite(), 0);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(hlDmaGetDwnldBuffer(&first), 0);
    ASSERT_EQ(hlDmaWriteDwnldBuffer(), 0);
    ASSERT_EQ(hlDmaGetDwnldBuffer(&second), 0);
    ASSERT_EQ(hlDmaWriteDwnldBuffer(), 0);
    EXPECT_NE(first, second);
    // The card takes nothing before the deck records: the third get must wait.
    auto third = std::async(std::launch::async, [] {
        void* b = nullptr;
        return hlDmaGetDwnldBuffer(&b) == 0 ? b : nullptr;
    });
    // A timeout here is the wanted result: after 100 ms the get is still waiting.
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(currentBufferState[0].load(), 2);
    EXPECT_EQ(currentBufferState[1].load(), 2);
    ASSERT_EQ(hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 10, 1, 59, 0, 0), 0);
    // The request starts the deck, the card then empties the buffers in the order they were
    // filled, and the waiting get receives the first one again.
    EXPECT_EQ(third.get(), first);
}

// Runs the same stop twice. Without a deck request the card never takes the frame, and the stop
// must still return, leaving buffer 0 at 2. With a request the stop waits until the buffer is
// empty. The second pass also shows that a buffer left filled does not hinder a new start.
TEST_F(DoubleBuffer, AStopDrainsAFilledBufferUnlessTheCardNeverTakesIt) {
    Open({});
    for (const bool deckRecords : {false, true}) {
        ASSERT_EQ(hlDmaStartWrite(), 0);
        if (deckRecords) {
            ASSERT_EQ(hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 10, 1, 59, 0, 0), 0);
        }
        void* b = nullptr;
        ASSERT_EQ(hlDmaGetDwnldBuffer(&b), 0);
        // Read before the hand-over, because the card may take the frame and move its pointer
        // immediately afterwards.
        const int32_t before = CardWord(kCardControlBlock + 4 * kPrmVmePtr);
        ASSERT_EQ(hlDmaWriteDwnldBuffer(), 0);
        ASSERT_EQ(hlDmaEndWrite(), 0);
        EXPECT_EQ(dvState.dmaWord.load(), 3);
        EXPECT_EQ(currentBufferState[0].load(), deckRecords ? 0 : 2) << deckRecords;
        // The card's pointer moves exactly when the frame was taken, which tells a real transfer
        // from a state that was merely reset.
        EXPECT_EQ(CardWord(kCardControlBlock + 4 * kPrmVmePtr) != before, deckRecords);
        EXPECT_EQ(dvState.dmaChild.load(), -1);
    }
}

TEST_F(DoubleBuffer, AFailedTransferStopsTheCallerButFreesWhatItReleases) {
    Open({"--dma-fail"});
    // Card to host: the read thread fails its transfer; a release still frees and moves on.
    ASSERT_EQ(hl422ReadDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 0, 20), 0);
    ASSERT_EQ(hlDmaStartRead(), 0);
    // Waits for the read thread to mark the failure with 2; the buffer states are set by hand only
    // after that.
    ASSERT_TRUE(Await([] { return dvState.dmaWord.load() == 2; }));
    const std::string message = dvErrorMessage(); // the read thread goes on reporting
    EXPECT_NE(message.find("dma_start failed, buffer  0"), std::string::npos) << message;
    currentBufferState[0].store(1); // as if the card had filled it before the failure
    // The -1 reports the failed transfer, yet the buffer becomes free and the turn passes on.
    // Otherwise the next read would look at buffer 0 again.
    EXPECT_EQ(hlDmaReleaseUpldBuffer(), -1);
    EXPECT_EQ(currentBufferState[0].load(), 0);
    currentBufferState[1].store(1);
    void* b = nullptr;
    // Buffer 1 is marked as filled, so it is handed out even though the transfer has failed.
    ASSERT_EQ(hlDmaReadUpldBuffer(&b), 0); // the index moved to the other buffer
    EXPECT_EQ(hlDmaEndRead(), 0);
    EXPECT_EQ(hl422ReadDataFramesEnd(), 0);

    // Host to card: the next get after the failure returns -1.
    ASSERT_EQ(hlDmaStartWrite(), 0);
    ASSERT_EQ(hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 10, 1, 59, 0, 0), 0);
    ASSERT_EQ(hlDmaGetDwnldBuffer(&b), 0);
    // Handing over still succeeds: the transfer happens later on the write thread, so its failure
    // is seen by the calls that follow.
    ASSERT_EQ(hlDmaWriteDwnldBuffer(), 0);
    ASSERT_TRUE(Await([] { return dvState.dmaWord.load() == 2; }));
    EXPECT_EQ(hlDmaGetDwnldBuffer(&b), -1);
    EXPECT_EQ(hlDmaWriteDwnldBuffer(), -1);
    EXPECT_EQ(hlDmaEndWrite(), 0);
    EXPECT_TRUE(card_->awaitTrace("dma write failed"));
}

// For an overrun the first word of the record holds -999 in place of the logical frame number, so
// the frame can be told only from the position in the second word, 01:02:00:03.
TEST_F(DoubleBuffer, AnOverrunGoesInTheCardsListWithItsOwnMark) {
    Open({"--tape-start", "01:00:00:00", "--overrun", "3"});
    ASSERT_TRUE(Record(5));
    // Reads four frames from logical frame 1, that is 1 to 4, so the overrun at 3 lies inside the
    // range.
    ASSERT_EQ(hl422ReadDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 1, 4), 0);
    ASSERT_EQ(hlDmaStartRead(), 0);
    for (int k = 1; k < 5; ++k) {
        void* b = nullptr;
        ASSERT_EQ(hlDmaReadUpldBuffer(&b), 0);
        ASSERT_EQ(hlDmaReleaseUpldBuffer(), 0);
    }
    EXPECT_EQ(hlDmaEndRead(), 0);
    EXPECT_EQ(CardWord(kCardTransferArea), -999); // the first record: logical frame 3 overran
    EXPECT_EQ(CardWord(kCardTransferArea + 4), tcToFrames(1, 2, 0, 3, kTcType30));
}

TEST_F(DoubleBuffer, TheThirdModeMovesNothingToTheHost) {
    Open({"--tape-start", "01:00:00:00"});
    ASSERT_TRUE(Record(5));
    // Set after Record, so that the recording is made in the mode Open chose and only the read
    // runs in the third one.
    dvState.cardMode = 2;
    ASSERT_EQ(hl422ReadDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 0, 5), 0);
    ASSERT_EQ(hlDmaStartRead(), 0);
    // Without this wait the checks below could pass merely because the read had not begun.
    ASSERT_TRUE(Await([] { return hlIsUpldEnabled() == 1; }));
    // The recording has already used this pointer, so the test compares it with a sample and not
    // with zero.
    const int32_t vme = CardWord(kCardControlBlock + 4 * kPrmVmePtr);
    usleep(50000);
    EXPECT_EQ(currentBufferState[0].load(), 0);
    EXPECT_EQ(currentBufferState[1].load(), 0);
    EXPECT_EQ(CardWord(kCardControlBlock + 4 * kPrmVmePtr), vme);
    EXPECT_EQ(hlDmaEndRead(), 0);
}

TEST_F(DoubleBuffer, VideoGoesToTapeAndBackAndTheDeckSaysWhileItTransfers) {
    // Does not use Open, which fixes format 0; here format 6 and mode 0 are needed.
    card_ = std::make_unique<Card>(lib_, std::vector<std::string>{"--tape-start", "01:00:00:00"});
    ASSERT_TRUE(card_->ready());
    dvState.format = 6; // 1440 x 576 at 25 frames a second
    ASSERT_EQ(host_To_Card_Open_Hardware(0, 0), 0) << dvErrorInfo.message;
    ASSERT_EQ(dvState.timecodeType, kTcType25);
    ASSERT_EQ(hlDmaGetBuffer(), 0);
    // Taken after the open, so the test checks the size the library worked out: 1440 * 576 =
    // 829440 bytes.
    const int bytes = dvState.frameSize;
    ASSERT_EQ(bytes, 1440 * 576);
    ASSERT_EQ(hlDmaStartWrite(), 0);
    // The out point is exclusive: 01:00:10:00 to 01:00:10:05 is five frames, the number the loop
    // below supplies.
    ASSERT_EQ(hl422WriteVideoFramesRequest(1, 0, 10, 0, 1, 0, 10, 5), 0);
    EXPECT_EQ(CardWord(kDeckParameterBlock + 4), 1); // transferring
    for (int k = 0; k < 5; ++k) {
        void* b = nullptr;
        ASSERT_EQ(hlDmaGetDwnldBuffer(&b), 0);
        FramePattern(static_cast<uint8_t*>(b), size_t(bytes), 100 + k);
        ASSERT_EQ(hlDmaWriteDwnldBuffer(), 0);
    }
    ASSERT_EQ(hl422WriteVideoFramesEnd(), 0);
    ASSERT_EQ(hlDmaEndWrite(), 0);
    ASSERT_TRUE(Await([] { return CardWord(kDeckParameterBlock + 108) == 1; }));
    EXPECT_EQ(CardWord(kDeckParameterBlock + 4), 0);
    // Starts two frames into the recording, so 10:02 to 10:05 gives frames 2, 3 and 4, and the
    // loop expects patterns 102 to 104.
    ASSERT_EQ(hl422ReadVideoFramesRequest(1, 0, 10, 2, 1, 0, 10, 5), 0);
    ASSERT_EQ(hlDmaStartRead(), 0);
    std::vector<uint8_t> want(static_cast<size_t>(bytes));
    for (int k = 2; k < 5; ++k) {
        void* b = nullptr;
        ASSERT_EQ(hlDmaReadUpldBuffer(&b), 0);
        FramePattern(want.data(), want.size(), 100 + k);
        EXPECT_EQ(std::memcmp(b, want.data(), want.size()), 0) << "frame " << k;
        ASSERT_EQ(hlDmaReleaseUpldBuffer(), 0);
    }
    EXPECT_EQ(hlDmaEndRead(), 0);
    EXPECT_EQ(hl422ReadVideoFramesEnd(), 0);
}

TEST_F(DoubleBuffer, ASteppedDeckTakesOneFramePerStepAndRecordsWithoutTape) {
    Open({"--mode", "stepped"});
    ASSERT_EQ(hlDmaStartWrite(), 0);
    ASSERT_EQ(hl422WriteRequestNoTape(), 0);
    // Three frames go through two buffers, so the third get succeeds only once the card has taken
    // the first. That needs no step of the deck.
    for (int k = 0; k < 3; ++k) {
        void* b = nullptr;
        ASSERT_EQ(hlDmaGetDwnldBuffer(&b), 0);
        FramePattern(static_cast<uint8_t*>(b), kFrameBytes, k);
        ASSERT_EQ(hlDmaWriteDwnldBuffer(), 0);
    }
    const int32_t frameLen = CardWord(kCardControlBlock + 4 * kPrmFrameLen);
    // The card's intake pointer reaches three frame lengths while the deck's output pointer is
    // still 0: the frames wait in the card.
    ASSERT_TRUE(
        Await([&] { return CardWord(kCardControlBlock + 4 * kPrmVmePtr) == 3 * frameLen; }));
    EXPECT_EQ(CardWord(kCardControlBlock + 4 * kPrmSdiPtrShared), 0); // no step yet
    for (int step = 1; step <= 3; ++step) {
        // Each signal is one step. The test waits for its effect before sending the next, because
        // pending signals of the same kind merge and two sent quickly could count as one.
        kill(card_->pid(), SIGUSR1);
        ASSERT_TRUE(Await([&] {
            return CardWord(kCardControlBlock + 4 * kPrmSdiPtrShared) == step * frameLen;
        })) << "step "
            << step;
    }
    ASSERT_EQ(hl422WriteDataFramesEnd(), 0);
    ASSERT_EQ(hlDmaEndWrite(), 0);
    EXPECT_TRUE(card_->awaitTrace("deck record without tape ended after 3 frames"));
    // The deck counted three frames, but nothing may reach the tape image.
    EXPECT_EQ(std::filesystem::file_size(card_->tape()), 0u);
}

TEST_F(DoubleBuffer, ADeckAtItsRealRateTakesThirtyFramesASecond) {
    Open({"--mode", "real"});
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(Record(12)) << card_->trace();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Twelve frames have eleven intervals between them, so the lower bound is 11 / 30, about 0.37
    // seconds.
    EXPECT_GE(s, 11.0 / 30); // never faster than the deck; a loaded machine may be slower
    EXPECT_TRUE(card_->awaitTrace("deck record ended after 12 frames"));
}

// A card that never plays or never takes: the caller's waits end with the record filled.
TEST_F(DoubleBuffer, TheCallersWaitsOnASilentCardEnd) {
    Open({});
    // Speeds up the device clock, so that the waits on the silent card run out without a long real
    // delay.
    DevClockSetSpeed(100000);
    ASSERT_EQ(hlDmaStartRead(), 0);
    void* b = nullptr;
    EXPECT_EQ(hlDmaReadUpldBuffer(&b), -1);
    EXPECT_EQ(dvErrorMessage(), "The card delivers no frame to buffer 0\n");
    EXPECT_EQ(hlDmaEndRead(), 0);
    ASSERT_EQ(hlDmaStartWrite(), 0);
    // Both buffers start free, so two frames are accepted although the card takes none. The third
    // get comes round to buffer 0, which is still filled, and gives up there.
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(hlDmaGetDwnldBuffer(&b), 0);
        ASSERT_EQ(hlDmaWriteDwnldBuffer(), 0);
    }
    EXPECT_EQ(hlDmaGetDwnldBuffer(&b), -1);
    EXPECT_EQ(dvErrorMessage(), "The card takes no frame from buffer 0\n");
    EXPECT_EQ(hlDmaEndWrite(), 0);
}

// dvAbort ends the thread just once until dvAbortResetForTest is called, so this test depends on
// those once-only steps still being open.
TEST_F(DoubleBuffer, TheCleanUpEndsARunningTransferThread) {
    Open({});
    ASSERT_EQ(hlDmaStartWrite(), 0);
    EXPECT_NE(dvState.dmaChild.load(), -1);
    EXPECT_EQ(dvAbort(0), 0);
    EXPECT_EQ(dvState.dmaChild.load(), -1);
    EXPECT_EQ(dvState.dmaWord.load(), 3);
    void* b = nullptr;
    // After the clean-up a get must fail at once; no thread is left to free a buffer.
    EXPECT_EQ(hlDmaGetDwnldBuffer(&b), -1);
}

TEST(DoubleBufferSetUp, WithoutBusAdapterTheVmePathTakesAdapterZeroAndSaysSo) {
    Library lib(Config({"BUS_ADAPTER"}));
    Card card(lib, {"--booted"});
    ASSERT_TRUE(card.ready());
    ASSERT_EQ(mapCard(), 0);
    // The card is only mapped here, without the full hardware open, so the test supplies the frame
    // size the buffers are made from.
    dvState.frameSize = kFrameBytes;
    ASSERT_EQ(hlDmaGetBuffer(), 0);
    EXPECT_EQ(hlDmaAdapter(), 0);
    EXPECT_EQ(dvState.dmaAllocated, 1);
    EXPECT_STREQ(dvErrorInfo.message,
                 "BUS_ADAPTER not set in zuzConfigFile, using adapter 0 as default.\n");
    EXPECT_EQ(hlDmaFreeBuffer(), 0);
    EXPECT_EQ(dvState.dmaAllocated, 0);
}

TEST(DoubleBufferSetUp, TheAdapterPathSetsItsParametersAndMovesFrames) {
    Library lib(Config({"BUS_ADAPTER GIO"}));
    Card card(lib, {"--tape-start", "01:00:00:00"}, "btg96");
    ASSERT_TRUE(card.ready());
    dvState.format = 0;
    ASSERT_EQ(host_To_Card_Open_Hardware(1, 0), 0) << dvErrorInfo.message;
    // The adapter path programs the FIFO with one write of the four words.
    EXPECT_EQ(card.lines("fifo "),
              "fifo 0x40000700\nfifo 0x02000000\nfifo 0x40000700\nfifo 0x02000000\n");
    ASSERT_EQ(hlDmaGetBuffer(), 0);
    // Both parameters are set while the buffers are being obtained, before a transfer starts.
    EXPECT_EQ(card.lines("adapter "), "adapter 0xc0086293 14 15\nadapter 0xc0086293 13 15\n");
    ASSERT_EQ(hlDmaStartWrite(), 0);
    ASSERT_EQ(hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 3, 1, 59, 0, 0), 0);
    for (int k = 0; k < 3; ++k) {
        void* b = nullptr;
        ASSERT_EQ(hlDmaGetDwnldBuffer(&b), 0);
        FramePattern(static_cast<uint8_t*>(b), kFrameBytes, k);
        ASSERT_EQ(hlDmaWriteDwnldBuffer(), 0);
    }
    ASSERT_EQ(hl422WriteDataFramesEnd(), 0);
    ASSERT_EQ(hlDmaEndWrite(), 0);
    ASSERT_TRUE(Await([] { return CardWord(kDeckParameterBlock + 108) == 1; }));
    ASSERT_EQ(hl422ReadDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 1, 2), 0);
    ASSERT_EQ(hlDmaStartRead(), 0);
    std::vector<uint8_t> want(kFrameBytes), got(kFrameBytes);
    for (int k = 1; k < 3; ++k) {
        // This call copies the frame into the caller's memory, so no separate get and release are
        // needed as with hlDmaReadUpldBuffer.
        ASSERT_EQ(hlDmaUplBuffer(got.data(), kFrameBytes), 0);
        FramePattern(want.data(), want.size(), k);
        EXPECT_TRUE(got == want) << "frame " << k;
    }
    EXPECT_EQ(hlDmaEndRead(), 0);
    // There is no fixture here, so the test frees its own buffers.
    hlDmaFreeBuffer();
}

TEST(DoubleBufferSetUp, ADeckThatNeverFinishesLeavesTheStatusWordAlone) {
    Library lib;
    Card card(lib, {"--never-finish"});
    ASSERT_TRUE(card.ready());
    dvState.format = 0;
    ASSERT_EQ(host_To_Card_Open_Hardware(1, 0), 0);
    ASSERT_EQ(hl422WriteDataFramesRequest(1, 0, 0, 0, 1, 2, 0, 0, 0, 1, 59, 0, 0), 0);
    ASSERT_EQ(hl422WriteDataFramesEnd(), 0);
    // Waits until the recording has ended; a 0 in the status word before that would prove nothing.
    EXPECT_TRUE(card.awaitTrace("deck record ended after 0 frames"));
    EXPECT_EQ(CardWord(kDeckParameterBlock + 108), 0);
}

} // namespace
