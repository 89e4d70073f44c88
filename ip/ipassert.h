// Contract checks of the image operators. A failed check is a programming error of the caller:
// it reports the condition as written, with the source file and line, and stops the program
// before a single pixel is written. Kept in every build type.
#pragma once

[[noreturn]] void IpAssertFail(const char* condition, const char* file, int line);

#define IP_ASSERT(cond) ((cond) ? (void)0 : IpAssertFail(#cond, __FILE__, __LINE__))

// The same with the condition's text given, where the text names values the caller knows.
#define IP_ASSERT_TEXT(cond, text) ((cond) ? (void)0 : IpAssertFail(text, __FILE__, __LINE__))
