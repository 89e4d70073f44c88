// Card access: window, reset, mailbox, parameter block, readiness and executives.
#include "devices/dacard.h"

#include "devices/daconfig.h"
#include "devices/daerror.h"
#include "devices/dalogic.h"
#include "devices/dastate.h"
#include "platform/cardbus.h"
#include "platform/devclock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Host-side copy of the parameter block. hlProcessParameters fills it from the configuration file
// and a ParamTable row, hlComputeParams derives the sizes and thresholds, and Download copies it
// into the card's transfer area. The readiness tests read the card's own block through the window
// instead, so a word changed here reaches the card only with the next download.
Params hlParams;
int hlTimeOut = 200;

namespace {
constexpr const char* kCardModule = "hlCommands";

// The bus-error guard: a SIGBUS or SIGSEGV while armed jumps back to the guarded call.
thread_local sigjmp_buf guardJump;
// Flag and jump buffer are per thread, so a fault on a thread without a guard never jumps into
// another thread's stack frame.
thread_local volatile sig_atomic_t guardArmed = 0;
std::atomic<int> strayBusErrors{0};

// Disarms before jumping, so a later fault cannot return to a guarded call that has already ended.
// The signal number is nonzero, which sends sigsetjmp in hlGuarded down its failure branch. The
// first five stray signals are only counted. A faulting instruction runs again when the handler
// returns, so a persistent fault soon reaches the sixth, which restores the default action and
// raises the signal again.
void BusErrorHandler(int sig) {
    if (guardArmed) {
        guardArmed = 0;
        siglongjmp(guardJump, sig);
    }
    // Not ours: count it, and let a real fault end the program as it would have.
    if (strayBusErrors.fetch_add(1) >= 5) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

volatile int32_t* Words(volatile uint8_t* p) {
    return reinterpret_cast<volatile int32_t*>(p);
}
// Gives a ParamWord position in the card's own block, not in hlParams. Each use is a fresh access
// to card memory, so callers that compare and then subtract a pointer copy it to a local first.
volatile int32_t& Control(int word) {
    return Words(dvState.cardBase + kCardControlBlock)[word];
}

int CardFd() {
    return dvState.driverDescriptor;
}
// A bus address for the port calls, not a pointer into the mapped window.
uint32_t PortAddress() {
    return uint32_t(dvState.cardAddress) + kCardDataPort;
}

// The patterns in use skip the entry's first word, which sscanf does not count, so a result of 1
// means the number was read. With %i, 0x10 reads as 16 and 010 as 8. A missing entry and an
// unreadable number both give the fallback; found tells the caller that it was used.
int ConfigInt(const char* key, const char* pattern, int fallback, bool* found = nullptr) {
    char line[256];
    int v = fallback;
    const bool have = readConfigFileEntry(key, line) == 0 && std::sscanf(line, pattern, &v) == 1;
    if (found) *found = have;
    return have ? v : fallback;
}

struct ResetArgs {
    int dummy;
};
// Pulses bit 1 of the control register and leaves the other bits as read: 0x09 is written as 0x0B
// and then as 0x09. The sleeps run with the guard armed, so a bus error that arrives late is still
// caught by hlResetZuz.
void ResetBody(void*) {
    volatile uint8_t* base = dvState.cardBase;
    const uint8_t reg = base[kCardControlRegister];
    DevClockSleepTicks(10);
    CardBusStore8(CardFd(), kCardControlRegister, uint8_t(reg | 2));
    // At 100 ticks per second the division gives 0; the lower bound of 1 keeps the pulse from
    // having no width.
    DevClockSleepTicks(std::max(1, DevClockTicksPerSecond / 1000));
    CardBusStore8(CardFd(), kCardControlRegister, uint8_t(reg & ~2));
    DevClockSleepTicks(10);
    // This is the word LoadBody polls for 0x12345678 when it loads executive 0, so a value left
    // from an earlier start must not remain here.
    Words(base + kCardCommandBlock)[0] = 0;
    DevClockSleepTicks(10);
}
// Does no access of its own: it only gives a pending bus error time to arrive while the guard is
// armed.
void ProbeBody(void*) {
    DevClockSleepTicks(10);
}
// Touches the window's areas and its last word: a window shorter than the card's faults here,
// under the guard, rather than in the first unguarded mailbox store.
void WindowBody(void*) {
    // The adapter's window is 256 KB: its last word, not the card's, ends what is mapped.
    const uint32_t mapped = uint32_t(std::min<int32_t>(dvState.windowLength, kCardWindowBytes));
    // The doorbell offset is rounded down to a word boundary because the reads are 32 bits wide.
    // The values are dropped, but volatile makes each read happen. For a mapped size of 0x40000
    // the last word read is at 0x3FFFC.
    for (uint32_t at : {kCardCommandBlock, kDeckCommandBlock, kDeckDoorbell & ~3u, mapped - 4})
        (void)Words(dvState.cardBase + at)[0];
}
} // namespace

// A fault abandons body in the middle, without running destructors or cleanup, so body must own
// nothing that needs releasing; LoadBody leaves its file to the caller for this reason. Calls must
// not nest on one thread, since they share a single jump buffer and flag. The previous handlers
// are put back on both outcomes.
int hlGuarded(void (*body)(void*), void* arg) {
    struct sigaction act {
    }, oldBus{}, oldSegv{};
    act.sa_handler = BusErrorHandler;
    sigemptyset(&act.sa_mask);
    // Keeps the signal deliverable inside its own handler, so the raise there takes effect at
    // once.
    act.sa_flags = SA_NODEFER;
    sigaction(SIGBUS, &act, &oldBus);
    sigaction(SIGSEGV, &act, &oldSegv);
    int result = 0;
    // The nonzero second argument saves the signal mask, and the jump restores it. Arming comes
    // after this call because the jump buffer is not valid before it.
    if (sigsetjmp(guardJump, 1) == 0) {
        guardArmed = 1;
        body(arg);
        guardArmed = 0;
    } else {
        result = -1;
    }
    sigaction(SIGBUS, &oldBus, nullptr);
    sigaction(SIGSEGV, &oldSegv, nullptr);
    return result;
}

int hlOpenDeviceDriver(int* fd, const char* path) {
    *fd = CardBusOpen(path);
    if (*fd < 0) {
        std::perror("Open Device Driver error ");
        return -1;
    }
    return 0;
}

int hlCloseDeviceDriver(int fd) {
    if (CardBusClose(fd) != 0) {
        std::perror("Close Device Driver error ");
        return -1;
    }
    return 0;
}

// The caller must set *handle before the call, because it is read as well as written. A boundary
// refusal leaves all three outputs as they were; any other mapping failure clears them.
int hlGetPointerToBaseAddress(int fd, uint32_t cardAddress, int adapter, int32_t length,
                              volatile uint8_t** card, void** handle, int32_t* windowLength) {
    if (adapter) {
        uint32_t status = 0;
        // A single bit of the mask is enough to refuse the adapter: a status of 0x04000000 fails,
        // 0x02000000 passes.
        if (CardBusAdapterStatus(fd, &status) != 0 || (status & 0xC5000000u)) {
            std::fprintf(stderr, "ERROR: Could not initialize Bit 3 Adaptor\n");
            std::fprintf(stderr, "adapter status 0x%08x\n", status);
            dvReport(kDvFailed, 5, 5, "hlInit", __LINE__, "Bad bus adapter status 0x%08x\n",
                     status);
            return -1;
        }
        // With the adapter, the caller's length is replaced by the adapter's fixed window size.
        length = 0x40000;
    }
    // Kept between calls, so that a caller still holding the handle from the last mapping passes
    // that same description to CardBusMap again. Any other handle starts from a blank one.
    static CardBusWindow window;
    if (*handle != window.mapping) window = CardBusWindow{};
    const CardBusMapResult r = CardBusMap(fd, cardAddress, size_t(length), &window);
    if (r == kCardBusCrossesBoundary) {
        std::printf("ERROR_ZUZ_CROSSED_PAGE_BOUNDRY\n");
        return 1;
    }
    if (r != kCardBusMapped) {
        *card = nullptr;
        *handle = nullptr;
        *windowLength = 0;
        std::printf("ERR_ZUZ_MMAP_FAILED\n");
        return 1;
    }
    *card = window.card;
    *handle = window.mapping;
    *windowLength = int32_t(window.length);
    return 0;
}

// The window must be mapped first, since ResetBody works through dvState.cardBase. The argument is
// ignored.
int hlResetZuz(int) {
    if (hlGuarded(ResetBody, nullptr) == 0) return 0;
    return dvReport(kDvFailed, 5, 5, "hlInit", __LINE__, "Bus error while resetting the card\n");
}

int hlResetBit3Zuz() {
    std::fprintf(stderr, "Opening the %s logical device.\n", "/dev/btg0");
    const int fd = CardBusOpen("/dev/btg0");
    if (fd < 0) {
        std::perror("ERROR: Could not open device");
        return dvReport(kDvFailed, 5, 5, "hlInit", __LINE__, "Could not open the adapter\n");
    }
    const int r = CardBusAdapterReset(fd);
    // Printed before the close, which could overwrite errno. The result is tested only after the
    // close, so the descriptor is released on both paths.
    if (r != 0) std::perror("ERROR: Could not reset the remote system");
    CardBusClose(fd);
    if (r != 0)
        return dvReport(kDvFailed, 5, 5, "hlInit", __LINE__, "Adapter reset of the card failed\n");
    std::fprintf(stderr, "ZUZ 50/51 Reset Complete.\n");
    return 0;
}

int hlProbeVmeSpace() {
    if (hlGuarded(ProbeBody, nullptr) != 0) {
        std::fprintf(stderr, "WARNING: Probe VME space signal(%d)\n", SIGBUS);
        return -1;
    }
    return 0;
}

int hlProbeWindow() {
    if (hlGuarded(WindowBody, nullptr) == 0) return 0;
    return dvReport(kDvFailed, 5, 5, "hlInit", __LINE__,
                    "Bus error in the card window: it is shorter than the card's\n");
}

// Takes effect from the next command. With 200 polls of 10 ms a silent card fails after about two
// seconds; 0 or less still allows one poll.
int hlSetTimeOut(int polls) {
    hlTimeOut = polls;
    return 0;
}

// Sends one command through the mailbox and waits for its completion. There is one command block
// and one reply block and no lock, so callers must not overlap commands. The card is told count,
// but all 14 parameter slots are written, so no value from an earlier command stays in an unused
// slot.
int hlSendCommand(int command, int count, int p1, int p2, int p3, int p4, int p5, int p6, int p7,
                  int p8, int p9, int p10, int p11, int p12, int p13, int p14) {
    dvLogf(9, 9, "hlSendCommand: cmd=%x\n", command);
    volatile int32_t* reply = Words(dvState.cardBase + kCardReplyBlock);
    volatile int32_t* block = Words(dvState.cardBase + kCardCommandBlock);
    // The completion marks must be cleared before the doorbell, or those of the previous command
    // would end the wait at once.
    reply[1] = 0;
    reply[2] = 0;
    const int params[14] = {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14};
    block[0] = command;
    block[1] = int32_t(0x88888888u);
    block[2] = 0x44444444;
    block[3] = count;
    for (int i = 0; i < 14; ++i)
        block[4 + i] = params[i];
    // A card whose bus no longer answers takes no command: said at once, not after the wait.
    if (CardBusStore8(CardFd(), kCardDoorbell, 0) != 0 && errno == ETIMEDOUT)
        return dvReport(kDvFailed, 7, 7, kCardModule, __LINE__,
                        "hlSendCommand: the card does not answer command %i\n", command);
    int left = hlTimeOut;
    // Either mark ends the wait. The result in reply[0] is looked at only after that; nonzero
    // means the card refused the command.
    while (reply[1] != 0x44444444 && reply[2] != int32_t(0x88888888u)) {
        DevClockSleepTicks(DevClockTicksPerSecond / 100);
        if (--left <= 0)
            return dvReport(kDvFailed, 7, 7, kCardModule, __LINE__,
                            "hlSendCommand: Timeout on command %i\n", command);
    }
    if (reply[0] != 0)
        return dvReport(kDvFailed, 5, 5, kCardModule, __LINE__, "hlCommand: resp = %i\n", reply[0]);
    return 0;
}

int hlStop() {
    dvLogf(8, 8, "hlStop\n");
    return hlSendCommand(2, 0);
}
int hlResume() {
    dvLogf(9, 9, "hlResume called\n");
    return hlSendCommand(3, 0);
}
int hlPause() {
    return hlSendCommand(4, 0);
}
int hlTrigger(int value) {
    dvLogf(8, 8, "hlTrigger called\n");
    return hlSendCommand(19, 1, value);
}
int hlAdvanceVme() {
    return hlSendCommand(23, 0);
}
int hlCommandProcessParameters() {
    dvLogf(8, 8, "hlCommandProcessParameters called\n");
    return hlSendCommand(29, 0);
}
// Makes up to ten attempts and returns the result of the last. Each failure is reported by
// hlSendCommand, and with the default timeout a silent card can hold the caller for about 20
// seconds.
int hlSetCurPhisicFrame(int frame) {
    int r = -1;
    for (int i = 0; i < 10 && r != 0; ++i)
        r = hlSendCommand(33, 1, frame);
    return r;
}

// start and length are in bytes and go to the card as 32-bit words: start 4096 and length 1024
// send 256 and 1024. Both should be multiples of 4, because the division drops any remainder. The
// destination is written only when the command succeeds.
int hlGetBitmap(int start, int length, void* destination) {
    const int r = hlSendCommand(22, 2, length / 4, start / 4);
    if (r == 0)
        std::memcpy(destination, const_cast<uint8_t*>(dvState.cardBase + kCardTransferArea),
                    size_t(length));
    return r;
}

// The data must be in the transfer area before the command tells the card to take it. Download
// places the parameter block in the same area, so neither may run while the other is using it.
int hlSetBitmap(int start, int length, const void* source) {
    std::memcpy(const_cast<uint8_t*>(dvState.cardBase + kCardTransferArea), source, size_t(length));
    return hlSendCommand(21, 2, length / 4, start / 4);
}

// Builds hlParams for one format, downloads it, and only then updates dvState and the deck's
// timecode word. A failure on the way leaves those untouched, although hlParams may already be
// partly changed.
int hlProcessParameters(int format) {
    dvLogf(8, 8, "hlProcessParameters called\n");
    // format indexes ParamTable below, so it must be checked first.
    if (format < 0 || format >= kXlxFormats)
        return dvReport(kDvFailed, 5, 5, kCardModule, __LINE__, "Invalid format %d\n", format);
    int32_t* w = hlParams.w;
    bool found = false;
    const int mb = ConfigInt("MEM_SIZE", "%*s %i", 32, &found);
    if (!found) {
        dvReport(kDvFailed, 5, 5, kCardModule, __LINE__,
                 "Using default memory size of 32 Megabytes.\n");
        w[kPrmMemSize] = 0x2000000;
    } else {
        // Megabytes to bytes in a 32-bit signed word: 32 gives 33554432, and a value must stay
        // below 2048 to fit.
        w[kPrmMemSize] = mb * 1048576;
    }
    w[kPrmCrcSkew] = ConfigInt("SKEW", "%*s %i", 2);
    w[kPrmCrcSkewFixed] = 1;
    char line[256], vtr[256];
    // A missing entry, or one without a second word, counts as SONY_DVR2000. The order of the
    // tests matters: vtr is compared only once sscanf has filled it.
    if (readConfigFileEntry("VTR_TYPE", line) != 0 || std::sscanf(line, "%*s %255s", vtr) != 1 ||
        std::strcmp(vtr, "SONY_DVR2000") == 0) {
        w[kPrmVtrType] = 1;
    } else if (std::strcmp(vtr, "PANA_D5") == 0) {
        w[kPrmVtrType] = 2;
    } else {
        return dvReport(kDvFailed, 5, 5, kCardModule, __LINE__,
                        "Unknown VTR_TYPE in zuzConfigFile.\n");
    }
    w[kPrmReadRetryCount] = ConfigInt("READ_RETRY_COUNT", "%*s %i", 3);
    const int32_t* row = ParamTable[format];
    w[kPrmLineBytes] = row[0];
    w[kPrmNumLines] = row[1];
    w[kPrmDserStart] = row[2];
    w[kPrmDserEnd] = row[3];
    w[kPrmDserPhase] = row[4];
    w[kPrmEserStart] = row[5];
    w[kPrmEserEnd] = row[6];
    w[kPrmEserPhase] = row[7];
    w[kPrmWord160] = row[8];
    w[kPrmWord260] = row[9];
    w[kPrmWord264] = row[10];
    w[kPrmWord276] = row[11];
    w[kPrmWord268] = row[12];
    // Needs the memory size, line bytes and line count stored above.
    hlComputeParams();
    if (hlDownloadParameters() != 0)
        return dvReport(kDvFailed, 5, 5, kCardModule, __LINE__,
                        "hlDownloadParameters failed in hlProcessParameters\n");
    dvState.cardFrameCapacity = w[kPrmNumFrames];
    dvState.timecodeType = row[13];
    // Byte offset 116 is word 29 of the deck's block. The timecode type is not part of hlParams,
    // so it is written separately.
    Words(dvState.cardBase + kDeckParameterBlock)[116 / 4] = row[13];
    return 0;
}

// Works in 8-byte units. For 1440 line bytes, 500 lines and 32 MB: 180 units a line, a frame
// length of 90000, a field of 45000, and 4194304 / 90000 = 46 whole frames, so the top of memory
// is 4140000. The remainder is left out so that the ring wraps on a frame boundary. A frame length
// of 0 gives 0 frames instead of a division by zero.
int hlComputeParams() {
    dvLogf(8, 8, "hlComputeParams called\n");
    int32_t* w = hlParams.w;
    const int32_t units = w[kPrmLineBytes] / 8;
    w[kPrmFrameLen] = units * w[kPrmNumLines];
    w[kPrmFieldLen] = w[kPrmFrameLen] / 2;
    w[kPrmNumFrames] = w[kPrmFrameLen] ? (w[kPrmMemSize] / 8) / w[kPrmFrameLen] : 0;
    w[kPrmTopOfMem] = w[kPrmNumFrames] * w[kPrmFrameLen];
    w[kPrmVmeXfer] = 2 * units;
    w[kPrmVmeIncr] = 2 * units;
    w[kPrmField1Offset] = units;
    w[kPrmSdiXfer] = units;
    w[kPrmSdiIncr] = 2 * w[kPrmSdiXfer];
    w[kPrmSuspendThreshPlay] = w[kPrmFrameLen];
    w[kPrmSuspendThreshRec] = 2 * w[kPrmFrameLen];
    w[kPrmVmeSuspendThreshWrite] = 3 * w[kPrmFrameLen];
    // One frame less half a transfer: 90000 - 360 / 2 = 89820 in the example above.
    w[kPrmVmeSuspendThreshRead] = w[kPrmFrameLen] - w[kPrmVmeXfer] / 2;
    // Neither readiness test accepts 0: hlIsUpldEnabled wants 1 and hlIsDwnldEnabled wants 2.
    w[kPrmTransferDirection] = 0;
    return 0;
}

namespace {
// The parameter download and the buffer clearing share all but their messages and the
// adapter path's pauses.
int Download(const char* who, bool pauses) {
    // The card is stopped before its parameters and ring pointers are replaced.
    if (hlStop() != 0)
        return dvReport(kDvFailed, 5, 5, kCardModule, __LINE__, "hlStop failed in %s\n", who);
    CardBusStore8(CardFd(), kCardControlRegister, 0);
    int32_t* w = hlParams.w;
    // Equal pointers mean an empty ring, so both start at 0.
    w[kPrmSdiPtrShared] = 0;
    w[kPrmVmePtr] = 0;
    w[kPrmCurrentFrame] = 0;
    w[kPrmStartFrame] = 0;
    w[kPrmSuspendEnabled] = 1;
    // The whole block must be in place before the next command makes the card process it.
    volatile int32_t* area = Words(dvState.cardBase + kCardTransferArea);
    for (int i = 0; i < kParamWords; ++i)
        area[i] = w[i];
    if (hlCommandProcessParameters() != 0)
        return dvReport(kDvFailed, 5, 5, kCardModule, __LINE__,
                        "hlCommandProcessParameters failed in %s\n", who);
    CardBusStore8(CardFd(), kCardControlRegister, 0);
    DevClockSleepTicks(30);
    CardBusStore8(CardFd(), kCardControlRegister, 8);
    // Splits the low 16 bits of v over two port words. With a transfer of 360, v is 1024 - 720 =
    // 304, or 0x130, giving a = 0x30000700 and b = 0x01000000. The pair is sent twice while the
    // control register holds 8, and 9 is written only afterwards.
    const uint32_t v = uint32_t(1024 - 2 * w[kPrmVmeXfer]);
    const uint32_t a = ((v & 0xFF) << 24) | 0x700, b = (v & 0xFF00) << 16;
    if (dvState.busAdapter == 1) {
        const uint32_t words[4] = {a, b, a, b};
        if (pauses) DevClockSleepTicks(2);
        if (!pauses) std::fprintf(stderr, " WARNING !!! Writing to FIFO \n");
        if (CardBusPortWrite(CardFd(), PortAddress(), words, sizeof words, 1) != 0)
            std::perror(pauses ? "write error in FIFO programming" : "write error");
        if (!pauses) std::fprintf(stderr, "Writing to FIFO done\n");
        if (pauses) DevClockSleepTicks(5);
    } else {
        CardBusPortStore32(CardFd(), PortAddress(), a);
        CardBusPortStore32(CardFd(), PortAddress(), b);
        CardBusPortStore32(CardFd(), PortAddress(), a);
        CardBusPortStore32(CardFd(), PortAddress(), b);
    }
    CardBusStore8(CardFd(), kCardControlRegister, 9);
    return 0;
}
} // namespace

int hlDownloadParameters() {
    dvLogf(8, 8, "hlDownloadParameters called\n");
    return Download("hlDownloadParameters", true);
}

int hlClearDwnldBuffer() {
    return Download("hlClearDwnldBuffer", false);
}

// Says whether enough data waits in the ring to read. With a top of 4140000, vme at 4100000 and
// sdi at 60000, the difference is -4040000 and wraps to a fill of 100000. That passes a threshold
// of 89820, but once triggered seven times the threshold, 628740, is required.
int hlIsUpldEnabled() {
    if (Control(kPrmTransferDirection) != 1) return 0;
    const int32_t vme = Control(kPrmVmePtr), sdi = Control(kPrmSdiPtrShared);
    int32_t fill = sdi - vme;
    if (sdi < vme) fill += Control(kPrmTopOfMem);
    const int32_t thresh = Control(kPrmVmeSuspendThreshRead);
    if (fill < thresh) return 0;
    if (Control(kPrmTriggered) && fill < 7 * thresh) return 0;
    return 1;
}

int hlDwnldRoomFor(int frames) {
    const int32_t vme = Control(kPrmVmePtr), sdi = Control(kPrmSdiPtrShared);
    int64_t used = int64_t(vme) - sdi;
    if (vme < sdi) used += Control(kPrmTopOfMem);
    // The write threshold already covers the first frame, so only the further ones are added: 2
    // frames need 270000 + 90000 = 360000 units. The 64-bit arithmetic keeps a large frame count
    // from overflowing.
    const int64_t needed =
        int64_t(Control(kPrmVmeSuspendThreshWrite)) + int64_t(frames - 1) * Control(kPrmFrameLen);
    return Control(kPrmTopOfMem) - used >= needed ? 1 : 0;
}

// Needs free space of at least the write threshold. Once triggered, the ring must also hold at
// least one threshold of data, or three when cardMode is 1: 810000 units for a threshold of
// 270000.
int hlIsDwnldEnabled() {
    if (Control(kPrmTransferDirection) != 2) {
        dvLogf(9, 9, "Fifo Not Ready\n");
        return 0;
    }
    const int32_t vme = Control(kPrmVmePtr), sdi = Control(kPrmSdiPtrShared);
    int32_t used = vme - sdi;
    if (vme < sdi) used += Control(kPrmTopOfMem);
    const int32_t thresh = Control(kPrmVmeSuspendThreshWrite);
    if (Control(kPrmTopOfMem) - used < thresh) return 0;
    const int32_t k = dvState.cardMode == 1 ? 3 : 1;
    if (Control(kPrmTriggered) && used < k * thresh) return 0;
    return 1;
}

namespace {
// Waits on the boot program's handshake word; bounded, for a card that never answers.
constexpr int kBootReadyRounds = 20;     // of 10 ticks and half a second each
constexpr long kBlockAnswerTicks = 1000; // ten seconds for the card to take a block

// Carries arguments and outcome across the guard, which passes only a pointer. The caller keeps
// ownership of the file. lastLine holds the last line copied to the card, for the message when a
// block is refused.
struct LoadArgs {
    FILE* file;
    volatile int32_t* handshake;
    const char* result; // what failed, or null
    char lastLine[256];
};

// Sends the file in blocks through a handshake: wait for the boot word, copy lines as
// NUL-terminated strings, store the byte count, change hs[0], then wait for the card to change it
// again. An answer of -1 refuses the block, -2 ends the load early, and any other value asks for
// more.
void LoadBody(void* p) {
    LoadArgs* a = static_cast<LoadArgs*>(p);
    volatile int32_t* hs = a->handshake;
    int rounds = 0;
    while (hs[0] != 0x12345678) {
        if (++rounds > kBootReadyRounds) {
            a->result = "boot";
            return;
        }
        DevClockSleepTicks(10);
        DevClockSleepTicks(DevClockTicksPerSecond / 2);
        dvLog(9, 7, ".");
    }
    if (rounds) dvLog(9, 7, "\n");
    char ident[64];
    for (int i = 0; i < 63; ++i)
        ident[i] = char(reinterpret_cast<volatile char*>(hs)[0x200 + i]);
    ident[63] = '\0';
    dvLogf(8, 8, "ZUZ ROM: %s\n", ident);
    volatile char* block = reinterpret_cast<volatile char*>(hs) + 0x400;
    int fill = 0;
    bool atEnd = false;
    while (!atEnd) {
        char line[256];
        if (std::fgets(line, sizeof line, a->file)) {
            line[std::strcspn(line, "\r\n")] = '\0';
            if (!*line) continue;
            std::memcpy(a->lastLine, line, sizeof line);
            const int n = int(std::strlen(line)) + 1;
            for (int i = 0; i < n; ++i)
                block[fill + i] = line[i];
            fill += n;
            // A block is sent once it passes 6912 bytes. A line takes at most 256 with its NUL, so
            // a block never exceeds 7168 bytes and, starting at 0x400, ends by offset 0x2000.
            if (fill <= 6912) continue;
        } else {
            atEnd = true;
        }
        // The count goes first because the change of hs[0] announces the block. The last block is
        // marked -3 and may be empty; the others use the card's last answer plus one, so the first
        // sends 0x12345679.
        hs[1] = fill;
        const int32_t sent = atEnd ? -3 : hs[0] + 1;
        hs[0] = sent;
        dvLog(9, 7, ".");
        long waited = 0;
        while (hs[0] == sent) {
            if ((waited += 10) > kBlockAnswerTicks) {
                a->result = "block";
                return;
            }
            DevClockSleepTicks(10);
        }
        if (hs[0] == -1) {
            a->result = "record";
            return;
        }
        if (hs[0] == -2) atEnd = true;
        fill = 0;
    }
    hs[0] = -2;
    dvLog(9, 7, "\n");
}
} // namespace

// The file is opened and closed outside the guard, so it is closed even when a bus error cuts
// LoadBody short. A null result means success; "record" gets its own message with the last line
// sent, and other results are quoted as they are.
int hlLoadExecutive(const char* path, int executive) {
    LoadArgs args{};
    args.file = std::fopen(path, "r");
    if (!args.file) {
        char what[300];
        std::snprintf(what, sizeof what, "fopen(%s)", path);
        std::perror(what);
        return dvReport(kDvFailed, 1, 1, "hlInit", __LINE__, "Cannot open executive %s\n", path);
    }
    dvLogf(8, 8, executive == 0 ? "Load ZUZ memory controller\n" : "Load ZUZ 422 controller\n");
    args.handshake =
        Words(dvState.cardBase + (executive == 0 ? kCardCommandBlock : kDeckCommandBlock));
    const int guarded = hlGuarded(LoadBody, &args);
    std::fclose(args.file);
    if (guarded != 0) {
        std::fprintf(stderr, "hlLoadExecutive() signal(%d) detected\n", SIGBUS);
        return dvReport(kDvFailed, 1, 1, "hlInit", __LINE__, "Bus error while loading %s\n", path);
    }
    if (args.result && std::strcmp(args.result, "record") == 0)
        return dvReport(kDvFailed, 1, 1, "hlInit", __LINE__, "Download failed at record %s\n",
                        args.lastLine);
    if (args.result)
        return dvReport(kDvFailed, 1, 1, "hlInit", __LINE__,
                        "Card boot program %d does not answer (%s)\n", executive, args.result);
    return 0;
}

// Prints the card's live block, so pointers may move between two lines of output.
void hlPrintMemShared() {
    volatile int32_t* c = Words(dvState.cardBase + kCardControlBlock);
    auto d = [&](const char* name, int w) { std::printf("%s = %i\n", name, c[w]); };
    auto x = [&](const char* name, int w) { std::printf("%s = 0x%x\n", name, c[w]); };
    // Zero sizes, as before any download, are replaced by 1 because both serve as divisors below.
    const int32_t frameLen = c[kPrmFrameLen] ? c[kPrmFrameLen] : 1;
    const int32_t units = c[kPrmLineBytes] / 8 ? c[kPrmLineBytes] / 8 : 1;
    d("eserStart", kPrmEserStart), d("eserEnd", kPrmEserEnd), d("eserPhase", kPrmEserPhase);
    d("dserStart", kPrmDserStart), d("dserEnd", kPrmDserEnd), d("dserPhase", kPrmDserPhase);
    d("numLines", kPrmNumLines);
    std::printf("memSize = 0x%08x\n", c[kPrmMemSize]);
    d("suspendThreshRec", kPrmSuspendThreshRec), d("suspendThreshPlay", kPrmSuspendThreshPlay);
    std::printf("lineBytes %i\n\n", c[kPrmLineBytes]);
    // With a frame length of 90000 and 180 units a line, a pointer of 183600 prints as 2 whole
    // frames and 3600 / 180 = 20 extra lines.
    std::printf("vmePtr = 0x%08x, whole = %i, extra lines = %i\n", c[kPrmVmePtr],
                c[kPrmVmePtr] / frameLen, c[kPrmVmePtr] % frameLen / units);
    std::printf("sdiPtrShared = 0x%08x, %i\n", c[kPrmSdiPtrShared], c[kPrmSdiPtrShared] / frameLen);
    std::printf("sdiPtrLocalBase = 0x%08x, %i\n", c[kPrmSdiPtrLocalBase],
                c[kPrmSdiPtrLocalBase] / frameLen);
    std::printf("sdiPtrLocal = 0x%08x, %i\n", c[kPrmSdiPtrLocal], c[kPrmSdiPtrLocal] / frameLen);
    d("vmeIncr", kPrmVmeIncr), d("sdiIncr", kPrmSdiIncr);
    std::printf("\n");
    d("topOfMem", kPrmTopOfMem), d("numFrames", kPrmNumFrames), d("vmeXfer", kPrmVmeXfer);
    d("sdiXfer", kPrmSdiXfer);
    std::printf("frameLen = %i, 0x%08x\n", c[kPrmFrameLen], c[kPrmFrameLen]);
    d("fieldLen", kPrmFieldLen), d("field1Offset", kPrmField1Offset);
    std::printf("\n");
    x("state", kPrmState), x("start_frame", kPrmStartFrame), x("current_frame", kPrmCurrentFrame);
    x("logic_frame", kPrmLogicFrame), x("frame_diff", kPrmFrameDiff);
    x("eofMessageType", kPrmEofMessageType), x("triggered", kPrmTriggered);
    x("suspendEnabled", kPrmSuspendEnabled), x("vme_int_enabled", kPrmVmeIntEnabled);
    x("vme_upld_enabled", kPrmVmeUpldEnabled), x("printCrcFlag", kPrmPrintCrcFlag);
    x("mode", kPrmMode);
    std::printf("\n");
    d("crcSkewFound", kPrmCrcSkewFound), d("crcSkewFixed", kPrmCrcSkewFixed);
    d("crcSkew", kPrmCrcSkew), d("crcInIndex", kPrmCrcInIndex), d("crcOutIndex", kPrmCrcOutIndex);
    d("vmeSuspendThreshWrite", kPrmVmeSuspendThreshWrite);
    d("vmeSuspendThreshRead", kPrmVmeSuspendThreshRead);
}

// Prints the card's copy of the frame length, in 8-byte units rather than bytes.
void checkEmb() {
    std::fprintf(stderr, "Emb->Params.frameSize = %d\n",
                 Words(dvState.cardBase + kCardControlBlock)[kPrmFrameLen]);
}
