// Program-wide settings that start-up owns and every module reads: the installation
// directory, the debug switch, the start-up milestones and the process's user and group ids.
// Start-up (entry and option parsing) sets them; their load-time values are the defaults.
#pragma once

#include <sys/types.h>

constexpr int BASE_DIRECTORY_SIZE = 1024;

extern char BaseDirectory[BASE_DIRECTORY_SIZE]; // installation directory, from ZINTH_HOME
extern int Debug;                               // debug printouts
extern int ErrorOk;             // 1 once start-up has finished: errors then return to the main loop
extern int ConfigOk;            // 1 once the configuration file was read to its end
extern int LogActive;           // program log on
extern int LogInitalise;        // 1: the program log is truncated when opened; 0: appended to
extern char ConfigDefault[256]; // base name of the configuration file ("default", or -c)

// The process's ids, read once at start-up (SettingsReadIds). Files the program creates are
// given to the real user and group when the program runs privileged.
extern uid_t RealUserID, EffectiveUserID;
extern gid_t RealGroupID, EffectiveGroupID;
void SettingsReadIds();

// Joins two texts into dst (size bytes); false, leaving dst empty, when they do not fit.
bool SettingsJoin(char* dst, unsigned long size, const char* a, const char* b);

// Copies the installation directory into BaseDirectory; 0 when it does not fit.
int SettingsSetBaseDirectory(const char* path);

// The banner and title texts.
extern const char ProgramTitle[];     // product name and tagline, ending in " - "
extern const char ProgramVersion[];   // "Version %s"
extern const char ProgramRelease[];   // the version string formatted into ProgramVersion
extern const char ProgramCopyright[]; // the copyright line
