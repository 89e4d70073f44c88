// Fuzz target for the reply reader: any bytes arrive on the client's socket as a reply, which
// is received and read as cells (the first byte picks which), then acknowledged. A reply that
// is too long, cut short or holds a string count past its end must mark the connection failed,
// never overrun the reply buffer.
#include "audio/somessage.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0; // more than a socket pair holds unread
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(pair[1], data + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    close(pair[1]); // the end of the stream follows what came
    zozuvReplyTimeoutMs = 0;
    auto* message = new SoMessage(pair[0], 0);
    p_zozuv_msg = message;
    const uint8_t pattern = size > 1 ? data[1] : 0;
    if (message->receive() == 0) {
        for (int i = 0; i < 8; ++i) {
            switch ((pattern >> (i % 4 * 2)) & 3) {
            case 0:
                message->get_short();
                break;
            case 1:
                message->get_long();
                break;
            case 2:
                message->get_double();
                break;
            case 3: {
                const char* text = message->get_string();
                volatile size_t length = 0;
                while (text[length])
                    length = length + 1; // the text ends inside the reply buffer
                break;
            }
            }
        }
        static std::FILE* quiet = std::freopen("/dev/null", "w", stdout); // its lines
        (void)quiet;
        checkAck();
    }
    p_zozuv_msg = nullptr;
    delete message;
    return 0;
}
