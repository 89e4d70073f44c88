// sim-recorder's SCSI and page-bus faces. The SCSI targets parse every command block and answer
// as a strict target does: CHECK CONDITION with illegal-request sense for any opcode, block,
// length or parameter list they do not take, nothing stored. The device files refuse reads and
// writes outside the windows the recorder shows. Every command is logged with its bytes.
#include "sim/recorderfaces.h"

#include "platform/devfilelink.h"
#include "platform/scsilink.h"
#include "sim/linktarget.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace recorderfaces {

namespace {

// Each Start function copies its argument here before its listener thread starts. Session threads
// then read it without a lock, so faces started in one process share whatever was set last.
Store store;
// The zero-based frame the device files stand on. The window file and the page bus both move it,
// and it belongs to no single connection.
std::atomic<int> position{0};

// ---- Faults ----

struct Fault {
    // Empty means that no fault is armed.
    std::string kind;
    // Compared with seen, which is raised before the comparison, so 1 means the very next frame
    // command. For not-ready it is the number of frame commands to let pass first.
    int at = 0;
    int key = 0, asc = 0;
    int seen = 0; // frame commands since armed
};
// Guards fault, which Control arms on its caller's thread while session threads count and consume
// it.
std::mutex faultLock;
Fault fault;
// 0 means free. It changes hands by compare-exchange, so two connections cannot both take the
// device.
std::atomic<int> reservedBy{0}; // the connection holding the device; -1 another's

// The fault due on this frame command, or "".
std::string FrameFault(Fault* what) {
    std::lock_guard<std::mutex> g(faultLock);
    // not-ready is counted here but reported by NotReadyNow, since it answers a TEST UNIT READY
    // and not a frame command. Counting with nothing armed does no harm, because arming replaces
    // the whole struct and seen starts again at 0.
    if (fault.kind.empty() || fault.kind == "not-ready") {
        ++fault.seen;
        return "";
    }
    // With at = 3 the first two calls return "" and the third fires. With at = 0 nothing fires, as
    // seen is already 1 at the first comparison.
    if (++fault.seen != fault.at) return "";
    *what = fault;
    // A fault fires once. The caller's copy is taken first, because this wipes the kind, key and
    // asc.
    fault = Fault{};
    return what->kind;
}
bool NotReadyNow() {
    std::lock_guard<std::mutex> g(faultLock);
    // With "not-ready 2" the unit reports ready until two frame commands have been counted, and
    // the next TEST UNIT READY then fails once. With 0 it fails at once.
    if (fault.kind != "not-ready" || fault.seen < fault.at) return false;
    fault = Fault{};
    return true;
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        // b holds a space, two digits and the terminator. The bytes 28 and 0a come out as "28 0a",
        // with no leading space.
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
        s += b;
    }
    return s;
}
void Log(int conn, const std::string& text) {
    if (store.log) store.log(conn, text.c_str());
}

int ListenUnix(const std::string& path, int type) {
    const int fd = simlink::Listen(path, type);
    if (fd < 0) std::perror("sim-recorder: face");
    return fd;
}

// Waits until the other side gives up.
void Silent(int fd) {
    // What arrives is thrown away unanswered. The loop ends when the peer closes or the socket
    // fails, so the session thread stays here until then.
    char b[4096];
    while (recv(fd, b, sizeof b, 0) > 0) {
    }
}

// ---- SCSI targets ----

using platform::ScsiLinkReply;
using platform::ScsiLinkRequest;

// SCSI status bytes: GOOD, CHECK CONDITION and RESERVATION CONFLICT.
constexpr uint8_t kGood = 0, kCheck = 2, kConflict = 0x18;

// Filled in by StartScsiTarget before its listener starts, and shared by all SCSI sessions.
struct Target {
    int blockLength = 512;
    // Stays -1 for the field recorder, which moves its data through store.fd instead.
    int diskFd = -1;
    uint32_t stride = 1; // blocks a frame takes on the block recorder's disk
    uint64_t capacity = 0;
};
Target target;

// State of one SCSI connection. It lives on the stack of that connection's thread, so it needs no
// lock and a new connection starts without a field.
struct Session {
    int id;
    // Data area shared with the peer, set by simlink::Receive. Commands read and write their data
    // here, and ScsiSession unmaps it at the end.
    uint8_t* window = nullptr;
    size_t windowBytes = 0;
    // The field recorder's field in transit and the field the last command block named.
    std::vector<uint8_t> field;
    // -1 until a command block names a field to read. It stays set after a read, so both parts of
    // the field can be fetched after one command block.
    int readField = -1;
};

void Sense(ScsiLinkReply& r, int key, int asc) {
    r.status = kCheck;
    // Fixed-format sense: 0x70 marks a current error, and the additional length of 10 in byte 7
    // counts what follows the first 8 bytes, 18 in all.
    r.senseLength = 18;
    std::memset(r.sense, 0, sizeof r.sense);
    r.sense[0] = 0x70;
    r.sense[2] = uint8_t(key);
    r.sense[7] = 10;
    r.sense[12] = uint8_t(asc);
}
void Illegal(ScsiLinkReply& r, int asc) {
    // Key 5 is ILLEGAL REQUEST. The codes passed in are 0x20 for the opcode, 0x21 for the block
    // address, 0x24 for a command block field, 0x26 for the parameter list and 0x2C for a command
    // out of sequence.
    Sense(r, 5, asc);
}

uint32_t Be32(const uint8_t* p) {
    // SCSI numbers are big-endian: 00 00 03 e8 gives 1000.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

size_t FieldBytes() {
    return size_t(store.frameBytes) / 2;
}
uint16_t SecondBlocks() {
    // Blocks left of a field after its first 512, at 720 pixels of 2 bytes a row. For 486 rows a
    // field is 349920 bytes; less 262144 that leaves 87776, or 172 blocks rounded up. For 576 rows
    // 152576 bytes remain, exactly 298 blocks.
    return store.height == 486 ? 172 : 298;
}

// What a frame command is given: the data to answer with and whether it goes through whole.
enum class Move { Whole, Short, Silent, Drop };
Move FrameMove(ScsiLinkReply& r, bool* handled) {
    Fault f;
    const std::string due = FrameFault(&f);
    *handled = false;
    // A check sets the sense and handled, then falls through to return Whole, so callers must look
    // at handled before they move data. A vanish is used up here without effect, as it matches
    // none of the cases.
    if (due == "check") {
        Sense(r, f.key, f.asc);
        *handled = true;
    }
    if (due == "silence") return Move::Silent;
    if (due == "drop") return Move::Drop;
    if (due == "short") return Move::Short;
    return Move::Whole;
}

// The block recorder: TEST UNIT READY, MODE SELECT(6), READ CAPACITY(10), READ(10), WRITE(10).
Move BlockCommand(Session& s, const ScsiLinkRequest& q, ScsiLinkReply& r) {
    const uint8_t* c = q.cdb;
    const bool in = q.dir == 1, out = q.dir == 2;
    switch (c[0]) {
    case 0x00:
        if (NotReadyNow()) Sense(r, 2, 0x04);
        return Move::Whole;
    case 0x15: {
        uint8_t want[16] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xD0};
        // The last two bytes are the picture height, high byte first: 486 is 01 e6 and 576 is 02
        // 40.
        want[14] = uint8_t(store.height >> 8);
        want[15] = uint8_t(store.height);
        // The length is settled before the comparison below, so memcmp sees 16 bytes that this
        // command brought.
        if (c[1] != 0 || c[4] != 16 || !out || q.length != 16) {
            Illegal(r, 0x24);
        } else if (std::memcmp(s.window, want, 16) != 0) {
            Illegal(r, 0x26);
        } else {
            r.transferred = 16;
        }
        return Move::Whole;
    }
    case 0x25: {
        if (!in || q.length != 8 || q.cdbLength != 10) {
            Illegal(r, 0x24);
            return Move::Whole;
        }
        // READ CAPACITY answers with the address of the last block, not the number of blocks: a
        // capacity of 13670 is reported as 13669.
        const uint32_t last = target.capacity ? uint32_t(target.capacity - 1) : 0;
        uint8_t* w = s.window;
        for (int i = 0; i < 4; ++i) {
            w[i] = uint8_t(last >> (24 - 8 * i));
            w[4 + i] = uint8_t(uint32_t(target.blockLength) >> (24 - 8 * i));
        }
        r.transferred = 8;
        return Move::Whole;
    }
    case 0x28:
    case 0x2A: {
        const bool reading = c[0] == 0x28;
        // Held in 64 bits so that block + blocks below cannot wrap round to a small number and
        // pass the capacity test.
        const uint64_t block = Be32(c + 2), blocks = uint64_t(c[7]) << 8 | c[8];
        const uint64_t bytes = blocks * uint64_t(target.blockLength);
        if (q.cdbLength != 10 || target.blockLength == 0 || block + blocks > target.capacity) {
            Illegal(r, 0x21);
            return Move::Whole;
        }
        if ((reading ? !in : !out) || q.length != bytes) {
            Illegal(r, 0x24);
            return Move::Whole;
        }
        bool handled;
        // Asked after the range and length tests, so a refused command does not count towards a
        // fault's AT. Each READ or WRITE that passes counts as one, whatever its size.
        const Move m = FrameMove(r, &handled);
        if (handled || m == Move::Silent || m == Move::Drop) return m;
        const size_t n = m == Move::Short ? size_t(bytes / 2) : size_t(bytes);
        const off_t at = off_t(block) * target.blockLength;
        // A short write reports half the bytes but leaves the disk untouched, while a short read
        // does fetch the first half.
        const ssize_t done =
            reading ? pread(target.diskFd, s.window, n, at)
                    : (m == Move::Short ? ssize_t(n) : pwrite(target.diskFd, s.window, n, at));
        // Fewer bytes than asked for count as a medium error too, not just a failed call.
        if (done != ssize_t(n)) {
            Sense(r, 3, 0x11); // medium error
            return Move::Whole;
        }
        r.transferred = uint32_t(n);
        return m;
    }
    default:
        Illegal(r, 0x20);
        return Move::Whole;
    }
}

// The field recorder: the command blocks at 10 and 30, the field's data at 1000 and 1512.
Move FieldCommand(Session& s, const ScsiLinkRequest& q, ScsiLinkReply& r) {
    const uint8_t* c = q.cdb;
    const bool in = q.dir == 1, out = q.dir == 2;
    if (c[0] == 0x00) {
        if (NotReadyNow()) Sense(r, 2, 0x04);
        return Move::Whole;
    }
    if ((c[0] != 0x28 && c[0] != 0x2A) || q.cdbLength != 10) {
        Illegal(r, 0x20);
        return Move::Whole;
    }
    const bool reading = c[0] == 0x28;
    // At most 65535 blocks, so blocks * 512 is at most 33553920 and fits in 32 bits.
    const uint32_t block = Be32(c + 2), blocks = uint32_t(c[7]) << 8 | c[8];
    if ((reading ? !in : !out) || q.length != blocks * 512) {
        Illegal(r, 0x24);
        return Move::Whole;
    }
    // Fields are numbered through the whole store, two to a frame: 10 frames have fields 0 to 19,
    // and field f starts at f * FieldBytes().
    const int fields = 2 * store.frames;
    // Command blocks return from this branch before FrameMove, so they do not count as frame
    // commands.
    if (!reading && (block == 10 || block == 30) && blocks == 1) {
        const uint8_t* b = s.window;
        r.transferred = 512;
        if (block == 30) { // a controller's text line
            const std::string text(reinterpret_cast<const char*>(b),
                                   strnlen(reinterpret_cast<const char*>(b), 512));
            Log(s.id, "text " + text);
            // A text the recorder does not know is taken and not acted on.
            if (store.command && !store.command(text)) Log(s.id, "text not acted on");
            return Move::Whole;
        }
        // Byte 0 is the action, 1 to read and 2 to store, and bytes 1 to 4 are the field number. A
        // number above 0x7fffffff turns negative here and is refused below.
        const int f = int(Be32(b + 1));
        if ((b[0] != 1 && b[0] != 2) || f < 0 || f >= fields) {
            Illegal(r, 0x26);
            return Move::Whole;
        }
        if (b[0] == 1) {
            s.readField = f;
        } else {
            // The field's data came first; the command block stores it.
            if (s.field.size() < FieldBytes() ||
                pwrite(store.fd, s.field.data(), FieldBytes(), off_t(f) * off_t(FieldBytes())) !=
                    ssize_t(FieldBytes()))
                Sense(r, 3, 0x0C);
            // Cleared on failure as well, so each store command needs its data sent afresh.
            s.field.clear();
        }
        return Move::Whole;
    }
    // The first 512 blocks are 262144 bytes, which is why the second part begins at block 1512 and
    // at that offset in the field.
    const bool first = block == 1000 && blocks == 512;
    const bool second = block == 1512 && blocks == SecondBlocks();
    if (!first && !second) {
        Illegal(r, 0x21);
        return Move::Whole;
    }
    if (reading && s.readField < 0) {
        Illegal(r, 0x2C); // no field named
        return Move::Whole;
    }
    bool handled;
    const Move m = FrameMove(r, &handled);
    if (handled || m == Move::Silent || m == Move::Drop) return m;
    const size_t offset = first ? 0 : 262144;
    const size_t n = size_t(q.length);
    const size_t moved = m == Move::Short ? n / 2 : n;
    // Zeroed and rounded up to whole blocks, so the end of the second part reads as zeros. For 486
    // rows it is 350208 bytes for a field of 349920, which leaves 288 zeros.
    std::vector<uint8_t> area(262144 + size_t(SecondBlocks()) * 512, 0);
    if (reading) {
        // A failed read sets the sense and runs on. ScsiSession then clears the transfer count
        // because the status is not good.
        if (pread(store.fd, area.data(), FieldBytes(), off_t(s.readField) * off_t(FieldBytes())) <
            0)
            Sense(r, 3, 0x11);
        std::memcpy(s.window, area.data() + offset, moved);
    } else if (m == Move::Whole) {
        // The first part begins a new field. A second part without a first finds the buffer empty
        // and is not kept, so the store command that follows reports a medium error.
        if (first) s.field.assign(area.size(), 0);
        if (s.field.size() == area.size()) std::memcpy(s.field.data() + offset, s.window, n);
    }
    r.transferred = uint32_t(moved);
    return m;
}

void ScsiSession(int fd, int id) {
    Session s;
    s.id = id;
    const bool field = store.personality == "qf";
    for (;;) {
        ScsiLinkRequest q{};
        const ssize_t got = simlink::Receive(fd, q, s.window, s.windowBytes);
        // A command that claims data without a mapped window ends the session here, so the command
        // handlers may use s.window whenever q.length is not 0.
        if (got <= 0 || !simlink::WellFormed(got, q, s.windowBytes) || (q.length && !s.window))
            break; // not our wire
        std::string line = "cdb " + Hex(q.cdb, q.cdbLength) +
                           (q.dir == 1   ? " in "
                            : q.dir == 2 ? " out "
                                         : " none ") +
                           std::to_string(q.length);
        if (q.dir == 2 && q.length > 0)
            line += " data " + Hex(s.window, q.length < 24 ? q.length : 24);
        Log(id, line);
        ScsiLinkReply r{};
        r.status = kGood;
        Move move = Move::Whole;
        if (q.cdb[0] == 0x16 || q.cdb[0] == 0x17) { // RESERVE(6), RELEASE(6)
            int none = 0;
            // A failed exchange leaves the present holder in none, so a connection that reserves
            // again what it already holds gets GOOD.
            if (q.cdb[0] == 0x16 && !reservedBy.compare_exchange_strong(none, id) && none != id)
                r.status = kConflict;
            int mine = id;
            // A RELEASE from a connection that is not the holder changes nothing and still answers
            // GOOD.
            if (q.cdb[0] == 0x17) reservedBy.compare_exchange_strong(mine, 0);
        } else if (field && reservedBy != 0 && reservedBy != id) {
            r.status = kConflict;
        } else {
            move = field ? FieldCommand(s, q, r) : BlockCommand(s, q, r);
        }
        if (move == Move::Drop) break;
        if (move == Move::Silent) {
            Silent(fd);
            break;
        }
        // Needed because a handler may set the count before it fails: FieldCommand puts in 512
        // before it checks the command block.
        if (r.status != kGood) r.transferred = 0;
        r.magic = platform::kScsiLinkMagic;
        // Sent back so that the peer can match the reply to its request.
        r.seq = q.seq;
        if (send(fd, &r, sizeof r, MSG_NOSIGNAL) != ssize_t(sizeof r)) break;
    }
    int mine = s.id;
    reservedBy.compare_exchange_strong(mine, 0); // a closed connection holds nothing
    if (s.window) munmap(s.window, s.windowBytes);
    close(fd);
    Log(id, "closed");
}

template <class Session>
void AcceptLoop(int listener, Session session) {
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted wait or a client gone before it was accepted does not end the face.
            // Any other error stops the accepting, while open sessions run on.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        // Without a numbering function the descriptor serves as the connection's number.
        const int id = store.nextConnection ? store.nextConnection() : fd;
        std::thread(session, fd, id).detach();
    }
}

// ---- Device files ----

using platform::DevFileReply;
using platform::DevFileRequest;

bool RecvAll(int fd, void* p, size_t n) {
    char* q = static_cast<char*>(p);
    while (n > 0) {
        // MSG_WAITALL can still return early, for instance on a signal, hence the loop. A close
        // before n bytes have come gives false.
        const ssize_t r = recv(fd, q, n, MSG_WAITALL);
        if (r <= 0) return false;
        q += r;
        n -= size_t(r);
    }
    return true;
}
bool SendAll(int fd, const void* p, size_t n) {
    const char* q = static_cast<const char*>(p);
    while (n > 0) {
        // MSG_NOSIGNAL makes a vanished peer an error here instead of a SIGPIPE that would end the
        // process.
        const ssize_t w = send(fd, q, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        q += w;
        n -= size_t(w);
    }
    return true;
}

std::string windowPath, pagePath;

// What a face makes of one call: the bytes moved (or -1 and the errno), and the fault on it.
struct Outcome {
    // The defaults describe a refusal with EINVAL, which is what an untouched Outcome returned as
    // bad means.
    int64_t result = -1;
    int error = EINVAL;
    Move move = Move::Whole;
};

// A frame call with its fault: the count it may move.
Outcome FrameCall(size_t n, const std::string& path) {
    Outcome o;
    Fault f;
    const std::string due = FrameFault(&f);
    // A call of n bytes answers n, or n / 2 when short is due. A check is used up here without
    // effect.
    o.result = int64_t(n);
    o.error = 0;
    if (due == "silence") o.move = Move::Silent;
    if (due == "drop") o.move = Move::Drop;
    if (due == "short") o.result = int64_t(n / 2);
    if (due == "vanish") {
        // Takes the name away, so the file cannot be opened by its path again. The connection in
        // hand is closed without a reply.
        unlink(path.c_str());
        o.move = Move::Drop;
    }
    return o;
}

struct WindowFace {
    int dataSlot, statusSlot;
    bool advances; // the WSD shows the next frame in the slot after the data slot
    // Bytes in one slot. Slot k begins at k * window.
    off_t window;
};
WindowFace windowFace;

Outcome WindowCall(int id, const DevFileRequest& q, std::vector<char>& data) {
    const WindowFace& w = windowFace;
    const off_t at = off_t(q.offset);
    const size_t n = size_t(q.length);
    Outcome bad;
    char line[96];
    std::snprintf(line, sizeof line, "%s %lld %zu",
                  q.op == platform::kDevFileRead ? "read" : "write", (long long)at, n);
    std::string text = line;
    if (q.op == platform::kDevFileWrite && n == 512)
        text += " " + std::string(data.data(), strnlen(data.data(), 64));
    Log(id, text);
    // A 512-byte write at offset 0 is a command and not picture data. It moves the position
    // without counting as a frame command.
    if (q.op == platform::kDevFileWrite && at == 0 && n == 512) {
        int frame = -1;
        char tail = 0;
        // The %c catches anything after the number: "goto 12" converts one item and passes, "goto
        // 12x" converts two and is refused.
        if (std::sscanf(data.data(), "goto %d%c", &frame, &tail) != 1 || frame < 0 ||
            frame >= store.frames)
            return bad;
        position = frame;
        return Outcome{512, 0, Move::Whole};
    }
    if (q.op == platform::kDevFileRead && at == w.window * w.statusSlot && n == 512) {
        data.assign(512, 0);
        std::snprintf(data.data(), 512, "frame %d", position.load());
        return Outcome{512, 0, Move::Whole};
    }
    const bool dataSlot = at == w.window * w.dataSlot, next = at == w.window * (w.dataSlot + 1);
    // Frame transfers must be exactly one slot long. The slot after the data slot can be read
    // where the face advances, but not written.
    if (n != size_t(w.window) ||
        !(dataSlot || (next && w.advances && q.op == platform::kDevFileRead)))
        return bad;
    int frame = position;
    if (next) frame = position + 1;
    // Reading the next slot while on the last frame is refused and the position stays.
    if (frame >= store.frames) return bad;
    Outcome o = FrameCall(n, windowPath);
    if (o.move != Move::Whole) return o;
    // Moved only once the fault is settled, so a dropped or silent read leaves the position as it
    // was.
    if (next) position = frame;
    if (q.op == platform::kDevFileRead) {
        // A slot is larger than the frame, so the bytes past frameBytes go out as zeros.
        data.assign(n, 0);
        if (pread(store.fd, data.data(), size_t(store.frameBytes),
                  off_t(frame) * store.frameBytes) < 0)
            return bad;
    } else if (o.result == int64_t(n)) {
        if (pwrite(store.fd, data.data(), size_t(store.frameBytes),
                   off_t(frame) * store.frameBytes) != store.frameBytes)
            return bad;
        if (w.advances && frame + 1 < store.frames) position = frame + 1;
    }
    return o;
}

// The page bus: spread command blocks, then whole frames of 4-byte pixels.
int pageFd = -1;
// Size of one page transfer, set by StartPageBus.
size_t pageBytes = 0;
// Shared by all connections. Once "mode frame" has been taken it stays on for the life of the
// process.
std::atomic<bool> frameMode{false};

// Each 4-byte group is two underscores and two characters: "__jo", "__g " and "__1" with a zero
// make "jog 1". A zero at the start of a group ends a text of even length. An empty text, or a
// block with no terminator, is refused.
bool Unspread(const std::vector<char>& block, std::string* text) {
    text->clear();
    for (size_t i = 0; i + 4 <= block.size(); i += 4) {
        const char* g = block.data() + i;
        if (g[0] == 0) return !text->empty();
        if (g[0] != '_' || g[1] != '_' || g[2] == 0) return false;
        *text += g[2];
        if (g[3] == 0) return true;
        *text += g[3];
    }
    return false;
}

// The bus's pixels (red, green, blue, 0; bottom row first) from and to the store's UYVY rows
// (top row first), at video levels.
uint8_t Clamp(double v) {
    return uint8_t(std::lround(std::min(255.0, std::max(0.0, v))));
}
void UyvyToPage(const uint8_t* uyvy, uint8_t* page) {
    const int w = 720, h = store.height;
    for (int r = 0; r < h; ++r) {
        // Page row 0 is the bottom one, so it comes from the store's row h - 1.
        const uint8_t* in = uyvy + size_t(h - 1 - r) * w * 2;
        uint8_t* out = page + size_t(r) * w * 4;
        for (int x = 0; x < w; ++x) {
            // Two pixels share one U and V, laid out U Y V Y. Pixel 5 takes its Y from byte 11,
            // and with pixel 4 its U from byte 8 and V from byte 10. Y runs from 16 to 235, which
            // scales to 0 to 255.
            const double y = 1.164 * (in[2 * x + 1] - 16), u = in[(x & ~1) * 2] - 128.0,
                         v = in[(x & ~1) * 2 + 2] - 128.0;
            out[4 * x] = Clamp(y + 1.596 * v);
            out[4 * x + 1] = Clamp(y - 0.813 * v - 0.391 * u);
            out[4 * x + 2] = Clamp(y + 2.018 * u);
            out[4 * x + 3] = 0;
        }
    }
}
void PageToUyvy(const uint8_t* page, uint8_t* uyvy) {
    const int w = 720, h = store.height;
    for (int r = 0; r < h; ++r) {
        const uint8_t* in = page + size_t(r) * w * 4;
        uint8_t* out = uyvy + size_t(h - 1 - r) * w * 2;
        for (int x = 0; x < w; x += 2) {
            // Each pixel adds half its colour difference, so the pair stores the mean of the two.
            double u = 0, v = 0;
            for (int k = 0; k < 2; ++k) {
                const double R = in[4 * (x + k)], G = in[4 * (x + k) + 1], B = in[4 * (x + k) + 2];
                // The three weights add up to 219: white at 255 gives 235 and black gives 16.
                out[2 * (x + k) + 1] = Clamp(16 + (65.481 * R + 128.553 * G + 24.966 * B) / 255);
                u += (-37.797 * R - 74.203 * G + 112.0 * B) / 255 / 2;
                v += (112.0 * R - 93.786 * G - 18.214 * B) / 255 / 2;
            }
            out[2 * x] = Clamp(128 + u);
            out[2 * x + 2] = Clamp(128 + v);
        }
    }
}

Outcome PageCall(int id, const DevFileRequest& q, std::vector<char>& data, bool* answer) {
    const size_t n = size_t(q.length);
    Outcome bad;
    // A 4096-byte write is a command block. Pages are hundreds of times that size, so the length
    // alone tells the two apart.
    if (q.op == platform::kDevFileWrite && n == 4096) {
        std::string text;
        const bool ok = Unspread(data, &text);
        Log(id, "block " + Hex(reinterpret_cast<const uint8_t*>(data.data()), 24) + " " +
                    (ok ? text : std::string("?")));
        int frame = 0;
        char tail = 0;
        if (!ok) return bad;
        if (text == "mode frame") {
            frameMode = true;
        } else if (text == "jog 1" && frameMode && position + 1 < store.frames) {
            ++position;
        } else if (frameMode && std::sscanf(text.c_str(), "goto %d%c", &frame, &tail) == 1 &&
                   frame >= 0 && frame < store.frames) {
            position = frame;
        } else {
            return bad;
        }
        *answer = true;
        return Outcome{4096, 0, Move::Whole};
    }
    // An accepted command earns one acknowledgement. A second 4096-byte read falls through to the
    // page length test and is refused.
    if (q.op == platform::kDevFileRead && n == 4096 && *answer) {
        *answer = false;
        data.assign(4096, 0);
        std::snprintf(data.data(), 4096, "__OK");
        return Outcome{4096, 0, Move::Whole};
    }
    Log(id, std::string(q.op == platform::kDevFileRead ? "read " : "write ") + std::to_string(n) +
                " at frame " + std::to_string(position.load()));
    // Pages move only in frame mode and at their full size.
    if (n != pageBytes || !frameMode) return bad;
    Outcome o = FrameCall(n, pagePath);
    if (o.move != Move::Whole) return o;
    if (store.pageShared) {
        // The store holds UYVY, so pages are converted through this buffer. A page written here is
        // the frame that the window file reads back.
        std::vector<uint8_t> frame(size_t(store.frameBytes), 0);
        const off_t at = off_t(position.load()) * store.frameBytes;
        if (q.op == platform::kDevFileRead) {
            data.assign(n, 0);
            if (pread(store.fd, frame.data(), frame.size(), at) < 0) return bad;
            UyvyToPage(frame.data(), reinterpret_cast<uint8_t*>(data.data()));
        } else if (o.result == int64_t(n)) {
            PageToUyvy(reinterpret_cast<const uint8_t*>(data.data()), frame.data());
            if (pwrite(store.fd, frame.data(), frame.size(), at) != ssize_t(frame.size()))
                return bad;
            // A whole write steps to the next frame and stops at the last. Reads leave the
            // position alone, so a reader moves with jog or goto.
            if (position + 1 < store.frames) ++position;
        }
        return o;
    }
    // The bus's own page store keeps the pixels as sent, one page after another, with no
    // conversion.
    const off_t at = off_t(position.load()) * off_t(pageBytes);
    if (q.op == platform::kDevFileRead) {
        data.assign(n, 0);
        if (pread(pageFd, data.data(), n, at) < 0) return bad;
    } else if (o.result == int64_t(n)) {
        if (pwrite(pageFd, data.data(), n, at) != ssize_t(n)) return bad;
        if (position + 1 < store.frames) ++position;
    }
    return o;
}

template <class Call>
void FileSession(int fd, int id, Call call) {
    std::vector<char> data;
    // Set by PageCall when it takes a command block. Kept per connection, so one client's
    // acknowledgement cannot go to another.
    bool answer = false;
    for (;;) {
        DevFileRequest q{};
        // The length is held to 64 MiB before the buffer is sized from it. A bad request ends the
        // session without a reply, because the stream's next boundary would be unknown.
        if (!RecvAll(fd, &q, sizeof q) || q.magic != platform::kDevFileMagic ||
            q.length > (64u << 20) ||
            (q.op != platform::kDevFileRead && q.op != platform::kDevFileWrite))
            break;
        data.assign(size_t(q.length), 0);
        if (q.op == platform::kDevFileWrite && !RecvAll(fd, data.data(), data.size())) break;
        // For a write, data holds what the client sent. For a read, the call fills it with the
        // answer.
        Outcome o = call(id, q, data, &answer);
        if (o.move == Move::Drop) break;
        if (o.move == Move::Silent) {
            Silent(fd);
            break;
        }
        DevFileReply r{platform::kDevFileMagic, o.result < 0 ? o.error : 0, o.result};
        if (!SendAll(fd, &r, sizeof r)) break;
        // Sends the count reported in the reply, so a short read delivers the first half and the
        // client stays in step.
        if (q.op == platform::kDevFileRead && o.result > 0 &&
            !SendAll(fd, data.data(), size_t(o.result)))
            break;
    }
    close(fd);
    Log(id, "closed");
}

} // namespace

bool StartScsiTarget(const Store& s, const std::string& link, int blockLength,
                     const std::string& disk) {
    store = s;
    target.blockLength = blockLength;
    if (s.personality == "a66") {
        // Rounded up to whole blocks: a frame of 699840 bytes in 512-byte blocks takes 1367. A
        // block length of 0 gives 1 here, and BlockCommand then refuses reads and writes.
        target.stride =
            blockLength > 0 ? uint32_t((s.frameBytes + blockLength - 1) / blockLength) : 1;
        target.capacity = uint64_t(target.stride) * uint64_t(s.frames);
        target.diskFd = open(disk.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // Sized to the full capacity at once, so blocks not yet written read as zeros instead of
        // failing as short reads.
        if (target.diskFd < 0 ||
            ftruncate(target.diskFd,
                      off_t(target.capacity) * (blockLength > 0 ? blockLength : 1)) != 0) {
            std::perror("sim-recorder: disk");
            return false;
        }
    }
    // SOCK_SEQPACKET keeps message boundaries, so one receive in ScsiSession is one request.
    const int l = ListenUnix(link, SOCK_SEQPACKET);
    if (l < 0) return false;
    std::thread([l] { AcceptLoop(l, ScsiSession); }).detach();
    return true;
}

bool StartWindowFile(const Store& s, const std::string& path) {
    store = s;
    windowPath = path;
    const bool ntsc = s.height == 486;
    // At 720 pixels of 2 bytes, a frame of 486 rows is 699840 bytes in a slot of 699904, and one
    // of 576 rows is 829440 bytes in a slot of 829952.
    windowFace.window = off_t(ntsc ? 1367 : 1621) * 512;
    windowFace.advances = s.personality == "wsd";
    windowFace.dataSlot = s.personality == "wsd" && !ntsc ? 800 : 960;
    // Four slots on, which keeps it clear of the next-frame slot right after the data slot.
    windowFace.statusSlot = windowFace.dataSlot + 4;
    const int l = ListenUnix(path, SOCK_STREAM);
    if (l < 0) return false;
    std::thread([l] {
        AcceptLoop(l, [](int fd, int id) {
            FileSession(fd, id, [](int i, const DevFileRequest& q, std::vector<char>& d, bool*) {
                return WindowCall(i, q, d);
            });
        });
    }).detach();
    return true;
}

bool StartPageBus(const Store& s, const std::string& path, const std::string& pageStore) {
    store = s;
    pagePath = path;
    // Whole 4096-byte units: 486 rows of 720 four-byte pixels are 1399680 bytes and need 342,
    // while 576 rows fill 405 exactly.
    pageBytes = size_t(s.height == 486 ? 342 : 405) * 4096;
    // With a shared store pageFd stays -1, and PageCall returns before it would use it.
    if (!s.pageShared) pageFd = open(pageStore.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (!s.pageShared && (pageFd < 0 || ftruncate(pageFd, off_t(pageBytes) * s.frames) != 0)) {
        std::perror("sim-recorder: page store");
        return false;
    }
    const int l = ListenUnix(path, SOCK_STREAM);
    if (l < 0) return false;
    std::thread([l] {
        AcceptLoop(l, [](int fd, int id) { FileSession(fd, id, PageCall); });
    }).detach();
    return true;
}

bool Control(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "reserved") {
        // -1 differs from the holder's number that ScsiSession looks for, so a RELEASE does not
        // lift it; "clear" does.
        reservedBy = -1;
        return true;
    }
    if (word == "clear") {
        std::lock_guard<std::mutex> g(faultLock);
        fault = Fault{};
        // Lifts only the reservation made by "reserved". One that a real connection holds stays.
        int other = -1;
        reservedBy.compare_exchange_strong(other, 0);
        return false; // the network faces clear theirs too
    }
    if (word != "check" && word != "not-ready" && word != "silence" && word != "drop" &&
        word != "short" && word != "vanish")
        return false;
    Fault f;
    f.kind = word;
    in >> f.at;
    // Key and code are hexadecimal and AT is decimal: "check 2 3 11" gives sense key 3 with code
    // 0x11 on the second frame command.
    if (word == "check") in >> std::hex >> f.key >> f.asc;
    std::lock_guard<std::mutex> g(faultLock);
    // Replaces any fault still waiting, so one is armed at a time and its count starts now.
    fault = f;
    return true;
}

} // namespace recorderfaces
