// The batch page's start-up, shutdown and configuration line, and its batch files: the graph
// saved and loaded as scene files in the batch library.
#pragma once

#include <string>

// The library of batch files (configuration line "Batch <directory>, <extension>").
extern char BatchDirectory[1024];
extern char BatchExtension[32];

// The batch-file directory made when it is not there yet (a fresh installation has none).
void BatchMakeDirectory();

// The configuration slot the page shares with the processing page: "Batch" lines are the
// page's, every other line goes on to the processing page's handler.
int BatchConfig(const char* line);
// Start-up: the node kinds registered with the scene files and the default names restarted.
void BatchInit();
// Leaving the page: the work frames released. Shutdown: the graph disposed.
void BatchLeave();
void BatchUnInit();

// Asked before a batch file is overwritten; non-zero to go on (the page asks the operator).
extern int (*BatchConfirmOverwrite)(const char* name);
// The graph into the library file of the name: 1 written, 0 declined or failed (nothing
// changed then).
int BatchSaveFile(const char* name);
// The page's graph replaced by the file's: 1 read, 0 when the file cannot be read (the graph is
// then left as it was, and why says what was wrong). The name is bare, or the whole path of a
// file of the batch folder as the page's list gives it.
int BatchLoadFile(const char* name, std::string* why = nullptr);
