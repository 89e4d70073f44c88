// The stream layer's words: the vocabulary tables of stream types, slice kinds, element types
// and slice names, their look-ups, the status texts and gerror, and small string helpers.
#include "tdi/gstream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// The row with a null word ends each table. The look-ups scan from the top and take no size, so a
// table without that row would be read past its end.
const GWord StreamTypeList[] = {{"stream", 1},        {"constant", 2}, {"image", 10},
                                {"polygon", 12},      {"patch", 13},   {"line", 14},
                                {"shade", 50},        {"light", 51},   {"environment", 52},
                                {"colour_table", 53}, {nullptr, 0}};
// The numbers in this table and the next are those of the G_SLICE and element type constants in
// the header, so a kind or type read from a stream can be looked up directly. They have to change
// together.
const GWord SliceTypeList[] = {{"static", 1}, {"dynamic", 2}, {nullptr, 0}};
const GWord SliceFormatList[] = {{"byte", 1}, {"short", 2},  {"long", 3}, {"float", 4},
                                 {"char", 6}, {"string", 7}, {nullptr, 0}};
// Rows need no numeric order, but their order still counts where a code appears twice: 105 turns
// into "normal" because it stands before "model_pos", while both words decode to 105. No word here
// begins another. Adding one that extends an existing word, say "redness", would make "red"
// ambiguous to DecodeWord.
const GWord SliceNameList[] = {{"byte", 1},
                               {"short", 2},
                               {"long", 3},
                               {"float", 4},
                               {"char", 6},
                               {"string", 7},
                               {"comment", 8},
                               {"miscellaneous", 9},
                               {"intensity", 10},
                               {"colour", 11},
                               {"red", 12},
                               {"green", 13},
                               {"blue", 14},
                               {"depth", 10002},
                               {"opacity", 15},
                               {"transparancy", 16},
                               {"roughness", 17},
                               {"ambient", 18},
                               {"diffuse", 19},
                               {"specular", 20},
                               {"refraction", 21},
                               {"metal", 22},
                               {"vector", 100},
                               {"x", 101},
                               {"y", 102},
                               {"z", 103},
                               {"normal", 105},
                               {"position", 104},
                               {"model_pos", 105},
                               {"deform_pos", 106},
                               {"object_pos", 107},
                               {"world_pos", 108},
                               {"eye_pos", 109},
                               {"screen_pos", 110},
                               {"anyslice", 999},
                               {"resolution", 10001},
                               {"bbox", 10100},
                               {"num_vertex", 10101},
                               {"face_num_edge", 10102},
                               {"num_poly", 10103},
                               {"num_triangle", 10104},
                               {"groupname", 10105},
                               {"typepoly", 10106},
                               {"polysize", 10107},
                               {"polygrp", 10108},
                               {"polynorm", 10109},
                               {"uvcoord", 10110},
                               {"vertexid", 10111},
                               {"edgeid", 10112},
                               {"triangle", 10113},
                               {"num_network", 10200},
                               {"num_patch", 10201},
                               {"num_cutline", 10202},
                               {"usize", 10203},
                               {"vsize", 10204},
                               {"patch_num_edge", 10205},
                               {"patchgrp", 10206},
                               {"ucutline", 10207},
                               {"vcutline", 10208},
                               {"wdata", 10209},
                               {"degree_cutline", 10210},
                               {"nsegment", 10300},
                               {"npsegment", 10301},
                               {"linegrp", 10303},
                               {"plsize", 10304},
                               {"state", 10302},
                               {"form", 10305},
                               {"geometry", 10306},
                               {"bw", 10307},
                               {"color", 10308},
                               {"thick", 10309},
                               {"tmposition", 10310},
                               {"tmcolor", 10311},
                               {"tmtrans", 10312},
                               {"tmthick", 10313},
                               {nullptr, 0}};

namespace {
// The codes are the G_ERR values 1 to 17. A status added to the header without a row here would be
// reported as "system error", the fallback of GStatusText.
const GWord kStatusTexts[] = {{"system error", 1},
                              {"too many open files", 2},
                              {"unknown opening mode", 3},
                              {"can't access file", 4},
                              {"header incorrect", 5},
                              {"can't allocate memory", 6},
                              {"file not open for writing", 7},
                              {"file not open for reading", 8},
                              {"not a standard format file", 9},
                              {"unknown standard format version", 10},
                              {"null header pointer", 11},
                              {"null pointer", 12},
                              {"read error", 13},
                              {"write error", 14},
                              {"unexpected end of file", 15},
                              {"bad file descriptor", 16},
                              {"empty file", 17},
                              {nullptr, 0}};
// The layer's own texts of system errors; the numbers above 34 differ between systems, so
// those are left to the system's own texts.
const GWord kSystemTexts[] = {{"Not owner", 1},
                              {"No such file or directory", 2},
                              {"No such process", 3},
                              {"Interrupted system call", 4},
                              {"I/O error", 5},
                              {"No such device or address", 6},
                              {"Arg list too long", 7},
                              {"Exec format error", 8},
                              {"Bad file number", 9},
                              {"No children", 10},
                              {"No more processes", 11},
                              {"Not enough core", 12},
                              {"Permission denied", 13},
                              {"Bad address", 14},
                              {"Block device required", 15},
                              {"Mount device busy", 16},
                              {"File exists", 17},
                              {"Cross-device link", 18},
                              {"No such device", 19},
                              {"Not a directory", 20},
                              {"Is a directory", 21},
                              {"Invalid argument", 22},
                              {"File table overflow", 23},
                              {"Too many open files", 24},
                              {"Not a typewriter", 25},
                              {"Text file busy", 26},
                              {"File too large", 27},
                              {"No space left on device", 28},
                              {"Illegal seek", 29},
                              {"Read-only file system", 30},
                              {"Too many links", 31},
                              {"Broken pipe", 32},
                              {"Argument too large", 33},
                              {"Result too large", 34},
                              {nullptr, 0}};
} // namespace

// Returns the word of the first row with this code, as a pointer into the table that the caller
// must not free. The loop tests the word before the code, so code 0 doesn't match the end row and
// yields null, as do an unknown code and a null table.
const char* CodeToWord(int code, const GWord* table) {
    for (; table && table->word; ++table)
        if (table->code == code) return table->word;
    return nullptr;
}

// Tests whether text is a beginning of word, case included. "int" matches "intensity";
// "intensity2" doesn't, since the comparison meets the word's terminator first. Empty text
// compares zero characters and so matches any word, which is why DecodeWord turns it away
// beforehand.
int Match(const char* text, const char* word) {
    if (!text || !word) return 0;
    return std::strncmp(text, word, std::strlen(text)) == 0 ? 1 : 0;
}

// Accepts any abbreviation that fits exactly one row. The scan can't stop at the first match,
// because a later one makes the text ambiguous: "re" fits three slice names and gives -2, the same
// answer as for an unknown word. No table here uses -2 as a code.
int DecodeWord(const char* text, const GWord* table) {
    if (!text || !*text || !table) return -2;
    int found = -2, hits = 0;
    for (; table->word; ++table)
        if (Match(text, table->word)) {
            // Holds the code of the latest match, and is only returned when it was also the sole
            // one.
            found = table->code;
            ++hits;
        }
    return hits == 1 ? found : -2;
}

// Returns the number of bytes written, terminator included, so a caller packing strings can step
// forward by it: "pic" gives 4 and a null src, stored as an empty string, gives 1. A null dst
// gives -1. dst needs room for all those bytes and must not overlap src.
int CopyString(char* dst, const char* src) {
    if (!dst) return -1;
    if (!src) src = "";
    size_t n = std::strlen(src) + 1;
    std::memcpy(dst, src, n);
    return int(n);
}

// The result points into path and lives only as long as it does. A path without a slash comes back
// whole, one that ends in a slash gives an empty string, and so does null.
const char* LastName(const char* path) {
    if (!path) return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Widens box to take in n points of three packed floats; box[0..2] are the minima and box[3..5]
// the maxima. It never shrinks or initialises box, so the caller sets it first, and several calls
// can gather one box. With n at 0 or below, nothing changes.
void gr_SetLimit(float* box, const float* points, int n) {
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            float v = points[3 * i + k];
            // Two separate tests rather than an else, since one value may set both ends. With a
            // box started at 1e30 and -1e30, a first x of 2 has to become minimum and maximum at
            // once. A NaN fails both comparisons and leaves the box as it was.
            if (v < box[k]) box[k] = v;
            if (v > box[3 + k]) box[3 + k] = v;
        }
}

// Builds one " %word" per dynamic slice in header order, for example " %red %green %blue". The
// text lives in a static buffer that the next call overwrites, so a caller keeping it must copy
// it, and threads must not call this at the same time. A null header gives an empty string.
const char* gr_GetDynForm(const GHeader* h, const GWord* table) {
    static char form[160];
    form[0] = 0;
    size_t len = 0;
    for (int i = 0; h && i < h->count; ++i) {
        if (h->slices[i].kind != G_SLICE_DYNAMIC) continue;
        // A code missing from the table, or a null table, leaves a bare " %", so the slice still
        // keeps its place in the form.
        const char* word = CodeToWord(h->slices[i].code, table);
        int n = std::snprintf(form + len, sizeof form - len, " %%%s", word ? word : "");
        // snprintf returns the length it wanted, not what it stored. At len 150, " %refraction"
        // wants 12 characters where 9 and the terminator fit: 162 reaches 160, so the loop ends
        // with the shortened text in place.
        if (n < 0 || len + size_t(n) >= sizeof form) {
            form[sizeof form - 1] = 0;
            break;
        }
        // Reached only while the sum is below 160, so the room passed to the next snprintf is at
        // least one byte and the unsigned subtraction can't wrap.
        len += size_t(n);
    }
    return form;
}

// Never returns null, so gerror can pass the result straight to a %s. A gerrno of 0 also reads as
// "system error".
const char* GStatusText(int code) {
    const char* t = CodeToWord(code, kStatusTexts);
    return t ? t : "system error";
}

// Prints text and the current status, plus the system's reason when one was noted, as in "a.img :
// can't access file : No such file or directory". It doesn't clear gerrno, so a call made after a
// success repeats the last failure.
void gerror(const char* text) {
    if (!text) text = "";
    const int sys = GSystemError();
    // ENOTTY is treated like no system error, so only the layer's own status is printed.
    if (sys != 0 && sys != ENOTTY) {
        // Text too long for the 512 bytes is cut, which can cost the status words; the system text
        // is added in the later print and still appears.
        char line[512];
        std::snprintf(line, sizeof line, "%s : %s", text, GStatusText(gerrno));
        // The layer's own wording is tried first and strerror supplies the rest, so numbers above
        // 34 read as the running system words them.
        if (const char* st = CodeToWord(sys, kSystemTexts))
            std::fprintf(stderr, "%s : %s\n", line, st);
        else
            std::fprintf(stderr, "%s : %s\n", line, std::strerror(sys));
    } else {
        std::fprintf(stderr, "%s : %s\n", text, GStatusText(gerrno));
    }
}
