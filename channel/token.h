// The token text format in which every setup file is written: words separated by white space,
// keyword-value lines indented by tabs, enumerations and flag words written by name from name
// tables, quoted strings. Readers return true on success and never raise; a failure is kept as
// a text with the line it happened on (ChTokenErrorText) for the format reader to pass on.
// Module state (pushed-back word, indentation, line count) is shared: one file at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <locale.h>

// Numbers in the C form while a block of token text is written or read, whatever LC_NUMERIC the
// program runs under; the thread's previous locale comes back when the guard goes. Per thread,
// so nothing else sees the switch. The number readers and writers below take it themselves; a
// block needs it for numbers it prints or scans on its own.
class ChCNumbers {
public:
    ChCNumbers() {
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        if (c) previous_ = uselocale(c);
    }
    ~ChCNumbers() {
        if (previous_) uselocale(previous_);
    }
    ChCNumbers(const ChCNumbers&) = delete;
    ChCNumbers& operator=(const ChCNumbers&) = delete;

private:
    locale_t previous_ = nullptr;
};

// One row of a name table; a table ends with the row named "END_OF_TABLE" (value -1).
struct ChMixRecord {
    int32_t value;
    char name[52];
};
static_assert(sizeof(ChMixRecord) == 56, "name table rows are 56 bytes");

constexpr int CH_WORD_SIZE = 40;   // buffer of keywords, numbers, names and the pushed-back word
constexpr int CH_LINE_SIZE = 256;  // buffer of ChGetLine
constexpr int CH_PARSE_SIZE = 48;  // buffer of the dispatch loop
constexpr int CH_FLAGS_SIZE = 260; // joined flag names
constexpr int CH_MAX_INDENT = 20;

// The dispatch handler: (stream, keyword index) -> 1 block complete, -1 failure, else go on.
using ChTokenHandler = std::function<int(FILE*, int)>;

// Failure report: the first failure since ChTokenClearError, as "line N: text".
void ChTokenClearError();
const char* ChTokenErrorText();
int ChTokenFail(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The line the reader stands on in the stream (counted from 1 since the stream was first read);
// failures are reported at the line of the last word read.
int ChTokenLine(FILE* stream);
void ChTokenBegin(FILE* stream); // restarts the line count and empties the pushed-back word
// True at the end of the stream, after a failed read, or once a word or line ran past any a
// text file holds (a file of zeros, a device): loops that look for a keyword stop there.
int ChTokenAtEnd(FILE* stream);

// Reading.
char* ChGetLine(FILE* stream);
int ChGetToken(FILE* stream, const char* keyword);
void ChPushString(const char* word);
int ChGetString(FILE* stream, char* destination, size_t size);
int ChGetComplexString(FILE* stream, char* destination, size_t size);
// The same, but a string longer than the destination is read whole and cut to fit.
int ChGetComplexStringCut(FILE* stream, char* destination, size_t size);
int ChGetInt(FILE* stream, int* value);
int ChGetLong(FILE* stream, long* value);
int ChGetUID(FILE* stream, long* first, long second[2]);
int ChGetFloat(FILE* stream, float* value);
int ChGetBoolean(FILE* stream, int* value);
int ChGetVector(FILE* stream, float v[3]);
int ChGetGenVector(FILE* stream, int n, float* v);
int ChGetIntVector(FILE* stream, int n, int* v);
int ChGetMix(FILE* stream, int* value, const ChMixRecord* table);

int ChGetStringToken(FILE* stream, const char* keyword, char* destination, size_t size);
int ChGetComplexStringToken(FILE* stream, const char* keyword, char* destination, size_t size);
int ChGetIntToken(FILE* stream, const char* keyword, int* value);
int ChGetLongToken(FILE* stream, const char* keyword, long* value);
int ChGetFloatToken(FILE* stream, const char* keyword, float* value);
int ChGetBooleanToken(FILE* stream, const char* keyword, int* value);
int ChGetVectorToken(FILE* stream, const char* keyword, float v[3]);
int ChGetMixToken(FILE* stream, const char* keyword, int* value, const ChMixRecord* table);
int ChGetFlagsToken(FILE* stream, const char* keyword, int* flags, const ChMixRecord* table);

template <size_t N>
inline int ChGetString(FILE* stream, char (&destination)[N]) {
    return ChGetString(stream, destination, N);
}
template <size_t N>
inline int ChGetComplexString(FILE* stream, char (&destination)[N]) {
    return ChGetComplexString(stream, destination, N);
}
template <size_t N>
inline int ChGetStringToken(FILE* stream, const char* keyword, char (&destination)[N]) {
    return ChGetStringToken(stream, keyword, destination, N);
}
template <size_t N>
inline int ChGetComplexStringToken(FILE* stream, const char* keyword, char (&destination)[N]) {
    return ChGetComplexStringToken(stream, keyword, destination, N);
}

int ChTokenParse(const char* const* table, const char* word);
int ChTokenParseFile(FILE* stream, const char* const* table, const ChTokenHandler& handler);

// Writing.
void ChIOIndent(FILE* stream);
void ChSetIndentLevel(int level);
void ChIncrIndentLevel();
void ChDecrIndentLevel();
void ChSetIndentOffset(int offset);
int ChGetIndentLevel();
int ChGetIndentOffset();
void ChPutCR(FILE* stream);
void ChPutString(FILE* stream, const char* word);
void ChPutComplexString(FILE* stream, const char* text);
void ChPutBoolean(FILE* stream, int flag);
void ChPutGenVector(FILE* stream, int n, const float* v);
void ChPutGenVectorToken(FILE* stream, const char* keyword, int n, const float* v);
void ChPutIntVector(FILE* stream, int n, const int* v);
void ChPutIntVectorToken(FILE* stream, const char* keyword, int n, const int* v);
void ChPutMix(FILE* stream, int value, const ChMixRecord* table);
void ChPutStringToken(FILE* stream, const char* keyword, const char* word);
void ChPutComplexStringToken(FILE* stream, const char* keyword, const char* text);
void ChPutIntToken(FILE* stream, const char* keyword, int value);
void ChPutLongToken(FILE* stream, const char* keyword, long value);
void ChPutUIDToken(FILE* stream, const char* keyword, long a, long b, long c);
void ChPutFloatToken(FILE* stream, const char* keyword, float value);
void ChPutBooleanToken(FILE* stream, const char* keyword, int flag);
void ChPutVector(FILE* stream, const float v[3]);
void ChPutVectorToken(FILE* stream, const char* keyword, const float v[3]);
void ChPutMixToken(FILE* stream, const char* keyword, int value, const ChMixRecord* table);
void ChPutFlagsToken(FILE* stream, const char* keyword, int flags, const ChMixRecord* table);

// The two header lines of a setup file: "<kind>FileVersion <version>" and "CreationDate <date>".
void ChPutFileHeader(FILE* stream, const char* versionKeyword, const char* version);
