// Shadow nodes: set-up, attributes, the parameters handed to the caster, the methods that find
// the caster on the traversal stack and ask it to draw, render or pick its shadow, and the
// "Specifics" of the scene file.
#include "coShadow.h"

#include "coDraw.h"
#include "coNode.h"

#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "channel/vectorchannel.h"

#include <GL/gl.h>

#include <new>

namespace {

// SetUp registers this on the whole channel tree, so groups arrive here too; they are skipped and
// the motion is evaluated for the other channels.
int ShadowUpdate(Channel* channel, float frame) {
    if (!ChIsGroup(channel)) ChUpdateMotion(channel, frame);
    return 0;
}

// Any k other than 0 or 1 gives blue, so callers check the attribute range first.
Channel* ColourLeaf(CoShadowData* s, int k) {
    return k == 0 ? ChVectorGetX(s->colour) : k == 1 ? ChVectorGetY(s->colour)
                                                     : ChVectorGetZ(s->colour);
}

// The nearest node on the traversal stack, from the node being drawn upward, that casts
// shadows.
CoNode* FindCaster() {
    // Both start out empty, so a stack of size zero skips the loop and gives null. The callers
    // then draw, render or pick nothing.
    int count = 0;
    CoNode** stack = nullptr;
    CoDrawGetTraverseStack(&count, &stack);
    for (int i = count - 1; i >= 0; --i)
        if (stack[i] && stack[i]->methods && stack[i]->methods->drawShadow) return stack[i];
    return nullptr;
}

// With used null, the node just names its own layer and no caster is consulted. Otherwise the
// caster's answer is taken over, its used flag included, and the shadow's layer replaces the first
// entry unless it is -1: caster layers {2, 5} and shadow layer 7 give {7, 5}.
int GetLayersSlot(CoNode* node, int layers[2], int* used) {
    CoShadowData* s = CoShadowGet(node);
    if (!s) return 0;
    if (!used) {
        layers[0] = s->layer;
        return 1;
    }
    *used = ChGetCurrentValue(s->transparency) < 100;
    // At 100 percent transparency the shadow is invisible and needs no image, so the stack is not
    // searched.
    if (!*used) return 0;
    CoNode* caster = FindCaster();
    const int result = caster ? CoNodeGetLayers(caster, layers, used) : 0;
    if (!caster) *used = 0;
    if (s->layer != -1) layers[0] = s->layer;
    return result;
}

void SetLayersSlot(CoNode* node, int which, int count, int values[]) {
    CoShadowData* s = CoShadowGet(node);
    if (s && values && which == 0 && count > 0) s->layer = values[0];
}

// The parameter block lives in this stack frame, so the caster may use it only during the call.
int DrawSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int mode) {
    CoNode* caster = CoShadowGet(node) ? FindCaster() : nullptr;
    if (!caster) return 0;
    CoShadowParams p;
    coShadowParams(node, 0, &p);
    return CoNodeDrawShadow(camera, caster, matrix, mode, &p);
}

int RenderSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int a, int b) {
    CoNode* caster = CoShadowGet(node) ? FindCaster() : nullptr;
    if (!caster) return 0;
    CoShadowParams p;
    coShadowParams(node, 1, &p);
    return CoNodeRenderShadow(camera, caster, matrix, a, b, &p);
}

// The caster gets 0 in place of the unnamed argument, whatever the caller passed.
int PickSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int, CoPickPart* part) {
    if (!camera || !CoShadowGet(node)) return 0;
    CoNode* caster = FindCaster();
    return caster ? CoNodePick(camera, caster, matrix, 0, part) : 0;
}

// A shadow has no parts of its own to move: both position methods report 0 and leave their outputs
// untouched.
int SetPositionPartSlot(CoNode*, float, float, float, CoPickPart*, int, float) { return 0; }
int GetPositionPartSlot(CoNode*, float*, float*, float*, CoPickPart*) { return 0; }
void ScaleAnimationSlot(CoNode*, float*) {}

void DisposeShadow(CoNode* node) {
    CoShadowData* s = CoShadowGet(node);
    if (!s) return;
    ChDispose(&s->transparency);
    ChDispose(&s->colour);
    delete s;
    // From here on CoShadowGet returns null for the node, so nothing can reach or free the data
    // again.
    node->typeData = nullptr;
}

int WriteShadow(CoNode* node, FILE* file) {
    CoShadowData* s = CoShadowGet(node);
    if (!s || !file) return 0;
    if (!node->channel) return 1;
    ChCNumbers numbers;
    const int base = ChGetIndentLevel();
    // Stored one higher than in memory: -1 becomes 0 and layer 4 becomes 5. ReadShadow subtracts
    // the 1 again, so the two must change together.
    ChPutIntToken(file, "Layer", s->layer + 1);
    ChPutString(file, "Animation");
    ChSetIndentLevel(base + 1);
    const int ok = ChSaveGroupAscii(file, node->channel);
    // Restored whether or not the save succeeded, so that later output keeps its indentation.
    ChSetIndentLevel(base);
    return ok;
}

int ReadShadow(CoNode* node, FILE* file) {
    CoShadowData* s = CoShadowGet(node);
    if (!s || !file) return 0;
    ChCNumbers numbers;
    static const char* const keywords[] = {"Layer", "Animation", "}", nullptr};
    // The keyword's index in the table selects the case, so the table and the switch must keep the
    // same order. A value that cannot be read gives -1, the closing brace 1.
    return ChTokenParseFile(file, keywords, [&](FILE* f, int keyword) -> int {
        int n = 0;
        switch (keyword) {
        case 0:
            if (!ChGetInt(f, &n)) return -1;
            s->layer = n - 1;
            return 0;
        case 1: return node->channel && ChReadGroupAscii(f, node->channel) ? 0 : -1;
        default: return 1;
        }
    });
}

void CopyShadow(CoNode* source, CoNode* copy);

// Turns an allocated node into a shadow. If memory runs out, type and methods are still set but
// typeData is null; the methods that need the data get null from CoShadowGet and return early.
bool SetUp(CoNode* node) {
    if (!node || !node->methods) return false;
    node->type = CO_SHADOW;
    auto* s = new (std::nothrow) CoShadowData{};
    if (s) {
        s->layer = -1;
        s->colour = ChVectorAllocate("color");
        s->transparency = ChAllocate("transparency");
        if (!s->colour || !s->transparency) {
            ChDispose(&s->colour);
            ChDispose(&s->transparency);
            delete s;
            s = nullptr;
        }
    }
    if (s) {
        ChSetName(ChVectorGetX(s->colour), "r");
        ChSetName(ChVectorGetY(s->colour), "g");
        ChSetName(ChVectorGetZ(s->colour), "b");
        ChSetValueClipping(s->colour, 1, 0, 100);
        ChSetValueClipping(s->transparency, 1, 0, 100);
        // The channels must hang under the node's channel before the recursive calls below, which
        // work on the tree as it then stands.
        ChSetFather(s->colour, node->channel);
        ChSetFather(s->transparency, node->channel);
        ChSetCollapsedRec(node->channel, 1);
        ChResetToDefault(node->channel);
    }
    node->typeData = s;
    node->flags |= CO_SOLID | CO_SHADOW_PASS;
    ChSetCollapsed(node->channel, 1);
    ChSetUpdateCallbackRec(node->channel, ShadowUpdate, node);
    node->disposeFunction = DisposeShadow;
    node->copyFunction = CopyShadow;
    node->readFunction = ReadShadow;
    node->writeFunction = WriteShadow;
    node->updateFunction = nullptr;
    CoNodeMethods* m = node->methods;
    // Emptied first, because doing it later would wipe the slots assigned below.
    CoNodeEmptyMethods(node);
    m->getLayers = GetLayersSlot;
    m->setLayers = SetLayersSlot;
    m->draw = DrawSlot;
    m->render = RenderSlot;
    m->pick = PickSlot;
    m->setPositionPart = SetPositionPartSlot;
    m->getPositionPart = GetPositionPartSlot;
    m->scaleAnimation = ScaleAnimationSlot;
    return s != nullptr;
}

void CopyShadow(CoNode* source, CoNode* copy) {
    CoShadowData* s = CoShadowGet(source);
    if (!s || !copy || copy->type != CO_SHADOW) return;
    // Gives the copy its own data and channels, so the nodes share none. The copy must hold no
    // data yet, since typeData is replaced.
    if (!SetUp(copy)) return;
    // The layer is a plain field, not a channel, so the channel copy below does not carry it.
    CoShadowGet(copy)->layer = s->layer;
    ChCopyInnarsNoCB(source->channel, copy->channel);
}

} // namespace

CoNode* CoShadowAllocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, CO_SHADOW, 1);
    if (node) SetUp(node);
    return node;
}

CoShadowData* CoShadowGet(CoNode* node) {
    return node && node->type == CO_SHADOW ? static_cast<CoShadowData*>(node->typeData) : nullptr;
}

void CoShadowSetAttribute(CoShadowData* s, int attribute, float value, int setKey, float frame) {
    if (!s || attribute < 0 || attribute > 3) return;
    Channel* c = attribute == 3 ? s->transparency : ColourLeaf(s, attribute);
    // ChKey is given no value, so the channel must hold the new one before the key is set.
    ChSetValue(c, value);
    if (setKey) ChKey(c, frame, 1);
}

float CoShadowGetAttribute(CoShadowData* s, int attribute) {
    if (!s || attribute < 0 || attribute > 3) return 0;
    return ChGetCurrentValue(attribute == 3 ? s->transparency : ColourLeaf(s, attribute));
}

void CoShadowDefineMaterial(CoShadowData* s) {
    if (!s) return;
    // The fourth component is the opacity the casters receive, not the raw percentage.
    const float diffuse[4] = {CoShadowGetAttribute(s, 0) * 0.01f, CoShadowGetAttribute(s, 1) * 0.01f,
                              CoShadowGetAttribute(s, 2) * 0.01f,
                              1 - CoShadowGetAttribute(s, 3) * 0.01f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    // While colour material is enabled, later glColor calls could overwrite the diffuse value just
    // set.
    glDisable(GL_COLOR_MATERIAL);
}

void CoShadowUndefineMaterial(CoShadowData*) {}

void coShadowParams(CoNode* node, int rendering, CoShadowParams* p) {
    CoShadowData* s = CoShadowGet(node);
    *p = CoShadowParams{};
    // Set before the null check, so a node without shadow data also yields -1 and not layer 0.
    p->layer = -1;
    if (!s) return;
    const float scale = 0.01f;
    const float t = ChGetCurrentValue(s->transparency);
    p->transparency = t * scale;
    p->red = CoShadowGetAttribute(s, 0) * scale;
    p->green = CoShadowGetAttribute(s, 1) * scale;
    p->blue = CoShadowGetAttribute(s, 2) * scale;
    // A transparency of 30 percent gives 0.3 above and an opacity of 0.7 here.
    p->opacity = 1 - t * scale;
    p->layer = s->layer;
    uint8_t o[4] = {0, 0, 0, 0};
    if (!rendering) {
        // The current flag is tested first because a current node can be selected as well. Current
        // gives yellow, selected white, anything else opaque black.
        if (node->flags & CO_CURRENT)
            o[0] = o[1] = 255, o[3] = 255;
        else if (node->flags & CO_SELECTED)
            o[0] = o[1] = o[2] = o[3] = 255;
        else
            o[3] = 255;
    }
    for (int k = 0; k < 4; ++k)
        p->outline[k] = o[k];
}
