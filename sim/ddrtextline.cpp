// sim-recorder's text-line recorders (see ddrfamilies.h): the serial line's command lines with
// their echo, and the network model's remote commands.
#include "platform/serial.h"
#include "sim/ddrdeck.h"
#include "sim/ddrfamilies.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace ddrfamily {

namespace {

unsigned lineBaud = 9600;
bool doubled = false; // version 1.3: frame numbers and counts travel doubled

// The words of a line, and whole numbers among them.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}
bool Whole(const std::string& s, int* n) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) return false;
    *n = int(v);
    return true;
}
bool Number(const std::string& s, double* v) {
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return !s.empty() && !*end;
}
// A frame number or count as the serial line carries it.
bool Frame(const std::string& s, int* n) {
    if (!Whole(s, n)) return false;
    if (!doubled) return true;
    if (*n % 2) return false;
    *n /= 2;
    return true;
}

// One command line of the serial recorder: true when acted on; *answer the line it answers
// with beyond the echo.
bool SerialCommand(const std::string& line, std::string* answer) {
    const std::vector<std::string> w = Words(line);
    int a = 0, b = 0;
    double v = 0;
    if (w.empty()) return true;
    const std::string& c = w[0];
    if (w.size() == 1 && c == "where") {
        const int at = ddrdeck::Position();
        const std::string said = ddrdeck::TakeSaid();
        *answer = (said.empty() ? std::to_string(doubled ? 2 * at : at) : said) + "\r";
        return true;
    }
    if (w.size() == 1 && c == "stop") return ddrdeck::Stop(), true;
    if (w.size() == 1 && c == "unfreeze") return true;
    if (w.size() == 2 && ((c == "disp" || c == "mode") && w[1] == "frame")) return true;
    if (w.size() == 2 && c == "interp" && w[1] == "0") return true;
    if (w.size() == 2 && c == "play" && Number(w[1], &v)) return ddrdeck::Play(v), true;
    if (w.size() == 2 && c == "record" && Frame(w[1], &a)) return ddrdeck::Record(a);
    if (w.size() == 2 && c == "jog" && Frame(w[1], &a)) return ddrdeck::Jog(a);
    if (w.size() == 2 && c == "goto" && Frame(w[1], &a)) return ddrdeck::GoTo(a);
    if (w.size() == 3 && c == "mkloop" && Frame(w[1], &a) && Frame(w[2], &b))
        return ddrdeck::Loop(a, b);
    if (w.size() == 2 && (c == "input" || c == "ref")) {
        const bool own = w[1] == (c == "input" ? "disk" : "free");
        if (!own && (!Whole(w[1], &a) || (a != 1 && a != 2))) return false;
        (c == "input" ? ddrdeck::Input : ddrdeck::Reference)(own ? 0 : a);
        return true;
    }
    return false;
}

std::string pending; // the line so far
bool muted = false, cut = false, longer = false;
int dropAfter = -1; // bytes of the line still heard before the line drops

std::string TakeByte(unsigned char c) {
    if (pending.empty() && !muted && !cut && !longer && dropAfter < 0) {
        const std::string f = ddrdeck::NextCommandFault();
        muted = f == "mute";
        cut = f == "cut";
        longer = f == "long";
        dropAfter = f == "hangup" ? 2 : -1;
    }
    if (dropAfter >= 0 && dropAfter-- == 0) {
        ddrdeck::Log("< " + ddrdeck::Escape(pending) + " (dropped)");
        pending.clear();
        dropAfter = -1;
        ddrdeck::HangupSerial();
        return "";
    }
    if (c != '\r') {
        pending += char(c);
        return muted ? "" : std::string(1, char(c));
    }
    const std::string line = pending;
    pending.clear();
    ddrdeck::Log("< " + ddrdeck::Escape(line + "\r"));
    if (muted) {
        muted = false;
        return "";
    }
    std::string answer;
    if (!SerialCommand(line, &answer)) answer = "ERROR\r";
    std::string reply = "\r" + answer;
    if (longer) reply += "98765432109876543210\r";
    if (cut) reply.resize(reply.size() / 2);
    cut = longer = false;
    if (!answer.empty()) ddrdeck::Log("> " + ddrdeck::Escape(answer));
    return reply;
}

// A pseudo-terminal forces its parity switch off and its receiver on (it has no bits on a
// wire); what survives of a line set for parity is its input flag that ignores parity errors,
// and the odd-parity choice, which must be off.
bool LineAsSet(const termios& t) {
    return cfgetospeed(&t) == platform::SerialLine::SpeedCode(lineBaud) &&
           (t.c_cflag & CSIZE) == CS8 && (t.c_iflag & IGNPAR) && !(t.c_cflag & PARODD) &&
           (t.c_cflag & CSTOPB) && !(t.c_lflag & (ICANON | ECHO)) && !(t.c_oflag & OPOST);
}

} // namespace

bool StartTextLine(const std::string& link, unsigned baud, double version, std::string* why) {
    lineBaud = baud;
    doubled = int(version * 100 + 0.5) == 130;
    // 8 data bits, a parity bit, two stop bits and the start bit: 12 bits a byte.
    return ddrdeck::StartSerial(link, 12.0 / baud, LineAsSet, TakeByte, why);
}

std::string TextLineRemote(const std::string& command) {
    const std::vector<std::string> w = Words(command);
    int a = 0, b = 0, n = 0;
    double v = 0;
    const auto ok = [](bool done) { return std::string(done ? "OK\n" : "ERROR\n"); };
    if (w.empty()) return "OK\n"; // the empty command that starts a prepared recording
    const std::string& c = w[0];
    if (w.size() == 1) {
        if (c == "where") {
            const std::string said = ddrdeck::TakeSaid();
            return (said.empty() ? "Frame #" + std::to_string(ddrdeck::Position()) : said) + "\n";
        }
        if (c == "duration") return std::to_string(ddrdeck::Frames()) + "\n";
        if (c == "segment") {
            const int s = ddrdeck::Segment();
            return s ? std::to_string(s) + "\n" : "-\n";
        }
        if (c == "stop") return ddrdeck::Stop(), ok(true);
        if (c == "play") return ddrdeck::Play(1), ok(true);
        if (c == "record" || c == "eject" || c == "goto") return ok(true);
    }
    if (w.size() == 2) {
        if (c == "play" && Number(w[1], &v)) return ddrdeck::Play(v), ok(true);
        if (c == "goto" && Whole(w[1], &a)) return ok(ddrdeck::GoTo(a));
        if (c == "jog" && Whole(w[1], &a)) return ok(ddrdeck::Jog(a));
        if ((c == "record" || c == "recrel") && Whole(w[1], &a)) return ok(ddrdeck::Record(a));
        if (c == "segment" && Whole(w[1], &a)) return ok(ddrdeck::GoSegment(a));
        if ((c == "loop" || c == "seg") && (w[1] == "on" || w[1] == "off")) {
            (c == "loop" ? ddrdeck::LoopOn : ddrdeck::SegmentsOn)(w[1] == "on");
            return ok(true);
        }
    }
    if (w.size() == 3 && c == "mkloop" && Whole(w[1], &a) && Whole(w[2], &b))
        return ok(ddrdeck::Loop(a, b));
    if (w.size() == 3 && (c == "setseg" || c == "rmseg") && w[1] == "1" && Whole(w[2], &n))
        return ok(c == "setseg" ? ddrdeck::GoSegment(n) : ddrdeck::ClearSegment(n));
    // mkseg 1 NUMBER FIRST LAST SPEED normal
    if (w.size() == 7 && c == "mkseg" && w[1] == "1" && Whole(w[2], &n) && Whole(w[3], &a) &&
        Whole(w[4], &b) && Number(w[5], &v) && w[6] == "normal")
        return ok(ddrdeck::DefineSegment(n, a, b, v));
    return "";
}

} // namespace ddrfamily
