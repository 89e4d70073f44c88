// The card's configuration file: "lib/zuzConfigFile" under the library's directory, named by
// ZUZ_HOME. One setting a line, the key as the first word; the first line with the key wins;
// read afresh at every lookup.
#pragma once

#include <string>

// The library's directory from ZUZ_HOME: 0, or -1 with -992 in the error record when the
// variable is unset, empty or too long.
int dvHomeDirectory(std::string* home);
// 0 with the matching line (without its newline, at most 255 characters) in line[256]; -1 when
// the file cannot be opened, the variable is missing or no complete line has the key.
int readConfigFileEntry(const char* key, char* line);
// Sets "key value" in the same file, in the reader's layout, through a temporary file and a
// rename: 0, or -1 when the file cannot be read or written or no line has the key.
int writeConfigFileEntry(const char* key, const char* value);
