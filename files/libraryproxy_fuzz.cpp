// Fuzz target of the library proxy reader as the file library shows a setup's picture: the input
// is the ".p" file beside a setup, read into the shared proxy buffer. Whatever the header says,
// the read takes a picture that fits the buffer or nothing; a picture taken saves again and
// reads back the same.
#include "base/error.h"
#include "files/libraryproxy.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As large as the start-up reserves for a PAL partition's proxies.
    static std::vector<uint8_t> buffer(720 * 576 * 4), again(buffer.size());
    const std::string setup = testsupport::FuzzScratchFile();
    const std::string file = setup + ".p";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !whole) return 0;
    int w = 0, h = 0, d = 0;
    const int loaded = LibraryLoadProxy(setup.c_str(), buffer.data(), buffer.size(), &w, &h, &d);
    std::remove(file.c_str());
    if (!loaded) return 0;
    const size_t bytes = LibraryProxyStride(w, d) * size_t(h);
    if (bytes == 0 || bytes > buffer.size() || size < LIBRARY_PROXY_HEADER + bytes) std::abort();
    const std::string other = setup + ".again";
    try {
        LibrarySaveProxyData(other.c_str(), buffer.data(), w, h, d);
    } catch (const ErrorJump&) {
        std::abort(); // a picture read is one the writer takes
    }
    int w2 = 0, h2 = 0, d2 = 0;
    if (!LibraryLoadProxy(other.c_str(), again.data(), again.size(), &w2, &h2, &d2) || w2 != w ||
        h2 != h || d2 != d || std::memcmp(again.data(), buffer.data(), bytes) != 0)
        std::abort();
    std::remove((other + ".p").c_str());
    return 0;
}
