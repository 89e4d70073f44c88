// Round trips to the audio server and the desk build, each beside its plain peer: the same
// request and reply bytes echoed between two processes over loopback TCP, and the same 1024-byte
// buffers handed back and forth between two processes through futex-waited words.
#include "audio/audioconfig.h"
#include "audio/audiorefmap.h"
#include "audio/aumanager.h"
#include "audio/exchangeblock.h"
#include "audio/somessage.h"
#include "audio/zozuvclient.h"
#include "audio/zozuvinit.h"
#include "base/settings.h"
#include "testsupport/testsupport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The simulated server as a child process, with its own run directory.
class Server {
public:
    // Forks the server with its standard output on a pipe and waits for the line that tells its
    // port. A pipe that can't be made leaves pid_ at -1 and port_ at 0.
    explicit Server(const std::string& store = "") {
        chmod(dir_.path().c_str(), 0700);
        // Set before the fork, so the child inherits it through execl and the client code in this
        // process sees the same directory.
        setenv("ZINTH_RUN_DIR", dir_.path().c_str(), 1);
        const std::string program = (testsupport::BinDir() / "sim-audioserver").string();
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The setting outlasts execl, so a server whose parent dies early still gets SIGTERM.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], 1);
            if (store.empty())
                execl(program.c_str(), program.c_str(), "--port", "0", nullptr);
            else
                execl(program.c_str(), program.c_str(), "--port", "0", "--store", store.c_str(),
                      nullptr);
            // Reached when execl fails. _exit skips the exit handlers and the copied stdio buffers
            // that belong to the parent.
            _exit(127);
        }
        // With the parent's copy of the write end closed, a child that dies hangs up the pipe and
        // poll returns at once instead of after its ten seconds.
        close(out[1]);
        char said[64] = {};
        pollfd p = {out[0], POLLIN, 0};
        // The port's digits start at the seventh byte: six characters and then "40123" give 40123.
        // A reply of six bytes or fewer, or none in time, leaves port_ at 0. The zeroed buffer and
        // the byte held back keep the text terminated for atoi.
        if (poll(&p, 1, 10000) > 0 && read(out[0], said, sizeof said - 1) > 6)
            port_ = std::atoi(said + 6);
        close(out[0]);
    }
    ~Server() {
        // The test matters because kill with -1 would signal every process it may reach. Waiting
        // here means the server is gone before dir_, destroyed after this body, is removed.
        if (pid_ > 0) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    testsupport::TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Connects and makes the manager; the caller tears down with Disconnect.
bool Connect(bool block, const Server& server) {
    std::string host = server.host();
    // The client's console lines would mix with the benchmark's table.
    std::fflush(stdout);
    // Keeps the real standard output under a second descriptor while descriptor 1 points to
    // /dev/null.
    const int console = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    // A null host asks for the block instead of a TCP address; zero means the client came up.
    bool ok = init_zozuv_client(block ? nullptr : host.data()) == 0;
    if (ok) {
        zozuvAudioManager = new zozuv_audio_manager;
        ok = !p_zozuv_msg->failed();
    }
    // Flushed while descriptor 1 is still /dev/null; text left in the buffer would otherwise reach
    // the console once it is restored.
    std::fflush(stdout);
    dup2(console, 1);
    close(console);
    return ok;
}

void Disconnect() {
    std::fflush(stdout);
    const int console = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    // The manager is deleted under the same redirection as in Connect, so lines printed on the way
    // down stay out of the table too.
    delete zozuvAudioManager;
    zozuvAudioManager = nullptr;
    std::fflush(stdout);
    dup2(console, 1);
    close(console);
}

void BM_GetIndex(benchmark::State& state) {
    const bool block = state.range(0);
    Server server;
    if (!Connect(block, server)) {
        state.SkipWithError("no server");
        return;
    }
    sound_control* control = zozuvAudioManager->get_control(0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(control->get_index());
    state.SetItemsProcessed(state.iterations());
    // The control goes before the manager that handed it out, and the server, a local, ends after
    // both.
    delete control;
    Disconnect();
}
// Real time is measured because much of a round trip is spent waiting on another process, which
// this one's CPU time would miss.
BENCHMARK(BM_GetIndex)->Arg(0)->Arg(1)->ArgName("block")->UseRealTime();

// The same 40 request bytes and 24 reply bytes between two processes over loopback TCP.
void BM_EchoTcp(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    // The bind left the port at zero for the kernel to choose; this reads the choice back into a
    // for the connect below.
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    // Listening starts before the fork, so the parent's connect can queue even if the child has
    // not reached accept.
    listen(listener, 1);
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = accept(listener, nullptr, nullptr);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        uint8_t request[40], reply[24] = {3};
        // The request is taken as 8 bytes and then 32, so a round costs two reads here, as the
        // reply does on the other side (8 and 16). When the parent closes its end, recv returns 0
        // and the loop stops.
        while (recv(fd, request, 8, MSG_WAITALL) == 8 &&
               recv(fd, request + 8, 32, MSG_WAITALL) == 32)
            send(fd, reply, sizeof reply, 0);
        _exit(0);
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    uint8_t request[40] = {40}, reply[24];
    for (auto _ : state) {
        send(fd, request, sizeof request, 0);
        recv(fd, reply, 8, MSG_WAITALL);
        recv(fd, reply + 8, 16, MSG_WAITALL);
    }
    state.SetItemsProcessed(state.iterations());
    // This must come before waitpid: the child leaves its loop on the end of the stream. It holds
    // no copy of fd, which was opened after the fork.
    close(fd);
    close(listener);
    waitpid(child, nullptr, 0);
}
BENCHMARK(BM_EchoTcp)->UseRealTime();

// Two 1024-byte slots and their state words in shared memory, handed back and forth.
void BM_FutexPingPong(benchmark::State& state) {
    // Mapped shared and before the fork, so both processes work on the same pages.
    void* memory = mmap(nullptr, sizeof(ZozuvExchangeBlock), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto* b = static_cast<ZozuvExchangeBlock*>(memory);
    b->requestState.store(ZOZUV_SLOT_FREE);
    b->replyState.store(ZOZUV_SLOT_FREE);
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        uint8_t buffer[ZOZUV_SLOT_BYTES];
        for (;;) {
            // A wait that ends without the word reaching the state is simply begun again, so the
            // child outlasts pauses between requests.
            while (!ZozuvWaitWord(&b->sleepers, &b->requestState, ZOZUV_SLOT_POSTED, 1000)) {
            }
            std::memcpy(buffer, b->request, sizeof buffer);
            // The request slot is freed as soon as it is copied out, before the reply is made. A
            // side touches a slot's bytes between seeing the state it waits for and posting the
            // next one.
            ZozuvPostWord(&b->sleepers, &b->requestState, ZOZUV_SLOT_FREE);
            // A first byte of 0xff is the stop sign; the measured requests carry 40 there.
            if (buffer[0] == 0xff) _exit(0);
            while (!ZozuvWaitWord(&b->sleepers, &b->replyState, ZOZUV_SLOT_FREE, 1000)) {
            }
            std::memcpy(b->reply, buffer, sizeof buffer);
            ZozuvPostWord(&b->sleepers, &b->replyState, ZOZUV_SLOT_POSTED);
        }
    }
    uint8_t request[ZOZUV_SLOT_BYTES] = {40}, reply[ZOZUV_SLOT_BYTES];
    for (auto _ : state) {
        ZozuvWaitWord(&b->sleepers, &b->requestState, ZOZUV_SLOT_FREE, 1000);
        std::memcpy(b->request, request, sizeof request);
        ZozuvPostWord(&b->sleepers, &b->requestState, ZOZUV_SLOT_POSTED);
        ZozuvWaitWord(&b->sleepers, &b->replyState, ZOZUV_SLOT_POSTED, 1000);
        std::memcpy(reply, b->reply, sizeof reply);
        ZozuvPostWord(&b->sleepers, &b->replyState, ZOZUV_SLOT_FREE);
    }
    state.SetItemsProcessed(state.iterations());
    // One more request, with the stop sign, ends the child. It sends no reply to this one, so the
    // parent goes straight to waitpid.
    request[0] = 0xff;
    ZozuvWaitWord(&b->sleepers, &b->requestState, ZOZUV_SLOT_FREE, 1000);
    std::memcpy(b->request, request, sizeof request);
    ZozuvPostWord(&b->sleepers, &b->requestState, ZOZUV_SLOT_POSTED);
    waitpid(child, nullptr, 0);
    munmap(memory, sizeof(ZozuvExchangeBlock));
}
BENCHMARK(BM_FutexPingPong)->UseRealTime();

// The desk of 4 strips of 8 controls, built from the server (goal: under 50 ms).
void BM_BuildDesk(benchmark::State& state) {
    const bool block = state.range(0);
    Server server;
    if (!Connect(block, server)) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        AuMaster* master = AuBuildMaster();
        benchmark::DoNotOptimize(master);
        // Deleting the desk and reconnecting are kept off the clock, leaving the build alone in
        // the figure.
        state.PauseTiming();
        delete master;
        // The desk's proxies stay alive for the connection: a fresh one for every build.
        Disconnect();
        Connect(block, server);
        state.ResumeTiming();
    }
    // Closes the connection made at the end of the last round.
    Disconnect();
}
BENCHMARK(BM_BuildDesk)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("block")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference map of a store of 10,000 files, two requests a file (goal: under 1 s over TCP).
void BM_RefMap(benchmark::State& state) {
    // Declared before the server, so the directory is removed after the server has stopped.
    testsupport::TempDir store;
    for (int i = 0; i < state.range(0); ++i) {
        char name[32];
        // The number is padded to five digits, so file 7 is f00007.aiff; the files are empty.
        std::snprintf(name, sizeof name, "f%05d.aiff", i);
        testsupport::WriteFile(store / name, "");
    }
    Server server(store.path().string());
    if (!Connect(false, server)) {
        state.SkipWithError("no server");
        return;
    }
    setAudioHardware(AUDIO_HARDWARE_SERVER);
    for (auto _ : state) {
        audioRefMap* map = initAudioRefMap(nullptr);
        // A map that misses files would look fast, so a wrong count marks the run as failed.
        if (map->getNumEntries() != state.range(0)) state.SkipWithError("files missing");
        unInitAudioRefMap();
    }
    setAudioHardware(AUDIO_HARDWARE_NONE);
    Disconnect();
}
BENCHMARK(BM_RefMap)->Arg(10000)->ArgName("files")->Unit(benchmark::kMillisecond)->UseRealTime();

// The audio start-up stages 0 to 2 with the server device, a desk of 4 x 8 and a store of 1,000
// files (goal: under 2 s); the server already runs (REMOTE_SAM names it), a fresh one each time.
void BM_AudioStages(benchmark::State& state) {
    testsupport::TempDir store;
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.aiff", i);
        testsupport::WriteFile(store / name, "");
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the server can be ended inside the loop, while the clock is
        // stopped.
        auto server = std::make_unique<Server>(store.path().string());
        setenv("REMOTE_SAM", server->host().c_str(), 1);
        unsetenv("HOST");
        AudioDevice = AUDIO_DEVICE_ZOZUV;
        // The redirection spans the timed part as well, since the stages run between here and the
        // restore below.
        std::fflush(stdout);
        const int console = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        state.ResumeTiming();
        AudioInit_0();
        AudioInit_1();
        AudioInit_2();
        state.PauseTiming();
        if (!refMap || refMap->getNumEntries() != 1000) state.SkipWithError("map incomplete");
        AudioUnInit();
        zozuvFreeObjects();
        std::fflush(stdout);
        dup2(console, 1);
        close(console);
        unsetenv("REMOTE_SAM");
        // Ended after the client side is down and before the clock resumes, so the wait for its
        // exit is not counted.
        server.reset();
        state.ResumeTiming();
    }
    AudioResetForTests();
}
// The count is fixed because the untimed set-up of a round would otherwise be repeated as often as
// the library chose.
BENCHMARK(BM_AudioStages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
