// The record hand-over between a tape transfer's task and its helper thread.
#include "edit/taperelay.h"

bool TapeRelay::Acquire(int i) {
    std::unique_lock<std::mutex> l(lock_);
    changed_.wait(l, [&] { return stopped_ || i - emptied_ < slots_; });
    return !stopped_;
}

void TapeRelay::Publish(int i) {
    {
        std::lock_guard<std::mutex> l(lock_);
        filled_ = i + 1;
    }
    changed_.notify_all();
}

void TapeRelay::End() {
    {
        std::lock_guard<std::mutex> l(lock_);
        ended_ = true;
    }
    changed_.notify_all();
}

bool TapeRelay::Take(int i) {
    std::unique_lock<std::mutex> l(lock_);
    changed_.wait(l, [&] { return stopped_ || ended_ || i < filled_; });
    return !stopped_ && i < filled_;
}

void TapeRelay::Release(int i) {
    {
        std::lock_guard<std::mutex> l(lock_);
        emptied_ = i + 1;
    }
    changed_.notify_all();
}

void TapeRelay::Stop() {
    {
        std::lock_guard<std::mutex> l(lock_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool TapeRelay::Stopped() {
    std::lock_guard<std::mutex> l(lock_);
    return stopped_;
}
