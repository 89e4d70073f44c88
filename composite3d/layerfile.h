// The "# layers" section of the 3D compositing setup file and the files beside it: the old
// ".layers" companion of older setups (read and removed), each layer's keyer setup and the
// colour corrections of each layer's front and matte and of the back. Token text throughout.
// Every operation works on the table ActionLayers points to. Main process only.
#pragma once

#include <cstdio>

constexpr int ACTION_COMPANION_NAME_SIZE = 1024; // companion names, NUL included

// Writes the section at the file's position; 1.
int ActionLayerSave(FILE* file);
// Reads a section into the table (all 100 slots reset first once its header is found): 1 on
// success, 0 otherwise; what was read before a failure stays.
int ActionLayerRead(FILE* file);
// Passes over a section, the table untouched: 1 when its end was found.
int ActionLayerSkipRead(FILE* file);
// The old companion path + ".layers": read as ActionLayerRead (0 when it cannot be opened);
// removed (a missing file is no error).
int ActionLayerReadOld(const char* path);
void ActionLayerRemoveFileOld(const char* path);

// The companions of the setup at path. A path too long for the names built from it raises
// error 506 before any file is touched.
void ActionLayerSaveKeyer(const char* path);
void ActionLayerLoadKeyer(const char* path);
void ActionLayerRemoveKeyer(const char* path);
void ActionLayerSaveCorrect(const char* path);
void ActionLayerLoadCorrect(const char* path);
void ActionLayerRemoveCorrect(const char* path);

// The companion names (n is the layer number, index + 1).
enum class ActionCompanion { OldLayers, Keyer, KeyerFront, KeyerMask, Front, Matte, Back };
void ActionLayerCompanionName(char (&name)[ACTION_COMPANION_NAME_SIZE], const char* path,
                              ActionCompanion kind, int n);
