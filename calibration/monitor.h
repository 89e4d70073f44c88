// The display being calibrated. A Monitor owns the display's colour profile and fills it by
// measuring patches it draws into the front buffer with any colorimeter: white, the three
// primaries at full drive, then each primary at half and quarter drive (ten readings). A
// BarcoMonitor fills it from its built-in OptiSense sensor instead, sets its white point to a
// colour temperature, runs its own calibration and reads the screen's light. Failures are kept
// in one status shared by all monitors.
#pragma once

#include "calibration/profile.h"
#include "foundation/KqStatus.h"

#include <cstdio>

class Colorimeter;
class OptiSense;

class Monitor {
public:
    // Which sensor an operation uses; 1 is the monitor's built-in sensor.
    enum SensorType { External = 0, BuiltIn = 1 };
    static const char* const StatusStrings[7];
    static KqStatus status_;

    Monitor();
    virtual ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    virtual int AdjustWhitePoint(SensorType, double) { return 0; }
    virtual int Calibrate(SensorType) { return 0; }
    virtual int type() const { return 0; }

    // Ten readings of patches drawn over the rectangle (window coordinates of the current
    // drawable, both corners included), then the probe is closed: 1. At the first failing
    // reading: the probe's status recorded, the probe left open, the profile keeping what was
    // set before, 0; the same when a primary's readings fit no tonal curve (code 4).
    int CalibrateUsingColoriMeter(Colorimeter* probe, int x0, int y0, int x1, int y1);
    // Fills the rectangle with (r, g, b) and waits until it is on the screen.
    void DisplayPatch(float r, float g, float b, int x0, int y0, int x1, int y1) const;

    DisplayDevColorProfile* profile() { return profile_; }

protected:
    DisplayDevColorProfile* profile_;
};

class BarcoMonitor : public Monitor {
public:
    explicit BarcoMonitor(FILE* trace);
    ~BarcoMonitor() override;

    // 1 when the sensor answers on device.
    int init(SensorType sensor, const char* device);
    // 1 when the monitor went to a temperature it knew and the profile was refreshed; 2 when
    // a new user temperature was loaded (the monitor needs calibrating); 0 on failure.
    int AdjustWhitePoint(SensorType sensor, double kelvin) override;
    int Calibrate(SensorType sensor) override;
    int ReadXYZ(SensorType sensor, double& X, double& Y, double& Z);
    int type() const override { return 1; }

    OptiSense* sensor() { return sensor_; }

private:
    int SensorFailed();
    OptiSense* sensor_;
};
