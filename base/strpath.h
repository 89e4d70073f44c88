// String and file-name helpers of the font list, the text generator's file readers and the menu
// editor: joining, suffixes, directories and base names. Every function that returns a string
// returns a new malloc'ed one that the caller frees; none keeps state.
#pragma once

// All the strings joined; the list ends with none. None when the first is none.
char* StrCat(const char* first, ...);
// The path without its suffix and the "." before it; unchanged when the last "." is missing,
// lies in a directory name, ends in a "/" or starts the name or the path.
char* StrStripSuffix(const char* path);
// The path with "." and the suffix added, unless its suffix already equals it.
char* StrAddSuffix(const char* path, const char* suffix);
// The last separator of the path; none when there is none, it is the last character or it lies
// before the last "/".
const char* StrFindSuffix(const char* path, char separator);
// The text after the later of the last "." and the last "@"; empty when there is neither.
char* StrGetSuffix(const char* path);
// Everything before the last "/"; empty without one.
char* StrGetDir(const char* path);
// The text after the last "/"; the whole path without one.
char* StrStripDir(const char* path);
// directory + "/" + name, the "/" left out when the directory is empty or ends with one.
char* StrAddDir(const char* directory, const char* name);
// The last component cut before the later of its last "." and "@" (empty when that is its first
// character; the whole component without either).
char* StrBaseName(const char* path);
// In place: drops the first n characters.
void StrDownShift(char* string, int n);
// In place: moves the string n places to the right; the buffer must have room for n more.
void StrUpShift(char* string, int n);
// 1 when every character from first through last is a decimal digit.
int StrIsInteger(const char* first, const char* last);
