// Test helpers: ring handlers that hand out numbered slots and that collect them.
#pragma once

#include "video/enginethread.h"

#include <atomic>
#include <cstring>
#include <vector>

// Hands out numbered slots until `limit`, then says no more will come.
struct CountingSource : RingIOHandler {
    int next = 0, limit;
    std::atomic<int> ended{0};
    explicit CountingSource(int n) : limit(n) {}
    int ready(Ring* ring, RingQueryResultStruct* r) override {
        if (next == limit) return -1;
        std::memcpy(r->slots1, &next, sizeof next);
        ++next;
        return ring->valid(1);
    }
    void no_new_data(Ring*) override { ++ended; }
};

// Takes slots and keeps their numbers.
struct CollectingSink : RingIOHandler {
    std::vector<int> got;
    std::atomic<int> ended{0};
    int ready(Ring* ring, RingQueryResultStruct* r) override {
        for (int i = 0; i < r->nSlots1; ++i) {
            int v;
            std::memcpy(&v, static_cast<char*>(r->slots1) + i * ring->slotSize(), sizeof v);
            got.push_back(v);
        }
        return ring->free(r->nSlots1);
    }
    void no_new_data(Ring*) override { ++ended; }
};
