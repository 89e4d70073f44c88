// Fuzz target of the network recorders' rcp replies as the driver reads them from the
// connection: the input (after its first byte) arrives on the socket, then the recorder closes
// it. First byte even: the reply to a frame file asked for (status, header, a frame of two rows,
// closing byte); odd: the sink's answers through a write of two frames. Whatever arrives, the
// read ends in the frame or a numbered error, never reads past the frame or waits on.
#include "base/error.h"
#include "video/netconnect.h"
#include "video/rcpreply.h"

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        std::signal(SIGPIPE, SIG_IGN); // as the program runs: a gone peer is a failed write
        return true;
    }();
    (void)ready;
    if (size == 0 || size > 8192) return 0; // more than a socket pair holds unread
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    size_t done = 1;
    while (done < size) {
        const ssize_t n = write(pair[1], data + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    shutdown(pair[1], SHUT_WR);
    const rcpreply::Texts texts = {"fuzz: read", "fuzz: write", "fuzz: rsh", "fuzz: rcp"};
    const int frameBytes = 2 * netdriver::kRowBytes;
    std::vector<uint8_t> frame(static_cast<size_t>(frameBytes));
    try {
        if (data[0] % 2 == 0) {
            rcpreply::ReadFrame(pair[0], frameBytes, frame.data(), texts);
        } else {
            rcpreply::CheckStatus(pair[0], texts.rsh);
            for (int i = 0; i < 3; ++i)
                rcpreply::CheckStatus(pair[0], texts.rcp);
        }
    } catch (const ErrorJump&) {
    }
    close(pair[0]);
    close(pair[1]);
    return 0;
}
