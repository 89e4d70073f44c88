// Process-shared robust mutexes.
#include "platform/shared_mutex.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/futex.h>

namespace platform {
namespace {

[[noreturn]] void Fail(const char* what, int rc) {
    std::fprintf(stderr, "Shared lock: %s failed: %s\n", what, std::strerror(rc));
    std::abort();
}

// The kind word of a freshly built lock of ours, to compare shared bytes against.
int ReferenceKind() {
    static const int kind = [] {
        SharedMutex m;
        m.Init();
        pthread_mutex_t raw;
        std::memcpy(&raw, &m, sizeof raw);
        m.Destroy();
        return raw.__data.__kind;
    }();
    return kind;
}

} // namespace

SharedMutex::State SharedMutex::Inspect(pid_t* owner) const {
    // Glibc's layout of the mutex: the futex word (holder's thread id and two flags), the kind,
    // and the owner field that marks a lock no longer recoverable.
    const auto lockWord = __atomic_load_n(&m_.__data.__lock, __ATOMIC_ACQUIRE);
    const auto kind = __atomic_load_n(&m_.__data.__kind, __ATOMIC_RELAXED);
    const auto holder = __atomic_load_n(&m_.__data.__owner, __ATOMIC_RELAXED);
    if (owner) *owner = 0;
    if (kind != ReferenceKind() || holder == INT32_MAX) return State::Corrupt;
    const pid_t tid = pid_t(unsigned(lockWord) & FUTEX_TID_MASK);
    if (tid == 0) return (unsigned(lockWord) & FUTEX_OWNER_DIED) ? State::OwnerDied : State::Free;
    if (owner) *owner = tid;
    return State::Held;
}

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
