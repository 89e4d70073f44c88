// Program-wide settings and their load-time defaults.
#include "base/settings.h"

#include <unistd.h>

#include <cstring>

char BaseDirectory[BASE_DIRECTORY_SIZE] = "";
int Debug = 0;
int ErrorOk = 0;
int ConfigOk = 0;
int LogActive = 1;
int LogInitalise = 1;
char ConfigDefault[256] = "default";

// These hold 0, which is root's id, until SettingsReadIds has run, so they mean nothing before
// that.
uid_t RealUserID = 0, EffectiveUserID = 0;
gid_t RealGroupID = 0, EffectiveGroupID = 0;

const char ProgramTitle[] = "zinth Digital Post-Production Workstation - ";
const char ProgramVersion[] = "Version %s";
const char ProgramRelease[] = "4.4.1I";
const char ProgramCopyright[] = "Copyright (c) the zinth developers. All rights reserved.";

void SettingsReadIds() {
    RealUserID = getuid();
    EffectiveUserID = geteuid();
    RealGroupID = getgid();
    EffectiveGroupID = getegid();
}

bool SettingsJoin(char* dst, unsigned long size, const char* a, const char* b) {
    size_t la = std::strlen(a), lb = std::strlen(b);
    // Equality is refused too, as the terminator needs a byte: with size 8, seven characters fit
    // and eight do not.
    if (la + lb >= size) {
        if (size) dst[0] = '\0';
        return false;
    }
    // memmove lets dst be a itself, for appending in place; b must not overlap dst.
    std::memmove(dst, a, la);
    std::memcpy(dst + la, b, lb + 1);
    return true;
}

int SettingsSetBaseDirectory(const char* path) {
    size_t n = std::strlen(path);
    // At most 1023 characters fit; a longer path leaves the previous directory in place.
    if (n >= sizeof BaseDirectory) return 0;
    std::memcpy(BaseDirectory, path, n + 1);
    return 1;
}
