// Test fixture of the paint library files: an installation of its own (numbered texts), the
// palette, set, picture and mask directories in a temporary directory, 8 bits per channel, a
// 720 by 486 frame, fresh palette memory, the set records at the page's defaults.
#pragma once

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintconfig.h"
#include "paint/paintpalettemem.h"
#include "paint/paintsettings.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "strokes/strokelibfiles.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class PaintLibraryFiles : public ::testing::Test {
protected:
    TestHome home;
    testsupport::TempDir dir;
    PaintStrokeHooks savedHooks = PaintStrokeHook;
    int16_t savedWidth = FrameWidth, savedHeight = FrameHeight;

    void SetUp() override {
        ErrorInit();
        MessageInit();
        Depth(8);
        FrameWidth = 720, FrameHeight = 486;
        for (char* d : {PaletteDirectory, SetDirectory, PictureDirectory, MaskDirectory})
            std::snprintf(d, PAINT_DIRECTORY_SIZE, "%s", dir.path().c_str());
        PaintSetDefaultSettings();
        PaintSet = OldPaintSet = 1;
        PaintSetEditFlag = 0;
        PaintMenu = PAINT_MENU_RASTER;
        for (PaintContext& c : gPaintContext)
            PaintGetContext(&c);
    }
    void TearDown() override {
        PaintFreePalette(&Palette);
        PaintStrokeHook = savedHooks;
        FrameWidth = savedWidth, FrameHeight = savedHeight;
        ClrSetDepth(8, 0);
    }
    // The program depth, with palette memory of its size.
    void Depth(int bits) {
        ClrSetDepth(bits, 0);
        PaintAllocatePalette();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
};
