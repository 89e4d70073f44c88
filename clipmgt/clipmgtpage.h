// The clip-management page: the current clip library with its list of entries (rows that select,
// scroll, expand and collapse), saving the front clip, its reel or the desktop into the library,
// loading the selected entries onto a reel, removing or keeping the selection, choosing or making
// a library, a file archive named, formatted and closed, the desktop's undo, the auto-save delay
// and finding a clip by name.
#pragma once

#include "menu/menu.h"

constexpr int CLIPMGT_LIST_ROWS = 11;

extern MenuFunctionRecord ClipMgtMenuFunctions[];

// The text of list row n as the page shows it (empty past the end); for tests and the log.
const char* clipMgtListRowText(int row);
// The first line shown.
extern int ClipMgtListFirst;
// 1 while the list shows the file archive rather than the current library.
extern int ClipMgtShowArchive;
