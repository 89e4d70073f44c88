// The rcp dialogue's replies read by their framing (see rcpreply.h).
#include "video/rcpreply.h"

#include "base/error.h"
#include "base/log.h"
#include "platform/netlink.h"
#include "video/netconnect.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace rcpreply {
using namespace netdriver;

// Takes a recorder's reply apart in a fixed order, with ReadFrame in control: service status, file
// header, frame bytes, closing status, and an Ack after each part but the frame bytes, whose Ack
// waits for the closing status. The steps share only the descriptor and its stream position, so
// each must consume exactly its own bytes. A refusal or a mismatch leaves through ErrorUnix.
void CheckStatus(int fd, const char* what) {
    char status = 0;
    ReadExactly(fd, &status, 1, what);
    if (status == 0) return;
    char text[256];
    size_t n = 0;
    // Stops at the newline, at a failed or ended read, or after 255 characters, which leaves room
    // for the closing 0.
    while (n + 1 < sizeof text) {
        char c;
        if (platform::NetReadSome(fd, &c, 1) != 1 || c == '\n') break;
        text[n++] = c;
    }
    text[n] = 0;
    Log("RCP        : %s refused: %s\n", what, ErrorPrintable(text).c_str());
    errno = EPROTO;
    ErrorUnix("%s: %s", what, ErrorPrintable(text).c_str());
}

void Ack(int fd, const char* written) {
    const char zero = 0;
    Send(fd, &zero, 1, written);
}

void ReadHeader(int fd, int frameBytes, const char* what) {
    char first = 0;
    ReadExactly(fd, &first, 1, what);
    if (first == 1 || first == 2) {
        char text[256];
        const ssize_t n = platform::NetReadLine(fd, text, sizeof text - 1);
        text[n > 0 ? n - 1 : 0] = 0;
        errno = EPROTO;
        ErrorUnix("%s: %s", what, ErrorPrintable(text).c_str());
    }
    char line[128];
    const ssize_t n = platform::NetReadLine(fd, line, sizeof line - 1);
    if (first != 'C' || n <= 0) {
        errno = EPROTO;
        ErrorUnix("%s: no file header", what);
    }
    line[n - 1] = 0;
    unsigned mode = 0;
    long long size = -1;
    // The 'C' is already taken, so "0666 699840 name" gives mode 0666, read as octal, and size
    // 699840; the name is ignored.
    if (std::sscanf(line, "%o %lld", &mode, &size) != 2 || size != frameBytes) {
        errno = EPROTO;
        ErrorUnix("%s: the file is not a frame (%s)", what, ErrorPrintable(line).c_str());
    }
}

void ReadFrame(int fd, int frameBytes, void* buffer, const Texts& texts) {
    CheckStatus(fd, texts.rsh);
    Ack(fd, texts.write); // ready for the file
    ReadHeader(fd, frameBytes, texts.rcp);
    Ack(fd, texts.write);
    // The frame in pieces of at most two rows.
    char* to = static_cast<char*>(buffer);
    for (int got = 0; got < frameBytes;) {
        // Capped at what the frame still lacks, so the buffer is not overrun and the closing
        // status byte stays for CheckStatus.
        const int want = std::min(frameBytes - got, kRowBytes);
        const ssize_t n = ReadSome(fd, to + got, size_t(want), texts.read);
        // The connection ended inside the frame; without this the loop would never advance.
        if (n == 0) ErrorUnixCode(0, 0, "%s", texts.read);
        got += int(n);
    }
    CheckStatus(fd, texts.rcp); // the source's closing byte
    Ack(fd, texts.write);
}

} // namespace rcpreply
