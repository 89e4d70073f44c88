// The packet recorder's reply parsing against replies written by hand on a pseudo-terminal:
// the position record among records of every length, a negative position, and the records
// that end the parse.
#include "base/error.h"
#include "base/testhome.h"
#include "video/ddrcontrol.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

class PacketReplies : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        A60Init(ptsname(master), 1.0f, 0, &c);
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override {
        if (c) {
            c->UnInit(c);
            DdrFreeController(c);
        }
        close(master);
    }
    // The location the controller reads from reply, answered to its request.
    int LocationFrom(const std::string& reply, int before = 1234) {
        std::thread answer([&] {
            unsigned char request[5];
            size_t got = 0;
            while (got < sizeof request) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0) return;
                const long n = read(master, request + got, sizeof request - got);
                if (n <= 0) return;
                got += size_t(n);
            }
            if (write(master, reply.data(), reply.size()) != long(reply.size())) return;
        });
        int where = before;
        c->LocationRequest(c, &where);
        answer.join();
        return where;
    }
    static std::string Bytes(std::initializer_list<int> b) {
        std::string s;
        for (int v : b)
            s += char(v);
        return s;
    }
    TestHome home;
    int master = -1;
    DdrController* c = nullptr;
};

TEST_F(PacketReplies, ThePositionIsTakenFromItsRecordAndHalved) {
    struct Case {
        const char* what;
        std::string reply;
        int location;
    } cases[] = {
        {"the position alone", Bytes({6, 0x08, 0x2A, 0, 0, 0x0D}), 21},
        {"minus one field", Bytes({6, 0x08, 0xFF, 0xFF, 0xFF, 0x0D}), 0},
        {"minus three fields", Bytes({6, 0x08, 0xFD, 0xFF, 0xFF, 0x0D}), -1},
        {"after a seven-byte record", Bytes({13, 0x5C, 1, 2, 3, 4, 5, 6, 0x08, 0x64, 0, 0, 0x0D}),
         50},
        {"after a four-byte 70 and a ten-byte 72",
         Bytes({20, 0x70, 0, 0, 0, 0x72, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x0A, 0, 0, 0x0D}), 5},
        // A 72 record of another kind ends the parse: the position after it is not read, the
        // one the case before reported (10 fields) stays.
        {"behind a record that ends the parse",
         Bytes({10, 0x72, 0x07, 0, 0, 0x08, 0x50, 0, 0, 0x0D}), 5},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const int where = LocationFrom(c.reply);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(where, c.location) << c.what;
    }
}

TEST_F(PacketReplies, AReplyLongerThanItsLengthIsCutAtIt) {
    testing::internal::CaptureStdout();
    const int where = LocationFrom(Bytes({6, 0x08, 0x14, 0, 0, 0x0D, 0x08, 0x50, 0, 0, 0x0D}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(where, 10);
    EXPECT_EQ(out.find("framing error"), std::string::npos);
    // The bytes beyond it were dropped: the next reply is read from its own length byte.
    EXPECT_EQ(LocationFrom(Bytes({6, 0x08, 0x1E, 0, 0, 0x0D})), 15);
}

} // namespace
