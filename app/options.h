// The command line of zinth: reading the options into one record, the usage text, and handing
// the record to the program-wide settings of the modules that are built.
#pragma once

#include <cstdio>

struct ProgramOptions {
    // Switches, already resolved against the settings in force before the options were read.
    int audioCleanUp = 0;
    char config[256] = ""; // -c: base name of the configuration file (empty: keep)
    int debug = 0;
    char menu[256] = ""; // -f: base name of the menu definition files (empty: keep)
    int partitionInit = 0;
    int frameCache = 1;
    int logActive = 1; // after -l and -L
    int logInitalise = 1;
    int mouse = 0;      // -m: the mouse instead of the pen tablet
    int processors = 0; // -p: 0 means all
    int reelsInit = 0;
    int speed = 0;
    int realUser = -1; // -u: the real user id asked for (-1: none)
    int volumeInit = 0;
    int videoBlank = 1;
    int cursorToggles = 0; // -C given an odd number of times: cursor shapes toggled
    int installFonts = 0;
    unsigned maxChunk = 4096;
    int partition = -1; // -P (-1: keep)

    int help = 0;          // -h: the options and environment explained, nothing started
    int usage = 0;         // an unknown option was met
    char unknown[64] = ""; // the argument it was met in
    int logWasOn = 1;      // the log switch before the options (chooses the usage lines)
};

// Reads the options of argv (argv[0] is the program name). logActive and logInitalise are the
// log settings in force before the options. Never exits; the caller acts on usage.
ProgramOptions InitReadOptions(int argc, char* const argv[], int logActive, int logInitalise);

// The answer to -h: every option and environment variable in plain words, and where the
// operator's guide is. Asked for before anything else, so it works without ZINTH_HOME or a display.
void InitPrintHelp(std::FILE* out, const char* program);

// The usage text and the unknown-option line, exactly as the operator sees them.
void InitPrintUsage(std::FILE* out, const char* program, const ProgramOptions& options);
