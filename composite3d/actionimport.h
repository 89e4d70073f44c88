// Models brought into the 3D page's scene: faces and polyhedra of the program's own files,
// Wavefront OBJ and Open Inventor models (smoothed and fitted to the frame by the page's
// switches) and the shape strokes of paint geometry files, each file under a new axis as one
// face list ("face%d") or polyhedra list ("poly%d"). Main process only.
#pragma once

#include <cstdint>
#include <cstdio>

struct FaceRecord;
struct PHedronRecord;
struct LibraryFileRecord;

// The rows' switches and the extension the polyhedron row lists: 0 "poly", 1 "obj", 2 "iv".
extern int32_t ActionGeomFormat, ActionPolySmoothMode, ActionPolyFitMode;
extern LibraryFileRecord ActionImportPaintRecord, ActionImportFaceRecord, ActionImportPolyRecord;
// The face lists' name counter (the polyhedra lists' is shared with the text).
extern int16_t ActionFaceCounter;
// The format chosen: the polyhedron row lists files of its extension.
void ActionGeomFormatAction();

// One block of a face or polyhedron file: the keyword ("Face", "Polyhedron"; a longer or other
// word ends the file) and the block after it, with material 1 (faces also adaptive subdivision
// 3.0). Nothing at the end of the file or for a block that cannot be read.
FaceRecord* ActionGeomReadFace(FILE* file);
PHedronRecord* ActionGeomReadPoly(FILE* file);
// The shape strokes of a paint geometry file as faces (the caller frees the array and owns the
// faces); nothing when the file has none. A wrong magic or a newer version raises errors 400 and
// 401.
FaceRecord** ActionGeomReadPaintGeom(FILE* file, const char* path, int* count);

// The three library rows' handlers, given the name chosen in the browser.
void ActionImportFace(const char* name);
void ActionImportPoly(const char* name);
void ActionImportPaint(const char* name);
