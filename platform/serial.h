// A raw serial line: a terminal device at a fixed speed, 8 data bits, no canonical input, echo
// or signals, reads that return after the first byte or after a silence of a given number of
// tenths of a second. By default no parity, one stop bit, receiver on and modem lines ignored;
// a deck controller asks for odd parity, another device for two stop bits or non-blocking
// reads. Opened without becoming the process's controlling terminal (a hang-up on the line can
// never end the program); the line's settings found at open are put back at close. A
// pseudo-terminal holds no parity and no receiver switch: there those two are not asked for, so
// a line left as set by a program that died opens again. Probes,
// monitors and deck controllers talk through it. A USB RS-422 adapter is one more terminal
// device: the same path serves it, and the switch a port needed to become RS-422 has no
// counterpart here.
#pragma once

#include <termios.h>

namespace platform {

enum class SerialParity { Off, Even, Odd };

// What a device asks of its line.
struct SerialSettings {
    unsigned baud = 9600;
    int timeoutTenths = 10; // silence after which a read returns 0 (0: return at once)
    SerialParity parity = SerialParity::Off;
    int stopBits = 1;         // 1 or 2
    bool receiver = true;     // receiver on
    bool ignoreModem = true;  // modem control lines ignored
    bool nonBlocking = false; // a read with nothing waiting returns 0 at once
    // A read interrupted by a signal returns -1 with EINTR instead of reading on: a task that is
    // asked to stop while it waits for a reply gets out of its read.
    bool interruptible = false;
};

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine() { Close(); }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // The terminal speed code of a speed in bits per second (50 to 38400), or 0 when the speed
    // is not one of the standard ones.
    static speed_t SpeedCode(unsigned baud);

    // Opens path (a character device: a pseudo-terminal's slave will do) at speed and raw
    // settings, each read waiting at most timeoutTenths for a byte. 0, or -1 with errno: EINVAL
    // for a speed not in the table (nothing opened), ENOTTY when path is not a character
    // device or not a terminal; a failure after the device opened closes it again.
    // *settingsFailed tells a failure to read or set the line apart from one to open it.
    int Open(const char* path, unsigned baud, int timeoutTenths, bool* settingsFailed = nullptr);
    // The same with every setting given; EINVAL also for stop bits other than 1 or 2.
    int Open(const char* path, const SerialSettings& settings, bool* settingsFailed = nullptr);
    // Puts the settings found at open back and closes: 0, or -1 with errno. Closed either way.
    int Close();
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // One read of at most n bytes: the count, 0 after a silence of the read time (or at once,
    // non-blocking, when nothing waits), -1 with errno.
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
    bool nonBlocking_ = false, interruptible_ = false;
    termios saved_{};
    bool haveSaved_ = false;
};

} // namespace platform
