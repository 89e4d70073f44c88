// The schematic view of a scene database: every node a disc with its name (or a box its owner
// draws) at its schematic position, every parent-child link a line with an arrowhead at its
// midpoint. Nodes inside a collapsed branch are hidden and the links into them are drawn dotted
// to the collapsed node. Drawn and picked through the database's camera, whose world units are
// the view's pixels. Main process only; the module settings are shared by every database.
#pragma once

#include <vector>

struct CoDatabase;
struct CoNode;

// Label font (a GL font list base); 0 draws the labels with the current font at a corner offset.
void CoSchematicSetFontHandle(unsigned font);
// Arrowheads point from parent to child (1, the start) or from child to parent (0).
void CoSchematicSetArrowsDown(int on);

// Nothing without a database or a camera in it; the three numbers are not used.
void CoSchematicDraw(CoDatabase* database, int a, int b, int c);
// The node under the pointer (the current node first, then selected nodes, then the others), or
// null; with makePath the selection follows as a 3D pick's does.
CoNode* CoSchematicPick(CoDatabase* database, int makePath, int keep, int toggle);
// The first link, in database and child order, that the segment a-b crosses (x and y are used).
// A link into a collapsed branch ends at the collapsed node. Nonzero when one was found; parent
// and child are null otherwise.
int CoSchematicParentIntersect(CoDatabase* database, const float a[3], const float b[3],
                               CoNode** parent, CoNode** child);

// The nearest node on the chain of first parents above node (node itself not counted) that is
// collapsed, or null.
CoNode* coSchematicCollapsedAncestor(const CoNode* node);
// Not flagged out of the schematic and not hidden inside a collapsed branch.
bool coSchematicShown(const CoNode* node);

// A link as the view draws it: to the child, or dotted to the child's collapsed ancestor.
struct CoSchematicLink {
    CoNode* from;
    CoNode* to;
    bool dotted;
    bool thick; // to is a part and from its owner
};
// The links of the shown nodes in drawing order, those too short to draw included.
std::vector<CoSchematicLink> coSchematicLinks(CoDatabase* database);
