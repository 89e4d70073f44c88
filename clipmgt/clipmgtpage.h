// The clip-management page: the list of the current clip library or of the archive
// (clipmgtlist.h), the desktop's undo, the auto-save delay, finding a clip by name and closing
// the archive. Saving, loading, removing, renaming, the library and device choices are the
// page's operations (clipmgtactions.h).
#pragma once

#include "menu/menu.h"

class CatalogEntry;
struct ClipMgtContext;

// The page's rows and those of its operations (clipmgtactions.h), in one table.
extern MenuFunctionRecord* ClipMgtMenuFunctions;

// 1 while the list shows the file archive rather than the current library.
extern int ClipMgtShowArchive;
// The context the page shows and works on (the current library or the archive), its catalogue
// (opened on demand; null for a file archive not formatted yet).
ClipMgtContext& clipMgtShownContext();
CatalogEntry* clipMgtShownCatalog();
