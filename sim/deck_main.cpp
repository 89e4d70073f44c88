// A simulated serial deck on a pseudo-terminal (sim/deck.h): answers the deck protocol only
// while the line is set to 38400 baud, 8 data bits, odd parity and one stop bit (a deck on a
// wrongly set line stays silent), pacing its replies at the line's byte time (11 bits a byte).
//
//   sim-deck --link PATH [--trace FILE] [--standard pal|ntsc] [--start FRAMES]
//            [--length FRAMES] [--at FRAMES] [--timing FILE]
//
// --start is the timecode count of the tape's first frame, --at cues the deck there (still)
// before the first command. The control socket PATH.ctl takes one request a line and answers
// "ok" (or "error ..."):
//   eject | load | local 0|1 | inhibit 0|1 | cue FRAMES | position
//   nak N | stray N | silence N | short N | malformed N   (the next N replies)
//   drop MS   (the line gone for MS milliseconds, then back at the same link)
// "position" answers "ok FRAMES FIELD SPEED". --timing writes which frame a time reply names
// (the frame at the head when the request has arrived). "ready" on standard output once the
// link is in place; the deck ends on SIGTERM or SIGINT, removing its link and socket.
#include "sim/deck.h"
#include "sim/probeline.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

constexpr double ByteSeconds = 11.0 / 38400.0;

// A pseudo-terminal keeps what the program set except the parity switch and the character size,
// which Linux forces to none and 8 bits (a pseudo-terminal has no bits on a wire); the odd-parity
// choice survives beside them, and is what tells a line set for the deck.
bool LineRight(const sim::ProbeLine& line) {
    const termios t = line.Settings();
    return cfgetospeed(&t) == B38400 && cfgetispeed(&t) == B38400 && (t.c_cflag & CSIZE) == CS8 &&
           (t.c_cflag & PARODD) && !(t.c_cflag & CSTOPB) && !(t.c_lflag & (ICANON | ECHO)) &&
           !(t.c_oflag & OPOST);
}

int Listen(const std::string& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return -1;
    std::strcpy(a.sun_path, path.c_str());
    unlink(path.c_str());
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0) {
        close(s);
        return -1;
    }
    return s;
}

struct Options {
    std::string link, trace, timing;
    bool pal = true;
    int start = 0, length = 90000, at = -1;
};

struct Control {
    std::vector<int> clients;
    std::vector<std::string> pending;
};

std::string Request(const std::string& line, sim::DeckMachine& deck, sim::ProbeLine& probe,
                    const Options& o, double now) {
    char word[32] = "";
    long n = 0;
    const int got = std::sscanf(line.c_str(), "%31s %ld", word, &n);
    if (got < 1) return "error empty";
    const std::string w = word;
    deck.Advance(now);
    if (w == "eject")
        deck.SetCassette(false);
    else if (w == "load")
        deck.SetCassette(true);
    else if (w == "local")
        deck.SetLocal(n != 0);
    else if (w == "inhibit")
        deck.SetRecordInhibit(n != 0);
    else if (w == "cue")
        deck.CueNow(int(n));
    else if (w == "position") {
        char text[96];
        std::snprintf(text, sizeof text, "ok %d %d %g %.4f", deck.Position(), deck.Field(),
                      deck.Speed(), deck.Exact());
        return text;
    } else if (w == "nak")
        deck.InjectFault(sim::DeckMachine::NAK, int(n));
    else if (w == "stray")
        deck.InjectFault(sim::DeckMachine::STRAY, int(n));
    else if (w == "silence")
        deck.InjectFault(sim::DeckMachine::SILENCE, int(n));
    else if (w == "short")
        deck.InjectFault(sim::DeckMachine::SHORT, int(n));
    else if (w == "malformed")
        deck.InjectFault(sim::DeckMachine::MALFORMED, int(n));
    else if (w == "drop") {
        probe.Hangup();
        const long ms = n > 0 ? n : 100;
        timespec ts{ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
        std::string why;
        if (!probe.Reconnect(&why)) return "error " + why;
    } else
        return "error unknown request " + w;
    (void)o;
    return "ok";
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--link")
            o.link = next();
        else if (a == "--trace")
            o.trace = next();
        else if (a == "--timing")
            o.timing = next();
        else if (a == "--standard")
            o.pal = next() != "ntsc";
        else if (a == "--start")
            o.start = std::atoi(next().c_str());
        else if (a == "--length")
            o.length = std::atoi(next().c_str());
        else if (a == "--at")
            o.at = std::atoi(next().c_str());
        else {
            std::fprintf(stderr, "sim-deck: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    sim::ProbeLine line;
    const std::string controlPath = o.link + ".ctl";
    const int listener = o.link.empty() ? -1 : Listen(controlPath);
    if (!o.link.empty() && listener < 0) {
        std::fprintf(stderr, "sim-deck: cannot listen on %s\n", controlPath.c_str());
        return 1;
    }
    if (!o.timing.empty())
        if (FILE* t = std::fopen(o.timing.c_str(), "w")) {
            // Which frame a time reply names: the one at the head when the request has
            // arrived whole. Nothing is recorded yet, so no record delay is known.
            std::fprintf(t, "time-reply-frame 0\n");
            std::fclose(t);
        }
    if (const int status = line.Start("sim-deck", o.link, o.trace)) return status;
    sim::DeckMachine deck(o.pal, o.start, o.length);
    if (o.at >= 0) deck.CueNow(o.at);
    Control control;
    std::string block;
    double blockStarted = 0;
    while (!sim::Stopping()) {
        // The control socket: new clients and their requests.
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        for (int c : control.clients)
            fds.push_back({c, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 0) > 0) {
            if (fds[0].revents & POLLIN) {
                const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    control.clients.push_back(c);
                    control.pending.emplace_back();
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[256];
                const long n = read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    close(fds[i].fd);
                    control.clients[i - 1] = -1;
                    continue;
                }
                std::string& p = control.pending[i - 1];
                p.append(buf, size_t(n));
                for (size_t nl; (nl = p.find('\n')) != std::string::npos;) {
                    const std::string answer =
                        Request(p.substr(0, nl), deck, line, o, Now()) + "\n";
                    p.erase(0, nl + 1);
                    if (write(fds[i].fd, answer.data(), answer.size()) < 0) break;
                }
            }
            for (size_t i = control.clients.size(); i-- > 0;)
                if (control.clients[i] < 0) {
                    control.clients.erase(control.clients.begin() + long(i));
                    control.pending.erase(control.pending.begin() + long(i));
                }
        }
        unsigned char c;
        const int r = line.ReadByte(&c, 5);
        if (r < 0) continue; // the line is gone for now (dropped): wait for it to come back
        const double now = Now();
        if (r == 0) {
            // A block that stops half-way is forgotten, as a deck's receive time-out does.
            if (!block.empty() && now - blockStarted > 0.05) {
                line.TraceReceived(block);
                block.clear();
            }
            continue;
        }
        if (block.empty()) blockStarted = now;
        block.push_back(char(c));
        const size_t want = 3 + (uint8_t(block[0]) & 0x0f);
        if (block.size() < want) continue;
        line.TraceReceived(block);
        if (!LineRight(line)) {
            block.clear();
            continue;
        }
        const std::string reply = deck.Handle(block, now);
        block.clear();
        if (!reply.empty()) line.SendPaced(reply, ByteSeconds);
    }
    for (int c : control.clients)
        close(c);
    if (listener >= 0) close(listener);
    unlink(controlPath.c_str());
    return 0;
}
