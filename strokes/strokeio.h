// Stroke blocks of paint geometry and auto-paint files: the setup lines of the correction and
// keyer names, then one brace block per stroke whose token lines carry only what differs from the
// stroke before, with the point arrays and shape keys in data lines. The reader refuses what the
// writer never produces (over-long words and names, bad counts, non-numbers, non-finite values,
// names that could leave the library directory) and then leaves the caller's list untouched.
#pragma once

#include "strokes/stroke.h"

#include <cstdio>

constexpr int STROKE_WORD_MAX = 199;            // longest word the reader takes
constexpr int STROKE_READ_MAX_POINTS = 1 << 20; // most values (points x size) of one array

void p_writeStrokes(FILE* file, const PaintStroke* list);
void p_writeOneStroke(FILE* file, const PaintStroke* stroke, const PaintStroke* previous, int first,
                      const char* indent);
void p_writeDataPoints(FILE* file, int pointType, int count, int valuesPerPoint, const void* values,
                       const char* indent);
// Reads blocks to the end of the file into a new list stored in *head (which the caller passes
// empty). Returns 1, or 0 (with a message on the standard error stream and *head untouched) for a
// null address, an allocation failure or input the writer never produces.
int p_readStrokes(FILE* file, PaintStroke** head);
void p_finishReadStroke(PaintStroke* stroke);
// 1 when a name read from a file may name a library file: no "/", no "..", no host part and no
// control characters.
int p_strokeNameIsSafe(const char* name);
