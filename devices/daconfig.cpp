// Lookup and writer of the card's configuration file.
#include "devices/daconfig.h"

#include "devices/daerror.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {
constexpr const char* kConfigModule = "configZuz";

std::string ConfigPath(const std::string& home) {
    return home + "/lib/zuzConfigFile";
}

// The first whitespace-delimited word of a line.
std::string FirstWord(const char* line) {
    // Only blanks and tabs separate words. A blank line gives an empty string, which matches no
    // real key.
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* e = p;
    while (*e && *e != ' ' && *e != '\t')
        ++e;
    return std::string(p, size_t(e - p));
}
} // namespace

int dvHomeDirectory(std::string* home) {
    const char* env = std::getenv("ZUZ_HOME");
    if (!env || !*env) {
        dvReport(kDvFailed, 5, 5, kConfigModule, __LINE__,
                 "\aEnvironment variable ZUZ_HOME not set.\n");
        return -1;
    }
    // The 64 characters kept back leave room for what is appended later: 18 for
    // "/lib/zuzConfigFile", then ".new" and the process number in the writer.
    if (std::strlen(env) > PATH_MAX - 64) {
        dvReport(kDvFailed, 5, 5, kConfigModule, __LINE__,
                 "Environment variable ZUZ_HOME too long.\n");
        return -1;
    }
    *home = env;
    return 0;
}

int readConfigFileEntry(const char* key, char* line) {
    std::string home;
    if (dvHomeDirectory(&home) != 0) return -1;
    const std::string path = ConfigPath(home);
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "%s:%i: Can't open configFile %s\n", kConfigModule, __LINE__,
                     path.c_str());
        return -1;
    }
    for (;;) {
        // c is an int so that EOF stays distinct from a byte of 0xFF. Characters past the 255th
        // are read and dropped, which keeps the next round at the start of a line and leaves
        // line[255] for the terminator.
        int n = 0, c;
        while ((c = std::getc(f)) != EOF && c != '\n')
            if (n < 255) line[n++] = char(c);
        line[n] = '\0';
        if (c == EOF) break; // a last line without its newline is not a setting
        // The whole first word is compared, case included, so LOG_REPORT_LEVEL does not match a
        // line beginning with LOG_REPORT_LEVELS.
        if (FirstWord(line) == key) {
            std::fclose(f);
            return 0;
        }
    }
    std::fclose(f);
    // Every line read went through the caller's buffer, so the last one is wiped. A failure before
    // the reading leaves the buffer as it was.
    line[0] = '\0';
    return -1;
}

int writeConfigFileEntry(const char* key, const char* value) {
    std::string home;
    if (dvHomeDirectory(&home) != 0) return -1;
    const std::string path = ConfigPath(home);
    FILE* in = std::fopen(path.c_str(), "r");
    if (!in) return -1;
    std::string text, current;
    bool found = false;
    int c;
    while ((c = std::getc(in)) != EOF) {
        if (c != '\n') {
            current += char(c);
            continue;
        }
        // Only the first match is replaced, the one the reader would return; later lines with the
        // same key stay. Blanks before the key are not kept.
        if (!found && FirstWord(current.c_str()) == key) {
            current = std::string(key) + " " + value;
            found = true;
        }
        text += current + "\n";
        current.clear();
    }
    text += current; // an unfinished last line stays as it was
    std::fclose(in);
    if (!found) return -1;
    // The temporary file lies beside the real one, so the rename stays on one file system and
    // readers see either the old or the new file. The process number keeps two writers' files
    // apart.
    const std::string temp = path + ".new" + std::to_string(getpid());
    FILE* out = std::fopen(temp.c_str(), "w");
    if (!out) return -1;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose comes first so that the stream is closed on every path and late write errors are
    // noticed. The rename runs only when everything was written.
    if (std::fclose(out) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return -1;
    }
    return 0;
}
