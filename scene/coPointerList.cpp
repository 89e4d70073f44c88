// Growable list of pointers: parents and children of scene nodes, the nodes of a database and
// of a selection path, the selected paths.
#include "coPointerList.h"

#include "coListImpl.h"

#include <cstdlib>

// A step below 1 is raised to 1, as capacity is step times blocks and would otherwise stay at
// zero. calloc leaves the other fields zero, which is the empty list. Returns null when memory
// runs out.
CoPointerList* CoPointerListAllocate(int step) {
    if (step < 1)
        step = 1;
    auto* list = static_cast<CoPointerList*>(std::calloc(1, sizeof(CoPointerList)));
    if (list)
        list->step = step;
    return list;
}

void CoPointerListClear(CoPointerList* list) { colist::Clear(list); }

// Clears the list before freeing the struct that leads to its storage, then nulls the caller's
// pointer, so a second call does nothing.
void CoPointerListDispose(CoPointerList** list) {
    if (!list || !*list)
        return;
    colist::Clear(*list);
    std::free(*list);
    *list = nullptr;
}

int CoPointerListGetSize(const CoPointerList* list) { return list ? list->count : 0; }

// Null is dropped silently. Insert and Replace refuse it too, so a null from CoPointerListGet
// means a bad index or no list.
void CoPointerListAdd(CoPointerList* list, void* pointer) {
    if (list && pointer)
        colist::Add(list, pointer);
}

// Only negative indices are refused here; the upper bound is left to colist::Insert.
int CoPointerListInsert(CoPointerList* list, void* pointer, int index) {
    if (!list || !pointer || index < 0)
        return 0;
    return colist::Insert(list, pointer, index);
}

int CoPointerListFind(const CoPointerList* list, const void* pointer) {
    if (!pointer)
        return -1;
    return colist::Find(list, const_cast<void*>(pointer));
}

int CoPointerListRemove(CoPointerList* list, int index) { return colist::Remove(list, index); }

// A null pointer gives index -1, so this relies on colist::Remove refusing negative indices.
int CoPointerListRemovePtr(CoPointerList* list, const void* pointer) {
    return colist::Remove(list, CoPointerListFind(list, pointer));
}

int CoPointerListReplace(CoPointerList* list, int index, void* pointer) {
    if (!list || !pointer || index < 0 || index >= list->count)
        return 0;
    list->items[index] = pointer;
    return 1;
}

void* CoPointerListGet(const CoPointerList* list, int index) {
    if (!list || index < 0 || index >= list->count)
        return nullptr;
    return list->items[index];
}

int CoPointerListCompare(const CoPointerList* a, const CoPointerList* b) {
    return colist::Compare(a, b);
}

// Slots, not entries: a step of 8 with 3 blocks gives 24 however few are in use.
int CoPointerListGetCapacity(const CoPointerList* list) {
    return list ? list->step * list->blocks : 0;
}
