// The recorder client's operations against the simulated recorder: opening from the
// environment, the status record's rules, argument checks that send nothing, firmware gates,
// timecode texts, error texts and the firmware download.
#include "devices/mjrtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using mjrtest::EnvSetting;
using mjrtest::HandlePtr;
using mjrtest::Recorder;

namespace {

// Passing a null setup makes sv_open take its device string from SCSIVIDEO_CMD. The first three
// rows cover an unset variable, which falls back to /dev/tapens, an empty one, and one that does
// not begin with "SCSI,".
TEST(RecorderClient, DeviceStringAndTraceBitsFromTheEnvironment) {
    struct Case {
        const char* cmd;   // SCSIVIDEO_CMD, null: unset
        const char* debug; // SCSIVIDEO_DEBUG, null: unset
        const char* said;  // a line it prints
        uint32_t bits;
    } cases[] = {
        {nullptr, nullptr, "Failure to open SCSI device /dev/tapens\n", 0},
        {"", nullptr, "dtm_open: Was     : \n", 0},
        {"VIDEO,dev=x", nullptr, "dtm_open: Example : SCSI,dev=/dev/nrst1\n", 0},
        {nullptr, "3", "sv_debug set to 3 (3)\n", 3},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so unset variables are replaced by
        // text before the trace is put together.
        SCOPED_TRACE(std::string(c.cmd ? c.cmd : "(unset)") + " " + (c.debug ? c.debug : ""));
        EnvSetting cmd("SCSIVIDEO_CMD", c.cmd);
        EnvSetting debug("SCSIVIDEO_DEBUG", c.debug);
        testing::internal::CaptureStderr();
        mjr::Handle* h = mjr::sv_open(nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(h, nullptr) << "the process lives on and gets no handle";
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // The trace bits belong to the process and are set by every open, even one that yields no
        // handle: the last row fails to open and still leaves 3.
        EXPECT_EQ(mjr::sv_debug, c.bits);
    }
    // Bit 0x80 keeps the open quiet.
    Recorder r;
    ASSERT_TRUE(r.ready());
    // The variable is written in decimal: "128" is bit 0x80.
    EnvSetting debug("SCSIVIDEO_DEBUG", "128");
    testing::internal::CaptureStderr();
    HandlePtr h(r.Open());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(h);
    EXPECT_EQ(mjr::sv_debug, 0x80u);
}

TEST(RecorderClient, RefusedArgumentsSendNothing) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    // The mark is taken after the open, so the open's own traffic does not count in the checks
    // below.
    const size_t mark = r.Mark();
    EXPECT_EQ(mjr::sv_videomode(h.get(), 6), mjr::kParam);
    EXPECT_EQ(mjr::sv_videomode(h.get(), -1), mjr::kParam);
    EXPECT_EQ(mjr::sv_sync(h.get(), 4), mjr::kParam);
    // Types 0 and 11 lie just outside the accepted 1 and 10. The other pairs have a valid type
    // with a value out of range: type 2 takes 2 but neither 3 nor -1, and type 8 takes 1 but not
    // 2.
    for (auto [type, value] : {std::pair{2, 3}, {8, 2}, {0, 0}, {11, 0}, {2, -1}})
        EXPECT_EQ(mjr::sv_option(h.get(), type, value), mjr::kParam) << type << " " << value;
    EXPECT_TRUE(r.Since(mark).empty());
    // The accepted option types each go with their own atom.
    struct Accepted {
        // Each row pairs a call with the log line it must cause, code first and then the
        // parameter, both as eight hex digits. A negative value travels as its 32-bit two's
        // complement, so -0x10000 appears as ffff0000.
        int type, value;
        const char* atom;
    } accepted[] = {{1, 5, "atom 00000006 00000005"},        {2, 2, "atom 00010004 00000002"},
                    {7, -0x10000, "atom 00010008 ffff0000"}, {8, 1, "atom 0001000a 00000001"},
                    {9, 4, "atom 00000024 00000004"},        {10, 9, "atom 0001000b 00000009"}};
    for (const Accepted& a : accepted) {
        // A fresh mark for each row keeps the atoms of earlier rows out of the count.
        const size_t m = r.Mark();
        EXPECT_EQ(mjr::sv_option(h.get(), a.type, a.value), 0);
        EXPECT_EQ(r.Since(m, a.atom).size(), 1u) << a.type;
    }
    EXPECT_EQ(mjr::sv_videomode(nullptr, 1), mjr::kNullHandle);
    // A default-built handle has magic 0 instead of kMagic and null paths, so the magic has to be
    // checked before anything else in the handle is used.
    mjr::Handle forged;
    EXPECT_EQ(mjr::sv_videomode(&forged, 1), mjr::kBadMagic);
}

TEST(RecorderClient, VideoModeReadBack) {
    Recorder r({"refusemode=1"});
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    // Mode 2 is set first so that the refused change to mode 1 has a known mode to leave in place,
    // which the status record then confirms.
    EXPECT_EQ(mjr::sv_videomode(h.get(), 2), 0);
    EXPECT_EQ(mjr::sv_videomode(h.get(), 1), mjr::kDiskFormat);
    mjr::Status s{};
    ASSERT_EQ(mjr::sv_status(h.get(), &s), 0);
    EXPECT_EQ(s.word[0], 768) << "the recorder kept mode 2";
}

// The simulated recorder holds depth 10 and word12 7 in every row, so a different result comes
// from the client's rules. Depth is asked at firmware 12 and reads 8 at 11 and below; word 12 is
// passed on at 11 but reads 1 at 10. Word 19 is the speed without its sign, with 0 turned into
// 0x10000: -0x8000 gives 0x8000, and 5 stays 5.
TEST(RecorderClient, StatusRecordRules) {
    struct Case {
        int firmware;
        long speedword;
        int depth, word12, word19;
        bool depthAsked;
    } cases[] = {
        {4, -0x8000, 8, 1, 0x8000, false},
        {12, 0, 10, 7, 0x10000, true},
        {11, 0x20000, 8, 7, 0x20000, false},
        {10, 5, 8, 1, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        Recorder r({"firmware=" + std::to_string(c.firmware), "depth=10", "word12=7",
                    "speedword=" + std::to_string(c.speedword)});
        ASSERT_TRUE(r.ready());
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        const size_t mark = r.Mark();
        mjr::Status s{};
        ASSERT_EQ(mjr::sv_status(h.get(), &s), 0);
        EXPECT_EQ(s.word[3], c.depth);
        EXPECT_EQ(s.word[12], c.word12);
        EXPECT_EQ(s.word[19], c.word19);
        // 80020027 is code 0x20027 with the query bit 31 set. Older firmware must not be sent this
        // query at all, so a correct depth of 8 is not enough.
        EXPECT_EQ(r.Since(mark, "atom 80020027").size(), c.depthAsked ? 1u : 0u);
        // A new handle starts at firmware 12, so the lower rows prove that the level was read from
        // the recorder.
        EXPECT_EQ(h->firmware, c.firmware);
    }
}

TEST(RecorderClient, FirmwareTooOldIsRefusedBeforeAnythingIsSent) {
    Recorder r({"firmware=4"});
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    const size_t mark = r.Mark();
    int table[64] = {};
    EXPECT_EQ(mjr::sv_quant(h.get(), table, table), mjr::kOldFirmware);
    EXPECT_TRUE(r.Since(mark).empty());
    // At 5 the tables go: one group atom and 128 entries in one block.
    ASSERT_TRUE(r.Set("firmware=5"));
    mjr::Status s{};
    // The refusal above sent nothing, so sv_quant judges by the level held in the handle. The
    // status call brings in the new level 5 before the tables are tried again.
    ASSERT_EQ(mjr::sv_status(h.get(), &s), 0);
    const size_t m = r.Mark();
    EXPECT_EQ(mjr::sv_quant(h.get(), table, table), 0);
    EXPECT_EQ(r.Since(m, "block"), std::vector<std::string>{"block 3 129"});
}

// A timecode packs two decimal digits into each byte, with hours lowest and frames highest:
// 10:02:03:04 becomes 0x04030210. Every field needs two digits, the last separator may be a colon
// or a point, and text after the eleventh character is ignored.
TEST(RecorderClient, TimecodeTexts) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    struct Case {
        const char* text;
        int result;
        uint32_t tc;
    } cases[] = {
        {"10:02:03.04", 0, 0x04030210},
        {"10:02:03:04", 0, 0x04030210},
        {"23:59:59:29xyz", 0, 0x29595923},
        {"10:02:03;04", 21, 0},
        {"1:02:03:04", 21, 0},
        {"10-02-03-04", 21, 0},
        {"10:02:03:0", 21, 0},
        {"1a:02:03:04", 21, 0},
    };
    for (const Case& c : cases) {
        uint32_t tc = 0;
        EXPECT_EQ(mjr::sv_asc2tc(h.get(), c.text, &tc), c.result) << c.text;
        // The output is compared on success alone; the 0 in the refused rows promises nothing
        // about tc.
        if (!c.result) {
            EXPECT_EQ(tc, c.tc) << c.text;
        }
    }
    EXPECT_EQ(mjr::sv_asc2tc(h.get(), nullptr, nullptr), mjr::kParam);
    // Eleven characters and the terminating null need exactly 12 bytes, so a length of 11 is
    // refused below.
    char text[12];
    EXPECT_EQ(mjr::sv_tc2asc(h.get(), 0x04030210, text, 12), 0);
    EXPECT_STREQ(text, "10:02:03:04");
    EXPECT_EQ(mjr::sv_tc2asc(h.get(), 0x04030210, text, 11), mjr::kParam);
}

// Codes without a text of their own, such as 35 (one past kLastCode) and -1, print a general line
// with the number.
TEST(RecorderClient, ErrorTexts) {
    struct Case {
        int code;
        const char* line;
    } cases[] = {{0, "OK\n"},
                 {20, "Host: SCSI transfer error\n"},
                 {34, "VideoDevice: Unappropriate disk format for requested videomode\n"},
                 {35, "VideoDevice Error code 35\n"},
                 {-1, "VideoDevice Error code -1\n"}};
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        mjr::sv_errorprint(h.get(), c.code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    testing::internal::CaptureStderr();
    // A null handle is reported first, and the text of the code still follows.
    mjr::sv_errorprint(nullptr, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sv_errorprint: NULL sv handle\nProgram: Parameter error\n");
}

TEST(RecorderClient, DownloadSendsTheWholeImage) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    const std::string missing = (r.dir() / "missing.bin").string();
    const std::string small = (r.dir() / "small.bin").string();
    // The temporary stream closes at the end of this statement, so all 100 bytes are in the file
    // before the download reads it.
    std::ofstream(small) << std::string(100, 'f');
    const char* paths[] = {missing.c_str(), small.c_str()};
    const size_t mark = r.Mark();
    testing::internal::CaptureStderr();
    // A file that cannot be opened is reported and skipped, and the call still returns 0 with the
    // remaining file sent.
    EXPECT_EQ(mjr::sv_download(h.get(), 2, paths), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("SCSI/Video download: Couldn't open file " + missing + "\n"),
              std::string::npos);
    EXPECT_NE(said.find("size 100   total 100"), std::string::npos) << said;
    // The image goes out at full size however little the files supply: 100 bytes of input still
    // give 0x1F800 = 129024 bytes, which is two chunks of 64512.
    EXPECT_EQ(r.Since(mark, "data out"),
              (std::vector<std::string>{"data out 64512", "data out 64512"}));
    EXPECT_EQ(r.Since(mark, "firmware started"),
              std::vector<std::string>{"firmware started 129024"});

    // More than the image holds is refused with 4, nothing sent, and the handle goes on.
    const std::string big = (r.dir() / "big.bin").string();
    // One byte over the image size tests the limit exactly.
    std::ofstream(big) << std::string(mjr::kFirmwareImage + 1, 'b');
    const char* tooMuch[] = {big.c_str()};
    const size_t m = r.Mark();
    testing::internal::CaptureStderr();
    EXPECT_EQ(mjr::sv_download(h.get(), 1, tooMuch), mjr::kBufferSmall);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("To much data for download"),
              std::string::npos);
    EXPECT_TRUE(r.Since(m).empty());
    EXPECT_EQ(mjr::sv_goto(h.get(), 2), 0);
}

TEST(RecorderClient, WaitsAndDebugText) {
    Recorder r({"input=0", "debugtext=disk 3 ok"});
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    EXPECT_EQ(mjr::sv_black(h.get()), 0);
    EXPECT_EQ(mjr::sv_live(h.get()), mjr::kNoInput);
    // The input appears while the handle stays open: kNoInput, unlike a failed transfer, does not
    // mark the handle dead, so the same call then succeeds.
    ASSERT_TRUE(r.Set("input=1"));
    EXPECT_EQ(mjr::sv_live(h.get()), 0);
    char text[64];
    int n = 0;
    // A short buffer gets the first 4 characters and n = 4, with no room for a terminator, so the
    // string is built from the length. The next call returns the text from its beginning, so a
    // short read uses nothing up.
    EXPECT_EQ(mjr::sv_debugprint(h.get(), text, 4, &n), 0);
    EXPECT_EQ(std::string(text, size_t(n)), "disk");
    EXPECT_EQ(mjr::sv_debugprint(h.get(), text, sizeof text, &n), 0);
    EXPECT_EQ(std::string(text, size_t(n)), "disk 3 ok");
}

} // namespace
