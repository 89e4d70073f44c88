// The card bus's time limit: a card that stops answering (before its answer, half-way through
// it, or half-way through taking a frame) ends the request with ETIMEDOUT after the silence
// limit, breaks the link so that later requests fail at once, and a new opening starts afresh.
#include "platform/cardbus.h"

#include "platform/devclock.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How the card at the far end behaves once it has answered the opening.
enum class Card { Answers, Silent, HalfAnswer, TakesHalfAFrame };

// A card end of the bus on a scratch directory: answers the opening's hello, then each later
// request as its behaviour says. One connection at a time, served until the host goes.
class FarEnd {
public:
    explicit FarEnd(Card how) : how_(how) {
        setenv("ZINTH_CARDBUS_DIR", dir_.path().c_str(), 1);
        testsupport::WriteFile(dir_ / "vme0a32s.window", std::string(4096, '\0'));
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = (dir_ / "vme0a32s.sock").string();
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FarEnd() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
        unsetenv("ZINTH_CARDBUS_DIR");
    }
    void behave(Card how) { how_.store(how); }

private:
    static bool Read(int fd, void* p, size_t n) {
        char* c = static_cast<char*>(p);
        while (n > 0) {
            const ssize_t k = recv(fd, c, n, 0);
            if (k <= 0) return false;
            c += k, n -= size_t(k);
        }
        return true;
    }
    void Serve() {
        for (;;) {
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            CardBusRequest rq;
            std::vector<char> payload;
            bool hello = true;
            while (Read(fd, &rq, sizeof rq)) {
                const Card how = hello ? Card::Answers : how_.load();
                hello = false;
                payload.resize(rq.op == kCardBusPortRead ? 0 : rq.length);
                const size_t take =
                    how == Card::TakesHalfAFrame ? payload.size() / 2 : payload.size();
                if (take && !Read(fd, payload.data(), take)) break;
                if (how == Card::Answers) {
                    const CardBusAnswer a{0, 0x30000000u, 0, 0};
                    (void)!send(fd, &a, sizeof a, MSG_NOSIGNAL);
                    continue;
                }
                if (how == Card::HalfAnswer) {
                    const CardBusAnswer a{0, 0x30000000u, 0, 0};
                    (void)!send(fd, &a, sizeof a / 2, MSG_NOSIGNAL);
                }
                // Silent from here on: reads nothing more until the host hangs up.
                pollfd p{fd, POLLRDHUP, 0};
                poll(&p, 1, 5000);
                break;
            }
            close(fd);
        }
    }
    testsupport::TempDir dir_;
    std::atomic<Card> how_;
    int listener_ = -1;
    std::thread thread_;
};

TEST(CardBusTimeLimit, ASilentCardEndsTheRequestAndBreaksTheLink) {
    DevClockSetSpeed(1);
    CardBusSetSilenceTicks(10); // a tenth of a second
    const struct Row {
        Card how;
        size_t bytes; // a data-port write of this many bytes, or a register store when 0
    } rows[] = {
        {Card::Silent, 0},
        {Card::HalfAnswer, 0},
        {Card::Silent, 4 << 20},          // a frame larger than the socket holds
        {Card::TakesHalfAFrame, 4 << 20}, // stops reading half-way through it
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.how));
        FarEnd card(Card::Answers);
        const int fd = CardBusOpen("/dev/vme/vme0a32s");
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(CardBusStore8(fd, 0x22003, 0), 0) << "an answering card";
        EXPECT_FALSE(CardBusBroken(fd));
        card.behave(row.how);
        const std::vector<char> frame(row.bytes, 7);
        const auto start = std::chrono::steady_clock::now();
        errno = 0;
        const int r = row.bytes ? CardBusPortWrite(fd, 0x30100000u, frame.data(), frame.size(), 0)
                                : CardBusStore8(fd, 0x22003, 0);
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r, -1);
        EXPECT_EQ(errno, ETIMEDOUT);
        EXPECT_GE(waited, 0.095);
        EXPECT_LT(waited, 3.0);
        EXPECT_TRUE(CardBusBroken(fd));
        // Out of step for good: the next request fails at once, even once the card answers.
        card.behave(Card::Answers);
        const auto again = std::chrono::steady_clock::now();
        EXPECT_EQ(CardBusStore8(fd, 0x22003, 0), -1);
        EXPECT_EQ(errno, ETIMEDOUT);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(),
                  0.1);
        EXPECT_EQ(CardBusClose(fd), 0);
        // A new opening is a new link.
        const int reopened = CardBusOpen("/dev/vme/vme0a32s");
        ASSERT_GE(reopened, 0);
        EXPECT_EQ(CardBusStore8(reopened, 0x22003, 0), 0);
        EXPECT_EQ(CardBusClose(reopened), 0);
    }
    CardBusSetSilenceTicks(0);
    DevClockSetSpeed(1);
}

// A clock sped up for tests shortens the limit, but not below a second of real time.
TEST(CardBusTimeLimit, ASpedUpClockShortensTheLimitToAFloor) {
    const struct Row {
        double speed;
        long ticks;
        double least, most; // seconds
    } rows[] = {
        {10, 300, 0.95, 2.0},  // three seconds at ten times: the floor
        {10, 1500, 1.45, 3.0}, // fifteen seconds at ten times: one and a half
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticks);
        FarEnd card(Card::Answers);
        const int fd = CardBusOpen("/dev/vme/vme0a32s");
        ASSERT_GE(fd, 0);
        card.behave(Card::Silent);
        DevClockSetSpeed(row.speed);
        CardBusSetSilenceTicks(row.ticks);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CardBusStore8(fd, 0x22003, 0), -1);
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(waited, row.least);
        EXPECT_LT(waited, row.most);
        CardBusClose(fd);
    }
    CardBusSetSilenceTicks(0);
    DevClockSetSpeed(1);
}

} // namespace
