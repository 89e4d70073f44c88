// The serial lines of the recorder families and the controller record's allocation (see
// ddrcontrol.h). A line is opened blocking with a read that returns after one byte, and waited
// on with poll for the controller's time-out, so a recorder that never answers cannot hang the
// program; each line remembers its port so that errors can name it.
#include "video/ddrcontrol.h"

#include "base/error.h"
#include "platform/serial.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

DdrController DdrEmptyController = [] {
    DdrController c{};
    c.handle = -1;
    c.standard = -1;
    c.vlanNode = -1;
    return c;
}();

DdrController* DdrNewController(const DdrController& templ, const char* name, int handle,
                                int standard) {
    auto* c = static_cast<DdrController*>(std::malloc(sizeof(DdrController)));
    if (!c) ErrorUnixCode(0, ENOMEM, "%s", "disk recorder controller");
    *c = templ;
    const char* n = name ? name : "";
    c->name = static_cast<char*>(std::malloc(std::strlen(n) + 1));
    if (c->name) std::strcpy(c->name, n);
    c->handle = handle;
    c->standard = standard;
    c->vlanNode = -1;
    return c;
}

void DdrFreeController(DdrController* c) {
    if (!c || c == &DdrEmptyController) return;
    std::free(c->name);
    std::free(c);
}

namespace {

struct Line {
    platform::SerialLine line;
    std::string port;
};
std::map<int, std::unique_ptr<Line>>& Lines() {
    static std::map<int, std::unique_ptr<Line>> lines;
    return lines;
}

} // namespace

int DdrSerialOpen(const char* port, const DdrSerialSettings& settings) {
    auto l = std::make_unique<Line>();
    l->port = port ? port : "";
    platform::SerialSettings s;
    s.baud = settings.baud;
    s.timeoutTenths = 0; // poll does the waiting
    s.parity = settings.parity == 1   ? platform::SerialParity::Even
               : settings.parity == 2 ? platform::SerialParity::Odd
                                      : platform::SerialParity::Off;
    s.stopBits = settings.stopBits;
    s.receiver = true;
    s.ignoreModem = true;
    s.nonBlocking = true;
    if (l->line.Open(l->port.c_str(), s) != 0) ErrorUnix("%s", l->port.c_str());
    const int fd = l->line.fd();
    Lines()[fd] = std::move(l);
    return fd;
}

void DdrSerialClose(int fd) {
    if (fd < 0) return;
    auto it = Lines().find(fd);
    if (it == Lines().end()) return;
    Lines().erase(it); // the line's destructor puts its settings back and closes it
}

int DdrSerialWrite(int fd, const void* data, size_t n) {
    auto it = Lines().find(fd);
    if (it == Lines().end()) {
        errno = EBADF;
        return -1;
    }
    const char* p = static_cast<const char*>(data);
    while (n) {
        const long w = it->second->line.Write(p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd q{fd, POLLOUT, 0};
                if (poll(&q, 1, 1000) <= 0) return -1;
                continue;
            }
            return -1;
        }
        p += w;
        n -= size_t(w);
    }
    return 0;
}

long DdrSerialRead(int fd, void* buffer, size_t n, int timeoutMs) {
    auto it = Lines().find(fd);
    if (it == Lines().end()) {
        errno = EBADF;
        return -1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const long r = it->second->line.Read(buffer, n);
        if (r > 0) return r;
        // A non-blocking read with nothing waiting is not an end of the line.
        if (r < 0 && errno != EAGAIN && errno != EINTR) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return 0;
        pollfd q{fd, POLLIN, 0};
        const int p = poll(&q, 1, int(left));
        if (p < 0 && errno != EINTR) return -1;
        // A pseudo-terminal whose other side closed reports a hang-up.
        if (p > 0 && (q.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(q.revents & POLLIN)) {
            errno = EIO;
            return -1;
        }
    }
}

long DdrSerialReadFull(int fd, void* buffer, size_t n, int timeoutMs) {
    size_t got = 0;
    while (got < n) {
        const long r = DdrSerialRead(fd, static_cast<char*>(buffer) + got, n - got, timeoutMs);
        if (r <= 0) break;
        got += size_t(r);
    }
    return long(got);
}

const char* DdrPortOfHandle(int fd) {
    auto it = Lines().find(fd);
    return it == Lines().end() ? "" : it->second->port.c_str();
}
