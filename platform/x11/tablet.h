// The pen tablet's device layer: the controls and queries that the tablet drivers answered on
// the original platform, over what Linux has.
//
// Two kinds of device sit behind one interface:
//  - an X input device with a pressure valuator (a Wacom tablet under the X server): its
//    valuator state and motion events come from the X input extension; the driver controls
//    ("autostart", "suppress", ...) are recorded, and "model" and "dimensions" are answered from
//    the device's name and valuator ranges;
//  - a replay device, registered by name, that plays scripted samples in the manner of the
//    maker's own driver ("pointerData", "pointerFData", "KQMaxPressure", ...), for tests and
//    demonstrations without a tablet.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace x11shim {

// One tablet motion event: the axes that changed, starting at firstAxis.
struct TabletMotion {
    int firstAxis = 0;
    int count = 0;
    int axes[6] = {};
};

// A scripted sample: position in quarter pixels, raw pressure in device units.
struct ReplaySample {
    int x = 0;
    int y = 0;
    int pressure = 0;
};

class TabletDevice {
public:
    virtual ~TabletDevice() = default;
    virtual const std::string& Name() const = 0;
    virtual int Id() const = 0;
    // Driver controls and queries. A query's reply fills 24 bytes: texts NUL-terminated, samples
    // as three native 16-bit values (x, y in quarter pixels; pressure above the threshold).
    virtual void Control(const std::string& name, const std::string& value) = 0;
    virtual bool Query(const std::string& name, unsigned char reply[24]) = 0;
    // X input state and events; a replay device has neither (state false, no motion).
    virtual bool State(int valuators[3]) = 0;
    virtual bool Select(Window win) = 0;
    virtual void Ungrab() = 0;
    virtual bool NextMotion(Window win, TabletMotion* motion) = 0;
    virtual void FlushMotion() = 0;
    virtual void CompressMotion(Window win) = 0;
    // Discards pending exposures of win on the device's connection; true when there were any.
    virtual bool DiscardExposures(Window win) = 0;
};

// Replay devices known to this process (ids from kReplayIdBase up). A device of the same name
// is replaced. Samples with a negative pressure or a max pressure not above 0 are refused.
constexpr int kReplayIdBase = 1000;
bool TabletRegisterReplay(const std::string& name, const std::string& model, int maxPressure,
                          const std::vector<ReplaySample>& samples, std::string* error);

// Reads a replay script: "model TEXT", "maxpressure N" and sample lines "x y pressure"
// (quarter pixels, device units); '#' starts a comment. Errors name the line.
bool TabletRegisterReplayFile(const std::string& name, const std::string& path, std::string* error);

// Registers the script named by the environment variable ZINTH_TABLET_REPLAY (if set) as the
// device "kqreplay". Returns false when the script is set but cannot be read (error set).
bool TabletRegisterReplayFromEnvironment(std::string* error);

// The id of the first device named exactly name: replay devices first, then X input devices
// of the display. -1 when there is none.
int TabletFindByName(Display* dpy, const std::string& name);

// Opens the device of that id on the display (the tablet's own, synchronous connection).
std::unique_ptr<TabletDevice> TabletOpen(Display* dpy, int id);

// The number of samples a replay device has left to give (for tests); -1 for an unknown name.
int TabletReplayRemaining(const std::string& name);

} // namespace x11shim
