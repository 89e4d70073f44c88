// The 3D compositing page's setup files: the ".action" text file (settings header, scene, layers
// section, camera channels) with its keyer, correction and proxy companions, the older binary
// setups with their ".layers", ".nodes" and ".camera" companions (read only), the raw keys of
// one channel, and the page's Load, Save and Remove items by setup mode. Main process only.
#pragma once

#include "base/library.h"

#include <cstdint>
#include <cstdio>

struct ActionSettingsRecord;

// Setup modes: 0 whole setup, 1 keeping the page's layers, 2 raw keys of the channel editor's
// current channel, 3 3D text files. Each family of modes remembers its own name.
enum { ACTION_SETUP_ALL, ACTION_SETUP_KEEP_LAYERS, ACTION_SETUP_RAW_KEYS, ACTION_SETUP_TEXT };
extern char ActionSetupName[LIBRARY_PATH_SIZE];
extern char ActionRawKeysName[LIBRARY_PATH_SIZE];
extern char ActionTextName[LIBRARY_PATH_SIZE];
extern LibraryFileRecord ActionLoadRecord, ActionSaveRecord, ActionRemoveRecord;
// The 3D text files' reader and writer (null until that module is in the program).
extern void (*ActionTextLoadFile)(const char* path);
extern void (*ActionTextSaveFile)(const char* path);

// The header's words, the Z-buffer names and the old binary header's magic and version.
constexpr const char* ACTION_MODULE_WORD = "Action";
constexpr const char* ACTION_PROGRAM_WORD = "zinth";
constexpr const char* ACTION_VERSION_WORD = "4.4.1I";
constexpr uint16_t ACTION_OLD_MAGIC = 0xFBF1;
constexpr float ACTION_OLD_VERSION = 3.5f;
constexpr int ACTION_OLD_HEADER_SIZE = 124;

// The header of the page's current settings, and its reader into a settings record. The reader
// answers 1 only for a header read whole up to "End" with every value a number within its
// control's range (out-of-range values are brought within it); the frame format it found goes
// to width, height and aspect (-1 each when absent).
void ActionSetupWriteHeader(FILE* file);
int ActionSetupReadHeader(FILE* file, ActionSettingsRecord* settings, int* width, int* height,
                          float* aspect);

// name: a bare name or a full path. confirm: ask before overwriting.
void ActionSaveAll(const char* name, int confirm);
// silent: no message, false instead of the errors of a missing or foreign file, mode 0.
int ActionLoadAll(const char* name, int silent);
int ActionLoadAllOld(const char* name, int raising);
void ActionSetupRefresh();
// The library handlers and the action of the three items (sets the records by mode first).
void ActionLoadHandler(const char* name);
void ActionSaveHandler(const char* name);
void ActionRemoveHandler(const char* name);
void ActionLibraryOpen();
