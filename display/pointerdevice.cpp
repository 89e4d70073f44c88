// Tablet device set-up, drivers and modes: choosing tablet or mouse, registering and opening the
// tablet on its own X connection, its two drivers and its modes; see pointer.h.
#include "display/pointer.h"

#include "base/config.h"
#include "base/eval.h"
#include "base/message.h"
#include "display/displayhooks.h"
#include "display/pointer_internal.h"
#include "display/xgraphics.h"

#include <X11/extensions/XInput.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

// Any value but 0 makes PointerInit try for a tablet; it writes 0 back when it ends up with the
// mouse.
int PointerDevice = -1;
// Chooses between the two sets of control strings: 1 when the open tablet's driver name lacks
// "kq", 0 for a "kq" driver and for the mouse.
int WacomDriver = 0;
int TabletType = 0;
// 1 between KQStart and KQStop, so that a second PointerStart sends nothing.
short PointerStatus = 0;
char tabletName[40];
int TabletSize[2];
// Quarter pixels per tablet unit for x and y, set in PointerInitTrans and used to scale motion
// events.
float TabletFactor[2];

// How long the tablet is given to settle after opening and closing (one second on the
// workstation; tests shorten it).
long PointerSettleMicroseconds = 1000000;

namespace {

// The tablet's own connection, separate from the one that draws. It is opened in
// OpenDisplayForDevice and closed in CloseTablet.
Display* dpy = nullptr;
int id = -1;
// Non-null exactly while a tablet is open; the other functions test this before sending a control.
std::unique_ptr<x11shim::TabletDevice> Xdevice;
int initialChoice = -1;
bool linkCreated = false;

// Replaced as a whole by each PointerTabletDriver call. The driver name is kept even when
// available is false, because a device the server already knows can be opened by name without
// registration.
struct DriverRegistration {
    std::string directory;
    std::string driver;
    std::string device;
    std::vector<std::string> command;
    bool available = false;
    std::string linkSource, linkTarget;
} reg;

void Settle() {
    if (PointerSettleMicroseconds > 0) usleep(static_cast<useconds_t>(PointerSettleMicroseconds));
}

// A device or driver name from the configuration must stay a single path component.
bool SafeName(const std::string& n) {
    // The names are pasted into the object file's path and into paths under /dev, so a slash or a
    // dot name could point to another directory.
    return !n.empty() && n.find('/') == std::string::npos && n != "." && n != "..";
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat doesn't follow links, so a dangling link counts as existing and its name as taken.
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

// Runs the command directly, without a shell, and waits for it, so the device lookup that follows
// comes after the registration has ended. True needs a normal exit with status 0.
bool RunRegistration() {
    if (!reg.available || reg.command.empty()) return false;
    std::vector<char*> argv;
    for (auto& a : reg.command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The device goes before the connection it was opened on. Calling this with nothing open does no
// harm, which lets the failure paths share it.
void CloseTablet() {
    Xdevice.reset();
    if (dpy) XCloseDisplay(dpy);
    dpy = nullptr;
    id = -1;
}

Window RegularWindow() {
    long w = XGraphicsXWindowID(XGraphicsRegularSlot());
    return w > 0 ? static_cast<Window>(w) : 0;
}

// A reply may fill all 24 bytes with no terminating zero, so the length is bounded here.
std::string ReplyText(const unsigned char reply[24]) {
    return std::string(reinterpret_cast<const char*>(reply),
                       strnlen(reinterpret_cast<const char*>(reply), 24));
}

} // namespace

namespace pointer_internal {

// The caller doesn't own the device, and the pointer dies with CloseTablet; fetch it again rather
// than keeping it.
x11shim::TabletDevice* Tablet() {
    return Xdevice.get();
}

Window TabletWindow() {
    return RegularWindow();
}

void Regrab() {
    if (!Xdevice) return;
    Xdevice->Ungrab();
    Xdevice->Select(RegularWindow());
}

} // namespace pointer_internal

int PointerTabletOpen() {
    return Xdevice != nullptr;
}

const char* PointerDriverName() {
    return reg.driver.c_str();
}

// The array is null-terminated and holds just the null when nothing is registered. It is valid
// until the next call here, and its strings until the next PointerTabletDriver.
const char* const* PointerRegistrationCommand() {
    static std::vector<const char*> argv;
    argv.clear();
    if (reg.available)
        for (auto& a : reg.command)
            argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return argv.data();
}

void PointerControl(const char* name, const char* value) {
    if (Xdevice) Xdevice->Control(name, value);
}

int PointerQuery(const char* name, unsigned char reply[24]) {
    if (!Xdevice) return 0;
    return Xdevice->Query(name, reply) ? 1 : 0;
}

void PointerTabletDriver(const char* directory, const char* driver, const char* device) {
    // Cleared first, so a call that fails below leaves no command or link from an earlier driver.
    reg = DriverRegistration();
    reg.directory = directory ? directory : "";
    reg.driver = driver ? driver : "";
    reg.device = device ? device : "";
    if (reg.driver.size() > 199) reg.driver.resize(199);
    if (reg.device.size() > 103) reg.device.resize(103);
    utsname u{};
    uname(&u);
    bool is64 = sizeof(void*) == 8;
    // With driver kqtablet and release R, a 64-bit build looks for kqtablet_IRIX_R_64.o.
    std::string object = reg.driver + "_IRIX_" + u.release + (is64 ? "_64" : "_32");
    std::string path = reg.directory.empty() ? object + ".o" : reg.directory + "/" + object + ".o";
    if (!SafeName(reg.driver) || !Exists(path)) {
        std::fprintf(stderr, "Unable to register the tablet driver, file <%s> does not exist.\n",
                     path.c_str());
        return;
    }
    reg.command = {"/sbin/ml", "reg", "-m", path, "-p", reg.driver, "-a", reg.driver, "-t", "0"};
    reg.available = true;
    // An unusable device name only drops the link; the driver stays registered.
    if (SafeName(reg.device)) {
        reg.linkSource = "/dev/" + reg.device;
        reg.linkTarget = "/dev/input/" + reg.driver;
    }
}

namespace {

void TabletDriverKeyword() {
    PointerTabletDriver(EvalChar[1] ? EvalChar[1] : "", EvalChar[2] ? EvalChar[2] : "",
                        EvalChar[3] ? EvalChar[3] : "");
}

} // namespace

const FlexCommand PointerConfigCommands[] = {
    {"TabletDriver", 3, 0, TabletDriverKeyword},
    {"", 0, 0, nullptr},
};

int PointerConfig(const char* line) {
    return ConfigParseCommands(line, PointerConfigCommands);
}

int IEUCheckExtension(void* display, const char* name) {
    auto* d = static_cast<Display*>(display);
    int op, ev, er;
    if (XQueryExtension(d, name, &op, &ev, &er)) return 1;
    std::fprintf(stderr, "Server on \"%s\" does not support %s.\n", DisplayString(d), name);
    return 0;
}

int IEUFindDeviceIDByName(void* display, const char* name) {
    return x11shim::TabletFindByName(static_cast<Display*>(display), name);
}

// On success dpy and id are set for TabletOpen. On failure the connection is closed again, but a
// link made here stays until PointerUnInit removes it.
int OpenDisplayForDevice() {
    if (!reg.linkSource.empty() && Exists(reg.linkSource) && !Exists(reg.linkTarget))
        linkCreated = symlink(reg.linkSource.c_str(), reg.linkTarget.c_str()) == 0;
    Display* main = XGraphicsGetDisplay();
    dpy = XOpenDisplay(main ? DisplayString(main) : nullptr);
    if (!dpy) {
        std::fprintf(stderr, "Can't connect to server.\n");
        return 0;
    }
    // Each request now completes before its call returns, so an error turns up at the call that
    // caused it.
    XSynchronize(dpy, True);
    int op, ev, er;
    if (!XQueryExtension(dpy, INAME, &op, &ev, &er)) {
        std::fprintf(stderr, "Server doesn't support the input extension.\n");
        CloseTablet();
        return 0;
    }
    // The SGI miscellaneous extension carried the driver controls; the device layer of
    // platform/x11 answers them instead, so its absence is not a reason to give up.
    id = x11shim::TabletFindByName(dpy, reg.driver);
    // The second lookup decides, whatever the registration command returned.
    if (id < 0 && reg.available) {
        RunRegistration();
        id = x11shim::TabletFindByName(dpy, reg.driver);
    }
    if (id < 0) {
        std::printf("DEVICE     : \"%s\" not found\n", reg.driver.c_str());
        CloseTablet();
        return 0;
    }
    return 1;
}

void PointerInitEvents() {
    if (!Xdevice) return;
    Xdevice->Control("autostart", "off");
    Xdevice->Control("scalewhich", "none");
    Xdevice->Control("pushpointer", "off");
    Xdevice->Control("autostart", "on");
    Xdevice->Select(RegularWindow());
}

void PointerInitTrans() {
    if (!Xdevice) return;
    unsigned char reply[24] = {};
    int w = 0, h = 0;
    if (Xdevice->Query("dimensions", reply))
        std::sscanf(reinterpret_cast<char*>(reply), "%d,%d", &w, &h);
    TabletSize[0] = w;
    TabletSize[1] = h;
    // Positions carry two fractional bits, hence the 4. With GraphicsMaxX 1280 and a width of
    // 10240 the factor is 0.5: tablet x 1000 becomes 500 quarter pixels, pixel 125. An unknown
    // size gives factor 0 instead of a division by zero.
    TabletFactor[0] = w > 0 ? GraphicsMaxX * 4.0f / w : 0;
    TabletFactor[1] = h > 0 ? GraphicsMaxY * 4.0f / h : 0;
    Xdevice->Control("invert", "1");
    Xdevice->Control("datarate",
                     std::to_string(static_cast<int>(PointerRateNumeric.value)).c_str());
    Xdevice->Control("maxp2", "255");
    Xdevice->Control("pressurecurve", "0,255");
    Xdevice->Control("pressure", "on");
    // 255 - 255 x threshold goes negative for thresholds above 1: kept within the driver's range.
    int bp = static_cast<int>(255 - 255 * PointerThresholdNumeric.value);
    if (bp < 0) bp = 0;
    if (bp > 255) bp = 255;
    Xdevice->Control("buttonpressure", std::to_string(bp).c_str());
}

// Tries the tablet unless the mouse was asked for, and falls back to the mouse at any failure. The
// correction table, threshold and stream mode are set after that choice because they depend on it.
void PointerInit() {
    bool tablet = false, opened = false;
    PointerFlowReset();
    if (PointerDevice != 0) {
        // A replay script named by ZINTH_TABLET_REPLAY stands in for a tablet ("kqreplay").
        std::string why;
        if (!x11shim::TabletRegisterReplayFromEnvironment(&why))
            std::fprintf(stderr, "Tablet replay: %s\n", why.c_str());
    }
    if (PointerDevice == 0) {
        PointerMaxPressure = 50;
    } else if (!reg.driver.empty() && OpenDisplayForDevice()) {
        opened = true;
        Xdevice = x11shim::TabletOpen(dpy, id);
        Settle();
        if (Xdevice) {
            bool maker = reg.driver.find("kq") != std::string::npos;
            WacomDriver = maker ? 0 : 1;
            PointerThresholdNumeric.upper = maker ? 31 : 50;
            std::string model;
            unsigned char reply[24] = {};
            if (WacomDriver) {
                PointerInitEvents();
                PointerInitTrans();
                PointerMaxPressure = 255;
                if (Xdevice->Query("model", reply)) model = ReplyText(reply);
            } else {
                short sample[12] = {};
                // The first six bytes are three shorts, the third being the maximum pressure. If
                // the query fails it stays 0, and the tablet is rejected below.
                if (Xdevice->Query("KQMaxPressure", reply)) std::memcpy(sample, reply, 6);
                PointerMaxPressure = sample[2];
                // Cleared so that no bytes of the pressure reply can end up in the name.
                std::memset(reply, 0, sizeof reply);
                if (Xdevice->Query("KQName", reply)) model = ReplyText(reply);
            }
            std::snprintf(tabletName, sizeof tabletName, "%s", model.c_str());
            bool modelOk =
                model.find("UD") != std::string::npos || model.find("SD") != std::string::npos;
            // A Wacom tablet must also report a UD or SD model; for a "kq" driver a positive
            // maximum pressure is enough.
            tablet = PointerMaxPressure > 0 && (!WacomDriver || modelOk);
        }
        if (!tablet) {
            CloseTablet();
            PointerMaxPressure = 50;
            PointerDevice = 0;
        }
    } else {
        PointerMaxPressure = 50;
        PointerDevice = 0;
    }
    if (tablet) {
        TabletType = 0;
        bool max120 = PointerMaxPressure > 119.999f && PointerMaxPressure < 120.001f;
        if (max120 && std::strstr(tabletName, "UD 0608")) TabletType = 1;
        if (max120 && std::strstr(tabletName, "UD 1218")) TabletType = 2;
        MessageDisplay(30, tabletName);
    } else {
        TabletType = 0;
        WacomDriver = 0;
        MessageDisplay(30, "Mouse");
    }
    PointerBuildCorrectionTable(TabletType);
    PointerThresholdUpdate();
    // Starts the sample buffer without pressure, so nothing left from earlier use reads as a pen
    // press.
    if (tablet && WacomDriver) pointer_internal::SampleBuffer()[2] = 0;
    PointerSwitchStream();
    // Only a tablet opened (or opened and closed again) needs its time to settle: the mouse has
    // none, and a start on the mouse would otherwise wait a second for nothing.
    if (opened) Settle();
}

void PointerUnInit() {
    TabletType = 0;
    // Remembered now, because CloseTablet clears Xdevice before the last test below.
    bool tablet = Xdevice != nullptr;
    MessageDisplay(31, tablet ? tabletName : "Mouse");
    if (tablet) {
        if (WacomDriver) {
            Xdevice->Control("buttonpressure", "32");
            Xdevice->Control("maxp2", "255");
            Xdevice->Control("pressurecurve", "0,255");
            Xdevice->Control("invert", "!1");
            Xdevice->Ungrab();
        }
        CloseTablet();
    }
    // Only the link made here is removed: a device file that was there before stays.
    const bool unlinked = !WacomDriver && linkCreated;
    if (unlinked) unlink(reg.linkTarget.c_str());
    linkCreated = false;
    if (tablet || unlinked) Settle(); // nothing to settle when the mouse was all there was
}

// The old device is shut down before PointerDevice changes. The menu is redrawn last, when
// PointerInit may already have turned a tablet request into 0.
void PointerReInit(int device) {
    PointerUnInit();
    PointerDevice = device;
    PointerInit();
    if (displayHooks.menuDisplay) displayHooks.menuDisplay();
}

namespace {

// Stream and switch-stream modes: the Wacom driver's "suppress" value, or the maker's control.
void StreamMode(const char* suppress, const char* control) {
    if (Xdevice) {
        PointerWaitOff();
        if (WacomDriver)
            Xdevice->Control("suppress", suppress);
        else
            Xdevice->Control(control, "");
        Xdevice->Control("pushpointer", "off");
    }
    // Cleared with the mouse too, so the flag never outlives a change to a stream mode.
    PointerSuppressedActive = 0;
}

} // namespace

void PointerStream() {
    StreamMode("-1", "KQStream");
}

void PointerSwitchStream() {
    StreamMode("1", "KQSwitchStream");
}

void PointerSuppressed() {
    if (Xdevice) {
        PointerWaitOff();
        Xdevice->Control("pushpointer", "on");
        if (WacomDriver) {
            Xdevice->Control("suppress", "99");
            Xdevice->Control("buttonpressure", "68");
        } else {
            Xdevice->Control("KQSuppressed", "");
        }
        // The pointer is processed at its present position and read once under the new mode,
        // before the flag below is set.
        PointerReProcess(PointerX, PointerY);
        PointerRead();
    }
    PointerSuppressedActive = 1;
}

void PointerStart() {
    if (!WacomDriver && Xdevice && PointerStatus == 0) {
        Xdevice->Control("KQStart", "");
        PointerStatus = 1;
    }
}

// Unlike PointerStart, this sends KQStop whatever the status. With an open Wacom tablet it does
// nothing.
void PointerStop() {
    if (!Xdevice) {
        PointerStatus = 0;
        return;
    }
    if (!WacomDriver) {
        Xdevice->Control("KQStop", "");
        PointerStatus = 0;
    }
}

// Passes a changed rate to an open Wacom tablet, fraction dropped. Otherwise the value waits until
// PointerInitTrans sends it at the next opening.
void PointerRateNC() {
    if (WacomDriver && Xdevice)
        Xdevice->Control("datarate",
                         std::to_string(static_cast<int>(PointerRateNumeric.value)).c_str());
}

// Gives out the address of PointerDevice itself, so a value written there takes effect when
// PointerInit next runs.
int* PointerDeviceConfig() {
    PointerDevice = -1;
    initialChoice = -1;
    return &PointerDevice;
}
