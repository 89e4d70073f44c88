// The tape library against an independent target: Debian's tgt with its userspace virtual
// tape, started by the test on a free loopback port with a tape image made by tgtimg, reached
// through libiscsi (linked into this test only). The same pass-through rules hold: the sense
// that came with a CHECK CONDITION answers the REQUEST SENSE after it. What tgt lacks comes
// back decoded from sense that our code did not produce. Skipped, saying why, where tgtd
// cannot run.
#include "devices/tapescsi.h"
#include "platform/scsipass.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
}

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "iqn.2026-12.org.zinth:tape";

// A pass-through whose target is an iSCSI logical unit.
class IscsiPass final : public platform::ScsiPass {
public:
    IscsiPass(iscsi_context* c, int lun) : iscsi_(c), lun_(lun) {}
    ~IscsiPass() override {
        iscsi_logout_sync(iscsi_);
        iscsi_destroy_context(iscsi_);
    }
    platform::ScsiConfig Config() const override { return {}; }
    int fd() const override { return iscsi_get_fd(iscsi_); }

protected:
    int Transport(platform::ScsiRequest& r) override {
        const int dir = r.dir == platform::ScsiDir::In    ? SCSI_XFER_READ
                        : r.dir == platform::ScsiDir::Out ? SCSI_XFER_WRITE
                                                          : SCSI_XFER_NONE;
        scsi_task* task = scsi_create_task(r.cdbLength, r.cdb, dir, int(r.length));
        if (!task) return -1;
        iscsi_data out{r.length, static_cast<unsigned char*>(r.data)};
        scsi_task* done =
            iscsi_scsi_command_sync(iscsi_, lun_, task, dir == SCSI_XFER_WRITE ? &out : nullptr);
        if (!done) {
            r.ret = platform::kScsiHostFail;
            scsi_free_scsi_task(task);
            return 0;
        }
        r.status = uint8_t(task->status);
        if (task->status == SCSI_STATUS_CHECK_CONDITION && task->datain.size >= 2) {
            // The sense as the target sent it, after its two-byte length.
            const unsigned n = unsigned(task->datain.data[0]) << 8 | task->datain.data[1];
            r.senseLength = uint8_t(
                std::min<size_t>({n, platform::kScsiSenseMax, size_t(task->datain.size - 2)}));
            std::memcpy(r.sense, task->datain.data + 2, r.senseLength);
        } else if (dir == SCSI_XFER_READ && task->datain.data) {
            r.transferred = uint32_t(std::min<size_t>(task->datain.size, r.length));
            std::memcpy(r.data, task->datain.data, r.transferred);
        } else if (dir == SCSI_XFER_WRITE) {
            r.transferred =
                r.length -
                uint32_t(task->residual_status == SCSI_RESIDUAL_UNDERFLOW ? task->residual : 0);
        }
        scsi_free_scsi_task(task);
        return 0;
    }

private:
    iscsi_context* iscsi_;
    int lun_;
};

int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

class TapeAgainstTgt : public testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/sbin/tgtd", X_OK) != 0 || access("/usr/sbin/tgtimg", X_OK) != 0)
            GTEST_SKIP() << "tgt is not installed (scripts/install-deps)";
        image_ = (dir_ / "tape.img").string();
        if (testsupport::RunProgram({"/usr/sbin/tgtimg", "--op", "new", "--device-type", "tape",
                                     "--barcode=ZT0001", "--size=64", "--type=data",
                                     "--file=" + image_}) != 0)
            GTEST_SKIP() << "tgtimg cannot make a tape image here";
        port_ = FreePort();
        control_ = std::to_string(1000 + getpid() % 50000);
        const std::string portal = "portal=127.0.0.1:" + std::to_string(port_);
        const pid_t parent = getpid();
        tgtd_ = fork();
        if (tgtd_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/sbin/tgtd", "tgtd", "-f", "-C", control_.c_str(), "--iscsi", portal.c_str(),
                  nullptr);
            _exit(127);
        }
        // tgtd answers its management channel once it is up.
        bool up = false;
        for (int i = 0; i < 200 && !up; ++i) {
            up = Admin({"--op", "show", "--mode", "sys"});
            if (!up) usleep(20000);
        }
        if (!up) GTEST_SKIP() << "tgtd cannot run as this user here";
        ASSERT_TRUE(Admin({"--op", "new", "--mode", "target", "--tid", "1", "-T", kTarget}));
        ASSERT_TRUE(Admin({"--op", "new", "--mode", "logicalunit", "--tid", "1", "--lun", "1",
                           "--bstype", "ssc", "--device-type", "tape", "-b", image_}));
        ASSERT_TRUE(Admin({"--op", "bind", "--mode", "target", "--tid", "1", "-I", "ALL"}));
    }
    void TearDown() override {
        if (d_.request) ScsiLibClose(&d_);
        if (tgtd_ > 0) {
            kill(tgtd_, SIGKILL); // tgtd does not end on SIGTERM while it serves a target
            waitpid(tgtd_, nullptr, 0);
        }
    }
    bool Admin(std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/sbin/tgtadm", "-C", control_, "--lld", "iscsi"});
        std::string out;
        return testsupport::RunProgram(args, &out) == 0;
    }
    // The handle opened on tgt's tape as the library opens a type 2 drive, its request record
    // on the iSCSI pass-through.
    void Open() {
        iscsi_context* c = iscsi_create_context("iqn.2026-12.org.zinth:initiator");
        ASSERT_NE(c, nullptr);
        iscsi_set_targetname(c, kTarget);
        iscsi_set_session_type(c, ISCSI_SESSION_NORMAL);
        iscsi_set_header_digest(c, ISCSI_HEADER_DIGEST_NONE);
        const std::string portal = "127.0.0.1:" + std::to_string(port_);
        ASSERT_EQ(iscsi_full_connect_sync(c, portal.c_str(), 1), 0) << iscsi_get_error(c);
        std::memset(&d_, 0, sizeof d_);
        d_.deviceType = 2;
        d_.fixedBlock = 1;
        d_.blocksPerCommand = 2047;
        d_.request = new ScsiDsReq;
        d_.request->pass = new IscsiPass(c, 1);
    }

    testsupport::TempDir dir_;
    std::string image_, control_;
    int port_ = 0;
    pid_t tgtd_ = -1;
    ScsiDevice d_{};
};

TEST_F(TapeAgainstTgt, OpenWriteReadSpaceAndCopiesRunUnchanged) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // The open sequence; the unit attention of a fresh session may come first.
    uint32_t code = ScsiLibDataInit(&d_);
    if (code) code = ScsiLibDataInit(&d_);
    ASSERT_EQ(code, 0u) << std::hex << code;
    EXPECT_EQ(d_.inquiryData[0] & 0x1F, 1); // a sequential-access device
    const uint8_t fixed[12] = {0, 0, 0x10, 8, 0, 0, 0, 0, 0, 0, 0x20, 0};
    ASSERT_EQ(ScsiLibModeSelect(&d_, fixed, sizeof fixed), 0u);
    ASSERT_EQ(ScsiLibModeSense(&d_, 0, 0, 0), 0u);
    EXPECT_EQ(d_.blockLength, 8192);

    std::vector<uint8_t> src(5 * 8192);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 13 + i / 8192);
    ASSERT_EQ(ScsiLibWriteBuffer(&d_, src.data(), int(src.size()), int(src.size())), 0u);
    ASSERT_EQ(ScsiLibWriteFilemark(&d_, 1), 0u);
    const std::string in = (dir_ / "in.bin").string(), out = (dir_ / "out.bin").string();
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(src.data()), 3 * 8192);
    std::vector<uint8_t> buffer(2 * 8192);
    ASSERT_EQ(ScsiLibWriteFile(&d_, in.c_str(), buffer.data(), int(buffer.size())), 0u);

    ASSERT_EQ(ScsiLibRewind(&d_), 0u);
    std::vector<uint8_t> back(src.size());
    int received = 0;
    ASSERT_EQ(ScsiLibReadBuffer(&d_, back.data(), int(back.size()), &received), 0u);
    EXPECT_EQ(received, int(src.size()));
    EXPECT_TRUE(back == src);
    // The file mark after them, from tgt's own sense, through the kept sense.
    EXPECT_EQ(ScsiLibReadBuffer(&d_, back.data(), 8192, &received), 0x300u);
    EXPECT_EQ(received, 0);
    // The copy, a block a read: byte-equal, ending at tgt's file mark, met by a read that
    // received nothing (the iSCSI end hands back sense instead of the data of a read that met
    // a mark part-way).
    std::vector<uint8_t> one(8192);
    EXPECT_EQ(ScsiLibReadFile(&d_, out.c_str(), one.data(), 8192), 0x300u);
    EXPECT_EQ(testsupport::ReadFile(out), testsupport::ReadFile(in));
    // Back over both marks and forward over one: the copy again.
    ASSERT_EQ(ScsiLibSpace(&d_, 1, -2), 0u);
    ASSERT_EQ(ScsiLibSpace(&d_, 1, 1), 0u);
    EXPECT_EQ(ScsiLibReadFile(&d_, out.c_str(), one.data(), 8192), 0x300u);
    EXPECT_EQ(testsupport::ReadFile(out), testsupport::ReadFile(in));
}

TEST_F(TapeAgainstTgt, WhatTgtLacksComesBackDecoded) {
    ASSERT_NO_FATAL_FAILURE(Open());
    uint32_t code = ScsiLibDataInit(&d_);
    if (code) code = ScsiLibDataInit(&d_);
    ASSERT_EQ(code, 0u) << std::hex << code;
    uint8_t page[84];
    uint8_t list[80];
    ScsiLibFormatList(list, "ZINTH1");
    struct Row {
        const char* what;
        uint32_t code;
    } rows[] = {
        {"locate", ScsiLibLocate(&d_, 0, 0, 3)},
        {"log sense", ScsiLibLogSensePage(&d_, page, sizeof page, 1, 0)},
        {"format list", ScsiLibFormat(&d_, "ZINTH1")},
    };
    // ILLEGAL REQUEST, invalid operation code, and invalid field in the parameter list; tgt's
    // sense is 18 bytes long, so no device code is read from past its end.
    EXPECT_EQ(rows[0].code, 0x2D63u) << std::hex << rows[0].code;
    EXPECT_EQ(rows[1].code, 0x2D63u) << std::hex << rows[1].code;
    EXPECT_EQ(rows[2].code, 0x3163u) << std::hex << rows[2].code;
    for (const Row& r : rows)
        EXPECT_EQ(r.code & 0xFF0000, 0u) << r.what;
    // A read by address at an earlier block: LOCATE fails, the position is forgotten.
    const uint8_t fixed[12] = {0, 0, 0x10, 8, 0, 0, 0, 0, 0, 0, 0x20, 0};
    ASSERT_EQ(ScsiLibModeSelect(&d_, fixed, sizeof fixed), 0u);
    ASSERT_EQ(ScsiLibModeSense(&d_, 0, 0, 0), 0u);
    std::vector<uint8_t> b(4 * 8192, 9);
    d_.currentBlock = 0;
    ASSERT_EQ(ScsiIfWrite(&d_, 0, b.data(), 4), 0u);
    EXPECT_EQ(ScsiIfRead(&d_, 1, b.data(), 1), 0x2D63u);
    EXPECT_EQ(d_.currentBlock, -1);
}

} // namespace
