// Key lists: insertion, removal and replacement by key position, and the key handles.
#include "morph/meshkey.h"

#include <cmath>
#include <cstdlib>

namespace {

// The key after which key position k lies; null when it lies at the front.
MeshKey* Anchor(MeshKey* list, int k) {
    if (!list || k <= 0) return nullptr;
    MeshKey* a = list;
    // The walk stops at the last key, so a position beyond the end yields that key and an insert
    // there appends. In a list of three, k = 1 gives the first key and k = 7 the third.
    for (int i = 1; i < k && a->next; i++)
        a = a->next;
    return a;
}

// The key at position k, or null when there is none.
MeshKey* At(MeshKey* list, int k) {
    // Anchor returns null for negative positions as well as for 0, so without this test a negative
    // k would reach the first key.
    if (k < 0) return nullptr;
    MeshKey* a = Anchor(list, k);
    return a ? a->next : list;
}

// The key's own links stay as they were, and freeing it is left to the caller.
void Unlink(MeshKey** list, MeshKey* key) {
    (key->prev ? key->prev->next : *list) = key->next;
    if (key->next) key->next->prev = key->prev;
}

} // namespace

void MeshSmoothHandles(const float c[2], const float prev[2], const float next[2], float left[2],
                       float right[2]) {
    float dx = next[0] - prev[0], dy = next[1] - prev[1];
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) {
        // Dividing by a zero length is avoided here. With both distances 10, each handle then lies
        // 3 away on either axis.
        dx = dy = 1;
    } else {
        dx /= len;
        dy /= len;
    }
    float toNext = 0.3f * std::hypot(next[0] - c[0], next[1] - c[1]);
    float toPrev = 0.3f * std::hypot(c[0] - prev[0], c[1] - prev[1]);
    right[0] = c[0] + dx * toNext;
    right[1] = c[1] + dy * toNext;
    left[0] = c[0] - dx * toPrev;
    left[1] = c[1] - dy * toPrev;
}

void MeshKeyUpdateHandles(MeshKey* k) {
    if (!k) return;
    MeshKey* p = k->prev;
    MeshKey* n = k->next;
    // An end key gets only the handle facing its one neighbour. Its other handle, and both handles
    // of a lone key, keep their values, which are zeros in a new key.
    if (p && n) {
        MeshSmoothHandles(k->Point, p->Point, n->Point, k->Left, k->Right);
    } else if (p) {
        k->Left[0] = k->Point[0] + 0.3f * (p->Point[0] - k->Point[0]);
        k->Left[1] = k->Point[1] + 0.3f * (p->Point[1] - k->Point[1]);
    } else if (n) {
        k->Right[0] = k->Point[0] + 0.3f * (n->Point[0] - k->Point[0]);
        k->Right[1] = k->Point[1] + 0.3f * (n->Point[1] - k->Point[1]);
    }
}

void MeshKeyInsertBefore(MeshKey** list, float x, float y, float z, int k) {
    auto* key = static_cast<MeshKey*>(calloc(1, sizeof(MeshKey)));
    key->Point[0] = x;
    key->Point[1] = y;
    key->Point[2] = z;
    MeshKey* a = Anchor(*list, k);
    key->prev = a;
    key->next = a ? a->next : *list;
    if (key->next) key->next->prev = key;
    (a ? a->next : *list) = key;
    // The neighbours' handles depend on this key's position, so all three are recomputed, and only
    // once the links are in place. Null neighbours at the ends are ignored.
    MeshKeyUpdateHandles(key->prev);
    MeshKeyUpdateHandles(key);
    MeshKeyUpdateHandles(key->next);
}

// Only k selects the key; the coordinates are accepted but not used.
void MeshKeyDelete(MeshKey** list, float, float, float, int k) {
    MeshKey* key = At(*list, k);
    if (!key) return;
    MeshKey* p = key->prev;
    MeshKey* n = key->next;
    Unlink(list, key);
    free(key);
    MeshKeyUpdateHandles(p);
    MeshKeyUpdateHandles(n);
}

void MeshKeyReplace(MeshKey** list, float x, float y, float z, int k) {
    MeshKey* key = At(*list, k);
    if (!key) return;
    key->Point[0] = x;
    key->Point[1] = y;
    key->Point[2] = z;
    MeshKeyUpdateHandles(key->prev);
    MeshKeyUpdateHandles(key);
    MeshKeyUpdateHandles(key->next);
}

// Unlike At, which gives null beyond the end, this settles on the last key.
MeshKey* MeshKeyFind(MeshKey* list, int k) {
    MeshKey* key = list;
    for (int i = 0; key && i < k && key->next; i++)
        key = key->next;
    return key;
}

int MeshKeyCount(const MeshKey* list) {
    int n = 0;
    for (; list; list = list->next)
        n++;
    return n;
}

void MeshKeyFreeList(MeshKey** list) {
    for (MeshKey* k = *list; k;) {
        MeshKey* next = k->next;
        free(k);
        k = next;
    }
    *list = nullptr;
}
