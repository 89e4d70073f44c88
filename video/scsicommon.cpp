// The SCSI and page-bus drivers' shared pieces: names cut at the bar, driver records built from
// templates and freed with what they hold.
#include "video/scsicommon.h"
#include "base/error.h"
#include "platform/devfile.h"
#include "video/scsidrivers.h"

#include <cstdlib>
#include <cstring>

namespace scsidriver {

ssize_t WatchedFileRead(platform::DevFile* f, void* buffer, size_t n) {
    TransferReadProgress* watch = TransferReadWatch;
    if (!watch || watch->buffer != buffer) return platform::DevFileRead(f, buffer, n);
    const auto arrived = [](void* context, size_t bytes) {
        auto* w = static_cast<TransferReadProgress*>(context);
        w->arrived(w, bytes);
    };
    return platform::DevFileReadWatched(f, buffer, n, arrived, watch);
}

std::string CutName(const char* name, int fatal) {
    char* bar = name ? std::strchr(const_cast<char*>(name), '|') : nullptr;
    if (!bar) ErrorFatal(fatal, name ? name : "");
    std::string path = bar + 1;
    *bar = 0; // the module's name buffer keeps the part before the bar
    return path;
}

TransferDriver* NewDriver(const TransferDriver& functions, const char* kind, Private* priv) {
    auto* d = new TransferDriver(functions);
    d->kind = strdup(kind);
    if (!d->kind) {
        delete d;
        delete priv;
        ErrorUnix("%s", "malloc");
    }
    d->priv = priv;
    return d;
}

int Nothing(TransferDriver*) {
    return 0;
}

} // namespace scsidriver

// The private records close what they hold as they go.
void ScsiDriverFree(TransferDriver* driver) {
    if (!driver) return;
    delete static_cast<scsidriver::Private*>(driver->priv);
    std::free(driver->kind);
    delete driver;
}

void GioDriverFree(TransferDriver* driver) {
    ScsiDriverFree(driver);
}
