// The serial deck driver: a deck on an RS-422 line (38400 baud, 8 data bits, odd parity, one
// stop bit) that takes command blocks of a command byte whose low nibble counts the data bytes,
// a second command byte, the data and a checksum (the sum of the bytes before it, modulo 256),
// and answers 10 01 (acknowledge), 11 12 (refuse), a 16-byte status or a 7-byte time reply.
// A location task shares the driver object: it polls status and time and estimates the
// timecode between polls while the deck shuttles. Every exchange is atomic under the driver's
// lock: the writer takes it, the reply reader lets it go on every way out.
#pragma once

#include "video/vtr.h"

#include <cstdint>
#include <string>

// A new driver object for the deck on port (its own copy) in the standard (0 PAL, 1 NTSC).
VtrDriver* SerialDeckInit(const char* port, int standard);

// Error numbers of the driver.
enum SerialDeckError {
    DECK_ERR_PORT = 198,    // the port could not be opened or set, or a write was cut short
    DECK_ERR_READ = 199,    // a read failed
    DECK_ERR_SILENT = 200,  // nothing arrived within a second
    DECK_ERR_REFUSED = 201, // the acknowledgement was not 10 01
    DECK_ERR_REPLY = 203,   // a reply that is none: cut short, garbled, a wrong checksum
    DECK_ERR_STATUS = 203,  // the same, to a status request
    DECK_ERR_TIME = 204,    // the same, to a time request
};

// The wire form of the commands, for the driver and the simulated deck alike.
namespace deck {

// A block with its checksum appended.
std::string Block(std::initializer_list<uint8_t> bytes);
uint8_t Checksum(const uint8_t* bytes, size_t n);
inline uint8_t Bcd(int v) {
    return uint8_t(((v / 10) % 10) << 4 | (v % 10));
}
inline int FromBcd(uint8_t b, uint8_t tensMask) {
    return ((b >> 4) & tensMask) * 10 + (b & 0x0f);
}
// The status word of the 13 status data bytes.
uint32_t DecodeStatus(const uint8_t data[13]);
// A time reply's fields; false when it does not start 0x74.
bool DecodeTime(const uint8_t reply[7], int* h, int* m, int* s, int* f, int* field, bool* drop);
// Whether a whole status reply (16 bytes) or time reply (7 bytes) is one: its first bytes, its
// checksum and, for a time, BCD digits within a timecode; *why says what is wrong.
bool StatusReplyRight(const uint8_t reply[16], std::string* why);
bool TimeReplyRight(const uint8_t reply[7], int framesPerSecond, std::string* why);
// Bytes as hexadecimal pairs ("61 0C 03").
std::string Hex(const uint8_t* bytes, size_t n);
// The shuttle data byte of a speed (-1 .. 1): |speed| * 128, truncated, at most 0x80.
uint8_t ShuttleData(float speed);
// The play-speed multiple of a shuttle data byte: 10 to the power N/32 - 2.
double ShuttleSpeed(uint8_t data);

} // namespace deck

// The driver's state that is not in the object, for tests and the location task.
struct SerialDeckState {
    float lastShuttle;
    int childH, childM, childS, childF, childField;
    uint32_t childStatus;
    int polls; // status and time cycles read for the location task (the one as it starts too)
    // When the task last set its timecode (a time reply or a step of its shuttle estimate), in
    // seconds of the monotonic clock: how old what it shows is.
    double updated;
};
const SerialDeckState& SerialDeckStateOf(const VtrDriver* driver);
// True when no exchange holds the driver's lock.
bool SerialDeckLockFree(VtrDriver* driver);
