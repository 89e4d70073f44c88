// Results written into the framestore on a thread of their own (see sprelwriter.h).
#include "plugin/sprelwriter.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "base/error.h"
#include "frames/framesinit.h"
#include "frames/memory.h"

namespace {

// The proxy buffer as the program's own is made, locked when the pin limit leaves room (quietly
// not, else: a run does not stop for it).
uint8_t* ProxyBufferOfItsOwn(size_t bytes, bool* locked) {
    void* p = MemoryTryMallocIO(bytes);
    *locked = p != nullptr;
    if (!p) p = std::aligned_alloc(4096, bytes);
    if (!p) ErrorFatal(80);
    return static_cast<uint8_t*>(p);
}

size_t Rounded(size_t bytes) {
    constexpr size_t kPage = 4096;
    return (std::max<size_t>(bytes, 1) + kPage - 1) / kPage * kPage;
}

} // namespace

SprelWriter::SprelWriter() : proxyBytes_(Rounded(ProxyBufferSize)) {
    // The staging buffers are plain memory, as the copies the program wrote from before were,
    // so the framestore moves them the same way.
    for (Slot& s : slots_)
        s.bytes.assign(std::max<size_t>(FrameBufferSize, FrameByteSize), 0);
    proxy_ = ProxyBufferOfItsOwn(proxyBytes_, &proxyLocked_);
    thread_ = std::thread([this] { Run(); });
}

SprelWriter::~SprelWriter() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        changed_.notify_all();
    }
    thread_.join(); // the thread ends only once every write started has ended
    if (proxyLocked_)
        MemoryFreeIO(proxy_, proxyBytes_);
    else
        std::free(proxy_);
}

uint8_t* SprelWriter::Buffer() {
    return slots_[(oldest_ + queued_) % kSlots].bytes.data();
}

void SprelWriter::Start(int frame) {
    Slot& s = slots_[(oldest_ + queued_) % kSlots];
    queued_++;
    std::lock_guard<std::mutex> hold(lock_);
    s.frame = frame;
    s.done = false;
    started_++;
    changed_.notify_all();
}

int SprelWriter::Collect(bool wait) {
    if (queued_ == 0) return -1;
    Slot& s = slots_[oldest_];
    FrameWriteResult result;
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (!s.done && !wait) return -1;
        changed_.wait(hold, [&] { return s.done; });
        result = s.result;
        error = s.error;
    }
    oldest_ = (oldest_ + 1) % kSlots;
    queued_--;
    if (error) std::rethrow_exception(error);
    WriteFrameCheck(result);
    return s.frame;
}

void SprelWriter::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || written_ < started_; });
        if (written_ == started_) return;
        Slot& s = slots_[written_ % kSlots];
        hold.unlock();
        FrameWriteResult r;
        std::exception_ptr error;
        try {
            r = WriteFrameAside(s.frame, s.bytes.data(), proxy_);
        } catch (...) {
            error = std::current_exception(); // thrown again where the write is collected
        }
        hold.lock();
        s.result = r;
        s.error = error;
        s.done = true;
        written_++;
        changed_.notify_all();
    }
}
