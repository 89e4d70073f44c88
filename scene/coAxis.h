// Axis nodes: the transformation nodes of the scene graph. An animated position, rotation,
// scaling (percent) and shearing (percent) build the local matrix T.Rx.Ry.Rz.S.Sh, cached with
// its inverse until a channel of the axis changes. The position can follow a motion path timed
// by a "speed" channel instead of its own keys.
#pragma once

#include <cstdio>

struct Channel;
struct ChPathRecord;
struct CoNode;
struct CoDatabase;

struct CoAxisData {
    Channel* group; // the node's channel, father of the four vectors
    Channel* position;
    Channel* rotation;
    Channel* scaling;
    Channel* shearing;
    Channel* speed; // fourth child of position: the path's timing channel
    ChPathRecord* path;
    float matrix[16];
    float inverse[16];
    int inverseOutOfDate;
    CoNode* node;
};

// Attribute numbers of CoAxisSetAttribute and CoAxisGetAttribute.
enum CoAxisAttribute {
    CO_AXIS_POSITION_X = 0,
    CO_AXIS_ROTATION_X = 3,
    CO_AXIS_SCALING_X = 6,
    CO_AXIS_SHEARING_X = 9,
};

// Picked part words of an axis: word 0 the kind (0 icon, 1 path handle, 2 path curve), word 1
// the handle (1 key position, 2 left tangent, 3 right tangent), word 2 the key index.
CoNode* CoAxisAllocate(CoDatabase* database, const char* name);
CoAxisData* CoAxisGet(CoNode* node);
void CoAxisSetDefaultPosition(CoNode* node, float x, float y, float z);
void CoAxisSetAttribute(CoAxisData* axis, int attribute, float value, int setKey, float frame);
float CoAxisGetAttribute(CoAxisData* axis, int attribute);
void CoAxisSetPosition(CoAxisData* axis, float x, float y, float z);
void CoAxisSetRotation(CoAxisData* axis, float x, float y, float z);
void CoAxisSetScaling(CoAxisData* axis, float x, float y, float z);
void CoAxisSetShearing(CoAxisData* axis, float x, float y, float z);
void CoAxisGetMatrix(CoAxisData* axis, float matrix[16]);
void CoAxisGetInverse(CoAxisData* axis, float matrix[16]);
// Brings the matrix up to date and multiplies the current GL matrix by it.
void CoAxisMultMatrix(CoAxisData* axis);
