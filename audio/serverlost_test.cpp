// The audio server lost in the middle of work, with a fault injector between the client and
// the simulated server: every kind of bad reply is numbered error 233 with its reason, the
// connection is closed once, every later call raises at once, and what the error handler puts
// back after an error (the monitor, the output gain) and a sound nobody holds any more ask
// nothing of the lost server and raise nothing.
#include "audio/audioconfig.h"
#include "audio/audioparams.h"
#include "audio/audiorefmap.h"
#include "audio/servertest.h"
#include "testsupport/tcpfaultproxy.h"

#include <chrono>

using namespace audiotest;

namespace {

// A reply of the audio server: its header's first byte counts its 8-byte cells.
size_t WholeReply(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const size_t bytes = size_t(data[0] ? data[0] : 1) * 8;
    return size >= bytes ? bytes : 0;
}

class ServerLost : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        ResetClient();
        zozuvReplyTimeoutMs = 300;
        setAudioHardware(AUDIO_HARDWARE_NONE);
        AudioDevice = AUDIO_DEVICE_ZOZUV;
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        ZozuvUnInit();
        testing::internal::GetCapturedStdout();
        ResetClient();
        zozuvReplyTimeoutMs = 10000;
        setAudioHardware(AUDIO_HARDWARE_NONE);
        AudioDevice = AUDIO_DEVICE_NONE;
    }
    TestHome home_;
    RunDir run_;
};

TEST_F(ServerLost, EveryBadReplyIs233AndTheLostServerIsNotAskedAgain) {
    using testsupport::TcpFault;
    const struct Case {
        const char* what;
        TcpFault fault;
        const char* reason;
    } cases[] = {
        {"a 200-cell header", {TcpFault::SET_BYTE, 0, 200}, "reply header of 200 cells"},
        {"a 255-cell header", {TcpFault::SET_BYTE, 0, 255}, "reply header of 255 cells"},
        {"a 0-cell header", {TcpFault::SET_BYTE, 0, 0}, "reply header of 0 cells"},
        // The acknowledgement's short, in the first two bytes of the last cell: 100 becomes 66.
        {"an unsynchronised acknowledgement", {TcpFault::SET_BYTE, -7, 66}, "out of step"},
        {"a reply cut short", {TcpFault::CUT, 12, 0}, "in the middle of reply"},
        {"silence", {TcpFault::SILENCE, 0, 0}, "no reply header within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetClient();
        Server server;
        ASSERT_TRUE(server.ready());
        testsupport::TcpFaultProxy proxy(server.port(), WholeReply);
        ASSERT_TRUE(proxy.ready());
        Env remote("REMOTE_SAM", ("127.0.0.1:" + std::to_string(proxy.port())).c_str());
        testing::internal::CaptureStdout();
        ASSERT_EQ(KQAudioInit(AUDIO_HARDWARE_SERVER), 1);
        AudioMonitorSet(1); // the desk answers through the proxy
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(zozuvServerLost());
        ASSERT_GT(proxy.replies(), 0);

        proxy.Arm(c.fault);
        testing::internal::CaptureStdout();
        const int raised = Raised([] { AudioMonitorSet(0); });
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(proxy.applied());
        EXPECT_EQ(raised, ZOZUV_ERROR_CONNECTION);
        EXPECT_NE(std::string(ErrorLastText()).find(c.reason), std::string::npos)
            << ErrorLastText();
        EXPECT_TRUE(zozuvServerLost());

        // What the error handler puts back after the error: nothing raised, nothing sent.
        testing::internal::CaptureStdout();
        EXPECT_EQ(Raised([] {
                      AudioMonitorSet(0);
                      AudioSetOutputLevel();
                  }),
                  -1);
        testing::internal::GetCapturedStdout();
        // A call that needs the server answers its error at once, with the first reason.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Raised([] { zozuvAudioManager->get_preroll(); }), ZOZUV_ERROR_CONNECTION);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
        EXPECT_NE(std::string(ErrorLastText()).find(c.reason), std::string::npos)
            << ErrorLastText();
        EXPECT_EQ(proxy.bytesAfterFault(), 0);
        testing::internal::CaptureStdout();
        ZozuvUnInit();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(proxy.bytesAfterFault(), 0) << "the lost server was said goodbye to";
    }
}

} // namespace
