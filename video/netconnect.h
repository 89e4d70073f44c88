// Helpers of the network drivers (see netconnect.cpp); not for other modules.
#pragma once

#include "video/netdrivers.h"

#include <cstddef>

namespace netdriver {

constexpr int kWidth = 720;
constexpr int kRowBytes = kWidth * 2;

// The port of a service; error 251 with its name when the machine has none.
int ServicePort(const char* service);
// Resolves host (error 252 with the name) and connects to port. A failed connect is an
// operating-system error: format (with who and the host) when given, else what failed.
int Connect(const char* host, int port, int receiveBuffer, const char* format, const char* who);
void Close(int* fd);
// Complete writes and reads; a short one is an operating-system error with the text what.
void Send(int fd, const void* data, size_t n, const char* what);
void SendText(int fd, const char* text, const char* what);
void ReadExactly(int fd, void* buffer, size_t n, const char* what);
ssize_t ReadSome(int fd, void* buffer, size_t n, const char* what);
int StandardHeight(int standard);
// Names the driver's host in the texts of a failed read or write on the frame path ("host:
// read"), and of the rcp drivers' refusals ("host: rsh", "host: rcp"), so the operator sees
// which recorder failed; made once as the driver opens, not on every frame.
void NameFramePath(TransferDriver* d);

// Every network driver's private record.
struct Private {
    int connection; // 0 when none
    int start;
    int width, height;
    int frameBytes;                   // width x height x 2
    char readText[96], writeText[96]; // "host: read", "host: write" (NameFramePath)
    char rshText[96], rcpText[96];    // "host: rsh", "host: rcp" (NameFramePath)
};
inline Private* Priv(TransferDriver* d) {
    return static_cast<Private*>(d->priv);
}
// A driver from its template: a fresh copy of the kind word, the device's name buffer as its
// host, a private record for the standard's frame.
TransferDriver* NewDriver(const TransferDriver& functions, const char* kind, const char* name,
                          int standard);

} // namespace netdriver
