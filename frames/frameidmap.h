// The frame-id map of the current partition: one identity per frame number, filled from the
// frames' slots on demand and saved as ".frameidmap" in the partition's directory.
#pragma once

#include "framestore/frameid.h"

constexpr uint32_t FRAME_ID_MAP_MAGIC = 0xAC1DD1CE;

int initFrameIdMap(int size);
int getFrameIdMapSize();
libio::FrameId getFrameId(int frame);
int getFrameNb(const libio::FrameId& id);
void setFrameId(int frame, const libio::FrameId& id);
void resetFrameId(int frame);
int saveFrameIdMap();
int deleteFrameIdMap(const char* directory);
void recoverFrameId(int frame);
int scanFrameIdMap(int* out, int tableSize, int sort);
bool frameIdMapDirty();
// Forgets the map (the partition was closed; tests).
void freeFrameIdMap();
