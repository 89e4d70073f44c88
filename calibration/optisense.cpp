// The monitor's built-in colour sensor (see optisense.h).
#include "calibration/optisense.h"

#include "calibration/colorconv.h"
#include "calibration/profile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Runs the sensor's serial protocol in layers. Frames are built and written at the bottom, a burst
// of replies is parsed into a status, an error code and a data text, and command joins the two
// with retries, waits and acknowledgement. The queries above it format a command and scan the data
// text, which the next good reply overwrites, so it must be read or copied before another command
// goes out. The link is activated on demand once the port is open. What the error code means
// depends on the status beside it.
constexpr unsigned char ESC = 0x10, STX = 0x02, ETX = 0x03, ENQ = 0x05;

// Indexed by status_, so the order must follow the enum in the header. The entries ending in a
// colon are completed by getStatusString.
const char* const OptiSenseStatusTexts[13] = {"No OptiSense errors.\n",
                                              "OptiSense communications error.\n",
                                              "Could not parse OptiSense response.\n",
                                              "OptiSense device-specific error:  ",
                                              "Error reading OptiSense.\n",
                                              "Error writing OptiSense.\n",
                                              "OptiSense parameter out of range.\n",
                                              "Wait acknowledgement received.\n",
                                              "Negative acknowlegement received.\n",
                                              "End-of-transmission received.\n",
                                              "OptiSense command-specific error:  ",
                                              "Program terminated.\n",
                                              "Unknown OptiSense error code.\n"};

// Indexed by the code after "ES," in a reply.
const char* const DeviceTexts[13] = {"No error.\n",
                                     "Invalid command.\n",
                                     "Command syntax error.\n",
                                     "Parameter range error.\n",
                                     "Incorrect number of parameters.\n",
                                     "Wrong parameter.\n",
                                     "Parameter request error.\n",
                                     "Transmit or receiver buffer overflow.\n",
                                     "Out of memory.\n",
                                     "Function locked, try again later.\n",
                                     "Option not available.\n",
                                     "Adjustment not possible: multiple zones selected.\n",
                                     "Parameter clipping has occurred.\n"};

// Turns the code a command returns in its data into text. The null entries, 36 to 43, and numbers
// outside the table share one fallback text; 96 and 99 lie beyond the table and are tested first.
const char* CommandText(int code) {
    static const char* const texts[53] = {
        "No error.\n",
        "OptiSense timeout: no data received.\n",
        "OptiSense not connected, format or mode error.\n",
        "Reserved error code.\n",
        "Thoma Sensor overflow.\n",
        "Unstable OptiSense readings.\n",
        "Calibration loop overflow.\n",
        "OptiSense serial number does not match display.\n",
        "Red Lowlight underflow.\n",
        "Green Lowlight underflow.\n",
        "Blue Lowlight underflow.\n",
        "Red Lowlight overflow.\n",
        "Green Lowlight overflow.\n",
        "Blue Lowlight overflow.\n",
        "Red Highlight underflow.\n",
        "Green Highlight underflow.\n",
        "Blue Highlight underflow.\n",
        "Red Highlight overflow.\n",
        "Green Highlight overflow.\n",
        "Blue Highlight overflow.\n",
        "Tracking loop overflow.\n",
        "Tracking: Red PICTURE overflow.\n",
        "Tracking: Green PICTURE overflow.\n",
        "Tracking: Blue PICTURE overflow.\n",
        "Tracking: BACKGROUND overflow.\n",
        "Tracking: Red PICTURE underflow.\n",
        "Tracking: Green PICTURE underflow.\n",
        "Tracking: Blue PICTURE underflow.\n",
        "Tracking: BACKGROUND underflow.\n",
        "All serial channels in use.\n",
        "External calibration needs specified level setting.\n",
        "External calibration needs specified color setting.\n",
        "Red modeling failure.\n",
        "Green modeling failure.\n",
        "Blue modeling failure.\n",
        "Need a BNC jumper between Green output and HS/CS input.\n",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        "Tracking: Red BACKGROUND overflow.\n",
        "Tracking: Green BACKGROUND overflow.\n",
        "Tracking: Blue BACKGROUND overflow.\n",
        "Tracking: Red BACKGROUND underflow.\n",
        "Tracking: Green BACKGROUND underflow.\n",
        "Tracking: Blue BACKGROUND underflow.\n",
        "No WYSIWYG parameters available.\n",
        "Set-up Elimination error.\n",
        "OptiSense not on CRT screen.\n"};
    if (code == 96) return "Factory password not installed.\n";
    if (code == 99) return "Password error.\n";
    if (code < 0 || code > 52 || !texts[code]) return "Unrecognized OptiSense command error.\n";
    return texts[code];
}

} // namespace

// Kelvin, indexed by the preset selectors T5300 to T9300; AdjustWhitePoint relies on index and
// selector being equal.
const double OptiSense::TempVal[3] = {5300, 6500, 9300};

OptiSense::OptiSense(FILE* trace) : port_(new RS422(trace)) {
    port_->timeout_ = 5;
    port_->ntimes_ = 10;
}

OptiSense::~OptiSense() {
    delete port_; // closes the port if it is still open
}

// Records the port's state as a PortError and returns 0, so a caller can return the call itself.
// States outside 0 to 10 are stored as 10.
int OptiSense::PortFailed() {
    const int s = port_->status();
    error_ = s < 0 || s > 10 ? 10 : s;
    status_ = PortError;
    return 0;
}

bool OptiSense::Send(const char* bytes, int n) {
    // A short write counts as a failure, since the sensor could not make sense of part of a frame.
    if (port_->puts(n, bytes) != n) {
        PortFailed();
        return false;
    }
    return true;
}

int OptiSense::open(const char* device) {
    if (port_->open(device, 9600) != 0) return PortFailed();
    // When the sensor does not answer, the port stays open; close or the destructor shuts it.
    return begin();
}

int OptiSense::close() {
    // The closing exchange needs the port, so it comes first. Its result is ignored: a silent
    // sensor must not keep the port from being closed.
    if (active_) end();
    if (port_->close() != 0) return PortFailed();
    error_ = 0;
    status_ = Ok;
    return 1;
}

int OptiSense::handShake(ControlCode code) {
    if (code != EOT && code != ACK && code != NAK && code != WAIT) {
        status_ = OutOfRange;
        return 0;
    }
    const char bytes[2] = {char(ESC), char(code)};
    if (!Send(bytes, 2)) return 0;
    status_ = Ok;
    return 1;
}

int OptiSense::puts(const char* text) {
    const char open[2] = {char(ESC), char(STX)};
    // 0x13 is ESC XOR ETX, the closing pair, already counted in. For "IT,0" the text bytes 49 54
    // 2C 30 (hex) XOR to 01, and with 13 the check byte is 12.
    unsigned char bcc = 0x13;
    const int n = int(std::strlen(text));
    for (int i = 0; i < n; ++i)
        bcc ^= static_cast<unsigned char>(text[i]);
    const char close[3] = {char(ESC), char(ETX), char(bcc)};
    if (!Send(open, 2) || (n > 0 && !Send(text, n)) || !Send(close, 3)) return 0;
    status_ = Ok;
    return 1;
}

// Reads one burst and walks through its items, each an ESC followed by a code. A burst may hold
// several, such as an ACK and then a framed reply, and the last one parsed decides status_ and the
// result.
int OptiSense::gets() {
    char burst[sizeof reply_];
    const int n = port_->gets(int(sizeof burst), burst);
    if (n < 0) return PortFailed();
    // The burst is read by its count: a block check byte may be 0.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(burst);
    int at = 0;
    while (at < n) {
        // An item that does not start with ESC, or an ESC with nothing after it, makes the rest of
        // the burst unreadable.
        if (b[at] != ESC || at + 1 >= n) {
            error_ = 0;
            status_ = ParseError;
            return 0;
        }
        const unsigned char what = b[at + 1];
        at += 2;
        error_ = 0;
        switch (what) {
        case ACK:
            status_ = Ok;
            break;
        case NAK:
            status_ = NakReceived;
            break;
        case EOT:
            status_ = EotReceived;
            break;
        case WAIT:
            status_ = WaitReceived;
            break;
        case STX: {
            const int start = at;
            int etx = start;
            while (etx < n && b[etx] != ETX)
                ++etx;
            // A frame needs some content, an ESC just before ETX and a check byte after it.
            // Otherwise its end is unknown and the rest of the burst is dropped.
            if (etx >= n || etx == start || b[etx - 1] != ESC || etx + 1 >= n) {
                status_ = ParseError;
                at = n;
                break;
            }
            // Starting from ETX and running over the ESC before it gives the same 0x13 that puts
            // starts from.
            unsigned char bcc = ETX;
            for (int i = start; i < etx; ++i)
                bcc ^= b[i];
            // Moving past the check byte before testing it lets the loop go on with the next item
            // even when this frame is bad.
            at = etx + 2;
            if (bcc != b[etx + 1]) {
                if (FILE* t = port_->trace()) {
                    std::fputs("BCC failed\n", t);
                    std::fflush(t);
                }
                status_ = ParseError;
                break;
            }
            // The text stops before the closing ESC. "ES,0,7.5" gives code 0 and data "7.5";
            // "ES,0" gives code 0 and empty data.
            const std::string text(burst + start, size_t(etx - 1 - start));
            int code = 0;
            if (text.compare(0, 3, "ES,") != 0 || std::sscanf(text.c_str() + 3, "%d", &code) != 1) {
                status_ = ParseError;
                break;
            }
            // A device error leaves reply_ with the data of an earlier reply, so callers must test
            // the result before scanning it.
            if (code != 0) {
                error_ = code;
                status_ = DeviceError;
                break;
            }
            const size_t comma = text.find(',', 3);
            const std::string data = comma == std::string::npos ? "" : text.substr(comma + 1);
            // The data always fits: reply_ is as large as the burst it was cut from.
            std::snprintf(reply_, sizeof reply_, "%s", data.c_str());
            status_ = Ok;
            break;
        }
        default:
            status_ = ParseError;
            break;
        }
    }
    return status_ == Ok ? 1 : 0;
}

int OptiSense::begin() {
    if (active_) {
        status_ = Ok;
        return 1;
    }
    // Bytes left from an earlier exchange would otherwise be taken for the answer to the enquiry.
    port_->flush();
    const char enquiry[3] = {char(ESC), char(ENQ), 0x01};
    if (!Send(enquiry, 3)) {
        active_ = 0;
        return 0;
    }
    // The answer is read directly, not through command, which would call begin again while the
    // link is inactive.
    if (!gets()) {
        active_ = 0;
        return 0;
    }
    // Must be set before the next line: command calls begin on an inactive link, and the two would
    // call each other without end.
    active_ = 1;
    return command("IT,0");
}

int OptiSense::end() {
    if (active_) {
        // command may give up and call end while the closing command is running; ending_ breaks
        // that circle.
        if (!ending_) {
            ending_ = true;
            command("IT,30");
            ending_ = false;
        }
        // EOT goes out whether or not the closing command succeeded.
        if (!handShake(EOT)) return 0;
    }
    error_ = 0;
    status_ = Ok;
    active_ = 0;
    return 1;
}

// Sends a command and sees it through to a final status. The stages run in a fixed order: resend
// after NAK, ask again after an unreadable reply, wait, then acknowledge. Returns 1 only for Ok,
// with the data in reply_; otherwise 0, with the cause in status_ and error_.
int OptiSense::command(const char* text) {
    if (!active_ && !begin()) return 0;
    auto giveUp = [&] {
        if (!ending_) end();
        // Set after end, which leaves Ok behind when it succeeds.
        status_ = EotReceived;
        return 0;
    };
    if (!puts(text)) return 0;
    gets();
    // The first send is already counted, so NAKs one to three each cause a resend and the fourth
    // gives up.
    for (int sends = 1; status_ == NakReceived; ++sends) {
        if (sends == 4) return giveUp();
        if (!puts(text)) return 0;
        gets();
    }
    for (int asks = 0; status_ == ParseError; ++asks) {
        if (asks == 4) return giveUp();
        // A NAK asks for the reply again; the command itself is not repeated, so the sensor does
        // not carry it out twice.
        if (!handShake(NAK)) return 0;
        gets();
    }
    // The sensor asks for time; a sensor that never stops asking ends as a port time-out.
    const auto firstWait = std::chrono::steady_clock::now();
    while (status_ == WaitReceived) {
        // The limit is tested before each sleep. With 2000 and 30000 ms there are at most fifteen
        // sleeps, as the elapsed time has then reached the limit.
        if (std::chrono::steady_clock::now() - firstWait >=
            std::chrono::milliseconds(waitLimitMs_)) {
            error_ = RS422::Timeout;
            status_ = PortError;
            return 0;
        }
        // Nothing is sent while waiting; the sensor's next burst is simply read.
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs_));
        gets();
    }
    if (status_ == EotReceived) return giveUp();
    // A device error is acknowledged too, because the reply carrying it was read correctly.
    if (status_ == Ok || status_ == DeviceError) {
        // handShake overwrites the status, so the command's own outcome is kept and put back, even
        // if the ACK could not be sent.
        const int s = status_, e = error_;
        handShake(ACK);
        status_ = s;
        error_ = e;
    }
    return status_ == Ok ? 1 : 0;
}

int OptiSense::getVersion(int size, char* text) {
    // A failed query leaves an empty string, not old text, in the caller's buffer.
    if (size > 0) text[0] = '\0';
    if (!command("RV,NAM")) return 0;
    // Copied because the next command overwrites reply_.
    const std::string name = reply_;
    if (!command("VE")) return 0;
    if (size > 0) std::snprintf(text, size_t(size), "%s%s", name.c_str(), reply_);
    return 1;
}

int OptiSense::getPhosphorInfo(int size, char* text) {
    if (!command("RV,PHO")) return 0;
    unsigned a, b, c;
    if (std::sscanf(reply_, "%u,%u,%u", &a, &b, &c) != 3) {
        status_ = ParseError;
        return 0;
    }
    static const char* const makers[8] = {"Unknown_", "Panasonic_",  "Hitachi_", "Sony_",
                                          "Toshiba_", "Mitsubishi_", "NEC_",     "Philips_"};
    static const char* const kinds[5] = {"Unknown_", "NP22_", "LPSB_", "EBU_", "ASP_"};
    static const char* const states[4] = {"Unknown", "Standard", "Calibrated", "Special"};
    // A number beyond its table falls back to entry 0: "9,3,1" gives "Unknown_EBU_Standard". The
    // result is cut to size.
    if (size > 0)
        std::snprintf(text, size_t(size), "%s%s%s", makers[a < 8 ? a : 0], kinds[b < 5 ? b : 0],
                      states[c < 4 ? c : 0]);
    return 1;
}

int OptiSense::getTemp(Temp& t) {
    if (!command("RV,CT")) return 0;
    int v;
    if (std::sscanf(reply_, "%d", &v) != 1) {
        status_ = ParseError;
        return 0;
    }
    // Checked before the cast, so t receives only a selector that the enum names, and stays
    // unchanged on failure.
    if (v < 0 || v > 4) {
        status_ = OutOfRange;
        return 0;
    }
    t = Temp(v);
    return 1;
}

int OptiSense::getTempInDegrees(double& kelvin) {
    Temp t;
    if (!getTemp(t)) return 0;
    // Presets come from the table without a further query; a user temperature has to be asked for.
    if (t <= T9300) {
        kelvin = TempVal[t];
        return 1;
    }
    char cmd[16];
    std::snprintf(cmd, sizeof cmd, "RU,%1d", int(t));
    if (!command(cmd)) return 0;
    // A user temperature may be held as a chromaticity or in kelvin, and the comma tells them
    // apart: "0.31,0.33" is converted, "7000" is taken as it is.
    if (std::strchr(reply_, ',')) {
        double x, y, mk;
        if (std::sscanf(reply_, "%lf,%lf", &x, &y) != 2) {
            status_ = ParseError;
            return 0;
        }
        if (ColorConv::xy_to_CCT(x, y, kelvin, mk) != 0) {
            status_ = OutOfRange;
            return 0;
        }
        return 1;
    }
    if (std::sscanf(reply_, "%lf", &kelvin) != 1) {
        status_ = ParseError;
        return 0;
    }
    return 1;
}

int OptiSense::selectTemp(Temp t) {
    // A Temp can be cast from any integer, so the range is tested here.
    if (t < T5300 || t > User2) {
        status_ = OutOfRange;
        return 0;
    }
    char cmd[16];
    std::snprintf(cmd, sizeof cmd, "CT,%1d", int(t));
    return command(cmd);
}

int OptiSense::defineUserTemp(Temp t, double kelvin) {
    // Written as a negated range so that NaN is refused as well. The limits also keep the number
    // at four digits.
    if ((t != User1 && t != User2) || !(kelvin >= 5000 && kelvin <= 9900)) {
        status_ = OutOfRange;
        return 0;
    }
    char cmd[32];
    // Fractions of a kelvin are dropped: User1 with 7200.9 sends "SU,3,7200".
    std::snprintf(cmd, sizeof cmd, "SU,%1d,%4d", int(t), int(kelvin));
    return command(cmd);
}

int OptiSense::getChromaticities(double& xR, double& yR, double& xG, double& yG, double& xB,
                                 double& yB) {
    if (!command("RV,xR,yR,xG,yG,xB,yB")) return 0;
    // The names are asked for with commas but the values come back separated by colons. When fewer
    // than six can be read, the leading outputs may already have been changed.
    if (std::sscanf(reply_, "%lf:%lf:%lf:%lf:%lf:%lf", &xR, &yR, &xG, &yG, &xB, &yB) != 6) {
        status_ = ParseError;
        return 0;
    }
    return 1;
}

// Loads chromaticities, luminances, gammas and offsets from the sensor into the profile. Both
// replies are fetched and scanned before the first set call, so a failure leaves the profile as it
// was.
int OptiSense::setColorProfile(DisplayDevColorProfile& profile) {
    double v[12], c[3];
    if (!command("RV,xR,yR,xG,yG,xB,yB,ER,EG,EB,0R,0G,0B")) return 0;
    if (std::sscanf(reply_, "%lf:%lf:%lf:%lf:%lf:%lf:%lf:%lf:%lf:%lf:%lf:%lf", &v[0], &v[1], &v[2],
                    &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) != 12) {
        status_ = ParseError;
        return 0;
    }
    if (!command("RV,CR,CG,CB")) return 0;
    if (std::sscanf(reply_, "%lf:%lf:%lf", &c[0], &c[1], &c[2]) != 3) {
        status_ = ParseError;
        return 0;
    }
    const double xR = v[0], yR = v[1], xG = v[2], yG = v[3], xB = v[4], yB = v[5];
    // White is the sum of the three primaries at luminances c, each giving X = x * Y / y. A red of
    // x 0.64, y 0.33 and Y 20 adds about 38.8 to X and, with z = 1 - x - y = 0.03, about 1.8 to Z.
    const double X = xR * c[0] / yR + xG * c[1] / yG + xB * c[2] / yB;
    const double Y = c[0] + c[1] + c[2];
    const double Z =
        (1 - xR - yR) * c[0] / yR + (1 - xG - yG) * c[1] / yG + (1 - xB - yB) * c[2] / yB;
    double x, y;
    ColorConv::XYZ_to_xyY(X, Y, Z, x, y);
    using P = DisplayDevColorProfile;
    profile.set_chromaticity(P::white, x, y, Y);
    profile.set_chromaticity(P::red, xR, yR, c[0]);
    profile.set_chromaticity(P::green, xG, yG, c[1]);
    profile.set_chromaticity(P::blue, xB, yB, c[2]);
    for (int k = 0; k < 3; ++k) {
        // Phosphor 0 is white, hence k + 1. Gammas start at v[6] and offsets at v[9], so green
        // takes v[7] and v[10].
        profile.set_gamma(P::phosphor(k + 1), v[6 + k]);
        profile.set_offset(P::phosphor(k + 1), v[9 + k]);
    }
    status_ = Ok;
    return 1;
}

// Calibrates at the temperature now selected, which is read first because the command must name
// it; with User1 it is "AC,,1,3,1". The caller has to select the temperature beforehand.
int OptiSense::calibrateDisplay() {
    Temp t;
    if (!getTemp(t)) return 0;
    char cmd[32];
    std::snprintf(cmd, sizeof cmd, "AC,,1,%1d,1", int(t));
    if (!command(cmd)) return 0;
    // The exchange can succeed while the calibration itself fails: its outcome is in the data,
    // where nothing or a leading 0 means success.
    if (reply_[0] == '\0' || reply_[0] == '0') {
        status_ = Ok;
        return 1;
    }
    int code = 0;
    std::sscanf(reply_, "%d", &code);
    error_ = code;
    // This code comes from the data, so it is looked up in CommandText and not in DeviceTexts.
    status_ = CommandError;
    return 0;
}

// Reads the three channels one after another and scales each by its own factor. R, G and B are
// written only after all three readings succeed.
int OptiSense::readRGB(int samples, double& R, double& G, double& B) {
    double f[3];
    if (!command("RV,FR,FG,FB")) return 0;
    // The factors are scanned now because the channel commands below overwrite reply_.
    if (std::sscanf(reply_, "%lf:%lf:%lf", &f[0], &f[1], &f[2]) != 3) {
        status_ = ParseError;
        return 0;
    }
    double value[3];
    for (int ch = 0; ch < 3; ++ch) {
        char bc[16], ov[32];
        std::snprintf(bc, sizeof bc, "BC,%d", ch);
        if (!command(bc)) return 0;
        std::snprintf(ov, sizeof ov, "OV,%d", samples);
        bool ok = command(ov) != 0;
        int code = 0;
        // The data is a code and a value: "0,12.5" is a good reading of 12.5, while a code other
        // than 0 is a command error.
        if (ok && std::sscanf(reply_, "%d,%lf", &code, &value[ch]) != 2) {
            status_ = ParseError;
            ok = false;
        } else if (ok && code != 0) {
            error_ = code;
            status_ = CommandError;
            ok = false;
        }
        if (!ok) {
            // BC,6 is sent after a failed reading as after a good one. It overwrites the status,
            // so the reading's failure is saved and restored around it.
            const int s = status_, e = error_;
            command("BC,6");
            status_ = s;
            error_ = e;
            return 0;
        }
    }
    // A reading of 12.5 with a factor of 2 gives 25.
    R = value[0] * f[0];
    G = value[1] * f[1];
    B = value[2] * f[2];
    command("BC,6");
    // The readings are complete by now, so the outcome of the closing command does not count.
    status_ = Ok;
    error_ = 0;
    return 1;
}

// Builds the text in message_, which the next call overwrites. The status picks the table for
// error_: 5 reads "Wrong parameter." after a DeviceError but "Unstable OptiSense readings." after
// a CommandError.
const char* OptiSense::getStatusString() {
    // The status fields are public, so a value outside the table is reported as the unknown error,
    // 12.
    const int s = status_ < 0 || status_ > 12 ? 12 : status_;
    const char* more = "";
    if (s == PortError) more = RS422::StatusText(port_->status());
    if (s == DeviceError)
        more = error_ >= 0 && error_ <= 12 ? DeviceTexts[error_]
                                           : "Unrecognized OptiSense device error.\n";
    if (s == CommandError) more = CommandText(error_);
    std::snprintf(message_, sizeof message_, "%s%s", OptiSenseStatusTexts[s], more);
    return message_;
}
