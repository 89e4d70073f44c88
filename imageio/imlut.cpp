// LUT sets and text LUT files.
#include "imageio/imlut.h"

#include "base/tools.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

int IMLutAlloc(IMLutSet** set, int channels, int entries) {
    if (!set || channels < 0 || entries < 0) return 0;
    auto* s = new (std::nothrow) IMLutSet;
    if (!s) return 0;
    s->channels = channels;
    s->entries = entries;
    s->tables = new (std::nothrow) uint16_t*[size_t(channels) + 1]();
    bool ok = s->tables != nullptr;
    for (int c = 0; ok && c < channels; ++c) {
        s->tables[c] = new (std::nothrow) uint16_t[size_t(entries) + 1];
        ok = s->tables[c] != nullptr;
    }
    if (!ok) {
        IMLutFree(&s);
        return 0;
    }
    *set = s;
    return 1;
}

void IMLutFree(IMLutSet** set) {
    if (!set || !*set) return;
    IMLutSet* s = *set;
    if (s->tables) {
        for (int c = 0; c < s->channels; ++c)
            delete[] s->tables[c];
        delete[] s->tables;
    }
    delete s;
    *set = nullptr;
}

int IMLutCopy(const IMLutSet* source, IMLutSet** dest) {
    if (!dest) return 0;
    if (!source) {
        *dest = nullptr;
        return 1;
    }
    IMLutSet* copy = nullptr;
    if (!IMLutAlloc(&copy, source->channels, source->entries)) return 0;
    for (int c = 0; c < source->channels; ++c)
        std::memcpy(copy->tables[c], source->tables[c], sizeof(uint16_t) * size_t(source->entries));
    *dest = copy;
    return 1;
}

const char* IMLutErrorStr(int code) {
    switch (code) {
    case IMLUT_OK:
        return "";
    case IMLUT_EOF:
        return "Premature EOF reading LUT file";
    case IMLUT_OPEN:
        return "Cannot open LUT file";
    case IMLUT_MEMORY:
        return "Cannot allocate memory for LUT";
    case IMLUT_SYNTAX:
        return "Syntax error reading LUT file";
    case IMLUT_REFUSED:
        return "Not a plain LUT file";
    default:
        return "Unknown error for LUT";
    }
}

namespace {

// One line as the LUT reader sees it: at most 199 characters (a longer line reads as several),
// tabs made blanks, outer blanks stripped as ToolsStripBlank does, the newline removed.
bool NextLine(FILE* f, char* line, int* lines) {
    ++*lines;
    if (!std::fgets(line, 200, f)) return false;
    ToolsStripBlank(line);
    ToolsStripNewLine(line);
    return true;
}

bool Significant(const char* line) {
    return line[0] != '\0' && line[0] != '#';
}

// The leading decimal number of a line, taken modulo 65536 as a 16-bit entry.
uint16_t LeadingValue(const char* line) {
    unsigned v = 0;
    for (const char* p = line; *p >= '0' && *p <= '9'; ++p)
        v = (v * 10 + unsigned(*p - '0')) & 0xffff;
    return uint16_t(v);
}

// A positive decimal integer at *p, followed by a blank or the end; advances *p.
bool HeaderNumber(const char** p, int* value) {
    const char* s = *p;
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
        v = v * 10 + (*s - '0');
        if (v > 0x7fffffff) return false;
    }
    if (*s != '\0' && *s != ' ') return false;
    *value = int(v);
    *p = s;
    return true;
}

// "LUT:" count entries, with nothing after the last number (not even a blank).
bool ParseHeader(const char* line, int* count, int* entries) {
    if (strncasecmp(line, "LUT:", 4) != 0 || line[4] != ' ') return false;
    const char* p = line + 4;
    while (*p == ' ')
        ++p;
    if (!HeaderNumber(&p, count)) return false;
    while (*p == ' ')
        ++p;
    if (!HeaderNumber(&p, entries)) return false;
    return *p == '\0' && *count >= 1 && *entries >= 1;
}

// Whether what is left of the file can hold count tables of entries: each entry takes a line of
// its own that begins with a digit, so two bytes at least (the last one). The stream ends at
// the file's end or at the bound, whichever comes first; a stream whose end cannot be found is
// read as far as it goes.
bool CanHold(FILE* f, int count, int entries) {
    const off_t at = ftello(f);
    if (at < 0 || fseeko(f, 0, SEEK_END) != 0) return true;
    const off_t end = ftello(f);
    if (fseeko(f, at, SEEK_SET) != 0) return true;
    if (end < 0) return true;
    const uint64_t last = std::min(uint64_t(end), uint64_t(IMLUT_FILE_BOUND));
    const uint64_t left = last > uint64_t(at) ? last - uint64_t(at) : 0;
    return 2 * uint64_t(count) * uint64_t(entries) - 1 <= left;
}

// Fills one table from the lines that begin with a digit, skipping the others.
bool ReadTable(FILE* f, char* line, int* lines, uint16_t* table, int entries, int from) {
    for (int i = from; i < entries;) {
        if (!NextLine(f, line, lines)) return false;
        if (line[0] >= '0' && line[0] <= '9') table[i++] = LeadingValue(line);
    }
    return true;
}

} // namespace

int IMLutGet(const char* file, IMLutSet** set, int* lines, OutsideFileStatus* refusal) {
    int counted = 0;
    int* n = lines ? lines : &counted;
    *n = 0;
    if (refusal) *refusal = OutsideFileStatus{};
    if (!file || !set) return IMLUT_OPEN;
    OutsideFileStatus status;
    FILE* f = OutsideFileStream(file, IMLUT_FILE_BOUND, &status);
    if (!f) {
        if (status.fault == OUTSIDE_CANNOT_OPEN) {
            errno = status.code;
            return IMLUT_OPEN;
        }
        if (refusal) *refusal = status;
        return IMLUT_REFUSED;
    }
    char line[200];
    int result = IMLUT_OK;
    IMLutSet* lut = nullptr;
    do {
        if (!NextLine(f, line, n)) {
            result = IMLUT_EOF;
            break;
        }
    } while (!Significant(line));

    if (result == IMLUT_OK) {
        if (line[0] >= '0' && line[0] <= '9') {
            if (!IMLutAlloc(&lut, 1, 256)) {
                result = IMLUT_MEMORY;
            } else {
                lut->tables[0][0] = LeadingValue(line);
                if (!ReadTable(f, line, n, lut->tables[0], 256, 1)) result = IMLUT_EOF;
            }
        } else {
            int count = 0, entries = 0;
            if (!ParseHeader(line, &count, &entries)) {
                result = IMLUT_SYNTAX;
            } else if (!CanHold(f, count, entries)) {
                // Its end comes before the tables do, as reading them would find, without
                // first allocating what the header asks for (gigabytes from a line of text).
                while (NextLine(f, line, n)) {
                }
                result = IMLUT_EOF;
            } else if (!IMLutAlloc(&lut, count, entries)) {
                result = IMLUT_MEMORY;
            } else {
                for (int c = 0; c < count && result == IMLUT_OK; ++c)
                    if (!ReadTable(f, line, n, lut->tables[c], entries, 0)) result = IMLUT_EOF;
            }
        }
    }
    if (result == IMLUT_OK) {
        while (NextLine(f, line, n)) {
            if (Significant(line)) {
                result = IMLUT_SYNTAX;
                break;
            }
        }
    }
    std::fclose(f);
    if (result != IMLUT_OK) {
        IMLutFree(&lut);
        return result;
    }
    *set = lut;
    return IMLUT_OK;
}
