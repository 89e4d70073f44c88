// The two storage tunables the framestore and the memory budget read from the system: the
// largest single transfer of a block device, and the share of physical memory the program may
// keep resident. Linux has no kernel variables of those names; the device's queue limit and the
// memory limit of the program's control group stand in for them, with the old fallbacks when
// they cannot be read or make no sense (noted once on the console in debug mode).
#pragma once

#include <string>

namespace libio {

// The largest transfer when the device does not say: 1,024 memory pages.
constexpr unsigned long TUNABLE_DEFAULT_TRANSFER_PAGES = 1024;

// The largest single transfer of the block device major:minor, in memory pages: its
// queue/max_sectors_kb under /sys/dev/block, else 1,024 pages.
unsigned long TunableMaxTransferPages(unsigned major, unsigned minor);

// The share (0 to 1] of physical memory the program may keep resident: the smallest memory limit
// of its control group and the groups above it (cgroup v2 memory.max or v1
// memory.limit_in_bytes) against physical memory; 1 when no limit applies or none can be read.
float TunableResidentShare();

// The old probe by name: "rsshogfrac" gives the resident share in percent (1 to 100). Any other
// name gives 0, "maxdmasz" included: Linux has no system-wide largest transfer (each block
// device has its own, TunableMaxTransferPages), and callers take 1,024 pages for 0.
int kernelProbe(const char* symbol);

// Where the probes read /proc and /sys: "" for the system's own; tests point it at a tree of
// their own.
extern std::string TunableRoot;

} // namespace libio
