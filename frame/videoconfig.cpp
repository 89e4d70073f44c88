// The video standard and field dominance keywords; see videoconfig.h.
#include "frame/videoconfig.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/videostandard.h"

#include <strings.h>

#include <cstdio>

namespace {

// Handles configuration lines that set the shared video globals. VideoStandardConfig passes a line
// to ConfigParseCommands with a table that pairs each keyword with a handler. A handler takes no
// parameters: it reads its arguments from EvalChar and EvalFloat, index 1 being the first, and
// stores the result in a Video global.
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
    // The fraction is dropped before the check, so 2.9 counts as field 2.
    const int field = int(EvalFloat[1]);
    if (field != 1 && field != 2) ErrorFatal(ERR_BAD_DOMINANCE, field);
    // Stored from zero: "FieldDominance 2" gives 1.
    VideoFieldDominance = field - 1;
}

// The monitor's mode: a word of the rate table, or any other text for a custom format (with its
// refresh rate when given).
void HiResKeyword() {
    static const char* const words[9] = {"60HZ",  "60HZF", "30HZF", "50HZ",  "50HZF",
                                         "25HZF", "72HZ",  "76HZ",  "100HZF"};
    const char* word = EvalChar[1] ? EvalChar[1] : "";
    for (int i = 0; i < 9; ++i)
        if (!strcasecmp(word, words[i])) {
            // The index itself is the stored mode, so the order of the words matters: 50HZ is 3,
            // and 9 means custom.
            VideoHiresRate = i;
            std::printf("HIRES RATE : %s\n", words[i]);
            return;
        }
    VideoHiresRate = 9;
    // A missing, zero or negative rate keeps the earlier custom rate.
    const int hz = EvalChar[2] && *EvalChar[2] ? int(EvalFloat[2]) : 0;
    if (hz > 0) VideoHiresRateCustomHz = hz;
    std::printf("HIRES RATE : CUSTOM - %s, Rate %d Hz\n", word, VideoHiresRateCustomHz);
}

const FlexCommand VideoStandardCommands[] = {
    {"Standard", 1, 0, StandardKeyword},
    {"FieldDominance", 1, 0, DominanceKeyword},
    {"HiRes", 2, 0, HiResKeyword},
    {"", 0, 0, nullptr},
};

} // namespace

int VideoStandardConfig(const char* line) {
    return ConfigParseCommands(line, VideoStandardCommands);
}
