// The paint page's lines of the configuration file: a directory and an extension for each kind
// of paint file (brushes, media, papers, sets, pictures, masks, cutouts, palettes, geometry, auto
// paint, sequences) and the accepted "Paint" line. A value longer than its field is refused with
// a message naming the line; the field keeps its value.
#pragma once

constexpr int PAINT_DIRECTORY_SIZE = 2048; // NUL included
constexpr int PAINT_EXTENSION_SIZE = 20;

extern char BrushDirectory[PAINT_DIRECTORY_SIZE], BrushExtension[PAINT_EXTENSION_SIZE];
extern char MediumDirectory[PAINT_DIRECTORY_SIZE], MediumExtension[PAINT_EXTENSION_SIZE];
extern char PaperDirectory[PAINT_DIRECTORY_SIZE], PaperExtension[PAINT_EXTENSION_SIZE];
extern char SetDirectory[PAINT_DIRECTORY_SIZE], SetExtension[PAINT_EXTENSION_SIZE];
extern char PictureDirectory[PAINT_DIRECTORY_SIZE], PictureExtension[PAINT_EXTENSION_SIZE];
extern char MaskDirectory[PAINT_DIRECTORY_SIZE], MaskExtension[PAINT_EXTENSION_SIZE];
extern char CutoutDirectory[PAINT_DIRECTORY_SIZE], CutoutExtension[PAINT_EXTENSION_SIZE];
extern char PaletteDirectory[PAINT_DIRECTORY_SIZE], PaletteExtension[PAINT_EXTENSION_SIZE];
extern char GeometryDirectory[PAINT_DIRECTORY_SIZE], GeometryExtension[PAINT_EXTENSION_SIZE];
extern char AutoPaintDirectory[PAINT_DIRECTORY_SIZE], AutoPaintExtension[PAINT_EXTENSION_SIZE];
extern char SequenceDirectory[PAINT_DIRECTORY_SIZE], SequenceExtension[PAINT_EXTENSION_SIZE];

// 1 when the line was one of the page's keywords.
int PaintConfig(const char* line);
