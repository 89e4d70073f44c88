// The device busy list (see busy.h).
#include "video/busy.h"

#include "base/error.h"

#include <cstring>
#include <string>
#include <vector>

// With every slot null, DeviceBusy works before any device module has filled its own.
DeviceCheckHooks DeviceChecks = {nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

struct BusyDevice {
    std::string name, owner;
};
std::vector<BusyDevice> busyList;

// The result points into busyList, so it holds only until an entry is added or removed.
const BusyDevice* Find(const char* name) {
    if (!name) return nullptr;
    for (const BusyDevice& b : busyList)
        if (b.name == name) return &b;
    return nullptr;
}

} // namespace

void DeviceBusy(const char* name, const char* owner) {
    if (!name) return;
    if (!Find(name)) busyList.push_back({name, owner ? owner : ""});
    // The checks run after the name is listed, so that one such as DdrCheckSelection finds it
    // through DeviceCheckBusy. They run even when the name was listed before.
    for (void (*check)() : {DeviceChecks.ethernet, DeviceChecks.scsi, DeviceChecks.gio,
                            DeviceChecks.ddr, DeviceChecks.vtr})
        if (check) check();
}

void DeviceNotBusy(const char* name) {
    if (!name) return;
    for (auto it = busyList.begin(); it != busyList.end(); ++it)
        if (it->name == name) {
            // The erase invalidates the iterator, so the loop must end here.
            busyList.erase(it);
            return;
        }
}

void DeviceErrorIfBusy(const char* name, const char* kind) {
    if (const BusyDevice* b = Find(name)) {
        // Copies: the raise leaves this frame, and the list may change before the text is read.
        const std::string n = b->name, o = b->owner;
        Error(750, kind ? kind : "", n.c_str(), o.c_str());
    }
}

int DeviceCheckBusy(const char* name) {
    return Find(name) ? 1 : 0;
}

// The text belongs to the list entry: copy it before the list changes. A device marked without an
// owner gives an empty text, not null.
const char* DeviceBusyOwner(const char* name) {
    const BusyDevice* b = Find(name);
    return b ? b->owner.c_str() : nullptr;
}

void DeviceBusyClear() {
    busyList.clear();
}
