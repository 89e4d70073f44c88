// The walks over a scene database: picking (selected nodes first, building the selection path
// of the hit), the visible layers of a branch, field parity of line ranges, and the traversal
// stack of the nodes being walked, which node types read while they draw. The stack grows with
// the depth of the scene.
#pragma once

struct CoNode;
struct CoDatabase;
struct CoIntList;

// Two-sided lighting switch used when a draw binds the lights (0 at start).
extern int CoDrawTwoSided;

// Draws the scene through the database's camera: pass 0 draws every node but shadows, 1 solid
// geometry, 2 the rest (axes, lights), 3 shadows; shadows are drawn first in a pass of their own
// unless shadow mix is on. With lighting, the scene's lights are bound for the draw (light 0 as
// a default white directional light when none is) and unbound after it. A schematic database
// draws its schematic view.
void CoDrawAll(CoDatabase* database, int render, int lighting, int level, int renderA,
               int renderB);
void CoDrawConditional(CoDatabase* database, int render, int lighting, int level, int pass);
void CoDrawTwoSidedLighting(CoDatabase* database, int twoSided);

// Picks through the database's camera: the hit node or null. With makePath the hit's path goes
// to the selection (toggle as CoSelectionAddPath takes it); with keep, clicking the current
// node again or empty space leaves the selection alone. A schematic database picks in its
// schematic view.
CoNode* CoDrawPickAll(CoDatabase* database, int makePath, int keep, int toggle, int pickParts);

// Parity -1 whole frame, 0 odd lines, 1 even lines (step 2); anything else is reported and
// treated as a whole frame.
void CoDrawApplyFieldParity(int parity, int* firstLine, int* lastLine, int* lineStep);

void CoDrawGetTraverseStack(int* count, CoNode*** stack);
void CoDrawGetVisibleLayersNode(CoNode* node, CoIntList* list);
void CoDrawGetVisibleLayersAll(CoDatabase* database, CoIntList* list);
void CoDrawSetShadowMix(int mix);
int CoDrawGetShadowMix();
