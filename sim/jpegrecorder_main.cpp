// sim-jpegrecorder: a simulated motion-JPEG disk recorder, a sequential-access SCSI target
// behind a socket link (the wire of platform/scsilink.h). It takes each variable-block WRITE(6)
// as one transfer and answers each READ(6) with one block: a command block (at most 2048
// bytes) gets its reply on the next read, longer blocks are data. Strict as the recorder is: a
// command block whose protocol word is not 12, with more than 248 atoms, or whose id does not
// follow the last one, and a data block where a command block is due, get CHECK CONDITION
// (ILLEGAL REQUEST). An atom it does not know gets a failed result word.
//
//   sim-jpegrecorder --link PATH [--trace LOG] [--control PATH] [--firmware N] [--set K=V]...
// The log has one line per event: "rewind", "block ID ATOMS", "atom CODE PARAM RESULT ANSWER"
// (hex), "reply BYTES", "data out BYTES", "data in BYTES", "refused WHY", "transient", "silent";
// of motion JPEG "recording FRAMES frames BYTES bytes header H table T", "display stream ended
// BYTES" (through its terminator), "shown N", "still shown" (atom 0x11); "record IN OUT" and
// "display IN OUT" at a start.
// Settings (--set, or "set K=V" on the control socket, one a connection, answered "ok" or
// "bad"): firmware, mode, depth, genlock, dram, input (0: no signal), lastframe, word12,
// speedword, refusemode (a video mode it will not take), transient (that many writes fail
// transiently), wrongid (the next reply carries another id), datareply (the next reply is a
// data block), debugtext (the recorder's debug text), pages (frame pages in the store; 0 with
// no DRAM option), recordstate (what a record-state query answers); the VTR behind it:
// vtrpos (its position when an autoedit starts; it then moves on ten frames a position query),
// editpoint, mastererror (the master error it reports), editpolls (state queries an autoedit
// stays running for), rate (the frame rate reported; -1: the video mode's).
// vtrclock N: the VTR's position runs at the frame rate, N times real time, from the start of
// an autoedit, and a start at an edit point logs "edit point E" when the VTR reaches it; "note
// TEXT" on the control socket logs "note TEXT" (a test's other processes say when they acted).
// plain 1: a plain copy over the same link, the benchmark's peer: every read answers the next
// chunk of the page store and every data write goes to it, with no command block between.
// Faults: silence (that many reads and writes get no answer), badstart (a recording begins
// FF 00), tablebeyond (its trailer's table offset lies beyond the bytes sent), lostac (the lost
// AC components its trailer counts), recordpad (zero bytes between the last field and the
// table, which moves the trailer against the chunks).
// --pages PATH is the page store: page P at P times the page's bytes, in the recorder's layout
// (depth 10: three components in four bytes), which the tests read.
// Motion JPEG (transfer format 32): a recording is coded from the input with libjpeg, two
// fields a frame, each of them a picture of width x height / 2 with the standard tables, so
// that one header serves them all: the header, then each field with its start-of-scan marker
// behind two fill bytes and ending with end-of-image, an end mark after each frame (a comment
// of 252 zeros, which memory recordings count and field files skip by their table), the frame
// table, the 64-byte trailer and FF filling to the end of a chunk (at least four bytes of it).
// The input is --source PATH (or "set source=PATH"): UYVY frames of the video mode's size, used
// in turn; without it a smooth moving pattern. A display stream is decoded field by field as it
// arrives, up to its terminator; each frame shown (two fields) is appended to --shown PATH as a
// UYVY frame, and logged "shown N"; its blocks as they came are appended to --received PATH.
// "ready" on standard output once the link is in place; SIGTERM ends it.
#include "platform/scsilink.h"
#include "platform/scsipass.h"
#include "sim/jpegfields.h"
#include "sim/linktarget.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr uint32_t kChunk = 0xFC00;
constexpr uint32_t kBlock = 2048;

uint32_t Word(const uint8_t* b, int i) {
    const uint8_t* p = b + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void SetWord(uint8_t* b, int i, uint32_t v) {
    uint8_t* p = b + 4 * i;
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

struct VideoMode {
    int width, height, rate;
};
// The recorder's video modes: 625 and 525 lines, square-pixel forms of both, and two wide ones.
const VideoMode kModes[6] = {{720, 576, 25}, {720, 486, 30}, {768, 576, 25},
                             {640, 480, 30}, {960, 576, 25}, {960, 486, 30}};

struct Outcome {
    uint8_t status = 0;
    uint8_t sense[32] = {};
    uint32_t moved = 0;
    bool answer = true;
};

class Recorder {
public:
    FILE* log = nullptr;
    std::map<std::string, long> set = {
        {"firmware", 12},   {"mode", 0},        {"depth", 8},
        {"genlock", 1},     {"dram", 1},        {"input", 1},
        {"lastframe", 999}, {"word12", 7},      {"speedword", 0x10000},
        {"refusemode", -1}, {"transient", 0},   {"wrongid", 0},
        {"datareply", 0},   {"pages", 4},       {"recordstate", 0},
        {"vtrpos", 100},    {"editpoint", 200}, {"mastererror", 0},
        {"editpolls", 2},   {"rate", -1},       {"silence", 0},
        {"badstart", 0},    {"tablebeyond", 0}, {"lostac", 0},
        {"recordpad", 0},   {"vtrclock", 0},    {"plain", 0}};
    std::string source, shownLog, receivedLog;
    std::string pageStore; // the frame pages, one after the other, in the recorder's layout
    std::string debugText = "recorder ready";

    bool Set(const std::string& kv) {
        const size_t eq = kv.find('=');
        if (eq == std::string::npos) return false;
        const std::string k = kv.substr(0, eq), v = kv.substr(eq + 1);
        if (k == "debugtext") {
            debugText = v;
            return true;
        }
        if (k == "source") {
            source = v;
            return true;
        }
        if (!set.count(k)) return false;
        set[k] = std::strtol(v.c_str(), nullptr, 0);
        return true;
    }

    // A new initiator starts its block ids afresh.
    void Connected() {
        lastId_ = 0;
        replyDue_ = inbound_ = pageOut_ = false;
        outbound_.clear();
    }

    // The log is written out once a request, before its answer: a command block's atoms cost
    // the recorder one write, not one each.
    Outcome Run(const ScsiLinkRequest& q, uint8_t* window) {
        batching = true;
        const Outcome o = Request(q, window);
        batching = false;
        if (log) {
            const std::lock_guard<std::mutex> one(logLock_);
            std::fflush(log);
        }
        return o;
    }

private:
    static inline thread_local bool batching = false;

    Outcome Request(const ScsiLinkRequest& q, uint8_t* window) {
        Outcome o;
        switch (q.cdb[0]) {
        case 0x00:
            return o;
        case 0x01:
            Log("rewind");
            return o;
        case 0x03:
            std::memcpy(window, kept_, q.length < 18 ? q.length : 18);
            o.moved = q.length < 18 ? q.length : 18;
            return o;
        case 0x0A:
        case 0x08:
            if (set["silence"] > 0) {
                --set["silence"];
                Log("silent");
                o.answer = false;
                return o;
            }
            return q.cdb[0] == 0x0A ? Write(q, window, o) : Read(q, window, o);
        default:
            return Refuse(o, 0x05, 0x20, "operation");
        }
    }

private:
    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!log) return;
        const std::lock_guard<std::mutex> one(logLock_); // the edit point's thread logs too
        va_list a;
        va_start(a, fmt);
        std::vfprintf(log, fmt, a);
        va_end(a);
        std::fputc('\n', log);
        if (!batching) std::fflush(log);
    }
    Outcome& Refuse(Outcome& o, uint8_t key, uint8_t asc, const char* why) {
        Log("refused %s", why);
        o.status = 0x02;
        std::memset(o.sense, 0, sizeof o.sense);
        o.sense[0] = 0x70;
        o.sense[2] = key;
        o.sense[7] = 10;
        o.sense[12] = asc;
        std::memcpy(kept_, o.sense, 18);
        return o;
    }
    static uint32_t Length(const ScsiLinkRequest& q) {
        return uint32_t(q.cdb[2]) << 16 | uint32_t(q.cdb[3]) << 8 | q.cdb[4];
    }

    Outcome& Write(const ScsiLinkRequest& q, uint8_t* data, Outcome& o) {
        if (q.cdb[1] & 0x01) return Refuse(o, 0x05, 0x24, "fixed blocks");
        const uint32_t n = Length(q);
        if (set["transient"] > 0) {
            --set["transient"];
            Log("transient");
            return Refuse(o, 0x0B, 0x47, "transient");
        }
        if (n > kBlock && set["plain"]) {
            Log("data out %u", n);
            [[maybe_unused]] ssize_t w = pwrite(Store(), data, n, off_t(PlainNext(n)));
            o.moved = n;
            return o;
        }
        if (n > kBlock) {
            if (!inbound_) return Refuse(o, 0x05, 0x26, "data block where a command is due");
            Log("data out %u", n);
            if (jpegIn_) Shown(data, n);
            if (inboundPage_ && received_ < pageBytes_) {
                const uint32_t take = pageBytes_ - received_ < n ? pageBytes_ - received_ : n;
                StoreWrite(pageOffset_ + received_, data, take);
            }
            received_ += n;
            o.moved = n;
            return o;
        }
        inbound_ = inboundPage_ = pageOut_ = false;
        outbound_.clear();
        if (Word(data, 0) != 12) return Refuse(o, 0x05, 0x26, "protocol level");
        const uint32_t atoms = Word(data, 1);
        if (atoms > 248 || 64 + 8 * atoms > n) return Refuse(o, 0x05, 0x26, "atom count");
        const uint32_t id = Word(data, 3);
        if (id != lastId_ + 1) return Refuse(o, 0x05, 0x26, "block id");
        lastId_ = id;
        Log("block %u %u", id, atoms);
        reply_.assign(kBlock, 0);
        ++counter_;
        for (uint32_t i = 0; i < atoms; ++i) {
            const uint32_t code = Word(data, 16 + 2 * int(i));
            const uint32_t param = Word(data, 17 + 2 * int(i));
            uint32_t answer = param;
            const uint32_t result = Atom(code, param, &answer) ? 0 : 1;
            SetWord(reply_.data(), 16 + 2 * int(i), result);
            SetWord(reply_.data(), 17 + 2 * int(i), answer);
            Log("atom %08x %08x %x %08x", code, param, result, answer);
        }
        SetWord(reply_.data(), 0, uint32_t(set["firmware"]));
        SetWord(reply_.data(), 3, id + (set["wrongid"] ? 1 : 0));
        set["wrongid"] = 0;
        if (set["datareply"]) {
            set["datareply"] = 0;
            reply_.resize(kChunk, 0);
        }
        replyDue_ = true;
        o.moved = n;
        return o;
    }

    Outcome& Read(const ScsiLinkRequest& q, uint8_t* data, Outcome& o) {
        const uint32_t n = Length(q);
        if (set["plain"] || (!replyDue_ && pageOut_)) {
            // Page bytes go from the store straight into the link's window.
            const uint32_t m = n < kChunk ? n : kChunk;
            uint64_t at = 0;
            uint32_t take = m;
            if (set["plain"]) {
                at = PlainNext(m);
            } else {
                at = pageOffset_ + pageOutAt_;
                take = pageBytes_ - pageOutAt_ < m ? pageBytes_ - pageOutAt_ : m;
                pageOutAt_ += take;
                pageOut_ = pageOutAt_ < pageBytes_;
            }
            const ssize_t got = pread(Store(), data, take, off_t(at));
            const uint32_t have = got > 0 ? uint32_t(got) : 0;
            if (have < m) std::memset(data + have, 0, m - have);
            Log("data in %u", m);
            o.moved = m;
            return o;
        }
        if (!replyDue_ && outAt_ < outbound_.size()) {
            const uint32_t m = n < kChunk ? n : kChunk;
            std::memset(data, 0, m);
            const size_t left = outbound_.size() - outAt_;
            std::memcpy(data, outbound_.data() + outAt_, left < m ? left : m);
            outAt_ += m;
            Log("data in %u", m);
            o.moved = m;
            return o;
        }
        if (!replyDue_) return Refuse(o, 0x08, 0x00, "nothing to read");
        replyDue_ = false;
        const uint32_t m = uint32_t(reply_.size()) < n ? uint32_t(reply_.size()) : n;
        std::memcpy(data, reply_.data(), m);
        Log("reply %u", uint32_t(reply_.size()));
        o.moved = m;
        return o;
    }

    // Carries out one atom; false when the recorder does not know it.
    bool Atom(uint32_t code, uint32_t param, uint32_t* answer) {
        const bool query = code & 0x80000000u;
        const uint32_t c = code & 0x7FFFFFFFu;
        const VideoMode& vm = kModes[set["mode"]];
        auto value = [&](long& v) {
            if (query)
                *answer = uint32_t(v);
            else
                v = long(int32_t(param));
            return true;
        };
        auto answerWith = [&](long v) {
            if (!query) return false;
            *answer = uint32_t(v);
            return true;
        };
        if ((c & 0xFFFF) == 0 && !query && c != 0x30000) {
            transferGroup_ = c == 0x40000;
            return c <= 0x80000 && c != 0x60000;
        }
        switch (c) {
        case 0x4:
            Log("firmware started %u", received_);
            return !query;
        case 0x5:
            if (query) return answerWith(0);
            Start();
            return true;
        case 0x12:
            if (query) return answerWith(set["recordstate"]);
            Log("record %ld %ld", in_, out_);
            AtEditPoint(param);
            return true;
        case 0x10:
            if (query) return false;
            Log("display %ld %ld", in_, out_);
            AtEditPoint(param);
            return true;
        case 0x11:
            if (query) return false;
            Log("still shown");
            return true;
        case 0x40009:
            return answerWith(vm.width);
        case 0x70081:
            if (!query && param >= 1 && param <= 100) quality_ = int(param);
            return !query;
        case 0x6:
        case 0x24:
        case 0x10004:
        case 0x10009:
        case 0x1000A:
        case 0x20010:
        case 0x20024:
        case 0x20026:
        case 0x20030:
        case 0x70082:
            return !query;
        case 0x50003:
            if (query) return false;
            Log("vtr operation %x %u", c, param);
            autoedit_ = 0;
            return true;
        case 0x7:
            return answerWith(counter_);
        case 0x8:
            if (!query) return false;
            *answer = debugAt_ < debugText.size() ? uint8_t(debugText[debugAt_++]) : 0;
            return true;
        case 0x9:
            debugAt_ = 0;
            return answerWith(long(debugText.size()));
        case 0x13:
            return query ? answerWith(set["input"] ? 0 : 1) : true;
        case 0x20:
        case 0x22:
            if (c == 0x22 && !query) current_ = long(param);
            return !query;
        case 0x21:
            return query ? answerWith(0) : true;
        case 0x23:
            return value(slave_);
        case 0x25:
            return value(preset_);
        case 0x10001:
            return answerWith(current_);
        case 0x10002:
            return value(in_);
        case 0x10003:
            return value(out_);
        case 0x10008:
            return value(speed_);
        case 0x1000B:
            return value(set["speedword"]);
        case 0x1000C:
        case 0x1000D:
            return answerWith(0);
        case 0x20001:
            if (query) return answerWith(set["mode"]);
            if (param > 5) return false;
            if (long(param) != set["refusemode"]) set["mode"] = long(param);
            return true;
        case 0x20012:
            return answerWith(vm.width);
        case 0x20013:
            return answerWith(vm.height);
        case 0x20014:
            return value(sync_);
        case 0x20015:
            return answerWith(long(FrameRate()));
        case 0x20027:
            return answerWith(set["depth"]);
        case 0x50002:
            if (!query) return true;
            return answerWith(set["mastererror"]);
        case 0x5000D:
            if (!query) {
                prerolling_ = true;
                Log("preroll");
                return true;
            }
            *answer = prerolling_ ? 1 : 0;
            prerolling_ = false;
            return true;
        case 0x5000E:
        case 0x5000F:
            if (!query) {
                autoedit_ = c;
                editStarted_ = std::chrono::steady_clock::now();
                editPolls_ = set["editpolls"];
                positionAsked_ = 0;
                Log("autoedit %s", c == 0x5000E ? "save" : "load");
                return true;
            }
            *answer = autoedit_ == c && editPolls_ > 0 ? 1 : 0;
            if (autoedit_ == c && editPolls_ > 0 && --editPolls_ == 0) Log("autoedit done");
            return true;
        case 0x50013:
            if (!query) return false;
            if (set["vtrclock"] > 0 && autoedit_) {
                const std::chrono::duration<double> run =
                    std::chrono::steady_clock::now() - editStarted_;
                *answer = uint32_t(set["vtrpos"] +
                                   long(run.count() * FrameRate() * double(set["vtrclock"])));
                return true;
            }
            *answer = uint32_t(set["vtrpos"] + (autoedit_ ? 10 * positionAsked_++ : 0));
            return true;
        case 0x50014:
            return answerWith(set["editpoint"]);
        case 0x50012:
        case 0x5001C:
            return answerWith(0);
        case 0x50016:
        case 0x50017:
        case 0x50018:
        case 0x5001A:
        case 0x5001B:
            return !query;
        case 0x5001E:
            if (query) return answerWith(0);
            Log("vtr operation %x %u", c, param);
            return true;
        case 0x50004:
        case 0x50005:
        case 0x50006:
        case 0x50007:
        case 0x50008:
        case 0x50009:
        case 0x5000A:
        case 0x5000C:
        case 0x5001F:
        case 0x50020:
        case 0x50021:
            if (query) return false;
            Log("vtr operation %x %u", c, param);
            return true;
        case 0x80001:
            return answerWith(set["dram"]);
        case 0x80002:
        case 0x80007:
            return answerWith(0);
        case 0x80003:
            return answerWith(set["genlock"]);
        case 0x80004:
            return answerWith(set["word12"]);
        case 0x80006:
            return answerWith(set["lastframe"]);
        default:
            break;
        }
        if (c == 0x30000 && !query) {
            bank_ = param;
            return param == 1 || param == 2;
        }
        if (c > 0x30000 && c <= 0x30004) {
            if (!query) return bank_ == 1;
            if (bank_ != 2) return false;
            const long v[5] = {0, 2, vm.width, vm.height, set["dram"] ? set["pages"] : 0};
            return answerWith(v[c - 0x30000]);
        }
        if (c > 0x40000 && c <= 0x40008 && !query && transferGroup_) {
            transfer_[c - 0x40000] = param;
            return true;
        }
        if (c >= 0x70001 && c <= 0x70080 && !query) return true;
        return false;
    }

    // The transfer group 4 described begins (atom 5).
    void Start() {
        const VideoMode& vm = kModes[set["mode"]];
        received_ = 0;
        outbound_.clear();
        outAt_ = 0;
        pageOut_ = false;
        const bool toHost = transfer_[3] == 1;
        if (transfer_[1] == 2) {
            const uint32_t format = transfer_[2];
            const uint32_t frame = uint32_t(vm.width) * 2 * uint32_t(vm.height);
            pageBytes_ = format == 64 || format == 65 ? uint32_t(vm.width) * 4
                         : set["depth"] == 10         ? frame / 3 * 4
                                                      : frame;
            pageOffset_ = uint64_t(transfer_[8]) * (set["depth"] == 10 ? frame / 3 * 4 : frame);
            Log("page %s %u %u", toHost ? "in" : "out", transfer_[8], pageBytes_);
            if (toHost) {
                pageOut_ = pageBytes_ > 0;
                pageOutAt_ = 0;
            } else {
                inbound_ = inboundPage_ = true;
            }
            return;
        }
        jpegIn_ = false;
        if (transfer_[2] == 32) {
            if (toHost) {
                Record(transfer_[7]);
            } else {
                inbound_ = jpegIn_ = true;
                stream_.clear();
                streamEnded_ = false;
                header_ = scan_ = 0;
                fields_ = 0;
                frame_.assign(size_t(vm.width) * 2 * size_t(vm.height), 0);
            }
            return;
        }
        if (toHost) {
            // A frame recorded from the input: a ramp test pattern.
            outbound_.resize(transfer_[4]);
            for (size_t i = 0; i < outbound_.size(); ++i)
                outbound_[i] = uint8_t(i * 7 + i / 1440);
            return;
        }
        inbound_ = true;
    }
    double FrameRate() { return double(set["rate"] >= 0 ? set["rate"] : kModes[set["mode"]].rate); }

    // A start at an edit point on a VTR that runs on the clock: the recorder begins when the
    // VTR gets there, which the log tells while the link goes on being served.
    void AtEditPoint(uint32_t edit) {
        if (!edit || !autoedit_ || set["vtrclock"] <= 0 || FrameRate() <= 0) return;
        const double frames = double(long(edit) - set["vtrpos"]);
        const auto due =
            editStarted_ +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(frames / FrameRate() / double(set["vtrclock"])));
        std::thread([this, due, edit] {
            std::this_thread::sleep_until(due);
            Log("edit point %u", edit);
        }).detach();
    }

public:
    void Note(const char* text) { Log("note %s", text); }

private:
    // Frame i of the input.
    std::vector<uint8_t> Input(long i) {
        const VideoMode& vm = kModes[set["mode"]];
        const size_t bytes = size_t(vm.width) * 2 * size_t(vm.height);
        std::vector<uint8_t> f(bytes);
        if (!source.empty()) {
            const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
            const off_t end = fd >= 0 ? lseek(fd, 0, SEEK_END) : 0;
            const long frames = long(end / off_t(bytes));
            if (frames > 0) {
                [[maybe_unused]] ssize_t r =
                    pread(fd, f.data(), bytes, off_t(i % frames) * off_t(bytes));
            }
            if (fd >= 0) close(fd);
            return f;
        }
        for (int y = 0; y < vm.height; ++y)
            for (int x = 0; x < vm.width; x += 2) {
                uint8_t* p = f.data() + (size_t(y) * size_t(vm.width) + size_t(x)) * 2;
                const int yv = 40 + (x + 3 * y + 16 * int(i)) % 1024 / 6;
                p[0] = uint8_t(128 + (y * 64 / vm.height) - 32);
                p[1] = uint8_t(yv);
                p[2] = uint8_t(128 + (x * 64 / vm.width) - 32);
                p[3] = uint8_t(yv);
            }
        return f;
    }

    // Where the segment behind the header begins: the start-of-scan marker, or npos.
    static size_t ScanStart(const uint8_t* b, size_t n) {
        size_t at = 2;
        while (at + 4 <= n) {
            if (b[at] != 0xFF) return std::string::npos;
            if (b[at + 1] == 0xFF) {
                ++at; // fill
                continue;
            }
            if (b[at + 1] == 0xDA) return at;
            at += 2 + (size_t(b[at + 2]) << 8 | b[at + 3]);
        }
        return std::string::npos;
    }

    // A motion-JPEG recording of the frames asked for, ready to be read in chunks.
    void Record(uint32_t frames) {
        const VideoMode& vm = kModes[set["mode"]];
        std::vector<uint8_t>& s = outbound_;
        std::vector<uint32_t> table;
        uint32_t headerSize = 0;
        char why[256] = "";
        for (uint32_t i = 0; i < frames; ++i) {
            const std::vector<uint8_t> frame = Input(long(i));
            for (int field = 0; field < 2; ++field) {
                std::vector<uint8_t> pic;
                if (!jpegfields::Encode(frame.data(), vm.width, vm.height, field, quality_, &pic,
                                        why)) {
                    Log("coding failed %s", why);
                    return;
                }
                const size_t sos = ScanStart(pic.data(), pic.size());
                if (sos == std::string::npos) return;
                if (s.empty()) {
                    s.assign(pic.begin(), pic.begin() + long(sos));
                    headerSize = uint32_t(sos);
                }
                table.push_back(uint32_t(s.size()));
                s.push_back(0xFF);
                s.push_back(0xFF);
                s.insert(s.end(), pic.begin() + long(sos), pic.end());
                table.push_back(uint32_t(s.size()) - table.back());
            }
            const uint8_t mark[4] = {0xFF, 0xFE, 0x00, 0xFE};
            s.insert(s.end(), mark, mark + 4);
            s.resize(s.size() + 252, 0);
        }
        // A fill byte ends the last end mark: the table's first bytes are zeros.
        s.push_back(0xFF);
        s.resize(s.size() + size_t(set["recordpad"]), 0);
        const uint32_t tableOffset = uint32_t(s.size());
        for (uint32_t v : table) {
            uint8_t w[4];
            SetWord(w, 0, v);
            s.insert(s.end(), w, w + 4);
        }
        uint8_t trailer[64] = {'D', 'V', 'S', '1', '0', '0'};
        const uint32_t sent = (uint32_t(s.size()) + 64 + 4 + kChunk - 1) / kChunk * kChunk;
        SetWord(trailer, 4, uint32_t(vm.width));
        SetWord(trailer, 5, uint32_t(vm.height));
        SetWord(trailer, 6, frames);
        SetWord(trailer, 7, set["tablebeyond"] ? sent + kChunk : tableOffset);
        SetWord(trailer, 8, headerSize);
        SetWord(trailer, 9, uint32_t(set["lostac"]));
        s.insert(s.end(), trailer, trailer + 64);
        // FF filling, at least four bytes of it, to the end of a chunk.
        s.resize((s.size() + 4 + kChunk - 1) / kChunk * kChunk, 0xFF);
        if (set["badstart"]) s[1] = 0x00;
        Log("recording %u frames %zu bytes header %u table %u", frames, s.size(), headerSize,
            tableOffset);
    }

    // A display stream's bytes as they arrive: each whole field is decoded into the frame
    // shown, and each second field completes a frame for the output log.
    void Shown(const uint8_t* data, uint32_t n) {
        if (!receivedLog.empty()) {
            const int fd =
                open(receivedLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd >= 0) {
                [[maybe_unused]] ssize_t w = write(fd, data, n);
                close(fd);
            }
        }
        if (streamEnded_) return;
        stream_.insert(stream_.end(), data, data + n);
        const VideoMode& vm = kModes[set["mode"]];
        if (!header_) {
            const size_t sos = ScanStart(stream_.data(), stream_.size());
            if (sos == std::string::npos) return;
            header_ = sos;
            while (header_ > 2 && stream_[header_ - 1] == 0xFF)
                --header_;
            scan_ = sos;
        }
        for (;;) {
            size_t start = scan_;
            while (start + 1 < stream_.size() &&
                   !(stream_[start] == 0xFF &&
                     (stream_[start + 1] == 0xDA || stream_[start + 1] == 0xE2)))
                ++start;
            if (start + 1 >= stream_.size()) return;
            if (stream_[start + 1] == 0xE2) {
                Log("display stream ended %zu", start + 2);
                streamEnded_ = true;
                return;
            }
            size_t end = start + 2;
            while (end + 1 < stream_.size() && !(stream_[end] == 0xFF && stream_[end + 1] == 0xD9))
                ++end;
            if (end + 1 >= stream_.size()) return;
            std::vector<uint8_t> pic(stream_.begin(), stream_.begin() + long(header_));
            pic.insert(pic.end(), stream_.begin() + long(start), stream_.begin() + long(end) + 2);
            scan_ = end + 2;
            char why[256] = "";
            if (!jpegfields::Decode(pic.data(), pic.size(), vm.width, vm.height, fields_ % 2,
                                    frame_.data(), why)) {
                Log("decoding failed %s", why);
                ++fields_;
                continue;
            }
            if (++fields_ % 2 == 0) {
                if (!shownLog.empty()) {
                    const int fd =
                        open(shownLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
                    if (fd >= 0) {
                        [[maybe_unused]] ssize_t w = write(fd, frame_.data(), frame_.size());
                        close(fd);
                    }
                }
                Log("shown %d", fields_ / 2);
            }
        }
    }

    // The page store, opened once.
    int Store() {
        if (storeFd_ < 0 && !pageStore.empty())
            storeFd_ = open(pageStore.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        return storeFd_;
    }
    void StoreWrite(uint64_t at, const uint8_t* p, uint32_t n) {
        [[maybe_unused]] ssize_t w = pwrite(Store(), p, n, off_t(at));
    }
    // Where the plain copy's next n bytes lie: on through the store's pages, then round again.
    uint64_t PlainNext(uint32_t n) {
        const VideoMode& vm = kModes[set["mode"]];
        const uint64_t frame = uint64_t(vm.width) * 2 * uint64_t(vm.height);
        const uint64_t page = set["depth"] == 10 ? frame / 3 * 4 : frame;
        const uint64_t span = page * uint64_t(set["pages"] > 0 ? set["pages"] : 1);
        if (plainAt_ + n > span) plainAt_ = 0;
        const uint64_t at = plainAt_;
        plainAt_ += n;
        return at;
    }

    std::mutex logLock_;
    int storeFd_ = -1;
    bool pageOut_ = false;
    uint32_t pageOutAt_ = 0;
    uint64_t plainAt_ = 0;
    uint8_t kept_[18] = {};
    int quality_ = 90;
    bool jpegIn_ = false, streamEnded_ = false;
    std::vector<uint8_t> stream_, frame_;
    size_t header_ = 0, scan_ = 0;
    int fields_ = 0;
    bool prerolling_ = false;
    uint32_t autoedit_ = 0;
    std::chrono::steady_clock::time_point editStarted_;
    long editPolls_ = 0, positionAsked_ = 0;
    bool inboundPage_ = false;
    uint32_t pageBytes_ = 0, bank_ = 0;
    uint64_t pageOffset_ = 0;
    std::vector<uint8_t> outbound_;
    size_t outAt_ = 0;
    uint32_t lastId_ = 0;
    bool replyDue_ = false, inbound_ = false, transferGroup_ = false;
    uint32_t received_ = 0;
    uint32_t transfer_[9] = {};
    std::vector<uint8_t> reply_;
    long counter_ = 0, slave_ = 0, preset_ = 0, current_ = 0, in_ = 0, out_ = 0, speed_ = 0;
    long sync_ = 0;
    size_t debugAt_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    Recorder r;
    std::string link, trace, control;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--link")
            link = v;
        else if (a == "--trace")
            trace = v;
        else if (a == "--control")
            control = v;
        else if (a == "--pages")
            r.pageStore = v;
        else if (a == "--source")
            r.source = v;
        else if (a == "--shown")
            r.shownLog = v;
        else if (a == "--received")
            r.receivedLog = v;
        else if (a == "--firmware")
            r.set["firmware"] = std::atol(v.c_str());
        else if (a == "--set" && r.Set(v))
            continue;
        else {
            std::fprintf(stderr, "sim-jpegrecorder: bad option %s %s\n", a.c_str(), v.c_str());
            return 2;
        }
    }
    if (link.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: sim-jpegrecorder --link PATH [options]\n");
        return 2;
    }
    r.log = trace.empty() ? nullptr : std::fopen(trace.c_str(), "a");
    return simlink::Serve(
        "sim-jpegrecorder", link, control, [&] { r.Connected(); },
        [&](const char* line) {
            if (std::strncmp(line, "note ", 5) == 0) {
                r.Note(line + 5);
                return true;
            }
            return std::strncmp(line, "set ", 4) == 0 && r.Set(line + 4);
        },
        [&](const ScsiLinkRequest& q, uint8_t* window) {
            const Outcome o = r.Run(q, window);
            simlink::Answer a;
            a.answer = o.answer;
            a.reply.ret = kScsiOk;
            a.reply.status = o.status;
            a.reply.senseLength = o.status ? 18 : 0;
            a.reply.transferred = o.moved;
            std::memcpy(a.reply.sense, o.sense, sizeof a.reply.sense);
            return a;
        });
}
