// sim-recorder's login-service recorder (see ddrfamilies.h): command lines with loops whose
// end is sent exclusive, numbered segments whose end is sent inclusive and marked with "+",
// and "where" answered "Frame #" and the number.
#include "sim/ddrdeck.h"
#include "sim/ddrfamilies.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace ddrfamily {

namespace {

// Succeeds only when strtol uses up the entire text: "12" gives 12, while "12a", "1.5" and ""
// fail. *n is written even on failure, so test the result before using it.
bool Whole(const std::string& s, int* n) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    *n = int(v);
    return !s.empty() && !*end;
}
bool Number(const std::string& s, double* v) {
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return !s.empty() && !*end;
}

} // namespace

// Dispatches on the number of words before the command name, so a known command with the wrong
// arguments gets "" just like an unknown one. "ERROR" is kept for commands the deck itself turned
// down.
std::string LoginCommand(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    int a = 0, b = 0;
    double v = 0;
    const auto ok = [](bool done) { return std::string(done ? "OK\n" : "ERROR\n"); };
    if (w.empty()) return "";
    const std::string& c = w[0];
    if (w.size() == 1) {
        if (c == "where") {
            // Text from TakeSaid replaces the frame number in this reply; the position is given
            // only when that text is empty.
            const std::string said = ddrdeck::TakeSaid();
            return (said.empty() ? "Frame #" + std::to_string(ddrdeck::Position()) : said) + "\n";
        }
        if (c == "stop") return ddrdeck::Stop(), ok(true);
        if (c == "play") return ddrdeck::Play(1), ok(true);
        return "";
    }
    if (w.size() == 2) {
        if (c == "play" && Number(w[1], &v)) return ddrdeck::Play(v), ok(true);
        if (c == "loop" && (w[1] == "on" || w[1] == "off"))
            return ddrdeck::LoopOn(w[1] == "on"), ok(true);
        // Tested after "play", whose speed may be a fraction such as 0.5; the commands below take
        // whole numbers only.
        if (!Whole(w[1], &a)) return "";
        if (c == "goto") return ok(ddrdeck::GoTo(a));
        if (c == "jog") return ok(ddrdeck::Jog(a));
        if (c == "recrel") return ok(ddrdeck::Record(a));
        if (c == "clearseg") return ok(ddrdeck::ClearSegment(a));
        if (c == "goseg") return ok(ddrdeck::GoSegment(a));
        return "";
    }
    if (w.size() != 4 || !Whole(w[1], &a) || !Number(w[3], &v)) return "";
    // The deck takes an inclusive last frame: "loop 100 200 1" becomes Loop(100, 199).
    if (c == "loop" && Whole(w[2], &b)) return ok(ddrdeck::Loop(a, b - 1));
    if (c == "defseg" && w[2].size() > 1 && w[2].back() == '+' &&
        Whole(w[2].substr(0, w[2].size() - 1), &b)) {
        // The lowest number free.
        int n = 1;
        // With 1, 2 and 4 in use the new segment becomes 3, and the reply tells the sender so.
        while (ddrdeck::HasSegment(n))
            ++n;
        return ddrdeck::DefineSegment(n, a, b, v) ? "Segment " + std::to_string(n) + "\n"
                                                  : ok(false);
    }
    return "";
}

} // namespace ddrfamily
