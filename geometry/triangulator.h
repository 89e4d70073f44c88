// The polygon triangulator: planar loops of 2D points (outlines, holes, outlines inside holes,
// to any depth) given through a begin / end protocol come back as triangle strips through the
// owner's callbacks, with a swap command that lets one strip carry a fan. Face triangulation and
// the font engine's glyphs use it. All the work happens in in_endpoly; an error abandons the
// polygon (strips already delivered stay delivered) and the next polygon starts afresh with
// in_bgnpoly.
//
// Strip rule every consumer applies: a strip keeps the last two vertices sent (older, newer);
// each further vertex w forms the triangle (older, newer, w) and the pair becomes (newer, w); a
// swap exchanges the pair first, so w forms (newer, older, w) and the pair becomes (older, w).
//
// The pending-swap flag is one for the whole program: two triangulations must never interleave.
#pragma once

#include <cstdint>

struct Triangulator;

typedef void (*TriCallback)();
typedef void (*TriVertexCallback)(void* data);
typedef void (*TriErrorCallback)(const char* message);

// Callbacks in this order: begin polygon, end polygon, begin strip, swap, vertex, end strip,
// error. Any may be none.
Triangulator* newTriangulator(TriCallback beginPolygon, TriCallback endPolygon,
                              TriCallback beginStrip, TriCallback swap, TriVertexCallback vertex,
                              TriCallback endStrip, TriErrorCallback error);
void freeTriangulator(Triangulator* triangulator);

// Loop orientation modes.
enum : int16_t {
    IN_LOOP_CLOCKWISE = 0,        // made clockwise (a hole)
    IN_LOOP_COUNTERCLOCKWISE = 1, // made counter-clockwise (an outline)
    IN_LOOP_REVERSED = 2,         // reversed as given
    IN_LOOP_AS_GIVEN = 3,         // kept as given
    IN_LOOP_BY_NESTING = 4,       // outline or hole by what surrounds it
};

void in_bgnpoly(Triangulator* triangulator, int expectedCount);
void in_bgnloop(Triangulator* triangulator, int16_t mode);
void in_vertex(Triangulator* triangulator, float x, float y, void* data);
void in_endloop(Triangulator* triangulator);
void in_endpoly(Triangulator* triangulator);
// Abandons the polygon: releases the working state, returns to idle and hands the message to
// the error callback.
void in_error(Triangulator* triangulator, const char* message);
