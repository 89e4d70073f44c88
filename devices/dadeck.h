// Deck control: the digital VTR is driven by the card's deck controller, which takes command
// blocks posted into card memory and rung by a doorbell, and acknowledges in a reply block.
#pragma once

#include <cstdint>

int hl422SendCommand(int code, const int32_t (&params)[15]);
int hl422SendCommandNoWait(int code, const int32_t (&params)[15]);
int hl422SendCommandNoTimeout(int code, const int32_t (&params)[15]);
int hl422Send422IndexCommand(int index, const uint8_t* data);
int hl422PlayTape();
int hl422RecordTape();
int hl422RewindTape();
int hl422EjectTape();
int hl422FastForwardTape();
int hl422ReadDataFramesRequest(int ah, int am, int as, int af, int bh, int bm, int bs, int bf,
                               int offset, int frames);
int hl422WriteDataFramesRequest(int ah, int am, int as, int af, int ih, int im, int is, int iff,
                                int frames, int eh, int em, int es, int ef);
int hl422ReadVideoFramesRequest(int ih, int im, int is, int iff, int oh, int om, int os, int of);
int hl422WriteVideoFramesRequest(int ih, int im, int is, int iff, int oh, int om, int os, int of);
int hl422WriteDataFramesEnd();
int hl422ReadDataFramesEnd();
int hl422AbortDataRead();
int hl422WriteVideoFramesEnd();
int hl422ReadVideoFramesEnd();
int hl422ClearBitmap();
int hl422ShowBitmap();
int hl422Trigger();
int hl422WriteRequestNoTape();
int hl422Stop();
// Frame-map pieces (at most 6000 bytes) through the bitmap area: 0, or -1 on a null source
// or destination or when the deck does not answer.
int hl422UpLoadBitmap(int offset, int bytes, void* destination);
int hl422DwnLoadBitmap(int offset, int bytes, const void* source);
int hl422WaitForTransferToEnd();
