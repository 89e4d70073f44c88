// A load's proxies on a thread of their own (see proxyaside.h).
#include "video/proxyaside.h"

#include "base/error.h"
#include "frames/memory.h"
#include "ip/ipsplit.h"
#include "platform/futex.h"
#include "video/transfertrace.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kQuit = -1;
constexpr auto kSpin = std::chrono::microseconds(20);

// Off the framestore's block alignment, which sends a write to the disk directly; on a cache
// line.
constexpr size_t kOffCache = 64;

unsigned char* Allocate() {
    void* p = nullptr;
    if (posix_memalign(&p, 4096, ProxyBufferSize + kOffCache) != 0) ErrorUnix("%s", "malloc");
    // The slot's blocks past the proxy picture are written from here too.
    std::memset(p, 0, ProxyBufferSize + kOffCache);
    return static_cast<unsigned char*>(p);
}

void Raise(FrameWriteResult& r) {
    if (r.result == 0) return;
    const FrameWriteResult copy = r;
    r = {};
    WriteFrameCheck(copy);
}

void WaitWhile(std::atomic<uint32_t>& word, uint32_t value) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 1; word.load(std::memory_order_acquire) == value; ++i) {
        CpuRelax();
        if ((i & 63) == 0 && Clock::now() - start > kSpin) FutexWait(&word, value);
    }
}

void Done(std::atomic<uint32_t>& word, uint32_t n) {
    word.store(n, std::memory_order_release);
    FutexWake(&word);
}

} // namespace

ProxyAside::ProxyAside()
    : block_(Allocate()), buffer_(block_ + kOffCache), thread_([this] { Serve(); }) {}

ProxyAside::~ProxyAside() {
    WaitWhile(written_, posted_.load() - 1);
    Post(kQuit, nullptr);
    thread_.join();
    std::free(block_);
}

void ProxyAside::Write(int frame, void* rgb) {
    Written();
    Post(frame, rgb);
    WriteFrameOnly(frame, rgb);
    WaitWhile(made_, posted_.load() - 1);
    Raise(madeResult_);
}

void ProxyAside::Written() {
    WaitWhile(written_, posted_.load() - 1);
    Raise(writeResult_);
}

void ProxyAside::Post(int frame, void* rgb) {
    frame_ = frame;
    rgb_ = rgb;
    posted_.fetch_add(1, std::memory_order_release);
    FutexWake(&posted_);
}

void ProxyAside::Serve() {
    // The proxy is a small part of a frame's work: made on the pool, it would wake its threads
    // onto the processors the caller's other threads (a transfer's worker and helper, the
    // recorder) run on.
    IpSplitAlone(true);
    for (uint32_t seen = 0;;) {
        WaitWhile(posted_, seen);
        seen = posted_.load(std::memory_order_acquire);
        if (frame_ == kQuit) return;
        {
            const TransferStageTimer stage(kStageProxy, -1, kTransferHelperSide);
            madeResult_ = MakeProxyAside(rgb_, buffer_);
        }
        // The buffer is free once the proxy is made; a proxy not made is not written.
        const bool made = madeResult_.result == 0;
        Done(made_, seen);
        if (made) {
            const TransferStageTimer stage(kStageProxyWrite, -1, kTransferHelperSide);
            writeResult_ = WriteProxyAside(frame_, buffer_);
        }
        Done(written_, seen);
    }
}
