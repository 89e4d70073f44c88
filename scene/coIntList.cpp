// Growable list of integers: used by selection paths, the scene reader and, as a plain set,
// by the soft edits of the desktop and the batch page.
#include "coIntList.h"

#include "coListImpl.h"

#include <cstdio>
#include <cstdlib>

// Wraps the shared list templates for 32-bit integers, adding null and range checks where a call
// touches the struct directly. Lookups give a position, negative when the value is absent, and the
// set-like calls build on that. The caller owns an allocated list and gives it back through
// CoIntListDispose, which also clears the caller's pointer.
CoIntList* CoIntListAllocate(int step) {
    // Storage grows by this many entries, so a step of 0 would never add room.
    if (step < 1)
        step = 1;
    auto* list = static_cast<CoIntList*>(std::calloc(1, sizeof(CoIntList)));
    if (list)
        list->step = step;
    return list;
}

void CoIntListClear(CoIntList* list) { colist::Clear(list); }

void CoIntListDispose(CoIntList** list) {
    if (!list || !*list)
        return;
    colist::Clear(*list);
    std::free(*list);
    *list = nullptr;
}

int CoIntListGetSize(const CoIntList* list) { return list ? list->count : 0; }

// Drops the entries but keeps the storage, so the capacity is unchanged; CoIntListClear is the
// call that gives it up.
void CoIntListResetSize(CoIntList* list) {
    if (list)
        list->count = 0;
}

void CoIntListAdd(CoIntList* list, int value) {
    if (list)
        colist::Add(list, int32_t(value));
}

// Returns 0 for a value already present as well as for a null list.
int CoIntListAddUnique(CoIntList* list, int value) {
    if (!list || CoIntListFind(list, value) >= 0)
        return 0;
    return colist::Add(list, int32_t(value));
}

int CoIntListInsert(CoIntList* list, int value, int index) {
    if (!list || index < 0)
        return 0;
    return colist::Insert(list, int32_t(value), index);
}

int CoIntListFind(const CoIntList* list, int value) { return colist::Find(list, int32_t(value)); }

int CoIntListRemove(CoIntList* list, int index) { return colist::Remove(list, index); }

// Removes one occurrence per call; a further equal value stays in the list.
int CoIntListRemoveInt(CoIntList* list, int value) {
    return colist::Remove(list, CoIntListFind(list, value));
}

int CoIntListReplace(CoIntList* list, int index, int value) {
    if (!list || index < 0 || index >= list->count)
        return 0;
    list->items[index] = value;
    return 1;
}

// Out of range gives 0, which looks the same as a stored 0, so check the size first when that
// matters.
int CoIntListGet(const CoIntList* list, int index) {
    if (!list || index < 0 || index >= list->count)
        return 0;
    return list->items[index];
}

void CoIntListPrint(const CoIntList* list, const char* label) {
    if (!list) {
        std::printf("CoIntListPrint: no list\n");
        return;
    }
    std::printf("%s: n %d :", label ? label : "", list->count);
    for (int i = 0; i < list->count; ++i)
        std::printf(" %d", list->items[i]);
    std::printf("\n");
}

int CoIntListCompare(const CoIntList* a, const CoIntList* b) { return colist::Compare(a, b); }

int CoIntListGetCapacity(const CoIntList* list) { return list ? list->step * list->blocks : 0; }
