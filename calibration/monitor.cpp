// The monitors (see monitor.h).
#include "calibration/monitor.h"

#include "calibration/colorconv.h"
#include "calibration/colorimeter.h"
#include "calibration/optisense.h"

#include <GL/gl.h>

// Fills a display's colour profile from measured light, either by drawing patches for a probe to
// read or by asking the built-in sensor. The patch path draws, waits for the screen, reads and
// stores one result at a time, so it needs a current GL context. The sensor path goes through
// OptiSense, whose line init opens, and copies a sensor failure into the status shared by all
// monitors.
const char* const Monitor::StatusStrings[7] = {"Success",
                                               " ERROR Communication Problem",
                                               " ERROR Parsing Response",
                                               " ERROR Device Specific Problem",
                                               " ERROR Parameter Out Of Range",
                                               " ERROR Function Not Implemented Yet !",
                                               " ERROR Unknown Problem"};

KqStatus Monitor::status_;

Monitor::Monitor() : profile_(new DisplayDevColorProfile("Monitor Profile")) {}

Monitor::~Monitor() {
    delete profile_;
}

void Monitor::DisplayPatch(float r, float g, float b, int x0, int y0, int x1, int y1) const {
    const float c[3] = {r, g, b};
    glColor3fv(c);
    // The far edges of a GL rectangle are not filled, hence the + 1: corners 0 and 63 cover 64
    // pixels.
    glRecti(x0, y0, x1 + 1, y1 + 1);
    // Without this wait the probe could read the previous patch.
    glFinish();
}

int Monitor::CalibrateUsingColoriMeter(Colorimeter* probe, int x0, int y0, int x1, int y1) {
    using P = DisplayDevColorProfile;
    auto failed = [&] {
        status_.fail(probe->getStatus(), probe->getStatusString());
        return 0;
    };
    // Patches must be visible without a buffer swap. The setting is not put back afterwards.
    glDrawBuffer(GL_FRONT);
    // Row k must match phosphor(k): white is 0, then red, green and blue.
    static const float full[4][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        DisplayPatch(full[k][0], full[k][1], full[k][2], x0, y0, x1, y1);
        double x, y, Y;
        if (!probe->readxyY(x, y, Y)) return failed();
        profile_->set_chromaticity(P::phosphor(k), x, y, Y);
    }
    for (int k = 0; k < 3; ++k) {
        double levels[2];
        // Half drive comes first because levels[0] and levels[1] are passed on in that order.
        const float drive[2] = {0.5f, 0.25f};
        for (int i = 0; i < 2; ++i) {
            float c[3] = {0, 0, 0};
            c[k] = drive[i];
            DisplayPatch(c[0], c[1], c[2], x0, y0, x1, y1);
            if (!probe->readY(levels[i])) return failed();
        }
        // Readings no tonal curve passes through (a flat or inverted response) give no ramp.
        if (!profile_->set_tonal_transfer(P::phosphor(k + 1), levels[0], levels[1])) {
            status_.fail(4, StatusStrings[4]);
            return 0;
        }
    }
    probe->end();
    return 1;
}

BarcoMonitor::BarcoMonitor(FILE* trace) : sensor_(new OptiSense(trace)) {
    status_.reset();
}

BarcoMonitor::~BarcoMonitor() {
    // The sensor is told to end its session while the port can still carry the command.
    if (sensor_->port()->fd() > 0) sensor_->close();
    delete sensor_;
}

// Sensor codes are passed on with their own numbering: out of range is 6 here but 4 in
// StatusStrings.
int BarcoMonitor::SensorFailed() {
    status_.fail(sensor_->status_, sensor_->getStatusString());
    return 0;
}

namespace {

int NotImplemented() {
    Monitor::status_.fail(5, Monitor::StatusStrings[5]);
    return 0;
}

} // namespace

int BarcoMonitor::init(SensorType sensor, const char* device) {
    if (sensor != BuiltIn) return NotImplemented();
    return sensor_->open(device) ? 1 : SensorFailed();
}

int BarcoMonitor::AdjustWhitePoint(SensorType sensor, double kelvin) {
    if (sensor != BuiltIn) return NotImplemented();
    const int wanted = static_cast<int>(kelvin);
    for (int i = 0; i < 3; ++i)
        if (wanted == static_cast<int>(OptiSense::TempVal[i])) {
            if (!sensor_->selectTemp(OptiSense::Temp(i)) || !sensor_->setColorProfile(*profile_))
                return SensorFailed();
            return 1;
        }
    // User1 is selected first, so the temperature read back is the one it holds.
    double held = 0;
    if (!sensor_->selectTemp(OptiSense::User1) || !sensor_->getTempInDegrees(held))
        return SensorFailed();
    if (held == wanted) return sensor_->setColorProfile(*profile_) ? 1 : SensorFailed();
    // With 7000 held and 7200 wanted, 7200 is loaded and the profile stays as it was until a
    // calibration refreshes it.
    return sensor_->defineUserTemp(OptiSense::User1, wanted) ? 2 : SensorFailed();
}

int BarcoMonitor::Calibrate(SensorType sensor) {
    if (sensor != BuiltIn) return 0;
    if (!sensor_->calibrateDisplay() || !sensor_->setColorProfile(*profile_)) return SensorFailed();
    return 1;
}

int BarcoMonitor::ReadXYZ(SensorType sensor, double& X, double& Y, double& Z) {
    if (sensor != BuiltIn) return 0;
    double R, G, B, xR, yR, xG, yG, xB, yB;
    if (!sensor_->readRGB(31, R, G, B) || !sensor_->getChromaticities(xR, yR, xG, yG, xB, yB))
        return SensorFailed();
    double XR, ZR, XG, ZG, XB, ZB;
    ColorConv::xyY_to_XYZ(xR, yR, R, XR, ZR);
    ColorConv::xyY_to_XYZ(xG, yG, G, XG, ZG);
    ColorConv::xyY_to_XYZ(xB, yB, B, XB, ZB);
    // Light from the three primaries adds, so the totals are plain sums.
    X = (XR + XG) + XB;
    Y = (R + G) + B;
    Z = (ZR + ZG) + ZB;
    return 1;
}
