// The clip-management page: the current clip library with its list of entries (clipmgtlist.h),
// saving the front clip, its reel or the desktop into the library, loading the selected entries
// onto a reel, removing or keeping the selection, choosing or making a library, a file archive
// named, formatted and closed, the desktop's undo, the auto-save delay and finding a clip by name.
#pragma once

#include "menu/menu.h"

class CatalogEntry;

extern MenuFunctionRecord ClipMgtMenuFunctions[];

// The catalogue the page shows (the current library or the file archive), opened on demand;
// null when a file archive is not formatted yet.
CatalogEntry* clipMgtShownCatalog();
// 1 while the list shows the file archive rather than the current library.
extern int ClipMgtShowArchive;
