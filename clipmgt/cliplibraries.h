// The clip libraries of the current partition: the library table (Default plus every
// "*.library" file of the clip directory, at most 100), the library context, library names as
// the operator types them, the clip files other programs leave for a library and their
// absorption, and the deletion of every library when a partition is initialised.
#pragma once

#include "clipmgt/clipmgtcontext.h"

class MoClip;

constexpr int CLIPMGT_MAX_LIBRARIES = 100;

extern int ClipMgtLibraryCount;
extern int ClipMgtLibraryIndex; // the current library
extern ClipMgtContext ClipMgtLibraryContext;

// Reads the library table from the clip directory (ClipDirectory).
void clipMgtBuildLibraryTable();
// The display name and file path of a library of the table ("Default", "<dir>/.library").
const char* clipMgtLibraryName(int index);
const char* clipMgtLibraryPath(int index);
// Makes the library the current one: closes the context and absorbs its clip files.
void clipMgtSelectLibrary(int index);
// Adds a library typed by the operator and makes it current; error 710 when the name cleans to
// nothing, holds "/", names a library already there, or the table is full.
int clipMgtNewLibrary(const char* typed);
// Renames a library (not the default one); error 710 as above.
void clipMgtRenameLibrary(int index, const char* typed);
// Keeps letters, digits, blanks and the punctuation - _ + = : ; and strips outer blanks.
void clipMgtCleanName(char* name);

// Adds a clip entry of the clip to the current library and writes the library back: 0 when the
// library on disk holds it; otherwise 1 with the reason in the message buffer.
int clipMgtSaveClipToLibrary(MoClip* clip);
// Takes every clip file of the library into it. A clip file is deleted only once the library
// holding its clip is on disk, and a clip the library already took in from the same file (an
// absorption cut short before the deletion) is not added again. 0, or a clip-file code (the
// failing file and later ones stay; the message buffer names the file and what is wrong).
int absorbClipFiles(const char* libraryPath);
// Deletes the default library, every library and every clip file of the directory.
void clipMgtResetClipLibraries(const char* clipDirectory);
// Formats a newly created library file (the library context's onNewFile).
void clipMgtFormatLibrary(ClipMgtContext& context);
