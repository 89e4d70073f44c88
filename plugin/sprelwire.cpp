// The messages between zinth and the plug-in runner: one packet each, its text cut at the
// terminating zero.
#include "plugin/sprelwire.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

int SprelSend(int fd, const SprelWire& m) {
    const size_t textLength = strnlen(m.text, SPREL_WIRE_TEXT - 1);
    const size_t n = SPREL_WIRE_HEAD + textLength + 1;
    for (;;) {
        const ssize_t sent = send(fd, &m, n, MSG_NOSIGNAL);
        if (sent == ssize_t(n)) return 0;
        if (sent < 0 && errno == EINTR) continue;
        return -1;
    }
}

long SprelReceive(int fd, SprelWire* m) {
    for (;;) {
        const ssize_t got = recv(fd, m, sizeof *m, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return long(got);
        if (size_t(got) < SPREL_WIRE_HEAD + 1) return -1;
        m->text[SPREL_WIRE_TEXT - 1] = 0;
        reinterpret_cast<char*>(m)[got - 1] = 0; // the text ends inside what came
        return long(got);
    }
}
