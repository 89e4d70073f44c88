// The TDI library's messages and error stack: every message has a built-in text and a place
// (catalog, message number) in a message catalog, looked up only when translation is switched
// on; errors of the containers and tiled files go on a small stack that a report prints on
// standard error with a label per kind.
#pragma once

#include <cstdint>

// The library's catalogs and their stamps.
inline constexpr int TDI_CAT_TDI = 7;
inline constexpr int TDI_CAT_IMAGE3 = 33;
inline constexpr int TDI_CAT_NEWIMAGEIO = 167;
inline constexpr int32_t TDI_STAMP_TDI = 746124669;
inline constexpr int32_t TDI_STAMP_IMAGE3 = 746124804;
inline constexpr int32_t TDI_STAMP_NEWIMAGEIO = 746124799;

struct TDICatalog {
    int32_t count = 0;
    int32_t stamp = 0;
    char* text = nullptr;
    const char** messages = nullptr;
};

void TDINlsInit();
int TDINlsInitEnvVariable();
void TDINlsSetPath(const char* path);
void TDINlsSetLang(const char* lang);
const char* TDINlsGetPath();
const char* TDINlsGetLang();
int TDINlsGetTranslateFlag();
void TDINlsSetTranslateFlag(int flag);
const char* TDINlsTranslateChk(int catalog, int message, int32_t stamp, const char* def);
const char* TDINlsTranslate(int catalog, int message, const char* def);
void TDINlsCloseAll();
// A catalog of the given name found through the NLS path and language, or null when none opens.
TDICatalog* TDIcatopen(const char* name);
// The same, from one file.
TDICatalog* TDIcatload(const char* path);
const char* TDIcatgets(const TDICatalog* cat, int set, int message, const char* def);
void TDIcatclose(TDICatalog* cat);

// Kinds of error-stack entries.
enum {
    TDI_ERR_KIND_NONE = 0,
    TDI_ERR_KIND_USER = 1,
    TDI_ERR_KIND_DEFAULT = 2,
    TDI_ERR_KIND_WARNING = 3,
    TDI_ERR_KIND_SYSTEM = 4,
    TDI_ERR_KIND_FATAL = 5,
    TDI_ERR_KIND_USAGE = 6,
    TDI_ERR_KIND_ASSERT = 7,
    TDI_ERR_KIND_INTERRUPT = 8,
};
inline constexpr int TDI_ERR_LOST = 0x10;

using TDIErrMessageHook = void (*)(const char* line);
using TDIErrBellHook = void (*)();
using TDIErrExitHook = void (*)(int status);

void TDIErrSetAll(int code, const char* file, int line, const char* message);
void TDIErrPushAll(int code, const char* file, int line, const char* message);
int TDIErrGet(int* kind, const char** file, int* line, const char** message);
int TDIErrPop();
void TDIErrReset();
void TDIErrSetLine(int n);
void TDIErrSetReport(TDIErrMessageHook message, TDIErrBellHook bell);
void TDIErrSetDebug(int flag);
int TDIErrReport(int status);
int TDIErrExit(int status);
void TDIErrSetExitHook(TDIErrExitHook hook);
int TDIErrGetNoSys();
