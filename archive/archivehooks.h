// The archive layer's way up: what it needs of the program's frame module, its pages, the pen,
// audio and fonts, filled at start-up (app/modules.cpp). An empty hook means "not available":
// no progress lines, no interrupt, no frame reuse on restore (every frame is written anew),
// no audio (an audio segment is refused with a device error that names audio), no slate texts,
// no slate drawn on screen.
#pragma once

#include <cstdint>

#include "framestore/frameid.h"

struct ArchiveHooks {
    // The page's auxiliary message line; an empty text clears it.
    void (*auxMessage)(const char* text) = nullptr;
    // True when the operator pressed the pen since the last call.
    int (*userInterrupt)() = nullptr;
    // The frame-id map of the current partition.
    libio::FrameId (*getFrameId)(int frame) = nullptr;
    int (*getFrameNb)(const libio::FrameId& id) = nullptr;
    void (*setFrameId)(int frame, const libio::FrameId& id) = nullptr;
    int (*saveFrameIdMap)() = nullptr;
    int (*frameIdMapSize)() = nullptr;
    // The program's proxy setting, handed to restored frames' writes.
    int (*proxyType)() = nullptr;
    void* (*proxyBuffer)() = nullptr;
    // The video module's frame size (slates); null: the standard's, 720x576 or 720x486.
    void (*videoFrameSize)(int* width, int* height) = nullptr;
    // Non-zero when frames are shown through their proxies (the frame module's setting).
    int (*proxiesInUse)() = nullptr;
    // Draws a picture (8-bit RGB, rows bottom-up, each padded to 4 bytes) with its lower-left
    // corner at (x, y) of the screen, red, green and blue only; null: no display.
    void (*drawPicture)(int x, int y, int width, int height, const uint8_t* pixels) = nullptr;
    // Draws the slate's three text lines (name, description, location) into its picture
    // (video-sized, as drawPicture's) in the recording font; null: no font module.
    void (*slateText)(uint8_t* picture, int width, int height,
                      const char* const lines[3]) = nullptr;
    // Audio transfer: a temporary AIFF file of the clip's audio (empty on failure), and the
    // audio file made from data frames (empty on failure); references on audio files.
    const char* (*exportToAIFF)(const char* file, const long* frames, long n,
                                unsigned bytes) = nullptr;
    const char* (*importFromAIFF)(const long* frames, long n, unsigned bytes) = nullptr;
    const char* (*importFromRAW)(const long* frames, long n, unsigned bytes) = nullptr;
    // The bytes the local audio device's buffer holds, which a segment read back for it must
    // fit (with its 4-byte trail); 0: no such limit (the outside server, or no audio module).
    long (*audioBufferBytes)() = nullptr;
    void (*incAudioRef)(const char* file) = nullptr;
    void (*decAudioRef)(const char* file) = nullptr;
};

extern ArchiveHooks archiveHooks;

// Shows a progress line when the page is there (printf-style).
void archiveAuxMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when the operator asked to stop.
bool archiveInterrupted();
// The video frame size of slates: the hook's, else the standard's; never 0.
void archiveVideoFrameSize(int* width, int* height);
