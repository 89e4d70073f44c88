// State of the texture manager shared by its slot table and its loading.
#pragma once

#include "coTexture.h"

#include <cstdint>
#include <vector>

struct CoTextureState {
    int initialised = 0;
    int imageWidth = 0, imageHeight = 0;
    CoTextureBoard board{};
    int capabilities = 0;
    int64_t bankMemory = 0, totalMemory = 0;
    int staging = 0;
    std::vector<unsigned char> zero; // source of every texture clear
    void* tmpBuffer = nullptr;
    std::vector<CoTextureSlot> slots; // size = slots made; capacity grows by 4
    uint64_t ageCounter = 0;
    int16_t maxWidth = 0, maxHeight = 0, prevMaxWidth = 0, prevMaxHeight = 0;
};

extern CoTextureState coTexture;

int coTextureBytes(int depth);
void coTextureAddPending(CoTextureSlot* slot, int n);
void coTextureAddPendingAll(int index, int n);
GLenum coTextureInternalFormat(int depth, int components);
