// Motion paths: piecewise cubic Bezier curves in 2D or 3D along which an object travels, timed
// by a channel whose value at a frame is the percentage of the arc length travelled. Each path
// key is normally locked to one key of that timing channel; the path listens to the timing
// channel and to its object's position channels through their private callbacks. Arc length is
// measured on a cache of 100 samples per segment. Main process only.
#pragma once

#include <cstdint>

struct Channel;

struct ChPathKeyRecord {
    float frame = 0;
    float position[3] = {0, 0, 0};
    float leftTangent[3] = {0, 0, 0}; // absolute handle points
    float rightTangent[3] = {0, 0, 0};
    float a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0}, d[3] = {0, 0, 0};
    int32_t selected = 0;
    int32_t automaticTangent = 1;
    int32_t continuity = 1; // 0 corner, 1 smooth, 2 smooth with equal handles
    ChPathKeyRecord* next = nullptr;
    ChPathKeyRecord* previous = nullptr;
    float length = 0; // arc length from the start of the path to this key
    int32_t locked = 0;
    int32_t lockIndex = -1;
};

struct ChPathRecord {
    char* name = nullptr;
    int32_t keyCount = 0;
    int32_t dimension = 3;
    ChPathKeyRecord* firstKey = nullptr;
    ChPathKeyRecord* lastKey = nullptr;
    float length = 0;
    int32_t sampleCount = 0;
    float (*samples)[3] = nullptr;
    float* sampleLengths = nullptr;
    int32_t dirty = 0;
    int32_t selected = 0;
    int32_t closed = 0;
    Channel* timing = nullptr;
    Channel* positionX = nullptr;
    Channel* positionY = nullptr;
    Channel* positionZ = nullptr;
    int32_t backupCount = 0;
    ChPathKeyRecord* backupFirst = nullptr;
    ChPathKeyRecord* backupLast = nullptr;
    int32_t backupClosed = 0;
    float matrix[16];
    float inverse[16];
    int32_t isIdentity = 1;
    int32_t* ownerSwitch = nullptr;
    float currentValue[3] = {0, 0, 0};
    float savedLastPosition[3] = {0, 0, 0};
};

constexpr int CH_PATH_SAMPLES = 100; // arc-length samples per segment

ChPathRecord* ChPathAllocate(const char* name, int dimension, Channel* timing,
                             int32_t* ownerSwitch);
ChPathKeyRecord* ChPathKeyAllocate();
// Also unbinds the path from its timing and position channels, which must still exist: a path
// is disposed before the channels it listens to.
void ChPathDispose(ChPathRecord** path);
void ChPathClear(ChPathRecord* path);
void ChPathCopyInnards(const ChPathRecord* src, ChPathRecord* dst);
void ChPathSetPositionChannels(ChPathRecord* path, Channel* x, Channel* y, Channel* z);
void ChPathSetTimingChannel(ChPathRecord* path, Channel* timing);
Channel* ChPathGetTimingChannel(const ChPathRecord* path);
void ChPathSetSelected(ChPathRecord* path, int flag);
int ChPathGetSelected(const ChPathRecord* path);
void ChPathKeySetSelected(ChPathRecord* path, ChPathKeyRecord* key, int flag);
int ChPathKeyGetSelected(const ChPathKeyRecord* key);
void ChPathSetCurrentValue(ChPathRecord* path, const float p[3]);
void ChPathGetCurrentValue(const ChPathRecord* path, float p[3]);
void ChPathSetContinuity(ChPathRecord* path, ChPathKeyRecord* key, int kind);
void ChPathSetClosed(ChPathRecord* path, int flag);
int ChPathGetClosed(const ChPathRecord* path);

int ChPathGetSize(const ChPathRecord* path);
ChPathKeyRecord* ChPathGetFirstKey(const ChPathRecord* path);
ChPathKeyRecord* ChPathGetLastKey(const ChPathRecord* path);
ChPathKeyRecord* ChPathGetNextKey(const ChPathKeyRecord* key);
ChPathKeyRecord* ChPathGetPreviousKey(const ChPathKeyRecord* key);
ChPathKeyRecord* ChPathGetKeyByIndex(const ChPathRecord* path, int index);
int ChPathGetKeyIndex(const ChPathRecord* path, const ChPathKeyRecord* key);
ChPathKeyRecord* ChPathGetKeyByFrame(const ChPathRecord* path, float frame);
void ChPathKeyGetPos(const ChPathRecord* path, const ChPathKeyRecord* key, float p[3]);
void ChPathKeyGetLeftTangent(const ChPathRecord* path, const ChPathKeyRecord* key, float p[3]);
void ChPathKeyGetRightTangent(const ChPathRecord* path, const ChPathKeyRecord* key, float p[3]);
void ChPathKeyGetPosByIndex(const ChPathRecord* path, int kind, int index, float p[3]);
int ChPathNextKeyframe(const ChPathRecord* path, float frame, float* out);
int ChPathPreviousKeyframe(const ChPathRecord* path, float frame, float* out);
void ChPathKeyInsertAfter(ChPathRecord* path, ChPathKeyRecord* after, ChPathKeyRecord* key);
ChPathKeyRecord* ChPathAddKey(ChPathRecord* path, float frame, const float p[3]);
void ChPathRemoveKey(ChPathRecord* path, ChPathKeyRecord** key);
void ChPathMoveKey(ChPathRecord* path, ChPathKeyRecord* key, const float p[3]);
void ChPathMoveTangent(ChPathRecord* path, ChPathKeyRecord* key, int right, const float p[3]);
void ChPathMoveByIndex(ChPathRecord* path, int kind, int index, const float p[3]);

void ChPathUpdateCurve(ChPathRecord* path);
float ChPathLength(ChPathRecord* path);
void ChPathEvaluate(ChPathRecord* path, float frame, float p[3]);
int ChPathGetBoundingBox(const ChPathRecord* path, float min[3], float max[3]);

void ChPathSetTransform(ChPathRecord* path, const float m[16]);
void ChPathLocalToWorld(const ChPathRecord* path, float p[3]);
void ChPathWorldToLocal(const ChPathRecord* path, float p[3]);
void ChPathTranslate(ChPathRecord* path, const float offset[3]);
void ChPathScale(ChPathRecord* path, const float factors[3]);
void ChPathBackup(ChPathRecord* path);
void ChPathUndo(ChPathRecord* path);
void ChPathDump(const ChPathRecord* path);
