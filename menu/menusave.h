// The menu-file writer: the whole menu set (variables, fonts, colours, button looks, grids,
// cursors and pages) written back in the menu definition language so that it reads into the
// same tables; and the removal of a saved set with its include files.
#pragma once

// Handler of the "MenuSave" item: writes the set under name in the menu directory. Include
// files get the main file's base name followed by "." and the include's name.
void MenuSave(const char* name);
// Handler of the "MenuRemove" item: removes the set's main file and proxy (after confirmation)
// and every include file of the same base name. An empty base name is refused, and so is the
// set this start read or the one a start reads by default (error 116): the next start needs it.
void MenuRemove(const char* name);
// Handler of the "MenuLoad" item: another set takes a restart, so it does nothing.
void MenuLoad(const char* name);
