// The raw serial line (see serial.h).
#include "platform/serial.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

speed_t SerialLine::SpeedCode(unsigned baud) {
    switch (baud) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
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
    if (settingsFailed) *settingsFailed = false;
    Close();
    const speed_t speed = SpeedCode(baud);
    if (!speed) {
        errno = EINVAL;
        return -1;
    }
    // No O_NONBLOCK: a real port would then ignore the read time. O_NOCTTY: a line to a probe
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
    t.c_iflag = IGNBRK;
    t.c_oflag = 0;
    t.c_cflag = CS8 | CREAD | CLOCAL;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_lflag = 0;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = static_cast<cc_t>(timeoutTenths < 0     ? 0
                                      : timeoutTenths > 255 ? 255
                                                            : timeoutTenths);
    if (tcsetattr(fd, TCSAFLUSH, &t) != 0) {
        const int e = errno;
        ::close(fd);
        if (settingsFailed) *settingsFailed = true;
        errno = e;
        return -1;
    }
    fd_ = fd;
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
        if (r >= 0 || errno != EINTR) return r;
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
