// Dynamic arrays of the TDI library: one heap block holding an optional caller header, a
// four-word head and the elements, addressed by a pointer to the first element so that the
// array indexes like a plain one. Blocks grow and shrink in granules fixed at creation; an
// array of pointers (bit 31 of the type) owns one block per element. Failures leave one entry
// on the library's error stack and return null or -1.
#pragma once

#include <cstdint>

inline constexpr uint32_t TDI_DARR_POINTERS = 0x80000000u;

void TDIDarrSetPageSize(int n);
void* TDIDarrCreate(uint32_t elementSize, int headerBytes);
void* TDIDarrInit(uint32_t typeWord, int pageSize);
int TDIDarrGetSize(const void* handle);
uint32_t TDIDarrGetType(const void* handle, int* headerBytes);
void* TDIDarrGetHeader(void* handle);
void* TDIDarrInsElem(void** handle, int index, int n);
int TDIDarrDelElem(void** handle, int index, int n);
void TDIDarrReverseElem(void* handle, int first, int n);
void TDIDarrCopyElem(const void* source, int first, int n, void* destination, int at);
void* TDIDarrClone(const void* handle, int first, int n);
int TDIDarrTrunc(void** handle);
int TDIDarrToMalloc(void** handle);
void TDIDarrFree(void* handle);
void* TDIDarrMerge(const void* source, int first, int n, void** destination, int at);
void* TDIDarrCut(void** handle, int index);
void* TDIDarrSwap(void* handle, int first, int last, int middle);
// The edit bracket: begin keeps a copy of the array, cancel puts the copy back (the handle
// moves), end drops it. Ending or cancelling without a begin, or beginning twice, is -1 with
// an entry on the error stack. GetElem gives the contents of element index (for an array of
// pointers, the element's own block), or null outside the array.
int TDIDarrBeginEdit(void* handle);
void* TDIDarrGetElem(void* handle, int index);
int TDIDarrCancelEdit(void** handle);
int TDIDarrEndEdit(void** handle);
// The block's size in bytes as the array keeps it (for tests and accounting).
long TDIDarrBlockBytes(const void* handle);

void TDIMemCopy(const void* source, void* destination, long n);
void TDIMemSwap(void* a, void* b, long n);
