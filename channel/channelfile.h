// Channel files: a channel tree as token text (one block per leaf with the fields that differ
// from their defaults, closed by "ChannelEnd"), in a file of its own or embedded in any setup
// file, and raw key tables (plain columns of sampled values). Readers return false on failure
// with the reason and its line in ChTokenErrorText(); a failed read leaves the caller's tree as
// it was (blocks are read into a scratch copy that replaces the tree's contents on success).
#pragma once

#include <cstdio>

struct Channel;

FILE* ChSaveOpenFileAscii(const char* path);
FILE* ChReadOpenFileAscii(const char* path);
void ChCloseFileAscii(FILE* stream);

void ChWriteHeader(FILE* stream);
int ChReadHeader(FILE* stream, float* version);
int ChReadVersionAscii(const char* path, float* version);

int ChSaveOneAscii(FILE* stream, Channel* leaf);
int ChSaveOneAsciiName(FILE* stream, Channel* leaf, Channel* root);
int ChSaveGroupAscii(FILE* stream, Channel* group);
int ChSaveAscii(const char* path, Channel* group);
// Modes: 2 divides values by the factor, 5 frames, 6 both, 7 nothing; 1, 3 and 4 as 5, 6 and 2
// but on the keys alone; 0 nothing.
int ChScaleOneAsciiName(FILE* stream, Channel* leaf, Channel* root, int mode, float factor);
int ChScaleSaveGroupAscii(FILE* stream, Channel* group, Channel* root, int mode, float factor);

int ChReadOneAscii(FILE* stream, Channel* leaf);
int ChReadGroupAscii(FILE* stream, Channel* group);
int ChReadAscii(const char* path, Channel* group);
int ChReadAsciiSelected(const char* path, Channel* group);

int ChWriteRawKeys(const char* path, Channel* channel, float first, float last, float step);
int ChReadRawKeys(const char* path, Channel* channel);
