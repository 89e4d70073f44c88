// Numbers in the keyer's text files: written and read in the C locale whatever LC_NUMERIC says
// (a file written under a comma-decimal locale still reads everywhere), and read strictly: a
// word that is not wholly a number, or a number that is not finite, is refused.
#pragma once

#include "channel/token.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

// The next white-space-separated word (at most size - 1 characters; a longer word is cut and
// refused by the number readers). 0 at the end of the file.
int KeyReadWord(FILE* f, char* word, size_t size);
bool KeyParseInt(const char* word, int* value);
bool KeyParseFloat(const char* word, float* value);
int KeyReadInt(FILE* f, int* value);
int KeyReadFloat(FILE* f, float* value);

// Writes path through path + ".tmp" renamed into place: write(f) returns false on failure. A
// failed write leaves the previous file whole. 1 on success.
template <class W>
int KeyWriteReplacing(const char* path, W write) {
    const std::string temp = std::string(path) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return 0;
    bool ok = write(f);
    if (std::ferror(f)) ok = false;
    if (std::fclose(f) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path) != 0) ok = false;
    if (!ok) std::remove(temp.c_str());
    return ok ? 1 : 0;
}
