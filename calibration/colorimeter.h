// What the calibration code needs of a colour probe, whatever the probe: open it on a serial
// device, configure it, and read luminance, chromaticity, tristimulus values and colour
// temperature. Every operation but the two status queries answers 1 on success and 0 on
// failure, the cause kept for getStatus and getStatusString.
#pragma once

class Colorimeter {
public:
    virtual ~Colorimeter() = default;
    virtual int init(const char* device) = 0;
    virtual int end() = 0;
    // The probe's identification, at most size - 1 characters.
    virtual int getVersion(int size, char* text) = 0;
    virtual int setSamples(int n) = 0;
    virtual int darkCalibrate() = 0;
    virtual int readY(double& Y) = 0; // cd/m^2
    virtual int readxyY(double& x, double& y, double& Y) = 0;
    virtual int readXYZ(double& X, double& Y, double& Z) = 0;
    virtual int readCCT(double& cct) = 0; // kelvin
    virtual int getStatus() = 0;
    // Owned by the probe object, valid until the next call.
    virtual const char* getStatusString() = 0;
};
