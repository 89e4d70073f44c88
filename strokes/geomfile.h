// Geometry and auto-paint files of the paint library. A geometry file is the header line and the
// stroke blocks of both geometry worlds; beside it a channel file ("dve") with the strokes'
// animation and one cut-out image for each paste they show. An auto-paint file is the header and
// the recorded strokes alone.
//
// Every file is written under a temporary name and renamed into place, so a failed save keeps
// the old files; a save leaves both worlds as they were on every exit. A load reads strokes,
// channels and pastes aside and puts them in place only when everything was read: a failed load
// keeps the page's geometry, its undo buffer, its pastes and its setup names.
#pragma once

#include "paint/paintswap.h" // PaintCheckGeomMagic
#include "strokes/stroke.h"

#include <cstdio>

constexpr int GEOM_MAGIC = 64255;
constexpr float GEOM_VERSION = 4;

extern char DveExtension[32]; // "dve"

// The name buffer holds the path chosen in the browser (LIBRARY_PATH_SIZE bytes); on return it
// holds the bare file name.
void PaintSaveGeometry(char* name);
void PaintLoadGeometry(char* name);
void PaintRemoveGeometry(const char* name);
void PaintSaveAutoPaint(const char* name);
void PaintLoadAutoPaint(const char* name);
void PaintRemoveAutoPaint(const char* name);

// Files older than version 4 kept the brush colour of filtered strokes inverted: each key after
// frame 0 becomes 100 minus its value, and its hand-set slopes change sign.
void p_invertFilterColourKeys(PaintStroke* list);

// The cut-out file name part of a paste for a stroke's prefix: "prefix.name" or "name".
void GeomCutoutName(const char* prefix, const char* pasteName, char* out, size_t size);
