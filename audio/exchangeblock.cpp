// The shared exchange block: finding or making it in the run directory, and the waits on its
// state words (futex waits with a time limit, shared between processes).
#include "audio/exchangeblock.h"

#include "platform/futex.h"
#include "platform/shared_arena_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <unistd.h>

namespace {

// The arena holds the block and the allocator's own bookkeeping.
constexpr size_t ARENA_BYTES = 64 * 1024;

bool BlockIsSound(platform::ArenaFile& arena, std::string* why) {
    auto* b = static_cast<ZozuvExchangeBlock*>(arena.Root());
    if (!b || !arena.HoldsBlock(b, sizeof(ZozuvExchangeBlock))) {
        *why = "the arena holds no exchange block";
        return false;
    }
    const uint32_t rq = b->requestState.load(), rp = b->replyState.load();
    if ((rq != ZOZUV_SLOT_FREE && rq != ZOZUV_SLOT_POSTED) ||
        (rp != ZOZUV_SLOT_FREE && rp != ZOZUV_SLOT_POSTED)) {
        *why = "its state words hold " + std::to_string(rq) + " and " + std::to_string(rp) +
               ", not 1 or 2";
        return false;
    }
    return true;
}

} // namespace

ZozuvBlockHold::ZozuvBlockHold() : arena_(new platform::ArenaFile) {}

ZozuvBlockHold::~ZozuvBlockHold() {
    Detach();
    delete arena_;
}

std::string ZozuvBlockHold::Path(std::string* why) {
    const std::string dir = platform::PrivateRunDirectory(why);
    return dir.empty() ? dir : dir + "/audioserver.exchange";
}

int ZozuvBlockHold::Attach(std::string* why) {
    Detach();
    const std::string path = Path(why);
    if (path.empty()) return -1;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string reason;
        switch (arena_->Open(path, &reason)) {
        case platform::ArenaFile::OpenResult::Opened:
            if (!BlockIsSound(*arena_, &reason)) {
                if (arena_->IsAbandoned()) { // left by sides long gone: start afresh
                    arena_->Discard();
                    continue;
                }
                arena_->Close();
                *why = path + ": " + reason;
                return -1;
            }
            block_ = static_cast<ZozuvExchangeBlock*>(arena_->Root());
            if (block_->busy.load() != 0) { // the maker is still setting it up
                block_ = nullptr;
                arena_->Close();
                continue;
            }
            if (arena_->IsAbandoned()) {
                // Left by sides that are gone: a request or reply they posted belongs to
                // nobody now, and must not answer the next client's request.
                block_->requestState.store(ZOZUV_SLOT_FREE);
                block_->replyState.store(ZOZUV_SLOT_FREE);
                block_->server.store(0);
                block_->sleepers.store(0);
            }
            return 0;
        case platform::ArenaFile::OpenResult::Corrupt:
            if (arena_->IsAbandoned()) {
                arena_->Discard();
                continue;
            }
            arena_->Close();
            *why = path + ": " + reason;
            return -1;
        case platform::ArenaFile::OpenResult::Failed:
            *why = path + ": " + reason;
            return -1;
        case platform::ArenaFile::OpenResult::Missing:
            break;
        }
        if (!arena_->CreateUnpublished(path, ARENA_BYTES, &reason)) {
            *why = path + ": " + reason;
            return -1;
        }
        void* memory = arena_->Malloc(sizeof(ZozuvExchangeBlock));
        if (!memory) {
            arena_->Close();
            *why = path + ": no room for the exchange block in the arena";
            return -1;
        }
        auto* b = new (memory) ZozuvExchangeBlock;
        std::memset(static_cast<void*>(b), 0, sizeof *b);
        b->maker = uint32_t(getpid());
        b->requestState.store(ZOZUV_SLOT_FREE);
        b->replyState.store(ZOZUV_SLOT_FREE);
        arena_->SetRoot(b);
        const int published = arena_->Publish(&reason);
        if (published == 1) {
            block_ = b;
            return 0;
        }
        if (published < 0) {
            *why = path + ": " + reason;
            return -1;
        }
        // Another side published first: take theirs on the next round.
    }
    *why = path + ": cannot obtain the exchange block after 20 attempts";
    return -1;
}

void ZozuvBlockHold::Detach() {
    if (!arena_->IsMapped()) return;
    block_ = nullptr;
    if (arena_->TryHoldAlone())
        arena_->Discard(); // the last side that used it: nothing is left behind
    else
        arena_->Close();
}

namespace {

long FutexShared(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* limit) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, limit, nullptr, 0);
}

} // namespace

bool ZozuvWaitWord(std::atomic<uint32_t>* sleepers, std::atomic<uint32_t>* word, uint32_t want,
                   int timeoutMs, bool (*alive)(void*), void* context) {
    // A short spin first: the other side usually answers within microseconds.
    for (int i = 0; i < 2000; ++i) {
        if (word->load(std::memory_order_acquire) == want) return true;
        CpuRelax();
    }
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const uint32_t seen = word->load(std::memory_order_acquire);
        if (seen == want) return true;
        const auto now = Clock::now();
        if (now >= end) return false;
        if (alive && !alive(context)) return word->load(std::memory_order_acquire) == want;
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - now);
        if (left > std::chrono::milliseconds(20)) left = std::chrono::milliseconds(20);
        const timespec limit = {time_t(left.count() / 1000000000), long(left.count() % 1000000000)};
        // Counted before the sleep: a post that stores first sees the count and wakes; one
        // that stores later changes the word, and the wait returns at once.
        sleepers->fetch_add(1, std::memory_order_seq_cst);
        FutexShared(word, FUTEX_WAIT, seen, &limit);
        sleepers->fetch_sub(1, std::memory_order_seq_cst);
    }
}

void ZozuvPostWord(std::atomic<uint32_t>* sleepers, std::atomic<uint32_t>* word, uint32_t value) {
    word->store(value, std::memory_order_seq_cst);
    if (sleepers->load(std::memory_order_seq_cst) != 0)
        FutexShared(word, FUTEX_WAKE, INT_MAX, nullptr);
}
