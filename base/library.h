// The setup-file library: the record behind a page's Load, Save and Remove items, the path
// builder every module names its files with, overwrite and remove confirmations, copying and
// removing files, and giving created files to the real user. The ".p" proxy pictures stored
// beside setup files are files/libraryproxy.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr int LIBRARY_PATH_SIZE = 1024; // every destination of LibraryMakePath holds this many

// The first four fields are the text-field descriptor that keyboard text entry edits.
struct LibraryFileRecord {
    char* fileName;                    // the page's file-name buffer (LIBRARY_PATH_SIZE bytes)
    int16_t size;                      // its capacity
    int16_t flags;                     // 0
    void (*handler)(const char* name); // the page's load, save or remove operation
    const char* directory;             // setup directory; a leading "~" is the installation
    const char* extension;             // file extension, without the dot
};

// The parts of the last path built (overwritten by the next call).
extern char Library_Host[1024];
extern char Library_Dir[1025];
extern char Library_File[1025];
extern char Library_Extn[21];
extern char Library_Temp[LIBRARY_PATH_SIZE]; // a refused name, offered again for editing

extern LibraryFileRecord* Library;      // the record of the item pressed last
extern const mode_t LibraryPermissions; // 0660: the mode of every file the library creates
extern const char ProxyFileExtension[]; // ".p"
extern int LibraryOverwriteConfirmAborted;

// What the library needs of the layers above it; start-up fills these in. Without the
// confirmation hooks nobody can confirm: an overwrite or removal of an existing file is refused.
struct LibraryHookTable {
    int (*altHeld)();     // bit 4 of KeyboardCheckStatus: skip the confirmations
    int (*confirm)();     // MenuCheckConfirm: 1 when the operator confirmed
    int (*confirmOnly)(); // MenuCheckConfirmOnly
    int (*scanFiles)(const char* directory, const char* extension); // LibraryScanFiles; count
    // Library proxies: the partition's frame size, and the resize of a frame into the shared
    // proxy buffer at the library proxy size and depth (returns the proxy pixels).
    void (*frameSize)(int* width, int* height);
    const void* (*resizeToProxy)(const void* frame, int width, int height, int depthCode);
    // Enlarges the framestore's proxy buffer to at least this many bytes.
    void (*reserveProxyBuffer)(size_t bytes);
    // The partition's proxy width, height and depth code, and the screen's pixel aspect.
    void (*partitionProxy)(int* width, int* height, int* depthCode, float* aspect);
};
extern LibraryHookTable LibraryHooks;

// What the Load, Save and Remove items' action (LibraryFileInit, which takes the pressed
// function's record) does: the record becomes current and its directory is scanned; returns
// the number of files found.
int LibraryFileSelect(LibraryFileRecord* record);

// Builds directory/name.extension into destination (LIBRARY_PATH_SIZE bytes) and returns it.
// A name with a directory keeps it; "host:" is kept in front; an extension already there is
// not doubled; another extension gets ".extension" added. Errors 370 to 374 for parts too long.
char* LibraryMakePath(const char* directory, const char* extension, const char* name,
                      char* destination);

int CheckFileExists(const char* path); // 1 readable, 0 missing; else an OS error
// True when path names a file right in the filesystem's root ("/name", "//name"): where a page
// whose folder is not set, or a name typed with a slash too many, would put a setup. No save
// goes there (error 367 here, EACCES from the writers).
bool LibraryPathInRoot(const char* path);
// Before a page writes path, built from its setup folder: a page whose folder is not set saves
// nothing (error 367: its names would land in the filesystem's root); the path's folder is
// made when it is missing (an operating-system error when it cannot be).
void LibraryPrepareSave(const char* directory, const char* path);
// Whether a name typed (or a file picked in the page's list, by its whole path) for a setup to
// be saved under names a file right in the page's folder: false for one with "..", with a folder
// of its own or another folder's path. LibraryCheckSaveName raises error 369 for such a name, so
// that nothing is written outside the folder nor a folder made for it.
bool LibraryNameInFolder(const char* directory, const char* extension, const char* name);
void LibraryCheckSaveName(const char* directory, const char* extension, const char* name);
int LibraryCheckOverwrite(const char* path); // 1 go on writing, 0 refused
void LibraryCheckRemove(const char* path);   // returns when removal may go on; error 10 refused
int LibraryCopyFile(const char* source, const char* destination); // 0 or the system error code
void LibraryRemoveFile(const char* name);
void LibraryRemoveAll(const char* name); // also the name's proxy picture
// Gives the file to the real user and group (only when running privileged) and sets mode 0660.
void LibrarySetPermissions(const char* path);
int LibrarySetPermissionsQuiet(const char* path); // 1 when a step failed
