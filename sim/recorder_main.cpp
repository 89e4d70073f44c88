// sim-recorder: the transfer sides of the outside disk recorders on the network, listening on
// 127.0.0.1 only.
//
//   sim-recorder --personality a66|a60|accom|wsd|qf --frames N [--store FILE] [--dir DIR]
//                [--ports FILE] [--control PATH] [--log FILE] [--fill N] [--ntsc]
//
// a66 and a60 serve the shell service: the 13-byte rsh handshake (the account "video"), the
// remote command, its status byte; "rcp -f N" and "rcp -t [-d] N" run OpenSSH's scp -f and
// scp -t on the frame directory (one file a frame, named by its number), so the rcp dialogue
// is checked by an independent implementation; the network controller's command words
// ("where", "goto N", "play", "stop", "record", "eject") are answered from the recorder's
// state. wsd serves the login service: the 14-byte sign-on (the account "ddr", terminal
// "vt100"), a greeting, "recv N" and "send N" with a one-byte lead and a closing reply,
// command lines, "where" answered "Frame #N", "logout". accom listens on the stand-in for
// port 2929 ("goto 0" opens the command connection; "recv", "send" with rows and one
// acknowledgement byte), qf on the stand-in for 5678 (two fields, the even rows first). accom
// and qf also serve the login service for their command lines.
//
// The store (--store) holds the frames as the wire carries them, UYVY rows, qf's field by
// field; --dir is the rcp recorders' frame directory. Strict: a malformed handshake or sign-on
// gets the status byte 1 with a text and the close; an unknown command or a frame beyond the
// store gets its error, never acted on. --ports writes the ports in ZINTH_NET_PORTS's form.
// Faults, one line a connection on the control socket (answered "ok"): "close-mid N" (close in
// the middle of the N-th frame from now), "stall-mid N" (half of it, then silence),
// "stall N" (silence before the N-th frame's reply), "rcp-error TEXT", "bad-header",
// "long-reply", "clear"; "pace MS" (each frame of the direct and login connections taken or
// served MS ms before its acknowledgement, as a recorder writing at its disk's speed; kept
// until "clear"). The log has a line per burst: "C<connection> <|> bytes" (escaped,
// the first 80 bytes and the count), and "C<connection> pause" before a burst that came after
// at least 4 ms of quiet in the middle of a transfer.
// The SCSI and page-bus faces (recorderfaces.h), each on a Unix socket: --scsi PATH the block
// recorder's (a66, on its own disk image --disk FILE of --block-length bytes a block) or the
// field recorder's (qf) SCSI target; --window PATH the raw-window device file (wsd, accom);
// --gio PATH the page bus's device file (wsd, its 4-byte frames in --gio-store FILE). Their
// faults are control lines as well ("check", "not-ready", "silence", "drop", "short",
// "vanish", "reserved"), their commands log lines.
// --serial PATH starts the personality's deck side on a pseudo-terminal linked at PATH: a60 the
// packet recorder (sim/ddrpacket.h), a65 and a66 the text-line recorder (--baud, --version),
// accom the key panel (sim/ddrfamilies.h). Every recorder plays its frames at its position on
// --video-out and records --video-in, at the frame clock --clock (the other families'
// transport: sim/ddrdeck.h); its control lines ("state", its faults) are on the control
// socket. The command words of each family are its own: a66 the text-line network model over
// the shell service, wsd the login-service recorder, accom the key panel's text on 2929, qf the
// field recorder's texts (its SCSI command channel and login lines). A partial command line
// left waiting is acknowledged "OK" and acted on at its newline.
// wsd with --deck-tape FILE (--deck-start COUNT, --deck-length FRAMES, --deck-edit-offset N)
// has a deck of its own, whose tape its "edit" lines record onto its disk and lay its disk onto
// (sim/ddrlogindeck.h; its "tape" control line); --gio-shared puts the page bus on the
// recorder's store itself, its frames converted to and from the bus's 4-byte pixels, so that
// every face moves the same disk.
// "ready" on standard output once it listens; SIGTERM ends it.
#include "sim/ddrdeck.h"
#include "sim/ddrfamilies.h"
#include "sim/ddrlogindeck.h"
#include "sim/ddrpacket.h"
#include "sim/recorderfaces.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string personality = "wsd";
int frames = 100;
int height = 576;
int frameBytes = 720 * 576 * 2;
std::string storePath, dirPath, logPath, controlPath, portsPath;
int storeFd = -1;
std::atomic<int> position{0};
std::atomic<int> connections{0};

// The armed fault and the frames served since it was armed.
std::mutex faultLock;
std::string fault;
int faultFrame = 0;
std::string faultText;
int servedSince = 0;
// Milliseconds the recorder takes over each frame before it acknowledges it (its own disk's
// speed); 0: at once.
std::atomic<int> paceMs{0};
void Pace() {
    if (const int ms = paceMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::mutex logLock;
FILE* logFile = nullptr;

std::string Escape(const char* p, size_t n) {
    return ddrdeck::Escape(std::string(p, n));
}

void LogBurst(int conn, char dir, const char* p, size_t n) {
    if (!logFile) return;
    std::lock_guard<std::mutex> g(logLock);
    std::fprintf(logFile, "C%d %c %s%s (%zu)\n", conn, dir, Escape(p, n < 80 ? n : 80).c_str(),
                 n > 80 ? "..." : "", n);
    std::fflush(logFile);
}
void LogLine(int conn, const char* text) {
    if (!logFile) return;
    std::lock_guard<std::mutex> g(logLock);
    std::fprintf(logFile, "C%d %s\n", conn, text);
    std::fflush(logFile);
}

// The fault due for the frame about to be served, counted once a frame.
std::string NextFrameFault() {
    std::lock_guard<std::mutex> g(faultLock);
    const int n = servedSince++;
    if ((fault == "close-mid" || fault == "stall-mid" || fault == "stall") && n == faultFrame) {
        std::string f = fault;
        fault.clear();
        return f;
    }
    return "";
}
std::string TakeFault(const char* which) {
    std::lock_guard<std::mutex> g(faultLock);
    if (fault != which) return "";
    fault.clear();
    return faultText.empty() ? std::string(which) : faultText;
}

// A connection with its log: every byte in and out goes through it.
struct Conn {
    int fd;
    int id;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    bool watchPauses = false;
    bool ReadSome(char* p, size_t n, ssize_t* got) {
        *got = recv(fd, p, n, 0);
        if (*got <= 0) return false;
        const auto now = std::chrono::steady_clock::now();
        if (watchPauses && now - last >= std::chrono::milliseconds(4)) LogLine(id, "pause");
        last = now;
        LogBurst(id, '<', p, size_t(*got));
        return true;
    }
    bool Read(void* buffer, size_t n) {
        char* p = static_cast<char*>(buffer);
        for (size_t at = 0; at < n;) {
            ssize_t got;
            if (!ReadSome(p + at, n - at, &got)) return false;
            at += size_t(got);
        }
        return true;
    }
    // A line up to its newline (at most max bytes): false on a close or an over-long line. A
    // partial line left waiting 20 ms is acknowledged once, as a recorder takes a prepared
    // command and acts on it at its newline.
    bool Line(std::string* line, size_t max = 256) {
        line->clear();
        char c;
        bool held = false;
        while (line->size() < max) {
            if (!line->empty() && !held) {
                pollfd p = {fd, POLLIN, 0};
                if (poll(&p, 1, 20) == 0) {
                    LogBurst(id, '<', (*line + " (held)").data(), line->size() + 7);
                    held = true;
                    if (!Text("OK\n")) return false;
                    continue;
                }
            }
            const ssize_t r = recv(fd, &c, 1, 0);
            if (r <= 0) return false;
            if (c == '\n') {
                LogBurst(id, '<', (*line + "\n").data(), line->size() + 1);
                return true;
            }
            *line += c;
        }
        return false;
    }
    bool Write(const void* p, size_t n) {
        LogBurst(id, '>', static_cast<const char*>(p), n);
        const char* q = static_cast<const char*>(p);
        for (size_t at = 0; at < n;) {
            const ssize_t w = send(fd, q + at, n - at, MSG_NOSIGNAL);
            if (w <= 0) return false;
            at += size_t(w);
        }
        return true;
    }
    bool Text(const std::string& s) { return Write(s.data(), s.size()); }
    void Watch(bool on) { watchPauses = on; }
};

// Silence until the other side gives up (or the recorder is ended).
void Stall(Conn& c) {
    char b[4096];
    while (recv(c.fd, b, sizeof b, 0) > 0) {
    }
}

bool FrameNumber(const std::string& text, int* n) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end) return false;
    *n = int(v);
    return v >= 0 && v < frames;
}

std::vector<char> LoadFrame(int n) {
    std::vector<char> f(size_t(frameBytes), 0);
    if (pread(storeFd, f.data(), f.size(), off_t(n) * frameBytes) < 0) f.assign(f.size(), 0);
    return f;
}
void StoreFrame(int n, const std::vector<char>& f) {
    if (pwrite(storeFd, f.data(), f.size(), off_t(n) * frameBytes) != ssize_t(f.size()))
        std::perror("sim-recorder: store");
}

// A command word of the recorder's controller: its reply, or "" when it does not know it.
std::string ControllerCommand(const std::string& line) {
    std::string family;
    if (personality == "wsd" && logindeck::Active()) family = logindeck::Command(line);
    if (!family.empty()) return family;
    if (personality == "wsd")
        family = ddrfamily::LoginCommand(line);
    else if (personality == "accom")
        family = ddrfamily::KeyPanelText(line);
    else if (personality == "qf")
        family = ddrfamily::FieldCommand(line) ? "OK\n" : "";
    else if (personality == "a66")
        family = ddrfamily::TextLineRemote(line);
    if (!family.empty()) return family;
    int n = 0;
    if (line == "where") return "Frame #" + std::to_string(position.load()) + "\n";
    if (line.rfind("goto ", 0) == 0) {
        if (!FrameNumber(line.substr(5), &n)) return "ERROR frame beyond the store\n";
        position = n;
        return "OK\n";
    }
    if (line == "play" || line == "stop" || line == "record" || line == "eject" || line == "goto")
        return "OK\n";
    return "";
}

// The armed fault on a frame about to move: true to move it whole; otherwise half of it moves
// (move(half)) or none, then the close or the silence, and false ends the connection.
template <class Move>
bool Unfaulted(Conn& c, Move move) {
    const std::string due = NextFrameFault();
    if (due.empty()) return true;
    if (due != "stall") move(size_t(frameBytes) / 2);
    if (due != "close-mid") Stall(c);
    return false;
}

// Sends a frame with the armed fault applied: false when the connection is to end.
bool ServeFrame(Conn& c, const std::vector<char>& f) {
    if (!Unfaulted(c, [&](size_t half) { c.Write(f.data(), half); })) return false;
    return c.Write(f.data(), f.size());
}
// Receives a frame with the armed fault applied.
bool TakeFrame(Conn& c, std::vector<char>* f) {
    f->assign(size_t(frameBytes), 0);
    if (!Unfaulted(c, [&](size_t half) { c.Read(f->data(), half); })) return false;
    return c.Read(f->data(), f->size());
}

// A command connection's line answered, or a long reply when that fault is armed.
bool AnswerCommand(Conn& c, const std::string& line) {
    if (!TakeFault("long-reply").empty()) {
        std::string big(size_t(1) << 20, 'x');
        big.push_back('\n');
        return c.Text(big);
    }
    const std::string due = ddrdeck::NextCommandFault();
    if (due == "hangup") return false; // the connection closes with the command taken
    if (due == "mute") return true;
    std::string reply = ControllerCommand(line);
    if (reply.empty()) reply = "ERROR unknown command\n";
    if (due == "cut") reply.resize(reply.size() / 2);
    if (due == "long") {
        reply.append(300, '9');
        reply += '\n';
    }
    return c.Text(reply);
}

// ---- The login service (wsd's frames; every personality's command lines) ----

void LoginSession(Conn& c) {
    char signOn[14];
    static const char expected[14] = {0,   'd', 'd', 'r', 0,   'd', 'd',
                                      'r', 0,   'v', 't', '1', '0', '0'};
    if (!c.Read(signOn, sizeof signOn) || std::memcmp(signOn, expected, 14) != 0) {
        c.Write("\x01login refused\n", 15);
        return;
    }
    c.Write("\0WSD ready\r\n", 12);
    std::string line;
    while (c.Line(&line)) {
        int n = 0;
        if (line == "logout") return;
        const bool recvFrame = line.rfind("recv ", 0) == 0, sendFrame = line.rfind("send ", 0) == 0;
        if ((recvFrame || sendFrame) && personality == "wsd") {
            if (!FrameNumber(line.substr(5), &n)) {
                c.Text("ERROR frame beyond the store\n");
                return;
            }
            c.Watch(true);
            if (!c.Write("\0", 1)) return;
            if (recvFrame) {
                if (!ServeFrame(c, LoadFrame(n))) return;
            } else {
                std::vector<char> f;
                if (!TakeFrame(c, &f)) return;
                StoreFrame(n, f);
            }
            Pace();
            if (!c.Text("OK\n")) return;
            continue;
        }
        if (!AnswerCommand(c, line)) return;
    }
}

// ---- Ports 2929 and 5678 ----

void DirectSession(Conn& c) {
    std::string line;
    const bool qf = personality == "qf";
    while (c.Line(&line)) {
        int n = 0;
        if (line == "logout") return;
        const bool recvFrame = line.rfind("recv ", 0) == 0, sendFrame = line.rfind("send ", 0) == 0;
        if (recvFrame || sendFrame) {
            if (!FrameNumber(line.substr(5), &n)) {
                c.Text("ERROR frame beyond the store\n");
                return;
            }
            if (recvFrame) {
                if (!ServeFrame(c, LoadFrame(n))) return;
            } else {
                std::vector<char> f;
                if (!TakeFrame(c, &f)) return;
                StoreFrame(n, f);
            }
            Pace();
            if (!(qf ? c.Text("OK\n") : c.Write("\x06", 1))) return;
            continue;
        }
        if (!AnswerCommand(c, line)) return;
    }
}

// ---- The shell service: rsh and rcp ----

// Runs scp with its standard input and output on pipes relayed to the connection; the armed
// fault acts on the relay.
void RunScp(Conn& c, const std::vector<std::string>& args, bool pulling) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "scp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        c.Text("\x01scp is not installed\n");
        close(in[1]);
        close(out[0]);
        return;
    }
    // Faults on the frame's bytes: where the relay cuts or goes silent. A directory receive
    // carries every frame of the transfer; the others one.
    std::string due;
    long long limit = -1; // bytes of the stream after which the fault acts
    if (args.size() == 4) {
        std::lock_guard<std::mutex> g(faultLock);
        if (fault == "close-mid" || fault == "stall-mid" || fault == "stall") {
            due = fault;
            limit =
                (long long)faultFrame * (frameBytes + 40) + (fault == "stall" ? 0 : frameBytes / 2);
            fault.clear();
        }
    } else {
        due = NextFrameFault();
        if (!due.empty()) limit = due == "stall" ? 0 : 64 + frameBytes / 2;
    }
    long long relayed = 0;
    c.watchPauses = !pulling;
    pollfd p[2] = {{c.fd, POLLIN, 0}, {out[0], POLLIN, 0}};
    bool open = true;
    while (open) {
        if (poll(p, 2, -1) < 0 && errno != EINTR) break;
        char b[65536];
        if (p[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(out[0], b, sizeof b);
            if (n <= 0) break;
            ssize_t send = n;
            if (pulling && limit >= 0 && relayed + n > limit) send = ssize_t(limit - relayed);
            if (send > 0 && !c.Write(b, size_t(send))) break;
            relayed += pulling ? send : 0;
            if (pulling && limit >= 0 && relayed >= limit) {
                if (due != "close-mid") Stall(c);
                break;
            }
        }
        if (p[0].revents & (POLLIN | POLLHUP)) {
            ssize_t n = 0;
            if (!c.ReadSome(b, sizeof b, &n)) {
                open = false;
                break;
            }
            if (!pulling && limit >= 0) {
                relayed += n;
                if (relayed >= limit) {
                    if (due != "close-mid") Stall(c);
                    break;
                }
            }
            if (write(in[1], b, size_t(n)) != n) break;
        }
    }
    close(in[1]);
    close(out[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// A source of our own for the faults scp does not make: an error status, a wrong header.
void FakeSource(Conn& c, const std::string& error, bool badHeader, int frame) {
    char ready;
    if (!c.Read(&ready, 1)) return;
    if (!error.empty()) {
        c.Text("\x01"
               "rcp: " +
               error + "\n");
        return;
    }
    if (badHeader) {
        const std::string h =
            "C0666 " + std::to_string(frameBytes / 2) + " " + std::to_string(frame) + "\n";
        c.Text(h);
        if (!c.Read(&ready, 1)) return;
        std::vector<char> half(size_t(frameBytes / 2), 0);
        c.Write(half.data(), half.size());
        c.Write("\0", 1);
        c.Read(&ready, 1);
    }
}

bool ReadField(Conn& c, std::string* field, size_t max) {
    field->clear();
    char ch;
    while (field->size() <= max) {
        if (recv(c.fd, &ch, 1, 0) != 1) return false;
        if (ch == 0) return true;
        *field += ch;
    }
    return false;
}

void ShellSession(Conn& c) {
    std::string port, local, remote, command;
    const bool ok = ReadField(c, &port, 8) && ReadField(c, &local, 16) &&
                    ReadField(c, &remote, 16) && port.empty() && local == "video" &&
                    remote == "video";
    LogBurst(c.id, '<', (port + '\0' + local + '\0' + remote + '\0').data(),
             port.size() + local.size() + remote.size() + 3);
    if (!ok) {
        c.Text("\x01"
               "Permission denied.\n");
        return;
    }
    if (!ReadField(c, &command, 1024)) {
        c.Text("\x01"
               "Command too long.\n");
        return;
    }
    LogBurst(c.id, '<', (command + '\0').data(), command.size() + 1);
    const bool rcpPull = command.rfind("rcp -f ", 0) == 0;
    const bool rcpPushDir = command.rfind("rcp -t -d ", 0) == 0;
    const bool rcpPush = !rcpPushDir && command.rfind("rcp -t ", 0) == 0;
    int n = 0;
    if (rcpPull || rcpPush || rcpPushDir) {
        const std::string number = command.substr(rcpPushDir ? 10 : 7);
        if (!FrameNumber(number, &n)) {
            c.Text("\x01"
                   "rcp: frame " +
                   number + " beyond the store\n");
            return;
        }
        c.Write("\0", 1);
        const std::string error = TakeFault("rcp-error");
        const bool badHeader = !TakeFault("bad-header").empty();
        if (rcpPull && (!error.empty() || badHeader)) {
            FakeSource(c, error, badHeader, n);
            return;
        }
        if (rcpPull) RunScp(c, {"scp", "-f", dirPath + "/" + number}, true);
        if (rcpPush) RunScp(c, {"scp", "-t", dirPath + "/" + number}, false);
        if (rcpPushDir) RunScp(c, {"scp", "-t", "-d", dirPath}, false);
        return;
    }
    if (!TakeFault("long-reply").empty()) {
        c.Write("\0", 1);
        const std::string big(size_t(1) << 20, 'x');
        c.Text(big);
    } else {
        const std::string due = ddrdeck::NextCommandFault();
        if (due == "hangup") return; // closed with the command taken
        std::string reply = ControllerCommand(command);
        if (due == "cut") reply.resize(reply.size() / 2);
        if (due == "long") {
            reply.append(300, '9');
            reply += '\n';
        }
        if (due == "mute") {
            Stall(c);
            return;
        }
        if (reply.empty()) {
            c.Text("\x01"
                   "unknown command\n");
            return;
        }
        c.Write("\0", 1);
        c.Text(reply);
    }
    shutdown(c.fd, SHUT_WR);
    Stall(c); // until the caller's closing byte and close
}

// ---- Listening ----

int Listen(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
        std::perror("sim-recorder: listen");
        std::exit(1);
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

void Serve(int listener, void (*session)(Conn&)) {
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A recorder answers at once: its short replies are not held back behind a frame.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread([fd, session] {
            Conn c{fd, ++connections};
            session(c);
            close(fd);
            LogLine(c.id, "closed");
        }).detach();
    }
}

void ControlLoop(int listener) {
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        char b[512];
        const ssize_t n = read(fd, b, sizeof b - 1);
        if (n > 0) {
            b[n] = 0;
            std::string line(b);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            std::string deck = logindeck::Control(line);
            if (deck.empty())
                deck = personality == "a60" ? deckside::Control(line) : ddrdeck::Control(line);
            if (!deck.empty()) {
                if (line == "state" && personality == "accom")
                    deck += " panel " + ddrfamily::KeyPanelState();
                deck += "\n";
                if (write(fd, deck.data(), deck.size()) != ssize_t(deck.size())) {
                }
                close(fd);
                continue;
            }
            if (recorderfaces::Control(line)) {
                if (write(fd, "ok\n", 3) != 3) {
                }
                close(fd);
                continue;
            }
            const size_t sp = line.find(' ');
            const std::string word = line.substr(0, sp);
            const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
            if (word == "pace" || word == "clear") paceMs = std::atoi(rest.c_str());
            if (word != "pace") {
                std::lock_guard<std::mutex> g(faultLock);
                fault = word == "clear" ? "" : word;
                faultFrame = std::atoi(rest.c_str());
                faultText = word == "rcp-error" ? rest : "";
                servedSince = 0;
            }
            if (write(fd, "ok\n", 3) != 3) {
            }
        }
        close(fd);
    }
}

// A picture for the demo's frames: a gradient with a bar a frame number long.
void Fill(int count) {
    std::vector<char> f(static_cast<size_t>(frameBytes));
    for (int n = 0; n < count && n < frames; ++n) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 720; x += 2) {
                char* q = f.data() + size_t(y) * 1440 + size_t(x) * 2;
                const bool bar = y > 40 && y < 60 && x < 40 + n * 12;
                q[0] = char(128 + (x - 360) / 6);
                q[2] = char(128 + (y - 288) / 5);
                q[1] = q[3] = char(bar ? 235 : 16 + (x + y) * 200 / 1300);
            }
        if (!dirPath.empty()) {
            const std::string path = dirPath + "/" + std::to_string(n);
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd >= 0 && write(fd, f.data(), f.size()) != ssize_t(f.size()))
                std::perror("sim-recorder: fill");
            if (fd >= 0) close(fd);
        } else {
            StoreFrame(n, f);
        }
    }
}

// The deck side of the personality, on its serial line: the frames it plays and records are
// the ones its transfer faces read and write.
bool StartDeckSide(const std::string& link, const std::string& out, const std::string& in,
                   const std::string& clock) {
    deckside::Recorder r;
    r.position = &position;
    r.frames = frames;
    r.height = height;
    r.log = LogLine;
    r.videoOut = out;
    r.videoIn = in;
    r.clock = clock;
    r.load = [](int n) {
        if (n < 0 || n >= frames) return std::string();
        if (!dirPath.empty()) {
            std::string f;
            FILE* file = std::fopen((dirPath + "/" + std::to_string(n)).c_str(), "rb");
            if (!file) return std::string(size_t(frameBytes), '\0');
            f.resize(size_t(frameBytes));
            f.resize(std::fread(f.data(), 1, f.size(), file));
            std::fclose(file);
            return f;
        }
        const std::vector<char> f = LoadFrame(n);
        return std::string(f.begin(), f.end());
    };
    r.store = [](int n, const std::string& f) {
        if (n < 0 || n >= frames) return;
        if (!dirPath.empty()) {
            FILE* file = std::fopen((dirPath + "/" + std::to_string(n)).c_str(), "wb");
            if (file) {
                std::fwrite(f.data(), 1, f.size(), file);
                std::fclose(file);
            }
            return;
        }
        StoreFrame(n, std::vector<char>(f.begin(), f.end()));
    };
    if (personality == "a60") return deckside::StartPacket(r, link);
    std::fprintf(stderr, "sim-recorder: %s has no serial deck side\n", personality.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    int fill = 0, blockLength = 512;
    std::string scsiPath, diskPath, windowPath, gioPath, gioStore;
    std::string serialPath, clockPath, videoOut, videoIn; // the deck side: its line and cables
    logindeck::Setup loginDeck;                           // wsd: the deck its edit lines drive
    bool gioShared = false;
    unsigned baud = 9600;
    double version = 1.6;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--personality")
            personality = v, ++i;
        else if (a == "--frames")
            frames = std::atoi(v), ++i;
        else if (a == "--store")
            storePath = v, ++i;
        else if (a == "--dir")
            dirPath = v, ++i;
        else if (a == "--ports")
            portsPath = v, ++i;
        else if (a == "--control")
            controlPath = v, ++i;
        else if (a == "--log")
            logPath = v, ++i;
        else if (a == "--fill")
            fill = std::atoi(v), ++i;
        else if (a == "--ntsc")
            height = 486;
        else if (a == "--scsi")
            scsiPath = v, ++i;
        else if (a == "--disk")
            diskPath = v, ++i;
        else if (a == "--block-length")
            blockLength = std::atoi(v), ++i;
        else if (a == "--window")
            windowPath = v, ++i;
        else if (a == "--gio")
            gioPath = v, ++i;
        else if (a == "--gio-store")
            gioStore = v, ++i;
        else if (a == "--serial")
            serialPath = v, ++i;
        else if (a == "--baud")
            baud = unsigned(std::atoi(v)), ++i;
        else if (a == "--version")
            version = std::atof(v), ++i;
        else if (a == "--clock")
            clockPath = v, ++i;
        else if (a == "--video-out")
            videoOut = v, ++i;
        else if (a == "--video-in")
            videoIn = v, ++i;
        else if (a == "--deck-tape")
            loginDeck.tape = v, ++i;
        else if (a == "--deck-start")
            loginDeck.start = std::atoi(v), ++i;
        else if (a == "--deck-length")
            loginDeck.length = std::atoi(v), ++i;
        else if (a == "--deck-edit-offset")
            loginDeck.editOffset = std::atoi(v), ++i;
        else if (a == "--gio-shared")
            gioShared = true;
        else {
            std::fprintf(stderr, "sim-recorder: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    frameBytes = 720 * height * 2;
    umask(0); // scp gives the files the header's mode, 0666
    signal(SIGPIPE, SIG_IGN);
    const bool rcp = personality == "a66" || personality == "a60";
    if (!rcp && personality != "wsd" && personality != "accom" && personality != "qf" &&
        personality != "a65") {
        std::fprintf(stderr, "sim-recorder: unknown personality %s\n", personality.c_str());
        return 2;
    }
    if (rcp && dirPath.empty()) {
        std::fprintf(stderr, "sim-recorder: --dir is needed for %s\n", personality.c_str());
        return 2;
    }
    if (!rcp) {
        if (storePath.empty()) {
            std::fprintf(stderr, "sim-recorder: --store is needed for %s\n", personality.c_str());
            return 2;
        }
        storeFd = open(storePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (storeFd < 0 || ftruncate(storeFd, off_t(frames) * frameBytes) != 0) {
            std::perror("sim-recorder: store");
            return 1;
        }
    } else {
        mkdir(dirPath.c_str(), 0777);
    }
    if (!logPath.empty()) logFile = std::fopen(logPath.c_str(), "a");
    Fill(fill);

    int shellPort = 0, loginPort = 0, dataPort = 0;
    const int login = Listen(&loginPort);
    std::thread(Serve, login, LoginSession).detach();
    std::string ports = "login=" + std::to_string(loginPort);
    if (rcp) {
        const int shell = Listen(&shellPort);
        std::thread(Serve, shell, ShellSession).detach();
        ports += ",shell=" + std::to_string(shellPort);
    } else if (personality != "wsd") {
        const int data = Listen(&dataPort);
        std::thread(Serve, data, DirectSession).detach();
        ports += std::string(personality == "qf" ? ",5678=" : ",2929=") + std::to_string(dataPort);
    }
    recorderfaces::Store faces;
    faces.personality = personality;
    faces.fd = storeFd;
    faces.frames = frames;
    faces.height = height;
    faces.frameBytes = frameBytes;
    faces.log = LogLine;
    faces.nextConnection = [] { return ++connections; };
    faces.command = ddrfamily::FieldCommand;
    faces.pageShared = gioShared;
    if (!loginDeck.tape.empty()) {
        if (personality != "wsd") {
            std::fprintf(stderr, "sim-recorder: %s has no deck of its own\n", personality.c_str());
            return 2;
        }
        loginDeck.pal = height == 576;
        loginDeck.storeFd = storeFd;
        loginDeck.storeFrames = frames;
        loginDeck.frameBytes = frameBytes;
        std::string why;
        if (!logindeck::Start(loginDeck, &why)) {
            std::fprintf(stderr, "sim-recorder: %s\n", why.c_str());
            return 1;
        }
    }
    ddrdeck::Setup deck;
    deck.frames = frames;
    deck.frameBytes = frameBytes;
    deck.height = height;
    deck.storeFd = storeFd;
    deck.dir = dirPath;
    deck.clock = clockPath;
    // The packet recorder moves its cables itself.
    const bool packet = personality == "a60";
    deck.videoOut = packet ? "" : videoOut;
    deck.videoIn = packet ? "" : videoIn;
    deck.log = LogLine;
    std::string why;
    if (!ddrdeck::Start(deck, &why)) {
        std::fprintf(stderr, "sim-recorder: %s\n", why.c_str());
        return 1;
    }
    if (!serialPath.empty() && !packet) {
        const bool textLine = personality == "a65" || personality == "a66";
        if (!textLine && personality != "accom") {
            std::fprintf(stderr, "sim-recorder: %s has no serial line\n", personality.c_str());
            return 2;
        }
        if (!(textLine ? ddrfamily::StartTextLine(serialPath, baud, version, &why)
                       : ddrfamily::StartKeyPanel(serialPath, &why))) {
            std::fprintf(stderr, "sim-recorder: %s\n", why.c_str());
            return 1;
        }
    }
    const bool facesOk =
        (scsiPath.empty() ||
         ((personality == "a66" || personality == "qf") &&
          recorderfaces::StartScsiTarget(faces, scsiPath, blockLength, diskPath))) &&
        (windowPath.empty() || ((personality == "wsd" || personality == "accom") &&
                                recorderfaces::StartWindowFile(faces, windowPath))) &&
        (gioPath.empty() ||
         (personality == "wsd" && recorderfaces::StartPageBus(faces, gioPath, gioStore)));
    if (!facesOk) {
        std::fprintf(stderr, "sim-recorder: a face that %s does not have\n", personality.c_str());
        return 2;
    }
    if (!serialPath.empty() && packet && !StartDeckSide(serialPath, videoOut, videoIn, clockPath))
        return 2;
    if (!controlPath.empty()) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", controlPath.c_str());
        unlink(controlPath.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
            std::perror("sim-recorder: control");
            return 1;
        }
        std::thread(ControlLoop, fd).detach();
    }
    if (!portsPath.empty()) {
        FILE* f = std::fopen((portsPath + ".new").c_str(), "w");
        if (f) {
            std::fprintf(f, "%s\n", ports.c_str());
            std::fclose(f);
            std::rename((portsPath + ".new").c_str(), portsPath.c_str());
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        pause(); // SIGTERM ends it
}
