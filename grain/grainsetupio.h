// Reading helpers shared by the two grain setup files: a value word that must be a whole number
// (or a number) to count as read, so a misspelt value fails the load instead of reading as 0.
#pragma once

#include <cstdio>

int GrainReadInt(FILE* file, int* value);
int GrainReadFloat(FILE* file, float* value);
// The version line "<keyword> <number>": 1 with the number, 0 when the keyword or the number
// is missing.
int GrainReadVersion(FILE* file, const char* keyword, float* version);
