// The deck mailbox, its three senders and the deck commands.
#include "devices/dadeck.h"

#include "devices/dadma.h"
#include "devices/daerror.h"
#include "devices/dastate.h"
#include "devices/datimecode.h"
#include "platform/cardbus.h"
#include "platform/devclock.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr const char* kDeckModule = "hl422";
// The second mark does not fit a positive int32_t, hence the cast: it has to compare equal to a
// signed word read from the card.
constexpr int32_t kAckFirst = 0x44444444, kAckSecond = int32_t(0x88888888u);
// At 100 ticks a second, 5000 pauses of ten ticks are 500 seconds, and 1000000 pauses of a
// hundredth of a second are 10000 seconds.
constexpr long kWaitPauses = 5000, kLongWaitPauses = 1000000;
constexpr long kBufferIdleTicks = 6000; // a minute for the transfer thread to empty its buffers
constexpr int kBitmapMax = 6000;

// Volatile, because the other side of the window belongs to the card: each access must really
// reach it and not be kept in a register.
volatile int32_t* Block() {
    return &CardWord(kDeckCommandBlock);
}
volatile int32_t* Reply() {
    return &CardWord(kDeckReplyBlock);
}
// Either mark is enough; the sender does not wait for both.
bool Acknowledged() {
    return Reply()[1] == kAckFirst || Reply()[2] == kAckSecond;
}

// Posts the command and rings the deck's doorbell: false when the card's bus no longer
// answers (the command cannot have arrived).
bool Post(int code, const int32_t (&p)[15]) {
    // Both acknowledgement words are cleared before the command is written. Otherwise the answer
    // to the previous command would be taken for this one's.
    Reply()[1] = 0;
    Reply()[2] = 0;
    // The block is 18 words: the code, the two marks and 15 parameters. The doorbell rings after
    // all of them, so the card finds a complete command.
    volatile int32_t* b = Block();
    b[0] = code;
    b[1] = kAckSecond;
    b[2] = kAckFirst;
    for (int i = 0; i < 15; ++i)
        b[3 + i] = p[i];
    // Only a bus time-out counts as a failure here; a store that fails with another errno is
    // treated as posted.
    return CardBusStore8(dvState.driverDescriptor, kDeckDoorbell, 0) == 0 || errno != ETIMEDOUT;
}

int DeckSilent(int code) {
    return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__,
                    "The card does not answer deck command %i.\n", code);
}

// Only fills the error record. The senders return 0 after it, so a caller who needs the card's
// response has to look there.
void Refused() {
    if (Reply()[0] != 0)
        dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__, "hlCommand: resp = %i\n", Reply()[0]);
}

// Parameters not given are sent as 0. The list must not hold more than the 15 values of the block.
int Simple(int code, std::initializer_list<int32_t> values) {
    int32_t p[15] = {};
    int i = 0;
    for (int32_t v : values)
        p[i++] = v;
    return hl422SendCommand(code, p);
}

int32_t Pack(int h, int m, int s, int f) {
    return tcPackTC(h, m, s, f, dvState.timecodeType);
}
bool Valid(int h, int m, int s, int f) {
    return tcValidateTC(h, m, s, f, dvState.timecodeType) == 0;
}

// The write ends wait until the transfer thread has handed every buffer to the card.
int WaitBuffersIdle() {
    // The flush comes first, before the states are looked at.
    hlDmaFlushDwnld();
    long waited = 0;
    for (;;) {
        // Picks the first buffer that is still busy, 0 before 1, or -1 when both are idle.
        const int busy = currentBufferState[0].load() != 0   ? 0
                         : currentBufferState[1].load() != 0 ? 1
                                                             : -1;
        if (busy < 0) return 0;
        // A transfer thread that gave up (a card that stopped answering) empties nothing more.
        if (dvState.dmaWord.load() != 0) return hlDmaStopped();
        // Each round counts as ten ticks even when the wait ends early, so the limit also bounds
        // the number of rounds: about 600.
        if ((waited += 10) > kBufferIdleTicks)
            return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__,
                            "Transfer buffers never emptied before the end of the write\n");
        // Ten ticks, or less once the transfer thread hands that buffer back.
        DevClockWaitTicks(&currentBufferState[busy], currentBufferState[busy].load(), 10);
    }
}
} // namespace

int hl422SendCommand(int code, const int32_t (&params)[15]) {
    dvLogf(9, 9, "hl422SendCommand cmd=0x%0x\n", code);
    if (!Post(code, params)) return DeckSilent(code);
    long left = kWaitPauses;
    // Checked before the first pause, so an answer that is already there costs no delay.
    while (!Acknowledged()) {
        DevClockSleepTicks(10);
        if (--left < 0)
            return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__, "%s:%i: ZUZ timeout.\n",
                            kDeckModule, __LINE__);
    }
    Refused();
    return 0;
}

// A 0 means only that the command was posted. Nobody looks at its acknowledgement, and the next
// command clears those words.
int hl422SendCommandNoWait(int code, const int32_t (&params)[15]) {
    return Post(code, params) ? 0 : DeckSilent(code);
}

// In spite of its name it gives up in the end, after the long wait of kLongWaitPauses. The bitmap
// transfers use it.
int hl422SendCommandNoTimeout(int code, const int32_t (&params)[15]) {
    if (!Post(code, params)) return DeckSilent(code);
    long left = kLongWaitPauses;
    while (!Acknowledged()) {
        DevClockSleepTicks(DevClockTicksPerSecond / 100);
        if (--left < 0)
            return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__,
                            "hlSendCommandTo422:DV_ERROR %i\n", 0);
    }
    Refused();
    return 0;
}

// Three leading words and twelve data bytes, one byte to a word, fill the 15 parameters exactly.
// Null data sends zeros; otherwise the caller must supply at least twelve bytes.
int hl422Send422IndexCommand(int index, const uint8_t* data) {
    int32_t p[15] = {20, 0, index};
    for (int i = 0; i < 12; ++i)
        p[3 + i] = data ? data[i] : 0;
    return hl422SendCommand(36, p);
}

int hl422PlayTape() {
    return hl422Send422IndexCommand(10, nullptr);
}
int hl422RecordTape() {
    return hl422Send422IndexCommand(10, nullptr);
}
int hl422RewindTape() {
    return hl422Send422IndexCommand(10, nullptr);
}
int hl422EjectTape() {
    return hl422Send422IndexCommand(10, nullptr);
}
int hl422FastForwardTape() {
    return hl422Send422IndexCommand(11, nullptr);
}

int hl422ReadDataFramesRequest(int ah, int am, int as, int af, int bh, int bm, int bs, int bf,
                               int offset, int frames) {
    dvLogf(8, 8, "hl422ReadDataFramesRequest called\n");
    // All arguments are checked before anything is packed, so a bad request never reaches the
    // deck.
    if (!Valid(ah, am, as, af) || !Valid(bh, bm, bs, bf) || offset < 0 || frames < 0)
        return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__,
                        "Bad timecode in hl422ReadDataFramesRequest \n");
    return Simple(40, {12, Pack(ah, am, as, af), Pack(bh, bm, bs, bf), offset, frames});
}

int hl422WriteDataFramesRequest(int ah, int am, int as, int af, int ih, int im, int is, int iff,
                                int frames, int eh, int em, int es, int ef) {
    dvLogf(8, 8, "hl422WriteDataFramesRequest called\n");
    if (!Valid(ah, am, as, af) || !Valid(ih, im, is, iff) || !Valid(eh, em, es, ef))
        return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__,
                        "Bad timecode in hl422WriteDataFramesRequest \n");
    // The deck is given the in-point plus 59 minutes as the end of its recording window.
    tcTimeCode_t end;
    // 59 * 60 seconds are turned into frames of the current timecode type and added: from
    // 01:00:00:00 in a type that drops no frames, the window ends at 01:59:00:00.
    tcAddFrames(&end, ih, im, is, iff, tcSecondsToFrames(59 * 60, dvState.timecodeType),
                dvState.timecodeType);
    // Negative hours mean that no end could be computed; the deck is then given -1 instead of a
    // packed timecode.
    const int32_t packedEnd = end.hours < 0 ? -1
                                            : tcPackTC(end.hours, end.minutes, end.seconds,
                                                       end.frames, dvState.timecodeType);
    return Simple(41, {20, Pack(ah, am, as, af), Pack(ih, im, is, iff), frames, packedEnd});
}

int hl422ReadVideoFramesRequest(int ih, int im, int is, int iff, int oh, int om, int os, int of) {
    dvLogf(8, 8, "hl422ReadVideoFramesRequest called\n");
    if (!Valid(ih, im, is, iff) || !Valid(oh, om, os, of))
        return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__,
                        "Bad timecode in hl422ReadVideoFramesRequest \n");
    return Simple(46, {20, Pack(ih, im, is, iff), Pack(oh, om, os, of)});
}

int hl422WriteVideoFramesRequest(int ih, int im, int is, int iff, int oh, int om, int os, int of) {
    dvLogf(8, 8, "hl422WriteVideoFramesRequest called\n");
    if (!Valid(ih, im, is, iff) || !Valid(oh, om, os, of))
        return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__,
                        "Bad timecode in hl422WriteVideoFramesRequest \n");
    return Simple(47, {20, Pack(ih, im, is, iff), Pack(oh, om, os, of)});
}

int hl422WriteDataFramesEnd() {
    dvLogf(8, 8, "hl422WriteDataFramesEnd called\n");
    // The end is sent only when the buffers are empty, or the deck would be told to finish while
    // frames are still on their way. If the wait fails, the end is not sent.
    if (WaitBuffersIdle() != 0) return -1;
    return Simple(42, {20});
}

int hl422ReadDataFramesEnd() {
    dvLogf(8, 8, "hl422ReadDataFramesEnd called\n");
    return Simple(43, {20});
}

int hl422AbortDataRead() {
    dvLogf(8, 8, "hl422AbortDataRead called\n");
    return Simple(45, {});
}

int hl422WriteVideoFramesEnd() {
    // With bit 0x4 of editFlags set, the wait is skipped and the end goes out at once.
    if (!(dvState.editFlags & 0x4) && WaitBuffersIdle() != 0) return -1;
    return Simple(48, {20});
}

int hl422ReadVideoFramesEnd() {
    dvLogf(8, 8, "hl422ReadVideoFramesEnd called\n");
    return Simple(49, {20});
}

int hl422ClearBitmap() {
    return Simple(54, {20});
}
int hl422ShowBitmap() {
    return Simple(55, {20});
}

// Posts without waiting for the answer, so the caller gets control back at once.
// hl422WriteRequestNoTape uses the same code 56 with another second value, and does wait.
int hl422Trigger() {
    const int32_t p[15] = {1, 14};
    return hl422SendCommandNoWait(56, p);
}

int hl422WriteRequestNoTape() {
    return Simple(56, {1, 2});
}
int hl422Stop() {
    return Simple(57, {});
}

int hl422UpLoadBitmap(int offset, int bytes, void* destination) {
    dvLogf(8, 8, "hl422UpLoadBitmap called\n");
    if (!destination || bytes < 0 || bytes > kBitmapMax)
        return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__, "null ptr error in upldBitmap\n");
    const int32_t p[15] = {20, offset, bytes};
    // The card must have filled the bitmap area before it is copied, so the copy follows the
    // acknowledgement.
    if (hl422SendCommandNoTimeout(53, p) != 0) return -1;
    std::memcpy(destination, const_cast<uint8_t*>(dvState.cardBase + kBitmapArea), size_t(bytes));
    return 0;
}

int hl422DwnLoadBitmap(int offset, int bytes, const void* source) {
    dvLogf(8, 8, "hl422DwnLoadBitmap called\n");
    if (!source || bytes < 0 || bytes > kBitmapMax)
        return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__, "null ptr error in dwnldBitmap\n");
    // The other way round from the upload: the data has to be in the area before the command tells
    // the card to take it. Both directions share this one area, so two transfers must not overlap.
    std::memcpy(const_cast<uint8_t*>(dvState.cardBase + kBitmapArea), source, size_t(bytes));
    const int32_t p[15] = {20, offset, bytes};
    return hl422SendCommandNoTimeout(52, p);
}

int hl422WaitForTransferToEnd() {
    long waited = 0;
    // The word must become 0 within 6000 pauses of one tick, a minute. A further second is then
    // waited before success is returned.
    while (CardWord(kDeckParameterBlock + 4) != 0) {
        if (++waited > kBufferIdleTicks)
            return dvReport(kDvFailed, 5, 5, kDeckModule, __LINE__, "Deck transfer never ended\n");
        DevClockSleepTicks(1);
    }
    DevClockSleepTicks(DevClockTicksPerSecond);
    return 0;
}
