// The DMA double buffer: frames move one a transfer between host memory and the card's data
// port through two buffers used in turn. One transfer thread per direction waits until the
// card is ready and moves a buffer while the caller fills or empties the other. Buffer
// states: 0 free, 1 filled by the card for the host, 2 filled by the host for the card.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> currentBufferState[2];

int hlDmaGetBuffer();
int hlDmaFreeBuffer();
int hlDmaStartRead();
int hlDmaStartWrite();
int hlDmaEndRead();
int hlDmaEndWrite();
int hlAbortDma();
// Asks a running transfer thread to end and waits for it (bounded): 0, or -1 when it did not.
int hlDmaKill();

int hlDmaReadUpldBuffer(void** buffer);
int hlDmaReleaseUpldBuffer();
int hlDmaUplBuffer(void* destination, int length);
int hlNoDmaUplBuffer(void* destination, int length);
int hlDmaGetDwnldBuffer(void** buffer);
int hlDmaWriteDwnldBuffer();
int hlDmaDnlBuffer(const void* source, int length);

int read_bit3_dma_start(uint32_t busAddress, void* buffer, int size);
int write_bit3_dma_start(uint32_t busAddress, const void* buffer, int size);

int hlDmaAdapter(); // the VME adapter the buffers were set up for
