// The numbered-text files error.res and message.res: one reader for both, and the check of each
// text as a printf format against the arguments its callers pass.
//
// A file is read line by line. Each line is cleaned (tabs to blanks, blanks trimmed, backslash
// escapes expanded); empty lines are skipped; every other line takes the next slot. A line reads
//     [ "=" number ] "/*" help ": " text "*/"
// where "=number" before the first "/*" moves to that slot (never backwards, never past the last).
// A line without the three markers takes its slot but leaves the slot's unknown text.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct ResSlot {
    const char* text; // printf format; null when the file's text did not fit its callers
    int help;         // help subject number (0 = none)
};

enum class ResStatus {
    Ok,         // every slot up to the last was taken
    EndedEarly, // the file ended before the last slot
    Illegal,    // a renumbering went backwards or past the last slot
};

struct ResTable {
    std::vector<ResSlot> slots;
    std::deque<std::string> texts; // owns the slot texts for the whole run
    int illegalLine = 0;           // Illegal: 1-based line number and the cleaned line
    std::string illegalText;
};

// Cleans one line as both files and the configuration file require: newline removed, tabs to
// blanks, leading and trailing blanks removed, then the escapes \b \f \n \r \t \v expanded.
std::string ResCleanLine(std::string_view line, bool expandEscapes = true);

// Parses a whole file's contents into slots 0..last; every slot starts as `unknown`.
ResStatus ResParse(std::string_view contents, int last, const char* unknown, ResTable* table);

// The argument kinds a printf format consumes, one letter each: 'i' int (and char), 'l' long,
// 'q' long long, 'z' size_t, 'f' double, 'D' long double, 's' text, 'p' pointer. False for a
// format that must never be used with outside arguments: %n, an unknown conversion, or a
// conversion cut off at the end of the text.
bool ResFormatSignature(const char* format, std::string* signature);

// Checks every slot against the reference texts the program was built with (the shipped
// catalogue): a text whose signature differs from the reference's, or that is not a safe format,
// gets a null text, which the raising code shows as `fallback` with the number. Each rejected
// text is reported once on standard error with the file's path. Returns the number rejected.
int ResCheckAgainst(ResTable* table, const ResTable& reference, const char* unknown,
                    const char* path, const char* fallback);

// The catalogue compiled into the program, parsed once (slots 0..809 and 0..900).
const ResTable& ResShippedErrors();
const ResTable& ResShippedMessages();

constexpr int ERROR_SLOTS = 810;
constexpr int MESSAGE_SLOTS = 901;

// Reads a numbered-text file into table as ErrorInit and MessageInit require: a missing,
// unreadable or short file is a fatal operating-system error naming it; an illegal renumbering
// writes "ILLEGAL <kind> Number in file", the line number and the line to standard error and
// exits with status 1; texts that do not fit their callers fall back as ResCheckAgainst says.
void ResLoad(const char* path, int last, const char* unknown, const char* kind, ResTable* table,
             const ResTable& reference, const char* fallback);
