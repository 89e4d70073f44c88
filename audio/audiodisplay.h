// The level meters and the waveform displays of the audio and play pages, drawn as the draw
// functions of their menu items inside the item's rectangle.
//
// The meter panel shows two bars of peak levels (a peak magnitude shifted left 8 bits): green,
// yellow above 5/8 of full scale, red above 7/8, with 33 grey ticks and a black line at 3/4.
// A waveform display shows one channel of the local buffer around the play frame: a cell per
// frame of the window (the clip's first frame green, its last red, the others' left edges
// dotted), the samples as one line strip, a point every two pixels, and the current position
// as a black centre line.
#pragma once

#include <cstdint>
#include <vector>

#include "clip/timecode.h"

extern NumericRecord MeterNumeric1, MeterNumeric2; // left and right, 0..8388607

// Stores the two levels; drawing waits for the caller's redraw of the meter panel.
void AudioRefreshMeters(const int levels[2]);

// Where the bars of a level fill, from the bottom b of a panel k pixels a unit up: the tops of
// the green, yellow and red parts (equal to the one below when a part is empty).
struct AudioMeterBar {
    float green, yellow, red;
    bool yellowShown, redShown; // the level reaches into the part
};
AudioMeterBar AudioMeterBarOf(int level, float bottom, float perUnit);

// The geometry of one channel's waveform in a rectangle: the frame cells (x from and to, and
// the frame they show), and the strip's vertices.
struct AudioWaveCell {
    int x0, x1, frame;
};
struct AudioWaveform {
    std::vector<AudioWaveCell> cells;
    std::vector<std::pair<int, int>> points;
    int centre = 0;
};
// Channel 0 or 1 of the held samples with the window, play frame and slip of the page, in the
// rectangle left..right, bottom..top (inclusive).
AudioWaveform AudioWaveformOf(int channel, int left, int right, int bottom, int top);

// Draw functions and pick actions of the items.
void AudioMeterPanel();
void AudioChannelDisplay(int channel);
void AudioLeftDisplay();
void AudioRightDisplay();
void AudioLeftPC();
void AudioRightPC();
void AudioPlayDisplayLeft();
void AudioPlayDisplayRight();
