// The layering check: every folder links only folders below it in the build order, and every
// source includes only from its own folder and from the folders it links. Tests (files whose
// names say test, and the _gui and _fuzz programs) may also include what the folder's tests
// link, and testsupport/. Reads the manifest the configuration writes (one line per folder,
// lowest first: "<folder> | <folders its library and programs link> | <folders its tests
// link>") and prints every offence as file:line.
//
//   layering_check <manifest> <source directory>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One manifest line. order is its position, 0 being the lowest folder; links and testLinks hold
// the names as written, which may name no known folder until CheckLinks has looked them up.
struct Folder {
    std::string name;
    size_t order = 0;
    std::vector<std::string> links, testLinks;
};

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The name an #include line gives in quotes: "" for any other line. Blanks may stand before and
// after the '#' and before the name.
std::string QuotedInclude(const std::string& line) {
    // Takes `# include "gui/a.h"` as an example: '#' is at 0, the word at 2, the quotes at 10 and
    // 18, so the result is the 7 characters from 11. An include in angle brackets fails the quote
    // test and gives "".
    static const char* const blanks = " \t\r\f\v";
    size_t i = line.find_first_not_of(blanks);
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(blanks, i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(blanks, i + 7);
    if (i == std::string::npos || line[i] != '"') return {};
    const size_t end = line.find('"', i + 1);
    if (end == std::string::npos || end == i + 1) return {};
    return line.substr(i + 1, end - i - 1);
}

std::string Trim(const std::string& s) {
    // Only the end also drops '\r', so the last field of a line that ends in CRLF compares equal
    // to the plain name.
    const auto a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Read must come first, since both checks look folders up in what it fills. The checks only
// collect offences, so one run shows them all, and Report turns them into the exit status.
class Layering {
public:
    bool Read(const fs::path& manifest) {
        std::ifstream in(manifest);
        if (!in) return false;
        for (std::string line; std::getline(in, line);) {
            if (Trim(line).empty()) continue;
            std::vector<std::string> parts;
            std::istringstream fields(line);
            for (std::string f; std::getline(fields, f, '|');)
                parts.push_back(Trim(f));
            // Pads a line with fewer fields, so a folder without links may leave them out and
            // parts[1] and parts[2] still exist; fields after the third are dropped.
            parts.resize(3);
            Folder f;
            f.name = parts[0];
            f.order = folders_.size();
            f.links = Words(parts[1]);
            f.testLinks = Words(parts[2]);
            // Set before the push_back, so the size is the index the folder is about to get, the
            // same number as its order.
            index_[f.name] = folders_.size();
            folders_.push_back(f);
        }
        return !folders_.empty();
    }

    // The folder that holds a path from the top of the tree: the longest folder it lies in.
    const Folder* Owner(const std::string& path) const {
        // The "/" in the comparison keeps folder "gui" from claiming "guitools/a.h". With both
        // "gui" and "gui/widgets" listed, "gui/widgets/a.h" goes to the longer name. A bare file
        // name has no owner.
        const Folder* best = nullptr;
        for (const Folder& f : folders_)
            if (path.compare(0, f.name.size() + 1, f.name + "/") == 0 &&
                (!best || f.name.size() > best->name.size()))
                best = &f;
        return best;
    }

    // Every folder declares links only to folders below it.
    void CheckLinks() {
        for (const Folder& f : folders_)
            for (const auto* links : {&f.links, &f.testLinks})
                for (const std::string& d : *links) {
                    auto it = index_.find(d);
                    // An unknown name, the folder itself and any later folder all fail. With base,
                    // net, gui as 0, 1, 2, net may link base (0 < 1) but not gui (2 >= 1).
                    if (it == index_.end() || it->second >= f.order) {
                        Fail(f.name + "/CMakeLists.txt: links " + d + "/, which is not below " +
                             f.name + "/ in ZINTH_FOLDERS");
                    }
                }
    }

    void CheckIncludes(const fs::path& top) {
        for (const Folder& f : folders_) {
            // Links count transitively: a folder that links net may also include from whatever net
            // links.
            const std::set<std::string> lib = Closure(f.links);
            std::vector<std::string> forTests = f.links;
            forTests.insert(forTests.end(), f.testLinks.begin(), f.testLinks.end());
            forTests.push_back("testsupport");
            const std::set<std::string> tests = Closure(forTests);
            const fs::path dir = top / f.name;
            if (!fs::is_directory(dir)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
                const std::string rel = fs::relative(entry.path(), top).generic_string();
                // The walk also enters nested folders that have their own manifest line; their
                // files are left to that folder's turn, so each is checked once and against the
                // right links. Comparing addresses works because Owner points into folders_.
                if (Owner(rel) != &f) continue;
                files_++;
                const bool test = IsTest(entry.path().filename().string());
                std::ifstream in(entry.path());
                int number = 0;
                // Lines are matched as text without preprocessing, so an include in an inactive
                // #if branch is held to the same rules.
                for (std::string line; std::getline(in, line);) {
                    number++;
                    const std::string target = QuotedInclude(line);
                    if (target.empty()) continue;
                    const std::string where = rel + ":" + std::to_string(number) + ": ";
                    const Folder* g = Owner(target);
                    if (!g) {
                        // An include that no folder owns is an offence only if it has a slash and
                        // exists below the top. A bare name, or a path not found there such as an
                        // outside library's header, passes.
                        if (target.find('/') != std::string::npos && fs::exists(top / target))
                            Fail(where + "includes " + target + ", which is in no library folder");
                        continue;
                    }
                    if (g == &f || (test ? tests : lib).count(g->name)) continue;
                    // Both branches are offences; the order only picks the message. A folder above
                    // can't be linked at all, while one below is merely not among the links.
                    if (g->order > f.order)
                        Fail(where + "includes " + target + " from " + g->name +
                             "/, which is not below " + f.name + "/");
                    else
                        Fail(where + "includes " + target + " from " + g->name + "/, which " +
                             f.name + "/ does not link" + (test ? " for its tests" : ""));
                }
            }
        }
    }

    int Report() const {
        for (const std::string& e : errors_)
            std::cerr << e << "\n";
        std::cout << "layering: " << folders_.size() << " folders, " << files_
                  << " sources checked, " << errors_.size() << " offences\n";
        return errors_.empty() ? 0 : 1;
    }

private:
    static bool IsSource(const fs::path& p) {
        // extension() gives only the last suffix, so a template such as "config.h.in" is matched
        // by ".in".
        const std::string e = p.extension().string();
        return e == ".h" || e == ".hpp" || e == ".c" || e == ".cc" || e == ".cpp" || e == ".in";
    }

    static bool IsTest(const std::string& name) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // The suffixes are compared without the extension: "Page_GUI.cpp" becomes "page_gui" and
        // counts as a test. "test" may stand anywhere in the name.
        const std::string stem = fs::path(lower).stem().string();
        auto endsWith = [&](const char* s) {
            const std::string t = s;
            return stem.size() >= t.size() &&
                   stem.compare(stem.size() - t.size(), t.size(), t) == 0;
        };
        return lower.find("test") != std::string::npos || endsWith("_gui") || endsWith("_fuzz");
    }

    // The start names and everything reachable from them through links. testLinks are not
    // followed, so what a linked folder needs for its own tests is not passed on.
    std::set<std::string> Closure(const std::vector<std::string>& start) const {
        std::set<std::string> seen;
        std::vector<std::string> todo = start;
        while (!todo.empty()) {
            std::string d = todo.back();
            todo.pop_back();
            // A name already seen is not expanded again, which also ends the loop when the
            // manifest's links form a cycle.
            if (!seen.insert(d).second) continue;
            auto it = index_.find(d);
            // An unknown name stays in the result but leads nowhere; CheckLinks is what reports
            // it.
            if (it == index_.end()) continue;
            for (const std::string& n : folders_[it->second].links)
                todo.push_back(n);
        }
        return seen;
    }

    void Fail(const std::string& message) { errors_.push_back(message); }

    // In manifest order, with index_ mapping each name to its position. It must not change after
    // Read, because Owner hands out pointers to its elements.
    std::vector<Folder> folders_;
    std::map<std::string, size_t> index_;
    std::vector<std::string> errors_;
    size_t files_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: layering_check <manifest> <source directory>\n";
        // Status 2 means the check could not run, apart from Report's 1 for offences found and 0
        // for none.
        return 2;
    }
    Layering layering;
    if (!layering.Read(argv[1])) {
        std::cerr << "layering_check: cannot read the manifest " << argv[1] << "\n";
        return 2;
    }
    layering.CheckLinks();
    layering.CheckIncludes(argv[2]);
    return layering.Report();
}
