// Wavefront OBJ import: a model file read into a list of polyhedra, one per smoothing group and
// one per run of faces outside smoothing, with the file's shared positions, normals and texture
// coordinates, materials numbered in order of first use, and the word and line routines and
// module tables the reader works with (one read at a time).
#pragma once

#include "geometry/phedron.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Reads the open file to its end. The array (malloc'd) and its polyhedra are the caller's; none
// (and a count of 0) when the file holds no face or a working list cannot grow, in which case
// everything made so far is freed.
PHedronRecord** gePHedronReadWavefront(FILE* file, int* count);

// Optional progress of long imports: called with the bytes read so far and the file's size
// (0 when unknown) every so often during a read and once at its end. None by default.
using geImportProgress = void (*)(void* data, int64_t done, int64_t total);
void geSetImportProgress(geImportProgress progress, void* data);

// Why the last model read (OBJ or Inventor) gave nothing, or refused the file: empty when the
// file simply held no shape. Set by the readers, read by the page that shows it.
const char* geImportError();
void geSetImportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The reader's line and word routines. A logical line runs to its newline (kept), whatever its
// length; a backslash drops the rest of its physical line so the next one continues it. Words
// are runs of characters above the space; the blanks after a word go with it, so a line that
// starts with a blank has an empty first word.
struct geWFReader {
    FILE* file = nullptr;
    std::string line;     // the current logical line
    size_t pos = 0;       // word position in it
    int64_t bytes = 0;    // bytes taken from the file
    int physicalLine = 0; // physical lines read so far
    int firstLine = 0;    // physical line on which the current logical line began
    char buffer[65536];
    size_t have = 0, next = 0;
    int overlong = 0; // physical line of a line longer than GE_WF_LINE_BOUND, 0 when none
};
// A logical line is kept up to this length; an OBJ line is never this long, a file of one
// endless line (a device, a file of zeros) is refused.
constexpr size_t GE_WF_LINE_BOUND = size_t(1) << 20;
constexpr int GE_WF_LINE_ROOM = 4000;

// false at the end of the file (with nothing read).
bool geGetLine(geWFReader* reader);
// The next word, empty at the end of the line.
std::string geGetNextToken(geWFReader* reader);
std::string geGetString(geWFReader* reader);
// The next word as a number; a word that is no number reads as 0.
int geGetInt(geWFReader* reader);
float geGetFloat(geWFReader* reader);
// One face corner "v", "v/t", "v/t/n" or "v//n"; missing parts are 0. false when a part is not
// a number or does not fit an int.
bool geParseFaceToken(const std::string& word, int32_t* vertex, int32_t* texture, int32_t* normal);

// Module tables: one entry per polyhedron (smoothing group, -1 for none, and the number of its
// polygons given with vertex normals), and the material names numbered from 1 ("_default").
void geInitWavefrontUtil();
int geAddPolyhedronEntry();
void geSetSmoothGroup(int polyhedron, int group);
int geSmoothGroupExists(int group); // the polyhedron with that group, -1 for none
void geIncrPolygWithVNormals(int polyhedron);
int geNumPolygWithVNormals(int polyhedron);
int geHasASmoothGroup(int polyhedron);
int geGetMaterialId(const std::string& name);
int geSetDefaultMaterialName(const std::string& name);
// The name of a material number, empty for none.
std::string geGetMaterialName(int material);
