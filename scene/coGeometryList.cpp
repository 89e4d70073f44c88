// The parts face lists and polyhedra lists share: material channels, the compiled material,
// drawing state, picking by item index, layers and the "Specifics" block around the geometry.
#include "coGeometryList.h"

#include "coNode.h"
#include "coTextureNode.h"

#include "chanedit/camera.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "channel/vectorchannel.h"

#include <cmath>
#include <cstring>

namespace {

// Builds a small tree of material and scaling channels and turns their current values into OpenGL
// state: a compiled material list, an unlit colour and a scaled matrix. Attribute numbers lead
// through one lookup to single leaf channels, so setting, reading and compiling share the same
// numbering. Percentages stay in the channels and are divided by 100 where they reach GL. Drawing,
// picking and file code take the item-specific work as callbacks and themselves see just a count
// and an index. The GL functions need a current context, and the material list has to be compiled
// again after its channels change.
Channel* ColourChannel(const char* name, float value, Channel* father) {
    Channel* v = ChVectorAllocate(name);
    if (!v) return nullptr;
    ChSetName(ChVectorGetX(v), "r");
    ChSetName(ChVectorGetY(v), "g");
    ChSetName(ChVectorGetZ(v), "b");
    const float defaults[3] = {value, value, value};
    ChVectorSetDefaultValue(v, defaults);
    ChSetValueClipping(v, 1, 0, 100);
    ChSetFather(v, father);
    ChSetCollapsed(v, 1);
    return v;
}

// Records the default only; coGeometryListInit makes it the current value later with
// ChResetToDefault. A failed allocation comes back as null and is caught there too.
Channel* ScalarChannel(const char* name, float value, Channel* father) {
    Channel* c = ChAllocate(name);
    if (!c) return nullptr;
    ChSetDefaultValue(c, value);
    ChSetFather(c, father);
    return c;
}

// Splits the colour ranges into components: attribute 5 gives rgb(specular, 1), the green leaf.
// Scaling has no number, so it cannot be reached this way, and an unknown number gives null, which
// the callers treat as nothing to do.
Channel* ListLeaf(CoGeometryListCommon* c, int attribute) {
    auto rgb = [](Channel* v, int k) {
        return k == 0 ? ChVectorGetX(v) : k == 1 ? ChVectorGetY(v) : ChVectorGetZ(v);
    };
    if (attribute == CO_ATTR_SHININESS) return c->shininess;
    if (attribute >= 1 && attribute <= 3) return rgb(c->diffuse, attribute - 1);
    if (attribute >= 4 && attribute <= 6) return rgb(c->specular, attribute - 4);
    if (attribute >= 7 && attribute <= 9) return rgb(c->ambient, attribute - 7);
    if (attribute == CO_ATTR_TRANSPARENCY) return c->transparency;
    if (attribute == CO_ATTR_PIXEL_ACCURACY) return c->pixelAccuracy;
    return nullptr;
}

} // namespace

// Groups are skipped because their leaves get this callback themselves.
int coGeometryListLeafUpdate(Channel* channel, float frame) {
    if (!ChIsGroup(channel)) ChUpdateMotion(channel, frame);
    return 0;
}

// Overwrites the whole struct first, so c must not still own channels or display lists: their
// pointers and names would be lost.
bool coGeometryListInit(CoGeometryListCommon* c, Channel* parent) {
    *c = CoGeometryListCommon{};
    // Zeroed memory would mean layer 0, a real layer; none is -1.
    c->layer = -1;
    c->scaling = ScalarChannel("scaling", 100, parent);
    c->pixelAccuracy = ScalarChannel("pixel accuracy", 5, parent);
    c->material = ChAllocate("material");
    if (c->material) {
        ChSetFather(c->material, parent);
        ChSetCollapsed(c->material, 1);
    }
    c->diffuse = ColourChannel("diffuse", 100, c->material);
    c->ambient = ColourChannel("ambient", 0, c->material);
    c->specular = ColourChannel("specular", 100, c->material);
    c->shininess = ScalarChannel("shininess", 0, c->material);
    c->transparency = ScalarChannel("transparency", 0, c->material);
    // One check after all the allocations; the clipping and reset calls below can then rely on
    // every channel being there.
    if (!c->scaling || !c->pixelAccuracy || !c->material || !c->diffuse || !c->ambient ||
        !c->specular || !c->shininess || !c->transparency) {
        // The release leaves the material group alone, so it is disposed separately here, after
        // its leaves.
        coGeometryListRelease(c);
        ChDispose(&c->material);
        return false;
    }
    ChSetValueClipping(c->pixelAccuracy, 1, 0.5f, 1000);
    ChSetValueClipping(c->shininess, 1, 0, 100);
    ChSetValueClipping(c->transparency, 1, 0, 100);
    for (Channel* ch : {c->scaling, c->pixelAccuracy, c->diffuse, c->ambient, c->specular,
                        c->shininess, c->transparency})
        ChResetToDefault(ch);
    return true;
}

void coGeometryListRelease(CoGeometryListCommon* c) {
    // The leaves go before the group that holds them, which goes with the node's channel.
    for (Channel** ch : {&c->scaling, &c->shininess, &c->specular, &c->ambient, &c->diffuse,
                         &c->transparency, &c->pixelAccuracy})
        ChDispose(ch);
    // Zeroing each name lets a second release pass over it and makes coGeometryListDefineMaterial
    // generate a new list if it is called again.
    for (GLuint& list : c->materialLists) {
        if (list) glDeleteLists(list, 1);
        list = 0;
    }
}

// The value goes in before the key because ChKey is passed no value of its own. A null c or an
// unknown attribute changes nothing.
void coGeometryListSetAttribute(CoGeometryListCommon* c, int attribute, float value, int setKey,
                                float frame) {
    Channel* ch = c ? ListLeaf(c, attribute) : nullptr;
    if (!ch) return;
    ChSetValue(ch, value);
    if (setKey) ChKey(ch, frame, 1);
}

float coGeometryListGetAttribute(CoGeometryListCommon* c, int attribute) {
    Channel* ch = c ? ListLeaf(c, attribute) : nullptr;
    return ch ? ChGetCurrentValue(ch) : 0.0f;
}

// Bakes the current channel values into list 1, so later channel changes show only after another
// call. The list name is generated once and its contents are replaced each time; if GL can give no
// name, nothing is compiled.
void coGeometryListDefineMaterial(CoGeometryListCommon* c) {
    if (!c) return;
    if (!c->materialLists[1]) c->materialLists[1] = glGenLists(1);
    if (!c->materialLists[1]) return;
    // Maps 0..100 to GL's exponent range 0..128: a shininess of 50 becomes 64.
    const float s = ChGetCurrentValue(c->shininess) * 1.28f;
    float specular[4] = {0, 0, 0, 0};
    // With a shininess of practically zero the specular colour stays black. An exponent of 0 would
    // otherwise spread the highlight evenly over the lit surface.
    if (std::fabs(s) >= 0.0001f) {
        for (int k = 0; k < 3; ++k)
            specular[k] = coGeometryListGetAttribute(c, CO_ATTR_SPECULAR + k) / 100;
        specular[3] = 1;
    }
    float ambient[4] = {0, 0, 0, 1}, diffuse[4] = {0, 0, 0, 1};
    for (int k = 0; k < 3; ++k) {
        ambient[k] = coGeometryListGetAttribute(c, CO_ATTR_AMBIENT + k) / 100;
        diffuse[k] = coGeometryListGetAttribute(c, CO_ATTR_DIFFUSE + k) / 100;
    }
    // Transparency is the reverse of alpha: 25 percent gives 0.75.
    diffuse[3] = 1 - ChGetCurrentValue(c->transparency) / 100;
    glNewList(c->materialLists[1], GL_COMPILE);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, s);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glEndList();
}

void coGeometryListColour(CoGeometryListCommon* c) {
    glColor4f(coGeometryListGetAttribute(c, CO_ATTR_DIFFUSE) / 100,
              coGeometryListGetAttribute(c, CO_ATTR_DIFFUSE + 1) / 100,
              coGeometryListGetAttribute(c, CO_ATTR_DIFFUSE + 2) / 100,
              1 - ChGetCurrentValue(c->transparency) / 100);
}

// Leaves one more matrix on the modelview stack. coGeometryListFinish does not pop it, so the
// caller has to.
void coGeometryListPlace(CoGeometryListCommon* c, const float* matrix) {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (matrix) glMultMatrixf(matrix);
    const float s = ChGetCurrentValue(c->scaling) / 100;
    glScalef(s, s, s);
}

void coGeometryListFinish() {
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
}

// Lighting and colour material stay off afterwards, and the blend function, the hint and the
// colour stay as set here; a caller that goes on with lit faces must switch its state back on.
void coGeometryListLines(const float colour[4], const std::function<void()>& drawLines) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(colour);
    drawLines();
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
}

// Draws each item in GL selection mode under its own index as name. Records come in drawing order,
// not by depth: when items 2 and 5 are both under the cursor, hit gets 2 even if 5 is nearer. The
// function returns 0 and leaves hit alone when nothing is hit or the buffer overflows, which GL
// reports as a negative count.
int coGeometryListPick(ChCameraRecord* camera, CoGeometryListCommon* c, const float* matrix,
                       int count, const std::function<void(int)>& drawItem, int32_t* hit) {
    if (!camera || !c) return 0;
    GLuint buffer[200];
    // Saves the viewport and the matrix mode, both of which change below.
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    ChCameraViewport(camera);
    glSelectBuffer(200, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName is an error on an empty name stack, so a placeholder entry is pushed for the loop
    // to replace.
    glPushName(0);
    // The camera's set-up loads both matrices: keep the caller's.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraSetupPicking(camera, 10, 10);
    if (matrix) glMultMatrixf(matrix);
    // Must match the transform in coGeometryListPlace, or the picked outlines would not lie where
    // the items are drawn.
    const float s = ChGetCurrentValue(c->scaling) / 100;
    glScalef(s, s, s);
    for (int i = 0; i < count; ++i) {
        glLoadName(GLuint(i));
        drawItem(i);
    }
    // Leaving selection mode is what yields the hit count; the buffer may be read only after this.
    // The pops that follow undo the pushes in reverse order.
    const GLint hits = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    if (hits <= 0) return 0;
    // The first hit record: names count, z min, z max, then the names.
    if (hit) *hit = int32_t(buffer[3]);
    return 1;
}

// Fully transparent geometry counts as unused and reports no layers; at 99 percent it still
// counts. With a null c, used is left untouched.
int coGeometryListGetLayers(CoNode* node, CoGeometryListCommon* c, int layers[2], int* used) {
    if (!c) return 0;
    const bool visible = ChGetCurrentValue(c->transparency) < 100;
    if (used) *used = visible ? 1 : 0;
    return visible ? CoTextureFindOneGetLayers(node, layers) : 0;
}

int coGeometryListWrite(CoNode* node, FILE* file, CoGeometryListCommon* c, const char* keyword,
                        int count, const std::function<void(FILE*, int)>& writeItem) {
    if (!node || !c || !file) return 0;
    ChCNumbers numbers;
    const int base = ChGetIndentLevel();
    // Layers are stored one higher than in memory, so -1 (none) is written as 0 and layer 2 as 3;
    // coGeometryListRead subtracts the one again.
    ChPutIntToken(file, "Layer", c->layer + 1);
    ChPutStringToken(file, "ScreenSubdiv", c->renderScreenSubdiv ? "yes" : "no");
    ChPutString(file, "Geometry");
    ChSetIndentLevel(base + 1);
    for (int i = 0; i < count; ++i) {
        ChPutString(file, keyword);
        writeItem(file, i);
    }
    ChSetIndentLevel(base);
    ChPutString(file, "GeometryEnd");
    int ok = 1;
    // The block is written only for a node with a channel; on reading, an "Animation" block for a
    // node without one is an error.
    if (node->channel) {
        ChPutString(file, "Animation");
        ChSetIndentLevel(base + 1);
        ok = ChSaveGroupAscii(file, node->channel);
        ChSetIndentLevel(base);
    }
    return ok ? 1 : 0;
}

// The callbacks answer 0 to go on with the next keyword, 1 at the closing word and -1 on failure.
// The nested geometry parse ends with success at "GeometryEnd", which is turned into 0 so that the
// outer parse carries on to the remaining blocks.
int coGeometryListRead(CoNode* node, FILE* file, CoGeometryListCommon* c, const char* keyword,
                       const std::function<int(FILE*)>& readItem) {
    if (!node || !c || !file) return 0;
    ChCNumbers numbers;
    static const char* const keywords[] = {"Layer", "ScreenSubdiv", "Geometry", "Animation", "}",
                                           nullptr};
    const char* const geometry[] = {keyword, "GeometryEnd", nullptr};
    return ChTokenParseFile(file, keywords, [&](FILE* f, int k) -> int {
        int n = 0;
        char word[CH_WORD_SIZE];
        switch (k) {
        case 0:
            if (!ChGetInt(f, &n)) {
                c->layer = -1;
                return -1;
            }
            c->layer = n - 1;
            return 0;
        case 1:
            if (!ChGetString(f, word)) return -1;
            // Any word other than "yes" switches the setting off.
            c->renderScreenSubdiv = std::strcmp(word, "yes") == 0;
            return 0;
        case 2:
            return ChTokenParseFile(f, geometry,
                                    [&](FILE* g, int item) -> int {
                                        if (item == 1) return 1;
                                        return readItem(g) ? 0 : -1;
                                    })
                       ? 0
                       : -1;
        case 3: return node->channel && ChReadGroupAscii(f, node->channel) ? 0 : -1;
        default: return 1;
        }
    });
}

// The display list names are not copied: both owners would delete the same lists on release. The
// copy needs coGeometryListDefineMaterial to get its own. Both channel trees must already exist.
void coGeometryListCopy(CoNode* source, const CoGeometryListCommon* from, CoNode* copy,
                        CoGeometryListCommon* to) {
    ChCopyInnarsNoCB(source->channel, copy->channel);
    to->image = from->image;
    to->layer = from->layer;
    to->renderScreenSubdiv = from->renderScreenSubdiv;
}
