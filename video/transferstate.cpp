// The transfer pages' frame counts from one run to the next (see transfer.h).
#include "base/library.h"
#include "base/savefile.h"
#include "clip/timecode.h"
#include "platform/byteorder.h"
#include "video/transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

// Keeps one frame count for each module in kModules in a small file of fixed size, inside a
// directory the caller names. Save and load share one layout, all big-endian: a two-byte magic, a
// two-byte version, then four bytes per module. Loading writes into the modules' own framesValue
// fields and silently leaves them alone when the file can't be used. Saving returns 0 or an error
// code, which it also prints.
const char TransferStateFileName[] = ".transfer";

namespace {

constexpr uint16_t kMagic = 0x5A54, kVersion = 1;

// The order is part of the file format: entry k sits at byte 4 + 4 * k, so GioModule's count
// starts at byte 12. Reordering would give an existing file's counts to the wrong modules, and the
// magic and version would still match.
TransferModule* const kModules[] = {&EthernetModule, &ScsiModule, &GioModule};

std::string StatePath(const char* directory) {
    return std::string(directory) + "/" + TransferStateFileName;
}

} // namespace

void TransferStateLoad(const char* directory) {
    if (!directory || !directory[0]) return;
    const int fd = open(StatePath(directory).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    unsigned char bytes[TRANSFER_STATE_SIZE];
    size_t size = 0;
    // One read may return fewer bytes than asked. End of file or an error ends the loop with size
    // short, which the check below rejects.
    while (size < sizeof bytes) {
        const ssize_t r = read(fd, bytes + size, sizeof bytes - size);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        size += size_t(r);
    }
    close(fd);
    if (size < sizeof bytes || platform::GetBE16(bytes) != kMagic ||
        platform::GetBE16(bytes + 2) != kVersion)
        return;
    for (size_t k = 0; k < std::size(kModules); ++k) {
        // The signed conversion turns 0xFFFFFFFF into -1, so the test below drops it just as it
        // drops 0.
        const int frames = int32_t(platform::GetBE32(bytes + 4 + 4 * k));
        // Selecting the device cuts a count to the frames it holds.
        if (frames >= 1 && kModules[k]->framesValue) kModules[k]->framesValue->value = frames;
    }
}

int TransferStateSave(const char* directory) {
    if (!directory || !directory[0]) return 0;
    unsigned char bytes[TRANSFER_STATE_SIZE];
    platform::PutBE16(bytes, kMagic);
    platform::PutBE16(bytes + 2, kVersion);
    // A module without a framesValue still fills its place, with 1, so later entries keep their
    // offsets.
    for (size_t k = 0; k < std::size(kModules); ++k)
        platform::PutBE32(bytes + 4 + 4 * k,
                          uint32_t(kModules[k]->framesValue ? kModules[k]->framesValue->value : 1));
    const std::string path = StatePath(directory);
    SaveFile file;
    int code = SaveFileBegin(&file, path.c_str(), LibraryPermissions);
    if (code == 0) code = SaveFileWrite(&file, bytes, sizeof bytes);
    if (code == 0) {
        code = SaveFileCommit(&file);
    } else {
        SaveFileAbandon(&file);
    }
    if (code != 0)
        std::printf("TRANSFER   : the pages' frame counts are not kept in %s: %s\n", path.c_str(),
                    std::strerror(code));
    return code;
}
