// Motion path files: a header and one block per path in the token text format; the same blocks
// are embedded in other setup files. A block carries the keys, the dimension and the closed
// flag (not the timing or position channels, the matrix or the selection). Readers return 0 on
// failure with the reason and its line in ChTokenErrorText(), and leave the path as it was.
#pragma once

#include <cstdio>

struct ChPathRecord;

FILE* ChPathSaveOpenFileAscii(const char* name);
FILE* ChPathReadOpenFileAscii(const char* name);
void ChPathCloseFileAscii(FILE* stream);
void ChPathWriteHeader(FILE* stream);
int ChPathReadHeader(FILE* stream, float* version);
int ChPathSaveOneAscii(FILE* stream, ChPathRecord* path);
int ChPathReadOneAscii(FILE* stream, ChPathRecord* path);
int ChPathSaveAscii(const char* name, ChPathRecord* path);
int ChPathReadAscii(const char* name, ChPathRecord* path);
int ChPathArraySaveAscii(const char* name, ChPathRecord** paths, int n);
int ChPathArrayReadAscii(const char* name, ChPathRecord** paths, int n);
