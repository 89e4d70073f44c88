// The soak's fault injectors: what each kind makes of a reply, and the TCP and pty proxies
// passing a peer's replies untouched until armed and then spoiling the next one.
#include "testsupport/soak/injector.h"

#include "testsupport/peerprocess.h"
#include "testsupport/testsupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;

TEST(SoakInjector, EachKindSpoilsAReplyItsOwnWay) {
    const std::string reply = "\x81\x04\x12\x34\x56\x78\x51";
    struct Case {
        FaultKind kind;
        bool stream;
        bool sameBytes, shorter, close;
        bool held, late, lost;
    } cases[] = {
        {FaultKind::Garbage, true, false, false, false, false, false, false},
        {FaultKind::Checksum, false, false, false, false, false, false, false},
        {FaultKind::Late, true, true, false, false, false, true, false},
        {FaultKind::Cut, true, false, true, true, false, false, false},
        {FaultKind::Cut, false, false, true, false, false, false, false},
        {FaultKind::Stall, false, true, false, false, true, false, false},
        {FaultKind::Drop, true, false, true, true, false, false, false},
        {FaultKind::Drop, false, false, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FaultKindName(c.kind)) +
                     (c.stream ? " on a stream" : " on a line"));
        Random random(7);
        const ShapedReply s = ShapeReply(c.kind, reply, c.stream, random);
        EXPECT_EQ(s.bytes == reply, c.sameBytes);
        EXPECT_EQ(s.bytes.size() < reply.size(), c.shorter);
        EXPECT_EQ(s.close, c.close);
        EXPECT_EQ(s.heldMs > 0, c.held);
        EXPECT_EQ(s.holdMs > 0, c.late);
        EXPECT_EQ(s.lostMs > 0, c.lost);
        FaultKind back;
        ASSERT_TRUE(ParseFaultKind(FaultKindName(c.kind), &back));
        EXPECT_EQ(back, c.kind);
    }
    // A bad checksum is one bit of the last byte; garbage differs even from a one-byte reply.
    Random random(3);
    const std::string flipped = ShapeReply(FaultKind::Checksum, reply, false, random).bytes;
    EXPECT_EQ(flipped.substr(0, reply.size() - 1), reply.substr(0, reply.size() - 1));
    EXPECT_EQ(__builtin_popcount(unsigned(uint8_t(flipped.back() ^ reply.back()))), 1);
    for (unsigned long long seed = 1; seed < 300; ++seed) {
        Random r(seed);
        EXPECT_NE(ShapeReply(FaultKind::Garbage, "x", true, r).bytes, "x");
    }
    FaultKind none;
    EXPECT_FALSE(ParseFaultKind("noise", &none));
}

// A peer on a loopback port that answers every request with "reply:" and the request.
class EchoPeer {
public:
    EchoPeer() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 4);
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                pollfd p = {listen_, POLLIN, 0};
                if (stop_) return;
                if (poll(&p, 1, 20) <= 0) continue;
                const int c = accept(listen_, nullptr, nullptr);
                if (c < 0) continue;
                char b[256];
                for (;;) {
                    pollfd q = {c, POLLIN, 0};
                    if (stop_) break;
                    if (poll(&q, 1, 20) <= 0) continue;
                    const ssize_t n = read(c, b, sizeof b);
                    if (n <= 0) break;
                    const std::string r = "reply:" + std::string(b, size_t(n));
                    (void)!write(c, r.data(), r.size());
                }
                close(c);
            }
        });
    }
    ~EchoPeer() {
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    int port() const { return port_; }

private:
    int listen_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What comes back within the time given after the request, and whether the link was closed.
struct Answer {
    std::string bytes;
    bool closed = false;
    double seconds = 0; // until the first byte
};
Answer Ask(int fd, const std::string& request, int ms = 400) {
    Answer a;
    const auto began = Clock::now();
    if (write(fd, request.data(), request.size()) != ssize_t(request.size())) a.closed = true;
    const auto until = began + std::chrono::milliseconds(ms);
    while (!a.closed && Clock::now() < until) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char b[256];
        const ssize_t n = read(fd, b, sizeof b);
        if (n <= 0) {
            a.closed = true;
            break;
        }
        if (a.bytes.empty())
            a.seconds = std::chrono::duration<double>(Clock::now() - began).count();
        a.bytes.append(b, size_t(n));
        if (a.bytes.size() >= 6 + request.size()) break;
    }
    return a;
}

TEST(SoakInjector, ATcpProxyPassesRepliesUntilArmedAndThenSpoilsTheNextOne) {
    EchoPeer peer;
    auto proxy = Injector::Tcp("recorder", peer.port());
    ASSERT_TRUE(proxy);
    int fd = Connect(proxy->Port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Ask(fd, "one").bytes, "reply:one");
    EXPECT_EQ(Ask(fd, "two").bytes, "reply:two");

    proxy->Arm(FaultKind::Garbage, 5);
    const Answer garbage = Ask(fd, "three");
    EXPECT_EQ(garbage.bytes.size(), std::string("reply:three").size());
    EXPECT_NE(garbage.bytes, "reply:three");
    EXPECT_EQ(Ask(fd, "four").bytes, "reply:four"); // one reply only
    EXPECT_FALSE(proxy->Armed());

    proxy->Arm(FaultKind::Late, 11);
    const Answer late = Ask(fd, "five", 2500);
    EXPECT_EQ(late.bytes, "reply:five");
    EXPECT_GE(late.seconds, 0.29);

    proxy->Arm(FaultKind::Cut, 5);
    const Answer cut = Ask(fd, "sixsix", 1000);
    EXPECT_EQ(cut.bytes, std::string("reply:sixsix").substr(0, 6));
    EXPECT_TRUE(cut.closed);
    close(fd);

    // A new connection after the cut; a drop closes it without a byte.
    fd = Connect(proxy->Port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Ask(fd, "seven").bytes, "reply:seven");
    // A bad checksum: the reply whole but for one bit of its last byte.
    proxy->Arm(FaultKind::Checksum, 5);
    const Answer flipped = Ask(fd, "nine");
    ASSERT_EQ(flipped.bytes.size(), std::string("reply:nine").size());
    EXPECT_EQ(flipped.bytes.substr(0, 9), "reply:nin");
    EXPECT_NE(flipped.bytes.back(), 'e');
    // A stall: nothing for seconds, then the reply and what followed it, in order.
    proxy->Arm(FaultKind::Stall, 11); // held some 2.3 s
    const Answer stalled = Ask(fd, "ten", 8000);
    EXPECT_EQ(stalled.bytes, "reply:ten");
    EXPECT_GE(stalled.seconds, 1.9);
    EXPECT_FALSE(stalled.closed);
    EXPECT_EQ(Ask(fd, "eleven").bytes, "reply:eleven");
    proxy->Arm(FaultKind::Drop, 5);
    const Answer dropped = Ask(fd, "eight", 1000);
    EXPECT_EQ(dropped.bytes, "");
    EXPECT_TRUE(dropped.closed);
    close(fd);

    const auto injected = proxy->Injected();
    const char* const kinds[] = {"garbage", "late", "cut", "checksum", "stall", "drop"};
    ASSERT_EQ(injected.size(), std::size(kinds));
    for (size_t i = 0; i < injected.size(); ++i)
        EXPECT_EQ(injected[i].rfind(kinds[i], 0), 0u) << injected[i];
    EXPECT_EQ(proxy->Connections(), 2);
}

TEST(SoakInjector, APtyProxyStallsAndDropsTheLineButNeverClosesIt) {
    // The peer's line: a pseudo-terminal whose master plays the deck.
    const int deck = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(deck, 0);
    ASSERT_EQ(grantpt(deck), 0);
    ASSERT_EQ(unlockpt(deck), 0);
    char tmpl[] = "/tmp/soak-injector-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl, deckLink = dir + "/deck", link = dir + "/line";
    ASSERT_EQ(symlink(ptsname(deck), deckLink.c_str()), 0);
    {
        auto proxy = Injector::Pty("deck", deckLink, link, B38400, true);
        ASSERT_TRUE(proxy);
        // The deck's side of the line is set as a deck wants it.
        const int deckSlave = open(deckLink.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(deckSlave, &t);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
        EXPECT_TRUE(t.c_cflag & PARODD);
        close(deckSlave);

        const int program = open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(program, 0);
        tcgetattr(program, &t);
        cfmakeraw(&t);
        tcsetattr(program, TCSANOW, &t);
        // The deck answers what reaches it; what it says reaches the program.
        const auto exchange = [&](const std::string& request, const std::string& reply, int ms) {
            EXPECT_EQ(write(program, request.data(), request.size()), ssize_t(request.size()));
            std::string heard;
            const auto until = Clock::now() + std::chrono::milliseconds(500);
            while (heard.size() < request.size() && Clock::now() < until) {
                pollfd p = {deck, POLLIN, 0};
                char b[64];
                if (poll(&p, 1, 10) > 0) {
                    const ssize_t n = read(deck, b, sizeof b);
                    if (n > 0) heard.append(b, size_t(n));
                }
            }
            if (heard == request) (void)!write(deck, reply.data(), reply.size());
            Answer a;
            const auto began = Clock::now();
            const auto end = began + std::chrono::milliseconds(ms);
            while (a.bytes.size() < reply.size() && Clock::now() < end) {
                pollfd p = {program, POLLIN, 0};
                char b[64];
                if (poll(&p, 1, 10) > 0) {
                    const ssize_t n = read(program, b, sizeof b);
                    if (n > 0) {
                        if (a.bytes.empty())
                            a.seconds = std::chrono::duration<double>(Clock::now() - began).count();
                        a.bytes.append(b, size_t(n));
                    }
                }
            }
            return a;
        };
        EXPECT_EQ(exchange("\x61\x0c\x03\x70", "\x74\x04\x01\x02\x03\x04\x82", 500).bytes,
                  "\x74\x04\x01\x02\x03\x04\x82");
        // Garbage: as many bytes, not the reply's; a late reply whole, after a while; a cut
        // one its first part only, the line staying open for the next.
        proxy->Arm(FaultKind::Garbage, 9);
        const std::string garbage =
            exchange("\x61\x0c\x03\x70", "\x74\x04\x01\x02\x03\x04\x82", 500).bytes;
        EXPECT_EQ(garbage.size(), 7u);
        EXPECT_NE(garbage, "\x74\x04\x01\x02\x03\x04\x82");
        proxy->Arm(FaultKind::Late, 9);
        const Answer late = exchange("\x20\x01\x21", "\x10\x01\x11", 2500);
        EXPECT_EQ(late.bytes, "\x10\x01\x11");
        EXPECT_GE(late.seconds, 0.29);
        proxy->Arm(FaultKind::Cut, 9);
        EXPECT_EQ(exchange("\x61\x0c\x03\x70", "\x74\x04\x01\x02\x03\x04\x82", 300).bytes,
                  "\x74\x04\x01");
        EXPECT_EQ(exchange("\x20\x01\x21", "\x10\x01\x11", 500).bytes, "\x10\x01\x11");
        proxy->Arm(FaultKind::Checksum, 9);
        const std::string spoiled =
            exchange("\x61\x0c\x03\x70", "\x74\x04\x01\x02\x03\x04\x82", 500).bytes;
        ASSERT_EQ(spoiled.size(), 7u);
        EXPECT_EQ(spoiled.substr(0, 6), "\x74\x04\x01\x02\x03\x04");
        EXPECT_NE(spoiled[6], '\x82');

        proxy->Arm(FaultKind::Stall, 9);
        const Answer stalled = exchange("\x20\x01\x21", "\x10\x01\x11", 8000);
        EXPECT_EQ(stalled.bytes, "\x10\x01\x11"); // held back, then passed on
        EXPECT_GE(stalled.seconds, 1.9);

        proxy->Arm(FaultKind::Drop, 9);
        EXPECT_EQ(exchange("\x20\x01\x21", "\x10\x01\x11", 300).bytes, "");
        // The line comes back by itself, the same line, within the few seconds a drop lasts.
        const auto dropped = Clock::now();
        std::string back;
        while (back.empty() && Clock::now() - dropped < std::chrono::seconds(6))
            back = exchange("\x20\x01\x21", "\x10\x01\x11", 200).bytes;
        EXPECT_EQ(back, "\x10\x01\x11");
        EXPECT_GE(Clock::now() - dropped, std::chrono::milliseconds(900));
        close(program);
        const char* const kinds[] = {"garbage", "late", "cut", "checksum", "stall", "drop"};
        const auto injected = proxy->Injected();
        ASSERT_EQ(injected.size(), std::size(kinds));
        for (size_t i = 0; i < injected.size(); ++i)
            EXPECT_EQ(injected[i].rfind(kinds[i], 0), 0u) << injected[i];
    }
    close(deck);
    std::filesystem::remove_all(dir);
}

// The faults the walk puts in through the peers' own switches rather than a proxy: the tape
// drive takes each kind's rule at the next command, the deck a stall of its output cable.
TEST(SoakInjector, TheTapeDriveAndTheDeckTakeTheWalksFaultsOfEveryKind) {
    const testsupport::TempDir dir;
    const std::string control = (dir / "tape.control").string();
    testsupport::PeerProcess tape({(testsupport::BinDir() / "sim-tapedrive").string(), "--link",
                                   (dir / "tape.link").string(), "--image",
                                   (dir / "tape.img").string(), "--trace",
                                   (dir / "tape.trace").string(), "--control", control});
    ASSERT_TRUE(tape.ready());
    std::set<std::string> rules;
    for (FaultKind kind : kFaultKinds) {
        rules.insert(TapeFaultRule(kind));
        for (const char* op : {"08", "0a", "00"}) // a read, a write, a test for ready
            EXPECT_TRUE(testsupport::PeerControlLine(control, std::string("fault ") + op +
                                                                  "@1:" + TapeFaultRule(kind)))
                << FaultKindName(kind);
    }
    EXPECT_EQ(rules.size(), std::size(kFaultKinds)); // each kind a fault of its own
    EXPECT_FALSE(testsupport::PeerControlLine(control, "fault 08@1:noise"));

    const std::string line = (dir / "deck.line").string();
    testsupport::PeerProcess deck(
        {(testsupport::BinDir() / "sim-deck").string(), "--link", line, "--standard", "pal"});
    ASSERT_TRUE(deck.ready());
    EXPECT_TRUE(testsupport::PeerControlLine(line + ".ctl", "stall 10"));
}

} // namespace
} // namespace soak
