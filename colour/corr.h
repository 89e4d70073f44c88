// The correction record: one colour correction as a tree of animation channels (the tonal
// groups Master, Shadows, Midtones and Highlights, the histogram ranges and the curves) plus its
// plain settings. Callers hold it by pointer and act on it only through these functions and
// the indirect interface (colour/colourindirect.h).
#pragma once

#include <cstdint>

struct Channel;
struct CorrCache;

enum { CORR_MASTER = 0, CORR_SHADOWS = 1, CORR_MIDTONES = 2, CORR_HIGHLIGHTS = 3 };
enum { CORR_GAIN = 0, CORR_OFFSET = 1, CORR_CONTRAST = 2, CORR_GAMMA = 3 };
enum { CORR_ALL = 0, CORR_RED = 1, CORR_GREEN = 2, CORR_BLUE = 3 }; // also the histogram/curve rows
enum { CORR_MIN_IN = 0, CORR_MAX_IN = 1, CORR_MIN_OUT = 2, CORR_MAX_OUT = 3 };

// Colour suppression sectors (the mask of CorrRecord::suppress).
enum {
    CORR_SUPPRESS_RED = 1,
    CORR_SUPPRESS_YELLOW = 2,
    CORR_SUPPRESS_GREEN = 4,
    CORR_SUPPRESS_CYAN = 8,
    CORR_SUPPRESS_BLUE = 16,
    CORR_SUPPRESS_MAGENTA = 32,
};

// Groups of CorrCompareCurrentValues.
enum {
    CORR_GROUP_ALL = 0,
    CORR_GROUP_MASTER = 1,
    CORR_GROUP_SHADOWS = 2,
    CORR_GROUP_MIDTONES = 3,
    CORR_GROUP_HIGHLIGHTS = 4,
    CORR_GROUP_HISTOGRAM = 5,
    CORR_GROUP_CURVES = 6,
    CORR_GROUP_PLAIN = 7,
};

constexpr int CORR_NAME_SIZE = 64;

// The tonal bands as fractions of full scale: shadows fade out around e, highlights fade in
// around h, each over +-s.
struct CorrRange {
    float e = 0.375f, h = 0.625f, s = 0.125f;
};

// The plain (unanimated) settings.
struct CorrPlain {
    int negative;
    int monochrome;
    int suppress; // CORR_SUPPRESS_* mask
    CorrRange range;
    int cropOn;
    int cropX1, cropY1, cropX2, cropY2; // inclusive pixels; y counts rows from the buffer's first
    int invertMatte;
    int rewire[3]; // source channel (0, 1, 2) of output red, green and blue
};

struct CorrRecord {
    char name[CORR_NAME_SIZE];
    Channel* root;
    // Leaves, owned by the tree under root.
    Channel* tone[4][4][4]; // [group][gain, offset, contrast, gamma][all, red, green, blue]
    Channel* saturation[4]; // [group]
    Channel* hist[4][4];    // [master, red, green, blue][min in, max in, min out, max out]
    Channel* curve[4];      // [master, red, green, blue]: abscissa and value are levels
    CorrPlain plain;
    int frameWidth, frameHeight; // as last saved or read; for information only
    CorrCache* cache; // the tables last built from the record, reused while nothing changed
};

// A record with identity settings at the program's depth, or null when it cannot be made.
CorrRecord* CorrAllocate(const char* name);
void CorrDispose(CorrRecord** record);

// Back to identity: every channel to its default (keys removed), the plain fields neutral.
void CorrReset(CorrRecord* record);

// 1 when the current values (curve keys included) of the group agree within 1e-4.
int CorrCompareCurrentValues(const CorrRecord* a, const CorrRecord* b, int group);
// Copies the current channel values, the curve keys and the plain fields (not the name).
void CorrCopyCurrentValues(const CorrRecord* source, CorrRecord* destination);
// 1 when every animated value (curves excepted) is the same at both frames.
int CorrCompareMotionValues(CorrRecord* record, float frameA, float frameB);
// A full copy: channels with their keys and every plain field (not the name).
void CorrCopyAll(const CorrRecord* source, CorrRecord* destination);

void CorrSetInvertMatte(CorrRecord* record, int flag);

// The pointer reader the correction widgets read the pointer through.
using CorrPointerReader = int (*)(int* x, int* y);
void CorrPointerSetFunction(CorrPointerReader reader);
CorrPointerReader CorrPointerGetFunction();
