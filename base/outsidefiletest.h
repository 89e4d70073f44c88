// Test helpers: the names a reader of files from outside must refuse at once (a link to a device,
// a FIFO with no writer, a folder, a sparse file past the reader's bound, a file that grows
// while it is read), and a run of a page's loader that says what the operator reads and how
// long it took. A loader that hangs ends the test program rather than the test run.
#pragma once

#include "base/error.h"
#include "base/library.h"
#include "base/settings.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The shipped error texts read for the length of a test (so that a refusal's words can be
// looked for), from an installation of its own; the installation directory is put back after.
class OutsideErrorTexts {
public:
    OutsideErrorTexts() : saved_(BaseDirectory) {
        std::filesystem::create_directories(dir_.path() / "bin/res");
        std::filesystem::copy_file(testsupport::HomeSourceDir() / "bin/res/error.res",
                                   dir_.path() / "bin/res/error.res");
        SettingsSetBaseDirectory(dir_.path().c_str());
        ErrorInit();
    }
    ~OutsideErrorTexts() { SettingsSetBaseDirectory(saved_.c_str()); }
    OutsideErrorTexts(const OutsideErrorTexts&) = delete;
    OutsideErrorTexts& operator=(const OutsideErrorTexts&) = delete;

private:
    std::string saved_;
    testsupport::TempDir dir_;
};

struct OutsideKind {
    const char* kind;  // for the test's messages
    const char* name;  // the file's name, without the extension
    const char* words; // what the refusal says of it ("" when any numbered refusal will do)
};

// The kinds every reader refuses, the growing file last.
inline const std::vector<OutsideKind>& OutsideKinds() {
    static const std::vector<OutsideKind> kinds = {
        {"a link to a device", "device", "it is a device, not a file"},
        {"a FIFO", "fifo", "it is a FIFO, not a file"},
        {"a folder", "folder", "it is a folder, not a file"},
        {"a sparse file past the bound", "sparse", "it is larger than"},
        {"a file that grows while it is read", "growing", ""},
    };
    return kinds;
}

// Makes the files of OutsideKinds in dir with the extension; the sparse one is 2 GB (past any
// setup's or list's bound, and stored as nothing).
inline void OutsideMakeKinds(const std::filesystem::path& dir, const std::string& extension) {
    auto at = [&](const char* name) { return dir / (std::string(name) + "." + extension); };
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink("/dev/zero", at("device"));
    if (mkfifo(at("fifo").c_str(), 0600) != 0) std::perror("mkfifo");
    std::filesystem::create_directory(at("folder"));
    {
        const int fd = ::open(at("sparse").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, off_t(2) << 30) != 0) std::perror("sparse file");
        if (fd >= 0) ::close(fd);
    }
    testsupport::WriteFile(at("growing"), "");
}

// Appends to a file for as long as it lives (at most 256 MB), from a thread of its own.
class OutsideGrower {
public:
    explicit OutsideGrower(const std::filesystem::path& path) {
        thread_ = std::thread([this, path] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd < 0) return;
            const std::string block(65536, 'x');
            for (size_t written = 0; !stop_ && written < (size_t(256) << 20);
                 written += block.size())
                if (::write(fd, block.data(), block.size()) < 0) break;
            ::close(fd);
        });
        // The reader starts on a file that is growing already.
        while (std::filesystem::file_size(path) == 0)
            std::this_thread::yield();
    }
    ~OutsideGrower() {
        stop_ = true;
        thread_.join();
    }
    OutsideGrower(const OutsideGrower&) = delete;
    OutsideGrower& operator=(const OutsideGrower&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct OutsideOutcome {
    int raised = -1;    // the error number raised, -1 when none
    std::string text;   // the raised error's text, empty when none
    double seconds = 0; // how long the loader took
};

// Runs load on the calling (main) thread; a load that has not ended within 20 seconds ends the
// program with a report, as a hang would otherwise stop the whole test run.
inline OutsideOutcome OutsideRun(const std::function<void()>& load, const std::string& what) {
    std::atomic<bool> done{false};
    std::thread watchdog([&done, what] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!done) {
            std::fprintf(stderr, "the loader hangs on %s\n", what.c_str());
            std::_Exit(1);
        }
    });
    OutsideOutcome out;
    const auto start = std::chrono::steady_clock::now();
    try {
        load();
    } catch (const ErrorJump& j) {
        out.raised = j.number;
        out.text = ERROR_Buffer;
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    watchdog.join();
    return out;
}

// Every kind through load(path): each ends within a second in a text that names the file and
// says what is wrong with it. shown returns what the page put on the message line when the
// loader reports by a message rather than an error (empty when it shows nothing).
inline void OutsideExpectRefused(const std::filesystem::path& dir, const std::string& extension,
                                 const std::function<void(const std::string& path)>& load,
                                 const std::function<std::string()>& shown = nullptr) {
    OutsideMakeKinds(dir, extension);
    for (const OutsideKind& k : OutsideKinds()) {
        const std::string path = (dir / (std::string(k.name) + "." + extension)).string();
        OutsideOutcome out;
        if (std::string(k.name) == "growing") {
            OutsideGrower grower(path);
            out = OutsideRun([&] { load(path); }, k.kind);
        } else {
            out = OutsideRun([&] { load(path); }, k.kind);
        }
        std::string text = out.text;
        if (text.empty() && shown) text = shown();
        EXPECT_LT(out.seconds, 1.0) << k.kind;
        EXPECT_FALSE(text.empty()) << k.kind << ": nothing said";
        if (k.words[0]) {
            EXPECT_NE(text.find(path), std::string::npos) << k.kind << ": " << text;
            EXPECT_NE(text.find(k.words), std::string::npos) << k.kind << ": " << text;
        }
    }
}

// The file record of a page's Load item, from its function table (ended by a nameless row).
template <class Row>
LibraryFileRecord* OutsidePageRecord(Row* table, const char* name) {
    for (Row* f = table; f->name && f->name[0]; ++f)
        if (std::strcmp(f->name, name) == 0) return static_cast<LibraryFileRecord*>(f->value);
    ADD_FAILURE() << "no item " << name;
    return nullptr;
}

// A stream that never ends: every read gives the byte, or, with failing, every read fails (as
// a device that errors does). fclose it.
inline FILE* OutsideEndlessStream(int byte, bool failing = false) {
    struct Source {
        int byte;
        bool failing;
    };
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buffer, size_t size) -> ssize_t {
        const auto* s = static_cast<Source*>(c);
        if (s->failing) {
            errno = EIO;
            return -1;
        }
        std::memset(buffer, s->byte, size);
        return ssize_t(size);
    };
    io.close = [](void* c) {
        delete static_cast<Source*>(c);
        return 0;
    };
    return fopencookie(new Source{byte, failing}, "r", io);
}
