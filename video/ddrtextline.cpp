// The text-line recorders' controllers: one word or a few words a command, answered in text.
// Protocol A65 always uses a serial line; A66 a serial line when its port names one ("/dev/tty")
// and otherwise the recorder's host over the shell service's remote commands (netdrivers.h).
// The serial controllers write command lines ended by a carriage return and read the echo and
// the answer a byte at a time; at version 1.3 the recorder counts every frame number twice.
#include "base/error.h"
#include "platform/devclock.h"
#include "video/ddrcontrollers.h"
#include "video/netdrivers.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace textline {

// The line in use: every serial operation copies its controller's handle here first.
int textLine = -1;

// A silence this long on the line is the recorder's empty read: the bytes of an answer follow
// each other within a few byte times.
constexpr int kByteWaitMs = 50;
// Lines of late echo read past at most before the question's own (the set-up's seven lines cut
// at ten bytes, and more).
constexpr int kEchoLines = 64;

void Use(DdrController* c) {
    textLine = c->handle;
}
int Doubled(const DdrController* c, int n) {
    return c->versionCode == 130 ? 2 * n : n;
}

void WriteAll(const char* text, size_t n) {
    if (DdrSerialWrite(textLine, text, n) != 0) ErrorUnix("%s", "");
}
// A command line: pending input dropped, the text, the carriage return.
void CommandLine(const char* text) {
    tcflush(textLine, TCIFLUSH);
    WriteAll(text, std::strlen(text));
    WriteAll("\r", 1);
}
// Text without the carriage return, or the carriage return alone: no flush.
void Text(const char* text) {
    WriteAll(text, std::strlen(text));
}

// One line of the answer: single bytes until a carriage return, at most 10 counted and 101
// read attempts; kept are ASCII bytes (digits only when digits is set). An empty read ends it.
// Returns the bytes counted; *any tells whether a byte came at all (the carriage return too).
int ReadLine(char* kept, bool digits, bool* any = nullptr) {
    int counted = 0, n = 0;
    if (any) *any = false;
    for (int attempt = 0; attempt < 101 && counted < 10; ++attempt) {
        char c = 0;
        const long r = DdrSerialRead(textLine, &c, 1, kByteWaitMs);
        if (r == 0) break;
        if (r < 0) continue; // a failed read counts as an attempt and stores nothing
        if (any) *any = true;
        if (c == '\r') break;
        ++counted;
        const bool keep = digits ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                 : static_cast<unsigned char>(c) < 128;
        if (keep && kept) kept[n++] = c;
    }
    if (kept) kept[n] = 0;
    return counted;
}

int SerialUnInit(DdrController* c) {
    DdrSerialClose(c->handle);
    c->handle = -1;
    textLine = -1;
    return 0;
}
int SerialStop(DdrController* c) {
    Use(c);
    CommandLine("stop");
    return 0;
}
int Formatted(DdrController* c, const char* word, int n) {
    Use(c);
    char line[64];
    std::snprintf(line, sizeof line, "%s %d", word, n);
    CommandLine(line);
    return 0;
}
int SerialPlay(DdrController* c, float speed) {
    Use(c);
    char line[64];
    std::snprintf(line, sizeof line, "%s %g", "play", double(speed));
    CommandLine(line);
    return 0;
}
int SerialRecord(DdrController* c, int n) {
    return Formatted(c, "record", Doubled(c, n));
}
int SerialJog(DdrController* c, int n) {
    return Formatted(c, "jog", Doubled(c, n));
}
int SerialGoTo(DdrController* c, int frame) {
    return Formatted(c, "goto", Doubled(c, frame));
}
int Choose(DdrController* c, const char* word, const char* own, int which) {
    if (which == 0) {
        Use(c);
        char line[32];
        std::snprintf(line, sizeof line, "%s %s", word, own);
        CommandLine(line);
    } else if (which == 1 || which == 2) {
        Formatted(c, word, which);
    }
    return 0;
}
int SerialVideoIn(DdrController* c, int input) {
    return Choose(c, "input", "disk", input);
}
int SerialVideoRef(DdrController* c, int reference) {
    return Choose(c, "ref", "free", reference);
}
int SerialLoop(DdrController* c, int first, int last, float) {
    Use(c);
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d", "mkloop", Doubled(c, first), Doubled(c, last));
    CommandLine(line);
    return 0;
}
int SerialLocation(DdrController* c, int* where) {
    Use(c);
    CommandLine("where");
    DevClockSleepTicks(3);
    // The echo line is the one that ends in the question: the recorder may still be echoing the
    // lines before it (the flush drops only what had arrived), and a late echo is not the answer.
    char echo[16];
    for (int line = 0;; ++line) {
        bool any = false;
        const int counted = ReadLine(echo, false, &any);
        if (!any || line == kEchoLines) return 1; // no echo: the recorder did not answer
        const size_t n = std::strlen(echo);
        if (counted > 0 && n >= 5 && std::strcmp(echo + n - 5, "where") == 0) break;
    }
    char digits[16];
    const int counted = ReadLine(digits, true);
    // Used as received: a recorder at version 1.3 answers its doubled count.
    if (counted > 0 && digits[0]) *where = std::atoi(digits);
    return 0;
}
int FramesFor(const DdrController* c, int* where, int frames) {
    *where = c->standard == 0 || c->standard == 1 ? frames : 0;
    return 0;
}
int A65Frames(DdrController* c, int* where) {
    return FramesFor(c, where, 815);
}
int A66Frames(DdrController* c, int* where) {
    return FramesFor(c, where, 1615);
}
int SerialPreRecord(DdrController* c, int n) {
    Use(c);
    char line[64];
    std::snprintf(line, sizeof line, "%s %d", "record", Doubled(c, n));
    Text(line);
    return 0;
}
int SerialStart(DdrController* c) {
    Use(c);
    Text("\r");
    return 0;
}
int SerialPrePlay(DdrController* c) {
    Use(c);
    char line[16];
    std::snprintf(line, sizeof line, "%s 1", "play");
    Text(line);
    return 0;
}

DdrController SerialTemplate(int (*frames)(DdrController*, int*)) {
    DdrController t = DdrTemplateBase();
    t.UnInit = SerialUnInit;
    t.Stop = SerialStop;
    t.Play = SerialPlay;
    t.Record = SerialRecord;
    t.Jog = SerialJog;
    t.GoTo = SerialGoTo;
    t.VideoIn = SerialVideoIn;
    t.VideoRef = SerialVideoRef;
    t.Loop = SerialLoop;
    t.LocationRequest = SerialLocation;
    t.Frames = frames;
    t.PreRecordFrames = SerialPreRecord;
    t.PostRecordFrames = SerialStart;
    t.PrePlay = SerialPrePlay;
    t.PostPlay = SerialStart;
    return t;
}

// ---- Over the network: one remote command each ----

int EtherUnInit(DdrController*) {
    EthernetA66SClose();
    return 0;
}
int EtherCommand(const char* text) {
    EthernetA66SCommand(text);
    return 0;
}
int EtherFormatted(const char* format, int a, int b = 0) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b);
    return EtherCommand(line);
}
int EtherStop(DdrController*) {
    return EtherCommand("stop");
}
int EtherPlay(DdrController*, float speed) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %g", "play", double(speed));
    return EtherCommand(line);
}
int EtherRecord(DdrController*, int) {
    return EtherCommand("recrel 1");
}
int EtherJog(DdrController*, int n) {
    return EtherFormatted("jog %d", n);
}
int EtherGoTo(DdrController*, int frame) {
    return EtherFormatted("goto %d", frame);
}
int EtherLoop(DdrController*, int first, int last, float) {
    EtherCommand("seg off");
    EtherCommand("loop off");
    EtherFormatted("mkloop %d %d", first, last);
    return EtherCommand("loop on");
}
int EtherLoopOn(DdrController*) {
    return EtherCommand("loop on");
}
int EtherLoopOff(DdrController*) {
    return EtherCommand("loop off");
}
// Segments are turned off first unless the recorder says it has none chosen.
void SegmentsOffFirst() {
    const char* answer = EthernetA66SCommandReply("segment");
    if (!answer || answer[0] != '-') EtherCommand("seg off");
}
int EtherDefineSegment(DdrController*, int first, int last, float speed) {
    SegmentsOffFirst();
    char line[96];
    std::snprintf(line, sizeof line, "%s 1 1 %d %d %f normal", "mkseg", first, last, double(speed));
    EtherCommand(line);
    EtherCommand("segment 1");
    return EtherCommand("seg on");
}
int EtherClearSegment(DdrController*, int n) {
    SegmentsOffFirst();
    return EtherFormatted("rmseg 1 %d", n);
}
int EtherGoSegment(DdrController*, int n) {
    return EtherFormatted("setseg 1 %d", n);
}
// An answer that starts with a decimal number: that number.
int EtherNumber(const char* question, int* where) {
    const char* answer = EthernetA66SCommandReply(question);
    char* end = nullptr;
    const long v = answer ? std::strtol(answer, &end, 10) : 0;
    if (answer && end != answer && std::isdigit(static_cast<unsigned char>(answer[0])))
        *where = int(v);
    return 0;
}
int EtherLocation(DdrController*, int* where) {
    return EtherNumber("where", where);
}
int EtherFrames(DdrController*, int* where) {
    return EtherNumber("duration", where);
}
int EtherPreRecord(DdrController*, int n) {
    return EtherFormatted("record %d", n);
}
int EtherPostRecord(DdrController*) {
    return EtherCommand("");
}
int EtherPrePlay(DdrController*) {
    char line[16];
    std::snprintf(line, sizeof line, "%s 1", "play");
    return EtherCommand(line);
}

DdrController EtherTemplate() {
    DdrController t = DdrTemplateBase();
    t.UnInit = EtherUnInit;
    t.Stop = EtherStop;
    t.Play = EtherPlay;
    t.Record = EtherRecord;
    t.Jog = EtherJog;
    t.GoTo = EtherGoTo;
    t.Loop = EtherLoop;
    t.LoopOn = EtherLoopOn;
    t.LoopOff = EtherLoopOff;
    t.DefineSegment = EtherDefineSegment;
    t.ClearSegment = EtherClearSegment;
    t.GoSegment = EtherGoSegment;
    t.LocationRequest = EtherLocation;
    t.Frames = EtherFrames;
    t.PreRecordFrames = EtherPreRecord;
    t.PostRecordFrames = EtherPostRecord;
    t.PrePlay = EtherPrePlay;
    return t;
}

} // namespace textline

const DdrController A65Functions = textline::SerialTemplate(textline::A65Frames);
const DdrController A66Functions = textline::SerialTemplate(textline::A66Frames);
const DdrController A66EtherFunctions = textline::EtherTemplate();

namespace textline {

// The line speeds the recorder takes; any other (0 and 9600 included) is 9600.
unsigned LineBaud(int baud) {
    switch (baud) {
    case 50:
    case 75:
    case 110:
    case 134:
    case 150:
    case 300:
    case 600:
    case 1200:
    case 2400:
    case 4800:
    case 19200:
    case 38400:
        return unsigned(baud);
    default:
        return 9600;
    }
}

void SerialInit(const char* port, float version, int standard, DdrController** place, int baud,
                const DdrController& functions, const char* name) {
    DdrSerialSettings s;
    s.baud = LineBaud(baud);
    s.parity = 1; // even
    s.stopBits = 2;
    const int fd = DdrSerialOpen(port, s);
    textLine = fd;
    try {
        static const char* const setUp[] = {"\r\r\r",     "disp frame", "goto 0",  "mode frame",
                                            "input disk", "interp 0",   "unfreeze"};
        for (const char* line : setUp)
            CommandLine(line);
    } catch (...) {
        DdrSerialClose(fd);
        textLine = -1;
        throw;
    }
    // The version as the recorder states it: 1.3, 1.4 or 1.6 (rounded, so that a version such
    // as 1.3 that a float holds as 1.2999 still reads 130).
    const int code = int(double(version) * 100 + 0.5);
    if (code != 130 && code != 140 && code != 160) {
        DdrSerialClose(fd);
        textLine = -1;
        Error(173, name, double(version));
    }
    DdrController* c = DdrNewController(functions, name, fd, standard);
    c->versionCode = code;
    *place = c;
}

} // namespace textline

void A65Init(const char* port, float version, int standard, DdrController** place, int baud) {
    textline::SerialInit(port, version, standard, place, baud, A65Functions, "Abekas A65");
}

void A66Init(const char* port, float version, int standard, DdrController** place, int baud) {
    if (port && std::strstr(port, "/dev/tty")) {
        textline::SerialInit(port, version, standard, place, baud, A66Functions, "Abekas A66");
        return;
    }
    EthernetA66SInit(port);
    *place = DdrNewController(A66EtherFunctions, "A66", -1, standard);
}
