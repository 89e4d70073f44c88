// String and host utilities.
#include "base/tools.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstring>

void CallFunction(void (*fn)()) {
    if (fn) fn();
}

void ToolsStripBlank(char* text) {
    size_t len = std::strlen(text);
    if (len == 0) return;
    // Tabs are turned into blanks first, so both trims below need to test for blanks only.
    for (size_t i = 0; i < len; ++i)
        if (text[i] == '\t') text[i] = ' ';
    // Trimming the end first shortens len, which then bounds the search for the start. For "
    // one\ttwo  " len falls from 11 to 9, start becomes 2, and 8 bytes move, terminator included.
    // A text of blanks alone ends here with len 0.
    while (len > 0 && text[len - 1] == ' ')
        text[--len] = '\0';
    size_t start = 0;
    while (start < len && text[start] == ' ')
        ++start;
    if (start > 0) std::memmove(text, text + start, len - start + 1);
}

void ToolsStripNewLine(char* text) {
    const size_t len = std::strlen(text);
    if (len > 0 && text[len - 1] == '\n') text[len - 1] = '\0';
}

// Reading and writing share the buffer. This works because an escape turns two characters into
// one, so out never gets ahead of in.
void ToolsStripEscaped(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '\\') {
            // Zero means that no known escape was found. A backslash that ends the text has the
            // terminator as in[1], matches no case and is copied.
            char c = 0;
            switch (in[1]) {
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'v':
                c = '\v';
                break;
            }
            if (c) {
                *out++ = c;
                // Steps over the letter; the loop's own increment then moves on to the next
                // character. A backslash that is copied consumes only itself, so of two
                // backslashes before an "n" the second still forms a newline.
                ++in;
                continue;
            }
        }
        *out++ = *in;
    }
    *out = '\0';
}

void ToolsStrupper(char* text) {
    for (; *text; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void ToolsStrlower(char* text) {
    for (; *text; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

void ToolsSwapShort(uint16_t* value) {
    *value = static_cast<uint16_t>((*value >> 8) | (*value << 8));
}

// Board names must match in full, while the release test below for "5.2" compares three characters
// and so accepts "5.2.1" as well.
int HostCpuTypeOf(const char* machine) {
    if (std::strcmp(machine, "IP19") == 0) return 2;
    if (std::strcmp(machine, "IP12") == 0) return 1;
    if (std::strcmp(machine, "IP20") == 0) return 3;
    return 0;
}

int HostOsTypeOf(const char* release) {
    if (std::strcmp(release, "4.0.5F") == 0) return 1;
    if (std::strcmp(release, "4.0.5H") == 0) return 2;
    if (std::strncmp(release, "5.2", 3) == 0) return 3;
    return 0;
}

// Both answers are read once and kept for the rest of the process.
int HostCpuType() {
    // The initialiser of a static local runs once, even when several threads call at the same
    // time. A failed uname gives 0, the same answer as an unknown board, and that is kept too.
    static const int type = [] {
        utsname u{};
        return uname(&u) == 0 ? HostCpuTypeOf(u.machine) : 0;
    }();
    return type;
}

int HostOsType() {
    static const int type = [] {
        utsname u{};
        return uname(&u) == 0 ? HostOsTypeOf(u.release) : 0;
    }();
    return type;
}
