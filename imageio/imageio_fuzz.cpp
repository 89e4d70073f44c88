// Fuzz target of the image-file readers: the input is written to a file, probed, then read by
// every driver into small frames at both depths. Damaged files must answer a code, never read
// or write outside their buffers (run under AddressSanitizer by scripts/build --sanitize=address
// and by the libFuzzer build).
#include "imageio/imageio.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = testsupport::FuzzScratchFile();
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    int type = -1, w, h, c, m, o;
    IM_InfoGet(file.c_str(), &type, &w, &h, &c, &m, &o, 0);
    const uint8_t pick = size ? data[size / 2] : 0;
    const int frameBits = pick & 1 ? 12 : 8;
    const int channels = (pick >> 1) % 4 - 1; // -1 to 2
    std::vector<uint16_t> colour(48 * 40 * 3), alpha(48 * 40 * 3);
    if (pick & 8)
        IM_Read_BackgroundON(1, 2, 3, 4);
    else
        IM_Read_BackgroundOFF();
    for (int t = 0; t < IM_FILE_MAX; ++t) {
        IMImageRecord rec;
        rec.colour = colour.data();
        rec.alpha = alpha.data();
        rec.width = 48;
        rec.height = 40;
        rec.channels = int16_t(channels);
        rec.frameBits = frameBits;
        IMRect src{pick & 16 ? 3 : 0, pick & 32 ? 2 : 0, 32767, 32767};
        IM_ReadRect(file.c_str(), t, &rec, pick & 64 ? -5 : 0, 0, &src);
    }
    return 0;
}
