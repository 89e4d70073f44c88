// The probes' serial port (see rs422.h).
#include "calibration/rs422.h"

#include <cctype>
#include <cerrno>

// Runs a command-and-reply exchange over one serial line: open() sets it up, puts() sends a
// command and waits for it to leave, and gets() collects the answer. Failures return -1 and leave
// their reason in status_, which indexes this table, so the order of the texts must match the
// enum. The trace stream is optional, and each routine that writes to it tests for null first.
const char* const RS422::status_string[11] = {"No RS422 errors.",
                                              "Could not open RS422 serial port.",
                                              "Could not close RS422 serial port.",
                                              "Could not set RS422 port parameters.",
                                              "Error reading RS422 port.",
                                              "Error writing RS422 port.",
                                              "Timeout reading RS422 port.",
                                              "RS422 receive buffer overflow.",
                                              "RS422 transmit buffer overflow.",
                                              "RS422 invalid baud rate parameter.",
                                              "Unknown RS422 error code."};

const char* RS422::StatusText(int status) {
    return status_string[status < 0 || status > 9 ? 10 : status];
}

RS422::~RS422() {
    // fd_ is 0 before the first open and -1 after a close, so neither state leads to a second
    // close.
    if (fd_ > 0) close();
}

void RS422::Trace(const char* text) {
    if (!trace_) return;
    std::fputs(text, trace_);
    std::fflush(trace_);
}

int RS422::open(const char* path, unsigned int baud) {
    if (trace_) {
        std::fprintf(trace_, "RS422::open:  timeout_=%d ntimes_=%d\n", timeout_, ntimes_);
        std::fflush(trace_);
    }
    // The speed is tested before the line is touched, so a bad one cannot disturb the device.
    if (!platform::SerialLine::SpeedCode(baud)) {
        status_ = BadBaud;
        return -1;
    }
    bool settingsFailed = false;
    // timeout_ is handed to the line here, whereas gets() looks at ntimes_ on each call.
    if (line_.Open(path, baud, timeout_, &settingsFailed) != 0) {
        status_ = settingsFailed ? SettingsFailed : OpenFailed;
        return -1;
    }
    fd_ = line_.fd();
    status_ = Ok;
    return 0;
}

int RS422::close() {
    // Closed already: fail rather than reach a descriptor the system may have given again.
    const int r = line_.IsOpen() ? line_.Close() : -1;
    // Cleared before the result is examined, so isOpen() is false even after a failed close.
    fd_ = -1;
    if (r != 0) {
        status_ = CloseFailed;
        return -1;
    }
    status_ = Ok;
    return 0;
}

int RS422::Getc() {
    // Unsigned, so that a received 0xff returns 255 and is not mistaken for the -1 of a failure.
    unsigned char c;
    if (line_.Read(&c, 1) != 1) {
        status_ = ReadFailed;
        return -1;
    }
    status_ = Ok;
    return c;
}

// Unlike puts(), this neither traces the byte nor waits for it to be sent.
int RS422::Putc(char c) {
    if (line_.Write(&c, 1) != 1) {
        status_ = WriteFailed;
        return -1;
    }
    status_ = Ok;
    return 0;
}

int RS422::gets(int size, char* buffer) {
    Trace("RS422::Gets:  ");
    if (size <= 0) {
        status_ = ReadFailed;
        return -1;
    }
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    unsigned char c = 0;
    bool got = false;
    // A read that returns 0 is one silent period and is tried again; a negative one ends the wait
    // at once.
    for (int i = 0; i < ntimes_ && !got; ++i) {
        const long r = line_.Read(&c, 1);
        if (r < 0) {
            status_ = ReadFailed;
            return -1;
        }
        got = r == 1;
    }
    if (!got) {
        status_ = Timeout;
        return -1;
    }
    int n = 0;
    // c already holds an unstored byte on entry to each pass. With size 4, the reply ABC stores
    // three characters and the next read is silent, giving 3; with ABCDE the read after C brings
    // D, so got stays true and the overflow branch is taken.
    while (n < size - 1) {
        buffer[n++] = static_cast<char>(c);
        printHex(static_cast<char>(c));
        const long r = line_.Read(&c, 1);
        if (r < 0) {
            status_ = ReadFailed;
            return -1;
        }
        got = r == 1;
        if (!got) break;
    }
    Trace("\n\n");
    // Terminated before the overflow test, so the first size - 1 characters are readable even when
    // -1 is returned.
    buffer[n] = '\0';
    if (n == size - 1 && got) {
        line_.FlushInput();
        status_ = ReceiveOverflow;
        return -1;
    }
    status_ = Ok;
    return n;
}

int RS422::puts(int count, const char* data) {
    // A negative count is sent as 0, since the conversion to unsigned would turn it into a huge
    // length.
    const long r = line_.Write(data, count < 0 ? 0 : static_cast<unsigned long>(count));
    if (r < 0) {
        status_ = WriteFailed;
        return -1;
    }
    Trace("RS422::Puts:  ");
    for (long i = 0; i < r; ++i)
        printHex(data[i]);
    Trace("\n\n");
    // Waiting here means that a following gets() does not spend its first-byte time on the command
    // still going out.
    line_.Drain();
    status_ = Ok;
    return static_cast<int>(r);
}

void RS422::flush() {
    line_.Flush();
}

void RS422::printHex(const char c) {
    if (!trace_) return;
    // isprint() is undefined for negative values, which a plain char above 0x7f can have.
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isprint(u))
        std::fprintf(trace_, "<%02x=%c>", u, u);
    else
        std::fprintf(trace_, "<%02x>", u);
    std::fflush(trace_);
}
