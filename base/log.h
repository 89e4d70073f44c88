// The program log BaseDirectory/.log: a header, every error, every background message and every
// menu pick, each line time-stamped ("%m %d %T", a tab, the text); a run of identical lines is
// written once and followed by "\tLast line repeated %d times\n".
#pragma once

#include <string>

extern char LogFileName[1024];

void LogInit();   // opens the log when LogActive (truncated when LogInitalise, else appended)
void LogUnInit(); // writes the end line and closes
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LogIsOpen();

// Start-up's opening of the log. The home's log belongs to the program that serves its
// framestore, so the file is not touched (neither made afresh nor appended to, nor its last run
// moved to ".log.1") until that program holds it: the lines logged until then are kept in
// memory, stamped as they come, and LogStart writes them into the file. Anything at the log's
// place that is not a plain file (a planted link) is refused at once, as LogInit refuses it.
// A program that ends before LogStart, by an error or any exit, still leaves its lines in the
// log, as LogInit would have.
void LogInitHeld();
// Opens the log file as LogInit does and writes the lines held so far into it; from then on
// lines go straight to the file. Nothing when no lines are held. A file that cannot be opened
// is raised as LogInit raises it, the lines still held; with raise false it is said on the
// console instead and false returned.
bool LogStart(bool raise = true);
// The held lines written to a file of their own, the log's name followed by suffix (replaced
// whole), instead of the log, which is left exactly as it is; the log is closed after. Its
// name, or "" when no lines were held or the file could not be written (said on the console).
std::string LogSetAside(const char* suffix);
