// Old-format TDI stream files: a short header declaring typed slices, then records carrying the
// values of every slice, plain or run-length coded, moved through a 48 KiB buffer per stream.
// Failures set the status word gerrno (texts through gerror); success leaves it alone.
#pragma once

#include <cstdint>

enum {
    G_SLICE_STATIC = 1,
    G_SLICE_DYNAMIC = 2,
};
enum {
    G_BYTE = 1,
    G_SHORT = 2,
    G_LONG = 3,
    G_FLOAT = 4,
    G_CHAR = 6,
    G_STRING = 7,
};
enum {
    G_TYPE_IMAGE = 10,
    G_CODE_COMMENT = 8,
    G_CODE_INTENSITY = 10,
    G_CODE_RED = 12,
    G_CODE_GREEN = 13,
    G_CODE_BLUE = 14,
    G_CODE_OPACITY = 15,
    G_CODE_RESOLUTION = 10001,
    G_CODE_DEPTH = 10002,
};

// Status codes of gerrno.
enum {
    G_ERR_SYSTEM = 1,
    G_ERR_TOOMANY = 2,
    G_ERR_MODE = 3,
    G_ERR_ACCESS = 4,
    G_ERR_HEADER = 5,
    G_ERR_MEMORY = 6,
    G_ERR_NOTWRITING = 7,
    G_ERR_NOTREADING = 8,
    G_ERR_NOTSTANDARD = 9,
    G_ERR_VERSION = 10,
    G_ERR_NULLHEADER = 11,
    G_ERR_NULL = 12,
    G_ERR_READ = 13,
    G_ERR_WRITE = 14,
    G_ERR_EOF = 15,
    G_ERR_BADFD = 16,
    G_ERR_EMPTY = 17,
};

inline constexpr int G_BUFFER_SIZE = 49152;
inline constexpr int G_MAX_STREAMS = 10;
inline constexpr int G_MAX_ELEMENTS = 40;

struct GSlice {
    int kind = 0;
    int type = 0;
    int count = 0;
    int code = 0;
    char name[33] = {};
    int state = 1;
    int runCount = 0;
    uint8_t* countPos = nullptr;
    uint8_t* cursor = nullptr;
    uint32_t previous[G_MAX_ELEMENTS] = {};
};

struct GHeader {
    int version = 2;
    int type = 0;
    int rle = 0;
    int inProgress = 0;
    char name[33] = {};
    int count = 0;
    GSlice* slices = nullptr;
};

struct GStream {
    uint8_t* cur = nullptr;
    int avail = 0;
    uint8_t* buffer = nullptr;
    int fd = -1;
    int mode = 0; // 0 free, 1 reading, 2 writing
    int recsize = 0;
    GHeader header;
    bool standardInput = false;
    bool ownsFd = false;
};

// How gopen takes its path: with "stdin", "stdout" and "_fdN" naming standard input, standard
// output and inherited descriptors, or every path as a plain file name.
enum GPathNames { G_PATH_PLAIN = 0, G_PATH_SPECIAL = 1 };

extern int gerrno;

GStream* gopen(const char* path, const char* mode, const GHeader* header,
               GPathNames names = G_PATH_SPECIAL);
int gclose(GStream* s);
int gwrite(void* const* values, int count, GStream* s);
int gread(void* const* values, int count, GStream* s);
int gpeek(void* const* values, GStream* s);
int greadStatic(void* const* values, GStream* s);
int Igwrite(void* const* values, int count, GStream* s);
int Igread(void* const* values, int count, GStream* s);
int IgreadStatic(void* const* values, GStream* s);
int FlushStreamBuffer(GStream* s);
int FillStreamBuffer(GStream* s);
int CheckHeader(const GHeader* h);
int CopyHeader(GHeader* dst, const GHeader* src);
void InitSliceBuffer(GSlice* slice);
uint32_t Float2Int(float x);
float Int2Float(uint32_t code);
void gerror(const char* text);
const char* GStatusText(int code);
void SetErrorStatus(int code, int systemError = 0);
// The system error number noted with the last failure (0 when it was not a system error).
int GSystemError();

// The vocabulary tables and their look-ups.
struct GWord {
    const char* word;
    int code;
};
extern const GWord StreamTypeList[];
extern const GWord SliceTypeList[];
extern const GWord SliceFormatList[];
extern const GWord SliceNameList[];
const char* CodeToWord(int code, const GWord* table);
int DecodeWord(const char* text, const GWord* table);
int Match(const char* text, const char* word);
int CopyString(char* dst, const char* src);
const char* LastName(const char* path);
void gr_SetLimit(float* box, const float* points, int n);
const char* gr_GetDynForm(const GHeader* h, const GWord* table);
