// The DTP92 colorimeter (see dtp92.h).
#include "calibration/dtp92.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Drives the probe through text exchanges: command() writes a string to the port, reads the answer
// into reply_ and cuts it at the status field. Settings of several steps go through Send, which
// runs command() over a list; readings go through Read, which takes the command from Forms and
// hands the cut reply to ScanReading. The exchanges share reply_, status_ and error_, so a caller
// must fetch the text or the cause of a failure before starting the next one. init has to open the
// port before a command can be sent.
const char* const StatusTexts[8] = {"No DTP92 errors.\n",
                                    "DTP92 communications error:  ",
                                    "Could not parse DTP92 response.\n",
                                    "DTP92 device-specific error:  ",
                                    "Error reading DTP92.\n",
                                    "Error writing DTP92\n.",
                                    "DTP92 paramter out of range.\n",
                                    "Unknown DTP92 error.\n"};

// Looks at the low seven bits only, so a code with higher bits set gets the text of its low part:
// 0x96 & 0x7f is 0x16, the offset calibration.
const char* DeviceText(int code) {
    switch (code & 0x7f) {
    case 0x01:
        return "Unrecognized command.\n";
    case 0x02:
        return "Parameter out of range.\n";
    case 0x04:
        return "Memory address out of range.\n";
    case 0x05:
        return "Invalid baud rate.\n";
    case 0x07:
        return "Character timeout.\n";
    case 0x08:
        return "Parameter syntax error.\n";
    case 0x0B:
        return "No data available.\n";
    case 0x0C:
        return "Missing parameter.\n";
    case 0x16:
        return "Offset calibration needed.\n";
    case 0x17:
        return "Ratio calibration needed.\n";
    case 0x18:
        return "Luminance calibration needed.\n";
    case 0x19:
        return "White point calibration needed.\n";
    case 0x1A:
        return "Black point calibration needed.\n";
    case 0x20:
        return "Invalid reading.\n";
    case 0x28:
        return "Light level too high for valid reading.\n";
    case 0x29:
        return "Light level too low for valid reading.\n";
    case 0x40:
        return "Invalid serial number.\n";
    case 0x50:
        return "No light modulation detected.\n";
    case 0x70:
        return "Failure while writing to EEPROM.\n";
    case 0x71:
        return "Failure while writing to flash memory.\n";
    default:
        return "Unknown DTP92 device error.\n";
    }
}

// The commands that put a fresh probe in the modes the calibration expects (absolute white,
// no black subtraction among them).
const char* const InitCommands[] = {"1PR\r",    "005CRI\r", "0002CF\r", "DEC\r",    "0106CF\r",
                                    "0007CF\r", "0008CF\r", "010ACF\r", "0118CF\r", "0019CF\r",
                                    "DOK\r",    "DPB\r",    "EFC\r"};

// Each reading: its command, the label before each value, and which values may be negative
// (bit i for value i: CIELUV's u* and v*, CIELAB's a* and b*, a temperature's distance from the
// locus, the raw diodes); the others are light, chromaticities, temperatures and frequencies.
struct ReadingForm {
    const char* command;
    // Matched in order and with case, so "x" does not pass for "X"; count tells how many of the
    // four are in use.
    const char* labels[4];
    int count;
    unsigned mayBeNegative;
};

// Indexed by DTP92::Reading, so the rows must stay in the enum's order. Luv and LuvPrime have the
// same labels: a scan cannot tell their replies apart, and only the command and the sign mask
// differ.
const ReadingForm Forms[DTP92::Readings] = {
    {"0201RM\r", {"X", "Y", "Z"}, 3, 0},
    {"0401RM\r", {"x", "y", "Y"}, 3, 0},
    {"0102RM\r", {"fL"}, 1, 0},
    {"0202RM\r", {"cd"}, 1, 0},
    {"0601RM\r", {"L", "u", "v"}, 3, 0b110},
    {"0101RM\r", {"L", "a", "b"}, 3, 0b110},
    {"0701RM\r", {"L", "u", "v"}, 3, 0},
    {"0801RM\r", {"Y", "u", "v"}, 3, 0},
    {"0A01RM\r", {"Y", "u", "v"}, 3, 0},
    {"0C01RM\r", {"hX", "hY", "hZ", "hx"}, 4, 0b1111},
    {"0103RM\r", {"Hz"}, 1, 0},
    {"0104RM\r", {"K", "uv"}, 2, 0b10},
    {"0204RM\r", {"MK", "uv"}, 2, 0b10},
};

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// One value in the probe's form at *p: an optional minus, digits, optionally a point and more
// digits, ended by the text's end or by a character that cannot continue a number (so "0x10",
// "1e3", "nan" and "12.5.1" are not values). Finite only.
bool Number(const char*& p, double* value) {
    // The caller's p and *value change only on success. A digit must follow the optional minus, so
    // ".5" and a lone "-" are refused here.
    const char* q = p;
    if (*q == '-') ++q;
    if (!Digit(*q)) return false;
    while (Digit(*q))
        ++q;
    if (*q == '.')
        for (++q; Digit(*q);)
            ++q;
    const char c = *q;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || Digit(c) || c == '.' || c == '+' ||
        c == '-' || c == '_')
        return false;
    double v = 0;
    // from_chars by itself takes the longest valid prefix, 12.5 out of "12.5.1", hence the scan
    // above and the demand that it stop exactly at q.
    const auto [end, error] = std::from_chars(p, q, v, std::chars_format::fixed);
    if (error != std::errc() || end != q || !std::isfinite(v)) return false;
    *value = v;
    p = q;
    return true;
}

} // namespace

// Collects into a local array and copies out once the last value has passed, so a bad third value
// does not leave two new ones behind. For XYZ, "X 12.5 Y 30 Z 4" gives 12.5, 30 and 4. Text after
// the last value is not examined.
int DTP92::ScanReading(Reading kind, const char* text, double* values) {
    if (kind < 0 || kind >= Readings) return 0;
    const ReadingForm& form = Forms[kind];
    double v[4] = {};
    const char* p = text;
    for (int i = 0; i < form.count; ++i) {
        while (Space(*p))
            ++p;
        const size_t n = std::strlen(form.labels[i]);
        if (std::strncmp(p, form.labels[i], n) != 0) return 0;
        p += n;
        while (Space(*p))
            ++p;
        if (!Number(p, &v[i])) return 0;
        if (v[i] < 0 && !(form.mayBeNegative & (1u << i))) return 0;
        // More digits than the probe's readings have (its largest, a frequency, has seven): a
        // damaged reply, never a measurement.
        if (std::fabs(v[i]) >= 1e7) return 0;
    }
    // A "-0.0" gets past the sign test above, since -0.0 < 0 is false, and becomes plain zero
    // here.
    for (int i = 0; i < form.count; ++i)
        values[i] = v[i] == 0 ? 0.0 : v[i]; // no negative zero
    return 1;
}

// Searches from the end, so an earlier '<' stays part of the text: "X 1 <16>" gives code 0x16 and
// a field pointing at that '<'.
int DTP92::StatusField(char* reply, unsigned* code, char** field) {
    char* at = std::strrchr(reply, '<');
    if (!at) return 0;
    // "<", one to eight hexadecimal digits, ">": no sign, prefix or blanks.
    unsigned v = 0;
    const char* p = at + 1;
    const auto [end, error] = std::from_chars(p, p + std::strlen(p), v, 16);
    // from_chars stops at the terminating NUL at the latest, so *end can be read. The length test
    // also refuses nine zeros, which would not overflow.
    if (error != std::errc() || end == p || end - p > 8 || *end != '>') return 0;
    *code = v;
    *field = at;
    return 1;
}

DTP92::DTP92(FILE* trace) : port_(new RS422(trace)) {}

// Closes a port that is still open, as after an init whose commands failed, then frees the port
// object, which this class owns.
DTP92::~DTP92() {
    if (port_->fd() > 0) end();
    delete port_;
}

int DTP92::PortFailed() {
    const int s = port_->status();
    error_ = s < 0 || s > 10 ? 10 : s;
    status_ = PortError;
    return 0;
}

int DTP92::init(const char* device) {
    if (port_->open(device, 9600) != 0) return PortFailed();
    // A failing command ends the set-up with the port still open, and with status_ and error_ as
    // that command left them.
    if (!Send(InitCommands, int(sizeof InitCommands / sizeof *InitCommands))) return 0;
    error_ = 0;
    status_ = Ok;
    return 1;
}

int DTP92::end() {
    if (port_->close() != 0) return PortFailed();
    error_ = 0;
    status_ = Ok;
    return 1;
}

// On a device error the reply keeps its status field, because the cut comes only after the code is
// known to be 0; reply() then shows the whole answer.
int DTP92::command(const char* text) {
    if (port_->puts(int(std::strlen(text)), text) < 0) return PortFailed();
    if (port_->gets(int(sizeof reply_), reply_) < 0) return PortFailed();
    char* field = nullptr;
    unsigned code = 0;
    if (!StatusField(reply_, &code, &field)) {
        error_ = 0;
        status_ = ParseError;
        return 0;
    }
    error_ = static_cast<int>(code);
    if (code != 0) {
        status_ = DeviceError;
        return 0;
    }
    *field = '\0';
    status_ = Ok;
    return 1;
}

// Stops at the first failure and leaves that command's status in place; the commands before it
// have already been accepted by the probe.
int DTP92::Send(const char* const* commands, int n) {
    for (int i = 0; i < n; ++i)
        if (!command(commands[i])) return 0;
    return 1;
}

// The caller must pass a valid pointer for each value the form counts: four for Diodes, two for
// CCT. They are written only when the whole reply has scanned.
int DTP92::Read(Reading kind, double* a, double* b, double* c, double* d) {
    if (!command(Forms[kind].command)) return 0;
    double v[4] = {};
    if (!ScanReading(kind, reply_, v)) {
        // command() has just set status_ to Ok, so a reply that does not scan must replace it;
        // error_ stays 0.
        status_ = ParseError;
        return 0;
    }
    double* out[4] = {a, b, c, d};
    for (int i = 0; i < Forms[kind].count; ++i)
        *out[i] = v[i];
    return 1;
}

int DTP92::getVersion(int size, char* text) {
    // Emptied before the exchange, so a failure leaves an empty string instead of old text. With a
    // size of 0 or less, text is not touched.
    if (size > 0) text[0] = '\0';
    if (!command("GI\r")) return 0;
    for (char* p = reply_; *p; ++p)
        if (*p == '\r') *p = '\n';
    if (size > 0) {
        std::strncpy(text, reply_, size_t(size - 1));
        text[size - 1] = '\0';
    }
    return 1;
}

int DTP92::getErrors(int size, char* text) {
    if (size > 0) text[0] = '\0';
    if (!command("XE\r")) return 0;
    if (size > 0) {
        // strncpy adds no NUL when the reply has size - 1 characters or more, so the last byte is
        // set separately.
        std::strncpy(text, reply_, size_t(size - 1));
        text[size - 1] = '\0';
    }
    return 1;
}

// The count goes out in hexadecimal with at least two digits: 16 is sent as "10SS".
int DTP92::setSamples(int n) {
    char cmd[32];
    std::snprintf(cmd, sizeof cmd, "%02xSS\r", static_cast<unsigned>(n));
    return command(cmd);
}

int DTP92::darkCalibrate() {
    status_ = UnknownError;
    return 0;
}

int DTP92::clearErrors() {
    return command("CE\r");
}

// Undone by noMinusBlack, whose command is also among InitCommands, so a new init ends the
// subtraction too.
int DTP92::minusBlack() {
    const char* const cmds[] = {"CB\r", "0119CF\r"};
    return Send(cmds, 2);
}

int DTP92::noMinusBlack() {
    return command("0019CF\r");
}

int DTP92::absWhite() {
    return command("0118CF\r");
}

int DTP92::setWhite(double X, double Y, double Z) {
    for (double v : {X, Y, Z})
        if (!(v >= 0 && v <= 100)) {
            status_ = OutOfRange;
            return 0;
        }
    char x[16], y[16], z[16];
    // Hundredths in five digits, any finer part cut off: 95.5 goes out as "09550XC". The limit of
    // 100 gives "10000XC", which fits the buffer.
    std::snprintf(x, sizeof x, "%05dXC\r", static_cast<int>(100 * X));
    std::snprintf(y, sizeof y, "%05dYC\r", static_cast<int>(100 * Y));
    std::snprintf(z, sizeof z, "%05dZC\r", static_cast<int>(100 * Z));
    const char* const cmds[] = {x, y, z, "01CW\r", "0018CF\r"};
    return Send(cmds, 5);
}

int DTP92::readXYZ(double* X, double* Y, double* Z) {
    return Read(XYZ, X, Y, Z);
}
int DTP92::readxyY(double* x, double* y, double* Y) {
    return Read(xyY, x, y, Y);
}
int DTP92::readLumFtL(double* fl) {
    return Read(LumFtL, fl);
}
int DTP92::readLumNits(double* cd) {
    return Read(LumNits, cd);
}
int DTP92::readLuv(double* L, double* u, double* v) {
    return Read(Luv, L, u, v);
}
int DTP92::readLab(double* L, double* a, double* b) {
    return Read(Lab, L, a, b);
}
int DTP92::readLuvPrime(double* L, double* u, double* v) {
    return Read(LuvPrime, L, u, v);
}
int DTP92::readYuv(double* Y, double* u, double* v) {
    return Read(Yuv, Y, u, v);
}
int DTP92::readYuvPrime(double* Y, double* u, double* v) {
    return Read(YuvPrime, Y, u, v);
}
int DTP92::readDiodes(double* hX, double* hY, double* hZ, double* hx) {
    return Read(Diodes, hX, hY, hZ, hx);
}
int DTP92::readHz(double* hz) {
    return Read(Hz, hz);
}
int DTP92::readCCT(double* cct, double* uv) {
    return Read(CCT, cct, uv);
}
int DTP92::readRMK(double* mk, double* uv) {
    return Read(RMK, mk, uv);
}
// The reply holds the distance from the locus as well, so it is scanned into a local and dropped.
int DTP92::readCCT(double& cct) {
    double uv;
    return readCCT(&cct, &uv);
}

const char* DTP92::getStatusString() {
    // getStatus keeps s within 0..7, the bounds of StatusTexts. Only device and port errors add a
    // second part to the message.
    const int s = getStatus();
    std::snprintf(message_, sizeof message_, "%s%s", StatusTexts[s],
                  s == DeviceError ? DeviceText(error_)
                  : s == PortError ? RS422::StatusText(port_->status())
                                   : "");
    return message_;
}
