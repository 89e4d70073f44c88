// The image module: the image page's settings, its configuration keywords, the input and output
// LUT sets handed to the image-file library, the mapping of library codes onto numbered errors,
// numbered file names and their printf patterns, and the unpacking of ".Z" files before reading.
#pragma once

#include "clip/timecode.h"
#include "imageio/imageio.h"

constexpr int IMAGE_NAME_SIZE = 1024;
constexpr int IMAGE_EXT_SIZE = 20; // 19 characters
constexpr int IMAGE_PATTERN_SIZE = 128;

// The page's settings (its menu items are bound to these).
extern int ImageFileType;
extern char ImageDirectory[IMAGE_NAME_SIZE];
extern char ImageExtension[IMAGE_EXT_SIZE];
extern char ImageFileName[IMAGE_NAME_SIZE];
extern char ImageInLutName[IMAGE_NAME_SIZE], ImageOutLutName[IMAGE_NAME_SIZE];
extern IMLutSet *ImageInLutSet, *ImageOutLutSet;
extern int UseInLut, UseOutLut;
extern int ImageCompression;
extern int ImageImportMode;     // 0 one file, 1 a numbered sequence, 2 every listed file
extern int ImageExportMode;     // 0 the current frame, 1 the whole clip
extern int ImageRemoveMode;     // 0 one file, 1 a numbered sequence
extern int ImageSaveSelectMode; // 0 colour only, 1 colour and alpha
extern int ImportOperation;     // 0 centre, 1 fit, 2 fill and crop, 3 stretch, 4 pan position
extern int ImageResizeFilter;   // 0 cubic, 1 triangle, else point sampling
extern int ImageAlpha, ImageAlphaInvert, Image12LSB;
extern int Image12LSBEnable, CineonLutEditorEnable;
extern int ImageStepMode, ImageSegmentClip;
extern char ImageSequenceName[IMAGE_PATTERN_SIZE]; // "Auto" or a printf pattern
extern char ImageExportFormat[IMAGE_PATTERN_SIZE]; // ".%04d"
// Numeric items: each a value with its range and step, as the keypad edits it.
extern NumericRecord PanStartX, PanStartY;                      // pixels, either side of 0
extern NumericRecord SequenceStart, SequenceStop, SequenceStep; // frame numbers; step from 1
extern int ImageLoading; // 1 while the page imports, 0 while it exports

// Configuration: claims "Image", "ImageInLut", "ImageOutLut" and the nine format names (each
// sets that format's extension). 1 when the line was claimed.
int ImageConfig(const char* line);
// The SGI image library's error callback (ErrorImage) and the error handler's file name.
void ImageSetErrorHandler();
const char* ImageErrorFileName();
void ImageInit();
void ImageUnInit();

// LUT files (directory "lut" under the installation, extension "lut"). An empty name clears
// the set. Errors 650 to 653, or an operating-system error, for files that cannot be used.
void ImageInLUTLoad(const char* name);
// A LUT file (a path) read: the new set, or errors 650 to 653 (or the system's for a file that
// cannot be opened).
IMLutSet* ImageLutRead(const char* path);
void ImageOutLUTLoad(const char* name);
void InLutTitle();
void OutLutTitle();
void UseInLutSet();
void UseOutLutSet();
extern char ImageInLutTitle[16], ImageOutLutTitle[16];
// A LUT name as a page title: at most 13 characters, longer ones cut to 10 and "...".
void ImageLutTitleOf(const char* name, char title[16]);

// Library code onto a numbered error (returns only for 0 or a confirmed LUT warning).
void ImageIMError(int code, const char* routine, const char* function, const char* file);

// A numbered name: the run of digits that ends at the name's last digit. The pattern is the text
// before it, a decimal conversion ("%0Nd" for a zero-led run of N >= 2 digits), the text after,
// "." and the extension (none when empty); a "%" of the name is written "%%". False when the
// name holds no digit or the pattern would not fit.
struct ImageNumberedName {
    char pattern[IMAGE_NAME_SIZE];
    int first;     // the number's value
    int prefix;    // characters before the run
    int lastDigit; // position of the run's last digit
};
bool ImageParseNumberedName(const char* name, const char* extension, ImageNumberedName* out);
// Error 541 naming the name when it holds no number.
void ImageParseNumberedNameOrError(const char* name, const char* extension, ImageNumberedName* out);
// Whether b continues a: both numbered, equal prefixes and suffixes, b's number a's plus one.
bool ImageNamesContinue(const char* a, const char* b);
// An operator's pattern is a printf format for one number: exactly one integer conversion
// (d, i or u, with "0", "-", "+" or blank flags and a width) and any "%%". 0 when it is one,
// 1 when it holds no conversion, 2 when it holds anything else.
int ImagePatternCheck(const char* pattern);
// The file pattern and first number a whole-clip export writes for a typed name: a name holding
// "%" is its own pattern; a name whose base (the page's extension taken off) ends in "." and a
// frame number ("gradexp.0001.sgi") numbers from there in that width; any other name gets the
// page's number format (".%04d") from 1. The name and the format are file names of the folder
// shown: "/" or ".." in either is error 456; a bad pattern is error 450.
struct ImageExportNames {
    char pattern[IMAGE_NAME_SIZE];
    int first;
};
ImageExportNames ImageExportPattern(const char* typed, const char* extension, const char* format);
// Error 456 when a name for the folder shown holds "/" or "..".
void ImageCheckExportName(const char* name);
// The pattern filled with the number (a checked pattern only).
void ImagePatternFill(const char* pattern, int number, char* out, int size);

// A ".Z" path (at least 3 characters, Z in either case) is unpacked into a private temporary
// file, whose path comes back; any other path goes through the AppleSingle check. The
// temporary file is removed by ImageUnpackDone (and at start and end of the program).
const char* ImageUnpack(const char* path);
void ImageUnpackDone();
bool ImageIsCompressed(const char* path);

// The pen, polled by the long operations (none: never pressed).
extern int (*ImagePenPressed)();
