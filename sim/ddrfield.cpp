// sim-recorder's field recorder (see ddrfamilies.h): the command texts of its SCSI command
// channel and of its login lines, without line ends.
#include "sim/ddrdeck.h"
#include "sim/ddrfamilies.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace ddrfamily {

bool FieldCommand(const std::string& text) {
    std::istringstream in(text);
    std::string c, arg, extra;
    in >> c >> arg >> extra;
    if (!extra.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(arg.c_str(), &end);
    const bool number = !arg.empty() && !*end;
    if (arg.empty()) {
        if (c == "stop") return ddrdeck::Stop(), true;
        if (c == "play") return ddrdeck::Play(1), true;
        return false;
    }
    if (!number) return false;
    if (c == "play") return ddrdeck::Play(v), true;
    if (int(v) != v) return false;
    if (c == "goto") return ddrdeck::GoTo(int(v));
    if (c == "jog") return ddrdeck::Jog(int(v));
    if (c == "recrel") return ddrdeck::Record(int(v));
    return false;
}

} // namespace ddrfamily
