// sim-archivecard: the simulated data-archive card and its digital deck, at the far end of the
// card bus (platform/cardbus.h). It keeps the card's memory map in the shared window file,
// answers register stores, doorbells and data-port transfers on the socket in order, runs the
// two boot programs (executive records checked as S-records), the memory controller (commands
// 2 to 33, logic load steps, parameter block, data path with its ring pointers) and the deck
// controller (commands 36 to 57 on a tape image addressed by timecode). Everything it does
// that a test looks at goes to the trace, one line an event.
//
//   sim-archivecard --dir DIR [--name vme0a32s] [--tape FILE] [--trace FILE] [options]
//     --address HEX        the card's bus address (0x30000000)
//     --first-word HEX     the window's first word (revision in bits 8-15; 0x100)
//     --booted             the executives already run (else the boot programs wait)
//     --silent-boot        the boot programs never answer
//     --ack both|first|second|never, --response N        the memory controller's answers
//     --deck-ack both|first|second|never, --deck-response N   the deck controller's
//     --window-bytes N     a window file shorter than the card's
//     --dma-fail           every data-port transfer fails
//     --adapter-status HEX the bus adapter's status word (0)
//     --never-finish       the deck never reports a finished recording
//     --silent-after N     once N frames have been written through the data port the card
//                          answers no request more (as a card that hangs in a transfer)
//     --silent-on-signal   the frames of --silent-after are counted from SIGUSR2 on
//     --no-shared-memory   refuses the host's shared transfer memory (frames then come through
//                          the socket, as from a host that offers none)
//     --read-error N       a data error at logical frame N of a play; --overrun N an overrun
//     --mode fast|real|stepped   the deck's pace (stepped: one frame per SIGUSR1)
//     --tape-start H:M:S:F the timecode of the tape image's first frame (00:00:00:00)
// Prints "ready" once the socket listens; ends on SIGTERM or when its parent dies.
#include "devices/dacard.h"
#include "devices/dahexrecord.h"
#include "devices/dastate.h"
#include "platform/cardbus.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uint32_t kWindow = 0x400000;
constexpr uint32_t kMemHandshake = 0x20000, kDeckHandshake = 0x24000;
constexpr int32_t kReady = 0x12345678;

struct Options {
    std::string dir, name = "vme0a32s", tape, trace;
    uint32_t address = 0x30000000, firstWord = 0x100;
    bool booted = false, silentBoot = false, dmaFail = false, neverFinish = false;
    int ack = 3, deckAck = 3, response = 0, deckResponse = 0; // ack bits: 1 first, 2 second
    long windowBytes = kWindow;
    uint32_t adapterStatus = 0;
    int readError = -1, overrun = -1;
    long silentAfter = -1;
    bool silentOnSignal = false, noSharedMemory = false;
    enum { kFast, kReal, kStepped } mode = kFast;
    int tapeStart[4] = {0, 0, 0, 0};
} opt;

std::mutex lock; // one card: the socket, boot and deck threads take turns on its state
uint8_t* window = nullptr;
long windowBytes = 0;
FILE* traceFile = nullptr;
std::atomic<bool> quit{false};
std::atomic<int> steps{0};
std::atomic<long> framesTaken{0}; // data-port writes, for --silent-after
std::atomic<bool> silenceArmed{true};
int tapeFd = -1;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...) {
    static std::mutex traceLock;
    std::lock_guard<std::mutex> hold(traceLock);
    if (!traceFile) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(traceFile, format, ap);
    va_end(ap);
    std::fputc('\n', traceFile);
    std::fflush(traceFile);
}

// Words of the window; what lies beyond a short window file reads 0 and takes no store.
int32_t Get(uint32_t offset) {
    if (long(offset) + 4 > windowBytes) return 0;
    return __atomic_load_n(reinterpret_cast<int32_t*>(window + offset), __ATOMIC_SEQ_CST);
}
void Put(uint32_t offset, int32_t v) {
    if (long(offset) + 4 > windowBytes) return;
    __atomic_store_n(reinterpret_cast<int32_t*>(window + offset), v, __ATOMIC_SEQ_CST);
}
uint8_t* Bytes(uint32_t offset, size_t n) {
    return long(offset + n) <= windowBytes ? window + offset : nullptr;
}
int32_t Ctl(int word) {
    return Get(kCardControlBlock + 4 * uint32_t(word));
}
void SetCtl(int word, int32_t v) {
    Put(kCardControlBlock + 4 * uint32_t(word), v);
}
int32_t DeckWord(int byteOffset) {
    return Get(kDeckParameterBlock + uint32_t(byteOffset));
}
void SetDeckWord(int byteOffset, int32_t v) {
    Put(kDeckParameterBlock + uint32_t(byteOffset), v);
}

// ---- boot programs ----
enum BootState { kBootSilent, kBootReady, kBootBlocks, kRunning };
struct Processor {
    uint32_t base;
    std::atomic<int> state{kBootReady};
    int32_t answer = 0; // the card's last answer in the handshake word
    int records = 0;
};
Processor processors[2] = {{kMemHandshake}, {kDeckHandshake}};

void Boot(Processor& p) {
    p.records = 0;
    p.answer = kReady;
    if (opt.silentBoot) {
        p.state = kBootSilent;
        return;
    }
    const char ident[] = "sim boot program 1.0";
    if (uint8_t* b = Bytes(p.base + 0x200, sizeof ident)) std::memcpy(b, ident, sizeof ident);
    Put(p.base, kReady);
    p.state = kBootReady;
}

// The host has handed a block: check each record, answer -1, -2 (end) or a fresh value.
void TakeBlock(int e, Processor& p, int32_t mark) {
    const int32_t bytes = Get(p.base + 4);
    const uint8_t* block = Bytes(p.base + 0x400, size_t(bytes > 0 ? bytes : 0));
    int n = 0;
    if (!block || bytes < 0 || bytes > 0x3C00) {
        Trace("boot %d refused block of %d bytes", e, bytes);
        Put(p.base, p.answer = -1);
        p.state = kBootBlocks;
        return;
    }
    for (int32_t at = 0; at < bytes;) {
        const char* line = reinterpret_cast<const char*>(block + at);
        const size_t len = strnlen(line, size_t(bytes - at));
        HexRecord r;
        if (len == size_t(bytes - at) || interpretRecord(line, &r) != 0) {
            Trace("boot %d refused record %d", e, p.records + n);
            Put(p.base, p.answer = -1); // and stays refused until the next reset
            p.state = kBootBlocks;
            return;
        }
        ++n;
        at += int32_t(len) + 1;
    }
    p.records += n;
    Trace("boot %d block %d bytes mark %d", e, bytes, mark);
    if (mark == -3) {
        Trace("boot %d running %d records", e, p.records);
        Put(p.base, p.answer = -2);
        p.state = kRunning;
        return;
    }
    p.answer = mark + 1;
    Put(p.base, p.answer);
    p.state = kBootBlocks;
}

void BootLoop() {
    while (!quit) {
        {
            std::lock_guard<std::mutex> hold(lock);
            for (int e = 0; e < 2; ++e) {
                Processor& p = processors[e];
                const int32_t w = Get(p.base);
                if (p.state == kBootReady) {
                    if (w == kReady + 1 || w == -3)
                        TakeBlock(e, p, w);
                    else if (w == 0)
                        Put(p.base, kReady); // the host cleared the word during its reset
                } else if (p.state == kBootBlocks && w != p.answer) {
                    if (w == p.answer + 1 || w == -3) TakeBlock(e, p, w);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// ---- memory controller ----
std::vector<uint8_t> memory; // the card's frame memory
int loadStep[6] = {-1, -1, -1, -1, -1, -1};
std::vector<uint8_t> logicImage[6];
uint8_t controlRegister = 0;

void Answer(uint32_t reply, int ack, int response) {
    if (ack == 0) return; // a mailbox that never answers
    Put(reply, response);
    if (ack & 1) Put(reply + 4, 0x44444444);
    if (ack & 2) Put(reply + 8, int32_t(0x88888888u));
}

void SaveImage(int part) {
    const std::string path = opt.dir + "/" + opt.name + ".part" + std::to_string(part);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(logicImage[part].data(), 1, logicImage[part].size(), f);
    std::fclose(f);
}

// One logic load step: 0 (start or reset), 1, 2 per chunk, 3 (end), in that order.
int LoadStep(int step, int part, int bytes) {
    if (part < 0 || part > 5) return 1;
    int& last = loadStep[part];
    if (step == 0) {
        last = 0;
        logicImage[part].clear();
        Trace("logic part %d reset", part);
        return 0;
    }
    const bool inOrder = (step == 1 && last == 0) || (step == 2 && (last == 1 || last == 2)) ||
                         (step == 3 && (last == 1 || last == 2));
    if (!inOrder) {
        Trace("logic part %d step %d out of order", part, step);
        return 2;
    }
    if (step == 2) {
        if (bytes <= 0 || bytes > 7168) {
            Trace("logic part %d chunk of %d bytes refused", part, bytes);
            return 3;
        }
        const uint8_t* chunk = Bytes(kCardTransferArea, size_t(bytes));
        if (!chunk) return 3;
        logicImage[part].insert(logicImage[part].end(), chunk, chunk + bytes);
        Trace("logic part %d chunk %d", part, bytes);
    }
    if (step == 3) {
        Trace("logic part %d loaded %zu bytes", part, logicImage[part].size());
        SaveImage(part);
    }
    last = step;
    return 0;
}

int MemoryCommand(int code, const int32_t* p) {
    switch (code) {
    case 6:
        return LoadStep(p[0], p[1], p[2]);
    case 29: {
        const uint8_t* from = Bytes(kCardTransferArea, sizeof(Params));
        if (!from) return 1;
        Params block;
        std::memcpy(&block, from, sizeof block);
        block.w[kPrmCurrentFormat] = Ctl(kPrmCurrentFormat); // the card's own word
        if (uint8_t* to = Bytes(kCardControlBlock, sizeof block))
            std::memcpy(to, &block, sizeof block);
        const int32_t size = block.w[kPrmMemSize];
        memory.assign(size > 0 && size <= (256 << 20) ? size_t(size) : 0, 0);
        Trace("params frameLen %d numFrames %d topOfMem %d", block.w[kPrmFrameLen],
              block.w[kPrmNumFrames], block.w[kPrmTopOfMem]);
        return 0;
    }
    case 21:
    case 22:
    case 33:
    case 19:
        Trace("mem %d %d %d", code, p[0], p[1]);
        return 0;
    default:
        return code >= 2 && code <= 33 ? 0 : 1;
    }
}

void MemoryDoorbell() {
    if (processors[0].state != kRunning) return; // the boot program has no mailbox
    int32_t p[14];
    const int32_t code = Get(kCardCommandBlock);
    for (int i = 0; i < 14; ++i)
        p[i] = Get(kCardCommandBlock + 16 + 4 * uint32_t(i));
    if (code != 6) Trace("mem command %d", code);
    const int r = MemoryCommand(code, p);
    Answer(kCardReplyBlock, opt.ack, r ? (opt.response ? opt.response : r) : opt.response);
}

// ---- data path: ring pointers in 8-byte units over the card memory ----
size_t RingBytes() {
    return size_t(Ctl(kPrmTopOfMem)) * 8;
}
int32_t Fill() { // units the card holds between the two pointers
    const int32_t vme = Ctl(kPrmVmePtr), sdi = Ctl(kPrmSdiPtrShared);
    const int32_t dir = Ctl(kPrmTransferDirection);
    int32_t d = dir == 1 ? sdi - vme : vme - sdi;
    if (d < 0) d += Ctl(kPrmTopOfMem);
    return d;
}
void RingCopy(int32_t unitPtr, uint8_t* data, size_t n, bool toRing) {
    const size_t ring = RingBytes();
    if (ring == 0 || memory.size() < ring) return;
    size_t at = size_t(unitPtr) * 8 % ring;
    while (n > 0) {
        const size_t k = std::min(n, ring - at);
        if (toRing)
            std::memcpy(&memory[at], data, k);
        else
            std::memcpy(data, &memory[at], k);
        data += k;
        n -= k;
        at = 0;
    }
}
// Where a whole frame starts in the ring (frames never straddle its end: the ring holds a whole
// number of them), or null.
uint8_t* RingFrame(int32_t unitPtr, size_t n) {
    const size_t ring = RingBytes();
    if (ring == 0 || memory.size() < ring) return nullptr;
    const size_t at = size_t(unitPtr) * 8 % ring;
    return at + n <= ring ? &memory[at] : nullptr;
}

int32_t Advance(int32_t ptr, size_t bytes) {
    const int32_t top = Ctl(kPrmTopOfMem);
    return top ? int32_t((int64_t(ptr) + int64_t(bytes / 8)) % top) : 0;
}

// ---- deck ----
std::condition_variable deckWake;
struct Job {
    int kind =
        0; // 0 none, 41 record data, 40 play data, 47 record video, 46 play video, 56 no tape
    int64_t first = 0;     // tape frame of the first frame
    int64_t areaStart = 0; // tape frame of the recorded area's start (data records)
    int frames = 0, logicalStart = 0;
    bool ending = false;
    uint64_t serial = 0;
} job;
std::vector<uint8_t> frameMap(216000, ' '); // the largest volume's frame map
int errorIndex = 0;

int Fps() {
    return DeckWord(116) == 10 ? 25 : 30;
}
int64_t TcFrames(int32_t packed) {
    const uint32_t p = uint32_t(packed);
    return ((int64_t(p >> 24) * 60 + (p >> 16 & 0xFF)) * 60 + (p >> 8 & 0xFF)) * Fps() + (p & 0xFF);
}
int64_t TapeStart() {
    return ((int64_t(opt.tapeStart[0]) * 60 + opt.tapeStart[1]) * 60 + opt.tapeStart[2]) * Fps() +
           opt.tapeStart[3];
}
size_t FrameBytes() {
    return size_t(Ctl(kPrmFrameLen)) * 8;
}

void Pace(std::unique_lock<std::mutex>& hold) {
    if (opt.mode == Options::kReal) {
        hold.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(1000000 / Fps()));
        hold.lock();
    } else if (opt.mode == Options::kStepped) {
        while (!quit && steps.load() == 0) {
            hold.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            hold.lock();
        }
        steps.fetch_sub(1);
    }
}

void FinishJob(const char* what, int done) {
    Trace("deck %s ended after %d frames", what, done);
    SetCtl(kPrmTransferDirection, 0);
    SetDeckWord(4, 0);
    job.kind = 0;
}

// Takes frames from card memory to tape (or nowhere, without tape) until the count is done or
// the end was asked and memory is empty.
void RecordJob(std::unique_lock<std::mutex>& hold) {
    const uint64_t serial = job.serial;
    std::vector<uint8_t> frame;
    int done = 0;
    while (!quit && job.serial == serial) {
        const size_t fb = FrameBytes();
        if (fb == 0) break;
        if (size_t(Fill()) * 8 >= fb) {
            Pace(hold);
            const int32_t sdi = Ctl(kPrmSdiPtrShared);
            uint8_t* from = RingFrame(sdi, fb);
            if (!from) {
                frame.resize(fb);
                RingCopy(sdi, frame.data(), fb, false);
                from = frame.data();
            }
            if (job.kind != 56 && tapeFd >= 0) {
                const int64_t at = (job.first + done - TapeStart()) * int64_t(fb);
                // The frame is the deck's until the pointer moves past it: the host writes
                // only into the free part of the ring.
                hold.unlock();
                if (at >= 0) (void)!pwrite(tapeFd, from, fb, at);
                hold.lock();
                // The card marks each frame it recorded in the frame map, counted from the
                // recorded area's start.
                const int64_t cell = job.first + done - job.areaStart;
                if (job.kind == 41 && cell >= 0 && cell < int64_t(frameMap.size()))
                    frameMap[size_t(cell)] = '.';
            }
            SetCtl(kPrmSdiPtrShared, Advance(sdi, fb));
            ++done;
            continue;
        }
        if (job.ending || (job.frames > 0 && done >= job.frames)) {
            if (!job.ending) {
                deckWake.wait_for(hold, std::chrono::milliseconds(2));
                continue;
            }
            // The transfer word falls before the status says finished: a host that sees the
            // status sees the deck idle.
            FinishJob(job.kind == 56 ? "record without tape" : "record", done);
            if (!opt.neverFinish) SetDeckWord(108, 1);
            return;
        }
        deckWake.wait_for(hold, std::chrono::microseconds(200));
    }
}

void PlayJob(std::unique_lock<std::mutex>& hold) {
    const uint64_t serial = job.serial;
    std::vector<uint8_t> frame;
    int done = 0;
    while (!quit && job.serial == serial && done < job.frames && !job.ending) {
        const size_t fb = FrameBytes();
        if (fb == 0) break;
        // Keep a frame's gap so that a full ring never looks empty.
        if ((size_t(Fill()) * 8 + 2 * fb) > RingBytes()) {
            deckWake.wait_for(hold, std::chrono::microseconds(200));
            continue;
        }
        Pace(hold);
        frame.assign(fb, 0);
        const int64_t at = (job.first + done - TapeStart()) * int64_t(fb);
        if (tapeFd >= 0 && at >= 0) (void)!pread(tapeFd, frame.data(), fb, at);
        const int logical = job.logicalStart + done;
        if (logical == opt.readError || logical == opt.overrun) {
            const uint32_t rec = kCardTransferArea + 16 * uint32_t(errorIndex % 128);
            Put(rec, logical == opt.overrun ? -999 : logical);
            Put(rec + 4, int32_t(job.first + done));
            Put(rec + 8, 1);
            Put(rec + 12, logical == opt.overrun ? 0 : 2);
            Trace("deck read error at logical frame %d in record %d", logical, errorIndex);
            ++errorIndex;
        }
        RingCopy(Ctl(kPrmSdiPtrShared), frame.data(), fb, true);
        SetCtl(kPrmSdiPtrShared, Advance(Ctl(kPrmSdiPtrShared), fb));
        ++done;
    }
    // The host still takes what the card holds; the direction stays until the end command.
    Trace("deck play delivered %d frames", done);
    SetDeckWord(4, 0);
    if (job.serial == serial) job.kind = 0;
}

void DeckLoop() {
    std::unique_lock<std::mutex> hold(lock);
    while (!quit) {
        if (job.kind == 41 || job.kind == 47 || job.kind == 56)
            RecordJob(hold);
        else if (job.kind == 40 || job.kind == 46)
            PlayJob(hold);
        else
            deckWake.wait_for(hold, std::chrono::milliseconds(20));
    }
}

void StartJob(int kind, int64_t first, int frames, int logicalStart, int direction) {
    job.kind = kind;
    job.first = first;
    job.frames = frames;
    job.logicalStart = logicalStart;
    job.ending = false;
    ++job.serial;
    SetCtl(kPrmTransferDirection, direction);
    SetDeckWord(4, 1);
    SetDeckWord(108, 0);
    deckWake.notify_all();
}

int DeckCommand(int code, const int32_t* p) {
    Trace("deck %d %d %d %d %d %d", code, p[0], p[1], p[2], p[3], p[4]);
    switch (code) {
    case 36: {
        std::string bytes;
        for (int i = 3; i < 15; ++i)
            bytes += " " + std::to_string(p[i]);
        Trace("deck index %d data%s", p[2], bytes.c_str());
        return 0;
    }
    case 40: // play data: area start, block start, frame offset, frames
        errorIndex = 0;
        StartJob(40, TcFrames(p[2]) + p[3], p[4], p[3], 1);
        return 0;
    case 41: // record data: area start, in-point, frames, end of the window
        StartJob(41, TcFrames(p[2]), p[3], 0, 2);
        job.areaStart = TcFrames(p[1]);
        return 0;
    case 46:
        StartJob(46, TcFrames(p[1]), int(TcFrames(p[2]) - TcFrames(p[1])), 0, 1);
        return 0;
    case 47:
        StartJob(47, TcFrames(p[1]), int(TcFrames(p[2]) - TcFrames(p[1])), 0, 2);
        return 0;
    case 56:
        if (p[0] == 1 && p[1] == 2) StartJob(56, 0, 0, 0, 2);
        return 0;
    case 42:
    case 48:
        job.ending = true;
        deckWake.notify_all();
        return 0;
    case 43:
    case 45:
    case 49:
    case 57:
        if (job.kind == 40 || job.kind == 46 || code == 57) ++job.serial, job.kind = 0;
        SetCtl(kPrmTransferDirection, 0);
        SetDeckWord(4, 0);
        deckWake.notify_all();
        return 0;
    case 52: { // a frame-map piece from the bitmap area into the map
        const int off = p[1], n = p[2];
        const uint8_t* from = Bytes(kBitmapArea, size_t(n > 0 ? n : 0));
        if (!from || off < 0 || n < 0 || size_t(off + n) > frameMap.size() || n > 6000) return 1;
        std::memcpy(&frameMap[size_t(off)], from, size_t(n));
        return 0;
    }
    case 53: {
        const int off = p[1], n = p[2];
        uint8_t* to = Bytes(kBitmapArea, size_t(n > 0 ? n : 0));
        if (!to || off < 0 || n < 0 || size_t(off + n) > frameMap.size() || n > 6000) return 1;
        std::memcpy(to, &frameMap[size_t(off)], size_t(n));
        return 0;
    }
    case 54:
        std::fill(frameMap.begin(), frameMap.end(), ' ');
        return 0;
    default:
        return code >= 36 && code <= 57 ? 0 : 1;
    }
}

void DeckDoorbell() {
    if (processors[1].state != kRunning) return;
    int32_t p[15];
    const int32_t code = Get(kDeckCommandBlock);
    for (int i = 0; i < 15; ++i)
        p[i] = Get(kDeckCommandBlock + 12 + 4 * uint32_t(i));
    const int r = DeckCommand(code, p);
    Answer(kDeckReplyBlock, opt.deckAck,
           r ? (opt.deckResponse ? opt.deckResponse : r) : opt.deckResponse);
}

// ---- the socket ----
bool RecvAll(int fd, void* p, size_t n) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t k = recv(fd, c, n, 0);
        if (k <= 0) return false;
        c += k;
        n -= size_t(k);
    }
    return true;
}
bool SendAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t k = send(fd, c, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        c += k;
        n -= size_t(k);
    }
    return true;
}

void StoreRegister(uint32_t offset, uint8_t value) {
    if (offset == kCardControlRegister) {
        const bool pulse = (controlRegister & 2) && !(value & 2);
        controlRegister = value;
        if (uint8_t* b = Bytes(kCardControlRegister, 1)) *b = value;
        Trace("control %d", value);
        if (pulse) {
            Trace("reset");
            Boot(processors[0]);
            Boot(processors[1]);
            SetCtl(kPrmTransferDirection, 0);
            ++job.serial;
            job.kind = 0;
        }
    } else if (offset == kCardDoorbell) {
        MemoryDoorbell();
    } else if (offset == kDeckDoorbell) {
        DeckDoorbell();
    } else {
        Trace("store8 0x%x %d", offset, value);
    }
}

// A data-port write of a whole frame goes from the socket straight into the ring's free part;
// false when it is not such a write (then it takes the ordinary way).
bool TakeFrameInPlace(int fd, const CardBusRequest& rq) {
    uint8_t* to = nullptr;
    int32_t vme = 0;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (controlRegister == 8 || opt.dmaFail) return false;
        vme = Ctl(kPrmVmePtr);
        to = RingFrame(vme, rq.length);
    }
    if (!to) return false;
    if (!RecvAll(fd, to, rq.length)) return true; // the host went: the next read ends
    {
        std::lock_guard<std::mutex> hold(lock);
        SetCtl(kPrmVmePtr, Advance(vme, rq.length));
        deckWake.notify_all();
    }
    const CardBusAnswer a{0, 0, 0, 0};
    SendAll(fd, &a, sizeof a);
    return true;
}

// Whether the card has gone silent: from then on it takes what the host sends and answers
// nothing.
bool Silent(const CardBusRequest& rq) {
    if (opt.silentAfter < 0 || !silenceArmed.load()) return false;
    const bool frames = rq.op == kCardBusPortWrite || rq.op == kCardBusPortWriteShared;
    if (framesTaken.load() < opt.silentAfter) {
        // A transfer may carry several frames; the card goes silent once N have come.
        if (frames)
            framesTaken.fetch_add(
                std::max<long>(1, long(rq.length / std::max<size_t>(1, FrameBytes()))));
        return false;
    }
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) Trace("card silent after %ld frames", framesTaken.load());
    return true;
}

// Reads a request header, taking a descriptor the host passes beside it (-1 when none came).
bool RecvRequest(int fd, CardBusRequest* rq, int* passed) {
    *passed = -1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    iovec iov{rq, sizeof *rq};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t k = recvmsg(fd, &m, MSG_CMSG_CLOEXEC);
    if (k <= 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
            std::memcpy(passed, CMSG_DATA(c), sizeof(int));
    return size_t(k) == sizeof *rq ||
           RecvAll(fd, reinterpret_cast<char*>(rq) + k, sizeof *rq - size_t(k));
}

// The bytes a request carries after its header: none for the reads and the shared transfers.
size_t PayloadBytes(const CardBusRequest& rq) {
    return rq.op == kCardBusPortRead || rq.op == kCardBusPortWriteShared ||
                   rq.op == kCardBusPortReadShared
               ? 0
               : rq.length;
}

// The host's transfer memory shared over one connection.
struct Shared {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    ~Shared() {
        if (bytes) munmap(bytes, length);
    }
    // The place the request names in it, or null when it lies outside.
    uint8_t* at(const CardBusRequest& rq) const {
        return bytes && size_t(rq.value) + rq.length <= length ? bytes + rq.value : nullptr;
    }
};

// A data-port write from shared memory: the frame is copied into the ring's free part outside
// the card's lock (the deck reads only the filled part), as a socket frame is.
void WriteFromShared(const CardBusRequest& rq, const uint8_t* from, CardBusAnswer* a) {
    uint8_t* to = nullptr;
    int32_t vme = 0;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (opt.dmaFail || controlRegister == 8) { // the adapter's FIFO takes no frame
            if (opt.dmaFail) Trace("dma write failed");
            a->status = -1;
            return;
        }
        vme = Ctl(kPrmVmePtr);
        to = RingFrame(vme, rq.length);
        if (!to) {
            RingCopy(vme, const_cast<uint8_t*>(from), rq.length, true);
            SetCtl(kPrmVmePtr, Advance(vme, rq.length));
            deckWake.notify_all();
            return;
        }
    }
    std::memcpy(to, from, rq.length);
    std::lock_guard<std::mutex> hold(lock);
    SetCtl(kPrmVmePtr, Advance(vme, rq.length));
    deckWake.notify_all();
}

void Serve(int fd) {
    std::vector<uint8_t> payload;
    Shared shared;
    for (;;) {
        CardBusRequest rq;
        int passed = -1;
        if (!RecvRequest(fd, &rq, &passed)) break;
        if (Silent(rq)) {
            if (passed >= 0) close(passed);
            payload.resize(PayloadBytes(rq));
            if (!payload.empty() && !RecvAll(fd, payload.data(), payload.size())) break;
            continue;
        }
        if (rq.op == kCardBusShareMemory) {
            CardBusAnswer a{-1, 0, 0, 0};
            if (passed >= 0 && !shared.bytes && !opt.noSharedMemory) {
                void* m = mmap(nullptr, rq.value, PROT_READ | PROT_WRITE, MAP_SHARED, passed, 0);
                if (m != MAP_FAILED) {
                    shared.bytes = static_cast<uint8_t*>(m);
                    shared.length = rq.value;
                    a.status = 0;
                }
            }
            if (passed >= 0) close(passed);
            Trace("shared memory %s", a.status == 0 ? "taken" : "refused");
            if (!SendAll(fd, &a, sizeof a)) break;
            continue;
        }
        if (passed >= 0) close(passed); // a descriptor nobody asked for
        if (rq.op == kCardBusPortWriteShared || rq.op == kCardBusPortReadShared) {
            CardBusAnswer a{0, 0, 0, 0};
            uint8_t* place = shared.at(rq);
            if (!place) {
                a.status = -1;
            } else if (rq.op == kCardBusPortWriteShared) {
                WriteFromShared(rq, place, &a);
            } else {
                std::lock_guard<std::mutex> hold(lock);
                if (opt.dmaFail || controlRegister == 8) {
                    if (opt.dmaFail) Trace("dma read failed");
                    a.status = -1;
                } else {
                    RingCopy(Ctl(kPrmVmePtr), place, rq.length, false);
                    SetCtl(kPrmVmePtr, Advance(Ctl(kPrmVmePtr), rq.length));
                    a.value = rq.length;
                    deckWake.notify_all();
                }
            }
            if (!SendAll(fd, &a, sizeof a)) break;
            continue;
        }
        if (rq.op == kCardBusPortWrite && TakeFrameInPlace(fd, rq)) continue;
        payload.resize(PayloadBytes(rq));
        if (!payload.empty() && !RecvAll(fd, payload.data(), payload.size())) break;
        CardBusAnswer a{0, 0, 0, 0};
        std::vector<uint8_t> out;
        {
            std::lock_guard<std::mutex> hold(lock);
            switch (rq.op) {
            case kCardBusHello:
                a.value = opt.address;
                a.length = 0;
                a.spare = kWindow;
                break;
            case kCardBusStore8:
                StoreRegister(rq.offset, uint8_t(rq.value));
                break;
            case kCardBusPortStore32:
                if (controlRegister == 8) Trace("fifo 0x%08x", rq.value);
                break;
            case kCardBusPortLoad32: {
                uint8_t w[4] = {};
                RingCopy(Ctl(kPrmVmePtr), w, 4, false);
                std::memcpy(&a.value, w, 4);
                break;
            }
            case kCardBusPortWrite:
                if (controlRegister == 8) { // the adapter path's FIFO programming
                    for (size_t i = 0; i + 4 <= payload.size(); i += 4) {
                        uint32_t w;
                        std::memcpy(&w, &payload[i], 4);
                        Trace("fifo 0x%08x", w);
                    }
                } else if (opt.dmaFail) {
                    Trace("dma write failed");
                    a.status = -1;
                } else {
                    RingCopy(Ctl(kPrmVmePtr), payload.data(), payload.size(), true);
                    SetCtl(kPrmVmePtr, Advance(Ctl(kPrmVmePtr), payload.size()));
                    deckWake.notify_all();
                }
                break;
            case kCardBusPortRead:
                if (opt.dmaFail) {
                    Trace("dma read failed");
                    a.status = -1;
                } else {
                    out.resize(rq.length);
                    RingCopy(Ctl(kPrmVmePtr), out.data(), out.size(), false);
                    SetCtl(kPrmVmePtr, Advance(Ctl(kPrmVmePtr), out.size()));
                    a.length = rq.length;
                    deckWake.notify_all();
                }
                break;
            case kCardBusAdapterStatus:
                a.value = opt.adapterStatus;
                break;
            case kCardBusAdapterReset:
                Trace("adapter reset");
                Boot(processors[0]);
                Boot(processors[1]);
                break;
            case kCardBusAdapterSetting: {
                std::string words;
                for (size_t i = 0; i + 4 <= payload.size(); i += 4) {
                    int32_t w;
                    std::memcpy(&w, &payload[i], 4);
                    words += " " + std::to_string(w);
                }
                if (rq.value != 0x800C6217u && rq.value != 0x20006218u && rq.value != 0xC00C620Eu)
                    Trace("adapter 0x%08x%s", rq.value, words.c_str());
                break;
            }
            default:
                a.status = -1;
                break;
            }
        }
        if (!SendAll(fd, &a, sizeof a)) break;
        if (!out.empty() && !SendAll(fd, out.data(), out.size())) break;
    }
    close(fd);
}

// Signals are taken by one thread with sigwait: a step or a stop is never left pending on a
// thread blocked elsewhere. A stop also wakes the accept loop.
void SignalLoop(sigset_t set, int listener) {
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig == SIGUSR1) {
            steps.fetch_add(1);
            continue;
        }
        if (sig == SIGUSR2) {
            framesTaken.store(0);
            silenceArmed.store(true);
            Trace("silence armed");
            continue;
        }
        quit = true;
        shutdown(listener, SHUT_RDWR);
        return;
    }
}

bool ParseTc(const char* s, int* tc) {
    return std::sscanf(s, "%d:%d:%d:%d", &tc[0], &tc[1], &tc[2], &tc[3]) == 4;
}

int Ack(const char* s) {
    const std::string v = s;
    return v == "first" ? 1 : v == "second" ? 2 : v == "never" ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &set, nullptr); // every thread inherits it; SignalLoop takes them
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        auto take = [&] {
            ++i;
            return v;
        };
        if (a == "--dir")
            opt.dir = take();
        else if (a == "--name")
            opt.name = take();
        else if (a == "--tape")
            opt.tape = take();
        else if (a == "--trace")
            opt.trace = take();
        else if (a == "--address")
            opt.address = uint32_t(std::strtoul(take(), nullptr, 16));
        else if (a == "--first-word")
            opt.firstWord = uint32_t(std::strtoul(take(), nullptr, 16));
        else if (a == "--booted")
            opt.booted = true;
        else if (a == "--silent-boot")
            opt.silentBoot = true;
        else if (a == "--ack")
            opt.ack = Ack(take());
        else if (a == "--deck-ack")
            opt.deckAck = Ack(take());
        else if (a == "--response")
            opt.response = std::atoi(take());
        else if (a == "--deck-response")
            opt.deckResponse = std::atoi(take());
        else if (a == "--window-bytes")
            opt.windowBytes = std::atol(take());
        else if (a == "--dma-fail")
            opt.dmaFail = true;
        else if (a == "--adapter-status")
            opt.adapterStatus = uint32_t(std::strtoul(take(), nullptr, 16));
        else if (a == "--never-finish")
            opt.neverFinish = true;
        else if (a == "--silent-after")
            opt.silentAfter = std::atol(take());
        else if (a == "--silent-on-signal")
            opt.silentOnSignal = true;
        else if (a == "--no-shared-memory")
            opt.noSharedMemory = true;
        else if (a == "--read-error")
            opt.readError = std::atoi(take());
        else if (a == "--overrun")
            opt.overrun = std::atoi(take());
        else if (a == "--mode") {
            const std::string m = take();
            opt.mode = m == "real"      ? Options::kReal
                       : m == "stepped" ? Options::kStepped
                                        : Options::kFast;
        } else if (a == "--tape-start") {
            if (!ParseTc(take(), opt.tapeStart)) return 2;
        } else {
            std::fprintf(stderr, "sim-archivecard: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (opt.dir.empty()) {
        std::fprintf(stderr, "usage: sim-archivecard --dir DIR [--name NAME] [--tape FILE] ...\n");
        return 2;
    }
    silenceArmed.store(!opt.silentOnSignal);
    if (!opt.trace.empty()) traceFile = std::fopen(opt.trace.c_str(), "a");
    if (!opt.tape.empty()) tapeFd = open(opt.tape.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const std::string windowPath = opt.dir + "/" + opt.name + ".window";
    const int wfd = open(windowPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    windowBytes = std::min<long>(opt.windowBytes, kWindow);
    if (wfd < 0 || ftruncate(wfd, windowBytes) != 0) return 1;
    void* m = mmap(nullptr, kWindow, PROT_READ | PROT_WRITE, MAP_SHARED, wfd, 0);
    if (m == MAP_FAILED) return 1;
    window = static_cast<uint8_t*>(m);
    Put(0, int32_t(opt.firstWord));
    if (opt.booted) {
        processors[0].state = processors[1].state = kRunning;
    } else {
        Boot(processors[0]);
        Boot(processors[1]);
    }

    const std::string sockPath = opt.dir + "/" + opt.name + ".sock";
    unlink(sockPath.c_str());
    const int ls = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockPath.c_str());
    if (bind(ls, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(ls, 8) != 0)
        return 1;

    std::thread signals(SignalLoop, set, ls);
    std::thread boot(BootLoop), deck(DeckLoop);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!quit) {
        const int fd = accept(ls, nullptr, nullptr);
        if (fd < 0) {
            if (errno != EINTR && !quit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int room = 4 << 20; // a whole frame in flight either way
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        std::thread(Serve, fd).detach();
    }
    deckWake.notify_all();
    boot.join();
    deck.join();
    signals.join();
    unlink(sockPath.c_str());
    return 0;
}
