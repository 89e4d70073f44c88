// The configuration keyword of colour correction (see colourconfig.h).
#include "colour/colourconfig.h"

#include <cstdio>
#include <cstring>

#include "base/config.h"
#include "base/eval.h"
#include "colour/colourindirect.h"

namespace {

// A value too long for its variable is refused whole (with a warning), never cut short into
// another directory or extension.
void Set(char* destination, size_t size, const char* value, const char* what) {
    if (!value || !value[0]) return;
    if (std::strlen(value) >= size) {
        std::fprintf(stderr, "Colour: the %s \"%.40s...\" is too long; ignored.\n", what, value);
        return;
    }
    std::snprintf(destination, size, "%s", value);
}

void ColourKeyword() {
    Set(ColourDirectory, sizeof ColourDirectory, EvalChar[1], "directory");
    Set(ColourExtension, sizeof ColourExtension, EvalChar[2], "extension");
}

const FlexCommand kCommands[] = {
    {"Colour", 2, 0, ColourKeyword},
    {"", 0, 0, nullptr},
};

} // namespace

int ColourConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}
