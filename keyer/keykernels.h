// The keying kernels: the key methods prepared into lookup tables (range tables per channel with
// tolerance and softness, the hue table that wraps, the channel-key table, the matte level table
// of gain, lift, levels and inversion) and the per-pixel passes over the pool that only look
// values up. Matte values run from 0 (the key colour) to the limit (foreground).
#pragma once

#include <cstdint>

constexpr int KEY_MAX_RES = 4096;

// The per-pixel passes built twice, for AVX2 and for the baseline, the one the processor runs
// chosen when the program loads; loops of table look-ups kept scalar (the vectoriser's emulated
// gathers cost more than the loads they replace). Clang (the fuzzing builds) clones no templates:
// there they are built for the baseline only.
#if defined(__clang__)
#define KEY_CLONES
#define KEY_SCALAR
#else
#define KEY_CLONES __attribute__((target_clones("avx2", "default")))
#define KEY_SCALAR __attribute__((optimize("no-tree-vectorize")))
#endif

extern uint16_t KeyRangeTable[3][4 * KEY_MAX_RES]; // in letter order of the key method
extern float KeyChanTable[KEY_MAX_RES];
extern uint16_t KeyLevelTable[KEY_MAX_RES];
extern uint32_t KeyHistogram[KEY_MAX_RES];  // raw matte values of the last interactive key pass
extern float KeyProportion[KEY_MAX_RES];    // k / limit
extern uint16_t KeyComplement[KEY_MAX_RES]; // limit - k
extern uint16_t KeyShrinkTable[KEY_MAX_RES], KeyGrowTable[KEY_MAX_RES];

// The fixed tables of start-up: proportion, complement, shrink and grow, and the operators'
// HLS tables.
void KeyInitTables();
void KeyInitShrinkTable();
void KeyInitGrowTable();

void KeyUpdateRangeTables();
void KeyUpdateLevelTable();
void KeyUpdateChanTable();

// The range table of one channel (entries 0 .. 4 x RES - 1), and the hue table around a key hue.
void KeyBuildRangeTable(uint16_t* table, int on, float key, float lowTol, float highTol,
                        float lowSoft, float highSoft);
void KeyBuildHueTable(uint16_t* table, int on, float key, float lowTol, float highTol,
                      float lowSoft, float highSoft);

// The passes, over the keyer's crop; the histogram is gathered unless a clip is processed or
// the operator scrubs. noKey fills the whole matte with the limit instead.
void KeyRangeKeyPass(const void* keyIn, void* matte, int noKey, const uint16_t* t0,
                     const uint16_t* t1, const uint16_t* t2);
void KeyChannelKeyPass(const void* keyIn, void* matte, const float* table);
// The pass of the current record's key method on the key source into the matte buffer.
void KeyRunKeyPass();

// Menu actions: the key method (HLS refused at 12 bits), the eighteen channel-flag switches.
void KeyRangeMenuAction(int value);
void KeyChannelFlagsAction();
