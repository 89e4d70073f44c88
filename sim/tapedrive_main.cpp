// sim-tapedrive: a simulated SCSI-2 sequential-access drive behind a socket link (the wire of
// platform/scsilink.h), strict as a drive is: what it does not know or cannot take is refused
// with the sense a drive gives. The tape is an image file holding every block's data end to
// end, and beside it NAME.index, one line per object from the beginning of the tape:
// "block OFFSET LENGTH" (the block's bytes in the image) or "filemark"; the index ends where
// the recorded data end. Every command block is logged with its data length and outcome.
//
//   sim-tapedrive --link PATH --image PATH [--trace LOG] [--control PATH]
//                 [--capacity BYTES] [--early-warning BYTES] [--limits MAX,MIN (MAX 0: none)]
//                 [--fault RULE]...
// A fault RULE is OP@N[xK]:KIND[=ARG]: at the N-th command with operation code OP (hex),
// counted from the start, and the K-1 after it: busy=K or conflict=K (that and the next K-1 get
// BUSY or RESERVATION CONFLICT), check=KEY/ASC/ASCQ[/CODE] (CHECK CONDITION with that sense, CODE
// in the vendor bytes 22-23), notready (NOT READY until a LOAD), transport=RET (a transport failure
// with that return code), drop (the link is closed), silence (no answer at all), short=BYTES (only
// that many bytes move). eom=BLOCK (no OP@N) puts the end of the medium at that block. The control
// socket takes "fault RULE" lines, one a connection, and answers "ok" or "bad".
// "ready" on standard output once the link is in place; SIGTERM ends it.
#include "platform/scsilink.h"
#include "platform/scsipass.h"
#include "sim/linktarget.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// One parsed fault rule. Drive::Run compares it with the count of commands seen for its operation
// code: nth = 3 with times = 2 hits the third and fourth such command and no other.
struct Fault {
    int op = -1;    // operation code; -1 for eom
    long nth = 0;   // first occurrence hit
    long times = 1; // occurrences hit from there
    std::string kind;
    // The sense bytes a check rule reports. A code of -1 means the rule gave none, and the sense
    // then stays at 18 bytes.
    int key = 0, asc = 0, ascq = 0, code = -1;
    long arg = 0;
};

// One object on the tape, in recorded order. An entry's place in the list is its block address, so
// a filemark uses up an address although it takes no bytes in the image.
struct Entry {
    bool mark;
    uint64_t off;
    uint32_t len;
};

// What one command did, as Run hands it to main. The defaults are a good status with no data
// moved, so a command with nothing to do returns it untouched. ret carries link-level results;
// where one is set here, status becomes 0xFF because the drive gave none.
struct Outcome {
    uint8_t ret = kScsiOk;
    uint8_t status = 0;
    uint8_t sense[32] = {};
    uint8_t senseLength = 0;
    uint32_t moved = 0;
    bool answer = true;
    bool drop = false;
    std::string note;
};

class Drive {
public:
    std::string image, indexPath;
    uint64_t capacity = 1ull << 30;
    uint64_t earlyWarning = 0;
    uint32_t maxBlock = 0xFFFFFF, minBlock = 1;
    // Compared with the block address, filemarks included; -1 means that only capacity limits the
    // tape.
    long eomBlock = -1;
    std::vector<Fault> faults;
    FILE* log = nullptr;

    // Opens the image without emptying it and rebuilds the list of objects from the index. A
    // missing index gives an empty tape, and reading stops at the first word or block line that
    // does not parse. The index is then rewritten from what was understood, which also leaves it
    // open for the lines that later writes append.
    bool Load() {
        indexPath = image + ".index";
        dataFd_ = open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (dataFd_ < 0) return false;
        if (FILE* f = fopen(indexPath.c_str(), "r")) {
            char word[32];
            unsigned long long off;
            unsigned len;
            while (fscanf(f, "%31s", word) == 1) {
                if (std::strcmp(word, "filemark") == 0)
                    entries_.push_back({true, 0, 0});
                else if (std::strcmp(word, "block") == 0 && fscanf(f, "%llu %u", &off, &len) == 2)
                    entries_.push_back({false, off, len});
                else
                    break;
            }
            fclose(f);
        }
        // Zero stands for "not given". The default leaves the last 64th of the tape as the warning
        // zone: for 1073741824 bytes it begins after 1056964608.
        if (!earlyWarning) earlyWarning = capacity - capacity / 64;
        return RewriteIndex();
    }

    // Takes one command through fixed stages: injected faults, the control byte, the not-ready
    // gate, then the operation itself. window is the command's data area, q.length bytes long; the
    // handlers reach it through data_ and length_, which are set anew here for each command that
    // gets that far.
    Outcome Run(const ScsiLinkRequest& q, uint8_t* window) {
        Outcome o;
        const uint8_t op = q.cdb[0];
        // Counted before anything can refuse the command, so refused and faulted commands also
        // advance the number that the rules are matched against.
        const long nth = ++seen_[op];
        // The first rule that settles the outcome ends the command here, before the tape is
        // touched. Inject returns false for rules that only change the drive's state, and the
        // command then goes on through the later rules and the ordinary checks.
        for (const Fault& f : faults)
            if (f.op == op && nth >= f.nth && nth < f.nth + f.times && Inject(f, o)) return o;
        if (q.cdb[q.cdbLength - 1] != 0) return Refuse(o, 5, 0x24, 0); // control byte
        // While not ready, only LOAD/UNLOAD, INQUIRY and REQUEST SENSE get through: the first is
        // the way back to ready, the other two do not need the medium.
        if (notReady_ && op != 0x1B && op != 0x12 && op != 0x03) return Refuse(o, 2, 0x04, 0x02);
        data_ = window;
        length_ = q.length;
        switch (op) {
        case 0x00:
            return o;
        case 0x01:
            pos_ = 0;
            return o;
        case 0x03:
            return RequestSense(q, o);
        case 0x05:
            return BlockLimits(o);
        case 0x08:
            return Read(q, o);
        case 0x0A:
            return Write(q, o);
        case 0x10:
            return WriteMarks(q, o);
        case 0x11:
            return Space(q, o);
        case 0x12:
            return Inquiry(q, o);
        case 0x15:
            return ModeSelect(q, o);
        case 0x16:
        case 0x17:
            return o;
        case 0x1A:
            return ModeSense(q, o);
        case 0x1B:
            // Bit 0 asks for a load, which makes the drive ready; without it the tape is unloaded
            // and the drive turns not ready. Either way the position returns to the beginning.
            notReady_ = !(q.cdb[4] & 1);
            pos_ = 0;
            return o;
        case 0x1C:
            return Give(o, nullptr, 12, uint32_t(q.cdb[3]) << 8 | q.cdb[4]);
        case 0x1D:
            return o;
        case 0x1E:
            return o;
        case 0x2B:
            return Locate(q, o);
        case 0x34:
            return Position(q, o);
        case 0x4C:
            return o;
        case 0x4D:
            return LogSense(q, o);
        default:
            return Refuse(o, 5, 0x20, 0);
        }
    }

    // Pushes buffered index lines to the file. main calls it after each command, so a reader of
    // the index sees the blocks of a command that has been answered.
    void Flush() {
        if (index_) fflush(index_);
    }

private:
    // Applies one matching rule. True means that o is the final answer; false means that the
    // command still runs, perhaps with changed state.
    bool Inject(const Fault& f, Outcome& o) {
        if (f.kind == "busy")
            o.status = 0x08, o.note = "busy";
        else if (f.kind == "conflict")
            o.status = 0x18, o.note = "conflict";
        else if (f.kind == "check") {
            Sense(o, uint8_t(f.key), uint8_t(f.asc), uint8_t(f.ascq));
            if (f.code >= 0) {
                // Byte 7 counts the bytes after itself, so 24 bytes of sense need 24 - 8 = 16,
                // where the plain 18 bytes have 10.
                o.sense[7] = 16;
                o.sense[22] = uint8_t(f.code >> 8);
                o.sense[23] = uint8_t(f.code);
                o.senseLength = 24;
            }
        } else if (f.kind == "notready") {
            notReady_ = true;
            return false; // refused as NOT READY by the ordinary path
        } else if (f.kind == "transport")
            o.ret = uint8_t(f.arg), o.status = 0xFF, o.note = "transport";
        else if (f.kind == "drop")
            o.drop = true, o.answer = false, o.note = "drop";
        else if (f.kind == "silence")
            o.answer = false, o.note = "silence";
        else if (f.kind == "short") {
            // Only remembered here: the data phase of a later stage uses it up, in ShortBy for a
            // read or in Write.
            shortBy_ = f.arg;
            return false;
        } else
            return false;
        return true;
    }

    static constexpr long kNoInfo = LONG_MIN;
    // Fills in CHECK CONDITION with fixed-format sense. bits are the flags that share byte 2 with
    // the key: 0x80 filemark, 0x40 end of medium, 0x20 incorrect length. o.moved is left alone, so
    // data transferred before the condition are still reported.
    Outcome& Sense(Outcome& o, uint8_t key, uint8_t asc, uint8_t ascq, uint8_t bits = 0,
                   long info = kNoInfo) {
        o.status = 0x02;
        std::memset(o.sense, 0, sizeof o.sense);
        // The top bit says that the information bytes 3 to 6 hold a value. It is set only when the
        // caller passed one, so a residue of 0 can be told from no residue.
        o.sense[0] = info != kNoInfo ? 0xF0 : 0x70;
        o.sense[2] = uint8_t(key | bits);
        // A negative value goes out as two's complement over four bytes: -1024 becomes ff ff fc
        // 00.
        const uint32_t i = uint32_t(info);
        o.sense[3] = uint8_t(i >> 24), o.sense[4] = uint8_t(i >> 16);
        o.sense[5] = uint8_t(i >> 8), o.sense[6] = uint8_t(i);
        if (info == kNoInfo) o.sense[3] = o.sense[4] = o.sense[5] = o.sense[6] = 0;
        o.sense[7] = 10;
        o.sense[12] = asc;
        o.sense[13] = ascq;
        o.senseLength = 18;
        return o;
    }
    Outcome& Refuse(Outcome& o, uint8_t key, uint8_t asc, uint8_t ascq) {
        return Sense(o, key, asc, ascq);
    }
    // Answers with n bytes of reply (zeros when reply is null), cut to the allocation.
    Outcome& Give(Outcome& o, const uint8_t* reply, uint32_t n, uint32_t alloc) {
        // The shortest of reply, allocation and window wins: a 36-byte INQUIRY reply to an
        // allocation of 5 moves 5 bytes, with no error.
        uint32_t m = n < alloc ? n : alloc;
        if (m > length_) m = length_;
        if (data_) {
            if (reply)
                std::memcpy(data_, reply, m);
            else
                std::memset(data_, 0, m);
        }
        o.moved = m;
        return o;
    }

    // The image offset where data written at entry at would begin: the end of the nearest block
    // before it, or 0 if there is none. Filemarks are stepped over. With a block of 1000 bytes, a
    // filemark and a block of 500, StartOf(2) is 1000 and StartOf(3) is 1500.
    uint64_t StartOf(size_t at) const {
        for (size_t i = at; i-- > 0;)
            if (!entries_[i].mark) return entries_[i].off + entries_[i].len;
        return 0;
    }
    // Writes the whole index afresh and keeps the new file open as index_. It is needed whenever
    // entries are dropped, since appending cannot take lines back.
    bool RewriteIndex() {
        if (index_) fclose(index_);
        index_ = fopen(indexPath.c_str(), "w");
        if (!index_) return false;
        for (const Entry& e : entries_)
            Note(e);
        fflush(index_);
        return true;
    }
    void Note(const Entry& e) {
        if (e.mark)
            fputs("filemark\n", index_);
        else
            fprintf(index_, "block %llu %u\n", (unsigned long long)e.off, e.len);
    }
    // Writing anywhere ends the recorded data there.
    void CutAtPosition() {
        // At the end of the data there is nothing to cut. This keeps a run of sequential writes
        // from rewriting the index for each command.
        if (pos_ >= entries_.size()) return;
        entries_.resize(pos_);
        if (ftruncate(dataFd_, off_t(StartOf(pos_))) != 0) perror("sim-tapedrive: truncate");
        RewriteIndex();
    }

    // Reports "no sense" each time, because the sense of a failed command travels with that
    // command's own reply and is not kept.
    Outcome& RequestSense(const ScsiLinkRequest& q, Outcome& o) {
        uint8_t s[18] = {0x70, 0, 0, 0, 0, 0, 0, 10};
        return Give(o, s, sizeof s, q.cdb[4]);
    }
    Outcome& BlockLimits(Outcome& o) {
        const uint8_t r[6] = {0,
                              uint8_t(maxBlock >> 16),
                              uint8_t(maxBlock >> 8),
                              uint8_t(maxBlock),
                              uint8_t(minBlock >> 8),
                              uint8_t(minBlock)};
        return Give(o, r, 6, 6);
    }
    Outcome& Inquiry(const ScsiLinkRequest& q, Outcome& o) {
        if (q.cdb[1] & 1) return Refuse(o, 5, 0x24, 0);
        // Byte 4 is the length that follows it, 36 - 5 = 31. The text below fills bytes 8 to 35:
        // vendor in 8 characters, product in 16, revision in 4, padded with spaces and without a
        // terminating zero.
        uint8_t r[36] = {0x01, 0x80, 0x02, 0x02, 31};
        std::memcpy(r + 8, "ZINTH   SIM TAPE DRIVE  1.0 ", 28);
        return Give(o, r, 36, q.cdb[4]);
    }
    // Reads from the current position. Fixed mode takes count blocks of blockLen_ bytes; variable
    // mode takes a single block of at most count bytes. The position moves past each object met,
    // even when the read ends with a condition, so the next command goes on behind it.
    Outcome& Read(const ScsiLinkRequest& q, Outcome& o) {
        const bool fixed = q.cdb[1] & 1;
        const bool sili = q.cdb[1] & 2;
        const uint32_t count = uint32_t(q.cdb[2]) << 16 | uint32_t(q.cdb[3]) << 8 | q.cdb[4];
        if ((fixed && sili) || (fixed && blockLen_ == 0)) return Refuse(o, 5, 0x24, 0);
        const uint32_t unit = fixed ? blockLen_ : count;
        const uint32_t blocks = fixed ? count : 1;
        // Checked for the whole request in 64 bits before the tape moves, so the copies below
        // cannot run past the window.
        if (uint64_t(unit) * blocks > length_) {
            o.ret = kScsiOverrun, o.status = 0xFF, o.note = "overrun";
            return o;
        }
        for (uint32_t i = 0; i < blocks; ++i) {
            // No more recorded data: BLANK CHECK, with the part not read as information. Asking
            // for 10 fixed blocks when 3 are left moves 3 and reports 7.
            if (pos_ >= entries_.size())
                return Sense(o, 8, 0, 5, 0x40, long(fixed ? blocks - i : count));
            const Entry e = entries_[pos_];
            if (e.mark) {
                // The mark is passed before it is reported; otherwise the next read would meet the
                // same mark again.
                ++pos_;
                return Sense(o, 0, 0, 1, 0x80, long(fixed ? blocks - i : count));
            }
            // Whole blocks that lie end to end in the image come in one read.
            uint32_t run = 1;
            while (e.len == unit && i + run < blocks && pos_ + run < entries_.size() &&
                   !entries_[pos_ + run].mark && entries_[pos_ + run].len == unit &&
                   entries_[pos_ + run].off == e.off + uint64_t(run) * unit)
                ++run;
            // A run has only blocks of exactly unit bytes. A single block gives at most unit
            // bytes, and the rest of a longer one is skipped, since the position still moves past
            // it.
            const size_t take = run > 1 ? size_t(run) * unit : (e.len < unit ? e.len : unit);
            if (pread(dataFd_, data_ + o.moved, take, off_t(e.off)) != ssize_t(take))
                return Refuse(o, 3, 0x11, 0);
            pos_ += run;
            // The loop's own increment counts one block, so only the others of the run are added;
            // i then names the last block read.
            i += run - 1;
            o.moved += uint32_t(take);
            // A block of another length ends the read with the incorrect-length flag. SILI
            // silences this for a shorter block only; a longer one is still reported.
            if (e.len != unit && !(sili && e.len < unit)) {
                // Fixed mode counts the odd block as not read: if the third of 5 is odd, i is 2
                // and the value is 3. Variable mode gives the difference: 1024 asked of a 512-byte
                // block is 512, of a 2048-byte block -1024.
                const long info = fixed ? long(blocks - i) : long(count) - long(e.len);
                return Sense(o, 0, 0, 0, 0x20, info);
            }
        }
        ShortBy(o);
        return o;
    }
    // Applies a pending short rule to a read that ended without a condition. Only the reported
    // count shrinks; the tape has already moved over the whole blocks. The rule is cleared even
    // when it asks for no fewer bytes than were moved.
    void ShortBy(Outcome& o) {
        if (shortBy_ >= 0 && uint64_t(shortBy_) < o.moved) {
            o.moved = uint32_t(shortBy_);
            o.ret = kScsiShort;
            o.note = "short";
        }
        shortBy_ = -1;
    }
    // Records blocks at the current position, one in variable mode or count in fixed mode, and
    // drops whatever was recorded from there on. Blocks written before a condition stay on the
    // tape and are counted in o.moved.
    Outcome& Write(const ScsiLinkRequest& q, Outcome& o) {
        const bool fixed = q.cdb[1] & 1;
        if (q.cdb[1] & ~1) return Refuse(o, 5, 0x24, 0);
        const uint32_t count = uint32_t(q.cdb[2]) << 16 | uint32_t(q.cdb[3]) << 8 | q.cdb[4];
        if (fixed && blockLen_ == 0) return Refuse(o, 5, 0x24, 0);
        const uint32_t unit = fixed ? blockLen_ : count;
        const uint32_t blocks = fixed ? count : 1;
        // A maxBlock of 0 means no upper limit. The check comes before CutAtPosition, so a refused
        // length costs no recorded data.
        if ((maxBlock && unit > maxBlock) || unit < minBlock) return Refuse(o, 5, 0x24, 0);
        if (uint64_t(unit) * blocks > length_) {
            o.ret = kScsiOverrun, o.status = 0xFF, o.note = "overrun";
            return o;
        }
        CutAtPosition();
        uint64_t off = StartOf(pos_);
        if (shortBy_ >= 0) {
            // The link moved fewer bytes than the command: the drive sees a short data phase.
            shortBy_ = -1;
            // ABORTED COMMAND with a data phase error. None of the new blocks is recorded, though
            // the old data from this position on have already been cut.
            return Refuse(o, 0x0B, 0x4B, 0);
        }
        uint32_t done = 0;
        while (done < blocks) {
            // Volume overflow, with the blocks not written as information. With eomBlock 10,
            // position 8 and 4 blocks to write, the first pass writes 2 and the second stops here
            // reporting 2. Passing this test also means that at least one block fits, so run below
            // cannot become 0 and the loop advances.
            if ((eomBlock >= 0 && long(pos_) >= eomBlock) || off + unit > capacity)
                return Sense(o, 0x0D, 0, 2, 0x40, long(fixed ? blocks - done : count));
            // As many blocks as lie before the end of the medium go in one write.
            uint32_t run = blocks - done;
            if (eomBlock >= 0 && long(pos_ + run) > eomBlock) run = uint32_t(eomBlock - long(pos_));
            if (off + uint64_t(run) * unit > capacity) run = uint32_t((capacity - off) / unit);
            const size_t bytes = size_t(run) * unit;
            if (pwrite(dataFd_, data_ + size_t(done) * unit, bytes, off_t(off)) != ssize_t(bytes))
                return Refuse(o, 3, 0x0C, 0);
            // The index lines of the run are gathered and written at once, in the same form as
            // Note gives them.
            std::string lines;
            for (uint32_t i = 0; i < run; ++i) {
                entries_.push_back({false, off + uint64_t(i) * unit, unit});
                char line[48];
                lines.append(line, size_t(std::snprintf(
                                       line, sizeof line, "block %llu %u\n",
                                       (unsigned long long)(off + uint64_t(i) * unit), unit)));
            }
            fwrite(lines.data(), 1, lines.size(), index_);
            pos_ += run;
            off += bytes;
            done += run;
            o.moved += uint32_t(bytes);
        }
        // Everything was written, yet the command ends in CHECK CONDITION with no error key and
        // the end-of-medium flag: the early warning that the tape is running out.
        if (off > earlyWarning) return Sense(o, 0, 0, 2, 0x40);
        return o;
    }
    Outcome& WriteMarks(const ScsiLinkRequest& q, Outcome& o) {
        const uint32_t count = uint32_t(q.cdb[2]) << 16 | uint32_t(q.cdb[3]) << 8 | q.cdb[4];
        // The cut has to come first: it shortens entries_ to the current position and would take
        // the new marks away again.
        CutAtPosition();
        for (uint32_t i = 0; i < count; ++i) {
            entries_.push_back({true, 0, 0});
            Note(entries_.back());
        }
        pos_ += count;
        return o;
    }
    // Moves over blocks (code 0), filemarks (code 1) or to the end of the data (code 3). Moving
    // forward ends behind the last object passed, moving backward ends in front of it.
    Outcome& Space(const ScsiLinkRequest& q, Outcome& o) {
        const int code = q.cdb[1] & 7;
        int32_t count = int32_t(uint32_t(q.cdb[2]) << 16 | uint32_t(q.cdb[3]) << 8 | q.cdb[4]);
        // The count is a signed 24-bit number: 0xffffff is 16777215 - 16777216 = -1, one object
        // back.
        if (count & 0x800000) count -= 0x1000000;
        if (code == 3) {
            pos_ = entries_.size();
            return o;
        }
        if (code != 0 && code != 1) return Refuse(o, 5, 0x24, 0);
        for (int32_t i = 0; i < (count < 0 ? -count : count); ++i) {
            // What is still to do, the current step included. Spacing 5 blocks with a filemark
            // after the second stops at i = 2 with 3 left, just behind that mark.
            const long left = long(count < 0 ? -count : count) - i;
            if (count > 0) {
                if (code == 1) {
                    while (pos_ < entries_.size() && !entries_[pos_].mark)
                        ++pos_;
                    if (pos_ >= entries_.size()) return Sense(o, 8, 0, 5, 0x40, left);
                    ++pos_;
                } else {
                    if (pos_ >= entries_.size()) return Sense(o, 8, 0, 5, 0x40, left);
                    if (entries_[pos_++].mark) return Sense(o, 0, 0, 1, 0x80, left);
                }
            } else {
                if (code == 1) {
                    while (pos_ > 0 && !entries_[pos_ - 1].mark)
                        --pos_;
                    if (pos_ == 0) return Sense(o, 0, 0, 4, 0x40, left);
                    --pos_;
                } else {
                    if (pos_ == 0) return Sense(o, 0, 0, 4, 0x40, left);
                    if (entries_[--pos_].mark) return Sense(o, 0, 0, 1, 0x80, left);
                }
            }
        }
        return o;
    }
    Outcome& Locate(const ScsiLinkRequest& q, Outcome& o) {
        // A change of partition is accepted only to partition 0, the one this tape has.
        if ((q.cdb[1] & 2) && q.cdb[8] != 0) return Refuse(o, 5, 0x24, 0);
        const uint32_t block = uint32_t(q.cdb[3]) << 24 | uint32_t(q.cdb[4]) << 16 |
                               uint32_t(q.cdb[5]) << 8 | q.cdb[6];
        // An address equal to the number of entries is valid: it is the end of the data, where a
        // write appends. Anything beyond it stops there with BLANK CHECK.
        if (block > entries_.size()) {
            pos_ = entries_.size();
            return Sense(o, 8, 0, 5, 0x40);
        }
        pos_ = block;
        return o;
    }
    Outcome& Position(const ScsiLinkRequest& q, Outcome& o) {
        uint8_t r[28] = {};
        // 0x80 says that the tape is at its beginning, 0x40 that it is past the early warning,
        // judged by the same limit as in Write.
        r[0] = uint8_t((pos_ == 0 ? 0x80 : 0) | (StartOf(pos_) > earlyWarning ? 0x40 : 0));
        for (int i = 0; i < 4; ++i)
            r[4 + i] = r[8 + i] = uint8_t(pos_ >> (24 - 8 * i));
        return Give(o, r, (q.cdb[9] & 0x80) ? 28 : 20, 28);
    }
    // Builds a 4-byte header, the block descriptor unless the command disables it, and the pages
    // asked for; 0x3F asks for all pages and 0 for none.
    Outcome& ModeSense(const ScsiLinkRequest& q, Outcome& o) {
        const bool dbd = q.cdb[1] & 0x08;
        const int page = q.cdb[2] & 0x3F;
        std::vector<uint8_t> r = {0, 0, 0x10, uint8_t(dbd ? 0 : 8)};
        if (!dbd) {
            const uint8_t d[8] = {0x80,
                                  0,
                                  0,
                                  0,
                                  0,
                                  uint8_t(blockLen_ >> 16),
                                  uint8_t(blockLen_ >> 8),
                                  uint8_t(blockLen_)};
            r.insert(r.end(), d, d + 8);
        }
        if (page == 0x11 || page == 0x3F) {
            const uint8_t p[8] = {0x11, 6, 0, 0, 0x90, 3, 0, 0};
            r.insert(r.end(), p, p + 8);
        }
        if (page == 0x2A || page == 0x3F) {
            uint8_t p[60] = {0x2A, 0x3A};
            // The same six bytes at the same offset that ModeSelect takes from this page, so what
            // was set there reads back here.
            std::memcpy(p + 12, ident_, 6);
            r.insert(r.end(), p, p + 60);
        }
        if (page != 0 && page != 0x11 && page != 0x2A && page != 0x3F) return Refuse(o, 5, 0x24, 0);
        // The length byte does not count itself: all pages with the descriptor make 4 + 8 + 8 + 60
        // = 80 bytes, so it holds 79. It keeps that value when Give cuts the reply to the
        // allocation.
        r[0] = uint8_t(r.size() - 1);
        return Give(o, r.data(), uint32_t(r.size()), q.cdb[4]);
    }
    // Checks the whole parameter list before it changes anything, so a refused list leaves block
    // length, identification and tape as they were. That is why the page loop only collects into
    // ident and format.
    Outcome& ModeSelect(const ScsiLinkRequest& q, Outcome& o) {
        const uint32_t n = q.cdb[4];
        if (n > length_) {
            o.ret = kScsiOverrun, o.status = 0xFF, o.note = "overrun";
            return o;
        }
        if (n == 0) return o;
        if (n < 4) return Refuse(o, 5, 0x1A, 0);
        const uint8_t* p = data_;
        const uint32_t bdl = p[3];
        if (bdl != 0 && bdl != 8) return Refuse(o, 5, 0x26, 0);
        if (4 + bdl > n) return Refuse(o, 5, 0x1A, 0);
        // The pages must fill the list exactly, each at the length the drive knows.
        bool format = false;
        uint8_t ident[6] = {};
        for (uint32_t at = 4 + bdl; at < n;) {
            // The first test guards the read of the page's length byte, the second the page's
            // body. For a header, descriptor and vendor page, n is 72: the page starts at 12 and
            // 12 + 2 + 58 ends the list exactly.
            if (at + 2 > n || at + 2 + p[at + 1] > n) return Refuse(o, 5, 0x1A, 0);
            const int code = p[at] & 0x3F, len = p[at + 1];
            if (code == 0x11) {
                if (len != 6) return Refuse(o, 5, 0x26, 0);
                if (p[at + 2] != 0 || p[at + 3] != 0) return Refuse(o, 5, 0x26, 0);
            } else if (code == 0x2A) {
                if (len != 0x3A) return Refuse(o, 5, 0x26, 0);
                std::memcpy(ident, p + at + 12, 6);
                format = true;
            } else
                return Refuse(o, 5, 0x26, 0);
            at += 2 + len;
        }
        if (bdl == 8) {
            const uint32_t len = uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11];
            // Length 0 selects variable mode, in which fixed reads and writes are refused. Any
            // other length must be one that Write would accept.
            if (len != 0 && ((maxBlock && len > maxBlock) || len < minBlock))
                return Refuse(o, 5, 0x26, 0);
            blockLen_ = len;
        }
        if (format) {
            // The vendor page formats the medium: nothing recorded, at its beginning.
            std::memcpy(ident_, ident, 6);
            // CutAtPosition cuts at pos_, so the rewind has to come before it for the whole tape
            // to be emptied.
            pos_ = 0;
            CutAtPosition();
        }
        return o;
    }
    // Page 0 lists the pages known: 0, 2 and 3. Pages 2 and 3 each hold one four-byte counter,
    // which stays at zero.
    Outcome& LogSense(const ScsiLinkRequest& q, Outcome& o) {
        const int page = q.cdb[2] & 0x3F;
        const uint32_t alloc = uint32_t(q.cdb[7]) << 8 | q.cdb[8];
        if (page == 0) {
            const uint8_t r[7] = {0, 0, 0, 3, 0x00, 0x02, 0x03};
            return Give(o, r, 7, alloc);
        }
        if (page != 2 && page != 3) return Refuse(o, 5, 0x24, 0);
        const uint8_t r[12] = {uint8_t(page), 0, 0, 8, 0, 0, 0x40, 4, 0, 0, 0, 0};
        return Give(o, r, 12, alloc);
    }

    int dataFd_ = -1;
    FILE* index_ = nullptr;
    std::vector<Entry> entries_;
    // The next object to read or overwrite, from 0 to entries_.size(); the upper end is the end of
    // the data.
    size_t pos_ = 0;
    uint32_t blockLen_ = 0;
    bool notReady_ = false;
    // Bytes that a pending short rule lets through; -1 means that none is pending, since 0 is a
    // valid amount.
    long shortBy_ = -1;
    uint8_t ident_[6] = {};
    uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
    // Commands seen by operation code since the program started. A rule that arrives later over
    // the control socket is matched against these same totals, not from its arrival.
    std::map<int, long> seen_;
};

// Turns one rule's text into f and returns false if it is malformed. "0a@3x2:check=3/0c/00" gives
// operation 0x0a, nth 3, times 2 and the sense 3/0c/00.
bool ParseFault(const char* rule, Fault& f) {
    char kind[32] = {};
    if (std::sscanf(rule, "eom=%ld", &f.arg) == 1) {
        f.kind = "eom";
        return true;
    }
    int op = 0, used = 0;
    // The first form stops at the "x" of a repeat count, and the second then reads the rule from
    // its start. %n is not counted in the result; it leaves in used the place where "=ARG" may
    // follow.
    if (std::sscanf(rule, "%x@%ld:%31[a-z]%n", &op, &f.nth, kind, &used) != 3 &&
        std::sscanf(rule, "%x@%ldx%ld:%31[a-z]%n", &op, &f.nth, &f.times, kind, &used) != 4)
        return false;
    f.op = op;
    f.kind = kind;
    const char* arg = rule[used] == '=' ? rule + used + 1 : "";
    if (f.kind == "busy" || f.kind == "conflict")
        f.times = std::atol(arg);
    else if (f.kind == "check") {
        if (std::sscanf(arg, "%x/%x/%x/%x", &f.key, &f.asc, &f.ascq, &f.code) < 3) return false;
    } else if (f.kind == "transport")
        f.arg = std::strtol(arg, nullptr, 16);
    else if (f.kind == "short")
        f.arg = std::atol(arg);
    else if (f.kind != "notready" && f.kind != "drop" && f.kind != "silence")
        return false;
    // This also turns down busy and conflict without a number: their missing argument reads as 0
    // times.
    return f.times > 0;
}

// Shared by the command line and the control socket. A later eom replaces the earlier one, while
// other rules are added and tried in the order given. A bad rule changes nothing in the drive.
bool AddFault(Drive& d, const char* rule) {
    Fault f;
    if (!ParseFault(rule, f)) return false;
    if (f.kind == "eom")
        d.eomBlock = f.arg;
    else
        d.faults.push_back(f);
    return true;
}

// Makes the log line: command bytes, direction with length, outcome. A variable read of 1024 bytes
// that succeeds gives "08 00 00 04 00 00 | in 1024 | good 1024"; at the end of the data the last
// part is "check 8/00/05 0".
std::string Describe(const ScsiLinkRequest& q, const Outcome& o) {
    std::string s;
    char b[64];
    for (int i = 0; i < q.cdbLength; ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", q.cdb[i]);
        s += b;
    }
    std::snprintf(b, sizeof b, " | %s %u | ",
                  q.dir == 1   ? "in"
                  : q.dir == 2 ? "out"
                               : "none",
                  q.length);
    s += b;
    if (!o.note.empty() && o.note != "short")
        s += o.note;
    else if (o.status == 0x02)
        std::snprintf(b, sizeof b, "check %x/%02x/%02x %u", o.sense[2] & 0x0F, o.sense[12],
                      o.sense[13], o.moved),
            s += b;
    else
        std::snprintf(b, sizeof b, "%s %u", o.note == "short" ? "short" : "good", o.moved), s += b;
    return s;
}

} // namespace

int main(int argc, char** argv) {
    Drive d;
    std::string link, trace, control;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            std::fprintf(stderr, "sim-tapedrive: %s wants a value\n", a.c_str());
            return 2;
        }
        ++i;
        if (a == "--link")
            link = v;
        else if (a == "--trace")
            trace = v;
        else if (a == "--image")
            d.image = v;
        else if (a == "--control")
            control = v;
        else if (a == "--capacity")
            d.capacity = std::strtoull(v, nullptr, 10);
        else if (a == "--early-warning")
            d.earlyWarning = std::strtoull(v, nullptr, 10);
        else if (a == "--limits") {
            if (std::sscanf(v, "%u,%u", &d.maxBlock, &d.minBlock) != 2) return 2;
        } else if (a == "--fault") {
            if (!AddFault(d, v)) {
                std::fprintf(stderr, "sim-tapedrive: bad fault %s\n", v);
                return 2;
            }
        } else {
            std::fprintf(stderr, "sim-tapedrive: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (link.empty() || d.image.empty()) {
        std::fprintf(stderr, "usage: sim-tapedrive --link PATH --image PATH [options]\n");
        return 2;
    }
    // Load runs after all options are read, because it needs the image path and works out the
    // default early warning from the final capacity.
    if (!d.Load()) {
        std::perror(d.image.c_str());
        return 1;
    }
    d.log = trace.empty() ? nullptr : std::fopen(trace.c_str(), "a");
    const int status = simlink::Serve(
        "sim-tapedrive", link, control, [] {},
        [&](const char* line) {
            return std::strncmp(line, "fault ", 6) == 0 && line[6] && AddFault(d, line + 6);
        },
        [&](const ScsiLinkRequest& q, uint8_t* window) {
            const Outcome o = d.Run(q, window);
            d.Flush();
            if (d.log) {
                // Logged and flushed before the answer is handed back, so whoever has the reply
                // finds the command in the log. Commands that get no answer or drop the link are
                // logged too.
                std::fprintf(d.log, "%s\n", Describe(q, o).c_str());
                std::fflush(d.log);
            }
            simlink::Answer a;
            a.drop = o.drop;
            a.answer = o.answer;
            a.reply.ret = o.ret;
            a.reply.status = o.status;
            a.reply.senseLength = o.senseLength;
            a.reply.transferred = o.moved;
            std::memcpy(a.reply.sense, o.sense, sizeof a.reply.sense);
            return a;
        });
    d.Flush();
    return status;
}
