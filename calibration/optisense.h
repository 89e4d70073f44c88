// The colour sensor built into Barco monitors, on an RS-422 line: control codes sent as ESCAPE
// and the code, text commands and replies framed as ESCAPE STX text ESCAPE ETX and a block check
// byte (0x13 XOR every text byte). Replies carry "ES,<code>[,data]". The host activates the link
// with an enquiry, acknowledges each good reply, asks again after an unreadable one (four times
// at most), sends a command again after a NAK (four sends at most) and waits while the sensor
// asks it to (2 s a time, for a bounded time in all).
#pragma once

#include "calibration/rs422.h"

class DisplayDevColorProfile;

class OptiSense {
public:
    enum ControlCode { EOT = 4, ACK = 6, NAK = 21, WAIT = 63 };
    // Colour-temperature selectors: three presets (TempVal) and two user temperatures.
    enum Temp { T5300 = 0, T6500 = 1, T9300 = 2, User1 = 3, User2 = 4 };
    static const double TempVal[3];

    enum {
        Ok = 0,
        PortError = 1,
        ParseError = 2,
        DeviceError = 3,
        ReadError = 4,
        WriteError = 5,
        OutOfRange = 6,
        WaitReceived = 7,
        NakReceived = 8,
        EotReceived = 9,
        CommandError = 10,
        Terminated = 11,
        UnknownError = 12
    };

    // The port is made from the owner's trace stream: 0.5 s periods, a reply's first byte awaited
    // for 5 s.
    explicit OptiSense(FILE* trace);
    ~OptiSense();
    OptiSense(const OptiSense&) = delete;
    OptiSense& operator=(const OptiSense&) = delete;

    int open(const char* device);
    int close();
    int begin();
    int end();
    int handShake(ControlCode code);
    int puts(const char* text);
    int gets();
    int command(const char* text);

    int getVersion(int size, char* text);
    int getPhosphorInfo(int size, char* text);
    int getTemp(Temp& t);
    int getTempInDegrees(double& kelvin);
    int selectTemp(Temp t);
    int defineUserTemp(Temp t, double kelvin);
    int getChromaticities(double& xR, double& yR, double& xG, double& yG, double& xB, double& yB);
    int setColorProfile(DisplayDevColorProfile& profile);
    int calibrateDisplay();
    int readRGB(int samples, double& R, double& G, double& B);

    const char* getStatusString();

    int status_ = Ok;
    int error_ = 0;
    RS422* port() { return port_; }
    bool active() const { return active_ != 0; }
    const char* reply() const { return reply_; }

    // How long one wait acknowledgement is waited out, and how long such waits may last in all
    // before the exchange ends as a port time-out.
    int waitMs_ = 2000;
    int waitLimitMs_ = 30000;

private:
    int PortFailed();
    bool Send(const char* bytes, int n);

    char reply_[190] = {};
    char message_[160] = {};
    int active_ = 0;
    bool ending_ = false; // end's closing command is under way: a give-up does not end again
    RS422* port_;
};
