// Setup files of the warp and morph page: one setup file in the channel library's token text
// holding every setting and the channel tree, six mesh files named after it, the "Morf"
// configuration keyword (setup directory and extension), and the rescale of a setup saved at
// another frame size.
#pragma once

#include "base/library.h"

#include <cstddef>

struct MorfRecord;

extern char MorfDirectory[1024];
extern char MorfExtension[36];

// Offers a configuration line to the page's keyword table.
int MorfConfig(const char* line);

// The mesh file of mesh `index` of the setup at `path` ("<path>.Mesh<index>") into `buffer`
// (1024 bytes); error 372 with the path when the name would not fit.
void MorfMeshFileName(const char* path, int index, char* buffer);

// Writes the setup file and its six mesh files under temporary names and renames them when all
// are written, so that a failed save never leaves old and new files mixed. 0 when a file could
// not be written (errno tells why; nothing under the final names changed), else 1.
int MorfSaveFiles(MorfRecord* record, const char* path);

// Reads the setup file and the six mesh files into scratch copies and takes them over only when
// all read: 0 on failure with the record, channels and meshes as they were, else 1. The page's
// clip selection `clipSelect` replaces the saved one; the frame count values follow "Frames".
int MorfLoadFiles(MorfRecord* record, const char* path, int clipSelect);
// Why the last load refused a setup whose value lay outside its range ("MapFrontSrc 9 is outside
// 0 to 5"); empty for any other failure.
extern char MorfSetupFault[128];

// Scales the translations, axes and mesh positions from the record's saved frame size to
// width x height; a saved size that is missing or not positive, or one within 0.0001 of the
// current size, changes nothing.
void MorfRescale(MorfRecord* record, int width, int height);

// The library's handlers (file path or name): load with message 683, save with message 684
// and the overwrite question (0 when it was refused), remove after Confirm (error 10 without).
void MorfLoad(const char* name);
int MorfSaveAction(const char* name);
void MorfRemoveAction(const char* name);

// The file library's records of the page's Load, Save and Remove items.
extern char MorfFileName[LIBRARY_PATH_SIZE];
extern LibraryFileRecord MorfLibraryLoad, MorfLibrarySave, MorfLibraryRemove;
