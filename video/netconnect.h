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
TransferDriver* NewDriver(const char* kind, const char* name, int standard, void* priv);

} // namespace netdriver
