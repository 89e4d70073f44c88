// Test helpers: an installation directory of its own for a test, holding copies of the shipped
// numbered texts, with BaseDirectory pointing at it; and the number a call raises.
#pragma once

#include "base/error.h"
#include "base/settings.h"
#include "testsupport/testsupport.h"

#include <filesystem>
#include <functional>

// Runs f as far as the recovery point: the number of the error it raised, or -1 when none.
inline int Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorJump& j) {
        return j.number;
    }
    return -1;
}

class TestHome {
public:
    TestHome() {
        std::filesystem::create_directories(dir_ / "bin/res");
        std::filesystem::create_directories(dir_ / "cfg");
        for (const char* f : {"error.res", "message.res"})
            std::filesystem::copy_file(testsupport::HomeSourceDir() / "bin/res" / f,
                                       dir_ / "bin/res" / f);
        SettingsSetBaseDirectory(dir_.path().c_str());
    }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    testsupport::TempDir dir_;
};
