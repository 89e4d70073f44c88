// Result codes: every outcome of a command composed into one 32-bit code, from the sense the
// drive gives, from a failed request, and the trace that names the code's fields.
#include "devices/tapescsi.h"
#include "devices/tapetest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TapeStatus, SenseComposesKeyAdditionalSenseAndDeviceCode) {
    struct Row {
        int key, asc, ascq, device;
        uint32_t code;
    } rows[] = {
        {0x0, 0x00, 0x01, 0x0000, 0x000300}, // a file mark: only the additional sense is set
        {0x0, 0x40, 0x37, 0x0000, 0x005200}, // any ASCQ matches ASC 40
        {0x0, 0x7F, 0x7F, 0x0000, 0x000100}, // a pair not in the table
        {0x1, 0x00, 0x00, 0x0000, 0x000200}, // RECOVERED ERROR reads as no failure
        {0x2, 0x04, 0x02, 0x0000, 0x000E60},
        {0x3, 0x11, 0x00, 0x0000, 0x001861},
        {0x8, 0x00, 0x05, 0x0000, 0x000766},
        {0xB, 0x4B, 0x00, 0x0000, 0x005B67},
        {0xC, 0x00, 0x00, 0x0000, 0x000269}, // EQUAL has no code of its own
        {0xD, 0x00, 0x02, 0x0000, 0x000468},
        {0x0, 0x00, 0x00, 0x0012, 0x120200}, // reserved ranges are tested first
        {0x0, 0x00, 0x00, 0x0FFF, 0x120200},
        {0x0, 0x00, 0x00, 0x0022, 0x120200},
        {0x0, 0x00, 0x00, 0x1000, 0x800200}, // the wide codes reduced to 0x80-0x87
        {0x0, 0x00, 0x00, 0x4000, 0x870200},
        {0x0, 0x00, 0x00, 0x002E, 0x2E0200}, // the rest pass unchanged
        {0x0, 0x00, 0x00, 0x0021, 0x210200},
        {0x0, 0x5B, 0x03, 0x0000, 0x006C00}, // the table's last row
    };
    for (const Row& r : rows)
        EXPECT_EQ(ScsiStatusSenseKey(r.key, r.asc, r.ascq, r.device), r.code)
            << std::hex << r.key << " " << r.asc << "/" << r.ascq << " " << r.device;
}

TEST(TapeStatus, FailedRequestsMapTheirReturnCodeAndStatusClass) {
    struct Row {
        int ret, status;
        uint32_t code;
    } rows[] = {
        {0x47, 0x00, 0x8130}, // the call itself failed; the status was cleared before it
        {0x00, 0x08, 0x8245}, // busy through every attempt
        {0x00, 0x18, 0x8345}, {0x36, 0xFF, 0x8036}, // nothing answered selection
        {0x31, 0xFF, 0x803B},                       // time-out
        {0x24, 0xFF, 0x8040},                       // parity
        {0x20, 0x02, 0x8444}, {0x99, 0x10, 0x8145},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ScsiStatusReturn(r.ret, r.status), r.code)
            << std::hex << r.ret << " " << r.status;
}

TEST(TapeStatus, TraceNamesEveryFieldThatIsSet) {
    ScsiIfDebugOn();
    testing::internal::CaptureStdout();
    ScsiError(nullptr, 0x121861, "ScsiReqReadBlock: ScsiReqRequestSense.");
    ScsiError(nullptr, 0x000300, "filemark");
    const std::string out = testing::internal::GetCapturedStdout();
    ScsiIfDebugOff();
    EXPECT_NE(out.find("ScsiError: [ScsiReqReadBlock: ScsiReqRequestSense.]\n"), std::string::npos);
    EXPECT_NE(out.find("ScsiError: translating r_status(0x121861):\n"
                       "00000061 SCSI_S_SK_MEDIUM_ERROR\n"
                       "00001800 SCSI_S_AS_UNREC_READ_ERROR\n"
                       "00120000 SCSI_S_RC_12_RESERVE_CODE_NO_INFO\n"),
              std::string::npos)
        << out;
    // A field of 0 is never named: the file mark's code names its additional sense alone.
    EXPECT_NE(out.find("translating r_status(0x300):\n00000300 SCSI_S_AS_FILEMARK_DETECT\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("SCSI_S_OK"), std::string::npos);

    testing::internal::CaptureStdout();
    ScsiError(nullptr, 0x1861, "quiet"); // the switch is off
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(TapeStatus, TimeDifferenceBorrowsASecond) {
    const timeval a{10, 200000}, b{8, 900000}, c{8, 100};
    EXPECT_EQ(TimestampDiffMsec(&a, &b), 1300);
    EXPECT_EQ(TimestampDiffMsec(&b, &a), -1300);
    EXPECT_EQ(TimestampDiffMsec(&a, &c), 2199);
    timeval now{};
    EXPECT_EQ(TimestampNow(&now), &now);
    EXPECT_GT(now.tv_sec, 0);
}

// The drive's own sense, through the pass-through and REQUEST SENSE, into the code.
TEST(TapeStatus, DriveSenseBecomesTheCode) {
    struct Row {
        const char* fault;
        uint32_t code;
    } rows[] = {
        {"00@1:check=0/00/01", 0x000300},      {"00@1:check=0/40/37", 0x005200},
        {"00@1:check=0/3f/7f", 0x000100},      {"00@1:check=3/11/00/0012", 0x121861},
        {"00@1:check=3/11/00/0fff", 0x121861}, {"00@1:check=3/11/00/1000", 0x801861},
        {"00@1:check=3/11/00/002e", 0x2E1861}, {"00@1:check=3/11/00/0021", 0x211861},
        {"00@1:check=3/11/00/0022", 0x121861}, {"00@1:check=c/00/00", 0x000269},
    };
    for (const Row& r : rows) {
        tapetest::Drive drive({"--fault", r.fault});
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
        EXPECT_EQ(ScsiReqTestUnitReady(&d), r.code) << r.fault;
        // The sense came with the status; the drive is not asked for it again.
        EXPECT_TRUE(drive.Commands(0x03).empty()) << r.fault;
        ScsiLibClose(&d);
    }
}

// A drive that gives the short sense after one that gave its vendor bytes: bytes not sent
// read as zero, so the older device code does not come back.
TEST(TapeStatus, ShortSenseNeverKeepsAnOlderDeviceCode) {
    tapetest::Drive drive({"--fault", "00@1:check=3/11/00/0021", "--fault", "00@2:check=3/11/00"});
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
    EXPECT_EQ(ScsiReqTestUnitReady(&d), 0x211861u);
    EXPECT_EQ(ScsiReqTestUnitReady(&d), 0x001861u);
    // Asked on its own, the drive has nothing to report any more.
    EXPECT_EQ(ScsiReqRequestSense(&d), 0x000200u);
    ScsiLibClose(&d);
}

TEST(TapeStatus, OutrightPassThroughFailure) {
    // A character device that is no SCSI node: the pass-through call itself fails.
    ScsiDevice d;
    ASSERT_EQ(ScsiLibInit(&d, 2, "/dev/null", nullptr), 0u);
    EXPECT_EQ(ScsiReqTestUnitReady(&d), 0x8130u);
    ScsiLibClose(&d);
    EXPECT_EQ(ScsiLibInit(&d, 2, "/nonexistent/tape", nullptr), uint32_t(kScsiSOpenError));
    EXPECT_EQ(d.request, nullptr);
}

} // namespace
