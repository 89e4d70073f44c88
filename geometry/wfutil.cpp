// The OBJ reader's line and word routines and its module tables of polyhedron entries and
// material names.
#include "geometry/wavefront.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

// One polyhedron, known by its index in entries. A group of -1 means that it has no smoothing
// group.
struct PolyhedronEntry {
    int group = -1;
    int withNormals = 0;
};

std::vector<PolyhedronEntry> entries;
std::vector<std::string> materialNames; // material n is materialNames[n - 1]
// The reverse of materialNames: a name gives its number, counted from 1. Code that changes one
// table must change the other with it, or lookups by name and by number disagree.
std::unordered_map<std::string, int> materialNumbers;

// The next byte of the file, -1 at its end.
int nextByte(geWFReader* r) {
    if (r->next == r->have) {
        r->have = fread(r->buffer, 1, sizeof r->buffer, r->file);
        r->next = 0;
        if (r->have == 0) return -1;
    }
    ++r->bytes;
    // The cast keeps a byte of 0xFF at 255; as a signed char it would read as -1 and pass for the
    // end of the file.
    return static_cast<unsigned char>(r->buffer[r->next++]);
}

bool blank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// A number word without its optional plus sign: from_chars takes none.
const char* numberStart(const std::string& w) {
    const char* s = w.c_str();
    if (*s == '+' && s[1] != '-') ++s;
    return s;
}

std::string importError;

} // namespace

const char* geImportError() {
    return importError.c_str();
}

// A null format clears the message. Other text is cut to 199 characters, and the assignment can
// invalidate a pointer that geImportError returned earlier.
void geSetImportError(const char* format, ...) {
    if (!format) {
        importError.clear();
        return;
    }
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    importError = text;
}

bool geGetLine(geWFReader* r) {
    r->line.clear();
    r->pos = 0;
    r->firstLine = r->physicalLine + 1;
    int c = nextByte(r);
    if (c < 0) return false;
    for (; c >= 0; c = nextByte(r)) {
        if (c == '\\') {
            // The rest of the physical line, newline included, is dropped.
            while ((c = nextByte(r)) >= 0 && c != '\n') {
            }
            ++r->physicalLine;
            continue;
        }
        // Bytes past the bound are still read, so the next call starts on a new line; overlong
        // keeps the first line number where this happened.
        if (r->line.size() < GE_WF_LINE_BOUND)
            r->line.push_back(static_cast<char>(c));
        else if (!r->overlong)
            r->overlong = r->firstLine;
        if (c == '\n') break;
    }
    ++r->physicalLine;
    if (r->line.size() >= GE_WF_LINE_ROOM - 1)
        fprintf(stderr, "Warning: max line length (%d) mave have been exceeded.\n",
                GE_WF_LINE_ROOM);
    return true;
}

// Returns the word at pos and moves pos past the blanks behind it. The newline is not skipped, so
// at the end of a line further calls return an empty word and stay there.
std::string geGetNextToken(geWFReader* r) {
    const std::string& l = r->line;
    size_t start = r->pos;
    size_t end = start;
    while (end < l.size() && !blank(l[end]))
        ++end;
    size_t after = end;
    while (after < l.size() && blank(l[after]) && l[after] != '\n')
        ++after;
    r->pos = after;
    return l.substr(start, end - start);
}

std::string geGetString(geWFReader* r) {
    return geGetNextToken(r);
}

int geGetInt(geWFReader* r) {
    std::string w = geGetNextToken(r);
    return atoi(w.c_str());
}

float geGetFloat(geWFReader* r) {
    std::string w = geGetNextToken(r);
    const char* s = numberStart(w);
    float v = 0;
    auto [end, error] = std::from_chars(s, w.c_str() + w.size(), v);
    (void)end;
    // An empty, malformed or out-of-range word gives 0, while text behind a valid number is
    // ignored: 1.5x reads as 1.5.
    return error == std::errc() ? v : 0.f;
}

// Reads up to three parts between slashes; an empty part stays 0, so 7//3 gives vertex 7, texture
// 0 and normal 3. A false return can leave earlier parts filled in, as 5/x does with vertex 5.
bool geParseFaceToken(const std::string& word, int32_t* vertex, int32_t* texture, int32_t* normal) {
    int32_t* parts[3] = {vertex, texture, normal};
    for (int32_t* p : parts)
        *p = 0;
    const char* s = word.c_str();
    const char* end = s + word.size();
    for (int k = 0; k < 3 && s <= end; ++k) {
        const char* slash = s;
        while (slash < end && *slash != '/')
            ++slash;
        if (slash > s) {
            const char* from = (*s == '+' && slash - s > 1 && s[1] != '-') ? s + 1 : s;
            auto [stop, error] = std::from_chars(from, slash, *parts[k]);
            if (error != std::errc() || stop != slash) return false;
        }
        if (slash == end) return true;
        s = slash + 1;
    }
    return false; // a fourth part
}

void geInitWavefrontUtil() {
    entries.clear();
    materialNames.assign(1, "_default");
    materialNumbers.clear();
    materialNumbers.emplace("_default", 1);
}

int geAddPolyhedronEntry() {
    entries.emplace_back();
    return static_cast<int>(entries.size()) - 1;
}

void geSetSmoothGroup(int polyhedron, int group) {
    if (polyhedron >= 0 && polyhedron < static_cast<int>(entries.size()))
        entries[static_cast<size_t>(polyhedron)].group = group;
}

// The result is an index, so 0 is a hit and -1 means none. Group -1 marks entries without a group
// and never matches.
int geSmoothGroupExists(int group) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].group == group && group != -1) return static_cast<int>(i);
    return -1;
}

void geIncrPolygWithVNormals(int polyhedron) {
    if (polyhedron >= 0 && polyhedron < static_cast<int>(entries.size()))
        ++entries[static_cast<size_t>(polyhedron)].withNormals;
}

int geNumPolygWithVNormals(int polyhedron) {
    if (polyhedron < 0 || polyhedron >= static_cast<int>(entries.size())) return 0;
    return entries[static_cast<size_t>(polyhedron)].withNormals;
}

int geHasASmoothGroup(int polyhedron) {
    if (polyhedron < 0 || polyhedron >= static_cast<int>(entries.size())) return 0;
    return entries[static_cast<size_t>(polyhedron)].group != -1;
}

int geGetMaterialId(const std::string& name) {
    auto found = materialNumbers.find(name);
    if (found != materialNumbers.end()) return found->second;
    materialNames.push_back(name);
    int number = static_cast<int>(materialNames.size());
    materialNumbers.emplace(name, number);
    return number;
}

// Material 1 takes the new name and the old one is forgotten. If the name already had number 3,
// lookups now give 1, while number 3 still reads back as that name.
int geSetDefaultMaterialName(const std::string& name) {
    if (materialNames.empty()) geInitWavefrontUtil();
    auto old = materialNumbers.find(materialNames[0]);
    if (old != materialNumbers.end() && old->second == 1) materialNumbers.erase(old);
    materialNames[0] = name;
    materialNumbers[name] = 1;
    return 1;
}

std::string geGetMaterialName(int material) {
    if (material < 1 || material > static_cast<int>(materialNames.size())) return {};
    return materialNames[static_cast<size_t>(material) - 1];
}
