// A raw serial line: a terminal device at a fixed speed, 8 data bits, no parity, one stop bit,
// receiver on, modem lines ignored, no canonical input, echo or signals, reads that return
// after the first byte or after a silence of a given number of tenths of a second. Opened
// without becoming the process's controlling terminal; the line's settings found at open are
// put back at close. Probes, monitors and deck controllers talk through it.
#pragma once

#include <termios.h>

namespace platform {

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine() { Close(); }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // The terminal speed code of a speed in bits per second (300 to 38400), or 0 when the speed
    // is not one of the eight standard ones.
    static speed_t SpeedCode(unsigned baud);

    // Opens path (a character device: a pseudo-terminal's slave will do) at speed and raw
    // settings, each read waiting at most timeoutTenths for a byte. 0, or -1 with errno: EINVAL
    // for a speed not in the table (nothing opened), ENOTTY when path is not a character
    // device or not a terminal; a failure after the device opened closes it again.
    // *settingsFailed tells a failure to read or set the line apart from one to open it.
    int Open(const char* path, unsigned baud, int timeoutTenths, bool* settingsFailed = nullptr);
    // Puts the settings found at open back and closes: 0, or -1 with errno. Closed either way.
    int Close();
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // One read of at most n bytes: the count, 0 after a silence of the read time, -1 with errno.
    long Read(void* buffer, unsigned long n);
    // One write: the count written or -1 with errno.
    long Write(const void* data, unsigned long n);
    // Waits until every byte written has gone out.
    int Drain();
    // Discards what was received and not read, and what was written and not sent.
    void Flush();
    // Discards what was received and not read.
    void FlushInput();

private:
    int fd_ = -1;
    termios saved_{};
    bool haveSaved_ = false;
};

} // namespace platform
