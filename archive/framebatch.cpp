// Frames moved in batches with the reading side on a helper thread (see framebatch.h).
#include "archive/framebatch.h"

#include "archive/fileio.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <sys/uio.h>
#include <thread>

namespace {

// Cuts a list of frames into contiguous runs and carries each run from a fill callback to a drain
// callback through two reused buffers. The cuts are a list of start indexes closed by the item
// count, and frameBatchMove takes its batch sizes from neighbouring entries. A helper thread fills
// while the calling thread drains; the counters filled and drained, guarded by one mutex, decide
// which side may touch a buffer. Failure or an early exit stops the helper, which is joined before
// the buffers go away. The gathering write is separate and can serve a drain whose slots are wider
// than the frames.
constexpr size_t kAlign = 4096;    // the device's and the page cache's unit
constexpr size_t kBatch = 8 << 20; // bytes a batch aims at
constexpr int kBuffers = 2;        // batches in flight

// A batch buffer in huge pages (see archiveBufferAlloc), given back however the move ends.
struct BatchBuffer {
    uint8_t* p = nullptr;
    size_t bytes = 0;
    // A null p is accepted by the release, so a move that fails to get its second buffer still
    // gives back the first.
    ~BatchBuffer() { archiveBufferFree(p, bytes); }
};

} // namespace

size_t frameBatchBytes(size_t frameBytes) {
    if (frameBytes == 0) return 0;
    // Frames of 1000 bytes give 8388 frames, or 8388000 bytes; a frame larger than kBatch still
    // gets a batch of one.
    const size_t frames = kBatch / frameBytes > 0 ? kBatch / frameBytes : 1;
    return frames * frameBytes;
}

std::vector<size_t> frameBatchCut(const std::vector<FrameBatchItem>& items, size_t frameBytes,
                                  size_t maxBytes) {
    std::vector<size_t> cuts;
    // At least one, so a limit below the frame size, or a zero frame size, yields single-frame
    // batches.
    const size_t most = frameBytes && maxBytes / frameBytes ? maxBytes / frameBytes : 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t first = cuts.empty() ? 0 : cuts.back();
        // The test on cuts also keeps i - 1 from being evaluated for the first item.
        const bool join = !cuts.empty() && i - first < most &&
                          items[i].offset == items[i - 1].offset + frameBytes;
        if (!join) cuts.push_back(i);
    }
    // With no items this leaves just {0}, which frameBatchMove takes as nothing to do.
    cuts.push_back(items.size());
    return cuts;
}

bool frameBatchWrite(int fd, const uint8_t* buffer, size_t slotBytes, size_t frameBytes,
                     size_t count, unsigned long long at) {
    if (slotBytes == frameBytes) return archiveWriteAll(fd, buffer, frameBytes * count, off_t(at));
    std::vector<iovec> iov(count);
    for (size_t k = 0; k < count; ++k)
        iov[k] = {const_cast<uint8_t*>(buffer) + k * slotBytes, frameBytes};
    size_t k = 0;
    while (k < count) {
        const ssize_t w =
            pwritev(fd, iov.data() + k, int(std::min<size_t>(count - k, IOV_MAX)), off_t(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        at += (unsigned long long)w;
        // A write may end inside a frame. With frames of 5 bytes and w of 12, two entries are
        // finished and the third moves on by 2 with 3 bytes left, so the next call starts there.
        for (size_t left = size_t(w); left > 0 && k < count;) {
            if (left >= iov[k].iov_len) {
                left -= iov[k].iov_len;
                ++k;
            } else {
                iov[k].iov_base = static_cast<uint8_t*>(iov[k].iov_base) + left;
                iov[k].iov_len -= left;
                left = 0;
            }
        }
    }
    return true;
}

bool frameBatchMove(const std::vector<size_t>& cuts, size_t slotBytes,
                    const std::function<bool(size_t, size_t, uint8_t*)>& fill,
                    const std::function<bool(size_t, size_t, uint8_t*)>& drain) {
    if (cuts.size() < 2) return true;
    const size_t batches = cuts.size() - 1;
    size_t most = 0;
    for (size_t b = 0; b < batches; ++b)
        most = std::max(most, cuts[b + 1] - cuts[b]);
    const size_t bytes = (most * slotBytes + kAlign - 1) / kAlign * kAlign;
    BatchBuffer buffers[kBuffers];
    for (auto& b : buffers) {
        // Batches that are all empty, or a zero slot size, would give zero bytes; one unit is
        // asked for instead.
        b.bytes = bytes ? bytes : kAlign;
        b.p = static_cast<uint8_t*>(archiveBufferAlloc(b.bytes));
        if (!b.p) return false;
    }

    std::mutex lock;
    std::condition_variable changed;
    size_t filled = 0;  // batches filled so far
    size_t drained = 0; // batches drained so far
    bool stop = false, failed = false;
    std::exception_ptr error;
    std::thread filler([&] {
        for (size_t b = 0; b < batches; ++b) {
            {
                std::unique_lock<std::mutex> hold(lock);
                // Batch 2 shares buffer 0 with batch 0, so it waits until drained is 1. The
                // subtraction cannot wrap: b batches are filled by now, and drained never exceeds
                // that.
                changed.wait(hold, [&] { return stop || b - drained < size_t(kBuffers); });
                if (stop) return;
            }
            bool ok = false;
            try {
                ok = fill(cuts[b], cuts[b + 1] - cuts[b], buffers[b % kBuffers].p);
            } catch (...) {
                // Written without the lock, but read by the caller only after the join. An
                // exception must not leave the thread function, as that would terminate the
                // program.
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> hold(lock);
            if (!ok) {
                failed = true;
                changed.notify_all();
                return;
            }
            ++filled;
            changed.notify_all();
        }
    });
    // Stops and joins the filler however the caller leaves (a drain may raise an error).
    struct Join {
        std::mutex& lock;
        std::condition_variable& changed;
        bool& stop;
        std::thread& filler;
        ~Join() {
            {
                std::lock_guard<std::mutex> hold(lock);
                stop = true;
                changed.notify_all();
            }
            filler.join();
        }
    };
    bool ok = true;
    {
        Join join{lock, changed, stop, filler};
        for (size_t b = 0; b < batches && ok; ++b) {
            {
                std::unique_lock<std::mutex> hold(lock);
                // Batches filled before a failure are still drained: if the fill of batch 2 fails,
                // batches 0 and 1 go through and the wait for batch 2 ends the loop.
                changed.wait(hold, [&] { return failed || filled > b; });
                if (filled <= b) {
                    ok = false;
                    break;
                }
            }
            // Runs without the lock, so the filler can work on the other buffer; this one is not
            // refilled until drained goes up.
            ok = drain(cuts[b], cuts[b + 1] - cuts[b], buffers[b % kBuffers].p);
            std::lock_guard<std::mutex> hold(lock);
            ++drained;
            changed.notify_all();
        }
    }
    // The join has happened, so error is stable. It is raised even if a drain had stopped the move
    // first.
    if (error) std::rethrow_exception(error);
    return ok && !failed;
}
