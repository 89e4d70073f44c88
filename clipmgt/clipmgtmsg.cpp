// The clip-management message lines and error 710.
#include "clipmgt/clipmgtmsg.h"

#include <cstdarg>
#include <cstdio>

#include "base/error.h"
#include "base/message.h"
#include "base/settings.h"
#include "menu/menu.h"

// Formats messages into two fixed buffers: one for shown messages and error texts, the other for
// the auxiliary line the menu draws from directly. Each new text overwrites the last, so one left
// by formatMsg must be fetched before another call formats or clears.
char ClipMgtMsgArea[CLIPMGT_MSG_SIZE] = "";
char ClipMgtAuxMsgArea[CLIPMGT_MSG_SIZE] = "";

namespace {

// Texts that do not fit are cut to fit.
void Format(char* buffer, const char* format, va_list args) {
    std::vsnprintf(buffer, CLIPMGT_MSG_SIZE, format, args);
}

void Show(const char* format, va_list args) {
    if (format) {
        Format(ClipMgtMsgArea, format, args);
        MessageDisplay(CLIPMGT_MESSAGE, ClipMgtMsgArea);
    }
    // Emptied even after showing, so formatMsg(nullptr) answers an empty string after a
    // displayMsg.
    ClipMgtMsgArea[0] = '\0';
}

} // namespace

void displayMsg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Show(format, args);
    va_end(args);
}

void displayForcedMsg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Show(format, args);
    va_end(args);
}

void displayAuxMsg(const char* format, ...) {
    if (format) {
        va_list args;
        va_start(args, format);
        Format(ClipMgtAuxMsgArea, format, args);
        va_end(args);
    } else {
        ClipMgtAuxMsgArea[0] = '\0';
    }
    // The buffer's address tells the menu which items to redraw; a null format comes here too, so
    // the old text leaves the screen.
    MenuUpdate(ClipMgtAuxMsgArea, 1);
}

// Answers the shared buffer itself. Copy the text before passing it to displayMsg or jumpError,
// which would otherwise read and write the same memory.
const char* formatMsg(const char* format, ...) {
    if (format) {
        va_list args;
        va_start(args, format);
        Format(ClipMgtMsgArea, format, args);
        va_end(args);
    }
    return ClipMgtMsgArea;
}

void jumpError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Format(ClipMgtMsgArea, format, args);
    // Must precede Error, which does not return.
    va_end(args);
    Error(CLIPMGT_ERROR, ClipMgtMsgArea);
}

void jumpErrorFatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Format(ClipMgtMsgArea, format, args);
    va_end(args);
    ErrorFatal(CLIPMGT_ERROR, ClipMgtMsgArea);
}

void debugMsg(const char* format, ...) {
    if (!Debug) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void clipMgtClearMsgArea() {
    ClipMgtAuxMsgArea[0] = '\0';
    MenuUpdate(ClipMgtAuxMsgArea, 1);
    ClipMgtMsgArea[0] = '\0';
}
