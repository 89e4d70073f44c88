// The clip-management message lines: the page's message buffer (shown as message 762) and its
// auxiliary line for device progress, the error every clip-management failure raises (710,
// whose text is the formatted message), and debug output under -d.
#pragma once

constexpr int CLIPMGT_MSG_SIZE = 2048;
constexpr int CLIPMGT_ERROR = 710;
constexpr int CLIPMGT_MESSAGE = 762;

extern char ClipMgtMsgArea[CLIPMGT_MSG_SIZE];
extern char ClipMgtAuxMsgArea[CLIPMGT_MSG_SIZE];

// Shows the formatted text at once as message 762, then empties the buffer (a null format only
// empties it).
void displayMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void displayForcedMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into the auxiliary line (null: empties it) and redraws the items bound to it.
void displayAuxMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into the message buffer and answers it; a null format answers the last text.
const char* formatMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into the message buffer and raises error 710 with it; never returns.
[[noreturn]] void jumpError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void jumpErrorFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Only with -d: to standard output, flushed.
void debugMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Empties both lines (the menu engine calls it before every pick).
void clipMgtClearMsgArea();
