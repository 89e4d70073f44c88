// Ordered growable list of pointers that it neither owns nor frees; the same capacity rule as
// the integer list. A null pointer is never stored or sought.
#pragma once

#include <cstdint>

struct CoPointerList {
    int32_t count;
    void** items; // null while the list owns no storage
    int32_t step;
    int32_t blocks;
};

CoPointerList* CoPointerListAllocate(int step);
void CoPointerListClear(CoPointerList* list);
void CoPointerListDispose(CoPointerList** list);
int CoPointerListGetSize(const CoPointerList* list);
void CoPointerListAdd(CoPointerList* list, void* pointer);
int CoPointerListInsert(CoPointerList* list, void* pointer, int index);
int CoPointerListFind(const CoPointerList* list, const void* pointer);
int CoPointerListRemove(CoPointerList* list, int index);
int CoPointerListRemovePtr(CoPointerList* list, const void* pointer);
int CoPointerListReplace(CoPointerList* list, int index, void* pointer);
void* CoPointerListGet(const CoPointerList* list, int index);
int CoPointerListCompare(const CoPointerList* a, const CoPointerList* b);

int CoPointerListGetCapacity(const CoPointerList* list);
