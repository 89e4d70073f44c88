// What the network drivers share: the service and host look-ups with their numbered errors, the
// connect, complete reads and writes, and the driver records' allocation.
#include "video/netconnect.h"

#include "base/error.h"
#include "platform/netlink.h"
#include "video/transfer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char TransferRshAccount[] = "video";
const char TransferLoginAccount[] = "ddr";

// Gives fewer than n bytes only when the stream ends first, and -1 on an error even if some bytes
// had already come. The watch applies only when its buffer is this very start address; other reads
// take the plain path.
ssize_t readn(int fd, void* buffer, size_t n) {
    TransferReadProgress* watch = TransferReadWatch;
    if (!watch || watch->buffer != buffer) return platform::NetReadn(fd, buffer, n);
    // A frame the reading thread watches: told what has come whenever the socket is empty for
    // the moment (each read short of the frame's end took all there was), not once it is whole.
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = platform::NetReadSome(fd, p + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += size_t(r);
        // Not called for the read that completes the frame: with n 1000 and reads of 400 and 600,
        // the watcher hears 400 once, and the return value tells the rest.
        if (got < n) watch->arrived(watch, got);
    }
    return ssize_t(got);
}

ssize_t writen(int fd, const void* buffer, size_t n) {
    return platform::NetWriten(fd, buffer, n);
}

namespace netdriver {

int ServicePort(const char* service) {
    const int port = platform::NetServicePort(service);
    if (port < 0) Error(251, service);
    return port;
}

// With a format the message names who and host; without one it names the step left in failed,
// which starts as "connect".
int Connect(const char* host, int port, int receiveBuffer, const char* format, const char* who) {
    const in_addr address = EthernetResolveHost(host);
    const char* failed = "connect";
    const int fd = platform::NetConnect(address, port, receiveBuffer, &failed);
    if (fd < 0) {
        if (format) ErrorUnix(format, who, host);
        ErrorUnix("%s", failed);
    }
    return fd;
}

// Zero marks a closed socket, so a second call does nothing; descriptor 0 itself is never closed
// here.
void Close(int* fd) {
    if (*fd > 0) platform::NetClose(*fd);
    *fd = 0;
}

// A short write counts as a failure, just as -1 does.
void Send(int fd, const void* data, size_t n, const char* what) {
    if (writen(fd, data, n) != ssize_t(n)) ErrorUnix("%s", what);
}

void SendText(int fd, const char* text, const char* what) {
    Send(fd, text, std::strlen(text), what);
}

void ReadExactly(int fd, void* buffer, size_t n, const char* what) {
    const ssize_t got = readn(fd, buffer, n);
    // Must precede the length test, where -1 cast to size_t would pass for a wrong length. A
    // stream that ends early sets no errno, hence the explicit zero codes there.
    if (got < 0) ErrorUnix("%s", what);
    if (size_t(got) != n) ErrorUnixCode(0, 0, "%s", what);
}

ssize_t ReadSome(int fd, void* buffer, size_t n, const char* what) {
    const ssize_t got = platform::NetReadSome(fd, buffer, n);
    if (got < 0) ErrorUnix("%s", what);
    return got;
}

// Host "deck" gives "deck: read"; a null or empty host gives plain "read". The texts are copies,
// so they go stale when d->host changes.
void NameFramePath(TransferDriver* d) {
    Private* p = Priv(d);
    const bool named = d->host && *d->host;
    const char* host = named ? d->host : "";
    const char* colon = named ? ": " : "";
    std::snprintf(p->readText, sizeof p->readText, "%s%sread", host, colon);
    std::snprintf(p->writeText, sizeof p->writeText, "%s%swrite", host, colon);
    std::snprintf(p->rshText, sizeof p->rshText, "%s%srsh", host, colon);
    std::snprintf(p->rcpText, sizeof p->rcpText, "%s%srcp", host, colon);
}

// Every value other than 1 counts as 625 lines.
int StandardHeight(int standard) {
    return standard == 1 ? 486 : 576;
}

// kind is duplicated, but name is only pointed to and must outlive the driver.
TransferDriver* NewDriver(const TransferDriver& functions, const char* kind, const char* name,
                          int standard) {
    auto* p = static_cast<Private*>(std::calloc(1, sizeof(Private)));
    auto* d = static_cast<TransferDriver*>(std::malloc(sizeof(TransferDriver)));
    char* k = strdup(kind);
    if (!p || !d || !k) {
        // free takes null, so whichever allocations succeeded are released.
        std::free(p);
        std::free(d);
        std::free(k);
        ErrorUnix("%s", "malloc");
    }
    p->width = kWidth;
    p->height = StandardHeight(standard);
    p->frameBytes = p->width * p->height * 2;
    *d = functions;
    // These assignments must follow the copy of functions, which overwrites the whole record.
    d->kind = k;
    d->host = const_cast<char*>(name);
    d->standard = standard;
    d->priv = p;
    NameFramePath(d); // again as it opens, should the name change meanwhile
    return d;
}

} // namespace netdriver

in_addr EthernetResolveHost(const char* host) {
    in_addr address{};
    if (!platform::NetResolve(host, &address)) Error(252, host ? host : "");
    return address;
}

// Leaves host alone, since the record only borrows it.
void EthernetDriverFree(TransferDriver* driver) {
    if (!driver) return;
    std::free(driver->kind);
    std::free(driver->priv);
    std::free(driver);
}
