// The storage library's error registry. Every layer of the library reports a failure by
// recording one numbered code (with the system error number that caused it) and printing it
// with its source position; callers test their call's result, then read the code and its text
// to build their own message. The code is kept per thread, so a failure in one worker never
// shows up as another thread's error.
#pragma once

namespace libio {

constexpr int IO_MAX_ERROR = 28;

// Codes of the registry (texts in IoStrError).
enum IoErrorCode {
    IO_ERR_DEVICE_NAME = 1,
    IO_ERR_ARRAY_CONNECTION = 2,
    IO_ERR_LV_CONNECTION = 3,
    IO_ERR_RAW_CONNECTION = 4,
    IO_ERR_RAW_MAGIC = 5,
    IO_ERR_EFS_CONNECTION = 6,
    IO_ERR_XFS_CONNECTION = 7,
    IO_ERR_ARENA_CONFIG = 8,
    IO_ERR_ARENA_CREATION = 9,
    IO_ERR_ARENA_HEAD = 10,
    IO_ERR_TOO_MANY_PROCESSES = 11,
    IO_ERR_BLOCK_READ = 12,
    IO_ERR_BLOCK_WRITE = 13,
    IO_ERR_LOCKER = 14,
    IO_ERR_MASTER_RUNNING = 15,
    IO_ERR_REALLOC_HEADER = 16,
    IO_ERR_HEADER_MAGIC = 17,
    IO_ERR_PARTITION_INDEX = 18,
    IO_ERR_CREATE_HEADER = 19,
    IO_ERR_CREATE_PARTITION = 20,
    IO_ERR_READ_HEADER = 21,
    IO_ERR_WRITE_HEADER = 22,
    IO_ERR_NOT_REGISTERED = 23,
    IO_ERR_REFMAP = 24,
    IO_ERR_DISK_HARD_ERROR = 25,
    IO_ERR_BUFFER_SIZE = 26,
    IO_ERR_PROXY_FORMAT = 27,
};

typedef void (*IoErrorHandlerFn)(int code, int errorClass, const char* text);

// Records code (1 to IO_MAX_ERROR - 1) and the system error number (0 for none) for the calling
// thread and prints "Error - text[: system text] at line N, in module" to standard error.
void IoSetError(int code, int systemError, const char* module, int line);
void IoClearError();
int IoGetError();
int IoGetSystemError();
const char* IoStrError(int code);
int IoErrorType(int code);

// The handler the function interface runs after a failed frame transfer (one per process).
void IoSetErrorHandler(IoErrorHandlerFn handler);
void IoErrorHandler();

// Checks a contract of the library; a violation prints the condition and stops the program.
[[noreturn]] void IoAssertFailed(const char* condition, const char* file, int line);

} // namespace libio

#define IO_SET_ERROR(code, systemError)                                                            \
    ::libio::IoSetError((code), (systemError), __FILE__, __LINE__)
#define IO_ASSERT(cond) ((cond) ? (void)0 : ::libio::IoAssertFailed(#cond, __FILE__, __LINE__))
