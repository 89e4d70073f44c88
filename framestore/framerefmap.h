// Frame reference counts of one partition, shared by every process attached to the volume.
// Each frame slot has one word in the shared arena: reference count × 2 + shield bit. A frame
// with no reference and no shield is free for the allocator; frames 0 to 9 are reserved and
// count as permanently referenced.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framestore/sharedarena.h"

namespace libio {

constexpr int NB_RESERVED_FRAMES = 10;

class FrameRefMapSA {
public:
    typedef void (*FrameFreedHandler)(int frame);

    // A new map of nbFrames words in the arena; null when the arena is full or when the
    // partition has no frame beyond the reserved ones (the caller reports the refusal).
    static FrameRefMapSA* initMap(int nbFrames, SharedArena* arena);

    FrameRefMapSA(std::atomic<int32_t>* words, int nbFrames, SharedArena* arena);
    ~FrameRefMapSA();
    // Returns the lock and the words to the arena; required before destruction.
    void freeArena(SharedArena* arena);

    static void installFrameFreedHandler(FrameFreedHandler handler);

    int getNbFreeFrames() const { return nbFreeFrames_.load(std::memory_order_relaxed); }
    int getNbAvailableFrames() const { return nbAvailableFrames_.load(std::memory_order_relaxed); }
    int getRefMapSize() const { return refMapSize_; }

    // Next-fit allocation of a free frame (one reference); -1 when none is free.
    int allocFreeFrame();
    int getRef(int frame) const;
    int incRef(int frame);
    int decRef(int frame);
    void incRef(const int* list, int count);
    void decRef(const int* list, int count);
    void shield(int frame);
    void shield(const int* list, int count);
    void unshieldAll();
    // Shields exactly the listed frames and no other, in one step under the lock: a frame
    // listed is never seen unshielded by another process, and a frame no longer listed becomes
    // free only if nothing references it. Frames outside the map or reserved are ignored.
    void replaceShields(const int* list, int count);
    // The raw word of a frame (count × 2 + shield), for listings.
    int getWord(int frame) const;

    // Whether an attaching process may rely on the map as it lies in the arena: its lock, its
    // size, its words (in the arena, none negative, the reserved ones as made) and counters.
    bool IsSound(const SharedArena& arena, const ProcessRegistry& registry, std::string* why) const;

    // The map lock, for callers that must hold it across several steps (and for tests).
    SpinLock& Lock() { return lock_; }

private:
    // Takes the map lock; when its previous holder died, recounts the counters from the words.
    void lock();
    void unlock() { lock_.Unlock(); }
    void recount();
    void checkRange(int frame);
    [[noreturn]] void badCount(int frame);
    int _allocFreeFrame();
    int _incRef(int frame, bool check);
    int _decRef(int frame);
    void _shield(int frame, bool check);
    std::atomic<int32_t>* words() const { return refMap_.get(); }

    SpinLock lock_;
    platform::OffsetPtr<std::atomic<int32_t>> refMap_;
    int32_t refMapSize_ = 0;
    std::atomic<int32_t> nbFreeFrames_{0};
    std::atomic<int32_t> nbAvailableFrames_{0};
    int32_t lastAllocated_ = -1;
};
static_assert(std::atomic<int32_t>::is_always_lock_free, "shared counters must be lock-free");

} // namespace libio
