// Process-shared robust mutexes.
#include "platform/shared_mutex.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

[[noreturn]] void Fail(const char* what, int rc) {
    std::fprintf(stderr, "Shared lock: %s failed: %s\n", what, std::strerror(rc));
    std::abort();
}

} // namespace

void SharedMutex::Init() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    int rc = pthread_mutex_init(&m_, &a);
    pthread_mutexattr_destroy(&a);
    if (rc != 0) Fail("init", rc);
}

void SharedMutex::Destroy() {
    pthread_mutex_destroy(&m_);
}

bool SharedMutex::Lock() {
    int rc = pthread_mutex_lock(&m_);
    if (rc == 0) return false;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&m_);
        return true;
    }
    Fail("lock", rc);
}

int SharedMutex::TryLock(bool* ownerDied) {
    int rc = pthread_mutex_trylock(&m_);
    if (ownerDied) *ownerDied = rc == EOWNERDEAD;
    if (rc == 0) return 1;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&m_);
        return 1;
    }
    if (rc == EBUSY) return 0;
    Fail("trylock", rc);
}

void SharedMutex::Unlock() {
    int rc = pthread_mutex_unlock(&m_);
    if (rc != 0) Fail("unlock", rc);
}

} // namespace platform
