// The SCSI pass-through's two ends: Linux's SG_IO on a generic SCSI or tape node, and the
// socket link of a simulated target.
#include "platform/scsipass.h"

#include "platform/descriptorpass.h"
#include "platform/devclock.h"
#include "platform/scsilink.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint8_t kRequestSense = 0x03;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kReservationConflict = 0x18;
constexpr uint8_t kReserve6 = 0x16, kRelease6 = 0x17;

} // namespace

// A wait of ms on the device clock, in real milliseconds (tests run the clock faster).
static unsigned ClockMs(unsigned ms) {
    const double real = ms / DevClockSpeed();
    return real < 1 && ms > 0 ? 1 : unsigned(real);
}

int ScsiPass::Issue(ScsiRequest& r) {
    r.ret = kScsiOk;
    r.status = 0;
    r.senseLength = 0;
    r.transferred = 0;
    r.givenUp = false;
    std::memset(r.sense, 0, sizeof r.sense);
    // The sense of the last CHECK CONDITION answers the REQUEST SENSE that follows it: the
    // target delivered it with the status and has cleared it since.
    if (r.cdb[0] == kRequestSense && keptLength_ > 0) {
        const uint32_t n = r.length < keptLength_ ? r.length : keptLength_;
        if (r.data && r.length) {
            std::memset(r.data, 0, r.length);
            std::memcpy(r.data, kept_, n);
        }
        r.transferred = n;
        keptLength_ = 0;
        return 0;
    }
    keptLength_ = 0;
    const bool rows = r.rows.rowBytes != 0 && r.dir == ScsiDir::In && r.data && r.length > 0;
    int rc;
    if (rows && !PlacesRows()) {
        void* const place = r.data;
        bounce_.resize(r.length);
        r.data = bounce_.data();
        rc = Transport(r);
        r.data = place;
        if (rc == 0)
            ScsiPlaceRows(r.rows, static_cast<uint8_t*>(place), bounce_.data(), r.transferred);
    } else {
        rc = Transport(r);
    }
    if (rc < 0) {
        r.ret = kScsiError;
        return -1;
    }
    if (r.ret != kScsiOk && r.ret != kScsiShort) r.status = 0xFF; // never read as GOOD
    if (r.status == kCheckCondition && r.senseLength > 0) {
        keptLength_ = r.senseLength;
        std::memcpy(kept_, r.sense, keptLength_);
    }
    return 0;
}

void ScsiPlaceRows(const ScsiRows& rows, uint8_t* data, const uint8_t* from, uint32_t n) {
    uint32_t at = rows.offset;
    const uint32_t end = rows.offset + n < rows.limit ? rows.offset + n : rows.limit;
    while (at < end) {
        const uint32_t row = at / rows.rowBytes, in = at % rows.rowBytes;
        const uint32_t take = std::min(rows.rowBytes - in, end - at);
        std::memcpy(data + size_t(row) * rows.stride + in, from, take);
        from += take;
        at += take;
    }
}

int ScsiPass::Lock() {
    errno = ENOTSUP;
    return -1;
}

namespace {

// A link's data window: a shared memory file and its mapping here.
struct LinkWindow {
    uint8_t* map = nullptr;
    size_t bytes = 0;
    int fd = -1;
    void Free() {
        if (map) munmap(map, bytes);
        if (fd >= 0) close(fd);
        *this = {};
    }
};

// The window of the last link that ended cleanly, kept for the next one: a device opened for
// each run would otherwise fault a new window's pages in, on both sides, during its first
// frame (three times as long as a later one). Only a link whose every request was answered
// leaves its window, so no target can still be writing into it.
std::mutex spareLock;
LinkWindow spareWindow;

LinkWindow TakeSpareWindow(size_t need) {
    std::lock_guard<std::mutex> hold(spareLock);
    LinkWindow w;
    if (spareWindow.bytes >= need) std::swap(w, spareWindow);
    return w;
}
void KeepSpareWindow(LinkWindow w) {
    std::lock_guard<std::mutex> hold(spareLock);
    if (w.bytes > spareWindow.bytes) std::swap(w, spareWindow);
    w.Free();
}

// A simulated target's link.
class LinkPass final : public ScsiPass {
public:
    explicit LinkPass(int fd) : fd_(fd) {}
    ~LinkPass() override {
        if (fd_ >= 0) close(fd_);
        if (dead_ || unsure_)
            window_.Free();
        else if (window_.map)
            KeepSpareWindow(window_);
    }
    ScsiConfig Config() const override {
        ScsiConfig c;
        c.maxTransfer = 1u << 30;
        c.flags = flags();
        c.timeoutMs = 0xFFFFFFFF;
        return c;
    }
    int fd() const override { return fd_; }
    int Lock() override { return Reservation(kReserve6); }
    void Unlock() override { Reservation(kRelease6); }

protected:
    bool PlacesRows() const override { return true; } // from the window, as they are copied
    int Transport(ScsiRequest& r) override {
        if (dead_) {
            r.ret = kScsiNoSelect;
            return 0;
        }
        const bool withData = r.dir != ScsiDir::None && r.data && r.length > 0;
        bool fresh = false;
        if (withData && r.length > window_.bytes) {
            if (!Grow(r.length)) return -1;
            fresh = true;
        }
        if (withData && r.dir == ScsiDir::Out) std::memcpy(window_.map, r.data, r.length);
        ScsiLinkRequest q{};
        q.magic = kScsiLinkMagic;
        q.seq = ++seq_;
        std::memcpy(q.cdb, r.cdb, sizeof q.cdb);
        q.cdbLength = r.cdbLength;
        q.dir = uint8_t(r.dir);
        q.newWindow = fresh;
        q.length = withData ? r.length : 0;
        q.windowBytes = window_.bytes;
        if (!Send(q, fresh)) {
            Drop(r);
            return 0;
        }
        const unsigned waitMs = ClockMs(r.timeoutMs);
        const auto start = std::chrono::steady_clock::now();
        const auto until = start + std::chrono::milliseconds(waitMs);
        // With a waiting check the wait goes in slices, each ending with the check.
        const long slice = r.waiting ? long(ClockMs(kScsiWaitSliceMs)) : 0;
        bool asked = false;
        auto waited = [&] {
            return uint32_t(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count() *
                DevClockSpeed());
        };
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            const long left =
                long(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
            const long wait = left <= 0 ? 0 : slice > 0 && slice < left ? slice : left;
            pollfd p{fd_, POLLIN, 0};
            const int n = poll(&p, 1, int(wait));
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 && std::chrono::steady_clock::now() < until && r.waiting) {
                const ScsiWait when = asked ? ScsiWait::Again : ScsiWait::First;
                asked = true;
                if (!r.waiting(r.waitingUser, waited(), when)) continue;
                r.ret = kScsiTimeout;
                r.givenUp = true;
                unsure_ = true; // the target may still answer into the window
                return 0;
            }
            if (n == 0 && std::chrono::steady_clock::now() < until) continue;
            if (n == 0) {
                r.ret = kScsiTimeout;
                unsure_ = true; // the target may still answer into the window
                return 0;
            }
            ScsiLinkReply a{};
            const ssize_t got = recv(fd_, &a, sizeof a, 0);
            if (got <= 0) {
                Drop(r);
                return 0;
            }
            if (got != sizeof a || a.magic != kScsiLinkMagic) {
                r.ret = kScsiHostFail;
                return 0;
            }
            if (a.seq != q.seq) continue; // the late answer to a request given up on
            if (asked) r.waiting(r.waitingUser, waited(), ScsiWait::Over);
            r.ret = a.ret;
            r.status = a.status;
            r.senseLength = a.senseLength > kScsiSenseMax ? kScsiSenseMax : a.senseLength;
            std::memcpy(r.sense, a.sense, r.senseLength);
            r.transferred = a.transferred > q.length ? q.length : a.transferred;
            if (withData && r.dir == ScsiDir::In) {
                if (r.rows.rowBytes)
                    ScsiPlaceRows(r.rows, static_cast<uint8_t*>(r.data), window_.map,
                                  r.transferred);
                else
                    std::memcpy(r.data, window_.map, r.transferred);
            }
            if (r.ret == kScsiOk && withData && r.transferred < r.length) r.ret = kScsiShort;
            return 0;
        }
    }

private:
    int Reservation(uint8_t opcode) {
        ScsiRequest r;
        r.cdb[0] = opcode;
        r.cdbLength = 6;
        r.timeoutMs = 1000;
        if (Issue(r) != 0 || r.ret != kScsiOk) {
            errno = EIO;
            return -1;
        }
        if (r.status == kReservationConflict) {
            errno = EBUSY;
            return -1;
        }
        if (r.status != 0) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    // A window of at least need bytes: the spare one if it is large enough, else a new one
    // with its pages in place at once.
    bool Grow(uint32_t need) {
        LinkWindow w = TakeSpareWindow(need);
        if (!w.map) {
            size_t bytes = window_.bytes ? window_.bytes : 1 << 20;
            while (bytes < need)
                bytes *= 2;
            w.fd = memfd_create("scsi-window", MFD_CLOEXEC);
            if (w.fd < 0) return false;
            void* m = MAP_FAILED;
            if (ftruncate(w.fd, off_t(bytes)) == 0)
                m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, w.fd,
                         0);
            if (m == MAP_FAILED) {
                w.Free();
                return false;
            }
            w.map = static_cast<uint8_t*>(m);
            w.bytes = bytes;
        }
        window_.Free();
        window_ = w;
        return true;
    }
    bool Send(const ScsiLinkRequest& q, bool withFd) {
        iovec v{const_cast<ScsiLinkRequest*>(&q), sizeof q};
        msghdr m{};
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        DescriptorMessage d;
        if (withFd) d.attach(m, window_.fd);
        return sendmsg(fd_, &m, MSG_NOSIGNAL) == ssize_t(sizeof q);
    }
    // The target went away: this link is gone for good; a new open connects again.
    void Drop(ScsiRequest& r) {
        dead_ = true;
        r.ret = kScsiNoSelect;
    }

    int fd_;
    bool dead_ = false;
    bool unsure_ = false; // a request was given up on
    uint32_t seq_ = 0;
    LinkWindow window_;
};

// Linux's SCSI generic interface, on an sg or st node.
class SgPass final : public ScsiPass {
public:
    SgPass(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~SgPass() override {
        if (owned_) close(fd_);
    }
    ScsiConfig Config() const override {
        ScsiConfig c;
        int reserved = 0;
        c.maxTransfer = ioctl(fd_, SG_GET_RESERVED_SIZE, &reserved) == 0 && reserved > 0
                            ? uint32_t(reserved)
                            : 1u << 20;
        c.flags = flags();
        c.timeoutMs = 0x7FFFFFFF;
        return c;
    }
    int fd() const override { return fd_; }
    int Lock() override {
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        if (fcntl(fd_, F_SETLK, &l) == 0) return 0;
        if (errno == EACCES || errno == EAGAIN) errno = EBUSY;
        return -1;
    }
    void Unlock() override {
        struct flock l {};
        l.l_type = F_UNLCK;
        l.l_whence = SEEK_SET;
        fcntl(fd_, F_SETLK, &l);
    }

protected:
    int Transport(ScsiRequest& r) override {
        sg_io_hdr_t h{};
        h.interface_id = 'S';
        h.cmdp = r.cdb;
        h.cmd_len = r.cdbLength;
        h.dxferp = r.data;
        h.dxfer_len = r.dir == ScsiDir::None ? 0 : r.length;
        h.dxfer_direction = r.dir == ScsiDir::In    ? SG_DXFER_FROM_DEV
                            : r.dir == ScsiDir::Out ? SG_DXFER_TO_DEV
                                                    : SG_DXFER_NONE;
        if (h.dxfer_len == 0) h.dxfer_direction = SG_DXFER_NONE;
        h.sbp = r.sense;
        h.mx_sb_len = kScsiSenseMax;
        h.timeout = ClockMs(r.timeoutMs);
        if (ioctl(fd_, SG_IO, &h) != 0) return -1;
        r.status = h.status;
        r.senseLength = h.sb_len_wr;
        r.transferred = h.dxfer_len - uint32_t(h.resid < 0 ? 0 : h.resid);
        r.ret = MapHost(h.host_status, h.driver_status);
        if (r.ret == kScsiOk && h.resid > 0) r.ret = kScsiShort;
        return 0;
    }

private:
    // Linux's host and driver statuses onto the pass-through's codes, by meaning.
    static uint8_t MapHost(unsigned host, unsigned driver) {
        if ((driver & 0x0F) == 0x06) return kScsiTimeout; // DRIVER_TIMEOUT
        switch (host) {
        case 0x00:
            return kScsiOk; // DID_OK
        case 0x01:
            return kScsiNoSelect; // DID_NO_CONNECT
        case 0x02:
            return kScsiBusyDropped; // DID_BUS_BUSY
        case 0x03:
            return kScsiTimeout; // DID_TIME_OUT
        case 0x04:
            return kScsiNoSelect; // DID_BAD_TARGET
        case 0x05:
            return kScsiTimeout; // DID_ABORT: what the mid layer does on a time-out
        case 0x06:
            return kScsiParity; // DID_PARITY
        case 0x08:              // DID_RESET
        case 0x0B:              // DID_SOFT_ERROR
        case 0x0C:              // DID_IMM_RETRY
        case 0x0D:
            return kScsiAgain; // DID_REQUEUE
        default:
            return kScsiHostFail; // DID_ERROR, DID_BAD_INTR and the rest
        }
    }
    int fd_;
    bool owned_;
};

} // namespace

ScsiPass* ScsiPassOpen(const char* path) {
    struct stat st {};
    if (!path || stat(path, &st) != 0) return nullptr;
    if (S_ISSOCK(st.st_mode)) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        if (std::strlen(path) >= sizeof a.sun_path) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        std::strcpy(a.sun_path, path);
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0) return nullptr;
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            const int e = errno;
            close(fd);
            errno = e;
            return nullptr;
        }
        return new LinkPass(fd);
    }
    if (!S_ISCHR(st.st_mode)) {
        errno = ENODEV;
        return nullptr;
    }
    const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return new SgPass(fd, true);
}

ScsiPass* ScsiPassOnNode(int fd) {
    return new SgPass(fd, false);
}

} // namespace platform
