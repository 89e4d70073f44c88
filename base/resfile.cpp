// Reader of the numbered-text files and the printf-format check of their texts.
#include "base/resfile.h"

#include "base/error.h"
#include "base/tools.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The strip functions shorten the text in place, so the string is cut back to its terminator after
// each. Blanks go before escapes are expanded: a \n or \t written at the end of a line then
// survives as a real character instead of being trimmed away.
std::string ResCleanLine(std::string_view line, bool expandEscapes) {
    std::string s(line);
    // A line from a file edited elsewhere may end in CR LF.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    ToolsStripBlank(s.data());
    s.resize(std::strlen(s.c_str()));
    if (expandEscapes) {
        ToolsStripEscaped(s.data());
        s.resize(std::strlen(s.c_str()));
    }
    return s;
}

namespace {

// Looks for blanks only, since ResCleanLine has already turned tabs into blanks. A text of blanks
// alone gives an empty string.
std::string Trim(std::string_view v) {
    size_t b = 0, e = v.size();
    while (b < e && v[b] == ' ')
        ++b;
    while (e > b && v[e - 1] == ' ')
        --e;
    return std::string(v.substr(b, e - b));
}

} // namespace

// Walks the contents once, with slot holding the number the next non-empty line takes. It returns
// Ok as soon as slot last is taken, so anything after that line is not looked at. Slots that a
// renumbering jumps over keep the unknown pointer.
ResStatus ResParse(std::string_view contents, int last, const char* unknown, ResTable* table) {
    table->slots.assign(size_t(last) + 1, ResSlot{unknown, 0});
    table->texts.clear();
    table->illegalLine = 0;
    table->illegalText.clear();

    int slot = 0;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < contents.size()) {
        size_t nl = contents.find('\n', pos);
        // A final line without a newline is still parsed; pos then moves to the end and the loop
        // stops.
        size_t end = nl == std::string_view::npos ? contents.size() : nl;
        std::string line = ResCleanLine(contents.substr(pos, end - pos));
        pos = nl == std::string_view::npos ? contents.size() : nl + 1;
        // Counted before empty lines are skipped, so illegalLine matches the line number an editor
        // shows.
        ++lineNumber;
        if (line.empty()) continue;

        size_t open = line.find("/*");
        if (open != std::string::npos) {
            size_t eq = line.find('=');
            if (eq != std::string::npos && eq < open) {
                // The digits after "=" (strtol stops at the first non-digit).
                long n = std::strtol(line.c_str() + eq + 1, nullptr, 10);
                // With slots 0 to 4 taken, slot is 5: "=5" is accepted and "=4" is illegal. An "="
                // without digits reads as 0, so it is legal only while slot is still 0.
                if (n < slot || n > last) {
                    table->illegalLine = lineNumber;
                    table->illegalText = line;
                    return ResStatus::Illegal;
                }
                slot = int(n);
            }
        }

        ResSlot& s = table->slots[size_t(slot)];
        if (open != std::string::npos) {
            int help = 0;
            for (size_t i = open + 2; i < line.size() && std::isdigit(uint8_t(line[i])); ++i) {
                // Digits past the ninth are ignored: the largest result is 99999999 * 10 + 9 =
                // 999999999, which fits an int.
                if (help < 100000000) help = help * 10 + (line[i] - '0');
            }
            size_t colon = line.find(": ", open + 2);
            size_t close = colon == std::string::npos ? colon : line.find("*/", colon + 2);
            if (close != std::string::npos) {
                table->texts.push_back(
                    Trim(std::string_view(line).substr(colon + 2, close - colon - 2)));
                // The pointer stays good while more texts are added, because a deque's push_back
                // does not move its elements. A vector would move them and leave earlier slots
                // dangling.
                s.text = table->texts.back().c_str();
                s.help = help;
            }
        }
        if (slot == last) return ResStatus::Ok;
        ++slot;
    }
    return ResStatus::EndedEarly;
}

// Follows each conversion in printf's own order: flags, width, precision, length, letter. "%-5.*ld
// of %s" gives "ils": an int for the star, a long, a text. Signed and unsigned integers share a
// letter. After a false return the signature may hold the part read so far.
bool ResFormatSignature(const char* f, std::string* sig) {
    sig->clear();
    for (const char* p = f; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        // "%%" prints a percent sign and takes no argument.
        if (*p == '%') continue;
        // Flags.
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        // Width and precision; '*' takes an int argument.
        if (*p == '*') {
            sig->push_back('i');
            ++p;
        } else
            while (std::isdigit(uint8_t(*p)))
                ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                sig->push_back('i');
                ++p;
            } else
                while (std::isdigit(uint8_t(*p)))
                    ++p;
        }
        // Length modifiers.
        int len = 0; // 0 none, 1 l, 2 ll, 3 z/j/t, 4 L
        // h and hh leave len at 0, since a short or char argument is promoted to int when passed.
        if (*p == 'h') {
            ++p;
            if (*p == 'h') ++p;
        } else if (*p == 'l') {
            ++p;
            len = 1;
            if (*p == 'l') {
                ++p;
                len = 2;
            }
        } else if (*p == 'q') {
            ++p;
            len = 2;
        } else if (*p == 'z' || *p == 'j' || *p == 't') {
            ++p;
            len = 3;
        } else if (*p == 'L') {
            ++p;
            len = 4;
        }
        switch (*p) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            // L does not go with an integer conversion; the '!' marks it for the refusal after the
            // switch.
            sig->push_back(len == 0 ? 'i' : len == 1 ? 'l' : len == 2 ? 'q' : len == 3 ? 'z' : '!');
            break;
        case 'c':
            if (len != 0) return false;
            sig->push_back('i');
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            sig->push_back(len == 4 ? 'D' : 'f');
            break;
        case 's':
            if (len != 0) return false;
            sig->push_back('s');
            break;
        case 'p':
            sig->push_back('p');
            break;
        default: // %n, a wide conversion, anything unknown, or the end of the text
            // Returning here also keeps a text that ends in a lone "%" from running on, as the
            // loop's ++p would step over the terminator.
            return false;
        }
        if (sig->back() == '!') return false;
    }
    return true;
}

int ResCheckAgainst(ResTable* table, const ResTable& reference, const char* unknown,
                    const char* path, const char* fallback) {
    int rejected = 0;
    std::string want, got;
    for (size_t n = 0; n < table->slots.size(); ++n) {
        ResSlot& s = table->slots[n];
        // Unknown is compared by address, so the caller must pass the same pointer it gave
        // ResParse.
        if (!s.text || s.text == unknown) continue;
        const char* ref = n < reference.slots.size() ? reference.slots[n].text : nullptr;
        // Without a usable reference text the wanted signature is empty, so only a text that takes
        // no arguments is kept. The clear also drops a partly built signature.
        if (!ref || !ResFormatSignature(ref, &want)) want.clear();
        // Kinds must agree in number and order: against a reference "%s %d" ("si"), a text "%d %s"
        // ("is") is rejected.
        if (ResFormatSignature(s.text, &got) && got == want) continue;
        std::fprintf(stderr,
                     "TEXTS      : %s: text %zu \"%s\" does not fit its callers; shown as \"%s\"\n",
                     path, n, s.text, fallback);
        s.text = nullptr;
        ++rejected;
    }
    return rejected;
}

extern const char ZinthShippedErrorTexts[];
extern const char ZinthShippedMessageTexts[];

namespace {

// Parsed in place once: the slots point into the table's own text store, so it is never copied.
const ResTable& Shipped(ResTable* table, bool* done, const char* contents, int last) {
    // The flag makes later calls return the same table unparsed, so the text pointers already
    // handed out stay valid. Null serves as unknown here, and ResCheckAgainst reads a null
    // reference as one without arguments.
    if (!*done) {
        ResParse(contents, last, nullptr, table);
        *done = true;
    }
    return *table;
}

} // namespace

const ResTable& ResShippedErrors() {
    static ResTable table;
    static bool done = false;
    // ResParse takes the last slot's number, not the count: 809 for 810 slots.
    return Shipped(&table, &done, ZinthShippedErrorTexts, ERROR_SLOTS - 1);
}

const ResTable& ResShippedMessages() {
    static ResTable table;
    static bool done = false;
    return Shipped(&table, &done, ZinthShippedMessageTexts, MESSAGE_SLOTS - 1);
}

void ResLoad(const char* path, int last, const char* unknown, const char* kind, ResTable* table,
             const ResTable& reference, const char* fallback) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ErrorUnixFatal("%s", path);
    std::stringstream contents;
    contents << in.rdbuf();
    if (in.bad()) ErrorUnixFatal("%s", path);

    // The temporary string lasts only for this call; ResParse copies the texts it keeps into the
    // table.
    ResStatus status = ResParse(contents.str(), last, unknown, table);
    if (status == ResStatus::Illegal) {
        std::fprintf(stderr, "ILLEGAL %s Number in file %s\n", kind, path);
        std::fprintf(stderr, "Line %d\n", table->illegalLine);
        std::fprintf(stderr, "%s\n%c", table->illegalText.c_str(), 7);
        std::fflush(stderr);
        std::exit(1);
    }
    if (status == ResStatus::EndedEarly) {
        // Emptied before the error is raised, so no half-filled slots stay behind. An empty file
        // ends here as well.
        table->slots.clear();
        ErrorUnixCode(1, 0, "%s", path);
    }
    ResCheckAgainst(table, reference, unknown, path, fallback);
}
