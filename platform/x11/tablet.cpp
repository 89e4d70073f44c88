// Tablet device layer; see tablet.h.
#include "platform/x11/tablet.h"

#include <X11/extensions/XInput.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace x11shim {
namespace {

// One registered replay: what the device reports about itself, its samples and the read position.
// The position lives here and not in ReplayDevice, so devices opened on the same script share it.
struct ReplayScript {
    std::string model;
    int maxPressure = 0;
    std::vector<ReplaySample> samples;
    // Index of the sample the next query takes, from 0 up to samples.size(), where the script is
    // used up.
    size_t next = 0;
};

// The registry is built on first use. Entries are appended or overwritten in place, never removed,
// because an entry's index is its device id less kReplayIdBase.
std::vector<std::pair<std::string, ReplayScript>>& Scripts() {
    static std::vector<std::pair<std::string, ReplayScript>> s;
    return s;
}

// Copies at most 23 bytes into the zeroed reply, so the last byte stays NUL: a 30-character model
// is cut to its first 23.
void PutText(unsigned char reply[24], const std::string& s) {
    std::memset(reply, 0, 24);
    std::memcpy(reply, s.data(), s.size() < 23 ? s.size() : 23);
}

// Fills bytes 0 to 5 in native byte order; the other 18 stay zero. The copy goes through an array
// because reply need not be aligned for 16-bit access.
void PutShorts(unsigned char reply[24], int a, int b, int c) {
    std::memset(reply, 0, 24);
    int16_t v[3] = {static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c)};
    std::memcpy(reply, v, sizeof v);
}

// The maker's driver played from a script: each sample query takes the next sample and keeps
// the last one once the script is used up.
class ReplayDevice : public TabletDevice {
public:
    ReplayDevice(int id, std::string name, ReplayScript* script)
        : id_(id), name_(std::move(name)), script_(script) {}
    const std::string& Name() const override { return name_; }
    int Id() const override { return id_; }
    void Control(const std::string& name, const std::string& value) override {
        // Other control names are ignored. Text that does not start with a number gives 0, the
        // threshold a newly opened device has.
        if (name == "KQThreshold") threshold_ = std::atoi(value.c_str());
    }
    bool Query(const std::string& name, unsigned char reply[24]) override {
        if (name == "KQMaxPressure") {
            PutShorts(reply, 0, 0, script_->maxPressure);
        } else if (name == "KQName" || name == "model") {
            PutText(reply, script_->model);
        } else if (name == "pointerData" || name == "pointerFData") {
            const ReplaySample& s = Take();
            // Pressure counts from the threshold and stops at 0: with a threshold of 20, a raw 50
            // is reported as 30 and a raw 15 as 0.
            int p = s.pressure - threshold_;
            PutShorts(reply, s.x, s.y, p < 0 ? 0 : p);
        } else if (name == "KQInterrupt") {
            // Peeks, so polling for contact does not use up a sample: the answer is about the
            // sample the next pointer query will return. A pressure equal to the threshold is
            // FALSE, matching the 0 reported there.
            const ReplaySample& s = Peek();
            PutText(reply, s.pressure > threshold_ ? "TRUE" : "FALSE");
        } else {
            return false;
        }
        return true;
    }
    bool State(int[3]) override { return false; }
    bool Select(Window) override { return true; }
    void Ungrab() override {}
    bool NextMotion(Window, TabletMotion*) override { return false; }
    void FlushMotion() override {}
    void CompressMotion(Window) override {}
    bool DiscardExposures(Window) override { return false; }

private:
    const ReplaySample& Peek() const {
        static const ReplaySample none;
        // An empty script reads as a sample at 0, 0 without pressure; the size() - 1 below would
        // wrap around.
        if (script_->samples.empty()) return none;
        size_t i =
            script_->next < script_->samples.size() ? script_->next : script_->samples.size() - 1;
        return script_->samples[i];
    }
    // Steps past the sample it returns. With two samples, successive calls give the first, the
    // second, then the second again, while next stops at 2.
    const ReplaySample& Take() {
        const ReplaySample& s = Peek();
        if (script_->next < script_->samples.size()) script_->next++;
        return s;
    }
    int id_;
    std::string name_;
    ReplayScript* script_;
    int threshold_ = 0;
};

// An X input device with x, y and pressure valuators.
class XInputDevice : public TabletDevice {
public:
    XInputDevice(Display* dpy, XDevice* dev, int id, std::string name, int width, int height)
        : dpy_(dpy), dev_(dev), id_(id), name_(std::move(name)), width_(width), height_(height) {
        // The macro fills in the event type and class that the server assigned to this device's
        // motion; the selection, the grab and the event checks below depend on both.
        DeviceMotionNotify(dev_, motionType_, motionClass_);
    }
    // The device handle is owned here; the display is only borrowed and must still be open at this
    // point.
    ~XInputDevice() override { XCloseDevice(dpy_, dev_); }
    const std::string& Name() const override { return name_; }
    int Id() const override { return id_; }
    void Control(const std::string& name, const std::string& value) override {
        controls_[name] = value; // no such controls on this server: kept for queries
    }
    bool Query(const std::string& name, unsigned char reply[24]) override {
        if (name == "model") {
            PutText(reply, name_);
        } else if (name == "dimensions") {
            PutText(reply, std::to_string(width_) + "," + std::to_string(height_));
        } else {
            return false;
        }
        return true;
    }
    // Asks the server for the current values. Axes the device lacks are set to 0; without a
    // valuator class the result is false and valuators is left untouched.
    bool State(int valuators[3]) override {
        XDeviceState* st = XQueryDeviceState(dpy_, dev_);
        if (!st) return false;
        bool found = false;
        XInputClass* c = st->data;
        for (int i = 0; i < st->num_classes; i++) {
            if (c->c_class == ValuatorClass) {
                auto* v = reinterpret_cast<XValuatorState*>(c);
                for (int a = 0; a < 3; a++)
                    valuators[a] = a < v->num_valuators ? v->valuators[a] : 0;
                found = true;
            }
            // The class records differ in size, so the step to the next one is its own length in
            // bytes, not an array index.
            c = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(c) + c->length);
        }
        XFreeDeviceState(st);
        return found;
    }
    bool Select(Window win) override {
        XEventClass cls = motionClass_;
        XSelectExtensionEvent(dpy_, win, &cls, 1);
        // This replaces the core event mask this connection had on the window. Exposures are
        // selected so that DiscardExposures has something to find.
        XSelectInput(dpy_, win, ExposureMask);
        // True only when the grab is granted. With owner events False, the grabbed motion is
        // reported relative to win.
        return XGrabDevice(dpy_, dev_, win, False, 1, &cls, GrabModeAsync, GrabModeAsync,
                           CurrentTime) == Success;
    }
    void Ungrab() override { XUngrabDevice(dpy_, dev_, CurrentTime); }
    bool NextMotion(Window win, TabletMotion* m) override {
        XEvent ev;
        // Takes a motion event only if one is available and does not wait for one; on false, m is
        // unchanged.
        if (!XCheckTypedWindowEvent(dpy_, win, motionType_, &ev)) return false;
        auto* me = reinterpret_cast<XDeviceMotionEvent*>(&ev);
        m->firstAxis = me->first_axis;
        m->count = me->axes_count;
        for (int i = 0; i < 6 && i < me->axes_count; i++)
            m->axes[i] = me->axis_data[i];
        return true;
    }
    void FlushMotion() override {
        XEvent ev;
        // Drops motion for every window on the connection, unlike CompressMotion, which touches
        // one window's.
        while (XCheckTypedEvent(dpy_, motionType_, &ev)) {
        }
    }
    // Reduces a backlog to its newest event: of five queued motions, four are dropped and the
    // fifth is left for NextMotion.
    void CompressMotion(Window win) override {
        XEvent ev, last;
        bool any = false;
        while (XCheckTypedWindowEvent(dpy_, win, motionType_, &ev)) {
            last = ev;
            any = true;
        }
        // The event goes back to the head of the queue, ahead of events that were queued before
        // it.
        if (any) XPutBackEvent(dpy_, &last);
    }
    bool DiscardExposures(Window win) override {
        XEvent ev;
        bool any = false;
        while (XCheckTypedWindowEvent(dpy_, win, Expose, &ev))
            any = true;
        return any;
    }

private:
    Display* dpy_;
    XDevice* dev_;
    int id_;
    std::string name_;
    int width_, height_;
    int motionType_ = 0;
    XEventClass motionClass_ = 0;
    std::map<std::string, std::string> controls_;
};

} // namespace

// Everything is checked before the registry is touched, so a refused script leaves an earlier one
// of that name as it was.
bool TabletRegisterReplay(const std::string& name, const std::string& model, int maxPressure,
                          const std::vector<ReplaySample>& samples, std::string* error) {
    if (maxPressure <= 0) {
        if (error) *error = "max pressure must be above 0";
        return false;
    }
    for (size_t i = 0; i < samples.size(); i++) {
        if (samples[i].pressure < 0) {
            if (error) *error = "sample " + std::to_string(i + 1) + ": negative pressure";
            return false;
        }
        // Replies carry 16-bit values: an x of 40000 would come out of PutShorts as -25536.
        if (samples[i].x < -32768 || samples[i].x > 32767 || samples[i].y < -32768 ||
            samples[i].y > 32767 || samples[i].pressure > 32767) {
            if (error) *error = "sample " + std::to_string(i + 1) + ": value out of range";
            return false;
        }
    }
    ReplayScript script{model, maxPressure, samples, 0};
    for (auto& [n, s] : Scripts()) {
        if (n == name) {
            // Overwriting in place keeps the id found earlier for this name, and starts the script
            // again from its first sample.
            s = script;
            return true;
        }
    }
    Scripts().emplace_back(name, script);
    return true;
}

bool TabletRegisterReplayFile(const std::string& name, const std::string& path,
                              std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string model = "Replay", line;
    int maxPressure = 255, lineNo = 0;
    std::vector<ReplaySample> samples;
    while (std::getline(in, line)) {
        lineNo++;
        // The comment is cut before any parsing, so a model text cannot contain '#'.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        auto fail = [&](const std::string& why) {
            if (error) *error = path + ":" + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (first == "model") {
            // Takes the rest of the line, inner and trailing spaces included. A bare "model"
            // leaves the name as it was, "Replay" at first.
            std::getline(words >> std::ws, model);
        } else if (first == "maxpressure") {
            if (!(words >> maxPressure) || maxPressure <= 0) return fail("bad max pressure");
        } else {
            ReplaySample s;
            // The first word has already been taken from words and is the x here, so the line is
            // parsed again from its start. Words after the third are ignored.
            std::istringstream all(line);
            if (!(all >> s.x >> s.y >> s.pressure)) return fail("expected x y pressure");
            if (s.pressure < 0) return fail("negative pressure");
            samples.push_back(s);
        }
    }
    std::string why;
    // Range errors come from here and give the sample's number, counting only sample lines.
    if (!TabletRegisterReplay(name, model, maxPressure, samples, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

bool TabletRegisterReplayFromEnvironment(std::string* error) {
    const char* path = std::getenv("ZINTH_TABLET_REPLAY");
    // An unset or empty variable is not an error: nothing is registered and the result is true.
    if (!path || !*path) return true;
    return TabletRegisterReplayFile("kqreplay", path, error);
}

int TabletFindByName(Display* dpy, const std::string& name) {
    // A replay hides an X device of the same name and needs no display. The third script
    // registered has id 1002.
    for (size_t i = 0; i < Scripts().size(); i++)
        if (Scripts()[i].first == name) return kReplayIdBase + static_cast<int>(i);
    if (!dpy) return -1;
    int n = 0;
    XDeviceInfo* list = XListInputDevices(dpy, &n);
    int id = -1;
    for (int i = 0; i < n && id < 0; i++)
        if (list[i].name && name == list[i].name) id = static_cast<int>(list[i].id);
    if (list) XFreeDeviceList(list);
    return id;
}

std::unique_ptr<TabletDevice> TabletOpen(Display* dpy, int id) {
    if (id >= kReplayIdBase) {
        size_t i = static_cast<size_t>(id - kReplayIdBase);
        if (i >= Scripts().size()) return nullptr;
        auto& [name, script] = Scripts()[i];
        // Opening rewinds the script, also for a device already open on it.
        script.next = 0;
        return std::make_unique<ReplayDevice>(id, name, &script);
    }
    if (!dpy || id < 0) return nullptr;
    int n = 0;
    XDeviceInfo* list = XListInputDevices(dpy, &n);
    std::string name;
    int width = 0, height = 0;
    bool found = false;
    for (int i = 0; i < n; i++) {
        if (static_cast<int>(list[i].id) != id) continue;
        found = true;
        name = list[i].name ? list[i].name : "";
        XAnyClassPtr c = list[i].inputclassinfo;
        for (int k = 0; k < list[i].num_classes; k++) {
            if (c->c_class == ValuatorClass) {
                auto* v = reinterpret_cast<XValuatorInfo*>(c);
                // The extent is the axis range: 0 to 15240 gives a width of 15240. Without
                // valuator axes both extents stay 0 and the device still opens.
                if (v->num_axes > 0) width = v->axes[0].max_value - v->axes[0].min_value;
                if (v->num_axes > 1) height = v->axes[1].max_value - v->axes[1].min_value;
            }
            c = reinterpret_cast<XAnyClassPtr>(reinterpret_cast<char*>(c) + c->length);
        }
    }
    if (list) XFreeDeviceList(list);
    // Only an id the server has just listed reaches XOpenDevice.
    if (!found) return nullptr;
    XDevice* dev = XOpenDevice(dpy, static_cast<XID>(id));
    if (!dev) return nullptr;
    return std::make_unique<XInputDevice>(dpy, dev, id, name, width, height);
}

int TabletReplayRemaining(const std::string& name) {
    for (auto& [n, s] : Scripts())
        if (n == name) return static_cast<int>(s.samples.size() - s.next);
    return -1;
}

} // namespace x11shim
