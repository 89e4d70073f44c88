// Library proxy pictures: the small ".p" pictures stored beside setup files, and the size of
// the shared proxy buffer they pass through.
#include "files/libraryproxy.h"

#include "base/error.h"
#include "base/fileio.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "frame/framesdepth.h"
#include "platform/byteorder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

int LibraryProxyWidth = 208;
int LibraryProxyHeight = 0;
int LibraryProxyDepth = 130;

namespace {

// The depth codes a framestore can hold; anything else in a file is damage, not a layout.
bool KnownDepthCode(int code) {
    return code == 3 || code == 4 || code == 8 || (code >= 128 && code <= 134);
}

std::string ProxyPath(const char* path) {
    return std::string(path) + ProxyFileExtension;
}

} // namespace

size_t LibraryProxyStride(int width, int code) {
    if (width <= 0 || width > 32767 || !KnownDepthCode(code)) return 0;
    return size_t(FramesDepthToStride(width, code));
}

void LibraryInit() {
    int frameWidth = 0, frameHeight = 0;
    if (LibraryHooks.frameSize) LibraryHooks.frameSize(&frameWidth, &frameHeight);
    if (frameWidth > 0 && frameHeight > 0)
        LibraryProxyHeight =
            int(float(LibraryProxyWidth) * (float(frameHeight) / float(frameWidth)));
    if (!LibraryHooks.reserveProxyBuffer) return;

    size_t need = 0;
    if (LibraryHooks.partitionProxy) {
        int w = 0, h = 0, depth = 130;
        float aspect = 1.0f;
        LibraryHooks.partitionProxy(&w, &h, &depth, &aspect);
        w = std::max(w, 720);
        h = std::max(h, 288);
        aspect = std::max(aspect, 1.0f);
        size_t s = std::max(LibraryProxyStride(w, depth), LibraryProxyStride(w, 131));
        need = size_t(double(aspect) * double(h) * double(s));
    }
    if (LibraryProxyHeight > 0)
        need = std::max(need, LibraryProxyStride(LibraryProxyWidth, LibraryProxyDepth) *
                                  size_t(LibraryProxyHeight));
    LibraryHooks.reserveProxyBuffer(need);
}

void LibraryUnInit() {}

void LibrarySaveProxy(const char* path, const void* frame) {
    if (!LibraryHooks.resizeToProxy || LibraryProxyHeight <= 0) return; // no framestore: no proxy
    const void* pixels =
        LibraryHooks.resizeToProxy(frame, LibraryProxyWidth, LibraryProxyHeight, LibraryProxyDepth);
    if (pixels)
        LibrarySaveProxyData(path, pixels, LibraryProxyWidth, LibraryProxyHeight,
                             LibraryProxyDepth);
}

void LibrarySaveProxyData(const char* path, const void* pixels, int width, int height, int depth) {
    std::string file = ProxyPath(path);
    size_t stride = LibraryProxyStride(width, depth);
    if (stride == 0 || height <= 0 || height > 32767)
        Error(375, width, height, depth, file.c_str());

    uint8_t header[LIBRARY_PROXY_HEADER] = {};
    platform::PutBE16(header, LIBRARY_PROXY_MAGIC);
    platform::PutBEFloat(header + 4, LIBRARY_PROXY_VERSION);
    platform::PutBE16(header + 8, uint16_t(width));
    platform::PutBE16(header + 10, uint16_t(height));
    platform::PutBE16(header + 12, uint16_t(depth));

    // The picture is replaced whole: a failed write (a full disk) leaves the previous one.
    SaveFile out;
    int code = SaveFileBegin(&out, file.c_str(), LibraryPermissions);
    if (code == 0) code = SaveFileWrite(&out, header, sizeof header);
    if (code == 0) code = SaveFileWrite(&out, pixels, stride * size_t(height));
    if (code == 0)
        code = SaveFileCommit(&out);
    else
        SaveFileAbandon(&out);
    if (code != 0) ErrorUnixCode(0, code, "%s", file.c_str());
    LibrarySetPermissions(file.c_str());
}

int LibraryLoadProxy(const char* path, void* buffer, size_t capacity, int* width, int* height,
                     int* depth) {
    std::string file = ProxyPath(path);
    // A picture that fills the buffer is the largest that can be shown: a name that is no plain
    // file, or a file past that, is not read (a FIFO there would hold up the browser for ever).
    const int fd = OutsideFileOpen(file.c_str(), size_t(LIBRARY_PROXY_HEADER) + capacity, nullptr);
    if (fd < 0) return 0;
    uint8_t header[LIBRARY_PROXY_HEADER];
    int ok = 0;
    if (FileReadAll(fd, header, sizeof header) &&
        platform::GetBE16(header) == LIBRARY_PROXY_MAGIC &&
        platform::GetBEFloat(header + 4) == LIBRARY_PROXY_VERSION) {
        int w = int16_t(platform::GetBE16(header + 8));
        int h = int16_t(platform::GetBE16(header + 10));
        int d = int16_t(platform::GetBE16(header + 12));
        *width = w;
        *height = h;
        *depth = d;
        // The header comes from a file: size and layout are checked before any pixel is read.
        size_t stride = LibraryProxyStride(w, d);
        if (stride != 0 && h > 0 && stride * size_t(h) <= capacity)
            ok = FileReadAll(fd, buffer, stride * size_t(h)) ? 1 : 0;
    }
    close(fd);
    return ok;
}
