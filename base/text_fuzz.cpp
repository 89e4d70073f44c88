// Fuzz target for the text the base reads from files: numbered-text files, printf formats,
// expressions, parameter lists, assignments and path names. Any input must end in a value or a
// numbered error, never in an overrun. The first byte picks the reader.
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/resfile.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string line = text.substr(0, text.find('\0'));
    try {
        switch (data[0] % 6) {
        case 0: {
            ResTable t;
            ResParse(text, 808, "unknown", &t);
            if (!t.slots.empty() && t.slots[0].text) {
                std::string sig;
                if (ResFormatSignature(t.slots[0].text, &sig) && sig.empty()) {
                    char out[200];
                    std::snprintf(out, sizeof out, t.slots[0].text,
                                  0); // a format without conversions
                }
            }
            break;
        }
        case 1: {
            std::string sig;
            ResFormatSignature(line.c_str(), &sig);
            break;
        }
        case 2:
            EvalString(line.c_str());
            break;
        case 3:
            EvalParameters(line.c_str(), data[0] % 200);
            break;
        case 4:
            if (TotalVariables >= EVAL_MAX_VARIABLES - 1) EvalReset();
            EvalAssign(line.c_str());
            break;
        case 5: {
            char path[LIBRARY_PATH_SIZE];
            LibraryMakePath("~/dir", "ext", line.c_str(), path);
            break;
        }
        }
    } catch (const ErrorJump&) {
    }
    return 0;
}
