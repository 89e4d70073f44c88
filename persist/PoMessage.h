// The persistent-object store's four message channels. The store reports through these, not
// through the program's numbered errors; each channel has a replaceable handler. poFatal ends
// the process with status 255 after its handler.
#pragma once

using PoMessageHandler = int (*)(const char*);

int poMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int poWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
int poError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] int poFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

PoMessageHandler poSetMessageHandler(PoMessageHandler h);
PoMessageHandler poSetWarningHandler(PoMessageHandler h);
PoMessageHandler poSetErrorHandler(PoMessageHandler h);
PoMessageHandler poSetFatalHandler(PoMessageHandler h);
