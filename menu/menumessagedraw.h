// Drawing of the message area for the message module (MessageHooks.draw).
#pragma once

#include "base/message.h"

void MenuMessageDraw(const MessageArea& area, const char* text, int fullState);
// A page's drawing leaves the message line empty (MenuDisplay says so before it draws).
void MenuMessageLineEmptied();
// The page drawn again for the X server, which lost what the window showed (an expose: another
// window over it, or a child window over the video area closed): the page as MenuDisplay draws
// it, with the words the message line showed before.
void MenuDisplayExposed();
// A refusal that ends the program: a band across the screen with the text, what to do about it,
// and how to end, each wrapped to the screen's width. Drawn whatever of the page is drawn yet
// (a failure before the first page has no message area).
void MenuFatalDraw(const char* text, const char* advice);
// The line of the last refusal drawn that the point (the program's coordinates) lies on, or null.
const char* MenuFatalLineAt(int x, int y);
