// A numeric locale whose decimal separator is a comma, for tests of text formats that must not
// follow LC_NUMERIC: an installed one when the system has it, else one made with localedef in a
// temporary directory. The C numeric locale comes back when the object goes.
#pragma once

#include "testsupport/testsupport.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace testsupport {

class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8"})
            if (setlocale(LC_NUMERIC, name)) return;
        WriteFile(dir_ / "comma.def", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                      "grouping 3;3\nEND LC_NUMERIC\n");
        std::string out;
        RunProgram({"localedef", "-c", "-i", (dir_ / "comma.def").string(), "-f", "ANSI_X3.4-1968",
                    (dir_ / "comma").string()},
                   &out);
        setenv("LOCPATH", dir_.path().c_str(), 1);
        setlocale(LC_NUMERIC, "comma");
    }
    ~CommaLocale() {
        setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool Active() const { return localeconv()->decimal_point[0] == ','; }

private:
    TempDir dir_;
};

} // namespace testsupport
