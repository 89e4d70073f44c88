// The packet recorder's controller: a binary packet protocol on a serial line at 9600 baud,
// 8 data bits, even parity, two stop bits. Commands (an opcode and a 24-bit value, least
// significant byte first) are queued in one packet and sent with the next command that needs an
// answer, so loop points or a prepared play travel with the command that triggers them. Frame
// numbers and counts go doubled (the recorder counts fields) and reported positions are halved.
// A reply is read by its length byte, bounded by the buffer, and waited for at most a second:
// a recorder that does not answer raises the time-out error naming the port instead of
// hanging.
#include "video/ddrcontrol.h"

#include "base/error.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

DdrPacketState DdrPacket;

namespace {

constexpr int kReplyTimeoutMs = 1000;
// The line is taken to be quiet after this long without a byte: a few byte times at 9600 baud.
constexpr int kQuietMs = 4;

// Reads and drops what arrives until the line has been quiet for quietMs.
void Drain(int fd, int quietMs) {
    uint8_t spill[64];
    while (DdrSerialRead(fd, spill, sizeof spill, quietMs) > 0) {
    }
}

void Assemble(int opcode, int value) {
    DdrPacketState& p = DdrPacket;
    if (p.pointer + 4 > int(sizeof p.buffer)) return; // never more than a few commands queued
    p.buffer[0] = uint8_t(p.buffer[0] + 4);
    p.buffer[p.pointer] = uint8_t(opcode);
    p.buffer[p.pointer + 1] = uint8_t(value & 0xff);
    p.buffer[p.pointer + 2] = uint8_t((value >> 8) & 0xff);
    p.buffer[p.pointer + 3] = uint8_t((value >> 16) & 0xff);
    p.pointer += 4;
}

int Value24(const uint8_t* b) {
    int v = b[0] | (b[1] << 8) | (b[2] << 16);
    if (v & 0x800000) v -= 0x1000000;
    return v;
}

// The length of the reply record of this opcode at b (the value's low byte in b[1]), or 0 when
// the opcode ends the parse.
int RecordLength(const uint8_t* b) {
    const int op = b[0];
    switch (op) {
    case 0x5C:
    case 0x65:
    case 0x6D:
        return 7;
    case 0x6E:
        return 14;
    case 0x70:
        return b[1] == 3 ? 44 : 4;
    case 0x72:
        return b[1] == 0x18 ? 10 : b[1] == 0x20 ? 4 : 0;
    default:
        break;
    }
    static const uint8_t four[] = {0x08, 0x0C, 0x0F, 0x14, 0x18, 0x1C, 0x21,
                                   0x63, 0x6C, 0x6F, 0x74, 0x76, 0x78};
    for (uint8_t f : four)
        if (op == f) return 4;
    const int ranges[][2] = {{0x25, 0x35}, {0x37, 0x3C}, {0x3E, 0x43}, {0x47, 0x49}, {0x4B, 0x4D},
                             {0x4F, 0x51}, {0x56, 0x58}, {0x5E, 0x61}, {0x68, 0x6A}};
    for (const auto& r : ranges)
        if (op >= r[0] && op <= r[1]) return 4;
    return 0;
}

void Parse(int length) {
    DdrPacketState& p = DdrPacket;
    int at = 1;
    while (at < length - 1) {
        const int n = RecordLength(p.buffer + at);
        if (!n || at + n > length) break;
        if (p.buffer[at] == 0x08) p.position = Value24(p.buffer + at + 1);
        if (p.buffer[at] == 0x0C) p.secondValue = Value24(p.buffer + at + 1);
        at += n;
    }
    if (at >= length || p.buffer[at] != '\r') std::printf("** framing error\n");
}

// Empties the packet buffer: after every send, answered or not, so that a failed exchange
// leaves nothing behind for the next packet.
void Empty() {
    DdrPacket.pointer = 1;
    DdrPacket.buffer[0] = 0;
}

[[noreturn]] void LineFailed(int fd, bool silent) {
    Empty();
    if (silent)
        ErrorUnixCode(0, ETIMEDOUT, "%s: the recorder does not answer", DdrPortOfHandle(fd));
    ErrorUnix("%s", DdrPortOfHandle(fd));
}

void Send() {
    DdrPacketState& p = DdrPacket;
    const int fd = p.handle;
    p.buffer[0] = uint8_t(p.buffer[0] + 1);
    const int length = p.buffer[0];
    // What came late after the last reply would be read as this one's.
    Drain(fd, 0);
    const bool written = DdrSerialWrite(fd, p.buffer, size_t(length)) == 0;
    Empty();
    if (!written) LineFailed(fd, false);
    // The reply: its first byte says how long it is, carriage return included; the read is
    // bounded by that and by the buffer, and waits a second at most for each piece.
    long got = DdrSerialRead(fd, p.buffer, sizeof p.buffer, kReplyTimeoutMs);
    if (got <= 0) LineFailed(fd, got == 0);
    int want = p.buffer[0];
    if (want < 1) want = 1;
    if (want > int(sizeof p.buffer)) want = int(sizeof p.buffer);
    while (got < want) {
        const long r = DdrSerialRead(fd, p.buffer + got, size_t(want - got), kReplyTimeoutMs);
        if (r <= 0) LineFailed(fd, r == 0);
        got += r;
    }
    // Bytes beyond the length byte's count are not this reply: dropped, those still coming at
    // line speed as well, or the next command takes them for its reply.
    if (got > want) got = want;
    Drain(fd, kQuietMs);
    Parse(int(got));
    Empty();
}

void Use(DdrController* c) {
    DdrPacket.handle = c->handle;
    if (DdrPacket.pointer < 1) DdrPacket.pointer = 1;
}

int UnInit(DdrController* c) {
    DdrSerialClose(c->handle);
    c->handle = -1;
    return 0;
}
int Stop(DdrController* c) {
    Use(c);
    Assemble(0x10, 0);
    Send();
    return 0;
}
int Play(DdrController* c, float speed) {
    Use(c);
    Assemble(0x17, int(speed * 1000.0f));
    Send();
    return 0;
}
int PrePlay(DdrController* c) {
    Use(c);
    Assemble(0x17, 1000);
    return 0;
}
int SendQueued(DdrController* c) {
    Use(c);
    Send();
    return 0;
}
int Record(DdrController* c, int n) {
    Use(c);
    Assemble(0x13, 0);
    Assemble(0x14, 2 * n);
    Send();
    return 0;
}
int PreRecordFrames(DdrController* c, int n) {
    Use(c);
    Assemble(0x13, 0);
    Assemble(0x14, 2 * n);
    return 0;
}
int Jog(DdrController* c, int n) {
    Use(c);
    Assemble(0x10, 0);
    Assemble(0x92, 2 * n);
    Send();
    return 0;
}
int GoTo(DdrController* c, int frame) {
    Use(c);
    Assemble(0x12, 2 * frame);
    Send();
    return 0;
}
int LocationRequest(DdrController* c, int* where) {
    Use(c);
    Assemble(0x00, 0);
    Send();
    if (where) *where = DdrPacket.position / 2;
    return 0;
}
int Frames(DdrController* c, int* where) {
    if (!where) return 0;
    if (c->standard == 0 || c->standard == 1)
        *where = 749;
    else if (c->standard == -1)
        *where = 0;
    return 0;
}
int VideoIn(DdrController* c, int input) {
    if (input < 0 || input > 2) return 0;
    Use(c);
    if (input == 0) {
        Assemble(0x30, 0);
    } else {
        Assemble(0x30, 1);
        Assemble(0x2C, input == 1 ? 0x20 : 0xA0);
    }
    Send();
    return 0;
}
int VideoRef(DdrController*, int) {
    return 0;
}
int Loop(DdrController* c, int first, int last, float) {
    Use(c);
    Assemble(0x57, 2 * first);
    Assemble(0x5B, 2 * last);
    return 0;
}
int LoopOn(DdrController* c) {
    Use(c);
    Assemble(0x58, 0x8000);
    return 0;
}
int LoopOff(DdrController* c) {
    Use(c);
    Assemble(0x58, 0);
    return 0;
}
int NoSegment3(DdrController*, int, int, float) {
    return 0;
}
int NoSegment1(DdrController*, int) {
    return 0;
}
int SetRecordLength(DdrController* c, int n) {
    Use(c);
    Assemble(0x52, 2 * n);
    Assemble(0x13, 0);
    Send();
    return 0;
}
int Bcd(int x) {
    return ((x / 10) % 10) * 16 + x % 10;
}
int SetTcTrigger(DdrController* c, int, int minutes, int seconds, int frames) {
    Use(c);
    Assemble(0x50, Bcd(minutes) * 65536 + Bcd(seconds) * 256 + Bcd(frames));
    Send();
    return 0;
}

DdrController Template() {
    DdrController t = DdrEmptyController;
    t.UnInit = UnInit;
    t.Stop = Stop;
    t.Play = Play;
    t.Record = Record;
    t.Jog = Jog;
    t.GoTo = GoTo;
    t.VideoIn = VideoIn;
    t.VideoRef = VideoRef;
    t.Loop = Loop;
    t.LoopOn = LoopOn;
    t.LoopOff = LoopOff;
    t.DefineSegment = NoSegment3;
    t.ClearSegment = NoSegment1;
    t.GoSegment = NoSegment1;
    t.LocationRequest = LocationRequest;
    t.Frames = Frames;
    t.PreRecordFrames = PreRecordFrames;
    t.PostRecordFrames = SendQueued;
    t.PrePlay = PrePlay;
    t.PostPlay = SendQueued;
    t.SetRecordLength = SetRecordLength;
    t.SetTcTrigger = SetTcTrigger;
    return t;
}

} // namespace

const DdrController A60Functions = Template();

void A60Init(const char* port, float, int standard, DdrController** place) {
    DdrSerialSettings s;
    s.baud = 9600;
    s.parity = 1;
    s.stopBits = 2;
    const int fd = DdrSerialOpen(port, s);
    *place = DdrNewController(A60Functions, "Abekas A60", fd, standard);
}
