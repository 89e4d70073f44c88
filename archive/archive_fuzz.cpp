// Fuzz target for the archive reader: any bytes are area 1 of a device (header block, contents,
// check trails), opened with and without everything loaded; an archive that opens is written
// out again. Reading must refuse bad input with a status, never crash, overrun or leak.
#include <cstddef>
#include <cstdint>

#include "archive/archive.h"
#include "archive/archivetest.h"
#include "persist/PoMessage.h"

namespace {
int quiet(const char*) {
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        poSetMessageHandler(quiet);
        poSetWarningHandler(quiet);
        poSetErrorHandler(quiet);
        return true;
    }();
    (void)once;
    for (int loadAll = 0; loadAll < 2; ++loadAll) {
        archivetest::MemoryDevice dev;
        dev.area1.assign(data, data + size);
        Archive* a = Archive::open(dev, 0, 0, 0, loadAll);
        if (a && loadAll) {
            archivetest::MemoryDevice out;
            out.area1.clear();
            a->update();
        }
        delete a;
    }
    return 0;
}
