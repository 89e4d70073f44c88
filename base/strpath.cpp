// String and file-name helpers.
#include "base/strpath.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {
// Copies n characters of s and adds the terminator, so s may run on past them. The result is null
// when malloc fails, and the helpers that return it pass that null on.
char* Copy(const char* s, size_t n) {
    char* c = static_cast<char*>(std::malloc(n + 1));
    if (!c) return nullptr;
    std::memcpy(c, s, n);
    c[n] = '\0';
    return c;
}
char* Copy(const char* s) { return Copy(s, std::strlen(s)); }
} // namespace

// The argument list is walked twice, first to add up the lengths and then to append, so it needs a
// second va_start. The end mark must be a null pointer: a plain 0 would be passed as an int.
char* StrCat(const char* first, ...) {
    if (!first) return nullptr;
    va_list ap;
    va_start(ap, first);
    size_t n = std::strlen(first);
    for (const char* s = va_arg(ap, const char*); s; s = va_arg(ap, const char*)) n += std::strlen(s);
    va_end(ap);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) return nullptr;
    std::strcpy(out, first);
    va_start(ap, first);
    for (const char* s = va_arg(ap, const char*); s; s = va_arg(ap, const char*)) std::strcat(out, s);
    va_end(ap);
    return out;
}

char* StrStripSuffix(const char* path) {
    if (!path) return nullptr;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // A dot that opens the last component marks a hidden name, not a suffix, so "a/.profile" is
    // copied whole. In "dir.d/file" the dot lies before the slash and is ignored too.
    if (!dot || dot == path || (slash && (dot < slash || dot == slash + 1))) return Copy(path);
    return Copy(path, size_t(dot - path));
}

char* StrAddSuffix(const char* path, const char* suffix) {
    if (!path) return nullptr;
    if (!suffix) suffix = "";
    const char* dot = std::strrchr(path, '.');
    // A "/" after the dot puts the dot in a directory name, so "a.ttg/b" still gains ".ttg". A dot
    // that ends the path counts as no suffix.
    if (dot && dot[1] != '\0' && !std::strchr(dot, '/') && std::strcmp(dot + 1, suffix) == 0)
        return Copy(path);
    return StrCat(path, ".", suffix, static_cast<const char*>(nullptr));
}

const char* StrFindSuffix(const char* path, char separator) {
    if (!path) return nullptr;
    const char* at = std::strrchr(path, separator);
    if (!at || at[1] == '\0') return nullptr;
    const char* slash = std::strrchr(path, '/');
    if (slash && at < slash) return nullptr;
    // The result points into path itself: it must not be freed and lasts no longer than path does.
    return at;
}

char* StrGetSuffix(const char* path) {
    if (!path) return nullptr;
    const char* dot = StrFindSuffix(path, '.');
    const char* at = StrFindSuffix(path, '@');
    // In "clip.1@2" the "@" comes later and the result is "2". A separator that ends the path is
    // not found, so "clip.1@" gives "1@".
    const char* sep = dot > at ? dot : at;
    return Copy(sep ? sep + 1 : "");
}

char* StrGetDir(const char* path) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    return slash ? Copy(path, size_t(slash - path)) : Copy("");
}

char* StrStripDir(const char* path) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    return Copy(slash ? slash + 1 : path);
}

char* StrAddDir(const char* directory, const char* name) {
    if (!directory) directory = "";
    if (!name) name = "";
    const size_t n = std::strlen(directory);
    if (n == 0) return Copy(name);
    const char* sep = directory[n - 1] == '/' ? "" : "/";
    return StrCat(directory, sep, name, static_cast<const char*>(nullptr));
}

char* StrBaseName(const char* path) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    // Both separators are sought in the last component alone, so the dot in "a.b/plain" cuts
    // nothing.
    const char* component = slash ? slash + 1 : path;
    const char* dot = std::strrchr(component, '.');
    const char* at = std::strrchr(component, '@');
    const char* sep = dot > at ? dot : at;
    if (!sep) return Copy(component);
    return Copy(component, size_t(sep - component));
}

void StrDownShift(char* s, int n) {
    if (!s || n <= 0) return;
    const size_t len = std::strlen(s);
    // Without this test, an n past the end would make the length below wrap around and the move
    // read outside the string.
    if (size_t(n) >= len) {
        s[0] = '\0';
        return;
    }
    // The ranges overlap, hence memmove, and the extra byte carries the terminator: "abcdef" with
    // n = 2 moves the five bytes of "cdef".
    std::memmove(s, s + n, len - size_t(n) + 1);
}

void StrUpShift(char* s, int n) {
    if (!s || n <= 0) return;
    std::memmove(s + n, s, std::strlen(s) + 1);
}

// The range includes last, so first == last tests one character. Both pointers must lie in the
// same string.
int StrIsInteger(const char* first, const char* last) {
    if (!first || !last || last < first) return 0;
    for (const char* p = first; p <= last; ++p)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}
