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
// Frames the host gathers in a buffer before handing it to the card (at most what a buffer
// holds; 1 on the adapter path and after the buffers are freed): fewer, larger transfers for a
// data block. Answers the number taken. A flush hands over a part-filled buffer (the write's
// end does it before it waits for the buffers to empty).
int hlDmaSetWriteBatch(int frames);
int hlDmaFlushDwnld();

int read_bit3_dma_start(uint32_t busAddress, void* buffer, int size);
int write_bit3_dma_start(uint32_t busAddress, const void* buffer, int size);

int hlDmaAdapter(); // the VME adapter the buffers were set up for
// The caller's side of a transfer thread that stopped: -1, with the reason in the error record
// when the card went silent (the thread's own report may since have been cleared).
int hlDmaStopped();
