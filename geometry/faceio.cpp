// The face and curve blocks of scene and geometry files, in the token text of setup files.
// Numbers are written and read with a point for decimals whatever the locale.
#include "geometry/face.h"

#include "channel/token.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

const ChMixRecord typeTable[] = {
    {BEZLIN, "BEZLIN"},   {LINEAR, "LINEAR"}, {BEZIER, "BEZIER"},
    {BSPLINE, "BSPLINE"}, {CATROM, "CATROM"}, {-1, "END_OF_TABLE"},
};
const ChMixRecord subdivisionTable[] = {
    {STEP, "STEP"}, {STRIDE, "STRIDE"}, {CHORD, "CHORD"}, {-1, "END_OF_TABLE"}};
const ChMixRecord faceFlagTable[] = {
    {MODIFING, "MODIFING"},         {CHOPPING, "CHOPPING"},
    {LINE_AS_EDGE, "LINE_AS_EDGE"}, {NO_SKIP_STRIDE, "NO_SKIP_STRIDE"},
    {-1, "END_OF_TABLE"},
};
const ChMixRecord segmentTable[] = {
    {SEG_LINEAR, "SEG_LINEAR"}, {SEG_BEZIER, "SEG_BEZIER"}, {-1, "END_OF_TABLE"}};

// A word that is no number reads as 0; one too large for an int is refused.
bool readFaceInt(FILE* file, int32_t* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(file, word)) return false;
    errno = 0;
    long v = strtol(word, nullptr, 10);
    if (errno != 0 || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool readFaceCount(FILE* file, int32_t* value) {
    return readFaceInt(file, value) && *value >= 0 && *value <= GE_FACE_MAX_COUNT;
}

// A word that is no number reads as 0; a number that is not finite is refused.
bool readFaceFloat(FILE* file, float* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(file, word)) return false;
    float v = strtof(word, nullptr);
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool readVector(FILE* file, int n, float* v) {
    for (int i = 0; i < n; ++i)
        if (!readFaceFloat(file, &v[i])) return false;
    return true;
}

const char* const curveKeywords[] = {"NumPoints",   "Type",          "Closed",   "Dimension",
                                     "NumSegments", "Subdivision",   "Step",     "SubFactor",
                                     "Flags",       "ControlPoints", "CurveEnd", nullptr};
enum {
    kNumPoints,
    kType,
    kClosed,
    kDimension,
    kNumSegments,
    kSubdivision,
    kStep,
    kSubFactor,
    kFlags,
    kControlPoints,
    kCurveEnd
};

const char* const faceKeywords[] = {"NumOutlines", "NumHoles", "Material",
                                    "Curve",       "FaceEnd",  nullptr};
enum { kNumOutlines, kNumHoles, kMaterial, kCurve, kFaceEnd };

} // namespace

void geCurveWrite(FILE* file, const CrvRecord* c) {
    if (!file || !c) return;
    ChCNumbers numbers;
    ChPutIntToken(file, "NumPoints", c->npoints);
    ChPutMixToken(file, "Type", c->type, typeTable);
    ChPutBooleanToken(file, "Closed", c->closed);
    ChPutIntToken(file, "Dimension", c->dimension);
    ChPutIntToken(file, "NumSegments", c->nsegments);
    ChPutMixToken(file, "Subdivision", c->mode, subdivisionTable);
    ChPutIntToken(file, "Step", c->steps);
    ChPutFloatToken(file, "SubFactor", c->tolerance);
    ChPutFlagsToken(file, "Flags", c->flags, faceFlagTable);
    ChPutString(file, "ControlPoints");
    ChIncrIndentLevel();
    int d = c->dimension < 0 ? 0 : c->dimension > 4 ? 4 : c->dimension;
    for (int i = 0; i < c->npoints && c->points; ++i) {
        const CrvPointRecord& p = c->points[i];
        ChPutMix(file, p.kind, segmentTable);
        ChPutGenVector(file, d, p.in);
        ChPutGenVector(file, d, p.position);
        ChPutGenVector(file, d, p.out);
    }
    ChDecrIndentLevel();
    ChPutString(file, "CurveEnd");
}

CrvRecord* geCurveRead(FILE* file) {
    if (!file) return nullptr;
    ChCNumbers numbers;
    CrvRecord* c = nullptr;
    int32_t npoints = 0, nsegments = 0;
    bool pointsRead = false;
    int ok = ChTokenParseFile(file, curveKeywords, [&](FILE* f, int keyword) -> int {
        if (keyword == kNumPoints) {
            if (c) return -1; // the point list is made: a late count would not fit it
            return readFaceCount(f, &npoints) ? 0 : -1;
        }
        if (!c) {
            c = geCurveCreate(npoints);
            if (!c) return -1;
        }
        switch (keyword) {
        case kType:
            return ChGetMix(f, &c->type, typeTable) ? 0 : -1;
        case kClosed:
            return ChGetBoolean(f, &c->closed) ? 0 : -1;
        case kDimension: {
            int32_t d = 0;
            if (!readFaceInt(f, &d) || d < 1 || d > 4) return -1;
            if (pointsRead && d != c->dimension) return -1; // the points were read at another
            c->dimension = d;
            return 0;
        }
        case kNumSegments:
            return readFaceCount(f, &nsegments) ? 0 : -1;
        case kSubdivision:
            return ChGetMix(f, &c->mode, subdivisionTable) ? 0 : -1;
        case kStep: // steps per segment: more than ten thousand is no drawing, only memory
            return readFaceInt(f, &c->steps) && c->steps >= 0 && c->steps <= GE_CURVE_MAX_STEPS
                       ? 0
                       : -1;
        case kSubFactor:
            return readFaceFloat(f, &c->tolerance) ? 0 : -1;
        case kFlags:
            return ChGetFlagsToken(f, nullptr, &c->flags, faceFlagTable) ? 0 : -1;
        case kControlPoints:
            if (c->dimension < 1 || c->dimension > 4) return -1;
            for (int i = 0; i < c->npoints; ++i) {
                CrvPointRecord& p = c->points[i];
                if (!ChGetMix(f, &p.kind, segmentTable) || !readVector(f, c->dimension, p.in) ||
                    !readVector(f, c->dimension, p.position) || !readVector(f, c->dimension, p.out))
                    return -1;
            }
            pointsRead = true;
            return 0;
        case kCurveEnd:
            if (c->dimension < 1 || c->dimension > 4) return -1;
            // The segment count must be the one the curve library counts for these points.
            if (CrvNSegments(c) != nsegments) return -1;
            CrvSegUpdataAll(c);
            return 1;
        default:
            return -1;
        }
    });
    if (!ok) {
        geCurveDispose(c);
        return nullptr;
    }
    return c;
}

void geFaceWrite(FILE* file, const FaceRecord* face) {
    if (!file || !face) return;
    int n = face->noutlines + face->nholes;
    if (n == 0) return;
    ChCNumbers numbers;
    ChPutIntToken(file, "NumOutlines", face->noutlines);
    ChPutIntToken(file, "NumHoles", face->nholes);
    ChPutIntToken(file, "Material", face->material);
    ChIncrIndentLevel();
    for (int i = 0; i < n; ++i) {
        ChPutString(file, "Curve");
        geCurveWrite(file, face->curves[i]);
    }
    ChDecrIndentLevel();
    ChPutString(file, "FaceEnd");
}

FaceRecord* geFaceRead(FILE* file) {
    if (!file) return nullptr;
    ChCNumbers numbers;
    FaceRecord* face = nullptr;
    int32_t noutlines = 0, nholes = 0;
    int read = 0; // curves read, held in the face as outlines until the end
    int ok = ChTokenParseFile(file, faceKeywords, [&](FILE* f, int keyword) -> int {
        if (keyword == kNumOutlines || keyword == kNumHoles) {
            if (face) return -1; // the arrays are made: a late count would not fit them
            return readFaceCount(f, keyword == kNumOutlines ? &noutlines : &nholes) ? 0 : -1;
        }
        if (keyword == kFaceEnd) {
            if (!face) return 1; // no face in this block
            // Every curve the counts announce, and no other.
            if (read != noutlines + nholes) return -1;
            face->noutlines = noutlines;
            face->nholes = nholes;
            face->lastId = read - 1;
            return 1;
        }
        if (!face) {
            if (noutlines + nholes > GE_FACE_MAX_COUNT) return -1;
            face = geFaceCreate(noutlines + nholes);
            if (!face) return -1;
        }
        if (keyword == kMaterial) return readFaceInt(f, &face->material) ? 0 : -1;
        // kCurve
        if (read >= noutlines + nholes) return -1;
        CrvRecord* curve = geCurveRead(f);
        if (!curve) return -1;
        face->curves[read] = curve;
        face->ids[read] = read;
        ++read;
        face->noutlines = read; // so that a failure disposes what was read
        return 0;
    });
    if (!ok) {
        geFaceDispose(face);
        return nullptr;
    }
    return face;
}
