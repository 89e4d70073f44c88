// The DTP92 colorimeter on its serial port: ASCII commands ending in a carriage return, each
// answered by a reply that ends in a status field "<%x>" (0 for success, else the device's
// error code). Readings scan the text before the status field: each value after its label, in
// the probe's own number form (decimal digits with an optional minus sign and point, nothing
// else), finite, and not negative where the quantity cannot be.
#pragma once

#include "calibration/colorimeter.h"
#include "calibration/rs422.h"

#include <cstdio>

class DTP92 : public Colorimeter {
public:
    // Statuses of the last operation.
    enum {
        Ok = 0,
        PortError = 1,   // error_ holds the port's status
        ParseError = 2,  // no status field, or the values did not scan
        DeviceError = 3, // error_ holds the device's code
        ReadError = 4,   // not set by any operation
        WriteError = 5,  // not set by any operation
        OutOfRange = 6,  // setWhite's values outside 0..100
        UnknownError = 7
    };

    explicit DTP92(FILE* trace);
    ~DTP92() override;
    DTP92(const DTP92&) = delete;
    DTP92& operator=(const DTP92&) = delete;

    int init(const char* device) override;
    int end() override;
    int getVersion(int size, char* text) override;
    int setSamples(int n) override;
    int darkCalibrate() override; // the probe has none: status 7
    int readY(double& Y) override { return readLumNits(&Y); }
    int readxyY(double& x, double& y, double& Y) override { return readxyY(&x, &y, &Y); }
    int readXYZ(double& X, double& Y, double& Z) override { return readXYZ(&X, &Y, &Z); }
    int readCCT(double& cct) override;
    int getStatus() override { return status_ < 0 || status_ > 7 ? 7 : status_; }
    const char* getStatusString() override;

    // Sends one command and reads its reply; 1 when its status field says 0 (the reply is then
    // cut before the field).
    int command(const char* text);
    int clearErrors();
    int getErrors(int size, char* text);
    int minusBlack();
    int noMinusBlack();
    // The white reference, each value 0..100 (status 6 otherwise, nothing sent).
    int setWhite(double X, double Y, double Z);
    int absWhite();
    int readXYZ(double* X, double* Y, double* Z);
    int readxyY(double* x, double* y, double* Y);
    int readLumFtL(double* fl);
    int readLumNits(double* cd);
    int readLuv(double* L, double* u, double* v);
    int readLab(double* L, double* a, double* b);
    int readLuvPrime(double* L, double* u, double* v);
    int readYuv(double* Y, double* u, double* v);
    int readYuvPrime(double* Y, double* u, double* v);
    int readDiodes(double* hX, double* hY, double* hZ, double* hx);
    int readHz(double* hz);
    int readCCT(double* cct, double* uv);
    int readRMK(double* mk, double* uv);

    // The readings the probe gives, for ScanReading.
    enum Reading {
        XYZ,
        xyY,
        LumFtL,
        LumNits,
        Luv,
        Lab,
        LuvPrime,
        Yuv,
        YuvPrime,
        Diodes,
        Hz,
        CCT,
        RMK,
        Readings
    };
    // Reads the values of one reading from the text before the status field into values (as
    // many as the reading has, at most 4): 1, or 0 when the text is not that reading or a
    // value is not one the probe can measure (values then untouched).
    static int ScanReading(Reading kind, const char* text, double* values);
    // The hexadecimal code of the last status field "<%x>" in reply: 1 with the field's '<' in
    // *field, 0 when there is none.
    static int StatusField(char* reply, unsigned* code, char** field);

    int error() const { return error_; }
    const char* reply() const { return reply_; }
    RS422* port() { return port_; }

private:
    int PortFailed();
    int Read(Reading kind, double* a, double* b = nullptr, double* c = nullptr,
             double* d = nullptr);
    int Send(const char* const* commands, int n);

    char reply_[256] = {};
    char message_[160] = {};
    int error_ = 0;
    int status_ = Ok;
    RS422* port_;
};
