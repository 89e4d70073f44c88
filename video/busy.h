// Which outside devices are in use and by whom, program-wide, so that no device is driven for
// two owners at once. Devices are named by their configured names, compared exactly. Marking a
// device busy makes every device module that exists drop a selection now owned by another.
// Main thread only.
#pragma once

// Adds name with its owner text unless it is on the list already (the first owner stays), then
// lets each device module check its selection.
void DeviceBusy(const char* name, const char* owner);
void DeviceNotBusy(const char* name); // removes the first entry of that name
// Raises error 750 (kind, name, owner) when name is busy.
void DeviceErrorIfBusy(const char* name, const char* kind);
int DeviceCheckBusy(const char* name);
const char* DeviceBusyOwner(const char* name); // null when not busy
void DeviceBusyClear();                        // empties the list (tests)

// The device modules' selection checks, called in this order on every DeviceBusy: the transfer
// modules' (network, SCSI, GIO), the disk recorders', the VTRs'. Filled as the modules land.
struct DeviceCheckHooks {
    void (*ethernet)();
    void (*scsi)();
    void (*gio)();
    void (*ddr)();
    void (*vtr)();
};
extern DeviceCheckHooks DeviceChecks;
