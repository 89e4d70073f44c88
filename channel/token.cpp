// The token text reader and writer shared by every setup file of the system.
#include "channel/token.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// One shared buffer: the line returned by ChGetLine is overwritten by the next call.
char lineBuffer[CH_LINE_SIZE];
// Room for one word handed back by a caller. Only ChGetString and ChTokenParseFile take it;
// ChGetToken and the value readers go straight to the stream.
char pushedWord[CH_WORD_SIZE];
bool pushed = false;
int indentOffset = 0;
int indentLevel = 0;
const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
// One tab for each level and the closing null; ChIOIndent writes a leading part of this string.
static_assert(sizeof(tabs) == CH_MAX_INDENT + 1);

// Line count of the stream being read: a stream not seen before starts at line 1.
FILE* countedStream = nullptr;
int countedLine = 1;
int wordLine = 1; // the line of the last word read: where a failure is reported
char errorText[200];
bool errorSet = false;

// A word or a line runs at most this far: a text setup never holds one this long, a file of
// zeros or a device does. Such a stream is ended: every later read finds its end.
constexpr long kRunBound = 1L << 20;
FILE* endedStream = nullptr;

// The stream as ended, with the failure said; 0 for the callers to return.
int endRun(FILE* stream) {
    // From here on ChTokenAtEnd holds for the stream, so loops that search it for a keyword stop.
    endedStream = stream;
    ChTokenFail(stream, "a word or line of more than 1 MB: not a text file");
    return 0;
}

// Only one stream is followed at a time. Reading from another restarts the count at 1, and going
// back to the first one starts at 1 again.
void follow(FILE* stream) {
    if (stream != countedStream) {
        if (stream != endedStream) endedStream = nullptr;
        countedStream = stream;
        countedLine = 1;
        wordLine = 1;
    }
}

int next(FILE* stream) {
    int c = getc(stream);
    if (c == '\n') ++countedLine;
    return c;
}

// Reads one white-space separated word, as a "%s" conversion does (the white space after it
// stays in the stream). Returns 0 at end of file; 1 with the word; 2 when the word did not fit
// (it is consumed and the buffer holds its beginning).
int readWord(FILE* stream, char* buffer, size_t size) {
    follow(stream);
    if (size > 0) buffer[0] = '\0';
    if (stream == endedStream) return 0;
    int c;
    long run = 0;
    do {
        c = next(stream);
        if (++run > kRunBound) return endRun(stream);
    } while (c != EOF && isspace(c));
    if (c == EOF) return 0;
    // Taken once the word's first character is read, so this is the line the word starts on, not
    // the one the search began on.
    wordLine = countedLine;
    size_t n = 0;
    bool cut = false;
    run = 0;
    while (c != EOF && !isspace(c)) {
        if (++run > kRunBound) return endRun(stream);
        if (n + 1 < size)
            buffer[n++] = static_cast<char>(c);
        else
            cut = true;
        // Plain getc, not next: the character that ends the word may be a line end, which goes
        // back into the stream and is counted when it is read again. Counting it here as well
        // would count that line twice.
        c = getc(stream);
    }
    if (c != EOF) ungetc(c, stream);
    if (size > 0) buffer[n] = '\0';
    return cut ? 2 : 1;
}

// A word for the value readers: too long a word is a failure (no number or name is that long).
bool valueWord(FILE* stream, char* buffer, size_t size) {
    int r = readWord(stream, buffer, size);
    if (r == 2) {
        ChTokenFail(stream, "word \"%.20s...\" is too long", buffer);
        return false;
    }
    return r == 1;
}

const char* yesNo(int flag) {
    return flag ? "yes" : "no";
}

bool isTerminator(const ChMixRecord& row) {
    return strcmp(row.name, "END_OF_TABLE") == 0;
}

// The name is compared before the end test, so the END_OF_TABLE row is found by its own name too.
// A table has to end with that row, as nothing else stops the search for an unknown name.
const ChMixRecord* rowByName(const ChMixRecord* table, const char* name) {
    for (const ChMixRecord* row = table;; ++row) {
        if (strcmp(row->name, name) == 0) return row;
        if (isTerminator(*row)) return nullptr;
    }
}

} // namespace

void ChTokenClearError() {
    errorSet = false;
    errorText[0] = '\0';
}

const char* ChTokenErrorText() {
    return errorText;
}

// The first failure stays until ChTokenClearError; later ones are ignored. The result is 0 either
// way, so a reader can report and fail in one statement. The line given is that of the last word
// begun, which can lie above the line the stream has reached.
int ChTokenFail(FILE* stream, const char* format, ...) {
    if (errorSet) return 0;
    errorSet = true;
    char text[160];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    follow(stream);
    snprintf(errorText, sizeof errorText, "line %d: %s", wordLine, text);
    return 0;
}

int ChTokenLine(FILE* stream) {
    follow(stream);
    return countedLine;
}

// A stream ended by the run bound need not have its end-of-file flag set, so it is tested for
// separately.
int ChTokenAtEnd(FILE* stream) {
    return !stream || feof(stream) || ferror(stream) || stream == endedStream;
}

void ChTokenBegin(FILE* stream) {
    endedStream = nullptr; // a new read, maybe of a new stream at an old one's address
    countedStream = stream;
    countedLine = 1;
    wordLine = 1;
    // A word pushed back while reading an earlier file must not turn up as the first word of this
    // one.
    pushed = false;
}

// Null at the end of the stream. The line end is kept if it fits, so a line longer than the buffer
// comes back without one.
char* ChGetLine(FILE* stream) {
    follow(stream);
    if (stream == endedStream) return nullptr;
    int c = next(stream);
    if (c == EOF) return nullptr;
    size_t n = 0;
    long run = 0;
    // The whole rest of the line is consumed; its first 255 characters are kept.
    while (c != EOF) {
        if (++run > kRunBound) {
            endRun(stream);
            return nullptr;
        }
        if (n + 1 < sizeof lineBuffer) lineBuffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
        c = next(stream);
    }
    lineBuffer[n] = '\0';
    return lineBuffer;
}

// The word is used up whether it matches or not, so calling this in a loop searches forward for a
// keyword. A word too long for the buffer never matches, even if its beginning does.
int ChGetToken(FILE* stream, const char* keyword) {
    char word[CH_WORD_SIZE];
    return readWord(stream, word, sizeof word) == 1 && strcmp(word, keyword) == 0;
}

// There is one place only: a second push before a read replaces the first.
void ChPushString(const char* word) {
    snprintf(pushedWord, sizeof pushedWord, "%s", word ? word : "");
    pushed = true;
}

int ChGetString(FILE* stream, char* destination, size_t size) {
    if (!destination || size == 0) return 0;
    if (pushed) {
        pushed = false;
        if (strlen(pushedWord) >= size) return ChTokenFail(stream, "word too long");
        strcpy(destination, pushedWord);
        return 1;
    }
    int r = readWord(stream, destination, size);
    if (r == 2) return ChTokenFail(stream, "word \"%.20s...\" is too long", destination);
    return r;
}

namespace {
// A quoted string: all of it is read; what does not fit the destination is either a failure
// or, with cut, left off.
int complexString(FILE* stream, char* destination, size_t size, bool cutOk) {
    if (!destination || size == 0) return 0;
    follow(stream);
    int c;
    do {
        c = next(stream);
    } while (c != EOF && c != '"');
    if (c == EOF) return 0;
    wordLine = countedLine;
    size_t n = 0;
    bool cut = false;
    for (;;) {
        c = next(stream);
        if (c == EOF) return ChTokenFail(stream, "file ends inside a quoted string");
        if (c == '"') break;
        // A backslash makes the next character plain text, so a quote behind it does not end the
        // string: a\"b is read as a"b. This undoes what putQuoted writes.
        if (c == '\\') {
            c = next(stream);
            if (c == EOF) return ChTokenFail(stream, "file ends inside a quoted string");
        }
        // Reading goes on after the buffer is full, so that the stream stands behind the closing
        // quote whether or not a cut is allowed.
        if (n + 1 < size)
            destination[n++] = static_cast<char>(c);
        else
            cut = true;
    }
    destination[n] = '\0';
    if (cut && !cutOk)
        return ChTokenFail(stream, "quoted string longer than %zu characters", size - 1);
    return 1;
}
} // namespace

int ChGetComplexString(FILE* stream, char* destination, size_t size) {
    return complexString(stream, destination, size, false);
}

int ChGetComplexStringCut(FILE* stream, char* destination, size_t size) {
    return complexString(stream, destination, size, true);
}

// Values outside the range of int are brought to its nearest end, so 3000000000 gives INT_MAX.
int ChGetInt(FILE* stream, int* value) {
    long v;
    if (!ChGetLong(stream, &v)) return 0;
    *value = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    return 1;
}

// A word without digits reads as 0 and still succeeds, and 12abc reads as 12; only a missing or
// overlong word fails. Numbers too large for long stop at its limits.
int ChGetLong(FILE* stream, long* value) {
    char word[CH_WORD_SIZE];
    if (!valueWord(stream, word, sizeof word)) return 0;
    // atol's reading, without its undefined result for numbers out of range.
    errno = 0;
    *value = strtol(word, nullptr, 10);
    return 1;
}

// All three numbers are read before an output is written, so a failure leaves both outputs
// untouched.
int ChGetUID(FILE* stream, long* first, long second[2]) {
    long a, b, c;
    if (!ChGetLong(stream, &a) || !ChGetLong(stream, &b) || !ChGetLong(stream, &c)) return 0;
    *first = a;
    second[0] = b;
    second[1] = c;
    return 1;
}

int ChGetFloat(FILE* stream, float* value) {
    const ChCNumbers numbers;
    char word[CH_WORD_SIZE];
    if (!valueWord(stream, word, sizeof word)) return 0;
    float v = static_cast<float>(atof(word));
    // A NaN or infinity would poison every evaluation that reads it.
    if (!std::isfinite(v)) return ChTokenFail(stream, "\"%s\" is not a finite number", word);
    *value = v;
    return 1;
}

// Exactly "yes" gives 1. Another word, "Yes" or "1" among them, gives 0 and is not an error.
int ChGetBoolean(FILE* stream, int* value) {
    char word[CH_WORD_SIZE];
    if (!valueWord(stream, word, sizeof word)) return 0;
    *value = strcmp(word, "yes") == 0;
    return 1;
}

// v changes only when all three numbers were read. ChGetGenVector below writes as it goes and can
// leave a partly changed array.
int ChGetVector(FILE* stream, float v[3]) {
    float a, b, c;
    if (!ChGetFloat(stream, &a) || !ChGetFloat(stream, &b) || !ChGetFloat(stream, &c)) return 0;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    return 1;
}

int ChGetGenVector(FILE* stream, int n, float* v) {
    for (int i = 0; i < n; ++i)
        if (!ChGetFloat(stream, &v[i])) return 0;
    return 1;
}

int ChGetIntVector(FILE* stream, int n, int* v) {
    for (int i = 0; i < n; ++i)
        if (!ChGetInt(stream, &v[i])) return 0;
    return 1;
}

// An unknown word returns 0 without leaving an error text, so the caller has to report it.
int ChGetMix(FILE* stream, int* value, const ChMixRecord* table) {
    char word[CH_WORD_SIZE];
    if (!table || !valueWord(stream, word, sizeof word)) return 0;
    const ChMixRecord* row = rowByName(table, word);
    if (!row) return 0;
    *value = row->value;
    return 1;
}

// In this group the value is read only if the keyword matched. On a mismatch the word is gone but
// what follows it is still in the stream.
int ChGetStringToken(FILE* stream, const char* keyword, char* destination, size_t size) {
    return ChGetToken(stream, keyword) && ChGetString(stream, destination, size);
}
int ChGetComplexStringToken(FILE* stream, const char* keyword, char* destination, size_t size) {
    return ChGetToken(stream, keyword) && ChGetComplexString(stream, destination, size);
}
int ChGetIntToken(FILE* stream, const char* keyword, int* value) {
    return ChGetToken(stream, keyword) && ChGetInt(stream, value);
}
int ChGetLongToken(FILE* stream, const char* keyword, long* value) {
    return ChGetToken(stream, keyword) && ChGetLong(stream, value);
}
int ChGetFloatToken(FILE* stream, const char* keyword, float* value) {
    return ChGetToken(stream, keyword) && ChGetFloat(stream, value);
}
int ChGetBooleanToken(FILE* stream, const char* keyword, int* value) {
    return ChGetToken(stream, keyword) && ChGetBoolean(stream, value);
}
int ChGetVectorToken(FILE* stream, const char* keyword, float v[3]) {
    return ChGetToken(stream, keyword) && ChGetVector(stream, v);
}
int ChGetMixToken(FILE* stream, const char* keyword, int* value, const ChMixRecord* table) {
    return ChGetToken(stream, keyword) && ChGetMix(stream, value, table);
}

// Reads names joined by & and ORs their values into *flags. Bits set before the call stay, so a
// caller that wants only the file's flags clears them first. With rows A=1 and C=4, "A&C" adds 5.
// One unknown name fails the whole word and leaves *flags alone. A null keyword reads the names
// directly.
int ChGetFlagsToken(FILE* stream, const char* keyword, int* flags, const ChMixRecord* table) {
    if (!table || !flags) return 0;
    char word[CH_FLAGS_SIZE];
    int ok = keyword ? ChGetStringToken(stream, keyword, word) : ChGetString(stream, word);
    if (!ok) return 0;
    int value = 0;
    bool any = false;
    for (char* part = strtok(word, "&"); part; part = strtok(nullptr, "&")) {
        const ChMixRecord* row = rowByName(table, part);
        if (!row || isTerminator(*row)) return 0;
        value |= row->value;
        any = true;
    }
    if (!any) return 0;
    *flags |= value;
    return 1;
}

int ChTokenParse(const char* const* table, const char* word) {
    if (!table || !word) return -1;
    for (int i = 0; table[i]; ++i)
        if (strcmp(table[i], word) == 0) return i;
    return -1;
}

// Unknown words are skipped, and so are the values behind them unless these are keywords
// themselves. The handler reads its keyword's value and steers the loop: 1 ends it with success,
// -1 with failure, anything else goes on. Reaching the end of the file returns 0, so success has
// to come from the handler.
int ChTokenParseFile(FILE* stream, const char* const* table, const ChTokenHandler& handler) {
    if (!stream || !table || !handler) return 0;
    char word[CH_PARSE_SIZE];
    for (;;) {
        if (pushed) {
            pushed = false;
            snprintf(word, sizeof word, "%s", pushedWord);
        } else {
            int r = readWord(stream, word, sizeof word);
            if (r == 0) return 0;
            if (r == 2) continue; // longer than any keyword: an unknown word, passed over
        }
        int index = ChTokenParse(table, word);
        if (index < 0) continue;
        int result = handler(stream, index);
        if (result == 1) return 1;
        if (result == -1) return 0;
    }
}

void ChIOIndent(FILE* stream) {
    int n = indentOffset + indentLevel;
    // Only the written count is limited. The level itself may go beyond the limits and comes back
    // right when the calls are balanced.
    n = n < 0 ? 0 : n > CH_MAX_INDENT ? CH_MAX_INDENT : n;
    fwrite(tabs, 1, static_cast<size_t>(n), stream);
}

void ChSetIndentLevel(int level) {
    indentLevel = level;
}
void ChIncrIndentLevel() {
    ++indentLevel;
}
void ChDecrIndentLevel() {
    --indentLevel;
}
void ChSetIndentOffset(int offset) {
    indentOffset = offset;
}
int ChGetIndentLevel() {
    return indentLevel;
}
int ChGetIndentOffset() {
    return indentOffset;
}

void ChPutCR(FILE* stream) {
    fputc('\n', stream);
}

void ChPutString(FILE* stream, const char* word) {
    ChIOIndent(stream);
    fprintf(stream, "%s\n", word);
}

namespace {
// A quoted text with a backslash before every double quote and backslash in it, as the reader
// takes them: written bare, a quote in the text would end the string early and leave the
// rest of the text to be read as words (keywords included).
void putQuoted(FILE* stream, const char* text) {
    fputc('"', stream);
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\\') fputc('\\', stream);
        fputc(*c, stream);
    }
    fputs("\"\n", stream);
}
} // namespace

void ChPutComplexString(FILE* stream, const char* text) {
    ChIOIndent(stream);
    putQuoted(stream, text);
}

void ChPutBoolean(FILE* stream, int flag) {
    ChPutString(stream, yesNo(flag));
}

void ChPutGenVector(FILE* stream, int n, const float* v) {
    const ChCNumbers numbers;
    ChIOIndent(stream);
    for (int i = 0; i < n; ++i)
        fprintf(stream, "%g ", static_cast<double>(v[i]));
    fputc('\n', stream);
}

void ChPutGenVectorToken(FILE* stream, const char* keyword, int n, const float* v) {
    const ChCNumbers numbers;
    ChIOIndent(stream);
    fprintf(stream, "%s ", keyword);
    for (int i = 0; i < n; ++i)
        fprintf(stream, "%g ", static_cast<double>(v[i]));
    fputc('\n', stream);
}

void ChPutIntVector(FILE* stream, int n, const int* v) {
    ChIOIndent(stream);
    for (int i = 0; i < n; ++i)
        fprintf(stream, "%d ", v[i]);
    fputc('\n', stream);
}

void ChPutIntVectorToken(FILE* stream, const char* keyword, int n, const int* v) {
    ChIOIndent(stream);
    fprintf(stream, "%s ", keyword);
    for (int i = 0; i < n; ++i)
        fprintf(stream, "%d ", v[i]);
    fputc('\n', stream);
}

namespace {
// The first row with the value wins, so of two names with the same value the earlier is written. A
// value in no row gives UNKNOWN.
const char* nameOf(int value, const ChMixRecord* table) {
    for (const ChMixRecord* row = table;; ++row) {
        if (row->value == value) return row->name;
        if (isTerminator(*row)) return "UNKNOWN";
    }
}
} // namespace

void ChPutMix(FILE* stream, int value, const ChMixRecord* table) {
    ChPutString(stream, nameOf(value, table));
}

void ChPutStringToken(FILE* stream, const char* keyword, const char* word) {
    ChIOIndent(stream);
    fprintf(stream, "%s %s\n", keyword, word);
}

void ChPutComplexStringToken(FILE* stream, const char* keyword, const char* text) {
    ChIOIndent(stream);
    fprintf(stream, "%s ", keyword);
    putQuoted(stream, text);
}

void ChPutIntToken(FILE* stream, const char* keyword, int value) {
    ChIOIndent(stream);
    fprintf(stream, "%s %d\n", keyword, value);
}

void ChPutLongToken(FILE* stream, const char* keyword, long value) {
    ChIOIndent(stream);
    fprintf(stream, "%s %ld\n", keyword, value);
}

void ChPutUIDToken(FILE* stream, const char* keyword, long a, long b, long c) {
    ChIOIndent(stream);
    fprintf(stream, "%s %ld %ld %ld\n", keyword, a, b, c);
}

void ChPutFloatToken(FILE* stream, const char* keyword, float value) {
    const ChCNumbers numbers;
    ChIOIndent(stream);
    // %g keeps six significant digits, so 0.12345678 is written as 0.123457 and reading it back
    // gives the rounded value.
    fprintf(stream, "%s %g\n", keyword, static_cast<double>(value));
}

void ChPutBooleanToken(FILE* stream, const char* keyword, int flag) {
    ChPutStringToken(stream, keyword, yesNo(flag));
}

void ChPutVector(FILE* stream, const float v[3]) {
    const ChCNumbers numbers;
    ChIOIndent(stream);
    fprintf(stream, "%g %g %g\n", static_cast<double>(v[0]), static_cast<double>(v[1]),
            static_cast<double>(v[2]));
}

void ChPutVectorToken(FILE* stream, const char* keyword, const float v[3]) {
    const ChCNumbers numbers;
    ChIOIndent(stream);
    fprintf(stream, "%s %g %g %g\n", keyword, static_cast<double>(v[0]), static_cast<double>(v[1]),
            static_cast<double>(v[2]));
}

void ChPutMixToken(FILE* stream, const char* keyword, int value, const ChMixRecord* table) {
    ChPutStringToken(stream, keyword, nameOf(value, table));
}

// A row is written if it shares a bit with flags: rows A=1, B=2, C=4 and flags 5 give A&C. With no
// match nothing is written, not even the keyword, so a reader has to treat the line as optional.
void ChPutFlagsToken(FILE* stream, const char* keyword, int flags, const ChMixRecord* table) {
    char joined[CH_FLAGS_SIZE] = "";
    size_t used = 0;
    for (const ChMixRecord* row = table; !isTerminator(*row); ++row) {
        if (!(row->value & flags)) continue;
        // The count returned is the length the text needed, not what fitted, which is how a name
        // that would be cut is noticed. joined is then closed behind the last whole name and the
        // remaining rows are left out.
        int n = snprintf(joined + used, sizeof joined - used, "%s%s", used ? "&" : "", row->name);
        if (n < 0 || used + static_cast<size_t>(n) >= sizeof joined) { // names are kept whole
            joined[used] = '\0';
            break;
        }
        used += static_cast<size_t>(n);
    }
    if (used) ChPutStringToken(stream, keyword, joined);
}

void ChPutFileHeader(FILE* stream, const char* versionKeyword, const char* version) {
    // Drops a level left over from earlier writing; the indent offset still applies.
    ChSetIndentLevel(0);
    ChPutStringToken(stream, versionKeyword, version);
    time_t now = time(nullptr);
    char date[64];
    ctime_r(&now, date); // ends with its own line end: an empty line follows
    ChPutStringToken(stream, "CreationDate", date);
}
