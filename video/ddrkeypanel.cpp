// The key-panel recorder's controllers. With a serial port ("/dev/tty" in it) the controller
// plays the recorder's front panel: every action is a sequence of key messages (escape, K for a
// press or U for a release, the key's two hexadecimal characters, carriage return), numbers are
// typed on the panel's keypad digit by digit, and menu walks wait the panel's own times between
// keys. The line's receiver stays off: the panel is never read. Otherwise the port is the
// recorder's host and short text commands go over its command connection on port 2929.
#include "base/error.h"
#include "platform/devclock.h"
#include "platform/serial.h"
#include "video/ddrcontrollers.h"
#include "video/netdrivers.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

// What the controller believes the panel shows; the panel is never asked.
int AccomInput = 1;     // the input last chosen through the menu (1 or 2)
int AccomReference = 2; // the reference setting, counted modulo 4

namespace keypanel {

int accomHandle = -1; // the line in use: every operation copies its controller's handle here

std::map<int, std::unique_ptr<platform::SerialLine>>& Lines() {
    static std::map<int, std::unique_ptr<platform::SerialLine>> lines;
    return lines;
}

// A pause of n ticks of 10 ms, as the panel needs between keys.
void Wait(int ticks) {
    DevClockSleepTicks(ticks);
}

void Message(char kind, const char* code) {
    const char m[5] = {0x1B, kind, code[0], code[1], '\r'};
    if (write(accomHandle, m, sizeof m) != ssize_t(sizeof m)) {
        tcflush(accomHandle, TCIOFLUSH);
        ErrorUnix("%s", "");
    }
}
// A key: pressed and released.
void Key(const char* code) {
    Message('K', code);
    Message('U', code);
}
// A keypad digit: pressed only.
void Key2(const char* code) {
    Message('K', code);
}

// Types text on the keypad, pausing after each character (one not on the keypad sends nothing
// but still pauses).
void WriteNumeric(const char* text) {
    static const char* const digits[10] = {"34", "30", "31", "32", "2C",
                                           "2D", "2E", "28", "29", "2A"};
    for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            Key2(digits[*p - '0']);
        else if (*p == '-')
            Key2("33");
        else if (*p == '.')
            Key2("35");
        Wait(5);
    }
}
void TypeNumber(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    WriteNumeric(text);
}

void Use(DdrController* c) {
    accomHandle = c->handle;
}

int AccomUnInit(DdrController* c) {
    Lines().erase(c->handle); // puts the line's settings back and closes it
    c->handle = -1;
    accomHandle = -1;
    return 0;
}
int AccomStop(DdrController* c) {
    Use(c);
    Key("1F");
    return 0;
}
int AccomPlay(DdrController* c, float speed) {
    Use(c);
    Key(speed > 0 ? "20" : "1E");
    return 0;
}
int AccomPostPlay(DdrController* c) {
    Use(c);
    Key("20");
    return 0;
}
int AccomPreRecordFrames(DdrController* c, int n) {
    Use(c);
    Wait(10);
    TypeNumber(n);
    Wait(10);
    Key("0B");
    return 0;
}
int AccomPostRecordFrames(DdrController* c) {
    return AccomPostPlay(c);
}
int AccomRecord(DdrController* c, int n) {
    AccomPreRecordFrames(c, n);
    Wait(10);
    Key("20");
    Wait(10);
    return 0;
}
int AccomJog(DdrController* c, int n) {
    Use(c);
    Key(2 * n > 0 ? "16" : "14"); // one step whatever n
    return 0;
}
int AccomGoTo(DdrController* c, int frame) {
    Use(c);
    TypeNumber(frame);
    Key("27");
    Wait(20);
    return 0;
}
// The set-up menu's video page, opened and closed.
void MenuOpen() {
    Key("04");
    Wait(60);
    Key("3B");
    Wait(30);
}
void MenuClose() {
    Key("09");
    Wait(20);
    Key("09");
    Wait(20);
}
int AccomVideoIn(DdrController* c, int input) {
    Use(c);
    if (input == 0) {
        Key("16");
        Wait(20);
        Key("14");
        return 0;
    }
    if (input != 1 && input != 2) return 0;
    if (input != AccomInput) {
        MenuOpen();
        Key("3A");
        Wait(30);
        AccomInput = input;
        MenuClose();
    }
    Key("16");
    Wait(20);
    Key("14");
    Wait(20);
    Key("00");
    return 0;
}
int AccomVideoRef(DdrController* c, int reference) {
    Use(c);
    const bool switchInput = reference + AccomInput == 3;
    const int steps =
        (AccomReference > 0 && reference == 0) || (AccomReference == 0 && reference > 0) ? 2 : 0;
    if (!switchInput && !steps) return 0;
    MenuOpen();
    if (switchInput) {
        Key("3A");
        Wait(30);
        AccomInput = reference;
    }
    for (int i = 0; i < steps; ++i) {
        Key("3C");
        Wait(30);
        AccomReference = (AccomReference + 1) % 4;
    }
    MenuClose();
    return 0;
}
int Frames960(DdrController*, int* where) {
    *where = 960;
    return 0;
}

DdrController SerialTemplate() {
    DdrController t = DdrTemplateBase();
    t.UnInit = AccomUnInit;
    t.Stop = AccomStop;
    t.Play = AccomPlay;
    t.Record = AccomRecord;
    t.Jog = AccomJog;
    t.GoTo = AccomGoTo;
    t.VideoIn = AccomVideoIn;
    t.VideoRef = AccomVideoRef;
    t.Frames = Frames960;
    t.PreRecordFrames = AccomPreRecordFrames;
    t.PostRecordFrames = AccomPostRecordFrames;
    t.PostPlay = AccomPostPlay;
    return t;
}

// ---- Over the network ----

int Send(const char* format, int n = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    EthernetAccomSCommand(text);
    return 0;
}
int AccomEtherUnInit(DdrController*) {
    EthernetAccomSClose();
    return 0;
}
int AccomEtherStop(DdrController*) {
    return Send("stop\n");
}
int AccomEtherPlay(DdrController*, float speed) {
    char text[64];
    std::snprintf(text, sizeof text, "play %.3f\n", double(speed));
    EthernetAccomSCommand(text);
    return 0;
}
int AccomEtherPrePlay(DdrController*) {
    return Send("play");
}
int AccomEtherPostPlay(DdrController*) {
    return Send("\n");
}
int AccomEtherRecord(DdrController*, int n) {
    return Send("recrel %d\n", n);
}
int AccomEtherJog(DdrController*, int n) {
    return Send("jog %d\n", 2 * n); // the recorder counts fields
}
int AccomEtherGoTo(DdrController*, int frame) {
    return Send("goto %d\n", frame);
}

DdrController EtherTemplate() {
    DdrController t = DdrTemplateBase();
    t.UnInit = AccomEtherUnInit;
    t.Stop = AccomEtherStop;
    t.Play = AccomEtherPlay;
    t.PrePlay = AccomEtherPrePlay;
    t.PostPlay = AccomEtherPostPlay;
    t.Record = AccomEtherRecord;
    t.Jog = AccomEtherJog;
    t.GoTo = AccomEtherGoTo;
    t.Frames = Frames960;
    return t;
}

} // namespace keypanel

const DdrController AccomFunctions = keypanel::SerialTemplate();
const DdrController AccomEtherFunctions = keypanel::EtherTemplate();

void AccomInit(const char* port, float, int standard, DdrController** place) {
    if (!port || !std::strstr(port, "/dev/tty")) {
        EthernetAccomSInit(port);
        *place = DdrNewController(AccomEtherFunctions, "Accom RTD", -1, standard);
        return;
    }
    // 19200 baud, 8 data bits, no parity, one stop bit, the receiver off and the modem lines
    // honoured; reads give up after a second.
    platform::SerialSettings s;
    s.baud = 19200;
    s.timeoutTenths = 10;
    s.receiver = false;
    s.ignoreModem = false;
    s.nonBlocking = true;
    auto line = std::make_unique<platform::SerialLine>();
    if (line->Open(port, s) != 0) ErrorUnix("%s", port);
    const int fd = line->fd();
    keypanel::Lines()[fd] = std::move(line);
    *place = DdrNewController(AccomFunctions, "Accom RTD", fd, standard);
}
