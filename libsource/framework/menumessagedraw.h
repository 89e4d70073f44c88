// Drawing of the message area for the message module (MessageHooks.draw).
#pragma once

#include "libsource/framework/message.h"

void MenuMessageDraw(const MessageArea& area, const char* text, int fullState);
