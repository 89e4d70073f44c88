// Fuzz target of the serial deck's reply decoders, as the driver hands them a reply read from the
// port: the status bytes after 7D 20, a time reply, a shuttle data byte. Whatever the bytes, a
// decode reads only the reply, a time is refused unless it starts 74 and its fields are never
// negative, and a shuttle speed is a finite multiple of play speed.
#include "video/serialdeck.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t reply[16] = {};
    std::memcpy(reply, data, size < sizeof reply ? size : sizeof reply);
    if (reply[0] == 0x7D && reply[1] == 0x20) (void)deck::DecodeStatus(reply + 2);
    int h = -1, m = -1, s = -1, f = -1, field = -1;
    bool drop = false;
    const bool time = deck::DecodeTime(reply, &h, &m, &s, &f, &field, &drop);
    if (time != (reply[0] == 0x74)) std::abort();
    if (time && (h < 0 || m < 0 || s < 0 || f < 0 || (field != 0 && field != 1))) std::abort();
    const double speed = deck::ShuttleSpeed(reply[size ? (size - 1) % sizeof reply : 0]);
    if (!std::isfinite(speed) || speed < 0) std::abort();
    if (deck::ShuttleData(float(speed)) > 0x80) std::abort();
    return 0;
}
