// The shared body of the integer and pointer lists: the resize step behind every change of
// count, and the insert, remove and compare walks. Internal to the two list modules.
#pragma once

#include "coListAlloc.h"

#include <cstdlib>

namespace colist {

template <class L> void Clear(L* list) {
    if (!list)
        return;
    std::free(list->items);
    list->items = nullptr;
    list->blocks = 0;
    list->count = 0;
}

// Applies the capacity rule to a new count; on failure the list is left exactly as it was.
template <class L> int Resize(L* list, int n) {
    if (n == list->count)
        return 1;
    if (n == 0) {
        Clear(list);
        return 1;
    }
    int blocks = n / list->step + 1;
    if (blocks != list->blocks) {
        size_t bytes = sizeof(*list->items) * size_t(list->step) * size_t(blocks);
        void* p = CoListRealloc(list->items, bytes);
        if (!p)
            return 0;
        list->items = static_cast<decltype(list->items)>(p);
        list->blocks = blocks;
    }
    list->count = n;
    return 1;
}

template <class L, class V> int Add(L* list, V value) {
    if (!Resize(list, list->count + 1))
        return 0;
    list->items[list->count - 1] = value;
    return 1;
}

template <class L, class V> int Insert(L* list, V value, int index) {
    if (!Add(list, value))
        return 1; // storage could not grow: the list stays as it was
    int n = list->count;
    if (index >= n)
        return 1;
    for (int i = n - 1; i > index; --i)
        list->items[i] = list->items[i - 1];
    list->items[index] = value;
    return 1;
}

template <class L> int Remove(L* list, int index) {
    if (!list || index < 0 || index >= list->count)
        return 0;
    if (list->count - 1 > 0 && list->count / list->step + 1 != (list->count - 1) / list->step + 1) {
        // Shrinking reallocates: keep the removed entry until the reallocation succeeded.
        auto saved = list->items[index];
        for (int i = index; i + 1 < list->count; ++i)
            list->items[i] = list->items[i + 1];
        if (!Resize(list, list->count - 1)) {
            for (int i = list->count - 1; i > index; --i)
                list->items[i] = list->items[i - 1];
            list->items[index] = saved;
            return 0;
        }
        return 1;
    }
    for (int i = index; i + 1 < list->count; ++i)
        list->items[i] = list->items[i + 1];
    return Resize(list, list->count - 1);
}

template <class L> int Compare(const L* a, const L* b) {
    if (!a || !b)
        return 0;
    int n = a->count < b->count ? a->count : b->count;
    for (int i = 0; i < n; ++i)
        if (a->items[i] != b->items[i])
            return 0;
    if (a->count == b->count)
        return 1;
    return a->count < b->count ? 2 : 3;
}

template <class L, class V> int Find(const L* list, V value) {
    if (!list)
        return -1;
    for (int i = 0; i < list->count; ++i)
        if (list->items[i] == value)
            return i;
    return -1;
}

} // namespace colist
