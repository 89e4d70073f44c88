// Library proxy pictures: the small ".p" pictures stored beside setup files, of the partition's
// frame shape, and the size of the shared proxy buffer they pass through.
#pragma once

#include "base/library.h"

#include <cstddef>
#include <cstdint>

extern int LibraryProxyWidth;  // 208
extern int LibraryProxyHeight; // from the partition's frame shape (LibraryInit)
extern int LibraryProxyDepth;  // 130

// Start-up: the proxy height from the partition's frame shape, and the proxy buffer reserved.
void LibraryInit();
void LibraryUnInit();

// Proxy pictures: the setup file's path followed by ".p"; a 40-byte big-endian header (magic
// 0xFAF0, version 1.1, width, height, depth code) and the pixel rows in the framestore layout.
constexpr uint16_t LIBRARY_PROXY_MAGIC = 0xFAF0;
constexpr float LIBRARY_PROXY_VERSION = 1.1f;
constexpr int LIBRARY_PROXY_HEADER = 40;
// Row stride of a proxy picture; 0 for a depth code or width the picture format cannot hold.
size_t LibraryProxyStride(int width, int depthCode);
void LibrarySaveProxy(const char* path, const void* frame);
void LibrarySaveProxyData(const char* path, const void* pixels, int width, int height,
                          int depthCode);
// 1 and the picture in buffer (at most capacity bytes); 0 when missing, of another version,
// malformed or too large.
int LibraryLoadProxy(const char* path, void* buffer, size_t capacity, int* width, int* height,
                     int* depthCode);
