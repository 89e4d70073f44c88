// The audio server's start-up stages under each environment: whether the server program is
// started here (a real child process in the task table), which transport the connection takes,
// what stage 2 reads, and what the one-call family and the periodic switches do; and the server
// lost in the middle of work behind a fault injector.
#include "audio/audioconfig.h"
#include "audio/audioparams.h"
#include "audio/servertest.h"
#include "tasks/mptest.h"
#include "testsupport/tcpfaultproxy.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

using namespace audiotest;

namespace {

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

bool WaitUntil(const std::function<bool()>& condition, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (condition()) return true;
        poll(nullptr, 0, 10);
    }
    return condition();
}

int stageUpCalls = 0;
int CountStageUp() {
    return ++stageUpCalls;
}

class ZozuvStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        ResetClient();
        zozuvReplyTimeoutMs = 3000;
        setAudioHardware(AUDIO_HARDWARE_NONE);
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        ZozuvUnInit();
        testing::internal::GetCapturedStdout();
        ResetClient();
        zozuvReplyTimeoutMs = 10000;
        setAudioHardware(AUDIO_HARDWARE_NONE);
    }
    // The installation's settings of a server that the program starts without arguments.
    std::string Configure(const std::string& extra = "") {
        const std::string log = (home_ / "server.log").string();
        testsupport::WriteFile(home_ / "audioserver.cfg", "log " + log + "\nstore " +
                                                              (home_ / "store").string() + "\n" +
                                                              extra);
        return log;
    }
    TestHome home_;
    RunDir run_;
    Env zinthHome_{"ZINTH_HOME", home_.path().c_str()};
    MpSession mp_{1};
};

TEST_F(ZozuvStartTest, EachEnvironmentStartsWhatItShouldAndConnectsAsItShould) {
    Server own({"--no-block"});
    ASSERT_TRUE(own.ready());
    const std::string fixed = "127.0.0.1:" + std::to_string(FreePort());
    const std::string program = (testsupport::BinDir() / "sim-audioserver").string();
    struct Case {
        const char* what;
        const char* remote; // REMOTE_SAM
        const char* host;   // HOST
        bool configured;    // a server program is configured
        bool started;
        int arena; // the connection's transport
    } cases[] = {
        {"unset, a program configured", nullptr, "here", true, true, 1},
        {"equal to HOST", fixed.c_str(), fixed.c_str(), true, true, 0},
        {"another host", ("localhost:" + std::to_string(own.port())).c_str(), "here", true, false,
         0},
        {"no program configured", ("localhost:" + std::to_string(own.port())).c_str(), nullptr,
         false, false, 0},
    };
    const std::string other = "localhost:" + std::to_string(own.port());
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.started && c.remote) c.remote = other.c_str();
        Env remote("REMOTE_SAM", c.remote);
        Env host("HOST", c.host);
        Configure(c.remote && c.started ? "port " + fixed.substr(fixed.find(':') + 1) + "\n" : "");
        testing::internal::CaptureStdout();
        EXPECT_EQ(KQAudioInit_0(AUDIO_HARDWARE_SERVER, c.configured ? program.c_str() : nullptr),
                  1);
        MpTaskHandle* task = ZozuvServerTask();
        EXPECT_EQ(task != nullptr, c.started);
        if (task) {
            EXPECT_EQ(kill(MpQueryTaskPID(task), 0), 0); // a process of its own
        }
        EXPECT_EQ(KQAudioInit_1(), 1);
        ASSERT_TRUE(p_zozuv_msg);
        EXPECT_EQ(p_zozuv_msg->arena(), c.arena);
        EXPECT_EQ(KQAudioInit_2(), 1);
        KQAudioUnInit();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(p_zozuv_msg, nullptr);
        zozuvFreeObjects(); // the desk's proxies, which the next connection would only forget
        // A server started by the program ends once it has answered the close request.
        if (task) {
            EXPECT_TRUE(WaitUntil([&] { return !MpIsTaskRunning(task); }, 10000));
        }
    }
}

TEST_F(ZozuvStartTest, StageOneWithoutAServerTearsDownAndAnswersZero) {
    Server gone;
    ASSERT_TRUE(gone.ready());
    const std::string host = gone.host();
    gone.Stop();
    Env remote("REMOTE_SAM", host.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(ZozuvInit_0(nullptr), 1);
    EXPECT_EQ(ZozuvInit_1(), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("FATAL ERROR !\nunable to connect to a remote sam\n"
                           "please, check the env. var. REMOTE_SAM\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(zozuvAudioManager, nullptr);
    EXPECT_EQ(p_zozuv_msg, nullptr);
}

TEST_F(ZozuvStartTest, StageTwoBuildsTheDeskAndReadsTheCounts) {
    Server server({"--inputs", "6", "--outputs", "10", "--strips", "2", "--controls", "5"});
    ASSERT_TRUE(server.ready());
    Env remote("REMOTE_SAM", server.host().c_str());
    AuRegisterInitCallBack(CountStageUp);
    stageUpCalls = 0;
    EXPECT_EQ(getNumOverlaysPerAudition(), 1); // the load-time values until stage 2
    testing::internal::CaptureStdout();
    ASSERT_EQ(KQAudioInit(AUDIO_HARDWARE_SERVER), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(getNumAudioInputChannel(), 6);
    EXPECT_EQ(getNumAudioOutputChannel(), 10);
    EXPECT_EQ(getNumAudioAuditionChannel(), 2);
    EXPECT_EQ(getNumOverlaysPerAudition(), 4);
    EXPECT_EQ(AuGetNumStrips(), 2);
    EXPECT_EQ(AuGetNumControls(), 5);
    AuInitDesk(); // as the audio-track module does after the last stage
    EXPECT_EQ(stageUpCalls, 2);
    // The audition count is the client's own: no request asked for it.
    for (const std::string& line : server.Lines())
        EXPECT_EQ(line.find("0002000000000000 0001000000000000 0001000000000000 0007000000000000"),
                  std::string::npos);
}

TEST_F(ZozuvStartTest, TheLocalDeviceTakesNoPartInTheServersStartAndSwitches) {
    Server server;
    ASSERT_TRUE(server.ready());
    Env remote("REMOTE_SAM", server.host().c_str());
    setAudioHardware(AUDIO_HARDWARE_LOCAL);
    EXPECT_EQ(KQAudioPresent(), 1);
    EXPECT_EQ(KQAudioInit(AUDIO_HARDWARE_LOCAL), 0);
    EXPECT_EQ(getAudioHardware(), AUDIO_HARDWARE_LOCAL);
    EXPECT_EQ(p_zozuv_msg, nullptr);
    testing::internal::CaptureStdout();
    zozuvAudioManager = new_zozuv_audio_manager();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(zozuvAudioManager);
    const size_t before = server.Lines().size();
    AuEnablePeriodicCall();
    AuDisablePeriodicCall();
    EXPECT_EQ(server.Lines().size(), before);
    setAudioHardware(AUDIO_HARDWARE_SERVER);
    AuEnablePeriodicCall();
    AuDisablePeriodicCall();
    const auto lines = server.Lines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], Hex(Request({S(2), S(1), S(1), S(34)})));
    EXPECT_EQ(lines[before + 1], Hex(Request({S(2), S(1), S(1), S(35)})));
    AudioCheck(); // the manager's periodic call
    EXPECT_EQ(server.Lines().back(), Hex(Request({S(2), S(1), S(1), S(31)})));
    setAudioHardware(AUDIO_HARDWARE_NONE);
    EXPECT_EQ(KQAudioPresent(), 0);
}

// The audio server lost in the middle of work, with a fault injector between the client and
// the simulated server: every kind of bad reply is numbered error 233 with its reason, the
// connection is closed once, every later call raises at once, and what the error handler puts
// back after an error (the monitor, the output gain) asks nothing of the lost server and
// raises nothing.
TEST_F(ZozuvStartTest, EveryBadReplyIs233AndTheLostServerIsNotAskedAgain) {
    using testsupport::TcpFault;
    zozuvReplyTimeoutMs = 300;
    AudioDevice = AUDIO_DEVICE_ZOZUV;
    struct NoDevice {
        ~NoDevice() { AudioDevice = AUDIO_DEVICE_NONE; }
    } noDevice;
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
