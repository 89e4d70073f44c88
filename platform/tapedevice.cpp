// The tape device's two ends: Linux's st driver, and the SCSI commands st would issue, sent
// through the pass-through.
#include "platform/tapedevice.h"

#include "platform/scsipass.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

// Drives a tape through one of two TapeDevice classes, which Open picks by asking the node what it
// is. PassTape builds each command itself: Command fills the common fields, Transfer adds the
// length of a read or write, and Done or the caller turns status and sense bytes into a count or
// an errno. It keeps three things between calls: the block size, a file mark still to be reported,
// and the early warning. StTape leaves such state to the kernel driver and passes requests on.
constexpr uint32_t kTapeTimeoutMs = 180000;

void Put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}

// The commands st issues, through the pass-through.
class PassTape final : public TapeDevice {
public:
    PassTape(ScsiPass* pass, int ownFd) : pass_(pass), ownFd_(ownFd) {}
    ~PassTape() override {
        // The pass goes before the descriptor it may have been built on; ownFd_ is -1 for a socket
        // target, which leaves nothing to close here.
        pass_.reset();
        if (ownFd_ >= 0) close(ownFd_);
    }

    int Rewind() override {
        // A mark not yet reported belongs to the old position. If it stayed set, the first read
        // after the move would return 0 without touching the tape.
        markPending_ = false;
        earlyWarning_ = false;
        return Simple(0x01, 0, 0);
    }
    int WriteFilemarks(int count) override { return Simple(0x10, 0, uint32_t(count)); }
    int SpaceFiles(int count) override {
        markPending_ = false;
        // A negative count travels as 24-bit two's complement: -2 becomes 0xFFFFFE.
        return Simple(0x11, 1, uint32_t(count) & 0xFFFFFF);
    }
    int SpaceToEnd() override {
        markPending_ = false;
        return Simple(0x11, 3, 0);
    }
    int Seek(uint32_t block) override {
        markPending_ = false;
        ScsiRequest r = Command(0x2B, 10);
        r.cdb[3] = uint8_t(block >> 24);
        r.cdb[4] = uint8_t(block >> 16);
        r.cdb[5] = uint8_t(block >> 8);
        r.cdb[6] = uint8_t(block);
        return Done(r);
    }
    int BlockLimits(uint32_t* maxBytes, uint32_t* minBytes) override {
        uint8_t b[6] = {};
        ScsiRequest r = Command(0x05, 6);
        r.dir = ScsiDir::In;
        r.data = b;
        r.length = 6;
        if (Done(r) != 0) return -1;
        // Done accepts a short answer, so the length is checked here before the six bytes are
        // decoded.
        if (r.transferred < 6) {
            errno = EIO;
            return -1;
        }
        *maxBytes = uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        *minBytes = uint32_t(b[4]) << 8 | b[5];
        return 0;
    }
    int SetFixed(uint32_t blockBytes) override {
        uint8_t list[12] = {0, 0, 0x10, 8};
        // The block length fills the last three bytes of the list, offsets 9 to 11.
        Put24(list + 9, blockBytes);
        ScsiRequest r = Command(0x15, 6);
        r.cdb[1] = 0x10;
        r.cdb[4] = sizeof list;
        r.dir = ScsiDir::Out;
        r.data = list;
        r.length = sizeof list;
        if (Done(r) != 0) return -1;
        // Set only after the drive accepted the mode, because Transfer counts in blocks as soon as
        // this is non-zero.
        block_ = blockBytes;
        return 0;
    }
    ssize_t Read(void* buffer, size_t bytes) override {
        if (markPending_) {
            markPending_ = false;
            return 0;
        }
        ScsiRequest r;
        if (!Transfer(r, 0x08, buffer, bytes)) return -1;
        if (pass_->Issue(r) != 0 || (r.ret != kScsiOk && r.ret != kScsiShort)) {
            errno = r.givenUp ? ECANCELED : EIO;
            return -1;
        }
        if (r.status == 0x00) return ssize_t(r.transferred);
        if (r.status != 0x02) {
            errno = EIO;
            return -1;
        }
        // The low four bits are the sense key; the bits above them are flags, tested separately
        // below.
        const uint8_t key = r.sense[2] & 0x0F;
        if (key == 0x08) return ssize_t(r.transferred); // the end of the recorded data
        if (key != 0x00 && key != 0x01) {
            errno = EIO;
            return -1;
        }
        if (r.sense[2] & 0x80) {
            // A file mark: what came before it now, 0 on the next read.
            if (r.transferred > 0) markPending_ = true;
            return ssize_t(r.transferred);
        }
        return ssize_t(r.transferred); // a block of another length, or a warning
    }
    ssize_t Write(const void* buffer, size_t bytes) override {
        if (earlyWarning_) {
            // Refused without sending anything; the flag stays set until Rewind.
            errno = ENOSPC;
            return -1;
        }
        ScsiRequest r;
        if (!Transfer(r, 0x0A, const_cast<void*>(buffer), bytes)) return -1;
        r.dir = ScsiDir::Out;
        if (pass_->Issue(r) != 0 || (r.ret != kScsiOk && r.ret != kScsiShort)) {
            errno = r.givenUp ? ECANCELED : EIO;
            return -1;
        }
        if (r.status == 0x00) return ssize_t(bytes);
        if (r.status != 0x02) {
            errno = EIO;
            return -1;
        }
        const uint8_t key = r.sense[2] & 0x0F;
        const bool eom = r.sense[2] & 0x40;
        // The residual counts only when the valid bit is set; otherwise it is taken as 0, as if
        // all had been written.
        const uint32_t residual = (r.sense[0] & 0x80)
                                      ? uint32_t(r.sense[3]) << 24 | uint32_t(r.sense[4]) << 16 |
                                            uint32_t(r.sense[5]) << 8 | r.sense[6]
                                      : 0;
        const size_t unit = block_ ? block_ : bytes;
        // The residual is in blocks in fixed mode and in bytes otherwise. With 512-byte blocks, a
        // 5120-byte write with residual 3 wrote 5120 - 3 * 512 = 3584 bytes.
        const size_t written = bytes - size_t(residual) * (block_ ? unit : 1);
        if ((key == 0x00 || key == 0x01) && eom) {
            earlyWarning_ = true; // this one completed; the next is refused
            return ssize_t(written);
        }
        if (key == 0x0D || eom) {
            earlyWarning_ = true;
            // A partial write reports its count, and the flag set above makes the next call fail
            // with ENOSPC.
            if (written > 0 && written < bytes) return ssize_t(written);
            errno = ENOSPC;
            return -1;
        }
        errno = EIO;
        return -1;
    }

private:
    ScsiRequest Command(uint8_t op, uint8_t length) {
        ScsiRequest r;
        r.cdb[0] = op;
        r.cdbLength = length;
        r.timeoutMs = kTapeTimeoutMs;
        // The wait check is copied into each request, so a change through SetWaitCheck applies
        // from the next command on.
        r.waiting = waitCheck_;
        r.waitingUser = waitUser_;
        return r;
    }
    int Simple(uint8_t op, uint8_t byte1, uint32_t count) {
        ScsiRequest r = Command(op, 6);
        r.cdb[1] = byte1;
        Put24(r.cdb + 2, count);
        return Done(r);
    }
    // A command without data, or with its answer: 0, or -1 with EIO.
    int Done(ScsiRequest& r) {
        // A short transfer is let through here; a caller that needs the full length compares
        // transferred itself.
        if (pass_->Issue(r) != 0 || r.status != 0 || (r.ret != kScsiOk && r.ret != kScsiShort)) {
            errno = r.givenUp ? ECANCELED : EIO;
            return -1;
        }
        return 0;
    }
    bool Transfer(ScsiRequest& r, uint8_t op, void* buffer, size_t bytes) {
        r = Command(op, 6);
        if (block_) {
            // The count field has 24 bits. In 512-byte blocks, 10240 bytes is a count of 20, while
            // 10000 bytes is refused as not whole.
            if (bytes % block_ != 0 || bytes / block_ > 0xFFFFFF) {
                errno = EINVAL;
                return false;
            }
            r.cdb[1] = 0x01;
            Put24(r.cdb + 2, uint32_t(bytes / block_));
        } else {
            if (bytes > 0xFFFFFF) {
                errno = EINVAL;
                return false;
            }
            r.cdb[1] = op == 0x08 ? 0x02 : 0x00; // a shorter block is no error when reading
            Put24(r.cdb + 2, uint32_t(bytes));
        }
        // Set up as a read; Write turns the direction round before it issues the request.
        r.dir = ScsiDir::In;
        r.data = buffer;
        r.length = uint32_t(bytes);
        return true;
    }

    std::unique_ptr<ScsiPass> pass_;
    int ownFd_;
    uint32_t block_ = 0;
    bool markPending_ = false;
};

// Linux's st driver, with its own requests.
class StTape final : public TapeDevice {
public:
    explicit StTape(int fd) : fd_(fd), pass_(ScsiPassOnNode(fd)) {}
    ~StTape() override {
        pass_.reset();
        close(fd_);
    }
    int Rewind() override { return Op(MTREW, 1); }
    int WriteFilemarks(int count) override { return Op(MTWEOF, count); }
    // The driver has separate operations for the two directions, each with a positive count: -2
    // becomes MTBSF with 2.
    int SpaceFiles(int count) override { return count >= 0 ? Op(MTFSF, count) : Op(MTBSF, -count); }
    int SpaceToEnd() override { return Op(MTEOM, 1); }
    int Seek(uint32_t block) override { return Op(MTSEEK, int(block)); }
    int BlockLimits(uint32_t* maxBytes, uint32_t* minBytes) override {
        // st has no request for them: READ BLOCK LIMITS through SG_IO on the node.
        uint8_t b[6] = {};
        ScsiRequest r;
        r.cdb[0] = 0x05;
        r.dir = ScsiDir::In;
        r.data = b;
        r.length = 6;
        r.timeoutMs = kTapeTimeoutMs;
        if (pass_->Issue(r) != 0 || r.status != 0 || r.ret != kScsiOk) {
            errno = EIO;
            return -1;
        }
        *maxBytes = uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        *minBytes = uint32_t(b[4]) << 8 | b[5];
        return 0;
    }
    int SetFixed(uint32_t blockBytes) override { return Op(MTSETBLK, int(blockBytes)); }
    ssize_t Read(void* buffer, size_t bytes) override { return ::read(fd_, buffer, bytes); }
    ssize_t Write(const void* buffer, size_t bytes) override {
        const ssize_t n = ::write(fd_, buffer, bytes);
        // The driver refuses the write by itself; the flag only lets earlyWarning() tell the
        // caller.
        if (n < 0 && errno == ENOSPC) earlyWarning_ = true;
        return n;
    }

private:
    int Op(short op, int count) {
        mtop m{op, count};
        return ioctl(fd_, MTIOCTOP, &m);
    }
    int fd_;
    std::unique_ptr<ScsiPass> pass_;
};

} // namespace

TapeDevice* TapeDevice::Open(const char* path) {
    struct stat st {};
    if (!path || stat(path, &st) != 0) return nullptr;
    // A socket is a simulated target, and the pass opens it by path, so there is no descriptor to
    // own.
    if (S_ISSOCK(st.st_mode)) {
        ScsiPass* pass = ScsiPassOpen(path);
        return pass ? new PassTape(pass, -1) : nullptr;
    }
    if (!S_ISCHR(st.st_mode)) {
        errno = ENODEV;
        return nullptr;
    }
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    mtget g{};
    // The tape query comes first, since an st node may answer the SG query too and would then be
    // driven as a bare SCSI node.
    if (ioctl(fd, MTIOCGET, &g) == 0) return new StTape(fd);
    int version = 0;
    if (ioctl(fd, SG_GET_VERSION_NUM, &version) == 0) return new PassTape(ScsiPassOnNode(fd), fd);
    close(fd);
    // Set after close, which may change errno itself.
    errno = ENOTTY; // neither a tape node nor a SCSI node
    return nullptr;
}

} // namespace platform
