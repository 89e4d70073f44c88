// Pick parts shared by the nodes placed by a position and a motion path.
#include "scene/coPathParts.h"

#include "channel/vectorchannel.h"

namespace {

bool HandleAndKey(const CoPickPart* part) {
    return part->word[1] != -1 && part->word[2] != -1;
}

} // namespace

int CoPathPartsSet(CoNode* node, const CoPathParts& p, float x, float y, float z, CoPickPart* part,
                   int setKey, float frame,
                   void (*setPosition)(CoNode*, float, float, float, int, float),
                   void (*update)(CoNode*, float)) {
    if (!part) return 0;
    switch (part->word[0]) {
    case 0:
        setPosition(node, x, y, z, setKey, frame);
        return 1;
    case 1: {
        const float at[3] = {x, y, z};
        ChPathMoveByIndex(p.path, part->word[1], part->word[2], at);
        update(node, frame);
        return 1;
    }
    case 2:
        return 1;
    default:
        return 0;
    }
}

int CoPathPartsGet(const CoPathParts& p, float* x, float* y, float* z, const CoPickPart* part) {
    if (!part) return 0;
    float at[3] = {0, 0, 0};
    if (part->word[0] == 0)
        ChVectorGetCurrentValue(p.position, at);
    else if (part->word[0] == 1 && HandleAndKey(part))
        ChPathKeyGetPosByIndex(p.path, part->word[1], part->word[2], at);
    else if (part->word[0] != 2)
        return 0;
    *x = at[0];
    *y = at[1];
    *z = at[2];
    return 1;
}

int CoPathPartsDelete(const CoPathParts& p, const CoPickPart* part) {
    if (!part || part->word[0] != 1 || !HandleAndKey(part)) return 0;
    ChPathKeyRecord* key = ChPathGetKeyByIndex(p.path, part->word[2]);
    if (!key) return 0;
    ChPathRemoveKey(p.path, &key);
    return 1;
}

int CoPathPartsMotionPath(CoNode* node, const CoPathParts& p, const CoPickPart* part,
                          ChPathRecord** path, int* handle, int* key) {
    if (!part || !CoNodeGetMotionPathMode(node)) return 0;
    if (part->word[0] == 2) {
        *path = p.path;
        *handle = *key = -1;
        return 1;
    }
    if (part->word[0] == 1 && HandleAndKey(part)) {
        *path = p.path;
        *handle = part->word[1];
        *key = part->word[2];
        return 1;
    }
    return 0;
}
