// The record hand-over between a tape transfer's task and its helper thread.
#include "edit/taperelay.h"

bool TapeRelay::Acquire(int i) {
    std::unique_lock<std::mutex> l(lock_);
    // With 2 slots and emptied_ at 3, record 4 passes (4 - 3 < 2), but record 5 waits for
    // Release(3).
    changed_.wait(l, [&] { return stopped_ || i - emptied_ < slots_; });
    return !stopped_;
}

bool TapeRelay::Take(int i) {
    std::unique_lock<std::mutex> l(lock_);
    changed_.wait(l, [&] { return stopped_ || ended_ || i < filled_; });
    // Records published before End are still handed out; after Stop even a filled one is refused.
    return !stopped_ && i < filled_;
}

void TapeRelay::Publish(int i) {
    // Stores a count, not a tally, so records must be published in ascending order.
    Change([&] { filled_ = i + 1; });
}

void TapeRelay::Release(int i) {
    Change([&] { emptied_ = i + 1; });
}

void TapeRelay::End() {
    Change([&] { ended_ = true; });
}

void TapeRelay::Stop() {
    Change([&] { stopped_ = true; });
}
