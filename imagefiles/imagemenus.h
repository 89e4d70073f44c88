// The image page's menu functions (ImageMenuFunctions) and the actions behind them.
#pragma once

struct MenuFunctionRecord;
extern MenuFunctionRecord ImageMenuFunctions[];

// The actions of the file items, callable without the menus: the role selection, extension,
// listing and availabilities of an import, an export and a removal.
void ImageLoadInit();
void ImageSaveInit();
void ImageRemoveInit();
// The 12-bit LSB item is offered for SGI files (importing, or exporting at 12 bits); the Cineon
// LUT editor for Cineon files while importing.
void ImageUpdateAvailability();
// The page's items at start-up: the format's extension shown, the availabilities.
void ImageMenusInit();
