// The simulated motion-JPEG recorder's coding of fields: one field of a UYVY frame (every
// second line from the first given) to a baseline JPEG picture with libjpeg's standard tables,
// so that every field of a recording shares one header, and a picture back into those lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jpegfields {

// Encodes lines first, first + 2, ... of a UYVY frame (width x height) at the quality given;
// false when libjpeg refused (its message in *why).
bool Encode(const uint8_t* uyvy, int width, int height, int first, int quality,
            std::vector<uint8_t>* out, char* why);
// Decodes a picture of width x height / 2 into lines first, first + 2, ... of a UYVY frame.
bool Decode(const uint8_t* jpeg, size_t bytes, int width, int height, int first, uint8_t* uyvy,
            char* why);

} // namespace jpegfields
