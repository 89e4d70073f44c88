// TCP connections to outside recorders on the network: the services and fixed ports they are
// reached on, name lookup, connects and reads that never wait forever, complete reads and
// writes, and a shutdown from another thread that makes a worker blocked in a socket call of
// its connection return.
//
// The port table: the services "shell" and "login" come from the system's services database,
// the fixed ports (2929, 5678) are themselves. ZINTH_NET_PORTS ("shell=41001,login=41002,
// 2929=41003") points any of them elsewhere (the simulated recorders on loopback ports); when
// it is set, a service it does not name is missing, as it is on a machine without it.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <string>

namespace platform {

// The port of a named TCP service, or -1 when the machine has no such service.
int NetServicePort(const char* service);
// The port a fixed port number is reached on (itself unless the table moves it).
int NetFixedPort(int port);
// Re-reads ZINTH_NET_PORTS (tests that change it).
void NetReloadPorts();

// The host's first IPv4 address; false when the name does not resolve.
bool NetResolve(const char* host, in_addr* address);

// Connects a new IPv4 stream socket to address:port within the connect time-out and gives it
// the read and write time-outs. receiveBuffer > 0 sets the socket's receive buffer first.
// The descriptor, or -1 with errno set (what failed is in *failed: "socket", "setsockopt",
// "connect").
int NetConnect(const in_addr& address, int port, int receiveBuffer, const char** failed);
// Closes a connection made by NetConnect.
void NetClose(int fd);

// Reads until n bytes have arrived or the peer closes: n, fewer at the end of the stream, or -1
// (errno; ETIMEDOUT when nothing came within the read time-out).
ssize_t NetReadn(int fd, void* buffer, size_t n);
// NetReadn and NetWriten over the pieces of a scattered buffer, in their order (the rows of a
// field): the bytes moved.
ssize_t NetReadvn(int fd, const iovec* parts, int count);
ssize_t NetWritevn(int fd, const iovec* parts, int count);
// Writes all n bytes: n, or the result (0 or -1) of the write that wrote nothing.
ssize_t NetWriten(int fd, const void* buffer, size_t n);
// One read of at most n bytes: what arrived, 0 at the end of the stream, -1 on failure or
// time-out.
ssize_t NetReadSome(int fd, void* buffer, size_t n);
// Reads a line up to and including its newline, at most max bytes: the bytes read (the newline
// included), 0 at the end of the stream, -1 on failure, time-out or a line longer than max.
ssize_t NetReadLine(int fd, char* buffer, size_t max);

// Time-outs of every connect and read, in milliseconds (default 20 s; ZINTH_NET_TIMEOUT_MS).
void NetSetTimeout(int milliseconds);
int NetTimeout();

// Shuts down, in both directions, every connection the thread with this id (gettid) holds open:
// its blocked reads and writes return. The descriptors stay its own to close.
void NetShutdownThread(pid_t thread);
// Asked when a socket wait is interrupted by a signal: true ends the call (-1, EINTR), so that
// a task the task layer stops returns from the call it sits in. Null: waits go on.
void NetSetInterruptCheck(bool (*check)());
// What that check says now (false without one): for other waits on outside devices that end the
// same way (device files).
bool NetInterrupted();
// Connections open now (tests: none may be left behind).
int NetOpenCount();

} // namespace platform
