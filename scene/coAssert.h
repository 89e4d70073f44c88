// The scene library's internal assertion: a broken calling contract (a depth or format no
// caller may pass) stops the program with the condition and the module named.
#pragma once

[[noreturn]] void coAssertFail(const char* condition, const char* module, int line);

#define CO_ASSERT(cond, module) ((cond) ? (void)0 : coAssertFail(#cond, module, __LINE__))
