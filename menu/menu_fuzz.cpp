// Fuzz target for the menu definition reader: any menu file must be read into the tables or end
// in a numbered error, never in an overrun. The first byte chooses whether the system variables
// are assigned first (so that inputs can also reach the end of a read).
#include "base/error.h"
#include "base/eval.h"
#include "display/xgraphics.h"
#include "menu/flex.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int32_t Value = 0;
MenuFunctionRecord FuzzFunctions[] = {
    {"Button", MENU_TYPE_BUTTON, MENU_FN_TITLE, &Value, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"Reel", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

// The fuzzer's scratch directory, removed when the process ends.
const std::filesystem::path& Directory() {
    static const struct Scratch {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zinth-menu-fuzz-" + std::to_string(getpid()));
        Scratch() { std::filesystem::create_directories(path / "icons"); }
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } dir;
    return dir.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    GraphicsWidth = 1280;
    GraphicsHeight = 1024;
    FlexRegisterFunctions(FLEX_PROGRAM, FuzzFunctions);
    std::string text;
    if (data[0] & 1)
        for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
            text += std::string(v->name) + " = 1\n";
    text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream(Directory() / "fuzz.menu", std::ios::binary) << text;
    std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", Directory().c_str());
    std::snprintf(FlexDefault, sizeof FlexDefault, "fuzz");
    EvalReset();
    try {
        FlexRead("menu");
    } catch (const ErrorJump&) {
    }
    return 0;
}
