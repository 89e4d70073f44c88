// Drawing of the message area for the message module (MessageHooks.draw).
#pragma once

#include "base/message.h"

void MenuMessageDraw(const MessageArea& area, const char* text, int fullState);
// The text the message line keeps for the page being drawn (MessageKeptOn: told on it, or in the
// press that opened it), drawn into the page (the back buffer, at the area its "Message" item
// placed), which the page's drawing then shows whole. Nothing when the line is empty: an empty
// line has no box.
void MenuMessageDrawInPage();
// A refusal that ends the program: a band across the screen with the text, what to do about it,
// and how to end, each wrapped to the screen's width. Drawn whatever of the page is drawn yet
// (a failure before the first page has no message area).
void MenuFatalDraw(const char* text, const char* advice);
// The line of the last refusal drawn that the point (the program's coordinates) lies on, or null.
const char* MenuFatalLineAt(int x, int y);
