// The recorder's client operations: opening with the device string and trace bits from the
// environment, the status record, sync, video mode, quality, quantisation tables, the option
// types, slave and preset, black and live with their bounded waits, stop, go-to, in and out
// points, timecode texts, the firmware download, the debug text and the error texts.
#include "devices/mjratoms.h"

#include "platform/devclock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mjr {

namespace {

// Polls flagAtom (with the running counter) until the flag reads 0 or the counter has moved on
// by two; returns the last flag.
int WaitFlag(Handle* h, uint32_t flagAtom, uint32_t* flag) {
    uint32_t counter = 0;
    // Flag and counter are asked in one block, so both come from the same exchange.
    MJR_TRY(Ask(h, flagAtom, flag));
    MJR_TRY(Ask(h, 0x7, &counter));
    MJR_TRY(isp_flush(h));
    const uint32_t start = counter;
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFFF to 0 is 1, so
    // polling goes on, and at 1 it is 2 and polling ends.
    while (*flag != 0 && counter - start <= 1) {
        MJR_TRY(Ask(h, flagAtom, flag));
        MJR_TRY(Ask(h, 0x7, &counter));
        MJR_TRY(isp_flush(h));
    }
    // 0 means that the exchanges worked, not that the flag cleared; the caller has to look at the
    // flag.
    return 0;
}

} // namespace

void sv_nap(Handle*, long microseconds) {
    // Rounds down to whole clock ticks, so a wait shorter than one tick does not sleep at all.
    const long ticks = microseconds / (1000000 / DevClockTicksPerSecond);
    if (ticks > 0) DevClockSleepTicks(ticks);
}

Handle* sv_open(const char* setup) {
    // A null or empty string falls back to the environment, and then to plain "SCSI".
    if (!setup || !*setup) {
        const char* env = std::getenv("SCSIVIDEO_CMD");
        setup = env ? env : "SCSI";
    }
    // The trace bits are global, so opening one handle sets or clears them for all others. The
    // text is read as decimal: 3 turns on both the firmware line and the atom trace of isp_flush.
    if (const char* dbg = std::getenv("SCSIVIDEO_DEBUG")) {
        sv_debug = uint32_t(std::strtol(dbg, nullptr, 10));
        // Bit 0x80 suppresses this announcement.
        if (!(sv_debug & 0x80)) std::fprintf(stderr, "sv_debug set to %x (%s)\n", sv_debug, dbg);
    } else {
        sv_debug = 0;
    }
    Handle* h = new (std::nothrow) Handle;
    if (!h) {
        std::fprintf(stderr, "sv_open: Out of memory\n");
        return nullptr;
    }
    h->magic = kMagic;
    // A starting value until a reply has been seen; isp_flush replaces it with the level the
    // recorder reports.
    h->firmware = 12;
    if (isp_open(h, setup) != 0) {
        delete h;
        return nullptr;
    }
    Status scratch{};
    // Run for its exchange, which fills in the firmware level. Its result is not passed on, so a
    // handle can be returned already dead, and later calls on it then give kTransfer.
    sv_status(h, &scratch);
    return h;
}

// Tests the pointer and the magic itself instead of using CheckHandle, because a dead handle must
// still be closed and freed.
int sv_close(Handle* h, int flag) {
    if (!h) return kNullHandle;
    if (h->magic != kMagic) return kBadMagic;
    // Goes first, while the handle's paths are still open.
    if (h->mem) mem_close(h);
    delete[] h->pageScratch;
    isp_close(h, flag);
    h->magic = 0;
    delete h;
    return 0;
}

int sv_setup(Handle* h) {
    return CheckHandle(h);
}

int sv_status(Handle* h, Status* s) {
    MJR_TRY(CheckHandle(h));
    int32_t* w = s->word;
    // Each command ending in four zero digits goes ahead of the atoms that share its upper half,
    // and that order has to be kept.
    MJR_TRY(Cmd(h, 0x20000));
    MJR_TRY(Ask(h, 0x20012, &w[0]));
    MJR_TRY(Ask(h, 0x20013, &w[1]));
    MJR_TRY(Ask(h, 0x20014, &w[2]));
    // Older firmware is not asked for this word and gets 8 instead. The test uses the level from
    // the previous exchange.
    if (h->firmware >= 12)
        MJR_TRY(Ask(h, 0x20027, &w[3]));
    else
        w[3] = 8;
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Ask(h, 0x50012, &w[4]));
    MJR_TRY(Ask(h, 0x5001C, &w[5]));
    MJR_TRY(Ask(h, 0x50002, &w[6]));
    MJR_TRY(Ask(h, 0x5001E, &w[7]));
    MJR_TRY(Cmd(h, 0x80000));
    MJR_TRY(Ask(h, 0x80003, &w[11]));
    MJR_TRY(Ask(h, 0x80001, &w[8]));
    MJR_TRY(Ask(h, 0x80002, &w[9]));
    MJR_TRY(Ask(h, 0x80006, &w[10]));
    MJR_TRY(Ask(h, 0x80004, &w[12]));
    MJR_TRY(Ask(h, 0x80007, &w[13]));
    MJR_TRY(Ask(h, 0x25, &w[14]));
    MJR_TRY(Cmd(h, 0x10000));
    MJR_TRY(Ask(h, 0x10002, &w[16]));
    MJR_TRY(Ask(h, 0x10003, &w[17]));
    MJR_TRY(Ask(h, 0x10001, &w[15]));
    MJR_TRY(Ask(h, 0x10008, &w[18]));
    MJR_TRY(Ask(h, 0x1000B, &w[19]));
    MJR_TRY(Ask(h, 0x1000D, &w[21]));
    MJR_TRY(Ask(h, 0x1000C, &w[22]));
    MJR_TRY(Ask(h, 0x23, &w[20]));
    // At most 27 atoms are queued, so with 2048-byte blocks the record comes from one exchange.
    // The answers are not in the caller's words before this returns.
    MJR_TRY(isp_flush(h));
    // Word 19 is made positive: 0 becomes 0x10000 and -0x8000 becomes 0x8000. Negating as unsigned
    // avoids overflow for the most negative value.
    if (w[19] == 0)
        w[19] = 0x10000;
    else if (w[19] < 0)
        w[19] = int32_t(0u - uint32_t(w[19]));
    // Has to follow the flush, which would overwrite the word with the recorder's answer.
    if (h->firmware <= 10) w[12] = 1;
    return 0;
}

int sv_sync(Handle* h, int mode) {
    MJR_TRY(CheckHandle(h));
    if (mode < 0 || mode > 3) return kParam;
    // Modes 2 and 3 need the genlock option, which is asked for only when the firmware is above 8.
    if (mode >= 2 && h->firmware > 8) {
        uint32_t genlock = 0;
        MJR_TRY(Cmd(h, 0x80000));
        MJR_TRY(Ask(h, 0x80003, &genlock));
        // The answer decides whether the mode may be set at all, so it needs an exchange of its
        // own.
        MJR_TRY(isp_flush(h));
        if (!genlock) return kNoGenlock;
    }
    MJR_TRY(Cmd(h, 0x20000));
    MJR_TRY(Cmd(h, 0x20014, uint32_t(mode)));
    return isp_flush(h);
}

int sv_videomode(Handle* h, int mode) {
    MJR_TRY(CheckHandle(h));
    if (mode < 0 || mode > 5) return kParam;
    uint32_t back = 0;
    // Kept in a variable because the flush below can change the firmware level, and the final test
    // must match what was queued.
    const bool readBack = h->firmware >= 12;
    MJR_TRY(Cmd(h, 0x20000));
    MJR_TRY(Cmd(h, 0x20001, uint32_t(mode)));
    // Asked in the same block after the setting, so the answer shows whether the recorder took the
    // mode; a different value gives kDiskFormat.
    if (readBack) MJR_TRY(Ask(h, 0x20001, &back));
    MJR_TRY(isp_flush(h));
    return readBack && back != uint32_t(mode) ? kDiskFormat : 0;
}

int sv_quality(Handle* h, int q) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(Cmd(h, 0x70000));
    MJR_TRY(Cmd(h, 0x70081, uint32_t(q)));
    return isp_flush(h);
}

int sv_quant(Handle* h, const int* t1, const int* t2) {
    MJR_TRY(CheckHandle(h));
    if (h->firmware < 5) return kOldFirmware;
    if (!t1 || !t2) return kParam;
    // One group command and two tables of 64 make 129 atoms, which fit into a single 248-atom
    // block.
    MJR_TRY(Cmd(h, 0x70000));
    for (int i = 0; i < 64; ++i)
        MJR_TRY(Cmd(h, 0x70001 + uint32_t(i), uint32_t(t1[i])));
    // The second table's codes follow directly on the first's, which end at 0x70040.
    for (int i = 0; i < 64; ++i)
        MJR_TRY(Cmd(h, 0x70041 + uint32_t(i), uint32_t(t2[i])));
    return isp_flush(h);
}

int sv_option(Handle* h, int type, int value) {
    MJR_TRY(CheckHandle(h));
    struct Kind {
        uint32_t group, code;
        int lowest, highest; // the values taken; highest < lowest: any
    };
    // Indexed by option type. Slot 0 is a filler, and ~0u marks a type sent without a group
    // command; group 0 of type 9 is a real one and is sent.
    static const Kind kinds[11] = {{},
                                   {~0u, 0x6, 1, 0},
                                   {0x10000, 0x10004, 0, 2},
                                   {0x20000, 0x20024, 1, 0},
                                   {0x70000, 0x70082, 1, 0},
                                   {0x20000, 0x20026, 1, 0},
                                   {0x10000, 0x10009, 1, 0},
                                   {0x10000, 0x10008, 1, 0},
                                   {0x10000, 0x1000A, 0, 1},
                                   {0x0, 0x24, 1, 0},
                                   {0x10000, 0x1000B, 1, 0}};
    // Must come before the table is indexed.
    if (type < 1 || type > 10) return kParam;
    const Kind& k = kinds[type];
    // Type 2 takes 0 to 2, so 3 is refused before anything is queued. A row with 1, 0 skips the
    // test and passes any value on.
    if (k.highest >= k.lowest && (value < k.lowest || value > k.highest)) return kParam;
    if (k.group != ~0u) MJR_TRY(Cmd(h, k.group));
    MJR_TRY(Cmd(h, k.code, uint32_t(value)));
    return isp_flush(h);
}

// The code needs no group command; sv_status asks the same code for word 20.
int sv_slave(Handle* h, int value) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(Cmd(h, 0x23, uint32_t(value)));
    return isp_flush(h);
}

// Read back by sv_status as word 14.
int sv_preset(Handle* h, int value) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(Cmd(h, 0x25, uint32_t(value)));
    return isp_flush(h);
}

int sv_black(Handle* h) {
    MJR_TRY(CheckHandle(h));
    uint32_t flag = 0;
    // Left in the queue, so it travels in the same block as the first query of WaitFlag and ahead
    // of it.
    MJR_TRY(Cmd(h, 0x21));
    // A flag still set when the wait runs out is not reported; 0 says that the exchanges worked.
    return WaitFlag(h, 0x21, &flag);
}

int sv_live(Handle* h) {
    MJR_TRY(CheckHandle(h));
    uint32_t flag = 0;
    MJR_TRY(Cmd(h, 0x13));
    MJR_TRY(WaitFlag(h, 0x13, &flag));
    // Unlike sv_black, a flag that outlasts the wait counts as a missing input.
    return flag ? kNoInput : 0;
}

// All four commands go out in one block, in this order.
int sv_stop(Handle* h) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(Cmd(h, 0x20));
    MJR_TRY(Cmd(h, 0x21));
    MJR_TRY(Cmd(h, 0x50000));
    MJR_TRY(Cmd(h, 0x50003));
    return isp_flush(h);
}

int sv_goto(Handle* h, int frame) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(Cmd(h, 0x10000));
    // Sets to 0 the same code that option type 7 sets, before the frame is given.
    MJR_TRY(Cmd(h, 0x10008, 0));
    MJR_TRY(Cmd(h, 0x22, uint32_t(frame)));
    return isp_flush(h);
}

// The point is sent as it is, without a range check here; sv_status reads it back as word 16.
int sv_inpoint(Handle* h, int frame) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(Cmd(h, 0x10000));
    MJR_TRY(Cmd(h, 0x10002, uint32_t(frame)));
    return isp_flush(h);
}

// Counterpart of sv_inpoint, read back as status word 17.
int sv_outpoint(Handle* h, int frame) {
    MJR_TRY(CheckHandle(h));
    MJR_TRY(Cmd(h, 0x10000));
    MJR_TRY(Cmd(h, 0x10003, uint32_t(frame)));
    return isp_flush(h);
}

int sv_tc2asc(Handle* h, uint32_t tc, char* text, int length) {
    MJR_TRY(CheckHandle(h));
    // Eight digits, three colons and the terminating zero make 12.
    if (!text || length < 12) return kParam;
    // The lowest byte is printed first, its upper digit leading: 0x04030201 becomes 01:02:03:04.
    static const int shifts[8] = {4, 0, 12, 8, 20, 16, 28, 24};
    int at = 0;
    for (int i = 0; i < 8; ++i) {
        // Puts a colon ahead of the third, fifth and seventh digit.
        if (i && i % 2 == 0) text[at++] = ':';
        text[at++] = char(0x30 | ((tc >> shifts[i]) & 0xF));
    }
    text[at] = 0;
    return 0;
}

int sv_asc2tc(Handle* h, const char* text, uint32_t* tc) {
    MJR_TRY(CheckHandle(h));
    if (!text || !tc) return kParam;
    // Guards the fixed positions read below; text after the eleventh character is ignored.
    if (std::strlen(text) < 11) return kBadTimecode;
    static const int digits[8] = {0, 1, 3, 4, 6, 7, 9, 10};
    static const int shifts[8] = {4, 0, 12, 8, 20, 16, 28, 24};
    // The last separator may also be a full stop.
    if (text[2] != ':' || text[5] != ':' || (text[8] != ':' && text[8] != '.')) return kBadTimecode;
    // Built up apart from the caller's word, which stays untouched when a later character is
    // refused.
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = text[digits[i]];
        if (c < '0' || c > '9') return kBadTimecode;
        v |= uint32_t(c - '0') << shifts[i];
    }
    *tc = v;
    return 0;
}

int sv_download(Handle* h, int count, const char* const* paths) {
    MJR_TRY(CheckHandle(h));
    // A count of 0 is allowed and sends an image of zeros.
    if (count < 0 || (count > 0 && !paths)) return kParam;
    // The image is sent at its full size, so whatever the files do not fill goes out as zeros.
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[kFirmwareImage]());
    if (!image) return kNoMemory;
    uint32_t loaded = 0;
    for (int i = 0; i < count; ++i) {
        FILE* f = std::fopen(paths[i], "rb");
        if (!f) {
            std::fprintf(stderr, "SCSI/Video download: Couldn't open file %s\n", paths[i]);
            // A file that cannot be opened is skipped and the others are still loaded.
            continue;
        }
        struct stat st {};
        const long size = fstat(fileno(f), &st) == 0 ? long(st.st_size) : 0;
        // Added in 64 bits so that a huge file cannot wrap the sum past the limit test.
        const uint64_t total = uint64_t(loaded) + uint64_t(size);
        std::fprintf(stderr, "SCSI/Video download : File :%-25s size %-5ld total %-5llu\n",
                     paths[i], size, static_cast<unsigned long long>(total));
        // Tested before reading, so the image is not overrun, and before any command is queued, so
        // the recorder is left alone.
        if (total > kFirmwareImage) {
            std::fprintf(stderr, "SCSI/Video download: To much data for download\n");
            std::fclose(f);
            return kBufferSmall;
        }
        const size_t got = std::fread(image.get() + loaded, 1, size_t(size), f);
        std::fclose(f);
        // Moves on by the bytes really read, so the files lie end to end in the image.
        loaded += uint32_t(got);
    }
    MJR_TRY(Cmd(h, 0x21));
    MJR_TRY(Cmd(h, 0x40000));
    MJR_TRY(Cmd(h, 0x40001, 1));
    MJR_TRY(Cmd(h, 0x40004, 0x2F400));
    MJR_TRY(Cmd(h, 0x40002, 33));
    MJR_TRY(Cmd(h, 0x40003, 0));
    MJR_TRY(Cmd(h, 0x5));
    // The commands must reach the recorder before the data, which takes the other path and does
    // not flush them.
    MJR_TRY(isp_flush(h));
    // A dead handle keeps its own code; the out-of-memory result 1 is turned into kTransferFailed,
    // since 1 means a parameter error in the client's codes.
    if (const int e = isp_host2isp(h, image.get(), kFirmwareImage))
        return e == kTransfer ? e : kTransferFailed;
    // Gives the recorder a second after the data before the next command.
    sv_nap(h, 1000000);
    MJR_TRY(Cmd(h, 0x4));
    return isp_flush(h);
}

int sv_debugprint(Handle* h, char* buffer, int length, int* outLength) {
    MJR_TRY(CheckHandle(h));
    if (!buffer || length < 0) return kParam;
    uint32_t n = 0;
    MJR_TRY(Ask(h, 0x9, &n));
    // The number of waiting characters must be known before they can be asked for, hence two
    // rounds of exchanges.
    MJR_TRY(isp_flush(h));
    // Cut to the caller's buffer; characters beyond it are not asked for.
    const uint32_t count = n > uint32_t(length) ? uint32_t(length) : n;
    std::vector<uint32_t> chars;
    try {
        // Answers arrive as 32-bit words and cannot go straight into a char buffer. The vector
        // gets its full size first, since growing it later would move words that queued queries
        // point to.
        chars.resize(count);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    // One query for each character. With 248 atoms to a block, 300 characters go as a full block
    // sent by isp_command and 52 more sent by the flush below.
    for (uint32_t i = 0; i < count; ++i)
        MJR_TRY(Ask(h, 0x8, &chars[i]));
    MJR_TRY(isp_flush(h));
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = char(chars[i] & 0xFF);
    // The text gets no terminating zero, so this count is how the caller finds its end; the
    // pointer may be null.
    if (outLength) *outLength = int(count);
    return 0;
}

// A code is the index of its text, so entries must stay in order and a new one belongs at the end
// together with kLastCode.
const char* sv_errortext(int code) {
    static const char* const texts[] = {
        "OK",
        "Program: Parameter error",
        "Program: Memory allocation\tfailed",
        "Program: Not implemented function called",
        "Program: Buffer to small",
        "VideoDevice: Not in external sync",
        "VideoDevice: Wrong video mode",
        "Host: Couldn't open file",
        "Host: Couldn't create file",
        "VideoDevice: Data lost during transfer",
        "Program: SV handle null",
        "Program: SV magic number wrong",
        "Host: Couldn't read from file",
        "Host: Couldn't write to file",
        "Host: Couldn't close file",
        "Host: Couldn't set direct access (only on SGI)",
        "Host: Couldn't seek",
        "Host: Couldn't truncate file",
        "Program: Svj: Framenumber not in file",
        "Program: Svj: Null svj handle",
        "Host: SCSI transfer error",
        "Host: Illegal timecode, format is 01:00:00:00",
        "VideoDevice: Master control error",
        "Program: Mem: Null mem handle",
        "Program: Mem: Memory buffer too small",
        "VideoDevice: Non excisting video page",
        "Program: Transfer failed",
        "VideoDevice: No input signal connected",
        "VideoDevice: Genlock option not available",
        "VideoDevice: DRAM option not available",
        "VideoDevice: The firmware does not support request",
        "VideoDevice: AC quant values lost during compression",
        "VideoDevice: Error during record operation",
        "VideoDevice: Device in remote control mode",
        "VideoDevice: Unappropriate disk format for requested videomode",
    };
    static_assert(sizeof texts / sizeof texts[0] == kLastCode + 1);
    // As unsigned, a negative code becomes a large number, so one comparison refuses both ends and
    // gives null.
    return unsigned(code) > unsigned(kLastCode) ? nullptr : texts[code];
}

// The handle serves for the warnings alone; the text of the code is printed even when the handle
// is null or has a bad magic.
void sv_errorprint(Handle* h, int code) {
    if (!h)
        std::fprintf(stderr, "sv_errorprint: NULL sv handle\n");
    else if (h->magic != kMagic)
        std::fprintf(stderr, "sv_errorprint: Bad sv magic number\n");
    if (const char* t = sv_errortext(code))
        std::fprintf(stderr, "%s\n", t);
    else
        std::fprintf(stderr, "VideoDevice Error code %d\n", code);
}

} // namespace mjr
