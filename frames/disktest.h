// The framestore disk test: runs of frame or proxy slots of the current partition read or
// written in a sequential, random or butterfly order for a number of passes, with the rate
// reached. A write test writes only slots it has allocated for itself and frees them after.
#pragma once

#include <cstdint>

enum DiskTestOrder { DISK_TEST_SEQUENTIAL = 0, DISK_TEST_RANDOM = 1, DISK_TEST_BUTTERFLY = 2 };

// The first slot of pass p of P passes of n slots on a partition of total slots (random: r is
// the generator's draw).
int DiskTestFirstSlot(int order, int p, int passes, int n, int total, long r);

struct DiskTestResult {
    int passes = 0;       // passes done
    int slots = 0;        // slots per transfer actually used
    int failures = 0;     // failed transfers
    double seconds = 0;   // elapsed
    double megabytes = 0; // moved
    double slotsPerSecond() const { return seconds > 0 ? passes * double(slots) / seconds : 0; }
    double megabytesPerSecond() const { return seconds > 0 ? megabytes / seconds : 0; }
};

// Runs the test on the current partition with FrameA as its buffer; stop() is polled after each
// pass (a pen press). proxy on a partition without proxy slots runs on frames.
DiskTestResult DiskTestRun(int passes, int slots, int order, int write, int proxy, bool (*stop)());

// The settings of the diagnostics page's items.
struct DiskTestNumeric {
    int value;
    int32_t lower, upper; // an integer item's range is integers, as the numeric editor reads it
    float step;
};
extern DiskTestNumeric TestDisksPasses, TestDisksFrames, TestDisksMode, TestDisksReadWrite,
    TestDisksFrameProxy;
// "TestDisks": the button that runs it with the settings above.
void TestDisks();
