// Strict value words for the grain setup readers.
#include "grain/grainsetupio.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "channel/token.h"

int GrainReadInt(FILE* file, int* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(file, word)) return 0;
    char* end = nullptr;
    // strtol never clears errno, so an ERANGE left by an earlier call would reject a good number.
    errno = 0;
    const long v = std::strtol(word, &end, 10);
    // The whole word must be used up: 12 passes, while 12x and 1.5 fail and leave *value
    // untouched.
    if (end == word || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    *value = (int)v;
    return 1;
}

int GrainReadFloat(FILE* file, float* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(file, word)) return 0;
    char* end = nullptr;
    const float v = std::strtof(word, &end);
    // strtof accepts the words inf and nan and overflows 1e99 to infinity; isfinite refuses all
    // three.
    if (end == word || *end != '\0' || !std::isfinite(v)) return 0;
    *value = v;
    return 1;
}

int GrainReadVersion(FILE* file, const char* keyword, float* version) {
    return ChGetToken(file, keyword) && GrainReadFloat(file, version);
}
