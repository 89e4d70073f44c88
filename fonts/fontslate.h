// The three text lines of an archive slate (name, description, location) drawn in the
// recording font into the slate's picture.
#pragma once

#include <cstdint>

// picture: 8-bit RGB, rows bottom-up, each padded to 4 bytes. Draws through the current GL
// context's back buffer (its lower-left corner is overwritten); nothing without a recording font
// or a context.
void FontSlateText(uint8_t* picture, int width, int height, const char* const lines[3]);
