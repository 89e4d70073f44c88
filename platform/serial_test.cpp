// The raw serial line on a pseudo-terminal: a line that a program which died left in its own
// settings opens again, with every setting the device asked for that the line can hold.
#include "platform/serial.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose master stays open for the test, its slave raw as a peer leaves it.
class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        name_ = ptsname(master_);
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t;
        if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return;
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    ~Pty() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return slave_ >= 0; }
    const char* name() const { return name_.c_str(); }
    termios settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

// Opens the line in a child that then dies by SIGKILL, as a program killed in the middle of its
// work does: its settings stay on the line. The child's exit status: 0 once it had the line.
int OpenAndDie(const char* path, const platform::SerialSettings& s) {
    const pid_t pid = fork();
    if (pid == 0) {
        platform::SerialLine line;
        if (line.Open(path, s) != 0) _exit(1);
        line.Write("\x05\x12\xc8\x00\x00", 5);
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 1;
}

TEST(SerialLine, OpensAgainTheLineAKilledProgramLeftInItsSettings) {
    using platform::SerialParity;
    struct Case {
        const char* what;
        SerialParity parity;
        int stopBits;
        bool receiver, nonBlocking;
    } cases[] = {
        {"even parity, two stop bits (the packet recorder)", SerialParity::Even, 2, true, true},
        {"odd parity (a deck)", SerialParity::Odd, 1, true, false},
        {"no parity", SerialParity::Off, 1, true, false},
        {"the receiver off (a key panel)", SerialParity::Off, 1, false, true},
    };
    for (const Case& c : cases) {
        Pty pty;
        ASSERT_TRUE(pty.ok());
        platform::SerialSettings s;
        s.baud = 9600;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        s.receiver = c.receiver;
        s.nonBlocking = c.nonBlocking;
        const termios raw = pty.settings();
        ASSERT_EQ(OpenAndDie(pty.name(), s), 0) << c.what;
        // Nothing put the first settings back.
        const termios left = pty.settings();
        EXPECT_NE(cfgetospeed(&raw), B9600) << c.what;
        EXPECT_EQ(cfgetospeed(&left), B9600) << c.what;

        platform::SerialLine line;
        bool settingsFailed = false;
        if (line.Open(pty.name(), s, &settingsFailed) != 0) {
            ADD_FAILURE() << c.what << ": " << std::strerror(errno)
                          << (settingsFailed ? " (settings)" : "");
            continue;
        }
        const termios t = pty.settings();
        EXPECT_EQ(cfgetospeed(&t), B9600) << c.what;
        EXPECT_EQ(cfgetispeed(&t), B9600) << c.what;
        EXPECT_EQ((t.c_cflag & CSIZE), tcflag_t(CS8)) << c.what;
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.stopBits == 2) << c.what;
        EXPECT_EQ(bool(t.c_cflag & PARODD), c.parity == SerialParity::Odd) << c.what;
        EXPECT_EQ(bool(t.c_iflag & IGNPAR), c.parity != SerialParity::Off) << c.what;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0)) << c.what;
        EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0)) << c.what;
        // Opened a second time in a row, as the next start after a clean one does.
        ASSERT_EQ(line.Close(), 0) << c.what;
        EXPECT_EQ(line.Open(pty.name(), s), 0) << c.what << ": " << std::strerror(errno);
    }
}

} // namespace
