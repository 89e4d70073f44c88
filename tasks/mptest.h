// Test helpers for the task layer: start it without touching the machine's scheduling.
#pragma once

#include "tasks/mp.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Records the real-time requests instead of making them; refuse makes every one fail.
struct FakeRealtime {
    static inline std::mutex lock;
    static inline std::vector<std::string> calls;
    static inline int refuse = 0;

    static int Record(std::string what) {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(std::move(what));
        return refuse;
    }
    static int Bind(int p) { return Record("bind " + std::to_string(p)); }
    static int Priority(int n) { return Record("priority " + std::to_string(n)); }
    static int LockMemory() { return Record("lock"); }
    static inline const MpRealtimeOps ops{Bind, Priority, LockMemory};

    static void Install(int refuseWith = 0) {
        refuse = refuseWith;
        calls.clear();
        MpSetRealtimeOps(&ops);
    }
    static std::vector<std::string> Take() {
        std::lock_guard<std::mutex> g(lock);
        return std::exchange(calls, {});
    }
};

// Starts the task layer with n processors (0: all) for the life of the object.
struct MpSession {
    explicit MpSession(int processors, int refuse = 0) {
        FakeRealtime::Install(refuse);
        static int arena;
        MpSetSystemProcessors(processors);
        MpInit(&arena, processors, nullptr, nullptr, 0);
    }
    ~MpSession() { MpUnInit(); }
    MpSession(const MpSession&) = delete;
    MpSession& operator=(const MpSession&) = delete;
};
