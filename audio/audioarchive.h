// Audio on its way to and from archives: a clip's audio travels as a byte stream in framestore
// data frames (frame i holds bytes i x D to i x D + D - 1, D the data frames' payload, the last
// frame the remainder). The archive devices store it as an AIFF file; these convert between
// the stream and that file for the local device, where the stream holds raw 16-bit big-endian
// samples interleaved by channel at the current channels and rate.
//
// Each returns a name valid until the next call, empty on failure (with a console line).
#pragma once

#include <cstddef>

// How the conversions reach the data frames: the framestore's by default; tests give their own.
struct AudioDataFrameAccess {
    int (*read)(void* buffer, int frame);  // 0 when read
    int (*write)(void* buffer, int frame); // 0 when written
    size_t (*payload)();                   // D, bytes a data frame holds
};
extern AudioDataFrameAccess AudioDataFrames;
void AudioDataFramesDefaults();

// A temporary AIFF file of the samples in frames (n of them, bytes in all), in the archive
// directory: the caller copies it into the segment and removes it.
const char* exportToAIFF(const char* name, const long* frames, long n, unsigned bytes);
// The frames hold a whole AIFF file (bytes long): its samples, converted to 16 bits, are
// written back into the same frames as raw samples; "Audio", or empty when the image cannot be
// read whole, the list is shorter than its byte count or the samples need more frames than
// were given (in these cases no frame is written).
const char* importFromAIFF(const long* frames, long n, unsigned bytes);
// Raw samples are already what the local device keeps: "Audio".
const char* importFromRAW(const long* frames, long n, unsigned bytes);
