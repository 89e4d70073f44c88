// Frame reference maps: next-fit allocation, reference counts and shields under the map lock.
#include "framestore/framerefmap.h"

#include <cstdio>
#include <new>
#include <vector>

#include "framestore/ioerror.h"

namespace libio {

namespace {
// Once a map is built, its frame words change only under the map lock, and the same step adjusts
// two running counters: the free count covers words equal to 0, the available count words equal to
// 0 or 1. The single-frame and list methods take the lock and hand over to underscore-prefixed
// helpers, which expect it to be held. initMap places both words and object in the shared arena,
// and freeArena has to run before the destructor. The words are the authority: when a lock holder
// has died, the next one to lock rebuilds the counters from them.
std::atomic<FrameRefMapSA::FrameFreedHandler> gFreedHandler{nullptr};
// Writers are serialized by the map lock, so the accesses need atomicity only, which lets the
// getters read a whole value without locking.
constexpr auto kRelaxed = std::memory_order_relaxed;
} // namespace

FrameRefMapSA* FrameRefMapSA::initMap(int nbFrames, SharedArena* arena) {
    IO_ASSERT(arena);
    if (nbFrames <= NB_RESERVED_FRAMES) return nullptr;
    void* words = arena->Malloc(sizeof(std::atomic<int32_t>) * size_t(nbFrames));
    void* obj = arena->Malloc(sizeof(FrameRefMapSA));
    if (!words || !obj) {
        // One of the two allocations may have succeeded, so both results go back and a failed call
        // keeps no arena space.
        arena->Free(words);
        arena->Free(obj);
        return nullptr;
    }
    return new (obj) FrameRefMapSA(static_cast<std::atomic<int32_t>*>(words), nbFrames, arena);
}

FrameRefMapSA::FrameRefMapSA(std::atomic<int32_t>* w, int nbFrames, SharedArena* arena)
    : lock_(arena), refMapSize_(nbFrames) {
    refMap_.set(w);
    // A reserved word is 3, one reference plus the shield. It is never 0, so the allocator's scan
    // passes over it without a special test.
    for (int i = 0; i < nbFrames; ++i)
        w[i].store(i < NB_RESERVED_FRAMES ? 3 : 0, kRelaxed);
    nbFreeFrames_ = nbFrames - NB_RESERVED_FRAMES;
    nbAvailableFrames_ = nbFrames - NB_RESERVED_FRAMES;
}

FrameRefMapSA::~FrameRefMapSA() {
    IO_ASSERT(!refMap_);
}

// Clearing refMap_ at the end is what satisfies the destructor's assertion.
void FrameRefMapSA::freeArena(SharedArena* arena) {
    lock_.FreeArena(arena);
    arena->Free(refMap_.get());
    refMap_.set(nullptr);
}

bool FrameRefMapSA::IsSound(const SharedArena& arena, const ProcessRegistry& registry,
                            std::string* why) const {
    // The object's own place is checked before any field is read, and the size is bounded before
    // it is used to measure and walk the words.
    if (!arena.HoldsBlock(this, sizeof *this)) {
        *why = "lies outside the arena";
        return false;
    }
    const int32_t size = refMapSize_;
    const std::atomic<int32_t>* w = refMap_.get();
    if (size <= NB_RESERVED_FRAMES || size > (1 << 28) ||
        !arena.HoldsBlock(w, sizeof(int32_t) * size_t(size))) {
        *why = "has its words outside the arena";
        return false;
    }
    const int32_t free = nbFreeFrames_.load(kRelaxed),
                  available = nbAvailableFrames_.load(kRelaxed);
    if (free < 0 || available < 0 || free > size || available > size || lastAllocated_ < -1 ||
        lastAllocated_ >= size) {
        *why = "has counts outside its size";
        return false;
    }
    for (int32_t i = 0; i < size; ++i) {
        const int32_t v = w[i].load(kRelaxed);
        if (v < 0 || (i < NB_RESERVED_FRAMES && v != 3)) {
            *why = "holds a bad count for frame " + std::to_string(i);
            return false;
        }
    }
    std::string lockWhy;
    if (!lock_.LooksSound(registry, &lockWhy)) {
        *why = "lock " + lockWhy;
        return false;
    }
    return true;
}

void FrameRefMapSA::installFrameFreedHandler(FrameFreedHandler handler) {
    gFreedHandler.store(handler);
}

void FrameRefMapSA::lock() {
    if (lock_.Lock()) {
        std::fprintf(stderr, "Libio : a process died holding a frame reference map; "
                             "recounting its free frames\n");
        recount();
    }
}

// Runs with the lock held. A word and its counters are written in separate steps, so a process
// that dies after storing 2 in a word but before lowering the counters leaves them one too high;
// counting the words again corrects that. An out-of-range lastAllocated_ goes back to -1, since
// the next scan starts from it.
void FrameRefMapSA::recount() {
    int free = 0, available = 0;
    std::atomic<int32_t>* w = words();
    for (int i = NB_RESERVED_FRAMES; i < refMapSize_; ++i) {
        int v = w[i].load(kRelaxed);
        free += v == 0;
        available += v == 0 || v == 1;
    }
    nbFreeFrames_ = free;
    nbAvailableFrames_ = available;
    if (lastAllocated_ < -1 || lastAllocated_ >= refMapSize_) lastAllocated_ = -1;
}

void FrameRefMapSA::checkRange(int frame) {
    if (frame < 0 || frame >= refMapSize_) {
        std::fprintf(stderr, "Frame number %d out of range 0-%d.\n", frame, refMapSize_ - 1);
        // The lock is shared between processes, so it is released before the assertion reports the
        // failure.
        unlock();
        IO_ASSERT(0 <= frame && frame < refMapSize_);
    }
}

void FrameRefMapSA::badCount(int frame) {
    std::fprintf(stderr, "Invalid reference count of 0 at refMap[%d].\n", frame);
    unlock();
    IoAssertFailed("refMap[frameNb] > 1", __FILE__, __LINE__);
}

int FrameRefMapSA::_allocFreeFrame() {
    if (nbFreeFrames_.load(kRelaxed) == 0) return -1;
    std::atomic<int32_t>* w = words();
    // The scan resumes after the last frame handed out and wraps around. In a new map of 12
    // frames, lastAllocated_ is -1, so it starts at 0, skips the reserved words and yields 10; the
    // next call yields 11, and a third finds no free frame.
    const int start = (lastAllocated_ + 1) % refMapSize_;
    int frame = start;
    do {
        if (w[frame].load(kRelaxed) == 0) {
            w[frame].store(2, kRelaxed);
            nbFreeFrames_.fetch_sub(1, kRelaxed);
            nbAvailableFrames_.fetch_sub(1, kRelaxed);
            lastAllocated_ = frame;
            return frame;
        }
        frame = (frame + 1) % refMapSize_;
    } while (frame != start);
    return -1;
}

int FrameRefMapSA::_incRef(int frame, bool check) {
    checkRange(frame);
    if (frame < NB_RESERVED_FRAMES) return 1;
    std::atomic<int32_t>* w = words();
    int v = w[frame].load(kRelaxed);
    // With check set, the frame must already have a reference. The list form passes false, so it
    // can also claim frames whose count is 0.
    if (check && v < 2) badCount(frame);
    // A word of 0 leaves both counters; a word of 1 was shielded and so already missing from the
    // free count.
    if (v == 0) {
        nbFreeFrames_.fetch_sub(1, kRelaxed);
        nbAvailableFrames_.fetch_sub(1, kRelaxed);
    } else if (v == 1) {
        nbAvailableFrames_.fetch_sub(1, kRelaxed);
    }
    v += 2;
    w[frame].store(v, kRelaxed);
    return v >> 1;
}

// Example: a word of 3 drops to 1, so the frame becomes available but not free, the handler is
// called and 0 is returned. A word of 4 drops to 2, touches no counter and returns 1.
int FrameRefMapSA::_decRef(int frame) {
    checkRange(frame);
    if (frame < NB_RESERVED_FRAMES) return 1;
    std::atomic<int32_t>* w = words();
    int v = w[frame].load(kRelaxed);
    if (v < 2) badCount(frame);
    v -= 2;
    w[frame].store(v, kRelaxed);
    if (v == 0) {
        nbFreeFrames_.fetch_add(1, kRelaxed);
        nbAvailableFrames_.fetch_add(1, kRelaxed);
    } else if (v == 1) {
        nbAvailableFrames_.fetch_add(1, kRelaxed);
    }
    if (v < 2) {
        // Called while the map lock is still held, and also for a frame that stays shielded.
        // Removing a shield does not call it.
        if (FrameFreedHandler h = gFreedHandler.load()) h(frame);
    }
    return v >> 1;
}

void FrameRefMapSA::_shield(int frame, bool check) {
    checkRange(frame);
    if (frame < NB_RESERVED_FRAMES) return;
    std::atomic<int32_t>* w = words();
    int v = w[frame].load(kRelaxed);
    if (check && v < 2) badCount(frame);
    // The available count stays as it is, because it includes both 0 and 1.
    if (v == 0) nbFreeFrames_.fetch_sub(1, kRelaxed);
    w[frame].store(v | 1, kRelaxed);
}

int FrameRefMapSA::allocFreeFrame() {
    lock();
    int frame = _allocFreeFrame();
    unlock();
    return frame;
}

// Reads without the lock, so another process may change the count before the caller uses it.
int FrameRefMapSA::getRef(int frame) const {
    IO_ASSERT(0 <= frame && frame < refMapSize_);
    if (frame < NB_RESERVED_FRAMES) return 1;
    return words()[frame].load(kRelaxed) >> 1;
}

int FrameRefMapSA::getWord(int frame) const {
    IO_ASSERT(0 <= frame && frame < refMapSize_);
    return words()[frame].load(kRelaxed);
}

int FrameRefMapSA::incRef(int frame) {
    lock();
    int n = _incRef(frame, true);
    unlock();
    return n;
}

int FrameRefMapSA::decRef(int frame) {
    lock();
    int n = _decRef(frame);
    unlock();
    return n;
}

void FrameRefMapSA::incRef(const int* list, int count) {
    lock();
    for (int i = 0; i < count; ++i)
        _incRef(list[i], false);
    unlock();
}

void FrameRefMapSA::decRef(const int* list, int count) {
    lock();
    for (int i = 0; i < count; ++i)
        _decRef(list[i]);
    unlock();
}

void FrameRefMapSA::shield(int frame) {
    lock();
    _shield(frame, true);
    unlock();
}

void FrameRefMapSA::shield(const int* list, int count) {
    lock();
    for (int i = 0; i < count; ++i)
        _shield(list[i], false);
    unlock();
}

void FrameRefMapSA::unshieldAll() {
    lock();
    std::atomic<int32_t>* w = words();
    for (int i = NB_RESERVED_FRAMES; i < refMapSize_; ++i) {
        int v = w[i].load(kRelaxed);
        // Only a word of exactly 1 becomes free here; a word of 3 becomes 2 and stays referenced.
        if (v == 1) nbFreeFrames_.fetch_add(1, kRelaxed);
        w[i].store(v & ~1, kRelaxed);
    }
    unlock();
}

void FrameRefMapSA::replaceShields(const int* list, int count) {
    // The wanted set is built before the lock is taken, so the lock is held for one pass only.
    std::vector<char> wanted(size_t(refMapSize_), 0);
    for (int i = 0; i < count; ++i)
        if (list[i] >= NB_RESERVED_FRAMES && list[i] < refMapSize_) wanted[size_t(list[i])] = 1;
    lock();
    std::atomic<int32_t>* w = words();
    for (int i = NB_RESERVED_FRAMES; i < refMapSize_; ++i) {
        const int v = w[i].load(kRelaxed);
        if (wanted[size_t(i)]) {
            // A frame that stays shielded is rewritten with the same bit and never passes through
            // 0, so the allocator cannot take it.
            if (v == 0) nbFreeFrames_.fetch_sub(1, kRelaxed);
            w[i].store(v | 1, kRelaxed);
        } else if (v & 1) {
            if (v == 1) nbFreeFrames_.fetch_add(1, kRelaxed);
            w[i].store(v & ~1, kRelaxed);
        }
    }
    unlock();
}

} // namespace libio
