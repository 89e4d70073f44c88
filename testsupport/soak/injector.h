// The soak's fault injectors: a proxy between the program and a simulated peer that passes the
// stream on untouched until it is armed, and then spoils the next reply the peer sends in one of
// the ways real equipment fails. A TCP proxy listens on a loopback port of its own and connects
// each connection it takes to the peer's port (the network recorder, the audio server); a pty
// proxy offers a pseudo-terminal of its own at a link path and holds the peer's line open behind
// it (the serial deck). A reply is what the peer sends in one burst: bytes that follow each other
// without a pause of a few milliseconds.
#pragma once

#include "testsupport/soak/record.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soak {

enum class FaultKind {
    Garbage,  // the reply replaced by as many random bytes
    Checksum, // one bit of the reply's last byte flipped (where a checksum sits)
    Late,     // the reply held back for a while and then passed on whole
    Cut,      // only the first part of the reply; a TCP connection is closed after it
    Stall,    // nothing more from the peer for some seconds, then everything held back
    Drop,     // the link gone: a TCP connection closed, a line that passes nothing for a while
};
constexpr FaultKind kFaultKinds[] = {FaultKind::Garbage, FaultKind::Checksum, FaultKind::Late,
                                     FaultKind::Cut,     FaultKind::Stall,    FaultKind::Drop};
const char* FaultKindName(FaultKind kind);
// False for a word that names no kind.
bool ParseFaultKind(const std::string& word, FaultKind* kind);

// What a fault makes of one reply: the bytes passed on (after holdMs), whether the connection
// is closed after them, and how long the link then passes nothing from the peer (held back,
// released at the end) or nothing at all either way (lost).
struct ShapedReply {
    std::string bytes;
    int holdMs = 0;
    bool close = false;
    int heldMs = 0; // the peer's later bytes held back this long (a stall)
    int lostMs = 0; // everything either way lost for this long (a line dropped)
};
// stream: the link can close a connection (TCP); a line (pty) cannot and goes quiet instead.
ShapedReply ShapeReply(FaultKind kind, const std::string& reply, bool stream, Random& random);

// The SCSI tape drive's faults come in through its own control socket rather than a proxy:
// the simulated drive's rule for the kind (after "OP@N:"), each in the drive's own words.
const char* TapeFaultRule(FaultKind kind);

class Injector {
public:
    // A proxy on a free loopback port for the peer's port; null when none could be opened.
    static std::unique_ptr<Injector> Tcp(const std::string& name, int peerPort);
    // A pseudo-terminal at link in front of the peer's line at peerLink, the peer's side set
    // to the line settings given (speed as a termios constant, odd parity when asked).
    static std::unique_ptr<Injector> Pty(const std::string& name, const std::string& peerLink,
                                         const std::string& link, unsigned speed, bool oddParity);
    ~Injector();
    Injector(const Injector&) = delete;
    Injector& operator=(const Injector&) = delete;

    const std::string& Name() const { return name_; }
    int Port() const { return port_; } // the TCP proxy's own port
    // The next reply spoiled as the kind says (an armed fault not used yet is replaced).
    void Arm(FaultKind kind, unsigned long long seed);
    bool Armed() const { return armed_.load() >= 0; }
    void Disarm() { armed_ = -1; }
    // The faults put into replies so far, each as "KIND" (its reply's length after it).
    std::vector<std::string> Injected() const;
    long Connections() const { return connections_.load(); }

private:
    struct Link;
    Injector() = default;
    void Loop();
    void Start();

    std::string name_;
    int port_ = -1, listen_ = -1, peerPort_ = -1;
    int wake_[2] = {-1, -1};
    bool stream_ = true;
    std::vector<std::unique_ptr<Link>> links_;
    std::atomic<int> armed_{-1};
    std::atomic<unsigned long long> seed_{1};
    std::atomic<long> connections_{0};
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<std::string> injected_;
    std::thread thread_;
};

} // namespace soak
