// The one catalogue of numbered texts: every Error(n, ...) and MessageDisplay(n, ...) in the
// tree's sources must find a text for n in home/bin/res, and the text's printf conversions must
// take the arguments the call passes (their number always; their kinds where the call shows them).
#include "base/resfile.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the tree's sources as plain text and holds each raised number against the text catalogues.
// ScanCalls blanks the comments, finds the four raising names, splits their arguments and reduces
// each to a one-letter kind; a Call carries the result. Check looks the number up in a loaded
// table and compares the kinds with the signature of the text found there. A kind that the source
// does not reveal is '?', which fits any conversion, so for it only the number of arguments
// counts. One test feeds the scanner and Check made-up input, the other runs them over the source
// directory.
struct Call {
    std::string name;
    int number;
    // DeclaredKind adds further letters: 'S' for a std::string, 'z' for size_t, 'q' for long long
    // and 'p' for a pointer to anything but char.
    std::vector<char> kinds; // of the arguments after the number: 'i' 'l' 'f' 's' or '?' unknown
    int line;
};

// Blanks out comments, keeping string and character literals and the line structure.
std::string StripComments(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            // The scan stops on the newline and leaves it in out, because ScanCalls later counts
            // newlines to find a call's line.
            for (; i < s.size() && s[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? s.size() : end + 2;
            for (; i < end; ++i)
                if (out[i] != '\n') out[i] = ' ';
            // i already stands behind the comment and the loop adds one more, so one is taken
            // back; otherwise the character right after the comment, perhaps an opening quote,
            // would go unexamined.
            --i;
        }
    }
    return out;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\n"), e = s.find_last_not_of(" \t\n");
    // Empty or blank text has no first character to find, so substr is reached only when both ends
    // exist.
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The kind a plain name has from its last declaration before the call in the same file: 'S' for a
// std::string (which must never reach a printf conversion), '?' when nothing says.
char DeclaredKind(const std::string& source, size_t before, const std::string& name) {
    // Only the text just before each occurrence of the name is searched: std::regex is slow.
    static const std::regex decl(
        R"((?:^|[^\w:])(std::string|long long|unsigned long|unsigned|long|size_t|ssize_t|off_t|)"
        R"(int64_t|uint64_t|int|short|bool|char|u?int(?:8|16|32)_t|pid_t|uid_t|gid_t|float|double))"
        R"(\s*(const\s*)?([*&]*)\s*$)");
    // Each later match overwrites kind, so the nearest declaration above the call wins, whichever
    // function it stands in.
    char kind = '?';
    for (size_t pos = source.find(name); pos != std::string::npos && pos < before;
         pos = source.find(name, pos + 1)) {
        size_t end = pos + name.size();
        auto word = [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; };
        // Both neighbours must be non-word characters, so that a search for n does not settle
        // inside count or name.
        if ((pos > 0 && word(source[pos - 1])) || end >= source.size() || word(source[end]))
            continue;
        size_t next = source.find_first_not_of(" \t\n", end);
        // A declared name is followed by one of these characters, as in int n) or char buf[20]. A
        // use such as f(a, n) gets through here too, but drops out below because no type stands
        // before it.
        if (next == std::string::npos || !std::strchr("[=;,){", source[next])) continue;
        // The type is looked for in the 80 characters before the name. The pattern ends in $, so
        // the type must reach right up to the name.
        size_t from = pos > 80 ? pos - 80 : 0;
        std::string window = source.substr(from, pos - from);
        std::smatch m;
        if (!std::regex_search(window, m, decl)) continue;
        // For const std::string& s the groups hold std::string and &; a reference keeps the kind
        // of its type, only a star changes it.
        std::string type = m[1], ptr = m[3];
        bool pointer = ptr.find('*') != std::string::npos;
        // const char* path and char buf[20] are texts, 's', while a lone char is promoted to int
        // when passed through "..." and so counts as 'i'.
        if (type == "char")
            kind = pointer || source[next] == '[' ? 's' : 'i';
        else if (pointer)
            kind = 'p';
        else if (type == "std::string")
            kind = 'S';
        else if (type == "long long")
            kind = 'q';
        else if (type == "long" || type == "unsigned long" || type == "ssize_t" ||
                 type == "off_t" || type == "int64_t" || type == "uint64_t")
            kind = 'l';
        else if (type == "size_t")
            kind = 'z';
        else if (type == "float" || type == "double")
            kind = 'f';
        else
            kind = 'i';
    }
    return kind;
}

// Judges an argument by its spelling alone: literals first, then casts, then plain names. Only a
// plain name needs source and at, which limit the search to declarations before the call. An
// expression such as n + 1 stays '?'.
char ArgKind(const std::string& a, const std::string& source, size_t at) {
    static const std::regex integer(R"(-?(0[xX][0-9a-fA-F]+|\d+)[uU]?)");
    static const std::regex longInteger(R"(-?\d+[uU]?[lL][lL]?)");
    static const std::regex floating(R"(-?(\d+\.\d*|\.\d+|\d+)([eE][-+]?\d+)?[fF]?)");
    static const std::regex identifier(R"([A-Za-z_]\w*)");
    if (a.empty()) return '?';
    if (a.front() == '"' || a.rfind("u8\"", 0) == 0 || a.rfind("R\"", 0) == 0) return 's';
    if (a.front() == '\'') return 'i';
    // The two integer patterns must be tried before floating, which also accepts bare digits: 7
    // would otherwise be 'f'. In this order 7 gives 'i', 7L gives 'l' and 3.5 gives 'f'.
    if (std::regex_match(a, integer)) return 'i';
    if (std::regex_match(a, longInteger)) return 'l';
    if (std::regex_match(a, floating)) return 'f';
    if (a.size() > 8 && a.compare(a.size() - 8, 8, ".c_str()") == 0) return 's';
    for (const char* p : {"static_cast<int>(", "int(", "(int)"})
        if (a.rfind(p, 0) == 0) return 'i';
    for (const char* p : {"static_cast<long>(", "long(", "(long)"})
        if (a.rfind(p, 0) == 0) return 'l';
    for (const char* p : {"static_cast<double>(", "double(", "(double)"})
        if (a.rfind(p, 0) == 0) return 'f';
    if (std::regex_match(a, identifier)) return DeclaredKind(source, at, a);
    return '?';
}

// The top-level arguments of the call whose '(' is at open; false when it never closes.
bool Arguments(const std::string& s, size_t open, std::vector<std::string>* args) {
    int depth = 0;
    std::string cur;
    for (size_t i = open + 1; i < s.size(); ++i) {
        char c = s[i];
        // A literal is copied whole with its quotes: a comma or bracket inside it must not split
        // the arguments, and ArgKind recognises a text by its opening quote.
        if (c == '"' || c == '\'') {
            size_t start = i;
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\') ++i;
            cur += s.substr(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            // A closing bracket at depth 0 ends the call itself. Empty parentheses yield one empty
            // argument, which ScanCalls then drops because it is no number.
            if (depth == 0) {
                args->push_back(Trim(cur));
                return true;
            }
            --depth;
        }
        // Only a comma at depth 0 separates arguments, so "f(a, b), c" gives two of them, not
        // three.
        if (c == ',' && depth == 0) {
            args->push_back(Trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    return false;
}

// Turns one source text into its checkable calls. The offsets refer to the stripped copy, which
// keeps the length and the newlines of the source, so line numbers taken from it hold for the file
// as well.
std::vector<Call> ScanCalls(const std::string& source) {
    std::vector<Call> calls;
    std::string s = StripComments(source);
    // Plain searches for the names (a regex over every file of the tree is slow), in file order.
    std::vector<std::pair<size_t, std::string>> found;
    for (const char* n : {"Error", "ErrorFatal", "MessageDisplay", "MessageBackground"}) {
        const std::string name = n;
        for (size_t pos = s.find(name); pos != std::string::npos; pos = s.find(name, pos + 1)) {
            char before = pos ? s[pos - 1] : ' ';
            // A letter, digit or underscore before the name means a longer name, as in MyError;
            // the other characters mean a member or a qualified name, as in x.Error.
            if (std::isalnum(uint8_t(before)) || std::strchr("_.>:", before)) continue;
            size_t open = s.find_first_not_of(" \t\n", pos + name.size());
            // Asking for the parenthesis next also keeps the search for Error from matching the
            // front of ErrorFatal or ErrorUnix.
            if (open != std::string::npos && s[open] == '(') found.emplace_back(open, name);
        }
    }
    // Up to here the finds are grouped by name; sorting by offset brings them into file order.
    std::sort(found.begin(), found.end());
    for (const auto& [open, name] : found) {
        std::vector<std::string> args;
        if (!Arguments(s, open, &args)) continue;
        // MessageBackground takes its number second: in MessageBackground(-1, 621, name) the
        // number is 621 and the kinds start with name.
        size_t numberAt = name == "MessageBackground" ? 1 : 0;
        if (args.size() <= numberAt) continue;
        // Only calls with a constant number can be checked (declarations and forwarding skip).
        static const std::regex constant(R"(-?\d+)");
        if (!std::regex_match(args[numberAt], constant)) continue;
        // The line recorded is that of the opening parenthesis, one more than the newlines before
        // it.
        Call c{name,
               std::stoi(args[numberAt]),
               {},
               1 + int(std::count(s.begin(), s.begin() + long(open), '\n'))};
        for (size_t i = numberAt + 1; i < args.size(); ++i)
            c.kinds.push_back(ArgKind(args[i], s, open));
        calls.push_back(c);
    }
    return calls;
}

// An empty text when the call fits its text, else what is wrong.
std::string Check(const Call& c, const ResTable& errors, const ResTable& messages) {
    bool message = c.name.rfind("Message", 0) == 0;
    const ResTable& t = message ? messages : errors;
    const char* unknown = message ? "SYSTEM : UNKNOWN MESSAGE" : "SYSTEM : UNKNOWN ERROR";
    // Zero and negative error numbers need no text and pass when no argument follows. A message
    // number of 0 goes on and is looked up in slot 0.
    if (c.number <= 0 && !message) return c.kinds.empty() ? "" : "an abort takes no arguments";
    if (c.number < 0 || size_t(c.number) >= t.slots.size()) return "number outside the catalogue";
    const char* text = t.slots[size_t(c.number)].text;
    // An undefined slot counts as missing whether the table holds null there or the filler text.
    if (!text || std::string(text) == unknown) return "no text for this number";
    std::string sig;
    if (!ResFormatSignature(text, &sig)) return std::string("unsafe format \"") + text + "\"";
    // sig has one letter for each argument the text takes, two for "line %d : %s". The counts must
    // agree even where the kinds are unknown, and equal lengths are what makes the indexing below
    // valid.
    if (sig.size() != c.kinds.size())
        return "\"" + std::string(text) + "\" takes " + std::to_string(sig.size()) +
               " arguments, the call passes " + std::to_string(c.kinds.size());
    for (size_t i = 0; i < sig.size(); ++i) {
        // An unknown kind fits everything; a known one must equal the letter, so a text passed for
        // %d is refused as argument 1.
        char k = c.kinds[i];
        if (k != '?' && k != sig[i])
            return "\"" + std::string(text) + "\": argument " + std::to_string(i + 1) +
                   " does not fit its conversion";
    }
    return "";
}

// No filler text is passed, and any status but Ok fails the test. The check does not end the test,
// so the table is returned either way.
ResTable Load(const char* file, int last) {
    ResTable t;
    EXPECT_EQ(ResParse(testsupport::ReadFile(testsupport::HomeSourceDir() / "bin/res" / file), last,
                       nullptr, &t),
              ResStatus::Ok)
        << file << " must define every slot up to " << last;
    return t;
}

TEST(Catalogue, ScannerReadsCallsAsTheCompilerWould) {
    const char* source = R"(
        [[noreturn]] void Error(int number, ...);   // a declaration: no constant number
        void f(const std::string& s, int n) {
            Error(290, n, s.c_str());
            ErrorFatal(303, "Slider, \"Button\"");
            MessageBackground(-1, 621, name);
            x.Error(5); ErrorUnix("%s", p); MyError(7);
            // Error(999) in a comment
            Error(n);
            MessageDisplay(
                622,
                Library_File);
            Error(10, 3.5, 'c', 7L);
        }
        void g(const char* path, std::string name, size_t count, char buf[20], double d) {
            Error(1, path, name, count, buf, d, undeclared);
        })";
    std::vector<Call> calls = ScanCalls(source);
    // Six calls remain: the declaration, x.Error, ErrorUnix, MyError, the commented call and
    // Error(n) must all drop out.
    ASSERT_EQ(calls.size(), 6u);
    // These kinds come from the parameters of g, except for the last name, which is declared
    // nowhere and stays unknown.
    EXPECT_EQ(calls[5].kinds, (std::vector<char>{'s', 'S', 'z', 's', 'f', '?'}));
    EXPECT_EQ(calls[0].number, 290);
    EXPECT_EQ(calls[0].kinds, (std::vector<char>{'i', 's'}));
    EXPECT_EQ(calls[0].line, 4);
    EXPECT_EQ(calls[1].kinds, std::vector<char>{'s'});
    EXPECT_EQ(calls[2].name, "MessageBackground");
    EXPECT_EQ(calls[2].number, 621);
    EXPECT_EQ(calls[3].line, 10);
    EXPECT_EQ(calls[4].kinds, (std::vector<char>{'f', 'i', 'l'}));

    ResTable errors, messages;
    // The table ends at 400, so 291 is an undefined slot inside it and 900 lies outside.
    ResParse("=290 /*0: line %d : %s*/\n=303 /*0: %s*/\n=400 /*0: %n*/\n", 400,
             "SYSTEM : UNKNOWN ERROR", &errors);
    ResParse("=621 /*0: %s exists*/\n", 900, "SYSTEM : UNKNOWN MESSAGE", &messages);
    struct {
        Call call;
        bool fits;
    } cases[] = {
        {{"Error", 290, {'?', 's'}, 1}, true},
        {{"Error", 290, {'s', '?'}, 1}, false}, // kinds swapped
        {{"Error", 290, {'?'}, 1}, false},      // one argument short
        {{"Error", 291, {}, 1}, false},         // no text
        {{"Error", 400, {'?'}, 1}, false},      // %n
        {{"Error", 900, {}, 1}, false},         // outside the table
        {{"Error", 0, {}, 1}, true},            // an abort
        {{"MessageDisplay", 621, {'s'}, 1}, true},
        {{"MessageDisplay", 621, {'i'}, 1}, false},
        {{"MessageDisplay", 621, {'S'}, 1}, false}, // a std::string itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.number);
        EXPECT_EQ(Check(c.call, errors, messages).empty(), c.fits)
            << Check(c.call, errors, messages);
    }
}

// Collects the mismatches in one string instead of stopping at the first, so a single run lists
// them all with file, line and number.
TEST(Catalogue, EveryNumberTheSourcesRaiseHasAFittingText) {
    ResTable errors = Load("error.res", 809);
    ResTable messages = Load("message.res", 900);
    // Message 0 prints its argument as it is, so a call with number 0 must pass exactly one text.
    ASSERT_STREQ(messages.slots[0].text, "%s");

    std::ostringstream problems;
    int checked = 0;
    const std::filesystem::path top = testsupport::SourceDir();
    for (auto it = std::filesystem::recursive_directory_iterator(top);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // This has to come before the loop's ++it, which would otherwise step into the build
            // or dot directory.
            if (name.rfind("build", 0) == 0 || name[0] == '.') it.disable_recursion_pending();
            continue;
        }
        std::string ext = it->path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".c" && ext != ".in") continue;
        // Tests raise made-up numbers on purpose.
        if (name.find("_test.") != std::string::npos || name.find("_fuzz.") != std::string::npos)
            continue;
        for (const Call& c : ScanCalls(testsupport::ReadFile(it->path()))) {
            ++checked;
            std::string wrong = Check(c, errors, messages);
            if (!wrong.empty())
                problems << std::filesystem::relative(it->path(), top).string() << ":" << c.line
                         << ": " << c.name << "(" << c.number << ", ...): " << wrong << "\n";
        }
    }
    // A scan that found no calls would also leave problems empty; the count guards against such an
    // empty pass.
    EXPECT_GT(checked, 20);
    EXPECT_EQ(problems.str(), "");
}

} // namespace
