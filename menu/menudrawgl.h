// The few GL state changes the menu engine makes around its drawing (buffers, colour writes,
// the screen scissor, copies between the buffers). Each does nothing until graphics have started.
#pragma once

void MenuGLScreenMask();
void MenuGLDrawBack();
void MenuGLDrawFront();
void MenuGLDrawBoth();
void MenuGLAllChannels();
void MenuGLNoAlpha();
// Copies a rectangle of the back buffer to the front buffer.
void MenuGLCopyToFront(int x, int y, int width, int height);

// A label used as a printf format with the variable's value, when it takes exactly one argument
// of that kind; any other label comes back as it stands. buffer holds 200 characters.
const char* MenuFormatInt(char* buffer, const char* label, int v);
const char* MenuFormatDouble(char* buffer, const char* label, double v);
const char* MenuFormatText(char* buffer, const char* label, const char* v);
// The label an item shows now ("" when it has none).
struct MenuItemRecord;
const char* MenuCurrentLabel(const MenuItemRecord* item);
// The title an item was last drawn with, whole ("" before its first drawing).
const char* MenuShownTitle(const MenuItemRecord* item);
// What a press on the item names in the log between brackets: its label, formatted with its
// value where the item formats it, or the title it shows where its label is a format its own
// drawing fills. buffer holds 200 characters.
struct MenuFunctionRecord;
const char* MenuLoggedTitle(const MenuItemRecord* item, const MenuFunctionRecord* f, char* buffer);
// A number of the page's own in an item's title: the label as the format ("of %d"), or the bare
// number when the label takes no single integer. buffer holds 200 characters.
const char* MenuFormatNumber(char* buffer, const char* label, int v);
void MenuDrawItemNumber(const MenuItemRecord* item, int v);
