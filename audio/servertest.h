// Tests' handle on the simulated audio server: started as a child process with the options
// given, on a free loopback port and on the exchange block of the test's own run directory,
// waited for until it says "ready PORT"; ended with the handle. The client's state (message
// object, manager, desk) is reset around each test.
#pragma once

#include "audio/aiff.h"
#include "audio/audioconfig.h"
#include "audio/aumanager.h"
#include "audio/somessage.h"
#include "audio/zozuvclient.h"
#include "audio/zozuvinit.h"
#include "base/settings.h"
#include "base/testhome.h"
#include "testsupport/peerprocess.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace audiotest {

// Sets or unsets an environment variable for the life of the object.
class Env {
public:
    Env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Env() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A run directory of the test's own, so that its exchange block is nobody else's.
class RunDir {
public:
    RunDir() {
        chmod(dir_.path().c_str(), 0700);
        const char* old = std::getenv("ZINTH_RUN_DIR");
        if (old) old_ = old, hadOld_ = true;
        setenv("ZINTH_RUN_DIR", dir_.path().c_str(), 1);
    }
    ~RunDir() {
        if (hadOld_)
            setenv("ZINTH_RUN_DIR", old_.c_str(), 1);
        else
            unsetenv("ZINTH_RUN_DIR");
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    testsupport::TempDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

class Server {
public:
    explicit Server(std::vector<std::string> options = {}, const std::string& logPath = "") {
        log_ = logPath.empty() ? (dir_ / "requests.log").string() : logPath;
        store_ = (dir_ / "store").string();
        std::vector<std::string> args = {(testsupport::BinDir() / "sim-audioserver").string(),
                                         "--port",
                                         "0",
                                         "--log",
                                         log_,
                                         "--store",
                                         store_};
        args.insert(args.end(), options.begin(), options.end());
        peer_ = std::make_unique<testsupport::PeerProcess>(std::move(args));
        if (peer_->ready()) port_ = std::atoi(peer_->readyWords().c_str());
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool ready() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return peer_->pid(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::string& store() const { return store_; }
    // Ends the server: asked to (SIGTERM) or at once (SIGKILL), as a crash would.
    void Stop(int sig = SIGTERM) {
        if (sig == SIGKILL)
            peer_->Kill();
        else if (!peer_->Stop(10000))
            peer_->Kill();
    }
    // The log's lines that begin with prefix ("> " requests, "! " refusals), without it.
    std::vector<std::string> Lines(const std::string& prefix = "> ") const {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::ReadFile(log_));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        return lines;
    }
    std::string Log() const { return testsupport::ReadFile(log_); }

private:
    testsupport::TempDir dir_;
    std::string log_, store_;
    std::unique_ptr<testsupport::PeerProcess> peer_;
    int port_ = 0;
};

// A whole reply of the server in a stream (the fault injector's framing): its header's first
// byte counts its 8-byte cells; 0 while more is needed.
inline size_t WholeReply(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const size_t bytes = size_t(data[0] ? data[0] : 1) * 8;
    return size >= bytes ? bytes : 0;
}

// Resets what the client keeps between tests.
inline void ResetClient() {
    testing::internal::CaptureStdout();
    ZozuvUnInit();
    testing::internal::GetCapturedStdout();
    if (p_zozuv_msg) {
        delete p_zozuv_msg;
        p_zozuv_msg = nullptr;
    }
    zozuvFreeObjects();
    setNumAudioInputChannel(0);
    setNumAudioOutputChannel(0);
    setNumAudioAuditionChannel(0);
    setNumOverlaysPerAudition(1);
}

// sox's samples of an AIFF file, raw and big-endian; empty when sox cannot read it.
inline std::string SoxSamples(const std::filesystem::path& file) {
    std::string out;
    if (testsupport::RunProgram(
            {"sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-B", "-"}, &out) != 0)
        return "";
    return out;
}

// The simulated server's configuration in the installation home: its request log and its store
// (made), as the module starts it as its child.
inline void ServerConfigInHome(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "store");
    testsupport::WriteFile(home / "audioserver.cfg", "log " + (home / "server.log").string() +
                                                         "\nstore " + (home / "store").string() +
                                                         "\n");
}

// The module stopped (its server child ended), the client reset, the module's settings back to
// their defaults; the console's lines swallowed.
inline void ServerDeviceDown() {
    testing::internal::CaptureStdout();
    AudioUnInit();
    testing::internal::GetCapturedStdout();
    ResetClient();
    AudioResetForTests();
}

// Connects over TCP ("" host: the shared block); true when connected.
inline bool Connect(const std::string& host) {
    std::string h = host;
    return init_zozuv_client(host.empty() ? nullptr : h.data()) == 0;
}

// Hex of the cells, as the server logs them.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i && i % 8 == 0) out += ' ';
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out += b;
    }
    return out;
}

// A request as it should go out: the header byte, then one cell per value (shorts in bytes
// 0-1, strings as a count and text cells).
struct Cell {
    enum Kind { SHORT, LONG, DOUBLE, TEXT } kind;
    long l = 0;
    double d = 0;
    std::string t;
};
inline Cell S(long v) {
    return {Cell::SHORT, v, 0, ""};
}
inline Cell L(long v) {
    return {Cell::LONG, v, 0, ""};
}
inline Cell D(double v) {
    return {Cell::DOUBLE, 0, v, ""};
}
inline Cell T(const std::string& t) {
    return {Cell::TEXT, 0, 0, t};
}
inline std::vector<uint8_t> Request(const std::vector<Cell>& cells) {
    std::vector<uint8_t> out(8, 0);
    auto put = [&](uint64_t v) {
        for (int i = 7; i >= 0; --i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    for (const Cell& c : cells) {
        switch (c.kind) {
        case Cell::SHORT:
            put(uint64_t(uint16_t(c.l)) << 48);
            break;
        case Cell::LONG:
            put(uint64_t(uint32_t(c.l)) << 32);
            break;
        case Cell::DOUBLE: {
            uint64_t v;
            std::memcpy(&v, &c.d, 8);
            put(v);
            break;
        }
        case Cell::TEXT: {
            const size_t n = c.t.size() / 8 + 1;
            put(uint64_t(n) << 48);
            std::vector<uint8_t> text(n * 8, 0);
            std::memcpy(text.data(), c.t.data(), c.t.size());
            out.insert(out.end(), text.begin(), text.end());
            break;
        }
        }
    }
    out[0] = uint8_t(out.size() % 256);
    return out;
}

} // namespace audiotest
