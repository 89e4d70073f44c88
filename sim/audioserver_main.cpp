// A simulated outside audio server. It serves the audio protocol on a loopback TCP port and
// through the shared exchange block at once, and is strict as the real one: a request whose
// header byte disagrees with its cells, an unknown class or method code, an object it never
// made, arguments short of or beyond the method's, or a string count that runs past the
// message is answered with 101 and logged with the reason. It parses and builds its cells with
// code of its own, so that a fault of the program's cell code cannot hide itself on both sides.
//
//   sim-audioserver [--port N] [--store DIR] [--log FILE] [--strips N] [--controls N]
//                   [--inputs N] [--outputs N] [--meters A,B,C,D] [--no-block] [--exit-on-close]
//                   [--sink FILE] [--sink-log FILE] [--source FILE] [--record-delay MS]
//                   [--line-in FILE] [--record-start MS] [--tone HZ]
//                   [--host-volume DIR]
//                   [--control PATH]
//                   [--refuse CODE[:NTH]] [--fault KIND[:ARG][@N | @mCODE]]...
//
// --port 0 (the default) takes a free port; "ready PORT" on standard output once both
// transports serve. --store holds the audio store (one AIFF file per sound file). --log writes
// every request ("> " and its cells in hex), its reply ("< ") and every refusal ("! " and the
// reason). --sink receives the players' segments mixed per output channel (raw 16-bit
// big-endian, --outputs channels), paced by the monotonic clock, each block logged ("~ played")
// with the time it went out; --sink-log writes a line a block of when it is heard: the player,
// the player's time of its first frame in seconds and the monotonic clock's nanoseconds when that
// frame plays (the player's start plus the frames before it at its rate), for measuring sound
// against picture. A sound of the store is also reached as its channels: "NAME.K" with no file
// of its own is channel K of the sound NAME (an AIFF taken in whole answers as a clip's two
// channel files). The recorder records from the --source AIFF into the store,
// starting --record-delay milliseconds after its start; a take prepared under a name that ends
// in ":LABEL" is kept as NAME:LABEL (the name the workstation gives the recorded clip).
// --tone HZ has the recorder record a sine of HZ at 48 kHz, stereo, half the full level, for as
// long as it ran, in place of a --source file (a generator on its input).
// --line-in names the server's live input instead (a deck's audio output cabled to it): raw
// 16-bit big-endian stereo in a file another program appends to in real time, read from its end
// as it grows; the recorder then keeps what reaches it there while it runs, pauses left out:
// it runs --record-start milliseconds (80, two PAL frames) after it is started, and its input
// reaches it --record-delay milliseconds after it was heard on the line (the delay it reports),
// so a take's first sample is the sound heard at its start plus the start time less the delay.
// An input that brings nothing records nothing: the take is empty and the recorder's time
// stays 0, as a digital input without a signal gives a recorder nothing to lock to.
// --refuse answers the NTH call of a method code (every one without NTH) with 101.
// --fault shapes the reply to request N (counted from 1 over all sessions) or to the first call
// of method CODE: nullack, unknown (102), cut:K (K bytes of it, then the connection is closed),
// drop (the connection closed in the middle of it), silence (no reply), long (129 cells),
// strcount (a string count past the buffer), delay:MS.
// --control PATH listens on a local socket for "fault RULE" and "refuse RULE" lines, as the
// options take them (a fault without "@" shapes the next reply), each answered "ok" or with the
// reason. --host-volume names the host volume's directory until unix_mount_volume mounts one.
// Started without arguments (as the program starts it) it reads the same options, one a line,
// from audioserver.cfg in the installation directory ($ZINTH_HOME, else
// ~/.local/share/zinth) and ends after answering the close request.
#include "audio/aiff.h"
#include "audio/exchangeblock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- settings ----

struct Fault {
    std::string kind;
    long arg = 0;
    long request = 0; // 0: see method
    int method = -1;
    bool used = false;
};

struct Settings {
    int port = 0;
    std::string store;
    std::string log;
    int strips = 4;
    int controls = 8;
    long inputs = 8;
    long outputs = 8;
    int32_t meters[4] = {0, 0, 0, 0};
    bool block = true;
    bool exitOnClose = false;
    std::string sink;    // where the players' mix goes, raw 16-bit big-endian
    std::string sinkLog; // when each block of the sink is heard
    std::string source;  // what the recorder records
    std::string lineIn;  // or the live input it records from
    long toneHz = 0;     // or a sine it records
    long recordDelayMs = 0;
    long recordStartMs = 80;
    std::map<int, long> refuse; // method code -> nth call (0: every)
    std::vector<Fault> faults;
};

Settings settings;
// The host volume: the program's mount directory (unix_mount_volume), else --host-volume.
std::string hostVolume;
std::string controlPath;
std::atomic<bool> stopping{false};
std::mutex serverLock; // one request at a time, whichever transport it came by
FILE* logFile = nullptr;
long requestNumber = 0;
std::map<int, long> callsOfMethod;

void Log(const std::string& line) {
    if (!logFile) return;
    std::fputs((line + "\n").c_str(), logFile);
    std::fflush(logFile);
}

std::string Hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        if (i && i % 8 == 0) out += ' ';
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out += b;
    }
    return out;
}

bool ParseOption(const std::string& name, const std::string& value, std::string* why) {
    auto number = [&](long* out) {
        char* end = nullptr;
        *out = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end) {
            *why = name + " needs a number, not \"" + value + "\"";
            return false;
        }
        return true;
    };
    long n = 0;
    if (name == "--port") {
        if (!number(&n) || n < 0 || n > 65535) return false;
        settings.port = int(n);
    } else if (name == "--control") {
        controlPath = value;
    } else if (name == "--host-volume") {
        hostVolume = value;
    } else if (name == "--sink") {
        settings.sink = value;
    } else if (name == "--sink-log") {
        settings.sinkLog = value;
    } else if (name == "--source") {
        settings.source = value;
    } else if (name == "--tone") {
        if (!number(&n) || n <= 0 || n >= 24000) {
            if (why->empty()) *why = "--tone needs a frequency below 24000 Hz, not \"" + value + "\"";
            return false;
        }
        settings.toneHz = n;
    } else if (name == "--line-in") {
        settings.lineIn = value;
    } else if (name == "--record-start") {
        if (!number(&n) || n < 0) return false;
        settings.recordStartMs = n;
    } else if (name == "--record-delay") {
        if (!number(&n) || n < 0) return false;
        settings.recordDelayMs = n;
    } else if (name == "--store") {
        settings.store = value;
    } else if (name == "--log") {
        settings.log = value;
    } else if (name == "--strips") {
        if (!number(&n) || n < 0 || n > 64) return false;
        settings.strips = int(n);
    } else if (name == "--controls") {
        if (!number(&n) || n < 0 || n > 64) return false;
        settings.controls = int(n);
    } else if (name == "--inputs") {
        if (!number(&n)) return false;
        settings.inputs = n;
    } else if (name == "--outputs") {
        if (!number(&n)) return false;
        settings.outputs = n;
    } else if (name == "--meters") {
        std::stringstream s(value);
        std::string item;
        for (int i = 0; i < 4 && std::getline(s, item, ','); ++i)
            settings.meters[i] = int32_t(std::strtol(item.c_str(), nullptr, 10));
    } else if (name == "--refuse") {
        const size_t colon = value.find(':');
        const int code = std::atoi(value.substr(0, colon).c_str());
        settings.refuse[code] =
            colon == std::string::npos ? 0 : std::atol(value.c_str() + colon + 1);
    } else if (name == "--fault") {
        Fault f;
        std::string rule = value;
        if (const size_t at = rule.find('@'); at != std::string::npos) {
            const std::string when = rule.substr(at + 1);
            rule.resize(at);
            if (!when.empty() && when[0] == 'm')
                f.method = std::atoi(when.c_str() + 1);
            else
                f.request = std::atol(when.c_str());
        } else {
            f.request = 1;
        }
        if (const size_t colon = rule.find(':'); colon != std::string::npos) {
            f.arg = std::atol(rule.c_str() + colon + 1);
            rule.resize(colon);
        }
        static const char* kinds[] = {"nullack", "unknown", "cut",      "drop",
                                      "silence", "long",    "strcount", "delay"};
        if (std::find_if(std::begin(kinds), std::end(kinds),
                         [&](const char* k) { return rule == k; }) == std::end(kinds)) {
            *why = "unknown fault " + rule;
            return false;
        }
        f.kind = rule;
        settings.faults.push_back(f);
    } else {
        *why = "unknown option " + name;
        return false;
    }
    return true;
}

// ---- the cells, read and written here with code of this program's own ----

struct Refusal {
    std::string why;
};

class Cells {
public:
    Cells(const uint8_t* bytes, int cells) : bytes_(bytes), cells_(cells) {}
    bool more() const { return at_ < cells_; }
    int left() const { return cells_ - at_; }
    int position() const { return at_; }
    short Short(const char* what) {
        const uint8_t* c = next(what);
        for (int i = 2; i < 8; ++i)
            if (c[i])
                throw Refusal{std::string(what) + " (cell " + std::to_string(at_ - 1) +
                              ") is not a short: bytes 2-7 are not zero"};
        return short((c[0] << 8) | c[1]);
    }
    long Long(const char* what) {
        const uint8_t* c = next(what);
        for (int i = 4; i < 8; ++i)
            if (c[i])
                throw Refusal{std::string(what) + " (cell " + std::to_string(at_ - 1) +
                              ") is not a long: bytes 4-7 are not zero"};
        return long(int32_t((uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) |
                            (uint32_t(c[2]) << 8) | c[3]));
    }
    double Double(const char* what) {
        const uint8_t* c = next(what);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | c[i];
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    std::string String(const char* what) {
        const short n = Short(what);
        if (n < 1 || n > left())
            throw Refusal{std::string(what) + ": a string count of " + std::to_string(n) +
                          " runs past the message (" + std::to_string(left()) + " cells left)"};
        const char* text = reinterpret_cast<const char*>(bytes_ + 8 * at_);
        const size_t length = strnlen(text, size_t(n) * 8);
        if (length / 8 + 1 != size_t(n))
            throw Refusal{std::string(what) + ": a text of " + std::to_string(length) +
                          " bytes takes " + std::to_string(length / 8 + 1) + " cells, not " +
                          std::to_string(n)};
        for (size_t i = length; i < size_t(n) * 8; ++i)
            if (text[i]) throw Refusal{std::string(what) + ": bytes after the text's end"};
        at_ += n;
        return std::string(text, length);
    }

private:
    const uint8_t* next(const char* what) {
        if (at_ >= cells_) throw Refusal{std::string("the request ends before ") + what};
        return bytes_ + 8 * at_++;
    }
    const uint8_t* bytes_;
    int cells_;
    int at_ = 1;
};

class Reply {
public:
    void Short(short v) {
        uint8_t c[8] = {uint8_t(uint16_t(v) >> 8), uint8_t(v & 0xff)};
        put(c);
    }
    void Long(long v) {
        const uint32_t u = uint32_t(int32_t(v));
        uint8_t c[8] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
        put(c);
    }
    void Double(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        uint8_t c[8];
        for (int i = 7; i >= 0; --i, v >>= 8)
            c[i] = uint8_t(v & 0xff);
        put(c);
    }
    void String(const std::string& s) {
        const size_t n = s.size() / 8 + 1;
        Short(short(n));
        std::vector<uint8_t> text(n * 8, 0);
        std::memcpy(text.data(), s.data(), s.size());
        for (size_t i = 0; i < n; ++i)
            put(text.data() + 8 * i);
    }
    // The finished reply: its header counts the cells.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(8, 0);
        out[0] = uint8_t(1 + cells_.size() / 8);
        out.insert(out.end(), cells_.begin(), cells_.end());
        return out;
    }
    void Clear() { cells_.clear(); }

private:
    void put(const uint8_t c[8]) { cells_.insert(cells_.end(), c, c + 8); }
    std::vector<uint8_t> cells_;
};

// ---- the server's objects ----

enum : short {
    MANAGER = 1,
    PLAYER,
    RECORDER,
    FILE_,
    SEGMENT,
    FADE,
    CONTROL,
    STRIP,
    FILE_LIST,
    VOLUME_LIST
};

struct FadeState {
    double duration = 0, extension = 0, power = 1, alpha = 0, beta = 0;
    short type = 0, mirror = 0;
};

struct SegmentState {
    std::string file;
    long channel = 0;
    double time = 0, timeInFile = 0, duration = 0, gain = 1;
    FadeState in, out;
};

struct Object {
    short cls = 0;
    short owner = 0;
    // What each kind holds: a file's sound name; a segment's index in its player; a control's
    // strip and index; a list's cursor; a fade's segment and side.
    std::string name;
    long a = 0, b = 0;
    short player = 0; // of a segment
};

struct Control {
    short index, min, max;
};

using Clock = std::chrono::steady_clock;

struct Player {
    std::vector<SegmentState> segments;
    double rate = 48000, time = 0;
    long active = 0;
    std::map<long, int> enabled;
    Clock::time_point startClock; // when it started, at player time `time`
    long mixed = 0;               // frames mixed into the sink since then
};

double PlayerTime(const Player& p) {
    if (!p.active) return p.time;
    return p.time + std::chrono::duration<double>(Clock::now() - p.startClock).count();
}

void Start(Player& p, double time) {
    p.time = time;
    p.startClock = Clock::now();
    p.mixed = 0;
    p.active = 1;
}

struct Session {
    std::map<short, Object> objects;
    std::map<short, Player> players;
    std::map<short, SegmentState*> segments; // a segment's state, in its player
    double rate = 48000;
    long recorderSettings[8] = {};
    std::string recordFile;
    bool recording = false, paused = false;
    Clock::time_point recordStart, pausedAt;
    double pausedFor = 0;
    bool block = false;
    std::vector<int16_t> heard;  // what the live input brought while the recorder ran, stereo
    Clock::time_point heardFrom; // the line's sound from this moment on is the take's
};

// The sessions being served, for the mixer (under serverLock).
std::vector<Session*> liveSessions;

std::vector<std::vector<Control>> desk;

void MakeDesk() {
    desk.assign(size_t(settings.strips), {});
    for (int s = 0; s < settings.strips; ++s)
        for (int i = 0; i < settings.controls; ++i) {
            // Each control its own range: what a client that assumed one range would get wrong.
            const short min = short(i);
            const short max = short(100 + 16 * i + s);
            desk[size_t(s)].push_back({short((min + max) / 2), min, max});
        }
}

double ValueOf(int s, int i, short index) {
    return index * (i + 1) / 10.0 + s;
}

short IndexOf(int s, int i, double value) {
    return short(std::lround((value - s) * 10.0 / (i + 1)));
}

ZozuvExchangeBlock* theBlock = nullptr;

std::vector<std::string> StoreFiles() {
    std::vector<std::string> names;
    std::error_code e;
    if (settings.store.empty()) return names;
    for (const auto& entry : std::filesystem::directory_iterator(settings.store, e))
        if (entry.path().extension() == ".aiff") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool SafeName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

std::string StorePath(const std::string& name) {
    return settings.store + "/" + name +
           (name.size() > 5 && name.ends_with(".aiff") ? "" : ".aiff");
}

// A sound of the store by name; "" for a name that would leave the store.
std::string StorePathOf(const std::string& name) {
    return SafeName(name) ? StorePath(name) : "";
}

// A sound of the store by name: its own file, else, for a name "NAME.K" (K a digit), channel K of
// the sound NAME as a sound of one channel. False when neither is there.
bool ReadStoreSound(const std::string& name, AiffSound* sound) {
    if (!SafeName(name)) return false;
    if (AiffRead(StorePath(name).c_str(), sound) == AIFF_OK) return true;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 2 != name.size() || name[dot + 1] < '1' ||
        name[dot + 1] > '9')
        return false;
    const int k = name[dot + 1] - '0';
    AiffSound whole;
    if (AiffRead(StorePath(name.substr(0, dot)).c_str(), &whole) != AIFF_OK || k > whole.channels)
        return false;
    *sound = AiffSound{};
    sound->channels = 1;
    sound->rate = whole.rate;
    sound->frames = whole.frames;
    sound->fileBits = whole.fileBits;
    sound->samples.resize(size_t(whole.frames));
    for (long f = 0; f < whole.frames; ++f)
        sound->samples[size_t(f)] = whole.samples[size_t(f * whole.channels + k - 1)];
    return true;
}

// A file on a volume: "data" is the store, "host" the mounted directory; "" for anything else
// or a name that would leave its volume.
std::string VolumePath(const std::string& volume, const std::string& file) {
    if (!SafeName(file)) return "";
    if (volume == "data") return settings.store + "/" + file;
    if (volume == "host" && !hostVolume.empty()) return hostVolume + "/" + file;
    return "";
}

// Copies a sound file that reads as AIFF: 0, or -1 when either end is not there.
long CopySound(const std::string& from, const std::string& to) {
    AiffSound sound;
    if (from.empty() || to.empty() || AiffRead(from.c_str(), &sound) != AIFF_OK) return -1;
    return AiffWrite(to.c_str(), sound) == AIFF_OK ? 0 : -1;
}

// Refused when the method's counter says so.
bool RefusedCall(int code) {
    const long n = ++callsOfMethod[code];
    auto r = settings.refuse.find(code);
    return r != settings.refuse.end() && (r->second == 0 || r->second == n);
}

struct Verdict {
    bool ok = true;
    std::string why;
};

void NewObject(Session& s, short id, short cls, short owner = 0) {
    if (id < 1 || id > 2047) throw Refusal{"new id " + std::to_string(id) + " is not 1 to 2047"};
    if (s.objects.count(id)) throw Refusal{"new id " + std::to_string(id) + " is already in use"};
    Object o;
    o.cls = cls;
    o.owner = owner;
    s.objects[id] = o;
}

void DestroyObject(Session& s, short id) {
    // What the object owns goes with it.
    std::vector<short> owned;
    for (auto& [k, o] : s.objects)
        if (o.owner == id) owned.push_back(k);
    for (short k : owned)
        DestroyObject(s, k);
    s.segments.erase(id);
    s.players.erase(id);
    s.objects.erase(id);
}

// The line's recent sound, with when each piece of it was heard: what a recorder whose input
// reaches it late takes at its start (under serverLock).
struct HeardPiece {
    Clock::time_point at; // its first pair's
    std::vector<int16_t> pairs;
};
std::vector<HeardPiece> lineHistory;

// Pairs of a piece heard from `from` on into a session's take.
void TakeFrom(Session& s, const HeardPiece& piece) {
    const double before = std::chrono::duration<double>(s.heardFrom - piece.at).count();
    const size_t skip = before > 0 ? size_t(std::lround(before * 48000)) * 2 : 0;
    if (skip < piece.pairs.size())
        s.heard.insert(s.heard.end(), piece.pairs.begin() + long(skip), piece.pairs.end());
}

void TakeHeardSince(Session& s) {
    for (const HeardPiece& piece : lineHistory)
        TakeFrom(s, piece);
}

// Seconds recorded so far: from the start (after its delay), pauses left out; from the live
// input, what it brought.
double RecordedSeconds(const Session& s) {
    if (!s.recording) return 0;
    if (!settings.lineIn.empty()) return double(s.heard.size() / 2) / 48000.0;
    const auto now = s.paused ? s.pausedAt : Clock::now();
    const double t = std::chrono::duration<double>(now - s.recordStart).count() - s.pausedFor;
    return t > 0 ? t : 0;
}

// The name of the store's sound a recording prepared under a name makes. A recording name ends
// in its take's label after a colon ("Audio_Zozuv_9:AES_Capture"); the take is kept under the
// name followed by that label once more ("Audio_Zozuv_9:AES_Capture:AES_Capture"), the name the
// workstation gives the recorded clip, whose channel files NAME.1 and NAME.2 it plays. A name
// without a label is the take's name as it stands.
std::string TakeName(const std::string& prepared) {
    const size_t colon = prepared.rfind(':');
    if (colon == std::string::npos || colon + 1 == prepared.size()) return prepared;
    return prepared + prepared.substr(colon);
}

// Ends a recording: the source's samples for the time recorded go into the store.
long StopRecording(Session& s) {
    const double seconds = RecordedSeconds(s);
    s.recording = false;
    if (!settings.lineIn.empty()) {
        AiffSound take;
        take.channels = 2;
        take.rate = 48000;
        take.frames = long(s.heard.size() / 2);
        take.samples.assign(s.heard.begin(), s.heard.end());
        s.heard.clear();
        const std::string name = TakeName(s.recordFile);
        if (!SafeName(name)) return -1;
        if (AiffWrite(StorePath(name).c_str(), take) != AIFF_OK) return -1;
        Log("~ recorded " + name + " " + std::to_string(take.frames) + " frames from the line");
        return 0;
    }
    if (settings.toneHz > 0 && settings.source.empty()) {
        if (!SafeName(s.recordFile)) return -1;
        AiffSound take;
        take.channels = 2;
        take.rate = 48000;
        take.frames = long(seconds * take.rate);
        take.samples.reserve(size_t(take.frames) * 2);
        for (long i = 0; i < take.frames; ++i) {
            const auto v = int16_t(
                std::lround(16384 * std::sin(2 * M_PI * double(settings.toneHz) * double(i) / 48000)));
            take.samples.push_back(v);
            take.samples.push_back(v);
        }
        const std::string name = TakeName(s.recordFile);
        if (!SafeName(name)) return -1;
        if (AiffWrite(StorePath(name).c_str(), take) != AIFF_OK) return -1;
        Log("~ recorded " + name + " " + std::to_string(take.frames) + " frames of a " +
            std::to_string(settings.toneHz) + " Hz tone");
        return 0;
    }
    AiffSound source;
    if (settings.source.empty() || AiffRead(settings.source.c_str(), &source) != AIFF_OK ||
        !SafeName(s.recordFile))
        return -1;
    AiffSound take;
    take.channels = source.channels;
    take.rate = source.rate;
    take.frames = std::min(source.frames, long(seconds * source.rate));
    take.samples.assign(source.samples.begin(),
                        source.samples.begin() + take.frames * take.channels);
    const std::string name = TakeName(s.recordFile);
    if (!SafeName(name)) return -1;
    if (AiffWrite(StorePath(name).c_str(), take) != AIFF_OK) return -1;
    Log("~ recorded " + name + " " + std::to_string(take.frames) + " frames");
    return 0;
}

// Carries out one call; throws Refusal for what it will not do.
void Call(Session& s, Cells& in, Reply& out, short cls, short id, short code, bool* ack) {
    auto found = s.objects.find(id);
    if (found == s.objects.end()) throw Refusal{"object " + std::to_string(id) + " was never made"};
    Object& o = found->second;
    if (o.cls != cls)
        throw Refusal{"object " + std::to_string(id) + " is of class " + std::to_string(o.cls) +
                      ", not " + std::to_string(cls)};
    auto done = [&]() {
        if (in.more())
            throw Refusal{std::to_string(in.left()) + " cells beyond the arguments of method " +
                          std::to_string(code)};
    };
    auto refuse = [&]() { return RefusedCall(code); };
    switch (cls) {
    case MANAGER:
        switch (code) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 17:
        case 18:
        case 19:
        case 20:
        case 33:
            done();
            out.Long(0);
            return;
        case 5:
            done();
            out.Long(settings.inputs);
            return;
        case 6:
            done();
            out.Long(settings.outputs);
            return;
        case 8:
            done();
            out.Long(4);
            return;
        case 9:
            done();
            out.Double(s.rate);
            return;
        case 10:
            s.rate = in.Double("rate");
            done();
            out.Long(0);
            return;
        case 11:
            done();
            out.Long(0);
            return;
        case 12: {
            const short nid = in.Short("new id");
            done();
            if (refuse()) {
                *ack = false;
                return;
            }
            NewObject(s, nid, PLAYER);
            s.players[nid] = Player{};
            return;
        }
        case 13: {
            const short nid = in.Short("new id");
            const std::string name = in.String("file name");
            done();
            AiffSound sound;
            if (refuse() || !ReadStoreSound(name, &sound)) {
                Log("! no sound file " + name + " in the store");
                *ack = false;
                return;
            }
            NewObject(s, nid, FILE_);
            s.objects[nid].name = name;
            return;
        }
        case 16:
            done();
            out.Long(settings.strips);
            return;
        case 23:
            done();
            out.Long(settings.controls);
            return;
        case 24: {
            const short nid = in.Short("new id");
            const long strip = in.Long("strip");
            const long index = in.Long("control index");
            done();
            if (refuse() || strip < 0 || strip >= settings.strips || index < 0 ||
                index >= settings.controls) {
                *ack = false;
                return;
            }
            NewObject(s, nid, CONTROL);
            s.objects[nid].a = strip;
            s.objects[nid].b = index;
            return;
        }
        case 25: {
            const short nid = in.Short("new id");
            const long strip = in.Long("strip");
            done();
            if (refuse() || strip < 0 || strip >= settings.strips) {
                *ack = false;
                return;
            }
            NewObject(s, nid, STRIP);
            s.objects[nid].a = strip;
            return;
        }
        case 26: {
            const short nid = in.Short("new id");
            done();
            if (refuse()) {
                *ack = false;
                return;
            }
            NewObject(s, nid, RECORDER);
            return;
        }
        case 27: {
            const std::string name = in.String("sound name");
            const short flag = in.Short("flag");
            done();
            if (flag < 0 || flag > 255)
                throw Refusal{"flag " + std::to_string(flag) + " is not 0 to 255"};
            std::error_code e;
            out.Long(SafeName(name) && std::filesystem::remove(StorePath(name), e) ? 0 : -1);
            return;
        }
        case 28: { // copy a sound of the store under a new name
            const std::string from = in.String("sound name");
            const std::string to = in.String("new name");
            in.String("destination path");
            done();
            out.Long(CopySound(StorePathOf(from), StorePathOf(to)));
            return;
        }
        case 29: { // from a volume into the store
            const std::string volume = in.String("source volume");
            const std::string file = in.String("source file");
            in.String("destination path");
            const std::string name = in.String("sound name");
            done();
            out.Long(CopySound(VolumePath(volume, file), StorePathOf(name)));
            return;
        }
        case 30: { // from the store onto a volume
            const std::string name = in.String("sound name");
            const std::string volume = in.String("destination volume");
            const std::string file = in.String("destination file");
            done();
            out.Long(CopySound(StorePathOf(name), VolumePath(volume, file)));
            return;
        }
        case 31:
        case 34:
        case 35:
            done();
            return;
        case 32: { // the host volume is mounted from a directory of this machine
            const std::string path = in.String("path");
            done();
            std::error_code e;
            const bool ok = !path.empty() && std::filesystem::is_directory(path, e);
            if (ok) hostVolume = path;
            out.Long(ok ? 0 : -1);
            return;
        }
        }
        break;
    case FILE_: {
        AiffSound sound;
        const bool have = ReadStoreSound(o.name, &sound);
        switch (code) {
        case 100:
            done();
            out.Double(have ? sound.rate : 0);
            return;
        case 104:
            done();
            out.Double(0);
            return;
        case 106:
            done();
            out.Double(have && sound.rate > 0 ? sound.frames / sound.rate : 0);
            return;
        case 107: {
            const long channel = in.Long("channel");
            const long start = in.Long("start");
            const long count = in.Long("count");
            done();
            if (!have || !s.block || !theBlock || channel < 0 || channel >= sound.channels ||
                start < 0 || count < 0) {
                out.Double(-1);
                return;
            }
            const long n = std::min<long>(count, ZOZUV_WAVEFORM_SAMPLES);
            for (long k = 0; k < n; ++k) {
                const long frame = start + k;
                theBlock->waveform[k] =
                    frame < sound.frames
                        ? sound.samples[size_t(frame * sound.channels + channel)] / 32768.0f
                        : 0.0f;
            }
            out.Double(0);
            return;
        }
        }
        break;
    }
    case PLAYER: {
        Player& p = s.players[id];
        switch (code) {
        case 200: {
            const short nid = in.Short("new id");
            SegmentState seg;
            seg.file = in.String("file name");
            seg.channel = in.Long("channel");
            seg.time = in.Double("time");
            seg.timeInFile = in.Double("time in file");
            seg.duration = in.Double("duration");
            done();
            if (refuse()) {
                *ack = false;
                return;
            }
            NewObject(s, nid, SEGMENT, id);
            p.segments.push_back(seg);
            s.objects[nid].player = id;
            s.objects[nid].a = long(p.segments.size() - 1);
            return;
        }
        case 201:
            done();
            out.Double(p.rate);
            return;
        case 202:
            p.rate = in.Double("rate");
            done();
            out.Long(0);
            return;
        case 203: {
            const short nid = in.Short("new id");
            done();
            if (refuse() || p.segments.empty()) {
                *ack = false;
                return;
            }
            NewObject(s, nid, SEGMENT);
            s.objects[nid].player = id;
            s.objects[nid].a = 0;
            return;
        }
        case 204:
        case 206: {
            const double time = in.Double("time");
            done();
            Start(p, time);
            out.Long(0);
            return;
        }
        case 205:
            done();
            out.Double(0.5);
            return;
        case 207:
            in.Double("time");
            done();
            out.Double(0.5);
            return;
        case 208: {
            const double time = in.Double("time");
            in.Double("pre-roll");
            done();
            Start(p, time);
            out.Long(0);
            return;
        }
        case 209:
            done();
            p.time = PlayerTime(p);
            p.active = 0;
            out.Long(0);
            return;
        case 210:
            done();
            out.Long(p.active);
            return;
        case 211:
            done();
            out.Double(PlayerTime(p));
            return;
        case 213:
        case 218:
            done();
            out.Long(0);
            return;
        case 219: {
            const long c = in.Long("channel");
            done();
            out.Long(p.enabled.count(c) ? p.enabled[c] : 1);
            return;
        }
        case 220:
            p.time = in.Double("time");
            done();
            out.Long(0);
            return;
        case 221:
            in.Double("rate");
            done();
            out.Long(0);
            return;
        case 222: {
            const long c = in.Long("channel");
            const short on = in.Short("on");
            done();
            if (on < 0 || on > 255) throw Refusal{"on " + std::to_string(on) + " is not 0 to 255"};
            p.enabled[c] = on;
            out.Long(0);
            return;
        }
        case 223:
            in.Double("time");
            done();
            return;
        case 226: {
            const long count = in.Long("sample count");
            const long buffer = in.Long("buffer index");
            in.Long("selector");
            in.Double("from");
            in.Double("to");
            done();
            const long n = std::clamp<long>(count, 0, ZOZUV_WAVEFORM_SAMPLES);
            if (theBlock && s.block && buffer == 0)
                for (long k = 0; k < n; ++k)
                    theBlock->waveform[k] = float(k) / ZOZUV_WAVEFORM_SAMPLES;
            out.Long(0);
            out.Long(n);
            return;
        }
        }
        break;
    }
    case SEGMENT: {
        Player& p = s.players[o.player];
        if (o.a < 0 || size_t(o.a) >= p.segments.size())
            throw Refusal{"the segment's player has gone"};
        SegmentState& g = p.segments[size_t(o.a)];
        switch (code) {
        case 400:
            done();
            out.String(g.file);
            return;
        case 401:
            done();
            out.Long(g.channel);
            return;
        case 402:
            done();
            out.Double(g.time);
            return;
        case 403:
            done();
            out.Double(g.timeInFile);
            return;
        case 404:
            done();
            out.Double(g.duration);
            return;
        case 405:
            g.channel = in.Long("channel");
            done();
            out.Long(0);
            return;
        case 406:
            g.time = in.Double("time");
            done();
            out.Long(0);
            return;
        case 407:
            g.timeInFile = in.Double("time in file");
            done();
            out.Long(0);
            return;
        case 408:
            g.duration = in.Double("duration");
            done();
            out.Long(0);
            return;
        case 409: {
            const short nid = in.Short("new id");
            done();
            if (refuse() || size_t(o.a + 1) >= p.segments.size()) {
                *ack = false;
                return;
            }
            const long next = o.a + 1;
            const short player = o.player;
            NewObject(s, nid, SEGMENT);
            s.objects[nid].player = player;
            s.objects[nid].a = next;
            return;
        }
        case 410:
            g.gain = in.Double("gain");
            done();
            out.Long(0);
            return;
        case 411:
            done();
            out.Double(g.gain);
            return;
        case 224:
        case 225: {
            const short nid = in.Short("new id");
            done();
            if (refuse()) {
                *ack = false;
                return;
            }
            const long index = o.a;
            const short player = o.player;
            NewObject(s, nid, FADE, id);
            s.objects[nid].player = player;
            s.objects[nid].a = index;
            s.objects[nid].b = code == 225;
            return;
        }
        }
        break;
    }
    case FADE: {
        Player& p = s.players[o.player];
        if (o.a < 0 || size_t(o.a) >= p.segments.size())
            throw Refusal{"the fade's segment has gone"};
        FadeState& f = o.b ? p.segments[size_t(o.a)].out : p.segments[size_t(o.a)].in;
        switch (code) {
        case 450:
            done();
            out.Double(f.duration);
            return;
        case 451:
            f.duration = in.Double("duration");
            done();
            out.Long(0);
            return;
        case 452:
            done();
            out.Double(f.extension);
            return;
        case 453:
            f.extension = in.Double("extension");
            done();
            out.Long(0);
            return;
        case 454:
            done();
            out.Short(f.type);
            return;
        case 455:
            f.type = in.Short("type");
            done();
            out.Long(0);
            return;
        case 456:
            done();
            out.Double(f.power);
            return;
        case 457:
            f.power = in.Double("power");
            done();
            out.Long(0);
            return;
        case 458:
            done();
            out.Double(f.alpha);
            return;
        case 459:
            f.alpha = in.Double("alpha");
            done();
            out.Long(0);
            return;
        case 460:
            done();
            out.Double(f.beta);
            return;
        case 461:
            f.beta = in.Double("beta");
            done();
            out.Long(0);
            return;
        case 462:
            done();
            out.Short(f.mirror);
            return;
        case 463:
            f.mirror = in.Short("mirror");
            done();
            out.Long(0);
            return;
        }
        break;
    }
    case RECORDER:
        switch (code) {
        case 300:
            done();
            out.Double(s.rate);
            return;
        case 301:
            in.Double("rate");
            done();
            out.Long(0);
            return;
        case 304: {
            for (long& v : s.recorderSettings)
                v = in.Long("setting");
            s.recordFile = in.String("file name");
            done();
            out.Long(SafeName(s.recordFile) ? 0 : -1);
            return;
        }
        case 305:
            done();
            s.recording = true;
            s.paused = false;
            s.pausedFor = 0;
            s.heard.clear();
            s.recordStart = Clock::now() + std::chrono::milliseconds(settings.recordDelayMs);
            if (!settings.lineIn.empty()) {
                s.recordStart = Clock::now() + std::chrono::milliseconds(settings.recordStartMs);
                s.heardFrom = s.recordStart - std::chrono::milliseconds(settings.recordDelayMs);
                TakeHeardSince(s);
            }
            out.Long(s.recordFile.empty() ? -1 : 0);
            return;
        case 306:
            done();
            if (s.recording && !s.paused) s.paused = true, s.pausedAt = Clock::now();
            out.Long(0);
            return;
        case 308:
            done();
            if (s.paused) {
                s.pausedFor += std::chrono::duration<double>(Clock::now() - s.pausedAt).count();
                s.paused = false;
            }
            out.Long(0);
            return;
        case 309:
            done();
            out.Long(s.recording ? StopRecording(s) : -1);
            return;
        case 310:
            done();
            out.Double(RecordedSeconds(s));
            return;
        case 314:
            // Waits until the recording runs and answers the recorder's start delay, in
            // seconds (nothing when it does not record).
            done();
            if (!s.recording) {
                out.Double(0);
                return;
            }
            std::this_thread::sleep_until(s.recordStart);
            out.Double(double(settings.recordDelayMs) / 1000.0);
            return;
        }
        break;
    case CONTROL: {
        Control& c = desk[size_t(o.a)][size_t(o.b)];
        switch (code) {
        case 500:
            done();
            out.Short(c.index);
            return;
        case 501: {
            const short i = in.Short("index");
            done();
            c.index = std::clamp(i, c.min, c.max);
            out.Long(0);
            return;
        }
        case 503: {
            const double v = in.Double("value");
            done();
            out.Short(std::clamp(IndexOf(int(o.a), int(o.b), v), c.min, c.max));
            return;
        }
        case 504: {
            const short i = in.Short("index");
            done();
            out.Double(ValueOf(int(o.a), int(o.b), i));
            return;
        }
        case 505:
            done();
            out.Short(c.max);
            return;
        case 506:
            done();
            out.Short(c.min);
            return;
        }
        break;
    }
    case STRIP:
        if (code >= 602 && code <= 609) {
            const short nid = in.Short("new id");
            done();
            // The named controls' places among the strip's controls.
            static const int place[] = {2, 1, 0, 5, 6, 7, 4, 3}; // 602 .. 609
            const int index = place[code - 602];
            if (refuse() || index >= settings.controls) {
                *ack = false;
                return;
            }
            const long strip = o.a;
            NewObject(s, nid, CONTROL);
            s.objects[nid].a = strip;
            s.objects[nid].b = index;
            return;
        }
        break;
    case FILE_LIST: {
        // The store is read once a listing (its count), not once a request: a store of
        // thousands of files is listed at the exchange's speed.
        static std::vector<std::string> names;
        if (code == 700 || names.empty()) names = StoreFiles();
        switch (code) {
        case 700:
            done();
            o.a = 0;
            out.Long(long(names.size()));
            return;
        case 701:
            done();
            out.String(size_t(o.a) < names.size() ? names[size_t(o.a)] : "");
            return;
        case 702:
            done();
            out.String(size_t(o.a) < names.size() ? StorePath(names[size_t(o.a)]) : "");
            ++o.a;
            return;
        }
        break;
    }
    case VOLUME_LIST: {
        // The store's data volume (mounted), the host volume, and a spare volume that starts
        // unmounted and follows mount and unmount.
        static const char* volumes[] = {"data", "host", "spare"};
        static short spareState = 0;
        auto known = [](const std::string& v) {
            return v == "data" || v == "host" || v == "spare";
        };
        switch (code) {
        case 800:
            done();
            out.Long(3);
            return;
        case 801: {
            const long i = in.Long("index");
            done();
            out.String(i >= 0 && i < 3 ? volumes[i] : "");
            return;
        }
        case 802: {
            const long i = in.Long("index");
            done();
            out.Short(i == 0 ? 1 : i == 1 ? 2 : i == 2 ? spareState : 0);
            return;
        }
        case 804:
        case 805: {
            const std::string v = in.String("volume");
            done();
            if (v == "spare") spareState = code == 804 ? 1 : 0;
            out.Long(known(v) ? 0 : -1);
            return;
        }
        case 803:
        case 806:
        case 807: {
            const std::string v = in.String("volume");
            done();
            out.Long(known(v) ? 0 : -1);
            return;
        }
        }
        break;
    }
    }
    throw Refusal{"class " + std::to_string(cls) + " has no method " + std::to_string(code)};
}

bool Creatable(short cls) {
    return cls == MANAGER || cls == FILE_LIST || cls == VOLUME_LIST;
}

bool Destroyable(short cls) {
    return cls == MANAGER || cls == PLAYER || cls == FILE_ || cls == SEGMENT || cls == FILE_LIST ||
           cls == VOLUME_LIST;
}

struct Outcome {
    std::vector<uint8_t> reply;
    bool close = false; // the close request was answered
    int method = -1;
};

// One request of `length` bytes (the header's byte, checked against what came) in a buffer of
// `size` bytes.
Outcome Handle(Session& s, const uint8_t* bytes, int length, int size) {
    Outcome result;
    Reply out;
    bool ack = true;
    try {
        if (length % 8 != 0 || length < 16)
            throw Refusal{"header byte " + std::to_string(length) +
                          " is not a whole number of cells after the header"};
        for (int i = 1; i < 8; ++i)
            if (bytes[i]) throw Refusal{"header bytes 1-7 are not zero"};
        // Behind the request the buffer must be clear (looked at a word at a time: the block
        // hands over whole 1024-byte buffers).
        static const uint8_t clear[2048] = {};
        if (size > length && std::memcmp(bytes + length, clear, size_t(size - length)) != 0)
            for (int i = length; i < size; ++i)
                if (bytes[i])
                    throw Refusal{"the header byte says " + std::to_string(length) +
                                  " bytes, but cells follow at byte " + std::to_string(i)};
        Cells in(bytes, length / 8);
        const short kind = in.Short("request kind");
        if (kind == 99) {
            if (in.more()) throw Refusal{"the close request has cells beyond its kind"};
            result.close = true;
        } else if (kind == 1 || kind == 3) {
            const short cls = in.Short("class code");
            const short id = in.Short("object id");
            if (in.more()) throw Refusal{"cells beyond the object id"};
            if (cls < 1 || cls > 10) throw Refusal{"unknown class code " + std::to_string(cls)};
            if (kind == 1) {
                if (!Creatable(cls))
                    throw Refusal{"class " + std::to_string(cls) +
                                  " is not made by a create request"};
                NewObject(s, id, cls);
            } else {
                auto o = s.objects.find(id);
                if (o == s.objects.end())
                    throw Refusal{"object " + std::to_string(id) + " was never made"};
                if (o->second.cls != cls)
                    throw Refusal{"object " + std::to_string(id) + " is not of class " +
                                  std::to_string(cls)};
                if (!Destroyable(cls))
                    throw Refusal{"class " + std::to_string(cls) + " is not destroyed by request"};
                DestroyObject(s, id);
            }
        } else if (kind == 2) {
            const short cls = in.Short("class code");
            const short id = in.Short("object id");
            const short code = in.Short("method code");
            result.method = code;
            if (cls < 1 || cls > 10) throw Refusal{"unknown class code " + std::to_string(cls)};
            Call(s, in, out, cls, id, code, &ack);
        } else {
            throw Refusal{"unknown request kind " + std::to_string(kind)};
        }
    } catch (const Refusal& r) {
        Log("! " + r.why);
        out.Clear();
        ack = false;
    }
    out.Short(result.close ? 100 : ack ? 100 : 101);
    result.reply = out.Bytes();
    return result;
}

// The fault that shapes the reply to this request, if any.
Fault* FaultFor(long request, int method) {
    for (Fault& f : settings.faults)
        if (!f.used &&
            ((f.request && f.request == request) || (f.method >= 0 && f.method == method))) {
            f.used = true;
            return &f;
        }
    return nullptr;
}

// Reshapes a reply as the fault says; answers how many of its bytes go out (-1: none) and
// whether the connection is closed after them.
int Shape(Fault* f, std::vector<uint8_t>& reply, bool* closeAfter) {
    *closeAfter = false;
    if (!f) return int(reply.size());
    const size_t ackAt = reply.size() - 8;
    if (f->kind == "nullack") {
        reply[ackAt] = 0, reply[ackAt + 1] = 101;
    } else if (f->kind == "unknown") {
        reply[ackAt] = 0, reply[ackAt + 1] = 102;
    } else if (f->kind == "cut") {
        *closeAfter = true;
        return int(std::min<size_t>(size_t(f->arg), reply.size()));
    } else if (f->kind == "drop") {
        *closeAfter = true;
        reply.resize(std::max<size_t>(reply.size(), 24));
        reply[0] = uint8_t(reply.size() / 8 + 2);
        return int(reply.size());
    } else if (f->kind == "silence") {
        return -1;
    } else if (f->kind == "long") {
        reply.assign(129 * 8 < 1024 ? 129 * 8 : 1024, 0);
        reply[0] = 129;
    } else if (f->kind == "strcount") {
        // A string count cell far past the end of the message, then the acknowledgement.
        reply.assign(24, 0);
        reply[0] = 3;
        reply[8] = 0, reply[9] = 200;
        reply[16] = 0, reply[17] = 100;
    } else if (f->kind == "delay") {
        poll(nullptr, 0, int(f->arg));
    }
    return int(reply.size());
}

Outcome Serve(Session& s, const uint8_t* bytes, int length, int size, const char* transport) {
    std::lock_guard<std::mutex> g(serverLock);
    ++requestNumber;
    if (logFile) Log("> " + Hex(bytes, size_t(std::min(std::max(length, 8), size))));
    Outcome o = Handle(s, bytes, length, size);
    if (logFile) Log("< " + Hex(o.reply.data(), o.reply.size()));
    (void)transport;
    return o;
}

// A session the mixer sees while it is served.
struct Registered {
    explicit Registered(Session* s) : session(s) {
        std::lock_guard<std::mutex> g(serverLock);
        liveSessions.push_back(s);
    }
    ~Registered() {
        std::lock_guard<std::mutex> g(serverLock);
        liveSessions.erase(std::find(liveSessions.begin(), liveSessions.end(), session));
    }
    Session* session;
};

// ---- the mixer ----

constexpr long MIX_BLOCK = 1024; // frames a block

std::map<std::string, AiffSound> soundCache;

const AiffSound* Sound(const std::string& name) {
    auto found = soundCache.find(name);
    if (found != soundCache.end()) return &found->second;
    AiffSound sound;
    if (!ReadStoreSound(name, &sound)) return nullptr;
    return &(soundCache[name] = std::move(sound));
}

double Ramp(double into, double length) {
    return length > 0 && into < length ? into / length : 1.0;
}

// One block of a player's segments, mixed per output channel.
void MixBlock(const Player& p, long first, std::vector<int16_t>& block, int channels) {
    std::vector<double> mix(size_t(MIX_BLOCK) * size_t(channels), 0.0);
    for (const SegmentState& g : p.segments) {
        if (g.channel < 0 || g.channel >= channels) continue;
        if (auto e = p.enabled.find(g.channel); e != p.enabled.end() && !e->second) continue;
        const AiffSound* sound = Sound(g.file);
        if (!sound || sound->rate <= 0) continue;
        for (long f = 0; f < MIX_BLOCK; ++f) {
            const double t = p.time + double(first + f) / p.rate;
            const double into = t - g.time;
            if (into < 0 || into >= g.duration) continue;
            // The times pass through the player's offset of many seconds, so a sample that
            // falls exactly on a block's frame may come out a hair below it: truncating that
            // would play a sample twice and skip the next.
            const long at = long(std::floor((g.timeInFile + into) * sound->rate + 1e-6));
            if (at < 0 || at >= sound->frames) continue;
            const double gain =
                g.gain * Ramp(into, g.in.duration) * Ramp(g.duration - into, g.out.duration);
            mix[size_t(f * channels + g.channel)] +=
                gain * sound->samples[size_t(at * sound->channels)];
        }
    }
    block.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        block[i] = int16_t(std::clamp(std::lround(mix[i]), -32768L, 32767L));
}

// Plays the active players into the sink as the clock gives their blocks time.
void Mix() {
    const int channels = int(std::clamp<long>(settings.outputs, 1, 32));
    FILE* sink = std::fopen(settings.sink.c_str(), "wb");
    if (!sink) return;
    FILE* heard = settings.sinkLog.empty() ? nullptr : std::fopen(settings.sinkLog.c_str(), "w");
    if (heard) {
        std::fprintf(heard, "sink channels %d\n", channels);
        std::fflush(heard);
    }
    std::vector<int16_t> block;
    while (!stopping) {
        poll(nullptr, 0, 5);
        std::lock_guard<std::mutex> g(serverLock);
        for (Session* session : liveSessions)
            for (auto& [id, p] : session->players) {
                if (!p.active) continue;
                const double elapsed =
                    std::chrono::duration<double>(Clock::now() - p.startClock).count();
                while ((p.mixed + MIX_BLOCK) <= long(elapsed * p.rate)) {
                    MixBlock(p, p.mixed, block, channels);
                    for (int16_t& v : block) {
                        const uint16_t u = uint16_t(v);
                        const uint8_t be[2] = {uint8_t(u >> 8), uint8_t(u)};
                        std::fwrite(be, 1, 2, sink);
                    }
                    std::fflush(sink);
                    char line[160];
                    std::snprintf(
                        line, sizeof line,
                        "~ played player %d frames %ld-%ld at %.6f s (player time %.6f)", int(id),
                        p.mixed, p.mixed + MIX_BLOCK - 1,
                        std::chrono::duration<double>(Clock::now().time_since_epoch()).count(),
                        p.time + double(p.mixed) / p.rate);
                    Log(line);
                    if (heard) {
                        // Its first frame plays the frames before it after the player's start.
                        const auto at =
                            p.startClock +
                            std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(double(p.mixed) / p.rate));
                        std::fprintf(heard, "%d %.9f %lld\n", int(id),
                                     p.time + double(p.mixed) / p.rate,
                                     static_cast<long long>(
                                         std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             at.time_since_epoch())
                                             .count()));
                        std::fflush(heard);
                    }
                    p.mixed += MIX_BLOCK;
                }
            }
    }
    std::fclose(sink);
    if (heard) std::fclose(heard);
}

// ---- the live input ----

// Reads the line input as it grows and hands what arrives to the recorders that run.
void ListenToLine() {
    int fd = -1;
    ino_t inode = 0;
    off_t at = 0;
    std::vector<unsigned char> bytes;
    std::vector<int16_t> pairs;
    while (!stopping) {
        struct stat st;
        if (stat(settings.lineIn.c_str(), &st) == 0 && (fd < 0 || st.st_ino != inode)) {
            // A new stream (the writer started again) is heard from its end.
            if (fd >= 0) close(fd);
            fd = open(settings.lineIn.c_str(), O_RDONLY | O_CLOEXEC);
            inode = st.st_ino;
            at = st.st_size / 4 * 4;
        }
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size - at < 4) {
            poll(nullptr, 0, 3);
            continue;
        }
        bytes.resize(size_t((st.st_size - at) / 4 * 4));
        const long got = pread(fd, bytes.data(), bytes.size(), at);
        if (got < 4) continue;
        at += got / 4 * 4;
        pairs.resize(size_t(got / 2));
        for (size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = int16_t(uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]));
        // The last of them has just come.
        const auto now = Clock::now();
        HeardPiece piece{now - std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(double(pairs.size() / 2) / 48000)),
                         pairs};
        std::lock_guard<std::mutex> g(serverLock);
        for (Session* session : liveSessions)
            if (session->recording && !session->paused) TakeFrom(*session, piece);
        lineHistory.push_back(std::move(piece));
        // A second of it is kept: more than any recorder's delay.
        while (!lineHistory.empty() && now - lineHistory.front().at > std::chrono::seconds(1))
            lineHistory.erase(lineHistory.begin());
    }
    if (fd >= 0) close(fd);
}

// ---- the control socket: "fault RULE" and "refuse RULE" lines, as the options take them; a
// fault without "@" shapes the next request's reply. Each line is answered "ok" or the reason.

void Control(int listener) {
    while (!stopping) {
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string pending;
        char buffer[256];
        for (;;) {
            pollfd q = {fd, POLLIN, 0};
            if (stopping || poll(&q, 1, 100) < 0) break;
            if (!(q.revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, size_t(n));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                const size_t space = line.find(' ');
                const std::string verb = line.substr(0, space);
                std::string rule = space == std::string::npos ? "" : line.substr(space + 1);
                std::string answer = "ok\n", why;
                std::lock_guard<std::mutex> g(serverLock);
                const size_t before = settings.faults.size();
                if ((verb != "fault" && verb != "refuse") || !ParseOption("--" + verb, rule, &why))
                    answer = "error " + (why.empty() ? "unknown command " + verb : why) + "\n";
                else if (verb == "fault" && settings.faults.size() > before &&
                         rule.find('@') == std::string::npos)
                    settings.faults.back().request = requestNumber + 1;
                Log("= " + line + " -> " + answer.substr(0, answer.size() - 1));
                if (write(fd, answer.data(), answer.size()) < 0) break;
            }
        }
        close(fd);
    }
}

// ---- TCP ----

bool ReadFull(int fd, uint8_t* to, size_t n, int timeoutMs) {
    size_t done = 0;
    while (done < n) {
        pollfd p = {fd, POLLIN, 0};
        const int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t got = recv(fd, to + done, n - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

void WriteFull(int fd, const uint8_t* bytes, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = send(fd, bytes + done, n - done, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += size_t(w);
    }
}

// Serves one TCP client until it closes; answers true when it sent the close request.
bool ServeClient(int fd) {
    Session session;
    Registered registered(&session);
    {
        std::lock_guard<std::mutex> g(serverLock);
        Log("session tcp");
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (;;) {
        // A request comes whole in one go (the client writes it at once): take what is there,
        // up to a whole buffer, then whatever of its cells is still on the way.
        uint8_t buffer[2048] = {};
        pollfd p = {fd, POLLIN, 0};
        while (!stopping && poll(&p, 1, 100) == 0) {
        }
        if (stopping) return false;
        ssize_t got = recv(fd, buffer, 1024, MSG_DONTWAIT);
        if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) return false;
        if (got < 0) got = 0;
        if (got < 8 && !ReadFull(fd, buffer + got, size_t(8 - got), 1000)) return false;
        if (got < 8) got = 8;
        const int length = buffer[0];
        bool complete = true;
        if (length > got && length % 8 == 0) {
            // The rest must come at once; what does not is a header that promises more
            // than was sent.
            complete = ReadFull(fd, buffer + got, size_t(length - got), 200);
            if (complete) got = length;
        }
        // Bytes behind the request mean the header promised fewer than were sent.
        const ssize_t extra = recv(fd, buffer + got, sizeof buffer - size_t(got), MSG_DONTWAIT);
        if (extra > 0) got += extra;
        const int size = std::max(int(got), length % 8 == 0 ? length : 8);
        std::vector<uint8_t> whole(buffer, buffer + size);
        Outcome o;
        if (!complete) {
            std::lock_guard<std::mutex> g(serverLock);
            ++requestNumber;
            Log("> " + Hex(buffer, 8));
            Log("! the header byte says " + std::to_string(length) + " bytes, fewer came");
            Reply r;
            r.Short(101);
            o.reply = r.Bytes();
            Log("< " + Hex(o.reply.data(), o.reply.size()));
        } else {
            o = Serve(session, whole.data(), length, int(whole.size()), "tcp");
        }
        bool closeAfter = false;
        Fault* f;
        {
            std::lock_guard<std::mutex> g(serverLock);
            f = FaultFor(requestNumber, o.method);
        }
        const int n = Shape(f, o.reply, &closeAfter);
        if (n > 0) WriteFull(fd, o.reply.data(), size_t(n));
        if (closeAfter) return false;
        if (o.close) return true;
    }
}

// ---- the shared block ----

void ServeBlock() {
    Session session;
    Registered registered(&session);
    session.block = true;
    while (!stopping) {
        if (!ZozuvWaitWord(&theBlock->sleepers, &theBlock->requestState, ZOZUV_SLOT_POSTED, 100))
            continue;
        uint8_t request[ZOZUV_SLOT_BYTES];
        std::memcpy(request, theBlock->request, sizeof request);
        ZozuvPostWord(&theBlock->sleepers, &theBlock->requestState, ZOZUV_SLOT_FREE);
        if (session.objects.empty()) {
            std::lock_guard<std::mutex> g(serverLock);
            Log("session block");
        }
        Outcome o = Serve(session, request, request[0], ZOZUV_SLOT_BYTES, "block");
        bool closeAfter = false;
        Fault* f;
        {
            std::lock_guard<std::mutex> g(serverLock);
            f = FaultFor(requestNumber, o.method);
        }
        const int n = Shape(f, o.reply, &closeAfter);
        if (n >= 0) {
            while (!stopping && !ZozuvWaitWord(&theBlock->sleepers, &theBlock->replyState,
                                               ZOZUV_SLOT_FREE, 100)) {
            }
            // The reply, then zeros up to what the last one left in the slot.
            static size_t slotBytes = ZOZUV_SLOT_BYTES;
            const size_t bytes = std::min<size_t>(size_t(n), ZOZUV_SLOT_BYTES);
            std::memcpy(theBlock->reply, o.reply.data(), bytes);
            if (slotBytes > bytes) std::memset(theBlock->reply + bytes, 0, slotBytes - bytes);
            slotBytes = bytes;
            ZozuvPostWord(&theBlock->sleepers, &theBlock->replyState, ZOZUV_SLOT_POSTED);
        }
        if (o.close) {
            session = Session{};
            session.block = true;
            if (settings.exitOnClose) stopping = true;
        }
    }
}

void OnSignal(int) {
    stopping = true;
}

std::string InstallationDirectory() {
    if (const char* home = std::getenv("ZINTH_HOME"); home && *home) return home;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return std::string(data) + "/zinth";
    const char* user = std::getenv("HOME");
    return std::string(user ? user : ".") + "/.local/share/zinth";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> options;
    std::string why;
    if (argc == 1) {
        // Started by the program: the settings are the installation's.
        settings.exitOnClose = true;
        const std::string cfg = InstallationDirectory() + "/audioserver.cfg";
        std::ifstream file(cfg);
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream words(line);
            std::string name, value;
            if (!(words >> name) || name[0] == '#') continue;
            words >> value;
            if (name.rfind("--", 0) != 0) name = "--" + name;
            options.emplace_back(name, value);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--no-block") {
            settings.block = false;
            continue;
        }
        if (name == "--exit-on-close") {
            settings.exitOnClose = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "sim-audioserver: %s needs a value\n", name.c_str());
            return 2;
        }
        options.emplace_back(name, argv[++i]);
    }
    for (auto& [name, value] : options) {
        if (name == "--no-block") {
            settings.block = false;
        } else if (name == "--exit-on-close") {
            settings.exitOnClose = true;
        } else if (!ParseOption(name, value, &why)) {
            std::fprintf(stderr, "sim-audioserver: %s\n", why.c_str());
            return 2;
        }
    }
    if (!settings.log.empty()) logFile = std::fopen(settings.log.c_str(), "a");
    if (!settings.store.empty()) {
        std::error_code e;
        std::filesystem::create_directories(settings.store, e);
    }
    MakeDesk();
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only
    address.sin_port = htons(uint16_t(settings.port));
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0) {
        std::fprintf(stderr, "sim-audioserver: cannot listen on port %d: %s\n", settings.port,
                     std::strerror(errno));
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    ZozuvBlockHold hold;
    std::thread blockThread;
    if (settings.block) {
        if (hold.Attach(&why) != 0) {
            std::fprintf(stderr, "sim-audioserver: %s\n", why.c_str());
            return 1;
        }
        theBlock = hold.block();
        for (int i = 0; i < 4; ++i)
            theBlock->trim[i] = settings.meters[i], theBlock->master[i] = settings.meters[i] * 2;
        theBlock->server.store(uint32_t(getpid()));
        blockThread = std::thread(ServeBlock);
    }
    std::thread control;
    int controlListener = -1;
    if (!controlPath.empty()) {
        controlListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where = {};
        where.sun_family = AF_UNIX;
        std::snprintf(where.sun_path, sizeof where.sun_path, "%s", controlPath.c_str());
        unlink(controlPath.c_str());
        if (controlListener < 0 ||
            bind(controlListener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            listen(controlListener, 2) != 0) {
            std::fprintf(stderr, "sim-audioserver: cannot listen on %s: %s\n", controlPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
        chmod(controlPath.c_str(), 0600);
        control = std::thread(Control, controlListener);
    }
    std::thread mixer;
    if (!settings.sink.empty()) mixer = std::thread(Mix);
    std::thread line;
    if (!settings.lineIn.empty()) line = std::thread(ListenToLine);
    std::printf("ready %d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);

    while (!stopping) {
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const bool closed = ServeClient(fd);
        close(fd);
        if (closed && settings.exitOnClose) stopping = true;
    }
    close(listener);
    if (blockThread.joinable()) blockThread.join();
    if (mixer.joinable()) mixer.join();
    if (line.joinable()) line.join();
    if (control.joinable()) control.join();
    if (controlListener >= 0) close(controlListener), unlink(controlPath.c_str());
    // The block keeps this server's process id: a client still attached learns at once that
    // the server it talks to has gone, instead of waiting for one to come.
    hold.Detach();
    if (logFile) std::fclose(logFile);
    return 0;
}
