// Key lists of vertices and tangents: ordered, doubly linked, numbered by place from 0, each
// key with the two handles that make the keys of one element a smooth path.
#pragma once

struct MeshKey {
    MeshKey* next;
    MeshKey* prev;
    float Point[3];
    float Left[2];
    float Right[2];
};

// The handles of a point c between its neighbours prev and next (x and y): along the direction
// from prev to next ((1, 1) unnormalised when they coincide), 0.3 of the distance to each.
// Key handles and automatic tangent pairs share the rule.
void MeshSmoothHandles(const float c[2], const float prev[2], const float next[2], float left[2],
                       float right[2]);

// Inserts (x, y, z) so that it becomes key k; k <= 0 or an empty list inserts at the front,
// k beyond the end appends.
void MeshKeyInsertBefore(MeshKey** list, float x, float y, float z, int k);
// Removes key k (nothing for k < 0 or beyond the end).
void MeshKeyDelete(MeshKey** list, float x, float y, float z, int k);
// Overwrites key k (nothing for k < 0 or beyond the end).
void MeshKeyReplace(MeshKey** list, float x, float y, float z, int k);
// Key k; the last for k at or beyond the end, the first for k < 0, null for an empty list.
MeshKey* MeshKeyFind(MeshKey* list, int k);
void MeshKeyUpdateHandles(MeshKey* key);
int MeshKeyCount(const MeshKey* list);
void MeshKeyFreeList(MeshKey** list);
