// A simulated DTP92 colorimeter on a pseudo-terminal: answers the probe's ASCII commands (each
// ending in a carriage return, each answered with a status field "<%x>") only while the line is
// set raw at 9600 baud, measuring the simulated display (displaymodel.h). Scripted faults
// stand in for a broken probe.
//
//   sim-colorimeter --link PATH [--trace FILE] [--model KEY=VALUE]...
//                   [--reply TEXT | --silent | --flood N]
//
// --reply answers every command with TEXT ("\r" written as \r); --silent never answers;
// --flood answers with N bytes. "ready" on standard output once the link is in place; the
// simulator ends on SIGTERM or SIGINT, removing its link.
#include "calibration/colorconv.h"
#include "sim/displaymodel.h"
#include "sim/probeline.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'r')
            out += '\r', ++i;
        else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n')
            out += '\n', ++i;
        else
            out += s[i];
    }
    return out;
}

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The reply to one command (without its carriage return).
std::string Answer(const std::string& cmd, const sim::DisplayModel& model) {
    const std::string ok = "<00>";
    if (cmd == "GI") return "DTP92 simulator\r1.00" + ok;
    if (cmd == "XE") return "00" + ok;
    if (EndsWith(cmd, "RM")) {
        double X, Y, Z;
        std::string why;
        if (!model.Measure(&X, &Y, &Z, &why)) return "<20>";
        if (Y <= 0) return "<29>"; // too little light
        double x, y, L, u, v, Xn, Zn;
        ColorConv::XYZ_to_xyY(X, Y, Z, x, y);
        {
            sim::DisplayModel white = model;
            white.display.clear();
            white.patch[0] = white.patch[1] = white.patch[2] = 1;
            double Yn;
            white.Measure(&Xn, &Yn, &Zn, &why);
            const std::string m = cmd.substr(0, 4);
            if (m == "0201") return Format("X %.4f Y %.4f Z %.4f", X, Y, Z) + ok;
            if (m == "0401") return Format("x %.5f y %.5f Y %.4f", x, y, Y) + ok;
            if (m == "0102") return Format("fL %.4f", Y / 3.4262591) + ok;
            if (m == "0202") return Format("cd %.4f", Y) + ok;
            if (m == "0601" || m == "0701") {
                ColorConv::XYZ_to_Luv(X, Y, Z, Xn, Yn, Zn, L, u, v);
                if (m == "0601") return Format("L %.4f u %.4f v %.4f", L, u, v) + ok;
                ColorConv::XYZ_to_uvPrime(X, Y, Z, u, v);
                return Format("L %.4f u %.5f v %.5f", L, u, v) + ok;
            }
            if (m == "0101") {
                double a, b;
                ColorConv::XYZ_to_Lab(X, Y, Z, Xn, Yn, Zn, L, a, b);
                return Format("L %.4f a %.4f b %.4f", L, a, b) + ok;
            }
            ColorConv::XYZ_to_uvPrime(X, Y, Z, u, v);
            if (m == "0801") return Format("Y %.4f u %.5f v %.5f", Y, u, v / 1.5) + ok;
            if (m == "0A01") return Format("Y %.4f u %.5f v %.5f", Y, u, v) + ok;
            if (m == "0C01") return Format("hX %.4f hY %.4f hZ %.4f hx %.4f", X, Y, Z, X) + ok;
            if (m == "0103") return "Hz 60.00" + ok;
            double cct, mk;
            if (m == "0104" || m == "0204") {
                if (ColorConv::xy_to_CCT(x, y, cct, mk) != 0) return "<20>";
                return (m == "0104" ? Format("K %.1f uv %.4f", cct, 0.0)
                                    : Format("MK %.3f uv %.4f", mk, 0.0)) +
                       ok;
            }
            return "<02>";
        }
    }
    // Configuration commands: accepted when they have the probe's forms.
    static const char* const plain[] = {"CE",  "CB",  "1PR", "005CRI", "DEC",
                                        "DOK", "DPB", "EFC", "01CW"};
    for (const char* p : plain)
        if (cmd == p) return ok;
    if (cmd.size() == 6 && EndsWith(cmd, "CF")) return ok;
    if (cmd.size() == 4 && EndsWith(cmd, "SS")) return ok;
    if (cmd.size() == 7 && (EndsWith(cmd, "XC") || EndsWith(cmd, "YC") || EndsWith(cmd, "ZC")))
        return ok;
    return "<01>"; // unrecognised command
}

} // namespace

int main(int argc, char** argv) {
    std::string link, trace, reply;
    bool silent = false, scripted = false;
    long flood = -1;
    sim::DisplayModel model;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--link" && more)
            link = argv[++i];
        else if (a == "--trace" && more)
            trace = argv[++i];
        else if (a == "--model" && more) {
            if (!model.Option(argv[++i])) {
                std::fprintf(stderr, "sim-colorimeter: unknown model option %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--reply" && more)
            reply = Unescape(argv[++i]), scripted = true;
        else if (a == "--silent")
            silent = true;
        else if (a == "--flood" && more)
            flood = std::atol(argv[++i]);
        else {
            std::fprintf(stderr, "usage: sim-colorimeter --link PATH [--trace FILE] "
                                 "[--model KEY=VALUE]... [--reply TEXT | --silent | --flood N]\n");
            return 2;
        }
    }
    sim::ProbeLine line;
    if (const int status = line.Start("sim-colorimeter", link, trace)) return status;

    std::string pending;
    while (!sim::Stopping()) {
        unsigned char c;
        const int r = line.ReadByte(&c, 20);
        if (r < 0) break;
        if (r == 0) continue;
        pending += char(c);
        if (c != '\r') continue;
        const std::string received = pending;
        pending.clear();
        line.TraceReceived(received);
        // At another speed or with the line cooked, a probe hears noise: no answer.
        if (!line.RawAt(B9600) || silent) continue;
        if (flood >= 0)
            line.Send(std::string(size_t(flood), 'A'));
        else if (scripted)
            line.Send(reply);
        else
            line.Send(Answer(received.substr(0, received.size() - 1), model));
    }
    return 0;
}
