// The file browser of the library page: the files of a page's setup directory that carry its
// extension, shown as pictures (their proxies) or as a list of names with the sub-directories,
// paged; picking one hands its path to the page's handler. The scan is also a plain iterator
// over the files of a directory for other modules.
#pragma once

#include <cstdint>
#include <string>

struct MenuFunctionRecord;

constexpr int LIBRARY_MAX_FILES = 1000;

struct LibraryFileEntry {
    char name[1024]; // a directory's name ends in "/"
    int32_t directory;
    int32_t reserved;
    int16_t duration;
    uint8_t timeCode[4]; // hours, minutes, seconds, frames
    int32_t created;     // seconds
    char reserved2[20];
};

extern LibraryFileEntry FileNames[LIBRARY_MAX_FILES];
extern int16_t LibraryTotalFiles;       // entries, directories included
extern int16_t LibraryTotalDirectories; // the directories, first after sorting
extern int LibraryCurrentFile, LibraryCurrentDirectory;
extern char CurrentDirectory[1024], PreviousDirectory[1024];
extern char LibraryFilter[1024];
extern int32_t LibraryFilterActive;
extern int16_t LibraryPageNumber;  // 0 = first page
extern int16_t MaxDisplayedFiles;  // entries per page, learned while drawing; -1 not yet known
extern int16_t LibraryFileNumber;  // entry the last drawn or picked slot refers to
extern int32_t LibraryDisplayMode; // 0 Browse (pictures of files), 1 Titles (names)
extern int LibraryActive;          // 1 once a browser item was drawn

extern MenuFunctionRecord LibraryMenuFunctions[];

// Scans directory (a leading "~" is the installation directory) for files with the extension,
// with the filter text when the filter is on; the working directory becomes the scanned one.
// Returns the number of files (directories not counted). An unreadable directory is an
// operating-system error.
int LibraryScanFiles(const char* directory, const char* extension);
int ScanDir(const char* path, const char* extension, const char* filter);
int CompareFileNames(const LibraryFileEntry* a, const LibraryFileEntry* b);

void LibraryRewind();
const LibraryFileEntry* LibraryFirstFile();
const LibraryFileEntry* LibraryNextFile();
const LibraryFileEntry* LibraryNextEntry();
const LibraryFileEntry* LibraryFirstDirectory();
const LibraryFileEntry* LibraryNextDirectory();

void LibraryFilterActivate();
void LibraryFilterEdit(const char* text);
void LibraryPage(int step); // 0 first page, 1 last, 2 previous, 3 next
void InitBrowseTitle();

// A typed name as a path: absolute as typed, "~" the installation directory, else from the
// folder the pressed record shows.
std::string LibraryResolve(const char* typed);
// The pressed record's directory becomes the folder (made absolute), rescanned and shown; a
// folder holding no file of the record's extension says so on the message line. A folder that
// cannot be entered is an operating-system error.
void LibraryEnterFolder(const char* path);
// A typed name that is a folder (with or without a trailing "/") is opened as the record's
// directory and the entry goes on with an empty name; false for anything else.
bool LibraryOpenTypedFolder(const char* typed);
