// The clip-management page: the list of the current clip library or of the archive, whose rows
// select, rename (with Alt), expand and collapse their entries; the desktop's undo, the auto-save
// delay, finding a clip by name and closing the archive. Saving, loading, removing, the library
// and device choices are the page's operations (clipmgtactions.h).
#pragma once

#include "menu/menu.h"

class ArchiveEntry;
class CatalogEntry;
struct ClipMgtContext;

constexpr int CLIPMGT_LIST_ROWS = 11;

// The page's rows and those of its operations (clipmgtactions.h), in one table.
extern MenuFunctionRecord* ClipMgtMenuFunctions;

// The text of list row n as the page shows it (empty past the end); for tests and the log.
const char* clipMgtListRowText(int row);
// The first line shown.
extern int ClipMgtListFirst;
// 1 while the list shows the file archive rather than the current library.
extern int ClipMgtShowArchive;
// The context the page shows and works on (the current library or the archive), its catalogue
// (opened on demand; null for a file archive not formatted yet) and the entry a list row shows.
ClipMgtContext& clipMgtShownContext();
CatalogEntry* clipMgtShownCatalog();
ArchiveEntry* clipMgtRowEntry(int row);
