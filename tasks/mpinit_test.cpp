// Processor roles and real-time mode: the role table, the order of the requests, and refusals
// that are noted once and never stop the program.
#include "tasks/mp.h"

#include "tasks/mpfork.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Expected results of the four role getters, in the order the cases list them: {3, 1, 2, 0} means
// audio on 3, disk reads on 1, real time on 2 and the clock on 0.
struct Roles {
    int audio, diskRead, realTime, clock;
};

// The processor count is the smaller of machine and request, and a request of 0 sets no limit: 8
// requested of 4 gives 4. MpInit asks for priority 39 on two or three processors and 30 from four
// up, with the memory lock after it. On one processor it asks for the lock alone.
TEST(MpInit, RolesAndRequestsFollowTheProcessorsInUse) {
    struct Case {
        int machine, requested, inUse;
        Roles roles;
        Calls calls; // MpInit's own, then the pool's priority on every pool thread
    } cases[] = {
        {1, 0, 1, {0, 0, 0, 0}, {"lock"}},
        {8, 1, 1, {0, 0, 0, 0}, {"lock"}},
        {2, 0, 2, {0, 0, 1, 0}, {"priority 39", "lock", "priority 39", "priority 39"}},
        {4, 2, 2, {0, 0, 1, 0}, {"priority 39", "lock", "priority 39", "priority 39"}},
        {3,
         0,
         3,
         {3, 1, 2, 0},
         {"priority 39", "lock", "priority 39", "priority 39", "priority 39"}},
        {4,
         8,
         4,
         {3, 1, 2, 0},
         {"priority 30", "lock", "priority 39", "priority 39", "priority 39", "priority 39"}},
    };
    // MpInit asserts that the arena pointer is not null, so the address of some object has to be
    // passed.
    static int arena;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << " requested of " << c.machine);
        FakeRealtime::Install();
        MpSetSystemProcessors(c.machine);
        MpInit(&arena, c.requested, nullptr, nullptr, 0);
        EXPECT_EQ(MpProcessors(), c.inUse);
        EXPECT_EQ(MpForkNumProcs(), c.inUse);
        EXPECT_EQ(MpAudioProcessor(), c.roles.audio);
        EXPECT_EQ(MpDiskReadProcessor(), c.roles.diskRead);
        EXPECT_EQ(MpRealTimeProcessor(), c.roles.realTime);
        EXPECT_EQ(MpClockProcessor(), c.roles.clock);
        EXPECT_EQ(FakeRealtime::Take(), c.calls);
        MpUnInit();
        // MpUnInit itself asks for "bind -1" and "priority 39" when two or more processors were in
        // use; these are dropped here so that they don't count towards the next case.
        FakeRealtime::Take();
    }
    // The count is global and outlives the test; 0 makes the next MpInit use RtProcessorCount
    // again.
    MpSetSystemProcessors(0);
}

TEST(MpInit, RealTimeModeIsEnteredAndLeftOnce) {
    {
        MpSession session(4);
        FakeRealtime::Take();
        MpUnRestrict(); // without MpRestrict: nothing
        EXPECT_EQ(FakeRealtime::Take(), Calls{});
        MpRestrict();
        // The flag is already 1, so this call returns early and the list below holds one pair of
        // requests.
        MpRestrict();
        EXPECT_EQ(MpIsRestricted(), 1);
        EXPECT_EQ(FakeRealtime::Take(), (Calls{"bind 2", "priority 30"}));
        MpUnRestrict();
        MpUnRestrict();
        EXPECT_EQ(MpIsRestricted(), 0);
        EXPECT_EQ(FakeRealtime::Take(), (Calls{"bind -1", "priority 39"}));
        MpRunOn(MpDiskReadProcessor());
        MpRunAnywhere();
        EXPECT_EQ(FakeRealtime::Take(), (Calls{"bind 1", "bind -1"}));
    }
    {
        // With one processor both calls return before touching the flag, so the mode is never
        // entered.
        MpSession session(1);
        FakeRealtime::Take();
        MpRestrict();
        MpUnRestrict();
        EXPECT_EQ(MpIsRestricted(), 0);
        EXPECT_EQ(FakeRealtime::Take(), Calls{});
    }
}

// MpSetNoteFunction takes a plain function pointer, which can't carry captured state, so the lines
// are collected in a global.
std::vector<std::string> notes;
void KeepNote(const char* line) {
    notes.push_back(line);
}

TEST(MpInit, RefusedRequestsAreNotedOnceAndTheProgramGoesOn) {
    notes.clear();
    MpSetNoteFunction(KeepNote);
    {
        MpSession session(4, EPERM);
        MpRestrict();
        // MpRestrict sets the flag before it makes its requests, so a refusal doesn't keep the
        // mode from being entered.
        EXPECT_EQ(MpIsRestricted(), 1);
        MpUnRestrict();
        MpRestrict();
        MpUnRestrict();
        // The pool works at ordinary priority.
        std::atomic<int> ran{0};
        mpForkAll([&] { ran++; });
        EXPECT_EQ(ran.load(), 4);
    }
    MpSetNoteFunction(nullptr);
    const std::string why = strerror(EPERM);
    // The order is that of the first refusals: MpInit asks for priority, then the lock, and
    // binding is first asked for in MpRestrict. The second MpRestrict adds no line, because its
    // two kinds are already marked as noted.
    EXPECT_EQ(notes,
              (std::vector<std::string>{
                  "REALTIME   : real-time priority refused (" + why + "), going on without it\n",
                  "REALTIME   : memory lock refused (" + why + "), going on without it\n",
                  "REALTIME   : processor binding refused (" + why + "), going on without it\n",
              }));
}

} // namespace
