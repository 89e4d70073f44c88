// Buffered file access for the drivers (see imfile.h).
#include "imageio/imfile.h"

#include "platform/freshfile.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Buffers reads and writes over a raw file descriptor. On input, at_ moves through buf_ until
// fill() or a direct read fetches more, and pos_ follows the descriptor's own offset. On output,
// buf_ gathers the bytes bound for pos_ and flush() places them there. A write error stays in
// failed_ until the next create(), so errors in buffered data may surface only at close().
constexpr size_t kBuffer = 256 * 1024;
}

IMFileIn::~IMFileIn() {
    close();
}

bool IMFileIn::open(const char* name) {
    close();
    // Only a regular file, judged from what was opened: a FIFO or a device in its place is
    // refused rather than waited on.
    fd_ = platform::OpenRegularFile(name);
    if (fd_ < 0) return false;
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        close();
        return false;
    }
    size_ = uint64_t(st.st_size);
    pos_ = 0;
    at_ = end_ = 0;
    buf_.resize(kBuffer);
    return true;
}

bool IMFileIn::close() {
    if (fd_ < 0) return true;
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

bool IMFileIn::fill() {
    if (fd_ < 0) return false;
    ssize_t got;
    do {
        got = ::read(fd_, buf_.data(), buf_.size());
    } while (got < 0 && errno == EINTR);
    // End of file and a read error look alike to callers.
    if (got <= 0) return false;
    at_ = 0;
    end_ = size_t(got);
    pos_ += uint64_t(got);
    return true;
}

bool IMFileIn::seek(uint64_t offset) {
    if (fd_ < 0) return false;
    uint64_t bufStart = pos_ - end_;
    if (offset >= bufStart && offset <= pos_) {
        at_ = size_t(offset - bufStart);
        return true;
    }
    // Seeking exactly to size_ is allowed; the next read then finds the end.
    if (offset > size_) return false;
    if (::lseek(fd_, off_t(offset), SEEK_SET) < 0) return false;
    pos_ = offset;
    at_ = end_ = 0;
    return true;
}

size_t IMFileIn::readSome(void* to, size_t n) {
    auto* p = static_cast<uint8_t*>(to);
    size_t done = 0;
    while (done < n) {
        if (at_ == end_) {
            // Large requests skip the buffer and its extra copy. Before the first open buf_ is
            // empty, so the size test alone would pass; fd_ is tested too.
            if (n - done >= buf_.size() && fd_ >= 0) {
                ssize_t got;
                do {
                    got = ::read(fd_, p + done, n - done);
                } while (got < 0 && errno == EINTR);
                if (got <= 0) break;
                pos_ += uint64_t(got);
                done += size_t(got);
                continue;
            }
            if (!fill()) break;
        }
        size_t k = std::min(n - done, end_ - at_);
        std::memcpy(p + done, buf_.data() + at_, k);
        at_ += k;
        done += k;
    }
    return done;
}

bool IMFileIn::read(void* to, size_t n) {
    return readSome(to, n) == n;
}

IMFileOut::~IMFileOut() {
    close();
}

bool IMFileOut::create(const char* name) {
    close();
    fd_ = platform::OpenFresh(name, O_WRONLY);
    failed_ = false;
    pos_ = 0;
    buf_.clear();
    buf_.reserve(kBuffer);
    return fd_ >= 0;
}

bool IMFileOut::flush() {
    size_t done = 0;
    while (done < buf_.size()) {
        // The explicit offset leaves the descriptor's own offset unused, so seek() only has to set
        // pos_.
        ssize_t put = ::pwrite(fd_, buf_.data() + done, buf_.size() - done, off_t(pos_ + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            failed_ = true;
            break;
        }
        done += size_t(put);
    }
    pos_ += buf_.size();
    buf_.clear();
    return !failed_;
}

bool IMFileOut::write(const void* from, size_t n) {
    if (fd_ < 0 || failed_) return false;
    const auto* p = static_cast<const uint8_t*>(from);
    if (buf_.size() + n > kBuffer && !flush()) return false;
    // assign() drops nothing: with n this large, even one pending byte took the sum past kBuffer
    // and was flushed above.
    if (n >= kBuffer) {
        buf_.assign(p, p + n);
        return flush();
    }
    buf_.insert(buf_.end(), p, p + n);
    return true;
}

bool IMFileOut::seek(uint64_t offset) {
    // Pending bytes belong at the old pos_, so they go out before it changes.
    if (fd_ < 0 || !flush()) return false;
    pos_ = offset;
    return true;
}

bool IMFileOut::close() {
    if (fd_ < 0) return true;
    bool ok = flush();
    // The descriptor is released even when the flush failed.
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    return ok && !failed_;
}
