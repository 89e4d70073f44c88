// The raw serial line (see serial.h).
#include "platform/serial.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// The slave side of a pseudo-terminal (the kernel's majors 136 to 143).
bool PseudoTerminal(const struct stat& st) {
    return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

} // namespace

speed_t SerialLine::SpeedCode(unsigned baud) {
    switch (baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    default:
        return 0;
    }
}

int SerialLine::Open(const char* path, unsigned baud, int timeoutTenths, bool* settingsFailed) {
    SerialSettings s;
    s.baud = baud;
    s.timeoutTenths = timeoutTenths;
    return Open(path, s, settingsFailed);
}

int SerialLine::Open(const char* path, const SerialSettings& settings, bool* settingsFailed) {
    if (settingsFailed) *settingsFailed = false;
    Close();
    const speed_t speed = SpeedCode(settings.baud);
    if (!speed || (settings.stopBits != 1 && settings.stopBits != 2)) {
        errno = EINVAL;
        return -1;
    }
    // Opened without O_NONBLOCK, which a real port would take as "ignore the read time"; a
    // non-blocking line gets it once the settings are in place. O_NOCTTY: a line to a device
    // must never become the program's controlling terminal.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    termios t;
    const bool chr = fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
    if (!chr || tcgetattr(fd, &t) != 0) {
        const int e = chr ? errno : ENOTTY;
        ::close(fd);
        if (settingsFailed) *settingsFailed = true;
        errno = e;
        return -1;
    }
    saved_ = t;
    // Parity errors are ignored rather than marked: a damaged byte shows as a wrong reply, which
    // the device's protocol already refuses.
    t.c_iflag = IGNBRK | (settings.parity != SerialParity::Off ? IGNPAR : 0);
    t.c_oflag = 0;
    // A pseudo-terminal carries no parity and keeps its receiver on: the kernel drops the
    // parity enable bit (keeping the odd one, which a peer may read) and sets the receiver's,
    // and the C library then reports the whole setting refused (EINVAL) whenever nothing else
    // changed, as on a line a killed program left with these very settings. On such a line
    // only what it can hold is asked for.
    const bool pty = PseudoTerminal(st);
    const bool parity = settings.parity != SerialParity::Off && !pty;
    t.c_cflag = CS8 | (settings.receiver || pty ? CREAD : 0) |
                (settings.ignoreModem ? CLOCAL : 0) | (settings.stopBits == 2 ? CSTOPB : 0) |
                (parity ? PARENB : 0) | (settings.parity == SerialParity::Odd ? PARODD : 0);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_lflag = 0;
    t.c_cc[VMIN] = 0;
    const int tenths = settings.timeoutTenths;
    t.c_cc[VTIME] = static_cast<cc_t>(tenths < 0 ? 0 : tenths > 255 ? 255 : tenths);
    if (tcsetattr(fd, TCSAFLUSH, &t) != 0) {
        const int e = errno;
        ::close(fd);
        if (settingsFailed) *settingsFailed = true;
        errno = e;
        return -1;
    }
    if (settings.nonBlocking && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        const int e = errno;
        tcsetattr(fd, TCSANOW, &saved_);
        ::close(fd);
        if (settingsFailed) *settingsFailed = true;
        errno = e;
        return -1;
    }
    fd_ = fd;
    nonBlocking_ = settings.nonBlocking;
    interruptible_ = settings.interruptible;
    haveSaved_ = true;
    return 0;
}

int SerialLine::Close() {
    if (fd_ < 0) return 0;
    if (haveSaved_) tcsetattr(fd_, TCSANOW, &saved_);
    haveSaved_ = false;
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0 ? 0 : -1;
}

long SerialLine::Read(void* buffer, unsigned long n) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        const long r = ::read(fd_, buffer, n);
        if (r >= 0) return r;
        if (nonBlocking_ && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        if (errno != EINTR || interruptible_) return r;
    }
}

long SerialLine::Write(const void* data, unsigned long n) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        const long r = ::write(fd_, data, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

int SerialLine::Drain() {
    return fd_ < 0 ? -1 : tcdrain(fd_);
}

void SerialLine::Flush() {
    if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

void SerialLine::FlushInput() {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

} // namespace platform
