// A fault injector for a peer on a loopback TCP port: the program connects to the proxy, the
// proxy to the peer, and bytes pass both ways until a fault is armed. The peer's stream is cut
// into whole replies by the framer the test gives (the proxy knows no protocol); an armed
// fault shapes the next whole reply: one byte changed (a header's count, an acknowledgement),
// the reply cut short with the connection closed, or the reply and all after it held back.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

struct TcpFault {
    enum Kind { NONE, SET_BYTE, CUT, SILENCE } kind = NONE;
    // SET_BYTE: the byte's offset in the reply (negative: counted from its end); CUT: how many
    // of the reply's bytes go out before both connections close.
    long offset = 0;
    uint8_t value = 0; // SET_BYTE: the byte's new value
};

class TcpFaultProxy {
public:
    // The length of the first whole reply in data, 0 while more is needed.
    using Framer = std::function<size_t(const uint8_t* data, size_t size)>;
    TcpFaultProxy(int peerPort, Framer framer);
    ~TcpFaultProxy();
    TcpFaultProxy(const TcpFaultProxy&) = delete;
    TcpFaultProxy& operator=(const TcpFaultProxy&) = delete;

    bool ready() const { return port_ > 0; }
    int port() const { return port_; }
    // Shapes the next whole reply of the peer (one fault at a time; the last armed wins).
    void Arm(TcpFault fault);
    // Replies passed whole and unchanged, and whether the armed fault has been applied.
    long replies() const { return replies_.load(); }
    bool applied() const { return applied_.load(); }
    // Bytes the program sent after the fault was applied (a lost peer asked again).
    long bytesAfterFault() const { return afterFault_.load(); }

private:
    void Run();
    void Serve(int client);

    Framer framer_;
    int peerPort_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    TcpFault armed_;
    std::atomic<long> replies_{0}, afterFault_{0};
    std::atomic<bool> applied_{false}, stop_{false};
    std::thread thread_;
};

} // namespace testsupport
