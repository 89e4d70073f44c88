// Solid letters for the 3D page: each character of a string in the current font extruded with
// flat caps and straight walls, or swept along a bevel profile of (depth, offset) points with
// its contours offset at each depth and closed by front and back caps. Both builders centre
// the result on the origin; the caller frees the returned array, the polyhedra are its own.
#pragma once

#include <cstdint>
#include <vector>

struct PHedronRecord;

PHedronRecord** ActionGeomExtrudeText(const char* text, int size, int kerning, int italic,
                                      float depth, int* count);
// Scales the profile's offsets in place to percentages of the text's height.
PHedronRecord** ActionGeomBeveledText(const char* text, int size, int kerning, int italic,
                                      float (*profile)[2], int profileCount, int* count);

// One cap from a triangle-strip record stream (2 begins a strip, 4 swaps, 5 is a vertex
// followed by two floats) at depth z.
PHedronRecord* ActionGeomCapFromStrips(const unsigned char* stream, int records, float z,
                                       int winding);

// The nesting of a character's contours: for each contour its orientation (2 counter-clockwise,
// 1 clockwise) and the indices of the contours directly inside it; roots are the
// counter-clockwise ones.
struct ActionContourNode {
    int orientation = 2;
    bool closed = false;
    std::vector<int> children;
};
std::vector<ActionContourNode> ActionGeomContourTree(
    const std::vector<std::vector<float>>& contours);

// One glyph group swept along the profile: contours (x, y pairs) of which the first is the
// outer one and the rest its holes. Returns the side polyhedron and the caps asked for, or
// nothing when refused.
std::vector<PHedronRecord*> ActionGeomBevelGroup(const std::vector<std::vector<float>>& contours,
                                                 const std::vector<bool>& holes,
                                                 const float (*profile)[2], int profileCount,
                                                 bool front, bool back);

// The page's text geometry from the current controls: flat, extruded or bevelled, each
// polyhedron with material 1 and the default smoothing angle.
PHedronRecord** ActionTextMakeGeometry(int* count);

// The name counter of polyhedra lists ("poly%d"), shared with the geometry import.
extern int16_t ActionPolyCounter;
// Adds the text as a new axis holding a new polyhedra list; replaces the polyhedra of the
// designated list (nothing without one). Both do nothing without a current font.
void ActionTextCreate();
void ActionTextReplace();
