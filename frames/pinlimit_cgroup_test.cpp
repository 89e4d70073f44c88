// The pin limit under a control group with a memory limit: this test program runs itself again
// inside a group limited to 512 MB (through systemd-run when the system has it, else, as root,
// through a memory cgroup it makes), and the copy inside reports the resident share and the pin
// limit it computed. Skipped, with the reason, when neither way is open.
#include "frames/memory.h"
#include "framestore/tunables.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr unsigned long long kLimit = 512ULL << 20;

// The copy inside the group: says what it finds, nothing else.
TEST(PinLimitInAControlGroup, Report) {
    if (!std::getenv("ZINTH_PIN_LIMIT_REPORT")) GTEST_SKIP() << "run by the test below";
    const float share = libio::TunableResidentShare();
    const unsigned long long pin = MemoryPinLimit();
    const unsigned long long expected = MemoryPinLimitFor(MemoryStatistics, share);
    std::printf("REPORT share %.6f pin %llu expected %llu physical %.1f\n", double(share), pin,
                expected, double(MemoryStatistics.physical));
}

struct Report {
    double share = -1, physical = 0;
    unsigned long long pin = 0, expected = 0;
};

bool Parse(const std::string& out, Report* r) {
    const size_t at = out.find("REPORT ");
    if (at == std::string::npos) return false;
    std::istringstream in(out.substr(at + 7));
    std::string w;
    return bool(in >> w >> r->share >> w >> r->pin >> w >> r->expected >> w >> r->physical);
}

// The memory controller's directory for a new group, when this process may make one.
std::string WritableMemoryHierarchy() {
    if (geteuid() != 0) return "";
    if (fs::exists("/sys/fs/cgroup/memory/cgroup.procs")) return "/sys/fs/cgroup/memory";
    std::ifstream controllers("/sys/fs/cgroup/cgroup.controllers");
    std::string list;
    if (std::getline(controllers, list) && list.find("memory") != std::string::npos)
        return "/sys/fs/cgroup";
    return "";
}

TEST(PinLimitInAControlGroup, FollowsTheGroupsShareOfMemory) {
    if (std::getenv("ZINTH_PIN_LIMIT_REPORT")) GTEST_SKIP() << "the copy inside";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=PinLimitInAControlGroup.Report";
    std::string out, why;
    bool ran = false;
    setenv("ZINTH_PIN_LIMIT_REPORT", "1", 1);
    if (fs::exists("/usr/bin/systemd-run") &&
        testsupport::RunProgram({"/usr/bin/systemd-run", "--scope", "--quiet", "-p",
                                 "MemoryMax=" + std::to_string(kLimit), self, filter},
                                &out) == 0 &&
        out.find("REPORT") != std::string::npos) {
        ran = true;
    } else {
        why = "systemd-run cannot start a scope here (" + out.substr(0, out.find('\n')) + ")";
        const std::string hierarchy = WritableMemoryHierarchy();
        if (!hierarchy.empty()) {
            const fs::path group = fs::path(hierarchy) / ("zinth-test-" + std::to_string(getpid()));
            std::error_code ec;
            fs::create_directory(group, ec);
            const bool v1 = hierarchy.ends_with("/memory");
            {
                std::ofstream limit(group / (v1 ? "memory.limit_in_bytes" : "memory.max"));
                limit << kLimit << "\n";
            }
            // The child joins the group itself, then becomes this test program.
            ran = testsupport::RunProgram({"/bin/sh", "-c", "echo $$ > \"$0\" && exec \"$@\"",
                                           (group / "cgroup.procs").string(), self, filter},
                                          &out) == 0 &&
                  out.find("REPORT") != std::string::npos;
            fs::remove(group, ec);
            if (!ran) why += "; a memory cgroup of our own failed too: " + out;
        } else {
            why += "; and no memory cgroup hierarchy this process may write";
        }
    }
    unsetenv("ZINTH_PIN_LIMIT_REPORT");
    if (!ran) GTEST_SKIP() << why;
    Report r;
    ASSERT_TRUE(Parse(out, &r)) << out;
    const double want = double(kLimit) / (r.physical * 1048576.0);
    if (want >= 1) GTEST_SKIP() << "the machine has less than the limit: " << out;
    EXPECT_NEAR(r.share, want, 0.01 * want + 1e-4) << out;
    EXPECT_EQ(r.pin, r.expected) << out;
    EXPECT_LE(r.pin, kLimit) << out;
}

} // namespace
