// A simulated OptiSense sensor of a Barco monitor on a pseudo-terminal: the framed protocol
// (ESCAPE STX text ESCAPE ETX and the block check; ACK, NAK, EOT, ENQ and the wait
// acknowledgement), answering only at 9600 baud raw. The monitor it sits in is the simulated
// display (displaymodel.h): its primaries, gammas and offsets, colour-temperature presets and
// two user temperatures, an automatic calibration that moves its white to the selected
// temperature, and readings of the screen's light per primary.
//
//   sim-monitorsensor --link PATH [--trace FILE] [--model KEY=VALUE]...
//                     [--nak N] [--bad-bcc N] [--wait N] [--wait-gap MS] [--eot] [--silent]
//                     [--raw TEXT] [--raw-for COMMAND TEXT]...
//
// --nak N refuses the first N sends of each command; --bad-bcc N spoils the block check of the
// first N replies to each command; --wait N sends N wait acknowledgements before each reply
// (-1: for ever), each followed by a silence of --wait-gap milliseconds (600, longer than
// the host's 0.5 s that ends a burst); --eot answers every command with EOT; --raw answers every
// command with TEXT, whose \xNN are bytes and whose {text} is a whole frame with its block check
// (--raw-for: only that command); --ov-code CHANNEL CODE makes that channel's readings fail with
// CODE. "ready" on standard output once the link is in place.
#include "calibration/colorconv.h"
#include "sim/displaymodel.h"
#include "sim/probeline.h"


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr char ESC = 0x10, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, NAK = 0x15,
               WAIT = 0x3f;

std::string Frame(const std::string& text) {
    unsigned char bcc = 0x13;
    for (unsigned char c : text)
        bcc ^= c;
    return std::string{ESC, STX} + text + std::string{ESC, ETX, char(bcc)};
}

// \xNN as bytes, {text} as a framed text.
std::string Raw(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            out += char(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else if (s[i] == '{') {
            const size_t end = s.find('}', i);
            out += Frame(s.substr(i + 1, end - i - 1));
            i = end;
        } else
            out += s[i];
    }
    return out;
}

struct Monitor {
    sim::DisplayModel model;
    int selected = 1; // 6500 K
    double user[2] = {7000, 8000};
    double white[2] = {0.3127, 0.3290};
    int channel = 6;
    std::map<int, int> ovCode; // channel -> a reading's error code

    double TempOf(int t) const {
        static const double presets[3] = {5300, 6500, 9300};
        return t < 3 ? presets[t] : user[t - 3];
    }
    std::string Answer(const std::string& cmd) {
        char out[256];
        auto ok = [&](const std::string& data) { return data.empty() ? "ES,0" : "ES,0," + data; };
        if (cmd == "IT,0" || cmd == "IT,30") return ok("");
        if (cmd == "RV,NAM") return ok("BARCO SIMULATED ");
        if (cmd == "VE") return ok("1.00");
        if (cmd == "RV,PHO") return ok("3,3,2");
        if (cmd == "RV,CT") return ok(std::to_string(selected));
        if (cmd.rfind("RU,", 0) == 0) {
            const int t = std::atoi(cmd.c_str() + 3);
            if (t < 3 || t > 4) return "ES,3";
            std::snprintf(out, sizeof out, "%.0f", user[t - 3]);
            return ok(out);
        }
        if (cmd.rfind("CT,", 0) == 0) {
            const int t = std::atoi(cmd.c_str() + 3);
            if (t < 0 || t > 4) return "ES,3";
            selected = t;
            return ok("");
        }
        if (cmd.rfind("SU,", 0) == 0) {
            int t = 0, k = 0;
            if (std::sscanf(cmd.c_str(), "SU,%d,%d", &t, &k) != 2) return "ES,2";
            if (t < 3 || t > 4 || k < 5000 || k > 9900) return "ES,3";
            user[t - 3] = k;
            return ok("");
        }
        if (cmd.rfind("AC,,1,", 0) == 0) {
            // The monitor's own calibration: its white moves to the selected temperature.
            double x, y;
            if (ColorConv::CCT_to_xy(TempOf(selected), x, y) != 0) return ok("6");
            white[0] = x, white[1] = y;
            return ok("0");
        }
        if (cmd == "RV,xR,yR,xG,yG,xB,yB") return ok("0.640:0.330:0.300:0.600:0.150:0.060");
        if (cmd == "RV,xR,yR,xG,yG,xB,yB,ER,EG,EB,0R,0G,0B") {
            std::snprintf(out, sizeof out,
                          "0.640:0.330:0.300:0.600:0.150:0.060:%.4f:%.4f:%.4f:%.4f:%.4f:%.4f",
                          model.gamma[0], model.gamma[1], model.gamma[2], model.offset,
                          model.offset, model.offset);
            return ok(out);
        }
        if (cmd == "RV,CR,CG,CB") {
            const double* w = sim::DisplayModel::Weight;
            const double n = model.whiteNits;
            std::snprintf(out, sizeof out, "%.4f:%.4f:%.4f", n * w[0], n * w[1], n * w[2]);
            return ok(out);
        }
        if (cmd == "RV,FR,FG,FB") return ok("1.0:1.0:1.0");
        if (cmd.rfind("BC,", 0) == 0) {
            channel = std::atoi(cmd.c_str() + 3);
            return ok("");
        }
        if (cmd.rfind("OV,", 0) == 0) {
            if (channel < 0 || channel > 2) return ok("2,0.0");
            if (ovCode.count(channel)) return ok(std::to_string(ovCode[channel]) + ",0.0");
            double Y[3];
            std::string why;
            if (!model.Primaries(Y, &why)) return ok("1,0.0");
            std::snprintf(out, sizeof out, "0,%.4f", Y[channel]);
            return ok(out);
        }
        return "ES,1"; // invalid command
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string link, trace, raw;
    std::map<std::string, std::string> rawFor;
    int naks = 0, badBcc = 0, waits = 0, waitGap = 600;
    bool eot = false, silent = false;
    Monitor monitor;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--link" && more)
            link = argv[++i];
        else if (a == "--trace" && more)
            trace = argv[++i];
        else if (a == "--model" && more) {
            if (!monitor.model.Option(argv[++i])) {
                std::fprintf(stderr, "sim-monitorsensor: unknown model option %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--nak" && more)
            naks = std::atoi(argv[++i]);
        else if (a == "--bad-bcc" && more)
            badBcc = std::atoi(argv[++i]);
        else if (a == "--wait" && more)
            waits = std::atoi(argv[++i]);
        else if (a == "--wait-gap" && more)
            waitGap = std::atoi(argv[++i]);
        else if (a == "--ov-code" && i + 2 < argc) {
            monitor.ovCode[std::atoi(argv[i + 1])] = std::atoi(argv[i + 2]);
            i += 2;
        } else if (a == "--eot")
            eot = true;
        else if (a == "--silent")
            silent = true;
        else if (a == "--raw" && more)
            raw = argv[++i];
        else if (a == "--raw-for" && i + 2 < argc) {
            rawFor[argv[i + 1]] = argv[i + 2];
            i += 2;
        } else {
            std::fprintf(stderr, "usage: sim-monitorsensor --link PATH [--trace FILE] "
                                 "[--model KEY=VALUE]... [--nak N] [--bad-bcc N] [--wait N] "
                                 "[--eot] [--silent] [--raw TEXT] [--raw-for COMMAND TEXT]...\n");
            return 2;
        }
    }
    sim::ProbeLine line;
    if (const int status = line.Start("sim-monitorsensor", link, trace)) return status;

    std::string pending, lastCommand, lastReply;
    int naked = 0, spoiled = 0;
    auto reply = [&](const std::string& bytes) {
        if (!silent) line.Send(bytes);
    };
    while (!sim::Stopping()) {
        unsigned char c;
        const int r = line.ReadByte(&c, 20);
        if (r < 0) break;
        if (r == 0) continue;
        pending += char(c);
        // Items: ESC and a control code (ENQ takes one byte more), or a whole frame.
        if (pending[0] != ESC) {
            line.TraceReceived(pending);
            pending.clear();
            continue;
        }
        if (pending.size() < 2) continue;
        const char what = pending[1];
        if (what == ENQ && pending.size() < 3) continue;
        if (what == STX) {
            const size_t etx = pending.find(std::string{ESC, ETX}, 2);
            if (etx == std::string::npos || pending.size() < etx + 3) continue;
        }
        const std::string item = pending;
        pending.clear();
        line.TraceReceived(item);
        if (!line.RawAt(B9600)) continue; // another speed: noise to the sensor
        if (what == ENQ) {
            reply(std::string{ESC, ACK});
        } else if (what == NAK) {
            reply(lastReply); // asked again
        } else if (what == STX) {
            const size_t etx = item.find(std::string{ESC, ETX}, 2);
            const std::string text = item.substr(2, etx - 2);
            unsigned char bcc = 0x13;
            for (unsigned char t : text)
                bcc ^= t;
            if (bcc != static_cast<unsigned char>(item[etx + 2])) {
                reply(std::string{ESC, NAK});
                continue;
            }
            if (text != lastCommand) naked = spoiled = 0;
            lastCommand = text;
            const bool linkCommand = text.rfind("IT,", 0) == 0;
            if (!linkCommand && naked < naks) {
                ++naked;
                reply(std::string{ESC, NAK});
                continue;
            }
            for (int w = 0; !linkCommand && (waits < 0 || w < waits); ++w) {
                if (sim::Stopping()) break;
                reply(std::string{ESC, WAIT});
                // The host reads a burst until a silence: one acknowledgement per burst.
                unsigned char ignored;
                while (line.ReadByte(&ignored, waitGap) == 1) {
                }
            }
            if (eot) {
                lastReply = std::string{ESC, EOT};
            } else if (rawFor.count(text)) {
                lastReply = Raw(rawFor[text]);
            } else if (!raw.empty()) {
                lastReply = Raw(raw);
            } else {
                lastReply = Frame(monitor.Answer(text));
                if (!linkCommand && spoiled < badBcc) {
                    ++spoiled;
                    std::string bad = lastReply;
                    bad.back() = char(bad.back() ^ 0x5a);
                    reply(bad);
                    continue;
                }
            }
            reply(lastReply);
        }
        // ACK and EOT from the host need no answer.
    }
    return 0;
}
