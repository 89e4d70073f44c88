// The scene file: a node's branch written as node blocks in the token format of the setup
// files, read back into a database, and the node-type registry through which the pages that
// make scenes name and create their kinds of node. A node's "Specifics" are written and read by
// its own write and read functions; the read function is called just after the "Specifics"
// keyword and reads through the closing "}".
#pragma once

#include <cstdio>

struct CoNode;
struct CoDatabase;

using CoNodeTypeTest = int (*)(CoNode* node);
using CoNodeTypeCreate = CoNode* (*)();

constexpr int CO_NODE_NAME_SIZE = 80;    // names of up to 79 characters
constexpr int CO_NODE_KEYWORD_SIZE = 40; // type keywords of up to 39 characters

// Adds a row, or replaces the functions of the row with that keyword in place; returns the
// stored keyword.
const char* CoNodeIOAddMethod(const char* keyword, CoNodeTypeTest test, CoNodeTypeCreate create);
// The keyword the writer gives the node ("Group" for type 0), or null when no row accepts it.
const char* CoNodeIOKeyword(CoNode* node);

FILE* CoNodeSaveOpenFile(const char* path);
FILE* CoNodeReadOpenFile(const char* path);
void CoNodeCloseFile(FILE* file);

void CoNodeSaveHeader(FILE* file);
// Writes the branch and "ZeduzazuEnd"; 0 for a null file or node, for a branch the reader
// could not read back (a node no row accepts, an empty or too long name), or a failed write.
int CoNodeSaveFileOne(FILE* file, CoNode* node);
// Writes a temporary file beside the target and renames it into place once every write and
// the close succeeded; the target is untouched otherwise.
int CoNodeSaveFile(const char* path, CoNode* node);

int CoNodeReadHeader(FILE* file, float* version);
int CoNodeReadFileOne(FILE* file, CoDatabase* database);
// The "Child" links the last read did not make because the node was its own child or the link
// would have closed a cycle (the rest of the graph stands).
int CoNodeReadCycleLinks();
int CoNodeReadFile(const char* path, CoDatabase* database);
