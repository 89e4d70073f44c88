// The serial side of a simulated probe: a pseudo-terminal whose slave is linked at the path the
// program's configuration names, read byte by byte as a real probe reads its line, with a trace
// of every byte received and sent in the program's own form (<41=A>, <0d>). The probe keeps a
// descriptor of the slave open itself, so the program may open and close its port at will.
#pragma once

#include <cstdio>
#include <string>
#include <termios.h>

namespace sim {

class ProbeLine {
public:
    ProbeLine() = default;
    ~ProbeLine();
    // Makes the pseudo-terminal and links its slave at link (a link already there is replaced).
    bool Open(const std::string& link, const std::string& tracePath, std::string* why);
    // A simulator's start: SIGTERM and SIGINT end it (Stopping), the line is opened and "ready"
    // is printed once the link is in place. 0, or the program's exit status (2 without a link,
    // 1 when the line cannot be made), its reason on the error stream.
    int Start(const char* program, const std::string& link, const std::string& tracePath);
    // Waits up to timeoutMs for one byte from the program: 1, 0 on silence, -1 when the line
    // is gone.
    int ReadByte(unsigned char* c, int timeoutMs);
    // Sends bytes as one burst; false when the line failed or the simulator was asked to end
    // while the program was not reading.
    bool Send(const std::string& bytes);
    // Sends bytes one at a time, byteSeconds apart, as a line at that speed delivers them;
    // traced as one burst.
    bool SendPaced(const std::string& bytes, double byteSeconds);
    // Drops the line (both sides of the pseudo-terminal closed, the link gone), as a cable
    // pulled out; Reconnect makes a new one at the same link.
    void Hangup();
    bool Reconnect(std::string* why);
    // The line settings the program set (the pseudo-terminal's, read from the master side).
    termios Settings() const;
    // True when the program set the line raw, 8 data bits, no parity, at the given speed.
    bool RawAt(speed_t speed) const;
    // Trace lines: "recv " and "send " followed by the bytes.
    void TraceReceived(const std::string& bytes);
    void TraceSent(const std::string& bytes);

private:
    void TraceBytes(const char* what, const std::string& bytes);
    int master_ = -1, slave_ = -1;
    std::string link_;
    FILE* trace_ = nullptr;
};

// True once the simulator was asked to end.
bool Stopping();

// A control socket listening at path (a stale one there replaced): its descriptor, or -1.
int ListenControl(const std::string& path);

// "<41=A>" for a printable byte, "<0d>" otherwise.
std::string TraceForm(const std::string& bytes);

} // namespace sim
