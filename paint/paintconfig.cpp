// The paint page's configuration keywords.
#include "paint/paintconfig.h"

#include "base/config.h"
#include "base/eval.h"
#include "base/message.h"

#include <cstdio>
#include <cstring>

// Takes one configuration line and copies its directory and extension into the global pair that
// its keyword names. PaintConfig hands the line to the shared parser together with kCommands; the
// matching entry's handler calls Pair, which reads the parsed values from EvalChar. Arrays without
// an initial value start as empty strings until a line sets them.
char BrushDirectory[PAINT_DIRECTORY_SIZE], BrushExtension[PAINT_EXTENSION_SIZE] = "brush";
char MediumDirectory[PAINT_DIRECTORY_SIZE], MediumExtension[PAINT_EXTENSION_SIZE] = "medium";
char PaperDirectory[PAINT_DIRECTORY_SIZE], PaperExtension[PAINT_EXTENSION_SIZE] = "paper";
char SetDirectory[PAINT_DIRECTORY_SIZE] = "~/set", SetExtension[PAINT_EXTENSION_SIZE] = "set";
char PictureDirectory[PAINT_DIRECTORY_SIZE] = "~/picture",
     PictureExtension[PAINT_EXTENSION_SIZE] = "sgi";
char MaskDirectory[PAINT_DIRECTORY_SIZE] = "~/mask", MaskExtension[PAINT_EXTENSION_SIZE] = "sgi";
char CutoutDirectory[PAINT_DIRECTORY_SIZE], CutoutExtension[PAINT_EXTENSION_SIZE] = "sgi";
char PaletteDirectory[PAINT_DIRECTORY_SIZE] = "~/palette",
     PaletteExtension[PAINT_EXTENSION_SIZE] = "pal";
char GeometryDirectory[PAINT_DIRECTORY_SIZE], GeometryExtension[PAINT_EXTENSION_SIZE] = "geom";
char AutoPaintDirectory[PAINT_DIRECTORY_SIZE], AutoPaintExtension[PAINT_EXTENSION_SIZE] = "auto";
char SequenceDirectory[PAINT_DIRECTORY_SIZE], SequenceExtension[PAINT_EXTENSION_SIZE] = "seq";

namespace {

// Set only while PaintConfig runs, so that Pair can quote the line in its message.
const char* CurrentLine = "";

// Both values or neither: a line with a value too long for its field changes nothing.
void Pair(char* directory, char* extension) {
    const char* d = EvalChar[1] ? EvalChar[1] : "";
    const char* e = EvalChar[2] ? EvalChar[2] : "";
    // The sizes count the NUL, so at most 2047 and 19 characters fit. Both lengths are tested
    // before either copy.
    if (std::strlen(d) >= size_t(PAINT_DIRECTORY_SIZE) ||
        std::strlen(e) >= size_t(PAINT_EXTENSION_SIZE)) {
        char text[160];
        std::snprintf(text, sizeof text, "PAINT : value too long, line ignored: %.100s",
                      CurrentLine);
        MessageDisplay(0, text);
        return;
    }
    std::snprintf(directory, PAINT_DIRECTORY_SIZE, "%s", d);
    // An empty or absent extension keeps the present one, whereas an empty directory replaces the
    // old.
    if (e[0]) std::snprintf(extension, PAINT_EXTENSION_SIZE, "%s", e);
}

#define PAINT_PAIR(Name) [] { Pair(Name##Directory, Name##Extension); }
// No count is passed with the table, so the entry with the empty name must stay last.
const FlexCommand kCommands[] = {
    {"Brush", 2, 0, PAINT_PAIR(Brush)},
    {"Medium", 2, 0, PAINT_PAIR(Medium)},
    {"Paper", 2, 0, PAINT_PAIR(Paper)},
    {"Set", 2, 0, PAINT_PAIR(Set)},
    {"Picture", 2, 0, PAINT_PAIR(Picture)},
    {"Mask", 2, 0, PAINT_PAIR(Mask)},
    {"Cutout", 2, 0, PAINT_PAIR(Cutout)},
    {"Palette", 2, 0, PAINT_PAIR(Palette)},
    {"Geometry", 2, 0, PAINT_PAIR(Geometry)},
    {"AutoPaint", 2, 0, PAINT_PAIR(AutoPaint)},
    {"Sequence", 2, 0, PAINT_PAIR(Sequence)},
    {"Paint", 1, 0, [] {}},
    {"", 0, 0, nullptr},
};
#undef PAINT_PAIR

} // namespace

int PaintConfig(const char* line) {
    CurrentLine = line ? line : "";
    const int matched = ConfigParseCommands(line, kCommands);
    // The caller's string may not outlive the call, so the pointer is dropped.
    CurrentLine = "";
    return matched;
}
