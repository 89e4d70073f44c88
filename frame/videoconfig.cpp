// The video standard and field dominance keywords; see videoconfig.h.
#include "frame/videoconfig.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/videostandard.h"

#include <strings.h>

namespace {

constexpr int ERR_BAD_STANDARD = 297, ERR_BAD_DOMINANCE = 298;

void StandardKeyword() {
    const char* word = EvalChar[1] ? EvalChar[1] : "";
    if (!strcasecmp(word, "PAL"))
        VideoStandard = VIDEO_STANDARD_PAL;
    else if (!strcasecmp(word, "NTSC"))
        VideoStandard = VIDEO_STANDARD_NTSC;
    else
        ErrorFatal(ERR_BAD_STANDARD, word);
}

void DominanceKeyword() {
    const int field = int(EvalFloat[1]);
    if (field != 1 && field != 2) ErrorFatal(ERR_BAD_DOMINANCE, field);
    VideoFieldDominance = field - 1;
}

const FlexCommand VideoStandardCommands[] = {
    {"Standard", 1, 0, StandardKeyword},
    {"FieldDominance", 1, 0, DominanceKeyword},
    {"", 0, 0, nullptr},
};

} // namespace

int VideoStandardConfig(const char* line) {
    return ConfigParseCommands(line, VideoStandardCommands);
}
