// The serial port of the colour probes: a raw line at a fixed speed (platform::SerialLine) with
// a byte trace, command strings written in one write and replies read as bursts: the first
// byte awaited for ntimes_ periods of timeout_ tenths of a second (5 s by default), the reply
// ended by the first silence of one period. Every open, write and read is logged to the trace
// stream its creator gives (bytes as <41=A>, <0d>); the stream stays the creator's.
#pragma once

#include "platform/serial.h"

#include <cstdio>

class RS422 {
public:
    // Statuses, indexes into status_string.
    enum {
        Ok = 0,
        OpenFailed = 1,
        CloseFailed = 2,
        SettingsFailed = 3,
        ReadFailed = 4,
        WriteFailed = 5,
        Timeout = 6,
        ReceiveOverflow = 7,
        TransmitOverflow = 8,
        BadBaud = 9,
        Unknown = 10
    };
    static const char* const status_string[11];
    // The text of a status, "Unknown RS422 error code." outside 0..9.
    static const char* StatusText(int status);

    explicit RS422(FILE* trace) : trace_(trace) {}
    ~RS422();
    RS422(const RS422&) = delete;
    RS422& operator=(const RS422&) = delete;

    // 0, or -1 with the status (9 for a speed not among 300..38400, nothing opened).
    int open(const char* path, unsigned int baud);
    // 0, or -1 with status 2; the port is closed either way.
    int close();
    bool isOpen() const { return fd_ > 0; }
    // One byte (0..255), or -1 with status 4 (a read time-out included).
    int Getc();
    int Putc(char c);
    // One reply burst into buffer (terminated): the characters stored, or -1 with status 4 (a
    // failed read, a size of 0 or less), 6 (no first byte in time) or 7 (the reply filled the
    // buffer while bytes still arrived; what was pending is discarded).
    int gets(int size, char* buffer);
    // One write of count bytes, then a wait until they are sent: the count, or -1 with status 5.
    int puts(int count, const char* data);
    void flush();
    void printHex(const char c);

    int status() const { return status_; }
    int fd() const { return fd_; }
    FILE* trace() const { return trace_; }

    int timeout_ = 1; // tenths of a second: one wait, and the silence that ends a reply
    int ntimes_ = 50; // periods awaited for a reply's first byte

private:
    void Trace(const char* text);

    platform::SerialLine line_;
    int fd_ = 0;
    FILE* trace_;
    int status_ = Ok;
};
