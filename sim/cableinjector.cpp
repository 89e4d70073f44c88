// The fault injector on a video cable (see cableinjector.h).
#include "sim/cableinjector.h"

#include <vector>

namespace sim {

bool CableInjector::Start(const std::string& from, const std::string& to, int width, int height,
                          std::string* why) {
    if (!in_.Open(from, width, height, why) || !out_.Open(to, width, height, why)) return false;
    stop_ = false;
    // Held from the start: a sender on a stepped clock waits for each frame to be taken, so
    // none is lost on the way.
    in_.HoldFrom(0);
    thread_ = std::thread([this] { Relay(); });
    return true;
}

void CableInjector::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    in_.Close();
    out_.Close();
}

void CableInjector::Relay() {
    std::vector<unsigned char> frame(in_.FrameBytes()), sent(in_.FrameBytes());
    int sentCode = -1;
    bool sentAny = false;
    uint64_t next = 0;
    while (!stop_) {
        if (!in_.WaitForStamp(next, 0.01)) continue;
        uint64_t last = 0;
        if (!in_.LastStamp(&last)) continue;
        // Frames older than the ring holds are gone: the relay goes on from the oldest left.
        if (last >= next + platform::VideoCable::kSlots)
            next = last + 1 - platform::VideoCable::kSlots;
        for (; next <= last && !stop_; ++next) {
            int code = -1;
            const bool came = in_.Receive(next, frame.data(), &code);
            in_.Took(next);
            if (!came) continue;
            int from = stallAt_.load();
            if (code >= 0 && code == from && stallAt_.compare_exchange_strong(from, -1))
                stall_ = stallFor_.load();
            int left = stall_.load();
            if (left > 0 && stall_.compare_exchange_strong(left, left - 1)) {
                ++withheld_;
                continue;
            }
            int at = doubleAt_.load();
            if (sentAny && code >= 0 && code == at && doubleAt_.compare_exchange_strong(at, -1)) {
                ++doubled_;
                out_.Send(next, sent.data(), sentCode);
                continue;
            }
            out_.Send(next, frame.data(), code);
            sent.swap(frame);
            sentCode = code;
            sentAny = true;
        }
    }
}

} // namespace sim
