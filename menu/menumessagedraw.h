// Drawing of the message area for the message module (MessageHooks.draw).
#pragma once

#include "base/message.h"

void MenuMessageDraw(const MessageArea& area, const char* text, int fullState);
