// Test helper: an installation directory of its own for a test, holding copies of the shipped
// numbered texts, with BaseDirectory pointing at it.
#pragma once

#include "libsource/framework/settings.h"
#include "testsupport/testsupport.h"

#include <filesystem>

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
