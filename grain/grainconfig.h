// The grain pages' configuration lines ("DeGrain <directory> <extension>", "ReGrain ...") and
// their setup files through the file library: Load, Save and Remove on each page.
#pragma once

#include "base/library.h"

extern char DeGrainDirectory[LIBRARY_PATH_SIZE], DeGrainExtension[32];
extern char ReGrainDirectory[LIBRARY_PATH_SIZE], ReGrainExtension[32];
extern LibraryFileRecord DeGrainLoadRecord, DeGrainSaveRecord, DeGrainRemoveRecord;
extern LibraryFileRecord ReGrainLoadRecord, ReGrainSaveRecord, ReGrainRemoveRecord;

// The configuration handlers: 1 when the line was theirs. A directory or extension longer than
// its buffer is fatal error 289 (the configuration reader names the file and line).
int DeGrainConfig(const char* line);
int ReGrainConfig(const char* line);

// The grain-removal page's setups: the node's values read from or written to a file of the
// setup directory (messages 783 and 784; a file that cannot be opened or read is an error naming
// it, the node unchanged when it is malformed).
void DeGrainLoadSetup(const char* name);
void DeGrainSaveSetup(const char* name);
// The grain-synthesis page's setups (the stock, gains, radii, f-stop and custom curves): a load
// is one step that Undo all takes back; a malformed file leaves the values as they were.
void ReGrainLoadSetup(const char* name);
void ReGrainSaveSetup(const char* name);
