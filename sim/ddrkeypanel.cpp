// sim-recorder's key-panel recorder (see ddrfamilies.h): a front panel played by key messages
// (escape, K or U, the key's two hexadecimal characters, carriage return). Keypad digits are
// typed by their presses; every other key acts when its release follows its press. The set-up
// menu is walked with 04 (open), 3B (the video page), 3A (toggle the input between 1 and 2),
// 3C (step the reference, modulo 4) and 09 (back one level); transport keys do nothing inside
// it. Key 00 shows the input the menu chose; a transport key shows the disk again. A malformed
// message is ignored whole.
#include "platform/serial.h"
#include "sim/ddrdeck.h"
#include "sim/ddrfamilies.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>

namespace ddrfamily {

namespace {

std::mutex panelLock;
std::string entry;    // what the keypad typed since the last key that took it
int recordArmed = -1; // frames the record key armed, -1 none
int menu = 0;         // 0 none, 1 the set-up menu, 2 its video page
int panelInput = 1, panelReference = 2;
int pressed = -1; // the key pressed last and not yet released

int Digit(int key) {
    static const struct {
        int key;
        char c;
    } pad[] = {{0x34, '0'}, {0x30, '1'}, {0x31, '2'}, {0x32, '3'}, {0x2C, '4'}, {0x2D, '5'},
               {0x2E, '6'}, {0x28, '7'}, {0x29, '8'}, {0x2A, '9'}, {0x33, '-'}, {0x35, '.'}};
    for (const auto& p : pad)
        if (p.key == key) return p.c;
    return 0;
}

bool EntryNumber(int* n) {
    char* end = nullptr;
    const long v = std::strtol(entry.c_str(), &end, 10);
    const bool ok = !entry.empty() && !*end;
    entry.clear();
    *n = int(v);
    return ok;
}

// A whole key: press then release.
void Key(int key) {
    if (menu > 0) {
        if (key == 0x3B && menu == 1) menu = 2;
        if (key == 0x3A && menu == 2) panelInput = 3 - panelInput;
        if (key == 0x3C && menu == 2) {
            panelReference = (panelReference + 1) % 4;
            ddrdeck::Reference(panelReference);
        }
        if (key == 0x09) --menu;
        return;
    }
    int n = 0;
    switch (key) {
    case 0x04:
        menu = 1;
        return;
    case 0x00:
        ddrdeck::Input(panelInput);
        return;
    case 0x0B:
        recordArmed = EntryNumber(&n) && n >= 0 ? n : -1;
        return;
    case 0x27:
        if (EntryNumber(&n)) ddrdeck::GoTo(n);
        break;
    case 0x1F:
        ddrdeck::Stop();
        break;
    case 0x20:
        if (recordArmed >= 0)
            ddrdeck::Record(recordArmed);
        else
            ddrdeck::Play(1);
        recordArmed = -1;
        break;
    case 0x1E:
        ddrdeck::Play(-1);
        break;
    case 0x14:
    case 0x16:
        ddrdeck::Jog(key == 0x16 ? 1 : -1);
        break;
    default:
        return;
    }
    ddrdeck::Input(0);
}

void Message(char kind, int key) {
    std::lock_guard<std::mutex> hold(panelLock);
    if (kind == 'K') {
        if (const int c = Digit(key); c && menu == 0) {
            entry += char(c);
            return;
        }
        pressed = key;
        return;
    }
    if (pressed == key) Key(key);
    pressed = -1;
}

std::string message; // the key message so far

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string TakeByte(unsigned char c) {
    if (message.empty() && c != 0x1B) {
        ddrdeck::Log("< ignored " + ddrdeck::Escape(std::string(1, char(c))));
        return "";
    }
    message += char(c);
    const size_t n = message.size();
    const bool good = (n == 1) || (n == 2 && (c == 'K' || c == 'U')) ||
                      ((n == 3 || n == 4) && Hex(char(c)) >= 0) || (n == 5 && c == '\r');
    if (!good) {
        ddrdeck::Log("< ignored " + ddrdeck::Escape(message));
        message = c == 0x1B ? std::string(1, char(c)) : std::string();
        return "";
    }
    if (n < 5) return "";
    const int key = Hex(message[2]) * 16 + Hex(message[3]);
    char b[8];
    std::snprintf(b, sizeof b, "< %c%02X", message[1], key);
    ddrdeck::Log(b);
    Message(message[1], key);
    message.clear();
    if (ddrdeck::NextCommandFault() == "hangup") ddrdeck::HangupSerial();
    return ""; // the panel never answers: the program's receiver is off
}

// A pseudo-terminal keeps its receiver on whatever was set; the modem lines' switch survives.
bool LineAsSet(const termios& t) {
    return cfgetospeed(&t) == B19200 && (t.c_cflag & CSIZE) == CS8 && !(t.c_iflag & IGNPAR) &&
           !(t.c_cflag & PARODD) && !(t.c_cflag & CSTOPB) && !(t.c_cflag & CLOCAL) &&
           !(t.c_lflag & (ICANON | ECHO)) && !(t.c_oflag & OPOST);
}

} // namespace

bool StartKeyPanel(const std::string& link, std::string* why) {
    return ddrdeck::StartSerial(link, 10.0 / 19200, LineAsSet, TakeByte, why); // 10 bits a byte
}

std::string KeyPanelState() {
    std::lock_guard<std::mutex> hold(panelLock);
    return "input " + std::to_string(panelInput) + " ref " + std::to_string(panelReference) +
           " menu " + std::to_string(menu);
}

std::string KeyPanelText(const std::string& line) {
    std::istringstream in(line);
    std::string c, arg, extra;
    in >> c >> arg >> extra;
    if (!extra.empty()) return "";
    char* end = nullptr;
    const double v = std::strtod(arg.c_str(), &end);
    const bool number = !arg.empty() && !*end;
    const int n = int(v);
    const auto ok = [](bool done) { return std::string(done ? "OK\n" : "ERROR\n"); };
    if (c == "stop" && arg.empty()) return ddrdeck::Stop(), ok(true);
    if (c == "play" && arg.empty()) return ddrdeck::Play(1), ok(true);
    if (c == "play" && number) return ddrdeck::Play(v), ok(true);
    if (!number || n != v) return "";
    if (c == "goto") return ok(ddrdeck::GoTo(n));
    if (c == "recrel") return ok(ddrdeck::Record(n));
    if (c == "jog") return ok(n % 2 == 0 && ddrdeck::Jog(n / 2)); // counted in fields
    return "";
}

} // namespace ddrfamily
