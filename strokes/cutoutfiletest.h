// Test fixture of the paint library files: the stroke fixture with a 96 x 64 frame, an
// installation of its own for the numbered texts, library directories in a scratch folder, and
// an empty paste list; helpers to make pastes with known pixels and to compare them.
#pragma once

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/testhome.h"
#include "frames/framesinit.h"
#include "paint/paintconfig.h"
#include "strokes/paste.h"
#include "strokes/stroketest.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

class PaintFilesTest : public StrokeTest {
protected:
    TestHome home;
    testsupport::TempDir dir;
    int16_t savedWidth = FrameWidth, savedHeight = FrameHeight;
    LibraryHookTable savedLibrary = LibraryHooks;

    void SetUp() override {
        StrokeTest::SetUp();
        ErrorInit();
        MessageInit();
        // The operator confirms every overwrite and removal.
        LibraryHooks.confirm = LibraryHooks.confirmOnly = [] { return 1; };
        FrameWidth = 96, FrameHeight = 64;
        for (char* d : {CutoutDirectory, GeometryDirectory, AutoPaintDirectory})
            std::snprintf(d, 2048, "%s", dir.path().c_str());
        p_deleteAllPaste();
        currentPaste = nullptr;
    }
    void TearDown() override {
        p_deleteAllPaste();
        currentPaste = nullptr;
        p_disposeAllStrokes(&paintGeometryStrokes, 0);
        p_disposeAllStrokes(&paintCutPasteStrokes, 0);
        p_disposeAllStrokes(&paintAutoStrokes, 0);
        for (char* d : {CutoutDirectory, GeometryDirectory, AutoPaintDirectory})
            d[0] = 0;
        FrameWidth = savedWidth, FrameHeight = savedHeight;
        LibraryHooks = savedLibrary;
        StrokeTest::TearDown();
    }

    // The level of channel c of pixel (x, y) of a made paste, seeded so pastes differ.
    static uint16_t Level(int x, int y, int c, int seed, int depth) {
        const unsigned v = unsigned(x * 37 + y * 11 + c * 71 + seed * 13) & 0xff;
        return depth == 8 ? uint16_t(v) : uint16_t(v * 257) & 0xfff0;
    }
    static void Fill(PasteRecord* p, int seed) {
        for (int y = 0; y < p->height; y++)
            for (int x = 0; x < p->width; x++)
                for (int c = 0; c < 4; c++) {
                    const uint16_t v = Level(x, y, c, seed, p->Fh.depth);
                    unsigned char* at = FrameHeaderPixel(&p->Fh, x, y);
                    if (p->Fh.depth == 8)
                        at[c] = uint8_t(v);
                    else
                        std::memcpy(at + 2 * c, &v, 2);
                }
    }
    // A stand-alone paste of the list with known pixels.
    static PasteRecord* Make(const char* name, int width, int height, float x, float y,
                             int seed = 0) {
        PasteRecord* p = PaintCreatePaste(x, y, width, height, CLR_FMT_RGBA, 0, name);
        if (p) Fill(p, seed);
        return p;
    }
    static bool SamePixels(const PasteRecord* a, const PasteRecord* b) {
        if (!a || !b || a->width != b->width || a->height != b->height) return false;
        for (int y = 0; y < a->height; y++)
            if (std::memcmp(FrameHeaderRow(&a->Fh, y), FrameHeaderRow(&b->Fh, y),
                            size_t(a->width) * a->Fh.inc) != 0)
                return false;
        return true;
    }
    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
};
