// Ordered growable list of integers. Storage grows and shrinks in blocks of the step given at
// allocation, always keeping at least one spare entry past the last one in use; an empty list
// owns no storage. Every operation accepts a null list.
#pragma once

#include <cstdint>

struct CoIntList {
    int32_t count;
    int32_t* items; // null while the list owns no storage
    int32_t step;
    int32_t blocks;
};

CoIntList* CoIntListAllocate(int step);
void CoIntListClear(CoIntList* list);
void CoIntListDispose(CoIntList** list);
int CoIntListGetSize(const CoIntList* list);
void CoIntListResetSize(CoIntList* list);
void CoIntListAdd(CoIntList* list, int value);
int CoIntListAddUnique(CoIntList* list, int value);
int CoIntListInsert(CoIntList* list, int value, int index);
int CoIntListFind(const CoIntList* list, int value);
int CoIntListRemove(CoIntList* list, int index);
int CoIntListRemoveInt(CoIntList* list, int value);
int CoIntListReplace(CoIntList* list, int index, int value);
int CoIntListGet(const CoIntList* list, int index);
void CoIntListPrint(const CoIntList* list, const char* label);
// 0 differ (or a list is null), 1 equal, 2 the first is a prefix of the second, 3 the reverse.
int CoIntListCompare(const CoIntList* a, const CoIntList* b);

// Capacity of the storage in entries (step x blocks); for tests and diagnostics.
int CoIntListGetCapacity(const CoIntList* list);
