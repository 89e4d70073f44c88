// VTR master control against the simulated recorder and the VTR behind it: the edit settings,
// the sleeps to the edit point on the device clock, the semaphore released before it, the
// direct operations, the waits, and the master errors.
#include "devices/mjrtest.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>

#include <cstdlib>
#include <functional>

using mjrtest::EnvSetting;
using mjrtest::HandlePtr;
using mjrtest::Recorder;

namespace {

TEST(RecorderVtr, EditSettings) {
    struct Case {
        const char* master;
        int firmware, result;
        std::vector<std::string> atoms, absent;
    } cases[] = {
        {"00:00:05:00,0,ASTC,DF,UNSAFE,AUDIOEDIT,",
         8,
         0,
         {"atom 0005001b 0000000f", "atom 00050018 00050000"},
         {"atom 0005001a"}},
        {"00:00:05:00,0,ASTC,DF,UNSAFE,AUDIOEDIT,", 5, mjr::kOldFirmware, {}, {"block"}},
        {"00:00:05:00,0,ASTC,DF,", 5, 0, {"atom 0005001b 00000003"}, {}},
        {"00:00:03:00",
         8,
         0,
         {"atom 00050018 00030000", "atom 0005001b 00000000"},
         {"atom 0005001a"}},
        {"00:00:03:00,7,", 8, 0, {"atom 0005001a 00000007"}, {}},
        {"5s,,", 8, mjr::kBadTimecode, {}, {"block"}},
        {"", 8, mjr::kMaster, {}, {"block"}},
        {nullptr, 8, 0, {"atom 0005001b 00000000", "atom 00050016 04030210"}, {"atom 00050018"}},
        {nullptr, 4, mjr::kOldFirmware, {}, {"block"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.master ? c.master : "(unset)") << " at " << c.firmware);
        Recorder r({"firmware=" + std::to_string(c.firmware)});
        ASSERT_TRUE(r.ready());
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        EnvSetting master("SCSIVIDEO_MASTER", c.master);
        const size_t mark = r.Mark();
        testing::internal::CaptureStderr();
        EXPECT_EQ(mjr::sv_vtrpreroll(h.get(), 0x04030210, 0, 1), c.result);
        const std::string said = testing::internal::GetCapturedStderr();
        for (const std::string& a : c.atoms)
            EXPECT_EQ(r.Since(mark, a).size(), 1u) << a;
        for (const std::string& a : c.absent)
            EXPECT_TRUE(r.Since(mark, a).empty()) << a;
        if (c.result == mjr::kBadTimecode) {
            EXPECT_NE(said.find("SCSIVIDEO_MASTER preroll bad: 5s,,\n"), std::string::npos);
        }
        if (c.result == mjr::kMaster) {
            EXPECT_NE(said.find("SCSIVIDEO_MASTER bad: \n"), std::string::npos);
        }
    }
}

// The semaphore a second process waits on: one of a private set, at 1 until released.
struct Semaphore {
    Semaphore() : id(semget(IPC_PRIVATE, 1, IPC_CREAT | 0600)) { Set(1); }
    ~Semaphore() { semctl(id, 0, IPC_RMID); }
    void Set(int v) const { semctl(id, 0, SETVAL, v); }
    int Value() const { return semctl(id, 0, GETVAL); }
    int id;
};

TEST(RecorderVtr, EditsSleepToJustBeforeTheEditPoint) {
    struct Case {
        bool save;
        std::vector<std::string> settings;
        int result;
        const char* sleep; // the trace of the sleep taken
    } cases[] = {
        {true, {"vtrpos=100", "editpoint=200"}, 0, "sv_vtrsave: sleep 2800000 us\n"},
        {false, {"vtrpos=100", "editpoint=200"}, 0, "sv_vtrload: sleep 3000000 us\n"},
        {false, {"vtrpos=100", "editpoint=110"}, 0, "sv_vtrload: sleep 0 us\n"},
        {true, {"rate=0"}, mjr::kMaster, nullptr},
        {false, {"mastererror=14"}, mjr::kMaster, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.save << " " << c.settings[0]);
        Recorder r(c.settings);
        ASSERT_TRUE(r.ready());
        EnvSetting debug("SCSIVIDEO_DEBUG", "160"); // VTR traces, quiet open
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        Semaphore sem;
        ASSERT_GE(sem.id, 0);
        ASSERT_EQ(mjr::sv_semaphore(h.get(), sem.id, 0), 0);
        uint32_t edit = 0;
        testing::internal::CaptureStderr();
        const int result = c.save ? mjr::sv_vtrsave(h.get(), 0x00000010, 25, &edit)
                                  : mjr::sv_vtrload(h.get(), 0x00000010, 25, &edit);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << said;
        if (c.result) {
            EXPECT_EQ(sem.Value(), 1) << "not released on a failed edit";
            if (c.settings[0] == "mastererror=14") {
                EXPECT_NE(said.find("sv_vtrload: Master error 14 : Edit: Inpoint late\n"),
                          std::string::npos);
            }
            continue;
        }
        EXPECT_NE(said.find(c.sleep), std::string::npos) << said;
        EXPECT_EQ(edit, c.settings[1] == "editpoint=200" ? 200u : 110u);
        EXPECT_EQ(sem.Value(), 0);
        if (c.save) {
            // The final approach polled (100, 110, ... 180) until within a second of the edit
            // point; the hand-over reads the position once more.
            EXPECT_NE(said.find("start display @ 190 edit @ 200"), std::string::npos) << said;
        }
    }
}

TEST(RecorderVtr, WaitsAndDirectOperations) {
    Recorder r({"editpolls=3"});
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    uint32_t edit = 0;
    ASSERT_EQ(mjr::sv_vtrload(h.get(), 0x10, 25, &edit), 0);
    EXPECT_EQ(mjr::sv_wait(h.get(), 1), -1) << "the load autoedit still runs";
    EXPECT_EQ(mjr::sv_wait(h.get(), 0), 0);
    EXPECT_EQ(r.Since(0, "autoedit done").size(), 1u);
    EXPECT_EQ(mjr::sv_wait(h.get(), 1), 0);
    ASSERT_TRUE(r.Set("mastererror=8"));
    EXPECT_EQ(mjr::sv_wait(h.get(), 1), mjr::kMaster);
    testing::internal::CaptureStderr();
    EXPECT_EQ(mjr::sv_vtrwait(h.get(), 0), mjr::kMaster);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sv_vtrwait: Master error 8 : Error: Timeout\n");
    ASSERT_TRUE(r.Set("mastererror=0"));

    struct Op {
        int operation, value, result;
        const char* sent; // null: nothing sent
    } ops[] = {{0, 0, 0, nullptr},
               {8, 0, mjr::kNotImplemented, nullptr},
               {11, 0, mjr::kNotImplemented, nullptr},
               {17, 0, mjr::kParam, nullptr},
               {-1, 0, mjr::kParam, nullptr},
               {1, 9, 0, "vtr operation 50003 0"},
               {7, 0, 0, "vtr operation 50009 0"},
               {9, 0, 0, "vtr operation 5000a 0"},
               {10, 5, 0, "vtr operation 5000c 5"},
               {14, 6, 0, "vtr operation 5001f 6"},
               {16, 6, 0, "vtr operation 50021 0"}};
    for (const Op& o : ops) {
        const size_t mark = r.Mark();
        EXPECT_EQ(mjr::sv_vtrmaster(h.get(), o.operation, o.value), o.result) << o.operation;
        if (o.sent) {
            EXPECT_EQ(r.Since(mark, "vtr operation"), std::vector<std::string>{o.sent});
        } else {
            EXPECT_TRUE(r.Since(mark).empty()) << o.operation;
        }
    }
    for (auto [code, text] : {std::pair{27, "Unknown VTR error code"},
                              {-1, "Unknown VTR error code"},
                              {0, "OK"},
                              {26, "ACK: NAK unspec error"}})
        EXPECT_STREQ(mjr::sv_vtrerror(h.get(), code), text);
    testing::internal::CaptureStderr();
    EXPECT_STREQ(mjr::sv_vtrerror(nullptr, 2), "Fatal: Serial error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sv_vtrerror: NULL sv handle\n");
}

TEST(RecorderVtr, AWholeEditRunsToItsEnd) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    const size_t mark = r.Mark();
    EXPECT_EQ(mjr::sv_vtredit(h.get(), 0x10, 50), 0);
    std::vector<std::string> steps;
    for (const std::string& l : r.Since(mark))
        if (l == "preroll" || l.rfind("autoedit", 0) == 0) steps.push_back(l);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"preroll", "preroll", "autoedit save", "autoedit done"}));
}

} // namespace

namespace {

// Display and recording tied to an edit, on the disk and through field files: the recorder
// starts at the edit point the VTR gave, after the autoedit began, and the call returns once
// the edit has ended.
TEST(RecorderVtr, DisplayAndRecordingTiedToAnEdit) {
    using Run = std::function<int(mjr::Handle*, const char* file)>;
    const Run recordFile = [](mjr::Handle* h, const char* file) {
        return mjr::sv_jpeg_record_file(h, file, 0, 2, 0); // the file the display shows
    };
    struct Case {
        bool display;
        const char* start;
        Run run;
        Run before;   // or null
        size_t shown; // frames the recorder showed
    } cases[] = {
        {true, "display 10 20",
         [](mjr::Handle* h, const char*) {
             return mjr::sv_display(h, nullptr, 0, 720, 576, 10, 10, 0x10);
         },
         nullptr, 0},
        {false, "record 10 20",
         [](mjr::Handle* h, const char*) {
             int w = 0, ht = 0;
             return mjr::sv_record(h, nullptr, 0, &w, &ht, 10, 10, 0x10);
         },
         nullptr, 0},
        {false, "record 0 0",
         [](mjr::Handle* h, const char* file) {
             return mjr::sv_jpeg_record_file(h, file, 0, 2, 0x10);
         },
         nullptr, 0},
        {true, "display 0 0",
         [](mjr::Handle* h, const char* file) {
             return mjr::sv_jpeg_display_file(h, file, 0, 2, 0x10);
         },
         recordFile, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Recorder r;
        ASSERT_TRUE(r.ready());
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        const std::string file = (r.dir() / "take.svj").string();
        if (c.before) {
            ASSERT_EQ(c.before(h.get(), file.c_str()), 0);
        }
        const size_t mark = r.Mark();
        EXPECT_EQ(c.run(h.get(), file.c_str()), 0);
        EXPECT_EQ(r.EditSteps(mark),
                  (std::vector<std::string>{c.display ? "autoedit save" : "autoedit load", c.start,
                                            "autoedit done"}));
        EXPECT_EQ(
            r.Since(mark, c.display ? "atom 00000010 000000c8" : "atom 00000012 000000c8").size(),
            1u)
            << "started with the edit point";
        EXPECT_EQ(r.Since(mark, "shown ").size(), c.shown);
    }
}

} // namespace

namespace {

// A second process that waits for zero on the semaphore and then tells the recorder so.
const char* kWaiter = R"(
import ctypes, socket, sys
libc = ctypes.CDLL(None, use_errno=True)
class SemBuf(ctypes.Structure):
    _fields_ = [('num', ctypes.c_ushort), ('op', ctypes.c_short), ('flg', ctypes.c_short)]
wait_for_zero = SemBuf(0, 0, 0)
print('ready', flush=True)
if libc.semop(int(sys.argv[1]), ctypes.byref(wait_for_zero), 1) != 0:
    sys.exit(1)
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[2])
s.sendall(b'note woke\n')
s.recv(8)
)";

// The process woken by the semaphore acts between the client's last look at the VTR and the
// edit point: the recorder's VTR runs on the clock (four times real time, the client's clock
// too), and its log orders the three.
TEST(RecorderVtr, ASecondProcessWakesBeforeTheEditPoint) {
    Recorder r({"vtrclock=4", "vtrpos=100", "editpoint=180"});
    ASSERT_TRUE(r.ready());
    DevClockSetSpeed(4);
    Semaphore sem;
    ASSERT_GE(sem.id, 0);
    testsupport::PeerProcess waiter(
        {"/usr/bin/python3", "-c", kWaiter, std::to_string(sem.id), r.ControlPath()});
    ASSERT_TRUE(waiter.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    ASSERT_EQ(mjr::sv_semaphore(h.get(), sem.id, 0), 0);
    const size_t mark = r.Mark();
    EXPECT_EQ(mjr::sv_display(h.get(), nullptr, 0, 720, 576, 10, 10, 0x10), 0);
    auto find = [&](const std::string& prefix) {
        const std::vector<std::string> log = r.Since(mark);
        for (size_t i = log.size(); i-- > 0;)
            if (log[i].rfind(prefix, 0) == 0) return long(i);
        return -1L;
    };
    // Both come on their own time; the wait for them is bounded.
    for (int i = 0; i < 1000 && (find("note woke") < 0 || find("edit point") < 0); ++i)
        DevClockSleepTicks(1);
    DevClockSetSpeed(100); // the fixture's speed again
    const long start = find("atom 00000010 000000b4");
    ASSERT_GE(start, 0);
    // The approach's last poll: the last look at the master error before the start.
    long lastPoll = -1;
    const std::vector<std::string> log = r.Since(mark);
    for (long i = 0; i < start; ++i)
        if (log[size_t(i)].rfind("atom 80050002", 0) == 0) lastPoll = i;
    const long woke = find("note woke"), edit = find("edit point 180");
    ASSERT_GE(lastPoll, 0);
    ASSERT_GE(woke, 0);
    ASSERT_GE(edit, 0);
    EXPECT_LT(lastPoll, woke);
    EXPECT_LT(woke, edit);
    EXPECT_EQ(sem.Value(), 0);
}

} // namespace
