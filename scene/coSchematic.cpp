// The schematic view: drawing the node graph (links, highlighted selected paths, discs, labels
// and the owners' boxes), picking a node under the pointer with GL selection, and finding the
// link a stroke crosses.
#include "coSchematic.h"

#include "coNode.h"

#include "chanedit/camera.h"
#include "chanedit/chdraw.h"
#include "display/kqgl.h"
#include "geometry/polygon.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace {

// Draws the graph with immediate-mode GL and answers a pick by drawing single nodes again in GL
// selection mode. coSchematicLinks flattens the database into a list of links, and both the
// drawing and the stroke test walk that list, so they agree on where a link ends. DrawNode
// likewise serves the drawing and, through Hit, the pick. The font handle, the arrow direction and
// the display lists are module state. Drawing and picking need a current GL context.
constexpr int kRadius = 32;
constexpr int kSegments = 25;
// Two discs of radius 32 cover 64 units of the distance between their centres, so a link of 72 has
// just 8 units of visible line.
constexpr float kShortestLink = 72;
constexpr int kPickSize = 6;
constexpr int kPickBuffer = 200;

unsigned fontHandle = 0;
int arrowsDown = 1;
GLuint circleList = 0, discList = 0;

// The two lists are compiled on first use; a context that does not know them (a test's second
// context) gets them compiled again.
GLuint List(GLuint* list, bool filled) {
    if (*list && glIsList(*list)) return *list;
    *list = glGenLists(1);
    glNewList(*list, GL_COMPILE);
    if (filled)
        ChDrawFilledCircleXY(kRadius, kSegments);
    else
        ChDrawCircleXY(kRadius, kSegments);
    glEndList();
    return *list;
}

void NodeColour(const CoNode* node, bool label) {
    // SelectPath flags a node both selected and current, so the current test has to come first or
    // yellow would give way to white.
    if (node->flags & CO_CURRENT)
        glColor4ub(255, 255, 0, 255);
    else if (node->flags & CO_SELECTED)
        glColor4ub(255, 255, 255, 255);
    else if (label)
        glColor4ub(188, 204, 222, 255);
    else
        glColor4ub(0, 0, 0, 255);
}

bool IsOwnerOf(const CoNode* from, const CoNode* to) {
    // partOwnerIndex is a position in the part's own list of parents, so of several parents just
    // one gets the thick link. The >= 0 test keeps a negative index from matching.
    return to->isPart && to->partOwnerIndex >= 0 &&
           to->partOwnerIndex == CoNodeFindParent(to, from);
}

void DrawLink(const CoNode* from, const CoNode* to, bool dotted, bool thick) {
    if (to->flags & CO_SCHEMATIC_HIDDEN) return;
    const int16_t dx = int16_t(to->schematicX - from->schematicX);
    const int16_t dy = int16_t(to->schematicY - from->schematicY);
    const float length = sqrtf(float(dx) * float(dx) + float(dy) * float(dy));
    // This also drops a link folded back onto its own start, whose length is 0.
    if (length < kShortestLink) return;
    if (dotted) {
        // The pattern 0x1111 has one bit set in four, so one pixel in four is drawn.
        glLineStipple(1, 0x1111);
        glEnable(GL_LINE_STIPPLE);
    }
    glPushMatrix();
    glTranslatef(from->schematicX, from->schematicY, 0);
    // From here the link lies along the local x axis. A child 100 units straight below its parent
    // gives an angle of -90 and a line from x = 0 to x = 100.
    glRotatef(float(std::atan2(double(dy), double(dx)) * 180.0 / M_PI), 0, 0, 1);
    if (thick) glLineWidth(3);
    glBegin(GL_LINES);
    glVertex2f(0, 0);
    glVertex2f(length, 0);
    glEnd();
    // Width and stipple are reset before the arrowhead, which stays thin and solid on a thick or
    // dotted link, and the next link starts from the same state.
    glLineWidth(1);
    glDisable(GL_LINE_STIPPLE);
    const float m = length * 0.5f;
    // On a link of 100 the tip is at 50; the tails start at 42 with arrows down, so it points to
    // the child, and at 58 otherwise.
    const float back = arrowsDown ? -8.0f : 8.0f;
    glBegin(GL_LINE_STRIP);
    glVertex2f(m + back, 4);
    glVertex2f(m, 0);
    glVertex2f(m + back, -4);
    glEnd();
    glPopMatrix();
}

void DrawLabel(const CoNode* node) {
    const char* name = node->name ? node->name : "";
    glPushMatrix();
    glTranslatef(node->schematicX, node->schematicY, 0);
    if (fontHandle) {
        const GLuint font = fontHandle;
        kqSetCurrentFont(font);
        const int16_t width = int16_t(kqGetStrWidth(&font, name));
        const int x = -width / 2; // toward zero
        // GL takes the raster colour at the moment the raster position is set, so each colour must
        // precede its glRasterPos2i. The black copy, one unit right and down, is printed first as
        // a shadow.
        glColor4ub(0, 0, 0, 255);
        glRasterPos2i(x + 1, -52);
        kqPrintString(&font, name);
        NodeColour(node, true);
        glRasterPos2i(x, -51);
        kqPrintString(&font, name);
    } else {
        NodeColour(node, true);
        glRasterPos2i(16, 40);
        kqPrintString(nullptr, name);
    }
    glPopMatrix();
}

void DrawNode(const CoNode* node, bool picking) {
    if (!node || (node->flags & CO_SCHEMATIC_HIDDEN)) return;
    if (!node->schematicFunction) DrawLabel(node);
    // A node with its own drawing function gets no disc in the view, but a pick still draws one,
    // so the node can be hit.
    if (!picking && node->schematicFunction) return;
    // GL ignores names outside selection mode, so the normal drawing can run this line too.
    glLoadName(1);
    glPushMatrix();
    glTranslatef(node->schematicX, node->schematicY, 0);
    glColor4ub(95, 95, 95, 255);
    glCallList(List(&discList, true));
    NodeColour(node, false);
    glCallList(List(&circleList, false));
    glPopMatrix();
}

// Whether the pointer (the program's pointer sample) lies over the node's disc.
bool Hit(ChCameraRecord* camera, const CoNode* node) {
    glPushAttrib(GL_VIEWPORT_BIT);
    ChCameraViewport(camera);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraSetupPicking(camera, kPickSize, kPickSize);
    glFlush();
    GLuint buffer[kPickBuffer];
    glSelectBuffer(kPickBuffer, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName is an error on an empty name stack, so DrawNode relies on this push.
    glPushName(1);
    DrawNode(node, true);
    // Leaving selection mode returns the number of hit records, or -1 when the buffer overflowed,
    // which counts as a miss.
    const int hits = glRenderMode(GL_RENDER);
    glFlush();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return hits > 0;
}

} // namespace

void CoSchematicSetFontHandle(unsigned font) {
    fontHandle = font;
}
void CoSchematicSetArrowsDown(int on) {
    arrowsDown = on;
}

CoNode* coSchematicCollapsedAncestor(const CoNode* node) {
    if (!node) return nullptr;
    // The graph has no cycles; the bound only keeps a damaged one from hanging the view.
    const int limit = node->database ? CoDatabaseGetSize(node->database) : 1 << 16;
    // Just the first parent is followed, so a node with several parents is hidden by a fold above
    // its first one even when another parent is open.
    CoNode* p = CoNodeGetParent(node, 0);
    for (int steps = 0; p && steps <= limit; ++steps, p = CoNodeGetParent(p, 0))
        if (p->flags & CO_COLLAPSED) return p;
    return nullptr;
}

bool coSchematicShown(const CoNode* node) {
    return node && !(node->flags & CO_SCHEMATIC_HIDDEN) && !coSchematicCollapsedAncestor(node);
}

std::vector<CoSchematicLink> coSchematicLinks(CoDatabase* database) {
    std::vector<CoSchematicLink> links;
    const int n = CoDatabaseGetSize(database);
    for (int i = 0; i < n; ++i) {
        CoNode* p = CoDatabaseGetNode(database, i);
        if (!coSchematicShown(p)) continue;
        for (int k = 0; k < CoNodeGetNumChildren(p); ++k) {
            CoNode* c = CoNodeGetChild(p, k);
            // With a > b > c, x > c and b collapsed, the result is a to b, then b to b and x to b,
            // both dotted.
            CoNode* folded = coSchematicCollapsedAncestor(c);
            CoNode* to = folded ? folded : c;
            if (to->flags & CO_SCHEMATIC_HIDDEN) continue;
            links.push_back({p, to, folded != nullptr, IsOwnerOf(p, to)});
        }
    }
    return links;
}

void CoSchematicDraw(CoDatabase* database, int, int, int) {
    ChCameraRecord* camera = database ? CoDatabaseGetCamera(database) : nullptr;
    if (!camera) return;
    glDisable(GL_LINE_STIPPLE);
    glPushAttrib(GL_VIEWPORT_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraViewport(camera);
    ChCameraSetup(camera);

    glColor4ub(0, 0, 0, 255);
    // Links are drawn first so that the discs painted later cover their ends.
    for (const CoSchematicLink& l : coSchematicLinks(database))
        DrawLink(l.from, l.to, l.dotted, l.thick);

    for (int i = 0; i < CoSelectionGetNum(database); ++i) {
        const CoSelectionPath* path = CoSelectionGetPath(database, i);
        glColor4ub(255, 255, 0, 255);
        const int size = CoSelectionGetPathSize(path);
        if (path->firstHighlighted < 0) continue;
        // A path of three nodes with firstHighlighted 1 repaints just the link from node 1 to node
        // 2 in yellow, over the black one.
        for (int k = path->firstHighlighted; k + 1 < size; ++k) {
            const CoNode* from = CoSelectionGetNodeFromPath(path, k);
            const CoNode* to = CoSelectionGetNodeFromPath(path, k + 1);
            DrawLink(from, to, false, IsOwnerOf(from, to));
        }
    }

    const int n = CoDatabaseGetSize(database);
    for (int i = 0; i < n; ++i) {
        const CoNode* node = CoDatabaseGetNode(database, i);
        if (coSchematicShown(node)) DrawNode(node, false);
    }
    for (int i = 0; i < n; ++i) {
        CoNode* node = CoDatabaseGetNode(database, i);
        // Owners draw after all the discs and receive the projected position, not the schematic
        // one. A node whose position does not project is skipped.
        if (!node->schematicFunction || !coSchematicShown(node)) continue;
        const float p[3] = {float(node->schematicX), float(node->schematicY), 0};
        int sx, sy;
        if (ChCameraProjectPoint(camera, p, &sx, &sy))
            node->schematicFunction(node, int16_t(sx), int16_t(sy));
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

CoNode* CoSchematicPick(CoDatabase* database, int makePath, int keep, int toggle) {
    ChCameraRecord* camera = database ? CoDatabaseGetCamera(database) : nullptr;
    if (!camera) return nullptr;
    CoNode* found = nullptr;
    CoNode* current = CoSelectionGetCurrentNode(database);
    // Trying the current node first lets it win where discs overlap.
    if (current && Hit(camera, current)) found = current;
    const int n = CoDatabaseGetSize(database);
    // Selected nodes first, then the others.
    for (int pass = CoSelectionGetNum(database) > 0 ? 0 : 1; !found && pass < 2; ++pass)
        for (int i = 0; i < n && !found; ++i) {
            CoNode* node = CoDatabaseGetNode(database, i);
            const bool selected = node->flags & CO_SELECTED;
            // Pass 0 takes the nodes flagged selected and pass 1 the rest. Without a selection the
            // loop starts at pass 1.
            if (selected != (pass == 0) || (node->flags & CO_SCHEMATIC_HIDDEN)) continue;
            if (Hit(camera, node)) found = node;
        }
    if (!makePath) return found;
    if (found) {
        // With keep, a hit on a selected node changes which path is current; adding its path again
        // could deselect it.
        if (keep && (found->flags & CO_SELECTED))
            CoSelectionSetCurrentNode(database, found);
        else
            CoSelectionAddNodePaths(found, toggle);
    } else if (!keep) {
        CoSelectionAddPath(database, nullptr, toggle);
    }
    return found;
}

int CoSchematicParentIntersect(CoDatabase* database, const float a[3], const float b[3],
                               CoNode** parent, CoNode** child) {
    // The outputs are cleared before the arguments are checked, so an early return leaves null in
    // them as well.
    if (parent) *parent = nullptr;
    if (child) *child = nullptr;
    if (!database || !a || !b) return 0;
    const float p1[2] = {a[0], a[1]}, p2[2] = {b[0], b[1]};
    for (const CoSchematicLink& l : coSchematicLinks(database)) {
        const float q1[2] = {float(l.from->schematicX), float(l.from->schematicY)};
        const float q2[2] = {float(l.to->schematicX), float(l.to->schematicY)};
        int32_t touch = 0;
        // Links too short to be drawn are tested like the others.
        if (!intersectLine(p1, p2, q1, q2, &touch)) continue;
        if (parent) *parent = l.from;
        if (child) *child = l.to;
        return 1;
    }
    return 0;
}
