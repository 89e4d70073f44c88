// Locale-independent, strict number reading for the keyer's files.
#include "keyer/keytext.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

int KeyReadWord(FILE* f, char* word, size_t size) {
    // A run of a megabyte is no text setup (a file of zeros, a device): the reading ends there.
    constexpr long kRun = 1L << 20;
    long run = 0;
    int c;
    do {
        c = std::getc(f);
        if (++run > kRun) return 0;
    } while (c != EOF && std::isspace(c));
    if (c == EOF) return 0;
    size_t n = 0;
    bool cut = false;
    run = 0;
    while (c != EOF && !std::isspace(c)) {
        if (++run > kRun) return 0;
        if (n + 1 < size)
            word[n++] = (char)c;
        else
            cut = true;
        c = std::getc(f);
    }
    if (c != EOF) std::ungetc(c, f);
    word[n] = '\0';
    if (cut && size > 1) word[0] = '\x01'; // never a number nor a keyword
    return 1;
}

bool KeyParseInt(const char* word, int* value) {
    char* end;
    errno = 0;
    const long v = std::strtol(word, &end, 10);
    if (end == word || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *value = (int)v;
    return true;
}

bool KeyParseFloat(const char* word, float* value) {
    char* end;
    const double v = std::strtod(word, &end);
    if (end == word || *end || !std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
    *value = (float)v;
    return true;
}

int KeyReadInt(FILE* f, int* value) {
    char w[64];
    return KeyReadWord(f, w, sizeof w) && KeyParseInt(w, value);
}

int KeyReadFloat(FILE* f, float* value) {
    char w[64];
    return KeyReadWord(f, w, sizeof w) && KeyParseFloat(w, value);
}
