// The program log BaseDirectory/.log: a header, every error, every background message and every
// menu pick, each line time-stamped ("%m %d %T", a tab, the text); a run of identical lines is
// written once and followed by "\tLast line repeated %d times\n".
#pragma once

extern char LogFileName[1024];

void LogInit();   // opens the log when LogActive (truncated when LogInitalise, else appended)
void LogUnInit(); // writes the end line and closes
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LogIsOpen();
