// The proxies' methods: each a request of the cells its table row gives and the reply's cells
// read back in order, then the acknowledgement.
#include "audio/zozuvclient.h"

#include "audio/exchangeblock.h"
#include "audio/somessage.h"
#include "base/error.h"
#include "base/settings.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Turns each proxy method into one request and one reply on the shared p_zozuv_msg. Call writes
// the proxy's class and id, the method's code and the arguments; the CallLong family then reads
// the value and Finish the acknowledgement, in the order the reply holds them. Make does the same
// for methods that return a new proxy, whose id the client chooses and sends along. Method calls
// raise an error when the connection fails, while create and destroy requests stay silent, because
// constructors and destructors use them. As there is one message object, an exchange has to be
// finished before the next begins.
zozuv_audio_manager* zozuvAudioManager = nullptr;

namespace {

// Leaves by way of Error, which is given the message's own reason; Make catches the resulting
// ErrorJump to clean up.
[[noreturn]] void Raise() {
    const std::string why = p_zozuv_msg ? p_zozuv_msg->failure() : "not connected";
    Error(ZOZUV_ERROR_CONNECTION, why.c_str());
}

// The gate for method calls: a missing or failed connection raises here, before a cell is written.
SoMessage& Message() {
    if (!p_zozuv_msg || p_zozuv_msg->failed()) Raise();
    return *p_zozuv_msg;
}

// One overload for each argument type the methods pass. An argument of another type, such as
// unsigned char, has to be cast first.
std::string Text(short v) {
    return std::to_string(v);
}
std::string Text(long v) {
    return std::to_string(v);
}
// %g shortens to six significant digits in the trace only; the request carries the full double.
std::string Text(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
std::string Text(const char* v) {
    return std::string("\"") + (v ? v : "") + "\"";
}

template <class... A>
void Trace(const char* method, A... args) {
    // Checked first, so no text is built for the arguments when Debug is off.
    if (!Debug) return;
    std::string list;
    ((list += (list.empty() ? "" : ", ") + Text(args)), ...);
    std::printf("Calling: %s(%s)\n", method, list.c_str());
    std::fflush(stdout);
}

// Sends a call with its arguments and receives the reply; raises on a transport fault.
template <class... A>
void Call(const SonBase* self, short code, const char* method, A... args) {
    // Fetched before the trace, so a dead connection raises without a "Calling" line for a request
    // that is not sent.
    SoMessage& m = Message();
    Trace(method, args...);
    // Four cells name the call. With the message's own header that makes five, which leaves 26 of
    // a socket request's 31 cells for the arguments, texts and their counts included.
    m.add(short(SO_CALL));
    m.add(self->classCode());
    m.add(self->id());
    m.add(code);
    (m.add(args), ...);
    // A failed send skips the receive, which would otherwise wait for a reply to a request the
    // server did not get.
    if (m.send() != 0 || m.receive() != 0) Raise();
}

int Finish() {
    // Reads the last cell of the reply, so any values must have been taken before. A refusal gives
    // 0 and does not raise; a failure noted while reading the reply does.
    const int ok = checkAck();
    if (p_zozuv_msg && p_zozuv_msg->failed()) Raise();
    return ok;
}

template <class... A>
long CallLong(const SonBase* self, short code, const char* method, A... args) {
    // Value first, then acknowledgement: the two reads follow the reply's layout and cannot be
    // swapped. Finish's answer is dropped here, so a refused call still returns the value that was
    // read. The double, short and string versions work the same way.
    Call(self, code, method, args...);
    const long v = p_zozuv_msg->get_long();
    Finish();
    return v;
}

template <class... A>
double CallDouble(const SonBase* self, short code, const char* method, A... args) {
    Call(self, code, method, args...);
    const double v = p_zozuv_msg->get_double();
    Finish();
    return v;
}

template <class... A>
short CallShort(const SonBase* self, short code, const char* method, A... args) {
    Call(self, code, method, args...);
    const short v = p_zozuv_msg->get_short();
    Finish();
    return v;
}

template <class... A>
const char* CallString(const SonBase* self, short code, const char* method, A... args) {
    Call(self, code, method, args...);
    // The pointer is passed on without a copy, so take the text over before making the next
    // request.
    const char* v = p_zozuv_msg->get_string();
    Finish();
    return v;
}

template <class... A>
int CallAck(const SonBase* self, short code, const char* method, A... args) {
    // For replies with no value: 1 when the server accepted the call, 0 when it refused.
    Call(self, code, method, args...);
    return Finish();
}

// A method that makes a proxy: the new id goes first. Refused (101): null; the proxy is
// dropped or, as the server may still have made the object, left with its id taken.
enum Refused { DROP, KEEP };
// The proxy is built first, because its constructor picks the id that the request must carry as
// its first argument. For a proxy numbered 5, the cells after the method code are 5 and then the
// method's own arguments. The constructors used here send nothing themselves; the server learns of
// the object through this one call.
template <class P, class... A>
P* Make(SonBase* self, short code, const char* method, bool owned, Refused refused, A... args) {
    Message(); // a failed connection raises before a proxy is made
    P* p = new P;
    if (!p->valid()) { // the table is full: the console line was written
        delete p;
        return nullptr;
    }
    // Marks the new proxy as one that goes when self is destroyed. Without it the caller has to
    // delete the proxy.
    if (owned) p->setOwner(self->id());
    int ok = 0;
    try {
        Call(self, code, method, p->id(), args...);
        ok = Finish();
    } catch (const ErrorJump&) {
        delete p; // the connection failed: nothing more is said to the server
        throw;
    }
    if (ok) return p;
    // With KEEP the caller gets null too, but the proxy stays in the table, so its id is not given
    // to another object. It goes with its owner, if it has one, or in zozuvFreeObjects.
    if (refused == DROP) delete p;
    return nullptr;
}

// The counterpart of Message for constructors and destructors: it answers false where Message
// would raise.
bool Usable() {
    return p_zozuv_msg && !p_zozuv_msg->failed();
}

void TraceLine(const char* text) {
    if (!Debug) return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Create and destroy requests, which never raise: a fault only marks the connection failed.
void Request(short kind, const SonBase* self) {
    // Destructors call this, and an exception leaving a destructor would end the program; hence
    // the quiet return.
    if (!Usable()) return;
    p_zozuv_msg->add(kind);
    p_zozuv_msg->add(self->classCode());
    p_zozuv_msg->add(self->id());
    // The acknowledgement is read to complete the exchange; its answer is not used.
    if (p_zozuv_msg->send() == 0 && p_zozuv_msg->receive() == 0) checkAck();
}

// Half an exchange: after true, ReceiveAck must run before any other request uses the message. In
// between, the destructors delete the proxies they own, which is possible because those are
// released and send nothing.
bool SendDestroy(const SonBase* self) {
    if (!Usable()) return false;
    p_zozuv_msg->add(short(SO_DESTROY));
    p_zozuv_msg->add(self->classCode());
    p_zozuv_msg->add(self->id());
    return p_zozuv_msg->send() == 0;
}

void ReceiveAck(bool sent) {
    // If nothing was sent there is no answer to come, and a receive would only wait for its
    // timeout.
    if (sent && p_zozuv_msg && p_zozuv_msg->receive() == 0) checkAck();
}

} // namespace

// ---- zozuv_audio_manager ----

zozuv_audio_manager::zozuv_audio_manager() {
    std::fputs("Calling constructor of zozuv_audio_manager\n", stdout);
    std::fflush(stdout);
    // Set before the request, which carries the class code; until then the base leaves it at 0.
    class_ = ZOZUV_MANAGER;
    if (valid()) Request(SO_CREATE, this);
}

zozuv_audio_manager::~zozuv_audio_manager() {
    TraceLine("calling destructor: zozuv_audio_manager\n");
    if (valid()) Request(SO_DESTROY, this);
    // Comes last, because it deletes the message object the destroy request needed. Proxies that
    // outlive the manager then find no message and send nothing.
    close_zozuv_client();
}

// Joined to the method name by the compiler: ZM "get_preroll" is traced as
// zozuv_audio_manager::get_preroll. The other prefixes below work the same way.
#define ZM "zozuv_audio_manager::"
long zozuv_audio_manager::configure_audio_io() {
    // The number is the method code written into the request. It is part of the protocol, so it
    // must stay as it is when methods are moved or renamed here.
    return CallLong(this, 1, ZM "configure_audio_io");
}
long zozuv_audio_manager::configure_system() {
    return CallLong(this, 2, ZM "configure_system");
}
long zozuv_audio_manager::configure_ports() {
    return CallLong(this, 3, ZM "configure_ports");
}
long zozuv_audio_manager::configure_tc() {
    return CallLong(this, 4, ZM "configure_tc");
}
long zozuv_audio_manager::get_number_of_audio_inputs() {
    return CallLong(this, 5, ZM "get_number_of_audio_inputs");
}
long zozuv_audio_manager::get_number_of_audio_outputs() {
    return CallLong(this, 6, ZM "get_number_of_audio_outputs");
}
long zozuv_audio_manager::get_number_of_overlays_per_audition_channel() {
    return CallLong(this, 8, ZM "get_number_of_overlays_per_audition_channel");
}
double zozuv_audio_manager::get_sampling_rate() {
    return CallDouble(this, 9, ZM "get_sampling_rate");
}
long zozuv_audio_manager::set_sampling_rate(double rate) {
    // The C++ type of an argument decides the kind of cell sent, so a rate must stay a double up
    // to this point.
    return CallLong(this, 10, ZM "set_sampling_rate", rate);
}
long zozuv_audio_manager::get_preroll() {
    return CallLong(this, 11, ZM "get_preroll");
}
sound_player* zozuv_audio_manager::new_player() {
    // Returns null when the table is full or the server refuses, and raises when the connection is
    // gone. The player is not owned by the manager; its holder deletes it.
    return Make<sound_player>(this, 12, ZM "new_player", false, KEEP);
}
sound_file* zozuv_audio_manager::open_sf(const char* name) {
    return Make<sound_file>(this, 13, ZM "open_sf", false, KEEP, name);
}
sound_fade* zozuv_audio_manager::get_default_fade_in() {
    // Stops a build with assertions; with NDEBUG the caller gets null and no request is made.
    assert(!"zozuvClient: get_default_fade_in is not offered");
    return nullptr;
}
sound_fade* zozuv_audio_manager::get_default_fade_out() {
    assert(!"zozuvClient: get_default_fade_out is not offered");
    return nullptr;
}
long zozuv_audio_manager::get_number_of_desk_strips() {
    return CallLong(this, 16, ZM "get_number_of_desk_strips");
}
long zozuv_audio_manager::switch_to_record_desk() {
    return CallLong(this, 17, ZM "switch_to_record_desk");
}
long zozuv_audio_manager::switch_to_playback_desk() {
    return CallLong(this, 18, ZM "switch_to_playback_desk");
}
long zozuv_audio_manager::save_new_record_desk() {
    return CallLong(this, 19, ZM "save_new_record_desk");
}
long zozuv_audio_manager::save_new_playback_desk() {
    return CallLong(this, 20, ZM "save_new_playback_desk");
}
// Answers without a request, from the values kept on the client's side. The destination needs room
// for four 32-bit integers, 16 bytes. A selector other than 0 or 1 leaves it untouched, though
// count is already 4.
int zozuv_audio_manager::get_meter_array(short selector, void* destination, short& count) {
    count = 4;
    const int32_t* values = nullptr;
    if (selector == 0)
        values = GetTrimValues();
    else if (selector == 1)
        values = GetMasterValues();
    else
        return 0;
    std::memcpy(destination, values, size_t(count) * sizeof(int32_t));
    return 0;
}
long zozuv_audio_manager::get_number_of_controls_per_strip() {
    return CallLong(this, 23, ZM "get_number_of_controls_per_strip");
}
sound_control* zozuv_audio_manager::get_control(long strip, long index) {
    // A refused control is dropped, so asking for strips or controls that do not exist does not
    // use up ids.
    return Make<sound_control>(this, 24, ZM "get_control", false, DROP, strip, index);
}
sound_desk_strip* zozuv_audio_manager::get_desk_strip(long strip) {
    return Make<sound_desk_strip>(this, 25, ZM "get_desk_strip", false, DROP, strip);
}
sound_recorder* zozuv_audio_manager::get_recorder() {
    return Make<sound_recorder>(this, 26, ZM "get_recorder", false, DROP);
}
long zozuv_audio_manager::delete_sound(const char* name, unsigned char flag) {
    // The cast chooses the short cell; an unsigned char matches none of the overloads exactly.
    return CallLong(this, 27, ZM "delete_sound", name, short(flag));
}
long zozuv_audio_manager::copy_sound(const char* a, const char* b, const char* c) {
    return CallLong(this, 28, ZM "copy_sound", a, b, c);
}
long zozuv_audio_manager::import_sound(const char* volume, const char* file, const char* path,
                                       const char* name) {
    // Arguments reach the server in the order they are listed here, and it is that order which
    // tells one text from another.
    return CallLong(this, 29, ZM "import_sound", volume, file, path, name);
}
long zozuv_audio_manager::export_sound(const char* name, const char* volume, const char* file) {
    return CallLong(this, 30, ZM "export_sound", name, volume, file);
}
int zozuv_audio_manager::sam_periodic() {
    // The reply holds an acknowledgement only, so the result is 1 or 0 and not a value from the
    // server.
    return CallAck(this, 31, ZM "sam_periodic");
}
long zozuv_audio_manager::unix_mount_volume(const char* path) {
    return CallLong(this, 32, ZM "unix_mount_volume", path);
}
long zozuv_audio_manager::scan_volumes() {
    return CallLong(this, 33, ZM "scan_volumes");
}
int zozuv_audio_manager::enable_sam_periodic() {
    return CallAck(this, 34, ZM "enable_sam_periodic");
}
int zozuv_audio_manager::disable_sam_periodic() {
    return CallAck(this, 35, ZM "disable_sam_periodic");
}

// ---- sound_file ----

sound_file::sound_file() {
    // No create request here: the server object is made by the open_sf call that carries this
    // proxy's id.
    class_ = ZOZUV_FILE;
    TraceLine("constructor: sound_file\n");
}
sound_file::~sound_file() {
    TraceLine("destructor: sound_file\n");
    // A file owns no proxies, so the two halves of the exchange can follow each other directly.
    if (valid()) ReceiveAck(SendDestroy(this));
}
double sound_file::get_sampling_rate() {
    return CallDouble(this, 100, "sound_file::get_sampling_rate");
}
double sound_file::get_time_stamp() {
    return CallDouble(this, 104, "sound_file::get_time_stamp");
}
double sound_file::get_duration() {
    return CallDouble(this, 106, "sound_file::get_duration");
}
int sound_file::read_samples(void* destination, unsigned short channel, unsigned long start,
                             unsigned long count) {
    // The samples do not come in the reply but through sample buffer 0. Without that buffer no
    // request is made and the destination stays as it was.
    if (!getSampleBuffer(0)) return 0;
    // The server answers with a double, which is cut to an int; the three numbers are widened to
    // long to travel as long cells.
    const int result = int(
        CallDouble(this, 107, "sound_file::read_samples", long(channel), long(start), long(count)));
    // 0 is the good result: only then is the buffer copied.
    if (result == 0) {
        // At most one buffer's worth is copied, whatever the caller asked for, so a longer stretch
        // has to be read in several calls. The destination must hold that many floats.
        const unsigned long copied =
            count < ZOZUV_WAVEFORM_SAMPLES ? count : ZOZUV_WAVEFORM_SAMPLES;
        if (float* samples = getSampleBuffer(0))
            std::memcpy(destination, samples, copied * sizeof(float));
    }
    return result;
}

// ---- sound_file_segment ----

#define ZS "sound_file_segment::"
sound_file_segment::sound_file_segment() {
    class_ = ZOZUV_SEGMENT;
    TraceLine("constructor: sound_file_segment\n");
}
sound_file_segment::~sound_file_segment() {
    TraceLine("destructor: sound_file_segment\n");
    // A released segment goes with its player, whose own destroy request speaks for it. It sends
    // nothing, but still frees its fades below.
    const bool sent = valid() && !released_ && SendDestroy(this);
    destroyAttachElement(); // its fades
    ReceiveAck(sent);
}
int sound_file_segment::get_file_name(char* buffer) {
    Call(this, 400, ZS "get_file_name");
    const char* name = p_zozuv_msg->get_string();
    std::strcpy(buffer, name); // the caller's buffer takes a reply's text (at most 1015 bytes)
    return Finish();
}
long sound_file_segment::get_channel() {
    return CallLong(this, 401, ZS "get_channel");
}
double sound_file_segment::get_time() {
    return CallDouble(this, 402, ZS "get_time");
}
double sound_file_segment::get_start_time_in_file() {
    return CallDouble(this, 403, ZS "get_start_time_in_file");
}
double sound_file_segment::get_duration() {
    return CallDouble(this, 404, ZS "get_duration");
}
long sound_file_segment::set_channel(long channel) {
    // The setters return the server's long as it is; the timeline stores it as its error value.
    return CallLong(this, 405, ZS "set_channel", channel);
}
long sound_file_segment::set_time(double time) {
    return CallLong(this, 406, ZS "set_time", time);
}
long sound_file_segment::set_start_time_in_file(double time) {
    return CallLong(this, 407, ZS "set_start_time_in_file", time);
}
long sound_file_segment::set_duration(double duration) {
    return CallLong(this, 408, ZS "set_duration", duration);
}
sound_file_segment* sound_file_segment::next_segment() {
    // Makes a new proxy at each call, with an id of its own. It has no owner, so the caller
    // deletes it, which sends a destroy request.
    return Make<sound_file_segment>(this, 409, ZS "next_segment", false, KEEP);
}
long sound_file_segment::set_gain(double gain) {
    return CallLong(this, 410, ZS "set_gain", gain);
}
double sound_file_segment::get_gain() {
    return CallDouble(this, 411, ZS "get_gain");
}
sound_fade* sound_file_segment::get_fade_in() {
    // Owned by the segment: the fade is deleted with it and must not be deleted by the caller.
    // Each call makes another proxy, so hold on to the first.
    return Make<sound_fade>(this, 224, ZS "get_fade_in", true, KEEP);
}
sound_fade* sound_file_segment::get_fade_out() {
    return Make<sound_fade>(this, 225, ZS "get_fade_out", true, KEEP);
}

// ---- sound_fade ----

#define ZF "sound_fade::"
sound_fade::sound_fade() {
    class_ = ZOZUV_FADE;
    TraceLine("constructor: sound_fade\n");
}
sound_fade::~sound_fade() {
    TraceLine("destructor: sound_fade\n");
    // A fade goes with its segment; one that is not released is a fade freed by itself. A
    // fade that never reached the server (its id refused or a failed connection) has no owner.
    assert((released_ || owner_ == 0 || !valid()) && "zozuvClient: a fade goes with its segment");
}
double sound_fade::get_duration() {
    return CallDouble(this, 450, ZF "get_duration");
}
long sound_fade::set_duration(double d) {
    return CallLong(this, 451, ZF "set_duration", d);
}
double sound_fade::get_extension() {
    return CallDouble(this, 452, ZF "get_extension");
}
long sound_fade::set_extension(double e) {
    return CallLong(this, 453, ZF "set_extension", e);
}
short sound_fade::get_type() {
    // Read as a short because the reply's cell is one; the getter used has to match what the
    // server sends for that code.
    return CallShort(this, 454, ZF "get_type");
}
long sound_fade::set_type(short t) {
    return CallLong(this, 455, ZF "set_type", t);
}
double sound_fade::get_power() {
    return CallDouble(this, 456, ZF "get_power");
}
long sound_fade::set_power(double p) {
    return CallLong(this, 457, ZF "set_power", p);
}
double sound_fade::get_alpha() {
    return CallDouble(this, 458, ZF "get_alpha");
}
long sound_fade::set_alpha(double a) {
    return CallLong(this, 459, ZF "set_alpha", a);
}
double sound_fade::get_beta() {
    return CallDouble(this, 460, ZF "get_beta");
}
long sound_fade::set_beta(double b) {
    return CallLong(this, 461, ZF "set_beta", b);
}
short sound_fade::get_mirror() {
    return CallShort(this, 462, ZF "get_mirror");
}
long sound_fade::set_mirror(short m) {
    return CallLong(this, 463, ZF "set_mirror", m);
}
void sound_fade::get_compiled_fade(double*) {
    // Not sent to the server; without assertions the call returns and leaves the array untouched.
    assert(!"zozuvClient: get_compiled_fade is not offered");
}

// ---- sound_player ----

#define ZP "sound_player::"
sound_player::sound_player() {
    class_ = ZOZUV_PLAYER;
    TraceLine("constructor: sound_player\n");
}
sound_player::~sound_player() {
    TraceLine("destructor: sound_player\n");
    // The destroy goes first; the segments it owns go without requests before the answer.
    const bool sent = valid() && SendDestroy(this);
    // Deletes the segment proxies made by new_segment, and through them their fades. Pointers to
    // them are dead after this, so a holder must drop them and not delete them.
    destroyAttachElement();
    ReceiveAck(sent);
}
sound_file_segment* sound_player::new_segment(const char* file, long channel, double time,
                                              double timeInFile, double duration) {
    // Times are in seconds. The segment is owned by the player, yet it may also be deleted alone,
    // in which case it sends its own destroy request.
    return Make<sound_file_segment>(this, 200, ZP "new_segment", true, KEEP, file, channel, time,
                                    timeInFile, duration);
}
double sound_player::get_sampling_rate() {
    return CallDouble(this, 201, ZP "get_sampling_rate");
}
long sound_player::set_sampling_rate(double rate) {
    return CallLong(this, 202, ZP "set_sampling_rate", rate);
}
sound_file_segment* sound_player::get_first_segment(long) {
    // The argument is unnamed and not sent. Unlike the segments from new_segment, this proxy has
    // no owner, and the caller deletes it.
    return Make<sound_file_segment>(this, 203, ZP "get_first_segment", false, KEEP);
}
long sound_player::start(double time) {
    return CallLong(this, 204, ZP "start", time);
}
double sound_player::get_preroll() {
    return CallDouble(this, 205, ZP "get_preroll");
}
long sound_player::start_fast(double time) {
    return CallLong(this, 206, ZP "start_fast", time);
}
double sound_player::get_minimum_preroll(double time) {
    return CallDouble(this, 207, ZP "get_minimum_preroll", time);
}
long sound_player::start_with_preroll(double time, double preroll) {
    return CallLong(this, 208, ZP "start_with_preroll", time, preroll);
}
long sound_player::stop() {
    return CallLong(this, 209, ZP "stop");
}
long sound_player::get_active() {
    return CallLong(this, 210, ZP "get_active");
}
double sound_player::get_time() {
    return CallDouble(this, 211, ZP "get_time");
}
long sound_player::prepare_to_record(const char*, long) {
    // This method, write, read and the two chase_with_offset methods make no request: they leave a
    // trace line when Debug is on and return 0.
    TraceLine("Calling: sound_player::prepare_to_record()\n");
    return 0;
}
long sound_player::start_record() {
    return CallLong(this, 213, ZP "start_record");
}
long sound_player::write(const char*) {
    TraceLine("Calling: sound_player::write()\n");
    return 0;
}
long sound_player::read(const char*) {
    TraceLine("Calling: sound_player::read()\n");
    return 0;
}
long sound_player::chase_with_offset(short, time_code&) {
    TraceLine("Calling: sound_player::chase_with_offset()\n");
    return 0;
}
long sound_player::chase_with_offset(time_code&) {
    TraceLine("Calling: sound_player::chase_with_offset()\n");
    return 0;
}
long sound_player::stop_chase() {
    return CallLong(this, 218, ZP "stop_chase");
}
unsigned char sound_player::get_channel_enable(long channel) {
    // Keeps the low byte of the reply: 1 stays 1, and 256 would become 0.
    return static_cast<unsigned char>(CallLong(this, 219, ZP "get_channel_enable", channel) & 0xff);
}
long sound_player::scrub(double time) {
    return CallLong(this, 220, ZP "scrub", time);
}
long sound_player::rate(double r) {
    return CallLong(this, 221, ZP "rate", r);
}
long sound_player::set_channel_enable(long channel, unsigned char on) {
    // The flag travels as a short, as in delete_sound, while the channel goes as a long.
    return CallLong(this, 222, ZP "set_channel_enable", channel, short(on));
}
int sound_player::waitReady(double time) {
    // The answer is the acknowledgement itself: 1 when the server accepted, 0 when it refused.
    return CallAck(this, 223, ZP "waitReady", time);
}
long sound_player::get_waveform(float** samples, long* count, long buffer, long selector,
                                double from, double to) {
    // Refused here with -1 and no request. The count goes in as the number wanted, which must be
    // below the buffer's size, and comes back as the number delivered.
    if (selector > 0 || *count >= ZOZUV_WAVEFORM_SAMPLES) return -1;
    Call(this, 226, ZP "get_waveform", *count, buffer, selector, from, to);
    // The reply holds the result, then the count, then the acknowledgement.
    const long result = p_zozuv_msg->get_long();
    long n = p_zozuv_msg->get_long();
    // The caller reads that many samples from the buffer: never more than it holds.
    if (n < 0) n = 0;
    // With the line above this keeps the count between 0 and the buffer's size: -3 becomes 0, and
    // one too many becomes the full size.
    if (n > ZOZUV_WAVEFORM_SAMPLES) n = ZOZUV_WAVEFORM_SAMPLES;
    *count = n;
    *samples = getSampleBuffer(unsigned(buffer));
    // Comes after both outputs are set, so they have already changed if the acknowledgement turns
    // out to be unreadable and this raises.
    Finish();
    return result;
}

// ---- sound_recorder ----

#define ZR "sound_recorder::"
sound_recorder::sound_recorder() {
    class_ = ZOZUV_RECORDER;
}
// Sends no destroy request: only the client's slot is freed, by the base class. Controls and desk
// strips end in the same way.
sound_recorder::~sound_recorder() = default;
double sound_recorder::get_sampling_rate() {
    return CallDouble(this, 300, ZR "get_sampling_rate");
}
long sound_recorder::set_sampling_rate(double rate) {
    return CallLong(this, 301, ZR "set_sampling_rate", rate);
}
long sound_recorder::prepare_to_record(const char* file, long* s) {
    // The array must hold eight longs. They go first in the request and the file name last, the
    // reverse of the parameter order.
    return CallLong(this, 304, ZR "prepare_to_record", s[0], s[1], s[2], s[3], s[4], s[5], s[6],
                    s[7], file);
}
long sound_recorder::start() {
    return CallLong(this, 305, ZR "start");
}
long sound_recorder::pause() {
    return CallLong(this, 306, ZR "pause");
}
long sound_recorder::resume() {
    return CallLong(this, 308, ZR "resume");
}
long sound_recorder::stop() {
    return CallLong(this, 309, ZR "stop");
}
double sound_recorder::get_time() {
    return CallDouble(this, 310, ZR "get_time");
}
double sound_recorder::waitReady() {
    // Reads a double from the reply, unlike the player's waitReady, which returns the
    // acknowledgement.
    return CallDouble(this, 314, ZR "waitReady");
}

// ---- sound_control and sound_desk_strip ----

sound_control::sound_control() {
    class_ = ZOZUV_CONTROL;
}
sound_control::~sound_control() = default;
short sound_control::get_index() {
    return CallShort(this, 500, "sound_control::get_index");
}
long sound_control::set_index(short index) {
    return CallLong(this, 501, "sound_control::set_index", index);
}
short sound_control::get_index_from_value(double value) {
    // Value to index, with the server doing the mapping; get_value_from_index goes the other way.
    // Neither sets the control.
    return CallShort(this, 503, "sound_control::get_index_from_value", value);
}
double sound_control::get_value_from_index(short index) {
    return CallDouble(this, 504, "sound_control::get_value_from_index", index);
}
short sound_control::get_max_index() {
    return CallShort(this, 505, "sound_control::get_max_index");
}
short sound_control::get_min_index() {
    return CallShort(this, 506, "sound_control::get_min_index");
}

#define ZD "sound_desk_strip::"
sound_desk_strip::sound_desk_strip() {
    class_ = ZOZUV_STRIP;
}
sound_desk_strip::~sound_desk_strip() = default;
sound_control* sound_desk_strip::get_input_bank() {
    // Each of the strip's getters makes a separate control proxy without an owner, so it outlives
    // the strip until its holder deletes it. If the server refuses, the caller gets null and the
    // id stays taken.
    return Make<sound_control>(this, 602, ZD "get_input_bank", false, KEEP);
}
sound_control* sound_desk_strip::get_input_channel() {
    return Make<sound_control>(this, 603, ZD "get_input_channel", false, KEEP);
}
sound_control* sound_desk_strip::get_trim_fader() {
    return Make<sound_control>(this, 604, ZD "get_trim_fader", false, KEEP);
}
sound_control* sound_desk_strip::get_phase_invert() {
    return Make<sound_control>(this, 605, ZD "get_phase_invert", false, KEEP);
}
sound_control* sound_desk_strip::get_solo() {
    return Make<sound_control>(this, 606, ZD "get_solo", false, KEEP);
}
sound_control* sound_desk_strip::get_mute() {
    return Make<sound_control>(this, 607, ZD "get_mute", false, KEEP);
}
sound_control* sound_desk_strip::get_pan() {
    return Make<sound_control>(this, 608, ZD "get_pan", false, KEEP);
}
sound_control* sound_desk_strip::get_output_channel() {
    return Make<sound_control>(this, 609, ZD "get_output_channel", false, KEEP);
}

// ---- the lists ----

sound_file_list::sound_file_list() {
    class_ = ZOZUV_FILE_LIST;
    TraceLine("constructor: sound_file_list\n");
    // Lists are created by the program itself, not through Make, so they announce themselves to
    // the server. A failure here does not raise; the first method call on the list does.
    if (valid()) Request(SO_CREATE, this);
}
sound_file_list::~sound_file_list() {
    TraceLine("destructor: sound_file_list\n");
    // A whole exchange at once, as a list has no proxies of its own to free in between.
    if (valid()) Request(SO_DESTROY, this);
}
long sound_file_list::get_nb_of_entry() {
    return CallLong(this, 700, "sound_file_list::get_nb_of_entry");
}
const char* sound_file_list::get_entry() {
    // Returns the message's text pointer; copy the name before asking for the path or another
    // entry.
    return CallString(this, 701, "sound_file_list::get_entry");
}
const char* sound_file_list::get_path_entry() {
    return CallString(this, 702, "sound_file_list::get_path_entry");
}

#define ZV "sound_volume_list::"
sound_volume_list::sound_volume_list() {
    class_ = ZOZUV_VOLUME_LIST;
    TraceLine("constructor: sound_volume_list\n");
    if (valid()) Request(SO_CREATE, this);
}
sound_volume_list::~sound_volume_list() {
    TraceLine("destructor: sound_volume_list\n");
    if (valid()) Request(SO_DESTROY, this);
}
long sound_volume_list::get_nb_of_entries() {
    return CallLong(this, 800, ZV "get_nb_of_entries");
}
const char* sound_volume_list::get_entry(long index) {
    // The same lifetime as the file list's texts: valid for use at once, to be copied before the
    // next request.
    return CallString(this, 801, ZV "get_entry", index);
}
short sound_volume_list::get_mount_status(long index) {
    return CallShort(this, 802, ZV "get_mount_status", index);
}
long sound_volume_list::find(const char* volume) {
    return CallLong(this, 803, ZV "find", volume);
}
long sound_volume_list::mount(const char* volume) {
    return CallLong(this, 804, ZV "mount", volume);
}
long sound_volume_list::unmount(const char* volume) {
    return CallLong(this, 805, ZV "unmount", volume);
}
long sound_volume_list::format(const char* volume) {
    return CallLong(this, 806, ZV "format", volume);
}
long sound_volume_list::repair(const char* volume) {
    return CallLong(this, 807, ZV "repair", volume);
}

// ---- entry points ----

zozuv_audio_manager* new_zozuv_audio_manager() {
    // Unset selects the shared block, by way of a null host; any value that is set selects TCP.
    const char* remote = std::getenv("REMOTE_SAM");
    // A copy of its own, since init_zozuv_client takes a pointer to writable characters.
    std::string host = remote ? remote : "";
    const int failed = init_zozuv_client(remote ? host.data() : nullptr);
    zozuv_audio_manager* manager = nullptr;
    if (!failed) {
        manager = new zozuv_audio_manager;
        // The constructor does not raise, so a create request that failed shows only in the
        // message's state.
        if (p_zozuv_msg && p_zozuv_msg->failed()) { // the server did not take the create
            // Saved before the delete below: the manager's destructor closes the connection and
            // destroys the message that holds the reason.
            zozuvSetConnectFailure(p_zozuv_msg->failure());
            // Its destructor says goodbye to nobody: the failed connection sends nothing.
            delete manager;
            manager = nullptr;
        }
    }
    if (!manager) {
        std::fputs("FATAL ERROR !\nunable to connect to a remote sam\n"
                   "please, check the env. var. REMOTE_SAM\n",
                   stdout);
        std::fflush(stdout);
    }
    // The caller owns the manager and has to store it in zozuvAudioManager itself; null means that
    // no connection was made.
    return manager;
}

void ZozuvGetMeters(int values[4]) {
    // Zeros first, so the caller has defined values when there is no manager.
    for (int i = 0; i < 4; ++i)
        values[i] = 0;
    if (!zozuvAudioManager) return;
    // Eight places for the four values that get_meter_array copies; the loop below takes no more
    // than the four the caller has room for.
    int32_t scratch[8] = {};
    short count = 0;
    zozuvAudioManager->get_meter_array(0, scratch, count);
    for (int i = 0; i < count && i < 4; ++i)
        values[i] = scratch[i];
}

void AudioCheck() {
    // Raises like any method call once the connection has failed; zozuvServerLost tells that
    // beforehand without raising.
    if (zozuvAudioManager) zozuvAudioManager->sam_periodic();
}

bool zozuvServerLost() {
    // False as well when there is no message object: not being connected does not count as a lost
    // server.
    return p_zozuv_msg && p_zozuv_msg->failed();
}
